/*
 * Edits and formats a field by a mask, in which placeholder characters take input and other
 * characters stand as literals. The definition evaluates the mask in Prepare and hands keys,
 * checks and values on to its validator. The validator keeps just the characters typed into
 * placeholders in entered_; Merge puts them back between the literals whenever the text is shown.
 * InputIndex and PositionOf translate between caret positions in the mask and indexes in entered_.
 * Date masks also take relative entries such as "+3D", which switch off the mask until TakeValue
 * turns them into a date.
 */
#include "db/rules/validation/template_rule.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/date_time.h"
#include "core/xin_services.h"
#include "db/core/domain.h"
#include "db/rules/validation/character_class.h"
#include "db/rules/validation/edit_support.h"

namespace {

using namespace xivalid;

// The unit letters of relative entries: days, weeks, months, years.
constexpr const char* kDateLetters = "DWMY";

// 1 to 4 for a unit letter (either case), else 0.
int32_t DateUnit(int32_t code) {
    if (!xivalid::IsLetter(code))
        return 0;
    const int32_t upper = xivalid::ToUpper(code);
    for (int32_t i = 0; kDateLetters[i]; ++i)
        if (kDateLetters[i] == upper)
            return i + 1;
    return 0;
}

// Integers are singled out because PaddedNumber may have to fill them with leading zeros.
bool IsIntegerType(int32_t code) {
    return code == kXiTypeShortInt || code == kXiTypeLongInt;
}

bool IsDateType(int32_t code) {
    return code == kXiTypeDateTime || code == kXiTypeDate || code == kXiTypeTime;
}

// In "am" the 'a' takes input and the 'm' is a literal, whereas both letters of "mm" take input.
// Positions outside the mask give false, so callers may ask about the position after the last one.
bool IsPlaceholderAt(const std::string& mask, int32_t position) {
    if (position < 0 || position >= static_cast<int32_t>(mask.size()))
        return false;
    const char c = mask[static_cast<size_t>(position)];
    // The M and m of an am/pm marker are literals.
    if (c == 'M')
        return position == 0 || mask[static_cast<size_t>(position - 1)] != 'A';
    if (c == 'm')
        return position == 0 || mask[static_cast<size_t>(position - 1)] != 'a';
    // strchr also finds the terminating zero of its list, so a zero byte in the mask has to be
    // excluded by the second test.
    return std::strchr("98ABDHNSXYahns", c) != nullptr && c != '\0';
}

bool IsNullValue(const XiValue& value) {
    return value.IsEmpty() || value->IsNull();
}

// Gives null for a validator of another kind. The definition's methods then fall back on the base
// class or simply let the key or text pass.
XiDbValidateTemplateImp* TemplateValidator(XiDbValidateImp& validator) {
    return validator.IsKindOf(XiDbValidateTemplateImp::StaticTypeId())
               ? static_cast<XiDbValidateTemplateImp*>(&validator)
               : nullptr;
}

} // namespace

// --- the definition -------------------------------------------------------

XiDbValidateDefTemplateImp::XiDbValidateDefTemplateImp(XiResourceImp& reader) {
    // Only the expression is stored here; mask_ has its text after Prepare has evaluated it.
    expression_.Set(reader.GetValue());
}

bool XiDbValidateDefTemplateImp::IsDefinedIn(int32_t, const XiExprContext& object) const {
    return expression_.IsDefinedIn(object);
}

bool XiDbValidateDefTemplateImp::RefersTo(const XiExprContext& context, const XiExprContext& object) const {
    return expression_.RefersTo(context, object);
}

// The result is not needed: errors go to GetErrors().
void XiDbValidateDefTemplateImp::Prepare(const XiResScope& context) {
    (void)expression_.Evaluate(mask_, context, GetErrors());
}

void XiDbValidateDefTemplateImp::CreateValidator(XiDbValidate& out, const XiDbTextControl& control) {
    out = XiDbValidate(new XiDbValidateTemplateImp(XiHandle<XiDbValidateDefTemplateImp>(this), control));
}

// Fills the placeholders from left to right: "123" in the mask "99/99" gives "12/3 ". Placeholders
// without input show a blank, and input beyond the last placeholder is left out. With nothing
// entered the result is either empty or the bare literals, depending on ShowNullAsBlank.
std::string XiDbValidateDefTemplateImp::Merge(const std::string& mask, const std::string& entered) {
    if (entered.empty() && ShowNullAsBlank())
        return std::string();
    std::string out(mask);
    size_t next = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(mask.size()); ++i)
        if (IsPlaceholderAt(mask, i))
            out[static_cast<size_t>(i)] = next < entered.size() ? entered[next++] : ' ';
    return out;
}

// The most characters entered_ may hold outside a relative entry: 4 for "99/99".
int32_t XiDbValidateDefTemplateImp::Capacity(const std::string& mask) {
    int32_t count = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(mask.size()); ++i)
        count += IsPlaceholderAt(mask, i) ? 1 : 0;
    return count;
}

// Merge fills from the left, so a short number needs leading zeros to end up at the right: 7 in
// the mask "999" becomes "007". A mask without a '9' leaves the number as it is, and a longer
// number is not shortened.
std::string XiDbValidateDefTemplateImp::PaddedNumber(const std::string& mask, const std::string& text) {
    if (mask.find('9') == std::string::npos)
        return text;
    size_t digits = 0;
    for (const char c : mask)
        digits += (c == '9' || c == '8') ? 1 : 0;
    return text.size() < digits ? std::string(digits - text.size(), '0') + text : text;
}

XiString& XiDbValidateDefTemplateImp::Format(XiString& out, const XiValue& value) const {
    // The mask may hold any byte: its length counts, not its first zero.
    const std::string mask(mask_.c_str(), static_cast<size_t>(mask_.GetLength()));
    out = XiString();
    if (IsNullValue(value) && ShowNullAsBlank())
        return out;
    const int32_t code = value.IsSet() ? value->GetTypeCode() : kXiTypeVarString;
    std::string text;
    // Dates are formatted by the date class from the mask itself; a null date has no parts to
    // format and goes through Merge instead.
    if (IsDateType(code) && !IsNullValue(value)) {
        XiDateTime date;
        XiValue(value).AsDateTime(date);
        date->Format(out, mask_.c_str(), false);
        return out;
    }
    if (IsIntegerType(code))
        text = Merge(mask, PaddedNumber(mask, TextOf(value)));
    else
        text = Merge(mask, TextOf(value));
    out = XiString(text.c_str(), static_cast<int32_t>(text.size()));
    return out;
}

void XiDbValidateDefTemplateImp::GetValue(XiDbValidateImp& validator, XiValue& out) {
    if (XiDbValidateTemplateImp* own = TemplateValidator(validator))
        own->TakeValue(out);
    else
        XiDbValidateDefImp::GetValue(validator, out);
}

void XiDbValidateDefTemplateImp::SetValue(XiDbValidateImp& validator, const XiValue& value) {
    if (XiDbValidateTemplateImp* own = TemplateValidator(validator))
        own->ShowValue(value);
    else
        XiDbValidateDefImp::SetValue(validator, value);
}

bool XiDbValidateDefTemplateImp::FilterKey(XiDbValidateImp& validator, uint8_t flag, int32_t& key) {
    XiDbValidateTemplateImp* own = TemplateValidator(validator);
    return own ? own->Filter(flag, key) : true;
}

bool XiDbValidateDefTemplateImp::CheckText(XiDbValidateImp& validator) {
    XiDbValidateTemplateImp* own = TemplateValidator(validator);
    return own ? own->CheckEntered() : true;
}

// --- the validator --------------------------------------------------------

XiDbValidateTemplateImp::XiDbValidateTemplateImp(const XiHandle<XiDbValidateDefTemplateImp>& definition,
                                                 const XiDbTextControl& control)
    : XiDbValidateImp(definition, control) {
    assert(definition.IsSet());
    // The date last shown starts as null; an entry beginning with '=' counts from it once
    // ShowValue has stored one.
    XiValueType type(new XiDbDomainImp(kXiTypeDateTime));
    shownDate_ = XiValue(type);
    shownDate_->SetNull(true);
}

// A mask set by ApplyFormat goes before the definition's. The length is passed along so that a
// zero byte does not end the mask early.
std::string XiDbValidateTemplateImp::Mask() const {
    const XiString& mask =
        override_.IsEmpty()
            ? static_cast<XiDbValidateDefTemplateImp*>(GetDefinition().Get())->GetTemplateText()
            : override_;
    return std::string(mask.c_str(), static_cast<size_t>(mask.GetLength()));
}

bool XiDbValidateTemplateImp::IsPlaceholder(const std::string& mask, int32_t position) const {
    return IsPlaceholderAt(mask, position);
}

// Decides what a key does at a mask position. kFree accepts it outright, kField accepts it as part
// of a date or time that CheckEntered must still parse as a whole, kLiteral tells the caller to
// move on, and kEnd means the mask is used up. Without probe the call can start a relative entry
// and clear entered_, so mere questions must pass true.
XiDbValidateTemplateImp::Class XiDbValidateTemplateImp::Classify(int32_t key, int32_t position, bool probe) {
    const bool sign = key == '+' || key == '-';
    // A relative entry follows its own grammar and ignores the mask: digits need a sign or '=' or
    // another digit before them, and a unit letter must follow a digit. After "+3D" nothing more
    // is accepted, because the last character is a letter.
    if (relative_) {
        const char last = entered_.empty() ? '\0' : entered_.back();
        if (xivalid::IsDigit(key))
            return !entered_.empty() && !xivalid::IsLetter(xivalid::CodeOf(last)) ? kFree : kRefuse;
        if (DateUnit(key) != 0)
            return xivalid::IsDigit(xivalid::CodeOf(last)) ? kFree : kRefuse;
        // A sign may follow only the leading '=', as in "=-2W".
        if (sign && position == 1 && relativeToShown_)
            return kFree;
        return kRefuse;
    }
    const std::string mask = Mask();
    if (position >= static_cast<int32_t>(mask.size()))
        return kEnd;
    // A literal is reported whatever the key is, even if the key equals it.
    if (!IsPlaceholder(mask, position))
        return kLiteral;
    const bool printable = key < 256 && xivalid::IsPrintable(key);
    switch (mask[static_cast<size_t>(position)]) {
    case '9':
        return xivalid::IsDigit(key) ? kFree : kRefuse;
    case '8':
        return xivalid::IsDigit(key) || key == ' ' ? kFree : kRefuse;
    case 'A':
    case 'N':
    case 'n':
        return xivalid::IsLetter(key) ? kFree : kRefuse;
    case 'B':
        return xivalid::IsLetter(key) || key == ' ' ? kFree : kRefuse;
    case 'X':
        return printable ? kFree : kRefuse;
    case 'D':
    case 'M':
    case 'Y':
        if (xivalid::IsDigit(key))
            return kField;
        if (position == 0 && key == '=') {
            // The entry replaces the date shown, which it counts from.
            if (!probe) {
                relative_ = relativeToShown_ = 1;
                entered_.clear();
            }
            return kFree;
        }
        // A leading sign starts a relative entry that does not count from the date shown;
        // relativeToShown_ stays 0.
        if (position == 0 && sign) {
            if (!probe) {
                relative_ = 1;
                entered_.clear();
            }
            return kFree;
        }
        if (position == 1 && sign && !entered_.empty() && entered_[0] == '=')
            return kFree;
        return kRefuse;
    // The signs are accepted as short forms: Insert stores '+' as 'p' and '-' as 'a'.
    case 'a': {
        const int32_t upper = xivalid::ToUpper(key);
        return upper == 'A' || upper == 'P' || sign ? kField : kRefuse;
    }
    default: // H h S s m
        return xivalid::IsDigit(key) ? kField : kRefuse;
    }
}

// Counts the placeholders before the position: in "99/99" the positions 2 and 3 both give index 2,
// since the literal takes no input. In a relative entry both counts are the same.
int32_t XiDbValidateTemplateImp::InputIndex(int32_t position) const {
    if (relative_)
        return position;
    const std::string mask = Mask();
    int32_t index = 0;
    for (int32_t i = 0; i < position && i < static_cast<int32_t>(mask.size()); ++i)
        index += IsPlaceholder(mask, i) ? 1 : 0;
    return index;
}

// The reverse of InputIndex, giving the placeholder itself: index 2 in "99/99" is position 3. An
// index beyond the last placeholder gives the length of the mask.
int32_t XiDbValidateTemplateImp::PositionOf(int32_t index) const {
    if (relative_)
        return index;
    const std::string mask = Mask();
    int32_t seen = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(mask.size()); ++i)
        if (IsPlaceholder(mask, i) && seen++ == index)
            return i;
    return static_cast<int32_t>(mask.size());
}

// Handles one key at a caret without a selection. False means that the key is not dealt with here
// and Filter should pass it on; true means it is used up, even if nothing was entered. The new
// caret comes back in position, and changed asks for the text to be shown again.
bool XiDbValidateTemplateImp::Insert(uint8_t flag, int32_t key, int32_t& position, bool& changed) {
    const std::string mask = Mask();
    const int32_t capacity = XiDbValidateDefTemplateImp::Capacity(mask);
    bool backspace = key == kKeyBackspace;
    if (IsDeleteKey(key)) {
        // Delete takes the character after the caret: past the literals the
        // caret stands on first.
        if (!relative_)
            while (position < static_cast<int32_t>(mask.size()) && !IsPlaceholder(mask, position))
                ++position;
        // Nothing entered lies after the caret, so the key is used up without effect.
        if (InputIndex(position) >= static_cast<int32_t>(entered_.size()))
            return true;
        // Delete becomes a backspace from one position further on. In "12/34" with the caret at 2,
        // the caret first passes the '/' to 3 and then goes to 4, and the backspace removes the
        // '3'.
        ++position;
        backspace = true;
    }
    if (backspace) {
        if (flag)
            return false;
        const int32_t index = InputIndex(position);
        if (index == 0)
            return true;
        changed = true;
        // The caret can stand beyond the entered characters; then it only steps back and nothing
        // is erased.
        if (index <= static_cast<int32_t>(entered_.size())) {
            Control().MarkChanged(true);
            entered_.erase(static_cast<size_t>(index - 1), 1);
        }
        // Going through the index skips literals on the way back: in "12/3" a backspace at
        // position 3 removes the '2' and leaves the caret at 1.
        position = PositionOf(index - 1);
        // An emptied entry ends relative mode, so that the mask applies to the next key again.
        if (entered_.empty())
            relative_ = relativeToShown_ = 0;
        return true;
    }
    if (key >= 256 || !xivalid::IsPrintable(key) || flag)
        return false;
    // Set before the key is judged, so a refused key also makes Filter restore the text from
    // entered_.
    changed = true;
    Class found = Classify(key, position);
    // A key typed at a literal goes to the next placeholder. The loop ends because positions past
    // the mask give kEnd. Typing '/' at position 2 of "99/99" therefore moves the caret to 3,
    // where the '9' refuses the key.
    while (found == kLiteral)
        found = Classify(key, ++position);
    if (found == kEnd) {
        if (beep_)
            XinBeep();
        return true;
    }
    if (found == kRefuse)
        return true;
    // Must come after Classify, which may have cleared entered_ and turned on relative mode, where
    // an index equals its position.
    const int32_t index = InputIndex(position);
    // Fills the gap when the caret is ahead of the input: with "1" entered in "99/99", typing 5 at
    // position 3 gives "1 5", shown as "1 /5 ".
    if (static_cast<int32_t>(entered_.size()) < index)
        entered_.append(static_cast<size_t>(index) - entered_.size(), ' ');
    Control().MarkChanged(true);
    char typed = static_cast<char>(key);
    if (position < static_cast<int32_t>(mask.size()) && mask[static_cast<size_t>(position)] == 'a' &&
        IsPlaceholder(mask, position))
        typed = key == '+' ? 'p' : (key == '-' ? 'a' : typed);
    // True when the marker placeholder directly follows. An 'a' is then supplied with the typed
    // character, so the time has a marker before the user chooses one.
    const bool markerNext =
        !relative_ && IsPlaceholder(mask, position + 1) && mask[static_cast<size_t>(position + 1)] == 'a';
    const auto cut = [&] {
        if (!relative_ && static_cast<int32_t>(entered_.size()) > capacity)
            entered_.resize(static_cast<size_t>(capacity));
    };
    // Typing inside the entry shifts the rest to the right, and what exceeds the capacity falls
    // off: 9 typed at index 1 of "1234" in "99/99" gives "1923".
    if (static_cast<int32_t>(entered_.size()) > index) {
        entered_.insert(static_cast<size_t>(index), 1, typed);
        cut();
        const size_t after = static_cast<size_t>(index) + 1;
        if (markerNext && (after >= entered_.size() || (entered_[after] != 'a' && entered_[after] != 'p'))) {
            entered_.insert(after, 1, 'a');
            cut();
        }
    } else {
        entered_ += typed;
        if (markerNext)
            entered_ += 'a';
        cut();
    }
    ++position;
    return true;
}

// Removes the entered characters between two mask positions and leaves the literals: positions 1
// to 4 of "12/34" are the indexes 1 to 3, which leaves "14".
void XiDbValidateTemplateImp::DeleteRange(int32_t start, int32_t end) {
    Control().MarkChanged(true);
    // A relative entry cannot stand without its leading sign or '=', so deleting from the start
    // drops all of it.
    if (relative_ && start == 0) {
        entered_.clear();
        relative_ = relativeToShown_ = 0;
        return;
    }
    const int32_t a = InputIndex(start);
    const int32_t b = InputIndex(end);
    // The range holds no entered characters, for example because it covers only a literal or lies
    // beyond the input.
    if (a >= static_cast<int32_t>(entered_.size()) || b <= a)
        return;
    entered_.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
}

void XiDbValidateTemplateImp::Show(int32_t start, int32_t end) {
    const std::string shown = XiDbValidateDefTemplateImp::Merge(Mask(), entered_);
    Control().SetText(XiString(shown.c_str(), static_cast<int32_t>(shown.size())));
    // Comes after the text, because the positions refer to the text just set.
    Control().SetSelection(start, end);
}

// Returns true when the key is to go on to the control and false when it has been dealt with here.
// The control's text is rebuilt from entered_ and not edited in place.
bool XiDbValidateTemplateImp::Filter(uint8_t flag, int32_t& key) {
    const std::string mask = Mask();
    const int32_t length = static_cast<int32_t>(mask.size());
    if (key == kKeyEscape) {
        // Escape goes back to the entry as ShowValue last left it and selects all of it.
        entered_ = saved_;
        relative_ = relativeToShown_ = 0;
        Show(0, length);
        return false;
    }
    int32_t start = 0;
    int32_t end = 0;
    Control().GetSelection(start, end);
    bool changed = false;
    if (start == end) {
        if (!Insert(flag, key, start, changed))
            return true;
        end = start;
    } else {
        changed = true;
        // Caret keys move the selection; with the flag set nothing else changes it.
        const bool typing = !MoveSelection(key, length, start, end) && !flag;
        if (typing && (key == kKeyBackspace || IsDeleteKey(key))) {
            DeleteRange(start, end);
            end = start;
        } else if (typing) {
            if (key < 256 && xivalid::IsPrintable(key)) {
                // The selection is deleted only if the key is accepted at its start, so that a
                // refused key does not wipe the text. The probe leaves the state alone; Insert
                // classifies the key again and then starts a relative entry if needed.
                const Class found = Classify(key, start, true);
                if (found == kFree || found == kField)
                    DeleteRange(start, end);
            }
            bool typed = false;
            if (!Insert(0, key, start, typed))
                return true;
            end = start;
        }
    }
    if (changed)
        Show(start, end);
    // Once every placeholder is filled the key is replaced by a tab and passed on. The test for an
    // empty entry keeps a mask without placeholders, whose capacity is 0, from tabbing at every
    // key.
    if (Control().IsAutoTab() &&
        static_cast<int32_t>(entered_.size()) >= XiDbValidateDefTemplateImp::Capacity(mask) &&
        !entered_.empty()) {
        key = kKeyTab;
        return true;
    }
    return false;
}

// Checks the entry as a whole, since it may be incomplete or come from a value and not from keys.
// The mask is walked with Classify in probe mode, one entered character for each placeholder.
bool XiDbValidateTemplateImp::CheckEntered() {
    if (entered_.empty())
        return true;
    // A relative entry is checked key by key as it is typed; what it names
    // must still be a date.
    if (relative_) {
        XiDateTime date;
        if (RelativeDate(date))
            return true;
        static_cast<XiDbValidateDefTemplateImp*>(GetDefinition().Get())->FailCharacter(0);
        return false;
    }
    const std::string mask = Mask();
    size_t next = 0;
    bool fields = false;
    for (int32_t position = 0; position < static_cast<int32_t>(mask.size()); ++position) {
        // A placeholder without input is tested as a blank: '8' accepts that and '9' does not, so
        // "1" passes in "98" but fails in "99". The failure is then reported with code 0.
        const int32_t code = next < entered_.size() ? xivalid::CodeOf(entered_[next]) : ' ';
        const Class found = Classify(code, position, true);
        if (found == kRefuse) {
            static_cast<XiDbValidateDefTemplateImp*>(GetDefinition().Get())
                ->FailCharacter(next < entered_.size() ? code : 0);
            return false;
        }
        fields = fields || found == kField;
        if (found != kLiteral)
            ++next;
    }
    if (!fields)
        return true;
    // Each digit can fit its placeholder while the date does not exist, such as day 31 in month 2,
    // so the whole entry is parsed too.
    XiDateTimeImp parsed;
    if (parsed.Parse(entered_.c_str(), mask.c_str(), true))
        return true;
    static_cast<XiDbValidateDefTemplateImp*>(GetDefinition().Get())->FailCharacter(0);
    return false;
}

// Works out the date a relative entry names and gives false if it falls outside the years 1 to
// 9999. "=+2W" loses its unit letter, its '=' becomes a blank, and the number 2 is counted as 14
// days from the date shown. Without a unit letter days are meant, and without digits the count is
// 0.
bool XiDbValidateTemplateImp::RelativeDate(XiDateTime& date) const {
    if (relativeToShown_ && !shownDate_->IsNull())
        shownDate_.AsDateTime(date);
    else
        date = XiDateTime(new XiDateTimeImp(1));
    std::string text = entered_;
    int32_t unit = 1;
    if (!text.empty() && DateUnit(xivalid::CodeOf(text.back())) != 0) {
        unit = DateUnit(xivalid::CodeOf(text.back()));
        text.pop_back();
    }
    // strtoll skips a leading blank but would stop at '=' and give 0.
    if (!text.empty() && text[0] == '=')
        text[0] = ' ';
    // Wide arithmetic, so that no count overflows on the way: a count past
    // the limit (far more days than the range of dates holds, and small
    // enough to be multiplied by a week's or a year's length) lies out of
    // range as it is; strtoll saturates a longer one.
    const int64_t n = std::strtoll(text.c_str(), nullptr, 10);
    constexpr int64_t kFirstYear = 1, kLastYear = 9999;
    constexpr int64_t kLimit = int64_t{1} << 40;
    if (n > kLimit || n < -kLimit)
        return false;
    if (unit <= 2) {
        static const int64_t kLastDay = XiDateTimeImp(9999, 12, 31, 0, 0, 0, 0).GetWideDayNumber();
        const int64_t day = date->GetWideDayNumber() + (unit == 2 ? 7 * n : n);
        if (day < 1 || day > kLastDay)
            return false;
        // The time of day is read before the day changes and put back after it.
        const int32_t time = date->GetMillisecondOfDay();
        date->SetFromDayNumber(static_cast<int32_t>(day));
        date->SetMillisecondOfDay(time);
        return true;
    }
    // Months are counted from January of year 1 as 0: March 2024 plus 11 months is 2023 * 12 + 2 +
    // 11 = 24289, below the limit of 119988. This test also keeps the casts below within 32 bits.
    const int64_t months = (date->GetYear() - kFirstYear) * 12 + (date->GetMonth() - 1) + (unit == 3 ? n : 12 * n);
    if (months < 0 || months >= (kLastYear - kFirstYear + 1) * 12)
        return false;
    // The month may leave 1 to 12 here, as in 3 + 11 = 14; Normalize has to run afterwards to
    // carry it into the year.
    if (unit == 3)
        date->SetMonth(static_cast<int32_t>(date->GetMonth() + n));
    else
        date->SetYear(static_cast<int32_t>(date->GetYear() + n));
    date->Normalize();
    return true;
}

// Converts the entry into out. An out that is already set keeps its type and gets the entry
// converted; an unset one takes the result as it is.
void XiDbValidateTemplateImp::TakeValue(XiValue& out) {
    if (relative_) {
        XiDateTime date;
        if (!RelativeDate(date)) {
            // Refused by the check of the entry; nothing is taken from it.
            relative_ = relativeToShown_ = 0;
            return;
        }
        const XiValue result(date);
        if (out.IsEmpty())
            out = result;
        else
            out.AssignValue(result);
        relative_ = relativeToShown_ = 0;
        // Replaces the relative text in the control by the resulting value, which also becomes
        // what Escape returns to.
        ShowValue(out);
        return;
    }
    const bool blank = entered_.find_first_not_of(' ') == std::string::npos;
    const int32_t code = out.IsSet() ? out->GetTypeCode() : kXiTypeVarString;
    if (blank) {
        // An unset value cannot be marked as null, so an empty text is created first.
        if (out.IsEmpty())
            out = XiValue(XiString());
        out->SetNull(true);
        return;
    }
    if (IsDateType(code)) {
        XiDateTime date(new XiDateTimeImp());
        if (date->Parse(entered_.c_str(), Mask().c_str(), true))
            out.AssignValue(XiValue(date));
        else
            out->SetNull(true);
        return;
    }
    // The value gets the characters without the literals: "12/34" in the mask "99/99" is stored as
    // "1234".
    const XiValue text(XiString(entered_.c_str(), static_cast<int32_t>(entered_.size())));
    if (out.IsEmpty())
        out = text;
    else
        out.AssignValue(text);
}

// Starts a new entry from a value: it ends relative mode, fills entered_, shows the merged text
// and keeps a copy for Escape.
void XiDbValidateTemplateImp::ShowValue(const XiValue& value) {
    relative_ = relativeToShown_ = 0;
    const std::string mask = Mask();
    const bool null = IsNullValue(value);
    const int32_t code = value.IsSet() ? value->GetTypeCode() : kXiTypeVarString;
    if (IsDateType(code)) {
        entered_.clear();
        if (null) {
            shownDate_->SetNull(true);
        } else {
            XiDateTime date;
            value.AsDateTime(date);
            XiString text;
            // entered_ must hold the placeholder characters without the literals, because Merge
            // adds those below.
            date->Format(text, mask.c_str(), true);
            entered_.assign(text.c_str(), static_cast<size_t>(text.GetLength()));
            shownDate_.AssignValue(value);
        }
    } else {
        // A value of another type leaves no date for an entry with '=' to count from.
        shownDate_->SetNull(true);
        if (null && XiDbValidateDefImp::ShowNullAsBlank())
            entered_.clear();
        else if (IsIntegerType(code))
            entered_ = XiDbValidateDefTemplateImp::PaddedNumber(mask, TextOf(value));
        else
            entered_ = TextOf(value);
    }
    const std::string shown = XiDbValidateDefTemplateImp::Merge(mask, entered_);
    Control().SetText(XiString(shown.c_str(), static_cast<int32_t>(shown.size())));
    saved_ = entered_;
}

// Takes the first format as the mask that Mask() prefers from now on. Without a format the mask in
// use stays, and the control's text is not redrawn here.
bool XiDbValidateTemplateImp::ApplyFormat(const XiHandle<XiDbValidateFormatImp>& formats) {
    if (formats.IsEmpty())
        return false;
    XiValue format;
    formats->GetFormat(format, 0);
    if (format.IsEmpty())
        return false;
    format->ToString(override_);
    return true;
}

void XiDbValidateTemplateImp::ConvertText(const XiString& text, const XiValue& value) {
    TypeIntoScratch(*this, text, value);
}
