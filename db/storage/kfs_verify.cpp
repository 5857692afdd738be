#include <bitset>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/kfs_journal.h"
#include "db/storage/kfs_read_map.h"
#include "platform/os/file_share.h"
#include "platform/os/raw_file.h"

namespace {

// Messages of the verification report.
const char* const kBadPointer = "Record pointer is invalid";
const char* const kBadNode = "Wrong rec/end/level";
const char* const kOutOfOrder = "Entry is out of order or duplicate";
const char* const kBadSeparator = "Inconsistent key on higher level";
const char* const kBadEnd = "End of block incorrect";
const char* const kBadFree = "Wrong data in free block";
const char* const kBadFill = "Invalid block size";
const char* const kNoBlock = "Can't retreive the block";
const char* const kBadSlotCount = "Invalid number of records";
const char* const kBadOffset = "Invalid record offset";
const char* const kBadBlockNumber = "Invalid block number";
const char* const kBadSlot = "Invalid offset number";
const char* const kMissingOffset = "Missing record offset";
const char* const kOddChunk = "Odd record size";
const char* const kStrayChunk = "Mismatch of record and its offset";
const char* const kChunkCount = "Mismatch of number of records and offsets";
const char* const kInconsistent = "Data in block inconsistent";
const char* const kBadDefinition = "Invalid record type definition";

// The file whose structure is being checked.
int g_checkedFile = kKfsDef;
// Where a block the walk reads goes when neither the cache nor the
// mapping shows it.
std::vector<uint8_t> g_blockBuffer(kKfsBlockMax);

// Appends a problem to the set's report, opened on the first problem; the
// set then counts as damaged, and the problem is kept for the caller.
bool Report(const char* message, int64_t block) {
    char line[160];
    std::snprintf(line, sizeof line, "%s Block Number %lld", message, static_cast<long long>(block));
    KfsNoteFinding(g_checkedFile, line);
    FILE*& report = KfsReportStream();
    if (!report && g_kfs.names[kKfsErr])
        report = plat::OpenShared(g_kfs.names[kKfsErr], "w+", plat::kShareDenyNone);
    if (report) {
        std::fprintf(report, "%s\n\n", line);
        std::fflush(report);
    }
    return false;
}

// The blocks of a tree met once already, against cycles: one flag per
// block the header counts (a walk meets every node of a large index, which
// a hashed set paid an allocation for each).
class SeenBlocks {
public:
    explicit SeenBlocks(const KfsTree* tree) : seen_(tree->blockCount) {}
    // False when the block was met before. REQUIRES: a valid address of the tree.
    bool FirstVisit(uint32_t address) {
        const size_t block = address / kKfsNodeSize;
        assert(block < seen_.size());
        if (seen_[block])
            return false;
        seen_[block] = true;
        return true;
    }

private:
    std::vector<bool> seen_;
};

struct TreeCheck {
    KfsTree* tree;
    bool index;                             // the index tree: entries select their types
    SeenBlocks seen;                        // nodes checked
    std::vector<std::vector<uint8_t>> node; // a node buffer per level, reused by its siblings
};

// A node's level is one byte: a deeper level (from a damaged height) is
// never met by a node.
constexpr int kMaxLevel = 255;

bool SameKey(const KfsTree* tree, const uint8_t* a, const uint8_t* b) {
    int la = tree->entrySize(a);
    return tree->compare(a, b, 0) == 0 ||
           (la == tree->entrySize(b) && std::memcmp(a + 4, b + 4, static_cast<size_t>(la - 4)) == 0);
}

bool CheckRecordAddress(uint32_t address);

bool IsDefinition(const uint8_t* entry, int size) {
    KfsTypeDefState def;
    return KfsParseTypeDef(entry, size, def);
}

bool CheckNode(TreeCheck& check, uint32_t address, std::vector<uint8_t>& previous, const uint8_t* separator,
               int level) {
    KfsTree* tree = check.tree;
    int64_t block = address / kKfsNodeSize;
    if (!kfs_tree_valid_address(tree, address) || !check.seen.FirstVisit(address))
        return Report(kBadPointer, block);
    if (level < 0 || static_cast<size_t>(level) >= check.node.size())
        return Report(kBadNode, block);
    std::vector<uint8_t>& node = check.node[static_cast<size_t>(level)];
    if (!kfs_tree_read_raw(tree, address, node.data()))
        return Report(kBadPointer, block);
    int32_t used = static_cast<int32_t>(KfsGet32(node.data() + 4));
    if (KfsGet32(node.data()) != address || used < 1 || used > kKfsNodeRoom || node[8] != level)
        return Report(kBadNode, block);
    int32_t end = 10 + used;
    int32_t pos = 10;
    int32_t last = -1;
    int lastSize = 0;
    // The entry before this one in key order: the previous one of a leaf
    // is compared where it stands in the node, and only a leaf's last entry
    // is copied out for the next leaf (a copy per entry cost more than the
    // comparison).
    const uint8_t* before = previous.empty() ? nullptr : previous.data();
    while (pos < end) {
        const uint8_t* entry = node.data() + pos;
        int size = tree->entrySize(entry);
        if (size < 6 || pos + size > end)
            return Report(kBadEnd, block);
        int16_t type = KfsGetI16(entry + 4);
        if (check.index && type >= 1 && type < kKfsEndType)
            KfsSelect(type);
        // Every record and index entry is read through its type's
        // definition: one that does not parse is found here, not by the
        // first write that would take the type for missing.
        if (!check.index && level == 0 && !kfs_tree_is_end(tree, entry) && !IsDefinition(entry, size))
            return Report(kBadDefinition, block);
        if (before) {
            int c = tree->compare(before, entry, 0);
            if (c > 0 || (c == 0 && std::memcmp(before, entry, 4) == 0))
                return Report(kOutOfOrder, block);
        }
        uint32_t pointer = KfsGet32(entry);
        if (level > 0) {
            if (pointer != kKfsNone && !CheckNode(check, pointer, previous, entry, level - 1))
                return false;
            previous.assign(entry, entry + size);
            before = previous.data();
        } else {
            if (pointer != kKfsNone && check.index && !CheckRecordAddress(pointer))
                return false;
            before = entry;
        }
        last = pos;
        lastSize = size;
        pos += size;
    }
    const uint8_t* lastEntry = node.data() + last;
    if (level == 0)
        previous.assign(lastEntry, lastEntry + lastSize);
    bool endSeparator = kfs_tree_is_end(tree, separator);
    if (endSeparator ? !kfs_tree_is_end(tree, lastEntry) : !SameKey(tree, separator, lastEntry))
        return Report(kBadSeparator, block);
    return true;
}

bool CheckFreeList(KfsTree* tree) {
    if (tree->freeHead == kKfsNone)
        return true;
    SeenBlocks seen(tree);
    std::vector<uint8_t> block(kKfsNodeBuffer);
    for (uint32_t address = tree->freeHead; address != kKfsNone;) {
        if (!kfs_tree_valid_address(tree, address) || !kfs_tree_read_raw(tree, address, block.data()))
            return Report(kBadPointer, address / kKfsNodeSize);
        if (!seen.FirstVisit(address) || block[8] != 0xFF)
            return Report(kBadFree, address / kKfsNodeSize);
        address = KfsGet32(block.data());
    }
    return true;
}

bool VerifyTree(KfsTree* tree, bool index) {
    TreeCheck check{tree, index, SeenBlocks(tree), {}};
    // Levels only go down from the root: the buffers are made here, once,
    // so that no walk below a node moves the buffer it is reading.
    const int levels = tree->height < 1 ? 0 : (tree->height > kMaxLevel + 1 ? kMaxLevel + 1 : tree->height);
    check.node.assign(static_cast<size_t>(levels), std::vector<uint8_t>(kKfsNodeBuffer));
    uint8_t end[6];
    KfsEndEntry(end);
    std::vector<uint8_t> previous;
    return CheckNode(check, tree->root, previous, end, tree->height - 1) && CheckFreeList(tree);
}

bool CheckRecordAddress(uint32_t address) {
    KfsDataFile* file = &g_kfs.data;
    // Made only for a record in several chunks: most are in one.
    std::optional<std::unordered_set<uint32_t>> seen;
    for (;;) {
        int64_t number = address / static_cast<uint32_t>(file->blockSize);
        int32_t slot = static_cast<int32_t>(address % static_cast<uint32_t>(file->blockSize));
        if (number >= KfsBlockCount(file))
            return Report(kBadBlockNumber, number);
        const uint8_t* bytes = KfsBlockForCheck(file, static_cast<int32_t>(number), g_blockBuffer.data());
        if (!bytes)
            return Report(kNoBlock, number);
        int32_t slots = KfsGet16(bytes);
        if (slot == 0 || slot > slots || 2 + 2 * slot > file->blockSize)
            return Report(kBadSlot, number);
        uint16_t offset = KfsGet16(bytes + 2 * slot);
        if (offset == 0xFFFF)
            return Report(kMissingOffset, number);
        if (offset + 6 > file->blockSize)
            return Report(kBadOffset, number);
        if (KfsGetI16(bytes + offset) >= 0)
            return true;
        if (!seen)
            seen.emplace();
        if (!seen->insert(address).second)
            return Report(kInconsistent, number);
        address = KfsGet32(bytes + offset + 2);
    }
}

// The chunk area of a block, walked from the directory to the fill level.
bool WalkChunks(const uint8_t* bytes, int32_t fill, int32_t slots) {
    // Every open checks every block: the directory's offsets are marked in
    // a map of the block's bytes, not kept in a hashed set. An offset past
    // the block is never a chunk's start the walk can meet.
    std::bitset<kKfsBlockMax> starts;
    int32_t used = 0;
    for (int32_t s = 1; s <= slots; ++s) {
        uint16_t offset = KfsGet16(bytes + 2 * s);
        if (offset != 0xFFFF) {
            if (offset < kKfsBlockMax)
                starts.set(offset);
            ++used;
        }
    }
    int32_t chunks = 0;
    for (int32_t pos = 2 + 2 * slots; pos < fill;) {
        if (pos & 1)
            return Report(kOddChunk, 0);
        if (pos >= kKfsBlockMax || !starts.test(static_cast<size_t>(pos)))
            return Report(kStrayChunk, 0);
        int16_t word = KfsGetI16(bytes + pos);
        int32_t length = word < 0 ? -static_cast<int32_t>(word) : word;
        if (length < 2 || pos + length > fill)
            return Report(kOddChunk, 0);
        ++chunks;
        pos += length;
    }
    if (chunks != used)
        return Report(kChunkCount, 0);
    return true;
}

bool VerifyData() {
    KfsDataFile* file = &g_kfs.data;
    for (int32_t b = 0; b < KfsBlockCount(file); ++b) {
        int32_t fill = KfsFillLevel(file, b);
        if (fill > file->blockSize)
            return Report(kBadFill, 0);
        const uint8_t* bytes = KfsBlockForCheck(file, b, g_blockBuffer.data());
        if (!bytes)
            return Report(kNoBlock, b);
        int32_t slots = KfsGet16(bytes);
        if (slots > file->blockSize / 2 || 2 + 2 * slots > file->blockSize)
            return Report(kBadSlotCount, b);
        for (int32_t s = 1; s <= slots; ++s) {
            uint16_t offset = KfsGet16(bytes + 2 * s);
            if (offset != 0xFFFF && (offset < 2 + 2 * slots || offset >= fill || (offset & 1)))
                return Report(kBadOffset, b);
        }
        if (!WalkChunks(bytes, fill, slots))
            return Report(kInconsistent, b);
    }
    return true;
}

} // namespace

bool KfsVerifyWhole() {
    KfsNoteFinding(-1, "");
    g_checkedFile = kKfsDef;
    bool sound = VerifyTree(&g_kfs.defs, false);
    g_checkedFile = kKfsIdx;
    sound = sound && VerifyTree(&g_kfs.index, true);
    g_checkedFile = kKfsDat;
    sound = sound && VerifyData();
    g_kfs.walked = sound;
    if (!sound)
        KfsSetError(kKfsErrorDamaged);
    return sound;
}

int kfs_verify() {
    KfsClearError();
    if (!KfsHaveSet()) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    return KfsVerifyWhole() ? 1 : 0;
}

int kfs_verify_opened() {
    KfsClearError();
    if (!KfsHaveSet() || !g_kfs.sealed)
        return kfs_verify();
    // The seal vouches for the index, data and fill files; the definition
    // file holds the seal and is walked still (it is small).
    KfsNoteFinding(-1, "");
    g_checkedFile = kKfsDef;
    if (VerifyTree(&g_kfs.defs, false))
        return 1;
    KfsSetError(kKfsErrorDamaged);
    return 0;
}

int kfs_is_sealed() {
    return KfsHaveSet() && g_kfs.sealed ? 1 : 0;
}

void kfs_forgo_seal() {
    if (KfsHaveSet())
        g_kfs.walked = false;
}

// --- reorganisation ---
//
// The new data file and fill table are built under other names (.tmp,
// .tmi) and renamed over the set's ones while the index is readdressed
// through the journal: the journal's commit is the one step at which the
// set goes from old to new. Until that commit is on the disk the old data
// file and fill table keep second names (hard links .dbk, .ibk), so that
// after a kill or a power cut at any step the next open finds one whole
// set:
//
//   state       at .dat/.inf         kept names  journal    the next open
//   building    old                  none        any        removes .tmp/.tmi, undoes the journal
//   kept        old                  old         pending    puts the kept files back, undoes
//   switching   new .inf, new .dat   old         pending    puts the kept files back, undoes
//   committed   new                  old         committed  removes the kept names
//   done        new                  none        committed  nothing
//
// "Pending": the journal holds an entry of the reorganisation's generation
// before the kept names are made (a save of the index's first bytes,
// written back unchanged, makes sure of one even where every readdressed
// node is still in memory). With durable commits that entry is synced
// before the kept names are made, the kept names (with the new files,
// synced before) with their folder before the first rename, the renames
// before the commit, and the kept names' removal before the
// reorganisation answers, so that no later commit's journal finds them.
// Putting a kept file back is a rename over the file at its name; a kept
// name that still is that file (no rename had replaced it) is removed.
// Each step of settling is one rename or removal, found done or not done,
// so an open stopped while settling is settled again by the next one.

namespace {

std::string TempName(const char* name, const char* ending) {
    std::string temp(name);
    if (temp.size() >= 3)
        temp.replace(temp.size() - 3, 3, ending);
    return temp;
}

struct ReorgNames {
    std::string newDat, newInf;   // being built
    std::string keptDat, keptInf; // the old ones, until the new ones are committed
};

// Made from the names the set's files have on the disk, so that every
// open looks for them as they are spelt, at the cost of a system call each.
ReorgNames ReorgNamesOf(char* const* names) {
    const std::string dat = plat::ResolvePath(names[kKfsDat]);
    const std::string inf = plat::ResolvePath(names[kKfsInf]);
    return {TempName(dat.c_str(), "tmp"), TempName(inf.c_str(), "tmi"), TempName(dat.c_str(), "dbk"),
            TempName(inf.c_str(), "ibk")};
}

bool RemoveIfThere(const std::string& path) {
    return !plat::RawExistsAsSpelt(path.c_str()) || plat::RawRemove(path.c_str());
}

bool PutBack(const std::string& kept, const char* name) {
    if (!plat::RawExistsAsSpelt(kept.c_str()))
        return true;
    // A rename between two names of one file changes nothing.
    return plat::RawRename(kept.c_str(), name) && RemoveIfThere(kept);
}

// The old data file and fill table back under the set's names.
bool PutBackKept(const ReorgNames& side, char* const* names, bool durable, bool dat = true, bool inf = true) {
    return (!inf || PutBack(side.keptInf, names[kKfsInf])) &&
           (!dat || PutBack(side.keptDat, names[kKfsDat])) &&
           (!durable || plat::RawSyncFolderOf(names[kKfsDat]));
}

bool RemoveKept(const ReorgNames& side, char* const* names, bool durable) {
    return RemoveIfThere(side.keptInf) && RemoveIfThere(side.keptDat) &&
           (!durable || plat::RawSyncFolderOf(names[kKfsDat]));
}

uint64_t MapKey(int16_t type, uint32_t address) {
    return (static_cast<uint64_t>(static_cast<uint16_t>(type)) << 32) | address;
}

// Old record addresses (with their type, MapKey) to new ones. The
// reorganisation looks every index entry up in it twice, once while copying
// and once while readdressing: open addressing over a power-of-two table,
// with no allocation per entry.
class AddressMap {
public:
    // The new address kept for the key, added as kKfsNone when the key is
    // new (first set then).
    uint32_t& Insert(uint64_t key, bool& first) {
        if (2 * (used_ + 1) > slots_.size())
            Grow();
        Slot& slot = SlotOf(key);
        first = slot.key == kEmpty;
        if (first) {
            slot = Slot{key, kKfsNone};
            ++used_;
        }
        return slot.value;
    }
    // The new address of a key, kKfsNone when the key is not there.
    uint32_t Find(uint64_t key) const {
        if (slots_.empty())
            return kKfsNone;
        const Slot& slot = slots_[IndexOf(key)];
        return slot.key == key ? slot.value : kKfsNone;
    }

private:
    // No key has its top bits set: a type takes 16 bits above the address.
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    struct Slot {
        uint64_t key;
        uint32_t value;
    };
    // The key's slot, or the empty one where it would go.
    size_t IndexOf(uint64_t key) const {
        const size_t mask = slots_.size() - 1;
        size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (slots_[i].key != kEmpty && slots_[i].key != key)
            i = (i + 1) & mask;
        return i;
    }
    Slot& SlotOf(uint64_t key) { return slots_[IndexOf(key)]; }
    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 1024 : 2 * slots_.size(), Slot{kEmpty, kKfsNone});
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.key != kEmpty)
                SlotOf(slot.key) = slot;
        }
    }

    std::vector<Slot> slots_; // a power of two in size, at most half used
    size_t used_ = 0;
};

// Copies every record reached by its type's first index into the new data
// file; the map takes old to new addresses. False leaves the index alone.
bool CopyRecords(KfsDataFile* fresh, AddressMap& moved) {
    uint8_t entry[kKfsNodeBuffer];
    if (kfs_tree_first(&g_kfs.index) != 0 || kfs_tree_current(entry, &g_kfs.index) < 0)
        return false;
    int16_t type = 0;
    uint8_t copyCode = 0;
    // One value list serves every record of a type.
    KfsArray** values = nullptr;
    int fieldCount = 0;
    auto drop = [&] {
        KfsFreeValueList(values, fieldCount);
        values = nullptr;
    };
    for (;;) {
        if (kfs_tree_is_end(&g_kfs.index, entry)) {
            drop();
            return true;
        }
        int16_t entryType = KfsGetI16(entry + 4);
        if (entryType != type) {
            drop();
            if (!KfsSelect(entryType))
                return false;
            type = entryType;
            copyCode = entry[6];
            fieldCount = g_kfs.typeDef.fieldCount;
            values = KfsNewValueList(fieldCount);
            if (!values)
                return false;
        }
        uint32_t address = KfsGet32(entry);
        bool first;
        uint32_t& at = moved.Insert(MapKey(type, address), first);
        if (first) {
            // Only the first index of the type reaches a record first.
            const KfsTypeDefState& def = g_kfs.typeDef;
            uint32_t placed = entry[6] == copyCode && KfsReadRecord(&g_kfs.data, def, address, values)
                                  ? KfsWriteRecord(fresh, def, values, kKfsNone)
                                  : kKfsNone;
            if (placed == kKfsNone) {
                drop();
                return false;
            }
            at = placed;
        }
        if (kfs_tree_next(entry, &g_kfs.index) != 0) {
            drop();
            return false;
        }
    }
}

// Rewrites the index entries' addresses through the map (or back through
// the saved old ones); false when a node could not be written.
bool Readdress(const AddressMap* moved, std::vector<uint32_t>& old, bool back) {
    uint8_t entry[kKfsNodeBuffer];
    if (kfs_tree_first(&g_kfs.index) != 0 || kfs_tree_current(entry, &g_kfs.index) < 0)
        return false;
    for (size_t i = 0; !kfs_tree_is_end(&g_kfs.index, entry); ++i) {
        uint32_t address = KfsGet32(entry);
        uint32_t target;
        if (back) {
            if (i >= old.size())
                return true;
            target = old[i];
        } else {
            old.push_back(address);
            target = moved->Find(MapKey(KfsGetI16(entry + 4), address));
            if (target == kKfsNone)
                return false; // an entry the copy did not meet
        }
        if (target != address) {
            KfsPut32(entry, target);
            if (kfs_tree_overwrite_current(entry, &g_kfs.index) != 0)
                return false;
        }
        if (kfs_tree_next(entry, &g_kfs.index) != 0)
            return false;
    }
    return true;
}

void RemoveTemps(const ReorgNames& side) {
    plat::RawRemove(side.newDat.c_str());
    plat::RawRemove(side.newInf.c_str());
}

// Makes sure the journal holds an entry of the generation that the
// reorganisation's commit ends (on the disk, with durable commits, when
// this answers): the index's first bytes, saved and written back as they
// are.
bool MarkPending() {
    uint8_t head[8];
    return plat::RawReadAt(g_kfs.index.fd, 0, head, sizeof head) == sizeof head &&
           KfsWriteAt(g_kfs.journal, kKfsIdx, g_kfs.index.fd, 0, head, sizeof head);
}

// The set cannot be brought back to one whole state while it is open: it
// refuses writes, and its close leaves the journal for the next open.
void Unsettled() {
    g_kfs.reorgUnsettled = true;
    g_kfs.data.damagedDat = true;
    KfsSetError(kKfsErrorDamaged);
}

// Puts the new data file (open as next, built under the temporary names)
// under the set's names and commits the readdressed index; the states are
// described above. On failure before the commit the old files and
// addresses are back and the set goes on with them.
int Switch(const ReorgNames& side, KfsDataFile& next, std::vector<uint32_t>& old, bool writeThrough,
           bool durable) {
    char* const* names = g_kfs.names;
    bool keptDat = false;
    bool keptInf = false;
    auto abandon = [&] {
        KfsDataClose(&next);
        if ((keptDat || keptInf) && !PutBackKept(side, names, durable, keptDat, keptInf))
            Unsettled();
        Readdress(nullptr, old, true);
        RemoveTemps(side);
        return 0;
    };
    // Leftovers of a reorganisation that could not remove them are not
    // this one's to put back.
    if (!RemoveIfThere(side.keptDat) || !RemoveIfThere(side.keptInf) || !MarkPending())
        return abandon();
    keptDat = plat::RawLink(names[kKfsDat], side.keptDat.c_str());
    keptInf = keptDat && plat::RawLink(names[kKfsInf], side.keptInf.c_str());
    if (!keptInf || (durable && !plat::RawSyncFolderOf(names[kKfsDat])))
        return abandon();
    // The new files take the place of the user's: they keep what the user
    // allowed of those (a set shared with a group stays shared).
    plat::RawTakeModeOf(next.infFd, g_kfs.data.infFd);
    plat::RawTakeModeOf(next.datFd, g_kfs.data.datFd);
    if (!plat::RawRename(side.newInf.c_str(), names[kKfsInf]) ||
        !plat::RawRename(side.newDat.c_str(), names[kKfsDat]) ||
        (durable && !plat::RawSyncFolderOf(names[kKfsDat])))
        return abandon();
    // The set reads the new files through the descriptors opened under
    // the temporary names.
    KfsDataClose(&g_kfs.data);
    g_kfs.data = next;
    KfsDataSetWriteThrough(&g_kfs.data, writeThrough);
    KfsJournalForgetLengths(g_kfs.journal);
    if (!durable) {
        // Due, with the renames, at the next durable commit.
        KfsJournalNoteWritten(g_kfs.journal, kKfsDat, g_kfs.data.datFd, true);
        KfsJournalNoteWritten(g_kfs.journal, kKfsInf, g_kfs.data.infFd, true);
    }
    if (!KfsFlushAll() || !RemoveKept(side, names, durable)) {
        Unsettled();
        return 0;
    }
    return 1;
}

} // namespace

namespace {

// True when the listing shows that no reorganisation left a file beside the
// set: its data file and fill table are there as spelt (so the side files'
// names are made from them as they stand), and none of those names is.
bool ListedWithoutSideFiles(char* const* names, const std::vector<plat::ListedName>* listed) {
    if (!listed || !KfsListedAsSpelt(*listed, names[kKfsDat]) || !KfsListedAsSpelt(*listed, names[kKfsInf]))
        return false;
    const ReorgNames side{TempName(names[kKfsDat], "tmp"), TempName(names[kKfsInf], "tmi"),
                          TempName(names[kKfsDat], "dbk"), TempName(names[kKfsInf], "ibk")};
    for (const std::string* name : {&side.newDat, &side.newInf, &side.keptDat, &side.keptInf})
        if (KfsListedAsSpelt(*listed, name->c_str()))
            return false;
    return true;
}

} // namespace

bool KfsListedAsSpelt(const std::vector<plat::ListedName>& listed, const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    for (const plat::ListedName& entry : listed)
        if (entry.name == name)
            return true;
    return false;
}

bool KfsSettleReorganisation(char* const* names, const std::vector<plat::ListedName>* listed) {
    if (ListedWithoutSideFiles(names, listed))
        return true;
    const ReorgNames side = ReorgNamesOf(names);
    bool ok = true;
    if (plat::RawExistsAsSpelt(side.keptDat.c_str()) || plat::RawExistsAsSpelt(side.keptInf.c_str())) {
        const int pending = KfsJournalPending(names[kKfsTrl]);
        ok = pending > 0 ? PutBackKept(side, names, g_kfsSync)
                         : pending == 0 && RemoveKept(side, names, g_kfsSync);
    }
    // Half-built files hold nothing of the set.
    (void)RemoveIfThere(side.newDat);
    (void)RemoveIfThere(side.newInf);
    return ok;
}

void KfsRemoveReorganisationFiles(char* const* names) {
    const ReorgNames side = ReorgNamesOf(names);
    for (const std::string* name : {&side.newDat, &side.newInf, &side.keptDat, &side.keptInf})
        (void)RemoveIfThere(*name);
}

namespace {

int Reorganize() {
    if (!KfsHaveSet()) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    if (KfsRefuseDamaged())
        return 0;
    const ReorgNames side = ReorgNamesOf(g_kfs.names);
    RemoveTemps(side);
    // The set is committed first: the reorganisation's commit then holds
    // nothing but the index's new addresses.
    if (!KfsFlushAll())
        return 0;
    // The data file opened again below starts with write-through off; the
    // set keeps what it had, or its commits would stop reaching the files.
    const bool writeThrough = g_kfs.data.writeThrough;
    const bool durable = KfsJournalSyncs(g_kfs.journal);
    KfsDataFile fresh;
    if (!KfsDataOpen(&fresh, side.newDat.c_str(), side.newInf.c_str())) {
        RemoveTemps(side);
        return 0;
    }
    AddressMap moved;
    bool ok = CopyRecords(&fresh, moved) && KfsDataFlush(&fresh);
    // The new files reach the disk before they take the old ones' names.
    ok = ok && (!durable || (plat::RawSync(fresh.datFd) && plat::RawSync(fresh.infFd)));
    ok = KfsDataClose(&fresh) && ok;
    std::vector<uint32_t> old;
    ok = ok && Readdress(&moved, old, false);
    KfsDataFile next;
    if (!ok || !KfsDataOpen(&next, side.newDat.c_str(), side.newInf.c_str(), g_kfs.journal)) {
        Readdress(nullptr, old, true);
        RemoveTemps(side);
        return 0;
    }
    return Switch(side, next, old, writeThrough, durable);
}

} // namespace

int kfs_reorganize() {
    KfsClearError();
    const int done = Reorganize();
    KfsMapDropSpares(); // the replaced data file's and the temporary ones'
    return done;
}
