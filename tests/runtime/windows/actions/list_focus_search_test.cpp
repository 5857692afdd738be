/*
 * Checks which row a focus search statement moves a list's focus to and what it answers. The
 * fixture builds a list over People, adds it to a parent interface and creates the variables that
 * the statement's expressions read, all before the statement is made. The statement is bound once;
 * each case then changes the variables with Let, sets the focus and executes it again, so the
 * expressions have to be evaluated on each run.
 */
#include <gtest/gtest.h>

#include "runtime/lists/list.h"
#include "runtime/windows/actions/list_actions.h"
#include "tests/runtime/windows/people_fixture.h"

namespace {

using namespace wintest;

// A list (6) over People with a shown column (8) of the Age field.
class ListFocusSearchTest : public PeopleWindowTest {
protected:
    static void SetUpTestSuite() {
        static bool registered = RegisterListStatements();
        (void)registered; // ChangeSort's tests may have registered them first
    }
    void SetUp() override {
        PeopleWindowTest::SetUp();
        interface = XiMake<ParentInterface>();
        context = interface->GetContext();
        view = XiMake<XiDbViewImp>(*people);
        view->Bind(XiResScope(context));
        list = XiMake<XiCvListImp>();
        list->SetId(6);
        list->SetView(view, XiError());
        list->AddColumn(XiMake<XiCvColumnImp>(8, 6, XiString("Age")));
        interface->Add(list);
        AddVariable(context, "column", XiValue(int32_t{8}));
        AddVariable(context, "text", XiValue(""));
        AddVariable(context, "exact", XiValue(false));
        AddVariable(context, "fromFocus", XiValue(false));
    }
    void TearDown() override {
        list.Reset();
        view.Reset();
        interface.Reset();
        PeopleWindowTest::TearDown();
    }
    void Let(const char* name, const XiValue& value) { ValueOf(context, name).AssignValue(value); }

    XiHandle<ParentInterface> interface;
    XiCvContext context;
    XiDbView view;
    XiHandle<XiCvListImp> list;
};

TEST_F(ListFocusSearchTest, SearchesFromTheTopOrOnFromTheFocusRow) {
    const XiResAction search = MakeStatement(
        kXiKwListFocusSearchStatement,
        {Int(kXiKwObjectIndex, 6), Expr(kXiKwFocusColumn, "column"), Expr(kXiKwFocusSearchText, "text"),
         Expr(kXiKwFocusExact, "exact"), Expr(kXiKwFocusFromFocus, "fromFocus")},
        context);
    // Found rows count from 0. Starting from the focus means starting at the row after it: with
    // the focus on 1, the empty text, which matches as a prefix, stops at row 2. A search that
    // finds nothing leaves the focus as it was, as "exact" shows for "4" where "40" is found.
    struct Case {
        const char* name;
        const char* text;
        bool exact;
        bool fromFocus;
        int32_t focusBefore; // -1: no cell holds the focus
        bool found;
        int32_t focusAfter;
    } cases[] = {
        {"a prefix", "2", false, false, -1, true, 1},
        {"exact text that is only a prefix", "4", true, false, -1, false, -1},
        {"exact text", "40", true, false, -1, true, 3},
        {"the next row after the focus", "", false, true, 1, true, 2},
        {"from the focus without a focus row", "", false, true, -1, false, -1},
        {"nothing after the last row", "1", false, true, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Let("text", XiValue(c.text));
        Let("exact", XiValue(c.exact));
        Let("fromFocus", XiValue(c.fromFocus));
        list->Focus().SetIndex(c.focusBefore);
        // Starts as the opposite of the expected answer, so a statement that left it untouched
        // would fail the check.
        const XiValue result(!c.found);
        EXPECT_EQ(search->Execute(XiResVariableContext(context), result), kXiExecuteGoOn);
        EXPECT_EQ(result.AsBoolean(), c.found);
        EXPECT_EQ(list->Focus().GetIndex(), c.focusAfter);
    }
    // A column id the list does not have: 3002, no search.
    Let("column", XiValue(int32_t{99}));
    // The last case left this on; switched off, the answer does not depend on the focus row.
    Let("fromFocus", XiValue(false));
    const XiValue result(true);
    search->Execute(XiResVariableContext(context), result);
    EXPECT_FALSE(result.AsBoolean());
}

} // namespace
