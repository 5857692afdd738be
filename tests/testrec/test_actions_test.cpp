// The recording statements read from definition text and run against the
// recorder over the suite database.

#include <string>
#include <vector>

#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "testrec/test_actions.h"
#include "tests/testrec/recorder_fixture.h"

namespace testrectest {
namespace {

XiHandle<XiResCompositePropertyImp> StatementSchema() {
    auto group = dbtest::Group("Group", 1030);
    auto begin = dbtest::Group("TestRecordingBegin", kXiKwTestRecordingBegin);
    for (auto [name, id] :
         {std::pair{"ApplicationId", 3594}, std::pair{"ClassId", 3830}, std::pair{"ItemId", 3827},
          std::pair{"CycleId", 3832}, std::pair{"BuildId", 3831}, std::pair{"TimingMode", 3828}})
        begin->AddProperty(dbtest::Simple(name, id, kXiKindExpression), 0);
    begin->SetRepeatable(true);
    group->AddProperty(XiResProperty(begin), 1);
    auto pause = dbtest::Group("TestRecordingPause", kXiKwTestRecordingPause);
    pause->AddProperty(dbtest::Simple("MenuTag", 3003, kXiKindExpression), 0);
    pause->AddProperty(dbtest::Simple("ShowTestWindows", 3872, kXiKindBoolean), 0);
    pause->SetRepeatable(true);
    group->AddProperty(XiResProperty(pause), 1);
    group->AddProperty(dbtest::Simple("CheckpointScreenImage", kXiKwCheckpointScreenImage, kXiKindExpression),
                       1);
    group->AddProperty(dbtest::Simple("CheckpointFile", kXiKwCheckpointFile, kXiKindExpression), 1);
    auto end = dbtest::Group("TestRecordingEnd", kXiKwTestRecordingEnd);
    end->SetRepeatable(true);
    group->AddProperty(XiResProperty(end), 1);
    return group;
}

int Count(const std::vector<std::string>& values, const std::string& value) {
    return static_cast<int>(std::count(values.begin(), values.end(), value));
}

class TestActionsTest : public RecorderTest {
public:
    void SetUp() override {
        RecorderTest::SetUp();
        SetGroupActionCreator(nullptr);
        ClearActionMakers();
        ASSERT_TRUE(XiResActionGroupImp::Register(1030));
        ASSERT_TRUE(RegisterTestRecordingStatements());
        DefineSuite();
    }
    void TearDown() override {
        ClearActionMakers();
        RecorderTest::TearDown();
    }
    // The first statement of the text, bound in the root context.
    XiResAction First(const std::string& text) {
        const XiResVariableContext root(application->GetRootContext());
        XiResAction group;
        MakeGroupAction(group, *dbtest::ReaderOf(text, StatementSchema(), root, dbErrors), root);
        EXPECT_TRUE(group.IsSet()) << text;
        if (group.IsEmpty())
            return XiResAction();
        group->Bind(root);
        XiResAction first;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
        EXPECT_TRUE(first.IsSet()) << text;
        return first;
    }
    bool Run(const XiResAction& action) {
        if (action.IsEmpty()) {
            ADD_FAILURE() << "no statement";
            return false;
        }
        XiValue result(false);
        EXPECT_EQ(action->Execute(XiResVariableContext(application->GetRootContext()), result),
                  kXiExecuteGoOn);
        return result.AsBoolean();
    }
};

TEST_F(TestActionsTest, TestRecordingBeginNeedsItsIdsAndAKnownTimingMode) {
    struct Case {
        const char* name;
        const char* properties;
        bool started;
        int32_t mode;
    } const cases[] = {
        {"all ids, mode 3",
         "ApplicationId(\"App\") ClassId(\"C\") ItemId(\"I\") CycleId(\"Y\") BuildId(\"B\") TimingMode(3)",
         true, 3},
        {"no application id, no mode", "ClassId(\"C\") ItemId(\"I\") CycleId(\"Y\") BuildId(\"B\")", true, 1},
        {"mode 4", "ClassId(\"C\") ItemId(\"I\") CycleId(\"Y\") BuildId(\"B\") TimingMode(4)", false, 0},
        {"no build id", "ClassId(\"C\") ItemId(\"I\") CycleId(\"Y\") TimingMode(2)", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResAction begin = First(std::string("TestRecordingBegin { ") + c.properties + " }");
        ASSERT_TRUE(begin.IsSet());
        EXPECT_EQ(Run(begin), c.started);
        EXPECT_EQ(Controller().GetState(), c.started ? kXiTestRecording : kXiTestIdle);
        if (c.started) {
            EXPECT_EQ(Controller().GetTimingMode(), c.mode);
            Controller().EndRecording();
        }
    }
    // A clone starts like the statement it was made from.
    XiResAction begin = First("TestRecordingBegin { ClassId(\"C\") ItemId(\"Clone\") CycleId(\"Y\") "
                              "BuildId(\"B\") TimingMode(2) }");
    XiResAction clone;
    begin->Clone(clone);
    clone->Bind(XiResVariableContext(application->GetRootContext()));
    EXPECT_TRUE(Run(clone));
    EXPECT_EQ(Controller().GetTimingMode(), 2);
    EXPECT_EQ(Count(Column("TestItemID"), "Clone"), 1) << "its first row";
}

TEST_F(TestActionsTest, PauseCheckpointAndEndStatementsDriveTheRecording) {
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    Run(First("CheckpointScreenImage(2)")); // the active window: kind 1
    Run(First("CheckpointScreenImage(4)")); // no such kind
    const XiResAction plainPause = First("TestRecordingPause { }");
    ASSERT_TRUE(plainPause.IsSet());
    const auto* pause = static_cast<const XiCvActionTestRecordingPauseImp*>(plainPause.Get());
    EXPECT_TRUE(pause->menuTag.IsEmpty());
    EXPECT_TRUE(pause->showTestWindows) << "shown unless the definition says otherwise";
    Run(First("TestRecordingPause { ShowTestWindows(FALSE) }"));
    EXPECT_EQ(Controller().GetState(), kXiTestPaused);
    Run(First("TestRecordingEnd { }"));
    EXPECT_EQ(Controller().GetState(), kXiTestIdle);
    const std::vector<std::string> kinds = Column("EventKeyMode");
    EXPECT_EQ(Column("EventType"), (std::vector<std::string>{"210", "260"}));
    EXPECT_EQ(kinds.back(), "1");
    // The checkpoints of one argument are of the statements' general kind,
    // the others only of their own.
    EXPECT_TRUE(First("CheckpointFile(\"x\")")->IsKindOf(XiResActionImp::StaticTypeId()));
    EXPECT_FALSE(First("TestRecordingEnd { }")->IsKindOf(XiResActionImp::StaticTypeId()));
}

} // namespace
} // namespace testrectest
