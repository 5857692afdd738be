#pragma once

#include <cstdint>

namespace plat {

// What ControlProcessWindow does to the window it finds.
enum class ProcessWindowAction { kShowNormal, kMinimize, kMaximize, kRestore, kClose };

// Acts on the topmost top-level window of another program on the X display
// (its window manager's stacking order, else the screen's), found by the
// process id the program gives its windows. A program that names no
// process id on its windows cannot be reached. The close is the polite
// one: the program is asked to close the window and may refuse. Answers
// true when a window of the process was found and the request sent; false
// without an X display or without such a window.
[[nodiscard]] bool ControlProcessWindow(uint32_t processId, ProcessWindowAction action);

} // namespace plat
