/*
 * Finds the ways a rule's before pattern fits a multi-expression and the logical lists of its
 * input groups, by two routes that give the same matches in the same order. A binding is a tree
 * with one level per pattern operator: Advance moves the last input that can still move, and
 * Extract turns the current state into an expression. SingleMatch spares the tree where a rule can
 * bind only once. The match walk keeps list positions in fixed arrays instead, which limits it to
 * shallow patterns, and its matches are read in the memo itself.
 */
#include "db/query/optimizer/binding.h"

#include <bit>

#include "db/query/optimizer/rule.h"

namespace {

// Whether the pattern operator is of the class's kind. The classes kept
// beside the operators answer the common case, the very same class, without
// asking the operator.
bool OfKind(XiTypeId type, const XiDbOptExprImp& pattern) {
    return type == pattern.OperatorClass() || pattern.Operator()->IsKindOf(type);
}

// Whether a multi-expression's operator matches a pattern's operator node:
// the same arity, a class of the pattern operator's kind, and a pattern
// input for every input.
bool OperatorMatches(const XiDbOptMultiExprImp& m, const XiDbOptExprImp& pattern) {
    const int32_t n = m.Operator()->Arity();
    return n == pattern.Operator()->Arity() && n <= pattern.InputCount() &&
           OfKind(m.OperatorClass(), pattern);
}

} // namespace

XiDbOptBinding::XiDbOptBinding(const XiDbOptMultiExpr& m, const XiDbOptRuleImp& rule)
    : current_(m), pattern_(rule.Before()), group_(m->Group()), single_(1) {
    assert(pattern_.IsSet());
}

XiDbOptBinding::XiDbOptBinding(XiDbOptGroupImp* group, const XiDbOptExpr& pattern)
    : pattern_(pattern), group_(group), single_(0) {
    assert(group && pattern.IsSet());
}

// Goes by made_, not count_: a failed or finished candidate sets count_ to 0 while its input
// bindings stay in their slots. Slots of pattern leaves are null, which delete accepts.
XiDbOptBinding::~XiDbOptBinding() {
    for (int32_t i = 0; i < made_; ++i)
        delete inputs_[i];
    if (inputs_ != near_)
        delete[] inputs_;
}

// The input bindings and made_ are kept on purpose, so that StartInput can reuse them. The empty
// current_ together with state 0 makes the next Advance begin at the new group's first logical
// multi-expression.
void XiDbOptBinding::Restart(XiDbOptGroupImp* group) {
    assert(!single_ && group);
    group_ = group;
    current_.Reset();
    state_ = 0;
    count_ = 0;
}

XiDbOptBinding::Single XiDbOptBinding::SingleMatch(XiDbOptMultiExprImp& m, const XiDbOptRuleImp& rule,
                                                   XiDbOptExpr& bound) {
    if (!rule.BindsAtMostOnce())
        return Single::kMany;
    const XiDbOptOpImp& patternOp = *rule.Before()->Operator();
    if (patternOp.IsLeaf()) {
        bound = m.Group()->LeafExpression(static_cast<const XiDbOptLeafOpImp&>(patternOp).LeafIndex());
        return Single::kOne;
    }
    // MatchCurrent's test; the leaves then match once each.
    const int32_t n = m.Operator()->Arity();
    if (n != patternOp.Arity() || !OfKind(m.OperatorClass(), *rule.Before()))
        return Single::kNone;
    // Extract's shortcut; anything else is left to a binding.
    if (n > 3 || n != m.InputCount())
        return Single::kMany;
    // The order of the leaves is not tested here as Extract does with BindsPlainLeaves, so a rule
    // that answers BindsAtMostOnce must have leaf i at input i.
    bound = m.LeafBoundExpression();
    return Single::kOne;
}

bool XiDbOptBinding::Advance() {
    if (pattern_->Operator()->IsLeaf()) {
        if (state_ != 0)
            return false;
        // A leaf skips state 1, since its first match is also its last. Extract therefore handles
        // leaves before it asserts state 1.
        state_ = 2;
        return true;
    }
    if (!single_ && state_ == 0 && current_.IsNull())
        current_ = group_->FirstLogicalMultiExpr();
    return AdvanceMatched();
}

bool XiDbOptBinding::AdvanceMatched() {
    for (;;) {
        if (state_ == 0 && MatchCurrent())
            return true;
        if (state_ == 1 && NextCombination())
            return true;
        if (state_ != 2)
            continue;
        if (single_)
            return false;
        // Running off the list leaves current_ null in state 2, so an input binding that has
        // answered false must be restarted before it is advanced again.
        current_ = group_->NextMultiExpr(*current_);
        if (current_.IsNull())
            return false;
        state_ = 0;
    }
}

bool XiDbOptBinding::MatchCurrent() {
    const int32_t n = current_->Operator()->Arity();
    if (!OperatorMatches(*current_, *pattern_)) {
        state_ = 2;
        return false;
    }
    // The array is made once and kept for later candidates. Its slots start out null, which tells
    // StartInput that no binding exists there yet.
    if (n > kInlineInputs && inputs_ == near_)
        inputs_ = new XiDbOptBinding*[static_cast<size_t>(pattern_->InputCount())]();
    for (int32_t i = 0; i < n; ++i)
        StartInput(i);
    // Must be set before the loop below, because InputAt accepts only indexes under count_.
    count_ = n;
    for (int32_t i = 0; i < n; ++i) {
        // One input without a match rules out the whole candidate, whatever the other inputs
        // found.
        if (InputAt(i) && !InputAt(i)->Advance()) {
            count_ = 0;
            state_ = 2;
            return false;
        }
    }
    state_ = 1;
    return true;
}

void XiDbOptBinding::StartInput(int32_t i) {
    const XiDbOptExprImp& pattern = pattern_->InputRef(i);
    if (pattern.Operator()->IsLeaf())
        return;
    XiDbOptBinding*& input = inputs_[i];
    if (input)
        input->Restart(current_->Input(i));
    else
        input = new XiDbOptBinding(current_->Input(i), XiDbOptExpr(const_cast<XiDbOptExprImp*>(&pattern)));
    if (made_ <= i)
        made_ = i + 1;
}

XiDbOptExpr XiDbOptBinding::ExtractInput(int32_t i) const {
    if (const XiDbOptBinding* input = InputAt(i))
        return input->Extract();
    const auto& leaf = static_cast<const XiDbOptLeafOpImp&>(*pattern_->InputRef(i).Operator());
    return current_->Input(i)->LeafExpression(leaf.LeafIndex());
}

// A pattern whose inputs are leaf 1 and then leaf 0 fails here and goes through ExtractInput,
// which gives each group the leaf index that the pattern names.
bool XiDbOptBinding::BindsPlainLeaves() const {
    for (int32_t i = 0; i < count_; ++i) {
        if (InputAt(i))
            return false;
        const auto& leaf = static_cast<const XiDbOptLeafOpImp&>(*pattern_->InputRef(i).Operator());
        if (leaf.LeafIndex() != i)
            return false;
    }
    return true;
}

// Works like an odometer: with two operator inputs of 2 and 3 matches, the step after (1,3) finds
// the last input used up, moves the first to 2 and starts the last again, giving (2,1). After
// (2,3) no input can move and the candidate is finished, six matches in all.
bool XiDbOptBinding::NextCombination() {
    const int32_t n = count_;
    for (int32_t i = n - 1; i >= 0; --i) {
        // A leaf matches its group once: it never advances.
        if (!InputAt(i) || !InputAt(i)->Advance())
            continue;
        for (int32_t j = i + 1; j < n; ++j) {
            if (!InputAt(j))
                continue;
            // The restarted input must be advanced at once, as Extract needs it in state 1. The
            // answer can be dropped: this input already had a match in the same group.
            InputAt(j)->Restart(current_->Input(j));
            (void)InputAt(j)->Advance();
        }
        return true;
    }
    count_ = 0;
    state_ = 2;
    return false;
}

XiDbOptExpr XiDbOptBinding::Extract() const {
    const XiDbOptOpImp& patternOp = *pattern_->Operator();
    if (patternOp.IsLeaf()) {
        return group_->LeafExpression(static_cast<const XiDbOptLeafOpImp&>(patternOp).LeafIndex());
    }
    assert(state_ == 1);
    // The memo's own operator: rules only read the expressions they are
    // given, and copying an expression into the memo copies its operators.
    const XiDbOptOp& op = current_->Operator();
    const int32_t count = count_;
    if (count <= 3 && count == current_->InputCount() && BindsPlainLeaves())
        return current_->LeafBoundExpression();
    if (count <= 3) {
        // Straight into the expression, without a list to copy from.
        XiDbOptExpr inputs[3];
        for (int32_t i = 0; i < count; ++i)
            inputs[i] = ExtractInput(i);
        return XiMake<XiDbOptExprImp>(op, inputs[0], inputs[1], inputs[2]);
    }
    XiHandleArray inputs(10);
    for (int32_t i = 0; i < count; ++i)
        inputs.Append(ExtractInput(i));
    return XiMake<XiDbOptExprImp>(op, inputs);
}

// ---- matches in place ----

namespace {

// True also for an operator without inputs, so such an operator may stand as an input of a pattern
// that is walked in place.
bool AllLeaves(const XiDbOptExprImp& pattern) {
    for (int32_t i = 0; i < pattern.InputCount(); ++i) {
        if (!pattern.InputRef(i).Operator()->IsLeaf())
            return false;
    }
    return true;
}

} // namespace

bool XiDbOptMatchWalk::Reads(const XiDbOptExprImp& pattern) {
    if (pattern.Operator()->IsLeaf())
        return true;
    // The limit is the size of at_ and chosen_. It holds for the top operator only: an operator
    // below it takes one slot, however many leaves it has.
    if (pattern.InputCount() > kMaxInputs)
        return false;
    for (int32_t i = 0; i < pattern.InputCount(); ++i) {
        const XiDbOptExprImp& input = pattern.InputRef(i);
        if (!input.Operator()->IsLeaf() && !AllLeaves(input))
            return false;
    }
    return true;
}

// An operator over a leaf and two operators gives binary 110, that is 6.
uint32_t XiDbOptMatchWalk::OperatorInputsOf(const XiDbOptExprImp& pattern) noexcept {
    if (pattern.Operator()->IsLeaf())
        return 0;
    uint32_t inputs = 0;
    for (int32_t i = 0; i < pattern.InputCount() && i < kMaxInputs; ++i) {
        if (!pattern.InputRef(i).Operator()->IsLeaf())
            inputs |= 1u << i;
    }
    return inputs;
}

// A bare leaf pattern matches once here too: First answers true without setting nested_, so Next
// answers false.
bool XiDbOptMatchWalk::Advance() {
    if (state_ == 2)
        return false;
    const bool found = state_ == 0 ? First() : Next();
    state_ = found ? 1 : 2;
    return found;
}

int32_t XiDbOptMatchWalk::Find(int32_t i, int32_t from) const {
    // An operator over leaves matches each multi-expression at most once.
    const XiDbOptExprImp& pattern = pattern_.InputRef(i);
    const XiDbOptHandleList<8>& list = m_.Input(i)->LogicalList();
    for (int32_t k = from; k < list.GetCount(); ++k) {
        if (OperatorMatches(*list.AtAs<XiDbOptMultiExprImp>(k), pattern))
            return k;
    }
    return -1;
}

// The position tells Next where to resume the search; the pointer is what Current hands to the
// match.
void XiDbOptMatchWalk::Choose(int32_t i, int32_t at) {
    at_[i] = at;
    chosen_[i] = m_.Input(i)->LogicalList().AtAs<XiDbOptMultiExprImp>(at);
}

bool XiDbOptMatchWalk::First() {
    if (pattern_.Operator()->IsLeaf())
        return true;
    if (!OperatorMatches(m_, pattern_))
        return false;
    const int32_t n = m_.Operator()->Arity();
    assert(n <= kMaxInputs && "Reads admits no more inputs");
    // The inputs where the pattern has an operator, the first first.
    for (uint32_t inputs = operatorInputs_; inputs != 0; inputs &= inputs - 1) {
        // Mask 6 gives input 1, the loop step clears that bit and leaves 4, which gives input 2.
        const int32_t i = std::countr_zero(inputs);
        // A pattern may list more inputs than the operator's arity; those beyond it take no part
        // in the match.
        if (i >= n)
            break;
        // A failure here may leave earlier inputs chosen, but Advance then goes to state 2, in
        // which Current may not be called.
        const int32_t at = Find(i, 0);
        if (at < 0)
            return false;
        Choose(i, at);
        nested_ = 1;
    }
    count_ = n;
    return true;
}

bool XiDbOptMatchWalk::Next() {
    // The last input varies fastest; a leaf matches its group once, so a
    // pattern over leaves only matches once in all.
    if (!nested_)
        return false;
    for (int32_t i = count_ - 1; i >= 0; --i) {
        if (!chosen_[i])
            continue;
        // If input 0 matches at positions 0 and 2 and input 1 at 1 and 3, the walk gives (0,1),
        // (0,3), (2,1), (2,3). An input that finds nothing keeps its old position until an earlier
        // input moves and the loop below sets it back.
        const int32_t at = Find(i, at_[i] + 1);
        if (at < 0)
            continue;
        Choose(i, at);
        for (int32_t j = i + 1; j < count_; ++j) {
            if (!chosen_[j])
                continue;
            // Its list held a match before and lists only grow.
            const int32_t first = Find(j, 0);
            assert(first >= 0);
            Choose(j, first);
        }
        return true;
    }
    return false;
}
