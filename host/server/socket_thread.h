#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "host/server/client_socket.h"

// The codes of the requests that the GUI thread hands to the socket thread.
enum SocketThreadRequest : int32_t {
    kSocketRequestNone = 0,         // nothing, no answer: hands control back
    kSocketRequestDuplicateKey = 1, // the send key from the session key
    kSocketRequestCreateKey = 2,    // the session key under the server's key
    kSocketRequestSend = 3,         // send, or (wantReply) request
    kSocketRequestDownload = 4,     // fetch the files of a file request
    kSocketRequestEnd = 5,          // end the thread, no answer
    kSocketRequestReceive = 6,      // the next message (deferred ones first)
    kSocketRequestTakeDeferred = 7, // the oldest deferred message
    kSocketRequestResetReceive = 8, // expect a header next
    kSocketRequestOption = 9,       // set or get a socket option
};

// The session's thread: it owns the client socket and makes every call on
// it. The GUI thread stores a request's arguments, writes a word on the
// request pipe and blocks reading a word from the answer pipe. Idle, the
// socket thread polls the socket and the request pipe; data that arrives
// outside a request is kept on the socket and told through the message hook.
// When the server asks something during a pending request, the socket thread
// answers early (peerMessageWaiting_ set) and serves the GUI thread's
// requests from the pipe until it hands control back with request 0; the GUI
// thread meanwhile runs the peer-request handler (the application's handling
// of server requests).
//
// States of the thread: not started; connecting (Run until the first answer
// word); idle (polling); dispatching (dispatchDepth_ > 0); ended. The object
// is owned by the GUI side, which joins the thread in the destructor.
class CXINSocketThread {
public:
    explicit CXINSocketThread(const ServerSessionSettings& settings);
    ~CXINSocketThread();

    CXINSocketThread(const CXINSocketThread&) = delete;
    CXINSocketThread& operator=(const CXINSocketThread&) = delete;

    // Before Start.
    void SetServer(const std::string& host, uint32_t port);
    // The hooks run on the socket thread (posting to the GUI thread is theirs).
    void SetClosedHook(std::function<void()> hook) { closedHook_ = std::move(hook); }
    void SetMessageHook(std::function<void()> hook) { messageHook_ = std::move(hook); }
    // Runs on the GUI thread when the server asks during a request.
    void SetPeerRequestHandler(std::function<void()> handler) { peerHandler_ = std::move(handler); }
    // Runs on the GUI thread when a receive found the connection reset.
    void SetLostHook(std::function<void(const XiString& text)> hook) { lostHook_ = std::move(hook); }

    void Start();
    // True once the thread connected; false for an empty host or port 0
    // (without any connect) or a failed connect.
    bool WaitConnected();

    void ConnectToApplication(const XiString& name, const XiError& errors);
    // True once ConnectToApplication agreed a session key with the server:
    // from then on the client's bodies must travel encrypted.
    bool IsKeyAgreed() const noexcept { return keyAgreed_; }
    void SetSocketOption(const XiString& name, const XiString& value);
    XiString GetSocketOption(const XiString& name);
    void Send(const XiResNode& message);
    XiNetworkResource Receive();
    XiNetworkResource TakeDeferred();
    XiNetworkResource Request(const XiResNode& message);
    [[nodiscard]] bool CreateSessionKey(const uint8_t* serverKey, uint32_t length,
                                        std::vector<uint8_t>& blob);
    void DuplicateSessionKey();
    // Fetches a file package into the directory; the error text, empty on success.
    XiString TransferFilePackage(const XiString& name, const XiString& directory);
    // Asks the thread to end; does not wait.
    void Stop();

    // How the last request travelled: true when through a thread already
    // inside a request (for the tests of the hand-over).
    int32_t GetDispatchDepthSeen() const noexcept { return depthSeen_; }

private:
    void Run();
    void Loop();
    bool Dispatch();
    void RunRequest(int32_t code);
    void HandOverPeerRequest();
    void PostRequest(int32_t code);
    void WriteWord(int fd);
    bool ReadWord(int fd);

    ServerSessionSettings settings_;
    std::string host_;
    uint32_t port_ = 0;
    std::unique_ptr<CorvelClientSocket> socket_; // made and used on the socket thread
    std::thread thread_;
    bool started_ = false;
    bool connected_ = false;
    bool connectAnswered_ = false; // WaitConnected has read the first answer word
    int requestPipe_[2] = {-1, -1};
    int answerPipe_[2] = {-1, -1};
    // Request fields: written by the GUI thread before its word, read by the
    // socket thread after it (the pipes order every access).
    int32_t request_ = 0;
    XiResNode outgoing_;
    XiNetworkResource incoming_;
    bool wantReply_ = false;
    bool peerMessageWaiting_ = false;
    const uint8_t* serverKeyData_ = nullptr;
    uint32_t serverKeyLength_ = 0;
    std::vector<uint8_t>* sessionKeyBlobOut_ = nullptr;
    bool sessionKeyMade_ = false;
    bool keyAgreed_ = false; // the key exchange ended with a send key
    XiString fileRequestName_, fileRequestDirectory_, fileRequestResult_;
    XiString optionName_, optionValue_;
    int32_t dispatchDepth_ = 0; // requests the socket thread is running
    int32_t depthSeen_ = 0;     // dispatchDepth_ when the last request was posted
    bool ending_ = false;       // request 5 ran (socket thread)
    bool stopPosted_ = false;   // Stop has asked for the end (GUI thread)
    std::function<void()> closedHook_, messageHook_, peerHandler_;
    std::function<void(const XiString&)> lostHook_;
};
