// The ad-hoc import and export statements, read from definition text and run
// in the application's root context (or a window's) over memory tables and a
// file-database table, with text files and workbooks in a temporary folder.
// Workbook fixtures are written and results read back with Debian's own
// python3 (openpyxl); warnings and questions go through the test answerer.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actions/db/adhoc_transfer.h"
#include "actions/db/database_actions.h"
#include "db/core/database_registry.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/sort_order.h"
#include "db/fileeng/kfs2_database.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "script/actions/registration.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/actions/db/progress_titles.h"
#include "tests/actions/statement_loading.h"
#include "tests/core/file_size_limit.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"
// The SQL headers come last: their names clash with the window types'.
#include "db/odbc/odbc_database.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using dbtest::Group;
using dbtest::Simple;

// The four statements with their sixteen properties.
XiHandle<XiResCompositePropertyImp> StatementSchema() {
    // The tree is built on the first call and kept for the life of the process, so every Load in
    // every test reads its text against the same schema object. A property added here becomes
    // legal in all tests at once.
    static XiHandle<XiResCompositePropertyImp> root = [] {
        auto group = Group("Group", 1030);
        const std::pair<const char*, XiResKeywordId> properties[] = {
            {"Delimited", 3469},   {"Format", 3468}, {"QuoteMode", 3907}, {"SingleQuotes", 3908},
            {"LengthLimit", 3909}, {"Spare", 3910},  {"Header", 3911},    {"FirstLine", 3912},
            {"LastLine", 3913},    {"File", 3058},   {"SpareText", 3914}, {"Separators", 3795},
            {"Table", 3008},       {"List", 3916},   {"Keep", 3917},      {"Limit", 3937}};
        const std::pair<const char*, XiResKeywordId> statements[] = {
            {"ExportRows", 3901}, {"ImportRows", 3904}, {"LoadImport", 3905}, {"LoadSource", 3906}};
        // Each statement gets the same sixteen properties, 64 in all, so a case can hand any
        // property to any statement. A refusal seen in a test therefore comes from running the
        // statement, not from the schema turning the property away.
        for (const auto& [name, code] : statements) {
            auto action = Group(name, code);
            action->SetRepeatable(true);
            for (const auto& [property, id] : properties)
                action->AddProperty(Simple(property, id, kXiKindExpression), 0);
            group->AddProperty(XiResProperty(action), 1);
        }
        return group;
    }();
    return root;
}

// A window interface whose context registers tables; its focused field
// lets go of its edit; its controls are held here.
class Window : public XiCvInterfaceImp {
public:
    bool CanLeaveFocus() override { return true; }
    bool CanLeaveFocusByMove() override { return true; }
    // The parent is set before the child is stored, so a control found through GetChild already
    // knows its window. The vector's handle keeps the control alive as long as the window, even
    // when the test drops its own.
    void Add(const XiHandle<XiControlImp>& child) {
        child->SetParent(XiHandle<XiControlImp>(this));
        children_.push_back(child);
    }
    int32_t GetChildCount() const override { return static_cast<int32_t>(children_.size()); }
    // An index below zero or past the end gives an empty handle instead of reading outside the
    // vector. With two children, index 1 gives the second one and index 2 gives an empty handle.
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override {
        out = index >= 0 && index < GetChildCount() ? children_[static_cast<size_t>(index)]
                                                    : XiHandle<XiControlImp>();
    }

private:
    std::vector<XiHandle<XiControlImp>> children_;
};

// Opened in binary, so the CR LF pairs that the export cases compare come back byte for byte. A
// file that cannot be opened reads as an empty string, just as an empty file does; a test that
// must tell the two apart asks for the file's existence as well.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held. The stream is a temporary that ends with the statement, so the
// bytes are written out and the file closed before the function returns and a statement or python3
// opens it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs Debian's python3 on the script; its standard output.
std::string Python(const std::string& script) {
    // Each call overwrites the same probe.py in the current folder, so only the latest script is
    // left there for looking into a failure.
    WriteFile("probe.py", script);
    std::string out;
    // Standard error is joined to the output, so a Python traceback lands in the compared string
    // and shows up in the failure text. If the pipe cannot be opened the result is empty, which
    // also differs from the expected "ok" line.
    if (FILE* pipe = popen("/usr/bin/python3 probe.py 2>&1", "r")) {
        char buffer[4096];
        size_t n;
        // The buffer is not null-terminated, so exactly the n bytes read are appended; a read of 0
        // bytes is the end of the output.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // The exit status is dropped. That is why the fixture scripts print ok as their last act:
        // a script that stopped earlier gives other text and the assertion around the call fails.
        pclose(pipe);
    }
    return out;
}

// Gives each test a fresh set of People, selection and association tables in the work database. A
// test fills them with Insert, Select and Associate, passes statement text to Run, and then reads
// the outcome in three places: the string Run returns, the messages from Shown, and the tables or
// files the statement changed. Work tables that a statement makes are looked up by name afterwards
// through Work.
class AdHocTransferTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        // A failed ASSERT here leaves SetUp at once and the test body is not run, but TearDown
        // still is. TearDown must therefore cope with members that were not filled yet.
        ASSERT_TRUE(actiontest::RegisterGroupStatements());
        ASSERT_TRUE(RegisterDatabaseActions());
        // Both receivers are members of the fixture, so they outlive every statement the test
        // runs. TearDown puts empty ones in their place before the members go.
        SetActionErrors(XiError(actionErrors));
        SetActionNoteErrors(XiError(notes));
        // The hooks in force before are kept and put back by TearDown. The cancel tests replace
        // the progress window on top of these hooks and rely on that to undo their change too.
        savedHooks = progresstest::RecordProgressTitles();
        // The work database is the default database of the runs.
        Root().GetWorkDatabase(work);
        ASSERT_TRUE(work.IsSet());
        // The statements find the selection, association and work tables without being told a
        // database, so the work database has to be the default one before any of them runs. The
        // check below compares the two pointers to prove the adoption took hold.
        Root().AdoptDefaultDatabase(*work);
        XiDbDatabase defaults;
        application->GetDefaultDatabase(defaults);
        ASSERT_EQ(defaults.Get(), work.Get());
        // Name comes first and is thereby the key, so a second record with the same name is
        // refused. The import tests use this to provoke a refused row.
        people = Table("People",
                       {{"Name", kXiTypeVarString}, {"Age", kXiTypeLongInt}, {"City", kXiTypeVarString}});
        // Select inserts its values by position, so the order of these fields and the order of
        // values in Select must change together. The statement texts do not mention this table:
        // the export finds it by its name.
        selection = Table(kAdHocSelectionTable, {{"Id", kXiTypeLongInt},
                                                 {"Database", kXiTypeVarString},
                                                 {"Order", kXiTypeLongInt},
                                                 {"Field", kXiTypeVarString},
                                                 {"F4", kXiTypeVarString},
                                                 {"F5", kXiTypeVarString},
                                                 {"Width", kXiTypeLongInt}});
        // Index is the column of the source file, counted from 1: a record with Index 3 and Field
        // Age fills Age from the third column. Associate inserts by position, so its values follow
        // this field order.
        associations = Table(kAdHocAssociationTable, {{"Id", kXiTypeLongInt},
                                                      {"DatabaseName", kXiTypeVarString},
                                                      {"Index", kXiTypeLongInt},
                                                      {"Field", kXiTypeVarString},
                                                      {"TableName", kXiTypeVarString}});
    }
    void TearDown() override {
        // The statement run last is held twice, by kept and by last, so both must let go before it
        // can end together with its work table. This comes first, while the databases and the
        // application are still there.
        kept.clear();
        last.Reset();
        // Undoes what SetUp and the test installed outside the fixture. The hooks, error receivers
        // and registrations are not members, so left alone they would reach into the next test,
        // and the receivers belong to this one.
        SetServiceHooks(savedHooks);
        SetActionErrors(XiError());
        SetActionNoteErrors(XiError());
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        // Only the tests that import into another database fill shop, so the handle may be empty,
        // and it may also be set but not open. The handle is dropped before the base class tears
        // down the application whose root context the database was created in.
        if (shop.IsSet() && shop->IsOpen())
            (void)shop->CloseDiscard(true);
        shop.Reset();
        RuntimeTest::TearDown();
    }

    // A memory table of the default database keyed by its first field.
    XiDbTable Table(const char* name, std::vector<std::pair<const char*, int32_t>> fields) {
        auto table = XiMake<XiDbMemoryTableImp>(XiString(name), work.Get(), false);
        // Fields are added in the order listed, and that order is what Insert, RowOf and Rows rely
        // on. The key is built afterwards because it takes the field at position 0, which has to
        // exist by then.
        for (const auto& [field, type] : fields)
            EXPECT_TRUE(table->AddField(
                XiMake<XiDbFieldImp>(XiString(field), XiValueType(XiMake<XiDbDomainImp>(type))), true));
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        EXPECT_TRUE(table->AddKey(key));
        // Adding the table to the work database comes last, when fields and key are complete. From
        // here on a statement can find it by its name.
        EXPECT_TRUE(work->AddTable(table));
        return table;
    }
    // Inserts one record of texts (nullptr: null) in field order.
    static void Insert(XiDbTableImp& table, std::vector<const char*> values) {
        // An ASSERT in this helper leaves only the helper, not the calling test, so the test goes
        // on without the record and its later comparisons fail as well.
        ASSERT_TRUE(table.GetDatabase()->BeginTransaction(false));
        XiDbRow row = dbtest::RowOf(table, values);
        // An EXPECT, not an ASSERT: if the record is refused, the transaction opened above must
        // still be ended, or the next Insert would meet one that is open.
        EXPECT_TRUE(table.InsertRecord(*row, false));
        ASSERT_TRUE(table.GetDatabase()->EndTransaction(true));
    }
    // The order number also serves as the record's key, so two selections with the same number
    // collide. The order decides the place in the exported line, whatever the field's place in the
    // table; the width counts only for fixed-width output and is otherwise left at 0.
    void Select(int32_t order, const char* field, int32_t width = 0) {
        const std::string id = std::to_string(order), o = std::to_string(order), w = std::to_string(width);
        // The values point into the three local strings, which live until Insert has returned.
        // Passing temporaries made in a separate statement would leave the pointers dangling.
        Insert(*selection, {id.c_str(), "", o.c_str(), field, "", "", w.c_str()});
    }
    void Associate(int32_t index, const char* field, const char* table = "People") {
        // The record key comes from a counter and not from the index, because a test may use one
        // file column twice: the test of kept associations gives column 1 to both People and
        // Other. The database name is that of the work database even where the table named lies in
        // shop.
        const std::string id = std::to_string(++associationCount), i = std::to_string(index);
        Insert(*associations, {id.c_str(), work->GetName().c_str(), i.c_str(), field, table});
    }
    // Every record of the table as "v1|v2|..." ("null" for a null value).
    static std::vector<std::string> Rows(XiDbTableImp& table) {
        std::vector<std::string> rows;
        auto group = XiMake<XiDbRowGroupImp>(table);
        XiHandle<XiDbRangeImp> range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), XiDbRowGroup(group)));
        // MoveFirst answers false on an empty table, so the loop is skipped and the result is an
        // empty vector. Each move refills the same group, which is why the row is fetched anew
        // inside the loop.
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            std::string line;
            const XiDbRowImp& row = *group->GetFirstRow();
            for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
                const XiValue& value = row.ColumnAt(i)->GetValue();
                // Null and empty text are kept apart: the values 1, empty text and 3 give "1||3",
                // while a null in the middle gives "1|null|3". Several tests turn on this
                // difference, such as an empty field in a delimited file against a field missing
                // from a short line.
                line += (i ? "|" : "") + std::string(value->IsNull() ? "null" : value.AsString().c_str());
            }
            rows.push_back(line);
        }
        return rows;
    }
    // Looked up anew on each call, since the statements create these tables while they run and no
    // member of the fixture can hold them beforehand.
    XiDbTable Work(const char* name) {
        XiDbTable table;
        work->FindTable(table, XiString(name));
        return table;
    }

    XiResAction Load(const std::string& text, const XiResVariableContext& scope) {
        // The whole text is read as a group of statements, but only the first one is returned, so
        // a test passes one statement per Run. The function returns a value, so it can use EXPECT
        // but not ASSERT; Run deals with the empty handle that may follow.
        const XiResAction group = actiontest::LoadGroup(text, StatementSchema(), scope, loadErrors, scope);
        const XiResAction first = actiontest::FirstOf(group);
        EXPECT_TRUE(first.IsSet());
        return first;
    }
    // Runs the statement; the result value ("null", "true", "false" or a number).
    std::string Run(const std::string& text, const XiResVariableContext& scope = XiResVariableContext()) {
        // Without a scope the statement runs in the root context, where no window can be found.
        // LoadImport and an export with a List need a window, so their tests pass the context of
        // one.
        const XiResVariableContext context =
            scope.IsSet() ? scope : XiResVariableContext(application->GetRootContext());
        last = Load(text, context);
        // Statements live with their definitions: the loading's work table
        // stays until its statement goes.
        kept.push_back(last);
        // A text that yields no statement returns a marker that equals none of the expected
        // results, so the comparison fails with readable words instead of a null handle being
        // followed.
        if (last.IsEmpty())
            return "<no statement>";
        // Cleared just before the run, so Shown tells only what this run showed. A test that wants
        // the messages of an earlier run must read them before it calls Run again.
        asked.clear();
        XiValue result(XiValueType(XiMake<XiValueTypeImp>(kXiTypeBoolean)));
        // Every run has to answer that execution goes on, failed ones included. A failure shows
        // only in the result value and the messages; it does not stop the statements after it.
        EXPECT_EQ(last->Execute(context, result), kXiExecuteGoOn);
        if (result->IsNull())
            return "null";
        // The receiver starts as a Boolean, so a number 0 put into it reads "false" here. Another
        // type left in the result is given as its plain text.
        if (result->GetTypeCode() == kXiTypeBoolean)
            return result.AsBoolean() ? "true" : "false";
        return result.AsString().c_str();
    }
    // Loads the workbook into the source file table (3906): the load's
    // result, then the table's rows.
    std::vector<std::string> LoadedBook(const std::string& file) {
        // The result comes first and the rows follow, so one comparison covers both. A refused
        // book must give exactly {"false"}, which proves at once that the load failed and that no
        // rows of an earlier book were left in the table.
        std::vector<std::string> out{Run("LoadSource { File(\"" + file + "\") Format(\"Excel\") }")};
        XiDbTable source = Work(kAdHocSourceFileTable);
        if (source.IsSet())
            for (const std::string& row : Rows(*source))
                out.push_back(row);
        return out;
    }
    AdHocTransfer& LastTransfer() {
        // The cast is unchecked, so this may be called only after a Run that loaded one of the
        // four statements. The reference points into the statement and stays good through later
        // runs, because kept holds the statement until the test ends.
        return static_cast<XiCvActionAdHocImportExportImp*>(last.Get())->Transfer();
    }
    // The warnings and notes shown by the last run.
    std::vector<std::string> Shown() const { return asked; }

    // What RecordProgressTitles returned in SetUp, needed by TearDown to put the former hooks
    // back.
    XiCvServiceHooks savedHooks;
    XiHandle<XiErrorGroupImp> actionErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> loadErrors = XiMake<XiErrorGroupImp>(0);
    // The work database is set for every test. The second handle stays empty except in the tests
    // that import into a database of their own.
    XiDbDatabase work, shop;
    XiDbTable people, selection, associations;
    XiResAction last;
    std::vector<XiResAction> kept;
    // The key given to the newest association; Associate raises it first, so the keys start at 1.
    int32_t associationCount = 0;
};

// --- Text files: reading --------------------------------------------------------------------

TEST_F(AdHocTransferTest, DelimitedSourceFileTableSplitsQuotedFieldsAndStartsRecordsFromSurplusFields) {
    WriteFile("in.csv", "a,\"b,c\",d\r\n1,,3\r\nx,y,z,more\r\n");
    // This association is here only to be removed: the check further down that none is left would
    // prove nothing on an empty table.
    Associate(1, "Name");
    EXPECT_EQ(Run("LoadSource { File(\"in.csv\") Delimited(1) Separators(\",\") }"), "true");
    // Three columns, although the last line of the file has four fields. The fourth, "more", has
    // no column and so opens record 3, whose other two columns are null.
    EXPECT_EQ(LastTransfer().sourceColumnCount, 3);
    XiDbTable source = Work(kAdHocSourceFileTable);
    ASSERT_TRUE(source.IsSet());
    // Four fields for three columns, because the record number comes first. File column n is
    // therefore at position n, and position 3 is Column3.
    ASSERT_EQ(source->GetFieldCount(), 4);
    EXPECT_EQ(std::string(source->FieldAt(3)->GetName().c_str()), "Column3");
    EXPECT_EQ(Rows(*source),
              (std::vector<std::string>{"0|a|b,c|d", "1|1||3", "2|x|y|z", "3|more|null|null"}));
    // Without keep-associations every association goes; nothing is shown.
    EXPECT_EQ(associations->GetRecordCount(), 0);
    EXPECT_TRUE(Shown().empty());

    // A second load replaces the records; the record limit and the first line count lines.
    EXPECT_EQ(Run("LoadSource { File(\"in.csv\") Delimited(1) Separators(\",\") FirstLine(2) Limit(2) }"),
              "true");
    EXPECT_EQ(Rows(*Work(kAdHocSourceFileTable)), (std::vector<std::string>{"1|1||3"}));
}

// Every byte of a delimited field between its quotes and separators is
// kept, a CR only where a line feed follows is dropped, and the 2K limit
// counts the field's bytes without its quotes.
TEST_F(AdHocTransferTest, DelimitedFieldsKeepEveryByteUpToTheLimit) {
    // The longest text a field may hold: 2047 bytes pass, and the case with one byte more is
    // refused.
    const std::string full(2047, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        const char* separators;
        const char* result;
        std::vector<std::string> rows;
    };
    // In the first case the quotes open and close inside a field: of a"b,c"d the comma stays as
    // text, the quotes go, and ab,cd is left. In the cases at the limit, 2047 bytes with two quote
    // marks among them pass although 2049 bytes stand in the file, while 2047 quoted bytes and one
    // more outside the quotes make 2048 and fail.
    const Case cases[] = {
        {"quotes inside a field", "a\"b,c\"d,e\n", ",", "true", {"0|ab,cd|e"}},
        {"a lone CR stays, CR LF ends the line", "a\rb,c\r\nd,\re\r\n", ",", "true", {"0|a\rb|c", "1|d|\re"}},
        {"a CR ends the file", "a,b\r", ",", "true", {"0|a|b\r"}},
        {"CR CR LF keeps the first CR", "a,b\r\r\nc,d", ",", "true", {"0|a|b\r", "1|c|d"}},
        {"no line end at the end", "a,b\nc,d", ",", "true", {"0|a|b", "1|c|d"}},
        {"fields about 16 bytes long, the last at the end of the file",
         "0123456789abcde,0123456789abcdef\n\"0123456789abcdefg\",0123456789abcdefgh",
         ",",
         "true",
         {"0|0123456789abcde|0123456789abcdef", "1|0123456789abcdefg|0123456789abcdefgh"}},
        {"2047 bytes fill a field", "a," + full + "\n", ",", "true", {"0|a|" + full}},
        // One work row carries every record: a text shorter, empty or longer
        // than the one before it is stored whole and no more.
        {"fields shrinking and growing from record to record",
         "a," + full.substr(0, 100) + "\nb,xy\nc,\nd," + full.substr(0, 70) +
             "\ne,0123456789abcdefghij\nf,q\n",
         ",",
         "true",
         {"0|a|" + full.substr(0, 100), "1|b|xy", "2|c|", "3|d|" + full.substr(0, 70),
          "4|e|0123456789abcdefghij", "5|f|q"}},
        {"quotes are not counted",
         "\"" + full.substr(0, 1000) + "\"" + full.substr(1000) + ",b\n",
         ",",
         "true",
         {"0|" + full + "|b"}},
        {"2048 bytes across quotes", "a,\"" + full + "\"y\n", ",", "false", {}},
        // Last: the work table keeps the columns of a wider file.
        {"each separator ends a field", "a;b,c\n;,\n", ",;", "true", {"0|a|b|c", "1|||"}},
    };
    // Every case loads the same file name into the same work table, so each one also proves that
    // the records of the case before it are gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("bytes.csv", c.bytes);
        EXPECT_EQ(Run(std::string("LoadSource { File(\"bytes.csv\") Delimited(1) Separators(\"") +
                      c.separators + "\") }"),
                  c.result);
        XiDbTable source = Work(kAdHocSourceFileTable);
        ASSERT_TRUE(source.IsSet());
        // An empty list marks a case that must be refused. The table itself is still there after
        // such a load, so its record count is checked.
        if (c.rows.empty())
            EXPECT_EQ(source->GetRecordCount(), 0);
        else
            EXPECT_EQ(Rows(*source), c.rows);
    }
}

TEST_F(AdHocTransferTest, KeptAssociationsAreThoseOfThisTableAndFile) {
    // A single line with two fields makes this a file of two columns, the bound that the
    // association with column 3 goes beyond.
    WriteFile("in.csv", "a,b\n");
    Associate(1, "Name");
    Associate(2, "Age");
    Associate(3, "City");          // beyond the file's two columns
    Associate(1, "Name", "Other"); // another table
    EXPECT_EQ(
        Run("LoadSource { File(\"in.csv\") Delimited(1) Separators(\",\") Keep(TRUE) Table(\"People\") }"),
        "true");
    // Two of the four remain, where a load without Keep would have removed them all. Only the
    // number is checked here, not which ones they are.
    EXPECT_EQ(Rows(*associations).size(), 2u);
}

TEST_F(AdHocTransferTest, FixedWidthColumnsStartAfterTwoSpaces) {
    WriteFile("in.txt", "ab  cd\nef  gh\none two\n");
    // Without Delimited the file is read as fixed width, and the column starts are worked out from
    // the text itself.
    EXPECT_EQ(Run("LoadSource { File(\"in.txt\") }"), "true");
    const AdHocTransfer& t = LastTransfer();
    // The first two lines have two spaces after their second character, so columns start at
    // offsets 0 and 4. The third line is cut at the same places: "one " loses its trailing space
    // and gives "one", and "two" begins at 4. The column map counts from 0, while associations
    // count file columns from 1.
    ASSERT_EQ(t.sourceColumnCount, 2);
    EXPECT_EQ(t.columnMap[0].start, 0);
    EXPECT_EQ(t.columnMap[1].start, 4);
    // One space inside "one two" starts no column.
    EXPECT_EQ(Rows(*Work(kAdHocSourceFileTable)),
              (std::vector<std::string>{"0|ab|cd", "1|ef|gh", "2|one|two"}));
}

TEST_F(AdHocTransferTest, ReadingFailuresEndTheRunWithFalse) {
    WriteFile("empty.txt", "");
    // One byte more than a field may hold, so loading this file fails while its first field is
    // still fine.
    WriteFile("long.csv", "a," + std::string(2048, 'x') + "\n");
    struct Case {
        const char* name;
        std::string statement;
        std::string line; // the warning shown, empty for none
    };
    // An import shows why it failed, a load of the source table does not. The last entry must stay
    // last, because the check after the loop reads the failure kept by the statement that ran
    // last.
    const Case cases[] = {
        {"empty file, import", "ImportRows { File(\"empty.txt\") Table(\"People\") }",
         "IMPORT ERROR:  Source file has no size..\r\n"},
        {"missing file, import", "ImportRows { File(\"none.txt\") Table(\"People\") }",
         "IMPORT ERROR:  Unable to open none.txt.  No such file or directory.\r\n"},
        {"missing table", "ImportRows { File(\"long.csv\") Table(\"Nobody\") }",
         "IMPORT ERROR:  Unable to find table Nobody.\r\n"},
        {"empty file, loading is silent", "LoadSource { File(\"empty.txt\") }", ""},
        {"2K field, loading is silent", "LoadSource { File(\"long.csv\") Delimited(1) Separators(\",\") }",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.statement), "false");
        EXPECT_EQ(Shown(), c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
    // The silent load still keeps its message in the transfer, so the reason can be read there
    // even though nothing was shown.
    EXPECT_EQ(LastTransfer().lastFailure,
              "EXPORT ERROR:  Field length in source file exceeded 2K bytes..\r\n");
}

TEST_F(AdHocTransferTest, ArgumentsThatStopTheRunLeaveLongIntZero) {
    struct Case {
        const char* name;
        const char* statement;
        std::vector<std::string> shown;
    };
    // The two imports and exports name their reason, while both loading statements end with the
    // same result and no message. The file name x is used throughout so that one check after the
    // loop covers every case.
    const Case cases[] = {
        {"ODBC import",
         "ImportRows { File(\"x\") Table(\"People\") Format(\"ODBC\") }",
         {"IMPORT ERROR:  ODBC format not yet supported..\r\n"}},
        {"ODBC export",
         "ExportRows { File(\"x\") Table(\"People\") Format(\"ODBC\") }",
         {"EXPORT ERROR:  ODBC format not yet supported..\r\n"}},
        {"ODBC load", "LoadSource { File(\"x\") Format(\"ODBC\") }", {}},
        {"ODBC load import", "LoadImport { File(\"x\") Table(\"People\") Format(\"ODBC\") }", {}},
        {"no file", "ExportRows { Table(\"People\") }", {"EXPORT ERROR:  File name not specified..\r\n"}},
        {"no table", "ImportRows { File(\"x\") }", {"IMPORT ERROR:  Corvel table not specified..\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.statement), "false"); // the LongInt 0 in a Boolean receiver
        EXPECT_EQ(Shown(), c.shown);
    }
    struct stat status;
    // A stat that fails shows that no case left a file x behind, not even the export, which would
    // have had to create it.
    EXPECT_NE(stat("x", &status), 0) << "nothing opened or created";
}

// --- Loading and importing ------------------------------------------------------------------

TEST_F(AdHocTransferTest, LoadedRowsImportAndRefusedRowsStayWithTheirError) {
    // Three columns, of which the middle one is not associated and must not turn up in the work
    // table. Ann appears twice so that the key of People refuses the third line.
    WriteFile("people.csv", "Ann;Paris;30\nBob;;41\nAnn;Rome;52\n");
    Associate(1, "Name");
    Associate(3, "Age");
    Associate(0, "City"); // ignored: no such file column
    auto window = XiMake<Window>();
    const XiResVariableContext scope(window->GetContext());
    // Loading the import table needs a window.
    EXPECT_EQ(Run("LoadImport { Table(\"People\") File(\"people.csv\") Delimited(1) Separators(\";\") }"),
              "false");
    // The same text as before, now with a window's context, so the window is the only thing that
    // turns false into true.
    EXPECT_EQ(
        Run("LoadImport { Table(\"People\") File(\"people.csv\") Delimited(1) Separators(\";\") }", scope),
        "true");
    XiDbTable memory = Work(kAdHocMemoryImportTable);
    ASSERT_TRUE(memory.IsSet());
    // The record number and an error text come first, then one field for each usable association
    // in the order of the file columns. Columns 1 and 3 give Name at position 2 and Age at
    // position 3; the association with column 0 adds nothing.
    ASSERT_EQ(memory->GetFieldCount(), 4);
    EXPECT_EQ(std::string(memory->FieldAt(2)->GetName().c_str()), "Name");
    EXPECT_EQ(std::string(memory->FieldAt(3)->GetName().c_str()), "Age");
    EXPECT_EQ(Rows(*memory), (std::vector<std::string>{"0|null|Ann|30", "1|null|Bob|41", "2|null|Ann|52"}));

    // The second Ann is refused by People's key; its row stays with the table's message.
    EXPECT_EQ(Run("ImportRows { File(\"people.csv\") Table(\"People\") }"), "true");
    // City is null because no file column was associated with it; the towns in the file were not
    // even loaded.
    EXPECT_EQ(Rows(*people), (std::vector<std::string>{"Ann|30|null", "Bob|41|null"}));
    const std::vector<std::string> left = Rows(*memory);
    ASSERT_EQ(left.size(), 1u);
    // The text is taken from the table itself instead of being spelled out, so the test holds
    // whatever the wording is. It must equal what the import wrote into the row's error field, the
    // second one.
    const std::string refusal = people->GetErrorReceiver()->GetMessage().c_str();
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(left[0], "2|" + refusal + "|Ann|52");
    // A refused row is not a failed import: the run answered true and showed nothing, and the row
    // left in the work table is the only sign.
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    // A second run moves nothing more.
    EXPECT_EQ(Run("ImportRows { File(\"people.csv\") Table(\"People\") }"), "true");
    EXPECT_EQ(Rows(*people).size(), 2u);
    EXPECT_EQ(Rows(*memory).size(), 1u);
}

TEST_F(AdHocTransferTest, ImportWithoutAssociationsIsReported) {
    WriteFile("people.csv", "Ann\n");
    EXPECT_EQ(Run("ImportRows { File(\"people.csv\") Table(\"People\") }"), "false");
    // Two lines are shown, first the reason and then the general one that the import did not
    // finish. A cancelled import shows the second line alone.
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"IMPORT ERROR:  Corvel field asociations have not been made..\r\n",
                                        "IMPORT ERROR:  Importing was not completed..\r\n"}));
}

TEST_F(AdHocTransferTest, ImportIntoAFileDatabaseKeepsImportedSequentialKeys) {
    shop = [&] {
        XiDbDatabase made;
        // The key of Items is sequential, which means the database numbers the records itself. The
        // test needs such a key to see whether imported key values win over the numbering.
        CreateDatabase(
            made, kXiDbTypeFile,
            *dbtest::ReaderOf("Name(Shop) Version(\"3\") Table{Name(Items) Field{Name(Id) DataType(LongInt)}"
                              " Field{Name(Label) DataType(VarString) Length(40)} Key{Part(Id) "
                              "Sequential(TRUE)}}",
                              fileengtest::FileDatabaseSchema(), definitions, errors),
            XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject, XiString());
        return made;
    }();
    ASSERT_TRUE(shop.IsSet());
    ASSERT_TRUE(shop->Create(XiString("shop"), XiString(), XiString(), XiString()));
    XiDbTable items;
    shop->FindTable(items, XiString("Items"));
    WriteFile("items.csv", "7,seven\n9,nine\n");
    auto window = XiMake<Window>();
    const XiResVariableContext scope(window->GetContext());
    // Labels only: the keys are numbered.
    Associate(2, "Label", "Items");
    EXPECT_EQ(
        Run("LoadImport { Table(\"Shop.Items\") File(\"items.csv\") Delimited(1) Separators(\",\") }", scope),
        "true");
    EXPECT_EQ(Run("ImportRows { File(\"items.csv\") Table(\"Shop.Items\") }"), "true");
    // The keys are 1 and 2 and not the file's 7 and 9, because column 1 had no association and its
    // values were not loaded.
    EXPECT_EQ(Rows(*items), (std::vector<std::string>{"1|seven", "2|nine"}));
    // The imported rows left the work table, in the other database too.
    EXPECT_EQ(Work(kAdHocMemoryImportTable)->GetRecordCount(), 0);
    // With the key associated the imported values stay, and numbering is on again after.
    Associate(1, "Id", "Items");
    EXPECT_EQ(
        Run("LoadImport { Table(\"Shop.Items\") File(\"items.csv\") Delimited(1) Separators(\",\") }", scope),
        "true");
    EXPECT_EQ(Run("ImportRows { File(\"items.csv\") Table(\"Shop.Items\") }"), "true");
    // Both associations now stand, since loading the import table did not remove the first. The
    // keys 7 and 9 come from the file, and the two numbered records from the first import are
    // still beside them.
    EXPECT_EQ(Rows(*items), (std::vector<std::string>{"1|seven", "2|nine", "7|seven", "9|nine"}));
    // Taking over keys means numbering is switched off for the import. If it stayed off, later
    // inserts into Items would get no numbers.
    EXPECT_TRUE(items->Switches().NumbersAutomatically());
}

// An import whose commit the server refuses (a deferred foreign key, checked
// only at COMMIT) imported nothing: the run answers false and every record
// stays in the work table, whether that table lies in another database or in
// the target's own.
TEST_F(AdHocTransferTest, AnImportWhoseCommitIsRefusedKeepsEveryRecordAndAnswersFalse) {
    ODBC_REQUIRE(odbctest::HaveDriver("libsqlite3odbc.so"), "the SQLite ODBC driver");
    const std::string here = std::filesystem::current_path().string();
    odbctest::UseLiteDataSource(here);
    RegisterODBCDatabase(kXiDbTypeOdbc);
    CreateDatabase(shop, kXiDbTypeOdbc,
                   *dbtest::ReaderOf("Name(Shop) Table{Name(Kids) Field{Name(Id) DataType(LongInt)}"
                                     " Field{Name(Parent) DataType(LongInt)} Key{Part(Id)}}",
                                     dbtest::DatabaseSchema(), definitions, errors),
                   XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject, XiString());
    ASSERT_TRUE(shop.IsSet());
    static_cast<XiDbODBCDatabaseImp*>(shop.Get())->SetDialect(6);
    ASSERT_TRUE(shop->Open(XiString("lite"), XiString("qn"), XiString(), XiString()))
        << shop->GetErrorReceiver()->GetMessage().c_str();
    for (const char* statement :
         {"PRAGMA foreign_keys = ON", "DROP TABLE Kids", "CREATE TABLE Parents (Id INTEGER PRIMARY KEY)",
          "CREATE TABLE Kids (Id INTEGER PRIMARY KEY, Parent INTEGER REFERENCES Parents(Id)"
          " DEFERRABLE INITIALLY DEFERRED)",
          "INSERT INTO Parents VALUES (1)"})
        ASSERT_TRUE(shop->ExecuteStatement(XiString(statement))) << statement;
    XiDbTable kids;
    shop->FindTable(kids, XiString("Kids"));
    ASSERT_TRUE(kids.IsSet());
    Associate(1, "Id", "Kids");
    Associate(2, "Parent", "Kids");
    auto window = XiMake<Window>();
    const XiResVariableContext scope(window->GetContext());

    // The work database goes first because the switch to shop is made once, inside the loop, and
    // is not taken back before the next round. Both rounds run the same statements and expect the
    // same results.
    for (XiDbDatabaseImp* holder : {work.Get(), shop.Get()}) {
        SCOPED_TRACE(holder->GetName().c_str());
        if (holder == shop.Get()) {
            // The target's database becomes the default one, which holds the work table.
            work->SetWorkFlag(false);
            Root().AdoptDefaultDatabase(*shop);
        }
        // The second kid's parent is missing: the whole commit is refused.
        WriteFile("kids.csv", "5,1\n6,99\n");
        ASSERT_EQ(Run("LoadImport { Table(\"Shop.Kids\") File(\"kids.csv\") Delimited(1) Separators(\",\") }",
                      scope),
                  "true");
        // Looked up through the holder and not through Work, which searches only the work database
        // and in the second round would give the table of the first.
        XiDbTable memory;
        holder->FindTable(memory, XiString(kAdHocMemoryImportTable));
        ASSERT_TRUE(memory.IsSet());
        ASSERT_EQ(memory->GetRecordCount(), 2);
        EXPECT_EQ(Run("ImportRows { File(\"kids.csv\") Table(\"Shop.Kids\") }"), "false");
        // Kid 5 is valid on its own, yet it must be missing too: the refused commit takes back the
        // whole import.
        EXPECT_EQ(kids->GetRecordCount(), 0);
        // The error fields are null, because each insert by itself was accepted and the refusal
        // belongs to the commit, not to any one record.
        EXPECT_EQ(Rows(*memory), (std::vector<std::string>{"0|null|5|1", "1|null|6|99"}))
            << "nothing was imported, so nothing left the work table";
    }
    // Puts the flags back as they were before the second round, ahead of the tear-down.
    shop->SetWorkFlag(false);
    work->SetWorkFlag(true);
}

// --- Text files: export ---------------------------------------------------------------------

TEST_F(AdHocTransferTest, ExportWritesQuotedDelimitedAndPaddedFixedWidthLines) {
    Insert(*people, {"Ann", "30", "abcdefg"});
    Insert(*people, {"Bo", "4", "ab"});
    // City is selected before Age although the table has it after, so the expected lines also
    // prove that the selection's order is used. The widths matter only to the fixed-width case.
    Select(1, "Name", 3);
    Select(2, "City", 5);
    Select(3, "Nobody"); // names no field: skipped
    Select(4, "Age", 2);
    struct Case {
        const char* name;
        const char* properties;
        const char* bytes;
    };
    // QuoteMode 1 quotes texts but not the number, 2 quotes nothing, and without the property
    // every field is quoted. LengthLimit(3) cuts headers as well as values: Name becomes Nam and
    // abcdefg becomes abc. In fixed width the fields take 3, 5 and 2 places, so abcdefg is cut to
    // abcde, and Bo, ab and 4 are padded to "Bo ", "ab   " and "4 ".
    const Case cases[] = {
        {"quote text fields", "Delimited(1) Separators(\";\") QuoteMode(1)",
         "\"Ann\";\"abcdefg\";30\r\n\"Bo\";\"ab\";4\r\n"},
        {"quote every field, single quotes", "Delimited(1) Separators(\",\") SingleQuotes(1)",
         "'Ann','abcdefg','30'\r\n'Bo','ab','4'\r\n"},
        {"never quote, header, length limit",
         "Delimited(1) Separators(\"|\") QuoteMode(2) Header(TRUE) LengthLimit(3)",
         "Nam|Cit|Age\r\nAnn|abc|30\r\nBo|ab|4\r\n"},
        {"fixed width", "QuoteMode(2)", "Annabcde30\r\nBo ab   4 \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so that the export finds no file and asks nothing; an overwrite question would
        // end up in Shown, which must stay empty.
        std::remove("out.txt");
        EXPECT_EQ(Run(std::string("ExportRows { File(\"out.txt\") Table(\"People\") ") + c.properties + " }"),
                  "true");
        EXPECT_EQ(ReadFile("out.txt"), c.bytes);
        EXPECT_TRUE(Shown().empty());
    }
    // The line ends as a byte dump shows them.
    FILE* dump = popen("od -c out.txt", "r");
    ASSERT_NE(dump, nullptr);
    char buffer[512] = {};
    const size_t n = fread(buffer, 1, sizeof buffer - 1, dump);
    pclose(dump);
    // The file is the one left by the last case. od pads every character to the same width, which
    // puts two spaces between the two escapes.
    EXPECT_NE(std::string(buffer, n).find("\\r  \\n"), std::string::npos);
}

TEST_F(AdHocTransferTest, AnAmbiguousFieldIsWrittenUnchangedAndNotedOnce) {
    Insert(*people, {"Jo\"e", "1", "a,b"});
    Insert(*people, {"Ma\"x", "2", "c"});
    Select(1, "Name");
    Select(2, "City");
    EXPECT_EQ(Run("ExportRows { File(\"out.txt\") Table(\"People\") Delimited(1) Separators(\",\") }"),
              "true");
    // The quote inside Jo"e is neither doubled nor removed. The comma in a,b does no harm, as the
    // quotes around the field enclose it. Both records hold such a quote, yet there is one note
    // for the whole run.
    EXPECT_EQ(ReadFile("out.txt"), "\"Jo\"e\",\"a,b\"\r\n\"Ma\"x\",\"c\"\r\n");
    ASSERT_EQ(Shown().size(), 1u);
    // Finding the text at position 0 means the note begins with that number. The wording after it
    // is left open.
    EXPECT_EQ(Shown()[0].rfind("#3261", 0), 0u);
}

TEST_F(AdHocTransferTest, ExportFailuresShowTheirLine) {
    Select(1, "Name");
    // T has a field Name like People, so the selection fits and the only reason left for the
    // failure is that the table holds no record.
    auto empty = Table("T", {{"Name", kXiTypeVarString}});
    EXPECT_EQ(Run("ExportRows { File(\"out.txt\") Table(\"T\") }"), "false");
    EXPECT_EQ(Shown(), std::vector<std::string>{"EXPORT ERROR:  T is empty..\r\n"});

    // People needs a record here, otherwise the export would stop at the empty table, as it did
    // with T.
    Insert(*people, {"Ann", "30", nullptr});
    EXPECT_EQ(Run("ExportRows { File(\"no/such/out.txt\") Table(\"People\") }"), "false");
    EXPECT_EQ(Shown(),
              std::vector<std::string>{"EXPORT ERROR:  Unable to open no/such/out.txt.  No such file or "
                                       "directory.\r\n"});
    // The next selection takes the key 1 again, so the old record has to go first. Since the new
    // one names a field that People does not have, no usable selection is left.
    ASSERT_TRUE(selection->DeleteAll());
    Select(1, "Nobody");
    EXPECT_EQ(Run("ExportRows { File(\"out.txt\") Table(\"People\") }"), "false");
    EXPECT_EQ(Shown(), std::vector<std::string>{"EXPORT ERROR:  Corvel fields have not been selected..\r\n"});
}

TEST_F(AdHocTransferTest, AnExistingTargetIsOverwrittenOnlyWhenTheUserSaysYes) {
    Insert(*people, {"Ann", "30", nullptr});
    Select(1, "Name");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    WriteFile("sub/out.txt", "old");
    answers = {"2"};
    // The path is written with backslashes, but the question and the file itself use forward
    // slashes, so the export converts the name before it looks for the target.
    EXPECT_EQ(Run("ExportRows { File(\"sub\\\\out.txt\") Table(\"People\") Delimited(1) QuoteMode(2) }"),
              "false");
    EXPECT_EQ(Shown(),
              std::vector<std::string>{"sub/out.txt already exists.  Would you like to overwrite it?"});
    EXPECT_EQ(ReadFile("sub/out.txt"), "old");
    answers = {"1"};
    // With this mask a new file gets 0666 without 027, which is 0640, and the last check expects
    // that mode. The mask belongs to the whole process, so it is put back right after the run.
    const mode_t saved = umask(027);
    EXPECT_EQ(Run("ExportRows { File(\"sub\\\\out.txt\") Table(\"People\") Delimited(1) QuoteMode(2) }"),
              "true");
    umask(saved);
    EXPECT_EQ(ReadFile("sub/out.txt"), "Ann\r\n");
    struct stat status;
    ASSERT_EQ(stat("sub/out.txt", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(AdHocTransferTest, AnExportCutShortLeavesWhatWasUnderItsName) {
    Insert(*people, {"Ann", "30", nullptr});
    Select(1, "Name");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    // The line to write, "Ann" with CR LF, is 5 bytes long, so a limit of 4 stops it just before
    // its end. After a failed run the target must be as it was: the old text where there was one,
    // and no file where there was none.
    struct Case {
        const char* name;
        rlim_t limit;       // 0: none
        const char* before; // sub/out.txt before the run; null: no file
        const char* result;
        const char* after; // sub/out.txt afterwards; null: no file
    } cases[] = {
        {"a file to replace, the disk full partway", 4, "old", "false", "old"},
        {"a new file, the disk full partway", 4, nullptr, "false", nullptr},
        {"a file replaced whole", 0, "old", "true", "Ann\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a known state: the file of the case before is removed, and a new
        // one is written only if the case asks for it.
        std::remove("sub/out.txt");
        if (c.before)
            WriteFile("sub/out.txt", c.before);
        answers = {"1"};
        std::string result;
        {
            // The limit ends with this block. Only the export runs under it, while the files the
            // test writes itself and any report of a failure are outside.
            qn_test::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.IsSet());
            result = Run("ExportRows { File(\"sub/out.txt\") Table(\"People\") Delimited(1) QuoteMode(2) }");
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(std::filesystem::exists("sub/out.txt"), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(ReadFile("sub/out.txt"), c.after);
        }
        // Counting the entries of the folder would reveal a temporary file left by the export
        // under another name. One entry is right if the target should exist, none if it should
        // not.
        size_t names = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("sub"))
            ++names;
        EXPECT_EQ(names, c.after ? 1u : 0u) << "nothing is left beside the name";
    }
}

// --- Workbooks --------------------------------------------------------------------------------

TEST_F(AdHocTransferTest, AWorkbookReadsCellsAsTextsFromTheSheetOrigin) {
    // The first filled cell is B2, so row 1 and column A are empty. The rows read show whether
    // positions are counted from A1 or from the first filled cell.
    const std::string made = Python("import openpyxl, datetime\n"
                                    "wb = openpyxl.Workbook(); ws = wb.active\n"
                                    "ws['B2'] = 2.5; ws['C2'] = True; ws['D2'] = 'text'\n"
                                    "ws['B3'] = datetime.datetime(2024, 2, 29, 13, 5, 7); ws['D3'] = '=1+1'\n"
                                    "ws['C4'] = 7\n"
                                    "wb.save('in.xlsx'); print('ok')\n");
    ASSERT_EQ(made, "ok\n");
    EXPECT_EQ(Run("LoadSource { File(\"in.xlsx\") Format(\"Excel\") }"), "true");
    XiDbTable source = Work(kAdHocSourceFileTable);
    ASSERT_TRUE(source.IsSet());
    ASSERT_EQ(source->GetFieldCount(), 5) << "the used range is read from column A";
    // Empty cells read null; the formula without a cached result is computed.
    EXPECT_EQ(Rows(*source), (std::vector<std::string>{"0|null|null|null|null", "1|null|2.500000|1|text",
                                                       "2|null|2024/02/29 13:05:07.000|null|2.000000",
                                                       "3|null|null|7.000000|null"}));
}

// openpyxl stores formulas without results: they are computed from the
// sheet's cells, one formula from another's result too; a cached result is
// taken as it stands; what cannot be computed here reads null. (The engine
// answers a comparison with a number, not a Boolean.)
TEST_F(AdHocTransferTest, FormulasWithoutAResultAreComputedFromTheSheet) {
    ASSERT_EQ(Python("import openpyxl\n"
                     "wb = openpyxl.Workbook(); ws = wb.active\n"
                     "ws.append([2, 3, '=A1*B1', '=C1+1', '=SUM(A1:B1)'])\n"
                     "ws.append(['ab', '=A2&\"c\"', '=A1>1', '=Other!A1', '=NOSUCHFUNCTION(1)'])\n"
                     "wb.create_sheet('Other')['A1'] = 5\n"
                     "wb.save('calc.xlsx'); print('ok')\n"),
              "ok\n");
    // Row 1 holds 2 and 3, so C1 is 6, D1 adds one to that computed 6 and gives 7, and the sum is
    // 5. In row 2 the comparison 2 > 1 gives 1, while the reference to another sheet and the
    // unknown function read null without failing the load.
    EXPECT_EQ(LoadedBook("calc.xlsx"),
              (std::vector<std::string>{"true", "0|2.000000|3.000000|6.000000|7.000000|5.000000",
                                        "1|ab|abc|1.000000|null|null"}));
    // XlsxWriter stores the result it is given: that one is read, not computed.
    ASSERT_EQ(Python("import xlsxwriter\n"
                     "wb = xlsxwriter.Workbook('cached.xlsx'); ws = wb.add_worksheet()\n"
                     "ws.write_number(0, 0, 2); ws.write_formula(0, 1, '=A1*10', None, 99)\n"
                     "wb.close(); print('ok')\n"),
              "ok\n");
    // The work table keeps the five columns of the first file.
    EXPECT_EQ(LoadedBook("cached.xlsx"),
              (std::vector<std::string>{"true", "0|2.000000|99.000000|null|null|null"}));
}

// A book protected against changes (its structure locked, its sheet
// protected by a password) is not encrypted: its cells read as any others.
TEST_F(AdHocTransferTest, ABookProtectedAgainstChangesReadsItsCells) {
    ASSERT_EQ(Python("import openpyxl\n"
                     "from openpyxl.workbook.protection import WorkbookProtection\n"
                     "wb = openpyxl.Workbook(); ws = wb.active\n"
                     "ws.append(['locked', 4])\n"
                     "ws.protection.sheet = True; ws.protection.password = 'secret'\n"
                     "wb.security = WorkbookProtection(workbookPassword='secret', lockStructure=True)\n"
                     "wb.save('protected.xlsx'); print('ok')\n"),
              "ok\n");
    EXPECT_EQ(LoadedBook("protected.xlsx"), (std::vector<std::string>{"true", "0|locked|4.000000"}));
    // A book encrypted with a password to open is a compound file, not a zip
    // package (an old-format book under the new name stands for one): it is
    // refused, nothing is read, and a load says nothing.
    ASSERT_EQ(Python("import xlwt\n"
                     "wb = xlwt.Workbook(); wb.add_sheet('S').write(0, 0, 'hidden')\n"
                     "wb.save('encrypted.xlsx'); print('ok')\n"),
              "ok\n");
    // The table still held the row of the protected book before this load. That no row follows the
    // "false" shows that a refused book empties the table.
    EXPECT_EQ(LoadedBook("encrypted.xlsx"), std::vector<std::string>{"false"});
    EXPECT_TRUE(Shown().empty());
}

// A package whose XML part is not well-formed is refused like any book that
// cannot be read, and the run goes on: the reader never sees the part.
TEST_F(AdHocTransferTest, ABookWithAnXmlPartThatIsNotWellFormedIsRefused) {
    ASSERT_EQ(Python("import openpyxl, zipfile\n"
                     "wb = openpyxl.Workbook(); wb.active.append(['a', 1]); wb.save('good.xlsx')\n"
                     "def broken(source, target, part, cut):\n"
                     "    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, 'w') as zout:\n"
                     "        for item in zin.infolist():\n"
                     "            data = zin.read(item.filename)\n"
                     "            zout.writestr(item, data[:cut] if item.filename == part else data)\n"
                     "broken('good.xlsx', 'types.xlsx', '[Content_Types].xml', 60)\n"
                     "broken('good.xlsx', 'sheet.xlsx', 'xl/worksheets/sheet1.xml', 120)\n"
                     "print('ok')\n"),
              "ok\n");
    // The two books are cut in different parts, one in the list of content types and one in the
    // sheet itself, and both must be refused in the same way.
    for (const char* file : {"types.xlsx", "sheet.xlsx"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(LoadedBook(file), std::vector<std::string>{"false"});
    }
    // The whole book from which the broken ones were made loads, so the cuts alone caused the
    // refusals. It also shows that a load still works after two refused ones.
    EXPECT_EQ(LoadedBook("good.xlsx"), (std::vector<std::string>{"true", "0|a|1.000000"}));
}

// A streaming writer keeps each text in its cell instead of the book's
// shared strings: the same cells read the same either way, also where a
// sheet holds thousands of such cells. An empty text reads empty in both
// forms, also where it follows another text.
TEST_F(AdHocTransferTest, TextsKeptInTheirCellsReadAsSharedTextsDo) {
    struct Case {
        const char* name;
        const char* cells; // a Python list; a tuple is a rich text, "B" making the next run bold
        const char* row;   // as read, after the record number
    };
    // Each row has three cells, so the table has the same columns throughout and no null creeps
    // in. An expected text is given without the record number, which the check adds from the
    // position of the case.
    const Case cases[] = {
        {"an empty text after a new text", "['new', '', 2]", "new||2.000000"},
        {"empty texts", "['', 'x', '']", "|x|"},
        {"a text repeated in a row", "['same', 'same', 'same']", "same|same|same"},
        {"escaped and spaced text", "[' a & <b> \"c\" ', \"it's\", '&amp;']", " a & <b> \"c\" |it's|&amp;"},
        {"a rich text reads as its plain text", "[('plain ', 'B', 'bold', ' end'), 'after', 1]",
         "plain bold end|after|1.000000"},
        {"numbers between texts", "[1, 'two', 3.5]", "1.000000|two|3.500000"},
        {"a text repeated from an earlier row", "['same', 'caf\\u00e9', 0]", "same|caf\xe9|0.000000"},
    };
    std::string rows = "rows = [";
    for (const Case& c : cases)
        rows += std::string(c.cells) + ", ";
    // These rows follow the seven cases, so the sheet has 2007 rows and its records are numbered 0
    // to 2006.
    rows += "]\nrows += [['row %d' % r, 'same', r] for r in range(2000)]\n";
    // With constant_memory on, XlsxWriter puts each text into its own cell; with it off, the texts
    // go into the shared strings. Both books are written by the same loop from the same rows, so
    // the way texts are stored is the only difference.
    ASSERT_EQ(Python("import xlsxwriter\n" + rows +
                     "for name, inline in (('inline.xlsx', True), ('shared.xlsx', False)):\n"
                     "    wb = xlsxwriter.Workbook(name, {'constant_memory': inline})\n"
                     "    ws = wb.add_worksheet(); bold = wb.add_format({'bold': True})\n"
                     "    for r, row in enumerate(rows):\n"
                     "        for c, v in enumerate(row):\n"
                     "            if isinstance(v, tuple):\n"
                     "                ws.write_rich_string(r, c, *[bold if p == 'B' else p for p in v])\n"
                     "            elif isinstance(v, str): ws.write_string(r, c, v)\n"
                     "            else: ws.write_number(r, c, v)\n"
                     "    wb.close()\n"
                     "print('ok')\n"),
              "ok\n");
    const std::vector<std::string> inlined = LoadedBook("inline.xlsx");
    // One entry for the result, seven for the cases and 2000 for the rows after them. The size is
    // asserted first because the loop below indexes into the list.
    ASSERT_EQ(inlined.size(), 1 + std::size(cases) + 2000);
    EXPECT_EQ(inlined[0], "true");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(inlined[1 + i], std::to_string(i) + "|" + cases[i].row);
    }
    EXPECT_EQ(inlined.back(), "2006|row 1999|same|1999.000000");
    // The lists are compared whole, result and all 2007 rows, so a text that goes wrong anywhere
    // in the long part is found too.
    EXPECT_EQ(LoadedBook("shared.xlsx"), inlined);
}

TEST_F(AdHocTransferTest, AWorkbookImportLoadsAssociatedColumns) {
    ASSERT_EQ(Python("import openpyxl\n"
                     "wb = openpyxl.Workbook(); ws = wb.active\n"
                     "ws.append(['Ann', 'x', 30]); ws.append(['Bob', None, 41])\n"
                     "wb.save('in.xlsx'); print('ok')\n"),
              "ok\n");
    Associate(1, "Name");
    Associate(3, "Age");
    auto window = XiMake<Window>();
    const XiResVariableContext scope(window->GetContext());
    EXPECT_EQ(Run("LoadImport { Table(\"People\") File(\"in.xlsx\") Format(\"Excel\") }", scope), "true");
    // In the work table a number from a book is still text with six decimals. The import turns it
    // into the LongInt of People, where 30.000000 reads 30.
    EXPECT_EQ(Rows(*Work(kAdHocMemoryImportTable)),
              (std::vector<std::string>{"0|null|Ann|30.000000", "1|null|Bob|41.000000"}));
    EXPECT_EQ(Run("ImportRows { File(\"in.xlsx\") Table(\"People\") Format(\"Excel\") }"), "true");
    EXPECT_EQ(Rows(*people), (std::vector<std::string>{"Ann|30|null", "Bob|41|null"}));
}

TEST_F(AdHocTransferTest, AWorkbookExportWritesABoldHeaderAndPlainNumbers) {
    Insert(*people, {"Ann", "30", "=1+1"});
    Insert(*people, {"Bo", "4", "007x"});
    Select(1, "Name");
    Select(2, "Age");
    Select(3, "City");
    EXPECT_EQ(Run("ExportRows { File(\"out.xlsx\") Table(\"People\") Format(\"Excel\") Header(TRUE) }"),
              "true");
    EXPECT_TRUE(Shown().empty());
    // Read back with openpyxl, so the check does not lean on the program's own reader. The type of
    // =1+1 is s, a string, where a formula would be f: a text that begins with an equals sign
    // stays text. Age is written as a number, and only the header row is bold.
    EXPECT_EQ(Python("import openpyxl\n"
                     "ws = openpyxl.load_workbook('out.xlsx').active\n"
                     "for row in ws.iter_rows():\n"
                     "    print([(c.value, c.font.b, c.data_type) for c in row])\n"),
              "[('Name', True, 's'), ('Age', True, 's'), ('City', True, 's')]\n"
              "[('Ann', False, 's'), (30, False, 'n'), ('=1+1', False, 's')]\n"
              "[('Bo', False, 's'), (4, False, 'n'), ('007x', False, 's')]\n");
    // The existing target is asked about; "&No" ends the run without a message.
    answers = {"2"};
    EXPECT_EQ(Run("ExportRows { File(\"out.xlsx\") Table(\"People\") Format(\"Excel\") }"), "false");
    EXPECT_EQ(Shown(), std::vector<std::string>{"out.xlsx already exists.  Would you like to overwrite it?"});
}

} // namespace

namespace {

TEST_F(AdHocTransferTest, AnOpenDocumentSheetReadsItsCachedValuesAndComputesTheRest) {
    // Written by hand: the smallest package with one table.
    ASSERT_EQ(
        Python("import zipfile\n"
               "ns = ('xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" '\n"
               "      'xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" '\n"
               "      'xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" '\n"
               "      'xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\"')\n"
               "cells = ('<table:table-row>'\n"
               "  '<table:table-cell office:value-type=\"float\" office:value=\"2.5\"><text:p>2.5</text:p>'\n"
               "  '</table:table-cell>'\n"
               "  '<table:table-cell "
               "office:value-type=\"string\"><text:p>caf\\u00e9</text:p></table:table-cell>'\n"
               "  '</table:table-row>'\n"
               "  '<table:table-row><table:table-cell office:value-type=\"date\" '\n"
               "  'office:date-value=\"2024-02-29T13:05:07\"><text:p>x</text:p></table:table-cell>'\n"
               "  '<table:table-cell table:formula=\"of:=1+1\" office:value-type=\"float\" "
               "office:value=\"2\">'\n"
               "  '<text:p>2</text:p></table:table-cell></table:table-row>'\n"
               "  '<table:table-row><table:table-cell table:formula=\"of:=[.A1]*2\"/></table:table-row>')\n"
               "content = ('<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ' + ns +\n"
               "  ' office:version=\"1.2\"><office:body><office:spreadsheet>'\n"
               "  '<table:table table:name=\"S\">' + cells + '</table:table>'\n"
               "  '</office:spreadsheet></office:body></office:document-content>')\n"
               "with zipfile.ZipFile('in.ods', 'w') as z:\n"
               "    z.writestr('mimetype', 'application/vnd.oasis.opendocument.spreadsheet')\n"
               "    z.writestr('content.xml', content)\n"
               "print('ok')\n"),
        "ok\n");
    // The Format is Excel here as well, so the kind of book is recognised from the file and not
    // from the property.
    EXPECT_EQ(Run("LoadSource { File(\"in.ods\") Format(\"Excel\") }"), "true");
    XiDbTable source = Work(kAdHocSourceFileTable);
    ASSERT_TRUE(source.IsSet());
    // The date comes from the cell's value and not from its displayed text, which is just x. The
    // formula with a stored value gives that 2, and the last one has none, so it is computed from
    // A1 as 2.5 times 2.
    EXPECT_EQ(Rows(*source),
              (std::vector<std::string>{"0|2.500000|caf\xe9", "1|2024/02/29 13:05:07.000|2.000000",
                                        "2|5.000000|null"}));
}

TEST_F(AdHocTransferTest, ASheetLongerThanSixteenBitRowNumbersReadsItsFirstRowsAndAnswersFalse) {
    ASSERT_EQ(
        Python("import xlsxwriter\n"
               "wb = xlsxwriter.Workbook('long.xlsx', {'constant_memory': True}); ws = wb.add_worksheet()\n"
               "for r in range(32768): ws.write_number(r, 0, r + 1)\n"
               "wb.close(); print('ok')\n"),
        "ok\n");
    // The sheet has 32,768 rows, one more than the largest signed 16-bit number, 32,767. The run
    // answers false for the row left out, although the rows before it are read and kept.
    EXPECT_EQ(Run("LoadSource { File(\"long.xlsx\") Format(\"Excel\") }"), "false");
    XiDbTable source = Work(kAdHocSourceFileTable);
    ASSERT_TRUE(source.IsSet());
    const std::vector<std::string> rows = Rows(*source);
    // Records 0 to 32,766 make 32,767 rows. Cell values are one higher than the record number, so
    // the last record holds 32767.
    ASSERT_EQ(rows.size(), 32767u);
    // Keys past 32,767 stay distinct: the last record read is record 32,766.
    EXPECT_EQ(rows.back(), "32766|32767.000000");
}

} // namespace

namespace {

// A progress window whose user has pressed Cancel.
class CancelledProgress : public progresstest::QuietProgress {
public:
    // True from the first time it is asked, so a run stops at the first place where it looks for a
    // cancel. How much was done by then shows where that place is.
    bool IsCancelled() override { return true; }
};

TEST_F(AdHocTransferTest, ACancelEndsTheRunWithFalse) {
    // Starts from a copy of the hooks in force and changes only the maker of the progress window;
    // the rest stay as SetUp left them, and TearDown restores the whole set.
    XiCvServiceHooks hooks = GetServiceHooks();
    hooks.makeProgressBar = [](XiHandleBase& out, const XiString&) { out = XiMake<CancelledProgress>(); };
    SetServiceHooks(hooks);
    WriteFile("in.csv", "a,b\nc,d\n");
    Insert(*people, {"Ann", "30", nullptr});
    Insert(*people, {"Bob", "41", nullptr});
    Select(1, "Name");
    EXPECT_EQ(Run("LoadSource { File(\"in.csv\") Delimited(1) Separators(\",\") }"), "false");
    // One record is there, so the cancel is looked for after a record is stored and not before the
    // first one.
    EXPECT_EQ(Rows(*Work(kAdHocSourceFileTable)), std::vector<std::string>{"0|a|b"})
        << "the first record is kept";
    EXPECT_EQ(Run("ExportRows { File(\"out.txt\") Table(\"People\") Delimited(1) }"), "false");
    // The load was cancelled without a word, while the export reports that it did not finish.
    EXPECT_EQ(Shown(), std::vector<std::string>{"EXPORT ERROR:  Exporting was not completed..\r\n"});
}

TEST_F(AdHocTransferTest, ACancelledImportKeepsTheRecordsNotReachedWhole) {
    // A short line leaves its last fields null.
    WriteFile("people.csv", "Ann;Paris;30\nBob;Rome;41\nCy\n");
    Associate(1, "Name");
    Associate(2, "City");
    Associate(3, "Age");
    auto window = XiMake<Window>();
    const XiResVariableContext scope(window->GetContext());
    // The import table is loaded while the ordinary progress window is still in place. With the
    // cancelling one installed earlier, this load would be cut short and the import would have too
    // few records.
    ASSERT_EQ(
        Run("LoadImport { Table(\"People\") File(\"people.csv\") Delimited(1) Separators(\";\") }", scope),
        "true");
    XiCvServiceHooks hooks = GetServiceHooks();
    hooks.makeProgressBar = [](XiHandleBase& out, const XiString&) { out = XiMake<CancelledProgress>(); };
    SetServiceHooks(hooks);
    // The cancel comes after the first record: the others stay as loaded.
    EXPECT_EQ(Run("ImportRows { File(\"people.csv\") Table(\"People\") }"), "false");
    // People lists Name, Age and City, while the work table below has its fields in the order of
    // the file columns, Name, City and Age. The values therefore stand in a different order in the
    // two checks.
    EXPECT_EQ(Rows(*people), std::vector<std::string>{"Ann|30|Paris"});
    EXPECT_EQ(Rows(*Work(kAdHocMemoryImportTable)),
              (std::vector<std::string>{"1|null|Bob|Rome|41", "2|null|Cy|null|null"}));
    EXPECT_EQ(Shown(), std::vector<std::string>{"IMPORT ERROR:  Importing was not completed..\r\n"});
}

} // namespace

namespace {

TEST_F(AdHocTransferTest, AListOfTheWindowSuppliesTheExportedRecordsInItsOrder) {
    for (const char* name : {"Ann", "Bob", "Cy"})
        Insert(*people, {name, "1", nullptr});
    Select(1, "Name");
    auto window = XiMake<Window>();
    const XiResVariableContext scope(window->GetContext());
    // The view sorts People by its first field, downwards as the expected order Cy, Bob, Ann
    // shows. The table's own order is the reverse, so the output tells which of the two supplied
    // the records.
    auto byName = XiMake<XiDbViewImp>(*people);
    auto order = XiMake<XiDbSortOrderImp>();
    (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 0), true));
    byName->SetSortOrder(order);
    byName->Bind(XiResScope(window->GetContext()));
    auto list = XiMake<XiCvListImp>();
    // The number that a statement gives in its List property; the export searches the window's
    // controls for it.
    list->SetId(6);
    list->SetView(byName, XiError());
    window->Add(list);
    // A list over a different table, for the case where the list cannot supply records of People.
    auto other = XiMake<XiCvListImp>();
    other->SetId(7);
    other->SetView(XiMake<XiDbViewImp>(*selection), XiError());
    window->Add(other);
    struct Case {
        const char* name;
        const char* list;
        const char* bytes;
        std::vector<std::string> shown;
    };
    // Only a list over the exported table decides the records. With any other the export falls
    // back to the table in its own order and still answers true; a list over another table adds a
    // message, and an id that no control has passes silently.
    const Case cases[] = {
        {"the list's view, its order", "6", "Cy\r\nBob\r\nAnn\r\n", {}},
        {"a list over another table",
         "7",
         "Ann\r\nBob\r\nCy\r\n",
         {"EXPORT ERROR:  Table name and view base table don't match People.\r\n"}},
        {"no control of the id", "99", "Ann\r\nBob\r\nCy\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove("out.txt");
        // The window's context is passed because the list is looked up among its controls; in the
        // root context there would be no window to search.
        EXPECT_EQ(
            Run(std::string(
                    "ExportRows { File(\"out.txt\") Table(\"People\") Delimited(1) QuoteMode(2) List(") +
                    c.list + ") }",
                scope),
            "true");
        EXPECT_EQ(ReadFile("out.txt"), c.bytes);
        EXPECT_EQ(Shown(), c.shown);
    }
    kept.clear(); // the statements go before the window's list
}

} // namespace

namespace {

// Also: a text cell reads at most 1023 characters.
TEST_F(AdHocTransferTest, AnOldWorkbookReadsItsCellsThroughTheSameCalls) {
    // The old format stores a date as a plain number, and the cell's number format alone marks it
    // as a date, so the script has to set one. The text of 1500 characters is there to run past
    // the length that is read.
    ASSERT_EQ(Python("import xlwt, datetime\n"
                     "wb = xlwt.Workbook(); ws = wb.add_sheet('S')\n"
                     "ws.write(0, 0, 2.5); ws.write(0, 1, 'caf\\u00e9'); ws.write(0, 2, 12)\n"
                     "ws.write(1, 0, datetime.datetime(2024, 2, 29, 13, 5, 7),\n"
                     "         xlwt.easyxf(num_format_str='YYYY-MM-DD hh:mm:ss'))\n"
                     "ws.write(2, 0, 'x' * 1500)\n"
                     "wb.save('in.xls'); print('ok')\n"),
              "ok\n");
    EXPECT_EQ(Run("LoadSource { File(\"in.xls\") Format(\"Excel\") }"), "true");
    // The numbers, the accented letter as the single byte E9 and the date read just as they do
    // from the newer formats. The long text is cut to 1023 characters without failing the load.
    EXPECT_EQ(Rows(*Work(kAdHocSourceFileTable)),
              (std::vector<std::string>{"0|2.500000|caf\xe9|12.000000", "1|2024/02/29 13:05:07.000|null|null",
                                        "2|" + std::string(1023, 'x') + "|null|null"}));
}

} // namespace
