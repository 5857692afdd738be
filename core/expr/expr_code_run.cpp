// The runners of the compact form of LongInt and Boolean expressions. Each
// step does what the matching node's evaluation does for operands that pass
// the step's checks; see expr_binary_eval.cpp and expr_unary.cpp for the
// general forms it must agree with.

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

XiExprCode::Runner XiExprCode::RunnerOf(Shape shape) {
    switch (shape) {
    case kLeafPair:
        return [](const XiExprCode& code, int32_t& out) { return code.RunLeafPair(out); };
    case kLoneStep:
        return [](const XiExprCode& code, int32_t& out) { return code.RunLoneStep(out); };
    case kLeafChain:
        return [](const XiExprCode& code, int32_t& out) { return code.RunLeafChain(out); };
    case kChain:
        return [](const XiExprCode& code, int32_t& out) { return code.RunChain(out); };
    case kLeafStore:
        return [](const XiExprCode& code, int32_t& out) { return code.RunLeafStore(out); };
    case kLoneMember:
        return [](const XiExprCode& code, int32_t& out) { return code.RunLoneMember(out); };
    case kLeafToMember:
        return [](const XiExprCode& code, int32_t& out) { return code.RunLeafToMember(out); };
    case kWithMembers:
        return [](const XiExprCode& code, int32_t& out) {
            return code.RunMembersFrom(code.steps_.data(), nullptr, -1, out);
        };
    case kSingle: // read by Run itself; the runner serves all the same
        return [](const XiExprCode& code, int32_t& out) {
            const XiValueImp* value = code.steps_.front().slot->Get();
            return value && value->PeekLongInt(out);
        };
    default:
        return [](const XiExprCode& code, int32_t& out) {
            return code.RunFrom<false>(nullptr, nullptr, -1, out);
        };
    }
}

bool XiExprCode::RunLeafPair(int32_t& out) const {
    const Step& first = steps_.front();
    const Step& second = steps_[1];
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

bool XiExprCode::RunLoneStep(int32_t& out) const {
    const Step& first = steps_.front();
    return StepBy(first.slot, (first.operand & kStepUp) ? 1 : -1, (first.operand & kStepPost) != 0, out);
}

bool XiExprCode::RunLeafChain(int32_t& out) const {
    // A leaf and fused operators one after the other (`i % 2 == 0`).
    const XiValueImp* left = steps_.front().slot->Get();
    int32_t number = 0;
    if (!left || !left->PeekLongInt(number))
        return false;
    for (const Step* step = &steps_[1]; step->op != kEnd; ++step) {
        const XiValueImp* right = step->slot->Get();
        int32_t other = 0;
        if (!right || !right->PeekLongInt(other) || !Fused(step->op, number, other, number))
            return false;
    }
    out = number;
    return true;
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

bool XiExprCode::RunLeafToMember(int32_t& out) const {
    // A leaf stored or combined into a member (`o.k = n`, `k = k + x`), as
    // the member steps store it.
    const Step& first = steps_.front();
    const Step& second = steps_[1];
    const XiValueImp* leaf = first.slot->Get();
    int32_t number = 0;
    if (!leaf || !leaf->PeekLongInt(number))
        return false;
    const Member& reference = members_[static_cast<size_t>(second.operand)];
    const bool compound = second.op == kCompoundMember;
    XiValueImp* target = MemberValue(reference, compound && reference.read);
    int32_t current = 0;
    if (!target ||
        (compound && (!target->PeekLongInt(current) || !Arithmetic(reference.op, current, number, number))))
        return false;
    if (!target->StoreLongInt(number))
        return false;
    out = number;
    return true;
}

bool XiExprCode::RunLoneMember(int32_t& out) const {
    // The member step and the end of the loop, which answers its number.
    const XiValueImp* value = MemberValue(members_[static_cast<size_t>(steps_.front().operand)], true);
    return value && value->PeekLongInt(out);
}

bool XiExprCode::RunLeafStore(int32_t& out) const {
    // A leaf assigned or compound-assigned to a plain variable.
    const Step& first = steps_.front();
    const Step& second = steps_[1];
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
