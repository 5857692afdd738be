/*
 * Checks that a change sort statement orders a view as ORDER BY orders the same rows in SQL, from
 * a sort text held in a variable or from a list of keys. The fixture fills a People table of a
 * file database from kRows, binds a view over it and puts the view and the variable into one
 * context, where the statement finds both. ViewOrder walks the view and SqliteOrder asks the
 * sqlite3 tool, so the expected ids are computed rather than written out. View and variable have
 * to be in the context before a statement is bound.
 */
#include "runtime/windows/actions/list_actions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/app/context.h"
#include "script/model/action_factory.h"
#include "script/model/script_variable.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/windows/window_fixture.h"

namespace {

using wintest::Composite;
using wintest::Expr;
using wintest::Prop;

const char* kPeople = "Name( Club ) Version( \"1.0\" )\n"
                      "Table { Name( People )\n"
                      "  Field { Name( Id ) DataType( LongInt ) }\n"
                      "  Field { Name( Name ) DataType( VarString ) Length( 20 ) }\n"
                      "  Field { Name( Date ) DataType( LongInt ) }\n"
                      "  Key { Part( Id ) } }\n";

struct Person {
    const char* id;
    const char* name;
    const char* date;
};
// Names repeat (Mia three times, Alan and Zoe twice), so that a second sort key and the key Id
// have ties to settle. Both the file database and the sqlite3 script are filled from these rows,
// so a change here reaches both sides.
const Person kRows[] = {{"1", "Mia", "20240105"}, {"2", "Alan", "20231201"}, {"3", "Mia", "20220310"},
                        {"4", "Zoe", "20240101"}, {"5", "Alan", "20240701"}, {"6", "Bob", "20200202"},
                        {"7", "Mia", "20230606"}, {"8", "Zoe", "20190909"}};

class ChangeSortTest : public fileengtest::FileDbTest {
protected:
    static void SetUpTestSuite() {
        // The static makes the call once in the process, even when the suite is set up again, as
        // with repeated runs.
        static bool registered = RegisterListStatements();
        (void)registered; // the search tests may have registered them first
    }
    void SetUp() override {
        FileDbTest::SetUp();
        db = Define(kPeople);
        ASSERT_TRUE(db->Create(XiString("club"), XiString(), XiString(), XiString()));
        people = db->Tables().At(0);
        for (const Person& p : kRows) {
            XiDbRow row = Row(*people, {p.id, p.name, p.date});
            ASSERT_TRUE(Insert(*people, *row));
        }
        view = XiMake<XiDbViewImp>(*people);
        view->SetName(XiString("Members"));
        view->Bind(XiResScope(context));
        context->AddViewScope(view);
        ASSERT_TRUE(context->AddVariable(XiMake<XiResVariableImp>(XiString("order"), XiValue("")), false));
    }
    // The view and the context that holds it go before the database closes, since the view stands
    // on its table. The check on db covers a SetUp that stopped before defining it.
    void TearDown() override {
        view.Reset();
        context.Reset();
        if (db.IsSet())
            (void)db->Close(false);
        db.Reset();
        FileDbTest::TearDown();
    }
    // Reads, makes and binds in one go. Errors of both reading and binding are added to
    // readErrors, which is why the tests count them there.
    XiResAction Statement(std::vector<Prop> properties) {
        XiResource reader =
            wintest::PropertyReader(Composite(kXiKwChangeSortStatement, std::move(properties)), readErrors);
        XiResAction made;
        MakeAction(made, *reader, XiResVariableContext(context));
        EXPECT_TRUE(made.IsSet());
        if (made.IsSet())
            made->Bind(XiResVariableContext(context));
        return made;
    }
    void Sort(const char* text) {
        // The view keeps its order when given one that is a prefix of it:
        // each case starts from the view without order.
        view->SetSortOrder(XiDbSortOrder());
        XiHandle<XiVariableImp> variable;
        // The test counts on the fetched value sharing its content with the variable: assigning to
        // it is what lets the expression "order" give the new text when the statement runs.
        context->LookupVariable(variable, XiString("order"));
        XiValue value;
        variable->GetValue(value);
        value.AssignValue(XiValue(text));
        // The view is named "Members"; the lower case spelling has to find it too.
        const XiResAction statement =
            Statement({wintest::Text(kXiKwSortViewName, "members"), Expr(kXiKwSortText, "order")});
        EXPECT_EQ(statement->Execute(XiResVariableContext(context), XiValue()), kXiExecuteGoOn);
    }
    // The ids in the view's order.
    std::vector<std::string> ViewOrder() {
        std::vector<std::string> ids;
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
        // An empty view makes First answer false, which gives an empty list. The same group serves
        // as the start and the result of each Next.
        for (bool more = view->First(group); more; more = view->Next(group, group))
            ids.push_back(Text(*group->GetFirstRow(), 0));
        return ids;
    }
    // The ids sqlite3 gives for the same rows in the ORDER BY.
    static std::vector<std::string> SqliteOrder(const std::string& orderBy) {
        std::ofstream script("order.sql");
        script << "CREATE TABLE People(Id INTEGER, Name TEXT, Date INTEGER);\n";
        for (const Person& p : kRows)
            script << "INSERT INTO People VALUES(" << p.id << ",'" << p.name << "'," << p.date << ");\n";
        script << "SELECT Id FROM People ORDER BY " << orderBy << ";\n";
        // Closing writes out the buffered text; sqlite3, started next, would otherwise read an
        // incomplete script.
        script.close();
        EXPECT_EQ(std::system("sqlite3 -batch -noheader :memory: < order.sql > order.txt"), 0);
        std::ifstream in("order.txt");
        std::vector<std::string> ids;
        for (std::string line; std::getline(in, line);)
            ids.push_back(line);
        return ids;
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbTableImp* people = nullptr;
    XiCvContext context = XiMake<XiCvContextImp>();
    XiDbView view;
    XiHandle<XiErrorGroupImp> readErrors = XiMake<XiErrorGroupImp>();
};

TEST_F(ChangeSortTest, SortTextsOrderTheViewAsSqlDoes) {
    // The spelling of the text matters: DESC and DESCENDING turn the order round, but lower case
    // "desc" leaves it ascending. "Name, Date" with a blank after the comma orders by Name alone,
    // while "Name,Date DESC" uses both fields. A trailing comma changes nothing.
    struct Case {
        const char* text;
        const char* orderBy; // the same order in SQL, the key completing it
    } cases[] = {
        {"Name DESC,Date", "Name DESC, Date, Id"}, {"Name desc", "Name, Id"},
        {"Name DESCENDING", "Name DESC, Id"},      {"Date", "Date, Id"},
        {"Name,Date DESC", "Name, Date DESC, Id"}, {"Name, Date", "Name, Id"},
        {"Name DESC,", "Name DESC, Id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Sort(c.text);
        // For "Name DESC,Date" both sides give 8, 4, 3, 7, 1, 6, 2, 5: Zoe, Mia, Bob, Alan, and
        // within a name the earliest date first.
        EXPECT_EQ(ViewOrder(), SqliteOrder(c.orderBy));
    }
}

TEST_F(ChangeSortTest, KeyListsAndUnknownViews) {
    const XiResAction keys =
        Statement({wintest::Text(kXiKwSortViewName, "Members"),
                   Composite(kXiKwSortKeyList, {wintest::Text(kXiKwSortKeyDescending, "Date"),
                                                wintest::Text(kXiKwSortKeyAscending, "Nope")})});
    EXPECT_EQ(keys->Execute(XiResVariableContext(context), XiValue()), kXiExecuteGoOn);
    // The unknown key is passed over and the known one still orders the view: 5, 1, 4, 2, 7, 3, 6,
    // 8.
    EXPECT_EQ(ViewOrder(), SqliteOrder("Date DESC, Id"));
    EXPECT_GE(readErrors->GetErrorCount(), 1) << "the unknown key is reported at bind time";

    // A new group, so that the error of the key list is not counted for the next statement.
    readErrors = XiMake<XiErrorGroupImp>();
    const XiResAction missing =
        Statement({wintest::Text(kXiKwSortViewName, "Nobody"), Expr(kXiKwSortText, "order")});
    EXPECT_TRUE(static_cast<XiCvActionChangeSortImp&>(*missing).GetBoundView().IsEmpty());
    EXPECT_EQ(missing->Execute(XiResVariableContext(context), XiValue()), kXiExecuteGoOn);
    EXPECT_GE(readErrors->GetErrorCount(), 1) << "3100 for the view";
    EXPECT_EQ(ViewOrder(), SqliteOrder("Date DESC, Id")) << "unchanged";

    // A sort text after a key list is refused while reading.
    readErrors = XiMake<XiErrorGroupImp>();
    (void)Statement({wintest::Text(kXiKwSortViewName, "Members"),
                     Composite(kXiKwSortKeyList, {wintest::Text(kXiKwSortKeyAscending, "Name")}),
                     Expr(kXiKwSortText, "order")});
    EXPECT_GE(readErrors->GetErrorCount(), 1);
}

} // namespace
