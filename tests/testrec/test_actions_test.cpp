// The recording statements read from definition text and run against the
// recorder over the suite database.

#include <fstream>
#include <sstream>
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
    group->AddProperty(dbtest::Simple("TestPlayback", kXiKwTestPlayback, kXiKindName), 1);
    group->AddProperty(dbtest::Simple("TestReplaceNodes", kXiKwTestReplaceNodes, kXiKindName), 1);
    group->AddProperty(dbtest::Simple("TestSaveReplacements", kXiKwTestSaveReplacements, kXiKindExpression),
                       1);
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

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Sets the column of the name in an access row's buffer, whose columns may
// carry their table's name in front.
void SetField(XiDbRowImp& row, const char* table, const char* name, const XiValue& value) {
    XiDbColumn column = row.FindColumn(XiString(name));
    if (column.IsEmpty())
        column = row.FindColumn(XiString((std::string(table) + "." + name).c_str()));
    ASSERT_TRUE(column.IsSet()) << name;
    (void)column->GetValue()->AssignFrom(value);
}

TEST_F(TestActionsTest, PlaybackAndAcceptingItsDifferencesRunThroughTheirStatements) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    ASSERT_TRUE(Begin(kXiTestTimingNone)); // records the application state
    Controller().EndRecording();
    const std::string file = SubItems().at(0).at("FileName");

    // The test to play is the current row of an access row over the cycle
    // table; the difference to accept, that of one over ReplayError.
    XiHandle<XiDbTableImp> cycles, errorsTable;
    suite->FindTable(cycles, XiString("TestCycleSubItem"));
    suite->FindTable(errorsTable, XiString("ReplayError"));
    ASSERT_TRUE(cycles.IsSet() && errorsTable.IsSet());
    Root().PushTableScope(cycles, XiDbClient());
    Root().PushTableScope(errorsTable, XiDbClient());
    XiDbAccessRow test, finding;
    Root().FindAccessRow(test, XiString("TestCycleSubItem"));
    Root().FindAccessRow(finding, XiString("ReplayError"));
    ASSERT_TRUE(test.IsSet() && finding.IsSet());
    for (auto [name, value] :
         {std::pair{"TestCycleID", "Cycle"}, std::pair{"BuildID", "Build"}, std::pair{"TestClassID", "Class"},
          std::pair{"TestItemID", "Item"}, std::pair{"ApplicationID", "App"}})
        SetField(*test->GetRow(), "TestCycleSubItem", name, XiValue(value));

    const XiResAction play = First("TestPlayback(TestCycleSubItem)");
    const XiResAction replace = First("TestReplaceNodes(ReplayError)");
    ASSERT_TRUE(play.IsSet() && replace.IsSet());
    EXPECT_FALSE(Run(play)) << "nothing differs";

    // Two differences in one snapshot file.
    std::string text = FileText(file);
    text.replace(text.find("Orders"), 6, "Clients");
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_TRUE(Run(play));
    const std::vector<Record> rows = Records("ReplayError");
    ASSERT_EQ(rows.size(), 2u);
    for (const Record& r : rows) {
        SCOPED_TRACE(r.at("Message"));
        SetField(*finding->GetRow(), "ReplayError", "NodeInfo", XiValue(std::stoi(r.at("NodeInfo"))));
        asked.clear();
        Run(replace);
        EXPECT_TRUE(asked.empty()) << "accepted without a note";
        Run(replace);
        ASSERT_EQ(asked.size(), 1u) << "the second time the entry is gone";
    }
    EXPECT_EQ(Controller().GetChangedSnapshotCount(), 1) << "one file, written once";

    // With false nothing is written and the changes are forgotten.
    Run(First("TestSaveReplacements(FALSE)"));
    EXPECT_EQ(Controller().GetChangedSnapshotCount(), 0);
    EXPECT_EQ(FileText(file), text);

    // Accepted and saved: the recorded snapshot is the window as it is now.
    EXPECT_TRUE(Run(play));
    for (const Record& r : Records("ReplayError")) {
        SetField(*finding->GetRow(), "ReplayError", "NodeInfo", XiValue(std::stoi(r.at("NodeInfo"))));
        Run(replace);
    }
    Run(First("TestSaveReplacements()"));
    EXPECT_EQ(FileText(file).find("Clients"), std::string::npos) << FileText(file);
    EXPECT_FALSE(Run(play));

    // The statements over access rows are of the statements' general kind,
    // the save is only of its own.
    EXPECT_TRUE(play->IsKindOf(XiResActionImp::StaticTypeId()));
    EXPECT_TRUE(replace->IsKindOf(XiResActionImp::StaticTypeId()));
    EXPECT_FALSE(First("TestSaveReplacements(TRUE)")->IsKindOf(XiResActionImp::StaticTypeId()));
}

} // namespace
} // namespace testrectest
