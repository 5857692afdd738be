#pragma once
// Phases timed once each (manual time) for two engines doing the same work,
// and the ratio of their times printed after the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

namespace bench {

// Seconds of each timed phase, by "engine/phase".
inline std::map<std::string, double>& Seconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// Times the body once per iteration and records it under the name.
template <typename Body> void TimeOnce(benchmark::State& state, const std::string& name, Body body) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body(state);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        Seconds()[name] = took.count();
    }
}

// One line per phase that both engines ran: ours / theirs.
inline void PrintRatios(const char* title, const std::string& ours, const std::string& theirs,
                        std::initializer_list<const char*> phases) {
    std::printf("\n%s\n", title);
    for (const char* phase : phases) {
        const auto a = Seconds().find(ours + "/" + phase);
        const auto b = Seconds().find(theirs + "/" + phase);
        if (a != Seconds().end() && b != Seconds().end() && b->second > 0)
            std::printf("  %-7s %8.2f\n", phase, a->second / b->second);
    }
}

} // namespace bench
