#pragma once

#include <cstdint>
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
    std::string pattern;    // wildcards * and ?, letter case ignored; empty: "*.*"
    int32_t attributes = 0; // kXinFileAttr... bits that may be listed besides plain files
    bool drives = false;    // list "A:" to "Z:" instead of files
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

} // namespace plat
