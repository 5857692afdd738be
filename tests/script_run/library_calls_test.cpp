/*
 * Builds script text that declares functions of a native test library, calls them from Do
 * statements and compares what comes back. The small text builders are concatenated into one
 * script, with the Library block ahead of the statements that use it. Variables are declared on
 * the runner before Load, because the script names them. Faults of declarations and of bound calls
 * are read from ErrorIds after Load, while faults that need a real call, such as a missing export,
 * appear in NoteIds after Run. Values are read from the runner's variables once the script has
 * ended.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/values/value_type.h"
#include "script/model/script_variable.h"
#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::StatementRunner;

// A library declaration of the test library with the functions given.
std::string Library(const std::string& functions, const char* file = QN_TEST_NATIVE_LIBRARY) {
    // The block ends in a newline, so further blocks or statements can be appended directly, as
    // LibraryTwice does with a second Library.
    return std::string("Library { File(\"") + file + "\")\n" + functions + "}\n";
}

// body takes flags, arguments and a result already written out, in one string, and may be empty.
// Function("f", "qn_add", "") declares f with no arguments and no result. Scripts call the
// function by script, while entry is the name looked up in the library.
std::string Function(const char* script, const char* entry, const std::string& body) {
    return std::string("Function { ScriptName(") + script + ") EntryName(" + entry + ") " + body + " }\n";
}

// Text types get ByReference(TRUE) even when byReference is false, since a text argument declared
// by value is reported as 101/725. So Arg("text", "VarString") is valid as it stands, and a test
// that wants the fault has to write its argument out by hand.
std::string Arg(const char* name, const char* type, bool byReference = false) {
    // Held as a std::string so that == compares characters; between two const char* it would
    // compare addresses.
    const std::string t = type;
    const bool text = t == "String" || t == "VarString";
    return std::string("Argument { Name(") + name + ") Type(" + t + ")" +
           (byReference || text ? " ByReference(TRUE)" : "") + " }";
}

// Text results are declared by reference, as they travel.
std::string Result(const char* type) {
    // Without the added ByReference a text result would be reported as 101/726.
    const std::string t = type;
    return "Result { Type(" + t + ")" + (t == "String" || t == "VarString" ? " ByReference(TRUE)" : "") +
           " }";
}

// Serves types that need more than a basic type id: a Numeric with its decimals or a text of fixed
// length. The start value is given as text and converted on assignment to the variable's own type;
// a null text skips the assignment. The function must return void for ASSERT_TRUE to compile, and
// a failed assertion leaves only this function, so the calling test goes on.
void DeclareTyped(StatementRunner& run, const char* name, XiValueTypeImp* type, const char* text = nullptr) {
    auto variable = XiMake<XiResVariableImp>(XiString(name), XiValueType(type));
    if (text)
        XiValue(variable->GetValueHandle()).AssignValue(XiValue(text));
    ASSERT_TRUE(run.Global()->AddVariable(XiHandle<XiVariableImp>(variable), false));
}

// decimals sets the scale of the stored number: with 2, the value 2.5 is stored as 250, which is
// what GetStoredNumber answers. Each call creates a new type object, which DeclareTyped puts into
// an XiValueType.
XiValueTypeImp* NumericType(int32_t decimals) {
    return new XiValueTypeImp(XiString(), kXiTypeNumeric, decimals);
}

// One export is bound under two script names, with and without StandardCall, so both forms of the
// declaration can be called in a single script.
const std::string kAddFunctions =
    Function("add_std", "qn_add",
             "StandardCall(TRUE) " + Arg("a", "LongInt") + Arg("b", "LongInt") + Result("LongInt")) +
    Function("add_c", "qn_add", Arg("a", "LongInt") + Arg("b", "LongInt") + Result("LongInt"));

// The two calls have different sums, 2 + 3 = 5 and 40 + 2 = 42, so a result that landed in the
// wrong variable would show.
TEST(LibraryCallsTest, AddsWithEitherCallingFlag) {
    StatementRunner run;
    run.Declare("r1", kXiTypeLongInt);
    run.Declare("r2", kXiTypeLongInt);
    ASSERT_TRUE(run.Load((Library(kAddFunctions) + "Do(r1 = add_std{ a(2) b(3) })\n"
                                                   "Do(r2 = add_c{ a(40) b(2) })\n")
                             .c_str()));
    // Load can answer true although errors were reported, as the fault cases further down rely on,
    // so the error list is checked separately.
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "");
    EXPECT_EQ(run.Value("r1").AsLongInt(), 5);
    EXPECT_EQ(run.Value("r2").AsLongInt(), 42);
}

// Each result is assigned to a variable of a matching type, except pi, whose Numeric goes into a
// variable with two decimals, and greeting, whose String goes into a VarString.
TEST(LibraryCallsTest, PassesEveryTypeByValueAndTakesEveryResult) {
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt);
    run.Declare("s", kXiTypeShortInt);
    run.Declare("f", kXiTypeFloat);
    run.Declare("d", kXiTypeDouble);
    run.Declare("b", kXiTypeBoolean);
    // Both texts start as "unchanged" so that a call that assigned nothing would fail its check.
    // This matters most for e, whose expected value is the empty text.
    run.Declare("t", kXiTypeVarString, "unchanged");
    run.Declare("e", kXiTypeVarString, "unchanged");
    // At two decimals 1.25 is stored as 125. The function must receive 1.25 and answer 2.5; handed
    // the stored number, it would answer 250.
    DeclareTyped(run, "n", NumericType(2), "1.25");
    DeclareTyped(run, "pi2", NumericType(2));
    const std::string functions =
        Function("mixed", "qn_mixed",
                 Arg("a", "LongInt") + Arg("d", "Double") + Arg("s", "ShortInt") + Arg("f", "Float") +
                     Arg("flag", "Boolean") + Arg("e", "Double") + Result("LongInt")) +
        Function("neg", "qn_negate16", Arg("v", "ShortInt") + Result("ShortInt")) +
        Function("half", "qn_half", Arg("v", "Float") + Result("Float")) +
        Function("twice", "qn_twice", Arg("v", "Numeric") + Result("Double")) +
        Function("flip", "qn_not", Arg("v", "Boolean") + Result("Boolean")) +
        Function("pi", "qn_pi", Result("Numeric")) + Function("greeting", "qn_greeting", Result("String")) +
        Function("nothing", "qn_null_text", Result("VarString"));
    ASSERT_TRUE(run.Load((Library(functions) + "Do(r = mixed{ a(3) d(4) s(5) f(6) flag(TRUE) e(7) })\n"
                                               "Do(s = neg{ v(1234) })\n"
                                               "Do(f = half{ v(5) })\n"
                                               "Do(d = twice{ v(n) })\n"
                                               "Do(b = flip{ v(FALSE) })\n"
                                               "Do(pi2 = pi{})\n"
                                               "Do(t = greeting{})\n"
                                               "Do(e = nothing{})\n")
                             .c_str()));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "");
    // The terms follow the arguments in order: a 3 * 1000, d 4 * 100, s 5 * 10, f 6, then 5 for
    // the flag and 7 for e, 3468 in all. Integers and floating-point values alternate, so an
    // argument passed in the wrong place changes the sum: a and d exchanged would give 4368.
    EXPECT_EQ(run.Value("r").AsLongInt(), 3000 + 400 + 50 + 6 + 5 + 7);
    EXPECT_EQ(run.Value("s").AsShortInt(), -1234);
    // 2.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(run.Value("f").AsFloat(), 2.5f);
    EXPECT_EQ(run.Value("d").AsDouble(), 2.5); // the Numeric travelled unscaled
    EXPECT_TRUE(run.Value("b").AsBoolean());
    // A Numeric result keeps its fraction until it is scaled into the
    // variable it is assigned to.
    EXPECT_EQ(run.Value("pi2")->GetStoredNumber(), 314);
    EXPECT_STREQ(run.Value("t").AsString().c_str(), "hello");
    // A function that answers no text answers the empty text.
    EXPECT_FALSE(run.Value("e")->IsNull());
    EXPECT_STREQ(run.Value("e").AsString().c_str(), "");
}

TEST(LibraryCallsTest, TextTravelsInABufferOfItsLengthPlusOne) {
    StatementRunner run;
    // The declared length, not the current text, sizes this buffer: 20 + 1 = 21 bytes although
    // "abc" has only 3 characters. Filling all 21 leaves 20 characters, since the last byte
    // becomes the terminator.
    DeclareTyped(run, "fixed", new XiValueTypeImp(XiString(), 20), "abc");
    run.Declare("var", kXiTypeVarString, "abc");
    // A VarString has no fixed length, so its present text counts: "abc" gives 3 + 1 = 4 bytes,
    // and filling 4 leaves "yyy".
    run.Declare("var2", kXiTypeVarString, "abc");
    run.Declare("n", kXiTypeLongInt);
    // Starts at -5 so that the 0 expected from length{} can only come from the call.
    run.Declare("none", kXiTypeLongInt, "-5");
    const std::string functions =
        Function("fill", "qn_fill", Arg("text", "VarString") + Arg("count", "LongInt")) +
        Function("upper", "qn_upper", Arg("text", "VarString") + Result("LongInt")) +
        Function("length", "qn_length", Arg("text", "VarString") + Result("LongInt"));
    // qn_fill writes exactly count bytes and no terminator: a buffer smaller
    // than count would be overrun (the sanitizer would stop the test), and
    // the text ends at the buffer's last byte whatever the function wrote.
    ASSERT_TRUE(run.Load((Library(functions) + "Do(fill{ text(fixed) count(21) })\n"
                                               "Do(n = upper{ text(var) })\n"
                                               "Do(fill{ text(var2) count(4) })\n"
                                               "Do(none = length{})\n")
                             .c_str()));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "");
    EXPECT_STREQ(run.Value("fixed").AsString().c_str(), std::string(20, 'y').c_str());
    EXPECT_STREQ(run.Value("var").AsString().c_str(), "ABC");
    EXPECT_EQ(run.Value("n").AsLongInt(), 3);
    EXPECT_STREQ(run.Value("var2").AsString().c_str(), "yyy");
    // Left out, the text still arrives as a text: the empty one.
    EXPECT_EQ(run.Value("none").AsLongInt(), 0);
}

// Every variable starts with a value different from the one expected, so each check proves that
// something was written back: s goes from 1 to 2, l from 21 to 42, d from 0.25 to 2.5.
TEST(LibraryCallsTest, WritesByReferenceArgumentsBack) {
    StatementRunner run;
    run.Declare("s", kXiTypeShortInt, "1");
    run.Declare("l", kXiTypeLongInt, "21");
    run.Declare("f", kXiTypeFloat, "1.5");
    run.Declare("d", kXiTypeDouble, "0.25");
    run.Declare("b", kXiTypeBoolean, "FALSE");
    DeclareTyped(run, "n", NumericType(2), "0.25");
    run.Declare("x", kXiTypeLongInt, "5");
    run.Declare("r", kXiTypeLongInt);
    // Declares the same export twice, differing only in the type of d. Double and Numeric must
    // both reach the function as the same kind of reference, and only the write-back differs: 2.5
    // is stored as 250 in a Numeric with two decimals.
    auto setAll = [](const char* script, const char* doubleType) {
        return Function(script, "qn_set_all",
                        Arg("s", "ShortInt", true) + Arg("l", "LongInt", true) + Arg("f", "Float", true) +
                            Arg("d", doubleType, true) + Arg("b", "Boolean", true));
    };
    const std::string functions = setAll("set_all", "Double") + setAll("set_numeric", "Numeric") +
                                  Function("bump", "qn_bump", Arg("p", "LongInt", true) + Result("LongInt"));
    // set_numeric receives only d, so its other four by-reference parameters are left out of the
    // call.
    ASSERT_TRUE(run.Load((Library(functions) + "Do(set_all{ s(s) l(l) f(f) d(d) b(b) })\n"
                                               "Do(set_numeric{ d(n) })\n"
                                               "Do(r = bump{ p(x) })\n"
                                               // Left out, the parameter is reset: the caller's
                                               // variable of the last call stays as it is.
                                               "Do(bump{})\n")
                             .c_str()));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "");
    EXPECT_EQ(run.Value("s").AsShortInt(), 2);
    EXPECT_EQ(run.Value("l").AsLongInt(), 42);
    EXPECT_EQ(run.Value("f").AsFloat(), 2.0f);
    EXPECT_EQ(run.Value("d").AsDouble(), 2.5);
    EXPECT_TRUE(run.Value("b").AsBoolean());
    EXPECT_EQ(run.Value("n")->GetStoredNumber(), 250); // scaled by its decimals
    // bump answers through both channels: 99 as its result, and x raised from 5 to 15 through the
    // reference.
    EXPECT_EQ(run.Value("r").AsLongInt(), 99);
    EXPECT_EQ(run.Value("x").AsLongInt(), 15);
}

// Loading reports nothing because the export is looked up only when the function is called. Each
// of the two calls adds its own 101/704, and the run still ends with 0.
TEST(LibraryCallsTest, AMissingExportIsReportedOnEveryCall) {
    StatementRunner run;
    ASSERT_TRUE(run.Load(
        (Library(Function("gone", "qn_no_such_export", Result("LongInt"))) + "Do(gone{})\nDo(gone{})\n")
            .c_str()));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "101/704 101/704");
}

// The first call adds 102/705 for the library and 101/704 for the function; the other two calls
// add only 101/704. Calling two, a different function, shows that the failure is remembered for
// the library as a whole.
TEST(LibraryCallsTest, AnUnloadableLibraryIsReportedOnceAndNeverTriedAgain) {
    StatementRunner run;
    const std::string functions =
        Function("one", "qn_add", Result("LongInt")) + Function("two", "qn_add", Result("LongInt"));
    ASSERT_TRUE(run.Load(
        (Library(functions, "/no/such/folder/libqnnone.so") + "Do(one{})\nDo(two{})\nDo(one{})\n").c_str()));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "102/705 101/704 101/704 101/704");
}

// Faults of declarations and of bound calls, from script text.
struct FaultCase {
    // Used as the test's name, so gtest needs it to be unique and made of letters and digits.
    const char* name;
    std::string script;
    // What ErrorIds must answer after loading; the empty text marks a script that has to load
    // without errors.
    const char* errors;
};

class LibraryFaultsTest : public ::testing::TestWithParam<FaultCase> {};

// The script is loaded but not run, so no export is called and a declaration need not fit the
// entry it names. x, d and fixed are there for the cases whose statements use them.
TEST_P(LibraryFaultsTest, AreReportedWhereTheyAreRead) {
    const FaultCase& c = GetParam();
    StatementRunner run;
    run.Declare("x", kXiTypeLongInt, "1");
    run.Declare("d", kXiTypeDouble, "1");
    DeclareTyped(run, "fixed", new XiValueTypeImp(XiString(), 8), "abc");
    ASSERT_TRUE(run.Load(c.script.c_str()));
    EXPECT_EQ(run.ErrorIds(), c.errors);
}

// Its LongInt reference must be bound to a LongInt variable: the literal 3 gives 101/663 and the
// Double d gives 101/662.
const std::string kBump = Function("bump", "qn_bump", Arg("p", "LongInt", true) + Result("LongInt"));
// Its VarString parameter also accepts a text of fixed length, unlike the strict match of kBump.
const std::string kUpper = Function("upper", "qn_upper", Arg("text", "VarString") + Result("LongInt"));

// TextByValue and TextResultByValue spell out their declarations because Arg and Result would add
// ByReference. LibraryTwice and FunctionNameTaken share 101/701: the first repeats a file with
// different functions, the second repeats a script name for different entries. EntryNameAlone
// leaves out ScriptName and calls the function by its entry name.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryFaultsTest,
    ::testing::Values(
        FaultCase{"DateArgument", Library(Function("f", "qn_add", Arg("when", "Date"))), "101/703"},
        FaultCase{"TextByValue", Library(Function("f", "qn_add", "Argument { Name(t) Type(String) }")),
                  "101/725"},
        FaultCase{"TextResultByValue", Library(Function("f", "qn_add", "Result { Type(String) }")),
                  "101/726"},
        FaultCase{"NoName", Library(Function("f", "qn_add", "Argument { Type(LongInt) }")), "101/702"},
        FaultCase{"SameNameTwice",
                  Library(Function("f", "qn_add", Arg("a", "LongInt") + Arg("a", "LongInt"))), "101/660"},
        FaultCase{"LibraryTwice", Library(Function("f", "qn_add", "")) + Library(Function("g", "qn_add", "")),
                  "101/701"},
        FaultCase{"FunctionNameTaken",
                  Library(Function("f", "qn_add", "") + Function("f", "qn_negate16", "")), "101/701"},
        FaultCase{"ReferenceToALiteral", Library(kBump) + "Do(bump{ p(3) })", "101/663"},
        FaultCase{"ReferenceOfAnotherType", Library(kBump) + "Do(bump{ p(d) })", "101/662"},
        FaultCase{"TextTakesFixedText", Library(kUpper) + "Do(upper{ text(fixed) })", ""},
        FaultCase{"EntryNameAlone",
                  Library("Function { EntryName(qn_add) Argument { Name(a) Type(LongInt) } "
                          "Argument { Name(b) Type(LongInt) } Result { Type(LongInt) } }") +
                      "Do(x = qn_add{ a(1) b(2) })",
                  ""}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// d is skipped between two given arguments, while f, flag and e are missing at the end. A skipped
// argument must still occupy its place, or s would arrive where d belongs.
TEST(LibraryCallsTest, LeftOutAndSkippedArgumentsArriveAsZero) {
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt);
    run.Declare("q", kXiTypeLongInt);
    run.Declare("calls", kXiTypeLongInt);
    const std::string functions =
        Function("mixed", "qn_mixed",
                 Arg("a", "LongInt") + Arg("d", "Double") + Arg("s", "ShortInt") + Arg("f", "Float") +
                     Arg("flag", "Boolean") + Arg("e", "Double") + Result("LongInt")) +
        Function("add", "qn_add", Arg("a", "LongInt") + Arg("b", "LongInt") + Result("LongInt"));
    ASSERT_TRUE(run.Load((Library(functions) + "Do(r = mixed{ a(1) s(3) })\n"
                                               "Do(q = add{ a(8) })\n")
                             .c_str()));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    // a 1 * 1000 plus s 3 * 10, with zero for everything left out.
    EXPECT_EQ(run.Value("r").AsLongInt(), 1030);
    EXPECT_EQ(run.Value("q").AsLongInt(), 8);
}

} // namespace
