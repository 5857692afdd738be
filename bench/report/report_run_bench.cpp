// A report run against SQLite 3 over the same rows: 100,000 orders of 1,000
// customers in a memory table under a view. The report has a detail line
// of five fields
//
//   {O.Id}  {O.Name}  {O.Qty*O.Price,ZZZZZZZZZZ9.99}
//   {O.Qty > 10 ? "bulk" : "single"}  {O.Name[0,2]}
//
// a footer after the query with Total(O.Qty*O.Price) and Count(O.Id), and
// a page footer with {page}. It runs
//
//   (a) into a consumer that takes every line and writes nothing
//   (b) into the text export, a fixed-width file in a temporary folder
//
// SQLite steps the equivalent SELECT (printf, CASE, substr) and the totals
// over an in-memory table of the same rows and writes the same fixed-width
// rows with CR LF. Both sides answer a checksum of the file's bytes, so the
// rows, the totals and the line counts must agree byte for byte; (a)
// answers the count of detail lines and is reported as a figure of its own.
// The same rows in a table of the newer file database run (b) once more,
// reported beside against the same SQLite rounds.
//
// The nested form: the 1,000 customers, and under each customer line its
// orders, read by a filter on the orders' CustNo index (the same detail
// line and totals). SQLite steps the customers and, for each, the orders
// of its CustNo through an index on that column. A filter that scanned
// every order for each customer would make this form quadratic.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "db/core/access_row.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "db/query/range/kfs2_table_range.h"
#include "db/views/view.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/expression_parser.h"
#include "report/doc/line_group.h"
#include "report/doc/output_line.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"
#include "report/doc/report_queries.h"
#include "report/output/text_export.h"
#include "runtime/app/context.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

using bench::kCheckStart;
using bench::Round;

int32_t RowCount() {
    const char* text = std::getenv("QN_REPORT_BENCH_ROWS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 100000;
}
constexpr int32_t kCustomers = 1000;

int32_t QtyOf(int32_t i) {
    return 1 + i % 20;
}
// Quarters only, so that both sides' sums are exact in binary.
double PriceOf(int32_t i) {
    return (i % 50) + 0.25 * (i % 4);
}
std::string NameOf(int32_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "Customer %03d", i % kCustomers);
    return text;
}

// The Query Open line as far as the run needs it: it makes the query's view
// when prepared, shows the view's row to the line's expressions, and opens
// a filter query over it when it steps. Like the report's own line, a pass
// reads the rows once, forward: the view reads through its range instead
// of keeping the records.
//
// With a filter text, the text is parsed as the report's expressions are
// and becomes the view's filter. The view is sorted by the named index at
// the first pass, as the report's own line does for an index other than
// Primary; here Primary too, since without an order the file database's
// optimizer may deliver the rows through another index, and the rows are
// to come in the order SQLite's ORDER BY gives them.
class ViewOpenLine : public XiRwReportLineImp {
    XI_TYPE_KIND(ViewOpenLine, XiRwReportLineImp)

public:
    ViewOpenLine(const XiHandle<XiRwReportLineGroupImp>& group, XiDbTableImp& table, const char* name,
                 const char* filter = "", const char* index = "Primary")
        : XiRwReportLineImp(group, kRwLineQueryOpen, 1), table_(table), name_(name), filter_(filter),
          index_(index) {}
    bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                 const XiHandle<XiCvContextImp>& context) override {
        GetOwner()->QueryNames().Append(name_);
        view_ = XiMake<XiDbViewImp>(table_);
        view_->Bind(XiResScope(context));
        rows_ = view_->GetRowGroup();
        XiDbIndex index;
        table_.FindIndex(index, index_);
        if (index.IsEmpty()) {
            SetErrorText(XiString("no such index"));
            return false;
        }
        pendingOrder_ = index->MakeSortOrder(0);
        context->PushSingleRowScope(XiDbAccessRow(rows_->AccessRowAt(0)), XiDbView(view_), false,
                                    XiDbClient());
        if (filter_.IsEmpty())
            return true;
        XiHandle<XiRwReportImp> report;
        report.FromPointer(GetReport());
        const XiRwExpr parsed = XiRwExprParser::Parse(filter_, report, consumer, IndexInGroup());
        const XiExpr filter = parsed.IsSet() ? parsed->MakeFilterExpr(name_) : XiExpr();
        if (filter.IsEmpty()) {
            SetErrorText(XiString("the filter has no database form"));
            return false;
        }
        view_->SetFilter(filter);
        return true;
    }
    bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override {
        if (!XiRwReportLineImp::Step(consumer))
            return false;
        view_->SetUpdatesSuspended(true);
        view_->Invalidate();
        if (pendingOrder_.IsSet()) {
            view_->SetSortOrder(pendingOrder_);
            pendingOrder_.Reset();
        }
        XiHandle<XiRwReportImp> report;
        report.FromPointer(GetReport());
        report->OpenQuery(XiMake<XiRwQueryFilterImp>(report, XiExpr(), view_, rows_, name_, false, this),
                          consumer);
        return true;
    }
    void GetQueryName(XiString& out) const override { out = name_; }
    bool ReadBinary(std::istream&) override { return true; }
    bool WriteBinary(std::ostream&) const override { return true; }
    bool WriteText(XiResNodeBuilder&) const override { return true; }

private:
    XiDbTableImp& table_;
    XiString name_;
    XiString filter_; // the report expression the view seeks by; empty for none
    XiString index_;  // the index the view is sorted by
    XiDbSortOrder pendingOrder_;
    XiHandle<XiDbViewImp> view_;
    XiDbRowGroup rows_;
};

// Takes every line; counts the detail lines.
class CountingConsumer : public XiRwReportConsumerImp {
    XI_TYPE_KIND(CountingConsumer, XiRwReportConsumerImp)

public:
    explicit CountingConsumer(const XiHandle<XiRwReportImp>& report) : XiRwReportConsumerImp(report) {
        IncRef();
        if (IsPrepared()) {
            GetReport()->Generate(XiHandle<XiRwReportConsumerImp>(this));
            GetReport()->Reset();
        }
        DecRef();
    }
    bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override {
        if (line->GetKind() == kRwOutDetail)
            ++details;
        return true;
    }
    uint64_t details = 0;
};

struct ColumnShape {
    uint16_t width;
    uint32_t alignment;
    const char* text;
};

void AddDetail(XiRwReportLineGroupImp& group, int32_t kind, const std::vector<ColumnShape>& columns) {
    XiHandle<XiRwReportLineImp> made;
    group.InsertDetail(made, group.LineAt(group.GetLineCount() - 2), kind);
    auto& line = static_cast<XiRwReportDetailImp&>(*made);
    for (size_t i = 1; i < columns.size(); ++i)
        line.InsertColumn(true, static_cast<int32_t>(i) - 1);
    for (size_t i = 0; i < columns.size(); ++i) {
        line.SetColumnWidth(static_cast<int32_t>(i), columns[i].width);
        line.SetColumnAlignment(static_cast<int32_t>(i), columns[i].alignment);
        line.ColumnAt(static_cast<int32_t>(i))->SetTemplate(XiString(columns[i].text));
    }
}

uint64_t FileCheck(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bench::Mix(kCheckStart, bytes.data(), bytes.size());
}

// Fills the table with the rows: Id, CustNo, Name, Qty, Price.
void FillOrders(XiDbTableImp& table) {
    for (int32_t i = 0; i < RowCount(); ++i) {
        XiDbRow row(new XiDbRowImp(table));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(i + 1));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(i % kCustomers));
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(NameOf(i).c_str()));
        (void)row->ColumnAt(3)->GetValue()->AssignFrom(XiValue(QtyOf(i)));
        (void)row->ColumnAt(4)->GetValue()->AssignFrom(XiValue(PriceOf(i)));
        (void)table.InsertRecord(*row, false);
    }
}

// Fills the table with the customers: CustNo, Name.
void FillCustomers(XiDbTableImp& table) {
    for (int32_t i = 0; i < kCustomers; ++i) {
        XiDbRow row(new XiDbRowImp(table));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(i));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(NameOf(i).c_str()));
        (void)table.InsertRecord(*row, false);
    }
}

XiHandle<XiDbTableImp> MemoryCustomers() {
    auto table = XiMake<XiDbMemoryTableImp>(XiString("C"), nullptr, false);
    (void)table->AddField(
        XiMake<XiDbFieldImp>(XiString("CustNo"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true);
    (void)table->AddField(
        XiMake<XiDbFieldImp>(XiString("Name"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeVarString))), true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    (void)table->AddKey(key);
    FillCustomers(*table);
    return table;
}

XiHandle<XiDbTableImp> MemoryOrders() {
    auto table = XiMake<XiDbMemoryTableImp>(XiString("O"), nullptr, false);
    const std::pair<const char*, int32_t> fields[] = {{"Id", kXiTypeLongInt},
                                                      {"CustNo", kXiTypeLongInt},
                                                      {"Name", kXiTypeVarString},
                                                      {"Qty", kXiTypeLongInt},
                                                      {"Price", kXiTypeDouble}};
    for (const auto& [name, type] : fields)
        (void)table->AddField(XiMake<XiDbFieldImp>(XiString(name), XiValueType(XiMake<XiDbDomainImp>(type))),
                              true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    (void)table->AddKey(key);
    // A memory table keeps every index unique: the order number makes the
    // customer's orders distinct and puts them in order.
    auto byCustomer = XiMake<XiDbIndexImp>(XiString("ByCustomer"), true);
    byCustomer->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(1)), false));
    byCustomer->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    (void)table->AddIndex(byCustomer);
    FillOrders(*table);
    return table;
}

// The same rows in a table of the newer file database, in the fixture's
// temporary folder (removed when it stops).
class FileOrders : public fileengtest::FileDbTest {
public:
    void TestBody() override {}
    XiDbTableImp* Start() {
        SetUp();
        db = Define("Name( Shop ) Version( \"1\" )\n"
                    "Table { Name( O )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( CustNo ) DataType( LongInt ) }\n"
                    "  Field { Name( Name ) DataType( VarString ) Length( 20 ) }\n"
                    "  Field { Name( Qty ) DataType( LongInt ) }\n"
                    "  Field { Name( Price ) DataType( Double ) }\n"
                    "  Key { Part( Id ) }\n"
                    "  Index { Name( ByCustomer ) Part( CustNo ) } }\n"
                    "Table { Name( C )\n"
                    "  Field { Name( CustNo ) DataType( LongInt ) }\n"
                    "  Field { Name( Name ) DataType( VarString ) Length( 20 ) }\n"
                    "  Key { Part( CustNo ) } }\n");
        if (db.IsEmpty() || !db->Create(XiString("shop"), XiString(), XiString(), XiString()))
            return nullptr;
        XiDbKFS2TableImp* table = Table(XiDbDatabase(db.Get()), "O");
        if (!table)
            return nullptr;
        customers = Table(XiDbDatabase(db.Get()), "C");
        if (!customers)
            return nullptr;
        (void)db->BeginTransaction(false);
        FillOrders(*table);
        FillCustomers(*customers);
        (void)db->EndTransaction(true);
        return table;
    }
    void Stop() {
        db = XiHandle<XiDbKFS2DatabaseImp>();
        TearDown();
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbTableImp* customers = nullptr;
};

class ReportRun {
public:
    // Over the orders alone, or with customers, each customer's line
    // followed by its orders.
    ReportRun(const std::string& folder, XiDbTableImp& table, XiDbTableImp* customers = nullptr)
        : folder_(folder) {
        report_ = XiMake<XiRwReportImp>(uint8_t{0});
        XiRwReportLineGroupImp& group = report_->Lines();
        const XiHandle<XiRwReportLineGroupImp> self(&group);
        AddDetail(group, kRwDetailPageFooter, {{100, kRwAlignRight, "Page {page}"}});
        if (customers) {
            group.InsertAt(XiMake<ViewOpenLine>(self, *customers, "C"), group.GetLineCount() - 1);
            AddDetail(group, kRwDetailDetail,
                      {{100, kRwAlignRight, "{C.CustNo}"}, {250, kRwAlignLeft, "{C.Name}"}});
        }
        group.InsertAt(XiMake<ViewOpenLine>(self, table, "O", customers ? "O.CustNo = C.CustNo" : "",
                                            customers ? "ByCustomer" : "Primary"),
                       group.GetLineCount() - 1);
        AddDetail(group, kRwDetailDetail,
                  {{100, kRwAlignRight, "{O.Id}"},
                   {250, kRwAlignLeft, "{O.Name}"},
                   {150, kRwAlignRight, "{O.Qty*O.Price,ZZZZZZZZZZ9.99}"},
                   {100, kRwAlignLeft, "{O.Qty > 10 ? \"bulk\" : \"single\"}"},
                   {50, kRwAlignLeft, "{O.Name[0,2]}"}});
        XiHandle<XiRwReportLineImp> close;
        group.InsertQueryClose(close, group.LineAt(group.GetLineCount() - 2));
        if (customers)
            group.InsertQueryClose(close, group.LineAt(group.GetLineCount() - 2));
        AddDetail(group, kRwDetailDetail,
                  {{300, kRwAlignLeft, "Total: {total(O.Qty*O.Price),ZZZZZZZZZZZZ9.99}"},
                   {100, kRwAlignRight, "{count(O.Id)}"}});
    }
    ~ReportRun() { report_.Reset(); }

    Round Null() {
        return bench::TimeRound([&] {
            const auto consumer = XiMake<CountingConsumer>(report_);
            return consumer->details;
        });
    }
    Round Export() {
        const std::string path = folder_ + "/ours.txt";
        return bench::TimeRound([&] {
            (void)XiMake<XiRwReportExportImp>(report_, XiString(folder_.c_str()), 10u,
                                              XiString(path.c_str()));
            return FileCheck(path);
        });
    }

private:
    std::string folder_;
    XiHandle<XiRwReportImp> report_;
};

class LiteRun {
public:
    explicit LiteRun(const std::string& folder) : folder_(folder) {
        sqlite3_open(":memory:", &db_);
        sqlite3_exec(db_,
                     "CREATE TABLE orders (Id INTEGER PRIMARY KEY, CustNo INTEGER, Name TEXT, Qty INTEGER, "
                     "Price REAL)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO orders VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int32_t i = 0; i < RowCount(); ++i) {
            const std::string name = NameOf(i);
            sqlite3_bind_int(insert, 1, i + 1);
            sqlite3_bind_int(insert, 2, i % kCustomers);
            sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, QtyOf(i));
            sqlite3_bind_double(insert, 5, PriceOf(i));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db_, "CREATE TABLE customers (CustNo INTEGER PRIMARY KEY, Name TEXT)", nullptr, nullptr,
                     nullptr);
        sqlite3_prepare_v2(db_, "INSERT INTO customers VALUES (?, ?)", -1, &insert, nullptr);
        for (int32_t i = 0; i < kCustomers; ++i) {
            const std::string name = NameOf(i);
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db_, "CREATE INDEX orders_by_customer ON orders (CustNo)", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~LiteRun() { sqlite3_close(db_); }

    Round Export() {
        const std::string path = folder_ + "/sqlite.txt";
        return bench::TimeRound([&] {
            FILE* out = std::fopen(path.c_str(), "wb");
            WriteRows(out, kOrderRows, "FROM orders ORDER BY Id");
            WriteRows(out, kTotals, "FROM orders");
            std::fclose(out);
            return FileCheck(path);
        });
    }
    // Each customer's line, then its orders through the CustNo index.
    Round Nested() {
        const std::string path = folder_ + "/sqlite.txt";
        return bench::TimeRound([&] {
            FILE* out = std::fopen(path.c_str(), "wb");
            sqlite3_stmt* customers = nullptr;
            sqlite3_prepare_v2(
                db_, "SELECT CustNo, printf('%10d%-25s', CustNo, Name) FROM customers ORDER BY CustNo", -1,
                &customers, nullptr);
            sqlite3_stmt* orders = nullptr;
            const std::string ofCustomer =
                std::string(kOrderRows) + " FROM orders WHERE CustNo = ? ORDER BY Id";
            sqlite3_prepare_v2(db_, ofCustomer.c_str(), -1, &orders, nullptr);
            while (sqlite3_step(customers) == SQLITE_ROW) {
                WriteColumn(out, customers, 1);
                sqlite3_bind_int(orders, 1, sqlite3_column_int(customers, 0));
                while (sqlite3_step(orders) == SQLITE_ROW)
                    WriteColumn(out, orders, 0);
                sqlite3_reset(orders);
            }
            sqlite3_finalize(orders);
            sqlite3_finalize(customers);
            WriteRows(out, kTotals, "FROM orders");
            std::fclose(out);
            return FileCheck(path);
        });
    }

private:
    static constexpr const char* kOrderRows =
        "SELECT printf('%10d%-25s%15.2f%-10s%-5s', Id, Name, Qty * Price, "
        "CASE WHEN Qty > 10 THEN 'bulk' ELSE 'single' END, substr(Name, 1, 3))";
    static constexpr const char* kTotals =
        "SELECT printf('%-30s%10d', 'Total: ' || printf('%16.2f', sum(Qty * Price)), count(Id))";

    static void WriteColumn(FILE* out, sqlite3_stmt* select, int column) {
        std::fwrite(sqlite3_column_text(select, column), 1,
                    static_cast<size_t>(sqlite3_column_bytes(select, column)), out);
        std::fputs("\r\n", out);
    }
    void WriteRows(FILE* out, const char* select, const char* rest) {
        WriteRows(out, (std::string(select) + " " + rest).c_str());
    }
    void WriteRows(FILE* out, const char* sql) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            WriteColumn(out, select, 0);
        sqlite3_finalize(select);
    }

    std::string folder_;
    sqlite3* db_ = nullptr;
};

std::string MakeFolder() {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("report_run_bench_" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(folder);
    return folder;
}

void ReportRunAgainstSqlite(benchmark::State& state) {
    // The ranges of the file database's tables, as the application has them.
    XiDbRegisterKFS2TableRange();
    const std::string folder = MakeFolder();
    std::vector<bench::Paired> paired;
    {
        LiteRun peer(folder);
        const XiHandle<XiDbTableImp> memory = MemoryOrders();
        {
            ReportRun ours(folder, *memory);
            // The run into a consumer that writes nothing has no peer of its own.
            double best = 0;
            uint64_t details = 0;
            for (int i = 0; i < bench::kRounds; ++i) {
                const Round r = ours.Null();
                best = best == 0 ? r.seconds : std::min(best, r.seconds);
                details = r.check;
            }
            bench::RecordFigure("report run into no output, memory table", best * 1e3, "ms", "-");
            if (details != static_cast<uint64_t>(RowCount()) + 1)
                std::printf("detail lines %llu, expected %d\n", static_cast<unsigned long long>(details),
                            RowCount() + 1);
            paired.push_back(bench::RunPaired([&] { return ours.Export(); }, [&] { return peer.Export(); }));
        }
        {
            const XiHandle<XiDbTableImp> customers = MemoryCustomers();
            ReportRun ours(folder, *memory, customers.Get());
            paired.push_back(bench::RunPaired([&] { return ours.Export(); }, [&] { return peer.Nested(); }));
        }
        FileOrders file;
        if (XiDbTableImp* table = file.Start()) {
            {
                ReportRun ours(folder, *table);
                paired.push_back(
                    bench::RunPaired([&] { return ours.Export(); }, [&] { return peer.Export(); }));
            }
            ReportRun ours(folder, *table, file.customers);
            paired.push_back(bench::RunPaired([&] { return ours.Export(); }, [&] { return peer.Nested(); }));
        } else {
            paired.push_back(bench::Paired{0, 0, false});
            paired.push_back(bench::Paired{0, 0, false});
        }
        file.Stop();
    }
    std::filesystem::remove_all(folder);
    bench::Report(state, "SQLite",
                  {{"report text export, memory table", ">= 1.0"},
                   {"nested customers and orders, memory table", "-"},
                   {"report text export, file database", "-"},
                   {"nested customers and orders, file database", "-"}},
                  paired);
}

BENCHMARK(ReportRunAgainstSqlite)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
