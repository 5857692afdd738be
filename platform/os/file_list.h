#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The file listing of the native layer: the names of the current folder's
// files that match a pattern, or the drive names.
namespace plat {

// Attribute bits of the pattern record's attribute test. Plain files always
// pass; a folder passes only when the test asks for folders.
constexpr int32_t kXinFileAttrReadOnly = 0x01;
constexpr int32_t kXinFileAttrHidden = 0x02;
constexpr int32_t kXinFileAttrDirectory = 0x10;

// What to list.
struct XinFilePattern {
    std::string pattern;      // wildcards * and ?, letter case ignored; empty: "*.*"
    int32_t attributes = 0;   // kXinFileAttr... bits that may be listed besides plain files
    bool foldersOnly = false; // only folders are listed (whatever the attributes say)
    bool drives = false;      // list "A:" to "Z:" instead of files
};

// A counted list of names, separators turned to '/'.
struct XinFileList {
    int32_t count = 0;
    std::vector<std::string> names;
};

// The names of the files of the current folder that match the record, in
// ascending byte order; with the drives flag the drive names "%c:" from A
// to Z. The list belongs to the native layer: each call replaces the list of
// the previous call, so the reference is valid until the next call.
const XinFileList& XinFileListGet(const XinFilePattern& pattern);

// The status of one listed entry, as far as it could be read. A time of 0
// seconds with its flag clear is unknown.
struct XinFolderEntry {
    std::string name;
    bool statusRead = false;   // the fields below hold the entry's status
    bool folder = false;       // known from the listing even when the status is not
    int64_t size = 0;          // in bytes
    bool ownerWritable = true; // the owner's write bit
    std::time_t modified = 0;
    std::time_t accessed = 0;
    bool hasBirthTime = false; // the file system keeps a creation time
    std::time_t born = 0;
};

// The entries of the folder (empty path: the current folder) that the
// record lets through, each with its status read through the folder's own
// descriptor (the current directory is neither read nor changed), sorted
// by name ignoring case. Unlike XinFileListGet, a listing with folders keeps
// the "." and ".." entries, and an entry whose status cannot be read stays
// with its name (its kind taken from the listing). The drives flag gives the
// one root folder "/" (no drive letters here). False, with out empty, when
// the folder cannot be opened.
bool XinFolderEntriesGet(const std::string& folder, const XinFilePattern& pattern,
                         std::vector<XinFolderEntry>& out);

} // namespace plat
