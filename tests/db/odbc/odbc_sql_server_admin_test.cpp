// SQL Server's schema conversion through its administration objects,
// against a session that records every call (the platform has none of its
// own): the order of the passes, the values given, and the defaults of
// added columns.

#include <string>
#include <vector>

#include "db/core/conversion.h"
#include "db/odbc/odbc_table.h"
#include "db/odbc/sql_server_admin.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using namespace odbctest;

// Text arguments go into the log bare, with no quotes added, so quotes seen in an expected call
// belong to the value itself: "#5 Text('F')" means the session was given 'F' with its quotes.
// Numbers are written in decimal.
std::string Text(const XiDbAdminArg& arg) {
    return arg.kind == XiDbAdminArg::Kind::kText ? arg.text.c_str() : std::to_string(arg.number);
}

// Create and Item draw their object numbers from one counter, and each logged call starts with the
// number of the object it acts on. A test can so follow one object through the log: "#4
// Name(Flag)" is said to the object that "new Column #4" handed out. Each call that returns a
// status returns 0, so a conversion is not stopped by the session.
class RecordingSession : public XiDbSqlServerAdminSession {
public:
    // The vector is the fixture's and is held by reference, so it must outlive the session.
    explicit RecordingSession(std::vector<std::string>& calls) : calls_(calls) {}
    int32_t Create(const char* objectClass, int32_t& out) override {
        out = ++last_;
        calls_.push_back(std::string("new ") + objectClass + " #" + std::to_string(out));
        return 0;
    }
    int32_t Item(int32_t object, const char* collection, const XiString& name, int32_t& out) override {
        out = ++last_;
        calls_.push_back("#" + std::to_string(object) + " " + collection + "[" + name.c_str() + "] #" +
                         std::to_string(out));
        return 0;
    }
    int32_t Invoke(int32_t object, const char* member, const std::vector<XiDbAdminArg>& args) override {
        std::string call = "#" + std::to_string(object) + " " + member + "(";
        for (size_t i = 0; i < args.size(); ++i)
            call += (i ? "," : "") + Text(args[i]);
        calls_.push_back(call + ")");
        return 0;
    }
    int32_t Add(int32_t object, const char* collection, int32_t member) override {
        calls_.push_back("#" + std::to_string(object) + " " + collection + ".Add #" + std::to_string(member));
        return 0;
    }
    int32_t Remove(int32_t object, const char* collection, const XiString& name) override {
        calls_.push_back("#" + std::to_string(object) + " " + collection + ".Remove " + name.c_str());
        return 0;
    }
    // Releases leave no trace, so the expected lists neither show nor check when objects are let
    // go.
    void Release(int32_t) override {}
    bool LastError(XiString&) override { return false; }

private:
    std::vector<std::string>& calls_;
    // Raised before use, so a session's first object is #1. A new session counts from the start
    // again.
    int32_t last_ = 0;
};

// The one table of the old schema, against which each test's new schema is compared. The leading
// space lets it be appended directly to the database's own properties.
const char* kItems = " Table{ Name( Items ) Field{ Name( K ) DataType( LongInt ) } Key{ Part( K ) } }";

class SqlServerAdminTest : public OdbcTest {
protected:
    void SetUp() override {
        OdbcTest::SetUp();
        // Every session made by this factory appends to the same list. The lambda holds the
        // fixture's pointer, which is why TearDown takes the factory away again.
        XiDbSetSqlServerAdministration([this] { return std::make_unique<RecordingSession>(calls); });
    }
    void TearDown() override {
        XiDbSetSqlServerAdministration(nullptr);
        if (old.IsSet())
            (void)old->Close(false);
        // Members are destroyed only after TearDown has returned, so the handle is emptied here to
        // let go of the database before the base fixture cleans up.
        old = XiHandle<XiDbODBCDatabaseImp>();
        OdbcTest::TearDown();
    }
    // The SQLite driver counted as SQL Server's; the old schema opened on it.
    bool Convert(const std::string& newTables) {
        MapSqlite(4);
        old = FromDefinition((std::string("Name( S ) Version( \"1\" )") + kItems).c_str());
        if (!old->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) {
            // Two tests expect Convert to return false. Without a recorded failure they would take
            // a failed Open for the refused conversion they are waiting for.
            ADD_FAILURE() << Error(*old);
            return false;
        }
        old->SetDebug(true);
        // Throws away what was logged up to here, so that log holds the conversion's statements
        // alone.
        TakeLog();
        // The target is never opened. It only supplies the new definition, and the changes are run
        // on old's connection.
        XiHandle<XiDbODBCDatabaseImp> target =
            FromDefinition(("Name( S ) Version( \"2\" )" + newTables).c_str());
        auto plan =
            XiMake<XiDbConversionImp>(XiHandle<XiDbConversionDefImp>(), XiDbDatabase(old.Get()),
                                      XiDbDatabase(target.Get()), XiError(XiMake<XiErrorGroupImp>(0)));
        const bool ok = old->ExecuteConversion(XiHandleBase(plan), XiHandle<XiDbDatabaseImp>(target.Get()),
                                               XiHandleBase());
        // Taken whether or not the conversion succeeded, because the primary key test reads the
        // statements of one that fails.
        log = TakeLog();
        return ok;
    }

    std::vector<std::string> calls;
    XiHandle<XiDbODBCDatabaseImp> old;
    std::vector<std::string> log; // the statements run through ODBC
};

TEST_F(SqlServerAdminTest, AddedColumnsTakeDefaultsByTypeInTheFirstPassOnly) {
    // K is the same in both schemas and so appears in no call. Flag, Count and Day refuse nulls
    // and need a default for rows already there; Maybe allows nulls and gets none.
    ASSERT_TRUE(Convert(" Table{ Name( Items ) Field{ Name( K ) DataType( LongInt ) }"
                        " Field{ Name( Flag ) DataType( Boolean ) AllowNull( False ) }"
                        " Field{ Name( Count ) DataType( LongInt ) AllowNull( False ) }"
                        " Field{ Name( Day ) DataType( Date ) AllowNull( False ) }"
                        " Field{ Name( Maybe ) DataType( LongInt ) } Key{ Part( K ) } }"))
        << Error(*old);
    // A default is an object of its own, fetched from its column, so it uses up a number: Flag is
    // #4 with default #5, which makes Count #6. Maybe, #10, has no such fetch. Of the three passes
    // only the first ends in DoAlter; the other two are opened and cancelled.
    const std::vector<std::string> expected = {
        "new SQLServer #1", "#1 Connect(alpha,qn,)", "#1 Databases[lite] #2", "#2 Tables[Items] #3",
        "#3 BeginAlter()",
        // Each added column: name, type, nulls, and a default when it
        // takes no nulls.
        "new Column #4", "#4 Name(Flag)", "#4 Datatype(char)", "#4 Length(1)", "#4 AllowNulls(0)",
        "#4 [DRIDefault] #5", "#5 Text('F')", "#3 Columns.Add #4", "new Column #6", "#6 Name(Count)",
        "#6 Datatype(int)", "#6 AllowNulls(0)", "#6 [DRIDefault] #7", "#7 Text(0)", "#3 Columns.Add #6",
        "new Column #8", "#8 Name(Day)", "#8 Datatype(datetime)", "#8 AllowNulls(0)", "#8 [DRIDefault] #9",
        "#9 Text('')", "#3 Columns.Add #8", "new Column #10", "#10 Name(Maybe)", "#10 Datatype(int)",
        "#10 AllowNulls(1)", "#3 Columns.Add #10", "#3 DoAlter()",
        // Nothing to remove or add afterwards.
        "#3 BeginAlter()", "#3 CancelAlter()", "#3 BeginAlter()", "#3 CancelAlter()"};
    EXPECT_EQ(calls, expected);
}

TEST_F(SqlServerAdminTest, AKeyFieldOfAnotherTypeTakesThePrimaryKeyDownAndPutsItBack) {
    // SQLite cannot add the constraint back; SQL Server runs the same text.
    EXPECT_FALSE(Convert(" Table{ Name( Items ) Field{ Name( K ) DataType( ShortInt ) } Key{ Part( K ) } }"));
    // The existing column is fetched as #4 and altered in place. Unlike an added column it is
    // given no default, although it takes no nulls.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "new SQLServer #1", "#1 Connect(alpha,qn,)", "#1 Databases[lite] #2",
                         "#2 Tables[Items] #3", "#3 BeginAlter()",
                         // Taking the key away commits the pass so far.
                         "#3 Keys.Remove ItemsPrimaryKey", "#3 DoAlter()", "#3 BeginAlter()",
                         "#3 Columns[K] #4", "#4 AlterDataType(smallint,-1,-1,-1)", "#4 AllowNulls(0)"}));
    // Has to stop the test when the log is empty, since front() on an empty vector is undefined.
    // The statement shows that the key is put back through ODBC and not through the administration
    // objects.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "ALTER TABLE \"Items\" ADD  CONSTRAINT ItemsPrimaryKey PRIMARY KEY(\"K\")");
}

TEST_F(SqlServerAdminTest, ADroppedTableIsRemovedByItsServerName) {
    // Items goes, Other comes in: a drop of the old table.
    ASSERT_TRUE(Convert(" Table{ Name( Other ) Field{ Name( K ) DataType( LongInt ) } Key{ Part( K ) } }"))
        << Error(*old);
    // The old table is removed by name from the database's collection without being fetched first.
    // Nothing about Other is recorded here, so its creation does not pass through the session.
    EXPECT_EQ(calls, (std::vector<std::string>{"new SQLServer #1", "#1 Connect(alpha,qn,)",
                                               "#1 Databases[lite] #2", "#2 Tables.Remove Items"}));
}

TEST_F(SqlServerAdminTest, WithoutTheObjectsNothingIsChanged) {
    XiDbSetSqlServerAdministration(nullptr);
    // Adding a nullable column is a change the first test carries out, so the refusal comes from
    // the missing administration and not from the schema.
    EXPECT_FALSE(Convert(" Table{ Name( Items ) Field{ Name( K ) DataType( LongInt ) }"
                         " Field{ Name( Maybe ) DataType( LongInt ) } Key{ Part( K ) } }"));
    EXPECT_EQ(Error(*old), "210: conversion refused");
    EXPECT_TRUE(calls.empty());
}

} // namespace
