// The self-drawn tree under the mouse and the keys, its split and panes,
// the rows' popup menus and recursion block, and the rows' geometry and
// painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/trees/tree_v2_fixture.h"
#include "tests/xi/list/window_pixels.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/lib/preferences.h"
#include "xin/services/scroll_clipboard.h"

namespace {

using namespace treev2test;
// The row of a tree, not the record row of the first generation's fixture.
using treev2test::Row;

TEST_F(SelfDrawnTreeTest, MousePressesReachTheElementsOrSelectTheRow) {
    XiCvTreeV2Imp* tree =
        ShowTree({ActionNode("a", {ActionNode("a1")}),
                  ActionNode("b", {DComp(3115, {DStr(3000, "Go"), DComp(3294)})}), ActionNode("c")});
    ASSERT_NE(tree, nullptr);
    plat::PumpUntilIdle();
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    // A point of an element of a drawn row, in window coordinates.
    const auto at = [&](int32_t row, int32_t element) {
        // Row origins come from the last paint of the pane, so the tree has to be painted again
        // after any change that moves rows before this is asked for a point.
        XiPoint origin;
        EXPECT_TRUE(tree->Panes().GetFirstPane()->RowOrigin(row, origin));
        XiHandle<XiCvTreeDisplayNodeImp> display = Row(*tree, row);
        // Walks the row as it is laid out: the indentation of its level, then the width of each
        // earlier element and one gap after it. Level 0 adds nothing.
        int32_t x = display->GetNode()->GetLevel() * kXiTreeV2Indent;
        for (int32_t i = 0; i < element; ++i)
            x += display->ElementPointer(i)->GetWidth() + kXiTreeV2ElementGap;
        const XiNodeElementV2Imp* e = display->ElementPointer(element);
        // Elements are centred in the row's height less 4 pixels. In a row 24 high, 20 are left;
        // an element 11 high starts at (20 - 11) / 2 = 4, and its middle is 4 + 5 = 9 pixels below
        // the origin.
        const int32_t content = display->Height() - 4;
        return XiPoint{origin.vertical + (content - e->GetHeight()) / 2 + e->GetHeight() / 2,
                       origin.horizontal + x + e->GetWidth() / 2};
    };
    // Plays a whole click through the tree: press, one move to the release point, release.
    // Separate points let a press on one element end on another.
    const auto click = [&](const XiPoint& down, const XiPoint& up, bool ctrl = false) {
        XiMouseEvent press(down, false, ctrl, 0, 0);
        EXPECT_TRUE(tree->OnMouseDown(press));
        XiMouseEvent move(up, false, ctrl, 0, 0);
        (void)tree->OnMouseMove(move);
        XiMouseEvent release(up, false, ctrl, 0, 0);
        EXPECT_TRUE(tree->OnMouseUp(release));
    };
    // Element 0 is the box, 1 the text and, in b only, 2 the button. A click on the text selects
    // the row and gives it the focus.
    click(at(0, 1), at(0, 1));
    EXPECT_TRUE(Row(*tree, 0)->IsSelected());
    EXPECT_EQ(tree->GetFocusRow(), Row(*tree, 0).Get());
    click(at(0, 0), at(0, 0));
    EXPECT_TRUE(Row(*tree, 0)->IsExpanded()) << "the box opens the row";
    EXPECT_EQ(tree->GetRowCount(), 4);
    EXPECT_TRUE(Row(*tree, 0)->IsSelected()) << "and leaves the selection";
    // Opening a put a1 into row 1, so b is now row 2 and c row 3. Without this paint the origins
    // would still be those of the three old rows.
    tree->Paint(control);
    click(at(3, 1), at(3, 1));
    EXPECT_TRUE(Row(*tree, 3)->IsSelected());
    EXPECT_FALSE(Row(*tree, 0)->IsSelected());
    // The counter is static and shared with other tests, so it starts from zero here.
    GroupProbe::runs = 0;
    // The press is on b's button and the release on its text. The button must see both on itself
    // before it runs its actions.
    click(at(2, 2), at(2, 1));
    EXPECT_EQ(GroupProbe::runs, 0) << "released off the button";
    click(at(2, 2), at(2, 2));
    EXPECT_EQ(GroupProbe::runs, 1);
    // Past the bottom right corner of the control: the tree answers false, which leaves the event
    // to others.
    XiMouseEvent outside(XiPoint{control.bottom + 20, control.right + 20}, false, false, 0, 0);
    EXPECT_FALSE(tree->OnMouseDown(outside));
    // Double clicks: on the text a row without actions toggles, on the box
    // the box toggles it once more; the right button and outside are not ours.
    const auto doubleClick = [&](const XiPoint& point, int16_t button) {
        XiMouseEvent record(point, false, false, button, 0);
        return tree->OnMouseDoubleClick(record);
    };
    // The rows are a, a1, b and c again at this point. The first double click closes a and takes
    // a1 out of the count, 4 to 3, and the second opens it again.
    tree->Paint(control);
    EXPECT_TRUE(doubleClick(at(0, 1), 0));
    EXPECT_FALSE(Row(*tree, 0)->IsExpanded()) << "the activate action toggles the row";
    EXPECT_EQ(tree->GetRowCount(), 3);
    tree->Paint(control);
    EXPECT_TRUE(doubleClick(at(0, 0), 0));
    EXPECT_TRUE(Row(*tree, 0)->IsExpanded()) << "the box toggles it back";
    EXPECT_FALSE(doubleClick(at(0, 1), 1));
    EXPECT_TRUE(Row(*tree, 0)->IsExpanded());
    EXPECT_FALSE(doubleClick(outside.point, 0));
}

TEST_F(SelfDrawnTreeTest, KeysMoveTheFocusOverShownRowsAndOpenAndCloseThem) {
    XiCvTreeV2Imp* tree =
        ShowTree({ActionNode("a", {ActionNode("a1")}),
                  ActionNode("h", {DExpr(3014, Constant(XiValue(int32_t{1})))}), ActionNode("c")});
    ASSERT_NE(tree, nullptr);
    // OnChar wants a handle to the control itself beside the key record.
    XiHandle<XiControlImp> self(tree);
    // The answer is false when the tree used the key, even if the focus could not move, as with Up
    // on the first row. It is true for a key it has no use for, such as a letter.
    const auto press = [&](int32_t key) {
        XiKeyEvent record;
        record.key = key;
        return tree->OnChar(self, record);
    };
    const auto focus = [&] { return tree->GetFocusRow() ? TextOf(*tree->GetFocusRow()) : std::string(); };
    EXPECT_TRUE(press(9)) << "Tab passes on";
    EXPECT_TRUE(press(315));
    EXPECT_TRUE(press(302)) << "without a focus row every key is taken and nothing happens";
    EXPECT_EQ(focus(), "");
    // The arrow keys start from the focus row, so one has to be set before they do anything.
    tree->SelectRow(*Row(*tree, 0), {.setFocus = true});
    EXPECT_FALSE(press(301)) << "Up on the first row is used";
    EXPECT_EQ(focus(), "a");
    EXPECT_FALSE(press(302));
    EXPECT_EQ(focus(), "c") << "the hidden row is passed over";
    EXPECT_FALSE(press(303)) << "Right without children is used";
    // The count of 3 is a, h and c: h is passed over by the keys but still has its place among the
    // rows. Only a1 is left out, as its parent is closed.
    EXPECT_EQ(tree->GetRowCount(), 3);
    EXPECT_FALSE(press(301));
    EXPECT_EQ(focus(), "a");
    // One press does both steps: the count goes from 3 to 4 and the focus moves from a to a1.
    // There is no separate press for opening.
    EXPECT_FALSE(press(303)) << "Right opens the row and goes to its first child";
    EXPECT_EQ(tree->GetRowCount(), 4);
    EXPECT_EQ(focus(), "a1");
    EXPECT_FALSE(press(304)) << "Left goes to the parent";
    EXPECT_EQ(focus(), "a");
    EXPECT_EQ(tree->GetRowCount(), 4) << "and leaves it open";
    EXPECT_FALSE(press(304));
    EXPECT_EQ(focus(), "a") << "a top-level row has no parent row";
    EXPECT_TRUE(Row(*tree, 0)->IsSelected());
    EXPECT_TRUE(press('x'));
}

TEST_F(SelfDrawnTreeTest, DraggingTheSplitBoxSplitsTheViewAndNearTheEdgesJoinsIt) {
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a"), ActionNode("b")});
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    // The panes and the split line are measured from the control's rectangle less one pixel on
    // each side, so the expected positions below all start from here.
    const XiRect inner = control.Inflate(-1);
    // Drags the split box to y by way of both ends of the control. Only the release point decides
    // the final split; the box is read afresh each time because it moves with the split.
    const auto drag = [&](int32_t y) {
        const XiRect box = tree->Splitter().GetRect();
        XiMouseEvent press(XiPoint{(box.top + box.bottom) / 2, (box.left + box.right) / 2}, false, false, 0,
                           0);
        EXPECT_TRUE(tree->OnMouseDown(press));
        EXPECT_TRUE(tree->Splitter().IsDragged());
        // The line stays 6 pixels inside the control while it follows.
        for (const auto& [to, line] :
             {std::pair{inner.top - 20, inner.top + 6}, {inner.bottom + 20, inner.bottom - 6}}) {
            XiMouseEvent move(XiPoint{to, (box.left + box.right) / 2}, false, false, 0, 0);
            EXPECT_TRUE(tree->OnMouseMove(move));
            EXPECT_EQ(tree->Splitter().GetLine(), line);
        }
        XiMouseEvent release(XiPoint{y, (box.left + box.right) / 2}, false, false, 0, 0);
        EXPECT_TRUE(tree->OnMouseUp(release));
        // The panes are looked at after a paint, when they have taken their places for the new
        // split.
        tree->Paint(control);
    };
    // A split at 100 ends the first pane at 100 and starts the second at 106; the 6 pixels between
    // them belong to the splitter.
    drag(inner.top + 100);
    EXPECT_EQ(tree->Splitter().GetPosition(), inner.top + 100);
    EXPECT_EQ(tree->Panes().GetFirstPane()->GetRect().bottom, inner.top + 100);
    ASSERT_NE(tree->Panes().GetSecondPane(), nullptr);
    // Kept across the join below, to show that joining the view does not give up the second pane:
    // the next split has to bring back the same object.
    XiCvTreeViewportImp* second = tree->Panes().GetSecondPane();
    EXPECT_EQ(second->GetRect().top, inner.top + 106);
    EXPECT_FALSE(second->HasSplitBox());
    EXPECT_EQ(tree->Splitter().GetRect().bottom - tree->Splitter().GetRect().top, kXiTreeV2SplitterHeight);
    // The distance from the edge counts at the release: 20 is less than 30, so the position goes
    // to -1, which means no split, and the first pane has the split box again.
    drag(inner.top + 20);
    EXPECT_EQ(tree->Splitter().GetPosition(), -1) << "within 30 pixels of the top the split goes";
    EXPECT_TRUE(tree->Panes().GetFirstPane()->HasSplitBox());
    drag(inner.top + 150);
    EXPECT_EQ(tree->Panes().GetSecondPane(), second) << "the same second pane again";
    // The same rule at the other end, with 10 pixels left below the line.
    drag(inner.bottom - 10);
    EXPECT_EQ(tree->Splitter().GetPosition(), -1);
}

// --- The pane --------------------------------------------------------------------------------------

// Top-level action rows "r0", "r1", ...
std::vector<Def> PlainRows(int32_t count) {
    std::vector<Def> rows;
    for (int32_t i = 0; i < count; ++i)
        rows.push_back(ActionNode(("r" + std::to_string(i)).c_str()));
    return rows;
}

TEST_F(SelfDrawnTreeTest, PanesLayOutFromTheTopAndFromTheBottomAndSizeTheThumb) {
    // Each case gives the pane the height of three rows and a few pixels more, then states the
    // layout from the top and, after scrolling, the one from the end.
    struct Case {
        const char* name;
        int32_t rows;
        int32_t extra; // pixels beyond three rows' height
        int32_t lastRow;
        bool endReached;
        // The page is the number of rows shown, a partly shown one included: rows 0 to 2 give 3,
        // rows 0 to 3 give 4. When all rows fit it is the whole range, so two rows give 2 + 1 = 3
        // and the thumb has no way to go.
        int32_t page;
        // With five rows, the layout from the end stops at row 3 when the height is exact, and one
        // pixel more lets row 2 in. Two rows that fit stay at top row 0.
        int32_t topAtTheEnd; // after the thumb went to the last row
    } cases[] = {
        {"three rows fill the pane exactly", 5, 0, 2, false, 3, 3},
        {"one pixel more shows part of a fourth", 5, 1, 3, false, 4, 2},
        {"all rows fit", 2, 0, 1, true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvTreeV2Imp* tree = ShowTree(PlainRows(c.rows));
        ASSERT_NE(tree, nullptr);
        XiCvTreeViewportImp* pane = tree->Panes().GetFirstPane();
        const int32_t height = Row(*tree, 0)->Height();
        // This rectangle leaves out the scroll bar while SetRect takes one that includes it, so
        // the bar's width is added to the right edge below.
        const XiRect area = pane->GetRect();
        const int32_t bar = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
        pane->SetRect(XiRect{area.top, area.left, area.top + 6 + 3 * height + c.extra, area.right + bar},
                      true);
        EXPECT_EQ(pane->GetLastRow(), c.lastRow);
        EXPECT_EQ(pane->IsEndReached(), c.endReached);
        // Values that the range cannot have, so that a call which wrote nothing would fail the
        // checks.
        int32_t minimum = -1, maximum = -1;
        XinScrollBarRangeGet(pane->GetScrollBar(), 1, &minimum, &maximum);
        EXPECT_EQ(minimum, 0);
        // The range goes one past the number of rows: 0 to 6 for five rows.
        EXPECT_EQ(maximum, c.rows + 1);
        EXPECT_EQ(XinScrollBarPageGet(pane->GetScrollBar(), 1), c.page);
        XiRect place{};
        XinWindowRectGet(pane->GetScrollBar(), &place);
        EXPECT_EQ(place.top, area.top + kXiTreeV2SplitterHeight) << "the split box stands above the bar";
        // Code 6 moves the thumb to a position, here the index of the last row. The update
        // afterwards settles the top row, which is smaller than the requested one whenever more
        // rows fit above the last.
        EXPECT_TRUE(pane->OnScrollBarEvent(6, c.rows - 1));
        pane->UpdateScrollBar();
        EXPECT_EQ(pane->GetTopRow(), c.topAtTheEnd) << "the last row ends at the bottom";
        // Every case shows a tree of its own, so its window goes before the next one is made; the
        // tree and pane pointers are not used after this.
        CloseWindow();
    }
    // Without rows the bar shows a full page and the paint finds no last row.
    XiCvTreeV2Imp* tree = ShowTree({});
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    XiCvTreeViewportImp* pane = tree->Panes().GetFirstPane();
    int32_t minimum = -1, maximum = -1;
    XinScrollBarRangeGet(pane->GetScrollBar(), 1, &minimum, &maximum);
    // A page as long as the range, 100 of 100, leaves nothing to scroll.
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(XinScrollBarPageGet(pane->GetScrollBar(), 1), 100);
    EXPECT_EQ(pane->GetLastRow(), -1);
}

TEST_F(SelfDrawnTreeTest, PaneKeysScrollAndAHorizontalOffsetKeepsElementHits) {
    XiCvTreeV2Imp* tree = ShowTree(PlainRows(60));
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    XiCvTreeViewportImp* pane = tree->Panes().GetFirstPane();
    XiHandle<XiControlImp> self(tree);
    tree->SelectRow(*Row(*tree, 0), {.setFocus = true});
    // The top row is 0 here, so this is also the index of the last drawn row, which may be cut off
    // at the bottom.
    const int32_t shown = pane->GetLastRow() - pane->GetTopRow();
    ASSERT_GT(shown, 3);
    const auto press = [&](int32_t key) {
        XiKeyEvent record;
        record.key = key;
        return tree->OnChar(self, record);
    };
    EXPECT_FALSE(press(306));
    EXPECT_EQ(pane->GetTopRow(), shown) << "Page Down: the last row becomes the top row";
    EXPECT_FALSE(press(305));
    // If rows 0 to 20 were drawn, Page Down puts 20 on top. Page Up then needs row 20 whole at the
    // bottom, which leaves room only for 1 to 20, so the top is 1 and not 0. This holds because
    // the pane's height cuts its last row.
    EXPECT_EQ(pane->GetTopRow(), 1) << "Page Up: the old top row becomes the last row, wholly shown";
    EXPECT_FALSE(press(308));
    EXPECT_EQ(pane->GetLastRow(), 59);
    EXPECT_TRUE(pane->IsEndReached() || pane->GetLastRow() == 59);
    EXPECT_FALSE(press(307));
    EXPECT_EQ(pane->GetTopRow(), 0);
    // Down past the last drawn row brings the focus row into view.
    tree->Paint(control);
    // The focus is on row 0 here, so shown + 2 presses take it two rows past the last one drawn,
    // and the pane has to scroll to follow it.
    for (int32_t i = 0; i < shown + 2; ++i)
        EXPECT_FALSE(press(302));
    EXPECT_EQ(tree->GetFocusRow()->GetRow(), shown + 2);
    EXPECT_GT(pane->GetTopRow(), 0);
    tree->Paint(control);
    XiPoint focusOrigin;
    ASSERT_TRUE(pane->RowOrigin(shown + 2, focusOrigin));
    EXPECT_LE(focusOrigin.vertical + tree->GetFocusRow()->Height(), pane->GetRect().bottom)
        << "the focus row is wholly shown";

    // The horizontal offset moves the rows left; hits still find the text.
    tree->Paint(control);
    // Tells whether a point 2 pixels before the end of the top row's text hits that text, for a
    // given origin. The sum of widths starts at 0 because these rows are top-level and have no
    // indentation.
    const auto textAt = [&](const XiPoint& origin) {
        XiHandle<XiCvTreeDisplayNodeImp> row = Row(*tree, pane->GetTopRow());
        int32_t x = 0;
        for (int32_t i = 0; row->ElementPointer(i) != row->FindText(); ++i)
            x += row->ElementPointer(i)->GetWidth() + kXiTreeV2ElementGap;
        XiHandle<XiNodeElementV2Imp> element;
        // The text's right end stays inside the pane after the shift.
        const int32_t h = origin.horizontal + x + row->FindText()->GetWidth() - 2;
        pane->ElementAt(element, XiPoint{origin.vertical + row->Height() / 2, h});
        return element.Get() == row->FindText();
    };
    XiPoint before, after;
    ASSERT_TRUE(pane->RowOrigin(pane->GetTopRow(), before));
    EXPECT_TRUE(textAt(before));
    // The scroll goes through the tree by the id of its horizontal bar. Position 30 moves the row
    // origins 30 pixels left, and the hit test must take off the same offset to find the element
    // again.
    ASSERT_TRUE(tree->ScrollBarEvent(tree->BarIds().GetHorizontal(), 6, 30));
    tree->Paint(control);
    ASSERT_TRUE(pane->RowOrigin(pane->GetTopRow(), after));
    EXPECT_EQ(after.horizontal, before.horizontal - 30);
    EXPECT_TRUE(textAt(after));
}

TEST_F(SelfDrawnTreeTest, ClicksSelectOnThePressOrTheReleaseByTheirModifiers) {
    XiCvTreeV2Imp* tree = ShowTree({DComp(3608, {DFlag(3625), DStr(3000, "d")})});
    ASSERT_NE(tree, nullptr);
    // The single node gets four instances, ends at 4, and so fills rows 0 to 3. The rows have to
    // be marked dirty for the tree to build them anew.
    static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0))->SetFixedInstanceEnds({4});
    tree->MarkRowsDirty();
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    const auto at = [&](int32_t row) {
        XiPoint origin;
        EXPECT_TRUE(tree->Panes().GetFirstPane()->RowOrigin(row, origin));
        // 200 pixels from the origin is well right of the box and the one-letter text, so the
        // click meets the row and none of its elements.
        return XiPoint{origin.vertical + 2, origin.horizontal + 200};
    };
    // One character a row, x for selected: ".xx." means that rows 1 and 2 are.
    const auto selected = [&] {
        std::string out;
        for (int32_t r = 0; r < 4; ++r)
            out += Row(*tree, r)->IsSelected() ? "x" : ".";
        return out;
    };
    // The steps build on each other, since each starts with the selection the one before left.
    // After row 1 is selected, Ctrl adds row 2 and makes it the start for Shift, so Shift on row 3
    // selects 2 to 3 and drops row 1. The order must not change.
    struct Step {
        const char* name;
        int32_t row;
        bool shift, ctrl;
        int16_t button;
        const char* afterPress;
        const char* afterRelease;
    } steps[] = {
        {"a plain press selects", 1, false, false, 0, ".x..", ".x.."},
        {"Ctrl toggles on the release", 2, false, true, 0, ".x..", ".xx."},
        {"Shift acts on the press, from the toggled row", 3, true, false, 0, "..xx", "..xx"},
        {"right with Shift leaves the press, selects alone on the release", 0, true, false, 1, "..xx",
         "x..."},
        {"right alone selects the row alone on the press", 2, false, false, 1, "..x.", "..x."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        XiMouseEvent down(at(step.row), step.shift, step.ctrl, step.button, 0);
        EXPECT_TRUE(tree->OnMouseDown(down));
        // Checked between press and release, because the moment of the change is what differs:
        // Ctrl and right with Shift wait for the release, the others have acted by now.
        EXPECT_EQ(selected(), step.afterPress);
        XiMouseEvent up(at(step.row), step.shift, step.ctrl, step.button, 0);
        EXPECT_TRUE(tree->OnMouseUp(up));
        EXPECT_EQ(selected(), step.afterRelease);
        tree->Paint(control);
    }
}

TEST_F(SelfDrawnTreeTest, ADragRestingOnAnAutoScrollButtonScrollsFasterNearTheEdge) {
    XiCvTreeV2Imp* tree = ShowTree(PlainRows(60));
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    XiCvTreeViewportImp* pane = tree->Panes().GetFirstPane();
    tree->Paint(control);
    const XiRect area = pane->GetRect();
    XiCvDropRecord record;
    // Drags over a point 3 pixels from the right edge, where the auto-scroll buttons are; only the
    // height varies, and with it which button is met and how fast it scrolls.
    const auto over = [&](int32_t v) {
        record.point = XiPoint{v, area.right - 3};
        return pane->OnDragOver(record);
    };
    record.point = XiPoint{(area.top + area.bottom) / 2, area.left + 20};
    // The drop is refused here, yet the event still brings up the button for the direction in
    // which there are rows left.
    EXPECT_FALSE(pane->OnDragOver(record)) << "a row without drop rules is no target";
    EXPECT_EQ(pane->GetUpButtonState(), XiCvTreeViewportImp::kButtonHidden) << "on the first row";
    EXPECT_EQ(pane->GetDownButtonState(), XiCvTreeViewportImp::kButtonShown);
    EXPECT_FALSE(over(area.top + 2)) << "the up button is hidden and inactive on the first row";
    // Away from the first row, the up button can come up and scroll.
    ASSERT_TRUE(pane->OnScrollBarEvent(6, 10));
    tree->Paint(control);
    // Resting 10 pixels below the top scrolls a line every fifth event.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(over(area.top + 10));
    EXPECT_EQ(pane->GetTopRow(), 10);
    EXPECT_EQ(pane->GetUpButtonState(), XiCvTreeViewportImp::kButtonResting);
    EXPECT_TRUE(over(area.top + 10));
    EXPECT_EQ(pane->GetTopRow(), 9);
    EXPECT_TRUE(over(area.top + 2));
    EXPECT_EQ(pane->GetTopRow(), 8) << "two pixels from the top: every event";
    // The down button works the same way: 2 pixels from the bottom a single event is enough, 8 to
    // 9.
    EXPECT_TRUE(over(area.bottom - 2));
    EXPECT_EQ(pane->GetTopRow(), 9);
    EXPECT_EQ(pane->GetDownButtonState(), XiCvTreeViewportImp::kButtonResting);
    // Rows are left in both directions, so the buttons go because the drag left and not for want
    // of anything to scroll.
    pane->OnDragLeave();
    EXPECT_EQ(pane->GetUpButtonState(), XiCvTreeViewportImp::kButtonHidden);
    EXPECT_EQ(pane->GetDownButtonState(), XiCvTreeViewportImp::kButtonHidden);
}

TEST_F(SelfDrawnTreeTest, ActionNodesButtonFontHiddenStateAndFollowingSiblings) {
    const Def big = DComp(3048, {DInt(1518, 20)});
    XiCvTreeV2Imp* tree = ShowTree({ActionNode(
        "a", {Expanded(), ActionNode("b", {DComp(3048, {DInt(1518, 14)}), DComp(3115, {DStr(3000, "Go")})}),
              ActionNode("c", {DComp(3115, {DStr(3000, "Go"), big})}), ActionNode("d"), ActionNode("e")})});
    ASSERT_NE(tree, nullptr);
    XiCvTreeScriptNodeV2Imp* a = NodeChild(tree->RootNode(), 0);
    XiCvTreeScriptNodeV2Imp* b = NodeChild(*a, 0);
    XiCvTreeScriptNodeV2Imp* c = NodeChild(*a, 1);
    // b has a font of its own, size 14, but its button block has none. The button then takes the
    // font of a, the parent node, and not b's.
    EXPECT_EQ(b->GetButtonFont().Get(), a->GetFont().Get()) << "a block without a font keeps the parent's";
    EXPECT_NE(b->GetFont().Get(), a->GetFont().Get());
    EXPECT_NE(c->GetButtonFont().Get(), a->GetFont().Get()) << "the block's own font";
    ASSERT_EQ(tree->GetRowCount(), 5);
    NodeChild(*a, 2)->SetHidden(true);
    // Hiding d changes the count at the next request, without a refresh in between.
    EXPECT_EQ(tree->GetRowCount(), 4);
    NodeChild(*a, 3)->SetHidden(true);
    tree->RefreshRows();
    EXPECT_EQ(tree->GetRowCount(), 3);
    // A hidden sibling does not count as following: b still has c after it, while c has only d and
    // e, both hidden.
    EXPECT_TRUE(b->HasFollowingSibling(tree->TopViewIndex()));
    EXPECT_FALSE(c->HasFollowingSibling(tree->TopViewIndex())) << "only hidden siblings follow";
}

// A project whose popup menus are empty definitions; it notes the names
// the tree's window asks for.
class MenuProject : public XiResProjectImp {
public:
    explicit MenuProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/main.qnp"), errors, XiString(), XiString(), XiString(),
                          XiString()),
          errors_(errors) {}
    // Any name gets an empty menu definition, so no lookup fails and the list of names alone shows
    // which menu the tree chose.
    void GetResource(XiResource& out, const XiString& name, int32_t, const XiString&, uint8_t) override {
        asked.emplace_back(name.c_str());
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("PopupMenu"), -1));
        out = XiMake<XiResourceImp>(builder.Root(), errors_);
    }
    // The names in the order of asking; a test clears it to look at later requests only.
    std::vector<std::string> asked;

private:
    XiError errors_;
};
void BuildMenu(XiHandleBase& out, XiResourceImp&, const XiHandle<XiCvContextImp>&, XiWindowImp*) {
    out = XiMake<XiErrorGroupImp>(); // any object stands for the menu
}
// Shows nothing, so the test goes on at once and no menu waits for a choice.
void ShowMenu(const XiHandleBase&, XiWindowImp*, const XiPoint&, int32_t) {}

TEST_F(SelfDrawnTreeTest, RowsShowTheirOwnPopupMenuAndOnlyOthersTheTrees) {
    auto menus = XiMake<MenuProject>(XiError(readErrors));
    application->Projects().SetMainProject(menus);
    // The hooks are not part of the tree but set for all, so the former ones are kept and put back
    // at the end of the test.
    const XiCvPopupMenuHooks before = SetPopupMenuHooks(XiCvPopupMenuHooks{&BuildMenu, &ShowMenu, nullptr});
    XiCvTreeV2Imp* tree =
        ShowTree({DName(3627, "TreeMenu"), ActionNode("a", {DName(3627, "RowMenu")}), ActionNode("b")});
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    // Right-clicks the free part of a row, right of its elements. The press also makes the row the
    // focus row, which the calls of OnContextMenu below rely on.
    const auto rightClick = [&](int32_t row) {
        XiPoint origin;
        EXPECT_TRUE(tree->Panes().GetFirstPane()->RowOrigin(row, origin));
        const XiPoint at{origin.vertical + 2, origin.horizontal + 200};
        XiMouseEvent down(at, false, false, 1, 0), up(at, false, false, 1, 0);
        EXPECT_TRUE(tree->OnMouseDown(down));
        (void)tree->OnMouseUp(up);
        tree->Paint(control);
    };
    rightClick(0);
    EXPECT_EQ(menus->asked, std::vector<std::string>{"RowMenu"}) << "the row's menu, not the tree's too";
    // b names no menu, so a click on it falls back to the tree's own.
    rightClick(1);
    EXPECT_EQ(menus->asked, (std::vector<std::string>{"RowMenu", "TreeMenu"}));
    menus->asked.clear();
    // The key's way to the menu differs from the mouse's: it looks at the focus row alone. The
    // same row b that got the tree's menu by a click gets none here.
    EXPECT_FALSE(tree->OnContextMenu()) << "the focus row b has no menu of its own";
    EXPECT_TRUE(menus->asked.empty()) << "and the tree's is not shown instead";
    tree->SelectRow(*Row(*tree, 0), {.setFocus = true});
    EXPECT_FALSE(tree->OnContextMenu());
    EXPECT_EQ(menus->asked, std::vector<std::string>{"RowMenu"});
    SetPopupMenuHooks(before);
}

TEST_F(SelfDrawnTreeTest, TheRecursionBlockIsReadAndItsMistakesReported) {
    struct Case {
        const char* name;
        std::vector<Def> node;
        size_t reported;
        bool has3094;
    } cases[] = {
        {"a block", {DComp(3897, {DName(3898, "Up")})}, 0, false},
        {"after children", {DComp(3608, {DStr(3000, "e")}), DComp(3897, {DName(3898, "Up")})}, 1, true},
        {"an unknown keyword inside", {DComp(3897, {DName(3898, "Up"), DStr(3000, "x")})}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh group for each case, so that the count holds only what this tree's reading
        // reported.
        readErrors = XiMake<XiErrorGroupImp>();
        std::vector<Def> node = c.node;
        // The text goes before the case's own properties, so "after children" still means that the
        // block follows the child 3608 inside the node.
        node.insert(node.begin(), DStr(3000, "d"));
        XiCvTreeV2Imp* tree = ShowTree({DComp(3608, node)});
        ASSERT_NE(tree, nullptr);
        const std::vector<std::string> ids = ReadIds();
        EXPECT_EQ(ids.size(), c.reported);
        EXPECT_EQ(std::find(ids.begin(), ids.end(), "3094") != ids.end(), c.has3094);
        // Holds in every case: a mistake in or around the block is reported, but the node still
        // counts as recursive.
        EXPECT_TRUE(NodeChild(tree->RootNode(), 0)->IsRecursive());
        CloseWindow();
    }
}

// --- Geometry and painting -------------------------------------------------------------------------

TEST_F(SelfDrawnTreeTest, RowGeometryFollowsTheFontMetrics) {
    XiCvTreeV2Imp* tree = ShowTree(
        {ActionNode("a", {Expanded(), ActionNode("b", {DComp(3115, {DStr(3000, "Go"), DComp(3294)})})})});
    ASSERT_NE(tree, nullptr);
    XiHandle<XiCvTreeDisplayNodeImp> b = Row(*tree, 1);
    ASSERT_EQ(TextOf(*b), "b");
    XiFontHandle font = tree->GetFont();
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    ASSERT_EQ(b->GetElementCount(), 3) << "box, text, button";
    auto* button = static_cast<XiNodeButtonElementV2Imp*>(b->ElementPointer(2));
    EXPECT_EQ(button->GetWidth(), font->TextWidth("Go", -1) + 11);
    EXPECT_EQ(button->GetHeight(), leading + ascent + descent + 7);
    // The tallest element sets the row's height. With a font line of 13 the button is 20 high and
    // the row 24.
    EXPECT_EQ(b->Height(), button->GetHeight() + 4);
    EXPECT_EQ(b->FindText()->GetWidth(), font->TextWidth("b", -1));

    // Hits, relative to the row's origin; level 1 starts 15 pixels in.
    const int32_t content = b->Height() - 4;
    // The box is 11 pixels high and centred: with 20 pixels of content it covers 4 to 14, so
    // boxTop + 11 = 15 is the first pixel below it.
    const int32_t boxTop = (content - 11) / 2;
    // The box takes up 15 pixels of the row, but only the first 11 answer to a hit. The text of
    // this level-1 row therefore starts at 15 + 15 + 2 = 32, and the button after the text's width
    // and another gap of 2.
    struct Hit {
        const char* name;
        int32_t h, v;
        int element; // -1: nothing
    } hits[] = {
        {"the box", 15 + 3, boxTop + 5, 0},
        {"the box's gap", 15 + 11, boxTop + 5, -1},
        {"left of the box", 10, boxTop + 5, -1},
        {"the text", 15 + 15 + 2 + 1, (content - b->FindText()->GetHeight()) / 2 + 1, 1},
        {"the button", 15 + 15 + 2 + b->FindText()->GetWidth() + 2 + 3, 2, 2},
        {"below the box", 15 + 3, boxTop + 11, -1},
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.name);
        XiHandle<XiNodeElementV2Imp> element;
        b->ElementAt(element, XiPoint{hit.v, hit.h});
        EXPECT_EQ(element.Get(), hit.element < 0 ? nullptr : b->ElementPointer(hit.element));
    }

    // A press, a move off and a release off the button run nothing.
    GroupProbe::runs = 0;
    EXPECT_TRUE(button->OnPress());
    EXPECT_TRUE(button->IsPressed());
    // Moving off lifts the button but the press is not over yet; the release decides by the
    // element under the mouse, given as the second argument. Null or another element runs nothing.
    EXPECT_TRUE(button->OnHover(false));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(button->OnRelease(*b, nullptr));
    EXPECT_EQ(GroupProbe::runs, 0);
    EXPECT_TRUE(button->OnPress());
    EXPECT_TRUE(button->OnRelease(*b, button));
    EXPECT_EQ(GroupProbe::runs, 1);
}

TEST_F(SelfDrawnTreeTest, AnEmptyBitmapElementKeepsItsGap) {
    XiCvTreeV2Imp* tree =
        ShowTree({ActionNode("a", {DComp(3624, {DExpr(3022, Constant(XiValue(false)))})}), ActionNode("b")});
    ASSERT_NE(tree, nullptr);
    XiHandle<XiCvTreeDisplayNodeImp> a = Row(*tree, 0), b = Row(*tree, 1);
    // The bitmap's block is there although its expression gives no picture, so the row has an
    // element 0 by 0 pixels. Row b, without the block, has no such element at all.
    ASSERT_EQ(a->GetElementCount(), 3) << "box, empty bitmap, text";
    ASSERT_NE(a->FindBitmap(), nullptr);
    EXPECT_EQ(a->FindBitmap()->GetWidth(), 0);
    EXPECT_EQ(a->FindBitmap()->GetHeight(), 0);
    EXPECT_EQ(b->FindBitmap(), nullptr);
    // The text of a stands one gap further right than b's.
    const int32_t textV = (a->Height() - 4 - a->FindText()->GetHeight()) / 2 + 1;
    XiHandle<XiNodeElementV2Imp> hit;
    // In b the text would start at 15 + 2 = 17. In a the empty bitmap adds 0 and a second gap,
    // which makes 19, so 18 still hits nothing and 20 is in the text.
    a->ElementAt(hit, XiPoint{textV, 15 + 2 + 1});
    EXPECT_EQ(hit.Get(), nullptr);
    a->ElementAt(hit, XiPoint{textV, 15 + 2 + 2 + 1});
    EXPECT_EQ(hit.Get(), a->FindText());
}

TEST_F(SelfDrawnTreeTest, LevelLinesArePaintedInTheIndentationColumns) {
    // c1 at depth 3: a and b both have following siblings, so the level
    // lines of both columns run through c1's row.
    XiCvTreeV2Imp* tree = ShowTree(
        {DExpr(3097, Constant(XiValue(0xFF0000))),
         ActionNode("a", {Expanded(), ActionNode("b", {Expanded(), ActionNode("c1"), ActionNode("c2")}),
                          ActionNode("b2")}),
         ActionNode("a2")});
    ASSERT_NE(tree, nullptr);
    plat::PumpUntilIdle();
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    XiPoint origin;
    ASSERT_TRUE(tree->Panes().GetFirstPane()->RowOrigin(2, origin));
    ASSERT_EQ(TextOf(*Row(*tree, 2)), "c1");
    XinWindow* native = window->GetCvInterface().GetWindowHandle();
    // One pixel below the top of the row; the strip read is one pixel high and 30 wide, the two
    // indentation columns of a row at level 2.
    const int32_t y = origin.vertical + 1;
    const std::vector<uint32_t> line =
        xi_list_test::WindowPixels(native, XiRect{y, origin.horizontal, y + 1, origin.horizontal + 30});
    ASSERT_EQ(line.size(), 30u);
    std::vector<int32_t> red;
    // The top byte of a pixel is masked off, so only the colour is compared with the red set for
    // the lines.
    for (int32_t i = 0; i < 30; ++i)
        if ((line[static_cast<size_t>(i)] & 0xFFFFFFu) == 0xFF0000u)
            red.push_back(i);
    EXPECT_EQ(red, (std::vector<int32_t>{5, 20}));
}

} // namespace
