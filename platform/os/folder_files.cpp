#include "platform/os/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os/file_move.h"
#include "platform/os/file_share.h"
#include "platform/os/raw_file.h"
#include "platform/os/temp_file_name.h"

namespace plat {

namespace {

bool CopyBytes(int in, int out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!RawWriteAll(out, buffer, static_cast<size_t>(n)))
            return false;
    }
}

// Copies into the open file, emptied first when told (a plain file, which
// is then synced: a device or a pipe has nothing to sync); closes it.
bool CopyInPlace(int in, int out, bool empty_first) {
    bool ok = (!empty_first || ftruncate(out, 0) == 0) && CopyBytes(in, out);
    ok = ok && (!empty_first || RawSync(out));
    ok = close(out) == 0 && ok;
    return ok;
}

// An existing target is replaced only by a whole copy: the bytes go to a new
// file beside it, which is synced and then moved over it, so that a copy
// cut short (a full disk) leaves the old target as it was. A target that is
// a link has the file it leads to replaced, as a copy into it would; one
// that is no plain file, or a file that may be written in a folder that may
// not, is written into as the only way left.
bool ReplaceWithCopy(int in, const std::string& target) {
    // A target that may not be written is refused as before, though its
    // folder would let it be replaced.
    const int check = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (check < 0)
        return false;
    struct stat info;
    if (fstat(check, &info) != 0 || !S_ISREG(info.st_mode))
        return CopyInPlace(in, check, false); // a device or a pipe takes the bytes itself
    std::string replaced = target;
    if (char* real = realpath(target.c_str(), nullptr)) {
        replaced = real;
        free(real);
    }
    std::string temporary = BesideName(replaced, ".copy~");
    const int out = CreateBeside(temporary, replaced);
    if (out < 0) {
        if (errno == EACCES || errno == EPERM)
            return CopyInPlace(in, check, true);
        close(check);
        return false;
    }
    close(check);
    bool ok = CopyBytes(in, out) && RawSync(out);
    ok = close(out) == 0 && ok;
    ok = ok && ReplaceKeepingMode(temporary.c_str(), replaced.c_str());
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The new name is durable only with its folder.
    return RawSyncFolderOf(replaced.c_str());
}

// A new name's copy is written under a name of its own beside the target,
// made as the target would have been (O_EXCL|O_NOFOLLOW, the source's
// permission bits narrowed by the umask); ".1", ".2", ... is added to a
// name already taken. -1 (errno set) when no file was made.
int CreateNewBeside(std::string& path, mode_t mode) {
    const std::string name = path;
    for (unsigned tried = 0; tried < 100; ++tried) {
        path = tried == 0 ? name : name + "." + std::to_string(tried);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Copies into a file created under the target's name: for a file system
// that can neither move without replacing nor link, where this is the only
// way left that never replaces a file that appeared meanwhile.
bool CopyUnderName(int in, const std::string& target, mode_t mode) {
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0)
        return false;
    bool ok = CopyBytes(in, out) && RawSync(out);
    ok = close(out) == 0 && ok && RawSyncFolderOf(target.c_str());
    if (!ok)
        unlink(target.c_str());
    return ok;
}

// A target that does not exist yet gets the copy whole or not at all: the
// bytes go to a new file beside it, which is synced and then moved to the
// name without replacing anything (a file that appeared there meanwhile is
// replaced by the rules of a replacing copy, or fails the copy when the
// name must be free). A cut before the move leaves no file under the name.
bool CopyToNewName(int in, const std::string& target, mode_t mode, bool fail_if_exists) {
    std::string temporary = BesideName(target, ".copy~");
    const int out = CreateNewBeside(temporary, mode);
    if (out < 0)
        return false;
    bool ok = CopyBytes(in, out) && RawSync(out);
    ok = close(out) == 0 && ok;
    if (ok && MoveFile(temporary.c_str(), target.c_str())) {
        // The name is on the disk before the copy answers done.
        if (RawSyncFolderOf(target.c_str()))
            return true;
        unlink(target.c_str());
        return false;
    }
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    if (!ok)
        return false;
    if (error == EEXIST)
        return !fail_if_exists && lseek(in, 0, SEEK_SET) == 0 && ReplaceWithCopy(in, target);
    if (error == EPERM || error == EOPNOTSUPP)
        return lseek(in, 0, SEEK_SET) == 0 && CopyUnderName(in, target, mode);
    return false;
}

} // namespace

bool CopyFile(const char* from, const char* to, bool fail_if_exists) {
    const std::string source = ResolvePath(from);
    const std::string target = ResolvePath(to);
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info;
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    // Anything under the name, a link that leads nowhere included, is a
    // file to replace or a name that is not free.
    struct stat there;
    if (lstat(target.c_str(), &there) == 0) {
        const bool ok = !fail_if_exists && ReplaceWithCopy(in, target);
        const int error = fail_if_exists ? EEXIST : errno;
        close(in);
        errno = error;
        return ok;
    }
    const bool ok = CopyToNewName(in, target, info.st_mode & 0777, fail_if_exists);
    const int error = errno;
    close(in);
    errno = error;
    return ok;
}

bool ListFolder(const char* path, std::vector<FolderEntry>& out) {
    out.clear();
    const std::string folder = ResolvePath(path);
    const int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return false;
    DIR* dir = fdopendir(dir_fd);
    if (!dir) {
        close(dir_fd);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        FolderEntry item;
        item.name = entry->d_name;
        struct stat info;
        if (fstatat(dir_fd, entry->d_name, &info, 0) == 0) {
            item.directory = S_ISDIR(info.st_mode);
            item.size = info.st_size;
            item.modified = info.st_mtim.tv_sec;
        }
        out.push_back(std::move(item));
    }
    closedir(dir); // closes dir_fd as well
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.directory != b.directory)
            return a.directory;
        return a.name < b.name;
    });
    return true;
}

} // namespace plat
