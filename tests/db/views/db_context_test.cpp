/*
 * Checks how a name lookup climbs from a starting scope to the nearest database context and finds
 * databases and tables there. Two databases are used, the fixture's own and a second one added to
 * its context, and the lookups start from a scope below that context or from one with no parent.
 * Results are compared by pointer, so an equal name on another object would not pass.
 */
#include <gtest/gtest.h>

#include "db/core/db_context.h"
#include "tests/db/views/views_test_support.h"

namespace {

using viewstest::ViewsTest;

TEST_F(ViewsTest, LookupsGoToTheNearestDatabaseContext) {
    XiDbTable people = Memory("Name(People) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}");
    XiDbDatabase other = XiMake<XiDbDatabaseImp>(XiString("Other"));
    XiDbTable far(new XiDbMemoryTableImp(XiString("Far"), other.Get(), false));
    ASSERT_TRUE(other->AddTable(far));
    context->AddDatabase(other);
    // A window scope under the database context, and a scope under no context.
    auto window = XiMake<XiResVariableContextImp>();
    window->SetParent(XiResScope(context.Get()));
    auto loose = XiMake<XiResVariableContextImp>();
    EXPECT_EQ(XiDbContextImp::FindDbContext(window.Get()), context.Get());
    EXPECT_EQ(XiDbContextImp::FindDbContext(context.Get()), context.Get());
    EXPECT_EQ(XiDbContextImp::FindDbContext(loose.Get()), nullptr);

    // Both lookups run on the same inputs, so each row shows where they differ. "Far" with the
    // fixture's database gives null from the first, while the second goes on to the other
    // database. "People" from the loose scope fails in both, although its database is passed in.
    struct Case {
        const char* name;
        XiDbDatabaseImp* database;
        const XiExprContextImp* start;
        XiDbTableImp* inDatabase; // FindTableInDatabaseFor
        XiDbTableImp* anywhere;   // FindTableFor
    } cases[] = {
        {"People", database.Get(), window.Get(), people.Get(), people.Get()},
        {"people", database.Get(), window.Get(), people.Get(), people.Get()},
        {"Far", database.Get(), window.Get(), nullptr, far.Get()}, // only the given database
        {"Far", other.Get(), window.Get(), far.Get(), far.Get()},
        {"Other.Far", nullptr, window.Get(), nullptr, far.Get()},
        {"People", database.Get(), loose.Get(), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiDbTableImp> table;
        XiDbContextImp::FindTableInDatabaseFor(table, c.start, XiString(c.name), c.database);
        EXPECT_EQ(table.Get(), c.inDatabase);
        XiDbContextImp::FindTableFor(table, c.start, XiString(c.name), c.database);
        EXPECT_EQ(table.Get(), c.anywhere);
    }
    EXPECT_EQ(XiDbContextImp::FindDatabaseFor(window.Get(), XiString("other")), other.Get());
    EXPECT_EQ(XiDbContextImp::FindDatabaseFor(loose.Get(), XiString("Other")), nullptr);
    // The handle starts out set, so finding it empty afterwards shows that the call cleared it.
    XiDbDatabase found = database;
    XiDbContextImp::DefaultDatabaseFor(found, window.Get());
    EXPECT_TRUE(found.IsEmpty());
    found = database;
    XiDbContextImp::PreferredDatabaseFor(found, window.Get());
    EXPECT_TRUE(found.IsEmpty());
    // The switches of the outermost runtime context are absent here.
    EXPECT_FALSE(context->GetRootSwitch());
    EXPECT_EQ(context->GetSecondSwitch(), nullptr);
}

} // namespace
