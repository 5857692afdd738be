/*
 * Checks conversion between script values and text in both directions. Values are written through
 * ToString, XiNumberText and ConvertTo, and texts are read through AssignFrom and the XiRead
 * functions. Number texts are compared with what snprintf writes for the same precision, so the C
 * library serves as the reference, while most other expectations are literal texts. Two settings
 * outlive a single value, the C-style integer option and the process locale, and the tests that
 * change them put them back before they end.
 */
#include "core/values/value_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/values/value.h"
#include "value_fixtures.h"

using namespace script_test;

namespace {

// Restores the C-style option whatever a test did with it.
class CStyleOption {
public:
    // The old setting is read in the initializer list, before the body overwrites it. The
    // destructor then restores it even when a failed ASSERT leaves the test early.
    explicit CStyleOption(bool flag) : saved_(GetCStyleIntegers()) { SetCStyleIntegers(flag); }
    ~CStyleOption() { SetCStyleIntegers(saved_); }

private:
    bool saved_;
};

// The string starts out non-empty, so a ToString that appends, or writes nothing for a null value,
// fails the cases that expect "".
std::string TextOf(const XiValue& v) {
    XiString out("garbage");
    v->ToString(out);
    return out.c_str();
}

} // namespace

TEST(ValueTextTest, ValueForms) {
    // In general format the decimals count significant digits, not places after the point: 2.71828
    // with 3 gives "2.72", whereas a fixed 2.5 with 2 gives "2.50".
    XiValueType general = TypeOf(kXiTypeDouble);
    general->SetGeneralFormat(true);
    XiValue generalDouble(general);
    generalDouble->AssignFrom(XiValue(3.14159));
    XiValueType generalFloatType = TypeOf(kXiTypeFloat);
    generalFloatType->SetGeneralFormat(true);
    generalFloatType->SetDecimals(3);
    XiValue generalFloat(generalFloatType);
    generalFloat->AssignFrom(XiValue(2.71828));

    // Numerics hold an unscaled number: 1234 with 2 decimals is 12.34, padded on the left to 10
    // characters. The width is a minimum, so the twelve-digit number is written whole. The lowest
    // long is spelled as a subtraction because 2147483648 does not fit an int literal.
    struct Case {
        XiValue value;
        const char* text;
    } cases[] = {
        {XiValue(TypeOf(kXiTypeLongInt)), ""},
        {XiValue(true), "TRUE"},
        {XiValue(false), "FALSE"},
        {XiValue(int16_t{-5}), "-5"},
        {XiValue(-2147483647 - 1), "-2147483648"},
        {XiValue(3.14159), "3.141590"},
        {generalDouble, "3.14159"},
        {FloatValue(2.5f, 2), "2.50"},
        {generalFloat, "2.72"},
        {NumericValue(1234.0, 2, 10), "     12.34"},
        {NumericValue(-5.0, 0), "        -5"},
        {NumericValue(123456789012.0, 0), "123456789012"},
        {XiValue("plain text"), "plain text"},
        {XiValue(XiMake<XiDateTimeImp>(2024, 3, 5, 14, 7, 9, 250)), "2024/03/05 14:07:09.250"},
        {XiValue(Date(2024, 3, 5)), "2024/03/05"},
        {XiValue(Time(14, 7, 9, 250)), "14:07:09.250"},
        {SetValueOf(kXiTypeBinary), ""},
        {XiValue(ArrayType(TypeOf(kXiTypeLongInt), 2)), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(c.value), c.text);
}

// Number texts are made without printf; they must be printf's texts to the
// byte, and a text printf alone can make (too long, not finite) is left to it.
TEST(ValueTextTest, NumberTextsAreWhatPrintfWrites) {
    // The number is held as a double for every type code, which represents the short and long
    // limits exactly.
    struct Case {
        const char* name;
        int32_t code;
        int32_t decimals; // -1: the type's own
        bool general;
        double number;
    } cases[] = {
        {"short minimum", kXiTypeShortInt, -1, false, -32768},
        {"long minimum", kXiTypeLongInt, -1, false, -2147483648.0},
        {"long maximum", kXiTypeLongInt, -1, false, 2147483647},
        {"fixed, no decimals, rounding to even", kXiTypeDouble, 0, false, 2.5},
        {"fixed, two decimals", kXiTypeDouble, 2, false, 1234.125},
        {"fixed, default decimals, negative", kXiTypeDouble, -1, false, -0.1},
        {"fixed, negative zero", kXiTypeDouble, 2, false, -0.0},
        {"fixed, big", kXiTypeDouble, 3, false, 9.5e40},
        {"general, one digit", kXiTypeDouble, 0, true, 123456.0},
        {"general, exponent", kXiTypeDouble, 6, true, 1.5e-7},
        {"general, seventeen digits", kXiTypeDouble, 17, true, 0.1},
        {"float, fixed", kXiTypeFloat, 3, false, 2.71828},
        {"float, general", kXiTypeFloat, 4, true, 1.0e10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiValueType type = TypeOf(c.code);
        if (c.decimals >= 0)
            type->SetDecimals(c.decimals);
        type->SetGeneralFormat(c.general);
        XiValue value(type);
        ASSERT_TRUE(value->AssignFrom(XiValue(c.number)));
        char expected[512];
        // Read back from the type, so a case with -1 compares against the default the type really
        // has.
        const int32_t precision = type->GetDecimals();
        // A float value has already lost digits when it is stored, so the expected text must come
        // from the number narrowed to float. Formatting the double 2.71828 directly could differ
        // in the later digits.
        if (c.code == kXiTypeShortInt || c.code == kXiTypeLongInt)
            std::snprintf(expected, sizeof expected, "%d", static_cast<int>(c.number));
        else if (c.code == kXiTypeFloat)
            std::snprintf(expected, sizeof expected, c.general ? "%.*g" : "%.*f", precision,
                          static_cast<double>(static_cast<float>(c.number)));
        else
            std::snprintf(expected, sizeof expected, c.general ? "%.*g" : "%.*f", precision, c.number);
        char buffer[128];
        const int32_t length = XiNumberText(*value, buffer, sizeof buffer);
        // This has to stop the test: a length of -1 cast to size_t would make the string
        // constructor read far past the buffer.
        ASSERT_GE(length, 0);
        // The text is taken by its returned length, so the check does not depend on a terminator
        // in the buffer.
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), expected);
        EXPECT_EQ(TextOf(value), expected);
    }

    // Left to printf: a text longer than the buffer, infinities and NaN;
    // the value's text form still holds printf's text.
    XiValueType wide = TypeOf(kXiTypeDouble);
    // 1e300 with 100 decimals takes 301 digits, a point and 100 more digits, 402 characters in
    // all. That overflows the 128-byte buffer below but fits the 1024 bytes kept for the expected
    // text.
    wide->SetDecimals(100);
    XiValue big(wide);
    ASSERT_TRUE(big->AssignFrom(XiValue(1.0e300)));
    char expected[1024];
    std::snprintf(expected, sizeof expected, "%.*f", 100, 1.0e300);
    char buffer[128];
    EXPECT_EQ(XiNumberText(*big, buffer, sizeof buffer), -1);
    EXPECT_EQ(TextOf(big), expected);
    for (double odd : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        XiValue v(odd);
        std::snprintf(expected, sizeof expected, "%.*f", v->GetType()->GetDecimals(), odd);
        EXPECT_EQ(XiNumberText(*v, buffer, sizeof buffer), -1);
        EXPECT_EQ(TextOf(v), expected);
    }
    // Too small a buffer, and values that are not numbers.
    EXPECT_EQ(XiNumberText(*XiValue(-2147483647 - 1), buffer, 5), -1);
    // A string is refused even when its content reads as a number; the type of the value decides.
    EXPECT_EQ(XiNumberText(*XiValue("12"), buffer, sizeof buffer), -1);
    EXPECT_EQ(XiNumberText(*XiValue(TypeOf(kXiTypeLongInt)), buffer, sizeof buffer), -1); // null
    // "FALSE" fills the five bytes exactly, which shows that the size needs no extra byte for a
    // terminator. The same size is too small for the eleven characters of -2147483648 above.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(XiNumberText(*XiValue(false), buffer, 5))), "FALSE");
}

// Fixed-point texts are worked out in integers for most doubles: across
// magnitudes, signs, decimals and halfway cases they are printf's to the byte.
TEST(ValueTextTest, FixedNumberTextsMatchPrintfAcrossMagnitudes) {
    struct Case {
        const char* name;
        double low;  // magnitudes drawn in [low, high)
        double high;
    } cases[] = {
        {"below the integer path (left to to_chars)", 1e-7, 1e-3},
        {"small fractions", 1e-3, 1.0},
        {"ordinary amounts", 1.0, 1e6},
        {"large with few fraction bits", 1e6, 1e15},
        {"the top of the integer path and beyond", 1e15, 1e22},
    };
    // A fixed seed draws the same numbers on every run, so a failure can be repeated. It must not
    // be zero, because the shifts and xors below would then yield zero forever.
    uint64_t seed = 0x9e3779b97f4a7c15u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    XiValueType type = TypeOf(kXiTypeDouble);
    XiValue value(type);
    char buffer[128], expected[512];
    // One value is reused for every number, and changing the decimals on its type afterwards must
    // affect it, since the value refers to that type. An ASSERT in here leaves only the lambda, so
    // the loops carry on after a failure.
    auto check = [&](double number, int32_t decimals) {
        type->SetDecimals(decimals);
        ASSERT_TRUE(value->AssignFrom(XiValue(number)));
        std::snprintf(expected, sizeof expected, "%.*f", decimals, number);
        const int32_t length = XiNumberText(*value, buffer, sizeof buffer);
        ASSERT_GE(length, 0) << number;
        ASSERT_EQ(std::string(buffer, static_cast<size_t>(length)), expected) << decimals;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4000; ++i) {
            // The shift keeps the top 53 bits, and the divisor is 2 to the 53rd, so the result is
            // an exact double in [0, 1).
            const double unit = static_cast<double>(next() >> 11) / 9007199254740992.0;
            // Spreads the draws evenly over the powers of ten instead of crowding them near the
            // upper bound: between 1 and 1e6, a unit of 0.5 gives 1000.
            double number = c.low * std::pow(c.high / c.low, unit);
            if (i % 2)
                number = -number;
            check(number, static_cast<int32_t>(next() % 20));
        }
    }
    // Halfway cases round to even, carries reach the whole part, and the sign
    // of a negative value that rounds to zero stays.
    SCOPED_TRACE("edges");
    // 0.125 is an exact tie at two decimals and gives 0.12, and 0.375 gives 0.38. 1.005 only looks
    // like a tie, as its double lies slightly below and gives 1.00. 0.9999999 at six decimals
    // carries to 1.000000, and -0.0001 at two stays "-0.00". 4503599627370495.5 is a tie with no
    // room for finer fraction bits.
    for (double number : {0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.005, 9.9999995, 0.9999999, -0.0001, -0.0, 0.0,
                          4503599627370495.5, 9007199254740993.0, 1.0 / 1024, 1.0 / 2048, 3.0 / 4096})
        for (int32_t decimals = 0; decimals <= 19; ++decimals)
            check(number, decimals);
}

TEST(ValueTextTest, RawFormsOfNumbers) {
    char buffer[64];
    // The raw form gives the unscaled digits, without the point or the padding that ToString adds.
    XiValue numeric = NumericValue(1234.0, 2);
    ASSERT_TRUE(numeric->ConvertTo(kXiTypeVarString, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "1234");
    ASSERT_TRUE(XiValue(3.14159)->ConvertTo(kXiTypeString, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "3.14159");
    ASSERT_TRUE(FloatValue(0.5f)->ConvertTo(kXiTypeString, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "0.5");
    // The raw form of a double ignores the fixed decimals of its type and may use an exponent.
    ASSERT_TRUE(XiValue(1e20)->ConvertTo(kXiTypeString, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "1e+20");
    // Cut to the buffer, always terminated.
    ASSERT_TRUE(XiValue(-123456)->ConvertTo(kXiTypeString, buffer, 4));
    // Four bytes hold three characters and the terminator. The call still reports success, so a
    // caller cannot tell from the result that the text was cut.
    EXPECT_STREQ(buffer, "-12");
    // With no room even for the terminator the conversion fails.
    EXPECT_FALSE(XiValue(5)->ConvertTo(kXiTypeString, buffer, 0));
}

TEST(ValueTextTest, CStyleIntegers) {
    CStyleOption on(true);
    // Octal reading stops at the first digit that does not belong, so "09" is 0. Hex for a long
    // keeps the low 32 bits: 0xFFFFFFFF becomes -1 and 0x123456789 loses its leading 1. A short is
    // range-checked instead, so 0x10000 fails. A sign rules out the C-style reading, and "-0x10"
    // is read as decimal up to the x, giving 0.
    struct Case {
        const char* text;
        int32_t code;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0x1F", kXiTypeLongInt, true, 31},       {"  0X1f", kXiTypeLongInt, true, 31},
        {"017", kXiTypeLongInt, true, 15},        {"09", kXiTypeLongInt, true, 0},
        {"0", kXiTypeLongInt, true, 0},           {"0x", kXiTypeLongInt, true, 0},
        {"0xFFFFFFFF", kXiTypeLongInt, true, -1}, {"0x123456789", kXiTypeLongInt, true, 0x23456789},
        {"0x7FFF", kXiTypeShortInt, true, 32767}, {"0x10000", kXiTypeShortInt, false, 0},
        {"-0x10", kXiTypeLongInt, true, 0},       {"12", kXiTypeShortInt, true, 12},
    };
    for (const Case& c : cases) {
        XiValue target(TypeOf(c.code));
        EXPECT_EQ(target->AssignFrom(XiValue(c.text)), c.ok) << c.text;
        // A failed assignment leaves the target null, not at zero.
        EXPECT_EQ(target->IsNull(), !c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(XiValue(target).AsLongInt(), c.value) << c.text;
        }
    }
    // Only the value-to-value conversion reads C-style.
    int32_t raw = -1;
    // Even with the option on, this path reads decimal digits and stops at the x. Starting raw at
    // -1 proves that the 0 was written.
    ASSERT_TRUE(XiValue("0x1F")->ConvertTo(kXiTypeLongInt, &raw, 0));
    EXPECT_EQ(raw, 0);
    XiValue asDouble(TypeOf(kXiTypeDouble));
    // The option concerns integer targets only; a double reads the leading zero as plain decimal.
    asDouble->AssignFrom(XiValue("017"));
    EXPECT_DOUBLE_EQ(XiValue(asDouble).AsDouble(), 17.0);
}

TEST(ValueTextTest, CStyleOptionOff) {
    // Set explicitly so the test does not depend on the current setting.
    CStyleOption off(false);
    XiValue target(TypeOf(kXiTypeLongInt));
    ASSERT_TRUE(target->AssignFrom(XiValue("017")));
    EXPECT_EQ(XiValue(target).AsLongInt(), 17);
    ASSERT_TRUE(target->AssignFrom(XiValue("0x1F")));
    EXPECT_EQ(XiValue(target).AsLongInt(), 0);
}

TEST(ValueTextTest, ReadingTextsIntoNumbers) {
    // The longest leading number counts and the rest is ignored, so "1e3" is 1 as a long but 1000
    // as a double. A text without a number succeeds with zero. Only a number too large for the
    // target fails: 40000 for a short, 1e39 for a float. Underflow, as in 1e-400, is accepted as
    // zero.
    struct Case {
        const char* text;
        int32_t code;
        bool ok;
        double value;
    } cases[] = {
        {"12abc", kXiTypeLongInt, true, 12},
        {"abc", kXiTypeLongInt, true, 0},
        {"", kXiTypeLongInt, true, 0},
        {"  -42", kXiTypeLongInt, true, -42},
        {"+7", kXiTypeShortInt, true, 7},
        {"+-7", kXiTypeLongInt, true, 0},
        {"1e3", kXiTypeLongInt, true, 1},
        {"1e3", kXiTypeDouble, true, 1000},
        {"2147483647", kXiTypeLongInt, true, 2147483647.0},
        {"-2147483648", kXiTypeLongInt, true, -2147483648.0},
        {"2147483648", kXiTypeLongInt, false, 0},
        {"99999999999999999999999", kXiTypeLongInt, false, 0},
        {"-32768", kXiTypeShortInt, true, -32768},
        {"40000", kXiTypeShortInt, false, 0},
        {"3.5", kXiTypeDouble, true, 3.5},
        {" .25xyz", kXiTypeDouble, true, 0.25},
        {"-1.5e-2", kXiTypeFloat, true, -0.015},
        {"1e400", kXiTypeDouble, false, 0},
        {"1e-400", kXiTypeDouble, true, 0},
        {"1e39", kXiTypeFloat, false, 0},
        {"nonsense", kXiTypeDouble, true, 0},
    };
    for (const Case& c : cases) {
        XiValue target(TypeOf(c.code));
        EXPECT_EQ(target->AssignFrom(XiValue(c.text)), c.ok) << c.text;
        if (c.ok) {
            // The tolerance is for the float case, since -0.015 has no exact float form.
            EXPECT_NEAR(XiValue(target).AsDouble(), c.value, 1e-6) << c.text;
        } else {
            EXPECT_TRUE(target->IsNull()) << c.text;
        }
    }
}

TEST(ValueTextTest, ReadingBooleansAndDates) {
    XiValue flag(TypeOf(kXiTypeBoolean));
    EXPECT_TRUE(flag->AssignFrom(XiValue("True")));
    EXPECT_TRUE(XiValue(flag).AsBoolean());
    EXPECT_TRUE(flag->AssignFrom(XiValue("false")));
    EXPECT_FALSE(XiValue(flag).AsBoolean());
    // Reading "false" must be told apart from a failed reading, which also leaves no true value.
    EXPECT_FALSE(flag->IsNull());
    // Unlike numbers, booleans have no fallback: a text other than the two words, whatever their
    // case, fails and clears the value held before.
    EXPECT_FALSE(flag->AssignFrom(XiValue("1")));
    EXPECT_TRUE(flag->IsNull());
    EXPECT_FALSE(flag->AssignFrom(XiValue("yes")));

    XiValue date(TypeOf(kXiTypeDate));
    ASSERT_TRUE(date->AssignFrom(XiValue("2024/03/05")));
    EXPECT_EQ(date->GetDateTime()->GetMonth(), 3);
    // A date without a time keeps its time part null instead of midnight, and the time value below
    // does the same with its date part.
    EXPECT_TRUE(date->GetDateTime()->IsTimeNull());
    EXPECT_FALSE(date->AssignFrom(XiValue("not a date")));
    EXPECT_TRUE(date->IsNull());

    XiValue time(TypeOf(kXiTypeTime));
    ASSERT_TRUE(time->AssignFrom(XiValue("10:30:15.500")));
    EXPECT_EQ(time->GetDateTime()->GetMillisecondOfDay(), ((10 * 60 + 30) * 60 + 15) * 1000 + 500);
    EXPECT_TRUE(time->GetDateTime()->IsDateNull());

    XiValue both(TypeOf(kXiTypeDateTime));
    ASSERT_TRUE(both->AssignFrom(XiValue("2024/03/05 14:07:09.250")));
    EXPECT_EQ(both->GetDateTime()->GetHour(), 14);
    EXPECT_EQ(TextOf(both), "2024/03/05 14:07:09.250");
}

TEST(ValueTextTest, TextFormsIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string behind the returned
    // pointer.
    std::string saved = previous ? previous : "C";
    // German writes the decimal point as a comma, so locale-aware code would read "3.5" as 3 and
    // print 3.25 as "3,250000". A failed call leaves the locale unchanged, so skipping here needs
    // no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    XiValue parsed(TypeOf(kXiTypeDouble));
    bool ok = parsed->AssignFrom(XiValue("3.5"));
    double value = XiValue(parsed).AsDouble();
    std::string text = TextOf(XiValue(3.25));
    std::string numeric = TextOf(NumericValue(1234.0, 2, 10));
    int64_t integer = 0;
    XiReadDecimalInteger(" 12", &integer);
    // Results are gathered first and checked only after this restore, so no assertion can leave
    // the test with the German locale still set.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(value, 3.5);
    EXPECT_EQ(text, "3.250000");
    EXPECT_EQ(numeric, "     12.34");
    EXPECT_EQ(integer, 12);
}

TEST(ValueTextTest, Readers) {
    int64_t i = 0;
    EXPECT_EQ(XiReadDecimalInteger("9223372036854775807", &i), XiNumberRead::kNumber);
    EXPECT_EQ(i, INT64_MAX);
    EXPECT_EQ(XiReadDecimalInteger("-9223372036854775808", &i), XiNumberRead::kNumber);
    EXPECT_EQ(i, INT64_MIN);
    // Overflow still stores a result, the nearest limit; for doubles it is an infinity with the
    // sign of the text.
    EXPECT_EQ(XiReadDecimalInteger("9223372036854775808", &i), XiNumberRead::kOverflow);
    EXPECT_EQ(i, INT64_MAX);
    // A lone sign is no number, and the output is reset to 0 instead of keeping the earlier limit.
    EXPECT_EQ(XiReadDecimalInteger("-", &i), XiNumberRead::kNone);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(XiReadDecimalInteger(nullptr, &i), XiNumberRead::kNone);

    double d = 1.0;
    EXPECT_EQ(XiReadDouble("\t\n-0.5e1z", &d), XiNumberRead::kNumber);
    EXPECT_DOUBLE_EQ(d, -5.0);
    EXPECT_EQ(XiReadDouble("-1e999", &d), XiNumberRead::kOverflow);
    EXPECT_TRUE(std::isinf(d) && d < 0);
    // The only nonzero digit stands so far behind the point that the number is smaller than any
    // double. Written without an exponent, it shows that underflow is recognised from the digits
    // alone.
    EXPECT_EQ(
        XiReadDouble("0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                     "0000000000000000000000000000000000000000000000000000000000000000000000000000000001",
                     &d),
        XiNumberRead::kUnderflow);
    EXPECT_EQ(d, 0.0);

    int32_t c = 0;
    // Without a leading zero the reader declines, and the assignment falls back to decimal, as the
    // "12" case of the C-style test shows.
    EXPECT_FALSE(XiReadCStyleInteger(" 17", &c));
    EXPECT_TRUE(XiReadCStyleInteger(" 0777", &c));
    // Octal 777 is 7 * 64 + 7 * 8 + 7.
    EXPECT_EQ(c, 511);
}
