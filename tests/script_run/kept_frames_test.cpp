#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error.h"
#include "tests/script_run/statement_runner.h"

// Recursive and method calls keep the scope and body they built for the
// next call of the same kind. A run of a script builds them the first time;
// running it again takes the kept ones. Both runs must give the same values
// and the same reports.

namespace {

using scriptrun::IdsOf;
using scriptrun::SinkCapture;
using scriptrun::StatementRunner;

constexpr const char* kShapes =
    "Class { Name(Base) Variable { Name(m) Type(LongInt) } Constructor { Body { Do(m = 1) } } "
    "Method { Name(f) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } Body { Return(m + x) } } "
    "Method { Name(g) Result { Type(LongInt) } Body { Return(f{ x(100) }) } } }\n"
    "Class { Name(Derived) Base(Base) Constructor { Body { Do(m = m + 1) } } "
    "Method { Name(f) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } Body { Return(m * x) } } "
    "}\n"
    "Variable { Name(o) New(Derived{ }) }\n"
    "Variable { Name(p) New(Base{ }) }\n";

struct Row {
    const char* name;
    std::string script; // over r (LongInt, 0), i (LongInt, 1) and t (VarString, "ab")
    int32_t r;
    const char* t;
    const char* notes;
    const char* sink; // what reaches the process-wide receiver in one run
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

std::vector<Row> Rows() {
    return {
        // The local starts at 0 in every call: 3 + 2 + 1 + 0.
        {"LocalsStartAfreshAtEveryDepth",
         "Function { Name(f) Argument { Name(n) Type(LongInt) } Result { Type(LongInt) } "
         "Body { Variable { Name(k) Type(LongInt) } Do(k = k + n) If { Condition(n < 1) Then { Return(k) } } "
         "Return(k + f{ n(n - 1) }) } }\n"
         "Do(r = f{ n(3) })",
         6, "ab", "", ""},
        // The inner calls omit b.
        {"AnOmittedArgumentStartsAfresh",
         "Function { Name(g) Argument { Name(n) Type(LongInt) } Argument { Name(b) Type(LongInt) } "
         "Result { Type(LongInt) } Body { If { Condition(n < 1) Then { Return(b) } } "
         "Return(b + g{ n(n - 1) }) } }\n"
         "Do(r = g{ n(3) b(7) }) Do(r = r + g{ n(2) b(1) })",
         0, "ab", "", ""},
        // The same recursion over a number, then over a text, through an
        // argument without a type.
        {"ByReferenceArgumentsOfAnotherType",
         "Function { Name(twice) Argument { Name(x) ByReference(TRUE) } Argument { Name(n) Type(LongInt) } "
         "Body { If { Condition(n > 0) Then { Do(twice{ x(x) n(n - 1) }) } } Do(x = x + x) } }\n"
         "Do(twice{ x(i) n(2) }) Do(twice{ x(t) n(1) }) Do(r = i)",
         1, "ab", "", ""},
        // Each object's own class decides, whichever ran before.
        {"MethodsOfObjectsOfTwoClassesInTurn",
         std::string(kShapes) + "Do(r = o.g{ } + p.g{ } + o.g{ } + p.f{ x(5) } + o.f{ x(5) })", 517, "ab", "",
         ""},
        // Two call sites of one function at every depth take frames from
        // one store: 55 + 5.
        {"CallSitesShareTheFunctionsFrames",
         "Function { Name(fib) Argument { Name(n) Type(LongInt) } Result { Type(LongInt) } "
         "Body { If { Condition(n < 2) Then { Return(n) } } Return(fib{ n(n - 1) } + fib{ n(n - 2) }) } }\n"
         "Do(r = fib{ n(10) } + fib{ n(5) })",
         60, "ab", "", ""},
        // By-reference arguments of two call sites, nested, each bound to
        // its own caller's variable: acc(r, 2) is acc(r, 1) * 10 + acc(i, 1),
        // and each of those x * 10 + i at depth 0, with r 0 and i 1.
        {"ByReferenceCallSitesNestedInEachOther",
         "Function { Name(acc) Argument { Name(x) Type(LongInt) ByReference(TRUE) } Argument { Name(n) Type(LongInt) } "
         "Result { Type(LongInt) } Body { If { Condition(n < 1) Then { Return(x) } } "
         "Return(acc{ x(x) n(n - 1) } * 10 + acc{ x(i) n(n - 1) }) } }\n"
         "Do(r = acc{ x(r) n(2) })",
         21, "ab", "", ""},
        // A body whose binding reports is built again, and reports again, at
        // every recursive call: twice a run, as a note and to the receiver.
        {"ABodyThatReportsIsBuiltAtEveryCall",
         "Function { Name(h) Argument { Name(n) Type(LongInt) } "
         "Body { If { Condition(n > 0) Then { Do(h{ n(n - 1) }) } } Do(r = r + nosuch) } }\n"
         "Do(h{ n(2) })",
         0, "ab", "106/644 106/644", "1/644 101/644 1/644 101/644 106/644 106/644 106/644 106/644"},
    };
}

class KeptFramesTest : public ::testing::TestWithParam<Row> {};

TEST_P(KeptFramesTest, ASecondRunAnswersAsTheFirst) {
    const Row& row = GetParam();
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt, "0");
    run.Declare("i", kXiTypeLongInt, "1");
    run.Declare("t", kXiTypeVarString, "ab");
    ASSERT_TRUE(run.Load(row.script.c_str()));
    std::string notesBefore;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "built" : "kept");
        XiValue(run.Value("r")).AssignValue(XiValue(0));
        XiValue(run.Value("i")).AssignValue(XiValue(1));
        XiValue(run.Value("t")).AssignValue(XiValue("ab"));
        std::string sink;
        {
            SinkCapture capture;
            run.Run();
            sink = capture.Ids();
        }
        EXPECT_EQ(run.Value("r").AsLongInt(), row.r);
        EXPECT_EQ(std::string(run.Value("t").AsString().c_str()), row.t);
        // The notes of the run: what the group gained.
        const std::string notes = run.NoteIds();
        EXPECT_EQ(notes.substr(std::min(notes.size(), notesBefore.size() + (notesBefore.empty() ? 0 : 1))),
                  row.notes);
        notesBefore = notes;
        EXPECT_EQ(sink, row.sink);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, KeptFramesTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
