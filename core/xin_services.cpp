#include "core/xin_services.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/directory.h"

namespace {

constexpr int32_t kDebugFormatMax = 1024;

XinHooks& Hooks() {
    static XinHooks hooks;
    return hooks;
}

XinDebugLogSink& DebugLogSink() {
    static XinDebugLogSink sink = nullptr;
    return sink;
}

// The symbol as the hook last answered it: pictures format it on every
// field, and asking the hook each time makes a string per call.
struct CurrencyCache {
    char text[5] = "";
    int32_t length = 0;
    bool read = false;
};

CurrencyCache& Currency() {
    static CurrencyCache cache;
    return cache;
}

} // namespace

bool XinDirectoryGetCurrent(XiString& out) {
    std::string current;
    if (!plat::GetCurrentDir(current))
        return false;
    for (char& c : current) {
        if (c == '\\')
            c = '/';
    }
    out = XiString(current.c_str(), static_cast<int32_t>(current.size()));
    return true;
}

bool XinDirectorySetCurrent(const char* directory) {
    return plat::SetCurrentDir(directory);
}

std::string_view XinCurrencySymbolText() {
    CurrencyCache& cache = Currency();
    if (!cache.read) {
        XiString symbol = Hooks().currencySymbol ? Hooks().currencySymbol() : XiString("$");
        symbol.Truncate(4);
        cache.length = symbol.GetLength();
        std::memcpy(cache.text, symbol.c_str(), static_cast<size_t>(cache.length) + 1);
        cache.read = true;
    }
    return std::string_view(cache.text, static_cast<size_t>(cache.length));
}

XiString XinCurrencySymbol() {
    const std::string_view symbol = XinCurrencySymbolText();
    return XiString(symbol.data(), static_cast<int32_t>(symbol.size()));
}

void XinCurrencySymbolForget() {
    Currency().read = false;
}

void XinCursorWaitBegin() {
    if (Hooks().cursorWaitBegin)
        Hooks().cursorWaitBegin();
}

void XinPostEvent22() {
    if (Hooks().postEvent22)
        Hooks().postEvent22();
}

int32_t XinDialogAsk(const char* button1, const char* button2, const char* button3, const char* format, ...) {
    if (!Hooks().dialogAsk)
        return 0;
    XiString message;
    va_list args;
    va_start(args, format);
    message.FormatV(format, args);
    va_end(args);
    return Hooks().dialogAsk(button1, button2, button3, message);
}

int32_t XinDebugFormat(const char* format, ...) {
    XiString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    text.Truncate(kDebugFormatMax);
    if (Hooks().debugText)
        Hooks().debugText(text);
    else
        std::fputs(text.c_str(), stderr);
    return text.GetLength();
}

XinHooks XinSetHooks(const XinHooks& hooks) {
    XinHooks previous = Hooks();
    Hooks() = hooks;
    XinCurrencySymbolForget();
    return previous;
}

void XinDebugLog(const char* format, ...) {
    XinDebugLogSink sink = DebugLogSink();
    if (!sink)
        return;
    XiString line;
    va_list args;
    va_start(args, format);
    line.FormatV(format, args);
    va_end(args);
    sink(line);
}

XinDebugLogSink XinSetDebugLogSink(XinDebugLogSink sink) {
    XinDebugLogSink previous = DebugLogSink();
    DebugLogSink() = sink;
    return previous;
}
