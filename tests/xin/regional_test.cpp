/*
 * Sets raw time, date and currency values through a test override and checks the strings that the
 * regional getters build from them. The overrides are shared state that outlives a getter call, so
 * the fixture puts them back to null after each test. The last test drops the overrides and lets
 * the getters draw on Qt's default locale instead.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <cstring>
#include <string>

#include "core/xin_services.h"
#include "xin/regional.h"

namespace {

std::string OrNull(const char* text) {
    return text ? std::string(text) : std::string("<null>");
}

class RegionalTest : public ::testing::Test {
protected:
    // Null stands for a missing value, not for the locale's own, which is why the locale test
    // calls RegionalValuesForget.
    void TearDown() override { xin_test::RegionalValuesSet(nullptr, nullptr, nullptr); }
};

TEST_F(RegionalTest, TimePictureTakesTheMarkerAndTwelveHourLetters) {
    // A lone h is doubled, while H and m stay as they are. In "ttt" the leading pair becomes AM
    // and the third t is kept.
    const struct {
        const char* value;
        const char* picture;
    } cases[] = {
        {"h:mm:ss tt", "hh:mm:ss AM"},
        {"tt h:mm", "AM hh:mm"},
        {"t", "A"},
        {"ttt", "AMt"},
        {"hh:mm", "hh:mm"},
        {"HH:mm:ss", "HH:mm:ss"},
        {"H:m h", "H:m hh"},
        {"", ""},
    };
    for (const auto& c : cases) {
        xin_test::RegionalValuesSet(c.value, nullptr, nullptr);
        EXPECT_EQ(OrNull(XinRegionalTimeFormatGet()), c.picture) << c.value;
    }
}

TEST_F(RegionalTest, ShortDatePictureNamesMonthsAndWeekdays) {
    // The run length picks the form: one or two letters of M or d give two, three give "Nnn" or
    // "Www", four or more give "Nn" or "Ww".
    const struct {
        const char* value;
        const char* picture;
    } cases[] = {
        {"M/d/yyyy", "MM/DD/YYYY"},
        {"dd-MMM-yy", "DD-Nnn-YY"},
        {"dddd, MMMM dd, yyyy", "Ww, Nn DD, YYYY"},
        {"ddd MMMMM", "Www Nn"},
    };
    for (const auto& c : cases) {
        xin_test::RegionalValuesSet(nullptr, c.value, nullptr);
        EXPECT_EQ(OrNull(XinRegionalShortDateGet()), c.picture) << c.value;
    }
}

TEST_F(RegionalTest, MissingOrOversizedValuesGiveNull) {
    xin_test::RegionalValuesSet(nullptr, nullptr, nullptr);
    EXPECT_EQ(XinRegionalTimeFormatGet(), nullptr);
    EXPECT_EQ(XinRegionalShortDateGet(), nullptr);
    EXPECT_STREQ(XinRegionalCurrencyGet(), "$");
    const std::string too_long(3200, 'h');
    xin_test::RegionalValuesSet(too_long.c_str(), too_long.c_str(), nullptr);
    EXPECT_EQ(XinRegionalTimeFormatGet(), nullptr);
    EXPECT_EQ(XinRegionalShortDateGet(), nullptr);
}

TEST_F(RegionalTest, RunConversionStaysWithinTheBuffer) {
    // 1600 single "M" runs double to 3200 letters: the picture stops at 3199.
    std::string text;
    for (int i = 0; i < 1600; ++i)
        text += "M-";
    // The spare 4000 bytes leave room for the full 4800 characters of 1600 "MM-" groups, so a
    // length of 3199 shows the function's own limit and not the end of the buffer.
    std::string buffer = text + std::string(4000, '\0');
    XinPictureRunConvert(buffer.data(), 'M', 'N');
    EXPECT_EQ(std::strlen(buffer.c_str()), 3199u);
    EXPECT_EQ(std::string(buffer.c_str(), 6), "MM-MM-");
}

TEST_F(RegionalTest, CurrencyIsCutToFourAndServesTheCoreHook) {
    xin_test::RegionalValuesSet(nullptr, nullptr, "ABCDE");
    EXPECT_STREQ(XinRegionalCurrencyGet(), "ABCD");
    // XinSetHooks returns the hooks it replaces, so swapping in an empty set and back again reads
    // the current ones for the restore below.
    const XinHooks before = XinSetHooks(XinHooks{});
    XinSetHooks(before);
    XinRegionalInstall();
    EXPECT_EQ(std::string(XinCurrencySymbol().c_str()), "ABCD");
    // The installed hook reads the value on each call: the change shows without a second install.
    xin_test::RegionalValuesSet(nullptr, nullptr, "EUR");
    EXPECT_EQ(std::string(XinCurrencySymbol().c_str()), "EUR");
    XinSetHooks(before);
}

TEST_F(RegionalTest, LocalePicturesComeInTheInternationalLetters) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    xin_test::RegionalValuesForget();
    // The locale's "h:mm:ss AP t": the marker kept, the time zone dropped.
    EXPECT_EQ(OrNull(XinRegionalTimeFormatGet()), "hh:mm:ss AM");
    EXPECT_EQ(OrNull(XinRegionalShortDateGet()), "MM/DD/YY");
    EXPECT_STREQ(XinRegionalCurrencyGet(), "$");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    xin_test::RegionalValuesForget();
    EXPECT_EQ(OrNull(XinRegionalTimeFormatGet()), "HH:mm:ss");
    EXPECT_EQ(OrNull(XinRegionalShortDateGet()), "DD.MM.YY");
    EXPECT_STREQ(XinRegionalCurrencyGet(), "\x80");
    QLocale::setDefault(saved);
}

} // namespace
