#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/date_time.h"
#include "core/values/value_type.h"
#include "script/actions/conversions.h"
#include "script/actions/date_functions.h"
#include "tests/script/model/model_test_support.h"
#include "tests/script_run/builtin_schema.h"
#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::CallFirst;
using scriptrun::StatementRunner;

// Runs one statement of script text as a function; "n" is a null LongInt.
XiValue Call(const char* script, int32_t resultType, std::string* errors = nullptr) {
    StatementRunner run;
    run.Declare("n", kXiTypeLongInt);
    XiValue(run.Value("n")).Get()->SetNull(true);
    run.Declare("high", kXiTypeVarString, "\xC8");
    EXPECT_TRUE(run.Load(script)) << script;
    XiValue result = CallFirst(run, resultType);
    if (errors)
        *errors = run.ErrorIds() + "|" + run.NoteIds();
    return result;
}

std::string TextOf(const XiValue& value) {
    if (value.IsEmpty())
        return "<none>";
    if (value->IsNull())
        return "<null>";
    return value.AsString().c_str();
}

TEST(BuiltinFunctionsTest, SubstringsAndLengths) {
    struct Case {
        const char* script;
        const char* text;
    };
    const Case cases[] = {
        {"Substring { Text(\"abcdef\") From(1) To(3) }", "bcd"},
        {"Substring { Text(\"abcdef\") From(2) }", "cdef"},
        {"Substring { Text(\"abcdef\") From(4) To(100) }", "ef"},
        {"Substring { Text(\"abcdef\") From(3) To(1) }", ""},
        {"Substring { Text(\"abcdef\") To(2) }", "abc"},
        {"Substring { Text(\"abcdef\") From(-3) To(1) }", "ab"},
        {"Substring { Text(\"abcdef\") From(10) }", ""},
        {"Substring { From(1) }", "<null>"},
        {"StringLength(\"\")", "0"},
        {"StringLength(\"abc\")", "3"},
        {"StringLength(12.5)", "9"}, // the length of its text, 12.500000
        {"StringLength(nosuch)", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(TextOf(Call(c.script, kXiTypeVarString)), c.text);
    }
}

TEST(BuiltinFunctionsTest, PowersAndLogarithms) {
    struct Case {
        const char* script;
        double value; // NAN: not a number expected
    };
    const Case cases[] = {
        {"Power { Base(2) Exponent(10) }", 1024.0},
        {"Power { Base(2) }", 0.0},
        {"Power { Exponent(2) }", 0.0},
        {"Power { Base(-8) Exponent(0.5) }", NAN},
        {"Ln(1)", 0.0},
        {"Log10(1000)", 3.0},
        {"Ln(nosuch)", 0.0},
        {"Log10(0)", -INFINITY},
        {"Ln(-1)", NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const XiValue value = Call(c.script, kXiTypeDouble);
        ASSERT_TRUE(value.IsSet());
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value.AsDouble())) << value.AsDouble();
        else
            EXPECT_DOUBLE_EQ(value.AsDouble(), c.value);
    }
}

TEST(BuiltinFunctionsTest, RandomStaysBelowItsBoundAndTheFifteenBitRange) {
    StatementRunner run;
    ASSERT_TRUE(run.Load("Random(100000)"));
    int32_t highest = 0;
    for (int i = 0; i < 20000; ++i) {
        const int32_t value = CallFirst(run, kXiTypeLongInt).AsLongInt();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
        highest = std::max(highest, value);
    }
    EXPECT_GT(highest, 30000) << "the generator does not reach across its range";

    const struct {
        const char* script;
        int32_t value;
    } fixed[] = {{"Random(1)", 0}, {"Random(0)", 0}, {"Random(-5)", 0}, {"Random(nosuch)", 0}};
    for (const auto& c : fixed) {
        SCOPED_TRACE(c.script);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Call(c.script, kXiTypeLongInt).AsLongInt(), c.value);
    }
}

TEST(BuiltinFunctionsTest, DateParts) {
    StatementRunner run;
    struct Case {
        const char* part;
        int32_t year, month, day;
        const char* expected;
    };
    const Case cases[] = {
        {"Weekday", 2024, 1, 7, "0"},    {"Weekday", 2024, 1, 8, "1"},       {"DayOfYear", 2024, 3, 1, "61"},
        {"DayOfYear", 2023, 3, 1, "60"}, {"DayOfYear", 2024, 12, 31, "366"}, {"Month", 2024, 12, 31, "12"},
        {"Day", 2024, 12, 31, "31"},     {"Year", 2024, 12, 31, "2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.year) + "-" + std::to_string(c.month) +
                     "-" + std::to_string(c.day));
        StatementRunner one;
        one.Declare("d", kXiTypeDateTime);
        XiValue(one.Value("d"))
            .AssignValue(XiValue(XiMake<XiDateTimeImp>(c.year, c.month, c.day, 12, 0, 0, 0)));
        ASSERT_TRUE(one.Load((std::string(c.part) + "(d)").c_str()));
        EXPECT_EQ(TextOf(CallFirst(one, kXiTypeLongInt)), c.expected);
    }
    EXPECT_EQ(TextOf(Call("Month(nosuch)", kXiTypeShortInt)), "<null>");
}

TEST(BuiltinFunctionsTest, CurrentDateIsADateTimeNowAndDependsOnEverything) {
    StatementRunner run;
    ASSERT_TRUE(run.Load("CurrentDate()"));
    EXPECT_EQ(run.ErrorIds(), "");
    XiResAction statement = scriptrun::FirstStatement(run);
    ASSERT_TRUE(statement.IsSet());
    EXPECT_EQ(statement->GetResultTypeCode(), kXiTypeDateTime);
    XiValue result = CallFirst(run, kXiTypeDateTime);
    XiDateTime date;
    result.AsDateTime(date);
    ASSERT_TRUE(date.IsSet());
    EXPECT_FALSE(date->IsDateNull());
    EXPECT_FALSE(date->IsTimeNull());
    XiDateTime now = XiMake<XiDateTimeImp>(XiDateTimeImp::kModeNow);
    EXPECT_EQ(date->GetYear(), now->GetYear());
}

TEST(BuiltinConversionsTest, ConvertTheirArgument) {
    struct Case {
        const char* script;
        int32_t resultType;
        const char* text;
    };
    const Case cases[] = {
        {"CharToNumber(\"A\")", kXiTypeLongInt, "65"},    {"CharToNumber(high)", kXiTypeLongInt, "-56"},
        {"CharToNumber(\"\")", kXiTypeLongInt, "0"},      {"NumberToChar(65)", kXiTypeVarString, "A"},
        {"NumberToChar(321)", kXiTypeVarString, "A"},     {"NumberToChar(nosuch)", kXiTypeVarString, ""},
        {"ToLongInt(\"42\")", kXiTypeLongInt, "42"},      {"ToBoolean(1)", kXiTypeBoolean, "TRUE"},
        {"ToDouble(\"2.5\")", kXiTypeDouble, "2.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(TextOf(Call(c.script, c.resultType)), c.text);
    }
}

TEST(BuiltinConversionsTest, AnArgumentThatDoesNotEvaluateLeavesTheResult) {
    for (const char* script : {"ToLongInt(nosuch)", "CharToNumber(nosuch)"}) {
        SCOPED_TRACE(script);
        StatementRunner run;
        ASSERT_TRUE(run.Load(script));
        XiValue result(int32_t{7});
        scriptrun::FirstStatement(run)->Execute(run.Global(), result);
        EXPECT_EQ(result.AsLongInt(), 7);
    }
}

TEST(BuiltinConversionsTest, DeclaredResultTypes) {
    struct Case {
        const char* script;
        int32_t type;
    };
    const Case cases[] = {{"ToBoolean(1)", kXiTypeBoolean},
                          {"ToDouble(1)", kXiTypeDouble},
                          {"ToLongInt(1)", kXiTypeLongInt},
                          {"CharToNumber(\"a\")", kXiTypeShortInt},
                          {"NumberToChar(1)", kXiTypeVarString},
                          {"Random(3)", kXiTypeShortInt},
                          {"Substring { Text(\"a\") }", kXiTypeVarString},
                          {"StringLength(\"a\")", kXiTypeLongInt},
                          {"ReadLong { Resource(1) }", kXiTypeLongInt},
                          {"ReadKeyword { Resource(1) }", kXiTypeShortInt},
                          {"PropertyStep { Resource(1) }", kXiTypeBoolean},
                          {"ReadAny { Resource(1) }", kXiTypeVarString}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StatementRunner run;
        ASSERT_TRUE(run.Load(c.script));
        EXPECT_EQ(scriptrun::FirstStatement(run)->GetResultTypeCode(), c.type);
    }
}

// A class derived from another: it counts as its base too.
class DerivedClass : public modeltest::TestScriptClass {
public:
    DerivedClass(const char* name, const XiValueObjectDefImp* base) : TestScriptClass(name), base_(base) {}
    bool IsDerivedFrom(const XiValueObjectDefImp* other) const override {
        return other == this || other == base_;
    }

private:
    const XiValueObjectDefImp* base_;
};

class ValueAssignTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = XiMake<modeltest::TestScriptClass>("Base");
        derived = XiMake<DerivedClass>("Derived", base.Get());
    }
    void DeclareObjects(StatementRunner& run) {
        for (auto [name, cls] :
             {std::pair<const char*, modeltest::TestScriptClass*>{"b", base.Get()}, {"d", derived.Get()}}) {
            auto v = XiMake<XiResVariableImp>(XiString(name),
                                              XiValue(modeltest::ObjectType(cls), XiNullValueTag()));
            ASSERT_TRUE(run.Global()->AddVariable(v, false));
        }
        run.Declare("i", kXiTypeLongInt, "1");
    }
    XiHandle<modeltest::TestScriptClass> base;
    XiHandle<DerivedClass> derived;
};

TEST_F(ValueAssignTest, BindingChecksObjectsAndTheirClasses) {
    struct Case {
        const char* script;
        bool bound;
        const char* errors;
    };
    const Case cases[] = {
        {"ValueAssign { Target(d) Source(b) }", true, ""},
        {"ValueAssign { Target(b) Source(d) }", false, "101/763"},
        {"ValueAssign { Target(b) Source(d) AnyClass(TRUE) }", true, ""},
        {"ValueAssign { Target(i) Source(b) AnyClass(TRUE) }", false, "101/763"},
        {"ValueAssign { Target(b) Source(b) }", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StatementRunner run;
        DeclareObjects(run);
        ASSERT_TRUE(run.Load(c.script));
        auto* assign = static_cast<XiResActionValueAssignImp*>(scriptrun::FirstStatement(run).Get());
        EXPECT_EQ(assign->IsBound(), c.bound);
        EXPECT_EQ(run.ErrorIds(), c.errors);
        if (!c.bound) {
            const std::string text = run.Errors()->GetErrorAt(0)->GetMessage().c_str();
            EXPECT_EQ(text.rfind("Error in line 1 of file ", 0), 0u)
                << "reported without a position: " << text;
        }
        XiResAction copy;
        assign->Clone(copy);
        EXPECT_FALSE(static_cast<XiResActionValueAssignImp*>(copy.Get())->IsBound());
        EXPECT_EQ(copy->Execute(run.Global(), XiValue()), kXiExecuteGoOn);
    }
}

} // namespace
