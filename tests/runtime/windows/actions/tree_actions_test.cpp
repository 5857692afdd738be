/*
 * Runs the tree statements against two controls built from the same nodes, an XiCvTreeImp with
 * object id 5 and an XiCvTreeV2Imp with id 7, and reads the result back from the controls
 * themselves. Both controls and a list with id 6 sit in one ParentInterface, whose context holds
 * the script variables. A test writes the variables with Let, builds and binds a statement with
 * Statement, and executes it with Run. The variable "tree" holds the id of the control a statement
 * acts on, so assigning 5 or 7 sends the same statement to the other generation.
 */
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
    // The function-local static keeps the registration to one call per process, even when the
    // suite is set up again, as under --gtest_repeat.
    static void SetUpTestSuite() {
        static const bool registered = RegisterTreeStatements();
        ASSERT_TRUE(registered);
    }
    void SetUp() override {
        WindowTest::SetUp();
        interface = XiMake<ParentInterface>();
        // The first generation reads its nodes from its definition.
        auto node = [](const char* key, std::vector<Prop> children = {}) {
            // The children arrive by value, so the key can be put in front of them without
            // touching the caller's list. A leaf such as node("d") ends up with the key as its
            // single property.
            children.insert(children.begin(), Str(3000, key));
            return Composite(3607, std::move(children));
        };
        // a / b / { c / d, e },  x / b
        XiResource reader = PropertyReader(
            Composite(3106, {Int(1050, 5), node("a", {node("b", {node("c", {node("d")}), node("e")})}),
                             node("x", {node("b")})}),
            readErrors);
        first = XiHandle<XiCvTreeImp>(new XiCvTreeImp(*reader, interface.Get()));
        // The self-drawn tree reads the same nodes under its own object id.
        XiResource reader2 = PropertyReader(
            Composite(3108, {Int(1050, 7), node("a", {node("b", {node("c", {node("d")}), node("e")})}),
                             node("x", {node("b")})}),
            readErrors);
        second = XiHandle<XiCvTreeV2Imp>(new XiCvTreeV2Imp(*reader2, interface.Get()));
        interface->Add(first);
        interface->Add(second);
        auto list = XiMake<XiCvListImp>();
        list->SetId(6);
        interface->Add(list);
        // The statements are made, bound and executed in this context, so the names added below
        // are the ones their expressions can use.
        context = interface->GetContext();
        for (const char* name : {"p1", "p2", "name", "parent", "found"})
            AddVariable(context, name, XiValue(""));
        // A test that does not assign "tree" itself therefore starts on the first generation.
        AddVariable(context, "tree", XiValue(int32_t{5}));
        AddVariable(context, "on", XiValue(true));
        AddVariable(context, "levels", XiValue(int32_t{-3}));
        second->BindNames(context);
        second->Refresh(); // gives the node definitions their levels
    }
    // The fixture's members would otherwise live until its destructor, which runs after
    // WindowTest::TearDown. Resetting the handles here lets go of the trees and the interface
    // while the base fixture is still set up.
    void TearDown() override {
        first.Reset();
        second.Reset();
        interface.Reset();
        WindowTest::TearDown();
    }
    // The temporary XiValue refers to the variable's own value, so the assignment reaches the
    // variable and not a copy. The name has to be one that SetUp added.
    void Let(const char* name, const XiValue& value) { XiValue(ValueOf(context, name)).AssignValue(value); }
    // The code selects the registered maker, and the properties become the contents of the
    // composite that the maker reads. The check is an EXPECT because the ASSERT macros return
    // without a value and cannot stand in a function that returns one.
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
        // The result parameter is const but still filled in by the statement, since an XiValue
        // refers to its value. With the default argument each call gets a fresh "unset" text, so
        // that text coming back means the statement wrote no result.
        EXPECT_EQ(statement->Execute(XiResVariableContext(context), result), kXiExecuteGoOn);
        // An unset handle gives an empty text, which keeps it apart from "null", the text for a
        // value that is set but null.
        if (!result.IsSet())
            return "";
        return result->IsNull() ? "null" : result.AsString().c_str();
    }
    // Gives the first node that matches the path from the top, or nullptr. The array is local, so
    // the pointer is good only while the tree itself keeps the node.
    template <class Tree> auto* Node(Tree& tree, const char* path) {
        using NodeType = std::remove_reference_t<decltype(tree.GetFocusNode())>;
        XiHandleArray nodes(10);
        tree.NodesByPath(nodes, XiString(path), XiPathDepth::kFromTop);
        return nodes.GetCount() ? nodes.AtAs<std::remove_pointer_t<NodeType>>(0) : nullptr;
    }
    // The paths of the first generation's expanded nodes, in display order.
    std::string ExpandedPaths() {
        std::string out;
        // A lambda cannot call itself by name while it is a plain auto variable, hence the
        // std::function. A parent is written before the walk enters its children, which gives the
        // display order.
        std::function<void(XiCvTreeAbstractNodeImp&)> walk = [&](XiCvTreeAbstractNodeImp& node) {
            for (int32_t i = 0; i < node.GetChildCount(); ++i) {
                XiCvTreeAbstractNodeImp* child = node.ChildNodeAt(i);
                if (child->IsExpanded()) {
                    XiString path;
                    child->GetPath(path, true);
                    out += std::string(out.empty() ? "" : " ") + path.c_str();
                }
                // The walk goes on below closed nodes too, so a node that is still expanded under
                // a collapsed parent would be listed.
                walk(*child);
            }
        };
        walk(first->RootNode());
        return out;
    }

    // The self-drawn tree's node definition of the path ("/a/b").
    XiCvTreeScriptNodeV2Imp* Definition(const char* path) {
        // A depth-first search that compares whole paths. For "/a/b" it sees "/a", finds no match,
        // goes below it and returns the child whose path is "/a/b". Without a match it gives
        // nullptr, which the tests do not expect, so they pass paths of nodes built in SetUp.
        std::function<XiCvTreeScriptNodeV2Imp*(XiCvTreeScriptNodeV2Imp&)> find =
            [&](XiCvTreeScriptNodeV2Imp& node) -> XiCvTreeScriptNodeV2Imp* {
            for (int32_t i = 0; i < node.GetChildCount(); ++i) {
                XiCvTreeScriptNodeV2Imp* child = node.ChildPointer(i);
                XiString text;
                child->GetPath(text);
                if (std::string(text.c_str()) == path)
                    return child;
                if (XiCvTreeScriptNodeV2Imp* below = find(*child))
                    return below;
            }
            return nullptr;
        };
        return find(second->RootNode());
    }
    // The self-drawn tree's shown rows by path, in view order.
    std::string ShownRows() {
        std::string out;
        // Only display rows are counted here. A hidden definition, or one below a closed parent,
        // has no row and so does not appear in the text.
        for (int32_t r = 0; r < second->GetRowCount(); ++r) {
            XiHandle<XiCvTreeDisplayNodeImp> row;
            second->GetDisplayRow(row, r);
            out += std::string(out.empty() ? "" : " ") + second->PathOf(row->ViewIndex()).c_str();
        }
        return out;
    }
    // The rows come in the order CollectSelected delivers them. No selection gives an empty text.
    std::string SelectedRows() {
        XiHandleArray rows(10);
        second->CollectSelected(rows);
        std::string out;
        for (int32_t i = 0; i < rows.GetCount(); ++i)
            out += std::string(out.empty() ? "" : " ") +
                   second->PathOf(rows.AtAs<XiCvTreeDisplayNodeImp>(i)->ViewIndex()).c_str();
        return out;
    }

    XiHandle<XiCvTreeImp> first;
    XiHandle<XiCvTreeV2Imp> second;
    XiHandle<ParentInterface> interface;
    XiCvContext context;
};

TEST_F(TreeActionsTest, SelectHideAndReadTheSelectionOnBothGenerations) {
    const auto selectedName = [&] {
        // This statement is a lone expression property and not a composite, so it cannot go
        // through Statement, which wraps its properties in one.
        XiResource reader = PropertyReader(Expr(kXiKwTreeSelectedNodeNameStatement, "tree"), readErrors);
        XiResAction made;
        MakeAction(made, *reader, XiResVariableContext(context));
        made->Bind(XiResVariableContext(context));
        return Run(made);
    };
    // The statement is made anew for each run and carries two path properties. Their order
    // matters, because the later path decides what stays selected.
    const auto select = [&] {
        return Statement(kXiKwTreeNodeSelectStatement2,
                         {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1"),
                          Expr(kXiKwTreeNodePath, "p2"), Expr(kXiKwTreeSelect, "on")});
    };
    Let("p1", XiValue("a/b/e"));
    // The pattern stands for the children of x, here just /x/b.
    Let("p2", XiValue("x/*"));

    // The first generation: each path's nodes replace the selection of
    // action nodes, and the flag deselects.
    Let("tree", XiValue(int32_t{5}));
    // The first path selects /a/b/e. The second then selects /x/b and takes the selection away
    // from /a/b/e.
    Run(select());
    EXPECT_FALSE(Node(*first, "a/b/e")->IsSelected());
    EXPECT_TRUE(Node(*first, "x/b")->IsSelected());
    EXPECT_EQ(selectedName(), "/x/b");
    // The same paths now deselect: /a/b/e was not selected any more, and /x/b loses its selection,
    // which leaves none.
    Let("on", XiValue(false));
    Run(select());
    EXPECT_EQ(selectedName(), "null") << "no selected node gives null, not an empty text";
    Let("on", XiValue(true));

    // The self-drawn tree selects rows: action rows allow one at a time,
    // so the second path's row replaces the first's; the flag is not read.
    Let("tree", XiValue(int32_t{7}));
    Run(select());
    EXPECT_EQ(SelectedRows(), "/x/b");
    EXPECT_EQ(selectedName(), "/x/b");
    Let("on", XiValue(false));
    Run(select());
    EXPECT_EQ(SelectedRows(), "/x/b");
    Let("on", XiValue(true));
    Let("p1", XiValue("nothing"));
    // The question mark stands for one character, so the pattern matches /a/b. The first path
    // finds no row, and the second moves the selection from /x/b to /a/b.
    Let("p2", XiValue("a/?"));
    Run(select());
    EXPECT_EQ(SelectedRows(), "/a/b") << "a path that matches nothing changes nothing";

    // 3635 shows without the visible argument; the argument decides whatever the code.
    Let("p1", XiValue("a/b/c"));
    for (int32_t id : {5, 7}) {
        SCOPED_TRACE(id);
        Let("tree", XiValue(id));
        // The first generation keeps the hidden state on its node, the self-drawn tree on the node
        // definition. The node is looked up afresh at each call.
        const auto hidden = [&] {
            return id == 5 ? Node(*first, "a/b/c")->IsHidden() : Definition("/a/b/c")->IsHidden();
        };
        // Starting from a hidden node gives the statement without the visible argument something
        // to change.
        if (id == 5)
            Node(*first, "a/b/c")->SetHidden(true);
        else
            Definition("/a/b/c")->SetHidden(true);
        Run(Statement(kXiKwTreeNodeShowStatement,
                      {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1")}));
        EXPECT_FALSE(hidden());
        Let("on", XiValue(false));
        Run(Statement(
            kXiKwTreeNodeShowStatement,
            {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1"), Expr(kXiKwTreeVisible, "on")}));
        // The second run hides the node again, so both trees leave the loop with /a/b/c hidden.
        // The row checks below depend on that.
        EXPECT_TRUE(hidden());
        Let("on", XiValue(true));
    }
    // One level below /a opens /a and /a/b. /a/b/e gets its row, /a/b/c is still hidden and takes
    // its child d with it, and /x stays closed because the path does not cover it.
    second->SetStateByPath(XiString("/a"), 1, true, XiPathDepth::kFromTop);
    EXPECT_EQ(ShownRows(), "/a /a/b /a/b/e /x") << "the hidden definition gives no row";
    // The two checks that follow look for a change of the dirty state, so they mean something only
    // if the rows are up to date here.
    ASSERT_FALSE(second->RowState().IsDirty());
    Definition("/a/b/c")->SetHidden(true);
    EXPECT_FALSE(second->RowState().IsDirty()) << "hiding a hidden node changes nothing";
    Definition("/a/b/c")->SetHidden(false);
    EXPECT_TRUE(second->RowState().IsDirty());
}

TEST_F(TreeActionsTest, StateChangeLevelsAndNonTrees) {
    // The two trees are read differently: the first by the nodes marked expanded, leaves included,
    // the second by the rows that become visible. With one level the first marks /a, /a/b, /x and
    // /x/b, while the second also shows /a/b/c and /a/b/e, the children of the opened /a/b. A
    // negative count opens the top nodes alone.
    struct Case {
        const char* name;
        bool expand;
        bool withLevels;
        int32_t levels;
        const char* expanded; // the first generation's nodes open afterwards
        const char* shown;    // the self-drawn tree's rows afterwards
    } cases[] = {
        {"expand without levels", true, false, 0, "/a /a/b /a/b/c /a/b/c/d /a/b/e /x /x/b",
         "/a /a/b /a/b/c /a/b/c/d /a/b/e /x /x/b"},
        {"collapse without levels", false, false, 0, "", "/a /x"},
        {"negative levels", true, true, -3, "/a /x", "/a /a/b /x /x/b"},
        {"one level", true, true, 1, "/a /a/b /x /x/b", "/a /a/b /a/b/c /a/b/e /x /x/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->ExpandNodesByPath(XiString(), 0, false, XiPathDepth::kFromTop); // all closed
        second->SetStateByPath(XiString(), 0, false, XiPathDepth::kFromTop);
        ASSERT_EQ(ShownRows(), "/a /x");
        Let("on", XiValue(c.expand));
        Let("levels", XiValue(c.levels));
        std::vector<Prop> props = {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeExpand, "on")};
        // The first two cases leave the property out, so the value just put into "levels" plays no
        // part in them.
        if (c.withLevels)
            props.push_back(Expr(kXiKwTreeLevels, "levels"));
        Let("tree", XiValue(int32_t{5}));
        Run(Statement(kXiKwTreeStateChangeStatement, props));
        EXPECT_EQ(ExpandedPaths(), c.expanded);
        // From the collapsed rows, or from all rows open when collapsing.
        if (!c.expand)
            second->SetStateByPath(XiString(), 100, true, XiPathDepth::kFromTop);
        Let("tree", XiValue(int32_t{7}));
        Run(Statement(kXiKwTreeStateChangeStatement, props));
        EXPECT_EQ(ShownRows(), c.shown);
    }
    // A path opens only its own rows.
    second->SetStateByPath(XiString(), 0, false, XiPathDepth::kFromTop);
    Let("p1", XiValue("x"));
    Let("on", XiValue(true));
    Run(Statement(kXiKwTreeStateChangeStatement, {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeExpand, "on"),
                                                  Expr(kXiKwTreeNodePath, "p1")}));
    EXPECT_EQ(ShownRows(), "/a /x /x/b");

    // A list is no tree: 3090 with its id, and a null result.
    Let("tree", XiValue(int32_t{6}));
    errors = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(errors);
    // The result starts as a text, so "null" afterwards must have been written by the statement.
    const XiValue result(XiString("unset"));
    EXPECT_EQ(Run(Statement(kXiKwTreeStateChangeStatement,
                            {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeExpand, "on")}),
                  result),
              "null");
}

TEST_F(TreeActionsTest, NodeFindJoinsOrStartsAfterTheParentAndAnswersOnBothGenerations) {
    // The first generation joins the parent path and the name; the
    // self-drawn tree starts after the parent's row and, with any depth,
    // matches the name against the last segments of the paths.
    struct Case {
        const char* name;
        const char* parent;
        const char* find;
        bool anyDepth;
        const char* first;  // nullptr: not found
        const char* second; // nullptr: not found
    } cases[] = {
        {"slash on both sides", "a/", "/b", false, "/a/b", nullptr},
        {"slash on neither", "a", "b", false, "/a/b", nullptr},
        {"only a slash", "/", "/a", false, "/a", "/a"},
        {"any depth below the parent", "a", "d", true, "/a/b/c/d", "/a/b/c/d"},
        {"any depth from the root", "", "e", true, "/a/b/e", "/a/b/e"},
        {"after the parent's row", "a/b", "b", true, "/a/b", "/x/b"},
        {"not there", "x", "c", false, nullptr, nullptr},
    };
    for (int32_t id : {5, 7}) {
        Let("tree", XiValue(id));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (id == 5 ? " first" : " second"));
            Let("parent", XiValue(c.parent));
            Let("name", XiValue(c.find));
            // A find that fails must leave the variable alone. The old text makes that visible,
            // since it is still there afterwards.
            Let("found", XiValue("before"));
            std::vector<Prop> props = {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeFindName, "name"),
                                       Expr(kXiKwTreeFindParent, "parent"),
                                       Expr(kXiKwTreeFindVariable, "found"),
                                       Flag(kXiKwTreeFindAnyDepth, c.anyDepth)};
            const XiValue result(false);
            // No test step opens the self-drawn tree's rows first, so finding /a/b/c/d also shows
            // that the search reaches below closed rows. Without any depth that tree compares the
            // name with the whole path: "b" after parent "a" finds nothing, although /a/b exists.
            Run(Statement(kXiKwTreeNodeFindStatement, props), result);
            const char* expected = id == 5 ? c.first : c.second;
            if (id == 5 && c.first && std::string(c.name) == "after the parent's row")
                expected = nullptr; // the first generation finds no b below a/b
            EXPECT_EQ(result.AsBoolean(), expected != nullptr);
            EXPECT_EQ(std::string(ValueOf(context, "found").AsString().c_str()),
                      expected ? expected : "before");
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
    // "tree" still has its value 5 from SetUp, so this first run is on the first generation.
    Run(Statement(kXiKwTreeNodeFocusSetStatement,
                  {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1")}),
        result);
    EXPECT_TRUE(result.AsBoolean());
    for (const char* parent : {"a", "a/b", "a/b/c"})
        EXPECT_TRUE(Node(*first, parent)->IsExpanded()) << parent;
    EXPECT_EQ(first->GetFocusNode(), Node(*first, "a/b/c/d"));

    Let("tree", XiValue(int32_t{7}));
    Run(Statement(kXiKwTreeNodeFocusSetStatement,
                  {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1")}),
        result);
    EXPECT_TRUE(result.AsBoolean());
    // Opening /a/b for the sake of d also shows its other child /a/b/e. /x is not on the way to
    // the node and stays closed.
    EXPECT_EQ(ShownRows(), "/a /a/b /a/b/c /a/b/c/d /a/b/e /x");
    ASSERT_NE(second->GetFocusRow(), nullptr);
    EXPECT_STREQ(second->PathOf(second->GetFocusRow()->ViewIndex()).c_str(), "/a/b/c/d");

    // The parent exists but has no child q. The result still holds true from the run before, so
    // the first false has to come from the statement.
    Let("p1", XiValue("a/q"));
    for (int32_t id : {5, 7}) {
        Let("tree", XiValue(id));
        Run(Statement(kXiKwTreeNodeFocusSetStatement,
                      {Expr(kXiKwTreeControl, "tree"), Expr(kXiKwTreeNodePath, "p1")}),
            result);
        EXPECT_FALSE(result.AsBoolean()) << id;
    }
}

} // namespace
