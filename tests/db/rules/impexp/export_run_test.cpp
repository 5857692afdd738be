// Export runs over real tables into real files: records and nested records,
// record counts, set links, the caller's views, the progress and its cancel,
// and the failures of a run.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "db/core/column_expr.h"
#include "db/core/memory_table.h"
#include "db/fileeng/dbase/dbase_database.h"
#include "db/fileeng/kfs_set.h"
#include "db/rules/impexp/export_refs.h"
#include "db/rules/impexp/export_root.h"
#include "tests/core/file_size_limit.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/db/rules/impexp/csv_read_back.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Simple;

// Definitions and records accept the same items, so both schemas take them from here. A keyword id
// has its meaning only within its group: 2099 is a name inside Count but a whole group inside a
// definition, and 2033 is View here but Table in an in-place view.
void AddValueItems(const XiHandle<XiResCompositePropertyImp>& into) {
    auto field = Group("Field", 2026);
    AddSimple(
        *field,
        {{"Name", 2011, kXiKindName}, {"Width", 2081, kXiKindInteger}, {"Quoted", 2082, kXiKindBoolean}});
    into->AddProperty(XiResProperty(field), 0);
    into->AddProperty(Simple("Text", 2079, kXiKindString), 0);
    into->AddProperty(XiResProperty(Group("LineEnd", 2090)), 0);
    into->AddProperty(XiResProperty(Group("ViewName", 2101)), 0);
    into->AddProperty(XiResProperty(Group("DatabaseName", 2080)), 0);
    auto count = Group("Count", 2103);
    count->AddProperty(Simple("View", 2033, kXiKindName), 0);
    count->AddProperty(Simple("Record", 2099, kXiKindName), 0);
    into->AddProperty(XiResProperty(count), 0);
    auto links = Group("Links", 2100);
    links->AddProperty(Simple("Set", 2064, kXiKindName), 0);
    into->AddProperty(XiResProperty(links), 0);
}

XiHandle<XiResCompositePropertyImp> InPlaceView() {
    auto view = Group("InPlace", 2145);
    AddSimple(
        *view,
        {{"Name", 2011, kXiKindName}, {"Table", 2033, kXiKindName}, {"Filter", 2076, kXiKindExpression}});
    return view;
}

// Records nest as deep as the depth.
XiHandle<XiResCompositePropertyImp> RecordSchema(int depth) {
    auto record = Group("Record", 2099);
    record->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    record->AddProperty(Simple("View", 2033, kXiKindName), 0);
    record->AddProperty(XiResProperty(InPlaceView()), 0);
    AddValueItems(record);
    // The recursion ends at depth 1. With the depth of 2 that ExportSchema asks for, a record may
    // hold records, but those may not hold further ones.
    if (depth > 1)
        record->AddProperty(XiResProperty(RecordSchema(depth - 1)), 0);
    return record;
}

// The root accepts nothing but definitions. A new tree is built on every call, so no two readers
// share schema nodes.
XiHandle<XiResCompositePropertyImp> ExportSchema() {
    auto definition = Group("Definition", 2098);
    AddSimple(*definition, {{"Name", 2011, kXiKindName},
                            {"Title", 2208, kXiKindString},
                            {"Check", 2097, kXiKindInteger},
                            {"Expression", 2045, kXiKindExpression},
                            {"View", 2033, kXiKindName}});
    AddValueItems(definition);
    definition->AddProperty(XiResProperty(RecordSchema(2)), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseExport"), -1);
    root->AddProperty(XiResProperty(definition), 0);
    return root;
}

// The properties sit directly at the root, without a group around them, because the text of a view
// definition starts with its Name.
XiHandle<XiResCompositePropertyImp> ViewDefinitionSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("View"), -1);
    AddSimple(
        *root,
        {{"Name", 2011, kXiKindName}, {"Table", 2033, kXiKindName}, {"Filter", 2076, kXiKindExpression}});
    return root;
}

// Records what a run shows; cancels once the position reaches cancelAt.
class Progress : public XiDbProgressBarImp {
public:
    // A cancelAt of 0 never cancels, and the check for an empty list guards back() before the
    // first position arrives. With cancelAt 2 the answer is no after positions 0 and 1, and yes
    // from 2 on.
    bool IsCancelled() override { return cancelAt > 0 && !positions.empty() && positions.back() >= cancelAt; }
    int32_t GetRange() override { return range; }
    void SetPosition(int32_t position) override { positions.push_back(position); }
    void SetStep(int32_t) override {}
    void SetRange(int32_t steps) override { range = steps; }
    void SetTitle(const XiString& text) override { title = text.c_str(); }
    void SetMessage(const XiString& text) override { message = text.c_str(); }
    void SetCaption(const XiString&) override {}

    int32_t cancelAt = 0;
    // Starts at -1, a value no row count can have, so a run that never sets the range is told
    // apart from one over zero rows.
    int32_t range = -1;
    std::vector<int32_t> positions;
    std::string title;
    std::string message;
};

// Nothing in the schema ties Lines to Items. ItemId refers to Items.Id only through the filter
// that an export definition puts on its in-place view.
const char* const kShop = "Name( Shop ) Version( \"1\" )\n"
                          "Table { Name( Items )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                          "  Field { Name( Price ) DataType( LongInt ) }\n"
                          "  Key { Part( Id ) } }\n"
                          "Table { Name( Lines )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( ItemId ) DataType( LongInt ) }\n"
                          "  Field { Name( Qty ) DataType( LongInt ) }\n"
                          "  Key { Part( Id ) } }\n";

// Every test exports from the same small shop: three items, of which the first has two lines, the
// second none and the third one. Build turns a definition text into root, Run writes a file from
// it, and the errors of the two steps are kept in separate groups.
class ExportRunTest : public fileengtest::FileDbTest {
protected:
    void SetUp() override {
        // The base class comes first, because Define and the folder used below belong to it.
        FileDbTest::SetUp();
        RegisterDBaseDatabase(kXiDbTypeDBase);
        XiDbViewImp::RegisterWithContexts();
        XiDbRegisterExportKinds();
        shop = Define(kShop);
        ASSERT_TRUE(shop->Create(XiString("shop"), XiString(), XiString(), XiString()));
        // Borrowed pointers to tables that the database holds; they must not be used after shop is
        // released in TearDown.
        items = Table(XiDbDatabase(shop.Get()), "Items");
        lines = Table(XiDbDatabase(shop.Get()), "Lines");
        // The rows cover what the dialects treat differently: a comma and quotes in the first
        // label and a backslash in the third. The third price is null and must come out as an
        // empty field, not as a missing one.
        for (std::vector<const char*> item : {std::vector<const char*>{"1", "a, \"quoted\"", "25"},
                                              {"2", "plain", "4"},
                                              {"3", "back\\slash", nullptr}})
            ASSERT_TRUE(Insert(*items, *Row(*items, item)));
        // The columns are Id, ItemId and Qty. Item 1 therefore exports 5 and 7, item 2 nothing and
        // item 3 a 9.
        for (std::vector<const char*> line :
             {std::vector<const char*>{"1", "1", "5"}, {"2", "1", "7"}, {"3", "3", "9"}})
            ASSERT_TRUE(Insert(*lines, *Row(*lines, line)));
        runErrors = XiMake<XiErrorGroupImp>(0);
    }
    void TearDown() override {
        // The export reads through the tables of the database, so it is released before the
        // database closes. The check on shop covers a SetUp that stopped before the database was
        // open.
        root.Reset();
        if (shop.IsSet() && shop->IsOpen())
            (void)shop->Close(true);
        shop.Reset();
        XiDbMakeExportImp::RemoveAll();
        FileDbTest::TearDown();
    }

    // The root over the export text; definition errors go to the fixture's
    // group, the run's to runErrors.
    void Build(const std::string& text, const XiDbDatabase& database,
               const XiHandle<XiDbViewListImp>& views = XiHandle<XiDbViewListImp>(),
               const XiHandleBase& checker = XiHandleBase()) {
        // The reader lives only for this call: the constructor of the root takes the whole
        // definition from it. Errors found on the way go to the group given to the reader, and the
        // receiver set afterwards gets only those of later runs.
        XiResource reader = dbtest::ReaderOf(text, ExportSchema(), definitions, errors);
        root = XiMake<XiDbExportImp>(database, checker, *reader, definitions, views);
        root->SetErrorReceiver(runErrors);
    }
    void Build(const std::string& text) { Build(text, XiDbDatabase(shop.Get())); }
    bool Run(const char* name, const std::string& file, int32_t tabbed,
             const XiDbProgressBar& progress = XiDbProgressBar()) {
        return root->Run(XiString(name), XiString(file.c_str()), progress, tabbed);
    }
    // Each error becomes "code/id args", such as "102/2027 /dev/full", so a single comparison
    // covers the number, the message and what it was about.
    std::vector<std::string> RunCodes() const {
        std::vector<std::string> out;
        for (const dbtest::Reported& r : dbtest::ReportedOf(runErrors))
            out.push_back(std::to_string(r.code) + "/" + std::to_string(r.id) + " " + r.args);
        return out;
    }
    std::vector<int32_t> DefinitionIds() const {
        std::vector<int32_t> ids;
        for (const dbtest::Reported& r : Errors())
            ids.push_back(r.id);
        return ids;
    }

    // Owns the tables that items and lines point to.
    XiHandle<XiDbKFS2DatabaseImp> shop;
    XiDbKFS2TableImp* items = nullptr;
    XiDbKFS2TableImp* lines = nullptr;
    XiHandle<XiDbExportImp> root;
    XiHandle<XiErrorGroupImp> runErrors;
};

// Each item with its lines' quantities, after a title line with the count
// of a record defined later.
const char* const kItemsWithLines =
    "Definition { Name( Items ) Title( \"All items\" )\n"
    "  Text( \"items\" ) Count { Record( Main ) } LineEnd { }\n"
    "  Record { Name( Main ) View( Items )\n"
    "    Field { Name( Id ) } Field { Name( Label ) Quoted( TRUE ) } Field { Name( Price ) }\n"
    "    Record { Name( ItemLines ) InPlace { Name( L ) Table( Lines ) Filter( L.ItemId == Items.Id ) }\n"
    "      Field { Name( Qty ) } }\n"
    "    LineEnd { } } }\n";

// The count in the title line is right although its record comes later in the text and has not
// written anything yet. A nested record continues the line of its parent, each Qty with its own
// separator: item 1 ends in 25,5,7 and item 2 in 4 alone. For item 3 the null price leaves two
// commas in a row before the 9.
TEST_F(ExportRunTest, RecordsWriteEveryRowWithTheirNestedRecordsAndReadBack) {
    Build(kItemsWithLines);
    // Prints every definition error with its arguments instead of only failing on a count, so a
    // broken definition names its own cause.
    for (const dbtest::Reported& r : Errors())
        ADD_FAILURE() << r.code << "/" << r.id << " " << r.args;
    const std::string comma = folder_ + "/items.csv";
    ASSERT_TRUE(Run("Items", comma, 0));
    EXPECT_EQ(fileengtest::FileContents(comma), "items3\r\n"
                                                "1,\"a, \\\"quoted\\\"\",25,5,7\r\n"
                                                "2,\"plain\",4\r\n"
                                                "3,\"back\\\\slash\",,9\r\n");
    EXPECT_EQ(impexptest::ReadBackThroughCsv(folder_, comma, false),
              "items3\n1|a, \"quoted\"|25|5|7\n2|plain|4\n3|back\\slash||9\n");
    // Run again, tabbed: the views are read afresh.
    const std::string tabbed = folder_ + "/items.txt";
    // The name differs from the definition's only in case and must still find it. The same root is
    // used for both runs, so anything the first one left in its records would show here.
    ASSERT_TRUE(Run("ITEMS", tabbed, 1));
    EXPECT_EQ(fileengtest::FileContents(tabbed), "items3\r\n"
                                                 "1\t\"a, \"\"quoted\"\"\"\t25\t5\t7\r\n"
                                                 "2\t\"plain\"\t4\r\n"
                                                 "3\t\"back\\slash\"\t\t9\r\n");
    EXPECT_EQ(impexptest::ReadBackThroughCsv(folder_, tabbed, true),
              "items3\n1|a, \"quoted\"|25|5|7\n2|plain|4\n3|back\\slash||9\n");
    EXPECT_TRUE(RunCodes().empty());
}

TEST_F(ExportRunTest, ARunThatCannotStartReportsAndTouchesNoFile) {
    Build(kItemsWithLines);
    struct Case {
        const char* name;
        const char* definition;
        std::string file;
        std::vector<std::string> codes;
    } cases[] = {
        {"unknown definition", "Nothing", folder_ + "/none.csv", {"101/2095 Nothing"}},
        {"missing directory",
         "Items",
         folder_ + "/missing/out.csv",
         {"102/2027 " + folder_ + "/missing/out.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty group, so its codes are exactly those of its own run.
        runErrors->Clear();
        EXPECT_FALSE(Run(c.definition, c.file, 0));
        EXPECT_EQ(RunCodes(), c.codes);
        EXPECT_FALSE(fileengtest::FileExists(c.file));
    }
    // A file that does not take what is written is no export either.
    runErrors->Clear();
    // This device opens like any file but refuses every write as if the disk were full. The
    // failure therefore comes after a successful open, and it must be reported with the same code
    // and the path.
    EXPECT_FALSE(Run("Items", "/dev/full", 0));
    EXPECT_EQ(RunCodes(), std::vector<std::string>{"102/2027 /dev/full"});
}

// Exports over an existing file twice, first with too little room and then with enough. The old
// bytes must survive the failed run, and the permissions and the list of files in the folder must
// be the same after either.
TEST_F(ExportRunTest, AnExportOverAUsersFileReplacesItOnlyWhenWhole) {
    Build(kItemsWithLines);
    const std::string whole = "items3\r\n"
                              "1,\"a, \\\"quoted\\\"\",25,5,7\r\n"
                              "2,\"plain\",4\r\n"
                              "3,\"back\\\\slash\",,9\r\n";
    // The whole export is 67 bytes, so a rewrite in place would leave some of the 200 letters
    // behind or cut them off, and either would fail the comparison.
    const std::string old(200, 'o'); // longer than the export: a file cut short shows
    const std::string file = folder_ + "/items.csv";
    // Only the names are kept, since the contents of the file may change. Any helper file still
    // lying in the folder after a run makes the two lists differ.
    const auto Names = [] {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : fileengtest::FolderBytes())
            names.push_back(name);
        return names;
    };
    struct Case {
        const char* name;
        rlim_t limit; // 0: none
        bool done;
    } cases[] = {
        {"a disk full partway", 20, false},
        {"a whole export", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runErrors->Clear();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
        // Set explicitly so that the mode does not depend on the umask of whoever runs the tests.
        // A replacement file that did not take over the mode of the old one could differ from it.
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        const std::vector<std::string> before = Names();
        bool ran;
        {
            // The inner block keeps the limit object alive only for the run. The comparisons below
            // and the next case's setup lie outside it.
            qn_test::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.IsSet());
            ran = Run("Items", file, 0);
        }
        EXPECT_EQ(ran, c.done);
        EXPECT_EQ(fileengtest::FileContents(file), c.done ? whole : old);
        const std::vector<std::string> codes{"102/2027 " + file};
        EXPECT_EQ(RunCodes(), c.done ? std::vector<std::string>() : codes);
        // Nothing left beside it, either way.
        EXPECT_EQ(Names(), before);
        struct stat info;
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        // The mask drops the file type, which stat returns in the same number as the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
    // Through a link, the file it leads to takes the export.
    const std::string link = folder_ + "/link.csv";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_TRUE(Run("Items", link, 1));
    struct stat info;
    // lstat describes the link itself where stat would follow it, so this shows that the run did
    // not put a plain file in the link's place.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(fileengtest::FileContents(file).substr(0, 8), "items3\r\n");
}

// Three items make a range of 3 and the positions 0 to 3: one at the start and one after each
// item. The lines of the nested record do not count.
TEST_F(ExportRunTest, TheProgressCountsTopLevelRowsAndACancelKeepsWhatWasWritten) {
    Build(kItemsWithLines);
    auto progress = XiMake<Progress>();
    const std::string file = folder_ + "/all.csv";
    ASSERT_TRUE(Run("Items", file, 0, progress));
    EXPECT_EQ(progress->range, 3);
    EXPECT_EQ(progress->positions, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(progress->title, "All items");
    EXPECT_EQ(progress->message.substr(0, 5), "#2001");

    auto cancelling = XiMake<Progress>();
    // Position 2 is reported after the second item, so the run stops before the third. It returns
    // false like a failed run, but here the file keeps the title line and both finished rows.
    cancelling->cancelAt = 2;
    const std::string cut = folder_ + "/cut.csv";
    EXPECT_FALSE(Run("Items", cut, 0, cancelling));
    EXPECT_EQ(fileengtest::FileContents(cut),
              "items3\r\n1,\"a, \\\"quoted\\\"\",25,5,7\r\n2,\"plain\",4\r\n");
}

// The definition's filter passes ids 1 and 2, the caller's passes 2 and 3. Writing only 2 shows
// that the caller's view is used and that neither filter replaces the other.
TEST_F(ExportRunTest, ACallersViewOfTheSameNameIsUsedUnderTheDefinitionsFilter) {
    XiResource viewReader = dbtest::ReaderOf("Name( Cheap ) Table( Items ) Filter( Cheap.Id < 3 )",
                                             ViewDefinitionSchema(), definitions, errors);
    // The view has to be known to the context before Build, because the record names it without
    // defining it in place.
    context->AddViewDefinition(*viewReader, shop.Get());
    const char* text =
        "Definition { Name( Cheap ) Record { View( Cheap ) Field { Name( Id ) } LineEnd { } } }";
    // Alone, the definition's view writes the rows under its own filter.
    Build(text);
    const std::string own = folder_ + "/own.csv";
    ASSERT_TRUE(Run("Cheap", own, 0));
    EXPECT_EQ(fileengtest::FileContents(own), "1\r\n2\r\n");
    // The caller's view of that name shows rows above 1; both filters hold.
    auto callers = XiMake<XiDbViewImp>(*items);
    // The name is what links this view to the record's View( Cheap ); without it the list would
    // offer nothing under that name.
    callers->SetName(XiString("Cheap"));
    callers->Bind(XiResScope(definitions));
    // The filter is built from column 0, Id, of the view's own row group, so it is evaluated on
    // the rows this view visits.
    XiDbRowGroup group = callers->GetRowGroup();
    callers->SetFilter(XiDbColumnExprImp::Of(*group->GetFirstRow()->ColumnAt(0)) >
                       XiExpr(XiValue(int32_t(1))));
    auto views = XiMake<XiDbViewListImp>();
    views->Add(callers);
    Build(text, XiDbDatabase(shop.Get()), views);
    const std::string both = folder_ + "/both.csv";
    ASSERT_TRUE(Run("Cheap", both, 0));
    EXPECT_EQ(fileengtest::FileContents(both), "2\r\n");
}

// Each text is put inside a definition named D, built and then run. Whatever the errors, the run
// succeeds and writes what is left: a count without its record gives 0, and a failed check or link
// leaves the text after it in place. A record with no items writes nothing but can still be
// counted, which gives the 3 for R.
TEST_F(ExportRunTest, DefinitionErrorsAreReportedAtTheirNodesAndTheRestStillRuns) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<int32_t> ids;
        const char* written;
    } cases[] = {
        {"a record without a view", "Record { Field { Name( Id ) } }", {2029, 2008, 2005}, ""},
        {"an unknown view", "Record { View( Nope ) }", {2007, 2005}, ""},
        {"an in-place view after a named one",
         "Record { View( Items ) InPlace { Table( Lines ) } Field { Name( Id ) } }",
         {2119},
         "1,2,3"},
        {"a count of no record", "Count { Record( Nope ) }", {2034}, "0"},
        {"a count of a record defined earlier",
         "Record { Name( R ) View( Lines ) } Count { Record( r ) }",
         {},
         "3"},
        {"a count of a view", "Count { View( Lines ) } Text( \"|\" ) Count { }", {}, "3|0"},
        {"a check without a checker", "Check( 4 ) Text( \"ok\" )", {2010}, "ok"},
        {"links of an unknown set", "Links { Set( Nope ) } Text( \"ok\" )", {2006, 2009}, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, since the ids are compared as a complete list.
        ClearErrors();
        Build(std::string("Definition { Name( D ) ") + c.text + " }");
        EXPECT_EQ(DefinitionIds(), c.ids);
        const std::string file = folder_ + "/errors.txt";
        EXPECT_TRUE(Run("D", file, 0));
        EXPECT_EQ(fileengtest::FileContents(file), c.written);
    }
}

// A checker that fails every record of one code.
class Checker : public XiDbExportCheckerImp {
public:
    // Notes the call before judging it, so the lists also hold the check that failed. Code 7 is
    // the one that fails.
    int32_t CheckRecord(int32_t code, XiDbTableImp* table, const XiDbRowImp*) override {
        codes.push_back(code);
        tables.push_back(table);
        return code == 7 ? kFailed : 0;
    }
    std::vector<int32_t> codes;
    std::vector<XiDbTableImp*> tables;
};

// Check is called on the definition directly, without a run or a file. Code 3 passes, 7 fails and
// 9 is never asked, so the checker sees two calls, both with the table of the definition's view.
TEST_F(ExportRunTest, ChecksAskTheCheckerWithTheirCodeAndStopAtTheFirstFailure) {
    auto checker = XiMake<Checker>();
    Build("Definition { Name( D ) View( Items ) Check( 3 ) Check( 7 ) Check( 9 ) }", XiDbDatabase(shop.Get()),
          XiHandle<XiDbViewListImp>(), checker);
    EXPECT_TRUE(Codes().empty());
    // The text holds a single definition, so it is child 0 of the root; the cast relies on that.
    XiDbExportDefinitionImp& definition = *static_cast<XiDbExportDefinitionImp*>(root->ChildAt(0));
    EXPECT_FALSE(definition.Check(0));
    EXPECT_EQ(checker->codes, (std::vector<int32_t>{3, 7}));
    EXPECT_EQ(checker->tables, (std::vector<XiDbTableImp*>{items, items}));
}

// Both tables get their rows in descending order of the key and must export them ascending. The
// first field has a width of 4, so it takes no separators: a text is padded on the right, giving
// "Stock", "a   ", "12", and a number on the left, giving "Notes", "   1", "one".
TEST_F(ExportRunTest, DBaseAndMemoryTablesExportLikeFileTables) {
    XiHandle<XiDbDBaseDatabaseImp> dbase(static_cast<XiDbDBaseDatabaseImp*>(
        DefineDatabase("Name( Stock ) Table { Name( Stock ) Field { Name( Code ) DataType( VarString ) "
                       "Length( 8 ) } Field { Name( Qty ) DataType( LongInt ) } Key { Part( Code ) } }",
                       fileengtest::FileDatabaseSchema(), kXiDbTypeDBase, true)
            .Get()));
    ASSERT_TRUE(dbase.IsSet());
    ASSERT_TRUE(dbase->Create(XiString("stock"), XiString(), XiString(), XiString()));
    XiDbTableImp* stock = dbase->Tables().At(0);
    ASSERT_TRUE(Insert(*stock, *Row(*stock, {"b", "2"})));
    ASSERT_TRUE(Insert(*stock, *Row(*stock, {"a", "12"})));

    // The fields are added first because the key refers to one of them. Adding the table to shop
    // is what lets a definition over that database find it by the name Notes.
    auto memory = XiMake<XiDbMemoryTableImp>(XiString("Notes"), shop.Get(), true);
    ASSERT_TRUE(
        memory->AddField(XiMake<XiDbFieldImp>(XiString("No"), XiMake<XiValueTypeImp>(kXiTypeLongInt)), true));
    ASSERT_TRUE(memory->AddField(
        XiMake<XiDbFieldImp>(XiString("Text"), XiMake<XiValueTypeImp>(kXiTypeVarString)), true));
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(memory->FieldAt(0)), false));
    ASSERT_TRUE(memory->AddKey(key));
    ASSERT_TRUE(shop->AddTable(memory));
    ASSERT_TRUE(Insert(*memory, *Row(*memory, {"2", "two"})));
    ASSERT_TRUE(Insert(*memory, *Row(*memory, {"1", "one"})));

    // The three places take the view, the first field and the second field, in the order in which
    // snprintf passes them below.
    const std::string text = "Definition { Name( D ) DatabaseName { } LineEnd { }\n"
                             "  Record { View( %s ) ViewName { } Field { Name( %s ) Width( 4 ) }\n"
                             "    Field { Name( %s ) } LineEnd { } } }";
    struct Case {
        const char* name;
        XiDbDatabase database;
        const char* view;
        const char* first;
        const char* second;
        const char* written;
    } cases[] = {
        {"dBase", XiDbDatabase(dbase.Get()), "Stock", "Code", "Qty",
         "Stock\r\nStocka   12\r\nStockb   2\r\n"},
        {"memory", XiDbDatabase(shop.Get()), "Notes", "No", "Text",
         "Shop\r\nNotes   1one\r\nNotes   2two\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char definition[512];
        std::snprintf(definition, sizeof definition, text.c_str(), c.view, c.first, c.second);
        Build(definition, c.database);
        // The message after the expectation is evaluated only when it fails, that is when there is
        // at least one code, so the index never meets an empty list.
        EXPECT_TRUE(Codes().empty()) << Codes()[0];
        const std::string file = folder_ + "/" + c.name + ".csv";
        ASSERT_TRUE(Run("D", file, 0));
        EXPECT_EQ(fileengtest::FileContents(file), c.written);
    }
    root.Reset();
    (void)dbase->Close(true);
}

// Shelf 1 gets book 10 and then 12 and exports them as 12,10, the later one first. The text before
// the links clears the separator, so the first key follows the colon directly and commas stand
// only between keys.
TEST_F(ExportRunTest, LinksWriteTheKeysOfTheMembersOfTheCurrentOwner) {
    XiHandle<XiDbKFSDatabaseImp> library =
        DefineOld("Name( Library ) Version( \"1\" )\n"
                  "Table { Name( Shelf ) Field { Name( No ) DataType( LongInt ) }"
                  " Key { Part( No ) } }\n"
                  "Table { Name( Book ) Field { Name( Id ) DataType( LongInt ) }"
                  " Key { Part( Id ) } }\n"
                  "Set { Name( Holds ) Owner( Shelf ) Member( Book ) }\n");
    ASSERT_TRUE(library->Create(XiString("library"), XiString(), XiString(), XiString()));
    // Borrowed from library, which is local to this test and must stay open while they are used.
    XiDbTableImp* shelf = Table(XiDbDatabase(library.Get()), "Shelf");
    XiDbTableImp* book = Table(XiDbDatabase(library.Get()), "Book");
    for (const char* no : {"1", "2", "3"})
        ASSERT_TRUE(Insert(*shelf, *Row(*shelf, {no})));
    for (const char* id : {"10", "11", "12"})
        ASSERT_TRUE(Insert(*book, *Row(*book, {id})));
    XiHandle<XiDbSetImp> holds;
    // Spelled in capitals to show that sets, too, are found regardless of case.
    library->FindSet(holds, XiString("HOLDS"));
    ASSERT_TRUE(holds.IsSet());
    // Both rows are already in their tables. Each row here is built anew and holds nothing but its
    // key, and that is enough to name the owner and the member.
    ASSERT_TRUE(holds->AddMember(*Row(*shelf, {"1"}), *Row(*book, {"10"})));
    ASSERT_TRUE(holds->AddMember(*Row(*shelf, {"1"}), *Row(*book, {"12"})));
    ASSERT_TRUE(holds->AddMember(*Row(*shelf, {"3"}), *Row(*book, {"11"})));

    Build("Definition { Name( D ) Record { View( Shelf ) Field { Name( No ) } Text( \":\" )\n"
          "  Links { Set( Holds ) } LineEnd { } } }",
          XiDbDatabase(library.Get()));
    EXPECT_TRUE(Codes().empty()) << Codes()[0];
    const std::string file = folder_ + "/links.csv";
    ASSERT_TRUE(Run("D", file, 0));
    // A shelf without books writes nothing after its text.
    EXPECT_EQ(fileengtest::FileContents(file), "1:12,10\r\n2:\r\n3:11\r\n");
    // The export stands over the database of this test, so it has to go before that closes;
    // TearDown would release it only afterwards.
    root.Reset();
    (void)library->Close(true);
}

} // namespace
