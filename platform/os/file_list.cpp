#include "platform/os/file_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Whether an entry of the kind passes: plain files always unless only
// folders are asked for, folders when asked for.
bool PassesKind(bool folder, const XinFilePattern& pattern) {
    if (folder)
        return pattern.foldersOnly || (pattern.attributes & kXinFileAttrDirectory) != 0;
    return !pattern.foldersOnly;
}

bool PassesAttributes(int dir, const char* name, const XinFilePattern& pattern) {
    struct stat info;
    if (fstatat(dir, name, &info, 0) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
        return false;
    return PassesKind(S_ISDIR(info.st_mode), pattern);
}

std::string WithSlashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

const std::string& WantedOf(const XinFilePattern& pattern, std::string& scratch) {
    if (!pattern.pattern.empty())
        return pattern.pattern;
    scratch = "*.*";
    return scratch;
}

// The status of name in the folder open as dir: 1 read for a folder or a
// plain file, 0 read for anything else (devices, pipes, sockets), -1 when it
// cannot be read.
int32_t ReadStatus(int dir, const char* name, XinFolderEntry& entry) {
    struct statx info {};
    if (statx(dir, name, 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_TYPE))
        return -1;
    if (!S_ISDIR(info.stx_mode) && !S_ISREG(info.stx_mode))
        return 0;
    entry.statusRead = true;
    entry.folder = S_ISDIR(info.stx_mode);
    entry.size = static_cast<int64_t>(info.stx_size);
    entry.ownerWritable = (info.stx_mode & S_IWUSR) != 0;
    entry.modified = static_cast<std::time_t>(info.stx_mtime.tv_sec);
    entry.accessed = static_cast<std::time_t>(info.stx_atime.tv_sec);
    entry.hasBirthTime = (info.stx_mask & STATX_BTIME) != 0;
    entry.born = entry.hasBirthTime ? static_cast<std::time_t>(info.stx_btime.tv_sec) : 0;
    return 1;
}

} // namespace

const XinFileList& XinFileListGet(const XinFilePattern& pattern) {
    XinFileList& list = CurrentList();
    list.names.clear();
    if (pattern.drives) {
        for (char c = 'A'; c <= 'Z'; ++c)
            list.names.push_back(std::string(1, c) + ":");
    } else if (DIR* dir = opendir(".")) {
        std::string scratch;
        const std::string& wanted = WantedOf(pattern, scratch);
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (IsDotEntry(name))
                continue;
            if (Matches(wanted, name) && PassesAttributes(dirfd(dir), name, pattern))
                list.names.push_back(WithSlashes(name));
        }
        closedir(dir);
        std::sort(list.names.begin(), list.names.end());
    }
    list.count = static_cast<int32_t>(list.names.size());
    return list;
}

bool XinFolderEntriesGet(const std::string& folder, const XinFilePattern& pattern,
                         std::vector<XinFolderEntry>& out) {
    out.clear();
    if (pattern.drives) {
        XinFolderEntry root;
        root.name = "/";
        root.folder = true;
        out.push_back(root);
        return true;
    }
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    DIR* dir = fdopendir(descriptor);
    if (!dir) {
        close(descriptor);
        return false;
    }
    std::string scratch;
    const std::string& wanted = WantedOf(pattern, scratch);
    while (const dirent* found = readdir(dir)) {
        const char* name = found->d_name;
        if (!Matches(wanted, name))
            continue;
        XinFolderEntry entry;
        entry.name = WithSlashes(name);
        const int32_t status = ReadStatus(descriptor, name, entry);
        if (status == 0)
            continue;
        // An entry gone or unreadable since the listing keeps its name; its
        // kind is the one the listing gave.
        if (status < 0)
            entry.folder = found->d_type == DT_DIR;
        if (!PassesKind(entry.folder, pattern))
            continue;
        out.push_back(std::move(entry));
    }
    closedir(dir);
    std::stable_sort(out.begin(), out.end(), [](const XinFolderEntry& a, const XinFolderEntry& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return true;
}

} // namespace plat
