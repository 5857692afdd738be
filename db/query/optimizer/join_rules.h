#pragma once

#include "db/query/optimizer/rule.h"

// The join transformation rules: they reorder equality joins so that the
// search sees every join order they can reach. Each builds one substitute
// per binding from the binding's own input expressions; a left attribute
// always belongs to the new join's left input.

// A join B becomes B join A; outer kinds swap with the inputs.
class XiDbOptRuleEqjoinCommuteImp : public XiDbOptRuleImp {
    XI_TYPE_KIND(XiDbOptRuleEqjoinCommuteImp, XiDbOptRuleImp)

public:
    XiDbOptRuleEqjoinCommuteImp();
    XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp& required,
                           int32_t& more) const override;
    bool SubstituteInto(const XiDbOptExprImp& binding, XiDbOptMultiExprImp& m,
                        const XiDbOptPhysicalPropImp& required, int32_t& more, XiDbOptGroup& group,
                        XiDbOptMultiExpr& added) const override;
};

// (A join B) join C becomes A join (B join C) when the top join has a
// predicate on B.
class XiDbOptRuleEqjoinLtoRImp : public XiDbOptRuleImp {
    XI_TYPE_KIND(XiDbOptRuleEqjoinLtoRImp, XiDbOptRuleImp)

public:
    XiDbOptRuleEqjoinLtoRImp();
    int32_t Promise(const XiDbOptOpImp&, const XiDbOptContextImp&) const override { return 2; }
    bool Condition(const XiDbOptExprImp& binding, const XiDbOptMultiExprImp& m,
                   const XiDbOptContextImp& context) const override;
    XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp& required,
                           int32_t& more) const override;
};

// A join (B join C) becomes (A join B) join C when the top join has a
// predicate on B.
class XiDbOptRuleEqjoinRtoLImp : public XiDbOptRuleImp {
    XI_TYPE_KIND(XiDbOptRuleEqjoinRtoLImp, XiDbOptRuleImp)

public:
    XiDbOptRuleEqjoinRtoLImp();
    bool Condition(const XiDbOptExprImp& binding, const XiDbOptMultiExprImp& m,
                   const XiDbOptContextImp& context) const override;
    XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp& required,
                           int32_t& more) const override;
};

// (A join B) join (C join D) becomes (A join C) join (B join D) for inner
// joins whose top has an A-C and a B-D predicate.
class XiDbOptRuleExchangeImp : public XiDbOptRuleImp {
    XI_TYPE_KIND(XiDbOptRuleExchangeImp, XiDbOptRuleImp)

public:
    XiDbOptRuleExchangeImp();
    bool Condition(const XiDbOptExprImp& binding, const XiDbOptMultiExprImp& m,
                   const XiDbOptContextImp& context) const override;
    XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp& required,
                           int32_t& more) const override;
};

// Whether the attribute belongs to the group that the bound leaf names.
bool XiDbOptBelongsTo(const XiDbArrayPositionImp& attribute, const XiDbOptExprImp& leaf);
