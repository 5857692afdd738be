#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// Work that may crash, abort, loop or run out of memory on input from
// outside (a parsing library fed a damaged file) is done in a child process:
// the child runs the work, sends its bytes back through a pipe and ends; the
// caller gets the bytes only when the child ended normally after sending all
// of them. Whatever else happens to the child, the caller goes on.
//
// The child is a copy of a threaded process: a lock that another thread held
// at the fork stays held in the child. glibc keeps its allocator and stdio
// usable there; a lock of another library could block the child, which the
// wall-clock limit then ends, so such a rare case is a refusal, never a hang.
struct ChildLimits {
    int32_t wallSeconds = 120;               // the child is killed after this
    int32_t cpuSeconds = 60;                 // its processor time
    uint64_t addressSpaceBytes = 8ull << 30; // 0: no limit (never set under the address sanitizer)
};

enum class ChildOutcome : uint8_t {
    kDone,     // the child ended with status 0 and its bytes are in the output
    kFailed,   // it could not start, or it crashed, aborted, ran out of memory or failed to send
    kTimedOut, // it ran past the wall-clock limit and was killed
};

// Runs the work in a child and answers how it ended; the output holds the
// work's bytes on kDone and is empty otherwise.
ChildOutcome RunInChild(const std::function<std::string()>& work, std::string& output,
                        const ChildLimits& limits = ChildLimits());

} // namespace plat
