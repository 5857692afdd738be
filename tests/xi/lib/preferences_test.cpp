/*
 * Checks the table of numbered preferences: its defaults, storing and reading, indexes outside it,
 * and the values taken from the system. The table is shared by the whole process, so tests reset
 * it before and after to keep their changes from reaching others.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "xi/lib/preferences.h"
#include "xin/services/scroll_clipboard.h"

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { XiPrefsReset(); }
    void TearDown() override { XiPrefsReset(); }
};

TEST_F(PreferencesTest, DefaultsBeforeAnythingIsSet) {
    struct Row {
        int32_t index;
        intptr_t value;
    } const rows[] = {{1, 9},         {2, 315},         {9, '#'},       {15, 2},  {17, 16},
                      {26, 0xC0C0C0}, {32, 0x4000012E}, {35, 1},        {38, 16}, {39, 4},
                      {46, 12},       {47, 32},         {55, 0xC0C0C0}, {58, 1},  {79, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(xi_get_pref(row.index), row.value);
    }
    // Compared as 32 bits, so that the result does not depend on how the value was widened to
    // intptr_t.
    EXPECT_EQ(static_cast<uint32_t>(xi_get_pref(28)), 0x80000000u) << "none";
    const char* file = reinterpret_cast<const char*>(xi_get_pref(kXiPrefDropDownFile));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file, "combo.bmp");
}

TEST_F(PreferencesTest, SetStoresAndAddressesSurvive) {
    xi_set_pref(9, 42);
    EXPECT_EQ(xi_get_pref(9), 42);
    // The table keeps the address, not a copy of the text, so the array is static and outlives the
    // call.
    static const char kOther[] = "other.bmp";
    xi_set_pref(kXiPrefDropDownFile, reinterpret_cast<intptr_t>(kOther));
    EXPECT_EQ(reinterpret_cast<const char*>(xi_get_pref(kXiPrefDropDownFile)), kOther);
    XiPrefsReset();
    EXPECT_EQ(xi_get_pref(9), '#');
}

TEST_F(PreferencesTest, IndexOutsideTheTableReadsZeroAndWritesNothing) {
    // The snapshot is taken first, so a write through a bad index that landed in some valid entry
    // would show up below.
    intptr_t before[kXiPrefCount];
    for (int32_t i = 0; i < kXiPrefCount; ++i)
        before[i] = xi_get_pref(i);
    for (int32_t index : {-1, 80, 81, 1000, INT32_MIN}) {
        SCOPED_TRACE(index);
        xi_set_pref(index, 77);
        EXPECT_EQ(xi_get_pref(index), 0);
    }
    for (int32_t i = 0; i < kXiPrefCount; ++i)
        EXPECT_EQ(xi_get_pref(i), before[i]) << "entry " << i;
}

} // namespace

namespace {

// Uses no fixture, so it resets the table itself at both ends.
TEST(SystemPreferencesTest, RefreshTakesColoursAndBarSizesFromTheSystem) {
    XiPrefsReset();
    XiRefreshSystemPrefs();
    EXPECT_EQ(xi_get_pref(kXiPrefFace), static_cast<intptr_t>(XinColorSystemGet(2)));
    EXPECT_EQ(xi_get_pref(kXiPrefItfBack3D), static_cast<intptr_t>(XinColorSystemGet(2)));
    EXPECT_EQ(xi_get_pref(kXiPrefHighlight), static_cast<intptr_t>(XinColorSystemGet(3)));
    EXPECT_EQ(xi_get_pref(kXiPrefDisabledText), static_cast<intptr_t>(XinColorSystemGet(6)));
    EXPECT_EQ(xi_get_pref(kXiPrefVBarWidth), XinMetricGet(3));
    EXPECT_EQ(xi_get_pref(kXiPrefHBarHeight), XinMetricGet(2));
    XiPrefsReset();
}

} // namespace
