/*
 * Checks the string comparison and case mapping for Windows-1252 text against fixed expected
 * orders. Bytes above 0x7F are written as hex escapes, so the results do not hang on the encoding
 * of the source. Comparisons are judged by their sign alone, mostly in both directions.
 */
#include "platform/os/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CollationTest, SortsSymbolsDigitsThenLettersWithLowerBeforeUpper) {
    std::vector<std::string> words = {"B", "b", "A", "a", "1", "#", "10", "\xC0", "ab", "Ab", " "};
    std::sort(words.begin(), words.end(),
              [](const std::string& x, const std::string& y) { return plat::lstrcmpA(x.c_str(), y.c_str()) < 0; });
    // The accented A (0xC0) stands before "ab" because its accent counts only once the base
    // letters tie, and "ab" has one letter more.
    const std::vector<std::string> expected = {" ", "#", "1", "10", "a", "A", "\xC0", "ab", "Ab", "b", "B"};
    EXPECT_EQ(words, expected);
}

TEST(CollationTest, LevelsDecideInOrder) {
    struct Case {
        const char* a;
        const char* b;
        int sensitive;    // lstrcmpA
        int insensitive;  // lstrcmpiA
    };
    // In "Apple" and "apricot" the third letters, p and r, decide before case is looked at. The
    // hyphen of "co-op" counts only when case does too. "2" follows "10" because digits are
    // compared one by one, not as numbers. The literal with 0xDF is split since the escape would
    // otherwise take in the "e" as a hex digit.
    const Case cases[] = {
        {"apple", "Apple", -1, 0},     {"Apple", "apricot", -1, -1}, {"resume", "r\xE9sum\xE9", -1, -1},
        {"R\xC9SUM\xC9", "r\xE9sum\xE9", 1, 0}, {"co-op", "coop", 1, 0}, {"cant", "can't", -1, 0},
        {"\xC6on", "aeon", 1, 1},     {"stra\xDF" "e", "strasse", 1, 1}, {"strasse", "strat", -1, -1},
        {"\x8Aimon", "Simon", 1, 1},   {"", "", 0, 0},               {"a", "", 1, 1},
        {"\xFEorn", "zebra", 1, 1},    {"2", "10", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(plat::lstrcmpA(c.a, c.b)), c.sensitive) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(plat::lstrcmpA(c.b, c.a)), -c.sensitive) << c.b << " / " << c.a;
        EXPECT_EQ(Sign(plat::lstrcmpiA(c.a, c.b)), c.insensitive) << c.a << " / " << c.b;
    }
}

TEST(CollationTest, DoesNotDependOnTheCLocale) {
    const char* old = setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the string it returned.
    std::string saved = old ? old : "C";
    setlocale(LC_ALL, "C.UTF-8");
    int a = plat::lstrcmpA("\xE9", "f");
    setlocale(LC_ALL, "C");
    int b = plat::lstrcmpA("\xE9", "f");
    setlocale(LC_ALL, saved.c_str());
    EXPECT_LT(a, 0);
    EXPECT_LT(b, 0);
}

TEST(CollationTest, CaseMappingCoversTheLatinLetters) {
    struct Case {
        unsigned char upper, lower;
    };
    // The last two pairs lie 0x10 and 0x60 apart, so adding 0x20, as for the other letters, would
    // not map them.
    for (Case c : {Case{'A', 'a'}, Case{'Z', 'z'}, Case{0xC9, 0xE9}, Case{0xDE, 0xFE}, Case{0x8A, 0x9A},
                   Case{0x9F, 0xFF}}) {
        EXPECT_EQ(plat::ToLower1252(c.upper), c.lower);
        EXPECT_EQ(plat::ToUpper1252(c.lower), c.upper);
    }
    EXPECT_EQ(plat::ToLower1252(0xD7), 0xD7);  // the multiplication sign is no letter
    EXPECT_EQ(plat::ToUpper1252(0xDF), 0xDF);  // sharp s has no upper case here
}

}  // namespace
