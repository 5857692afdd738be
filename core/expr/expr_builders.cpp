// Building expression trees outside the parser: literals from values and the
// operators of the host language on expression handles.

#include "core/expr/expr_builders.h"

#include "core/date_time.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_unary.h"
#include "core/values/operator_tables.h"

namespace {

// Builds expression nodes from host-language operators and turns text expressions into date
// literals. The operators only create a node over the given handles: nothing is evaluated, folded
// or type-checked here, so a bad combination shows up when the tree is checked. MakeDateLiteral is
// the exception, as it evaluates its argument.
XiExpr Unary(int32_t code, const XiExpr& operand) {
    return XiExpr(new XiExprUnaryImp(code, operand));
}

XiExpr Binary(int32_t code, const XiExpr& left, const XiExpr& right) {
    return XiExpr(new XiExprBinaryImp(code, left, right));
}

} // namespace

// Wraps the value in a literal node, so a plain value can stand as an operand.
XiExpr::XiExpr(const XiHandle<XiValueImp>& value) : XiHandle<XiExprImp>(new XiExprValueImp(value)) {}

XiExpr XiExpr::operator-() const {
    return Unary(kXiOpNegate, *this);
}
XiExpr XiExpr::operator!() const {
    return Unary(kXiOpNot, *this);
}
XiExpr XiExpr::operator~() const {
    return Unary(kXiOpComplement, *this);
}
XiExpr XiExpr::operator+(const XiExpr& right) const {
    return Binary(kXiOpAdd, *this, right);
}
XiExpr XiExpr::operator-(const XiExpr& right) const {
    return Binary(kXiOpSubtract, *this, right);
}
XiExpr XiExpr::operator*(const XiExpr& right) const {
    return Binary(kXiOpMultiply, *this, right);
}
XiExpr XiExpr::operator/(const XiExpr& right) const {
    return Binary(kXiOpDivide, *this, right);
}
XiExpr XiExpr::operator%(const XiExpr& right) const {
    return Binary(kXiOpRemainder, *this, right);
}
// Yields a new tree and not a bool, so it cannot be used to ask whether two handles are the same.
XiExpr XiExpr::operator==(const XiExpr& right) const {
    return Binary(kXiOpEqual, *this, right);
}
XiExpr XiExpr::operator!=(const XiExpr& right) const {
    return Binary(kXiOpNotEqual, *this, right);
}
XiExpr XiExpr::operator<=(const XiExpr& right) const {
    return Binary(kXiOpLessEqual, *this, right);
}
XiExpr XiExpr::operator>=(const XiExpr& right) const {
    return Binary(kXiOpGreaterEqual, *this, right);
}
XiExpr XiExpr::operator<(const XiExpr& right) const {
    return Binary(kXiOpLess, *this, right);
}
XiExpr XiExpr::operator>(const XiExpr& right) const {
    return Binary(kXiOpGreater, *this, right);
}
// Overloaded, so C++ does not short-circuit it: both operand trees are always built. C++
// precedence also fixes the tree's shape, so a & b == c becomes a & (b == c).
XiExpr XiExpr::operator&&(const XiExpr& right) const {
    return Binary(kXiOpAnd, *this, right);
}
XiExpr XiExpr::operator||(const XiExpr& right) const {
    return Binary(kXiOpOr, *this, right);
}
XiExpr XiExpr::operator<<(const XiExpr& right) const {
    return Binary(kXiOpShiftLeft, *this, right);
}
XiExpr XiExpr::operator>>(const XiExpr& right) const {
    return Binary(kXiOpShiftRight, *this, right);
}
XiExpr XiExpr::operator&(const XiExpr& right) const {
    return Binary(kXiOpBitAnd, *this, right);
}
XiExpr XiExpr::operator^(const XiExpr& right) const {
    return Binary(kXiOpBitXor, *this, right);
}
XiExpr XiExpr::operator|(const XiExpr& right) const {
    return Binary(kXiOpBitOr, *this, right);
}

void MakeDateLiteral(XiExpr& out, int32_t typeCode, const XiExpr& expr) {
    // Set first, so that each early return below leaves the caller with the original expression.
    out = expr;
    if (expr.IsEmpty())
        return;
    if (typeCode != kXiTypeDateTime && typeCode != kXiTypeDate && typeCode != kXiTypeTime)
        return;
    XiValue value;
    expr->Evaluate(value, XiExprContext(new XiExprContextImp(1)));
    // A null literal must stay as it is: the comparison rules recognise it and give it the other
    // side's type.
    if (value.IsEmpty() || value->IsNull())
        return;
    const XiString text = value.AsString();
    XiDateTime dateTime(new XiDateTimeImp());
    if (typeCode == kXiTypeDateTime) {
        dateTime->ParseDateTime(text.c_str());
    } else if (typeCode == kXiTypeDate) {
        // Only the date half is meant to count, so the time half is marked null before the text is
        // read; the Time branch does the reverse.
        dateTime->SetTimeNull(true);
        dateTime->ParseDate(text.c_str());
    } else {
        dateTime->SetDateNull(true);
        dateTime->ParseTime(text.c_str());
    }
    out = XiExpr(XiValue(dateTime));
}
