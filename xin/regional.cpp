/*
 * Reads the locale's time, short-date and currency settings, turns them into Windows-1252 text
 * with international picture letters and then adapts those pictures for the callers. Values fills
 * a mutex-guarded cache on first use and hands out copies. The two picture getters edit their text
 * in place in the shared dialog buffer, so the result of one is overwritten by the next. The
 * currency symbol has a static buffer of its own, which XinRegionalInstall offers to the core
 * through a hook.
 */
#include "xin/regional.h"

#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "core/xin_services.h"
#include "platform/os/text_1252.h"
#include "xin/app.h"

namespace {

struct International {
    std::optional<std::string> time_format;
    std::optional<std::string> short_date;
    std::optional<std::string> currency;
};

// The locale's pictures are in Qt's letters, which for dates and times are
// the international ones except for the marker ("AP", "ap", "A", "a":
// international "tt") and the time zone ("t", which has no international
// letter and is dropped with the space before it). Quoted text stays.
std::string FromQtPicture(const QString& picture) {
    std::string out;
    // Converted to one byte per character first, so that the loop can test and copy single bytes.
    const std::string text = plat::Cp1252FromUtf8(picture.toStdString());
    bool quoted = false;
    // For example "h:mm:ss AP t" becomes "h:mm:ss tt": the "A" writes the marker and skips the
    // "P", and the "t" adds nothing but takes back the blank before it.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'')
            quoted = !quoted;
        // At a closing quote the flag is already false, so the second test is what copies that
        // quote.
        if (quoted || c == '\'') {
            out += c;
            continue;
        }
        if (c == 'A' || c == 'a') {
            out += "tt";
            if (i + 1 < text.size() && (text[i + 1] == 'P' || text[i + 1] == 'p'))
                ++i;
        } else if (c == 't') {
            if (!out.empty() && out.back() == ' ')
                out.pop_back();
        } else {
            out += c;
        }
    }
    return out;
}

// An empty value counts as missing.
std::optional<std::string> Present(std::string value) {
    if (value.empty())
        return std::nullopt;
    return value;
}

International ReadLocale() {
    const QLocale locale;
    International values;
    values.time_format = Present(FromQtPicture(locale.timeFormat(QLocale::LongFormat)));
    values.short_date = Present(FromQtPicture(locale.dateFormat(QLocale::ShortFormat)));
    values.currency =
        Present(plat::Cp1252FromUtf8(locale.currencySymbol(QLocale::CurrencySymbol).toStdString()));
    return values;
}

std::mutex g_values_mutex;
std::optional<International> g_values;

International Values() {
    // The lock covers the first read too, so two threads cannot both fill the cache; the copy lets
    // the caller go on without the lock.
    std::lock_guard<std::mutex> lock(g_values_mutex);
    if (!g_values)
        g_values = ReadLocale();
    return *g_values;
}

// The value into the shared text buffer; null when missing or too long.
char* IntoBuffer(const std::optional<std::string>& value) {
    XinDialogBufferEnsure();
    // A value exactly as long as the buffer is refused as well, since its terminator would not
    // fit.
    if (!value || value->size() >= kXinDialogBufferSize)
        return nullptr;
    char* buffer = XinDialogBuffer();
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    return buffer;
}

constexpr size_t kPictureMax = kXinDialogBufferSize - 1;

char g_currency[5] = "$";
bool g_currency_read = false;

XiString CurrencySymbolService() {
    return XiString(XinRegionalCurrencyGet());
}

} // namespace

char* XinRegionalTimeFormatGet() {
    char* text = IntoBuffer(Values().time_format);
    if (!text)
        return nullptr;
    // For example "h:mm tt" becomes "hh:mm AM": the lone "h" is doubled in place, then the two
    // marker letters are overwritten. Both neighbours of an "h" are tested, so an "hh" that is
    // already there stays as it is.
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] == 't') {
            text[i] = 'A';
            if (text[i + 1] == 't')
                text[++i] = 'M';
            ++i;
        }
        if (text[i] == 'h' && text[i + 1] != 'h' && (i == 0 || text[i - 1] != 'h')) {
            const size_t length = std::strlen(text);
            if (length < kPictureMax) {
                // The count of length - i + 1 takes the terminator along with the moved text, and
                // the step after it passes over the added "h".
                std::memmove(text + i + 1, text + i, length - i + 1);
                ++i;
            }
        }
        // Replacing a marker at the end leaves i on the terminator; without this test the loop's
        // own step would move past it.
        if (!text[i])
            break;
    }
    return text;
}

char* XinRegionalShortDateGet() {
    char* text = IntoBuffer(Values().short_date);
    if (!text)
        return nullptr;
    for (char* c = text; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    // Both calls look for upper-case letters, so the loop above has to come first. "dddd, MMMM d"
    // goes from "DDDD, MMMM D" through "DDDD, Nn DD" to "Ww, Nn DD".
    XinPictureRunConvert(text, 'M', 'N');
    XinPictureRunConvert(text, 'D', 'W');
    return text;
}

void XinPictureRunConvert(char* text, char letter, char name_letter) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(name_letter)));
    // Built apart from text because a run of one grows to two letters. The caller's buffer needs
    // room for that growth: "M/D" with letter "M" comes back as "MM/D".
    std::string result;
    for (size_t i = 0; text[i];) {
        if (text[i] != letter) {
            result += text[i++];
            continue;
        }
        size_t run = 0;
        while (text[i] == letter) {
            ++run;
            ++i;
        }
        if (run <= 2)
            result.append(2, letter);
        else if (run == 3)
            result += std::string(1, name_letter) + lower + lower;
        else
            result += std::string(1, name_letter) + lower;
    }
    if (result.size() > kPictureMax)
        result.resize(kPictureMax);
    std::memcpy(text, result.c_str(), result.size() + 1);
}

const char* XinRegionalCurrencyGet() {
    if (g_currency_read)
        return g_currency;
    g_currency_read = true;
    // The default goes in first, so a missing currency leaves "$" standing.
    std::memcpy(g_currency, "$", 2);
    g_currency[4] = '\0';
    XinDialogBufferEnsure();
    const std::optional<std::string> currency = Values().currency;
    if (currency) {
        // In Windows-1252 a character is one byte, so the cut at four bytes cannot split one; the
        // fifth byte of the array is for the terminator.
        const size_t length = std::min<size_t>(currency->size(), 4);
        std::memcpy(g_currency, currency->c_str(), length);
        g_currency[length] = '\0';
    }
    return g_currency;
}

void XinRegionalInstall() {
    // Takes the current hooks out, changes the currency entry and puts the set back, so the other
    // entries are carried over.
    XinHooks hooks = XinSetHooks(XinHooks{});
    hooks.currencySymbol = CurrencySymbolService;
    XinSetHooks(hooks);
}

namespace xin_test {
void RegionalValuesSet(const char* time_format, const char* short_date, const char* currency) {
    International values;
    if (time_format)
        values.time_format = time_format;
    if (short_date)
        values.short_date = short_date;
    if (currency)
        values.currency = currency;
    std::lock_guard<std::mutex> lock(g_values_mutex);
    // Stored even when the three values are missing, so that Values finds a filled cache and does
    // not turn to the locale.
    g_values = values;
    g_currency_read = false;
    XinCurrencySymbolForget();
}
void RegionalValuesForget() {
    std::lock_guard<std::mutex> lock(g_values_mutex);
    g_values.reset();
    g_currency_read = false;
    XinCurrencySymbolForget();
}
} // namespace xin_test
