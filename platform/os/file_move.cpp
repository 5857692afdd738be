#include "platform/os/file_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/os/file_share.h"

namespace plat {

bool MoveFile(const char* from, const char* to) {
    const std::string source = ResolvePath(from);
    const std::string target = ResolvePath(to);
    // renameat2 with RENAME_NOREPLACE checks and moves in one step.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without that flag: a hard link refuses an existing name.
    if (link(source.c_str(), target.c_str()) != 0)
        return false;
    if (unlink(source.c_str()) != 0) {
        const int saved = errno;
        (void)unlink(target.c_str());
        errno = saved;
        return false;
    }
    return true;
}

bool SetFileReadOnly(const char* path, bool readOnly) {
    const std::string resolved = ResolvePath(path);
    struct stat info;
    if (stat(resolved.c_str(), &info) != 0)
        return false;
    mode_t mode = info.st_mode & 07777;
    mode = readOnly ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    return chmod(resolved.c_str(), mode) == 0;
}

bool IsFileReadOnly(const char* path) {
    const std::string resolved = ResolvePath(path);
    struct stat info;
    if (stat(resolved.c_str(), &info) != 0)
        return false;
    return (info.st_mode & 0222) == 0;
}

void Sleep(int32_t milliseconds) {
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace plat
