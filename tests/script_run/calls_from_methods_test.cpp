#include <gtest/gtest.h>

#include <string>

#include "core/expr/expr_code.h"
#include "script/model/flat_function.h"
#include "tests/script_run/statement_runner.h"

// Calls made from inside a method: the method itself (by its bare name and
// through "this"), another method of the object, a method of another object
// of the class, and functions of the outer scope, whose names the object
// lacks. Each runs the general way and with the compact forms, which must
// agree.

namespace {

using scriptrun::StatementRunner;

constexpr const char* kClasses =
    "Function { Name(f) Argument { Name(a) Type(LongInt) } Result { Type(LongInt) } Body { Return(a * 2) } "
    "}\n"
    "Function { Name(g) Result { Type(LongInt) } Body { Return(7) } }\n"
    "Class { Name(R) Variable { Name(k) Type(LongInt) } Constructor { Body { Do(k = 0) } } "
    "Method { Name(down) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Do(k = k + 1) If { Condition(x < 1) Then { Return(k) } } Return(down{ x(x - 1) } + x) } } "
    "Method { Name(self) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Do(k = k + 1) If { Condition(x < 1) Then { Return(k) } } Return(this.self{ x(x - 1) } + x) } } "
    "Method { Name(ping) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Do(k = k + 1) If { Condition(x < 1) Then { Return(k) } } Return(pong{ x(x - 1) } + 10) } } "
    "Method { Name(pong) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Do(k = k + 100) Return(this.ping{ x(x) }) } } "
    "Method { Name(both) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Do(k = k + 1000) Return(q.down{ x(x) } + k) } } "
    "Method { Name(twice) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } "
    "Body { Do(k = k + f{ a(x) }) Return(k) } } "
    "Method { Name(seven) Result { Type(LongInt) } Body { Do(k = k + g{ }) Return(k) } } }\n"
    "Class { Name(S) Constructor { Body { } } Method { Name(g) Result { Type(LongInt) } Body { Return(5) } } "
    "Method { Name(f) Argument { Name(b) Type(LongInt) } Result { Type(LongInt) } Body { Return(b * 1000) } "
    "} "
    "Method { Name(h) Result { Type(LongInt) } Body { Return(g{ } * 100 + f{ a(1) }) } } }\n"
    "Variable { Name(o) New(R{ }) }\nVariable { Name(q) New(R{ }) }\nVariable { Name(s) New(S{ }) }\n";

struct Row {
    const char* name;
    const char* script; // run after kClasses; r, i and z are LongInt globals, 0 at the start
    const char* notes;  // code/id of running
    int32_t r, i, z;
};

const Row kRows[] = {
    // down{ x(n) } counts n + 1 calls into k and returns k + n + ... + 1.
    {"ByItsNameDepth0", "Do(r = o.down{ x(0) }) Do(i = o.k) Do(z = q.k)", "", 1, 1, 0},
    {"ByItsNameDepth1", "Do(r = o.down{ x(1) }) Do(i = o.k) Do(z = q.k)", "", 3, 2, 0},
    {"ByItsNameDepth3", "Do(r = o.down{ x(3) }) Do(i = o.k) Do(z = q.k)", "", 10, 4, 0},
    {"ThroughThisDepth0", "Do(r = o.self{ x(0) }) Do(i = o.k)", "", 1, 1, 0},
    {"ThroughThisDepth3", "Do(r = o.self{ x(3) }) Do(i = o.k)", "", 10, 4, 0},
    // ping adds 1, pong 100, each ping above the last adds 10.
    {"ThroughASecondMethod", "Do(r = o.ping{ x(3) }) Do(i = o.k)", "", 334, 304, 0},
    // The other object's method changes its own member only.
    {"AMethodOfAnotherObject", "Do(r = o.both{ x(2) }) Do(i = o.k) Do(z = q.k)", "", 1006, 1000, 3},
    {"FunctionsOfTheOuterScope", "Do(r = o.twice{ x(3) }) Do(i = o.seven{ }) Do(z = o.k)", "", 6, 13, 13},
    // A method of the object hides a function of its name; a method whose
    // arguments do not fit the call does not, and the function is called.
    {"AMethodHidesAFunctionOfItsName", "Do(r = s.h{ })", "", 502, 0, 0},
    // Kept bodies and compact forms meet the same calls again ("+" takes
    // its right operand first).
    {"InALoop",
     "Do(n = 0) While { Break(n >= 4) Do(r = r + o.down{ x(n) } + o.twice{ x(n) }) "
     "Do(i = i + o.self{ x(n) } + o.seven{ }) Do(n++) } Do(z = o.k)",
     "", 184, 260, 60},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// What a run leaves: the notes and the three results.
std::string Outcome(bool compact, const Row& row, std::string& errors) {
    // The general way takes neither the compact expressions nor the flat
    // function and method forms.
    XiExprCode::SetEnabled(compact);
    XiFlatFunction::SetEnabled(compact);
    StatementRunner run;
    for (const char* name : {"r", "i", "z", "n"})
        run.Declare(name, kXiTypeLongInt, "0");
    const bool loaded = run.Load((std::string(kClasses) + row.script).c_str());
    errors = run.ErrorIds();
    const int32_t status = loaded ? run.Run() : -1;
    XiExprCode::SetEnabled(true);
    XiFlatFunction::SetEnabled(true);
    std::string outcome = std::to_string(status) + " notes:" + run.NoteIds();
    for (const char* name : {"r", "i", "z"})
        outcome += std::string(" ") + name + "=" + run.Value(name).AsString().c_str();
    return outcome;
}

class MethodCallsFromMethodsTest : public ::testing::TestWithParam<Row> {};

TEST_P(MethodCallsFromMethodsTest, CallTheirCalleesOnTheRightObject) {
    const Row& row = GetParam();
    std::string errors, compactErrors;
    const std::string general = Outcome(false, row, errors);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Outcome(true, row, compactErrors), general);
    EXPECT_EQ(compactErrors, errors);
    EXPECT_EQ(general, "0 notes:" + std::string(row.notes) + " r=" + std::to_string(row.r) +
                           " i=" + std::to_string(row.i) + " z=" + std::to_string(row.z));
}

INSTANTIATE_TEST_SUITE_P(Methods, MethodCallsFromMethodsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
