/*
 * Drives mask rules through typed keys, assigned values and relative date entries, and compares
 * the shown text, the caret, the entered characters and the resulting value. Mask builds a rule
 * and a validator over a new control; a test then usually sets a value, places the selection,
 * sends keys and finally checks and reads the result. The rule and control members refer to the
 * latest Mask call, so a test that calls it twice must finish with the first pair beforehand.
 */
#include <gtest/gtest.h>

#include "core/date_time.h"
#include "db/rules/validation/template_rule.h"
#include "tests/db/rules/validation/validation_test_support.h"

namespace {

using validtest::KeysOf;
using validtest::Of;
using validtest::TextOf;
using validtest::Typed;

// Not a key: the test selects the whole text.
constexpr int32_t kSelectAll = -1;
// The first four are ASCII codes that FilterKey receives like any character. The caret keys lie
// above 255 and so cannot collide with what KeysOf produces.
constexpr int32_t kBack = 8, kTab = 9, kEsc = 27, kDel = 127, kRight = 303, kLeft = 304, kHome = 307;

// Keeps the rule in a member because the tests ask it for errors and formatted texts after the
// validator has been made, and because Edit expects its rule to be held by a handle.
class TemplateTest : public validtest::ValidationTest {
protected:
    // Replaces both the rule and, through Edit, the control, so nothing from an earlier mask, such
    // as an error or a selection, carries over into the next case.
    XiDbValidate Mask(const char* mask, bool autoTab = false) {
        rule = XiHandle<XiDbValidateDefTemplateImp>(new XiDbValidateDefTemplateImp());
        rule->SetTemplateText(XiString(mask));
        return Edit(*rule, autoTab);
    }
    std::pair<int32_t, int32_t> Selection() const {
        int32_t start = 0, end = 0;
        control->GetSelection(start, end);
        return {start, end};
    }
    // Writes a date as year-month-day with leading zeros, so year 1 reads 0001. The empty handle
    // has to be ruled out before the arrow is used to ask for null.
    static std::string DateOf(const XiValue& value) {
        if (value.IsEmpty() || value->IsNull())
            return "<null>";
        XiDateTime date;
        value.AsDateTime(date);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->GetYear(), date->GetMonth(), date->GetDay());
        return text;
    }

    XiHandle<XiDbValidateDefTemplateImp> rule;
};

// Typing into an empty control: what it shows, where the caret stands and
// what the entered characters are.
TEST_F(TemplateTest, KeysFillThePlaceholdersAndSkipTheLiterals) {
    // The entered characters leave out literals and unfilled places. Deleting pulls later
    // characters forward across a literal: 31/12 without its 3 leaves the entries 1, 1, 2, shown
    // as "11/2 ". A key that does not suit the next place is dropped, so 4a2 gives 42.
    struct Case {
        const char* mask;
        std::vector<int32_t> keys;
        const char* shown;
        int32_t caret;
        const char* entered;
    } cases[] = {
        {"DD/MM/YYYY", KeysOf("31122024"), "31/12/2024", 10, "31122024"},
        {"999-99", KeysOf("4a2"), "42 -  ", 2, "42"},
        {"999-99", KeysOf("12345"), "123-45", 6, "12345"},
        {"AA-999", KeysOf("x1yZ9"), "xy-9  ", 4, "xy9"},
        {"888", KeysOf("1 2"), "1 2", 3, "1 2"},
        {"BX", KeysOf("1 #"), " #", 2, " #"},
        // The am/pm marker follows the last minute digit; + and - choose it.
        {"HH:mma", KeysOf("0930"), "09:30a", 5, "0930a"},
        {"HH:mma", {'0', '9', '3', '0', '+'}, "09:30p", 6, "0930p"},
        {"HH:mmAM", {'1', '1', '5', '9', 'p'}, "11:59pM", 6, "1159p"},
        // Backspace moves back over the literal; Delete takes what follows.
        {"DD/MM/YYYY", {'3', '1', '1', kBack}, "31/  /    ", 3, "31"},
        {"DD/MM/YYYY", {'3', '1', '1', kHome, kBack}, "31/1 /    ", 0, "311"},
        {"999-99", {'1', '2', '3', kLeft}, "123-  ", 2, "123"},
        {"DD/MM/YYYY", {'3', '1', '1', '2', kHome, kDel}, "11/2 /    ", 0, "112"},
        // Delete on the literal after two digits takes the next digit.
        {"DD/MM/YYYY", {'3', '1', '1', '2', kHome, kRight, kRight, kDel}, "31/2 /    ", 3, "312"},
        {"999", {'1', kDel}, "1  ", 1, "1"},
        // A full mask takes nothing more.
        {"99", KeysOf("123"), "12", 2, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        XiDbValidate validator = Mask(c.mask);
        validator->SetValue(XiValue(""));
        // Typing starts at the first place with a collapsed selection; a wider one would be
        // replaced by the first key.
        control->SetSelection(0, 0);
        for (int32_t key : c.keys) {
            // Home, Left and Right are played by the test and never reach FilterKey, while
            // Backspace and Delete do. After 1, 2, 3 in 999-99 the caret stands at 3, still before
            // the dash, so Left takes it to 2.
            if (key == kHome || key == kLeft || key == kRight) {
                // The caret keys move a collapsed selection as the control would.
                auto [start, end] = Selection();
                const int32_t to = key == kHome ? 0 : (key == kLeft ? start - 1 : start + 1);
                control->SetSelection(to, to);
                continue;
            }
            (void)validator->FilterKey(0, key);
        }
        EXPECT_EQ(TextOf(*control), c.shown);
        EXPECT_EQ(Selection(), std::make_pair(c.caret, c.caret));
        // GetEntered belongs to the template validator and not to the general interface, hence the
        // cast; it holds because Mask creates template rules only.
        EXPECT_EQ(static_cast<XiDbValidateTemplateImp*>(validator.Get())->GetEntered(), c.entered);
    }
}

TEST_F(TemplateTest, TheValueHoldsTheEnteredCharactersOrTheirDate) {
    XiDbValidate validator = Mask("DD/MM/YYYY");
    validator->SetValue(XiValue(""));
    validtest::Type(*validator, KeysOf("31122024"));
    EXPECT_EQ(TextOf(*control), "31/12/2024");
    EXPECT_TRUE(validator->CheckText());
    XiValue date = Typed(kXiTypeDate);
    // The type of the receiving value decides what it gets: a Date receives the date read by the
    // mask, a VarString the bare characters without slashes.
    validator->GetValue(date);
    EXPECT_EQ(DateOf(date), "2024-12-31");
    XiValue text = Typed(kXiTypeVarString);
    validator->GetValue(text);
    EXPECT_EQ(TextOf(text), "31122024");
    // Nothing entered reads as null.
    validator->SetValue(XiValue(""));
    // The value still holds 2024-12-31 from above, so null here also shows that reading overwrites
    // an old content.
    validator->GetValue(date);
    EXPECT_EQ(DateOf(date), "<null>");
    // A date shows in the mask's form.
    XiValue shown = Typed(kXiTypeDate);
    shown.AssignValue(XiValue(XiDateTime(new XiDateTimeImp(2024, 3, 7, 0, 0, 0, 0))));
    validator->SetValue(shown);
    EXPECT_EQ(TextOf(*control), "07/03/2024");
    XiString formatted;
    EXPECT_EQ(TextOf(rule->Format(formatted, shown)), "07/03/2024");
    // A text that does not fit the mask fails the check at its character.
    XiDbValidate digits = Mask("99-99");
    // SetValue takes the unsuitable text without complaint and CheckText reports it, with a = 97
    // as the argument. For the lone 3 the text ends too early, and the argument is 0 because there
    // is no character to name.
    digits->SetValue(XiValue("3a"));
    EXPECT_FALSE(digits->CheckText());
    EXPECT_EQ(validtest::MessageOf(rule->GetErrors()), "#2054 97");
    digits->SetValue(XiValue("3"));
    EXPECT_FALSE(digits->CheckText());
    EXPECT_EQ(validtest::MessageOf(rule->GetErrors()), "#2054 0");
    digits->SetValue(XiValue("3412"));
    EXPECT_TRUE(digits->CheckText());
}

// In a mask of digit places 42 is padded to the five places of 999-99 and becomes 00042, shown as
// 000-42. A number that is too long keeps its leading digits, 1234567 giving 123-45. With letter
// places in the mask the digits are entered from the left without padding. A null shows as zeros,
// or as an empty text without even the literals when nulls are blank.
TEST_F(TemplateTest, NumbersAreZeroPaddedToTheDigitPositions) {
    struct Case {
        const char* mask;
        const char* value; // null: a null LongInt
        bool blankNulls;
        const char* shown;
    } cases[] = {
        {"999-99", "42", false, "000-42"}, {"999-99", nullptr, false, "000-00"},
        {"999-99", nullptr, true, ""},     {"999-99", "1234567", false, "123-45"},
        {"AA-99", "42", false, "42-  "},   {"(999)", "7", false, "(007)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + (c.value ? c.value : "null"));
        // This switch is static and shared by the definitions, so each case sets it before showing
        // its value, and the fixture resets it around the test.
        XiDbValidateDefImp::SetShowNullAsBlank(c.blankNulls);
        XiDbValidate validator = Mask(c.mask);
        XiValue value = c.value ? Of(kXiTypeLongInt, c.value) : Typed(kXiTypeLongInt);
        validator->SetValue(value);
        EXPECT_EQ(TextOf(*control), c.shown);
        XiString text;
        EXPECT_EQ(TextOf(XiDbValidateDefImp::FormatValue(*rule, text, value)), c.shown);
    }
}

TEST_F(TemplateTest, RelativeEntriesCountFromTodayOrFromTheShownDate) {
    XiDateTime today(new XiDateTimeImp(1));
    // Adding to the day or month can leave the calendar, such as day 38 or month 14; Normalize has
    // to turn that into a real date before it is compared.
    auto expected = [&](int32_t days, int32_t months) {
        XiDateTime date(new XiDateTimeImp(*today));
        date->SetDay(date->GetDay() + days);
        date->SetMonth(date->GetMonth() + months);
        date->Normalize();
        return DateOf(XiValue(date));
    };
    XiValue shown = Typed(kXiTypeDate);
    shown.AssignValue(XiValue(XiDateTime(new XiDateTimeImp(2024, 3, 15, 0, 0, 0, 0))));
    // A leading + or - counts from today, a leading = from the date shown before. The unit may be
    // in either case and defaults to days, so +10 means ten days and +3W means 21. In the last row
    // W is refused for lack of a number, which leaves +4.
    struct Case {
        std::vector<int32_t> keys;
        std::string date;
    } cases[] = {
        {{'+', '3', 'W'}, expected(21, 0)},
        {{'+', '1', '0'}, expected(10, 0)},
        {{'-', '2', 'd'}, expected(-2, 0)},
        {{'=', '-', '1', 'M'}, "2024-02-15"},
        {{'=', '+', '2', 'y'}, "2026-03-15"},
        {{kSelectAll, '=', '-', '1', '0'}, "2024-03-05"},
        // A unit letter needs a number before it; what is refused is not typed.
        {{'+', 'W', '4'}, expected(4, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        XiDbValidate validator = Mask("DD/MM/YYYY");
        validator->SetValue(shown);
        control->SetSelection(0, 0);
        for (int32_t key : c.keys) {
            if (key == kSelectAll)
                control->SetSelection(0, 10);
            else
                (void)validator->FilterKey(0, key);
        }
        auto* own = static_cast<XiDbValidateTemplateImp*>(validator.Get());
        EXPECT_TRUE(own->InRelativeEntry());
        EXPECT_TRUE(validator->CheckText());
        XiValue value = Typed(kXiTypeDate);
        validator->GetValue(value);
        EXPECT_EQ(DateOf(value), c.date);
        // Once the entry has been checked and its value read, it is over and the mask is in charge
        // again.
        EXPECT_FALSE(own->InRelativeEntry());
    }
    // Backspace back to nothing ends the entry.
    XiDbValidate validator = Mask("DD/MM/YYYY");
    validator->SetValue(XiValue(""));
    // Two characters were typed, so the second Backspace removes the sign itself.
    validtest::Type(*validator, {'+', '3', kBack, kBack});
    EXPECT_FALSE(static_cast<XiDbValidateTemplateImp*>(validator.Get())->InRelativeEntry());
}

// A relative entry that names no date of the years 1 to 9999 is refused as
// an invalid entry, however large its count, and gives no value.
TEST_F(TemplateTest, RelativeEntriesOutsideTheRangeOfDatesAreRefused) {
    XiValue shown = Typed(kXiTypeDate);
    shown.AssignValue(XiValue(XiDateTime(new XiDateTimeImp(2024, 3, 15, 0, 0, 0, 0))));
    // The limits are worked out from 2024-03-15. Year 9999 is 7975 years ahead and year 1 is 2023
    // back. January of year 1 is 2023 * 12 + 2 = 24278 months back, and its first day 738959 days.
    // One more step each time leaves the range. 400000000 weeks would be 2800000000 days, more
    // than 32 signed bits hold.
    struct Case {
        const char* keys;
        bool valid;
        const char* date; // when valid
    } cases[] = {
        {"+400000000W", false, nullptr},
        {"-400000000W", false, nullptr},
        {"+99999999999999999999D", false, nullptr},
        {"=-999999900000090004Y", false, nullptr},
        {"=+999999999999999999M", false, nullptr},
        {"=+7976Y", false, nullptr},
        {"=-2024Y", false, nullptr},
        {"=-24279M", false, nullptr},
        {"=-738960D", false, nullptr},
        {"=+7975Y", true, "9999-03-15"},
        {"=-2023Y", true, "0001-03-15"},
        {"=-24278M", true, "0001-01-15"},
        {"=-738959D", true, "0001-01-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        XiDbValidate validator = Mask("DD/MM/YYYY");
        validator->SetValue(shown);
        control->SetSelection(0, 0);
        for (const char* typed = c.keys; *typed; ++typed) {
            int32_t key = *typed;
            (void)validator->FilterKey(0, key);
        }
        // Stops the test here if the keys did not start a relative entry, because a failed check
        // below could then come from the plain mask instead.
        ASSERT_TRUE(static_cast<XiDbValidateTemplateImp*>(validator.Get())->InRelativeEntry());
        EXPECT_EQ(validator->CheckText(), c.valid);
        XiValue value = Typed(kXiTypeDate);
        // Starting from null makes the refused cases meaningful: the value must still be null
        // after GetValue.
        value->SetNull(true);
        validator->GetValue(value);
        EXPECT_EQ(DateOf(value), c.valid ? c.date : "<null>");
    }
}

// The mask is as long as its text, whatever bytes it holds.
TEST_F(TemplateTest, AMaskHoldingAZeroByteFormatsWhole) {
    rule = XiHandle<XiDbValidateDefTemplateImp>(new XiDbValidateDefTemplateImp());
    // The explicit length is needed because a plain C string would end at the zero byte. The six
    // bytes are two digit places, the zero, the dash and two more digit places; the zero is kept
    // as a literal.
    rule->SetTemplateText(XiString("99\0-99", 6));
    XiString text;
    rule->Format(text, XiValue("1234"));
    // Both strings are built with their lengths, since a comparison of C strings would stop after
    // 12 and miss the rest.
    EXPECT_EQ(std::string(text.c_str(), static_cast<size_t>(text.GetLength())), std::string("12\0-34", 6));
}

// The key that fills the last place comes back from the filter as a Tab that is passed on. In
// 99-99 this is the fourth digit; after three nothing is passed on.
TEST_F(TemplateTest, AutoTabMovesOnOnceTheMaskIsFull) {
    struct Case {
        const char* mask;
        const char* keys;
        int32_t lastPassedOn; // the key passed on at the last key, 0 none
    } cases[] = {
        {"99-99", "123", 0},
        {"99-99", "1234", kTab},
        {"DD NNN YYYY", "01Jan202", 0},
        {"DD NNN YYYY", "01Jan2024", kTab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.keys);
        XiDbValidate validator = Mask(c.mask, true);
        validator->SetValue(XiValue(""));
        std::vector<int32_t> keys = KeysOf(c.keys);
        std::vector<int32_t> passed = validtest::Type(*validator, keys);
        EXPECT_EQ(passed.empty() ? 0 : passed.back(), c.lastPassedOn);
        // Keys that the mask takes are handled by the validator and not passed on, so the Tab may
        // be the only one that comes out.
        EXPECT_LE(passed.size(), 1u);
    }
}

TEST_F(TemplateTest, SelectionsAreReplacedOrMovedAndEscapeRestores) {
    XiDbValidate validator = Mask("999-99");
    validator->SetValue(Of(kXiTypeLongInt, "12345"));
    // Setting a value is no edit by the user, so it must not count as a change; the first typed
    // key must.
    EXPECT_EQ(control->changes, 0);
    // Typing over a selection replaces what it covers.
    control->SetSelection(0, 3);
    int32_t key = '7';
    EXPECT_FALSE(validator->FilterKey(0, key));
    EXPECT_EQ(TextOf(*control), "745-  ");
    EXPECT_GT(control->changes, 0);
    // Right on a selection collapses it and goes one beyond its end, from 3 to 4, which is past
    // the dash.
    control->SetSelection(1, 3);
    key = kRight;
    EXPECT_FALSE(validator->FilterKey(0, key));
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
    // A refused key over a selection leaves it as it was.
    control->SetSelection(0, 2);
    key = 'x';
    EXPECT_FALSE(validator->FilterKey(0, key));
    EXPECT_EQ(TextOf(*control), "745-  ");
    // Escape goes back to the text of the last SetValue, undoing the typing since then, and
    // selects it whole.
    key = kEsc;
    EXPECT_FALSE(validator->FilterKey(0, key));
    EXPECT_EQ(TextOf(*control), "123-45");
    EXPECT_EQ(Selection(), std::make_pair(0, 6));
    // With the flag set nothing typed changes the text; other keys pass on.
    control->SetSelection(6, 6);
    // FilterKey returns true for these keys, although without the flag the mask would handle them
    // itself and return false.
    key = kBack;
    EXPECT_TRUE(validator->FilterKey(1, key));
    key = '1';
    EXPECT_TRUE(validator->FilterKey(1, key));
    EXPECT_EQ(TextOf(*control), "123-45");
}

TEST_F(TemplateTest, WindowFormatsAndConvertedTexts) {
    XiDbValidate validator = Mask("99-99");
    XiHandle<XiDbValidateFormatImp> formats(new XiDbValidateFormatImp());
    // An entry at index 3 alone gives the mask nothing to apply; the one at index 0 is taken up.
    formats->SetFormat(3, XiValue("9/9/9"));
    EXPECT_FALSE(validator->ApplyFormat(formats));
    formats->SetFormat(0, XiValue("9/9/9"));
    // The new mask holds for this validator alone, so the same 123 is 1/2/3 in the control but
    // "12-3 " when the rule formats it, with a blank for the unfilled place.
    EXPECT_TRUE(validator->ApplyFormat(formats));
    validator->SetValue(XiValue("123"));
    EXPECT_EQ(TextOf(*control), "1/2/3");
    // The definition keeps its own mask.
    XiString text;
    EXPECT_EQ(TextOf(rule->Format(text, XiValue("123"))), "12-3 ");
    // A text converts as if typed.
    XiDbValidate dates = Mask("DD.MM.YYYY");
    XiValue date = Typed(kXiTypeDate);
    // The conversion fills only the given value; the control of this validator stays empty.
    dates->ConvertText(XiString("05062023"), date);
    EXPECT_EQ(DateOf(date), "2023-06-05");
    EXPECT_EQ(TextOf(*control), "");
}

} // namespace
