#include "platform/os/file_list.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

namespace plat {

namespace {

XinFileList& CurrentList() {
    static XinFileList list;
    return list;
}

// "*.*" matches every name, with or without a point, as on Windows.
bool Matches(const std::string& pattern, const char* name) {
    if (pattern == "*.*" || pattern == "*")
        return true;
    return fnmatch(pattern.c_str(), name, FNM_CASEFOLD | FNM_PERIOD) == 0;
}

bool PassesAttributes(const char* name, int32_t attributes) {
    struct stat info;
    if (stat(name, &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return (attributes & kXinFileAttrDirectory) != 0;
    return S_ISREG(info.st_mode);
}

std::string WithSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

} // namespace

const XinFileList& XinFileListGet(const XinFilePattern& pattern) {
    XinFileList& list = CurrentList();
    list.names.clear();
    if (pattern.drives) {
        for (char c = 'A'; c <= 'Z'; ++c)
            list.names.push_back(std::string(1, c) + ":");
    } else if (DIR* dir = opendir(".")) {
        const std::string wanted = pattern.pattern.empty() ? std::string("*.*") : pattern.pattern;
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (Matches(wanted, name) && PassesAttributes(name, pattern.attributes))
                list.names.push_back(WithSlashes(name));
        }
        closedir(dir);
        std::sort(list.names.begin(), list.names.end());
    }
    list.count = static_cast<int32_t>(list.names.size());
    return list;
}

} // namespace plat
