// An editable import into a table of an SQL database: a real SQLite file
// through unixODBC, with the driver and the data source of the test's own in
// its temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/rules/impexp/import_root.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "runtime/data/editable_import.h"
#include "runtime/data/editing_window.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/data/editable_import_support.h"
// The SQL headers come last: their names clash with the window types'.
#include "db/odbc/odbc_database.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using editimporttest::EditingOf;
using editimporttest::ForgetImports;
using editimporttest::RegisterImports;
using editimporttest::Rows;
using editimporttest::Schema;

class EditableImportOdbcTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ODBC_REQUIRE(odbctest::HaveDriver("libsqlite3odbc.so"), "the SQLite ODBC driver");
        odbctest::UseLiteDataSource(folder_);
        RegisterODBCDatabase(kXiDbTypeOdbc);
        RegisterImports();
        XiCvEditingImportDefinitionImp::SetWindowOpener(+[](XiCvEditingImportDefinitionImp&) { return 0; });
        shop = DefineDatabase("Name( Shop ) Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) }"
                              " Field { Name( Label ) DataType( VarString ) Length( 40 ) AllowNull( TRUE ) }"
                              " Field { Name( Price ) DataType( LongInt ) AllowNull( TRUE ) }"
                              " Key { Part( Id ) } }",
                              dbtest::DatabaseSchema(), kXiDbTypeOdbc, true);
        ASSERT_TRUE(shop.IsSet());
        static_cast<XiDbODBCDatabaseImp*>(shop.Get())->SetDialect(6);
        ASSERT_TRUE(shop->Open(XiString("lite"), XiString("qn"), XiString(), XiString()))
            << shop->GetErrorReceiver()->GetMessage().c_str();
        GetWorkDatabaseOf(work, &Root());
        ASSERT_TRUE(work.IsSet());
    }
    void TearDown() override {
        root.Reset();
        ForgetImports();
        if (shop.IsSet() && shop->IsOpen())
            (void)shop->Close(true);
        shop.Reset();
        work.Reset();
        RuntimeTest::TearDown();
    }
    // The import of Id, Label and Price of each line into Items, through
    // the work table WorkItems, without validation.
    bool Run(const std::string& bytes) {
        XiResource reader = dbtest::ReaderOf(
            "Definition { Name( Items ) Validate( FALSE ) " + EditingOf("Items", "WorkItems") +
                "  Repeat { Record { Table( Items ) End( Line ) Field { Name( Id ) } Field { Name( Label ) }"
                " Field { Name( Price ) } } } }\n",
            Schema(), XiResVariableContext(&Root()), errors);
        root = XiMake<XiDbImportImp>(shop, XiHandleBase(), *reader, XiResVariableContext(&Root()));
        root->SetErrorReceiver(XiMake<XiErrorGroupImp>(0));
        const std::string path = folder_ + "/in.txt";
        std::ofstream(path, std::ios::binary) << bytes;
        return root->Run(XiString("Items"), XiString(path.c_str()), XiDbProgressBar(), kImportInsertOnly);
    }
    XiDbTable Table(XiDbDatabaseImp& database, const char* name) {
        XiDbTable table;
        database.FindTable(table, XiString(name));
        EXPECT_TRUE(table.IsSet()) << name;
        return table;
    }

    XiDbDatabase shop;
    XiDbDatabase work;
    XiHandle<XiDbImportImp> root;
};

// A row whose insert the server takes but whose commit it refuses (a
// deferred foreign key, checked only at COMMIT) is not transferred: it stays
// in the work table with the rows after it, and the run answers false.
TEST_F(EditableImportOdbcTest, ARowWhoseCommitTheServerRefusesStaysInTheWorkTable) {
    for (const char* statement :
         {"PRAGMA foreign_keys = ON", "DROP TABLE Items", "CREATE TABLE Prices (P INTEGER PRIMARY KEY)",
          "INSERT INTO Prices VALUES (10), (30)",
          "CREATE TABLE Items (Id INTEGER PRIMARY KEY, Label VARCHAR(40), Price INTEGER REFERENCES Prices(P)"
          " DEFERRABLE INITIALLY DEFERRED)"})
        ASSERT_TRUE(shop->ExecuteStatement(XiString(statement))) << statement;

    EXPECT_FALSE(Run("1,one,10\n2,two,99\n3,three,30\n")) << "no price 99";
    EXPECT_EQ(Rows(*Table(*shop, "Items")), (std::vector<std::string>{"1|one|10"}));
    const std::vector<std::string> left = Rows(*Table(*work, "WorkItems"));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].substr(0, 9), "2|two|99|") << left[0];
    EXPECT_EQ(left[1].substr(0, 11), "3|three|30|") << left[1];
}

} // namespace
