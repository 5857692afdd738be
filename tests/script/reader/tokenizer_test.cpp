#include "script_test_util.h"

namespace {

using script_test::AllTokens;
using script_test::ScriptTest;

class TokenizerTest : public ScriptTest {
protected:
    std::string Tokens(const char* text) {
        auto stream = Stream(text);
        return AllTokens(*stream);
    }
};

TEST_F(TokenizerTest, TokensOfTheGrammar) {
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"a<<=b", "n:a o:41 n:b"},
        {"a<=b a>>b a>=b a<b a>b a<<b a>>=b",
         "n:a o:21 n:b n:a o:19 n:b n:a o:23 n:b n:a o:20 n:b n:a o:22 n:b "
         "n:a o:18 n:b n:a o:42 n:b"},
        {"! != % %= & && &= * *= + ++ += - -- -= / /= : :: = == ^ ^= | || |= ~ ? , [ ] .",
         "o:10 o:25 o:15 o:38 o:28 o:31 o:43 o:13 o:36 o:16 o:6 o:39 o:17 o:7 o:40 o:14 o:37 o:34 o:0 "
         "o:35 o:24 o:29 o:44 o:30 o:32 o:45 o:11 o:33 o:47 o:1 o:2 o:3"},
        {"( ) { }", "( ) { }"},
        {"and Or nOt like Exactly true FALSE ConvertToVariable", "o:31 o:32 o:10 o:26 o:27 b:1 b:0 o:12"},
        {"TRUE.x Form.Field#2 a.b", "n:TRUE.x n:Form.Field#2 n:a.b"},
        {"0x1F 012 09.5 5L 40000 0", "i:31 i:10 f:9.5 i:5 i:40000 i:0"},
        {"1e+5", "f:1 o:16 i:5"},
        {".5 3 . x 12abc", "f:0.5 i:3 o:3 n:x i:12 n:abc"},
        {"\"a\\nb\" \"\\101\" \"\\x41\" \"/*k*/\"", "s:a\nb s:A s:x41 s:/*k*/"},
        {"'a' ''' '\\377'", "i:97 i:39 i:-1"},
        {"0xffffffff", "i:-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
    EXPECT_TRUE(Codes().empty());
}

TEST_F(TokenizerTest, LongWordsAreCut) {
    std::string word(300, 'w');
    EXPECT_EQ(Tokens(word.c_str()), "n:" + std::string(255, 'w') + " n:" + std::string(45, 'w'));
}

TEST_F(TokenizerTest, LexicalErrors) {
    struct Case {
        const char* text;
        const char* tokens;
        int32_t id;
    } cases[] = {
        {"09 x", "", 667},
        {"\"open", "", 710},
        {"'ab'", "", 666},
        {"a # b", "n:a n:b", 554},
    };
    for (const Case& c : cases) {
        errors->Clear();
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
        ASSERT_EQ(Codes().size(), 1u) << c.text;
        EXPECT_EQ(Codes()[0], std::make_pair(109, c.id)) << c.text;
    }
}

TEST_F(TokenizerTest, OctalErrorNamesTheDigitsRead) {
    Tokens("09");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, "#667 09|%s");
}

TEST_F(TokenizerTest, IllegalCharacterIsReportedAndDropped) {
    EXPECT_EQ(Tokens("a @ b"), "n:a n:b");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].code, 109);
    EXPECT_EQ(Errors()[0].text, "Illegal character 0x40 ('@')");
}

TEST_F(TokenizerTest, StopAtNewlineLeavesTheNewline) {
    auto stream = Stream("a\nb");
    // A fresh stream starts with a newline.
    EXPECT_FALSE(stream->ReadToken(true));
    EXPECT_TRUE(stream->ReadToken(false));
    EXPECT_FALSE(stream->ReadToken(true));
    EXPECT_FALSE(stream->ReadToken(true));
    EXPECT_TRUE(stream->ReadToken(false));
    EXPECT_STREQ(stream->GetToken()->GetText().c_str(), "b");
    EXPECT_TRUE(stream->IsAtLineStart());
}

TEST_F(TokenizerTest, CommentTokenFromPushedBackCharacters) {
    // A backslash keeps the "/" after it unexamined, so the "/*" reaches
    // the tokenizer as a comment token.
    EXPECT_EQ(Tokens("\\/* c */ x"), "c: c  n:x");
    EXPECT_EQ(Codes(), (std::vector<std::pair<int32_t, int32_t>>{{109, 554}}));
}

} // namespace
