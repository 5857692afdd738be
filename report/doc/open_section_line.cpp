/*
 * Implements a report line that opens a conditional section, from loading its three properties to
 * opening its scope at run time. Prepare turns the stored text into run state: the required child
 * names become pointers to query lines, and the filter becomes a parsed expression. Step then
 * opens a dummy query carrying that expression, so it must follow a successful Prepare.
 * CheckRequiredChildren probes the pointers Prepare collected. The remaining methods move the same
 * three properties through resource text, binary streams, the property interface and clones.
 */
#include "report/doc/open_section_line.h"

#include <string>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "report/doc/expression_parser.h"
#include "report/doc/line_group.h"
#include "report/doc/query_open_line.h"
#include "report/doc/query_scopes.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"
#include "report/doc/report_queries.h"
#include "report/expr/leaf_nodes.h"

namespace {

// The reader's keyword ids are matched against these, and WriteText passes them to the builder.
// The short form is only read: WriteText writes the composite even when required children are the
// sole property.
enum : int32_t {
    kKwSectionShort = 5011,
    kKwSection = 5045,
    kKwFilter = 5017,
    kKwRequiredChildren = 5020,
    kKwNested = 5055,
};

} // namespace

XiRwReportSectionOpenImp::XiRwReportSectionOpenImp(const XiHandle<XiRwReportLineGroupImp>& owner)
    : XiRwReportLineImp(owner, kRwLineSectionOpen, 1) {}

XiRwReportSectionOpenImp::XiRwReportSectionOpenImp(const XiHandle<XiRwReportLineGroupImp>& owner,
                                                   XiResourceImp& reader)
    : XiRwReportLineImp(owner, kRwLineSectionOpen, 1) {
    IncRef(); // the reader's calls may take handles to the line
    switch (reader.GetKeywordId()) {
    case kKwSectionShort:
        // The short form carries nothing else, so the filter stays empty and nested_ keeps its
        // default of 1.
        requiredChildrenText_ = reader.GetString();
        break;
    case kKwSection:
        if (reader.ExpectComposite())
            while (reader.NextInOrder())
                if (!ReadProperty(reader))
                    reader.ReportUnknownProperty();
        break;
    default:
        break;
    }
    DecRef();
}

// The parsed filter and the child pointers are left out, so a copy needs its own Prepare before it
// can step.
XiRwReportSectionOpenImp::XiRwReportSectionOpenImp(const XiRwReportSectionOpenImp& other)
    : XiRwReportLineImp(other), filter_(other.filter_), requiredChildrenText_(other.requiredChildrenText_),
      nested_(other.nested_) {}

XiRwReportSectionOpenImp::~XiRwReportSectionOpenImp() = default;

bool XiRwReportSectionOpenImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kKwFilter:
        filter_ = reader.GetString();
        return true;
    case kKwRequiredChildren:
        requiredChildrenText_ = reader.GetString();
        return true;
    case kKwNested:
        nested_ = reader.GetBoolean() ? 1 : 0;
        return true;
    default:
        return false;
    }
}

void XiRwReportSectionOpenImp::Clone(XiHandle<XiRwReportLineImp>& out) const {
    out = XiMake<XiRwReportSectionOpenImp>(*this);
}

void XiRwReportSectionOpenImp::GetProperty(XiValue& out, int32_t index) const {
    switch (index) {
    case kRwSectionFilter:
        out = XiValue(filter_);
        break;
    case kRwSectionRequiredChildren:
        out = XiValue(requiredChildrenText_);
        break;
    case kRwSectionNested:
        out = XiValue(nested_ != 0);
        break;
    default:
        out.Reset();
        break;
    }
}

void XiRwReportSectionOpenImp::SetProperty(int32_t index, const XiValue& value) {
    // An empty handle changes nothing, while a null value clears: strings become empty and nested_
    // becomes 0, not its default of 1. A new filter or child list takes effect only at the next
    // Prepare, which rebuilds the parsed state.
    if (value.IsEmpty())
        return;
    const bool null = value->IsNull();
    switch (index) {
    case kRwSectionFilter:
        filter_ = null ? XiString() : value.AsString();
        break;
    case kRwSectionRequiredChildren:
        requiredChildrenText_ = null ? XiString() : value.AsString();
        break;
    case kRwSectionNested:
        nested_ = !null && value.AsBoolean() ? 1 : 0;
        break;
    default:
        break;
    }
}

XiString XiRwReportSectionOpenImp::GetSectionName() const {
    XiString name;
    // The name follows the line's position: at index 4 it is "OpenSection.4", and it changes if
    // lines are inserted or removed above.
    name.Format("OpenSection.%d", static_cast<int32_t>(IndexInGroup()));
    return name;
}

bool XiRwReportSectionOpenImp::Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                                       const XiHandle<XiCvContextImp>&) {
    XiRwReportLineGroupImp& group = *GetOwner();
    XiStringArray& names = group.QueryNames();
    // The section's own name goes on the list before the children are looked up, so a required
    // child of that name is refused as already open.
    names.Append(GetSectionName());
    XiRwSplitNames(requiredChildrenText_, requiredChildNames_);
    // Pointers from an earlier Prepare are dropped first, since the line list may have changed and
    // children would otherwise pile up.
    requiredChildren_.RemoveAll();
    const int32_t here = group.IndexOf(this);
    XiString text;
    for (int32_t n = 0; n < requiredChildNames_.GetCount(); ++n) {
        const XiString& name = requiredChildNames_.At(n);
        if (names.Find(name) >= 0) {
            LookupString(text, kXiRwMsgChildOpen);
            SetErrorText(text);
            return false;
        }
        XiRwReportQueryOpenImp* child = nullptr;
        // A nonzero result is itself the message id of the error text; child is used only when the
        // result is 0.
        if (const int32_t failure = XiRwFindDirectChild(group, here, name, child); failure != 0) {
            LookupString(text, failure);
            SetErrorText(text);
            return false;
        }
        XiRwInsertInLineOrder(requiredChildren_, group, child);
    }
    // Reset before the empty-filter return, so that a filter since removed leaves no old condition
    // behind for Step.
    filterExpression_.Reset();
    if (filter_.IsEmpty())
        return true;
    XiHandle<XiRwReportImp> report;
    group.GetReport(report);
    filterExpression_ = XiRwExprParser::Parse(filter_, report, consumer, static_cast<int16_t>(here));
    if (filterExpression_.IsEmpty()) {
        SetErrorText(XiString("Malformed expression"));
        return false;
    }
    // Parsing can also fail by returning an error expression or one of unknown type. Its own error
    // text is taken before the reset releases it.
    if (filterExpression_.HoldsKind<XiRwExprErrorImp>() || filterExpression_->GetType() == kXiTypeUnknown) {
        SetErrorText(filterExpression_->GetErrorText());
        filterExpression_.Reset();
        return false;
    }
    int32_t position = 0;
    XiString error;
    if (!XiRwBindIncrementals(*this, filterExpression_, position, error)) {
        SetErrorText(error);
        return false;
    }
    return true;
}

bool XiRwReportSectionOpenImp::Step(const XiHandle<XiRwReportConsumerImp>& consumer) {
    GetOwner()->QueryNames().Append(GetSectionName());
    XiRwExpr condition;
    condition.Assign(filterExpression_, true);
    // The section takes a place among the report's open queries although it reads no table. This
    // and the name are in place before the base class steps.
    GetReport()->OpenQuery(XiMake<XiRwQueryDummyImp>(this, condition, nested_ != 0), consumer);
    return XiRwReportLineImp::Step(consumer);
}

bool XiRwReportSectionOpenImp::CheckRequiredChildren(const XiHandle<XiRwReportConsumerImp>& consumer) {
    for (int32_t i = 0; i < requiredChildren_.GetCount(); ++i) {
        auto* child = static_cast<XiRwReportQueryOpenImp*>(requiredChildren_.At(i));
        // Each query lives for one pass of the loop, and the first child without a row ends the
        // check, so later children are not queried.
        const XiHandle<XiRwQueryImp> query = child->MakeQuery(consumer, false);
        if (query.IsEmpty() || !query->Fetch(consumer))
            return false;
    }
    return true;
}

bool XiRwReportSectionOpenImp::ReadBinary(std::istream& in) {
    const XiRwReportImp* report = GetReport();
    // Without a report the newest layout is assumed and all three fields are read. Version 110,
    // for example, holds only the required children; the filter and nested flag then keep their
    // present values.
    const int32_t version = report ? report->GetVersion() : 200;
    if (version >= 105 && !XiRwReadString(in, requiredChildrenText_))
        return false;
    if (version >= 111 && !XiRwReadString(in, filter_))
        return false;
    if (version >= 115) {
        char c;
        if (!in.get(c))
            return false;
        nested_ = c != 0 ? 1 : 0;
    }
    return !in.bad();
}

bool XiRwReportSectionOpenImp::WriteBinary(std::ostream& out) const {
    // ReadBinary does not read these two kind bytes, so its stream must already be past them. The
    // fields after them must keep ReadBinary's order: required children, filter, nested.
    const char kind[2] = {static_cast<char>(kRwLineSectionOpen), 0};
    out.write(kind, 2);
    XiRwWriteString(out, requiredChildrenText_);
    XiRwWriteString(out, filter_);
    out.put(nested_ ? '\1' : '\0');
    return out.good();
}

bool XiRwReportSectionOpenImp::WriteText(XiResNodeBuilder& builder) const {
    if (!builder.BeginNode(kKwSection) && !builder.AddProperty(kKwSection, kXiKindComposite))
        return false;
    auto add = [&](int32_t keyword, XiResPropertyKind kind, const XiValue& value) {
        return (builder.BeginNode(keyword) || builder.AddProperty(keyword, kind)) && builder.SetValue(value);
    };
    bool good = true;
    if (!requiredChildrenText_.IsEmpty())
        good = add(kKwRequiredChildren, kXiKindString, XiValue(requiredChildrenText_));
    if (good && !filter_.IsEmpty())
        good = add(kKwFilter, kXiKindString, XiValue(filter_));
    // Nested is the default, so only false is written; a reader that finds no such property keeps
    // 1.
    if (good && !nested_)
        good = add(kKwNested, kXiKindBoolean, XiValue(false));
    // EndComposite comes first in the condition so that the node is closed even when a property
    // failed to write.
    return builder.EndComposite(kKwSection) && good;
}
