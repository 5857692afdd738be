#pragma once

#include <vector>

#include "core/expr/expr_node.h"
#include "db/core/row_group.h"
#include "db/query/pipe.h"

class XiDbKFSIndexScanPipeImp;

// Passes on the records of its input for which a condition holds. The
// condition names the query's columns through the row group's access rows,
// so each candidate record is first written into the row group and the
// condition is then evaluated in an empty variable scope. After a
// record is yielded the row group holds its values; at the end of data it
// holds the last record tested.
//
// A condition made only of one access row's columns, literals and plain
// operators reads nothing else: a record that fails it has only those
// columns decoded, and one that passes gets the rest before it is yielded,
// unless the consumer asked for kRecordOnly: then the rest of the last
// record tested is written when the row group is due again (end of data,
// or the switch back to kInRowGroup).
//
// A condition that only compares such a column with a literal compares two
// LongInt numbers itself, as the comparison operator would, without the
// expression's evaluation; other values take the evaluation. Over an index
// scan whose records it tests where they lie, it reads the number of a
// plain LongInt field from the record's bytes: a failing record then writes
// nothing into the row group, and a passing one writes itself whole.
class XiDbFilterPipeImp : public XiDbPipeImp {
    XI_TYPE_OWN(XiDbFilterPipeImp)

public:
    // REQUIRES: input and row group set.
    XiDbFilterPipeImp(const XiDbPipe& input, const XiExpr& condition, const XiDbRowGroup& rowGroup);

    int32_t GetCount() override { return -1; }
    void GetSortOrder(XiDbSortOrder& out) override { input_->GetSortOrder(out); }
    void AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) override {
        input_->AddAttribute(position);
    }
    void First(XiDbRecord& out) override;
    void Next(XiDbRecord& out) override;
    void MakeNullRecord(XiDbRecord& out) override { input_->MakeNullRecord(out); }
    void SetYield(XiDbYield yield) override;
    // "Filter[condition]", then the input.
    void Dump(int32_t depth) override;
    // True when a failing record has only the condition's columns decoded.
    bool ReadsOnlyConditionColumns() const noexcept { return readRow_ >= 0; }
    // True when the condition is one column compared with a literal.
    bool ComparesDirectly() const noexcept { return directCode_ != 0; }

    // The input when the filter tests its records where they lie (an index
    // scan of the condition's table), else null. For a consumer that keeps
    // only where the passing records lie (a range): FirstAt and NextAt do
    // what First and Next do, but answer the scan's list position of the
    // record they would yield (the scan's MakeRecordAt makes it) instead of
    // the record, -1 where they yield end of data. With kJustBefore the
    // caller has made the scan's table's database current and nothing has
    // selected another since (the tests select none), and nothing but its
    // own bookkeeping has run since the FirstAt or NextAt before (the
    // direct test planned for that call's run serves this one too).
    XiDbKFSIndexScanPipeImp* TestedScan() const noexcept { return scan_; }
    int32_t FirstAt();
    int32_t NextAt(XiDbSetSelected selected = XiDbSetSelected::kNo);

private:
    // True when the condition's value is true for the record.
    bool Passes(XiDbRecordImp& record, const XiExprContext& scope);
    // A run's direct test read from the record's bytes: a direct comparison
    // of a plain LongInt column compares the number the record holds with
    // the literal's, without a value decoded.
    struct PeekRun {
        int32_t column = -1;    // the column compared; -1: no such test for the run
        int32_t rowColumns = 0; // the columns of its access row
        int32_t literal = 0;    // the literal's number
    };
    PeekRun PlanPeekRun(const XiExprContext& scope) const;
    // Passes for the record at the scan's list position, tested where it
    // lies without a record made for it; columns are the scan's records'.
    bool PassesAt(int32_t at, const XiDbRecordColumnsImp& columns, const PeekRun& run,
                  const XiExprContext& scope);
    // The condition's value for what the row group holds.
    bool Holds(const XiExprContext& scope);
    // How a test copies the condition's columns, by what the consumer needs.
    XiDbColumnCopy TestCopy() const;
    // The scope the condition is evaluated in.
    XiExprContext ConditionScope();
    // From the record in out on, the first one that passes, else end of data.
    void SkipFailing(XiDbRecord& out);
    // SkipFailing over the scan from its list position at on (-1: the end).
    void SkipFailingAt(int32_t at, XiDbRecord& out);
    // SkipFailingAt answering the passing record's list position (-1: end
    // of data) instead of making the record.
    int32_t PassingFrom(int32_t at, XiDbSetSelected selected);
    // Writes the last record tested whole when the row group holds only its
    // condition's columns.
    void CompleteTested();
    // Sets readRow_ and readColumns_ when the condition reads only columns
    // of one access row through plain operators.
    void PlanConditionColumns();
    // Adds the columns the node reads to readColumns_ (within readRow_);
    // false when the node may read anything else.
    bool CollectColumns(const XiExpr& node);
    // Sets the direct comparison when the condition is one of readRow_'s
    // columns compared with a literal.
    void PlanDirectComparison();
    // The comparison's answer (1 or 0) where both values are LongInt
    // numbers and the condition's evaluation would answer a plain boolean;
    // else -1: the condition is evaluated.
    int32_t CompareDirectly(const XiExprContext& scope) const;

    XiDbPipe input_;
    XiExpr condition_;                 // read as a boolean; empty passes nothing
    XiDbRowGroup rowGroup_;            // through which the condition reads the record
    XiExprContext scope_;              // the kept empty scope of a condition that makes no variables
    int32_t readRow_ = -1;             // the access row the condition reads alone; -1: it may read anything
    std::vector<int32_t> readColumns_; // the columns of readRow_ the condition reads
    int32_t directCode_ = 0;           // the comparison operator of a direct comparison; 0 none
    XiHandle<XiVariableImp> directColumn_; // its column's variable
    XiExpr directLiteral_;                 // its literal
    bool directColumnLeft_ = true;         // the column is the left operand
    XiDbYield yield_ = XiDbYield::kInRowGroup;
    XiDbRecord partial_; // the last record tested while the row group holds only its condition's columns
    // The input when it is an index scan of readRow_'s table: its records
    // are tested where they lie, and a record is made only for one that
    // passes. Then partialAt_ stands for partial_: the scan's list position
    // of that last record tested, -1 none.
    XiDbKFSIndexScanPipeImp* scan_ = nullptr;
    int32_t partialAt_ = -1;
    PeekRun peekRun_;          // the direct test of the last run over the scan
    bool peekPlanned_ = false; // peekRun_ was planned since the yield was last set
};
