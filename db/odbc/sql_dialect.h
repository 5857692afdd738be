#pragma once

#include <cstdint>

#include "core/string.h"

class XiValueTypeImp;

// The SQL product of an ODBC database: every SQL text that differs by
// product branches on it.
enum XiDbSqlDialect : int32_t {
    kXiDialectUnknown = 0,
    kXiDialectSybase5 = 1, // Sybase SQL Anywhere 5
    kXiDialectAccess = 2,  // Microsoft Access
    kXiDialectOracle = 3,
    kXiDialectSqlServer = 4, // Microsoft SQL Server
    kXiDialectInformix = 5,
    kXiDialectPervasive = 6,
    kXiDialectAsa7 = 7, // Adaptive Server Anywhere 7
    kXiDialectDb2 = 8,  // IBM DB2
    kXiDialectAsa8 = 9, // Adaptive Server Anywhere 8
    kXiDialectMySql = 10,
};

// What a driver's file name sets on a database that it answers: the code,
// the literal patterns of time, date and date-time values (null: the
// database keeps its own) and the identifier quote character.
struct XiDbSqlDriverDialect {
    int32_t code;
    const char* timePattern;
    const char* datePattern;
    const char* dateTimePattern;
    char quote;
    // Detected on a database whose dialect was not known: ranges share the
    // database's connection.
    bool sharesConnection;
};

// The entry of the driver that answers a connection, by the name it reports
// (SQLGetInfo's driver name) or, when that name is not known, by the file
// named in the driver manager's set-up; either may carry a folder, which
// does not count, and letter case is ignored. A name is looked up among
// the known drivers first, then in the settings (number values under
// kXiDbDriverSettingsKey of the current user: a driver file name and the
// dialect code whose texts its databases use; a code of no dialect keeps
// the driver out), then among the platform's drivers (the SQLite and
// PostgreSQL drivers speak the texts of dialect 6, the MariaDB driver
// those of 10). False when neither name gives a dialect.
bool XiDbFindDriverDialect(const XiString& driverName, const XiString& driverFile, XiDbSqlDriverDialect& out);

inline constexpr const char* kXiDbDriverSettingsKey = "Software\\Qncorvel\\ODBC\\Drivers";

// How a data source orders the rows of a SELECT: whether texts compare
// with regard to letter case (byte by byte) or without, and whether nulls
// order below every value (so first ascending, last descending) or above.
// A range's client-side comparisons must agree with the server's order, or
// a binary search over the rows misses them.
struct XiDbSqlOrderRules {
    bool caseSensitive;
    bool nullsLow;
};

// The rules of the driver file when the driver is one whose server order is
// known (SQLite, PostgreSQL, MariaDB/MySQL), else those of the dialect.
XiDbSqlOrderRules XiDbSqlOrderRulesOf(const XiString& driverFileName, int32_t dialect);

// The driver name under which a data source of the dialect is registered;
// null for dialects without one (0, 5, 10).
const char* XiDbSqlRegistrationDriver(int32_t dialect, bool engineInterface);

// The pattern of a literal of a DateTime (7), Date (8) or Time (9) value in
// SQL text; the delimiters flag matters for Access only. Empty for any
// other type code.
XiString XiDbSqlDateLiteralFormat(int32_t dialect, int32_t typeCode, bool delimiters);

// The column type that follows a column's name in CREATE TABLE and ALTER
// TABLE (it starts with a blank); empty when the dialect has no type for the
// value type. SQL Server's VarString also gives "varchar" as base name.
XiString XiDbSqlColumnType(int32_t dialect, const XiValueTypeImp& type, XiString* baseName);

// SQL Server's bare type name and sizes of a value type (dialect 4 only;
// any other gives the empty name and zero sizes).
XiString XiDbSqlServerTypeParts(int32_t dialect, const XiValueTypeImp& type, int32_t& length,
                                int32_t& precision, int32_t& scale);

// The column list after "CREATE TABLE q<name>q (qtable_nameq " and after
// "CREATE TABLE q<name>q ( " of the sequence and information tables; empty
// for a dialect that gives no column types.
const char* XiDbSequenceTableEnding(int32_t dialect);
const char* XiDbInformationTableEnding(int32_t dialect);
