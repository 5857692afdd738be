#pragma once

#include <cstdint>

#include "core/defs/property_def.h"
#include "core/string.h"

class XiResourceImp;

// One named resource of a project: where its definition lives (a script file,
// or a block of the binary project file) and the property definition its node
// is read against, whose keyword id is the resource's type id. A plain record
// owned by the project's resource table.
struct XiResResourceEntry {
    // From values: the other texts empty, no block.
    XiResResourceEntry(const XiString& name, const XiString& fileName, const XiResProperty& definition,
                       uint8_t isStringResource, const XiString& generatedBy);
    // From the reader's current property (a Resource or StringResource
    // composite), against the schema: ResourceType names a child definition
    // of the schema, ProperyId gives one by id (resolveIds) or a "dummy"
    // composite of that id. Without either, a "dummy" composite of id -1.
    XiResResourceEntry(XiResourceImp& reader, const XiResProperty& schema, uint8_t isStringResource,
                       uint8_t resolveIds);

    XiResResourceEntry(const XiResResourceEntry&) = delete;
    XiResResourceEntry& operator=(const XiResResourceEntry&) = delete;

    // The resource's type id (its definition's keyword id; -1 without one).
    int32_t GetTypeId() const noexcept { return definition.IsSet() ? definition->GetId() : -1; }

    uint8_t isStringResource = 0; // a StringResource (string definitions)
    XiString name;                // Name
    XiString fileName;            // FileName; after a read from a script file, the file name alone
    XiString timestamp;           // Timestamp text
    XiResProperty definition;     // the root definition the resource is read against
    XiString description;         // Comment
    XiString resultType;          // ResultType name
    XiString generatedBy;         // GeneratedBy name
    int32_t blockId = -1;         // Offset: the resource's block in the binary file; -1 none
    uint8_t spare = 0;            // always 0
    XiString directory;           // where the script file was last found; empty at first
    XiString givenFileName;       // the file name as the resource was added
    uint8_t fetched = 0;          // checked against its server in this run; never saved
};

// One named bitmap of a binary project: a block of the file with its size.
struct XiResBitmapEntry {
    explicit XiResBitmapEntry(const XiString& bitmapName) : name(bitmapName) {}

    XiString name;              // compared exactly
    int32_t blockPosition = -1; // first extent of the bitmap's block
    int32_t size = 0;           // bytes
    XiString timestamp;         // sort-key text
};

// The resource-table keywords of the project schema.
enum XiResProjectKeyword : int32_t {
    kXiPkResourceType = 1,
    kXiPkName = 2,
    kXiPkVersion = 18,
    kXiPkScriptDefinition = 23,
    kXiPkIncludePath = 24,
    kXiPkResource = 25,
    kXiPkFileName = 26,
    kXiPkStringResource = 27,
    kXiPkOffset = 30,
    kXiPkProperyId = 34,
    kXiPkResourceKey = 37,
    kXiPkTimestamp = 38,
    kXiPkApplicationName = 43,
    kXiPkDescription = 46, // Comment inside a resource
    kXiPkResultType = 47,
    kXiPkGeneratedBy = 48,
};

// The bitmap table: a resource of type 40 holding one composite 41 per
// bitmap with its name (2), block (30), size (42) and timestamp (38).
constexpr int32_t kXiBitmapTableType = 40;
constexpr int32_t kXiBitmapRecord = 41;
constexpr int32_t kXiBitmapSize = 42;
inline constexpr const char* kXiBitmapTableName = "QuorvantelBitmapResource";
