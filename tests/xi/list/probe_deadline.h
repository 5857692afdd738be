#pragma once

// The deadline of the XI Xvfb probes: a probe whose script never ends it
// ends by itself, failing, instead of holding the test until its time-out.

#include <cstdint>

#include "platform/window/message_queue.h"

namespace xiprobe {

// Starts a timer that ends the event loop with the exit code 2 once the
// milliseconds have passed.
inline void StartDeadline(plat::UINT milliseconds = 15000) {
    plat::SetTimer(nullptr, 0, milliseconds,
                   [](plat::HWND, plat::UINT, uintptr_t, plat::DWORD) { plat::PostQuitMessage(2); });
}

} // namespace xiprobe
