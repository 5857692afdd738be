/*
 * Converts values between the types through AssignFrom, SetFromData, ConvertInto, AssignTo and
 * ConvertValue, then looks at what the destination holds. The destination keeps its own type: the
 * source is converted to fit it, and a refused conversion returns false and leaves it null. A null
 * source is different, as it succeeds and makes the destination null. The number tests run from
 * tables of cases, while dates, texts and blobs are followed step by step, often reusing one
 * destination, so the order of those steps matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/blob.h"
#include "core/values/value.h"
#include "value_fixtures.h"

using namespace script_test;

namespace {

// A plain literal such as -7 is an int and would make a LongInt, so the int16_t parameter is what
// selects the ShortInt constructor.
XiValue ShortOf(int16_t n) {
    return XiValue(n);
}

} // namespace

// The range is tested on the number before its fraction is dropped: 2147483647.5 fails for LongInt
// although cutting it would give 2147483647, which fits, while -2.7 is in range and becomes -2,
// towards zero. NaN and the infinities fail for the whole-number types.
TEST(ValueConversionTest, NumbersByRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        XiValue source;
        int32_t target;
        bool ok;
        // Held as a double for every target type, with 1 and 0 standing for TRUE and FALSE; it is
        // not looked at when ok is false.
        double expected;
    } cases[] = {
        {"long 40000 to short", XiValue(40000), kXiTypeShortInt, false, 0},
        {"long -32768 to short", XiValue(-32768), kXiTypeShortInt, true, -32768},
        {"long -32769 to short", XiValue(-32769), kXiTypeShortInt, false, 0},
        {"double 2147483647.0 to long", XiValue(2147483647.0), kXiTypeLongInt, true, 2147483647.0},
        {"double 2147483647.5 to long", XiValue(2147483647.5), kXiTypeLongInt, false, 0},
        {"double -2147483648.0 to long", XiValue(-2147483648.0), kXiTypeLongInt, true, -2147483648.0},
        {"double -2147483648.5 to long", XiValue(-2147483648.5), kXiTypeLongInt, false, 0},
        {"double -2.7 to long", XiValue(-2.7), kXiTypeLongInt, true, -2},
        {"double 2.7 to short", XiValue(2.7), kXiTypeShortInt, true, 2},
        {"nan to long", XiValue(nan), kXiTypeLongInt, false, 0},
        {"inf to short", XiValue(inf), kXiTypeShortInt, false, 0},
        {"-inf to long", XiValue(-inf), kXiTypeLongInt, false, 0},
        {"nan to date", XiValue(nan), kXiTypeDate, false, 0},
        {"huge to time", XiValue(1e300), kXiTypeTime, false, 0},
        {"float 32767.0 to short", FloatValue(32767.0f), kXiTypeShortInt, true, 32767},
        {"float 32767.5 to short", FloatValue(32767.5f), kXiTypeShortInt, false, 0},
        {"float -32768.5 to short", FloatValue(-32768.5f), kXiTypeShortInt, false, 0},
        {"short to long", ShortOf(-7), kXiTypeLongInt, true, -7},
        {"short to float", ShortOf(-7), kXiTypeFloat, true, -7},
        {"long to double", XiValue(123456789), kXiTypeDouble, true, 123456789},
        {"double to float", XiValue(0.5), kXiTypeFloat, true, 0.5},
        {"bool to short", XiValue(true), kXiTypeShortInt, true, 1},
        {"bool to long", XiValue(false), kXiTypeLongInt, true, 0},
        {"short to bool", ShortOf(-3), kXiTypeBoolean, true, 1},
        {"long to bool", XiValue(0), kXiTypeBoolean, true, 0},
        {"bool to double", XiValue(true), kXiTypeDouble, false, 0},
        {"double to bool", XiValue(1.0), kXiTypeBoolean, false, 0},
        {"float to bool", FloatValue(1.0f), kXiTypeBoolean, false, 0},
        {"short to date", ShortOf(1), kXiTypeDate, false, 0},
        {"float to date", FloatValue(1.0f), kXiTypeDate, false, 0},
        {"long to binary", XiValue(1), kXiTypeBinary, false, 0},
        {"unknown to long", SetValueOf(kXiTypeUnknown), kXiTypeLongInt, false, 0},
    };
    for (const Case& c : cases) {
        XiValue target(TypeOf(c.target));
        // Cleared first, so that a null found after a failed assignment was put there by
        // AssignFrom and is not left over from construction.
        target->SetNull(false);
        EXPECT_EQ(target->AssignFrom(c.source), c.ok) << c.what;
        EXPECT_EQ(target->IsNull(), !c.ok) << c.what;
        EXPECT_EQ(target->GetTypeCode(), c.target) << c.what;
        if (!c.ok)
            continue;
        // Boolean to Double is itself a pair without a conversion, as a row above shows, so a
        // Boolean result has to be read as a Boolean.
        if (c.target == kXiTypeBoolean) {
            EXPECT_EQ(XiValue(target).AsBoolean(), c.expected != 0) << c.what;
        } else {
            EXPECT_DOUBLE_EQ(XiValue(target).AsDouble(), c.expected) << c.what;
        }
    }
}

// Too large a number is no failure for a Float, unlike for the whole-number types: 1e300 is far
// past the largest float, about 3.4e38, and is stored as infinity.
TEST(ValueConversionTest, DoubleBeyondFloatBecomesInfinity) {
    XiValue target(TypeOf(kXiTypeFloat));
    ASSERT_TRUE(target->AssignFrom(XiValue(1e300)));
    EXPECT_TRUE(std::isinf(XiValue(target).AsFloat()));
}

// A Numeric holds its number multiplied by ten to the power of its decimals, rounded to a whole
// number with halves going away from zero. With 2 decimals 12.346 becomes 1234.6 and is stored as
// 1235, and -0.125 becomes -12.5 and is stored as -13. Between Numerics the stored number is
// rescaled: 1235 with 2 decimals is 123.5 with 1, stored as 124.
TEST(ValueConversionTest, IntoNumeric) {
    struct Case {
        const char* what;
        XiValue source;
        int32_t decimals;
        double stored;
    } cases[] = {
        {"12.346", XiValue(12.346), 2, 1235.0},
        {"-12.346", XiValue(-12.346), 2, -1235.0},
        {"0.125", XiValue(0.125), 2, 13.0},
        {"-0.125", XiValue(-0.125), 2, -13.0},
        {"long 7", XiValue(7), 2, 700.0},
        {"short -3", ShortOf(-3), 0, -3.0},
        {"float 2.5", FloatValue(2.5f), 1, 25.0},
        {"text 12.345", XiValue("12.345"), 2, 1235.0},
        {"numeric 12.35 to 1 decimal", NumericValue(1235.0, 2), 1, 124.0},
        {"numeric 12.35 to 3 decimals", NumericValue(1235.0, 2), 3, 12350.0},
        {"numeric same decimals", NumericValue(1235.0, 2), 2, 1235.0},
        {"numeric -12.35 to 1 decimal", NumericValue(-1235.0, 2), 1, -124.0},
        // Whole numbers past 2^52 have no halves: adding 0.5 to one would
        // round to the even neighbour and change it.
        {"text 7000063047000063", XiValue("7000063047000063"), 0, 7000063047000063.0},
        {"2^52 + 1", XiValue(4503599627370497.0), 0, 4503599627370497.0},
        {"-(2^52 + 1)", XiValue(-4503599627370497.0), 0, -4503599627370497.0},
        {"numeric 2^52 + 1 to 0 decimals", NumericValue(4503599627370497.0, 0), 0, 4503599627370497.0},
        {"the double below 0.5", XiValue(0.49999999999999994), 0, 0.0},
        {"minus the double below 0.5", XiValue(-0.49999999999999994), 0, 0.0},
        {"2.5", XiValue(2.5), 0, 3.0},
        {"-2.5", XiValue(-2.5), 0, -3.0},
    };
    for (const Case& c : cases) {
        XiValue target(NumericType(c.decimals));
        ASSERT_TRUE(target->AssignFrom(c.source)) << c.what;
        EXPECT_FALSE(target->IsNull()) << c.what;
        // Compared exactly on purpose: just above 2^52 neighbouring doubles are 1 apart, so the
        // tolerance of EXPECT_DOUBLE_EQ would let a result that is off by one pass. The rows next
        // to 0.5 need care too, since 0.49999999999999994 + 0.5 rounds to 1.0 in double
        // arithmetic.
        EXPECT_EQ(target->GetStoredNumber(), c.stored) << c.what;
    }

    XiValue target(NumericType(2));
    EXPECT_FALSE(target->AssignFrom(XiValue(true)));
    EXPECT_TRUE(target->IsNull());
}

// The stored 1235 with 2 decimals reads as 12.35, so a LongInt gets 12: the fraction is cut, not
// rounded.
TEST(ValueConversionTest, FromNumeric) {
    XiValue amount = NumericValue(1235.0, 2);
    XiValue asLong(TypeOf(kXiTypeLongInt));
    ASSERT_TRUE(asLong->AssignFrom(amount));
    EXPECT_EQ(XiValue(asLong).AsLongInt(), 12);
    EXPECT_DOUBLE_EQ(amount->GetStoredNumber(), 1235.0); // put back after the call

    XiValue asDouble(TypeOf(kXiTypeDouble));
    ASSERT_TRUE(asDouble->AssignFrom(amount));
    EXPECT_DOUBLE_EQ(XiValue(asDouble).AsDouble(), 12.35);

    XiValue asDate(TypeOf(kXiTypeDate));
    EXPECT_FALSE(asDate->AssignFrom(amount));
    EXPECT_TRUE(asDate->IsNull());

    XiValue asShort(TypeOf(kXiTypeShortInt));
    // 3276800 with 2 decimals is 32768, one more than a ShortInt can hold; the limit applies to
    // the scaled-down number.
    EXPECT_FALSE(asShort->AssignFrom(NumericValue(3276800.0, 2)));
    EXPECT_TRUE(asShort->IsNull());
}

TEST(ValueConversionTest, Dates) {
    XiValue date(Date(2024, 3, 5));
    XiValue both(TypeOf(kXiTypeDateTime));
    ASSERT_TRUE(both->AssignFrom(date));
    EXPECT_EQ(both->GetDateTime()->GetDay(), 5);
    // A Date has a null time part, but as a DateTime it gets a real time, midnight, in a date
    // object of its own.
    EXPECT_FALSE(both->GetDateTime()->IsTimeNull());
    EXPECT_EQ(both->GetDateTime()->GetMillisecondOfDay(), 0);
    EXPECT_FALSE(both->GetDateTime().SameObject(date->GetDateTime()));

    XiValue full(XiMake<XiDateTimeImp>(2024, 3, 5, 14, 7, 9, 250));
    XiValue onlyDate(TypeOf(kXiTypeDate));
    // Narrowing marks the unwanted part as null in the destination's own copy, which is why the
    // source still has both parts afterwards.
    ASSERT_TRUE(onlyDate->AssignFrom(full));
    EXPECT_TRUE(onlyDate->GetDateTime()->IsTimeNull());
    EXPECT_EQ(onlyDate->GetDateTime()->GetDay(), 5);
    XiValue onlyTime(TypeOf(kXiTypeTime));
    ASSERT_TRUE(onlyTime->AssignFrom(full));
    EXPECT_TRUE(onlyTime->GetDateTime()->IsDateNull());
    EXPECT_EQ(onlyTime->GetDateTime()->GetMillisecond(), 250);
    EXPECT_FALSE(full->GetDateTime()->IsDateNull()); // the source is untouched

    XiValue fromDay(TypeOf(kXiTypeDate));
    // A whole number put into a Date is a day number, and 730120 is 1 January 2000; the reverse
    // conversion further down gives the same number back.
    ASSERT_TRUE(fromDay->AssignFrom(XiValue(730120)));
    EXPECT_EQ(fromDay->GetDateTime()->GetYear(), 2000);
    EXPECT_TRUE(fromDay->GetDateTime()->IsTimeNull());
    // Two kinds of null meet here: day 0 gives a date object whose date part is null, yet the
    // assignment succeeds and the value itself is not null.
    ASSERT_TRUE(fromDay->AssignFrom(XiValue(0)));
    EXPECT_TRUE(fromDay->GetDateTime()->IsDateNull());
    EXPECT_FALSE(fromDay->IsNull());
    ASSERT_TRUE(fromDay->AssignFrom(XiValue(730120.9)));
    EXPECT_EQ(fromDay->GetDateTime()->GetDayNumber(), 730120);

    XiValue fromMs(TypeOf(kXiTypeTime));
    // Into a Time the number counts milliseconds of the day: 3723004 is 3600000 + 120000 + 3000 +
    // 4, so 01:02:03.004. A negative count gives a null time part, not a failure.
    ASSERT_TRUE(fromMs->AssignFrom(XiValue(3723004)));
    EXPECT_EQ(fromMs->GetDateTime()->GetHour(), 1);
    EXPECT_EQ(fromMs->GetDateTime()->GetMinute(), 2);
    EXPECT_EQ(fromMs->GetDateTime()->GetMillisecond(), 4);
    ASSERT_TRUE(fromMs->AssignFrom(XiValue(-1)));
    EXPECT_TRUE(fromMs->GetDateTime()->IsTimeNull());

    XiValue dayNumber(TypeOf(kXiTypeLongInt));
    ASSERT_TRUE(dayNumber->AssignFrom(XiValue(Date(2000, 1, 1))));
    EXPECT_EQ(XiValue(dayNumber).AsLongInt(), 730120);
    ASSERT_TRUE(dayNumber->AssignFrom(XiValue(Time(0, 0, 2, 5))));
    EXPECT_EQ(XiValue(dayNumber).AsLongInt(), 2005);
    // A Date becomes its day number and a Time its milliseconds, but a DateTime with both parts
    // has no conversion to LongInt.
    EXPECT_FALSE(dayNumber->AssignFrom(full));

    XiValue timeIntoDate(TypeOf(kXiTypeDate));
    EXPECT_FALSE(timeIntoDate->AssignFrom(XiValue(Time(1, 0, 0, 0))));
}

TEST(ValueConversionTest, NullSourceMakesTheDestinationNull) {
    XiValue target(5);
    EXPECT_TRUE(target->AssignFrom(XiValue(TypeOf(kXiTypeDouble))));
    EXPECT_TRUE(target->IsNull());
    // Even a pair without a conversion succeeds for a null source.
    XiValue date(Date(2024, 1, 1));
    EXPECT_TRUE(date->AssignFrom(XiValue(TypeOf(kXiTypeBinary))));
    EXPECT_TRUE(date->IsNull());
}

// A String of length 5 keeps 5 characters and reports 6, counting the closing zero. Longer text is
// cut without rounding: 3.14159 is written with 6 decimals as 3.141590 and ends as 3.141. A
// VarString takes the size of each new text instead, both growing and shrinking.
TEST(ValueConversionTest, TextDestinations) {
    XiValue fixed(StringType(5));
    ASSERT_TRUE(fixed->AssignFrom(XiValue("abcdefgh")));
    EXPECT_STREQ(fixed->GetText(), "abcde");
    EXPECT_EQ(fixed->GetLength(), 6);
    ASSERT_TRUE(fixed->AssignFrom(XiValue(3.14159)));
    EXPECT_STREQ(fixed->GetText(), "3.141");

    XiValue var(TypeOf(kXiTypeVarString));
    std::string longText(300, 'x');
    ASSERT_TRUE(var->AssignFrom(XiValue(longText.c_str())));
    EXPECT_EQ(std::string(var->GetText()), longText);
    EXPECT_EQ(var->GetLength(), 301);
    ASSERT_TRUE(var->AssignFrom(XiValue(-12)));
    EXPECT_STREQ(var->GetText(), "-12");
    EXPECT_EQ(var->GetLength(), 4);

    // Into itself: the text survives its own buffer being replaced.
    ASSERT_TRUE(var->AssignFrom(var));
    EXPECT_STREQ(var->GetText(), "-12");

    XiValue blob(TypeOf(kXiTypeBinary));
    blob->SetBlob(XiMake<XiBlobImp>(2u, "ab"));
    EXPECT_FALSE(var->AssignFrom(blob));
    EXPECT_TRUE(var->IsNull());
}

TEST(ValueConversionTest, SetFromData) {
    XiValue var(TypeOf(kXiTypeVarString));
    int32_t n = 123456;
    ASSERT_TRUE(var->SetFromData(kXiTypeLongInt, &n));
    EXPECT_STREQ(var->GetText(), "123456");
    // A number converted from raw data leaves a buffer length of 64, not the 7 that the text and
    // its closing zero need; text from raw data gets its exact length, as the next step shows.
    EXPECT_EQ(var->GetLength(), 64);
    ASSERT_TRUE(var->SetFromData(kXiTypeVarString, "hello"));
    EXPECT_EQ(var->GetLength(), 6);
    // A source inside the value's own buffer.
    ASSERT_TRUE(var->SetFromData(kXiTypeVarString, var->GetText() + 1));
    EXPECT_STREQ(var->GetText(), "ello");

    XiValue number(TypeOf(kXiTypeShortInt));
    ASSERT_TRUE(number->SetFromData(kXiTypeString, "-31"));
    EXPECT_FALSE(number->IsNull());
    EXPECT_EQ(XiValue(number).AsShortInt(), -31);
    // The pointer leads to an int32_t, not to a date, so the pair has to be refused without
    // reading the data as one.
    EXPECT_FALSE(number->SetFromData(kXiTypeDate, &n));
    EXPECT_TRUE(number->IsNull());
    EXPECT_FALSE(number->SetFromData(99, &n));
}

// Unlike a date, which is copied, a blob is shared: both values hold the same blob object after
// the assignment.
TEST(ValueConversionTest, BinarySharesItsBlob) {
    XiValue source(TypeOf(kXiTypeBinary));
    source->SetBlob(XiMake<XiBlobImp>(3u, "abc"));
    XiValue target(TypeOf(kXiTypeBinary));
    ASSERT_TRUE(target->AssignFrom(source));
    EXPECT_TRUE(target->GetBlob().SameObject(source->GetBlob()));
}

TEST(ValueConversionTest, ConverterMatrixEntries) {
    // The pairs the matrix lists, row by row (1 = a conversion exists).
    const char* rows[14] = {
        "11111111111000", // String
        "11111111111000", // VarString
        "11111110001000", // ShortInt
        "11111110111000", // LongInt
        "11111100001000", // Float
        "11111100111000", // Double
        "11110010000000", // Boolean
        "11000001110000", // DateTime
        "11010001100000", // Date
        "11010001010000", // Time
        "11111100001000", // Numeric
        "00000000000000", // Array
        "00000000000000", // Object
        "00000000000001", // Binary
    };
    // The columns follow the order of the rows, so rows[from][to] answers for a pair. Boolean to
    // LongInt is rows[6][3], a 1, and Boolean to Double is rows[6][5], a 0. A 1 means that the
    // pair has a conversion, not that each number gets through: LongInt to ShortInt is listed, yet
    // 40000 fails.
    for (int32_t from = 0; from < 14; ++from) {
        for (int32_t to = 0; to < 14; ++to)
            EXPECT_EQ(XiValueImp::CanConvert(from, to), rows[from][to] == '1') << from << " -> " << to;
        EXPECT_FALSE(XiValueImp::CanConvert(from, kXiTypeUnknown));
        EXPECT_FALSE(XiValueImp::CanConvert(kXiTypeUnknown, from));
    }
    // A code below the table must be answered with false and not used as an index.
    EXPECT_FALSE(XiValueImp::CanConvert(-1, 0));
}

TEST(ValueConversionTest, ConvertIntoAndAssignTo) {
    XiValue source(" 42 ");
    XiValue target(TypeOf(kXiTypeLongInt));
    // Blanks on both sides of the number do not stop the text from being read.
    EXPECT_TRUE(source->ConvertInto(target));
    EXPECT_EQ(XiValue(target).AsLongInt(), 42);
    // Text to Boolean is a listed pair, so it is the content that fails here. An XiValue() holds
    // no value object at all, which is not the same as a null value: it fails as a source and as a
    // destination.
    EXPECT_FALSE(XiValue("maybe")->AssignTo(XiValue(TypeOf(kXiTypeBoolean))));
    EXPECT_FALSE(source->AssignTo(XiValue()));
    EXPECT_FALSE(target->AssignFrom(XiValue()));

    // The free operation behind both keeps the destination's type.
    ASSERT_TRUE(ConvertValue(XiValue(int16_t{7}), target));
    EXPECT_EQ(target->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(XiValue(target).AsLongInt(), 7);
    EXPECT_FALSE(ConvertValue(XiValue(), target));
    // An array value made from its type is not null, so the rule that null sources succeed does
    // not apply and the missing conversion shows.
    EXPECT_FALSE(ConvertValue(XiValue(ArrayType(TypeOf(kXiTypeLongInt), 1)), target));
    EXPECT_TRUE(target->IsNull());
}
