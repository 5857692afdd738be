#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/string.h"

// Files and directories named by location texts. A text with a protocol
// prefix (ftp://host/dir/name, server://...) or a plain local path
// (C:\dir\name, dir/name) is split into protocol and path; the handler
// registered for the protocol makes the file or directory object. Failures
// are answers (null handles, false, 0, -1): nothing is reported here, the
// calling actions report in their own words. GUI thread only.

// Open modes of XiFsFileImp::Open, bit flags. A kind opens for the first of
// read, write, append that is set; a mode with none of them fails.
constexpr int32_t kXiFsOpenRead = 1;
constexpr int32_t kXiFsOpenWrite = 2;  // create or truncate
constexpr int32_t kXiFsOpenAppend = 4; // read and append
constexpr int32_t kXiFsOpenBinary = 8;
// With write: create the file only when it does not exist yet (kinds that
// cannot tell ignore it). Used by copies that must not overwrite.
constexpr int32_t kXiFsOpenExclusive = 16;

// An abstract file. Each kind closes an open file in its destructor.
class XiFsFileImp : public XiImp {
    XI_TYPE_OWN(XiFsFileImp)

public:
    // True when opened; false when already open or the mode has no kind.
    [[nodiscard]] virtual bool Open(int32_t mode) = 0;
    // True when the file was open and closed without error.
    [[nodiscard]] virtual bool Close() = 0;
    // The file's name or location text.
    virtual XiString GetName() const = 0;
    // The next byte as 0-255, or -1 at the end, on error or when not open.
    virtual int32_t GetChar() = 0;
    // Bytes written (fewer than size on error).
    [[nodiscard]] virtual int32_t Write(const void* buffer, int32_t size) = 0;
    // Bytes read; 0 at the end.
    virtual int32_t Read(void* buffer, int32_t size) = 0;
    [[nodiscard]] virtual bool Rename(const XiString& new_name) = 0;
    [[nodiscard]] virtual bool Delete() = 0;
    // Non-zero after an input or output error.
    virtual int32_t HasError() const = 0;
    virtual bool Exists() = 0;
    virtual bool IsReadOnly() = 0;
    virtual bool IsDirectory() = 0;
    [[nodiscard]] virtual bool SetReadOnly(bool flag) = 0;
    // Size in bytes, -1 when it cannot be determined.
    virtual int64_t GetSize() = 0;
    // Seconds since 1 January 1970 of the last change; -1 when it cannot be
    // read or the protocol keeps none.
    virtual int64_t GetModificationTime() { return -1; }
    // "file", "ftp", "server", ...
    virtual XiString GetProtocol() const = 0;
    // Copies source's contents into this file (the generic copy: the
    // source's own CopyTo first, then reads of 64000 bytes). False when
    // anything on the way fails, a write or a close included; without
    // overwrite an existing file is left as it was.
    [[nodiscard]] virtual bool CopyFrom(XiFsFileImp& source, bool overwrite);
    // A protocol's own fast copy of this file onto target; the base has none.
    [[nodiscard]] virtual bool CopyTo(XiFsFileImp& target, bool overwrite);

    // Write of the text's characters, without the terminating zero.
    [[nodiscard]] int32_t WriteText(const XiString& text) { return Write(text.c_str(), text.GetLength()); }

    // The size of one read of the generic copy.
    static constexpr int32_t kCopyChunk = 64000;

protected:
    // The generic copy's reads and writes: source opened for reading, this
    // file opened in the mode, kCopyChunk bytes at a time. False when
    // anything fails, a short write or a close included.
    [[nodiscard]] bool StreamFrom(XiFsFileImp& source, int32_t mode);
};

// Kind of a directory entry.
constexpr int32_t kXiFsAttrDirectory = 16;

// One entry of a directory listing.
struct XiFsDirEntry {
    XiString name;          // without directory part
    int32_t attributes = 0; // kXiFsAttrDirectory for a directory, 0 for a file
    int32_t size = 0;       // bytes (the low 32 bits)
    int64_t time = 0;       // modification time in seconds since 1970; 0 where the protocol has none
};

// An abstract directory. It lists itself lazily: the first GetCount or Next
// lists it, First lists it again.
class XiFsDirImp : public XiImp {
    XI_TYPE_OWN(XiFsDirImp)

public:
    explicit XiFsDirImp(const XiString& path) : path_(path) {}

    [[nodiscard]] virtual bool Create() = 0;
    [[nodiscard]] virtual bool Remove() = 0;
    // Replaces the entries by a fresh listing; false when it failed (the
    // entries are then empty).
    virtual bool Load() = 0;

    const XiString& GetPath() const noexcept { return path_; }
    // Lists first when not yet listed, then the number of entries.
    int32_t GetCount();
    // Lists again and answers the first entry, or null.
    const XiFsDirEntry* First();
    // First when not yet listed; else the entry at the cursor (which moves
    // on), or null after the last.
    const XiFsDirEntry* Next();
    // REQUIRES: 0 <= index < the number of entries.
    const XiFsDirEntry& GetEntry(int32_t index) const {
        assert(index >= 0 && index < static_cast<int32_t>(entries_.size()));
        return entries_[static_cast<size_t>(index)];
    }

protected:
    // For the kinds' Load.
    std::vector<XiFsDirEntry>& Entries() noexcept { return entries_; }

private:
    XiString path_;
    std::vector<XiFsDirEntry> entries_; // the last listing
    int32_t cursor_ = -1;               // -1 until listed, then the index of the next entry
};

using XiFsFileCreator = XiFsFileImp* (*)(const XiString& path);
using XiFsDirCreator = XiFsDirImp* (*)(const XiString& path);

// One protocol: its name (compared exactly, letter case included) and the
// creators of its files and directories, either of which may be missing.
class ProtocolHandlerImp : public XiImp {
    XI_TYPE_OWN(ProtocolHandlerImp)

public:
    explicit ProtocolHandlerImp(const XiString& name) : name_(name) {}

    const XiString& GetName() const noexcept { return name_; }
    // The creator's object for the path; null when the creator is missing
    // or answers none.
    XiHandle<XiFsFileImp> CreateFile(const XiString& path) const;
    XiHandle<XiFsDirImp> CreateDir(const XiString& path) const;

    void SetFileCreator(XiFsFileCreator creator) noexcept { file_creator_ = creator; }
    void SetDirCreator(XiFsDirCreator creator) noexcept { dir_creator_ = creator; }

private:
    XiString name_;
    XiFsFileCreator file_creator_ = nullptr;
    XiFsDirCreator dir_creator_ = nullptr;
};

// The registry of handlers, in registration order. A registration finds the
// handler of that name (or appends a new one) and sets its creator,
// replacing an earlier one.
void RegisterFileProtocol(const XiString& name, XiFsFileCreator creator);
void RegisterDirProtocol(const XiString& name, XiFsDirCreator creator);
// Empties the registry (at exit).
void ClearProtocols();

// Protocol and path of a location text: no ':' or one in second place (a
// drive letter) is "file" with the whole text; else the text before ':'
// when ":\\" or "://" follows (the path is the rest after those three),
// otherwise "invalid" with the whole text.
struct XiLocation {
    XiString protocol;
    XiString path;
};
XiLocation SplitLocation(const XiString& text);

// A new file or directory object for a location text; null for an invalid
// location, a protocol nobody registered or a creator that answers none.
XiHandle<XiFsFileImp> CreateFileFor(const XiString& text);
XiHandle<XiFsDirImp> CreateDirFor(const XiString& text);

// The files opened by the print-file actions, by object identity.
void AddOpenPrintFile(const XiHandle<XiFsFileImp>& file);
bool IsOpenPrintFile(const XiFsFileImp* file);
void RemoveOpenPrintFile(const XiFsFileImp* file);
// Closes every listed file and empties the list (at shutdown).
void CloseOpenPrintFiles();
