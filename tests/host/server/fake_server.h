#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/defs/node.h"
#include "host/server/message_frame.h"

// A scripted application server for the session's tests: it listens on
// 127.0.0.1 at a port the system picks, accepts one connection and runs the
// scenario on its own thread. Its cipher side is written over OpenSSL and
// an RC4 of its own, apart from the client's cipher layer, so that both
// sides must agree on the blob layouts and the key stream.
class FakeServer {
public:
    struct Frame {
        MessageHeader header;
        std::vector<uint8_t> body;  // as sent: before decryption and unzipping
        std::vector<uint8_t> plain; // decrypted (with the agreed key) and unzipped
        bool ok = false;            // a whole frame came
    };

    explicit FakeServer(std::function<void(FakeServer&)> scenario);
    ~FakeServer();

    uint32_t GetPort() const noexcept { return port_; }
    // Waits for the scenario to end.
    void Join();

    // ---- for scenarios ----
    // How long a read waits for the peer (milliseconds, -1 for ever; 10 s
    // unless set).
    void SetReadTimeout(int milliseconds) { readTimeout_ = milliseconds; }
    Frame ReadFrame();
    // Reads a frame and the message it carries (empty when none).
    XiNetworkResource ReadMessage(Frame* frame = nullptr);
    bool SendRaw(const std::vector<uint8_t>& bytes);
    // Frames a message; flags 2 encrypts with the agreed key, 1 zips.
    std::vector<uint8_t> FrameOf(const XiResNode& message, uint32_t sequence, uint32_t replyTo,
                                 uint32_t flags = 0);
    bool Send(const XiResNode& message, uint32_t sequence, uint32_t replyTo, uint32_t flags = 0) {
        return SendRaw(FrameOf(message, sequence, replyTo, flags));
    }
    // The public key blob of a new RSA pair of the given size.
    std::vector<uint8_t> MakeKey(int bits = 2048);
    // Takes the session key out of a simple blob under the pair; false when
    // it does not decrypt.
    bool AcceptSessionKey(const std::vector<uint8_t>& blob);
    void SetKey(const std::vector<uint8_t>& key) { key_ = key; }
    const std::vector<uint8_t>& GetKey() const noexcept { return key_; }
    // Ends the connection with a reset instead of a close.
    void Reset();
    void Close();

    static void Rc4(const std::vector<uint8_t>& key, uint8_t* data, size_t length);

private:
    int listener_ = -1;
    int peer_ = -1;
    uint32_t port_ = 0;
    int readTimeout_ = 10000;
    void* pair_ = nullptr; // EVP_PKEY of the server key
    std::vector<uint8_t> key_;
    std::thread thread_;
};

// Helpers to build messages.
XiResNode MessageWith(std::initializer_list<XiResNode> properties);
XiResNode StringNode(int32_t id, const char* text);
XiResNode BinaryNode(int32_t id, const std::vector<uint8_t>& bytes);
XiResNode CompositeNode(int32_t id, std::initializer_list<XiResNode> children);
XiResNode LongNode(int32_t id, int32_t value);
// The first top-level property's id, -1 for none.
int32_t FirstId(const XiNetworkResource& message);
