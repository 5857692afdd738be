/*
 * Puts the application's session interface on top of a socket thread. SetServer must come first,
 * as it loads the settings and then creates and starts the thread; until then, and after Stop, the
 * other calls do nothing or give empty results. Connecting, updating and plain messages are passed
 * on to the thread, and DownloadProject builds a project that talks to the same thread. The
 * thread's hooks lead back to the application, partly by posting to the GUI thread.
 * InstallServerClient makes this the session the application gets.
 */
#include "host/server/server_session.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "host/demo_application.h"
#include "host/server/hello_update.h"
#include "host/server/server_requests.h"
#include "host/server/server_settings.h"
#include "host/server/socket_project.h"
#include "host/server/socket_thread.h"
#include "platform/os/post_queue.h"
#include "runtime/app/context.h"
#include "xin/app.h"
#include "xin/dialogs.h"

namespace {

// The path of the program that runs now; the first argument when the
// system does not tell.
std::string RunningExecutable(const DemoApplication& application) {
    // The system call writes no terminating zero, so the string is built from the returned length.
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0)
        return std::string(path, static_cast<size_t>(length));
    const XiStringArray& kept = application.GetKeptArguments();
    return kept.GetCount() > 0 ? std::string(kept.At(0).c_str()) : std::string();
}

// The session over the socket thread. The thread and the downloaded
// project live as long as the session; Stop lets the project go on
// without it.
class ClientSession : public DemoServerSession {
public:
    // Inside a destructor the call runs this class's own Stop, so the project is detached before
    // the members go.
    ~ClientSession() override { Stop(); }

    void SetServer(const XiString& host, int32_t port) override {
        // A port of zero or below becomes 0, so -1 looks for the settings of port 0.
        const uint32_t number = port > 0 ? static_cast<uint32_t>(port) : 0;
        // The settings are kept as a member because ConnectAndUpdate needs the publisher's
        // certificate later; the thread gets them on creation.
        settings_ = LoadServerSettings(DefaultServerSettingsPath(), host.c_str(), number);
        thread_ = std::make_unique<CXINSocketThread>(settings_);
        // The socket thread only posts; the GUI thread tells the main frame.
        thread_->SetClosedHook([] { plat::PostToGuiThread([] { XiCvApplication::PostServerClosed(); }); });
        // The hooks are set before Start, so the running thread finds them in place from its first
        // message on.
        thread_->SetMessageHook([] { plat::PostToGuiThread([] { XiCvApplication::PostServerMessage(); }); });
        thread_->SetLostHook([](const XiString& text) {
            XinDialogWarning("%s", text.c_str());
            XinAppExit();
        });
        // The lambda may hold this, because the session owns the thread and Stop ends it before
        // the session is gone. The call inside means the member below, which fills in the effects,
        // not the global function of the same name.
        thread_->SetPeerRequestHandler([this] {
            if (auto* application = dynamic_cast<DemoApplication*>(XiCvApplication::Get()))
                HandleServerRequests(*application);
        });
        thread_->SetServer(host.c_str(), number);
        thread_->Start();
    }
    bool WaitConnected() override { return thread_ && thread_->WaitConnected(); }
    void Stop() override {
        // The project holds a plain pointer to the thread, so it is detached before the thread is
        // destroyed. Others may still hold a handle to the project and go on using it. A second
        // Stop finds both members empty and does nothing.
        if (project_.IsSet())
            project_->DetachSession();
        project_.Reset();
        if (thread_)
            thread_->Stop();
        thread_.reset();
    }
    bool IsActive() const override { return thread_ != nullptr; }
    void ConnectToApplication(const XiString& name, const XiError& errors) override {
        name_ = name;
        if (thread_)
            thread_->ConnectToApplication(name, errors);
    }
    void ConnectAndUpdate(bool update, const XiError& errors) override {
        auto* application = dynamic_cast<DemoApplication*>(XiCvApplication::Get());
        if (!thread_ || !application)
            return;
        ServerUpdateHooks hooks;
        hooks.applicationName = name_;
        hooks.runningExecutable = RunningExecutable(*application);
        const XiStringArray& kept = application->GetKeptArguments();
        // Argument 0 is the program itself, whose path is already in runningExecutable, so the
        // copy starts at 1.
        for (int32_t i = 1; i < kept.GetCount(); ++i)
            hooks.arguments.emplace_back(kept.At(i).c_str());
        hooks.publisherCertificate = settings_.trustedPublisher;
        hooks.setServerFlag = [application](bool flag) { application->SetFlag(flag); };
        // The global function does the work. When it returns false the session is stopped, and
        // IsActive then tells the caller so.
        if (!::ConnectAndUpdate(*thread_, update, errors, hooks))
            Stop();
    }
    void DownloadProject(XiHandle<XiResProjectImp>& out, const XiError& errors, const XiString& name,
                         bool refresh) override {
        out.Reset();
        XiCvApplication* application = XiCvApplication::Get();
        if (!thread_ || !application)
            return;
        const XiResScope root(application->GetRootContext().Get());
        // Two handles share the project: the caller's, and the member, through which Stop can
        // reach it to detach it.
        project_ = XiHandle<XiSocketProjectImp>(new XiSocketProjectImp(
            thread_.get(), errors, application->GetVersionText(), XiString(), root, name, refresh));
        out = project_;
    }
    void Send(const XiResNode& message) override {
        if (thread_)
            thread_->Send(message);
    }
    void Receive(XiResNode& out) override {
        // Both a stopped session and an empty message end as an empty node, so the caller cannot
        // tell them apart here.
        XiNetworkResource message = thread_ ? thread_->Receive() : XiNetworkResource();
        out = message.IsSet() ? message->GetRoot() : XiResNode();
    }
    void Request(XiResNode& out, const XiResNode& message) override {
        XiNetworkResource answer = thread_ ? thread_->Request(message) : XiNetworkResource();
        out = answer.IsSet() ? answer->GetRoot() : XiResNode();
    }
    void GetOption(XiString& out, const XiString& name) override {
        out = thread_ ? thread_->GetSocketOption(name) : XiString();
    }
    XiString TransferFilePackage(const XiString& name, const XiString& directory) override {
        return thread_ ? thread_->TransferFilePackage(name, directory) : XiString();
    }
    void HandleServerRequests(DemoApplication& application) override {
        if (!thread_)
            return;
        // Only the context and the closing mark are filled in, so the text, the quit, the window
        // notices and the final update take their defaults.
        ServerRequestEffects effects;
        effects.context = application.GetRootContext().Get();
        effects.markClosing = [&application] { application.SetServerClosing(true); };
        ::HandleServerRequests(*thread_, effects);
    }

private:
    ServerSessionSettings settings_;
    std::unique_ptr<CXINSocketThread> thread_; // null once stopped
    XiHandle<XiSocketProjectImp> project_;     // the downloaded project, while the session lives
    XiString name_;                            // the application opened on the server
};

std::unique_ptr<DemoServerSession> MakeClientSession() {
    return std::make_unique<ClientSession>();
}

} // namespace

// This merely registers the maker; a socket thread comes into being with SetServer.
void InstallServerClient() {
    SetDemoSessionMaker(MakeClientSession);
}
