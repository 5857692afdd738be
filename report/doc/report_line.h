#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"

class XiCvContextImp;
class XiDbRowImp;
class XiDbViewImp;
class XiResourceImp;
class XiResNodeBuilder;
class XiRwReportConsumerImp;
class XiRwReportImp;
class XiRwReportLineGroupImp;

// The kinds of report lines. Kinds 0 and 7 open a block that a Query Close
// ends; no other kind takes part in block matching.
enum ReportLineKind : int32_t {
    kRwLineQueryOpen = 0,
    kRwLineQueryClose = 1,
    kRwLinePageBreak = 2,
    kRwLineClearHeaders = 3,
    kRwLineDetail = 4,
    kRwLineReportStart = 5,
    kRwLineReportEnd = 6,
    kRwLineSectionOpen = 7,
};

// True for the kinds that open a block (Query Open, Open Section).
inline bool XiRwIsOpenKind(int32_t kind) noexcept {
    return kind == kRwLineQueryOpen || kind == kRwLineSectionOpen;
}

// One statement of a report: the base of every run-time report line. It
// holds the line's kind, its editable properties (the columns of one row;
// empty for lines without properties), the text of its last failure and
// the incremental expressions it resets and feeds when it steps.
//
// The line belongs to its group, which holds it through a handle; the line
// points back to the group (and through it to the report) with a plain
// pointer, so the group and the report outlive it. GUI thread only.
class XiRwReportLineImp : public XiImp {
    XI_TYPE_KIND(XiRwReportLineImp, XiImp)

public:
    // The group's pointer is kept, not a reference. flag is 1 for every kind
    // but Report End; nothing reads it.
    XiRwReportLineImp(const XiHandle<XiRwReportLineGroupImp>& owner, int32_t kind, int32_t flag);
    // Same owner, kind and flag; an own copy of the other's property record
    // (the values copied); empty lists and error text.
    XiRwReportLineImp(const XiRwReportLineImp& other);
    ~XiRwReportLineImp() override;
    XiRwReportLineImp& operator=(const XiRwReportLineImp&) = delete;

    // ---- The line's virtual operations, in their order ----

    // Binds the line for a run in the context; false with the error text set.
    [[nodiscard]] virtual bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                                       const XiHandle<XiCvContextImp>& context);
    // Drops the state of a run: empties both expression lists.
    virtual void Clear();
    // One step of the run: resets every expression of the reset list, then
    // feeds every one of the accumulate list, in list order; false stops the run.
    [[nodiscard]] virtual bool Step(const XiHandle<XiRwReportConsumerImp>& consumer);
    // Points the user at the line after a failure: makes its row current in
    // an attached editor window; nothing without one.
    virtual void ShowInEditor(const XiHandle<XiRwReportConsumerImp>& consumer);
    // The name under which expressions address the line's query; empty here.
    virtual void GetQueryName(XiString& out) const;
    // The current row of the line's query; empty here.
    virtual void GetQuery(XiHandleBase& out) const;
    // A new line of the same class and properties in the same group; every
    // concrete class answers one.
    virtual void Clone(XiHandle<XiRwReportLineImp>& out) const;
    // The view the line's query walks; empty here.
    virtual void GetView(XiHandle<XiDbViewImp>& out) const;
    // The context in which the line's expressions are bound: the report's
    // run context here.
    virtual void GetContext(XiHandle<XiCvContextImp>& out) const;
    // The line's payload in the binary report form (the kind code is read
    // by the group); false when it cannot be read.
    [[nodiscard]] virtual bool ReadBinary(std::istream& in) = 0;
    // The kind code and payload; false when the stream failed.
    [[nodiscard]] virtual bool WriteBinary(std::ostream& out) const = 0;
    // The line's node of the text form.
    [[nodiscard]] virtual bool WriteText(XiResNodeBuilder& builder) const = 0;
    // A handle to the value of property index; empty without a property
    // record or for an index outside it.
    virtual void GetProperty(XiValue& out, int32_t index) const;
    // Assigns the value into property index (the value object stays the
    // line's); nothing without a property record.
    virtual void SetProperty(int32_t index, const XiValue& value);

    // ---- Plain operations ----

    int32_t GetKind() const noexcept { return kind_; }
    XiRwReportLineGroupImp* GetOwner() const noexcept { return owner_; }
    // The report of the owning group; null when the group has none.
    XiRwReportImp* GetReport() const noexcept;
    const XiString& GetErrorText() const noexcept { return errorText_; }
    void SetErrorText(const XiString& text) { errorText_ = text; }
    // The line's index in its group; 0 when it is not in the group.
    int16_t IndexInGroup() const;
    const XiHandle<XiDbRowImp>& GetPropertyRecord() const noexcept { return propertyRecord_; }
    XiHandleArray& ResetList() noexcept { return resetList_; }
    XiHandleArray& AccumulateList() noexcept { return accumulateList_; }

protected:
    // Subclasses that have properties make their record themselves.
    void SetPropertyRecord(const XiHandle<XiDbRowImp>& record) { propertyRecord_ = record; }
    // The two halves of the base step.
    void ResetIncrementals();
    void AccumulateIncrementals();

private:
    XiHandle<XiDbRowImp> propertyRecord_; // the editable properties; empty for lines without
    XiRwReportLineGroupImp* owner_;       // the group that holds the line; not counted
    int32_t kind_;                        // ReportLineKind, fixed at construction
    XiString errorText_;                  // message of the last failure
    XiHandleArray resetList_{10};         // expressions this line resets when it steps
    XiHandleArray accumulateList_{10};    // expressions this line feeds when it steps
    int32_t flag_;                        // 0 for Report End, 1 otherwise; not read
};

// A line of kind Detail as the group sees it: columns with widths in
// hundredths of an inch. The Detail line derives from it.
class XiRwColumnsLineImp : public XiRwReportLineImp {
    XI_TYPE_KIND(XiRwColumnsLineImp, XiRwReportLineImp)

public:
    using XiRwReportLineImp::XiRwReportLineImp;

    virtual int16_t GetColumnCount() const = 0;
    // REQUIRES: 0 <= index < GetColumnCount(), for both.
    virtual uint16_t GetColumnWidth(int32_t index) const = 0;
    virtual void SetColumnWidth(int32_t index, uint16_t width) = 0;
};
