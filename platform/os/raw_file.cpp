/*
 * Wraps the POSIX file calls, by descriptor or by path. Paths go through ResolvePath, except in
 * RawExistsAsSpelt and the first attempt of RawOpen. Creating, writing, truncating, syncing,
 * removing, renaming and linking first ask Allowed, so an observer can make them fail before the
 * system call. Transfers go on after a signal or a partial count. To make a new name durable, a
 * caller syncs the file, moves or links it into place, and then syncs the folder.
 */
#include "platform/os/raw_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/file_share.h"

namespace plat {

namespace {

// A plain pointer without a lock: it has to be set while no other thread is using these functions.
RawFileObserver g_observer = nullptr;

// False when a test's observer refuses the operation (errno is then EIO).
inline bool Allowed(RawFileOp op, int fd, const char* path, int64_t offset = 0, const void* bytes = nullptr,
                    int64_t n = 0) noexcept {
    if (g_observer == nullptr) [[likely]]
        return true;
    if (g_observer(op, fd, path, offset, bytes, n))
        return true;
    errno = EIO;
    return false;
}

// With data set, fdatasync writes the contents and the metadata needed to read them back, such as
// a new size, but may leave out the times; fsync writes those too.
int SyncRetried(int fd, bool data) noexcept {
    int rc;
    do
        rc = data ? ::fdatasync(fd) : ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

RawFileObserver SetRawFileObserver(RawFileObserver observer) noexcept {
    RawFileObserver old = g_observer;
    g_observer = observer;
    return old;
}

// Reads of these files (database blocks and nodes, read over and over) need
// not update the access time, which costs a clock read and an inode update
// per read. The kernel refuses O_NOATIME on a file of another owner; that
// file opens as before.
int RawOpen(const char* path) noexcept {
    const auto open = [](const char* name) {
        const int fd = ::open(name, O_RDWR | O_CLOEXEC | O_NOATIME);
        return fd < 0 && errno == EPERM ? ::open(name, O_RDWR | O_CLOEXEC) : fd;
    };
    // A file named as it is spelt (every file of a set, once its base is
    // resolved) opens at the first call; only a name the system does not
    // find is looked for in another letter case.
    if (path && !std::strchr(path, '\\')) {
        // An error other than ENOENT, such as EACCES, means the name was found, so looking for
        // another spelling would only hide the reason.
        const int fd = open(path);
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    PathSeen seen;
    const std::string resolved = ResolvePath(path, &seen);
    // Nothing else to try: the name matches nothing, or only as spelt.
    if (path && !std::strchr(path, '\\') && (seen == PathSeen::kAbsent || resolved == path)) {
        // Set again because the calls inside ResolvePath may have changed errno since the failed
        // open.
        errno = ENOENT;
        return -1;
    }
    return open(resolved.c_str());
}

int RawCreate(const char* path) noexcept {
    std::string resolved = ResolvePath(path);
    if (!Allowed(RawFileOp::kCreate, -1, resolved.c_str()))
        return -1;
    // O_EXCL makes an existing name fail with EEXIST instead of opening it, and the new file is
    // readable and writable by its owner alone.
    return ::open(resolved.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOATIME, S_IRUSR | S_IWUSR);
}

int RawClose(int fd) noexcept {
    // Not retried after EINTR: Linux has released the descriptor by then, and its number may
    // already belong to a file opened by another thread.
    return fd >= 0 && ::close(fd) == 0 ? 0 : -1;
}

// Returns fewer than n bytes only at the end of the file: 20 bytes asked at offset 90 of a
// 100-byte file give 10. An error gives -1 even when some bytes were already read. The
// descriptor's own position is neither used nor moved.
int32_t RawReadAt(int fd, int64_t offset, void* buffer, int32_t n) noexcept {
    if (fd < 0 || offset < 0 || n < 0)
        return -1;
    int32_t done = 0;
    char* out = static_cast<char*>(buffer);
    while (done < n) {
        ssize_t got = ::pread(fd, out + done, static_cast<size_t>(n - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<int32_t>(got);
    }
    return done;
}

// The observer is asked once for the whole range, however many pwrite calls it takes. A false
// result may leave the first part of the range written.
bool RawWriteAt(int fd, int64_t offset, const void* buffer, int32_t n) noexcept {
    if (fd < 0 || offset < 0 || n < 0 || !Allowed(RawFileOp::kWrite, fd, nullptr, offset, buffer, n))
        return false;
    int32_t done = 0;
    const char* in = static_cast<const char*>(buffer);
    while (done < n) {
        ssize_t put = ::pwrite(fd, in + done, static_cast<size_t>(n - done), offset + done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<int32_t>(put);
    }
    return true;
}

bool RawWriteAll(int fd, const void* buffer, size_t n) noexcept {
    const char* in = static_cast<const char*>(buffer);
    // Writes at the descriptor's current position, which is not known here, so the observer gets
    // -1 as the offset.
    if (!Allowed(RawFileOp::kWrite, fd, nullptr, -1, buffer, static_cast<int64_t>(n)))
        return false;
    while (n > 0) {
        const ssize_t put = ::write(fd, in, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        in += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

int64_t RawSize(int fd) noexcept {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// Also lengthens a file; the added part reads as zeros.
bool RawTruncate(int fd, int64_t length) noexcept {
    if (fd < 0 || length < 0 || !Allowed(RawFileOp::kTruncate, fd, nullptr, length))
        return false;
    int rc;
    do
        rc = ::ftruncate(fd, static_cast<off_t>(length));
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool RawSync(int fd) noexcept {
    if (fd < 0 || !Allowed(RawFileOp::kSync, fd, nullptr))
        return false;
    return SyncRetried(fd, true) == 0;
}

bool RawSyncFolderOf(const char* path) noexcept {
    std::string folder = ResolvePath(path);
    const size_t slash = folder.find_last_of('/');
    // The folder of "/a/b.db" is "/a", that of "/b.db" is "/" (the slash itself must stay), and
    // that of "b.db" is the current directory.
    if (slash == std::string::npos)
        folder = ".";
    else
        folder.resize(slash == 0 ? 1 : slash);
    if (!Allowed(RawFileOp::kSyncFolder, -1, folder.c_str()))
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A folder's entries are its data: fsync, since fdatasync need not
    // write them on every file system.
    const bool ok = SyncRetried(fd, false) == 0;
    ::close(fd);
    return ok;
}

bool RawSyncPath(const char* path) noexcept {
    const int fd = RawOpen(path);
    if (fd < 0)
        return false;
    const bool ok = RawSync(fd);
    // RawClose stands first so that the descriptor is closed even when the sync failed.
    return RawClose(fd) == 0 && ok;
}

bool RawRemove(const char* path) noexcept {
    std::string resolved = ResolvePath(path);
    if (!Allowed(RawFileOp::kRemove, -1, resolved.c_str()))
        return false;
    return ::unlink(resolved.c_str()) == 0;
}

// An existing target is replaced in one step, so its name leads to either the old file or the new
// one. The observer is shown the source path only.
bool RawRename(const char* from, const char* to) noexcept {
    std::string source = ResolvePath(from);
    std::string target = ResolvePath(to);
    if (!Allowed(RawFileOp::kRename, -1, source.c_str()))
        return false;
    return std::rename(source.c_str(), target.c_str()) == 0;
}

// The mask drops the file type from st_mode, so 0100644 becomes 0644. Failure is not reported; the
// file then keeps the mode it had.
void RawTakeMode(const char* path, const char* like) noexcept {
    struct stat model {};
    if (::stat(ResolvePath(like).c_str(), &model) == 0)
        (void)::chmod(ResolvePath(path).c_str(), model.st_mode & 07777);
}

// Works on open descriptors, so renaming either file in the meantime makes no difference.
void RawTakeModeOf(int fd, int like) noexcept {
    struct stat model {};
    if (fd >= 0 && like >= 0 && ::fstat(like, &model) == 0)
        (void)::fchmod(fd, model.st_mode & 07777);
}

// Fails with EEXIST when the target's name is taken, unlike RawRename. The observer sees it as a
// creation, under the new name.
bool RawLink(const char* from, const char* to) noexcept {
    std::string source = ResolvePath(from);
    std::string target = ResolvePath(to);
    if (!Allowed(RawFileOp::kCreate, -1, target.c_str()))
        return false;
    return ::link(source.c_str(), target.c_str()) == 0;
}

// Tests for reading and writing together, as RawOpen does: a file that may only be read gives
// false.
bool RawCanOpen(const char* path) noexcept {
    int fd = RawOpen(path);
    if (fd < 0)
        return false;
    RawClose(fd);
    return true;
}

bool RawExistsAsSpelt(const char* path) noexcept {
    struct stat st;
    // lstat does not follow a link, so one that leads nowhere still counts as existing.
    return path && ::lstat(path, &st) == 0;
}

const uint8_t* RawMapRead(int fd, int64_t length) noexcept {
    if (fd < 0 || length <= 0)
        return nullptr;
    // The mapping outlives the descriptor, which may be closed afterwards. Touching a page wholly
    // past the end of the file raises SIGBUS, so length should not exceed the file's size.
    void* base = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
    return base == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(base);
}

// Takes the length given to RawMapRead; a shorter one could leave pages mapped. Null is accepted,
// so a failed mapping needs no check.
void RawUnmap(const uint8_t* base, int64_t length) noexcept {
    if (base)
        ::munmap(const_cast<uint8_t*>(base), static_cast<size_t>(length));
}

} // namespace plat
