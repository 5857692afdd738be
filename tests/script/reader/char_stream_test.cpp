/*
 * Feeds short texts to a character stream and checks what it delivers: comments and joined lines,
 * pushed back characters, the recorded text, raw bytes and a stopped stream. ReadChar(false)
 * delivers a newline before the text itself, which the tests have to allow for; ReadRawChar starts
 * with the text.
 */
#include "script_test_util.h"

namespace {

using script_test::ScriptTest;

class CharStreamTest : public ScriptTest {
protected:
    // Every character ReadChar (not raw) delivers after the first newline.
    std::string ReadAll(const char* text) {
        auto stream = Stream(text);
        EXPECT_EQ(stream->ReadChar(false), '\n');
        std::string out;
        // c is an int32_t so that the end, -1, stays distinct from a byte of 0xFF.
        for (int32_t c; (c = stream->ReadChar(false)) != -1;)
            out += static_cast<char>(c);
        return out;
    }
};

TEST_F(CharStreamTest, CommentsAndLineJoining) {
    struct Case {
        const char* text;
        const char* chars;
    } cases[] = {
        {"a/*x*/b", "a b"}, {"a// note\nb", "a\nb"}, {"a/* never closed", "a "}, {"a\\\nb", "ab"},
        {"a\\b", "a\\b"},   {"a/b", "a/b"},          {"/* a */ /* b */", "   "}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.text), c.chars) << c.text;
}

// Joined lines are read in a loop: a long run of them does not grow the stack.
TEST_F(CharStreamTest, LongRunsOfJoinedLinesAreRead) {
    std::string text = "a";
    for (int i = 0; i < 300000; ++i)
        text += "\\\n";
    text += "b";
    EXPECT_EQ(ReadAll(text.c_str()), "ab");
}

TEST_F(CharStreamTest, PushBackKeepsTwoCharacters) {
    auto stream = Stream("z");
    stream->ReadChar(false);
    // The third push back costs the oldest, a; then c and b come back, latest first, before z is
    // read.
    stream->UngetChar('a');
    stream->UngetChar('b');
    stream->UngetChar('c');
    EXPECT_EQ(stream->ReadChar(false), 'c');
    EXPECT_EQ(stream->ReadChar(false), 'b');
    EXPECT_EQ(stream->ReadChar(false), 'z');
    EXPECT_EQ(stream->ReadChar(false), -1);
    EXPECT_EQ(stream->PeekChar(false), -1);
    EXPECT_EQ(stream->ReadChar(false), -1);
}

TEST_F(CharStreamTest, RecordingFollowsPushBackAndNeverRecordsTheEnd) {
    auto stream = Stream("ab");
    stream->ReadChar(false);
    stream->SetRecording(true);
    stream->ReadChar(false);
    stream->ReadChar(false);
    // Pushing b back also takes it off the record; the next ReadChar records it again, so it
    // stands there only once at the end.
    stream->UngetChar('b');
    EXPECT_STREQ(stream->GetRecordedText().c_str(), "a");
    stream->ReadChar(false);
    EXPECT_EQ(stream->ReadChar(false), -1);
    EXPECT_EQ(stream->PeekChar(false), -1);
    EXPECT_EQ(stream->ReadChar(false), -1);
    // No 0xFF byte for the end of input.
    EXPECT_STREQ(stream->GetRecordedText().c_str(), "ab");
}

TEST_F(CharStreamTest, StringStreamReadsEveryByte) {
    auto stream = Stream("a\xff");
    EXPECT_EQ(stream->ReadRawChar(), 'a');
    EXPECT_EQ(stream->ReadRawChar(), 255);
    EXPECT_EQ(stream->ReadRawChar(), -1);
    EXPECT_EQ(stream->ReadRawChar(), -1);
}

TEST_F(CharStreamTest, ReadNodeAfterStopReadsNothing) {
    auto stream = Stream("A(1)");
    stream->SetStopped(true);
    auto def = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
    EXPECT_TRUE(stream->ReadNode(XiResProperty(def), XiResScope(), false).IsEmpty());
    // The parser was not called: the text is still unread.
    EXPECT_EQ(stream->ReadChar(false), '\n');
}

} // namespace
