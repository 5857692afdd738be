// Script function arguments that pass table rows and views by reference.

#include <string>
#include <vector>

#include "core/expr/expr_identifier.h"
#include "runtime/app/argument.h"
#include "script/model/script_variable.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace runtimetest {
namespace {

using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

// Schema for the argument texts that Read parses. Table appears twice under different ids,
// kXiKwArgumentTable directly in the argument and 2033 inside View, so the id alone tells which of
// the two was given.
XiHandle<XiResCompositePropertyImp> ArgumentSchema() {
    auto view = Group("View", kXiKwArgumentView);
    view->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    view->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Argument"), -1);
    root->AddProperty(Simple("Name", 1004, kXiKindName), 0);
    root->AddProperty(Keywords("Type", 1005, {{"LongInt", 1009}}), 0);
    root->AddProperty(Simple("Table", kXiKwArgumentTable, kXiKindName), 0);
    root->AddProperty(XiResProperty(view), 0);
    return root;
}

class RuntimeArgumentTest : public RuntimeTest {
protected:
    // Both tables go into the root's work database and the caller hangs below the root, so that
    // Table(Items) is found by name. Items and Others have the same columns, so a mismatch between
    // them comes from the table itself and not from its layout.
    void SetUp() override {
        RuntimeTest::SetUp();
        Root().GetWorkDatabase(work);
        items = MemoryTable("Items", {"Id", "Qty"}, work.Get());
        others = MemoryTable("Others", {"Id", "Qty"}, work.Get());
        ASSERT_TRUE(work->AddTable(items));
        ASSERT_TRUE(work->AddTable(others));
        caller = XiMake<XiCvContextImp>();
        caller->SetParent(XiResScope(application->GetRootContext()));
    }
    void TearDown() override {
        caller.Reset();
        items.Reset();
        others.Reset();
        work.Reset();
        RuntimeTest::TearDown();
    }
    // Reads the argument in the scope of caller. Faults gather in errors until Ids empties it.
    XiHandle<XiCvArgumentImp> Read(const std::string& text) {
        return XiMake<XiCvArgumentImp>(
            *dbtest::ReaderOf(text, ArgumentSchema(), XiResVariableContext(caller), errors),
            XiResVariableContext(caller), nullptr);
    }
    // Returns the ids in the order they were reported and clears the group, so the next reading
    // starts from nothing. A second call without a new reading gives an empty list.
    std::vector<int32_t> Ids(const XiHandle<XiErrorGroupImp>& group) {
        std::vector<int32_t> ids;
        for (const dbtest::Reported& reported : dbtest::ReportedOf(group))
            ids.push_back(reported.id);
        group->Clear();
        return ids;
    }
    // Column 1 is Qty, from the order of names in SetUp. A failed assertion ends this helper only;
    // the calling test goes on.
    void SetQty(XiCvContextImp& context, const char* row, int32_t qty) {
        XiDbAccessRow found;
        context.FindAccessRow(found, XiString(row));
        ASSERT_TRUE(found.IsSet());
        ASSERT_TRUE(found->GetRow()->ColumnAt(1)->GetValue()->AssignFrom(XiValue(qty)));
    }
    // Answers -1 when the context has no such row, a quantity the tests never set.
    int32_t Qty(XiCvContextImp& context, const char* row) {
        XiDbAccessRow found;
        context.FindAccessRow(found, XiString(row));
        return found.IsSet() ? XiValue(found->GetRow()->ColumnAt(1)->GetValue()).AsLongInt() : -1;
    }

    XiDbDatabase work;
    XiHandle<XiDbTableImp> items, others;
    XiCvContext caller;
};

TEST_F(RuntimeArgumentTest, ADeclarationPassesAValueATableOrAView) {
    struct Row {
        const char* text;
        std::vector<int32_t> ids;
        bool table;
        bool view;
        const char* name;
    };
    // Of Type, Table and View the first one given holds: Type before Table leaves no table, Table
    // before View leaves no view, and both report 700. An argument left with none of them reports
    // 703, so Table(Nowhere) gives 3074 for the failed lookup and then 703.
    const Row rows[] = {
        {"Name(a) Table(Items)", {}, true, false, "a"},
        {"Name(a) Type(LongInt) Table(Items)", {700}, false, false, "a"},
        {"Name(a) Table(Items) View{Table(Items)}", {700}, true, false, "a"},
        {"Name(a) Table(Nowhere)", {3074, 703}, false, false, "a"},
        {"Name(a) View{Table(Items)}", {}, false, true, "a"},
        {"Name(a) View{Name(b) Table(Items)}", {3279}, false, true, "a"},
        {"View{Name(b) Table(Items)}", {}, false, true, "b"},
        {"Name(a)", {703}, false, false, "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto argument = Read(row.text);
        EXPECT_EQ(Ids(errors), row.ids);
        EXPECT_EQ(argument->GetTable().IsSet(), row.table);
        EXPECT_EQ(argument->GetView().IsSet(), row.view);
        EXPECT_STREQ(argument->GetName().c_str(), row.name);
        if (row.view && row.ids.empty()) {
            EXPECT_STREQ(argument->GetView()->GetName().c_str(), row.name)
                << "the view bears the argument's name";
        }
        if (row.table) {
            EXPECT_TRUE(argument->IsByReference());
        }
    }
}

// Follows one call through its steps: DeclareVariable makes the row a in the function's context,
// BindActual checks the expression in the caller's, PassActual brings the quantity in and
// RestoreVariable takes it back.
TEST_F(RuntimeArgumentTest, ATableArgumentTakesTheCallersRowAndGivesItBack) {
    caller->PushRowScope(GroupOf("r", *items), XiDbView(), XiDbClient(), XiError(), XiResAction());
    caller->PushRowScope(GroupOf("o", *others), XiDbView(), XiDbClient(), XiError(), XiResAction());
    SetQty(*caller, "r", 5);
    auto argument = Read("Name(a) Table(Items)");
    auto function = XiMake<XiCvContextImp>();
    argument->DeclareVariable(XiResVariableContext(function));
    // Starts at 1 while the caller's row holds 5, so a row that was passed can be told from one
    // left alone.
    SetQty(*function, "a", 1);
    // Refers to the caller's own error object, which is why each round has to clear it after
    // reading it.
    const XiError& bindErrors = XiResVariableContext(caller)->GetErrors();

    struct Row {
        const char* name;
        XiExpr actual;
        int32_t id; // of the message reported when the call is bound; 0 none
        int32_t qtyInside;
    };
    // The matching row stands last because the function's quantity is not set back between rounds:
    // once 5 has been passed, a mismatch could no longer show 1.
    const Row rows[] = {
        {"a literal", XiMake<XiExprValueImp>(XiValue(3)), 3278, 1},
        {"a row over another table", XiMake<XiExprIdentifierImp>(XiString("o")), 3278, 1},
        {"no such row", XiMake<XiExprIdentifierImp>(XiString("nobody")), 2029, 1},
        {"the caller's row", XiMake<XiExprIdentifierImp>(XiString("r")), 0, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiExpr actual = row.actual;
        argument->BindActual(actual, XiResVariableContext(caller));
        const std::string message = bindErrors->GetMessage().c_str();
        // The id is the number after the first #, so a message with #3278 in it gives 3278.
        // Without a # the sum wraps to 0 and atoi reads from the start of the message.
        EXPECT_EQ(message.empty() ? 0 : std::atoi(message.c_str() + message.find('#') + 1), row.id);
        EXPECT_EQ(bindErrors->GetCode(), row.id ? 1 : 0);
        bindErrors->Clear();
        int32_t status = 0;
        argument->PassActual(actual, XiResVariableContext(function), XiResVariableContext(caller), status);
        EXPECT_EQ(Qty(*function, "a"), row.qtyInside) << "a mismatch leaves the function's row as it was";
    }
    // What the function did to its row is in the caller's row afterwards.
    SetQty(*function, "a", 8);
    argument->RestoreVariable(XiMake<XiExprIdentifierImp>(XiString("r")), XiResVariableContext(function),
                              XiResVariableContext(caller));
    EXPECT_EQ(Qty(*caller, "r"), 8);
}

TEST_F(RuntimeArgumentTest, AViewArgumentTakesTheCallersRowGroupAndGivesItBack) {
    caller->PushRowScope(GroupOf("g", *items), XiDbView(), XiDbClient(), XiError(), XiResAction());
    SetQty(*caller, "g", 4);
    auto argument = Read("Name(a) View{Table(Items)}");
    ASSERT_TRUE(argument->GetView().IsSet());
    auto function = XiMake<XiCvContextImp>();
    argument->DeclareVariable(XiResVariableContext(function));
    // Declaring the argument pushes one row scope, which holds the argument's own view and not a
    // copy. Its row answers to the name a, as the lookups below show.
    ASSERT_EQ(function->RowScopes().GetCount(), 1);
    EXPECT_TRUE(function->RowScopes().At(0)->view.SameObject(argument->GetView()));
    const XiError& bindErrors = XiResVariableContext(caller)->GetErrors();
    XiExpr actual = XiMake<XiExprIdentifierImp>(XiString("g"));
    argument->BindActual(actual, XiResVariableContext(caller));
    EXPECT_EQ(bindErrors->GetCode(), 0) << bindErrors->GetMessage().c_str();
    int32_t status = 0;
    argument->PassActual(actual, XiResVariableContext(function), XiResVariableContext(caller), status);
    EXPECT_EQ(Qty(*function, "a"), 4);
    SetQty(*function, "a", 11);
    argument->RestoreVariable(actual, XiResVariableContext(function), XiResVariableContext(caller));
    EXPECT_EQ(Qty(*caller, "g"), 11);
}

// A typed argument of the application takes a number in place, as the
// script model's own argument does; one that passes rows never does.
TEST_F(RuntimeArgumentTest, ATypedArgumentTakesANumberInPlace) {
    auto function = XiMake<XiCvContextImp>();
    auto typed = Read("Name(a) Type(LongInt)");
    typed->DeclareVariable(XiResVariableContext(function));
    // Without a declared variable there is nothing to read back, so the test stops here rather
    // than follow a null pointer.
    ASSERT_NE(typed->GetVariable(), nullptr);
    EXPECT_TRUE(typed->PassNumber(7));
    EXPECT_EQ(XiValue(typed->GetVariable()->GetValueHandle()).AsLongInt(), 7);
    EXPECT_TRUE(typed->PassNumber(-2));
    EXPECT_EQ(XiValue(typed->GetVariable()->GetValueHandle()).AsLongInt(), -2);

    auto table = Read("Name(t) Table(Items)");
    table->DeclareVariable(XiResVariableContext(function));
    EXPECT_FALSE(table->PassNumber(7));
}

// The result arrives as a handle of the base class, so the type id is what shows that the
// runtime's own argument was made. A clone has to keep that type, or a copied argument would lose
// what XiCvArgumentImp adds.
TEST_F(RuntimeArgumentTest, TheApplicationMakesRuntimeArguments) {
    XiHandle<XiResArgumentImp> made;
    MakeArgument(
        made,
        *dbtest::ReaderOf("Name(a) Type(LongInt)", ArgumentSchema(), XiResVariableContext(caller), errors),
        XiResVariableContext(caller), nullptr);
    ASSERT_TRUE(made.IsSet());
    EXPECT_TRUE(made->IsKindOf(XiCvArgumentImp::StaticTypeId()));
    EXPECT_TRUE(Ids(errors).empty());
    XiHandle<XiResArgumentImp> copy;
    made->Clone(copy);
    EXPECT_TRUE(copy->IsKindOf(XiCvArgumentImp::StaticTypeId()));
}

} // namespace
} // namespace runtimetest
