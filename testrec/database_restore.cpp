// The database checkpoint on playback: the recorded copy of a file set put
// back over the database's files. The files a row names are written only
// in a folder below the project's own, links resolved, and through staging
// files that are made new beside them, never through a link planted under
// their names. A copy that cannot be staged whole replaces nothing; a
// rename that fails after others were made is reported (the files renamed
// before it stay replaced).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "platform/os/directory.h"
#include "platform/os/directory_guard.h"
#include "platform/os/file_copy.h"
#include "testrec/test_controller.h"

namespace {

constexpr int kSetFileCount = 4;
constexpr const char* kSetFiles[kSetFileCount] = {".def", ".inf", ".dat", ".idx"};
constexpr const char* kStagingEnding = ".restore";

// The folder of a restore, open by descriptor so that the checked folder is
// the one written in even when a name on the way is changed afterwards.
class RestoreFolder {
public:
    RestoreFolder() = default;
    ~RestoreFolder() {
        if (fd_ >= 0)
            (void)::close(fd_);
    }
    RestoreFolder(const RestoreFolder&) = delete;
    RestoreFolder& operator=(const RestoreFolder&) = delete;

    // Opens the folder of target (relative to base when not absolute) when
    // it lies in project, both resolved through their links; false, nothing
    // open, when it does not or cannot be opened.
    [[nodiscard]] bool Open(const std::string& target, const std::string& base, const std::string& project);
    int Fd() const noexcept { return fd_; }
    // The base name of the set's files in the folder.
    const std::string& Name() const noexcept { return name_; }

private:
    int fd_ = -1;      // the folder, opened O_DIRECTORY|O_NOFOLLOW
    std::string name_; // the part of the target after its last '/'
};

// The path resolved through every link; empty when it cannot be.
std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool IsWithin(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

bool RestoreFolder::Open(const std::string& target, const std::string& base, const std::string& project) {
    std::string path = target;
    if (!path.empty() && path[0] != '/' && !base.empty())
        path = base + "/" + path;
    const size_t slash = path.rfind('/');
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..")
        return false;
    const std::string folder = Resolved(slash == 0 ? std::string("/") : path.substr(0, slash));
    const std::string root = Resolved(project);
    if (folder.empty() || root.empty() || !IsWithin(folder, root))
        return false;
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd_ >= 0;
}

// The permission bits the staging file of one set file takes: those of
// the live file it replaces, else those of the recorded copy, else the
// owner's alone.
mode_t StagingMode(int folder, const std::string& live, int copy) {
    struct stat info {};
    if (::fstatat(folder, live.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    if (::fstat(copy, &info) == 0)
        return info.st_mode & 07777;
    return 0600;
}

// Copies the recorded file into a new staging file of the folder, synced;
// a staging file left by an earlier playback that stopped half way is
// removed first (a link under the name goes, not what it leads to). False,
// no staging file left, on any failure.
bool Stage(int folder, const std::string& staged, const std::string& live, const std::string& from) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    (void)::unlinkat(folder, staged.c_str(), 0);
    const mode_t mode = StagingMode(folder, live, in);
    const int out =
        ::openat(folder, staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool good =
        out >= 0 && ::fchmod(out, mode) == 0 && plat::CopyBytes(in, out, nullptr) && ::fsync(out) == 0;
    (void)::close(in);
    if (out >= 0 && ::close(out) != 0)
        good = false;
    if (!good && out >= 0)
        (void)::unlinkat(folder, staged.c_str(), 0);
    return good;
}

} // namespace

void XiCvTestControllerImp::RestoreDatabase(const XiString& target, const XiString& copy,
                                            const XiString& name) {
    const XiDbDatabase database = FileDatabaseNamed(name);
    if (database.IsEmpty())
        return;
    // A row may name any path: only a set below the project's folder is
    // written, and the database stays as it is when the row names another.
    RestoreFolder into;
    if (!into.Open(target.c_str(), folder_.c_str(), projectFolder_.c_str())) {
        XiString message;
        LookupMessage(message, kXiMsgRestoreOutsideProject, target, projectFolder_);
        return RecordError(message);
    }
    plat::DirectoryGuard back;
    const bool wasOpen = database->IsOpen();
    XiString openedAs;
    std::string folder;
    if (wasOpen) {
        openedAs = database->GetPath();
        folder = database->OpenState().GetDirectory().c_str();
        if (folder.empty())
            folder = back.Saved();
        (void)database->Close(false);
    }
    (void)plat::SetCurrentDir(folder_.c_str());
    // The live set is replaced only once all four files of the copy are
    // staged beside it, so a missing or short copy leaves it whole.
    XiString failed;
    for (const char* ending : kSetFiles) {
        const std::string from = std::string(copy.c_str()) + ending;
        if (::access(from.c_str(), R_OK) != 0) {
            failed = XiString(from.c_str());
            break;
        }
    }
    int32_t staged = 0;
    for (; failed.IsEmpty() && staged < kSetFileCount; ++staged) {
        const std::string from = std::string(copy.c_str()) + kSetFiles[staged];
        const std::string live = into.Name() + kSetFiles[staged];
        if (!Stage(into.Fd(), live + kStagingEnding, live, from))
            failed = XiString(from.c_str());
    }
    for (int32_t i = 0; i < staged; ++i) {
        const std::string live = into.Name() + kSetFiles[i];
        const std::string staging = live + kStagingEnding;
        if (!failed.IsEmpty()) {
            (void)::unlinkat(into.Fd(), staging.c_str(), 0);
        } else if (::renameat(into.Fd(), staging.c_str(), into.Fd(), live.c_str()) != 0) {
            failed = XiString(live.c_str());
            for (int32_t j = i; j < staged; ++j)
                (void)::unlinkat(into.Fd(), (into.Name() + kSetFiles[j] + kStagingEnding).c_str(), 0);
            break;
        }
    }
    (void)::fsync(into.Fd());
    if (wasOpen) {
        (void)plat::SetCurrentDir(folder.c_str());
        (void)database->Open(openedAs, XiString(), XiString(), XiString());
    }
    (void)plat::SetCurrentDir(back.Saved().c_str());
    if (!failed.IsEmpty()) {
        XiString message;
        LookupString(message, kXiMsgCannotOpenFile, failed.c_str());
        RecordError(message);
    }
}
