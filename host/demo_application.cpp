#include "host/demo_application.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "platform/os/file_move.h"
#include "xi/classes/command_line.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/services/crypt.h"
#include "xin/xin.h"

extern char** environ;

namespace {

constexpr XiStringId kMsgNoTestMode = 3152;
constexpr XiStringId kMsgServerLost = 3157;
constexpr XiStringId kMsgConnectionFailed = 3216;
constexpr XiStringId kMsgOtherApplication = 3218;

constexpr int32_t kTagDatabaseChange = 4573;

constexpr int32_t kErrNoTestMode = 109;
constexpr int32_t kErrConnectionFailed = 106;
constexpr int32_t kErrOtherApplication = 105;
constexpr int32_t kErrXin = 110;

// Result ids of the option table.
enum : int32_t {
    kOptPort = 1,
    kOptRefresh = 2,
    kOptTestMode = 3,
    kOptActions = 5,
    kOptReplace = 6,
    kOptDelete = 7,
};

// The least session: it never connects.
class UnconnectedSession : public DemoServerSession {
public:
    void SetServer(const XiString&, int32_t) override {}
    bool WaitConnected() override { return false; }
    void Stop() override {}
    void ConnectToApplication(const XiString&, const XiError&) override {}
    void ConnectAndUpdate(bool, const XiError&) override {}
    void DownloadProject(XiHandle<XiResProjectImp>& out, const XiError&, const XiString&, bool) override {
        out.Reset();
    }
};

std::unique_ptr<DemoServerSession> MakeUnconnectedSession() {
    return std::make_unique<UnconnectedSession>();
}

DemoSessionMaker sessionMaker = MakeUnconnectedSession;

// A port text that is not a number gives port 0.
int32_t PortOf(const XiString& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    return static_cast<int32_t>(value);
}

bool HoldsError(const XiError& errors) {
    return errors.IsSet() && errors->GetCode() != 0;
}

} // namespace

DemoSessionMaker SetDemoSessionMaker(DemoSessionMaker maker) {
    const DemoSessionMaker previous = sessionMaker;
    sessionMaker = maker ? maker : MakeUnconnectedSession;
    return previous;
}

bool CopyFileOver(const char* from, const char* to) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::string temporary = std::string(to) + ".XXXXXX";
    const int out = ::mkstemp(temporary.data());
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < got && ok;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                ok = false;
            else
                done += put;
        }
        if (!ok)
            break;
    }
    struct stat status {};
    // The copy of an executable must stay executable.
    if (ok && ::fstat(in, &status) == 0)
        ok = ::fchmod(out, status.st_mode & 07777) == 0;
    if (ok)
        ok = ::fsync(out) == 0;
    const int saved = errno;
    ::close(in);
    if (::close(out) != 0 && ok)
        ok = false;
    if (ok && ::rename(temporary.c_str(), to) == 0)
        return true;
    const int failure = ok ? errno : saved;
    ::unlink(temporary.c_str());
    errno = failure;
    return false;
}

DemoApplication::DemoApplication() = default;

namespace {

DemoShutdownHook& ShutdownHook() {
    static DemoShutdownHook hook = nullptr;
    return hook;
}

} // namespace

DemoShutdownHook SetDemoShutdownHook(DemoShutdownHook hook) {
    const DemoShutdownHook before = ShutdownHook();
    ShutdownHook() = hook;
    return before;
}

void DemoApplication::Shutdown() {
    XiCvApplication::Shutdown();
    XinCryptUnload();
    if (DemoShutdownHook hook = ShutdownHook())
        hook();
}

void DemoApplication::DemoEndProcess(int code) {
    ::_exit(code);
}

void DemoApplication::OnServerDisconnected() {
    if (serverClosing_)
        return;
    XiString text;
    LookupString(text, kMsgServerLost);
    Note("%s", text.c_str());
    // What the databases hold is written before the process ends.
    if (GetRootContext().IsSet())
        GetRootContext()->CloseAndForgetDatabases();
    endProcess(kExitServerLost);
}

void DemoApplication::SendServerMessage(const XiResNode& message) {
    if (HasServerSession())
        session_->Send(message);
}

void DemoApplication::ReceiveServerMessage(XiResNode& out) {
    out.Reset();
    if (HasServerSession())
        session_->Receive(out);
}

void DemoApplication::RequestServerMessage(XiResNode& out, const XiResNode& message) {
    out.Reset();
    if (HasServerSession())
        session_->Request(out, message);
}

void DemoApplication::GetServerOption(XiString& out, const XiString& name) const {
    out.Empty();
    if (HasServerSession())
        session_->GetOption(out, name);
}

void DemoApplication::RequestFilePackage(XiString& out, const XiString& name, const XiString& directory) {
    if (!HasServerSession()) {
        XiCvApplication::RequestFilePackage(out, name, directory);
        return;
    }
    out = session_->TransferFilePackage(name, directory);
}

void DemoApplication::SignalDatabaseChange() {
    if (!HasServerSession())
        return;
    // A property of kind 0 writes no value.
    XiResNode message(
        new XiResNodeImp(XiResProperty(new XiResCompositePropertyImp(XiString(), -1)), 0, true));
    message->AddChild(
        XiResNode(new XiResNodeImp(
            XiResProperty(new XiResPropertyImp(XiString(), kTagDatabaseChange, kXiKindNone)), 1, false)),
        kXiLinkParent);
    XiResNode dropped;
    RequestServerMessage(dropped, message);
}

void DemoApplication::OnServerNotification() {
    if (session_)
        session_->HandleServerRequests(*this);
}

DemoApplication::~DemoApplication() {
    EndSession();
}

void DemoApplication::EndSession() {
    if (!session_)
        return;
    session_->Stop();
    session_.reset();
}

void DemoApplication::ReadCommandLine(XinSystemSetup& setup) {
    KeepProgramArguments(keptArguments_, setup.argc, setup.argv);
    KeepProgramArguments(StartState().ProgramArgumentsRef(), setup.argc, setup.argv);
    options_.portNumber = 22222;
    options_.update = false;
    options_.refresh = false;
    ReadOptions(setup.argc, setup.argv);
    if (!options_.host.IsEmpty() && !options_.name.IsEmpty())
        OpenServerSession();
    StartState().SetFirstArgument(options_.firstArgument);
    StartState().SetMultiProject(options_.multiProject);
    StartState().SetTestMode(options_.testMode);
    for (int32_t i = 0; i < options_.startActions.GetCount(); ++i)
        StartState().AddCommandLineAction(options_.startActions.At(i));
    StartState().SetServerStart(options_.serverStart);
    if (downloaded_.IsSet())
        SetGivenProject(downloaded_);
}

void DemoApplication::StartFromCommandLine(XinSystemSetup& setup) {
    ReadCommandLine(setup);
    Start(setup);
}

namespace {

constexpr int kOptionRows = 11;

// The executable's option table; every target is a member of the options.
void FillOptionTable(DemoStartOptions& o, CommandLineOption (&table)[kOptionRows]) {
    const CommandLineOption rows[kOptionRows] = {
        {"host", 'h', kCommandLineValue, &o.host, 0},
        {"port", 'p', kCommandLineValue, &o.port, kOptPort},
        {"update", 'u', kCommandLineFlag, &o.update, 0},
        {"refresh", 'r', kCommandLineFlag, nullptr, kOptRefresh},
        {"test-mode", 't', kCommandLineFlag, &o.testMode, kOptTestMode},
        {"name", 'n', kCommandLineValue, &o.name, 0},
        {"multi-project", 'm', kCommandLineFlag, &o.multiProject, 0},
        {"actions", 'a', kCommandLineValue, &o.actions, kOptActions},
        {nullptr, 'R', kCommandLineValue, &o.updatePath, kOptReplace},
        {nullptr, 'D', kCommandLineValue, &o.updatePath, kOptDelete},
        {nullptr, 0, kCommandLineTableEnd, nullptr, 0},
    };
    std::copy(std::begin(rows), std::end(rows), std::begin(table));
}

} // namespace

std::string DemoCommandLineUsage(bool supportsTestMode) {
    // One line per row of the option table, in its order; R and D are the
    // self-update's own steps, which a user never types.
    std::string text =
        "  -h, --host NAME        the application server to download the project from (with --name)\n"
        "  -p, --port NUMBER      the server's port (22222)\n"
        "  -u, --update           let the server update this executable first\n"
        "  -r, --refresh          download the whole project anew into project.qnb\n";
    text += supportsTestMode
                ? "  -t, --test-mode        record into the test suite (testsuite.qnb or .qnp beside the program)\n"
                : "  -t, --test-mode        refused here: test mode is qncorvel-dev's\n";
    text += "  -n, --name NAME        the server's application to run\n"
            "  -m, --multi-project    take the newest numbered copy PROJECT01.qnb ... as the project\n"
            "  -a, --actions NAME     run the start action NAME (may be given again)\n"
            "  -Automation            serve the automation object QN.Corvel on the session bus\n"
            "  -?, --help             show this text\n"
            "Long names may be shortened (--ho for --host). Without PROJECT, \"project\" in the\n"
            "current folder is opened (.qnb first), else the user chooses one.\n";
    return text;
}

bool DemoCommandLineAsksHelp(int32_t argc, char** argv) {
    for (int32_t i = 1; i < argc; ++i)
        if (argv[i] && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-?") == 0))
            return true;
    return false;
}

void PeekDemoCommandLine(int32_t argc, char** argv, DemoStartOptions& out) {
    CommandLineOption table[kOptionRows];
    FillOptionTable(out, table);
    CommandLineParser parser(argv, table, argc);
    while (parser.NextOption() != 0) {
    }
    parser.NextPositional(out.firstArgument);
}

void DemoApplication::ReadOptions(int32_t argc, char** argv) {
    CommandLineOption table[kOptionRows];
    FillOptionTable(options_, table);
    CommandLineParser parser(argv, table, argc);
    for (int32_t result = parser.NextOption(); result != 0; result = parser.NextOption()) {
        switch (result) {
        case kOptPort:
            options_.portNumber = PortOf(options_.port);
            break;
        case kOptRefresh:
            options_.refresh = true;
            break;
        case kOptTestMode:
            if (!SupportsTestMode()) {
                options_.testMode = false;
                XiString text;
                LookupStringOr(text, kMsgNoTestMode, "This executable does not support Test mode.");
                ReportError(kErrNoTestMode, text);
            }
            break;
        case kOptActions:
            options_.startActions.Append(options_.actions);
            break;
        case kOptReplace:
            ReplaceAndRestart(options_.updatePath);
            break;
        case kOptDelete:
            plat::Sleep(waits.beforeDelete);
            ::unlink(options_.updatePath.c_str());
            break;
        default: // malformed options are ignored without a message
            break;
        }
    }
    parser.NextPositional(options_.firstArgument);
}

void DemoApplication::ReplaceAndRestart(const XiString& path) {
    plat::Sleep(waits.beforeReplace);
    const XiString running = keptArguments_.GetCount() > 0 ? keptArguments_.At(0) : XiString();
    // A failed copy starts nothing: the old program at the path stays as it was.
    if (running.IsEmpty() || !CopyFileOver(running.c_str(), path.c_str())) {
        XinDialogWarning("Could not start executable '%s', error code %ld.", path.c_str(),
                         static_cast<long>(errno));
        return;
    }
    LaunchExecutable(path, keptArguments_, {"-D", running.c_str()});
}

void DemoApplication::OpenServerSession() {
    assert(!session_); // one session per start
    const XiError errors(ErrorHandlers().GetCollectHandler());
    session_ = sessionMaker();
    assert(session_); // every maker makes a session, the least form at worst
    session_->SetServer(options_.host, options_.portNumber);
    if (!session_->WaitConnected()) {
        XiString text;
        LookupStringOr(
            text, kMsgConnectionFailed,
            "Connection to application server at '%s' and port #%d has failed. Possible reasons: You "
            "are not connected to the Internet, the application server is not running, the "
            "application server is not connected, or your network firewall is blocking access.",
            options_.host, options_.portNumber);
        errors->Report(kErrConnectionFailed, text);
        EndSession();
    } else {
        session_->ConnectToApplication(options_.name, errors);
        if (!HoldsError(errors))
            session_->ConnectAndUpdate(options_.update, errors);
        if (!HoldsError(errors)) {
            session_->DownloadProject(downloaded_, errors, options_.name, options_.refresh);
            const XiString found = downloaded_.IsSet() ? downloaded_->GetApplicationName() : XiString();
            if (!found.IsEmpty() && std::strcmp(found.c_str(), options_.name.c_str()) != 0) {
                XiString text;
                LookupStringOr(
                    text, kMsgOtherApplication,
                    "Browser was expecting application '%s', but the existing application is '%s'. Run "
                    "the browser in a different directory or delete the 'project.qnc' file.",
                    options_.name, found);
                errors->Report(kErrOtherApplication, text);
                EndSession();
            }
        }
    }
    if (!options_.refresh) {
        options_.serverStart = true;
    } else {
        ClearStringTable();
        downloaded_.Reset();
        EndSession();
    }
    // A start that asked for a server watches no project sources: they are
    // the server's (the project-open path switches watching off for the
    // binary projects it opens in the same way).
    Watch().SetWatchingFiles(false);
}
