#include "host/server/socket_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "core/message_text.h"
#include "xin/app.h"

namespace {

// The words on the pipes carry no meaning beyond their arrival.
constexpr uint32_t kWord = 15;

} // namespace

CXINSocketThread::CXINSocketThread(const ServerSessionSettings& settings) : settings_(settings) {
    if (::pipe2(requestPipe_, O_CLOEXEC) != 0)
        requestPipe_[0] = requestPipe_[1] = -1;
    if (::pipe2(answerPipe_, O_CLOEXEC) != 0)
        answerPipe_[0] = answerPipe_[1] = -1;
}

CXINSocketThread::~CXINSocketThread() {
    if (thread_.joinable()) {
        Stop();
        thread_.join();
    }
    for (int fd : {requestPipe_[0], requestPipe_[1], answerPipe_[0], answerPipe_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void CXINSocketThread::SetServer(const std::string& host, uint32_t port) {
    host_ = host;
    port_ = port;
}

void CXINSocketThread::Start() {
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread([this] { Run(); });
}

bool CXINSocketThread::WaitConnected() {
    if (!started_)
        return false;
    if (!connectAnswered_) {
        connectAnswered_ = true;
        ReadWord(answerPipe_[0]);
    }
    return connected_;
}

void CXINSocketThread::WriteWord(int fd) {
    const uint32_t word = kWord;
    while (::write(fd, &word, sizeof word) < 0 && errno == EINTR) {
    }
}

bool CXINSocketThread::ReadWord(int fd) {
    uint32_t word = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &word, sizeof word);
        if (got == sizeof word)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
}

void CXINSocketThread::Run() {
    if (host_.empty() || port_ == 0) {
        WriteWord(answerPipe_[1]);
        return;
    }
    socket_ = std::make_unique<CorvelClientSocket>(settings_);
    socket_->SetClosedHook([this] {
        if (closedHook_)
            closedHook_();
    });
    socket_->SetMessageHook([this] {
        if (messageHook_)
            messageHook_();
    });
    if (!socket_->Connect(host_, port_)) {
        WriteWord(answerPipe_[1]);
        return;
    }
    connected_ = true;
    WriteWord(answerPipe_[1]);
    ZipKitAttachThread();
    Loop();
    ZipKitDetachThread();
}

void CXINSocketThread::Loop() {
    while (!ending_) {
        pollfd waits[2] = {{requestPipe_[0], POLLIN, 0}, {socket_->GetDescriptor(), POLLIN, 0}};
        // A closed connection leaves the poll set.
        const nfds_t count = socket_->IsOpen() ? 2 : 1;
        // Bytes already received are taken without waiting, after any
        // request that waits.
        const bool ahead = socket_->HasReceivedAhead();
        const int timeout = ahead ? 0 : socket_->IsInsideFrame() ? settings_.timeoutMs : -1;
        const int ready = ::poll(waits, count, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready == 0 && !ahead) {
            // The rest of a begun frame did not come in time.
            socket_->Abandon();
            continue;
        }
        if (waits[0].revents & (POLLIN | POLLHUP)) {
            if (!ReadWord(requestPipe_[0]))
                return;
            Dispatch();
            continue;
        }
        if (count == 2 && (ahead || waits[1].revents))
            socket_->OnReceive();
    }
}

bool CXINSocketThread::Dispatch() {
    const int32_t code = request_;
    if (code == kSocketRequestNone)
        return false;
    ++dispatchDepth_;
    RunRequest(code);
    request_ = kSocketRequestNone;
    --dispatchDepth_;
    if (code != kSocketRequestEnd)
        WriteWord(answerPipe_[1]);
    return true;
}

void CXINSocketThread::RunRequest(int32_t code) {
    switch (code) {
    case kSocketRequestDuplicateKey:
        sessionKeyMade_ = socket_->DuplicateSessionKey();
        return;
    case kSocketRequestCreateKey:
        sessionKeyMade_ = sessionKeyBlobOut_ &&
                          socket_->CreateSessionKey(serverKeyData_, serverKeyLength_, *sessionKeyBlobOut_);
        return;
    case kSocketRequestSend: {
        XiResNode message = outgoing_;
        outgoing_.Reset();
        if (wantReply_) {
            wantReply_ = false;
            incoming_ = socket_->RequestFrom(message, [this] { HandOverPeerRequest(); });
        } else {
            // Nothing waits for this message: a connection lost on the way
            // is found by the next receive, which reports the loss.
            (void)socket_->SendMessage(message);
        }
        return;
    }
    case kSocketRequestDownload:
        fileRequestResult_ = socket_->DownloadFiles(fileRequestName_, fileRequestDirectory_);
        fileRequestName_.Empty();
        fileRequestDirectory_.Empty();
        return;
    case kSocketRequestEnd:
        ending_ = true;
        return;
    case kSocketRequestReceive:
        incoming_ = socket_->ReceiveMessage();
        return;
    case kSocketRequestTakeDeferred:
        incoming_ = socket_->TakeDeferred();
        return;
    case kSocketRequestResetReceive:
        socket_->ResetReceive();
        return;
    case kSocketRequestOption:
        if (!optionValue_.IsEmpty()) {
            socket_->SetOption(optionName_, optionValue_);
            optionValue_.Empty();
        } else {
            optionValue_ = socket_->GetOption(optionName_);
        }
        optionName_.Empty();
        return;
    default:
        return; // answered like any other
    }
}

// The server asked something during a pending request: the GUI thread,
// still blocked in its request, is woken to handle it, and its requests
// meanwhile are served here until it hands control back with request 0.
void CXINSocketThread::HandOverPeerRequest() {
    peerMessageWaiting_ = true;
    WriteWord(answerPipe_[1]);
    for (;;) {
        if (!ReadWord(requestPipe_[0]) || !Dispatch())
            return;
    }
}

void CXINSocketThread::PostRequest(int32_t code) {
    depthSeen_ = dispatchDepth_;
    request_ = code;
    WriteWord(requestPipe_[1]);
    ReadWord(answerPipe_[0]);
}

void CXINSocketThread::ConnectToApplication(const XiString& name, const XiError& errors) {
    struct Steps : ServerConnectSteps {
        CXINSocketThread& thread;
        explicit Steps(CXINSocketThread& t) : thread(t) {}
        bool IsConnected() override { return thread.connected_; }
        void ResetReceive() override {
            if (thread.connected_)
                thread.PostRequest(kSocketRequestResetReceive);
        }
        XiNetworkResource Request(const XiResNode& message) override { return thread.Request(message); }
        bool CreateSessionKey(const uint8_t* key, uint32_t length, std::vector<uint8_t>& blob) override {
            return thread.CreateSessionKey(key, length, blob);
        }
        bool DuplicateSessionKey() override {
            thread.DuplicateSessionKey();
            thread.keyAgreed_ = thread.sessionKeyMade_;
            return thread.sessionKeyMade_;
        }
    } steps(*this);
    ::ConnectToApplication(steps, settings_, name, errors);
}

void CXINSocketThread::SetSocketOption(const XiString& name, const XiString& value) {
    if (!connected_ || value.IsEmpty())
        return;
    optionName_ = name;
    optionValue_ = value;
    PostRequest(kSocketRequestOption);
}

XiString CXINSocketThread::GetSocketOption(const XiString& name) {
    if (!connected_)
        return XiString();
    optionName_ = name;
    optionValue_.Empty();
    PostRequest(kSocketRequestOption);
    XiString value = optionValue_;
    optionValue_.Empty();
    return value;
}

void CXINSocketThread::Send(const XiResNode& message) {
    if (!connected_)
        return;
    wantReply_ = false;
    outgoing_ = message;
    PostRequest(kSocketRequestSend);
}

XiNetworkResource CXINSocketThread::TakeDeferred() {
    if (!connected_)
        return XiNetworkResource();
    PostRequest(kSocketRequestTakeDeferred);
    XiNetworkResource message = incoming_;
    incoming_.Reset();
    return message;
}

XiNetworkResource CXINSocketThread::Receive() {
    XiNetworkResource message = TakeDeferred();
    if (message.IsSet() || !connected_)
        return message;
    PostRequest(kSocketRequestReceive);
    message = incoming_;
    incoming_.Reset();
    if (message.IsEmpty() && socket_->WasReset() && lostHook_) {
        XiString text;
        LookupStringOr(text, kMsgConnectionLost, kTextConnectionLost);
        lostHook_(text);
    }
    return message;
}

XiNetworkResource CXINSocketThread::Request(const XiResNode& message) {
    if (!connected_)
        return XiNetworkResource();
    wantReply_ = true;
    outgoing_ = message;
    PostRequest(kSocketRequestSend);
    while (peerMessageWaiting_) {
        peerMessageWaiting_ = false;
        if (peerHandler_)
            peerHandler_();
        PostRequest(kSocketRequestNone);
    }
    XiNetworkResource answer = incoming_;
    incoming_.Reset();
    return answer;
}

bool CXINSocketThread::CreateSessionKey(const uint8_t* serverKey, uint32_t length,
                                        std::vector<uint8_t>& blob) {
    if (!connected_)
        return false;
    serverKeyData_ = serverKey;
    serverKeyLength_ = length;
    sessionKeyBlobOut_ = &blob;
    sessionKeyMade_ = false;
    PostRequest(kSocketRequestCreateKey);
    sessionKeyBlobOut_ = nullptr;
    serverKeyData_ = nullptr;
    return sessionKeyMade_;
}

void CXINSocketThread::DuplicateSessionKey() {
    if (!connected_)
        return;
    sessionKeyMade_ = false;
    PostRequest(kSocketRequestDuplicateKey);
}

XiString CXINSocketThread::TransferFilePackage(const XiString& name, const XiString& directory) {
    if (!connected_)
        return XiString();
    XinWaitBegin();
    XiString text;
    text.Format("Transferring file package '%s'", name.c_str());
    XinWaitTextSet(text.c_str());
    fileRequestName_ = name;
    fileRequestDirectory_ = directory;
    PostRequest(kSocketRequestDownload);
    XiString result = fileRequestResult_;
    fileRequestResult_.Empty();
    XinWaitEnd();
    return result;
}

void CXINSocketThread::Stop() {
    if (!started_ || stopPosted_)
        return;
    if (!connectAnswered_)
        WaitConnected();
    if (!connected_)
        return; // the thread has ended already
    stopPosted_ = true;
    request_ = kSocketRequestEnd;
    WriteWord(requestPipe_[1]);
}
