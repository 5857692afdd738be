#include "db/query/optimizer/rule.h"

#include "db/fileeng/kfs2_range.h"
#include "db/query/optimizer/implementation_rules.h"
#include "db/query/optimizer/join_rules.h"
#include "db/query/optimizer/selection_rules.h"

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
    logicalSubstitute_ = after_->Operator()->IsPhysical() ? 0 : 1;
}

int32_t XiDbOptRuleImp::Promise(const XiDbOptOpImp&, const XiDbOptContextImp&) const {
    return HasLogicalSubstitute() ? 1 : 3;
}

bool XiDbOptRuleImp::Condition(const XiDbOptExprImp&, const XiDbOptMultiExprImp&,
                               const XiDbOptContextImp&) const {
    return true;
}

bool XiDbOptRuleImp::SubstituteInto(const XiDbOptExprImp& binding, XiDbOptMultiExprImp& m,
                                    const XiDbOptPhysicalPropImp& required, int32_t& more,
                                    XiDbOptGroup& group, XiDbOptMultiExpr& added) const {
    XiDbOptExpr substitute = Substitute(binding, required, more);
    if (substitute.IsNull())
        return false;
    added = m.CopyIn(*substitute, group);
    return true;
}

XiDbOptRuleSetImp::XiDbOptRuleSetImp() {
    AppendStandardRules();
}

void XiDbOptRuleSetImp::AppendStandardRules() {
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
        XiDbSetQueryRuleSetRelease(&ReleaseRuleSet);
        return XiMake<XiDbOptRuleSetImp>();
    }();
    return instance;
}

void XiDbOptRuleSetImp::SetInstance(const XiHandle<XiDbOptRuleSetImp>& set) {
    Instance() = set;
}

void XiDbOptRuleSetImp::RestoreRulesForTest() {
    rules_.RemoveAll();
    AppendStandardRules();
}

void XiDbOptRuleSetImp::ReplaceRulesForTest(const XiHandleArray& rules) {
    rules_.RemoveAll();
    for (int32_t i = 0; i < rules.GetCount(); ++i) {
        assert(rules.AtAs<XiDbOptRuleImp>(i)->Index() == i && "a rule's index is its position");
        rules_.Append(rules.At(i));
    }
}
