#pragma once

#include <cstdint>

#include "core/xin_services.h"
#include "xin/app.h"
#include "xin/event.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/small.h"
#include "xin/system_setup.h"
#include "xin/tips_mdi.h"
#include "xin/window_ops.h"
#include "xin/window_record.h"

// The native layer's calls under the names its callers above use, where
// those differ from the native layer's own.

inline void XinExit() {
    XinAppExit();
}
// A colour word from its red, green and blue bytes.
inline uint32_t XinColorFromBytes(uint8_t b, uint8_t g, uint8_t r) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}
inline uint32_t XinColorMake(uint8_t r, uint8_t g, uint8_t b) {
    return XinColorFromBytes(b, g, r);
}
inline void XinWaitSetText(const char* text) {
    XinWaitTextSet(text);
}
inline void XinWaitSetProgress(int32_t position, int32_t total) {
    XinWaitProgressSet(position, total);
}
inline void XinStopwatchRestart() {
    XinClockStart();
}
inline uint32_t XinStopwatchElapsed() {
    return XinClockElapsed();
}
inline void XinThemeLibraryLoad() {
    XinThemeLoad();
}
inline int32_t& XinAppQuitFlag = XinQuitRequested;
// Registers Alt + the character as a hot key of the window (letters and
// digits only; others are ignored).
inline void XinWindowMnemonicAdd(XinWindow* window, char character) {
    XinWindowHotKeyAdd(window, character);
}
// Checks the checked window of the group (null: none) and unchecks the others.
inline void XinRadioGroupSet(const XinWindow* checked, XinWindow* const* windows, int32_t count) {
    XinRadioGroupCheck(checked, windows, count);
}

// The server connection closed (event 38) and server messages waiting
// (event 39), posted to the main frame.
inline void XinPostServerClosed() {
    XinPostEvent38();
}
inline void XinPostServerMessage() {
    XinPostEvent39();
}
// The start event is being sent (the main frame's quit waits meanwhile).
inline int32_t& XinAppStarting = frame_starting;
// The main frame has started and the XI side is not torn down yet.
inline int32_t& XinAppReady = xin_started;
inline void XinCursorWaitStart() {
    XinCursorWaitBegin();
}
// The focused pane window (kinds 9, 13, 14) and document window (kind 1).
inline XinWindow*& XinFocusedChildWindow = XinPaneWindow;
inline XinWindow*& XinFocusedControlWindow = XinFocusFrame;
