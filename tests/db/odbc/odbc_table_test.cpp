// ODBC tables on a real SQLite data source: created by the table check,
// written through the record operations, read back through bound columns,
// numbered from the sequence table, and checked again on reopening.

#include <string>
#include <vector>

#include "core/blob.h"
#include "core/date_time.h"
#include "db/core/domain.h"
#include "db/core/row.h"
#include "db/odbc/odbc_table.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using namespace odbctest;

// Writes through a temporary copy of the column's XiValue. The tests count on that copy sharing
// its value with the column, so the assignment shows up in the row itself and not just in the
// temporary.
void Set(XiDbRowImp& row, int32_t column, const XiValue& value) {
    XiValue(row.ColumnAt(column)->GetValue()).AssignValue(value);
}

// The part must lie whole within one logged line; text split over two lines is not found. An empty
// log gives false for any part.
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Holds one database at a time and the log of its last Open. The data source outlives the database
// object within a test, so a test can open a definition, change the tables by SQL and open another
// definition over them.
class OdbcTableTest : public OdbcTest {
protected:
    // Closes the connection and drops the handle before the base fixture cleans up. A test that
    // never opened a definition leaves db unset, hence the check.
    void TearDown() override {
        if (db.IsSet())
            (void)db->Close(false);
        db = XiHandle<XiDbODBCDatabaseImp>();
        OdbcTest::TearDown();
    }

    // Opens the definition's database on the SQLite data source with the
    // statement log on; the log of the Open is kept in opened.
    bool OpenDefinition(const std::string& tables) {
        // A test may call this several times; the earlier database is closed before its handle is
        // replaced. Tables it created stay in the data source, which the reopening tests rely on.
        if (db.IsSet())
            (void)db->Close(false);
        // The database is called S, and Open below is given "qn". Both return in the messages of
        // the table check, where a column is written as "S.qn.L.S": database, qn, table, column.
        db = FromDefinition(("Name( S ) " + tables).c_str());
        db->SetDebug(true);
        // Throws away lines logged so far, so that opened holds what this Open wrote and nothing
        // from an earlier step.
        TakeLog();
        const bool ok = db->Open(XiString("lite"), XiString("qn"), XiString(), XiString());
        // Taken whether or not Open succeeded, because several tests expect a failing open and
        // then look in the log for its reason.
        opened = TakeLog();
        return ok;
    }
    // Returns null for a name the definition lacks. The pointer does not own the table: it is good
    // only while db holds the same database, so fetch it again after OpenDefinition. The cast
    // relies on db being an ODBC database, whose tables are ODBC tables.
    XiDbODBCTableImp* Table(const char* name) const {
        XiDbTable table;
        db->FindTable(table, XiString(name));
        return table.IsSet() ? static_cast<XiDbODBCTableImp*>(table.Get()) : nullptr;
    }
    // Runs one insert in its own transaction. EndTransaction stands first in the final condition
    // so that the transaction is ended even when the insert failed; with the operands swapped, a
    // failed insert would leave it open and disturb the next BeginTransaction. With keep false, a
    // key given for a sequential table is replaced by the next number.
    bool Insert(XiDbTableImp& table, XiDbRowImp& row, bool keep = false) {
        if (!db->BeginTransaction(false))
            return false;
        const bool ok = table.InsertRecord(row, keep);
        return db->EndTransaction(true) && ok;
    }
    // Reads over the database's own connection but past the table classes, so a mistake made alike
    // in writing and reading a record cannot hide itself.
    std::string Query(const char* sql) { return QueryText(db->GetConnection().connection, sql); }

    // Unset until the first OpenDefinition; the test that needs an option set before Open assigns
    // it directly.
    XiHandle<XiDbODBCDatabaseImp> db;
    std::vector<std::string> opened;
};

// One field for each kind of column the test follows. Title forbids nulls and K is the key, so
// both become NOT NULL; the VarString of length 0 becomes a long text column instead of one with a
// length.
const char* kNotes =
    "Table{ Name( Notes ) Field{ Name( K ) DataType( LongInt ) }"
    " Field{ Name( Title ) DataType( String ) Length( 10 ) AllowNull( False ) }"
    " Field{ Name( Body ) DataType( VarString ) Length( 0 ) } Field{ Name( Flag ) DataType( Boolean ) }"
    " Field{ Name( Day ) DataType( Date ) } Field{ Name( Data ) DataType( Binary ) }"
    " Key{ Part( K ) } Index{ Name( ByTitle ) Part( Title ) } }";

// Takes one record through its whole life: create, insert, find by key, update, delete, reopen.
// Later steps need the state left by earlier ones, so most preconditions are ASSERTs that stop the
// test.
TEST_F(OdbcTableTest, CreatedTableIsWrittenReadBackAndPassesItsOwnCheck) {
    MapSqlite(7); // a dialect with a Binary column type
    ASSERT_TRUE(OpenDefinition(kNotes)) << Error(*db) << testing::PrintToString(opened);
    EXPECT_TRUE(Contains(opened, "CREATE TABLE \"Notes\" (\"K\" INTEGER NOT NULL,\"Title\" CHAR(10) NOT NULL,"
                                 "\"Body\" LONG VARCHAR,\"Flag\" CHAR(1),\"Day\" DATE,\"Data\" image,"
                                 "PRIMARY KEY(\"K\"))"))
        << testing::PrintToString(opened);
    // The index is a statement of its own, apart from the CREATE TABLE, which carries only the
    // primary key.
    EXPECT_TRUE(Contains(opened, "CREATE INDEX \"ByTitle\" ON \"Notes\" (\"Title\")"));
    XiDbODBCTableImp* notes = Table("Notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->SqlText().GetQualifier().IsEmpty()); // SQLite names no schema

    XiDbRowImp row(*notes);
    Set(row, 0, XiValue(int32_t{1}));
    // The quote has to be doubled in an SQL literal and must come back single.
    Set(row, 1, XiValue("O'Brien"));
    Set(row, 2, XiValue("a\\b"));
    Set(row, 3, XiValue(true));
    // 29 February exists only in a leap year, so a date that is rebuilt wrongly on the way is
    // likely to show.
    auto day = XiMake<XiDateTimeImp>();
    day->SetYear(2024);
    day->SetMonth(2);
    day->SetDay(29);
    Set(row, 4, XiValue(day));
    // Byte i is i * 7 modulo 256. As 7 is odd, the sequence passes through all 256 byte values
    // before it repeats, zeros and quote characters included, so a transfer that stops at a zero
    // byte or alters some character fails the comparison below.
    std::string bytes(3000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    XiValue binary(XiMake<XiValueTypeImp>(kXiTypeBinary));
    binary->SetBlob(XiMake<XiBlobImp>(3000u, bytes.data()));
    Set(row, 5, binary);
    ASSERT_TRUE(Insert(*notes, row)) << notes->GetErrorReceiver()->GetMessage().c_str();
    EXPECT_EQ(notes->GetRecordCount(), 1);
    // The backslash is stored once, so a key condition over it finds it.
    EXPECT_EQ(Query("SELECT K FROM Notes WHERE Body = 'a\\b'"), "1");

    // Only the key column is filled in; the search goes by the primary key, which is index 0 of
    // this table.
    XiDbRowImp key(*notes);
    Set(key, 0, XiValue(int32_t{1}));
    XiDbRowImp read(*notes);
    XiDbIndex primary;
    notes->GetIndex(primary, 0);
    ASSERT_TRUE(notes->FindRecord(primary, key, read, XiHandleBase()))
        << notes->GetErrorReceiver()->GetMessage().c_str();
    EXPECT_EQ(read.ColumnAt(0)->GetValue().AsLongInt(), 1);
    EXPECT_STREQ(read.ColumnAt(1)->GetValue().AsString().c_str(), "O'Brien");
    EXPECT_STREQ(read.ColumnAt(2)->GetValue().AsString().c_str(), "a\\b");
    EXPECT_TRUE(read.ColumnAt(3)->GetValue().AsBoolean());
    XiHandle<XiDateTimeImp> readDay = read.ColumnAt(4)->GetValue()->GetDateTime();
    ASSERT_TRUE(readDay.IsSet());
    // Packs the date into one number for a single comparison: 2024 * 10000 + 2 * 100 + 29 =
    // 20240229.
    EXPECT_EQ(readDay->GetYear() * 10000 + readDay->GetMonth() * 100 + readDay->GetDay(), 20240229);
    XiHandle<XiBlobImp> blob = read.ColumnAt(5)->GetValue()->GetBlob();
    ASSERT_TRUE(blob.IsSet());
    ASSERT_EQ(blob->GetSize(), 3000u);
    // The length is passed explicitly because the data contains zero bytes; a string built from
    // the bare pointer would end at the first byte, which is zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->GetData()), 3000), bytes);

    // Update one column, then delete: the row is named by its key.
    XiDbRowImp changed(read);
    // Gives changed the same value as read in each column, so that after the next Set the two rows
    // differ in Title alone. UpdateRecord takes the old and the new row, and the expected
    // statement sets just the column that differs.
    for (int32_t i = 0; i < read.GetColumnCount(); ++i)
        Set(changed, i, read.ColumnAt(i)->GetValue());
    Set(changed, 1, XiValue("x'y"));
    db->SetDebug(true);
    // Empties the log, so that the UPDATE looked for below can only come from this transaction.
    TakeLog();
    ASSERT_TRUE(db->BeginTransaction(false));
    ASSERT_TRUE(notes->UpdateRecord(read, changed)) << notes->GetErrorReceiver()->GetMessage().c_str();
    ASSERT_TRUE(db->EndTransaction(true));
    EXPECT_TRUE(Contains(TakeLog(), "UPDATE \"Notes\" SET \"Title\"='x''y' WHERE \"K\"=1"));
    EXPECT_EQ(Query("SELECT Title FROM Notes"), "x'y");
    ASSERT_TRUE(db->BeginTransaction(false));
    // The update left K at 1, so changed still names the stored row by its key.
    ASSERT_TRUE(notes->DeleteRecord(changed, XiHandleBase()));
    ASSERT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(notes->GetRecordCount(), 0);

    // Reopened, the table our CREATE made passes the check unchanged.
    ASSERT_TRUE(OpenDefinition(kNotes)) << Error(*db);
    EXPECT_FALSE(Contains(opened, "CREATE TABLE")) << testing::PrintToString(opened);
    // Back-end columns are counted from 1 and fields from 0. The created table has its columns in
    // field order, so field 0 maps to column 1 and field 5 to column 6.
    for (int32_t i = 0; i < Table("Notes")->GetFieldCount(); ++i)
        EXPECT_EQ(Table("Notes")->FieldAt(i)->GetBackEndColumn(), i + 1);
}

// The row of an access row names its columns "Row.Field"; an update through
// it still names the table's columns, and reaches the stored record.
TEST_F(OdbcTableTest, AnUpdateThroughAnAccessRowNamesTheTablesColumns) {
    ASSERT_TRUE(
        OpenDefinition("Table{ Name( Pets ) Field{ Name( K ) DataType( LongInt ) }"
                       " Field{ Name( Kind ) DataType( VarString ) Length( 20 ) } Key{ Part( K ) } }"))
        << Error(*db);
    XiDbODBCTableImp* pets = Table("Pets");
    ASSERT_NE(pets, nullptr);
    XiDbRowImp row(*pets);
    Set(row, 0, XiValue(int32_t{3}));
    Set(row, 1, XiValue("cat"));
    ASSERT_TRUE(Insert(*pets, row, true)) << pets->GetErrorReceiver()->GetMessage().c_str();

    auto pet = XiMake<XiDbAccessRowImp>(XiString("Pet"), *pets);
    // Brings over the values but not the names: the access row keeps "Pet.Kind", as the next line
    // confirms. The UPDATE must therefore take its column names from the table's fields.
    pet->GetRow()->CopyValuesFrom(row);
    ASSERT_STREQ(pet->GetRow()->ColumnAt(1)->GetName().c_str(), "Pet.Kind");
    Set(*pet->GetRow(), 1, XiValue("dog"));
    ASSERT_TRUE(db->BeginTransaction(false));
    // The result is kept and checked only after EndTransaction, so a failed update does not leave
    // the transaction open.
    const bool updated = pets->UpdateRecord(row, *pet->GetRow());
    ASSERT_TRUE(db->EndTransaction(true));
    EXPECT_TRUE(updated) << pets->GetErrorReceiver()->GetMessage().c_str();
    EXPECT_EQ(Query("SELECT Kind FROM Pets WHERE K = 3"), "dog");
}

// Covers how the sequence row comes into being, counts on, and follows keys given by the caller.
// The steps share one table and build on each other, so their order matters.
TEST_F(OdbcTableTest, SequenceNumbersGoOnAfterTheHighestKey) {
    const char* seq =
        "Table{ Name( Seq ) Field{ Name( K ) DataType( LongInt ) }"
        " Field{ Name( V ) DataType( VarString ) Length( 10 ) } Key{ Part( K ) Sequential( True ) } }";
    ASSERT_TRUE(OpenDefinition(seq)) << Error(*db);
    // These rows go in by plain SQL, past InsertRecord, so no sequence row exists for them yet.
    // The first numbered insert has to start from the highest stored key: 41 gives 42.
    for (int i = 1; i <= 41; ++i)
        ASSERT_TRUE(db->ExecuteStatement(
            XiString(("INSERT INTO Seq VALUES (" + std::to_string(i) + ", 'old')").c_str())));
    XiDbODBCTableImp* table = Table("Seq");
    // One insert: the key offered, whether it is to be kept, the key the row must end up with and
    // the last number the sequence table must then hold.
    struct Step {
        const char* name;
        int32_t given; // 0: none
        bool keep;
        int32_t key; // the key the row gets
        const char* last;
    };
    // The stored number only rises. Key 10 lies below 43 and leaves it alone; key 100 lifts it to
    // 100; the last step offers 7 without keep, so 7 is ignored and the row gets 100 + 1 = 101.
    const Step steps[] = {
        {"first insert creates the sequence row", 0, false, 42, "42"},
        {"next insert counts on", 0, false, 43, "43"},
        {"a lower given key leaves the row", 10, true, 10, "43"},
        {"a higher given key raises the row", 100, true, 100, "100"},
        {"a given key without keep is numbered", 7, false, 101, "101"},
    };
    // (The rows 1..41 hold keys up to 41; 10 is taken away first.)
    ASSERT_TRUE(db->ExecuteStatement(XiString("DELETE FROM Seq WHERE K = 10")));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        XiDbRowImp row(*table);
        // A step with no given key leaves the key column of the new row untouched, so the number
        // has to come from the sequence.
        if (s.given)
            Set(row, 0, XiValue(s.given));
        Set(row, 1, XiValue("new"));
        ASSERT_TRUE(Insert(*table, row, s.keep)) << table->GetErrorReceiver()->GetMessage().c_str();
        // InsertRecord writes the assigned number back into the caller's row, which is how a
        // caller learns the new key.
        EXPECT_EQ(row.ColumnAt(0)->GetValue().AsLongInt(), s.key);
        EXPECT_EQ(Query("SELECT last_seq FROM QuorvantelSequence WHERE table_name = 'Seq'"), s.last);
    }
    // 41 rows, less the deleted key 10, plus the five inserted by the steps: 45.
    EXPECT_EQ(Query("SELECT count(*) FROM Seq"), "45");
}

TEST_F(OdbcTableTest, FailingIndexDropsTheNewTableAgain) {
    // SQLite's index names are the database's: the second "ByX" fails.
    const std::string a = "Table{ Name( A ) Field{ Name( K ) DataType( LongInt ) } Key{ Part( K ) }"
                          " Index{ Name( ByX ) Part( K ) } }";
    const std::string b = "Table{ Name( B ) Field{ Name( K ) DataType( LongInt ) } Key{ Part( K ) }"
                          " Index{ Name( ByX ) Part( K ) } }";
    MapSqlite(8); // DB2 writes the bare index name
    // Table A and its index are made first. B is then created too, but its index cannot be, so the
    // open as a whole fails and B has to go again.
    EXPECT_FALSE(OpenDefinition(a + b));
    EXPECT_TRUE(Contains(opened, "DROP TABLE \"B\"")) << testing::PrintToString(opened);
    // A survived the failed open and passes the check now. This open also supplies a connection
    // for looking into sqlite_master.
    ASSERT_TRUE(OpenDefinition(a)) << Error(*db);
    EXPECT_EQ(Query("SELECT count(*) FROM sqlite_master WHERE name = 'B'"), "0");
}

TEST_F(OdbcTableTest, TableCheckComparesColumnsWithTheFields) {
    // One table found in the data source against one definition. Field K and the key are common to
    // all cases, so the case supplies only the second field.
    struct Case {
        const char* name;
        const char* existing; // the data source's table
        const char* fields;
        bool opens;
        const char* note; // a part of the debug log; empty: none expected
    };
    const Case cases[] = {
        {"a length difference is a note only", "CREATE TABLE L (K INTEGER, S CHAR(50))",
         "Field{ Name( S ) DataType( String ) Length( 40 ) }", true,
         "length of S.qn.L.S: field 40, column 50"},
        {"a synonym of the type matches by its data type", "CREATE TABLE L (K INT, S VARCHAR(8))",
         "Field{ Name( S ) DataType( VarString ) Length( 8 ) }", true, ""},
        {"another type fails", "CREATE TABLE L (K INTEGER, S INTEGER)",
         "Field{ Name( S ) DataType( String ) Length( 10 ) }", false,
         "type of S.qn.L.S: expected CHAR, found INTEGER"},
        {"a missing column fails", "CREATE TABLE L (K INTEGER)",
         "Field{ Name( S ) DataType( String ) Length( 10 ) }", false, "no column S.qn.L.S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens an empty definition just to have a connection: the table of the case must be made
        // by plain SQL before the definition that describes it is opened.
        ASSERT_TRUE(OpenDefinition(""));
        // The data source keeps the table of the case before, which has other columns.
        ASSERT_TRUE(db->ExecuteStatement(XiString("DROP TABLE IF EXISTS L")));
        ASSERT_TRUE(db->ExecuteStatement(XiString(c.existing)));
        const std::string table = std::string("Table{ Name( L ) Field{ Name( K ) DataType( LongInt ) } ") +
                                  c.fields + " Key{ Part( K ) } }";
        EXPECT_EQ(OpenDefinition(table), c.opens) << Error(*db);
        // A table that exists is compared but not created anew, and that holds for the cases that
        // fail as well.
        EXPECT_FALSE(Contains(opened, "CREATE TABLE"));
        if (*c.note) {
            EXPECT_TRUE(Contains(opened, c.note)) << testing::PrintToString(opened);
        }
    }
}

TEST_F(OdbcTableTest, OverLongTextFailsTheReadAndTableCheckOffStillMaps) {
    const char* shortText = "Table{ Name( Sh ) Field{ Name( K ) DataType( LongInt ) }"
                            " Field{ Name( V ) DataType( VarString ) Length( 5 ) } Key{ Part( K ) } }";
    ASSERT_TRUE(OpenDefinition(shortText)) << Error(*db);
    // SQLite does not enforce the length declared for a column, so a text of 20 characters goes
    // into one meant for 5. The insert succeeds and the trouble appears only on reading.
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO Sh VALUES (1, 'much too long a text')")));
    XiDbODBCTableImp* table = Table("Sh");
    XiDbRowImp key(*table);
    Set(key, 0, XiValue(int32_t{1}));
    XiDbRowImp read(*table);
    XiDbIndex primary;
    table->GetIndex(primary, 0);
    // The read has to fail as a whole instead of handing back a shortened text, which a later
    // update could write over the full one.
    EXPECT_FALSE(table->FindRecord(primary, key, read, XiHandleBase()));
    EXPECT_EQ(table->GetErrorReceiver()->GetCode(), 206);

    // Without the check a field that has no column still fails the open.
    (void)db->Close(false);
    // Built by hand and not through OpenDefinition, because the table check must be switched off
    // between making the database and opening it. The data source still has Sh with the columns K
    // and V, so Gone finds no column.
    db = FromDefinition("Name( S ) Table{ Name( Sh ) Field{ Name( K ) DataType( LongInt ) }"
                        " Field{ Name( Gone ) DataType( LongInt ) } Key{ Part( K ) } }");
    db->SetTableCheck(false);
    EXPECT_FALSE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString()));
}

} // namespace

namespace {

TEST_F(OdbcTableTest, TextsLoseTrailingBlanksAndTabsOnlyWhileTheContextFlagIsSet) {
    const char* padded = "Table{ Name( Pad ) Field{ Name( K ) DataType( LongInt ) }"
                         " Field{ Name( Fixed ) DataType( String ) Length( 10 ) }"
                         " Field{ Name( Free ) DataType( VarString ) Length( 20 ) } Key{ Part( K ) } }";
    ASSERT_TRUE(OpenDefinition(padded)) << Error(*db);
    // Written by plain SQL, so that the stored texts end in exactly these blanks and tabs.
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO Pad VALUES (1, 'abc    ', ' x y \t \t')")));
    XiDbODBCTableImp* table = Table("Pad");
    XiDbRowImp key(*table);
    Set(key, 0, XiValue(int32_t{1}));
    XiDbIndex primary;
    table->GetIndex(primary, 0);
    uint8_t flag = 0;
    // The options are given the address of the local flag, not its value. The loop can therefore
    // switch trimming on and off by assigning flag, without another call.
    db->Options().SetContextFlag(&flag);
    // Expected texts with the flag off and on. Only the end is cut: " x y \t \t" becomes " x y",
    // with its leading and inner blanks kept, and the String and VarString fields are treated
    // alike.
    const struct {
        uint8_t flag;
        const char* fixed;
        const char* free;
    } cases[] = {{0, "abc    ", " x y \t \t"}, {1, "abc", " x y"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        flag = c.flag;
        XiDbRowImp read(*table);
        ASSERT_TRUE(table->FindRecord(primary, key, read, XiHandleBase()));
        EXPECT_STREQ(XiValue(read.ColumnAt(1)->GetValue()).AsString().c_str(), c.fixed);
        EXPECT_STREQ(XiValue(read.ColumnAt(2)->GetValue()).AsString().c_str(), c.free);
    }
    // The pointer must be taken back before flag goes out of scope, since db lives on into
    // TearDown.
    db->Options().SetContextFlag(nullptr);
}

// A failed insert must not be followed by the query for the new identity. @@IDENTITY tells the
// last number given out on the connection, so asking after a failure could put a number of some
// other row into this one.
TEST_F(OdbcTableTest, IdentityKeyIsNotReadBackAfterAFailedInsert) {
    MapSqlite(4);
    const char* orders =
        "Table{ Name( Ord ) Field{ Name( No ) DataType( LongInt ) }"
        " Field{ Name( Item ) DataType( VarString ) Length( 10 ) } Key{ Part( No ) Identity( True ) } }";
    ASSERT_TRUE(OpenDefinition(orders)) << Error(*db);
    XiDbODBCTableImp* table = Table("Ord");
    // On SQL Server the server numbers the key: the Sequential flag goes.
    EXPECT_TRUE(table->PrimaryKey()->IsIdentity());
    EXPECT_FALSE(table->PrimaryKey()->IsSequential());
    // Occupies key 5 by plain SQL, so that the insert below breaks the primary key.
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO Ord VALUES (5, 'first')")));
    XiDbRowImp row(*table);
    Set(row, 0, XiValue(int32_t{5}));
    Set(row, 1, XiValue("again"));
    db->SetDebug(true);
    TakeLog();
    EXPECT_FALSE(Insert(*table, row, true)); // the key 5 is taken
    EXPECT_FALSE(Contains(TakeLog(), "SELECT @@IDENTITY"));
    // The row keeps the key its caller gave, as nothing was read back.
    EXPECT_EQ(row.ColumnAt(0)->GetValue().AsLongInt(), 5);
}

TEST_F(OdbcTableTest, DateTimesReadWithAnyFractionAndUnreadableOnesAsNull) {
    const char* times = "Table{ Name( Tm ) Field{ Name( K ) DataType( LongInt ) }"
                        " Field{ Name( At ) DataType( DateTime ) } Key{ Part( K ) } }";
    MapSqlite(7);
    ASSERT_TRUE(OpenDefinition(times)) << Error(*db);
    // A stored text and the milliseconds it must read as.
    struct Case {
        const char* stored;
        int32_t millisecond; // -1: null
    };
    // The digits after the point are a fraction, not a count: .25 is 250 ms and .7 is 700 ms.
    // Digits past the third are cut off, so .123456 gives 123.
    const Case cases[] = {
        {"2024-01-02 03:04:05", 0},
        {"2024-01-02 03:04:05.25", 250},
        {"2024-01-02 03:04:05.123456", 123},
        {"2024-01-02 03:04:05.7", 700},
        {"not a date", -1},
    };
    XiDbODBCTableImp* table = Table("Tm");
    XiDbIndex primary;
    table->GetIndex(primary, 0);
    int32_t k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ++k;
        // Plain SQL puts the text into the column exactly as the case spells it. SQLite accepts
        // "not a date" there too, since it does not check values against a date type.
        ASSERT_TRUE(db->ExecuteStatement(
            XiString(("INSERT INTO Tm VALUES (" + std::to_string(k) + ", '" + c.stored + "')").c_str())));
        XiDbRowImp key(*table);
        Set(key, 0, XiValue(k));
        XiDbRowImp read(*table);
        // The record is found even when its date cannot be read; just that column turns null, and
        // the read does not fail.
        ASSERT_TRUE(table->FindRecord(primary, key, read, XiHandleBase()));
        const XiValue& value = read.ColumnAt(1)->GetValue();
        if (c.millisecond < 0) {
            EXPECT_TRUE(value->IsNull());
            continue;
        }
        ASSERT_FALSE(value->IsNull());
        XiHandle<XiDateTimeImp> at = value->GetDateTime();
        EXPECT_EQ(at->GetSecond(), 5);
        EXPECT_EQ(at->GetMillisecond(), c.millisecond);
    }
}

TEST_F(OdbcTableTest, CopiedTableKeepsItsBinaryFlag) {
    // The table is given only a raw pointer to its database. The handle is declared first, so it
    // is destroyed after the table.
    auto source = NewDatabase();
    XiDbODBCTableImp table(XiString("B"), source.Get());
    ASSERT_TRUE(
        table.AddField(XiMake<XiDbFieldImp>(XiString("Data"), XiMake<XiValueTypeImp>(kXiTypeBinary)), true));
    // The flag is set when a Binary field is added. A copy is made without those AddField calls in
    // the test, so the flag has to come across with the copy.
    EXPECT_TRUE(table.HasBinaryField());
    XiDbODBCTableImp copy(table);
    EXPECT_TRUE(copy.HasBinaryField());
}

} // namespace

namespace {

// Two tables of one shape: rows go into Mix through prepared inserts (the
// statement log off) and into Lit through the literal form (log on).
const char* kMixTables =
    "Table{ Name( Mix ) Field{ Name( K ) DataType( LongInt ) } Field{ Name( T ) DataType( String ) Length( "
    "10 ) }"
    " Field{ Name( V ) DataType( VarString ) Length( 40 ) } Field{ Name( N ) DataType( LongInt ) }"
    " Field{ Name( D ) DataType( Double ) } Field{ Name( F ) DataType( Boolean ) }"
    " Field{ Name( Day ) DataType( Date ) } Key{ Part( K ) } }"
    "Table{ Name( Lit ) Field{ Name( K ) DataType( LongInt ) } Field{ Name( T ) DataType( String ) Length( "
    "10 ) }"
    " Field{ Name( V ) DataType( VarString ) Length( 40 ) } Field{ Name( N ) DataType( LongInt ) }"
    " Field{ Name( D ) DataType( Double ) } Field{ Name( F ) DataType( Boolean ) }"
    " Field{ Name( Day ) DataType( Date ) } Key{ Part( K ) } }";

} // namespace

// Writes the same rows by both insert forms and compares what SQLite holds, both value and storage
// type. The literal form serves as the reference, so the rows need no expected values of their
// own.
TEST_F(OdbcTableTest, PreparedInsertsStoreWhatTheLiteralFormStores) {
    ASSERT_TRUE(OpenDefinition(kMixTables)) << Error(*db);
    // Column values of one record. nullNumbers leaves N, D and F null together; t, v and day each
    // have their own mark for null.
    struct Row {
        const char* name;
        const char* t; // nullptr: left null
        const char* v;
        int32_t n;
        bool nullNumbers;
        double d;
        bool f;
        int day; // 0: null
    };
    // The order counts. From the fifth row on, all rows use the statement of the first one, with
    // texts that become empty, then equal in length, then longer, so a length or buffer left over
    // from the row before would show.
    const Row rows[] = {
        {"quotes and a backslash", "O'Brien", "a\\b 'c' \"d\"", -5, false, 0.1, true, 3},
        {"only the key", nullptr, nullptr, 0, true, 0, false, 0},
        {"a Windows-1252 byte and extremes", "x", "caf\xe9", 2147483647, false, 1234567.891, false, 28},
        {"an empty text and a fraction", "", "", -2147483647, false, 1.0 / 3.0, true, 1},
        {"a second row of the first shape", "Z", "z", 7, false, 2.5, true, 3},
        {"right after it, shorter texts through the same buffers", "", "", 8, false, 0.25, true, 3},
        {"then texts of one length", "Q", "q", 9, false, 0.75, true, 3},
        {"and new values of the same lengths, the markers left bound", "R", "r", 10, false, 0.125, true, 3},
        {"a text longer than any before it", "S", "a text of thirty-three characters", 11, false, 2.0, true,
         3},
    };
    for (const char* table : {"Mix", "Lit"}) {
        // OpenDefinition switches the log on, so it has to be switched off for Mix; otherwise both
        // tables would be filled by the literal form and the comparison would prove nothing.
        db->SetDebug(std::string(table) == "Lit");
        XiDbODBCTableImp* target = Table(table);
        ASSERT_NE(target, nullptr);
        for (size_t i = 0; i < std::size(rows); ++i) {
            const Row& r = rows[i];
            SCOPED_TRACE(r.name);
            XiDbRowImp row(*target);
            Set(row, 0, XiValue(static_cast<int32_t>(i + 1)));
            if (r.t)
                Set(row, 1, XiValue(r.t));
            if (r.v)
                Set(row, 2, XiValue(r.v));
            if (!r.nullNumbers) {
                Set(row, 3, XiValue(r.n));
                Set(row, 4, XiValue(r.d));
                Set(row, 5, XiValue(r.f));
            }
            if (r.day)
                Set(row, 6, XiValue(XiMake<XiDateTimeImp>(2001, 2, r.day, -1, -1, -1, -1)));
            ASSERT_TRUE(Insert(*target, row)) << target->GetErrorReceiver()->GetMessage().c_str();
        }
    }
    // Rows whose literals left in the text (NULLs, flags, dates) agree share
    // a statement; the literal form keeps none.
    EXPECT_EQ(Table("Lit")->GetPreparedInsertCount(), 0);
    // The four statements are: flag true with day 3 (the first row and the last five), everything
    // null, flag false with day 28, and flag true with day 1. An empty text is bound like any
    // other and needs no statement of its own.
    EXPECT_EQ(Table("Mix")->GetPreparedInsertCount(), 4);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        for (const char* column : {"T", "V", "N", "D", "F", "Day"}) {
            SCOPED_TRACE(column);
            // typeof tells a number from a text with the same digits, and quote tells NULL from an
            // empty text. Neither returns NULL itself, so the joined result is never NULL. The %s
            // is filled in with the table name below.
            const std::string what = std::string("SELECT typeof(") + column + ") || ':' || quote(" + column +
                                     ") FROM %s WHERE K = " + std::to_string(i + 1);
            char mix[256], lit[256];
            std::snprintf(mix, sizeof mix, what.c_str(), "Mix");
            std::snprintf(lit, sizeof lit, what.c_str(), "Lit");
            const std::string stored = Query(lit);
            // Checked first, because two failing queries would give the same text and pass as
            // equal.
            EXPECT_NE(stored, "<error>");
            EXPECT_EQ(Query(mix), stored);
        }
    }
}

TEST_F(OdbcTableTest, PreparedInsertsOutliveTransactionsFailuresAndReopening) {
    const char* seq = "Table{ Name( P ) Field{ Name( K ) DataType( LongInt ) }"
                      " Field{ Name( V ) DataType( VarString ) Length( 10 ) } Key{ Part( K ) } }";
    ASSERT_TRUE(OpenDefinition(seq)) << Error(*db);
    db->SetDebug(false);
    // Inserts one row and then commits or rolls back as asked. The transaction is ended before ok
    // is looked at, so a refused insert does not block the next call. True means that both the
    // insert and the ending worked, also for a rollback.
    auto insert = [&](int32_t key, bool commit) {
        XiDbODBCTableImp* table = Table("P");
        XiDbRowImp row(*table);
        Set(row, 0, XiValue(key));
        Set(row, 1, XiValue("v"));
        if (!db->BeginTransaction(false))
            return false;
        const bool ok = table->InsertRecord(row, false);
        return (commit ? db->EndTransaction(true) : db->AbortTransaction()) && ok;
    };
    EXPECT_TRUE(insert(1, true));
    EXPECT_TRUE(insert(2, false)); // rolled back
    EXPECT_TRUE(insert(3, true));
    // A duplicate key fails with the driver's text, and the next row goes in.
    EXPECT_FALSE(insert(3, true));
    EXPECT_NE(Table("P")->GetErrorReceiver()->GetCode(), 0);
    EXPECT_TRUE(insert(4, true));
    // Five inserts, one rolled back and one refused, have used a single statement: neither event
    // discards it or adds another.
    EXPECT_EQ(Table("P")->GetPreparedInsertCount(), 1);
    ASSERT_TRUE(db->Close(false));
    // Closing gives up the prepared statements, which belong to the connection, while the database
    // keeps its tables, so P is still found here and can be opened again.
    EXPECT_EQ(Table("P")->GetPreparedInsertCount(), 0);
    ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
    db->SetDebug(false);
    EXPECT_TRUE(insert(5, true));
    // Key 2 was rolled back and the second 3 was refused. Key 5 shows that the insert was prepared
    // anew on the new connection.
    EXPECT_EQ(Query("SELECT group_concat(K) FROM (SELECT K FROM P ORDER BY K)"), "1,3,4,5");
}

TEST_F(OdbcTableTest, PreparedInsertsFollowTheTableAndFieldNames) {
    ASSERT_TRUE(OpenDefinition("Table{ Name( P ) Field{ Name( K ) DataType( LongInt ) }"
                               " Field{ Name( V ) DataType( VarString ) Length( 10 ) } Key{ Part( K ) } }"))
        << Error(*db);
    // The target for the renamed table. It is made by plain SQL because the renaming below changes
    // only the definition in memory, not the data source.
    ASSERT_TRUE(db->ExecuteStatement(XiString("CREATE TABLE P2 (K INTEGER, V VARCHAR(10), W VARCHAR(10))")));
    db->SetDebug(false);
    XiDbODBCTableImp* table = Table("P");
    ASSERT_NE(table, nullptr);
    // What is renamed just before a step's insert. A renaming stays in force for the steps after
    // it.
    enum class Change { kNone, kTable, kField, kSameFieldName };
    struct Step {
        const char* name;
        Change change;
        const char* value; // nullptr: left null, a literal in the text
    };
    // Switches between two statement texts, with a marker or a NULL for the value, before and
    // after each renaming. A statement kept under an old name would still run, as P and column V
    // exist, and the row would land in the wrong place unnoticed.
    const Step steps[] = {
        {"markers only", Change::kNone, "a"},
        {"a null left in the text", Change::kNone, nullptr},
        {"markers only again", Change::kNone, "c"},
        {"the table renamed", Change::kTable, "d"},
        {"the field renamed", Change::kField, "e"},
        {"a null after the renaming", Change::kNone, nullptr},
        {"the field's name given again as a new text", Change::kSameFieldName, "g"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.name);
        if (step.change == Change::kTable)
            table->SetName(XiString("P2"));
        if (step.change == Change::kField)
            table->FieldAt(1)->SetName(XiString("W"));
        // Gives the field a new string object with the same characters, so the insert must work
        // when the name is equal in content but was set afresh.
        if (step.change == Change::kSameFieldName)
            table->FieldAt(1)->SetName(XiString(std::string("W").c_str()));
        XiDbRowImp row(*table);
        Set(row, 0, XiValue(static_cast<int32_t>(i + 1)));
        if (step.value)
            Set(row, 1, XiValue(step.value));
        ASSERT_TRUE(Insert(*table, row)) << table->GetErrorReceiver()->GetMessage().c_str();
    }
    EXPECT_EQ(Query("SELECT group_concat(K || ':' || quote(V)) FROM (SELECT * FROM P ORDER BY K)"),
              "1:'a',2:NULL,3:'c'");
    // Row 4 came after the table was renamed but before the field was, so its value is in V; rows
    // 5 to 7 write to W. quote turns a null into the word NULL, without which group_concat would
    // skip the row.
    EXPECT_EQ(Query("SELECT group_concat(K || ':' || quote(V) || ':' || quote(W))"
                    " FROM (SELECT * FROM P2 ORDER BY K)"),
              "4:'d':NULL,5:NULL:'e',6:NULL:NULL,7:NULL:'g'");
}

TEST_F(OdbcTableTest, PreparedInsertsWriteLongIntsOverAFormatAsTheirLiterals) {
    // The same rows go into Pre through markers and into Lit as literal text;
    // the format changes between rows, so that one marker changes between a
    // text and a number while the statement stays. The INTEGER column turns
    // a text of digits into its number, as the literal's text is turned.
    ASSERT_TRUE(OpenDefinition("Table{ Name( Pre ) Field{ Name( K ) DataType( LongInt ) }"
                               " Field{ Name( N ) DataType( LongInt ) } Key{ Part( K ) } }"
                               " Table{ Name( Lit ) Field{ Name( K ) DataType( LongInt ) }"
                               " Field{ Name( N ) DataType( LongInt ) } Key{ Part( K ) } }"))
        << Error(*db);
    // The expected result is spelled out, so Pre and Lit are each held to it and cannot pass by
    // being wrong in the same way.
    struct Case {
        const char* name;
        const char* format; // "": none, the number bound as a number
        int32_t number;
        const char* stored; // typeof:quote
    };
    // The format sets the width in places. 1234567 over "00000" keeps its last five digits, 34567;
    // 42 becomes "00042", which the INTEGER column stores as 42. -5 over "0000" becomes "00-5",
    // which is no number and so stays a text.
    const Case cases[] = {
        {"leading digits fall off", "00000", 1234567, "integer:34567"},
        {"padded from the format", "00000", 42, "integer:42"},
        {"no format: a number again", "", 43, "integer:43"},
        {"a sign among the digits", "0000", -5, "text:'00-5'"},
        {"a format of one place", "#", 987, "integer:7"},
        {"digits exactly as wide", "000", 123, "integer:123"},
        {"no format after a text", "", -7, "integer:-7"},
    };
    for (const char* name : {"Pre", "Lit"}) {
        db->SetDebug(std::string(name) == "Lit");
        XiDbODBCTableImp* table = Table(name);
        ASSERT_NE(table, nullptr);
        // The format belongs to the domain that types the field, so setting it here takes effect
        // from the next insert on, without reopening the table.
        auto& domain = static_cast<XiDbDomainImp&>(*table->FieldAt(1)->ValueType());
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            domain.SetFormatText(XiString(cases[i].format));
            XiDbRowImp row(*table);
            Set(row, 0, XiValue(static_cast<int32_t>(i + 1)));
            Set(row, 1, XiValue(cases[i].number));
            ASSERT_TRUE(Insert(*table, row)) << table->GetErrorReceiver()->GetMessage().c_str();
        }
    }
    // A format changes what is bound to the marker, not the statement text, so all seven rows
    // share one statement.
    EXPECT_EQ(Table("Pre")->GetPreparedInsertCount(), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string where = " WHERE K = " + std::to_string(i + 1);
        EXPECT_EQ(Query(("SELECT typeof(N) || ':' || quote(N) FROM Lit" + where).c_str()), cases[i].stored);
        EXPECT_EQ(Query(("SELECT typeof(N) || ':' || quote(N) FROM Pre" + where).c_str()), cases[i].stored);
    }
}

TEST_F(OdbcTableTest, PreparedInsertsCarryTextsOfEveryLength) {
    // Short texts live in the parameter itself, long ones in a buffer that
    // grows and moves; each row must reach the driver whole and terminated,
    // whichever buffer the row before used.
    ASSERT_TRUE(OpenDefinition("Table{ Name( P ) Field{ Name( K ) DataType( LongInt ) }"
                               " Field{ Name( V ) DataType( VarString ) Length( 400 ) } Key{ Part( K ) } }"))
        << Error(*db);
    db->SetDebug(false);
    // Lengths around the change of buffer at 64, then jumps up and down, so that each kind of
    // buffer is used after the other and after a longer text.
    const struct {
        const char* name;
        size_t length;
    } cases[] = {
        {"short", 5},
        {"the longest short text", 63},
        {"the shortest long text", 64},
        {"short after long", 2},
        {"longer than any before", 150},
        {"long, the buffer grown again", 390},
        {"long but shorter", 70},
        {"empty", 0},
        {"short again", 40},
    };
    XiDbODBCTableImp* table = Table("P");
    ASSERT_NE(table, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string text;
        // The alphabet starts one letter further on for each row, so neighbouring rows differ at
        // every position they share. The fourth text is "de" where the one before began "cd";
        // characters left in a buffer would be seen.
        for (size_t k = 0; k < cases[i].length; ++k)
            text += static_cast<char>('a' + (i + k) % 26);
        XiDbRowImp row(*table);
        Set(row, 0, XiValue(static_cast<int32_t>(i + 1)));
        Set(row, 1, XiValue(text.c_str()));
        ASSERT_TRUE(Insert(*table, row)) << table->GetErrorReceiver()->GetMessage().c_str();
        EXPECT_EQ(Query(("SELECT V FROM P WHERE K = " + std::to_string(i + 1)).c_str()), text);
    }
    // The length of a text is no part of the statement, so even the empty one shares it.
    EXPECT_EQ(table->GetPreparedInsertCount(), 1);
}

TEST_F(OdbcTableTest, AChildRowIsCheckedAgainstItsParentsKeyColumns) {
    // The match reads the parent table through SQL: its columns must be
    // written as columns (they were written as the empty parent row's
    // values, so every child was refused).
    const char* tables =
        "Table{ Name( Parents ) Field{ Name( A ) DataType( String ) Length( 8 ) }"
        " Field{ Name( B ) DataType( LongInt ) } Key{ Part( A ) Part( B ) } }"
        "Table{ Name( Kids ) Field{ Name( K ) DataType( LongInt ) }"
        " Field{ Name( PA ) DataType( String ) Length( 8 ) } Field{ Name( PB ) DataType( LongInt ) }"
        " Key{ Part( K ) } ForeignKey{ Name( up ) Part( PA ) Part( PB ) Table( Parents ) } }";
    ASSERT_TRUE(OpenDefinition(tables)) << Error(*db);
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO Parents VALUES ('x', 10)")));
    XiDbODBCTableImp* kids = Table("Kids");
    ASSERT_NE(kids, nullptr);
    // The only parent is ('x', 10). Each refused case gets one part right and the other wrong, so
    // a check that looked at a single part would let it through.
    const struct {
        const char* name;
        int32_t key;
        const char* a;
        int32_t b;
        bool stored;
    } cases[] = {
        {"both parts name the parent", 1, "x", 10, true},
        {"the second part names none", 2, "x", 11, false},
        {"the first part names none", 3, "y", 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRowImp row(*kids);
        Set(row, 0, XiValue(c.key));
        Set(row, 1, XiValue(c.a));
        Set(row, 2, XiValue(c.b));
        // Drops the lines of the case before; otherwise its lookup could satisfy the checks below.
        TakeLog();
        EXPECT_EQ(Insert(*kids, row, true), c.stored) << kids->GetErrorReceiver()->GetMessage().c_str();
        const std::vector<std::string> log = TakeLog();
        // A parent is looked up by its key; only a key not found that way is
        // confirmed by the match over the parent table.
        EXPECT_TRUE(Contains(log, "FROM \"Parents\" WHERE \"A\"='" + std::string(c.a) +
                                      "' AND \"B\"=" + std::to_string(c.b)))
            << testing::PrintToString(log);
        if (!c.stored) {
            // Both key columns must be compared as columns of Parents; the foreign key pairs them
            // by position, PA with A and PB with B.
            EXPECT_TRUE(Contains(log, "= Parents.A") && Contains(log, "= Parents.B"))
                << testing::PrintToString(log);
        }
        EXPECT_FALSE(Contains(log, "IS NULL")) << testing::PrintToString(log);
        // Insert ends its transaction with a commit even after a refusal, so a count of 0 shows
        // that the refused child was never written, not that it was rolled back.
        EXPECT_EQ(Query(("SELECT count(*) FROM Kids WHERE K = " + std::to_string(c.key)).c_str()),
                  c.stored ? "1" : "0");
    }
}
