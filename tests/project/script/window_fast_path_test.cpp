/*
 * Checks that the file stream's fast reading from its buffer window gives the same result as its
 * character-by-character path. Each text is written to a file and read twice, by the plain stream
 * and by one whose window is shut, and the two transcripts are compared as strings. No expected
 * tokens are spelled out, so the tests prove agreement between the paths, not that either is
 * right. Many texts are padded so that a token straddles the end of the first buffer fill.
 */
#include "script_test_util.h"

#include <unistd.h>

#include <fstream>

#include "project/script/file_stream.h"

namespace {

using script_test::Describe;
using script_test::ScriptTest;

// The file stream with its buffer window shut: every character goes the
// general way (ReadRawChar, push-back), which the window's runs must match.
class WindowlessFileStream : public XiResFileStreamImp {
public:
    using XiResFileStreamImp::XiResFileStreamImp;
    // Shuts the window before every token and not just once, so that one opened again during the
    // previous token would not be used for the next.
    bool ReadToken(bool stopAtNewline) override {
        window_ = nullptr;
        return XiResFileStreamImp::ReadToken(stopAtNewline);
    }
};

// What a reader gives for a whole text: each token with the line it ended
// on, then the text recorded while reading and the messages.
std::string Transcript(XiResFileStreamImp& stream, const XiHandle<XiErrorGroupImp>& errors) {
    std::string out;
    // Recording has to be on before the first token, or the recorded text would lack the start of
    // the input.
    stream.SetRecording(true);
    while (stream.NextToken())
        out += Describe(*stream.GetToken()) + "@" + std::to_string(stream.GetLine()) + " ";
    out += "|" + std::string(stream.GetRecordedText().c_str()) + "|";
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
        out += std::string(" !") + errors->GetErrorAt(i)->GetMessage().c_str();
    return out;
}

class WindowFastPathTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters.
        char pattern[] = "/tmp/qn_window_XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        ScriptTest::TearDown();
    }
    // Both stream types get the same path, so messages cannot differ through the file name. Binary
    // mode keeps CR LF as written, and the temporary ofstream closes at the end of its statement,
    // before the stream opens the file. Clearing the errors keeps the first reader's messages out
    // of the second transcript.
    template <class Stream> std::string Read(const std::string& text) {
        const std::string path = dir + "/t.txt";
        std::ofstream(path, std::ios::binary) << text;
        errors->Clear();
        auto stream =
            XiMake<Stream>(XiString(path.c_str()), XiString(), XiError(errors), XiHandleBase(), XiString());
        return Transcript(*stream, errors);
    }

    std::string dir;
};

// Text that puts `piece` so that it starts `before` bytes ahead of the end
// of the file buffer's first fill.
std::string AtBufferEnd(const std::string& piece, size_t before, const std::string& lead = "// lead\n") {
    // The size is taken from the buffer itself, so the padding follows if the buffer changes.
    const size_t fill = sizeof(XiResOpenFile::buffer);
    std::string text = lead;
    // Stops one byte short, because the blank added below is the last byte before the piece. For
    // "ends next" with before 4, the word fills the final four bytes and its following blank opens
    // the next fill. The padding breaks into lines of 40 characters. The lead must be shorter than
    // the padded length, or the piece starts too late.
    while (text.size() < fill - before - 1)
        text += text.size() % 40 == 39 ? '\n' : ' ';
    return text + " " + piece;
}

TEST_F(WindowFastPathTest, RunsGiveWhatTheGeneralPathGives) {
    // With "tail" it makes a word of 259 characters; placed 100 bytes before the buffer end, it
    // has 100 of them in the first fill and 159 after it.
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
        // Two readers that gave no tokens would agree too; the '@' written after each token shows
        // that something was read.
        EXPECT_NE(fast.find('@'), std::string::npos);
    }
}

} // namespace
