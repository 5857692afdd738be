/*
 * Feeds short texts to the preprocessing string stream and compares the tokens that come out, the
 * messages, and the order in which the directive hooks are called. Run makes a new stream for each
 * text, so neither symbols nor the log carry over, but the fixture's error list is shared and the
 * loops clear it between cases when messages are expected. In the expected tokens n: marks a name,
 * i: an integer and o: an operator by its number, as o:16 for +.
 */
#include "script_test_util.h"

namespace {

using script_test::AllTokens;
using script_test::ScriptTest;

// A string stream that logs the directive hooks with the state after each.
class HookedStream : public XiResStringStreamImp {
    XI_TYPE_KIND(HookedStream, XiResStringStreamImp)

public:
    HookedStream(const char* text, const XiError& errors) : XiResStringStreamImp(XiString(text), errors) {}
    // The state is the one left by the directive: with A undefined, #ifdef A logs d4, its #else d3
    // and the #endif d0.
    void OnDirective() override { log += "d" + std::to_string(GetCondState()) + " "; }
    void OnSyntaxError() override { log += "e" + std::to_string(GetCondState()) + " "; }
    void OnRedefinition() override { log += "r "; }
    void OnMacroExpanded() override { ++expansions; }

    // Each entry ends in a blank, so the expected logs do too.
    std::string log;
    int expansions = 0;
};

class PreprocessorTest : public ScriptTest {
protected:
    std::string Run(const char* text) {
        stream = XiMake<HookedStream>(text, XiError(errors));
        return AllTokens(*stream);
    }
    // Kept after Run so that a test can read the log of the text just read.
    XiHandle<HookedStream> stream;
};

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(PreprocessorTest, ConditionalGroups) {
    // The third case shows the states of a chain: 5 for a false #if, 2 for the branch taken, 7 and
    // 6 for the #elif and #else after it. A group inside skipped text logs 8 whatever its
    // condition, and its #endif returns to the outer 5.
    struct Case {
        const char* text;
        const char* tokens;
        const char* log;
    } cases[] = {
        {"#ifdef A\nx\n#else\ny\n#endif\n", "n:y", "d4 d3 d0 "},
        {"#define A\n#ifndef A\nx\n#endif\n", "", "d0 d4 d0 "},
        {"#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif\n", "n:b", "d5 d2 d7 d6 d0 "},
        {"#if 0\n#ifdef X\na\n#else\nb\n#endif\n#endif\nc", "n:c", "d5 d8 d6 d5 d0 "},
        {"#if 0\n#if 1\na\n#endif\n#elif 0\nb\n#else\nc\n#endif", "n:c", "d5 d8 d5 d5 d3 d0 "},
        {"#define B 2\n#if defined(A) || B == 2\nx\n#endif", "n:x", "d0 d2 d0 "},
        {"#define B\n#if defined B && !defined A\nx\n#endif", "n:x", "d0 d2 d0 "},
        {"#if (1 + 1\nx\n#endif", "n:x", "d2 d0 "},
        {"#define B 2\n#if defined B\nx\n#endif", "n:x", "d0 d2 d0 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.text), c.tokens) << c.text;
        EXPECT_EQ(stream->log, c.log) << c.text;
        EXPECT_TRUE(Codes().empty()) << c.text << " " << (Errors().empty() ? "" : Errors()[0].text);
        errors->Clear();
    }
}

TEST_F(PreprocessorTest, DirectiveErrors) {
    // An #if whose condition is no constant opens no group: x is read, and the #endif is reported
    // with 565 like a stray one. A second #define leaves the first in force, an unclosed string is
    // reported even in skipped text, and a # after other tokens starts no directive.
    struct Case {
        const char* text;
        const char* tokens;
        Pairs codes;
    } cases[] = {
        {"#if X\nx\n#endif\ny", "n:x n:y", {{101, 563}, {109, 565}}},
        {"#if\nx", "n:x", {{109, 563}}},
        {"#endif\n#else\nx", "n:x", {{109, 565}, {109, 564}}},
        {"#if 1\n#else\n#elif 1\n#endif", "", {{109, 578}}},
        {"#ifdef A\n#elif 1\n#endif", "", {{109, 578}}},
        {"# pragma x\ny", "n:y", {{109, 557}}},
        {"#\ny", "n:y", {{109, 560}, {109, 557}}},
        {"#include\n", "", {{109, 579}}},
        {"#include x\n", "", {{109, 580}}},
        {"#include \"a.txt\" b\n", "", {{109, 581}}},
        {"#endif x\n", "", {{109, 565}, {109, 581}}},
        {"#define A 1\n#define A 2\nA", "i:1", {{109, 561}}},
        {"#undef Nothing\nx", "n:x", {}},
        {"#define G(a b) a\n", "", {{109, 562}}},
        {"#define G(1) a\n", "", {{109, 560}}},
        {"#if 0\n\"abc\n#endif\n", "", {{109, 710}}},
        {"a #define", "n:a n:define", {{109, 554}}},
    };
    for (const Case& c : cases) {
        errors->Clear();
        EXPECT_EQ(Run(c.text), c.tokens) << c.text;
        EXPECT_EQ(Codes(), c.codes) << c.text;
    }
}

TEST_F(PreprocessorTest, RedefinitionCallsItsOwnHook) {
    // The hook is called even though both definitions are the same, and the refused #define does
    // not log a d.
    Run("#define A 1\n#define A 1\n");
    EXPECT_EQ(stream->log, "d0 r ");
}

TEST_F(PreprocessorTest, Macros) {
    // A blank before the parenthesis makes F a plain symbol whose text begins with "(". A comma
    // inside inner parentheses does not split arguments, so (1, 2) is one. Bodies are expanded
    // where they are used: once B is undefined, A yields the bare name B.
    struct Case {
        const char* text;
        const char* tokens;
        Pairs codes;
    } cases[] = {
        {"#define F (a) a\nF", "( n:a ) n:a", {}},
        {"#define G(a, b) a + b\nG((1, 2), 3)", "( i:1 o:47 i:2 ) o:16 i:3", {}},
        {"#define G(a, b) a + b\nG(1) x", "n:x", {{109, 551}}},
        {"#define G(a, b) a + b\nG(1, 2, 3) x", "i:3 ) n:x", {{109, 552}}},
        {"#define G(a) a\nG + 1", "o:16 i:1", {{109, 550}}},
        {"#define F() 7\nF() F()", "i:7 i:7", {}},
        {"#define F() 7\nF(1) x", "n:x", {{109, 552}}},
        {"#define E\nE x E", "n:x", {}},
        {"#define L 1 \\\n + 2\nL", "i:1 o:16 i:2", {}},
        {"#define N(x) (x * 2)\n#define M N(N(3))\nM", "( ( i:3 o:13 i:2 ) o:13 i:2 )", {}},
        {"#define AND 1\n", "", {{109, 560}}},
        {"#define A B\n#define B 5\n#undef B\nA", "n:B", {}},
    };
    for (const Case& c : cases) {
        errors->Clear();
        EXPECT_EQ(Run(c.text), c.tokens) << c.text;
        EXPECT_EQ(Codes(), c.codes) << c.text;
    }
}

TEST_F(PreprocessorTest, RecursiveDefinitionsEnd) {
    // A symbol met again within its own expansion stays a plain name. F(2) becomes G(2), that
    // becomes F(2), and there it ends.
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"#define A A\nA A", "n:A n:A"},
        {"#define A B\n#define B A\nA B", "n:A n:B"},
        {"#define A x A y\nA", "n:x n:A n:y"},
        {"#define F(x) F(x)\nF(1)", "n:F ( i:1 )"},
        {"#define F(x) G(x)\n#define G(x) F(x)\nF(2)", "n:F ( i:2 )"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.tokens) << c.text;
    // Nothing clears the errors in the loop, so this one check covers all the cases.
    EXPECT_TRUE(Codes().empty());
}

// Each name of a function-like symbol reads the token after it to see
// whether arguments follow, and a name there is read inside it: a run of
// such names (as symbols that repeat the one before give it) nests as deep
// as it is long. The nesting is bounded as that of arguments is, instead of
// running out of stack; the names past the bound are dropped.
TEST_F(PreprocessorTest, ARunOfFunctionLikeNamesNestsNoDeeperThanTheBound) {
    std::string text = "#define F(x) x\n";
    for (int i = 0; i < 20000; ++i)
        text += "F ";
    text += "(7)";
    EXPECT_EQ(Run(text.c_str()), "i:7");
    int nesting = 0;
    for (const auto& [code, id] : Codes())
        nesting += id == kXiMsgNestingTooDeep ? 1 : 0;
    // The bound is reported once for the whole run of names, not once for each name dropped.
    EXPECT_EQ(nesting, 1);
}

} // namespace
