/*
 * Checks the replacements for C runtime calls whose results must not vary with the platform or
 * locale: random numbers, formatting and local time. Format wraps VFormat with a tiny buffer, so
 * short test strings already reach the path that allocates.
 */
#include "platform/os/crt.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(CrtTest, RandHasThe15BitRangeAndRepeatsForOneSeed) {
    plat::Srand(12345);
    int first[8];
    bool highBit = false;
    for (int i = 0; i < 8; ++i)
        first[i] = plat::Rand();
    for (int i = 0; i < 10000; ++i) {
        int v = plat::Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, plat::kRandMax);
        // Bit 14 is the top one of a 15-bit value, so seeing it set shows that numbers of 16384
        // and above do occur.
        highBit |= (v & 0x4000) != 0;
    }
    EXPECT_TRUE(highBit);
    plat::Srand(12345);
    for (int v : first)
        EXPECT_EQ(plat::Rand(), v);
}

TEST(CrtTest, RandGivesTheWindowsSequenceForASeed) {
    // Stored layouts and test data made on Windows depend on these values.
    plat::Srand(1);
    for (int expected : {41, 18467, 6334, 26500, 19169})
        EXPECT_EQ(plat::Rand(), expected);
}

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char small[8];
    va_list args;
    va_start(args, format);
    int32_t length = 0;
    char* text = plat::VFormat(small, sizeof small, &length, format, args);
    va_end(args);
    std::string result(text, static_cast<size_t>(length));
    // VFormat returns the caller's buffer when the text fits and an array from new[] when it does
    // not, so only the second may be deleted.
    if (text != small)
        delete[] text;
    return result;
}

TEST(CrtTest, VFormatGrowsPastItsBuffer) {
    EXPECT_EQ(Format("%d", 42), "42");
    EXPECT_EQ(Format("%s", std::string(100, 'x').c_str()), std::string(100, 'x'));
    EXPECT_EQ(Format("%7s", "ab"), "     ab");  // exactly fills the 8 bytes with the NUL
}

TEST(CrtTest, FormattingKeepsThePointWhateverTheProcessLocale) {
    const char* old = setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // German writes a decimal comma, so formatting that followed the locale would give "2,25". If
    // the locale is absent, setlocale returns null and changes nothing.
    bool switched = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    char fixed[16];
    int n = plat::FormatC(fixed, sizeof fixed, "%.2f", 2.25);
    std::string grown = Format("%.3f|%g", 1234.5, 0.5);
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ(fixed, "2.25");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(grown, "1234.500|0.5");
    if (!switched)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; checked in the C locale only";
}

TEST(CrtTest, LocalTimeConvertsInTheZoneOfTheProcess) {
    setenv("TZ", "UTC", 1);
    tzset();
    struct tm t = {};
    // 365 days after the start of 1970 is midnight on 1 January 1971. tm_year counts from 1900,
    // and tm_yday from 0.
    ASSERT_TRUE(plat::LocalTime(86400 * 365, &t));
    EXPECT_EQ(t.tm_year, 71);
    EXPECT_EQ(t.tm_yday, 0);
    EXPECT_EQ(t.tm_hour, 0);
}

}  // namespace
