#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/app.h"
#include "host/main_frame.h"

// What the host tests share: the one application object of the test
// program, the main frame's handler that notes its events, and a fresh
// set-up record for each start.

// The process's application object ("host-test").
CVUROZAApp& TestApp();

struct SeenEvent {
    uint32_t type;
    uint32_t tag; // the command of a menu command event
};
std::vector<SeenEvent>& SeenEvents();
// The tags of the menu commands seen, in order.
std::vector<uint32_t> SeenCommands();
// Notes each event; runs on_start (when set) for the start event.
void NotingHandler(XinWindow* window, XinEvent* event);
extern std::function<void(XinEvent*)> on_start;

// The set-up record for an ordinary start of "title": the noting handler,
// a system menu and a minimize box, nothing else (arguments kept).
XinSystemSetup& SetupFresh(const char* title);
// Ends whatever the test started: the frame, the records, the flags.
void HostReset();
