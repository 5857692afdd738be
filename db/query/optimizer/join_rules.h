#pragma once

#include "db/query/optimizer/rule.h"

// The join transformation rules: they reorder equality joins so that the
// search sees every join order they can reach. Each builds one substitute
// per binding from the binding's own input expressions; a left attribute
// always belongs to the new join's left input.

// A join B becomes B join A; outer kinds swap with the inputs.
class XiDbOptRuleEqjoinCommuteImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleEqjoinCommuteImp, XiDbOptRuleImp)

public:
    XiDbOptRuleEqjoinCommuteImp();

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// (A join B) join C becomes A join (B join C) when the top join has a
// predicate on B.
class XiDbOptRuleEqjoinLtoRImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleEqjoinLtoRImp, XiDbOptRuleImp)

public:
    XiDbOptRuleEqjoinLtoRImp();
    int32_t Promise(const XiDbOptOpImp&, const XiDbOptContextImp&) const override { return 2; }

protected:
    bool Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                 const XiDbOptContextImp& context) const override;
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// A join (B join C) becomes (A join B) join C when the top join has a
// predicate on B.
class XiDbOptRuleEqjoinRtoLImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleEqjoinRtoLImp, XiDbOptRuleImp)

public:
    XiDbOptRuleEqjoinRtoLImp();

protected:
    bool Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                 const XiDbOptContextImp& context) const override;
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// (A join B) join (C join D) becomes (A join C) join (B join D) for inner
// joins whose top has an A-C and a B-D predicate.
class XiDbOptRuleExchangeImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleExchangeImp, XiDbOptRuleImp)

public:
    XiDbOptRuleExchangeImp();

protected:
    bool Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                 const XiDbOptContextImp& context) const override;
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// Whether the attribute belongs to the group that the bound leaf names.
bool XiDbOptBelongsTo(const XiDbArrayPositionImp& attribute, const XiDbOptMatch& leaf);
