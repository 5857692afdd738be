#pragma once

#include <cstdint>

#include "xin/event.h"
#include "xin/geometry.h"

// The application's start-up record: what the native layer needs to open the
// task window. The XI application fills it before the native layer starts
// (XiApplication::FillSetup); the host starts from it. The title is a block
// that its filler owns.
struct XinAppSetup {
    char* title = nullptr;             // the task window's title
    const char* second_text = nullptr; // the application's name
    XinEventHandler handler = nullptr; // the task window's event handler
    XinRect rect{};                    // the task window's rectangle
    uint16_t minimized = 0;            // start minimised (unless maximised)
    uint16_t maximized = 0;            // start maximised
    uint8_t flag = 0;
    uint8_t setup_flag = 0;
    int32_t argc = 0; // the start arguments, the program's path first
    char** argv = nullptr;
};

// Saving the main frame's bar state before every window closes. The host
// owns the bars; it installs the saver, and until it does nothing is saved.
using XinBarStateSaver = void (*)();
// Installs saver (null: none); answers the one installed before.
XinBarStateSaver XinBarStateSaverSet(XinBarStateSaver saver);
// Runs the installed saver, if any.
void XinMainFrameBarStateSave();
