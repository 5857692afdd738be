#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The current local date and time as a DateTime. It takes no argument and
// depends on everything: its dependency query answers 2 whatever it is
// asked, so that no caller keeps an earlier result. Always 0.
class XiResActionCurrentDateImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionCurrentDateImp, XiResActionImp)

public:
    // The node is not read.
    explicit XiResActionCurrentDateImp(XiResourceImp& reader);
    XiResActionCurrentDateImp(const XiResActionCurrentDateImp& other) = default;
    ~XiResActionCurrentDateImp() override = default;

    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionCurrentDateImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// The parts of a date that the date-part statement gives; each is also the
// type code it is registered under.
enum XiResDatePart : int32_t {
    kXiDatePartMonth = 1840, // 1 to 12
    kXiDatePartDay = 1841,   // day of the month
    kXiDatePartYear = 1842,
    kXiDatePartWeekday = 1843,   // 0 Sunday to 6 Saturday; 0 for a null date
    kXiDatePartDayOfYear = 1844, // 1 for January 1
};

// One part of the date of its one argument (the statement's own value,
// converted to a date-time), as a LongInt; null without an argument.
// Always 0.
class XiResActionDateInfoImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionDateInfoImp, XiResActionImp)

public:
    // REQUIRES: part is one of XiResDatePart.
    XiResActionDateInfoImp(XiResourceImp& reader, int32_t part);
    XiResActionDateInfoImp(const XiResActionDateInfoImp& other) = default;
    ~XiResActionDateInfoImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionDateInfoImp>(*this); }

    int32_t GetPart() const noexcept { return part_; }
    // Registers the part that the code names (1840 to 1844); false for
    // another code.
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression date_; // the statement's own value
    int32_t part_;          // an XiResDatePart
};
