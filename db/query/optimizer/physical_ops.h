#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "db/query/optimizer/operator.h"

class XiDbTableImp;
class XiDbIndexImp;
class XiDbSortOrderImp;
class XiDbAggregateListImp;
class XiDbRowGroupImp;

// The pipe of input i of a plan node: the winner of its group for the order
// the operator requires of it builds it; empty when there is none.
XiHandle<XiDbPipeImp> XiDbOptInputPipe(const XiDbOptOpImp& op, const XiHandle<XiDbRowGroupImp>& environment,
                                       const XiDbOptPhysicalPropImp& required, const XiPtrArray& inputGroups,
                                       int32_t i);

// The operators of a plan: how one step runs, what it costs alone, which
// order it delivers and which order it asks of each input. Operators are
// never changed after construction; copies share tables, indexes, plan
// indexes and attribute objects. Attribute lists are compared pairwise up to
// the end of the shorter list.

// Reads a whole table in the order of one of its indexes.
class XiDbOptFileScanOpImp : public XiDbOptValueCostOp<XiDbOptPhysicalOpImp> {
    XI_TYPE_KIND(XiDbOptFileScanOpImp, XiDbOptPhysicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptFileScanOpImp)

public:
    // The pattern form: no table, row and index position 0.
    XiDbOptFileScanOpImp();
    XiDbOptFileScanOpImp(const XiHandle<XiDbTableImp>& table, int32_t rowIndex, int32_t indexPosition);
    ~XiDbOptFileScanOpImp() override;

    const XiHandle<XiDbTableImp>& Table() const noexcept { return table_; }
    int32_t RowIndex() const noexcept { return rowIndex_; }
    int32_t IndexPosition() const noexcept { return indexPosition_; }

    uint32_t Hash() const override;
    XiDbOptOp Copy() const override;
    // The same table object and index position; the row is not compared.
    bool Equals(const XiDbOptOpImp& other) const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    // Ordered by the index's parts at the scan's row.
    XiHandle<XiDbOptPhysicalPropImp> DeliveredPhysProp(const XiHandleArray& inputs) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;

private:
    XiHandle<XiDbTableImp> table_;
    int32_t rowIndex_ = 0;
    int32_t indexPosition_ = 0; // in the table's index list
};

// Reads the part of a table between the bounds of one index.
class XiDbOptIndexedFilterOpImp : public XiDbOptValueCostOp<XiDbOptPhysicalOpImp> {
    XI_TYPE_KIND(XiDbOptIndexedFilterOpImp, XiDbOptPhysicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptIndexedFilterOpImp)

public:
    XiDbOptIndexedFilterOpImp();
    XiDbOptIndexedFilterOpImp(const XiHandle<XiDbTableImp>& table, int32_t rowIndex,
                              const XiHandle<XiDbOptPlanIndexImp>& planIndex);
    ~XiDbOptIndexedFilterOpImp() override;

    const XiHandle<XiDbTableImp>& Table() const noexcept { return table_; }
    int32_t RowIndex() const noexcept { return rowIndex_; }
    const XiHandle<XiDbOptPlanIndexImp>& PlanIndex() const noexcept { return planIndex_; }

    uint32_t Hash() const override { return OptimizerHash(static_cast<uint32_t>(rowIndex_), 211); }
    XiDbOptOp Copy() const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    XiHandle<XiDbOptPhysicalPropImp> DeliveredPhysProp(const XiHandleArray& inputs) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;

private:
    XiHandle<XiDbTableImp> table_;
    int32_t rowIndex_ = 0;
    XiHandle<XiDbOptPlanIndexImp> planIndex_;
};

// Passes on the rows of input 0 for which the predicate of input 1 holds.
class XiDbOptFilterOpImp : public XiDbOptValueRequirementOp<XiDbOptPhysicalOpImp> {
    XI_TYPE_KIND(XiDbOptFilterOpImp, XiDbOptPhysicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptFilterOpImp)

public:
    XiDbOptFilterOpImp() : XiDbOptValueRequirementOp(2) {}

    uint32_t Hash() const override { return 197; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptFilterOpImp>(); }
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    // The rows keep their input's order: an order passes to input 0 when
    // that input has its columns; the predicate needs none.
    const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                             const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                             bool& possible) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;
};

// A projection in the plan; it adds no step of its own.
class XiDbOptPhysicalProjectOpImp : public XiDbOptValueRequirementOp<XiDbOptPhysicalOpImp> {
    XI_TYPE_KIND(XiDbOptPhysicalProjectOpImp, XiDbOptPhysicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptPhysicalProjectOpImp)

public:
    XiDbOptPhysicalProjectOpImp() : XiDbOptValueRequirementOp(1) {}
    explicit XiDbOptPhysicalProjectOpImp(const XiHandleArray& attributes);

    const XiHandleArray& Attributes() const noexcept { return attributes_; }
    uint32_t Hash() const override { return 191; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptPhysicalProjectOpImp>(attributes_); }
    bool Equals(const XiDbOptOpImp& other) const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                             const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                             bool& possible) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;

private:
    XiHandleArray attributes_{10}; // XiDbArrayPositionImp
};

// The two-input joins share their fields: a join kind (0 left outer, 1 right
// outer, 2 inner) and the pairs of join attributes.
class XiDbOptBinaryJoinOpImp : public XiDbOptValueRequirementOp<XiDbOptPhysicalOpImp> {
    XI_TYPE_KIND(XiDbOptBinaryJoinOpImp, XiDbOptPhysicalOpImp)

public:
    int32_t JoinKind() const noexcept { return joinKind_; }
    const XiHandleArray& LeftAttributes() const noexcept { return pairs_->left; }
    const XiHandleArray& RightAttributes() const noexcept { return pairs_->right; }
    const XiDbOptJoinPairs& Pairs() const noexcept { return pairs_; }
    // The same class, kind and pairs.
    bool Equals(const XiDbOptOpImp& other) const override;

protected:
    XiDbOptBinaryJoinOpImp();
    XiDbOptBinaryJoinOpImp(const XiHandleArray& left, const XiHandleArray& right, int32_t joinKind);
    // Shares the pairs. REQUIRES: pairs set.
    XiDbOptBinaryJoinOpImp(const XiDbOptJoinPairs& pairs, int32_t joinKind);
    void DumpAs(const char* name, int32_t depth) const;
    // The join's pipe of kind JoinPipe over both inputs' pipes and their key
    // orders, the driving input first; empty when an input has no plan.
    template <class JoinPipe>
    XiHandle<XiDbPipeImp> MakeJoinPipe(const XiHandle<XiDbRowGroupImp>& environment,
                                       const XiDbOptPhysicalPropImp& required,
                                       const XiPtrArray& inputGroups) const;

    int32_t joinKind_ = 2;
    XiDbOptJoinPairs pairs_; // left: of input 0, right: of input 1; never empty
};

// Nested loops over two inputs; the second input runs once per row of the
// driving one (input 1 for a right outer join, else input 0), whose order
// the output keeps.
class XiDbOptLoopsJoinOpImp : public XiDbOptBinaryJoinOpImp {
    XI_TYPE_KIND(XiDbOptLoopsJoinOpImp, XiDbOptBinaryJoinOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptLoopsJoinOpImp)

public:
    XiDbOptLoopsJoinOpImp() = default;
    XiDbOptLoopsJoinOpImp(const XiHandleArray& left, const XiHandleArray& right, int32_t joinKind)
        : XiDbOptBinaryJoinOpImp(left, right, joinKind) {}
    // Shares the pairs (of the logical join it implements).
    XiDbOptLoopsJoinOpImp(const XiDbOptJoinPairs& pairs, int32_t joinKind)
        : XiDbOptBinaryJoinOpImp(pairs, joinKind) {}

    uint32_t Hash() const override { return 157; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptLoopsJoinOpImp>(pairs_, joinKind_); }
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                             const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                             bool& possible) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override { DumpAs("LoopsJoin", depth); }
};

// Merges two inputs sorted ascending on their join attributes; the output
// comes in the order of the side it keeps whole (left for a left outer
// join, right for a right outer join, either for an inner join).
class XiDbOptMergeJoinOpImp : public XiDbOptBinaryJoinOpImp {
    XI_TYPE_KIND(XiDbOptMergeJoinOpImp, XiDbOptBinaryJoinOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptMergeJoinOpImp)

public:
    XiDbOptMergeJoinOpImp() = default;
    XiDbOptMergeJoinOpImp(const XiHandleArray& left, const XiHandleArray& right, int32_t joinKind)
        : XiDbOptBinaryJoinOpImp(left, right, joinKind) {}
    // Shares the pairs (of the logical join it implements).
    XiDbOptMergeJoinOpImp(const XiDbOptJoinPairs& pairs, int32_t joinKind)
        : XiDbOptBinaryJoinOpImp(pairs, joinKind) {}

    uint32_t Hash() const override { return 179; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptMergeJoinOpImp>(pairs_, joinKind_); }
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    // The left attributes then the right ones, ascending.
    XiHandle<XiDbOptPhysicalPropImp> DeliveredPhysProp(const XiHandleArray& inputs) const override;
    // Each input sorted ascending on its own attributes; an order is met
    // only when it is ascending on exactly the kept side's attributes.
    const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                             const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                             bool& possible) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override { DumpAs("MergeJoin", depth); }
};

// Loops over the outer input (input 0) and looks the matching rows of the
// inner table up through one of its indexes. Its expression carries the
// inner table's group as input 1, which is no input of the plan (arity 1).
class XiDbOptLoopsIndexJoinOpImp : public XiDbOptValueRequirementOp<XiDbOptPhysicalOpImp> {
    XI_TYPE_KIND(XiDbOptLoopsIndexJoinOpImp, XiDbOptPhysicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptLoopsIndexJoinOpImp)

public:
    XiDbOptLoopsIndexJoinOpImp();
    XiDbOptLoopsIndexJoinOpImp(const XiHandle<XiDbTableImp>& innerTable, int32_t innerRowIndex,
                               const XiHandle<XiDbIndexImp>& index, const XiHandleArray& left,
                               const XiHandleArray& right, bool outer);
    // Shares the pairs (of the logical join it implements).
    XiDbOptLoopsIndexJoinOpImp(const XiHandle<XiDbTableImp>& innerTable, int32_t innerRowIndex,
                               const XiHandle<XiDbIndexImp>& index, const XiDbOptJoinPairs& pairs,
                               bool outer);
    ~XiDbOptLoopsIndexJoinOpImp() override;

    bool IsOuter() const noexcept { return outer_ != 0; }
    const XiHandle<XiDbTableImp>& InnerTable() const noexcept { return innerTable_; }
    const XiHandle<XiDbIndexImp>& Index() const noexcept { return index_; }
    int32_t InnerRowIndex() const noexcept { return innerRowIndex_; }
    const XiHandleArray& LeftAttributes() const noexcept { return pairs_->left; }
    const XiHandleArray& RightAttributes() const noexcept { return pairs_->right; }

    uint32_t Hash() const override { return OptimizerHash(static_cast<uint32_t>(innerRowIndex_), 167); }
    XiDbOptOp Copy() const override;
    // The pairs and the same table and index objects.
    bool Equals(const XiDbOptOpImp& other) const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                             const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                             bool& possible) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;

private:
    uint8_t outer_ = 0; // outer rows without a match are kept, with a null inner row
    XiHandle<XiDbTableImp> innerTable_;
    XiHandle<XiDbIndexImp> index_;
    int32_t innerRowIndex_ = 0;
    XiDbOptJoinPairs pairs_; // left: of the outer input, right: of the inner table; never empty
};

// Sorts its input on the order required of it.
class XiDbOptQSortOpImp : public XiDbOptValueRequirementOp<XiDbOptPhysicalOpImp> {
    XI_TYPE_KIND(XiDbOptQSortOpImp, XiDbOptPhysicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptQSortOpImp)

public:
    XiDbOptQSortOpImp() : XiDbOptValueRequirementOp(1) {}

    uint32_t Hash() const override { return 227; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptQSortOpImp>(); }
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    // Only for an order on columns the input has; the input may come in any
    // order.
    const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                             const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                             bool& possible) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;
};

// Drops repeated rows.
class XiDbOptHashDuplicatesOpImp : public XiDbOptValueRequirementOp<XiDbOptPhysicalOpImp> {
    XI_TYPE_KIND(XiDbOptHashDuplicatesOpImp, XiDbOptPhysicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptHashDuplicatesOpImp)

public:
    XiDbOptHashDuplicatesOpImp() : XiDbOptValueRequirementOp(1) {}

    uint32_t Hash() const override { return 233; }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptHashDuplicatesOpImp>(); }
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                             const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                             bool& possible) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;
};

// Groups its input in memory and yields one row per group, ascending on the
// grouping columns. Its rows are result rows: column i of row 0 is grouping
// column i, then one column per aggregate.
class XiDbOptMemoryAggregateOpImp : public XiDbOptValueRequirementOp<XiDbOptPhysicalOpImp> {
    XI_TYPE_KIND(XiDbOptMemoryAggregateOpImp, XiDbOptPhysicalOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptMemoryAggregateOpImp)

public:
    XiDbOptMemoryAggregateOpImp();
    // Shares both objects with the logical aggregation.
    XiDbOptMemoryAggregateOpImp(const XiHandle<XiDbSortOrderImp>& grouping,
                                const XiHandle<XiDbAggregateListImp>& aggregates);
    ~XiDbOptMemoryAggregateOpImp() override;

    const XiHandle<XiDbSortOrderImp>& Grouping() const noexcept { return grouping_; }
    const XiHandle<XiDbAggregateListImp>& Aggregates() const noexcept { return aggregates_; }

    uint32_t Hash() const override { return 241; }
    XiDbOptOp Copy() const override;
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override;
    // Ascending on the result's grouping columns (0, 0), (0, 1), ...
    XiHandle<XiDbOptPhysicalPropImp> DeliveredPhysProp(const XiHandleArray& inputs) const override;
    // Meets no order or a prefix of the delivered one; the input may come in
    // any order.
    const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                             const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                             bool& possible) const override;
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required,
                                   const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;

private:
    int32_t GroupCount() const;

    XiHandle<XiDbSortOrderImp> grouping_;       // may be empty: no grouping
    XiHandle<XiDbAggregateListImp> aggregates_; // XiDbAggregateImp
};
