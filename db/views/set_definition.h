#pragma once

#include "core/object.h"
#include "db/core/set.h"

class XiDbDatabaseImp;
class XiResourceImp;

// Keywords of a set definition.
enum XiDbSetKeyword : int32_t {
    kXiKwSetName = 2011,
    kXiKwSetFirstTable = 2058,
    kXiKwSetSecondTable = 2059,
    kXiKwSetFirstFlag = 2060,
    kXiKwSetSecondFlag = 2061,
    kXiKwSetFirstMode = 2072,
    kXiKwSetSecondMode = 2073,
};

// A set read from the reader's current composite: its name, its two tables
// looked up in the database, two flags and two delete modes (keywords 2035,
// 2036 and 2062 for modes 0, 1 and 2). A table name that finds nothing and
// any other mode keyword are reported (602) and leave the member as it was;
// unknown properties are reported too. Null when the property is not a
// composite.
XiHandle<XiDbSetImp> XiDbReadSetDefinition(XiResourceImp& reader, XiDbDatabaseImp& database);
