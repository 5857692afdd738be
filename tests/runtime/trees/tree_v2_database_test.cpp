// The self-drawn tree's database nodes over a file database: rows per
// record, nested and recursive nodes, paths named by records, table
// changes reaching the shown rows, and the dragging of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/runtime/trees/tree_v2_fixture.h"
#include "tests/runtime/windows/drag_capture.h"
#include "xi/classes/event_records.h"

namespace {

using namespace treev2test;
// The row of a tree, not the record row of the first generation's fixture.
using treev2test::Row;

// A path search from the place of a start path, and the path it finds
// (empty when none).
struct PathFind {
    const char* start;
    const char* pattern;
    bool partial; // the pattern may match at any depth
    const char* found;
};

template <size_t N> void ExpectFinds(XiCvTreeV2Imp& tree, const PathFind (&finds)[N]) {
    for (const PathFind& f : finds) {
        SCOPED_TRACE(std::string(f.start) + " " + f.pattern);
        const XiPathDepth depth = f.partial ? XiPathDepth::kAnyDepth : XiPathDepth::kFromTop;
        EXPECT_STREQ(tree.FindNodePath(XiString(f.start), XiString(f.pattern), depth).c_str(), f.found);
    }
}

TEST_F(SelfDrawnDatabaseTest, ATopLevelDatabaseNodeShowsOneRowPerRecordOfItsView) {
    InsertGroups({3, 1, 2});
    XiCvTreeV2Imp* tree = ShowV2({DatabaseNode("Groups", XiExpr(), {DFlag(3625)})});
    ASSERT_NE(tree, nullptr);
    auto* groups = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0));
    ASSERT_EQ(tree->GetRowCount(), 3);
    EXPECT_EQ(groups->GetInstanceEnds(), std::vector<int32_t>{3});
    std::vector<std::string> texts;
    for (int32_t r = 0; r < 3; ++r)
        texts.push_back(TextOf(*Row(*tree, r)));
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3"})) << "in key order";
    // A row's place is found again from its record's key after a rebuild.
    XiHandle<XiCvTreeDisplayNodeImp> second = Row(*tree, 1);
    second->AddKeep();
    tree->MarkRowsDirty();
    tree->RefreshRows();
    EXPECT_EQ(second->ViewIndex()->GetPosition(), 1);
    EXPECT_GT(second->GetKeepCount(), 0) << "not discarded";
    second->ReleaseKeep();
}

// The inner node's filter names the outer node's record: each group shows
// its own nodes, with the instance ends that sqlite3's GROUP BY counts give.
TEST_F(SelfDrawnDatabaseTest, NestedNodesFilterByTheirParentsRecord) {
    InsertGroups({1, 2, 3});
    const std::vector<treetest::Row> rows = {{11, 1}, {12, 1}, {31, 3}, {21, 2}, {13, 1}};
    InsertNodes(rows);
    XiCvTreeV2Imp* tree = ShowV2(
        {DatabaseNode("Groups", XiExpr(), {DatabaseNode("Nodes", Id("Nodes.Parent") == Id("Groups.Id"))})});
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(MessagesOf(*readErrors).empty()) << "the filter finds the enclosing record";
    auto* outer = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0));
    auto* inner = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(*outer, 0));
    EXPECT_EQ(outer->GetInstanceEnds(), std::vector<int32_t>{3});
    std::vector<std::string> ends;
    for (int32_t end : inner->GetInstanceEnds())
        ends.push_back(std::to_string(end));
    EXPECT_EQ(ends, Sqlite(rows, "SELECT SUM(COUNT(*)) OVER (ORDER BY parent) FROM n GROUP BY parent;"));
    tree->SetStateByPath(XiString(), 0, true, XiPathDepth::kFromTop);
    tree->RefreshRows();
    std::vector<std::string> ours;
    for (int32_t r = 0; r < tree->GetRowCount(); ++r)
        ours.push_back(TextOf(*Row(*tree, r)));
    EXPECT_EQ(ours, Sqlite(rows, "SELECT t FROM (SELECT parent t, parent k, 0 s FROM n GROUP BY parent "
                                 "UNION ALL SELECT id, parent, 1 FROM n) ORDER BY k, s, t;"));
}

// The path statements walk the places of every record, rows expanded or
// not: each place is named by its own record and those of its parent rows,
// also where the walk climbs from the last record of one group to the next
// group, and the row a statement keeps shows the record its path names.
TEST_F(SelfDrawnDatabaseTest, PathOperationsNameEachPlaceByItsRecords) {
    InsertGroups({1, 2, 3});
    InsertNodes({{11, 1}, {12, 1}, {31, 3}, {21, 2}, {13, 1}});
    XiCvTreeV2Imp* tree = ShowV2(
        {DatabaseNode("Groups", XiExpr(), {DatabaseNode("Nodes", Id("Nodes.Parent") == Id("Groups.Id"))})});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetRowCount(), 3) << "the groups, closed";
    const PathFind finds[] = {
        {"", "/*/21", false, "/2/21"}, {"/1/13", "/*/*", false, "/2/21"}, {"/2/21", "/*/*", false, "/3/31"},
        {"", "31", true, "/3/31"},     {"/1", "/*", false, "/2"},         {"", "/*/4*", false, ""},
        {"", "/3/31/*", false, ""},    {"/3/31", "*", true, ""},
    };
    ExpectFinds(*tree, finds);
    tree->SelectByPath(XiString("/*/31"), XiPathDepth::kFromTop);
    EXPECT_STREQ(tree->SelectedNodeName().c_str(), "/3/31");
    XiHandleArray selected(10);
    tree->CollectSelected(selected);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(TextOf(*selected.AtAs<XiCvTreeDisplayNodeImp>(0)), "31");
    ASSERT_TRUE(tree->FocusByPath(XiString("/1/12"), XiPathDepth::kFromTop));
    ASSERT_NE(tree->GetFocusRow(), nullptr);
    EXPECT_EQ(TextOf(*tree->GetFocusRow()), "12");
    tree->SetStateByPath(XiString("/2"), 0, true, XiPathDepth::kFromTop);
    tree->RefreshRows();
    std::vector<std::string> shown;
    for (int32_t r = 0; r < tree->GetRowCount(); ++r)
        shown.push_back(TextOf(*Row(*tree, r)));
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "11", "12", "13", "2", "21", "3"}))
        << "the focus opened the first group, the statement the second";
}

// A recursive node over Nodes: the roots are the view's records, each
// record's children those whose parent is its id.
Def RecursiveNodes(const XiExpr& roots) {
    return DatabaseNode("Nodes", roots,
                        {DComp(3897, {DExpr(3142, Id("Nodes.Parent") == Id("Up.Id")), DName(3898, "Up")})});
}

// Every row's text, all rows expanded.
std::vector<std::string> AllRowsOpen(XiCvTreeV2Imp& tree) {
    tree.RefreshRows();
    tree.SetStateByPath(XiString(), 100, true, XiPathDepth::kFromTop);
    std::vector<std::string> texts;
    for (int32_t r = 0; r < tree.GetRowCount(); ++r)
        texts.push_back(TextOf(*Row(tree, r)));
    return texts;
}

int32_t Levels(XiCvTreeScriptNodeV2Imp& node) {
    return node.GetChildCount() == 0 ? 1 : 1 + Levels(*NodeChild(node, 0));
}

TEST_F(SelfDrawnDatabaseTest, RecursiveNodesGrowOneLevelPerGenerationOfRecords) {
    // The two cases share the table: their ids keep them apart.
    struct Case {
        const char* name;
        std::vector<treetest::Row> rows;
        XiExpr roots;
        const char* sqlRoots;
        int32_t levels;
    } cases[] = {
        {"a tree",
         {{11, 0}, {12, 11}, {13, 11}, {14, 12}, {15, 14}, {16, 13}, {17, 0}},
         Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0})),
         "parent = 0",
         5},
        {"cycles and a record that is its own parent",
         {{1, 2}, {2, 1}, {3, 3}, {4, 1}},
         Id("Nodes.Id") < XiExpr(XiValue(int32_t{10})),
         "id < 10",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsertNodes(c.rows);
        XiCvTreeV2Imp* tree = ShowV2({RecursiveNodes(c.roots)});
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(MessagesOf(*readErrors).empty());
        // A record that repeats one of the levels above it has no children.
        const std::vector<std::string> expected = Sqlite(
            c.rows,
            std::string("WITH RECURSIVE t(id, path, stop) AS (SELECT id, '/' || id || '/', 0 FROM n WHERE ") +
                c.sqlRoots +
                " UNION ALL SELECT n.id, t.path || n.id || '/', instr(t.path, '/' || n.id || '/') > 0 "
                "FROM n JOIN t ON n.parent = t.id WHERE t.stop = 0) SELECT id FROM t ORDER BY path;");
        ASSERT_FALSE(expected.empty()) << "sqlite3 gave no rows";
        EXPECT_EQ(AllRowsOpen(*tree), expected);
        // The last level has no records and grows no further one.
        EXPECT_EQ(Levels(*NodeChild(tree->RootNode(), 0)), c.levels);
        CloseWindow();
    }
}

// The levels of a recursive node share their argument rows: each place of
// a path walk is named by its own record and those of the levels above,
// closed rows too, also for a record another writer adds after the tree
// was shown.
TEST_F(SelfDrawnDatabaseTest, PathOperationsNameEachLevelOfARecursiveNode) {
    InsertNodes({{11, 0}, {12, 11}, {13, 11}, {14, 12}, {17, 0}});
    XiCvTreeV2Imp* tree = ShowV2({RecursiveNodes(Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0})))});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetRowCount(), 2) << "the roots, closed";
    InsertNodes({{15, 14}});
    tree->RefreshRows();
    const PathFind finds[] = {
        {"", "/*/*/14", false, "/11/12/14"},
        {"", "15", true, "/11/12/14/15"},
        {"/11/12", "/*/*", false, "/11/13"},
        {"", "/1?/1*", false, "/11/12"},
        {"/11/13", "/*", false, "/17"},
        {"", "/*/*/*/*/*", false, ""},
        {"", "/17/*", false, ""},
        {"/11", "1*", true, "/11/12"},
        {"", "/*/1*/*4", false, "/11/12/14"},
    };
    ExpectFinds(*tree, finds);
    tree->SelectByPath(XiString("/*/13"), XiPathDepth::kFromTop);
    EXPECT_STREQ(tree->SelectedNodeName().c_str(), "/11/13");
    ASSERT_TRUE(tree->FocusByPath(XiString("/11/12/14/15"), XiPathDepth::kFromTop));
    ASSERT_NE(tree->GetFocusRow(), nullptr);
    EXPECT_EQ(TextOf(*tree->GetFocusRow()), "15");
}

TEST_F(SelfDrawnDatabaseTest, ARecursiveNodeOverAnEmptyViewGrowsItsNextLevelWhenRecordsAppear) {
    XiCvTreeV2Imp* tree = ShowV2({RecursiveNodes(XiExpr())});
    ASSERT_NE(tree, nullptr);
    auto* top = NodeChild(tree->RootNode(), 0);
    tree->RefreshRows();
    EXPECT_EQ(top->GetChildCount(), 0);
    InsertNodes({{1, 0}});
    tree->RefreshRows();
    ASSERT_EQ(top->GetChildCount(), 1);
    EXPECT_EQ(NodeChild(*top, 0)->GetChildCount(), 0) << "the next level has no records: no further level";
    InsertNodes({{2, 0}});
    tree->RefreshRows();
    EXPECT_EQ(top->GetChildCount(), 1) << "exactly one next level";
    EXPECT_EQ(AllRowsOpen(*tree), (std::vector<std::string>{"1", "2"}));
}

// Changes that arrive from the table while the tree shows rows: after the
// next rebuild the rows are those sqlite3 gives for the changed records.
TEST_F(SelfDrawnDatabaseTest, TableChangesReachTheShownRows) {
    InsertGroups({1, 2, 3});
    std::vector<treetest::Row> rows = {{11, 1}, {12, 1}, {31, 3}, {21, 2}};
    InsertNodes(rows);
    XiCvTreeV2Imp* tree = ShowV2(
        {DatabaseNode("Groups", XiExpr(), {DatabaseNode("Nodes", Id("Nodes.Parent") == Id("Groups.Id"))})});
    ASSERT_NE(tree, nullptr);
    tree->SetStateByPath(XiString(), 0, true, XiPathDepth::kFromTop);
    struct Step {
        const char* name;
        std::function<void()> change;
        std::function<void()> mirror; // the same change to the rows sqlite3 reads
    } steps[] = {
        {"a record inserted under the second group",
         [&] { ASSERT_TRUE(nodes->InsertRecord(*NodeRecord(22, 2), false)); },
         [&] {
             rows.push_back({22, 2});
         }},
        {"a record deleted", [&] { ASSERT_TRUE(nodes->DeleteRecord(*NodeRecord(31, 3), XiHandleBase())); },
         [&] { std::erase_if(rows, [](const treetest::Row& r) { return r.id == 31; }); }},
        {"a record moved to another group",
         [&] {
             XiDbRow moved = NodeRecord(11, 3);
             ASSERT_TRUE(nodes->UpdateRecord(*NodeRecord(11, 1), *moved));
         },
         [&] {
             for (treetest::Row& r : rows)
                 if (r.id == 11)
                     r.parent = 3;
         }},
    };
    for (Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(shop->BeginTransaction(false));
        step.change();
        ASSERT_TRUE(shop->EndTransaction(true));
        step.mirror();
        plat::PumpUntilIdle();
        tree->RefreshRows();
        std::vector<std::string> ours;
        for (int32_t r = 0; r < tree->GetRowCount(); ++r)
            ours.push_back(TextOf(*Row(*tree, r)));
        // Groups without nodes still show: all three groups, then their nodes.
        EXPECT_EQ(ours, Sqlite(rows, "SELECT t FROM (SELECT column1 t, column1 k, 0 s FROM (VALUES (1), (2), "
                                     "(3)) UNION ALL SELECT id, parent, 1 FROM n) ORDER BY k, s, t;"));
    }
    // The tree's window goes; a later change finds no node to tell.
    CloseWindow();
    ASSERT_TRUE(shop->BeginTransaction(false));
    ASSERT_TRUE(nodes->InsertRecord(*NodeRecord(23, 2), false));
    ASSERT_TRUE(shop->EndTransaction(true));
}

// The rows a pane makes while paging down (each from the row above it)
// keep places of their own: after another writer moves a shown record to
// another group and inserts one beside it, every row, those made while
// paging among them, reads as in a tree shown afresh over the same records.
TEST_F(SelfDrawnDatabaseTest, RowsMadeWhilePagingDownFollowChangesAsAFreshTreeShowsThem) {
    InsertGroups({1, 2, 3, 4, 5, 6});
    std::vector<treetest::Row> rows;
    for (int32_t g = 1; g <= 6; ++g)
        for (int32_t c = 1; c <= 15; ++c)
            rows.push_back({g * 100 + c, g});
    InsertNodes(rows);
    const std::vector<Def> defs = {
        DatabaseNode("Groups", XiExpr(), {DatabaseNode("Nodes", Id("Nodes.Parent") == Id("Groups.Id"))})};
    const auto allRows = [](XiCvTreeV2Imp& tree) {
        std::vector<std::string> texts;
        for (int32_t r = 0; r < tree.GetRowCount(); ++r)
            texts.push_back(TextOf(*Row(tree, r)));
        return texts;
    };
    XiCvTreeV2Imp* tree = ShowV2(defs);
    ASSERT_NE(tree, nullptr);
    tree->SetStateByPath(XiString(), 0, true, XiPathDepth::kFromTop);
    tree->RefreshRows();
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    XiCvTreeViewportImp* pane = tree->Panes().GetFirstPane();
    ASSERT_NE(pane, nullptr);
    for (int32_t page = 0; page < 3; ++page) {
        const int32_t top = pane->GetTopRow();
        pane->Scroll(4);
        tree->Paint(control);
        ASSERT_GT(pane->GetTopRow(), top) << "the pane holds fewer rows than the tree";
    }
    // A node the pane shows moves to the first group; one is inserted beside it.
    const int32_t shown = pane->GetTopRow() + 1;
    const std::string text = TextOf(*Row(*tree, shown));
    const auto record = std::find_if(rows.begin(), rows.end(),
                                     [&](const treetest::Row& r) { return std::to_string(r.id) == text; });
    ASSERT_NE(record, rows.end()) << "the row shown is a node: " << text;
    const auto made = [&](int32_t id, int32_t parent) {
        XiDbRow row(new XiDbRowImp(*nodes));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(parent));
        return row;
    };
    ASSERT_TRUE(shop->BeginTransaction(false));
    ASSERT_TRUE(nodes->UpdateRecord(*made(record->id, record->parent), *made(record->id, 1)));
    ASSERT_TRUE(nodes->InsertRecord(*made(record->parent * 100 + 99, record->parent), false));
    ASSERT_TRUE(shop->EndTransaction(true));
    plat::PumpUntilIdle();
    tree->RefreshRows();
    tree->Paint(control);
    const std::vector<std::string> followed = allRows(*tree);
    CloseWindow();
    XiCvTreeV2Imp* fresh = ShowV2(defs);
    ASSERT_NE(fresh, nullptr);
    fresh->SetStateByPath(XiString(), 0, true, XiPathDepth::kFromTop);
    fresh->RefreshRows();
    EXPECT_EQ(followed, allRows(*fresh));
    EXPECT_EQ(followed.size(), rows.size() + 6 + 1);
}

// A client of the table told of each change before the tree: it counts
// the tree in full at once, so that the tree's count already holds the
// changes the tree's nodes are told of after it.
class CountingClient : public XiDbClientImp {
public:
    explicit CountingClient(XiCvTreeV2Imp& tree) : tree_(tree) {}
    void OnInsert(XiDbTableImp&, const XiDbRowImp&) override { Count(); }
    void OnDelete(XiDbTableImp&, const XiDbRowImp&) override { Count(); }

private:
    void Count() {
        tree_.MarkRowsDirty();
        tree_.RefreshRows();
    }
    XiCvTreeV2Imp& tree_;
};

// Inserts and deletes by another writer are followed without a recount
// where the node knows the record's group: the instance ends and the rows
// after each change are those a full count of the same records gives, and
// a change the node cannot place (a record without a parent, a filter
// beyond the grouping) is counted in full.
TEST_F(SelfDrawnDatabaseTest, FollowedInsertsAndDeletesCountAsAFullRecount) {
    InsertGroups({1, 2, 3});
    InsertNodes({{11, 1}, {12, 1}, {21, 2}, {31, 3}});
    const auto record = [&](int32_t id, std::optional<int32_t> parent) {
        XiDbRow made(new XiDbRowImp(*nodes));
        (void)made->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        if (parent)
            (void)made->ColumnAt(1)->GetValue()->AssignFrom(XiValue(*parent));
        else
            made->ColumnAt(1)->GetValue()->SetNull(true);
        return made;
    };
    const auto insert = [&](int32_t id, std::optional<int32_t> parent) {
        return [&, id, parent] { ASSERT_TRUE(nodes->InsertRecord(*record(id, parent), false)) << id; };
    };
    const auto remove = [&](int32_t id, std::optional<int32_t> parent) {
        return [&, id, parent] { ASSERT_TRUE(nodes->DeleteRecord(*record(id, parent), XiHandleBase())); };
    };
    const auto group = [&](int32_t id) {
        return [&, id] {
            XiDbRow made(new XiDbRowImp(*groups));
            (void)made->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
            ASSERT_TRUE(groups->InsertRecord(*made, false));
        };
    };
    struct Case {
        const char* name;
        std::vector<std::function<void()>> changes; // in one transaction
        bool followed;                              // the inner node moved its ends without counting
        bool countedWhileTold = false;              // a full count runs before the tree hears of them
    };
    const Case cases[] = {
        {"an insert into the open group", {insert(13, 1)}, true},
        {"an insert into a closed group", {insert(32, 3)}, true},
        {"a delete from the open group", {remove(12, 1)}, true},
        {"the last record of a closed group deleted", {remove(21, 2)}, true},
        {"inserts and deletes over several groups", {insert(22, 2), remove(31, 3), insert(14, 1)}, true},
        {"a record whose parent is no group yet", {insert(41, 4)}, true},
        {"its group inserted", {group(4)}, false},
        {"an insert into the new group", {insert(42, 4)}, true},
        {"a record without a parent", {insert(51, std::nullopt)}, false},
        {"the record without a parent deleted", {remove(51, std::nullopt)}, false},
        {"an insert and a delete counted before the tree hears of them",
         {insert(15, 1), remove(15, 1), insert(16, 2)},
         true,
         true},
    };
    // The open first group shows its records as rows; the others stay closed.
    const auto shown = [&](XiCvTreeV2Imp& tree) {
        std::vector<std::string> texts;
        for (int32_t r = 0; r < tree.GetRowCount(); ++r)
            texts.push_back(TextOf(*Row(tree, r)));
        return texts;
    };
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "a filter beyond the grouping" : "the grouping alone");
        XiExpr filter = Id("Nodes.Parent") == Id("Groups.Id");
        if (filtered)
            filter = filter && Id("Nodes.Id") > XiExpr(XiValue(int32_t{0}));
        XiCvTreeV2Imp* tree = ShowV2({DatabaseNode("Groups", XiExpr(), {DatabaseNode("Nodes", filter)})});
        ASSERT_NE(tree, nullptr);
        auto* outer = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0));
        auto* inner = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(*outer, 0));
        tree->SetStateByPath(XiString("/1"), 0, true, XiPathDepth::kFromTop);
        tree->RefreshRows();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const XiDbClient counting =
                c.countedWhileTold ? XiDbClient(new CountingClient(*tree)) : XiDbClient();
            if (counting.IsSet())
                nodes->AddClient(counting, XiDbRow(new XiDbRowImp(*nodes)), XiExpr(),
                                 kXiDbChangeInsert | kXiDbChangeDelete);
            ASSERT_TRUE(shop->BeginTransaction(false));
            for (const auto& change : c.changes)
                change();
            ASSERT_TRUE(shop->EndTransaction(true));
            if (counting.IsSet())
                nodes->RemoveClient(counting.Get());
            plat::PumpUntilIdle();
            tree->RefreshRows();
            EXPECT_EQ(inner->LastCountFollowed(), c.followed && !filtered);
            const std::vector<int32_t> outerEnds = outer->GetInstanceEnds(),
                                       innerEnds = inner->GetInstanceEnds();
            const std::vector<std::string> rows = shown(*tree);
            tree->MarkRowsDirty();
            tree->RefreshRows();
            EXPECT_FALSE(inner->LastCountFollowed()) << "a full count";
            EXPECT_EQ(outerEnds, outer->GetInstanceEnds());
            EXPECT_EQ(innerEnds, inner->GetInstanceEnds());
            EXPECT_EQ(rows, shown(*tree));
        }
        CloseWindow();
        // The next pass starts from the same records.
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (const auto& [id, parent] : std::vector<std::pair<int32_t, int32_t>>{
                 {13, 1}, {32, 3}, {22, 2}, {14, 1}, {41, 4}, {42, 4}, {16, 2}})
            ASSERT_TRUE(nodes->DeleteRecord(*record(id, parent), XiHandleBase()));
        XiDbRow four(new XiDbRowImp(*groups));
        (void)four->ColumnAt(0)->GetValue()->AssignFrom(XiValue(int32_t{4}));
        ASSERT_TRUE(groups->DeleteRecord(*four, XiHandleBase()));
        for (const auto& [id, parent] : std::vector<std::pair<int32_t, int32_t>>{{12, 1}, {21, 2}, {31, 3}})
            ASSERT_TRUE(nodes->InsertRecord(*record(id, parent), false));
        ASSERT_TRUE(shop->EndTransaction(true));
    }
}

// An update that keeps the record's place shows its new values in the same
// row before any rebuild.
TEST_F(SelfDrawnDatabaseTest, AnUpdateInPlaceReinitialisesTheSameRow) {
    InsertGroups({1, 2});
    XiCvTreeV2Imp* tree =
        ShowV2({DComp(3608, {DComp(3152, {DName(2033, "Groups")}), DId(3000, "Groups.Name")})});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetRowCount(), 2);
    XiHandle<XiCvTreeDisplayNodeImp> second = Row(*tree, 1);
    ASSERT_TRUE(shop->BeginTransaction(false));
    XiDbRow renamed = GroupRecord(2, "Two");
    ASSERT_TRUE(groups->UpdateRecord(*GroupRecord(2, nullptr), *renamed));
    ASSERT_TRUE(shop->EndTransaction(true));
    plat::PumpUntilIdle();
    EXPECT_EQ(TextOf(*second), "Two");
    EXPECT_EQ(Row(*tree, 1).Get(), second.Get()) << "the same row, not a rebuilt one";
}

// The drag condition of a database node: constants decide for every row,
// an expression for each row's record, no value means no drag.
TEST_F(SelfDrawnDatabaseTest, TheDragConditionDecidesWhichRowsMayBeDragged) {
    InsertGroups({1, 2, 3});
    struct Case {
        const char* name;
        XiExpr condition;
        std::vector<bool> draggable;
    } cases[] = {
        {"constant 1", XiExpr(XiValue(int32_t{1})), {true, true, true}},
        {"constant 0", XiExpr(XiValue(int32_t{0})), {false, false, false}},
        {"the record's own value", Id("Groups.Id") == XiExpr(XiValue(int32_t{2})), {false, true, false}},
        {"no value", Id("Groups.Name") == XiExpr(XiValue("x")), {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvTreeV2Imp* tree =
            ShowV2({DatabaseNode("Groups", XiExpr(), {DComp(3687, {DExpr(3688, c.condition)})})});
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->GetRowCount(), 3);
        std::vector<bool> ours;
        for (int32_t r = 0; r < 3; ++r)
            ours.push_back(Row(*tree, r)->CanDrag());
        EXPECT_EQ(ours, c.draggable);
        CloseWindow();
    }
}

// A drag starts only past 5 pixels from the press and only for a row that
// may be dragged; an unselected row is selected first.
TEST_F(SelfDrawnDatabaseTest, MovingAPressedRowFarEnoughDragsItsRecord) {
    InsertGroups({1, 2, 3});
    XiCvTreeV2Imp* tree = ShowV2({DatabaseNode(
        "Groups", XiExpr(), {DComp(3687, {DExpr(3688, Id("Groups.Id") >= XiExpr(XiValue(int32_t{2})))})})});
    ASSERT_NE(tree, nullptr);
    plat::PumpUntilIdle();
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    ASSERT_EQ(tree->GetRowCount(), 3);
    // A point on the row's text, in window coordinates.
    const auto on = [&](int32_t row) {
        XiPoint origin;
        EXPECT_TRUE(tree->Panes().GetFirstPane()->RowOrigin(row, origin));
        XiHandle<XiCvTreeDisplayNodeImp> display = Row(*tree, row);
        const XiNodeElementV2Imp* text = display->FindText();
        int32_t x = 0;
        for (int32_t i = 0; display->ElementPointer(i) != text; ++i)
            x += display->ElementPointer(i)->GetWidth() + kXiTreeV2ElementGap;
        return XiPoint{origin.vertical + display->Height() / 2, origin.horizontal + x + 2};
    };
    const auto drag = [&](int32_t row, int32_t dv, int32_t dh, bool ctrl) {
        return CaptureDragTexts([&] {
            const XiPoint at = on(row);
            XiMouseEvent press(at, false, ctrl, 0, 0);
            EXPECT_TRUE(tree->OnMouseDown(press));
            XiMouseEvent move(XiPoint{at.vertical + dv, at.horizontal + dh}, false, ctrl, 0, 0);
            EXPECT_TRUE(tree->OnMouseMove(move));
            XiMouseEvent release(move.point, false, ctrl, 0, 0);
            (void)tree->OnMouseUp(release);
        });
    };
    EXPECT_TRUE(drag(1, 5, 0, false).empty()) << "a straight 5-pixel move is no drag";
    ASSERT_TRUE(Row(*tree, 1)->IsSelected());
    // Ctrl leaves the selection to the release: the held row is selected
    // when the drag starts, and every selected row that may go goes.
    const std::vector<std::string> texts = drag(2, 4, 4, true);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(0, 1), "2");
    EXPECT_NE(texts[0].find("\n3"), std::string::npos) << texts[0];
    EXPECT_TRUE(Row(*tree, 2)->IsSelected()) << "selected before the drag";
    EXPECT_TRUE(drag(0, 4, 4, true).empty()) << "a row that may not be dragged";
}

} // namespace
