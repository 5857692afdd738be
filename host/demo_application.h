#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/error.h"
#include "core/string.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "xin/system_setup.h"

// The session with an application server, as the start-up drives it. The
// form a program gets without a server client never connects; tests give
// their own. GUI thread only; Stop ends the session, after which only
// WaitConnected's last answer is read and the object is deleted.
class DemoServerSession {
public:
    virtual ~DemoServerSession() = default;
    virtual void SetServer(const XiString& host, int32_t port) = 0;
    // True once the connection stands; false when it failed.
    virtual bool WaitConnected() = 0;
    virtual void Stop() = 0;
    // Each reports its failures to the receiver.
    virtual void ConnectToApplication(const XiString& name, const XiError& errors) = 0;
    virtual void ConnectAndUpdate(bool update, const XiError& errors) = 0;
    virtual void DownloadProject(XiHandle<XiResProjectImp>& out, const XiError& errors, const XiString& name,
                                 bool refresh) = 0;
    // The server operations once the session stands; the least form has
    // none of them: nothing is sent and nothing arrives.
    virtual bool IsActive() const { return true; }
    virtual void Send(const XiResNode& message) { (void)message; }
    virtual void Receive(XiResNode& out) { out.Reset(); }
    virtual void Request(XiResNode& out, const XiResNode& message) {
        (void)message;
        out.Reset();
    }
    virtual void GetOption(XiString& out, const XiString& name) {
        (void)name;
        out.Empty();
    }
    // The error text, empty on success.
    virtual XiString TransferFilePackage(const XiString& name, const XiString& directory) {
        (void)name;
        (void)directory;
        return XiString();
    }
    // The messages the server sent on its own, for the application.
    virtual void HandleServerRequests(class DemoApplication& application) { (void)application; }
};

// Makes a new session; installed by the server client, the least form
// otherwise. Answers the maker it replaces.
using DemoSessionMaker = std::unique_ptr<DemoServerSession> (*)();
DemoSessionMaker SetDemoSessionMaker(DemoSessionMaker maker);

// Called by the application's shutdown after its own objects are gone, so
// that modules registered above the host release what they share; answers
// the hook it replaces.
using DemoShutdownHook = void (*)();
DemoShutdownHook SetDemoShutdownHook(DemoShutdownHook hook);

// What the executable's command line asked for.
struct DemoStartOptions {
    XiString host, port, name, actions, updatePath;
    bool update = false;
    bool refresh = false;
    bool testMode = false;
    bool multiProject = false;
    bool serverStart = false; // a server project was started without refresh
    int32_t portNumber = 22222;
    XiString firstArgument;         // the first plain argument: the project to open
    XiStringArray startActions{10}; // texts of every "actions" option, in order
};

// The option lines of the usage text (--help), in the option table's order;
// the test-mode line says whether the executable takes it.
std::string DemoCommandLineUsage(bool supportsTestMode);
// True when an argument is "--help" or "-?", which the option table does not
// hold: the usage is shown before anything else is read or started.
bool DemoCommandLineAsksHelp(int32_t argc, char** argv);
// The command line read with the executable's option table, acting on no
// option (no self-update step, no message, no server) into fresh options:
// what the checks before the start look at. The port text stays a text.
void PeekDemoCommandLine(int32_t argc, char** argv, DemoStartOptions& out);

// How long the self-update waits before it touches a file, so that the
// process that started it can end first.
struct DemoUpdateWaits {
    int32_t beforeDelete = 3000;  // milliseconds
    int32_t beforeReplace = 5000; // milliseconds
};

// The executable's concrete runtime application: the command line, the
// server session and the self-update. StartFromCommandLine runs once, on
// the GUI thread, after every type is registered.
class DemoApplication : public XiCvApplication {
public:
    DemoApplication();
    ~DemoApplication() override;

    // Keeps the arguments, reads the options, acts on them, opens the
    // server session when a host and a name were given, then runs the
    // runtime's start with what the command line gave.
    void StartFromCommandLine(XinSystemSetup& setup);
    // Without running the runtime's start (tests of the command line alone).
    void ReadCommandLine(XinSystemSetup& setup);

    bool SupportsTestMode() const override { return false; }
    // The runtime's shutdown, then the cipher's providers are let go. The
    // object itself is deleted by whoever ran the loop, after it.
    void Shutdown() override;
    // The connection to the server ended: unless the server said it closes,
    // the note (string 3157), then the root context's databases are closed
    // so that nothing written is lost, and the process ends with code 3.
    void OnServerDisconnected() override;
    // Set when the server sent its closing text.
    void SetServerClosing(bool on) noexcept { serverClosing_ = on; }
    // Ends the process with the code; tests give their own.
    void (*endProcess)(int code) = DemoEndProcess;
    static void DemoEndProcess(int code);
    // The exit code of a run whose server connection was lost.
    static constexpr int kExitServerLost = 3;
    bool HasServerSession() const override { return session_ && session_->IsActive(); }
    bool IsClient() const override { return true; }
    // The server operations go to the session; without one nothing is sent
    // and every answer is empty (the file package gives string 3164).
    void SendServerMessage(const XiResNode& message) override;
    void ReceiveServerMessage(XiResNode& out) override;
    void RequestServerMessage(XiResNode& out, const XiResNode& message) override;
    void GetServerOption(XiString& out, const XiString& name) const override;
    void RequestFilePackage(XiString& out, const XiString& name, const XiString& directory) override;
    // Tells the server (4573) that a database changed; its answer is dropped.
    void SignalDatabaseChange() override;
    // The messages the server sent on its own (event 39, and inside requests).
    void OnServerNotification() override;
    bool IsServerClosing() const noexcept { return serverClosing_; }

    const DemoStartOptions& GetStartOptions() const noexcept { return options_; }
    const XiStringArray& GetKeptArguments() const noexcept { return keptArguments_; }
    // The project the server session downloaded, empty without one.
    const XiHandle<XiResProjectImp>& GetDownloadedProject() const noexcept { return downloaded_; }
    DemoUpdateWaits waits;

private:
    void ReadOptions(int32_t argc, char** argv);
    void OpenServerSession();
    void EndSession();
    // Copies this executable over the path and starts it there; ends the
    // process when the start succeeded.
    void ReplaceAndRestart(const XiString& path);

    DemoStartOptions options_;
    XiStringArray keptArguments_{10};            // the program's arguments without -D and -R pairs
    std::unique_ptr<DemoServerSession> session_; // null without a server session
    XiHandle<XiResProjectImp> downloaded_;
    bool serverClosing_ = false;
};

// Copies the file into a temporary file beside the target and renames it
// over the target, so that the target is either the old or the whole new
// file. False (errno set, nothing left behind) when the copy failed.
[[nodiscard]] bool CopyFileOver(const char* from, const char* to);
