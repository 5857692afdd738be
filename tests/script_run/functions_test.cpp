#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/model/action_expression.h"
#include "script/model/action_group.h"
#include "script/model/value_object.h"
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

// A call of a function without a result gives a null flag every time. The
// call's last flag serves again only once no one else holds it: a flag still
// held, and changed by its holder, stays as the holder left it, and a flag
// let go comes back null whatever was done to it.
TEST(FunctionsTest, ACallWithoutAResultGivesANullFlagEveryTime) {
    StatementRunner run;
    run.Declare("k", kXiTypeLongInt, "0");
    ASSERT_TRUE(run.Load("Function { Name(bump) Body { Do(k = k + 1) } }\nDo(bump{ })"));
    ASSERT_EQ(run.ErrorIds(), "");
    XiResAction statement;
    static_cast<XiResActionGroupImp*>(run.Group().Get())->GetStatement(statement, 0);
    ASSERT_TRUE(statement.IsSet());
    ActionExpression* expression = statement->GetCompactForm().expression;
    ASSERT_TRUE(expression && expression->Bound.IsSet());
    const XiExprContext context(run.Global());
    const auto isNullFlag = [](const XiValue& value) {
        return value.IsSet() && value->GetTypeCode() == kXiTypeBoolean && value->IsNull();
    };

    XiValue held;
    expression->Bound->Evaluate(held, context);
    ASSERT_TRUE(isNullFlag(held));
    ASSERT_TRUE(held->StoreBoolean(true));
    XiValue second;
    expression->Bound->Evaluate(second, context);
    EXPECT_TRUE(isNullFlag(second));
    EXPECT_TRUE(held.AsBoolean()) << "the flag a holder keeps changed under it";
    ASSERT_TRUE(second->StoreBoolean(true));
    second.Reset();
    XiValue third;
    expression->Bound->Evaluate(third, context);
    EXPECT_TRUE(isNullFlag(third));
    EXPECT_EQ(run.Value("k").AsLongInt(), 3);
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

namespace {

// Scripts over globals r (LongInt), d (Double) and g (LongInt, 5).
struct Case {
    const char* name;
    const char* script;
    const char* errors; // code/id of reading and binding
    const char* notes;  // code/id of running
    int32_t r;          // r after the run; -1: not checked
};

constexpr const char* kInc = "Function { Name(inc) Argument { Name(x) Type(LongInt) ByReference(TRUE) } "
                             "Body { Do(x = x + 1) } }\n";
constexpr const char* kIncDouble =
    "Function { Name(incd) Argument { Name(x) Type(Double) ByReference(TRUE) } "
    "Body { Do(x = x + 1) } }\n"
    "Function { Name(half) Argument { Name(x) Type(Double) } Result { Type(Double) } "
    "Body { Return(x / 2) } }\n";
constexpr const char* kDefault = "Function { Name(plus) Argument { Name(a) Type(LongInt) } "
                                 "Argument { Name(b) Type(LongInt) Default(10) } Result { Type(LongInt) } "
                                 "Body { Return(a + b) } }\n";

class FunctionCasesTest : public ::testing::TestWithParam<Case> {};

TEST_P(FunctionCasesTest, RunsAndReports) {
    const Case& c = GetParam();
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt, "0");
    run.Declare("d", kXiTypeDouble, "0");
    run.Declare("g", kXiTypeLongInt, "5");
    ASSERT_TRUE(run.Load(c.script));
    EXPECT_EQ(run.ErrorIds(), c.errors);
    run.Run();
    EXPECT_EQ(run.NoteIds(), c.notes);
    if (c.r != -1) {
        EXPECT_EQ(run.Value("r").AsLongInt(), c.r);
    }
}

const Case kCases[] = {
    {"ByReferenceReachesTheCaller", "%INC Do(inc{ x(g) }) Do(inc{ x(g) }) Do(r = g)", "", "", 7},
    {"ALiteralByReferenceReports663", "%INC Do(inc{ x(1) })", "101/663", "", -1},
    {"ALongIntByReferenceToADoubleReports662", "%DBL Do(incd{ x(g) })", "101/662", "", -1},
    {"ALongIntByValueToADoubleIsAccepted", "%DBL Do(r = half{ x(g) } * 2)", "", "", 5},
    {"DefaultsApplyOnEveryCall",
     "%DEF Do(r = plus{ a(1) }) Do(r = r + plus{ a(2) b(3) }) Do(r = r + plus{ a(1) })", "", "", 27},
    {"ADuplicateArgumentReports660",
     "Function { Name(f) Argument { Name(a) Type(LongInt) } Argument { Name(a) Type(LongInt) } Body { } }",
     "101/660", "", -1},
    {"AnUnknownCallArgumentReports643", "%DEF Do(r = plus{ a(1) c(2) })", "101/643", "", -1},
    {"AnUnknownNameEndsIn642", "Do(r = nosuch{ a(1) })", "101/642", "", -1},
    // An argument without a type is reported and not declared: the body
    // cannot name it, and a call that passes it runs no body.
    {"AnUntypedByReferenceArgumentReports703AndTheCallRunsNoBody",
     "Function { Name(acc) Argument { Name(x) ByReference(TRUE) } Argument { Name(n) Type(LongInt) } "
     "Result { Type(LongInt) } Body { Do(g = 9) Return(x + n) } }\nDo(r = acc{ x(g) n(0) }) Do(r = r + g)",
     "101/703 101/644", "", 5},
    {"AMissingReturnReports707",
     "Function { Name(f) Result { Type(LongInt) } Body { Do(g = 1) } }\nDo(r = f{ })", "", "106/707", -1},
    // A recursive call keeps the body built for its frame only while the
    // by-reference object has the class the body was bound for: when an A
    // comes, each deeper frame builds its body again and reports the member
    // of B; when a B comes back, the member is found again.
    {"ARecursiveBodyIsBuiltAgainForAnotherClassByReference",
     "Class { Name(A) Variable { Name(a) Type(LongInt) } Constructor { Body { Do(a = 1) } } }\n"
     "Class { Name(B) Base(A) Variable { Name(b) Type(LongInt) } Constructor { Body { Do(b = 7) } } }\n"
     "Function { Name(walk) Argument { Name(o) Class(A) ByReference(TRUE) } Argument { Name(k) Type(LongInt) } "
     "Result { Type(LongInt) } Body { If { Condition(k < 1) Then { Return(o.b) } } "
     "Return(walk{ o(o) k(k - 1) } + k) } }\n"
     "Variable { Name(x) New(B{ }) }\nVariable { Name(y) New(A{ }) }\n"
     "Do(r = walk{ o(x) k(2) } * 100) Do(r = r + walk{ o(y) k(2) }) Do(r = r * 100 + walk{ o(x) k(2) })",
     "101/654", "106/654 106/654", 100310},
};

std::string Expand(const char* script) {
    std::string s = script;
    const std::pair<const char*, const char*> macros[] = {
        {"%INC", kInc}, {"%DBL", kIncDouble}, {"%DEF", kDefault}};
    for (const auto& [key, text] : macros) {
        const size_t at = s.find(key);
        if (at != std::string::npos)
            s.replace(at, std::strlen(key), text);
    }
    return s;
}

std::vector<Case> ExpandedCases() {
    static std::vector<std::string> texts;
    std::vector<Case> out;
    texts.reserve(std::size(kCases));
    for (const Case& c : kCases) {
        texts.push_back(Expand(c.script));
        Case copy = c;
        copy.script = texts.back().c_str();
        out.push_back(copy);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Calls, FunctionCasesTest, ::testing::ValuesIn(ExpandedCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

constexpr const char* kShapes =
    "Class { Name(Base) Variable { Name(m) Type(LongInt) } Constructor { Body { Do(m = 1) } } "
    "Method { Name(f) Result { Type(LongInt) } Body { Return(10) } } "
    "Method { Name(g) Result { Type(LongInt) } Body { Return(f{ }) } } }\n"
    "Class { Name(Derived) Base(Base) Constructor { Body { Do(m = m + 1) } } "
    "Method { Name(f) Result { Type(LongInt) } Body { Return(20) } } "
    "Method { Name(h) Result { Type(LongInt) } Body { Return(Base::f{ }) } } }\n";

// Runs the classes and then the loop, which adds to r (starting at 0, with
// a counter i): it must run without a fault or a note and leave r.
void ExpectLoopSum(const char* classes, const char* loop, int32_t r) {
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt, "0");
    run.Declare("i", kXiTypeLongInt, "0");
    ASSERT_TRUE(run.Load((std::string(classes) + loop).c_str()));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "");
    EXPECT_EQ(run.Value("r").AsLongInt(), r);
}

TEST(ClassesTest, ConstructorsRunBaseFirstAndCallsDispatchDynamically) {
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt, "0");
    run.Declare("q", kXiTypeLongInt, "0");
    run.Declare("b", kXiTypeLongInt, "0");
    ASSERT_TRUE(run.Load((std::string(kShapes) + "Variable { Name(o) New(Derived{ }) }\n"
                                                 "Do(r = o.g{ }) Do(q = o.m) Do(b = o.h{ })")
                             .c_str()));
    EXPECT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "");
    EXPECT_EQ(run.Value("r").AsLongInt(), 20); // g of Base calls the Derived f
    EXPECT_EQ(run.Value("q").AsLongInt(), 2);  // Base's constructor, then Derived's
    EXPECT_EQ(run.Value("b").AsLongInt(), 10); // Base::f calls the base version
}

// One member access in the script meets objects whose members stand in
// other places (a derived class's own members come first), and objects made
// anew where freed ones stood: each read is the member of the object read.
TEST(ClassesTest, OneMemberAccessReadsTheMemberOfEachObjectItMeets) {
    constexpr const char* kClasses =
        "Class { Name(A) Variable { Name(a) Type(LongInt) } Variable { Name(m) Type(LongInt) } "
        "Constructor { Body { Do(a = 1000) Do(m = 1) } } }\n"
        "Class { Name(B) Base(A) Variable { Name(w) Type(LongInt) } Constructor { Body { Do(w = 100000) Do(m = 2) } } "
        "}\n"
        "Function { Name(get) Argument { Name(o) Class(A) } Result { Type(LongInt) } Body { Return(o.m) } }\n"
        "Variable { Name(x) New(A{ }) }\nVariable { Name(y) New(B{ }) }\n";
    const struct {
        const char* name;
        const char* loop; // adds get{ } of ten objects to r
        int32_t r;
    } rows[] = {
        {"TwoClassesInTurns",
         "Do(i = 0) While { Break(i >= 10) If { Condition(i % 2 == 0) Then { Do(r = r + get{ o(x) }) } "
         "Else { Do(r = r + get{ o(y) }) } } Do(i++) }",
         15},
        {"ObjectsMadeAnewInTurns",
         "Do(i = 0) While { Break(i >= 10) If { Condition(i % 2 == 0) Then { Variable { Name(p) New(A{ }) } "
         "Do(r = r + get{ o(p) }) } Else { Variable { Name(q) New(B{ }) } Do(r = r + get{ o(q) }) } } Do(i++) }",
         15},
        {"AMemberChangedBetweenReads",
         "Do(i = 0) While { Break(i >= 10) Do(x.m = i) Do(r = r + get{ o(x) }) Do(i++) }", 45},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectLoopSum(kClasses, row.loop, row.r);
    }
}

// One method call in the script meets objects of a class with the method,
// of one that overrides it, of one that inherits it, and objects made anew:
// each call runs the method of the object it meets.
TEST(ClassesTest, OneMethodCallRunsTheMethodOfEachObjectItMeets) {
    constexpr const char* kClasses =
        "Class { Name(A) Variable { Name(m) Type(LongInt) } Constructor { Body { Do(m = 1) } } "
        "Method { Name(f) Result { Type(LongInt) } Body { Return(m) } } }\n"
        "Class { Name(B) Base(A) Constructor { Body { Do(m = 2) } } "
        "Method { Name(f) Result { Type(LongInt) } Body { Return(200) } } }\n"
        "Class { Name(C) Base(A) Constructor { Body { Do(m = 3) } } }\n"
        "Function { Name(call) Argument { Name(o) Class(A) ByReference(TRUE) } Result { Type(LongInt) } "
        "Body { Return(o.f{ }) } }\n"
        "Variable { Name(x) New(A{ }) }\nVariable { Name(y) New(B{ }) }\nVariable { Name(z) New(C{ }) }\n";
    const struct {
        const char* name;
        const char* loop; // adds call{ } of nine objects to r
        int32_t r;
    } rows[] = {
        {"ThreeClassesInTurns",
         "Do(i = 0) While { Break(i >= 9) If { Condition(i % 3 == 0) Then { Do(r = r + call{ o(x) }) } } "
         "If { Condition(i % 3 == 1) Then { Do(r = r + call{ o(y) }) } } "
         "If { Condition(i % 3 == 2) Then { Do(r = r + call{ o(z) }) } } Do(i++) }",
         612},
        {"OneClassThenAnother",
         "Do(i = 0) While { Break(i >= 9) If { Condition(i < 4) Then { Do(r = r + call{ o(y) }) } "
         "Else { Do(r = r + call{ o(x) }) } } Do(i++) }",
         805},
        {"ObjectsMadeAnewInTurns",
         "Do(i = 0) While { Break(i >= 9) If { Condition(i % 2 == 0) Then { Variable { Name(p) New(B{ }) } "
         "Do(r = r + call{ o(p) }) } Else { Variable { Name(q) New(C{ }) } Do(r = r + call{ o(q) }) } } "
         "Do(i++) }",
         1012},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectLoopSum(kClasses, row.loop, row.r);
    }
}

// A method of a derived class names the members its base classes declare
// as it names its own: read, set, through two levels, hidden by a local of
// the same name, and ahead of a global of that name.
TEST(ClassesTest, DerivedMethodsReachInheritedMembers) {
    constexpr const char* kClasses =
        "Class { Name(A) Variable { Name(m) Type(LongInt) } Constructor { Body { Do(m = 7) } } }\n"
        "Class { Name(B) Base(A) Variable { Name(b) Type(LongInt) } Constructor { Body { Do(b = 2) } } "
        "Method { Name(read) Result { Type(LongInt) } Body { Return(m * 100 + b) } } "
        "Method { Name(set) Argument { Name(x) Type(LongInt) } Body { Do(m = x) } } "
        "Method { Name(hidden) Result { Type(LongInt) } Body { Variable { Name(m) Type(LongInt) } Do(m = 5) "
        "Return(m) } } }\n"
        "Class { Name(C) Base(B) Constructor { Body { } } Method { Name(twice) Result { Type(LongInt) } Body "
        "{ Return(m + m + b) } } }\n";
    const struct {
        const char* name;
        const char* run;
        int32_t r;
    } rows[] = {
        {"ReadsTheBaseMember", "Variable { Name(o) New(B{ }) } Do(r = o.read{ })", 702},
        {"SetsTheBaseMember", "Variable { Name(o) New(B{ }) } Do(o.set{ x(9) }) Do(r = o.m)", 9},
        {"TwoLevelsDown", "Variable { Name(o) New(C{ }) } Do(o.set{ x(4) }) Do(r = o.twice{ })", 10},
        {"ALocalHidesTheMember", "Variable { Name(o) New(B{ }) } Do(r = o.hidden{ } * 10 + o.m)", 57},
        {"AheadOfAGlobal", "Variable { Name(o) New(B{ }) } Do(m = 1) Do(r = o.read{ } + m)", 703},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StatementRunner run;
        run.Declare("r", kXiTypeLongInt, "0");
        run.Declare("m", kXiTypeLongInt, "0");
        ASSERT_TRUE(run.Load((std::string(kClasses) + row.run).c_str()));
        EXPECT_EQ(run.ErrorIds(), "");
        EXPECT_EQ(run.Run(), 0);
        EXPECT_EQ(run.NoteIds(), "");
        EXPECT_EQ(run.Value("r").AsLongInt(), row.r);
    }
}

TEST(ClassesTest, DefinitionFaultsAreReported) {
    struct Row {
        const char* script;
        const char* errors;
    } rows[] = {
        {"Class { Name(A) Variable { Name(m) Type(LongInt) } }\n"
         "Class { Name(B) Base(A) Variable { Name(m) Type(LongInt) } }",
         "101/635"},
        {"Class { Name(P) Constructor { Argument { Name(other) Class(P) } Body { } } }", "101/762"},
        {"Class { Name(P) Constructor { Body { } } Method { Name(f) Result { Class(P) } Body { Return(1) } } "
         "}",
         "101/765"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        StatementRunner run;
        ASSERT_TRUE(run.Load(row.script));
        EXPECT_EQ(run.ErrorIds(), row.errors);
    }
}

} // namespace

namespace {

// A global o of class N whose member next can point back at o.
XiResValueObjectImp* LoadNode(StatementRunner& run) {
    run.Declare("g", kXiTypeLongInt, "0");
    EXPECT_TRUE(run.Load("Class { Name(N) Variable { Name(next) Class(N) } Constructor { Body { } } "
                         "Destructor { Body { Do(g = g + 1) } } }\n"
                         "Variable { Name(o) New(N{ }) }\nVariable { Name(p) New(N{ }) }"));
    EXPECT_EQ(run.ErrorIds(), "");
    XiResVariableContext local;
    run.Group()->GetLocalContext(local);
    local->InitialiseVariables();
    XiHandle<XiVariableImp> o;
    local->LookupVariable(o, XiString("o"));
    return static_cast<XiResValueObjectImp*>(o->GetValueHandle()->GetObject().Get());
}

void Link(XiResValueObjectImp* from, XiResValueObjectImp* to) {
    XiHandle<XiVariableImp> next;
    from->LookupMember(next, XiString("next"));
    next->GetValueHandle()->SetObject(XiHandle<XiValueObjectImp>(to));
    to->SetScriptRefs(to->GetScriptRefs() + 1);
}

TEST(ValueObjectsTest, AnObjectThatRefersToItselfIsDestroyedOnceWhenReleased) {
    StatementRunner run;
    XiResValueObjectImp* o = LoadNode(run);
    const XiHandle<XiValueObjectImp> keep(o);
    Link(o, o);
    ASSERT_EQ(o->GetScriptRefs(), 2);
    o->ReleaseScriptReference();
    EXPECT_EQ(run.Value("g").AsLongInt(), 1);
    EXPECT_TRUE(o->IsDestroyed());
    XiHandle<XiVariableImp> next;
    o->LookupMember(next, XiString("next"));
    EXPECT_FALSE(next->GetValueHandle()->IsInitialised()); // fresh members
}

TEST(ValueObjectsTest, APairReferringToEachOtherHeldFromOutsideSurvives) {
    StatementRunner run;
    XiResValueObjectImp* o = LoadNode(run);
    const XiHandle<XiValueObjectImp> keep(o);
    auto other = XiMake<XiResValueObjectImp>(o->GetClassPointer());
    other->SetScriptRefs(1); // held by an outside variable
    Link(o, other.Get());
    Link(other.Get(), o);
    other->ReleaseScriptReference(); // the outside variable lets go: o still holds it
    EXPECT_EQ(run.Value("g").AsLongInt(), 0);
    EXPECT_FALSE(other->IsDestroyed());
    EXPECT_EQ(other->GetScriptRefs(), 1);
}

} // namespace

namespace {

TEST(ClassesTest, ArraysOfObjectsAreBuiltThroughTheirConstructorCall) {
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt, "0");
    run.Declare("q", kXiTypeLongInt, "0");
    run.Declare("g", kXiTypeLongInt, "0");
    run.Declare("d", kXiTypeLongInt, "0");
    run.Declare("made", kXiTypeLongInt, "0");
    run.Declare("gone", kXiTypeLongInt, "0");
    ASSERT_TRUE(
        run.Load("Class { Name(Item) Variable { Name(v) Type(LongInt) }\n"
                 " Constructor { Argument { Name(n) Type(LongInt) } Body { Do(v = n) Do(g = g + 1) } }\n"
                 " Destructor { Body { Do(d = d + 1) } } }\n"
                 "Variable { Name(arr) New(Item{ n(5) }) Dimension(3) }\n"
                 "Do(r = arr[0].v + arr[2].v) Do(made = g)\n"
                 "ArraySizeChange { Array(arr) Size(5) } Do(q = arr[4].v) Do(g = g * 10)\n"
                 "ArraySizeChange { Array(arr) Size(2) } Do(gone = d)"));
    ASSERT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "");
    EXPECT_EQ(run.Value("r").AsLongInt(), 10);   // each element ran the constructor with n = 5
    EXPECT_EQ(run.Value("made").AsLongInt(), 3); // once per element
    EXPECT_EQ(run.Value("q").AsLongInt(), 5);    // grown elements are constructed too
    EXPECT_EQ(run.Value("g").AsLongInt(), 50);   // 5 constructions in all
    EXPECT_EQ(run.Value("gone").AsLongInt(), 3); // shrinking to 2 destroys three
    EXPECT_EQ(run.Value("d").AsLongInt(), 5);    // the group's end releases the other two
}

} // namespace
