#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/trees/tree_fixture.h"
#include "tests/runtime/windows/drag_capture.h"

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
            tree->ExpandNodesByPath(XiString(), 10000, true, false);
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
            tree->SelectNodesByPath(XiString(path), true, false);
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
        tree->SelectNodesByPath(XiString("/A/2"), true, false);
        EXPECT_EQ(Dragged(*tree), c.drags);
        CloseWindow();
    }
}

} // namespace
