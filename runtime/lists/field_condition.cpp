// Query by example: one typed text turned into a condition on one field.
#include "runtime/lists/field_condition.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/date_time.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/values/value.h"
#include "script/reader/text_source_value.h"

namespace {

constexpr const char* kDefaultDatePattern = "YYYY/MM/DD";

XiExpr Literal(const XiValue& value) {
    return XiExpr(XiMake<XiExprValueImp>(value));
}

XiExpr Field(const XiString& name) {
    return XiExpr(XiMake<XiExprIdentifierImp>(name));
}

XiExpr Compare(int32_t op, const XiString& field, const XiExpr& right) {
    return XiExpr(XiMake<XiExprBinaryImp>(op, Field(field), right));
}

void ReportBadText(const XiError& errors, const XiString& text, const XiString& field) {
    if (errors.IsEmpty())
        return;
    XiString message;
    LookupString(message, kXiMsgBadValue, text.c_str(), field.c_str());
    errors->Report(kXiErrRunTime, message);
}

// The day the text names, time part null. False for a text that fits the
// format but names no day (a day beyond its month).
bool ReadDay(XiDateTimeImp& day, const XiString& text, const XiString& format, int32_t typeCode) {
    if (!format.IsEmpty()) {
        if (!day.Parse(text.c_str(), format.c_str())) {
            // A text of the format's shape whose day does not exist in its
            // month would silently filter on another day; a text of another
            // shape stands for today.
            if (day.GetMonth() >= 1 && day.GetMonth() <= 12 &&
                day.GetDay() > XiDateTimeImp::DaysInMonth(day.GetMonth(), day.GetYear()))
                return false;
            day.SetFromTime(std::time(nullptr));
        }
    } else {
        // The time that a date-time text may carry goes with the time part.
        (void)typeCode;
        day.ParseDate(text.c_str());
    }
    day.SetTimeNull(true);
    day.Normalize(true);
    return true;
}

// Whether the whole text (blanks around it aside) is one number.
bool IsNumberText(const XiString& text) {
    const char* p = text.c_str();
    char* end = nullptr;
    std::strtod(p, &end);
    if (end == p)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

XiString DayText(const XiDateTimeImp& day, const XiString& format) {
    XiString pattern = format;
    if (pattern.IsEmpty())
        pattern = XiDateTimeImp::GetDateFormat();
    if (pattern.IsEmpty())
        pattern = XiString(kDefaultDatePattern);
    XiString out;
    day.Format(out, pattern.c_str());
    return out;
}

void DateCondition(XiExpr& out, const XiString& text, const XiFieldConditionOptions& options,
                   const XiString& field, int32_t typeCode, const XiError& errors) {
    XiDateTimeImp day;
    if (!ReadDay(day, text, options.dateFormat, typeCode)) {
        ReportBadText(errors, text, field);
        return;
    }
    const XiString low = DayText(day, options.dateFormat);
    if (typeCode == kXiTypeDate) {
        out = Compare(kXiOpEqual, field, Literal(XiValue(low)));
        return;
    }
    XiDateTimeImp next(day);
    next.AddInPlace(XiDurationImp(1));
    const XiString high = DayText(next, options.dateFormat);
    out = XiExpr(XiMake<XiExprBinaryImp>(kXiOpAnd, Compare(kXiOpGreaterEqual, field, Literal(XiValue(low))),
                                         Compare(kXiOpLess, field, Literal(XiValue(high)))));
}

} // namespace

void MakeFieldCondition(XiExpr& out, const XiString& text, const XiFieldConditionOptions& options,
                        const XiString& fieldName, const XiValueType& fieldType, const XiResScope& context,
                        const XiError& errors) {
    out.Reset();
    // 1. A literal, or an expression the user wrote.
    XiExpr literal;
    if (std::strpbrk(text.c_str(), "=<>\"") == nullptr) {
        literal = Literal(XiValue(text));
    } else {
        XiExpr parsed;
        XiResTextSource source(errors, text, context);
        source.ParseExpression(parsed, 1, fieldName, false);
        if (parsed.IsEmpty() || !parsed->IsConstant()) {
            out = parsed;
            return;
        }
        literal = parsed;
    }
    XiValue value;
    literal->Evaluate(value, XiExprContext(context.Get()));
    XiString valueText;
    if (value.IsSet())
        value.AsString(valueText);

    // 2. The comparison the field's type calls for.
    const int32_t code = fieldType.IsSet() ? fieldType->GetTypeCode() : kXiTypeUnknown;
    switch (code) {
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeFloat:
    case kXiTypeDouble:
    case kXiTypeNumeric: {
        XiValue number(fieldType);
        if (value.IsSet() && !value->IsNull() && value->GetTypeCode() <= kXiTypeVarString &&
            !IsNumberText(valueText)) {
            ReportBadText(errors, valueText, fieldName);
            return;
        }
        // A text the number type refuses would filter on whatever the failed
        // conversion left behind, a value the user never typed.
        if (value.IsEmpty() || value->IsNull() || !ConvertValue(value, number) || number->IsNull()) {
            ReportBadText(errors, valueText, fieldName);
            return;
        }
        out = Compare(kXiOpEqual, fieldName, Literal(number));
        return;
    }
    case kXiTypeDateTime:
    case kXiTypeDate:
        DateCondition(out, valueText, options, fieldName, code, errors);
        return;
    case kXiTypeTime:
        out = Compare(kXiOpEqual, fieldName, Literal(XiValue(valueText)));
        return;
    default: {
        XiString pattern = valueText;
        pattern.AppendText("*");
        out = Compare(options.exact ? kXiOpExactly : kXiOpLike, fieldName, Literal(XiValue(pattern)));
        return;
    }
    }
}
