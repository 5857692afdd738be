/*
 * Reads the arguments of built-in statements and moves values between them and the caller's
 * variables. XiReadArguments fills the argument slots during construction. At run time the typed
 * readers go through XiArgumentValue, and the output writers evaluate their argument to reach the
 * variable, then share the result writers.
 */
#include "script/actions/statement_results.h"

#include "core/defs/resource_reader.h"
#include "core/values/value_type.h"

void XiReadArguments(XiResActionImp& statement, XiResourceImp& reader, const XiArgumentSlot* slots,
                     size_t count) {
    // The statement is still under construction and no handle owns it yet; this count keeps a
    // handle taken and dropped during the read from being the last one.
    statement.IncRef();
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            ActionExpression* target = nullptr;
            for (size_t i = 0; i < count && !target; ++i) {
                if (slots[i].id == reader.GetKeywordId())
                    target = slots[i].argument;
            }
            if (target)
                target->Read(reader);
            else
                reader.ReportUnknownProperty();
        }
    }
    statement.DecRef();
}

XiValue XiArgumentValue(ActionExpression& argument, const XiResVariableContext& context) {
    XiValue value;
    argument.Evaluate(value, context, false);
    return value;
}

int32_t XiArgumentLong(ActionExpression& argument, const XiResVariableContext& context) {
    return XiArgumentValue(argument, context).AsLongInt();
}

double XiArgumentDouble(ActionExpression& argument, const XiResVariableContext& context) {
    return XiArgumentValue(argument, context).AsDouble();
}

XiString XiArgumentText(ActionExpression& argument, const XiResVariableContext& context) {
    return XiArgumentValue(argument, context).AsString();
}

void XiSetResult(const XiValue& result, const XiValue& value) {
    if (result.IsEmpty())
        return;
    // The copied handle refers to the caller's own value, so the write reaches the caller although
    // the parameter is const.
    XiValue target = result;
    if (value.IsEmpty())
        target->SetNull(true);
    else
        target.AssignValue(value);
}

void XiSetResultNull(const XiValue& result) {
    if (result.IsSet())
        result->SetNull(true);
}

void XiSetOutput(ActionExpression& output, const XiResVariableContext& context, const XiValue& value) {
    if (output.IsEmpty())
        return;
    XiSetResult(XiArgumentValue(output, context), value);
}

void XiSetOutputNull(ActionExpression& output, const XiResVariableContext& context) {
    if (output.IsEmpty())
        return;
    XiSetResultNull(XiArgumentValue(output, context));
}

XiValueType XiResultTypeOf(int32_t typeCode) {
    return XiMake<XiValueTypeImp>(typeCode);
}

// Mid takes an inclusive last index: "ab" with two blanks before and one after gives first 2 and
// last 3. Empty text starts with last at -1, and blank-only text runs first past last, so both
// give the empty text.
XiString XiTrimBlanks(const XiString& text) {
    int32_t first = 0;
    int32_t last = text.GetLength() - 1;
    while (first <= last && text[first] == ' ')
        ++first;
    while (last >= first && text[last] == ' ')
        --last;
    if (first > last)
        return XiString();
    return text.Mid(first, last);
}
