// The data-bound list over a table of the newer file database: 100,000
// rows of 8 columns (an Id key, four LongInts, three VarStrings) in a window
// of 800 x 600 pixels, offscreen with the pinned fonts; against a QTableView
// over a QSqlTableModel of an SQLite file of the same rows in the same
// folder, in turns in one run:
//
//   first paint   the window (the view) made, shown and painted
//   page downs    1,000 Page Downs, each painted
//   thumb         the thumb to the end, painted, and back to the start,
//                 painted (the model fetches every row on the way down, as
//                 the view needs it to show the last one)
//
// Each phase answers a checksum both sides agree on: the Id shown first
// after the first paint, the number of pages, and the last Id shown at the
// end with the first shown back at the start.
//
// Editing, over a table of 1,000 such rows (a list window against a
// QSqlTableModel in manual-submit mode on the SQLite file):
//
//   cell edits    1,000 edits of C1, going round the first 200 rows, each
//                 a new value stored in a transaction of its own: the list
//                 makes the row current, takes the value into the current
//                 row and writes it back (with its undo record); the model
//                 takes setData and submitAll (which selects again)
//
// Sorting, over the 100,000 rows: two clicks on the heading of a sortable
// column of C2 (a number: texts collate differently on the two sides), ascending then
// descending, each followed by a paint of the list's first page; the model takes
// setSort and select() for each direction, and the view repaints. The
// answer is the Id shown first after each sort.
//
// Pasting, over the 1,000 rows: tab-separated text of 1,000 lines of three
// numbers pasted over the whole columns C1 to C3 (one transaction, one undo
// record); the model takes the same 3,000 values through setData and one
// submitAll. The answer is the sum of C1 to C3 as stored, read back.
//
// Following the data (the list of the 100,000 rows against a QTableView
// over a QSqlTableModel in manual-submit mode, both showing their rows):
//
//   filter        10 changes of the view's filter (C2 above the middle
//                 record's, then below it, and so on), each reloading the
//                 rows and painted; the model takes setFilter and select()
//   updates       1,000 single-record updates of C1 made by another writer
//                 (the table itself, one transaction each) while the list
//                 shows the rows, each followed by the list and painted; the
//                 model takes setData and submitAll, the view repainted. The
//                 writer holds the rows it updates, as the model does (read
//                 once before the first round): finding each one again
//                 through a view would add a walk of the whole key index
//                 per update that the model's side does not make
//
// The answers: the first Id shown after each filter change, summed; and
// the sum of C1 over the stored table as for the edits.
//
// The matrix list: 500 rows (RowT) by 60 column records (ColT) over a cell
// table of 30,000 records (one per row and column, keyed by both foreign
// keys, the key its lookup index), against a QTableView over a
// QSqlQueryModel of the same pivot in SQLite (one LEFT JOIN per column
// record on the cells' primary key):
//
//   first paint   the window (the view and its query) made, shown, painted
//   page downs    1,000 Page Downs, each painted
//
// The answers: the first row's Id mixed with its first cell's value, and
// the number of pages.
//
// Neither side syncs to disk: the file database has no journal and no
// fsync, SQLite runs with synchronous=OFF and journal_mode=MEMORY. The
// answer is the sum of the edited field over the table as stored, read
// back after the timed edits (the file database through a fresh view,
// SQLite through its own connection), less what the round number adds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "core/expr/expr_identifier.h"
#include "db/core/database_registry.h"
#include "db/fileeng/kfs2_database.h"
#include "db/query/range/kfs2_table_range.h"
#include "runtime/lists/list.h"
#include "runtime/lists/matrix_list.h"
#include "script/model/action_expression.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"
#include "xi/list/list_record.h"
#include "xin/drawing.h"

namespace {

// QN_BENCH_LIST_ROWS gives fewer rows for a trial in a debug build, whose
// checks of the view's loaded records grow with the square of the rows.
const int32_t kRecords = [] {
    const char* rows = std::getenv("QN_BENCH_LIST_ROWS");
    return rows && std::atoi(rows) > 0 ? std::atoi(rows) : 100000;
}();
constexpr int32_t kPages = 1000;
constexpr int32_t kEditRecords = 1000;
constexpr int32_t kEdits = 1000;
constexpr int32_t kEditedRows = 200; // within the rows the model selects at once
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

const bool kEnvironment = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

const std::vector<bench::Measure> kPhases = {
    {"list of " + std::to_string(kRecords) + " rows: first paint", ">= 1.0"},
    {"list: " + std::to_string(kPages) + " page downs, painted", ">= 1.0"},
    {"list: thumb to the end and back, painted", ">= 1.0"}};
constexpr int32_t kFilterChanges = 10;
constexpr int32_t kUpdates = 1000;
const std::vector<bench::Measure> kFollowPhases = {
    {"list of " + std::to_string(kRecords) + " rows: " + std::to_string(kFilterChanges) +
         " filter changes, reloaded and painted",
     "reported"},
    {"list: " + std::to_string(kUpdates) + " updates by another writer, followed and painted", ">= 1.0"},
    {"list of " + std::to_string(kRecords) + " rows: " + std::to_string(kFilterChanges) +
         " filter changes, reloaded, painted and counted",
     ">= 1.0"}};
const std::vector<bench::Measure> kEditPhases = {
    {"list: " + std::to_string(kEdits) + " cell edits, one transaction each", ">= 1.0"}};
const std::vector<bench::Measure> kSortPhases = {
    {"list of " + std::to_string(kRecords) + " rows: heading sort up and down, painted", ">= 1.0"}};
const std::vector<bench::Measure> kPastePhases = {
    {"list: paste of " + std::to_string(kEditRecords) + " x 3 cells, one transaction", ">= 1.0"}};
constexpr int32_t kPastedColumns = 3;
// The value pasted into row `row` (from 0) and column `column` (1 to 3).
int32_t PastedValue(int32_t round, int32_t row, int32_t column) {
    return 2000000 + round * 10 + row * 3 + column;
}
// What the pasted columns sum to in a round, less the round's share.
uint64_t PastedShift(int32_t round) {
    return static_cast<uint64_t>(round) * 10 * kEditRecords * kPastedColumns;
}

std::string TextOf(int32_t id, int32_t column) {
    return "r" + std::to_string(id) + "-c" + std::to_string(column);
}
int32_t NumberOf(int32_t id, int32_t column) {
    return id * 7 + column;
}
// The filters take turns: the records after the middle (C2 above the
// bound), then those up to it (below), so that the row shown first before
// a change is never in the view after it and both sides start at the top.
int32_t FilterBound() {
    return NumberOf(kRecords / 2, 2) + 1;
}
bool FilterAbove(int32_t k) {
    return k % 2 == 0;
}
// The value edit number `edit` of a round gives its row: a new one each time,
// so that every edit changes the row and is stored.
int32_t EditedValue(int32_t round, int32_t edit) {
    return 1000000 + round * kEdits + edit;
}
// What a round adds to the stored sum over the one before, taken off so
// that every round answers the same.
uint64_t RoundShift(int32_t round) {
    return static_cast<uint64_t>(round) * kEdits * kEditedRows;
}
// The stored sum of C1 over the rows no edit or update touches.
uint64_t UntouchedSum() {
    uint64_t sum = 0;
    for (int32_t id = kEditedRows + 1; id <= kRecords; ++id)
        sum += static_cast<uint64_t>(NumberOf(id, 1));
    return sum;
}

// --- ours ----------------------------------------------------------------------

class Runtime : public wintest::WindowTest {
public:
    void TestBody() override {}
    bool Start(const std::filesystem::path& dir, int32_t records) {
        SetUp();
        // The file database reads through its range over query plans, as
        // the application registers it (without it every view walks a
        // fallback that reads the whole table before its first row).
        RegisterKFS2Database(kXiDbTypeFile);
        XiDbRegisterKFS2TableRange();
        RegisterDataBoundList();
        std::string fields;
        for (int32_t c = 1; c <= 7; ++c)
            fields += "Field { Name( C" + std::to_string(c) + " ) DataType( " +
                      (c <= 4 ? "LongInt )" : "VarString ) Length( 20 )") + " } ";
        XiResource reader =
            dbtest::ReaderOf("Name( Bench ) Version( \"1\" ) Table { Name( Rows ) "
                             "Field { Name( Id ) DataType( LongInt ) } " +
                                 fields + "Key { Part( Id ) } }",
                             fileengtest::FileDatabaseSchema(), XiMake<XiResVariableContextImp>(), dbErrors);
        CreateDatabase(db, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        if (db.IsEmpty() ||
            !db->Create(XiString((dir / "bench").c_str()), XiString(), XiString(), XiString()))
            return false;
        application->GetRootContext()->AddDatabase(db);
        db->FindTable(rows, XiString("Rows"));
        if (rows.IsEmpty() || !db->BeginTransaction(false))
            return false;
        for (int32_t id = 1; id <= records; ++id) {
            XiDbRow row(new XiDbRowImp(*rows));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
            for (int32_t c = 1; c <= 7; ++c)
                (void)row->ColumnAt(c)->GetValue()->AssignFrom(c <= 4 ? XiValue(NumberOf(id, c))
                                                                      : XiValue(TextOf(id, c).c_str()));
            if (!rows->InsertRecord(*row, false))
                return false;
        }
        return db->EndTransaction(true);
    }
    void Stop() {
        CloseWindow();
        written_.clear();
        rows.Reset();
        application->GetRootContext()->CloseDatabases();
        db.Reset();
        TearDown();
    }

    std::vector<bench::Round> Round() {
        bench::Round first = bench::TimeRound([&] {
            CloseWindow();
            window_ = Build({wintest::Composite(
                kXiTypeDataBoundList, {wintest::Int(1050, 7), wintest::Text(3008, "Rows"),
                                       wintest::Int(1731, kWidth - 40), wintest::Int(1732, kHeight - 60)})});
            list_ = Find<XiCvListImp>(window_, 7);
            if (!list_)
                return uint64_t{0};
            for (const char* field : {"Id", "C1", "C2", "C3", "C4", "C5", "C6", "C7"})
                list_->AddMember(XiMake<XiCvColumnImp>(0, 110, XiString(field)));
            if (!window_->Show() || !list_->GetCObject())
                return uint64_t{0};
            plat::PumpUntilIdle();
            native_ = window_->GetNativeWindow();
            XinWindowDrawOpen(native_);
            Paint();
            return bench::MixValue(bench::kCheckStart, ShownId(true));
        });
        bench::Round pages = bench::TimeRound([&] {
            for (int32_t i = 0; i < kPages; ++i) {
                xi_scroll(list_->GetCObject(), 1002, 0);
                Paint();
            }
            return static_cast<uint64_t>(kPages);
        });
        bench::Round thumb = bench::TimeRound([&] {
            xi_scroll(list_->GetCObject(), 1004, 0);
            Paint();
            uint64_t sum = bench::MixValue(bench::kCheckStart, ShownId(false));
            xi_scroll(list_->GetCObject(), 1003, 0);
            Paint();
            return bench::MixValue(sum, ShownId(true));
        });
        first.ok = pages.ok = thumb.ok = list_ != nullptr && native_ != nullptr;
        return {first, pages, thumb};
    }

    // The list window of the edits, shown.
    bool OpenEditList() {
        CloseWindow();
        window_ = Build({wintest::Composite(
            kXiTypeDataBoundList, {wintest::Int(1050, 7), wintest::Text(3008, "Rows"),
                                   wintest::Int(1731, kWidth - 40), wintest::Int(1732, kHeight - 60)})});
        list_ = Find<XiCvListImp>(window_, 7);
        if (!list_ || !window_->Show())
            return false;
        plat::PumpUntilIdle();
        return true;
    }
    std::vector<bench::Round> EditRound() {
        const int32_t round = editRound_++;
        bool ok = list_ != nullptr;
        bench::Round edits = bench::TimeRound([&] {
            for (int32_t k = 0; ok && k < kEdits; ++k) {
                ok = list_->SetCurrentRow(k % kEditedRows) &&
                     list_->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(
                         XiValue(EditedValue(round, k))) &&
                     list_->WriteBackCurrentRow();
            }
            return uint64_t{0};
        });
        edits.check = StoredSum() - RoundShift(round);
        edits.ok = ok;
        return {edits};
    }

    // The list of all rows with a sortable column of C2 (id 9) that shows
    // a descending icon, as the user clicks it.
    bool OpenSortList() {
        CloseWindow();
        window_ = Build({wintest::Composite(
            kXiTypeDataBoundList, {wintest::Int(1050, 7), wintest::Text(3008, "Rows"),
                                   wintest::Int(1731, kWidth - 40), wintest::Int(1732, kHeight - 60)})});
        list_ = Find<XiCvListImp>(window_, 7);
        if (!list_)
            return false;
        list_->AddMember(XiMake<XiCvColumnImp>(0, 110, XiString("Id")));
        XiResource reader = wintest::Definition(
            {wintest::Expr(kXiKwColumnField, "C2"), wintest::Flag(3434), wintest::Int(3437, 3)}, readErrors,
            "Column");
        auto sortable = XiMake<XiCvColumnImp>(*reader, list_, &window_->GetCvInterface());
        sortable->SetId(9);
        sortable->SetWidth(110);
        list_->AddMember(sortable);
        if (!window_->Show() || !list_->GetCObject())
            return false;
        plat::PumpUntilIdle();
        for (int32_t i = 0; i < list_->GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            list_->GetChild(child, i);
            if (child.IsSet() && child->GetId() == 9 && child->IsKindOf(XiCvColumnImp::StaticTypeId()))
                heading_ = static_cast<XiCvColumnImp*>(child.Get());
        }
        native_ = window_->GetNativeWindow();
        XinWindowDrawOpen(native_);
        return heading_ != nullptr && heading_->IsSortable();
    }
    std::vector<bench::Round> SortRound() {
        bench::Round sorts = bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            for (int32_t click = 0; click < 2; ++click) {
                (void)heading_->OnSelectNotify(nullptr, true);
                plat::PumpUntilIdle();
                // The list keeps its top record through the new order; the
                // view of the model starts at the top again, and so does this.
                xi_scroll(list_->GetCObject(), 1003, 0);
                Paint();
                sum = bench::MixValue(sum, ShownId(true));
            }
            return sum;
        });
        sorts.ok = heading_ != nullptr && heading_->GetSortState() == 2;
        return {sorts};
    }

    // The edit list showing C1 to C3, the three columns selected whole.
    bool OpenPasteList() {
        CloseWindow();
        window_ = Build({wintest::Composite(
            kXiTypeDataBoundList, {wintest::Int(1050, 7), wintest::Text(3008, "Rows"),
                                   wintest::Int(1731, kWidth - 40), wintest::Int(1732, kHeight - 60)})});
        list_ = Find<XiCvListImp>(window_, 7);
        if (!list_)
            return false;
        for (const char* field : {"C1", "C2", "C3"})
            list_->AddMember(XiMake<XiCvColumnImp>(0, 110, XiString(field)));
        if (!window_->Show() || !list_->GetCObject())
            return false;
        plat::PumpUntilIdle();
        LM lm = XiListLm(list_->GetCObject());
        lm_selection_clear(lm);
        lm->selection_kind = kLmKindColumns;
        for (int32_t c = 0; c < kPastedColumns; ++c)
            lm_set_attrib(lm, kLmColumn, c, 0, lm_get_attrib(lm, kLmColumn, c, 0) | kLmSelected, 0);
        return true;
    }
    std::vector<bench::Round> PasteRound() {
        const int32_t round = pasteRound_++;
        std::string text;
        for (int32_t row = 0; row < kEditRecords; ++row) {
            if (row)
                text += '\n';
            for (int32_t c = 1; c <= kPastedColumns; ++c)
                text += (c > 1 ? "\t" : "") + std::to_string(PastedValue(round, row, c));
        }
        const XiString pasted(text.c_str());
        const int32_t changes = window_->GetCvInterface().GetChanges().GetCount();
        bench::Round paste = bench::TimeRound([&] {
            list_->PasteText(pasted);
            return uint64_t{0};
        });
        paste.check = StoredSum(kPastedColumns) - PastedShift(round);
        paste.ok = window_->GetCvInterface().GetChanges().GetCount() == changes + 1;
        return {paste};
    }

    // The list window over every row, shown and painted, its view bound
    // in the window so that a filter can be given to it.
    bool OpenFollowList() {
        if (!OpenEditList())
            return false;
        for (const char* field : {"Id", "C1", "C2", "C3", "C4", "C5", "C6", "C7"})
            list_->AddMember(XiMake<XiCvColumnImp>(0, 110, XiString(field)));
        list_->GetView()->Bind(XiResScope(window_->GetContext()));
        native_ = window_->GetNativeWindow();
        XinWindowDrawOpen(native_);
        Paint();
        return true;
    }
    std::vector<bench::Round> FollowRound() {
        const int32_t round = followRound_++;
        bool ok = list_ != nullptr && native_ != nullptr;
        // The list's scroll bar shows where the rows stand among all the
        // view's records, so each reload counts them; the counted phase
        // also reads that count (the model's side has to ask for it).
        auto filterChanges = [&](bool counted) {
            uint64_t sum = bench::kCheckStart;
            for (int32_t k = 0; ok && k < kFilterChanges; ++k) {
                ActionExpression filter;
                const XiExpr field(new XiExprIdentifierImp(XiString("Rows.C2")));
                const XiExpr bound{XiValue(FilterBound())};
                filter.Set(FilterAbove(k) ? field > bound : field < bound);
                ok = filter.Bind(XiResScope(list_->GetView()->GetRowGroup()->GetContext()),
                                 XiHandle<XiExprParserImp>());
                list_->SetFilter(filter.Bound);
                Paint();
                sum = bench::MixValue(sum, ShownId(true));
                if (counted)
                    sum = bench::MixValue(sum, list_->GetView()->GetRecordCount());
            }
            return sum;
        };
        bench::Round filters = bench::TimeRound([&] { return filterChanges(false); });
        // The writer holds the rows it writes, as the model holds its rows:
        // read once before the first round, then kept as written.
        ok = ok && HoldWrittenRows();
        bench::Round updates = bench::TimeRound([&] {
            XiDbRow after(new XiDbRowImp(*rows));
            for (int32_t k = 0; ok && k < kUpdates; ++k) {
                const XiDbRow& before = written_[static_cast<size_t>(k % kEditedRows)];
                after->CopyValuesFrom(*before);
                ok = after->ColumnAt(1)->GetValue()->AssignFrom(XiValue(EditedValue(round, k))) &&
                     db->BeginTransaction(false) && rows->UpdateRecord(*before, *after) &&
                     db->EndTransaction(true);
                before->CopyValuesFrom(*after);
                Paint();
            }
            return uint64_t{0};
        });
        updates.check = StoredSum() - RoundShift(round) - UntouchedSum();
        bench::Round counted = bench::TimeRound([&] { return filterChanges(true); });
        filters.ok = updates.ok = counted.ok = ok;
        return {filters, updates, counted};
    }

private:
    // The first kEditedRows records as stored, read once through a view.
    bool HoldWrittenRows() {
        if (!written_.empty())
            return true;
        XiDbView reader = XiMake<XiDbViewImp>(*rows);
        for (int32_t i = 0; i < kEditedRows; ++i) {
            XiDbRowGroup record;
            if (!reader->GetRecordAt(i, record) || record.IsEmpty())
                return false;
            XiDbRow row(new XiDbRowImp(*rows));
            row->CopyValuesFrom(*record->GetFirstRow());
            written_.push_back(row);
        }
        return true;
    }
    // The sum of C1 (to C<columns>) over the table as the database holds it.
    uint64_t StoredSum(int32_t columns = 1) {
        uint64_t sum = 0;
        XiDbView view = XiMake<XiDbViewImp>(*rows);
        XiDbRowGroup record;
        for (bool more = view->First(record); more && record.IsSet();) {
            for (int32_t c = 1; c <= columns; ++c)
                sum += static_cast<uint64_t>(record->GetFirstRow()->ColumnAt(c)->GetValue().AsLongInt());
            XiDbRowGroup next;
            more = view->Next(record, next);
            record = next;
        }
        return sum;
    }
    void Paint() { lm_draw_list(XiListLm(list_->GetCObject()), nullptr); }
    // The Id of the first (else the last) row the list shows; -1 when none.
    int32_t ShownId(bool first) {
        LM lm = XiListLm(list_->GetCObject());
        int32_t top = -1, bottom = -1;
        lm_get_visible_rows(lm, &top, &bottom);
        const XiCvListRow* row = list_->RowWindow().RowRecordAtXiRow(first ? top : bottom);
        return row && row->GetRecord().IsSet()
                   ? row->GetRecord()->GetFirstRow()->ColumnAt(0)->GetValue().AsLongInt()
                   : -1;
    }
    void CloseWindow() {
        if (native_)
            XinWindowDrawClose(native_);
        native_ = nullptr;
        list_ = nullptr;
        heading_ = nullptr;
        if (window_.IsSet())
            XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        window_.Reset();
    }

    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase db;
    XiDbTable rows;
    XiHandle<XiCvWindowImp> window_;
    XiCvListImp* list_ = nullptr;      // of window_
    XinWindow* native_ = nullptr;      // window_'s, with its drawing open
    int32_t editRound_ = 0;            // the rounds of edits so far
    int32_t pasteRound_ = 0;           // the rounds of pastes so far
    XiCvColumnImp* heading_ = nullptr; // the sortable shown column of the sort list
    int32_t followRound_ = 0;          // the rounds of FollowRound so far
    std::vector<XiDbRow> written_;     // the updated rows as the writer last stored them
};

// --- Qt ------------------------------------------------------------------------

// The same rows in an SQLite file of the folder.
bool WriteSqlite(const std::string& path, int32_t records) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    std::string create = "CREATE TABLE rows(id INTEGER PRIMARY KEY";
    for (int32_t c = 1; c <= 7; ++c)
        create += ", c" + std::to_string(c) + (c <= 4 ? " INTEGER" : " TEXT");
    create += ")";
    bool ok = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO rows VALUES(?,?,?,?,?,?,?,?)", -1, &insert, nullptr) ==
                   SQLITE_OK;
    for (int32_t id = 1; ok && id <= records; ++id) {
        sqlite3_bind_int(insert, 1, id);
        for (int32_t c = 1; c <= 7; ++c) {
            if (c <= 4)
                sqlite3_bind_int(insert, c + 1, NumberOf(id, c));
            else
                sqlite3_bind_text(insert, c + 1, TextOf(id, c).c_str(), -1, SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The sum of an expression over the file's rows, read through a connection
// of its own.
uint64_t SqliteSum(const std::string& path, const char* expression) {
    sqlite3* db = nullptr;
    uint64_t sum = 0;
    sqlite3_stmt* query = nullptr;
    const std::string select = std::string("SELECT ") + expression + " FROM rows";
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, select.c_str(), -1, &query, nullptr) == SQLITE_OK)
        while (sqlite3_step(query) == SQLITE_ROW)
            sum += static_cast<uint64_t>(sqlite3_column_int64(query, 0));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return sum;
}

// Opens the file under the connection's name and a model of its rows in Id
// order; a model that writes does so in manual-submit mode, without syncing
// (as the file database does not).
bool OpenRowsModel(const char* connection, const std::string& path, bool writes,
                   std::unique_ptr<QSqlTableModel>& model) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(QString::fromStdString(path));
    bool open = db.open();
    if (writes) {
        QSqlQuery pragma(db);
        open = open && pragma.exec("PRAGMA synchronous=OFF") && pragma.exec("PRAGMA journal_mode=MEMORY");
    }
    model = std::make_unique<QSqlTableModel>(nullptr, db);
    model->setTable("rows");
    model->setSort(0, Qt::AscendingOrder);
    if (writes)
        model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    return open && model->select();
}

// A view of the model at the list's size, shown.
std::unique_ptr<QTableView> ShowRows(QSqlTableModel* model) {
    auto view = std::make_unique<QTableView>();
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->resize(kWidth - 40, kHeight - 60);
    view->show();
    QApplication::processEvents();
    return view;
}

class TableSide {
public:
    explicit TableSide(const std::string& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
        db.setDatabaseName(QString::fromStdString(path));
        open_ = db.open();
    }
    ~TableSide() {
        view_.reset();
        model_.reset();
        QSqlDatabase::database("bench").close();
    }
    std::vector<bench::Round> Round() {
        bench::Round first = bench::TimeRound([&] {
            view_.reset();
            model_ = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database("bench"));
            model_->setTable("rows");
            model_->setSort(0, Qt::AscendingOrder);
            if (!model_->select())
                return uint64_t{0};
            view_ = ShowRows(model_.get());
            view_->viewport()->repaint();
            return bench::MixValue(bench::kCheckStart, IdAt(view_->rowAt(0)));
        });
        QScrollBar* bar = view_ ? view_->verticalScrollBar() : nullptr;
        bench::Round pages = bench::TimeRound([&] {
            for (int32_t i = 0; bar && i < kPages; ++i) {
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                view_->viewport()->repaint();
            }
            return static_cast<uint64_t>(kPages);
        });
        bench::Round thumb = bench::TimeRound([&] {
            if (!bar)
                return uint64_t{0};
            // The view shows the last row only once the model holds it.
            while (model_->canFetchMore())
                model_->fetchMore();
            bar->setValue(bar->maximum());
            view_->viewport()->repaint();
            uint64_t sum = bench::MixValue(bench::kCheckStart, IdAt(model_->rowCount() - 1));
            bar->setValue(0);
            view_->viewport()->repaint();
            return bench::MixValue(sum, IdAt(view_->rowAt(0)));
        });
        first.ok = pages.ok = thumb.ok = open_ && bar != nullptr;
        return {first, pages, thumb};
    }

private:
    int32_t IdAt(int row) const { return row < 0 ? -1 : model_->data(model_->index(row, 0)).toInt(); }

    bool open_ = false;
    std::unique_ptr<QSqlTableModel> model_;
    std::unique_ptr<QTableView> view_;
};

// The model of the edits, in manual-submit mode: setData and submitAll per
// edit, as a grid bound to it stores a changed cell.
class TableEdits {
public:
    explicit TableEdits(const std::string& path) : path_(path) {
        open_ = OpenRowsModel("edits", path, true, model_);
    }
    ~TableEdits() {
        model_.reset();
        QSqlDatabase::database("edits").close();
    }
    std::vector<bench::Round> Round() {
        const int32_t round = round_++;
        bool ok = open_;
        bench::Round edits = bench::TimeRound([&] {
            for (int32_t k = 0; ok && k < kEdits; ++k)
                ok = model_->setData(model_->index(k % kEditedRows, 1), EditedValue(round, k)) &&
                     model_->submitAll();
            return uint64_t{0};
        });
        edits.check = StoredSum() - RoundShift(round);
        edits.ok = ok;
        return {edits};
    }

private:
    // The sum of c1 as the file holds it, read through a connection of its own.
    uint64_t StoredSum() const { return SqliteSum(path_, "c1"); }

    std::string path_;
    bool open_ = false;
    int32_t round_ = 0;
    std::unique_ptr<QSqlTableModel> model_;
};

// The model of all rows sorted by c2 through setSort and select(), shown
// in a view that repaints after each sort.
class TableSort {
public:
    explicit TableSort(const std::string& path) {
        open_ = OpenRowsModel("sort", path, false, model_);
        view_ = ShowRows(model_.get());
    }
    ~TableSort() {
        view_.reset();
        model_.reset();
        QSqlDatabase::database("sort").close();
    }
    std::vector<bench::Round> Round() {
        bool ok = open_;
        bench::Round sorts = bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                model_->setSort(2, order);
                ok = ok && model_->select();
                QApplication::processEvents();
                view_->viewport()->repaint();
                const int row = view_->rowAt(0);
                sum = bench::MixValue(sum, row < 0 ? -1 : model_->data(model_->index(row, 0)).toInt());
            }
            return sum;
        });
        sorts.ok = ok;
        return {sorts};
    }

private:
    bool open_ = false;
    std::unique_ptr<QSqlTableModel> model_;
    std::unique_ptr<QTableView> view_;
};

// The model of the pastes, in manual-submit mode: the 3,000 cells through
// setData and one submitAll.
class TablePaste {
public:
    explicit TablePaste(const std::string& path) : path_(path) {
        open_ = OpenRowsModel("paste", path, true, model_);
        while (open_ && model_->canFetchMore())
            model_->fetchMore();
    }
    ~TablePaste() {
        model_.reset();
        QSqlDatabase::database("paste").close();
    }
    std::vector<bench::Round> Round() {
        const int32_t round = round_++;
        bool ok = open_ && model_->rowCount() == kEditRecords;
        bench::Round paste = bench::TimeRound([&] {
            for (int32_t row = 0; ok && row < kEditRecords; ++row)
                for (int32_t c = 1; ok && c <= kPastedColumns; ++c)
                    ok = model_->setData(model_->index(row, c), PastedValue(round, row, c));
            ok = ok && model_->submitAll();
            return uint64_t{0};
        });
        // submitAll selects again: the rows past the first fetch come back
        // for the next round.
        while (ok && model_->canFetchMore())
            model_->fetchMore();
        paste.check = StoredSum() - PastedShift(round);
        paste.ok = ok;
        return {paste};
    }

private:
    uint64_t StoredSum() const { return SqliteSum(path_, "c1 + c2 + c3"); }

    std::string path_;
    bool open_ = false;
    int32_t round_ = 0;
    std::unique_ptr<QSqlTableModel> model_;
};

void BM_RuntimeListPasteAgainstQSqlTableModel(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("runtime_list_paste_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        Runtime runtime;
        if (!runtime.Start(dir, kEditRecords) || !WriteSqlite((dir / "rows.sqlite").string(), kEditRecords) ||
            !runtime.OpenPasteList()) {
            runtime.Stop();
            std::filesystem::remove_all(dir);
            return state.SkipWithError("the rows were not written");
        }
        {
            TablePaste table((dir / "rows.sqlite").string());
            const std::vector<bench::Paired> paired =
                bench::RunPairedPhases([&] { return runtime.PasteRound(); }, [&] { return table.Round(); });
            bench::Report(state, "QSqlTableModel", kPastePhases, paired);
        }
        QSqlDatabase::removeDatabase("paste");
        runtime.Stop();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RuntimeListPasteAgainstQSqlTableModel)->Apply(bench::Once);

void BM_RuntimeListHeadingSortAgainstQSqlTableModel(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("runtime_list_sort_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        Runtime runtime;
        if (!runtime.Start(dir, kRecords) || !WriteSqlite((dir / "rows.sqlite").string(), kRecords) ||
            !runtime.OpenSortList()) {
            runtime.Stop();
            std::filesystem::remove_all(dir);
            return state.SkipWithError("the rows were not written");
        }
        {
            TableSort table((dir / "rows.sqlite").string());
            const std::vector<bench::Paired> paired =
                bench::RunPairedPhases([&] { return runtime.SortRound(); }, [&] { return table.Round(); });
            bench::Report(state, "QSqlTableModel", kSortPhases, paired);
        }
        QSqlDatabase::removeDatabase("sort");
        runtime.Stop();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RuntimeListHeadingSortAgainstQSqlTableModel)->Apply(bench::Once);

// The view over the model of the rows in manual-submit mode, for the
// filter changes and the updates through the model.
class TableFollows {
public:
    explicit TableFollows(const std::string& path) : path_(path) {
        open_ = OpenRowsModel("follows", path, true, model_);
        const QSqlDatabase db = QSqlDatabase::database("follows");
        countAbove_ = QSqlQuery(db);
        countBelow_ = QSqlQuery(db);
        open_ = open_ && countAbove_.prepare("SELECT COUNT(*) FROM rows WHERE c2 > ?") &&
                countBelow_.prepare("SELECT COUNT(*) FROM rows WHERE c2 < ?");
        view_ = ShowRows(model_.get());
        view_->viewport()->repaint();
    }
    ~TableFollows() {
        countAbove_ = QSqlQuery();
        countBelow_ = QSqlQuery();
        view_.reset();
        model_.reset();
        QSqlDatabase::database("follows").close();
    }
    std::vector<bench::Round> Round() {
        const int32_t round = round_++;
        bool ok = open_;
        // The view's scroll bar covers the rows fetched so far, not the
        // records the filter selects: the counted phase asks SQLite for
        // their count, as a program that shows it must.
        auto filterChanges = [&](bool counted) {
            uint64_t sum = bench::kCheckStart;
            for (int32_t k = 0; ok && k < kFilterChanges; ++k) {
                model_->setFilter(QString(FilterAbove(k) ? "c2 > %1" : "c2 < %1").arg(FilterBound()));
                ok = model_->select();
                view_->viewport()->repaint();
                sum = bench::MixValue(sum, IdAt(view_->rowAt(0)));
                if (counted) {
                    QSqlQuery& count = FilterAbove(k) ? countAbove_ : countBelow_;
                    count.bindValue(0, FilterBound());
                    ok = ok && count.exec() && count.next();
                    sum = bench::MixValue(sum, ok ? count.value(0).toInt() : -1);
                    count.finish();
                }
            }
            return sum;
        };
        bench::Round filters = bench::TimeRound([&] { return filterChanges(false); });
        // The updates go to the first rows, which the last filter keeps on
        // both sides.
        bench::Round updates = bench::TimeRound([&] {
            for (int32_t k = 0; ok && k < kUpdates; ++k) {
                ok = model_->setData(model_->index(k % kEditedRows, 1), EditedValue(round, k)) &&
                     model_->submitAll();
                view_->viewport()->repaint();
            }
            return uint64_t{0};
        });
        updates.check = StoredSum() - RoundShift(round) - UntouchedSum();
        bench::Round counted = bench::TimeRound([&] { return filterChanges(true); });
        filters.ok = updates.ok = counted.ok = ok;
        return {filters, updates, counted};
    }

private:
    int32_t IdAt(int row) const { return row < 0 ? -1 : model_->data(model_->index(row, 0)).toInt(); }
    uint64_t StoredSum() const { return SqliteSum(path_, "c1"); }

    std::string path_;
    bool open_ = false;
    int32_t round_ = 0;
    QSqlQuery countAbove_, countBelow_; // the filters' counts, prepared
    std::unique_ptr<QSqlTableModel> model_;
    std::unique_ptr<QTableView> view_;
};

void BM_RuntimeListFollowsAgainstQSqlTableModel(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("runtime_list_follows_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        Runtime runtime;
        if (!runtime.Start(dir, kRecords) || !WriteSqlite((dir / "rows.sqlite").string(), kRecords) ||
            !runtime.OpenFollowList()) {
            runtime.Stop();
            std::filesystem::remove_all(dir);
            return state.SkipWithError("the rows were not written");
        }
        {
            TableFollows table((dir / "rows.sqlite").string());
            const std::vector<bench::Paired> paired =
                bench::RunPairedPhases([&] { return runtime.FollowRound(); }, [&] { return table.Round(); });
            bench::Report(state, "QSqlTableModel", kFollowPhases, paired);
        }
        QSqlDatabase::removeDatabase("follows");
        runtime.Stop();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RuntimeListFollowsAgainstQSqlTableModel)->Apply(bench::Once);

void BM_RuntimeListEditsAgainstQSqlTableModel(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("runtime_list_edits_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        Runtime runtime;
        if (!runtime.Start(dir, kEditRecords) || !WriteSqlite((dir / "rows.sqlite").string(), kEditRecords) ||
            !runtime.OpenEditList()) {
            runtime.Stop();
            std::filesystem::remove_all(dir);
            return state.SkipWithError("the rows were not written");
        }
        {
            TableEdits table((dir / "rows.sqlite").string());
            const std::vector<bench::Paired> paired =
                bench::RunPairedPhases([&] { return runtime.EditRound(); }, [&] { return table.Round(); });
            bench::Report(state, "QSqlTableModel", kEditPhases, paired);
        }
        QSqlDatabase::removeDatabase("edits");
        runtime.Stop();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RuntimeListEditsAgainstQSqlTableModel)->Apply(bench::Once);

// --- the matrix list --------------------------------------------------------

constexpr int32_t kMatrixRows = 500;
constexpr int32_t kMatrixColumns = 60;
constexpr int32_t kMatrixColumnPixels = 100;
const std::vector<bench::Measure> kMatrixPhases = {
    {"matrix of " + std::to_string(kMatrixRows) + " x " + std::to_string(kMatrixColumns) + " over " +
         std::to_string(kMatrixRows * kMatrixColumns) + " cells: first paint",
     ">= 1.0"},
    {"matrix: " + std::to_string(kPages) + " page downs, painted", ">= 1.0"}};

// The value of the cell of the row and column records.
int32_t CellValue(int32_t row, int32_t column) {
    return row * 100 + column;
}

class MatrixRuntime : public wintest::WindowTest {
public:
    void TestBody() override {}
    bool Start(const std::filesystem::path& dir) {
        SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        XiDbRegisterKFS2TableRange();
        RegisterDataBoundList();
        RegisterMatrixList();
        XiResource reader = dbtest::ReaderOf(
            "Name( Matrix ) Version( \"1\" ) "
            "Table { Name( RowT ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Name ) DataType( VarString ) Length( 10 ) } Key { Part( Id ) } } "
            "Table { Name( ColT ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Title ) DataType( VarString ) Length( 10 ) } Key { Part( Id ) } } "
            "Table { Name( Cells ) Field { Name( Row ) DataType( LongInt ) } "
            "Field { Name( Col ) DataType( LongInt ) } Field { Name( Value ) DataType( LongInt ) } "
            "Key { Part( Row ) Part( Col ) } ForeignKey { Name( ToRow ) Part( Row ) Table( RowT ) } "
            "ForeignKey { Name( ToCol ) Part( Col ) Table( ColT ) } }",
            fileengtest::FileDatabaseSchema(), XiMake<XiResVariableContextImp>(), dbErrors);
        CreateDatabase(db, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        if (db.IsEmpty() ||
            !db->Create(XiString((dir / "matrix").c_str()), XiString(), XiString(), XiString()))
            return false;
        application->GetRootContext()->AddDatabase(db);
        XiDbTable rowT, colT, cells;
        db->FindTable(rowT, XiString("RowT"));
        db->FindTable(colT, XiString("ColT"));
        db->FindTable(cells, XiString("Cells"));
        if (rowT.IsEmpty() || colT.IsEmpty() || cells.IsEmpty() || !db->BeginTransaction(false))
            return false;
        auto insert = [](XiDbTable& table, std::vector<XiValue> values) {
            XiDbRow row(new XiDbRowImp(*table));
            for (size_t i = 0; i < values.size(); ++i)
                (void)row->ColumnAt(static_cast<int32_t>(i))->GetValue()->AssignFrom(values[i]);
            return table->InsertRecord(*row, false);
        };
        bool ok = true;
        for (int32_t r = 1; ok && r <= kMatrixRows; ++r)
            ok = insert(rowT, {XiValue(r), XiValue(("r" + std::to_string(r)).c_str())});
        for (int32_t c = 1; ok && c <= kMatrixColumns; ++c)
            ok = insert(colT, {XiValue(c), XiValue(("c" + std::to_string(c)).c_str())});
        for (int32_t r = 1; ok && r <= kMatrixRows; ++r)
            for (int32_t c = 1; ok && c <= kMatrixColumns; ++c)
                ok = insert(cells, {XiValue(r), XiValue(c), XiValue(CellValue(r, c))});
        return db->EndTransaction(true) && ok;
    }
    void Stop() {
        CloseWindow();
        application->GetRootContext()->CloseDatabases();
        db.Reset();
        TearDown();
    }
    std::vector<bench::Round> Round() {
        using namespace wintest;
        bench::Round first = bench::TimeRound([&] {
            CloseWindow();
            window_ = Build({Composite(
                kXiTypeMatrixList,
                {Int(1050, 7), Int(1731, kWidth - 40), Int(1732, kHeight - 60),
                 Composite(3616,
                           {Text(2033, "Matrix.RowT"), Composite(3619, {Int(1050, 8), Expr(3022, "RowT.Id"),
                                                                        Int(1731, kMatrixColumnPixels)})}),
                 Composite(3617, {Text(2033, "Matrix.ColT"),
                                  Composite(3619, {Int(1050, 9), Expr(1065, "ColT.Title"),
                                                   Int(1731, kMatrixColumnPixels)})}),
                 Composite(3618, {Text(2033, "Matrix.Cells"), Text(3664, "c"), Text(3612, "ToRow"),
                                  Text(3613, "ToCol"), Composite(3123, {Expr(3022, "c.Value")})})})});
            list_ = Find<XiCvMatrixListImp>(window_, 7);
            if (!list_ || !window_->Show() || !list_->GetCObject())
                return uint64_t{0};
            plat::PumpUntilIdle();
            native_ = window_->GetNativeWindow();
            XinWindowDrawOpen(native_);
            Paint();
            return bench::MixValue(bench::MixValue(bench::kCheckStart, ShownId()), FirstCell());
        });
        bench::Round pages = bench::TimeRound([&] {
            for (int32_t i = 0; list_ && i < kPages; ++i) {
                xi_scroll(list_->GetCObject(), 1002, 0);
                Paint();
            }
            return static_cast<uint64_t>(kPages);
        });
        first.ok = pages.ok = list_ != nullptr && native_ != nullptr &&
                              static_cast<int32_t>(list_->MatrixColumns().size()) == kMatrixColumns;
        return {first, pages};
    }

private:
    void Paint() { lm_draw_list(XiListLm(list_->GetCObject()), nullptr); }
    int32_t ShownId() {
        LM lm = XiListLm(list_->GetCObject());
        int32_t top = -1, bottom = -1;
        lm_get_visible_rows(lm, &top, &bottom);
        const XiCvListRow* row = list_->RowWindow().RowRecordAtXiRow(top);
        return row && row->GetRecord().IsSet()
                   ? row->GetRecord()->GetFirstRow()->ColumnAt(0)->GetValue().AsLongInt()
                   : -1;
    }
    // The first row's cell of the first matrix column, as the list shows it.
    int32_t FirstCell() {
        XiDbRowGroup record;
        if (list_->MatrixColumns().empty() || !list_->RecordAt(0, record))
            return -1;
        XiDbColumnImp* cell = list_->MatrixColumns().front()->GetRowColumn(*record);
        return cell ? cell->GetValue().AsLongInt() : -1;
    }
    void CloseWindow() {
        if (native_)
            XinWindowDrawClose(native_);
        native_ = nullptr;
        list_ = nullptr;
        if (window_.IsSet())
            XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        window_.Reset();
    }

    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase db;
    XiHandle<XiCvWindowImp> window_;
    XiCvMatrixListImp* list_ = nullptr;
    XinWindow* native_ = nullptr;
};

bool WriteMatrixSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    bool ok =
        sqlite3_exec(db,
                     "CREATE TABLE rowt(id INTEGER PRIMARY KEY, name TEXT);"
                     "CREATE TABLE colt(id INTEGER PRIMARY KEY, title TEXT);"
                     "CREATE TABLE cells(row INTEGER, col INTEGER, value INTEGER, PRIMARY KEY(row, col));"
                     "BEGIN",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    std::string sql;
    for (int32_t r = 1; r <= kMatrixRows; ++r)
        sql += "INSERT INTO rowt VALUES(" + std::to_string(r) + ",'r" + std::to_string(r) + "');";
    for (int32_t c = 1; c <= kMatrixColumns; ++c)
        sql += "INSERT INTO colt VALUES(" + std::to_string(c) + ",'c" + std::to_string(c) + "');";
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO cells VALUES(?,?,?)", -1, &insert, nullptr) == SQLITE_OK;
    for (int32_t r = 1; ok && r <= kMatrixRows; ++r)
        for (int32_t c = 1; ok && c <= kMatrixColumns; ++c) {
            sqlite3_bind_int(insert, 1, r);
            sqlite3_bind_int(insert, 2, c);
            sqlite3_bind_int(insert, 3, CellValue(r, c));
            ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The pivot as the view's query: the row's Id, then one LEFT JOIN per
// column record.
class MatrixTable {
public:
    explicit MatrixTable(const std::string& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "matrix");
        db.setDatabaseName(QString::fromStdString(path));
        open_ = db.open();
        std::string select = "SELECT r.id", joins;
        for (int32_t c = 1; c <= kMatrixColumns; ++c) {
            const std::string j = "j" + std::to_string(c);
            select += ", " + j + ".value";
            joins +=
                " LEFT JOIN cells " + j + " ON " + j + ".row = r.id AND " + j + ".col = " + std::to_string(c);
        }
        query_ = QString::fromStdString(select + " FROM rowt r" + joins + " ORDER BY r.id");
    }
    ~MatrixTable() {
        view_.reset();
        model_.reset();
        QSqlDatabase::database("matrix").close();
    }
    std::vector<bench::Round> Round() {
        bench::Round first = bench::TimeRound([&] {
            view_.reset();
            model_ = std::make_unique<QSqlQueryModel>();
            model_->setQuery(query_, QSqlDatabase::database("matrix"));
            view_ = std::make_unique<QTableView>();
            view_->setModel(model_.get());
            view_->verticalHeader()->hide();
            view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            view_->horizontalHeader()->setDefaultSectionSize(kMatrixColumnPixels);
            view_->resize(kWidth - 40, kHeight - 60);
            view_->show();
            QApplication::processEvents();
            view_->viewport()->repaint();
            const int row = view_->rowAt(0);
            return bench::MixValue(bench::MixValue(bench::kCheckStart, At(row, 0)), At(0, 1));
        });
        QScrollBar* bar = view_ ? view_->verticalScrollBar() : nullptr;
        bench::Round pages = bench::TimeRound([&] {
            for (int32_t i = 0; bar && i < kPages; ++i) {
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                view_->viewport()->repaint();
            }
            return static_cast<uint64_t>(kPages);
        });
        first.ok = pages.ok = open_ && bar != nullptr && model_->columnCount() == kMatrixColumns + 1;
        return {first, pages};
    }

private:
    int32_t At(int row, int column) const {
        return row < 0 ? -1 : model_->data(model_->index(row, column)).toInt();
    }
    bool open_ = false;
    QString query_;
    std::unique_ptr<QSqlQueryModel> model_;
    std::unique_ptr<QTableView> view_;
};

void BM_RuntimeMatrixListAgainstQTableView(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("runtime_matrix_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        MatrixRuntime runtime;
        if (!runtime.Start(dir) || !WriteMatrixSqlite((dir / "matrix.sqlite").string())) {
            runtime.Stop();
            std::filesystem::remove_all(dir);
            return state.SkipWithError("the records were not written");
        }
        {
            MatrixTable table((dir / "matrix.sqlite").string());
            const std::vector<bench::Paired> paired =
                bench::RunPairedPhases([&] { return runtime.Round(); }, [&] { return table.Round(); });
            bench::Report(state, "QTableView/QSqlQueryModel", kMatrixPhases, paired);
        }
        QSqlDatabase::removeDatabase("matrix");
        runtime.Stop();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RuntimeMatrixListAgainstQTableView)->Apply(bench::Once);

void BM_RuntimeListAgainstQTableView(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("runtime_list_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        Runtime runtime;
        if (!runtime.Start(dir, kRecords) || !WriteSqlite((dir / "rows.sqlite").string(), kRecords)) {
            runtime.Stop();
            std::filesystem::remove_all(dir);
            return state.SkipWithError("the rows were not written");
        }
        {
            TableSide table((dir / "rows.sqlite").string());
            const std::vector<bench::Paired> paired =
                bench::RunPairedPhases([&] { return runtime.Round(); }, [&] { return table.Round(); });
            bench::Report(state, "QTableView/QSqlTableModel", kPhases, paired);
        }
        QSqlDatabase::removeDatabase("bench");
        runtime.Stop();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RuntimeListAgainstQTableView)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
