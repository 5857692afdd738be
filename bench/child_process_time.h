#pragma once
// What the benchmarks that run a peer as a child process measure and
// compare: the processor time of the finished children, and a checksum of a
// written text file (its lines and the sum of their leading numbers).
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/paired.h"

namespace bench {

// User and system time of every child that has ended so far.
inline double ChildSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

inline uint64_t CountCheck(int64_t lines, int64_t sum) {
    return MixValue(MixValue(kCheckStart, lines), sum);
}

// The file's lines and the sum of the numbers they begin with.
inline uint64_t FileCheck(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    int64_t lines = 0, sum = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
        sum += std::strtoll(line.c_str(), nullptr, 10);
    }
    return CountCheck(lines, sum);
}

} // namespace bench
