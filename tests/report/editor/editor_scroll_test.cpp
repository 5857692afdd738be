// Scrolling the editor by whole rows: the highest top row, pages, the thumb
// both ways, the wheel, the keys that move the view or the current row, and
// the window's minimum size.

#include <chrono>

#include "tests/report/editor/editor_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/controls/rect_frame.h"
#include "xi/lib/preferences.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/services/scroll_clipboard.h"

namespace editortest {
namespace {

// Adds shortcuts that size the window and press keys by calling its handlers directly, so the
// result can be read back without running an event loop first.
class EditorScrollTest : public EditorTest {
protected:
    // A window over Report Start, n - 2 page breaks and Report End: n rows of
    // 30 pixels, in a view of the height.
    Window& Rows(int32_t n, int32_t viewHeight) {
        // n must be at least 2, since a smaller one goes negative and the cast turns it into a
        // huge count. For n = 10 the list holds eight "P" entries, and the two fixed rows make
        // ten.
        Window& window = Open(Report(std::vector<std::string>(static_cast<size_t>(n - 2), "P")));
        Resize(window, viewHeight);
        return window;
    }
    static void Resize(Window& window, int32_t height) {
        // Adding the bar's width back to the right edge of the row area keeps the rows as wide as
        // they were, so only the height changes.
        XiSizeEvent size{window.GetRowArea().right + BarWidth(), height, false, false};
        window.OnSize(size);
    }
    static int32_t BarWidth() { return std::max(16, XinMetricGet(3)); }
    // Passes on the window's own answer: false when it took the key, true when it left the key
    // alone.
    static bool Key(Window& window, int32_t key, bool control = false) {
        XiKeyEvent event;
        event.key = key;
        event.control = control;
        return window.OnWindowKey(event);
    }
};

TEST_F(EditorScrollTest, ControlEndStopsWhereTheLastRowsFillTheView) {
    // Scrolling counts with a page a little shorter than the view: 160 pixels give a page of 150,
    // room for five rows of 30, so the highest top row is 10 - 5 = 5. A view of 190 has room for
    // six, which gives 4. Four rows need only 120 pixels and stay at 0.
    struct Case {
        const char* name;
        int32_t rows, view, highest;
    } const cases[] = {
        {"10 rows in 160 pixels", 10, 160, 5},
        {"10 rows in 190 pixels", 10, 190, 4},
        {"every row fits", 4, 160, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window& window = Rows(c.rows, c.view);
        ASSERT_EQ(window.GetViewHeight(), c.view);
        EXPECT_FALSE(Key(window, XinKeyEnd, true)) << "taken";
        EXPECT_EQ(window.GetTopRow(), c.highest);
        EXPECT_EQ(window.GetScrollOffset(), 30 * c.highest);
        EXPECT_EQ(window.RowAt(c.highest)->GetTop(), 0) << "the top row shows from its top";
        // The end row is one past the last row in view, so at the bottom it equals the row count.
        EXPECT_EQ(window.GetEndRow(), c.rows);
        (void)Key(window, XinKeyHome, true);
        EXPECT_EQ(window.GetTopRow(), 0);
        EXPECT_EQ(window.GetThumbPos(), 0);
        window.ScrollToRow(99, false);
        EXPECT_EQ(window.GetTopRow(), c.highest) << "clamped";
    }
}

TEST_F(EditorScrollTest, ThumbPositionsBothWays) {
    Window& window = Rows(40, 160);
    EXPECT_EQ(window.GetTotalHeight(), 1200);
    // 510 thousandths of 1200 pixels is 612, which lies 12 pixels below the top of row 20 (600)
    // and 18 above that of row 21 (630).
    EXPECT_EQ(window.RowAtThumb(510), 20) << "target 612 is nearer the top of row 20 than of row 21";
    EXPECT_EQ(window.RowAtThumb(0), 0);
    // This row lies past the highest top row, 35: RowAtThumb does not apply that limit,
    // ScrollToRow does.
    EXPECT_EQ(window.RowAtThumb(1000), 39);
    window.OnScrollBar(5, 510);
    EXPECT_EQ(window.GetTopRow(), 20);
    // The thumb settles where the row puts it, 600 * 1000 / 1200 = 500, not at the 510 it was
    // dragged to.
    EXPECT_EQ(window.GetThumbPos(), 500);
    // Never 0 away from the top, never 1000 away from the last row.
    window.ScrollToRow(0, false);
    window.OnScrollBar(2, 0);
    EXPECT_EQ(window.GetTopRow(), 1);
    // One row down is 30 of 1200 pixels, or 25 thousandths.
    EXPECT_EQ(window.GetThumbPos(), 25);
    window.ScrollToRow(99, false);
    window.UpdateScrollBar();
    // Row 35 starts at pixel 1050, which is 875 thousandths; the page of 150 pixels makes the
    // thumb 125 long, so the two meet at exactly 1000.
    EXPECT_EQ(window.GetThumbPos(), 875);
    EXPECT_EQ(window.GetThumbPos() + window.GetThumbSize(), 1000);
}

TEST_F(EditorScrollTest, PagesArrowsAndTheWheelMoveTheViewNotTheCurrentRow) {
    Window& window = Rows(20, 160);
    XiRwEditorLineImp* current = window.GetCurrentRow();
    EXPECT_FALSE(Key(window, XinKeyPageDown));
    // The view moves four rows, not five: the last row of the old page becomes the first of the
    // new one.
    EXPECT_EQ(window.GetTopRow(), 4) << "a page of 150 pixels holds five rows";
    EXPECT_FALSE(Key(window, XinKeyDown));
    EXPECT_EQ(window.GetTopRow(), 5);
    EXPECT_FALSE(Key(window, XinKeyUp));
    EXPECT_FALSE(Key(window, XinKeyPageUp));
    EXPECT_EQ(window.GetTopRow(), 0);
    EXPECT_EQ(window.GetCurrentRow(), current);
    // Only the sign of the delta counts: a turn of -1 and one of -960 both move a single row.
    for (int16_t delta : {int16_t{-120}, int16_t{-1}, int16_t{-960}}) {
        const int32_t before = window.GetTopRow();
        XiMouseEvent wheel(XiPoint{10, 10}, false, false, 2, delta);
        // The wheel handler answers true although the view moved, the opposite of a key that was
        // taken.
        EXPECT_TRUE(window.OnMouseWheel(wheel));
        EXPECT_EQ(window.GetTopRow(), before + 1) << delta;
    }
    XiMouseEvent up(XiPoint{10, 10}, false, false, 2, 120);
    (void)window.OnMouseWheel(up);
    EXPECT_EQ(window.GetTopRow(), 2);
    EXPECT_TRUE(Key(window, XinKeyHome)) << "Home without Control is not the editor's";

    // A top row taller than the page: Page Down moves one row.
    auto report = Report({"D:100,100,100,100,100,100", "P"});
    report->stackedDetails = 1;
    Window& stacked = Open(report);
    Resize(stacked, 160);
    ASSERT_GT(stacked.RowAt(1)->GetHeight(), 150);
    // Without a step of at least one row, Page Down would stay stuck on a row that fills more than
    // the page.
    EXPECT_EQ(stacked.PageDownRow(1), 2);
}

TEST_F(EditorScrollTest, NextAndPreviousRowKeysWrapAroundReportEnd) {
    Window& window = Rows(6, 400);
    // Both keys come from the preferences, so the test does not depend on which keys are bound.
    const int32_t next = xi_get_pref(kXiPrefNextGroupKey);
    const int32_t previous = xi_get_pref(kXiPrefPrevGroupKey);
    // Of the six rows, row 4 is the last that can be current; row 5 is Report End.
    window.SetCurrentRow(window.RowAt(4), false);
    EXPECT_FALSE(Key(window, next));
    EXPECT_EQ(window.GetCurrentRow(), window.RowAt(0)) << "the row above Report End wraps to Report Start";
    EXPECT_FALSE(Key(window, previous));
    EXPECT_EQ(window.GetCurrentRow(), window.RowAt(4));
    EXPECT_FALSE(Key(window, next));
    EXPECT_FALSE(Key(window, next));
    EXPECT_EQ(window.GetCurrentRow(), window.RowAt(1));
}

TEST_F(EditorScrollTest, AWindowSizedBelowItsMinimumGrowsBack) {
    Window& window = Rows(4, 300);
    Resize(window, 100);
    // Pumping and flushing let the queued events run before the client rectangle is read.
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
    XiRect client{};
    XinWindowClientRectGet(window.GetNativeWindow(), &client);
    EXPECT_EQ(client.bottom - client.top, 160);
    EXPECT_EQ(window.GetViewHeight(), 160) << "the grown size laid the window out";
    // The rows take a new width.
    XiSizeEvent wide{700, 300, false, false};
    window.OnSize(wide);
    EXPECT_EQ(window.GetRowArea().right, 700 - BarWidth());
    EXPECT_EQ(window.RowAt(1)->GetControlRect(window.RowAt(1)->GetFrame()).right, 700 - BarWidth() - 2);
}

TEST_F(EditorScrollTest, KeysTypedIntoAFieldReachTheEditor) {
    Window& window = Open(Report({"Q:a", "P", "P", "P", "P", "P", "P", "P", "P", "P", "C"}));
    Resize(window, 200);
    window.SetCurrentRow(window.RowAt(1), true);
    window.SendKey(XinKeyEnd, false, true, false);
    plat::PumpUntilIdle();
    EXPECT_GT(window.GetTopRow(), 0);
}

TEST_F(EditorScrollTest, FiveHundredRowsLayOutAndScrollToTheirEnd) {
    Window& window = Rows(500, 300);
    const auto start = std::chrono::steady_clock::now();
    window.LayoutRows(XiRwRowWidth::kFitArea, XiRwRowPaint::kNow);
    const auto took = std::chrono::steady_clock::now() - start;
    // The time is only recorded with the test result. No limit is checked, so a slow machine
    // cannot fail the test.
    RecordProperty("layout_500_rows_us",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    EXPECT_EQ(window.GetTotalHeight(), 500 * 30);
    (void)Key(window, XinKeyEnd, true);
    // Ten rows would be exactly 300 pixels, but the page is shorter than the view, so the tenth
    // does not fit.
    EXPECT_EQ(window.GetTopRow(), 500 - 9) << "the last nine rows fill 300 pixels";
    EXPECT_EQ(window.GetEndRow(), 500);
}

} // namespace
} // namespace editortest
