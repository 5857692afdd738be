/*
 * Implements the report lines that carry no properties: how they are copied, written, prepared and
 * run. A line first goes through Prepare and later, on each pass of the report, through Step.
 * Query Close takes a name off the owner group's list in both phases, while Page Break and Clear
 * Headers share one helper that sends a control line to the consumer and then runs the base step.
 */
#include "report/doc/simple_lines.h"

#include <QBrush>
#include <QFont>

#include "core/defs/node_builder.h"
#include "core/message_text.h"
#include "report/doc/output_line.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"
#include "report/doc/line_group.h"

namespace {

// The keyword of each stored simple line in the text form.
int32_t TextKeywordOf(int32_t kind) {
    // Zero means "no text form". Report Start and Report End fall into the default, and WriteText
    // relies on that to skip them and still report success.
    switch (kind) {
    case kRwLineQueryClose:
        return 5010;
    case kRwLinePageBreak:
        return 5009;
    case kRwLineClearHeaders:
        return 5008;
    default:
        return 0;
    }
}

// Hands a control line of the kind, at the report's nesting level, to the
// consumer; then the base step. The consumer's refusal stops before it.
bool EmitThenStep(XiRwReportLineImp& line, uint32_t kind, const XiHandle<XiRwReportConsumerImp>& consumer,
                  bool (*baseStep)(XiRwReportLineImp&, const XiHandle<XiRwReportConsumerImp>&)) {
    const XiRwReportImp* report = line.GetReport();
    // A line outside any report counts as level 0; otherwise the level is narrowed to the 16 bits
    // that the output line takes.
    const auto level = static_cast<uint16_t>(report ? report->GetCountedLevel() : 0);
    if (!consumer->OutputLine(XiMake<XiRwOutputLineImp>(kind, level, QFont(), QBrush())))
        return false;
    return baseStep(line, consumer);
}

// The qualified call bypasses virtual dispatch. A plain line.Step(consumer) would land in the
// override that called EmitThenStep and recurse without end.
bool BaseStep(XiRwReportLineImp& line, const XiHandle<XiRwReportConsumerImp>& consumer) {
    return line.XiRwReportLineImp::Step(consumer);
}

} // namespace

XiRwReportSimpleImp::XiRwReportSimpleImp(const XiHandle<XiRwReportLineGroupImp>& owner, int32_t kind,
                                         const char*, int32_t flag)
    : XiRwReportLineImp(owner, kind, flag) {}

bool XiRwReportSimpleImp::ReadBinary(std::istream& in) {
    return in.good();
}

bool XiRwReportSimpleImp::WriteBinary(std::ostream& out) const {
    // This succeeds without looking at the stream, so an earlier write failure shows up only at a
    // line that does write.
    if (GetKind() == kRwLineReportStart || GetKind() == kRwLineReportEnd)
        return true;
    // Low byte first, and only the low 16 bits are kept: a kind of 0x0102 would go out as the
    // bytes 02, 01.
    const char bytes[2] = {static_cast<char>(GetKind() & 0xFF), static_cast<char>((GetKind() >> 8) & 0xFF)};
    out.write(bytes, 2);
    return out.good();
}

bool XiRwReportSimpleImp::WriteText(XiResNodeBuilder& builder) const {
    const int32_t keyword = TextKeywordOf(GetKind());
    if (keyword == 0)
        return true;
    return builder.BeginNode(keyword) || builder.AddProperty(keyword, kXiKindNone);
}

// ---- Report Start, Report End ----

XiRwReportBeginImp::XiRwReportBeginImp(const XiHandle<XiRwReportLineGroupImp>& owner)
    : XiRwReportSimpleImp(owner, kRwLineReportStart, "Report Start", 1) {}

// Each concrete line overrides this so that a copy made through a base handle keeps its own type.
void XiRwReportBeginImp::Clone(XiHandle<XiRwReportLineImp>& out) const {
    out = XiMake<XiRwReportBeginImp>(*this);
}

XiRwReportEndImp::XiRwReportEndImp(const XiHandle<XiRwReportLineGroupImp>& owner)
    : XiRwReportSimpleImp(owner, kRwLineReportEnd, "Report End", 0) {}

void XiRwReportEndImp::Clone(XiHandle<XiRwReportLineImp>& out) const {
    out = XiMake<XiRwReportEndImp>(*this);
}

// ---- Query Close ----

XiRwReportQueryCloseImp::XiRwReportQueryCloseImp(const XiHandle<XiRwReportLineGroupImp>& owner)
    : XiRwReportSimpleImp(owner, kRwLineQueryClose, "Query Close", 1) {}

void XiRwReportQueryCloseImp::Clone(XiHandle<XiRwReportLineImp>& out) const {
    out = XiMake<XiRwReportQueryCloseImp>(*this);
}

bool XiRwReportQueryCloseImp::Prepare(const XiHandle<XiRwReportConsumerImp>&,
                                      const XiHandle<XiCvContextImp>&) {
    // The list belongs to the owner group and works as a stack whose last entry is the innermost
    // block: with names A, B, this close removes B and leaves A for the next one.
    XiStringArray& names = GetOwner()->QueryNames();
    if (names.GetCount() == 0) {
        XiString text;
        LookupString(text, kXiRwMsgNothingToClose);
        SetErrorText(text);
        return false;
    }
    names.RemoveAt(names.GetCount() - 1);
    return true;
}

bool XiRwReportQueryCloseImp::Step(const XiHandle<XiRwReportConsumerImp>& consumer) {
    // The block of a query that found no row was skipped; its close feeds
    // the aggregates of that query nothing, as no row was there to feed them.
    bool result = true;
    // This is asked while the query is still on top, before CloseTopQuery. In the rowless case the
    // result stays true, so the query is closed all the same; a failed base step leaves it
    // unclosed.
    if (GetReport()->IsTopQueryRowless())
        ResetIncrementals();
    else
        result = XiRwReportSimpleImp::Step(consumer);
    if (result)
        result = GetReport()->CloseTopQuery(consumer);
    // The name goes even when the step or the close failed. An empty list is no error here, unlike
    // in Prepare.
    XiStringArray& names = GetOwner()->QueryNames();
    if (names.GetCount() > 0)
        names.RemoveAt(names.GetCount() - 1);
    return result;
}

// ---- Page Break, Clear Headers ----

XiRwReportPageBreakImp::XiRwReportPageBreakImp(const XiHandle<XiRwReportLineGroupImp>& owner)
    : XiRwReportSimpleImp(owner, kRwLinePageBreak, "Page Break", 1) {}

void XiRwReportPageBreakImp::Clone(XiHandle<XiRwReportLineImp>& out) const {
    out = XiMake<XiRwReportPageBreakImp>(*this);
}

bool XiRwReportPageBreakImp::Step(const XiHandle<XiRwReportConsumerImp>& consumer) {
    return EmitThenStep(*this, kRwOutPageBreak, consumer, BaseStep);
}

XiRwReportClearHeadersImp::XiRwReportClearHeadersImp(const XiHandle<XiRwReportLineGroupImp>& owner)
    : XiRwReportSimpleImp(owner, kRwLineClearHeaders, "Clear Headers", 1) {}

void XiRwReportClearHeadersImp::Clone(XiHandle<XiRwReportLineImp>& out) const {
    out = XiMake<XiRwReportClearHeadersImp>(*this);
}

bool XiRwReportClearHeadersImp::Step(const XiHandle<XiRwReportConsumerImp>& consumer) {
    return EmitThenStep(*this, kRwOutClearHeaders, consumer, BaseStep);
}
