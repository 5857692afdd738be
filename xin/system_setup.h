#pragma once

#include <cstddef>
#include <cstdint>

#include "core/geometry.h"
#include "xin/event.h"

class XinWCore;
namespace plat {
class SuspendedProcess;
}

// The process's start-up record and the start-up services around it. The
// application object writes the argument copies and the start flag; the
// concrete application and the XI application's set-up write the rest
// before the main frame is made, which reads it. GUI thread only.
struct XinSystemSetup {
    const char* title = nullptr;        // initial caption of the main frame
    const char* app_name = nullptr;     // window class, profile key, single-instance name
    XinEventHandler handler = nullptr;  // put into the main frame's record
    const XiRect* frame_rect = nullptr; // used when its bottom and right are not 0
    uint16_t system_menu = 0;           // 0 removes the frame's system menu
    uint16_t minimize_box = 0;          // 0 removes the minimize box
    uint16_t start_minimized = 0;
    uint16_t start_maximized = 0; // wins over start_minimized
    uint16_t status_bar = 0;
    uint16_t extra_status_pane = 0; // a second pane (33000) in the status bar
    uint16_t workbook_mode = 0;     // sheet tabs along the MDI client
    uint16_t caption_drawing = 0;
    uint16_t single_instance = 0; // refuse a second running copy
    uint16_t start_flag = 0;      // 1 for an ordinary start
    int32_t tab_setting = 0;      // used when positive
    int32_t argc = 0;
    char** argv = nullptr; // owned copies, freed by the application object
};

// The process's one record.
XinSystemSetup& XinSystemSetupGet();

// Set from the frame's show until the start event has returned.
extern int32_t XinAppInStartup;

// Sends the start event (type 0) through core to its record's handler.
// Answers 0 when there is no record or handler, or when the handler refused
// the start (set the event's refused word); 1 otherwise, and 1 at once for a
// record without a native window.
int32_t XinWindowStart(XinWCore* core);

// The suspended restart process that the application object lets run when
// it is destroyed, after this process has let go of its files. Owned by the
// application object once set; null clears it.
void XinAppRestartThreadSet(plat::SuspendedProcess* process);
plat::SuspendedProcess* XinAppRestartThreadTake();

// The folder of the program file with "/" separators, no trailing one;
// false (and "" in buffer) when it cannot be had or does not fit.
bool XinDirectoryGetProgram(char* buffer, size_t size);

// Frees the native layer's process-wide buffers at shutdown.
void XinReleaseGlobals();
