#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/xin_services.h"
#include "db/rules/validation/picture_rule.h"
#include "tests/db/rules/validation/validation_test_support.h"

namespace {

using validtest::KeysOf;
using validtest::Of;
using validtest::TextOf;
using validtest::Typed;

constexpr int32_t kBack = 8, kTab = 9, kEsc = 27, kDel = 127;

class PictureTest : public validtest::ValidationTest {
protected:
    XiDbValidate Picture(const char* picture, bool autoTab = false) {
        rule = XiHandle<XiDbValidateDefPictureImp>(new XiDbValidateDefPictureImp());
        rule->SetPictureText(XiString(picture));
        return Edit(*rule, autoTab);
    }
    std::string Shown(const char* picture, const char* value) {
        rule = XiHandle<XiDbValidateDefPictureImp>(new XiDbValidateDefPictureImp());
        rule->SetPictureText(XiString(picture));
        XiString text;
        return TextOf(rule->Format(text, XiValue(value)));
    }
    int32_t Caret() const {
        int32_t start = 0, end = 0;
        control->GetSelection(start, end);
        return start == end ? start : -1;
    }
    std::string Raw(const XiDbValidate& validator) const {
        return static_cast<XiDbValidatePictureImp*>(validator.Get())->GetRaw();
    }

    XiHandle<XiDbValidateDefPictureImp> rule;
};

struct Shape {
    const char* picture;
    const char* value;
    const char* shown;
};

// Pictures whose forms a COBOL numeric-edited item shares.
const Shape kShared[] = {
    {"ZZ9.99", "5", "  5.00"},
    {"ZZ9.99", "1234.5", "234.50"},
    {"ZZ9.99", "12.345", " 12.35"},
    {"ZZ9.99", "99.996", "100.00"},
    {"ZZ9.99", "0", "  0.00"},
    {"999.9", "7.25", "007.3"},
    {"Z,ZZ9", "1234", "1,234"},
    {"Z,ZZ9", "5", "    5"},
    {"$$,$$9.99", "12.5", "   $12.50"},
    {"$$,$$9.99", "1234.5", "$1,234.50"},
    {"*,**9.99", "1234.5", "1,234.50"},
    {"Z9.99CR", "-7", " 7.00CR"},
    {"Z9.99CR", "7", " 7.00  "},
    {"ZZ9.99-", "-5", "  5.00-"},
    {"ZZ9.99-", "5", "  5.00 "},
    {"ZZ9.99+", "5", "  5.00+"},
    {"-ZZ9.99", "-5", "-  5.00"},
    {"--9.99", "-5", " -5.00"},
    {"+ZZ9", "5", "+  5"},
    {"Z9.99", "-7", " 7.00"},
};

// Forms of this system's own.
const Shape kOwn[] = {
    // Check protection puts the currency symbol before the stars.
    {"***9.99", "12.5", "*$12.50"},
    {"Z9.99DR", "7", " 7.00DR"},
    {"Z9.99DR", "-7", " 7.00CR"},
    // Without a point the markers stand in the whole part, as blanks.
    {"ZZ9CR", "-7", "  7  "},
    {"(ZZ9.99)", "-5", "(  5.00)"},
    {"(ZZ9.99)", "5", "   5.00 "},
    {"ZZ9.9%", "12.34", " 12.3%"},
    {"ZZ9.99", "0.996", "  1.00"},
    {"Z.ZZ", ".5", " .5 "},
};

TEST_F(PictureTest, NumbersShowThroughThePicture) {
    std::vector<Shape> all(std::begin(kShared), std::end(kShared));
    all.insert(all.end(), std::begin(kOwn), std::end(kOwn));
    for (const Shape& c : all) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.value);
        EXPECT_EQ(Shown(c.picture, c.value), c.shown);
    }
}

TEST_F(PictureTest, TheRegionalCurrencySymbolEndsWhereTheDigitsDo) {
    XinHooks hooks = XinSetHooks(XinHooks{});
    XinHooks euro = hooks;
    euro.currencySymbol = [] { return XiString("EUR"); };
    XinSetHooks(euro);
    EXPECT_EQ(Shown("$$$$9.99", "12.5"), "EUR12.50");
    EXPECT_EQ(Shown("$$$$$9.99", "12.5"), " EUR12.50");
    // Cut to the positions left of it.
    EXPECT_EQ(Shown("$$9.99", "12.5"), "R12.50");
    EXPECT_EQ(Shown("****9.99", "2.5"), "*EUR2.50");
    XinSetHooks(hooks);
    // The symbol kept from the hook goes with it.
    EXPECT_EQ(Shown("$$9.99", "2.5"), " $2.50");
}

// Reports refill one string per field; what it held before, or shares with
// others, must not show through.
TEST_F(PictureTest, FormattingIntoAKeptStringGivesWhatAFreshOneGets) {
    const std::string longPicture = std::string(150, 'Z') + "9.99";
    const std::string manyNines = std::string(80, '9') + ".996";
    const struct Case {
        std::string picture;
        std::string value;
        std::string shown;
    } cases[] = {
        {"ZZ9.99", "99.996", "100.00"},
        {"ZZ9.99", "1", "  1.00"},
        {"$$,$$9.99", "1234.5", "$1,234.50"},
        {"Z9", "123456789012345678901234567890", "90"},
        // Past the room kept on the stack: a long picture, a long number rounded up.
        {longPicture, "-42.5", std::string(149, ' ') + "42.50"},
        {longPicture, manyNines, std::string(70, ' ') + "1" + std::string(80, '0') + ".00"},
    };
    XiString kept("a text longer than any of the pictures here, so that its body has room");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture + " " + c.value);
        ASSERT_EQ(Shown(c.picture.c_str(), c.value.c_str()), c.shown);
        const std::string before = TextOf(kept);
        const XiString sharer = kept;
        EXPECT_EQ(TextOf(rule->Format(kept, XiValue(c.value.c_str()))), c.shown);
        EXPECT_EQ(TextOf(sharer), before);
    }
}

// A number field declared without decimals has a type of none: the picture
// must see the number, not the text the type rounds it to.
TEST_F(PictureTest, FloatingValuesShowTheirOwnFractionWhateverTheirTypeRoundsTo) {
    const struct Case {
        int32_t code;
        const char* value;
        const char* picture;
        const char* shown;
    } cases[] = {
        {kXiTypeDouble, "171.25", "ZZZ9.99", " 171.25"},
        {kXiTypeDouble, "120.5", "ZZZ9.99", " 120.50"},
        {kXiTypeDouble, "-0.125", "-Z9.99", "- 0.13"},
        {kXiTypeDouble, "99.996", "ZZ9.99", "100.00"},
        {kXiTypeDouble, "1e-7", "Z9.99", " 0.00"},
        {kXiTypeFloat, "215.25", "ZZZ9.9", " 215.3"},
        // Numbers of other types keep their own text.
        {kXiTypeLongInt, "42", "ZZ9.99", " 42.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.value);
        XiValueType type(new XiValueTypeImp(c.code));
        type->SetDecimals(0);
        XiValue value(type);
        value.AssignValue(XiValue(c.value));
        XiDbValidate validator = Picture(c.picture);
        XiString text;
        EXPECT_EQ(TextOf(rule->Format(text, value)), c.shown);
        // The same in an edited field.
        validator->SetValue(value);
        EXPECT_EQ(TextOf(*control), c.shown);
    }
}

TEST_F(PictureTest, NullsShowAsZeroWhenEditedAndBlankWhenFormattedUnderTheOption) {
    XiDbValidate validator = Picture("ZZ9.99");
    XiValue null = Typed(kXiTypeDouble);
    XiString text;
    EXPECT_EQ(TextOf(rule->Format(text, null)), "  0.00");
    XiDbValidateDefImp::SetShowNullAsBlank(true);
    EXPECT_EQ(TextOf(rule->Format(text, null)), "");
    validator->SetValue(null);
    EXPECT_EQ(TextOf(*control), "  0.00");
}

// Typing from the caret at the point: shown text, caret, raw number.
TEST_F(PictureTest, KeysEditTheNumberLikeACalculator) {
    struct Case {
        const char* picture;
        const char* start; // the value shown first
        std::vector<int32_t> keys;
        const char* shown;
        int32_t caret;
        const char* raw;
    } cases[] = {
        {"ZZ9.99", "", KeysOf("123"), "123.00", 3, "123."},
        {"ZZ9.99", "", KeysOf("123.4"), "123.40", 5, "123.4"},
        {"ZZ9.99", "", KeysOf("12.345"), " 12.34", 6, "12.34"},
        {"ZZ9.99", "5", KeysOf("1"), " 51.00", 3, "51."},
        // A full whole part takes no more digits.
        {"99.99", "", KeysOf("123"), "12.00", 2, "12."},
        {"ZZ9.99", "", {'1', '2', kBack}, "  1.00", 3, "1."},
        // Backspace right after the point only steps back over it.
        {"ZZ9.99", "", {'1', '.', kBack}, "  1.00", 3, "1."},
        {"ZZ9.99", "", {'1', '.', '5', kBack}, "  1.00", 4, "1."},
        // Delete after the last digit changes nothing.
        {"ZZ9.99", "", {'1', '.', '5', kDel}, "  1.50", 5, "1.5"},
        {"-ZZ9.99", "", {'5', '-', '-'}, "-  5.00", 4, "-5."},
        {"-ZZ9.99", "", {'5', '-', '+'}, "   5.00", 4, "5."},
        {"ZZ9.99", "", {'5', '-'}, "  5.00", 3, "5."},
        {"ZZ9.99", "", {'5', 'x', ' '}, "  5.00", 3, "5."},
        {"Z,ZZ9.99", "", KeysOf("1234"), "1,234.00", 5, "1234."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + testing::PrintToString(c.keys));
        XiDbValidate validator = Picture(c.picture);
        validator->SetValue(XiValue(c.start));
        validator->Begin();
        EXPECT_EQ(Caret(), rule->GetDecimalIndex());
        validtest::Type(*validator, c.keys);
        EXPECT_EQ(TextOf(*control), c.shown);
        EXPECT_EQ(Caret(), c.caret);
        EXPECT_EQ(Raw(validator), c.raw);
    }
}

TEST_F(PictureTest, SelectionsEscapeAndAutoTab) {
    XiDbValidate validator = Picture("ZZ9.99");
    validator->SetValue(XiValue("123.45"));
    EXPECT_EQ(TextOf(*control), "123.45");
    // Deleting one fraction digit keeps the point and the digits after it.
    control->SetSelection(4, 5);
    int32_t key = kDel;
    EXPECT_FALSE(validator->FilterKey(0, key));
    EXPECT_EQ(TextOf(*control), "123.50");
    EXPECT_EQ(Raw(validator), "123.5");
    // Typing over a selection of whole digits.
    control->SetSelection(0, 3);
    key = '7';
    EXPECT_FALSE(validator->FilterKey(0, key));
    EXPECT_EQ(TextOf(*control), "  7.50");
    // A key that changes nothing puts everything back.
    control->SetSelection(0, 3);
    key = 'x';
    EXPECT_FALSE(validator->FilterKey(0, key));
    EXPECT_EQ(Raw(validator), "7.5");
    key = kEsc;
    EXPECT_FALSE(validator->FilterKey(0, key));
    EXPECT_EQ(TextOf(*control), "123.45");
    XiValue value = Typed(kXiTypeDouble);
    validator->GetValue(value);
    EXPECT_DOUBLE_EQ(value.AsDouble(), 123.45);
    // The digit that fills the whole part moves on; later ones do not.
    XiDbValidate tabbing = Picture("99.99", true);
    tabbing->SetValue(XiValue(""));
    tabbing->Begin();
    EXPECT_EQ(validtest::Type(*tabbing, {'1', '2'}), std::vector<int32_t>{kTab});
    EXPECT_EQ(validtest::Type(*tabbing, {'3'}), std::vector<int32_t>{kTab});
    EXPECT_EQ(TextOf(*control), "12.00");
}

TEST_F(PictureTest, TextsConvertAsIfTyped) {
    XiDbValidate validator = Picture("ZZ9.99");
    XiValue value = Typed(kXiTypeDouble);
    validator->ConvertText(XiString("12.5"), value);
    EXPECT_DOUBLE_EQ(value.AsDouble(), 12.5);
    EXPECT_EQ(TextOf(*control), "");
}

// GnuCOBOL edits the same values through the same pictures.
TEST_F(PictureTest, SharedFormsAgreeWithCobolNumericEditing) {
    if (std::system("command -v cobc >/dev/null 2>&1") != 0)
        FAIL() << "cobc (package gnucobol3) is needed for this reference";
    char pattern[] = "/tmp/qn_picture_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::ostringstream program;
    program << "IDENTIFICATION DIVISION.\nPROGRAM-ID. PICTURES.\nDATA DIVISION.\nWORKING-STORAGE SECTION.\n";
    int n = 0;
    for (const Shape& c : kShared)
        program << "01 E" << ++n << " PIC " << c.picture << ".\n";
    program << "PROCEDURE DIVISION.\n";
    n = 0;
    for (const Shape& c : kShared) {
        ++n;
        program << "COMPUTE E" << n << " ROUNDED = " << c.value << "\n";
        program << "DISPLAY \"[\" E" << n << " \"]\"\n";
    }
    program << "STOP RUN.\n";
    std::ofstream(folder + "/pictures.cob") << program.str();
    const std::string build =
        "cd " + folder + " && cobc -free -x -o pictures pictures.cob 2>&1 && ./pictures > out.txt";
    ASSERT_EQ(std::system(build.c_str()), 0);
    std::ifstream out(folder + "/out.txt");
    std::string line;
    for (const Shape& c : kShared) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.value);
        ASSERT_TRUE(std::getline(out, line));
        EXPECT_EQ(line, "[" + Shown(c.picture, c.value) + "]");
    }
    (void)std::system(("rm -rf " + folder).c_str());
}

} // namespace
