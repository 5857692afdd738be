#include "platform/os/file_share.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/temp_file_name.h"

namespace plat {

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

int FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (FoldAscii(static_cast<unsigned char>(*a)) != FoldAscii(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

// True when name begins with prefix, ASCII letters folded as
// EqualsIgnoringCase folds them.
bool BeginsIgnoringCase(const char* name, const std::string& prefix) {
    for (const char c : prefix) {
        if (*name == '\0' || FoldAscii(static_cast<unsigned char>(*name)) != FoldAscii(static_cast<unsigned char>(c)))
            return false;
        ++name;
    }
    return true;
}

// The entry of the directory whose name equals the component without regard
// to case; an exact match wins over a folded one. Empty when none.
std::string FindEntry(const std::string& directory, const std::string& component) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir)
        return std::string();
    std::string found;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
        if (found.empty() && EqualsIgnoringCase(entry->d_name, component.c_str()))
            found = entry->d_name;
    }
    ::closedir(dir);
    return found;
}

std::string Join(const std::string& directory, const std::string& name) {
    if (directory.empty())
        return name;
    if (directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

} // namespace

std::string ResolvePath(const char* path) {
    return ResolvePath(path, nullptr);
}

std::string ResolvePath(const char* path, PathSeen* seen) {
    PathSeen unused;
    PathSeen& found = seen ? *seen : unused;
    found = PathSeen::kUnknown;
    std::string normal(path ? path : "");
    for (char& c : normal) {
        if (c == '\\')
            c = '/';
    }
    if (normal.empty())
        return normal;
    if (Exists(normal)) {
        found = PathSeen::kThere;
        return normal;
    }

    // Most often only the last component is missing as spelt (a file about
    // to be made, a marker that is not there): when its folder is there as
    // spelt, that folder alone is searched, which is what the walk below
    // comes to after looking up each folder on the way once more.
    const size_t last = normal.rfind('/');
    const std::string name = last == std::string::npos ? normal : normal.substr(last + 1);
    if (!name.empty() && name != "." && name != ".." && normal.find("//") == std::string::npos) {
        const std::string folder =
            last == std::string::npos ? std::string() : normal.substr(0, last == 0 ? 1 : last);
        if (folder.empty() || Exists(folder)) {
            const std::string entry = FindEntry(folder, name);
            found = entry.empty() ? PathSeen::kAbsent : PathSeen::kThere;
            return entry.empty() ? normal : Join(folder, entry);
        }
    }

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= normal.size()) {
        size_t slash = normal.find('/', start);
        if (slash == std::string::npos)
            slash = normal.size();
        parts.push_back(normal.substr(start, slash - start));
        start = slash + 1;
    }

    // A leading '/' gives an empty first part: the walk starts at the root.
    std::string resolved = normal[0] == '/' ? "/" : "";
    bool matching = true; // cleared once a component matches nothing
    for (size_t i = normal[0] == '/' ? 1 : 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) {
            // "a//b" reads as "a/b"; a final '/' stays.
            if (i + 1 == parts.size() && !resolved.empty() && resolved.back() != '/')
                resolved += '/';
            continue;
        }
        const std::string candidate = Join(resolved, part);
        if (!matching || part == "." || part == ".." || Exists(candidate)) {
            resolved = candidate;
            continue;
        }
        const std::string entry = FindEntry(resolved, part);
        if (entry.empty()) {
            matching = false;
            resolved = candidate;
        } else {
            resolved = Join(resolved, entry);
        }
    }
    // A component that matched nothing leaves a path that names nothing.
    if (!matching)
        found = PathSeen::kAbsent;
    return resolved;
}

namespace {

// Closes the descriptor keeping errno; null.
FILE* CloseKeepingError(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return nullptr;
}

// The stream over an open descriptor once its sharing lock is held (and a
// file to be emptied is emptied); null, the descriptor closed, otherwise.
FILE* StreamUnderLock(int fd, int share, bool writes, bool truncate, const char* stream_mode) {
    if (share != kShareDenyNone) {
        const int lock = (share == kShareDenyReadWrite || writes) ? LOCK_EX : LOCK_SH;
        if (::flock(fd, lock | LOCK_NB) != 0)
            return CloseKeepingError(fd);
    }
    if (truncate && ::ftruncate(fd, 0) != 0)
        return CloseKeepingError(fd);
    FILE* file = ::fdopen(fd, stream_mode);
    return file ? file : CloseKeepingError(fd);
}

} // namespace

FILE* OpenShared(const char* path, const char* mode, int share) {
    if (!path || !mode || !*mode)
        return nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    bool truncate = false;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
        truncate = true;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    const std::string resolved = ResolvePath(path);
    const int fd = ::open(resolved.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    const bool writes = (flags & (O_RDWR | O_WRONLY)) != 0;
    return StreamUnderLock(fd, share, writes, truncate,
                           plus ? (mode[0] == 'r' ? "r+b" : "w+b") : (mode[0] == 'r' ? "rb" : "wb"));
}

FILE* OpenLockAsSpelt(const char* path) {
    if (!path) {
        errno = EINVAL;
        return nullptr;
    }
    // A lock file is never written: one left by an opener that stopped is
    // empty, and is emptied only when something else wrote into it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fresh = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fresh >= 0)
            return StreamUnderLock(fresh, kShareDenyReadWrite, true, false, "wb");
        if (errno != EEXIST)
            return nullptr;
        // Not through a link either: a link put in its place must not make
        // the opener empty the file it points to.
        const int left = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (left < 0 && errno == ENOENT)
            continue; // its holder removed it meanwhile
        if (left < 0)
            return nullptr;
        FILE* file = StreamUnderLock(left, kShareDenyReadWrite, true, false, "wb");
        struct stat st;
        if (file && ::fstat(left, &st) == 0 && st.st_size > 0 && ::ftruncate(left, 0) != 0) {
            const int saved = errno;
            std::fclose(file);
            errno = saved;
            return nullptr;
        }
        return file;
    }
    return nullptr;
}

bool AnyEntryExists(const char* const* paths, int count) {
    if (count <= 0)
        return false;
    // The common folder of the paths, when every one is a plain name in it.
    const std::string first(paths[0] ? paths[0] : "");
    const size_t slash = first.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
    bool together = first.find('\\') == std::string::npos && first.find("//") == std::string::npos;
    std::vector<std::string> names;
    for (int i = 0; together && i < count; ++i) {
        const std::string path(paths[i] ? paths[i] : "");
        together = path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
        const std::string name = together ? path.substr(folder.size()) : std::string();
        together = together &&
                   name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
        names.push_back(name);
    }
    // A folder that does not open as spelt is looked up path by path below.
    if (together) {
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (dir) {
            bool found = false;
            while (struct dirent* entry = ::readdir(dir)) {
                for (const std::string& name : names)
                    found = found || EqualsIgnoringCase(entry->d_name, name.c_str());
                if (found)
                    break;
            }
            ::closedir(dir);
            return found;
        }
    }
    for (int i = 0; i < count; ++i) {
        PathSeen seen;
        const std::string resolved = ResolvePath(paths[i], &seen);
        if (seen == PathSeen::kThere || (seen == PathSeen::kUnknown && Exists(resolved)))
            return true;
    }
    return false;
}

bool ListFolderAsSpelt(const std::string& folder, std::vector<ListedName>& out, const std::string& prefix) {
    out.clear();
    // The descriptor is read directly: opendir would also ask the system
    // for the folder's block size, one more call for a listing this small.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    alignas(8) char buffer[8192];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0) {
            out.clear();
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || !BeginsIgnoringCase(name, prefix))
                continue;
            out.emplace_back(ListedName{std::string(name), entry->d_type == DT_REG});
        }
    }
    ::close(fd);
    return true;
}

bool ListingHasAny(const std::vector<ListedName>& listing, const char* const* names, int count) {
    for (const ListedName& entry : listing)
        for (int i = 0; i < count; ++i)
            if (names[i] && EqualsIgnoringCase(entry.name.c_str(), names[i]))
                return true;
    return false;
}

FILE* OpenRegularForReading(const char* path, int share, bool* not_regular) {
    if (not_regular)
        *not_regular = false;
    if (!path)
        return nullptr;
    // Opened without waiting, so that a pipe with no writer does not block
    // the opening itself; the check is on what was opened, so no other
    // spelling or link of a device gets through.
    const int fd = ::open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return CloseKeepingError(fd);
    if (!S_ISREG(st.st_mode)) {
        if (not_regular)
            *not_regular = true;
        errno = EINVAL;
        return CloseKeepingError(fd);
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return CloseKeepingError(fd);
    return StreamUnderLock(fd, share, false, false, "rb");
}

bool CanAccess(const char* path, bool write) {
    const std::string resolved = ResolvePath(path);
    return ::access(resolved.c_str(), write ? W_OK : R_OK) == 0;
}

bool GetModificationTime(const char* path, long long& seconds) {
    struct stat st;
    // A path that names a file as spelt is what ResolvePath would answer:
    // one stat instead of two.
    const bool spelt = path && !std::strchr(path, '\\') && ::stat(path, &st) == 0;
    if (!spelt && ::stat(ResolvePath(path).c_str(), &st) != 0)
        return false;
    seconds = static_cast<long long>(st.st_mtime);
    return true;
}

bool DeleteFile(const char* path) {
    // As spelt first: a file there as spelt is the one ResolvePath answers.
    if (path && !std::strchr(path, '\\')) {
        if (::unlink(path) == 0)
            return true;
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
    }
    return ::unlink(ResolvePath(path).c_str()) == 0;
}

bool ReplaceFile(const char* from, const char* to) {
    return ReplaceKeepingMode(ResolvePath(from).c_str(), ResolvePath(to).c_str());
}

} // namespace plat
