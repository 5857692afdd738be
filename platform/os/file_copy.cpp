#include "platform/os/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/file_share.h"
#include "platform/os/raw_file.h"

namespace plat {

namespace {

constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Creates the file exclusively with exactly the permission bits (the
// process's umask does not narrow them further than the original's).
int CreateExclusive(const std::string& path, mode_t mode) noexcept {
    const int fd = ::open(path.c_str(), kNewFileFlags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return -1;
    if (::fchmod(fd, mode & 07777) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = saved;
        return -1;
    }
    return fd;
}

// Closes and removes a file this module created, keeping errno.
void Abandon(int fd, const std::string& path) noexcept {
    const int saved = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = saved;
}

} // namespace

bool CopyBytes(int in, int out, CopySide* side) noexcept {
    CopySide ignored;
    side = side ? side : &ignored;
    char piece[65536];
    for (;;) {
        const ssize_t got = ::read(in, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *side = CopySide::kSource;
            return false;
        }
        if (got == 0)
            return true;
        if (!RawWriteAll(out, piece, static_cast<size_t>(got))) {
            *side = CopySide::kDestination;
            return false;
        }
    }
}

bool CopyToNewFile(const char* source, const char* destination, CopySide* side) noexcept {
    CopySide ignored;
    side = side ? side : &ignored;
    *side = CopySide::kSource;
    const int in = ::open(ResolvePath(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info;
    const bool known = ::fstat(in, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        const int saved = known ? EINVAL : errno;
        ::close(in);
        errno = saved;
        return false;
    }
    *side = CopySide::kDestination;
    const std::string target = ResolvePath(destination);
    const int out = CreateExclusive(target, info.st_mode);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    bool ok = CopyBytes(in, out, side);
    ::close(in);
    // A copy counts as made only once its bytes are on the disk.
    if (ok && !RawSync(out)) {
        *side = CopySide::kDestination;
        ok = false;
    }
    if (!ok) {
        Abandon(out, target);
        return false;
    }
    if (::close(out) != 0) {
        *side = CopySide::kDestination;
        const int saved = errno;
        ::unlink(target.c_str());
        errno = saved;
        return false;
    }
    *side = CopySide::kNone;
    return true;
}

bool EntryExists(const char* path) noexcept {
    PathSeen seen;
    const std::string resolved = ResolvePath(path, &seen);
    if (seen != PathSeen::kUnknown)
        return seen == PathSeen::kThere;
    struct stat info;
    return ::lstat(resolved.c_str(), &info) == 0;
}

bool WriteWholeFile(const char* path, const char* temporary, const void* bytes, long n,
                    const char* like) noexcept {
    struct stat info;
    const mode_t mode = like && ::stat(ResolvePath(like).c_str(), &info) == 0 ? info.st_mode : 0600;
    const std::string staged = ResolvePath(temporary);
    const int fd = CreateExclusive(staged, mode);
    if (fd < 0)
        return false;
    if (!RawWriteAll(fd, bytes, static_cast<size_t>(n)) || !RawSync(fd)) {
        Abandon(fd, staged);
        return false;
    }
    if (::close(fd) != 0 || !RawRename(staged.c_str(), ResolvePath(path).c_str())) {
        const int saved = errno;
        ::unlink(staged.c_str());
        errno = saved;
        return false;
    }
    return RawSyncFolderOf(path);
}

bool InSameFolder(const char* a, const char* b) noexcept {
    const auto folderOf = [](const char* path) {
        std::string resolved = ResolvePath(path);
        const size_t slash = resolved.find_last_of('/');
        return slash == std::string::npos ? std::string(".") : resolved.substr(0, slash == 0 ? 1 : slash);
    };
    struct stat first, second;
    return ::stat(folderOf(a).c_str(), &first) == 0 && ::stat(folderOf(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsFileAt(FILE* file, const char* path) noexcept {
    struct stat held, named;
    return file && ::fstat(::fileno(file), &held) == 0 && ::stat(ResolvePath(path).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace plat
