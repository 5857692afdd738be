#include <gtest/gtest.h>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "script/model/variable_context.h"
#include "tests/core/defs/defs_test_support.h"

using namespace defstest;

namespace {

TEST(VariableContextTest, ParentsAndChildrenStayLinkedBothWays) {
    XiResVariableContext outer = XiMake<XiResVariableContextImp>();
    XiResVariableContext other = XiMake<XiResVariableContextImp>();
    XiResVariableContext inner = XiMake<XiResVariableContextImp>();
    EXPECT_EQ(inner->GetKind(), 1u);
    inner->SetParent(outer);
    EXPECT_EQ(outer->GetChildCount(), 1);
    inner->SetParent(other);
    EXPECT_EQ(outer->GetChildCount(), 0);
    EXPECT_EQ(other->GetChildCount(), 1);
    XiResScope parent;
    inner->GetParent(parent);
    EXPECT_EQ(parent.Get(), other.Get());
    inner->SetParent(XiResScope());
    EXPECT_EQ(other->GetChildCount(), 0);
    inner->GetParent(parent);
    EXPECT_TRUE(parent.IsEmpty());

    // A parent never keeps a child alive, nor a child its parent.
    inner->SetParent(outer);
    outer.Reset();
    EXPECT_EQ(inner->GetParentPointer(), nullptr);
    inner->SetParent(other);
    inner.Reset();
    EXPECT_EQ(other->GetChildCount(), 0);
}

TEST(VariableContextTest, ActionDefinitionsAreFoundUpTheChain) {
    XiHandle<XiResCompositePropertyImp> actions = Composite("Actions", 1);
    actions->AddProperty(Composite("OpenWindow", 2000), 0);
    XiResVariableContext global = XiMake<XiResVariableContextImp>();
    XiResVariableContext local = XiMake<XiResVariableContextImp>();
    local->SetParent(global);
    global->SetActionsSchema(actions);
    XiResProperty found;
    local->FindDefinition(found, XiString("openwindow"));
    ASSERT_TRUE(found.IsSet());
    EXPECT_EQ(found->GetId(), 2000);
    // An inner actions definition answers first, and the names it lacks go on up.
    XiHandle<XiResCompositePropertyImp> inner = Composite("Actions", 1);
    inner->AddProperty(Composite("Close", 2001), 0);
    local->SetActionsSchema(inner);
    local->FindDefinition(found, XiString("Close"));
    ASSERT_TRUE(found.IsSet());
    EXPECT_EQ(found->GetId(), 2001);
    local->FindDefinition(found, XiString("OpenWindow"));
    ASSERT_TRUE(found.IsSet());
    EXPECT_EQ(found->GetId(), 2000);
    global->FindDefinition(found, XiString("Close"));
    EXPECT_TRUE(found.IsEmpty());
    local->FindDefinition(found, XiString("Missing"));
    EXPECT_TRUE(found.IsEmpty());
}

// A declaration maker that records what it read and refuses the name "dup".
bool MakeNamed(XiHandleBase& out, XiResourceImp& reader, const XiResScope&) {
    XiString name;
    while (reader.Next()) {
        if (reader.GetKeywordId() == 2)
            name = reader.GetName();
    }
    if (name == "dup")
        return false;
    out = XiMake<XiResKeywordImp>(name, 1);
    return true;
}

TEST(VariableContextTest, DeclarationsAreMadeByTheirCode) {
    RegisterDeclarationMaker(7, MakeNamed);
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    auto declare = [&](bool withCode, int32_t code, const char* name) {
        builder.AddProperty(50, kXiKindComposite);
        if (withCode) {
            builder.AddProperty(kXiKwId, kXiKindInteger);
            EXPECT_TRUE(builder.SetValue(XiValue(code)));
        }
        builder.AddProperty(2, kXiKindName);
        EXPECT_TRUE(builder.SetValue(XiValue(name)));
        builder.EndComposite(50);
    };
    declare(true, 7, "made");
    declare(true, 8, "unknown");
    declare(false, 7, "nocode");
    declare(true, 7, "dup");
    builder.AddProperty(60, kXiKindLong);

    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
    XiResourceImp reader(builder.Root(), errors);
    XiResVariableContext context = XiMake<XiResVariableContextImp>();
    std::vector<std::string> made;
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(reader.Next());
        XiHandleBase object;
        ReadDeclaration(object, reader, context);
        made.push_back(object.IsSet() ? static_cast<XiResKeywordImp*>(object.Get())->GetName().c_str() : "-");
    }
    EXPECT_EQ(made, (std::vector<std::string>{"made", "-", "-", "-"}));
    // Every declaration was left whole: the walk goes on after the last.
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.GetKeywordId(), 60);
    EXPECT_EQ(errors->GetErrorCount(), 0);
    RegisterDeclarationMaker(7, nullptr);
}

} // namespace
