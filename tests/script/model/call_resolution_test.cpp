/*
 * Checks that resolving a call to an unknown name reports 657 before 642 and hands back the very
 * same node, which then fails its type check.
 */
#include <gtest/gtest.h>

#include "core/defs/call_node.h"
#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "script/model/expr_function.h"
#include "tests/script/model/model_test_support.h"

namespace {

// A call node by name with no arguments.
XiExpr CallOf(const char* name) {
    auto definition = XiMake<XiResCompositePropertyImp>(XiString(name), 0);
    auto node = XiMake<XiResNodeImp>(XiResProperty(definition), 0, false);
    return XiExpr(new XiExprGenericFunctionImp(XiString(name), node, 0));
}

TEST(CallResolutionTest, ANameThatNamesNothingReports657Then642AndStays) {
    ClearStringTable();
    // The string table lives outside the test, so it is filled for this one case and cleared at
    // both ends.
    XiStringTableAppend(new modeltest::IdStrings);
    auto scope = XiMake<XiResVariableContextImp>();
    auto errors = XiMake<XiErrorGroupImp>(0);
    XiExpr call = CallOf("Nosuch");
    XiExpr out;
    static_cast<XiExprGenericFunctionImp*>(call.Get())
        ->ResolveCall(out, XiResScope(scope), XiError(errors), XiExpr());
    EXPECT_EQ(modeltest::MessageIds(errors), (std::vector<int>{657, 642}));
    EXPECT_TRUE(out.SameObject(call));
    EXPECT_FALSE(out->TypeCheck(XiError()));
    ClearStringTable();
}

} // namespace
