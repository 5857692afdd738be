#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/array.h"
#include "core/string.h"
#include "report/doc/report_line.h"
#include "report/expr/report_expression.h"

class XiResourceImp;

// The properties of an Open Section line.
enum SectionProperty : int32_t {
    kRwSectionFilter = 0,
    kRwSectionRequiredChildren = 1,
    kRwSectionNested = 2,
};

// An Open Section line: the lines up to its Query Close form a block that
// runs at most once each time the line steps: when its condition holds and
// each required child (a Query Open line directly inside) has a row. A
// nested section counts as one more level for the output inside it. The
// section reads no table; its name on the group's name list is
// "OpenSection." and its line index.
//
// requiredChildren are plain pointers to lines of the same group, valid
// while the line list is unchanged. GUI thread only.
class XiRwReportSectionOpenImp : public XiRwReportLineImp {
    XI_TYPE_KIND(XiRwReportSectionOpenImp, XiRwReportLineImp)

public:
    // No condition, no required children, nested.
    explicit XiRwReportSectionOpenImp(const XiHandle<XiRwReportLineGroupImp>& owner);
    // The same, then the definition at the reader: the short form (keyword
    // 5011) gives the required children, the composite (5045) its properties.
    XiRwReportSectionOpenImp(const XiHandle<XiRwReportLineGroupImp>& owner, XiResourceImp& reader);
    // The three properties copied; no run state.
    XiRwReportSectionOpenImp(const XiRwReportSectionOpenImp& other);
    ~XiRwReportSectionOpenImp() override;

    [[nodiscard]] bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                               const XiHandle<XiCvContextImp>& context) override;
    [[nodiscard]] bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override;
    void Clone(XiHandle<XiRwReportLineImp>& out) const override;
    [[nodiscard]] bool ReadBinary(std::istream& in) override;
    [[nodiscard]] bool WriteBinary(std::ostream& out) const override;
    [[nodiscard]] bool WriteText(XiResNodeBuilder& builder) const override;
    // Filter and RequiredChildren as strings, Nested as a boolean; empty for
    // another index.
    void GetProperty(XiValue& out, int32_t index) const override;
    void SetProperty(int32_t index, const XiValue& value) override;

    // One property of the composite node; false for another keyword.
    bool ReadProperty(XiResourceImp& reader);
    // True when every required child has a first row (or there is none).
    // The children's queries made here are dropped again.
    bool CheckRequiredChildren(const XiHandle<XiRwReportConsumerImp>& consumer);
    // "OpenSection." and the line's index.
    XiString GetSectionName() const;

    const XiString& GetFilter() const noexcept { return filter_; }
    const XiString& GetRequiredChildrenText() const noexcept { return requiredChildrenText_; }
    bool IsNested() const noexcept { return nested_ != 0; }
    const XiPtrArray& GetRequiredChildren() const noexcept { return requiredChildren_; }
    const XiRwExpr& GetFilterExpression() const noexcept { return filterExpression_; }

private:
    XiString filter_;
    XiRwExpr filterExpression_; // the parsed filter; empty without one
    XiString requiredChildrenText_;
    XiStringArray requiredChildNames_{10};
    XiPtrArray requiredChildren_{10}; // XiRwReportQueryOpenImp of the same group; not counted
    uint8_t nested_ = 1;
};
