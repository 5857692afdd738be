// The compact form of LongInt and Boolean expressions. Each step does what
// the matching node's evaluation does for operands that pass the step's
// checks; see expr_binary_eval.cpp and expr_unary.cpp for the general forms
// it must agree with.

#include "core/expr/expr_code.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_type_rules.h"
#include "core/expr/expr_unary.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "core/values/variable.h"

namespace {

// Numbers of the stack; a deeper tree takes the general path.
constexpr int32_t kMaxStack = 32;

int32_t Wrap(uint32_t number) {
    return static_cast<int32_t>(number);
}

// The node is of exactly that class: a class deriving from it may evaluate
// its own way (and need not declare a type id of its own).
template <class Node> bool IsClass(const XiExprImp& node) {
    return typeid(node) == typeid(Node);
}

// A plain variable node: what the compact form reads and writes.
const XiExprVariableImp* PlainVariable(const XiExprImp& node) {
    if (!IsClass<XiExprVariableImp>(node))
        return nullptr;
    const auto& variable = static_cast<const XiExprVariableImp&>(node);
    return variable.GetKind() == XiExprVariableImp::kPlain ? &variable : nullptr;
}

XiExpr ChildOf(const XiExprImp& node, int32_t index) {
    XiExpr child;
    node.GetChild(child, index);
    return child;
}

// Where the variable node's variable keeps its value handle.
const XiHandle<XiValueImp>* SlotOf(const XiExprImp& node) {
    return &static_cast<const XiExprVariableImp&>(node).GetVariableHandle()->GetValueHandle();
}

// The slot of a variable whose assignment is the plain one; null when it
// has another access. The access is a matter of the variable's class, which
// never changes, so it is asked once here instead of at every store.
const XiHandle<XiValueImp>* PlainStoreSlotOf(const XiExprImp& node) {
    const XiHandle<XiVariableImp>& variable = static_cast<const XiExprVariableImp&>(node).GetVariableHandle();
    return variable->HasPlainAccess() ? &variable->GetValueHandle() : nullptr;
}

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

bool IsComparison(int32_t code) {
    return code >= kXiOpLessEqual && code <= kXiOpNotEqual;
}

// A comparison's answer for a Compare result (not kXiNotComparable), as
// the binary node gives it.
bool ComparisonHolds(int32_t op, int32_t c) {
    switch (op) {
    case kXiOpLessEqual:
        return c != 1;
    case kXiOpGreaterEqual:
        return c != -1;
    case kXiOpLess:
        return c == -1;
    case kXiOpGreater:
        return c == 1;
    case kXiOpEqual:
        return c == 0;
    default:
        return c != 0;
    }
}

// The plain operator of a compound assignment; kXiOpNone for "/=" (a Double
// quotient) and any other code.
int32_t CompoundOperator(int32_t code) {
    switch (code) {
    case kXiOpMultiplyAssign:
        return kXiOpMultiply;
    case kXiOpRemainderAssign:
        return kXiOpRemainder;
    case kXiOpAddAssign:
        return kXiOpAdd;
    case kXiOpSubtractAssign:
        return kXiOpSubtract;
    case kXiOpShiftLeftAssign:
        return kXiOpShiftLeft;
    case kXiOpShiftRightAssign:
        return kXiOpShiftRight;
    case kXiOpBitAndAssign:
        return kXiOpBitAnd;
    case kXiOpBitXorAssign:
        return kXiOpBitXor;
    case kXiOpBitOrAssign:
        return kXiOpBitOr;
    default:
        return kXiOpNone;
    }
}

// An arithmetic operator on two numbers as the binary node computes it:
// 32-bit wrap-around, a shift count's low five bits, any number modulo -1
// giving 0. False for a remainder by 0, which the node reports.
bool Arithmetic(int32_t op, int32_t l, int32_t r, int32_t& out) {
    const auto ul = static_cast<uint32_t>(l), ur = static_cast<uint32_t>(r);
    switch (op) {
    case kXiOpMultiply:
        out = Wrap(ul * ur);
        return true;
    case kXiOpRemainder:
        if (r == 0)
            return false;
        out = r == -1 ? 0 : l % r;
        return true;
    case kXiOpAdd:
        out = Wrap(ul + ur);
        return true;
    case kXiOpSubtract:
        out = Wrap(ul - ur);
        return true;
    case kXiOpShiftLeft:
        out = Wrap(ul << (r & 31));
        return true;
    case kXiOpShiftRight:
        out = l >> (r & 31);
        return true;
    case kXiOpBitAnd:
        out = l & r;
        return true;
    case kXiOpBitXor:
        out = l ^ r;
        return true;
    default:
        out = l | r;
        return true;
    }
}

// An increment (by 1) or decrement (by -1) of the variable's number in
// place: the number before (post) or after it into out; false, nothing
// changed, when the variable holds no LongInt number.
bool StepBy(const XiHandle<XiValueImp>* slot, int32_t by, bool post, int32_t& out) {
    XiValueImp* target = slot->Get();
    int32_t current = 0;
    if (!target || !target->PeekLongInt(current))
        return false;
    const int32_t moved = XiWrapAdd(current, by);
    (void)target->StoreLongInt(moved);
    out = post ? current : moved;
    return true;
}

} // namespace

// The operand bits of a kStepBy step.
constexpr int32_t kStepUp = 1;   // an increment, else a decrement
constexpr int32_t kStepPost = 2; // the number before the step is the result

enum XiExprCode::Op : uint8_t {
    kLoad, // a plain variable's or a literal's number
    kAdd,
    kSubtract,
    kMultiply,
    kRemainder,
    kArithmetic, // operand: the operator (shifts and bitwise)
    kNegate,
    kComplement,
    kNot,
    kLessEqual,
    kGreaterEqual,
    kLess,
    kGreater,
    kEqual,
    kNotEqual,
    kAndJump,        // the left flag: false stays and ends the operator, true is dropped
    kOrJump,         // the left flag: true stays and ends the operator, false is dropped
    kAssign,         // the number into a plain variable
    kCompound,       // operand: the plain operator; the target's number with the right one
    kStepBy,         // operand: kStepUp for an increment, plus kStepPost when the number before is the result
    kLoadMember,     // operand: the member's index; its number
    kAssignMember,   // operand: the member's index; the number into it
    kCompoundMember, // operand: the member's index; its number with the right one, stored
    kPattern,        // operand: the pattern test's index; its flag
    kJoin,           // operand: the join's index; the joined text stored, 0 as the number
    kTextCompare,    // operand: the text comparison's index; its flag
    // An operator whose right operand is one load, fused with it: the
    // load's checks, then the operator on the top number and the loaded one.
    kAddLoad,
    kSubtractLoad,
    kMultiplyLoad,
    kRemainderLoad,
    kLessEqualLoad, // the comparisons in the order of kLessEqual .. kNotEqual
    kGreaterEqualLoad,
    kLessLoad,
    kGreaterLoad,
    kEqualLoad,
    kNotEqualLoad,
    // An operator whose left operand is one load and whose right one is
    // not (`s + (i * 3) % 7`): the load is read after the right operand,
    // by the operator, in the order of kAddLoad .. kRemainderLoad.
    kAddLeft,
    kSubtractLeft,
    kMultiplyLeft,
    kRemainderLeft,
    kEnd, // after the last step
    // The Double shape's steps, over a stack of Double numbers (RunDouble).
    kDoubleLoad, // a plain variable's or a literal's LongInt or Double number
    kDoubleAdd,
    kDoubleSubtract,
    kDoubleMultiply,
    kDoubleDivide,   // a divisor of 0 goes the general way, which reports it
    kDoubleAssign,   // the number into a plain Double variable
    kDoubleCompound, // operand: the plain operator; the target's number with the right one
    // An operator whose right operand is one load, fused with it.
    kDoubleAddLoad,
    kDoubleSubtractLoad,
    kDoubleMultiplyLoad,
    kDoubleDivideLoad,
    // An operator whose left operand is one load and whose right one is
    // not: the load is read after the right operand, by the operator.
    kDoubleAddLeft,
    kDoubleSubtractLeft,
    kDoubleMultiplyLeft,
    kDoubleDivideLeft,
    // operand: the comparison operator; the flag of the two numbers on the
    // stack, the root's answer (a Boolean code's last step before kEnd).
    kDoubleCompare,
    kDoubleCompareLoad, // kDoubleCompare whose right operand is one load, fused with it
};

// A fused operator on the top number and the loaded one, as its unfused
// steps compute it; false for a remainder by 0, which the node reports.
[[gnu::always_inline]] inline bool XiExprCode::Fused(Op op, int32_t left, int32_t right, int32_t& out) {
    const auto ul = static_cast<uint32_t>(left), ur = static_cast<uint32_t>(right);
    switch (op) {
    case kAddLoad:
        out = XiWrapAdd(left, right);
        return true;
    case kSubtractLoad:
        out = Wrap(ul - ur);
        return true;
    case kMultiplyLoad:
        out = Wrap(ul * ur);
        return true;
    case kRemainderLoad:
        if (right == 0)
            return false;
        out = right == -1 ? 0 : left % right;
        return true;
    case kLessEqualLoad:
        out = left <= right;
        return true;
    case kGreaterEqualLoad:
        out = left >= right;
        return true;
    case kLessLoad:
        out = left < right;
        return true;
    case kGreaterLoad:
        out = left > right;
        return true;
    case kEqualLoad:
        out = left == right;
        return true;
    default:
        out = left != right;
        return true;
    }
}

bool XiExprCode::RunShort(int32_t& out) const {
    const Step& first = steps_.front();
    const Step& second = steps_[1];
    // Each shape makes its steps' own checks, in order; the most frequent
    // one, two leaves and a fused operator, is asked first. The shapes
    // here call nothing, so that this function needs no frame; those that
    // store or call go on in RunStores.
    if (shape_ == kLeafPair) {
        const XiValueImp* left = first.slot->Get();
        int32_t number = 0;
        if (!left || !left->PeekLongInt(number))
            return false;
        const XiValueImp* right = second.slot->Get();
        int32_t other = 0;
        if (!right || !right->PeekLongInt(other))
            return false;
        return Fused(second.op, number, other, out);
    }
    if (shape_ == kLoneStep)
        return StepBy(first.slot, (first.operand & kStepUp) ? 1 : -1, (first.operand & kStepPost) != 0, out);
    if (shape_ == kLeafChain) {
        // A leaf and fused operators one after the other (`i % 2 == 0`).
        const XiValueImp* left = first.slot->Get();
        int32_t number = 0;
        if (!left || !left->PeekLongInt(number))
            return false;
        for (const Step* step = &second; step->op != kEnd; ++step) {
            const XiValueImp* right = step->slot->Get();
            int32_t other = 0;
            if (!right || !right->PeekLongInt(other) || !Fused(step->op, number, other, number))
                return false;
        }
        out = number;
        return true;
    }
    if (shape_ == kChain)
        return RunChain(out);
    return RunStores(out);
}

bool XiExprCode::IsChain() const {
    const auto fused = [](const Step& step) { return step.op >= kAddLoad && step.op <= kRemainderLeft; };
    if (steps_.size() < 2 || steps_.front().op != kLoad)
        return false;
    const bool stored = steps_.back().op == kAssign || steps_.back().op == kCompound;
    return std::all_of(steps_.begin() + 1, stored ? steps_.end() - 1 : steps_.end(), fused) &&
           steps_.size() > (stored ? 2u : 1u);
}

bool XiExprCode::RunChain(int32_t& out) const {
    // RunFrom's steps with the one number on the stack kept in number.
    const Step* step = steps_.data();
    int32_t number = 0;
    const XiValueImp* first = step->slot->Get();
    if (!first || !first->PeekLongInt(number))
        return false;
    // Threaded dispatch, as RunFrom's; only the steps a chain holds have
    // code, the others decline (Compile makes none of them here).
    static const void* const kCode[] = {
        &&decline,       &&decline,          &&decline,      &&decline,       &&decline,      &&decline,
        &&decline,       &&decline,          &&decline,      &&decline,       &&decline,      &&decline,
        &&decline,       &&decline,          &&decline,      &&decline,       &&decline,      &&assign,
        &&compound,      &&decline,          &&decline,      &&decline,       &&decline,      &&decline,
        &&decline,       &&decline,          &&addLoad,      &&subtractLoad,  &&multiplyLoad, &&remainderLoad,
        &&lessEqualLoad, &&greaterEqualLoad, &&lessLoad,     &&greaterLoad,   &&equalLoad,    &&notEqualLoad,
        &&addLeft,       &&subtractLeft,     &&multiplyLeft, &&remainderLeft, &&end,
    };
    static_assert(sizeof kCode / sizeof kCode[0] == kEnd + 1, "one entry per step kind");
#define XI_NEXT goto* kCode[(++step)->op]
// The step's leaf, loaded as a load step loads it, into other.
#define XI_LEAF                                                                                              \
    const XiValueImp* value = step->slot->Get();                                                             \
    int32_t other = 0;                                                                                       \
    if (!value || !value->PeekLongInt(other))                                                                \
    return false
#define XI_CHAIN(label, op, left, right)                                                                     \
    label : {                                                                                                \
        XI_LEAF;                                                                                             \
        if (!Fused(op, left, right, number))                                                                 \
            return false;                                                                                    \
        XI_NEXT;                                                                                             \
    }
    XI_NEXT;
    XI_CHAIN(addLoad, kAddLoad, number, other)
    XI_CHAIN(subtractLoad, kSubtractLoad, number, other)
    XI_CHAIN(multiplyLoad, kMultiplyLoad, number, other)
    XI_CHAIN(remainderLoad, kRemainderLoad, number, other)
    XI_CHAIN(lessEqualLoad, kLessEqualLoad, number, other)
    XI_CHAIN(greaterEqualLoad, kGreaterEqualLoad, number, other)
    XI_CHAIN(lessLoad, kLessLoad, number, other)
    XI_CHAIN(greaterLoad, kGreaterLoad, number, other)
    XI_CHAIN(equalLoad, kEqualLoad, number, other)
    XI_CHAIN(notEqualLoad, kNotEqualLoad, number, other)
    // The leaf is the left operand, the number so far the right one.
    XI_CHAIN(addLeft, kAddLoad, other, number)
    XI_CHAIN(subtractLeft, kSubtractLoad, other, number)
    XI_CHAIN(multiplyLeft, kMultiplyLoad, other, number)
    XI_CHAIN(remainderLeft, kRemainderLoad, other, number)
#undef XI_CHAIN
#undef XI_LEAF
assign : {
    XiValueImp* target = step->slot ? step->slot->Get() : nullptr;
    if (!target || !target->StoreLongInt(number))
        return false;
    XI_NEXT;
}
compound : {
    // The result apart, so that number stays out of memory.
    XiValueImp* target = step->slot ? step->slot->Get() : nullptr;
    int32_t current = 0, combined = 0;
    if (!target || !target->PeekLongInt(current) || !Arithmetic(step->operand, current, number, combined) ||
        !target->StoreLongInt(combined))
        return false;
    number = combined;
    XI_NEXT;
}
#undef XI_NEXT
end:
    out = number;
    return true;
decline:
    return false;
}

bool XiExprCode::RunStores(int32_t& out) const {
    const Step& first = steps_.front();
    const Step& second = steps_[1];
    if (shape_ == kLeafToMember) {
        // A leaf stored or combined into a member (`o.k = n`, `k = k + x`),
        // as the member steps store it.
        const XiValueImp* leaf = first.slot->Get();
        int32_t number = 0;
        if (!leaf || !leaf->PeekLongInt(number))
            return false;
        const Member& reference = members_[static_cast<size_t>(second.operand)];
        const bool compound = second.op == kCompoundMember;
        XiValueImp* target = MemberValue(reference, compound && reference.read);
        int32_t current = 0;
        if (!target || (compound && (!target->PeekLongInt(current) ||
                                     !Arithmetic(reference.op, current, number, number))))
            return false;
        if (!target->StoreLongInt(number))
            return false;
        out = number;
        return true;
    }
    if (shape_ == kLoneMember) {
        // The member step and the end of the loop, which answers its number.
        const XiValueImp* value = MemberValue(members_[static_cast<size_t>(first.operand)], true);
        return value && value->PeekLongInt(out);
    }
    // A leaf assigned or compound-assigned to a plain variable.
    const XiValueImp* leaf = first.slot->Get();
    int32_t number = 0;
    if (!leaf || !leaf->PeekLongInt(number))
        return false;
    XiValueImp* target = second.slot ? second.slot->Get() : nullptr;
    if (!target)
        return false;
    if (second.op == kCompound) {
        int32_t current = 0;
        if (!target->PeekLongInt(current) || !Arithmetic(second.operand, current, number, number))
            return false;
    }
    if (!target->StoreLongInt(number))
        return false;
    out = number;
    return true;
}

namespace {

bool& Enabled() {
    static bool enabled = true;
    return enabled;
}

} // namespace

void XiExprCode::SetEnabled(bool flag) noexcept {
    Enabled() = flag;
}

bool XiExprCode::IsEnabled() noexcept {
    return Enabled();
}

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
    if (root.IsEmpty() || !Enabled())
        return false;
    const int32_t code = root->GetTypeCode();
    const bool compiled = code == kXiTypeVarString ? CompileJoin(*root.Get())
                          : code == kXiTypeLongInt ? CompileRoot(*root.Get())
                          : code == kXiTypeBoolean ? CompileBooleanRoot(*root.Get())
                          : code == kXiTypeDouble  ? CompileDoubleRoot(*root.Get())
                                                   : false;
    if (!compiled) {
        Clear();
        return false;
    }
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
    Append(kEnd);
    typeCode_ = code;
    root_ = root.Get();
    return true;
}

bool XiExprCode::CompileRoot(const XiExprImp& node) {
    const int32_t op = node.GetOperatorCode();
    const bool binary = IsClass<XiExprBinaryImp>(node);
    const bool unary = IsClass<XiExprUnaryImp>(node);
    if (binary && (op == kXiOpAssign || CompoundOperator(op) != kXiOpNone)) {
        const XiExpr target = ChildOf(node, 0), source = ChildOf(node, 1);
        if (target.IsSet() && source.IsSet() && !PlainVariable(*target.Get()))
            return CompileMemberStore(node, *target.Get(), *source.Get());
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
    if (unary && op >= kXiOpPostIncrement && op <= kXiOpPreDecrement) {
        const XiExpr target = ChildOf(node, 0);
        if (target.IsEmpty() || !PlainVariable(*target.Get()) || node.GetTypeCode() != kXiTypeLongInt)
            return false;
        // The operators in the order post++, post--, pre++, pre--.
        static constexpr int32_t kSteps[] = {kStepUp | kStepPost, kStepPost, kStepUp, 0};
        sideEffect_ = true;
        maxDepth_ = 1;
        Append(kStepBy, kSteps[op - kXiOpPostIncrement], SlotOf(*target.Get()));
        return true;
    }
    return CompileOperand(node, 0);
}

const XiExprCode::Operand* XiExprCode::FindOperand(const XiExprImp& node) const noexcept {
    if (!operands_)
        return nullptr;
    for (const Operand& operand : *operands_)
        if (operand.node == &node)
            return &operand;
    return nullptr;
}

bool XiExprCode::CompileOperand(const XiExprImp& node, int32_t depth) {
    if (depth >= kMaxStack)
        return false;
    if (depth + 1 > maxDepth_)
        maxDepth_ = depth + 1;
    const int32_t code = node.GetTypeCode();
    if (CompileLeaf(node))
        return true;
    const int32_t op = node.GetOperatorCode();
    if (op == kXiOpLike || op == kXiOpExactly)
        return code == kXiTypeBoolean && CompilePattern(node);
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
        Append(kLoad, 0, &static_cast<const XiExprValueImp&>(node).GetValue());
        return true;
    }
    return false;
}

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
    if ((!arithmetic && !comparison) || leftCode != kXiTypeLongInt || rightCode != kXiTypeLongInt)
        return false;
    return CompileNumberOperator(op, comparison, *left.Get(), *right.Get(), depth);
}

bool XiExprCode::CompileLogic(int32_t op, const XiExprImp& left, const XiExprImp& right, int32_t depth) {
    if (!CompileOperand(left, depth))
        return false;
    const size_t jump = steps_.size();
    Append(op == kXiOpAnd ? kAndJump : kOrJump);
    if (!CompileOperand(right, depth))
        return false;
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
    if (!CompileOperand(right, depth + 1))
        return false;
    // A right operand that is one load (a leaf) is read by the operator's
    // own step: the same checks at the same point, one step fewer.
    const bool fused =
        op == kXiOpAdd || op == kXiOpSubtract || op == kXiOpMultiply || op == kXiOpRemainder || comparison;
    if (fused && steps_.size() == rightStart + 1 && steps_.back().op == kLoad) {
        Step& load = steps_.back();
        load.op = op == kXiOpAdd         ? kAddLoad
                  : op == kXiOpSubtract  ? kSubtractLoad
                  : op == kXiOpMultiply  ? kMultiplyLoad
                  : op == kXiOpRemainder ? kRemainderLoad
                                         : static_cast<Op>(kLessEqualLoad + (op - kXiOpLessEqual));
        return true;
    }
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

namespace {

bool IsTextCode(int32_t code) {
    return code == kXiTypeString || code == kXiTypeVarString;
}

// Where a plain variable or a literal of a text type keeps its value; null
// for any other node.
const XiHandle<XiValueImp>* TextSlotOf(const XiExprImp& node) {
    if (!IsTextCode(node.GetTypeCode()))
        return nullptr;
    if (PlainVariable(node))
        return SlotOf(node);
    if (IsClass<XiExprValueImp>(node))
        return &static_cast<const XiExprValueImp&>(node).GetValue();
    return nullptr;
}

} // namespace

const char* XiExprCode::TextAt(const XiHandle<XiValueImp>* slot) noexcept {
    const XiValueImp* value = slot->Get();
    const char* text = value ? value->GetText() : nullptr;
    if (!text)
        return nullptr;
    return value->IsNull() ? "" : text;
}

bool XiExprCode::CompilePattern(const XiExprImp& node) {
    if (!IsClass<XiExprBinaryImp>(node))
        return false;
    const XiExpr text = ChildOf(node, 0), pattern = ChildOf(node, 1);
    if (text.IsEmpty() || pattern.IsEmpty())
        return false;
    const XiHandle<XiValueImp>* textSlot = TextSlotOf(*text.Get());
    const XiHandle<XiValueImp>* patternSlot = TextSlotOf(*pattern.Get());
    if (!textSlot || !patternSlot)
        return false;
    patterns_.push_back(Pattern{textSlot, patternSlot, node.GetOperatorCode() == kXiOpLike ? 1 : 0});
    Append(kPattern, static_cast<int32_t>(patterns_.size() - 1));
    return true;
}

bool XiExprCode::CompileTextComparison(const XiExprImp& node) {
    if (!IsClass<XiExprBinaryImp>(node))
        return false;
    const XiExpr left = ChildOf(node, 0), right = ChildOf(node, 1);
    if (left.IsEmpty() || right.IsEmpty() || !IsTextCode(left->GetTypeCode()) ||
        !IsTextCode(right->GetTypeCode()))
        return false;
    TextComparison comparison{TextSlotOf(*left.Get()), TextSlotOf(*right.Get()), -1, -1,
                              node.GetOperatorCode()};
    const size_t members = members_.size();
    if (!comparison.left)
        comparison.leftMember = CompileMember(*left.Get());
    if (!comparison.right && (comparison.left || comparison.leftMember >= 0))
        comparison.rightMember = CompileMember(*right.Get());
    if ((!comparison.left && comparison.leftMember < 0) ||
        (!comparison.right && comparison.rightMember < 0)) {
        members_.resize(members);
        return false;
    }
    textComparisons_.push_back(comparison);
    Append(kTextCompare, static_cast<int32_t>(textComparisons_.size() - 1));
    return true;
}

XiValueImp* XiExprCode::TextSide(const XiHandle<XiValueImp>* slot, int32_t member) const {
    XiValueImp* value = slot ? slot->Get() : MemberValue(members_[static_cast<size_t>(member)], true);
    if (!value || value->IsNull() || !IsTextCode(value->GetTypeCode()))
        return nullptr;
    return value;
}

bool XiExprCode::CompileJoin(const XiExprImp& node) {
    // target = a + b (+ c ...), each sum a VarString (so that its own value
    // joins the texts as they stand), into a plain VarString variable.
    if (!IsClass<XiExprBinaryImp>(node) || node.GetOperatorCode() != kXiOpAssign)
        return false;
    const XiExpr target = ChildOf(node, 0), source = ChildOf(node, 1);
    if (target.IsEmpty() || source.IsEmpty() || !PlainVariable(*target.Get()) ||
        target->GetTypeCode() != kXiTypeVarString)
        return false;
    // The sums nest to the left: the last part is the outermost right side.
    std::vector<XiExpr> parts;
    XiExpr sum = source;
    while (IsClass<XiExprBinaryImp>(*sum.Get()) && sum->GetOperatorCode() == kXiOpAdd &&
           sum->GetTypeCode() == kXiTypeVarString) {
        const XiExpr left = ChildOf(*sum.Get(), 0), right = ChildOf(*sum.Get(), 1);
        if (left.IsEmpty() || right.IsEmpty() || parts.size() + 1 >= static_cast<size_t>(kMaxJoinParts))
            return false;
        parts.push_back(right);
        sum = left;
    }
    if (parts.empty())
        return false;
    parts.push_back(sum);
    std::reverse(parts.begin(), parts.end());
    Join join{PlainStoreSlotOf(*target.Get()), {}, static_cast<int32_t>(parts.size())};
    const size_t members = members_.size();
    for (size_t i = 0; i < parts.size(); ++i) {
        const XiExprImp& part = *parts[i].Get();
        JoinPart& out = join.parts[i];
        out.slot = TextSlotOf(part);
        out.member = out.slot || !IsTextCode(part.GetTypeCode()) ? -1 : CompileMember(part);
        if (!out.slot && out.member < 0) {
            members_.resize(members);
            return false;
        }
    }
    joins_.push_back(join);
    sideEffect_ = true;
    maxDepth_ = 1;
    Append(kJoin, static_cast<int32_t>(joins_.size() - 1));
    return true;
}

const char* XiExprCode::JoinPartText(const JoinPart& part) const {
    if (part.slot)
        return TextAt(part.slot);
    const XiValueImp* value = MemberValue(members_[static_cast<size_t>(part.member)], true);
    if (!value || !IsTextCode(value->GetTypeCode()))
        return nullptr;
    const char* text = value->GetText();
    if (!text)
        return nullptr;
    return value->IsNull() ? "" : text;
}

bool XiExprCode::RunJoin(const Join& join) const {
    // The parts are read from the last, as the operators read them (each
    // its right operand first); all are pure, so only where the texts
    // stand matters.
    const char* texts[kMaxJoinParts];
    for (int32_t i = join.count - 1; i >= 0; --i) {
        texts[i] = JoinPartText(join.parts[i]);
        if (!texts[i])
            return false;
    }
    XiValueImp* target = join.target ? join.target->Get() : nullptr;
    if (!target)
        return false;
    if (join.count == 2)
        return target->StoreJoinedText(texts[0], target->LengthOfText(texts[0]), texts[1],
                                       static_cast<int32_t>(std::strlen(texts[1])));
    // The parts after the first joined aside into a buffer kept for the
    // next run, then stored after the first as two texts are, so that a
    // text joined onto itself still grows where it stands.
    static std::string rest;
    rest.clear();
    for (int32_t i = 1; i < join.count; ++i)
        rest.append(texts[i]);
    return target->StoreJoinedText(texts[0], target->LengthOfText(texts[0]), rest.data(),
                                   static_cast<int32_t>(rest.size()));
}

int32_t XiExprCode::CompileMember(const XiExprImp& node, int32_t op) {
    if (!IsClass<XiExprBinaryImp>(node) || node.GetOperatorCode() != kXiOpMember)
        return -1;
    const XiExpr object = ChildOf(node, 0), name = ChildOf(node, 1);
    // The member operator finds an identifier's member through the
    // identifier's own memo; any other right side goes its own way.
    if (object.IsEmpty() || name.IsEmpty() || !IsClass<XiExprIdentifierImp>(*name.Get()))
        return -1;
    const auto* identifier = static_cast<const XiExprIdentifierImp*>(name.Get());
    if (PlainVariable(*object.Get())) {
        members_.push_back(Member{SlotOf(*object.Get()), nullptr, identifier, op});
        return static_cast<int32_t>(members_.size() - 1);
    }
    // An element of an array: the array a plain variable, the index a
    // LongInt leaf, so that finding the element changes nothing.
    if (!IsClass<XiExprBinaryImp>(*object.Get()) || object->GetOperatorCode() != kXiOpIndex)
        return -1;
    const XiExpr array = ChildOf(*object.Get(), 0), index = ChildOf(*object.Get(), 1);
    if (array.IsEmpty() || index.IsEmpty() || !PlainVariable(*array.Get()) ||
        index->GetTypeCode() != kXiTypeLongInt)
        return -1;
    const XiHandle<XiValueImp>* indexSlot = PlainVariable(*index.Get()) ? SlotOf(*index.Get())
                                            : IsClass<XiExprValueImp>(*index.Get())
                                                ? &static_cast<const XiExprValueImp&>(*index.Get()).GetValue()
                                                : nullptr;
    if (!indexSlot)
        return -1;
    members_.push_back(Member{SlotOf(*array.Get()), indexSlot, identifier, op});
    return static_cast<int32_t>(members_.size() - 1);
}

bool XiExprCode::SameMemberPlace(const Member& a, const Member& b) {
    const XiString& name = a.name->GetName();
    const XiString& other = b.name->GetName();
    if (a.object != b.object || name.GetLength() != other.GetLength() ||
        std::memcmp(name.c_str(), other.c_str(), static_cast<size_t>(name.GetLength())) != 0)
        return false;
    if (a.index == b.index)
        return true;
    // Two literal indexes are two values of their own.
    int32_t left = 0, right = 0;
    return a.index && b.index && a.index->IsSet() && b.index->IsSet() && a.index->Get()->PeekLongInt(left) &&
           b.index->Get()->PeekLongInt(right) && left == right;
}

bool XiExprCode::CompileMemberUpdate(const XiExprImp& target, const XiExprImp& source) {
    const int32_t op = source.GetOperatorCode();
    if (!IsClass<XiExprBinaryImp>(source) ||
        (op != kXiOpAdd && op != kXiOpSubtract && op != kXiOpMultiply && op != kXiOpRemainder))
        return false;
    const XiExpr left = ChildOf(source, 0), right = ChildOf(source, 1);
    if (left.IsEmpty() || right.IsEmpty() || left->GetTypeCode() != kXiTypeLongInt ||
        right->GetTypeCode() != kXiTypeLongInt)
        return false;
    const size_t steps = steps_.size(), members = members_.size();
    const int32_t depth = maxDepth_;
    const auto undo = [&] {
        steps_.resize(steps);
        members_.resize(members);
        maxDepth_ = depth;
        return false;
    };
    const int32_t member = CompileMember(target, op);
    const int32_t read = member >= 0 ? CompileMember(*left.Get()) : -1;
    if (read < 0 ||
        !SameMemberPlace(members_[static_cast<size_t>(member)], members_[static_cast<size_t>(read)]))
        return undo();
    members_.pop_back();
    members_[static_cast<size_t>(member)].read = true;
    // Compact operands are pure: read before the member instead of after,
    // the right operand gives the same number.
    const size_t others = patterns_.size() + joins_.size() + textComparisons_.size();
    if (!CompileOperand(*right.Get(), 0) || sideEffect_ ||
        patterns_.size() + joins_.size() + textComparisons_.size() != others)
        return undo();
    sideEffect_ = true;
    Append(kCompoundMember, member);
    return true;
}

bool XiExprCode::CompileMemberStore(const XiExprImp& node, const XiExprImp& target, const XiExprImp& source) {
    const int32_t op = node.GetOperatorCode();
    if (node.GetTypeCode() != kXiTypeLongInt || target.GetTypeCode() != kXiTypeLongInt ||
        source.GetTypeCode() != kXiTypeLongInt)
        return false;
    // `m = m + r` stores as `m += r` does: one lookup of the member.
    if (op == kXiOpAssign && CompileMemberUpdate(target, source))
        return true;
    if (!CompileOperand(source, 0))
        return false;
    const int32_t member = CompileMember(target, CompoundOperator(op));
    if (member < 0)
        return false;
    sideEffect_ = true;
    Append(op == kXiOpAssign ? kAssignMember : kCompoundMember, member);
    return true;
}

XiValueImp* XiExprCode::MemberValue(const Member& member, bool read) {
    const XiValueImp* value = member.object->Get();
    if (member.index) {
        // The element as the index operator finds it; one that is not
        // there is reported by the general path.
        const XiValueImp* index = member.index->Get();
        int32_t at = 0;
        if (!value || !index || !index->PeekLongInt(at))
            return nullptr;
        // The array, held by its variable, holds the element.
        value = value->GetElement(at).Get();
    }
    if (!value || value->GetTypeCode() != kXiTypeObject)
        return nullptr;
    // The object is held by the variable's value while the step runs.
    XiValueObjectImp* object = value->GetObjectPointer();
    if (!object || (read && object->GetScriptRefs() == 0 && !object->IsInDestructor()))
        return nullptr;
    return PlainMemberValue(*object, *member.name);
}

XiValueImp* XiExprCode::PlainMemberValue(XiValueObjectImp& object, const XiExprIdentifierImp& name) {
    XiVariableImp* found = nullptr;
    XiMemberLookupMemo& memo = name.MemberMemo();
    if (object.FindMemberKept(found, name.GetName(), memo)) {
        if (!found)
            return nullptr;
        // The member's class is asked once for its place (see the memo).
        if (memo.plainStamp != memo.stamp || memo.plainIndex != memo.index) {
            memo.plain = found->HasPlainAccess();
            memo.plainStamp = memo.stamp;
            memo.plainIndex = memo.index;
        }
        // Another access reads and stores its own way.
        return memo.plain ? found->GetValueHandle().Get() : nullptr;
    }
    XiHandle<XiVariableImp> made; // the answer of a kind that makes it on request
    object.LookupMemberKept(made, name.GetName(), memo);
    found = made.Get();
    if (!found || !found->HasPlainAccess())
        return nullptr;
    // The object's members live as long as the object.
    return found->GetValueHandle().Get();
}

bool XiExprCode::PatternFlag(const Pattern& test, int32_t& flag) {
    // The pattern first, as the operator reads it; both are leaves.
    const char* patternText = TextAt(test.pattern);
    const char* text = patternText ? TextAt(test.text) : nullptr;
    if (!text)
        return false;
    flag = XiString::MatchWildcardText(text, patternText, test.mode) ? 1 : 0;
    return true;
}

bool XiExprCode::TextComparisonFlag(const TextComparison& comparison, int32_t& flag) const {
    // Both sides are pure: the left read first, as the operator reads it.
    // Two texts that are not null order alike in every null mode.
    XiValueImp* left = TextSide(comparison.left, comparison.leftMember);
    XiValueImp* right = left ? TextSide(comparison.right, comparison.rightMember) : nullptr;
    if (!right)
        return false;
    const int32_t c = left->Compare(XiHandle<XiValueImp>(right), kXiNullsFirst);
    if (c == kXiNotComparable)
        return false;
    flag = ComparisonHolds(comparison.op, c) ? 1 : 0;
    return true;
}

bool XiExprCode::RunMembersFrom(const Step* step, const int32_t* stack, int32_t top, int32_t& out) const {
    return RunFrom<true>(step, stack, top, out);
}

template <bool kMembers>
bool XiExprCode::RunFrom(const Step* from, const int32_t* fromStack, int32_t fromTop, int32_t& out) const {
    const Step* const begin = steps_.data();
    const Step* step = begin;
    int32_t stack[kMaxStack];
    int32_t top = -1; // index of the top number
    if constexpr (kMembers) {
        // Goes on where the loop without members stopped.
        step = from;
        top = fromTop;
        for (int32_t i = 0; i <= top; ++i)
            stack[i] = fromStack[i];
    } else if (shape_ == kWithMembers) {
        return RunMembersFrom(begin, stack, -1, out);
    }
    // Each step jumps to the next one's code by itself (threaded dispatch):
    // a jump per kind of step, whose target the processor learns, instead
    // of one jump for all. The table follows the order of Op.
    static const void* const kCode[] = {
        &&load,         &&add,           &&subtract,       &&multiply,
        &&remainder,    &&arithmetic,    &&negate,         &&complement,
        &&not_,         &&lessEqual,     &&greaterEqual,   &&less,
        &&greater,      &&equal,         &&notEqual,       &&andJump,
        &&orJump,       &&assign,        &&compound,       &&stepBy,
        &&loadMember,   &&assignMember,  &&compoundMember, &&pattern,
        &&join,         &&textCompare,   &&addLoad,        &&subtractLoad,
        &&multiplyLoad, &&remainderLoad, &&lessEqualLoad,  &&greaterEqualLoad,
        &&lessLoad,     &&greaterLoad,   &&equalLoad,      &&notEqualLoad,
        &&addLeft,      &&subtractLeft,  &&multiplyLeft,   &&remainderLeft,
        &&end,
    };
    static_assert(sizeof kCode / sizeof kCode[0] == kEnd + 1, "one entry per step kind");
#define XI_NEXT goto* kCode[(++step)->op]
    goto* kCode[step->op];
load : {
    const XiValueImp* value = step->slot->Get();
    if (!value || !value->PeekLongInt(stack[++top]))
        return false;
    XI_NEXT;
}
add:
    --top;
    stack[top] = XiWrapAdd(stack[top], stack[top + 1]);
    XI_NEXT;
subtract:
    --top;
    stack[top] = Wrap(static_cast<uint32_t>(stack[top]) - static_cast<uint32_t>(stack[top + 1]));
    XI_NEXT;
multiply:
    --top;
    stack[top] = Wrap(static_cast<uint32_t>(stack[top]) * static_cast<uint32_t>(stack[top + 1]));
    XI_NEXT;
remainder : {
    const int32_t divisor = stack[top--];
    if (divisor == 0)
        return false; // reported by the general path
    stack[top] = divisor == -1 ? 0 : stack[top] % divisor;
    XI_NEXT;
}
arithmetic:
    --top;
    if (!Arithmetic(step->operand, stack[top], stack[top + 1], stack[top]))
        return false;
    XI_NEXT;
negate:
    stack[top] = Wrap(0u - static_cast<uint32_t>(stack[top]));
    XI_NEXT;
complement:
    stack[top] = ~stack[top];
    XI_NEXT;
not_:
    stack[top] = stack[top] ? 0 : 1;
    XI_NEXT;
lessEqual:
    --top;
    stack[top] = stack[top] <= stack[top + 1];
    XI_NEXT;
greaterEqual:
    --top;
    stack[top] = stack[top] >= stack[top + 1];
    XI_NEXT;
less:
    --top;
    stack[top] = stack[top] < stack[top + 1];
    XI_NEXT;
greater:
    --top;
    stack[top] = stack[top] > stack[top + 1];
    XI_NEXT;
equal:
    --top;
    stack[top] = stack[top] == stack[top + 1];
    XI_NEXT;
notEqual:
    --top;
    stack[top] = stack[top] != stack[top + 1];
    XI_NEXT;
andJump:
    // AND looks at the right only when the left is true: false stays.
    if (stack[top] == 0) {
        step = begin + step->operand;
        goto* kCode[step->op];
    }
    --top;
    XI_NEXT;
orJump:
    // OR looks at the right only when the left is false: true stays.
    if (stack[top] != 0) {
        step = begin + step->operand;
        goto* kCode[step->op];
    }
    --top;
    XI_NEXT;
assign : {
    XiValueImp* target = step->slot ? step->slot->Get() : nullptr;
    if (!target || !target->StoreLongInt(stack[top]))
        return false;
    XI_NEXT;
}
compound : {
    XiValueImp* target = step->slot ? step->slot->Get() : nullptr;
    int32_t current = 0;
    if (!target || !target->PeekLongInt(current) ||
        !Arithmetic(step->operand, current, stack[top], stack[top]) || !target->StoreLongInt(stack[top]))
        return false;
    XI_NEXT;
}
stepBy:
    if (!StepBy(step->slot, (step->operand & kStepUp) ? 1 : -1, (step->operand & kStepPost) != 0,
                stack[++top]))
        return false;
    XI_NEXT;
loadMember : {
    // The loop without member steps calls nothing, so nothing of its state
    // needs saving around calls: a member step goes on in the loop that has
    // them. No handle lives in these blocks: a computed jump out of one
    // would not let it go.
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    const XiValueImp* value = MemberValue(members_[static_cast<size_t>(step->operand)], true);
    if (!value || !value->PeekLongInt(stack[++top]))
        return false;
    XI_NEXT;
}
assignMember : {
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    XiValueImp* target = MemberValue(members_[static_cast<size_t>(step->operand)], false);
    if (!target || !target->StoreLongInt(stack[top]))
        return false;
    XI_NEXT;
}
compoundMember : {
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    const Member& reference = members_[static_cast<size_t>(step->operand)];
    XiValueImp* target = MemberValue(reference, reference.read);
    int32_t current = 0;
    if (!target || !target->PeekLongInt(current) ||
        !Arithmetic(reference.op, current, stack[top], stack[top]) || !target->StoreLongInt(stack[top]))
        return false;
    XI_NEXT;
}
pattern : {
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    if (!PatternFlag(patterns_[static_cast<size_t>(step->operand)], stack[++top]))
        return false;
    XI_NEXT;
}
join : {
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    if (!RunJoin(joins_[static_cast<size_t>(step->operand)]))
        return false;
    stack[++top] = 0;
    XI_NEXT;
}
textCompare : {
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    if (!TextComparisonFlag(textComparisons_[static_cast<size_t>(step->operand)], stack[++top]))
        return false;
    XI_NEXT;
}
// The fused steps: the right number loaded as load does, into right.
#define XI_LOAD_RIGHT                                                                                        \
    const XiValueImp* value = step->slot->Get();                                                             \
    int32_t right = 0;                                                                                       \
    if (!value || !value->PeekLongInt(right))                                                                \
    return false
#define XI_FUSED(label, op)                                                                                  \
    label : {                                                                                                \
        XI_LOAD_RIGHT;                                                                                       \
        if (!Fused(op, stack[top], right, stack[top]))                                                       \
            return false;                                                                                    \
        XI_NEXT;                                                                                             \
    }
    XI_FUSED(addLoad, kAddLoad)
    XI_FUSED(subtractLoad, kSubtractLoad)
    XI_FUSED(multiplyLoad, kMultiplyLoad)
    XI_FUSED(remainderLoad, kRemainderLoad)
    XI_FUSED(lessEqualLoad, kLessEqualLoad)
    XI_FUSED(greaterEqualLoad, kGreaterEqualLoad)
    XI_FUSED(lessLoad, kLessLoad)
    XI_FUSED(greaterLoad, kGreaterLoad)
    XI_FUSED(equalLoad, kEqualLoad)
    XI_FUSED(notEqualLoad, kNotEqualLoad)
#undef XI_FUSED
// The left number loaded after the right one, which is on top (XI_LOAD_RIGHT
// names it right: it is the leaf of the step).
#define XI_FUSED_LEFT(label, op)                                                                             \
    label : {                                                                                                \
        XI_LOAD_RIGHT;                                                                                       \
        if (!Fused(op, right, stack[top], stack[top]))                                                       \
            return false;                                                                                    \
        XI_NEXT;                                                                                             \
    }
    XI_FUSED_LEFT(addLeft, kAddLoad)
    XI_FUSED_LEFT(subtractLeft, kSubtractLoad)
    XI_FUSED_LEFT(multiplyLeft, kMultiplyLoad)
    XI_FUSED_LEFT(remainderLeft, kRemainderLoad)
#undef XI_FUSED_LEFT
#undef XI_LOAD_RIGHT
#undef XI_NEXT
end:
    out = stack[top];
    return true;
}

// Run, inline in the header, calls the loop without members.
template bool XiExprCode::RunFrom<false>(const Step* from, const int32_t* fromStack, int32_t fromTop,
                                         int32_t& out) const;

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
        Append(kDoubleLoad, 0,
               PlainVariable(node) ? SlotOf(node) : &static_cast<const XiExprValueImp&>(node).GetValue());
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

bool XiExprCode::StoreDoubleAt(const Step& step, double number, bool compound) {
    XiValueImp* target = step.slot ? step.slot->Get() : nullptr;
    if (!target)
        return false;
    double current = 0;
    if (compound && (target->GetTypeCode() != kXiTypeDouble || !target->PeekDouble(current) ||
                     !DoubleArithmetic(step.operand, current, number, number)))
        return false;
    return target->StoreDouble(number);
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

bool XiExprCode::RunDoubleShort(int32_t& out) const {
    const auto load = [](const Step& step, double& number) {
        const XiValueImp* value = step.slot->Get();
        return value && value->PeekDouble(number);
    };
    const Step* step = steps_.data();
    double top = 0, other = 0;
    if (!load(*step, top))
        return false;
    for (++step;; ++step) {
        switch (step->op) {
        case kDoubleAddLoad:
            if (!load(*step, other))
                return false;
            top += other;
            break;
        case kDoubleSubtractLoad:
            if (!load(*step, other))
                return false;
            top -= other;
            break;
        case kDoubleMultiplyLoad:
            if (!load(*step, other))
                return false;
            top *= other;
            break;
        case kDoubleDivideLoad:
            if (!load(*step, other) || other == 0.0)
                return false; // a divisor of 0 is reported by the general path
            top /= other;
            break;
        case kDoubleCompareLoad:
            if (!load(*step, other) || std::isnan(top) || std::isnan(other))
                return false;
            out = DoubleComparisonHolds(step->operand, top, other) ? 1 : 0;
            return true;
        case kDoubleAssign:
        case kDoubleCompound:
            out = 0;
            return StoreDoubleAt(*step, top, step->op == kDoubleCompound);
        default:
            assert(false); // IsDoubleShort admits no other step
            return false;
        }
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
