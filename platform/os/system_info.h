#pragma once

#include <cstdint>
#include <string>

// Free disk space and memory, as the system counts them.
namespace plat {

// The bytes free on the file system that holds path (all free blocks, not
// only those an unprivileged user may take); false when it cannot be read.
[[nodiscard]] bool DiskFreeBytes(const char* path, uint64_t& out);

// Available physical memory and free swap space in bytes, read from the
// text of /proc/meminfo (MemAvailable, else MemFree; SwapFree).
struct MemoryStatus {
    uint64_t physical = 0;
    uint64_t swap = 0;
};
[[nodiscard]] bool ReadMemoryStatus(MemoryStatus& out);
// The same from a meminfo text (for a text read elsewhere).
[[nodiscard]] bool ParseMemoryStatus(const std::string& text, MemoryStatus& out);

} // namespace plat
