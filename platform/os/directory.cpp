#include "platform/os/directory.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/file_share.h"

namespace plat {

bool GetCurrentDir(std::string& out) {
    std::vector<char> buffer(512);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            out.assign(buffer.data());
            return true;
        }
        if (errno != ERANGE)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool SetCurrentDir(const char* directory) {
    if (!directory || !*directory)
        return false;
    const std::string resolved = ResolvePath(directory);
    return ::chdir(resolved.c_str()) == 0;
}

bool MakeDir(const char* directory) {
    if (!directory || !*directory)
        return false;
    return ::mkdir(ResolvePath(directory).c_str(), 0777) == 0;
}

} // namespace plat
