#pragma once

#include "core/expr/expr_node.h"
#include "db/core/row_group.h"
#include "db/query/pipe.h"

// Passes on the records of its input for which a condition holds. The
// condition names the query's columns through the row group's access rows,
// so each candidate record is first written into the row group and the
// condition is then evaluated in an empty variable scope. After a
// record is yielded the row group holds its values; a record that does not
// pass has been written too and is dropped.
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
    // "Filter[condition]", then the input.
    void Dump(int32_t depth) override;

private:
    // True when the condition's value is true for the record.
    bool Passes(XiDbRecordImp& record, const XiExprContext& scope);
    // From the record in out on, the first one that passes, else end of data.
    void SkipFailing(XiDbRecord& out);

    XiDbPipe input_;
    XiExpr condition_;      // read as a boolean; empty passes nothing
    XiDbRowGroup rowGroup_; // through which the condition reads the record
    XiExprContext scope_;   // the kept empty scope of a condition that makes no variables
};
