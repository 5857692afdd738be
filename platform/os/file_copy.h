#pragma once

#include <cstdio>

// Files made beside a user's data: a copy under a name that must be free,
// and the checks of a name, so that a file planted under the name (a link
// into another folder, a file of somebody else) is never written through
// and the copy is no more readable than the file it copies.
namespace plat {

// Which side of a copy failed.
enum class CopySide { kNone, kSource, kDestination };

// Copies what is left to read of the open in to the open out, going on
// after short writes and interrupts; false (errno set, *side naming the
// side that failed unless side is null) on a failed read or write.
[[nodiscard]] bool CopyBytes(int in, int out, CopySide* side) noexcept;

// Copies the regular file source to destination, which must not exist: it
// is created with O_CREAT|O_EXCL|O_NOFOLLOW and given the source's
// permission bits, written through descriptors and synced before the
// answer is true. On failure no destination file is left (one this call
// created is removed), errno tells why (EEXIST or ELOOP: something was
// under the name and is left as it was) and *side which side failed.
// Both paths are resolved (ResolvePath).
[[nodiscard]] bool CopyToNewFile(const char* source, const char* destination, CopySide* side) noexcept;

// True when anything is under the (resolved) path: a file, a folder, or a
// link, even one that leads nowhere.
bool EntryExists(const char* path) noexcept;

// Writes the bytes as a new file under the path in one step: into a free
// temporary name beside it created with O_CREAT|O_EXCL|O_NOFOLLOW and the
// permission bits of like (0600 when like names no file), synced, renamed
// over the path, and the folder synced. False (errno set) with nothing
// left under the temporary name when any step fails; the path then holds
// what it held before.
[[nodiscard]] bool WriteWholeFile(const char* path, const char* temporary, const void* bytes, long n,
                                  const char* like) noexcept;

// True when the two paths' folders are one folder (the same file system
// object), so that a rename between them is one step.
bool InSameFolder(const char* a, const char* b) noexcept;

// True when the open file is the file under the (resolved) path.
bool IsFileAt(FILE* file, const char* path) noexcept;

} // namespace plat
