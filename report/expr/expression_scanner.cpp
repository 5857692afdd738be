/*
 * Splits the text of a report expression into tokens, one for each call. Next notes where the scan
 * begins, skips white space and picks a Scan method by the first character; these methods move the
 * shared cursor position_ and return a token built by the helpers at the top. The date and time
 * attempts go back to the noted start and read the characters again, and Unget goes back to it to
 * have the whole token scanned anew. Many tests rely on Peek giving -1 at the end, a value in none
 * of the character classes.
 */
#include "report/expr/expression_scanner.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "report/expr/report_utilities.h"

namespace {

// The character classes of the C library's default locale; bytes above 127
// (negative here) belong to none.
bool IsSpace(int32_t c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(int32_t c) noexcept {
    return c >= '0' && c <= '9';
}

bool IsLetter(int32_t c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsNameCharacter(int32_t c) noexcept {
    return IsLetter(c) || IsDigit(c) || c == '_';
}

// The characters a time literal may hold: digits, ':', the dot and the
// letters of an am/pm marker.
bool IsTimeCharacter(int32_t c) noexcept {
    // Only a to z are folded, so "pm" and "PM" both pass while other bytes stay as they are.
    const int32_t upper = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    return IsDigit(c) || c == ':' || c == '.' || upper == 'A' || upper == 'P' || upper == 'M';
}

// Each token gets a date-time object of its own, so a reader of a token that is no date still
// finds a set handle.
XiRwScanToken TokenOf(int32_t kind) {
    XiRwScanToken token;
    token.kind = kind;
    token.dateTime = XiDateTime(new XiDateTimeImp(0, 0, 0, 0, 0, 0, 0));
    return token;
}

XiRwScanToken OperatorToken(uint32_t code) {
    XiRwScanToken token = TokenOf(kRwTokenOperator);
    token.operatorCode = code;
    return token;
}

XiRwScanToken CharacterToken(char c) {
    XiRwScanToken token = TokenOf(kRwTokenCharacter);
    token.character = static_cast<int8_t>(c);
    return token;
}

XiRwScanToken NumberToken(double number) {
    XiRwScanToken token = TokenOf(kRwTokenNumber);
    token.number = number;
    return token;
}

// Starts from a bare token instead of TokenOf, whose all-zero object would be replaced at once.
XiRwScanToken DateTimeToken(const XiDateTime& dateTime) {
    XiRwScanToken token;
    token.kind = kRwTokenDateTime;
    token.dateTime = dateTime;
    return token;
}

// position_ and length_ are 16-bit; since the cursor stops at length_, this limit keeps it from
// overflowing.
constexpr int32_t kLongestText = std::numeric_limits<int16_t>::max();

} // namespace

XiRwExprScanner::XiRwExprScanner(const XiString& text, const XiHandle<XiImp>& report,
                                 const XiHandle<XiImp>& consumer)
    : text_(text), report_(report), consumer_(consumer) {
    tooLong_ = text.GetLength() > kLongestText;
    length_ = static_cast<int16_t>(tooLong_ ? kLongestText : text.GetLength());
}

// The value grows digit by digit: 407 goes through 4, 40 and 407. ScanNumber drops it and uses
// only the cursor movement, because NumberOfText converts the characters themselves, fraction
// included.
bool XiRwExprScanner::ReadDigits(double& value) noexcept {
    value = 0.0;
    if (!IsDigit(Peek()))
        return false;
    for (int32_t c = Peek(); IsDigit(c); c = Peek()) {
        value = value * 10 + (c - '0');
        Advance();
    }
    return true;
}

void XiRwExprScanner::SkipSpace() noexcept {
    while (More() && IsSpace(Peek()))
        Advance();
}

// The cursor is left alone, so where a later Next resumes depends on how far the failing method
// had read.
XiRwScanToken XiRwExprScanner::Error(const char* message) {
    errorText_ = message;
    return TokenOf(kRwTokenError);
}

XiRwScanToken XiRwExprScanner::Next() {
    pushedBack_ = 0;
    // Noted before white space is skipped, so Unget restores the cursor to where this call found
    // it. ScanDate and ScanTime must therefore skip the space again to reach the first digit.
    lastTokenStart_ = static_cast<uint16_t>(position_);
    // Tested before the end of the text, so an overlong text answers each call with the error and
    // never with kRwTokenEnd.
    if (tooLong_)
        return Error("Expression too long");
    SkipSpace();
    if (!More())
        return TokenOf(kRwTokenEnd);
    const int32_t c = Peek();
    if (IsDigit(c))
        return ScanNumber();
    // The -1 says that no digits came before the dot: ".5" gives a dot token and then the number
    // 5.
    if (c == '.')
        return ScanFraction(-1);
    if (c == '#') {
        // A '#' stands for a dot.
        Advance();
        return CharacterToken('.');
    }
    if (IsLetter(c) || c == '_')
        return ScanName();
    if (c == '"')
        return ScanString();
    return ScanSymbol();
}

// Only one start position is kept, so only one token can be taken back; the flag guards this until
// Next clears it.
void XiRwExprScanner::Unget() {
    if (pushedBack_)
        XiRwFatalError("Internal parsing error");
    pushedBack_ = 1;
    position_ = static_cast<int16_t>(lastTokenStart_);
}

// ---------------------------------------------------------------------------
// Numbers, dates and times

double XiRwExprScanner::NumberOfText(int16_t start) const noexcept {
    // The literal's own characters, converted as a stored number is, so that
    // 0.3 written equals a 0.3 held.
    double number = 0.0;
    const char* first = text_.c_str() + start;
    const char* last = text_.c_str() + position_;
    const std::from_chars_result read = std::from_chars(first, last, number, std::chars_format::fixed);
    if (read.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::infinity();
    return number;
}

// The character directly after the digits decides. "10/4" is tried as a date, but "10 /4" is the
// number 10 and then a division, because the space ends the literal. Likewise "1:2" is tried as a
// time and "1 :2" is not.
XiRwScanToken XiRwExprScanner::ScanNumber() {
    const int16_t numberStart = position_;
    double integerPart = 0.0;
    (void)ReadDigits(integerPart);
    const int16_t afterDigits = position_;
    const int32_t c = Peek();
    if (c == '/')
        return ScanDate(afterDigits);
    if (c == ':')
        return ScanTime();
    if (c == '.')
        return ScanFraction(numberStart);
    if (IsLetter(c))
        return Error("Malformed number"); // there is no exponent notation
    return NumberToken(NumberOfText(numberStart));
}

XiRwScanToken XiRwExprScanner::ScanDate(int16_t afterDigits) {
    position_ = static_cast<int16_t>(lastTokenStart_);
    SkipSpace();
    const int16_t start = position_;
    while (More() && (IsDigit(Peek()) || Peek() == '/'))
        Advance();
    const XiString collected(text_.c_str() + start, position_ - start);
    XiDateTime date(new XiDateTimeImp());
    date->SetTimeNull(true);
    date->ParseDate(collected.c_str());
    const int32_t month = date->GetMonth();
    const int32_t year = date->GetYear();
    const int32_t day = date->GetDay();
    // The order matters: DaysInMonth is called only with a month from 1 to 12 and a positive year.
    // A parsed 29 February 2023 fails the day test and falls through to the plain number.
    if (month >= 1 && month <= 12 && year > 0 && day >= 1 && day <= XiDateTimeImp::DaysInMonth(month, year))
        return DateTimeToken(date);
    // Not a date: the number alone, and the '/' scans next as a division.
    position_ = afterDigits;
    return NumberToken(NumberOfText(start));
}

// Unlike a date, a failed time has no second reading and ends in an error. A space ends the
// literal, so "10:30 pm" collects only 10:30 and pm scans next as a name.
XiRwScanToken XiRwExprScanner::ScanTime() {
    position_ = static_cast<int16_t>(lastTokenStart_);
    SkipSpace();
    const int16_t start = position_;
    while (More() && IsTimeCharacter(Peek()))
        Advance();
    const XiString collected(text_.c_str() + start, position_ - start);
    XiDateTime time(new XiDateTimeImp());
    time->SetDateNull(true);
    time->ParseTime(collected.c_str());
    const int32_t hour = time->GetHour();
    const int32_t minute = time->GetMinute();
    const int32_t second = time->GetSecond();
    if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59)
        return DateTimeToken(time);
    return Error("Malformed time");
}

// Entered with the cursor on the dot. Digits after it are optional, so "3." is the number 3, and a
// second dot ends the literal: "1.2.3" gives 1.2, a dot and 3.
XiRwScanToken XiRwExprScanner::ScanFraction(int16_t numberStart) {
    Advance(); // the dot
    // A number never starts with a dot.
    if (numberStart < 0)
        return CharacterToken('.');
    while (IsDigit(Peek()))
        Advance();
    if (IsLetter(Peek()))
        return Error("Malformed number");
    return NumberToken(NumberOfText(numberStart));
}

// ---------------------------------------------------------------------------
// Names, strings and symbols

XiRwScanToken XiRwExprScanner::ScanName() {
    // Next sends a leading digit to ScanNumber, so a name may contain digits but not begin with
    // one.
    const int16_t start = position_;
    while (More() && IsNameCharacter(Peek()))
        Advance();
    XiString name(text_.c_str() + start, position_ - start);
    // Only the upper-case word is the operator.
    if (name == "LIKE")
        return OperatorToken(kRwOpLike);
    XiRwScanToken token = TokenOf(kRwTokenIdentifier);
    token.text = name;
    return token;
}

XiRwScanToken XiRwExprScanner::ScanString() {
    Advance(); // the opening quote
    const int16_t start = position_;
    // More must be tested here: at the end Peek stays -1 and Advance no longer moves, so the loop
    // would not stop. A quote cannot be escaped; "a""b" gives two string tokens.
    while (More() && Peek() != '"')
        Advance();
    if (!More())
        return Error("String missing end quote");
    XiRwScanToken token = TokenOf(kRwTokenString);
    token.text = XiString(text_.c_str() + start, position_ - start);
    Advance(); // the closing quote
    return token;
}

XiRwScanToken XiRwExprScanner::ScanSymbol() {
    const char c = static_cast<char>(Peek());
    // The operator of the character, taking the second character when it
    // continues a two-character operator.
    auto pair = [this](char second, uint32_t both, uint32_t alone) {
        Advance();
        // At the end of the text Peek gives -1, which matches no second character, so a final '<'
        // is kRwOpLess.
        if (Peek() != second)
            return OperatorToken(alone);
        Advance();
        return OperatorToken(both);
    };
    switch (c) {
    case '!':
        return pair('=', kRwOpNotEqual, kRwOpNot);
    case '&':
        // The single and the doubled form give the same operator, as they do for '|' and '='
        // below.
        return pair('&', kRwOpAnd, kRwOpAnd);
    case '|':
        return pair('|', kRwOpOr, kRwOpOr);
    case '<':
        return pair('=', kRwOpLessEqual, kRwOpLess);
    case '>':
        return pair('=', kRwOpGreaterEqual, kRwOpGreater);
    case '=':
        return pair('=', kRwOpEqual, kRwOpEqual);
    default:
        break;
    }
    // Each case below sets a code or returns, so 0 does not reach OperatorToken.
    uint32_t code = 0;
    switch (c) {
    case '+':
        code = kRwOpAdd;
        break;
    case '-':
        code = kRwOpSubtract;
        break;
    case '*':
        code = kRwOpMultiply;
        break;
    case '/':
        code = kRwOpDivide;
        break;
    case '?':
        code = kRwOpQuestion;
        break;
    case ':':
        code = kRwOpColon;
        break;
    // The opening bracket is an operator, while ']' and both parentheses are character tokens.
    case '[':
        code = kRwOpBracket;
        break;
    case '(':
    case ')':
    case ',':
    case ']':
        Advance();
        return CharacterToken(c);
    // As the cursor does not move, another Next would report the same error again.
    default:
        // The character is left where it is.
        return Error("Unknown symbol");
    }
    Advance();
    return OperatorToken(code);
}
