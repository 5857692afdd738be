// Import runs over real files into tables of the newer file database: the
// three storing modes (against the sqlite3 command line on the same input),
// rejected records and their log, the error limit, the definition registry
// and the failures of a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "db/core/domain.h"
#include "db/core/memory_table.h"
#include "db/core/range.h"
#include "db/fileeng/validation.h"
#include "db/rules/impexp/import_root.h"
#include "db/rules/impexp/import_values.h"
#include "db/views/view.h"
#include "tests/core/file_size_limit.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

// Builds a fresh keyword property on each call. RecordSchema and ResourceSchema both need one,
// because End may stand in a Record as well as in a Repeat.
XiResProperty EndMode() {
    return Keywords("End", 2087, {{"Input", 2088}, {"Line", 2089}, {"Unfolded", 2091}});
}

// Builds the groups from the inside out: Field and Expression are filled first and then hung into
// Record. Name and Pattern carry the same ids (2011, 2085) in both groups, so the id alone does
// not tell which group a property came from.
XiHandle<XiResCompositePropertyImp> RecordSchema() {
    auto field = Group("Field", 2026);
    AddSimple(*field, {{"Name", 2011, kXiKindName},
                       {"Width", 2081, kXiKindInteger},
                       {"Quoted", 2082, kXiKindBoolean},
                       {"TrueText", 2083, kXiKindString},
                       {"FalseText", 2084, kXiKindString},
                       {"Pattern", 2085, kXiKindString},
                       {"Default", 2135, kXiKindExpression},
                       {"StripZeros", 2224, kXiKindBoolean},
                       {"Set", 2064, kXiKindName}});
    auto expression = Group("Expression", 2102);
    AddSimple(
        *expression,
        {{"Name", 2011, kXiKindName}, {"Value", 2086, kXiKindExpression}, {"Pattern", 2085, kXiKindString}});
    auto record = Group("Record", 2099);
    record->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    record->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    record->AddProperty(EndMode(), 0);
    AddSimple(*record, {{"NoStore", 2092, kXiKindBoolean},
                        {"MustExist", 2131, kXiKindExpression},
                        {"NoReferenceChecks", 2136, kXiKindBoolean},
                        {"KeepKeys", 2138, kXiKindBoolean}});
    record->AddProperty(XiResProperty(field), 0);
    record->AddProperty(XiResProperty(expression), 0);
    // Check stands in the Record beside Field and Expression. That is why a test can pass "Check(
    // 7 )" through the fields argument of Definition().
    record->AddProperty(Simple("Check", 2097, kXiKindInteger), 0);
    return record;
}

// Describes the text that Build() and the registry tests parse: definitions at the top, each with
// its records either directly inside or within a Repeat. The tests parse with a schema built by
// its own call, so no two readers share one.
XiHandle<XiResCompositePropertyImp> ResourceSchema() {
    auto record = RecordSchema();
    auto repeat = Group("Repeat", 2104);
    repeat->AddProperty(EndMode(), 0);
    repeat->AddProperty(XiResProperty(record), 0);
    auto depends = Group("Depends", 2094);
    depends->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    depends->AddProperty(Simple("Definition", 2093, kXiKindName), 0);
    auto definition = Group("Definition", 2093);
    AddSimple(*definition, {{"Name", 2011, kXiKindName},
                            {"Title", 2208, kXiKindString},
                            {"Table", 2033, kXiKindName},
                            {"EscapesOff", 2217, kXiKindBoolean},
                            {"Suspend", 2116, kXiKindName}});
    definition->AddProperty(XiResProperty(depends), 0);
    definition->AddProperty(XiResProperty(repeat), 0);
    // The same record handle already hangs in repeat. A Record is therefore described alike in
    // both places, and a property added to RecordSchema() becomes legal in both.
    definition->AddProperty(XiResProperty(record), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseImport"), -1);
    root->AddProperty(XiResProperty(definition), 0);
    // ErrorLimit belongs to the root, not to a Definition, so a text must put it after the closing
    // brace, as in Definition() + "ErrorLimit( 2 )".
    root->AddProperty(Simple("ErrorLimit", 2095, kXiKindExpression), 0);
    return root;
}

// The order of the fields fixes the column numbers that Stored() prints: Id 0, Label 1, Price 2,
// Sold 3, Flag 4. Label is the one column declared AllowNull( FALSE ), so an empty label is the
// simplest way to get a record rejected. Moving a field changes the expected strings of many
// tests.
const char* const kShop = "Name( Shop ) Version( \"1\" )\n"
                          "Table { Name( Items )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Label ) DataType( VarString ) Length( 40 ) AllowNull( FALSE ) }\n"
                          "  Field { Name( Price ) DataType( LongInt ) AllowNull( TRUE ) }\n"
                          "  Field { Name( Sold ) DataType( Date ) AllowNull( TRUE ) }\n"
                          "  Field { Name( Flag ) DataType( Boolean ) AllowNull( TRUE ) }\n"
                          "  Key { Part( Id ) } }\n";

// Every line of the definition text reads Id, Label and Price.
std::string Definition(const std::string& extra = "", const std::string& fields = "") {
    // The extra text lands in the Record before its fields, the fields text after Price. The three
    // braces at the end close Record, Repeat and Definition, so neither argument may bring an
    // unbalanced brace. Fields are read in the order written here, hence whatever is added takes
    // the fourth and later values of a line.
    return "Definition { Name( Items ) Title( \"Load items\" ) Table( Items )\n"
           "  Repeat { Record { End( Line ) " +
           extra +
           "\n"
           "    Field { Name( Id ) } Field { Name( Label ) Quoted( TRUE ) } Field { Name( Price ) } " +
           fields + " } } }\n";
}

// The id texts, and the position of an import message with its detail.
class PositionTexts : public dbtest::IdTexts {
public:
    XiString Answer(XiStringId id) override {
        return id == 610 ? XiString("#610 %d|%s|%s") : dbtest::IdTexts::Answer(id);
    }
};

class ImportRunTest : public fileengtest::FileDbTest {
protected:
    // The base set-up comes first. The string table is emptied before PositionTexts goes in, so
    // that id 610 gets its format from here. The import kinds are registered before any Build(),
    // and the shop must be created before its table is fetched. An ASSERT in here ends the set-up,
    // and gtest then skips the test body.
    void SetUp() override {
        FileDbTest::SetUp();
        ClearStringTable();
        XiStringTableAppend(new PositionTexts);
        XiDbViewImp::RegisterWithContexts();
        XiDbRegisterImportKinds();
        shop = Define(kShop);
        ASSERT_TRUE(shop->Create(XiString("shop"), XiString(), XiString(), XiString()));
        items = Table(XiDbDatabase(shop.Get()), "Items");
        runErrors = XiMake<XiErrorGroupImp>(0);
    }
    // Takes things down in the reverse of their dependence: the root works on the shop's database,
    // so it goes before the shop is closed and released. The registered definitions are cleared
    // too, since they would otherwise reach the next test in the same process. The base tear-down
    // comes last.
    void TearDown() override {
        root.Reset();
        ClearDefinitionResources();
        XiDbMakeImportImp::RemoveAll();
        if (shop.IsSet() && shop->IsOpen())
            (void)shop->Close(true);
        shop.Reset();
        FileDbTest::TearDown();
    }

    // The root over the resource text, through the registry; the record and
    // field reports go to the definition reader's group.
    void Build(const std::string& text) { Build(text, XiDbDatabase(shop.Get())); }
    // Sends the text through the registry instead of handing the parsed tree to the root: parse,
    // register under "Shop", find again, build the root. The text must hold a definition spelled
    // exactly "Items", though the resource is found as "SHOP" whatever its case. Reports of the
    // parsing go to the fixture's errors, those of the root's reading to definitionErrors, those
    // of a run to runErrors.
    void Build(const std::string& text, const XiDbDatabase& database) {
        ClearDefinitionResources();
        XiResource resource = dbtest::ReaderOf(text, ResourceSchema(), definitions, errors);
        RegisterDefinitionResource(*resource, XiString("Shop"));
        // Only one definition named Items in these texts.
        XiResource reader = XiDbImportImp::FindByName(XiString("SHOP"), XiString("Items"), definitions);
        // A failing ASSERT leaves only Build(), not the test that called it. The root then stays
        // what it was before: null, or the one from an earlier Build().
        ASSERT_TRUE(reader.IsSet());
        // Taken again on every Build(), because the reader found by the registry brings its own
        // group. A handle kept from an earlier Build() would not see the new reports.
        definitionErrors =
            XiHandle<XiErrorGroupImp>(static_cast<XiErrorGroupImp*>(reader->GetErrors().Get()));
        root = XiMake<XiDbImportImp>(database, XiHandleBase(), *reader, definitions);
        // The receiver is set but not cleared, so runErrors gathers the reports of successive
        // roots. A test that compares RunCodes() more than once has to clear it in between.
        root->SetErrorReceiver(runErrors);
    }
    // Numbers the files (in1.csv, in2.csv, ...) so that a later input does not overwrite an
    // earlier one.
    std::string Write(const std::string& bytes) {
        const std::string path = folder_ + "/in" + std::to_string(++files_) + ".csv";
        // Binary mode keeps the bytes as given, on which the progress test relies when it compares
        // positions with the input's size. The temporary stream is closed at the end of the
        // statement, so the file is complete before a run opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    bool Run(const std::string& file, int32_t mode, const XiDbProgressBar& progress = XiDbProgressBar()) {
        // The name is in lower case although the texts say Items: the root ignores case when it
        // looks for a definition, while the registry does not.
        return root->Run(XiString("items"), XiString(file.c_str()), progress, mode);
    }
    // The stored rows as "id|label|price", key order; null as empty.
    static std::vector<std::string> Stored(XiDbTableImp& table, int32_t columns = 3) {
        std::vector<std::string> out;
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(table);
        XiDbRange range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            std::string text;
            for (int32_t i = 0; i < columns; ++i) {
                const std::string value = Text(*group->GetFirstRow(), i);
                text += (i ? "|" : "") + (value == "null" ? std::string() : value);
            }
            out.push_back(text);
        }
        return out;
    }
    // The log tables have no fixed name here; it is the text of the given id (2071 for the
    // messages, 2072 for the columns), looked up as the import does it. The result is a raw
    // pointer, so it must not be used after its database has gone. Without an argument the shop is
    // searched.
    XiDbTableImp* LogTable(int32_t id, XiDbDatabaseImp* database = nullptr) {
        XiString name;
        LookupString(name, id);
        XiDbTable table;
        (database ? database : shop.Get())->FindTable(table, name);
        return table.Get();
    }
    // The messages of the log, as "number|id" of each rejected record.
    std::vector<std::string> Log(XiDbDatabaseImp* database = nullptr) {
        // Cuts the number out of the message text: the row "1|#610 2|#2159 Items.Label" has its
        // first '#' before 610 and the next blank after it, which gives "1|610". Only the
        // outermost message counts; the nested #2159 is dropped. A row without '#' gives "1|".
        std::vector<std::string> out;
        for (const std::string& row : Stored(*LogTable(2071, database), 2)) {
            const size_t hash = row.find('#');
            const size_t blank = row.find(' ', hash);
            const size_t bar = row.find('|');
            // If no blank follows the '#', blank is npos and the length wraps to a huge number.
            // substr then takes the rest of the row, so "1|#610" still gives "1|610".
            out.push_back(row.substr(0, bar) + "|" +
                          (hash == std::string::npos ? "" : row.substr(hash + 1, blank - hash - 1)));
        }
        return out;
    }
    // Pairs code and message id as "code/id", so "102/610" is code 102 with message 610. Only
    // runErrors is read here; what the definition's reader reports has to be asked of
    // definitionErrors.
    std::vector<std::string> RunCodes() const {
        std::vector<std::string> out;
        for (const dbtest::Reported& r : dbtest::ReportedOf(runErrors))
            out.push_back(std::to_string(r.code) + "/" + std::to_string(r.id));
        return out;
    }

    XiHandle<XiDbKFS2DatabaseImp> shop;
    // Points into the shop's table and does not keep it alive, so it is valid only while shop is
    // set.
    XiDbKFS2TableImp* items = nullptr;
    XiHandle<XiDbImportImp> root;
    XiHandle<XiErrorGroupImp> runErrors;
    XiHandle<XiErrorGroupImp> definitionErrors;

private:
    int files_ = 0;
};

// What the sqlite3 command line stores from the same file: INSERT (the
// first of a key), or an upsert of every column, or of Label only.
std::vector<std::string> Sqlite(const std::string& folder, const std::string& file, int32_t mode) {
    const std::string database = folder + "/peer" + std::to_string(mode) + ".db";
    const std::string script = database + ".sql";
    // The csv import stores an empty field as empty text, not as null. NULLIF turns it into the
    // null that the price column gets from the import run.
    const char* insert = mode == 1   ? "INSERT OR IGNORE INTO items SELECT id, label, NULLIF(price, '')"
                         : mode == 2 ? "INSERT INTO items SELECT id, label, NULLIF(price, '')"
                                     : "INSERT INTO items(id, label) SELECT id, label";
    const char* conflict = mode == 1   ? ""
                           : mode == 2 ? " ON CONFLICT(id) DO UPDATE SET label = excluded.label, "
                                         "price = excluded.price"
                                       : " ON CONFLICT(id) DO UPDATE SET label = excluded.label";
    // The input table is created before .import, because sqlite3 takes the first line as column
    // names when the table does not exist. WHERE true keeps its parser from reading ON CONFLICT as
    // part of a join. ORDER BY rowid keeps the file's order, which decides whether key 3 ends as
    // "c, with comma" (insert) or "again" (upsert). The ifnull in the last SELECT is needed since
    // || with a null gives null for the whole row.
    std::ofstream(script)
        << "CREATE TABLE items(id INTEGER PRIMARY KEY, label TEXT, price INTEGER);\n"
           "INSERT INTO items VALUES (1, 'stored', 100), (9, 'kept', 900);\n"
           "CREATE TABLE input(id, label, price);\n"
           ".import --csv "
        << file << " input\n"
        << insert << " FROM input WHERE true ORDER BY rowid" << conflict
        << ";\n"
           "SELECT id || '|' || label || '|' || ifnull(price, '') FROM items ORDER BY id;\n";
    const std::string rows = database + ".rows";
    if (std::system(("sqlite3 -batch " + database + " < " + script + " > " + rows).c_str()) != 0)
        return {"sqlite3 failed"};
    std::vector<std::string> out;
    std::ifstream in(rows);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Traced by hand: inserting leaves 1|stored|100 and 3|c, with comma|30; updating gives 1|one|10
// and 3|again|33; merging gives 1|one|100 and 3|again| with a null price. Rows 2|short| and
// 9|kept|900 come out alike in all three.
TEST_F(ImportRunTest, TheThreeModesStoreWhatSqliteStoresFromTheSameFile) {
    // Python's csv writer makes the file: quoted commas, a duplicate key, a
    // short row (the price keeps its reset null), a stored key.
    const std::string file = folder_ + "/rows.csv";
    const std::string script = folder_ + "/make.py";
    std::ofstream(script) << "import csv, sys\n"
                             "with open(sys.argv[1], 'w', newline='') as f:\n"
                             "    w = csv.writer(f, lineterminator='\\n')\n"
                             "    w.writerow([3, 'c, with comma', 30])\n"
                             "    w.writerow([1, 'one', 10])\n"
                             "    w.writerow([3, 'again', 33])\n"
                             "    w.writerow([2, 'short', ''])\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + file).c_str()), 0);
    struct Case {
        const char* name;
        int32_t mode;
        std::string fields; // the Price field only where the mode sets it
    } cases[] = {
        {"InsertOnly", kImportInsertOnly, ""},
        {"InsertOrUpdate", kImportInsertOrUpdate, ""},
        {"Merge", kImportMerge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every mode starts from the same two rows that Sqlite() inserts, key 1 to collide with
        // the file and key 9 to be left alone. Without the DeleteAll a mode would see the rows of
        // the one before.
        ASSERT_TRUE(items->DeleteAll());
        ASSERT_TRUE(Insert(*items, *Row(*items, {"1", "stored", "100"})));
        ASSERT_TRUE(Insert(*items, *Row(*items, {"9", "kept", "900"})));
        // Merge sets only Id and Label; the others set all three.
        Build(c.mode == kImportMerge
                  ? "Definition { Name( Items ) Table( Items ) Repeat { Record { End( Line )\n"
                    "  Field { Name( Id ) } Field { Name( Label ) Quoted( TRUE ) } } } }"
                  : Definition());
        EXPECT_TRUE(Run(file, c.mode));
        EXPECT_EQ(Stored(*items), Sqlite(folder_, file, c.mode));
        // InsertOnly logs the two stored keys with their lines.
        if (c.mode == kImportInsertOnly) {
            EXPECT_EQ(Log(), (std::vector<std::string>{"1|610", "2|610"}));
        }
    }
}

TEST_F(ImportRunTest, RejectedRecordsAreLoggedWithTheirColumnsAndTheRestStillRead) {
    Build(Definition());
    // An empty label in a column without null, an empty middle line, a
    // duplicate key.
    const std::string file = Write("1,\"a\",5\n2,,6\n\n3,c,7\n1,dup,8");
    // Three rejected records do not make the run fail: the result stays true as long as the error
    // limit, 25 by default, is not reached.
    EXPECT_TRUE(Run(file, kImportInsertOnly));
    EXPECT_EQ(Stored(*items), (std::vector<std::string>{"1|a|5", "3|c|7"}));
    XiDbTableImp* log = LogTable(2071);
    XiDbTableImp* details = LogTable(2072);
    ASSERT_NE(log, nullptr);
    ASSERT_NE(details, nullptr);
    const std::vector<std::string> logged = Stored(*log, 3);
    ASSERT_EQ(logged.size(), 3u);
    // Number, message (inside 610, with the line), where it was to go.
    struct Expect {
        const char* number;
        const char* detail;
        const char* line;
    } expected[] = {{"1", "#2159 Items.Label", "2|"}, {"2", "#2158", "3|"}, {"3", "", "5|"}};
    for (size_t i = 0; i < logged.size(); ++i) {
        SCOPED_TRACE(logged[i]);
        // rfind with position 0 looks only at the start of the text, so this is a prefix test: the
        // first row must begin with "1|#610 2|". The empty detail of the third case matches any
        // text, which leaves the wording for a duplicate key open.
        EXPECT_EQ(logged[i].rfind(std::string(expected[i].number) + "|#610 " + expected[i].line, 0), 0u);
        EXPECT_NE(logged[i].find(expected[i].detail), std::string::npos);
        EXPECT_NE(logged[i].find(std::string("Shop.Items")), std::string::npos);
    }
    // The first rejected record's columns, with the value read after the
    // empty one.
    const std::vector<std::string> columns = Stored(*details, 3);
    ASSERT_GE(columns.size(), 5u);
    EXPECT_EQ(columns[0], "1|Items.Flag|");
    EXPECT_EQ(columns[1], "1|Items.Id|2");
    EXPECT_EQ(columns[3], "1|Items.Price|6");
    // The log tables carry their names and fields and are emptied by the
    // next import.
    EXPECT_EQ(log->GetFieldCount(), 3);
    EXPECT_EQ(details->GetFieldCount(), 4);
    EXPECT_EQ(details->ForeignKeys().GetCount(), 1);
    Build(Definition());
    // A new root takes up the existing log table and empties it, so the pointer stays the same.
    // The foreign key count of 1 afterwards shows that the link between the two tables is not
    // added a second time. A test has to read the log before its next Build().
    EXPECT_EQ(LogTable(2071), log);
    EXPECT_TRUE(Stored(*log, 1).empty());
    EXPECT_EQ(details->ForeignKeys().GetCount(), 1);
}

// A limit of zero or below falls back to 25, and one that is too large is cut to 32767. Anything
// between is taken as written.
TEST_F(ImportRunTest, TheErrorLimitStopsTheRunAtItsCountAndStaysReached) {
    struct Case {
        const char* limit;
        int32_t expected;
    } cases[] = {{"0", 25}, {"-3", 25}, {"2", 2}, {"100000", 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Build(Definition() + "ErrorLimit( " + c.limit + " )");
        EXPECT_EQ(root->GetErrorLimit(), c.expected);
    }
    Build(Definition() + "ErrorLimit( 2 )");
    // Every record lacks its label; the second rejection stops the run.
    const std::string file = Write("1,,1\n2,,2\n3,,3\n4,ok,4\n");
    EXPECT_FALSE(Run(file, kImportInsertOnly));
    EXPECT_EQ(root->GetErrorCount(), 2);
    EXPECT_TRUE(Stored(*items).empty());
    // A second run of the same root does not start.
    const std::string good = Write("5,fine,5\n");
    // The error count belongs to the root and is not reset by a new run. After the limit is
    // reached even a file without errors is refused; a fresh count needs a new root.
    EXPECT_FALSE(Run(good, kImportInsertOnly));
    EXPECT_TRUE(Stored(*items).empty());
}

// Line one becomes 7|none|70: the zeros are stripped from 007, the empty label takes its default,
// and the price is computed from the Id already converted (7 * 10). In line two StripZeros leaves
// the single 0 standing. Lines are given in the order of the Field entries, while Stored() prints
// Sold before Flag as the table declares them.
TEST_F(ImportRunTest, FieldsConvertTheirTextsAndMergeKeepsWhatIsNotRead) {
    Build("Definition { Name( Items ) Table( Items ) Repeat { Record { End( Line )\n"
          "  Field { Name( Id ) StripZeros( TRUE ) } Field { Name( Label ) Default( \"none\" ) }\n"
          "  Field { Name( Sold ) Pattern( \"DD.MM.YYYY\" ) } Field { Name( Flag ) TrueText( \"Y\" ) "
          "FalseText( \"N\" ) }\n"
          "  Expression { Name( Price ) Value( Items.Id * 10 ) } } } }");
    for (const dbtest::Reported& r : Errors())
        ADD_FAILURE() << r.code << "/" << r.id << " " << r.args;
    const std::string file = Write("007,,24.12.2020,Y\n0,x,01.02.2003,N\n8,y,not a date,Y\n");
    EXPECT_TRUE(Run(file, kImportInsertOnly));
    // The bad date rejected its record.
    EXPECT_EQ(Stored(*items, 5),
              (std::vector<std::string>{"0|x|0|2003/02/01|FALSE", "7|none|70|2020/12/24|TRUE"}));
    EXPECT_EQ(Log(), std::vector<std::string>{"1|610"});
}

// The text a field reads reaches its column as assigning that text would
// convert it, record after record: longer texts after shorter ones and the
// reverse, blanks cut around the value, numbers and flags that convert or
// do not.
TEST_F(ImportRunTest, EachRecordsTextsConvertAsAssigningThemWould) {
    // A line of the file reads Id, Label, Price, Flag, Sold, but the table has Sold before Flag.
    // The expected rows below are therefore put together in a different order from the input.
    Build(Definition("", "Field { Name( Flag ) } Field { Name( Sold ) Pattern( \"DD.MM.YYYY HH:mm\" ) }"));
    for (const dbtest::Reported& r : Errors())
        ADD_FAILURE() << r.code << "/" << r.id << " " << r.args;
    struct Line {
        const char* label;  // as it stands in the file
        const char* stored; // what the label column holds
        const char* price;
        const char* flag;
        const char* sold; // 24:00 alone is no time: the parsed value is a date, not a date and time
    } lines[] = {
        {"\"a label long enough to need its own buffer\"", "a label long enough to need its own buffer", "12",
         "TRUE", "01.02.2003 10:30"},
        {"ab", "ab", " 7 ", "0", "02.02.2003 24:00"},
        {"\"  quoted, trimmed  \"", "quoted, trimmed", "-0", "yes", "28.02.2004 23:59"},
        {"  cut outside  ", "cut outside", "3x", "FALSE", "29.02.2004 00:00"},
        {"z", "z", "99999999999", "1", "31.12.1999 24:00"},
        {"x", "x", "", " ", "01.01.2000 12:00"},
    };
    std::string input;
    std::vector<std::string> expected;
    // Computes the expected text with the value classes themselves, so the test does not fix what
    // "3x", "yes" or 99999999999 turn into, only that the import agrees with a plain assignment.
    // The result of AssignFrom is dropped on purpose: a text that does not convert leaves whatever
    // the value then holds, and null prints as empty, as in Stored().
    auto converted = [](int32_t code, const char* text) {
        XiValue value(XiValueType(XiMake<XiValueTypeImp>(code)));
        (void)value->AssignFrom(XiValue(text));
        return value->IsNull() ? std::string() : std::string(value.AsString().c_str());
    };
    // A date by the pattern goes in as the parsed date's value converts.
    auto dated = [](const char* text) {
        auto date = XiMake<XiDateTimeImp>(0);
        EXPECT_TRUE(date->Parse(text, "DD.MM.YYYY HH:mm")) << text;
        XiValue value(XiValueType(XiMake<XiValueTypeImp>(kXiTypeDate)));
        (void)value->AssignFrom(XiValue(date));
        return std::string(value.AsString().c_str());
    };
    // Ids rise from 100 in file order. Stored() returns key order, so both lists line up without
    // sorting.
    int32_t id = 100;
    for (const Line& line : lines) {
        input += std::to_string(id) + "," + line.label + "," + line.price + "," + line.flag + "," +
                 line.sold + "\n";
        // An empty price is null: its column allows it.
        const std::string price = *line.price ? converted(kXiTypeLongInt, line.price) : std::string();
        const std::string flag = converted(kXiTypeBoolean, line.flag);
        expected.push_back(std::to_string(id) + "|" + line.stored + "|" + price + "|" + dated(line.sold) +
                           "|" + flag);
        ++id;
    }
    EXPECT_TRUE(Run(Write(input), kImportInsertOnly));
    EXPECT_EQ(Stored(*items, 5), expected);
}

TEST_F(ImportRunTest, MergeWithMustExistRefusesAKeyThatIsNotStored) {
    ASSERT_TRUE(Insert(*items, *Row(*items, {"1", "stored", "100"})));
    Build("Definition { Name( Items ) Table( Items ) Repeat { Record { End( Line ) MustExist( TRUE )\n"
          "  Field { Name( Id ) } Field { Name( Label ) } } } }");
    EXPECT_TRUE(Run(Write("1,new\n2,missing\n"), kImportMerge));
    EXPECT_EQ(Stored(*items), std::vector<std::string>{"1|new|100"});
    XiDbTableImp* log = LogTable(2071);
    const std::vector<std::string> logged = Stored(*log, 2);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("#610 2|"), std::string::npos);
    EXPECT_NE(logged[0].find("#2089"), std::string::npos);
}

// An unknown definition is reported with code 101, a file that cannot be opened or read with 102.
// The message id 610 of the latter is the one that also wraps rejected records.
TEST_F(ImportRunTest, ARunThatCannotStartSaysWhyAndTouchesNothing) {
    Build(Definition());
    struct Case {
        const char* name;
        const char* definition;
        std::string file;
        std::vector<std::string> codes;
    } cases[] = {
        {"unknown definition", "Nothing", Write("1,a,1\n"), {"101/2021"}},
        {"missing file", "ITEMS", folder_ + "/none.csv", {"102/610"}},
        // Opened, but every read fails (as a failing disk's would).
        {"a file that cannot be read", "ITEMS", folder_, {"102/610"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The receiver keeps what earlier cases reported. Without this the codes of the second
        // case would start with those of the first.
        runErrors->Clear();
        EXPECT_FALSE(root->Run(XiString(c.definition), XiString(c.file.c_str()), XiDbProgressBar(), 1));
        EXPECT_EQ(RunCodes(), c.codes);
    }
    EXPECT_TRUE(Stored(*items).empty());
    // An error the receiver held before does not fail a run that can start.
    runErrors->Clear();
    (void)runErrors->Report(555, XiString("old"));
    // The run's result comes from the run itself and not from the receiver's count: error 555 is
    // still in the group when this returns true.
    EXPECT_TRUE(Run(Write("1,a,1\n"), kImportInsertOnly));
    EXPECT_EQ(Stored(*items), std::vector<std::string>{"1|a|1"});
}

// The 390 records are all well formed, so nothing is rejected while reading. The failure appears
// only when the transaction is ended, and it must turn the result of the run to false.
TEST_F(ImportRunTest, AnImportWhoseCommitFailsIsNoImport) {
    Build(Definition());
    std::string rows;
    for (int i = 10; i < 400; ++i)
        rows += std::to_string(i) + ",label of a record," + std::to_string(i) + "\n";
    const std::string file = Write(rows);
    // No file of the set may grow past the largest one: the rows, written
    // when the run's transaction ends, do not fit (a full disk).
    uintmax_t largest = 0;
    // Measured after Build(), right before the run, so that the limit equals the present size of
    // the largest shop file. Writes within that size still work; only growth beyond it fails.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().filename().string().rfind("shop.", 0) == 0)
            largest = std::max(largest, entry.file_size());
    bool ran;
    {
        // The limit is confined to this block, since it concerns file writes in general. The
        // result is kept in ran and checked outside, where a report of the test or the closing of
        // the shop is no longer held back.
        qn_test::FileSizeLimit limit(largest);
        ASSERT_TRUE(limit.IsSet());
        ran = Run(file, kImportInsertOnly);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(Codes(), std::vector<std::string>{"211/2208"}); // the database says why
}

// The definition itself reads without an error, so the absent checker comes to light only in the
// run. There it is reported once, not once per record, and neither rejects a record nor fails the
// run.
TEST_F(ImportRunTest, ACheckWithoutACheckerIsReportedOnceAndTheRecordsAreStored) {
    Build(Definition("", "Check( 7 )"));
    EXPECT_EQ(definitionErrors->GetErrorCount(), 0);
    // Every report also reaches the current receiver, which keeps them: as
    // many for three records as for one.
    const auto reportsOf = [&](const std::string& input) {
        auto seen = XiMake<XiErrorGroupImp>(0);
        SetErrorSink(seen);
        EXPECT_TRUE(Run(Write(input), kImportInsertOnly));
        SetErrorSink(XiError());
        std::vector<std::string> reported;
        for (const dbtest::Reported& r : dbtest::ReportedOf(seen))
            reported.push_back(std::to_string(r.code) + "/" + std::to_string(r.id));
        return reported;
    };
    const std::vector<std::string> once = reportsOf("1,a,1\n");
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(once[0], "101/2010");
    // The rows must go before the next run: with InsertOnly the stored key 1 would be rejected as
    // a duplicate and add reports that have nothing to do with the check.
    ASSERT_TRUE(items->DeleteAll());
    EXPECT_EQ(reportsOf("1,a,1\n2,b,2\n3,c,3\n"), once);
    ASSERT_TRUE(items->DeleteAll());
    EXPECT_TRUE(Run(Write("1,a,1\n2,b,2\n"), kImportInsertOnly));
    EXPECT_EQ(Stored(*items), (std::vector<std::string>{"1|a|1", "2|b|2"}));
    EXPECT_TRUE(Log().empty());
}

TEST_F(ImportRunTest, TheRecordPutsTheTablesSwitchesBackAsTheyWere) {
    Build(Definition("NoReferenceChecks( TRUE ) KeepKeys( TRUE )"));
    // Starts with the switch already off, which tells restoring from switching on: a record that
    // simply turned the checks on at its end would fail the next expectation. The second run
    // covers the other start value.
    items->Switches().SetCheckReferences(false);
    EXPECT_TRUE(Run(Write("1,a,1\n"), kImportInsertOnly));
    EXPECT_FALSE(items->Switches().ChecksReferences());
    EXPECT_TRUE(items->Switches().NumbersAutomatically());
    items->Switches().SetCheckReferences(true);
    EXPECT_TRUE(Run(Write("2,b,2\n"), kImportInsertOnly));
    EXPECT_TRUE(items->Switches().ChecksReferences());
}

TEST_F(ImportRunTest, TheRegistryFindsDefinitionsByExactNameInTheFirstResourceOfAName) {
    // The four definitions give three reports. Items and items differ in case and so both stand;
    // the second Items is a duplicate (one report); the last has its Table before any name and
    // ends without one (two reports).
    XiResource first = dbtest::ReaderOf("Definition { Name( Items ) Table( Items ) }\n"
                                        "Definition { Name( items ) Table( Items ) }\n"
                                        "Definition { Name( Items ) }\n"
                                        "Definition { Table( Items ) }",
                                        ResourceSchema(), definitions, errors);
    RegisterDefinitionResource(*first, XiString("Shop"));
    XiResource second =
        dbtest::ReaderOf("Definition { Name( Other ) }", ResourceSchema(), definitions, errors);
    RegisterDefinitionResource(*second, XiString("SHOP"));
    std::vector<std::string> reported;
    for (const dbtest::Reported& r : Errors())
        reported.push_back(std::to_string(r.code));
    // The duplicate, a property before the name and the definition without
    // one are reported at their nodes.
    EXPECT_EQ(reported.size(), 3u);
    struct Case {
        const char* resource;
        const char* definition;
        bool found;
    } cases[] = {
        {"shop", "Items", true},  {"Shop", "items", true},  {"Shop", "ITEMS", false},
        {"Shop", "Other", false}, {"None", "Items", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resource) + "." + c.definition);
        XiResource reader =
            XiDbImportImp::FindByName(XiString(c.resource), XiString(c.definition), definitions);
        EXPECT_EQ(reader.IsSet(), c.found);
        if (!reader.IsSet())
            continue;
        // Each call gives a tree the root reads afresh.
        auto made = XiMake<XiDbImportImp>(XiDbDatabase(shop.Get()), XiHandleBase(), *reader, definitions);
        // Although the resource holds several definitions, the tree returned has just the one
        // asked for. A test that needs two in one root cannot go through FindByName().
        ASSERT_EQ(made->GetChildCount(), 1);
        EXPECT_NE(made->FindDefinition(XiString(c.definition)), nullptr);
    }
}

// Records what a run shows; asks the root to stop at a position.
class Progress : public XiDbProgressBarImp {
public:
    bool IsCancelled() override { return false; }
    int32_t GetRange() override { return range; }
    void SetPosition(int32_t position) override {
        positions.push_back(position);
        // A stopAt of 0 means no stop. The position 0 that a run reports at its start is below a
        // stopAt of 1, so the stop is asked for at the first position after it.
        if (stopAt > 0 && position >= stopAt && root)
            root->SetAbort(true);
    }
    void SetStep(int32_t value) override { step = value; }
    void SetRange(int32_t steps) override { range = steps; }
    void SetTitle(const XiString& text) override { title = text.c_str(); }
    void SetMessage(const XiString&) override {}
    void SetCaption(const XiString&) override {}

    // Not owned; the test sets it to the root it is about to run, and it must stay valid during
    // that run.
    XiDbImportImp* root = nullptr;
    int32_t stopAt = 0;
    // Starts at -1, which tells a range that was not set from a range of 0.
    int32_t range = -1;
    int32_t step = 0;
    std::vector<int32_t> positions;
    std::string title;
};

// Positions count bytes of the file: three lines of 6 bytes give a range of 18, from position 0 up
// to 18.
TEST_F(ImportRunTest, TheProgressFollowsTheFileAndAStopAskedFromOutsideEndsTheRun) {
    Build(Definition());
    const std::string input = "1,a,1\n2,b,2\n3,c,3\n";
    auto progress = XiMake<Progress>();
    EXPECT_TRUE(Run(Write(input), kImportInsertOnly, progress));
    EXPECT_EQ(progress->title, "Load items");
    EXPECT_EQ(progress->step, 100);
    EXPECT_EQ(progress->range, static_cast<int32_t>(input.size()));
    EXPECT_EQ(progress->positions.front(), 0);
    EXPECT_EQ(progress->positions.back(), static_cast<int32_t>(input.size()));

    ASSERT_TRUE(items->DeleteAll());
    auto stopping = XiMake<Progress>();
    stopping->root = root.Get();
    stopping->stopAt = 1;
    // The stop is asked for when the first record is reported. The run then ends with false, but
    // record 1 is not taken back.
    EXPECT_FALSE(Run(Write(input), kImportInsertOnly, stopping));
    EXPECT_EQ(Stored(*items), std::vector<std::string>{"1|a|1"});
}

TEST_F(ImportRunTest, ASecondPassConnectsTheStoredRecordsToTheirOwners) {
    // A separate database of the older kind, with its own Items table, since Build() and Run()
    // expect that definition name. The set Holds has shelves as owners and books as members.
    XiHandle<XiDbKFSDatabaseImp> library =
        DefineOld("Name( Library ) Version( \"1\" )\n"
                  "Table { Name( Shelf ) Field { Name( No ) DataType( LongInt ) }"
                  " Key { Part( No ) } }\n"
                  "Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) }"
                  " Field { Name( Title ) DataType( VarString ) Length( 20 ) }"
                  " Key { Part( Id ) } }\n"
                  "Set { Name( Holds ) Owner( Shelf ) Member( Items ) }\n");
    ASSERT_TRUE(library->Create(XiString("library"), XiString(), XiString(), XiString()));
    XiDbTableImp* shelf = Table(XiDbDatabase(library.Get()), "Shelf");
    XiDbTableImp* books = Table(XiDbDatabase(library.Get()), "Items");
    for (const char* no : {"1", "2"})
        ASSERT_TRUE(Insert(*shelf, *Row(*shelf, {no})));
    // The third field names a set instead of a column, so its text is the key of the owner:
    // "10,ten,1" puts book 10 on shelf 1. A connection needs a stored book, which is why the run
    // goes over the records twice.
    Build("Definition { Name( Items ) Table( Items ) Repeat { Record { End( Line )\n"
          "  Field { Name( Id ) } Field { Name( Title ) } Field { Set( Holds ) } } } }",
          XiDbDatabase(library.Get()));
    for (const dbtest::Reported& r : Errors())
        ADD_FAILURE() << r.code << "/" << r.id << " " << r.args;
    auto progress = XiMake<Progress>();
    const std::string input = "10,ten,1\n11,eleven,2\n12,twelve,1\n13,none,7\n";
    EXPECT_TRUE(Run(Write(input), kImportInsertOnly, progress));
    // The second pass fills the upper half of a doubled range.
    EXPECT_EQ(progress->range, 2 * static_cast<int32_t>(input.size()));
    EXPECT_EQ(progress->positions.back(), 2 * static_cast<int32_t>(input.size()));
    // Book 13 names shelf 7, which does not exist. Its record stays stored and the run succeeds;
    // only the connection is missing, and that is logged.
    EXPECT_EQ(Stored(*books, 1), (std::vector<std::string>{"10", "11", "12", "13"}));
    XiHandle<XiDbSetImp> holds;
    library->FindSet(holds, XiString("Holds"));
    ASSERT_TRUE(holds.IsSet());
    // Walks the set from the owner's side for one shelf. The related range has to be opened with
    // its arguments before the first move.
    const auto members = [&](const char* owner) {
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*books);
        XiDbRange range;
        holds->CreateRelatedRange(range, *Row(*shelf, {owner}), XiDbSetImp::kOwnerSide, group);
        range->Open(XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        std::vector<std::string> out;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
            out.push_back(Text(*group->GetFirstRow(), 0));
        return out;
    };
    // The member connected last comes first, so shelf 1 gives 12 before 10, the reverse of the
    // file.
    EXPECT_EQ(members("1"), (std::vector<std::string>{"12", "10"}));
    EXPECT_EQ(members("2"), std::vector<std::string>{"11"});
    // The owner that does not exist is logged with code 203 and its line.
    const std::vector<std::string> logged = Stored(*LogTable(2071, library.Get()), 2);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("#610 4|"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("#2013 7"), std::string::npos) << logged[0];
    // The library is local to this test, so the root over it must go before it is closed here. The
    // fixture's tear-down would release the root only after the library has gone.
    root.Reset();
    (void)library->Close(true);
}

// A rule that refuses every new record while it is enabled.
class Refuse : public XiDbIntegrityCheckImp {
public:
    bool BeforeInsert(XiDbTableImp&, const XiDbRowImp&) override { return false; }
    bool BeforeUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override { return false; }
};

TEST_F(ImportRunTest, TheRulesADefinitionNamesAreOffWhileItRunsAndOnAgainAfter) {
    auto rule = XiMake<Refuse>();
    rule->SetName(XiString("NoNew"));
    // The rule hangs on the table for all cases. What differs is the definition: if it names the
    // rule, the record is stored; if not, the record is rejected, yet the run still returns true.
    items->Processing().SetIntegrityChecks(rule);
    struct Case {
        const char* name;
        const char* suspend;
        std::vector<std::string> stored;
    } cases[] = {
        {"the table's rule by table.rule", "Suspend( Items.nonew )", {"1|a|1"}},
        {"a rule of the definition's own table", "Suspend( NoNew )", {"1|a|1"}},
        {"not suspended", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(items->DeleteAll());
        Build("Definition { Name( Items ) Table( Items ) " + std::string(c.suspend) +
              " Repeat { Record { End( Line ) Field { Name( Id ) } Field { Name( Label ) } Field { Name( "
              "Price ) } } } }");
        // The streamed part is evaluated only when the expectation fails, so Codes()[0] is not
        // touched for an empty list.
        EXPECT_TRUE(Codes().empty()) << Codes()[0];
        EXPECT_TRUE(Run(Write("1,a,1\n"), kImportInsertOnly));
        EXPECT_EQ(Stored(*items), c.stored);
        // Holds in all three cases: a suspended rule must be on again once the run is over, or
        // later inserts would escape it.
        EXPECT_TRUE(rule->IsEnabled());
    }
    // The definition itself is read from the registry's fresh tree.
    Build("Definition { Name( Items ) Table( Items ) Suspend( Items.Missing ) }");
    const std::vector<dbtest::Reported> reported = dbtest::ReportedOf(definitionErrors);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].id, 2029);
    items->Processing().SetIntegrityChecks(XiHandle<XiDbIntegrityCheckImp>());
}

TEST_F(ImportRunTest, ADefinitionWaitsForItsPrerequisitesUnlessItsTablesHoldData) {
    // One root with both definitions, read in order, as a resource holds them.
    XiResource reader = dbtest::ReaderOf(
        "Definition { Name( First ) Table( Items ) Repeat { Record { End( Line ) Field { Name( Id ) }\n"
        "  Field { Name( Label ) } Field { Name( Price ) } } } }\n"
        "Definition { Name( Second ) Table( Items ) Depends { Table( Items ) Definition( FIRST ) Definition( "
        "None ) }\n"
        "  Repeat { Record { End( Line ) Field { Name( Id ) } Field { Name( Label ) } Field { Name( Price ) "
        "} } } }",
        ResourceSchema(), definitions, errors);
    root = XiMake<XiDbImportImp>(XiDbDatabase(shop.Get()), XiHandleBase(), *reader, definitions);
    root->SetErrorReceiver(runErrors);
    ASSERT_EQ(Errors().size(), 1u); // the prerequisite that does not exist
    EXPECT_EQ(Errors()[0].id, 2021);
    XiDbImportDefinitionImp* second = root->FindDefinition(XiString("second"));
    ASSERT_NE(second, nullptr);
    // The table Items is empty and First has not run, so neither way of being ready is met. The
    // prerequisite None was reported and left out; it does not hold Second back later.
    EXPECT_FALSE(second->IsReady());
    // Calls the root directly, since the fixture's Run() asks for "items", which does not exist
    // here. A definition that is not ready is refused with the same 101/2021 as an unknown one.
    EXPECT_FALSE(root->Run(XiString("Second"), XiString(Write("5,e,5\n").c_str()), XiDbProgressBar(), 1));
    EXPECT_EQ(RunCodes(), std::vector<std::string>{"101/2021"});
    // Data in the required table is enough.
    ASSERT_TRUE(Insert(*items, *Row(*items, {"9", "kept", "9"})));
    EXPECT_TRUE(second->IsReady());
    // Empties the table again, so that the next IsReady() can be true only because of the run of
    // First and not because of the data.
    ASSERT_TRUE(items->DeleteAll());
    // So is a run of the prerequisite, even one that stored nothing.
    EXPECT_TRUE(root->Run(XiString("First"), XiString(Write("").c_str()), XiDbProgressBar(), 1));
    EXPECT_TRUE(second->IsReady());
    EXPECT_TRUE(root->Run(XiString("Second"), XiString(Write("5,e,5\n").c_str()), XiDbProgressBar(), 1));
    EXPECT_EQ(Stored(*items), std::vector<std::string>{"5|e|5"});
}

// An expression is more lenient than a field here: a Field with a Pattern rejects its record over
// "not a date", whereas the expression leaves Sold null, stores the record and logs nothing.
TEST_F(ImportRunTest, AnExpressionGivesADateByItsPatternOrLeavesTheColumnAlone) {
    struct Case {
        const char* value;
        const char* stored;
    } cases[] = {{"\"24.12.2020\"", "1|a|1|2020/12/24"}, {"\"not a date\"", "1|a|1|"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(items->DeleteAll());
        Build(Definition("", std::string("Expression { Name( Sold ) Pattern( \"DD.MM.YYYY\" ) Value( ") +
                                 c.value + " ) }"));
        EXPECT_TRUE(Run(Write("1,a,1\n"), kImportInsertOnly));
        EXPECT_EQ(Stored(*items, 4), std::vector<std::string>{c.stored});
        EXPECT_TRUE(Log().empty());
    }
}

// A rule of a domain: numbers above 100 are refused, 999 with a reason.
class AtMostHundred : public XiDbValidateDefImp {
public:
    bool CheckValue(const XiValue& value) const override {
        // 999 is above 100 and is refused by the return below anyway. Fail() adds the number 4711,
        // which then stands in the message in place of the value.
        if (value.AsLongInt() == 999)
            Fail(4711);
        return value.AsLongInt() <= 100;
    }
};

// Unlike a null label or a duplicate key, a value refused by the domain is not logged and passed
// over: the run ends with false. Records stored before it stay, those after it are not read, so
// "5, 500, 7" leaves only 5.
TEST_F(ImportRunTest, ADomainsRuleRefusingAValueStopsTheImport) {
    auto domain = XiMake<XiDbDomainImp>(XiString("Small"), kXiTypeLongInt, 0);
    domain->SetValidateDef(XiMake<AtMostHundred>());
    auto notes = XiMake<XiDbMemoryTableImp>(XiString("Notes"), shop.Get(), true);
    ASSERT_TRUE(notes->AddField(XiMake<XiDbFieldImp>(XiString("Amount"), domain), true));
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    // The key refers to the field by its object, so the field has to be in the table before the
    // key is built. The table in turn must be in the shop before Build() reads a definition naming
    // it.
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(notes->FieldAt(0)), false));
    ASSERT_TRUE(notes->AddKey(key));
    ASSERT_TRUE(shop->AddTable(notes));
    struct Case {
        const char* input;
        bool result;
        std::vector<std::string> stored;
        const char* message; // in the definition reader's receiver
    } cases[] = {
        {"5\n7\n", true, {"5", "7"}, nullptr},
        {"5\n500\n7\n", false, {"5"}, "#2132 500|Notes.Amount"},
        {"5\n999\n", false, {"5"}, "#2171 Notes.Amount|#4711"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_TRUE(notes->DeleteAll());
        Build("Definition { Name( Items ) Table( Notes ) Repeat { Record { End( Line ) Field { Name( Amount "
              ") } } } }");
        EXPECT_EQ(Run(Write(c.input), kImportInsertOnly), c.result);
        EXPECT_EQ(Stored(*notes, 1), c.stored);
        if (!c.message)
            continue;
        // Read from the group that the Build() of this pass brought, so the message of the 500
        // case cannot satisfy the 999 case.
        const std::string message = definitionErrors->GetMessage().c_str();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

} // namespace
