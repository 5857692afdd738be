// The wizard keeps of a view filter what the report's first query can use.

#include "script/model/script_variable.h"
#include "tests/report/wizard/wizard_fixture.h"

namespace wizardtest {
namespace {

// Checks which part of a view filter the wizard's ReduceFilter keeps, and whether it reports a
// change. SetUp builds a wizard over Orders with the customer joined and chains three contexts:
// the row group's own, one holding Limit, and the application's, holding Floor. The tests parse a
// filter in the row group's context, so both variables resolve, then compare the reduced
// expression's script text with the expected text.
class ReduceFilterTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        // Orders first, its customer joined: the row group's context sits
        // in an outside context (Limit), which sits in the application's
        // context, the reports' parent (Floor).
        MakeWizard(orders, "ForeignKey( Buyer )");
        outside = XiMake<XiResVariableContextImp>();
        outside->SetParent(XiHandle<XiResScopeImp>(application->GetRootContext().Get()));
        ASSERT_TRUE(outside->AddVariable(
            XiHandle<XiVariableImp>(new XiResVariableImp(XiString("Limit"), XiValue(25))), false));
        ASSERT_TRUE(application->GetRootContext()->AddVariable(
            XiHandle<XiVariableImp>(new XiResVariableImp(XiString("Floor"), XiValue(5))), false));
        wizard->GetView()->GetRowGroup()->GetContext()->SetParent(XiHandle<XiResScopeImp>(outside.Get()));
    }
    // The row group is unhooked before the outside context is released, and Floor is removed while
    // the application's databases are still open, since the base TearDown closes them.
    void TearDown() override {
        wizard->GetView()->GetRowGroup()->GetContext()->SetParent(XiHandle<XiResScopeImp>());
        outside.Reset();
        application->GetRootContext()->RemoveVariable(XiString("Floor"));
        WizardTest::TearDown();
    }
    XiHandle<XiResVariableContextImp> outside;
};

TEST_F(ReduceFilterTest, KeepsWhatTheFirstRowDecides) {
    struct Case {
        // Limit sits below the application's context, so its value 25 is written in and counts as
        // a change. Floor sits in the application's context and stays a name, unchanged.
        const char* filter;
        const char* reduced; // script text; "" for no filter
        bool changed;
    } cases[] = {
        {"Orders.Amount > 10", "Orders.Amount > 10", false},
        {"Orders.Amount > 10 && Customers.City == \"Rome\"", "Orders.Amount > 10", true},
        {"Customers.City == \"Rome\" && Orders.Amount > 10", "Orders.Amount > 10", true},
        {"Customers.City == \"Rome\" && Customers.CustNo > 1", "", true},
        // Keeping one side of an OR would lose the rows the other admits.
        {"Orders.Amount > 10 || Customers.City == \"Rome\"", "", true},
        {"Orders.Amount > 10 || Orders.Amount < 2", "Orders.Amount > 10 || Orders.Amount < 2", false},
        {"!(Customers.City == \"Rome\")", "", true},
        {"-Orders.Amount < -10", "- Orders.Amount < -10", false},
        {"-Customers.CustNo < -1 && Orders.Amount > 10", "Orders.Amount > 10", true},
        {"Orders.CustNo == Customers.CustNo", "", true},
        {"Orders.Amount > Limit", "Orders.Amount > 25", true},
        {"Orders.Amount > Floor", "Orders.Amount > Floor", false},
        {"Orders.Amount > 10 ? Orders.CustNo == 1 : Customers.CustNo == 2", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const XiExpr bound = Bound(c.filter);
        ASSERT_TRUE(bound.IsSet());
        bool changed = false;
        const XiExpr reduced = wizard->ReduceFilter(bound, changed);
        XiString text;
        // A filter reduced to nothing comes back as an unset expression, which leaves the text
        // empty and so matches the "" in the table.
        if (reduced.IsSet())
            reduced->ToTextAs(text, kXiTextScript);
        EXPECT_STREQ(text.c_str(), c.reduced);
        EXPECT_EQ(changed, c.changed);
        // The flag is only ever set.
        bool set = true;
        (void)wizard->ReduceFilter(bound, set);
        EXPECT_TRUE(set);
    }
    bool changed = false;
    // With no filter there is nothing to drop, so the result is empty and the flag stays as the
    // caller set it.
    EXPECT_TRUE(wizard->ReduceFilter(XiExpr(), changed).IsEmpty());
    EXPECT_FALSE(changed);
}

TEST_F(ReduceFilterTest, AVariableBecomesTheValueItHasNow) {
    const XiExpr bound = Bound("Orders.Amount > Limit");
    bool changed = false;
    const XiExpr reduced = wizard->ReduceFilter(bound, changed);
    XiHandle<XiVariableImp> limit;
    outside->LookupVariable(limit, XiString("Limit"));
    // Limit is raised to 99 only after the reduction. The text still reads 25, so the reduced
    // filter holds the value itself and no link to the variable.
    ASSERT_TRUE(limit->GetValueHandle()->AssignFrom(XiValue(99)));
    XiString text;
    reduced->ToTextAs(text, kXiTextScript);
    EXPECT_STREQ(text.c_str(), "Orders.Amount > 25");
}

} // namespace
} // namespace wizardtest
