#include "runtime/windows/actions/tree_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "runtime/lists/list.h"
#include "runtime/trees/tree.h"
#include "tests/runtime/windows/window_fixture.h"

namespace {

using namespace wintest;

class TreeActionsTest : public WindowTest {
protected:
    static void SetUpTestSuite() {
        static const bool registered = RegisterTreeStatements();
        ASSERT_TRUE(registered);
    }
    void SetUp() override {
        WindowTest::SetUp();
        interface = XiMake<ParentInterface>();
        // The first generation reads its nodes from its definition.
        auto node = [](const char* key, std::vector<Prop> children = {}) {
            children.insert(children.begin(), Str(3000, key));
            return Composite(3607, std::move(children));
        };
        // a / b / { c / d, e },  x / b
        XiResource reader = PropertyReader(
            Composite(3106, {Int(1050, 5), node("a", {node("b", {node("c", {node("d")}), node("e")})}),
                             node("x", {node("b")})}),
            readErrors);
        first = XiHandle<XiCvTreeImp>(new XiCvTreeImp(*reader, interface.Get()));
        interface->Add(first);
        interface->Add(second);
        auto list = XiMake<XiCvListImp>();
        list->SetId(6);
        interface->Add(list);
        auto* a = second->GetRoot().AddChild(XiMake<XiCvTreeV2NodeImp>(XiString("a")));
        auto* b = a->AddChild(XiMake<XiCvTreeV2NodeImp>(XiString("b")));
        b->AddChild(XiMake<XiCvTreeV2NodeImp>(XiString("c")))
            ->AddChild(XiMake<XiCvTreeV2NodeImp>(XiString("d")));
        b->AddChild(XiMake<XiCvTreeV2NodeImp>(XiString("e")));
        second->GetRoot()
            .AddChild(XiMake<XiCvTreeV2NodeImp>(XiString("x")))
            ->AddChild(XiMake<XiCvTreeV2NodeImp>(XiString("b")));
        context = interface->GetContext();
        for (const char* name : {"p1", "p2", "name", "parent", "found"})
            AddVariable(context, name, XiValue(""));
        AddVariable(context, "tree", XiValue(int32_t{5}));
        AddVariable(context, "on", XiValue(true));
        AddVariable(context, "levels", XiValue(int32_t{-3}));
    }
    void TearDown() override {
        first.Reset();
        interface.Reset();
        WindowTest::TearDown();
    }
    void Let(const char* name, const XiValue& value) { XiValue(ValueOf(context, name)).AssignValue(value); }
    XiResAction Statement(XiResKeywordId code, std::vector<Prop> properties) {
        XiResource reader = PropertyReader(Composite(code, std::move(properties)), readErrors);
        XiResAction made;
        MakeAction(made, *reader, XiResVariableContext(context));
        EXPECT_TRUE(made.IsSet());
        if (made.IsSet())
            made->Bind(XiResVariableContext(context));
        return made;
    }
    // Runs it; the result as text ("null" for a null result).
    std::string Run(const XiResAction& statement, const XiValue& result = XiValue(XiString("unset"))) {
        EXPECT_EQ(statement->Execute(XiResVariableContext(context), result), kXiExecuteGoOn);
        if (!result.IsSet())
            return "";
        return result->IsNull() ? "null" : result.AsString().c_str();
    }
    template <class Tree> auto* Node(Tree& tree, const char* path) {
        using NodeType = std::remove_reference_t<decltype(tree.GetFocusNode())>;
        XiHandleArray nodes(10);
        tree.NodesByPath(nodes, XiString(path), false);
        return nodes.GetCount() ? nodes.AtAs<std::remove_pointer_t<NodeType>>(0) : nullptr;
    }
    // The paths of the first generation's expanded nodes, in display order.
    std::string ExpandedPaths() {
        std::string out;
        std::function<void(XiCvTreeAbstractNodeImp&)> walk = [&](XiCvTreeAbstractNodeImp& node) {
            for (int32_t i = 0; i < node.GetChildCount(); ++i) {
                XiCvTreeAbstractNodeImp* child = node.ChildNodeAt(i);
                if (child->IsExpanded()) {
                    XiString path;
                    child->GetPath(path, true);
                    out += std::string(out.empty() ? "" : " ") + path.c_str();
                }
                walk(*child);
            }
        };
        walk(first->RootNode());
        return out;
    }

    XiHandle<XiCvTreeImp> first;
    XiHandle<XiCvTreeV2Imp> second = XiMake<XiCvTreeV2Imp>(7);
    XiHandle<ParentInterface> interface;
    XiCvContext context;
};

TEST_F(TreeActionsTest, SelectHideAndReadTheSelectionOnBothGenerations) {
    for (int32_t id : {5, 7}) {
        SCOPED_TRACE(id);
        Let("tree", XiValue(id));
        auto check = [&](auto& tree) {
            Let("p1", XiValue("a/b/e"));
            Let("p2", XiValue("x/*"));
            const XiResAction select = Statement(
                kXiKwTreeNodeSelectStatement2, {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1"),
                                                Expr(kXiKwTreeNodePath, "p2"), Expr(kXiKwTreeSelect, "on")});
            Run(select);
            // The first generation's action nodes are no rows of one kind:
            // each path's nodes replace the selection.
            EXPECT_EQ(Node(tree, "a/b/e")->IsSelected(), id != 5);
            EXPECT_TRUE(Node(tree, "x/b")->IsSelected());
            const XiResAction name = Statement(kXiKwTreeSelectedNodeNameStatement, {});
            const XiResAction selected = [&] {
                XiResource reader =
                    PropertyReader(Expr(kXiKwTreeSelectedNodeNameStatement, "tree"), readErrors);
                XiResAction made;
                MakeAction(made, *reader, XiResVariableContext(context));
                made->Bind(XiResVariableContext(context));
                return made;
            }();
            (void)name;
            // The first generation's paths start at the root.
            EXPECT_EQ(Run(selected), id == 5 ? "/x/b" : "a/b/e");
            Let("on", XiValue(false));
            Run(select);
            EXPECT_EQ(Run(selected), "null") << "no selected node gives null, not an empty text";
            Let("on", XiValue(true));

            // 3635 shows without the visible argument; the argument decides whatever the code.
            Node(tree, "a/b/c")->SetHidden(true);
            Let("p1", XiValue("a/b/c"));
            Run(Statement(kXiKwTreeNodeShowStatement,
                          {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1")}));
            EXPECT_FALSE(Node(tree, "a/b/c")->IsHidden());
            Let("on", XiValue(false));
            Run(Statement(kXiKwTreeNodeShowStatement,
                          {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1"),
                           Expr(kXiKwTreeVisible, "on")}));
            EXPECT_TRUE(Node(tree, "a/b/c")->IsHidden());
            Let("on", XiValue(true));
        };
        if (id == 5)
            check(*first);
        else
            check(*second);
    }
    EXPECT_TRUE(second->IsLoaded());
}

TEST_F(TreeActionsTest, StateChangeLevelsAndNonTrees) {
    struct Case {
        const char* name;
        bool expand;
        bool withLevels;
        int32_t levels;
        int32_t expected;
        const char* expanded; // the first generation's nodes open afterwards
    } cases[] = {
        {"expand without levels", true, false, 0, 10000, "/a /a/b /a/b/c /a/b/c/d /a/b/e /x /x/b"},
        {"collapse without levels", false, false, 0, 0, ""},
        {"negative levels", true, true, -3, 0, "/a /x"},
        {"two levels", true, true, 2, 2, "/a /a/b /a/b/c /a/b/e /x /x/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->ExpandNodesByPath(XiString(), 0, false, false); // all closed
        Let("tree", XiValue(int32_t{5}));
        Let("on", XiValue(c.expand));
        Let("levels", XiValue(c.levels));
        std::vector<Prop> props = {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeExpand, "on")};
        if (c.withLevels)
            props.push_back(Expr(kXiKwTreeLevels, "levels"));
        Run(Statement(kXiKwTreeStateChangeStatement, props));
        EXPECT_EQ(ExpandedPaths(), c.expanded);
        Let("tree", XiValue(int32_t{7}));
        Run(Statement(kXiKwTreeStateChangeStatement, props));
        EXPECT_EQ(second->GetLastExpansion().levels, c.expected);
        EXPECT_EQ(second->GetLastExpansion().expand, c.expand);
    }
    // A list is no tree: 3090 with its id, and a null result.
    Let("tree", XiValue(int32_t{6}));
    errors = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(errors);
    const XiValue result(XiString("unset"));
    EXPECT_EQ(Run(Statement(kXiKwTreeStateChangeStatement,
                            {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeExpand, "on")}),
                  result),
              "null");
}

TEST_F(TreeActionsTest, NodeFindJoinsWithOneSlashAndAnswersOnBothGenerations) {
    struct Case {
        const char* name;
        const char* parent;
        const char* find;
        bool anyDepth;
        const char* found; // nullptr: not found; the first generation's path starts with "/"
    } cases[] = {
        {"slash on both sides", "a/", "/b", false, "a/b"},
        {"slash on neither", "a", "b", false, "a/b"},
        {"only a slash", "/", "/a", false, "a"},
        {"any depth below the parent", "a", "d", true, "a/b/c/d"},
        {"any depth from the root", "", "e", true, "a/b/e"},
        {"not there", "x", "c", false, nullptr},
    };
    for (int32_t id : {5, 7}) {
        Let("tree", XiValue(id));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (id == 5 ? " first" : " second"));
            Let("parent", XiValue(c.parent));
            Let("name", XiValue(c.find));
            Let("found", XiValue("before"));
            std::vector<Prop> props = {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeFindName, "name"),
                                       Expr(kXiKwTreeFindParent, "parent"),
                                       Expr(kXiKwTreeFindVariable, "found"),
                                       Flag(kXiKwTreeFindAnyDepth, c.anyDepth)};
            const XiValue result(false);
            Run(Statement(kXiKwTreeNodeFindStatement, props), result);
            EXPECT_EQ(result.AsBoolean(), c.found != nullptr);
            const std::string found = c.found ? std::string(id == 5 ? "/" : "") + c.found : "before";
            EXPECT_EQ(std::string(ValueOf(context, "found").AsString().c_str()), found);
        }
    }
    // Without the variable the statement does nothing and answers false.
    const XiValue result(true);
    Run(Statement(kXiKwTreeNodeFindStatement,
                  {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeFindName, "name")}),
        result);
    EXPECT_FALSE(result.AsBoolean());
}

TEST_F(TreeActionsTest, FocusSetOpensEveryClosedParent) {
    Let("p1", XiValue("a/b/c/d"));
    const XiValue result(false);
    Run(Statement(kXiKwTreeNodeFocusSetStatement,
                  {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1")}),
        result);
    EXPECT_TRUE(result.AsBoolean());
    for (const char* parent : {"a", "a/b", "a/b/c"})
        EXPECT_TRUE(Node(*first, parent)->IsExpanded()) << parent;
    EXPECT_EQ(first->GetFocusNode(), Node(*first, "a/b/c/d"));
    Let("p1", XiValue("a/q"));
    Run(Statement(kXiKwTreeNodeFocusSetStatement,
                  {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1")}),
        result);
    EXPECT_FALSE(result.AsBoolean());
}

} // namespace
