#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "db/query/optimizer/memo.h"

class XiDbOptRuleImp;

// A match of a rule's before pattern as the rule reads it: each node is a
// bound leaf, which stands for a group, or an operator of the pattern over
// its inputs' nodes. A match reads an expression (what a binding extracts)
// or the memo in place: the matched multi-expressions and their input
// groups, so that the search makes no expression for a match. It owns
// nothing and must not outlive what it reads.
class XiDbOptMatch {
public:
    // The match that the expression stands for: its leaves bind their groups.
    explicit XiDbOptMatch(const XiDbOptExprImp& expression) noexcept : expression_(&expression) {}

    bool IsLeaf() const noexcept { return expression_ ? expression_->Operator()->IsLeaf() : !m_; }
    // REQUIRES: IsLeaf(). The group the leaf binds.
    XiDbOptGroupImp* Group() const noexcept {
        assert(IsLeaf());
        return expression_ ? static_cast<XiDbOptGroupImp*>(expression_->Operator()->LeafGroup().Get())
                           : group_;
    }
    // REQUIRES: !IsLeaf(). The matched operator.
    const XiDbOptOp& Operator() const noexcept {
        assert(!IsLeaf());
        return expression_ ? expression_->Operator() : m_->Operator();
    }
    // REQUIRES: !IsLeaf(); i below the pattern node's input count.
    XiDbOptMatch InputRef(int32_t i) const {
        if (expression_)
            return XiDbOptMatch(expression_->InputRef(i));
        if (!inputs_ || !inputs_[i])
            return XiDbOptMatch(m_->Input(i));
        return XiDbOptMatch(inputs_[i], nullptr);
    }
    // The expression read; null for a match read in the memo.
    const XiDbOptExprImp* Expression() const noexcept { return expression_; }
    // REQUIRES: read in the memo, !IsLeaf(). The group of the matched
    // multi-expression, where the memo holds what the node stands for.
    XiDbOptGroupImp* MatchedGroup() const noexcept {
        assert(!expression_ && m_);
        return m_->Group();
    }

private:
    friend class XiDbOptMatchWalk;
    // A bound leaf in the memo.
    explicit XiDbOptMatch(XiDbOptGroupImp* group) noexcept : group_(group) {}
    // A matched multi-expression; inputs: the multi-expression matched in
    // each input, null where the pattern has a leaf (or null for all leaves).
    XiDbOptMatch(XiDbOptMultiExprImp* m, XiDbOptMultiExprImp* const* inputs) noexcept
        : m_(m), inputs_(inputs) {}

    const XiDbOptExprImp* expression_ = nullptr; // set when reading an expression
    XiDbOptMultiExprImp* m_ = nullptr;           // in the memo: the matched one; null for a leaf
    XiDbOptGroupImp* group_ = nullptr;           // in the memo: a leaf's group
    XiDbOptMultiExprImp* const* inputs_ = nullptr;
};

// The matches of a rule's before pattern on one multi-expression, read in
// the memo in place: the same matches in the same order as a binding
// (XiDbOptBinding) over the same memo, each the match that the binding's
// Extract stands for, with no binding or expression made. Like a binding it
// reads the input groups' lists as it advances, so a caller may add to the
// memo between two advances.
// REQUIRES: the pattern has at most two levels: a leaf, or an operator over
// at most four inputs, each a leaf or an operator over leaves only
// (XiDbOptRuleImp::MatchesInPlace).
//
// States: 0 not advanced; 1 a match is current; 2 no further match.
class XiDbOptMatchWalk {
public:
    static constexpr int32_t kMaxInputs = 4;

    XiDbOptMatchWalk(XiDbOptMultiExprImp& m, const XiDbOptExprImp& pattern) noexcept
        : m_(m), pattern_(pattern), operatorInputs_(OperatorInputsOf(pattern)) {}
    // The same with the pattern's OperatorInputsOf already known (a rule
    // finds it once). REQUIRES: operatorInputs == OperatorInputsOf(pattern).
    XiDbOptMatchWalk(XiDbOptMultiExprImp& m, const XiDbOptExprImp& pattern, uint32_t operatorInputs) noexcept
        : m_(m), pattern_(pattern), operatorInputs_(operatorInputs) {
        assert(operatorInputs == OperatorInputsOf(pattern));
    }
    XiDbOptMatchWalk(const XiDbOptMatchWalk&) = delete;
    XiDbOptMatchWalk& operator=(const XiDbOptMatchWalk&) = delete;

    // Whether a walk can read the pattern's matches.
    static bool Reads(const XiDbOptExprImp& pattern);
    // Bit i: the pattern's input i is an operator, not a leaf (none for a
    // bare leaf; only the first kMaxInputs inputs).
    static uint32_t OperatorInputsOf(const XiDbOptExprImp& pattern) noexcept;
    // The next match; false when there is none. The first call gives the first.
    bool Advance();
    // REQUIRES: the last Advance answered true.
    XiDbOptMatch Current() const noexcept {
        assert(state_ == 1);
        if (pattern_.Operator()->IsLeaf())
            return XiDbOptMatch(m_.Group());
        return XiDbOptMatch(&m_, chosen_);
    }

private:
    bool First();
    bool Next();
    // The position of the first multi-expression at or after from in the
    // logical list of input i's group that the pattern's input i matches;
    // -1 when there is none.
    int32_t Find(int32_t i, int32_t from) const;
    void Choose(int32_t i, int32_t at);

    XiDbOptMultiExprImp& m_;
    const XiDbOptExprImp& pattern_;
    uint32_t operatorInputs_; // OperatorInputsOf(pattern_)
    int32_t state_ = 0;
    int32_t count_ = 0;                            // inputs of the matched operator
    uint8_t nested_ = 0;                           // some input of the pattern is an operator
    int32_t at_[kMaxInputs] = {};                  // position of chosen_[i] in its group's logical list
    XiDbOptMultiExprImp* chosen_[kMaxInputs] = {}; // null where the pattern has a leaf
};

// Enumerates the matches of a rule's before pattern against one
// multi-expression and the logical multi-expressions of its input groups, in
// odometer order (the last input varies fastest). Each match extracts as an
// expression: copies of the matched operators, and leaves naming the groups
// bound to the pattern's leaves. The top binding lives on the stack; it owns
// its input bindings.
//
// States: 0 the current multi-expression is not matched yet; 1 a match is
// current; 2 the current one has no further match.
class XiDbOptBinding {
    XI_POOLED(XiDbOptBinding, 100)

public:
    // The top binding: exactly the multi-expression, under the rule's pattern.
    XiDbOptBinding(const XiDbOptMultiExpr& m, const XiDbOptRuleImp& rule);
    // An input binding: every logical multi-expression of the group.
    XiDbOptBinding(XiDbOptGroupImp* group, const XiDbOptExpr& pattern);
    ~XiDbOptBinding();

    XiDbOptBinding(const XiDbOptBinding&) = delete;
    XiDbOptBinding& operator=(const XiDbOptBinding&) = delete;

    // What a rule that binds at most once (XiDbOptRuleImp::BindsAtMostOnce)
    // binds of m, without a binding to walk: kOne with the expression that
    // the first Extract would give, kNone when Advance would find no match,
    // kMany when only a binding gives the answer (the caller walks one).
    enum class Single { kNone, kOne, kMany };
    static Single SingleMatch(XiDbOptMultiExprImp& m, const XiDbOptRuleImp& rule, XiDbOptExpr& bound);

    // The next match; false when there is none. The first call gives the first.
    bool Advance();
    // REQUIRES: the last Advance answered true.
    XiDbOptExpr Extract() const;

private:
    bool AdvanceMatched();
    bool MatchCurrent();
    bool NextCombination();
    // Starts the binding of the pattern's input i over the current
    // multi-expression's input group, as a new one would start: the one made
    // for an earlier candidate is started again rather than made anew. None
    // for a leaf of the pattern, which matches the whole group once and so
    // needs no state of its own.
    void StartInput(int32_t i);
    // An input binding over another group, in the state of a new one.
    void Restart(XiDbOptGroupImp* group);
    // Input i's part of the match: its binding's, or the leaf of its group.
    XiDbOptExpr ExtractInput(int32_t i) const;
    // Every input of the pattern is a leaf, leaf i at input i: the match is
    // the multi-expression's LeafBoundExpression. REQUIRES: a current match.
    bool BindsPlainLeaves() const;
    XiDbOptBinding* InputAt(int32_t i) const {
        assert(i >= 0 && i < count_);
        return inputs_[i];
    }

    XiDbOptMultiExpr current_; // being matched; empty before an input binding's first advance
    XiDbOptExpr pattern_;      // the pattern node of this level
    XiDbOptGroupImp* group_;   // whose logical list this level walks
    uint8_t single_;           // the top binding: one multi-expression only
    int32_t state_ = 0;
    // A binding is made for every candidate of every pattern input: its
    // inputs stay in place up to four, the common case, instead of a list.
    static constexpr int32_t kInlineInputs = 4;
    int32_t count_ = 0;                        // inputs of the current match (null: a leaf)
    int32_t made_ = 0;                         // input slots ever started; inputs past count_ wait for reuse
    XiDbOptBinding* near_[kInlineInputs] = {}; // owned, when the pattern has at most four inputs
    XiDbOptBinding** inputs_ = near_;          // owned input bindings: near_ or an owned array
};
