/*
 * Finds, by scanning a report's lines, the query around a line and the lines that drive an
 * expression's incremental functions. The first function counts blocks backwards within the line's
 * group. The second asks the report for the span of each query name a function uses, reduces the
 * spans to the widest and the narrowest, and registers the function on the lines at their ends.
 */
#include "report/doc/query_scopes.h"

#include "core/array.h"
#include "report/doc/line_group.h"
#include "report/doc/report.h"
#include "report/doc/report_line.h"

XiRwReportLineImp* XiRwFindEnclosingQuery(const XiRwReportLineImp& line) {
    const XiRwReportLineGroupImp* group = line.GetOwner();
    if (!group)
        return nullptr;
    const int32_t index = group->IndexOf(&line);
    int32_t depth = 0;
    for (int32_t i = index - 1; i >= 1; --i) {
        XiRwReportLineImp* other = group->LineAt(i);
        switch (other->GetKind()) {
        case kRwLineQueryOpen:
            if (depth == 0)
                return other;
            --depth;
            break;
        case kRwLineQueryClose:
            ++depth;
            break;
        // A section is ended by a Query Close too, so its open line has to cancel the close
        // already counted; otherwise the query around a finished section would be skipped.
        case kRwLineSectionOpen:
            if (depth >= 1)
                --depth;
            break;
        default:
            break;
        }
    }
    return nullptr;
}

namespace {

bool Fail(XiString& errorText, int32_t& errorPosition, const XiRwExprImp& function, XiString message) {
    errorText = std::move(message);
    errorPosition += function.GetPosition();
    return false;
}

} // namespace

bool XiRwBindIncrementals(XiRwReportLineImp& line, const XiRwExpr& expression, int32_t& errorPosition,
                          XiString& errorText) {
    XiRwReportImp* report = line.GetReport();
    if (!report || expression.IsEmpty())
        return true;
    XiHandleArray functions{4};
    expression.CollectIncrementals(functions);
    const int16_t here = line.IndexInGroup();
    XiRwReportLineGroupImp& group = report->Lines();
    for (int32_t f = 0; f < functions.GetCount(); ++f) {
        auto* function = functions.AtAs<XiRwExprImp>(f);
        XiStringArray names{4};
        function->CollectQueryNames(names);
        XiString message;
        if (names.GetCount() == 0) {
            message.Format("%s() must have a column variable.", function->GetFunctionName().c_str());
            return Fail(errorText, errorPosition, *function, message);
        }
        // This span may be empty, but the loop starts with the same name and returns before either
        // copy is used.
        XiRwLineSpan outer = report->FindQuerySpan(here, names.At(0));
        XiRwLineSpan inner = outer;
        for (int32_t n = 0; n < names.GetCount(); ++n) {
            const XiString& name = names.At(n);
            const XiRwLineSpan span = report->FindQuerySpan(here, name);
            if (span.IsEmpty()) {
                message.Format("No previous query %s.", name.c_str());
                return Fail(errorText, errorPosition, *function, message);
            }
            if (span.StrictlyContains(outer))
                outer = span;
            if (inner.StrictlyContains(span))
                inner = span;
            for (int32_t m = 0; m < names.GetCount(); ++m) {
                const XiString& other = names.At(m);
                if (other.Equals(name))
                    continue;
                const XiRwLineSpan otherSpan = report->FindQuerySpan(here, other);
                if (!otherSpan.Contains(span) && !span.Contains(otherSpan)) {
                    message.Format("Queries on %s and %s must be nested for use with %s().", name.c_str(),
                                   other.c_str(), function->GetFunctionName().c_str());
                    return Fail(errorText, errorPosition, *function, message);
                }
            }
        }
        const XiRwExpr held(function);
        group.LineAt(outer.first)->ResetList().Append(held);
        group.LineAt(inner.last)->AccumulateList().Append(held);
    }
    return true;
}
