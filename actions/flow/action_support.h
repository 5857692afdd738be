#pragma once

// What the flow actions share: reading their properties by keyword id,
// binding and evaluating their arguments, and answering through the result
// handle. Only the actions/flow files include it.

#include <cassert>
#include <cstdint>
#include <initializer_list>

#include "core/defs/keyword.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"
#include "script/actions/statement_support.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/argument_reading.h"
#include "script/model/variable_context.h"

namespace flowact {

// Walks the properties of the action's composite; what the reader does not
// take is reported and reading goes on.
template <class Reader> void ReadProperties(XiResourceImp& reader, Reader&& read) {
    XiReadPropertiesBy(reader, std::forward<Reader>(read));
}

// Passes over the properties of the action's node without reading them, so
// that the enclosing group goes on behind it.
inline void PassOver(XiResourceImp& reader) {
    const XiResNode& current = reader.GetCurrent();
    if (current.IsEmpty() || current->GetKind() != kXiKindComposite || !reader.Next())
        return;
    reader.SkipRest();
    (void)reader.Next();
}

// An expression argument and the property that gives it.
using Argument = XiKeywordArgument;

inline bool NoFlag(XiResKeywordId) {
    return false;
}

// Reads the argument of the keyword when it is one of them; false otherwise.
inline bool ReadArgument(XiResourceImp& reader, XiResKeywordId id,
                         std::initializer_list<Argument> arguments) {
    return XiReadKeywordArgument(reader, id, arguments);
}

// Reads each property that gives one of the arguments; the others go to the
// flag reader, and what it does not take either is reported.
template <class Flags = decltype(NoFlag)>
void ReadArguments(XiResourceImp& reader, std::initializer_list<Argument> arguments, Flags&& flags = NoFlag) {
    XiReadKeywordArguments(reader, arguments, std::forward<Flags>(flags));
}

// Binds each argument; one that does not bind is cleared.
inline void BindArguments(const XiResVariableContext& context,
                          std::initializer_list<ActionExpression*> arguments) {
    for (ActionExpression* argument : arguments) {
        assert(argument);
        (void)XiBindStatementArgument(*argument, context);
    }
}

template <class Action> XiResActionImp* CreateAction(XiResourceImp& reader, const XiResVariableContext&) {
    return new Action(reader);
}

// For the actions that read nothing of their node.
template <class Action> XiResActionImp* CreatePlain(XiResourceImp& reader, const XiResVariableContext&) {
    PassOver(reader);
    return new Action();
}

inline XiValueType TypeOf(int32_t code) {
    return XiMake<XiValueTypeImp>(code);
}

// The argument's value; empty when it is absent or gives none.
inline XiValue ValueOf(ActionExpression& argument, const XiResVariableContext& context) {
    XiValue value;
    if (!argument.IsEmpty())
        argument.Evaluate(value, context, false);
    return value;
}

// The argument's text; empty when it is absent or gives none.
inline XiString TextOf(ActionExpression& argument, const XiResVariableContext& context) {
    const XiValue value = ValueOf(argument, context);
    return value.IsSet() ? value.AsString() : XiString();
}

// Stores the value into the variable the target names, keeping its type.
inline void StoreInto(ActionExpression& target, const XiResVariableContext& context, const XiValue& value) {
    if (target.IsEmpty() || !target.IsEvaluable())
        return;
    XiValue place;
    target.Evaluate(place, context, true);
    if (place.IsSet())
        place.AssignValue(value);
}

// Puts the value into the caller's result handle when there is one.
inline void Answer(const XiValue& result, const XiValue& value) {
    if (result.IsSet())
        const_cast<XiValue&>(result).AssignValue(value);
}
inline void Answer(const XiValue& result, bool answer) {
    Answer(result, XiValue(answer));
}

} // namespace flowact

#include "core/message_text.h"
#include "script/model/action_errors.h"

namespace flowact {

// Reports the message with code 106 to the actions' plain error receiver.
template <class... A> void ReportActionError(XiStringId id, const A&... args) {
    XiError errors;
    GetActionErrors(errors);
    if (errors.IsEmpty())
        return;
    XiString text;
    LookupString(text, id, args...);
    (void)errors->Report(kXiErrRunTime, text);
}

// Reports the message with code 102 through the action note receiver.
template <class... A> void ReportNote(XiStringId id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    ReportActionNote(kXiErrNotFound, text);
}

// Binds an argument that must give a LongInt (a process or file number);
// another type is reported at the argument (101, 3035) and it stays.
inline void BindLongIntArgument(ActionExpression& argument, const XiResVariableContext& context) {
    if (!XiBindStatementArgument(argument, context) || argument.IsEmpty())
        return;
    if (argument.Bound->GetTypeCode() != kXiTypeLongInt) {
        XiString text;
        LookupString(text, kXiMsgIdNotLongInt);
        argument.ReportError(text);
    }
}

// The argument's value as a 32-bit integer; fallback when it gives none.
inline int32_t IntegerOf(ActionExpression& argument, const XiResVariableContext& context, int32_t fallback) {
    const XiValue value = ValueOf(argument, context);
    return value.IsSet() && !value->IsNull() ? value.AsLongInt() : fallback;
}

} // namespace flowact
