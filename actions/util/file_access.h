#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"

// The files behind location texts as the file statements use them: a small
// interface of this folder's own, so that the statements do not depend on
// which protocols exist. Only disk files ("file") have one so far; texts of
// other protocols (ftp://...) open no file.
class UtilFile {
public:
    virtual ~UtilFile() = default;

    virtual bool Exists() = 0;
    // True when the file's read-only attribute is set (for disk files: no
    // write permission for its owner).
    virtual bool IsReadOnly() = 0;
    virtual bool IsDirectory() = 0;
    [[nodiscard]] virtual bool SetReadOnly(bool flag) = 0;
    // Seconds since 1 January 1970 of the last change; -1 when unknown.
    virtual int32_t GetModificationTime() = 0;
    // Gives the file the new location; never replaces a file that is there.
    [[nodiscard]] virtual bool Rename(const XiString& newName) = 0;
    // Removes the file (not a folder).
    [[nodiscard]] virtual bool Delete() = 0;
    // Makes this file a copy of the source; without overwrite an existing
    // file is left as it was (and the copy fails). A file is never copied
    // onto itself.
    [[nodiscard]] virtual bool CopyFrom(UtilFile& source, bool overwrite) = 0;
    // "file" for disk files.
    virtual XiString GetProtocol() const = 0;
    // The location inside the protocol.
    virtual const XiString& GetPath() const = 0;
};

// The protocol of a location text: "file" for a text without a colon or
// whose first colon follows a one-letter drive; the text before the first
// colon when "://" or ":\\" begins there; otherwise "invalid". The rest (the
// path inside the protocol) goes to rest when given.
XiString UtilFileProtocol(const XiString& text, XiString* rest = nullptr);

// The file of the location text; null when its protocol has no files here.
std::unique_ptr<UtilFile> UtilOpenFile(const XiString& text);
