/*
 * Takes the application from its command line to a running start window. Start opens and reads the
 * main project, in test mode the test suite too, and fills the setup record for the windowing
 * layer. StartApplication then makes the menus, opens the databases and the start window and runs
 * the start actions. Errors gather in the collect handler and are flushed between steps, where a
 * refused flush quits the run. Start has to come first, because StartApplication drops the task
 * interface that Start builds and reads. Work of the layers above is reached through the start
 * hooks.
 */
#include "runtime/app/start.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/fileeng/kfs2_messages.h"
#include "runtime/app/application.h"
#include "runtime/app/application_settings.h"
#include "script/actions/loop_statements.h"
#include "script/model/action_errors.h"
#include "script/model/action_group.h"
#include "script/model/script_definitions.h"
#include "script/reader/text_source_value.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/error_text.h"
#include "xi/classes/interface.h"
#include "xi/lib/preferences.h"
#include "xin/app.h"
#include "xin/controls/about_dialog.h"
#include "xin/dialogs.h"
#include "xin/geometry.h"
#include "xin/image_cache.h"
#include "xin/main_frame.h"
#include "xin/services/files_help.h"
#include "xin/xin.h"

extern char** environ;

#ifndef QN_PROGRAM_VERSION
#define QN_PROGRAM_VERSION "0.1"
#endif

namespace {

// Process-wide and replaced as a whole by SetStartHooks. The steps below test an entry before
// calling it and pass over a null one, so the start can run with only some hooks installed.
XiCvStartHooks startHooks;

constexpr int32_t kXiKwQuorvantelDefinitions = 1915;
constexpr int32_t kXiKwApplication = 3594;
constexpr int32_t kXiKwWindow = 3113;
constexpr int32_t kXiKwMenuBar = 3010;
constexpr int32_t kXiKwMenuBarV2 = 3725;
constexpr int32_t kXiKwPopupMenu = 3627;
constexpr int32_t kXiKwImport = 2093;
constexpr int32_t kXiKwExport = 2193;
// Properties of the test-suite project's Application definition.
constexpr int32_t kXiKwMenuBarName = 3011;
constexpr int32_t kXiKwTitle = 3061;
constexpr int32_t kXiKwApplicationTitle = 3062;
constexpr int32_t kXiKwStartActions = 3074;
constexpr int32_t kXiKwRowScope = 3148;
constexpr int32_t kXiKwDatabase = 3494;
constexpr int32_t kXiKwViewDefinition = 3955;

constexpr XiStringId kStrProjectText = 3129;
constexpr XiStringId kStrNoTestSuite = 3153;
constexpr XiStringId kStrChooseProject = 3091;

constexpr int32_t kErrProjectNotFound = 102;
constexpr int32_t kErrNoStrings = 101; // also a bitmap that does not load
constexpr int32_t kErrNoTestSuite = 106;
constexpr int32_t kErrXin = 110;

constexpr int32_t kFirstMenuCommand = 0x8000;
// The built-in menu commands the default database's state switches.
constexpr int32_t kXiCmdDatabaseClose = 2;
constexpr int32_t kXiCmdDatabaseOpen = 3;

constexpr char kTitle[] = "Quorvantel Corvel";
constexpr char kTestSuiteFolder[] = "/testsuite";
constexpr char kTestSuiteName[] = "QNTestSuite";
constexpr char kFilterWithScripts[] = "All Project files (*.qnb, *.qnp)|*.qnb;*.qnp|Binary Project files "
                                      "(*.qnb)|*.qnb|Script Project files (*.qnp)|*.qnp||";
constexpr char kFilterBinary[] = "Project files (*.qnb)|*.qnb||";

// True for anything stat can reach, a directory included; a link whose target is missing counts as
// absent.
bool FileExists(const XiString& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// The binary project the file dialog proposes for a base name: a name that
// already ends in a project extension keeps its stem, so that "shop.qnp"
// proposes "shop.qnb" and not "shop.qnp.qnb".
XiString ProposedBinaryName(const XiString& baseName) {
    const char* text = baseName.c_str();
    size_t length = std::strlen(text);
    // The length test leaves a name that is nothing but an extension whole: ".qnp" has length 4
    // and becomes ".qnp.qnb". "shop.QNP" has length 8, matches in either case and becomes
    // "shop.qnb".
    if (length > 4 &&
        (strcasecmp(text + length - 4, ".qnp") == 0 || strcasecmp(text + length - 4, ".qnb") == 0))
        length -= 4;
    return XiString(text, static_cast<int32_t>(length)) + XiString(".qnb");
}

// Longer text is cut to size - 1 characters and still terminated; null becomes an empty text.
void CopyText(char* buffer, size_t size, const char* text) {
    std::snprintf(buffer, size, "%s", text ? text : "");
}

// The image loader's hook: the application's bitmap resource of that name.
uint8_t* GetApplicationBitmap(const char* name, uint32_t* size) {
    const XiCvApplication* application = XiCvApplication::Get();
    if (!application || !name || !size)
        return nullptr;
    return application->FindProjectBitmap(XiString(name), *size);
}

} // namespace

// The first project that has the bitmap answers, so one in the main project hides one of the same
// name in the test suite, and that one hides the further project's. The size is 0 when nothing is
// found.
uint8_t* XiCvApplication::FindProjectBitmap(const XiString& name, uint32_t& size) const {
    size = 0;
    // bitmapProject_ is a plain base handle, so its kind is checked before the cast. The result
    // needs a variable of its own, because the list below holds pointers to handles and they must
    // stay valid until the loop ends.
    const XiHandle<XiResProjectImp> further = projects_.bitmapProject_.HoldsKind<XiResProjectImp>()
                                                  ? XiHandle<XiResProjectImp>::Cast(projects_.bitmapProject_)
                                                  : XiHandle<XiResProjectImp>();
    for (const XiHandle<XiResProjectImp>* project :
         {&projects_.mainProject_, &testSuite_.project_, &further}) {
        if (project->IsEmpty())
            continue;
        int32_t bytes = 0;
        if (uint8_t* data = (*project)->ReadBitmapBlock(name, bytes)) {
            size = static_cast<uint32_t>(bytes);
            return data;
        }
    }
    return nullptr;
}

// SetApplicationHooks answers the hooks it replaces, so they are read by installing an empty set
// and then putting the old one back. Nothing may use the hooks between the two calls.
XiCvApplicationHooks CurrentApplicationHooks() {
    const XiCvApplicationHooks hooks = SetApplicationHooks(XiCvApplicationHooks{});
    (void)SetApplicationHooks(hooks);
    return hooks;
}

// Replaces the whole set. To change a single hook, copy GetStartHooks(), set the entry and install
// the copy.
XiCvStartHooks SetStartHooks(const XiCvStartHooks& hooks) {
    const XiCvStartHooks previous = startHooks;
    startHooks = hooks;
    return previous;
}

const XiCvStartHooks& GetStartHooks() {
    return startHooks;
}

// Fills only an empty list, so a second call changes nothing. "-D" and "-R" are left out together
// with the argument after them: "app -D x shop" keeps "app" and "shop". The program's own name at
// index 0 is kept whatever it is.
void KeepProgramArguments(XiStringArray& kept, int32_t argc, char** argv) {
    if (kept.GetCount() > 0)
        return;
    for (int32_t i = 0; i < argc; ++i) {
        if (i > 0 && (std::strcmp(argv[i], "-D") == 0 || std::strcmp(argv[i], "-R") == 0)) {
            // Moves onto the option's value; the loop's own increment then steps past it. An
            // option standing last simply ends the loop.
            ++i;
            continue;
        }
        kept.Append(XiString(argv[i]));
    }
}

// Entry 0 of the kept arguments is the running program's name, so path takes its place and copying
// starts at 1. Kept {app, shop} with extra {-x} gives {path, shop, -x}.
int32_t SpawnWithArguments(const char* path, const XiStringArray& kept,
                           const std::vector<std::string>& extra) {
    std::vector<std::string> texts;
    texts.emplace_back(path);
    for (int32_t i = 1; i < kept.GetCount(); ++i)
        texts.emplace_back(kept.At(i).c_str());
    texts.insert(texts.end(), extra.begin(), extra.end());
    return SpawnProgram(path, std::move(texts));
}

// The pointers handed to posix_spawn point into the strings of the vector, which must neither move
// nor change until the call returns. The child inherits the environment, and its process id is not
// kept, so nothing here waits for it. The answer is 0 or the error number itself; errno is not
// used.
int32_t SpawnProgram(const char* path, std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& text : arguments)
        argv.push_back(text.data());
    // posix_spawn finds the end of the arguments only by this null entry.
    argv.push_back(nullptr);
    pid_t child = 0;
    return ::posix_spawn(&child, path, nullptr, nullptr, argv.data(), environ);
}

void LaunchExecutable(const XiString& path, const XiStringArray& kept,
                      const std::vector<std::string>& extra) {
    const int32_t error = SpawnWithArguments(path.c_str(), kept, extra);
    // The running program leaves only after the new one was spawned; on an error it carries on and
    // shows the number.
    if (error == 0) {
        XinExit();
        return;
    }
    XinDialogWarning("Could not start executable '%s', error code %ld.", path.c_str(),
                     static_cast<long>(error));
}

namespace {

// "<code>: <what it means>" for the windowing layer's own two texts; the
// code alone where nothing tells more.
XiString NumberedXinError(int32_t code, int32_t argument) {
    // The extra text is asked first, then the table, whose last row has code 0, then the state
    // texts. The loop ends as soon as a text is found.
    const char* meaning = XinErrorExtraText(code);
    for (const XinErrorRow* row = XinErrorTable; !meaning && row->code != 0; ++row)
        if (row->code == code)
            meaning = row->text;
    if (!meaning)
        meaning = XinStateErrorDefaultText(code);
    XiString number;
    number.Format("%d", static_cast<int>(code));
    if (!meaning)
        return number;
    XiString text;
    const XiFormatArg args[] = {XiFormatArg(argument), XiFormatArg()};
    XiFormatChecked(text, meaning, args, 1);
    return number + XiString(": ") + text;
}

} // namespace

XiString XinErrorMessage(int32_t code, int32_t severity, int32_t argument) {
    XiString text;
    // Severity 1 comes before the test for control states, so even code 18005 gets the fatal
    // wording here.
    if (severity == 1) {
        LookupString(text, kXiMsgFatalXinError, NumberedXinError(code, argument));
        return text;
    }
    // A state error of a control: the project's own text of it when it has
    // one, else ours, both naming the control (the argument is its id).
    const char* state = code >= 18000 && code <= 18999 ? XinStateErrorDefaultText(code) : nullptr;
    // The project's texts have ids 13000 below the codes, so 18000 to 18999 map to 5000 to 5999:
    // code 18005 looks up string 5005 and falls back to the default text. A code in the range
    // without a default text gets the general message.
    if (state)
        LookupStringOr(text, code - 13000, state, argument);
    else
        LookupString(text, kXiMsgXinError, NumberedXinError(code, argument));
    return text;
}

// Called by the windowing layer once Start has installed it. Severity 1 is shown at once as a
// warning and answered with 1; anything else goes to ReportError, where it can be collected, and
// is answered with 0. Without an application nothing is shown, but the answer still follows the
// severity.
uint16_t HandleXinError(int32_t code, int32_t severity, int32_t argument) {
    XiCvApplication* application = XiCvApplication::Get();
    const XiString text = XinErrorMessage(code, severity, argument);
    if (severity == 1) {
        if (application)
            application->Warning("%s", text.c_str());
        return 1;
    }
    if (!application)
        return 0;
    // Raised by a setter while a project's property is applied: the message
    // names where that property was read (resource, and file and line of a
    // script project).
    XiResErrorReference place;
    if (XiResourceImp* reader = XiPropertyBeingRead())
        reader->GetSourceReference(place);
    XiString placed = text;
    if (place.IsSet())
        place->FormatMessage(placed, text);
    application->ReportError(kErrXin, placed);
    return 0;
}

// Writes two digits, so base "shop" and number 3 give "shop03.qnb". The remainder keeps larger
// numbers within two digits: 103 gives 03 again. An extension already in the base is not removed.
XiString NumberedProjectCopy(const XiString& base, int32_t number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(number % 100));
    return base + XiString(digits) + XiString(".qnb");
}

// --- The start ------------------------------------------------------------------------

void XiCvApplication::SetGivenProject(const XiHandle<XiResProjectImp>& project) {
    // Has to happen before Start, which otherwise opens a project by name. An empty handle clears
    // the flag, so Start looks for a project again. ReadMainProject adds the project to the loaded
    // list later.
    projects_.mainProject_ = project;
    startState_.projectGiven_ = project.IsSet() ? 1 : 0;
}

// The order counts. The error handler is installed before a project is opened; the task interface
// exists before the main project is read, because Application properties are applied to it;
// references are resolved after both projects have added their definitions. The setup record comes
// last, since it copies what the reading left in definition_.
void XiCvApplication::Start(XinSystemSetup& setup) {
    KeepProgramArguments(startState_.programArguments_, setup.argc, setup.argv);
    XinErrorHandlerSet(HandleXinError);
    XiResProjectImp::SetResourceReadHook(XinCursorWaitBegin);
    MakeTaskInterface();
    // Only the low byte counts: 0x0101 gives 1, 0x0100 gives 0. With 0, RunStartActions runs
    // nothing.
    definition_.startFlag_ = static_cast<uint8_t>(setup.start_flag & 0xFF);
    rootContext_->CreateSystemDatabase();

    if (!startState_.projectGiven_) {
        XiHandle<XiResProjectImp> project;
        // The first plain argument of the command line names the project.
        const XiString& base =
            startState_.firstArgument_.IsEmpty() ? startState_.projectBaseName_ : startState_.firstArgument_;
        // A cancelled file dialog leaves the project empty. The start still goes on, and
        // StartApplication shows the about box.
        OpenProject(project, base, versionText_, expectedVersion_, XiError(errorHandlers_.collectHandler_));
        projects_.mainProject_ = project;
    }
    if (projects_.mainProject_.IsSet())
        ReadMainProject(*projects_.mainProject_);

    char programFolder[1024];
    // Comes after the main project, because the suite is listed behind it and may extend its
    // include path.
    if (startState_.testMode_ && XinDirectoryGetProgram(programFolder, sizeof programFolder))
        OpenTestSuite(programFolder);
    rootContext_->ResolvePendingReferencesAtRoot();
    FillStartSetup(setup);
}

// The interface carries the frame's settings before any window exists: ReadMainProject passes it
// to the Application properties, FillStartSetup reads it and StartApplication releases it.
void XiCvApplication::MakeTaskInterface() {
    title_ = XiString(kTitle);
    auto task = XiMake<XiInterfaceImp>(0);
    task->SetTitle(XiString(kTitle) + XiString(" ") + XiString(QN_PROGRAM_VERSION));
    task->SetMainWindowStyle();
    // The task interface gives the frame no rectangle of its own (one
    // without a bottom is not used, so the frame takes the platform's
    // default), and its font is not measured before a window exists.
    XiRect none;
    none.right = 1;
    task->SetDefinitionRect(none);
    startState_.taskInterface_ = task;
    xi_set_pref(35, 1);
    xi_set_pref(11, 1);
}

// The project's receiver is emptied and refilled around the optional lookup, so that missing
// definitions leave no error while errors of the opening survive. mainProject_ must already hold
// this same project, since the end of the method lists that handle and not the parameter.
void XiCvApplication::ReadMainProject(XiResProjectImp& project) {
    (void)project.SetActionsDefinition(XiString("Actions"));
    (void)project.SetVariableTypeDefinition(XiString("ResVariableDataType"));
    const XiError& errors = project.GetErrors();
    // A project that was not found has nothing to read and is not put in the loaded list either.
    if (errors.IsSet() && errors->GetCode() == kErrProjectNotFound)
        return;
    LookupString(definition_.projectText_, kStrProjectText);
    // Errors of the opening wait in this group; otherwise the Clear for missing definitions would
    // wipe them out.
    auto earlier = XiMake<XiErrorGroupImp>(0);
    if (errors.IsSet()) {
        (void)errors->ForwardTo(XiError(earlier));
        errors->Clear();
    }
    XiResource definitions;
    project.GetResource(definitions, XiString("QuorvantelDefinitions"), kXiKwQuorvantelDefinitions,
                        XiString(), 0);
    if (definitions.IsEmpty()) {
        if (errors.IsSet()) // a project without definitions is no error
            errors->Clear();
    } else {
        // What the lookup reported although it found the definitions is kept too, behind the
        // errors of the opening.
        if (errors.IsSet()) {
            (void)errors->ForwardTo(XiError(earlier));
            errors->Clear();
        }
        while (definitions->Next())
            if (!ReadFunctionDefinition(*definitions))
                definitions->ReportUnknownProperty();
    }
    if (errors.IsSet())
        (void)earlier->ForwardTo(errors);
    // From here on the image loader's names are answered by FindProjectBitmap, which needs
    // mainProject_ to be set.
    XinImageResolverSet(&GetApplicationBitmap);
    XiResource application;
    LoadApplicationResource(application);
    if (application.IsSet()) {
        WatchProjectSources(*application);
        auto* taskInterface = static_cast<XiInterfaceImp*>(startState_.taskInterface_.Get());
        while (application->Next())
            if (!ReadApplicationProperty(*application, taskInterface, title_))
                application->ReportUnknownProperty();
    }
    // SetMainProject may have listed the project already; adding it blindly would list it twice.
    bool listed = false;
    for (int32_t i = 0; i < projects_.loadedProjects_.GetCount(); ++i)
        listed = listed || projects_.loadedProjects_.At(i).SameObject(projects_.mainProject_);
    if (!listed)
        projects_.loadedProjects_.Append(projects_.mainProject_);
}

// Has three outcomes. No project at all reports error 106; a project whose file was not found
// switches test mode off; otherwise the suite is listed and its Application definition is read
// into testSuite_ and the root context.
void XiCvApplication::OpenTestSuite(const char* programFolder) {
    const XiString folder(programFolder);
    XiHandle<XiResProjectImp> suite;
    OpenProject(suite, folder + XiString(kTestSuiteFolder), versionText_, expectedVersion_,
                XiError(errorHandlers_.collectHandler_));
    if (suite.IsEmpty()) {
        XiString text;
        LookupString(text, kStrNoTestSuite);
        ReportError(kErrNoTestSuite, text);
        return;
    }
    (void)suite->SetActionsDefinition(XiString("Actions"));
    (void)suite->SetVariableTypeDefinition(XiString("ResVariableDataType"));
    if (suite->GetErrors().IsSet() && suite->GetErrors()->GetCode() == kErrProjectNotFound) {
        startState_.testMode_ = 0;
        return;
    }
    testSuite_.project_ = suite;
    suite->SetApplicationName(XiString(kTestSuiteName));
    projects_.loadedProjects_.Append(suite);
    // AddSuiteIncludePath writes to the main project, so it must not be called without one.
    if (!suite->GetIncludePath().IsEmpty() && projects_.mainProject_.IsSet())
        AddSuiteIncludePath(programFolder, suite->GetIncludePath());
    XiResource application;
    suite->GetResource(application, XiString("Application"), kXiKwApplication, XiString("Application"), 0);
    if (application.IsSet())
        while (application->Next())
            if (!ReadTestSuiteProperty(*application))
                application->ReportUnknownProperty();
}

// With the program in "/opt/app", the path "lib;../shared" becomes "/opt/app/lib;/opt/shared".
// Changing directory does the path arithmetic, so the current directory of the whole process moves
// during the loop and is put back after it.
void XiCvApplication::AddSuiteIncludePath(const char* programFolder, const XiString& suitePath) {
    // Each entry is made absolute from the program's folder; the first one
    // that cannot be entered ends the list.
    XiString current;
    (void)XinDirectoryGetCurrent(current);
    XiString list;
    const std::string path = suitePath.c_str();
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find(';', start);
        const std::string entry = path.substr(start, end == std::string::npos ? end : end - start);
        // Returns to the program's folder for each entry, because the entry before left the
        // process in its own folder and a relative one would start from there.
        if (!XinDirectorySetCurrent(programFolder) || !XinDirectorySetCurrent(entry.c_str()))
            break;
        XiString entered;
        (void)XinDirectoryGetCurrent(entered);
        list = list.IsEmpty() ? entered : list + XiString(";") + entered;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    (void)XinDirectorySetCurrent(current.c_str());
    // The flag is read before the path is set and cleared again afterwards, so the suite's path
    // alone does not make an unchanged project count as modified. An earlier change stays marked.
    const bool wasModified = projects_.mainProject_->IsModified();
    const XiString& own = projects_.mainProject_->GetIncludePath();
    (void)projects_.mainProject_->SetIncludePath(own.IsEmpty() ? list : own + XiString(";") + list);
    if (!wasModified)
        projects_.mainProject_->SetModified(false);
}

void XiCvApplication::FillStartSetup(XinSystemSetup& setup) {
    // The setup record: the window options, the option word, then what the
    // class layer's setup fills from the task interface.
    setup.system_menu = definition_.windowOptions_[5];
    setup.minimize_box = definition_.windowOptions_[4];
    setup.status_bar = definition_.windowOptions_[0];
    setup.extra_status_pane = definition_.windowOptions_[1];
    setup.workbook_mode = definition_.windowOptions_[2];
    setup.caption_drawing = definition_.windowOptions_[3];
    setup.tab_setting = definition_.optionWord_;
    // The class layer fills a record of its own type, from which only the fields copied below
    // reach the caller's record.
    XinAppSetup filled;
    filled.argc = setup.argc;
    filled.argv = setup.argv;
    FillSetup(filled, title_.c_str(), *static_cast<XiInterfaceImp*>(startState_.taskInterface_.Get()),
              definition_.setupFlag_ != 0);
    // The setup record holds bare pointers, so title, name and rectangle live in members that
    // outlast this call. Assigning to title_ or setupTitle_ afterwards could leave the record
    // pointing at freed text.
    setupTitle_ = XiString(filled.title ? filled.title : "");
    setup.title = setupTitle_.c_str();
    setup.app_name = title_.c_str();
    setup.handler = filled.handler;
    frameRect_ = filled.rect;
    setup.frame_rect = &frameRect_;
    setup.start_minimized = filled.minimized;
    setup.start_maximized = filled.maximized;
}

// False means that the keyword is unknown, and OpenTestSuite then reports it. Menu names and
// actions are only stored here; MakeTestMenus and RunStartActions use them later.
bool XiCvApplication::ReadTestSuiteProperty(XiResourceImp& reader) {
    const XiResVariableContext root(rootContext_);
    switch (reader.GetKeywordId()) {
    case kXiKwMenuBarName:
        testSuite_.menuBarName_ = reader.GetName();
        return true;
    // Accepted so that they are not reported as unknown, but without effect: title_ stays as the
    // main project left it.
    case kXiKwTitle:
    case kXiKwApplicationTitle:
        return true;
    case kXiKwStartActions:
        MakeGroupAction(testSuite_.actions_, reader, root);
        return true;
    case kXiKwRowScope:
        rootContext_->ReadRowScope(reader, XiDbClient());
        return true;
    case kXiKwDatabase:
        rootContext_->AddDatabaseDefinition(reader);
        return true;
    case kXiKwPopupMenu:
        testSuite_.popupMenuName_ = reader.GetName();
        return true;
    case kXiKwViewDefinition:
        rootContext_->AddViewDefinition(reader, GlobalLookupScopeRef().Get());
        return true;
    default:
        return ReadScriptDefinition(reader, root);
    }
}

void XiCvApplication::OpenProject(XiHandle<XiResProjectImp>& out, const XiString& baseName,
                                  const XiString& versionText, const XiString& expectedVersion,
                                  const XiError& errors) {
    // The result stays empty only when the user cancels the file dialog. A project that opened
    // with errors is still handed over, with those errors in the receiver. Errors the receiver
    // held on entry come back in front of the new ones.
    out.Reset();
    // The same answer picks the dialog's filter and tells the project whether scripts are allowed.
    const bool allowScripts = SupportsTestMode();
    XiString fileName = baseName;
    // Without script projects a named ".qnp" is refused as the project layer
    // refuses one it finds: the name is looked for as a binary project only.
    const size_t length = std::strlen(baseName.c_str());
    if (!allowScripts && length > 4 && strcasecmp(baseName.c_str() + length - 4, ".qnp") == 0)
        fileName = XiString(baseName.c_str(), static_cast<int32_t>(length - 4));
    if (startState_.multiProject_) {
        int32_t last = 0;
        // A gap does not end the search at once: after copies 01 and 02 it tries up to 21 and
        // stops at 22, which is 20 past the last one found. Without any copy it stops after 19.
        for (int32_t n = 1; n < 100 && n - last < 20; ++n)
            if (FileExists(NumberedProjectCopy(baseName, n)))
                last = n;
        if (last > 0) {
            // The newest copy replaces the project first, so that a failure
            // on the way leaves either the old project or the new one; the
            // older copies go only after the rename.
            const XiString newest = NumberedProjectCopy(baseName, last);
            const XiString plain = baseName + XiString(".qnb");
            if (std::rename(newest.c_str(), plain.c_str()) == 0) {
                // Stops short of the last number, whose file the rename has already moved.
                for (int32_t n = 1; n < last; ++n) {
                    const XiString copy = NumberedProjectCopy(baseName, n);
                    if (FileExists(copy))
                        (void)::unlink(copy.c_str());
                }
            } else {
                // The project under the plain name is left alone, and the newest copy is opened
                // where it lies.
                startState_.projectReplaced_ = 0;
                fileName = newest;
            }
        }
    }
    // Set aside so that the code tested below comes from this opening and not from an earlier
    // error.
    auto earlier = XiMake<XiErrorGroupImp>(0);
    if (errors.IsSet()) {
        (void)errors->ForwardTo(XiError(earlier));
        errors->Clear();
    }
    const XiResScope root(rootContext_.Get());
    XiHandle<XiResProjectImp> project(new XiResProjectImp(fileName, errors, versionText, expectedVersion,
                                                          root, 0, allowScripts ? 1 : 0, 0));
    if (errors.IsSet() && errors->GetCode() == kErrProjectNotFound) {
        XinFileSpec file{};
        XiString title;
        LookupStringOr(title, kStrChooseProject, "Choose a project file.");
        const XiString defaultName = ProposedBinaryName(baseName);
        const char* slash = std::strrchr(defaultName.c_str(), '/');
        // The dialog takes name and folder apart, so only what follows the last slash is proposed
        // as the name.
        CopyText(file.name, sizeof file.name, slash ? slash + 1 : defaultName.c_str());
        XiString current;
        (void)XinDirectoryGetCurrent(current);
        CopyText(file.directory, sizeof file.directory, current.c_str());
        file.filter = allowScripts ? kFilterWithScripts : kFilterBinary;
        file.default_extension = "qnb";
        // 0 means that a file was chosen. The not-found error is cleared first, because the second
        // opening reports to the same receiver. If the chosen file fails as well, its error stays
        // and the dialog is not shown again.
        if (ChooseFile(&file, title.c_str(), 0) == 0) {
            errors->Clear();
            XiString directory(file.directory);
            const XiString chosen = XiResProjectImp::JoinPath(directory, XiString(file.name));
            project = XiHandle<XiResProjectImp>(new XiResProjectImp(
                chosen, errors, versionText, expectedVersion, root, 0, allowScripts ? 1 : 0, 0));
        } else {
            // On cancel the not-found error is dropped and only the errors from before the call
            // remain.
            errors->Clear();
            (void)earlier->ForwardTo(errors);
            return;
        }
    }
    if (errors.IsSet()) {
        // The new errors move aside so that the earlier ones can go in first: earlier {a} and
        // opening {b} end up as {a, b}.
        auto opening = XiMake<XiErrorGroupImp>(0);
        (void)errors->ForwardTo(XiError(opening));
        errors->Clear();
        (void)earlier->ForwardTo(errors);
        (void)opening->ForwardTo(errors);
        // An empty string table has no wording to look up, so this text is fixed. It is tested
        // only when the opening has already reported something.
        if (XiStringTableCount() == 0) {
            XiString text;
            text.Format("No string resources in %s", baseName.c_str());
            errors->Report(kErrNoStrings, text);
        }
    }
    if (project->GetBinaryFile().IsSet()) {
        // A binary project has no sources to watch.
        watch_.watchFiles_ = 0;
    } else {
        WatchProjectFile(*project);
    }
    out = project;
}

// --- The start objects ---------------------------------------------------------------

bool XiCvApplication::StartApplication() {
    // Errors are collected while the guard lives and shown at the flushes between the steps.
    // Returning false ends the start.
    XiCvErrorCollectGuard guard;
    const XiResVariableContext root(rootContext_);
    // FillStartSetup has already copied what the frame needs; calling it after this line would
    // follow an empty handle.
    startState_.taskInterface_.Reset();

    if (projects_.mainProject_.IsEmpty()) {
        CAboutDlg about;
        about.DoModal();
        if (!FlushOrQuit())
            return false;
    }
    rootContext_->ResolvePendingReferences();
    if (startHooks.registerPdfPrinter)
        startHooks.registerPdfPrinter(GetApplicationSettings().pdfPrinterName);
    LoadStartBitmaps();
    if (!FlushOrQuit())
        return false;

    rootContext_->ReparentDefinitions(root);
    rootContext_->InitialiseVariables();
    rootContext_->BindScopes();
    if (!MakeTestMenus() || !MakeStartMenuBar())
        return false;
    if (!XiApplication::OnStartup())
        return false;
    // The database actions have to be bound before FinishStart runs those of the default database.
    for (int32_t i = 0; i < databaseActions_.GetCount(); ++i)
        BindDatabaseAction(*static_cast<XiCvDatabaseAction*>(databaseActions_.At(i)), rootContext_);
    if (startHooks.applyPostChangeProcessing)
        startHooks.applyPostChangeProcessing(rootContext_);
    // A failure here ends the run even when the user accepts the errors, unlike the steps that use
    // FlushOrQuit.
    if (!rootContext_->OpenDatabases(XiError(errorHandlers_.collectHandler_)))
        return QuitAfterErrors();
    if (!IsClient())
        return false;
    if (!RegisterStartImportsExports())
        return QuitAfterErrors();
    OpenStartWindow();
    if (definition_.closeAction_.IsSet())
        definition_.closeAction_->Bind(root);
    OnStartComplete();
    if (!RunStartActions(root))
        return false;
    rootContext_->CheckUnresolvedDatabases(XiError(errorHandlers_.collectHandler_));
    FinishStart(root);
    return FlushOrQuit();
}

// For steps whose errors the user may accept: true lets the start go on, false means the quit is
// already under way.
bool XiCvApplication::FlushOrQuit() {
    if (FlushCollectedErrors())
        return true;
    XinAppQuit();
    return false;
}

// Shows the collected errors but ignores the answer. The result is false in every case, so callers
// can return it directly.
bool XiCvApplication::QuitAfterErrors() {
    (void)FlushCollectedErrors();
    XinAppQuit();
    return false;
}

void XiCvApplication::LoadStartBitmaps() {
    // Taken by reference, so that Reset empties the definition's own handle. A bitmap without an
    // image then counts as not given, and its error waits in the collector.
    for (XiHandleBase& held : definition_.bitmaps_) {
        auto* bitmap = static_cast<XiBitmapImp*>(held.Get());
        if (!bitmap)
            continue;
        bitmap->Load();
        if (!bitmap->GetImage()) {
            XiString text;
            // The file name is read before the reset below, which may free the bitmap.
            LookupString(text, kXiMsgBitmapNoImage, bitmap->GetFileName());
            errorHandlers_.collectHandler_->Report(kErrNoStrings, text);
            held.Reset();
        }
    }
}

bool XiCvApplication::MakeTestMenus() {
    // A missing suite or menu name counts as success. Each menu has its own flush, so refused
    // errors of the menu bar stop the start before the popup menu is made.
    if (!testSuite_.menuBarName_.IsEmpty() && testSuite_.project_.IsSet()) {
        XiResource resource;
        testSuite_.project_->GetResource(resource, testSuite_.menuBarName_, kXiKwMenuBar, XiString("MenuBar"),
                                         0);
        if (resource.IsSet() && startHooks.makeMenuBar)
            startHooks.makeMenuBar(testSuite_.menuBar_, testSuite_.menuBarName_, *resource, rootContext_,
                                   kFirstMenuCommand);
        if (!FlushCollectedErrors()) {
            testSuite_.menuBar_.Reset();
            XinAppQuit();
            return false;
        }
    }
    if (!testSuite_.popupMenuName_.IsEmpty() && testSuite_.project_.IsSet()) {
        XiResource resource;
        testSuite_.project_->GetResource(resource, testSuite_.popupMenuName_, kXiKwPopupMenu,
                                         XiString("PopupMenu"), 0);
        if (resource.IsSet() && startHooks.makePopupMenu) {
            // Popup commands are numbered from 1, unless there is a test menu bar and the hook
            // reserves a first id from it.
            int32_t first = 1;
            if (testSuite_.menuBar_.IsSet() && startHooks.reserveCommandId)
                first = startHooks.reserveCommandId(testSuite_.menuBar_);
            startHooks.makePopupMenu(testSuite_.popupMenu_, *resource, rootContext_, first);
        }
        if (!FlushCollectedErrors()) {
            testSuite_.popupMenu_.Reset();
            XinAppQuit();
            return false;
        }
    }
    return true;
}

bool XiCvApplication::MakeStartMenuBar() {
    // Naming no menu bar counts as success. A named one that cannot be found leaves menuBar_
    // empty, and the flush at the end decides whether the start goes on.
    if (definition_.menuBarName_.IsEmpty())
        return true;
    XiHandle<XiResProjectImp> project;
    FindProjectOf(project, definition_.menuBarName_);
    XiResource resource;
    if (project.IsSet()) {
        // Either keyword is accepted. The 2 in the call is the length of this list and has to
        // change with it.
        const int32_t types[] = {kXiKwMenuBar, kXiKwMenuBarV2};
        project->FindResource(resource, definition_.menuBarName_, 2, XiString("MenuBar"), types, 0);
    }
    if (resource.IsSet()) {
        WatchProjectSources(*resource);
        if (startHooks.makeMenuBar)
            startHooks.makeMenuBar(menuBar_, definition_.menuBarName_, *resource, rootContext_,
                                   kFirstMenuCommand);
        if (menuBar_.IsSet()) {
            // Merged before the bar is attached, so the frame receives it with the suite's menus
            // already in it.
            if (startState_.testMode_ && testSuite_.menuBar_.IsSet() && startHooks.mergeMenuBar)
                startHooks.mergeMenuBar(menuBar_, testSuite_.menuBar_);
            if (startHooks.attachMenuBar)
                startHooks.attachMenuBar(menuBar_, rootContext_);
        }
    }
    if (!FlushCollectedErrors()) {
        menuBar_.Reset();
        XinAppQuit();
        return false;
    }
    return true;
}

bool XiCvApplication::RegisterStartImportsExports() {
    // Stops at the first name the main project does not have; those before it stay registered, and
    // the caller quits. Other loaded projects are not searched.
    for (int32_t i = 0; i < definition_.startImportsExports_.GetCount(); ++i) {
        XiResource resource;
        if (projects_.mainProject_.IsSet()) {
            const int32_t types[] = {kXiKwImport, kXiKwExport};
            projects_.mainProject_->FindResource(resource, definition_.startImportsExports_.At(i), 2,
                                                 XiString("DatabaseImport or DatabaseExport"), types, 1);
        }
        if (resource.IsEmpty())
            return false;
        WatchProjectSources(*resource);
        if (startHooks.registerStartImportExport)
            startHooks.registerStartImportExport(*resource, definition_.startImportsExports_.At(i));
    }
    return true;
}

void XiCvApplication::OpenStartWindow() {
    // This step has no result: a window that is missing or does not open leaves firstWindowOpen_
    // unset and does not end the start here.
    if (definition_.startWindowName_.IsEmpty())
        return;
    XiHandle<XiResProjectImp> project;
    FindProjectOf(project, definition_.startWindowName_);
    XiResource resource;
    if (project.IsSet())
        project->GetResource(resource, definition_.startWindowName_, kXiKwWindow, XiString("Window"), 0);
    if (resource.IsEmpty())
        return;
    WatchProjectSources(*resource);
    // The runtime windows make the window, attach its interface to the main
    // frame, prepare its context and open it.
    const XiCvApplicationHooks hooks = CurrentApplicationHooks();
    if (hooks.openFirstWindow && hooks.openFirstWindow(*resource, definition_.startWindowName_))
        startState_.firstWindowOpen_ = 1;
}

bool XiCvApplication::RunStartActions(const XiResVariableContext& root) {
    // The suite's actions run first; then the command line's are put in front of the project's own
    // and run together with them. Each part needs the start flag.
    if (definition_.startFlag_ && testSuite_.actions_.IsSet()) {
        testSuite_.actions_->Bind(root);
        // Bind may just have reported something, so the suite's actions run only while the current
        // receiver holds no error.
        if (errorHandlers_.currentHandler_.IsEmpty() || errorHandlers_.currentHandler_->GetCode() == 0)
            (void)testSuite_.actions_->Execute(root, XiValue());
        if (!FlushOrQuit())
            return false;
    }
    if (definition_.startFlag_ && startState_.commandLineActions_.GetCount() > 0)
        TakeCommandLineActions(root);
    if (definition_.startFlag_ && definition_.startAction_.IsSet()) {
        definition_.startAction_->Bind(root);
        if (XinWindow* frame = XinWindowMainFrameGet()) {
            // Painted at once, because the actions run inside this call and an invalidated frame
            // would otherwise wait until they are done.
            XinWindowRectInvalidate(frame, nullptr);
            XinWindowUpdate(frame);
        }
        // What did not bind (a misspelt statement, an unknown name) is shown
        // first and fails where it stands when the run reaches it: the
        // statements before it still run.
        if (!FlushOrQuit())
            return false;
        startActionsRunning_ = 1;
        (void)definition_.startAction_->Execute(root, XiValue());
        startActionsRunning_ = 0;
        // Taken out of the member before the test, so the message cannot be used a second time,
        // whichever way the start continues.
        const XiString held = heldAtStart_;
        heldAtStart_ = XiString();
        if (!held.IsEmpty() && errorHandlers_.collectHandler_->GetCode() != 0)
            return EndStartOnHeldDatabase(held);
        if (!FlushOrQuit())
            return false;
    }
    return true;
}

bool XiCvApplication::EndStartOnHeldDatabase(const XiString& held) {
    // What failed after the open (a row that cannot be read, a window that
    // cannot show it) only follows from the database the other program
    // holds, as at a start whose databases cannot be opened: the run ends,
    // and its one message says which program to end or wait for. A start
    // that tests the open's result and goes on without errors is not ended.
    errorHandlers_.collectHandler_->Clear();
    // The note receiver keeps the last error it showed. The same code and text there mean that the
    // user has already seen this message, so it is not shown twice.
    XiError notes;
    GetActionNoteErrors(notes);
    const bool shown = notes.IsSet() && notes->GetCode() == kKfs2ErrInUse && notes->GetMessage().Equals(held);
    if (!shown)
        Note("%s", held.c_str());
    XinAppQuit();
    return false;
}

void XiCvApplication::TakeCommandLineActions(const XiResVariableContext& root) {
    // A project without start actions gets an empty group to take those of the command line.
    if (definition_.startAction_.IsEmpty()) {
        auto group = XiMake<XiResActionGroupImp>();
        group->Bind(root);
        definition_.startAction_ = group;
    }
    if (auto* group = dynamic_cast<XiResActionGroupImp*>(definition_.startAction_.Get())) {
        // Goes backwards because each action is put at the front: with A and B given and C in the
        // project, B makes B C, then A makes A B C. A text that yields no expression is left out.
        for (int32_t i = startState_.commandLineActions_.GetCount() - 1; i >= 0; --i) {
            XiExpr expression;
            XiResTextSource source(XiError(errorHandlers_.collectHandler_),
                                   startState_.commandLineActions_.At(i), XiResScope(root));
            source.ParseValue(expression);
            if (expression.IsSet())
                group->InsertFirst(XiMake<XiResActionDoImp>(expression));
        }
    }
    // Emptied so that a second call cannot insert the same actions again.
    startState_.commandLineActions_.RemoveAll();
}

void XiCvApplication::FinishStart(const XiResVariableContext& root) {
    if (!definition_.helpFile_.IsEmpty()) {
        // Binding works on a copy of the definition's expression. If it fails, no help file is
        // set.
        ActionExpression help(definition_.helpFile_);
        if (help.Bind(XiResScope(root), XiHandle<XiExprParserImp>())) {
            XiValue value;
            help.Evaluate(value, XiExprContext(rootContext_.Get()), false);
            XinHelpFileSet(value.AsString().c_str());
        }
    }
    XiDbDatabase database;
    GetDefaultDatabase(database);
    // Only an open default database gets its actions run, and they run with or without a menu bar.
    if (database.IsSet() && database->IsOpen()) {
        if (menuBar_.IsSet()) {
            EnableMenuCommand(kXiCmdDatabaseClose, false);
            EnableMenuCommand(kXiCmdDatabaseOpen, true);
            RefreshMenuBar();
        }
        RunDatabaseActions(database->GetName(), 1);
    }
    // Comes last, so a restart requested during the start is dealt with only once everything else
    // is done.
    ProcessPendingRequests();
}
