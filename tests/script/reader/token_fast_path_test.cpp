#include <map>
#include <string>

#include "fast_path_support.h"
#include "script/reader/symbol_table.h"

namespace {

using fast_path::AtBufferEnd;
using GeneralPathFileStream = fast_path::WindowlessFileStream;
using TokenFastPathTest = fast_path::FastPathTest;

TEST_F(TokenFastPathTest, TokenStartsWordsNumbersStringsAndOperatorsGiveWhatTheGeneralPathGives) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"token starts after newlines and blanks", "a\n(b)\n  {c}\n\t[d],e?f~g\n\"s\"\n h"},
        {"one-byte tokens back to back", "(){}[],?~((a))"},
        {"tokens at the start of the text", "(x"},
        {"blanks before the end of input", "a   "},
        {"blanks before a line end", "a  \n  \n b"},
        {"blanks before other spaces", "a \v b \f\t c"},
        {"blanks before a comment", "a  /* c */  b  // d\n  e"},
        {"blanks before a join", "a  \\\n  b"},
        {"directive after blanks", "  #define N 5\n  N (N)"},
        {"hash inside a line", "a # b"},
        {"operators before each kind of byte",
         "a*b a* b a*=b a*\n b a*/*c*/b a*\\\nb a+-b a++b a+=b a-->b a&&b a&=b a& b a||b a|=b a|\tb "
         "a<<=b a<< b a<b a<=b a>>=b a>>b a>=b a> b a==b a= b a!=b a! b a::b a: b a%b a%=b a^b a^=b x*"},
        {"operator at the buffer end", AtBufferEnd("a*=b c*", 4)},
        {"strings of every shape",
         "\"\" \"a\" \"a\\tb\" \"a/b//c/*d*/\" \"a\nb\" \"a\r\nb\" \"\xe9\"x\"\"\"y\""},
        {"string at the buffer end", AtBufferEnd("\"abc\" \"de", 4)},
        {"decimal and octal integers", "0 7 10 017 08 09.5 00.5 0.5 1. 1.5.3"},
        {"integers of nine and more digits", "999999999 1000000000 4294967295 4294967296 32767 32768"},
        {"integers before each kind of byte", "1\n2/3 4//c\n5/*c*/6 7\\\n8 9\\x 10)11,12;13\xe9"},
        {"number suffixes and exponents", "0x1f 0X 0L 12l 1.5L 1.5e3 2E 3e+4 1.e2"},
        {"number joined across lines", "12\\\n34 1.\\\n5"},
        {"number at the end of input", "x 42"},
        {"fraction at the end of input", "x 4.25"},
        {"long fraction", "1.1234567890123456789 123456789.123456789"},
        {"number at the buffer end", AtBufferEnd("1234 x", 3)},
        {"fraction at the buffer end", AtBufferEnd("12.75 x", 3)},
        {"token start at the buffer end", AtBufferEnd("   (x) y", 2)},
        {"string start at the buffer end", AtBufferEnd(" \"ab\" y", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fast = Read<XiResFileStreamImp>(c.text);
        EXPECT_EQ(fast, Read<GeneralPathFileStream>(c.text));
        EXPECT_NE(fast.find('@'), std::string::npos);
    }
}

// The table's quick "no such symbol" must never hide a symbol: names that
// share first bytes, removals among them and copies of the table give the
// answers that a plain map of the names gives.
TEST(SymbolFilter, LookupsMatchAMapThroughAddsRemovesAndCopies) {
    auto table = XiMake<XiResSymbolTableImp>(XiString());
    std::map<std::string, XiResSymbolImp*> expected;
    const char* const names[] = {"A", "AB", "ABC", "ABD", "B", "b", "BASE", "WIDE", "Window", "x_1", "x_2"};
    const char* const probes[] = {"",     "A",    "AB", "ABC",  "ABD", "ABE",    "B",   "b",   "BA",
                                  "BASE", "BASF", "W",  "WIDE", "Wi",  "Window", "x_1", "x_2", "x_3"};
    auto check = [&](const XiResSymbolTable& t, const char* when) {
        SCOPED_TRACE(when);
        for (const char* probe : probes) {
            auto found = expected.find(probe);
            XiResSymbolImp* want = found == expected.end() ? nullptr : found->second;
            EXPECT_EQ(t->FindPointer(probe), want) << probe;
            EXPECT_EQ(t->Find(XiString(probe)).Get(), want) << probe;
        }
    };
    check(table, "empty");
    for (const char* name : names) {
        XiResSymbol symbol = XiMake<XiResSymbolImp>(XiString(name));
        ASSERT_TRUE(table->Add(symbol));
        expected[name] = symbol.Get();
    }
    check(table, "all added");
    for (const char* name : {"AB", "BASE", "x_1", "b"}) {
        ASSERT_TRUE(table->Remove(XiString(name)));
        expected.erase(name);
    }
    check(table, "some removed");
    XiResSymbolTable copy = XiMake<XiResSymbolTableImp>(*table);
    check(copy, "copy");
    table->ClearDefinedThisPass();
    XiResSymbol again = XiMake<XiResSymbolImp>(XiString("ABC"));
    ASSERT_TRUE(table->Add(again));
    expected["ABC"] = again.Get();
    check(table, "replaced");
    for (const char* name : {"A", "ABC", "ABD", "B", "WIDE", "Window", "x_2"}) {
        ASSERT_TRUE(table->Remove(XiString(name)));
        expected.erase(name);
    }
    check(table, "all removed");
}

} // namespace
