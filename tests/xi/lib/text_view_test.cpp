/*
 * Checks the state behind a text pane without drawing: its table of line starts, its selection,
 * the layout pen and the caret's status text. The table ends with a closing entry, the offset
 * where the last line stops, so count is one more than the number of closed lines. Layout fills
 * this table, and lookups from offset to line read it.
 */
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/text_view.h"
#include "xin/window_record.h"

namespace xi_test {
namespace {

using TextViewTest = XiLibTest;

// The last start given serves as the closing entry: {0, 6, 11, 20} describes three lines. Capacity
// is ensured before the entries are written, with one to spare.
void Table(XiTextViewState& v, std::initializer_list<int32_t> starts) {
    v.EnsureCapacity(static_cast<int32_t>(starts.size()) + 1);
    v.count = 0;
    for (int32_t s : starts)
        v.lines[v.count++] = s;
}

TEST_F(TextViewTest, LineStartsAndLinesOfOffsets) {
    XiTextViewState v;
    EXPECT_EQ(v.LineStart(3), 0) << "no table";
    v.EnsureCapacity(4);
    v.count = 0;
    EXPECT_EQ(v.LineStart(0), 0) << "a table without lines";
    Table(v, {0, 6, 11, 20});
    struct Row {
        const char* name;
        int32_t offset, line;
    } rows[] = {{"the first line", 0, 0},   {"its end", 5, 0},        {"the second line", 6, 1},
                {"the last line", 19, 2},   {"the closing entry", 20, -1}, {"past it", 21, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(v.LineIndexOf(row.offset), row.line);
        EXPECT_EQ(v.LineOf(row.offset), row.line);
    }
    EXPECT_EQ(v.LineStart(1), 6);
    EXPECT_EQ(v.LineStart(9), 20) << "beyond the count: the last entry";
}

// The range runs between pos and the far end, whichever is smaller first; a far end of -1 means
// the anchor. With anchor 10, pos 13 and far end 12 it is 12 to 13. Equal ends clear it. One state
// runs through all steps, so each begins with the previous selection.
TEST_F(TextViewTest, SelectionsGrowFromTheAnchorAndCollapseOnIt) {
    XiTextViewState v;
    Table(v, {0, 6, 11, 20});
    struct Step {
        const char* name;
        int32_t anchor, pos, other, start, end;
    } steps[] = {{"from 10 back to 4", 10, 4, -1, 4, 10},
                 {"then forward to 12", 10, 12, -1, 10, 12},
                 {"an explicit far end", 10, 2, 14, 2, 14},
                 {"a far end before a moving end past the anchor", 10, 13, 12, 12, 13},
                 {"a far end past a moving end before the anchor", 10, 4, 3, 3, 4},
                 {"a far end on the moving end: cleared", 10, 12, 12, -1, -1},
                 {"a new selection", 10, 12, -1, 10, 12},
                 {"back onto the anchor: cleared", 10, 10, -1, -1, -1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        v.Select(nullptr, s.anchor, s.pos, s.other);
        EXPECT_EQ(v.sel_start, s.start);
        EXPECT_EQ(v.sel_end, s.end);
    }
    EXPECT_EQ(v.anchor, -1);
    // Clearing dropped the anchor to -1, and an empty extension must not set a new one.
    v.ExtendSelection(nullptr, 3, 3, -1);
    EXPECT_EQ(v.anchor, -1) << "no selection starts where it ends";
}

TEST_F(TextViewTest, TheLineTableHoldsTheLinesThatFitPlusTwo) {
    XiInit(); // the default font
    XiTextViewState v;
    int32_t l = 0, a = 0, d = 0;
    v.font->GetMetrics(&l, &a, &d);
    const int32_t lh = l + a + d;
    ASSERT_GT(lh, 0);
    struct Row {
        // At 15 pixels a line, the first height is 104: six whole lines, so capacity 6 + 2 = 8,
        // and the seventh, partial line is still laid out.
        const char* name;
        int32_t height, capacity, laid_out;
    } rows[] = {{"six lines and a part (100 pixels at 15)", 6 * lh + lh - 1, 8, 7},
                {"exactly seven lines", 7 * lh, 9, 7}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v.rect = {0, 0, row.height, 300};
        v.BeginLayout(0, 0);
        EXPECT_EQ(v.line_height, lh);
        EXPECT_EQ(v.capacity, row.capacity);
        ASSERT_EQ(v.count, 1);
        EXPECT_EQ(v.lines[0], 0);
        // Each line's start is entered once; the pen stops at the bottom.
        int32_t lines = 1;
        for (int32_t offset = 5; v.NextLine(); offset += 5, ++lines) {
            v.layout_offset = offset;
            v.AdvanceX(7);
        }
        EXPECT_EQ(lines, row.laid_out);
        EXPECT_LE(v.count, v.capacity);
    }
    // Starting three lines down, no line start lies above the pane.
    v.BeginLayout(3, 2);
    EXPECT_EQ(v.count, 0);
    // Two columns scrolled off put the pen two character widths left of the pane.
    EXPECT_EQ(v.pen_x, -2 * v.char_width);
}

TEST_F(TextViewTest, TheCaretStateShowsAsTheStatusText) {
    XiObj* itf = Make(ItfDef());
    XinWindow* w = XiItfDataOf(itf)->window;
    XiTextViewState v;
    v.SetCaret(42, 2, 7, 7, w, 10);
    // The line shown is 2 + 10 + 1 = 13, counted from 1, while the column appears as given.
    EXPECT_EQ(w->status_text, "Line 13, Col 7");
    v.SetReadOnly(true, w, 10);
    EXPECT_EQ(w->status_text, "Line 13, Col 7  READONLY");
    // The read-only mark is part of the state and survives a new caret position.
    v.SetCaretState(0, 0, 0, 0, w, 0);
    EXPECT_EQ(w->status_text, "Line 1, Col 0  READONLY");
}

} // namespace
} // namespace xi_test
