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

// The entry of the driver's file name (case ignored): the known drivers
// first, then the installation's further driver files; false when none.
bool XiDbFindDriverDialect(const XiString& driverFileName, XiDbSqlDriverDialect& out);

// The installation's further driver files: a driver file name answered by
// SQLGetInfo and the dialect code whose texts its databases use (one of the
// known codes; the driver then takes that code's patterns and quote
// character). Empty from the start. A later entry for a name replaces the
// earlier one.
void XiDbAddDriverFile(const XiString& driverFileName, int32_t dialect);
void XiDbClearDriverFiles();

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
