// Editing a Query Open row over two databases: the choice lists, a table
// that brings its key and query name, a style that reshapes the row, the
// view string, template and suffix, and the Force Output toggle.

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/fileeng/kfs2_database.h"
#include "runtime/app/context.h"
#include "tests/db/core/db_test_support.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "report/editor/editor_row.h"
#include "tests/report/editor/editor_fixture.h"
#include "xi/controls/text.h"

namespace editortest {
namespace {

using Q = XiRwEditorLineQueryOpenImp;

// Runs a Query Open row against two file databases in one root context. SetUp makes shop the
// default database, which is why its tables read "Customers" while the other database's table
// reads "sales.orders". Each test opens a report of one query and its close line, changes the
// query row through its methods, and then compares two places: the report line's stored text
// through Property, and the text the field shows through Text. The database handles have to
// outlive the row's use of them, so TearDown lets them go after the test body.
class EditorQueryRowTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        // The tables differ on purpose. Customers has a key and a second index, so a test can tell
        // which of the two a row picks; Secret is hidden; DropDownTable is an ordinary visible
        // table that the choice list still leaves out.
        shop = Database("Name( Shop ) Version( \"1.0\" ) "
                        "Table { Name( Customers ) Field { Name( CustNo ) DataType( LongInt ) } "
                        "Field { Name( Name ) DataType( String ) Length( 20 ) } Key { Part( CustNo ) } "
                        "Index { Name( ByName ) Part( Name ) } } "
                        "Table { Name( DropDownTable ) Field { Name( Text ) DataType( LongInt ) } "
                        "Key { Part( Text ) } } "
                        "Table { Name( Secret ) Hidden( True ) Field { Name( X ) DataType( LongInt ) } "
                        "Key { Part( X ) } }");
        application->GetRootContext()->AdoptDefaultDatabase(*shop);
        sales = Database("Name( sales ) Version( \"1.0\" ) "
                         "Table { Name( orders ) Field { Name( OrderNo ) DataType( LongInt ) } "
                         "Key { Part( OrderNo ) } }");
    }
    void TearDown() override {
        // The databases are closed through the application's root context, so this comes before
        // the base fixture's TearDown, and the handles are reset after the close.
        application->GetRootContext()->CloseDatabases();
        shop.Reset();
        sales.Reset();
        EditorTest::TearDown();
    }
    // Builds a file database from its text description inside the application's root context. The
    // text goes through a reader with the file database schema, and parse errors collect in a
    // group of their own.
    XiDbDatabase Database(const char* text) {
        auto errors = XiMake<XiErrorGroupImp>(0);
        XiResource reader = dbtest::ReaderOf(text, fileengtest::FileDatabaseSchema(),
                                             XiMake<XiResVariableContextImp>(), errors);
        XiDbDatabase made;
        CreateDatabase(made, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        EXPECT_TRUE(made.IsSet());
        EXPECT_EQ(errors->GetErrorCount(), 0);
        // Each collected error becomes a failure with its own message, so a slip in a description
        // shows its cause and not just a count.
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            ADD_FAILURE() << errors->GetErrorAt(i)->GetMessage().c_str();
        return made;
    }
    // Row 0 is Report Start, so the first word of the report, the query, stands at row 1 and its
    // close line at row 2.
    Q& Row(Window& window) { return RowAs<Q>(window, 1); }
    static std::vector<std::string> Strings(const XiStringArray& array) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < array.GetCount(); ++i)
            out.emplace_back(array.At(i).c_str());
        return out;
    }
    // This name hides the base fixture's Text inside the class, so the call to it has to be
    // qualified.
    static std::string Text(const Q& row, Q::Part part) { return EditorTest::Text(row.GetField(part)); }
    // Reads the stored property of the report line, not the field on the screen. The two can
    // differ while a field is being edited, so tests check them separately.
    static std::string Property(const Q& row, int32_t property) {
        return row.GetQueryLine().GetText(property).c_str();
    }

    XiDbDatabase shop, sales;
};

TEST_F(EditorQueryRowTest, ChoiceListsOfTablesKeysAndStyles) {
    Window& window = Open(Report({"Q:a", "C"}));
    Q& row = Row(window);
    XiStringArray tables{10};
    ASSERT_TRUE(row.BuildChoices(row.GetField(Q::kTable), tables));
    // Both Secret and DropDownTable are missing here, though the name visitor in the next test
    // still reports DropDownTable: the choice list filters once more.
    EXPECT_EQ(Strings(tables), (std::vector<std::string>{"Customers", "sales.orders"}));
    XiStringArray styles{10};
    ASSERT_TRUE(row.BuildChoices(row.GetField(Q::kStyle), styles));
    EXPECT_EQ(Strings(styles), (std::vector<std::string>{"Aggregate", "Standard", "Script", "Template"}));
    // The key list needs the line's table.
    XiStringArray keys{10};
    // BuildChoices answers false and leaves a note when the query has no table yet. The gap in the
    // note's text is where the table name would stand.
    EXPECT_FALSE(row.BuildChoices(row.GetField(Q::kKey), keys));
    ASSERT_FALSE(editorApplication->notes.empty());
    EXPECT_EQ(editorApplication->notes.back(), "%s|Table  not found.");
    row.SetTableName(XiString("sales.orders"), true);
    EXPECT_TRUE(row.BuildChoices(row.GetField(Q::kKey), keys));
    // Fatal, because the next line reads the first entry.
    ASSERT_GE(keys.GetCount(), 1);
    EXPECT_STREQ(keys.At(0).c_str(), "Primary");
    XiStringArray none{10};
    EXPECT_FALSE(row.BuildChoices(row.GetField(Q::kName), none)) << "the Name field has no list";
}

// The table names the Tables menu and the table list start from: every shown
// table in database order, qualified by its database outside the current one.
TEST_F(EditorQueryRowTest, TableNamesSkipHiddenTablesAndQualifyOtherDatabases) {
    const XiHandle<XiRwReportImp> report = Report({"Q:a", "C"});
    (void)Open(report);
    std::vector<std::string> names;
    XiRwVisitTableNames(*report, [&](const XiString& name) { names.emplace_back(name.c_str()); });
    EXPECT_EQ(names, (std::vector<std::string>{"Customers", "DropDownTable", "sales.orders"}));
}

TEST_F(EditorQueryRowTest, ATableBringsItsKeyAndQueryName) {
    Window& window = Open(Report({"Q:a", "C"}));
    Q& row = Row(window);
    XiRwReportImp& report = *window.GetReportPointer();
    row.SetTableName(XiString("sales.orders"), true);
    // One call writes three properties: the table, its index and a query name made from the
    // qualified name without the dot, so "sales.orders" gives "salesorders" in place of "a".
    EXPECT_EQ(Property(row, kRwQueryTableName), "sales.orders");
    EXPECT_EQ(Property(row, kRwQueryIndexName), "Primary");
    EXPECT_EQ(Property(row, kRwQueryQueryName), "salesorders");
    EXPECT_EQ(Text(row, Q::kTable), "sales.orders") << "a pick from the list shows in the field";
    EXPECT_EQ(Text(row, Q::kName), "salesorders");
    // The close row's title is made from the query name, so it has to be renewed whenever a table
    // changes that name.
    EXPECT_STREQ(window.RowAt(2)->GetTitle().c_str(), "Close Query (salesorders)");
    EXPECT_TRUE(report.IsModified());

    report.ClearModified();
    row.SetTableName(XiString("sales.orders"), false);
    EXPECT_FALSE(report.IsModified()) << "the same name again changes nothing";

    // An unknown table is noted but still stored as typed. The index and query name stay those of
    // the table before, since there is nothing to derive new ones from.
    row.SetTableName(XiString("nosuch"), false);
    EXPECT_EQ(editorApplication->notes.back(), "%s|Table nosuch not found.");
    EXPECT_EQ(Property(row, kRwQueryTableName), "nosuch");
    EXPECT_EQ(Property(row, kRwQueryIndexName), "Primary");
    EXPECT_EQ(Text(row, Q::kName), "salesorders");

    row.SetTableName(XiString("Customers"), false);
    // Customers also has the index ByName, so this shows that the key wins over a plain index.
    EXPECT_EQ(Property(row, kRwQueryIndexName), "Primary") << "the key's index comes first";
    EXPECT_EQ(Property(row, kRwQueryQueryName), "Customers");
}

TEST_F(EditorQueryRowTest, ScriptFromTheStyleListReshapesTheRow) {
    Window& window = Open(Report({"Q:a", "C"}));
    Q& row = Row(window);
    const XiString script("Script");
    // Calls the function that a pick from the list runs, so the test needs no drop-down window.
    Q::OnStyleChosen(&row, &script);
    // The code is not the position in the choice list. The list begins Aggregate, Standard,
    // Script, while Standard has code 0, Aggregate 1 and Script 2.
    EXPECT_EQ(row.GetStyleCode(), 2);
    EXPECT_EQ(Property(row, kRwQueryStyleString), "Script");
    EXPECT_EQ(Text(row, Q::kStyle), "Script");
    std::vector<Q::Part> shown;
    for (int32_t i = 0; i < Q::kPartCount; ++i)
        if (row.GetField(static_cast<Q::Part>(i))->IsShownItself())
            shown.push_back(static_cast<Q::Part>(i));
    // The loop walks the parts in their declared order, so the expected parts must be listed in
    // that order too.
    EXPECT_EQ(shown, (std::vector<Q::Part>{Q::kStyle, Q::kName, Q::kForceOutput, Q::kView}));
    EXPECT_RECT(InRow(row, row.GetControlRect(row.GetField(Q::kForceOutput))), Rect(8, 160, 28, 277));
    const XiRect name = row.GetControlRect(row.GetLabel(Q::kName));
    // The label starts 20 pixels after the Force Output box (277 + 20 = 297), is 40 wide, and the
    // field follows it without a gap at 337.
    EXPECT_EQ(name.left, 297);
    EXPECT_EQ(name.right, 337);
    EXPECT_EQ(row.GetControlRect(row.GetField(Q::kName)).left, 337);
    EXPECT_TRUE(row.GetField(Q::kName)->HasAttributes(0x100)) << "read-only";
    EXPECT_EQ(row.GetHeight(), 112);
    EXPECT_TRUE(window.GetReportPointer()->IsModified());
    // Back to Standard: the name is editable again at its first place.
    const XiString standard("Standard");
    Q::OnStyleChosen(&row, &standard);
    EXPECT_EQ(row.GetControlRect(row.GetLabel(Q::kName)).left, 555);
    EXPECT_FALSE(row.GetField(Q::kName)->HasAttributes(0x100));
    EXPECT_EQ(row.GetHeight(), 85);
}

TEST_F(EditorQueryRowTest, ForceOutputViewTemplateAndSuffixMarkTheReport) {
    Window& window = Open(Report({"Q:a", "C"}));
    Q& row = Row(window);
    XiRwReportImp& report = *window.GetReportPointer();
    XiRwReportQueryOpenImp& line = row.GetQueryLine();
    row.SetTableName(XiString("Customers"), false);
    // The flag is read first, so the test does not depend on its default: two toggles must bring
    // it back, and each must mark the report on its own.
    const bool force = line.GetFlag(kRwQueryForceOutputFlag);
    for (int i = 0; i < 2; ++i) {
        report.ClearModified();
        row.OnControlEvent(row.GetField(Q::kForceOutput));
        EXPECT_TRUE(report.IsModified()) << i;
    }
    EXPECT_EQ(line.GetFlag(kRwQueryForceOutputFlag), force);

    // A blank view string empties the property and builds nothing.
    line.SetText(kRwQueryViewString, XiString("View{x}"));
    // Cleared after the direct write to the line, so a set flag below can come only from Store.
    report.ClearModified();
    auto* view = static_cast<XiRwFieldImp*>(row.GetField(Q::kView));
    // Store trims the blanks and accepts the empty result, leaving the table and query name alone.
    EXPECT_TRUE(view->Store(XiString("   ")));
    EXPECT_EQ(Property(row, kRwQueryViewString), "");
    EXPECT_TRUE(report.IsModified());
    EXPECT_EQ(Property(row, kRwQueryTableName), "Customers");
    EXPECT_EQ(Property(row, kRwQueryQueryName), "Customers");

    // A template that gives no view keeps the table and the query name; the
    // choice is not lost unasked.
    report.ClearModified();
    row.SetTemplate(XiString("NoSuchView"));
    EXPECT_EQ(Property(row, kRwQueryTemplateName), "NoSuchView");
    EXPECT_EQ(Property(row, kRwQueryTableName), "Customers");
    EXPECT_EQ(Property(row, kRwQueryQueryName), "Customers");
    EXPECT_TRUE(report.IsModified());
    report.ClearModified();
    row.SetSuffix(XiString("2"));
    EXPECT_EQ(Property(row, kRwQuerySuffix), "2");
    EXPECT_TRUE(report.IsModified());
}

TEST_F(EditorQueryRowTest, WithoutADropDownListWindowAFieldButtonOpensNothing) {
    Window& window = Open(Report({"Q:a", "C"}));
    Q& row = Row(window);
    XiHandle<XiWindowImp> last;
    ASSERT_TRUE(XiWindowImp::LastWindow(last));
    row.OnControlEvent(row.GetField(Q::kStyle));
    // Pending messages run before the second look at the last window, so a window opened by a
    // posted message would be noticed as well.
    plat::PumpUntilIdle();
    XiHandle<XiWindowImp> after;
    ASSERT_TRUE(XiWindowImp::LastWindow(after));
    EXPECT_EQ(after.Get(), last.Get()) << "no drop-down window";
    // The press still makes its row the current one, even with no list to show.
    EXPECT_EQ(window.GetCurrentRow(), &row);
}

} // namespace
} // namespace editortest
