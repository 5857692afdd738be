// Type rules of the binary operators: what type the result of an operator has
// for the types of its operands, and whether the combination is allowed.

#include "core/expr/expr_binary.h"
#include "core/expr/expr_builders.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_type_rules.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/values/variable.h"

namespace {

// Decides whether the operands of a binary operator fit it and what type the result has. TypeCheck
// runs CheckTypes, which has the operands checked before it reads their type codes and accepts
// operands typed at run time as they are. A comparison may first swap a text literal in the tree
// for a date literal. Members of objects then go to TypeCheckMember and the other operators, value
// assignment aside, to OperatorResultType, whose helpers work mostly on bare type codes. The
// answer is left in resultTypeCode_; indexing, member access and assignments of objects or arrays
// may also set the full type in resultType_.
bool IsComparison(int32_t op) {
    return op >= kXiOpLessEqual && op <= kXiOpNotEqual;
}

bool IsLiteral(const XiExpr& expr) {
    return expr.IsSet() && expr->IsKindOf(XiExprValueImp::StaticTypeId());
}

// A literal whose value, read without any scope, is null.
bool IsNullLiteral(const XiExpr& expr) {
    if (!IsLiteral(expr))
        return false;
    // A literal gives its value whatever the context.
    return static_cast<const XiExprValueImp*>(expr.Get())->IsNullOrEmpty();
}

bool IsTextLiteral(const XiExpr& expr) {
    return IsLiteral(expr) && XiIsTextCode(expr->GetTypeCode());
}

// The common numeric type of two codes: Unknown unless both promote.
int32_t CommonNumeric(int32_t left, int32_t right) {
    const int32_t l = NumericPromote(left);
    const int32_t r = NumericPromote(right);
    if (l == kXiTypeUnknown || r == kXiTypeUnknown)
        return kXiTypeUnknown;
    // Double wins over LongInt: LongInt with Double gives Double, while two operands that both
    // promote to LongInt stay LongInt.
    return l == kXiTypeDouble || r == kXiTypeDouble ? kXiTypeDouble : kXiTypeLongInt;
}

int32_t PlusResultType(int32_t l, int32_t r, bool compound) {
    if (l == kXiTypeUnknown || r == kXiTypeUnknown)
        return kXiTypeUnknown;
    // Text is tested before dates and numbers, so a text joined with a date or a number is a
    // VarString and never reaches the rules below.
    if (XiIsTextCode(l) || XiIsTextCode(r))
        return kXiTypeVarString;
    if (XiIsDateCode(l))
        return NumericPromote(r) != kXiTypeUnknown ? l : kXiTypeUnknown;
    // A number plus a date is a date, but only in the plain operator. In a compound assignment the
    // left side is the target and keeps its type, so this case falls through to the numeric rule.
    if (XiIsDateCode(r) && !compound)
        return NumericPromote(l) != kXiTypeUnknown ? r : kXiTypeUnknown;
    return CommonNumeric(l, r);
}

int32_t MinusResultType(int32_t l, int32_t r, bool compound) {
    if (XiIsDateCode(l)) {
        // Two date kinds subtract to a number, which a date target cannot take. With compound set,
        // the right side must therefore be numeric, as in moving a date back by a count.
        if (XiIsDateCode(r) && !compound)
            return kXiTypeLongInt; // days between dates, milliseconds between times
        return NumericPromote(r) != kXiTypeUnknown ? l : kXiTypeUnknown;
    }
    return CommonNumeric(l, r);
}

// Reads the class from the expression's type, not through the expression's own GetClassDef. The
// handle is empty when the expression gives no type, so callers test it before use.
XiHandle<XiValueObjectDefImp> ClassOfType(const XiExpr& expr) {
    XiValueType type;
    expr->GetType(type);
    return type.IsSet() ? type->GetClassDef() : XiHandle<XiValueObjectDefImp>();
}

} // namespace

bool XiExprBinaryImp::TypeCheck(const XiError& errors) {
    // The outcome is kept as 1 or 0 for later readers, apart from the result type itself.
    lastCheck_ = CheckTypes(errors, false) ? 1 : 0;
    return lastCheck_ != 0;
}

bool XiExprBinaryImp::CheckTypes(const XiError& errors, bool shallow) {
    // Cleared first, so that every early failure below leaves Unknown and not the code of an
    // earlier check.
    resultTypeCode_ = kXiTypeUnknown;
    if (left_.IsEmpty() || right_.IsEmpty())
        return false;
    if (!CheckOperands(errors, shallow))
        return false;
    int32_t l = left_->GetTypeCode();
    int32_t r = right_->GetTypeCode();
    // An operand whose type is known only at run time makes the whole result run-time typed. No
    // operator rule is applied, whatever the other side is.
    if (r == kXiExprTypeRunTime || l == kXiExprTypeRunTime) {
        resultTypeCode_ = kXiExprTypeRunTime;
        return true;
    }
    // Only a comparison replaces a text literal operand (by a date).
    if (IsComparison(operatorCode_)) {
        // The codes must be read again afterwards: a Date field compared with a quoted text starts
        // as Date and text, and may be Date and Date once the literal is replaced.
        ReplaceDateTexts();
        l = left_->GetTypeCode();
        r = right_->GetTypeCode();
    }
    if (operatorCode_ == kXiOpMember && l == kXiTypeObject)
        return TypeCheckMember(errors);
    if (operatorCode_ == kXiOpValueAssign) {
        resultTypeCode_ = kXiTypeBoolean;
        return true;
    }
    const int32_t code = OperatorResultType(l, r);
    resultTypeCode_ = code;
    if (code != kXiTypeUnknown)
        return true;
    // Reported only while the error object still has code 0, so an error recorded earlier is not
    // followed by this more general one.
    if (errors.IsSet() && errors->GetCode() == 0)
        ReportOperandTypes(errors);
    return false;
}

bool XiExprBinaryImp::CheckOperands(const XiError& errors, bool shallow) {
    if (!CheckOperand(left_, errors, shallow))
        return false;
    // The name of a member is no expression of its own to check.
    const bool memberName =
        operatorCode_ == kXiOpMember && right_->IsKindOf(XiExprIdentifierImp::StaticTypeId());
    // The check of the right side stands first in the condition, so it runs for a member name too;
    // only its failure is forgiven.
    return CheckOperand(right_, errors, shallow) || memberName;
}

int32_t XiExprBinaryImp::OperatorResultType(int32_t l, int32_t r) {
    switch (operatorCode_) {
    case kXiOpIndex: {
        XiValueType type;
        left_->GetType(type);
        // Indexing needs an array, an index that promotes to LongInt (a Double is refused) and a
        // known element type, which becomes the result type.
        if (l == kXiTypeArray && NumericPromote(r) == kXiTypeLongInt && type.IsSet() &&
            type->GetElementType().IsSet()) {
            resultType_ = type->GetElementType();
            return resultType_->GetTypeCode();
        }
        return kXiTypeUnknown;
    }
    case kXiOpMultiply:
        return CommonNumeric(l, r);
    case kXiOpDivide:
        // Division is typed Double even for two LongInts, so 7 / 2 does not have an integer type.
        return CommonNumeric(l, r) == kXiTypeUnknown ? kXiTypeUnknown : kXiTypeDouble;
    case kXiOpRemainder:
    case kXiOpShiftLeft:
    case kXiOpShiftRight:
    case kXiOpBitAnd:
    case kXiOpBitXor:
    case kXiOpBitOr:
        return CommonNumeric(l, r) == kXiTypeLongInt ? kXiTypeLongInt : kXiTypeUnknown;
    case kXiOpAdd:
        return PlusResultType(l, r, false);
    case kXiOpSubtract:
        return MinusResultType(l, r, false);
    case kXiOpLessEqual:
    case kXiOpGreaterEqual:
    case kXiOpLess:
    case kXiOpGreater:
    case kXiOpEqual:
    case kXiOpNotEqual:
        // Takes no codes from here: it reads the operands itself, because null literals need more
        // than a type code.
        return ComparisonResultType();
    case kXiOpLike:
    case kXiOpExactly:
        return XiIsTextCode(l) && XiIsTextCode(r) ? kXiTypeBoolean : kXiTypeUnknown;
    case kXiOpAnd:
    case kXiOpOr:
        return l == kXiTypeBoolean && r == kXiTypeBoolean ? kXiTypeBoolean : kXiTypeUnknown;
    case kXiOpAssign:
        return AssignmentResultType();
    case kXiOpMultiplyAssign:
    case kXiOpDivideAssign:
        // A compound assignment has the type of its target, not the common type: a LongInt
        // variable multiplied by a Double is still typed LongInt.
        return CommonNumeric(l, r) != kXiTypeUnknown ? l : kXiTypeUnknown;
    case kXiOpRemainderAssign:
    case kXiOpShiftLeftAssign:
    case kXiOpShiftRightAssign:
    case kXiOpBitAndAssign:
    case kXiOpBitXorAssign:
    case kXiOpBitOrAssign:
        return CommonNumeric(l, r) == kXiTypeLongInt ? l : kXiTypeUnknown;
    case kXiOpAddAssign:
        return PlusResultType(l, r, true) != kXiTypeUnknown ? l : kXiTypeUnknown;
    case kXiOpSubtractAssign:
        return MinusResultType(l, r, true) != kXiTypeUnknown ? l : kXiTypeUnknown;
    default:
        // A member of anything but an object, or not a binary operator.
        return kXiTypeUnknown;
    }
}

void XiExprBinaryImp::ReportOperandTypes(const XiError& errors) const {
    XiString leftName, rightName, opText, closeText, message;
    XiExprTypeName(leftName, left_);
    XiExprTypeName(rightName, right_);
    GetOperatorText(opText, kXiTextScript, operatorCode_);
    GetOperatorCloseText(closeText, kXiTextScript, operatorCode_);
    // The closing part is appended so that an operator written in two parts appears whole in the
    // message.
    opText.Append(closeText);
    LookupString(message, kXiMsgBinaryOperatorTypes, leftName, rightName, opText);
    errors->Report(1, message);
}

// A comparison of a date with a quoted text compares dates: the text literal
// becomes a literal of the other side's date kind.
void XiExprBinaryImp::ReplaceDateTexts() {
    if (!IsComparison(operatorCode_))
        return;
    if (IsTextLiteral(right_)) {
        XiExpr replaced;
        MakeDateLiteral(replaced, left_->GetTypeCode(), right_);
        right_ = replaced;
        // Signalled even when MakeDateLiteral hands back the same literal, as it does when the
        // other side is a LongInt.
        XiExprShape::Changed();
    }
    if (IsTextLiteral(left_)) {
        XiExpr replaced;
        MakeDateLiteral(replaced, right_->GetTypeCode(), left_);
        left_ = replaced;
        XiExprShape::Changed();
    }
}

bool XiExprBinaryImp::TypeCheckMember(const XiError& errors) {
    if (!right_->IsKindOf(XiExprIdentifierImp::StaticTypeId())) {
        // A method call or a nested expression on the object.
        if (right_->GetTypeCode() == kXiTypeUnknown)
            return true;
        // The member operator takes over the type of its right side, both the full type and the
        // code.
        right_->GetType(resultType_);
        resultTypeCode_ = right_->GetTypeCode();
        return true;
    }
    XiString name;
    MemberNameText(name);
    XiHandle<XiValueObjectDefImp> classDef;
    left_->GetClassDef(classDef);
    XiValueType found;
    if (classDef.IsSet())
        classDef->FindMemberType(found, name);
    if (found.IsEmpty()) {
        // An unknown member is reported but typed as a text.
        XiHandle<XiValueObjectDefImp> typeClass = ClassOfType(left_);
        if (errors.IsSet()) {
            XiString className, message;
            if (typeClass.IsSet())
                typeClass->GetName(className);
            LookupString(message, kXiMsgNotAMember, name, className);
            errors->Report(1, message);
        }
        if (typeClass.IsSet())
            typeClass->FindMemberType(found, name);
    }
    resultType_ = found;
    // VarString is the fallback when neither lookup gave a type. The check still returns true, so
    // an unknown member shows up through the error object and not through the return value.
    resultTypeCode_ = found.IsSet() ? found->GetTypeCode() : static_cast<int32_t>(kXiTypeVarString);
    return true;
}

int32_t XiExprBinaryImp::ComparisonResultType() {
    int32_t l = left_->GetTypeCode();
    int32_t r = right_->GetTypeCode();
    // A null literal takes the type of the other side.
    if (IsNullLiteral(left_))
        l = r;
    // With null literals on both sides the first step has already made the codes equal, so this
    // one changes nothing and the comparison is allowed.
    if (IsNullLiteral(right_))
        r = l;
    // Both codes are raised to the common type, so LongInt against Double becomes Double against
    // Double and passes the equality test below.
    if (NumericPromote(l) != kXiTypeUnknown && NumericPromote(r) != kXiTypeUnknown)
        l = r = CommonNumeric(l, r);
    if (l == r && l != kXiTypeUnknown)
        return kXiTypeBoolean;
    // Date and DateTime may be mixed; Time has no such partner.
    if ((l == kXiTypeDate && r == kXiTypeDateTime) || (l == kXiTypeDateTime && r == kXiTypeDate))
        return kXiTypeBoolean;
    if (XiIsTextCode(l) && XiIsTextCode(r))
        return kXiTypeBoolean;
    return kXiTypeUnknown;
}

int32_t XiExprBinaryImp::AssignmentResultType() {
    if (!left_->IsAccessor())
        return kXiTypeUnknown;
    const int32_t l = left_->GetTypeCode();
    const int32_t r = right_->GetTypeCode();
    // The source code comes first and the target second. A convertible pair is settled here, so
    // the object and array rules below see only pairs that CanConvert refuses.
    if (XiValueImp::CanConvert(r, l))
        return l;
    XiValueType leftType;
    left_->GetType(leftType);
    if (l == kXiTypeObject) {
        XiHandle<XiValueObjectDefImp> leftClass = ClassOfType(left_);
        XiHandle<XiValueObjectDefImp> rightClass = ClassOfType(right_);
        const bool derived = r == kXiTypeObject && leftClass.IsSet() && rightClass.IsSet() &&
                             rightClass->IsDerivedFrom(leftClass.Get());
        // An object target accepts an object of a class derived from its own, or a null literal,
        // which arrives with the code VarString. A VarString that is not a null literal is
        // refused.
        if (derived || (r == kXiTypeVarString && IsNullLiteral(right_))) {
            resultType_ = leftType;
            return kXiTypeObject;
        }
        return kXiTypeUnknown;
    }
    if (l == kXiTypeArray && r == kXiTypeArray) {
        XiValueType rightType;
        right_->GetType(rightType);
        // Arrays are assignable when the source's element type converts to the target's; the
        // result keeps the target's array type.
        if (leftType.IsSet() && rightType.IsSet() && leftType->GetElementType().IsSet() &&
            rightType->GetElementType().IsSet() &&
            XiValueImp::CanConvert(rightType->GetElementType()->GetTypeCode(),
                                   leftType->GetElementType()->GetTypeCode())) {
            resultType_ = leftType;
            return kXiTypeArray;
        }
    }
    return kXiTypeUnknown;
}
