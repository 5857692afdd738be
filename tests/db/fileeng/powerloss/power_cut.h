#pragma once
// The disks a power cut could leave, rebuilt from a recorded log of writes,
// length changes, name changes and syncs on one folder.
//
// What the model assumes of the file system (what POSIX promises, no more):
// - A file's bytes and length are durable as of its last completed fsync or
//   fdatasync (syncfs and sync: every file's). What was written since may
//   have reached the disk in any part and order, at the grain of a 4 KiB
//   page, each page either as it was at that sync or as it is now; the
//   length is either. sync_file_range makes nothing durable.
// - A sector (512 bytes) is written whole or not at all: a write in flight
//   at the cut reaches the disk up to a sector boundary.
// - The folder's names (creates, renames, links, unlinks) are durable as of
//   its last completed fsync; the changes since may be lost, but those that
//   reached the disk did so in order: the disk holds the durable names with
//   some first part of the later changes. A file's bytes do not depend on
//   its names: a file renamed or unlinked after its last sync keeps the
//   bytes its own syncs made durable under whichever name the disk shows.

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/db/fileeng/powerloss/write_log.h"

namespace powerloss {

enum class ImageKind {
    kDropped,   // nothing after the last syncs: durable bytes and names only
    kTorn,      // everything in order, the last unsynced write torn at a sector boundary
    kReordered, // durable state with a random part of the later pages and names
};
const char* NameOf(ImageKind kind);

// The files of a folder, name -> bytes.
using FolderImage = std::map<std::string, std::string>;

// The folder as the log leaves it, record by record, with what of it is
// durable.
class DiskModel {
public:
    // The folder's files before the first record, all durable.
    explicit DiskModel(const FolderImage& start);

    // Takes the record's effect (failed calls and marks change nothing).
    void Apply(const LogRecord& record);
    // A disk of the kind that a cut after the records applied so far could
    // leave; kTorn and kReordered draw their choices from random.
    FolderImage Build(ImageKind kind, std::mt19937& random) const;

private:
    static constexpr int64_t kPage = 4096;
    static constexpr int64_t kSector = 512;
    struct File {
        std::string now;         // the bytes as the program reads them
        std::string durable;     // the bytes as of the last sync
        std::set<int64_t> pages; // pages written since then
    };
    struct NameChange {
        Recorded kind; // kOpen for a create
        std::string from, to;
        int file;
    };
    // The last write that no sync made durable since, with what it replaced.
    struct LastWrite {
        int file = -1;
        int64_t offset = 0;
        int64_t size = 0;
        std::string before; // the bytes it replaced (to the old end)
        int64_t lengthBefore = 0;
    };
    static void ApplyNames(std::map<std::string, int>& names, const NameChange& change);
    int FileOf(const LogRecord& record) const;
    void Write(int file, int64_t offset, const std::string& data);
    void Truncate(int file, int64_t length);
    void MakeDurable(int file);
    void MakeNamesDurable();
    std::string Torn(std::mt19937& random) const;
    std::string Reordered(const File& file, std::mt19937& random) const;

    std::vector<File> files_;                 // every file the folder held, by number
    std::map<std::string, int> names_;        // names now
    std::map<std::string, int> durableNames_; // names as of the folder's last sync
    std::vector<NameChange> pendingNames_;    // changes since, in order
    std::map<int32_t, int> descriptors_;      // open descriptor -> file (-1: the folder)
    LastWrite last_;
};

} // namespace powerloss
