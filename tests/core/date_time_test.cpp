/*
 * Checks a calendar value type and a span type: day numbers, construction, setters, carrying,
 * comparison, OLE dates and arithmetic. The tests build a value, apply an operation and compare
 * all its parts at once through HasParts or HasSpan, which print the parts they found when the
 * match fails. A null date reads as 0, 0, 0 and a null time as four times -1. The constructors
 * that take parts carry out-of-range input immediately, whereas setters keep the raw part and
 * clear a flag until Normalize runs, so tests that need an unnormalized value must go through
 * setters.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

// The members stand in the order of the seven constructor arguments, so a braced list reads like
// the call that builds the value. Raw numbers are held without checks, which lets tables also
// describe null halves and unnormalized input.
struct Parts {
    int32_t year, month, day, hour, minute, second, millisecond;
};

Parts PartsOf(const XiDateTimeImp& value) {
    return {value.GetYear(),   value.GetMonth(),  value.GetDay(),        value.GetHour(),
            value.GetMinute(), value.GetSecond(), value.GetMillisecond()};
}

// Returns an AssertionResult instead of a bool so that a failing EXPECT_TRUE prints the parts
// actually found. Stored parts are compared without normalizing, so February 31 and March 2 count
// as different here.
testing::AssertionResult HasParts(const XiDateTimeImp& value, Parts want) {
    Parts got = PartsOf(value);
    if (got.year == want.year && got.month == want.month && got.day == want.day && got.hour == want.hour &&
        got.minute == want.minute && got.second == want.second && got.millisecond == want.millisecond)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << got.year << "-" << got.month << "-" << got.day << " " << got.hour
                                       << ":" << got.minute << ":" << got.second << "." << got.millisecond;
}

// Compares the five stored parts, not the total length: 26 hours does not match 1 day and 2 hours.
// Signs are part of the match, so a negative span must be written with a minus on each nonzero
// part.
testing::AssertionResult HasSpan(const XiDurationImp& span, int32_t days, int32_t hours, int32_t minutes,
                                 int32_t seconds, int32_t milliseconds) {
    if (span.GetDays() == days && span.GetHours() == hours && span.GetMinutes() == minutes &&
        span.GetSeconds() == seconds && span.GetMilliseconds() == milliseconds)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << span.ToText().c_str() << " (" << span.GetDays() << "," << span.GetHours() << ","
           << span.GetMinutes() << "," << span.GetSeconds() << "," << span.GetMilliseconds() << ")";
}

// Conversions from time_t depend on the local zone, so expected clock times hold only once the
// zone is fixed. The tzset call makes the C library take over the changed variable, and the
// setting then stays for the rest of the process.
void UseUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

// Day 1 is January 1 of year 1, a Monday, and the weekday in these rows equals the day number
// modulo 7: 738950 leaves 2, a Tuesday. 1461 is 4 * 365 + 1, the last day of the first leap year.
// From 693594 to 693655 are 61 days, which works out only if February 1900 has 28 days.
TEST(DateTimeDayNumber, KnownDaysAndWeekdays) {
    struct Case {
        int32_t dayNumber;
        int32_t year, month, day;
        int32_t dayOfWeek;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1},         {1461, 4, 12, 31, 5},     {730120, 2000, 1, 1, 6}, {693594, 1899, 12, 30, 6},
        {693655, 1900, 3, 1, 4}, {730179, 2000, 2, 29, 2}, {738950, 2024, 3, 5, 2},
    };
    for (const Case& c : cases) {
        XiDateTimeImp value;
        // A default value has midnight as its time, and setting the day number leaves the time
        // alone; that is why the last four expected parts are 0.
        value.SetFromDayNumber(c.dayNumber);
        EXPECT_FALSE(value.IsDateNull());
        EXPECT_TRUE(HasParts(value, {c.year, c.month, c.day, 0, 0, 0, 0})) << c.dayNumber;
        EXPECT_EQ(value.GetDayNumber(), c.dayNumber);
        EXPECT_EQ(value.GetDayOfWeek(), c.dayOfWeek) << c.dayNumber;
    }
}

// Converts day numbers to dates and back without a table of expected dates. The checks rest on
// properties instead: the number survives, the parts are in range, and the year does not go
// backwards.
TEST(DateTimeDayNumber, RoundTripsThroughValidDates) {
    XiDateTimeImp value;
    int32_t previousYear = 0;
    // Starts at 1 because 0 stands for a null date. Steps of 97 days are shorter than a year, so
    // no year is skipped on the way into year 2191, and the samples land on varying days of the
    // month.
    for (int32_t n = 1; n < 800000; n += 97) {
        value.SetFromDayNumber(n);
        ASSERT_EQ(value.GetDayNumber(), n);
        ASSERT_GE(value.GetMonth(), 1);
        ASSERT_LE(value.GetMonth(), 12);
        ASSERT_GE(value.GetDay(), 1);
        // The month range is asserted first because DaysInMonth answers 0 for a month such as 13,
        // which would make this check fail with a misleading message.
        ASSERT_LE(value.GetDay(), XiDateTimeImp::DaysInMonth(value.GetMonth(), value.GetYear())) << n;
        ASSERT_GE(value.GetYear(), previousYear);
        previousYear = value.GetYear();
    }
}

// Day number 0 clears the date half alone. The hour of 10 must survive, since the two halves can
// be null independently.
TEST(DateTimeDayNumber, ZeroMeansNullDate) {
    XiDateTimeImp value(2024, 3, 5, 10, 0, 0, 0);
    value.SetFromDayNumber(0);
    EXPECT_TRUE(value.IsDateNull());
    EXPECT_EQ(value.GetDayNumber(), 0);
    EXPECT_TRUE(HasParts(value, {0, 0, 0, 10, 0, 0, 0}));
}

// The month comes first and the year second. 1900 is divisible by 100 but not by 400 and so has no
// February 29, while 2000 has one. A month out of range yields 0 instead of an error. March 5,
// 2024 is day 31 + 29 + 5 = 65.
TEST(DateTimeCalendar, DaysInMonthAndDayOfYear) {
    EXPECT_EQ(XiDateTimeImp::DaysInMonth(2, 2024), 29);
    EXPECT_EQ(XiDateTimeImp::DaysInMonth(2, 2023), 28);
    EXPECT_EQ(XiDateTimeImp::DaysInMonth(2, 1900), 28);
    EXPECT_EQ(XiDateTimeImp::DaysInMonth(2, 2000), 29);
    EXPECT_EQ(XiDateTimeImp::DaysInMonth(4, 2024), 30);
    EXPECT_EQ(XiDateTimeImp::DaysInMonth(12, 2024), 31);
    EXPECT_EQ(XiDateTimeImp::DaysInMonth(13, 2024), 0);
    EXPECT_EQ(XiDateTimeImp(2024, 3, 5, 0, 0, 0, 0).GetDayOfYear(), 65);
    EXPECT_EQ(XiDateTimeImp(2023, 12, 31, 0, 0, 0, 0).GetDayOfYear(), 365);
    EXPECT_EQ(XiDateTimeImp(2024, 12, 31, 0, 0, 0, 0).GetDayOfYear(), 366);
}

TEST(DateTimeConstruction, ModesPartsAndNulls) {
    // The default value is a real date at midnight, not a null one; code that wants null must ask
    // for it with the parts below.
    XiDateTimeImp standard;
    EXPECT_TRUE(HasParts(standard, {1900, 1, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(standard.IsNormalized());
    EXPECT_FALSE(standard.IsDateNull());
    EXPECT_FALSE(standard.IsTimeNull());

    // Zeros mark a null date and -1 marks a null time, because 0 is a valid hour. For the same
    // reason the millisecond of the day is -1 here and not 0, which would mean midnight. A value
    // with both halves null still counts as normalized.
    XiDateTimeImp nulls(0, 0, 0, -1, -1, -1, -1);
    EXPECT_TRUE(nulls.IsDateNull());
    EXPECT_TRUE(nulls.IsTimeNull());
    EXPECT_EQ(nulls.GetDayNumber(), 0);
    EXPECT_EQ(nulls.GetMillisecondOfDay(), -1);
    EXPECT_TRUE(nulls.IsNormalized());

    // Parts out of range are carried at once.
    XiDateTimeImp carried(2024, 2, 30, 0, 0, 0, 0);
    // February 2024 has 29 days, so day 30 is one day too many and becomes March 1.
    EXPECT_TRUE(HasParts(carried, {2024, 3, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(carried.IsNormalized());
}

TEST(DateTimeConstruction, FromTimeValueAndNow) {
    UseUtc();
    XiDateTimeImp epoch(time_t{0});
    EXPECT_TRUE(HasParts(epoch, {1970, 1, 1, 0, 0, 0, 0}));
    // 1709647629 is 19787 days of 86400 seconds plus 50829 seconds, and 50829 is 14 * 3600 + 7 *
    // 60 + 9.
    XiDateTimeImp later(time_t{1709647629});
    EXPECT_TRUE(HasParts(later, {2024, 3, 5, 14, 7, 9, 0}));

    // The clock is read on both sides of the construction, so the test holds even if a second
    // passes in between. The upper bound relies on the milliseconds being 0: a fraction would put
    // the value after a time_t taken in the same second.
    time_t before = time(nullptr);
    XiDateTimeImp now(XiDateTimeImp::kModeNow);
    time_t after = time(nullptr);
    EXPECT_GE(now.Compare(XiDateTimeImp(before)), 0);
    EXPECT_LE(now.Compare(XiDateTimeImp(after)), 0);
    EXPECT_EQ(now.GetMillisecond(), 0);
    EXPECT_TRUE(now.IsNormalized());
}

// A copy normalizes itself but leaves its source as it was. February 31, 2024 is two days past the
// 29th, so the copy reads March 2 while the original still holds month 2 and day 31.
TEST(DateTimeConstruction, CopiesNormalizeAndEmptyHandleGivesDefault) {
    XiDateTime original = XiMake<XiDateTimeImp>(2024, 1, 31, 8, 0, 0, 0);
    original->SetMonth(2);
    ASSERT_FALSE(original->IsNormalized());
    XiDateTimeImp copy(original);
    EXPECT_TRUE(copy.IsNormalized());
    EXPECT_TRUE(HasParts(copy, {2024, 3, 2, 8, 0, 0, 0}));
    EXPECT_TRUE(HasParts(*original, {2024, 2, 31, 8, 0, 0, 0}));

    // The braces matter: with parentheses this line would declare a function instead of a
    // variable. An empty handle gives the default date, not a null one.
    XiDateTimeImp fromEmpty{XiDateTime()};
    EXPECT_TRUE(HasParts(fromEmpty, {1900, 1, 1, 0, 0, 0, 0}));
}

// A nonnegative chunk index shows that the object's memory belongs to the pool of its type. The
// type ids are checked in both directions, so neither class may answer to the other's id.
TEST(DateTimeConstruction, PooledAndOwnKindOnly) {
    XiDateTime value = XiMake<XiDateTimeImp>();
    XiBlockPool* pool = XiDateTimeImp::PoolSlot();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetBlocksPerChunk(), 100);
    EXPECT_GE(pool->ChunkIndexOf(value.Get()), 0);

    XiDuration span = XiMake<XiDurationImp>();
    EXPECT_TRUE(value->IsKindOf(XiDateTimeImp::StaticTypeId()));
    EXPECT_FALSE(value->IsKindOf(XiDurationImp::StaticTypeId()));
    EXPECT_TRUE(span->IsKindOf(XiDurationImp::StaticTypeId()));
    EXPECT_FALSE(span->IsKindOf(XiDateTimeImp::StaticTypeId()));
}

// The flag is cautious: cleared means "not known to be valid", not "invalid". Moving January 31 to
// March clears it although March 31 exists, and Normalize then changes nothing but the flag. A day
// of 28 keeps it, as 28 exists in any month.
TEST(DateTimeSetters, NormalizedFlagRules) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and can sit in
        // the table.
        void (*change)(XiDateTimeImp&);
        bool staysNormalized;
        Parts afterNormalize;
    };
    const Case cases[] = {
        {"month 2 (leap)", [](XiDateTimeImp& v) { v.SetMonth(2); }, false, {2024, 3, 2, 0, 0, 0, 0}},
        {"month 3 on Jan 31", [](XiDateTimeImp& v) { v.SetMonth(3); }, false, {2024, 3, 31, 0, 0, 0, 0}},
        {"month 13", [](XiDateTimeImp& v) { v.SetMonth(13); }, false, {2025, 1, 31, 0, 0, 0, 0}},
        {"day 28", [](XiDateTimeImp& v) { v.SetDay(28); }, true, {2024, 1, 28, 0, 0, 0, 0}},
        {"day 32", [](XiDateTimeImp& v) { v.SetDay(32); }, false, {2024, 2, 1, 0, 0, 0, 0}},
        {"day 0", [](XiDateTimeImp& v) { v.SetDay(0); }, false, {2023, 12, 31, 0, 0, 0, 0}},
        {"year on Jan 31", [](XiDateTimeImp& v) { v.SetYear(2023); }, true, {2023, 1, 31, 0, 0, 0, 0}},
        {"hour 23", [](XiDateTimeImp& v) { v.SetHour(23); }, true, {2024, 1, 31, 23, 0, 0, 0}},
        {"hour 24", [](XiDateTimeImp& v) { v.SetHour(24); }, false, {2024, 2, 1, 0, 0, 0, 0}},
        {"minute -1", [](XiDateTimeImp& v) { v.SetMinute(-1); }, false, {2024, 1, 30, 23, 59, 0, 0}},
        {"second 60", [](XiDateTimeImp& v) { v.SetSecond(60); }, false, {2024, 1, 31, 0, 1, 0, 0}},
        {"ms 1000", [](XiDateTimeImp& v) { v.SetMillisecond(1000); }, false, {2024, 1, 31, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        // Built anew for each row, because the changes would otherwise pile up. January 31 is
        // chosen since its day does not fit into shorter months.
        XiDateTimeImp value(2024, 1, 31, 0, 0, 0, 0);
        c.change(value);
        // Must be read before Normalize, which sets the flag again.
        EXPECT_EQ(value.IsNormalized(), c.staysNormalized) << c.name;
        value.Normalize();
        EXPECT_TRUE(value.IsNormalized()) << c.name;
        EXPECT_TRUE(HasParts(value, c.afterNormalize)) << c.name;
    }

    XiDateTimeImp nonLeap(2023, 1, 31, 0, 0, 0, 0);
    nonLeap.SetMonth(2);
    nonLeap.Normalize();
    // With 28 days in February 2023, day 31 is three too many, hence March 3 and not March 2 as in
    // the leap year.
    EXPECT_TRUE(HasParts(nonLeap, {2023, 3, 3, 0, 0, 0, 0}));

    // A February 29 moved into a common year is no longer known to be valid.
    XiDateTimeImp leapDay(2024, 2, 29, 0, 0, 0, 0);
    leapDay.SetYear(2023);
    EXPECT_FALSE(leapDay.IsNormalized());
    leapDay.Normalize();
    EXPECT_TRUE(HasParts(leapDay, {2023, 3, 1, 0, 0, 0, 0}));
}

TEST(DateTimeSetters, NullFlagsAndClearingThem) {
    XiDateTimeImp value(2024, 3, 5, 14, 7, 9, 250);
    value.SetDateNull(true);
    EXPECT_TRUE(HasParts(value, {0, 0, 0, 14, 7, 9, 250}));
    value.SetTimeNull(true);
    EXPECT_TRUE(HasParts(value, {0, 0, 0, -1, -1, -1, -1}));
    EXPECT_EQ(value.GetMillisecondOfDay(), -1);

    // Making a half null discards its parts. Clearing the null flag therefore brings back the
    // default date, January 1, 1900, and not March 5, 2024.
    value.SetDateNull(false);
    EXPECT_TRUE(HasParts(value, {1900, 1, 1, -1, -1, -1, -1}));
    // A time brought back from null starts at midnight, not at the -1 parts.
    value.SetTimeNull(false);
    EXPECT_FALSE(value.IsTimeNull());
    EXPECT_EQ(value.GetMillisecondOfDay(), 0);

    // Setting one part of a null half gives a whole, valid half.
    XiDateTimeImp nulls(0, 0, 0, -1, -1, -1, -1);
    // The parts not set take their lowest valid value, 1 for month and day and 0 for the time, so
    // both halves end up normalized without a call to Normalize.
    nulls.SetYear(2024);
    nulls.SetMinute(30);
    EXPECT_FALSE(nulls.IsDateNull());
    EXPECT_FALSE(nulls.IsTimeNull());
    EXPECT_TRUE(HasParts(nulls, {2024, 1, 1, 0, 30, 0, 0}));
    EXPECT_TRUE(nulls.IsNormalized());
}

TEST(DateTimeSetters, MillisecondOfDay) {
    XiDateTimeImp value(2024, 3, 5, 0, 0, 0, 0);
    // 50829250 is 14 * 3600000 + 7 * 60000 + 9 * 1000 + 250.
    value.SetMillisecondOfDay(50829250);
    EXPECT_TRUE(HasParts(value, {2024, 3, 5, 14, 7, 9, 250}));
    EXPECT_EQ(value.GetMillisecondOfDay(), 50829250);
    EXPECT_TRUE(value.IsNormalized());

    // The hour is not reduced; Normalize carries it into the date.
    value.SetMillisecondOfDay(90061001);
    EXPECT_TRUE(HasParts(value, {2024, 3, 5, 25, 1, 1, 1}));
    EXPECT_FALSE(value.IsNormalized());
    value.Normalize();
    EXPECT_TRUE(HasParts(value, {2024, 3, 6, 1, 1, 1, 1}));

    // -1 means a null time in both directions: the getter returns it and the setter accepts it.
    value.SetMillisecondOfDay(-1);
    EXPECT_TRUE(value.IsTimeNull());
    EXPECT_EQ(value.GetMillisecondOfDay(), -1);
}

// Carries round down, unlike C++ division, which cuts toward zero. A millisecond of -1 must become
// 999 with a borrow of one second; cutting would leave -1 in place. The borrow then runs through
// seconds, minutes, hours and the date.
TEST(DateTimeNormalize, FloorCarriesBorrowAcrossParts) {
    struct Case {
        Parts in;
        Parts out;
    };
    // The row with month 14 uses the whole chain: 1001 ms leaves 1 and carries a second, 62
    // seconds leave 2, 62 minutes leave 2, 26 hours leave 2, and day -1 becomes 0. Month 14 of
    // 2023 is February 2024, whose day 0 is January 31. Day 400 of 2024 is 400 - 366 = 34 days
    // into 2025, which is February 3.
    const Case cases[] = {
        {{2024, 1, 1, 0, 0, 0, -1}, {2023, 12, 31, 23, 59, 59, 999}},
        {{2024, 13, 1, 0, 0, 0, 0}, {2025, 1, 1, 0, 0, 0, 0}},
        {{2024, 0, 1, 0, 0, 0, 0}, {2023, 12, 1, 0, 0, 0, 0}},
        {{2024, -11, 15, 0, 0, 0, 0}, {2023, 1, 15, 0, 0, 0, 0}},
        {{2024, 3, 0, 0, 0, 0, 0}, {2024, 2, 29, 0, 0, 0, 0}},
        {{2024, 12, 31, 23, 59, 59, 1000}, {2025, 1, 1, 0, 0, 0, 0}},
        {{2023, 14, -1, 25, 61, 61, 1001}, {2024, 1, 31, 2, 2, 2, 1}},
        {{2024, 3, 1, -1, 0, 0, 0}, {2024, 2, 29, 23, 0, 0, 0}},
        {{2024, 1, 400, 0, 0, 0, 0}, {2025, 2, 3, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The constructor does the normalizing under test, so no call to Normalize follows.
        XiDateTimeImp value(c.in.year, c.in.month, c.in.day, c.in.hour, c.in.minute, c.in.second,
                            c.in.millisecond);
        EXPECT_TRUE(HasParts(value, c.out)) << c.in.year << "-" << c.in.month << "-" << c.in.day;
    }

    // A null date has no day to carry into.
    XiDateTimeImp timeOnly(0, 0, 0, 25, 0, 0, 0);
    EXPECT_TRUE(timeOnly.IsDateNull());
    EXPECT_TRUE(HasParts(timeOnly, {0, 0, 0, 1, 0, 0, 0}));
}

// Parts count from year down to millisecond, and later ones matter only while the earlier ones are
// equal. Just the sign of the result is checked, not its size. A null time holds -1 and so sorts
// before midnight of the same day.
TEST(DateTimeCompare, FirstDifferingPartDecides) {
    XiDateTimeImp base(2024, 3, 5, 14, 7, 9, 250);
    EXPECT_EQ(base.Compare(XiDateTimeImp(2024, 3, 5, 14, 7, 9, 250)), 0);
    EXPECT_LT(base.Compare(XiDateTimeImp(2025, 1, 1, 0, 0, 0, 0)), 0);
    EXPECT_GT(base.Compare(XiDateTimeImp(2024, 3, 4, 23, 59, 59, 999)), 0);
    EXPECT_LT(base.Compare(XiDateTimeImp(2024, 3, 5, 14, 7, 9, 251)), 0);
    EXPECT_GT(base.Compare(XiDateTimeImp(2024, 3, 5, -1, -1, -1, -1)), 0);
}

// Day 0 is December 30, 1899 and the time is added as a fraction of a day. Before day 0 this stays
// a plain sum: December 29 at 18:00 is -1 + 0.75 = -0.25. March 5, 2024 is 738950 - 693594 =
// 45356.
TEST(DateTimeOle, ToAndFromOleDates) {
    EXPECT_DOUBLE_EQ(XiDateTimeImp(1899, 12, 30, 0, 0, 0, 0).ToOleDate(), 0.0);
    EXPECT_DOUBLE_EQ(XiDateTimeImp(1900, 1, 1, 12, 0, 0, 0).ToOleDate(), 2.5);
    EXPECT_DOUBLE_EQ(XiDateTimeImp(1899, 12, 29, 18, 0, 0, 0).ToOleDate(), -0.25);
    EXPECT_DOUBLE_EQ(XiDateTimeImp(2024, 3, 5, 6, 0, 0, 0).ToOleDate(), 45356.25);
    // A date without a time is a whole day number.
    EXPECT_DOUBLE_EQ(XiDateTimeImp(2024, 3, 5, -1, -1, -1, -1).ToOleDate(), 45356.0);

    // Starts with both halves null to show that an OLE date fills in both.
    XiDateTimeImp value(0, 0, 0, -1, -1, -1, -1);
    value.SetFromOleDate(2.5);
    EXPECT_FALSE(value.IsDateNull());
    EXPECT_FALSE(value.IsTimeNull());
    EXPECT_TRUE(HasParts(value, {1900, 1, 1, 12, 0, 0, 0}));

    value.SetFromOleDate(45356.25);
    EXPECT_TRUE(HasParts(value, {2024, 3, 5, 6, 0, 0, 0}));

    // Rounded to whole seconds; a second of 60 carries up to the next day.
    value.SetFromOleDate(1.0 + 59.6 / 86400.0);
    EXPECT_TRUE(HasParts(value, {1899, 12, 31, 0, 1, 0, 0}));
    // This is 86399.6 seconds into December 30, which round to 86400, a full day; the result is
    // midnight of the 31st.
    value.SetFromOleDate(1.0 - 0.4 / 86400.0);
    EXPECT_TRUE(HasParts(value, {1899, 12, 31, 0, 0, 0, 0}));
    value.SetFromOleDate(1.0 + 10.2 / 86400.0);
    EXPECT_TRUE(HasParts(value, {1899, 12, 31, 0, 0, 10, 0}));

    // Values that name no day leave the value alone.
    value.SetFromOleDate(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(HasParts(value, {1899, 12, 31, 0, 0, 10, 0}));
    value.SetFromOleDate(1e300);
    EXPECT_TRUE(HasParts(value, {1899, 12, 31, 0, 0, 10, 0}));
}

TEST(DateTimeArithmetic, AddAndSubtractCarryThroughTheCalendar) {
    const XiDateTimeImp start(2024, 2, 28, 23, 30, 0, 0);
    const XiDurationImp dayAndHour(1, 1, 0, 0, 0);

    // Add returns a new object and leaves its operand unchanged, while the InPlace forms alter the
    // value itself. February 28 at 23:30 plus a day is the 29th, and the extra hour crosses into
    // March 1.
    XiDateTime added = start.Add(dayAndHour);
    EXPECT_TRUE(HasParts(*added, {2024, 3, 1, 0, 30, 0, 0}));
    EXPECT_TRUE(HasParts(start, {2024, 2, 28, 23, 30, 0, 0}));
    XiDateTime back = added->Subtract(dayAndHour);
    EXPECT_EQ(back->Compare(start), 0);

    XiDateTimeImp inPlace(start);
    inPlace.AddInPlace(dayAndHour);
    EXPECT_TRUE(HasParts(inPlace, {2024, 3, 1, 0, 30, 0, 0}));
    // 366 days before March 1, 2024 is March 1, 2023, since February 29 lies in between. Taking 31
    // minutes from 00:30 then borrows a day.
    inPlace.SubtractInPlace(XiDurationImp(366, 0, 31, 0, 0));
    EXPECT_TRUE(HasParts(inPlace, {2023, 2, 28, 23, 59, 0, 0}));

    // Milliseconds borrow from the date when subtracted past midnight.
    XiDateTime early = XiDateTimeImp(2024, 1, 1, 0, 0, 0, 0).Subtract(XiDurationImp(0, 0, 0, 0, 1));
    EXPECT_TRUE(HasParts(*early, {2023, 12, 31, 23, 59, 59, 999}));
}

// A span acts just on the half that exists. Without a time, the 3 hours are dropped and the day
// goes from 5 to 7; without a date, 22 + 3 = 25 hours wrap to 1 and the days are dropped.
TEST(DateTimeArithmetic, NullHalvesStayNull) {
    const XiDurationImp span(2, 3, 0, 0, 0);
    XiDateTime dateOnly = XiDateTimeImp(2024, 3, 5, -1, -1, -1, -1).Add(span);
    EXPECT_TRUE(dateOnly->IsTimeNull());
    EXPECT_TRUE(HasParts(*dateOnly, {2024, 3, 7, -1, -1, -1, -1}));

    XiDateTime timeOnly = XiDateTimeImp(0, 0, 0, 22, 0, 0, 0).Add(span);
    EXPECT_TRUE(timeOnly->IsDateNull());
    EXPECT_TRUE(HasParts(*timeOnly, {0, 0, 0, 1, 0, 0, 0}));
}

TEST(DateTimeArithmetic, Difference) {
    const XiDateTimeImp later(2024, 3, 5, 10, 0, 0, 0);
    EXPECT_TRUE(HasSpan(*later.Difference(XiDateTimeImp(2024, 3, 1, 12, 30, 0, 0)), 3, 21, 30, 0, 0));
    // Swapping the operands negates each part instead of borrowing, so the result is not -4 days
    // plus some hours.
    XiDuration backwards = XiDateTimeImp(2024, 3, 1, 12, 30, 0, 0).Difference(later);
    EXPECT_TRUE(HasSpan(*backwards, -3, -21, -30, 0, 0));

    // When a time is null, that operand counts as midnight: March 5 at 00:00 minus March 1 at
    // 06:00 is 3 days and 18 hours.
    const XiDateTimeImp dateOnly(2024, 3, 5, -1, -1, -1, -1);
    EXPECT_TRUE(HasSpan(*dateOnly.Difference(XiDateTimeImp(2024, 3, 1, 6, 0, 0, 0)), 3, 18, 0, 0, 0));
    EXPECT_TRUE(HasSpan(*later.Difference(XiDateTimeImp(2024, 3, 1, -1, -1, -1, -1)), 4, 10, 0, 0, 0));
    EXPECT_TRUE(HasSpan(*dateOnly.Difference(XiDateTimeImp(2024, 2, 1, -1, -1, -1, -1)), 33, 0, 0, 0, 0));

    // Adding the difference back gives the later value.
    XiDateTime again = XiDateTimeImp(2024, 3, 1, 12, 30, 0, 0)
                           .Add(*later.Difference(XiDateTimeImp(2024, 3, 1, 12, 30, 0, 0)));
    EXPECT_EQ(again->Compare(later), 0);
}

TEST(DateTimeArithmetic, DifferencesOfFarYears) {
    const XiDateTimeImp last(2147483647, 12, 31, -1, -1, -1, -1);
    const XiDateTimeImp ours(2024, 1, 1, -1, -1, -1, -1);
    // 365.2425 days a year: the day number is far beyond 32 bits.
    EXPECT_EQ(last.GetWideDayNumber() - ours.GetWideDayNumber(), int64_t{784351557053});
    // More days than a span counts: refused, never a span of the wrong sign.
    EXPECT_TRUE(last.Difference(ours).IsEmpty());
    EXPECT_TRUE(ours.Difference(last).IsEmpty());
    // A span just below the limit is given exactly.
    const XiDateTimeImp far(5879000, 1, 1, -1, -1, -1, -1);
    const XiDuration span = far.Difference(ours);
    // Asserted, not just expected, because the lines below dereference the span.
    ASSERT_TRUE(span.IsSet());
    EXPECT_EQ(span->GetDays(), far.GetWideDayNumber() - ours.GetWideDayNumber());
    EXPECT_GT(span->GetDays(), 0);
}

// Span parts share the sign of the total, unlike the parts of a date, which borrow to stay
// positive. For example, -1 day plus 500 ms is -86399500 ms, which is 23:59:59.500 with every part
// negative.
TEST(Duration, NormalizeKeepsSignsTogether) {
    struct Case {
        int32_t in[5];
        int32_t out[5];
    };
    const Case cases[] = {
        {{-1, 23, 0, 0, 0}, {0, -1, 0, 0, 0}},
        {{0, 0, 0, 0, 1500}, {0, 0, 0, 1, 500}},
        {{0, 25, 0, 0, 0}, {1, 1, 0, 0, 0}},
        {{0, 0, 0, 0, -1}, {0, 0, 0, 0, -1}},
        {{-1, 0, 0, 0, 500}, {0, -23, -59, -59, -500}},
        {{-2, 1, 0, 0, 0}, {-1, -23, 0, 0, 0}},
        {{0, 0, 0, -90, 0}, {0, 0, -1, -30, 0}},
        {{1, -1, 0, 0, 0}, {0, 23, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        XiDurationImp span(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4]);
        EXPECT_TRUE(span.IsNormalized());
        EXPECT_TRUE(HasSpan(span, c.out[0], c.out[1], c.out[2], c.out[3], c.out[4]))
            << c.in[0] << "," << c.in[1] << "," << c.in[2] << "," << c.in[3] << "," << c.in[4];
    }
}

// The highest regular values, such as 23 hours or 999 ms, keep the flag, and so does 0. 30 hours
// clears it and normalizes to 1 day and 6 hours. Setting -1 days clears it too, here beside
// positive hours.
TEST(Duration, SettersClearNormalizedOutOfRange) {
    XiDurationImp span(1, 2, 3, 4, 5);
    span.SetHours(23);
    span.SetMinutes(0);
    span.SetSeconds(59);
    span.SetMilliseconds(999);
    span.SetDays(0);
    EXPECT_TRUE(span.IsNormalized());
    span.SetHours(30);
    EXPECT_FALSE(span.IsNormalized());
    span.Normalize();
    EXPECT_TRUE(HasSpan(span, 1, 6, 0, 59, 999));
    span.SetDays(-1);
    EXPECT_FALSE(span.IsNormalized());

    // A copy normalizes what its original left unnormalized.
    XiDuration original = XiMake<XiDurationImp>();
    original->SetMinutes(61);
    EXPECT_TRUE(HasSpan(XiDurationImp(original), 0, 1, 1, 0, 0));
    // An empty handle gives a span of zero length.
    EXPECT_TRUE(HasSpan(XiDurationImp(XiDuration()), 0, 0, 0, 0, 0));
}

// Spans compare by length, not part by part: 26 hours equals 1 day and 2 hours, though its day
// part is 0. The order is signed, so -24 hours comes before -23 hours.
TEST(Duration, CompareNegatePlusMinus) {
    const XiDurationImp a(1, 2, 3, 4, 5);
    const XiDurationImp b(0, 26, 3, 4, 6); // one millisecond more than a
    EXPECT_LT(a.Compare(b), 0);
    EXPECT_GT(b.Compare(a), 0);
    EXPECT_EQ(a.Compare(XiDurationImp(0, 26, 3, 4, 5)), 0);
    EXPECT_TRUE(XiDurationImp::IsLess(a, b));
    EXPECT_FALSE(XiDurationImp::IsLess(b, a));
    EXPECT_LT(XiDurationImp(-1, 0, 0, 0, 0).Compare(XiDurationImp(0, -23, 0, 0, 0)), 0);

    // Compare works on normalized copies and leaves its operands alone.
    XiDurationImp raw;
    raw.SetSeconds(3600);
    EXPECT_EQ(raw.Compare(XiDurationImp(0, 1, 0, 0, 0)), 0);
    EXPECT_FALSE(raw.IsNormalized());

    EXPECT_TRUE(HasSpan(*a.Negate(), -1, -2, -3, -4, -5));
    EXPECT_TRUE(HasSpan(*a.Plus(b), 2, 4, 6, 8, 11));
    EXPECT_TRUE(HasSpan(*a.Minus(b), 0, 0, 0, 0, -1));
    EXPECT_TRUE(
        HasSpan(*XiDurationImp(0, 23, 59, 59, 999).Plus(XiDurationImp(0, 0, 0, 0, 1)), 1, 0, 0, 0, 0));

    XiDurationImp sum(a);
    sum.PlusInPlace(XiDurationImp(0, 22, 0, 0, 0));
    EXPECT_TRUE(HasSpan(sum, 2, 0, 3, 4, 5));
    // 2 days and 00:03:04.005 minus 3 days is -23:56:55.995, and all parts turn negative together.
    sum.MinusInPlace(XiDurationImp(3, 0, 0, 0, 0));
    EXPECT_TRUE(HasSpan(sum, 0, -23, -56, -55, -995));
}

// The sign belongs to the whole span, so minus one hour shows it in front of zero days, and zero
// length gets a plus. Six digits are the least width of the day field; longer counts widen it
// without being cut.
TEST(Duration, ToText) {
    EXPECT_STREQ(XiDurationImp(1, 2, 3, 4, 5).ToText().c_str(), "+000001 02:03:04.005");
    EXPECT_STREQ(XiDurationImp().ToText().c_str(), "+000000 00:00:00.000");
    EXPECT_STREQ(XiDurationImp(-1, 23, 0, 0, 0).ToText().c_str(), "-000000 01:00:00.000");
    EXPECT_STREQ(XiDurationImp(1, 2, 3, 4, 5).Negate()->ToText().c_str(), "-000001 02:03:04.005");
    EXPECT_STREQ(XiDurationImp(1234567, 0, 0, 0, 0).ToText().c_str(), "+1234567 00:00:00.000");
}

} // namespace
