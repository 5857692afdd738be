/*
 * Checks how the template text of a detail column becomes tokens, how those tokens become text for
 * the current row, and how amounts are spelled in words. The column tests set a template on the
 * fixture's first column, compile it against the recording consumer, and then read the tokens or
 * make an output column from them. The values come from the fixture's one "Orders" row, which the
 * tests change between steps. The refill tests compare a reused token list with one made anew. The
 * last two tests call the spelling function directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "db/rules/validation/picture_rule.h"
#include "db/rules/validation/template_rule.h"
#include "report/doc/amount_words.h"
#include "report/doc/expression_parser.h"
#include "report/doc/output_line.h"
#include "report/expr/leaf_nodes.h"
#include "tests/report/doc/detail_fixture.h"

namespace reporttest {
namespace {

using ColumnTemplateTest = DetailTest;

// Positions are zero-based offsets into the whole template. In the first case "Total: " fills 0 to
// 6 and the brace stands at 7, so the field is reported at 8; its closing brace is at 36, so "
// EUR" begins at 37.
TEST_F(ColumnTemplateTest, TemplatesCompileIntoLiteralsAndFields) {
    struct Case {
        const char* name;
        const char* text;
        // An empty string means no tokens at all: a field without an expression is dropped and is
        // not an error.
        const char* tokens;
    } cases[] = {
        {"literal, field, literal", "Total: {Orders.Amount,ZZZZZZZZZZ9.99} EUR",
         "L0'Total: ' E8|ZZZZZZZZZZ9.99 L37' EUR'"},
        {"empty field", "{}", ""},
        {"blank field", "{ }", ""},
        {"field without its brace", "a{b", "error Expression missing closing } at 3"},
        {"quoted format with a comma", "{1,\"a,b\"}", "E1|a,b"},
        {"comma inside brackets", "{Orders.Name[1,2],ZZ9}", "E1|ZZ9"},
        {"brace inside a string ends the field", "{Orders.Name,\"x}\"}", "E1|\"x L16'\"}'"},
        {"format trimmed", "{Orders.Qty,  Z9  }", "E1|Z9"},
        {"binary field refused", "ab{Orders.Data}",
         "error A field of this type cannot be shown as text at 3"},
        {"array-free text only", "plain", "L0'plain'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unclosed field is reported at the end of the text, a refused one where its expression
        // starts. The search for the closing brace ignores quotes: in the string case the brace at
        // 15 ends the field, and the rest from 16 on becomes a literal.
        EXPECT_EQ(Compiled(c.text), c.tokens);
    }
}

TEST_F(ColumnTemplateTest, AParseErrorIsPlacedInTheTemplate) {
    // The expression parsed on its own supplies the message and position to expect, so the test
    // does not depend on the parser's wording. In the template the expression starts at offset 3,
    // which the column has to add.
    const XiRwExpr alone = XiRwExprParser::Parse(XiString("1 + * 2"), report, consumer, 1);
    ASSERT_TRUE(alone.HoldsKind<XiRwExprErrorImp>());
    EXPECT_EQ(Compiled("ab{1 + * 2}"), "error " + std::string(alone->GetErrorText().c_str()) + " at " +
                                           std::to_string(alone->GetPosition() + 3));
}

// Without a prefix the type of the expression decides: a number gets a picture, a text a template.
// A Picture or Template prefix overrides that choice, while a boolean field and textnum leave the
// definition empty.
TEST_F(ColumnTemplateTest, FormatsChooseAPictureOrATemplate) {
    struct Case {
        const char* name;
        const char* text;
        const char* kind; // "picture", "template" or "none"
        const char* mask;
    } cases[] = {
        {"number, bare format", "{Orders.Amount,ZZZZZZZZZZ9.99}", "picture", "ZZZZZZZZZZ9.99"},
        {"text, bare format", "{Orders.Name,AAA}", "template", "AAA"},
        {"number, Picture prefix", "{Orders.Amount,Picture(\"ZZ9\")}", "picture", "ZZ9"},
        {"text, Picture prefix wins", "{Orders.Name,Picture(\"ZZ9\")}", "picture", "ZZ9"},
        {"number, Template prefix", "{Orders.Qty,Template(99-99)}", "template", "99-99"},
        {"prefix without parenthesis", "{Orders.Qty,Picture}", "picture", ""},
        {"boolean takes none", "{Orders.Flag,ZZ9}", "none", ""},
        {"amount in words takes none", "{Orders.Amount,textnum}", "none", ""},
        {"no format", "{Orders.Amount}", "none", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Column().SetTemplate(XiString(c.text));
        ASSERT_TRUE(Column().Compile(consumer));
        // Every template in the table starts with its field, so token 0 is an expression token and
        // the unchecked cast holds. A case with leading text would put a literal here.
        const auto* token = static_cast<const XiRwTokenExprImp*>(Column().GetTokens()->TokenAt(0));
        const XiDbValidateDef& definition = token->GetFormatDef();
        if (std::string(c.kind) == "none") {
            EXPECT_TRUE(definition.IsEmpty());
        } else if (std::string(c.kind) == "picture") {
            ASSERT_TRUE(definition.HoldsKind<XiDbValidateDefPictureImp>());
            EXPECT_STREQ(static_cast<XiDbValidateDefPictureImp*>(definition.Get())->GetPictureText().c_str(),
                         c.mask);
        } else {
            ASSERT_TRUE(definition.HoldsKind<XiDbValidateDefTemplateImp>());
            EXPECT_STREQ(
                static_cast<XiDbValidateDefTemplateImp*>(definition.Get())->GetTemplateText().c_str(),
                c.mask);
        }
    }
}

// The brackets make padding and empty results visible: ZZZZZ9.99 has six places before the point,
// so 1234.5 shows as two blanks and 1234.50. A null gives an empty text with or without a format.
TEST_F(ColumnTemplateTest, ValuesRenderByTypeAndFormat) {
    struct Case {
        const char* name;
        const char* field;
        XiValue value; // empty: null
        const char* text;
        const char* shown;
    } cases[] = {
        {"true", "Flag", XiValue(true), "{Orders.Flag}", "True"},
        {"false", "Flag", XiValue(false), "[{Orders.Flag}]", "[False]"},
        {"null number", "Qty", XiValue(), "[{Orders.Qty}]", "[]"},
        {"null text", "Name", XiValue(), "[{Orders.Name,AAA}]", "[]"},
        {"null boolean", "Flag", XiValue(), "[{Orders.Flag}]", "[]"},
        {"words", "Amount", XiValue(1234.56), "{Orders.Amount,textnum}",
         "One Thousand Two Hundred Thirty-Four Dollars and 56 Cents"},
        {"words on a text", "Name", XiValue("12 apples"), "{Orders.Name,textnum}", "12 apples"},
        {"words too large", "Amount", XiValue(10000000.0), "[{Orders.Amount,textnum}]", "[]"},
        {"words below zero", "Qty", XiValue(int32_t{-1}), "[{Orders.Qty,textnum}]", "[]"},
        {"picture", "Amount", XiValue(1234.5), "[{Orders.Amount,ZZZZZ9.99}]", "[  1234.50]"},
        {"plain text", "Name", XiValue("Smith"), "{Orders.Name}", "Smith"},
        {"template on a text", "Name", XiValue("ab12"), "{Orders.Name,\"XX-XX\"}", "ab-12"},
        {"number without format", "Qty", XiValue(int32_t{42}), "n={Orders.Qty}", "n=42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null is a flag on the row's value, apart from its content, so a null case raises the
        // flag on the existing field. Set assigns a value and clears the flag again.
        if (c.value.IsSet())
            Set(c.field, c.value);
        else
            Field(c.field)->SetNull(true);
        EXPECT_EQ(Rendered(c.text), c.shown);
    }
}

// The definition on the column's domain applies when the field names no format. 7.25 in ZZ9.9 is
// rounded to 7.3 and padded to five characters; ZZ9.999 in the template replaces that picture and
// gives seven.
TEST_F(ColumnTemplateTest, ADatabaseColumnShowsItsOwnFormatUnlessTheFieldGivesOne) {
    auto picture = XiMake<XiDbValidateDefPictureImp>();
    picture->SetPictureText(XiString("ZZ9.9"));
    const XiHandle<XiValueTypeImp>& type = Field("Amount")->GetType();
    ASSERT_TRUE(type.HoldsKind<XiDbDomainImp>());
    static_cast<XiDbDomainImp*>(type.Get())->SetValidateDef(picture);
    Set("Amount", XiValue(7.25));
    EXPECT_EQ(Rendered("[{Orders.Amount}]"), "[  7.3]");
    EXPECT_EQ(Rendered("[{Orders.Amount,ZZ9.999}]"), "[  7.250]");
    static_cast<XiDbDomainImp*>(type.Get())->SetValidateDef(XiHandle<XiImp>());
}

// A literal beside a constant field merges into one literal; a deferred
// field (the page) stays a field and is read when the line is shown.
TEST_F(ColumnTemplateTest, InstantiatingFreezesFieldsAndKeepsThePageLive) {
    Set("Qty", XiValue(int32_t{3}));
    Column().SetTemplate(XiString("a{Orders.Qty}b"));
    ASSERT_TRUE(Column().Compile(consumer));
    // Made while Qty is 3. The field is evaluated at this call, so the later change to 4 reaches
    // the next output column but not this one.
    const XiHandle<XiRwOutputColumnImp> frozen = Column().MakeOutputColumn();
    Set("Qty", XiValue(int32_t{4}));
    EXPECT_STREQ(frozen->Text().c_str(), "a3b") << "the line keeps the row it was made from";
    EXPECT_STREQ(Column().MakeOutputColumn()->Text().c_str(), "a4b");

    // The three tokens "a", field and "b" turn into the single literal "a4b", which takes the
    // position of the first of them.
    const XiHandle<XiRwTokenListImp> merged = Column().GetTokens()->Instantiate();
    ASSERT_EQ(merged->GetCount(), 1);
    EXPECT_TRUE(merged->TokenAt(0)->IsLiteral());
    EXPECT_EQ(merged->TokenAt(0)->GetPosition(), 0);

    Column().SetTemplate(XiString("Page {page} of {Orders.Qty}"));
    ASSERT_TRUE(Column().Compile(consumer));
    // Qty is still 4. The four compiled tokens become three because " of " and the evaluated field
    // fuse into " of 4", while the page field keeps them apart from "Page ".
    EXPECT_EQ(Column().GetTokens()->Instantiate()->GetCount(), 3) << "literal, page field, literal";
    const XiHandle<XiRwOutputColumnImp> live = Column().MakeOutputColumn();
    EXPECT_STREQ(live->Text().c_str(), "Page 1 of 4");
    consumer->NextPage();
    EXPECT_STREQ(live->Text().c_str(), "Page 2 of 4") << "the page is read when the text is read";
}

// An output line's list is refilled row after row from lists of another
// shape; it must hold what a new list would, and a token that someone
// still holds keeps the text it had.
TEST_F(ColumnTemplateTest, ARefilledListHoldsWhatANewOneWouldAndLeavesHeldTokensAlone) {
    // Kind and position are written beside the text, so a refilled list with a stale position from
    // the former row fails even where the joined text would match.
    const auto describe = [](const XiRwTokenListImp& list) {
        std::string out;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            const XiRwTokenImp& token = *list.TokenAt(i);
            out += (token.IsLiteral() ? "L" : "E") + std::to_string(token.GetPosition()) + "'" +
                   token.GetText().c_str() + "' ";
        }
        return out;
    };
    // Both shapes are compiled in the same column, one after the other. The lambda returns a
    // value, so it reports with EXPECT_TRUE; ASSERT_TRUE works just in functions returning void.
    const auto tokensOf = [&](const char* text) {
        Column().SetTemplate(XiString(text));
        EXPECT_TRUE(Column().Compile(consumer)) << text;
        return Column().GetTokens();
    };
    struct Case {
        const char* before;
        const char* after;
    };
    // The pairs make the list grow, shrink and change token kinds: three page fields give way to
    // one literal, one literal to nothing, and a literal to a live field.
    const Case cases[] = {
        {"Page {page} of {Orders.Qty}", "a{Orders.Qty}b"},
        {"a{Orders.Qty}b", "Page {page} of {Orders.Qty}"},
        {"{Orders.Qty}", "x{Orders.Name}y{Orders.Qty}"},
        {"{page}{page}{page}", "{Orders.Qty}"},
        {"{Orders.Name}", "{}"},
        {"plain", "{page} and {Orders.Qty}"},
        // A single field rendered where the line keeps its literal, and the
        // shapes that cannot be.
        {"{Orders.Qty}", "{page}"},
        {"{page}", "{Orders.Name}"},
        {"plain", "{Orders.Qty}"},
        {"{Orders.Name}", "plain"},
    };
    Set("Qty", XiValue(int32_t{7}));
    Set("Name", XiValue("Ann"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        const auto out = XiMake<XiRwTokenListImp>();
        tokensOf(c.before)->InstantiateInto(*out);
        const std::string first = describe(*out);
        // Someone holds the first token of the earlier row.
        const XiHandle<XiRwTokenImp> held =
            out->GetCount() > 0 ? XiHandle<XiRwTokenImp>(out->TokenAt(0)) : XiHandle<XiRwTokenImp>();
        // Taken before the refill; read afterwards, the token would be compared with itself.
        const XiString heldText = held.IsSet() ? held->GetText() : XiString();

        const XiHandle<XiRwTokenListImp> after = tokensOf(c.after);
        after->InstantiateInto(*out);
        EXPECT_EQ(describe(*out), describe(*after->Instantiate()));
        // A held page field is left out, since it reads the page when asked and has no fixed text
        // to keep.
        if (held.IsSet() && held->IsLiteral()) {
            EXPECT_STREQ(held->GetText().c_str(), heldText.c_str()) << "was " << first;
        }

        // Refilled again from its own shape, without anyone holding a token.
        after->InstantiateInto(*out);
        EXPECT_EQ(describe(*out), describe(*after->Instantiate()));
    }
}

// The texts of a refilled line are written into the bodies the literals
// already have: row after row of longer, shorter and empty values, each
// text must be what a new list would hold, and a text read from an earlier
// row (as a consumer keeps it) must keep its bytes.
TEST_F(ColumnTemplateTest, RefilledTextsMatchNewOnesAndLeaveEarlierTextsAlone) {
    struct Row {
        const char* name;
        int32_t qty;
    };
    // The name lengths go 11, 2, 0, 13 and 1, so a text written over a longer one must also get
    // shorter, and a longer one must outgrow the body it finds.
    const Row rows[] = {{"Christopher", 123}, {"Bo", 7}, {"", 0}, {"Ann-Marie Lee", 45}, {"x", 9}};
    for (const char* text : {"{Orders.Name}", "{Orders.Qty,ZZ9}", "<{Orders.Name}|{Orders.Qty}>",
                             "{Orders.Name[0,2]}", "{Orders.Qty > 10 ? \"bulk\" : \"single\"}"}) {
        SCOPED_TRACE(text);
        Column().SetTemplate(XiString(text));
        ASSERT_TRUE(Column().Compile(consumer));
        const auto out = XiMake<XiRwTokenListImp>();
        std::vector<std::pair<XiString, std::string>> kept; // a row's text and its bytes then
        // row has to stay a reference, because its index is taken from its address within rows,
        // which a copy would not have. Rows 0, 2 and 4 are kept.
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            Set("Name", XiValue(row.name));
            Set("Qty", XiValue(row.qty));
            Column().GetTokens()->InstantiateInto(*out);
            const XiString made = Column().GetTokens()->Instantiate()->Text();
            EXPECT_STREQ(out->Text().c_str(), made.c_str());
            // EXPECT_STREQ stops at the first zero byte, so the length is compared as well; a
            // short text that kept the length of a longer one would otherwise pass.
            EXPECT_EQ(out->Text().GetLength(), made.GetLength());
            // Every other row's text is kept, so that the rows between are
            // refilled in place and the kept ones are not.
            if ((&row - rows) % 2 == 0)
                kept.emplace_back(out->Text(), made.c_str());
        }
        for (const auto& [held, bytes] : kept)
            EXPECT_EQ(std::string(held.c_str(), static_cast<size_t>(held.GetLength())), bytes);
    }
}

// Cents are rounded with a carry into the dollars, so 1.999999 becomes 2.00. Leading digits count,
// as in "12abc", and a text without any is zero. Below zero, from ten million up, and for nan or
// infinity the result is empty; -0 counts as zero.
TEST(AmountInWordsTest, WritesAmountsAsOnACheque) {
    struct Case {
        const char* number;
        const char* words;
    } cases[] = {
        {"1234.56", "One Thousand Two Hundred Thirty-Four Dollars and 56 Cents"},
        {"1", "One Dollar and 00 Cents"},
        {"0.5", "Zero Dollars and 50 Cents"},
        {"21", "Twenty-One Dollars and 00 Cents"},
        {"20", "Twenty Dollars and 00 Cents"},
        {"115000.05", "One Hundred Fifteen Thousand Dollars and 05 Cents"},
        {"2000000", "Two Million Dollars and 00 Cents"},
        {"1000000", "One Million Dollars and 00 Cents"},
        {"1.999999", "Two Dollars and 00 Cents"},
        {"0.996", "One Dollars and 00 Cents"},
        {"9999999.99",
         "Nine Million Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Nine Dollars and 99 Cents"},
        {"12abc", "Twelve Dollars and 00 Cents"},
        {"abc", "Zero Dollars and 00 Cents"},
        {"-0", "Zero Dollars and 00 Cents"},
        {"10000000", ""},
        {"-1", ""},
        {"nan", ""},
        {"inf", ""},
        {"-inf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_STREQ(XiRwAmountInWords(XiString(c.number)).c_str(), c.words);
    }
}

// The words of whole amounts agree with an independent speller (its "and"
// and commas left out, as cheques leave them out).
TEST(AmountInWordsTest, AgreesWithAnIndependentSpeller) {
    const std::vector<int> numbers = {0,       7,       13,      19,      20,     40,     99,      100,
                                      101,     110,     999,     1000,    1001,   2019,   10000,   15015,
                                      99999,   100000,  100001,  110000,  250000, 999999, 1000000, 1000001,
                                      1100000, 2010010, 5555555, 7000017, 9999999};
    std::ostringstream script;
    // The script holds single quotes and real line breaks but no double quote, dollar sign or
    // backtick, so the shell passes it on unchanged inside double quotes. Python accepts the comma
    // left after the last number.
    script << "from num2words import num2words\n"
           << "for n in [";
    for (int n : numbers)
        script << n << ",";
    script << "]:\n    print(num2words(n, lang='en').replace(',', '').replace(' and ', ' '))\n";
    const std::string command = "/usr/bin/python3 -c \"" + script.str() + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> expected;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        expected.push_back(line);
    }
    // A failed import shows as a non-zero exit status, so this is checked before the output is
    // used. The count that follows must match before expected is indexed.
    ASSERT_EQ(pclose(pipe), 0) << "python3-num2words is installed";
    ASSERT_EQ(expected.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        std::string words = XiRwAmountInWords(XiString(std::to_string(numbers[i]).c_str())).c_str();
        // Cuts off the currency: "Two Thousand Nineteen Dollars and 00 Cents" becomes "Two
        // Thousand Nineteen". If the marker is not found, find gives npos and the whole text
        // stays, so the comparison fails with it in view.
        words = words.substr(0, words.find(numbers[i] == 1 ? " Dollar and " : " Dollars and "));
        for (char& ch : words)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(words, expected[i]);
    }
}

} // namespace
} // namespace reporttest
