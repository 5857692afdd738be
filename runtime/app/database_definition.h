#pragma once

#include <cstdint>

#include "core/string.h"
#include "db/core/database.h"

class XiResourceImp;

// Keywords of a project's database definition.
enum XiCvDatabaseKeyword : int32_t {
    kXiKwDbDefName = 3057,             // name: the database's name, maybe "project.name"
    kXiKwDbDefConversionSource = 3058, // string
    kXiKwDbDefConversionText1 = 3310,  // string
    kXiKwDbDefConversionText2 = 3258,  // string
    kXiKwDbDefEngine = 3222,           // keyword: the engine (table of XiCvDatabaseDefinition)
    kXiKwDbDefLookupName = 3431,       // name
    kXiKwDbDefEngineArgument = 3041,   // name
    kXiKwDbDefDefault = 3059,          // boolean
    kXiKwDbDefOpenMode = 3988,         // boolean
    kXiKwDbDefTableCheck = 3474,       // boolean, true when absent
    kXiKwDbDefHidden = 2206,           // boolean
    kXiKwDbDefOption3921 = 3921,       // boolean
    kXiKwDbDefDescription = 2011,      // string
    kXiKwDbDefDialect = 3490,          // keyword: the SQL dialect
};

// Keyword of the resources that hold a database's schema.
constexpr int32_t kXiKwDatabaseSchemaResource = 2192;

// One database definition of the project, as the context keeps it; owned
// by the context's list. A record made for a system database holds only the
// name, the database and the table check.
struct XiCvDatabaseDefinition {
    XiString name;             // maybe qualified by a project name and a point
    XiString conversionSource; // when set, the database is converted after opening
    XiString conversionText1;  // passed to the conversion
    XiString conversionText2;  // passed to the conversion
    int32_t engineType = 0;    // XiDbDatabaseType
    XiString lookupName;       // the name the definition is found again by
    XiString engineArgument;   // handed to the engine factory
    uint8_t isDefault = 0;     // asks to be the default database
    uint8_t openMode = 0;      // the database's open (copy) mode
    uint8_t tableCheck = 1;    // tables checked against the storage at open
    uint8_t hidden = 0;
    uint8_t engineInterface = 0; // an ODBC database uses the engine-interface driver
    uint8_t option3921 = 0;      // handed to the database
    XiString description;        // passed to the conversion
    int32_t dialect = 0;         // SQL dialect code; 0 when none
    XiDbDatabase database;       // empty until made

    // Reads the properties of the reader's composite; an engine or dialect
    // keyword outside the tables is reported (602) and changes nothing;
    // other properties are passed over.
    void Read(XiResourceImp& reader);
};
