#include "platform/os/raw_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/file_share.h"

namespace plat {

// Reads of these files (database blocks and nodes, read over and over) need
// not update the access time, which costs a clock read and an inode update
// per read. The kernel refuses O_NOATIME on a file of another owner; that
// file opens as before.
int RawOpen(const char* path) noexcept {
    std::string resolved = ResolvePath(path);
    int fd = ::open(resolved.c_str(), O_RDWR | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(resolved.c_str(), O_RDWR | O_CLOEXEC);
    return fd;
}

int RawCreate(const char* path) noexcept {
    std::string resolved = ResolvePath(path);
    return ::open(resolved.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOATIME, S_IRUSR | S_IWUSR);
}

int RawClose(int fd) noexcept {
    return fd >= 0 && ::close(fd) == 0 ? 0 : -1;
}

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

bool RawWriteAt(int fd, int64_t offset, const void* buffer, int32_t n) noexcept {
    if (fd < 0 || offset < 0 || n < 0)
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

bool RawTruncate(int fd, int64_t length) noexcept {
    if (fd < 0 || length < 0)
        return false;
    int rc;
    do
        rc = ::ftruncate(fd, static_cast<off_t>(length));
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool RawRemove(const char* path) noexcept {
    std::string resolved = ResolvePath(path);
    return ::unlink(resolved.c_str()) == 0;
}

bool RawRename(const char* from, const char* to) noexcept {
    std::string source = ResolvePath(from);
    std::string target = ResolvePath(to);
    return std::rename(source.c_str(), target.c_str()) == 0;
}

bool RawCanOpen(const char* path) noexcept {
    int fd = RawOpen(path);
    if (fd < 0)
        return false;
    RawClose(fd);
    return true;
}

const uint8_t* RawMapRead(int fd, int64_t length) noexcept {
    if (fd < 0 || length <= 0)
        return nullptr;
    void* base = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
    return base == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(base);
}

void RawUnmap(const uint8_t* base, int64_t length) noexcept {
    if (base)
        ::munmap(const_cast<uint8_t*>(base), static_cast<size_t>(length));
}

} // namespace plat
