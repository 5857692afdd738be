#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "db/query/optimizer/binding.h"
#include "db/query/optimizer/memo.h"

// Base of the optimizer's rules: a before pattern matched by bindings, an
// after pattern whose root's kind tells transformations (logical) from
// implementations (physical), a promise, a condition and a substitute.
// Rules never change after construction.
class XiDbOptRuleImp : public XiImp {
    XI_TYPE_OWN(XiDbOptRuleImp)

public:
    // How promising the rule is for the operator; 0 or less: not tried.
    // Base: 3 for an implementation, 1 for a transformation.
    virtual int32_t Promise(const XiDbOptOpImp& op, const XiDbOptContextImp& context) const;
    // Whether the substitute may be built from the binding.
    virtual bool Condition(const XiDbOptExprImp& binding, const XiDbOptMultiExprImp& m,
                           const XiDbOptContextImp& context) const;
    // The new expression; called again with the same binding while more
    // stays non-zero (the caller sets it to 0 first).
    virtual XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp& required,
                                   int32_t& more) const = 0;
    // Substitute's expression copied into m's memo: added answers what
    // CopyIn answers (empty for a duplicate), group is CopyIn's in and out.
    // False, and nothing copied, when Substitute answers no expression.
    // Base: exactly that. A rule that knows its substitute's shape hands the
    // memo the new operators over their input groups instead, in the order
    // the copy would meet them, without making an expression to copy.
    [[nodiscard]] virtual bool SubstituteInto(const XiDbOptExprImp& binding, XiDbOptMultiExprImp& m,
                                              const XiDbOptPhysicalPropImp& required, int32_t& more,
                                              XiDbOptGroup& group, XiDbOptMultiExpr& added) const;

    // A leaf root matches every operator; else exactly the root's class.
    bool TopMatch(const XiDbOptOpImp& op) const noexcept { return TopMatchClass(op.ClassId()); }
    // The same for an operator of the class.
    bool TopMatchClass(XiTypeId type) const noexcept { return topIsLeaf_ || type == topClass_; }
    bool HasLogicalSubstitute() const noexcept { return logicalSubstitute_ != 0; }
    // The before pattern is a bare leaf, or an operator over leaves 0, 1, ...
    // in input order, one per input of its arity: it binds a multi-expression
    // at most once, whole (see XiDbOptBinding::SingleMatch).
    bool BindsAtMostOnce() const noexcept { return plainPattern_ != 0; }
    // The rule reads its matches however they are read (an
    // XiDbOptBuiltRuleImp) and a walk reads its pattern's matches in the
    // memo (XiDbOptMatchWalk::Reads): the search then makes no binding.
    bool MatchesInPlace() const noexcept { return inPlace_ != 0; }
    // Bit i: the before pattern looks into input i (its input i has inputs
    // of its own), so that input's group must be explored before the rule
    // applies. Patterns with more inputs than bits look into none past them.
    uint32_t InputsLookedInto() const noexcept { return lookedInto_; }
    // XiDbOptMatchWalk::OperatorInputsOf the before pattern, found once.
    uint32_t PatternOperatorInputs() const noexcept { return operatorInputs_; }
    // Pushes the task that applies this rule to m and, above it, an
    // exploration of every input group that the pattern looks into and whose
    // exploration has not started (so they run first, input 0 first).
    void ScheduleTasks(const XiHandle<XiDbOptContextImp>& context, const XiDbOptMultiExpr& m, bool explore,
                       const XiHandle<XiDbOptCostImp>& epsilon, bool last) const;

    int32_t Index() const noexcept { return index_; }
    uint32_t Mask() const noexcept { return mask_; }
    int32_t Arity() const noexcept { return arity_; }
    const XiDbOptExpr& Before() const noexcept { return before_; }
    const XiDbOptExpr& After() const noexcept { return after_; }

protected:
    XiDbOptRuleImp() = default;
    // For XiDbOptBuiltRuleImp, whose rules read XiDbOptMatch.
    struct ReadsMatches {};
    explicit XiDbOptRuleImp(ReadsMatches) : readsMatches_(1) {}
    // Every rule's constructor sets its number, mask, leaf count and patterns.
    void Define(int32_t index, uint32_t mask, int32_t arity, const XiDbOptExpr& before,
                const XiDbOptExpr& after);

private:
    int32_t index_ = -1; // position in the rule set, and its bit
    uint32_t mask_ = 0;  // bit i: rule i may not fire on this rule's substitutes
    int32_t arity_ = 0;  // leaves of the before pattern
    XiDbOptExpr before_;
    XiDbOptExpr after_;
    // What the search asks of every rule for every multi-expression, read
    // off the patterns once: they never change after Define.
    XiTypeId topClass_{};           // the before pattern's root class
    uint8_t topIsLeaf_ = 0;         // the before pattern is a bare leaf
    uint8_t logicalSubstitute_ = 0; // the after pattern's root is not physical
    uint8_t plainPattern_ = 0;      // BindsAtMostOnce
    uint8_t readsMatches_ = 0;      // made as a rule that reads XiDbOptMatch
    uint8_t inPlace_ = 0;           // MatchesInPlace
    uint32_t lookedInto_ = 0;       // InputsLookedInto
    uint32_t operatorInputs_ = 0;   // PatternOperatorInputs
};

using XiDbOptRule = XiHandle<XiDbOptRuleImp>;

// A part of a substitute built so far: the expression, or the group that
// holds it in the memo; empty for no part.
struct XiDbOptSubstituteNode {
    XiDbOptExpr expression;           // the expression builder's
    XiDbOptGroupImp* group = nullptr; // the memo builder's
    bool IsSet() const noexcept { return group || expression.IsSet(); }
};

// Where a rule builds its substitute: as an expression (what Substitute
// answers) or straight into the memo.
class XiDbOptSubstituteBuilder {
public:
    using Node = XiDbOptSubstituteNode;

    // A part of the match taken over whole: a bound leaf (its group) or a
    // bound subtree (where the memo already holds it).
    virtual Node Bound(const XiDbOptMatch& part) = 0;
    // An input of the substitute: the operator over the given nodes (the
    // first empty one ends them). The memo builder copies it in at once, so
    // a rule builds inputs in input order, each in a statement of its own.
    virtual Node Input(const XiDbOptOp& op, const Node& a = {}, const Node& b = {}) = 0;
    // The substitute itself; called last, once.
    virtual void Root(const XiDbOptOp& op, const Node& a = {}, const Node& b = {}) = 0;

protected:
    ~XiDbOptSubstituteBuilder() = default;
};

// A rule whose condition and substitute read a match (XiDbOptMatch),
// however it was read: from a binding's expression or in the memo in place.
// Its substitute is built by one body for both routes: Substitute builds
// the expression, SubstituteInto hands the same operators over the same
// input groups to the memo, in the order the expression's copy would.
class XiDbOptBuiltRuleImp : public XiDbOptRuleImp {
public:
    bool Condition(const XiDbOptExprImp& binding, const XiDbOptMultiExprImp& m,
                   const XiDbOptContextImp& context) const final {
        return Accepts(XiDbOptMatch(binding), m, context);
    }
    XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp& required,
                           int32_t& more) const final;
    bool SubstituteInto(const XiDbOptExprImp& binding, XiDbOptMultiExprImp& m,
                        const XiDbOptPhysicalPropImp& required, int32_t& more, XiDbOptGroup& group,
                        XiDbOptMultiExpr& added) const final;
    // The same two for a match read in any way: each answers for a match
    // what it answers for the expression that the match stands for.
    bool Condition(const XiDbOptMatch& match, const XiDbOptMultiExprImp& m,
                   const XiDbOptContextImp& context) const {
        return Accepts(match, m, context);
    }
    [[nodiscard]] bool SubstituteInto(const XiDbOptMatch& match, XiDbOptMultiExprImp& m,
                                      const XiDbOptPhysicalPropImp& required, int32_t& more,
                                      XiDbOptGroup& group, XiDbOptMultiExpr& added) const;

protected:
    XiDbOptBuiltRuleImp() : XiDbOptRuleImp(ReadsMatches{}) {}
    // The condition; base: true.
    virtual bool Accepts(const XiDbOptMatch& match, const XiDbOptMultiExprImp& m,
                         const XiDbOptContextImp& context) const;
    // Builds the substitute through b, ending with b.Root; false, without
    // Root, when the match gives none. Reads and sets more as Substitute does.
    virtual bool Build(const XiDbOptMatch& match, const XiDbOptPhysicalPropImp& required, int32_t& more,
                       XiDbOptSubstituteBuilder& b) const = 0;
};

// The process-wide rule set: nineteen rules in a fixed order, the index of
// each equal to its position.
class XiDbOptRuleSetImp : public XiImp {
    XI_TYPE_OWN(XiDbOptRuleSetImp)

public:
    static constexpr int32_t kRuleCount = 19;

    // The nineteen rules, rule i at position i.
    XiDbOptRuleSetImp();

    // The process-wide handle; empty once released.
    static XiHandle<XiDbOptRuleSetImp>& Instance();
    static void SetInstance(const XiHandle<XiDbOptRuleSetImp>& set);

    int32_t Count() const noexcept { return rules_.GetCount(); }
    // REQUIRES: 0 <= i < Count().
    XiDbOptRuleImp* At(int32_t i) const noexcept { return rules_.AtAs<XiDbOptRuleImp>(i); }

    // Test hook: replaces the rules by the given ones (index i at position i).
    void ReplaceRulesForTest(const XiHandleArray& rules);
    // Test hook: the nineteen rules again.
    void RestoreRulesForTest();

private:
    void AppendStandardRules();

    XiHandleArray rules_{10}; // XiDbOptRuleImp
};
