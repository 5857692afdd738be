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

// The comparison skips the common start of two texts a word or a wide step
// at a time; wherever the texts differ or end relative to those steps, the
// order must be the one of the pair alone. Each pair is compared behind a
// common start of 0 to 40 characters (which weighs the same on every level),
// and with the lengths given as the texts' own and as a bound past an
// early end.
TEST(CollationTest, ACommonStartOfAnyLengthLeavesTheOrder) {
    struct Case {
        const char* a;
        const char* b;
        int sensitive;
    };
    const Case cases[] = {
        {"a", "b", -1},
        {"b", "a", 1},
        {"a", "A", -1},
        {"a", "\xE0", -1},
        {"", "a", -1},
        {"ab", "a", 1},
        {"co-op", "coop", 1},
        {"cant", "can't", -1},
        {"x", "x", 0},
        {"abcdefg1", "abcdefg2", -1},
        {"abcdefgh", "abcdefgh", 0},
        {"abcdefghi", "abcdefgh", 1},
        {"abcdefgh-", "abcdefgh", 1},
        {"0000001:x", "0000001:y", -1},
        {"\xC6on", "aeon", 1},
        {"same start then Z", "same start then z", 1},
        {"2", "10", 1},
    };
    for (const Case& c : cases) {
        for (size_t start = 0; start <= 40; ++start) {
            const std::string common(start, static_cast<char>('k' + start % 3));
            const std::string a = common + c.a;
            const std::string b = common + c.b;
            SCOPED_TRACE(a + " / " + b);
            EXPECT_EQ(Sign(plat::Collate(a.c_str(), a.size(), b.c_str(), b.size(), false)), c.sensitive);
            EXPECT_EQ(Sign(plat::Collate(b.c_str(), b.size(), a.c_str(), a.size(), false)), -c.sensitive);
            // A text that ends before its bound (its bytes run on behind the
            // NUL) orders as the text.
            std::string boundA = a + '\0' + "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz";
            EXPECT_EQ(Sign(plat::Collate(boundA.c_str(), boundA.size(), b.c_str(), b.size(), false)),
                      c.sensitive);
            std::string boundB = b + '\0' + "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy";
            EXPECT_EQ(
                Sign(plat::Collate(boundA.c_str(), boundA.size(), boundB.c_str(), boundB.size(), false)),
                c.sensitive);
        }
    }
}

TEST(CollationTest, DoesNotDependOnTheCLocale) {
    const char* old = setlocale(LC_ALL, nullptr);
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
    for (Case c : {Case{'A', 'a'}, Case{'Z', 'z'}, Case{0xC9, 0xE9}, Case{0xDE, 0xFE}, Case{0x8A, 0x9A},
                   Case{0x9F, 0xFF}}) {
        EXPECT_EQ(plat::ToLower1252(c.upper), c.lower);
        EXPECT_EQ(plat::ToUpper1252(c.lower), c.upper);
    }
    EXPECT_EQ(plat::ToLower1252(0xD7), 0xD7);  // the multiplication sign is no letter
    EXPECT_EQ(plat::ToUpper1252(0xDF), 0xDF);  // sharp s has no upper case here
}

}  // namespace
