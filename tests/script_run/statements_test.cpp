#include <gtest/gtest.h>

#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::StatementRunner;

TEST(Smoke, Loop) {
    StatementRunner run;
    run.Declare("i", kXiTypeLongInt, "0");
    EXPECT_EQ(run.LoadAndRun("Variable { Name(k) Type(LongInt) }\n"
                             "While { Break(i >= 3) Do(i = i + 1) }\n"
                             "Do(k = i * 2)"),
              0);
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Value("i").AsLongInt(), 3);
    EXPECT_EQ(run.Value("k").AsLongInt(), 6);
}

} // namespace
