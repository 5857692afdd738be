#include "report/expr/report_utilities.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "core/message_text.h"
#include "xi/classes/application.h"
#include "xin/dialogs.h"
#include "xin/services/scroll_clipboard.h"

namespace {

bool IsWhite(char c) noexcept {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool EndsWord(char c) noexcept {
    return c == ' ' || c == '\r' || c == '\n';
}

// Breaks the text by the test of whether its first n characters fit.
template <class Fits> XiString NextLine(XiString& text, Fits fits) {
    const char* s = text.c_str();
    const int32_t length = text.GetLength();
    int32_t breakAt = -1; // end of the last word that fitted: a blank
    int32_t pos = 0;
    while (true) {
        int32_t wordEnd = pos;
        while (wordEnd < length && !EndsWord(s[wordEnd]))
            ++wordEnd;
        if (!fits(s, wordEnd))
            break;
        breakAt = wordEnd;
        pos = wordEnd;
        while (pos < length && s[pos] == ' ')
            ++pos;
        if (pos >= length) {
            XiString piece = text;
            text = XiString();
            return piece;
        }
        if (s[pos] == '\r' || s[pos] == '\n') {
            XiString piece(s, pos);
            text = XiString(s + pos + 1);
            return piece;
        }
    }
    int32_t cut;
    if (breakAt >= 0) {
        cut = breakAt + 1; // the blank after the last word that fitted goes with it
    } else {
        // The longest beginning that fits, at least one character.
        int32_t lo = 1, hi = length;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo + 1) / 2;
            if (fits(s, mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        cut = length > 0 ? lo : 0;
    }
    XiString piece(s, cut);
    text = XiString(s + cut);
    return piece;
}

// Splits at semicolons into the first three fields; false with fewer.
bool ThreeFields(const std::string& line, std::string fields[3]) {
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t end = line.find(';', start);
        if (end == std::string::npos) {
            if (i < 2)
                return false;
            fields[i] = line.substr(start);
            return true;
        }
        fields[i] = line.substr(start, end - start);
        start = end + 1;
    }
    return true;
}

// One whole line of the file, without its line end; false at the end.
bool ReadLine(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') // a file written with CR LF line ends
        line.pop_back();
    return any;
}

} // namespace

XiString XiRwTrimLeft(const XiString& text) {
    const char* s = text.c_str();
    int32_t first = 0;
    while (first < text.GetLength() && IsWhite(s[first]))
        ++first;
    return first == 0 ? text : XiString(s + first);
}

XiString XiRwTrimRight(const XiString& text) {
    const char* s = text.c_str();
    int32_t end = text.GetLength();
    while (end > 0 && IsWhite(s[end - 1]))
        --end;
    return end == text.GetLength() ? text : XiString(s, end);
}

XiString XiRwTrim(const XiString& text) {
    return XiRwTrimLeft(XiRwTrimRight(text));
}

XiString XiRwNextLineByChars(XiString& text, int32_t maxChars) {
    return NextLine(text, [maxChars](const char*, int32_t n) { return n <= maxChars; });
}

XiString XiRwNextLineByWidth(XiString& text, int32_t maxWidth, const XiFontHandle& font) {
    CXinFont* xinFont = font.IsSet() ? font->GetXinFont() : nullptr;
    return NextLine(text, [maxWidth, xinFont](const char* s, int32_t n) {
        return n == 0 || XinFontTextWidthGet(xinFont, s, n) <= maxWidth;
    });
}

void XiRwWarning(const XiString& text) {
    if (XiApplication* application = XiApplication::Get())
        application->Warning("%s", text.c_str());
}

void XiRwFatalError(const XiString& text) {
    XinDialogFatal("%s", text.c_str());
}

void XiRwLookupScriptMap(const XiString& name, XiString& first, XiString& second) {
    first = XiString();
    second = XiString();
    std::FILE* file = std::fopen(kXiRwScriptMapFile, "rb");
    if (!file) {
        XiString message;
        LookupString(message, kXiRwMsgNoScriptMap);
        XiRwWarning(message);
        return;
    }
    std::string line;
    std::string fields[3];
    while (ReadLine(file, line)) {
        if (line.empty() || line[0] == '#' || !ThreeFields(line, fields))
            continue;
        if (!XinWildcardMatch(name.c_str(), fields[0].c_str(), 0))
            continue;
        first = XiString(fields[1].c_str());
        second = XiString(fields[2].c_str());
        break;
    }
    std::fclose(file);
}
