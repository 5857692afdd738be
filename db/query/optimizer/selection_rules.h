#pragma once

#include "db/query/optimizer/rule.h"

// The selection and aggregation transformation rules: predicates move down
// and conjunctions split or combine; a grouping moves below a join.

// Aggregate(A join B) becomes A join Aggregate(B) for an inner join whose
// left attributes cover A's key, when the grouping and the aggregates read
// only B and the grouping holds B's join attributes (as objects).
class XiDbOptRuleAggThruEqjoinImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleAggThruEqjoinImp, XiDbOptRuleImp)

public:
    XiDbOptRuleAggThruEqjoinImp();

protected:
    bool Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                 const XiDbOptContextImp& context) const override;
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// Select(R, P1 AND P2) becomes Select(Select(R, P1), P2).
class XiDbOptRuleSelectSplitImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleSelectSplitImp, XiDbOptRuleImp)

public:
    XiDbOptRuleSelectSplitImp();

protected:
    bool Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                 const XiDbOptContextImp& context) const override;
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// Select(Select(R, P1), P2) becomes Select(R, P1 AND P2).
class XiDbOptRuleSelectCombineImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleSelectCombineImp, XiDbOptRuleImp)

public:
    XiDbOptRuleSelectCombineImp();

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// Select(Select(R, P1), P2) becomes Select(Select(R, P2), P1).
class XiDbOptRuleSelectCommuteImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleSelectCommuteImp, XiDbOptRuleImp)

public:
    XiDbOptRuleSelectCommuteImp();

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// Select(A join B, P) becomes Select(A, P) join B when P reads only A and
// the join is not a right outer join.
class XiDbOptRuleSelectThruEqjoinImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleSelectThruEqjoinImp, XiDbOptRuleImp)

public:
    XiDbOptRuleSelectThruEqjoinImp();

protected:
    bool Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                 const XiDbOptContextImp& context) const override;
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};
