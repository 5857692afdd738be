#pragma once

#include <cstdint>

#include "core/string.h"
#include "xi/base/font.h"

// Small services of the report writer: trimming, breaking a text into
// lines, scaling, its message outlets, the database-to-script map and the
// span of lines that a query covers. No state of their own.

// The database-to-script map file cannot be opened.
constexpr int32_t kXiRwMsgNoScriptMap = 811;
// The map file, looked for in the current directory.
constexpr const char* kXiRwScriptMapFile = "dbtoscr.txt";

// Copies without leading, trailing, or both kinds of white space (the C
// library's test, on each byte as unsigned: Windows-1252 letters above
// 0x7F are not white space).
XiString XiRwTrimLeft(const XiString& text);
XiString XiRwTrimRight(const XiString& text);
XiString XiRwTrim(const XiString& text);

// The first piece of the text that fits, word by word; the text keeps the
// rest. A piece ends before a carriage return or line feed (which is
// skipped), after the blank that follows the last word that fits, or, when
// even the first word does not fit, after the longest beginning that fits,
// at least one character. Called until the text is empty, this ends.
XiString XiRwNextLineByChars(XiString& text, int32_t maxChars);
// The same, a piece fitting when its pixel width in the font is within the
// maximum.
XiString XiRwNextLineByWidth(XiString& text, int32_t maxWidth, const XiFontHandle& font);

// value x percentage / 100, integer division.
inline int32_t XiRwScale(int32_t value, int32_t percentage) noexcept {
    return static_cast<int32_t>(static_cast<int64_t>(value) * percentage / 100);
}

// Shows the text as it is (never as a format) in the application's warning
// dialog; nothing without an application.
void XiRwWarning(const XiString& text);
// Shows the text in the fatal-error dialog, after which the program ends;
// nothing while the native layer is not set up.
void XiRwFatalError(const XiString& text);

// The second and third fields of the first line of the map file whose first
// field (a pattern of '*' and '?') matches the name without regard to case.
// Lines starting with '#' and lines of fewer than three fields are passed
// over. Both empty when nothing matches; a missing file shows message 811.
void XiRwLookupScriptMap(const XiString& name, XiString& first, XiString& second);

// A pair of line indexes (first, last); (0, 0) is empty.
struct XiRwLineSpan {
    int16_t first = 0;
    int16_t last = 0;

    bool IsEmpty() const noexcept { return first == 0 && last == 0; }
    // first <= other.first and last >= other.last.
    bool Contains(const XiRwLineSpan& other) const noexcept {
        return first <= other.first && last >= other.last;
    }
    // Contains, and at least one bound differs.
    bool StrictlyContains(const XiRwLineSpan& other) const noexcept {
        return Contains(other) && (first < other.first || last > other.last);
    }
    bool operator==(const XiRwLineSpan& other) const noexcept = default;
};
