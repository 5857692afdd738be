// The Tables submenu and the palette over generated table sets: the "More"
// chaining within a menu's limit, hidden fields and tables, and the text a
// chosen field or function types into the focused report field.

#include <chrono>
#include <sstream>

#include "core/defs/property_def.h"
#include "core/values/value_type.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/fileeng/kfs2_database.h"
#include "platform/window/test_answerer.h"
#include "runtime/app/context.h"
#include "script/model/script_variable.h"
#include "tests/db/core/db_test_support.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/report/editor/editor_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/classes/menu.h"
#include "xin/menu.h"

namespace editortest {
namespace {

class EditorPaletteTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The database type has to be registered before Tables() creates a database of it.
        RegisterKFS2Database(kXiDbTypeFile);
    }
    // The databases are closed through the application's context and the handle is released while
    // that application still exists; the base TearDown comes last.
    void TearDown() override {
        application->GetRootContext()->CloseDatabases();
        database.Reset();
        EditorTest::TearDown();
    }
    // The default database with the tables T000 ... of the count, each with
    // the fields Faa, Fab ...; the tables of hidden have only hidden fields.
    // With secondNames, the first field of each table has the second name
    // Long<table>.
    void Tables(int32_t count, int32_t fields = 2, const std::vector<int32_t>& hidden = {},
                bool secondNames = false) {
        // The database is defined as text and then read through the schema. For Tables(3, 2, {1})
        // the second table begins "Table { Name( T001 ) Field { Name( Faa ) DataType( LongInt )
        // Hidden( True ) }".
        std::ostringstream text;
        text << "Name( Shop ) Version( \"1.0\" ) ";
        for (int32_t t = 0; t < count; ++t) {
            const bool hide = std::find(hidden.begin(), hidden.end(), t) != hidden.end();
            char name[16];
            // Three digits with leading zeros make the alphabetical order of the names equal to
            // their numeric order, which the test of 150 tables relies on when it sorts.
            std::snprintf(name, sizeof name, "T%03d", t);
            text << "Table { Name( " << name << " ) ";
            // The two letters count in base 26: field 0 is Faa, field 25 is Faz and field 26 is
            // Fba.
            for (int32_t f = 0; f < fields; ++f)
                text << "Field { Name( F" << char('a' + f / 26) << char('a' + f % 26)
                     << " ) DataType( LongInt ) " << (hide ? "Hidden( True ) " : "")
                     << (secondNames && f == 0 ? std::string("GlobalName( Long") + name + " ) " : "") << "} ";
            // The key uses Faa, so a table needs at least one field.
            text << "Key { Part( Faa ) } } ";
        }
        auto errors = XiMake<XiErrorGroupImp>(0);
        XiResource reader = dbtest::ReaderOf(text.str(), fileengtest::FileDatabaseSchema(),
                                             XiMake<XiResVariableContextImp>(), errors);
        CreateDatabase(database, kXiDbTypeFile, *reader, application->GetRootContext(), kXiDbLoadProject,
                       XiString());
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(database.IsSet());
        EXPECT_EQ(errors->GetErrorCount(), 0);
        // The menus are given bare table names, and the default database is where those names are
        // looked up.
        application->GetRootContext()->AdoptDefaultDatabase(*database);
    }
    // The labels of the item's submenu, in order.
    static std::vector<std::string> Labels(const XinMenuItem& item) {
        // Reads one level only; a nested submenu needs a call of its own on the child item.
        std::vector<std::string> out;
        for (int32_t i = 0; i < item.child_count; ++i)
            out.emplace_back(item.children[i].text);
        return out;
    }
    XiDbDatabase database;
};

// Makes the names in the same format as Tables(), so that entry t names table t of the generated
// database.
void TableNames(XiStringArray& names, int32_t count) {
    for (int32_t t = 0; t < count; ++t) {
        char name[16];
        std::snprintf(name, sizeof name, "T%03d", t);
        names.Append(XiString(name));
    }
}

TEST_F(EditorPaletteTest, TablesChainBeyondTheLimitUnderMoreTables) {
    Tables(30);
    Window& window = Open(Report({"P"}));
    XiStringArray names{10};
    TableNames(names, 30);
    // "More Tables" takes one place of the limit. With 30 tables and a limit of 20, the first menu
    // holds it and T000 to T018, leaving 11 for the next. With a limit of 2, the first holds it
    // and T000, and the next again holds a "More Tables" and one table.
    struct Case {
        int32_t limit;
        size_t first;   // items of the first menu
        int32_t inMore; // items of "More Tables"
    } const cases[] = {{20, 20, 11}, {2, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // A new item for each limit, so the counts come from a single fill.
        XiMenuItemImp item(XiString("Tables"), XiString(""), 1, true, false, false);
        window.FillTablesMenu(item, c.limit, names, 0);
        const std::vector<std::string> labels = Labels(*item.GetRecord());
        ASSERT_EQ(labels.size(), c.first);
        EXPECT_EQ(labels[0], "More Tables");
        EXPECT_EQ(labels[1], "T000");
        EXPECT_EQ(item.GetRecord()->children[0].child_count, c.inMore);
        // Child 1 is T000, the first real table, and its own submenu lists its fields.
        EXPECT_EQ(Labels(item.GetRecord()->children[1]), (std::vector<std::string>{"Faa", "Fab"}));
    }
}

TEST_F(EditorPaletteTest, ATableWithOnlyHiddenFieldsIsLeftOut) {
    // Both fields of T001 are hidden. The table is then dropped from the menu instead of showing
    // up with an empty submenu.
    Tables(3, 2, {1});
    Window& window = Open(Report({"P"}));
    XiMenuItemImp item(XiString("Tables"), XiString(""), 1, true, false, false);
    XiStringArray names{10};
    TableNames(names, 3);
    window.FillTablesMenu(item, 20, names, 0);
    EXPECT_EQ(Labels(*item.GetRecord()), (std::vector<std::string>{"T000", "T002"}));
}

TEST_F(EditorPaletteTest, OneHundredFiftyTablesOfferTheFirstHundred) {
    Tables(150, 1);
    Window& window = Open(Report({"P"}));
    XiMenuItemImp item(XiString("Tables"), XiString(""), 1, true, false, false);
    XiStringArray names{10};
    TableNames(names, 150);
    window.FillTablesMenu(item, 20, names, 0);
    std::vector<std::string> all;
    const XinMenuItem* menu = item.GetRecord();
    // Follows the chain of menus downwards. With 19 tables beside each "More Tables", 100 tables
    // take five such menus for 95 and a sixth for the last 5.
    while (menu) {
        const XinMenuItem* more = nullptr;
        for (const std::string& label : Labels(*menu))
            if (label != "More Tables")
                all.push_back(label);
        // The link to the next menu stands first. A menu without it ends the chain, because more
        // stays null.
        if (menu->child_count && std::string(menu->children[0].text) == "More Tables")
            more = &menu->children[0];
        menu = more;
    }
    // After sorting, the last name is the highest. A count of 100 ending in T099 shows that T100
    // to T149 were left out.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all.back(), "T099");
    // How long a Tables submenu of 100 tables takes to fill (reported).
    const auto start = std::chrono::steady_clock::now();
    // A separate item makes the measured fill start from an empty menu. The time is recorded and
    // not checked, so a slow machine cannot fail the test.
    XiMenuItemImp timed(XiString("Tables"), XiString(""), 1, true, false, false);
    window.FillTablesMenu(timed, 20, names, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    RecordProperty("fill_100_tables_us",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
}

TEST_F(EditorPaletteTest, FieldMenusFillToTheLimitAndChainTheRest) {
    Tables(1, 1);
    Window& window = Open(Report({"P"}));
    // The limit is 4 in both cases. Four fields just fit, while five give up one place to "More
    // Fields", leaving a, b and c in the first menu and d and e in the next. An inMore of -1
    // stands for no further menu.
    struct Case {
        int32_t fields;
        std::vector<std::string> first;
        int32_t inMore;
    } const cases[] = {
        {4, {"a", "b", "c", "d"}, -1},
        {5, {"More Fields", "a", "b", "c"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        XiStringArray names{10};
        for (int32_t f = 0; f < c.fields; ++f)
            names.Append(XiString(std::string(1, char('a' + f)).c_str()));
        XiMenuItemImp item(XiString("T"), XiString(""), 1, true, false, false);
        // The names come straight from the array and need not be fields of a generated table.
        window.FillFieldsMenu(item, 4, names, 0, XiString("Customer"));
        EXPECT_EQ(Labels(*item.GetRecord()), c.first);
        if (c.inMore >= 0) {
            EXPECT_EQ(Labels(item.GetRecord()->children[0]), (std::vector<std::string>{"d", "e"}));
        }
        // The field's command types its table label, a point and its name.
        const XinMenuItem& last = item.GetRecord()->children[item.GetRecord()->child_count - 1];
        // The last item is a plain field in both cases, d and then c, because "More Fields" stands
        // at the top.
        EXPECT_STREQ(last.help_text, last.text);
    }
}

TEST_F(EditorPaletteTest, MenusShowAndTypeTheSecondNames) {
    // This gives the first field of T000, Faa, the second name LongT000. The table's own second
    // name is set separately below.
    Tables(1, 2, {}, true);
    XiDbTable table;
    database->FindTable(table, XiString("T000"));
    ASSERT_TRUE(table.IsSet());
    table->GlobalName().Set(XiString("Customer"));
    const auto report = Report({"Q:q", "C", "D:300"});
    // The query names its table by the second name.
    static_cast<XiRwReportQueryOpenImp*>(report->Lines().LineAt(1))
        ->SetText(kRwQueryTableName, XiString("Customer"));
    Window& window = Open(report);
    auto& detail = RowAs<XiRwEditorLineDetailImp>(window, 3);
    XiRwFieldImp& field = *detail.ColumnFieldAt(0);
    // Chosen texts go to the field that has the focus, so the Detail row is made current with the
    // focus in it before anything is chosen.
    window.SetCurrentRow(&detail, true);

    // The Tables submenu lists the table and its fields by their second names
    // and types them.
    XiMenuItemImp item(XiString("Tables"), XiString(""), 1, true, false, false);
    XiStringArray names{1};
    names.Append(XiString("T000"));
    // The table is passed in by its first name, T000, and must come out labelled Customer.
    window.FillTablesMenu(item, 20, names, 0);
    ASSERT_EQ(Labels(*item.GetRecord()), std::vector<std::string>{"Customer"});
    const XinMenuItem& fields = item.GetRecord()->children[0];
    // The fields are ordered by the name shown: Faa is defined first but is listed after Fab, as
    // LongT000. Child 1 is therefore the field with the second name.
    ASSERT_EQ(Labels(fields), (std::vector<std::string>{"Fab", "LongT000"}));
    field.SetText(XiString(""));
    // The item's tag is the command id. The window finds the text to type from it, just as if the
    // item had been picked in the menu.
    XiCommandEvent chosen{fields.children[1].tag, false, false};
    window.OnCommand(chosen);
    plat::PumpUntilIdle();
    EXPECT_EQ(std::string(field.GetFieldText().c_str()), "{Customer.LongT000}");

    // The palette lists the query's fields by their second names.
    std::vector<std::string> offered;
    // Stands in for the user: it records what a popup menu offers and answers with the path of the
    // item to choose.
    plat::SetTestAnswerer([&](const plat::TestQuestion& question) {
        if (question.kind == plat::TestQuestionKind::kPopupMenu)
            offered = question.items;
        return std::string("q/LongT000");
    });
    field.SetText(XiString(""));
    window.ShowPalette(XiPoint{100, 100});
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
    EXPECT_NE(std::find(offered.begin(), offered.end(), "q/Fab"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "q/Faa"), offered.end());
    // From the palette the text is qualified by the query's name, q, whereas the Tables submenu
    // used the table's name, Customer.
    EXPECT_EQ(std::string(field.GetFieldText().c_str()), "{q.LongT000}");
    table->GlobalName().Set(XiString("T000"));
}

TEST_F(EditorPaletteTest, ChosenTextsGoIntoTheFocusedFieldInBracesWhereADetailRowWantsThem) {
    Window& window = Open(Report({"Q:q", "C", "D:300"}));
    auto& detail = RowAs<XiRwEditorLineDetailImp>(window, 3);
    XiRwFieldImp& field = *detail.ColumnFieldAt(0);
    window.SetCurrentRow(&detail, true);
    // Braces are added according to what surrounds the caret. With "{" and the caret at 1 the text
    // is already inside a pair, so neither brace is added; with "{a}" and the caret at 3 the pair
    // is closed and a new one is typed.
    struct Case {
        const char* name;
        const char* before;
        int32_t caret;
        const char* after;
    } const cases[] = {
        {"outside braces", "", 0, "{Customer.Name}"},
        {"right after an open brace", "{", 1, "{Customer.Name"},
        {"after a closed pair", "{a}", 3, "{a}{Customer.Name}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field.SetText(XiString(c.before));
        // Start and end are equal, so this sets a caret and selects nothing. The text has to be
        // set first for the position to exist.
        field.SetSelection(c.caret, c.caret);
        window.InsertTextInField(XiString("Customer.Name"));
        plat::PumpUntilIdle();
        EXPECT_EQ(std::string(field.GetFieldText().c_str()), c.after);
    }
    // In the Query Open row's filter no braces are added.
    auto& query = RowAs<XiRwEditorLineQueryOpenImp>(window, 1);
    window.SetCurrentRow(&query, true);
    auto& filter = static_cast<XiRwFieldImp&>(*query.GetField(XiRwEditorLineQueryOpenImp::kFilter));
    window.InsertTextInField(XiString("Customer.Name"));
    plat::PumpUntilIdle();
    EXPECT_EQ(std::string(filter.GetFieldText().c_str()), "Customer.Name");
}

TEST_F(EditorPaletteTest, PaletteFunctionsTypeIntoADetailFieldAndDismissingLeavesNone) {
    std::vector<std::string> offered;
    std::string answer = "Functions/Total";
    // The answer is captured by reference, so assigning to it further down decides what the next
    // palette returns.
    plat::SetTestAnswerer([&](const plat::TestQuestion& question) {
        if (question.kind == plat::TestQuestionKind::kPopupMenu)
            offered = question.items;
        return answer;
    });
    Window& window = Open(Report({"D:300"}));
    auto& detail = RowAs<XiRwEditorLineDetailImp>(window, 1);
    window.SetCurrentRow(&detail, true);
    window.ShowPalette(XiPoint{100, 100});
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Browse Tables"), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Functions/Last"), offered.end());
    // A function is typed with its parentheses, and in a Detail field with braces around it as
    // well.
    EXPECT_EQ(std::string(detail.ColumnFieldAt(0)->GetFieldText().c_str()), "{Total()}");
    EXPECT_EQ(window.GetPalette(), nullptr);

    answer = "";
    window.ShowPalette(XiPoint{100, 100});
    EXPECT_EQ(window.GetPalette(), nullptr) << "nothing chosen, no palette left";

    // The Insert key in the field opens the palette there.
    answer = "Functions/Count";
    // The field still holds "{Total()}" from the first palette and is emptied so that the result
    // shows the new choice alone.
    detail.ColumnFieldAt(0)->SetText(XiString(""));
    window.SendKey(kXiRwKeyInsert, false, false, false);
    plat::PumpUntilIdle();
    XiFlushDeferredEvents();
    EXPECT_EQ(std::string(detail.ColumnFieldAt(0)->GetFieldText().c_str()), "{Count()}");
    // An ordinary command after a dismissed palette is the window's again.
    answer = "";
    window.ShowPalette(XiPoint{100, 100});
    // If the dismissed palette still claimed the window's commands, Copy would be taken for a
    // palette choice and the clipboard row would stay null.
    XiCommandEvent copy{Window::kCommandCopy, false, false};
    window.OnCommand(copy);
    EXPECT_NE(window.GetClipboardRow(), nullptr);
}

// The application's global variables are offered in a field that takes
// report expressions only while the application's flag is on, and only
// when the context has something to list.
TEST_F(EditorPaletteTest, GlobalVariablesFollowTheApplicationFlag) {
    std::vector<std::string> offered;
    std::string answer;
    plat::SetTestAnswerer([&](const plat::TestQuestion& question) {
        if (question.kind == plat::TestQuestionKind::kPopupMenu)
            offered = question.items;
        return answer;
    });
    Window& window = Open(Report({"D:300"}));
    auto& detail = RowAs<XiRwEditorLineDetailImp>(window, 1);
    XiRwFieldImp& field = *detail.ColumnFieldAt(0);
    window.SetCurrentRow(&detail, true);
    const auto offers = [&](const char* item) {
        return std::find(offered.begin(), offered.end(), item) != offered.end();
    };
    // One round with the palette. The answer is set before the palette opens, because it is asked
    // for then. Clearing the offers and the field keeps results of an earlier round out of this
    // one. The queued messages and deferred events are delivered before the field is read.
    const auto show = [&](const char* choice) {
        answer = choice;
        offered.clear();
        field.SetText(XiString(""));
        window.ShowPalette(XiPoint{100, 100});
        plat::PumpUntilIdle();
        XiFlushDeferredEvents();
    };

    show("");
    EXPECT_FALSE(offers("Global Variables")) << "no variable, no item";

    XiCvContextImp& globals = *application->GetRootContext();
    // The variable goes into the root context and stays there to the end of the test, so its later
    // absence from the palette comes from the flag alone.
    ASSERT_TRUE(globals.AddVariable(
        XiMake<XiResVariableImp>(XiString("Counter"), XiMake<XiValueTypeImp>(kXiTypeLongInt)), false));
    show("Global Variables/Counter");
    EXPECT_TRUE(offers("Global Variables/Counter"));
    EXPECT_EQ(std::string(field.GetFieldText().c_str()), "{Counter}");

    // An Application definition that turns the flag off hides them.
    auto schema = XiMake<XiResCompositePropertyImp>(XiString("Application"), 3594);
    // The schema knows just the one property that the definition text sets.
    schema->AddProperty(dbtest::Simple("GlobalVariables", 3885, kXiKindBoolean), 1);
    auto errors = XiMake<XiErrorGroupImp>(0);
    XiResource reader =
        dbtest::ReaderOf("GlobalVariables(FALSE)", schema, XiMake<XiResVariableContextImp>(), errors);
    XiString title;
    // The reader has to be moved onto the first property before the application can read it.
    ASSERT_TRUE(reader->Next());
    ASSERT_TRUE(application->ReadApplicationProperty(*reader, nullptr, title));
    show("");
    EXPECT_FALSE(offers("Global Variables/Counter"));
    // Proves that the palette did open in this round. Without it, an empty list of offers would
    // also pass the check above.
    EXPECT_TRUE(offers("Functions/Total"));
}

} // namespace
} // namespace editortest
