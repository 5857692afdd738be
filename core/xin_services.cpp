#include "core/xin_services.h"

#include <cstdarg>
#include <cstdio>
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

XiString XinCurrencySymbol() {
    if (!Hooks().currencySymbol)
        return XiString("$");
    XiString symbol = Hooks().currencySymbol();
    symbol.Truncate(4);
    return symbol;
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
