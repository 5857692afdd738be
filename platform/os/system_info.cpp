#include "platform/os/system_info.h"

#include <fstream>
#include <sstream>

#include <sys/statvfs.h>

#include "platform/os/file_share.h"

namespace plat {

bool DiskFreeBytes(const char* path, uint64_t& out) {
    out = 0;
    if (!path || !*path)
        return false;
    struct statvfs status {};
    if (::statvfs(ResolvePath(path).c_str(), &status) != 0)
        return false;
    out = static_cast<uint64_t>(status.f_bfree) * status.f_frsize;
    return true;
}

bool ParseMemoryStatus(const std::string& text, MemoryStatus& out) {
    out = MemoryStatus{};
    std::istringstream lines(text);
    std::string line;
    bool available = false, free = false, swap = false;
    uint64_t freeBytes = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        uint64_t kilobytes = 0;
        if (!(fields >> name >> kilobytes))
            continue;
        const uint64_t bytes = kilobytes * 1024;
        if (name == "MemAvailable:") {
            out.physical = bytes;
            available = true;
        } else if (name == "MemFree:") {
            freeBytes = bytes;
            free = true;
        } else if (name == "SwapFree:") {
            out.swap = bytes;
            swap = true;
        }
    }
    if (!available)
        out.physical = freeBytes;
    return (available || free) && swap;
}

bool ReadMemoryStatus(MemoryStatus& out) {
    std::ifstream in("/proc/meminfo");
    std::stringstream text;
    text << in.rdbuf();
    return in && ParseMemoryStatus(text.str(), out);
}

} // namespace plat
