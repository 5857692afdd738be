#pragma once

#include "db/query/optimizer/rule.h"

// The implementation rules: each turns a logical multi-expression into a
// physical alternative over the same input groups. No rule keeps state; the
// more counter belongs to the caller.

// A Get becomes one file scan per index of its table, walked with the more
// counter (a table without indexes gives none).
class XiDbOptRuleGetToFileScanImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleGetToFileScanImp, XiDbOptRuleImp)

public:
    XiDbOptRuleGetToFileScanImp();
    int32_t Promise(const XiDbOptOpImp&, const XiDbOptContextImp&) const override { return 5; }

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

class XiDbOptRuleSelectToFilterImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleSelectToFilterImp, XiDbOptRuleImp)

public:
    XiDbOptRuleSelectToFilterImp();

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

class XiDbOptRuleToPhysicalProjectImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleToPhysicalProjectImp, XiDbOptRuleImp)

public:
    XiDbOptRuleToPhysicalProjectImp();

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// A join whose right input reads a table becomes a loops index join when
// some index of that table has every key column among the right join
// attributes; a right outer join never does.
class XiDbOptRuleEqToLoopsIndexImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleEqToLoopsIndexImp, XiDbOptRuleImp)

public:
    XiDbOptRuleEqToLoopsIndexImp();

protected:
    bool Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                 const XiDbOptContextImp& context) const override;
    // Uses the covered index with the most key columns (the first of equals).
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// Promise 4 for a join with attributes, else 0.
class XiDbOptRuleEqToMergeImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleEqToMergeImp, XiDbOptRuleImp)

public:
    XiDbOptRuleEqToMergeImp();
    int32_t Promise(const XiDbOptOpImp& op, const XiDbOptContextImp& context) const override;

protected:
    // One merge for a join and its mirror (the same join with its inputs,
    // pairs and outer kinds exchanged) in its group: a merge reads both
    // inputs sorted on their join columns, so the two merges cost the same
    // and deliver the same orders, and the second would only double the
    // sorted searches below it. Not for a join whose mirror has its merge
    // already, nor for one whose mirror's application of this rule is
    // still to come (the mirror then owes the merge).
    bool Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                 const XiDbOptContextImp& context) const override;
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

class XiDbOptRuleEqToLoopsImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleEqToLoopsImp, XiDbOptRuleImp)

public:
    XiDbOptRuleEqToLoopsImp();

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// Puts a sort over any group; promise 6 when an order is required, else 0.
class XiDbOptRuleSortImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleSortImp, XiDbOptRuleImp)

public:
    XiDbOptRuleSortImp();
    int32_t Promise(const XiDbOptOpImp& op, const XiDbOptContextImp& context) const override;

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

class XiDbOptRuleToHashDuplicatesImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleToHashDuplicatesImp, XiDbOptRuleImp)

public:
    XiDbOptRuleToHashDuplicatesImp();

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

class XiDbOptRuleAlToHglImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleAlToHglImp, XiDbOptRuleImp)

public:
    XiDbOptRuleAlToHglImp();

protected:
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// A selection over a Get becomes an indexed filter when its whole predicate
// narrows some index of the table to a usable range (the deepest such).
class XiDbOptRuleSelectToIndexedImp : public XiDbOptBuiltRuleImp {
    XI_TYPE_KIND(XiDbOptRuleSelectToIndexedImp, XiDbOptRuleImp)

public:
    XiDbOptRuleSelectToIndexedImp();

protected:
    bool Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                 const XiDbOptContextImp& context) const override;
    bool Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp& required, int32_t& more,
               XiDbOptSubstituteBuilder& b) const override;
};

// Pattern pieces shared by the rule families.
XiDbOptExpr XiDbOptPatternLeaf(int32_t number);
XiDbOptExpr XiDbOptNode(const XiDbOptOp& op, const XiDbOptExpr& a = {}, const XiDbOptExpr& b = {});
// The group a bound leaf stands for.
XiDbOptGroupImp* XiDbOptBoundGroup(const XiDbOptMatch& leaf);
