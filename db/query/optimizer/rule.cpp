#include "db/query/optimizer/rule.h"

void XiDbOptRuleImp::Define(int32_t index, uint32_t mask, int32_t arity, const XiDbOptExpr& before,
                            const XiDbOptExpr& after) {
    index_ = index;
    mask_ = mask;
    arity_ = arity;
    before_ = before;
    after_ = after;
}

int32_t XiDbOptRuleImp::Promise(const XiDbOptOpImp&, const XiDbOptContextImp&) const {
    return HasLogicalSubstitute() ? 1 : 3;
}

bool XiDbOptRuleImp::Condition(const XiDbOptExprImp&, const XiDbOptMultiExprImp&,
                               const XiDbOptContextImp&) const {
    return true;
}

bool XiDbOptRuleImp::TopMatch(const XiDbOptOpImp& op) const {
    const XiDbOptOpImp& root = *before_->Operator();
    if (root.IsKindOf(XiDbOptLeafOpImp::StaticTypeId()))
        return true;
    return op.ClassId() == root.ClassId();
}

bool XiDbOptRuleImp::HasLogicalSubstitute() const {
    return !after_->Operator()->IsKindOf(XiDbOptPhysicalOpImp::StaticTypeId());
}

XiHandle<XiDbOptRuleSetImp>& XiDbOptRuleSetImp::Instance() {
    // The rule classes join the set with their own module; until then the
    // set starts empty and tests fill it.
    static XiHandle<XiDbOptRuleSetImp> instance = XiMake<XiDbOptRuleSetImp>();
    return instance;
}

void XiDbOptRuleSetImp::ReplaceRulesForTest(const XiHandleArray& rules) {
    rules_.RemoveAll();
    for (int32_t i = 0; i < rules.GetCount(); ++i) {
        assert(rules.AtAs<XiDbOptRuleImp>(i)->Index() == i && "a rule's index is its position");
        rules_.Append(rules.At(i));
    }
}
