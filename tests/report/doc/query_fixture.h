/*
 * Provides the data, the report builders and the run helpers for tests of lines that open queries
 * and sections. SetUp creates two databases from definition text and fills both from the same
 * constant tables; a test then appends lines through the builders and calls Run or PrepareFailure,
 * which prepare the report by constructing a consumer. Each ProbeLine adds one string per step to
 * the fixture's output, so that vector shows which rows were visited, in what order and with which
 * values. SqliteRows puts a query to the sqlite3 tool over the same rows and returns text in the
 * same form, as an independent answer to compare with.
 */
#pragma once

// A fixture of the Query Open and Open Section tests: a file database of
// the newer kind in a temporary folder with Customers (CustNo, Name,
// Balance; the primary index and ByName) and Orders (OrderNo, CustNo,
// Amount, Day; the primary index, ByCust, ByNumber and ByCustOrder), a
// project view Cust, reports
// built line by line, and a probe line that records the values of its
// expressions at each step, as a Detail line would print them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/fileeng/kfs2_database.h"
#include "db/fileeng/kfs_database.h"
#include "db/views/view.h"
#include "report/doc/expression_parser.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/query_scopes.h"
#include "report/expr/leaf_nodes.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {

// A line of kind Detail whose expressions are parsed for its place and
// whose values, joined by "|", are appended to the output at each step
// (after its incremental functions moved on). The text "#level" stands for
// the nesting level an output line made here would carry.
class ProbeLine : public XiRwReportLineImp {
    XI_TYPE_KIND(ProbeLine, XiRwReportLineImp)

public:
    // The output vector is not owned and has to outlive the line.
    ProbeLine(const XiHandle<XiRwReportLineGroupImp>& group, std::vector<std::string> texts,
              std::vector<std::string>* output)
        : XiRwReportLineImp(group, kRwLineDetail, 1), texts_(std::move(texts)), output_(output) {}
    // Starts from an empty list, so a line can be prepared again for another consumer. The first
    // text that fails to parse or bind sets the line's error text and ends the preparation with
    // false.
    bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer, const XiHandle<XiCvContextImp>&) override {
        XiHandle<XiRwReportImp> report;
        GetOwner()->GetReport(report);
        expressions_.clear();
        for (const std::string& text : texts_) {
            if (text == "#level") {
                // An empty expression holds the place of "#level", so that expressions_ stays in
                // step with texts_; Step recognises it by IsEmpty.
                expressions_.push_back(XiRwExpr());
                continue;
            }
            // The line's index tells the parser where the expression stands among the report's
            // lines, so the probe must be in its group before it is prepared.
            XiRwExpr expression = XiRwExprParser::Parse(XiString(text.c_str()), report, consumer, IndexInGroup());
            // A parse failure comes back as an error node that carries the message, so the kind of
            // the result has to be checked before it is used.
            if (expression.HoldsKind<XiRwExprErrorImp>()) {
                SetErrorText(expression->GetErrorText());
                return false;
            }
            int32_t position = 0;
            XiString error;
            // Ties the incremental functions in the expression to this line, which is what lets
            // the base class's Step move them on.
            if (!XiRwBindIncrementals(*this, expression, position, error)) {
                SetErrorText(error);
                return false;
            }
            expressions_.push_back(expression);
        }
        return true;
    }
    bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override {
        // The base class goes first, since the values below must include this step. When it
        // returns false, nothing is recorded for the step.
        if (!XiRwReportLineImp::Step(consumer))
            return false;
        std::string line;
        for (size_t i = 0; i < expressions_.size(); ++i) {
            if (expressions_[i].IsEmpty()) {
                // The separator comes before every value but the first.
                line += (i ? "|" : "") + std::to_string(GetReport()->GetCountedLevel());
                continue;
            }
            const XiValue value = expressions_[i]->Evaluate(kRwNullsFirst);
            // A missing or null value prints as nothing but keeps its separator: 1, null and 30
            // give "1||30", so the position of each value stays readable.
            line += (i ? "|" : "") + std::string(value.IsEmpty() || value->IsNull() ? "" : value.AsString().c_str());
        }
        output_->push_back(line);
        return true;
    }
    // A probe lives only in memory. These three report success without reading or writing
    // anything.
    bool ReadBinary(std::istream&) override { return true; }
    bool WriteBinary(std::ostream&) const override { return true; }
    bool WriteText(XiResNodeBuilder&) const override { return true; }

private:
    std::vector<std::string> texts_;
    std::vector<std::string>* output_;
    // One entry per text, in the same order; filled by Prepare and read by Step.
    std::vector<XiRwExpr> expressions_;
};

// The schema of the Query Open and Open Section nodes as the report's text
// form writes them.
inline XiHandle<XiResCompositePropertyImp> LineNodeSchema() {
    // Built by hand, each property with its name and numeric id. Callers get a new tree each time.
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Report"), -1);
    auto open = dbtest::Group("QueryOpen", 5012);
    const std::pair<const char*, int32_t> texts[] = {
        {"TableName", 5014},  {"IndexName", 5015},   {"QueryName", 5016},    {"Filter", 5017},
        {"SetName", 5018},    {"RequiredChildren", 5020}, {"GroupBy", 5021}, {"SortBy", 5022},
        {"Aggregates", 5023}, {"ViewString", 5046},  {"TemplateName", 5053}, {"Suffix", 5054},
        {"Prefix", 5058}};
    for (const auto& [name, id] : texts)
        open->AddProperty(dbtest::Simple(name, id, kXiKindString), 0);
    open->AddProperty(dbtest::Simple("ForceOutput", 5019, kXiKindBoolean), 0);
    open->AddProperty(dbtest::Keywords("Style", 5047,
                                       {{"Standard", 5048}, {"Aggregate", 5049}, {"Script", 5050},
                                        {"Template", 5052}, {"Other", 5051}}),
                      0);
    open->AddProperty(dbtest::Simple("Bogus", 5099, kXiKindString), 0);
    root->AddProperty(XiResProperty(open), 0);
    auto section = dbtest::Group("OpenSection", 5045);
    // Filter and RequiredChildren carry the same ids here as in the QueryOpen group.
    section->AddProperty(dbtest::Simple("Filter", 5017, kXiKindString), 0);
    section->AddProperty(dbtest::Simple("RequiredChildren", 5020, kXiKindString), 0);
    section->AddProperty(dbtest::Simple("Nested", 5055, kXiKindBoolean), 0);
    root->AddProperty(XiResProperty(section), 0);
    root->AddProperty(dbtest::Simple("Section", 5011, kXiKindString), 0);
    return root;
}

// The text of a string-table message as the lines set it.
template <class... A>
std::string Msg(int32_t id, const A&... args) {
    // Lets a test compare an error with the table's own message, arguments filled in, instead of
    // repeating its wording. The result is a copy that does not depend on the local text.
    XiString text;
    LookupString(text, id, args...);
    return text.c_str();
}

// The members follow the column order of the Customers table, because SetUp assigns them by
// position.
struct Customer {
    int32_t no;
    const char* name;
    int32_t balance;
};
// Covers the first three columns of Orders; Day has no member here.
struct Order {
    int32_t no, customer, amount;
};

// Customer 2 has no orders, which gives queries with required children a row to tell apart, and is
// also the one with a balance of 0.
inline const std::vector<Customer> kCustomers = {
    {1, "Adams", 100}, {2, "Baker", 0}, {3, "Clark", 250}, {4, "Davis", 50}, {5, "Evans", 75}};
// Customer 1 has two orders worth 100, customer 3 three worth 65, customer 4 one worth 60 and
// customer 5 two worth 40: eight orders and 265 in all. The amounts of customer 3 run 20, 5, 40,
// so sorting by amount differs from sorting by order number.
inline const std::vector<Order> kOrders = {{10, 1, 30}, {11, 1, 70}, {12, 3, 20}, {13, 3, 5},
                                           {14, 3, 40}, {15, 4, 60}, {16, 5, 15}, {17, 5, 25}};

// Each test gets new databases in a folder of its own process. A failed ASSERT in SetUp keeps the
// test's body from running, but TearDown still runs, possibly with some of the handles unset.
class QueryLineTest : public ReportTest {
protected:
    void SetUp() override {
        // The base class goes first, as the application used below comes from there.
        ReportTest::SetUp();
        // Both kinds have to be registered before CreateDatabase is asked for them by their type.
        RegisterKFS2Database(kXiDbTypeFile);
        RegisterKFSDatabase(kXiDbTypeFileOld);
        XiDbViewImp::RegisterWithContexts();
        dir = std::filesystem::temp_directory_path() / ("report_queries_" + std::to_string(getpid()));
        // Clears what an earlier run with the same process id may have left, since the databases
        // are created afresh.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        XiResource reader = dbtest::ReaderOf(
            "Name( Shop ) Version( \"1.0\" ) "
            "Table { Name( Customers ) Field { Name( CustNo ) DataType( LongInt ) } "
            "Field { Name( Name ) DataType( String ) Length( 20 ) } "
            "Field { Name( Balance ) DataType( LongInt ) AllowNull( true ) } Key { Part( CustNo ) } "
            "Index { Name( ByName ) Part( Name ) } } "
            "Table { Name( Orders ) Field { Name( OrderNo ) DataType( LongInt ) } "
            "Field { Name( CustNo ) DataType( LongInt ) } Field { Name( Amount ) DataType( LongInt ) } "
            "Field { Name( Day ) DataType( Date ) AllowNull( true ) } Key { Part( OrderNo ) } "
            "Index { Name( ByCust ) Part( CustNo ) } Index { Name( ByNumber ) Part( OrderNo ) } "
            "Index { Name( ByCustOrder ) Part( CustNo ) Part( OrderNo ) } }",
            fileengtest::FileDatabaseSchema(), XiMake<XiResVariableContextImp>(), dbErrors);
        CreateDatabase(shop, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        ASSERT_TRUE(shop.IsSet());
        ASSERT_TRUE(shop->Create(XiString((dir / "shop").c_str()), XiString(), XiString(), XiString()));
        // The shop becomes the root context's default database; the older one is merely added to
        // the context further down.
        application->GetRootContext()->AdoptDefaultDatabase(*shop);
        shop->FindTable(customers, XiString("Customers"));
        shop->FindTable(orders, XiString("Orders"));
        ASSERT_TRUE(customers.IsSet() && orders.IsSet());
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (const Customer& c : kCustomers) {
            XiDbRow row(new XiDbRowImp(*customers));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(c.no));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(c.name));
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(c.balance));
            ASSERT_TRUE(customers->InsertRecord(*row, false));
        }
        for (const Order& o : kOrders) {
            // The fourth column, Day, gets no value; its definition allows null.
            XiDbRow row(new XiDbRowImp(*orders));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(o.no));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(o.customer));
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(o.amount));
            ASSERT_TRUE(orders->InsertRecord(*row, false));
        }
        ASSERT_TRUE(shop->EndTransaction(true));
        // The orders again in a database of the older kind, whose ranges
        // group and aggregate.
        XiResource oldReader = dbtest::ReaderOf(
            "Name( Old ) Version( \"1.0\" ) "
            "Table { Name( Orders ) Field { Name( OrderNo ) DataType( LongInt ) } "
            "Field { Name( CustNo ) DataType( LongInt ) } Field { Name( Amount ) DataType( LongInt ) } "
            "Key { Part( OrderNo ) } }",
            fileengtest::FileDatabaseSchema(), XiMake<XiResVariableContextImp>(), dbErrors);
        CreateDatabase(old, kXiDbTypeFileOld, *oldReader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        ASSERT_TRUE(old.IsSet());
        ASSERT_TRUE(old->Create(XiString((dir / "old").c_str()), XiString(), XiString(), XiString()));
        application->GetRootContext()->AddDatabase(old);
        // A local handle, so it is gone before TearDown closes the databases.
        XiDbTable oldOrders;
        old->FindTable(oldOrders, XiString("Orders"));
        ASSERT_TRUE(oldOrders.IsSet());
        ASSERT_TRUE(old->BeginTransaction(false));
        for (const Order& o : kOrders) {
            XiDbRow row(new XiDbRowImp(*oldOrders));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(o.no));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(o.customer));
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(o.amount));
            ASSERT_TRUE(oldOrders->InsertRecord(*row, false));
        }
        ASSERT_TRUE(old->EndTransaction(true));
        // The project's view Cust, for the Template style.
        XiResource view = ViewReader("View { Name( Cust ) Table( Customers ) }");
        // Moves the reader onto the View node, from which the definition is then read.
        ASSERT_TRUE(view->Next());
        application->GetRootContext()->AddViewDefinition(*view, shop.Get());
        // Made last, when the default database and the project's view are already in place.
        report = NewReport();
    }
    // Releases in order of dependence: the report and the table handles go before the databases
    // are closed, then the database handles themselves, then state shared by the whole process.
    // The folder is deleted at the very end, when nothing uses its files any more.
    void TearDown() override {
        report.Reset();
        customers.Reset();
        orders.Reset();
        application->GetRootContext()->CloseDatabases();
        shop.Reset();
        old.Reset();
        XiRwReportQueryOpenImp::ReleaseSchema();
        // The view factory is static, so it would otherwise outlast the test that registered it.
        XiDbContextImp::SetViewFactory(nullptr);
        ReportTest::TearDown();
        std::filesystem::remove_all(dir);
    }

    // Reads text by the schema of view definitions. The reader starts before the first node, so
    // callers have to call Next first; read errors gather in viewErrors.
    XiResource ViewReader(const char* text) {
        XiHandle<XiResCompositePropertyImp> schema;
        XiRwGetViewDefinitionSchema(schema);
        return dbtest::ReaderOf(text, schema, application->GetRootContext(), viewErrors);
    }
    // A view of the report's own list, read from a view definition.
    void AddReportView(const char* text) {
        XiResource reader = ViewReader(text);
        ASSERT_TRUE(reader->Next());
        XiHandle<XiDbDatabaseImp> database;
        report->GetCurrentDatabase(database);
        // The view is created for the report's current database and bound before it joins the
        // list, so the list holds a view that is ready to use.
        XiDbView view = XiDbViewImp::Create(*reader, XiResScope(application->GetRootContext()), database.Get());
        ASSERT_TRUE(view.IsSet());
        view->Bind(XiResScope(application->GetRootContext()));
        report->viewList->Add(view);
    }

public: // the builders, for the tables of cases
    XiRwReportLineGroupImp& Group() { return report->Lines(); }
    // A further handle to the report's own group, not a copy of it.
    XiHandle<XiRwReportLineGroupImp> GroupHandle() { return XiHandle<XiRwReportLineGroupImp>(&Group()); }
    // Inserts before the group's last line, which keeps its place at the end; the group must
    // therefore hold at least one line. Starting from a single line Z, appending A and then B
    // gives A, B, Z.
    void Append(const XiHandle<XiRwReportLineImp>& line) { Group().InsertAt(line, Group().GetLineCount() - 1); }

    // A Query Open line over the table and index with the query name and
    // filter, appended to the report.
    XiHandle<XiRwReportQueryOpenImp> Open(const char* table, const char* index, const char* name,
                                          const char* filter = "") {
        // The line is returned so that a test can set further texts, such as grouping or sorting,
        // before it runs the report.
        auto line = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
        line->SetText(kRwQueryTableName, XiString(table));
        line->SetText(kRwQueryIndexName, XiString(index));
        line->SetText(kRwQueryQueryName, XiString(name));
        line->SetText(kRwQueryFilterString, XiString(filter));
        Append(line);
        return line;
    }
    // All three properties are set even when the arguments are left out, so the tests do not rest
    // on the line's own defaults.
    XiHandle<XiRwReportSectionOpenImp> Section(const char* filter = "", const char* children = "",
                                               bool nested = true) {
        auto line = XiMake<XiRwReportSectionOpenImp>(GroupHandle());
        line->SetProperty(kRwSectionFilter, XiValue(filter));
        line->SetProperty(kRwSectionRequiredChildren, XiValue(children));
        line->SetProperty(kRwSectionNested, XiValue(nested));
        Append(line);
        return line;
    }
    void Close() { Append(XiMake<XiRwReportQueryCloseImp>(GroupHandle())); }
    // Every probe of a test writes to the same vector, so its strings appear in the order in which
    // the lines were stepped, across all probes.
    void Probe(std::vector<std::string> texts) { Append(XiMake<ProbeLine>(GroupHandle(), std::move(texts), &output)); }

protected:
    // Prepares the report into a recording consumer; the failing line's
    // text, or "" when every line prepared.
    std::string PrepareFailure() {
        // Cleared so that the last warning, read below, can only come from this preparation.
        application->warnings.clear();
        consumer = XiMake<RecordingConsumer>(report);
        // Constructing the consumer has already prepared the report; this only asks for the
        // outcome.
        const bool prepared = consumer->IsPrepared();
        const std::string warning = application->warnings.empty() ? "" : application->warnings.back();
        consumer.Reset();
        // A failure without any warning gives "?", so it cannot be mistaken for success, which is
        // the empty string.
        return prepared ? "" : (warning.empty() ? "?" : warning);
    }
    // Runs the report; the probe lines' output.
    std::vector<std::string> Run() {
        // Each run starts with an empty output, so a test can change a line and run again without
        // mixing the results.
        output.clear();
        application->warnings.clear();
        consumer = XiMake<RecordingConsumer>(report);
        EXPECT_TRUE(consumer->IsPrepared()) << (application->warnings.empty() ? "" : application->warnings.back());
        // A report that was not prepared is not generated: the expectation above has failed with
        // the last warning, and the result is empty.
        if (consumer->IsPrepared())
            report->Generate(consumer);
        // Let go before returning, so no consumer holds on to the report between runs.
        consumer.Reset();
        return output;
    }

    std::filesystem::path dir;
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiHandle<XiErrorGroupImp> viewErrors = XiMake<XiErrorGroupImp>();
    // The newer database with both tables and the older one with Orders only.
    XiDbDatabase shop, old;
    XiDbTable customers, orders;
    XiHandle<XiRwReportImp> report;
    // Set only while PrepareFailure or Run is at work.
    XiHandle<RecordingConsumer> consumer;
    std::vector<std::string> output;
};

// The rows that sqlite3 answers for the query over the same rows in a file
// of the folder, columns joined by "|", one per row.
inline std::vector<std::string> SqliteRows(const std::filesystem::path& dir, const std::string& select) {
    const std::filesystem::path file = dir / "oracle.sqlite";
    std::string sql;
    // Only the first call in a folder creates and fills the tables; later calls find the file and
    // send just the query.
    if (!std::filesystem::exists(file)) {
        sql = "CREATE TABLE Customers(CustNo INTEGER, Name TEXT, Balance INTEGER);"
              "CREATE TABLE Orders(OrderNo INTEGER, CustNo INTEGER, Amount INTEGER);";
        // Names stand in double quotes, as in VALUES(1,"Adams",100), because the whole SQL text is
        // put in single quotes for the shell. For the same reason the select passed in must not
        // contain a single quote.
        for (const Customer& c : kCustomers)
            sql += "INSERT INTO Customers VALUES(" + std::to_string(c.no) + ",\"" + c.name + "\"," +
                   std::to_string(c.balance) + ");";
        for (const Order& o : kOrders)
            sql += "INSERT INTO Orders VALUES(" + std::to_string(o.no) + "," + std::to_string(o.customer) + "," +
                   std::to_string(o.amount) + ");";
    }
    sql += select;
    std::vector<std::string> rows;
    FILE* pipe = popen(("/usr/bin/sqlite3 '" + file.string() + "' '" + sql + "'").c_str(), "r");
    if (!pipe)
        return rows;
    // A row has to fit here with its line end, since fgets would hand over a longer one in pieces
    // and each piece would count as a row.
    char line[256];
    while (fgets(line, sizeof line, pipe)) {
        std::string row(line);
        // Without its line end a row reads like a probe's string, for example "1|Adams", as
        // sqlite3 also joins columns with "|" and prints null as nothing.
        while (!row.empty() && (row.back() == '\n' || row.back() == '\r'))
            row.pop_back();
        rows.push_back(row);
    }
    pclose(pipe);
    return rows;
}

} // namespace reporttest
