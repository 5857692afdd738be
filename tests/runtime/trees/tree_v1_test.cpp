/*
 * Checks the first-generation tree on definitions built in the tests: a window makes the tree, its
 * rows come from the Nodes and Groups tables, and the results are mostly read back as node paths.
 * Changes reach the tree through committed transactions or through DataChanged after a variable
 * was assigned, and the input tests call the mouse and key handlers directly. The recursive and
 * two-level tests compare with SQL over the same rows, and one pattern test with Python's
 * fnmatchcase. Window, tables and error group belong to the fixture, so a test that shows several
 * trees closes one window before the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "tests/runtime/trees/tree_fixture.h"
#include "tests/runtime/windows/popup_menu_fixture.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/event_records.h"
#include "xin/services/scroll_clipboard.h"

namespace {

using namespace treetest;
using Node = XiCvTreeAbstractNodeImp;

// The row nodes below the node in display order, each as its path and
// "x" when it is disabled (a repeated record of a cycle).
void Preorder(Node& node, std::vector<std::string>& out) {
    // Writes a child before its own subtree and leaves out the node it is called with. It does not
    // ask whether a node is open, so it lists the child nodes that exist; callers expand the tree
    // first to have the rows built.
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        Node* child = node.ChildNodeAt(i);
        XiString path;
        child->GetPath(path, true);
        out.push_back(std::string(path.c_str()) + (child->IsEnabled() ? "" : " x"));
        Preorder(*child, out);
    }
}

// The direct children alone, each by its own key without the path above it: the row "/1" gives "1"
// here.
std::vector<std::string> TopTexts(Node& root) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < root.GetChildCount(); ++i) {
        XiString path;
        root.ChildNodeAt(i)->GetPath(path, false);
        out.emplace_back(path.c_str());
    }
    return out;
}

TEST_F(TreeV1Test, NodeKindsMixedAreReportedWhereTheyMatter) {
    InsertGroups({1, 2});
    const XiExpr none;
    // At the top level the action node stands before the rows even when it is defined after the
    // database node, though that order is reported. Below a node the same order loses the action
    // node. So the first case lists "A" and the third finds nothing of "lost".
    struct Case {
        const char* name;
        std::vector<Def> tree;
        std::vector<std::string> messages;
        std::vector<std::string> top; // the root's children after the refresh
    } cases[] = {
        {"a database node, then an action node",
         {DatabaseNode("Groups", none), ActionNode("A")},
         {"3094"},
         {"A", "1", "2"}},
        {"action nodes, then a database node",
         {ActionNode("A"), ActionNode("B"), DatabaseNode("Groups", none)},
         {},
         {"A", "B", "1", "2"}},
        {"under a node: an action node after its database node is not added",
         {ActionNode("A", {DatabaseNode("Groups", none), ActionNode("lost")})},
         {"3094"},
         {"A"}},
        {"under a node: a second database node replaces the first",
         {ActionNode("A", {DatabaseNode("Nodes", none), DatabaseNode("Groups", none)})},
         {},
         {"A"}},
        {"a database node without a view gives no rows and no message",
         {DComp(3608, {DStr(3000, "X")})},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group for each case, since ReadIds would otherwise also give the messages of the
        // cases before.
        readErrors = XiMake<XiErrorGroupImp>();
        XiCvTreeImp* tree = ShowTree(c.tree);
        ASSERT_NE(tree, nullptr) << "the window makes the tree of 3106";
        EXPECT_EQ(ReadIds(), c.messages);
        EXPECT_EQ(TopTexts(tree->RootNode()), c.top);
        // rfind with position 0 asks whether the name starts with these words. The case names
        // therefore choose the deeper check: a nested case under another name would skip it.
        if (std::string(c.name).rfind("under a node", 0) == 0) {
            Node* a = tree->RootNode().ChildNodeAt(0);
            // A closed node has not built its rows yet, so A is opened before they are listed.
            a->SetExpanded(true);
            std::vector<std::string> below;
            Preorder(*a, below);
            EXPECT_EQ(below, (std::vector<std::string>{"/A/1", "/A/2"})) << "the Groups rows, nothing else";
        }
        CloseWindow();
    }
}

// A recursive tree over Nodes: the top level shows the roots (parent 0)
// and node 7; each row node lists the records whose parent it is.
TEST_F(TreeV1Test, RecursiveRowsFollowTheParentsInPreorderAndShowACycleOnce) {
    // Each pair is an id and its parent. 7 and 8 are each other's parent, so no walk from parent 0
    // reaches them; the top filter names 7 by its id to enter the cycle. Expected are "/7",
    // "/7/8", "/7/8/7 x" and "/7/8/9" after the branches of 1 and 5.
    const std::vector<Row> rows = {{1, 0}, {2, 1},  {3, 1}, {4, 2}, {5, 0},
                                   {6, 5}, {10, 3}, {7, 8}, {8, 7}, {9, 8}};
    InsertNodes(rows);
    const XiExpr top = (Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0}))) ||
                       (Id("Nodes.Id") == XiExpr(XiValue(int32_t{7})));
    // The recursion block names the row above "Up", and its filter takes the records whose Parent
    // is the Id of that row. The same level definition is used again at each depth.
    XiCvTreeImp* tree = ShowTree({DatabaseNode(
        "Nodes", top, {DComp(3897, {DExpr(3142, Id("Nodes.Parent") == Id("Up.Id")), DName(3898, "Up")})})});
    ASSERT_NE(tree, nullptr);
    // The empty path starts at the root, and 10000 levels are far more than these rows need. The
    // walk still ends in the cycle because the repeated record is disabled and is not opened.
    tree->ExpandNodesByPath(XiString(), 10000, true, XiPathDepth::kFromTop);
    std::vector<std::string> ours;
    Preorder(tree->RootNode(), ours);
    // The same walk in SQL: a path of the ids and the stop at a repeated id.
    const std::vector<std::string> theirs = Sqlite(
        rows,
        "WITH RECURSIVE t(id, path, sort, cycle) AS ("
        "SELECT id, '/' || id, printf('%05d', id), 0 FROM n WHERE parent = 0 OR id = 7 "
        "UNION ALL SELECT n.id, t.path || '/' || n.id, t.sort || '/' || printf('%05d', n.id), "
        "instr(t.path || '/', '/' || n.id || '/') > 0 FROM n JOIN t ON n.parent = t.id WHERE t.cycle = 0) "
        "SELECT path || CASE cycle WHEN 1 THEN ' x' ELSE '' END FROM t ORDER BY sort;");
    ASSERT_FALSE(theirs.empty()) << "sqlite3 answered";
    EXPECT_EQ(ours, theirs);
    // The repeated record cannot be opened, also not by a forced search.
    XiHandle<Node> repeated;
    // Record 7 below 8 below 7 is the first repeat on this path, so it is the node that must stay
    // shut.
    tree->FindNodeByPath(repeated, XiString("/7/8/7"), XiPathDepth::kFromTop);
    ASSERT_TRUE(repeated.IsSet());
    EXPECT_FALSE(repeated->IsExpanded());
    EXPECT_FALSE(repeated->CanExpand());
    tree->ExpandNodesByPath(XiString("/7/8/7"), 10, true, XiPathDepth::kFromTop);
    EXPECT_FALSE(repeated->IsExpanded()) << "a disabled node is left alone";
    XiHandle<Node> below;
    tree->FindNodeByPath(below, XiString("/7/8/7/*"), XiPathDepth::kFromTop); // makes missing rows, forced
    EXPECT_TRUE(below.IsEmpty());
    // Neither the expansion nor the forced search may have left row nodes behind; otherwise the
    // cycle would go on from here.
    EXPECT_EQ(repeated->GetChildCount(), 0);
}

// A path that names several nodes opens them all and leaves the tree laid
// out as opening the whole tree one level does.
TEST_F(TreeV1Test, APathNamingSeveralNodesLeavesThemOpenAndLaidOut) {
    // Two roots, 1 with the children 2 and 3, and 5 with the child 6. No child has children of its
    // own, so opening both roots shows the whole tree.
    InsertNodes({{1, 0}, {2, 1}, {3, 1}, {5, 0}, {6, 5}});
    XiCvTreeImp* tree = ShowTree(
        {DatabaseNode("Nodes", Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0})),
                      {DComp(3897, {DExpr(3142, Id("Nodes.Parent") == Id("Up.Id")), DName(3898, "Up")})})});
    ASSERT_NE(tree, nullptr);
    const int32_t closed = tree->Panes().GetContentHeight();
    const bool open = true, shut = false;
    // The empty path with levels 0 opens the top nodes: 2 rows become 5. The height reached here
    // is the measure for the opening by pattern further down.
    tree->ExpandNodesByPath(XiString(), 0, open, XiPathDepth::kFromTop);
    const int32_t opened = tree->Panes().GetContentHeight();
    ASSERT_GT(opened, closed);
    tree->ExpandNodesByPath(XiString(), 0, shut, XiPathDepth::kFromTop);
    // The pattern has to start from the closed layout; if the tree stayed open here, the last
    // comparison would hold without any work done.
    ASSERT_EQ(tree->Panes().GetContentHeight(), closed);
    // One path that names both roots. The height must match the one after opening from the root,
    // so a layout that took up just one of the opened nodes would show.
    tree->ExpandNodesByPath(XiString("*"), 0, open, XiPathDepth::kAnyDepth);
    for (const char* path : {"/1", "/5"}) {
        XiHandle<Node> node;
        tree->FindNodeByPath(node, XiString(path), XiPathDepth::kFromTop);
        ASSERT_TRUE(node.IsSet()) << path;
        EXPECT_TRUE(node->IsExpanded()) << path;
    }
    EXPECT_EQ(tree->Panes().GetContentHeight(), opened);
}

// The same recursive tree, opened everywhere, following records inserted,
// moved to another parent and deleted: each change reaches the owners whose
// filter takes the record, as the recursive query over the rows says.
TEST_F(TreeV1Test, RecursiveRowsFollowChangesOfTheirParents) {
    // The rows are a copy of the table for the SQL side. Each step below changes both, and the
    // comparison means something only while the two agree.
    std::vector<Row> rows = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 0}, {6, 5}};
    InsertNodes(rows);
    XiCvTreeImp* tree = ShowTree(
        {DatabaseNode("Nodes", Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0})),
                      {DComp(3897, {DExpr(3142, Id("Nodes.Parent") == Id("Up.Id")), DName(3898, "Up")})})});
    ASSERT_NE(tree, nullptr);
    tree->ExpandNodesByPath(XiString(), 10000, true, XiPathDepth::kFromTop);
    // Gives the bare pointer, or nullptr when nothing is found. The handle ends with the call, so
    // the pointer is good for reading as long as the tree keeps the node.
    auto nodeOf = [&](const char* path) {
        XiHandle<Node> node;
        tree->FindNodeByPath(node, XiString(path), XiPathDepth::kFromTop);
        return node.Get();
    };
    // Node 6 is in none of the steps, although the third one puts record 4 beside it under 5. Its
    // address is kept to see that the merge does not rebuild a neighbour.
    Node* untouched = nodeOf("/5/6");
    ASSERT_NE(untouched, nullptr);
    // "change" edits the table inside a transaction, "same" makes the same edit in rows. The
    // places are fixed by the order above: rows[3] is record 4 and begin() + 2 is record 3. The
    // two new records are appended, so they do not shift these places.
    RowChange steps[] = {
        {"a record under a shown node",
         [&] {
             return nodes->InsertRecord(*NodeRecord({11, 2}), false);
         },
         [&] {
             rows.push_back({11, 2});
         }},
        {"a new root",
         [&] {
             return nodes->InsertRecord(*NodeRecord({12, 0}), false);
         },
         [&] {
             rows.push_back({12, 0});
         }},
        {"a record moved to another parent",
         [&] {
             return nodes->UpdateRecord(*NodeRecord({4, 2}), *NodeRecord({4, 5}));
         },
         [&] {
             rows[3] = {4, 5};
         }},
        {"a record deleted",
         [&] {
             return nodes->DeleteRecord(*NodeRecord({3, 1}), XiHandleBase());
         },
         [&] { rows.erase(rows.begin() + 2); }},
    };
    for (const RowChange& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(Committed(step.change));
        step.same();
        // A step can make new row nodes, so the tree is opened again to have the rows below them
        // built before the walk.
        tree->ExpandNodesByPath(XiString(), 10000, true, XiPathDepth::kFromTop);
        std::vector<std::string> ours;
        Preorder(tree->RootNode(), ours);
        // This query has no stop at a repeated id, unlike the one for the cycle. The steps must
        // therefore keep the rows free of cycles, or it would not end.
        const std::vector<std::string> theirs = Sqlite(
            rows, "WITH RECURSIVE t(id, path, sort) AS ("
                  "SELECT id, '/' || id, printf('%05d', id) FROM n WHERE parent = 0 "
                  "UNION ALL SELECT n.id, t.path || '/' || n.id, t.sort || '/' || printf('%05d', n.id) "
                  "FROM n JOIN t ON n.parent = t.id) SELECT path FROM t ORDER BY sort;");
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(nodeOf("/5/6"), untouched) << "a node the change does not concern stays";
    }
}

TEST_F(TreeV1Test, TwoLevelsAndARecursionFilterThatDoesNotBind) {
    InsertGroups({1, 2, 3});
    // Each group has at least one node here. The first query takes the groups from the parents
    // found in these rows, so a group without nodes would be missing from its answer.
    const std::vector<Row> rows = {{11, 1}, {12, 1}, {31, 3}, {21, 2}, {13, 1}};
    InsertNodes(rows);
    const XiExpr none;
    // The first case lists a group before its nodes because "/1" sorts before "/1/11" as text;
    // this order fits as long as the ids of one level have the same number of digits. In the
    // second case the filter names "Nobody", which is not there, and three groups without children
    // remain.
    struct Case {
        const char* name;
        Def level;
        std::vector<std::string> rows;
    } cases[] = {
        {"groups and their nodes",
         DatabaseNode("Groups", none, {DatabaseNode("Nodes", Id("Nodes.Parent") == Id("Groups.Id"))}),
         Sqlite(rows, "SELECT '/' || parent FROM n GROUP BY parent UNION ALL "
                      "SELECT '/' || parent || '/' || id FROM n ORDER BY 1;")},
        {"a recursion filter naming nothing: the first level only",
         DatabaseNode("Groups", none,
                      {DComp(3897, {DExpr(3142, Id("Nobody.Id") == Id("Up.Id")), DName(3898, "Up")})}),
         {"/1", "/2", "/3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvTreeImp* tree = ShowTree({c.level});
        ASSERT_NE(tree, nullptr);
        tree->ExpandNodesByPath(XiString(), 10000, true, XiPathDepth::kFromTop);
        std::vector<std::string> ours;
        Preorder(tree->RootNode(), ours);
        EXPECT_EQ(ours, c.rows);
        // The next case shows its own tree in a new window.
        CloseWindow();
    }
}

// Groups with their Nodes, opened: inserted, moved and deleted nodes reach
// the group whose filter takes them, and only that one.
TEST_F(TreeV1Test, TwoLevelsFollowChangesUnderTheRightGroup) {
    InsertGroups({1, 2, 3});
    // One node for group 3 and none of the steps touches it, so its row node can be followed by
    // identity through the whole test.
    std::vector<Row> rows = {{11, 1}, {12, 1}, {21, 2}, {31, 3}};
    InsertNodes(rows);
    XiCvTreeImp* tree = ShowTree(
        {DatabaseNode("Groups", XiExpr(), {DatabaseNode("Nodes", Id("Nodes.Parent") == Id("Groups.Id"))})});
    ASSERT_NE(tree, nullptr);
    tree->ExpandNodesByPath(XiString(), 10000, true, XiPathDepth::kFromTop);
    // Held by a handle and not by a bare pointer: the node stays alive, so its address cannot be
    // given to a new node and make the comparison below hold by chance.
    XiHandle<Node> kept;
    tree->FindNodeByPath(kept, XiString("/3/31"), XiPathDepth::kFromTop);
    ASSERT_TRUE(kept.IsSet());
    // The places in rows follow the list above: rows[1] is node 12, and begin() + 2 is node 21.
    // Node 99 has the parent 9, which is no group, so it goes into the table and must appear
    // nowhere in the tree.
    RowChange steps[] = {
        {"a node of group 1",
         [&] {
             return nodes->InsertRecord(*NodeRecord({13, 1}), false);
         },
         [&] {
             rows.push_back({13, 1});
         }},
        {"a node moved to group 2",
         [&] {
             return nodes->UpdateRecord(*NodeRecord({12, 1}), *NodeRecord({12, 2}));
         },
         [&] {
             rows[1] = {12, 2};
         }},
        {"a node of no group",
         [&] {
             return nodes->InsertRecord(*NodeRecord({99, 9}), false);
         },
         [&] {
             rows.push_back({99, 9});
         }},
        {"a node deleted",
         [&] {
             return nodes->DeleteRecord(*NodeRecord({21, 2}), XiHandleBase());
         },
         [&] { rows.erase(rows.begin() + 2); }},
    };
    for (const RowChange& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(Committed(step.change));
        step.same();
        // No second expansion is needed here: the groups are open already, and their nodes have no
        // level below them.
        std::vector<std::string> ours;
        Preorder(tree->RootNode(), ours);
        // The three groups are written into the query, since rows holds only nodes; a group would
        // stay listed even if its last node went. The WHERE leaves out node 99 just as the level's
        // filter does.
        EXPECT_EQ(ours, Sqlite(rows, "SELECT '/' || g FROM (SELECT 1 AS g UNION SELECT 2 UNION SELECT 3) "
                                     "UNION ALL SELECT '/' || parent || '/' || id FROM n "
                                     "WHERE parent IN (1, 2, 3) ORDER BY 1;"));
        XiHandle<Node> again;
        tree->FindNodeByPath(again, XiString("/3/31"), XiPathDepth::kFromTop);
        EXPECT_EQ(again.Get(), kept.Get()) << "another group's nodes stay as they were";
    }
}

TEST_F(TreeV1Test, SelectingARowNodeMakesItsRecordCurrent) {
    InsertGroups({1, 2, 3});
    XiCvTreeImp* tree = ShowTree({DatabaseNode("Groups", XiExpr())});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->RootNode().GetChildCount(), 3);
    // Called on the row node directly, without a click or a selection, to test this step alone.
    // Index 1 is the second group, whose record has the Id 2.
    tree->RootNode().ChildNodeAt(1)->MakeRowsCurrent(true);
    XiDbRowGroup current;
    // The window's context holds the current records, so the row is looked up there by table name
    // and not asked from the tree.
    window->GetContext()->FindRowGroup(current, XiString("Groups"));
    ASSERT_TRUE(current.IsSet()) << "the level's record is a row of the window";
    EXPECT_EQ(XiValue(current->GetFirstRow()->ColumnAt(0)->GetValue()).AsLongInt(), 2);
    XiString view;
    // The name asked for is that of the view behind the selected row. Its owner is the root,
    // because the rows of a level belong to the database node of the node above them.
    tree->RootNode().ChildNodeAt(1)->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    tree->GetSelectedViewName(view);
    EXPECT_STREQ(view.c_str(), tree->RootNode().GetDatabaseNode()->GetChildView()->GetName().c_str());
}

// A change that arrives while a handler runs waits for the outermost one.
TEST_F(TreeV1Test, ChangesDuringAHandlerAreAppliedAfterTheOutermostOne) {
    XiCvTreeImp* tree = ShowTree({DComp(3607, {DId(3000, "Label")})}, {{"Label", XiValue("one")}});
    ASSERT_NE(tree, nullptr);
    Node* node = tree->RootNode().ChildNodeAt(0);
    // Reads what the text element holds at this moment, so a change that is still queued does not
    // show. "none" stands for a node without a text element.
    auto text = [&] {
        XiString path;
        node->GetPath(path, false);
        const XiHandle<XiNodeElementImp> element = node->FindTextElement();
        return element.IsSet() ? std::string(static_cast<XiNodeTextElementImp&>(*element).GetText().c_str())
                               : std::string("none");
    };
    EXPECT_EQ(text(), "one");
    // A change is reported by the context whose variable changed. The same list serves both
    // reports, since it names the context and not the value.
    XiHandleArray changes(10);
    changes.Append(window->GetContext());
    // The first call answers true and owns the bracket; the nested one below answers false. Only
    // the owner ends it, so there is a single EndDeferChanges for the two calls.
    ASSERT_TRUE(tree->BeginDeferChanges());
    ValueOf(window->GetContext(), "Label").AssignValue(XiValue("two"));
    tree->DataChanged(changes);
    EXPECT_FALSE(tree->BeginDeferChanges()) << "a nested handler does not own the bracket";
    ValueOf(window->GetContext(), "Label").AssignValue(XiValue("three"));
    tree->DataChanged(changes);
    // Both reports are kept, although they name the same context: the queue does not join them.
    EXPECT_EQ(tree->GetQueuedChangeCount(), 2);
    EXPECT_EQ(text(), "one") << "nothing applied while deferring";
    // Applying the queue reads the variable as it is now, so the text goes from "one" to "three",
    // and "two", which was assigned in between, is not what remains.
    tree->EndDeferChanges();
    EXPECT_EQ(tree->GetQueuedChangeCount(), 0);
    EXPECT_EQ(text(), "three");
}

TEST_F(TreeV1Test, ConstantTextsAreEvaluatedOnceAndVariablesFollowed) {
    // Three kinds of text side by side: a constant, a variable and none. After the change the
    // first must be as it was, the second must follow, and the third still has an empty key.
    XiCvTreeImp* tree = ShowTree({ActionNode("fixed"), DComp(3607, {DId(3000, "Label")}), DComp(3607, {})},
                                 {{"Label", XiValue("one")}});
    ASSERT_NE(tree, nullptr);
    Node& root = tree->RootNode();
    EXPECT_TRUE(root.ChildNodeAt(2)->FindTextElement().IsEmpty()) << "no text expression, no text element";
    ValueOf(window->GetContext(), "Label").AssignValue(XiValue("two"));
    XiHandleArray changes(10);
    changes.Append(window->GetContext());
    // Assigning the variable does not redraw the node by itself in this test; the change is handed
    // to the tree here.
    tree->DataChanged(changes);
    EXPECT_EQ(TopTexts(root), (std::vector<std::string>{"fixed", "two", ""}));
}

// Row nodes share their definition's expressions until one changes its
// own: the constants that each node evaluates once and then drops reach
// every row node, also one made after the others dropped theirs.
TEST_F(TreeV1Test, EveryRowNodeTakesTheDefinitionsConstantsOnce) {
    InsertNodes({{1, 0}, {2, 0}, {3, 0}});
    // Two constants that each row node needs for itself: a tip, and the colour value 255 that is
    // read back from the text element below.
    XiCvTreeImp* tree = ShowTree(
        {DatabaseNode("Nodes", Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0})),
                      {DExpr(1754, XiExpr(XiValue("tip"))), DExpr(3046, XiExpr(XiValue(int32_t{255})))})});
    ASSERT_NE(tree, nullptr);
    Node& root = tree->RootNode();
    // Record 4 arrives when the first three row nodes have already evaluated their constants. If
    // they had dropped them from the shared definition, the new node would come out without tip
    // and colour.
    InsertNodes({{4, 0}});
    ASSERT_EQ(TopTexts(root), (std::vector<std::string>{"1", "2", "3", "4"}));
    for (int32_t i = 0; i < root.GetChildCount(); ++i) {
        Node* row = root.ChildNodeAt(i);
        SCOPED_TRACE(TopTexts(root)[static_cast<size_t>(i)]);
        EXPECT_EQ(std::string(row->GetTipText().c_str()), "tip");
        const XiHandle<XiNodeElementImp> text = row->FindTextElement();
        // Stops before the cast below, which needs a text element to be there.
        ASSERT_TRUE(text.IsSet());
        EXPECT_EQ(static_cast<XiNodeTextElementImp*>(text.Get())->GetTextColor(), XiColor{255});
    }
}

// The node is disabled by a Boolean variable, and its expansion is kept in
// another one.
TEST_F(TreeV1Test, DisablingCollapsesTheFocusNodeAndTheExpandedExpressionReceivesTheState) {
    // The variable "Open" is bound both ways: it gives A its state, and it receives the state when
    // A is opened or closed by other means.
    XiCvTreeImp* tree =
        ShowTree({ActionNode("A", {DId(3609, "Open"), ActionNode("B")})}, {{"Open", XiValue(false)}});
    ASSERT_NE(tree, nullptr);
    Node* a = tree->RootNode().ChildNodeAt(0);
    a->SetExpanded(true);
    EXPECT_TRUE(ValueOf(window->GetContext(), "Open").AsBoolean()) << "the variable received the state";
    // A gets the focus first, so that the disabling below has a focus to take away.
    tree->SetFocusNode(XiHandle<Node>(a), true);
    ASSERT_EQ(tree->GetFocusNode(), a);
    // One call with two effects: the node closes and loses the focus. Enabling it again has to
    // bring back the open state without a further SetExpanded.
    a->SetEnabled(false);
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_EQ(tree->GetFocusNode(), nullptr);
    a->SetEnabled(true);
    EXPECT_TRUE(a->IsExpanded()) << "enabling restores the expansion";
}

TEST_F(TreeV1Test, ActionNodesShowAButtonOnlyWithAnAction) {
    // The counter is shared by the tests, so it starts from zero here.
    GroupProbe::runs = 0;
    // A has a constant label and an action, B a label without an action, and C a label from a
    // variable with an action. The inner block 3294 makes the difference between A and B.
    XiCvTreeImp* tree = ShowTree({ActionNode("A", {DComp(3115, {DStr(3000, "Go"), DComp(3294, {})})}),
                                  ActionNode("B", {DComp(3115, {DStr(3000, "Idle")})}),
                                  ActionNode("C", {DComp(3115, {DId(3000, "Label"), DComp(3294, {})})})},
                                 {{"Label", XiValue("one")}});
    ASSERT_NE(tree, nullptr);
    Node& root = tree->RootNode();
    // The button is looked up again at each call, and "none" stands for a node that has no button
    // element.
    auto label = [&](int32_t index) {
        const XiHandle<XiNodeElementImp> button = root.ChildNodeAt(index)->FindTextButtonElement();
        return button.IsSet()
                   ? std::string(static_cast<XiNodeTextButtonElementImp&>(*button).GetText().c_str())
                   : std::string("none");
    };
    EXPECT_EQ(label(0), "Go");
    EXPECT_EQ(label(1), "none") << "a button block without an action shows no button";
    EXPECT_EQ(label(2), "one");
    // The label of a button follows its variable on the same way as a node text: assign, then
    // report the context.
    ValueOf(window->GetContext(), "Label").AssignValue(XiValue("two"));
    XiHandleArray changes(10);
    changes.Append(window->GetContext());
    tree->DataChanged(changes);
    EXPECT_EQ(label(2), "two");
    // Both fonts are compared as objects, so the button has to hold the tree's own font and not
    // one that merely looks the same.
    const XiHandle<XiNodeElementImp> button = root.ChildNodeAt(0)->FindTextButtonElement();
    EXPECT_EQ(static_cast<XiNodeTextButtonElementImp&>(*button).GetFont().Get(), tree->GetFont().Get())
        << "without a font of its own or of its node the button takes the tree's";
}

TEST_F(TreeV1Test, SavedStateNamesEachNodeByItsPathAndRestores) {
    // Kept in a variable because the second tree further down is made from it too; the saved paths
    // fit only a tree with the same keys.
    const std::vector<Def> definition = {ActionNode("A", {ActionNode("B"), ActionNode("C")}),
                                         ActionNode("D")};
    XiCvTreeImp* tree = ShowTree(definition);
    ASSERT_NE(tree, nullptr);
    // Two different changes on two nodes, so that the written flags can be told apart: A is
    // opened, and C below it is hidden.
    tree->ExpandNodesByPath(XiString("/A"), 0, true, XiPathDepth::kFromTop);
    tree->HideNodesByPath(XiString("/A/C"), true, XiPathDepth::kFromTop);
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("S"), -1));
    // The state goes into a builder, from whose root it is read twice: once entry by entry for the
    // check, once by the new tree.
    tree->SaveState(builder);
    // The entries as written: keyword, then path and the three flags.
    XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
    std::vector<std::string> written;
    // A composite's end answers false once; the end of the root twice in a row.
    for (int falses = 0; falses < 2;) {
        if (!reader->Next()) {
            ++falses;
            continue;
        }
        // An entry that was read starts the count again, so the single false at the end of one
        // node composite does not end the loop.
        falses = 0;
        // The keyword decides how the value is read: 3637 as a string, 3609, 3460 and 3634 as
        // Booleans, the composites 3170 and 3607 without a value, and the rest as integers. A
        // newly written keyword of another kind needs a branch of its own.
        const XiResKeywordId id = reader->GetKeywordId();
        std::string item = std::to_string(id);
        if (id == 3637)
            item += "=" + std::string(reader->GetString().c_str());
        else if (id == 3609 || id == 3460 || id == 3634)
            item += reader->GetBoolean() ? "=1" : "=0";
        else if (id != 3170 && id != 3607)
            item += "=" + std::to_string(reader->GetInteger());
        written.push_back(item);
    }
    // The nodes are written one after the other and not inside each other; their place is told by
    // the path alone. 3609 is 1 for "/A", which was opened, and 3634 is 1 for "/A/C", which was
    // hidden.
    EXPECT_EQ(written,
              (std::vector<std::string>{"3170",   "1050=5", "3325=0",  "1513=0",    "3607",      "3637=/A",
                                        "3609=1", "3460=1", "3634=0",  "3607",      "3637=/A/B", "3609=0",
                                        "3460=1", "3634=0", "3607",    "3637=/A/C", "3609=0",    "3460=1",
                                        "3634=1", "3607",   "3637=/D", "3609=0",    "3460=1",    "3634=0"}))
        << "1515 only with a split";
    // A fresh tree takes the states back; an entry without a path is passed over.
    CloseWindow();
    XiCvTreeImp* again = ShowTree(definition);
    ASSERT_NE(again, nullptr);
    // A second reader over the same nodes, because the first one has been read to its end.
    XiResource state = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
    ASSERT_TRUE(state->Next()); // the 3170 composite
    // The reader stands on the state's composite at this point; without the step before it the
    // tree would be handed the outer root.
    again->RestoreState(*state);
    XiHandle<Node> node;
    again->FindNodeByPath(node, XiString("/A"), XiPathDepth::kFromTop);
    ASSERT_TRUE(node.IsSet());
    EXPECT_TRUE(node->IsExpanded());
    again->FindNodeByPath(node, XiString("/A/C"), XiPathDepth::kFromTop);
    ASSERT_TRUE(node.IsSet());
    EXPECT_TRUE(node->IsHidden());
}

// The recorder's snapshot: per node its state flags, then its key and text
// (a text standing in for a missing key), children inside their parent;
// a node without key or text writes neither.
TEST_F(TreeV1Test, TheTestSnapshotNamesEachNodeWithItsStateInsideItsParent) {
    // A has a text and no key of its own, C has both, and the second child of A has neither. So
    // the three ways to write key and text are all in one tree.
    XiCvTreeImp* tree =
        ShowTree({ActionNode("A", {ActionNode("B"), DComp(3607, {})}), ActionNode("C", {DStr(3024, "key")})});
    ASSERT_NE(tree, nullptr);
    tree->ExpandNodesByPath(XiString("/A"), 0, true, XiPathDepth::kFromTop);
    XiHandle<Node> b;
    tree->FindNodeByPath(b, XiString("/A/B"), XiPathDepth::kFromTop);
    ASSERT_TRUE(b.IsSet());
    // B is selected so that a state other than "expanded" is written too: it appears as 1616 in
    // the result.
    b->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    // The part of the recorder's schema the snapshot writes: the tree and
    // its nodes two levels deep.
    auto inner = XiMake<XiResCompositePropertyImp>(XiString("Node"), 3607);
    auto outer = XiMake<XiResCompositePropertyImp>(XiString("Node"), 3607);
    ASSERT_TRUE(outer->AddProperty(XiResProperty(inner.Get()), 0));
    auto snapshot = XiMake<XiResCompositePropertyImp>(XiString("Tree"), 3621);
    ASSERT_TRUE(snapshot->AddProperty(XiResProperty(outer.Get()), 0));
    auto root = XiMake<XiResCompositePropertyImp>(XiString("S"), -1);
    ASSERT_TRUE(root->AddProperty(XiResProperty(snapshot.Get()), 0));
    XiResNodeBuilder builder(root);
    tree->WriteTestState(builder);
    // A std::function and not a plain lambda, because it calls itself for composites. A composite
    // is written with brackets, a value with "=", and an entry without a value as its bare number,
    // which is how the flags 3609 and 1616 appear.
    std::function<std::string(const XiResNode&)> shape = [&](const XiResNode& node) {
        std::string out;
        for (int32_t i = 0; i < node->GetChildCount(); ++i) {
            XiResNode child;
            node->GetChild(child, i);
            out += (out.empty() ? "" : " ") + std::to_string(child->GetKeywordId());
            const XiValue& value = child->GetValue();
            if (child->GetKind() == kXiKindComposite)
                out += "[" + shape(child) + "]";
            else if (value.IsSet() && !value->IsNull())
                out += "=" + std::string(value.AsString().c_str());
        }
        return out;
    };
    // A is open, hence 3609, and its text stands in as its key, so 1065 and 3024 are both "A". C
    // has the key "key" beside the text "C". The empty brackets are the node without key and text:
    // it keeps its place among its siblings.
    EXPECT_EQ(shape(builder.Root()),
              "3621[1050=5 3607[3609 1065=A 3024=A 3607[1616 1065=B 3024=B] 3607[]] 3607[3024=key 1065=C]]");
}

TEST_F(TreeV1Test, ConnectorsStartBelowTheNodeAbove) {
    // Each case below needs another node above it: B hangs from A's text, C follows B, which has
    // no box, D follows A, which has one, and F has a parent without a text.
    XiCvTreeImp* tree = ShowTree({ActionNode("A", {ActionNode("B"), ActionNode("C", {ActionNode("E")})}),
                                  ActionNode("D", {DComp(3607, {ActionNode("F")})})});
    ASSERT_NE(tree, nullptr);
    tree->ExpandNodesByPath(XiString(), 10000, true, XiPathDepth::kFromTop);
    // The rectangles read below come from this layout, so it has to run after the expansion and
    // before the first GetRect.
    tree->RecalcLayout();
    XiHandle<Node> a, b, c, d;
    // This node has neither key nor text, so a path cannot name it; it and its child are taken by
    // index.
    Node* plain = tree->RootNode().ChildNodeAt(1)->ChildNodeAt(0);
    XiHandle<Node> f(plain->ChildNodeAt(0));
    tree->FindNodeByPath(a, XiString("/A"), XiPathDepth::kFromTop);
    tree->FindNodeByPath(b, XiString("/A/B"), XiPathDepth::kFromTop);
    tree->FindNodeByPath(c, XiString("/A/C"), XiPathDepth::kFromTop);
    tree->FindNodeByPath(d, XiString("/D"), XiPathDepth::kFromTop);
    ASSERT_TRUE(a.IsSet() && b.IsSet() && c.IsSet() && d.IsSet());
    const XiRect area = tree->GetVisibleArea();
    // Row rectangles count from the top of the content, connector lines from the window. This
    // shift goes from the one to the other: with the area at 4 and a scroll of 10 a row at 20 lies
    // at 14.
    const int32_t dv = area.top - tree->GetPaneScroll();
    // The middle of the row as the lines use it, rounded down. A row height of 17 gives (17 - 12)
    // / 2 + 6 = 8.
    auto centre = [&](const Node& n) { return n.GetRect().top + dv + (n.GetRowHeight() - 12) / 2 + 6; };
    EXPECT_FALSE(a->ConnectorLines().vertical) << "the first top-level node has no vertical line";
    // The middles are made from the sum of top and bottom, halved once, so the shift goes in twice
    // and the rounding happens once. For a row from 20 to 37 and a shift of 4 the plain middle
    // gives (57 + 8) / 2 - 1 = 31, and below a box (57 + 8 + 9) / 2 - 1 = 36.
    struct Case {
        const char* name;
        Node* node;
        int32_t top;
    } cases[] = {
        // A shows its expand box: the line starts below the box.
        {"after a sibling with a box", d.Get(),
         (a->GetRect().top + a->GetRect().bottom + 2 * dv + 9) / 2 - 1},
        // B has no children: the line starts at its middle.
        {"after a sibling without a box", c.Get(), (b->GetRect().top + b->GetRect().bottom + 2 * dv) / 2 - 1},
        {"a first child: below the parent's text", b.Get(),
         (a->GetRect().top + a->GetRect().bottom + 2 * dv + a->FindTextElement()->GetHeight()) / 2 - 1},
        // A parent without text or bitmap has no height to give.
        {"a first child of a plain parent: its row's middle", f.Get(),
         (plain->GetRect().top + plain->GetRect().bottom + 2 * dv) / 2 - 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const XiCvConnectorLines lines = k.node->ConnectorLines();
        ASSERT_TRUE(lines.vertical);
        EXPECT_EQ(lines.top, k.top);
        // The lines leave room for the node's own box: the vertical one ends 4 above the middle
        // and the horizontal one starts 4 to the right. The far end at 8 is the same with and
        // without a box.
        const bool box = k.node->ShowsExpandBox();
        EXPECT_EQ(lines.bottom, centre(*k.node) - (box ? 4 : 0));
        EXPECT_EQ(lines.horizontalFrom.horizontal, lines.x + (box ? 4 : 0));
        EXPECT_EQ(lines.horizontalTo.horizontal, lines.x + 8);
    }
    // The current node's horizontal line takes the second colour, a
    // disabled node's the third.
    tree->SetFocusNode(b, true);
    EXPECT_EQ(b->ConnectorLines().horizontalColor, tree->GetColorWord(2));
    d->SetEnabled(false);
    EXPECT_EQ(d->ConnectorLines().horizontalColor, tree->GetColorWord(3));
    EXPECT_EQ(c->ConnectorLines().horizontalColor, tree->GetColorWord(1));
}

// Records added, changed and removed elsewhere reach the row nodes through
// the table: the nodes of the records still there stay the same objects.
TEST_F(TreeV1Test, RowChangesMergeIntoTheShownRowNodes) {
    // The ids leave gaps, so that a later record can fall between two shown ones.
    InsertNodes({{10, 0}, {20, 0}, {30, 0}});
    XiCvTreeImp* tree = ShowTree({DatabaseNode("Nodes", Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0})))});
    ASSERT_NE(tree, nullptr);
    Node& root = tree->RootNode();
    auto nodeOf = [&](const char* path) {
        XiHandle<Node> node;
        tree->FindNodeByPath(node, XiString(path), XiPathDepth::kFromTop);
        return node.Get();
    };
    Node* ten = nodeOf("/10");
    Node* twenty = nodeOf("/20");
    Node* thirty = nodeOf("/30");
    ASSERT_TRUE(ten && twenty && thirty);
    // The selection is a state that lives in the node object. If a merge replaced the node by an
    // equal one, it would be lost even though the path still fits.
    twenty->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    // The changes return nothing because ASSERT_TRUE can be used only in a function without a
    // result; a failure there leaves the lambda, not the test. The steps build on each other: the
    // last one moves record 15, which the first one inserted.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> shown;
    } steps[] = {
        {"a record between two",
         [&] { ASSERT_TRUE(nodes->InsertRecord(*NodeRecord(15, 0), false)); },
         {"/10", "/15", "/20", "/30"}},
        {"a record of another parent",
         [&] { ASSERT_TRUE(nodes->InsertRecord(*NodeRecord(25, 10), false)); },
         {"/10", "/15", "/20", "/30"}},
        {"a record removed",
         [&] { ASSERT_TRUE(nodes->DeleteRecord(*NodeRecord(30, 0), XiHandleBase())); },
         {"/10", "/15", "/20"}},
        {"a record that leaves the filter",
         [&] {
             // The new version has the parent 10 and so no longer fits the filter for parent 0. To
             // the tree this update is a removal.
             XiDbRow moved = NodeRecord(15, 10);
             ASSERT_TRUE(nodes->UpdateRecord(*NodeRecord(15, 0), *moved));
         },
         {"/10", "/20"}},
    };
    for (Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The loop opens and ends the transaction around each change, so the steps themselves hold
        // only the one table call.
        ASSERT_TRUE(shop->BeginTransaction(false));
        step.change();
        ASSERT_TRUE(shop->EndTransaction(true));
        // Messages that the commit left in the queue are handled before the row nodes are read.
        plat::PumpUntilIdle();
        std::vector<std::string> shown;
        for (int32_t i = 0; i < root.GetChildCount(); ++i) {
            XiString path;
            root.ChildNodeAt(i)->GetPath(path, true);
            shown.emplace_back(path.c_str());
        }
        EXPECT_EQ(shown, step.shown);
        EXPECT_EQ(nodeOf("/10"), ten) << "the node of a kept record is the same object";
        EXPECT_EQ(nodeOf("/20"), twenty);
        EXPECT_TRUE(twenty->IsSelected()) << "and keeps its selection";
    }
}

// Nodes ordered by Name under the root (parent 0): an update that moves a
// record in the order takes its node out and puts a new one at the new
// place; a row already shown gets no second node; a reload keeps the nodes
// of the records still there.
TEST_F(TreeV1Test, RowNodesFollowMovesInTheOrderAndReloadsKeepTheirNodes) {
    // Makes a full row of Nodes with id, parent and name in the order of the columns. An update
    // needs the old and the new version complete, also where one value alone differs.
    auto row = [&](int32_t id, int32_t parent, const char* name) {
        XiDbRow made(new XiDbRowImp(*nodes));
        (void)made->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        (void)made->ColumnAt(1)->GetValue()->AssignFrom(XiValue(parent));
        (void)made->ColumnAt(2)->GetValue()->AssignFrom(XiValue(name));
        return made;
    };
    // The three records go in before the tree is shown, so its first rows come from the first read
    // of the view and not from a merge.
    ASSERT_TRUE(shop->BeginTransaction(false));
    for (const auto& [id, name] : std::vector<std::pair<int32_t, const char*>>{{1, "a"}, {2, "b"}, {3, "c"}})
        ASSERT_TRUE(nodes->InsertRecord(*row(id, 0, name), false));
    ASSERT_TRUE(shop->EndTransaction(true));
    // The rows show Nodes.Id but are ordered by Name. A record can thus change its place while its
    // path stays the same, which the test needs to find it again.
    XiCvTreeImp* tree =
        ShowTree({DComp(3608, {DComp(3152, {DName(2033, "Nodes"),
                                            DExpr(2076, Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0}))),
                                            DComp(2077, {DName(2026, "Name")})}),
                               DId(3000, "Nodes.Id")})});
    ASSERT_NE(tree, nullptr);
    Node& root = tree->RootNode();
    ASSERT_EQ(TopTexts(root), (std::vector<std::string>{"1", "2", "3"}));
    auto nodeOf = [&](const char* path) {
        XiHandle<Node> node;
        tree->FindNodeByPath(node, XiString(path), XiPathDepth::kFromTop);
        return node.Get();
    };
    Node* one = nodeOf("/1");
    Node* two = nodeOf("/2");
    Node* three = nodeOf("/3");
    two->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);

    // The name goes from "a" to "d", behind "b" and "c", so the order becomes 2, 3, 1. The nodes
    // of 2 and 3 do not move against each other and have to remain the same objects.
    ASSERT_TRUE(Committed([&] { return nodes->UpdateRecord(*row(1, 0, "a"), *row(1, 0, "d")); }));
    EXPECT_EQ(TopTexts(root), (std::vector<std::string>{"2", "3", "1"})) << "1 moved behind the others";
    EXPECT_NE(nodeOf("/1"), one) << "its node was taken out and made again";
    EXPECT_EQ(nodeOf("/2"), two);
    EXPECT_EQ(nodeOf("/3"), three);

    // The notice is given a second time by hand for a record that is already shown, without a
    // change in the table.
    root.RowInserted(*row(3, 0, "c"));
    EXPECT_EQ(TopTexts(root), (std::vector<std::string>{"2", "3", "1"})) << "a shown row gets no second node";
    EXPECT_EQ(nodeOf("/3"), three);

    // Taken anew, since the update gave record 1 another node; the reload is measured against this
    // one.
    Node* moved = nodeOf("/1");
    root.ReloadRows();
    EXPECT_EQ(TopTexts(root), (std::vector<std::string>{"2", "3", "1"}));
    EXPECT_EQ(nodeOf("/1"), moved) << "a reload keeps the nodes of records still there";
    EXPECT_EQ(nodeOf("/2"), two);
    EXPECT_TRUE(two->IsSelected()) << "with their selection";
}

// An action node A over the root records of Nodes: a forced refresh builds
// the row nodes of A while it is closed; once its view shows no record, an
// open A has neither row nodes nor an expand box.
TEST_F(TreeV1Test, AForcedRefreshBuildsAClosedOwnersRowsAndAnEmptyViewLeavesNone) {
    // Record 3 has the parent 1 and does not pass the filter, so the view behind A shows 1 and 2.
    InsertNodes({{1, 0}, {2, 0}, {3, 1}});
    XiCvTreeImp* tree = ShowTree(
        {ActionNode("A", {DatabaseNode("Nodes", Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0})))})});
    ASSERT_NE(tree, nullptr);
    Node* a = tree->RootNode().ChildNodeAt(0);
    ASSERT_FALSE(a->IsExpanded());
    EXPECT_EQ(a->GetChildCount(), 0) << "a closed owner only probes";
    // The box of a closed node has to be right before any row node exists: the node looks whether
    // its view has a record and does not build the rows.
    ASSERT_NE(a->GetExpandBox(), nullptr);
    EXPECT_TRUE(a->GetExpandBox()->IsShown()) << "it has rows";
    (void)a->RefreshDatabaseChildren(XiHandleArray(10), true);
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_EQ(TopTexts(*a), (std::vector<std::string>{"1", "2"})) << "forced: built while closed";

    // A is opened so that the changes below meet an open owner, for which the box goes when the
    // last row does.
    a->SetExpanded(true);
    // Both records leave the view in one transaction, one by deletion and one by a new parent, so
    // the tree has to cope with both ways at once.
    ASSERT_TRUE(shop->BeginTransaction(false));
    ASSERT_TRUE(nodes->DeleteRecord(*NodeRecord(1, 0), XiHandleBase()));
    ASSERT_TRUE(nodes->UpdateRecord(*NodeRecord(2, 0), *NodeRecord(2, 5))); // leaves the filter
    ASSERT_TRUE(shop->EndTransaction(true));
    plat::PumpUntilIdle();
    EXPECT_EQ(a->GetChildCount(), 0);
    EXPECT_FALSE(a->GetExpandBox()->IsShown()) << "an open owner without rows shows no box";
    (void)tree->RootNode().RefreshDatabaseChildren(XiHandleArray(10), false);
    // The refresh before this line is not forced and finds the view empty. It must come to the
    // same result as the notices of the two changes did.
    EXPECT_EQ(a->GetChildCount(), 0) << "a merge with the empty view agrees";
    EXPECT_FALSE(a->GetExpandBox()->IsShown());
}

// The colour expressions follow a variable; one without a value gives the
// colour its default.
TEST_F(TreeV1Test, ColoursWithoutAValueFallBackToTheirDefaults) {
    // Four colours and the tree's text, each from a variable of its own, so that one report
    // further down has to bring all five up to date.
    XiCvTreeImp* tree = ShowTree({DId(3097, "C1"), DId(3098, "C2"), DId(3099, "C3"), DId(3423, "C4"),
                                  DId(1754, "Title"), ActionNode("A")},
                                 {{"C1", XiValue(int32_t{0x112233})},
                                  {"C2", XiValue(int32_t{0x445566})},
                                  {"C3", XiValue(int32_t{0x778899})},
                                  {"C4", XiValue(int32_t{0xAABBCC})},
                                  {"Title", XiValue("first")}});
    ASSERT_NE(tree, nullptr);
    // The first and the last colour are read as a sample: C1 belongs to word 1 and C4 to word 4.
    EXPECT_EQ(tree->GetColorWord(1), 0x112233u);
    EXPECT_EQ(tree->GetColorWord(4), 0xAABBCCu);
    EXPECT_STREQ(tree->GetTreeText().c_str(), "first");
    // The variables stay where they are and lose only their value, so the expressions can still be
    // evaluated but give null.
    for (const char* name : {"C1", "C2", "C3", "C4"})
        ValueOf(window->GetContext(), name)->SetNull(true);
    ValueOf(window->GetContext(), "Title").AssignValue(XiValue("second"));
    XiHandleArray changes(10);
    changes.Append(window->GetContext());
    tree->DataChanged(changes);
    // Words 1 and 2 share one default, and word 3 has another. Word 4 falls back to a system
    // colour, so it is compared with a lookup and not with a fixed number.
    EXPECT_EQ(tree->GetColorWord(1), 0x80000000u);
    EXPECT_EQ(tree->GetColorWord(2), 0x80000000u);
    EXPECT_EQ(tree->GetColorWord(3), 0x808080u);
    EXPECT_EQ(tree->GetColorWord(4), XinColorSystemGet(1));
    EXPECT_STREQ(tree->GetTreeText().c_str(), "second");
}

TEST_F(TreeV1Test, AnInsertionAfterANodeThatIsNoChildIsRefused) {
    XiCvTreeImp* tree = ShowTree({ActionNode("A", {ActionNode("B")}), ActionNode("C")});
    ASSERT_NE(tree, nullptr);
    Node& root = tree->RootNode();
    Node* b = root.ChildNodeAt(0)->ChildNodeAt(0);
    // Made for this tree but not yet part of it. The refused insertion leaves it free, so the same
    // node can be used for the one that succeeds.
    XiHierNodeHandle extra(new XiCvTreeActionNodeImp(tree, false));
    EXPECT_FALSE(root.InsertChildAfter(XiHierNodeHandle(b), extra)) << "B is a grandchild of the root";
    // The refusal must leave the root as it was, with A and C.
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_TRUE(root.InsertChildAfter(XiHierNodeHandle(root.ChildNodeAt(0)), extra));
    // Inserted after A, which has index 0, it stands at index 1, and C moves to 2.
    EXPECT_EQ(root.ChildAt(1), extra.Get());
}

// Keys with "/" and "\" are written escaped and found again by the path
// that was written; segments match with case, at any depth only when asked.
TEST_F(TreeV1Test, PathsEscapeKeysAndMatchWithCase) {
    // The first key holds a slash in the middle and a backslash at its end, which are the two
    // places where a key could be mistaken for path syntax. The text "abc" occurs at three depths
    // to tell the two search modes apart.
    XiCvTreeImp* tree = ShowTree(
        {ActionNode("a/b\\", {ActionNode("abc"), ActionNode("x", {ActionNode("abc")})}), ActionNode("abc")});
    ASSERT_NE(tree, nullptr);
    XiString written;
    tree->RootNode().ChildNodeAt(0)->GetPath(written, true);
    // Unescaped for C++, the slash has one backslash before it and the final backslash is doubled.
    // A single one there would escape the slash that leads to the next element.
    EXPECT_STREQ(written.c_str(), "/a\\/b\\\\");
    // The paths are returned in the order found and compared unsorted, so the table also fixes
    // that the search goes depth first.
    auto found = [&](const char* path, bool anywhere) {
        XiHandleArray nodes(10);
        tree->NodesByPath(nodes, XiString(path), anywhere ? XiPathDepth::kAnyDepth : XiPathDepth::kFromTop);
        std::vector<std::string> out;
        for (int32_t i = 0; i < nodes.GetCount(); ++i) {
            XiString text;
            nodes.AtAs<Node>(i)->GetPath(text, true);
            out.emplace_back(text.c_str());
        }
        return out;
    };
    using V = std::vector<std::string>;
    struct Case {
        const char* path;
        bool anywhere;
        V nodes;
    } cases[] = {
        {"/a\\/b\\\\", false, {"/a\\/b\\\\"}},
        {"/a\\/b\\\\/abc", false, {"/a\\/b\\\\/abc"}},
        {"A*", false, {}},
        {"a??", false, {"/abc"}},
        {"abc", false, {"/abc"}},
        {"abc", true, {"/a\\/b\\\\/abc", "/a\\/b\\\\/x/abc", "/abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.anywhere ? " anywhere" : ""));
        EXPECT_EQ(found(c.path, c.anywhere), c.nodes);
    }
}

// Random keys of a, A, b, "/" and "\" under the root, found by random
// one-level patterns of a, A, b, *, ?, "\/" and "\\": the nodes found are
// those whose escaped key Python's fnmatchcase matches with the pattern.
TEST_F(TreeV1Test, PathPatternsMatchEscapedKeysAsFnmatchcaseDoes) {
    // The seed is fixed and the numbers are used directly with %, without a library distribution,
    // so the keys and patterns are the same in each run.
    std::mt19937 random(1234);
    // Joins one to "most" pieces. A piece can have two characters, so a pattern of four pieces can
    // be up to eight characters long. The result is never empty, which matters for the input lines
    // of the script.
    auto pick = [&](const std::vector<std::string>& from, int32_t most) {
        std::string out;
        const int32_t length = 1 + static_cast<int32_t>(random() % most);
        for (int32_t i = 0; i < length; ++i)
            out += from[random() % from.size()];
        return out;
    };
    std::vector<std::string> keys, patterns;
    for (int32_t i = 0; i < 40; ++i)
        keys.push_back(pick({"a", "A", "b", "/", "\\"}, 4));
    // Slash and backslash come only as escaped pairs here. A bare slash would split the pattern
    // into two elements, and the test is about a single level.
    for (int32_t i = 0; i < 40; ++i)
        patterns.push_back(pick({"a", "A", "b", "*", "?", "\\/", "\\\\"}, 4));
    std::vector<Def> nodes;
    for (const std::string& key : keys)
        nodes.push_back(ActionNode(key.c_str()));
    XiCvTreeImp* tree = ShowTree(nodes);
    ASSERT_NE(tree, nullptr);

    // Python escapes each key by the path rule and matches every pair.
    const std::filesystem::path script = dir / "match.py", input = dir / "pairs.txt";
    {
        // The key is escaped by the tree's rule: a slash gets a backslash, and a backslash is
        // doubled only at the end or before a slash, so one before "b" stays single. The literals
        // are unescaped twice, by C++ and by Python, which is why eight backslashes stand for two.
        std::ofstream(script)
            << "import fnmatch, sys\n"
               "def esc(k):\n"
               "    out = ''\n"
               "    for i, c in enumerate(k):\n"
               "        if c == '/': out += '\\\\/'\n"
               "        elif c == '\\\\' and (i + 1 == len(k) or k[i + 1] == '/'): out += '\\\\\\\\'\n"
               "        else: out += c\n"
               "    return out\n"
               "for line in open(sys.argv[1]).read().split('\\n'):\n"
               "    if line:\n"
               "        k, p = line.split('\\t')\n"
               "        print(1 if fnmatch.fnmatchcase(esc(k), p) else 0)\n";
        // Tab and newline do not occur in the pieces, so they can part the fields and the lines.
        // The stream ends with the block, and the file is complete before Python reads it.
        std::ofstream pairs(input);
        for (const std::string& pattern : patterns)
            for (const std::string& key : keys)
                pairs << key << '\t' << pattern << '\n';
    }
    std::vector<char> expected;
    FILE* pipe = popen(("/usr/bin/python3 " + script.string() + " " + input.string()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[16];
    while (fgets(line, sizeof line, pipe))
        expected.push_back(line[0]);
    pclose(pipe);
    // 40 keys and 40 patterns make 1600 answers. The loop below computes its index from these
    // sizes, so a short answer has to stop the test here.
    ASSERT_EQ(expected.size(), keys.size() * patterns.size()) << "python3 gave no answers";
    // Guards the test itself: if hardly any pattern matched, a search that finds nothing would
    // pass almost everywhere.
    ASSERT_GT(std::count(expected.begin(), expected.end(), '1'), 20) << "too few matches to tell anything";

    for (size_t p = 0; p < patterns.size(); ++p) {
        SCOPED_TRACE("pattern " + patterns[p]);
        XiHandleArray found(10);
        tree->NodesByPath(found, XiString(("/" + patterns[p]).c_str()), XiPathDepth::kFromTop);
        // One mark for each key by its place under the root. Random keys can be equal, so the path
        // of a node found would not tell which of them it is.
        std::vector<bool> got(keys.size(), false);
        for (int32_t i = 0; i < found.GetCount(); ++i)
            got[tree->RootNode().IndexOfChild(found.AtAs<Node>(i))] = true;
        // The pairs were written pattern by pattern, so the answer for pattern p and key k is at p
        // * 40 + k: pattern 2 with key 5 is at 85.
        for (size_t k = 0; k < keys.size(); ++k)
            EXPECT_EQ(got[k], expected[p * keys.size() + k] == '1') << "key " << keys[k];
    }
}

// State changes by path over  A / { B / { C }, D },  E.
TEST_F(TreeV1Test, StateChangesReachTheLevelsAskedAndLeaveDisabledNodesAlone) {
    const std::vector<Def> definition = {
        ActionNode("A", {ActionNode("B", {ActionNode("C")}), ActionNode("D")}), ActionNode("E")};
    // Lists the open nodes in display order and walks on below closed ones too. That shows "/A/B"
    // as open under a closed A, which the last case relies on. A node without children can be open
    // as well, as "/E" is.
    auto open = [&](XiCvTreeImp& tree) {
        std::string out;
        std::function<void(Node&)> walk = [&](Node& node) {
            for (int32_t i = 0; i < node.GetChildCount(); ++i) {
                Node* child = node.ChildNodeAt(i);
                if (child->IsExpanded()) {
                    XiString path;
                    child->GetPath(path, true);
                    out += std::string(out.empty() ? "" : " ") + path.c_str();
                }
                walk(*child);
            }
        };
        walk(tree.RootNode());
        return out;
    };
    // An expansion with levels 0 stops at the named node, but a collapse with levels 0 takes the
    // whole subtree. With levels 1 the collapse spares A and starts below it, so "/A" and "/E"
    // stay open.
    struct Case {
        const char* name;
        const char* path;
        int32_t levels;
        bool expand;
        const char* disabled; // a node disabled first, or nullptr
        const char* open;     // the open nodes afterwards, all open before
    } cases[] = {
        {"expand with levels 0 opens only the node", "/A", 0, true, nullptr, "/A"},
        {"collapse with levels 0 closes the whole subtree", "/A", 0, false, nullptr, "/E"},
        {"collapse with levels 1 closes only below", "/A", 1, false, nullptr, "/A /E"},
        {"a disabled node and its subtree stay", "/A", 0, false, "/A", "/A/B /A/B/C /A/D /E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvTreeImp* tree = ShowTree(definition);
        ASSERT_NE(tree, nullptr);
        // The start is the opposite of what the case does: closed for the expansion and open
        // everywhere for a collapse, so that each node reached changes visibly.
        const bool startOpen = !c.expand;
        tree->ExpandNodesByPath(XiString(), startOpen ? 10000 : 0, startOpen, XiPathDepth::kFromTop);
        if (c.disabled) {
            XiHandle<Node> node;
            tree->FindNodeByPath(node, XiString(c.disabled), XiPathDepth::kFromTop);
            ASSERT_TRUE(node.IsSet());
            // After this A alone is closed. The collapse that follows has nothing left to do on A,
            // but B, C and D would show whether it went on below a disabled node.
            node->SetEnabled(false); // closes it, the rest stays open
        }
        tree->ExpandNodesByPath(XiString(c.path), c.levels, c.expand, XiPathDepth::kFromTop);
        EXPECT_EQ(open(*tree), c.open);
        CloseWindow();
    }
}

// A change of the whole tree's state (an empty path) lays the rows out
// again: the content is as high as the rows now shown, and the row that
// follows the first in display order lies right below it.
TEST_F(TreeV1Test, AStateChangeOfTheWholeTreeLaysItsRowsOut) {
    XiCvTreeImp* tree = ShowTree({ActionNode("A", {ActionNode("B"), ActionNode("C")}), ActionNode("D")});
    ASSERT_NE(tree, nullptr);
    // Paints once before the first change, so that the change starts from a tree that has been
    // laid out and painted.
    tree->OnPaint(XiRect{});
    // The cases run one after the other on the same tree: the second closes what the first opened.
    // A, B, C and D make 4 rows, A and D make 2.
    struct Case {
        const char* name;
        int32_t levels;
        bool expand;
        int32_t rows;       // rows shown afterwards
        const char* second; // the key of the second row
    } cases[] = {
        {"expanding the top nodes shows their children", 0, true, 4, "B"},
        {"collapsing them hides the children again", 0, false, 2, "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->ExpandNodesByPath(XiString(), c.levels, c.expand, XiPathDepth::kFromTop);
        tree->OnPaint(XiRect{});
        Node* first = tree->RootNode().ChildNodeAt(0);
        const int32_t height = first->GetRect().bottom - first->GetRect().top;
        // Counts on rows of equal height, so the height of the first one is enough to work out the
        // whole.
        EXPECT_EQ(tree->Panes().GetContentHeight(), c.rows * height);
        // The next node in display order is the first child while A is open and the next sibling
        // when it is closed, so this also tells which rows the walk takes as shown.
        const XiHierNodeHandle second = tree->GetRoot()->NextNode(first, false);
        ASSERT_TRUE(second.IsSet());
        XiString key;
        static_cast<Node&>(*second).GetPath(key, false);
        EXPECT_STREQ(key.c_str(), c.second);
        EXPECT_EQ(second->GetRect().top, first->GetRect().bottom) << "laid out right below the first row";
    }
}

// Rows of Groups that allow multiple selection (3625) and one action node;
// each row node runs its select action when it joins the selection.
TEST_F(TreeV1Test, SelectionJoinsOnlyRowsOfOneKindAndTellsEachNodeOnce) {
    InsertGroups({1, 2, 3});
    // In the second case the action node is refused, so "/1" stays and one action runs. In the
    // third "/3" takes the place of "/1"; both joined in their turn, so two actions run although
    // one node is left.
    struct Case {
        const char* name;
        bool multiple; // the tree's flag
        std::vector<const char*> clicked;
        std::vector<std::string> selected;
        int told; // select actions run
    } cases[] = {
        {"rows of one definition join", true, {"/1", "/3"}, {"/1", "/3"}, 2},
        {"a node of another kind does not join", true, {"/1", "/A"}, {"/1"}, 1},
        {"without the tree's flag the first selected one goes", false, {"/1", "/3"}, {"/3"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There are two flags: the tree's, which the case sets, and the one of the row level,
        // which stays true. Two rows stay selected together in the case where both are set.
        XiCvTreeImp* tree =
            ShowTree({DFlag(3625, c.multiple), ActionNode("A"),
                      DatabaseNode("Groups", XiExpr(), {DFlag(3625, true), DComp(3611, {})})});
        ASSERT_NE(tree, nullptr);
        // Set to zero after the tree is built, so that only the selections of this case are
        // counted.
        GroupProbe::runs = 0;
        for (const char* path : c.clicked) {
            XiHandle<Node> node;
            tree->FindNodeByPath(node, XiString(path), XiPathDepth::kFromTop);
            ASSERT_TRUE(node.IsSet()) << path;
            node->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
            // Follows each single selection, so the tree compares one step at a time. The call
            // after the loop changes nothing in the selection and must therefore run no action.
            tree->SelectionChanged();
        }
        std::vector<std::string> selected;
        {
            XiHandleArray nodes(10); // let go before the window closes
            tree->RootNode().CollectSelected(nodes);
            for (int32_t i = 0; i < nodes.GetCount(); ++i) {
                XiString path;
                nodes.AtAs<Node>(i)->GetPath(path, true);
                selected.emplace_back(path.c_str());
            }
        }
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(GroupProbe::runs, c.told) << "each node that joined was told once";
        // Asked once more with an unchanged selection.
        tree->SelectionChanged();
        EXPECT_EQ(GroupProbe::runs, c.told) << "a node that stays selected is not told again";
        XiHandle<Node> running;
        tree->GetRunningNode(running);
        EXPECT_TRUE(running.IsEmpty()) << "no node runs outside its actions";
        CloseWindow();
    }
}

// The user's way to a row node: a click on its text, then the Down key,
// through the tree's own mouse and key handlers. Each makes the row's
// record the window's current Groups record and runs the select action of
// the node that joined the selection once.
TEST_F(TreeV1Test, AClickAndTheDownKeyMakeTheRecordCurrentAndRunTheSelectActionOnce) {
    InsertGroups({1, 2, 3});
    // The same way with and without multiple selection: a plain click and a plain Down leave one
    // row selected in both settings.
    for (bool multiple : {true, false}) {
        SCOPED_TRACE(multiple ? "multiple selection" : "single selection");
        XiCvTreeImp* tree = ShowTree(
            {DFlag(3625, multiple), DatabaseNode("Groups", XiExpr(), {DFlag(3625, true), DComp(3611, {})})});
        ASSERT_NE(tree, nullptr);
        // The element boxes used for the click point come from the layout, so it is brought up to
        // date first.
        tree->Relayout();
        // -1 stands for no current Groups record; the ids in the table are 1 to 3.
        auto currentId = [&] {
            XiDbRowGroup current;
            window->GetContext()->FindRowGroup(current, XiString("Groups"));
            return current.IsSet() ? XiValue(current->GetFirstRow()->ColumnAt(0)->GetValue()).AsLongInt()
                                   : -1;
        };
        // The array of handles ends with the call and so lets go of the nodes before the window is
        // closed.
        auto selected = [&] {
            std::vector<std::string> paths;
            XiHandleArray nodes(10);
            tree->RootNode().CollectSelected(nodes);
            for (int32_t i = 0; i < nodes.GetCount(); ++i) {
                XiString path;
                nodes.AtAs<Node>(i)->GetPath(path, true);
                paths.emplace_back(path.c_str());
            }
            return paths;
        };
        Node* second = tree->RootNode().ChildNodeAt(1);
        // Looks up the place of the text element, since a row also has other elements, such as the
        // box, before it.
        int32_t text = 0;
        for (int32_t i = 0; i < second->GetElementCount(); ++i)
            if (second->ElementAt(i)->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
                text = i;
        const XiRect box = second->ElementBox(text, second->GetRect());
        const XiRect area = tree->GetVisibleArea();
        // XiPoint takes the vertical value first. The box is in the rows' own coordinates, so the
        // corner of the visible area is added and the scroll taken off: a box from 20 to 36 with
        // the area at 4 and a scroll of 10 gives 28 + 4 - 10 = 22.
        const XiPoint at{(box.top + box.bottom) / 2 + area.top - tree->GetPaneScroll(),
                         (box.left + box.right) / 2 + area.left - tree->GetHorizontalScroll()};
        GroupProbe::runs = 0;
        // Press and release lie on the same point, which makes them a click. Both go through the
        // tree's handlers, which have to find the node by the point.
        XiMouseEvent press(at, false, false, 0, 0), release(at, false, false, 0, 0);
        (void)tree->OnMouseDown(press);
        (void)tree->OnMouseUp(release);
        EXPECT_EQ(tree->GetFocusNode(), second);
        EXPECT_EQ(currentId(), 2) << "the click made the row's record current";
        EXPECT_EQ(selected(), (std::vector<std::string>{"/2"}));
        EXPECT_EQ(GroupProbe::runs, 1) << "the click ran the select action once";

        // The key starts from the focus that the click set on the second row. Without it there
        // would be no row from which to go down to the third.
        XiKeyEvent down;
        down.key = 302;
        (void)tree->OnChar(XiHandle<XiControlImp>(tree), down);
        EXPECT_EQ(currentId(), 3) << "Down made the next row's record current";
        EXPECT_EQ(selected(), (std::vector<std::string>{"/3"}));
        // The count goes on from the click: 1 before, 2 now. A second run for the row that was
        // left would make it 3.
        EXPECT_EQ(GroupProbe::runs, 2) << "Down ran the select action once";
        XiHandle<Node> running;
        tree->GetRunningNode(running);
        EXPECT_TRUE(running.IsEmpty());
        CloseWindow();
    }
}

// Selecting by a path pattern asks each match whether it may join, as a
// click does: without multiple selection one node stays selected.
TEST_F(TreeV1Test, APatternSelectsOnlyTheNodesThatMayBeSelectedTogether) {
    InsertGroups({1, 2, 3});
    struct Case {
        const char* name;
        bool multiple;
        size_t selected;
    } cases[] = {{"multiple selection takes every row", true, 3}, {"single selection takes one", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvTreeImp* tree =
            ShowTree({DFlag(3625, c.multiple), DatabaseNode("Groups", XiExpr(), {DFlag(3625, true)})});
        ASSERT_NE(tree, nullptr);
        tree->SelectNodesByPath(XiString("/*"), true, XiPathDepth::kFromTop);
        XiHandleArray nodes(10);
        tree->RootNode().CollectSelected(nodes);
        EXPECT_EQ(static_cast<size_t>(nodes.GetCount()), c.selected);
        // The selection is known in two places, as a state of the nodes and as a list of the
        // control. Both have to give the same number after a selection by pattern.
        EXPECT_EQ(tree->GetSelection().GetCount(), nodes.GetCount()) << "the control's list agrees";
        // The handles are dropped before the window closes, because the array would otherwise
        // outlive the tree.
        nodes.RemoveAll();
        CloseWindow();
    }
}

// The statements' walk over the selection: the head first, then each
// next one, and empty past the end however often it is asked.
TEST_F(TreeV1Test, TheSelectionIsWalkedFromItsHeadAndEndsEmpty) {
    InsertGroups({1, 2, 3});
    XiCvTreeImp* tree = ShowTree({DFlag(3625, true), DatabaseNode("Groups", XiExpr(), {DFlag(3625, true)})});
    ASSERT_NE(tree, nullptr);
    // The rows 1 and 3 are selected and 2 is left out, so a walk that simply went to the next row
    // would be noticed.
    for (const char* path : {"/1", "/3"}) {
        XiHandle<Node> node;
        tree->FindNodeByPath(node, XiString(path), XiPathDepth::kFromTop);
        ASSERT_TRUE(node.IsSet()) << path;
        node->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    }
    // Collecting takes up the selection and puts the walk on its head, "/1". The first step
    // therefore gives "/3" and not the head again.
    ASSERT_TRUE(tree->CollectSelectedNodes());
    EXPECT_EQ(tree->GetCollectedCount(), 2);
    std::vector<std::string> walked;
    // Three steps for two nodes: one to the second node and two past the end, to see that asking
    // again does not start the walk over.
    for (int step = 0; step < 3; ++step) {
        XiHandle<Node> next;
        tree->NextCollectedNode(next);
        XiString path;
        if (next.IsSet())
            next->GetPath(path, true);
        walked.emplace_back(next.IsSet() ? path.c_str() : "none");
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"/3", "none", "none"}));
    XiHandle<Node> running;
    tree->GetRunningNode(running);
    EXPECT_TRUE(running.IsEmpty()) << "no current node outside a node's action";
}

// A change outside the view's order reaches the shown node in place.
TEST_F(TreeV1Test, AnUpdatedRecordShowsItsNewValuesInTheSameNode) {
    InsertGroups({1, 2});
    // The key comes from Groups.Id and the text from Groups.Name. The update changes the name
    // alone, so the path "/2" still finds the row while its text is new.
    XiCvTreeImp* tree = ShowTree({DComp(
        3608, {DComp(3152, {DName(2033, "Groups")}), DId(3024, "Groups.Id"), DId(3000, "Groups.Name")})});
    ASSERT_NE(tree, nullptr);
    XiHandle<Node> before;
    tree->FindNodeByPath(before, XiString("/2"), XiPathDepth::kFromTop);
    ASSERT_TRUE(before.IsSet());
    // The old version has no name, as the record was inserted, and the new one is called "Two".
    // The order of the view does not depend on it, so the node has no reason to move.
    ASSERT_TRUE(
        Committed([&] { return groups->UpdateRecord(*GroupRecord(2, nullptr), *GroupRecord(2, "Two")); }));
    XiHandle<Node> after;
    tree->FindNodeByPath(after, XiString("/2"), XiPathDepth::kFromTop);
    EXPECT_EQ(after.Get(), before.Get());
    const XiHandle<XiNodeElementImp> text = before->FindTextElement();
    ASSERT_TRUE(text.IsSet());
    EXPECT_STREQ(static_cast<XiNodeTextElementImp&>(*text).GetText().c_str(), "Two");
}

// Keys on the focus node A (click action, text-click action, children with
// the shortcuts "x" and "y").
TEST_F(TreeV1Test, KeysRunTheFocusNodesActionsAndPickChildrenByShortcut) {
    // Two actions and two children on one node: 3026 is run by Enter and 3610 by Space. The
    // children carry their shortcuts and no action, so a pick by shortcut does not count as a run.
    XiCvTreeImp* tree =
        ShowTree({ActionNode("A", {DComp(3026, {}), DComp(3610, {}), ActionNode("B", {DStr(3935, "x")}),
                                   ActionNode("C", {DStr(3935, "y")})})});
    ASSERT_NE(tree, nullptr);
    XiHandle<Node> a;
    tree->FindNodeByPath(a, XiString("/A"), XiPathDepth::kFromTop);
    ASSERT_TRUE(a.IsSet());
    a->SetExpanded(true);
    // The answer tells whether the key is passed on. Enter and Space are used up by the action; a
    // shortcut moves the focus and is still passed on.
    struct Case {
        const char* name;
        int32_t key;
        bool answer; // true: the key goes on
        int runs;    // actions run
        const char* focus;
    } cases[] = {
        {"Enter runs the click action", 13, false, 1, "/A"},
        {"Space runs the text-click action", 32, false, 1, "/A"},
        {"Tab goes on untouched", 9, true, 0, "/A"},
        {"Shift+Tab goes on untouched", 315, true, 0, "/A"},
        {"a shortcut picks its child", 'y', true, 0, "/A/C"},
        {"a character without a child changes nothing", 'q', true, 0, "/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the focus back to A for each case, since the shortcut case leaves it on C.
        tree->SetFocusNode(a, true);
        GroupProbe::runs = 0;
        XiKeyEvent key;
        key.key = c.key;
        EXPECT_EQ(tree->OnChar(XiHandle<XiControlImp>(tree), key), c.answer);
        EXPECT_EQ(GroupProbe::runs, c.runs);
        // Stays empty when no node has the focus, which then fails against the expected path.
        XiString focus;
        if (tree->GetFocusNode())
            tree->GetFocusNode()->GetPath(focus, true);
        EXPECT_STREQ(focus.c_str(), c.focus);
    }
    XiHandle<Node> running;
    tree->GetRunningNode(running);
    EXPECT_TRUE(running.IsEmpty()) << "the current node goes when its action ends";
}

// Presses and releases on the rows of A (a click action) and of B (none),
// both with a child; points are the middles of the rows' elements.
TEST_F(TreeV1Test, APressOnTheBoxNeverClicksAndAClickOpensOnlyNodesWithoutActions) {
    // A has a click action and a child, B a child and no action, and C an action with a text
    // button. A release on C's text after a press on the button shows that the press decides.
    XiCvTreeImp* tree =
        ShowTree({ActionNode("A", {DComp(3026, {}), ActionNode("A1")}), ActionNode("B", {ActionNode("B1")}),
                  ActionNode("C", {DComp(3026, {}), DComp(3115, {DStr(3000, "Go"), DComp(3294, {})})})});
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    enum Where { kBox, kText, kButton };
    // "toggles" is meant against the state just before the case. The cases share one tree, and the
    // first already opens or closes A, so a fixed state could not be expected.
    struct Case {
        const char* name;
        const char* node;
        Where press, release;
        int runs;
        bool toggles;
    } cases[] = {
        {"a press on the box never clicks", "/A", kBox, kText, 0, true},
        {"a press elsewhere released on the box clicks", "/A", kText, kBox, 1, false},
        {"a node with a click action does not open on a click", "/A", kText, kText, 1, false},
        {"a node without actions opens on a click", "/B", kText, kText, 0, true},
        {"a press on the text button never clicks", "/C", kButton, kText, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<Node> node;
        tree->FindNodeByPath(node, XiString(c.node), XiPathDepth::kFromTop);
        ASSERT_TRUE(node.IsSet());
        // The box is the element at index 0, so the search is left out for it. Text and button are
        // told apart because the button is compared as an object with the one the node gives.
        auto at = [&](Where where) {
            int32_t index = 0;
            for (int32_t i = 0; i < node->GetElementCount() && where != kBox; ++i)
                if (where == kText ? node->ElementAt(i)->IsKindOf(XiNodeTextElementImp::StaticTypeId())
                                   : node->ElementAt(i) == node->FindTextButtonElement().Get())
                    index = i;
            const XiRect box = node->ElementBox(index, node->GetRect());
            // The node's own handlers are called here and take points in the rows' coordinates. So
            // neither the visible area nor the scroll is added, unlike for calls of the tree's
            // handlers.
            return XiPoint{(box.top + box.bottom) / 2, (box.left + box.right) / 2};
        };
        GroupProbe::runs = 0;
        // Read before the press, because either of the two events may change it.
        const bool open = node->IsExpanded();
        XiMouseEvent press(at(c.press), false, false, 0, 0);
        XiMouseEvent release(at(c.release), false, false, 0, 0);
        (void)node->OnMouseDown(XiHierControlHandle(tree), press);
        node->OnMouseUp(XiHierControlHandle(tree), release);
        EXPECT_EQ(GroupProbe::runs, c.runs);
        EXPECT_EQ(node->IsExpanded(), c.toggles ? !open : open);
    }
}

// The menu key and the popup button's release: the focus node's own menu
// (A names "Node"), else the tree's ("Tree"); neither, no menu at all.
TEST_F(TreeV1Test, PopupMenusAreTheFocusNodesElseTheTreesElseNone) {
    // Records the menus shown instead of leaving the test to wait for a user, and lives as long as
    // all the cases do.
    popuptest::PopupMenus menus;
    // The search for a menu goes from the node to the tree. "answer" is checked for the key alone,
    // where it is true only if the tree showed its own menu; the mouse cases carry false there
    // without using it.
    struct Case {
        const char* name;
        bool treeMenu;
        const char* node; // the focus node, or the node pressed with the popup button
        bool mouse;
        std::vector<std::string> shown;
        bool answer; // of the menu key: true when the tree showed its own
    } cases[] = {
        {"the key on a node with a menu", true, "/A", false, {"Node for 5"}, false},
        {"the key on a node without one", true, "/B", false, {"Tree for 5"}, true},
        {"the key with no node or tree menu", false, "/B", false, {}, false},
        {"the popup button on a node with a menu", true, "/A", true, {"Node for 5"}, false},
        {"the popup button on a node without one", true, "/B", true, {"Tree for 5"}, false},
        {"the popup button with no node, tree or window menu", false, "/B", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree's menu is named with the same keyword as a node's, but at the top level beside
        // the nodes. It is appended only for the cases that want it.
        std::vector<Def> definition = {ActionNode("A", {DName(3627, "Node")}), ActionNode("B")};
        if (c.treeMenu)
            definition.push_back(DName(3627, "Tree"));
        XiCvTreeImp* tree = ShowTree(definition);
        ASSERT_NE(tree, nullptr);
        tree->Relayout();
        XiHandle<Node> node;
        tree->FindNodeByPath(node, XiString(c.node), XiPathDepth::kFromTop);
        ASSERT_TRUE(node.IsSet());
        (void)menus.Take();
        // The mouse cases need a point on the node and a press before the release; the key goes by
        // the focus, which is set directly.
        if (c.mouse) {
            // The middle of the node's text, in the window's units.
            int32_t index = 0;
            for (int32_t i = 0; i < node->GetElementCount(); ++i)
                if (node->ElementAt(i)->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
                    index = i;
            const XiRect box = node->ElementBox(index, node->GetRect());
            const XiRect area = tree->GetVisibleArea();
            const XiPoint at{(box.top + box.bottom) / 2 + area.top - tree->GetPaneScroll(),
                             (box.left + box.right) / 2 + area.left - tree->GetHorizontalScroll()};
            constexpr int16_t kPopupButton = 1;
            XiMouseEvent press(at, false, false, kPopupButton, 0);
            XiMouseEvent release(at, false, false, kPopupButton, 0);
            (void)tree->OnMouseDown(press);
            (void)tree->OnMouseUp(release);
        } else {
            tree->SetFocusNode(node, true);
            EXPECT_EQ(tree->OnContextMenu(), c.answer);
        }
        EXPECT_EQ(popuptest::NamedShowings(menus), c.shown);
        CloseWindow();
    }
}

// A's click action changes the variable that B's text shows and reports the
// change while the mouse handler still runs.
TEST_F(TreeV1Test, AChangeDuringAClickIsAppliedWhenTheHandlerEnds) {
    // The action is on A and the text that changes is on B, so the click and its effect do not
    // touch the same node.
    XiCvTreeImp* tree = ShowTree({ActionNode("A", {DComp(3026, {})}), DComp(3607, {DId(3000, "Label")})},
                                 {{"Label", XiValue("before")}});
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    XiHandle<Node> a(tree->RootNode().ChildNodeAt(0));
    Node* b = tree->RootNode().ChildNodeAt(1);
    auto textOfB = [&] {
        return std::string(static_cast<XiNodeTextElementImp&>(*b->FindTextElement()).GetText().c_str());
    };
    // -1 shows that the action did not run at all, which a 0 from the queue would hide.
    int queuedDuring = -1;
    std::string shownDuring;
    // Runs inside A's click action, that is, while the tree's mouse handler is still at work. It
    // holds references to locals of this test, so it is taken out again below before they end.
    GroupProbe::during = [&] {
        ValueOf(window->GetContext(), "Label").AssignValue(XiValue("after"));
        XiHandleArray changes(10);
        changes.Append(window->GetContext());
        // The report comes in the middle of the handler and is put in the queue: the count is 1,
        // and B still shows "before".
        tree->DataChanged(changes);
        queuedDuring = tree->GetQueuedChangeCount();
        shownDuring = textOfB();
    };
    // The middle of A's text, in the window.
    const XiRect area = tree->GetVisibleArea();
    int32_t text = 0;
    for (int32_t i = 0; i < a->GetElementCount(); ++i)
        if (a->ElementAt(i)->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
            text = i;
    const XiRect box = a->ElementBox(text, a->GetRect());
    const XiPoint at{(box.top + box.bottom) / 2 + area.top - tree->GetPaneScroll(),
                     (box.left + box.right) / 2 + area.left - tree->GetHorizontalScroll()};
    GroupProbe::runs = 0;
    XiMouseEvent press(at, false, false, 0, 0), release(at, false, false, 0, 0);
    (void)tree->OnMouseDown(press);
    (void)tree->OnMouseUp(release);
    // The function must not outlive the locals it refers to, and a later test that runs an action
    // must not call it.
    GroupProbe::during = nullptr;
    EXPECT_EQ(GroupProbe::runs, 1);
    EXPECT_EQ(queuedDuring, 1) << "the change waited for the handler";
    EXPECT_EQ(shownDuring, "before");
    // Nobody called EndDeferChanges here: the handler applied the queue itself when it ended.
    EXPECT_EQ(tree->GetQueuedChangeCount(), 0);
    EXPECT_EQ(textOfB(), "after");
}

// A release that arrives while another handler runs is kept and replayed
// once at the end of the next outermost press or move; a nested press
// does nothing.
TEST_F(TreeV1Test, AReleaseDuringAHandlerIsReplayedOnceAfterIt) {
    // A has a click action and no children, so the number of runs is the whole result of a click.
    XiCvTreeImp* tree = ShowTree({ActionNode("A", {DComp(3026, {})})});
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    XiHandle<Node> a(tree->RootNode().ChildNodeAt(0));
    const XiRect area = tree->GetVisibleArea();
    int32_t text = 0;
    for (int32_t i = 0; i < a->GetElementCount(); ++i)
        if (a->ElementAt(i)->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
            text = i;
    const XiRect box = a->ElementBox(text, a->GetRect());
    const XiPoint at{(box.top + box.bottom) / 2 + area.top - tree->GetPaneScroll(),
                     (box.left + box.right) / 2 + area.left - tree->GetHorizontalScroll()};
    GroupProbe::runs = 0;
    // All three events lie on A's text, so the replayed release fits the first press and makes a
    // click.
    XiMouseEvent press(at, false, false, 0, 0), release(at, false, false, 0, 0), move(at, false, false, 0, 0);
    (void)tree->OnMouseDown(press);
    // Stands in for a handler that is still running: it opens the same bracket, so the press and
    // the release below count as nested.
    ASSERT_TRUE(tree->BeginDeferChanges()); // a handler of the tree runs
    EXPECT_TRUE(tree->OnMouseDown(press)) << "a nested press answers at once";
    EXPECT_FALSE(tree->OnMouseUp(release)) << "the release waits";
    // Ending the bracket applies queued changes but does not replay the release. That waits for
    // the next outermost handler, hence no run yet.
    tree->EndDeferChanges();
    EXPECT_EQ(GroupProbe::runs, 0);
    (void)tree->OnMouseMove(move);
    EXPECT_EQ(GroupProbe::runs, 1) << "the move's end replayed the release: a click";
    (void)tree->OnMouseMove(move);
    // The replayed release is used up. If it were kept, each further move would click again.
    EXPECT_EQ(GroupProbe::runs, 1) << "replayed once only";
}

// A double click on a node's expand box opens or closes that node once;
// one beside the box leaves it as it was.
TEST_F(TreeV1Test, ADoubleClickOnTheBoxTogglesItsNode) {
    XiCvTreeImp* tree = ShowTree({ActionNode("A", {ActionNode("A1")}), ActionNode("B")});
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    XiHandle<Node> a(tree->RootNode().ChildNodeAt(0)), b(tree->RootNode().ChildNodeAt(1));
    const XiRect area = tree->GetVisibleArea();
    // Turns the middle of one element into a window point. The element is given by index, 0 being
    // the box, so the same helper serves the box of A and the text of B.
    auto windowPoint = [&](const Node& node, int32_t element) {
        const XiRect box = node.ElementBox(element, node.GetRect());
        return XiPoint{(box.top + box.bottom) / 2 + area.top - tree->GetPaneScroll(),
                       (box.left + box.right) / 2 + area.left - tree->GetHorizontalScroll()};
    };
    // The test goes by the state found and not by a fixed one; the second double click has to
    // bring it back.
    const bool open = a->IsExpanded();
    XiMouseEvent onBox(windowPoint(*a, 0), false, false, 0, 0);
    EXPECT_TRUE(tree->OnMouseDoubleClick(onBox));
    EXPECT_EQ(a->IsExpanded(), !open);
    EXPECT_TRUE(tree->OnMouseDoubleClick(onBox));
    EXPECT_EQ(a->IsExpanded(), open);
    const bool bOpen = b->IsExpanded();
    // B's last element lies beside its box. The double click there must not change the node,
    // whatever it answers.
    XiMouseEvent onText(windowPoint(*b, b->GetElementCount() - 1), false, false, 0, 0);
    (void)tree->OnMouseDoubleClick(onText);
    EXPECT_EQ(b->IsExpanded(), bOpen);
}

// With the clipped-tip flag a resize gives the nodes whose text it cuts off
// their full text as tip and takes it from those it shows whole again;
// without the flag no tip follows the size.
// The pointer over A shows A's hint as it stands at that moment; over B,
// which has none, the hover text is left as it was.
TEST_F(TreeV1Test, ThePointerOverANodeShowsItsHint) {
    XiCvTreeImp* tree =
        ShowTree({ActionNode("A", {DId(3597, "Hint")}), ActionNode("B")}, {{"Hint", XiValue("about A")}});
    ASSERT_NE(tree, nullptr);
    tree->Relayout();
    // Moves the pointer to the middle of the node's row, 40 units from the left edge of the area,
    // and gives the hover text afterwards. The row is enough for this; no certain element has to
    // be hit.
    auto over = [&](const char* path) {
        XiHandle<Node> node;
        tree->FindNodeByPath(node, XiString(path), XiPathDepth::kFromTop);
        EXPECT_TRUE(node.IsSet()) << path;
        const XiRect area = tree->GetVisibleArea();
        const XiRect& row = node->GetRect();
        XiMouseEvent move(XiPoint{(row.top + row.bottom) / 2 + area.top - tree->GetPaneScroll(),
                                  area.left + 40 - tree->GetHorizontalScroll()},
                          false, false, 0, 0);
        // The hover text is read back from the class and not from this event, so it would carry
        // over from one move to the next. It is set to a known word first, which then shows
        // whether the move wrote anything.
        move.SetHoverText(XiString("before"));
        (void)tree->OnMouseMove(move);
        return std::string(XiMouseEvent::GetHoverText().c_str());
    };
    EXPECT_EQ(over("/A"), "about A");
    // The variable changes without a DataChanged call. That the next move shows "changed" proves
    // that the hint is evaluated at the move and not kept.
    ValueOf(window->GetContext(), "Hint").AssignValue(XiValue("changed"));
    EXPECT_EQ(over("/A"), "changed") << "evaluated at each move";
    EXPECT_EQ(over("/B"), "before") << "a node without hint leaves the text alone";
}

TEST_F(TreeV1Test, AResizeGivesCutOffTextsTheirTip) {
    const char* longText = "a text much longer than the narrow tree is wide";
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag ? "with the flag" : "without it");
        XiCvTreeImp* tree = ShowTree({DFlag(3677, flag), ActionNode(longText), ActionNode("short")});
        ASSERT_NE(tree, nullptr);
        Node& root = tree->RootNode();
        // The original rectangle is kept so that top, left and bottom stay the same and the width
        // alone changes.
        XiRect wide;
        tree->GetRect(wide);
        // The rectangle is given as top, left, bottom, right, so the tree becomes 120 wide. The
        // long text no longer fits and the short one still does, which is why only the first node
        // may get a tip, and only with the flag.
        tree->SetRect(XiRect{wide.top, wide.left, wide.bottom, wide.left + 120}, false);
        EXPECT_STREQ(root.ChildNodeAt(0)->GetTipText().c_str(), flag ? longText : "");
        EXPECT_STREQ(root.ChildNodeAt(1)->GetTipText().c_str(), "");
        // At a width of 1000 the long text fits again. Its tip has to go then, and not just when
        // the text changes.
        tree->SetRect(XiRect{wide.top, wide.left, wide.bottom, wide.left + 1000}, false);
        EXPECT_STREQ(root.ChildNodeAt(0)->GetTipText().c_str(), "");
        CloseWindow();
    }
}

TEST(TreeExpressionBitmapTest, AConditionWithoutAValueDoesNotHold) {
    auto scope = XiMake<XiResVariableContextImp>();
    ASSERT_TRUE(scope->AddVariable(XiMake<XiResVariableImp>(XiString("On"), XiValue(true)), false));
    // Made from a Boolean and then set to null, so the variable exists and can be bound but has no
    // value.
    XiValue missing(true);
    missing->SetNull(true);
    ASSERT_TRUE(scope->AddVariable(XiMake<XiResVariableImp>(XiString("Unknown"), missing), false));
    struct Case {
        const char* name;
        const char* condition;
        bool holds;
    } cases[] = {{"true", "On", true}, {"null", "Unknown", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The condition is an expression over the variable alone, without a tree or a window; the
        // context gives both the names for binding and the values for the test.
        XiCvTreeExpressionBitmapImp bitmap(XiMake<XiBitmapImp>(), Id(c.condition));
        // Binding has to succeed for both variables, the null one included. The false in the
        // second case then comes from the missing value and not from a name that was not found.
        ASSERT_TRUE(bitmap.Bind(XiResScope(scope)));
        EXPECT_EQ(bitmap.Test(XiExprContext(scope)), c.holds);
    }
}

} // namespace
