/*
 * Holds the string comparisons of plat to their signs. A table fixes where the length-limited form
 * stops, and every pair from a list of sample texts must order the same whether the lengths are
 * passed or not.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/os/string_compare.h"

namespace {

TEST(StringCompareTest, PrefixComparisonStopsAfterN) {
    struct Case {
        const char* a;
        const char* b;
        int n;
        // Tells whether the result must be 0. "Smith" and "Smythe" agree for 2 characters and part
        // at the third. "Sm" against "Smith" with n = 3 differs because one text ends first. An n
        // of 0 compares nothing, and an n past both ends is harmless.
        bool equal;
    } cases[] = {
        {"Smith", "Smythe", 2, true},  {"Smith", "Smythe", 3, false}, {"Sm", "Smith", 3, false},
        {"abc", "abd", 0, true},       {"same", "same", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + " / " + std::to_string(c.n));
        EXPECT_EQ(plat::XinStringCompareN(c.a, c.b, c.n) == 0, c.equal);
    }
    EXPECT_LT(plat::XinStringCompare("ab", "abc"), 0);
    EXPECT_LT(plat::XinStringCompare("a", "A"), 0) << "lower case first, as the stored key order";
}

// Knowing the lengths changes no answer: prefixes, case, accents and the
// ignored hyphen order as the plain form orders them.
TEST(StringCompareTest, TextsOfKnownLengthsOrderAsThePlainForm) {
    const char* texts[] = {"", "a", "A", "ab", "abc", "co-op", "coop", "\xe9t\xe9", "ete", "Zeta", "10", "9"};
    // Reduces a result to -1, 0 or 1, so the two forms may return different magnitudes and still
    // agree.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const char* a : texts) {
        for (const char* b : texts) {
            SCOPED_TRACE(std::string(a) + " / " + b);
            EXPECT_EQ(sign(plat::XinStringCompare(a, static_cast<int>(std::strlen(a)), b,
                                                  static_cast<int>(std::strlen(b)))),
                      sign(plat::XinStringCompare(a, b)));
        }
    }
}

}  // namespace
