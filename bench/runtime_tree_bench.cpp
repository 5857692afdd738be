// The self-drawn tree over a file database: 1,000 Groups, each the parent
// of 99 Nodes (keyed by Parent and Id), a database node of the groups with
// a database node of their nodes below, in a window of 400 x 300 pixels
// offscreen with the pinned fonts; against a QTreeView over a
// QStandardItemModel that SQLite fills from a file of the same records in
// the same folder, in turns in one run:
//
//   first paint   the window (the view and its model) made, shown, painted
//   expand        every group expanded (the tree's state change by an
//                 empty path pattern, the view's expandAll), painted
//   page downs    1,000 Page Downs, each painted
//   change        one node's record updated and one inserted by another
//                 writer (the table itself; SQLite's own statements), the
//                 rows brought up to date (the tree recounts its views, the
//                 model takes the new item) and painted
//   select        one wildcard path selection of the last node ("/*/100099"),
//                 every place walked; the view's side walks every item
//                 with the same pattern
//
// A further pairing sets the change against the floor of a recount: SQLite
// inserting the record and counting the nodes of every group (GROUP BY).
//
// The answers: the top row and the row ten below it after the first paint
// and the expansion; how many Page Downs moved the top row; how many rows
// the change added; the text of the selected row. Neither side syncs to
// disk.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "db/query/range/kfs2_table_range.h"
#include "runtime/trees/tree_v2.h"
#include "runtime/trees/tree_v2_control.h"
#include "runtime/trees/tree_v2_display.h"
#include "tests/runtime/trees/tree_fixture.h"
#include "xi/classes/event_records.h"
#include "xin/drawing.h"

namespace {

// QN_BENCH_TREE_GROUPS gives fewer groups for a trial in a debug build.
const int32_t kGroups = [] {
    // An unset variable, text that is not a number, zero and a negative number all fall back to
    // 1000, because atoi yields 0 for text it cannot read. The value is fixed during static
    // initialisation and must stay defined above kPhases, whose first label is built from it.
    const char* groups = std::getenv("QN_BENCH_TREE_GROUPS");
    return groups && std::atoi(groups) > 0 ? std::atoi(groups) : 1000;
}();
constexpr int32_t kChildren = 99;
constexpr int32_t kPages = 1000;
constexpr int32_t kBelow = 10;       // the second row an answer names
constexpr int32_t kInsertedId = 77;  // below every node's id: the first child of its group
constexpr int32_t kChangedGroup = 1; // the group whose rows change, near the top

// Set during static initialisation, so both variables are in place before main creates anything
// that reads them. The font configuration replaces whatever the caller had (last argument 1),
// while a platform already chosen by the caller is kept (last argument 0).
const bool kEnvironment = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

// Ids are unique across groups, not just within one, as long as a group has fewer than 100
// children: group 3, child 7 is 307, and 1,000 groups end at 100099. With 101 children, group 1
// would reach 201, the id of group 2's first child. The SQLite statements that update and delete
// by id alone depend on this.
int32_t NodeId(int32_t group, int32_t child) {
    return group * 100 + child;
}
int32_t LastNodeId() {
    return NodeId(kGroups, kChildren);
}
std::string SelectPattern() {
    return "/*/" + std::to_string(LastNodeId());
}

// The cast keeps bytes above 127 from being sign-extended. The closing 0x100 lies outside the
// range of a byte, so it marks where a text ends: "ab" then "c" gives different input from "a"
// then "bc", and an empty text still feeds a value into the sum.
uint64_t MixText(uint64_t sum, const std::string& text) {
    for (char c : text)
        sum = bench::MixValue(sum, static_cast<uint8_t>(c));
    return bench::MixValue(sum, 0x100);
}

// The entries stand in the order in which both Round methods return their rounds: first, expand,
// pages, change, select. A phase added or moved here must be added or moved in both of those
// vectors too.
const std::vector<bench::Measure> kPhases = {
    {"tree of " + std::to_string(kGroups) + " x " + std::to_string(kChildren) + " records: first paint",
     ">= 1.0"},
    {"tree: every group expanded, painted", ">= 1.0"},
    {"tree: " + std::to_string(kPages) + " page downs, painted", ">= 1.0"},
    {"tree: one update and one insert by another writer, followed and painted", "-"},
    {"tree: one wildcard path selection", "-"}};
// One entry, for the single round that each InsertRound returns.
const std::vector<bench::Measure> kFloorPhases = {
    {"tree: the insert followed, against SQLite's insert and GROUP BY recount", "-"}};

// --- ours ----------------------------------------------------------------------

class Runtime : public wintest::WindowTest {
public:
    // The fixture is borrowed outside a test run: Start and Stop call SetUp and TearDown by hand,
    // so the body has nothing to do.
    void TestBody() override {}
    // Builds the database that all rounds share and returns false at the first step that fails.
    // The caller must call Stop in either case, since SetUp has run and the folder may already
    // exist.
    bool Start() {
        SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        // The process id in the name keeps two runs at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("runtime_tree_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // The views read through ranges over the keys, as the application
        // registers them (without them every group's view reads the table).
        if (!std::getenv("QN_BENCH_TREE_NORANGE")) XiDbRegisterKFS2TableRange();
        RegisterRuntimeTreeV2();
        // The fixture's Nodes are keyed by Id alone: a table of its own,
        // keyed by the parent first, lets a group's view take its range.
        XiResource reader = dbtest::ReaderOf(
            "Name( Forest ) Version( \"1\" ) Table { Name( Folders ) Field { Name( Id ) DataType( LongInt ) } "
            "Key { Part( Id ) } } "
            "Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Parent ) DataType( LongInt ) } "
            "Field { Name( Name ) DataType( VarString ) Length( 20 ) AllowNull( true ) } "
            "Key { Part( Parent ) Part( Id ) } }",
            fileengtest::FileDatabaseSchema(), XiMake<XiResVariableContextImp>(), dbErrors);
        CreateDatabase(forest_, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        if (forest_.IsEmpty() ||
            !forest_->Create(XiString((dir / "forest").c_str()), XiString(), XiString(), XiString()))
            return false;
        // The root context has to know the database before a window is made, because the tree's
        // nodes name their tables and are given no handle to them. Stop undoes this through
        // CloseDatabases.
        application->GetRootContext()->AddDatabase(forest_);
        forest_->FindTable(folders_, XiString("Folders"));
        forest_->FindTable(items_, XiString("Items"));
        // One transaction spans all the inserts, about 100,000 records at full size, and is ended
        // after the loops.
        if (folders_.IsEmpty() || items_.IsEmpty() || !forest_->BeginTransaction(false))
            return false;
        // Groups and their nodes go in by ascending key, from group 1 with nodes 101 to 199 up to
        // the last group.
        for (int32_t g = 1; g <= kGroups; ++g) {
            XiDbRow row(new XiDbRowImp(*folders_));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(g));
            if (!folders_->InsertRecord(*row, false))
                return false;
            for (int32_t c = 1; c <= kChildren; ++c)
                if (!items_->InsertRecord(*Node(NodeId(g, c), g, "n"), false))
                    return false;
        }
        return forest_->EndTransaction(true);
    }
    // The window goes first because its tree reads the tables; then the table handles, the
    // context's databases and the last database handle are let go. The folder is removed at the
    // end, when nothing here holds its files any more.
    void Stop() {
        Close();
        folders_.Reset();
        items_.Reset();
        application->GetRootContext()->CloseDatabases();
        forest_.Reset();
        TearDown();
        std::filesystem::remove_all(dir);
    }
    const std::filesystem::path& Folder() const { return dir; }

    // Runs the five phases in a fixed order on one window, each starting from the state the one
    // before it left. A failure is carried in ok: later phases then return 0 instead of touching a
    // missing tree. The record changes are undone before the end, so the next round starts from
    // the same records.
    std::vector<bench::Round> Round() {
        bench::Round first = bench::TimeRound([&] {
            // Tearing down the previous round's window falls inside the timing. The peer does the
            // same, dropping its old view and model within its own first phase.
            Close();
            tree_ = Show();
            if (!tree_)
                return uint64_t{0};
            native_ = window->GetNativeWindow();
            // Paired with XinWindowDrawClose in Close, which relies on native_ being set exactly
            // when there is a window to close drawing on.
            if (native_)
                XinWindowDrawOpen(native_);
            Paint();
            return Answer();
        });
        // The lambdas below capture this by reference, so a failure noted later also reaches the
        // phases that follow it.
        bool ok = tree_ != nullptr && native_ != nullptr;
        bench::Round expand = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            const bool expanded = true, partial = false;
            tree_->SetStateByPath(XiString(), 0, expanded, partial);
            tree_->RefreshRows();
            Paint();
            return Answer();
        });
        // The dump sits between two timed rounds, so its cost enters no measurement.
        if (std::getenv("QN_BENCH_TREE_DEBUG")) {
            std::fprintf(stderr, "rows %d groups %d nodes %d\n", ok ? tree_->GetRowCount() : -2,
                         folders_->GetRecordCount(), items_->GetRecordCount());
            auto* top = tree_->RootNode().ChildPointer(0);
            XiDbView v;
            top->GetView(v);
            std::fprintf(stderr, "top ends %zu view %d count %d\n",
                         static_cast<XiCvTreeDatabaseNodeV2Imp*>(top)->GetInstanceEnds().size(), v.IsSet(),
                         v.IsSet() ? v->GetRecordCount() : -1);
            for (int32_t e : static_cast<XiCvTreeDatabaseNodeV2Imp*>(top->ChildPointer(0))->GetInstanceEnds())
                std::fprintf(stderr, " %d", e);
            std::fprintf(stderr, "\n");
            int n = 0;
            for (XiCvTreeViewIndex place = tree_->FirstPlace(); place.IsSet(); ++n) {
                // Prints the first three places and those from 98 to 102, around the seam between
                // two groups: a group's row and its 99 nodes fill places 0 to 99, so the second
                // group begins at 100.
                if (n < 3 || (n > 97 && n < 103))
                    std::fprintf(stderr, "place %d %s pos %d\n", n, tree_->PathOf(place).c_str(), place->GetPosition());
                XiCvTreeViewIndex next;
                place->Clone(true, true)->NextInView(next);
                place = next;
            }
            std::fprintf(stderr, "places %d\n", n);
            const XiHandleArray& cached = tree_->GetDisplayRows();
            for (int32_t i = 0; i < cached.GetCount(); ++i) {
                auto* r = cached.AtAs<XiCvTreeDisplayNodeImp>(i);
                if (r->GetNode() == top)
                    std::fprintf(stderr, "row %d %s exp %d keep %d\n", r->GetRow(), TextOf(*r).c_str(), r->IsExpanded(), r->GetKeepCount());
            }
            for (const std::string& m : MessagesOf(*readErrors))
                std::fprintf(stderr, "read: %s\n", m.c_str());
            for (const std::string& m : MessagesOf(*errors))
                std::fprintf(stderr, "error: %s\n", m.c_str());
            for (const std::string& m : MessagesOf(*dbErrors))
                std::fprintf(stderr, "db: %s\n", m.c_str());
        }
        XiCvTreeViewportImp* pane = ok ? tree_->GetFirstPane() : nullptr;
        ok = ok && pane;
        if (ok)
            tree_->SelectRow(*Row(pane->GetTopRow()), false, false, true);
        bench::Round pages = bench::TimeRound([&] {
            uint64_t moved = 0;
            // A press counts when the top row has moved down. Once the end is reached further
            // presses add nothing, so a trial with few groups gives a count well below kPages, and
            // both sides have to run out at the same press to agree.
            for (int32_t i = 0; ok && i < kPages; ++i) {
                const int32_t top = pane->GetTopRow();
                XiKeyEvent key;
                key.key = 306;
                (void)tree_->OnChar(XiHandle<XiControlImp>(tree_), key);
                Paint();
                moved += pane->GetTopRow() > top ? 1 : 0;
            }
            return moved;
        });
        // The change shows near the top.
        if (ok) {
            XiKeyEvent home;
            home.key = 307;
            (void)tree_->OnChar(XiHandle<XiControlImp>(tree_), home);
            Paint();
        }
        // Taken before the timed part so that the answer is a difference: the update adds no row
        // and the insert adds one, so 1 is mixed in.
        const int32_t before = ok ? tree_->GetRowCount() : 0;
        bench::Round change = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            // Change stands first in the expression so that it runs before ok is consulted. The
            // rows are then refreshed and painted inside the timing, as they are part of following
            // the change.
            ok = Change() && ok;
            tree_->RefreshRows();
            Paint();
            return bench::MixValue(bench::kCheckStart, tree_->GetRowCount() - before);
        });
        // Untimed. Without it the next round's insert would meet a record with the same key, and
        // its row counts would start one too high.
        ok = ok && Undo();
        bench::Round select = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            const bool partial = false;
            tree_->SelectByPath(XiString(SelectPattern().c_str()), partial);
            XiHandleArray selected(10);
            tree_->CollectSelected(selected);
            // Exactly one selected row is accepted. None, or a row left selected beside the match,
            // gives 0, which shows up as a different answer from the peer's.
            return selected.GetCount() == 1
                       ? MixText(bench::kCheckStart, TextOf(*selected.AtAs<XiCvTreeDisplayNodeImp>(0)))
                       : uint64_t{0};
        });
        std::vector<bench::Round> rounds{first, expand, pages, change, select};
        // A failure in any phase, or in Undo, marks all five rounds, since the phases build on one
        // another.
        for (bench::Round& r : rounds)
            r.ok = r.ok && ok;
        return rounds;
    }

    // The insert alone, followed, for the floor's pairing.
    std::vector<bench::Round> InsertRound() {
        // The window is made, expanded and painted before the clock starts, so the round holds
        // just the committed insert and the recount of the rows. No paint follows it, because the
        // SQLite side of this pairing draws nothing.
        Close();
        tree_ = Show();
        bool ok = tree_ != nullptr;
        if (ok) {
            const bool expanded = true, partial = false;
            tree_->SetStateByPath(XiString(), 0, expanded, partial);
            tree_->RefreshRows();
            XiRect rect;
            tree_->GetRect(rect);
            tree_->Paint(rect);
        }
        const int32_t before = ok ? tree_->GetRowCount() : 0;
        bench::Round insert = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            ok = forest_->BeginTransaction(false) &&
                 items_->InsertRecord(*Node(kInsertedId, kChangedGroup, "new"), false) &&
                 forest_->EndTransaction(true);
            tree_->RefreshRows();
            return bench::MixValue(bench::kCheckStart, tree_->GetRowCount() - before);
        });
        // Takes the record out again, untimed, so that the same key can be inserted in the next
        // round.
        ok = ok && forest_->BeginTransaction(false) &&
             items_->DeleteRecord(*Node(kInsertedId, kChangedGroup, "new"), XiHandleBase()) &&
             forest_->EndTransaction(true);
        insert.ok = ok;
        return {insert};
    }

private:
    // Fills the columns by position, in the order of the Items definition in Start: Id, Parent,
    // Name. The whole record is built even for a delete, and an update takes two of them, the old
    // record and the new one.
    XiDbRow Node(int32_t id, int32_t parent, const char* name) {
        XiDbRow row(new XiDbRowImp(*items_));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(parent));
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(name));
        return row;
    }
    // Returns a borrowed pointer into the window, or null if the window could not be shown. It
    // must not be used after Close has released the window.
    XiCvTreeV2Imp* Show() {
        // The inner node's condition ties Items.Parent to the group row above it. Parent is also
        // the first part of the Items key, so the nodes of one group lie together as one range of
        // that key.
        std::vector<treetest::Def> tree = {
            treetest::DInt(1050, 5),
            treetest::DInt(1727, 0),
            treetest::DInt(1728, 0),
            treetest::DInt(1729, 300),
            treetest::DInt(1730, 400),
            treetest::DatabaseNode("Folders", XiExpr(),
                                   {treetest::DatabaseNode("Items", treetest::Id("Items.Parent") ==
                                                                        treetest::Id("Folders.Id"))})};
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("W"), -1));
        treetest::AddDef(builder, treetest::DComp(kXiTypeTreeV2, std::move(tree)));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
        window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("W"), XiResAction(),
                                       XiResAction());
        if (!window->Show())
            return nullptr;
        plat::PumpUntilIdle();
        return Find<XiCvTreeV2Imp>(window, 5);
    }
    // Can be called with nothing open, as at the start of the first round. Drawing is closed while
    // the window still exists, and tree_ is cleared before the windows go so that no stale pointer
    // remains. Events are pumped before the last handle is dropped.
    void Close() {
        if (native_)
            XinWindowDrawClose(native_);
        native_ = nullptr;
        tree_ = nullptr;
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        window.Reset();
    }
    void Paint() {
        XiRect rect;
        tree_->GetRect(rect);
        tree_->Paint(rect);
    }
    XiHandle<XiCvTreeDisplayNodeImp> Row(int32_t number) {
        XiHandle<XiCvTreeDisplayNodeImp> row;
        tree_->GetDisplayRow(row, number);
        return row;
    }
    // A row without a text part gives an empty string.
    static std::string TextOf(const XiCvTreeDisplayNodeImp& row) {
        return row.FindText() ? row.FindText()->GetText().c_str() : "";
    }
    // Mixes the texts of two rows, so an answer depends on what is shown, not just on how many
    // rows there are. A row that cannot be fetched counts as empty text, as on the peer's side,
    // where an invalid index also yields an empty text.
    uint64_t Answer() {
        const int32_t top = tree_->GetFirstPane() ? tree_->GetFirstPane()->GetTopRow() : -1;
        uint64_t sum = bench::kCheckStart;
        for (int32_t at : {top, top + kBelow}) {
            XiHandle<XiCvTreeDisplayNodeImp> row = Row(at);
            sum = MixText(sum, row.IsSet() ? TextOf(*row) : "");
        }
        return sum;
    }
    // The second node of the group renamed (its place kept) and a record
    // inserted before its first.
    bool Change() {
        return forest_->BeginTransaction(false) &&
               items_->UpdateRecord(*Node(NodeId(kChangedGroup, 2), kChangedGroup, "n"),
                                   *Node(NodeId(kChangedGroup, 2), kChangedGroup, "renamed")) &&
               items_->InsertRecord(*Node(kInsertedId, kChangedGroup, "new"), false) &&
               forest_->EndTransaction(true);
    }
    // The mirror of Change: the old record passed to the update carries the name "renamed", which
    // is what the table holds by then.
    bool Undo() {
        return forest_->BeginTransaction(false) &&
               items_->UpdateRecord(*Node(NodeId(kChangedGroup, 2), kChangedGroup, "renamed"),
                                   *Node(NodeId(kChangedGroup, 2), kChangedGroup, "n")) &&
               items_->DeleteRecord(*Node(kInsertedId, kChangedGroup, "new"), XiHandleBase()) &&
               forest_->EndTransaction(true);
    }

    std::filesystem::path dir;
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiHandle<XiCvWindowImp> window;
    XiDbDatabase forest_;
    XiDbTable folders_, items_;
    // Borrowed from window, and null whenever no tree is open.
    XiCvTreeV2Imp* tree_ = nullptr;
    // Set from the first timed phase until Close; InsertRound leaves it null because it opens no
    // drawing.
    XinWindow* native_ = nullptr;
};

// --- the peer ------------------------------------------------------------------

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes the same ids, parents and names that Start puts in the other database, with the same key
// order of parent, then id. CREATE TABLE needs a file without these tables, which the new folder
// provides. The loops stop at the first failure, and the connection is closed on every path,
// because SQLite wants that even after a failed open.
bool WriteSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    bool ok =
        sqlite3_open(path.c_str(), &db) == SQLITE_OK && Exec(db, "PRAGMA synchronous=OFF") &&
        Exec(db, "PRAGMA journal_mode=MEMORY") && Exec(db, "CREATE TABLE groups(id INTEGER PRIMARY KEY)") &&
        Exec(db, "CREATE TABLE nodes(id INTEGER, parent INTEGER, name TEXT, PRIMARY KEY(parent, id))") &&
        Exec(db, "BEGIN");
    for (int32_t g = 1; ok && g <= kGroups; ++g) {
        ok = Exec(db, ("INSERT INTO groups VALUES(" + std::to_string(g) + ")").c_str());
        for (int32_t c = 1; ok && c <= kChildren; ++c)
            ok = Exec(db, ("INSERT INTO nodes VALUES(" + std::to_string(NodeId(g, c)) + "," +
                           std::to_string(g) + ",'n')")
                              .c_str());
    }
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

class QtSide {
public:
    explicit QtSide(const std::string& path) {
        open_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK && Exec(db_, "PRAGMA synchronous=OFF") &&
                Exec(db_, "PRAGMA journal_mode=MEMORY");
    }
    ~QtSide() {
        // The view refers to the model without owning it, so it goes first.
        view_.reset();
        model_.reset();
        sqlite3_close(db_);
    }

    // Follows the same five phases as Runtime's Round and mixes its answers in the same way, so
    // the two can be compared value by value.
    std::vector<bench::Round> Round() {
        bench::Round first = bench::TimeRound([&] {
            view_.reset();
            model_ = std::make_unique<QStandardItemModel>();
            // The model is filled before a view is attached, so no view has to react to each added
            // group.
            Fill();
            view_ = std::make_unique<QTreeView>();
            view_->setHeaderHidden(true);
            view_->setUniformRowHeights(true);
            // With scrolling per item the bar's value counts rows instead of pixels, so comparing
            // it before and after a page step tells whether the top row moved.
            view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
            view_->setModel(model_.get());
            view_->resize(400, 300);
            view_->show();
            QApplication::processEvents();
            // repaint draws at once, where update would only queue a paint event and let the work
            // slip out of the timing.
            view_->viewport()->repaint();
            return Answer();
        });
        bench::Round expand = bench::TimeRound([&] {
            view_->expandAll();
            view_->viewport()->repaint();
            return Answer();
        });
        QScrollBar* bar = view_->verticalScrollBar();
        bench::Round pages = bench::TimeRound([&] {
            uint64_t moved = 0;
            for (int32_t i = 0; i < kPages; ++i) {
                const int top = bar->value();
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                view_->viewport()->repaint();
                moved += bar->value() > top ? 1 : 0;
            }
            return moved;
        });
        // Back to the top, untimed, so that the changed group is in view, as the other side does
        // with its key press.
        bar->setValue(0);
        view_->viewport()->repaint();
        const int64_t before = Rows();
        bool ok = open_;
        bench::Round change = bench::TimeRound([&] {
            ok = Exec(db_, "BEGIN") && Update("renamed") && Insert() && Exec(db_, "COMMIT") && ok;
            // Group numbers start at 1 and model rows at 0, so group 1 is row 0, and its child 1
            // is the node with id 102, the one Update renames. The items show ids, so the new name
            // goes into a user role. Id 77 sorts before 101, hence the insert at row 0.
            QStandardItem* group = model_->item(kChangedGroup - 1);
            // The renamed record keeps its place: its item takes the name.
            group->child(1)->setData(QString::fromLatin1("renamed"), Qt::UserRole);
            group->insertRow(0, Item(kInsertedId));
            view_->viewport()->repaint();
            return bench::MixValue(bench::kCheckStart, static_cast<uint64_t>(Rows() - before));
        });
        // Restores the file, and the line after it the model, outside the timing. Deleting by id
        // alone hits one record because ids are unique over all groups.
        ok = ok && Exec(db_, "BEGIN") && Update("n") &&
             Exec(db_, ("DELETE FROM nodes WHERE id=" + std::to_string(kInsertedId)).c_str()) &&
             Exec(db_, "COMMIT");
        model_->item(kChangedGroup - 1)->removeRow(0);
        bench::Round select = bench::TimeRound([&] {
            const QRegularExpression pattern(
                QRegularExpression::wildcardToRegularExpression(QString::fromStdString(SelectPattern())));
            for (int g = 0; g < model_->rowCount(); ++g) {
                QStandardItem* group = model_->item(g);
                const QString prefix = "/" + group->text() + "/";
                for (int c = 0; c < group->rowCount(); ++c) {
                    QStandardItem* item = group->child(c);
                    if (pattern.match(prefix + item->text()).hasMatch()) {
                        view_->selectionModel()->select(item->index(), QItemSelectionModel::ClearAndSelect);
                        view_->setCurrentIndex(item->index());
                        return MixText(bench::kCheckStart, item->text().toStdString());
                    }
                }
            }
            return uint64_t{0};
        });
        std::vector<bench::Round> rounds{first, expand, pages, change, select};
        for (bench::Round& r : rounds)
            r.ok = ok;
        return rounds;
    }

    // The floor of following an insert: the insert and every group's count.
    std::vector<bench::Round> InsertRound() {
        bool ok = open_;
        int64_t total = 0;
        // Each group contributes its count plus one for its own row. With 1,000 groups and the
        // inserted node that is 100,000 + 1, and taking off the 100,000 written at the start
        // leaves 1, the same answer the tree gives for its added row.
        bench::Round insert = bench::TimeRound([&] {
            ok = Exec(db_, "BEGIN") && Insert() && Exec(db_, "COMMIT") && ok;
            sqlite3_stmt* st = nullptr;
            ok = ok && sqlite3_prepare_v2(db_, "SELECT parent, COUNT(*) FROM nodes GROUP BY parent", -1, &st,
                                          nullptr) == SQLITE_OK;
            while (ok && sqlite3_step(st) == SQLITE_ROW)
                total += sqlite3_column_int64(st, 1) + 1; // the group's own row
            // Finalizing a null statement does nothing, so this also holds when the prepare was
            // skipped or failed.
            sqlite3_finalize(st);
            return bench::MixValue(bench::kCheckStart, static_cast<uint64_t>(total - Rows(false)));
        });
        ok = ok && Exec(db_, ("DELETE FROM nodes WHERE id=" + std::to_string(kInsertedId)).c_str());
        insert.ok = ok;
        return {insert};
    }

private:
    // Relies on the ORDER BY: the rows of a group arrive together, so a change of g.id means the
    // previous group is complete. Starting from -1, which no group has as its id, makes the first
    // row open a group.
    void Fill() {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_,
                               "SELECT g.id, n.id FROM groups g JOIN nodes n ON n.parent = g.id "
                               "ORDER BY g.id, n.id",
                               -1, &st, nullptr) != SQLITE_OK)
            return;
        QStandardItem* root = model_->invisibleRootItem();
        QStandardItem* group = nullptr;
        int64_t groupId = -1;
        QList<QStandardItem*> children;
        // Hands the collected children to their group and then the group to the model, which
        // thereby own the items; clearing the list drops just the pointers. On the first call
        // there is no group yet and nothing is added. The call after the loop is needed for the
        // last group, which no later row closes.
        auto flush = [&] {
            if (group) {
                group->appendRows(children);
                root->appendRow(group);
            }
            children.clear();
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int64_t g = sqlite3_column_int64(st, 0);
            if (g != groupId) {
                flush();
                group = Item(g);
                groupId = g;
            }
            children.append(Item(sqlite3_column_int64(st, 1)));
        }
        flush();
        sqlite3_finalize(st);
    }
    // The caller must put the item into a model or under another item, which then owns it.
    static QStandardItem* Item(int64_t id) {
        auto* item = new QStandardItem(QString::number(id));
        item->setEditable(false);
        return item;
    }
    bool Update(const char* name) {
        return Exec(db_, ("UPDATE nodes SET name='" + std::string(name) +
                          "' WHERE id=" + std::to_string(NodeId(kChangedGroup, 2)))
                             .c_str());
    }
    bool Insert() {
        return Exec(db_, ("INSERT INTO nodes VALUES(" + std::to_string(kInsertedId) + "," +
                          std::to_string(kChangedGroup) + ",'new')")
                             .c_str());
    }
    // The rows shown with every group open: the model's, or the file's.
    int64_t Rows(bool model = true) const {
        // The count as written by WriteSqlite, without the inserted node: 1,000 x 100 = 100,000.
        // It is computed, not read, so it adds no query to the timed round that calls it.
        if (!model)
            return static_cast<int64_t>(kGroups) * (kChildren + 1);
        int64_t rows = model_->rowCount();
        for (int g = 0; g < model_->rowCount(); ++g)
            rows += model_->item(g)->rowCount();
        return rows;
    }
    // Starts from the row at the top edge of the viewport and steps down ten. From the top of the
    // tree that gives "1" and "11" while the groups are closed, and "1" and "110" once they are
    // open, since the tenth row below group 1 is then its tenth node.
    uint64_t Answer() const {
        QModelIndex index = view_->indexAt(QPoint(5, 2));
        uint64_t sum = MixText(bench::kCheckStart, index.data().toString().toStdString());
        for (int32_t i = 0; i < kBelow && index.isValid(); ++i)
            index = view_->indexBelow(index);
        return MixText(sum, index.data().toString().toStdString());
    }

    sqlite3* db_ = nullptr;
    bool open_ = false;
    // Declared before the view, so that destruction in reverse order also removes the view first.
    std::unique_ptr<QStandardItemModel> model_;
    std::unique_ptr<QTreeView> view_;
};

// Both pairings use the same two databases one after the other, which works because each round
// takes back its own record changes.
void BM_RuntimeTreeAgainstQTreeView(benchmark::State& state) {
    Runtime runtime;
    if (!runtime.Start() || !WriteSqlite((runtime.Folder() / "forest.sqlite").string())) {
        runtime.Stop();
        return state.SkipWithError("the records were not written");
    }
    {
        // The inner scope ends the peer's life, and with it the SQLite connection, before Stop
        // deletes the folder that holds the file.
        QtSide qt((runtime.Folder() / "forest.sqlite").string());
        const std::vector<bench::Paired> paired =
            bench::RunPairedPhases([&] { return runtime.Round(); }, [&] { return qt.Round(); });
        bench::Report(state, "QTreeView/QStandardItemModel", kPhases, paired);
        const std::vector<bench::Paired> floor =
            bench::RunPairedPhases([&] { return runtime.InsertRound(); }, [&] { return qt.InsertRound(); });
        // Stops at the shorter of the two lists, so a result without a label is not recorded.
        for (size_t i = 0; i < floor.size() && i < kFloorPhases.size(); ++i)
            bench::Record(kFloorPhases[i].name, "SQLite GROUP BY", floor[i], kFloorPhases[i].goal);
    }
    runtime.Stop();
}
BENCHMARK(BM_RuntimeTreeAgainstQTreeView)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
