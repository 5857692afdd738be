#pragma once
// The process's peak of resident memory, for tests that a peer's claim of a
// large size costs only the pages really written.
#include <cstddef>
#include <cstdio>

namespace test_memory {

// Starts the peak again at what the process holds now; false when the
// system cannot.
inline bool ResetPeakResident() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool reset = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && reset;
}

// The peak since the last reset, in bytes; 0 when not told.
inline size_t PeakResidentBytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    size_t kib = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "VmHWM: %zu kB", &kib) == 1)
            break;
    }
    std::fclose(f);
    return kib << 10;
}

} // namespace test_memory
