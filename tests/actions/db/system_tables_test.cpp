#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/db/system_tables.h"
#include "db/core/database.h"
#include "db/core/row.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

class SystemTablesTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        saved = GetContextHooks();
        RegisterSystemTables();
    }
    void TearDown() override {
        SetContextHooks(saved);
        RuntimeTest::TearDown();
    }
    XiCvContextHooks saved;
};

TEST_F(SystemTablesTest, TheSystemDatabasesHoldTheirTablesHiddenEmptyAndClosedToChanges) {
    Root().CreateSystemDatabase();
    Root().CreateServerSystemDatabase();
    const struct {
        const char* database;
        std::vector<std::string> tables;
    } expected[] = {
        {"QNSystem",
         {"DatabaseSchemas", "DatabaseTables", "DatabaseFields", "DatabasePrimaryKeys", "DatabaseIndexes",
          "DatabaseForeignKeys", "Resources"}},
        {"QNServerSystem", {"Connections"}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.database);
        XiDbDatabaseImp* database = Root().FindDatabase(XiString(e.database));
        ASSERT_NE(database, nullptr);
        std::vector<std::string> names;
        for (int32_t i = 0; i < database->GetTableCount(); ++i) {
            XiDbTableImp* table = database->TableAt(i);
            names.emplace_back(table->GetName().c_str());
            ASSERT_NE(dynamic_cast<XiCvSystemTableImp*>(table), nullptr);
            EXPECT_TRUE(table->IsHidden());
            EXPECT_EQ(table->GetRecordCount(), 0);
            auto errors = XiMake<XiErrorGroupImp>(0);
            table->SetErrorReceiver(XiError(errors));
            XiDbRowImp row(*table);
            EXPECT_FALSE(table->InsertPhysical(row, false));
            EXPECT_FALSE(table->DeleteAll());
            ASSERT_EQ(errors->GetErrorCount(), 2);
            EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), 214);
        }
        EXPECT_EQ(names, e.tables);
    }
}

} // namespace
