/*
 * Turns short script texts into expressions and compares their shape, written out by Tree, and the
 * codes reported while building. Most tests share a fixture helper that fetches the first token
 * and lets BuildExpression carry on from there. The call statement tests look further, into the
 * call node an expression carries and the definition made for its arguments, once through a whole
 * resource read and once with declared actions in the scope. Reports pile up in the fixture's
 * errors from one build to the next, so tests that check codes text by text clear them in between.
 */
#include "script_test_util.h"

#include <string>

#include "core/defs/call_node.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "script/model/expr_parser.h"
#include "script/reader/text_parser.h"
#include "tests/core/expr/literal_check.h"

namespace {

using script_test::ScriptTest;
using script_test::Tree;

class ExprBuilderTest : public ScriptTest {
protected:
    // BuildExpression starts at the token already read, so the first one is fetched here; a text
    // without tokens gives back an unset expression. With endAllowed the end of input may close an
    // open group, so "(a + b" still gives +(a,b).
    XiExpr Build(const char* text, const char* subject = "", bool endAllowed = true) {
        auto stream = Stream(text);
        XiExpr out;
        if (stream->NextToken())
            stream->BuildExpression(out, XiResScope(), false, endAllowed, XiString(subject));
        return out;
    }
};

// Trees are written operator first: "a - b - c" as -(-(a,b),c) groups to the left, "a = b = c" as
// =(a,=(b,c)) to the right. u- and u+ mark the unary signs and post++ the postfix form, which
// keeps them apart from the binary and prefix ones. A dotted name stays one identifier, also after
// "(a)", but "(a + 1).b" needs a real member operator.
TEST_F(ExprBuilderTest, PrecedenceAndGrouping) {
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"1 + 2 * 3", "+(1,*(2,3))"},
        {"(1 + 2) * 3", "*(+(1,2),3)"},
        {"a - b - c", "-(-(a,b),c)"},
        {"a = b = c", "=(a,=(b,c))"},
        {"a < b == c", "==(<(a,b),c)"},
        {"a << b < c", "<(<<(a,b),c)"},
        {"a <= b && c >= d || !e", "||(&&(<=(a,b),>=(c,d)),!(e))"},
        {"a & b ^ c | d", "|(^(&(a,b),c),d)"},
        {"-x + +y", "+(u-(x),u+(y))"},
        {"x++ - --y", "-(post++(x),--(y))"},
        {"a ? b : c", "?(a,b,c)"},
        {"a ? b : c ? d : e", "?(a,b,?(c,d,e))"},
        {"a[i + 1] * 2", "*([(a,+(i,1)),2)"},
        {"a.b.c + x::y", "+(a.b.c,x::y)"},
        {"(a).b", "a.b"},
        {"(a + 1).b", ".(+(a,1),b)"},
        {"a += 2 % 3", "+=(a,%(2,3))"},
        {"a LIKE b", "LIKE(a,b)"},
        {"(a + b", "+(a,b)"},
        {"x y", "x"},
        {"o. m + 1", "+(o. m,1)"},
        {"o. m. n", "o. m. n"},
    };
    // Codes are not compared here: "x y" gives the tree x but also a report, which the Errors test
    // checks.
    for (const Case& c : cases)
        EXPECT_EQ(Tree(Build(c.text)), c.tree) << c.text;
}

TEST_F(ExprBuilderTest, Literals) {
    XiExpr null = Build("Null");
    ASSERT_TRUE(null.IsSet());
    ASSERT_TRUE(null->IsConstant());
    XiValue value;
    // Evaluating goes through a context even for a constant, so a bare one is made for the call.
    null->Evaluate(value, XiMake<XiExprContextImp>(1u));
    EXPECT_TRUE(value->IsNull());

    XiExpr truth = Build("TRUE");
    ASSERT_TRUE(truth.IsSet());
    EXPECT_TRUE(truth->IsConstant());
    // A word that is no literal keyword must become an identifier node, not a constant.
    EXPECT_TRUE(Build("abc").HoldsKind<XiExprIdentifierImp>());
}

TEST_F(ExprBuilderTest, LiteralsActAsTheValuesTheTokensHeld) {
    // Each literal is read as the left operand of a sum; the node must act
    // as a literal of the value the token held.
    struct Case {
        const char* text;
        // The expected value comes from a function, like the node from make below, so the check
        // can ask for a new one instead of sharing one object.
        std::function<XiValue()> value;
    } cases[] = {
        {"42 + x", [] { return XiValue(kXiLiteralType, int32_t(42)); }},
        {"2147483647 + x", [] { return XiValue(kXiLiteralType, int32_t(INT32_MAX)); }},
        {"0 + x", [] { return XiValue(kXiLiteralType, int32_t(0)); }},
        {"1.5 + x", [] { return XiValue(kXiLiteralType, 1.5); }},
        {"0.1 + x", [] { return XiValue(kXiLiteralType, 0.1); }},
        {"\"hi\" + x", [] { return XiValue(kXiLiteralType, XiString("hi")); }},
        {"\"a\\tb \\\"q\\\"\" + x", [] { return XiValue(kXiLiteralType, XiString("a\tb \"q\"")); }},
        {"\"\" + x", [] { return XiValue(kXiLiteralType, XiString("")); }},
        {"\"a text longer than a value holds inline\" + x",
         [] { return XiValue(kXiLiteralType, XiString("a text longer than a value holds inline")); }},
        {"TRUE + x", [] { return XiValue(kXiLiteralType, true); }},
        {"FALSE + x", [] { return XiValue(kXiLiteralType, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each call builds the whole sum again and hands out operand 0, for "42 + x" the node of
        // 42. If the build fails, left stays unset and the check sees that, rather than GetChild
        // being called on nothing.
        auto make = [&] {
            XiExpr sum = Build(c.text);
            XiExpr left;
            if (sum.IsSet())
                sum->GetChild(left, 0);
            return left;
        };
        exprtest::ExpectLiteralOf(make, c.value, true);
    }
    // Nothing clears the errors inside the loop, so this one check covers the texts of the whole
    // table.
    EXPECT_TRUE(Codes().empty());
}

// With a subject, an operator at the start finds its left operand in the subject's name: "> 5" for
// Price is read as Price > 5. Without one, the operator is reported with 632 and dropped, which
// leaves the 5 alone.
TEST_F(ExprBuilderTest, SubjectIsTheImplicitLeftOperand) {
    EXPECT_EQ(Tree(Build("> 5", "Price")), ">(Price,5)");
    // This has to come before the second build, whose report would land in the same list.
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(Tree(Build("> 5")), "5");
    EXPECT_EQ(Codes(), (std::vector<std::pair<int32_t, int32_t>>{{101, 632}}));
}

// A report does not always cost the expression: "1 + * 2" drops the stray operator and still gives
// +(1,2). Where the tree is <empty>, the last code is 606, after those for the cause, if there are
// any.
TEST_F(ExprBuilderTest, Errors) {
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* text;
        const char* tree;
        Pairs codes;
    } cases[] = {
        {"x y", "x", {{101, 631}}},
        {"a : b", "<empty>", {{101, 641}, {101, 606}}},
        {"1 (2)", "1", {{101, 633}, {101, 631}}},
        {"a + )", "a", {{101, 634}}},
        {"a }", "a", {{101, 622}}},
        {"1 { }", "1", {{101, 630}, {101, 622}}},
        {"f(1)", "<empty>", {{101, 612}, {101, 606}}},
        {"a, b", "<empty>", {{101, 606}}},
        {"1 ++x", "post++(1)", {{101, 631}}},
        {"1 + * 2", "+(1,2)", {{101, 632}}},
        // A comment token where an operand belongs is refused, not stacked empty.
        {"1 + \\/*c*/", "1", {{109, 554}, {101, 728}, {101, 634}}},
    };
    for (const Case& c : cases) {
        // The code list is compared whole and in order, so a report left from the text before
        // would fail this one.
        errors->Clear();
        EXPECT_EQ(Tree(Build(c.text)), c.tree) << c.text;
        EXPECT_EQ(Codes(), c.codes) << c.text;
    }
}

TEST_F(ExprBuilderTest, EndOfInputWhereNotAllowed) {
    // The text is one the precedence table accepts; the false for endAllowed alone turns its
    // missing parenthesis into a failure.
    EXPECT_TRUE(Build("(a + b", "", false).IsEmpty());
    EXPECT_EQ(Codes(), (std::vector<std::pair<int32_t, int32_t>>{{101, 606}}));
}

// No scope declares Show here, so its definition is made up from the arguments as written.
TEST_F(ExprBuilderTest, AdHocCallStatementsAndMemberCalls) {
    XiExpr call = Build("obj.Show{ Title(\"x\") Count(1 + 1) }");
    ASSERT_TRUE(call.IsSet()) << (Errors().empty() ? "" : Errors()[0].text);
    // The call is the right side of the member operator and obj the left one, so the function node
    // has to be fetched as child 1.
    EXPECT_EQ(call->GetOperatorCode(), kXiOpMember);
    XiExpr left, right;
    call->GetChild(left, 0);
    call->GetChild(right, 1);
    EXPECT_EQ(Tree(left), "obj");
    // The cast below does not check the kind itself, so this has to stop the test first.
    ASSERT_TRUE(right.HoldsKind<XiExprGenericFunctionImp>());
    auto* function = static_cast<XiExprGenericFunctionImp*>(right.Get());
    EXPECT_STREQ(function->GetName().c_str(), "Show");
    // False marks a call made without a declaration; the declared actions further down give true.
    EXPECT_FALSE(function->IsStatementForm());
    const XiResNode& node = function->GetCallNode();
    ASSERT_EQ(node->GetChildCount(), 2);
    EXPECT_STREQ(node->ChildAt(0)->GetProperty()->GetName().c_str(), "Title");
    // Without declared ids, arguments are numbered from 1 in written order.
    EXPECT_EQ(node->ChildAt(0)->GetKeywordId(), 1);
    EXPECT_EQ(Tree(node->ChildAt(1)->GetExpression()), "+(1,1)");
    EXPECT_TRUE(Codes().empty());

    errors->Clear();
    // An argument given twice is reported but the call is kept, while an argument in braces, as in
    // A{1}, costs the whole call.
    EXPECT_TRUE(Build("Show{ A(1) A(2) }").IsSet());
    EXPECT_EQ(Codes(), (std::vector<std::pair<int32_t, int32_t>>{{101, 661}}));
    errors->Clear();
    EXPECT_TRUE(Build("Show{ A{1} }").IsEmpty());
    // Only the first code is pinned; further ones may follow it.
    EXPECT_EQ(Codes().front(), std::make_pair(101, 676));
}

// A call's own definition is made for a few arguments; one with hundreds
// keeps them all in written order, numbered from 1, and still finds an
// argument given again under another spelling of its name.
TEST_F(ExprBuilderTest, ACallWithHundredsOfArgumentsKeepsAndFindsThemAll) {
    constexpr int32_t kArguments = 300;
    std::string text = "Show{";
    // 7919 and 300 share no factor, so the remainders run through 0 to 299 once each, in mixed
    // order: 0, 119, 238, 57 and so on. Names are therefore unique but not sorted, while the value
    // of each argument is its position.
    for (int32_t i = 0; i < kArguments; ++i)
        text += " Arg" + std::to_string((i * 7919) % kArguments) + "(" + std::to_string(i) + ")";
    // The closing brace goes into a temporary, so text stays open for the repeated arguments added
    // at the end.
    XiExpr call = Build((text + " }").c_str());
    ASSERT_TRUE(call.HoldsKind<XiExprGenericFunctionImp>()) << (Errors().empty() ? "" : Errors()[0].text);
    EXPECT_TRUE(Codes().empty());
    const XiResNode& node = static_cast<XiExprGenericFunctionImp*>(call.Get())->GetCallNode();
    ASSERT_EQ(node->GetChildCount(), kArguments);
    for (int32_t i = 0; i < kArguments; ++i) {
        SCOPED_TRACE(i);
        const XiResNodeImp* argument = node->ChildAt(i);
        const std::string name = "Arg" + std::to_string((i * 7919) % kArguments);
        EXPECT_STREQ(argument->GetProperty()->GetName().c_str(), name.c_str());
        // The id follows the position, not the number in the name: Arg119 is written second and
        // has id 2.
        EXPECT_EQ(argument->GetKeywordId(), i + 1);
        EXPECT_EQ(Tree(argument->GetExpression()), std::to_string(i));
    }
    // The repeated names were first written at positions 1, 122 and 151, so the lookup has to
    // reach well past the first few arguments, and for two of them across a change of case.
    for (const char* again : {"arg0", "ARG299", "Arg150"}) {
        SCOPED_TRACE(again);
        errors->Clear();
        EXPECT_TRUE(Build((text + " " + again + "(1) }").c_str()).IsSet());
        EXPECT_EQ(Codes(), (std::vector<std::pair<int32_t, int32_t>>{{101, 661}}));
    }
}

// A call statement's definition as its users ask it: its name and id, every
// argument it lists (name=id/ordinal, in list order), then what it finds for
// names spelt in other cases and names it does not hold.
std::string DescribeDefinition(const XiResBasePropertyImp& definition) {
    // The listing and the lookup are asked separately, so a definition that lists an argument but
    // cannot find it, or the reverse, shows in the text. The expected texts list arguments by name
    // while ids and ordinals follow the writing: "Value(3) Target(c)" gives Target=2/2 Value=1/1.
    std::string out = definition.GetName().c_str();
    out += " " + std::to_string(definition.GetId()) + ":";
    XiHandleArray all(4);
    definition.CollectProperties(all);
    for (int32_t i = 0; i < all.GetCount(); ++i) {
        const auto* argument = all.AtAs<XiResBasePropertyImp>(i);
        out += " " + std::string(argument->GetName().c_str()) + "=" + std::to_string(argument->GetId()) +
               "/" + std::to_string(argument->GetOrdinal());
    }
    out += " |";
    for (const char* probe : {"TARGET", "value", "Level", "Extra", "a", "B", "c", "Unknown"}) {
        XiResProperty found;
        // If a lookup found a definition but left the ordinal alone, the -1 would show up in the
        // text.
        int32_t ordinal = -1;
        definition.FindPropertyByName(found, XiString(probe), &ordinal);
        out += found.IsSet() ? " " + std::to_string(found->GetId()) + "/" + std::to_string(ordinal) : " -";
    }
    return out;
}

// The arguments of a call node in child order: name:id(value).
std::string DescribeArguments(const XiResNodeImp& callNode) {
    // An argument given twice appears twice here, with the same id, though its definition lists
    // the name once.
    std::string out;
    for (int32_t i = 0; i < callNode.GetChildCount(); ++i) {
        const XiResNodeImp* argument = callNode.ChildAt(i);
        if (!out.empty())
            out += " ";
        out += std::string(argument->GetProperty()->GetName().c_str()) + ":" +
               std::to_string(argument->GetKeywordId()) + "(" + Tree(argument->GetExpression()) + ")";
    }
    return out;
}

// Statements of one list of actions, read as a project reads them: each
// answers for its own names whatever was read before it (the same names,
// the same names in another order, fewer or more of them, a name given
// twice, a call inside an argument going the same way), and statements
// written alike share one definition.
TEST_F(ExprBuilderTest, CallStatementDefinitionsAnswerForTheirOwnNames) {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
    auto actions = XiMake<XiResCompositePropertyImp>(XiString("Actions"), 1043);
    auto statement = XiMake<XiResPropertyImp>(XiString("Statement"), 1045, kXiKindExpression);
    // The statements below all fall under this one property, so it has to accept more than one.
    statement->SetRepeatable(true);
    actions->AddProperty(XiResProperty(statement), 0);
    root->AddProperty(XiResProperty(actions), 0);
    struct Case {
        const char* text;
        // The text from DescribeDefinition, with one entry per probe after the bar. For "Target(f)
        // target(6) Value(7)" the second target adds no definition but still uses up a number, so
        // Value has id 3 and ordinal 2, written Value=3/2.
        const char* definition;
        const char* arguments;
    } cases[] = {
        {"Assign{ Target(a) Value(1) }", "Assign -1: Target=1/1 Value=2/2 | 1/1 2/2 - - - - - -",
         "Target:1(a) Value:2(1)"},
        {"Assign{ Target(b) Value(2) }", "Assign -1: Target=1/1 Value=2/2 | 1/1 2/2 - - - - - -",
         "Target:1(b) Value:2(2)"},
        {"Assign{ Value(3) Target(c) }", "Assign -1: Target=2/2 Value=1/1 | 2/2 1/1 - - - - - -",
         "Value:1(3) Target:2(c)"},
        {"Assign{ Target(d) }", "Assign -1: Target=1/1 | 1/1 - - - - - - -", "Target:1(d)"},
        {"Assign{ Target(e) Value(4) Level(5) }",
         "Assign -1: Level=3/3 Target=1/1 Value=2/2 | 1/1 2/2 3/3 - - - - -",
         "Target:1(e) Value:2(4) Level:3(5)"},
        {"Assign{ Target(f) target(6) Value(7) }", "Assign -1: Target=1/1 Value=3/2 | 1/1 3/2 - - - - - -",
         "Target:1(f) Target:1(6) Value:3(7)"},
        {"assign{ Target(g) Value(8) }", "assign -1: Target=1/1 Value=2/2 | 1/1 2/2 - - - - - -",
         "Target:1(g) Value:2(8)"},
        {"Message{ Target(h) Value(9) }", "Message -1: Target=1/1 Value=2/2 | 1/1 2/2 - - - - - -",
         "Target:1(h) Value:2(9)"},
        {"Assign{ }", "Assign -1: | - - - - - - - -", ""},
        {"Show{ A(Show{ A(1) B(2) }) B(3) C(4) }", "Show -1: A=1/1 B=2/2 C=3/3 | - - - - 1/1 2/2 3/3 -",
         "A:1(Show { A( 1 ) B( 2 ) }) B:2(3) C:3(4)"},
        {"Show{ A(5) B(6) }", "Show -1: A=1/1 B=2/2 | - - - - 1/1 2/2 - -", "A:1(5) B:2(6)"},
        {"Show{ A(7) }", "Show -1: A=1/1 | - - - - 1/1 - - -", "A:1(7)"},
    };
    // The statements go into one text and one read, because sharing a definition, or wrongly
    // taking over an earlier one, can only show between statements read together.
    std::string text = "Actions {\n";
    for (const Case& c : cases)
        text += std::string("  ") + c.text + "\n";
    text += "}\n";
    auto parser = XiMake<XiResParseImp>(Stream(text.c_str()), XiError(errors), 0);
    XiResourceImp reader(XiResStream(parser), XiResProperty(root), XiMake<XiResScopeImp>(), XiError(errors),
                         nullptr, 0, 1, 1);
    // The only report: the argument given twice.
    EXPECT_EQ(Codes(), (std::vector<std::pair<int32_t, int32_t>>{{101, 661}}));
    XiResNode read = reader.GetRoot();
    ASSERT_EQ(read->GetChildCount(), 1);
    const XiResNodeImp* statements = read->ChildAt(0);
    // The count follows the table, but the checks after the loop name cases by index, so a new
    // case belongs at the end.
    constexpr int32_t kCases = static_cast<int32_t>(sizeof cases / sizeof cases[0]);
    ASSERT_EQ(statements->GetChildCount(), kCases);
    // These are borrowed pointers; the tree held by read keeps the nodes alive until the checks
    // after the loop.
    std::vector<const XiResNodeImp*> callNodes;
    for (int32_t i = 0; i < kCases; ++i) {
        SCOPED_TRACE(cases[i].text);
        const XiExpr& expression = statements->ChildAt(i)->GetExpression();
        ASSERT_TRUE(expression.HoldsKind<XiExprGenericFunctionImp>());
        const XiResNode& callNode = static_cast<XiExprGenericFunctionImp*>(expression.Get())->GetCallNode();
        EXPECT_EQ(DescribeDefinition(*callNode->GetProperty()), cases[i].definition);
        EXPECT_EQ(DescribeArguments(*callNode), cases[i].arguments);
        // Each argument's definition is the one its statement's definition finds.
        for (int32_t k = 0; k < callNode->GetChildCount(); ++k) {
            XiResProperty found;
            callNode->GetProperty()->FindPropertyByName(found, callNode->ChildAt(k)->GetProperty()->GetName(),
                                                        nullptr);
            // Compares identity, not content: the argument must hold the very object that the
            // lookup by name returns, also when the name was given twice.
            EXPECT_EQ(found.Get(), callNode->ChildAt(k)->GetProperty().Get()) << k;
        }
        callNodes.push_back(callNode.Get());
    }
    ASSERT_EQ(callNodes.size(), static_cast<size_t>(kCases));
    auto definitionOf = [&](int32_t i) { return callNodes[i]->GetProperty().Get(); };
    EXPECT_EQ(definitionOf(0), definitionOf(1));
    // Another order, fewer names, more names, a repeated name, another case of the statement's own
    // name and no arguments at all each need a definition of their own.
    for (int32_t other : {2, 3, 4, 5, 6, 8})
        EXPECT_NE(definitionOf(0), definitionOf(other)) << other;
    // The Show inside the first argument of case 9 has the names A and B, like case 10, so both
    // must share one definition although the inner one is read while the outer Show is still open.
    const XiExpr& inner = callNodes[9]->ChildAt(0)->GetExpression();
    ASSERT_TRUE(inner.HoldsKind<XiExprGenericFunctionImp>());
    EXPECT_EQ(static_cast<XiExprGenericFunctionImp*>(inner.Get())->GetCallNode()->GetProperty().Get(),
              definitionOf(10));
}

// Calls of names that the context's actions definition declares: a composite
// is read as a nested definition up to its "}", a simple one as one value.
TEST_F(ExprBuilderTest, CallsOfDeclaredActions) {
    auto actions = XiMake<XiResCompositePropertyImp>(XiString("Actions"), 1043);
    auto show = XiMake<XiResCompositePropertyImp>(XiString("Show"), 300);
    show->AddProperty(XiMake<XiResPropertyImp>(XiString("Title"), 301, kXiKindString), 0);
    actions->AddProperty(XiResProperty(show), 0);
    actions->AddProperty(XiMake<XiResPropertyImp>(XiString("Set"), 302, kXiKindInteger), 0);
    auto context = XiMake<XiResScopeImp>();
    context->SetActionsSchema(XiHandle<XiResBasePropertyImp>(actions));
    // Unlike the fixture's helper, this passes a scope, which is how the names Show and Set are
    // known as declared.
    auto build = [&](const char* text) {
        auto stream = Stream(text);
        XiExpr out;
        if (stream->NextToken())
            stream->BuildExpression(out, context, false, true, XiString());
        return out;
    };
    // Gives null for any other kind of node, so a test can assert before use. The pointer is
    // borrowed from the expression, which must outlive it.
    auto function = [](const XiExpr& e) {
        return e.HoldsKind<XiExprGenericFunctionImp>() ? static_cast<XiExprGenericFunctionImp*>(e.Get())
                                                       : nullptr;
    };

    // The "+ 1" shows that the nested read stops right at the brace and the expression goes on
    // behind it, so the call ends up as operand 0 of a sum.
    XiExpr composite = build("Show{ Title(\"x\") } + 1");
    ASSERT_EQ(composite->GetOperatorCode(), kXiOpAdd) << (Errors().empty() ? "" : Errors()[0].text);
    XiExpr left;
    composite->GetChild(left, 0);
    auto* call = function(left);
    ASSERT_NE(call, nullptr);
    EXPECT_STREQ(call->GetName().c_str(), "Show");
    EXPECT_TRUE(call->IsStatementForm());
    ASSERT_EQ(call->GetCallNode()->GetChildCount(), 1);
    // A declared argument keeps its declared id, 301, instead of being numbered from 1.
    EXPECT_EQ(call->GetCallNode()->ChildAt(0)->GetKeywordId(), 301);
    EXPECT_STREQ(call->GetCallNode()->ChildAt(0)->GetValue().AsString().c_str(), "x");

    XiExpr simple = build("Set(2 * 3)");
    call = function(simple);
    ASSERT_NE(call, nullptr);
    EXPECT_STREQ(call->GetName().c_str(), "Set");
    EXPECT_TRUE(call->IsStatementForm());
    // A simple action has no argument nodes to look into here: the value 6, worked out from 2 * 3,
    // sits on the call node itself.
    EXPECT_EQ(call->GetCallNode()->GetValue().AsLongInt(), 6);
    EXPECT_TRUE(Codes().empty());

    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* text;
        Pairs codes;
    } errorCases[] = {
        {"Show(1)", {{101, 612}, {101, 728}, {101, 606}}},
        {"Set{ }", {{101, 613}, {101, 622}, {101, 606}}},
    };
    // Each action is called in the other one's form, the composite with parentheses and the simple
    // one with braces; both are reported and leave no expression.
    for (const Case& c : errorCases) {
        errors->Clear();
        EXPECT_TRUE(build(c.text).IsEmpty()) << c.text;
        EXPECT_EQ(Codes(), c.codes) << c.text;
    }
}

} // namespace
