/*
 * Checks how statement nodes become action objects through a registry keyed by keyword code, and
 * how actions are cloned and joined into groups. The registry, the group creator and the error
 * sink live outside the fixture, so the tests register the makers they need and the fixture resets
 * what they leave. Make supplies the path for a single statement: a one-node tree, a reader
 * stepped onto that node, then MakeAction.
 */
#include <gtest/gtest.h>

#include "core/defs/resource_reader.h"
#include "script/actions/jump_statements.h"
#include "script/actions/loop_statements.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "script/model/variable_context.h"
#include "tests/core/defs/defs_test_support.h"

namespace {

// Empties the registry and the group creator around each test.
class FactoryTest : public ::testing::Test {
protected:
    // Makers registered before the test began would change the exact counts expected below, so
    // clearing afterwards is not enough.
    void SetUp() override { ClearActionMakers(); }
    void TearDown() override {
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        SetErrorSink(XiError());
    }

    // What MakeAction makes of a node of the code.
    XiResAction Make(XiResKeywordId code) {
        XiResNode root = defstest::NodeOf(defstest::Composite("Root", -1));
        defstest::AddNode(root, defstest::Prop("Statement", code, kXiKindExpression));
        XiResourceImp reader(root, XiMake<XiErrorImp>());
        // MakeAction works on the reader's current node, and the first Next is what moves onto the
        // statement.
        EXPECT_TRUE(reader.Next());
        XiResAction made;
        return MakeAction(made, reader, XiMake<XiResVariableContextImp>());
    }
};

TEST_F(FactoryTest, EveryCodeIsFoundWhateverTheOrderOfRegistration) {
    EXPECT_TRUE(Make(1002).IsEmpty()) << "an empty registry makes nothing";
    // Descending order: a plain binary search over the order of registration
    // would miss some of them.
    ASSERT_TRUE(XiResActionWhileImp::Register(1021));
    ASSERT_TRUE(XiResActionBreakImp::Register(1019));
    ASSERT_TRUE(XiResActionAbortImp::Register(1018));
    ASSERT_TRUE(XiResActionDoImp::Register(1002));
    // 1020 belongs between 1019 and 1021, which are both registered by now, so this entry must
    // find its place in the middle.
    ASSERT_TRUE(XiResActionContinueImp::Register(1020));
    EXPECT_EQ(ActionMakerCount(), 5);
    struct Case {
        XiResKeywordId code;
        XiTypeId kind;
    };
    const Case cases[] = {
        {1002, XiResActionDoImp::StaticTypeId()},    {1018, XiResActionAbortImp::StaticTypeId()},
        {1019, XiResActionBreakImp::StaticTypeId()}, {1020, XiResActionContinueImp::StaticTypeId()},
        {1021, XiResActionWhileImp::StaticTypeId()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        XiResAction made = Make(c.code);
        ASSERT_TRUE(made.IsSet());
        EXPECT_TRUE(made->ClassId() == c.kind);
        EXPECT_EQ(made->GetResultTypeCode(), kXiTypeUnknown);
    }
    // 1001 lies below the lowest code, 1003 in the gap before 1018, 1022 just above the highest,
    // 4008 far beyond it.
    for (XiResKeywordId missing : {1001, 1003, 1022, 4008}) {
        SCOPED_TRACE(missing);
        EXPECT_TRUE(Make(missing).IsEmpty());
    }
}

TEST_F(FactoryTest, ASecondRegistrationOfACodeIsRefusedAndReported) {
    auto sink = XiMake<XiErrorGroupImp>(0);
    SetErrorSink(XiError(sink));
    ASSERT_TRUE(XiResActionDoImp::Register(1002));
    EXPECT_FALSE(XiResActionBreakImp::Register(1002));
    EXPECT_EQ(ActionMakerCount(), 1);
    ASSERT_EQ(sink->GetErrorCount(), 1);
    EXPECT_NE(std::string(sink->GetErrorAt(0)->GetMessage().c_str()).find("1002"), std::string::npos);
    EXPECT_TRUE(Make(1002).HoldsKind<XiResActionDoImp>()) << "the first registration stays";
}

TEST_F(FactoryTest, KindsAnswerForThemselvesAndTheirBases) {
    XiResAction made = XiMake<XiResActionBreakImp>();
    EXPECT_TRUE(made.HoldsKind<XiResActionBreakImp>());
    EXPECT_TRUE(made.HoldsKind<XiResActionImp>());
    EXPECT_FALSE(made.HoldsKind<XiResActionContinueImp>());
    XiResAction copy;
    made->Clone(copy);
    EXPECT_TRUE(copy.HoldsKind<XiResActionBreakImp>());
    // A count of 1 means that copy is the clone's sole holder; a higher one would keep it from
    // being freed.
    EXPECT_EQ(copy->GetRefCount(), 1);
}

TEST_F(FactoryTest, StatementsJoinAGroupAtEitherEnd) {
    XiResAction first = XiMake<XiResActionDoImp>();
    XiResAction second = XiMake<XiResActionBreakImp>();
    XiResAction third = XiMake<XiResActionAbortImp>();
    XiResAction target;
    // With an empty target no group is built: the target becomes the statement itself.
    AppendToActionGroup(target, first, true);
    EXPECT_EQ(target.Get(), first.Get());
    // The target already holds a statement, so it is replaced by a group of both; false in the
    // next call adds at the front, which gives third, first, second.
    AppendToActionGroup(target, second, true);
    ASSERT_TRUE(target.HoldsKind<XiResActionGroupImp>());
    AppendToActionGroup(target, third, false);
    auto* group = static_cast<XiResActionGroupImp*>(target.Get());
    ASSERT_EQ(group->GetCount(), 3);
    const XiResAction expected[] = {third, first, second};
    for (int32_t i = 0; i < 3; ++i) {
        XiResAction at;
        group->GetStatement(at, i);
        EXPECT_EQ(at.Get(), expected[i].Get()) << i;
    }
    XiResAction outside;
    group->GetStatement(outside, 3);
    EXPECT_TRUE(outside.IsEmpty());
}

TEST_F(FactoryTest, AGroupCopyTakesTheResultTypeOfItsLastStatement) {
    XiResAction call = XiMake<XiResActionDoImp>();
    call->SetResultType(XiMake<XiValueTypeImp>(kXiTypeDouble));
    auto group = XiMake<XiResActionGroupImp>();
    group->Append(XiMake<XiResActionBreakImp>());
    group->Append(call);
    XiResAction copy;
    group->Clone(copy);
    EXPECT_EQ(copy->GetResultTypeCode(), kXiTypeDouble);
    // Appending leaves the group's own type unknown; only the copy takes double from call, its
    // last statement.
    EXPECT_EQ(group->GetResultTypeCode(), kXiTypeUnknown);
}

TEST_F(FactoryTest, WithoutAGroupCreatorAGroupIsPassedOver) {
    // Root { Body { Do } Marker }: the walk goes on at Marker.
    XiResNode root = defstest::NodeOf(defstest::Composite("Root", -1));
    XiResNode body = defstest::AddNode(root, defstest::Composite("Body", 1030));
    defstest::AddNode(body, defstest::Prop("Do", 1002, kXiKindExpression));
    defstest::AddNode(root, defstest::Prop("Marker", 7, kXiKindNone));
    XiResourceImp reader(root, XiMake<XiErrorImp>());
    ASSERT_TRUE(reader.Next());
    XiResAction group;
    // The reader stands on Body. Nothing is made, yet the group must be left so that the following
    // Next reaches Marker with 7 and not Do with 1002.
    MakeGroupAction(group, reader, XiMake<XiResVariableContextImp>());
    EXPECT_TRUE(group.IsEmpty());
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.GetKeywordId(), 7);
}

} // namespace
