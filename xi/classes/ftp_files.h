#pragma once

#include "xi/classes/file_protocols.h"
#include "xin/services/ftp.h"

// The "ftp" protocol: files and directories on FTP servers, each object
// with one connection for its URL ("ftp://" and the path it was made for).
// A file connects when opened or asked anything and disconnects when its
// transfer closes; a directory keeps its connection until it is destroyed.
class XiFsFTPFileImp : public XiFsFileImp {
    XI_TYPE_KIND(XiFsFTPFileImp, XiFsFileImp)

public:
    explicit XiFsFTPFileImp(const XiString& path) : ftp_(path.c_str()) {}

    // Reads when bit 1 is set, writes when only bit 2 is; binary with bit 8;
    // append alone is not supported.
    [[nodiscard]] bool Open(int32_t mode) override;
    [[nodiscard]] bool Close() override { return ftp_.Close(); }
    XiString GetName() const override { return XiString(ftp_.GetName().c_str()); }
    // The byte as 0-255, -1 only when none could be read.
    int32_t GetChar() override;
    int32_t Write(const void* buffer, int32_t size) override { return ftp_.Write(buffer, size); }
    int32_t Read(void* buffer, int32_t size) override { return ftp_.Read(buffer, size); }
    bool Rename(const XiString& new_name) override { return ftp_.Rename(new_name.c_str()); }
    bool Delete() override { return ftp_.Delete(); }
    int32_t HasError() const override { return 0; }
    bool Exists() override { return ftp_.Exists(); }
    bool IsReadOnly() override { return false; }
    bool IsDirectory() override { return ftp_.IsDirectory(); }
    bool SetReadOnly(bool) override { return false; }
    int64_t GetSize() override { return ftp_.GetSize(); }
    int64_t GetModificationTime() override { return ftp_.GetModificationTime(); }
    XiString GetProtocol() const override { return XiString("ftp"); }
    // Only from a local file: an upload of its path.
    bool CopyFrom(XiFsFileImp& source, bool overwrite) override;
    // Only to a local file: a download into its path.
    bool CopyTo(XiFsFileImp& target, bool overwrite) override;

private:
    VurOzaFtpFile ftp_;
};

class XiFsFTPDirImp : public XiFsDirImp {
    XI_TYPE_KIND(XiFsFTPDirImp, XiFsDirImp)

public:
    explicit XiFsFTPDirImp(const XiString& path) : XiFsDirImp(path), ftp_(path.c_str()) {}

    bool Create() override { return ftp_.CreateDirectory(); }
    bool Remove() override { return ftp_.RemoveDirectory(); }
    // The entries of the remote directory, with time 0.
    bool Load() override;

private:
    VurOzaFtpDir ftp_;
};

// Registers both under "ftp".
void RegisterFtpProtocol();
