// The runtime trees over a file database: 1,000 Groups, each the parent of
// 99 Nodes (keyed by Parent and Id), a database node of the groups with a
// database node of their nodes below, in a window of 800 x 600 pixels
// offscreen with the pinned fonts. Both trees, the self-drawn one and the
// first generation's over the hierarchy control, are set against the same
// peer: a QTreeView over a lazy QAbstractItemModel that reads the same
// records from an SQLite file in the same folder through SQLite's C API
// (the groups on the first fetchMore of the root, a group's nodes on the
// first fetchMore of the group through a prepared "WHERE parent = ?", each
// batch announced with beginInsertRows; whether a group not yet read has
// nodes is one probe of the same index). The view takes the trees' font
// and the height of their rows, so that a page holds as many rows on both
// sides. In turns in one run:
//
//   first paint   the window (the view and its model) made, shown, painted;
//                 the last round's goes before the clock starts
//   expand        every group expanded (the tree's state change by an
//                 empty path pattern, the view's expandAll, which fetches
//                 every group's nodes), painted
//   page downs    1,000 Page Downs from the first group, each moving the
//                 focus (the view's current item) a page down, painted
//   change        one node's record updated and one inserted by another
//                 writer (the table itself; SQLite's own statements), the
//                 rows brought up to date (the trees follow their views;
//                 the model reads the changed group's nodes again and
//                 merges them) and painted
//   select        (the self-drawn tree) one wildcard path selection of the
//                 last node ("/*/100099"), every place walked; the view's
//                 side walks every item with the same pattern
//
// A further pairing sets the self-drawn tree's following of an insert
// against the floor of a recount: SQLite inserting the record and counting
// the nodes of every group (GROUP BY).
//
// The answers: the top row and the row ten below it after the first paint
// and the expansion; how many Page Downs moved the top row; how many rows
// the change added; the text of the selected row. Neither side syncs to
// disk.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "db/query/range/kfs2_table_range.h"
#include "runtime/trees/tree.h"
#include "runtime/trees/tree_v2.h"
#include "runtime/trees/tree_v2_control.h"
#include "runtime/trees/tree_v2_display.h"
#include "tests/runtime/trees/tree_fixture.h"
#include "xi/base/font.h"
#include "xi/classes/event_records.h"
#include "xin/drawing.h"
#include "xin/fonts.h"

namespace {

// QN_BENCH_TREE_GROUPS gives fewer groups for a trial in a debug build.
const int32_t kGroups = [] {
    const char* groups = std::getenv("QN_BENCH_TREE_GROUPS");
    return groups && std::atoi(groups) > 0 ? std::atoi(groups) : 1000;
}();
constexpr int32_t kChildren = 99;
// QN_BENCH_TREE_PAGES gives fewer Page Downs, for a profile of the other
// phases.
const int32_t kPages = [] {
    const char* pages = std::getenv("QN_BENCH_TREE_PAGES");
    return pages && std::atoi(pages) >= 0 && *pages ? std::atoi(pages) : 1000;
}();
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kBelow = 10;       // the second row an answer names
constexpr int32_t kInsertedId = 77;  // below every node's id: the first child of its group
constexpr int32_t kChangedGroup = 1; // the group whose rows change, near the top
constexpr int32_t kKeyPageDown = 306, kKeyHome = 307;

const bool kEnvironment = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

int32_t NodeId(int32_t group, int32_t child) {
    return group * 100 + child;
}
int32_t LastNodeId() {
    return NodeId(kGroups, kChildren);
}
std::string SelectPattern() {
    return "/*/" + std::to_string(LastNodeId());
}

uint64_t MixText(uint64_t sum, const std::string& text) {
    for (char c : text)
        sum = bench::MixValue(sum, static_cast<uint8_t>(c));
    return bench::MixValue(sum, 0x100);
}
// The answer of a change: how many rows it added.
uint64_t AddedRows(int64_t added) {
    return bench::MixValue(bench::kCheckStart, added);
}

std::vector<bench::Measure> Phases(const std::string& tree, bool select) {
    std::vector<bench::Measure> phases = {
        {tree + " of " + std::to_string(kGroups) + " x " + std::to_string(kChildren) +
             " records: first paint",
         ">= 1.0"},
        {tree + ": every group expanded, painted", ">= 1.0"},
        {tree + ": " + std::to_string(kPages) + " page downs, painted", ">= 1.0"},
        {tree + ": one update and one insert by another writer, followed and painted", "-"}};
    if (select)
        phases.push_back({tree + ": one wildcard path selection", "-"});
    return phases;
}
const std::vector<bench::Measure> kFloorPhases = {
    {"tree v2: the insert followed, against SQLite's insert and GROUP BY recount", "-"}};

// The Qt font the trees' default font is made of: its face and pixel height.
QFont SameFont() {
    XiFontHandle font;
    XiFontGetDefault(font);
    plat::LOGFONT lf{};
    if (font.IsSet() && font->GetXinFont())
        font->GetXinFont()->GetLogFont(&lf);
    QFont f(QString::fromLatin1(lf.lfFaceName[0] ? lf.lfFaceName : "Arial"));
    f.setKerning(false);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    int32_t h = lf.lfHeight;
    if (h > 0) { // a cell height: the em that gives it
        f.setPixelSize(1000);
        const QFontMetricsF m(f);
        h = -static_cast<int32_t>(std::lround(h * 1000.0 / (m.ascent() + m.descent())));
    }
    f.setPixelSize(h < 0 ? -h : 16);
    return f;
}

// --- ours ----------------------------------------------------------------------

// The runtime with the file database of the records, and windows holding
// one tree or the other over them.
class Runtime : public wintest::WindowTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        dir = std::filesystem::temp_directory_path() / ("runtime_tree_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // The views read through ranges over the keys, as the application
        // registers them (without them every group's view reads the table).
        if (!std::getenv("QN_BENCH_TREE_NORANGE"))
            XiDbRegisterKFS2TableRange();
        RegisterRuntimeTree();
        RegisterRuntimeTreeV2();
        // The fixture's Nodes are keyed by Id alone: a table of its own,
        // keyed by the parent first, lets a group's view take its range.
        XiResource reader =
            dbtest::ReaderOf("Name( Forest ) Version( \"1\" ) Table { Name( Folders ) Field { Name( Id ) "
                             "DataType( LongInt ) } "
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
        application->GetRootContext()->AddDatabase(forest_);
        forest_->FindTable(folders_, XiString("Folders"));
        forest_->FindTable(items_, XiString("Items"));
        if (folders_.IsEmpty() || items_.IsEmpty() || !forest_->BeginTransaction(false))
            return false;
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

    // The rounds of the self-drawn tree.
    std::vector<bench::Round> RoundV2() {
        Close(); // the last round's window goes before the clock starts
        bench::Round first = bench::TimeRound([&] {
            tree_ = Show<XiCvTreeV2Imp>(kXiTypeTreeV2);
            if (!tree_ || !native_)
                return uint64_t{0};
            Paint();
            return Answer();
        });
        bool ok = tree_ != nullptr && native_ != nullptr;
        bench::Round expand = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            const bool expanded = true;
            tree_->SetStateByPath(XiString(), 0, expanded, XiPathDepth::kFromTop);
            tree_->RefreshRows();
            Paint();
            return Answer();
        });
        XiCvTreeViewportImp* pane = ok ? tree_->Panes().GetFirstPane() : nullptr;
        ok = ok && pane;
        if (ok)
            tree_->SelectRow(*Row(pane->GetTopRow()), {.setFocus = true});
        bench::Round pages = bench::TimeRound([&] {
            uint64_t moved = 0;
            for (int32_t i = 0; ok && i < kPages; ++i) {
                const int32_t top = pane->GetTopRow();
                Key(*tree_, kKeyPageDown);
                Paint();
                moved += pane->GetTopRow() > top ? 1 : 0;
            }
            return moved;
        });
        // The change shows near the top.
        if (ok) {
            Key(*tree_, kKeyHome);
            Paint();
        }
        const int32_t before = ok ? tree_->GetRowCount() : 0;
        bench::Round change = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            ok = Change() && ok;
            tree_->RefreshRows();
            Paint();
            return AddedRows(tree_->GetRowCount() - before);
        });
        ok = ok && Undo();
        bench::Round select = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            tree_->SelectByPath(XiString(SelectPattern().c_str()), XiPathDepth::kFromTop);
            XiHandleArray selected(10);
            tree_->CollectSelected(selected);
            return selected.GetCount() == 1
                       ? MixText(bench::kCheckStart, TextOf(*selected.AtAs<XiCvTreeDisplayNodeImp>(0)))
                       : uint64_t{0};
        });
        std::vector<bench::Round> rounds{first, expand, pages, change, select};
        for (bench::Round& r : rounds)
            r.ok = r.ok && ok;
        return rounds;
    }

    // The rounds of the first generation's tree.
    std::vector<bench::Round> RoundV1() {
        Close();
        bench::Round first = bench::TimeRound([&] {
            tree1_ = Show<XiCvTreeImp>(kXiTypeTree);
            if (!tree1_ || !native_)
                return uint64_t{0};
            tree1_->OnPaint(XiRect{});
            return AnswerV1();
        });
        bool ok = tree1_ != nullptr && native_ != nullptr;
        bench::Round expand = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            const int32_t levels = 0; // the groups, not their nodes
            const bool expanded = true;
            tree1_->ExpandNodesByPath(XiString(), levels, expanded, XiPathDepth::kFromTop);
            tree1_->OnPaint(XiRect{});
            return AnswerV1();
        });
        ok = ok && tree1_->RootNode().GetChildCount() > 0;
        if (ok)
            tree1_->SetFocusNode(XiHandle<XiCvTreeAbstractNodeImp>(tree1_->RootNode().ChildNodeAt(0)), true);
        bench::Round pages = bench::TimeRound([&] {
            uint64_t moved = 0;
            for (int32_t i = 0; ok && i < kPages; ++i) {
                const int32_t top = tree1_->GetPaneScroll();
                Key(*tree1_, kKeyPageDown);
                tree1_->OnPaint(XiRect{});
                moved += tree1_->GetPaneScroll() > top ? 1 : 0;
            }
            return moved;
        });
        if (ok) {
            Key(*tree1_, kKeyHome);
            tree1_->OnPaint(XiRect{});
        }
        XiCvTreeAbstractNodeImp* group = ok ? tree1_->RootNode().ChildNodeAt(kChangedGroup - 1) : nullptr;
        const int32_t before = group ? group->GetChildCount() : 0;
        bench::Round change = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            ok = Change() && ok;
            tree1_->OnPaint(XiRect{});
            return AddedRows(group->GetChildCount() - before);
        });
        ok = ok && Undo();
        std::vector<bench::Round> rounds{first, expand, pages, change};
        for (bench::Round& r : rounds)
            r.ok = r.ok && ok;
        return rounds;
    }

    // The insert alone, followed by the self-drawn tree, for the floor's
    // pairing.
    std::vector<bench::Round> InsertRound() {
        Close();
        tree_ = Show<XiCvTreeV2Imp>(kXiTypeTreeV2);
        bool ok = tree_ != nullptr;
        if (ok) {
            const bool expanded = true;
            tree_->SetStateByPath(XiString(), 0, expanded, XiPathDepth::kFromTop);
            tree_->RefreshRows();
            Paint();
        }
        const int32_t before = ok ? tree_->GetRowCount() : 0;
        bench::Round insert = bench::TimeRound([&] {
            if (!ok)
                return uint64_t{0};
            ok = forest_->BeginTransaction(false) &&
                 items_->InsertRecord(*Node(kInsertedId, kChangedGroup, "new"), false) &&
                 forest_->EndTransaction(true);
            tree_->RefreshRows();
            return AddedRows(tree_->GetRowCount() - before);
        });
        ok = ok && forest_->BeginTransaction(false) &&
             items_->DeleteRecord(*Node(kInsertedId, kChangedGroup, "new"), XiHandleBase()) &&
             forest_->EndTransaction(true);
        insert.ok = ok;
        return {insert};
    }

    // The height of a row of each tree, shown once.
    int32_t RowHeightV2() {
        Close();
        tree_ = Show<XiCvTreeV2Imp>(kXiTypeTreeV2);
        int32_t height = 0;
        if (tree_ && tree_->Panes().GetFirstPane()) {
            Paint();
            XiHandle<XiCvTreeDisplayNodeImp> row = Row(tree_->Panes().GetFirstPane()->GetTopRow());
            height = row.IsSet() ? row->Height() : 0;
        }
        Close();
        return height;
    }
    int32_t RowHeightV1() {
        Close();
        tree1_ = Show<XiCvTreeImp>(kXiTypeTree);
        int32_t height = 0;
        if (tree1_ && tree1_->RootNode().GetChildCount() > 0) {
            tree1_->OnPaint(XiRect{});
            const XiRect& row = tree1_->RootNode().ChildNodeAt(0)->GetRect();
            height = row.bottom - row.top;
        }
        Close();
        return height;
    }

    void Close() {
        if (native_)
            XinWindowDrawClose(native_);
        native_ = nullptr;
        tree_ = nullptr;
        tree1_ = nullptr;
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        window.Reset();
    }

private:
    XiDbRow Node(int32_t id, int32_t parent, const char* name) {
        XiDbRow row(new XiDbRowImp(*items_));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(parent));
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(name));
        return row;
    }
    // A window of the tree of the type over the groups and their nodes,
    // shown, its native window open for drawing.
    template <class Tree> Tree* Show(XiResKeywordId type) {
        std::vector<treetest::Def> tree = {
            treetest::DInt(1050, 5),
            treetest::DInt(1727, 0),
            treetest::DInt(1728, 0),
            treetest::DInt(1729, kHeight),
            treetest::DInt(1730, kWidth),
            treetest::DatabaseNode("Folders", XiExpr(),
                                   {treetest::DatabaseNode("Items", treetest::Id("Items.Parent") ==
                                                                        treetest::Id("Folders.Id"))})};
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("W"), -1));
        treetest::AddDef(builder, treetest::DComp(type, std::move(tree)));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
        window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("W"), XiResAction(),
                                       XiResAction());
        if (!window->Show())
            return nullptr;
        plat::PumpUntilIdle();
        native_ = window->GetNativeWindow();
        if (native_)
            XinWindowDrawOpen(native_);
        return Find<Tree>(window, 5);
    }
    static void Key(XiControlImp& tree, int32_t code) {
        XiKeyEvent key;
        key.key = code;
        (void)tree.OnChar(XiHandle<XiControlImp>(&tree), key);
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
    static std::string TextOf(const XiCvTreeDisplayNodeImp& row) {
        return row.FindText() ? row.FindText()->GetText().c_str() : "";
    }
    uint64_t Answer() {
        const int32_t top = tree_->Panes().GetFirstPane() ? tree_->Panes().GetFirstPane()->GetTopRow() : -1;
        uint64_t sum = bench::kCheckStart;
        for (int32_t at : {top, top + kBelow}) {
            XiHandle<XiCvTreeDisplayNodeImp> row = Row(at);
            sum = MixText(sum, row.IsSet() ? TextOf(*row) : "");
        }
        return sum;
    }
    // The key of the node at the top and of the node ten rows below it.
    uint64_t AnswerV1() {
        XiHierNodeHandle node = tree1_->Panes().GetTopNode();
        uint64_t sum = MixText(bench::kCheckStart, KeyOf(node));
        for (int32_t i = 0; i < kBelow && node.IsSet(); ++i)
            node = tree1_->GetRoot()->NextNode(node.Get(), false);
        return MixText(sum, KeyOf(node));
    }
    static std::string KeyOf(const XiHierNodeHandle& node) {
        if (node.IsEmpty())
            return "";
        XiString key;
        static_cast<XiCvTreeAbstractNodeImp&>(*node).GetPath(key, false);
        return key.c_str();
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
    XiCvTreeV2Imp* tree_ = nullptr; // the self-drawn tree shown, or null
    XiCvTreeImp* tree1_ = nullptr;  // the first generation's tree shown, or null
    XinWindow* native_ = nullptr;
};

// --- the peer ------------------------------------------------------------------

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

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

// The groups and their nodes, read lazily from SQLite, in the common form
// of a tree model: an index of a group has no internal pointer, an index of
// a node points at the node, which knows its group's row (groups are read
// once and keep their rows; a node keeps its address while it is held).
class ForestModel : public QAbstractItemModel {
public:
    explicit ForestModel(sqlite3* db) : db_(db) {
        ok_ = sqlite3_prepare_v2(db_, "SELECT id FROM groups ORDER BY id", -1, &groups_, nullptr) ==
                  SQLITE_OK &&
              sqlite3_prepare_v2(db_, "SELECT id, name FROM nodes WHERE parent = ? ORDER BY id", -1, &nodes_,
                                 nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_, "SELECT 1 FROM nodes WHERE parent = ? LIMIT 1", -1, &probe_, nullptr) ==
                  SQLITE_OK;
    }
    ~ForestModel() override {
        sqlite3_finalize(groups_);
        sqlite3_finalize(nodes_);
        sqlite3_finalize(probe_);
    }
    bool IsOk() const { return ok_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
        if (row < 0 || column != 0)
            return {};
        if (!parent.isValid())
            return row < static_cast<int>(groups_read_.size()) ? createIndex(row, 0) : QModelIndex();
        if (parent.internalPointer() || row >= static_cast<int>(groups_read_[parent.row()].nodes.size()))
            return {};
        return createIndex(row, 0, groups_read_[parent.row()].nodes[row].get());
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid() || !child.internalPointer())
            return {};
        return createIndex(static_cast<const Item*>(child.internalPointer())->group, 0);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        if (!parent.isValid())
            return static_cast<int>(groups_read_.size());
        return parent.internalPointer() ? 0 : static_cast<int>(groups_read_[parent.row()].nodes.size());
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override {
        if (!parent.isValid())
            return !rootFetched_ || !groups_read_.empty();
        if (parent.internalPointer())
            return false;
        Group& group = groups_read_[parent.row()];
        if (group.fetched)
            return !group.nodes.empty();
        if (group.probed < 0) {
            sqlite3_bind_int64(probe_, 1, group.id);
            group.probed = sqlite3_step(probe_) == SQLITE_ROW ? 1 : 0;
            sqlite3_reset(probe_);
        }
        return group.probed == 1;
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        if (!parent.isValid())
            return !rootFetched_;
        return !parent.internalPointer() && !groups_read_[parent.row()].fetched;
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!parent.isValid()) {
            FetchGroups();
            return;
        }
        if (parent.internalPointer() || groups_read_[parent.row()].fetched)
            return;
        Group& group = groups_read_[parent.row()];
        std::vector<std::unique_ptr<Item>> read = ReadNodes(parent.row());
        group.fetched = true;
        if (read.empty())
            return;
        beginInsertRows(parent, 0, static_cast<int>(read.size()) - 1);
        group.nodes = std::move(read);
        endInsertRows();
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        if (const auto* item = static_cast<const Item*>(index.internalPointer()))
            return QString::number(item->id);
        return QString::number(groups_read_[index.row()].id);
    }

    // Reads the nodes of a group that was read before again and merges them
    // into the ones held (both in the order of their ids): new ones
    // inserted, vanished ones removed, changed names taken.
    void Reread(int row) {
        Group& group = groups_read_[row];
        if (!group.fetched)
            return;
        const QModelIndex parent = index(row, 0);
        std::vector<std::unique_ptr<Item>> read = ReadNodes(row);
        auto& held = group.nodes;
        size_t at = 0;
        for (std::unique_ptr<Item>& item : read) {
            while (at < held.size() && held[at]->id < item->id) {
                beginRemoveRows(parent, static_cast<int>(at), static_cast<int>(at));
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
                endRemoveRows();
            }
            if (at < held.size() && held[at]->id == item->id) {
                if (held[at]->name != item->name) {
                    held[at]->name = item->name;
                    const QModelIndex changed = index(static_cast<int>(at), 0, parent);
                    Q_EMIT dataChanged(changed, changed);
                }
            } else {
                beginInsertRows(parent, static_cast<int>(at), static_cast<int>(at));
                held.insert(held.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
                endInsertRows();
            }
            ++at;
        }
        if (at < held.size()) {
            beginRemoveRows(parent, static_cast<int>(at), static_cast<int>(held.size()) - 1);
            held.resize(at);
            endRemoveRows();
        }
    }
    // The texts of every node held, with its group's, for the selection.
    template <typename Visit> bool ForEachNode(Visit&& visit) const {
        for (int g = 0; g < static_cast<int>(groups_read_.size()); ++g)
            for (int c = 0; c < static_cast<int>(groups_read_[g].nodes.size()); ++c)
                if (visit(index(g, 0), index(c, 0, index(g, 0))))
                    return true;
        return false;
    }

private:
    struct Item {
        int64_t id;
        std::string name;
        int group; // the row of its group
    };
    struct Group {
        int64_t id;
        bool fetched = false;    // its nodes were read
        mutable int probed = -1; // before they were: whether it has any (-1: not asked)
        std::vector<std::unique_ptr<Item>> nodes;
    };

    void FetchGroups() {
        rootFetched_ = true;
        std::vector<Group> read;
        while (sqlite3_step(groups_) == SQLITE_ROW)
            read.push_back(Group{sqlite3_column_int64(groups_, 0), false, -1, {}});
        sqlite3_reset(groups_);
        if (read.empty())
            return;
        beginInsertRows(QModelIndex(), 0, static_cast<int>(read.size()) - 1);
        groups_read_ = std::move(read);
        endInsertRows();
    }
    std::vector<std::unique_ptr<Item>> ReadNodes(int row) {
        std::vector<std::unique_ptr<Item>> read;
        sqlite3_bind_int64(nodes_, 1, groups_read_[row].id);
        while (sqlite3_step(nodes_) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(nodes_, 1));
            read.push_back(
                std::make_unique<Item>(Item{sqlite3_column_int64(nodes_, 0), name ? name : "", row}));
        }
        sqlite3_reset(nodes_);
        return read;
    }

    sqlite3* db_;
    sqlite3_stmt* groups_ = nullptr;
    sqlite3_stmt* nodes_ = nullptr;
    sqlite3_stmt* probe_ = nullptr;
    bool ok_ = false;
    bool rootFetched_ = false;
    mutable std::vector<Group> groups_read_; // the groups read, in order
};

// Rows of the trees' height, so that a page holds as many rows on both
// sides (the view asks once: its rows are of uniform height).
class RowDelegate : public QStyledItemDelegate {
public:
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (height > 0)
            size.setHeight(height);
        return size;
    }
    int height = 0;
};

class QtSide {
public:
    explicit QtSide(const std::string& path) {
        open_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK && Exec(db_, "PRAGMA synchronous=OFF") &&
                Exec(db_, "PRAGMA journal_mode=MEMORY");
    }
    void SetRowHeight(int height) { delegate_.height = height; }
    ~QtSide() {
        view_.reset();
        model_.reset();
        sqlite3_close(db_);
    }

    // The rounds of the pairing; with select, also the path selection.
    std::vector<bench::Round> Round(bool select) {
        // The last round's view and model go before the clock starts, as
        // the trees' windows do.
        view_.reset();
        model_.reset();
        bench::Round first = bench::TimeRound([&] {
            model_ = std::make_unique<ForestModel>(db_);
            view_ = std::make_unique<QTreeView>();
            view_->setFont(SameFont());
            view_->setItemDelegate(&delegate_);
            view_->setHeaderHidden(true);
            view_->setUniformRowHeights(true);
            view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
            view_->setModel(model_.get());
            view_->resize(kWidth, kHeight);
            view_->show();
            QApplication::processEvents();
            view_->viewport()->repaint();
            return Answer();
        });
        bool ok = open_ && model_->IsOk();
        bench::Round expand = bench::TimeRound([&] {
            view_->expandAll();
            view_->viewport()->repaint();
            return Answer();
        });
        QScrollBar* bar = view_->verticalScrollBar();
        view_->setCurrentIndex(model_->index(0, 0));
        bench::Round pages = bench::TimeRound([&] {
            uint64_t moved = 0;
            for (int32_t i = 0; i < kPages; ++i) {
                const int top = bar->value();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                QApplication::sendEvent(view_.get(), &press);
                view_->viewport()->repaint();
                moved += bar->value() > top ? 1 : 0;
            }
            return moved;
        });
        view_->setCurrentIndex(model_->index(0, 0));
        bar->setValue(0);
        view_->viewport()->repaint();
        const int before = model_->rowCount(model_->index(kChangedGroup - 1, 0));
        bench::Round change = bench::TimeRound([&] {
            ok = Exec(db_, "BEGIN") && Update("renamed") && Insert() && Exec(db_, "COMMIT") && ok;
            model_->Reread(kChangedGroup - 1);
            view_->viewport()->repaint();
            return AddedRows(model_->rowCount(model_->index(kChangedGroup - 1, 0)) - before);
        });
        ok = ok && Exec(db_, "BEGIN") && Update("n") &&
             Exec(db_, ("DELETE FROM nodes WHERE id=" + std::to_string(kInsertedId)).c_str()) &&
             Exec(db_, "COMMIT");
        model_->Reread(kChangedGroup - 1);
        std::vector<bench::Round> rounds{first, expand, pages, change};
        if (select)
            rounds.push_back(bench::TimeRound([&] { return Select(); }));
        for (bench::Round& r : rounds)
            r.ok = ok;
        return rounds;
    }

    // The floor of following an insert: the insert and every group's count.
    std::vector<bench::Round> InsertRound() {
        bool ok = open_;
        int64_t total = 0;
        bench::Round insert = bench::TimeRound([&] {
            ok = Exec(db_, "BEGIN") && Insert() && Exec(db_, "COMMIT") && ok;
            sqlite3_stmt* st = nullptr;
            ok = ok && sqlite3_prepare_v2(db_, "SELECT parent, COUNT(*) FROM nodes GROUP BY parent", -1, &st,
                                          nullptr) == SQLITE_OK;
            while (ok && sqlite3_step(st) == SQLITE_ROW)
                total += sqlite3_column_int64(st, 1) + 1; // the group's own row
            sqlite3_finalize(st);
            return AddedRows(total - static_cast<int64_t>(kGroups) * (kChildren + 1));
        });
        ok = ok && Exec(db_, ("DELETE FROM nodes WHERE id=" + std::to_string(kInsertedId)).c_str());
        insert.ok = ok;
        return {insert};
    }

private:
    uint64_t Select() {
        const QRegularExpression pattern(
            QRegularExpression::wildcardToRegularExpression(QString::fromStdString(SelectPattern())));
        uint64_t answer = 0;
        QModelIndex group;
        QString prefix;
        (void)model_->ForEachNode([&](const QModelIndex& parent, const QModelIndex& item) {
            if (parent != group) {
                group = parent;
                prefix = "/" + group.data().toString() + "/";
            }
            const QString text = item.data().toString();
            if (!pattern.match(prefix + text).hasMatch())
                return false;
            view_->selectionModel()->select(item, QItemSelectionModel::ClearAndSelect);
            view_->setCurrentIndex(item);
            answer = MixText(bench::kCheckStart, text.toStdString());
            return true;
        });
        return answer;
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
    uint64_t Answer() const {
        QModelIndex index = view_->indexAt(QPoint(5, 2));
        uint64_t sum = MixText(bench::kCheckStart, index.data().toString().toStdString());
        for (int32_t i = 0; i < kBelow && index.isValid(); ++i)
            index = view_->indexBelow(index);
        return MixText(sum, index.data().toString().toStdString());
    }

    sqlite3* db_ = nullptr;
    bool open_ = false;
    RowDelegate delegate_; // outlives the view
    std::unique_ptr<ForestModel> model_;
    std::unique_ptr<QTreeView> view_;
};

// The records written for both sides, the pairings run, the folder removed.
template <typename Pairings> void WithRecords(benchmark::State& state, Pairings&& pairings) {
    Runtime runtime;
    if (!runtime.Start() || !WriteSqlite((runtime.Folder() / "forest.sqlite").string())) {
        runtime.Stop();
        return state.SkipWithError("the records were not written");
    }
    {
        QtSide qt((runtime.Folder() / "forest.sqlite").string());
        pairings(runtime, qt);
    }
    runtime.Stop();
}

constexpr const char* kPeer = "QTreeView/lazy model";

void BM_RuntimeTreeV2AgainstQTreeView(benchmark::State& state) {
    WithRecords(state, [&](Runtime& runtime, QtSide& qt) {
        qt.SetRowHeight(runtime.RowHeightV2());
        const std::vector<bench::Paired> paired =
            bench::RunPairedPhases([&] { return runtime.RoundV2(); }, [&] { return qt.Round(true); });
        bench::Report(state, kPeer, Phases("tree v2", true), paired);
        const std::vector<bench::Paired> floor =
            bench::RunPairedPhases([&] { return runtime.InsertRound(); }, [&] { return qt.InsertRound(); });
        for (size_t i = 0; i < floor.size() && i < kFloorPhases.size(); ++i)
            bench::Record(kFloorPhases[i].name, "SQLite GROUP BY", floor[i], kFloorPhases[i].goal);
        runtime.Close();
    });
}
BENCHMARK(BM_RuntimeTreeV2AgainstQTreeView)->Apply(bench::Once);

void BM_RuntimeTreeV1AgainstQTreeView(benchmark::State& state) {
    WithRecords(state, [&](Runtime& runtime, QtSide& qt) {
        qt.SetRowHeight(runtime.RowHeightV1());
        const std::vector<bench::Paired> paired =
            bench::RunPairedPhases([&] { return runtime.RoundV1(); }, [&] { return qt.Round(false); });
        bench::Report(state, kPeer, Phases("tree v1", false), paired);
        runtime.Close();
    });
}
BENCHMARK(BM_RuntimeTreeV1AgainstQTreeView)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
