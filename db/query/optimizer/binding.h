#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "db/query/optimizer/memo.h"

class XiDbOptRuleImp;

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
