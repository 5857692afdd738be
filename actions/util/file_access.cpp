#include "actions/util/file_access.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

XiString DiskPath(const XiString& text) {
    XiString path = text;
    for (int32_t i = 0; i < path.GetLength(); ++i)
        if (path[i] == '\\') {
            path.MakeUnique();
            *path.At(i) = '/';
        }
    return path;
}

bool Same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file on the disk, by its path.
class DiskFile : public UtilFile {
public:
    explicit DiskFile(const XiString& path) : path_(DiskPath(path)) {}

    bool Exists() override {
        struct stat info {};
        return Stat(info);
    }
    bool IsReadOnly() override {
        struct stat info {};
        return Stat(info) && (info.st_mode & S_IWUSR) == 0;
    }
    bool IsDirectory() override {
        struct stat info {};
        return Stat(info) && S_ISDIR(info.st_mode);
    }
    bool SetReadOnly(bool flag) override {
        struct stat info {};
        if (!Stat(info))
            return false;
        mode_t mode = info.st_mode & 07777;
        if (flag) {
            mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // Write permission as a new file would have it, for those who may read.
            mode |= S_IWUSR | (static_cast<mode_t>(S_IWGRP | S_IWOTH) & ~mask & (mode << 1));
        }
        return ::chmod(Path(), mode) == 0;
    }
    int32_t GetModificationTime() override {
        struct stat info {};
        return Stat(info) ? static_cast<int32_t>(info.st_mtime) : -1;
    }
    bool Rename(const XiString& newName) override {
        XiString rest;
        if (UtilFileProtocol(newName, &rest) != "file" || rest.IsEmpty())
            return false;
        const XiString target = DiskPath(rest);
        // A link cannot replace anything: made, it stands for the renamed
        // file, and the old name goes.
        if (::link(Path(), target.c_str()) == 0) {
            if (::unlink(Path()) == 0)
                return true;
            (void)::unlink(target.c_str());
            return false;
        }
        if (errno == EEXIST)
            return false;
        // Folders and file systems without links: rename when the target is free.
        struct stat info {};
        if (::lstat(target.c_str(), &info) == 0)
            return false;
        return ::rename(Path(), target.c_str()) == 0;
    }
    bool Delete() override {
        struct stat info {};
        return Stat(info) && !S_ISDIR(info.st_mode) && ::unlink(Path()) == 0;
    }
    bool CopyFrom(UtilFile& source, bool overwrite) override {
        if (source.GetProtocol() != "file")
            return false;
        const int in = ::open(source.GetPath().c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return false;
        struct stat from {};
        if (::fstat(in, &from) != 0 || !S_ISREG(from.st_mode)) {
            ::close(in);
            return false;
        }
        struct stat to {};
        if (::stat(Path(), &to) == 0 && Same(from, to)) {
            ::close(in); // a copy onto itself would truncate the one file
            return false;
        }
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
        const int out = ::open(Path(), flags, from.st_mode & 0777);
        if (out < 0) {
            ::close(in);
            return false;
        }
        bool ok = true;
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            if (::write(out, buffer.data(), static_cast<size_t>(got)) != got) {
                ok = false;
                break;
            }
        }
        ::close(in);
        if (::close(out) != 0)
            ok = false;
        return ok;
    }
    XiString GetProtocol() const override { return XiString("file"); }
    const XiString& GetPath() const override { return path_; }

private:
    const char* Path() const { return path_.c_str(); }
    bool Stat(struct stat& info) const { return !path_.IsEmpty() && ::stat(Path(), &info) == 0; }

    XiString path_; // '/'-separated
};

} // namespace

XiString UtilFileProtocol(const XiString& text, XiString* rest) {
    const char* s = text.c_str();
    const char* colon = std::strchr(s, ':');
    if (!colon || colon - s == 1) {
        if (rest)
            *rest = text;
        return XiString("file");
    }
    if (std::strncmp(colon, "://", 3) == 0 || std::strncmp(colon, ":\\\\", 3) == 0) {
        if (rest)
            *rest = XiString(colon + 3);
        return XiString(s, static_cast<int32_t>(colon - s));
    }
    if (rest)
        *rest = text;
    return XiString("invalid");
}

std::unique_ptr<UtilFile> UtilOpenFile(const XiString& text) {
    XiString rest;
    if (UtilFileProtocol(text, &rest) != "file")
        return nullptr;
    return std::make_unique<DiskFile>(rest);
}
