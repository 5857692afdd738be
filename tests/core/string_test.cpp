/*
 * Checks a text class whose copies share one body until a write separates them, and with it
 * growth, cutting, formatting, ordering, wildcard matching and reading of numbers. Sharing runs
 * through much of it: a change through one string must not show in another that held the same
 * body. Several cases compare c_str() pointers, so they catch a needless new buffer as well as
 * wrong text. Text written straight through At counts towards the length only after SyncLength.
 */
#include "core/string.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(StringTest, DefaultAndEmptyTextAreEmptyAndTheDefaultSharesOneBody) {
    XiString a, b;
    XiString c("");
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_EQ(c.GetLength(), 0);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.SharesBodyWith(b));
    // An explicit "" gets a body of its own, so two empty strings need not share one.
    EXPECT_FALSE(a.SharesBodyWith(c));
    XiString fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
}

// A negative length or capacity (a failed measure handed on) once made a body
// too small for its terminator, written past its end.
TEST(StringTest, ANegativeLengthOrCapacityGivesAnEmptyTextThatStillGrows) {
    // The given length wins over the three characters of the text, so -1 yields an empty string.
    XiString s("abc", -1);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_STREQ(s.c_str(), "");
    XiString r("x");
    r.Reserve(-5, true);
    EXPECT_EQ(r.GetLength(), 0);
    EXPECT_GE(r.GetCapacity(), 0);
    // An empty result alone would not show that the body has a usable size, so both strings must
    // also take an append.
    for (XiString* t : {&s, &r}) {
        t->AppendText("grown");
        EXPECT_STREQ(t->c_str(), "grown");
    }
}

// The rounded capacity lies strictly above the length asked for: 63 gives 64, but 64 already gives
// 128.
TEST(StringTest, CapacityRoundsToWholeStepsOf64AboveTheLength) {
    struct Case {
        int32_t needed, rounded;
    };
    for (Case c : {Case{0, 64}, Case{63, 64}, Case{64, 128}, Case{100, 128}})
        EXPECT_EQ(XiStringBody::RoundCapacity(c.needed), c.rounded) << c.needed;

    XiString s(std::string(64, 'x').c_str());
    EXPECT_EQ(s.GetCapacity(), 64); // made from text: no rounding
    // Length 65 no longer fits into 64, so the body grows to 128. The four characters added
    // afterwards reach only 69 and must leave the pointer unchanged.
    s.AppendChar('y');
    EXPECT_EQ(s.GetCapacity(), 128);
    const char* buffer = s.c_str();
    s.AppendText("more"); // spare room: no new buffer
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(s.GetLength(), 69);
}

TEST(StringTest, CopiesShareOneBodyUntilOneWrites) {
    XiString original("hello");
    XiString copy = original;
    EXPECT_TRUE(copy.SharesBodyWith(original));
    copy.AppendText(" world");
    // The append has to move the copy to a new body first, or "hello" would change in the original
    // too.
    EXPECT_FALSE(copy.SharesBodyWith(original));
    EXPECT_STREQ(original.c_str(), "hello");
    EXPECT_STREQ(copy.c_str(), "hello world");
    // A string whose body is not shared changes in place.
    XiString alone("abc");
    const char* before = alone.c_str();
    alone.MakeUpper();
    EXPECT_EQ(alone.c_str(), before);
    EXPECT_STREQ(alone.c_str(), "ABC");
}

// Both ends of the range are inclusive, so 0..0 gives "a". A last index past the end is cut back
// (2..100 gives "cdef"), while a first index past the end gives an empty text.
TEST(StringTest, MidClampsAndReturnsEmptyForAReversedRange) {
    XiString s("abcdef");
    struct Case {
        int32_t first, last;
        const char* expected;
    };
    for (Case c : {Case{2, 100, "cdef"}, Case{4, 2, ""}, Case{0, 0, "a"}, Case{5, 5, "f"}, Case{6, 9, ""}}) {
        XiString m = s.Mid(c.first, c.last);
        EXPECT_STREQ(m.c_str(), c.expected) << c.first << ".." << c.last;
        EXPECT_EQ(m.GetCapacity(), m.GetLength());
    }
}

TEST(StringTest, ReserveKeepsOrDropsTheText) {
    XiString s("abcdef");
    XiString shared = s;
    // Reserve also shrinks: capacity 3 cuts the kept text to "abc". As the body is shared here,
    // the cut must happen in a new one.
    s.Reserve(3, true);
    EXPECT_STREQ(s.c_str(), "abc");
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_STREQ(shared.c_str(), "abcdef");
    s.Reserve(100, false);
    EXPECT_EQ(s.GetLength(), 0);
    // The capacity is taken as given, not rounded to 128, and leaves out the terminator. That is
    // why the write below may pass 101 as its bound.
    EXPECT_EQ(s.GetCapacity(), 100);
    // Direct write into the buffer, then SyncLength.
    std::snprintf(s.At(0), 101, "%s", "direct");
    s.SyncLength();
    EXPECT_EQ(s.GetLength(), 6);
    // Emptying drops the text but keeps the buffer, so the capacity stays at 100.
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetCapacity(), 100);
}

// The text lives in the body's own block, whose size class follows the
// capacity: growing, shrinking and copying across every class boundary keeps
// the text, and a copy taken before a write never sees it.
TEST(StringTest, TextSurvivesEveryChangeOfTheBodysSize) {
    XiString s;
    std::string expected;
    std::vector<std::pair<XiString, std::string>> copies;
    for (int i = 0; i < 300; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        s.AppendChar(c);
        expected += c;
        ASSERT_STREQ(s.c_str(), expected.c_str()) << i;
        if (i % 7 == 0)
            copies.emplace_back(s, expected);
    }
    // The copies are checked only after the last append, so that a late write into a body still
    // shared with an early copy would show.
    for (const auto& [copy, text] : copies)
        EXPECT_STREQ(copy.c_str(), text.c_str());
    // Most capacities come in neighbouring pairs, such as 103 and 104, to land on both sides of a
    // boundary. All lie below the 300 characters of the text, so each one cuts it, down to nothing
    // at 0.
    for (int32_t capacity : {200, 103, 104, 71, 72, 39, 40, 23, 24, 7, 8, 1, 0}) {
        XiString t(expected.c_str());
        XiString before = t;
        t.Reserve(capacity, true);
        EXPECT_EQ(t.GetCapacity(), capacity);
        EXPECT_EQ(std::string(t.c_str()), expected.substr(0, static_cast<size_t>(capacity))) << capacity;
        EXPECT_STREQ(before.c_str(), expected.c_str());
    }
    // A direct write past the length survives the copy made before SyncLength.
    XiString direct;
    direct.Reserve(30, false);
    std::snprintf(direct.At(0), 31, "%s", "written directly");
    XiString other = direct;
    // The recorded length is still 0 while the buffer holds 16 characters. Copying by length alone
    // would leave SyncLength nothing to find.
    direct.MakeUnique();
    direct.SyncLength();
    EXPECT_STREQ(direct.c_str(), "written directly");
}

TEST(StringTest, AppendingAStringToItselfIsSafe) {
    XiString s("abc");
    // Source and target are the same body, so the old text must stay readable until it has been
    // copied behind itself.
    s.Append(s);
    EXPECT_STREQ(s.c_str(), "abcabc");
    // Six doublings take 6 characters to 384, past several buffer sizes.
    for (int i = 0; i < 6; ++i)
        s += s;
    EXPECT_EQ(s.GetLength(), 6 * 64);
    XiString t = s + XiString("!");
    EXPECT_EQ(t.GetLength(), 6 * 64 + 1);
    EXPECT_STREQ(XiString("a").PlusText("b").c_str(), "ab");
}

TEST(StringTest, FormatHasNoLengthLimitAndMayUseItsOwnText) {
    XiString s;
    std::string big(5000, 'q');
    s.Format("<%s>", big.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(s.c_str()[5001], '>');
    s = "abc";
    // The arguments point into the string's own buffer, so the result must be complete before the
    // old text is replaced or released.
    s.Format("%s-%s-%d", s.c_str(), s.c_str(), 7);
    EXPECT_STREQ(s.c_str(), "abc-abc-7");
    EXPECT_EQ(s.GetCapacity(), s.GetLength());
}

TEST(StringTest, FormatIgnoresTheProcessLocale) {
    // A null locale only asks for the present one. The answer is copied because a later setlocale
    // may overwrite the memory it points to.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // German number format writes a decimal comma, which would turn 3.50 into 3,50 if Format
    // followed the process locale.
    bool switched = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    XiString s;
    s.Format("%.2f", 3.5);
    // The locale belongs to the whole process, so it is put back before later tests can run under
    // it.
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ(s.c_str(), "3.50");
    if (!switched)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; checked in the C locale only";
}

TEST(StringTest, CompareOrdersLikeTheWindowsUserLocale) {
    struct Case {
        const char* a;
        const char* b;
        bool ignoreCase;
        int sign;
    };
    // Case, accents and hyphens only break ties. "a" comes before "A", yet "A" comes before "b";
    // "co-op" sorts as "coop" and so before "cop", and only against "coop" itself does the hyphen
    // count.
    const Case cases[] = {
        {"a", "A", false, -1},         {"A", "b", false, -1},
        {"a", "A", true, 0},           {"abc", "ABD", true, -1},
        {"", "a", false, -1},          {"x", "x", false, 0},
        {"#", "1", false, -1},         {"9", "a", false, -1},
        {"coop", "co-op", false, -1},  {"co-op", "cop", false, -1},
        {"It's", "Its", false, 1},     {"\xE9t\xE9", "ete", false, 1},
        {"\xE9t\xE9", "f", false, -1}, {"\xC9T\xC9", "\xE9t\xE9", true, 0},
    };
    for (const Case& c : cases) {
        int r = XiString(c.a).Compare(c.b, c.ignoreCase);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b << " ignoreCase " << c.ignoreCase;
    }
    // Null text compares like an empty one: equal to an empty string, below "x".
    EXPECT_EQ(XiString().Compare(nullptr, false), 0);
    EXPECT_EQ(XiString("x").Compare(nullptr, false), 1);
    EXPECT_TRUE(XiString("abc") == "abc");
    EXPECT_TRUE(XiString("abc").Equals(XiString("abc")));
    EXPECT_TRUE(XiString("abc").NotEquals(XiString("ABC")));
    EXPECT_TRUE(XiString("abc").NotEqualsText("abd"));
}

TEST(StringTest, WildcardMatchesTheWholeText) {
    struct Case {
        const char* text;
        const char* pattern;
        int mode;
        bool match;
    };
    // Mode 1 ignores case. In "aXbXc" against "*X?", the first X leaves three characters for one
    // "?", so the star has to take in more text and try again at the second X.
    const Case cases[] = {
        {"main.txt", "*.txt", 0, true},
        {"main.txb", "*.txt", 0, false},
        {"abc", "a?c", 0, true},
        {"ac", "a?c", 0, false},
        {"", "*", 0, true},
        {"b", "*a", 0, false},
        {"ab", "ab*", 0, true},
        {"abcd", "*b*d", 0, true},
        {"main.txt", "*.TXT", 1, true},
        {"main.txt", "*.TXT", 0, false},
        {"aXbXc", "*X?", 0, true},
        {"aXbXc", "*X*c", 0, true},
        {"abab", "*ab", 0, true},
        {"abc", "", 0, false},
        {"", "", 0, true},
        {"x", "**?", 0, true},
        // A star that ends the pattern, with text left and after a pending restart.
        {"Widget: open", "WIDGET:*", 1, true},
        {"Widget", "Widget:*", 0, false},
        {"abXcd", "*X*", 0, true},
        {"abcd", "*X*", 0, false},
        {"a", "a**", 0, true},
        {"aXbY", "*X?Y*", 0, true},
        // A star in the text is no wildcard there: the pattern's star still is.
        {"a*b", "a*", 0, true},
        {"a*b", "A*B", 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XiString(c.text).MatchWildcard(XiString(c.pattern), c.mode), c.match)
            << c.text << " ~ " << c.pattern << " mode " << c.mode;
}

TEST(StringTest, ReadHelpers) {
    // Leading blanks are skipped and reading stops at the first character that is no digit. Text
    // without a number gives 0, and a number too large for 32 bits stops at the maximum.
    XiString s("  -42abc");
    EXPECT_EQ(s.ToLong(), -42);
    EXPECT_EQ(XiString("x").ToLong(), 0);
    EXPECT_EQ(XiString("99999999999").ToLong(), INT32_MAX);
    XiString hay("needle in haystack");
    // The result points into the string's own buffer, at index 7 here, and is null when nothing is
    // found.
    EXPECT_EQ(hay.FindText("in"), hay.c_str() + 7);
    EXPECT_EQ(hay.FindString(XiString("zz")), nullptr);
    std::ostringstream out;
    hay.WriteTo(out);
    EXPECT_EQ(out.str(), "needle in haystack");
    XiString mixed("Mixed\xC9");
    mixed.MakeLower();
    EXPECT_STREQ(mixed.c_str(), "mixed\xC9"); // the C locale changes ASCII only
}

} // namespace
