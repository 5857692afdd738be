#pragma once

#include <cstdint>

// The Win32 file calls of the file databases: moving without replacing,
// the read-only attribute, and Sleep. Every failure leaves errno set; the
// callers report errno where Windows code reports GetLastError().
namespace plat {

// Moves (renames) the file; fails, with EEXIST, when a file of the new name
// exists: a move never replaces. Both paths are resolved (ResolvePath).
bool MoveFile(const char* from, const char* to);
// Sets or clears the read-only attribute: the write permission bits.
bool SetFileReadOnly(const char* path, bool readOnly);
// True when the (resolved) path names a file that is read-only for us.
bool IsFileReadOnly(const char* path);
// Blocks the calling thread for the milliseconds.
void Sleep(int32_t milliseconds);

} // namespace plat
