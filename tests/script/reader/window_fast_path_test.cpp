#include "fast_path_support.h"

namespace {

using fast_path::AtBufferEnd;
using fast_path::WindowlessFileStream;
using WindowFastPathTest = fast_path::FastPathTest;

TEST_F(WindowFastPathTest, RunsGiveWhatTheGeneralPathGives) {
    const std::string word255(255, 'w');
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"words and operators", "alpha beta_2 x.y#3 a<=b c/d e/=f g //line\nh/*block*/i"},
        {"word then slash", "abc/def abc//c\nxyz abc/*k*/def"},
        {"joins in words and strings", "ab\\\ncd \"ef\\\ngh\" ij\\\n\\\nkl"},
        {"backslash not before newline", "ab\\cd \"x\\ty\\\\\" q"},
        {"CR LF text", "Window {\r\n  Title(\"a b\")\r\n  Left(10 * 2)\r\n}\r\n"},
        {"lone CR", "a\rb \"c\rd\" e"},
        {"high bytes", "caf\xe9 \xe9t\xe9 \"na\xefve \xff\" z\xa0y"},
        {"string at end of input", "a \"open"},
        {"string ending the input", "a \"closed\""},
        {"word at end of input", "x = last"},
        {"blanks and tabs", "a \t \t b\t\t\n\t c \v\f d"},
        {"numbers", "12 0x1F 017 3.25 1e5 7L 40000 .5 12abc"},
        {"defines", "#define A(x) x + B\n#define B 7\nA(1) A (2) B/A(3)\n"},
        {"long word", word255 + "tail next"},
        {"word across the buffer end", AtBufferEnd("across_the_end next", 5)},
        {"word ending at the buffer end", AtBufferEnd("ends next", 4)},
        {"blank run across the buffer end", AtBufferEnd("a       b", 3)},
        {"string across the buffer end", AtBufferEnd("\"a long string\" x", 6)},
        {"string ending at the buffer end", AtBufferEnd("\"abc\" x", 5)},
        {"join across the buffer end", AtBufferEnd("ab\\\ncd x", 3)},
        {"number across the buffer end", AtBufferEnd("123456 x", 3)},
        {"long word across the buffer end", AtBufferEnd(word255 + "tail", 100)},
        {"CR LF across the buffer end", AtBufferEnd("ab\r\ncd", 3)},
        {"operators across the buffer end", AtBufferEnd("x<<=y a.5 b!=c", 3)},
        {"number suffix across the buffer end", AtBufferEnd("12L 1.5e3 x", 2)},
        {"macro call across the buffer end", AtBufferEnd("F(x) F (y)", 2, "#define F(a) a * 2\n")},
        {"comment after a word at the buffer end", AtBufferEnd("abc/*c*/d abc//c\ne", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fast = Read<XiResFileStreamImp>(c.text);
        EXPECT_EQ(fast, Read<WindowlessFileStream>(c.text));
        EXPECT_NE(fast.find('@'), std::string::npos);
    }
}

} // namespace
