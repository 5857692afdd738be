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
    bool CanExtendSelection(const XiHierNodeHandle&, const XiHierNodeHandle&) override { return extend; }
    void OpenPopup(XiHandle<XiControlImp>& out, const XiHierNodeHandle& node, const XiPoint&, bool) override {
        popups.push_back(node.Get());
        out.Reset();
    }
    bool extend = true;
    std::vector<const XiHierNodeImp*> popups;
};

class TreeInputTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        hooked = XiMake<HookedTree>();
        tree = hooked;
        Create();
    }
    void TearDown() override {
        hooked.Reset();
        TreeTest::TearDown();
    }
    // A window point inside the node's row, in the upper pane.
    XiPoint On(const Node& node) const {
        const XiRect a = tree->GetVisibleArea();
        return XiPoint{a.top + node->GetRect().top - tree->GetPaneScroll() + 3,
                       a.left + node->GetRect().left + 60 - tree->GetHorizontalScroll()};
    }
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
        return tree->OnChar(XiHandle<XiControlImp>(), key);
    }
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
    tree->SetMultipleSelection(true);
    Click(rows[1]);
    EXPECT_EQ(tree->GetCurrentNode().Get(), rows[1].Get());
    // With multiple selection and an empty list the caller selects the first.
    rows[1]->SetSelected(true, false, false);
    tree->RebuildSelection();
    Click(rows[3], false, true); // control-click adds
    EXPECT_EQ(Selected(rows), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(tree->GetSelection().GetCount(), 2);

    // A plain press on a selected node keeps the selection until the release.
    const XiPoint p = On(rows[3]);
    XiMouseEvent down(p, false, false, 0, 0);
    tree->OnMouseDown(down);
    EXPECT_EQ(Selected(rows), (std::vector<bool>{false, true, false, true, false}));
    XiMouseEvent up(p, false, false, 0, 0);
    tree->OnMouseUp(up);
    EXPECT_EQ(Selected(rows), (std::vector<bool>{false, false, false, true, false}));

    // Shift-click extends from the anchor, upwards as well.
    Click(rows[0], true, false);
    EXPECT_EQ(Selected(rows), (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(tree->GetCurrentNode().Get(), rows[0].Get());

    // A refused control-click is a plain click.
    hooked->extend = false;
    Click(rows[2], false, true);
    EXPECT_EQ(Selected(rows), (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(tree->GetCurrentNode().Get(), rows[2].Get());
}

TEST_F(TreeInputTest, PressesOutsideTheNodeAreaAreNotTaken) {
    Rows(3);
    tree->RecalcLayout();
    XiRect r;
    tree->GetRect(r);
    Row(tree->GetRoot(), 16, 2000); // wide: the horizontal bar takes the bottom band
    tree->RecalcLayout();
    ASSERT_GT(tree->GetFooterHeight(), 2);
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
    const XiPoint p = On(tree->GetTopNode());
    XiMouseEvent away(p, false, false, 2, 120), toward(p, false, false, 2, -120);
    EXPECT_TRUE(tree->OnMouseWheel(toward));
    EXPECT_EQ(tree->GetPaneScroll(), 220);
    EXPECT_TRUE(tree->OnMouseWheel(away));
    EXPECT_LT(tree->GetPaneScroll(), 220);
    EXPECT_EQ(tree->GetTopNode()->GetRect().top, 200);
}

TEST_F(TreeInputTest, ArrowKeysWalkTheRows) {
    auto rows = Rows(3, 2);
    rows[1]->SetExpanded(false);
    rows[2]->ChildAt(0)->SetEnabled(false);
    tree->RecalcLayout();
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
        EXPECT_EQ(!Key(s.key, s.shift), s.consumed);
        EXPECT_EQ(tree->GetCurrentNode().Get(), s.current);
    }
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
    auto box = XiMake<XiNodeExpandBoxElementImp>(rows[0]);
    box->SetShown(true);
    rows[0]->AddElement(box);
    tree->RecalcLayout();
    tree->SetCurrentNode(rows[0], false);
    rows[0]->SetSelected(false, false, false); // a selected current node is not asked
    EXPECT_FALSE(Key(13));
    EXPECT_FALSE(rows[0]->IsExpanded());
}

TEST_F(TreeInputTest, ScrollBarEventsScrollThePane) {
    Rows(100);
    tree->RecalcLayout();
    XiNotifyEvent record;
    record.control_id = static_cast<uint16_t>(tree->GetId());
    record.action = 2; // line down
    EXPECT_TRUE(tree->OnTabChange(record));
    EXPECT_EQ(tree->GetPaneScroll(), 20);
    record.action = 5;
    record.thumb = 400;
    tree->OnTabChange(record);
    EXPECT_EQ(tree->GetPaneScroll(), 400);
}

} // namespace
} // namespace xi_test
