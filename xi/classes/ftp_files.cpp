/*
 * Makes FTP files and directories available under the "ftp" protocol by passing calls on to the
 * FTP service objects. Whole-file copies go through Transfer with the local file's path, without
 * Open or Write.
 */
#include "xi/classes/ftp_files.h"

#include <vector>

namespace {

XiFsFileImp* MakeFtpFile(const XiString& path) {
    return new XiFsFTPFileImp(path);
}
XiFsDirImp* MakeFtpDir(const XiString& path) {
    return new XiFsFTPDirImp(path);
}

} // namespace

bool XiFsFTPFileImp::Open(int32_t mode) {
    if (!(mode & (kXiFsOpenRead | kXiFsOpenWrite)))
        return false;
    // Read wins when both bits are set: 1 + 2 reads, 2 + 8 writes binary.
    const bool write = !(mode & kXiFsOpenRead);
    return ftp_.Open(write, (mode & kXiFsOpenBinary) != 0);
}

int32_t XiFsFTPFileImp::GetChar() {
    unsigned char byte = 0;
    return ftp_.Read(&byte, 1) == 1 ? static_cast<int32_t>(byte) : -1;
}

bool XiFsFTPFileImp::CopyFrom(XiFsFileImp& source, bool overwrite) {
    // This replaces the generic copy, so a source of another protocol, "ftp" included, is refused
    // and not streamed.
    if (source.GetProtocol().NotEqualsText("file"))
        return false;
    if (!overwrite && ftp_.Exists())
        return false;
    return ftp_.Transfer(source.GetName().c_str(), true);
}

bool XiFsFTPFileImp::CopyTo(XiFsFileImp& target, bool overwrite) {
    // After a false from here, a target that uses the base CopyFrom goes on to its streamed copy.
    if (target.GetProtocol().NotEqualsText("file"))
        return false;
    if (!overwrite && target.Exists())
        return false;
    return ftp_.Transfer(target.GetName().c_str(), false);
}

bool XiFsFTPDirImp::Load() {
    std::vector<XiFsDirEntry>& entries = Entries();
    // Without this a second listing would be appended to the first.
    entries.clear();
    for (const VurOzaFtpEntry& record : ftp_.List()) {
        XiFsDirEntry entry;
        entry.name = XiString(record.name.c_str(), static_cast<int32_t>(record.name.size()));
        entry.attributes = record.directory ? kXiFsAttrDirectory : 0;
        entry.size = record.size;
        entries.push_back(std::move(entry));
    }
    return true;
}

void RegisterFtpProtocol() {
    RegisterFileProtocol(XiString("ftp"), MakeFtpFile);
    RegisterDirProtocol(XiString("ftp"), MakeFtpDir);
}
