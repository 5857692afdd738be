#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/trees/tree.h"
#include "tests/runtime/windows/drag_capture.h"
#include "tests/runtime/windows/people_fixture.h"

namespace {

using namespace wintest;
using Node = XiHandle<XiCvTreeAbstractNodeImp>;

// A first-generation tree in a window whose context holds May: top nodes
// P1 .. P4 showing the People rows of ids 1 .. 4, with P3 below P2, so the
// display order is P1, P2, P3, P4. A drag is seen by its text.
class TreeDragTest : public PeopleWindowTest {
protected:
    void SetUp() override {
        PeopleWindowTest::SetUp();
        interface = XiMake<ParentInterface>();
        context = interface->GetContext();
        AddVariable(context, "May", XiValue(true));
        view = XiMake<XiDbViewImp>(*people);
        view->Bind(XiResScope(context));
        tree = XiMake<XiCvTreeImp>(9);
        interface->Add(tree);
        for (int32_t i = 0; i < 4; ++i) {
            nodes.push_back(XiMake<XiCvTreeAbstractNodeImp>(XiString(("P" + std::to_string(i + 1)).c_str())));
            XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
            ASSERT_TRUE(view->GetRecordAt(i, group));
            nodes.back()->SetRecord(group, view);
        }
        tree->GetRoot().AddChild(nodes[0]);
        tree->GetRoot().AddChild(nodes[1])->AddChild(nodes[2]);
        tree->GetRoot().AddChild(nodes[3]);
    }
    void TearDown() override {
        nodes.clear();
        tree.Reset();
        view.Reset();
        interface.Reset();
        PeopleWindowTest::TearDown();
    }
    XiHandle<XiCvDropInfoImp> Rules(bool withExpression) {
        XiResource reader = PropertyReader(
            withExpression ? Composite(3687, {Expr(3688, "May")}) : Composite(3687), readErrors);
        XiHandle<XiCvDropInfoImp> info(new XiCvDropInfoImp(*reader, XiResVariableContext(context)));
        info->Bind(XiResVariableContext(context));
        return info;
    }
    // The texts of the drags that BeginDrag started.
    std::vector<std::string> Dragged() {
        return CaptureDragTexts([&] { EXPECT_FALSE(tree->BeginDrag()); }); // nobody takes them
    }

    XiHandle<ParentInterface> interface;
    XiCvContext context;
    XiDbView view;
    XiHandle<XiCvTreeImp> tree;
    std::vector<Node> nodes;
};

TEST_F(TreeDragTest, TheSelectedNodesRowsLeaveWhenTheFirstOneMayBeDragged) {
    enum Kind { kNone, kExpression, kNoExpression };
    struct Case {
        const char* name;
        std::vector<int> selected; // node indexes
        Kind rules;                // of the first selected node
        bool may;                  // the drag expression's variable
        bool allowed;              // the drag-allowed flag
        bool viewless;             // the first selected node shows no record
        std::vector<std::string> drags;
    } cases[] = {
        {"the rows in display order", {3, 2, 0}, kExpression, true, false, false, {"1\t10\n3\t30\n4\t40"}},
        {"one node", {1}, kExpression, true, false, false, {"2\t20"}},
        {"a false drag expression", {1, 3}, kExpression, false, true, false, {}},
        {"rules without an expression: the flag allows", {1}, kNoExpression, false, true, false, {"2\t20"}},
        {"rules without an expression: the flag refuses", {1}, kNoExpression, true, false, false, {}},
        {"no rules on the first selected node", {0, 1}, kNone, true, true, false, {}},
        {"nothing selected", {}, kExpression, true, true, false, {}},
        {"the first selected node has no view", {0, 1}, kExpression, true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Node& n : nodes) {
            n->SetSelected(false);
            n->SetRecord(n->GetRecord(), view);
            n->SetDropInfo(Rules(true)); // only the first selected node's rules count
            n->SetDragAllowed(true);
        }
        for (int index : c.selected)
            nodes[index]->SetSelected(true);
        if (!c.selected.empty()) {
            // Node indexes follow the display order.
            Node first = nodes[*std::min_element(c.selected.begin(), c.selected.end())];
            first->SetDropInfo(c.rules == kNone ? XiHandle<XiCvDropInfoImp>()
                                                : Rules(c.rules == kExpression));
            first->SetDragAllowed(c.allowed);
            if (c.viewless)
                first->SetRecord(first->GetRecord(), XiDbView());
        }
        ValueOf(context, "May").AssignValue(XiValue(c.may));
        EXPECT_EQ(Dragged(), c.drags);
    }
}

} // namespace
