#pragma once

#include <cstddef>
#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "core/values/value.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

// Helpers of the built-in statements that compute a value: reading their
// arguments at run time and writing the caller's result and output
// variables. Every writer leaves an empty handle alone, so that a statement
// run without a result (or with an output argument left out) does nothing.

class XiResourceImp;

// One argument of a statement and the keyword id of the property it is read from.
struct XiArgumentSlot {
    XiResKeywordId id;
    ActionExpression* argument;
};

// The node constructor's walk: holds the statement while it reads, and when
// the reader stands on a composite (else message 600) reads each property
// into the argument of its keyword id; any other property is reported as
// unknown and skipped.
void XiReadArguments(XiResActionImp& statement, XiResourceImp& reader, const XiArgumentSlot* slots,
                     size_t count);
template <size_t N>
void XiReadArguments(XiResActionImp& statement, XiResourceImp& reader, const XiArgumentSlot (&slots)[N]) {
    XiReadArguments(statement, reader, slots, N);
}

// The creator of a statement that is made from the reader alone.
template <class Statement>
XiResActionImp* XiCreateStatement(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new Statement(reader);
}

// The argument's value (references released); empty when it gives none.
XiValue XiArgumentValue(ActionExpression& argument, const XiResVariableContext& context);
// The argument's value read as a number or text; 0 or the empty text when it
// gives no value.
int32_t XiArgumentLong(ActionExpression& argument, const XiResVariableContext& context);
double XiArgumentDouble(ActionExpression& argument, const XiResVariableContext& context);
XiString XiArgumentText(ActionExpression& argument, const XiResVariableContext& context);

// Converts the value into the result, which keeps its own type.
void XiSetResult(const XiValue& result, const XiValue& value);
// Makes the result null.
void XiSetResultNull(const XiValue& result);
// Overwrites the variable that the output argument names, in place and
// converted into the variable's type; nothing when the argument is empty or
// names nothing that evaluates.
void XiSetOutput(ActionExpression& output, const XiResVariableContext& context, const XiValue& value);
// Makes the output variable null.
void XiSetOutputNull(ActionExpression& output, const XiResVariableContext& context);

// A new value type of the code alone, the declared result of a statement.
XiValueType XiResultTypeOf(int32_t typeCode);

// Text without the blanks (0x20 only) at both ends.
XiString XiTrimBlanks(const XiString& text);
