#pragma once

#include <string>

// A new empty file with a unique name in a folder, as checkpoints keep their
// snapshots and copies: the prefix (its first three characters), one to four
// upper-case hexadecimal digits and ".tmp". The file is made with O_EXCL, so
// two callers never get the same name.
namespace plat {

// Answers the file's absolute path; empty (errno set) when no file could be
// made: the folder is missing or not writable, or all 65,535 names are taken.
// An empty folder means the current directory.
std::string MakeTempFile(const std::string& folder, const char* prefix);

} // namespace plat
