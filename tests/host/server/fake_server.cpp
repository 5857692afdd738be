/*
 * Plays the server side of a session over a real loopback socket, with one thread that accepts a
 * single connection and runs the test's scenario on it. Outgoing messages are serialized, then
 * zipped, then encrypted and put behind a 20-byte header; incoming frames go through the same
 * steps backwards. The cipher key comes from AcceptSessionKey, which needs the RSA pair made by
 * MakeKey, so a scenario calls them in that order before it uses encrypted frames. Socket, key and
 * pair are plain members without a lock, so the test thread and the scenario must take turns using
 * them.
 */
#include "fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "core/blob.h"
#include "core/defs/property_def.h"

namespace {

// Appends the value with its lowest byte first, whatever the machine's byte order: 65537 becomes
// 01 00 01 00.
void Put(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads exactly count bytes, since one recv may return just part of them. The timeout applies to
// each wait, not to the whole read, so a slow peer that keeps sending can take longer. A closed
// connection, an error or a timeout gives false; a count of 0 succeeds at once.
bool ReadAll(int fd, uint8_t* to, size_t count, int timeout) {
    while (count > 0) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, timeout) <= 0)
            return false;
        const ssize_t got = ::recv(fd, to, count, 0);
        if (got <= 0)
            return false;
        to += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

XiResNode Node(int32_t id, XiResPropertyKind kind) {
    return NewMessageProperty(id, kind);
}

} // namespace

XiResNode MessageWith(std::initializer_list<XiResNode> properties) {
    return NewMessage(properties);
}

XiResNode StringNode(int32_t id, const char* text) {
    XiResNode node = Node(id, kXiKindString);
    (void)node->SetValue(XiValue(text));
    return node;
}

XiResNode LongNode(int32_t id, int32_t value) {
    XiResNode node = Node(id, kXiKindLong);
    (void)node->SetValue(XiValue(kXiLiteralType, value));
    return node;
}

XiResNode BinaryNode(int32_t id, const std::vector<uint8_t>& bytes) {
    XiResNode node = Node(id, kXiKindBinary);
    node->SetBinary(XiHandle<XiBlobImp>(new XiBlobImp(static_cast<uint32_t>(bytes.size()), bytes.data())));
    return node;
}

XiResNode CompositeNode(int32_t id, std::initializer_list<XiResNode> children) {
    return NewCompositeProperty(id, children);
}

// Returns -1 for a read that failed as well as for a message without properties, so scenarios can
// compare the result without checking first.
int32_t FirstId(const XiNetworkResource& message) {
    if (message.IsEmpty() || message->GetRoot()->GetChildCount() == 0)
        return -1;
    return message->GetRoot()->ChildAt(0)->GetKeywordId();
}

// Binds and listens before it returns, so a client can connect right away even if the thread has
// not reached accept yet.
FakeServer::FakeServer(std::function<void(FakeServer&)> scenario) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    // Port 0 let the system choose; the number it picked is read back here for GetPort.
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started last, when listener and port are set. The scenario is copied into the thread, so the
    // caller's function object may go away.
    thread_ = std::thread([this, scenario] {
        // If no client connects within ten seconds the scenario is skipped, so that a failed test
        // does not hang in Join.
        pollfd wait{listener_, POLLIN, 0};
        if (::poll(&wait, 1, 10000) <= 0)
            return;
        peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer_ >= 0)
            scenario(*this);
    });
}

FakeServer::~FakeServer() {
    // The thread must end first, because the scenario uses the socket and the key pair released
    // below.
    Join();
    Close();
    if (listener_ >= 0)
        ::close(listener_);
    EVP_PKEY_free(static_cast<EVP_PKEY*>(pair_));
}

void FakeServer::Join() {
    // Lets Join be called again, as the destructor does after a test has joined already.
    if (thread_.joinable())
        thread_.join();
}

void FakeServer::Close() {
    if (peer_ >= 0)
        ::close(peer_);
    // Marks the connection as gone, so later reads and sends fail cleanly and a second Close does
    // nothing.
    peer_ = -1;
}

void FakeServer::Reset() {
    // Lingering switched on with a time of zero makes the close below drop the connection with a
    // reset.
    linger hard{1, 0};
    ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Close();
}

bool FakeServer::SendRaw(const std::vector<uint8_t>& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that
    // would end the test process. A partial send also counts as failure.
    return peer_ >= 0 &&
           ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Encrypts and decrypts alike, since both XOR the same key stream. The state is local, so every
// call starts at the stream's first byte and no frame depends on the one before. The key must not
// be empty, because its length is used as a divisor.
void FakeServer::Rc4(const std::vector<uint8_t>& key, uint8_t* data, size_t length) {
    uint8_t state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<uint8_t>(i);
    // Key schedule: shuffles the 256 values under the key, repeating the key as often as needed.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + key[i % key.size()]) & 255;
        std::swap(state[i], state[j]);
    }
    for (size_t n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 255;
        j = (j + state[i]) & 255;
        std::swap(state[i], state[j]);
        data[n] ^= state[(state[i] + state[j]) & 255];
    }
}

std::vector<uint8_t> FakeServer::FrameOf(const XiResNode& message, uint32_t sequence, uint32_t replyTo,
                                         uint32_t flags) {
    std::vector<uint8_t> body;
    SerializeMessage(message, body);
    // Zipping comes before encrypting, as encrypted bytes hardly compress; ReadFrame undoes the
    // two in reverse order.
    if (flags & kMessageZipped) {
        std::vector<uint8_t> zipped;
        (void)ZipMemory(body.data(), static_cast<uint32_t>(body.size()), zipped);
        body = zipped;
    }
    if (flags & kMessageEncrypted)
        Rc4(key_, body.data(), body.size());
    std::vector<uint8_t> frame;
    // The length is that of the body as sent, after zipping. A 10-byte body gives a 30-byte frame
    // that begins 0A 00 00 00.
    Put(frame, static_cast<uint32_t>(body.size()));
    Put(frame, sequence);
    Put(frame, replyTo);
    Put(frame, flags);
    Put(frame, 0);
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// Each early return leaves ok false, though header and body may already be filled in, so callers
// check ok before they use plain.
FakeServer::Frame FakeServer::ReadFrame() {
    Frame frame;
    uint8_t head[kMessageHeaderSize];
    if (peer_ < 0 || !ReadAll(peer_, head, sizeof head, readTimeout_))
        return frame;
    frame.header = DecodeMessageHeader(head);
    // Refuses a length above 64 MiB (67108864 bytes) before memory is taken for it. The body stays
    // unread, so the next read would not start at a header.
    if (frame.header.length > (64u << 20))
        return frame;
    frame.body.resize(frame.header.length);
    if (!ReadAll(peer_, frame.body.data(), frame.body.size(), readTimeout_))
        return frame;
    // body keeps the bytes as they came, so a scenario can still inspect them after plain is
    // decrypted and unzipped.
    frame.plain = frame.body;
    if (frame.header.flags & kMessageEncrypted)
        Rc4(key_, frame.plain.data(), frame.plain.size());
    if (frame.header.flags & kMessageZipped) {
        std::vector<uint8_t> unzipped;
        if (!UnzipMemory(frame.plain.data(), static_cast<uint32_t>(frame.plain.size()),
                         kDefaultLargestMessage, unzipped))
            return frame;
        frame.plain = unzipped;
    }
    frame.ok = true;
    return frame;
}

XiNetworkResource FakeServer::ReadMessage(Frame* out) {
    Frame frame = ReadFrame();
    XiNetworkResource message;
    if (frame.ok)
        message = ReadMessageBody(frame.plain.data(), static_cast<uint32_t>(frame.plain.size()), XiResScope(),
                                  frame.header);
    // The frame is handed out even when no message came, so that a caller can see what went wrong.
    if (out)
        *out = frame;
    return message;
}

// Replaces any earlier pair, so session keys encrypted for the old one can no longer be accepted.
// The blob is a 20-byte header followed by the modulus: 276 bytes for 2048 bits, 116 for 768.
std::vector<uint8_t> FakeServer::MakeKey(int bits) {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(pair_));
    EVP_PKEY* pair = EVP_RSA_gen(static_cast<unsigned>(bits));
    pair_ = pair;
    BIGNUM* modulus = nullptr;
    EVP_PKEY_get_bn_param(pair, OSSL_PKEY_PARAM_RSA_N, &modulus);
    const size_t bytes = static_cast<size_t>(bits / 8);
    std::vector<uint8_t> blob = {0x06, 0x02, 0x00, 0x00};
    Put(blob, 0xA400);     // key exchange
    Put(blob, 0x31415352); // "RSA1"
    Put(blob, static_cast<uint32_t>(bits));
    Put(blob, 65537);
    std::vector<uint8_t> little(bytes);
    // The blob holds the modulus lowest byte first; padding keeps its length fixed at bits / 8.
    BN_bn2lebinpad(modulus, little.data(), static_cast<int>(bytes));
    BN_free(modulus);
    blob.insert(blob.end(), little.begin(), little.end());
    return blob;
}

bool FakeServer::AcceptSessionKey(const std::vector<uint8_t>& blob) {
    if (blob.size() < 12 || blob[0] != 0x01)
        return false;
    // Reading backwards and stopping 12 short leaves out the header: a 268-byte blob gives 256
    // bytes, highest byte first, as OpenSSL expects.
    std::vector<uint8_t> encrypted(blob.rbegin(), blob.rend() - 12); // the key block, byte-reversed
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(static_cast<EVP_PKEY*>(pair_), nullptr);
    std::vector<uint8_t> key(encrypted.size());
    // Goes in as the buffer's capacity and comes back as the real key length, to which the buffer
    // is cut below.
    size_t size = key.size();
    const bool ok = EVP_PKEY_decrypt_init(context) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_decrypt(context, key.data(), &size, encrypted.data(), encrypted.size()) == 1;
    EVP_PKEY_CTX_free(context);
    // On failure the key agreed before stays in place.
    if (!ok)
        return false;
    key.resize(size);
    key_ = key;
    return true;
}
