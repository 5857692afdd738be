/*
 * Sends mouse, wheel, keyboard and scroll bar events to a tree control and checks the current row,
 * the selection, the pane's scroll and the popups asked for. The fixture swaps the plain tree for
 * one with recording hooks before it is created, so events enter through the control's own
 * handlers and hook calls come back as data. Tests add rows and lay them out first, because click
 * points and expected scrolls are both derived from laid out rows. A row holding the default
 * 16-pixel element is 20 high, so with only top rows shown, row n starts at 20 * n.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/controls/tree/tree_fixture.h"

namespace xi_test {
namespace {

using Node = XiHierNodeHandle;

// A tree whose hooks can refuse extending the selection and count popups.
class HookedTree : public XiHierControlImp {
public:
    HookedTree() : XiHierControlImp(7, XiRect{0, 0, 400, 400}) {}
    // The answer is the same for any pair of nodes, so a test switches the whole tree between
    // allowing and refusing an extended selection by setting one flag.
    bool CanExtendSelection(const XiHierNodeHandle&, const XiHierNodeHandle&) override { return extend; }
    // Notes which node the popup was asked for and hands back an empty handle, so no popup control
    // comes into being and the key tests can go on with the same tree.
    void OpenPopup(XiHandle<XiControlImp>& out, const XiHierNodeHandle& node, const XiPoint&, bool) override {
        popups.push_back(node.Get());
        out.Reset();
    }
    bool extend = true;
    // Plain pointers that are compared by identity; the list keeps no node alive, so the rows have
    // to outlive the checks on it.
    std::vector<const XiHierNodeImp*> popups;
};

// Holds the tree twice: the base's handle for its row helpers, and a typed one through which tests
// reach the hooks. Both refer to the same control.
class TreeInputTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        // The base has just made a plain tree. It has to be replaced before Create(), since the
        // control placed in the interface must be the one with the hooks.
        hooked = XiMake<HookedTree>();
        tree = hooked;
        Create();
    }
    void TearDown() override {
        // This second handle goes first, so that the base's own reset drops the fixture's last
        // hold on the tree before the rest is torn down.
        hooked.Reset();
        TreeTest::TearDown();
    }
    // A window point inside the node's row, in the upper pane.
    XiPoint On(const Node& node) const {
        const XiRect a = tree->GetVisibleArea();
        // Row positions are in content coordinates, so the scroll is taken off to get a window
        // point. A default row is 4 + 40 + 4 = 48 wide, so 60 from its left edge is past its
        // element: the press goes to the row and not to an element.
        return XiPoint{a.top + node->GetRect().top - tree->GetPaneScroll() + 3,
                       a.left + node->GetRect().left + 60 - tree->GetHorizontalScroll()};
    }
    // Press and release use the same point and modifiers. A test that needs to look between the
    // two must send the events itself.
    void Click(const Node& node, bool shift = false, bool control = false, int16_t button = 0) {
        const XiPoint p = On(node);
        XiMouseEvent down(p, shift, control, button, 0);
        tree->OnMouseDown(down);
        XiMouseEvent up(p, shift, control, button, 0);
        tree->OnMouseUp(up);
    }
    bool Key(int32_t code, bool shift = false, bool control = false) {
        XiKeyEvent key;
        key.key = code;
        key.shift = shift;
        key.control = control;
        // True means the tree did not use the key and it goes on to others; false means the tree
        // consumed it.
        return tree->OnChar(XiHandle<XiControlImp>(), key);
    }
    // One flag per node in the order given, so a whole selection can be compared in a single
    // check.
    std::vector<bool> Selected(const std::vector<Node>& nodes) const {
        std::vector<bool> out;
        for (const Node& n : nodes)
            out.push_back(n->IsSelected());
        return out;
    }

    XiHandle<HookedTree> hooked;
};

TEST_F(TreeInputTest, ClicksSelectToggleAndExtend) {
    auto rows = Rows(5);
    tree->RecalcLayout();
    tree->Settings().SetMultipleSelection(true);
    Click(rows[1]);
    EXPECT_EQ(tree->GetCurrentNode().Get(), rows[1].Get());
    // With multiple selection and an empty list the caller selects the first.
    rows[1]->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    // The quiet selection above changed the node's own flag; rebuilding brings the tree's
    // selection list in line with it, so that the control-click has a selection to add to.
    tree->RebuildSelection();
    Click(rows[3], false, true); // control-click adds
    EXPECT_EQ(Selected(rows), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(tree->GetSelection().GetCount(), 2);

    // A plain press on a selected node keeps the selection until the release.
    const XiPoint p = On(rows[3]);
    // Sent by hand instead of through Click(), because the selection has to be checked while the
    // button is still down.
    XiMouseEvent down(p, false, false, 0, 0);
    tree->OnMouseDown(down);
    EXPECT_EQ(Selected(rows), (std::vector<bool>{false, true, false, true, false}));
    XiMouseEvent up(p, false, false, 0, 0);
    tree->OnMouseUp(up);
    // The release completes the plain click: row 1 drops out and row 3 alone stays, which also
    // makes row 3 the anchor for the shift-click that follows.
    EXPECT_EQ(Selected(rows), (std::vector<bool>{false, false, false, true, false}));

    // Shift-click extends from the anchor, upwards as well.
    Click(rows[0], true, false);
    // Rows 0 to 3 lie between the anchor and the clicked row, both ends included. The current row
    // becomes the clicked one, not the anchor.
    EXPECT_EQ(Selected(rows), (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(tree->GetCurrentNode().Get(), rows[0].Get());

    // A refused control-click is a plain click.
    hooked->extend = false;
    // With extending allowed this would have added row 2 to the four selected rows; refused, it
    // replaces them.
    Click(rows[2], false, true);
    EXPECT_EQ(Selected(rows), (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(tree->GetCurrentNode().Get(), rows[2].Get());
}

TEST_F(TreeInputTest, PressesOutsideTheNodeAreaAreNotTaken) {
    Rows(3);
    tree->RecalcLayout();
    XiRect r;
    // The control's outer rectangle, edges included, from which the three points below are
    // measured.
    tree->GetRect(r);
    Row(tree->GetRoot(), 16, 2000); // wide: the horizontal bar takes the bottom band
    tree->RecalcLayout();
    // Precondition for the third point: 2 pixels above the bottom edge is inside the bar's band
    // only if that band is higher than 2.
    ASSERT_GT(tree->Panes().GetFooterHeight(), 2);
    // Below the control, right of it, and inside it but on the band of the horizontal bar. A press
    // on any of them must be reported as not taken and leave the tree without a current row.
    for (XiPoint p : {XiPoint{r.bottom + 5, r.left + 5}, XiPoint{r.top + 5, r.right + 5},
                      XiPoint{r.bottom - 2, r.left + 5}}) {
        XiMouseEvent down(p, false, false, 0, 0);
        EXPECT_FALSE(tree->OnMouseDown(down));
    }
    EXPECT_TRUE(tree->GetCurrentNode().IsEmpty());
}

TEST_F(TreeInputTest, TheWheelScrollsALineEitherWay) {
    Rows(100);
    tree->RecalcLayout();
    tree->ScrollVertical(5, 200);
    const XiPoint p = On(tree->Panes().GetTopNode());
    // The same wheel step in both directions; the sign of the last argument decides, and a
    // negative one moves further down the rows.
    XiMouseEvent away(p, false, false, 2, 120), toward(p, false, false, 2, -120);
    EXPECT_TRUE(tree->OnMouseWheel(toward));
    // One step is one row: 200 + 20.
    EXPECT_EQ(tree->GetPaneScroll(), 220);
    EXPECT_TRUE(tree->OnMouseWheel(away));
    // The exact scroll after the step up is left open. What is fixed is that the row starting at
    // 200 is the top one again.
    EXPECT_LT(tree->GetPaneScroll(), 220);
    EXPECT_EQ(tree->Panes().GetTopNode()->GetRect().top, 200);
}

TEST_F(TreeInputTest, ArrowKeysWalkTheRows) {
    auto rows = Rows(3, 2);
    // The collapsed row 1 and the disabled first child of row 2 are the two obstacles the walk
    // below meets: Down has to pass over hidden children and over a row that cannot be entered.
    rows[1]->SetExpanded(false);
    rows[2]->ChildAt(0)->SetEnabled(false);
    tree->RecalcLayout();
    // The steps form one walk: each starts at the row where the one before ended, so a new step in
    // the middle changes what the later ones should expect.
    struct Step {
        const char* name;
        int32_t key;
        bool shift;
        const XiHierNodeImp* current;
        bool consumed;
    } steps[] = {
        {"down without a current node enters the top node", 302, false, rows[0].Get(), true},
        {"up on the first row stays", 301, false, rows[0].Get(), true},
        {"down into the children", 302, false, rows[0]->ChildAt(0), true},
        {"left goes to the parent", 304, false, rows[0].Get(), true},
        {"left on a top row does nothing", 304, false, rows[0].Get(), true},
        {"down again", 302, false, rows[0]->ChildAt(0), true},
        {"down", 302, false, rows[0]->ChildAt(1), true},
        {"down past a collapsed subtree", 302, false, rows[1].Get(), true},
        {"right expands and enters", 303, false, rows[1]->ChildAt(0), true},
        {"down", 302, false, rows[1]->ChildAt(1), true},
        {"down", 302, false, rows[2].Get(), true},
        {"down over the disabled row", 302, false, rows[2]->ChildAt(1), true},
        {"down on the last row stays", 302, false, rows[2]->ChildAt(1), true},
        {"plain i goes on", 'i', false, rows[2]->ChildAt(1), false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Key() is true for a key that goes on, hence the negation.
        EXPECT_EQ(!Key(s.key, s.shift), s.consumed);
        EXPECT_EQ(tree->GetCurrentNode().Get(), s.current);
    }
    // Right on the collapsed row 1 expanded it during the walk, and the plain i at the end asked
    // for no popup.
    EXPECT_TRUE(rows[1]->IsExpanded());
    EXPECT_TRUE(hooked->popups.empty());
    EXPECT_FALSE(Key('I', false, true)); // control-I is the popup key
    ASSERT_EQ(hooked->popups.size(), 1u);
}

TEST_F(TreeInputTest, ShiftHomeSelectsToTheFirstSibling) {
    auto rows = Rows(2, 4);
    tree->RecalcLayout();
    Node third(rows[1]->ChildAt(2));
    tree->SetCurrentNode(third, true);
    // Shift with Home stays among the siblings: from the third child it selects children 2, 1 and
    // 0, leaves the fourth and the parent alone, and makes the first child current.
    Key(307, true);
    std::vector<Node> children;
    for (int i = 0; i < 4; ++i)
        children.push_back(Node(rows[1]->ChildAt(i)));
    EXPECT_EQ(Selected(children), (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(rows[1]->IsSelected());
    EXPECT_EQ(tree->GetCurrentNode().Get(), children[0].Get());
}

TEST_F(TreeInputTest, EnterTogglesThroughTheExpandBox) {
    auto rows = Rows(1, 2);
    // Rows start expanded, so the toggle through this box is expected to end with the row
    // collapsed.
    auto box = XiMake<XiNodeExpandBoxElementImp>(rows[0]);
    box->SetShown(true);
    rows[0]->AddElement(box);
    tree->RecalcLayout();
    tree->SetCurrentNode(rows[0], false);
    // A selected current node is not asked.
    rows[0]->SetSelected(false, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    // False twice over: the key is consumed, and the row it reached is now collapsed.
    EXPECT_FALSE(Key(13));
    EXPECT_FALSE(rows[0]->IsExpanded());
}

TEST_F(TreeInputTest, ScrollBarEventsScrollThePane) {
    Rows(100);
    tree->RecalcLayout();
    XiNotifyEvent record;
    // The record names its sender by id, so it carries the tree's own id here.
    record.control_id = static_cast<uint16_t>(tree->GetId());
    // The action numbers of such a record are not the codes of ScrollVertical(), where a line down
    // is 1.
    record.action = 2; // line down
    EXPECT_TRUE(tree->OnTabChange(record));
    EXPECT_EQ(tree->GetPaneScroll(), 20);
    // Action 5 goes to the position in thumb. 400 is where row 20 starts, so no rounding to a row
    // shows in the result.
    record.action = 5;
    record.thumb = 400;
    tree->OnTabChange(record);
    EXPECT_EQ(tree->GetPaneScroll(), 400);
}

// Every key the tree takes, each from a fresh current row and scroll, in a
// list of 100 rows whose pane shows 50 (row 3 holds two collapsed children).
TEST_F(TreeInputTest, EachKeyMovesTheCurrentRowAndScrollsThePane) {
    auto rows = Rows(100);
    std::vector<Node> nodes = rows;
    // The two children follow the 100 top rows in the list, at indexes 100 and 101, which is what
    // kChild and kSecondChild stand for.
    nodes.push_back(Row(rows[3]));
    nodes.push_back(Row(rows[3]));
    tree->RecalcLayout();
    constexpr int kNone = -1, kRoot = -2, kChild = 100, kSecondChild = 101;
    // Scrolls are in pixels and rows are 20 high, so a scroll of 160 has row 8 on top. Page Down
    // from 0 moves 49 rows: the scroll becomes 49 * 20 = 980 and row 2 gives way to row 51. Page
    // Up from 480 can move only 24 rows, so row 30 becomes row 6. Shift-End from row 20 lists rows
    // 20 to 99, which makes 80.
    struct Case {
        const char* name;
        int from;      // the current row before the key, kNone for none
        bool selected; // a selected current row is not asked first
        int32_t scroll;
        int32_t key;
        bool shift, control;
        bool goesOn;
        int current;
        int32_t scrollAfter;
        int listed; // the selection list's count afterwards
        int popup;  // the node a popup was asked for, kRoot for the tree's own, kNone for none
    } cases[] = {
        {"Right without a current row enters the top row", kNone, true, 0, 303, false, false, false, 0, 0, 1,
         kNone},
        {"minus without a current row", kNone, true, 0, '-', false, false, false, 0, 0, 1, kNone},
        {"control-Left without a current row enters the top row in view", kNone, true, 160, 313, false, false,
         false, 8, 160, 1, kNone},
        {"Enter without a current row goes on", kNone, true, 0, 13, false, false, true, kNone, 0, 0, kNone},
        {"Space on a row without an expand element", 5, true, 0, 32, false, false, false, 5, 0, 1, kNone},
        {"line feed on a row without an expand element", 5, true, 0, 10, false, false, false, 5, 0, 1, kNone},
        {"Tab without a current row enters the top row in view", kNone, true, 160, 9, false, false, false, 8,
         160, 1, kNone},
        {"back-tab without a current row", kNone, true, 160, 315, false, false, false, 8, 160, 1, kNone},
        {"Tab enters the next row", 4, true, 0, 9, false, false, false, 5, 0, 1, kNone},
        {"Tab onto the bottom row scrolls a row", 48, true, 0, 9, false, false, false, 49, 20, 1, kNone},
        {"Tab on the last row stays", 99, true, 1200, 9, false, false, false, 99, 1020, 1, kNone},
        {"back-tab enters the previous row", 11, true, 160, 315, false, false, false, 10, 160, 1, kNone},
        {"back-tab onto the top row scrolls a row", 9, true, 160, 315, false, false, false, 8, 140, 1, kNone},
        {"control-Right expands and enters the first child", 3, true, 0, 314, false, false, false, kChild, 0,
         1, kNone},
        {"shift-Right changes nothing", 3, true, 0, 303, true, false, false, 3, 0, 1, kNone},
        {"Right on a row without children stays", 5, true, 0, 303, false, false, false, 5, 0, 1, kNone},
        {"minus goes to the parent", kSecondChild, true, 0, '-', false, false, false, 3, 0, 1, kNone},
        {"control-Left goes to the parent", kChild, true, 0, 313, false, false, false, 3, 0, 1, kNone},
        {"shift-Left changes nothing", kChild, true, 0, 304, true, false, false, kChild, 0, 1, kNone},
        {"Page Down", 2, true, 0, 306, false, false, false, 51, 980, 1, kNone},
        {"Page Up", 30, true, 480, 305, false, false, false, 6, 0, 1, kNone},
        {"Page Down without a current row scrolls only", kNone, true, 0, 306, false, false, false, kNone, 980,
         0, kNone},
        {"Home enters the first row", 20, true, 240, 307, false, false, false, 0, 0, 1, kNone},
        {"the second Home", 20, true, 240, 309, false, false, false, 0, 0, 1, kNone},
        {"End enters the last row", 20, true, 0, 308, false, false, false, 99, 1020, 1, kNone},
        {"the second End", 20, true, 0, 310, false, false, false, 99, 1020, 1, kNone},
        {"shift-End selects to the last sibling", 20, true, 0, 308, true, false, false, 99, 1020, 80, kNone},
        {"Insert on a selected row asks for the tree's popup", 5, true, 0, 312, false, false, false, 5, 0, 1,
         kRoot},
        {"Insert on an unselected row asks for its popup", 5, false, 0, 312, false, false, true, 5, 0, 0, 5},
        {"control-i asks for the popup", 5, true, 0, 'i', false, true, false, 5, 0, 1, kRoot},
        {"another key goes on", 5, true, 0, 'x', false, false, true, 5, 0, 0, kNone},
    };
    // Turns a node into its table index. A node that is not in the list gives the second argument,
    // which is how a popup for the tree's own root is read as kRoot.
    const auto indexOf = [&](const XiHierNodeImp* node, int otherwise) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (node == nodes[i].Get())
                return static_cast<int>(i);
        return otherwise;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may have expanded row 3, which would shift the rows below it by 40 and spoil the
        // scrolls of the cases after it.
        rows[3]->SetExpanded(false);
        tree->RecalcLayout();
        tree->SetCurrentNode(c.from == kNone ? Node() : nodes[c.from], true);
        // Cases with selected == false must name a row in from, since kNone is no valid index
        // here.
        if (!c.selected)
            nodes[c.from]->SetSelected(false, XiSelectReach::kNode, XiSelectPaint::kQuiet);
        // Set after the current row, so that a case starts at its own scroll even if making the
        // row current moved the pane.
        tree->ScrollVertical(5, c.scroll);
        hooked->popups.clear();
        EXPECT_EQ(Key(c.key, c.shift, c.control), c.goesOn);
        EXPECT_EQ(indexOf(tree->GetCurrentNode().Get(), kNone), c.current);
        EXPECT_EQ(tree->GetPaneScroll(), c.scrollAfter);
        EXPECT_EQ(tree->GetSelection().GetCount(), c.listed);
        ASSERT_LE(hooked->popups.size(), 1u);
        EXPECT_EQ(hooked->popups.empty() ? kNone : indexOf(hooked->popups[0], kRoot), c.popup);
    }
}

} // namespace
} // namespace xi_test
