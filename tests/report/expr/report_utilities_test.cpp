/*
 * Checks trimming, line breaking by character count, scaling and line spans as plain functions
 * over tables of cases, then the lookup of a name in the script map file. The lookup tests need a
 * fixture, because the map is found in the current folder and a failure is reported through the
 * application. The fixture therefore moves the process into a temporary folder and keeps a
 * recording application alive, whose list of warnings the tests compare.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/expr/report_utilities.h"
#include "runtime/app/application.h"
#include "tests/report/expr/recording_application.h"

namespace {

// Each side is checked apart, so a trim that touches the wrong end fails. Where char is signed,
// \xE9 is negative (-23), and a trimmer that dropped everything up to the blank would eat it; the
// rows above 0x7F catch that.
TEST(ReportUtilitiesTest, TrimmingTakesOnlyWhiteSpace) {
    struct Case {
        const char* name;
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    } const cases[] = {
        {"blanks around", "  a b  ", "a b  ", "  a b", "a b"},
        {"blanks only", "   ", "", "", ""},
        {"tabs and line ends", "\t\r\nx\n", "x\n", "\t\r\nx", "x"},
        {"letters above 0x7F stay", "\xE9t\xE9 ", "\xE9t\xE9 ", "\xE9t\xE9", "\xE9t\xE9"},
        {"a no-break space is no white space here", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
        {"empty", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(XiRwTrimLeft(XiString(c.text)).c_str(), c.left);
        EXPECT_STREQ(XiRwTrimRight(XiString(c.text)).c_str(), c.right);
        EXPECT_STREQ(XiRwTrim(XiString(c.text)).c_str(), c.both);
    }
}

// Relies on the breaker to take each returned piece off rest. The loop body runs before the test,
// so empty text still gives one empty piece; the bound of 100 turns a rest that never shrinks into
// a failed comparison instead of a hang.
std::vector<std::string> BreakAll(const char* text, int32_t maxChars) {
    std::vector<std::string> pieces;
    XiString rest(text);
    do
        pieces.emplace_back(XiRwNextLineByChars(rest, maxChars).c_str());
    while (!rest.IsEmpty() && pieces.size() < 100);
    return pieces;
}

// A blank after the last fitting word does not count against the limit: "aa bb " has six
// characters at a limit of 5. A limit of 0 still takes one character per piece, which keeps the
// loop advancing. CR and LF each end a piece, hence the empty one between them.
TEST(ReportUtilitiesTest, BreakingByCharactersFollowsTheReferenceTable) {
    struct Case {
        const char* name;
        const char* text;
        int32_t maxChars;
        std::vector<std::string> pieces;
    } const cases[] = {
        {"two words", "aaa bbb", 5, {"aaa ", "bbb"}},
        {"a word longer than the line", "abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        {"narrower than any character", "abc", 0, {"a", "b", "c"}},
        {"the whole text fits", "one two three", 20, {"one two three"}},
        {"the last fitting word keeps its blank", "aa bb cc", 5, {"aa bb ", "cc"}},
        {"a line feed ends a piece", "x\ny", 10, {"x", "y"}},
        {"CR LF leaves an empty piece", "ab\r\ncd", 10, {"ab", "", "cd"}},
        {"blanks before a line feed stay", "ab  \ncd", 10, {"ab  ", "cd"}},
        {"empty", "", 5, {""}},
        {"a long word after a short one", "a abcdefgh", 4, {"a ", "abcd", "efgh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BreakAll(c.text, c.maxChars), c.pieces);
    }
}

TEST(ReportUtilitiesTest, ScaleAndSpans) {
    // The second argument acts as a percentage: 750 * 600 / 100 is 4500. The fraction is cut off,
    // not rounded, as 3 * 33 / 100 = 0.99 gives 0.
    EXPECT_EQ(XiRwScale(750, 600), 4500);
    EXPECT_EQ(XiRwScale(100, 50), 50);
    EXPECT_EQ(XiRwScale(3, 33), 0);
    // The crossing span starts inside the outer one but ends at 12, past its 9, so a check of the
    // start alone would wrongly accept it.
    const XiRwLineSpan outer{1, 9}, inner{2, 5}, same{1, 9}, crossing{5, 12};
    EXPECT_TRUE(outer.Contains(inner));
    EXPECT_TRUE(outer.StrictlyContains(inner));
    EXPECT_TRUE(outer.Contains(same));
    EXPECT_FALSE(outer.StrictlyContains(same));
    EXPECT_FALSE(outer.Contains(crossing));
    EXPECT_FALSE(inner.Contains(outer));
    EXPECT_TRUE(XiRwLineSpan{}.IsEmpty());
}

using reporttest::RecordingApplication;

// A folder of its own made current, with the application.
class ScriptMapTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running side by side apart. The old
    // current folder must be read before the switch, or TearDown could not return to it.
    void SetUp() override {
        folder = std::filesystem::path(testing::TempDir()) / ("report_map_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        saved = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        application = new RecordingApplication;
    }
    // The old folder is made current again before the removal, so the process is never left
    // standing in a deleted folder.
    void TearDown() override {
        delete application;
        std::filesystem::current_path(saved);
        std::filesystem::remove_all(folder);
    }
    // Binary mode keeps CR LF and LF exactly as the case gives them. Opening truncates, so each
    // case replaces the map of the one before, and the stream is closed on return, before the
    // lookup reads.
    void WriteMap(const std::string& text) {
        std::ofstream out(kXiRwScriptMapFile, std::ios::binary);
        out << text;
    }
    // Both results start as "stale", so an expected empty pair proves that the lookup clears them
    // when nothing matches.
    std::pair<std::string, std::string> Lookup(const char* name) {
        XiString first("stale"), second("stale");
        XiRwLookupScriptMap(XiString(name), first, second);
        return {first.c_str(), second.c_str()};
    }

    std::filesystem::path folder, saved;
    RecordingApplication* application = nullptr;
};

TEST_F(ScriptMapTest, TheFirstMatchingLineGivesTheAnswer) {
    // At 250 characters this field alone exceeds 199. The last case is the reverse: a reader
    // taking 199 characters at a time would see "Big*;pseudo.scr;Piece" as a line and wrongly
    // match "bigtable".
    const std::string longScript(250, 's');
    struct Case {
        const char* name;
        std::string file;
        const char* lookup;
        std::pair<std::string, std::string> answer;
    } const cases[] = {
        {"a pattern without case", "Sales*;sales.scr;Main\n", "salesdata", {"sales.scr", "Main"}},
        {"the first match wins", "s?les;one;First\nsales;two;Second\n", "sales", {"one", "First"}},
        {"further fields are ignored", "a*;x.scr;Fn;extra\n", "abc", {"x.scr", "Fn"}},
        {"a comment never matches", "#Sales*;old.scr;Old\n", "salesdata", {"", ""}},
        {"fewer than three fields are passed over", "Sales*;only\nSales*;b.scr;B\n", "sales", {"b.scr", "B"}},
        {"no match", "Orders*;o.scr;O\n", "sales", {"", ""}},
        {"CR LF line ends", "Sales*;sales.scr;Main\r\n", "sales", {"sales.scr", "Main"}},
        {"a line longer than 199 characters is read whole",
         "Big*;" + longScript + ";Main\n",
         "bigtable",
         {longScript, "Main"}},
        {"the end of a long line is no line of its own",
         std::string(199, 'x') + "Big*;pseudo.scr;Piece\n",
         "bigtable",
         {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteMap(c.file);
        EXPECT_EQ(Lookup(c.lookup), c.answer);
    }
    // Finding no match, or passing over a short line, is an ordinary outcome and raises no
    // warning.
    EXPECT_TRUE(application->warnings.empty());
}

TEST_F(ScriptMapTest, AMissingFileIsAWarningAndAnEmptyAnswer) {
    // WriteMap is not called here, and SetUp made the folder afresh, so there is no map to open.
    EXPECT_EQ(Lookup("sales"), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(application->warnings, std::vector<std::string>{"The database-to-script map file cannot be opened."});
}

// The recorder expands its format with vsnprintf. Text handed over as the format itself would read
// an argument that was never passed for %s, and "%%" would shrink to "%"; getting both texts back
// unchanged shows they travel as arguments.
TEST_F(ScriptMapTest, AWarningIsShownAsItIsNeverAsAFormat) {
    XiRwWarning(XiString("100%s"));
    XiRwWarning(XiString("%d%% done"));
    EXPECT_EQ(application->warnings, (std::vector<std::string>{"100%s", "%d%% done"}));
}

} // namespace
