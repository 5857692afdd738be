#pragma once

#include <cassert>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/error.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database.h"
#include "project/edit/source_file.h"
#include "project/project.h"
#include "runtime/app/context.h"
#include "runtime/app/definition_settings.h"
#include "runtime/app/edit_in_place.h"
#include "runtime/app/error_handlers.h"
#include "runtime/app/file_watch.h"
#include "runtime/app/loaded_projects.h"
#include "runtime/app/start_state.h"
#include "runtime/app/test_controller.h"
#include "runtime/app/test_suite_setup.h"
#include "runtime/app/visible_change_note.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/base/font.h"
#include "xi/classes/application.h"
#include "xi/classes/event_records.h"
#include "xin/system_setup.h"

class XiDbConversionDefImp;
class XiDbConversionImp;
class XiInterfaceImp;
class XiResourceImp;

// One database-bound action of the Application definition: the database's
// name, the action group and a flag. Owned by the application's list.
struct XiCvDatabaseAction {
    XiString databaseName;
    XiResAction action; // may be empty
    uint8_t flag = 0;   // the kind: 1 runs for an open database, 0 for a missing or closed one

    // Runs the action group in the context when the database of the name is
    // open (kind 1), or missing or closed (kind 0); its answer is not used.
    void Run(const XiHandle<XiCvContextImp>& context) const;
};

// What the layers above runtime/app give the application (menus, windows,
// the database actions): they install their services from their
// registration functions; until then each does nothing.
struct XiCvApplicationHooks {
    // Sets a built-in menu command in the menu bar of every open window.
    void (*enableMenuCommandInAllWindows)(int32_t command, bool state) = nullptr;
    // The menu bar refreshes its items for a window object over the main frame.
    void (*refreshMenuBar)(const XiHandleBase& menuBar) = nullptr;
    // Dispatches a command id of the menu bar with the context.
    void (*dispatchCommand)(const XiHandleBase& menuBar, int32_t command,
                            const XiCvContext& context) = nullptr;
    // Clears the process-wide current menu.
    void (*clearCurrentMenu)() = nullptr;
    // Makes the first window of the start from its definition (the reader
    // stands on it), under the main frame, and opens it; false when it did
    // not open.
    bool (*openFirstWindow)(XiResourceImp& definition, const XiString& name) = nullptr;
};
XiCvApplicationHooks SetApplicationHooks(const XiCvApplicationHooks& hooks);

// The runtime application: the one process-wide object that holds the
// projects of a run, the root execution context, the application's menu bar
// and start objects, and the error handlers through which start-up and
// loading errors reach the user.
//
// Errors go to the current handler. Collection nests: while the depth is
// above 0 the collect handler (an error group without limit) is current,
// otherwise the dialog handler. At construction the collect handler is
// current with depth 0, so that everything reported before the first guard
// is collected too and waits for the first flush.
//
// The settings and state of single jobs live in member objects, each
// reached through one accessor: the Application definition's settings
// (Definition), what the command line gives the start (StartState), the
// test suite (TestSuite), file watching and restart (Watch), the
// visible-change note (VisibleChanges), what the editors edit in place
// (EditInPlace), the loaded projects (Projects) and the error receivers
// (ErrorHandlers). The operations on the application itself stay here.
//
// GUI thread only.
class XiCvApplication : public XiApplication {
public:
    XiCvApplication();
    ~XiCvApplication() override;

    // The application object; null when none exists.
    static XiCvApplication* Get() noexcept;

    // --- Errors ---------------------------------------------------------------

    // The current handler's report.
    void ReportError(int32_t code, const XiString& message);
    // Reports the other receiver's code and message through the current handler.
    void ReportErrorObject(const XiError& error);
    // The receiver becomes both the dialog handler and the current handler.
    void SetErrorHandler(const XiError& receiver);
    void BeginCollectErrors();
    void EndCollectErrors();
    // Shows what the collect handler holds, in the order reported, through
    // the dialog handler and empties it; false when the user cancelled
    // (the errors after it are not shown), true otherwise.
    [[nodiscard]] bool FlushCollectedErrors();

    // --- Projects ---------------------------------------------------------------

    // The loaded project whose name is the text before the first point of
    // the qualified name (exact comparison); the main project otherwise.
    void FindProjectOf(XiHandle<XiResProjectImp>& out, const XiString& name) const;
    // " [..]" naming where the item comes from; empty with both display flags clear.
    void GetQualifiedName(XiString& out, const XiString& item) const;
    // The name of the resource chosen for editing in place; empty without one.
    const XiString& GetResourceName() const noexcept { return editInPlace_.resourceName_; }
    // Watches the source file the definition was read from and every file it
    // includes; nothing for a definition of a binary project or while
    // watching is off.
    void WatchProjectSources(const XiResourceImp& definition);
    // Watches the file in the folder unless watching is off or the pair is
    // watched already.
    void WatchFile(const XiString& folder, const XiString& file) { watch_.Watch(folder, file); }
    // Keeps the first restart request while watching is on.
    void RequestRestart(const XiString& file, const XiString& folder) { watch_.RequestRestart(file, folder); }

    // --- Databases --------------------------------------------------------------

    const XiCvContext& GetRootContext() const noexcept { return rootContext_; }
    void GetDefaultDatabase(XiDbDatabase& out) const;
    // A record of the Application definition's database actions read from
    // the reader's composite (3294 the action group, 3494 the database name).
    void ReadDatabaseAction(XiCvDatabaseAction& record, XiResourceImp& reader, const XiCvContext& context,
                            bool flag);
    void BindDatabaseAction(XiCvDatabaseAction& record, const XiCvContext& context);
    // Announces a changed state of the default database to the menus.
    void UpdateDatabaseChangedState();
    // Saves the database (the default one when empty) under its name or,
    // with a name, as that name. False while saving is not allowed.
    [[nodiscard]] bool SaveDatabase(const XiDbDatabase& database, const XiString& name);
    [[nodiscard]] bool UnregisterDatabase(const XiDbDatabase& database);
    // Closes the database (the default one when empty). Unsaved changes are
    // kept while saving is allowed, after the question "Save Changes to ..."
    // when confirm is set and the database works on a working copy ("Cancel"
    // keeps it open and answers false), and dropped otherwise. True when it
    // is closed or was not open.
    [[nodiscard]] bool CloseDatabase(const XiDbDatabase& database, bool confirm);
    // Brings the database (the default one when empty) up to the source:
    // mode 0 opens only, 1 creates, 2 opens, converting or creating as
    // needed, 3 never converts. Old-format and differing databases are
    // converted with the user's consent. True when the database is usable;
    // a failure leaves its message in the database's error receiver.
    [[nodiscard]] bool ConvertDatabase(XiDbDatabaseImp& database, const XiString& source,
                                       const XiString& text1, const XiString& text2,
                                       const XiString& description, int32_t mode);
    // The database actions' open: ConvertDatabase in modes 0 (open only), 1
    // (create) and 2 (open, else create where no database is). A database
    // that another program holds, met while the start actions run, is
    // remembered: when the start then fails for want of it, the start ends
    // (RunStartActions).
    [[nodiscard]] bool OpenDatabase(XiDbDatabaseImp& database, const XiString& path, const XiString& text1,
                                    const XiString& text2, const XiString& name, int32_t mode);
    // Keeps a database action read from the Application definition.
    void AddDatabaseAction(XiCvDatabaseAction* action) { databaseActions_.Append(action); }
    // Runs the first database action of the database's name (exact
    // comparison) and the kind: kind 1 runs while the database is open,
    // kind 0 while it is missing or closed.
    void RunDatabaseActions(const XiString& databaseName, int32_t kind);

    // --- Closing ------------------------------------------------------------------

    // Asked by the task window's close event: the close action (which may
    // refuse), the questions of the close, every window, then the saves;
    // true lets the program end. "Cancel" to a question closes nothing.
    [[nodiscard]] bool CanQuit() override;
    // As CanQuit, the close action run only when ask is set.
    [[nodiscard]] bool CloseWithPrompt(bool flag, const XiString& text, bool ask);
    // Saving before the application closes. Without discard the question
    // (or the Application definition's close question) is asked with "OK"
    // and "Cancel", then every database saves; with discard the default
    // database closes. False on "Cancel" or a database that did not save.
    [[nodiscard]] virtual bool SaveBeforeClose(bool discard, const XiString& question);
    void Shutdown() override;

    // --- Slots that later parts of the runtime fill; their defaults ------------------

    // The main project's name; empty without one.
    XiString GetName(int32_t kind) override;
    // A command event: the menu bar dispatches its id with the root context,
    // then the pending-request pass runs; the class layer's own handling of
    // the quit command is not run.
    void OnEvent(XiCommandEvent& command) override;
    // The task window's posted event: the pending-request pass.
    void AfterEvent() override;
    // In test mode, every native event of an interface (XI event 10) and
    // every event of the main frame goes to the test controller to record.
    void PreviewEvent(const XiHandle<XiWindowImp>& window, XiEvent& event) override;
    void PreviewTaskEvent(XinWindow* window, XinEvent& event) override;
    // The pending-request pass: a pending restart question first, then the
    // change pass (watch.cpp).
    virtual void ProcessPendingRequests();
    void OnMove(XiMoveEvent& move) override { (void)move; }
    virtual bool SupportsTestMode() const { return true; }
    // Without a server session: nothing is sent and nothing arrives.
    virtual void SendServerMessage(const XiResNode& message) { (void)message; }
    virtual void ReceiveServerMessage(XiResNode& out) { out.Reset(); }
    virtual void RequestServerMessage(XiResNode& out, const XiResNode& message) {
        (void)message;
        out.Reset();
    }
    virtual bool HasServerSession() const { return false; }

    // --- The hierarchical editor's application services -------------------------

    // The definition node a hierarchical edit control shows; empty until a
    // caller sets it (nothing in the shipped start-up does).
    const XiResNode& GetHierEditNode() const noexcept { return editInPlace_.hierEditNode_; }
    // The title of an edited tree; empty here.
    virtual void GetTreeTitle(XiString& out, const XiResNode& root) {
        (void)root;
        out.Empty();
    }
    // A text button of a tree row was pressed; nothing is done here.
    virtual bool OnNodeTextButton(const XiResNode& node, int32_t flag) {
        (void)node, (void)flag;
        return false;
    }
    // Saving the edited tree of the title; nothing is done here.
    [[nodiscard]] virtual bool SaveTree(const XiString& title) {
        (void)title;
        return false;
    }
    // The context in which expressions typed into the editor are bound: the
    // root context.
    void GetScriptVariableContext(XiHandle<XiResVariableContextImp>& out) const {
        out = XiHandle<XiResVariableContextImp>(rootContext_.Get());
    }
    virtual void GetServerOption(XiString& out, const XiString& name) const {
        (void)name;
        out = XiString();
    }
    // The text of string 3164.
    virtual void RequestFilePackage(XiString& out, const XiString& name, const XiString& stamp);
    virtual void SignalDatabaseChange() {}
    virtual bool IsClient() const { return true; }
    // Reports and system tables use their own parent context: empty here.
    virtual void GetReportContext(XiCvContext& out) const { out.Reset(); }
    virtual bool GetReportQueryOption() const { return definition_.reportOption_ != 0; }
    // The parent context of reports that ask for their own: the report context.
    void GetOwnContext(XiCvContext& out) const { GetReportContext(out); }
    // Whether a required child line of a report may have required children
    // of its own; no setting turns it on here.
    virtual bool GetRequiredChildrenOption() const { return false; }
    virtual void GetEditorText(XiString& out, int32_t which) const {
        (void)which;
        out = XiString();
    }
    virtual bool QueryFieldHook(int32_t a, int32_t b) const {
        (void)a;
        (void)b;
        return false;
    }
    virtual bool QueryEditorHook(int32_t a) const {
        (void)a;
        return false;
    }
    // Called after the first window of the start; nothing here.
    virtual void OnStartComplete() {}

    // --- Frame, menus, server -----------------------------------------------------

    // Paints the frame's background when the third window option is on.
    void OnPaint(XiRectEvent& rect) override;
    // A held background bitmap is painted again at the new size.
    void OnSize(XiSizeEvent& size) override;
    bool HasMenuGroup(int32_t id) const;
    void AddMenuGroup(const XiHandleBase& group, int32_t id);
    void SetDefaultFont(const XiFontHandle& font);
    static void PostServerClosed();
    static void PostServerMessage();
    // The contexts that asked for the next change pass.
    // REQUIRES (RequestChangePass): context is not null.
    void RequestChangePass(XiCvContextImp* context);
    void WithdrawChangePass(const XiCvContextImp* context);
    int32_t GetChangePassCount() const noexcept { return changePassContexts_.GetCount(); }

    // --- Settings of the Application definition -----------------------------------

    const XiString& GetVersionText() const noexcept { return versionText_; }
    // The window-title switches one at a time: the window's name, its file.
    void SetShowWindowName(bool on) noexcept { definition_.displayFlags_[0] = on ? 1 : 0; }
    void SetShowWindowFile(bool on) noexcept { definition_.displayFlags_[1] = on ? 1 : 0; }
    // A set menu bar becomes the application's and is attached over the
    // main frame; an empty handle changes nothing.
    void SetMenuBar(const XiHandleBase& menuBar);
    uint32_t GetBackgroundColor() const noexcept { return definition_.backgroundColor_; }

    // --- Start: the project, the definitions, the start objects (start.cpp) ------------

    // Keeps the arguments, opens the main project (and the test-suite
    // project in test mode), reads their start definitions and fills the
    // setup record from which the main frame is made.
    virtual void Start(XinSystemSetup& setup);
    // Opens the project of the base name (numbered copies first with the
    // multi-project flag); asks for the file when there is none. Empty
    // when the dialog was cancelled.
    virtual void OpenProject(XiHandle<XiResProjectImp>& out, const XiString& baseName,
                             const XiString& versionText, const XiString& expectedVersion,
                             const XiError& errors);
    // One property of the test-suite project's Application definition.
    bool ReadTestSuiteProperty(XiResourceImp& reader);
    // The task window's start event: the start objects.
    bool OnStartup() override { return StartApplication(); }
    // Builds the start objects in their fixed order; false when the start
    // ended the application or stopped early.
    virtual bool StartApplication();

    // The main project supplied before the start (a server's download).
    void SetGivenProject(const XiHandle<XiResProjectImp>& project);
    const XiString& GetTitle() const noexcept { return title_; }
    const XiHandleBase& GetMenuBar() const noexcept { return menuBar_; }
    // The menu merged into every menu bar the application builds: the test
    // suite's menu bar in test mode; empty otherwise.
    void GetAddedMenu(XiHandleBase& out) const {
        out.Reset();
        if (startState_.testMode_)
            out = testSuite_.menuBar_;
    }
    // While a pending-request pass runs, asks that it runs once more.
    void RequestPendingPass() noexcept {
        if (passRunning_)
            passWanted_ = 1;
    }

    // --- The Application definition (application_definition.cpp) ----------------------

    // A reader over the main project's "Application" definition, empty
    // when it has none (the project reports that).
    virtual void LoadApplicationResource(XiResource& out);
    // Takes the reader's current property of the Application definition;
    // what no case takes is read as a script definition into the root.
    virtual bool ReadApplicationProperty(XiResourceImp& reader, XiInterfaceImp* task, XiString& title);
    // A script function definition (1042) read into the root context.
    bool ReadFunctionDefinition(XiResourceImp& reader);
    int32_t GetDatabaseActionCount() const noexcept { return databaseActions_.GetCount(); }

    // --- What the runtime windows read of the application ---------------------------
    // The bytes of the bitmap resource of that name (a block made with new[]),
    // from the main project, else the test-suite project; null when neither
    // holds it. The image loader asks this before it looks for a file.
    uint8_t* FindProjectBitmap(const XiString& name, uint32_t& size) const;

    // --- Standard dialogs, through the test controller -------------------------------
    //
    // While a test recording runs, the controller records and shows each
    // dialog; during a playback nothing is shown and the recorded answer
    // comes back; otherwise the native dialog shows. Message texts are
    // formatted into one buffer of kXiCvDialogTextSize bytes first (a longer
    // text is cut at the buffer's end).

    int32_t Ask(const char* button1, const char* button2, const char* button3, const char* format,
                ...) override __attribute__((format(printf, 5, 6)));
    void Warning(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void Note(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    int32_t ChooseFile(XinFileSpec* file, const char* title, int16_t save) override;
    int32_t ChooseFolder(const char* title, XinFileSpec* file) override;
    char* PromptString(const char* message, char* buffer, int32_t size) override;
    bool ChooseColor(XiColor initial, XiColor* chosen) override;
    // The test controller, made on first use (by the registered maker; the
    // idle form without one) and kept.
    XiCvTestControllerBase& GetTestController();
    bool HasTestController() const noexcept { return testController_.IsSet(); }

    // --- Services of actions and the automation object ------------------------------

    // Evaluates the text as one boolean expression in a new context under
    // the root; false when it does not parse, reports an error or is false.
    // With failure given, what it reports is not shown but put there, one
    // message a line (empty when nothing was reported).
    [[nodiscard]] bool RunScriptText(const XiString& text, XiString* failure = nullptr);
    // The root context makes the database anew with the engine; a test
    // controller whose tables the database holds is dropped.
    [[nodiscard]] bool ReplaceDatabase(const XiDbDatabaseImp* database, int32_t engineType);

    // --- The members that hold the settings and state of their own jobs -------------
    //
    // Each lives as long as the application; a reference stays valid until
    // the application is destroyed.

    XiCvDefinitionSettings& Definition() noexcept { return definition_; }
    const XiCvDefinitionSettings& Definition() const noexcept { return definition_; }
    XiCvStartState& StartState() noexcept { return startState_; }
    const XiCvStartState& StartState() const noexcept { return startState_; }
    XiCvTestSuiteSetup& TestSuite() noexcept { return testSuite_; }
    const XiCvTestSuiteSetup& TestSuite() const noexcept { return testSuite_; }
    XiCvFileWatch& Watch() noexcept { return watch_; }
    const XiCvFileWatch& Watch() const noexcept { return watch_; }
    XiCvVisibleChangeNote& VisibleChanges() noexcept { return visibleChanges_; }
    const XiCvVisibleChangeNote& VisibleChanges() const noexcept { return visibleChanges_; }
    XiCvEditInPlace& EditInPlace() noexcept { return editInPlace_; }
    const XiCvEditInPlace& EditInPlace() const noexcept { return editInPlace_; }
    XiCvLoadedProjects& Projects() noexcept { return projects_; }
    const XiCvLoadedProjects& Projects() const noexcept { return projects_; }
    const XiCvErrorHandlers& ErrorHandlers() const noexcept { return errorHandlers_; }

private:
    // Groups of ReadApplicationProperty: each takes the property when its
    // keyword is one of the group's and answers whether it did.
    bool ReadWindowProperty(XiResourceImp& reader, int32_t id, XiInterfaceImp* task, XiString& title);
    bool ReadTextProperty(XiResourceImp& reader, int32_t id, const XiResVariableContext& root);
    bool ReadRootContextProperty(XiResourceImp& reader, int32_t id);
    bool ReadLayerDefault(XiResourceImp& reader, int32_t id);
    bool ReadXiOption(XiResourceImp& reader, int32_t id);
    // Steps of Start.
    void MakeTaskInterface();
    void ReadMainProject(XiResProjectImp& project);
    void OpenTestSuite(const char* programFolder);
    // Adds the suite's include path, its entries made absolute from the
    // program's folder, to the main project's; keeps the project unmodified.
    void AddSuiteIncludePath(const char* programFolder, const XiString& suitePath);
    void FillStartSetup(XinSystemSetup& setup);
    // Steps of StartApplication. Those that answer a bool answer false when
    // the start ends there (the application was asked to quit, or stops).
    bool FlushOrQuit();
    bool QuitAfterErrors();
    void LoadStartBitmaps();
    bool MakeTestMenus();
    bool MakeStartMenuBar();
    bool RegisterStartImportsExports();
    void OpenStartWindow();
    bool RunStartActions(const XiResVariableContext& root);
    // Ends a start whose database another program holds: the errors that
    // followed from it are dropped and its message is the one shown.
    bool EndStartOnHeldDatabase(const XiString& held);
    void TakeCommandLineActions(const XiResVariableContext& root);
    void FinishStart(const XiResVariableContext& root);
    // Steps of ConvertDatabase.
    [[nodiscard]] bool ConvertOldFormat(XiDbDatabaseImp& database, const XiString& source,
                                        const XiString& text1, const XiString& text2,
                                        const XiString& description);
    [[nodiscard]] bool ConvertSchema(XiDbDatabaseImp& database, const XiString& source, const XiString& text1,
                                     const XiString& text2, const XiString& description, bool& again);
    // Steps of ConvertSchema, each false when the conversion stops there
    // (what it found reported; a target made is dropped).
    [[nodiscard]] bool FindConversionTarget(XiDbDatabaseImp& database, XiResProjectImp& project,
                                            const XiString& lookupName, int32_t engineType,
                                            XiHandle<XiDbConversionDefImp>& definition, XiDbDatabase& target);
    [[nodiscard]] bool OpenConversionTarget(XiDbDatabaseImp& database, const XiDbDatabase& target,
                                            const XiString& source, const XiString& text1,
                                            const XiString& text2, const XiString& description);
    [[nodiscard]] bool MakeConversionPlan(XiDbDatabaseImp& database,
                                          const XiHandle<XiDbConversionDefImp>& definition,
                                          const XiDbDatabase& target, bool analyse,
                                          XiHandle<XiDbConversionImp>& plan);
    [[nodiscard]] bool RunConversion(XiDbDatabaseImp& database, const XiDbDatabase& target,
                                     const XiHandle<XiDbConversionImp>& plan, const XiString& source);
    bool CompleteConversion(XiDbDatabaseImp& database);
    // Whether a close runs the application's close action first, and
    // whether the databases' unsaved changes are asked about or dropped.
    enum class CloseAction : uint8_t { kSkip, kRun };
    enum class CloseChanges : uint8_t { kAsk, kDiscard };
    // Shared by CanQuit and CloseWithPrompt: the close action (when asked),
    // the windows, then SaveBeforeClose.
    bool RunClose(uint8_t& reentry, CloseAction action, CloseChanges changes, const XiString& text);
    // Asks, before any window closes, what the close would ask after: the
    // close question and the save question of each database that needs one,
    // so that "Cancel" leaves every window as it was. False on "Cancel"; the
    // answers wait in closeAnswers_ for the close to take.
    bool AskBeforeClosing(bool discard, const XiString& text);
    // A close of the database would ask whether to save its changes.
    bool AsksSaveQuestion(const XiDbDatabaseImp& database) const;
    // The save question of the database: 0 Save, 1 Cancel, 2 Discard.
    int32_t AskSaveChanges(const XiDbDatabaseImp& database);
    void EnableMenuCommand(int32_t command, bool state) const;
    // Watches a script project's file and every file it includes (watch.cpp).
    void WatchProjectFile(XiResProjectImp& project);
    // Watches the source file and its includes as the scan of the include
    // path finds them; files without a folder are watched in the folder.
    void WatchSourceAndIncludes(XiResProjectImp& project, const XiString& sourcePath,
                                const XiString& folderOfBareNames);
    void RefreshMenuBar() const;

    XiCvLoadedProjects projects_; // the main project and every loaded one
    XiHandleBase menuBar_;     // the runtime menu bar (windows layer)
    XiString versionText_;     // handed to every project opened
    XiString expectedVersion_; // stays empty: any version is accepted

    XiString title_;
    uint8_t databaseChanged_ = 0;              // last announced changed state of the default database
    XiCvContext rootContext_;                  // made by the constructor, let go only by the destructor
    XiCvErrorHandlers errorHandlers_;
    uint8_t flag_ = 0;
    uint8_t startActionsRunning_ = 0; // set while RunStartActions executes the start group
    XiString heldAtStart_;            // while it runs: the in-use message of a database it could not open
    uint8_t passRunning_ = 0, passWanted_ = 0;
    uint8_t firstFlag_ = 0;
    uint8_t thirdFlag_ = 0, closing_ = 0;
    // While a close runs: the save questions answered before the windows
    // closed (database, button), and whether the close question was.
    std::vector<std::pair<const XiDbDatabaseImp*, int32_t>> closeAnswers_;
    uint8_t closeQuestionAsked_ = 0;
    XiHandleArray changePassContexts_{10};        // XiCvContextImp that asked for a change pass
    XiHandleArray menuGroups_{10};                // groups of the Application definition
    XiPtrArray menuGroupIds_{10};                 // their ids, parallel to menuGroups_ (stored as intptr_t)
    XiHandleBase furtherHandle_;
    XiString furtherText_;
    XiHandleBase furtherHandles_[2];
    XiCvTestController testController_;
    XiPtrArray databaseActions_{10}; // owned XiCvDatabaseAction
    // Members of the start and the command line (start.cpp).
    XiRect frameRect_{};          // the frame rectangle the setup record points to
    XiString setupTitle_;         // the caption the setup record points to
    // The members that hold the settings and state of their own jobs;
    // each is read through its accessor above.
    XiCvDefinitionSettings definition_;
    XiCvStartState startState_;
    XiCvTestSuiteSetup testSuite_;
    XiCvFileWatch watch_;
    XiCvVisibleChangeNote visibleChanges_;
    XiCvEditInPlace editInPlace_;
};

// The size of the buffer the application's message dialogs format into.
constexpr int32_t kXiCvDialogTextSize = 3200;

// The runtime's fixed teardown at the very end of a run: the objects of the
// layers above, then every process-wide registry (actions, object makers,
// table makers, database types, views, classes, the string table) and the
// shared objects. Nothing may use a registry afterwards.
void ReleaseRuntimeGlobals();

// A scope object around a start-up step: errors are collected while it
// lives; the dialog handler is current again once the outermost guard ends.
class XiCvErrorCollectGuard {
public:
    XiCvErrorCollectGuard() : application_(XiCvApplication::Get()) {
        if (application_)
            application_->BeginCollectErrors();
    }
    ~XiCvErrorCollectGuard() {
        if (application_)
            application_->EndCollectErrors();
    }
    XiCvErrorCollectGuard(const XiCvErrorCollectGuard&) = delete;
    XiCvErrorCollectGuard& operator=(const XiCvErrorCollectGuard&) = delete;

private:
    XiCvApplication* application_; // the application when the guard began
};
