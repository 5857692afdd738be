/*
 * Checks how date and time values become text and return from it: patterns, strict and lenient
 * parsing, and fixed-width sort keys. Parse demands that text and pattern agree and reports
 * failure, while ParseDate, ParseTime and ParseDateTime take what they can find and leave the
 * value unnormalized. An empty pattern and the lenient readers use the process-wide formats, which
 * the fixture saves before a test and puts back afterwards. FormatOf sends its patterns through
 * both output forms, so those tests cover the string and the buffer version together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/date_time.h"
#include "platform/os/crt.h"

namespace {

// The unnamed namespace keeps this type and the helpers local to this source, so the same names
// may appear in other test sources of one program.
struct Parts {
    int32_t year, month, day, hour, minute, second, millisecond;
};

testing::AssertionResult HasParts(const XiDateTimeImp& value, Parts want) {
    if (value.GetYear() == want.year && value.GetMonth() == want.month && value.GetDay() == want.day &&
        value.GetHour() == want.hour && value.GetMinute() == want.minute &&
        value.GetSecond() == want.second && value.GetMillisecond() == want.millisecond)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << value.GetYear() << "-" << value.GetMonth() << "-" << value.GetDay() << " " << value.GetHour()
           << ":" << value.GetMinute() << ":" << value.GetSecond() << "." << value.GetMillisecond();
}

// Format's text; every case also checks that FormatTo writes the very same
// bytes into a buffer.
std::string FormatOf(const XiDateTimeImp& value, const char* pattern, bool fieldsOnly = false) {
    // Starts with old content to prove that Format replaces the string and does not append to it.
    XiString out("previous text");
    value.Format(out, pattern, fieldsOnly);
    char buffer[128];
    const int32_t length = value.FormatTo(buffer, sizeof buffer, pattern, fieldsOnly);
    EXPECT_EQ(length, out.GetLength()) << pattern;
    // A negative length means the text did not fit. Cast to size_t it would become a huge count,
    // so the comparison must be skipped; the length check above has already failed by then.
    if (length >= 0) {
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), out.c_str()) << pattern;
    }
    return out.c_str();
}

// Every test here may change the process-wide formats; each one gets them
// back as it found them.
class DateTimeText : public testing::Test {
protected:
    // Fixes the zone first, because missing date parts are filled in from today's local date. The
    // formats are kept as copies, which stay usable after a test sets others.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        savedDate_ = XiDateTimeImp::GetDateFormat();
        savedTime_ = XiDateTimeImp::GetTimeFormat();
    }
    // Runs even when an ASSERT ends the test early, so a changed format does not reach the next
    // test.
    void TearDown() override {
        XiDateTimeImp::SetDateFormat(savedDate_.c_str());
        XiDateTimeImp::SetTimeFormat(savedTime_.c_str());
    }

    // Chosen so that widths and clocks show: month, day, minute and second have one digit, and
    // hour 14 differs from its 12-hour form 2.
    const XiDateTimeImp sample_{2024, 3, 5, 14, 7, 9, 250}; // a Tuesday

private:
    XiString savedDate_;
    XiString savedTime_;
};

// The number of letters sets the least width: YYYYYY pads to 002024, while S still prints all of
// 250. The case of N and W letters sets the case of the name, and three letters give the short
// name. Combinations without a meaning, such as a single N, print nothing.
TEST_F(DateTimeText, FormatPatterns) {
    struct Case {
        const char* pattern;
        // When set, separators are left out of the text. The M of the AM marker goes with them, so
        // 2:07 PM becomes 207P.
        bool fieldsOnly;
        const char* expected;
    };
    const Case cases[] = {
        {"", false, "2024/03/05 14:07:09.250"},
        {"YY-M-D h:mm AM", false, "24-3-5 2:07 PM"},
        {"DDD", false, "065"},
        {"D", false, "5"},
        {"DD", false, "05"},
        {"DD/D", false, "65/65"}, // three D in all show the day of the year
        {"YYYYYY [Y]", false, "002024 [2024]"},
        {"S SS SSSS", false, "250 50 0250"},
        {"hh:mm am", false, "02:07 pm"},
        {"NN Nn NNN Nnn", false, "MARCH March MAR Mar"},
        {"WW Ww WWW Www", false, "TUESDAY Tuesday TUE Tue"},
        {"<N> <NnN> <W>", false, "<> <> <>"},
        {"YYYY/MM/DD HH:mm", true, "202403051407"},
        {"h:mm AM", true, "207P"},
        {"HH:mm", false, "14:07"},
        {"HH", false, "14"},
        {"HH:mm:ss", false, "14:07:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatOf(sample_, c.pattern, c.fieldsOnly), c.expected) << c.pattern;
}

// Rounds half up at the smallest unit in the pattern, in one step from the exact time. 10:29:59
// under "HH" gives 10; rounding first to 10:30 and then to the hour would wrongly give 11. The
// carry reaches the date and the AM marker: 11:59:30 shows as 12:00 PM.
TEST_F(DateTimeText, FormatRoundsToTheSmallestUnitShown) {
    struct Case {
        Parts value;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {{2024, 12, 31, 23, 59, 40, 0}, "HH:mm", "00:00"},
        {{2024, 12, 31, 23, 59, 40, 0}, "YYYY-MM-DD HH:mm", "2025-01-01 00:00"},
        {{2024, 2, 28, 23, 59, 59, 500}, "D HH:mm:ss", "29 00:00:00"},
        {{2024, 3, 5, 10, 29, 30, 0}, "HH:mm", "10:30"},
        {{2024, 3, 5, 10, 29, 29, 999}, "HH:mm", "10:29"},
        {{2024, 3, 5, 10, 30, 0, 0}, "HH", "11"},
        {{2024, 3, 5, 10, 29, 59, 0}, "HH", "10"},
        {{2024, 3, 5, 10, 59, 59, 500}, "HH:mm:ss", "11:00:00"},
        {{2024, 3, 5, 10, 59, 59, 499}, "HH:mm:ss", "10:59:59"},
        {{2024, 3, 5, 11, 59, 30, 0}, "h:mm AM", "12:00 PM"},
        {{2024, 3, 5, 0, 30, 0, 0}, "h:mm AM", "12:30 AM"},
        {{2024, 3, 5, 12, 0, 0, 0}, "hh a", "12 p"},
    };
    for (const Case& c : cases) {
        XiDateTimeImp value(c.value.year, c.value.month, c.value.day, c.value.hour, c.value.minute,
                            c.value.second, c.value.millisecond);
        EXPECT_EQ(FormatOf(value, c.pattern), c.expected)
            << c.pattern << " " << c.value.hour << ":" << c.value.minute << ":" << c.value.second;
        // The value itself is never touched by the rounding.
        EXPECT_TRUE(HasParts(value, c.value));
    }
}

// The empty pattern leaves out a null half together with the space between the halves. An explicit
// pattern still prints its fields: a null time shows as midnight and a null month as January.
TEST_F(DateTimeText, FormatOfNullHalves) {
    XiDateTimeImp dateOnly(2024, 3, 5, -1, -1, -1, -1);
    XiDateTimeImp timeOnly(0, 0, 0, 14, 7, 9, 250);
    EXPECT_EQ(FormatOf(dateOnly, ""), "2024/03/05");
    EXPECT_EQ(FormatOf(timeOnly, ""), "14:07:09.250");
    EXPECT_EQ(FormatOf(dateOnly, "HH:mm"), "00:00");
    EXPECT_EQ(FormatOf(timeOnly, "Nn"), "January");
    // A rounded null date stays null.
    XiDateTimeImp lateTimeOnly(0, 0, 0, 23, 59, 59, 0);
    EXPECT_EQ(FormatOf(lateTimeOnly, "YYYY HH:mm"), "0000 00:00");
}

TEST_F(DateTimeText, FormatToFillsTheBufferOrAnswersThatItDoesNotFit) {
    // "2024/03/05 14:07:09.250" is 23 characters: 24 bytes with the NUL.
    struct Case {
        int32_t size;
        int32_t expected;
    };
    // 24 bytes fit exactly and return 23, as the terminator is not counted. With 23 bytes there is
    // no room for the terminator, so the answer is -1. Size 0 must not write a single byte.
    const Case cases[] = {{64, 23}, {24, 23}, {23, -1}, {1, -1}, {0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[64];
        // The fill makes stray writes visible. After a failed call, the bytes inside the given
        // size are not checked, so callers should not rely on them.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(sample_.FormatTo(buffer, c.size, ""), c.expected);
        if (c.expected >= 0) {
            EXPECT_STREQ(buffer, "2024/03/05 14:07:09.250");
        }
        // Nothing is written past the size given.
        for (int32_t i = std::max(c.size, 0); i < 64; ++i)
            ASSERT_EQ(buffer[i], 'x') << i;
    }
    // The process-wide formats are what an empty pattern uses in both forms.
    XiDateTimeImp::SetDateFormat("DD.MM.YYYY");
    const XiDateTimeImp dateOnly(2024, 3, 5, -1, -1, -1, -1);
    char buffer[32];
    ASSERT_EQ(dateOnly.FormatTo(buffer, sizeof buffer, ""), 10);
    EXPECT_STREQ(buffer, "05.03.2024");
    EXPECT_EQ(FormatOf(dateOnly, ""), "05.03.2024");
}

TEST_F(DateTimeText, FormatMayReadItsPatternFromTheOutput) {
    XiString text("YYYY-MM-DD");
    // The pattern points into the string that receives the result. Format must therefore finish
    // reading it before it changes or releases that buffer.
    sample_.Format(text, text.c_str());
    EXPECT_STREQ(text.c_str(), "2024-03-05");
}

// The half that the pattern does not mention ends up null, and missing date parts become 1. With
// YY, 49 means 2049 and 99 means 1999, but YYYY takes 0049 as year 49. Day 65 of 2024 is 65 - 31 -
// 29 = March 5. Text may stop before the pattern does, as in "2024-03".
TEST_F(DateTimeText, ParseAcceptsTextThatFitsThePattern) {
    struct Case {
        const char* text;
        const char* pattern;
        bool fieldsOnly;
        bool dateNull, timeNull;
        Parts expected;
    };
    // On the 12-hour clock, 12:30 AM is hour 0 and 12:30 PM stays 12. The last row is special:
    // 24:00 is accepted, but it gives a null time and not midnight of the next day.
    const Case cases[] = {
        {"05/03/24", "DD/MM/YY", false, false, true, {2024, 3, 5, -1, -1, -1, -1}},
        {"12:30 AM", "hh:mm AM", false, true, false, {0, 0, 0, 0, 30, 0, 0}},
        {"12:30 PM", "hh:mm AM", false, true, false, {0, 0, 0, 12, 30, 0, 0}},
        {"01:15 pm", "hh:mm am", false, true, false, {0, 0, 0, 13, 15, 0, 0}},
        {"2024 065 10:30", "YYYY DDD HH:mm", false, false, false, {2024, 3, 5, 10, 30, 0, 0}},
        {"2024/03/05 14:07:09.250", "", false, false, false, {2024, 3, 5, 14, 7, 9, 250}},
        {"5.3.2024", "D.M.Y", false, false, true, {2024, 3, 5, -1, -1, -1, -1}},
        {"99-12", "YY-MM", false, false, true, {1999, 12, 1, -1, -1, -1, -1}},
        {"49-12", "YY-MM", false, false, true, {2049, 12, 1, -1, -1, -1, -1}},
        {"0049-12", "YYYY-MM", false, false, true, {49, 12, 1, -1, -1, -1, -1}},
        {"March 2024", "Nn YYYY", false, false, true, {2024, 3, 1, -1, -1, -1, -1}},
        {"mar 2024", "NNN YYYY", false, false, true, {2024, 3, 1, -1, -1, -1, -1}},
        {"Tuesday, 2024-03-05", "Ww, YYYY-MM-DD", false, false, true, {2024, 3, 5, -1, -1, -1, -1}},
        {"20240305", "YYYY/MM/DD", true, false, true, {2024, 3, 5, -1, -1, -1, -1}},
        {"1030A", "hh:mm AM", true, true, false, {0, 0, 0, 10, 30, 0, 0}},
        {"1030", "HHmm", false, true, false, {0, 0, 0, 10, 30, 0, 0}},
        {"2024-03", "YYYY-MM-DD", false, false, true, {2024, 3, 1, -1, -1, -1, -1}},
        {"2024-02-29 1030", "YYYY-MM-DD HHmm", false, false, false, {2024, 2, 29, 10, 30, 0, 0}},
        {"24:00", "HH:mm", false, true, true, {0, 0, 0, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // The default value has both halves set, so a null half afterwards shows that Parse
        // cleared it.
        XiDateTimeImp value;
        ASSERT_TRUE(value.Parse(c.text, c.pattern, c.fieldsOnly)) << c.text << " / " << c.pattern;
        EXPECT_EQ(value.IsDateNull(), c.dateNull) << c.text;
        EXPECT_EQ(value.IsTimeNull(), c.timeNull) << c.text;
        EXPECT_TRUE(value.IsNormalized()) << c.text;
        EXPECT_TRUE(HasParts(value, c.expected)) << c.text << " / " << c.pattern;
    }
}

// Parse does not carry: February 30 is refused here, although the constructor would turn it into
// March 1. Day 367 fails even in a leap year. A day of the year needs an hour and minute beside
// it, which is why "2024 065" fails while the same text with 10:30 is accepted above.
TEST_F(DateTimeText, ParseRejectsTextThatDoesNotFit) {
    struct Case {
        const char* text;
        const char* pattern;
    };
    const Case cases[] = {
        {"13:00 PM", "hh:mm AM"},     // no hour 13 on the 12-hour clock
        {"2024 065", "YYYY DDD"},     // neither year and month nor hour and minute
        {"10:3", "HH:mm"},            // a digit missing
        {"25:00", "HH:mm"},           // hour out of range
        {"10:60", "HH:mm"},           // minute out of range
        {"2024-02-30", "YYYY-MM-DD"}, // no such day
        {"2023-02-29", "YYYY-MM-DD"},
        {"2023-13-01", "YYYY-MM-DD"},
        {"0000-01-01", "YYYY-MM-DD"}, // no year 0
        {"2024 367 10:00", "YYYY DDD HH:mm"},
        {"10:30 XM", "hh:mm AM"},
        {"10:30 A", "hh:mm AM"}, // the marker's M is missing
        {"Marc 2024", "Nn YYYY"},
        {"Mar 2024", "N YYYY"},
        {"x", "YYYY"},
        {"03 10:30", "MM HH:mm"}, // a month without a year needs a day
        {"", ""},
    };
    for (const Case& c : cases) {
        XiDateTimeImp value;
        EXPECT_FALSE(value.Parse(c.text, c.pattern)) << c.text << " / " << c.pattern;
    }
}

// Parse writes parts as it reads them and does not roll back. The day of the year sits in the day
// field as 65 and has not been turned into a month and day. After a failure the value is
// unnormalized and mixes old and new parts, so a caller who needs the old value must keep a copy.
TEST_F(DateTimeText, FailedParseKeepsThePartsItRead) {
    XiDateTimeImp value(2000, 6, 15, 8, 0, 0, 0);
    ASSERT_FALSE(value.Parse("2024 065", "YYYY DDD"));
    EXPECT_EQ(value.GetYear(), 2024);
    EXPECT_EQ(value.GetDay(), 65);
    EXPECT_FALSE(value.IsNormalized());
    EXPECT_EQ(value.GetMonth(), 6); // not read, so not touched
}

TEST_F(DateTimeText, ParseRoundTripsFormat) {
    // The explicit patterns show both halves down to the millisecond, so nothing is lost to
    // rounding. The last has no separators and can be read back because its fields have fixed
    // widths.
    const char* patterns[] = {"", "YYYY-MM-DD HH:mm:ss.SSS", "DD.MM.YYYY hh:mm:ss.SSS AM",
                              "Ww DD Nnn YYYY HH:mm:ss.SSS", "YYYYMMDDHHmmssSSS"};
    // Covers the ends of the 12-hour clock as well: midnight is written as 12 AM and must return
    // as hour 0, and noon on February 29 must stay 12.
    const XiDateTimeImp values[] = {sample_, XiDateTimeImp(1999, 12, 31, 23, 59, 59, 999),
                                    XiDateTimeImp(2000, 1, 1, 0, 0, 0, 0),
                                    XiDateTimeImp(2024, 2, 29, 12, 0, 0, 1)};
    for (const char* pattern : patterns) {
        for (const XiDateTimeImp& value : values) {
            std::string text = FormatOf(value, pattern);
            XiDateTimeImp back;
            ASSERT_TRUE(back.Parse(text.c_str(), pattern)) << text << " / " << pattern;
            EXPECT_EQ(back.Compare(value), 0) << text << " / " << pattern;
        }
    }
}

// The date format gives the order of the parts, not the exact text: other separators, single
// digits and extra words are passed over.
TEST_F(DateTimeText, ParseDateReadsLenientlyByTheDateFormat) {
    XiDateTimeImp value;
    const char* text = "2024-3-5 and more";
    const char* end = value.ParseDate(text);
    // The result points just behind the last character used, here after the 8 characters of
    // "2024-3-5", so a caller can go on reading from there.
    EXPECT_EQ(end, text + 8);
    EXPECT_FALSE(value.IsDateNull());
    EXPECT_TRUE(value.IsTimeNull());
    EXPECT_FALSE(value.IsNormalized());
    EXPECT_TRUE(HasParts(value, {2024, 3, 5, -1, -1, -1, -1}));

    XiDateTimeImp::SetDateFormat("DD.MM.YYYY");
    // A two-digit year gets its century even though the format says YYYY; the strict Parse would
    // read 0049 as year 49.
    value.ParseDate("5.3.24");
    EXPECT_TRUE(HasParts(value, {2024, 3, 5, -1, -1, -1, -1}));
    value.ParseDate("31/12/99");
    EXPECT_TRUE(HasParts(value, {1999, 12, 31, -1, -1, -1, -1}));

    XiDateTimeImp::SetDateFormat("DD NNN YYYY");
    value.ParseDate("5 of mar., 2024");
    EXPECT_TRUE(HasParts(value, {2024, 3, 5, -1, -1, -1, -1}));
    XiDateTimeImp::SetDateFormat("Nn DD, YYYY");
    // The word before the month name is skipped, and the name is found although it is not at the
    // start.
    value.ParseDate("on September 9, 2001");
    EXPECT_TRUE(HasParts(value, {2001, 9, 9, -1, -1, -1, -1}));
}

// Today's date is read before and after the parse, and either one is accepted, so the test also
// holds across midnight.
TEST_F(DateTimeText, ParseDateTakesMissingPartsFromToday) {
    struct tm before {};
    ASSERT_TRUE(plat::LocalTime(time(nullptr), &before));
    XiDateTimeImp value;
    // July has 31 days, so whatever day today supplies is valid in it.
    value.ParseDate("2020/7");
    struct tm after {};
    ASSERT_TRUE(plat::LocalTime(time(nullptr), &after));
    EXPECT_EQ(value.GetYear(), 2020);
    EXPECT_EQ(value.GetMonth(), 7);
    EXPECT_TRUE(value.GetDay() == before.tm_mday || value.GetDay() == after.tm_mday);

    value.ParseDate("");
    // The year in struct tm counts from 1900, hence the addition.
    EXPECT_TRUE(value.GetYear() == before.tm_year + 1900 || value.GetYear() == after.tm_year + 1900);
}

// Missing time parts become 0, so "9:5" is 09:05:00.000. A marker moves the hour onto the 24-hour
// clock, and without one the hour is kept as read, as in "11:15".
TEST_F(DateTimeText, ParseTimeReadsLenientlyByTheTimeFormat) {
    struct Case {
        const char* format;
        const char* text;
        Parts expected;
    };
    const Case cases[] = {
        {"HH:mm:ss.SSS", "9:5", {0, 0, 0, 9, 5, 0, 0}},
        {"HH:mm:ss.SSS", "14:07:09.250", {0, 0, 0, 14, 7, 9, 250}},
        {"hh:mm AM", "12:15 am", {0, 0, 0, 0, 15, 0, 0}},
        {"hh:mm AM", "1:15PM", {0, 0, 0, 13, 15, 0, 0}},
        {"hh:mm AM", "12:15 PM", {0, 0, 0, 12, 15, 0, 0}},
        {"hh:mm AM", "11:15", {0, 0, 0, 11, 15, 0, 0}},
    };
    for (const Case& c : cases) {
        XiDateTimeImp::SetTimeFormat(c.format);
        // Starts with a date and with 1 in all time parts, so a part left over from before would
        // show up. The date must become null, because ParseTime leaves a pure time behind.
        XiDateTimeImp value(2024, 3, 5, 1, 1, 1, 1);
        value.ParseTime(c.text);
        EXPECT_TRUE(value.IsDateNull()) << c.text;
        EXPECT_FALSE(value.IsTimeNull()) << c.text;
        EXPECT_FALSE(value.IsNormalized()) << c.text;
        EXPECT_TRUE(HasParts(value, c.expected)) << c.format << " / " << c.text;
    }
}

TEST_F(DateTimeText, ParseDateTimeReadsBothHalves) {
    XiDateTimeImp value(0, 0, 0, -1, -1, -1, -1);
    value.ParseDateTime("2024/03/05 14:07:09.250");
    EXPECT_FALSE(value.IsDateNull());
    EXPECT_FALSE(value.IsTimeNull());
    EXPECT_TRUE(HasParts(value, {2024, 3, 5, 14, 7, 9, 250}));

    XiDateTimeImp::SetDateFormat("DD.MM.YY");
    XiDateTimeImp::SetTimeFormat("hh:mm AM");
    // The value still holds 9 seconds and 250 ms from the call before. The new format has neither
    // field, and both must drop to 0.
    value.ParseDateTime("5.3.24 2:07 pm");
    EXPECT_TRUE(HasParts(value, {2024, 3, 5, 14, 7, 0, 0}));
}

// A full key is eight date digits followed by nine time digits, all padded with zeros, so
// comparing characters compares times.
TEST_F(DateTimeText, SortKeys) {
    EXPECT_STREQ(sample_.GetSortKey().c_str(), "20240305140709250");
    EXPECT_STREQ(sample_.GetDateKey().c_str(), "20240305");
    EXPECT_STREQ(sample_.GetTimeKey().c_str(), "140709250");

    XiDateTimeImp nulls(0, 0, 0, -1, -1, -1, -1);
    EXPECT_STREQ(nulls.GetDateKey().c_str(), "00000000");
    // A null part of -1 puts the character '0' - 1, which is '/', in its last place. As '/' sorts
    // before '0', a null time comes before midnight of the same day.
    EXPECT_STREQ(nulls.GetTimeKey().c_str(), "0/0/0/00/");

    // Keys sort in time order, a null time before every real one.
    const XiDateTimeImp ordered[] = {
        XiDateTimeImp(2024, 3, 5, -1, -1, -1, -1), XiDateTimeImp(2024, 3, 5, 0, 0, 0, 0),
        XiDateTimeImp(2024, 3, 5, 0, 0, 0, 1),     XiDateTimeImp(2024, 3, 5, 9, 59, 59, 999),
        XiDateTimeImp(2024, 3, 5, 10, 0, 0, 0),    XiDateTimeImp(2024, 3, 6, -1, -1, -1, -1)};
    // Comparing neighbours is enough, since string order is transitive.
    for (size_t i = 1; i < sizeof ordered / sizeof ordered[0]; ++i)
        EXPECT_LT(std::strcmp(ordered[i - 1].GetSortKey().c_str(), ordered[i].GetSortKey().c_str()), 0) << i;
}

TEST_F(DateTimeText, KeysReadBack) {
    XiDateTimeImp value;
    value.SetFromSortKey(sample_.GetSortKey().c_str());
    EXPECT_EQ(value.Compare(sample_), 0);
    EXPECT_FALSE(value.IsDateNull());
    EXPECT_FALSE(value.IsTimeNull());
    EXPECT_TRUE(value.IsNormalized());

    // The value held a time from the key before; a date key must make that half null, and a time
    // key does the same to the date.
    value.SetFromDateKey("20240305");
    EXPECT_FALSE(value.IsDateNull());
    EXPECT_TRUE(value.IsTimeNull());
    EXPECT_TRUE(HasParts(value, {2024, 3, 5, -1, -1, -1, -1}));

    value.SetFromTimeKey("140709250");
    EXPECT_TRUE(value.IsDateNull());
    EXPECT_FALSE(value.IsTimeNull());
    EXPECT_TRUE(HasParts(value, {0, 0, 0, 14, 7, 9, 250}));

    // The key of a value with a null half reads back with that half null.
    value.SetFromSortKey(XiDateTimeImp(2024, 3, 5, -1, -1, -1, -1).GetSortKey().c_str());
    EXPECT_TRUE(value.IsTimeNull());
    EXPECT_EQ(value.GetMillisecondOfDay(), -1);
    value.SetFromSortKey(XiDateTimeImp(0, 0, 0, 14, 7, 9, 250).GetSortKey().c_str());
    EXPECT_TRUE(value.IsDateNull());
    EXPECT_TRUE(HasParts(value, {0, 0, 0, 14, 7, 9, 250}));

    // A short key reads no further than its end.
    value.SetFromSortKey("2024");
    EXPECT_EQ(value.GetYear(), 2024);
    EXPECT_FALSE(value.IsNormalized());
}

TEST_F(DateTimeText, ProcessWideFormats) {
    // Setting an empty format selects the built-in default, which the getters then return in full.
    XiDateTimeImp::SetDateFormat("");
    XiDateTimeImp::SetTimeFormat("");
    EXPECT_STREQ(XiDateTimeImp::GetDateFormat().c_str(), "YYYY/MM/DD");
    EXPECT_STREQ(XiDateTimeImp::GetTimeFormat().c_str(), "HH:mm:ss.SSS");
    EXPECT_EQ(FormatOf(sample_, ""), "2024/03/05 14:07:09.250");

    XiDateTimeImp::SetDateFormat("DD.MM.YYYY");
    EXPECT_STREQ(XiDateTimeImp::GetDateFormat().c_str(), "DD.MM.YYYY");
    EXPECT_EQ(FormatOf(sample_, ""), "05.03.2024 14:07:09.250");
    XiDateTimeImp parsed;
    ASSERT_TRUE(parsed.Parse("05.03.2024 14:07:09.250", ""));
    EXPECT_EQ(parsed.Compare(sample_), 0);

    // The empty pattern joins the date format, a space and the time format. With "HH:mm" the 9
    // seconds round down to 14:07, and a pure time drops the date and the space.
    XiDateTimeImp::SetTimeFormat("HH:mm");
    EXPECT_EQ(FormatOf(sample_, ""), "05.03.2024 14:07");
    EXPECT_EQ(FormatOf(XiDateTimeImp(0, 0, 0, 14, 7, 9, 250), ""), "14:07");

    // Clearing differs from setting "": the formats become truly empty, and an empty pattern then
    // prints nothing. It comes last here because the checks above need the formats; TearDown sets
    // them again.
    XiDateTimeImp::ClearFormats();
    EXPECT_TRUE(XiDateTimeImp::GetDateFormat().IsEmpty());
    EXPECT_TRUE(XiDateTimeImp::GetTimeFormat().IsEmpty());
    EXPECT_EQ(FormatOf(sample_, ""), "");
}

} // namespace
