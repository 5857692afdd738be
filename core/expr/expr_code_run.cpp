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
#include <utility>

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
    // The slot's value may be null, which Get shows as a null pointer, so the pointer is tested
    // before the number is peeked. Both failures return before the store, and out is then left as
    // it was.
    XiValueImp* target = slot->Get();
    int32_t current = 0;
    if (!target || !target->PeekLongInt(current))
        return false;
    // The step wraps as 32-bit arithmetic does: 2147483647 moved by 1 becomes -2147483648.
    const int32_t moved = XiWrapAdd(current, by);
    (void)target->StoreLongInt(moved);
    // For a variable holding 5 and by = 1, the post form answers 5 and the other form 6; the
    // variable holds 6 either way.
    out = post ? current : moved;
    return true;
}

} // namespace

// Chooses a runner from shape_ and the first few steps and evaluates nothing itself. The operators
// and immediate bits tested here become template arguments where a table has an entry for them, so
// those runners need not test them again. The steps must not be empty, since the first one is read
// before the shape is looked at.
XiExprCode::Runner XiExprCode::LongRunner() const {
    // The runners made for each fused step kind from kAddLoad on: those of
    // the arithmetic (kAddLoad .. kRemainderLoad) and the comparisons; each
    // for the immediate leaves after the first (a bit per leaf).
    constexpr size_t kArithmetic = kRemainderLoad - kAddLoad + 1, kFused = kNotEqualLoad - kAddLoad + 1;
    // Turns a fused step kind into a table column: kAddLoad is 0, kRemainderLoad 3, kEqualLoad 8
    // and kNotEqualLoad 9. The tables are indexed with no range check, so a shape that uses this
    // must hold a fused load step at that place.
    const auto fused = [](Op op) { return static_cast<size_t>(op - kAddLoad); };
    const auto arithmetic = [&](Op op) { return op >= kAddLoad && op <= kRemainderLoad; };
    const Step& first = steps_.front();
    // The size is tested first because some shapes have a single step, and steps_[1] would then be
    // read past the end.
    const size_t immediate = steps_.size() > 1 && steps_[1].immediate ? 1 : 0;
    switch (shape_) {
    case kLeafPair: {
        // The pack expands to one runner per fused kind, in the order of Op, which is what lets
        // fused() index the row. The array is static, so the pointer returned outlives the
        // lambda's call. Each value of kImmediate has a table of its own.
        const auto pairs = []<int kImmediate, size_t... kOp>(std::integer_sequence<int, kImmediate>,
                                                             std::index_sequence<kOp...>)
                               ->const Runner* {
            static constexpr Runner kPairs[] = {&RunLeafPair<Op(kAddLoad + kOp), kImmediate>...};
            return kPairs;
        };
        const Runner* row = immediate
                                ? pairs(std::integer_sequence<int, 1>(), std::make_index_sequence<kFused>())
                                : pairs(std::integer_sequence<int, 0>(), std::make_index_sequence<kFused>());
        return row[fused(steps_[1].op)];
    }
    case kLoneStep: {
        // The masked operand bits serve both as the index and, through the entry found there, as
        // the template argument. Each entry must therefore stand at the position of its own
        // argument.
        static constexpr Runner kSteps[] = {&RunLoneStep<0>, &RunLoneStep<1>, &RunLoneStep<2>,
                                            &RunLoneStep<3>};
        return kSteps[first.operand & (kStepUp | kStepPost)];
    }
    case kLeafChain:
        // An arithmetic step and any other (`i % 2 == 0`), else the chain's
        // loop.
        if (steps_.size() == 3 && arithmetic(steps_[1].op)) {
            // Gives the row of runners for one arithmetic operator. Here kImmediate has two bits:
            // 1 for the leaf of the second step and 2 for the leaf of the third.
            const auto row = []<int kImmediate, size_t... kNext>(std::integer_sequence<int, kImmediate>,
                                                                 std::index_sequence<kNext...>, Op op)
                                 ->const Runner* {
                static constexpr Runner kAdd[] = {
                    &RunLeafPairChain<kAddLoad, Op(kAddLoad + kNext), kImmediate>...};
                static constexpr Runner kSubtract[] = {
                    &RunLeafPairChain<kSubtractLoad, Op(kAddLoad + kNext), kImmediate>...};
                static constexpr Runner kMultiply[] = {
                    &RunLeafPairChain<kMultiplyLoad, Op(kAddLoad + kNext), kImmediate>...};
                static constexpr Runner kRemainder[] = {
                    &RunLeafPairChain<kRemainderLoad, Op(kAddLoad + kNext), kImmediate>...};
                // The rows stand in the order of the arithmetic kinds in Op, since op - kAddLoad
                // picks among them. A new arithmetic kind needs a row here and a column in kStores
                // below.
                static constexpr const Runner* kRows[] = {kAdd, kSubtract, kMultiply, kRemainder};
                static_assert(sizeof kRows / sizeof kRows[0] == kArithmetic, "one row per arithmetic step");
                return kRows[op - kAddLoad];
            };
            const auto next = std::make_index_sequence<kFused>();
            const Op op = steps_[1].op;
            const Runner* runners = nullptr;
            // The bits known at run time are turned into a template argument by naming each case.
            // For `i % 2 == 0` with both literals immediate, the value is 1 | 2 = 3, the row is
            // that of the remainder and the column is 8, for equality.
            switch (immediate | (steps_[2].immediate ? 2 : 0)) {
            case 0:
                runners = row(std::integer_sequence<int, 0>(), next, op);
                break;
            case 1:
                runners = row(std::integer_sequence<int, 1>(), next, op);
                break;
            case 2:
                runners = row(std::integer_sequence<int, 2>(), next, op);
                break;
            default:
                runners = row(std::integer_sequence<int, 3>(), next, op);
                break;
            }
            return runners[fused(steps_[2].op)];
        }
        // A lambda that captures nothing converts to a plain function pointer, so a member
        // function can be handed out as a Runner.
        return [](const XiExprCode& code, int32_t& out) { return code.RunChain(out); };
    case kChain:
        // An arithmetic step stored (`i = i + 1`), else the chain's loop.
        if (steps_.size() == 3 && arithmetic(steps_[1].op) && steps_[2].op == kAssign) {
            // The first index is the immediate bit of the second step, the other the arithmetic
            // kind. `i = i + 1` with an immediate 1 takes kStores[1][0].
            static constexpr Runner kStores[][kArithmetic] = {
                {&RunLeafPairStore<kAddLoad, 0>, &RunLeafPairStore<kSubtractLoad, 0>,
                 &RunLeafPairStore<kMultiplyLoad, 0>, &RunLeafPairStore<kRemainderLoad, 0>},
                {&RunLeafPairStore<kAddLoad, 1>, &RunLeafPairStore<kSubtractLoad, 1>,
                 &RunLeafPairStore<kMultiplyLoad, 1>, &RunLeafPairStore<kRemainderLoad, 1>}};
            static_assert(kArithmetic == 4, "one runner per arithmetic step");
            return kStores[immediate][fused(steps_[1].op)];
        }
        return [](const XiExprCode& code, int32_t& out) { return code.RunChain(out); };
    case kLeafStore:
        // The immediate bit here is the stored leaf's, the first.
        if (steps_[1].op == kAssign)
            return first.immediate ? Runner(&RunLeafStore<kXiOpNone, true>)
                                   : Runner(&RunLeafStore<kXiOpNone, false>);
        // For a compound store the operand of the second step holds the operator. Addition and
        // subtraction have runners made for them; the other operators go to the member function
        // RunLeafStore, which tests the operator at run time and reads the leaf through its slot,
        // whatever the immediate bit says.
        switch (steps_[1].operand) {
        case kXiOpAdd:
            return first.immediate ? Runner(&RunLeafStore<kXiOpAdd, true>)
                                   : Runner(&RunLeafStore<kXiOpAdd, false>);
        case kXiOpSubtract:
            return first.immediate ? Runner(&RunLeafStore<kXiOpSubtract, true>)
                                   : Runner(&RunLeafStore<kXiOpSubtract, false>);
        default:
            return [](const XiExprCode& code, int32_t& out) { return code.RunLeafStore(out); };
        }
    case kLoneMember:
        return [](const XiExprCode& code, int32_t& out) { return code.RunLoneMember(out); };
    case kLeafToMember:
        return [](const XiExprCode& code, int32_t& out) { return code.RunLeafToMember(out); };
    case kWithMembers:
        // Starts in the loop that has the member steps, at the first step and with an empty stack
        // (top -1), so no time is spent in the other loop before it hands over.
        return [](const XiExprCode& code, int32_t& out) {
            return code.RunMembersFrom(code.steps_.data(), nullptr, -1, out);
        };
    case kSingle: // read by Run itself; the runner serves all the same
        return [](const XiExprCode& code, int32_t& out) {
            const XiValueImp* value = code.steps_.front().slot->Get();
            return value && value->PeekLongInt(out);
        };
    default:
        // The first three arguments are unused by RunFrom<false>, which starts at the first step
        // with an empty stack.
        return [](const XiExprCode& code, int32_t& out) {
            return code.RunFrom<false>(nullptr, nullptr, -1, out);
        };
    }
}

namespace {

// A LongInt leaf's number, as a load step reads it; false where the value
// is not a non-null LongInt.
[[gnu::always_inline]] inline bool LeafNumber(const XiHandle<XiValueImp>* slot, int32_t& number) {
    const XiValueImp* value = slot->Get();
    return value && value->PeekLongInt(number);
}

// The number of a leaf that is an immediate step (kImmediate) or a load.
template <bool kImmediate>
[[gnu::always_inline]] inline bool LeafNumber(const XiHandle<XiValueImp>* slot, int32_t immediate,
                                              int32_t& number) {
    // An immediate leaf cannot fail, and its slot is not looked at. Since the choice is made when
    // the template is compiled, the runner holds no test for it.
    if constexpr (kImmediate) {
        number = immediate;
        return true;
    } else {
        return LeafNumber(slot, number);
    }
}

} // namespace

// The && chain sets the order: left leaf, right leaf, then the operator. The first that declines
// ends the run with false. The first leaf is read through its slot even if it is a literal;
// kImmediate speaks of the second alone.
template <XiExprCode::Op kOp, int kImmediate>
bool XiExprCode::RunLeafPair(const XiExprCode& code, int32_t& out) {
    const Step* steps = code.steps_.data();
    int32_t number = 0, other = 0;
    return LeafNumber(steps[0].slot, number) &&
           LeafNumber<(kImmediate & 1) != 0>(steps[1].slot, steps[1].operand, other) &&
           Fused(kOp, number, other, out);
}

// Two operators in a row with no stack: number carries the result of the first into the second.
// For `i % 2 == 0` with i = 7, number goes 7, then 1, and the comparison with 0 answers 0.
template <XiExprCode::Op kOp, XiExprCode::Op kNext, int kImmediate>
bool XiExprCode::RunLeafPairChain(const XiExprCode& code, int32_t& out) {
    const Step* steps = code.steps_.data();
    int32_t number = 0, other = 0;
    if (!LeafNumber(steps[0].slot, number) ||
        !LeafNumber<(kImmediate & 1) != 0>(steps[1].slot, steps[1].operand, other) ||
        !Fused(kOp, number, other, number) ||
        !LeafNumber<(kImmediate & 2) != 0>(steps[2].slot, steps[2].operand, other))
        return false;
    return Fused(kNext, number, other, out);
}

// Serves `i = i + 1` and its like. Both operands are read and combined before the target is
// touched, so the target may be one of them: with i = 4, number becomes 5, is stored, and is also
// the answer.
template <XiExprCode::Op kOp, int kImmediate>
bool XiExprCode::RunLeafPairStore(const XiExprCode& code, int32_t& out) {
    const Step* steps = code.steps_.data();
    int32_t number = 0, other = 0;
    if (!LeafNumber(steps[0].slot, number) ||
        !LeafNumber<(kImmediate & 1) != 0>(steps[1].slot, steps[1].operand, other) ||
        !Fused(kOp, number, other, number))
        return false;
    // Each check that can decline comes before the store, so a run that declines earlier has
    // changed nothing and the expression can still be evaluated the general way.
    XiValueImp* target = steps[2].slot ? steps[2].slot->Get() : nullptr;
    if (!target || !target->StoreLongInt(number))
        return false;
    out = number;
    return true;
}

// kXiOpNone stands for plain assignment; any other operator combines the target's number with the
// leaf's.
template <int32_t kOperator, bool kImmediate>
bool XiExprCode::RunLeafStore(const XiExprCode& code, int32_t& out) {
    const Step* steps = code.steps_.data();
    int32_t number = 0;
    if (!LeafNumber<kImmediate>(steps[0].slot, steps[0].operand, number))
        return false;
    XiValueImp* target = steps[1].slot ? steps[1].slot->Get() : nullptr;
    if (!target)
        return false;
    // Plain assignment does not peek at the old value, so a target without a number is left for
    // StoreLongInt to accept or refuse. A compound store needs the old number as its left operand:
    // `n -= 3` with n = 10 computes 10 - 3 and stores 7.
    if constexpr (kOperator != kXiOpNone) {
        int32_t current = 0;
        if (!target->PeekLongInt(current) || !Arithmetic(kOperator, current, number, number))
            return false;
    }
    if (!target->StoreLongInt(number))
        return false;
    out = number;
    return true;
}

template <int32_t kOperand> bool XiExprCode::RunLoneStep(const XiExprCode& code, int32_t& out) {
    // Both choices are fixed by the template argument. With kStepUp and kStepPost set it is `i++`:
    // the variable moves up by one and the answer is the number before.
    return StepBy(code.steps_.front().slot, (kOperand & kStepUp) ? 1 : -1, (kOperand & kStepPost) != 0, out);
}

// Works where at most one number is pending at a time, so a local variable can take the place of
// the stack. The first step must be a leaf with a slot: it is read here directly, without looking
// at its op.
bool XiExprCode::RunChain(int32_t& out) const {
    // RunFrom's steps with the one number on the stack kept in number.
    const Step* step = steps_.data();
    int32_t number = 0;
    const XiValueImp* first = step->slot->Get();
    if (!first || !first->PeekLongInt(number))
        return false;
    // Threaded dispatch, as RunFrom's; only the steps a chain holds have
    // code, the others (the Double shape's among them) decline (Compile
    // makes none of them here).
    static const void* const kCode[] = {
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&assign,
        &&compound,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&addLoad,
        &&subtractLoad,
        &&multiplyLoad,
        &&remainderLoad,
        &&lessEqualLoad,
        &&greaterEqualLoad,
        &&lessLoad,
        &&greaterLoad,
        &&equalLoad,
        &&notEqualLoad,
        &&addLeft,
        &&subtractLeft,
        &&multiplyLeft,
        &&remainderLeft,
        &&end,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&decline,
        &&addImmediate,
        &&subtractImmediate,
        &&multiplyImmediate,
        &&remainderImmediate,
        &&lessEqualImmediate,
        &&greaterEqualImmediate,
        &&lessImmediate,
        &&greaterImmediate,
        &&equalImmediate,
        &&notEqualImmediate,
    };
    // The table is positional: a label must stand at the number of its Op. kEnd is 40, so the 17
    // declining entries after it fill 41 to 57 and addImmediate falls on 58.
    static_assert(kDoubleCompareLoad - kEnd == 17 && kAddImmediate == kDoubleCompareLoad + 1,
                  "the Double steps between kEnd and the immediate ones");
    // This checks the number of entries, not their order. A kind added to Op in the middle needs
    // its entry at the same place here and, if it comes before kEnd, in RunFrom's table too.
    static_assert(sizeof kCode / sizeof kCode[0] == kNotEqualImmediate + 1, "one entry per step kind");
// Moves to the next step before jumping, so the code at a label finds step pointing at its own
// step.
#define XI_NEXT goto* kCode[(++step)->op]
// The step's leaf, loaded as a load step loads it, into other.
#define XI_LEAF                                                                                              \
    const XiValueImp* value = step->slot->Get();                                                             \
    int32_t other = 0;                                                                                       \
    if (!value || !value->PeekLongInt(other))                                                                \
    return false
// The arguments left and right say which side the leaf takes, which matters for subtraction,
// remainder and the ordered comparisons. The braces give each label its own value and other.
#define XI_CHAIN(label, op, left, right)                                                                     \
    label : {                                                                                                \
        XI_LEAF;                                                                                             \
        if (!Fused(op, left, right, number))                                                                 \
            return false;                                                                                    \
        XI_NEXT;                                                                                             \
    }
    // Step 0 was consumed above, so the first jump goes to step 1.
    XI_NEXT;
    // A comparison leaves 1 or 0 in number, and the steps after it go on from that as from any
    // other number.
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
// The step's literal number, as its fused step with a load computes it.
#define XI_IMMEDIATE(label, op)                                                                              \
    label:                                                                                                   \
    if (!Fused(op, number, step->operand, number))                                                           \
        return false;                                                                                        \
    XI_NEXT;
    XI_IMMEDIATE(addImmediate, kAddLoad)
    XI_IMMEDIATE(subtractImmediate, kSubtractLoad)
    XI_IMMEDIATE(multiplyImmediate, kMultiplyLoad)
    XI_IMMEDIATE(remainderImmediate, kRemainderLoad)
    XI_IMMEDIATE(lessEqualImmediate, kLessEqualLoad)
    XI_IMMEDIATE(greaterEqualImmediate, kGreaterEqualLoad)
    XI_IMMEDIATE(lessImmediate, kLessLoad)
    XI_IMMEDIATE(greaterImmediate, kGreaterLoad)
    XI_IMMEDIATE(equalImmediate, kEqualLoad)
    XI_IMMEDIATE(notEqualImmediate, kNotEqualLoad)
#undef XI_IMMEDIATE
assign : {
    // The slot itself may be null as well as the value in it, so both are tested. After the store
    // number is unchanged, because an assignment answers what it stored.
    XiValueImp* target = step->slot ? step->slot->Get() : nullptr;
    if (!target || !target->StoreLongInt(number))
        return false;
    XI_NEXT;
}
compound : {
    // The result apart, so that number stays out of memory.
    XiValueImp* target = step->slot ? step->slot->Get() : nullptr;
    // The target's number is the left operand and the chain's number the right: with the target at
    // 10 and number at 3, a subtraction gives 7, which is stored and then carried on as the
    // answer.
    int32_t current = 0, combined = 0;
    if (!target || !target->PeekLongInt(current) || !Arithmetic(step->operand, current, number, combined) ||
        !target->StoreLongInt(combined))
        return false;
    number = combined;
    XI_NEXT;
}
#undef XI_NEXT
// The sole way out with true. The chain must finish with a kEnd step, since nothing else stops the
// dispatch from running past the last step.
end:
    out = number;
    return true;
// Reached when a step kind has no code in this loop; out is left unwritten.
decline:
    return false;
}

bool XiExprCode::RunLeafToMember(int32_t& out) const {
    // A leaf stored or combined into a member (`o.k = n`, `k = k + x`), as
    // the member steps store it.
    const Step& first = steps_.front();
    // The second step is a kAssignMember or a kCompoundMember, and its operand is an index into
    // members_, not an operator. The operator of a compound step is kept in the Member.
    const Step& second = steps_[1];
    const XiValueImp* leaf = first.slot->Get();
    int32_t number = 0;
    if (!leaf || !leaf->PeekLongInt(number))
        return false;
    const Member& reference = members_[static_cast<size_t>(second.operand)];
    const bool compound = second.op == kCompoundMember;
    // The read flag is set on a member made from `m = m + r`, where the member is also an operand.
    // MemberValue then declines an object that has no script references and is not in its
    // destructor. A plain assignment passes false and skips that test.
    XiValueImp* target = MemberValue(reference, compound && reference.read);
    int32_t current = 0;
    // For a plain assignment the bracket is false at once and current goes unused. For a compound
    // one, a member at 10 and a leaf of 4 under subtraction turn number into 6 before the store.
    if (!target ||
        (compound && (!target->PeekLongInt(current) || !Arithmetic(reference.op, current, number, number))))
        return false;
    if (!target->StoreLongInt(number))
        return false;
    out = number;
    return true;
}

// Skips the loop for an expression that is one member read, such as `o.k`. It declines when the
// object, the element or the member's plain value cannot be had, or when the value holds no
// LongInt.
bool XiExprCode::RunLoneMember(int32_t& out) const {
    // The member step and the end of the loop, which answers its number.
    const XiValueImp* value = MemberValue(members_[static_cast<size_t>(steps_.front().operand)], true);
    return value && value->PeekLongInt(out);
}

// The run-time counterpart of the template of the same name: the kind of store and the operator
// are read from the second step at each run, so one function serves the operators that have no
// instance of their own.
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
    // Here number changes from the right operand to the combined result, and the store below then
    // serves both kinds of step.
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

// Takes over from RunFrom<false> at the step given, with the numbers already on its stack. The
// steps before it are not run again, which matters if one of them changed a variable.
bool XiExprCode::RunMembersFrom(const Step* step, const int32_t* stack, int32_t top, int32_t& out) const {
    return RunFrom<true>(step, stack, top, out);
}

template <bool kMembers>
bool XiExprCode::RunFrom(const Step* from, const int32_t* fromStack, int32_t fromTop, int32_t& out) const {
    // Kept apart from step because the operands of the AND and OR jumps are indexes counted from
    // the first step.
    const Step* const begin = steps_.data();
    const Step* step = begin;
    // Pushes check no bound, so the steps must not need more than kMaxStack numbers at once. The
    // array is left unset; a slot is written by a push before it is read.
    int32_t stack[kMaxStack];
    int32_t top = -1; // index of the top number
    if constexpr (kMembers) {
        // Goes on where the loop without members stopped.
        step = from;
        // For `a + o.k` with separate steps, the other loop has pushed a, so top is 0 and one
        // number is copied before the member is pushed at 1. With top at -1 nothing is copied and
        // fromStack may be null.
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
    // The kinds numbered after kEnd, the Double and the immediate ones, have no entry here, so the
    // steps run by this loop must not hold any of them.
    static_assert(sizeof kCode / sizeof kCode[0] == kEnd + 1, "one entry per step kind");
#define XI_NEXT goto* kCode[(++step)->op]
    // Jumps without moving on, unlike XI_NEXT, so that a run taken over starts with the very
    // member step that the other loop could not do.
    goto* kCode[step->op];
load : {
    const XiValueImp* value = step->slot->Get();
    // The push and the read are one: the number is written straight into the new top. If the read
    // fails the whole run ends, so the raised top does no harm.
    if (!value || !value->PeekLongInt(stack[++top]))
        return false;
    XI_NEXT;
}
// The right operand is on top and the left below it. Once top is lowered, the right one still
// stands at top + 1 and the result replaces the left; the other two-operand steps work alike.
add:
    --top;
    stack[top] = XiWrapAdd(stack[top], stack[top + 1]);
    XI_NEXT;
subtract:
    --top;
    // Computed unsigned because signed overflow is undefined in C++: -2147483648 minus 1 wraps to
    // 2147483647.
    stack[top] = Wrap(static_cast<uint32_t>(stack[top]) - static_cast<uint32_t>(stack[top + 1]));
    XI_NEXT;
multiply:
    --top;
    // The product keeps its low 32 bits: 65536 times 65536 gives 0.
    stack[top] = Wrap(static_cast<uint32_t>(stack[top]) * static_cast<uint32_t>(stack[top + 1]));
    XI_NEXT;
remainder : {
    const int32_t divisor = stack[top--];
    if (divisor == 0)
        return false; // reported by the general path
    // A divisor of -1 is answered apart, since -2147483648 % -1 overflows in C++ and can trap,
    // while the remainder by -1 is 0 for any number. Otherwise the sign follows the left operand:
    // -7 % 3 is -1.
    stack[top] = divisor == -1 ? 0 : stack[top] % divisor;
    XI_NEXT;
}
arithmetic:
    --top;
    // The operator is in the step's operand, and Arithmetic may decline the pair, which ends the
    // run.
    if (!Arithmetic(step->operand, stack[top], stack[top + 1], stack[top]))
        return false;
    XI_NEXT;
negate:
    // Negating -2147483648 gives the same number again, as it has no positive counterpart in 32
    // bits.
    stack[top] = Wrap(0u - static_cast<uint32_t>(stack[top]));
    XI_NEXT;
complement:
    stack[top] = ~stack[top];
    XI_NEXT;
// The label ends in an underscore because `not` is a reserved word in C++. Any number other than 0
// counts as true, so 5 becomes 0.
not_:
    stack[top] = stack[top] ? 0 : 1;
    XI_NEXT;
lessEqual:
    --top;
    // The bool converts to 1 or 0, the form in which this step and the other comparisons leave
    // their answer.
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
        // The operand is an index from the first step, and the jump does not advance, so the step
        // at that index runs next. The 0 left on the stack is the answer of the AND.
        step = begin + step->operand;
        goto* kCode[step->op];
    }
    // The true left is dropped and the right side pushes its own number in its place. Both ways
    // thus reach the jump's target with the same depth: for `a && b`, one number, either a's 0 or
    // what b gives.
    --top;
    XI_NEXT;
orJump:
    // OR looks at the right only when the left is false: true stays.
    if (stack[top] != 0) {
        step = begin + step->operand;
        goto* kCode[step->op];
    }
    // As with AND, the depth comes out equal on both ways; here the left dropped is a 0.
    --top;
    XI_NEXT;
assign : {
    XiValueImp* target = step->slot ? step->slot->Get() : nullptr;
    // The number is not popped: it is the value of the assignment, for the steps that follow or
    // for the end.
    if (!target || !target->StoreLongInt(stack[top]))
        return false;
    XI_NEXT;
}
compound : {
    XiValueImp* target = step->slot ? step->slot->Get() : nullptr;
    int32_t current = 0;
    // The variable's number is the left operand and the top of the stack the right. The result
    // takes the place of the top, so it is both stored and left as the expression's value.
    if (!target || !target->PeekLongInt(current) ||
        !Arithmetic(step->operand, current, stack[top], stack[top]) || !target->StoreLongInt(stack[top]))
        return false;
    XI_NEXT;
}
stepBy:
    // Pushes the number before or after the move, as kStepPost says. The variable has changed by
    // then, so a later step that declines does not bring the old number back.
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
    // Read with the flag true, so MemberValue also turns away an object that script no longer
    // refers to, unless its destructor is running.
    const XiValueImp* value = MemberValue(members_[static_cast<size_t>(step->operand)], true);
    if (!value || !value->PeekLongInt(stack[++top]))
        return false;
    XI_NEXT;
}
assignMember : {
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    // The flag is false because the member's old value is not used.
    XiValueImp* target = MemberValue(members_[static_cast<size_t>(step->operand)], false);
    if (!target || !target->StoreLongInt(stack[top]))
        return false;
    XI_NEXT;
}
compoundMember : {
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    const Member& reference = members_[static_cast<size_t>(step->operand)];
    // The operand of this step is the member's index, so both the operator and the choice of the
    // read test come from the Member itself.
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
    // Pushes 1 for a match and 0 for none. A text that cannot be had ends the run instead of
    // counting as no match.
    if (!PatternFlag(patterns_[static_cast<size_t>(step->operand)], stack[++top]))
        return false;
    XI_NEXT;
}
join : {
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    if (!RunJoin(joins_[static_cast<size_t>(step->operand)]))
        return false;
    // The joined text is in the target variable, but the end step reads stack[top], so a number
    // must stand there. CompileJoin counts this push in maxDepth_.
    stack[++top] = 0;
    XI_NEXT;
}
textCompare : {
    if constexpr (!kMembers)
        return RunMembersFrom(step, stack, top, out);
    // Declines when a side is null or not a text, and when the two cannot be compared; otherwise
    // the answer pushed is 1 or 0.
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
// Combines a load with the operator after it. The right number stays in a local and top does not
// move: `a + b` takes one push instead of two and one jump fewer.
#define XI_FUSED(label, op)                                                                                  \
    label : {                                                                                                \
        XI_LOAD_RIGHT;                                                                                       \
        if (!Fused(op, stack[top], right, stack[top]))                                                       \
            return false;                                                                                    \
        XI_NEXT;                                                                                             \
    }
    // The kind passed is known at each use, and it need not match the label: the steps with the
    // leaf on the left pass these same kinds with the operands exchanged.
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
    // Here out is written for the first time, so a run that declined earlier has left it alone.
    // One number at least must be on the stack.
    out = stack[top];
    return true;
}

// Run, inline in the header, calls the loop without members.
template bool XiExprCode::RunFrom<false>(const Step* from, const int32_t* fromStack, int32_t fromTop,
                                         int32_t& out) const;
