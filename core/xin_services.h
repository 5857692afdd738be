#pragma once

#include <cstdint>
#include <string_view>

#include "core/string.h"

// What the core and the project layer use of the native (XIN) layer before
// that layer exists: the directory calls, which are real, and services of
// the GUI (wait cursor, event posting, question dialog, debug output,
// currency symbol),
// which call replaceable hooks. The native layer installs its own hooks when
// it starts; until then the defaults below stand in.

// Stores the process's current directory with every '\' turned into '/'
// (no length limit); false on failure, the text then unchanged.
bool XinDirectoryGetCurrent(XiString& out);
// Makes the directory current; false when it cannot be entered. The project
// code uses it both to restore a saved directory and to test whether a
// directory exists.
bool XinDirectorySetCurrent(const char* directory);
inline bool XinDirectorySetCurrent(const XiString& directory) {
    return XinDirectorySetCurrent(directory.c_str());
}

// Shows the wait cursor until the next idle pass.
void XinCursorWaitBegin();
// Wakes the main loop after a watched file changed (XIN event type 22).
void XinPostEvent22();
// Modal question with up to three buttons (null or empty texts are not
// shown); answers the button pressed, 0 to 2 (0 also when closed).
int32_t XinDialogAsk(const char* button1, const char* button2, const char* button3, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The system's warning sound (answers the system's result). Declared here
// for the layers below the native layer, which defines it.
int32_t XinBeep();
// The user's regional currency symbol (at most four characters): what the
// native layer's regional reader hooked in answers, "$" until it does. The
// hook is asked once; its answer is kept until the hooks are set again or
// XinCurrencySymbolForget says the regional values changed.
XiString XinCurrencySymbol();
// The same symbol without a copy; valid until the next change of the hooks.
std::string_view XinCurrencySymbolText();
// Drops the kept symbol, so that the next call asks the hook again.
void XinCurrencySymbolForget();
// printf-style text into the shared debug output, cut at 1024 characters as
// the system's formatter cuts; answers the number of characters written.
int32_t XinDebugFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The debug log: one printf-style line to the installed sink (the sink adds
// the line break). With no sink the debug option is off and nothing happens.
void XinDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
using XinDebugLogSink = void (*)(const XiString& line);
// Installs the sink (null turns the log off); returns the one before.
XinDebugLogSink XinSetDebugLogSink(XinDebugLogSink sink);

// The replaceable services. A null member restores that service's default:
// no cursor change, no event, answer 0 without asking, debug text to stderr,
// "$" as the currency symbol.
struct XinHooks {
    void (*cursorWaitBegin)() = nullptr;
    void (*postEvent22)() = nullptr;
    int32_t (*dialogAsk)(const char* button1, const char* button2, const char* button3,
                         const XiString& message) = nullptr;
    void (*debugText)(const XiString& text) = nullptr;
    XiString (*currencySymbol)() = nullptr;
};

// Installs the hooks (copied); returns the ones installed before.
XinHooks XinSetHooks(const XinHooks& hooks);
