// Converting an older schema on a real SQLite data source: what each
// dialect refuses before anything runs, the statements of dropped, rebuilt
// and changed tables, and the version written last.

#include <string>
#include <vector>

#include "db/core/conversion.h"
#include "db/core/progress_bar.h"
#include "db/odbc/odbc_table.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using namespace odbctest;

class RecordingProgress : public XiDbProgressBarImp {
public:
    bool IsCancelled() override { return false; }
    int32_t GetRange() override { return 0; }
    void SetRange(int32_t steps) override { calls.push_back("max " + std::to_string(steps)); }
    void SetPosition(int32_t position) override { calls.push_back("at " + std::to_string(position)); }
    void SetStep(int32_t step) override { calls.push_back("step " + std::to_string(step)); }
    void SetMessage(const XiString& text) override { calls.push_back(std::string("text ") + text.c_str()); }
    void SetTitle(const XiString&) override {}
    void SetCaption(const XiString&) override {}
    std::vector<std::string> calls;
};

const char* kItems = " Table{ Name( Items ) Field{ Name( K ) DataType( LongInt ) }"
                     " Field{ Name( Amount ) DataType( LongInt ) } Key{ Part( K ) } }";

class OdbcConversionTest : public OdbcTest {
protected:
    void TearDown() override {
        if (old.IsSet())
            (void)old->Close(false);
        old = XiHandle<XiDbODBCDatabaseImp>();
        OdbcTest::TearDown();
    }
    // Opens the old schema on the data source, then plans the conversion to
    // the new one and carries it out; the statements run are kept.
    bool Convert(int32_t dialect, const std::string& oldTables, const std::string& newTables) {
        MapSqlite(dialect == 2 || dialect == 4 ? 6 : dialect);
        old = FromDefinition(("Name( S ) Version( \"1\" )" + oldTables).c_str());
        if (!old->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) {
            ADD_FAILURE() << Error(*old);
            return false;
        }
        // Access and SQL Server texts over the SQLite driver, once open.
        if (dialect == 2 || dialect == 4) {
            ClearDriverSettings();
            old->SetDialect(dialect);
        }
        XiHandle<XiDbODBCDatabaseImp> target =
            FromDefinition(("Name( S ) Version( \"2\" )" + newTables).c_str());
        auto errors = XiMake<XiErrorGroupImp>(0);
        auto plan = XiMake<XiDbConversionImp>(XiHandle<XiDbConversionDefImp>(), XiDbDatabase(old.Get()),
                                              XiDbDatabase(target.Get()), XiError(errors));
        EXPECT_EQ(errors->GetErrorCount(), 0);
        old->SetDebug(true);
        TakeLog();
        const bool ok = old->ExecuteConversion(XiHandleBase(plan), XiHandle<XiDbDatabaseImp>(target.Get()),
                                               XiHandleBase(progress));
        log = TakeLog();
        return ok;
    }
    std::string Version() {
        return QueryText(old->GetConnection().connection, "SELECT version FROM QuorvantelInfo");
    }

    XiHandle<XiDbODBCDatabaseImp> old;
    XiHandle<RecordingProgress> progress = XiMake<RecordingProgress>();
    std::vector<std::string> log;
};

TEST_F(OdbcConversionTest, RefusedItemsChangeNothing) {
    struct Case {
        const char* name;
        int32_t dialect;
        std::string newTables;
        std::string error;
    } cases[] = {
        {"a changed field on Access", 2,
         " Table{ Name( Items ) Field{ Name( K ) DataType( LongInt ) } Field{ Name( Amount ) DataType( "
         "Double ) }"
         " Key{ Part( K ) } }",
         "210: conversion refused: field Amount of Items changed"},
        {"a field inserted before others", 6,
         " Table{ Name( Items ) Field{ Name( K ) DataType( LongInt ) } Field{ Name( New ) DataType( LongInt "
         ") }"
         " Field{ Name( Amount ) DataType( LongInt ) } Key{ Part( K ) } }",
         "210: conversion refused: field New of Items added before others"},
        {"SQL Server without its administration objects", 4,
         " Table{ Name( Items ) Field{ Name( K ) DataType( LongInt ) } Field{ Name( Amount ) DataType( "
         "LongInt ) }"
         " Field{ Name( New ) DataType( LongInt ) } Key{ Part( K ) } }",
         "210: conversion refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Folder() + "/lite.db");
        EXPECT_FALSE(Convert(c.dialect, kItems, c.newTables));
        EXPECT_EQ(Error(*old), c.error);
        EXPECT_TRUE(log.empty()) << testing::PrintToString(log);
        EXPECT_EQ(Version(), "1");
        (void)old->Close(false);
    }
}

TEST_F(OdbcConversionTest, AddedFieldsAreAlteredInAndTheVersionComesLast) {
    const std::string newTables =
        " Table{ Name( Items ) Field{ Name( K ) DataType( LongInt ) } Field{ Name( Amount ) DataType( "
        "LongInt ) }"
        " Field{ Name( Note ) DataType( VarString ) Length( 20 ) } Key{ Part( K ) } }";
    ASSERT_TRUE(Convert(6, kItems, newTables)) << Error(*old);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "ALTER TABLE \"Items\" ADD \"Note\" LONGVARCHAR");
    EXPECT_EQ(log.back(), "UPDATE \"QuorvantelInfo\" SET \"version\" = '2' WHERE \"id\" = 1");
    EXPECT_EQ(Version(), "2");
    EXPECT_EQ(QueryText(old->GetConnection().connection, "SELECT COUNT(Note) FROM Items"), "0");
    EXPECT_EQ(progress->calls, (std::vector<std::string>{"at 0", "step 1", "max 1", "text Items", "at 1"}));
}

TEST_F(OdbcConversionTest, DroppedAndRebuiltTablesAreDroppedByTheirKind) {
    const std::string oldTables =
        std::string(kItems) + " Table{ Name( Gone ) Field{ Name( K ) DataType( LongInt ) } Key{ Part( K ) } }"
                              " Table{ Name( Made ) Field{ Name( K ) DataType( LongInt ) } Key{ Part( K ) }"
                              " ViewText( \"create  view Made AS SELECT K FROM Items\" ) }";
    const std::string newTables =
        std::string(kItems) + " Table{ Name( Made ) Field{ Name( K ) DataType( LongInt ) } Key{ Part( K ) }"
                              " ViewText( \"CREATE VIEW Made AS SELECT K, Amount FROM Items\" ) }";
    ASSERT_TRUE(Convert(6, oldTables, newTables)) << Error(*old) << testing::PrintToString(log);
    EXPECT_EQ(log,
              (std::vector<std::string>{"DROP TABLE \"Gone\"", "DROP VIEW \"Made\"",
                                        "UPDATE \"QuorvantelInfo\" SET \"version\" = '2' WHERE \"id\" = 1"}));
    EXPECT_EQ(QueryText(old->GetConnection().connection, "SELECT COUNT(*) FROM Gone"), "<error>");
}

} // namespace
