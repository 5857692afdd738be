/*
 * Tests how a dotted name is split and bound, in a scope holding one object variable o whose class
 * has one member m. Bind turns either outcome into a string, so one table can cover names that
 * resolve and names that are reported.
 */
#include <gtest/gtest.h>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "script/model/expr_parser.h"
#include "tests/script/model/model_test_support.h"

using namespace modeltest;

namespace {

// The resolver over names as the reader hands them on: identifiers whose
// text keeps the blanks written around a dot.
class ExprParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearStringTable();
        XiStringTableAppend(new IdStrings);
        point = XiMake<TestScriptClass>("Point");
        point->AddMember("m", kXiTypeLongInt);
        global = XiMake<XiResVariableContextImp>();
        EXPECT_TRUE(
            global->AddVariable(XiMake<XiResVariableImp>(XiString("o"), ObjectType(point.Get())), false));
    }
    void TearDown() override { ClearStringTable(); }

    // The bound node's script text, or "?<ids>" when resolution reported.
    std::string Bind(const char* name) {
        auto parser = XiMake<XiResExprParserImp>(global, false);
        XiExpr out;
        XiExpr(new XiExprIdentifierImp(XiString(name)))->Bind(out, parser);
        XiString text;
        out->ToTextAs(text, kXiTextScript);
        // The errors are checked first, because a name that failed to resolve still leaves a node
        // with a text.
        const XiError& errors = parser->GetErrors();
        if (errors->GetCode() != 0)
            return std::string("?") + errors->GetMessage().c_str();
        // The prefix tells a real member access from a single name whose text merely looks like
        // one.
        return out.HoldsKind<XiExprBinaryImp>() ? std::string("member ") + text.c_str() : text.c_str();
    }

    XiHandle<TestScriptClass> point;
    XiResVariableContext global;
};

TEST_F(ExprParserTest, OneBlankOnEitherSideOfTheFirstDotIsNotPartOfTheName) {
    struct Case {
        const char* name;
        std::string bound;
    };
    // In the case with two blanks before the dot, one is dropped and the other stays in the name.
    // The lookup is then for "o" with a trailing blank, which the message repeats before its bar.
    const Case cases[] = {
        {"o.m", "member o . m"},   {"o .m", "member o . m"}, {"o. m", "member o . m"},
        {"o . m", "member o . m"}, {"o  .m", "?#644 o |"},   {"nobody.m", "?#644 nobody|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bind(c.name), c.bound);
    }
}

} // namespace
