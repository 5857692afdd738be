// The interpreter benchmark: four programs read from script text, made and
// bound once; only their execution is timed. bench/lua/ holds the same
// programs in Lua, which bench/script_anchor.sh runs beside these.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::StatementRunner;

// B1: a loop of arithmetic, a branch and an increment.
constexpr const char* kLoop = "Do(s = 0) Do(i = 0) "
                              "While { Break(i >= 1000000) Do(s = s + (i * 3) % 7) "
                              "If { Condition(i % 2 == 0) Then { Do(s -= 1) } } Do(i++) }";
constexpr int64_t kLoopIterations = 1000000;
constexpr int32_t kLoopResult = 2499997;

// B2: a two-argument function called in a loop.
constexpr const char* kCalls = "Function { Name(add) Argument { Name(a) Type(LongInt) } "
                               "Argument { Name(b) Type(LongInt) } Result { Type(LongInt) } "
                               "Body { Return(a + b) } }\n"
                               "Do(s = 0) Do(i = 0) "
                               "While { Break(i >= 100000) Do(s = add{ a(s) b(i) } % 1000003) Do(i++) }";
constexpr int64_t kCallIterations = 100000;

// B3: string concatenation and a pattern test.
constexpr const char* kStrings = "Do(s = 0) Do(i = 0) "
                                 "While { Break(i >= 100000) Do(t = \"ab\" + \"cd\") "
                                 "If { Condition(t LIKE \"ab*\") Then { Do(s = s + 1) } } Do(i++) }";
constexpr int64_t kStringIterations = 100000;

// B4: recursive Fibonacci.
constexpr const char* kFib =
    "Function { Name(fib) Argument { Name(n) Type(LongInt) } Result { Type(LongInt) } "
    "Body { If { Condition(n < 2) Then { Return(n) } } "
    "Return(fib{ n(n - 1) } + fib{ n(n - 2) }) } }\n"
    "Do(s = fib{ n(18) })";

void Run(benchmark::State& state, const char* script, int64_t iterations, int32_t expected) {
    StatementRunner run;
    run.Declare("s", kXiTypeLongInt);
    run.Declare("i", kXiTypeLongInt);
    run.Declare("t", kXiTypeVarString);
    if (!run.Load(script) || !run.ErrorIds().empty()) {
        state.SkipWithError(("script did not load: " + run.ErrorIds()).c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(run.Run());
    const int32_t result = run.Value("s").AsLongInt();
    if (result != expected) {
        std::fprintf(stderr, "s = %d, expected %d\n", result, expected);
        state.SkipWithError("wrong result");
    }
    state.counters["ns_per_iteration"] =
        benchmark::Counter(static_cast<double>(iterations),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void B1_Loop(benchmark::State& state) {
    Run(state, kLoop, kLoopIterations, kLoopResult);
}
void B2_Calls(benchmark::State& state) {
    // s = (s + i) % 1000003 over i = 0 .. 99999.
    int64_t s = 0;
    for (int64_t i = 0; i < kCallIterations; ++i)
        s = (s + i) % 1000003;
    Run(state, kCalls, kCallIterations, static_cast<int32_t>(s));
}
void B3_Strings(benchmark::State& state) {
    Run(state, kStrings, kStringIterations, static_cast<int32_t>(kStringIterations));
}
void B4_Fib(benchmark::State& state) {
    Run(state, kFib, 1, 2584);
}

} // namespace

BENCHMARK(B1_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(B2_Calls)->Unit(benchmark::kMillisecond);
BENCHMARK(B3_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_Fib)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
