#pragma once

#include <cstdint>

// The clock and the sleeps of recorded timing. The C runtime's process clock
// counts CPU time here, which stands still while the program waits for
// input; recorded times need the time that passed, so this is a steady clock
// in milliseconds. Tests install their own clock (and sleep) to run time
// virtually.
namespace plat {

using MillisecondClock = int64_t (*)();
using MillisecondSleep = void (*)(int32_t milliseconds);

// Milliseconds of a steady clock since an arbitrary start.
int64_t ClockMilliseconds();
// Sleeps for the milliseconds (nothing for 0 or less).
void SleepMilliseconds(int32_t milliseconds);

// Replace the clock and the sleep (null: the real ones); each answers the
// one it replaces.
MillisecondClock SetMillisecondClock(MillisecondClock clock);
MillisecondSleep SetMillisecondSleep(MillisecondSleep sleep);

} // namespace plat
