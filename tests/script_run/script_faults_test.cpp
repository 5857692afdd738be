#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/date_time.h"
#include "core/defs/call_node.h"
#include "core/error.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_variable.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/values/value_type.h"
#include "project/project.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "script/model/expr_parser.h"
#include "script/model/function_argument.h"
#include "script/model/variable_context.h"
#include "script/reader/string_stream.h"
#include "tests/script/model/model_test_support.h"
#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::IdsOf;
using scriptrun::SinkCapture;
using scriptrun::StatementRunner;

constexpr const char* kInc = "Function { Name(inc) Argument { Name(x) Type(LongInt) ByReference(TRUE) } "
                             "Body { Do(x = x + 1) } }\n";
constexpr const char* kPoint =
    "Class { Name(P) Variable { Name(m) Type(LongInt) } Constructor { Body { Do(m = 7) } }\n"
    " Method { Name(f) Argument { Name(x) Type(LongInt) } Result { Type(LongInt) } Body { Return(m + x) } } "
    "}\n"
    "Variable { Name(o) New(P{ }) }\n";

std::string Signs(int count) {
    std::string signs;
    for (int i = 0; i < count; ++i)
        signs += "- ";
    return signs;
}

// Scripts over globals r (LongInt, 0) and the dates far (2147483647-12-31)
// and near (2024-01-01).
struct Row {
    const char* name;
    std::string script;
    const char* errors; // code/id of reading and binding
    const char* notes;  // code/id of running
    const char* sink;   // what reaches the process-wide receiver while the script runs (a
                        // note reaches it twice: from the note group and its record)
    int32_t r;          // r after the run
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

XiValue DateValue(int32_t year, int32_t month, int32_t day) {
    return XiValue(XiDateTime(new XiDateTimeImp(year, month, day, -1, -1, -1, -1)));
}

std::vector<Row> Rows() {
    return {
        // One report at the literal, none again when the call runs.
        {"ALiteralByReferenceIsReportedOnce", std::string(kInc) + "Do(inc{ x(1) })", "101/663", "", "", 0},
        // The blank after the dot stays in the name; resolving passes over it.
        {"ABlankAfterTheDotKeepsTheDottedName", std::string(kPoint) + "Do(r = o. m)", "", "", "", 7},
        {"ABlankAfterTheDotOfACall", std::string(kPoint) + "Do(r = o. f{ x(1) })", "", "", "", 8},
        // An Integer property's value is folded; a string of that length
        // keeps three characters.
        {"ARowOfSignsOnAnIntegerPropertyFolds",
         "Variable { Name(s) Type(String) Length(" + Signs(10000) +
             "3) }\n"
             "Do(s = \"abcdef\") Do(r = s == \"abc\")",
         "", "", "", 1},
        // The days between the two do not fit a LongInt: refused, r unchanged.
        {"DatesTooFarApartAreRefused", "Do(r = far - near)", "", "106/9006", "1/9006 106/9006 106/9006", 0},
        {"DatesApartGiveTheirDays", "Do(r = near - (near - 3))", "", "", "", 3},
    };
}

class ScriptFaultsTest : public ::testing::TestWithParam<Row> {};

TEST_P(ScriptFaultsTest, RunsAndReports) {
    const Row& row = GetParam();
    StatementRunner run;
    run.Declare("r", kXiTypeLongInt, "0");
    run.Declare("far", kXiTypeDate);
    run.Declare("near", kXiTypeDate);
    XiValue(run.Value("far")).AssignValue(DateValue(2147483647, 12, 31));
    XiValue(run.Value("near")).AssignValue(DateValue(2024, 1, 1));
    ASSERT_TRUE(run.Load(row.script.c_str()));
    EXPECT_EQ(run.ErrorIds(), row.errors);
    std::string sink;
    {
        SinkCapture capture;
        run.Run();
        sink = capture.Ids();
    }
    EXPECT_EQ(run.NoteIds(), row.notes);
    EXPECT_EQ(sink, row.sink);
    EXPECT_EQ(run.Value("r").AsLongInt(), row.r);
}

INSTANTIATE_TEST_SUITE_P(Faults, ScriptFaultsTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// A variable node that counts its evaluations, its copies into the same
// counter, and that gives no value when told so.
class CountingNode : public XiExprVariableImp {
public:
    CountingNode(const XiHandle<XiVariableImp>& variable, std::shared_ptr<int> count, bool empty)
        : XiExprVariableImp(variable, kPlain), variable_(variable), count_(std::move(count)), empty_(empty) {}
    // Not of the base's pool: the node is larger.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }

    void Evaluate(XiValue& out, const XiExprContext& context) override {
        ++*count_;
        if (empty_)
            out.Reset();
        else
            XiExprVariableImp::Evaluate(out, context);
    }
    void Clone(XiExpr& out) const override { out = XiExpr(new CountingNode(variable_, count_, empty_)); }

private:
    XiHandle<XiVariableImp> variable_;
    std::shared_ptr<int> count_;
    bool empty_;
};

XiExpr ReadExpression(const char* text) {
    auto stream = XiMake<XiResStringStreamImp>(XiString(text), XiMake<XiErrorImp>());
    XiExpr out;
    if (stream->NextToken())
        stream->BuildExpression(out, XiResScope(), false, true, XiString());
    return out;
}

// The argument's expression of a call read from text replaced.
void ReplaceArgument(const XiExpr& call, const char* name, const XiExpr& expression) {
    const XiResNode& node = static_cast<XiExprGenericFunctionImp*>(call.Get())->GetCallNode();
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        XiResNode child;
        node->GetChild(child, i);
        if (std::strcmp(child->GetProperty()->GetName().c_str(), name) == 0)
            child->SetExpression(expression);
    }
}

// A method call on o (class P) read through a counting node, run in the
// script's scope; the value of the call.
class MethodCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.Declare("r", kXiTypeLongInt, "0");
        ASSERT_TRUE(
            run.Load((std::string(kPoint) +
                      "Class { Name(Q) Constructor { Body { } }\n"
                      " Method { Name(g) Argument { Name(x) Type(LongInt) } Argument { Name(y) Class(Nope) }"
                      " Body { Do(r = 5) } } }\n"
                      "Variable { Name(q) New(Q{ }) }\n")
                         .c_str()));
        run.Group()->GetLocalContext(local);
        local->InitialiseVariables();
    }
    XiHandle<XiVariableImp> Variable(const char* name) {
        XiHandle<XiVariableImp> variable;
        local->LookupVariable(variable, XiString(name));
        if (variable.IsEmpty())
            run.Global()->LookupVariable(variable, XiString(name));
        return variable;
    }
    XiValue Call(const char* object, const char* text, std::shared_ptr<int> count,
                 const std::function<void(const XiExpr&)>& adjust = nullptr) {
        XiExpr call = ReadExpression(text);
        if (adjust)
            adjust(call);
        XiExpr member(
            new XiExprBinaryImp(kXiOpMember, XiExpr(new CountingNode(Variable(object), count, false)), call));
        auto parser = XiMake<XiResExprParserImp>(XiResScope(local), false);
        XiExpr bound;
        member->Bind(bound, XiExprParser(parser));
        EXPECT_EQ(parser->GetErrors()->GetCode(), 0) << parser->GetErrors()->GetMessage().c_str();
        local->GetErrors()->Clear();
        XiValue value;
        bound->Evaluate(value, XiExprContext(local));
        return value;
    }

    StatementRunner run;
    XiResVariableContext local;
};

TEST_F(MethodCallTest, TheObjectIsEvaluatedOnce) {
    auto count = std::make_shared<int>(0);
    const XiValue value = Call("o", "f{ x(1) }", count);
    ASSERT_TRUE(value.IsSet());
    EXPECT_EQ(value.AsLongInt(), 8);
    EXPECT_EQ(*count, 1);
}

// An argument without a value, then one that cannot be passed (its class is
// unknown): the first failure decides, and a missing value is reported.
TEST_F(MethodCallTest, TheFirstFailureDecides) {
    auto count = std::make_shared<int>(0);
    auto empty = std::make_shared<int>(0);
    (void)Call("q", "g{ x(0) y(o) }", count, [&](const XiExpr& call) {
        ReplaceArgument(call, "x", XiExpr(new CountingNode(Variable("r"), empty, true)));
    });
    EXPECT_EQ(*empty, 1);
    EXPECT_EQ(local->GetErrors()->GetCode(), kXiErrRunTime);
    EXPECT_NE(std::strstr(local->GetErrors()->GetMessage().c_str(), "#766"), nullptr)
        << local->GetErrors()->GetMessage().c_str();
    EXPECT_EQ(run.Value("r").AsLongInt(), 0); // the method did not run
}

// An argument whose variable could not be declared, with a type and no
// class name left to resolve, names no class to the call.
TEST(ArgumentTest, AnEmptyClassNameIsReportedWhateverTheType) {
    StatementRunner run; // the test strings
    auto context = XiMake<XiResVariableContextImp>();
    struct Case {
        const char* name;
        XiValueType type;
    } cases[] = {{"typed", XiMake<XiValueTypeImp>(kXiTypeLongInt)}, {"untyped", XiValueType()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context->GetErrors()->Clear();
        auto argument = XiMake<XiResArgumentImp>(XiString("a"), c.type, nullptr, false, true);
        argument->ResolveClassName(XiResVariableContext(context));
        EXPECT_EQ(context->GetErrors()->GetCode(), 1);
        EXPECT_NE(std::strstr(context->GetErrors()->GetMessage().c_str(), "#657"), nullptr);
    }
}

// Processor time this thread has used, in seconds: unlike the wall clock it
// does not grow while other programs of a loaded machine hold the cores.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Processor time of this thread for one read of the script, in seconds.
double SecondsToRead(const std::string& script) {
    StatementRunner run;
    const double start = ThreadSeconds();
    EXPECT_TRUE(run.Load(script.c_str()));
    const double spent = ThreadSeconds() - start;
    EXPECT_EQ(run.ErrorIds(), "");
    return spent;
}

// Folding a row of signs on a property that is not an expression takes
// each sign once: twice the signs take about twice the time. The two sizes
// are read in turns and each keeps its best round.
TEST(FoldingTest, ARowOfSignsFoldsInLinearTime) {
    auto script = [](int signs) { return "Variable { Name(s) Type(String) Length(" + Signs(signs) + "3) }"; };
    const std::string short_row = script(10000);
    const std::string long_row = script(20000);
    double ten = 1e9, twenty = 1e9;
    for (int round = 0; round < 4; ++round) {
        ten = std::min(ten, SecondsToRead(short_row));
        twenty = std::min(twenty, SecondsToRead(long_row));
    }
    EXPECT_LT(twenty, 2.5 * ten) << ten << " s for 10000 signs, " << twenty << " s for 20000";
}

// Beyond the bound of an expression's operators the text is refused with
// its report, quickly and without exhausting the stack. The time is the
// thread's own: a read that is quadratic in the row's length needs many
// times the bound whatever the load, a sound one a fraction of it.
TEST(FoldingTest, AVeryLongRowOfSignsIsRefusedQuickly) {
    StatementRunner run;
    const double start = ThreadSeconds();
    EXPECT_TRUE(run.Load(("Variable { Name(s) Type(String) Length(" + Signs(300000) + "3) }").c_str()));
    const double spent = ThreadSeconds() - start;
    EXPECT_EQ(run.ErrorIds().rfind("101/9002", 0), 0u) << run.ErrorIds();
    EXPECT_LT(spent, 3.0);
}

} // namespace

namespace {

namespace fs = std::filesystem;

// The words of the definition language and a message, as a project's
// strings give them.
const char* const kProjectStrings = R"(String { Id( 500 ) Text( "Property" ) }
String { Id( 501 ) Text( "Name" ) }
String { Id( 502 ) Text( "Id" ) }
String { Id( 503 ) Text( "Type" ) }
String { Id( 504 ) Text( "Repeatable" ) }
String { Id( 505 ) Text( "Include" ) }
String { Id( 509 ) Text( "Composite" ) }
String { Id( 521 ) Text( "Expression" ) }
String { Id( 522 ) Text( "Version" ) }
)";

// Statements and built-ins of the project's own definition: "Actions" is
// what scripts call, a Script resource holds statements.
const char* const kProjectDefinitions = R"(Version( "1" )
Property { Name( Actions ) Id( 9000 ) Type( Composite )
  Property { Name( Do ) Id( 1002 ) Type( Expression ) Repeatable( True ) }
  Property { Name( StringLength ) Id( 1063 ) Type( Expression ) Repeatable( True ) }
  Property { Name( Power ) Id( 1067 ) Type( Composite ) Repeatable( True )
    Property { Name( Base ) Id( 1068 ) Type( Expression ) }
    Property { Name( Exponent ) Id( 1069 ) Type( Expression ) } }
  Property { Name( Substring ) Id( 1033 ) Type( Composite ) Repeatable( True )
    Property { Name( Text ) Id( 1007 ) Type( Expression ) }
    Property { Name( From ) Id( 1031 ) Type( Expression ) }
    Property { Name( To ) Id( 1032 ) Type( Expression ) } }
}
Property { Name( Script ) Id( 9001 ) Type( Composite ) Include( Actions ) }
)";

// A script project in a temporary folder whose resource Main is the script.
class ProjectScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qn_project_script_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ClearStringTable();
        scriptrun::RegisterStatements();
    }
    void TearDown() override {
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        ClearStringTable();
        fs::remove_all(dir_);
    }
    void Write(const char* name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    // Opens the project, runs Main in its scope; the value of r after it.
    XiValue Run(const std::string& script) {
        Write("strings.qnr", kProjectStrings);
        Write("defs.qnr", kProjectDefinitions);
        Write("main.qns", script);
        Write("app.qnp",
              "StringResource { Name( Texts ) FileName( \"strings.qnr\" ) ResourceType( Strings ) }\n"
              "ScriptDefinition( \"defs.qnr\" )\n"
              "Resource { Name( Main ) FileName( \"main.qns\" ) ResourceType( Script ) }\n");
        auto errors = XiMake<XiErrorGroupImp>(0);
        XiResProject project(new XiResProjectImp(XiString((dir_ / "app.qnp").c_str()), XiError(errors),
                                                 XiString(), XiString(), XiResVariableContext(), 0, 1, 0));
        EXPECT_EQ(IdsOf(errors), "");
        const XiResVariableContext& scope = project->GetVariableContext();
        EXPECT_TRUE(scope->AddVariable(modeltest::Declared("r", kXiTypeVarString), false));
        XiResource reader;
        project->GetResource(reader, XiString("Main"), 0, XiString(), 0);
        if (reader.IsEmpty())
            return XiValue();
        XiResAction group;
        MakeGroupAction(group, *reader, scope);
        EXPECT_EQ(IdsOf(errors), "");
        if (group.IsEmpty())
            return XiValue();
        group->Bind(scope);
        EXPECT_EQ(IdsOf(errors), "");
        group->Execute(scope, XiValue());
        XiHandle<XiVariableImp> r;
        scope->LookupVariable(r, XiString("r"));
        return r->GetValueHandle();
    }

    fs::path dir_;
};

TEST_F(ProjectScriptTest, BuiltInsAreCalledInsideExpressions) {
    struct Case {
        const char* script;
        const char* r;
    } cases[] = {
        {"Do( r = StringLength( \"abcd\" ) * 10 )", "40"},
        {"Do( r = Power{ Base( 2 ) Exponent( 3 ) } + 1 )", "9.000000"},
        {"Do( r = Substring{ Text( \"abcdef\" ) From( 1 ) To( 3 ) } + \"!\" )", "bcd!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const XiValue r = Run(c.script);
        ASSERT_TRUE(r.IsSet());
        EXPECT_STREQ(r.AsString().c_str(), c.r);
    }
}

} // namespace
