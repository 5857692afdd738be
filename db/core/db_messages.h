#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/string.h"

// Error codes and message ids of the database schema objects. The texts of
// the ids come from the loaded project's string table (an id without text
// reads "String #<id>"), so only the ids live here.

// Codes passed to the error receivers with the texts.
enum XiDbErrorCode : int32_t {
    kXiDbErrDefinition = 101,      // a definition or a foreign key that does not fit
    kXiDbErrDuplicate = 200,       // a second field of the same name
    kXiDbErrSchema = 207,          // a schema object the table refuses
    kXiDbErrAction = 106,          // a statement or an object that cannot be used
    kXiDbErrOpen = 206,            // the open and create protocol
    kXiDbErrAccess = 210,          // a range or table that cannot be used
    kXiDbErrCopy = 211,            // the working copy
    kXiDbErrVersion = 212,         // the stored version differs
    kXiDbErrStorage = 102,         // storage that cannot be made
    kXiDbErrChange = 204,          // a record change refused by the table base
    kXiDbErrDuplicateRecord = 208, // a record whose key is present
    kXiDbErrNoRecord = 209,        // the record to change is not stored
    kXiDbErrWrite = 211,           // a change or a file write that cannot be made
    kXiDbErrExpression = 109,      // a conversion expression that does not bind or type-check
};

enum XiDbMessageId : int32_t {
    kXiMsgKeyNotPrimary = 2039,       // no argument: first key alternate, or a later key primary
    kXiMsgDuplicateKey = 2040,        // key name
    kXiMsgFieldInOtherTable = 2041,   // field name
    kXiMsgDuplicateField = 2042,      // field name
    kXiMsgDuplicateIndex = 2043,      // index name
    kXiMsgDuplicateForeignKey = 2044, // foreign-key name
    kXiMsgManyPartsNoParent = 2052,   // foreign-key name
    kXiMsgRestrict = 2056,            // foreign-key name
    kXiMsgPartCount = 2084,           // foreign-key name, referenced table name
    kXiMsgPartType = 2085,            // child field, child table, parent field, parent table
    kXiMsgNoParentValue = 2090,       // value text, field label, referenced table name
    kXiMsgNoReferencedTable = 2091,   // no argument
    kXiMsgNoDataType = 2093,          // no argument
    kXiMsgIndexNamedPrimary = 2117,   // no argument
    kXiMsgGlobalNameTaken = 2126,     // global name, field name, table global name
    kXiMsgDomainFixed = 2143,         // field name
    kXiMsgAlreadyOpen = 2017,         // no argument
    kXiMsgNoNameOrPath = 2023,        // no argument
    kXiMsgStorageExists = 2024,       // path
    kXiMsgNoPrimaryKey = 2082,        // table name
    kXiMsgUnresolvedReference = 2083, // foreign-key name, table name
    kXiMsgGlobalTableName = 2128,     // global name, table name
    kXiMsgUnresolvedDatabase = 2144,  // no argument
    kXiMsgWorkingCopy = 2174,         // from path, to path
    kXiMsgNoPostChangeCreator = 2182, // no argument
    kXiMsgIdentityParts = 2215,       // key name, table name
    kXiMsgIdentityType = 2216,        // key name, table name
    kXiMsgRecordWithoutKey = 2032,    // no argument: a defined record in a table without key
    kXiMsgDuplicateRecord = 2045,     // no argument
    kXiMsgTextRead = 2046,            // file name
    kXiMsgTextWrite = 2047,           // file name
    kXiMsgBinaryChange = 2048,        // no argument
    kXiMsgRecordNotFound = 2050,      // no argument
    kXiMsgTextCreate = 2051,          // file name
    kXiMsgKeyPartNull = 2057,         // key name
    kXiMsgRequiredField = 2058,       // field name
    kXiMsgNoTransaction = 2059,       // no argument
    kXiMsgKeyNullOnReread = 2123,     // key name
    kXiMsgCvtNoOldTable = 2102,       // table name: no such stored table
    kXiMsgCvtNoNewTable = 2103,       // table name: not in the new definition
    kXiMsgCvtNoOldField = 2104,       // field name
    kXiMsgCvtNoNewField = 2105,       // field name
    kXiMsgCvtNoOldKey = 2106,         // key name
    kXiMsgCvtNoNewKey = 2107,         // key name
    kXiMsgCvtNoOldIndex = 2108,       // index name
    kXiMsgCvtNoNewIndex = 2109,       // index name
    kXiMsgCvtNoOldForeignKey = 2110,  // foreign-key name
    kXiMsgCvtNoNewForeignKey = 2111,  // foreign-key name
    kXiMsgCvtTableTwice = 2112,       // table name: two conversions of one stored table
    kXiMsgCvtTableClaimed = 2207,     // table name: a table that two conversions claim
};

// Ids that several database modules and the statements above them report.
inline constexpr int32_t kXiMsgProcessing = 2001;
inline constexpr int32_t kXiMsgTableRequired = 2005;
inline constexpr int32_t kXiMsgUnknownSet = 2006;
inline constexpr int32_t kXiMsgUnknownTable = 2007;
inline constexpr int32_t kXiMsgTargetRequired = 2008;
inline constexpr int32_t kXiMsgNoChecker = 2010;
inline constexpr int32_t kXiMsgFileNotOpened = 2027;
inline constexpr int32_t kXiMsgFieldNotInTable = 2028;
inline constexpr int32_t kXiMsgUnknownName = 2029;
inline constexpr int32_t kXiMsgValueNotValid = 2037;
inline constexpr int32_t kXiMsgViewRequired = 2038;
inline constexpr int32_t kXiMsgImportLogTable = 2071;
inline constexpr int32_t kXiMsgImportLogDetailTable = 2072;
inline constexpr int32_t kXiMsgImportLogForeignKey = 2078;
inline constexpr int32_t kXiMsgNestedTransaction = 2094;
inline constexpr int32_t kXiMsgDatabaseNotFound = 2097;
inline constexpr int32_t kXiMsgOtherVersion = 2101;
inline constexpr int32_t kXiMsgNoSuchRow = 2115;
inline constexpr int32_t kXiMsgForeignKeyCycle = 2116;
inline constexpr int32_t kXiMsgViewAfterRows = 2119;
inline constexpr int32_t kXiMsgDatabaseClosed = 2122;
inline constexpr int32_t kXiMsgTooManyFields = 2155;
// A table or view named in a statement that the database does not have.
inline constexpr int32_t kXiMsgTableUnknown = 3074;
inline constexpr int32_t kXiMsgViewUnknown = 3100;

// Names of tables, fields, keys, indexes, foreign keys, domains and sets are
// compared without regard to case everywhere in the database layer.
inline bool XiDbNamesEqual(const XiString& a, const XiString& b) noexcept {
    return a.CompareString(b, true) == 0;
}

// The index of the first element of a list of schema objects (each with a
// GetName) whose name equals the name without regard to case, or -1.
template <class T> int32_t XiDbFindByName(const XiHandleArray& list, const XiString& name) {
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (XiDbNamesEqual(list.AtAs<T>(i)->GetName(), name))
            return i;
    return -1;
}

// The shared name read of the schema objects.
template <class T> const XiString& XiDbGetName(const T& object) noexcept {
    return object.GetName();
}
