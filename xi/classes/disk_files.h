#pragma once

#include <cstdio>

#include "xi/classes/file_protocols.h"

// The "file" protocol: files and directories on local paths, written with
// '\' or '/' and looked up without regard to letter case where the exact
// name does not exist. A disk file holds one buffered stream while open.
class XiFsDiskFileImp : public XiFsFileImp {
    XI_TYPE_KIND(XiFsDiskFileImp, XiFsFileImp)

public:
    explicit XiFsDiskFileImp(const XiString& path) : path_(path) {}
    ~XiFsDiskFileImp() override;
    XiFsDiskFileImp(const XiFsDiskFileImp&) = delete;
    XiFsDiskFileImp& operator=(const XiFsDiskFileImp&) = delete;

    // "r" for read, else "w" for write, else "a+" for append, then "b" for
    // binary (and "x" for an exclusive write); other readers and writers
    // are not kept out.
    [[nodiscard]] bool Open(int32_t mode) override;
    [[nodiscard]] bool Close() override;
    XiString GetName() const override { return path_; }
    int32_t GetChar() override;
    int32_t Write(const void* buffer, int32_t size) override;
    int32_t Read(void* buffer, int32_t size) override;
    // Moves the file; the object keeps its old path. A file of the new name
    // is never replaced.
    bool Rename(const XiString& new_name) override;
    bool Delete() override;
    // -1 when not open, else the stream's error indicator.
    int32_t HasError() const override;
    bool Exists() override;
    // Also true when the path does not exist.
    bool IsReadOnly() override;
    bool IsDirectory() override;
    bool SetReadOnly(bool flag) override;
    int64_t GetSize() override;
    XiString GetProtocol() const override { return XiString("file"); }
    // From another disk file: the file copy (an existing target fails
    // without overwrite); else the generic copy, written beside the target
    // and moved to its name only when whole, so that a copy cut short
    // leaves an existing target as it was and no file cut short.
    bool CopyFrom(XiFsFileImp& source, bool overwrite) override;

private:
    // The generic copy into a new file beside the target, then moved over
    // it (overwrite) or to its name only while none is there.
    [[nodiscard]] bool StreamBeside(XiFsFileImp& source, bool overwrite);

    FILE* stream_ = nullptr; // the open stream, or null
    XiString path_;          // the local path, unchanged
};

// A local directory. Its listing holds "." and ".." and the subdirectories
// first, then the files, each group in name order; it reads the directory
// by its path and leaves the current directory alone.
class XiFsDiskDirImp : public XiFsDirImp {
    XI_TYPE_KIND(XiFsDiskDirImp, XiFsDirImp)

public:
    explicit XiFsDiskDirImp(const XiString& path) : XiFsDirImp(path) {}

    // The parent must exist.
    bool Create() override;
    // It must be empty.
    bool Remove() override;
    bool Load() override;
};

// Registers both under "file".
void RegisterDiskProtocol();
