/*
 * Follows a message from lookup to finished text: sets are appended to a string table that
 * outlives the single test, a lookup takes the first text that is not empty, and the caller's
 * arguments are filled into it. The fixture clears the table after each test, so that no set
 * answers in the next one. The integer widths are checked on the formatter directly, without a
 * table.
 */
#include "core/message_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A set of fixed texts; `loading` makes it answer nothing, as a set that is
// still being filled does.
class FixedSet : public XiStringSet {
public:
    explicit FixedSet(std::map<XiStringId, std::string> texts) : texts_(std::move(texts)) {}
    // An id that is missing and an id mapped to "" give the same empty answer, so in both cases
    // the lookup goes on to the next set.
    XiString Answer(XiStringId id) override {
        auto it = texts_.find(id);
        return it == texts_.end() ? XiString() : XiString(it->second.c_str());
    }

private:
    std::map<XiStringId, std::string> texts_;
};

class MessageTextTest : public ::testing::Test {
protected:
    void TearDown() override { ClearStringTable(); }
};

TEST_F(MessageTextTest, WithoutSetsLookupsFallBack) {
    XiString s;
    // An id of the system's table gives its default text, any other its number.
    LookupString(s, 618, "Colour", "Window");
    EXPECT_STREQ(s.c_str(), "Property Colour is not valid in Window.");
    LookupString(s, 123456);
    EXPECT_STREQ(s.c_str(), "String #123456");
    // The caller's format comes before the table's.
    LookupStringOr(s, 600, "default %s %d", "x", 5);
    EXPECT_STREQ(s.c_str(), "default x 5");
}

TEST_F(MessageTextTest, TheFirstSetWithANonEmptyTextAnswers) {
    XiStringTableAppend(new FixedSet({{600, ""}, {601, "first %d"}}));
    XiStringTableAppend(new FixedSet({{600, "second %s"}, {601, "later"}}));
    EXPECT_EQ(XiStringTableCount(), 2);
    XiString s;
    // The first set's text for 600 is empty, so the second set answers. For 601 both have a text
    // and the one appended first wins.
    LookupString(s, 600, "x");
    EXPECT_STREQ(s.c_str(), "second x");
    LookupString(s, 601, 3);
    EXPECT_STREQ(s.c_str(), "first 3");
    LookupString(s, 123456);
    EXPECT_STREQ(s.c_str(), "String #123456");
    ClearStringTable();
    EXPECT_EQ(XiStringTableCount(), 0);
    LookupString(s, 123457);
    EXPECT_STREQ(s.c_str(), "String #123457");
}

TEST_F(MessageTextTest, TextsAreFilledInOrderAndMismatchesNeitherCrashNorOverRead) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Error in line %d of file %s: %s", "Error in line 12 of file a.qnp: oops"},
        {"%s %s %s %s %s", "12 a.qnp oops %s %s"},          // more conversions than arguments
        {"%d%%", "12%"},
        {"%s at %d", "12 at a.qnp"},  // a number where text is expected; text where a number is
        {"%n%d", "12"},                                    // %n writes nothing
        {"%5d|%-7s|%.2f", "   12|a.qnp  |oo"},
        {"%ld %lu %I64d", "12 a.qnp oops"},
        {"trailing %", "trailing %"},
        {"%x %X %o %c", "c a.qnp oops %c"},
    };
    // The table is cleared at the end of each row, since the set of an earlier row would otherwise
    // answer id 700 first.
    for (const Case& c : cases) {
        XiStringTableAppend(new FixedSet({{700, c.text}}));
        XiString s;
        // Each row gets the same three arguments, one number and two strings. "%n" uses none of
        // them up, so the "%d" after it still gets 12. Width and precision apply to text as well:
        // "%.2f" cuts "oops" to "oo". A conversion with no argument left stays in the text as
        // written.
        LookupString(s, 700, 12, "a.qnp", "oops");
        EXPECT_STREQ(s.c_str(), c.expected) << c.text;
        ClearStringTable();
    }
}

TEST_F(MessageTextTest, CheckedFormatKeepsTheWindowsIntegerWidths) {
    // 2^40 has only zeros in its low 32 bits, so a conversion of 32 bits shows 0 and "%lld" shows
    // 1099511627776.
    const int64_t big = int64_t{1} << 40;
    const XiFormatArg args[] = {XiFormatArg(-1), XiFormatArg(big), XiFormatArg(big), XiFormatArg(3.5),
                                XiFormatArg(2.9), XiFormatArg(-2)};
    XiString s;
    XiFormatChecked(s, "%u %d %lld %g %d %hu", args, 6);
    // -1 taken as 32 unsigned bits is 4294967295, 2.9 under "%d" loses its fraction, and -2 cut to
    // 16 bits by "%hu" is 65536 - 2 = 65534.
    EXPECT_STREQ(s.c_str(), "4294967295 0 1099511627776 3.5 2 65534");
}

TEST_F(MessageTextTest, LongMessagesAreWhole) {
    std::string big(3000, 'z');
    XiStringTableAppend(new FixedSet({{800, "[%s]"}}));
    XiString s;
    LookupString(s, 800, big.c_str());
    // 3000 characters and the two brackets: nothing may be cut off at a buffer size on the way.
    EXPECT_EQ(s.GetLength(), 3002);
    LookupStringOr(s, 801, "%s%s", big.c_str(), big.c_str());
    EXPECT_EQ(s.GetLength(), 6000);
}

}  // namespace
