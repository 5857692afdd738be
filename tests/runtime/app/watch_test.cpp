/*
 * Tests the watch on source files, the restart question that follows a change, and the pass that
 * reports altered variables. A change on disk reaches the application as a post, which Await lets
 * through until a restart is pending. ProcessPendingRequests then asks the user, and the scripted
 * answers decide whether the request is dropped or kept. The last tests run the change pass
 * through a hook or collect its changes directly, and compare what is reported with the state of
 * the collection before.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os/post_queue.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "script/model/script_variable.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xin/services/change_notification.h"

namespace {

// A close action that refuses the close.
class RefuseClose : public XiResActionImp {
    XI_TYPE_KIND(RefuseClose, XiResActionImp)

public:
    // The quit that a restart needs takes this status as a refusal.
    ExecuteStatus Execute(const XiResVariableContext&, const XiValue&) override { return kXiExecuteAbort; }
    void Clone(XiResAction& out) const override { out = XiMake<RefuseClose>(); }
};

class WatchTest : public runtimetest::RuntimeTest {
protected:
    // The hooks are process-wide, so an empty set must replace PassInsidePass before a later test
    // runs a pass. The notification service is stopped last, after the base has torn down.
    void TearDown() override {
        SetStartHooks(XiCvStartHooks{});
        RuntimeTest::TearDown();
        XinChangeNotificationStop();
    }
    // The stream is a temporary and closes at the end of the statement, so the new content is in
    // the file before the next line runs.
    static void Write(const char* name, const char* text) { std::ofstream(name) << text; }
    // Runs what the watcher posted until the condition holds (two seconds at most).
    template <class Condition> bool Await(Condition condition) {
        // 200 rounds of 10 ms make the two seconds. The condition is tested before the first
        // sleep, so one that already holds costs nothing, while a condition that is never true
        // makes this a full wait during which posts still run.
        for (int i = 0; i < 200 && !condition(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            (void)plat::DrainGuiPosts();
        }
        return condition();
    }
    std::string Folder() const { return std::filesystem::current_path().string(); }
};

TEST_F(WatchTest, TwoChangesGiveOneQuestionAboutTheFirstAndIgnoreEndsWatching) {
    Write("a.qnr", "A");
    Write("b.qnr", "B");
    const XiString folder(Folder().c_str());
    application->WatchFile(folder, XiString("a.qnr"));
    application->WatchFile(folder, XiString("b.qnr"));
    application->WatchFile(folder, XiString("a.qnr")); // the same pair once
    EXPECT_EQ(application->Watch().GetWatchedFileCount(), 2);

    Write("a.qnr", "AA");
    ASSERT_TRUE(Await([&] { return application->Watch().IsRestartPending(); }));
    // Written after the first change has arrived, so a.qnr is certain to be the file the request
    // names.
    Write("b.qnr", "BB");
    (void)Await([] { return false; }); // let the second change arrive too
    EXPECT_STREQ(application->Watch().GetRestartFile().c_str(), "a.qnr");
    EXPECT_STREQ(application->Watch().GetRestartFolder().c_str(), folder.c_str());

    answers = {"2"}; // "Ignore"
    application->ProcessPendingRequests();
    EXPECT_EQ(asked.size(), 1u);
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], "Restart");
    EXPECT_EQ(buttons[1], "Ignore");
    // Ignoring drops more than the request: both files leave the list and watching ends for this
    // application.
    EXPECT_FALSE(application->Watch().IsRestartPending());
    EXPECT_FALSE(application->Watch().IsWatchingFiles());
    EXPECT_EQ(application->Watch().GetWatchedFileCount(), 0);

    // Watching stays off: a later change asks nothing.
    application->WatchFile(folder, XiString("a.qnr"));
    Write("a.qnr", "AAA");
    (void)Await([] { return false; });
    application->ProcessPendingRequests();
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(WatchTest, AnUnchangedFileAsksNothingAndARewriteOfTheSameSizeAsks) {
    Write("a.qnr", "A");
    const XiString folder(Folder().c_str());
    application->WatchFile(folder, XiString("a.qnr"));
    Write("other", "x"); // the folder changes, the watched file does not
    (void)Await([] { return false; });
    EXPECT_FALSE(application->Watch().IsRestartPending());
    // Same size, same second: the whole modification time tells it apart.
    Write("a.qnr", "B");
    EXPECT_TRUE(Await([&] { return application->Watch().IsRestartPending(); }));
}

TEST_F(WatchTest, AFileThatIsGoneAsks) {
    Write("a.qnr", "A");
    application->WatchFile(XiString(Folder().c_str()), XiString("a.qnr"));
    std::filesystem::remove("a.qnr");
    EXPECT_TRUE(Await([&] { return application->Watch().IsRestartPending(); }));
}

TEST_F(WatchTest, ADismissedQuestionIgnoresAndAFailedLaunchWarnsAndKeepsTheRequest) {
    application->RequestRestart(XiString("a.qnr"), XiString("/somewhere"));
    answers = {"3"}; // the box closed without a button
    application->ProcessPendingRequests();
    EXPECT_FALSE(application->Watch().IsRestartPending());
    EXPECT_FALSE(application->Watch().IsWatchingFiles());

    // The dismissed question has turned watching off for the first application, so the second half
    // needs a new one.
    delete application;
    application = new XiCvApplication;
    // The first program argument is what a restart launches; this path does not exist, so the
    // launch fails.
    application->StartState().ProgramArgumentsRef().Append(XiString("/nowhere/qncorvel-missing"));
    application->RequestRestart(XiString("a.qnr"), XiString("/somewhere"));
    answers = {"1", "1"}; // "Restart", then the warning
    application->ProcessPendingRequests();
    // Counted over the whole test: the dismissed question, the second question and the warning,
    // which is asked[2].
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NE(asked[2].find("Could not start executable '/nowhere/qncorvel-missing'"), std::string::npos)
        << asked[2];
    EXPECT_TRUE(application->Watch().IsRestartPending());
}

TEST_F(WatchTest, ARefusedQuitAsksAgainAtTheNextPass) {
    // Each pass gets the answer "Restart", the close action aborts the quit, and the request stays
    // for the following pass.
    application->Definition().SetCloseAction(XiMake<RefuseClose>());
    application->RequestRestart(XiString("a.qnr"), XiString("/somewhere"));
    answers = {"1", "1"}; // "Restart", twice
    application->ProcessPendingRequests();
    EXPECT_TRUE(application->Watch().IsRestartPending());
    application->ProcessPendingRequests();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(application->Watch().IsRestartPending());
    EXPECT_TRUE(application->Watch().IsWatchingFiles());
}

int passes = 0;
void PassInsidePass(const XiChangedVariableList&, bool) {
    // Just the first call asks for another pass; without this condition the hook would ask again
    // from each pass and they would not end.
    if (++passes == 1)
        XiCvApplication::Get()->ProcessPendingRequests();
}

TEST_F(WatchTest, APassAskedForInsideAPassRunsOnceMoreAfterIt) {
    XiCvStartHooks hooks;
    hooks.windowsChangePass = PassInsidePass;
    SetStartHooks(hooks);
    passes = 0;
    application->ProcessPendingRequests();
    EXPECT_EQ(passes, 2);
}

TEST_F(WatchTest, TheChangePassReportsNewAndChangedVariablesOnce) {
    XiCvContextImp& root = Root();
    ASSERT_TRUE(root.AddVariable(XiMake<XiResVariableImp>(XiString("Count"), XiValue(int32_t{4})), false));
    XiChangedVariableList first;
    EXPECT_TRUE(root.CollectChanges(first)); // new since the (empty) snapshot
    EXPECT_EQ(first.GetCount(), 1);
    XiChangedVariableList none;
    // Collecting also renews the snapshot, so a second call with no change in between finds
    // nothing.
    EXPECT_FALSE(root.CollectChanges(none));
    EXPECT_EQ(none.GetCount(), 0);

    XiHandle<XiVariableImp> count;
    root.LookupVariable(count, XiString("Count"));
    ASSERT_TRUE(count.IsSet());
    XiValue(count->GetValueHandle()).AssignValue(XiValue(int32_t{5}));
    XiChangedVariableList changed;
    EXPECT_TRUE(root.CollectChanges(changed));
    EXPECT_EQ(changed.GetCount(), 1);
    XiChangedVariableList again;
    EXPECT_FALSE(root.CollectChanges(again));

    // A change known without a value difference counts once.
    root.MarkChangePending();
    XiChangedVariableList marked;
    // The result is true although the list stays empty, so the count alone does not tell whether
    // something changed.
    EXPECT_TRUE(root.CollectChanges(marked));
    EXPECT_EQ(marked.GetCount(), 0);
    EXPECT_FALSE(root.CollectChanges(marked));
}

TEST_F(WatchTest, TheChangePassReportsTheChangedColumnsOfACurrentRow) {
    auto table = runtimetest::MemoryTable("Items", {"Id", "Count"});
    XiDbRowGroup group = runtimetest::GroupOf("Item", *table);
    Root().PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    XiChangedVariableList first;
    EXPECT_TRUE(Root().CollectChanges(first)); // every column is new
    EXPECT_GE(first.GetCount(), 2);
    XiChangedVariableList none;
    EXPECT_FALSE(Root().CollectChanges(none));

    XiDbColumnImp* count = group->AccessRowAt(0)->GetRow()->ColumnAt(1);
    (void)count->GetValue()->AssignFrom(XiValue(int32_t{9}));
    XiChangedVariableList changed;
    EXPECT_TRUE(Root().CollectChanges(changed));
    ASSERT_EQ(changed.GetCount(), 1);
    // Compared as a pointer: the list names the column's own variable, not a copy of it.
    EXPECT_EQ(changed.At(0), count->GetVariable().Get());
    XiChangedVariableList again;
    EXPECT_FALSE(Root().CollectChanges(again));
}

} // namespace
