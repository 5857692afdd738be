/*
 * Holds what the lines of a report have in common: a row of properties, two lists of incremental
 * expressions, and plain default answers for a line without a query, view or clone. Each Step
 * resets the expressions of one list and accumulates those of the other. The owning group leads to
 * the report and to the editor; a line without a group answers empty or does nothing there.
 */
#include "report/doc/report_line.h"

#include <cassert>

#include "db/core/row.h"
#include "report/doc/report.h"
#include "report/expr/report_expression.h"
#include "runtime/app/context.h"

namespace {
// The lists hold only expression nodes; the binding of incrementals puts them there.
XiRwExprImp& IncrementalAt(const XiHandleArray& list, int32_t index) {
    const XiHandleBase& element = list.At(index);
    assert(element.HoldsKind<XiRwExprImp>() && "an incremental list holds expression nodes only");
    return *static_cast<XiRwExprImp*>(element.Get());
}
} // namespace

XiRwReportLineImp::XiRwReportLineImp(const XiHandle<XiRwReportLineGroupImp>& owner, int32_t kind,
                                     int32_t flag)
    : owner_(owner.Get()), kind_(kind), flag_(flag) {}

// The copy gets a property row of its own but the same owner. The two incremental lists are not
// copied, so the copy has none until they are bound for it.
XiRwReportLineImp::XiRwReportLineImp(const XiRwReportLineImp& other)
    : XiImp(other), owner_(other.owner_), kind_(other.kind_), flag_(other.flag_) {
    if (other.propertyRecord_.IsEmpty())
        return;
    propertyRecord_ = XiMake<XiDbRowImp>(*other.propertyRecord_);
    propertyRecord_->CopyValuesFrom(*other.propertyRecord_);
}

XiRwReportLineImp::~XiRwReportLineImp() = default;

bool XiRwReportLineImp::Prepare(const XiHandle<XiRwReportConsumerImp>&, const XiHandle<XiCvContextImp>&) {
    return true;
}

// Empties only the incremental lists; the properties stay.
void XiRwReportLineImp::Clear() {
    resetList_.RemoveAll();
    accumulateList_.RemoveAll();
}

bool XiRwReportLineImp::Step(const XiHandle<XiRwReportConsumerImp>&) {
    // The reset has to come first. If an expression in both lists is a sum standing at 40 and this
    // line adds 5, this order gives 5; the other would give 0 and lose the line.
    ResetIncrementals();
    AccumulateIncrementals();
    return true;
}

void XiRwReportLineImp::ResetIncrementals() {
    for (int32_t i = 0; i < resetList_.GetCount(); ++i)
        IncrementalAt(resetList_, i).Reset();
}

void XiRwReportLineImp::AccumulateIncrementals() {
    for (int32_t i = 0; i < accumulateList_.GetCount(); ++i)
        IncrementalAt(accumulateList_, i).Accumulate();
}

void XiRwReportLineImp::ShowInEditor(const XiHandle<XiRwReportConsumerImp>&) {
    if (XiRwLineEditorLink* editor = owner_ ? owner_->GetEditor() : nullptr)
        editor->ShowLine(*this);
}

void XiRwReportLineImp::GetQueryName(XiString& out) const {
    out = XiString();
}

void XiRwReportLineImp::GetQuery(XiHandleBase& out) const {
    out.Reset();
}

void XiRwReportLineImp::Clone(XiHandle<XiRwReportLineImp>& out) const {
    out.Reset();
}

void XiRwReportLineImp::GetView(XiHandle<XiDbViewImp>& out) const {
    out.Reset();
}

void XiRwReportLineImp::GetContext(XiHandle<XiCvContextImp>& out) const {
    XiRwReportImp* report = GetReport();
    if (report)
        out = report->GetRunContext();
    else
        out.Reset();
}

void XiRwReportLineImp::GetProperty(XiValue& out, int32_t index) const {
    const XiDbColumnImp* column = propertyRecord_.IsSet() ? propertyRecord_->ColumnAtOrNull(index) : nullptr;
    if (column)
        out = column->GetValue();
    else
        out.Reset();
}

void XiRwReportLineImp::SetProperty(int32_t index, const XiValue& value) {
    const XiDbColumnImp* column = propertyRecord_.IsSet() ? propertyRecord_->ColumnAtOrNull(index) : nullptr;
    // An empty value is ignored, so a property cannot be emptied this way. An index without a
    // column is ignored as well.
    if (column && value.IsSet())
        column->GetValue()->Assign(value);
}

XiRwReportImp* XiRwReportLineImp::GetReport() const noexcept {
    return owner_ ? owner_->GetReport() : nullptr;
}

int16_t XiRwReportLineImp::IndexInGroup() const {
    // A line that is not found, or has no group, answers 0, the same as the first line.
    const int32_t index = owner_ ? owner_->IndexOf(this) : -1;
    return static_cast<int16_t>(index < 0 ? 0 : index);
}
