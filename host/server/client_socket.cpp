#include "host/server/client_socket.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/blob.h"
#include "core/defs/property_def.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "platform/os/crypto_calls.h"
#include "platform/os/raw_file.h"

namespace {

XiResNode Property(int32_t id, XiResPropertyKind kind) {
    return NewMessageProperty(id, kind);
}

XiResNode StringProperty(int32_t id, const XiString& text) {
    return NewTextProperty(id, text);
}

XiString TextOf(const XiResNodeImp* node) {
    return node->GetValue().IsSet() ? node->GetValue().AsString() : XiString();
}

// Walks the file entries of an answer's file lists. An error node ends the
// walk with its text, and so does a visit that answers a text.
template <typename Visit> std::optional<XiString> WalkFileEntries(const XiResNode& root, Visit visit) {
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        const XiResNodeImp* list = root->ChildAt(i);
        if (list->GetKeywordId() == kServerTagError)
            return TextOf(list);
        if (list->GetKeywordId() != kServerTagFileList)
            continue;
        for (int32_t j = 0; j < list->GetChildCount(); ++j) {
            const XiResNodeImp* entry = list->ChildAt(j);
            if (entry->GetKeywordId() == kServerTagError)
                return TextOf(entry);
            if (entry->GetKeywordId() != kServerTagFileEntry)
                continue;
            if (std::optional<XiString> stop = visit(entry))
                return stop;
        }
    }
    return std::nullopt;
}

void ReportCannotConnect(const XiError& errors, const XiString& name) {
    XiString message;
    LookupStringOr(message, kMsgCannotConnect, kTextCannotConnect, name);
    if (errors.IsSet())
        errors->Report(kServerConnectFailed, message);
}

} // namespace

bool SplitServerPath(const XiString& name, std::vector<std::string>& parts) {
    parts.clear();
    const int32_t length = name.GetLength();
    const char* text = name.c_str();
    if (length == 0 || text[0] == '/' || text[0] == '\\' || (length >= 2 && text[1] == ':'))
        return false;
    std::string part;
    for (int32_t i = 0; i <= length; ++i) {
        const char c = i < length ? text[i] : '/';
        if (i < length && c == '\0')
            return false;
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    return !parts.empty();
}

namespace {

struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// The folder that holds the file's last part, opened below base without
// following links; made when create is set. -1 when it cannot be had (a
// base of -1 included); throughLink then tells whether the part it
// stopped at is a symbolic link.
int OpenFolderOf(int base, const std::vector<std::string>& parts, bool create, bool* throughLink = nullptr) {
    int current = base >= 0 ? ::dup(base) : -1;
    for (size_t i = 0; i + 1 < parts.size() && current >= 0; ++i) {
        if (create)
            ::mkdirat(current, parts[i].c_str(), 0777);
        const int next = ::openat(current, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        if (next < 0 && throughLink)
            *throughLink = ::fstatat(current, parts[i].c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISLNK(status.st_mode);
        ::close(current);
        current = next;
    }
    return current;
}

// Makes every folder of the directory path, "\" and "/" both separating.
void MakeDirectories(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0777);
    }
}

} // namespace

std::string ServerKeyDigest(const uint8_t* blob, uint32_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!plat::LoadCrypto())
        return std::string(); // no digest, as when the digest itself fails
    if (!plat::Crypto().EVP_Digest(blob, length, digest, &size, plat::Crypto().EVP_sha256(), nullptr))
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

XiNetworkResource CorvelClientSocket::TakeDeferred() {
    if (deferred_.empty())
        return XiNetworkResource();
    XiNetworkResource message = deferred_.front();
    deferred_.pop_front();
    SetReplyToNext(message->GetSequence());
    return message;
}

XiNetworkResource CorvelClientSocket::ReceiveMessage() {
    XiNetworkResource message = TakeDeferred();
    if (message.IsSet())
        return message;
    return CorvelEncryptedSocket::ReceiveMessage();
}

XiNetworkResource CorvelClientSocket::RequestFrom(const XiResNode& message,
                                                  const std::function<void()>& handOver) {
    std::function<void()> outer = handOver_;
    handOver_ = handOver;
    XiNetworkResource answer = Request(message);
    handOver_ = outer;
    return answer;
}

void CorvelClientSocket::OnMessage(const XiNetworkResource& message) {
    deferred_.push_back(message);
    if (messageHook_)
        messageHook_();
}

void CorvelClientSocket::OnPeerRequest(const XiNetworkResource& message) {
    const uint32_t pending = GetReplyToNext();
    SetReplyToNext(message->GetSequence());
    deferred_.push_back(message);
    // The handler may run further requests, which replace handOver_ while
    // this one runs: it is called through a copy.
    const std::function<void()> handOver = handOver_;
    if (handOver)
        handOver();
    SetReplyToNext(pending);
}

void CorvelClientSocket::OnClose() {
    if (closedHook_)
        closedHook_();
}

void ConnectToApplication(ServerConnectSteps& steps, const ServerSessionSettings& settings,
                          const XiString& name, const XiError& errors) {
    steps.ResetReceive();
    if (!steps.IsConnected())
        return ReportCannotConnect(errors, name);
    XiResNode open = NewMessageRoot();
    open->AddChild(StringProperty(kServerTagOpenApplication, name), kXiLinkParent);
    XiNetworkResource answer = steps.Request(open);
    if (answer.IsEmpty())
        return ReportCannotConnect(errors, name);

    bool keyAgreed = false;
    const XiResNode& root = answer->GetRoot();
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        const XiResNodeImp* property = root->ChildAt(i);
        if (property->GetKeywordId() == kServerTagError)
            return ReportCannotConnect(errors, name);
        if (property->GetKeywordId() != kServerTagServerKey || property->GetKind() != kXiKindBinary)
            continue;
        const XiHandle<XiBlobImp>& key = property->GetBlob();
        const uint8_t* bytes = key.IsSet() ? static_cast<const uint8_t*>(key->GetData()) : nullptr;
        const uint32_t size = key.IsSet() ? key->GetSize() : 0;
        const std::string digest = bytes ? ServerKeyDigest(bytes, size) : std::string();
        if (digest.empty() || digest != settings.trustedKeyDigest ||
            ServerKeyBits(bytes, size) < kMinimumServerKeyBits) {
            // Only the digest is told; it is what the settings would name.
            std::fprintf(stderr, "qncorvel: the application server's key %s is not trusted\n",
                         digest.c_str());
            return ReportCannotConnect(errors, name);
        }
        std::vector<uint8_t> blob;
        if (!steps.CreateSessionKey(bytes, size, blob)) {
            XiString message;
            LookupStringOr(message, kMsgEncryptionUnavailable, kTextEncryptionUnavailable);
            if (errors.IsSet())
                errors->Report(kServerConnectFailed, message);
            return ReportCannotConnect(errors, name);
        }
        XiResNode offer = NewMessageRoot();
        XiResNode sessionKey = Property(kServerTagSessionKey, kXiKindBinary);
        sessionKey->SetBinary(
            XiHandle<XiBlobImp>(new XiBlobImp(static_cast<uint32_t>(blob.size()), blob.data())));
        plat::WipeSecret(blob.data(), blob.size());
        offer->AddChild(sessionKey, kXiLinkParent);
        XiNetworkResource accepted = steps.Request(offer);
        const XiResNodeImp* first = accepted.IsSet() && accepted->GetRoot()->GetChildCount() > 0
                                        ? accepted->GetRoot()->ChildAt(0)
                                        : nullptr;
        if (first && first->GetKeywordId() == kServerTagEncryptionAccepted && steps.DuplicateSessionKey()) {
            keyAgreed = true;
            continue;
        }
        if (first && first->GetKeywordId() == kServerTagError && errors.IsSet())
            errors->Report(kServerErrorText, TextOf(first));
        return ReportCannotConnect(errors, name);
    }
    // A server that offers no key would leave the session in the clear.
    if (!keyAgreed && !settings.allowPlainSession)
        ReportCannotConnect(errors, name);
}

void CorvelClientSocket::ConnectToApplication(const XiString& name, const XiError& errors) {
    struct Steps : ServerConnectSteps {
        CorvelClientSocket& socket;
        explicit Steps(CorvelClientSocket& s) : socket(s) {}
        bool IsConnected() override { return socket.IsOpen(); }
        void ResetReceive() override { socket.ResetReceive(); }
        XiNetworkResource Request(const XiResNode& message) override { return socket.Request(message); }
        bool CreateSessionKey(const uint8_t* key, uint32_t length, std::vector<uint8_t>& blob) override {
            return socket.CreateSessionKey(key, length, blob);
        }
        bool DuplicateSessionKey() override { return socket.DuplicateSessionKey(); }
    } steps(*this);
    ::ConnectToApplication(steps, GetSettings(), name, errors);
}

namespace {

// Adds the entry's file to the second file request when the server's copy is
// newer than ours (or ours is missing); an unsafe name asks for nothing.
void AskForNewerFile(const XiResNodeImp* entry, int base, std::vector<std::string>& parts, XiResNode& fetch,
                     bool& wanted) {
    XiString fileName;
    int64_t stamp = 0;
    for (int32_t k = 0; k < entry->GetChildCount(); ++k) {
        const XiResNodeImp* field = entry->ChildAt(k);
        if (field->GetKeywordId() == kServerTagFileName)
            fileName = TextOf(field);
        else if (field->GetKeywordId() == kServerTagTimeStamp && field->GetValue().IsSet())
            stamp = static_cast<uint32_t>(field->GetValue().AsLong());
    }
    if (!SplitServerPath(fileName, parts))
        return;
    // A folder we cannot open holds no copy: the file is asked for, and its
    // store reports what stops it.
    Descriptor holder(OpenFolderOf(base, parts, false));
    struct stat status {};
    const bool exists =
        holder.fd >= 0 && ::fstatat(holder.fd, parts.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && stamp <= status.st_mtime)
        return;
    fetch->AddChild(StringProperty(kServerTagFileName, fileName), kXiLinkParent);
    wanted = true;
}

// Stores the entry's file under the base folder: written beside it under
// a temporary name, synced, then renamed over the old copy, so that a
// failed download leaves the old file whole. The message when it failed,
// a folder that cannot be made or opened included; an unsafe name or a path
// through a link stores nothing and is no failure.
std::optional<XiString> StoreDownloadedFile(const XiResNodeImp* entry, int base, const std::string& folder,
                                            std::vector<std::string>& parts) {
    XiString fileName;
    XiHandle<XiBlobImp> contents;
    for (int32_t k = 0; k < entry->GetChildCount(); ++k) {
        const XiResNodeImp* field = entry->ChildAt(k);
        if (field->GetKeywordId() == kServerTagFileName)
            fileName = TextOf(field);
        else if (field->GetKeywordId() == kServerTagFileContents && field->GetKind() == kXiKindBinary)
            contents = field->GetBlob();
    }
    if (!SplitServerPath(fileName, parts))
        return std::nullopt;
    bool throughLink = false;
    Descriptor holder(OpenFolderOf(base, parts, true, &throughLink));
    if (holder.fd < 0 && throughLink)
        return std::nullopt; // a part of the path is no folder of ours
    const std::string temporary = "." + parts.back() + ".part";
    Descriptor out(
        ::openat(holder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    const uint8_t* bytes = contents.IsSet() ? static_cast<const uint8_t*>(contents->GetData()) : nullptr;
    const size_t size = contents.IsSet() ? contents->GetSize() : 0;
    const bool ok = out.fd >= 0 && plat::RawWriteAll(out.fd, bytes, size) && ::fsync(out.fd) == 0 &&
                    ::renameat(holder.fd, temporary.c_str(), holder.fd, parts.back().c_str()) == 0;
    if (ok)
        return std::nullopt;
    if (out.fd >= 0)
        ::unlinkat(holder.fd, temporary.c_str(), 0);
    XiString message;
    const std::string path = folder + fileName.c_str();
    LookupStringOr(message, kXiMsgCannotWriteFile, "Cannot open file %s.", path.c_str());
    return message;
}

} // namespace

XiString CorvelClientSocket::DownloadFiles(const XiString& name, const XiString& directory) {
    std::string folder(directory.c_str(), static_cast<size_t>(directory.GetLength()));
    for (char& c : folder) {
        if (c == '\\')
            c = '/';
    }
    if (!folder.empty())
        MakeDirectories(folder);
    Descriptor base(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.empty() && folder.back() != '/')
        folder += '/';

    // Both requests are a file request holding the request's name; the
    // second also names each file it wants.
    XiNetworkResource answer =
        Request(NewMessage({NewCompositeProperty(kServerTagFiles, {StringProperty(kServerTagName, name)})}));
    if (answer.IsEmpty())
        return XiString();

    // The first answer: which files are newer than ours.
    XiResNode fetch = NewCompositeProperty(kServerTagFiles, {StringProperty(kServerTagName, name)});
    bool wanted = false;
    std::vector<std::string> parts;
    if (std::optional<XiString> error =
            WalkFileEntries(answer->GetRoot(), [&](const XiResNodeImp* entry) -> std::optional<XiString> {
                AskForNewerFile(entry, base.fd, parts, fetch, wanted);
                return std::nullopt;
            }))
        return *error;
    if (!wanted)
        return XiString();

    // The second answer: the files themselves.
    XiNetworkResource files = Request(NewMessage({fetch}));
    if (files.IsEmpty())
        return XiString();
    if (std::optional<XiString> error = WalkFileEntries(files->GetRoot(), [&](const XiResNodeImp* entry) {
            return StoreDownloadedFile(entry, base.fd, folder, parts);
        }))
        return *error;
    return XiString();
}
