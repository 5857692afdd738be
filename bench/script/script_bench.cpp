// The interpreter benchmark: ten programs read from script text, made and
// bound once; only their execution is timed. bench/lua/ holds the same
// programs in Lua, which bench/script_anchor.sh runs beside these in turns:
//   script_bench --round NAME RUNS
// runs the program RUNS times and prints the processor nanoseconds per
// iteration of the fastest run, the statistic bench/lua/run.lua prints.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// B3: string concatenation and a pattern test. The texts are variables, as
// the Lua program's are locals: two literals would be folded into one when
// the script is read.
constexpr const char* kStrings = "Do(s = 0) Do(i = 0) "
                                 "While { Break(i >= 100000) Do(t = ab + cd) "
                                 "If { Condition(t LIKE \"ab*\") Then { Do(s = s + 1) } } Do(i++) }";
constexpr int64_t kStringIterations = 100000;

// B4: recursive Fibonacci.
constexpr const char* kFib =
    "Function { Name(fib) Argument { Name(n) Type(LongInt) } Result { Type(LongInt) } "
    "Body { If { Condition(n < 2) Then { Return(n) } } "
    "Return(fib{ n(n - 1) } + fib{ n(n - 2) }) } }\n"
    "Do(s = fib{ n(18) })";

// B5: a form's event handler: it reads fields of a row, compares them,
// builds a text and sets two values; the loop changes one field before each
// event and tests the text the handler set.
constexpr const char* kHandler =
    "Class { Name(Row) Variable { Name(name) Type(VarString) } Variable { Name(qty) Type(LongInt) } "
    "Variable { Name(price) Type(LongInt) } Variable { Name(status) Type(VarString) } "
    "Constructor { Body { Do(name = \"Widget\") Do(qty = 3) Do(price = 250) Do(status = \"open\") } } }\n"
    "Variable { Name(row) New(Row{ }) }\n"
    "Function { Name(onChange) Body { Do(total = row.qty * row.price) "
    "If { Condition(row.status == \"open\" && total > 500) Then { Do(label = row.name + \": \" + row.status) "
    "} "
    "Else { Do(label = row.name) } } } }\n"
    "Do(s = 0) Do(i = 0) "
    "While { Break(i >= 100000) Do(row.qty = i % 10) Do(onChange{ }) "
    "If { Condition(label LIKE \"Widget:*\") Then { Do(s = s + 1) } } Do(i++) }";
constexpr int64_t kHandlerIterations = 100000;

// B6: a method of a class instance called in a loop.
constexpr const char* kMethods =
    "Class { Name(Counter) Variable { Name(n) Type(LongInt) } Constructor { Body { Do(n = 0) } } "
    "Method { Name(add) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Do(n = n + x) Return(n) } } }\n"
    "Variable { Name(c) New(Counter{ }) }\n"
    "Do(s = 0) Do(i = 0) "
    "While { Break(i >= 100000) Do(s = c.add{ x(i % 7) } % 1000003) Do(i++) }";
constexpr int64_t kMethodIterations = 100000;

// B7: a loop whose sum leaves the LongInt range, so that it runs on Double
// numbers; s takes the sum over 1000 at the end.
constexpr const char* kDoubles = "Variable { Name(d) Type(Double) } Do(d = 0) Do(i = 0) "
                                 "While { Break(i >= 1000000) Do(d = d + i * 1.5) Do(i++) } "
                                 "Do(s = d / 1000)";
constexpr int64_t kDoubleIterations = 1000000;

// B8: a text grown by one character at a time; its length is checked.
constexpr const char* kGrowing = "Do(t = \"\") Do(i = 0) "
                                 "While { Break(i >= 100000) Do(t = t + \"x\") Do(i++) }";
constexpr int64_t kGrowingIterations = 100000;

// B9: recursive Fibonacci of the general shape: a local variable, an Else
// branch and one Return at the end.
constexpr const char* kFibElse =
    "Function { Name(fib) Argument { Name(n) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Variable { Name(r) Type(LongInt) } "
    "If { Condition(n < 2) Then { Do(r = n) } Else { Do(r = fib{ n(n - 1) } + fib{ n(n - 2) }) } } "
    "Return(r) } }\n"
    "Do(s = fib{ n(18) })";

// B10: a list of class instances, two members of each read and set on ten
// passes; s sums one member at the end.
constexpr const char* kInstances =
    "Class { Name(Item) Variable { Name(a) Type(LongInt) } Variable { Name(b) Type(LongInt) } "
    "Constructor { Body { Do(a = 0) Do(b = 0) } } }\n"
    "Variable { Name(items) New(Item{ }) Dimension(10000) }\n"
    "Do(i = 0) While { Break(i >= 10000) Do(items[i].a = i % 100) Do(items[i].b = 0) Do(i++) } "
    "Do(k = 0) While { Break(k >= 10) Do(i = 0) "
    "While { Break(i >= 10000) Do(items[i].b = items[i].b + items[i].a) Do(items[i].a = items[i].a + 1) "
    "Do(i++) } Do(k++) } "
    "Do(s = 0) Do(i = 0) While { Break(i >= 10000) Do(s = s + items[i].b) Do(i++) }";
constexpr int64_t kInstanceIterations = 100000;
constexpr int32_t kInstanceResult = 5400000; // the sum of 10 * (j % 100) + 45 over j < 10000

// A program made and bound, with its iterations and the expected value of
// what it computes: s, or the length of the text t where textResult is set.
struct Program {
    const char* name;
    const char* script;
    int64_t iterations;
    int32_t expected;
    bool textResult = false;
};

int32_t CallsResult() {
    // s = (s + i) % 1000003 over i = 0 .. 99999.
    int64_t s = 0;
    for (int64_t i = 0; i < kCallIterations; ++i)
        s = (s + i) % 1000003;
    return static_cast<int32_t>(s);
}

int32_t HandlerResult() {
    // The text starts with "Widget:" when qty * 250 > 500, qty = i % 10.
    int32_t s = 0;
    for (int64_t i = 0; i < kHandlerIterations; ++i)
        s += (i % 10) * 250 > 500 ? 1 : 0;
    return s;
}

int32_t MethodsResult() {
    // n sums i % 7; s is the last n modulo 1000003.
    int64_t n = 0, s = 0;
    for (int64_t i = 0; i < kMethodIterations; ++i) {
        n += i % 7;
        s = n % 1000003;
    }
    return static_cast<int32_t>(s);
}

const Program kPrograms[] = {
    {"B1_Loop", kLoop, kLoopIterations, kLoopResult},
    {"B2_Calls", kCalls, kCallIterations, CallsResult()},
    {"B3_Strings", kStrings, kStringIterations, static_cast<int32_t>(kStringIterations)},
    {"B4_Fib", kFib, 1, 2584},
    {"B5_Handler", kHandler, kHandlerIterations, HandlerResult()},
    {"B6_Methods", kMethods, kMethodIterations, MethodsResult()},
    {"B7_Doubles", kDoubles, kDoubleIterations, 749999250}, // 1.5 * (999999 * 1000000 / 2) / 1000
    {"B8_Growing", kGrowing, kGrowingIterations, static_cast<int32_t>(kGrowingIterations), true},
    {"B9_FibElse", kFibElse, 1, 2584},
    {"B10_Instances", kInstances, kInstanceIterations, kInstanceResult},
};

// Declares the programs' variables and loads the script; false with the
// error ids on failure.
bool Load(StatementRunner& run, const Program& program, std::string& errors) {
    run.Declare("s", kXiTypeLongInt);
    run.Declare("i", kXiTypeLongInt);
    run.Declare("k", kXiTypeLongInt);
    run.Declare("t", kXiTypeVarString);
    run.Declare("ab", kXiTypeVarString, "ab");
    run.Declare("cd", kXiTypeVarString, "cd");
    run.Declare("total", kXiTypeLongInt);
    run.Declare("label", kXiTypeVarString);
    const bool loaded = run.Load(program.script);
    errors = run.ErrorIds();
    return loaded && errors.empty();
}

bool Checked(const StatementRunner& run, const Program& program) {
    const char* name = program.textResult ? "the length of t" : "s";
    const int32_t result =
        program.textResult ? run.Value("t").AsString().GetLength() : run.Value("s").AsLongInt();
    if (result == program.expected)
        return true;
    std::fprintf(stderr, "%s: %s = %d, expected %d\n", program.name, name, result, program.expected);
    return false;
}

void Run(benchmark::State& state, const Program& program) {
    StatementRunner run;
    std::string errors;
    if (!Load(run, program, errors)) {
        state.SkipWithError(("script did not load: " + errors).c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(run.Run());
    if (!Checked(run, program))
        state.SkipWithError("wrong result");
    state.counters["ns_per_iteration"] =
        benchmark::Counter(static_cast<double>(program.iterations),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One round of the anchor script: the fastest of the runs, in processor
// nanoseconds per iteration; 1 when the program fails.
int Round(const char* name, int runs) {
    for (const Program& program : kPrograms) {
        if (std::strcmp(program.name, name) != 0)
            continue;
        StatementRunner run;
        std::string errors;
        if (!Load(run, program, errors)) {
            std::fprintf(stderr, "%s did not load: %s\n", name, errors.c_str());
            return 1;
        }
        double best = 1e30;
        for (int i = 0; i < runs; ++i) {
            const double start = ProcessSeconds();
            (void)run.Run();
            best = std::min(best, ProcessSeconds() - start);
            if (!Checked(run, program))
                return 1;
        }
        std::printf("%.1f\n", best * 1e9 / static_cast<double>(program.iterations));
        return 0;
    }
    std::fprintf(stderr, "no program %s\n", name);
    return 1;
}

void B1_Loop(benchmark::State& state) {
    Run(state, kPrograms[0]);
}
void B2_Calls(benchmark::State& state) {
    Run(state, kPrograms[1]);
}
void B3_Strings(benchmark::State& state) {
    Run(state, kPrograms[2]);
}
void B4_Fib(benchmark::State& state) {
    Run(state, kPrograms[3]);
}
void B5_Handler(benchmark::State& state) {
    Run(state, kPrograms[4]);
}
void B6_Methods(benchmark::State& state) {
    Run(state, kPrograms[5]);
}
void B7_Doubles(benchmark::State& state) {
    Run(state, kPrograms[6]);
}
void B8_Growing(benchmark::State& state) {
    Run(state, kPrograms[7]);
}
void B9_FibElse(benchmark::State& state) {
    Run(state, kPrograms[8]);
}
void B10_Instances(benchmark::State& state) {
    Run(state, kPrograms[9]);
}

} // namespace

BENCHMARK(B1_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(B2_Calls)->Unit(benchmark::kMillisecond);
BENCHMARK(B3_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(B4_Fib)->Unit(benchmark::kMillisecond);
BENCHMARK(B5_Handler)->Unit(benchmark::kMillisecond);
BENCHMARK(B6_Methods)->Unit(benchmark::kMillisecond);
BENCHMARK(B7_Doubles)->Unit(benchmark::kMillisecond);
BENCHMARK(B8_Growing)->Unit(benchmark::kMillisecond);
BENCHMARK(B9_FibElse)->Unit(benchmark::kMillisecond);
BENCHMARK(B10_Instances)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--round") == 0)
        return Round(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
