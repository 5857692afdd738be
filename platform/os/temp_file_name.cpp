#include "platform/os/temp_file_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/directory.h"

namespace plat {

std::string MakeTempFile(const std::string& folder, const char* prefix) {
    std::string base = folder;
    if (base.empty() && !GetCurrentDir(base))
        return std::string();
    if (!base.empty() && base[0] != '/') {
        std::string current;
        if (!GetCurrentDir(current))
            return std::string();
        base = current + "/" + base;
    }
    if (base.back() != '/')
        base += '/';
    const std::string head = std::string(prefix ? prefix : "").substr(0, 3);
    // Start at a number of this process's own so that two recorders rarely
    // walk the same names.
    const unsigned start = static_cast<unsigned>(getpid()) % 0xFFFF;
    for (unsigned tried = 0; tried < 0xFFFF; ++tried) {
        const unsigned number = (start + tried) % 0xFFFF + 1; // 1 .. FFFF
        char digits[8];
        std::snprintf(digits, sizeof digits, "%X", number);
        const std::string path = base + head + digits + ".tmp";
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    errno = EEXIST;
    return std::string();
}

int CreateBeside(std::string& path, const std::string& replaced) {
    struct stat old {};
    const bool replacing = !replaced.empty() && ::stat(replaced.c_str(), &old) == 0;
    const mode_t mode = replacing ? S_IRUSR | S_IWUSR : 0666;
    const std::string name = path;
    // A name left by a save that was cut short (or put there by someone
    // else) is passed over, not taken: the next one is tried.
    for (unsigned tried = 0; tried < 100; ++tried) {
        path = tried == 0 ? name : name + "." + std::to_string(tried);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

std::string BesideName(const std::string& path, const std::string& suffix) {
    constexpr size_t kNameMax = 255;
    constexpr size_t kCounter = 3; // ".99"
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t room = kNameMax > suffix.size() + kCounter ? kNameMax - suffix.size() - kCounter : 0;
    return path.substr(0, start + std::min(path.size() - start, room)) + suffix;
}

bool ReplaceKeepingMode(const char* from, const char* to) {
    struct stat old {};
    // A file that cannot take the mode (a file system without modes) is
    // still moved, with the mode it was made with.
    if (::stat(to, &old) == 0)
        (void)::chmod(from, old.st_mode & 07777);
    return ::rename(from, to) == 0;
}

} // namespace plat
