#include "report/expr/report_expression.h"

#include "report/expr/leaf_nodes.h"

// ---------------------------------------------------------------------------
// The base behaviour of the node interface

bool XiRwExprImp::IsConstant() {
    return false;
}

bool XiRwExprImp::IsColumn() {
    return false;
}

bool XiRwExprImp::IsDeferred() {
    return false;
}

XiString XiRwExprImp::GetErrorText() {
    return XiString();
}

XiHandle<XiDbColumnImp> XiRwExprImp::GetColumn() {
    return XiHandle<XiDbColumnImp>();
}

XiString XiRwExprImp::GetFunctionName() {
    return XiString();
}

bool XiRwExprImp::IsNullConstant() {
    return false;
}

void XiRwExprImp::Reset() {}

void XiRwExprImp::Accumulate() {}

XiRwExpr XiRwExprImp::Freeze() {
    return XiRwFrozenValueOf(Evaluate(kRwNullsFirst));
}

void XiRwExprImp::CollectIncrementals(XiHandleArray&) {}

void XiRwExprImp::CollectQueryNames(XiStringArray&) {}

// ---------------------------------------------------------------------------
// Builders of leaves and constants

XiRwExpr& XiRwExpr::Assign(const XiRwExpr& from, bool clone) {
    if (clone && from.IsSet())
        *this = XiRwExpr(from->Clone());
    else
        *this = from;
    return *this;
}

XiRwExpr XiRwExpr::MakeValue(const XiValue& value, uint16_t position) {
    return XiRwExpr(new XiRwExprValueImp(value, position));
}

XiRwExpr XiRwExpr::MakeNull(uint16_t position) {
    return XiRwExpr(new XiRwExprValueImp(position));
}

XiRwExpr XiRwExpr::MakeColumn(const XiHandle<XiDbColumnImp>& column, const XiString& queryName,
                              uint16_t position) {
    return XiRwExpr(new XiRwExprColumnImp(column, queryName, position));
}

XiRwExpr XiRwExpr::MakeError(uint16_t position, const XiString& message) {
    return XiRwExpr(new XiRwExprErrorImp(position, message));
}

namespace {

// A constant of a fresh type: the native value's own value converted into a
// new value of the type, as an assignment converts it.
XiRwExpr ConstantOfType(const XiValueType& type, const XiValue& native, uint16_t position) {
    XiValue value(type);
    value.AssignValue(native);
    return XiRwExpr::MakeValue(value, position);
}

XiRwExpr ConstantOf(int32_t typeCode, int32_t decimals, const XiValue& native, uint16_t position) {
    return ConstantOfType(XiValueType(new XiValueTypeImp(XiString(), typeCode, decimals)), native, position);
}

XiRwExpr TextConstant(const XiString& text, uint16_t position) {
    return ConstantOfType(XiValueType(new XiValueTypeImp(XiString(), text.GetLength() + 1)), XiValue(text),
                          position);
}

} // namespace

XiRwExpr XiRwExpr::MakeConstant(const XiString& text, uint16_t position) {
    return TextConstant(text, position);
}

XiRwExpr XiRwExpr::MakeConstant(const char* text, uint16_t position) {
    return TextConstant(XiString(text ? text : ""), position);
}

XiRwExpr XiRwExpr::MakeConstant(const XiDateTime& dateTime, uint16_t position) {
    assert(dateTime.IsSet());
    const int32_t code = dateTime->IsTimeNull()   ? kXiTypeDate
                         : dateTime->IsDateNull() ? kXiTypeTime
                                                  : kXiTypeDateTime;
    return ConstantOf(code, 0, XiValue(dateTime), position);
}

XiRwExpr XiRwExpr::MakeConstant(int16_t number, uint16_t position) {
    return ConstantOf(kXiTypeShortInt, 0, XiValue(number), position);
}

XiRwExpr XiRwExpr::MakeConstant(uint16_t number, uint16_t position) {
    return ConstantOf(kXiTypeShortInt, 0, XiValue(number), position);
}

XiRwExpr XiRwExpr::MakeConstant(int32_t number, uint16_t position) {
    return ConstantOf(kXiTypeLongInt, 0, XiValue(number), position);
}

XiRwExpr XiRwExpr::MakeConstant(uint32_t number, uint16_t position) {
    return ConstantOf(kXiTypeLongInt, 0, XiValue(number), position);
}

XiRwExpr XiRwExpr::MakeConstant(float number, uint16_t position) {
    return ConstantOf(kXiTypeFloat, 6, XiValue(static_cast<double>(number)), position);
}

XiRwExpr XiRwExpr::MakeConstant(double number, uint16_t position) {
    return ConstantOf(kXiTypeDouble, 6, XiValue(number), position);
}

XiRwExpr XiRwExpr::MakeConstant(bool flag, uint16_t position) {
    return ConstantOf(kXiTypeBoolean, 0, XiValue(flag), position);
}

XiRwExpr XiRwExpr::MakeIntConstant(int32_t number, uint16_t position) {
    return ConstantOf(kXiTypeShortInt, 0, XiValue(number), position);
}

XiRwExpr XiRwExpr::MakeIntConstant(uint32_t number, uint16_t position) {
    return ConstantOf(kXiTypeShortInt, 0, XiValue(number), position);
}

XiRwExpr XiRwExpr::CoerceConstant(uint32_t typeCode) const {
    if (IsEmpty() || !Get()->IsConstant())
        return *this;
    const XiValue value = Get()->Evaluate(kRwNullsFirst);
    switch (typeCode) {
    case kXiTypeShortInt:
        return MakeConstant(value.AsShortInt(), 0);
    case kXiTypeLongInt:
        return MakeConstant(value.AsLongInt(), 0);
    case kXiTypeFloat:
        return MakeConstant(value.AsFloat(), 0);
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return MakeConstant(value.AsDouble(), 0);
    case kXiTypeBoolean:
        return MakeConstant(value.AsBoolean(), 0);
    default:
        return *this;
    }
}

// ---------------------------------------------------------------------------
// Shared helpers

XiValueType XiRwNewResultType(uint32_t typeCode) {
    XiValueType type(new XiValueTypeImp(XiString(), static_cast<int32_t>(typeCode), 0));
    if (typeCode == kXiTypeFloat || typeCode == kXiTypeDouble) {
        type->SetDecimals(6);
    } else if (typeCode == kXiTypeNumeric) {
        type->SetLength(6);
        type->SetDecimals(6);
    }
    return type;
}

XiRwExpr XiRwFrozenValueOf(const XiValue& value) {
    assert(value.IsSet());
    return XiRwExpr::MakeValue(XiValue(new XiValueImp(*value)), 0);
}
