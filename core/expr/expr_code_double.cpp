// The Double form of the compact code: compiled from an assignment or a
// comparison of Double arithmetic over plain leaves, and run over a stack of
// Double numbers, or, for a load and fused steps, over one number.

#include "core/expr/expr_code.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_code_steps.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_type_rules.h"
#include "core/expr/expr_unary.h"
#include "core/expr/expr_variable.h"

using namespace xi_expr_code;

namespace {

// A plain variable or a literal of a LongInt or Double number: what the
// Double shape loads.
bool IsDoubleLeaf(const XiExprImp& node) {
    const int32_t code = node.GetTypeCode();
    return (code == kXiTypeLongInt || code == kXiTypeDouble) &&
           (PlainVariable(node) || IsClass<XiExprValueImp>(node));
}

// The Double step of a plain operator, as its distance from kDoubleLoad (1
// for +, 2 for -, 3 for *, 4 for /); 0 for any other.
int32_t DoubleStepOf(int32_t op) {
    switch (op) {
    case kXiOpAdd:
        return 1;
    case kXiOpSubtract:
        return 2;
    case kXiOpMultiply:
        return 3;
    case kXiOpDivide:
        return 4;
    default:
        return 0;
    }
}

// The plain operator of a compound assignment to a Double target, "/="
// among them; kXiOpNone for any other code.
int32_t DoubleCompoundOperator(int32_t code) {
    return code == kXiOpDivideAssign ? kXiOpDivide : CompoundOperator(code);
}

// An operator on two Double numbers as the binary node computes it (each
// operand read as AsDouble reads it); false for a quotient by 0, which the
// node reports.
bool DoubleArithmetic(int32_t op, double l, double r, double& out) {
    switch (op) {
    case kXiOpAdd:
        out = l + r;
        return true;
    case kXiOpSubtract:
        out = l - r;
        return true;
    case kXiOpMultiply:
        out = l * r;
        return true;
    case kXiOpDivide:
        if (r == 0.0)
            return false;
        out = l / r;
        return true;
    default:
        return false;
    }
}

// Whether the comparison operator holds for two numbers, neither a NaN.
bool DoubleComparisonHolds(int32_t op, double l, double r) {
    switch (op) {
    case kXiOpLessEqual:
        return l <= r;
    case kXiOpGreaterEqual:
        return l >= r;
    case kXiOpLess:
        return l < r;
    case kXiOpGreater:
        return l > r;
    case kXiOpEqual:
        return l == r;
    default:
        return l != r;
    }
}

// Whether source is `target op e`, target the same plain variable and op
// one of the Double shape's operators on a Double result.
bool IsDoubleSelfUpdate(const XiExprImp& target, const XiExprImp& source) {
    if (!IsClass<XiExprBinaryImp>(source) || source.GetTypeCode() != kXiTypeDouble ||
        DoubleStepOf(source.GetOperatorCode()) == 0)
        return false;
    const XiExpr left = ChildOf(source, 0), right = ChildOf(source, 1);
    return left.IsSet() && right.IsSet() && PlainVariable(*left.Get()) &&
           SlotOf(*left.Get()) == SlotOf(target);
}

} // namespace

bool XiExprCode::CompileDoubleRoot(const XiExprImp& node) {
    if (operands_ || !IsClass<XiExprBinaryImp>(node) || node.GetTypeCode() != kXiTypeDouble)
        return false;
    const int32_t op = node.GetOperatorCode();
    const int32_t compound = DoubleCompoundOperator(op);
    if (op != kXiOpAssign && DoubleStepOf(compound) == 0)
        return false;
    const XiExpr target = ChildOf(node, 0), source = ChildOf(node, 1);
    if (target.IsEmpty() || source.IsEmpty() || !PlainVariable(*target.Get()) ||
        target->GetTypeCode() != kXiTypeDouble)
        return false;
    sideEffect_ = true;
    // `d = d + e` computes what `d += e` does (e is pure: d is the same
    // number before and after it), one load and one stack slot fewer.
    if (op == kXiOpAssign && IsDoubleSelfUpdate(*target.Get(), *source.Get())) {
        if (!CompileDoubleOperand(*ChildOf(*source.Get(), 1).Get(), 0))
            return false;
        Append(kDoubleCompound, source->GetOperatorCode(), PlainStoreSlotOf(*target.Get()));
        return true;
    }
    if (!CompileDoubleOperand(*source.Get(), 0))
        return false;
    // Without the plain access the step has no slot: its runs go the
    // general way.
    Append(op == kXiOpAssign ? kDoubleAssign : kDoubleCompound, compound, PlainStoreSlotOf(*target.Get()));
    return true;
}

bool XiExprCode::CompileBooleanRoot(const XiExprImp& node) {
    if (CompileRoot(node))
        return true;
    Clear();
    maxDepth_ = 0;
    sideEffect_ = false;
    return CompileDoubleComparison(node);
}

bool XiExprCode::CompileDoubleComparison(const XiExprImp& node) {
    if (operands_ || !IsClass<XiExprBinaryImp>(node) || !IsComparison(node.GetOperatorCode()))
        return false;
    const XiExpr left = ChildOf(node, 0), right = ChildOf(node, 1);
    // Two LongInt sides compare as CompileRoot compiles them.
    if (left.IsEmpty() || right.IsEmpty() ||
        (left->GetTypeCode() != kXiTypeDouble && right->GetTypeCode() != kXiTypeDouble) ||
        !CompileDoubleOperand(*left.Get(), 0))
        return false;
    const size_t rightStart = steps_.size();
    if (!CompileDoubleOperand(*right.Get(), 1))
        return false;
    // A right operand that is one load is read by the comparison's step.
    if (steps_.size() == rightStart + 1 && steps_.back().op == kDoubleLoad) {
        steps_.back().op = kDoubleCompareLoad;
        steps_.back().immediate = false;
        steps_.back().operand = node.GetOperatorCode();
        return true;
    }
    Append(kDoubleCompare, node.GetOperatorCode());
    return true;
}

bool XiExprCode::CompileDoubleOperand(const XiExprImp& node, int32_t depth) {
    if (depth >= kMaxStack)
        return false;
    if (depth + 1 > maxDepth_)
        maxDepth_ = depth + 1;
    if (IsDoubleLeaf(node)) {
        if (PlainVariable(node)) {
            Append(kDoubleLoad, 0, SlotOf(node));
            return true;
        }
        const XiValue& value = static_cast<const XiExprValueImp&>(node).GetValue();
        Append(kDoubleLoad, 0, &value);
        // A literal's value never changes (see CompileLeaf): the short
        // runners take a LongInt one's number as it is now. The step keeps
        // its slot, which the loop reads.
        int32_t number = 0;
        if (value.IsSet() && value->PeekLongInt(number)) {
            steps_.back().immediate = true;
            steps_.back().operand = number;
        }
        return true;
    }
    // Only an operator of Double result: one of LongInt result computes in
    // 32 bits, which this shape does not.
    const int32_t step = DoubleStepOf(node.GetOperatorCode());
    if (step == 0 || node.GetTypeCode() != kXiTypeDouble || !IsClass<XiExprBinaryImp>(node))
        return false;
    const XiExpr left = ChildOf(node, 0), right = ChildOf(node, 1);
    if (left.IsEmpty() || right.IsEmpty())
        return false;
    // A lone left load waits for the right operand (reads of pure operands
    // have no order to keep): one step fewer, and no second stack slot.
    if (IsDoubleLeaf(*left.Get()) && !IsDoubleLeaf(*right.Get())) {
        if (!CompileDoubleOperand(*right.Get(), depth))
            return false;
        Append(static_cast<Op>(kDoubleDivideLoad + step), 0,
               PlainVariable(*left.Get()) ? SlotOf(*left.Get())
                                          : &static_cast<const XiExprValueImp&>(*left.Get()).GetValue());
        return true;
    }
    if (!CompileDoubleOperand(*left.Get(), depth))
        return false;
    const size_t rightStart = steps_.size();
    if (!CompileDoubleOperand(*right.Get(), depth + 1))
        return false;
    // A right operand that is one load is read by the operator's own step.
    if (steps_.size() == rightStart + 1 && steps_.back().op == kDoubleLoad)
        steps_.back().op = static_cast<Op>(kDoubleCompound + step);
    else
        Append(static_cast<Op>(kDoubleLoad + step));
    return true;
}

[[gnu::always_inline]] inline bool XiExprCode::StoreDoubleAt(const Step& step, double number, bool compound,
                                                             int32_t op) {
    XiValueImp* target = step.slot ? step.slot->Get() : nullptr;
    if (!target)
        return false;
    double current = 0;
    if (compound && (target->GetTypeCode() != kXiTypeDouble || !target->PeekDouble(current) ||
                     !DoubleArithmetic(op, current, number, number)))
        return false;
    return target->StoreDouble(number);
}

bool XiExprCode::StoreDoubleAt(const Step& step, double number, bool compound) {
    return StoreDoubleAt(step, number, compound, step.operand);
}

bool XiExprCode::IsDoubleShort() const {
    // A load, fused operators, and a store or a fused comparison.
    if (steps_.size() < 2 || steps_.size() > 4 || steps_.front().op != kDoubleLoad)
        return false;
    for (size_t i = 1; i + 1 < steps_.size(); ++i)
        if (steps_[i].op < kDoubleAddLoad || steps_[i].op > kDoubleDivideLoad)
            return false;
    const Op last = steps_.back().op;
    return last == kDoubleAssign || last == kDoubleCompound || last == kDoubleCompareLoad;
}

XiExprCode::Runner XiExprCode::DoubleRunner() const {
    if (shape_ != kDoubleShort)
        return [](const XiExprCode& code, int32_t& out) { return code.RunDouble(out); };
    const Step& last = steps_.back();
    const bool fused = steps_.size() > 2;
    const bool immediate = steps_.front().immediate;
#define XI_DOUBLE_SHORT(kind, op)                                                                            \
    return fused ? (immediate ? &RunDoubleShort<kind, op, true, true>                                        \
                              : &RunDoubleShort<kind, op, true, false>)                                      \
                 : (immediate ? &RunDoubleShort<kind, op, false, true>                                       \
                              : &RunDoubleShort<kind, op, false, false>)
    if (last.op == kDoubleAssign)
        XI_DOUBLE_SHORT(kDoubleAssign, kXiOpNone);
    if (last.op == kDoubleCompound) {
        switch (last.operand) {
        case kXiOpAdd:
            XI_DOUBLE_SHORT(kDoubleCompound, kXiOpAdd);
        case kXiOpSubtract:
            XI_DOUBLE_SHORT(kDoubleCompound, kXiOpSubtract);
        case kXiOpMultiply:
            XI_DOUBLE_SHORT(kDoubleCompound, kXiOpMultiply);
        case kXiOpDivide:
            XI_DOUBLE_SHORT(kDoubleCompound, kXiOpDivide);
        default:
            break;
        }
    } else {
        switch (last.operand) {
        case kXiOpLessEqual:
            XI_DOUBLE_SHORT(kDoubleCompareLoad, kXiOpLessEqual);
        case kXiOpGreaterEqual:
            XI_DOUBLE_SHORT(kDoubleCompareLoad, kXiOpGreaterEqual);
        case kXiOpLess:
            XI_DOUBLE_SHORT(kDoubleCompareLoad, kXiOpLess);
        case kXiOpGreater:
            XI_DOUBLE_SHORT(kDoubleCompareLoad, kXiOpGreater);
        case kXiOpEqual:
            XI_DOUBLE_SHORT(kDoubleCompareLoad, kXiOpEqual);
        case kXiOpNotEqual:
            XI_DOUBLE_SHORT(kDoubleCompareLoad, kXiOpNotEqual);
        default:
            break;
        }
    }
#undef XI_DOUBLE_SHORT
    // An operator no runner is made for goes the loop's way.
    return [](const XiExprCode& code, int32_t& out) { return code.RunDouble(out); };
}

template <XiExprCode::Op kLast, int32_t kOperator, bool kFused, bool kImmediate>
bool XiExprCode::RunDoubleShort(const XiExprCode& code, int32_t& out) {
    const auto load = [](const Step& step, double& number) {
        const XiValueImp* value = step.slot->Get();
        return value && value->PeekDouble(number);
    };
    const Step* step = code.steps_.data();
    double top = 0, other = 0;
    if constexpr (kImmediate) {
        assert(step->immediate);
        top = static_cast<double>(step->operand); // as PeekDouble reads a LongInt
    } else if (!load(*step, top)) {
        return false;
    }
    ++step;
    if constexpr (kFused) {
        for (; step->op >= kDoubleAddLoad && step->op <= kDoubleDivideLoad; ++step) {
            if (!load(*step, other))
                return false;
            switch (step->op) {
            case kDoubleAddLoad:
                top += other;
                break;
            case kDoubleSubtractLoad:
                top -= other;
                break;
            case kDoubleMultiplyLoad:
                top *= other;
                break;
            default:
                if (other == 0.0)
                    return false; // a divisor of 0 is reported by the general path
                top /= other;
                break;
            }
        }
    }
    assert(step->op == kLast);
    if constexpr (kLast == kDoubleCompareLoad) {
        if (!load(*step, other) || std::isnan(top) || std::isnan(other))
            return false;
        out = DoubleComparisonHolds(kOperator, top, other) ? 1 : 0;
        return true;
    } else {
        out = 0;
        return StoreDoubleAt(*step, top, kLast == kDoubleCompound, kOperator);
    }
}

bool XiExprCode::RunDouble(int32_t& out) const {
    // The top number is kept in top, out of memory, the numbers below it in
    // stack[0 .. depth - 2]; a load puts the top one down first (stack[-1]
    // takes the empty top of the first load).
    double below[kMaxStack + 1];
    double* const stack = below + 1;
    int32_t depth = 0; // numbers on the stack, top included
    double top = 0;
    double other = 0; // a fused or loaded operand
    const auto load = [](const Step* step, double& number) {
        const XiValueImp* value = step->slot->Get();
        return value && value->PeekDouble(number);
    };
    const Step* step = steps_.data();
    // Threaded dispatch, as RunFrom's; the table follows the order of Op
    // from kEnd, the only other step a Double code holds.
    static const void* const kCode[] = {
        &&end,     &&load,         &&add,          &&subtract,     &&multiply,     &&divide,
        &&assign,  &&compound,     &&addLoad,      &&subtractLoad, &&multiplyLoad, &&divideLoad,
        &&addLeft, &&subtractLeft, &&multiplyLeft, &&divideLeft,   &&compare,      &&compareLoad,
    };
    static_assert(sizeof kCode / sizeof kCode[0] == kDoubleCompareLoad - kEnd + 1, "one entry per step kind");
#define XI_NEXT_DOUBLE                                                                                       \
    do {                                                                                                     \
        ++step;                                                                                              \
        assert(step->op >= kEnd);                                                                            \
        goto* kCode[step->op - kEnd];                                                                        \
    } while (0)
    assert(step->op >= kEnd);
    goto* kCode[step->op - kEnd];
load:
    if (!load(step, other))
        return false;
    stack[depth - 1] = top;
    ++depth;
    top = other;
    XI_NEXT_DOUBLE;
add:
    --depth;
    top = stack[depth - 1] + top;
    XI_NEXT_DOUBLE;
subtract:
    --depth;
    top = stack[depth - 1] - top;
    XI_NEXT_DOUBLE;
multiply:
    --depth;
    top = stack[depth - 1] * top;
    XI_NEXT_DOUBLE;
divide:
    if (top == 0.0)
        return false; // reported by the general path
    --depth;
    top = stack[depth - 1] / top;
    XI_NEXT_DOUBLE;
// The store is the root's, the last step before kEnd.
assign:
    out = 0;
    return StoreDoubleAt(*step, top, false);
compound:
    out = 0;
    return StoreDoubleAt(*step, top, true);
// Each fused operator has code of its own: the operator is known where it
// is computed.
#define XI_FUSED_DOUBLE(label, number)                                                                       \
    label:                                                                                                   \
    if (!load(step, other))                                                                                  \
        return false;                                                                                        \
    top = number;                                                                                            \
    XI_NEXT_DOUBLE;
    XI_FUSED_DOUBLE(addLoad, top + other)
    XI_FUSED_DOUBLE(subtractLoad, top - other)
    XI_FUSED_DOUBLE(multiplyLoad, top * other)
divideLoad:
    if (!load(step, other) || other == 0.0)
        return false; // a divisor of 0 is reported by the general path
    top = top / other;
    XI_NEXT_DOUBLE;
    XI_FUSED_DOUBLE(addLeft, other + top)
    XI_FUSED_DOUBLE(subtractLeft, other - top)
    XI_FUSED_DOUBLE(multiplyLeft, other * top)
#undef XI_FUSED_DOUBLE
divideLeft:
    if (top == 0.0 || !load(step, other))
        return false;
    top = other / top;
    XI_NEXT_DOUBLE;
// As the values compare: a NaN on either side is not comparable, which
// the general path answers.
compare : {
    --depth;
    const double left = stack[depth - 1];
    if (std::isnan(left) || std::isnan(top))
        return false;
    out = DoubleComparisonHolds(step->operand, left, top) ? 1 : 0;
    return true;
}
compareLoad:
    if (!load(step, other) || std::isnan(top) || std::isnan(other))
        return false;
    out = DoubleComparisonHolds(step->operand, top, other) ? 1 : 0;
    return true;
end:
    out = 0;
    return true;
#undef XI_NEXT_DOUBLE
}
