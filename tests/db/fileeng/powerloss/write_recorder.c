// A write recorder, loaded into a workload with LD_PRELOAD: every call that
// changes a file under one folder, or makes something under it durable, is
// appended to a log in call order, with the bytes written, so that a test
// can rebuild the disk a power cut at any point could have left. It can
// also end the workload at a chosen step, so that a test can stop it at
// every step of an operation.
//
// Environment:
//   QN_RECORD_FOLDER   the folder whose files are recorded (its files and the
//                      folder itself; subfolders count as files under it).
//                      Unset: nothing is recorded and nothing is stopped.
//   QN_RECORD_LOG      the log file (created or truncated; keep it outside
//                      the folder). Unset: nothing is logged, a kill still
//                      happens.
//   QN_RECORD_KILL_AT  a step number N >= 1: the N-th recorded operation is
//                      not carried out at all (nothing of it reaches the
//                      file or the folder), a record of kind kKill with step N
//                      is logged, and the process ends with SIGKILL.
// Under AddressSanitizer the workload needs ASAN_OPTIONS to hold
// verify_asan_link_order=0, since this library is not built with it and
// stands before its runtime in the load order.
//
// Marks: the workload calls qn_record_mark("text") (found with
// dlsym(RTLD_DEFAULT, "qn_record_mark"); absent when the recorder is not
// loaded) to log a point such as "commit 17"; a mark is no operation and
// takes the step of the last operation before it.
//
// Recorded: open, open64, openat, creat and fopen of a file under the folder
// (the descriptor then names it until closed), write, pwrite, writev,
// pwritev, pwritev2 and fwrite (at the stream's position when called, not
// when stdio hands the bytes on), ftruncate and truncate, rename, renameat,
// renameat2, link, linkat, unlink, unlinkat and remove, fsync, fdatasync,
// sync_file_range, syncfs and sync, close and fclose. Calls inside stdio
// itself (its own writes, opens and closes) reach the C library directly and
// cannot be seen; fputs, fprintf and the like are not recorded.
//
// Log: records back to back, little-endian, each a 48-byte head followed by
// its first name, its second name and its data:
//   0   4  kind (enum below)
//   4   4  flags: open flags; renameat2 flags; writev/pwritev: 0
//   8   8  step: the operation's number from 1 (a mark: the last step)
//   16  8  result of the call (bytes written, a descriptor, 0, -1)
//   24  8  offset: of a write; truncate: the length; sync_file_range: offset
//   32  4  descriptor (-1 where none)
//   36  4  errno after a failed call, else 0
//   40  2  bytes of the first name (path relative to the folder, "" the folder
//          itself; a mark: its text)
//   42  2  bytes of the second name (rename, link: the new name)
//   44  4  bytes of data (a write: what it wrote, result bytes)
// Paths are resolved against the current folder and the descriptor of an
// *at call before matching; ".", ".." and repeated slashes are folded.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum RecordKind {
    kOpen = 1,
    kWrite = 2, // write, pwrite, fwrite: one stretch at the offset
    kTruncate = 3,
    kRename = 4,
    kLink = 5,
    kUnlink = 6,
    kFsync = 7,
    kFdatasync = 8,
    kSyncRange = 9, // sync_file_range: starts write-back, makes nothing durable
    kSyncFs = 10,   // syncfs, sync: everything durable
    kClose = 11,
    kMark = 12,
    kKill = 13,
};

#define kMaxFds 4096

// State, set once by Setup and then guarded by lock_.
static pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t once_ = PTHREAD_ONCE_INIT;
static char folder_[PATH_MAX]; // resolved folder, "" when recording is off
static size_t folderLength_;
static int logFd_ = -1;       // the log, or -1
static uint64_t killAt_;      // 0: never
static uint64_t step_;        // operations recorded so far
static char* names_[kMaxFds]; // name under the folder of each open descriptor, or null
static __thread int inside_;  // a call of the recorder's own in progress on this thread

// The next definition of the function in the load order, looked up once.
#define REAL(name)                                                                                           \
    ({                                                                                                       \
        static __typeof__(&name) real_;                                                                      \
        __typeof__(&name) found_ = __atomic_load_n(&real_, __ATOMIC_ACQUIRE);                                \
        if (!found_) {                                                                                       \
            found_ = (__typeof__(&name))Real(#name);                                                         \
            __atomic_store_n(&real_, found_, __ATOMIC_RELEASE);                                              \
        }                                                                                                    \
        found_;                                                                                              \
    })
static void* Real(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (!found)
        abort();
    return found;
}

static void Setup(void) {
    const char* folder = getenv("QN_RECORD_FOLDER");
    if (!folder || !*folder || !realpath(folder, folder_)) {
        folder_[0] = 0;
        return;
    }
    folderLength_ = strlen(folder_);
    const char* kill = getenv("QN_RECORD_KILL_AT");
    killAt_ = kill ? strtoull(kill, NULL, 10) : 0;
    const char* log = getenv("QN_RECORD_LOG");
    if (log && *log)
        logFd_ = REAL(open)(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0600);
}

static int Active(void) {
    if (inside_)
        return 0;
    pthread_once(&once_, Setup);
    return folder_[0] != 0;
}

// Folds "." and "..", repeated and trailing slashes of an absolute path in place.
static void Fold(char* path) {
    char* out = path;
    const char* in = path;
    while (*in) {
        while (*in == '/')
            ++in;
        const char* end = in;
        while (*end && *end != '/')
            ++end;
        const size_t n = (size_t)(end - in);
        if (n == 0)
            break;
        if (n == 1 && in[0] == '.') {
        } else if (n == 2 && in[0] == '.' && in[1] == '.') {
            while (out > path && *--out != '/') {
            }
        } else {
            *out++ = '/';
            memmove(out, in, n);
            out += n;
        }
        in = end;
    }
    if (out == path)
        *out++ = '/';
    *out = 0;
}

// The name under the folder of the path (relative to dirfd), copied to out;
// 0 when the path lies elsewhere.
static int NameOf(int dirfd, const char* path, char* out) {
    char full[2 * PATH_MAX];
    if (!path)
        return 0;
    if (path[0] == '/') {
        snprintf(full, sizeof full, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return 0;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n < 0)
                return 0;
            base[n] = 0;
        }
        snprintf(full, sizeof full, "%s/%s", base, path);
    }
    Fold(full);
    if (strncmp(full, folder_, folderLength_) != 0)
        return 0;
    const char* rest = full + folderLength_;
    if (*rest != 0 && *rest != '/')
        return 0;
    snprintf(out, PATH_MAX, "%s", *rest ? rest + 1 : rest);
    return 1;
}

static const char* FdName(int fd) {
    return fd >= 0 && fd < kMaxFds ? names_[fd] : NULL;
}

static void PutAll(const void* bytes, size_t n) {
    const char* p = (const char*)bytes;
    while (n > 0) {
        const ssize_t put = REAL(write)(logFd_, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        p += put;
        n -= (size_t)put;
    }
}

static void Put64(unsigned char* at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        at[i] = (unsigned char)(v >> (8 * i));
}

// REQUIRES: lock_ held. Logs one record; data may be null with size 0, or
// an iovec list (iov, count) of which the first size bytes are logged.
static void Log(int kind, int flags, uint64_t step, int64_t result, int64_t offset, int fd, int error,
                const char* name1, const char* name2, const void* data, size_t size, const struct iovec* iov,
                int count) {
    if (logFd_ < 0)
        return;
    unsigned char head[48] = {0};
    const size_t n1 = name1 ? strlen(name1) : 0, n2 = name2 ? strlen(name2) : 0;
    Put64(head + 0, (uint32_t)kind | (uint64_t)(uint32_t)flags << 32);
    Put64(head + 8, step);
    Put64(head + 16, (uint64_t)result);
    Put64(head + 24, (uint64_t)offset);
    Put64(head + 32, (uint32_t)fd | (uint64_t)(uint32_t)error << 32);
    Put64(head + 40, (uint16_t)n1 | (uint64_t)(uint16_t)n2 << 16 | (uint64_t)(uint32_t)size << 32);
    PutAll(head, sizeof head);
    PutAll(name1 ? name1 : "", n1);
    PutAll(name2 ? name2 : "", n2);
    if (data) {
        PutAll(data, size);
        return;
    }
    for (int i = 0; iov && i < count && size > 0; ++i) {
        const size_t take = iov[i].iov_len < size ? iov[i].iov_len : size;
        PutAll(iov[i].iov_base, take);
        size -= take;
    }
}

// Takes the lock and the next step number; at the kill step logs it and
// ends the process before the operation is carried out.
static uint64_t Begin(void) {
    pthread_mutex_lock(&lock_);
    const uint64_t step = ++step_;
    if (killAt_ && step == killAt_) {
        Log(kKill, 0, step, 0, 0, -1, 0, NULL, NULL, NULL, 0, NULL, 0);
        kill(getpid(), SIGKILL);
        for (;;)
            pause();
    }
    return step;
}

static void End(void) {
    pthread_mutex_unlock(&lock_);
}

void qn_record_mark(const char* text) {
    if (!Active())
        return;
    pthread_mutex_lock(&lock_);
    Log(kMark, 0, step_, 0, 0, -1, 0, text, NULL, NULL, 0, NULL, 0);
    pthread_mutex_unlock(&lock_);
}

// --- opens ---

static int FlagsOfMode(const char* mode) {
    int flags = strchr(mode, '+') ? O_RDWR : 0;
    if (mode[0] == 'w')
        return flags | (flags ? 0 : O_WRONLY) | O_CREAT | O_TRUNC;
    if (mode[0] == 'a')
        return flags | (flags ? 0 : O_WRONLY) | O_CREAT | O_APPEND;
    return flags;
}

static void Remember(int fd, const char* name) {
    if (fd < 0 || fd >= kMaxFds)
        return;
    free(names_[fd]);
    names_[fd] = strdup(name);
}

// Carries out an open through call (with the folder-relative name when the
// path is under the folder) and logs it.
#define RECORD_OPEN(dirfd, path, flags, call)                                                                \
    do {                                                                                                     \
        char name[PATH_MAX];                                                                                 \
        if (!Active() || !NameOf(dirfd, path, name))                                                         \
            return call;                                                                                     \
        const uint64_t step = Begin();                                                                       \
        inside_ = 1;                                                                                         \
        const int fd = call;                                                                                 \
        const int error = errno;                                                                             \
        inside_ = 0;                                                                                         \
        Remember(fd, name);                                                                                  \
        Log(kOpen, flags, step, fd, 0, fd, fd < 0 ? error : 0, name, NULL, NULL, 0, NULL, 0);                \
        End();                                                                                               \
        errno = error;                                                                                       \
        return fd;                                                                                           \
    } while (0)

static mode_t ModeArgument(int flags, va_list args) {
    return (flags & (O_CREAT | __O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    RECORD_OPEN(AT_FDCWD, path, flags, REAL(open)(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    RECORD_OPEN(AT_FDCWD, path, flags, REAL(open64)(path, flags, mode));
}

int __open_2(const char* path, int flags) {
    RECORD_OPEN(AT_FDCWD, path, flags, REAL(open)(path, flags, 0));
}

int __open64_2(const char* path, int flags) {
    RECORD_OPEN(AT_FDCWD, path, flags, REAL(open64)(path, flags, 0));
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    RECORD_OPEN(dirfd, path, flags, REAL(openat)(dirfd, path, flags, mode));
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    RECORD_OPEN(dirfd, path, flags, REAL(openat64)(dirfd, path, flags, mode));
}

int creat(const char* path, mode_t mode) {
    RECORD_OPEN(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC,
                REAL(open)(path, O_WRONLY | O_CREAT | O_TRUNC, mode));
}

int creat64(const char* path, mode_t mode) {
    RECORD_OPEN(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC,
                REAL(open)(path, O_WRONLY | O_CREAT | O_TRUNC, mode));
}

// A stream opened by name: logged as the open its mode makes.
#define RECORD_FOPEN(real, path, mode)                                                                       \
    do {                                                                                                     \
        char name[PATH_MAX];                                                                                 \
        if (!Active() || !NameOf(AT_FDCWD, path, name))                                                      \
            return real(path, mode);                                                                         \
        const uint64_t step = Begin();                                                                       \
        inside_ = 1;                                                                                         \
        FILE* stream = real(path, mode);                                                                     \
        const int error = errno;                                                                             \
        inside_ = 0;                                                                                         \
        const int fd = fileno(stream);                                                                       \
        Remember(fd, name);                                                                                  \
        Log(kOpen, FlagsOfMode(mode), step, fd, 0, fd, fd < 0 ? error : 0, name, NULL, NULL, 0, NULL, 0);    \
        End();                                                                                               \
        errno = error;                                                                                       \
        return stream;                                                                                       \
    } while (0)

FILE* fopen(const char* path, const char* mode) {
    RECORD_FOPEN(REAL(fopen), path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    RECORD_FOPEN(REAL(fopen64), path, mode);
}

// --- writes ---

// The offset a write at the descriptor's position lands at.
static int64_t PositionOf(int fd) {
    const int status = fcntl(fd, F_GETFL);
    if (status >= 0 && (status & O_APPEND)) {
        struct stat info;
        return fstat(fd, &info) == 0 ? (int64_t)info.st_size : -1;
    }
    return (int64_t)lseek(fd, 0, SEEK_CUR);
}

// Carries out a write of the descriptor through call and logs its bytes
// (those of data, or of the iovec list iov/count) at the offset (-1: the
// descriptor's position).
static ssize_t RecordWrite(int fd, int64_t offset, const void* data, const struct iovec* iov, int count,
                           ssize_t (*call)(int, const void*, size_t, off_t, const struct iovec*, int),
                           size_t size, off_t given) {
    const char* name = Active() ? FdName(fd) : NULL;
    if (!name)
        return call(fd, data, size, given, iov, count);
    const uint64_t step = Begin();
    inside_ = 1;
    const int64_t at = offset >= 0 ? offset : PositionOf(fd);
    const ssize_t put = call(fd, data, size, given, iov, count);
    const int error = errno;
    inside_ = 0;
    Log(kWrite, 0, step, put, at, fd, put < 0 ? error : 0, name, NULL, data, put > 0 ? (size_t)put : 0, iov,
        count);
    End();
    errno = error;
    return put;
}

static ssize_t CallWrite(int fd, const void* data, size_t size, off_t given, const struct iovec* iov,
                         int count) {
    (void)given, (void)iov, (void)count;
    return REAL(write)(fd, data, size);
}
static ssize_t CallPwrite(int fd, const void* data, size_t size, off_t given, const struct iovec* iov,
                          int count) {
    (void)iov, (void)count;
    return REAL(pwrite)(fd, data, size, given);
}
static ssize_t CallPwrite64(int fd, const void* data, size_t size, off_t given, const struct iovec* iov,
                            int count) {
    (void)iov, (void)count;
    return REAL(pwrite64)(fd, data, size, given);
}
static ssize_t CallWritev(int fd, const void* data, size_t size, off_t given, const struct iovec* iov,
                          int count) {
    (void)data, (void)size, (void)given;
    return REAL(writev)(fd, iov, count);
}
static ssize_t CallPwritev(int fd, const void* data, size_t size, off_t given, const struct iovec* iov,
                           int count) {
    (void)data, (void)size;
    return REAL(pwritev)(fd, iov, count, given);
}
static ssize_t CallPwritev64(int fd, const void* data, size_t size, off_t given, const struct iovec* iov,
                             int count) {
    (void)data, (void)size;
    return REAL(pwritev64)(fd, iov, count, given);
}

ssize_t write(int fd, const void* data, size_t size) {
    return RecordWrite(fd, -1, data, NULL, 0, CallWrite, size, 0);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    return RecordWrite(fd, offset, data, NULL, 0, CallPwrite, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    return RecordWrite(fd, offset, data, NULL, 0, CallPwrite64, size, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    return RecordWrite(fd, -1, NULL, iov, count, CallWritev, 0, 0);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
    return RecordWrite(fd, offset, NULL, iov, count, CallPwritev, 0, offset);
}

ssize_t pwritev64(int fd, const struct iovec* iov, int count, off_t offset) {
    return RecordWrite(fd, offset, NULL, iov, count, CallPwritev64, 0, offset);
}

ssize_t pwritev2(int fd, const struct iovec* iov, int count, off_t offset, int flags) {
    const char* name = Active() ? FdName(fd) : NULL;
    if (!name)
        return REAL(pwritev2)(fd, iov, count, offset, flags);
    const uint64_t step = Begin();
    inside_ = 1;
    const int64_t at = offset >= 0 ? offset : PositionOf(fd);
    const ssize_t put = REAL(pwritev2)(fd, iov, count, offset, flags);
    const int error = errno;
    inside_ = 0;
    Log(kWrite, 0, step, put, at, fd, put < 0 ? error : 0, name, NULL, NULL, put > 0 ? (size_t)put : 0, iov,
        count);
    End();
    errno = error;
    return put;
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    const int fd = fileno(stream);
    const char* name = Active() && fd >= 0 ? FdName(fd) : NULL;
    if (!name)
        return REAL(fwrite)(data, size, count, stream);
    const uint64_t step = Begin();
    inside_ = 1;
    const int64_t at = (int64_t)ftello(stream);
    const size_t put = REAL(fwrite)(data, size, count, stream);
    const int error = errno;
    inside_ = 0;
    Log(kWrite, 0, step, (int64_t)(put * size), at, fd, put < count ? error : 0, name, NULL, data, put * size,
        NULL, 0);
    End();
    errno = error;
    return put;
}

// --- lengths ---

int ftruncate(int fd, off_t length) {
    const char* name = Active() ? FdName(fd) : NULL;
    if (!name)
        return REAL(ftruncate)(fd, length);
    const uint64_t step = Begin();
    const int rc = REAL(ftruncate)(fd, length);
    const int error = errno;
    Log(kTruncate, 0, step, rc, length, fd, rc ? error : 0, name, NULL, NULL, 0, NULL, 0);
    End();
    errno = error;
    return rc;
}

int ftruncate64(int fd, off_t length) {
    return ftruncate(fd, length);
}

int truncate(const char* path, off_t length) {
    char name[PATH_MAX];
    if (!Active() || !NameOf(AT_FDCWD, path, name))
        return REAL(truncate)(path, length);
    const uint64_t step = Begin();
    const int rc = REAL(truncate)(path, length);
    const int error = errno;
    Log(kTruncate, 0, step, rc, length, -1, rc ? error : 0, name, NULL, NULL, 0, NULL, 0);
    End();
    errno = error;
    return rc;
}

int truncate64(const char* path, off_t length) {
    return truncate(path, length);
}

// --- names ---

// A change of names (rename, link: from and to; unlink: from) under the
// folder, carried out through call and logged. A move between the folder and
// elsewhere is logged by the side within the folder (an unlink or a create
// by rename with an empty first name).
#define RECORD_NAMES(kind, flags, fromDir, from, two, toDir, to, call)                                       \
    do {                                                                                                     \
        char name1[PATH_MAX] = "", name2[PATH_MAX] = "";                                                     \
        const int in1 = Active() && NameOf(fromDir, from, name1);                                            \
        const int in2 = (two) && Active() && NameOf(toDir, to, name2);                                       \
        if (!in1 && !in2)                                                                                    \
            return call;                                                                                     \
        const uint64_t step = Begin();                                                                       \
        inside_ = 1;                                                                                         \
        const int rc = call;                                                                                 \
        const int error = errno;                                                                             \
        inside_ = 0;                                                                                         \
        if (in1 && (two) && !in2)                                                                            \
            Log(kUnlink, 0, step, rc, 0, -1, rc ? error : 0, name1, NULL, NULL, 0, NULL, 0);                 \
        else                                                                                                 \
            Log(kind, flags, step, rc, 0, -1, rc ? error : 0, in1 ? name1 : NULL, name2, NULL, 0, NULL, 0);  \
        End();                                                                                               \
        errno = error;                                                                                       \
        return rc;                                                                                           \
    } while (0)

int rename(const char* from, const char* to) {
    RECORD_NAMES(kRename, 0, AT_FDCWD, from, 1, AT_FDCWD, to, REAL(rename)(from, to));
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    RECORD_NAMES(kRename, 0, fromDir, from, 1, toDir, to, REAL(renameat)(fromDir, from, toDir, to));
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    RECORD_NAMES(kRename, (int)flags, fromDir, from, 1, toDir, to,
                 REAL(renameat2)(fromDir, from, toDir, to, flags));
}

int link(const char* from, const char* to) {
    RECORD_NAMES(kLink, 0, AT_FDCWD, from, 1, AT_FDCWD, to, REAL(link)(from, to));
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    RECORD_NAMES(kLink, flags, fromDir, from, 1, toDir, to, REAL(linkat)(fromDir, from, toDir, to, flags));
}

int unlink(const char* path) {
    RECORD_NAMES(kUnlink, 0, AT_FDCWD, path, 0, AT_FDCWD, path, REAL(unlink)(path));
}

int unlinkat(int dir, const char* path, int flags) {
    RECORD_NAMES(kUnlink, flags, dir, path, 0, AT_FDCWD, path, REAL(unlinkat)(dir, path, flags));
}

int remove(const char* path) {
    RECORD_NAMES(kUnlink, 0, AT_FDCWD, path, 0, AT_FDCWD, path, REAL(remove)(path));
}

// --- syncs and closes ---

#define RECORD_FD(kind, fd, offset, call)                                                                    \
    do {                                                                                                     \
        const char* name = Active() ? FdName(fd) : NULL;                                                     \
        if (!name)                                                                                           \
            return call;                                                                                     \
        const uint64_t step = Begin();                                                                       \
        const int rc = call;                                                                                 \
        const int error = errno;                                                                             \
        Log(kind, 0, step, rc, offset, fd, rc ? error : 0, name, NULL, NULL, 0, NULL, 0);                    \
        End();                                                                                               \
        errno = error;                                                                                       \
        return rc;                                                                                           \
    } while (0)

int fsync(int fd) {
    RECORD_FD(kFsync, fd, 0, REAL(fsync)(fd));
}

int fdatasync(int fd) {
    RECORD_FD(kFdatasync, fd, 0, REAL(fdatasync)(fd));
}

int sync_file_range(int fd, off64_t offset, off64_t n, unsigned int flags) {
    RECORD_FD(kSyncRange, fd, offset, REAL(sync_file_range)(fd, offset, n, flags));
}

int syncfs(int fd) {
    if (!Active())
        return REAL(syncfs)(fd);
    const uint64_t step = Begin();
    const int rc = REAL(syncfs)(fd);
    const int error = errno;
    Log(kSyncFs, 0, step, rc, 0, fd, rc ? error : 0, NULL, NULL, NULL, 0, NULL, 0);
    End();
    errno = error;
    return rc;
}

void sync(void) {
    if (!Active()) {
        REAL(sync)();
        return;
    }
    const uint64_t step = Begin();
    REAL(sync)();
    Log(kSyncFs, 0, step, 0, 0, -1, 0, NULL, NULL, NULL, 0, NULL, 0);
    End();
}

// The descriptor is forgotten whether or not the close succeeds: Linux
// releases it either way.
static void Forget(int fd) {
    if (fd < 0 || fd >= kMaxFds)
        return;
    free(names_[fd]);
    names_[fd] = NULL;
}

int close(int fd) {
    const char* name = Active() ? FdName(fd) : NULL;
    if (!name)
        return REAL(close)(fd);
    const uint64_t step = Begin();
    const int rc = REAL(close)(fd);
    const int error = errno;
    Log(kClose, 0, step, rc, 0, fd, rc ? error : 0, name, NULL, NULL, 0, NULL, 0);
    Forget(fd);
    End();
    errno = error;
    return rc;
}

int fclose(FILE* stream) {
    const int fd = fileno(stream);
    const char* name = Active() && fd >= 0 ? FdName(fd) : NULL;
    if (!name)
        return REAL(fclose)(stream);
    const uint64_t step = Begin();
    inside_ = 1;
    const int rc = REAL(fclose)(stream);
    const int error = errno;
    inside_ = 0;
    Log(kClose, 0, step, rc, 0, fd, rc ? error : 0, name, NULL, NULL, 0, NULL, 0);
    Forget(fd);
    End();
    errno = error;
    return rc;
}
