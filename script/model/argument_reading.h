#pragma once

// Reading a statement's arguments from the properties of its node by their
// keyword ids: the walk that the statements of the action folders share.

#include <cassert>
#include <initializer_list>
#include <utility>

#include "core/defs/keyword.h"
#include "core/defs/resource_reader.h"
#include "script/model/action_expression.h"

// An expression argument and the keyword id of the property that gives it.
struct XiKeywordArgument {
    XiResKeywordId keyword;
    ActionExpression* expression;
};

// Walks the properties of the node's composite; what read does not take
// is reported (618) and reading goes on. A node that is not a composite is
// reported (600) and read no further.
template <class Reader> void XiReadPropertiesBy(XiResourceImp& reader, Reader&& read) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!read(reader.GetKeywordId()))
            reader.ReportUnknownProperty();
}

// Reads the reader's current property into the first argument of its
// keyword; false when no argument has that keyword.
inline bool XiReadKeywordArgument(XiResourceImp& reader, XiResKeywordId id,
                                  std::initializer_list<XiKeywordArgument> arguments) {
    for (const XiKeywordArgument& argument : arguments)
        if (argument.keyword == id) {
            assert(argument.expression);
            argument.expression->Read(reader);
            return true;
        }
    return false;
}

// Each property that gives one of the arguments is read into it; the
// others go to extra, and what it does not take either is reported.
template <class Extra>
void XiReadKeywordArguments(XiResourceImp& reader, std::initializer_list<XiKeywordArgument> arguments,
                            Extra&& extra) {
    XiReadPropertiesBy(
        reader, [&](XiResKeywordId id) { return XiReadKeywordArgument(reader, id, arguments) || extra(id); });
}
inline void XiReadKeywordArguments(XiResourceImp& reader,
                                   std::initializer_list<XiKeywordArgument> arguments) {
    XiReadKeywordArguments(reader, arguments, [](XiResKeywordId) { return false; });
}
