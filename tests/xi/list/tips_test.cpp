#include <cstring>
#include <string>

#include "platform/ui/controls.h"
#include "tests/xi/list/list_fixture.h"
#include "xin/app.h"
#include "xin/tips_mdi.h"

namespace xi_list_test {
namespace {

// Tool-tip ids as an interface hands them out, and a switch that makes it
// run out of them.
struct TipIds {
    static uint32_t& Next() {
        static uint32_t next = 65538;
        return next;
    }
    static bool& Exhausted() {
        static bool exhausted = false;
        return exhausted;
    }
    static uint32_t Give(void*) { return Exhausted() ? 0xFFFFFFFFu : Next()++; }
};

class TipsTest : public ListManagerTest {
protected:
    void SetUp() override {
        ListManagerTest::SetUp();
        TipIds::Exhausted() = false;
        LmServices s{};
        s.tip_id_next = TipIds::Give;
        lm_set_services(&s);
        // Every cell of column 0 has the tip "tip <record>", handed over in a
        // fresh block each time it is asked for (the list frees the one it
        // had), unless the owner says none.
        owner.also = [this](LmEvent* e) {
            if (e->type != kLmEvCellRequest || e->column != 0)
                return;
            if (no_tips) {
                e->words[kLmWordTip] = 0; // the cell's tip goes; the list frees its text
                return;
            }
            const std::string text = "tip " + std::to_string(e->words[kLmWordTarget]);
            auto* copy = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(text.size() + 1)));
            std::memcpy(copy, text.c_str(), text.size() + 1);
            e->words[kLmWordTip] = reinterpret_cast<uintptr_t>(copy);
        };
        XinWindowTooltipGet(DocRecord(), &control);
        ASSERT_NE(control, nullptr);
        base = control->GetToolCount();
    }
    // Asks for the text (and so the tip) of column 0 in every shown row.
    static void AskShown(LM lm) {
        int32_t first = -1, last = -1;
        lm_get_visible_rows(lm, &first, &last);
        char buffer[32];
        for (int32_t r = first; r >= 0 && r <= last; ++r)
            lm_get_text(lm, buffer, sizeof buffer, r, 0, 0);
    }
    int Tools() const { return control->GetToolCount() - base; }
    static int32_t Shown(LM lm) {
        int32_t first = -1, last = -1;
        return lm_get_visible_rows(lm, &first, &last);
    }
    LM MakeShown() {
        owner.count = 30;
        LM lm = Make(0, 10, 20, [](LmDef& d) { d.attrib |= kLmListVisible; });
        lm_create_column(lm, 0, kLmEnabled, 60, "a");
        lm_create_column(lm, 1, kLmEnabled, 60, "b");
        LmScrollRequest home{};
        home.lm = lm;
        home.lines = 1003;
        (void)lm_scroll(&home);
        return lm;
    }
    plat::CToolTipCtrl* control = nullptr;
    int base = 0;
    bool no_tips = false;
};

// The owner's tip text becomes the cell's, with a native tip over the cell
// while its row is shown; rows scrolled away give theirs back, an answer
// without a tip takes the cell's away, a hidden list shows none, and a list
// that goes takes all.
TEST_F(TipsTest, ShownCellsCarryTheTipsTheirOwnerGives) {
    LM lm = MakeShown();
    ASSERT_GT(Shown(lm), 2);
    AskShown(lm);
    EXPECT_EQ(Tools(), Shown(lm)) << "one tip per shown cell of column 0";
    uint32_t id = 0;
    EXPECT_STREQ(lm_get_cell_tip(lm, 0, 0, &id), "tip 1");
    EXPECT_NE(id, 0u);
    EXPECT_EQ(lm_get_cell_tip(lm, 0, 1), nullptr) << "column 1 has none";

    LmScrollRequest down{};
    down.lm = lm;
    down.lines = 2;
    (void)lm_scroll(&down);
    EXPECT_LE(Tools(), Shown(lm)) << "the rows that left took their tips with them";
    AskShown(lm);
    EXPECT_EQ(Tools(), Shown(lm));
    int32_t first = -1;
    lm_get_visible_rows(lm, &first, nullptr);
    EXPECT_STREQ(lm_get_cell_tip(lm, first, 0), "tip 3");

    no_tips = true; // the owner's next answer for the row says no tip
    lm_refresh_row(lm, first);
    char buffer[16];
    lm_get_text(lm, buffer, sizeof buffer, first, 0, 0);
    EXPECT_EQ(lm_get_cell_tip(lm, first, 0, &id), nullptr);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Tools(), Shown(lm) - 1);

    const uint32_t attrib = lm_get_attrib(lm, kLmList, 0, 0);
    lm_set_attrib(lm, kLmList, 0, 0, attrib & ~kLmListVisible, 0);
    EXPECT_EQ(Tools(), 0) << "a hidden list shows no tips";
    EXPECT_STREQ(lm_get_cell_tip(lm, first + 1, 0), "tip 4") << "but keeps their texts";
    lm_set_attrib(lm, kLmList, 0, 0, attrib, 0);
    EXPECT_EQ(Tools(), Shown(lm) - 1);

    lm_delete(lm);
    Forget(lm);
    EXPECT_EQ(Tools(), 0);
}

// A column inserted before the tipped one, or the tipped one moved, keeps
// the tip with its cell; a deleted column takes its tips away.
TEST_F(TipsTest, TipsStayWithTheirCellsAsColumnsChange) {
    LM lm = MakeShown();
    AskShown(lm);
    const int shown = Tools();
    ASSERT_GT(shown, 0);
    lm_create_column(lm, 0, kLmEnabled, 30, "new");
    EXPECT_STREQ(lm_get_cell_tip(lm, 0, 1), "tip 1");
    EXPECT_EQ(lm_get_cell_tip(lm, 0, 0), nullptr);
    lm_move_column(lm, 1, 2);
    EXPECT_STREQ(lm_get_cell_tip(lm, 0, 2), "tip 1");
    EXPECT_EQ(Tools(), shown);
    EXPECT_EQ(lm_delete_column(lm, 2), 1);
    EXPECT_EQ(lm_get_cell_tip(lm, 0, 1), nullptr);
    EXPECT_EQ(Tools(), 0);
}

// Without an id left the cell keeps its text but no native tip.
TEST_F(TipsTest, WithoutIdsLeftTheTextIsKeptButNoTipShows) {
    TipIds::Exhausted() = true;
    LM lm = MakeShown();
    AskShown(lm);
    uint32_t id = 1;
    EXPECT_STREQ(lm_get_cell_tip(lm, 0, 0, &id), "tip 1");
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Tools(), 0);
    TipIds::Exhausted() = false;
    LmScrollRequest down{};
    down.lm = lm;
    down.lines = 1;
    (void)lm_scroll(&down); // the next pass registers what it now can
    EXPECT_EQ(Tools(), Shown(lm) - 1) << "every shown row asked before has its tip now";
}

} // namespace
} // namespace xi_list_test
