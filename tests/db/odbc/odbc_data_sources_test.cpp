// The machine's data sources listed into a table, and a file database's
// data source removed (read back from the settings files, which the driver
// manager of this process may have cached).

#include <string>
#include <vector>

#include "db/core/memory_table.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using namespace odbctest;

class DataSourceTest : public OdbcTest {
protected:
    // A memory table of one text column to list into.
    static XiHandle<XiDbMemoryTableImp> NameTable() {
        auto table = XiMake<XiDbMemoryTableImp>(XiString("Sources"), nullptr, false);
        XiDbField name(new XiDbFieldImp(XiString("Name"), XiMake<XiValueTypeImp>(kXiTypeVarString)));
        EXPECT_TRUE(table->AddField(name, true));
        XiDbKey key(new XiDbKeyImp(XiString("Primary"), false));
        key->AddField(XiMake<XiDbIndexFieldImp>(name, false));
        EXPECT_TRUE(table->AddKey(key));
        return table;
    }
    static std::vector<std::string> Names(XiDbTableImp& table) {
        std::vector<std::string> names;
        XiDbRange range;
        auto group = XiMake<XiDbRowGroupImp>(table);
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
            names.emplace_back(group->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str());
        return names;
    }
};

TEST_F(DataSourceTest, WithoutAnEnvironmentTheTableIsEmptiedAndNothingListed) {
    auto table = NameTable();
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    if (XiDbODBCDriverManager::GetEnvironment() != SQL_NULL_HENV)
        GTEST_SKIP() << "an environment of an earlier test of this process is still there";
    EXPECT_TRUE(db->ListTables(XiHandleBase(table)));
    EXPECT_TRUE(Names(*table).empty());
}

TEST_F(DataSourceTest, ListingEndsAtANameThatDoesNotFit) {
    // unixODBC lists the user's sources in file order, then the system's.
    WriteFile(UserIni(), OdbcEnvironment::UserDataSources() +
                             "[a_data_source_name_of_thirty_two]\nDriver=SQLite3\n"
                             "Database=" +
                             Folder() +
                             "/x.db\n\n[after]\n"
                             "Driver=SQLite3\nDatabase=" +
                             Folder() + "/y.db\n");
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
    auto table = NameTable();
    ASSERT_TRUE(db->ListTables(XiHandleBase(table)));
    // The table keeps its rows in key order.
    EXPECT_EQ(Names(*table), (std::vector<std::string>{"both", "lite", "litefk", "noserver", "sales.mdb"}));
    // A second listing replaces the first.
    ASSERT_TRUE(db->ListTables(XiHandleBase(table)));
    EXPECT_EQ(Names(*table).size(), 5u);
    EXPECT_TRUE(db->Close(false));
}

// Each case adds its data sources before the driver manager of the process
// looks them up, and reads the settings back from the file.
struct UnregisterCase {
    int32_t dialect;
    bool removed;
    const char* gone; // the section no longer in the settings
};

class UnregisterTest : public DataSourceTest, public testing::WithParamInterface<UnregisterCase> {};

TEST_P(UnregisterTest, RemovesTheDataSourceNamedAfterThePath) {
    const UnregisterCase& c = GetParam();
    WriteFile(UserIni(),
              OdbcEnvironment::UserDataSources() + "[orders]\nDriver=SQLite3\nDatabase=" + Folder() +
                  "/orders.db\n\n[orders.mdb]\nDriver=SQLite3\nDatabase=" + Folder() + "/o.db\n\n");
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    if (c.dialect == 4) {
        db->SetDialect(4);
    } else {
        MapSqlite(c.dialect);
        ASSERT_TRUE(db->Open(XiString("orders"), XiString("qn"), XiString(), XiString())) << Error(*db);
    }
    EXPECT_EQ(db->Unregister(), c.removed);
    EXPECT_FALSE(db->IsOpen());
    const std::string after = ReadFile(UserIni());
    if (c.gone) {
        EXPECT_EQ(after.find(c.gone), std::string::npos) << after;
    }
    const int kept =
        (after.find("[orders]") != std::string::npos) + (after.find("[orders.mdb]") != std::string::npos);
    EXPECT_EQ(kept, c.gone ? 1 : 2) << after;
    EXPECT_NE(after.find("[lite]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ByDialect, UnregisterTest,
                         testing::Values(UnregisterCase{6, true, "[orders]"},
                                         // Access names its sources after the file.
                                         UnregisterCase{2, true, "[orders.mdb]"},
                                         // SQL Server's sources are not the project's.
                                         UnregisterCase{4, false, nullptr}),
                         [](const testing::TestParamInfo<UnregisterCase>& info) {
                             return "Dialect" + std::to_string(info.param.dialect);
                         });

} // namespace
