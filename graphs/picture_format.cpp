/*
 * Fills a copy of the picture with the characters of a rounded number. FormatPicture counts the
 * digit places right after the point, has Convert round the value to that many decimals and split
 * the text there, then writes the fraction left to right and the integer part right to left, so
 * that both grow away from the point. Integer digits that find no place are dropped: 1234 in 99
 * gives 34. A sign shows only where the picture holds a symbol for it.
 */
#include "graphs/picture_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The digits of a value as "%.*f" writes it, split at the point.
struct Digits {
    std::string integer;  // units last
    std::string fraction; // tenths first
    bool negative = false;
};

Digits Convert(double value, int32_t decimals) {
    // Size the text to the number: up to 309 integer digits for a double,
    // the sign, the point and the decimals.
    std::string text(static_cast<size_t>(decimals) + 320, '\0');
    // The rounding happens here, before the split, so a carry reaches the integer digits: 9.996 at
    // two decimals becomes 10.00.
    const int written = std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    Digits out;
    size_t at = 0;
    // The sign comes from the rounded text, not from the value: -0.001 at two decimals reads -0.00
    // and still counts as negative.
    if (!text.empty() && text[0] == '-') {
        out.negative = true;
        at = 1;
    }
    const size_t point = text.find('.', at);
    out.integer = text.substr(at, point == std::string::npos ? std::string::npos : point - at);
    if (point != std::string::npos)
        out.fraction = text.substr(point + 1);
    return out;
}

bool IsFloating(char c) {
    return c == '$' || c == '*' || c == '+' || c == '-' || c == '(';
}

// The output of a floating symbol at the first position past the digits.
char FirstFloating(char c, bool negative) {
    switch (c) {
    case '$':
    case '*':
        return '$';
    case '+':
        return negative ? '-' : '+';
    case '-':
        return negative ? '-' : ' ';
    default: // '('
        return negative ? '(' : ' ';
    }
}

} // namespace

XiString FormatPicture(double value, const XiString& picture) {
    if (!std::isfinite(value))
        return XiString();
    const char* pic = picture.c_str();
    const int32_t length = picture.GetLength();
    const char* dot = std::strchr(pic, '.');
    const int32_t point = dot ? static_cast<int32_t>(dot - pic) : length;
    int32_t decimals = 0;
    if (dot)
        while (point + 1 + decimals < length &&
               (pic[point + 1 + decimals] == '9' || pic[point + 1 + decimals] == 'Z'))
            ++decimals;
    const Digits digits = Convert(value, decimals);
    std::string out(static_cast<size_t>(length), ' ');
    if (dot)
        out[static_cast<size_t>(point)] = '.';

    // Fraction part, left to right.
    size_t nextFraction = 0;
    for (int32_t i = point + 1; i < length;) {
        const char c = pic[i];
        char& at = out[static_cast<size_t>(i)];
        const bool more = nextFraction < digits.fraction.size();
        switch (c) {
        case '9':
            at = more ? digits.fraction[nextFraction++] : '0';
            break;
        case 'Z':
            at = more ? digits.fraction[nextFraction++] : ' ';
            break;
        case '+':
            at = digits.negative ? '-' : '+';
            break;
        case '-':
            at = digits.negative ? '-' : ' ';
            break;
        case ')':
            at = digits.negative ? ')' : ' ';
            break;
        case 'C':
        // The mark fills two positions, so the index steps over both; on the picture's last
        // position only its first letter fits.
        case 'D': {
            const char* mark = digits.negative ? "CR" : (c == 'D' ? "DR" : "  ");
            at = mark[0];
            if (i + 1 < length) {
                out[static_cast<size_t>(i + 1)] = mark[1];
                i += 2;
            } else {
                i += 1;
            }
            continue;
        }
        // The position after the percent sign is skipped and stays blank.
        case '%':
            at = '%';
            i += 2;
            continue;
        default:
            break;
        }
        ++i;
    }

    // Integer part, right to left; digits units first.
    int32_t nextDigit = static_cast<int32_t>(digits.integer.size()) - 1;
    bool floatingUsed = false;
    for (int32_t i = point - 1; i >= 0; --i) {
        char c = pic[i];
        char& at = out[static_cast<size_t>(i)];
        const bool more = nextDigit >= 0;
        if (c == ',') {
            // A comma past the digits takes the character to its left,
            // unless that is a 9 or there is none.
            if (more || i == 0 || pic[i - 1] == '9') {
                at = ',';
                continue;
            }
            // From here the comma acts as its left neighbour. In $$,$$9.99 the value 12.5 puts the
            // $ right before the 12 and blanks the comma, giving $12.50, while 1234.5 still has a
            // digit left there and gives $1,234.50.
            c = pic[i - 1];
        }
        if (c == '9' || c == 'Z' || IsFloating(c)) {
            if (more) {
                at = digits.integer[static_cast<size_t>(nextDigit--)];
                continue;
            }
            if (c == '9') {
                at = '0';
            } else if (c == 'Z') {
                at = ' ';
            } else if (!floatingUsed) {
                floatingUsed = true;
                at = FirstFloating(c, digits.negative);
            } else {
                // Only the first floating place past the digits shows the symbol. Further stars
                // fill with stars, so 5 in ***9 gives **$5; the others turn blank and are cut off
                // below if they lead.
                at = c == '*' ? '*' : ' ';
            }
        }
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return XiString();
    return XiString(out.c_str() + first, static_cast<int32_t>(out.size() - first));
}
