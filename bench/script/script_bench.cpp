// The interpreter benchmark: programs read from script text, made and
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

// The same shapes written apart from B1-B10, as a user writes them: their
// own variables declared in the script, other names and bounds, a counter
// kept in a Double past the LongInt range, a recursive function with three
// locals and nested Ifs, text built in a While with an index. They keep the
// compact forms honest: a form that matches only the texts above leaves
// these on the general path.

// U1: the loop of B1 with its own variables, another bound and branch.
constexpr const char* kUserLoop =
    "Variable { Name(acc) Type(LongInt) } Variable { Name(step) Type(LongInt) } "
    "Do(acc = 0) Do(step = 1) "
    "While { Break(step > 800000) Do(acc = acc + (step * 5) % 11) "
    "If { Condition(step % 3 == 1) Then { Do(acc = acc - 2) } } Do(step = step + 1) } "
    "Do(s = acc % 1000003)";
constexpr int64_t kUserLoopIterations = 800000;

// U2: a function of two arguments mixing them, its result kept in a local.
constexpr const char* kUserCalls =
    "Function { Name(mix) Argument { Name(x) Type(LongInt) } Argument { Name(y) Type(LongInt) } "
    "Result { Type(LongInt) } Body { Return(x * 3 + y) } }\n"
    "Variable { Name(h) Type(LongInt) } Variable { Name(j) Type(LongInt) } Do(h = 7) Do(j = 0) "
    "While { Break(j >= 120000) Do(h = mix{ x(h) y(j) } % 999983) Do(j += 1) } Do(s = h)";
constexpr int64_t kUserCallIterations = 120000;

// U4: recursion with three locals, an If nested in an Else and an If chain.
constexpr const char* kUserTree =
    "Function { Name(count) Argument { Name(depth) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Variable { Name(a) Type(LongInt) } Variable { Name(b) Type(LongInt) } "
    "Variable { Name(res) Type(LongInt) } "
    "If { Condition(depth < 2) Then { Do(res = 1) } "
    "Else { Do(a = count{ depth(depth - 1) }) Do(b = count{ depth(depth - 2) }) "
    "If { Condition(depth % 3 == 0) Then { Do(res = a + b + 1) } "
    "Else { If { Condition(a > b) Then { Do(res = a + b) } Else { Do(res = b) } } } } } } "
    "Return(res) } }\n"
    "Do(s = count{ depth(19) })";

// U6: a method of another class, its argument and result used in a sum.
constexpr const char* kUserMethods =
    "Class { Name(Account) Variable { Name(balance) Type(LongInt) } "
    "Constructor { Body { Do(balance = 100) } } "
    "Method { Name(deposit) Argument { Name(amount) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Do(balance = balance + amount) Return(balance % 1000) } } }\n"
    "Variable { Name(acct) New(Account{ }) }\n"
    "Variable { Name(q) Type(LongInt) } Variable { Name(r) Type(LongInt) } Do(q = 0) Do(r = 0) "
    "While { Break(q >= 90000) Do(r = r + acct.deposit{ amount(q % 5) }) Do(q = q + 1) } "
    "Do(s = r % 1000003)";
constexpr int64_t kUserMethodIterations = 90000;

// U7: a Double counter that starts past the LongInt range, compared and
// stepped as a Double, and a Double sum of it. The numbers past the range
// are written as Double literals: an integer literal is a LongInt.
constexpr const char* kUserDoubles = "Variable { Name(x) Type(Double) } Variable { Name(sum) Type(Double) } "
                                     "Do(x = 3000000000.0) Do(sum = 0) "
                                     "While { Break(x >= 3000400000.0) Do(sum = sum + x / 4) Do(x = x + 1) } "
                                     "Do(s = (sum - 300000000000000.0) / 1000)";
constexpr int64_t kUserDoubleIterations = 400000;

// U8: a text built in a While with an index, a branch choosing the piece.
constexpr const char* kUserBuild =
    "Variable { Name(text) Type(VarString) } Variable { Name(pos) Type(LongInt) } "
    "Do(text = \"\") Do(pos = 0) "
    "While { Break(pos >= 60000) If { Condition(pos % 2 == 0) Then { Do(text = text + \"a\") } "
    "Else { Do(text = text + \"bc\") } } Do(pos = pos + 1) } Do(t = text)";
constexpr int64_t kUserBuildIterations = 60000;

// U10: an array of instances of another class, summed and updated through
// its own index and counter.
constexpr const char* kUserInstances =
    "Class { Name(Cell) Variable { Name(v) Type(LongInt) } Variable { Name(w) Type(LongInt) } "
    "Constructor { Body { Do(v = 0) Do(w = 0) } } }\n"
    "Variable { Name(cells) New(Cell{ }) Dimension(5000) }\n"
    "Variable { Name(p) Type(LongInt) } Variable { Name(pass) Type(LongInt) } "
    "Do(p = 0) While { Break(p >= 5000) Do(cells[p].v = p % 37) Do(p = p + 1) } "
    "Do(pass = 0) While { Break(pass >= 20) Do(p = 0) "
    "While { Break(p >= 5000) Do(cells[p].w = cells[p].w + cells[p].v * 2) Do(cells[p].v = cells[p].v + 1) "
    "Do(p = p + 1) } Do(pass = pass + 1) } "
    "Do(s = 0) Do(p = 0) While { Break(p >= 5000) Do(s = s + cells[p].w) Do(p = p + 1) }";
constexpr int64_t kUserInstanceIterations = 100000;

// U11: an If nested in the Else of another in a loop, its bound tested
// with ==, its counter stepped with +=.
constexpr const char* kUserNestedIfs =
    "Variable { Name(tot) Type(LongInt) } Variable { Name(n) Type(LongInt) } Do(tot = 0) Do(n = 0) "
    "While { Break(n == 900000) Do(tot = tot + (n % 13) * 2) "
    "If { Condition(n % 4 == 3) Then { Do(tot = tot - 3) } "
    "Else { If { Condition(n % 4 == 1) Then { Do(tot += 1) } } } } Do(n += 1) } "
    "Do(s = tot % 1000003)";
constexpr int64_t kUserNestedIfIterations = 900000;

// U12: a method of two arguments whose If joins two comparisons with &&.
constexpr const char* kUserMethodFlags =
    "Class { Name(Meter) Variable { Name(count) Type(LongInt) } Variable { Name(peak) Type(LongInt) } "
    "Constructor { Body { Do(count = 0) Do(peak = 0) } } "
    "Method { Name(record) Argument { Name(v) Type(LongInt) } Argument { Name(limit) Type(LongInt) } "
    "Result { Type(LongInt) } Body { Do(count = count + 1) "
    "If { Condition(v > peak && v < limit) Then { Do(peak = v) } } Return(count % 7 + peak) } } }\n"
    "Variable { Name(gauge) New(Meter{ }) }\n"
    "Variable { Name(z) Type(LongInt) } Variable { Name(e) Type(LongInt) } Do(z = 0) Do(e = 0) "
    "While { Break(e >= 100000) Do(z = (z + gauge.record{ v(e * 7 % 1000) limit(900) }) % 1000003) "
    "Do(e = e + 1) } Do(s = z)";
constexpr int64_t kUserMethodFlagIterations = 100000;

// U13: a function called in the condition of an If.
constexpr const char* kUserCallCondition =
    "Function { Name(sq) Argument { Name(v) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Return((v % 1000) * (v % 1000) % 17) } }\n"
    "Variable { Name(hits) Type(LongInt) } Variable { Name(c) Type(LongInt) } Do(hits = 0) Do(c = 0) "
    "While { Break(c >= 150000) If { Condition(sq{ v(c) } > 8) Then { Do(hits = hits + 1) } } Do(c++) } "
    "Do(s = hits)";
constexpr int64_t kUserCallConditionIterations = 150000;

// U14: a Double past the LongInt range stepped and compared in an If with
// an Else, under a LongInt counter.
constexpr const char* kUserDoubleBranch =
    "Variable { Name(big) Type(Double) } Variable { Name(tally) Type(Double) } Variable { Name(e) Type(LongInt) } "
    "Do(big = 5000000000.0) Do(tally = 0) Do(e = 0) "
    "While { Break(e >= 400000) Do(big = big + 3) "
    "If { Condition(big > 5000600000.0) Then { Do(tally = tally + 2) } Else { Do(tally = tally + 1) } } "
    "Do(e = e + 1) } Do(s = tally)";
constexpr int64_t kUserDoubleBranchIterations = 400000;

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

int32_t UserLoopResult() {
    int64_t acc = 0;
    for (int64_t step = 1; step <= kUserLoopIterations; ++step)
        acc += (step * 5) % 11 - (step % 3 == 1 ? 2 : 0);
    return static_cast<int32_t>(acc % 1000003);
}

int32_t UserCallsResult() {
    int64_t h = 7;
    for (int64_t j = 0; j < kUserCallIterations; ++j)
        h = (h * 3 + j) % 999983;
    return static_cast<int32_t>(h);
}

int32_t UserTreeResult(int32_t depth) {
    if (depth < 2)
        return 1;
    const int32_t a = UserTreeResult(depth - 1), b = UserTreeResult(depth - 2);
    if (depth % 3 == 0)
        return a + b + 1;
    return a > b ? a + b : b;
}

int32_t UserMethodsResult() {
    int64_t balance = 100, r = 0;
    for (int64_t q = 0; q < kUserMethodIterations; ++q) {
        balance += q % 5;
        r += balance % 1000;
    }
    return static_cast<int32_t>(r % 1000003);
}

int32_t UserInstancesResult() {
    int64_t s = 0;
    for (int64_t p = 0; p < 5000; ++p) // w sums 2 * v over v = p % 37 .. p % 37 + 19
        s += 2 * (20 * (p % 37) + 190);
    return static_cast<int32_t>(s);
}

int32_t UserNestedIfsResult() {
    int64_t tot = 0;
    for (int64_t n = 0; n < kUserNestedIfIterations; ++n)
        tot += (n % 13) * 2 + (n % 4 == 3 ? -3 : n % 4 == 1 ? 1 : 0);
    return static_cast<int32_t>(tot % 1000003);
}

int32_t UserMethodFlagsResult() {
    int64_t count = 0, peak = 0, z = 0;
    for (int64_t e = 0; e < kUserMethodFlagIterations; ++e) {
        const int64_t v = e * 7 % 1000;
        ++count;
        if (v > peak && v < 900)
            peak = v;
        z = (z + count % 7 + peak) % 1000003;
    }
    return static_cast<int32_t>(z);
}

int32_t UserCallConditionResult() {
    int32_t hits = 0;
    for (int64_t c = 0; c < kUserCallConditionIterations; ++c)
        hits += (c % 1000) * (c % 1000) % 17 > 8 ? 1 : 0;
    return hits;
}

int32_t UserDoubleBranchResult() {
    double big = 5000000000.0, tally = 0;
    for (int64_t e = 0; e < kUserDoubleBranchIterations; ++e) {
        big += 3;
        tally += big > 5000600000.0 ? 2 : 1;
    }
    return static_cast<int32_t>(tally);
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
    {"U1_Loop", kUserLoop, kUserLoopIterations, UserLoopResult()},
    {"U2_Calls", kUserCalls, kUserCallIterations, UserCallsResult()},
    {"U4_Tree", kUserTree, 1, UserTreeResult(19)},
    {"U6_Methods", kUserMethods, kUserMethodIterations, UserMethodsResult()},
    {"U7_DoubleCounter", kUserDoubles, kUserDoubleIterations, 19999950}, // sum of x / 4, less 3e14, / 1000
    {"U8_Building", kUserBuild, kUserBuildIterations, 90000, true},      // 30000 "a" and 30000 "bc"
    {"U10_Instances", kUserInstances, kUserInstanceIterations, UserInstancesResult()},
    {"U11_NestedIfs", kUserNestedIfs, kUserNestedIfIterations, UserNestedIfsResult()},
    {"U12_MethodFlags", kUserMethodFlags, kUserMethodFlagIterations, UserMethodFlagsResult()},
    {"U13_CallInCondition", kUserCallCondition, kUserCallConditionIterations, UserCallConditionResult()},
    {"U14_DoubleBranch", kUserDoubleBranch, kUserDoubleBranchIterations, UserDoubleBranchResult()},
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
    for (const Program& program : kPrograms) // the programs written apart
        if (program.name[0] == 'U')
            benchmark::RegisterBenchmark(program.name, [&program](benchmark::State& state) {
                Run(state, program);
            })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
