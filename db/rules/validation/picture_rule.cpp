/*
 * Lays numbers out under a character picture and edits them key by key. The editing state is raw_,
 * a plain number text such as "1234.5"; the shown text is derived from it and not read back.
 * Filter takes a key, changes raw_ through Type or DeleteRange, and has Show format and display
 * the result. RawIndex translates between shown positions and raw_, counting from the definition's
 * decimal index. Formatting also sets full_, which Type needs to know whether another whole digit
 * fits.
 */
#include "db/rules/validation/picture_rule.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/values/value_text.h"
#include "core/xin_services.h"
#include "db/rules/validation/character_class.h"
#include "db/rules/validation/edit_support.h"

namespace {

using namespace xivalid;

// The decimal and thousands characters that the display shows.
constexpr char kPoint = '.';
constexpr char kComma = ',';

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

int32_t Size(std::string_view text) {
    return static_cast<int32_t>(text.size());
}

int32_t DotOf(const std::string& raw) {
    // Without a point the end of the text takes its place, so "42" and "42." both give 2.
    const size_t dot = raw.find(kPoint);
    return dot == std::string::npos ? Size(raw) : static_cast<int32_t>(dot);
}

XiDbValidatePictureImp* PictureValidator(XiDbValidateImp& validator) {
    // The definition's methods accept the base validator type, so the kind is checked before the
    // cast. On null the callers use the base class or, in FilterKey, return true.
    return validator.IsKindOf(XiDbValidatePictureImp::StaticTypeId())
               ? static_cast<XiDbValidatePictureImp*>(&validator)
               : nullptr;
}

// The digits of a floating-point value as the picture lays them out: the
// shortest text that reads back as the same number, so that the picture's
// own fraction positions do the rounding. The text the value's type gives
// is rounded to the type's decimals (none for a Double field declared
// without them) and would show 171.25 as 171.00. -1 for any other value, a
// null, a number without a finite value or one too long for the buffer.
int32_t FloatingDigits(const XiValue& value, char* buffer, int32_t size) {
    if (value.IsEmpty() || value->IsNull())
        return -1;
    const int32_t code = value->GetTypeCode();
    if (code != kXiTypeDouble && code != kXiTypeFloat)
        return -1;
    const double v = value.AsDouble();
    // An infinity or NaN would be written as a word, in which the parser finds no digits.
    if (!std::isfinite(v))
        return -1;
    // A float is narrowed again before writing: 0.1f widened to double would give
    // 0.10000000149011612, while the float overload gives 0.1. The fixed format avoids exponents,
    // which ParsePictureNumber does not read.
    const std::to_chars_result r = code == kXiTypeFloat
                                       ? std::to_chars(buffer, buffer + size, static_cast<float>(v),
                                                       std::chars_format::fixed)
                                       : std::to_chars(buffer, buffer + size, v, std::chars_format::fixed);
    return r.ec == std::errc() ? static_cast<int32_t>(r.ptr - buffer) : -1;
}

// Adds one to the last digit, carrying leftwards; the caller keeps a
// leading '0' so that the carry always stops inside the digits.
void RoundUp(char* digits, size_t count) {
    // "0199" becomes "0200": both nines turn to '0' and the carry ends at the '1'.
    for (size_t i = count; i-- > 0;) {
        char& d = digits[i];
        if (d != '9') {
            ++d;
            return;
        }
        d = '0';
    }
}

// The number of a raw text: its sign, whole digits without leading zeros
// and fraction digits, each a run of the raw text until rounding needs a
// copy.
struct PictureNumber {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
};

PictureNumber ParsePictureNumber(std::string_view raw) {
    // "  -0042.50" gives negative, whole "42" and fraction "50". "0.5" gives an empty whole part,
    // so that the picture decides between a zero and a blank before the point. The parts are
    // views, so the raw text must outlive them.
    PictureNumber number;
    size_t i = 0;
    while (i < raw.size() && raw[i] == ' ')
        ++i;
    number.negative = i < raw.size() && raw[i] == '-';
    if (number.negative)
        ++i;
    while (i < raw.size() && (raw[i] == '0' || raw[i] == ' '))
        ++i;
    const size_t wholeStart = i;
    while (i < raw.size() && IsDigitChar(raw[i]))
        ++i;
    number.whole = raw.substr(wholeStart, i - wholeStart);
    if (i < raw.size() && raw[i] == kPoint) {
        const size_t fractionStart = ++i;
        while (i < raw.size() && IsDigitChar(raw[i]))
            ++i;
        number.fraction = raw.substr(fractionStart, i - fractionStart);
    }
    return number;
}

// The digit positions ('9' or 'Z') of the picture behind its point.
int32_t ShownFractionDigits(std::string_view picture, int32_t point) {
    int32_t shown = 0;
    for (int32_t p = point + 1; p < Size(picture); ++p)
        shown += (picture[static_cast<size_t>(p)] == '9' || picture[static_cast<size_t>(p)] == 'Z') ? 1 : 0;
    return shown;
}

// Holds up to 63 kept digits and the spare '0'; a longer number uses the string.
constexpr size_t kRoundingBufferSize = 64;

// Cuts the fraction to the shown digits, rounding half up. Rounding writes
// the kept digits behind a spare '0' that takes a carry out of the first
// digit, into small when they fit, else into large; the number's parts
// then look into that buffer.
void RoundToShownFraction(PictureNumber& number, int32_t shownFraction, char (&small)[kRoundingBufferSize],
                          std::string& large) {
    // A fraction that is too short is not padded here; FillFractionPart chooses between '0' and a
    // blank for the missing digits.
    if (shownFraction >= Size(number.fraction))
        return;
    // The first digit cut off decides alone. The sign is kept apart, so halves round away from
    // zero: -2.5 without shown fraction digits becomes -3.
    const bool up = number.fraction[static_cast<size_t>(shownFraction)] >= '5';
    number.fraction = number.fraction.substr(0, static_cast<size_t>(shownFraction));
    if (!up)
        return;
    const std::string_view whole = number.whole, fraction = number.fraction;
    const size_t count = whole.size() + fraction.size();
    char* digits = small;
    if (count + 1 > sizeof(small)) {
        large.resize(count + 1);
        digits = large.data();
    }
    digits[0] = '0';
    std::memcpy(digits + 1, whole.data(), whole.size());
    std::memcpy(digits + 1 + whole.size(), fraction.data(), fraction.size());
    RoundUp(digits, count + 1);
    // The spare digit belongs to the number only if the carry reached it. 9.995 with two shown
    // digits is written as "0999" and becomes "1000", giving whole "10" and fraction "00". 1.235
    // gives "0124", where the leading '0' is skipped.
    const size_t first = digits[0] == '0' ? 1 : 0;
    number.whole = std::string_view(digits + first, count + 1 - first - fraction.size());
    number.fraction = std::string_view(digits + first + number.whole.size(), fraction.size());
}

// The positions behind the point, left to right: fraction digits, signs,
// the percent sign and the CR/DR markers.
void FillFractionPart(std::string_view picture, int32_t point, const PictureNumber& number, char* out) {
    const int32_t length = Size(picture);
    const bool negative = number.negative;
    size_t nextFraction = 0;
    for (int32_t p = point + 1; p < length; ++p) {
        char& shown = out[p];
        const char c = picture[static_cast<size_t>(p)];
        // An 'R' must follow, which also ensures that the two-character marker fits in the output.
        const bool marker =
            (c == 'C' || c == 'D') && p + 1 < length && picture[static_cast<size_t>(p + 1)] == 'R';
        if (c == '9' || c == 'Z') {
            // For the fraction "5", the positions "99" show "50" while "ZZ" shows a '5' and a
            // blank.
            shown = nextFraction < number.fraction.size() ? number.fraction[nextFraction++]
                                                          : (c == '9' ? '0' : ' ');
        } else if (c == '+') {
            shown = negative ? '-' : '+';
        } else if (c == '-') {
            shown = negative ? '-' : ' ';
        } else if (c == ')') {
            shown = negative ? ')' : ' ';
        } else if (c == '%') {
            shown = '%';
        } else if (marker) {
            // A negative number shows "CR" under both markers; for the others "DR" is shown as it
            // stands and "CR" is left blank.
            const char* text = negative ? "CR" : (c == 'D' ? "DR" : "  ");
            shown = text[0];
            out[++p] = text[1];
        }
    }
}

// The positions before the point, right to left: whole digits, separators,
// the currency symbol, fill characters and signs; full goes false where a
// position is left without a digit of its own.
void FillWholePart(std::string_view picture, int32_t point, const PictureNumber& number, char* out,
                   bool& full) {
    const std::string_view whole = number.whole;
    const bool negative = number.negative;
    int32_t digitsLeft = Size(whole);
    bool symbolPlaced = false;
    // Going leftwards from the point aligns the digits to it. Under "ZZ,ZZ9" the number 1234 shows
    // as " 1,234"; the first position stays blank, so full goes false and one more digit fits.
    for (int32_t p = point - 1; p >= 0; --p) {
        char& shown = out[p];
        char c = picture[static_cast<size_t>(p)];
        const bool digit = digitsLeft > 0;
        if (c == kComma) {
            // A '9' on the left will show a zero, so the separator is still needed: 12 under
            // "9,999" gives "0,012". Under "$$,$$9" the number 123 has no digit left at the comma,
            // so the currency symbol goes there, directly before the digits.
            if (digit || (p > 0 && picture[static_cast<size_t>(p - 1)] == '9')) {
                shown = kComma;
                continue;
            }
            // With no digits left the separator stands for the character before it.
            c = p > 0 ? picture[static_cast<size_t>(p - 1)] : ' ';
        }
        switch (c) {
        case '9':
        case 'Z':
            if (digit) {
                shown = whole[static_cast<size_t>(--digitsLeft)];
            } else {
                shown = c == '9' ? '0' : ' ';
                full = false;
            }
            break;
        case '$':
        case '*':
        case '+':
        case '-':
        case '(':
            if (digit) {
                // These characters float: while digits remain, their positions serve as digit
                // positions.
                shown = whole[static_cast<size_t>(--digitsLeft)];
            } else if (symbolPlaced) {
                // The symbol or sign is placed once, next to the leading digit. Further positions
                // on its left are filler, with '*' repeating itself: 7 under "***9" shows two
                // asterisks, the currency symbol and the 7, if the symbol has one character.
                shown = c == '*' ? '*' : ' ';
                full = false;
            } else {
                symbolPlaced = true;
                if (c == '$' || c == '*') {
                    // The symbol ends here, cut to the positions on the left.
                    const std::string_view currency = XinCurrencySymbolText();
                    int32_t at = p;
                    for (int32_t s = Size(currency) - 1; s >= 0 && at >= 0; --s, --at)
                        out[at] = currency[static_cast<size_t>(s)];
                    // p now names the leftmost position written, and the loop's own step moves
                    // past it. The positions under a longer symbol are therefore not visited again
                    // and do not clear full.
                    p = at + 1;
                } else if (c == '+') {
                    shown = negative ? '-' : '+';
                } else {
                    shown = negative ? c : ' ';
                    // A visible sign occupies its position, but a blank one can still take a
                    // digit. Under "-99" the number 12 is not full and can grow to 123, while -12
                    // is full.
                    full = full && negative;
                }
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

// --- the definition -------------------------------------------------------

XiDbValidateDefPictureImp::XiDbValidateDefPictureImp(XiResourceImp& reader) {
    // Only the expression is taken here; the picture's text follows in Prepare, which has a scope
    // to evaluate it in.
    expression_.Set(reader.GetValue());
}

void XiDbValidateDefPictureImp::SetPictureText(const XiString& picture) {
    picture_ = picture;
    RecomputeDecimalIndex();
}

void XiDbValidateDefPictureImp::RecomputeDecimalIndex() {
    const char* point = std::strchr(picture_.c_str(), kPoint);
    // Without a point the index is the picture's length, so the whole picture counts as lying
    // before the point.
    decimalIndex_ = point ? static_cast<int32_t>(point - picture_.c_str()) : picture_.GetLength();
}

bool XiDbValidateDefPictureImp::HasSignPosition() const {
    const int32_t length = picture_.GetLength();
    if (length == 0)
        return false;
    const char first = picture_[0];
    const char last = picture_[length - 1];
    // Only the two ends are examined; an 'R' at the end covers both the CR and DR markers. Type
    // refuses to add a minus when this returns false.
    return first == '(' || first == '+' || first == '-' || last == ')' || last == '+' || last == '-' ||
           last == 'R';
}

std::string XiDbValidateDefPictureImp::FormatRaw(const std::string& raw, bool& full) const {
    std::string out(static_cast<size_t>(picture_.GetLength()), ' ');
    // A blank null gives an empty string, not a row of spaces.
    if (!FormatInto(raw, full, out.data()))
        out.clear();
    return out;
}

bool XiDbValidateDefPictureImp::FormatInto(std::string_view raw, bool& full, char* out) const {
    // The caller provides room for the picture's whole length; no terminating zero is written. raw
    // must not lie in the same buffer, because its digits are still read after out has been filled
    // with blanks.
    assert(out);
    const std::string_view picture(picture_.c_str(), static_cast<size_t>(picture_.GetLength()));
    const int32_t length = picture_.GetLength();
    if (raw.empty() && ShowNullAsBlank()) {
        full = false;
        return false;
    }
    full = true;
    PictureNumber number = ParsePictureNumber(raw);
    const size_t dot = picture.find(kPoint);
    const int32_t point = dot == std::string_view::npos ? length : static_cast<int32_t>(dot);
    // Rounding writes the kept digits into one of these; the number's parts
    // look into it from then on.
    char small[kRoundingBufferSize];
    std::string large;
    RoundToShownFraction(number, ShownFractionDigits(picture, point), small, large);
    // The parts write only the positions they recognize, so other picture characters show as
    // blanks.
    std::memset(out, ' ', static_cast<size_t>(length));
    if (point < length)
        out[point] = kPoint;
    FillFractionPart(picture, point, number, out);
    FillWholePart(picture, point, number, out, full);
    return true;
}

bool XiDbValidateDefPictureImp::IsDefinedIn(int32_t, const XiExprContext& object) const {
    return expression_.IsDefinedIn(object);
}

bool XiDbValidateDefPictureImp::RefersTo(const XiExprContext& context, const XiExprContext& object) const {
    return expression_.RefersTo(context, object);
}

void XiDbValidateDefPictureImp::Prepare(const XiResScope& context) {
    // If the expression gives no text, the previous picture and its decimal index stay together
    // unchanged.
    if (expression_.Evaluate(picture_, context, GetErrors()))
        RecomputeDecimalIndex();
}

void XiDbValidateDefPictureImp::CreateValidator(XiDbValidate& out, const XiDbTextControl& control) {
    out = XiDbValidate(new XiDbValidatePictureImp(XiHandle<XiDbValidateDefPictureImp>(this), control));
}

XiString& XiDbValidateDefPictureImp::Format(XiString& out, const XiValue& value) const {
    // A number's text (the one ToString gives) is written on the stack; any
    // other value's goes into out first, so that a report refilling the same
    // string each line formats without a new body or a copy.
    char number[128];
    int32_t numberLength = FloatingDigits(value, number, sizeof number);
    if (numberLength < 0 && value.IsSet())
        numberLength = XiNumberText(*value, number, sizeof number);
    std::string_view text(number, numberLength >= 0 ? static_cast<size_t>(numberLength) : 0);
    if (numberLength < 0) {
        if (value.IsSet())
            value->ToString(out);
        else
            out.Empty();
        text = std::string_view(out.c_str(), static_cast<size_t>(out.GetLength()));
    }
    const int32_t length = picture_.GetLength();
    char small[128];
    std::string large;
    char* shown = small;
    if (static_cast<size_t>(length) > sizeof(small)) {
        large.resize(static_cast<size_t>(length));
        shown = large.data();
    }
    bool full = false;
    const bool any = FormatInto(text, full, shown);
    // text may still look into out until FormatInto has finished. That is why the result is built
    // in a separate buffer and out is emptied only now.
    out.Empty();
    if (any)
        out.AppendBytes(shown, length);
    return out;
}

void XiDbValidateDefPictureImp::GetValue(XiDbValidateImp& validator, XiValue& out) {
    if (XiDbValidatePictureImp* own = PictureValidator(validator))
        own->TakeValue(out);
    else
        XiDbValidateDefImp::GetValue(validator, out);
}

void XiDbValidateDefPictureImp::SetValue(XiDbValidateImp& validator, const XiValue& value) {
    if (XiDbValidatePictureImp* own = PictureValidator(validator))
        own->ShowValue(value);
    else
        XiDbValidateDefImp::SetValue(validator, value);
}

void XiDbValidateDefPictureImp::Begin(XiDbValidateImp& validator) {
    if (XiDbValidatePictureImp* own = PictureValidator(validator))
        own->Start();
    else
        XiDbValidateDefImp::Begin(validator);
}

bool XiDbValidateDefPictureImp::FilterKey(XiDbValidateImp& validator, uint8_t flag, int32_t& key) {
    XiDbValidatePictureImp* own = PictureValidator(validator);
    return own ? own->Filter(flag, key) : true;
}

// --- the validator --------------------------------------------------------

std::string XiDbValidatePictureImp::Formatted() {
    bool full = false;
    std::string text = Picture().FormatRaw(raw_, full);
    // Type refuses or accepts whole digits by this flag, so a change to raw_ must pass through
    // here before the next digit is judged.
    full_ = full ? 1 : 0;
    return text;
}

void XiDbValidatePictureImp::Show(int32_t start, int32_t end) {
    // Formatting comes first because it also refreshes full_, which Filter tests right after
    // showing.
    const std::string text = Formatted();
    Control().SetText(XiString(text.c_str(), Size(text)));
    Control().SetSelection(start, end);
}

int32_t XiDbValidatePictureImp::RawIndex(int32_t position) const {
    const XiString& picture = Picture().GetPictureText();
    const int32_t point = Picture().GetDecimalIndex();
    const int32_t dot = DotOf(raw_);
    // Behind the point shown and raw positions run in step, but raw_ may hold fewer digits than
    // the picture shows, so the index stops at its end.
    if (position > point)
        return std::min(dot + (position - point), Size(raw_));
    // Before the point the positions are counted back from it, without the separators, which raw_
    // does not contain. With "ZZ,ZZ9.99" and raw "1234.5", position 3 gives 4 - 3 = 1 and position
    // 0 gives 4 - 5 = -1. A negative result means a place left of the number.
    int32_t index = dot;
    for (int32_t p = std::max(position, 0); p < point && p < picture.GetLength(); ++p)
        index -= picture[p] == kComma ? 0 : 1;
    return index;
}

bool XiDbValidatePictureImp::Type(int32_t key, int32_t& caret, bool& changed) {
    const XiString& picture = Picture().GetPictureText();
    const int32_t length = picture.GetLength();
    const int32_t point = Picture().GetDecimalIndex();
    const bool negative = !raw_.empty() && raw_[0] == '-';
    bool backspace = key == kKeyBackspace;
    // Delete and Backspace come before the printable test, which would turn them away: 8 and 127
    // are not printable and 317 is above 255.
    if (IsDeleteKey(key)) {
        // Only a character after the caret can be deleted.
        const int32_t dot = DotOf(raw_);
        const int32_t index = caret > point ? dot + (caret - point) : RawIndex(caret);
        if (index < 0 || index >= Size(raw_))
            return true;
        // Delete becomes a Backspace from one position further right. With raw "1.25" and the
        // caret right behind the point, the '2' goes, leaving "1.5", and the caret steps back to
        // where it was.
        ++caret;
        backspace = true;
    }
    if (backspace) {
        const int32_t index = RawIndex(caret);
        if (index < 1)
            return true;
        changed = true;
        // Right behind the point the caret only steps over it, so Backspace does not join the
        // whole and fraction digits.
        if (caret != point + 1) {
            Control().MarkChanged(true);
            raw_.erase(static_cast<size_t>(index - 1), 1);
        }
        // Fraction digits close up towards the left, so the caret follows. Before the point the
        // remaining digits move right up to the caret, which can stay.
        if (caret > point)
            --caret;
        return true;
    }
    // False tells Filter that the key is not an edit. A printable character without a use here is
    // still taken, with changed left false.
    if (key >= 256 || !xivalid::IsPrintable(key))
        return false;
    changed = false;
    if (key == '-') {
        // A minus takes a position of its own, so a full picture refuses it.
        if (!negative && !full_ && Picture().HasSignPosition()) {
            Control().MarkChanged(true);
            raw_.insert(raw_.begin(), '-');
        }
        // Set even if raw_ stayed the same, so that a sign typed over a selection counts as typed
        // and Filter keeps the deletion.
        changed = true;
        return true;
    }
    if (key == '+') {
        if (negative) {
            Control().MarkChanged(true);
            raw_.erase(0, 1);
        }
        changed = true;
        return true;
    }
    // The caret stands in the blank area left of the number, where raw_ has no index to insert at.
    // It moves right to the first position that has one: with "ZZ,ZZ9.99" and raw "12.", from 0 to
    // 4.
    if (RawIndex(caret) < 0) {
        if (raw_.empty()) {
            caret = point;
        } else {
            while (RawIndex(caret) < 0 && caret < point)
                ++caret;
            changed = true;
        }
        if (RawIndex(caret) < 0)
            return true;
    }
    const int32_t index = RawIndex(caret);
    if (key == kPoint) {
        // The point key works only directly before the picture's point: it steps over it and adds
        // the point to raw_ if it is not there yet.
        if (caret == point && point < length && picture[point] == kPoint) {
            if (raw_.find(kPoint) == std::string::npos) {
                Control().MarkChanged(true);
                raw_ += kPoint;
            }
            ++caret;
            changed = true;
        }
    } else if (xivalid::IsDigit(key)) {
        if (caret <= point) {
            if (full_) {
                if (beep_)
                    XinBeep();
                return true;
            }
            // The caret stays in place, since the digits before it move one position left: raw
            // "12." with the caret at the point becomes "123." after a 3.
            raw_.insert(static_cast<size_t>(index), 1, static_cast<char>(key));
        } else {
            if (caret >= length) {
                if (beep_)
                    XinBeep();
                return true;
            }
            if (raw_.find(kPoint) == std::string::npos)
                raw_ += kPoint;
            // Positions skipped between the last fraction digit and the caret become real zeros.
            // With raw "5." and the caret two places behind the point's index, target is 1 + 2 =
            // 3; raw_ is padded to "5.0" and a 7 makes it "5.07".
            const int32_t target = DotOf(raw_) + (caret - point);
            while (Size(raw_) < target)
                raw_ += '0';
            raw_.insert(static_cast<size_t>(target), 1, static_cast<char>(key));
            ++caret;
        }
        changed = true;
    } else if (key == ' ') {
        // A space adds nothing to raw_ but counts as typed, so over a selection it leaves the
        // range deleted.
        changed = true;
    }
    if (changed)
        Control().MarkChanged(true);
    return true;
}

int32_t XiDbValidatePictureImp::DeleteRange(int32_t start, int32_t end) {
    const int32_t point = Picture().GetDecimalIndex();
    Control().MarkChanged(true);
    // Selected blanks left of the number give negative indexes, which are raised to its start.
    const int32_t a = std::max(RawIndex(start), 0);
    const int32_t b = std::max(RawIndex(end), 0);
    const int32_t dot = raw_.find(kPoint) == std::string::npos ? -1 : DotOf(raw_);
    std::string kept = raw_.substr(0, static_cast<size_t>(std::min(a, Size(raw_))));
    if (b <= Size(raw_)) {
        // The point comes back only when the range took it away.
        if (end > point && dot >= a && dot < b)
            kept += kPoint;
        // With "ZZ,ZZ9.99" and raw "1234.56", deleting positions 4 to 8 gives a = 2 and b = 6.
        // "12", the restored point and "6" make "12.6".
        kept += raw_.substr(static_cast<size_t>(b));
    }
    raw_ = kept;
    int32_t caret = start;
    // The whole digits left of the range move right to close the gap, so the caret belongs at the
    // range's right end, but not behind the point.
    if (start < point)
        caret = std::min(end, point);
    (void)Formatted();
    return caret;
}

bool XiDbValidatePictureImp::Filter(uint8_t flag, int32_t& key) {
    const int32_t length = Picture().GetPictureText().GetLength();
    // Escape returns to the text of the last ShowValue and selects all of it, whatever the flag
    // says.
    if (key == kKeyEscape) {
        raw_ = saved_;
        Show(0, length);
        return false;
    }
    int32_t start = 0;
    int32_t end = 0;
    Control().GetSelection(start, end);
    bool changed = false;
    if (start == end) {
        // With the flag set and no selection, the key leaves raw_ and the caret alone.
        if (!flag) {
            if (!Type(key, start, changed))
                return true;
            end = start;
        }
    } else {
        // A selection is redrawn even if the key alters no digits, because a caret key has to show
        // its new position.
        changed = true;
        // Caret keys move the selection; with the flag set nothing else changes it.
        const bool typing = !MoveSelection(key, length, start, end) && !flag;
        if (typing && (key == kKeyBackspace || IsDeleteKey(key))) {
            start = end = DeleteRange(start, end);
        } else if (typing && key < 256 && xivalid::IsPrintable(key)) {
            const std::string before = raw_;
            const int32_t was = start;
            // The range goes first, since DeleteRange also refreshes full_; otherwise a digit
            // typed over part of a full number would be refused.
            int32_t caret = DeleteRange(start, end);
            bool typed = false;
            if (!Type(key, caret, typed))
                return true;
            // A character that was not accepted must not cost the selected digits, so the number
            // comes back, with the caret at the selection's start. Show then brings full_ up to
            // date again.
            if (!typed) {
                raw_ = before;
                caret = was;
            }
            start = end = caret;
        }
    }
    if (changed)
        Show(start, end);
    // Once the picture has no room left, an auto-tab control gets a Tab in place of the key.
    // Otherwise false reports the key as dealt with.
    if (full_ && Control().IsAutoTab()) {
        key = kKeyTab;
        return true;
    }
    return false;
}

void XiDbValidatePictureImp::ShowValue(const XiValue& value) {
    // RawIndex and Start count from this index, so it is brought up to date with the picture
    // first.
    Picture().RecomputeDecimalIndex();
    char number[128];
    const int32_t numberLength = FloatingDigits(value, number, sizeof number);
    std::string text = numberLength >= 0 ? std::string(number, static_cast<size_t>(numberLength)) : TextOf(value);
    const size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Editing starts from a text with a point: "42" becomes "42." and an empty text becomes ".".
    if (text.find(kPoint) == std::string::npos)
        text += kPoint;
    raw_ = text;
    const std::string shown = Formatted();
    Control().SetText(XiString(shown.c_str(), Size(shown)));
    // The text Escape goes back to; typing leaves it alone.
    saved_ = raw_;
}

void XiDbValidatePictureImp::TakeValue(XiValue& out) {
    // The value is taken from raw_, so separators, currency symbol and fillers do not get into it.
    const XiValue text(XiString(raw_.c_str(), Size(raw_)));
    if (out.IsEmpty())
        out = text;
    else
        out.AssignValue(text);
}

void XiDbValidatePictureImp::Start() {
    int32_t start = 0;
    int32_t end = 0;
    Control().GetSelection(start, end);
    // A caret at the very start moves to the point, where typed whole digits push the earlier ones
    // left. Other selections are kept.
    if (start == 0 && end == 0) {
        const int32_t point = Picture().GetDecimalIndex();
        Control().SetSelection(point, point);
    }
}

void XiDbValidatePictureImp::ConvertText(const XiString& text, const XiValue& value) {
    // The keys pass through the same filtering as typed ones, so the text is read by the picture's
    // rules.
    TypeIntoScratch(*this, text, value);
}
