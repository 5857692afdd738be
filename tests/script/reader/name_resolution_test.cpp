/*
 * Checks how names in script text are bound to variables, members and array elements, and what the
 * bound trees do when they run. Text goes through Bound, which reads and binds it in a scope; the
 * tests then compare the tree's shape with Tree, the messages with Codes, or the outcome after
 * Run. Binding reports to the fixture's errors, while the test of a store that fails at run time
 * reads the scope's own errors. SetUp builds a new global scope for each test, so what one test
 * stores is not seen by the next.
 */
#include "script_test_util.h"

#include "core/expr/expr_convert.h"
#include "core/expr/expr_variable.h"
#include "script/reader/text_source_value.h"
#include "script/model/action_expression.h"
#include "script/model/expr_parser.h"
#include "tests/script/model/model_test_support.h"

namespace {

using modeltest::Declared;
using modeltest::TestScriptClass;
using script_test::ScriptTest;
using script_test::Tree;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Scripts over a global scope holding a LongInt x, a Point object o (member
// m) and an array arr of five LongInt.
class NameResolutionTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        point = XiMake<TestScriptClass>("Point");
        // m is declared before objects of the class are made: an object lacks members that its
        // class gained later, which the test with the member late relies on.
        point->AddMember("m", kXiTypeLongInt);
        global = XiMake<XiResVariableContextImp>();
        Add(global, Declared("x", kXiTypeLongInt, "4"));
        Add(global, XiMake<XiResVariableImp>(XiString("o"), modeltest::ObjectType(point.Get())));
        XiValueType array(new XiValueTypeImp(XiString(), kXiTypeArray, 0));
        // Length and element type are set on the type before the variable is made from it.
        array->SetLength(5);
        array->SetElementType(XiMake<XiValueTypeImp>(kXiTypeLongInt));
        Add(global, XiMake<XiResVariableImp>(XiString("arr"), array));
    }

    // ASSERT_TRUE can stand only in a function returning void, and on failure it leaves Add alone:
    // the calling test goes on.
    static void Add(const XiResVariableContext& scope, const XiHandle<XiVariableImp>& variable) {
        ASSERT_TRUE(scope->AddVariable(variable, false));
    }

    // The text read and bound in the scope as an action argument is.
    XiExpr Bound(const char* text, const XiResVariableContext& scope) {
        XiResTextSource source(XiError(errors), XiString(text), scope);
        XiExpr out;
        // The result is not asserted here, since some callers want a message; they look at Codes
        // themselves.
        source.ParseExpression(out, 0, XiString(), false);
        return out;
    }
    XiExpr Bound(const char* text) { return Bound(text, global); }

    XiValue Run(const XiExpr& expr, const XiResVariableContext& scope) {
        XiValue value;
        expr->Evaluate(value, scope);
        return value;
    }

    XiHandle<TestScriptClass> point;
    XiResVariableContext global;
};

TEST_F(NameResolutionTest, AnAliasRenamesTheFirstComponentByExactCase) {
    // ParseValue leaves the tree unbound, so that the names can be bound below by a parser that
    // knows o under the alias T.
    XiResTextSource source(XiError(errors), XiString("T.m + t.m"), global);
    XiExpr unbound;
    source.ParseValue(unbound);
    auto parser = XiMake<XiResExprParserImp>(global, XiString("T"), XiString("o"));
    XiExpr bound;
    unbound->Bind(bound, parser);
    EXPECT_EQ(Tree(bound), "+(.(o,m),t.m)");
    // The parser keeps its own messages. The six characters compared hold the number and the start
    // of the name: the lower-case t failed, while T.m became o.m.
    EXPECT_EQ(std::string(parser->GetErrors()->GetMessage().c_str()).substr(0, 6), "#644 t");
}

TEST_F(NameResolutionTest, InAMethodMembersOfThisAreFoundUnlessALocalHidesThem) {
    XiResVariableContext method = XiMake<XiResVariableContextImp>();
    // A bare m is found in two steps: the method's own variables first, then the members of this.
    // The parent scope supplies the globals.
    method->SetParent(global);
    method->SetMethodContext(true);
    auto self = XiMake<XiResVariableImp>(XiString("this"), modeltest::ObjectType(point.Get()));
    self->SetReferenceVariable(true);
    self->GetValueHandle()->GetObject()->SetScriptRefs(1); // as a running method holds it
    Add(method, self);
    XiExpr viaThis = Bound("m + 1", method);
    EXPECT_EQ(Tree(viaThis), "+(.(this,m),1)");
    XiHandle<XiVariableImp> member;
    self->GetValueHandle()->GetObject()->LookupMember(member, XiString("m"));
    // The write goes through the member's own value handle, so the tree bound earlier sees it when
    // run: 41 + 1 = 42.
    XiValue(member->GetValueHandle()).AssignValue(XiValue(int32_t(41)));
    EXPECT_EQ(Run(viaThis, method).AsLongInt(), 42);

    Add(method, Declared("m", kXiTypeLongInt, "1"));
    // The same text is bound again after the local m exists, and now gives the plain variable: 1 +
    // 1 = 2.
    XiExpr local = Bound("m + 1", method);
    EXPECT_EQ(Tree(local), "+(m,1)");
    EXPECT_EQ(Run(local, method).AsLongInt(), 2);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(NameResolutionTest, MemberAccessOnANonObjectReports656) {
    XiExpr bound = Bound("x.y");
    // A pair is the error code followed by the message id.
    EXPECT_EQ(Codes(), (Pairs{{101, 656}}));
    // The expression survives the message: the part before the dot, x, is what comes back.
    ASSERT_TRUE(bound.HoldsKind<XiExprVariableImp>());
    EXPECT_EQ(Tree(bound), "x");

    errors->Clear();
    Bound("o.nothing");
    EXPECT_EQ(Codes(), (Pairs{{101, 654}}));
}

TEST_F(NameResolutionTest, AssignmentsReachVariablesAndElements) {
    XiExpr store = Bound("arr[2] = x * 2");
    ASSERT_TRUE(Codes().empty());
    // x starts as 4, so element 2 receives 8. Element 1 is looked at as well, because a store with
    // the index off by one would fill it.
    Run(store, global);
    XiHandle<XiVariableImp> arr;
    global->LookupVariable(arr, XiString("arr"));
    EXPECT_EQ(XiValue(arr->GetValueHandle()->GetElement(2)).AsLongInt(), 8);
    EXPECT_TRUE(arr->GetValueHandle()->GetElement(1)->IsNull());

    Run(Bound("x = x + 1"), global);
    EXPECT_EQ(Run(Bound("x"), global).AsLongInt(), 5);
}

TEST_F(NameResolutionTest, AMemberTheObjectLacksIsReportedWhenWritten) {
    // An object made before its class declared the member.
    XiHandle<XiValueObjectImp> old;
    // The order matters: old is created while the class has no member late, but the class has it
    // by the time the text is bound, so binding succeeds.
    point->CreateInstance(old);
    point->AddMember("late", kXiTypeLongInt);
    auto ref = XiMake<XiResVariableImp>(XiString("r"),
                                        XiValue(modeltest::ObjectType(point.Get()), XiNullValueTag()));
    ref->SetDeclaredByClass(true);
    Add(global, ref);
    XiExpr store = Bound("r.late = 5");
    ASSERT_TRUE(Codes().empty());
    EXPECT_EQ(Tree(store), "=(.(r,late),5)");
    // The old object is put in after binding, so that the lack of the member can come up only
    // while the store runs.
    ref->GetValueHandle()->SetObject(old);
    global->GetErrors()->Clear();
    Run(store, global);
    EXPECT_EQ(global->GetErrors()->GetCode(), 106);
    EXPECT_EQ(script_test::IdOf(global->GetErrors()->GetMessage().c_str()), 769);
}

TEST_F(NameResolutionTest, ConvertToVariableFollowsTheTextOfItsOperand) {
    Add(global, Declared("which", kXiTypeVarString, "x"));
    XiExpr store = Bound("ConvertToVariable which = 9");
    ASSERT_TRUE(Codes().empty());
    Run(store, global);
    EXPECT_EQ(Run(Bound("x"), global).AsLongInt(), 9);

    // A new text names a new variable at once.
    XiHandle<XiVariableImp> which;
    global->LookupVariable(which, XiString("which"));
    XiValue(which->GetValueHandle()).AssignValue(XiValue("arr[0]"));
    // This tree is bound once and run with several texts in which, so the name must be looked up
    // at each run and not fixed by binding.
    XiExpr read = Bound("ConvertToVariable which");
    EXPECT_TRUE(Run(read, global).IsEmpty()); // an element is no variable
    XiValue(which->GetValueHandle()).AssignValue(XiValue("x"));
    EXPECT_EQ(Run(read, global).AsLongInt(), 9);
    XiValue(which->GetValueHandle()).AssignValue(XiValue(""));
    EXPECT_TRUE(Run(read, global).IsEmpty());

    // It depends on the variable its text names now, and holds none after.
    XiValue(which->GetValueHandle()).AssignValue(XiValue("x"));
    XiChangedVariableList changed;
    XiHandle<XiVariableImp> x;
    global->LookupVariable(x, XiString("x"));
    // The list holds x and not which, so the dependence found below comes from the text and not
    // from the operand itself.
    changed.Append(x);
    EXPECT_EQ(read->DependsOn(changed, global, global), 2);
    EXPECT_EQ(read->GetTypeCode(), kXiExprTypeRunTime);

    // x is a LongInt and no text, so it is refused while binding, before anything runs.
    Bound("ConvertToVariable x");
    EXPECT_EQ(Codes(), (Pairs{{101, 778}}));
}

TEST_F(NameResolutionTest, VariableNodesRenderTheirSecondName) {
    auto column = XiMake<XiVariableImp>(XiString("c"), XiMake<XiValueTypeImp>(kXiTypeLongInt));
    column->SetAlias(XiString("t.c"));
    XiExpr qualified(new XiExprVariableImp(column, XiExprVariableImp::kPlain));
    XiExpr plain(new XiExprVariableImp(Declared("c", kXiTypeLongInt), XiExprVariableImp::kPlain));
    struct Case {
        const char* name;
        XiExpr expr;
        uint32_t form;
        bool qualify;
        const char* text;
    };
    // The alias t.c has two parts. SQL quotes each of them and drops the first when not asked to
    // qualify, script text gives the alias as it stands, and a variable without an alias is
    // written bare.
    const Case cases[] = {
        {"sql qualified", qualified, kXiTextSql, true, "\"t\".\"c\""},
        {"sql unqualified", qualified, kXiTextSql, false, "\"c\""},
        {"script", qualified, kXiTextScript, true, "t.c"},
        {"sql without dot", plain, kXiTextSql, true, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiString text;
        c.expr->ToText(text, XiMake<XiExprTextInfoImp>(c.form, c.qualify));
        EXPECT_EQ(std::string(text.c_str()), c.text);
    }
}

} // namespace
