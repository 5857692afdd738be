#include <gtest/gtest.h>

#include "platform/os/string_compare.h"

namespace {

TEST(StringCompareTest, PrefixComparisonStopsAfterN) {
    struct Case {
        const char* a;
        const char* b;
        int n;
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

}  // namespace
