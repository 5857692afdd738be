#include "db/storage/kfs_journal.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "platform/os/raw_file.h"

// The regions saved since the last commit, by (offset << 3 | file): an open
// addressing table whose slots count as empty unless they carry the
// current cycle, so that a commit empties it without touching a slot and
// saving allocates nothing once the table has grown.
class KfsSavedRegions {
public:
    // The longest region saved at the key since the last commit, 0 none.
    int32_t Find(uint64_t key) const {
        if (slots_.empty())
            return 0;
        for (size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.cycle != cycle_)
                return 0;
            if (slot.key == key)
                return slot.length;
        }
    }
    void Put(uint64_t key, int32_t length) {
        if (2 * (used_ + 1) > slots_.size())
            Grow();
        for (size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.cycle != cycle_) {
                slot = Slot{key, length, cycle_};
                ++used_;
                return;
            }
            if (slot.key == key) {
                slot.length = length;
                return;
            }
        }
    }
    void Clear() {
        used_ = 0;
        if (++cycle_ != 0)
            return;
        // The cycle counter came round: no old slot may pass for a new one.
        for (Slot& slot : slots_)
            slot.cycle = 0;
        cycle_ = 1;
    }

private:
    struct Slot {
        uint64_t key;
        int32_t length;
        uint32_t cycle; // the cycle that filled the slot
    };
    size_t Home(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1);
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot{0, 0, 0});
        const uint32_t cycle = cycle_;
        used_ = 0;
        for (const Slot& slot : old)
            if (slot.cycle == cycle)
                Put(slot.key, slot.length);
    }

    std::vector<Slot> slots_; // a power of two in size, or empty
    size_t used_ = 0;
    uint32_t cycle_ = 1;
};

// The buffer of entries grows without zeroing its new bytes: each entry is
// written whole (its header, then the saved bytes read into it) before the
// buffer goes to the file, and a save that fails to read them fails the
// journal, which then writes nothing more.
template <class T> struct GrowUnfilled : std::allocator<T> {
    template <class U> struct rebind { using other = GrowUnfilled<U>; };
    GrowUnfilled() = default;
    template <class U> GrowUnfilled(const GrowUnfilled<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using EntryBytes = std::vector<uint8_t, GrowUnfilled<uint8_t>>;

struct KfsJournal {
    std::string path;
    int fd = -1;
    int64_t end = 0;                    // bytes of entries since the last commit
    uint32_t generation = 1;            // of the entries being saved
    uint32_t committed = 0;             // of the last commit, as the next open finds it (0: none)
    bool reuse = false;                 // the file holds committed entries: written over, not cut
    EntryBytes entries;                 // entries not yet written, reused
    bool gathering = false;             // saves wait for KfsJournalWriteGathered
    bool failed = false;                // a gathered save failed: nothing more is written
    bool sized[kKfsNameCount] = {};     // the file's length is saved
    int64_t length[kKfsNameCount] = {}; // and what it was
    // Each file's length as the journal last learnt it (from the system, or
    // from the writes it made since), kept across commits so that a commit
    // asks the system for no file's size: the descriptor it belongs to, or
    // -1 when not known. Asking for a file's attributes also marks its
    // times as seen, which makes the system stamp the next write with a
    // fresh time and write the file's inode again: that doubled the cost of
    // each write of a small commit.
    int knownFd[kKfsNameCount] = {-1, -1, -1, -1, -1, -1};
    int64_t knownLength[kKfsNameCount] = {};
    KfsSavedRegions saved;
    // The syncs of durable commits (see the header). Without them the
    // flags stay set, so that the next durable commit syncs all that is due.
    bool writeThrough = false; // commits are to be durable (KfsJournalSetWriteThrough)
    bool forced = false;       // syncs are made whatever the modes (KfsJournalForceSync)
    bool unsynced = false;     // entries or a cleared marker written since the journal's last sync
    bool folderDue = false;    // the journal or a file of the set was created since the folder's last sync
    // Each file's descriptor when it was written since its last sync, else -1.
    int dueFd[kKfsNameCount] = {-1, -1, -1, -1, -1, -1};
};

namespace {

constexpr uint8_t kMarker[4] = {'Q', 'T', 'J', '1'};
constexpr int32_t kHeader = 28;
constexpr uint8_t kKindBytes = 0;
constexpr uint8_t kKindLength = 1;

void Put64(uint8_t* p, uint64_t v) {
    KfsPut32(p, static_cast<uint32_t>(v));
    KfsPut32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t Get64(const uint8_t* p) {
    return KfsGet32(p) | (static_cast<uint64_t>(KfsGet32(p + 4)) << 32);
}


static_assert(kKfsNameCount == 6, "knownFd starts as one -1 per file");

bool KnownFile(int file) {
    return file == kKfsIdx || file == kKfsDat || file == kKfsInf || file == kKfsDef;
}

// Appends an entry's header and room for its n bytes to the buffer, and
// answers where the bytes go; SealEntry completes it once they are there.
uint8_t* AppendEntry(EntryBytes& out, uint32_t generation, int file, uint8_t kind, int64_t value, int32_t n) {
    size_t at = out.size();
    out.resize(at + kHeader + static_cast<size_t>(n));
    uint8_t* p = out.data() + at;
    std::memcpy(p, kMarker, 4);
    p[4] = static_cast<uint8_t>(file);
    p[5] = kind;
    p[6] = p[7] = 0;
    Put64(p + 8, static_cast<uint64_t>(value));
    KfsPut32(p + 16, static_cast<uint32_t>(n));
    KfsPut32(p + 20, generation);
    KfsPut32(p + 24, 0);
    return p + kHeader;
}

// Puts the check value into the entry whose n bytes begin at bytes.
void SealEntry(uint8_t* bytes, int32_t n) {
    uint8_t* p = bytes - kHeader;
    KfsPut32(p + 24, KfsCheckValue(p, kHeader + static_cast<size_t>(n)));
}

bool OpenJournal(KfsJournal* journal) {
    if (journal->fd >= 0)
        return true;
    // A committed journal is written over from its start: its old entries
    // are of older generations, which an undo never takes.
    if (journal->reuse)
        journal->fd = plat::RawOpen(journal->path.c_str());
    if (journal->fd < 0) {
        journal->fd = plat::RawCreate(journal->path.c_str());
        journal->folderDue = journal->folderDue || journal->fd >= 0;
        // Whoever may open the set must be able to read its journal.
        if (journal == g_kfs.journal)
            plat::RawTakeModeOf(journal->fd, g_kfs.data.datFd);
    }
    if (journal->fd < 0) {
        journal->fd = plat::RawOpen(journal->path.c_str());
        if (journal->fd >= 0 && !plat::RawTruncate(journal->fd, 0)) {
            plat::RawClose(journal->fd);
            journal->fd = -1;
        }
    }
    return journal->fd >= 0;
}

bool WriteEntries(KfsJournal* journal) {
    EntryBytes& entries = journal->entries;
    if (entries.empty())
        return true;
    if (!OpenJournal(journal))
        return false;
    journal->unsynced = true; // even a failed write may have put part of the entries there
    if (!plat::RawWriteAt(journal->fd, journal->end, entries.data(), static_cast<int32_t>(entries.size())))
        return false;
    journal->end += static_cast<int64_t>(entries.size());
    entries.clear();
    return true;
}

// The bytes the current set's file holds at the offset, where its mapping
// covers them (never mapping again: blocks may be read in place), else null.
const uint8_t* MappedBytes(int fd, int64_t offset, int32_t n) {
    const KfsReadMap* map = fd == g_kfs.data.datFd   ? &g_kfs.data.datMap
                            : fd == g_kfs.data.infFd ? &g_kfs.data.infMap
                            : fd == g_kfs.index.fd   ? &g_kfs.index.map
                            : fd == g_kfs.defs.fd    ? &g_kfs.defs.map
                                                     : nullptr;
    if (fd >= 0 && map && KfsMapCovers(*map, offset, n))
        return map->base + offset;
    return nullptr;
}

// Reads what a file of the current set holds, through its mapping where
// that covers the bytes.
int32_t ReadOldBytes(int fd, int64_t offset, uint8_t* out, int32_t n) {
    if (const uint8_t* mapped = MappedBytes(fd, offset, n)) {
        std::memcpy(out, mapped, static_cast<size_t>(n));
        return n;
    }
    return plat::RawReadAt(fd, offset, out, n);
}

// The stretch of a region from its first to its last byte that differs
// from what the file holds; the whole region where the file's bytes are
// not at hand in a mapping (or the region reaches past the file).
struct Span {
    int32_t from;
    int32_t count;
};

Span ChangedSpan(int fd, int64_t offset, const uint8_t* bytes, int32_t n) {
    const uint8_t* old = MappedBytes(fd, offset, n);
    if (!old)
        return Span{0, n};
    // Equal stretches are passed over 32 bytes at a time, then 8, then 1:
    // a changed block mostly differs in a few places.
    int32_t from = 0;
    while (from + 32 <= n && std::memcmp(bytes + from, old + from, 32) == 0)
        from += 32;
    while (from + 8 <= n && std::memcmp(bytes + from, old + from, 8) == 0)
        from += 8;
    while (from < n && bytes[from] == old[from])
        ++from;
    if (from == n)
        return Span{0, 0};
    int32_t end = n;
    while (end - 32 >= from && std::memcmp(bytes + end - 32, old + end - 32, 32) == 0)
        end -= 32;
    while (end - 8 >= from && std::memcmp(bytes + end - 8, old + end - 8, 8) == 0)
        end -= 8;
    while (bytes[end - 1] == old[end - 1])
        --end;
    return Span{from, end - from};
}

// The saved regions' key of a region of a file; with kPartly, the mark of a
// whole block or node of which only a changed stretch is saved.
uint64_t RegionKey(int file, int64_t offset) {
    return static_cast<uint64_t>(offset) << 3 | static_cast<uint64_t>(file);
}
constexpr uint64_t kPartly = uint64_t{1} << 63;

// Saves what the write will replace, unless it is saved already or lies
// beyond the file's committed length (cutting the file undoes it).
bool Save(KfsJournal* journal, int file, int fd, int64_t offset, int32_t n) {
    const uint64_t key = RegionKey(file, offset);
    if (journal->saved.Find(key) >= n)
        return true;
    EntryBytes& entries = journal->entries;
    if (!journal->gathering)
        entries.clear();
    if (!journal->sized[file]) {
        int64_t length = journal->knownFd[file] == fd ? journal->knownLength[file] : plat::RawSize(fd);
        if (length < 0)
            return false;
        journal->knownFd[file] = fd;
        journal->knownLength[file] = length;
        SealEntry(AppendEntry(entries, journal->generation, file, kKindLength, length, 0), 0);
        journal->length[file] = length;
    }
    int64_t kept = journal->length[file] - offset;
    if (kept > n)
        kept = n;
    if (kept > 0) {
        // The bytes are read straight into the entry.
        const auto count = static_cast<int32_t>(kept);
        uint8_t* bytes = AppendEntry(entries, journal->generation, file, kKindBytes, offset, count);
        if (ReadOldBytes(fd, offset, bytes, count) != count)
            return false;
        SealEntry(bytes, count);
    }
    if (!journal->gathering && !WriteEntries(journal))
        return false;
    journal->sized[file] = true;
    journal->saved.Put(key, n);
    return true;
}

struct Entry {
    int file;
    uint8_t kind;
    int64_t value;
    size_t bytes; // position of the saved bytes in the journal's image
    int32_t count;
};

// True when the entry at p (whole, its bytes inside the n available) was
// written as it stands, its marker read as the given one.
bool WholeEntry(const uint8_t* p, size_t n, const uint8_t* marker) {
    if (n < static_cast<size_t>(kHeader) || !KnownFile(p[4]) || p[5] > kKindLength)
        return false;
    uint32_t count = KfsGet32(p + 16);
    if (count > n - kHeader || (p[5] == kKindLength && count != 0) || static_cast<int64_t>(Get64(p + 8)) < 0)
        return false;
    // The check value is of the entry as first written: its marker in
    // place and its check field clear (a short entry, as a committed
    // journal's first, is taken on the stack).
    const size_t bytes = kHeader + static_cast<size_t>(count);
    uint8_t local[256];
    std::vector<uint8_t> large(bytes > sizeof local ? bytes : 0);
    uint8_t* whole = bytes > sizeof local ? large.data() : local;
    std::memcpy(whole, p, bytes);
    std::memcpy(whole, marker, 4);
    KfsPut32(whole + 24, 0);
    return KfsCheckValue(whole, bytes) == KfsGet32(p + 24);
}

// The whole entries at the journal's start.
std::vector<Entry> ReadEntries(const std::vector<uint8_t>& image) {
    std::vector<Entry> entries;
    size_t pos = 0;
    uint32_t generation = image.size() >= static_cast<size_t>(kHeader) ? KfsGet32(image.data() + 20) : 0;
    while (image.size() - pos >= static_cast<size_t>(kHeader)) {
        const uint8_t* p = image.data() + pos;
        uint32_t count = KfsGet32(p + 16);
        if (std::memcmp(p, kMarker, 4) != 0 || KfsGet32(p + 20) != generation ||
            !WholeEntry(p, image.size() - pos, kMarker))
            break;
        entries.push_back(
            {p[4], p[5], static_cast<int64_t>(Get64(p + 8)), pos + kHeader, static_cast<int32_t>(count)});
        pos += kHeader + count;
    }
    return entries;
}

// Undoes the entries, last first: the earliest entry of a byte holds what
// the last commit left there, and a file's length entry precedes its bytes.
bool Undo(char* const* names, const std::vector<Entry>& entries, const std::vector<uint8_t>& image) {
    int fds[kKfsNameCount];
    for (int& fd : fds)
        fd = -1;
    bool ok = true;
    for (size_t i = entries.size(); ok && i-- > 0;) {
        const Entry& e = entries[i];
        if (fds[e.file] < 0)
            fds[e.file] = plat::RawOpen(names[e.file]);
        if (fds[e.file] < 0)
            ok = false;
        else if (e.kind == kKindBytes)
            ok = plat::RawWriteAt(fds[e.file], e.value, image.data() + e.bytes, e.count);
        else
            ok = plat::RawTruncate(fds[e.file], e.value);
    }
    // What was written back reaches the disk before the journal goes.
    for (int fd : fds) {
        if (fd < 0)
            continue;
        ok = ok && (!g_kfsSync || plat::RawSync(fd));
        ok = plat::RawClose(fd) == 0 && ok;
    }
    return ok;
}

} // namespace

namespace {

// The entries' buffer of the last journal closed, for the next one to take:
// the saves gathered for one write of a large commit leave it megabytes
// long, and giving its pages back at each close (and faulting them in again
// after the next open) cost more than the rest of the close and the open
// together. One buffer is kept, of at most kSpareEntriesMax bytes.
// Never destroyed: a set may be closed while the process ends.
constexpr size_t kSpareEntriesMax = size_t{8} << 20;
EntryBytes& SpareEntries() {
    static auto* spare = new EntryBytes;
    return *spare;
}

void KeepSpareEntries(EntryBytes& entries) {
    EntryBytes& spare = SpareEntries();
    if (entries.capacity() > kSpareEntriesMax || entries.capacity() <= spare.capacity())
        return;
    entries.clear();
    spare.swap(entries);
}

} // namespace

KfsJournal* KfsJournalNew(const char* path, uint32_t lastGeneration) {
    auto* journal = new (std::nothrow) KfsJournal;
    if (!journal)
        return nullptr;
    journal->path = path;
    journal->entries.swap(SpareEntries());
    journal->committed = lastGeneration;
    // Generations only grow over a file's life, so that none of its old
    // entries is ever taken for a new one; when they would come round the
    // file is cut and begins again.
    if (lastGeneration != 0 && lastGeneration != UINT32_MAX) {
        journal->generation = lastGeneration + 1;
        journal->reuse = true;
    }
    return journal;
}

namespace {

bool Durable(const KfsJournal* journal) {
    return journal->forced || (journal->writeThrough && g_kfsSync);
}

// Syncs the journal, and its folder when a file was created in it since
// the folder's last sync.
bool SyncJournal(KfsJournal* journal) {
    if (!plat::RawSync(journal->fd))
        return false;
    journal->unsynced = false;
    if (journal->folderDue && !plat::RawSyncFolderOf(journal->path.c_str()))
        return false;
    journal->folderDue = false;
    return true;
}

// Syncs each file written since its last sync, then the folder when a file
// was created in it.
bool SyncDueFiles(KfsJournal* journal) {
    for (int& fd : journal->dueFd) {
        if (fd < 0)
            continue;
        if (!plat::RawSync(fd))
            return false;
        fd = -1;
    }
    if (journal->folderDue && !plat::RawSyncFolderOf(journal->path.c_str()))
        return false;
    journal->folderDue = false;
    return true;
}

// Writes bytes whose old ones the journal holds (or needs not), keeping the
// file's length as the journal knows it. Entries written just before are
// synced first: the one sync after a gathered write, or the one of a save
// written on its own.
bool WriteSaved(KfsJournal* journal, int file, int fd, int64_t offset, const void* bytes, int32_t n) {
    if (journal->unsynced && Durable(journal) && !SyncJournal(journal))
        return false;
    journal->dueFd[file] = fd;
    if (!plat::RawWriteAt(fd, offset, bytes, n)) {
        // Part of it may have reached the file: its length is asked again.
        journal->knownFd[file] = -1;
        return false;
    }
    if (journal->knownFd[file] == fd && offset + n > journal->knownLength[file])
        journal->knownLength[file] = offset + n;
    return true;
}

// The mark of a block or node of which only a changed stretch is saved
// holds the stretch (regions up to kMarkable bytes; larger ones are saved
// whole at once).
constexpr int32_t kMarkable = 0x7FFF;
int32_t StretchMark(Span span) {
    return span.from << 16 | span.count;
}
Span MarkedStretch(int32_t mark) {
    return Span{mark >> 16, mark & 0xFFFF};
}

// Saves what a write of a whole block or node (n bytes at offset) will
// replace, and answers the stretch of it to write. The first time the block
// is saved since the last commit, only the stretch that differs from the
// file is, and marked; a write that changes only bytes inside that stretch
// writes them alone. Any later save of the block saves it whole (a block
// written again and again in one long transaction, evicted, changed and
// evicted, is then written whole and compared no more, as when every write
// was whole). A presave (write false) saves whole without comparing.
bool SaveForWrite(KfsJournal* journal, int file, int fd, int64_t offset, const uint8_t* bytes, int32_t n,
                  bool write, Span* out) {
    *out = Span{0, n};
    const uint64_t key = RegionKey(file, offset);
    if (journal->saved.Find(key) >= n)
        return true;
    const int32_t mark = n <= kMarkable ? journal->saved.Find(key | kPartly) : -1;
    if (mark != 0) {
        if (mark > 0 && write) {
            const Span span = ChangedSpan(fd, offset, bytes, n);
            const Span saved = MarkedStretch(mark);
            if (span.count == 0 ||
                (span.from >= saved.from && span.from + span.count <= saved.from + saved.count)) {
                *out = span;
                return true;
            }
        }
        return Save(journal, file, fd, offset, n);
    }
    const Span span = ChangedSpan(fd, offset, bytes, n);
    *out = span;
    if (span.count == 0)
        return true;
    if (span.count == n)
        return Save(journal, file, fd, offset, n);
    if (!Save(journal, file, fd, offset + span.from, span.count))
        return false;
    journal->saved.Put(key | kPartly, StretchMark(span));
    return true;
}

} // namespace

bool KfsWriteAt(KfsJournal* journal, int file, int fd, int64_t offset, const void* bytes, int32_t n) {
    if (!journal)
        return plat::RawWriteAt(fd, offset, bytes, n);
    if (journal->failed || !Save(journal, file, fd, offset, n))
        return false;
    return WriteSaved(journal, file, fd, offset, bytes, n);
}

bool KfsWriteChangedAt(KfsJournal* journal, int file, int fd, int64_t offset, const uint8_t* bytes,
                       int32_t n) {
    if (!journal) {
        const Span span = ChangedSpan(fd, offset, bytes, n);
        return span.count == 0 || plat::RawWriteAt(fd, offset + span.from, bytes + span.from, span.count);
    }
    Span span;
    if (journal->failed || !SaveForWrite(journal, file, fd, offset, bytes, n, true, &span))
        return false;
    return span.count == 0 || WriteSaved(journal, file, fd, offset + span.from, bytes + span.from, span.count);
}

namespace {

// The buffer in which whole blocks of a run are joined for one write, kept
// from run to run (it grows to at most kKfsWriteRunLimit blocks): a buffer
// of that size taken anew for every run comes as fresh pages, each faulted
// in and cleared, and goes back to the system again. Never cleared itself:
// every byte written is copied in first.
EntryBytes& JoinedRun() {
    static thread_local EntryBytes joined;
    return joined;
}

} // namespace

bool KfsWriteChangedRun(KfsJournal* journal, int file, int fd, int64_t offset, const uint8_t* const* bytes,
                        int32_t count, int32_t n) {
    assert(count > 0 && count <= kKfsWriteRunLimit);
    if (count == 1)
        return KfsWriteChangedAt(journal, file, fd, offset, bytes[0], n);
    if (journal && journal->failed)
        return false;
    Span spans[kKfsWriteRunLimit];
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = offset + static_cast<int64_t>(i) * n;
        if (!journal)
            spans[i] = ChangedSpan(fd, at, bytes[i], n);
        else if (!SaveForWrite(journal, file, fd, at, bytes[i], n, true, &spans[i]))
            return false;
    }
    const auto put = [&](int64_t at, const void* from, int32_t length) {
        return journal ? WriteSaved(journal, file, fd, at, from, length)
                       : plat::RawWriteAt(fd, at, from, length);
    };
    EntryBytes& joined = JoinedRun();
    for (int32_t i = 0; i < count;) {
        const int64_t at = offset + static_cast<int64_t>(i) * n;
        int32_t whole = 0;
        while (i + whole < count && spans[i + whole].count == n)
            ++whole;
        if (whole > 1) {
            joined.resize(static_cast<size_t>(whole) * static_cast<size_t>(n));
            for (int32_t k = 0; k < whole; ++k)
                std::memcpy(joined.data() + static_cast<size_t>(k) * static_cast<size_t>(n), bytes[i + k],
                            static_cast<size_t>(n));
            if (!put(at, joined.data(), whole * n))
                return false;
            i += whole;
            continue;
        }
        const Span span = spans[i];
        if (span.count > 0 && !put(at + span.from, bytes[i] + span.from, span.count))
            return false;
        ++i;
    }
    return true;
}

void KfsJournalSaveChanged(KfsJournal* journal, int file, int fd, int64_t offset, const uint8_t* bytes,
                           int32_t n) {
    Span span;
    if (journal && !journal->failed && !SaveForWrite(journal, file, fd, offset, bytes, n, false, &span))
        journal->failed = true;
}

void KfsJournalForgetLengths(KfsJournal* journal) {
    if (!journal)
        return;
    for (int& fd : journal->knownFd)
        fd = -1;
}

void KfsJournalGather(KfsJournal* journal) {
    if (journal) {
        journal->entries.clear();
        journal->gathering = true;
    }
}

void KfsJournalSave(KfsJournal* journal, int file, int fd, int64_t offset, int32_t n) {
    if (journal && !journal->failed && !Save(journal, file, fd, offset, n))
        journal->failed = true;
}

bool KfsJournalWriteGathered(KfsJournal* journal) {
    if (!journal)
        return true;
    journal->gathering = false;
    if (!journal->failed && !WriteEntries(journal))
        journal->failed = true;
    return !journal->failed;
}

void KfsJournalSetWriteThrough(KfsJournal* journal, bool on) {
    if (journal)
        journal->writeThrough = on;
}

bool KfsJournalSyncs(const KfsJournal* journal) {
    return journal && Durable(journal);
}

void KfsJournalForceSync(KfsJournal* journal, bool on) {
    if (journal)
        journal->forced = on;
}

void KfsJournalNoteWritten(KfsJournal* journal, int file, int fd, bool created) {
    if (!journal || fd < 0)
        return;
    journal->dueFd[file] = fd;
    journal->folderDue = journal->folderDue || created;
}

bool KfsJournalFileClosing(KfsJournal* journal, int file, int fd) {
    if (!journal || fd < 0 || journal->dueFd[file] != fd)
        return true;
    journal->dueFd[file] = -1;
    return !Durable(journal) || plat::RawSync(fd);
}

namespace {

enum class CommitEnd {
    kEnded,       // the journal holds nothing to undo (on the disk, with durable commits)
    kFilesUnsure, // a file's sync failed: the journal still undoes the commit
    kEndUnsure,   // the files are written (and synced) but the end may not be on the disk
};

CommitEnd Commit(KfsJournal* journal) {
    const bool durable = Durable(journal);
    if (durable && !SyncDueFiles(journal))
        return CommitEnd::kFilesUnsure;
    journal->saved.Clear();
    for (bool& sized : journal->sized)
        sized = false;
    if (journal->end != 0) {
        // Cheaper than cutting the file: the old entries stay, of a
        // generation that no longer counts.
        journal->end = 0;
        journal->committed = journal->generation++;
        const uint8_t cleared[4] = {};
        journal->unsynced = true;
        if (!plat::RawWriteAt(journal->fd, 0, cleared, 4))
            return CommitEnd::kEndUnsure;
    }
    if (durable && journal->unsynced && !SyncJournal(journal))
        return CommitEnd::kEndUnsure;
    return CommitEnd::kEnded;
}

} // namespace

bool KfsJournalCommit(KfsJournal* journal) {
    return !journal || Commit(journal) == CommitEnd::kEnded;
}

bool KfsJournalClose(KfsJournal* journal, bool flushed, uint32_t* lastCommit) {
    if (lastCommit)
        *lastCommit = 0;
    if (!journal)
        return true;
    // A set flushed whole ends its journal as a commit does; the file stays
    // for the next open to write over, since removing a journal of many
    // saved blocks costs more than all of the open. Entries of a set not
    // flushed whole stay for the next open to undo, and so do those of a
    // commit whose files could not be synced.
    bool ok = true;
    if (flushed) {
        const CommitEnd end = Commit(journal);
        ok = end == CommitEnd::kEnded;
        if (journal->fd >= 0)
            plat::RawClose(journal->fd);
        // The files hold the set as flushed: without its journal the next
        // open takes them as they are.
        if (end == CommitEnd::kEndUnsure)
            ok = plat::RawRemove(journal->path.c_str()) &&
                 (!Durable(journal) || plat::RawSyncFolderOf(journal->path.c_str()));
        else if (lastCommit)
            *lastCommit = journal->committed;
    } else if (journal->fd >= 0) {
        plat::RawClose(journal->fd);
    }
    KeepSpareEntries(journal->entries);
    delete journal;
    return ok;
}

int KfsJournalRecover(char* const* names, uint32_t* lastGeneration) {
    *lastGeneration = 0;
    int fd = plat::RawOpen(names[kKfsTrl]);
    if (fd < 0)
        return 0;
    // A committed journal (its first entry whole but for the cleared
    // marker) holds nothing to undo: only that entry is read, for its
    // generation, and the file stays.
    // The first read takes a short first entry whole (a committed journal's
    // is often no more than its header): the file's size is asked only
    // where the entry reaches past what that read found.
    uint8_t head[256];
    const uint8_t cleared[4] = {};
    int32_t got = plat::RawReadAt(fd, 0, head, sizeof head);
    if (got >= kHeader && std::memcmp(head, cleared, 4) == 0 &&
        kHeader + static_cast<int64_t>(KfsGet32(head + 16)) <= got &&
        WholeEntry(head, kHeader + static_cast<size_t>(KfsGet32(head + 16)), kMarker)) {
        plat::RawClose(fd);
        *lastGeneration = KfsGet32(head + 20);
        return 0;
    }
    int64_t size = plat::RawSize(fd);
    if (size < kHeader)
        got = -1;
    if (got >= kHeader && std::memcmp(head, cleared, 4) == 0 &&
        KfsGet32(head + 16) <= static_cast<uint64_t>(size - kHeader)) {
        const size_t length = kHeader + static_cast<size_t>(KfsGet32(head + 16));
        std::vector<uint8_t> rest;
        const uint8_t* first = head;
        if (length > static_cast<size_t>(got)) {
            rest.resize(length);
            first = plat::RawReadAt(fd, 0, rest.data(), static_cast<int32_t>(length)) ==
                            static_cast<int32_t>(length)
                        ? rest.data()
                        : nullptr;
        }
        if (first && WholeEntry(first, length, kMarker)) {
            plat::RawClose(fd);
            *lastGeneration = KfsGet32(first + 20);
            return 0;
        }
    }
    std::vector<uint8_t> image(size > 0 ? static_cast<size_t>(size) : 0);
    bool read = size >= 0 && size <= INT32_MAX &&
                plat::RawReadAt(fd, 0, image.data(), static_cast<int32_t>(image.size())) == size;
    plat::RawClose(fd);
    if (!read)
        return -1;
    std::vector<Entry> entries = ReadEntries(image);
    if (!entries.empty() && !Undo(names, entries, image))
        return -1;
    // Removed only once everything is back: an open stopped while undoing
    // undoes again. A removal that a power cut lost would undo the same
    // entries over the commits that follow: the folder is synced.
    if (plat::RawRemove(names[kKfsTrl]) && g_kfsSync && !plat::RawSyncFolderOf(names[kKfsTrl]))
        return -1;
    return entries.empty() ? 0 : 1;
}

int KfsJournalPending(const char* path) {
    // A journal the open cannot open is one KfsJournalRecover finds absent.
    const int fd = plat::RawOpen(path);
    if (fd < 0)
        return 0;
    uint8_t marker[4];
    const int32_t got = plat::RawReadAt(fd, 0, marker, 4);
    plat::RawClose(fd);
    if (got < 0)
        return -1;
    return got == 4 && std::memcmp(marker, kMarker, 4) == 0 ? 1 : 0;
}
