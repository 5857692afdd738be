/*
 * Builds request nodes property by property, sends them through the application, and reads
 * numbers, texts and column values back out of the reply nodes. The Add methods append to one
 * builder in call order, so the order of calls is the order of the properties. Send hands over the
 * finished root. The reply readers accept an empty reply or a null property and answer with null,
 * 0 or false, so calls can be chained without a test in between.
 */
#include "runtime/data/server_exchange.h"

#include "core/blob.h"
#include "db/core/row.h"
#include "runtime/app/application.h"
#include "script/model/variable_context.h"

namespace {

XiHandle<XiResCompositePropertyImp> RequestSchema() {
    return XiMake<XiResCompositePropertyImp>(XiString(), -1);
}

} // namespace

XiCvServerRequest::XiCvServerRequest() : builder_(RequestSchema()) {}

void XiCvServerRequest::AddText(int32_t tag, const XiString& text, XiResPropertyKind kind) {
    assert(kind == kXiKindName || kind == kXiKindString);
    // The value belongs to the property just added, so it is set only if adding succeeded. The
    // other Add methods with this shape follow the same rule.
    if (builder_.AddProperty(tag, kind))
        (void)builder_.SetValue(XiValue(text));
}

void XiCvServerRequest::AddBool(int32_t tag, bool flag) {
    if (builder_.AddProperty(tag, kXiKindBoolean))
        (void)builder_.SetValue(XiValue(flag));
}

void XiCvServerRequest::AddShort(int32_t tag, int32_t value) {
    if (builder_.AddProperty(tag, kXiKindInteger))
        (void)builder_.SetValue(XiValue(value));
}

void XiCvServerRequest::AddLong(int32_t tag, int32_t value) {
    if (builder_.AddProperty(tag, kXiKindLong))
        (void)builder_.SetValue(XiValue(value));
}

void XiCvServerRequest::AddValue(int32_t tag, const XiValue& value) {
    builder_.AddValueProperty(tag, value);
}

void XiCvServerRequest::AddExpression(int32_t tag, const XiExpr& expression) {
    if (builder_.AddProperty(tag, kXiKindExpression))
        (void)builder_.SetExpression(expression);
}

void XiCvServerRequest::AddBinary(int32_t tag, const void* bytes, uint32_t size) {
    if (builder_.AddProperty(tag, kXiKindBinary))
        (void)builder_.SetBinary(XiMake<XiBlobImp>(size, bytes));
}

// Without an application the reply stays empty, which callers treat as a failed request.
XiResNode XiCvServerRequest::Send() const {
    XiResNode reply;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->RequestServerMessage(reply, builder_.Root());
    return reply;
}

bool HasServerSessionNow() {
    XiCvApplication* application = XiCvApplication::Get();
    return application && application->HasServerSession();
}

// Because a position past the end gives null, callers can loop upwards until null instead of
// asking for the count.
const XiResNodeImp* ReplyPropertyAt(const XiResNode& reply, int32_t index) {
    if (reply.IsEmpty() || index < 0 || index >= reply->GetChildCount())
        return nullptr;
    return reply->ChildAt(index);
}

int32_t FirstReplyTag(const XiResNode& reply) {
    const XiResNodeImp* first = ReplyPropertyAt(reply, 0);
    return first ? first->GetKeywordId() : 0;
}

const XiResNodeImp* FindReplyProperty(const XiResNode& reply, int32_t tag) {
    // Only direct children of the reply are searched, and the first match wins.
    for (int32_t i = 0; const XiResNodeImp* property = ReplyPropertyAt(reply, i); ++i)
        if (property->GetKeywordId() == tag)
            return property;
    return nullptr;
}

// Only the first property is examined, so an error tag further back goes unnoticed. An error
// without readable text still returns true, with the text empty.
bool ReplyServerError(const XiResNode& reply, XiString& text) {
    text.Empty();
    const XiResNodeImp* first = ReplyPropertyAt(reply, 0);
    if (!first || first->GetKeywordId() != kXiMsgServerError)
        return false;
    (void)ReplyText(first, text);
    return true;
}

bool ReplyText(const XiResNodeImp* property, XiString& out) {
    out.Empty();
    if (!property || (property->GetKind() != kXiKindName && property->GetKind() != kXiKindString) ||
        property->GetValue().IsEmpty())
        return false;
    out = property->GetValue().AsString();
    return true;
}

// The output is set to 0 first, so it is defined after a failure too. The result is what tells a
// real 0 from a missing number.
bool ReplyNumber(const XiResNodeImp* property, int32_t& out) {
    out = 0;
    if (!property)
        return false;
    switch (property->GetKind()) {
    case kXiKindInteger:
    case kXiKindLong:
    case kXiKindBoolean:
        // A property of a fitting kind may still lack a value, and then there is no number to
        // convert.
        if (property->GetValue().IsEmpty())
            return false;
        out = property->GetValue().AsLongInt();
        return true;
    case kXiKindExpression: {
        if (property->GetExpression().IsEmpty())
            return false;
        XiValue value;
        // The expression is evaluated in a fresh variable context, so it sees no variables of the
        // caller.
        property->GetExpression()->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
        if (value.IsEmpty())
            return false;
        out = value.AsLongInt();
        return true;
    }
    default:
        return false;
    }
}

void TakeReplyValue(XiDbColumnImp& column, const XiResNodeImp& property) {
    // Binary columns are settled first and return in any case, so a text or number in the reply
    // can never overwrite binary data.
    if (column.GetDataType() == kXiTypeBinary) {
        if (property.GetKind() == kXiKindBinary && property.GetBlob().IsSet())
            column.GetValue()->SetBlob(property.GetBlob());
        return;
    }
    // Expressions are handled before plain values because the column has to receive their result.
    // A property without an expression leaves the column unchanged.
    if (property.GetKind() == kXiKindExpression) {
        if (property.GetExpression().IsSet())
            (void)column.SetFromExpression(property.GetExpression(),
                                           XiExprContext(XiMake<XiResVariableContextImp>()));
        return;
    }
    // Composite and binary properties hold nothing that a non-binary column could take, and a
    // property without a value does not clear the column.
    if (property.GetKind() != kXiKindComposite && property.GetKind() != kXiKindBinary &&
        property.GetValue().IsSet())
        XiValue(column.GetValue()).AssignValue(property.GetValue());
}
