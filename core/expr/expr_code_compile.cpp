// Compiling a bound expression tree into its compact form: the root's
// shape, the LongInt and Boolean operands and their fused steps. The texts
// and members, and the Double form, compile in files of their own.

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

// Operators that CompileBinary takes with a LongInt result. kXiOpDivide is not among them, so a
// quotient is refused there.
bool IsArithmetic(int32_t code) {
    switch (code) {
    case kXiOpMultiply:
    case kXiOpRemainder:
    case kXiOpAdd:
    case kXiOpSubtract:
    case kXiOpShiftLeft:
    case kXiOpShiftRight:
    case kXiOpBitAnd:
    case kXiOpBitXor:
    case kXiOpBitOr:
        return true;
    default:
        return false;
    }
}

// The one switch behind SetEnabled and IsEnabled. Being a function's static, it is set to true
// before its first use, whatever code asks for it first.
bool& Enabled() {
    static bool enabled = true;
    return enabled;
}

} // namespace

// Compile reads the flag when it starts. Turning it off here does not touch code that is already
// compiled.
void XiExprCode::SetEnabled(bool flag) noexcept {
    Enabled() = flag;
}

bool XiExprCode::IsEnabled() noexcept {
    return Enabled();
}

// The operands are lent for this one call, and the pointer to them is dropped whether or not the
// compile succeeds. Steps made from them keep their slots, so the slots must outlive the code.
// While operands_ is set, the Double compilers refuse, and only the other forms can result.
bool XiExprCode::Compile(const XiExpr& root, const std::vector<Operand>& operands) {
    operands_ = &operands;
    const bool compiled = Compile(root);
    operands_ = nullptr;
    return compiled;
}

bool XiExprCode::Compile(const XiExpr& root) {
    Clear();
    maxDepth_ = 0;
    sideEffect_ = false;
    // This comes after Clear, so an empty root or a disabled compiler also drops the code of an
    // earlier compile.
    if (root.IsEmpty() || !Enabled())
        return false;
    const int32_t code = root->GetTypeCode();
    const bool compiled = code == kXiTypeVarString ? CompileJoin(*root.Get())
                          : code == kXiTypeLongInt ? CompileRoot(*root.Get())
                          : code == kXiTypeBoolean ? CompileBooleanRoot(*root.Get())
                          : code == kXiTypeDouble  ? CompileDoubleRoot(*root.Get())
                                                   : false;
    // A compiler that refuses halfway may already have appended steps. They are dropped here, so
    // the functions below can return false without undoing anything.
    if (!compiled) {
        Clear();
        return false;
    }
    // The first test that holds wins, so narrow shapes stand before wide ones. `a + b` is kLoad,
    // kAddLoad: kLeafPair. `a + b + c` has two fused loads after the first: kLeafChain. `a = b` is
    // kLeafStore, and `a = b + c` is kChain. A Boolean root over Double numbers is known by its
    // first step, since its type code does not tell.
    shape_ =
        code == kXiTypeDouble || steps_.front().op >= kDoubleLoad ? (IsDoubleShort() ? kDoubleShort : kDouble)
        : steps_.size() == 1 && steps_.front().op == kLoad        ? kSingle
        : steps_.size() == 1 && steps_.front().op == kStepBy      ? kLoneStep
        : steps_.size() == 2 && steps_.front().op == kLoad && steps_.back().op >= kAddLoad &&
                steps_.back().op <= kNotEqualLoad
            ? kLeafPair
        : steps_.size() > 2 && steps_.front().op == kLoad &&
                std::all_of(steps_.begin() + 1, steps_.end(),
                            [](const Step& step) { return step.op >= kAddLoad && step.op <= kNotEqualLoad; })
            ? kLeafChain
        : steps_.size() == 2 && steps_.front().op == kLoad &&
                (steps_.back().op == kAssign || steps_.back().op == kCompound)
            ? kLeafStore
        : steps_.size() == 1 && steps_.front().op == kLoadMember ? kLoneMember
        : steps_.size() == 2 && steps_.front().op == kLoad &&
                (steps_.back().op == kAssignMember || steps_.back().op == kCompoundMember)
            ? kLeafToMember
        : IsChain()                                                                           ? kChain
        : members_.empty() && patterns_.empty() && joins_.empty() && textComparisons_.empty() ? kSteps
                                                                                              : kWithMembers;
    // The shape must be set by now, because DoubleRunner reads it. It also takes steps_.back() for
    // the store or comparison, so kEnd must not be there yet.
    runner_ = shape_ == kDouble || shape_ == kDoubleShort ? DoubleRunner() : LongRunner();
    // The chains' runners read a literal's number from its step: those made
    // for the shape take it as the runner chooses, the chain's loop by the
    // step's kind. No other runner sees these kinds.
    if (shape_ == kChain || shape_ == kLeafChain)
        for (Step& step : steps_)
            if (step.immediate && step.op >= kAddLoad && step.op <= kNotEqualLoad)
                step.op = static_cast<Op>(kAddImmediate + (step.op - kAddLoad));
    // Added only after the shape is chosen, as the tests above count the real steps: with kEnd, `a
    // + b` would have three steps and miss kLeafPair. A jump out of a last `&&` or `||` lands on
    // this step.
    Append(kEnd);
    typeCode_ = code;
    root_ = root.Get();
    return true;
}

// Assignments and increments compile only as the root. CompileOperand has no case for them, so `a
// + (b = c)` is refused, and operands can be read in a changed order.
bool XiExprCode::CompileRoot(const XiExprImp& node) {
    const int32_t op = node.GetOperatorCode();
    const bool binary = IsClass<XiExprBinaryImp>(node);
    const bool unary = IsClass<XiExprUnaryImp>(node);
    if (binary && (op == kXiOpAssign || CompoundOperator(op) != kXiOpNone)) {
        const XiExpr target = ChildOf(node, 0), source = ChildOf(node, 1);
        if (target.IsSet() && source.IsSet() && !PlainVariable(*target.Get()))
            return CompileMemberStore(node, *target.Get(), *source.Get());
        // The source is compiled last in this test, so a wrong type is refused before any step is
        // appended. The target is not loaded: `a += b * 2` becomes kLoad, kMultiplyLoad,
        // kCompound.
        if (target.IsEmpty() || source.IsEmpty() || !PlainVariable(*target.Get()) ||
            node.GetTypeCode() != kXiTypeLongInt || source->GetTypeCode() != kXiTypeLongInt ||
            !CompileOperand(*source.Get(), 0))
            return false;
        sideEffect_ = true;
        // Without the plain access the step has no slot: its runs go the
        // general way.
        Append(op == kXiOpAssign ? kAssign : kCompound, CompoundOperator(op),
               PlainStoreSlotOf(*target.Get()));
        return true;
    }
    // The range test and the table index both need the four operator codes to be consecutive and
    // in the table's order.
    if (unary && op >= kXiOpPostIncrement && op <= kXiOpPreDecrement) {
        const XiExpr target = ChildOf(node, 0);
        if (target.IsEmpty() || !PlainVariable(*target.Get()) || node.GetTypeCode() != kXiTypeLongInt)
            return false;
        // The operators in the order post++, post--, pre++, pre--.
        static constexpr int32_t kSteps[] = {kStepUp | kStepPost, kStepPost, kStepUp, 0};
        sideEffect_ = true;
        // Set by hand, because CompileOperand, which otherwise raises it, is not called for this
        // form.
        maxDepth_ = 1;
        // For `a--` the distance is 1, which picks kStepPost alone; for `--a` it is 3, which picks
        // 0, neither up nor post.
        Append(kStepBy, kSteps[op - kXiOpPostIncrement], SlotOf(*target.Get()));
        return true;
    }
    return CompileOperand(node, 0);
}

// Matches by the node's address, not by its content: an equal node elsewhere in the tree is not
// found. The first match wins.
const XiExprCode::Operand* XiExprCode::FindOperand(const XiExprImp& node) const noexcept {
    if (!operands_)
        return nullptr;
    for (const Operand& operand : *operands_)
        if (operand.node == &node)
            return &operand;
    return nullptr;
}

// depth is how many numbers already lie on the stack when this operand starts, so its own result
// needs depth + 1 places. maxDepth_ keeps the largest such need.
bool XiExprCode::CompileOperand(const XiExprImp& node, int32_t depth) {
    if (depth >= kMaxStack)
        return false;
    if (depth + 1 > maxDepth_)
        maxDepth_ = depth + 1;
    const int32_t code = node.GetTypeCode();
    // Leaves come first, so a node the caller supplied as an operand becomes one load and its own
    // operator is not looked at.
    if (CompileLeaf(node))
        return true;
    const int32_t op = node.GetOperatorCode();
    if (op == kXiOpLike || op == kXiOpExactly)
        return code == kXiTypeBoolean && CompilePattern(node);
    // A refusal here is not final: the node goes on to CompileBinary, which takes the comparison
    // if both sides are LongInt.
    if (IsComparison(op) && code == kXiTypeBoolean && CompileTextComparison(node))
        return true;
    if (op == kXiOpMember) {
        // Only a member typed LongInt: its value is read as the operators
        // over LongInt operands read it.
        const int32_t member = code == kXiTypeLongInt ? CompileMember(node) : -1;
        if (member < 0)
            return false;
        Append(kLoadMember, member);
        return true;
    }
    if (IsClass<XiExprUnaryImp>(node))
        return CompileUnary(node, op, code, depth);
    if (!IsClass<XiExprBinaryImp>(node))
        return false;
    return CompileBinary(node, op, code, depth);
}

// Appends exactly one kLoad on success and nothing on failure. The node's type is not checked
// here. Supplied operands are looked up first, so a variable among them is read from the supplied
// slot and not from its own.
bool XiExprCode::CompileLeaf(const XiExprImp& node) {
    if (const Operand* operand = FindOperand(node)) {
        Append(kLoad, 0, operand->slot);
        return true;
    }
    if (PlainVariable(node)) {
        // Read as a LongInt at run time; another type takes the general path.
        Append(kLoad, 0, SlotOf(node));
        return true;
    }
    if (IsClass<XiExprValueImp>(node)) {
        const XiValue& value = static_cast<const XiExprValueImp&>(node).GetValue();
        Append(kLoad, 0, &value);
        // A literal's value object is never changed: every store goes to a
        // variable's own value, and a literal passed where a variable is
        // taken by reference is refused before the call runs. Its number is
        // then the same at every run, and the shortest runners take it as
        // it is now instead of reading it.
        int32_t number = 0;
        // A literal 5 gets both its slot and the immediate number 5. An empty literal, or one that
        // does not read as a LongInt, keeps only the slot.
        if (value.IsSet() && value->PeekLongInt(number)) {
            steps_.back().immediate = true;
            steps_.back().operand = number;
        }
        return true;
    }
    return false;
}

// The operand is compiled at the same depth, since the operator replaces the top number with its
// result and needs no further place.
bool XiExprCode::CompileUnary(const XiExprImp& node, int32_t op, int32_t code, int32_t depth) {
    const XiExpr operand = ChildOf(node, 0);
    if (operand.IsEmpty())
        return false;
    const int32_t operandCode = operand->GetTypeCode();
    Op step;
    if (op == kXiOpNegate && code == kXiTypeLongInt && operandCode == kXiTypeLongInt)
        step = kNegate;
    else if (op == kXiOpComplement && code == kXiTypeLongInt && operandCode == kXiTypeLongInt)
        step = kComplement;
    else if (op == kXiOpNot && code == kXiTypeBoolean && operandCode == kXiTypeBoolean)
        step = kNot;
    else
        return false;
    if (!CompileOperand(*operand.Get(), depth))
        return false;
    Append(step);
    return true;
}

bool XiExprCode::CompileBinary(const XiExprImp& node, int32_t op, int32_t code, int32_t depth) {
    const XiExpr left = ChildOf(node, 0), right = ChildOf(node, 1);
    if (left.IsEmpty() || right.IsEmpty())
        return false;
    const int32_t leftCode = left->GetTypeCode(), rightCode = right->GetTypeCode();
    if (op == kXiOpAnd || op == kXiOpOr)
        return code == kXiTypeBoolean && leftCode == kXiTypeBoolean && rightCode == kXiTypeBoolean &&
               CompileLogic(op, *left.Get(), *right.Get(), depth);
    const bool arithmetic = IsArithmetic(op) && code == kXiTypeLongInt;
    const bool comparison = IsComparison(op) && code == kXiTypeBoolean;
    // A comparison with a Double side, such as `n < 2.5`, is refused here. As a root it gets a
    // second try in CompileBooleanRoot.
    if ((!arithmetic && !comparison) || leftCode != kXiTypeLongInt || rightCode != kXiTypeLongInt)
        return false;
    return CompileNumberOperator(op, comparison, *left.Get(), *right.Get(), depth);
}

// Both sides start at the same depth: the right side's result takes the place of the left one's
// and does not lie above it.
bool XiExprCode::CompileLogic(int32_t op, const XiExprImp& left, const XiExprImp& right, int32_t depth) {
    if (!CompileOperand(left, depth))
        return false;
    // Kept as an index, because compiling the right side appends to steps_ and could move the
    // steps.
    const size_t jump = steps_.size();
    Append(op == kXiOpAnd ? kAndJump : kOrJump);
    if (!CompileOperand(right, depth))
        return false;
    // The jump goes to the step after the right side. In `a < 1 && b < 2` the left side is steps 0
    // and 1, the jump 2, the right side 3 and 4, so the operand is 5.
    steps_[jump].operand = static_cast<int32_t>(steps_.size());
    return true;
}

bool XiExprCode::CompileNumberOperator(int32_t op, bool comparison, const XiExprImp& left,
                                       const XiExprImp& right, int32_t depth) {
    // A lone left load waits for the right operand (reads of pure operands
    // have no order to keep): one step fewer.
    const auto isLeaf = [](const XiExprImp& leaf) {
        return PlainVariable(leaf) || IsClass<XiExprValueImp>(leaf);
    };
    const bool leftFusable =
        op == kXiOpAdd || op == kXiOpSubtract || op == kXiOpMultiply || op == kXiOpRemainder;
    // `2 - a * b` becomes kLoad a, kMultiplyLoad b, kSubtractLeft 2, with the right side at the
    // left one's depth. Two leaves go on to the fusion below. A supplied operand must too, since
    // this path would read the variable's own slot.
    if (leftFusable && isLeaf(left) && !isLeaf(right) && !FindOperand(left)) {
        if (!CompileOperand(right, depth))
            return false;
        Append(op == kXiOpAdd        ? kAddLeft
               : op == kXiOpSubtract ? kSubtractLeft
               : op == kXiOpMultiply ? kMultiplyLeft
                                     : kRemainderLeft,
               0, PlainVariable(left) ? SlotOf(left) : &static_cast<const XiExprValueImp&>(left).GetValue());
        return true;
    }
    if (!CompileOperand(left, depth))
        return false;
    const size_t rightStart = steps_.size();
    // One deeper, as the left number waits below. If the right load is then fused, the extra place
    // is not used, so maxDepth_ can exceed the real need: `a + b` counts 2.
    if (!CompileOperand(right, depth + 1))
        return false;
    // A right operand that is one load (a leaf) is read by the operator's
    // own step: the same checks at the same point, one step fewer.
    const bool fused =
        op == kXiOpAdd || op == kXiOpSubtract || op == kXiOpMultiply || op == kXiOpRemainder || comparison;
    // Exactly one new step, and a kLoad: a member's kLoadMember is not fused. Shifts and bit
    // operators keep separate loads.
    if (fused && steps_.size() == rightStart + 1 && steps_.back().op == kLoad) {
        Step& load = steps_.back();
        // Only the kind changes, so the slot and a literal's immediate number stay with the step.
        // The comparison kinds must follow the order of the operator codes from kXiOpLessEqual.
        load.op = op == kXiOpAdd         ? kAddLoad
                  : op == kXiOpSubtract  ? kSubtractLoad
                  : op == kXiOpMultiply  ? kMultiplyLoad
                  : op == kXiOpRemainder ? kRemainderLoad
                                         : static_cast<Op>(kLessEqualLoad + (op - kXiOpLessEqual));
        return true;
    }
    // Both numbers are on the stack here. The shifts and bit operators share kArithmetic, which
    // carries the operator code as its operand.
    if (op == kXiOpAdd)
        Append(kAdd);
    else if (op == kXiOpSubtract)
        Append(kSubtract);
    else if (op == kXiOpMultiply)
        Append(kMultiply);
    else if (op == kXiOpRemainder)
        Append(kRemainder);
    else if (!comparison)
        Append(kArithmetic, op);
    else
        Append(static_cast<Op>(kLessEqual + (op - kXiOpLessEqual)));
    return true;
}

// True for code that needs only one running number: a load, then fused steps, then perhaps a store
// to a plain variable.
bool XiExprCode::IsChain() const {
    const auto fused = [](const Step& step) { return step.op >= kAddLoad && step.op <= kRemainderLeft; };
    if (steps_.size() < 2 || steps_.front().op != kLoad)
        return false;
    const bool stored = steps_.back().op == kAssign || steps_.back().op == kCompound;
    // At least one fused step is required. `a = b` has two steps and fails the test for more than
    // 2, while `a = b + c` has three and passes.
    return std::all_of(steps_.begin() + 1, stored ? steps_.end() - 1 : steps_.end(), fused) &&
           steps_.size() > (stored ? 2u : 1u);
}
