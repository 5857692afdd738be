#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <type_traits>
#include <vector>

#include "tests/xi/controls/tree/tree_fixture.h"

namespace xi_test {
namespace {

// The tree control stands on the self-drawn base (and the header on its own).
static_assert(std::is_base_of_v<XiSelfDrawnImp, XiHierControlImp>);

using Node = XiHierNodeHandle;

Node Free() {
    return XiMake<XiHierNodeImp>(XiHierControlHandle(), false);
}

TEST(TreeNodes, ChildListsLinkAndUnlinkParents) {
    Node root = XiMake<XiHierNodeImp>(XiHierControlHandle(), true);
    Node a = Free(), b = Free(), c = Free(), stranger = Free();
    EXPECT_TRUE(root->AddChild(a));
    EXPECT_FALSE(root->AddChild(a)); // once only
    EXPECT_EQ(root->GetChildCount(), 1);
    EXPECT_FALSE(root->InsertChildAfter(stranger, b)); // after a node that is no child
    EXPECT_EQ(root->GetChildCount(), 1);
    EXPECT_TRUE(b->GetParent().IsEmpty());
    EXPECT_TRUE(root->InsertChildAfter(Node(), b)); // empty sibling: first
    EXPECT_TRUE(root->InsertChildAfter(b, c));      // between b and a
    ASSERT_EQ(root->GetChildCount(), 3);
    EXPECT_EQ(root->ChildAt(0), b.Get());
    EXPECT_EQ(root->ChildAt(1), c.Get());
    EXPECT_EQ(root->ChildAt(2), a.Get());
    EXPECT_EQ(c->GetParent().Get(), root.Get());

    EXPECT_TRUE(root->RemoveChild(c));
    EXPECT_FALSE(root->RemoveChild(c));
    EXPECT_TRUE(c->GetParent().IsEmpty());

    Node grandchild = Free();
    a->AddChild(grandchild);
    EXPECT_TRUE(root->ContainsDescendant(grandchild.Get()));
    EXPECT_FALSE(root->ContainsDescendant(root.Get()));
    root->RemoveAllChildren();
    EXPECT_TRUE(a->GetParent().IsEmpty());
    a.Reset(); // the last handle on a: its child is left without a parent
    EXPECT_TRUE(grandchild->GetParent().IsEmpty());
}

// Random trees with hidden and collapsed nodes: the rows that NextNode and
// PreviousNode step through are those of a plain pre-order walk that skips
// hidden subtrees and does not enter collapsed nodes.
void DisplayOrder(const XiHierNodeImp* node, std::vector<const XiHierNodeImp*>& out) {
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        const XiHierNodeImp* child = node->ChildAt(i);
        if (child->IsHidden())
            continue;
        out.push_back(child);
        if (child->IsExpanded())
            DisplayOrder(child, out);
    }
}

void AllNodes(const XiHierNodeImp* node, std::vector<const XiHierNodeImp*>& out) {
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        out.push_back(node->ChildAt(i));
        AllNodes(node->ChildAt(i), out);
    }
}

TEST(TreeNodes, NavigationFollowsTheDisplayOrderOfRandomTrees) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Node root = XiMake<XiHierNodeImp>(XiHierControlHandle(), true);
        std::vector<Node> nodes{root};
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            Node n = Free();
            nodes[random() % nodes.size()]->AddChild(n);
            nodes.push_back(n);
        }
        for (size_t i = 1; i < nodes.size(); ++i) {
            if (random() % 6 == 0)
                nodes[i]->SetHidden(true);
            if (random() % 4 == 0)
                nodes[i]->SetExpanded(false);
        }
        std::vector<const XiHierNodeImp*> order;
        DisplayOrder(root.Get(), order);
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(root->NextNode(order[i], false).Get(), i + 1 < order.size() ? order[i + 1] : nullptr);
            EXPECT_EQ(root->PreviousNode(order[i], false).Get(), i > 0 ? order[i - 1] : nullptr);
        }
        // Siblings only: the nearest shown sibling on either side.
        std::vector<const XiHierNodeImp*> all;
        AllNodes(root.Get(), all);
        // A node that is no row (hidden, or under a hidden or collapsed
        // node) has no row after or before it.
        for (const XiHierNodeImp* n : all) {
            if (std::find(order.begin(), order.end(), n) != order.end())
                continue;
            EXPECT_FALSE(root->NextNode(n, false).IsSet());
            EXPECT_FALSE(root->PreviousNode(n, false).IsSet());
        }
        for (const XiHierNodeImp* n : all) {
            const XiHierNodeImp* parent = n->GetParentPointer();
            const XiHierNodeImp *next = nullptr, *previous = nullptr;
            const int32_t at = parent->IndexOfChild(n);
            for (int32_t j = at + 1; j < parent->GetChildCount() && !next; ++j)
                if (!parent->ChildAt(j)->IsHidden())
                    next = parent->ChildAt(j);
            for (int32_t j = at - 1; j >= 0 && !previous; --j)
                if (!parent->ChildAt(j)->IsHidden())
                    previous = parent->ChildAt(j);
            EXPECT_EQ(root->NextNode(n, true).Get(), next);
            EXPECT_EQ(root->PreviousNode(n, true).Get(), previous);
        }
    }
}

TEST(TreeNodes, RangesSelectBothEndsTheSiblingsBetweenAndTheirSubtrees) {
    Node root = XiMake<XiHierNodeImp>(XiHierControlHandle(), true);
    std::vector<Node> top;
    for (int i = 0; i < 5; ++i) {
        top.push_back(Free());
        root->AddChild(top.back());
        Node child = Free();
        top.back()->AddChild(child);
    }
    bool inRange = false;
    root->SelectRange(top[3], top[1], false, inRange);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const bool in = i >= 1 && i <= 3;
        EXPECT_EQ(top[i]->IsSelected(), in);
        EXPECT_EQ(top[i]->ChildAt(0)->IsSelected(), in);
    }
    XiHandleArray selected(10);
    root->CollectSelected(selected);
    ASSERT_EQ(selected.GetCount(), 6);
    EXPECT_EQ(selected.At(0).Get(), top[1].Get());
    EXPECT_EQ(selected.At(1).Get(), top[1]->ChildAt(0));

    // A disabled node cannot be selected, nor through it its subtree; it can
    // still be deselected.
    top[0]->SetEnabled(false);
    top[0]->SetSelected(true, XiSelectReach::kSubtree, XiSelectPaint::kQuiet);
    EXPECT_FALSE(top[0]->IsSelected());
    EXPECT_FALSE(top[0]->ChildAt(0)->IsSelected());
    top[1]->SetEnabled(false);
    top[1]->SetSelected(false, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    EXPECT_FALSE(top[1]->IsSelected());
}

TEST(TreeNodes, VisibleChildrenSkipHiddenOnes) {
    Node root = XiMake<XiHierNodeImp>(XiHierControlHandle(), true);
    Node a = Free(), b = Free(), c = Free();
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(c);
    b->SetHidden(true);
    EXPECT_EQ(root->VisibleChildCount(), 2);
    EXPECT_EQ(root->VisibleChildAt(1).Get(), c.Get());
    EXPECT_TRUE(root->VisibleChildAt(2).IsEmpty());
}

// The element that took the press hears the release; a press beside every
// element forgets it, so the release of a later press never reaches it.
TEST(TreeNodes, AMissedPressForgetsTheElementPressedBefore) {
    Node node = Free();
    auto element = XiMake<FixedElement>(12, 12);
    node->AddElement(element);
    node->Layout(XiWindowHandle(), XiRect{});
    const XiRect box = node->ElementBox(0, node->GetRect());
    XiMouseEvent on = Mouse(box.top + 1, box.left + 1), beside = Mouse(box.top + 1, box.right + 30);

    node->OnMouseDown(XiHierControlHandle(), on);
    node->OnMouseUp(XiHierControlHandle(), beside);
    EXPECT_EQ(element->ups, std::vector<bool>{false}); // released outside its box

    node->OnMouseDown(XiHierControlHandle(), beside);
    node->OnMouseUp(XiHierControlHandle(), on);
    EXPECT_EQ(element->downs, 1);
    EXPECT_EQ(element->ups, std::vector<bool>{false});
}

TEST(TreeNodes, MouseRecordOverANodeCopiesTheEvent) {
    XiHierMouseEvent record;
    EXPECT_FALSE(record.IsHandled());
    record.MarkHandled();
    Node node = Free();
    record.Set(Mouse(5, 9, 1, true, false), node);
    EXPECT_FALSE(record.IsHandled());
    EXPECT_EQ(record.GetWhere().vertical, 5);
    EXPECT_EQ(record.GetWhere().horizontal, 9);
    EXPECT_EQ(record.GetButton(), 1);
    EXPECT_TRUE(record.GetShift());
    EXPECT_FALSE(record.GetControl());
    EXPECT_EQ(record.GetNode().Get(), node.Get());
}

// ---- with a control

TEST_F(TreeTest, CollapsingOverTheCurrentNodeMakesItCurrentAndHidingLeavesNone) {
    Create();
    auto rows = Rows(3, 2);
    tree->RecalcLayout();
    Node inner = Node(rows[1]->ChildAt(1));
    tree->SetCurrentNode(inner, true);
    EXPECT_TRUE(inner->IsSelected());
    rows[1]->SetExpanded(false);
    EXPECT_EQ(tree->GetCurrentNode().Get(), rows[1].Get());
    EXPECT_TRUE(rows[1]->IsSelected());
    EXPECT_FALSE(inner->IsSelected());

    rows[1]->SetExpanded(true);
    tree->SetCurrentNode(Node(rows[2]->ChildAt(0)), true);
    rows[2]->SetHidden(true);
    EXPECT_TRUE(tree->GetCurrentNode().IsEmpty());
    EXPECT_TRUE(rows[2]->GetRect().IsNull());
    EXPECT_TRUE(tree->IsLayoutDirty());
}

TEST_F(TreeTest, CurrentNodeAndSelection) {
    Create();
    auto rows = Rows(4);
    tree->RecalcLayout();
    struct Case {
        const char* name;
        bool multiple;
        int first;  // made current with single
        int second; // then made current without single (control-click)
        std::vector<bool> selected;
    } cases[] = {
        {"single selection toggles the second", false, 0, 2, {true, false, true, false}},
        {"multiple with an empty list selects nothing", true, 0, 2, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->SetCurrentNode(Node(), true);
        tree->Settings().SetMultipleSelection(c.multiple);
        tree->SetCurrentNode(rows[c.first], true);
        tree->SetCurrentNode(rows[c.second], false);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rows[i]->IsSelected(), c.selected[i]) << i;
        EXPECT_EQ(tree->GetCurrentNode().Get(), rows[c.second].Get());
    }
    tree->Settings().SetMultipleSelection(false);
    tree->SetCurrentNode(rows[1], true);
    tree->RebuildSelection();
    EXPECT_EQ(tree->GetSelection().GetCount(), 1);
    tree->SetCurrentNode(Node(), true); // empty and single: nothing selected, no current node
    tree->RebuildSelection();
    EXPECT_EQ(tree->GetSelection().GetCount(), 0);
    EXPECT_TRUE(tree->GetCurrentNode().IsEmpty());
}

// Rebuilding the selection lists every selected node of the tree in
// pre-order, under collapsed and hidden nodes too, and clearing it leaves
// none, also after selected nodes were removed or dropped on the way.
TEST_F(TreeTest, SelectionWalksMeetEverySelectedNode) {
    auto rows = Rows(8, 3);
    rows[2]->SetExpanded(false);
    rows[5]->SetHidden(true);
    std::vector<XiHierNodeImp*> preOrder;
    for (const XiHierNodeHandle& r : rows) {
        preOrder.push_back(r.Get());
        for (int32_t i = 0; i < r->GetChildCount(); ++i)
            preOrder.push_back(r->ChildAt(i));
    }
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<XiHierNodeImp*> expected;
        for (XiHierNodeImp* n : preOrder)
            if (random() % 3 == 0) {
                n->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
                expected.push_back(n);
            }
        {
            // Nodes dropped, selected or not, and one removed still selected.
            auto gone = XiMake<XiHierNodeImp>(tree, false);
            gone->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
            auto plain = XiMake<XiHierNodeImp>(tree, false);
        }
        XiHierNodeHandle detached = Row(rows[7]);
        detached->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
        ASSERT_TRUE(rows[7]->RemoveChild(detached));
        tree->RebuildSelection();
        std::vector<XiHierNodeImp*> listed;
        for (int32_t i = 0; i < tree->GetSelection().GetCount(); ++i)
            listed.push_back(tree->GetSelection().AtAs<XiHierNodeImp>(i));
        EXPECT_EQ(listed, expected);
        tree->ClearSelection();
        for (XiHierNodeImp* n : preOrder)
            EXPECT_FALSE(n->IsSelected());
        EXPECT_TRUE(detached->IsSelected());
        detached->SetSelected(false, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    }
}

TEST_F(TreeTest, SelectToSelectsFromTheAnchorAndMovesTheCurrentNode) {
    Create();
    auto rows = Rows(5);
    tree->RecalcLayout();
    tree->SetCurrentNode(rows[3], true);
    tree->GetRoot()->SelectTo(rows[1], rows[3], true);
    EXPECT_EQ(tree->GetCurrentNode().Get(), rows[1].Get());
    tree->RebuildSelection();
    ASSERT_EQ(tree->GetSelection().GetCount(), 3);
    EXPECT_EQ(tree->GetSelection().At(0).Get(), rows[1].Get());
    EXPECT_EQ(tree->GetSelection().At(2).Get(), rows[3].Get());
    EXPECT_FALSE(rows[4]->IsSelected());
}

TEST_F(TreeTest, FocusElementMovesOnlyWhenTheEditsAgree) {
    Create();
    EXPECT_TRUE(tree->SetFocusElement(Node(), XiHandle<XiNodeElementImp>())); // nothing to move
    auto rows = Rows(1);
    tree->RecalcLayout();
    // Plain elements cannot be edited: the move is refused and nothing is kept.
    XiHandle<XiNodeElementImp> element(rows[0]->ElementAt(0));
    EXPECT_FALSE(tree->SetFocusElement(rows[0], element));
    EXPECT_TRUE(tree->EditFocus().GetElement().IsEmpty());
}

// A pressed button shows pressed until released; the right button neither
// presses it nor activates it, and a release outside does not activate.
TEST_F(TreeTest, ButtonsActivateOnlyOnALeftReleaseInside) {
    Create();
    Node node = XiMake<XiHierNodeImp>(tree, false);
    auto button = XiMake<CountingButton>();
    node->AddElement(button);
    tree->GetRoot()->AddChild(node);
    tree->RecalcLayout();
    const XiRect box = node->ElementBox(0, node->GetRect());
    const XiPoint in{box.top + 2, box.left + 2}, out{box.top + 2, box.right + 20};
    struct Case {
        const char* name;
        int16_t button;
        XiPoint release;
        bool pressed;
        int activated;
    } cases[] = {
        {"left inside", 0, in, true, 1},
        {"left released outside", 0, out, true, 0},
        {"right", 1, in, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->activated = 0;
        XiMouseEvent down = Mouse(in.vertical, in.horizontal, c.button);
        node->OnMouseDown(tree, down);
        EXPECT_EQ(button->IsPressed(), c.pressed);
        XiMouseEvent up = Mouse(c.release.vertical, c.release.horizontal, c.button);
        node->OnMouseUp(tree, up);
        EXPECT_FALSE(button->IsPressed());
        EXPECT_EQ(button->activated, c.activated);
    }
    // Moving out of a held button and back toggles its look.
    XiMouseEvent down = Mouse(in.vertical, in.horizontal);
    node->OnMouseDown(tree, down);
    XiMouseEvent away = Mouse(out.vertical, out.horizontal), back = Mouse(in.vertical, in.horizontal);
    node->OnMouseMove(tree, away);
    EXPECT_FALSE(button->IsPressed());
    node->OnMouseMove(tree, back);
    EXPECT_TRUE(button->IsPressed());
}

// The text and the expand box toggle their node; the expand box only while
// shown, the text only while the tree's click-expands option is on.
TEST_F(TreeTest, TextsAndExpandBoxesToggleTheirNode) {
    Create();
    auto rows = Rows(1, 2);
    Node node = rows[0];
    auto box = XiMake<XiNodeExpandBoxElementImp>(node);
    auto text = XiMake<XiNodeTextElementImp>(node, XiString("Row"), XiFontHandle());
    node->AddElement(box);
    node->AddElement(text);
    tree->RecalcLayout();
    auto click = [&](int index) {
        const XiRect b = node->ElementBox(index, node->GetRect());
        XiMouseEvent down = Mouse(b.top + 1, b.left + 1);
        node->OnMouseDown(tree, down);
        node->OnMouseUp(tree, down);
    };
    click(1); // the box is not shown yet
    EXPECT_TRUE(node->IsExpanded());
    box->SetShown(true);
    click(1);
    EXPECT_FALSE(node->IsExpanded());
    click(2); // the text, click-expands off
    EXPECT_FALSE(node->IsExpanded());
    tree->Settings().SetClickExpands(true);
    click(2);
    EXPECT_TRUE(node->IsExpanded());
}

} // namespace
} // namespace xi_test
