#pragma once
// The log the write recorder (write_recorder.c) leaves: its records read
// back, one per recorded call or mark, in call order.

#include <cstdint>
#include <string>
#include <vector>

namespace powerloss {

// The kinds of record, as the recorder numbers them.
enum class Recorded : uint32_t {
    kOpen = 1,
    kWrite = 2,
    kTruncate = 3,
    kRename = 4,
    kLink = 5,
    kUnlink = 6,
    kFsync = 7,
    kFdatasync = 8,
    kSyncRange = 9,
    kSyncFs = 10,
    kClose = 11,
    kMark = 12,
    kKill = 13,
};

struct LogRecord {
    Recorded kind;
    uint32_t flags;   // open flags, renameat2 flags
    uint64_t step;    // the operation's number from 1; a mark: the last step before it
    int64_t result;   // what the call answered
    int64_t offset;   // a write's offset; a truncate's length
    int32_t fd;       // the descriptor, -1 where none
    int32_t error;    // errno of a failed call
    std::string name; // under the folder ("" the folder itself); a mark: its text
    std::string to;   // rename, link: the new name
    std::string data; // a write: the bytes written

    bool Succeeded() const { return result >= 0; }
    bool IsSync() const {
        return kind == Recorded::kFsync || kind == Recorded::kFdatasync || kind == Recorded::kSyncFs;
    }
};

// The environment of a workload run with the recorder preloaded: this
// process's own without its preload, recorder and sanitizer settings, then
// the recorder at recorder_path on the folder, logging to log_path (the
// sanitizer's options kept, with the link order check that the preload
// would fail turned off).
std::vector<std::string> RecordingEnvironment(const std::string& recorder_path, const std::string& folder,
                                              const std::string& log_path);

// Every whole record of the log at the path (a record cut short at its end,
// by a kill while it was written, is left out); empty when there is none.
std::vector<LogRecord> ReadWriteLog(const std::string& path);

} // namespace powerloss
