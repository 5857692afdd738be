/*
 * Checks the character, case conversion, range and string rules, both on values directly and
 * through the validators that serve an edited control. A rule is built and configured first; the
 * fixture's Edit then puts a new control into the control member and returns a validator bound to
 * that rule. Keys go in through FilterKey, whole texts through SetValue or the control itself, and
 * results are read back from the control, the value and the rule's error object. That error object
 * belongs to the rule, so what one check leaves there can still be seen after the next.
 */
#include <gtest/gtest.h>

#include "db/rules/validation/simple_rules.h"
#include "tests/db/rules/validation/validation_test_support.h"

namespace {

using validtest::Of;
using validtest::TextOf;
using validtest::Typed;

// Adds nothing to the base fixture, whose SetUp replaces the string table so that a message reads
// as its id and arguments, such as "#2054 -23".
class SimpleRulesTest : public validtest::ValidationTest {};

// Codes that are no printable characters, such as 8 and 304, pass even a rule that allows digits
// alone, so editing keys keep working. Above 127 the class follows code page 1252: 0xE9 and 0xDF
// are letters, while 0xD7, the multiplication sign, counts as an other character and is refused by
// the letter rule.
TEST_F(SimpleRulesTest, CharacterRulesPassAndRefuseKeysByClass) {
    auto digits = XiMake<XiDbValidateDefCharImp>();
    digits->SetDigits(true);
    digits->SetExtra(XiString("-."));
    auto words = XiMake<XiDbValidateDefCharImp>();
    words->SetLetters(true);
    words->SetBlank(true);
    auto other = XiMake<XiDbValidateDefCharImp>();
    other->SetOther(true);
    struct Case {
        XiDbValidateDefCharImp* rule;
        int32_t key;
        bool passed;
    } cases[] = {
        {digits.Get(), '7', true},
        {digits.Get(), '-', true},
        {digits.Get(), 'a', false},
        {digits.Get(), ' ', false},
        {digits.Get(), 304, true},
        {digits.Get(), 8, true},
        {words.Get(), 'Q', true},
        {words.Get(), ' ', true},
        {words.Get(), '5', false},
        {words.Get(), 0xE9, true},
        {words.Get(), 0xDF, true},
        {words.Get(), 0xD7, false},
        {other.Get(), '#', true},
        {other.Get(), 0xD7, true},
        {other.Get(), 'x', false},
        {other.Get(), 0xA7, true},
        // Codes that 1252 leaves undefined are no printable characters.
        {words.Get(), 0x81, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        XiDbValidate validator = Edit(*c.rule);
        // FilterKey takes the key by reference and may rewrite it, so it gets a copy; a character
        // rule must leave the key unchanged whether it passes or not.
        int32_t key = c.key;
        EXPECT_EQ(validator->FilterKey(0, key), c.passed);
        EXPECT_EQ(key, c.key);
    }
    XiString text;
    digits->GetDescription(text);
    // Digits are the one class switched on, so the single Y in the second place stands for them;
    // the extra characters follow the flags.
    EXPECT_EQ(TextOf(text), "CharValidate NYNN -.");
}

TEST_F(SimpleRulesTest, CharacterRulesCheckTextsAndValues) {
    auto digits = XiMake<XiDbValidateDefCharImp>();
    digits->SetDigits(true);
    XiDbValidate validator = Edit(*digits);
    // The literal is split because a hex escape runs on over following hex digits, and \xE93 would
    // not fit a char. SetValue drops what the rule refuses: of 1, a, 2, 0xE9, 3 the control shows
    // 123.
    validator->SetValue(XiValue("1a2\xE9"
                                "3"));
    EXPECT_EQ(TextOf(*control), "123");
    EXPECT_TRUE(validator->CheckText());
    // Text set on the control directly is not filtered, so CheckText has something to refuse. 0xE9
    // is 233, which as a signed char is 233 - 256 = -23.
    control->SetText(XiString("12\xE9"));
    EXPECT_FALSE(validator->CheckText());
    EXPECT_EQ(digits->GetErrors()->GetCode(), 204);
    // The message names the character as the signed code it had.
    EXPECT_EQ(validtest::MessageOf(digits->GetErrors()), "#2054 -23");
    EXPECT_TRUE(digits->CheckValue(Typed(kXiTypeVarString)));
    EXPECT_TRUE(digits->CheckValue(XiValue("0042")));
    EXPECT_FALSE(digits->CheckValue(XiValue("4x2")));
    // For a value the message carries the code of the refused character, x = 120, and then the
    // whole text. It replaces the earlier message without a Clear in between.
    EXPECT_EQ(validtest::MessageOf(digits->GetErrors()), "#2130 120|4x2");
}

TEST_F(SimpleRulesTest, CaseConversionWorksByteByByteOnTheSystemCharacters) {
    struct Case {
        bool upper;
        const char* text;
        const char* converted;
    } cases[] = {
        {true, "abc-1", "ABC-1"},
        {true, "\xE9t\xE9 \xFF", "\xC9T\xC9 \x9F"},
        {false, "\xC0VOIR Z", "\xE0voir z"},
        // Non-printable codes and characters without a partner stay.
        {true, "\x81\xDF\t", "\x81\xDF\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto rule = XiMake<XiDbValidateDefCharConvertImp>(c.upper);
        // Each text is converted in three ways that must agree: CheckValue rewrites the value in
        // place, SetValue shows the converted text in the control, and FilterKey rewrites the
        // single key.
        XiValue value(c.text);
        EXPECT_TRUE(rule->CheckValue(value));
        EXPECT_EQ(TextOf(value), c.converted);
        XiDbValidate validator = Edit(*rule);
        validator->SetValue(XiValue(c.text));
        EXPECT_EQ(TextOf(*control), c.converted);
        std::string typed;
        // KeysOf gives codes from 0 to 255, never negative ones, so the cast back to char restores
        // the same bytes for the comparison.
        for (int32_t key : validtest::KeysOf(c.text)) {
            EXPECT_TRUE(validator->FilterKey(0, key));
            typed += static_cast<char>(key);
        }
        EXPECT_EQ(typed, c.converted);
        EXPECT_TRUE(validator->CheckText());
    }
    auto rule = XiMake<XiDbValidateDefCharConvertImp>(true);
    // A key code above 255 is no character of the code page and must come through without a case
    // change.
    int32_t key = 303;
    XiDbValidate validator = Edit(*rule);
    EXPECT_TRUE(validator->FilterKey(0, key));
    EXPECT_EQ(key, 303);
    XiValue null = Typed(kXiTypeVarString);
    EXPECT_TRUE(rule->CheckValue(null));
    EXPECT_TRUE(null->IsNull());
}

// Without strict, CheckValue succeeds and moves the value to the nearer bound, so 12 in 1 to 10
// becomes 10. With strict it fails and leaves the 12 alone. The bounds themselves are inside the
// range.
TEST_F(SimpleRulesTest, RangesMoveValuesToTheirBoundsOrRefuseThem) {
    XiValueType longInt(new XiValueTypeImp(kXiTypeLongInt));
    struct Case {
        const char* lower;
        const char* upper;
        bool strict;
        const char* value; // null: a null value
        bool passed;
        const char* after;
    } cases[] = {
        {"1", "10", false, "12", true, "10"},
        {"1", "10", false, "0", true, "1"},
        {"1", "10", false, "5", true, "5"},
        {"1", "10", true, "12", false, "12"},
        {"1", "10", true, "0", false, "0"},
        {"1", "10", true, "10", true, "10"},
        {nullptr, "10", false, "-500", true, "-500"},
        // A null value is no number: it stays null in every mode.
        {"1", "10", false, nullptr, true, "<null>"},
        {"1", "10", true, nullptr, true, "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "null") + (c.strict ? " strict" : ""));
        auto rule = XiMake<XiDbValidateDefRangeImp>(*longInt);
        // A rule whose lower bound is never assigned has no lower limit, which is why -500 passes
        // unchanged.
        if (c.lower)
            XiValue(rule->GetLower()).AssignValue(XiValue(c.lower));
        // The temporary XiValue refers to the rule's own bound, so assigning through it sets the
        // bound; the text is converted to the bound's LongInt type.
        XiValue(rule->GetUpper()).AssignValue(XiValue(c.upper));
        rule->SetStrict(c.strict);
        XiValue value = c.value ? Of(kXiTypeLongInt, c.value) : Typed(kXiTypeLongInt);
        EXPECT_EQ(rule->CheckValue(value), c.passed);
        EXPECT_EQ(TextOf(value), c.after);
        // A strict refusal is reported by the return value alone and records no error here, unlike
        // the character and string rules with their code 204.
        EXPECT_EQ(rule->GetErrors()->GetCode(), 0);
    }
}

TEST_F(SimpleRulesTest, RangesAdjustWhatIsReadFromTheControl) {
    XiValueType longInt(new XiValueTypeImp(kXiTypeLongInt));
    auto rule = XiMake<XiDbValidateDefRangeImp>(*longInt);
    XiValue(rule->GetLower()).AssignValue(XiValue("1"));
    XiValue(rule->GetUpper()).AssignValue(XiValue("10"));
    XiString text;
    rule->GetDescription(text);
    EXPECT_EQ(TextOf(text), "Range 1 10");
    XiDbValidate validator = Edit(*rule);
    control->SetText(XiString("12"));
    EXPECT_TRUE(validator->CheckText());
    XiValue value = Typed(kXiTypeLongInt);
    validator->GetValue(value);
    EXPECT_EQ(TextOf(value), "10");
    EXPECT_EQ(TextOf(*control), "10");
    // The validator made earlier follows this change, since it consults the rule when it checks
    // and keeps no copy of the mode.
    rule->SetStrict(true);
    control->SetText(XiString("12"));
    EXPECT_FALSE(validator->CheckText());
    // Reading after a failed strict check still gives the typed number: 12 is neither clamped nor
    // dropped, and the control keeps it too.
    validator->GetValue(value);
    EXPECT_EQ(TextOf(value), "12");
    EXPECT_EQ(TextOf(*control), "12");
    control->SetText(XiString("7"));
    EXPECT_TRUE(validator->CheckText());
}

// An empty text passes although it is not in the list. Case is ignored but blanks count, so "Yes "
// with its trailing blank is refused.
TEST_F(SimpleRulesTest, StringRulesAllowTheirTextsIgnoringCase) {
    auto rule = XiMake<XiDbValidateDefStringImp>();
    rule->AddText(XiString("Yes"));
    rule->AddText(XiString("No"));
    XiString text;
    rule->GetDescription(text);
    EXPECT_EQ(TextOf(text), "String Yes No");
    struct Case {
        const char* text;
        bool passed;
    } cases[] = {{"yes", true}, {"NO", true}, {"", true}, {"maybe", false}, {"Yes ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One rule serves the whole table, so the error of a refused text must be cleared before
        // the next case looks at the code.
        rule->GetErrors()->Clear();
        XiDbValidate validator = Edit(*rule);
        control->SetText(XiString(c.text));
        EXPECT_EQ(validator->CheckText(), c.passed);
        EXPECT_EQ(rule->CheckValue(XiValue(c.text)), c.passed);
        EXPECT_EQ(rule->GetErrors()->GetCode(), c.passed ? 0 : 204);
        if (!c.passed) {
            EXPECT_EQ(validtest::MessageOf(rule->GetErrors()), std::string("#2055 ") + c.text);
        }
    }
    EXPECT_TRUE(rule->CheckValue(Typed(kXiTypeVarString)));
}

TEST_F(SimpleRulesTest, EachKindAppliesToItsValueTypes) {
    XiValueType longInt(new XiValueTypeImp(kXiTypeLongInt));
    auto chars = XiMake<XiDbValidateDefCharImp>();
    auto convert = XiMake<XiDbValidateDefCharConvertImp>();
    auto texts = XiMake<XiDbValidateDefStringImp>();
    auto range = XiMake<XiDbValidateDefRangeImp>(*longInt);
    const int32_t codes[] = {kXiTypeString, kXiTypeVarString, kXiTypeShortInt, kXiTypeLongInt, kXiTypeFloat,
                             kXiTypeDouble, kXiTypeBoolean,   kXiTypeDate,     kXiTypeNumeric};
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        XiValueType type(new XiValueTypeImp(code));
        // Boolean and Date are in the list but in neither group, so they must be refused by the
        // text rules and by the range alike.
        const bool text = code == kXiTypeString || code == kXiTypeVarString;
        const bool number = code == kXiTypeShortInt || code == kXiTypeLongInt || code == kXiTypeFloat ||
                            code == kXiTypeDouble || code == kXiTypeNumeric;
        EXPECT_EQ(chars->AcceptsType(type), text);
        EXPECT_EQ(convert->AcceptsType(type), text);
        EXPECT_EQ(texts->AcceptsType(type), text);
        EXPECT_EQ(range->AcceptsType(type), number);
    }
    // An empty type handle means that no type is known; the rules accept it instead of refusing.
    EXPECT_TRUE(chars->AcceptsType(XiValueType()));
    EXPECT_TRUE(range->AcceptsType(XiValueType()));
}

} // namespace
