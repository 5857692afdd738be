/*
 * Checks how values are written as literals in each text form, how expression contexts share their
 * errors, and how operators rank. Formatting goes through a text info object that carries the
 * form, a qualified flag and the way backslashes are treated. Contexts and their clones use one
 * error collection, so a report or a clear made through one is seen through the other.
 */
#include <gtest/gtest.h>

#include "core/date_time.h"
#include "tests/core/expr/expr_test_support.h"

using namespace exprtest;

namespace {

// Formats one value with the qualified flag off and the default backslash treatment. The result is
// a std::string so that EXPECT_EQ compares contents.
std::string Literal(const XiValue& value, uint32_t form) {
    XiExprTextInfo info(new XiExprTextInfoImp(form, false));
    XiString out;
    info->FormatLiteral(out, value);
    return out.c_str();
}

TEST(ExprTextInfo, LiteralsByForm) {
    XiValue null(XiString(""));
    // SetNull, not the text given above, is what makes this value null.
    null->SetNull(true);
    XiValue text("it's");
    XiValue yes(true);
    XiValue date(XiDateTime(new XiDateTimeImp(2024, 5, 6, -1, -1, -1, -1)));
    XiString dateText;
    // The date's and the Boolean's own texts feed the expected results, so the cases test the
    // quoting around them and not the date format.
    date->ToString(dateText);
    const std::string d = dateText.c_str();
    XiString trueText;
    yes->ToString(trueText);

    // Each case points at a local value above, so those values have to outlive the loop. The
    // Boolean has three spellings: 'T' in SQL, TRUE in English and its own text in a query.
    struct Case {
        const XiValue* value;
        uint32_t form;
        std::string expected;
    } cases[] = {
        {&null, kXiTextSql, ""},
        {&null, kXiTextScript, "NULL"},
        {&null, kXiTextEnglish, "NULL"},
        {&null, kXiTextQuery, "NULL"},
        {&text, kXiTextSql, "'it''s'"},
        {&text, kXiTextScript, "\"it's\""},
        {&text, kXiTextPostfix, "\"it's\""},
        {&yes, kXiTextSql, "'T'"},
        {&yes, kXiTextEnglish, "TRUE"},
        {&yes, kXiTextQuery, trueText.c_str()},
        {&date, kXiTextSql, "'" + d + "'"},
        {&date, kXiTextScript, "\"" + d + "\""},
        {&date, kXiTextEnglish, d},
        {&date, kXiTextQuery, d},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Literal(*c.value, c.form), c.expected) << "form " << c.form << " " << c.expected;
    EXPECT_EQ(Literal(XiValue(int32_t(42)), kXiTextSql), "42");
}

TEST(ExprTextInfo, TextEscapes) {
    EXPECT_EQ(Literal(XiValue("a\"b\t"), kXiTextScript), "\"a\\\"b\\t\"");
    // A control byte without a short escape becomes a backslash and three octal digits: 1 gives
    // 001, and below 0x7f, which is 127, gives 177.
    EXPECT_EQ(Literal(XiValue("\x01"), kXiTextScript), "\"\\001\"");
    EXPECT_EQ(Literal(XiValue("\x7f\\\a\r\n"), kXiTextScript), "\"\\177\\\\\\a\\r\\n\"");
    // Bytes above the ASCII range pass through unescaped.
    EXPECT_EQ(Literal(XiValue("caf\xe9"), kXiTextScript), "\"caf\xe9\"");
    // Texts of any length come out whole.
    std::string longText(5000, 'q');
    EXPECT_EQ(Literal(XiValue(longText.c_str()), kXiTextScript), "\"" + longText + "\"");
    EXPECT_EQ(Literal(XiValue(longText.c_str()), kXiTextSql), "'" + longText + "'");
}

TEST(ExprTextInfo, SqlTextLiteralsCarryEveryByteAsItIs) {
    // Only the quote is doubled, and the backslash where the server reads
    // escapes; the script's escapes would reach the server as text.
    struct Case {
        const char* name;
        std::string text;
        std::string standard; // a server that reads a backslash as itself
        std::string escaping; // one that reads it as the start of an escape
    };
    // In the last row the four bytes backslash, quote, double quote and line end become five
    // between the quotes, since the quote is doubled, and six where the backslash is doubled too.
    const Case cases[] = {
        {"plain", "abc", "'abc'", "'abc'"},
        {"quote", "it's", "'it''s'", "'it''s'"},
        {"backslash", "a\\b", "'a\\b'", "'a\\\\b'"},
        {"double quote", "say \"hi\"", "'say \"hi\"'", "'say \"hi\"'"},
        {"line end and tab", "a\nb\tc\r", "'a\nb\tc\r'", "'a\nb\tc\r'"},
        {"control character", "\x01\x1b\x7f", "'\x01\x1b\x7f'", "'\x01\x1b\x7f'"},
        {"high byte", "caf\xe9 \x80", "'caf\xe9 \x80'", "'caf\xe9 \x80'"},
        {"all at once", "\\'\"\n", "'\\''\"\n'", "'\\\\''\"\n'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Literal leaves the backslash argument at its default, which gives the standard column;
        // the object below passes kEscape for the other one.
        EXPECT_EQ(Literal(XiValue(c.text.c_str()), kXiTextSql), c.standard);
        XiExprTextInfo escaping(new XiExprTextInfoImp(kXiTextSql, false, XiSqlBackslash::kEscape));
        XiString out;
        escaping->FormatLiteral(out, XiValue(c.text.c_str()));
        EXPECT_EQ(std::string(out.c_str()), c.escaping);
    }
}

TEST(ExprTextInfo, QuoteCharAndFlags) {
    XiExprTextInfoImp info(kXiTextSql, true);
    EXPECT_EQ(info.GetQuoteChar(), '"');
    EXPECT_TRUE(info.IsQualified());
    EXPECT_EQ(info.GetForm(), kXiTextSql);
}

TEST(ExprContext, ErrorCollectionIsSharedByClones) {
    XiExprContext context = Context(0);
    // The address is kept to show that a second call returns the same collection rather than a new
    // one.
    const XiErrorImp* first = context->GetErrors().Get();
    EXPECT_EQ(context->GetErrors().Get(), first);
    XiExprContext clone;
    context->Clone(clone);
    EXPECT_EQ(clone->GetKind(), 0u);
    // Reported after the clone was made, so the clone can see it only if the collection is shared,
    // not copied.
    context->GetErrors()->Report(1, XiString("boom"));
    EXPECT_EQ(clone->GetErrors()->GetCode(), 1);

    // A clone made before any error was asked for shares the collection too.
    XiExprContext fresh = Context(1);
    // Unlike the first context, this one has not been asked for its errors before cloning. The
    // report goes in through the clone and is read from the original.
    XiExprContext freshClone;
    fresh->Clone(freshClone);
    freshClone->GetErrors()->Report(106, XiString("late"));
    EXPECT_EQ(fresh->GetErrors()->GetCode(), 106);
}

// The pending-error test the compact statements ask before each run reads
// the shared collection's code: a clone sees what the original reported.
TEST(ExprContext, PendingErrorFollowsTheSharedCollection) {
    XiExprContext context = Context(0);
    XiExprContext clone;
    context->Clone(clone);
    EXPECT_FALSE(context->HasPendingError());
    clone->GetErrors()->Report(5, XiString("five"));
    EXPECT_TRUE(context->HasPendingError());
    EXPECT_TRUE(clone->HasPendingError());
    // Clearing through the original also ends the pending state of the clone that made the report.
    context->GetErrors()->Clear();
    EXPECT_FALSE(clone->HasPendingError());
    // A message without a code is no error standing.
    context->GetErrors()->Report(0, XiString("note"));
    EXPECT_FALSE(context->HasPendingError());
}

// The answer is -1 when the first operator binds tighter, as negation does against addition, and 0
// for equal rank. The code 0 ranks ahead of multiplication, so comparing multiplication with it
// gives 1.
TEST(ExprContext, ComparePrecedence) {
    EXPECT_EQ(ComparePrecedence(kXiOpNegate, kXiOpAdd), -1);
    EXPECT_EQ(ComparePrecedence(kXiOpAdd, kXiOpSubtract), 0);
    EXPECT_EQ(ComparePrecedence(kXiOpMultiply, 0), 1);
    EXPECT_EQ(ComparePrecedence(0, 0), 0);
}

} // namespace
