/*
 * Checks how report expression text is cut into tokens. Scan drives one scanner to its first End
 * or Error, and Describe turns each token into a short text with its start, so a table row can
 * compare a whole token stream as a list of strings. The remaining tests call Next, Unget, Peek,
 * Advance and ReadDigits directly, for state that the text form leaves out. Start and error text
 * live in the scanner and not in the token, so a token has to be described before the scanner
 * moves on. The tests that scan dates create FixedPatterns first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "report/expr/expression_scanner.h"
#include "tests/report/expr/report_expr_test_support.h"

namespace {

// A token as text: its kind, what it carries and the start of its scan,
// e.g. "num 12.5 @0", "op 4 @3", "date 2003-1-15 @0", "time 12:30:0 @2",
// "err Malformed time @0".
std::string Describe(const XiRwScanToken& token, const XiRwExprScanner& scanner) {
    std::string text;
    char buffer[64];
    switch (token.kind) {
    case kRwTokenEnd:
        text = "end";
        break;
    case kRwTokenError:
        text = std::string("err ") + scanner.GetErrorText().c_str();
        break;
    case kRwTokenIdentifier:
        text = std::string("id ") + token.text.c_str();
        break;
    case kRwTokenString:
        text = std::string("str \"") + token.text.c_str() + "\"";
        break;
    case kRwTokenNumber:
        std::snprintf(buffer, sizeof buffer, "num %g", token.number);
        text = buffer;
        break;
    case kRwTokenOperator:
        text = "op " + std::to_string(token.operatorCode);
        break;
    case kRwTokenCharacter:
        text = std::string("ch ") + static_cast<char>(token.character);
        break;
    case kRwTokenDateTime: {
        const XiDateTimeImp& t = *token.dateTime;
        // A null time part marks a plain date and a null date part a plain time. A token holding
        // both is written without its values, so a table could not tell two of them apart.
        if (t.IsTimeNull())
            std::snprintf(buffer, sizeof buffer, "date %d-%d-%d", t.GetYear(), t.GetMonth(), t.GetDay());
        else if (t.IsDateNull())
            std::snprintf(buffer, sizeof buffer, "time %d:%d:%d", t.GetHour(), t.GetMinute(), t.GetSecond());
        else
            std::snprintf(buffer, sizeof buffer, "datetime");
        text = buffer;
        break;
    }
    default:
        text = "?";
    }
    return text + " @" + std::to_string(scanner.LastTokenStart());
}

// Every token of the text up to the first End or Error.
std::vector<std::string> Scan(const char* text) {
    XiRwExprScanner scanner{XiString(text), XiHandle<XiImp>(), XiHandle<XiImp>()};
    std::vector<std::string> tokens;
    // The cap ends the loop if a scanner never reports End or Error. The list then lacks its
    // closing entry, and the comparison fails instead of the test hanging.
    for (int i = 0; i < 50; ++i) {
        XiRwScanToken token = scanner.Next();
        tokens.push_back(Describe(token, scanner));
        if (token.kind == kRwTokenEnd || token.kind == kRwTokenError)
            break;
    }
    return tokens;
}

// The text "10/3" names only a year and a month, and the scanner fills in the current day. March
// has 31 days, so whatever day this returns, the expected date exists.
int TodaysDay() {
    time_t now = time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    return today.tm_mday;
}

using Tokens = std::vector<std::string>;

TEST(ReportScanner, TokenStreamsWithPositions) {
    rwtest::FixedPatterns patterns;
    const std::string tenThird = "date 2010-3-" + std::to_string(TodaysDay()) + " @0";
    // Starts include the blanks before a token: in "2003/01/15 12:30" the time begins at 10,
    // although its first digit is at 11. Date and time forms win over operators when the
    // characters fit, so "10/3" is a date, "10 / 3" is a division and the end of "x?1:2" is the
    // time 1:2. February 30 is no date, so that text falls back to numbers and slashes. Only the
    // upper-case LIKE is an operator, "=" and "==" share code 6, and "#" yields the same character
    // token as ".".
    struct Case {
        const char* text;
        Tokens expected;
    } cases[] = {
        {"", {"end @0"}},
        {"  \t\r\n", {"end @0"}},
        {"2003/01/15", {"date 2003-1-15 @0", "end @10"}},
        {"2003/02/30", {"num 2003 @0", "op 4 @4", "num 2 @5", "op 4 @7", "num 30 @8", "end @10"}},
        {"10/3", {tenThird, "end @4"}},
        {"10 / 3", {"num 10 @0", "op 4 @2", "num 3 @4", "end @6"}},
        {"2003/01/15 12:30", {"date 2003-1-15 @0", "time 12:30:0 @10", "end @16"}},
        {"12:30", {"time 12:30:0 @0", "end @5"}},
        {"x?1:2", {"id x @0", "op 20 @1", "time 1:2:0 @2", "end @5"}},
        {"25:00", {"err Malformed time @0"}},
        {"12:61", {"err Malformed time @0"}},
        {"12.50", {"num 12.5 @0", "end @5"}},
        {"12.", {"num 12 @0", "end @3"}},
        {"1.2.3", {"num 1.2 @0", "ch . @3", "num 3 @4", "end @5"}},
        {".5", {"ch . @0", "num 5 @1", "end @2"}},
        {"3e5", {"err Malformed number @0"}},
        {"12abc", {"err Malformed number @0"}},
        {"1.5x", {"err Malformed number @0"}},
        {"007", {"num 7 @0", "end @3"}},
        {"LIKE like Like", {"op 24 @0", "id like @4", "id Like @9", "end @14"}},
        {"a_1 _x", {"id a_1 @0", "id _x @3", "end @6"}},
        {"a#b", {"id a @0", "ch . @1", "id b @2", "end @3"}},
        {"\"", {"err String missing end quote @0"}},
        {"\"\"", {"str \"\" @0", "end @2"}},
        {"\" a ( b \" x", {"str \" a ( b \" @0", "id x @9", "end @11"}},
        {"!= ! && & || | <= < >= > == =",
         {"op 7 @0", "op 12 @2", "op 13 @4", "op 13 @7", "op 14 @9", "op 14 @12", "op 8 @14", "op 10 @17",
          "op 9 @19", "op 11 @22", "op 6 @24", "op 6 @27", "end @29"}},
        {"+-*/?:[",
         {"op 1 @0", "op 2 @1", "op 3 @2", "op 4 @3", "op 20 @4", "op 21 @5", "op 23 @6", "end @7"}},
        {"(),]", {"ch ( @0", "ch ) @1", "ch , @2", "ch ] @3", "end @4"}},
        {"%", {"err Unknown symbol @0"}},
        {"{", {"err Unknown symbol @0"}},
        {"}", {"err Unknown symbol @0"}},
        {";", {"err Unknown symbol @0"}},
        {"'", {"err Unknown symbol @0"}},
        {"a \xE9", {"id a @0", "err Unknown symbol @1"}},
        {"a \xFF b", {"id a @0", "err Unknown symbol @1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Scan(c.text), c.expected);
    }
}

TEST(ReportScanner, EndRepeatsAndErrorsAreKept) {
    XiRwExprScanner scanner{XiString(" % "), XiHandle<XiImp>(), XiHandle<XiImp>()};
    // The error text stays empty until a scan fails, so it can be read at any time.
    EXPECT_TRUE(scanner.GetErrorText().IsEmpty());
    EXPECT_EQ(scanner.Next().kind, kRwTokenError);
    EXPECT_STREQ(scanner.GetErrorText().c_str(), "Unknown symbol");

    XiRwExprScanner empty{XiString(""), XiHandle<XiImp>(), XiHandle<XiImp>()};
    // Reading past the end is harmless: a caller that looks ahead gets End again and not an error.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(empty.Next().kind, kRwTokenEnd);
}

TEST(ReportScanner, UngetScansTheSameTokenAgain) {
    rwtest::FixedPatterns patterns;
    XiRwExprScanner scanner{XiString(" abc  2003/01/15 \"s\" 1.5"), XiHandle<XiImp>(), XiHandle<XiImp>()};
    // The text holds an identifier, a date, a string and a number, so the fifth pass puts End back
    // and scans it again.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        XiRwScanToken token = scanner.Next();
        // Start and description are saved before Unget, because the second scan replaces what the
        // scanner holds.
        const uint16_t start = scanner.LastTokenStart();
        const std::string described = Describe(token, scanner);
        scanner.Unget();
        XiRwScanToken again = scanner.Next();
        EXPECT_EQ(Describe(again, scanner), described);
        EXPECT_EQ(scanner.LastTokenStart(), start);
        EXPECT_EQ(again.kind, token.kind);
        EXPECT_STREQ(again.text.c_str(), token.text.c_str());
        EXPECT_EQ(again.number, token.number);
        EXPECT_EQ(again.operatorCode, token.operatorCode);
        // The date-time is dereferenced for all five kinds, so even an identifier or End must
        // carry an object here.
        EXPECT_EQ(again.dateTime->Compare(*token.dateTime), 0);
    }
}

TEST(ReportScanner, TokensCarryTheirDefaultsAndTheRunsHandles) {
    XiHandle<XiImp> report(new XiValueImp(int32_t{1}));
    XiHandle<XiImp> consumer(new XiValueImp(int32_t{2}));
    XiRwExprScanner scanner{XiString("name"), report, consumer};
    EXPECT_TRUE(scanner.GetReport().SameObject(report));
    EXPECT_TRUE(scanner.GetConsumer().SameObject(consumer));
    XiRwScanToken token = scanner.Next();
    EXPECT_EQ(token.number, 0.0);
    EXPECT_EQ(token.operatorCode, 0u);
    EXPECT_EQ(token.character, 0);
    ASSERT_TRUE(token.dateTime.IsSet());
    EXPECT_TRUE(token.dateTime->IsDateNull());
    EXPECT_EQ(token.dateTime->GetHour(), 0);
    // Copying a token copies the handle, so both tokens refer to one date-time object.
    XiRwScanToken copy = token;
    EXPECT_TRUE(copy.dateTime.SameObject(token.dateTime));
}

TEST(ReportScanner, TheCursorReadsDigitRunsAndSignedCharacters) {
    XiRwExprScanner scanner{XiString("42x\xE9"), XiHandle<XiImp>(), XiHandle<XiImp>()};
    double value = -1;
    EXPECT_TRUE(scanner.ReadDigits(value));
    EXPECT_EQ(value, 42.0);
    // A run of no digits returns false and also resets the value: the 42 from the first call
    // becomes 0.
    EXPECT_FALSE(scanner.ReadDigits(value));
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(scanner.Peek(), 'x');
    EXPECT_TRUE(scanner.Advance());
    // The byte E9 reads as a negative number, so code that indexes a table with Peek has to allow
    // for that.
    EXPECT_LT(scanner.Peek(), 0);
    // Advance reports whether a character is left after the step, so stepping off the last one
    // already returns false.
    EXPECT_FALSE(scanner.Advance());
    EXPECT_FALSE(scanner.More());
    // At the end Peek gives -1, which is also the signed value of the byte FF. More is what tells
    // the two apart.
    EXPECT_EQ(scanner.Peek(), -1);
    EXPECT_FALSE(scanner.Advance());
}

// A number literal is the number its characters name, so a filter that
// compares a column with it finds the rows that hold that number.
TEST(ReportScanner, NumberLiteralsEqualTheStoredNumbers) {
    // Summing up digits and scaling can miss the nearest double for texts such as 0.3. The long
    // integer is 2^53 + 1, which a double cannot hold, so it has to round just as the other
    // conversions do.
    for (const char* text : {"0.3", "0.1", "123.456", "2.675", "9007199254740993", "0.000001"}) {
        SCOPED_TRACE(text);
        XiRwExprScanner scanner{XiString(text), XiHandle<XiImp>(), XiHandle<XiImp>()};
        XiRwScanToken token = scanner.Next();
        ASSERT_EQ(token.kind, kRwTokenNumber);
        XiValue stored{XiString(text)};
        XiValue asDouble(rwtest::TypeOf(kXiTypeDouble, 6));
        asDouble.AssignValue(stored);
        // The comparison is exact on purpose, since a filter tests for equality and a difference
        // in the last bit would lose the row.
        EXPECT_EQ(token.number, asDouble.AsDouble());
        EXPECT_EQ(token.number, std::strtod(text, nullptr));
    }
}

TEST(ReportScanner, ATextBeyondSixteenBitPositionsIsOneError) {
    std::string longText(40000, 'a');
    XiRwExprScanner scanner{XiString(longText.c_str()), XiHandle<XiImp>(), XiHandle<XiImp>()};
    EXPECT_EQ(scanner.Next().kind, kRwTokenError);
    EXPECT_STREQ(scanner.GetErrorText().c_str(), "Expression too long");
    // The error is not used up by reading it; the next call fails again instead of starting on the
    // text.
    EXPECT_EQ(scanner.Next().kind, kRwTokenError);

    // 32767 is the largest signed 16-bit number, and a text of that length is still scanned as one
    // identifier.
    std::string longest(32767, 'a');
    XiRwExprScanner fits{XiString(longest.c_str()), XiHandle<XiImp>(), XiHandle<XiImp>()};
    XiRwScanToken token = fits.Next();
    EXPECT_EQ(token.kind, kRwTokenIdentifier);
    EXPECT_EQ(token.text.GetLength(), 32767);
    EXPECT_EQ(fits.Next().kind, kRwTokenEnd);
}

} // namespace
