#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// AdjustDate: sets and shifts the parts of the target's date-time value.
// Parts to set come first (year, month, day, hour, minute, second), then
// amounts to add (years, months, days, hours, minutes, seconds); months
// added without days keep the day within the new month; the value is then
// normalised (overflow carries into the next larger part) and stored back.
class XiCvActionAdjustDateImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionAdjustDateImp, XiResActionImp)

public:
    // The parts, in the order of their flags and arguments.
    enum Part : int32_t {
        kAddSeconds,
        kAddMinutes,
        kAddHours,
        kAddDays,
        kAddMonths,
        kAddYears,
        kSetSecond,
        kSetMinute,
        kSetHour,
        kSetDay,
        kSetMonth,
        kSetYear,
        kPartCount
    };

    explicit XiCvActionAdjustDateImp(XiResourceImp& reader);
    XiCvActionAdjustDateImp(const XiCvActionAdjustDateImp& other) = default;
    ~XiCvActionAdjustDateImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAdjustDateImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    uint8_t given[kPartCount] = {}; // the node gave the part and it bound
    ActionExpression parts[kPartCount];
    ActionExpression target; // the variable that holds and receives the value
};

// DomainAdjust: redefines a domain of a database at run time: its display
// width, scientific flag, field width, picture flag, held value and its
// validation rules (characters, case, range, template, picture, allowed
// texts), each built from the arguments given; what is not given falls back
// to its default. A domain that is not found is reported (106, 646).
class XiCvActionDomainAdjustImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDomainAdjustImp, XiResActionImp)

public:
    enum Argument : int32_t {
        kName,
        kDisplayWidth,
        kScientific,
        kFieldWidth,
        kPictureFlag,
        kValue,
        kLetters,
        kDigits,
        kBlank,
        kOther,
        kAllCharacters,
        kExtraCharacters,
        kCharAccepted1,
        kCharAccepted2,
        kCaseConversion,
        kLowerBound,
        kUpperBound,
        kStrict,
        kTemplate,
        kPicture,
        kAllowedTexts,
        kArgumentCount
    };

    explicit XiCvActionDomainAdjustImp(XiResourceImp& reader);
    XiCvActionDomainAdjustImp(const XiCvActionDomainAdjustImp& other) = default;
    ~XiCvActionDomainAdjustImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDomainAdjustImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression arguments[kArgumentCount];
};

// SystemFormatGet: the user's regional currency symbol (3188), short-date
// pattern (4000) or time pattern (4001) in this system's pattern letters.
// DependsOn answers 2 once the text differs from the one last returned.
class XiCvActionSystemFormatGetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSystemFormatGetImp, XiResActionImp)

public:
    static constexpr int32_t kCurrency = 3188;
    static constexpr int32_t kDatePattern = 4000;
    static constexpr int32_t kTimePattern = 4001;

    explicit XiCvActionSystemFormatGetImp(int32_t kind);
    // The kind copied; the last text starts empty.
    XiCvActionSystemFormatGetImp(const XiCvActionSystemFormatGetImp& other);
    ~XiCvActionSystemFormatGetImp() override = default;

    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSystemFormatGetImp>(*this); }
    // Registers the creator of the kind under its own code; false for any
    // other code.
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // The regional text of the kind now.
    XiString ReadText() const;
    int32_t GetKind() const noexcept { return kind_; }

private:
    int32_t kind_;
    XiString lastText_; // what the last Execute returned
};
