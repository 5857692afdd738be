/*
 * Derives a rule's matching shortcuts from its before and after patterns, turns matches into
 * substitutes and holds the shared list of optimizer rules. Rules with a Build method run it
 * against one of two builders: ExpressionBuilder yields a free-standing tree, while MemoBuilder
 * copies node by node through the matched multi-expression and hands groups upward. Other rules
 * return a tree from Substitute, which the base class copies in whole. The shared set is made on
 * first use, and each rule's Index must equal its position in it.
 */
#include "db/query/optimizer/rule.h"

#include "db/fileeng/kfs2_range.h"
#include "db/query/optimizer/implementation_rules.h"
#include "db/query/optimizer/join_rules.h"
#include "db/query/optimizer/selection_rules.h"

// Both patterns must be non-empty, since their root operators are read here. The flags are
// computed once from the patterns, so a pattern changed later would leave them stale.
void XiDbOptRuleImp::Define(int32_t index, uint32_t mask, int32_t arity, const XiDbOptExpr& before,
                            const XiDbOptExpr& after) {
    index_ = index;
    mask_ = mask;
    arity_ = arity;
    before_ = before;
    after_ = after;
    const XiDbOptOpImp& root = *before_->Operator();
    topClass_ = root.ClassId();
    topIsLeaf_ = root.IsLeaf() ? 1 : 0;
    // Only the root operator of the after pattern decides this; Promise then ranks the rule by it.
    logicalSubstitute_ = after_->Operator()->IsPhysical() ? 0 : 1;
    // Plain means the root's inputs are exactly the leaves 0, 1, ... in order. With arity 2,
    // leaves (0, 1) are plain, but (1, 0) or an operator as an input are not.
    bool plain = topIsLeaf_ || before_->InputCount() == root.Arity();
    for (int32_t i = 0; i < before_->InputCount() && plain; ++i) {
        const XiDbOptOpImp& input = *before_->InputRef(i).Operator();
        plain = input.IsLeaf() && static_cast<const XiDbOptLeafOpImp&>(input).LeafIndex() == i;
    }
    plainPattern_ = plain ? 1 : 0;
    lookedInto_ = 0;
    // Bit i is set when input i has inputs of its own. If input 0 is such an operator and input 1
    // a leaf, the mask is 1.
    for (int32_t i = 0; i < before_->InputCount() && !topIsLeaf_; ++i) {
        assert(i < 32 && "a pattern has at most 32 inputs");
        // The range test stays in force when asserts are compiled out, because shifting a 32-bit
        // value by 32 or more is undefined.
        if (i < 32 && before_->InputRef(i).InputCount() > 0)
            lookedInto_ |= 1u << i;
    }
    inPlace_ = readsMatches_ && XiDbOptMatchWalk::Reads(*before_) ? 1 : 0;
    operatorInputs_ = XiDbOptMatchWalk::OperatorInputsOf(*before_);
}

// The default promise depends only on the kind of substitute: 1 for a logical one, 3 for a
// physical one. Operator and context are ignored.
int32_t XiDbOptRuleImp::Promise(const XiDbOptOpImp&, const XiDbOptContextImp&) const {
    return HasLogicalSubstitute() ? 1 : 3;
}

bool XiDbOptRuleImp::Condition(const XiDbOptExprImp&, const XiDbOptMultiExprImp&,
                               const XiDbOptContextImp&) const {
    return true;
}

// A null substitute returns false and leaves group and added as they were. True means that a
// substitute existed and was handed to CopyIn, whose result is stored in added unchecked.
bool XiDbOptRuleImp::SubstituteInto(const XiDbOptExprImp& binding, XiDbOptMultiExprImp& m,
                                    const XiDbOptPhysicalPropImp& required, int32_t& more,
                                    XiDbOptGroup& group, XiDbOptMultiExpr& added) const {
    XiDbOptExpr substitute = Substitute(binding, required, more);
    if (substitute.IsNull())
        return false;
    added = m.CopyIn(*substitute, group);
    return true;
}

namespace {

using Node = XiDbOptSubstituteBuilder::Node;

class ExpressionBuilder final : public XiDbOptSubstituteBuilder {
public:
    // Shares the matched expression instead of cloning it; the cast is needed because the handle
    // takes a non-const pointer.
    Node Bound(const XiDbOptMatch& part) override {
        assert(part.Expression() && "an expression is built from an expression's match");
        return {XiDbOptExpr(const_cast<XiDbOptExprImp*>(part.Expression()))};
    }
    Node Input(const XiDbOptOp& op, const Node& a, const Node& b) override {
        return {XiMake<XiDbOptExprImp>(op, a.expression, b.expression)};
    }
    void Root(const XiDbOptOp& op, const Node& a, const Node& b) override {
        result = XiMake<XiDbOptExprImp>(op, a.expression, b.expression);
    }

    XiDbOptExpr result;
};

class MemoBuilder final : public XiDbOptSubstituteBuilder {
public:
    MemoBuilder(XiDbOptMultiExprImp& m, XiDbOptGroup& group, XiDbOptMultiExpr& added)
        : m_(m), group_(group), added_(added) {}

    // Yields a group for each kind of match: a leaf's own group, the group of a matched
    // multi-expression, or the group CopyIn reports for a plain expression.
    Node Bound(const XiDbOptMatch& part) override {
        if (part.IsLeaf())
            return {{}, part.Group()};
        // A matched multi-expression's copy would find the very one matched
        // (the memo holds no two equal logical ones), in its group.
        if (!part.Expression())
            return {{}, part.MatchedGroup()};
        XiDbOptGroup found;
        (void)m_.CopyIn(*part.Expression(), found);
        return {{}, found.Get()};
    }
    // Starts from an empty group handle, so the target group is left to CopyIn; the group it
    // reports becomes the input of the node above.
    Node Input(const XiDbOptOp& op, const Node& a, const Node& b) override {
        XiDbOptGroup found;
        (void)Copy(op, a, b, found);
        return {{}, found.Get()};
    }
    // Unlike Input, this passes the caller's group, so the root goes where the caller directs and
    // group_ may be updated through the reference.
    void Root(const XiDbOptOp& op, const Node& a, const Node& b) override {
        added_ = Copy(op, a, b, group_);
        built = true;
    }

    bool built = false;

private:
    XiDbOptMultiExpr Copy(const XiDbOptOp& op, const Node& a, const Node& b, XiDbOptGroup& group) {
        XiDbOptGroupImp* const inputs[] = {a.group, b.group};
        // Inputs fill from the left: an unset a gives 0 even if b is set, a alone gives 1, both
        // give 2.
        const int32_t count = !a.IsSet() ? 0 : !b.IsSet() ? 1 : 2;
        return m_.CopyIn(op, inputs, count, group);
    }

    XiDbOptMultiExprImp& m_;
    XiDbOptGroup& group_;
    XiDbOptMultiExpr& added_;
};

} // namespace

bool XiDbOptBuiltRuleImp::Accepts(const XiDbOptMatch&, const XiDbOptMultiExprImp&,
                                  const XiDbOptContextImp&) const {
    return true;
}

XiDbOptExpr XiDbOptBuiltRuleImp::Substitute(const XiDbOptExprImp& binding,
                                            const XiDbOptPhysicalPropImp& required, int32_t& more) const {
    ExpressionBuilder b;
    if (!Build(XiDbOptMatch(binding), required, more, b))
        return {};
    // The move is explicit because result is a member of b, and returning a member would otherwise
    // copy the handle.
    return std::move(b.result);
}

// Overrides the base route so that no intermediate expression tree is built for the substitute.
bool XiDbOptBuiltRuleImp::SubstituteInto(const XiDbOptExprImp& binding, XiDbOptMultiExprImp& m,
                                         const XiDbOptPhysicalPropImp& required, int32_t& more,
                                         XiDbOptGroup& group, XiDbOptMultiExpr& added) const {
    return SubstituteInto(XiDbOptMatch(binding), m, required, more, group, added);
}

bool XiDbOptBuiltRuleImp::SubstituteInto(const XiDbOptMatch& match, XiDbOptMultiExprImp& m,
                                         const XiDbOptPhysicalPropImp& required, int32_t& more,
                                         XiDbOptGroup& group, XiDbOptMultiExpr& added) const {
    MemoBuilder b(m, group, added);
    // Both tests count: Build may decline, and a Build that succeeds without calling Root has
    // added nothing.
    return Build(match, required, more, b) && b.built;
}

XiDbOptRuleSetImp::XiDbOptRuleSetImp() {
    AppendStandardRules();
}

void XiDbOptRuleSetImp::AppendStandardRules() {
    // Order matters here: XiDbOptRuleSortImp stands seventh, so its Index() must be 6. A new rule
    // needs a matching index and kRuleCount raised with it.
    const XiDbOptRule rules[kRuleCount] = {
        XiMake<XiDbOptRuleGetToFileScanImp>(),
        XiMake<XiDbOptRuleSelectToFilterImp>(),
        XiMake<XiDbOptRuleToPhysicalProjectImp>(),
        XiMake<XiDbOptRuleEqToLoopsIndexImp>(),
        XiMake<XiDbOptRuleEqToMergeImp>(),
        XiMake<XiDbOptRuleEqToLoopsImp>(),
        XiMake<XiDbOptRuleSortImp>(),
        XiMake<XiDbOptRuleEqjoinCommuteImp>(),
        XiMake<XiDbOptRuleEqjoinLtoRImp>(),
        XiMake<XiDbOptRuleEqjoinRtoLImp>(),
        XiMake<XiDbOptRuleExchangeImp>(),
        XiMake<XiDbOptRuleToHashDuplicatesImp>(),
        XiMake<XiDbOptRuleAlToHglImp>(),
        XiMake<XiDbOptRuleAggThruEqjoinImp>(),
        XiMake<XiDbOptRuleSelectSplitImp>(),
        XiMake<XiDbOptRuleSelectCombineImp>(),
        XiMake<XiDbOptRuleSelectCommuteImp>(),
        XiMake<XiDbOptRuleSelectToIndexedImp>(),
        XiMake<XiDbOptRuleSelectThruEqjoinImp>(),
    };
    for (int32_t i = 0; i < kRuleCount; ++i) {
        assert(rules[i]->Index() == i && "a rule's index is its position");
        rules_.Append(rules[i]);
    }
}

namespace {

void ReleaseRuleSet() {
    XiDbOptRuleSetImp::SetInstance({});
}

} // namespace

XiHandle<XiDbOptRuleSetImp>& XiDbOptRuleSetImp::Instance() {
    // Made on first use (the optimizer's start); the file database's
    // ReleaseQueryRuleSet empties it at the run-time's exit, else it goes at
    // process end.
    static XiHandle<XiDbOptRuleSetImp> instance = [] {
        // Registered only once the set is first asked for, so a process that never uses the
        // optimizer has no release hook from here.
        XiDbSetQueryRuleSetRelease(&ReleaseRuleSet);
        return XiMake<XiDbOptRuleSetImp>();
    }();
    // The initializer runs once, so after a release this returns an empty handle and does not
    // build a new set.
    return instance;
}

// If this is the first use, Instance() first builds the standard set, which the assignment then
// replaces.
void XiDbOptRuleSetImp::SetInstance(const XiHandle<XiDbOptRuleSetImp>& set) {
    Instance() = set;
}

void XiDbOptRuleSetImp::RestoreRulesForTest() {
    // Appending without clearing would put the new rules at positions that differ from their
    // indexes.
    rules_.RemoveAll();
    AppendStandardRules();
}

// The argument must not be this set's own array, which is emptied before the loop reads it. The
// list may be shorter than kRuleCount, but its indexes must still run from 0 without gaps.
void XiDbOptRuleSetImp::ReplaceRulesForTest(const XiHandleArray& rules) {
    rules_.RemoveAll();
    for (int32_t i = 0; i < rules.GetCount(); ++i) {
        assert(rules.AtAs<XiDbOptRuleImp>(i)->Index() == i && "a rule's index is its position");
        rules_.Append(rules.At(i));
    }
}
