#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/defs/node.h"
#include "core/string.h"
#include "host/server/message_frame.h"
#include "xin/services/crypt.h"

// What the installation decides for one server: the limits that bound what a
// peer may make the session wait for or allocate, and whether a session
// without encryption is accepted.
struct ServerSessionSettings {
    uint32_t largestMessage = kDefaultLargestMessage; // body or unzipped body, bytes
    int32_t timeoutMs = 120000;                       // longest wait for an answer or a begun frame
    bool allowPlainSession = false;                   // a server that sends no key is accepted
    std::string trustedKeyDigest;                     // SHA-256 of the server's key blob, lower-case hex
    std::string trustedPublisher;                     // PEM file of the publisher of updates; empty: none
};

// One TCP connection to an application server carrying messages: node trees
// serialised, zipped when that pays (option "ZipResources"), encrypted with
// the session key once option "Encrypt" is on, framed and sent; frames
// gathered from the stream, undone in reverse and read back. Sends are
// numbered by one process-wide counter; every send carries in replyTo the
// sequence of the message popped last (or kMessageNoReply when the last look
// found none), and Request waits for the answer to its own number while the
// peer's requests in between go to OnPeerRequest.
//
// Nothing the peer sends is trusted: a header with unknown flag bits or a
// length above the largest message closes the connection before anything is
// allocated; a body that cannot be decrypted, unzipped or read is dropped;
// once the session key is in use, a frame without encryption is dropped. A
// wait for an answer or for the rest of a begun frame ends after the time-out
// and closes the connection, as a loss does; OnClose is then called once.
//
// One thread makes every call (the session's socket thread).
class CorvelEncryptedSocket {
public:
    explicit CorvelEncryptedSocket(const ServerSessionSettings& settings);
    virtual ~CorvelEncryptedSocket();

    CorvelEncryptedSocket(const CorvelEncryptedSocket&) = delete;
    CorvelEncryptedSocket& operator=(const CorvelEncryptedSocket&) = delete;

    // Connects to host and port (TCP keep-alive on); false when it cannot.
    [[nodiscard]] bool Connect(const std::string& host, uint32_t port);
    // Takes over a connected socket (closed by this object).
    void Adopt(int fd);
    bool IsOpen() const noexcept { return fd_ >= 0; }
    int GetDescriptor() const noexcept { return fd_; }

    // Sends one message; false when nothing could be sent (encryption wanted
    // and impossible, or the connection is gone).
    [[nodiscard]] bool SendMessage(const XiResNode& message);
    // The same with replyTo kMessageNoReply, leaving the pending replyTo.
    [[nodiscard]] bool SendUnsolicited(const XiResNode& message);
    // One receive step; false on a loss, a time-out or a dropped frame.
    bool ReceiveFrame();
    // The waiting message (then none waits), setting the next replyTo.
    XiNetworkResource PopMessage();
    // Steps until a message waits or a step fails, then pops.
    virtual XiNetworkResource ReceiveMessage();
    // Sends and waits for the answer; empty on any failure.
    XiNetworkResource Request(const XiResNode& message);
    // Data arrived outside a request: one step, and a message that came out
    // goes to OnMessage.
    void OnReceive();
    // The receiver expects a header next; a partly received frame is dropped.
    void ResetReceive();
    // Gives the connection up as lost (a begun frame that stalls).
    void Abandon() { Lost(); }

    // Makes the send key from the session key; from then on a frame that is
    // not encrypted is dropped. False when the keys cannot be made.
    bool DuplicateSessionKey();
    // Loads the cipher, makes an RC4 session key and exports it under the
    // server's public key blob as a simple blob. False for a key that cannot
    // be imported or is shorter than 1024 bits.
    [[nodiscard]] bool CreateSessionKey(const uint8_t* serverKey, uint32_t length,
                                        std::vector<uint8_t>& blob);

    XiString GetOption(const XiString& name) const;
    void SetOption(const XiString& name, const XiString& value);
    void SetDefinitions(const XiResScope& definitions) { definitions_ = definitions; }
    const ServerSessionSettings& GetSettings() const noexcept { return settings_; }
    // The sequence of the last message this socket sent.
    uint32_t GetLastSequence() const noexcept { return lastSequence_; }
    // True after the connection was reset by the peer (ECONNRESET).
    bool WasReset() const noexcept { return reset_; }
    // True while the receiver is inside a frame, or holds bytes of the next.
    bool IsInsideFrame() const noexcept { return !expectingHeader_ || pieceFill_ > 0 || HasReceivedAhead(); }
    // Bytes came in with the last receive beyond the piece it was for: the
    // next receive steps take them without waiting for the connection.
    bool HasReceivedAhead() const noexcept { return aheadStart_ < aheadEnd_; }

    // Sends every byte; false on an error.
    [[nodiscard]] bool SendAll(const uint8_t* bytes, size_t length);

protected:
    // A message arrived outside a request.
    virtual void OnMessage(const XiNetworkResource& message) = 0;
    // A message arrived during Request that answers no waiting request.
    virtual void OnPeerRequest(const XiNetworkResource& message) = 0;
    // The connection ended (loss, reset, time-out, untrustworthy header).
    virtual void OnClose() {}

    void SetReplyToNext(uint32_t value) noexcept { replyToNext_ = value; }
    uint32_t GetReplyToNext() const noexcept { return replyToNext_; }

private:
    bool Send(const XiResNode& message, uint32_t replyTo);
    // The option is set to a text that is not empty (looked up on every send).
    bool IsOptionOn(std::string_view name) const;
    // Closes the connection and tells OnClose, once.
    void Lost();
    // The body of the frame in frameHeader_ is complete: undo and read it.
    bool FinishBody();
    // Waits for data or the time-out; false (and Lost) on the time-out.
    bool WaitReadable();
    // Drops the bytes received ahead, cleansed.
    void DropReceivedAhead() noexcept;
    // Cleanses the bytes of the body being collected that have come in.
    void WipeReceivedBody() noexcept;

    // A header, and with it a small body and what follows, comes in one
    // receive: a round trip then reads once instead of twice.
    static constexpr uint32_t kReceiveAhead = 16u << 10;

    ServerSessionSettings settings_;
    int fd_ = -1;                                   // the connection, -1 once closed
    bool closeTold_ = false;                        // OnClose has been called
    bool receiveTimeoutSet_ = false;                // the system bounds each receive by the time-out
    bool reset_ = false;                            // the peer reset the connection
    XinCryptContext provider_;                      // the session's cipher context
    XinCryptKey sendKey_;                           // encrypts outgoing bodies
    XinCryptKey sessionKey_;                        // decrypts incoming bodies
    int32_t cryptLoads_ = 0;                        // loads of the cipher library to undo
    bool encryptionAccepted_ = false;               // the key exchange has ended: frames must be encrypted
    XiResScope definitions_;                        // handed to the reader of each message
    bool expectingHeader_ = true;                   // collecting a header, else a body
    uint32_t pieceLength_ = kMessageHeaderSize;     // bytes of the piece being collected
    uint8_t headerBuffer_[kMessageHeaderSize] = {}; // the header being collected
    MessageBytes pieceBuffer_;                      // the body being collected
    std::vector<uint8_t> ahead_;                    // bytes received ahead of the piece being collected
    uint32_t aheadStart_ = 0;                       // the first of them not yet taken
    uint32_t aheadEnd_ = 0;                         // the end of those received
    uint32_t pieceFill_ = 0;                        // bytes of it collected
    uint32_t replyToNext_ = 0;                      // replyTo of the next send
    uint32_t lastSequence_ = 0;                     // sequence of the last send
    MessageHeader frameHeader_;                     // the frame whose body is collected
    XiNetworkResource received_;                    // the message waiting to be popped
    std::map<uint32_t, XiNetworkResource> pendingReplies_; // answers for outer requests
    std::map<std::string, XiString, std::less<>> options_; // session options; absent reads empty
};

// The modulus length in bits of a public key blob; 0 when it is none.
uint32_t ServerKeyBits(const uint8_t* blob, uint32_t length);
// Keys shorter than this are never trusted.
inline constexpr uint32_t kMinimumServerKeyBits = 1024;

namespace server_test {
// Starts the process-wide sequence counter again at 0.
void ResetSequence();
} // namespace server_test
