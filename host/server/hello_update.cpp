/*
 * Greets the server and acts on its answer. ConnectAndUpdate offers the capabilities this machine
 * can honour, insists on encryption once a key is agreed, and then walks the answer's children in
 * order, passing options to the session and turning an executable or a patch into a new program
 * file. Both kinds of update end in the same file name in the working directory, and Restart
 * checks that file's signature before it is started. When Restart returns, the walk goes on with
 * the next child.
 */
#include "host/server/hello_update.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/blob.h"
#include "core/message_text.h"
#include "host/demo_application.h"
#include "host/server/client_socket.h"
#include "host/server/executable_signature.h"
#include "host/server/socket_thread.h"
#include "platform/os/library.h"
#include "platform/os/raw_file.h"
#include "runtime/app/start.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/services/crypt.h"

namespace {

constexpr XiStringId kMsgVersion = 2002;
constexpr char kVersionDefault[] = "0.30";
constexpr char kPatchEntry[] = "RTPatchApply32NoCall";
constexpr char kPatchFile[] = "patch.rtp";
constexpr char kPatchFolder[] = "qn_tmp1";
constexpr char kPatchedCopy[] = "qn_tmp1/qncorvel.exe";
constexpr char kNewExecutable[] = "qn_tmp1.exe";
constexpr int32_t kPatchMismatch = 36;

using PatchEntry = int32_t (*)(const char* commandLine);

// The text goes through "%s" so that a percent sign in it, for instance from a path, is not taken
// as a format.
void Warn(const ServerUpdateHooks& hooks, const std::string& text) {
    if (hooks.warn)
        hooks.warn(text);
    else
        XinDialogWarning("%s", text.c_str());
}

// Builds the group of name and value that OptionOf takes apart again when the server answers in
// the same form.
XiResNode Capability(const char* name, const char* value) {
    XiResNode group = NewMessageProperty(kServerTagCapability, kXiKindComposite);
    group->AddChild(NewTextProperty(kServerTagName, XiString(name)), kXiLinkParent);
    group->AddChild(NewTextProperty(kServerTagCapabilityValue, XiString(value)), kXiLinkParent);
    return group;
}

// RTPatch and Encrypt are offered only when the caller found the patch entry or loaded the cipher;
// the other capabilities need nothing from the machine and are always named.
XiResNode Hello(bool update, bool patchable, bool encryptable) {
    XiResNode hello = NewMessageProperty(kServerTagHello, kXiKindComposite);
    hello->AddChild(NewTextProperty(kServerTagVersion, ClientVersionText()), kXiLinkParent);
    XiResNode wanted = NewMessageProperty(kServerTagUpdateWanted, kXiKindBoolean);
    (void)wanted->SetValue(XiValue(update));
    hello->AddChild(wanted, kXiLinkParent);
    if (patchable)
        hello->AddChild(Capability("RTPatch", "True"), kXiLinkParent);
    hello->AddChild(Capability("ZipResources", "True"), kXiLinkParent);
    hello->AddChild(Capability("Timestamps", "True"), kXiLinkParent);
    if (encryptable)
        hello->AddChild(Capability("Encrypt", "True"), kXiLinkParent);
    hello->AddChild(Capability("ViewFields2", "T"), kXiLinkParent);
    XiResNode root = NewMessageRoot();
    root->AddChild(hello, kXiLinkParent);
    return root;
}

// The name and value of an accepted option group; false when it is none.
bool OptionOf(const XiResNodeImp* group, XiString& name, XiString& value) {
    // Both texts are emptied first, so a group of the wrong kind or without a value cannot leave
    // text from an earlier call behind.
    name.Empty();
    value.Empty();
    if (group->GetKind() != kXiKindComposite)
        return false;
    for (int32_t i = 0; i < group->GetChildCount(); ++i) {
        const XiResNodeImp* child = group->ChildAt(i);
        if (child->GetKeywordId() == kServerTagName)
            GetMessageText(child, name);
        else if (child->GetKeywordId() == kServerTagCapabilityValue)
            GetMessageText(child, value);
    }
    // A name without a value still counts as an option. Its value stays empty, and the caller
    // decides what that means.
    return !name.IsEmpty();
}

// Writes the bytes as a new "qn_tmp1.exe": an older one is removed first,
// and the file is made afresh (never through a link, never one that
// somebody else made), executable by its owner alone.
bool WriteNewExecutable(const uint8_t* bytes, size_t size) {
    ::unlink(kNewExecutable);
    const int fd = ::open(kNewExecutable, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0)
        return false;
    // The bytes are flushed to disk before the file counts as written.
    bool ok = plat::RawWriteAll(fd, bytes, size) && ::fsync(fd) == 0;
    // Close stands first in the condition so that it also runs after a failed write. The
    // descriptor must be gone before the start as well: Linux refuses to execute a file that is
    // open for writing.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(kNewExecutable);
    return ok;
}

bool ReadFile(const char* path, std::vector<uint8_t>& out) {
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    uint8_t buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero is the end of the file, a negative result an error. After an error out may hold
            // part of the file, so the result has to be tested before the bytes are used.
            ok = got == 0;
            break;
        }
        out.insert(out.end(), buffer, buffer + got);
    }
    ::close(fd);
    return ok;
}

// Starts the program by its descriptor, for example /proc/self/fd/7, while path only serves as the
// first argument text. Without an error this program is told to exit; otherwise the error code
// goes back to be reported.
int32_t LaunchDescriptor(int fd, const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    const int32_t error = SpawnProgram(("/proc/self/fd/" + std::to_string(fd)).c_str(), std::move(texts));
    if (error == 0)
        XinAppExit();
    return error;
}

// Checks "qn_tmp1.exe" and starts it in place of this program. A file that
// fails its check is deleted; answers when nothing was started.
void Restart(const ServerUpdateHooks& hooks) {
    // The check and the start use one read-only descriptor: what runs is
    // what was checked, whatever happens to the name meanwhile.
    const int fd = ::open(kNewExecutable, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // The signature check answers false for an empty certificate path, so an installation without
    // a publisher deletes every update here and never starts one.
    if (fd < 0 || !VerifyExecutableSignature(fd, hooks.publisherCertificate)) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(kNewExecutable);
        Warn(hooks, "The update of this program that the server sent failed its signature check; it was "
                    "deleted and this program goes on.");
        return;
    }
    char folder[4096];
    // With the working directory /opt/app this gives /opt/app/qn_tmp1.exe; if the directory cannot
    // be found, the bare name remains. The text is for the argument list and the warning, as
    // LaunchDescriptor starts the descriptor.
    const std::string path = ::getcwd(folder, sizeof folder) ? std::string(folder) + "/" + kNewExecutable
                                                             : std::string(kNewExecutable);
    // Works on a copy, so the hooks keep their list. The new program gets the same arguments,
    // followed by "-R" and the path of the program now running.
    std::vector<std::string> arguments = hooks.arguments;
    arguments.push_back("-R");
    arguments.push_back(hooks.runningExecutable);
    // A launch hook borrows the descriptor, which is closed here afterwards.
    const int32_t error =
        hooks.launch ? hooks.launch(fd, path, arguments) : LaunchDescriptor(fd, path, arguments);
    ::close(fd);
    // Large enough for the longest path: 4095 for the folder, 12 for the slash and file name, 43
    // of fixed text and at most 11 for the number make 4161 characters, plus the final zero.
    char text[4200];
    std::snprintf(text, sizeof text, "Could not start executable '%s', error code %ld.", path.c_str(),
                  static_cast<long>(error));
    Warn(hooks, text);
}

// Applies a patch; true when "qn_tmp1.exe" is the patched program.
bool ApplyPatch(const XiHandle<XiBlobImp>& patch, PatchEntry entry, const ServerUpdateHooks& hooks) {
    ::unlink(kPatchFile);
    const int fd = ::open(kPatchFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0 && plat::RawWriteAll(fd, patch->GetData(), patch->GetSize());
    // The close is tested too, since a write error may show up only then; an incomplete patch must
    // not be applied.
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(kPatchFile);
        Warn(hooks, "Failed to open patch.rtp.");
        return false;
    }
    ::mkdir(kPatchFolder, 0700);
    // Stays -1 when the running program cannot be copied, which is then reported as "Patch failed,
    // error #-1".
    int32_t status = -1;
    // The patch works on a copy in its own folder, so the running program stays as it is. The
    // names in the command line are relative, so the working directory must stay the same
    // throughout.
    if (CopyFileOver(hooks.runningExecutable.c_str(), kPatchedCopy))
        status = entry("-nos -nop patch.rtp qn_tmp1");
    bool ready = false;
    if (status == 0) {
        std::vector<uint8_t> patched;
        // The result is read back and written afresh, which gives it the same exclusive creation
        // and owner-only mode as an executable sent whole. Status 0 alone is not enough: both
        // steps must succeed.
        ready = ReadFile(kPatchedCopy, patched) && WriteNewExecutable(patched.data(), patched.size());
    } else if (status == kPatchMismatch) {
        Warn(hooks, "Patch failed. The files on this machine do not match the server's file set for this "
                    "version. Perhaps a file has been changed or updated separately. To update your files, "
                    "you must get the latest complete install.");
    } else {
        Warn(hooks, "Patch failed, error #" + std::to_string(status));
    }
    ::unlink(kPatchedCopy);
    ::rmdir(kPatchFolder);
    ::unlink(kPatchFile);
    // Cleaning up happens after success and failure alike; only qn_tmp1.exe is left for the
    // caller.
    RemovePatchLeftovers();
    return ready;
}

// True when the answer accepts the option "Encrypt".
bool AcceptsEncryption(const XiNetworkResource& answer) {
    // No answer counts as a refusal. So does "Encrypt" with an empty value, because an option is
    // on only when its text is not empty. The name must match in case.
    if (answer.IsEmpty())
        return false;
    const XiResNode& root = answer->GetRoot();
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        XiString name, value;
        if (root->ChildAt(i)->GetKeywordId() == kServerTagCapability &&
            OptionOf(root->ChildAt(i), name, value) && std::strcmp(name.c_str(), "Encrypt") == 0 &&
            !value.IsEmpty())
            return true;
    }
    return false;
}

void ReportCannotConnect(const XiError& errors, const XiString& name) {
    XiString message;
    LookupStringOr(message, kMsgCannotConnect, kTextCannotConnect, name);
    errors->Report(kServerConnectFailed, message);
}

} // namespace

// Gives "0.30" when the string table has no text for the version.
XiString ClientVersionText() {
    XiString text;
    LookupStringOr(text, kMsgVersion, kVersionDefault);
    return text;
}

void RemovePatchLeftovers() {
    DIR* folder = ::opendir(".");
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        // Matches "RTA" and exactly five digits: RTA01234 is removed, while RTA1234 and RTA0123x
        // stay.
        if (std::strlen(name) != 8 || std::strncmp(name, "RTA", 3) != 0)
            continue;
        bool digits = true;
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // above 127 can give.
        for (int i = 3; i < 8; ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
        struct stat status {};
        // lstat looks at the entry itself, so a symbolic link or a folder with a matching name is
        // left alone.
        if (digits && ::lstat(name, &status) == 0 && S_ISREG(status.st_mode))
            ::unlink(name);
    }
    ::closedir(folder);
}

// False means only that a key was agreed and the server did not take up encryption. A missing
// answer without a key, a failed update and an error text from the server all return true, so
// callers must look at errors as well.
bool ConnectAndUpdate(CXINSocketThread& session, bool update, const XiError& errors,
                      const ServerUpdateHooks& hooks) {
    XinWaitBegin();
    XinWaitTextSet(update ? "Making server connection and download updates." : "Making server connection.");
    // Library and cipher are both probed before the request, because the greeting states what was
    // found. Without the library, entry is null and no patch is offered.
    void* library = plat::LoadLibraryA(hooks.patchLibrary.c_str());
    const auto entry =
        library ? reinterpret_cast<PatchEntry>(plat::GetProcAddress(library, kPatchEntry)) : nullptr;
    const bool encryptable = XinCryptLoad() != 0;
    XiNetworkResource answer = session.Request(Hello(update, entry != nullptr, encryptable));
    XinWaitEnd();
    // With a key agreed, a server that does not take up encryption (or
    // gives no answer) would have this client talk in the clear from now on.
    if (session.IsKeyAgreed() && !AcceptsEncryption(answer)) {
        ReportCannotConnect(errors, hooks.applicationName);
        return false;
    }
    // Without a key, a server that does not answer is accepted as it is, and no options are set.
    if (answer.IsEmpty())
        return true;
    const XiResNode& root = answer->GetRoot();
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        const XiResNodeImp* property = root->ChildAt(i);
        switch (property->GetKeywordId()) {
        case kServerTagCapability: {
            XiString name, value;
            // Passes on each named option, including the "Encrypt" that the check above only
            // looked at.
            if (OptionOf(property, name, value))
                session.SetSocketOption(name, value);
            break;
        }
        case kServerTagServerFlag:
            // A flag of another kind or without a value is ignored instead of being read as false.
            if (property->GetKind() == kXiKindBoolean && property->GetValue().IsSet() && hooks.setServerFlag)
                hooks.setServerFlag(property->GetValue().AsBoolean());
            break;
        case kServerTagExecutable: {
            const XiHandle<XiBlobImp> bytes =
                property->GetKind() == kXiKindBinary ? property->GetBlob() : XiHandle<XiBlobImp>();
            // A property that is not binary leaves the handle empty and is skipped. Restart runs
            // only after a complete write, so it never finds a half-written file.
            if (bytes.IsSet() && WriteNewExecutable(bytes->GetData(), bytes->GetSize()))
                Restart(hooks);
            break;
        }
        case kServerTagPatch: {
            // A patch that was not offered for is never applied.
            const XiHandle<XiBlobImp> bytes =
                property->GetKind() == kXiKindBinary ? property->GetBlob() : XiHandle<XiBlobImp>();
            if (entry && bytes.IsSet() && ApplyPatch(bytes, entry, hooks))
                Restart(hooks);
            break;
        }
        // An error text ends the walk: children before it have already taken effect, those after
        // it are not looked at.
        case kServerTagError: {
            XiString text;
            GetMessageText(property, text);
            errors->Report(kServerErrorText, text);
            return true;
        }
        default:
            break;
        }
    }
    return true;
}
