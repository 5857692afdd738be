/*
 * Implements the substring and string length functions as statements. Construction sets the
 * declared result type and reads the arguments; Bind resolves them and empties one that fails, so
 * that Execute treats it as absent. Execute writes its answer through the result handle.
 */
#include "script/actions/text_functions.h"

#include "core/defs/resource_reader.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"

// ---------------------------------------------------------------------------
// Substring.

XiResActionSubstringImp::XiResActionSubstringImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeVarString));
    const XiArgumentSlot slots[] = {
        {kXiKwSubstringText, &text_}, {kXiKwSubstringFirst, &first_}, {kXiKwSubstringLast, &last_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionSubstringImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(text_, context);
    XiBindStatementArgument(first_, context);
    XiBindStatementArgument(last_, context);
}

ExecuteStatus XiResActionSubstringImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiValidateFocus(context);
    if (!text_.IsEvaluable()) {
        XiSetResultNull(result);
        return kXiExecuteGoOn;
    }
    const XiString text = XiArgumentText(text_, context);
    // Only an absent argument takes its default; one that is present but yields no value reads as
    // 0.
    int32_t first = first_.IsEmpty() ? 0 : XiArgumentLong(first_, context);
    if (first < 0)
        first = 0;
    // The length is one past the last index, and Mid stops at the end of the text. With "abcdef",
    // first 2 and last 3 give "cd"; last 1 gives the empty text.
    const int32_t last = last_.IsEmpty() ? text.GetLength() : XiArgumentLong(last_, context);
    XiSetResult(result, XiValue(text.Mid(first, last)));
    return kXiExecuteGoOn;
}

bool XiResActionSubstringImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionSubstringImp>);
}

// ---------------------------------------------------------------------------
// String length.

XiResActionStringLengthImp::XiResActionStringLengthImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeLongInt));
    // Held as in XiReadArguments, which does not fit here because the argument is the node's own
    // value and not a property.
    IncRef();
    text_.Read(reader);
    DecRef();
}

void XiResActionStringLengthImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(text_, context);
}

ExecuteStatus XiResActionStringLengthImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    XiValidateFocus(context);
    if (!text_.IsEvaluable()) {
        XiSetResult(result, XiValue(int32_t{0}));
        return kXiExecuteGoOn;
    }
    const XiValue value = XiArgumentValue(text_, context);
    // An argument that evaluates to nothing leaves the result as it was, unlike a missing one,
    // which stores 0.
    if (value.IsEmpty())
        return kXiExecuteGoOn;
    XiSetResult(result, XiValue(value.AsString().GetLength()));
    return kXiExecuteGoOn;
}

bool XiResActionStringLengthImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionStringLengthImp>);
}
