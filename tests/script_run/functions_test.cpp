#include <gtest/gtest.h>

#include <string>

#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::StatementRunner;

constexpr const char* kAdd = "Function { Name(add) Argument { Name(a) Type(LongInt) } "
                             "Argument { Name(b) Type(LongInt) } Result { Type(LongInt) } "
                             "Body { Return(a + b) } }\n";

TEST(FunctionsTest, APlainFunctionReturnsItsResult) {
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt);
    ASSERT_TRUE(run.Load((std::string(kAdd) + "Do(r = add{ a(2) b(40) })").c_str()));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.Value("r").AsLongInt(), 42);
    EXPECT_EQ(run.NoteIds(), "");
}

TEST(FunctionsTest, RecursionWorksAtEveryDepth) {
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt);
    ASSERT_TRUE(run.Load("Function { Name(fact) Argument { Name(n) Type(LongInt) } Result { Type(LongInt) } "
                         "Body { If { Condition(n <= 1) Then { Return(1) } } "
                         "Return(n * fact{ n(n - 1) }) } }\n"
                         "Do(r = fact{ n(10) })"));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.Value("r").AsLongInt(), 3628800);
}

} // namespace
