#pragma once

#include <cstdint>

// Error code and message ids of the dBase engine. The texts come from the
// project's string table.

enum XiDbDBaseErrorCode : int32_t {
    kDBaseErrAccess = 210, // a table file, a definition or a range that cannot be used
};

enum XiDbDBaseMessageId : int32_t {
    kDBaseMsgSecondTable = 2147, // no argument: a dBase database holds one table
};
