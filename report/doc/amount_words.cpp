#include "report/doc/amount_words.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double kLargestAmount = 9999999.99;

const char* const kOnes[20] = {"Zero ",    "One ",     "Two ",       "Three ",    "Four ",
                               "Five ",    "Six ",     "Seven ",     "Eight ",    "Nine ",
                               "Ten ",     "Eleven ",  "Twelve ",    "Thirteen ", "Fourteen ",
                               "Fifteen ", "Sixteen ", "Seventeen ", "Eighteen ", "Nineteen "};
const char* const kTens[10] = {"Zero ",  "Ten ",   "Twenty ",  "Thirty ", "Forty ",
                               "Fifty ", "Sixty ", "Seventy ", "Eighty ", "Ninety "};

int Digit(char c) {
    return c - '0';
}

// A two-digit group: nothing for 0, one word up to 19, else the tens word
// joined to a non-zero unit by a hyphen in place of its blank.
void AppendGroup(std::string& out, char tens, char units) {
    const int value = Digit(tens) * 10 + Digit(units);
    if (value == 0)
        return;
    if (value < 20) {
        out += kOnes[value];
        return;
    }
    out += kTens[Digit(tens)];
    if (units != '0') {
        out.back() = '-';
        out += kOnes[Digit(units)];
    }
}

} // namespace

XiString XiRwAmountInWords(const XiString& text) {
    double x = std::strtod(text.c_str(), nullptr);
    // strtod also reads "nan" and "inf"; neither is an amount.
    if (!std::isfinite(x) || x < 0 || x > kLargestAmount)
        return XiString();
    x += 0.0; // a negative zero would print its sign into the digits
    char d[32];
    std::snprintf(d, sizeof d, "%010.2f", x);

    std::string words;
    if (d[0] != '0') {
        words += kOnes[Digit(d[0])];
        words += "Million ";
    }
    if (d[1] != '0') {
        words += kOnes[Digit(d[1])];
        words += "Hundred ";
    }
    AppendGroup(words, d[2], d[3]);
    if (d[1] != '0' || d[2] != '0' || d[3] != '0')
        words += "Thousand ";
    if (d[4] != '0') {
        words += kOnes[Digit(d[4])];
        words += "Hundred ";
    }
    AppendGroup(words, d[5], d[6]);
    if (words.empty())
        words = "Zero ";
    words += (x >= 0.9999999 && x <= 1.99999) ? "Dollar and " : "Dollars and ";
    words += d[8];
    words += d[9];
    words += " Cents";
    return XiString(words.c_str());
}
