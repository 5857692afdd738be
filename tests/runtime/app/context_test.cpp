/*
 * Checks how execution contexts answer lookups, using one window context placed under the
 * application's root. The fixture gives the window an interface and puts an in-memory table into
 * the root's work database; the tests then push row or view scopes onto the window and ask it for
 * rows, columns, variables and views by name. Results come back through out parameters, and a view
 * or row group lookup that fails empties a handle filled earlier. Further tests carry the window's
 * state into other contexts, or check the permission to proceed and the change pass requests.
 */
#include <string>
#include <vector>

#include "runtime/app/context.h"
#include "script/model/script_variable.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace runtimetest {
namespace {

// The interface layer is above this one: the tests stand for an interface
// with the address of an object of their own.
XiCvInterfaceImp* InterfaceAt(int& object) {
    // The result serves only for comparing addresses. No interface object lies behind it, so a
    // hook or a test must not read through the pointer.
    return reinterpret_cast<XiCvInterfaceImp*>(&object);
}

class ContextTest : public RuntimeTest {
protected:
    // The base part runs first because the application and its root context are used right after
    // it. If the last assertion fails, the test body is skipped but TearDown still runs, so the
    // handles may be empty there.
    void SetUp() override {
        RuntimeTest::SetUp();
        window = XiMake<XiCvContextImp>();
        window->SetOwningInterface(InterfaceAt(windowInterface));
        window->SetParent(application->GetRootContext());
        Root().GetWorkDatabase(work);
        items = MemoryTable("Items", {"Id", "Qty"}, work.Get());
        ASSERT_TRUE(work->AddTable(items));
    }
    // The window goes before the table its row scopes were built over, and all three handles are
    // dropped before the base part is taken down.
    void TearDown() override {
        window.Reset();
        items.Reset();
        work.Reset();
        RuntimeTest::TearDown();
    }
    // Only the address counts; the value is not read.
    int windowInterface = 0;
    XiCvContext window;
    XiDbDatabase work;
    XiHandle<XiDbTableImp> items;
};

TEST_F(ContextTest, LookupsWalkToTheNearestContextAndTheCallersInterface) {
    // A function defined in the root and called from the window: its local
    // context's parent is the root, its caller the window.
    auto local = XiMake<XiResVariableContextImp>();
    local->SetParent(application->GetRootContext());
    local->SetOuterContext(window);
    EXPECT_EQ(FindContextOf(window.Get()), window.Get());
    // The parent decides here, so the answer is the root although the call came from the window.
    EXPECT_EQ(FindContextOf(local.Get()), &Root());
    // The outer context decides here. Following the parent alone would end at the root, which has
    // no interface and would give null.
    EXPECT_EQ(FindInterfaceOf(local.Get()), InterfaceAt(windowInterface));
    // A context without interface is passed over; the root without one
    // gives nothing.
    auto nested = XiMake<XiCvContextImp>();
    nested->SetParent(window);
    EXPECT_EQ(FindInterfaceOf(nested.Get()), InterfaceAt(windowInterface));
    EXPECT_EQ(FindInterfaceOf(&Root()), nullptr);
    // Outside every execution context there is no database, and none is made.
    auto outside = XiMake<XiResVariableContextImp>();
    XiDbDatabase found;
    GetWorkDatabaseOf(found, outside.Get());
    EXPECT_TRUE(found.IsEmpty());
    // The same handle, empty until now, receives the root's work database, which the local context
    // reaches through its parent.
    GetWorkDatabaseOf(found, local.Get());
    EXPECT_TRUE(found.SameObject(work));
}

TEST_F(ContextTest, RowVariablesAreFoundUnderTheAccessRowsSpelling) {
    // Pushing the scope is enough to make the row findable as a variable; the test adds none
    // itself.
    window->PushRowScope(GroupOf("Items", *items), XiDbView(), XiDbClient(), XiError(), XiResAction());
    const int32_t index = window->FindVariable(XiString("ITEMS"), true);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(window->VariablePointerAt(index)->GetName().c_str(), "Items");
    // The same index for another casing shows that one variable serves both spellings.
    EXPECT_EQ(window->FindVariable(XiString("items"), false), index);
    EXPECT_EQ(window->FindVariable(XiString("Nope"), true), -1);
}

TEST_F(ContextTest, TheOlderOfTwoScopesSharingARowNameWins) {
    // Two groups over one table with one row name are still separate objects, so comparing
    // pointers tells which scope answered.
    XiDbRowGroup first = GroupOf("Row", *items), second = GroupOf("Row", *items);
    auto errors = XiMake<XiErrorImp>();
    window->PushRowScope(first, XiDbView(), XiDbClient(), errors, XiResAction());
    EXPECT_EQ(errors->GetCode(), 0);
    window->PushRowScope(second, XiDbView(), XiDbClient(), errors, XiResAction());
    // The clash is reported, yet the second scope is pushed all the same: it answers for the name
    // once the first is popped below.
    EXPECT_EQ(errors->GetCode(), 101);
    // Only the row's name is filled in; the other three placeholders remain in the text.
    EXPECT_STREQ(errors->GetMessage().c_str(), "#3080 Row|%s|%s|%s");
    XiDbAccessRow row;
    window->FindAccessRow(row, XiString("row"));
    EXPECT_EQ(row.Get(), first->AccessRowAt(0));
    // The row variable holds the older row's object.
    XiHandle<XiVariableImp> variable;
    window->LookupVariable(variable, XiString("Row"));
    ASSERT_TRUE(variable.IsSet());
    EXPECT_TRUE(variable->GetValueHandle().SameObject(first->GetFirstRow()->GetObjectValue()));
    // Popping takes the scope away; a group never pushed is refused.
    EXPECT_TRUE(window->PopRowScope(first.Get(), nullptr));
    window->FindAccessRow(row, XiString("Row"));
    EXPECT_EQ(row.Get(), second->AccessRowAt(0));
    EXPECT_FALSE(window->PopRowScope(first.Get(), nullptr));
    EXPECT_EQ(window->RowScopes().GetCount(), 1);
}

TEST_F(ContextTest, RowColumnsSplitAtTheLastPoint) {
    auto dotted = MemoryTable("Dotted", {"c", "d"});
    window->PushRowScope(GroupOf("a.b", *dotted), XiDbView(), XiDbClient(), XiError(), XiResAction());
    struct Row {
        const char* name;
        bool found;
        const char* column;
    };
    // "a.b.c" splits into row "a.b" and column "c". A name without a point is looked up in the
    // only row scope. "a.c" fails because no row is called "a", and "a.b.e" because the row has no
    // column "e".
    const Row rows[] = {{"a.b.c", true, "c"},
                        {"A.B.d", true, "d"},
                        {"c", true, "c"},
                        {"a.c", false, ""},
                        {"a.b.e", false, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh handle for each name keeps a column found earlier from passing as the result of
        // a failed lookup.
        XiDbColumn column;
        window->FindRowColumn(column, XiString(row.name));
        ASSERT_EQ(column.IsSet(), row.found);
        if (row.found) {
            EXPECT_EQ(
                column.Get(),
                window->RowScopes().At(0)->rowGroup->GetFirstRow()->FindColumn(XiString(row.column)).Get());
        }
    }
}

TEST_F(ContextTest, ViewsAreFoundInRowScopesBeforeViewScopes) {
    auto shared = XiMake<XiDbViewImp>(*items);
    shared->SetName(XiString("Shared"));
    auto listed = XiMake<XiDbViewImp>(*items);
    listed->SetName(XiString("Shared"));
    window->AddViewScope(listed);
    XiDbView found;
    window->FindView(found, XiString("shared"));
    EXPECT_TRUE(found.SameObject(listed));
    // Both views now carry the same name, so the next lookup shows the order of search: the row
    // scope's view hides the listed one.
    window->PushRowScope(GroupOf("One", *items), shared, XiDbClient(), XiError(), XiResAction());
    window->FindView(found, XiString("Shared"));
    EXPECT_TRUE(found.SameObject(shared));
    window->FindView(found, XiString());
    EXPECT_TRUE(found.SameObject(shared)) << "the only row scope's view";
    // A lookup without a name works only while there is a single row scope. This second scope
    // makes it ambiguous, for views and row groups alike.
    window->PushRowScope(GroupOf("Two", *items), XiDbView(), XiDbClient(), XiError(), XiResAction());
    window->FindView(found, XiString());
    EXPECT_TRUE(found.IsEmpty()) << "two row scopes";
    XiDbRowGroup group;
    window->FindRowGroup(group, XiString());
    EXPECT_TRUE(group.IsEmpty());
    window->FindRowGroup(group, XiString("two"));
    EXPECT_STREQ(group->AccessRowAt(0)->GetName().c_str(), "Two");
    // By the table's name the first scope over the table answers, whatever its row is called.
    window->FindTableRows(group, XiString("ITEMS"));
    ASSERT_TRUE(group.IsSet());
    EXPECT_STREQ(group->AccessRowAt(0)->GetName().c_str(), "One");
    window->FindRowGroup(group, items->GetName());
    EXPECT_TRUE(group.IsEmpty()) << "no row has the table's name";
    window->FindTableRows(group, XiString("Nowhere"));
    EXPECT_TRUE(group.IsEmpty());
}

TEST_F(ContextTest, ClonesKeepTheRowsButNotTheirListeners) {
    XiDbRowGroup group = GroupOf("Items", *items);
    window->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    XiHandle<XiExprContextImp> copy;
    window->Clone(copy);
    ASSERT_TRUE(copy.HoldsKind<XiCvContextImp>());
    auto* cloned = static_cast<XiCvContextImp*>(copy.Get());
    EXPECT_EQ(cloned->GetOwningInterface(), InterfaceAt(windowInterface));
    ASSERT_EQ(cloned->RowScopes().GetCount(), 1);
    // The clone shares the group object itself, so a value changed in its row is changed for the
    // window too.
    EXPECT_TRUE(cloned->RowScopes().At(0)->rowGroup.SameObject(group));
    EXPECT_TRUE(cloned->RowScopes().At(0)->listener.IsEmpty());
    EXPECT_EQ(cloned->GetDatabaseCount(), 0);
}

TEST_F(ContextTest, CopiedVariablesBecomeScopesOverCopiedRows) {
    window->PushRowScope(GroupOf("Items", *items), XiDbView(), XiDbClient(), XiError(), XiResAction());
    ASSERT_TRUE(window->AddVariable(XiMake<XiResVariableImp>(XiString("Count"), XiValue(int32_t{4})), false));
    // The target has no parent, so whatever it finds afterwards must have been put into the target
    // itself.
    auto target = XiMake<XiCvContextImp>();
    window->CopyVariablesInto(target);
    ASSERT_EQ(target->RowScopes().GetCount(), 1);
    // Unlike a clone, the target gets a group of its own under the same row name.
    EXPECT_FALSE(target->RowScopes().At(0)->rowGroup.SameObject(window->RowScopes().At(0)->rowGroup));
    EXPECT_STREQ(target->RowScopes().At(0)->rowGroup->AccessRowAt(0)->GetName().c_str(), "Items");
    EXPECT_GE(target->FindVariable(XiString("Count"), false), 0);
    EXPECT_GE(target->FindVariable(XiString("Items"), false), 0);
}

TEST_F(ContextTest, TheOwningInterfaceDecidesWhetherActionsMayProceed) {
    XiCvContextHooks hooks;
    hooks.interfaceMayProceed = [](XiCvInterfaceImp*) { return false; };
    // The call returns the hooks it replaces. They must be put back, as they are not part of the
    // window and would outlast this test.
    const XiCvContextHooks previous = SetContextHooks(hooks);
    auto local = XiMake<XiResVariableContextImp>();
    local->SetParent(window);
    auto nested = XiMake<XiCvContextImp>();
    // This context has no interface, so its answer comes from the window, two steps up through the
    // local context.
    nested->SetParent(local);
    EXPECT_FALSE(window->MayProceed());
    EXPECT_FALSE(nested->MayProceed()) << "asks up its parents";
    EXPECT_TRUE(Root().MayProceed()) << "the root without interface";
    // Only non-fatal checks stand before this line, so a failed one cannot skip the restoring.
    SetContextHooks(previous);
    EXPECT_TRUE(window->MayProceed()) << "no focus check installed";
}

TEST_F(ContextTest, ChangePassRequestsAreKeptOnce) {
    window->RequestChangePass();
    // Requests are not counted up: a single withdrawal below takes the window off the list
    // although it asked twice.
    window->RequestChangePass();
    EXPECT_EQ(application->GetChangePassCount(), 1);
    window->WithdrawChangePass();
    EXPECT_EQ(application->GetChangePassCount(), 0);
}

} // namespace
} // namespace runtimetest
