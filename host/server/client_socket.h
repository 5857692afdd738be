#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "host/server/encrypted_socket.h"

// The keyword ids that tag the messages of the session, and the properties
// inside them that the session itself reads or writes.
enum ServerMessageTag : int32_t {
    kServerTagName = 4002,               // a name inside a request or an entry
    kServerTagFileList = 4006,           // answer to a file request: its entries
    kServerTagFileName = 4007,           // an entry's file name
    kServerTagFileEntry = 4008,          // one file of an answer
    kServerTagFileContents = 4009,       // an entry's bytes
    kServerTagVersion = 4010,            // the hello's version text
    kServerTagServerFlag = 4020,         // hello answer: the server-controlled flag
    kServerTagResourceRequest = 4500,    // on-demand request by name and time stamp
    kServerTagResourceByName = 4501,     // on-demand request by name
    kServerTagNoData = 4502,             // on-demand request without data
    kServerTagTimeStamp = 4503,          // seconds since 1970
    kServerTagFiles = 4545,              // file request
    kServerTagHello = 4546,              // client hello
    kServerTagOpenApplication = 4547,    // open an application by name
    kServerTagBitmapList = 4548,         // small-bitmap list
    kServerTagListItem = 4549,           // an item of a list
    kServerTagBitmaps = 4550,            // the bitmaps of an answer
    kServerTagResourceList = 4551,       // resource list request
    kServerTagBitmapFlag = 4552,         // first property of 4548
    kServerTagUpdateWanted = 4553,       // hello: an update is wanted
    kServerTagExecutable = 4554,         // hello answer: a new executable
    kServerTagCapability = 4555,         // hello and its answer: a capability
    kServerTagPackage = 4559,            // file package request
    kServerTagServerKey = 4560,          // the server's public key blob
    kServerTagSessionKey = 4561,         // the client's session key as a simple blob
    kServerTagEncryptionAccepted = 4562, // the server accepts the session key
    kServerTagAnswerAsked = 4563,        // the answer to 4712
    kServerTagDatabaseChange = 4573,     // database change signal / window notification
    kServerTagShowAndQuit = 4575,        // a text to show, then the client quits
    kServerTagRowInserted = 4537,
    kServerTagRowDeleted = 4538,
    kServerTagRowUpdated = 4539,
    kServerTagAllRowsDeleted = 4570,
    kServerTagError = 4711,           // the server's error text
    kServerTagAskAnswer = 4712,       // the server asks for an answer
    kServerTagPatch = 4713,           // hello answer: a patch of the executable
    kServerTagCapabilityValue = 4532, // a capability's value; a value of a row
    kServerTagDirectory = 4003,       // a file package's folder
    kServerTagDatabaseName = 4005,    // a database of a row change
    kServerTagTableName = 4511,       // a table of a row change
    kServerTagRow = 4531,             // a row's values (the row before, for an update)
    kServerTagRowAfter = 4540,        // an updated row's new values
    kServerTagResourceType = 4581,    // a resource's type code
    kServerTagServerStamp = 3855,     // the server's time stamp of a resource or bitmap
    kServerTagBitmapData = 3452,      // a bitmap's bytes
};

// Error codes of failed server operations.
inline constexpr int32_t kServerErrorText = 105;     // with the server's error text
inline constexpr int32_t kServerConnectFailed = 106; // the session could not be made

// Message ids of the session and their default texts.
inline constexpr int32_t kMsgEncryptionUnavailable = 3243;
inline constexpr int32_t kMsgConnectionLost = 3246;
inline constexpr int32_t kMsgCannotConnect = 3300;
inline constexpr char kTextEncryptionUnavailable[] = "Encryption is not available on this machine.";
inline constexpr char kTextConnectionLost[] = "Connection to Application Server was lost.  Exiting.";
inline constexpr char kTextCannotConnect[] =
    "Could not connect to application '%s'.  Verify that the application name is correct.";

// The steps of opening an application, as the socket itself or the GUI
// thread through the socket thread runs them.
class ServerConnectSteps {
public:
    virtual ~ServerConnectSteps() = default;
    virtual bool IsConnected() = 0;
    virtual void ResetReceive() = 0;
    virtual XiNetworkResource Request(const XiResNode& message) = 0;
    [[nodiscard]] virtual bool CreateSessionKey(const uint8_t* serverKey, uint32_t length,
                                                std::vector<uint8_t>& blob) = 0;
    virtual bool DuplicateSessionKey() = 0;
};

// Opens the application on the server and agrees the session key (4547,
// 4560, 4561, 4562). Only a key whose digest the settings pin, of 1024 bits
// or more, gets a session key; a server that sends no key is accepted only
// when the settings allow a plain session. Failures go to the receiver: 106
// with 3300, before it 3243 or 105 with the server's text where that is the
// cause.
void ConnectToApplication(ServerConnectSteps& steps, const ServerSessionSettings& settings,
                          const XiString& name, const XiError& errors);

// The session's socket: messages that the server sends on its own are kept
// in order for the GUI thread; the end of the connection and a waiting
// message are told through two hooks (the main frame's 6032 and 6033), the
// end at most once. A server request that arrives during a pending request
// is kept too and handed to the peer-request hook, which lets the GUI thread
// handle it (and answer it) before the pending request goes on.
class CorvelClientSocket : public CorvelEncryptedSocket {
public:
    explicit CorvelClientSocket(const ServerSessionSettings& settings) : CorvelEncryptedSocket(settings) {}
    ~CorvelClientSocket() override = default;

    // The deferred messages first; else the next message received.
    XiNetworkResource ReceiveMessage() override;
    // The oldest deferred message (its sequence is then what the next send
    // answers); empty when none is kept.
    XiNetworkResource TakeDeferred();
    size_t GetDeferredCount() const noexcept { return deferred_.size(); }
    // Request, with peer requests handed to the hook meanwhile.
    XiNetworkResource RequestFrom(const XiResNode& message, const std::function<void()>& handOver);

    // Hooks; unset ones do nothing.
    void SetClosedHook(std::function<void()> hook) { closedHook_ = std::move(hook); }
    void SetMessageHook(std::function<void()> hook) { messageHook_ = std::move(hook); }

    // ConnectToApplication above, run on this socket.
    void ConnectToApplication(const XiString& name, const XiError& errors);

    // Fetches the files of the named file request into directory (made
    // when missing; "\" counts as "/"). Answers the error text, empty on
    // success. Files are written below the directory only: names that are
    // absolute, hold a drive, NUL or a ".." part, or lead through a symbolic
    // link, write nothing. A file is written under a temporary name and
    // renamed when complete.
    XiString DownloadFiles(const XiString& name, const XiString& directory);

protected:
    void OnMessage(const XiNetworkResource& message) override;
    void OnPeerRequest(const XiNetworkResource& message) override;
    void OnClose() override;

private:
    std::deque<XiNetworkResource> deferred_; // kept for the GUI thread, oldest first
    std::function<void()> handOver_;         // of the running RequestFrom
    std::function<void()> closedHook_;       // the connection ended
    std::function<void()> messageHook_;      // a message was kept
};

// A path that the server names, as parts below a folder of ours ("\" and
// "/" both separate; "." parts dropped); false for a path that could reach
// elsewhere (absolute, a drive, NUL, a ".." part) or names nothing.
bool SplitServerPath(const XiString& name, std::vector<std::string>& parts);

// The lower-case hex SHA-256 of a key blob, as the settings name a trusted key.
std::string ServerKeyDigest(const uint8_t* blob, uint32_t length);
