#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/app/application.h"
#include "script/model/action_errors.h"
#include "script/model/function_def.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xin/xin.h"

namespace runtimetest {
namespace {

class ApplicationTest : public RuntimeTest {
protected:
    int32_t CollectedCount() const {
        return application->ErrorHandlers().GetCollectHandler()->GetErrorCount();
    }
};

TEST_F(ApplicationTest, AFreshApplicationHasItsDefaults) {
    EXPECT_EQ(XiCvApplication::Get(), application);
    EXPECT_STREQ(application->GetVersionText().c_str(), "0.30");
    EXPECT_STREQ(application->StartState().GetProjectBaseName().c_str(), "project");
    EXPECT_EQ(application->Definition().GetNullKey(), 335);
    EXPECT_EQ(application->Definition().GetContextMenuKey(), 332);
    const uint8_t expected[6] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(application->Definition().GetWindowOptions()[i], expected[i]) << "window option " << i;
    EXPECT_TRUE(application->Definition().IsSaveAllowed());
    EXPECT_TRUE(application->Watch().IsWatchingFiles());
    EXPECT_TRUE(application->GetRootContext().IsSet());
    // Functions called by scripts run in fresh execution contexts.
    XiHandle<XiResVariableContextImp> local;
    XiResFunctionDefImp::MakeLocalContext(local);
    EXPECT_TRUE(local.HoldsKind<XiCvContextImp>());
}

TEST_F(ApplicationTest, ActionNotesAreShownAsNotes) {
    ReportActionNote(106, XiString("the note"));
    EXPECT_EQ(asked, (std::vector<std::string>{"the note"}));
    EXPECT_TRUE(application->FlushCollectedErrors()) << "notes are not collected";
}

TEST_F(ApplicationTest, ErrorsBeforeAnyGuardWaitForTheFirstFlush) {
    application->ReportError(101, XiString("early"));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(CollectedCount(), 1);
    EXPECT_TRUE(application->FlushCollectedErrors());
    EXPECT_EQ(asked, (std::vector<std::string>{"early"}));
    EXPECT_EQ(CollectedCount(), 0);
    // A flush with nothing collected asks nothing.
    EXPECT_TRUE(application->FlushCollectedErrors());
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ApplicationTest, NestedGuardsCollectUntilTheOutermostEnds) {
    {
        XiCvErrorCollectGuard outer;
        {
            XiCvErrorCollectGuard inner;
            application->ReportError(101, XiString("inner"));
        }
        EXPECT_EQ(application->ErrorHandlers().GetCollectDepth(), 1);
        EXPECT_TRUE(application->ErrorHandlers().GetCurrentHandler().SameObject(
            application->ErrorHandlers().GetCollectHandler()));
        application->ReportError(101, XiString("outer"));
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(CollectedCount(), 2);
    EXPECT_TRUE(application->ErrorHandlers().GetCurrentHandler().SameObject(
        application->ErrorHandlers().GetDialogHandler()));
    // With no guard open, an error is shown at once.
    application->ReportError(101, XiString("now"));
    EXPECT_EQ(asked, (std::vector<std::string>{"now"}));
}

TEST_F(ApplicationTest, CancelInAFlushStopsTheDialogsAndAnswersFalse) {
    struct Row {
        const char* name;
        std::vector<std::string> answers;
        std::vector<std::string> shown;
        bool result;
    };
    // The buttons are "Continue" (1) and "Cancel" (2).
    const Row rows[] = {
        {"cancel at the second", {"1", "2"}, {"one", "two"}, false},
        {"cancel at the first", {"2"}, {"one"}, false},
        {"continue to the end", {"1", "1", "1"}, {"one", "two", "three"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        asked.clear();
        answers = row.answers;
        {
            XiCvErrorCollectGuard guard;
            for (const char* text : {"one", "two", "three"})
                application->ReportError(101, XiString(text));
        }
        EXPECT_EQ(application->FlushCollectedErrors(), row.result);
        EXPECT_EQ(asked, row.shown);
        ASSERT_GE(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].rfind("#3004", 0), 0u) << buttons[0];
        EXPECT_EQ(buttons[1].rfind("#2036", 0), 0u) << buttons[1];
        EXPECT_EQ(CollectedCount(), 0);
    }
}

TEST_F(ApplicationTest, AnErrorHandlerOfTheCallerReplacesTheDialogs) {
    auto handler = XiMake<XiErrorGroupImp>(0);
    application->SetErrorHandler(handler);
    auto other = XiMake<XiErrorImp>();
    other->Report(213, XiString("old format"));
    application->ReportErrorObject(other);
    {
        XiCvErrorCollectGuard guard;
        application->ReportError(101, XiString("collected"));
    }
    ASSERT_EQ(handler->GetErrorCount(), 1);
    EXPECT_EQ(handler->GetErrorAt(0)->GetCode(), 213);
    EXPECT_TRUE(application->FlushCollectedErrors());
    EXPECT_EQ(handler->GetErrorCount(), 2);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ApplicationTest, DatabaseActionsNameADatabaseOfTheContext) {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseAction"), -1);
    root->AddProperty(XiResProperty(dbtest::Group("Actions", 3294)), 0);
    root->AddProperty(dbtest::Simple("Database", 3494, kXiKindName), 0);
    root->AddProperty(dbtest::Simple("Color", 2300, kXiKindInteger), 0);
    XiDbDatabase shop(new XiDbDatabaseImp(
        XiString("Shop"), XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject));
    struct Row {
        const char* text;
        const char* name;
        std::vector<int32_t> ids;
    };
    const Row rows[] = {
        {"Database(shop)", "shop", {}}, {"Database(Nope)", "Nope", {602}}, {"Actions{} Color(1)", "", {618}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        errors->Clear();
        XiCvDatabaseAction record;
        application->ReadDatabaseAction(record, *dbtest::ReaderOf(row.text, root, definitions, errors),
                                        application->GetRootContext(), true);
        EXPECT_STREQ(record.databaseName.c_str(), row.name);
        EXPECT_EQ(record.flag, 1);
        std::vector<int32_t> ids;
        for (const dbtest::Reported& reported : dbtest::ReportedOf(errors))
            ids.push_back(reported.id);
        EXPECT_EQ(ids, row.ids);
    }
}

std::vector<std::pair<int32_t, bool>>& MenuCalls() {
    static std::vector<std::pair<int32_t, bool>> calls;
    return calls;
}

TEST_F(ApplicationTest, TheDefaultDatabasesChangedStateIsAnnouncedWhenItChanges) {
    XiCvApplicationHooks hooks;
    hooks.enableMenuCommandInAllWindows = [](int32_t command, bool state) {
        MenuCalls().push_back({command, state});
    };
    const XiCvApplicationHooks previous = SetApplicationHooks(hooks);
    MenuCalls().clear();
    XiDbDatabase work;
    Root().GetWorkDatabase(work);
    work->SetWorkFlag(true);
    application->UpdateDatabaseChangedState();
    EXPECT_TRUE(MenuCalls().empty());
    work->SetChanged(true);
    application->UpdateDatabaseChangedState();
    application->UpdateDatabaseChangedState();
    work->SetChanged(false);
    application->UpdateDatabaseChangedState();
    SetApplicationHooks(previous);
    const std::vector<std::pair<int32_t, bool>> expected = {{0, true}, {1, false}, {0, false}, {1, true}};
    EXPECT_EQ(MenuCalls(), expected);
}

// A project whose stored bitmaps are given names and bytes.
class BitmapProject : public SchemaProject {
public:
    BitmapProject(const char* path, const XiError& errors, std::map<std::string, std::string> bitmaps)
        : SchemaProject(path, errors, dbtest::DatabaseSchema()), bitmaps_(std::move(bitmaps)) {}
    uint8_t* ReadBitmapBlock(const XiString& name, int32_t& size) override {
        auto found = bitmaps_.find(name.c_str());
        if (found == bitmaps_.end())
            return nullptr;
        size = static_cast<int32_t>(found->second.size());
        auto* bytes = new uint8_t[found->second.size()];
        std::memcpy(bytes, found->second.data(), found->second.size());
        return bytes;
    }

private:
    std::map<std::string, std::string> bitmaps_;
};

TEST_F(ApplicationTest, BitmapsComeFromTheMainProjectThenTheTestSuiteProjectThenTheFurtherOne) {
    application->Projects().SetMainProject(
        XiMake<BitmapProject>("main.qnp", errors, std::map<std::string, std::string>{{"logo", "main logo"}}));
    application->TestSuite().SetProject(XiMake<BitmapProject>(
        "suite.qnp", errors,
        std::map<std::string, std::string>{{"logo", "suite logo"}, {"tool", "suite tool"}}));
    application->Projects().SetBitmapProject(XiMake<BitmapProject>(
        "extra.qnp", errors,
        std::map<std::string, std::string>{{"tool", "extra tool"}, {"icon", "extra icon"}}));
    struct Row {
        const char* name;
        const char* bytes; // null: not found
    } rows[] = {{"logo", "main logo"},
                {"tool", "suite tool"},
                {"icon", "extra icon"},
                {"Logo", nullptr},
                {"none", nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t size = 99;
        std::unique_ptr<uint8_t[]> bytes(application->FindProjectBitmap(XiString(row.name), size));
        if (!row.bytes) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0u);
            continue;
        }
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), size), row.bytes);
    }
}

TEST_F(ApplicationTest, ProjectsAreFoundByTheTextBeforeTheFirstPoint) {
    auto main = XiMake<SchemaProject>("main.qnp", errors, dbtest::DatabaseSchema());
    auto alpha = XiMake<SchemaProject>("lib/alpha.qnp", errors, dbtest::DatabaseSchema());
    application->Projects().SetMainProject(main);
    XiHandle<XiResProjectImp> found;
    application->FindProjectOf(found, XiString("alpha.beta"));
    EXPECT_TRUE(found.SameObject(main)) << "no project alpha is loaded";
    application->Projects().AddLoadedProject(alpha);
    struct Row {
        const char* name;
        const XiResProjectImp* expected;
    };
    const Row rows[] = {{"Alpha.beta", main.Get()},
                        {"alpha.beta", alpha.Get()},
                        {"alpha.beta.gamma", alpha.Get()},
                        {"beta", main.Get()},
                        {"", main.Get()},
                        {"gamma.beta", main.Get()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        application->FindProjectOf(found, XiString(row.name));
        EXPECT_EQ(found.Get(), row.expected);
    }
}

TEST_F(ApplicationTest, QualifiedNamesFollowTheDisplayFlags) {
    struct Row {
        bool first, second;
        const char* expected;
    };
    // The item's project keeps no text for it here.
    const Row rows[] = {{false, false, ""},
                        {true, false, " [Orders]"},
                        {false, true, " [Orders]"},
                        {true, true, " [Orders]"}};
    application->Projects().SetMainProject(
        XiMake<SchemaProject>("main.qnp", errors, dbtest::DatabaseSchema()));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + std::to_string(row.second));
        application->Definition().SetDisplayFlags(row.first, row.second);
        XiString out;
        application->GetQualifiedName(out, XiString("Orders"));
        EXPECT_STREQ(out.c_str(), row.expected);
    }
}

// A close action that answers its status and sets its result value.
class CloseAction : public XiResActionImp {
    XI_TYPE_KIND(CloseAction, XiResActionImp)

public:
    CloseAction(ExecuteStatus status, bool value) : status_(status), value_(value) {}
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue& result) override {
        ++runs;
        if (result.IsSet())
            XiValue(result).AssignValue(XiValue(value_));
        return status_;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<CloseAction>(status_, value_); }
    int runs = 0;

private:
    ExecuteStatus status_;
    bool value_;
};

TEST_F(ApplicationTest, TheCloseActionMayRefuseTheQuit) {
    struct Row {
        const char* name;
        ExecuteStatus status;
        bool value;
        bool quits;
    };
    const Row rows[] = {{"goes on", kXiExecuteGoOn, false, true},
                        {"returns true", kXiExecuteReturn, true, true},
                        {"returns false", kXiExecuteReturn, false, false},
                        {"aborts", kXiExecuteAbort, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto action = XiMake<CloseAction>(row.status, row.value);
        application->Definition().SetCloseAction(action);
        EXPECT_EQ(application->CanQuit(), row.quits);
        EXPECT_EQ(action->runs, 1);
        // Without asking, the close action is not run.
        EXPECT_TRUE(application->CloseWithPrompt(false, XiString(), false));
        EXPECT_EQ(action->runs, 1);
        // The window manager's close of the main frame asks the same question.
        XinEvent close = XinEventMake(XinEventCloseButton);
        XiTaskEventHandler(nullptr, &close);
        EXPECT_EQ(action->runs, 2);
    }
}

TEST_F(ApplicationTest, DatabaseActionsRunByTheirDatabasesOpenState) {
    XiDbDatabase shop(new XiDbDatabaseImp(
        XiString("Shop"), XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject));
    auto whenClosed = XiMake<CloseAction>(kXiExecuteGoOn, true);
    auto whenOpen = XiMake<CloseAction>(kXiExecuteGoOn, true);
    auto later = XiMake<CloseAction>(kXiExecuteGoOn, true);
    application->AddDatabaseAction(new XiCvDatabaseAction{XiString("Shop"), whenClosed, 0});
    application->AddDatabaseAction(new XiCvDatabaseAction{XiString("Shop"), whenOpen, 1});
    application->AddDatabaseAction(new XiCvDatabaseAction{XiString("Shop"), later, 0});
    application->RunDatabaseActions(XiString("Shop"), 0);
    application->RunDatabaseActions(XiString("Shop"), 1);
    application->RunDatabaseActions(XiString("shop"), 0);
    EXPECT_EQ(whenClosed->runs, 1);
    EXPECT_EQ(whenOpen->runs, 0) << "the database is not open";
    EXPECT_EQ(later->runs, 0) << "only the first match runs";
}

std::vector<int32_t>& Dispatched() {
    static std::vector<int32_t> commands;
    return commands;
}

TEST_F(ApplicationTest, CommandsGoToTheMenuBarNotToTheQuitPath) {
    XiCvApplicationHooks hooks;
    hooks.dispatchCommand = [](const XiHandleBase&, int32_t command, const XiCvContext& context) {
        EXPECT_EQ(context.Get(), &XiCvApplication::Get()->GetRootContext().operator*());
        Dispatched().push_back(command);
    };
    const XiCvApplicationHooks previous = SetApplicationHooks(hooks);
    Dispatched().clear();
    XiCommandEvent quit;
    quit.tag = kXiCommandQuit;
    application->OnEvent(quit); // no menu bar: nothing to dispatch to
    application->SetMenuBar(XiHandleBase(new XiErrorImp));
    application->OnEvent(quit);
    SetApplicationHooks(previous);
    EXPECT_EQ(Dispatched(), (std::vector<int32_t>{kXiCommandQuit}));
    EXPECT_EQ(XinAppQuitFlag, 0) << "the class layer's quit is not run";
}

TEST_F(ApplicationTest, WithoutAServerTheServerHooksAnswerNothing) {
    EXPECT_FALSE(application->HasServerSession());
    EXPECT_TRUE(application->IsClient());
    EXPECT_TRUE(application->SupportsTestMode());
    XiResNode node;
    application->ReceiveServerMessage(node);
    EXPECT_TRUE(node.IsEmpty());
    XiString text;
    application->RequestFilePackage(text, XiString("a"), XiString("b"));
    EXPECT_EQ(std::string(text.c_str()).rfind("#3164", 0), 0u);
    EXPECT_STREQ(application->GetName(0).c_str(), "");
    application->Projects().SetMainProject(
        XiMake<SchemaProject>("apps/main.qnp", errors, dbtest::DatabaseSchema()));
    EXPECT_STREQ(application->GetName(0).c_str(), "main");
}

TEST_F(ApplicationTest, SavingNeedsPermissionAndADatabase) {
    EXPECT_FALSE(application->SaveDatabase(XiDbDatabase(), XiString()));
    application->Definition().SetSaveAllowed(false);
    EXPECT_FALSE(application->SaveDatabase(XiDbDatabase(), XiString()));
    // Unregistering nothing, or a database that is not open, succeeds.
    EXPECT_TRUE(application->UnregisterDatabase(XiDbDatabase()));
    XiDbDatabase work;
    Root().GetWorkDatabase(work);
    EXPECT_TRUE(application->UnregisterDatabase(work));
}

} // namespace
} // namespace runtimetest
