/*
 * Implements four kinds of rule for an edited field: which characters may occur, conversion to one
 * case, a numeric range and a list of allowed texts. Each definition takes its settings from a
 * resource or from setters and then answers calls from outside: FilterKey for a typed key,
 * CheckText for the text in the control, CheckValue for a value, and SetValue or AdjustValue to
 * put text into the control. The definitions keep no state about the entry. Some checks also
 * write: case conversion and a range that is not strict change the value they are given.
 */
#include "db/rules/validation/simple_rules.h"

#include "core/message_text.h"
#include "db/rules/validation/character_class.h"
#include "db/rules/validation/mask_expression.h"
#include "platform/os/collation.h"

namespace {

enum : int32_t {
    kKwLetters = 2017,
    kKwDigits = 2018,
    kKwBlank = 2019,
    kKwOther = 2020,
    kKwExtra = 2189,
    kKwUpper = 2022,
    kKwLower = 2023,
    kKwLowerBound = 2024,
    kKwUpperBound = 2025,
    kKwStrict = 2216,
    kKwAllowedText = 2000,
};

// An empty type counts as text, so a rule is not turned down where no type is known.
bool IsTextType(const XiValueType& type) {
    if (type.IsEmpty())
        return true;
    const int32_t code = type->GetTypeCode();
    return code == kXiTypeString || code == kXiTypeVarString;
}

// An unset value gives the empty text, so callers can convert without testing the handle first.
XiString TextOf(const XiValue& value) {
    XiString text;
    if (value.IsSet())
        value->ToString(text);
    return text;
}

const char* YesNo(uint8_t flag) {
    return flag ? "Y" : "N";
}

} // namespace

// --- allowed characters ---------------------------------------------------

XiDbValidateDefCharImp::XiDbValidateDefCharImp(XiResourceImp& reader) {
    // Without a composite the switches keep their defaults, which allow no printable character.
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kKwLetters:
            SetLetters(reader.GetBoolean());
            break;
        case kKwDigits:
            SetDigits(reader.GetBoolean());
            break;
        case kKwBlank:
            SetBlank(reader.GetBoolean());
            break;
        case kKwOther:
            SetOther(reader.GetBoolean());
            break;
        case kKwExtra:
            extra_ = reader.GetString();
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
}

// With digits_ on, the other switches off and "-" in extra_, the text "-12" passes ('-' through
// extra_, the digits through digits_), while "1a" stops at the 'a'.
bool XiDbValidateDefCharImp::Allows(int32_t code) const noexcept {
    // Control keys such as backspace have to get through FilterKey, so these codes pass before a
    // switch is read.
    if (code >= 256 || !xivalid::IsPrintable(code))
        return true;
    // Tested before the classes, so that a character listed here passes even when the switch of
    // its class is off.
    for (int32_t i = 0; i < extra_.GetLength(); ++i)
        if (xivalid::CodeOf(extra_[i]) == code)
            return true;
    if (xivalid::IsLetter(code))
        return letters_ != 0;
    if (xivalid::IsDigit(code))
        return digits_ != 0;
    if (code == ' ')
        return blank_ != 0;
    // What is left is printable but neither letter, digit nor blank, for example '%'.
    return other_ != 0;
}

// The flags come in the order letters, digits, blank, other: with letters and digits on and "-" as
// extra the text is "CharValidate YYNN -".
void XiDbValidateDefCharImp::GetDescription(XiString& out) const {
    out = XiString("CharValidate ");
    out += YesNo(letters_);
    out += YesNo(digits_);
    out += YesNo(blank_);
    out += YesNo(other_);
    out += ' ';
    out += extra_;
}

bool XiDbValidateDefCharImp::AcceptsType(const XiValueType& type) const {
    return IsTextType(type);
}

// Stops at the first refused character and reports it together with the whole text. An unset or
// null value has nothing to check and passes.
bool XiDbValidateDefCharImp::CheckValue(const XiValue& value) const {
    if (value.IsEmpty() || value->IsNull())
        return true;
    const XiString text = TextOf(value);
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const int32_t code = xivalid::CodeOf(text[i]);
        if (!Allows(code)) {
            Fail(kXiMsgRefusedValueCharacter, code, text);
            return false;
        }
    }
    return true;
}

// Refused characters are dropped without a message, so the control can show less than the value
// holds: with only letters allowed, "A1B" appears as "AB".
void XiDbValidateDefCharImp::SetValue(XiDbValidateImp& validator, const XiValue& value) {
    const XiString text = TextOf(value);
    XiString kept;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        if (Allows(xivalid::CodeOf(text[i])))
            kept += text[i];
    validator.Control().SetText(kept);
}

bool XiDbValidateDefCharImp::FilterKey(XiDbValidateImp&, uint8_t, int32_t& key) {
    return Allows(key);
}

bool XiDbValidateDefCharImp::CheckText(XiDbValidateImp& validator) {
    const XiString text = validator.Control().GetText();
    for (int32_t i = 0; i < text.GetLength(); ++i)
        if (!Allows(xivalid::CodeOf(text[i]))) {
            // The message shows the character as the signed code it had.
            Fail(kXiMsgRefusedCharacter, static_cast<int32_t>(static_cast<signed char>(text[i])));
            return false;
        }
    return true;
}

// --- case conversion ------------------------------------------------------

XiDbValidateDefCharConvertImp::XiDbValidateDefCharConvertImp(XiResourceImp& reader) : upper_(1) {
    // upper_ is already 1 here, so after a bad keyword has been reported the rule still converts
    // to upper case.
    const int32_t keyword = reader.GetKeyword();
    if (keyword == kKwUpper)
        upper_ = 1;
    else if (keyword == kKwLower)
        upper_ = 0;
    else
        reader.ReportBadValue();
}

// Control keys and codes of 256 or more come back unchanged, which lets FilterKey pass every key
// through here.
int32_t XiDbValidateDefCharConvertImp::Convert(int32_t code) const noexcept {
    if (code >= 256 || !xivalid::IsPrintable(code))
        return code;
    return upper_ ? xivalid::ToUpper(code) : xivalid::ToLower(code);
}

XiString XiDbValidateDefCharConvertImp::ConvertText(const XiString& text) const {
    XiString out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(Convert(xivalid::CodeOf(text[i])));
    return out;
}

void XiDbValidateDefCharConvertImp::GetDescription(XiString& out) const {
    out = XiString("CharConvert ");
    out += YesNo(upper_);
}

bool XiDbValidateDefCharConvertImp::AcceptsType(const XiValueType& type) const {
    return IsTextType(type);
}

// This check never fails; its work is to rewrite the value in the chosen case. The assignment goes
// through a copy of the handle because the parameter is const.
bool XiDbValidateDefCharConvertImp::CheckValue(const XiValue& value) const {
    if (value.IsSet() && !value->IsNull())
        XiValue(value).AssignValue(XiValue(ConvertText(TextOf(value))));
    return true;
}

// Converts only the text shown; the value is not written here.
void XiDbValidateDefCharConvertImp::SetValue(XiDbValidateImp& validator, const XiValue& value) {
    validator.Control().SetText(ConvertText(TextOf(value)));
}

bool XiDbValidateDefCharConvertImp::FilterKey(XiDbValidateImp&, uint8_t, int32_t& key) {
    key = Convert(key);
    return true;
}

bool XiDbValidateDefCharConvertImp::CheckText(XiDbValidateImp&) {
    // Every key passes the conversion, so every text does.
    return true;
}

// --- ranges ---------------------------------------------------------------

XiDbValidateDefRangeImp::XiDbValidateDefRangeImp(const XiValueTypeImp& type)
    : type_(new XiValueTypeImp(XiString(), type.GetTypeCode(), type.GetDecimals())) {
    type_->SetTypeCode(type.GetTypeCode());
    type_->SetDecimals(type.GetDecimals());
    // Both bounds get the rule's own type before they are set to null, so that a later AssignValue
    // converts into that type.
    lower_ = XiValue(type_);
    lower_->SetNull(true);
    upper_ = XiValue(type_);
    upper_->SetNull(true);
}

XiDbValidateDefRangeImp::XiDbValidateDefRangeImp(XiResourceImp& reader, const XiValueTypeImp& type)
    : XiDbValidateDefRangeImp(type) {
    // The delegated constructor has already made both bounds null, so leaving here gives a range
    // that accepts every value.
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        const int32_t keyword = reader.GetKeywordId();
        if (keyword == kKwLowerBound || keyword == kKwUpperBound) {
            // The bound is evaluated once, while reading. If that yields no value, the bound stays
            // as it was.
            const XiValue bound = XiDbEvaluateConstant(reader.GetValue(), reader.GetErrors());
            if (bound.IsSet())
                (keyword == kKwLowerBound ? lower_ : upper_).AssignValue(bound);
        } else if (keyword == kKwStrict) {
            SetStrict(reader.GetBoolean());
        } else {
            reader.ReportUnknownProperty();
        }
    }
    // A range without bounds would accept everything, so it is reported as an error in the
    // resource.
    if (lower_->IsNull() && upper_->IsNull()) {
        XiString text;
        LookupString(text, kXiMsgRangeWithoutBounds);
        reader.ReportError(text);
    }
}

void XiDbValidateDefRangeImp::GetDescription(XiString& out) const {
    out = XiString("Range ");
    out += TextOf(lower_);
    out += ' ';
    out += TextOf(upper_);
}

bool XiDbValidateDefRangeImp::AcceptsType(const XiValueType& type) const {
    if (type.IsEmpty())
        return true;
    switch (type->GetTypeCode()) {
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeFloat:
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return true;
    default:
        return false;
    }
}

// The bounds themselves are in range: with 1 and 10, the value 0 gives -1, 10 gives 0 and 11 gives
// 1. The lower bound is tested first and decides if both would apply.
int32_t XiDbValidateDefRangeImp::Place(const XiValue& value) const {
    // A null value has no number to compare; it is left as it is.
    if (value.IsEmpty() || value->IsNull())
        return 0;
    if (!lower_->IsNull() && lower_->Compare(value, kXiNullsFirst) == 1)
        return -1;
    if (!upper_->IsNull() && upper_->Compare(value, kXiNullsFirst) == -1)
        return 1;
    return 0;
}

bool XiDbValidateDefRangeImp::CheckValue(const XiValue& value) const {
    const int32_t place = Place(value);
    if (place == 0)
        return true;
    if (strict_)
        return false;
    // Outside strict mode the check corrects the value and succeeds: with an upper bound of 10, 15
    // becomes 10.
    XiValue(value).AssignValue(place < 0 ? lower_ : upper_);
    return true;
}

// Moves the value and the control's text together, so that the field shows the bound that was
// stored. In strict mode nothing is moved, since CheckText and CheckValue refuse the entry
// instead.
void XiDbValidateDefRangeImp::AdjustValue(XiDbValidateImp& validator, const XiValue& value) {
    const int32_t place = Place(value);
    if (place == 0 || strict_)
        return;
    const XiValue& bound = place < 0 ? lower_ : upper_;
    XiValue(value).AssignValue(bound);
    validator.Control().SetText(TextOf(bound));
}

bool XiDbValidateDefRangeImp::CheckText(XiDbValidateImp& validator) {
    // Outside strict mode the text may lie beyond a bound, because AdjustValue can still move it.
    if (!strict_)
        return true;
    // The text is converted to the bounds' type first, so that "9" is compared with 10 as a number
    // and not as text.
    XiValue value(type_);
    value.AssignValue(XiValue(validator.Control().GetText()));
    return Place(value) == 0;
}

// --- lists of allowed texts -----------------------------------------------

XiDbValidateDefStringImp::XiDbValidateDefStringImp(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        if (reader.GetKeywordId() == kKwAllowedText)
            texts_.Append(reader.GetString());
        else
            reader.ReportUnknownProperty();
    }
}

// Compares with each entry in turn and reports the text when none matches. With an empty list
// every text but the empty one is refused.
bool XiDbValidateDefStringImp::Allowed(const XiString& text) const {
    if (text.IsEmpty())
        return true;
    for (int32_t i = 0; i < texts_.GetCount(); ++i)
        if (plat::lstrcmpiA(text.c_str(), texts_.At(i).c_str()) == 0)
            return true;
    Fail(kXiMsgTextNotAllowed, text);
    return false;
}

void XiDbValidateDefStringImp::GetDescription(XiString& out) const {
    out = XiString("String");
    for (int32_t i = 0; i < texts_.GetCount(); ++i) {
        out += ' ';
        out += texts_.At(i);
    }
}

bool XiDbValidateDefStringImp::AcceptsType(const XiValueType& type) const {
    return IsTextType(type);
}

bool XiDbValidateDefStringImp::CheckValue(const XiValue& value) const {
    return Allowed(TextOf(value));
}

bool XiDbValidateDefStringImp::CheckText(XiDbValidateImp& validator) {
    return Allowed(validator.Control().GetText());
}
