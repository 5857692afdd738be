// The runtime application's standard dialogs by test state, its script-text
// and closing services, and the teardown at the end of a run.

#include <unistd.h>

#include <string>
#include <vector>

#include "db/core/database_registry.h"
#include "script/model/action_factory.h"
#include "tests/runtime/app/fixed_state_controller.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xi/classes/res_registry.h"

namespace runtimetest {
namespace {

class ApplicationServicesTest : public RuntimeTest {};

TEST_F(ApplicationServicesTest, DialogsGoWhereTheTestStateSays) {
    FixedStateControllerScope fixedState;
    struct Row {
        const char* name;
        int32_t state;
        const char* userAnswer; // what the person would press
        int32_t answer;
        size_t shown;
        std::vector<std::string> calls; // what the controller was asked
    };
    const Row rows[] = {
        {"playing back", kXiTestPlayingBack, "C", 2, 0, {"play Question 7"}},
        {"recording", kXiTestRecording, "B", 1, 1, {"record Question 7"}},
        {"paused", kXiTestPaused, "C", 2, 1, {}},
        {"neither", kXiTestIdle, "C", 2, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FixedStateController& controller = FixedStateControllerScope::Of(*application);
        controller.state = row.state;
        controller.playAnswer = 2;
        controller.calls.clear();
        asked.clear();
        answers = {row.userAnswer};
        EXPECT_EQ(application->Ask("A", "B", "C", "Question %d", 7), row.answer);
        EXPECT_EQ(asked.size(), row.shown);
        if (row.shown == 1) {
            EXPECT_EQ(asked[0], "Question 7");
        }
        EXPECT_EQ(controller.calls, row.calls);
    }
}

TEST_F(ApplicationServicesTest, WithoutARecorderTheControllerIsIdleAndPlaybackCancelsEveryDialog) {
    XiCvTestControllerBase& idle = application->GetTestController();
    EXPECT_EQ(idle.GetState(), kXiTestIdle);
    EXPECT_FALSE(idle.HoldsTestTable(XiDbDatabaseImp(XiString("Any"), XiHandle<XiDbContextImp>(), 0)));
    char buffer[16] = "default";
    EXPECT_EQ(idle.PlayPromptString("Name?", buffer, sizeof buffer), nullptr);
    XiColor chosen(0x010203);
    EXPECT_FALSE(idle.PlayChooseColor(XiColor(0), &chosen));
    EXPECT_EQ(chosen.word, 0x010203u);
    XinFileSpec file{};
    EXPECT_EQ(idle.PlayChooseFile(&file, "Open", 0), 1);
    EXPECT_EQ(idle.PlayAsk("Yes", "No", nullptr, "Sure?"), 0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ApplicationServicesTest, ALongMessageIsCutAtTheBuffer) {
    FixedStateControllerScope fixedState;
    FixedStateController& controller = FixedStateControllerScope::Of(*application);
    controller.state = kXiTestRecording;
    const std::string text(5000, 'x');
    application->Note("%s", text.c_str());
    ASSERT_EQ(controller.calls.size(), 1u);
    EXPECT_EQ(controller.calls[0], "record " + std::string(kXiCvDialogTextSize - 1, 'x'));
}

TEST_F(ApplicationServicesTest, ScriptTextAnswersItsBooleanValue) {
    struct Row {
        const char* text;
        bool answer;
    };
    const Row rows[] = {
        {"1 < 2", true}, {"2 < 1", false}, {"(1 <", false}, {"", false}, {"unknownName < 2", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        answers.clear();
        EXPECT_EQ(application->RunScriptText(XiString(row.text)), row.answer);
        EXPECT_EQ(application->ErrorHandlers().GetCollectDepth(), 0);
        EXPECT_EQ(application->ErrorHandlers().GetCollectHandler()->GetCode(), 0) << "the errors were shown";
    }
}

// Counts its runs.
class CountingAction : public XiResActionImp {
    XI_TYPE_KIND(CountingAction, XiResActionImp)

public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        ++runs;
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<CountingAction>(); }
    int runs = 0;
};

TEST_F(ApplicationServicesTest, AMissingDatabasesActionRunsForANameNoDatabaseHas) {
    auto missing = XiMake<CountingAction>();
    auto open = XiMake<CountingAction>();
    application->AddDatabaseAction(new XiCvDatabaseAction{XiString("Nowhere"), missing, 0});
    application->AddDatabaseAction(new XiCvDatabaseAction{XiString("Nowhere"), open, 1});
    application->RunDatabaseActions(XiString("Nowhere"), 0);
    application->RunDatabaseActions(XiString("Nowhere"), 1);
    EXPECT_EQ(missing->runs, 1);
    EXPECT_EQ(open->runs, 0);
}

TEST_F(ApplicationServicesTest, SavingBeforeTheCloseAsksOnlyAGivenQuestion) {
    struct Row {
        const char* question;
        const char* answer;
        bool result;
        size_t asked;
    };
    const Row rows[] = {{"", "", true, 0}, {"Leave?", "OK", true, 1}, {"Leave?", "Cancel", false, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.question);
        asked.clear();
        answers = {row.answer};
        EXPECT_EQ(application->SaveBeforeClose(false, XiString(row.question)), row.result);
        EXPECT_EQ(asked.size(), row.asked);
        if (row.asked) {
            EXPECT_EQ(buttons, (std::vector<std::string>{"OK", "Cancel", ""}));
        }
    }
    EXPECT_TRUE(application->SaveBeforeClose(true, XiString("Leave?")));
    EXPECT_EQ(asked.size(), 1u) << "discarding asks nothing";
}

void MakeNothing(XiDbDatabase& out, XiResourceImp&, const XiHandle<XiDbContextImp>&, int32_t,
                 const XiString&) {
    out.Reset();
}

XiHandle<XiImp>& MakeNoObject(XiHandle<XiImp>& out, XiResourceImp&, const XiHandleBase&,
                              const XiHandle<XiResInterfaceImp>&) {
    out.Reset();
    return out;
}

TEST_F(ApplicationServicesTest, TheTeardownEmptiesEveryRegistry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RegisterDatabaseType(kXiDbTypePlain, MakeNothing);
            RegisterListChildMaker(3123, MakeNoObject);
            delete application;
            application = nullptr;
            ReleaseRuntimeGlobals();
            XiString text;
            LookupString(text, 3291);
            const bool empty = GetDatabaseTypeCount() == 0 && GetTableTypeCount() == 0 &&
                               GlobalLookupScopeRef().IsEmpty() &&
                               XiRuntimeListColumnRegistry().GetCount() == 0;
            // The child ends here, never reaching its fixture's end.
            RemoveScratchFolder();
            _exit(empty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace runtimetest
