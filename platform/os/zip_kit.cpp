#include "platform/os/zip_kit.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include "platform/os/raw_file.h"
#include "platform/os/temp_file_name.h"

namespace plat {

ZipCommandRecord::ZipCommandRecord(size_t size) : bytes_(size, 0) {
    assert(size >= 4);
    SetWord(0, static_cast<int32_t>(size));
}

void ZipCommandRecord::SetWord(size_t offset, int32_t value) {
    assert(offset % 4 == 0 && offset + 4 <= bytes_.size());
    const uint32_t bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        bytes_[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t ZipCommandRecord::Word(size_t offset) const {
    assert(offset % 4 == 0 && offset + 4 <= bytes_.size());
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(bytes_[offset + i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

void ZipCommandRecord::SetText(size_t offset, std::string text) {
    assert(offset % 4 == 0 && offset + 4 <= bytes_.size());
    texts_[offset] = std::move(text);
}

const std::string& ZipCommandRecord::Text(size_t offset) const {
    static const std::string kNone;
    auto found = texts_.find(offset);
    return found == texts_.end() ? kNone : found->second;
}

namespace {

constexpr size_t kChunk = 64 * 1024;

std::string SlashPath(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder and those above it; false when one cannot be made.
bool MakeFolders(const std::string& path, std::vector<std::string>* made = nullptr) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0777) == 0) {
            if (made)
                made->push_back(part);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// --- Unzip ------------------------------------------------------------------------

// The segments of an entry name ('/' and '\' both separate; empty and "."
// segments dropped); false for a name that would leave the destination: a
// leading separator, a drive, or a ".." segment.
bool SafeSegments(std::string_view name, std::vector<std::string>& segments) {
    segments.clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.find(':') != std::string_view::npos)
        return false; // a drive ("C:") or a stream name: never a plain relative path
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i != name.size() && name[i] != '/' && name[i] != '\\')
            continue;
        const std::string_view part = name.substr(start, i - start);
        start = i + 1;
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            segments.emplace_back(part);
    }
    return true;
}

bool Matches(const std::string& pattern, const std::string& fileName) {
    if (pattern.empty() || pattern == "*.*" || pattern == "*")
        return true;
    return ::fnmatch(pattern.c_str(), fileName.c_str(), 0) == 0;
}

struct UnzipEntry {
    unz64_file_pos position{};
    std::vector<std::string> segments;
    bool folder = false;
};

// An open folder descriptor, closed with its holder.
struct FolderHandle {
    int fd = -1;
    explicit FolderHandle(int value) : fd(value) {}
    ~FolderHandle() {
        if (fd >= 0)
            ::close(fd);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
};

// The folders below the destination whose names an unzip changed, each
// with one name in it, so that each is synced once when all is written.
class ChangedFolders {
public:
    // The name segments[at] was made or replaced in the folder of the
    // segments before it.
    void Note(const std::vector<std::string>& segments, size_t at) {
        std::string folder;
        for (size_t i = 0; i < at; ++i)
            folder += "/" + segments[i];
        folders_.emplace(folder, segments[at]);
    }
    // Syncs each folder noted; false when one cannot be synced.
    bool Sync(const std::string& destination) const {
        for (const auto& [folder, name] : folders_)
            if (!plat::RawSyncFolderOf((destination + folder + "/" + name).c_str()))
                return false;
        return true;
    }

private:
    std::map<std::string, std::string> folders_; // "" or "/a/b" below the destination -> a name in it
};

// Opens (making it when missing) the folder of the segments below the
// destination folder, never through a link: a segment that is a link or
// not a folder answers kZipUnsafeEntry, one that cannot be made
// kZipTargetWrite. The descriptor goes into out; a folder made gets its
// name noted in changed.
int32_t OpenFolderBelow(int destination, const std::vector<std::string>& segments, size_t count, int& out,
                        ChangedFolders& changed) {
    out = -1;
    int current = ::dup(destination);
    if (current < 0)
        return kZipTargetWrite;
    for (size_t i = 0; i < count; ++i) {
        const char* name = segments[i].c_str();
        if (::mkdirat(current, name, 0777) == 0) {
            changed.Note(segments, i);
        } else if (errno != EEXIST) {
            ::close(current);
            return kZipTargetWrite;
        }
        const int next = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(current);
        if (next < 0)
            return error == ELOOP || error == ENOTDIR ? kZipUnsafeEntry : kZipTargetWrite;
        current = next;
    }
    out = current;
    return kZipOk;
}

// Whether a path below the destination passes through a link or ends in
// one (the last segment is only looked at for a file); checked for every
// entry before the first file is written.
bool PassesThroughLink(const std::string& destination, const std::vector<std::string>& segments) {
    std::string path = destination;
    for (const std::string& segment : segments) {
        path += "/" + segment;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return false; // nothing below a missing part exists yet
        if (S_ISLNK(info.st_mode))
            return true;
    }
    return false;
}

// A new file of the folder beside the name, made with O_EXCL and never
// through a link; its name goes into temporary. -1 when none can be made.
int CreateBesideIn(int folder, const std::string& name, std::string& temporary) {
    const std::string base = plat::BesideName(name, ".unzip~");
    for (unsigned tried = 0; tried < 100; ++tried) {
        temporary = tried == 0 ? base : base + "." + std::to_string(tried);
        const int fd =
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Copies the current entry's bytes into the folder under the name, not
// through a link of that name. The bytes go to a new file beside it that
// is moved to the name only when whole and checked, so that a write cut
// short or a damaged entry leaves no file cut short, and a file it
// replaces stays as it was, its permissions kept by the new one. named
// tells whether the name now leads to a new file (not one written in place).
int32_t ExtractCurrent(unzFile archive, int folder, const std::string& name, bool& named) {
    named = false;
    struct stat old {};
    const bool replacing = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISLNK(old.st_mode))
        return kZipUnsafeEntry;
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return kZipArchiveDamaged;
    std::string temporary;
    int fd = CreateBesideIn(folder, name, temporary);
    // A file that may be written in a folder that may not: written in
    // place, as the only way left.
    const bool inPlace = fd < 0 && (errno == EACCES || errno == EPERM) && replacing && S_ISREG(old.st_mode);
    if (inPlace)
        fd = ::openat(folder, name.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unzCloseCurrentFile(archive);
        return kZipTargetWrite;
    }
    std::vector<char> buffer(kChunk);
    int32_t code = kZipOk;
    for (;;) {
        const int got = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            code = kZipArchiveDamaged;
            break;
        }
        if (got == 0)
            break;
        if (::write(fd, buffer.data(), static_cast<size_t>(got)) != got) {
            code = kZipTargetWrite;
            break;
        }
    }
    if (code == kZipOk && replacing && S_ISREG(old.st_mode) && !inPlace)
        (void)::fchmod(fd, old.st_mode & 07777);
    // On the disk before it takes the name.
    if (code == kZipOk && !plat::RawSync(fd))
        code = kZipTargetWrite;
    if (::close(fd) != 0 && code == kZipOk)
        code = kZipTargetWrite;
    // The check sum is compared when the entry is closed.
    if (unzCloseCurrentFile(archive) != UNZ_OK && code == kZipOk)
        code = kZipArchiveDamaged;
    if (inPlace)
        return code;
    if (code == kZipOk && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        code = kZipTargetWrite;
    if (code != kZipOk)
        (void)::unlinkat(folder, temporary.c_str(), 0);
    named = code == kZipOk;
    return code;
}

int32_t Unpack(unzFile archive, const ZipCommandRecord& record) {
    const std::string pattern = record.Text(16);
    std::string destination = SlashPath(record.Text(24));
    if (destination.empty())
        destination = ".";
    const bool overwrite = record.Word(36) != 0;
    const bool flatten = record.Word(48) != 0;

    // Every name is checked before the first file is written.
    std::vector<UnzipEntry> entries;
    std::vector<char> name(65536);
    int rc = unzGoToFirstFile(archive);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(archive)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return kZipArchiveDamaged;
        UnzipEntry entry;
        const std::string_view text(name.data());
        if (!SafeSegments(text, entry.segments))
            return kZipUnsafeEntry;
        entry.folder = text.back() == '/' || text.back() == '\\';
        if (unzGetFilePos64(archive, &entry.position) != UNZ_OK)
            return kZipArchiveDamaged;
        if (!entry.segments.empty())
            entries.push_back(std::move(entry));
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return kZipArchiveDamaged;

    // A link in the destination, made before or by the archive's owner,
    // would carry an entry outside it: such an archive writes nothing.
    for (const UnzipEntry& entry : entries) {
        const std::vector<std::string> flat{entry.segments.back()};
        if (PassesThroughLink(destination, flatten ? flat : entry.segments))
            return kZipUnsafeEntry;
    }
    std::vector<std::string> madeAbove;
    if (!MakeFolders(destination, &madeAbove))
        return kZipTargetWrite;
    ChangedFolders changed;
    FolderHandle root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.fd < 0)
        return kZipTargetWrite;
    for (const UnzipEntry& entry : entries) {
        if (entry.folder && flatten)
            continue;
        if (!entry.folder && !Matches(pattern, entry.segments.back()))
            continue;
        const std::vector<std::string> flat{entry.segments.back()};
        const std::vector<std::string>& segments = flatten ? flat : entry.segments;
        // Folders: every segment; files: the segments above the name.
        int folderFd = -1;
        if (const int32_t code = OpenFolderBelow(root.fd, segments, segments.size() - (entry.folder ? 0 : 1),
                                                 folderFd, changed);
            code != kZipOk)
            return code;
        FolderHandle folder(folderFd);
        if (entry.folder)
            continue;
        struct stat info {};
        if (!overwrite && ::fstatat(folder.fd, segments.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        unz64_file_pos position = entry.position;
        if (unzGoToFilePos64(archive, &position) != UNZ_OK)
            return kZipArchiveDamaged;
        bool named = false;
        if (const int32_t code = ExtractCurrent(archive, folder.fd, segments.back(), named); code != kZipOk)
            return code;
        if (named)
            changed.Note(segments, segments.size() - 1);
    }
    // The names made are durable before the unzip answers done: one sync
    // of each folder, however many files went into it.
    for (const std::string& part : madeAbove)
        if (!plat::RawSyncFolderOf(part.c_str()))
            return kZipTargetWrite;
    return changed.Sync(destination) ? kZipOk : kZipTargetWrite;
}

// --- Zip --------------------------------------------------------------------------

// The file list's names: blank-separated, a name between double quotes may
// hold blanks.
std::vector<std::string> SplitFileList(const std::string& list) {
    std::vector<std::string> names;
    size_t i = 0;
    while (i < list.size()) {
        if (list[i] == ' ' || list[i] == '\t') {
            ++i;
            continue;
        }
        if (list[i] == '"') {
            const size_t close = list.find('"', i + 1);
            const size_t end = close == std::string::npos ? list.size() : close;
            names.push_back(list.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < list.size() && list[end] != ' ' && list[end] != '\t')
            ++end;
        names.push_back(list.substr(i, end - i));
        i = end;
    }
    return names;
}

struct ZipItem {
    std::string source;
    std::string entry;
};

class Collector {
public:
    Collector(bool recurse, bool namesOnly) : recurse_(recurse), namesOnly_(namesOnly) {}

    // Adds the named file (or, when recursing, the folder's files); a
    // wildcard in the file name matches within its folder.
    int32_t AddNamed(const std::string& named) {
        std::string path = SlashPath(named);
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const std::string base = BaseName(path);
        if (base.find_first_of("*?") == std::string::npos) {
            if (!Exists(path))
                return kZipSourceMissing;
            return Add(path, base);
        }
        const std::string folder = FolderOf(path);
        for (const std::string& child : Listing(folder))
            if (::fnmatch(base.c_str(), child.c_str(), 0) == 0)
                if (const int32_t code = Add(folder + "/" + child, child); code != kZipOk)
                    return code;
        return kZipOk;
    }
    std::vector<ZipItem>& Items() { return items_; }

private:
    int32_t Add(const std::string& path, const std::string& entry) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            return kZipSourceMissing;
        if (S_ISDIR(info.st_mode)) {
            if (!recurse_)
                return kZipOk; // a folder is stored only when recursing
            // A link back to a folder being walked is not walked again: a
            // loop of links would never end.
            const std::pair<dev_t, ino_t> folder{info.st_dev, info.st_ino};
            if (!walking_.insert(folder).second)
                return kZipOk;
            int32_t code = kZipOk;
            for (const std::string& child : Listing(path))
                if ((code = Add(path + "/" + child, entry + "/" + child)) != kZipOk)
                    break;
            walking_.erase(folder);
            return code;
        }
        if (!S_ISREG(info.st_mode))
            return kZipOk;
        items_.push_back({path, namesOnly_ ? BaseName(entry) : entry});
        return kZipOk;
    }
    // The folder's entries but "." and "..", sorted so that archives come
    // out alike.
    static std::vector<std::string> Listing(const std::string& folder) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    bool recurse_;
    bool namesOnly_;
    std::vector<ZipItem> items_;
    std::set<std::pair<dev_t, ino_t>> walking_; // the folders Add is inside of
};

zip_fileinfo InfoOf(const std::string& path) {
    zip_fileinfo info{};
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return info;
    std::tm local{};
    const time_t when = status.st_mtime;
    ::localtime_r(&when, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

int32_t StoreItem(zipFile archive, const ZipItem& item, int level) {
    const int fd = ::open(item.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kZipSourceMissing;
    struct stat status {};
    const bool large = ::fstat(fd, &status) == 0 && status.st_size >= 0xffffffffLL;
    const zip_fileinfo info = InfoOf(item.source);
    if (zipOpenNewFileInZip3_64(archive, item.entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                level == 0 ? 0 : Z_DEFLATED, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, large ? 1 : 0) != ZIP_OK) {
        ::close(fd);
        return kZipArchiveWrite;
    }
    std::vector<char> buffer(kChunk);
    int32_t code = kZipOk;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            code = kZipSourceMissing;
            break;
        }
        if (got == 0)
            break;
        if (zipWriteInFileInZip(archive, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK) {
            code = kZipArchiveWrite;
            break;
        }
    }
    ::close(fd);
    if (zipCloseFileInZip(archive) != ZIP_OK && code == kZipOk)
        code = kZipArchiveWrite;
    return code;
}

int32_t Pack(const ZipCommandRecord& record) {
    const std::string archivePath = SlashPath(record.Text(8));
    if (archivePath.empty())
        return kZipArchiveOpen;
    int level = record.Word(40);
    level = level < 0 ? 0 : level > 9 ? 9 : level;
    Collector files(record.Word(36) != 0, record.Word(76) != 0);
    for (const std::string& named : SplitFileList(record.Text(12)))
        if (const int32_t code = files.AddNamed(named); code != kZipOk)
            return code;
    if (files.Items().empty())
        return kZipNothingToDo;

    // Made anew, never through a link or over a file left there; it takes
    // the old archive's permissions as it replaces it.
    std::string temporary = plat::BesideName(archivePath, ".part");
    const int fd = plat::CreateBeside(temporary, archivePath);
    if (fd < 0)
        return kZipArchiveOpen;
    ::close(fd);
    zipFile archive = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (!archive) {
        ::unlink(temporary.c_str());
        return kZipArchiveOpen;
    }
    int32_t code = kZipOk;
    for (const ZipItem& item : files.Items())
        if ((code = StoreItem(archive, item, level)) != kZipOk)
            break;
    if (zipClose(archive, nullptr) != ZIP_OK && code == kZipOk)
        code = kZipArchiveWrite;
    // On the disk before it takes the archive's name, and under that name
    // before a source is deleted: a power cut never leaves the sources gone
    // and the archive not whole.
    if (code == kZipOk && !plat::RawSyncPath(temporary.c_str()))
        code = kZipArchiveWrite;
    if (code == kZipOk && !plat::ReplaceKeepingMode(temporary.c_str(), archivePath.c_str()))
        code = kZipArchiveWrite;
    if (code != kZipOk) {
        ::unlink(temporary.c_str());
        return code;
    }
    const bool named = plat::RawSyncFolderOf(archivePath.c_str());
    if (record.Word(68) == 0)
        return kZipOk;
    if (!named)
        return kZipSourceDelete; // the sources stay while the archive's name may be lost
    struct stat made {};
    const bool madeKnown = ::stat(archivePath.c_str(), &made) == 0;
    for (const ZipItem& item : files.Items()) {
        // An old archive among its own sources is replaced already: deleting
        // it by that name would delete the new archive.
        struct stat source {};
        if (madeKnown && ::stat(item.source.c_str(), &source) == 0 && source.st_dev == made.st_dev &&
            source.st_ino == made.st_ino)
            continue;
        if (::unlink(item.source.c_str()) != 0)
            code = kZipSourceDelete;
    }
    return code;
}

} // namespace

int32_t UnzipRequest(const ZipCommandRecord& record) {
    if (record.Size() != kUnzipRecordSize || record.Word(4) != kUnzipFunction)
        return kZipBadRecord;
    const std::string archivePath = SlashPath(record.Text(8));
    unzFile archive = archivePath.empty() ? nullptr : unzOpen64(archivePath.c_str());
    if (!archive)
        return kZipArchiveOpen;
    const int32_t code = Unpack(archive, record);
    unzClose(archive);
    return code;
}

int32_t ZipRequest(const ZipCommandRecord& record) {
    if (record.Size() != kZipRecordSize || record.Word(4) != kZipFunction)
        return kZipBadRecord;
    return Pack(record);
}

} // namespace plat
