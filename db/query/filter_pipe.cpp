// The filter pipe: records of the input for which a condition holds.

#include "db/query/filter_pipe.h"

#include <algorithm>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_context.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_unary.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "core/xin_services.h"
#include "db/core/column_expr.h"
#include "db/query/index_scan_pipe.h"
#include "db/query/record.h"
#include "script/model/variable_context.h"

namespace {

// Operators that only compute with their operands' values: arithmetic,
// comparisons and logic, none that assigns, calls or reaches a member.
bool IsPlainBinary(int32_t code) {
    return code >= kXiOpMultiply && code <= kXiOpOr;
}
bool IsPlainUnary(int32_t code) {
    return code >= kXiOpUnaryPlus && code <= kXiOpComplement;
}

// The variable a node over a column reads; empty for any other node.
XiHandle<XiVariableImp> ColumnVariableOf(const XiExprImp& node) {
    if (node.ClassId() == XiDbColumnExprImp::StaticTypeId())
        return static_cast<const XiDbColumnExprImp&>(node).GetBoundVariable();
    if (node.ClassId() == XiExprVariableImp::StaticTypeId()) {
        const auto& variable = static_cast<const XiExprVariableImp&>(node);
        if (variable.GetKind() == XiExprVariableImp::kPlain)
            return variable.GetVariableHandle();
    }
    return XiHandle<XiVariableImp>();
}

// The answer (1 or 0) of comparison operator code for two LongInt numbers.
int32_t CompareLongInts(int32_t code, int32_t a, int32_t b) {
    switch (code) {
    case kXiOpLessEqual:
        return a <= b;
    case kXiOpGreaterEqual:
        return a >= b;
    case kXiOpLess:
        return a < b;
    case kXiOpGreater:
        return a > b;
    case kXiOpEqual:
        return a == b;
    default:
        return a != b;
    }
}

} // namespace

XiDbFilterPipeImp::XiDbFilterPipeImp(const XiDbPipe& input, const XiExpr& condition,
                                     const XiDbRowGroup& rowGroup)
    : input_(input), condition_(condition), rowGroup_(rowGroup) {
    assert(input.IsSet() && rowGroup.IsSet());
    PlanConditionColumns();
    if (readRow_ >= 0 && input_->ClassId() == XiDbKFSIndexScanPipeImp::StaticTypeId()) {
        auto* scan = static_cast<XiDbKFSIndexScanPipeImp*>(input_.Get());
        if (scan->GetRowIndex() == readRow_)
            scan_ = scan;
    }
}

void XiDbFilterPipeImp::PlanConditionColumns() {
    readRow_ = -1;
    readColumns_.clear();
    if (condition_.IsEmpty() || !CollectColumns(condition_) || readRow_ < 0) {
        readRow_ = -1;
        readColumns_.clear();
    }
    PlanDirectComparison();
}

void XiDbFilterPipeImp::PlanDirectComparison() {
    directCode_ = 0;
    if (readRow_ < 0 || condition_->ClassId() != XiExprBinaryImp::StaticTypeId())
        return;
    const int32_t code = condition_->GetOperatorCode();
    if (code < kXiOpLessEqual || code > kXiOpNotEqual)
        return;
    XiExpr left, right;
    condition_->GetChild(left, 0);
    condition_->GetChild(right, 1);
    if (left.IsEmpty() || right.IsEmpty())
        return;
    const bool columnLeft = right->ClassId() == XiExprValueImp::StaticTypeId();
    const XiExpr& literal = columnLeft ? right : left;
    if (literal->ClassId() != XiExprValueImp::StaticTypeId())
        return;
    directColumn_ = ColumnVariableOf(*(columnLeft ? left : right).Get());
    if (directColumn_.IsEmpty())
        return;
    directLiteral_ = literal;
    directColumnLeft_ = columnLeft;
    directCode_ = code;
}

int32_t XiDbFilterPipeImp::CompareDirectly(const XiExprContext& scope) const {
    // What the evaluation checks before it compares: a condition that may
    // convert into a variable, or whose result is not a plain boolean, is
    // evaluated.
    if (condition_->ContainsConvertToVariable() || condition_->GetTypeCode() != kXiTypeBoolean)
        return -1;
    XiValue literal;
    directLiteral_->Evaluate(literal, scope);
    const XiValue& column = directColumn_->GetValueHandle();
    int32_t a = 0, b = 0;
    if (literal.IsEmpty() || column.IsEmpty() || !(directColumnLeft_ ? column : literal)->PeekLongInt(a) ||
        !(directColumnLeft_ ? literal : column)->PeekLongInt(b))
        return -1;
    return CompareLongInts(directCode_, a, b);
}

XiDbFilterPipeImp::PeekRun XiDbFilterPipeImp::PlanPeekRun(const XiExprContext& scope) const {
    // A failing record's column is read by nothing but the test: the row
    // group is written whole by the record that ends the run (a passing one,
    // or the last tested at end of data) or when it is due (CompleteTested).
    PeekRun run;
    if (!scan_ || directCode_ == 0 || readColumns_.size() != 1 || condition_->ContainsConvertToVariable() ||
        condition_->GetTypeCode() != kXiTypeBoolean)
        return run;
    // The literal and the column's value object are the run's: the test
    // reads nothing else and changes neither. A column whose value is not
    // the variable's own LongInt takes the ordinary copy.
    XiValue literal;
    directLiteral_->Evaluate(literal, scope);
    const XiValue& value = directColumn_->GetValueHandle();
    const XiDbRowImp* row = readRow_ < rowGroup_->GetAccessRowCount()
                                ? rowGroup_->AccessRowAt(readRow_)->GetRow().Get()
                                : nullptr;
    const int32_t column = readColumns_.front();
    if (literal.IsEmpty() || !literal->PeekLongInt(run.literal) || value.IsEmpty() ||
        value->GetTypeCode() != kXiTypeLongInt || !row || column >= row->GetColumnCount() ||
        row->ColumnAt(column)->GetValue().Get() != value.Get())
        return run;
    run.column = column;
    run.rowColumns = row->GetColumnCount();
    return run;
}

bool XiDbFilterPipeImp::CollectColumns(const XiExpr& node) {
    if (node.IsEmpty())
        return false;
    const XiTypeId kind = node->ClassId();
    if (kind == XiExprValueImp::StaticTypeId())
        return true;
    XiExpr child;
    if (kind == XiExprBinaryImp::StaticTypeId() && IsPlainBinary(node->GetOperatorCode())) {
        node->GetChild(child, 0);
        if (!CollectColumns(child))
            return false;
        node->GetChild(child, 1);
        return CollectColumns(child);
    }
    if (kind == XiExprUnaryImp::StaticTypeId() && IsPlainUnary(node->GetOperatorCode())) {
        node->GetChild(child, 0);
        return CollectColumns(child);
    }
    const XiHandle<XiVariableImp> variable = ColumnVariableOf(*node.Get());
    if (variable.IsEmpty())
        return false;
    for (int32_t r = 0; r < rowGroup_->GetAccessRowCount(); ++r) {
        const XiDbRow& row = rowGroup_->AccessRowAt(r)->GetRow();
        for (int32_t c = 0; row.IsSet() && c < row->GetColumnCount(); ++c) {
            if (row->ColumnAt(c)->GetVariable().Get() != variable.Get())
                continue;
            if (readRow_ >= 0 && readRow_ != r)
                return false;
            readRow_ = r;
            if (std::find(readColumns_.begin(), readColumns_.end(), c) == readColumns_.end())
                readColumns_.push_back(c);
            return true;
        }
    }
    return false; // a variable of no access row: another record may change it
}

XiDbColumnCopy XiDbFilterPipeImp::TestCopy() const {
    return yield_ == XiDbYield::kRecordOnly ? XiDbColumnCopy::kListedOnly : XiDbColumnCopy::kCompletable;
}

bool XiDbFilterPipeImp::Holds(const XiExprContext& scope) {
    if (condition_.IsEmpty())
        return false;
    if (const int32_t direct = directCode_ != 0 ? CompareDirectly(scope) : -1; direct >= 0)
        return direct == 1;
    XiValue value;
    condition_->Evaluate(value, scope);
    return value.IsSet() && value.AsBoolean();
}

bool XiDbFilterPipeImp::Passes(XiDbRecordImp& record, const XiExprContext& scope) {
    if (readRow_ < 0)
        record.CopyToRowGroup(*rowGroup_);
    else
        record.CopyColumnsToRowGroup(*rowGroup_, readRow_, readColumns_, TestCopy());
    const bool passes = Holds(scope);
    if (passes && readRow_ >= 0 && yield_ == XiDbYield::kInRowGroup)
        record.CompleteRowGroup(*rowGroup_);
    return passes;
}

bool XiDbFilterPipeImp::PassesAt(int32_t at, const XiDbRecordColumnsImp& columns, const PeekRun& run,
                                 const XiExprContext& scope) {
    assert(scan_);
    const uint32_t number = scan_->RecordNumberAt(at);
    if (int32_t n = 0;
        run.column >= 0 && XiDbKFSRecordImp::PeekLongIntAt(number, columns, run.column, run.rowColumns, n,
                                                           XiDbSetSelected::kJustBefore)) {
        const bool passes = CompareLongInts(directCode_, directColumnLeft_ ? n : run.literal,
                                            directColumnLeft_ ? run.literal : n) == 1;
        if (passes && yield_ == XiDbYield::kInRowGroup)
            (void)XiDbKFSRecordImp::CopyUnloadedToRowGroup(number, columns, *rowGroup_,
                                                           XiDbSetSelected::kJustBefore);
        return passes;
    }
    XiDbKFSRecordImp::CopyUnloadedColumnsToRowGroup(number, columns, *rowGroup_, readColumns_, TestCopy(),
                                                    XiDbSetSelected::kJustBefore);
    const bool passes = Holds(scope);
    if (passes && yield_ == XiDbYield::kInRowGroup)
        XiDbKFSRecordImp::CompleteUnloadedRowGroup(number, columns, *rowGroup_, XiDbSetSelected::kJustBefore);
    return passes;
}

void XiDbFilterPipeImp::CompleteTested() {
    if (partialAt_ >= 0) {
        assert(scan_);
        // The scan's list stays as it was made: the position still names
        // the record tested.
        (void)XiDbKFSRecordImp::CopyUnloadedToRowGroup(scan_->RecordNumberAt(partialAt_), *scan_->Columns(),
                                                       *rowGroup_);
        partialAt_ = -1;
        return;
    }
    if (partial_.IsEmpty())
        return;
    // The input may have read others since: the record is written again.
    partial_->CopyToRowGroup(*rowGroup_);
    partial_.Reset();
}

void XiDbFilterPipeImp::SetYield(XiDbYield yield) {
    yield_ = yield;
    peekPlanned_ = false;
    if (yield == XiDbYield::kInRowGroup)
        CompleteTested();
}

XiExprContext XiDbFilterPipeImp::ConditionScope() {
    // A condition that makes no variables leaves its scope empty: one scope
    // serves every record of the pipe, sparing a scope made and freed per
    // record handed on.
    XiExprContext scope = scope_;
    if (scope.IsEmpty()) {
        scope = XiExprContext(XiMake<XiResVariableContextImp>());
        if (condition_.IsSet() && !condition_->ContainsConvertToVariable())
            scope_ = scope;
    }
    return scope;
}

void XiDbFilterPipeImp::SkipFailing(XiDbRecord& out) {
    const XiExprContext scope = ConditionScope();
    while (out.IsSet()) {
        const bool passes = Passes(*out, scope);
        // The row group keeps the last record tested, whole: one that holds
        // only the condition's columns is written whole at end of data.
        if (readRow_ >= 0)
            partial_ = passes && yield_ == XiDbYield::kInRowGroup ? XiDbRecord() : out;
        if (passes)
            return;
        input_->Next(out);
    }
    CompleteTested();
}

int32_t XiDbFilterPipeImp::PassingFrom(int32_t at, XiDbSetSelected selected) {
    assert(scan_);
    const XiExprContext scope = ConditionScope();
    // The condition computes with the record's values and literals only,
    // which selects no other database: one selection serves the run.
    if (selected == XiDbSetSelected::kNo)
        scan_->SelectTable();
    partial_.Reset();
    // The records' column list and the direct test are the same for every
    // record of the run: the walk makes nothing and changes no value.
    const XiDbRecordColumnsImp& columns = *scan_->Columns();
    if (selected == XiDbSetSelected::kNo || !peekPlanned_) {
        peekRun_ = PlanPeekRun(scope);
        peekPlanned_ = true;
    }
    for (; at >= 0; at = scan_->StepForward()) {
        const bool passes = PassesAt(at, columns, peekRun_, scope);
        partialAt_ = passes && yield_ == XiDbYield::kInRowGroup ? -1 : at;
        if (passes)
            return at;
    }
    CompleteTested();
    return -1;
}

void XiDbFilterPipeImp::SkipFailingAt(int32_t at, XiDbRecord& out) {
    const int32_t passing = PassingFrom(at, XiDbSetSelected::kNo);
    if (passing >= 0)
        scan_->MakeRecordAt(out, passing);
    else
        out.Reset();
}

int32_t XiDbFilterPipeImp::FirstAt() {
    assert(scan_);
    return PassingFrom(scan_->StartWalk() ? scan_->StepForward() : -1, XiDbSetSelected::kNo);
}

int32_t XiDbFilterPipeImp::NextAt(XiDbSetSelected selected) {
    assert(scan_);
    return PassingFrom(scan_->StepForward(), selected);
}

void XiDbFilterPipeImp::First(XiDbRecord& out) {
    if (scan_)
        return SkipFailingAt(scan_->StartWalk() ? scan_->StepForward() : -1, out);
    input_->First(out);
    SkipFailing(out);
}

void XiDbFilterPipeImp::Next(XiDbRecord& out) {
    if (scan_)
        return SkipFailingAt(scan_->StepForward(), out);
    input_->Next(out);
    SkipFailing(out);
}

void XiDbFilterPipeImp::Dump(int32_t depth) {
    XiString text;
    if (condition_.IsSet())
        condition_->ToText(text, XiExprTextInfo(new XiExprTextInfoImp(0, true)));
    XinDebugLog("%sFilter[%s]", XiDbPipeIndent(depth).c_str(), text.c_str());
    input_->Dump(depth + 1);
}
