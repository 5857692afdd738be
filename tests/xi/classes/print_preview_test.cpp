/*
 * Drives the print preview through its button handler and checks which page and band it shows.
 * SetUp builds a job with two page layouts, Open turns it into a run with a preview window, Press
 * hands a made-up button event to the handler, and Where puts the run's position into words. Print
 * and Close free the run and report through CountClose; when a test does neither, TearDown
 * destroys the window, which frees the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "tests/xi/classes/print_fixture.h"
#include "xi/classes/print_preview.h"
#include "xi/classes/xi_calls.h"
#include "xi/lib/access.h"
#include "xin/window_ops.h"

namespace xi_test {
namespace {

int g_closed = 0;
// Takes over the job record and frees it, so a second call for one record would free it twice as
// well as spoil the count.
void CountClose(XiPrintJobRecord* record) {
    ++g_closed;
    XiPrintJobRecordFree(record);
}

// A preview of a list in two bands of columns over pages of rows, with a
// first page of its own, on the cached metrics "1000 800 10 20 14".
class PrintPreview : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        g_closed = 0;
        // The columns need 480 units together and the list's place is 392 wide (8 to 400), so
        // every page splits into two bands.
        AddList({{240, "First"}, {240, "Second"}});
        CreateIt();
        Rows().count = 100;
        std::ofstream(Out("metrics.txt")) << "1000 800 10 20 14\n";
        auto first = XiMake<XiPrintPageImp>();
        first->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, 400}, 10));
        auto page = XiMake<XiPrintPageImp>();
        page->Add(XiMake<XiPrintControlImp>(XiRect{16, 8, -8, 400}, 10));
        job = XiMake<XiPrintImp>();
        job->SetFirstPage(first);
        job->SetPage(page);
        job->SetTitle(XiString("Preview"));
        job->SetMetricsFile(XiString(Out("metrics.txt").c_str()));
    }
    void TearDown() override {
        // After a close the state is already freed, so the counter is tested before state->window
        // is read.
        if (state && g_closed == 0 && state->window)
            XinWindowDestroy(state->window); // frees the run
        plat::PumpUntilIdle();
        PrintTest::TearDown();
    }
    void Open() {
        XiPrintJobRecord* record = job->BuildRecord(itf);
        state = PrintRunCreate(record);
        ASSERT_EQ(PrintRunPreview(state, 1, 1, CountClose), 1);
        ASSERT_NE(state->button_bar, nullptr);
    }
    void Press(int32_t id) {
        XiObj* button = xi_get_obj(state->button_bar, id);
        ASSERT_NE(button, nullptr) << id;
        XiEvent event{};
        event.type = kXiEventButton;
        event.obj = XiObjWord(button);
        // Nothing of state is read after this call, since Print and Close free it.
        PrintPreviewButtonHandler(state->button_bar, &event);
    }
    std::string Where() const {
        return "page " + std::to_string(state->page) + " band " + std::to_string(state->band) +
               (state->current == &state->other_layout ? " other" : " first");
    }

    XiHandle<XiPrintImp> job;
    XiPrintRunState* state = nullptr;
};

TEST_F(PrintPreview, TheButtonBarHoldsFourButtonsInTheirPlaces) {
    Open();
    // Each button is 64 wide with a gap of 8, so the second starts at 68 + 8 = 76. Print has id 5
    // but stands before Close, id 4.
    struct Want {
        int32_t id;
        const char* text;
        XiRect rect;
    } want[] = {{2, "Prev", {4, 4, 16, 68}},
                {3, "Next", {4, 76, 16, 140}},
                {5, "Print", {4, 148, 16, 212}},
                {4, "Close", {4, 220, 16, 284}}};
    for (const Want& w : want) {
        SCOPED_TRACE(w.text);
        XiObj* button = xi_get_obj(state->button_bar, w.id);
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(xi_get_text(button, nullptr, 0), w.text);
        XiObjDef* def = xi_get_def_copy(button);
        // r refers into the copied definition, so the comparisons come before xi_def_free.
        const XiRect& r = static_cast<XiBtnDef*>(def->type_def)->rect;
        EXPECT_EQ(r.top, w.rect.top);
        EXPECT_EQ(r.left, w.rect.left);
        EXPECT_EQ(r.bottom, w.rect.bottom);
        EXPECT_EQ(r.right, w.rect.right);
        xi_def_free(def);
    }
    EXPECT_GT(state->bar_height, 0);
    // 800 pixels at 10 a character are 80 characters of 8 form units each.
    EXPECT_EQ(state->page_width_fu, 640);
}

TEST_F(PrintPreview, PrevAndNextWalkBandsAndPagesAcrossTheTwoLayouts) {
    Open();
    EXPECT_EQ(Where(), "page 1 band 1 first");
    Press(kXiPreviewPrev);
    EXPECT_EQ(Where(), "page 1 band 1 first") << "nothing before the first band";
    Press(kXiPreviewNext);
    EXPECT_EQ(Where(), "page 1 band 2 first");
    // Plants a scrolled position, so that the reset on the new page can be seen.
    state->h_offset = -50;
    Press(kXiPreviewNext);
    EXPECT_EQ(Where(), "page 2 band 1 other");
    EXPECT_EQ(state->h_offset, 0) << "a new page starts at its corner";
    Press(kXiPreviewPrev);
    EXPECT_EQ(Where(), "page 1 band 2 first") << "back to the last band of page 1";
    ASSERT_GE(state->page_starts.size(), 2u);
    EXPECT_EQ(state->page_starts[0], 1u);
    // Paging to the end: Next on the last band of the last page does nothing.
    for (int i = 0; i < 20; ++i)
        Press(kXiPreviewNext);
    const std::string end = Where();
    // A flag, not a page number: page 2 has been reached by now.
    EXPECT_EQ(state->last_page, 1);
    Press(kXiPreviewNext);
    EXPECT_EQ(Where(), end);
    EXPECT_EQ(g_closed, 0);
}

TEST_F(PrintPreview, PrintFreesTheRunAndClosesOnce) {
    Open();
    Press(kXiPreviewNext);
    Press(kXiPreviewPrint);
    plat::PumpUntilIdle();
    EXPECT_EQ(g_closed, 1);
    state = nullptr; // freed
    // Every page in both bands, from page 1 whatever the preview showed.
    const int pages = qn_test::PdfPages(Out("printed.pdf"));
    // At least two pages in two bands each: four or more, and an even number.
    EXPECT_GE(pages, 4);
    EXPECT_EQ(pages % 2, 0);
    EXPECT_TRUE(Has(PageText(Out("printed.pdf"), 1), "r1c0"));
    EXPECT_TRUE(Has(PageText(Out("printed.pdf"), pages), "r100c1"));
    EXPECT_EQ(std::count(Rows().released.begin(), Rows().released.end(), uintptr_t{1}), 2)
        << "the preview's and the print's page start of page 1, each given back once";
}

TEST_F(PrintPreview, CloseDestroysTheWindowAndFreesTheRunOnce) {
    Open();
    Press(kXiPreviewClose);
    plat::PumpUntilIdle();
    EXPECT_EQ(g_closed, 1);
    state = nullptr;
}

} // namespace
} // namespace xi_test
