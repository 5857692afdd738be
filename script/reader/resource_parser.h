#pragma once

#include "core/defs/keyword.h"

// Keyword ids that the resource parser interprets.
enum XiResParserKeyword : XiResKeywordId {
    kXiKwIncludeResource = 1101,    // the ad hoc "IncludeResource" name property
    kXiKwStatementComposite = 1043, // a composite whose properties may be call statements
    kXiKwCallStatement = 1045,      // the property that holds a call statement
    kXiKwCallStatementOld = 1002,   // its older form, used when the first is absent
};

// The keyword id of the ad hoc definition of a call statement's arguments.
constexpr XiResKeywordId kXiKwAdHocCall = -1;
