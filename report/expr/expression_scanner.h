#pragma once

#include <cstdint>

#include "core/date_time.h"
#include "core/object.h"
#include "core/string.h"
#include "report/expr/report_expression.h"

// Kinds of the tokens of a report expression.
enum XiRwScanTokenKind : int32_t {
    kRwTokenEnd = 0,        // the end of the text, again on every later call
    kRwTokenError = 1,      // a scan error; the scanner keeps its message
    kRwTokenIdentifier = 2, // a name
    kRwTokenString = 3,     // a double-quoted literal
    kRwTokenNumber = 4,     // a number literal
    kRwTokenOperator = 5,   // an operator, with its code
    kRwTokenCharacter = 6,  // ( ) , ] or the dot
    kRwTokenDateTime = 7,   // a date literal or a time literal
};

// One token, a plain copyable record; copies share the date-time object.
struct XiRwScanToken {
    int32_t kind = kRwTokenEnd; // XiRwScanTokenKind
    XiString text;              // an identifier's name, a string's contents; else empty
    double number = 0.0;        // a number literal's value
    uint32_t operatorCode = 0;  // ReportExprOperator of an operator token
    int8_t character = 0;       // the character of a character token
    XiDateTime dateTime;        // a date or time literal; else all parts 0
};

// Cuts the text of one report expression into tokens, one per Next, with one
// token of push-back. Numbers, double-quoted strings and date and time
// literals are recognised here: a digit run directly followed by '/' is
// tried as a date and one followed by ':' as a time, by the current date and
// time patterns; a digit run that reads as no valid date stays a number
// followed by a division. Scan errors never throw: they give an Error token,
// whose message is also kept (GetErrorText). The scanner also carries the
// report and the consumer of the run for the parser, as plain handles.
//
// Positions are 16-bit: a text longer than 32,767 characters scans as one
// Error token ("Expression too long").
class XiRwExprScanner {
public:
    XiRwExprScanner(const XiString& text, const XiHandle<XiImp>& report, const XiHandle<XiImp>& consumer);

    XiRwExprScanner(const XiRwExprScanner&) = delete;
    XiRwExprScanner& operator=(const XiRwExprScanner&) = delete;

    // The text cursor. Peek: the character at the position as a signed value
    // (bytes above 127 come out negative), -1 at the end. Advance: one
    // character on unless at the end; answers More. More: characters remain.
    int32_t Peek() const noexcept {
        return More() ? static_cast<int32_t>(static_cast<signed char>(text_[position_])) : -1;
    }
    bool Advance() noexcept {
        if (More())
            ++position_;
        return More();
    }
    bool More() const noexcept { return position_ < length_; }
    // value = the number of the digit run at the position, the cursor moved
    // past it; false (value 0, cursor unchanged) when no digit is there.
    bool ReadDigits(double& value) noexcept;

    // The next token.
    XiRwScanToken Next();
    // Pushes the last token back: the next Next scans it again. Pushing back
    // twice in a row is an internal error of the parser.
    void Unget();

    // Where the scan of the last token began, before its leading white
    // space: the position of every node and error the parser builds.
    uint16_t LastTokenStart() const noexcept { return lastTokenStart_; }
    XiString GetErrorText() const { return errorText_; }
    XiHandle<XiImp> GetReport() const { return report_; }
    XiHandle<XiImp> GetConsumer() const { return consumer_; }

private:
    // The steps of Next by the first character.
    XiRwScanToken ScanNumber();
    XiRwScanToken ScanDate(int16_t afterDigits);
    XiRwScanToken ScanTime();
    XiRwScanToken ScanFraction(int16_t numberStart);
    XiRwScanToken ScanName();
    XiRwScanToken ScanString();
    XiRwScanToken ScanSymbol();
    // Skips white space at the position.
    void SkipSpace() noexcept;
    // The number whose characters run from start to the position.
    double NumberOfText(int16_t start) const noexcept;
    // An Error token; the message also becomes errorText.
    XiRwScanToken Error(const char* message);

    XiString text_;          // the expression text
    int16_t length_ = 0;     // characters scanned: the text's, at most 32,767
    bool tooLong_ = false;   // the text has more characters than positions reach
    int16_t position_ = 0;   // index of the next character
    XiString errorText_;     // message of the last scan error; never cleared
    uint8_t pushedBack_ = 0; // set by Unget, cleared by the next Next
    uint16_t lastTokenStart_ = 0;
    XiHandle<XiImp> report_;   // the report that owns the expression
    XiHandle<XiImp> consumer_; // the consumer of the run
};
