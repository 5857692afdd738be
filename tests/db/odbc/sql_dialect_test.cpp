// The texts of the SQL dialects: driver detection, literal patterns and
// column types, as tables of cases.

#include <gtest/gtest.h>

#include "db/core/domain.h"
#include "db/odbc/sql_dialect.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

// One driver file name and the dialect it must select. A null pattern means that the dialect names
// no such pattern, and it is compared as null, not as empty text. Rows with code -1 leave the
// patterns null and the quote 0, and the test stops before it would compare them.
struct DriverCase {
    const char* fileName; // as the driver reports it
    int32_t code; // -1: not a known driver
    const char* time;
    const char* date;
    const char* dateTime;
    // A backtick in the two rows of dialect 10, a double quote for the other known drivers, 0
    // where the driver is refused.
    char quote;
    // True for dialect 4 alone, under both spellings of its file name.
    bool sharesConnection;
};

// The second argument of the finder stays empty here, so the reported name alone decides. Case
// does not matter: SQLSRV32.DLL and sqlsrv32.dll both give 4. A folder in front is passed over, as
// /opt/odbc/LIBSQLITE3ODBC.SO shows with 6. A version suffix is not: libmaodbc.so gives 10, but
// odbc/libmaodbc.so.2 finds nothing.
TEST(SqlDialectTest, DriverFileNamesSelectTheirDialectAndPatterns) {
    // A digit in a file name is no guide to the code: DBODBC7.DLL is 7, yet DBODBC8.DLL is 9,
    // because 8 is the dialect of DB2CLI.DLL. Nor does one platform's name imply the other's:
    // PSQLODBC.DLL is refused while psqlodbcw.so gives 6.
    const DriverCase cases[] = {
        {"ODBCJT32.DLL", 2, "HH:mm:ss", nullptr, "YYYY-MM-DD HH:mm:ss", '"', false},
        {"SQLSRV32.DLL", 4, "HH:mm:ss", nullptr, "YYYY-MM-DD HH:mm:ss", '"', true},
        {"sqlsrv32.dll", 4, "HH:mm:ss", nullptr, "YYYY-MM-DD HH:mm:ss", '"', true},
        {"MSORCL10.DLL", 3, nullptr, nullptr, nullptr, '"', false},
        {"MSORCL32.DLL", 3, nullptr, nullptr, nullptr, '"', false},
        {"SQORA32.DLL", 3, nullptr, nullptr, nullptr, '"', false},
        {"IVINF913.DLL", 5, "HH:mm", "MM-DD-YYYY", "MM-DD-YYYY HH:mm", '"', false},
        {"W3ODBCEI.DLL", 6, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss", '"', false},
        {"w3odbcci.dll", 6, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss", '"', false},
        {"DBODBC7.DLL", 7, "HH:mm:ss.SSS", nullptr, "YYYY-MM-DD HH:mm:ss.SSS", '"', false},
        {"DB2CLI.DLL", 8, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss.SSS", '"', false},
        {"DBODBC8.DLL", 9, "HH:mm:ss.SSS", nullptr, "YYYY-MM-DD HH:mm:ss.SSS", '"', false},
        {"WOD50T.DLL", 1, "HH:mm:ss.SSS", nullptr, "YYYY-MM-DD HH:mm:ss.SSS", '"', false},
        {"MYODBC3.DLL", 10, "HH:mm:ss", nullptr, "YYYY-MM-DD HH:mm:ss", '`', false},
        {"PSQLODBC.DLL", -1, nullptr, nullptr, nullptr, 0, false},
        {"sqlite3odbc.so", 6, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss", '"', false},
        {"/opt/odbc/LIBSQLITE3ODBC.SO", 6, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss", '"', false},
        {"libsqliteodbc.so", 6, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss", '"', false},
        {"psqlodbcw.so", 6, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss", '"', false},
        {"psqlodbca.so", 6, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss", '"', false},
        {"libmaodbc.so", 10, "HH:mm:ss", nullptr, "YYYY-MM-DD HH:mm:ss", '`', false},
        {"odbc/libmaodbc.so.2", -1, nullptr, nullptr, nullptr, 0, false},
        {"", -1, nullptr, nullptr, nullptr, 0, false},
    };
    // Two nulls count as equal, a null and a text as different. The null checks come first because
    // strcmp must not be given a null pointer.
    auto same = [](const char* a, const char* b) {
        return (a == nullptr && b == nullptr) || (a && b && strcmp(a, b) == 0);
    };
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        // Made anew and zeroed for each row, so a field that the finder leaves unset cannot pass
        // on the strength of the row before.
        XiDbSqlDriverDialect found{};
        // The result itself is part of the case: true for a code of 0 or more, false for -1. The
        // assertion ends the test on a mismatch, since the fields below mean nothing without a
        // dialect.
        ASSERT_EQ(XiDbFindDriverDialect(XiString(c.fileName), XiString(), found), c.code >= 0);
        // A refused name has no dialect to compare. What the finder leaves in its output then is
        // not part of the check.
        if (c.code < 0)
            continue;
        EXPECT_EQ(found.code, c.code);
        EXPECT_TRUE(same(found.timePattern, c.time));
        EXPECT_TRUE(same(found.datePattern, c.date));
        EXPECT_TRUE(same(found.dateTimePattern, c.dateTime));
        EXPECT_EQ(found.quote, c.quote);
        EXPECT_EQ(found.sharesConnection, c.sharesConnection);
    }
}

// Three sources are put in order here: the settings, the built-in names and the file of the data
// source's set-up. A setting goes before a built-in name that ends in .so, a Windows name goes
// before its setting, and the file counts only when the reported name is unknown to both.
TEST(SqlDialectTest, SettingsAddAndOverrideDriversAndTheFileNameIsTheFallBack) {
    // Starts from no settings, so that the five mappings below are the ones that count.
    odbctest::ClearDriverSettings();
    odbctest::MapDriver("libother.so", 4);
    odbctest::MapDriver("LIBMAODBC.SO", 6);  // overrides the default
    odbctest::MapDriver("psqlodbca.so", 0);  // keeps the driver out
    odbctest::MapDriver("SQLSRV32.DLL", 2);  // a Windows name keeps its own
    odbctest::MapDriver("libbroken.so", 77); // no such dialect: kept out
    struct Case {
        const char* name;
        const char* reported;
        const char* file; // of the data source's set-up
        int32_t code;     // -1: refused
    };
    // A name that a setting keeps out is refused for good: psqlodbca.so stays at -1 even with
    // psqlodbcw.so as the file, which alone would give 6. SQLite is different, being no known name
    // at all, so the file libsqlite3odbc.so is looked up and gives 6. The mapping of LIBMAODBC.SO
    // also applies to the reported libmaodbc.so, so settings match without regard to case.
    const Case cases[] = {
        {"added by a setting", "libother.so", "", 4},
        {"added, in a folder", "/srv/odbc/libother.so", "", 4},
        {"default overridden", "libmaodbc.so", "", 6},
        {"kept out", "psqlodbca.so", "", -1},
        {"kept out, file not asked", "psqlodbca.so", "/usr/lib/odbc/psqlodbcw.so", -1},
        {"Windows name", "sqlsrv32.dll", "", 4},
        {"unknown code", "libbroken.so", "", -1},
        {"unknown name, file known", "SQLite", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", 6},
        {"unknown name and file", "SQLite", "/opt/libnothing.so", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbSqlDriverDialect found{};
        ASSERT_EQ(XiDbFindDriverDialect(XiString(c.reported), XiString(c.file), found), c.code >= 0);
        // For a refused driver the result checked above is the whole case.
        if (c.code >= 0) {
            EXPECT_EQ(found.code, c.code);
        }
    }
    // The settings outlive the test body, so they are emptied again for the tests that follow and
    // expect the built-in names.
    odbctest::ClearDriverSettings();
}

// The literal patterns are separate from those of the driver table above. IVINF913.DLL selects
// dialect 5 with MM-DD-YYYY HH:mm, yet a DateTime literal for dialect 5 is written YYYY-MM-DD
// HH:mm:ss.SSS.
TEST(SqlDialectTest, LiteralPatternsByDialectAndValueType) {
    struct Case {
        int32_t dialect;
        // Dialect 2 is listed with both values to show the effect: true puts its DateTime and Date
        // patterns between # signs and in month-first order, false gives the long year-first form.
        // Its Time pattern is the same either way.
        bool delimiters;
        const char* dateTime;
        const char* date;
        const char* time;
    };
    // Some dialects write a full date and time even for a plain Date or Time. Dialect 3 uses one
    // pattern for the three types, and dialect 4 shortens the Date but not the Time.
    const Case cases[] = {
        {3, false, "YYYY-MM-DD HH:mm:ss", "YYYY-MM-DD HH:mm:ss", "YYYY-MM-DD HH:mm:ss"},
        {2, true, "#MM-DD-YYYY HH:mm:ss#", "#MM-DD-YYYY HH:mm:ss#", "YYYY-MM-DD HH:mm:ss.SSS"},
        {2, false, "YYYY-MM-DD HH:mm:ss.SSS", "YYYY-MM-DD HH:mm:ss.SSS", "YYYY-MM-DD HH:mm:ss.SSS"},
        {4, true, "YYYY-MM-DD HH:mm:ss.SSS", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss.SSS"},
        {6, false, "YYYY-MM-DD HH:mm:ss", "YYYY-MM-DD", "HH:mm:ss"},
        {10, true, "YYYY-MM-DD HH:mm:ss", "YYYY-MM-DD", "HH:mm:ss"},
        {0, false, "YYYY-MM-DD HH:mm:ss.SSS", "YYYY-MM-DD", "HH:mm:ss.SSS"},
        {5, false, "YYYY-MM-DD HH:mm:ss.SSS", "YYYY-MM-DD", "HH:mm:ss.SSS"},
        {8, true, "YYYY-MM-DD HH:mm:ss.SSS", "YYYY-MM-DD", "HH:mm:ss.SSS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dialect " << c.dialect << " delimiters " << c.delimiters);
        // The value type codes are 7 for DateTime, 8 for Date and 9 for Time, as in the column
        // type cases below.
        EXPECT_STREQ(XiDbSqlDateLiteralFormat(c.dialect, 7, c.delimiters).c_str(), c.dateTime);
        EXPECT_STREQ(XiDbSqlDateLiteralFormat(c.dialect, 8, c.delimiters).c_str(), c.date);
        EXPECT_STREQ(XiDbSqlDateLiteralFormat(c.dialect, 9, c.delimiters).c_str(), c.time);
        // Types that are no date or time, here 0 (String) and 10 (Numeric), have an empty pattern
        // in each dialect listed.
        EXPECT_STREQ(XiDbSqlDateLiteralFormat(c.dialect, 0, c.delimiters).c_str(), "");
        EXPECT_STREQ(XiDbSqlDateLiteralFormat(c.dialect, 10, c.delimiters).c_str(), "");
    }
}

// A value type described by a case row.
XiHandle<XiValueTypeImp> MakeType(int32_t code, int32_t length, int32_t decimals, const char* format,
                                  int32_t width) {
    // The decimals go to the constructor and are set in any case. Length and width below 0 and a
    // null format mean that the setter is not called, so the type keeps its own default.
    XiHandle<XiDbDomainImp> type(new XiDbDomainImp(XiString("t"), code, decimals));
    // Zero is a length that gets set, not a missing one: the VarString cases pass 0, while the
    // integer cases pass -1.
    if (length >= 0)
        type->SetLength(length);
    if (format)
        type->SetFormatText(XiString(format));
    // Given in a single case, Binary of width 300; the other cases leave the default width.
    if (width >= 0)
        type->SetDisplayWidth(width);
    // Callers need a handle to the base type. It is made from the raw pointer while the local
    // handle still holds the object.
    return XiHandle<XiValueTypeImp>(type.Get());
}

// A type text that is not empty starts with a space, so it can follow a column name directly.
// Empty text means that the dialect has no column for the type: Array and Object have none
// anywhere, Binary none in dialects 3 and 6.
TEST(SqlDialectTest, ColumnTypesByDialectAndValueType) {
    struct Case {
        const char* name;
        // With decimals, the precision is mostly one below the length: length 10 with 2 decimals
        // gives DECIMAL(9,2), without decimals DECIMAL(10,0). Dialect 3 writes 8 in both cases,
        // and dialect 2 writes CURRENCY without numbers.
        int32_t code, length, decimals;
        // A format turns a number into a text column one character longer than the format: 999999
        // has six characters and gives CHAR(7).
        const char* format;
        // Matters for dialect 8 alone in these cases: BLOB(300) with a width of 300, BLOB(1024)
        // when none is set.
        int32_t width;
        // Access, Oracle, SQL Server, Pervasive, DB2, MySQL, the others (0)
        const char* texts[7];
    };
    const Case cases[] = {
        {"String(30)",
         0,
         30,
         0,
         nullptr,
         -1,
         {" CHAR(30)", " VARCHAR(30)", " varchar(30)", " CHAR(30)", " CHARACTER(30)", " CHAR(30)",
          " CHAR(30)"}},
        {"VarString",
         1,
         0,
         0,
         nullptr,
         -1,
         {" LONGTEXT", " VARCHAR(4000)", " text", " LONGVARCHAR", " LONG VARCHAR", " LONG VARCHAR",
          " LONG VARCHAR"}},
        {"ShortInt",
         2,
         -1,
         0,
         nullptr,
         -1,
         {" SHORT", " NUMBER(5)", " smallint", " SMALLINT", " SMALLINT", " SMALLINT", " SMALLINT"}},
        {"LongInt",
         3,
         -1,
         0,
         nullptr,
         -1,
         {" LONG", " NUMBER(10)", " int", " INTEGER", " INTEGER", " INTEGER", " INTEGER"}},
        {"LongInt with a six-character format",
         3,
         -1,
         0,
         "999999",
         -1,
         {" CHAR(7)", " VARCHAR(7)", " varchar(7)", " CHAR(7)", " CHARACTER(7)", " CHAR(7)", " CHAR(7)"}},
        {"Float", 4, -1, 2, nullptr, -1, {" SINGLE", " FLOAT", " real", " REAL", " REAL", " FLOAT", " REAL"}},
        {"Double",
         5,
         -1,
         2,
         nullptr,
         -1,
         {" DOUBLE", " FLOAT", " float", " DOUBLE", " DOUBLE", " DOUBLE", " DOUBLE"}},
        {"Boolean",
         6,
         -1,
         0,
         nullptr,
         -1,
         {" CHAR(1)", " CHAR(1)", " char(1)", " CHAR(1)", " CHAR(1)", " CHAR(1)", " CHAR(1)"}},
        {"DateTime",
         7,
         -1,
         0,
         nullptr,
         -1,
         {" DATETIME", " DATE", " datetime", " TIMESTAMP", " TIMESTAMP", " DATETIME", " TIMESTAMP"}},
        {"Date",
         8,
         -1,
         0,
         nullptr,
         -1,
         {" DATETIME", " DATE", " datetime", " DATE", " DATE", " DATE", " DATE"}},
        {"Time",
         9,
         -1,
         0,
         nullptr,
         -1,
         {" DATETIME", " DATE", " datetime", " TIME", " TIME", " TIME", " TIME"}},
        {"Numeric(10, 2 decimals)",
         10,
         10,
         2,
         nullptr,
         -1,
         {" CURRENCY", " NUMBER(8,2)", " numeric(9,2)", " DECIMAL(9,2)", " DECIMAL(9,2)", " DECIMAL(9,2)",
          " DECIMAL(9,2)"}},
        {"Numeric(10, no decimals)",
         10,
         10,
         0,
         nullptr,
         -1,
         {" CURRENCY", " NUMBER(8,0)", " numeric(10,0)", " DECIMAL(10,0)", " DECIMAL(10,0)", " DECIMAL(10,0)",
          " DECIMAL(10,0)"}},
        {"Binary",
         13,
         -1,
         0,
         nullptr,
         -1,
         {" IMAGE", "", " image", "", " BLOB(1024)", " LONGBLOB", " image"}},
        {"Binary of width 300",
         13,
         -1,
         0,
         nullptr,
         300,
         {" IMAGE", "", " image", "", " BLOB(300)", " LONGBLOB", " image"}},
        {"Array", 11, -1, 0, nullptr, -1, {"", "", "", "", "", "", ""}},
        {"Object", 12, -1, 0, nullptr, -1, {"", "", "", "", "", "", ""}},
    };
    // Parallel to the texts of a case, so the two orders must change together: index 2 is dialect
    // 4, and its text is the third of the row.
    const int32_t dialects[7] = {2, 3, 4, 6, 8, 10, 0};
    for (const Case& c : cases) {
        const XiHandle<XiValueTypeImp> type = MakeType(c.code, c.length, c.decimals, c.format, c.width);
        for (int32_t d = 0; d < 7; ++d) {
            SCOPED_TRACE(testing::Message() << c.name << " on dialect " << dialects[d]);
            // A new base name for each call, so that an empty result is not hidden by, or mistaken
            // for, an earlier one.
            XiString base;
            EXPECT_STREQ(XiDbSqlColumnType(dialects[d], *type, &base).c_str(), c.texts[d]);
            // The base name is filled for one pair only, VarString on dialect 4: the column is
            // declared as text, but varchar is reported beside it.
            const bool namesBase = c.code == 1 && dialects[d] == 4;
            EXPECT_STREQ(base.c_str(), namesBase ? "varchar" : "");
        }
    }
    // The dialects without a column of their own share the last one.
    const XiHandle<XiValueTypeImp> string30 = MakeType(0, 30, 0, nullptr, -1);
    // These calls also show that the base name is optional: null is passed for it.
    for (int32_t dialect : {1, 5, 7, 9})
        EXPECT_STREQ(XiDbSqlColumnType(dialect, *string30, nullptr).c_str(), " CHAR(30)");
}

// The same types as above, but given as a name and separate numbers instead of one text. Where the
// column type is varchar(30), the parts are varchar and length 30; numeric(9,2) becomes numeric
// with precision 9 and scale 2, and its length stays 0.
TEST(SqlDialectTest, SqlServerTypePartsOnlyOnSqlServer) {
    struct Case {
        const char* name;
        int32_t code, length, decimals;
        const char* format;
        const char* typeName;
        // The expected results. The underscore keeps the expected length apart from the input
        // length above.
        int32_t length_, precision, scale;
    };
    const Case cases[] = {
        {"String(30)", 0, 30, 0, nullptr, "varchar", 30, 0, 0},
        {"VarString", 1, 0, 0, nullptr, "text", 0, 0, 0},
        {"ShortInt", 2, -1, 0, nullptr, "smallint", 0, 0, 0},
        {"LongInt", 3, -1, 0, nullptr, "int", 0, 0, 0},
        {"LongInt with format", 3, -1, 0, "999999", "varchar", 7, 0, 0},
        {"Float", 4, -1, 2, nullptr, "real", 0, 0, 0},
        {"Double", 5, -1, 2, nullptr, "float", 0, 0, 0},
        {"Boolean", 6, -1, 0, nullptr, "char", 1, 0, 0},
        {"DateTime", 7, -1, 0, nullptr, "datetime", 0, 0, 0},
        {"Date", 8, -1, 0, nullptr, "datetime", 0, 0, 0},
        {"Time", 9, -1, 0, nullptr, "datetime", 0, 0, 0},
        {"Numeric(10,2)", 10, 10, 2, nullptr, "numeric", 0, 9, 2},
        {"Binary", 13, -1, 0, nullptr, "image", 0, 0, 0},
        {"Array", 11, -1, 0, nullptr, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XiHandle<XiValueTypeImp> type = MakeType(c.code, c.length, c.decimals, c.format, -1);
        // Started at -1, a value no case expects, so an expected 0 proves that the function wrote
        // it.
        int32_t length = -1, precision = -1, scale = -1;
        EXPECT_STREQ(XiDbSqlServerTypeParts(4, *type, length, precision, scale).c_str(), c.typeName);
        EXPECT_EQ(length, c.length_);
        EXPECT_EQ(precision, c.precision);
        EXPECT_EQ(scale, c.scale);
        // Dialect 3 stands for those that are not SQL Server. The call reuses the variables on
        // purpose: after String(30) the length still holds 30, so the sum below is 0 only if the
        // function resets its outputs even when it returns no name.
        EXPECT_STREQ(XiDbSqlServerTypeParts(3, *type, length, precision, scale).c_str(), "");
        EXPECT_EQ(length + precision + scale, 0);
    }
}

// The engine flag is tried on dialect 6, where it chooses between the client and the engine driver
// name. Dialects 0, 5 and 10 have no name to register with.
TEST(SqlDialectTest, RegistrationDriversByDialect) {
    struct Case {
        int32_t dialect;
        bool engineInterface;
        const char* driver;
    };
    const Case cases[] = {
        {1, false, "Sybase SQL Anywhere 5.0"},
        {2, false, "Microsoft Access Driver (*.mdb)"},
        {3, false, "Microsoft ODBC Driver for Oracle"},
        {4, false, "SQL Server"},
        {6, false, "Pervasive ODBC Client Interface"},
        {6, true, "Pervasive ODBC Engine Interface"},
        {7, false, "Adaptive Server Anywhere 7.0"},
        {8, false, "IBM DB2 ODBC DRIVER"},
        {9, false, "Adaptive Server Anywhere 8.0"},
        {0, false, nullptr},
        {5, false, nullptr},
        {10, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        const char* driver = XiDbSqlRegistrationDriver(c.dialect, c.engineInterface);
        // A missing driver is a null pointer, not an empty name, so it is checked apart from the
        // texts.
        if (!c.driver)
            EXPECT_EQ(driver, nullptr);
        else
            EXPECT_STREQ(driver, c.driver);
    }
}

} // namespace
