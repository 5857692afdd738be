#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/windows/drag_rows.h"
#include "tests/runtime/trees/tree_fixture.h"
#include "tests/runtime/windows/drag_capture.h"
#include "xi/classes/event_records.h"

namespace {

using namespace treetest;

// A tree of an action node A over the Groups rows 1 .. 3, whose drag rules
// follow the window's variable May, and a top-level node B without rules.
// A drag is seen by its text: the rows' ids, one a line.
class TreeDragTest : public TreeV1Test {
protected:
    void SetUp() override {
        TreeV1Test::SetUp();
        InsertGroups({1, 2, 3});
    }
    XiCvTreeImp* Show(const Def& rules) {
        XiCvTreeImp* tree = ShowTree(
            {ActionNode("A", {DatabaseNode("Groups", XiExpr(), {DFlag(3625), rules})}), ActionNode("B")},
            {{"May", XiValue(true)}});
        if (tree)
            tree->ExpandNodesByPath(XiString(), 10000, true, XiPathDepth::kFromTop);
        return tree;
    }
    std::vector<std::string> Dragged(XiCvTreeImp& tree) {
        return CaptureDragTexts([&] { EXPECT_FALSE(tree.BeginDrag()); }); // nobody takes them
    }
};

TEST_F(TreeDragTest, EachSelectedNodeAnswersForItsOwnRow) {
    struct Case {
        const char* name;
        std::vector<const char*> selected;
        bool may;
        std::vector<std::string> drags;
    } cases[] = {
        {"the rows in display order", {"/A/3", "/A/1"}, true, {"1\t\n3\t"}},
        {"one row", {"/A/2"}, true, {"2\t"}},
        {"the rules refuse every row: no drag", {"/A/1", "/A/2"}, false, {}},
        {"only nodes without rows: no drag", {"/A"}, true, {}},
        {"nothing selected", {}, true, {}},
    };
    XiCvTreeImp* tree = Show(DComp(3687, {DId(3688, "May")}));
    ASSERT_NE(tree, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->ClearSelection();
        for (const char* path : c.selected)
            tree->SelectNodesByPath(XiString(path), true, XiPathDepth::kFromTop);
        ValueOf(window->GetContext(), "May").AssignValue(XiValue(c.may));
        EXPECT_EQ(Dragged(*tree), c.drags);
    }
}

TEST_F(TreeDragTest, ConstantRulesAreDecidedOnceAndNoRulesNeverDrag) {
    struct Case {
        const char* name;
        Def rules;
        std::vector<std::string> drags;
    } cases[] = {
        {"a constant that allows", DComp(3687, {DFlag(3688, true)}), {"2\t"}},
        {"a constant that refuses", DComp(3687, {DFlag(3688, false)}), {}},
        {"no rules", DStr(1754, "tip"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvTreeImp* tree = Show(c.rules);
        ASSERT_NE(tree, nullptr);
        tree->SelectNodesByPath(XiString("/A/2"), true, XiPathDepth::kFromTop);
        EXPECT_EQ(Dragged(*tree), c.drags);
        CloseWindow();
    }
}

// Rules that take Groups rows on the row nodes; a drop runs the group.
Def TakeGroups() {
    return DComp(3687, {DId(3688, "May"), DComp(3689, {DName(3008, "Groups"), DComp(3415, {})})});
}

// A point of the control's window on the node's row, at the given offset
// from its top; -1 stands for the exact middle.
XiPoint PointOn(XiCvTreeImp& tree, const XiCvTreeAbstractNodeImp& node, int32_t fromTop) {
    const XiRect area = tree.GetVisibleArea();
    const int32_t top = node.GetRect().top + area.top - tree.GetPaneScroll();
    const int32_t bottom = node.GetRect().bottom + area.top - tree.GetPaneScroll();
    return XiPoint{fromTop < 0 ? (top + bottom) / 2 : top + fromTop, area.left + 40};
}

class TreeDropTest : public TreeDragTest {
protected:
    void SetUp() override {
        TreeDragTest::SetUp();
        XiDbRow row(new XiDbRowImp(*groups));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(7));
        XiCvDragRows drag{XiHandle<XiDbTableImp>(groups.Get())};
        drag.AddRow(*row);
        XiString text;
        ASSERT_TRUE(drag.BuildPackage(package, text));
    }
    XiCvDropRecord Over(const XiPoint& point) const {
        XiCvDropRecord record;
        record.point = point;
        record.data = package.data();
        record.size = static_cast<int64_t>(package.size());
        return record;
    }
    XiHandle<XiCvTreeAbstractNodeImp> Node(XiCvTreeImp& tree, const char* path) {
        XiHandle<XiCvTreeAbstractNodeImp> node;
        tree.FindNodeByPath(node, XiString(path), XiPathDepth::kFromTop);
        return node;
    }
    std::vector<std::string> Selected(XiCvTreeImp& tree) {
        std::vector<std::string> out;
        XiHandleArray nodes(10);
        tree.RootNode().CollectSelected(nodes);
        for (int32_t i = 0; i < nodes.GetCount(); ++i) {
            XiString path;
            nodes.AtAs<XiCvTreeAbstractNodeImp>(i)->GetPath(path, true);
            out.emplace_back(path.c_str());
        }
        return out;
    }
    std::vector<uint8_t> package;
};

// The marker line follows the half of the row under the pointer, the exact
// middle counting as the upper half; moving to the other half moves the
// line; a node without rules clears it; the drop runs the target's rules.
TEST_F(TreeDropTest, TheMarkerFollowsTheHalfUnderThePointerAndTheTargetTakesTheDrop) {
    XiCvTreeImp* tree = Show(TakeGroups());
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    const XiHandle<XiCvTreeAbstractNodeImp> two = Node(*tree, "/A/2"), b = Node(*tree, "/B");
    ASSERT_TRUE(two.IsSet() && b.IsSet());
    const XiRect area = tree->GetVisibleArea();
    const int32_t top = two->GetRect().top + area.top - tree->GetPaneScroll();
    const int32_t bottom = two->GetRect().bottom + area.top - tree->GetPaneScroll();
    struct Case {
        const char* name;
        int32_t fromTop;
        bool lower;
        int32_t marker;
    } cases[] = {
        {"just below the top edge", 1, false, top},
        {"the exact middle is the upper half", -1, false, top},
        {"below the middle", (bottom - top) / 2 + 1, true, bottom},
        {"back to the upper half", 0, false, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvDropRecord record = Over(PointOn(*tree, *two, c.fromTop));
        EXPECT_TRUE(tree->DragOver(record));
        EXPECT_TRUE(record.accept);
        EXPECT_TRUE(tree->IsDragOver());
        EXPECT_EQ(tree->GetDropTarget().Get(), two.Get());
        EXPECT_EQ(two->DropMarker().IsInLowerHalf(), c.lower);
        EXPECT_EQ(two->DropMarker().GetLine(), c.marker);
        EXPECT_EQ(two->DropMarker().IsAtTop(), !c.lower);
    }
    XiCvDropRecord refused = Over(PointOn(*tree, *b, 1));
    EXPECT_FALSE(tree->DragOver(refused)) << "a node without drop rules refuses";
    EXPECT_TRUE(tree->GetDropTarget().IsEmpty());
    EXPECT_EQ(two->DropMarker().GetLine(), -1) << "the old target's line is gone";

    XiCvDropRecord over = Over(PointOn(*tree, *two, 1));
    ASSERT_TRUE(tree->DragOver(over));
    GroupProbe::runs = 0;
    XiCvDropRecord drop = Over(PointOn(*tree, *two, 1));
    EXPECT_TRUE(tree->DropHere(drop));
    EXPECT_EQ(GroupProbe::runs, 1) << "the target node's rules took the rows";
    EXPECT_FALSE(tree->IsDragOver());
    EXPECT_EQ(two->DropMarker().GetLine(), -1);
}

// Mode 0 highlights the node instead of drawing a line, and hiding the
// marker takes the highlight away again.
TEST_F(TreeDropTest, ADropOntoTheNodeHighlightsIt) {
    XiCvTreeImp* tree = Show(TakeGroups());
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    const XiHandle<XiCvTreeAbstractNodeImp> two = Node(*tree, "/A/2");
    ASSERT_TRUE(two.IsSet());
    EXPECT_TRUE(two->ShowDropMarker(PointOn(*tree, *two, 1), 0));
    EXPECT_TRUE(two->IsSelected());
    EXPECT_EQ(two->DropMarker().GetLine(), -1);
    two->HideDropMarker();
    EXPECT_FALSE(two->IsSelected());
}

// A drag that leaves the tree puts back the selection as it was at the last
// selection change before the drag came in.
TEST_F(TreeDropTest, LeavingRestoresTheSelectionOfBeforeTheDrag) {
    XiCvTreeImp* tree = Show(TakeGroups());
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    tree->SelectNodesByPath(XiString("/A/1"), true, XiPathDepth::kFromTop);
    tree->SelectionChanged();
    const XiHandle<XiCvTreeAbstractNodeImp> three = Node(*tree, "/A/3");
    ASSERT_TRUE(three.IsSet());
    XiCvDropRecord record = Over(PointOn(*tree, *three, 1));
    EXPECT_TRUE(tree->DragOver(record));
    EXPECT_EQ(Selected(*tree), std::vector<std::string>{}) << "the drag clears the selection";
    tree->DragLeave();
    EXPECT_FALSE(tree->IsDragOver());
    EXPECT_TRUE(tree->GetDropTarget().IsEmpty());
    EXPECT_EQ(Selected(*tree), std::vector<std::string>{"/A/1"});
}

// A drag starts when the pointer, button held, has moved more than five
// pixels from the press (squared distance above 25), and once per press.
TEST_F(TreeDropTest, ADragStartsOnlyPastFivePixels) {
    struct Case {
        const char* name;
        int32_t dv, dh;
        std::vector<std::string> drags;
    } cases[] = {
        {"five pixels down: not yet", 5, 0, {}},
        {"three and four: a distance of five", 3, 4, {}},
        {"six pixels down", 6, 0, {"2\t"}},
        {"four and four", 4, 4, {"2\t"}},
    };
    XiCvTreeImp* tree = Show(TakeGroups());
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    const XiHandle<XiCvTreeAbstractNodeImp> two = Node(*tree, "/A/2");
    ASSERT_TRUE(two.IsSet());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->ClearSelection();
        const XiPoint at = PointOn(*tree, *two, 2);
        XiMouseEvent press(at, false, false, 0, 0);
        (void)tree->OnMouseDown(press);
        const XiPoint to{at.vertical + c.dv, at.horizontal + c.dh};
        const std::vector<std::string> drags = CaptureDragTexts([&] {
            XiMouseEvent move(to, false, false, 0, 0);
            (void)tree->OnMouseMove(move);
            XiMouseEvent again(to, false, false, 0, 0); // one drag per press
            (void)tree->OnMouseMove(again);
        });
        XiMouseEvent release(to, false, false, 0, 0);
        (void)tree->OnMouseUp(release);
        if (c.drags.empty())
            EXPECT_TRUE(drags.empty());
        else
            EXPECT_EQ(drags, std::vector<std::string>{"2\t"});
        EXPECT_FALSE(tree->IsDragOver());
    }
}

// Forty rows in a tree 400 pixels high: a drag held near the bottom edge
// scrolls down, near the top scrolls back, and in the middle (or at the
// top with nothing above) the rows stay.
TEST_F(TreeDropTest, ADragNearAnEdgeScrollsTowardsTheRowsBeyondIt) {
    std::vector<int32_t> more;
    for (int32_t id = 4; id <= 40; ++id)
        more.push_back(id);
    InsertGroups(more);
    XiCvTreeImp* tree = Show(TakeGroups());
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    const XiRect area = tree->GetVisibleArea();
    ASSERT_GT(tree->Panes().GetContentHeight(), area.bottom - area.top) << "rows beyond the bottom";
    auto hover = [&](int32_t y, int times) {
        for (int i = 0; i < times; ++i) {
            XiCvDropRecord record = Over(XiPoint{y, area.left + 40});
            (void)tree->DragOver(record);
        }
    };
    const struct {
        const char* name;
        int32_t y;
        int direction; // of the scroll position: 1 down, -1 up, 0 none
    } cases[] = {
        {"at the top with nothing above", area.top + 2, 0},
        {"in the middle", (area.top + area.bottom) / 2, 0},
        {"near the bottom", area.bottom - 2, 1},
        {"near the top again", area.top + 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = tree->GetPaneScroll();
        hover(c.y, 12);
        const int32_t after = tree->GetPaneScroll();
        EXPECT_EQ((after > before) - (after < before), c.direction) << before << " -> " << after;
    }
    tree->DragLeave();
}

// The rows of Groups each with a child, so that they show an expand box:
// a press on the box and a long move start no drag; one on the text does.
TEST_F(TreeDropTest, ADragNeverStartsFromTheExpandBox) {
    XiCvTreeImp* tree = ShowTree(
        {ActionNode("A", {DatabaseNode("Groups", XiExpr(), {DFlag(3625), TakeGroups(), ActionNode("x")})})},
        {{"May", XiValue(true)}});
    ASSERT_NE(tree, nullptr);
    tree->ExpandNodesByPath(XiString("/A"), 0, true, XiPathDepth::kFromTop);
    tree->Relayout();
    const XiHandle<XiCvTreeAbstractNodeImp> two = Node(*tree, "/A/2");
    ASSERT_TRUE(two.IsSet());
    ASSERT_NE(two->GetExpandBox(), nullptr);
    ASSERT_TRUE(two->GetExpandBox()->IsShown());
    const XiRect area = tree->GetVisibleArea();
    auto middleOf = [&](const XiNodeElementImp* element) {
        int32_t index = 0;
        for (int32_t i = 0; i < two->GetElementCount(); ++i)
            if (two->ElementAt(i) == element)
                index = i;
        const XiRect box = two->ElementBox(index, two->GetRect());
        return XiPoint{(box.top + box.bottom) / 2 + area.top - tree->GetPaneScroll(),
                       (box.left + box.right) / 2 + area.left - tree->GetHorizontalScroll()};
    };
    const struct {
        const char* name;
        const XiNodeElementImp* element;
        std::vector<std::string> drags;
    } cases[] = {
        {"from the expand box", two->GetExpandBox(), {}},
        {"from the text", two->FindTextElement().Get(), {"2\t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree->ClearSelection();
        const bool open = two->IsExpanded();
        const XiPoint at = middleOf(c.element);
        XiMouseEvent press(at, false, false, 0, 0);
        (void)tree->OnMouseDown(press);
        const XiPoint to{at.vertical + 12, at.horizontal};
        const std::vector<std::string> drags = CaptureDragTexts([&] {
            XiMouseEvent move(to, false, false, 0, 0);
            (void)tree->OnMouseMove(move);
        });
        XiMouseEvent release(to, false, false, 0, 0);
        (void)tree->OnMouseUp(release);
        EXPECT_EQ(drags, c.drags);
        if (two->IsExpanded() != open)
            two->SetExpanded(open); // a press on the box may have opened it
    }
}

// The self-drawn tree under a drag: a row whose node's rules accept the
// rows becomes the drop target and takes the drop; elsewhere in the control
// the tree's own rules decide; outside it nothing does.
class SelfDrawnDropTest : public TreeDropTest {
protected:
    XiCvTreeV2Imp* ShowV2(std::vector<Def> tree) {
        RegisterRuntimeTreeV2();
        ShowTreeWindow(kXiTypeTreeV2, std::move(tree), {{"May", XiValue(true)}});
        XiCvTreeV2Imp* shown = Find<XiCvTreeV2Imp>(window, 5);
        if (shown) {
            XiRect control;
            shown->GetRect(control);
            shown->Paint(control);
        }
        return shown;
    }
    // A point on the row of the first pane.
    static XiPoint OnRow(XiCvTreeV2Imp& tree, int32_t row) {
        XiPoint origin;
        EXPECT_TRUE(tree.Panes().GetFirstPane()->RowOrigin(row, origin));
        return XiPoint{origin.vertical + 2, origin.horizontal + 40};
    }
};

TEST_F(SelfDrawnDropTest, ARowWhoseRulesAcceptIsTheTargetAndTakesTheDrop) {
    XiCvTreeV2Imp* tree = ShowV2({DatabaseNode("Groups", XiExpr(), {TakeGroups()})});
    ASSERT_NE(tree, nullptr);
    XiCvTreeViewportImp* pane = tree->Panes().GetFirstPane();
    XiCvDropRecord over = Over(OnRow(*tree, 1));
    EXPECT_FALSE(tree->DragOver(over)) << "the tree answers false whatever the panes did";
    EXPECT_TRUE(over.accept);
    ASSERT_NE(pane->GetDropTarget(), nullptr);
    EXPECT_EQ(pane->GetDropTarget()->GetRow(), 1);
    EXPECT_EQ(pane->GetDropPosition(), XiCvTreeViewportImp::kDropOnto);
    XiRect control;
    tree->GetRect(control);
    XiCvDropRecord below = Over(XiPoint{control.bottom - 30, control.left + 40});
    (void)tree->DragOver(below);
    EXPECT_FALSE(below.accept) << "below the rows, and the tree has no rules";
    EXPECT_EQ(pane->GetDropTarget(), nullptr);
    GroupProbe::runs = 0;
    XiCvDropRecord drop = Over(OnRow(*tree, 2));
    EXPECT_TRUE(tree->DropHere(drop));
    EXPECT_EQ(GroupProbe::runs, 1);
    EXPECT_EQ(pane->GetDropTarget(), nullptr);
    EXPECT_EQ(pane->GetDropPosition(), XiCvTreeViewportImp::kDropNone);
}

TEST_F(SelfDrawnDropTest, OffTheRowsTheTreesOwnRulesDecideInsideTheControlOnly) {
    XiCvTreeV2Imp* tree = ShowV2({TakeGroups(), DatabaseNode("Groups", XiExpr())});
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    struct Case {
        const char* name;
        XiPoint point;
        bool taken;
    } cases[] = {
        {"on a row without rules: not lost on the row", OnRow(*tree, 0), true},
        {"below the rows", XiPoint{control.bottom - 30, control.left + 40}, true},
        {"outside the control", XiPoint{control.bottom + 30, control.left + 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvDropRecord over = Over(c.point);
        (void)tree->DragOver(over);
        EXPECT_EQ(over.accept, c.taken);
        EXPECT_EQ(tree->Panes().GetFirstPane()->GetDropTarget(), nullptr);
        GroupProbe::runs = 0;
        XiCvDropRecord drop = Over(c.point);
        EXPECT_EQ(tree->DropHere(drop), c.taken);
        EXPECT_EQ(GroupProbe::runs, c.taken ? 1 : 0);
    }
}

} // namespace
