#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "db/query/optimizer/operator.h"

class XiDbTableImp;
class XiDbRowGroupImp;
class XiDbSortOrderImp;
class XiDbAggregateListImp;

// The six logical operators of a compiled query. Each derives its group's
// logical property from its inputs' ones and estimates a local cost; none is
// changed after construction. Lists of attributes compare equal only when
// they have the same length and equal attributes position by position.

// Reads one table occurrence (row index) of the query's row group.
class XiDbOptGetOpImp : public XiDbOptValueCostOp<XiDbOptLogicalOpImp> {
    XI_TYPE_KIND(XiDbOptGetOpImp, XiDbOptLogicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptGetOpImp)

public:
    // The pattern form of rules: empty handles.
    XiDbOptGetOpImp();
    XiDbOptGetOpImp(const XiHandle<XiDbTableImp>& table, int32_t rowIndex,
                    const XiHandle<XiDbRowGroupImp>& group);
    ~XiDbOptGetOpImp() override;

    const XiHandle<XiDbTableImp>& Table() const noexcept { return table_; }
    int32_t RowIndex() const noexcept { return rowIndex_; }
    const XiHandle<XiDbRowGroupImp>& RowGroup() const noexcept { return rowGroup_; }

    uint32_t Hash() const override { return OptimizerHash(static_cast<uint32_t>(rowIndex_), 83); }
    XiDbOptOp Copy() const override;
    bool Equals(const XiDbOptOpImp& other) const override;
    // The table's rows (a count of -1 as 0), its columns, the key of its
    // first index and one foreign key per occurrence of a referenced table.
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    void DumpLine(int32_t depth) const override;

private:
    XiHandle<XiDbTableImp> table_;
    int32_t rowIndex_ = 0;
    XiHandle<XiDbRowGroupImp> rowGroup_; // its access row at the row index reads the table
};

// Equal lengths and equal attributes (XiDbArrayPositionImp) position by
// position.
bool XiDbOptSameAttributes(const XiHandleArray& a, const XiHandleArray& b);

// Joins two inputs on pairs of equal attributes (pair i: left i = right i).
class XiDbOptEqJoinOpImp : public XiDbOptValueCostOp<XiDbOptLogicalOpImp> {
    XI_TYPE_KIND(XiDbOptEqJoinOpImp, XiDbOptLogicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptEqJoinOpImp)

public:
    static constexpr int32_t kLeftOuter = 0;
    static constexpr int32_t kRightOuter = 1;
    static constexpr int32_t kInner = 2;

    // The pattern form: no pairs, inner.
    XiDbOptEqJoinOpImp();
    // Copies the lists' elements (the attribute objects are shared).
    XiDbOptEqJoinOpImp(const XiHandleArray& left, const XiHandleArray& right, int32_t joinKind);
    // Shares the pairs. REQUIRES: pairs set.
    XiDbOptEqJoinOpImp(const XiDbOptJoinPairs& pairs, int32_t joinKind);

    int32_t JoinKind() const noexcept { return joinKind_; }
    // The kind of the join with its inputs exchanged: a left outer join
    // becomes a right outer one and back.
    static int32_t MirroredKind(int32_t kind) noexcept {
        return kind == kLeftOuter ? kRightOuter : kind == kRightOuter ? kLeftOuter : kind;
    }
    const XiHandleArray& LeftAttributes() const noexcept { return pairs_->left; }
    const XiHandleArray& RightAttributes() const noexcept { return pairs_->right; }
    // Both lists, for a join made of this one to share.
    const XiDbOptJoinPairs& Pairs() const noexcept { return pairs_; }

    uint32_t Hash() const override { return 97; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptEqJoinOpImp>(pairs_, joinKind_); }
    bool Equals(const XiDbOptOpImp& other) const override;
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    void DumpLine(int32_t depth) const override;

private:
    int32_t joinKind_ = kInner;
    XiDbOptJoinPairs pairs_; // never empty
};

// Keeps the rows of input 0 for which the predicate of input 1 holds.
class XiDbOptSelectOpImp : public XiDbOptValueCostOp<XiDbOptLogicalOpImp> {
    XI_TYPE_KIND(XiDbOptSelectOpImp, XiDbOptLogicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptSelectOpImp)

public:
    XiDbOptSelectOpImp() : XiDbOptValueCostOp(2) {}

    uint32_t Hash() const override { return 103; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptSelectOpImp>(); }
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    void DumpLine(int32_t depth) const override;
};

// Keeps a list of attributes, in output order.
class XiDbOptProjectOpImp : public XiDbOptValueCostOp<XiDbOptLogicalOpImp> {
    XI_TYPE_KIND(XiDbOptProjectOpImp, XiDbOptLogicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptProjectOpImp)

public:
    XiDbOptProjectOpImp() : XiDbOptValueCostOp(1) {}
    explicit XiDbOptProjectOpImp(const XiHandleArray& attributes);

    const XiHandleArray& Attributes() const noexcept { return attributes_; }
    uint32_t Hash() const override { return 109; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptProjectOpImp>(attributes_); }
    bool Equals(const XiDbOptOpImp& other) const override;
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    void DumpLine(int32_t depth) const override;

private:
    XiHandleArray attributes_{10}; // XiDbArrayPositionImp
};

// Drops repeated rows; its property is its input's.
class XiDbOptRemoveDuplicatesOpImp : public XiDbOptValueCostOp<XiDbOptLogicalOpImp> {
    XI_TYPE_KIND(XiDbOptRemoveDuplicatesOpImp, XiDbOptLogicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptRemoveDuplicatesOpImp)

public:
    XiDbOptRemoveDuplicatesOpImp() : XiDbOptValueCostOp(1) {}

    uint32_t Hash() const override { return 127; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptRemoveDuplicatesOpImp>(); }
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    void DumpLine(int32_t depth) const override;
};

// Groups rows by the group order's columns and computes the aggregates.
class XiDbOptAggregateOpImp : public XiDbOptValueCostOp<XiDbOptLogicalOpImp> {
    XI_TYPE_KIND(XiDbOptAggregateOpImp, XiDbOptLogicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptAggregateOpImp)

public:
    XiDbOptAggregateOpImp();
    // Collects the attributes that the aggregate expressions read, resolved
    // in the row group (which is not kept).
    XiDbOptAggregateOpImp(const XiHandle<XiDbSortOrderImp>& groupOrder,
                          const XiHandle<XiDbAggregateListImp>& aggregates, const XiDbRowGroupImp& group);
    ~XiDbOptAggregateOpImp() override;

    const XiHandle<XiDbSortOrderImp>& GroupOrder() const noexcept { return groupOrder_; }
    const XiHandle<XiDbAggregateListImp>& Aggregates() const noexcept { return aggregates_; }
    const XiHandleArray& Attributes() const noexcept { return attributes_; }

    uint32_t Hash() const override { return 137; }
    XiDbOptOp Copy() const override;
    bool Equals(const XiDbOptOpImp& other) const override;
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    void DumpLine(int32_t depth) const override;

private:
    void GroupingAttributes(XiHandleArray& out) const;

    XiHandle<XiDbSortOrderImp> groupOrder_;     // may be empty: no grouping
    XiHandleArray attributes_{10};              // read by the aggregates; may repeat
    XiHandle<XiDbAggregateListImp> aggregates_; // XiDbAggregateImp
};
