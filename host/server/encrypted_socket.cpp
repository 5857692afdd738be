#include "host/server/encrypted_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/os/crypto_calls.h"
#include "xin/xin.h"

namespace {

// The process-wide numbering of sent messages; the first carries 1.
std::atomic<uint32_t> g_sequence{0};

// Receive blocks up to this size are kept for the next frame.
constexpr size_t kKeptReceiveBlock = 64u << 10;

constexpr uint8_t kPublicKeyBlob = 0x06;
constexpr uint32_t kRsaMagic = 0x31415352; // "RSA1"

uint32_t Word(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

} // namespace

// The blob header (8 bytes), then "RSA1" and the bits.
uint32_t ServerKeyBits(const uint8_t* blob, uint32_t length) {
    if (!blob || length < 20 || blob[0] != kPublicKeyBlob || Word(blob + 8) != kRsaMagic)
        return 0;
    return Word(blob + 12);
}

namespace server_test {
void ResetSequence() {
    g_sequence = 0;
}
} // namespace server_test

CorvelEncryptedSocket::CorvelEncryptedSocket(const ServerSessionSettings& settings) : settings_(settings) {
    ResetReceive();
}

CorvelEncryptedSocket::~CorvelEncryptedSocket() {
    if (fd_ >= 0)
        ::close(fd_);
    if (cryptLoads_ > 0) {
        XinCryptKeyDestroy(&sendKey_);
        XinCryptKeyDestroy(&sessionKey_);
        XinCryptContextRelease(&provider_);
    }
    for (; cryptLoads_ > 0; --cryptLoads_)
        XinCryptUnload();
    WipeReceivedBody();
    DropReceivedAhead();
}

bool CorvelEncryptedSocket::Connect(const std::string& host, uint32_t port) {
    if (host.empty() || port == 0 || port > 65535)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
        return false;
    int fd = -1;
    for (addrinfo* at = found; at && fd < 0; at = at->ai_next) {
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd >= 0 && ::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return false;
    Adopt(fd);
    return true;
}

void CorvelEncryptedSocket::Adopt(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    DropReceivedAhead();
    closeTold_ = false;
    reset_ = false;
    // A server that vanishes without a word is noticed by the system.
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The time-out bounds each receive in the system itself, which spares a
    // poll before every read (two calls more on each round trip).
    if (settings_.timeoutMs > 0) {
        timeval wait{};
        wait.tv_sec = settings_.timeoutMs / 1000;
        wait.tv_usec = static_cast<suseconds_t>(settings_.timeoutMs % 1000) * 1000;
        receiveTimeoutSet_ = ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0;
    } else {
        receiveTimeoutSet_ = false;
    }
    ResetReceive();
}

void CorvelEncryptedSocket::Lost() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    DropReceivedAhead();
    ResetReceive();
    if (closeTold_)
        return;
    closeTold_ = true;
    OnClose();
}

XiString CorvelEncryptedSocket::GetOption(const XiString& name) const {
    auto it = options_.find(name.c_str());
    return it == options_.end() ? XiString() : it->second;
}

bool CorvelEncryptedSocket::IsOptionOn(std::string_view name) const {
    auto it = options_.find(name);
    return it != options_.end() && !it->second.IsEmpty();
}

void CorvelEncryptedSocket::SetOption(const XiString& name, const XiString& value) {
    options_[name.c_str()] = value;
}

bool CorvelEncryptedSocket::SendAll(const uint8_t* bytes, size_t length) {
    while (length > 0) {
        if (fd_ < 0)
            return false;
        const ssize_t sent = ::send(fd_, bytes, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool CorvelEncryptedSocket::SendMessage(const XiResNode& message) {
    const uint32_t replyTo = replyToNext_;
    replyToNext_ = 0;
    return Send(message, replyTo);
}

bool CorvelEncryptedSocket::SendUnsolicited(const XiResNode& message) {
    return Send(message, kMessageNoReply);
}

bool CorvelEncryptedSocket::Send(const XiResNode& message, uint32_t replyTo) {
    // The frame is built in one buffer: header room first, then the body.
    std::vector<uint8_t> frame;
    // Room for a typical request up front: growing byte by byte from the
    // header would move it several times on every send.
    frame.reserve(512);
    frame.resize(kMessageHeaderSize);
    SerializeMessage(message, frame);
    MessageHeader header;
    uint32_t length = static_cast<uint32_t>(frame.size() - kMessageHeaderSize);
    if (length > kMessageZipThreshold && IsOptionOn("ZipResources")) {
        std::vector<uint8_t> zipped;
        if (ZipMemory(frame.data() + kMessageHeaderSize, length, zipped) && zipped.size() < length) {
            frame.resize(kMessageHeaderSize);
            frame.insert(frame.end(), zipped.begin(), zipped.end());
            length = static_cast<uint32_t>(zipped.size());
            header.flags |= kMessageZipped;
        }
    }
    if (IsOptionOn("Encrypt")) {
        // Sending in the clear what should be encrypted is worse than not
        // sending: the request then answers empty.
        uint32_t needed = length;
        if (!XinCryptKeyIsValid(&sendKey_) || !XinCryptEncrypt(&sendKey_, nullptr, &needed, 0))
            return false;
        frame.resize(kMessageHeaderSize + std::max(needed, length));
        uint32_t done = length;
        if (!XinCryptEncrypt(&sendKey_, frame.data() + kMessageHeaderSize, &done,
                             static_cast<uint32_t>(frame.size() - kMessageHeaderSize)))
            return false;
        length = done;
        frame.resize(kMessageHeaderSize + length);
        header.flags |= kMessageEncrypted;
    }
    header.length = length;
    header.sequence = ++g_sequence;
    header.replyTo = replyTo;
    lastSequence_ = header.sequence;
    EncodeMessageHeader(header, frame.data());
    if (fd_ < 0)
        return false;
    // A failed send shows as the failing receive that follows.
    (void)SendAll(frame.data(), frame.size());
    return true;
}

void CorvelEncryptedSocket::WipeReceivedBody() noexcept {
    // Only what came in: the block of a body is as large as its header
    // claims, and cleansing the part never written would cost all of its
    // pages for a frame that stalled early.
    if (!expectingHeader_)
        plat::WipeSecret(pieceBuffer_.data(), std::min<size_t>(pieceFill_, pieceBuffer_.size()));
}

void CorvelEncryptedSocket::ResetReceive() {
    // A body given up part way may be clear text.
    WipeReceivedBody();
    expectingHeader_ = true;
    pieceLength_ = kMessageHeaderSize;
    if (pieceBuffer_.capacity() > kKeptReceiveBlock)
        MessageBytes().swap(pieceBuffer_);
    pieceBuffer_.clear();
    pieceFill_ = 0;
}

bool CorvelEncryptedSocket::WaitReadable() {
    pollfd wait{fd_, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&wait, 1, settings_.timeoutMs);
        if (ready > 0)
            return true;
        if (ready < 0 && errno == EINTR)
            continue;
        // A silent server: the connection is given up as lost.
        Lost();
        return false;
    }
}

void CorvelEncryptedSocket::DropReceivedAhead() noexcept {
    // In a plain session these are clear text.
    plat::WipeSecret(ahead_.data(), aheadEnd_);
    aheadStart_ = aheadEnd_ = 0;
}

bool CorvelEncryptedSocket::ReceiveFrame() {
    if (fd_ < 0)
        return false;
    uint8_t* piece = expectingHeader_ ? headerBuffer_ : pieceBuffer_.data();
    const uint32_t wanted = pieceLength_ - pieceFill_;
    const uint32_t before = pieceFill_; // of the body, for the progress shown
    if (!HasReceivedAhead()) {
        if (!receiveTimeoutSet_ && !WaitReadable())
            return false;
        // A large piece is received in place; a small one through the
        // buffer, which then also takes what follows it.
        const bool through = wanted < kReceiveAhead;
        if (through && ahead_.empty())
            ahead_.resize(kReceiveAhead);
        const ssize_t got = through ? ::recv(fd_, ahead_.data(), kReceiveAhead, 0)
                                    : ::recv(fd_, piece + pieceFill_, wanted, 0);
        if (got < 0 && errno == EINTR)
            return true;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A silent server: the connection is given up as lost.
            Lost();
            return false;
        }
        if (got <= 0) {
            // A peer that has closed gives 0 bytes: the end, not a retry.
            reset_ = got < 0 && errno == ECONNRESET;
            Lost();
            return false;
        }
        if (through)
            aheadEnd_ = static_cast<uint32_t>(got);
        else
            pieceFill_ += static_cast<uint32_t>(got);
    }
    if (HasReceivedAhead()) {
        const uint32_t taken = std::min(wanted, aheadEnd_ - aheadStart_);
        if (taken > 0)
            std::memcpy(piece + pieceFill_, ahead_.data() + aheadStart_, taken);
        aheadStart_ += taken;
        pieceFill_ += taken;
        if (!HasReceivedAhead())
            DropReceivedAhead();
    }
    if (pieceFill_ < pieceLength_) {
        // A body that takes several reads: the wait dialog shows how far it got.
        if (!expectingHeader_)
            XinWaitSetProgress(static_cast<int32_t>(before), static_cast<int32_t>(pieceLength_));
        return true;
    }
    if (!expectingHeader_)
        return FinishBody();

    frameHeader_ = DecodeMessageHeader(headerBuffer_);
    if ((frameHeader_.flags & ~kMessageKnownFlags) != 0 || frameHeader_.length > settings_.largestMessage) {
        // The header cannot be trusted, and nothing after it can be framed.
        Lost();
        return false;
    }
    expectingHeader_ = false;
    pieceLength_ = frameHeader_.length;
    // Every byte is received before the body is read.
    pieceBuffer_.resize(pieceLength_);
    pieceFill_ = 0;
    if (pieceLength_ == 0)
        return FinishBody();
    return true;
}

bool CorvelEncryptedSocket::FinishBody() {
    MessageBytes body;
    body.swap(pieceBuffer_);
    const MessageHeader header = frameHeader_;
    ResetReceive();
    // A small body's block serves the next frame, cleansed: a round trip then
    // allocates nothing for its frames.
    const auto keep = [this](MessageBytes& block) {
        if (block.capacity() <= kKeptReceiveBlock) {
            block.clear();
            pieceBuffer_.swap(block);
        }
    };

    bool good = true;
    uint32_t length = static_cast<uint32_t>(body.size());
    if (header.flags & kMessageEncrypted)
        good = XinCryptKeyIsValid(&sessionKey_) && XinCryptDecrypt(&sessionKey_, body.data(), &length) &&
               length <= body.size();
    else if (encryptionAccepted_)
        good = false; // once the key is agreed, clear text is not accepted
    MessageBytes unzipped;
    if (good && (header.flags & kMessageZipped)) {
        good = UnzipMemory(body.data(), length, settings_.largestMessage, unzipped);
        if (good) {
            plat::WipeSecret(body.data(), body.size());
            body.swap(unzipped);
            length = static_cast<uint32_t>(body.size());
        }
    }
    XiNetworkResource message;
    if (good)
        message = ReadMessageBody(body, length, definitions_, header);
    plat::WipeSecret(body.data(), body.size());
    keep(body);
    if (message.IsEmpty())
        return false;
    received_ = message;
    return true;
}

XiNetworkResource CorvelEncryptedSocket::PopMessage() {
    XiNetworkResource message;
    message = received_;
    received_.Reset();
    replyToNext_ = message.IsSet() ? message->GetSequence() : kMessageNoReply;
    return message;
}

XiNetworkResource CorvelEncryptedSocket::ReceiveMessage() {
    while (received_.IsEmpty()) {
        if (!ReceiveFrame())
            break;
    }
    return PopMessage();
}

void CorvelEncryptedSocket::OnReceive() {
    ReceiveFrame();
    XiNetworkResource message = PopMessage();
    if (message.IsSet())
        OnMessage(message);
}

XiNetworkResource CorvelEncryptedSocket::Request(const XiResNode& message) {
    if (!SendMessage(message))
        return XiNetworkResource();
    const uint32_t own = lastSequence_;
    for (;;) {
        XiNetworkResource answer = CorvelEncryptedSocket::ReceiveMessage();
        if (answer.IsEmpty())
            return answer;
        if (answer->GetReplyTo() == own)
            return answer;
        auto outer = pendingReplies_.find(answer->GetReplyTo());
        if (outer != pendingReplies_.end()) {
            outer->second = answer;
            continue;
        }
        // The peer's own request: handled, and the answer to this request
        // may have come in while it was.
        pendingReplies_[own] = XiNetworkResource();
        OnPeerRequest(answer);
        XiNetworkResource stored = pendingReplies_[own];
        pendingReplies_.erase(own);
        if (stored.IsSet())
            return stored;
    }
}

bool CorvelEncryptedSocket::CreateSessionKey(const uint8_t* serverKey, uint32_t length,
                                             std::vector<uint8_t>& blob) {
    blob.clear();
    if (ServerKeyBits(serverKey, length) < kMinimumServerKeyBits)
        return false;
    if (!XinCryptLoad())
        return false;
    ++cryptLoads_;
    if (provider_.handle == 0 && !XinCryptContextAcquire(&provider_))
        return false;
    XinCryptKey server;
    if (!XinCryptKeyImport(&provider_, serverKey, length, &server))
        return false;
    bool ok = XinCryptKeyGenerate(&provider_, XIN_CRYPT_KEY_SESSION, 1, &sessionKey_) != 0;
    uint32_t size = 0;
    ok = ok && XinCryptKeyExport(&sessionKey_, &server, XIN_CRYPT_BLOB_SIMPLE, nullptr, &size);
    if (ok) {
        blob.resize(size);
        ok = XinCryptKeyExport(&sessionKey_, &server, XIN_CRYPT_BLOB_SIMPLE, blob.data(), &size) != 0;
        if (!ok)
            blob.clear();
    }
    XinCryptKeyDestroy(&server);
    return ok;
}

bool CorvelEncryptedSocket::DuplicateSessionKey() {
    if (!XinCryptKeyIsValid(&sendKey_)) {
        if (!XinCryptKeyIsValid(&sessionKey_))
            return false;
        XinCryptKey exchange;
        if (!XinCryptKeyGenerate(&provider_, XIN_CRYPT_KEY_EXCHANGE, 0, &exchange))
            return false;
        uint32_t size = 0;
        bool ok = XinCryptKeyExport(&sessionKey_, &exchange, XIN_CRYPT_BLOB_SIMPLE, nullptr, &size) != 0;
        std::vector<uint8_t> blob(size);
        ok = ok && XinCryptKeyExport(&sessionKey_, &exchange, XIN_CRYPT_BLOB_SIMPLE, blob.data(), &size) &&
             XinCryptKeyImport(&provider_, blob.data(), size, &sendKey_);
        plat::WipeSecret(blob.data(), blob.size());
        XinCryptKeyDestroy(&exchange);
        if (!ok)
            return false;
    }
    encryptionAccepted_ = true;
    return true;
}
