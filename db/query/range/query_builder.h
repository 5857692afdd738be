#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/expr/expr_node.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/query/optimizer/memo.h"
#include "db/query/pipe.h"

class XiResVariableContextImp;

// Compiles the arguments of a range over tables of the newer file database
// into a logical tree (Aggregate over Select over the join tree of the
// access rows) and the order the result must have, then lets the optimizer
// choose a plan and builds its pipes. Lives for one Open of a range.
//
// The arguments' grouping and aggregate list are read from their first and
// second column handles (a sort order and an aggregate list), when set.
class XiDbKFS2QueryBuilder {
public:
    explicit XiDbKFS2QueryBuilder(const XiDbRangeArgumentsImp& arguments);
    ~XiDbKFS2QueryBuilder();

    XiDbKFS2QueryBuilder(const XiDbKFS2QueryBuilder&) = delete;
    XiDbKFS2QueryBuilder& operator=(const XiDbKFS2QueryBuilder&) = delete;

    // The top pipe of the cheapest plan; empty when the query delivers
    // nothing or has no plan. With debug the query and the pipe tree go to
    // the debug log.
    XiDbPipe RunOptimizer(bool debug);

    // Empty: the query delivers nothing.
    const XiDbOptExpr& Root() const noexcept { return root_; }
    const XiHandle<XiDbOptPhysicalPropImp>& RequiredProperty() const noexcept { return required_; }

private:
    XiExpr PrepareFilter(const XiExpr& e);
    bool RefersToRowGroup(const XiExpr& e) const;
    // What RefersToRowGroup answered for each side of a comparison: -1 not
    // yet asked, else 0 or 1.
    struct SidesReferring {
        int8_t refers[2] = {-1, -1};
    };
    bool SideRefersToRowGroup(const XiExpr& side, int32_t i, SidesReferring& sides) const;
    void PadToFormat(const XiExpr& e, int32_t column, int32_t constant, SidesReferring& sides) const;
    bool DefinedIn(const XiExpr& e, int32_t row) const;
    // The access row and column of an accessor bound to a column of the
    // group; false for anything else.
    bool ColumnOf(const XiExpr& e, int32_t& row, int32_t& column) const;
    void MarkRequiredRows(const XiExpr& e);
    XiExpr Probe(const XiExpr& e);
    void MarkProbe(const XiExpr& probe);
    XiDbOptExpr BuildJoinTree(int32_t k);
    bool JoinsUnder(int32_t i, int32_t k) const;
    XiDbOptExpr JoinByCondition(const XiDbOptExpr& tree, int32_t k, int32_t i);
    struct ColumnPairs;
    [[nodiscard]] bool ColumnPairsOf(const XiExpr& c, ColumnPairs& pairs) const;
    XiExpr SplitJoinCondition(const XiExpr& c);
    // Whether a and b are columns of the left and the right row of the join
    // (in either order), and which; the columns of an equality that is a join pair.
    bool CrossColumns(const XiExpr& a, const XiExpr& b, int32_t& leftColumn, int32_t& rightColumn) const;
    // Appends the pair of columns to the join attributes being collected.
    void AppendPair(int32_t leftRow, int32_t leftColumn, int32_t rightRow, int32_t rightColumn);
    XiExpr SplitTerm(const XiExpr& c);
    XiDbOptExpr BuildItem(const XiExpr& e);
    XiExpr Literal(const XiExpr& e) const;
    bool IsNullLiteral(const XiExpr& e) const;

    XiDbOptExpr root_;                            // empty: nothing is delivered
    XiHandle<XiDbOptPhysicalPropImp> required_;   // the result's order
    XiDbRowGroup rowGroup_;                       // the arguments' row group
    // Where constant items are evaluated; made when the first one is.
    XiHandle<XiResVariableContextImp> variables_;
    XiDbOptJoinPairs pairs_; // the join attributes being collected
    XiExpr leftFilter_;  // join terms on the left access row only
    XiExpr rightFilter_; // join terms on the right access row only
    int32_t leftRow_ = 0;
    int32_t rightRow_ = 0;
    std::vector<uint8_t> outer_; // per access row: 1 may be missing; only while compiling
};
