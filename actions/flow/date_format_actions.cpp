/*
 * Implements script actions that shift a date-time variable, redefine a database domain at run
 * time and answer the user's regional formats. The first two read keyword properties into
 * expression arrays indexed by an enum, so the keyword tables and the enums must keep the same
 * order. Their Execute evaluates the arguments given and writes the outcome to the target variable
 * or the domain rather than to the result. The regional action reads no arguments; it remembers
 * the text it last answered, and DependsOn compares the current text with that.
 */
#include "actions/flow/date_format_actions.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "actions/flow/action_support.h"
#include "core/date_time.h"
#include "core/expr/expr_node.h"
#include "core/message_text.h"
#include "db/core/domain.h"
#include "db/fileeng/validation.h"
#include "db/rules/validation/picture_rule.h"
#include "db/rules/validation/simple_rules.h"
#include "db/rules/validation/template_rule.h"
#include "runtime/app/context.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/script_messages.h"
#include "xin/regional.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwTarget = 3495;
// The keyword of each AdjustDate part, in the order of its enum.
constexpr XiResKeywordId kPartKeywords[XiCvActionAdjustDateImp::kPartCount] = {
    4009, 4010, 4011, 3440, 3441, 3442, 4012, 4013, 4014, 3443, 3444, 3445};

// DomainAdjust: the top-level keyword of each argument, and the two
// composites that hold the others.
constexpr XiResKeywordId kKwCharRule = 2065;
constexpr XiResKeywordId kKwRangeRule = 2066;
// Where an argument is found: its keyword together with the composite that encloses it. Both must
// match, so a keyword at the wrong level is not taken.
struct Place {
    XiResKeywordId keyword;
    XiResKeywordId inside; // 0: at the top
};
// Indexed by Argument, so a new argument needs its entry at the same position here. For example,
// index 6 is kLetters, read from 2017 inside 2065, and index 15 is kLowerBound, read from 2024
// inside 2066.
constexpr Place kDomainPlaces[XiCvActionDomainAdjustImp::kArgumentCount] = {
    {2011, 0},    {2198, 0},    {2015, 0},    {2081, 0},    {2106, 0},    {2170, 0},    {2017, 2065},
    {2018, 2065}, {2019, 2065}, {2020, 2065}, {2021, 2065}, {2000, 2065}, {2022, 2065}, {2023, 2065},
    {2190, 0},    {2024, 2066}, {2025, 2066}, {2216, 2066}, {2067, 0},    {2068, 0},    {2112, 0}};

// Sums of date parts are formed in 64 bits and held at the 32-bit limits here instead of wrapping:
// 2147483647 + 1 stays 2147483647.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Whole milliseconds of a number of seconds, rounded, so that 2.3 s is
// 2300 ms and not 2299; split by floor division into seconds and the
// milliseconds 0..999 that follow them.
void SplitSeconds(double seconds, int64_t& whole, int64_t& milliseconds) {
    // A second count past a 32-bit field means nothing; it is held there.
    constexpr double kLimit = 2.0e9;
    // NaN and infinity count as 0, because NaN would pass through the clamp and llround has no
    // defined result for it.
    if (!std::isfinite(seconds))
        seconds = 0;
    const int64_t total = std::llround(std::clamp(seconds, -kLimit, kLimit) * 1000.0);
    // Integer division truncates toward zero, so negative totals are rounded down by hand to keep
    // the milliseconds from going negative. For -1.5 s the total is -1500, whole is -(2499 / 1000)
    // = -2 and milliseconds is -1500 + 2000 = 500.
    whole = total >= 0 ? total / 1000 : -((-total + 999) / 1000);
    milliseconds = total - whole * 1000;
}

// The rule joins the rules built so far (alone, into their group, or into
// a new group after them) when it applies to the domain's type; one that
// does not is left out.
void Combine(XiDbValidateDef& rules, const XiDbValidateDef& rule, const XiValueType& type) {
    // Checked before anything is joined, so a rule that does not fit also never causes a group to
    // be made.
    if (!rule->AcceptsType(type))
        return;
    if (rules.IsEmpty()) {
        rules = rule;
    } else if (rules->IsKindOf(XiDbValidateDefGroupImp::TypeId())) {
        static_cast<XiDbValidateDefGroupImp*>(rules.Get())->Add(rule);
    } else {
        // The group starts with the rule built so far and the new one is added after it, so the
        // rules stay in the order in which they were combined.
        auto group = XiMake<XiDbValidateDefGroupImp>(rules);
        group->Add(rule);
        rules = XiDbValidateDef(group);
    }
}

// A creator is not handed the type code it was registered under, so the kind is compiled in as the
// template argument. Nothing is kept from the node.
template <int32_t Kind>
XiResActionImp* CreateSystemFormat(XiResourceImp& reader, const XiResVariableContext&) {
    PassOver(reader);
    return new XiCvActionSystemFormatGetImp(Kind);
}

} // namespace

// --- AdjustDate ----------------------------------------------------------------------

XiCvActionAdjustDateImp::XiCvActionAdjustDateImp(XiResourceImp& reader) {
    ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwTarget) {
            target.Read(reader);
            return true;
        }
        for (int32_t i = 0; i < kPartCount; ++i)
            if (kPartKeywords[i] == id) {
                parts[i].Read(reader);
                // Marks the part as present in the node; Bind takes the mark back when the
                // expression turns out to be unusable.
                given[i] = 1;
                return true;
            }
        return false;
    });
}

void XiCvActionAdjustDateImp::Bind(const XiResVariableContext& context) {
    (void)XiBindStatementArgument(target, context);
    // Afterwards a set flag guarantees a bound, non-empty expression, which Execute relies on when
    // it evaluates the part.
    for (int32_t i = 0; i < kPartCount; ++i)
        if (given[i] && (!XiBindStatementArgument(parts[i], context) || parts[i].IsEmpty()))
            given[i] = 0;
}

ExecuteStatus XiCvActionAdjustDateImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    if (target.IsEmpty() || !target.IsEvaluable())
        return kXiExecuteGoOn;
    XiValue place;
    // What is evaluated is kept in place until the end, because the adjusted date is stored back
    // through it.
    target.Evaluate(place, context, true);
    if (place.IsEmpty())
        return kXiExecuteGoOn;
    XiHandle<XiDateTimeImp> date;
    place.AsDateTime(date);
    XiDateTimeImp& d = *date;

    // The value of a given part; false when it is not given or gives none.
    XiValue value;
    // Evaluates a part when its turn comes and leaves the outcome in the shared value, which the
    // next call overwrites. Each use of value must therefore directly follow the call that
    // returned true.
    const auto part = [&](Part which) {
        if (!given[which])
            return false;
        assert(!parts[which].IsEmpty()); // binding leaves given only the parts that bound
        value = ValueOf(parts[which], context);
        return value.IsSet();
    };
    // Setting comes before adding, so a year set to 2020 with 2 years added gives 2022. Parts may
    // leave their normal range in between, since carrying is left to Normalize at the end.
    if (part(kSetYear))
        d.SetYear(value.AsInt());
    if (part(kSetMonth))
        d.SetMonth(value.AsInt());
    if (part(kSetDay))
        d.SetDay(value.AsInt());
    if (part(kSetHour))
        d.SetHour(value.AsInt());
    if (part(kSetMinute))
        d.SetMinute(value.AsInt());
    int64_t whole = 0, milliseconds = 0;
    if (part(kSetSecond)) {
        SplitSeconds(value.AsDouble(), whole, milliseconds);
        d.SetSecond(Saturate(whole));
        // Setting the second also replaces the milliseconds: setting 30 clears them, setting 2.3
        // makes them 300.
        d.SetMillisecond(Saturate(milliseconds));
    }
    if (part(kAddYears))
        d.SetYear(Saturate(int64_t{d.GetYear()} + value.AsInt()));
    if (part(kAddMonths))
        d.SetMonth(Saturate(int64_t{d.GetMonth()} + value.AsInt()));
    if (part(kAddDays))
        d.SetDay(Saturate(int64_t{d.GetDay()} + value.AsInt()));
    if (part(kAddHours))
        d.SetHour(Saturate(int64_t{d.GetHour()} + value.AsInt()));
    if (part(kAddMinutes))
        d.SetMinute(Saturate(int64_t{d.GetMinute()} + value.AsInt()));
    if (part(kAddSeconds)) {
        SplitSeconds(value.AsDouble(), whole, milliseconds);
        // Seconds and milliseconds are added separately without a carry between them: 700 ms plus
        // 0.5 s leaves 1200 ms for Normalize.
        d.SetSecond(Saturate(d.GetSecond() + whole));
        d.SetMillisecond(Saturate(d.GetMillisecond() + milliseconds));
    }
    // Months added without days keep the day inside the month they reach:
    // January 31 and one month is the last day of February.
    if (given[kAddMonths] && !given[kAddDays] && d.GetDay() > 28) {
        // The month may be outside 1..12 here, so it is reduced by floor division on a zero-based
        // count to find the month really reached. Month 14 gives months = 13, a year shift of 1
        // and month 2; month -1 gives months = -2, a year shift of -1 and month 11. The reduced
        // values serve just to look up the month's length; the date keeps its own month and year
        // for Normalize.
        const int64_t months = int64_t{d.GetMonth()} - 1;
        const int64_t yearShift = months >= 0 ? months / 12 : -((-months + 11) / 12);
        const int32_t month = static_cast<int32_t>(months - yearShift * 12) + 1;
        const int32_t year = Saturate(d.GetYear() + yearShift);
        const int32_t last = XiDateTimeImp::DaysInMonth(month, year);
        // Must happen before Normalize, which would otherwise carry the surplus days into the
        // following month.
        if (d.GetDay() > last)
            d.SetDay(last);
    }
    d.Normalize();
    place.AssignValue(XiValue(date));
    return kXiExecuteGoOn;
}

bool XiCvActionAdjustDateImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionAdjustDateImp>);
}

// --- DomainAdjust --------------------------------------------------------------------

XiCvActionDomainAdjustImp::XiCvActionDomainAdjustImp(XiResourceImp& reader) {
    // The argument of the keyword at its place; false when it has none there.
    const auto readAt = [&](XiResKeywordId id, XiResKeywordId inside) {
        // A linear search on the pair of keyword and enclosing composite; the index found is the
        // Argument whose expression is read.
        for (int32_t i = 0; i < kArgumentCount; ++i)
            if (kDomainPlaces[i].keyword == id && kDomainPlaces[i].inside == inside) {
                arguments[i].Read(reader);
                return true;
            }
        return false;
    };
    ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwCharRule || id == kKwRangeRule) {
            // The inner properties are looked up with the composite's own keyword as their place,
            // which is how 2017 is accepted inside 2065 but not at the top.
            ReadProperties(reader, [&](XiResKeywordId inner) { return readAt(inner, id); });
            return true;
        }
        return readAt(id, 0);
    });
}

void XiCvActionDomainAdjustImp::Bind(const XiResVariableContext& context) {
    // A failed binding does not stop the action; it is the value found at run time that decides
    // whether an argument counts as given.
    for (ActionExpression& argument : arguments)
        (void)XiBindStatementArgument(argument, context);
}

ExecuteStatus XiCvActionDomainAdjustImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    // The name is evaluated first, as nothing else matters without a domain. An empty name ends
    // the action silently, while a name that is not found is noted.
    const XiString name = TextOf(arguments[kName], context);
    if (name.IsEmpty())
        return kXiExecuteGoOn;
    XiDbDomain domain;
    FindDomainOf(domain, context.Get(), name, nullptr);
    if (domain.IsEmpty()) {
        XiString text;
        LookupString(text, kXiMsgUnknownType, name);
        ReportActionNote(kXiErrRunTime, text);
        return kXiExecuteGoOn;
    }
    // All arguments are evaluated before the domain is first changed, and the steps below read
    // these slots repeatedly without evaluating again.
    XiValue values[kArgumentCount];
    for (int32_t i = 0; i < kArgumentCount; ++i)
        values[i] = ValueOf(arguments[i], context);
    const auto given = [&](Argument which) { return values[which].IsSet(); };
    // An argument that is not given reads as false, so leaving out a flag switches it off instead
    // of keeping the domain's earlier setting.
    const auto flag = [&](Argument which) { return given(which) && values[which].AsBoolean(); };

    domain->SetDisplayWidth(given(kDisplayWidth) ? values[kDisplayWidth].AsInt() : -1);
    // The domain keeps its scientific flag as its general format, and its
    // field width as its number, as its definition reader does.
    domain->SetGeneralFormat(flag(kScientific));
    // The numeric settings are written even when they are not given: the display width then
    // becomes -1 and the field width 0.
    domain->SetNumber(given(kFieldWidth) ? values[kFieldWidth].AsInt() : 0);
    domain->SetPictureFlag(flag(kPictureFlag));
    domain->SetInitialValue(values[kValue]);

    const XiValueType type(domain);
    XiDbValidateDef rules;
    // The range runs over neighbouring enum values from kLetters to kCharAccepted2, so the
    // character arguments must stay together in Argument. One set value among them is enough for a
    // character rule.
    const bool anyChar = std::any_of(&values[kLetters], &values[kCharAccepted2] + 1,
                                     [](const XiValue& value) { return value.IsSet(); });
    if (anyChar) {
        auto rule = XiMake<XiDbValidateDefCharImp>();
        rule->SetLetters(flag(kLetters));
        rule->SetDigits(flag(kDigits));
        rule->SetBlank(flag(kBlank));
        rule->SetOther(flag(kOther));
        // Comes after the four single flags and overrides them whichever way it is set: with
        // kLetters true and kAllCharacters false, all four end up false. The extra characters are
        // not affected.
        if (given(kAllCharacters)) {
            const bool all = values[kAllCharacters].AsBoolean();
            rule->SetLetters(all);
            rule->SetDigits(all);
            rule->SetBlank(all);
            rule->SetOther(all);
        }
        if (given(kExtraCharacters))
            rule->SetExtra(values[kExtraCharacters].AsString());
        Combine(rules, XiDbValidateDef(rule), type);
    }
    if (given(kCaseConversion)) {
        // 1 creates the rule with true and 2 with false; other numbers add no conversion rule.
        const int32_t conversion = values[kCaseConversion].AsInt();
        if (conversion == 1 || conversion == 2)
            Combine(rules, XiDbValidateDef(XiMake<XiDbValidateDefCharConvertImp>(conversion == 1)), type);
    }
    // One bound is enough, and a bound that is not given is not set on the rule. kStrict without a
    // bound creates no rule.
    if (given(kLowerBound) || given(kUpperBound)) {
        auto rule = XiMake<XiDbValidateDefRangeImp>(*domain);
        if (given(kLowerBound))
            rule->SetLower(values[kLowerBound]);
        if (given(kUpperBound))
            rule->SetUpper(values[kUpperBound]);
        if (given(kStrict))
            rule->SetStrict(values[kStrict].AsBoolean());
        Combine(rules, XiDbValidateDef(rule), type);
    }
    if (given(kTemplate)) {
        auto rule = XiMake<XiDbValidateDefTemplateImp>();
        // The same value is stored twice, as text and as an expression wrapping the value, so the
        // two agree. The picture rule below is filled in the same way.
        rule->SetTemplateText(values[kTemplate].AsString());
        rule->SetTemplateExpression(XiExpr(static_cast<const XiHandle<XiValueImp>&>(values[kTemplate])));
        Combine(rules, XiDbValidateDef(rule), type);
    }
    if (given(kPicture)) {
        auto rule = XiMake<XiDbValidateDefPictureImp>();
        rule->SetPictureText(values[kPicture].AsString());
        rule->SetPictureExpression(XiExpr(static_cast<const XiHandle<XiValueImp>&>(values[kPicture])));
        Combine(rules, XiDbValidateDef(rule), type);
    }
    if (given(kAllowedTexts)) {
        const XiValue& texts = values[kAllowedTexts];
        const XiValueType& textsType = texts->GetType();
        // Only an array with at least one element makes a rule; a single text or an empty array
        // adds none.
        if (textsType.IsSet() && textsType->GetTypeCode() == kXiTypeArray && texts->GetElementCount() > 0) {
            auto rule = XiMake<XiDbValidateDefStringImp>();
            for (int32_t i = 0; i < texts->GetElementCount(); ++i)
                rule->AddText(XiValue(texts->GetElement(i)).AsString());
            Combine(rules, XiDbValidateDef(rule), type);
        }
    }
    // Set even when no rule was built, so the definition always comes from this run's arguments.
    // The picture flag is derived from the rules only when the argument is absent; a given
    // kPictureFlag, even false, stands.
    domain->SetValidateDef(rules);
    // A picture rule makes the domain a picture domain, as its definition does.
    if (rules.IsSet() && rules->IsPicture() && !given(kPictureFlag))
        domain->SetPictureFlag(true);
    return kXiExecuteGoOn;
}

bool XiCvActionDomainAdjustImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionDomainAdjustImp>);
}

// --- SystemFormatGet -----------------------------------------------------------------

XiCvActionSystemFormatGetImp::XiCvActionSystemFormatGetImp(int32_t kind) : kind_(kind) {
    SetResultType(TypeOf(kXiTypeVarString));
}

// lastText_ is deliberately not copied: it records what this object's own Execute answered, and a
// clone has not answered anything yet.
XiCvActionSystemFormatGetImp::XiCvActionSystemFormatGetImp(const XiCvActionSystemFormatGetImp& other)
    : XiResActionImp(other), kind_(other.kind_) {}

XiString XiCvActionSystemFormatGetImp::ReadText() const {
    const char* text = nullptr;
    switch (kind_) {
    case kCurrency:
        text = XinRegionalCurrencyGet();
        break;
    case kDatePattern:
        text = XinRegionalShortDateGet();
        break;
    case kTimePattern:
        text = XinRegionalTimeFormatGet();
        break;
    default:
        break;
    }
    // An unknown kind or a null from the regional call becomes an empty string, so the string is
    // never built from a null pointer.
    return XiString(text ? text : "");
}

int32_t XiCvActionSystemFormatGetImp::DependsOn(const XiChangedVariableList& list,
                                                const XiExprContext& context, const XiExprContext& lookup) {
    (void)list;
    (void)context;
    (void)lookup;
    // No script variable influences the text, so the change lists are ignored and the regional
    // setting is read afresh. The remembered text is not updated here, so the answer remains 2
    // until Execute runs or the setting returns to the old text.
    return ReadText().Equals(lastText_) ? 0 : 2;
}

ExecuteStatus XiCvActionSystemFormatGetImp::Execute(const XiResVariableContext& context,
                                                    const XiValue& result) {
    (void)context;
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    // Remembered only when there is a result to fill, so lastText_ matches what a caller really
    // received.
    lastText_ = ReadText();
    Answer(result, XiValue(lastText_));
    return kXiExecuteGoOn;
}

bool XiCvActionSystemFormatGetImp::Register(XiResKeywordId typeCode) {
    // The run-time code has to be mapped to a creator instantiated for a constant, so each
    // supported code needs its own case.
    switch (typeCode) {
    case kCurrency:
        return RegisterAction(typeCode, CreateSystemFormat<kCurrency>);
    case kDatePattern:
        return RegisterAction(typeCode, CreateSystemFormat<kDatePattern>);
    case kTimePattern:
        return RegisterAction(typeCode, CreateSystemFormat<kTimePattern>);
    default:
        return false;
    }
}
