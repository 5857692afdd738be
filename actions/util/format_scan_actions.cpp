/*
 * Formats a value by a validation definition, compares the first rows of two row sources, and cuts
 * a text into fields for script variables. The scan is the largest part: its Execute settles how
 * to cut, then for each field in order XiScanNextField takes a piece off the front of the
 * remaining text and Store converts it into the target. The first field that fails ends the scan
 * with false, and after a full pass the remaining text can go back into the input variable.
 */
#include "actions/util/format_scan_actions.h"

#include <cassert>

#include "actions/util/action_reading.h"
#include "core/date_time.h"
#include "core/values/value_type.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

constexpr XiResKeywordId kKwValue = 3022;
constexpr XiResKeywordId kKwFirstRow = 3584;
constexpr XiResKeywordId kKwSecondRow = 3585;
constexpr XiResKeywordId kKwInput = 3055;
constexpr XiResKeywordId kKwSeparator = 3795;
constexpr XiResKeywordId kKwCollapse = 3096;
constexpr XiResKeywordId kKwKeepInput = 3796;
constexpr XiResKeywordId kKwField = 3002;
constexpr XiResKeywordId kKwTarget = 3495;
constexpr XiResKeywordId kKwPattern = 3797;
constexpr XiResKeywordId kKwTrueText = 3798;
constexpr XiResKeywordId kKwFalseText = 3799;
constexpr XiResKeywordId kKwQuoted = 3800;
constexpr XiResKeywordId kKwRequired = 3801;
constexpr XiResKeywordId kKwWidth = 3802;

// The code under which a problem in the format definition is reported.
constexpr int32_t kErrArgument = 101;

// An absent argument reads as an empty text, so callers need no separate test for it.
std::string TextOf(ActionExpression& argument, const XiResVariableContext& context) {
    if (argument.IsEmpty())
        return std::string();
    return XiArgumentText(argument, context).c_str();
}

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text without spaces, tabs, CR and LF at both ends; a quoted field
// also loses the double quotes around it.
std::string Trim(const std::string& text, bool quoted) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsTrimmed(text[first]))
        ++first;
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    std::string out = text.substr(first, last - first);
    // The quotes go after the outer blanks, so blanks inside them survive: a field of space,
    // quote, space, a, quote becomes space, a. The length test keeps a lone quote from counting as
    // both its opening and its closing one.
    if (quoted && out.size() >= 2 && out.front() == '"' && out.back() == '"')
        out = out.substr(1, out.size() - 2);
    return out;
}

bool StartsWith(const std::string& text, size_t at, const std::string& prefix) {
    assert(at <= text.size());
    // An empty prefix must not match: DropSeparators would otherwise advance by 0 and never end.
    // The position may equal the text's length but not pass it, or compare throws.
    return !prefix.empty() && text.compare(at, prefix.size(), prefix) == 0;
}

// Drops the separators that stand at the start of rest.
void DropSeparators(const XiScanCut& cut, std::string& rest) {
    // With "," as separator, ",,b" becomes "b".
    size_t at = 0;
    while (StartsWith(rest, at, cut.separator))
        at += cut.separator.size();
    rest.erase(0, at);
}

size_t FindSeparator(const XiScanCut& cut, const std::string& text, size_t from) {
    // find would report an empty separator at once, at from; npos makes the whole remaining text
    // one field instead.
    return cut.separator.empty() ? std::string::npos : text.find(cut.separator, from);
}

} // namespace

// --- Format -----------------------------------------------------------------------------

XiCvActionFormatImp::XiCvActionFormatImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeVarString));
    IncRef(); // a handle taken and dropped while reading must not free the action
    // Apart from the value, properties belong to the definition, which is built up in definition_
    // as they are read.
    UtilReadProperties(reader, {{kKwValue, &value_}}, [&](XiResKeywordId) {
        return XiDbMakeValidImp::ReadValidateDef(definition_, reader, XiValueType());
    });
    DecRef();
}

void XiCvActionFormatImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&value_});
}

int32_t XiCvActionFormatImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                       const XiExprContext& lookup) {
    // Only the value's expression is asked; the definition takes no part in the answer.
    return value_.DependsOn(list, context, lookup);
}

ExecuteStatus XiCvActionFormatImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    // Without a usable value the result becomes null, whereas a missing definition leaves the
    // result as it was.
    if (!UtilUsable(value_)) {
        XiSetResultNull(result);
        return kXiExecuteGoOn;
    }
    if (definition_.IsEmpty() || result.IsEmpty())
        return kXiExecuteGoOn;
    // Errors of an earlier run are cleared first, so that a code found after Prepare comes from
    // this run.
    const XiError& errors = definition_->GetErrors();
    if (errors.IsSet())
        errors->Clear();
    definition_->Prepare(XiResScope(context.Get()));
    // The problem is only noted; the value is still formatted and delivered.
    if (errors.IsSet() && errors->GetCode() != 0)
        ReportActionNote(kErrArgument, errors->GetMessage());
    XiString text;
    XiDbValidateDefImp::FormatValue(*definition_, text, XiArgumentValue(value_, context));
    XiSetResult(result, XiValue(text));
    return kXiExecuteGoOn;
}

// --- CompareRows ------------------------------------------------------------------------

XiCvActionCompareRowsImp::XiCvActionCompareRowsImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    // The lambda reads the two row sources itself and returns false for an id it does not know.
    UtilReadProperties(reader, {}, [&](XiResKeywordId id) {
        if (id == kKwFirstRow)
            first_.ReadProperty(reader);
        else if (id == kKwSecondRow)
            second_.ReadProperty(reader);
        else
            return false;
        return true;
    });
}

void XiCvActionCompareRowsImp::Bind(const XiResVariableContext& context) {
    first_.Resolve(context.Get(), true);
    second_.Resolve(context.Get(), true);
}

ExecuteStatus XiCvActionCompareRowsImp::Execute(const XiResVariableContext&, const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    XiDbRow first;
    XiDbRow second;
    first_.GetFirstRow(first);
    second_.GetFirstRow(second);
    // A missing row never counts as equal, so two sources without rows also give false.
    XiSetResult(result, XiValue(first.IsSet() && second.IsSet() && first->Compare(*second) == 0));
    return kXiExecuteGoOn;
}

// --- ScanString -------------------------------------------------------------------------

bool XiScanNextField(const XiScanCut& cut, std::string& rest, std::string& field, int32_t width, bool quoted,
                     bool started, bool& emptySeen) {
    // Takes one field off the front of rest. The return value tells whether the field was present,
    // which is not the same as filled: between two separators it is present and empty.
    field.clear();
    if (cut.fixedWidth) {
        if (rest.empty())
            return false;
        // Widths 3 and 2 cut "abcde12" into "abc" and "de" and leave "12". A text that is too
        // short gives a shorter field, and a width below 1 takes nothing.
        const size_t take = std::min(rest.size(), static_cast<size_t>(width > 0 ? width : 0));
        field = rest.substr(0, take);
        rest.erase(0, take);
        return true;
    }
    if (rest.empty()) {
        // Once the text has run out, the first field asked for still counts as present and empty,
        // and later ones as absent. Scanning "a" into three fields gives "a", an empty present
        // field and an absent one. An input that was empty from the start has no present field.
        const bool present = started && !emptySeen;
        emptySeen = true;
        return present;
    }
    // A separator at the front means an empty field. Without collapse "a,,b" gives "a", an empty
    // field and "b"; with collapse the second comma already went with the first, so the fields are
    // "a" and "b".
    if (StartsWith(rest, 0, cut.separator)) {
        rest.erase(0, cut.separator.size());
        if (cut.collapse)
            DropSeparators(cut, rest);
        return true;
    }
    size_t start = 0;
    // Leading spaces are stepped over so that a quote after them is still recognised. This comes
    // after the separator test, so a separator made of a space keeps its meaning.
    while (start < rest.size() && rest[start] == ' ')
        ++start;
    if (quoted && start < rest.size() && rest[start] == '"') {
        const size_t close = rest.find('"', start + 1);
        // Separators between the quotes belong to the field. Without a closing quote the whole
        // remaining text is taken below, opening quote included.
        if (close != std::string::npos) {
            field = rest.substr(start + 1, close - start - 1);
            // Text between the closing quote and the next separator is dropped: for "a"x,b the
            // field is a and the rest is b.
            const size_t separator = FindSeparator(cut, rest, close + 1);
            if (separator == std::string::npos)
                rest.clear();
            else
                rest.erase(0, separator + cut.separator.size());
            return true;
        }
    } else {
        const size_t separator = FindSeparator(cut, rest, start);
        if (separator != std::string::npos) {
            field = rest.substr(start, separator - start);
            rest.erase(0, separator + cut.separator.size());
            if (cut.collapse)
                DropSeparators(cut, rest);
            return true;
        }
    }
    // Reached when no separator follows or a quote is not closed; the field is the last one in the
    // text.
    field = rest;
    rest.clear();
    return true;
}

XiCvActionScanStringImp::XiCvActionScanStringImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    IncRef(); // a handle taken and dropped while reading must not free the action
    UtilReadProperties(reader,
                       {{kKwInput, &input_},
                        {kKwSeparator, &separator_},
                        {kKwCollapse, &collapse_},
                        {kKwKeepInput, &keepInput_}},
                       [&](XiResKeywordId id) {
                           if (id != kKwField)
                               return false;
                           // Each field property opens a nested group with its own ids. The order
                           // in which the groups are read is the order in which the text is cut.
                           auto field = std::make_unique<XiCvScanField>();
                           UtilReadProperties(reader, {{kKwTarget, &field->target},
                                                       {kKwPattern, &field->pattern},
                                                       {kKwTrueText, &field->trueText},
                                                       {kKwFalseText, &field->falseText},
                                                       {kKwQuoted, &field->quoted},
                                                       {kKwRequired, &field->required},
                                                       {kKwWidth, &field->width}});
                           fields_.push_back(std::move(field));
                           return true;
                       });
    DecRef();
}

XiCvActionScanStringImp::XiCvActionScanStringImp(const XiCvActionScanStringImp& other)
    : XiResActionImp(other), separator_(other.separator_), collapse_(other.collapse_),
      keepInput_(other.keepInput_), input_(other.input_) {
    fields_.reserve(other.fields_.size());
    // The fields are held by unique pointers, so each one is copied into an object of its own and
    // the two actions share none.
    for (const auto& field : other.fields_)
        fields_.push_back(std::make_unique<XiCvScanField>(*field));
}

void XiCvActionScanStringImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&separator_, &collapse_, &keepInput_});
    (void)XiBindStatementArgument(input_, context);
    for (const auto& f : fields_)
        UtilBindPresent(context, {&f->target, &f->pattern, &f->trueText, &f->falseText, &f->quoted,
                                  &f->required, &f->width});
}

bool XiCvActionScanStringImp::Store(XiCvScanField& field, const std::string& raw, bool present,
                                    const XiResVariableContext& context) {
    // With fixed widths the cutting ignores quotes and counts them as characters, so here is the
    // only place they are removed.
    const std::string text = Trim(raw, UtilFlag(field.quoted, context));
    const bool hasTarget = !field.target.IsEmpty();
    if (text.empty()) {
        if (hasTarget) {
            XiValue target = XiArgumentValue(field.target, context);
            if (target.IsEmpty())
                return false;
            // An empty field sets its target to null, so no value from an earlier scan remains.
            target->SetNull(true);
        }
        // The required flag concerns absent fields only: in "a,,c" the middle field passes even
        // when required.
        return present || !UtilFlag(field.required, context);
    }
    const std::string pattern = TextOf(field.pattern, context);
    auto parse = [&](XiHandle<XiDateTimeImp>& out) {
        out = XiMake<XiDateTimeImp>();
        return out->Parse(text.c_str(), pattern.c_str());
    };
    XiValue value;
    if (!hasTarget) {
        // A field without a target is skipped over in the text, but with a pattern it must still
        // parse as a date, so it can serve as a check. The parsed value is thrown away.
        XiHandle<XiDateTimeImp> ignored;
        return pattern.empty() || parse(ignored);
    }
    // The true and false texts go before the pattern and must equal the trimmed text exactly,
    // letter case included: with a true text of "Y", "y" is not taken here.
    if (!field.trueText.IsEmpty() && text == TextOf(field.trueText, context)) {
        value = XiValue(true);
    } else if (!field.falseText.IsEmpty() && text == TextOf(field.falseText, context)) {
        value = XiValue(false);
    } else if (pattern.empty()) {
        value = XiValue(text.c_str());
    } else {
        XiHandle<XiDateTimeImp> moment;
        if (!parse(moment))
            return false;
        value = XiValue(moment);
    }
    XiValue target = XiArgumentValue(field.target, context);
    // A value the target does not accept makes the field fail, and with it the whole scan.
    return target.IsSet() && value->AssignTo(target);
}

ExecuteStatus XiCvActionScanStringImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiValidateFocus(context);
    std::string rest = TextOf(input_, context);
    // Noted before the cutting begins, because rest shrinks with each field and would later look
    // like an empty input.
    const bool started = !rest.empty();
    XiScanCut cut;
    if (!separator_.IsEmpty()) {
        cut.separator = TextOf(separator_, context);
    } else {
        // Without a separator argument, fixed widths apply only if each field has a width of at
        // least 1. A single field without one switches the whole scan to commas.
        cut.fixedWidth = true;
        for (const auto& field : fields_)
            if (field->width.IsEmpty() || XiArgumentLong(field->width, context) < 1)
                cut.fixedWidth = false;
        if (!cut.fixedWidth)
            cut.separator = ",";
    }
    cut.collapse = UtilUsable(collapse_) && XiEvaluateCondition(collapse_, context);
    bool emptySeen = false;
    std::string text;
    for (const auto& field : fields_) {
        const int32_t width = cut.fixedWidth ? XiArgumentLong(field->width, context) : 0;
        const bool quoted = !cut.fixedWidth && UtilFlag(field->quoted, context);
        const bool present = XiScanNextField(cut, rest, text, width, quoted, started, emptySeen);
        // Targets of the fields before the failing one keep their new values, and the input
        // variable is not shortened.
        if (!Store(*field, text, present, context)) {
            XiSetResult(result, XiValue(false));
            return kXiExecuteGoOn;
        }
    }
    // Writing back the remainder lets the next scan go on from there: after two fields of "a,b,c"
    // the input holds "c".
    if (!UtilFlag(keepInput_, context) && !input_.IsEmpty())
        XiSetOutput(input_, context, XiValue(rest.c_str()));
    XiSetResult(result, XiValue(true));
    return kXiExecuteGoOn;
}

// --- Registration -----------------------------------------------------------------------

UTIL_REGISTER(XiCvActionFormatImp)
UTIL_REGISTER(XiCvActionCompareRowsImp)
UTIL_REGISTER(XiCvActionScanStringImp)
