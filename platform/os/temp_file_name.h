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

// A file beside a user's file, written whole and then moved over it: made
// new with O_CREAT|O_EXCL|O_NOFOLLOW, so that neither a file left under the
// name nor a link put there is opened, followed or emptied. When the name is
// taken, ".1", ".2", ... is added to it; path answers the name made. While
// the replaced file exists the new one is its owner's alone (0600) until it
// takes the replaced file's permissions in ReplaceKeepingMode; without one
// (replaced empty, or no file there) it gets a new file's mode. Answers a
// descriptor open for writing (close-on-exec), or -1 (errno set) when no
// file was made: path then names none of the caller's.
int CreateBeside(std::string& path, const std::string& replaced);

// The name for a file beside the one at path: path with the suffix, the
// last segment's own part cut so that the name, with the ".N" CreateBeside
// may add, stays within a file name's length (255 bytes).
std::string BesideName(const std::string& path, const std::string& suffix);

// Moves from over to in one step (readers see the old file or the new one),
// giving from the permission bits of the file at to first, when there is
// one; its owner and group stay those of whoever made it. The paths are
// used as spelt. False (errno set) when the move fails.
bool ReplaceKeepingMode(const char* from, const char* to);

} // namespace plat
