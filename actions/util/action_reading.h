#pragma once

#include <cassert>
#include <initializer_list>

#include "core/defs/keyword.h"
#include "core/defs/resource_reader.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_expression.h"
#include "script/model/argument_reading.h"

// Reading and binding steps that the utility statements share.

// An expression argument and the property that gives it.
using UtilArgument = XiKeywordArgument;

// Whether the reader stands on a composite node (a statement whose
// arguments are child properties rather than the node's own value).
inline bool UtilIsComposite(XiResourceImp& reader) {
    const XiResNode& current = reader.GetCurrent();
    return current.IsSet() && current->GetKind() == kXiKindComposite;
}

// Walks the properties of the action's composite: each that gives one of
// the arguments is read into it, the others go to the extra reader; what
// neither takes is reported as not valid here and reading goes on. Nothing
// is read from a node that is not a composite (the reader reports it).
template <class Extra>
void UtilReadProperties(XiResourceImp& reader, std::initializer_list<UtilArgument> arguments, Extra&& extra) {
    XiReadKeywordArguments(reader, arguments, std::forward<Extra>(extra));
}
inline void UtilReadProperties(XiResourceImp& reader, std::initializer_list<UtilArgument> arguments) {
    XiReadKeywordArguments(reader, arguments);
}

// A statement without arguments: a composite node may hold nothing.
inline void UtilReadNoArguments(XiResourceImp& reader) {
    if (!UtilIsComposite(reader))
        return;
    while (reader.Next())
        reader.ReportUnknownProperty();
}

// The node's own value into the expression, unless the node is a composite
// (which holds no value; its properties are reported as unknown).
inline void UtilReadOwnValue(XiResourceImp& reader, ActionExpression& expression) {
    if (UtilIsComposite(reader))
        UtilReadNoArguments(reader);
    else
        expression.Read(reader);
}

// The argument is present and passes its type check.
inline bool UtilUsable(const ActionExpression& argument) {
    return !argument.IsEmpty() && argument.IsEvaluable();
}

// Binds each argument that is present; one that fails is emptied.
inline void UtilBindPresent(const XiResVariableContext& context,
                            std::initializer_list<ActionExpression*> arguments) {
    for (ActionExpression* argument : arguments) {
        assert(argument);
        if (!argument->IsEmpty())
            (void)XiBindStatementArgument(*argument, context);
    }
}

// The argument as a Boolean; false when it is absent.
inline bool UtilFlag(ActionExpression& argument, const XiResVariableContext& context) {
    return !argument.IsEmpty() && XiEvaluateCondition(argument, context);
}

// Writes the value into the output argument's variable when the argument is
// present and evaluable; nothing otherwise.
inline void UtilStoreOutput(ActionExpression& output, const XiResVariableContext& context,
                            const XiValue& value) {
    if (!output.IsEmpty() && output.IsEvaluable())
        XiSetOutput(output, context, value);
}
