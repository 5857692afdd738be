#include "xi/classes/disk_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/os/directory.h"
#include "platform/os/file_move.h"
#include "platform/os/file_share.h"
#include "platform/os/folder_files.h"
#include "platform/os/raw_file.h"
#include "platform/os/temp_file_name.h"

namespace {

XiFsFileImp* MakeDiskFile(const XiString& path) {
    return new XiFsDiskFileImp(path);
}
XiFsDirImp* MakeDiskDir(const XiString& path) {
    return new XiFsDiskDirImp(path);
}

bool StatPath(const XiString& path, struct stat& info) {
    const std::string resolved = plat::ResolvePath(path.c_str());
    return stat(resolved.c_str(), &info) == 0;
}

} // namespace

XiFsDiskFileImp::~XiFsDiskFileImp() {
    if (stream_)
        std::fclose(stream_);
}

bool XiFsDiskFileImp::Open(int32_t mode) {
    if (stream_)
        return false;
    std::string how;
    if (mode & kXiFsOpenRead)
        how = "r";
    else if (mode & kXiFsOpenWrite)
        how = "w";
    else if (mode & kXiFsOpenAppend)
        how = "a+";
    else
        return false;
    if (mode & kXiFsOpenBinary)
        how += 'b';
    if (how[0] == 'w' && (mode & kXiFsOpenExclusive))
        how += 'x';
    const std::string resolved = plat::ResolvePath(path_.c_str());
    stream_ = std::fopen(resolved.c_str(), how.c_str());
    return stream_ != nullptr;
}

bool XiFsDiskFileImp::Close() {
    if (!stream_)
        return false;
    FILE* stream = stream_;
    stream_ = nullptr;
    const bool had_error = std::ferror(stream) != 0;
    return std::fclose(stream) == 0 && !had_error;
}

int32_t XiFsDiskFileImp::GetChar() {
    if (!stream_)
        return -1;
    const int c = std::fgetc(stream_);
    return c == EOF ? -1 : c;
}

int32_t XiFsDiskFileImp::Write(const void* buffer, int32_t size) {
    if (!stream_ || size <= 0)
        return 0;
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), stream_));
}

int32_t XiFsDiskFileImp::Read(void* buffer, int32_t size) {
    if (!stream_ || size <= 0)
        return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), stream_));
}

bool XiFsDiskFileImp::Rename(const XiString& new_name) {
    return plat::MoveFile(path_.c_str(), new_name.c_str());
}

bool XiFsDiskFileImp::Delete() {
    return plat::DeleteFile(path_.c_str());
}

int32_t XiFsDiskFileImp::HasError() const {
    return stream_ ? std::ferror(stream_) : -1;
}

bool XiFsDiskFileImp::Exists() {
    struct stat info;
    return StatPath(path_, info);
}

bool XiFsDiskFileImp::IsReadOnly() {
    return !plat::CanAccess(path_.c_str(), true);
}

bool XiFsDiskFileImp::IsDirectory() {
    struct stat info;
    return StatPath(path_, info) && S_ISDIR(info.st_mode);
}

bool XiFsDiskFileImp::SetReadOnly(bool flag) {
    return plat::SetFileReadOnly(path_.c_str(), flag);
}

int64_t XiFsDiskFileImp::GetSize() {
    struct stat info;
    return StatPath(path_, info) ? static_cast<int64_t>(info.st_size) : -1;
}

bool XiFsDiskFileImp::CopyFrom(XiFsFileImp& source, bool overwrite) {
    if (source.GetProtocol() == "file")
        return plat::CopyFile(source.GetName().c_str(), path_.c_str(), !overwrite);
    if (source.CopyTo(*this, overwrite))
        return true;
    struct stat info;
    const bool exists = StatPath(path_, info);
    if (exists && !overwrite)
        return false;
    // A device or a pipe cannot be replaced: it takes the bytes itself.
    if (exists && !S_ISREG(info.st_mode))
        return StreamFrom(source, kXiFsOpenWrite | kXiFsOpenBinary);
    return StreamBeside(source, overwrite);
}

bool XiFsDiskFileImp::StreamBeside(XiFsFileImp& source, bool overwrite) {
    const std::string target = plat::ResolvePath(path_.c_str());
    std::string temporary = plat::BesideName(target, ".copy~");
    const int made = plat::CreateBeside(temporary, target);
    if (made < 0) {
        // A file that may be written in a folder that may not: written in
        // place, as the only way left.
        const bool folderShut = errno == EACCES || errno == EPERM;
        return folderShut && overwrite && StreamFrom(source, kXiFsOpenWrite | kXiFsOpenBinary);
    }
    ::close(made);
    XiFsDiskFileImp part(XiString(temporary.c_str()));
    bool ok =
        part.StreamFrom(source, kXiFsOpenWrite | kXiFsOpenBinary) && plat::RawSyncPath(temporary.c_str());
    if (ok)
        ok = overwrite ? plat::ReplaceKeepingMode(temporary.c_str(), target.c_str())
                       : plat::MoveFile(temporary.c_str(), target.c_str());
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The new name is durable only with its folder.
    return plat::RawSyncFolderOf(target.c_str());
}

bool XiFsDiskDirImp::Create() {
    return plat::MakeDir(GetPath().c_str());
}

bool XiFsDiskDirImp::Remove() {
    const std::string resolved = plat::ResolvePath(GetPath().c_str());
    return rmdir(resolved.c_str()) == 0;
}

bool XiFsDiskDirImp::Load() {
    std::vector<XiFsDirEntry>& entries = Entries();
    entries.clear();
    std::vector<plat::FolderEntry> listed;
    if (!plat::ListFolder(GetPath().c_str(), listed))
        return false;
    entries.reserve(listed.size());
    for (const plat::FolderEntry& item : listed) {
        XiFsDirEntry entry;
        entry.name = XiString(item.name.c_str(), static_cast<int32_t>(item.name.size()));
        entry.attributes = item.directory ? kXiFsAttrDirectory : 0;
        entry.size = static_cast<int32_t>(item.size);
        entry.time = item.modified;
        entries.push_back(std::move(entry));
    }
    return true;
}

void RegisterDiskProtocol() {
    RegisterFileProtocol(XiString("file"), MakeDiskFile);
    RegisterDirProtocol(XiString("file"), MakeDiskDir);
}
