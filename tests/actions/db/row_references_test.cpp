// Row-group and access-row references resolved through nested execution
// contexts, and the watched database pointer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/db/row_references.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

// What the refresh hook was told: the context and the name passed with it. It stands at file level
// because the hook captures nothing, and SetUp empties it for each test.
std::vector<std::pair<XiCvContextImp*, std::string>> refreshed;

class RowReferencesTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        table = runtimetest::MemoryTable("Items", {"Id", "Count"});
        inner = XiMake<XiCvContextImp>();
        // The parent link is what lets a lookup that starts in the inner context go on to the
        // root.
        inner->SetParent(XiResVariableContext(application->GetRootContext()));
        errors = XiMake<XiErrorGroupImp>(0);
        XiCvContextHooks hooks = GetContextHooks();
        // Only this entry of the hook set is replaced. The context is kept as a bare address,
        // which the tests merely compare.
        hooks.refreshListsOfTable = [](XiCvContextImp& context, const XiString& name) {
            refreshed.emplace_back(&context, name.c_str());
        };
        saved = SetContextHooks(hooks);
        refreshed.clear();
    }
    void TearDown() override {
        // The hooks are restored and the inner context released while the root context it points
        // to still exists.
        SetContextHooks(saved);
        inner.Reset();
        table.Reset();
        RuntimeTest::TearDown();
    }
    // Pushes a scope that has a row group and nothing else. The group is handed back so that a
    // test can compare it by address or pop it; all groups share the one table.
    XiDbRowGroup Push(XiCvContextImp& context, const char* name) {
        XiDbRowGroup group = runtimetest::GroupOf(name, *table);
        context.PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
        return group;
    }

    XiHandle<XiDbTableImp> table;
    XiHandle<XiCvContextImp> inner;
    XiHandle<XiErrorGroupImp> errors;
    XiCvContextHooks saved;
};

// Lookups start in the inner context. "ORDER" must end at the inner "order" and not at the root's
// "Order", while "customer" is found only by going out to the root.
TEST_F(RowReferencesTest, NamesIgnoreCaseAndAnInnerRowHidesAnOuterOne) {
    XiDbRowGroup outer = Push(Root(), "Order");
    XiDbRowGroup shadow = Push(*inner, "order");
    XiDbRowGroup onlyOuter = Push(Root(), "Customer");
    struct Case {
        const char* name;
        XiDbRowGroupImp* expected;
        XiCvContextImp* context;
    } cases[] = {
        {"ORDER", shadow.Get(), inner.Get()},
        {"customer", onlyOuter.Get(), &Root()},
        {"Nobody", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowGroupReference groupRef;
        groupRef.Set(XiString(c.name), XiError(errors));
        // With false a missing group is no error, so this part adds no report for "Nobody".
        groupRef.Resolve(inner.Get(), false);
        EXPECT_EQ(groupRef.GetRowGroup().Get(), c.expected);
        EXPECT_EQ(groupRef.GetContext(), c.context);
        AccessRowReference rowRef;
        rowRef.Set(XiString(c.name), XiError(errors));
        // A fresh group makes the count below cover the access row alone. The reference is set
        // again because it was given the old group.
        errors = XiMake<XiErrorGroupImp>(0);
        rowRef.Set(XiString(c.name), XiError(errors));
        rowRef.Resolve(inner.Get());
        XiDbAccessRow expectedRow;
        // For an unknown name the expected row stays empty, so the comparison is null against
        // null.
        if (c.expected)
            expectedRow = XiDbAccessRow(c.expected->AccessRowAt(0));
        EXPECT_EQ(rowRef.GetAccessRow().Get(), expectedRow.Get());
        EXPECT_EQ(errors->GetErrorCount(), c.expected ? 0 : 1) << "an unknown access row is reported";
        errors = XiMake<XiErrorGroupImp>(0);
    }
    (void)outer;
}

// A failed lookup is not remembered: two required resolves of "Ghost" give two reports, and the
// optional one before them gives none.
TEST_F(RowReferencesTest, OnlyARequiredMissingGroupIsReportedOncePerResolve) {
    RowGroupReference empty;
    empty.Set(XiString(), XiError(errors));
    empty.Resolve(inner.Get(), true);
    EXPECT_EQ(errors->GetErrorCount(), 0) << "an empty name reports nothing";

    RowGroupReference missing;
    missing.Set(XiString("Ghost"), XiError(errors));
    missing.Resolve(inner.Get(), false);
    EXPECT_EQ(errors->GetErrorCount(), 0);
    missing.Resolve(inner.Get(), true);
    missing.Resolve(inner.Get(), true);
    ASSERT_EQ(errors->GetErrorCount(), 2);
    EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), 101);
    EXPECT_EQ(dbtest::ReportedOf(errors)[0].id, 2029);
    EXPECT_EQ(dbtest::ReportedOf(errors)[0].args, "Ghost");
}

TEST_F(RowReferencesTest, ACopyIsUnresolvedAndRebindFindsAfresh) {
    XiDbRowGroup first = Push(*inner, "Line");
    RowGroupReference groupRef;
    groupRef.Set(XiString("Line"), XiError(errors));
    groupRef.Resolve(inner.Get(), true);
    ASSERT_EQ(groupRef.GetRowGroup().Get(), first.Get());
    // The copy takes the name but not the group that was found, so it has to be resolved itself.
    // Until then, asking for its first access row leaves the handle empty.
    const RowGroupReference copy(groupRef);
    EXPECT_TRUE(copy.GetRowGroup().IsEmpty());
    EXPECT_STREQ(copy.GetName().c_str(), "Line");
    XiDbAccessRow none;
    copy.GetFirstAccessRow(none);
    EXPECT_TRUE(none.IsEmpty());

    AccessRowReference rowRef;
    rowRef.Set(XiString("Line"), XiError(errors));
    rowRef.Resolve(inner.Get());
    EXPECT_TRUE(AccessRowReference(rowRef).GetAccessRow().IsEmpty());

    // A group found once is kept; Rebind looks again.
    ASSERT_TRUE(inner->PopRowScope(first.Get(), nullptr));
    // A new group takes the popped one's name. The handle in first keeps the old group alive, so
    // the two addresses cannot coincide.
    XiDbRowGroup second = Push(*inner, "Line");
    groupRef.Resolve(inner.Get(), true);
    EXPECT_EQ(groupRef.GetRowGroup().Get(), first.Get());
    groupRef.Rebind(inner.Get());
    EXPECT_EQ(groupRef.GetRowGroup().Get(), second.Get());
}

TEST_F(RowReferencesTest, SetRowFillsTheGroupAndRefreshesTheListsWhereItWasFound) {
    XiDbRowGroup group = Push(Root(), "Stock");
    RowGroupReference groupRef;
    groupRef.Set(XiString("stock"), XiError(errors));
    XiDbRow values = dbtest::RowOf(*table, {"4", "9"});
    // Without a resolved group there is nowhere to write and no context to refresh, so the call
    // does nothing.
    groupRef.SetRow(*values);
    EXPECT_TRUE(refreshed.empty()) << "unresolved: nothing happens";
    // Resolved from the inner context but found in the root, which is the context the refresh must
    // name.
    groupRef.Resolve(inner.Get(), true);
    groupRef.SetRow(*values);
    XiDbRow first;
    groupRef.GetFirstRow(first);
    ASSERT_TRUE(first.IsSet());
    EXPECT_EQ(XiValue(first->ColumnAt(1)->GetValue()).AsLongInt(), 9);
    ASSERT_TRUE(group->AccessRowAt(0)->GetSavedRow().IsSet()) << "written back into the source row";
    EXPECT_EQ(XiValue(group->AccessRowAt(0)->GetSavedRow()->ColumnAt(1)->GetValue()).AsLongInt(), 9);
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0].first, &Root()) << "the group's context, not the caller's";
    // The name is that of the group as it was pushed, neither the "stock" of the reference nor the
    // table's "Items".
    EXPECT_EQ(refreshed[0].second, "Stock");
}

TEST_F(RowReferencesTest, AWatchedPointerFollowsItsDatabaseAndANullOneRegistersNothing) {
    auto database = XiMake<XiDbDatabaseImp>(XiString("Watched"));
    WatchedDatabasePointer none;
    {
        // The block ends the copy's life at once, so that destroying a null pointer is tried as
        // well as copying it.
        WatchedDatabasePointer copyOfNone(none);
        EXPECT_TRUE(copyOfNone.IsNull());
    }
    WatchedDatabasePointer first(database.Get());
    WatchedDatabasePointer second(first);
    // The copy registers itself too, which makes two weak references. They do not keep the
    // database alive: dropping the one handle ends it, and both pointers turn null.
    EXPECT_EQ(database->GetWeakRefCount(), 2);
    database.Reset();
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(second.IsNull());
}

} // namespace
