// The texts of the SQL dialects: drivers, literal patterns, column types and
// the system tables' columns.

#include "db/odbc/sql_dialect.h"

#include <vector>

#include "core/message_text.h"
#include "core/values/value_type.h"
#include "platform/os/registry.h"

namespace {

// Maps driver file names and dialect codes to the SQL texts that differ by product.
// XiDbFindDriverDialect goes through FindByName, which tries the built-in table, then the
// settings, then the platform's drivers; the other public functions take a dialect code and choose
// their text by it, with a default for codes they do not name. The two functions for value types
// share FormattedLength and NumericPrecision, so the text of a column type and SQL Server's
// separate parts agree on sizes. The tables are constant; the settings are read anew at each
// lookup that gets as far as them.
struct KnownDriver {
    // Compared whole and without regard to case, so "w3odbcei.DLL" finds "W3ODBCEI.dll", while a
    // name with a folder has to pass FileNameOf first.
    const char* fileName;
    // The rows below fill it by position: code, time, date and date-time pattern, quote, shared
    // connection. A field put in the middle of the struct would shift the values after it.
    XiDbSqlDriverDialect dialect;
};

// The dialect entries hold pointers to these texts, not copies. As literals they last for the
// whole run, so an entry copied out to a caller stays valid.
constexpr const char* kTime = "HH:mm:ss";
constexpr const char* kTimeMs = "HH:mm:ss.SSS";
constexpr const char* kDateTime = "YYYY-MM-DD HH:mm:ss";
constexpr const char* kDateTimeMs = "YYYY-MM-DD HH:mm:ss.SSS";
constexpr const char* kDate = "YYYY-MM-DD";

// In the order of detection: the first match wins.
const KnownDriver kKnownDrivers[] = {
    {"ODBCJT32.DLL", {kXiDialectAccess, kTime, nullptr, kDateTime, '"', false}},
    {"SQLSRV32.DLL", {kXiDialectSqlServer, kTime, nullptr, kDateTime, '"', true}},
    {"MSORCL10.DLL", {kXiDialectOracle, nullptr, nullptr, nullptr, '"', false}},
    {"MSORCL32.DLL", {kXiDialectOracle, nullptr, nullptr, nullptr, '"', false}},
    {"SQORA32.DLL", {kXiDialectOracle, nullptr, nullptr, nullptr, '"', false}},
    {"IVINF913.DLL", {kXiDialectInformix, "HH:mm", "MM-DD-YYYY", "MM-DD-YYYY HH:mm", '"', false}},
    {"W3ODBCEI.dll", {kXiDialectPervasive, kTime, kDate, kDateTime, '"', false}},
    {"W3ODBCCI.dll", {kXiDialectPervasive, kTime, kDate, kDateTime, '"', false}},
    {"DBODBC7.DLL", {kXiDialectAsa7, kTimeMs, nullptr, kDateTimeMs, '"', false}},
    {"DB2CLI.DLL", {kXiDialectDb2, kTime, kDate, kDateTimeMs, '"', false}},
    {"DBODBC8.DLL", {kXiDialectAsa8, kTimeMs, nullptr, kDateTimeMs, '"', false}},
    {"WOD50T.DLL", {kXiDialectSybase5, kTimeMs, nullptr, kDateTimeMs, '"', false}},
    {"MYODBC3.DLL", {kXiDialectMySql, kTime, nullptr, kDateTime, '`', false}},
};

// The drivers of this platform's distribution, after the names above and
// after the settings: each speaks the texts of the dialect it names. The
// SQLite driver answers "sqlite3odbc.so" while its file is
// "libsqlite3odbc.so"; both names are listed.
const struct {
    const char* fileName;
    // Just the code is held here; FindByName fetches the full entry from kKnownDrivers and
    // dereferences it unchecked, so a code listed here must also occur in that table.
    int32_t dialect;
} kPlatformDrivers[] = {
    {"sqlite3odbc.so", kXiDialectPervasive}, {"libsqlite3odbc.so", kXiDialectPervasive},
    {"sqliteodbc.so", kXiDialectPervasive},  {"libsqliteodbc.so", kXiDialectPervasive},
    {"psqlodbcw.so", kXiDialectPervasive},   {"psqlodbca.so", kXiDialectPervasive},
    {"libmaodbc.so", kXiDialectMySql},
};

// The second argument asks for a comparison that ignores case.
bool SameName(const XiString& a, const char* b) {
    return a.CompareString(XiString(b), true) == 0;
}

// The column of a dialect in the column-type table.
int32_t TypeColumn(int32_t dialect) {
    // The results index the columns of both kColumnTypes and kLongIntAsText, so a change of order
    // has to be made in all three places. The default column serves the Sybase and Adaptive Server
    // products, Informix and an unknown dialect.
    switch (dialect) {
    case kXiDialectAccess:
        return 0;
    case kXiDialectOracle:
        return 1;
    case kXiDialectSqlServer:
        return 2;
    case kXiDialectPervasive:
        return 3;
    case kXiDialectDb2:
        return 4;
    case kXiDialectMySql:
        return 5;
    default:
        return 6;
    }
}

// Column types by value type code (rows 0 to 13) and dialect column; a
// null cell gives no type. Row 3 is the plain LongInt, kLongIntAsText the
// LongInt with a display format, stored as characters.
const char* const kColumnTypes[14][7] = {
    {" CHAR(%d)", " VARCHAR(%d)", " varchar(%d)", " CHAR(%d)", " CHARACTER(%d)", " CHAR(%d)", " CHAR(%d)"},
    {" LONGTEXT", " VARCHAR(4000)", " text", " LONGVARCHAR", " LONG VARCHAR", " LONG VARCHAR",
     " LONG VARCHAR"},
    {" SHORT", " NUMBER(5)", " smallint", " SMALLINT", " SMALLINT", " SMALLINT", " SMALLINT"},
    {" LONG", " NUMBER(10)", " int", " INTEGER", " INTEGER", " INTEGER", " INTEGER"},
    {" SINGLE", " FLOAT", " real", " REAL", " REAL", " FLOAT", " REAL"},
    {" DOUBLE", " FLOAT", " float", " DOUBLE", " DOUBLE", " DOUBLE", " DOUBLE"},
    {" CHAR(1)", " CHAR(1)", " char(1)", " CHAR(1)", " CHAR(1)", " CHAR(1)", " CHAR(1)"},
    {" DATETIME", " DATE", " datetime", " TIMESTAMP", " TIMESTAMP", " DATETIME", " TIMESTAMP"},
    {" DATETIME", " DATE", " datetime", " DATE", " DATE", " DATE", " DATE"},
    {" DATETIME", " DATE", " datetime", " TIME", " TIME", " TIME", " TIME"},
    {" CURRENCY", " NUMBER(%d,%d)", " numeric(%d,%d)", " DECIMAL(%d,%d)", " DECIMAL(%d,%d)",
     " DECIMAL(%d,%d)", " DECIMAL(%d,%d)"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {" IMAGE", nullptr, " image", nullptr, " BLOB(%ld)", " LONGBLOB", " image"},
};
// Same column order as kColumnTypes, and the same texts as its row 0: a LongInt with a format is
// stored just as a String would be.
const char* const kLongIntAsText[7] = {" CHAR(%d)",      " VARCHAR(%d)", " varchar(%d)", " CHAR(%d)",
                                       " CHARACTER(%d)", " CHAR(%d)",    " CHAR(%d)"};

// The length of a LongInt stored as characters: its format text and a
// terminator; 0 when the type has no format.
int32_t FormattedLength(const XiValueTypeImp& type) {
    XiString format;
    // The type code is tested first, so the format is asked for only when the type is a LongInt.
    if (type.GetTypeCode() != kXiTypeLongInt || !type.GetFormat(format) || format.IsEmpty())
        return 0;
    // A format of five characters, such as "00000", gives 5 + 1 = 6, which becomes " CHAR(6)" for
    // Access and " varchar(6)" for SQL Server.
    return format.GetLength() + 1;
}

// A precision counts digits, so one place of the length goes to the decimal point when there are
// decimals: length 10 with 2 decimals gives 9 and " DECIMAL(9,2)", length 10 without decimals
// stays 10.
int32_t NumericPrecision(const XiValueTypeImp& type) {
    return type.GetLength() - (type.GetDecimals() > 0 ? 1 : 0);
}

// Both numbers are handed over whatever the pattern holds; " CHAR(%d)" takes just the first, so b
// can be left out for it.
XiString Formatted(const char* pattern, int32_t a, int32_t b = 0) {
    const XiFormatArg args[] = {XiFormatArg(a), XiFormatArg(b)};
    XiString out;
    XiFormatChecked(out, pattern, args, 2);
    return out;
}

} // namespace

namespace {

// The entry of the known drivers whose dialect code is the given one.
const XiDbSqlDriverDialect* KnownDialect(int32_t code) {
    // Drivers may share a code, and then the first row supplies the entry: a settings value of 6
    // yields the "W3ODBCEI.dll" row. The pointer leads into the constant table and must not be
    // freed.
    for (const KnownDriver& known : kKnownDrivers)
        if (known.dialect.code == code)
            return &known.dialect;
    // No row carries code 0, so the unknown dialect ends here too.
    return nullptr;
}

// The part of a driver name after its last folder.
XiString FileNameOf(const XiString& name) {
    const std::string text(name.c_str());
    // "/usr/lib/libmaodbc.so" gives "libmaodbc.so", and a name without a slash comes back
    // unchanged. A name that ends in a slash gives an empty text, which SettingOf reports as
    // unknown.
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? name : XiString(text.substr(slash + 1).c_str());
}

// Refused is kept apart from unknown because it ends the search: a driver that the settings keep
// out must not be let in again by a later table or by its second name.
enum class Match { kFound, kRefused, kUnknown };

// The dialect code the settings give the driver file name: kFound with
// the code, kRefused for a value that names no dialect, kUnknown when the
// settings do not name the driver.
Match SettingOf(const XiString& fileName, int32_t& code) {
    plat::SettingsKey root, key;
    uint32_t kind = 0;
    std::string data;
    // Each step needs the one before it: the root opens the key, and the key answers the query. A
    // failure at any step counts as a driver not named, so the search goes on to the platform's
    // drivers.
    if (fileName.IsEmpty() || !plat::SettingsRootKey(plat::kSettingsCurrentUser, root) ||
        !plat::SettingsOpen(root, kXiDbDriverSettingsKey, key) ||
        !plat::SettingsQuery(key, fileName.c_str(), kind, data))
        return Match::kUnknown;
    // A value of neither form below leaves the code at 0, which ends as kRefused and not as
    // kUnknown.
    code = 0;
    if (kind == plat::kSettingsNumber && data.size() == 4) {
        // The lowest byte comes first in the data, so the bytes are joined from the last to the
        // first: 06 00 00 00 gives 6.
        for (int i = 3; i >= 0; --i)
            code = (code << 8) | static_cast<unsigned char>(data[static_cast<size_t>(i)]);
    } else if (kind != plat::kSettingsNumber && !data.empty() && data.size() <= 2 &&
               data.find_first_not_of("0123456789") == std::string::npos) {
        // The tests above leave one or two digits, so the conversion cannot throw and yields at
        // most 99.
        code = std::stoi(data);
    }
    // A number without an entry, such as 77, is refused here. This check is what lets FindByName
    // dereference KnownDialect's result for kFound.
    return code > kXiDialectUnknown && KnownDialect(code) ? Match::kFound : Match::kRefused;
}

// A built-in name is settled before the settings are read, so they can neither change nor refuse
// it; a platform driver comes after them and can be redirected or kept out. The output is written
// only when the result is kFound.
Match FindByName(const XiString& name, XiDbSqlDriverDialect& out) {
    const XiString fileName = FileNameOf(name);
    for (const KnownDriver& known : kKnownDrivers) {
        if (SameName(fileName, known.fileName)) {
            out = known.dialect;
            return Match::kFound;
        }
    }
    int32_t code = 0;
    switch (SettingOf(fileName, code)) {
    case Match::kFound:
        out = *KnownDialect(code);
        return Match::kFound;
    case Match::kRefused:
        return Match::kRefused;
    case Match::kUnknown:
        break;
    }
    for (const auto& driver : kPlatformDrivers) {
        if (SameName(fileName, driver.fileName)) {
            // Holds because the codes in kPlatformDrivers, 6 and 10, both have rows in
            // kKnownDrivers.
            out = *KnownDialect(driver.dialect);
            return Match::kFound;
        }
    }
    return Match::kUnknown;
}

} // namespace

// The file is tried only when the reported name is unknown. A refused name gives false at once,
// even if the file would lead to a dialect.
bool XiDbFindDriverDialect(const XiString& driverName, const XiString& driverFile,
                           XiDbSqlDriverDialect& out) {
    switch (FindByName(driverName, out)) {
    case Match::kFound:
        return true;
    case Match::kRefused:
        return false;
    case Match::kUnknown:
        break;
    }
    return !driverFile.IsEmpty() && FindByName(driverFile, out) == Match::kFound;
}

// The driver is asked before the dialect because a platform driver may borrow the texts of a
// product that orders differently: "psqlodbcw.so" speaks dialect 6, whose rules are {true, true},
// yet its own row gives {true, false} since its server puts nulls above the values.
XiDbSqlOrderRules XiDbSqlOrderRulesOf(const XiString& driverFileName, int32_t dialect) {
    // Drivers whose servers order by bytes (SQLite's BINARY collation,
    // PostgreSQL in the C locale) or by case-blind collations (MariaDB).
    static const struct {
        const char* fileName;
        XiDbSqlOrderRules rules;
    } kDrivers[] = {
        {"sqlite3odbc.so", {true, true}}, {"libsqlite3odbc.so", {true, true}},
        {"sqliteodbc.so", {true, true}},  {"libsqliteodbc.so", {true, true}},
        {"psqlodbca.so", {true, false}},  {"psqlodbcw.so", {true, false}},
        {"libmaodbc.so", {false, true}},  {"libmyodbc.so", {false, true}},
    };
    const XiString fileName = FileNameOf(driverFileName);
    for (const auto& driver : kDrivers)
        if (SameName(fileName, driver.fileName))
            return driver.rules;
    switch (dialect) {
    case kXiDialectOracle:
    case kXiDialectDb2:
        return {true, false};
    case kXiDialectInformix:
    case kXiDialectPervasive:
        return {true, true};
    default:
        return {false, true};
    }
}

// The flag matters for Pervasive alone. The results are static texts, and a caller has to be ready
// for null.
const char* XiDbSqlRegistrationDriver(int32_t dialect, bool engineInterface) {
    switch (dialect) {
    case kXiDialectSybase5:
        return "Sybase SQL Anywhere 5.0";
    case kXiDialectAccess:
        return "Microsoft Access Driver (*.mdb)";
    case kXiDialectOracle:
        return "Microsoft ODBC Driver for Oracle";
    case kXiDialectSqlServer:
        return "SQL Server";
    case kXiDialectPervasive:
        return engineInterface ? "Pervasive ODBC Engine Interface" : "Pervasive ODBC Client Interface";
    case kXiDialectAsa7:
        return "Adaptive Server Anywhere 7.0";
    case kXiDialectDb2:
        return "IBM DB2 ODBC DRIVER";
    case kXiDialectAsa8:
        return "Adaptive Server Anywhere 8.0";
    default:
        return nullptr;
    }
}

XiString XiDbSqlDateLiteralFormat(int32_t dialect, int32_t typeCode, bool delimiters) {
    // Relies on DateTime, Date and Time having consecutive codes in that order; the subtraction
    // below turns them into the index of the pattern arrays.
    if (typeCode < kXiTypeDateTime || typeCode > kXiTypeTime)
        return XiString();
    const int32_t row = typeCode - kXiTypeDateTime; // 0 DateTime, 1 Date, 2 Time
    switch (dialect) {
    case kXiDialectOracle:
        // One pattern serves the three types, as their Oracle column type is DATE throughout,
        // which holds a day and a time.
        return XiString(kDateTime);
    case kXiDialectAccess:
        // The # form carries a day, so a Time is left out of it and takes the plain pattern even
        // when delimiters are asked for.
        if (delimiters && row != 2)
            return XiString("#MM-DD-YYYY HH:mm:ss#");
        return XiString(kDateTimeMs);
    case kXiDialectSqlServer:
        // A Time gets the full date and time, since its SQL Server column is a datetime.
        return XiString(row == 1 ? kDate : kDateTimeMs);
    case kXiDialectPervasive:
    case kXiDialectMySql: {
        const char* const patterns[] = {kDateTime, kDate, kTime};
        return XiString(patterns[row]);
    }
    default: {
        const char* const patterns[] = {kDateTimeMs, kDate, kTimeMs};
        return XiString(patterns[row]);
    }
    }
}

XiString XiDbSqlColumnType(int32_t dialect, const XiValueTypeImp& type, XiString* baseName) {
    const int32_t code = type.GetTypeCode();
    // Guards the row index into kColumnTypes, whose last row is that of Binary.
    if (code < 0 || code > kXiTypeBinary)
        return XiString();
    const int32_t column = TypeColumn(dialect);
    // In other cases the base name is left untouched, so a caller should set it beforehand.
    if (code == kXiTypeVarString && dialect == kXiDialectSqlServer && baseName)
        *baseName = XiString("varchar");
    switch (code) {
    case kXiTypeString:
        return Formatted(kColumnTypes[code][column], type.GetLength());
    case kXiTypeLongInt:
        if (const int32_t length = FormattedLength(type))
            return Formatted(kLongIntAsText[column], length);
        return XiString(kColumnTypes[code][column]);
    case kXiTypeNumeric:
        // For Oracle the length of the type plays no part: 2 decimals give " NUMBER(8,2)" whatever
        // the length.
        if (dialect == kXiDialectOracle)
            return Formatted(kColumnTypes[code][column], 8, type.GetDecimals());
        // Access's pattern is " CURRENCY" without placeholders, so the sizes have no effect there.
        return Formatted(kColumnTypes[code][column], NumericPrecision(type), type.GetDecimals());
    case kXiTypeBinary:
        // DB2's is the one Binary text with a size to fill in; the others are taken as they stand
        // below.
        if (dialect == kXiDialectDb2)
            return Formatted(kColumnTypes[code][column], type.GetDisplayWidth());
        break;
    default:
        break;
    }
    const char* text = kColumnTypes[code][column];
    return text ? XiString(text) : XiString();
}

XiString XiDbSqlServerTypeParts(int32_t dialect, const XiValueTypeImp& type, int32_t& length,
                                int32_t& precision, int32_t& scale) {
    // Cleared before the first return, so the caller never reads old sizes, whichever branch is
    // taken.
    length = precision = scale = 0;
    if (dialect != kXiDialectSqlServer)
        return XiString();
    switch (type.GetTypeCode()) {
    case kXiTypeString:
        length = type.GetLength();
        return XiString("varchar");
    case kXiTypeVarString:
        return XiString("text");
    case kXiTypeShortInt:
        return XiString("smallint");
    case kXiTypeLongInt:
        // The assignment inside the test leaves the length at 0 for a LongInt without a format, as
        // "int" takes no size.
        if ((length = FormattedLength(type)) != 0)
            return XiString("varchar");
        return XiString("int");
    case kXiTypeFloat:
        return XiString("real");
    case kXiTypeDouble:
        return XiString("float");
    case kXiTypeBoolean:
        length = 1;
        return XiString("char");
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        return XiString("datetime");
    case kXiTypeNumeric:
        precision = NumericPrecision(type);
        scale = type.GetDecimals();
        return XiString("numeric");
    case kXiTypeBinary:
        return XiString("image");
    default:
        return XiString();
    }
}

// The "last_seq" type is that of a plain LongInt in kColumnTypes, and the quote is the one in the
// dialect's driver entry: a backtick for MySQL, a double quote for the rest. Informix gets the
// empty text.
const char* XiDbSequenceTableEnding(int32_t dialect) {
    switch (dialect) {
    case kXiDialectSybase5:
    case kXiDialectAsa7:
    case kXiDialectAsa8:
        return "LONG VARCHAR, \"last_seq\" INTEGER )";
    case kXiDialectAccess:
        return "LONGTEXT, \"last_seq\" LONG )";
    case kXiDialectOracle:
        return "VARCHAR(4000), \"last_seq\" NUMBER(10) )";
    case kXiDialectSqlServer:
        return "varchar(500), \"last_seq\" int )";
    case kXiDialectPervasive:
        return "CHAR(40), \"last_seq\" INTEGER )";
    case kXiDialectDb2:
        return "VARCHAR(200), \"last_seq\" INTEGER )";
    case kXiDialectMySql:
        return "LONG VARCHAR, `last_seq` INTEGER )";
    default:
        return "";
    }
}

// This ending names both of its columns, while the sequence ending starts in the middle of one,
// right after its name.
const char* XiDbInformationTableEnding(int32_t dialect) {
    switch (dialect) {
    case kXiDialectSybase5:
    case kXiDialectAsa7:
    case kXiDialectAsa8:
        return "\"id\" INTEGER, \"version\" LONG VARCHAR )";
    case kXiDialectAccess:
        return "\"id\" LONG, \"version\" LONGTEXT )";
    case kXiDialectOracle:
        return "\"id\" NUMBER(10), \"version\" VARCHAR(4000) )";
    case kXiDialectSqlServer:
        return "\"id\" int, \"version\" varchar(500) )";
    case kXiDialectPervasive:
        return "\"id\" INTEGER, \"version\" VARCHAR(40) )";
    case kXiDialectDb2:
        return "\"id\" INTEGER, \"version\" VARCHAR(40) )";
    case kXiDialectMySql:
        return "`id` INTEGER, `version` LONG VARCHAR )";
    default:
        return "";
    }
}
