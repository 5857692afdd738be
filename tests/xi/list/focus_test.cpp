/*
 * Moves a list's focus by click, direct call, Tab and scrolling, then compares the focus state,
 * the editor and the text the list holds. The fixture's owner serves the rows, so its count and
 * cell texts are set before lm_row_window_home. Keys go in through lm_event and show up in the
 * owner's log, in the editor and in lm_get_text. In the off-screen and restored states
 * lm_focus_editor gives null, so the tests ask for the editor again after the focus or the window
 * has moved.
 */
#include <cstring>
#include <string>

#include "tests/xi/list/list_fixture.h"
#include "xi/text/text_editor.h"

namespace xi_list_test {
namespace {

constexpr uint32_t kUsable = kLmEnabled | kLmListVisible;

class FocusTest : public ListManagerTest {
protected:
    LM MakeList() {
        owner.count = 40;
        // The owner then answers a focus-cell event by calling lm_focus_cell_set itself, unless
        // that event type is in its refuse set.
        owner.follow_focus = true;
        LM lm = Make(3, 10, 20, [](LmDef& d) { d.attrib = kUsable; });
        lm_create_column(lm, 0, kLmEnabled, 60, "a");
        lm_create_column(lm, 1, kLmEnabled, 60, "b");
        lm_row_window_home(lm);
        return lm;
    }
    static void Type(LM lm, const char* keys) {
        for (const char* k = keys; *k; ++k)
            Key(lm, *k);
    }
    // Positive lines go towards later records: with three rows shown, 5 takes row 0 out of the
    // window and -5 brings it back.
    static int32_t Scroll(LM lm, int32_t lines) {
        LmScrollRequest request{};
        request.lm = lm;
        request.lines = lines;
        return lm_scroll(&request);
    }
};

TEST_F(FocusTest, AClickedCellGetsALiveEditorAndTypedKeysReachTheOwnerFirst) {
    LM lm = MakeList();
    const XiPoint p = CellPoint(lm, 1, 1);
    Click(lm, p.vertical, p.horizontal);
    ASSERT_EQ(lm_focus_state(lm), kLmFocusLive);
    XI_TEXT* editor = lm_focus_editor(lm);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->editing);
    // Rows and columns count from 0 but records from 1, so row 1 shows record 2.
    EXPECT_STREQ(editor->text, "r2c1") << "the cell's text";
    // Drops the events of building and clicking, so the counts below cover the one key alone.
    owner.log.clear();
    Type(lm, "x");
    const std::vector<LmEvent> keys = owner.Of(kLmEvKey);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].words[kLmWordKey], static_cast<uintptr_t>('x'));
    EXPECT_EQ(owner.Sent(kLmEvTextChanged), 1);
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 1, 1, 0), "r2c1x") << "the click put the caret after the text";
    owner.refuse.insert(kLmEvKey);
    Type(lm, "y");
    EXPECT_STREQ(editor->text, "r2c1x") << "a refused key is not typed";
    // The refusal holds for every key event until it is cleared, so it must go before the Tab
    // below.
    owner.refuse.clear();

    // Tab moves the focus on; the old cell keeps what was typed.
    Key(lm, 9);
    int32_t row = 0, column = 0;
    lm_focus_cell_get(lm, &row, &column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0) << "tab from the last column goes to the first of the same row";
    EXPECT_STREQ(lm_focus_editor(lm)->text, "r2c0");
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 1, 1, 0), "r2c1x");
}

TEST_F(FocusTest, ScrollingTheFocusRowOutAndBackRestoresItsTextAndSelection) {
    LM lm = MakeList();
    lm_focus_cell_set(lm, 0, 1);
    // Focus set by a call leaves the caret before the text, unlike a click: "ab" typed into "r1c1"
    // gives "abr1c1".
    Type(lm, "ab");
    // Neither end of the selection is an end of the six-character text, so a caret or a select-all
    // after the return would fail the checks.
    lm_focus_set_selection(lm, 1, 3);
    // The record identifies the row across scrolling; lm_get_row_of_rec turns it back into a row,
    // or -1 when it is not cached.
    const int32_t record = lm_get_rec_at_row(lm, 0);
    ASSERT_EQ(Scroll(lm, 5), 1);
    EXPECT_EQ(lm_focus_state(lm), kLmFocusOffScreen);
    EXPECT_EQ(lm_focus_editor(lm), nullptr);
    EXPECT_GE(lm_get_row_of_rec(lm, record), 0) << "the focus row stays cached";
    int32_t start = 0, end = 0;
    // With no editor to ask, the list itself must still know the selection; after the return it is
    // read from the new editor instead.
    lm_focus_get_selection(lm, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    ASSERT_EQ(Scroll(lm, -5), 1);
    ASSERT_EQ(lm_focus_state(lm), kLmFocusLive);
    XI_TEXT* editor = lm_focus_editor(lm);
    EXPECT_STREQ(editor->text, "abr1c1");
    xi_text_selection_get(editor, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    lm_focus_lose(lm);
    EXPECT_EQ(lm_focus_state(lm), kLmFocusNone);
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 0, 1, 0), "abr1c1");
    // The counterpart of the first scroll: there the focus kept the record cached, here nothing
    // holds it.
    Scroll(lm, 10);
    EXPECT_EQ(lm_get_row_of_rec(lm, record), -1) << "without the focus the row leaves the cache";
}

TEST_F(FocusTest, AFocusWhoseColumnScrollsOutWaitsUntilItComesBack) {
    owner.count = 10;
    LM lm = Make(3, 10, 20, [](LmDef& d) {
        d.attrib = kUsable;
        // Three columns of 60 with a spacing of 5 need 195 pixels, so 150 leaves something to
        // scroll sideways.
        d.pix_width = 150;
    });
    for (int32_t c = 0; c < 3; ++c)
        lm_create_column(lm, c, kLmEnabled, 60, "h");
    lm_row_window_home(lm);
    lm_focus_cell_set(lm, 0, 0);
    Type(lm, "q");
    lm_hscroll(lm, 1, 0);
    EXPECT_EQ(lm_focus_state(lm), kLmFocusRestored) << "its row is shown, its column is not";
    EXPECT_EQ(lm_focus_editor(lm), nullptr);
    lm_hscroll(lm, -1, 0);
    ASSERT_EQ(lm_focus_state(lm), kLmFocusLive);
    EXPECT_STREQ(lm_focus_editor(lm)->text, "qr1c0");
    XiRect cell{};
    // The two flags ask for the inner text area in window pixels, the units the editor's rect is
    // compared in.
    lm_get_cell_rect(&cell, lm, 0, 0, true, true);
    EXPECT_EQ(lm_focus_editor(lm)->rect.left, cell.left) << "the editor sits in its cell again";
}

// A column's cell settings in its editor: an auto-tab cell sends its window
// a Tab once the text fills the column's size (five, so four characters),
// not before; Enter in a column that takes it is a line break in the cell's
// (multi-line) editor, elsewhere it moves the focus on as Tab does.
TEST_F(FocusTest, AutoTabAndEnterFollowTheFocusColumnsSettings) {
    auto tabs_sent = [] {
        int n = 0;
        for (const xin_test::Seen& seen : xin_test::Log())
            n += seen.event.type == XinEventCharacter && seen.event.v.key.key == XinKeyTab;
        return n;
    };
    for (uint16_t auto_tab : {0, 1}) {
        SCOPED_TRACE(auto_tab ? "auto-tab" : "no auto-tab");
        owner.cell_text = "";
        LM lm = MakeList();
        LmColumnSettings settings;
        settings.buf_size = 5;
        settings.auto_tab = auto_tab;
        lm_set_column_settings(lm, 0, settings);
        lm_focus_cell_set(lm, 0, 0);
        ASSERT_EQ(lm_focus_state(lm), kLmFocusLive);
        // The log also holds events from before the typing, and tabs_sent counts whatever is in
        // it.
        xin_test::Log().clear();
        Type(lm, "abc");
        EXPECT_EQ(tabs_sent(), 0) << "three characters do not fill the cell";
        Type(lm, "d");
        EXPECT_STREQ(lm_focus_editor(lm)->text, "abcd");
        EXPECT_EQ(tabs_sent(), auto_tab ? 1 : 0);
        lm_delete(lm);
        // The list is already deleted, so its entry in made is nulled; otherwise TearDown would
        // delete it a second time.
        Forget(lm);
    }
    for (uint16_t enter_in_cell : {0, 1}) {
        SCOPED_TRACE(enter_in_cell ? "Enter in the cell" : "Enter moves on");
        owner.cell_text = "ab";
        LM lm = MakeList();
        LmColumnSettings settings;
        settings.multi_line = enter_in_cell;
        settings.enter_in_cell = enter_in_cell;
        lm_set_column_settings(lm, 0, settings);
        const XiPoint p = CellPoint(lm, 0, 0);
        // A click rather than lm_focus_cell_set, because it puts the caret after the text: Enter
        // then gives "ab" plus a line break, not a break in front.
        Click(lm, p.vertical, p.horizontal);
        ASSERT_EQ(lm_focus_state(lm), kLmFocusLive);
        EXPECT_EQ(lm_focus_editor(lm)->multi_line, enter_in_cell)
            << "a wrapped column edits on several lines";
        EXPECT_EQ(lm_cell_takes_enter(lm, 0, 0), enter_in_cell) << "the interface leaves Enter to the cell";
        // Column 1 keeps its default settings in both rounds, which shows that the answer depends
        // on the column.
        EXPECT_EQ(lm_cell_takes_enter(lm, 0, 1), 0);
        Key(lm, 13);
        int32_t row = -1, column = -1;
        lm_focus_cell_get(lm, &row, &column);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, enter_in_cell ? 0 : 1);
        EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 0, 0, 0), enter_in_cell ? "ab\n" : "ab");
        lm_delete(lm);
        Forget(lm);
    }
}

} // namespace
} // namespace xi_list_test
