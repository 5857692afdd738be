// The filter pipe: records of the input for which a condition holds.

#include "db/query/filter_pipe.h"

#include "core/expr/expr_context.h"
#include "core/xin_services.h"
#include "script/model/variable_context.h"

XiDbFilterPipeImp::XiDbFilterPipeImp(const XiDbPipe& input, const XiExpr& condition,
                                     const XiDbRowGroup& rowGroup)
    : input_(input), condition_(condition), rowGroup_(rowGroup) {
    assert(input.IsSet() && rowGroup.IsSet());
}

bool XiDbFilterPipeImp::Passes(XiDbRecordImp& record, const XiExprContext& scope) {
    record.CopyToRowGroup(*rowGroup_);
    if (condition_.IsEmpty())
        return false;
    XiValue value;
    condition_->Evaluate(value, scope);
    return value.IsSet() && value.AsBoolean();
}

void XiDbFilterPipeImp::SkipFailing(XiDbRecord& out) {
    // A condition that makes no variables leaves its scope empty: one scope
    // serves every record of the pipe, sparing a scope made and freed per
    // record handed on.
    XiExprContext scope = scope_;
    if (scope.IsEmpty()) {
        scope = XiExprContext(XiMake<XiResVariableContextImp>());
        if (condition_.IsSet() && !condition_->ContainsConvertToVariable())
            scope_ = scope;
    }
    while (out.IsSet() && !Passes(*out, scope))
        input_->Next(out);
}

void XiDbFilterPipeImp::First(XiDbRecord& out) {
    input_->First(out);
    SkipFailing(out);
}

void XiDbFilterPipeImp::Next(XiDbRecord& out) {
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
