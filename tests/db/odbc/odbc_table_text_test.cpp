// The SQL texts of ODBC tables by dialect: literals, row statements, key
// clauses, indexes, and the buffers of result columns.

#include <gtest/gtest.h>

#include <string>

#include "core/blob.h"
#include "core/date_time.h"
#include "core/expr/expr_builders.h"
#include "db/core/conversion.h"
#include "db/core/domain.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_field.h"
#include "db/odbc/odbc_table.h"
#include "db/odbc/sql_text.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using odbctest::ExpectTextsComeBackUnchanged;
using odbctest::FromDefinition;
using odbctest::OdbcTest;

// The database gets an empty context and is not opened here: the dialect code set on it is what
// the literal and clause tests vary, so they run without a driver or server.
XiHandle<XiDbODBCDatabaseImp> DatabaseOf(int32_t dialect) {
    XiHandle<XiDbODBCDatabaseImp> db(new XiDbODBCDatabaseImp(XiString("db"), XiHandle<XiDbContextImp>()));
    db->SetDialect(dialect);
    return db;
}

// The value has a type but no content yet. For kXiTypeBinary that already counts as null: the null
// binary case passes it without a blob and expects NULL.
XiValue Typed(int32_t code) {
    return XiValue(XiMake<XiValueTypeImp>(code));
}

// Sets every part from year to millisecond, so the literal shows what the target type keeps. The
// same moment comes out as 13:45:10.250 for kXiTypeTime and as 03-09-2024 00:00:00 for kXiTypeDate
// on dialect 2.
XiValue TimeValue(int32_t code) {
    auto dateTime = XiMake<XiDateTimeImp>();
    dateTime->SetYear(2024);
    dateTime->SetMonth(3);
    dateTime->SetDay(9);
    dateTime->SetHour(13);
    dateTime->SetMinute(45);
    dateTime->SetSecond(10);
    dateTime->SetMillisecond(250);
    XiValue value = Typed(code);
    // Assigning into a value that already has its type keeps the type code; a value made straight
    // from dateTime would not carry the code that the caller asked for.
    value.AssignValue(XiValue(dateTime));
    return value;
}

XiValue Text(const char* text) {
    XiValue value = Typed(kXiTypeVarString);
    value.AssignValue(XiValue(text));
    return value;
}

// The domain stands in as the value's type, which is how the format text reaches the row literal.
// The number itself stays whole: 1234567 under 00000 is '34567' in a row statement but 1234567 in
// expression text.
XiValue Formatted(int32_t number, const char* format) {
    auto domain = XiMake<XiDbDomainImp>(kXiTypeLongInt);
    domain->SetFormatText(XiString(format));
    XiValue value{XiHandle<XiValueTypeImp>(domain)};
    value.AssignValue(XiValue(number));
    return value;
}

// The content of the bytes does not matter to the callers, since the row literal of a filled
// binary is just the marker ?, whatever it holds.
XiValue Bytes(uint32_t count) {
    XiValue value = Typed(kXiTypeBinary);
    std::string bytes(count, '\x5a');
    value->SetBlob(XiMake<XiBlobImp>(count, bytes.data()));
    return value;
}

// The temporary XiValue refers to the column's own value object, so the assignment lands in the
// row and not in a copy. The column must exist, so add the table's fields before building the row.
void Set(XiDbRowImp& row, int32_t column, const XiValue& value) {
    XiValue(row.ColumnAt(column)->GetValue()).AssignValue(value);
}

XiValue Null(int32_t code) {
    return XiValue(XiMake<XiValueTypeImp>(code), kXiNullValue);
}

// The table receives a bare pointer to the database. Declaring db first makes it outlive the
// table, as locals are destroyed in reverse order.
std::string RowLiteral(int32_t dialect, const XiValue& value) {
    auto db = DatabaseOf(dialect);
    XiDbODBCTableImp table(XiString("T"), db.Get());
    XiString out;
    table.AppendLiteral(out, *value);
    return out.c_str();
}

// Renders the value through expression text instead of a table; form selects the kind of text,
// such as SQL, script or English. No table is involved, so a format text on the value's type has
// no effect here.
std::string ExprLiteral(int32_t dialect, uint32_t form, const XiValue& value) {
    auto db = DatabaseOf(dialect);
    XiExprTextInfo info(new XiDbSQLExprTextInfoImp(form, XiHandle<XiDbDatabaseImp>(db.Get()), nullptr));
    XiString out;
    info->FormatLiteral(out, value);
    return out.c_str();
}

// Runs each value through both literal writers. They agree on text, Booleans, plain numbers and
// times, and differ for formatted numbers, which only row statements quote and pad, and for null
// text, which is NULL in a row statement but empty in SQL expression text.
TEST(SqlLiterals, ValuesAreWrittenAsEachDialectReadsThem) {
    struct Case {
        const char* name;
        int32_t dialect;
        XiValue value;
        const char* row;  // the row statements' literal
        const char* expr; // the SQL expression text's literal
    };
    // Mind the two layers of escaping when adding a case. The MySQL input written as "\\'" is two
    // characters, a backslash and a quote; both are doubled and then enclosed, giving '\\''' as
    // the server sees it.
    const Case cases[] = {
        {"quote doubled", 6, Text("O'Brien"), "'O''Brien'", "'O''Brien'"},
        {"backslash kept on SQLite/Pervasive", 6, Text("a\\b"), "'a\\b'", "'a\\b'"},
        {"backslash kept on SQL Server", 4, Text("a\\b"), "'a\\b'", "'a\\b'"},
        {"backslash doubled on MySQL", 10, Text("a\\b"), "'a\\\\b'", "'a\\\\b'"},
        {"quote and backslash on MySQL", 10, Text("\\'"), "'\\\\'''", "'\\\\'''"},
        {"empty text", 6, Text(""), "''", "''"},
        {"true", 6, XiValue(true), "'T'", "'T'"},
        {"false", 10, XiValue(false), "'F'", "'F'"},
        {"formatted LongInt loses leading digits", 6, Formatted(1234567, "00000"), "'34567'", "1234567"},
        {"formatted LongInt padded", 6, Formatted(42, "000000"), "'000042'", "42"},
        {"plain LongInt", 6, XiValue(int32_t{-17}), "-17", "-17"},
        {"time on SQL Server from 1980-01-01", 4, TimeValue(kXiTypeTime), "'1980-01-01 13:45:10.250'",
         "'1980-01-01 13:45:10.250'"},
        {"time elsewhere", 1, TimeValue(kXiTypeTime), "'13:45:10.250'", "'13:45:10.250'"},
        {"date on Access without quotes", 2, TimeValue(kXiTypeDate), "#03-09-2024 00:00:00#",
         "#03-09-2024 00:00:00#"},
        {"date-time on MySQL", 10, TimeValue(kXiTypeDateTime), "'2024-03-09 13:45:10'", "'2024-03-09 13:45:10'"},
        {"null text", 6, Null(kXiTypeVarString), "NULL", ""},
        {"binary marker", 6, Bytes(3), "?", ""},
        {"null binary", 6, Typed(kXiTypeBinary), "NULL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowLiteral(c.dialect, c.value), c.row);
        // Binary values are checked as row literals only, so the empty expr text in the two binary
        // cases is filler. The empty expr of the null text case, by contrast, is really compared.
        if (c.value->GetTypeCode() != kXiTypeBinary) {
            EXPECT_EQ(ExprLiteral(c.dialect, kXiTextSql, c.value), c.expr);
        }
    }
}

// The other literal tests compare strings; this one lets a real driver parse them. The fixture
// deletes lite.db first, so the CREATE TABLE below cannot meet a table left by an earlier test.
TEST_F(OdbcTest, TextLiteralsOfThePlainSqlFormReachSqliteUnchanged) {
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // The helper inserts into t (k, v) by these names and numbers its rows from 1, so the table
    // must start empty, and v must hold at least 40 characters.
    ASSERT_TRUE(db->ExecuteStatement(XiString("CREATE TABLE t (k INTEGER PRIMARY KEY, v VARCHAR(80))")));
    // A failed assertion inside the helper returns from the helper alone, so the Close below still
    // runs.
    ExpectTextsComeBackUnchanged(*db);
    EXPECT_TRUE(db->Close(false));
}

// Script text encloses strings in double quotes: the single quote in O'Brien stays as it is, while
// the backslash is doubled. A null is written as NULL here, unlike in the SQL form, and true is
// the word TRUE instead of 'T'.
TEST(SqlLiterals, OtherFormsKeepTheirOwnText) {
    EXPECT_EQ(ExprLiteral(10, kXiTextScript, Text("O'Brien\\")), "\"O'Brien\\\\\"");
    EXPECT_EQ(ExprLiteral(6, kXiTextScript, Null(kXiTypeVarString)), "NULL");
    EXPECT_EQ(ExprLiteral(6, kXiTextEnglish, XiValue(true)), "TRUE");
    // The quote character is the database's.
    auto db = DatabaseOf(10);
    // The dialect is MySQL's, yet the expected character is a double quote: setting the dialect
    // code does not switch the quote to a backtick.
    XiDbSQLExprTextInfoImp info(kXiTextSql, XiHandle<XiDbDatabaseImp>(db.Get()), nullptr);
    EXPECT_EQ(info.GetQuoteChar(), '"');
}

// A database of the dialect with the tables of the definition; the quote is
// the dialect's own.
struct Schema {
    // Keeps the tables alive. Pointers from Table() are bare, so the Schema must stay in scope for
    // as long as they are used.
    XiHandle<XiDbODBCDatabaseImp> db;
    // Answers null for an unknown name, and the tests use the result unchecked, so the name must
    // match the definition text. The cast relies on the tables of an ODBC database being ODBC
    // tables.
    XiDbODBCTableImp* Table(const char* name) const {
        XiDbTable table;
        db->FindTable(table, XiString(name));
        return table.IsSet() ? static_cast<XiDbODBCTableImp*>(table.Get()) : nullptr;
    }
};

// The dialect is applied after the definition has been read, and the quote is then set on each
// table by hand, because no connection is opened here that could supply one.
Schema SchemaOf(int32_t dialect, const char* definition) {
    Schema schema{FromDefinition(definition)};
    schema.db->SetDialect(dialect);
    XiHandleArrayConstIterator it = schema.db->GetTableIterator();
    for (bool more = it.First(); more; more = it.Next())
        static_cast<XiDbODBCTableImp*>(it.CurrentAs<XiDbTableImp>())
            ->SetQuoteText(XiString(dialect == kXiDialectMySql ? "`" : "\""));
    return schema;
}

const char* kSales = "Table{ Name( Sales ) Field{ Name( Region ) DataType( String ) Length( 4 ) AllowNull( False ) }"
                     " Field{ Name( Number ) DataType( LongInt ) } Field{ Name( Note ) DataType( VarString ) Length( 20 ) }"
                     " Key{ Part( Region ) Part( Number ) } }";

// The two actions differ on purpose of the comparison: Cascade on delete and Restrict on update
// show which of them a dialect writes. The index is unique and has one descending part, so both
// features appear in its statement.
const char* kOrders =
    "Table{ Name( Customers ) Field{ Name( Id ) DataType( LongInt ) } Key{ Part( Id ) } }"
    "Table{ Name( Orders ) Field{ Name( No ) DataType( LongInt ) } Field{ Name( Customer ) DataType( LongInt ) }"
    " Key{ Part( No ) } Index{ Name( ByCustomer ) Part( Customer ) DescendingPart( No ) Unique( True ) }"
    " ForeignKey{ Name( fk ) Part( Customer ) Table( Customers ) OnDelete( Cascade ) OnUpdate( Restrict ) } }";

// Dialects 1, 8 and 10 leave the key unnamed, 2, 3 and 4 build the name from the table's, and 6
// uses the fixed name PrimaryKey. The leading blank and the one before the parenthesis are part of
// the compared text.
TEST(SqlDdl, PrimaryKeyClausesByDialect) {
    struct Case {
        int32_t dialect;
        const char* clause;
    };
    const Case cases[] = {
        {1, "PRIMARY KEY(\"Region\",\"Number\")"},
        {2, " CONSTRAINT SalesPrimaryKey PRIMARY KEY (\"Region\",\"Number\")"},
        {3, " CONSTRAINT SalesPrimaryKey PRIMARY KEY(\"Region\",\"Number\")"},
        {4, " CONSTRAINT SalesPrimaryKey PRIMARY KEY(\"Region\",\"Number\")"},
        {6, " CONSTRAINT PrimaryKey PRIMARY KEY (\"Region\",\"Number\")"},
        {8, "PRIMARY KEY(\"Region\",\"Number\")"},
        {10, "PRIMARY KEY(`Region`,`Number`)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        Schema schema = SchemaOf(c.dialect, kSales);
        EXPECT_STREQ(schema.Table("Sales")->PrimaryKeyClause().c_str(), c.clause);
    }
}

// Dialects 2, 3 and 4 put the table name before the constraint name, giving Ordersfk; for index
// names just 3 and 4 do, giving OrdersByCustomer. Dialects 7 and 10 write both actions, 4 and 8
// only ON DELETE, and 2 and 3 neither.
TEST(SqlDdl, ForeignKeyClausesAndIndexesByDialect) {
    struct Case {
        int32_t dialect;
        const char* foreignKey;
        const char* index;
    };
    const Case cases[] = {
        {7, "NOT NULL FOREIGN KEY \"fk\"(\"Customer\") REFERENCES \"Customers\"(\"Id\") ON DELETE CASCADE ON UPDATE RESTRICT",
         "CREATE UNIQUE INDEX \"ByCustomer\" ON \"Orders\" (\"Customer\",\"No\" DESC)"},
        {2, " CONSTRAINT \"Ordersfk\" FOREIGN KEY (\"Customer\") REFERENCES \"Customers\"(\"Id\")",
         "CREATE UNIQUE INDEX \"ByCustomer\" ON \"Orders\" (\"Customer\",\"No\" DESC)"},
        {3, " CONSTRAINT \"Ordersfk\" FOREIGN KEY (\"Customer\") REFERENCES \"Customers\"(\"Id\")",
         "CREATE UNIQUE INDEX \"OrdersByCustomer\" ON \"Orders\" (\"Customer\",\"No\" DESC)"},
        {4, " CONSTRAINT \"Ordersfk\" FOREIGN KEY (\"Customer\") REFERENCES \"Customers\"(\"Id\") ON DELETE CASCADE",
         "CREATE UNIQUE INDEX \"OrdersByCustomer\" ON \"Orders\" (\"Customer\",\"No\" DESC)"},
        {8, " CONSTRAINT \"fk\" FOREIGN KEY (\"Customer\") REFERENCES \"Customers\"(\"Id\") ON DELETE CASCADE",
         "CREATE UNIQUE INDEX \"ByCustomer\" ON \"Orders\" (\"Customer\",\"No\" DESC)"},
        {10, " CONSTRAINT `fk` FOREIGN KEY (`Customer`) REFERENCES `Customers`(`Id`) ON DELETE CASCADE ON UPDATE RESTRICT",
         "CREATE UNIQUE INDEX `ByCustomer` ON `Orders` (`Customer`,`No` DESC)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        Schema schema = SchemaOf(c.dialect, kOrders);
        XiDbODBCTableImp* orders = schema.Table("Orders");
        XiDbForeignKey fk;
        // The find calls fill their first argument, and the results are dereferenced below without
        // a check, so both names must exist in kOrders.
        orders->FindForeignKey(fk, XiString("fk"));
        XiDbIndex index;
        orders->FindIndex(index, XiString("ByCustomer"));
        EXPECT_STREQ(orders->ForeignKeyClause(*fk).c_str(), c.foreignKey);
        EXPECT_STREQ(orders->CreateIndexStatement(*index).c_str(), c.index);
    }
}

// UPDATE and DELETE find their row by the key values of the old row, here K=7, and UPDATE sets
// just the columns whose values differ between the two rows.
TEST(SqlRowStatements, TextsNameTheRowByTheFirstIndex) {
    Schema schema = SchemaOf(6, "Table{ Name( T ) Qualifier( \"dbo\" ) Field{ Name( K ) DataType( LongInt ) }"
                                " Field{ Name( A ) DataType( VarString ) Length( 10 ) }"
                                " Field{ Name( B ) DataType( Boolean ) } Key{ Part( K ) } }");
    XiDbODBCTableImp* table = schema.Table("T");
    XiDbRowImp before(*table);
    Set(before, 0, XiValue(int32_t{7}));
    Set(before, 1, XiValue("x"));
    Set(before, 2, XiValue(false));
    XiDbRowImp after(before);
    // Assigns the values one by one, so the rows start out equal whatever the row copy itself
    // takes over.
    for (int32_t i = 0; i < 3; ++i)
        Set(after, i, before.ColumnAt(i)->GetValue());
    XiString text;
    // Equal rows are a success with an empty text, not a failure. A caller must therefore look at
    // the text as well as the result before running it.
    ASSERT_TRUE(table->UpdateText(text, before, after));
    EXPECT_STREQ(text.c_str(), "");
    // Only A changes now, so K and B stay out of the SET list. The apostrophe is doubled by the
    // same literal rules as in the SqlLiterals cases.
    Set(after, 1, XiValue("it's"));
    ASSERT_TRUE(table->UpdateText(text, before, after));
    EXPECT_STREQ(text.c_str(), "UPDATE \"dbo\".\"T\" SET \"A\"='it''s' WHERE \"K\"=7");
    EXPECT_STREQ(table->InsertText(after, false).c_str(),
                 "INSERT INTO \"dbo\".\"T\" (\"K\",\"A\",\"B\") VALUES (7,'it''s','F')");
    ASSERT_TRUE(table->DeleteText(text, before));
    EXPECT_STREQ(text.c_str(), "DELETE FROM \"dbo\".\"T\" WHERE \"K\"=7");
    // The plain name joins qualifier and table with a dot and no quotes, unlike the name used in
    // the statements above.
    EXPECT_STREQ(table->PlainName().c_str(), "dbo.T");

    // A name holding the quote character stays one name.
    XiDbODBCTableImp odd(XiString("we\"ird"), schema.db.Get());
    // The inner quote is written twice, so we"ird becomes "we""ird". Written once, it would end
    // the name after we.
    EXPECT_STREQ(odd.QualifiedName().c_str(), "\"we\"\"ird\"");
}

// Without an index there is nothing to build a WHERE from, and a statement lacking one would touch
// every row. So the text builders and the physical operations all answer false, and the table's
// error receiver holds code 206.
TEST(SqlRowStatements, TableWithoutIndexRefusesUpdateAndDelete) {
    auto db = DatabaseOf(6);
    XiDbODBCTableImp table(XiString("Loose"), db.Get());
    ASSERT_TRUE(table.AddField(XiMake<XiDbFieldImp>(XiString("A"), XiMake<XiValueTypeImp>(kXiTypeLongInt)), true));
    XiDbRowImp row(table);
    XiDbRowImp changed(row);
    // Makes the rows differ, so that the refusal of UpdateText cannot be mistaken for the case of
    // nothing to update.
    Set(changed, 0, XiValue(int32_t{3}));
    XiString text;
    EXPECT_FALSE(table.UpdateText(text, row, changed));
    EXPECT_FALSE(table.DeleteText(text, row));
    EXPECT_FALSE(table.UpdatePhysical(row, changed));
    EXPECT_FALSE(table.DeletePhysical(row));
    EXPECT_EQ(table.GetErrorReceiver()->GetCode(), 206);
}

// The second argument of InsertText decides about the identity column: false leaves No out so that
// the server numbers the row, true writes the row's own value 5.
TEST(SqlRowStatements, IdentityKeyIsLeftOutUnlessKeptAndWrappedOnSqlServer) {
    Schema schema = SchemaOf(4, "Table{ Name( Orders ) Field{ Name( No ) DataType( LongInt ) }"
                                " Field{ Name( Item ) DataType( VarString ) Length( 10 ) } Key{ Part( No ) Identity( True ) } }");
    XiDbODBCTableImp* table = schema.Table("Orders");
    XiDbRowImp row(*table);
    Set(row, 0, XiValue(int32_t{5}));
    Set(row, 1, XiValue("pen"));
    EXPECT_STREQ(table->InsertText(row, false).c_str(), "INSERT INTO \"Orders\" (\"Item\") VALUES ('pen')");
    const XiString kept = table->InsertText(row, true);
    EXPECT_STREQ(kept.c_str(), "INSERT INTO \"Orders\" (\"No\",\"Item\") VALUES (5,'pen')");
    // SQL Server rejects an explicit identity value unless IDENTITY_INSERT is on for the table,
    // and allows it on for one table per session at a time. Hence the switch goes on before the
    // insert and off after it within one text.
    EXPECT_EQ(std::string(table->WrapIdentityInsert(kept).c_str()),
              "SET IDENTITY_INSERT Orders ON; " + std::string(kept.c_str()) + "; SET IDENTITY_INSERT Orders OFF;");
    // MySQL accepts explicit values for such a column, so the statement comes back unchanged.
    Schema mysql = SchemaOf(10, "Table{ Name( Orders ) Field{ Name( No ) DataType( LongInt ) } Key{ Part( No ) Identity( True ) } }");
    EXPECT_STREQ(mysql.Table("Orders")->WrapIdentityInsert(XiString("x")).c_str(), "x");
}

// Text buffers have one byte more than the text for the terminating zero: length 10 needs 11, the
// format 00000 needs 6, and a Boolean, sent as T or F, needs 2. Length 0 sets no limit of its own
// and gets 32767. Numbers without a format are bound in their native size.
TEST(OdbcFields, BuffersByValueType) {
    struct Case {
        const char* name;
        int32_t dialect;
        XiHandle<XiValueTypeImp> type;
        int16_t cType;
        int32_t size;
    };
    auto sized = [](int32_t code, int32_t length) {
        auto type = XiMake<XiValueTypeImp>(code);
        type->SetLength(length);
        return type;
    };
    auto formatted = XiMake<XiDbDomainImp>(kXiTypeLongInt);
    formatted->SetFormatText(XiString("00000"));
    const Case cases[] = {
        {"String(10)", 6, sized(kXiTypeString, 10), SQL_C_CHAR, 11},
        {"VarString(0)", 6, sized(kXiTypeVarString, 0), SQL_C_CHAR, 32767},
        {"VarString(40)", 6, sized(kXiTypeVarString, 40), SQL_C_CHAR, 41},
        {"ShortInt", 6, XiMake<XiValueTypeImp>(kXiTypeShortInt), SQL_C_SHORT, 2},
        {"LongInt", 6, XiMake<XiValueTypeImp>(kXiTypeLongInt), SQL_C_LONG, 4},
        {"formatted LongInt", 6, formatted, SQL_C_CHAR, 6},
        {"Double", 6, XiMake<XiValueTypeImp>(kXiTypeDouble), SQL_C_DOUBLE, 8},
        {"Boolean", 6, XiMake<XiValueTypeImp>(kXiTypeBoolean), SQL_C_CHAR, 2},
        {"DateTime on Oracle", 3, XiMake<XiValueTypeImp>(kXiTypeDateTime), SQL_C_CHAR, 20},
        {"Date on SQL Server", 4, XiMake<XiValueTypeImp>(kXiTypeDate), SQL_C_CHAR, 28},
        {"Date", 6, XiMake<XiValueTypeImp>(kXiTypeDate), SQL_C_CHAR, 15},
        {"Time", 6, XiMake<XiValueTypeImp>(kXiTypeTime), SQL_C_CHAR, 18},
        {"Binary without data on bound columns", 6, XiMake<XiValueTypeImp>(kXiTypeBinary), SQL_C_BINARY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = DatabaseOf(c.dialect);
        XiDbODBCField field(c.type, db.Get(), -1);
        EXPECT_EQ(field.GetCType(), c.cType);
        EXPECT_EQ(field.GetBufferSize(), c.size);
    }
}

} // namespace

namespace {

// A copy of a table that records its statements instead of running them.
class RecordingTable : public XiDbODBCTableImp {
public:
    // Callers set the quote text again after copying, so that the recorded statements use the
    // source table's quote.
    explicit RecordingTable(const XiDbTableImp& source) : XiDbODBCTableImp(source) {}
    // Records the statement before deciding the result, so the failing one is in the list too.
    // With failAt 3 the third call answers false; with 0 none does, as the size is at least 1 by
    // then.
    bool ExecuteStatement(const XiString& statement) override {
        statements.emplace_back(statement.c_str());
        return statements.size() != failAt;
    }
    std::vector<std::string> statements;
    size_t failAt = 0; // 1-based; 0: none fails
};

// From kOld to kNew the table T becomes U, column A becomes A2, B goes and C comes. The index and
// the foreign key keep their names but follow the renamed column; P is the same in both because
// the key refers to it.
const char* kOld = "Table{ Name( P ) Field{ Name( Id ) DataType( LongInt ) } Key{ Part( Id ) } }"
                   "Table{ Name( T ) Field{ Name( K ) DataType( LongInt ) } Field{ Name( A ) DataType( LongInt ) }"
                   " Field{ Name( B ) DataType( LongInt ) } Key{ Part( K ) } Index{ Name( ByA ) Part( A ) }"
                   " ForeignKey{ Name( fk ) Part( A ) Table( P ) } }";
const char* kNew = "Table{ Name( P ) Field{ Name( Id ) DataType( LongInt ) } Key{ Part( Id ) } }"
                   "Table{ Name( U ) Field{ Name( K ) DataType( LongInt ) } Field{ Name( A2 ) DataType( LongInt ) }"
                   " Field{ Name( C ) DataType( LongInt ) AllowNull( False ) } Key{ Part( K ) }"
                   " Index{ Name( ByA ) Part( A2 ) } ForeignKey{ Name( fk ) Part( A2 ) Table( P ) } }";

// Builds by hand the conversion from T to U, runs it on a recorder and returns the statements. A
// failAt other than 0 must not exceed the number of statements, or the alteration succeeds and the
// check of ok fails.
std::vector<std::string> AlterTexts(int32_t dialect, size_t failAt = 0) {
    Schema old = SchemaOf(dialect, kOld);
    Schema now = SchemaOf(dialect, kNew);
    XiDbODBCTableImp* oldTable = old.Table("T");
    XiDbODBCTableImp* newTable = now.Table("U");
    XiHandle<RecordingTable> recorder(new RecordingTable(*oldTable));
    recorder->SetQuoteText(oldTable->GetQuoteText());
    auto errors = XiMake<XiErrorGroupImp>(0);
    XiDbConversionImp plan(XiHandle<XiDbConversionDefImp>(), XiDbDatabase(old.db.Get()), XiDbDatabase(now.db.Get()),
                           XiError(errors));
    XiDbCvtTableImp item(0, XiDbTable(recorder.Get()), XiDbTable(newTable), plan);
    // Gives an empty field for a missing table or an unknown name. Old fields are looked up in the
    // recorder, not in oldTable, as the recorder is the table being altered.
    auto field = [](XiDbTableImp* table, const char* name) {
        XiDbField out;
        if (table)
            table->FindField(out, XiString(name));
        return out;
    };
    // An empty side tells what happens to a column: B has no new field and is dropped, A is paired
    // with A2 and renamed, and C has no old field and is added.
    item.AddFieldConversion(XiMake<XiDbCvtFieldImp>(1, field(recorder.Get(), "B"), XiDbField(), XiExpr()));
    item.AddFieldConversion(XiMake<XiDbCvtFieldImp>(3, field(recorder.Get(), "A"), field(newTable, "A2"), XiExpr()));
    item.AddFieldConversion(XiMake<XiDbCvtFieldImp>(2, XiDbField(), field(newTable, "C"), XiExpr()));
    recorder->failAt = failAt;
    const bool ok = recorder->AlterWithStatements(item);
    // EXPECT is used because a gtest ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(ok, failAt == 0);
    if (ok) {
        // After a successful run the table object itself carries the new name, matching the
        // statements that follow the rename.
        EXPECT_STREQ(recorder->GetName().c_str(), "U");
    }
    return recorder->statements;
}

// Order matters: the index and foreign key on A go before the columns change, and they are created
// again after the table rename, so their statements already name U and A2.
TEST(SqlDdl, AlterWritesOneStatementPerObjectInTheDialectsForms) {
    // The two blanks in ADD  CONSTRAINT are expected, since the foreign key clause begins with a
    // blank of its own. The definition names no actions, and this dialect then spells out RESTRICT
    // for both.
    EXPECT_EQ(AlterTexts(10), (std::vector<std::string>{
                                  "ALTER TABLE `T` DROP INDEX `ByA`",
                                  "ALTER TABLE `T` DROP FOREIGN KEY `fk`",
                                  "ALTER TABLE `T` DROP COLUMN `B`",
                                  "ALTER TABLE `T` RENAME COLUMN `A` TO `A2`",
                                  "ALTER TABLE `T` ADD `C` INTEGER NOT NULL",
                                  "ALTER TABLE `T` RENAME TO `U`",
                                  "ALTER TABLE `U` ADD  CONSTRAINT `fk` FOREIGN KEY (`A2`) REFERENCES `P`(`Id`) ON DELETE RESTRICT ON UPDATE RESTRICT",
                                  "CREATE INDEX `ByA` ON `U` (`A2`)",
                              }));
    // Here the constraint and index names contain the table name, so the primary key is also
    // dropped as TPrimaryKey and added again as UPrimaryKey. sp_rename takes the old column as
    // 'T.A' but the new name alone.
    EXPECT_EQ(AlterTexts(4), (std::vector<std::string>{
                                 "DROP INDEX \"T\".\"TByA\"",
                                 "ALTER TABLE \"T\" DROP CONSTRAINT \"Tfk\"",
                                 "ALTER TABLE \"T\" DROP COLUMN \"B\"",
                                 "sp_rename 'T.A', 'A2', 'COLUMN'",
                                 "ALTER TABLE \"T\" ADD \"C\" int",
                                 "ALTER TABLE \"T\" DROP CONSTRAINT TPrimaryKey",
                                 "sp_rename 'T', 'U'",
                                 "ALTER TABLE \"U\" ADD CONSTRAINT UPrimaryKey PRIMARY KEY(\"K\")",
                                 "ALTER TABLE \"U\" ADD  CONSTRAINT \"Ufk\" FOREIGN KEY (\"A2\") REFERENCES \"P\"(\"Id\")",
                                 "CREATE INDEX \"UByA\" ON \"U\" (\"A2\")",
                             }));
    // The first failing statement ends the alteration.
    EXPECT_EQ(AlterTexts(6, 3).size(), 3u);
}

} // namespace

namespace {

// Dialect 6 writes NOT NULL on both key parts, even on Number, whose definition does not mention
// AllowNull, and none on Note. The dialect 10 text has none; MySQL makes primary key columns NOT
// NULL by itself.
TEST(SqlDdl, CreateTableWritesNotNullOnlyWhereTheDialectTakesIt) {
    struct Case {
        int32_t dialect;
        const char* create;
    };
    const Case cases[] = {
        {6, "CREATE TABLE \"Sales\" (\"Region\" CHAR(4) NOT NULL,\"Number\" INTEGER NOT NULL,\"Note\" LONGVARCHAR,"
            " CONSTRAINT PrimaryKey PRIMARY KEY (\"Region\",\"Number\"))"},
        {10, "CREATE TABLE `Sales` (`Region` CHAR(4),`Number` INTEGER,`Note` LONG VARCHAR,"
             "PRIMARY KEY(`Region`,`Number`))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        Schema schema = SchemaOf(c.dialect, kSales);
        XiHandle<RecordingTable> table(new RecordingTable(*schema.Table("Sales")));
        table->SetQuoteText(schema.Table("Sales")->GetQuoteText());
        EXPECT_TRUE(table->CreateStorage());
        // Comparing the whole list also proves that creating this table takes exactly one
        // statement, with the primary key inside it.
        EXPECT_EQ(table->statements, std::vector<std::string>{c.create});
    }
}

} // namespace
