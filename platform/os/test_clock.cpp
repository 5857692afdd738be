#include "platform/os/test_clock.h"

#include <chrono>
#include <thread>

namespace plat {
namespace {

int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealSleep(int32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

MillisecondClock clockNow = &SteadyMilliseconds;
MillisecondSleep sleepFor = &RealSleep;

} // namespace

int64_t ClockMilliseconds() {
    return clockNow();
}

void SleepMilliseconds(int32_t milliseconds) {
    if (milliseconds > 0)
        sleepFor(milliseconds);
}

MillisecondClock SetMillisecondClock(MillisecondClock clock) {
    const MillisecondClock previous = clockNow;
    clockNow = clock ? clock : &SteadyMilliseconds;
    return previous;
}

MillisecondSleep SetMillisecondSleep(MillisecondSleep sleep) {
    const MillisecondSleep previous = sleepFor;
    sleepFor = sleep ? sleep : &RealSleep;
    return previous;
}

} // namespace plat
