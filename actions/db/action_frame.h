#pragma once

#include <initializer_list>

// What the database statements share: reading their properties, answering
// through the result value, and asking the window for its pending edit.

#include "core/defs/keyword.h"
#include "core/defs/resource_reader.h"
#include "core/values/value.h"
#include "db/core/progress_bar.h"
#include "script/actions/statement_support.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/argument_reading.h"
#include "script/model/variable_context.h"

class XiCvInterfaceImp;

namespace dbaction {

// Walks the properties of the action's composite node; what the reader does
// not take is reported (618) and reading goes on. A node that is not
// composite is reported (600) and read no further.
template <class Reader> void ReadProperties(XiResourceImp& reader, Reader&& read) {
    XiReadPropertiesBy(reader, std::forward<Reader>(read));
}

// An expression argument and the property that gives it.
using Argument = XiKeywordArgument;
// Reads the reader's current property into the argument of its keyword;
// false when no argument has that keyword.
inline bool ReadArgument(XiResourceImp& reader, XiResKeywordId id,
                         std::initializer_list<Argument> arguments) {
    return XiReadKeywordArgument(reader, id, arguments);
}

// The creators the statements register: from the node alone, or from the
// node and the definition-time context.
template <class Action> XiResActionImp* CreateFromNode(XiResourceImp& reader, const XiResVariableContext&) {
    return new Action(reader);
}
template <class Action>
XiResActionImp* CreateInContext(XiResourceImp& reader, const XiResVariableContext& context) {
    return new Action(reader, context);
}

// The answer into the caller's result value, when there is one.
inline void Answer(const XiValue& result, bool answer) {
    // A Boolean result (the usual one) takes the flag in place: no value is
    // made for every statement run.
    if (result.IsSet() && !result->StoreBoolean(answer))
        const_cast<XiValue&>(result).AssignValue(XiValue(answer));
}
inline void AnswerNull(const XiValue& result) {
    if (result.IsSet())
        result->SetNull(true);
}

// An argument's value as text; empty when it is absent or gives nothing.
inline XiString TextOf(ActionExpression& argument, const XiResVariableContext& context) {
    if (argument.IsEmpty())
        return XiString();
    XiValue value;
    argument.Evaluate(value, context, false);
    return value.IsSet() ? value.AsString() : XiString();
}
// An argument's value as a flag; false when it gives nothing or null.
inline bool FlagOf(ActionExpression& argument, const XiResVariableContext& context) {
    XiValue value;
    argument.Evaluate(value, context, false);
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}
// Binds each argument; one that does not bind is emptied (absent).
inline void BindAll(const XiResVariableContext& context, std::initializer_list<ActionExpression*> arguments) {
    for (ActionExpression* argument : arguments)
        (void)XiBindStatementArgument(*argument, context);
}

// The runtime's progress window of the title; empty when it shows none.
// The window maker places and equips its windows itself.
XiDbProgressBar MakeProgress(const char* title);

// The window owning the context (none: true) lets its focused field go,
// checking its pending edit in place.
bool FocusedFieldLetsGo(const XiResVariableContext& context);
// The window owning the context (none: true) accepts the pending edit of
// its focused field; interface is the window's interface, or null.
bool PendingEditAccepted(XiCvInterfaceImp* interface);

} // namespace dbaction
