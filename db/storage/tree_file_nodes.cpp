#include "db/storage/tree_file.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/kfs_journal.h"
#include "db/storage/record_types.h"
#include "platform/os/raw_file.h"

uint64_t KfsNextChangeStamp() {
    static uint64_t count = 0;
    return ++count;
}

namespace {

// The size of the entry by the tree's routine; the index keys' routine is
// called directly, so that the walks through a node inline it.
inline int EntrySize(const KfsTree* tree, const uint8_t* entry) {
    return tree->entrySize == KfsKeySize ? KfsKeySize(entry) : tree->entrySize(entry);
}

// Node buffers carry a little slack so that an entry-size routine may look
// at an entry's fixed header even at the very end of a node.
constexpr int32_t kBufferSize = kKfsNodeBuffer;
constexpr int32_t kEntriesStart = 10;
constexpr int32_t kHeaderFieldsSize = 1044; // from offset 4: height .. end entry
constexpr int kMaxHeight = 250;

void Changed(KfsTree* tree) {
    tree->changes = KfsNextChangeStamp();
}

struct NodeBuffer {
    uint8_t bytes[kBufferSize];
};

// A cache buffer holds the node buffer and behind it the positions of the
// node's entries: a count (-1 until a search needs them) and the positions
// in order, so that a search halves its way through the node instead of
// comparing every entry. The positions are dropped whenever the buffer
// takes other bytes; they never reach the file.
constexpr int32_t kMaxEntries = kKfsNodeRoom / 6 + 1;
constexpr int32_t kPositionsAt = kBufferSize;
constexpr int32_t kCacheBufferSize = kPositionsAt + 4 + 2 * kMaxEntries;
static_assert(kPositionsAt % 4 == 0);

uint32_t NodeAddress(const uint8_t* node) {
    return KfsGet32(node);
}
int32_t NodeUsed(const uint8_t* node) {
    return static_cast<int32_t>(KfsGet32(node + 4));
}
int32_t NodeEnd(const uint8_t* node) {
    return kEntriesStart + NodeUsed(node);
}
void SetUsed(uint8_t* node, int32_t used) {
    KfsPut32(node + 4, static_cast<uint32_t>(used));
}

KfsPathStep& Step(KfsTree* tree, int level) {
    assert(level >= 0 && level < tree->path->count);
    return *reinterpret_cast<KfsPathStep*>(kfs_array_at(tree->path, level));
}

void ForgetPositions(uint8_t* slot) {
    const int32_t none = -1;
    std::memcpy(slot + kPositionsAt, &none, 4);
}

// The positions of a cached node's entries (computed on the first call
// after the node's bytes changed); their number goes to count.
const uint16_t* EntryPositions(const KfsTree* tree, uint8_t* slot, int32_t& count) {
    auto* positions = reinterpret_cast<uint16_t*>(slot + kPositionsAt + 4);
    std::memcpy(&count, slot + kPositionsAt, 4);
    if (count >= 0)
        return positions;
    count = 0;
    const int32_t end = NodeEnd(slot);
    for (int32_t pos = kEntriesStart; pos < end && count < kMaxEntries; ++count) {
        positions[count] = static_cast<uint16_t>(pos);
        const int size = EntrySize(tree, slot + pos);
        if (size < 1)
            break; // a damaged node (read unchecked) is walked no further
        pos += size;
    }
    std::memcpy(slot + kPositionsAt, &count, 4);
    return positions;
}

// The positions after an entry of the given length went in at pos (where
// an entry stood) of a cached node.
void InsertPosition(uint8_t* slot, int32_t pos, int32_t length) {
    int32_t count;
    std::memcpy(&count, slot + kPositionsAt, 4);
    if (count < 0)
        return;
    if (count >= kMaxEntries) {
        ForgetPositions(slot);
        return;
    }
    auto* positions = reinterpret_cast<uint16_t*>(slot + kPositionsAt + 4);
    uint16_t* at = std::lower_bound(positions, positions + count, static_cast<uint16_t>(pos));
    for (uint16_t* p = positions + count; p > at; --p)
        *p = static_cast<uint16_t>(p[-1] + length);
    *at = static_cast<uint16_t>(pos);
    ++count;
    std::memcpy(slot + kPositionsAt, &count, 4);
}

// The positions after the entry of the given length at pos of a cached
// node went.
void RemovePosition(uint8_t* slot, int32_t pos, int32_t length) {
    int32_t count;
    std::memcpy(&count, slot + kPositionsAt, 4);
    if (count < 0)
        return;
    auto* positions = reinterpret_cast<uint16_t*>(slot + kPositionsAt + 4);
    uint16_t* at = std::lower_bound(positions, positions + count, static_cast<uint16_t>(pos));
    if (at == positions + count || *at != pos) {
        ForgetPositions(slot);
        return;
    }
    for (uint16_t* p = at; p + 1 < positions + count; ++p)
        *p = static_cast<uint16_t>(p[1] - length);
    --count;
    std::memcpy(slot + kPositionsAt, &count, 4);
}

// The position of the entry before the one at pos in a cached node.
int32_t CachedPrevPos(const KfsTree* tree, uint8_t* slot, int32_t pos) {
    int32_t count;
    const uint16_t* positions = EntryPositions(tree, slot, count);
    const uint16_t* at = std::lower_bound(positions, positions + count, static_cast<uint16_t>(pos));
    return at == positions ? kEntriesStart : *(at - 1);
}

// A cache element: the buffer and the address of the node it holds, kept
// beside the pointer so that a lookup reads no buffer.
struct CacheEntry {
    uint8_t* node;
    uint32_t address;
};

CacheEntry& EntryAt(KfsTree* tree, int32_t i) {
    return *reinterpret_cast<CacheEntry*>(kfs_array_at(tree->cache, i));
}

uint8_t* CacheAt(KfsTree* tree, int32_t i) {
    return EntryAt(tree, i).node;
}

// The hint of the address in the cache's table of where addresses were
// found last.
int32_t& CacheHint(KfsTree* tree, uint32_t address) {
    return tree->cacheHints[(address / kKfsNodeSize) % kKfsTreeCacheHints];
}

// Each address is cached at most once, so the element a hint names is the
// one the walk from the newest end finds. An element moves down one place
// each time one below it goes to the newest end or leaves, so a hint is
// tried with the two places below it.
int32_t CacheFind(KfsTree* tree, uint32_t address) {
    const int32_t last = tree->foundAt;
    const int32_t count = tree->cache->count;
    if (last >= 0 && last < count && EntryAt(tree, last).address == address && address != kKfsNone)
        return last;
    if (address != kKfsNone) {
        const int32_t hint = CacheHint(tree, address);
        for (const int32_t i : {hint, hint - 1, hint - 2}) {
            if (i >= 0 && i < count && EntryAt(tree, i).address == address) {
                tree->foundAt = i;
                CacheHint(tree, address) = i;
                return i;
            }
        }
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        if (EntryAt(tree, i).address == address) {
            tree->foundAt = i;
            if (address != kKfsNone)
                CacheHint(tree, address) = i;
            return i;
        }
    }
    return -1;
}

bool WriteBlock(KfsTree* tree, uint32_t address, const uint8_t* bytes) {
    tree->wroteBlocks = true;
    if (KfsWriteChangedAt(tree->journal, tree->journalFile, tree->fd, address, bytes, kKfsNodeSize)) {
        KfsMapWrote(&tree->map, int64_t{address} + kKfsNodeSize);
        return true;
    }
    tree->writeFailed = true;
    return false;
}

// Writes a cached node with its changed flag cleared; a node whose write
// failed stays changed, so that the next flush tries it again.
bool WriteNode(KfsTree* tree, uint8_t* node) {
    node[9] = 0;
    if (WriteBlock(tree, NodeAddress(node), node))
        return true;
    node[9] = 1;
    return false;
}

// Saves what WriteNode will replace: the node as it writes it, with its
// changed flag cleared, so that both find the same changed stretch.
void SaveNode(KfsTree* tree, uint8_t* node) {
    node[9] = 0;
    KfsJournalSaveChanged(tree->journal, tree->journalFile, tree->fd, NodeAddress(node), node, kKfsNodeSize);
    node[9] = 1;
}

void MoveToNewest(KfsTree* tree, int32_t i) {
    if (i != tree->cache->count - 1)
        kfs_array_move(tree->cache, i, tree->cache->count - 1, 1);
}

// Writes the changed nodes of the cache's oldest count entries, saved by
// one write of the journal; false when the oldest entry's write failed.
bool WriteOldest(KfsTree* tree, int32_t count) {
    KfsJournalGather(tree->journal);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* node = CacheAt(tree, i);
        if (node[9])
            SaveNode(tree, node);
    }
    (void)KfsJournalWriteGathered(tree->journal); // a failure fails the writes
    bool oldest = true;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* node = CacheAt(tree, i);
        if (node[9] && !WriteNode(tree, node) && i == 0)
            oldest = false;
    }
    return oldest;
}

// A buffer for a new cache entry at the newest end: a fresh one, or the
// buffer of the oldest unchanged entry of the older half, or else of the
// oldest entry, written first with the rest of the older half (all changed
// then), so that one write of the journal saves them and the next misses
// find unchanged entries to take. Hits move entries to the newest end, so the
// older half holds what was used least lately: a run of changes whose
// changed nodes fill it writes the oldest of them rather than throwing out
// the few unchanged nodes every search passes through (the root and the
// levels below it) and reading them again on the next search. Null when
// memory is short, or when that write failed: the changed node is kept
// rather than overwritten.
uint8_t* CacheSlot(KfsTree* tree) {
    if (tree->cache->count < tree->cacheLimit) {
        // Every caller fills the node and the slack behind it and sets the
        // positions before anything reads them, so a buffer a drop gave up
        // serves as it is.
        uint8_t* node = tree->spareNode;
        tree->spareNode = nullptr;
        if (!node)
            node = static_cast<uint8_t*>(std::calloc(1, kCacheBufferSize));
        if (!node)
            return nullptr;
        const CacheEntry entry{node, kKfsNone};
        if (!kfs_array_append(tree->cache, 1, &entry)) {
            std::free(node);
            return nullptr;
        }
        return node;
    }
    const int32_t older = (tree->cache->count + 1) / 2;
    int32_t victim = 0;
    while (victim < older && CacheAt(tree, victim)[9])
        ++victim;
    if (victim == older) {
        victim = 0;
        if (!WriteOldest(tree, older))
            return nullptr;
    }
    MoveToNewest(tree, victim);
    EntryAt(tree, tree->cache->count - 1).address = kKfsNone; // until the caller fills it
    return CacheAt(tree, tree->cache->count - 1);
}

void CacheDrop(KfsTree* tree, uint32_t address) {
    int32_t i = CacheFind(tree, address);
    if (i < 0)
        return;
    if (tree->spareNode)
        std::free(CacheAt(tree, i));
    else
        tree->spareNode = CacheAt(tree, i);
    kfs_array_remove(tree->cache, i, 1);
}

// True when the used bytes of an index node are entries of one size, the
// first entry's, one after another: what the walk would find, without its
// chain of reads that each wait for the size before (keys of fixed-size
// values fill most nodes so). A cache buffer (slot) gets the positions.
bool EntriesOfOneSize(const KfsTree* tree, uint8_t* node, int32_t used, bool slot) {
    if (tree->entrySize != KfsKeySize)
        return false;
    const int size = KfsKeySize(node + kEntriesStart);
    if (size < 6 || used % size != 0)
        return false;
    const int32_t count = used / size;
    bool same = true;
    for (int32_t k = 1; k < count; ++k)
        same &= KfsKeySize(node + kEntriesStart + k * size) == size;
    if (!same)
        return false;
    if (slot) {
        auto* positions = reinterpret_cast<uint16_t*>(node + kPositionsAt + 4);
        for (int32_t k = 0; k < count; ++k)
            positions[k] = static_cast<uint16_t>(kEntriesStart + k * size);
        std::memcpy(node + kPositionsAt, &count, 4);
    }
    return true;
}

// The entry sizes of a node read from the file must add up to its bytes in
// use; a damaged node is never walked. A cache buffer (slot) gets the
// positions of the entries from the same walk.
bool NodeSound(const KfsTree* tree, uint8_t* node, bool slot) {
    int32_t used = NodeUsed(node);
    if (used < 1 || used > kKfsNodeRoom)
        return false;
    if (EntriesOfOneSize(tree, node, used, slot))
        return true;
    auto* positions = reinterpret_cast<uint16_t*>(node + kPositionsAt + 4);
    int32_t end = kEntriesStart + used;
    int32_t count = 0;
    for (int32_t pos = kEntriesStart; pos < end; ++count) {
        int size = EntrySize(tree, node + pos);
        if (size < 6 || pos + size > end)
            return false;
        if (slot)
            positions[count] = static_cast<uint16_t>(pos); // at most 4086 / 6 entries fit
        pos += size;
    }
    if (slot)
        std::memcpy(node + kPositionsAt, &count, 4);
    return true;
}

// A node as the file holds it; it must name its own address and the level
// it is reached at (a free block, a zeroed block or a pointer into another
// level never passes), and its entries must fill it exactly. A cache
// buffer (slot) comes with the positions of its entries, or without any.
bool ReadFromFile(KfsTree* tree, uint32_t address, int level, uint8_t* out, bool slot = false) {
    // The read fills the node; only the slack behind it needs clearing.
    std::memset(out + kKfsNodeSize, 0, kBufferSize - kKfsNodeSize);
    if (slot)
        ForgetPositions(out);
    if (!kfs_tree_valid_address(tree, address) ||
        KfsMapReadAt(&tree->map, tree->fd, address, out, kKfsNodeSize) != kKfsNodeSize ||
        (g_kfsReadChecks && (NodeAddress(out) != address || out[8] != static_cast<uint8_t>(level) ||
                             !NodeSound(tree, out, slot)))) {
        if (slot)
            ForgetPositions(out);
        tree->damaged = true;
        return false;
    }
    out[9] = 0;
    return true;
}

// The cached copy of a node, read and added when missing. The pointer holds
// until the next cache operation. Null when the node cannot be read.
uint8_t* NodeAt(KfsTree* tree, uint32_t address, int level) {
    int32_t i = CacheFind(tree, address);
    if (i >= 0) {
        // Only the older half gives up entries: a hit there moves to the
        // newest end, one in the newer half stays where it is.
        if (tree->cache->count == tree->cacheLimit && i < (tree->cache->count + 1) / 2) {
            MoveToNewest(tree, i);
            i = tree->cache->count - 1;
        }
        return CacheAt(tree, i);
    }
    // Read straight into the newest slot; a failed read gives the slot up.
    uint8_t* slot = CacheSlot(tree);
    if (!slot)
        return nullptr;
    if (!ReadFromFile(tree, address, level, slot, true)) {
        std::free(slot);
        kfs_array_remove(tree->cache, tree->cache->count - 1, 1);
        return nullptr;
    }
    EntryAt(tree, tree->cache->count - 1).address = address;
    return slot;
}

// A working copy of a node; sibling reads do not add to the cache.
bool CopyNode(KfsTree* tree, uint32_t address, int level, uint8_t* out, bool addToCache) {
    int32_t i = CacheFind(tree, address);
    if (i >= 0) {
        std::memcpy(out, CacheAt(tree, i), kBufferSize);
        return true;
    }
    if (!addToCache)
        return ReadFromFile(tree, address, level, out);
    uint8_t* node = NodeAt(tree, address, level);
    if (!node)
        return false;
    std::memcpy(out, node, kBufferSize);
    return true;
}

// The node as CopyNode (adding it to the cache) would copy it, without the
// copy: a node found in the cache stays where it is. The pointer holds
// until the next cache operation.
const uint8_t* CachedNodeAt(KfsTree* tree, uint32_t address, int level) {
    const int32_t i = CacheFind(tree, address);
    return i >= 0 ? CacheAt(tree, i) : NodeAt(tree, address, level);
}

// A sibling as CopyNode (not adding it to the cache) would copy it: the
// cached node itself, else read into the buffer; null when it cannot be
// read. The pointer holds until the next cache operation.
const uint8_t* SiblingAt(KfsTree* tree, uint32_t address, int level, NodeBuffer& buffer) {
    const int32_t i = CacheFind(tree, address);
    if (i >= 0)
        return CacheAt(tree, i);
    return ReadFromFile(tree, address, level, buffer.bytes) ? buffer.bytes : nullptr;
}

// Stores a working copy: it replaces the cache copy (moved to the newest
// end when the cache is full) or is added.
bool StoreNode(KfsTree* tree, uint8_t* node) {
    node[9] = 1;
    int32_t i = CacheFind(tree, NodeAddress(node));
    if (i >= 0) {
        if (tree->cache->count == tree->cacheLimit) {
            MoveToNewest(tree, i);
            i = tree->cache->count - 1;
        }
        std::memcpy(CacheAt(tree, i), node, kBufferSize);
        ForgetPositions(CacheAt(tree, i));
        return true;
    }
    uint8_t* slot = CacheSlot(tree);
    if (!slot)
        return WriteNode(tree, node);
    std::memcpy(slot, node, kBufferSize);
    ForgetPositions(slot);
    EntryAt(tree, tree->cache->count - 1).address = NodeAddress(node);
    return true;
}

KfsReleased& ReleasedAt(KfsTree* tree, int32_t i) {
    return *reinterpret_cast<KfsReleased*>(kfs_array_at(tree->released, i));
}

// A free block as the file holds it: the next free address, 0xFF at 8.
void FreeBlockBytes(uint32_t next, uint8_t* block) {
    std::memset(block, 0, kKfsNodeSize);
    KfsPut32(block, next);
    block[8] = 0xFF;
}

// Writes the blocks freed since the last flush as free blocks; those whose
// write failed stay to be written by the next flush. False on a failure.
bool WriteReleased(KfsTree* tree) {
    bool ok = true;
    int32_t kept = 0;
    for (int32_t i = 0; i < tree->released->count; ++i) {
        const KfsReleased freed = ReleasedAt(tree, i);
        uint8_t block[kKfsNodeSize];
        FreeBlockBytes(freed.next, block);
        if (!WriteBlock(tree, freed.address, block)) {
            ok = false;
            ReleasedAt(tree, kept++) = freed;
        }
    }
    tree->released->count = kept;
    return ok;
}

// Free blocks first (one freed since the flush without reading the file),
// else a new block written at once; kKfsNone when the file cannot grow
// (the block count is 16 bits and never wraps).
uint32_t AllocBlock(KfsTree* tree) {
    // The newest freed block leads the list unless its write failed at a
    // flush that wrote the ones after it.
    if (tree->released->count > 0 && ReleasedAt(tree, tree->released->count - 1).address == tree->freeHead) {
        const KfsReleased freed = ReleasedAt(tree, tree->released->count - 1);
        --tree->released->count;
        tree->freeHead = freed.next;
        return freed.address;
    }
    if (tree->freeHead != kKfsNone) {
        uint32_t address = tree->freeHead;
        uint8_t word[4];
        if (!kfs_tree_valid_address(tree, address) ||
            KfsMapReadAt(&tree->map, tree->fd, address, word, 4) != 4)
            return kKfsNone;
        uint32_t next = KfsGet32(word);
        if (next != kKfsNone && !kfs_tree_valid_address(tree, next)) {
            tree->damaged = true; // a free list that leaves the file
            return kKfsNone;
        }
        tree->freeHead = next;
        return address;
    }
    if (tree->blockCount >= kKfsTreeMaxBlocks)
        return kKfsNone;
    uint32_t address = static_cast<uint32_t>(tree->blockCount) * kKfsNodeSize;
    uint8_t zero[kKfsNodeSize] = {};
    if (!WriteBlock(tree, address, zero))
        return kKfsNone;
    ++tree->blockCount;
    return address;
}

// The block joins the head of the free list; it is written as free with
// the next flush, unless a split takes it again first. Where memory for
// that note is short it is written at once.
void ReleaseBlock(KfsTree* tree, uint32_t address) {
    CacheDrop(tree, address);
    const KfsReleased freed{address, tree->freeHead};
    if (kfs_array_append(tree->released, 1, &freed)) {
        tree->freeHead = address;
        return;
    }
    uint8_t block[kKfsNodeSize];
    FreeBlockBytes(tree->freeHead, block);
    if (WriteBlock(tree, address, block))
        tree->freeHead = address;
}

void InitNode(uint8_t* node, uint32_t address, int level) {
    std::memset(node, 0, kBufferSize);
    KfsPut32(node, address);
    node[8] = static_cast<uint8_t>(level);
}

int32_t LastPos(const KfsTree* tree, const uint8_t* node) {
    int32_t end = NodeEnd(node);
    int32_t pos = kEntriesStart;
    for (;;) {
        int32_t next = pos + EntrySize(tree, node + pos);
        if (next >= end)
            return pos;
        pos = next;
    }
}

int32_t PrevPos(const KfsTree* tree, const uint8_t* node, int32_t pos) {
    int32_t at = kEntriesStart;
    for (;;) {
        int32_t next = at + EntrySize(tree, node + at);
        if (next >= pos)
            return at;
        at = next;
    }
}

// Descends from the node on the given level to level 0 along first (or
// last) entries, recording the path.
bool DescendEdge(KfsTree* tree, int level, bool last) {
    for (; level > 0; --level) {
        KfsPathStep& step = Step(tree, level);
        uint8_t* node = NodeAt(tree, step.node, level);
        if (!node)
            return false;
        uint32_t child = KfsGet32(node + step.pos);
        int32_t pos = kEntriesStart;
        uint8_t* childNode = NodeAt(tree, child, level - 1);
        if (!childNode)
            return false;
        if (last)
            pos = LastPos(tree, childNode);
        Step(tree, level - 1) = KfsPathStep{child, pos};
    }
    return true;
}

bool StepNext(KfsTree* tree, int level) {
    KfsPathStep& step = Step(tree, level);
    uint8_t* node = NodeAt(tree, step.node, level);
    if (!node)
        return false;
    int32_t pos = step.pos + EntrySize(tree, node + step.pos);
    if (pos < NodeEnd(node)) {
        step.pos = pos;
        return true;
    }
    if (level + 1 >= tree->height || !StepNext(tree, level + 1))
        return false;
    Step(tree, level).pos = kEntriesStart;
    uint8_t* parent = NodeAt(tree, Step(tree, level + 1).node, level + 1);
    if (!parent)
        return false;
    Step(tree, level).node = KfsGet32(parent + Step(tree, level + 1).pos);
    return NodeAt(tree, Step(tree, level).node, level) != nullptr;
}

bool StepPrev(KfsTree* tree, int level) {
    KfsPathStep& step = Step(tree, level);
    uint8_t* node = NodeAt(tree, step.node, level);
    if (!node)
        return false;
    if (step.pos > kEntriesStart) {
        step.pos = CachedPrevPos(tree, node, step.pos);
        return true;
    }
    if (level + 1 >= tree->height || !StepPrev(tree, level + 1))
        return false;
    uint8_t* parent = NodeAt(tree, Step(tree, level + 1).node, level + 1);
    if (!parent)
        return false;
    uint32_t child = KfsGet32(parent + Step(tree, level + 1).pos);
    uint8_t* childNode = NodeAt(tree, child, level);
    if (!childNode)
        return false;
    Step(tree, level) = KfsPathStep{child, LastPos(tree, childNode)};
    return true;
}

// Runs a cursor move and puts the path back when it fails, so that a
// failed step leaves the cursor where it was.
template <typename Move> bool Guarded(KfsTree* tree, Move move) {
    KfsPathStep saved[kMaxHeight + 1];
    int32_t count = tree->path->count;
    std::memcpy(saved, tree->path->data, static_cast<size_t>(count) * sizeof(KfsPathStep));
    if (move())
        return true;
    std::memcpy(tree->path->data, saved, static_cast<size_t>(count) * sizeof(KfsPathStep));
    return false;
}

constexpr int32_t kHeaderSize = 4 + kHeaderFieldsSize;

// The header as the tree's fields give it; true when it differs from the
// file's.
bool BuildHeader(const KfsTree* tree, uint8_t* header) {
    std::memset(header, 0, kHeaderSize);
    KfsPut32(header, kKfsTreeVersion);
    KfsPut16(header + 4, static_cast<uint16_t>(tree->height));
    KfsPut16(header + 6, tree->blockCount);
    KfsPut32(header + 8, tree->root);
    KfsPut32(header + 12, tree->freeHead);
    std::memcpy(header + 16, tree->endEntry, kKfsEntryMax);
    return std::memcmp(header, tree->diskHeader, sizeof tree->diskHeader) != 0;
}

bool WriteHeader(KfsTree* tree) {
    uint8_t header[kHeaderSize];
    // An unchanged header is not written again: a set that was only read
    // stays byte for byte and time for time as it was.
    if (!BuildHeader(tree, header))
        return true;
    if (!KfsWriteAt(tree->journal, tree->journalFile, tree->fd, 0, header, sizeof header))
        return false;
    std::memcpy(tree->diskHeader, header, sizeof tree->diskHeader);
    return true;
}

bool ReadHeader(KfsTree* tree) {
    uint8_t fields[kHeaderFieldsSize];
    if (plat::RawReadAt(tree->fd, 4, fields, kHeaderFieldsSize) != kHeaderFieldsSize)
        return false;
    tree->height = KfsGetI16(fields);
    tree->blockCount = KfsGet16(fields + 2);
    tree->root = KfsGet32(fields + 4);
    tree->freeHead = KfsGet32(fields + 8);
    std::memcpy(tree->endEntry, fields + 12, kKfsEntryMax);
    tree->endLength = EntrySize(tree, tree->endEntry);
    if (tree->height < 1 || tree->height > kMaxHeight || tree->blockCount < 2)
        return false;
    if (tree->endLength < 6 || tree->endLength > kKfsEntryMax || !kfs_tree_valid_address(tree, tree->root))
        return false;
    if (g_kfsReadChecks && tree->freeHead != kKfsNone && !kfs_tree_valid_address(tree, tree->freeHead))
        return false;
    // Blocks are written before the header counts them, so a file may be
    // longer than its count says, never shorter.
    if (g_kfsReadChecks && plat::RawSize(tree->fd) < static_cast<int64_t>(tree->blockCount) * kKfsNodeSize)
        return false;
    KfsPut32(tree->diskHeader, kKfsTreeVersion);
    std::memcpy(tree->diskHeader + 4, fields, sizeof tree->diskHeader - 4);
    if (!kfs_array_reserve(tree->path, tree->height - tree->path->count))
        return false;
    tree->path->count = tree->height;
    return true;
}

void FreeCache(KfsTree* tree) {
    kfs_array_free(tree->released);
    tree->released = nullptr;
    std::free(tree->spareNode);
    tree->spareNode = nullptr;
    if (!tree->cache)
        return;
    for (int32_t i = 0; i < tree->cache->count; ++i)
        std::free(CacheAt(tree, i));
    kfs_array_free(tree->cache);
    tree->cache = nullptr;
}

void DropChanged(KfsTree* tree) {
    for (int32_t i = tree->cache->count - 1; i >= 0; --i) {
        if (CacheAt(tree, i)[9]) {
            std::free(CacheAt(tree, i));
            kfs_array_remove(tree->cache, i, 1);
        }
    }
}

int InsertAt(KfsTree* tree, int level, const uint8_t* entry, int32_t length, const uint8_t* prepared);

// A new root above the old one: the separator, then the end entry pointing
// to the old root. The path gains its top element, past the separator.
int NewRoot(KfsTree* tree, const uint8_t* separator, int32_t length) {
    if (tree->height >= kMaxHeight || !kfs_array_reserve(tree->path, 1))
        return -1;
    uint32_t address = AllocBlock(tree);
    if (address == kKfsNone)
        return -1;
    NodeBuffer root;
    InitNode(root.bytes, address, tree->height);
    std::memcpy(root.bytes + kEntriesStart, separator, static_cast<size_t>(length));
    std::memcpy(root.bytes + kEntriesStart + length, tree->endEntry, static_cast<size_t>(tree->endLength));
    KfsPut32(root.bytes + kEntriesStart + length, tree->root);
    SetUsed(root.bytes, length + tree->endLength);
    StoreNode(tree, root.bytes);
    KfsPathStep top{address, kEntriesStart + length};
    [[maybe_unused]] int room = kfs_array_append(tree->path, 1, &top);
    assert(room);
    tree->root = address;
    ++tree->height;
    return 0;
}

// Splits the node (combined entries in work) into a new left block and the
// old node; the cursor moves behind the inserted entry at byte q of work.
int Split(KfsTree* tree, int level, const uint8_t* work, int32_t combined, int32_t q) {
    int32_t half = combined / 2;
    int32_t mStart = 0;
    int32_t s = 0;
    for (int32_t pos = 0; pos < half;) {
        int32_t size = EntrySize(tree, work + pos);
        if (pos + size >= combined)
            break; // the right part keeps at least one entry
        mStart = pos;
        s = pos + size;
        pos = s;
    }
    assert(s > 0 && s < combined);
    uint32_t left = AllocBlock(tree);
    if (left == kKfsNone)
        return -1;
    uint8_t separator[kKfsEntryMax];
    int32_t sepLength = s - mStart;
    std::memcpy(separator, work + mStart, static_cast<size_t>(sepLength));
    KfsPut32(separator, left);
    uint32_t old = Step(tree, level).node;
    int up = level + 1 < tree->height ? InsertAt(tree, level + 1, separator, sepLength, nullptr)
                                      : NewRoot(tree, separator, sepLength);
    if (up != 0) {
        ReleaseBlock(tree, left);
        return -1;
    }
    NodeBuffer node;
    InitNode(node.bytes, left, level);
    std::memcpy(node.bytes + kEntriesStart, work, static_cast<size_t>(s));
    SetUsed(node.bytes, s);
    StoreNode(tree, node.bytes);
    InitNode(node.bytes, old, level);
    std::memcpy(node.bytes + kEntriesStart, work + s, static_cast<size_t>(combined - s));
    SetUsed(node.bytes, combined - s);
    StoreNode(tree, node.bytes);
    if (q < s) {
        Step(tree, level) = KfsPathStep{left, kEntriesStart + q};
        // The parent stands behind the separator; put it back on it.
        return StepPrev(tree, level + 1) ? 0 : -1;
    }
    Step(tree, level) = KfsPathStep{old, kEntriesStart + q - s};
    return 0;
}

// Inserts the entry at the level's path position (prepared: a working copy
// of that node to use instead of the stored one). Afterwards the level's
// position stands on the entry that followed the inserted one.
int InsertAt(KfsTree* tree, int level, const uint8_t* entry, int32_t length, const uint8_t* prepared) {
    KfsPathStep step = Step(tree, level);
    if (!prepared) {
        // An entry that fits goes into the cached node where it stands, as
        // StoreNode would leave it, without a working copy.
        uint8_t* cached = NodeAt(tree, step.node, level);
        if (!cached)
            return -1;
        int32_t used = NodeUsed(cached);
        if (used + length <= kKfsNodeRoom) {
            std::memmove(cached + step.pos + length, cached + step.pos,
                         static_cast<size_t>(kEntriesStart + used - step.pos));
            std::memcpy(cached + step.pos, entry, static_cast<size_t>(length));
            SetUsed(cached, used + length);
            InsertPosition(cached, step.pos, length);
            cached[9] = 1;
            if (tree->cache->count == tree->cacheLimit)
                MoveToNewest(tree, CacheFind(tree, step.node));
            Step(tree, level).pos = step.pos + length;
            return 0;
        }
    }
    NodeBuffer node;
    if (prepared)
        std::memcpy(node.bytes, prepared, kBufferSize);
    else if (!CopyNode(tree, step.node, level, node.bytes, true))
        return -1;
    int32_t used = NodeUsed(node.bytes);
    int32_t pos = step.pos;
    int32_t tail = kEntriesStart + used - pos;
    if (used + length <= kKfsNodeRoom) {
        std::memmove(node.bytes + pos + length, node.bytes + pos, static_cast<size_t>(tail));
        std::memcpy(node.bytes + pos, entry, static_cast<size_t>(length));
        SetUsed(node.bytes, used + length);
        StoreNode(tree, node.bytes);
        Step(tree, level).pos = pos + length;
        return 0;
    }
    uint8_t work[kKfsNodeRoom + kKfsEntryMax + 16] = {};
    int32_t head = pos - kEntriesStart;
    std::memcpy(work, node.bytes + kEntriesStart, static_cast<size_t>(head));
    std::memcpy(work + head, entry, static_cast<size_t>(length));
    std::memcpy(work + head + length, node.bytes + pos, static_cast<size_t>(tail));
    return Split(tree, level, work, used + length, head + length);
}

int DeleteAt(KfsTree* tree, int level);

// Replaces the entry at the level's path position; separators above are
// replaced first while the entry is its node's last.
int ReplaceAt(KfsTree* tree, int level, const uint8_t* entry, int32_t length) {
    KfsPathStep step = Step(tree, level);
    NodeBuffer node;
    if (!CopyNode(tree, step.node, level, node.bytes, true))
        return -1;
    int32_t old = EntrySize(tree, node.bytes + step.pos);
    bool last = step.pos + old >= NodeEnd(node.bytes);
    if (last && level + 1 < tree->height) {
        uint8_t separator[kKfsEntryMax];
        std::memcpy(separator, entry, static_cast<size_t>(length));
        KfsPut32(separator, step.node);
        if (ReplaceAt(tree, level + 1, separator, length) != 0)
            return -1;
    }
    int32_t used = NodeUsed(node.bytes);
    int32_t end = kEntriesStart + used;
    std::memmove(node.bytes + step.pos, node.bytes + step.pos + old,
                 static_cast<size_t>(end - step.pos - old));
    SetUsed(node.bytes, used - old);
    if (used - old + length <= kKfsNodeRoom) {
        int32_t tail = kEntriesStart + used - old - step.pos;
        std::memmove(node.bytes + step.pos + length, node.bytes + step.pos, static_cast<size_t>(tail));
        std::memcpy(node.bytes + step.pos, entry, static_cast<size_t>(length));
        SetUsed(node.bytes, used - old + length);
        StoreNode(tree, node.bytes);
        return 0;
    }
    if (InsertAt(tree, level, entry, length, node.bytes) != 0)
        return -1;
    return StepPrev(tree, level) ? 0 : -1;
}

// While the root holds only the end entry above level 0, its child becomes
// the root.
void CollapseRoot(KfsTree* tree) {
    while (tree->height > 1) {
        uint8_t* root = NodeAt(tree, tree->root, tree->height - 1);
        if (!root || !kfs_tree_is_end(tree, root + kEntriesStart))
            return;
        uint32_t child = KfsGet32(root + kEntriesStart);
        uint32_t old = tree->root;
        tree->root = child;
        --tree->height;
        --tree->path->count;
        ReleaseBlock(tree, old);
    }
}

// How an underfull node of the level's path position merges: with the
// sibling before it under the same parent when both fit one node, else with
// the one after it, else with neither; or a read failed.
struct MergeChoice {
    enum Kind { kFailed, kNone, kLeft, kRight } kind;
    uint32_t sibling;     // kLeft, kRight: the sibling's address
    int32_t prev;         // kLeft: the position of the sibling's entry in the parent
    const uint8_t* bytes; // the sibling: cached, or in the caller's buffer
};

// The merge for the node once it holds used bytes. The parent and the
// siblings are only read (a sibling that is not cached goes to the buffer);
// the sibling's bytes hold until the cache changes next.
MergeChoice ChooseMerge(KfsTree* tree, int level, int32_t used, NodeBuffer& buffer) {
    const KfsPathStep parentStep = Step(tree, level + 1);
    const uint8_t* parent = CachedNodeAt(tree, parentStep.node, level + 1);
    if (!parent)
        return {MergeChoice::kFailed, 0, 0, nullptr};
    if (parentStep.pos > kEntriesStart) {
        const int32_t prev = PrevPos(tree, parent, parentStep.pos);
        const uint32_t leftAddress = KfsGet32(parent + prev);
        const uint8_t* left = SiblingAt(tree, leftAddress, level, buffer);
        if (!left)
            return {MergeChoice::kFailed, 0, 0, nullptr};
        if (NodeUsed(left) + used <= kKfsNodeRoom)
            return {MergeChoice::kLeft, leftAddress, prev, left};
    }
    const int32_t next = parentStep.pos + EntrySize(tree, parent + parentStep.pos);
    if (next < NodeEnd(parent)) {
        const uint32_t rightAddress = KfsGet32(parent + next);
        const uint8_t* right = SiblingAt(tree, rightAddress, level, buffer);
        if (!right)
            return {MergeChoice::kFailed, 0, 0, nullptr};
        if (NodeUsed(right) + used <= kKfsNodeRoom)
            return {MergeChoice::kRight, rightAddress, 0, right};
    }
    return {MergeChoice::kNone, 0, 0, nullptr};
}

// Carries out the choice for an underfull node (working copy); buffer is
// the one ChooseMerge was given.
int Merge(KfsTree* tree, int level, uint8_t* node, const MergeChoice& choice, NodeBuffer& buffer) {
    const int32_t used = NodeUsed(node);
    switch (choice.kind) {
    case MergeChoice::kFailed:
        return -1;
    case MergeChoice::kLeft: {
        const int32_t leftUsed = NodeUsed(choice.bytes);
        std::memmove(node + kEntriesStart + leftUsed, node + kEntriesStart, static_cast<size_t>(used));
        std::memcpy(node + kEntriesStart, choice.bytes + kEntriesStart, static_cast<size_t>(leftUsed));
        SetUsed(node, leftUsed + used);
        StoreNode(tree, node);
        ReleaseBlock(tree, choice.sibling);
        Step(tree, level + 1).pos = choice.prev;
        return DeleteAt(tree, level + 1);
    }
    case MergeChoice::kRight: {
        const int32_t rightUsed = NodeUsed(choice.bytes);
        if (choice.bytes != buffer.bytes)
            std::memcpy(buffer.bytes, choice.bytes, kBufferSize);
        std::memmove(buffer.bytes + kEntriesStart + used, buffer.bytes + kEntriesStart,
                     static_cast<size_t>(rightUsed));
        std::memcpy(buffer.bytes + kEntriesStart, node + kEntriesStart, static_cast<size_t>(used));
        SetUsed(buffer.bytes, rightUsed + used);
        StoreNode(tree, buffer.bytes);
        ReleaseBlock(tree, NodeAddress(node));
        return DeleteAt(tree, level + 1);
    }
    case MergeChoice::kNone:
        break;
    }
    StoreNode(tree, node);
    return 0;
}

// Merges an underfull node (working copy) with a sibling under the same
// parent when both fit one node; else stores it underfull.
int Rebalance(KfsTree* tree, int level, uint8_t* node) {
    NodeBuffer sibling;
    const MergeChoice choice = ChooseMerge(tree, level, NodeUsed(node), sibling);
    return Merge(tree, level, node, choice, sibling);
}

// Removes the entry of the given length at pos from a cached node where it
// stands, as StoreNode would leave the node, keeping its entries' positions
// for the next search.
void RemoveInPlace(KfsTree* tree, uint8_t* cached, int32_t pos, int32_t length) {
    const int32_t used = NodeUsed(cached);
    std::memmove(cached + pos, cached + pos + length,
                 static_cast<size_t>(kEntriesStart + used - pos - length));
    SetUsed(cached, used - length);
    RemovePosition(cached, pos, length);
    cached[9] = 1;
    if (tree->cache->count == tree->cacheLimit)
        MoveToNewest(tree, CacheFind(tree, NodeAddress(cached)));
}

// Removes the entry at the level's path position, then keeps the tree's
// invariants: empty nodes go, separators follow a node's last entry,
// underfull nodes merge, a root with a single child collapses.
int DeleteAt(KfsTree* tree, int level) {
    KfsPathStep step = Step(tree, level);
    bool root = level == tree->height - 1;
    if (!root) {
        // An entry whose removal leaves the node neither underfull nor
        // without its last entry goes from the cached node where it stands,
        // as StoreNode would leave it, and the node keeps its entries'
        // positions for the next search.
        uint8_t* cached = NodeAt(tree, step.node, level);
        if (!cached)
            return -1;
        const int32_t length = EntrySize(tree, cached + step.pos);
        const int32_t used = NodeUsed(cached);
        const int32_t end = kEntriesStart + used;
        if (step.pos + length < end && used - length >= kKfsNodeUnderfull) {
            RemoveInPlace(tree, cached, step.pos, length);
            return 0;
        }
        // Underfull then, but not without its last entry: the merge is
        // chosen first, and a node that merges with neither sibling loses
        // the entry where it stands too, rather than through a working
        // copy (and its positions with it).
        if (step.pos + length < end) {
            NodeBuffer sibling;
            const MergeChoice choice = ChooseMerge(tree, level, used - length, sibling);
            if (choice.kind == MergeChoice::kFailed)
                return -1;
            // The node stays cached through those reads (the lookup above
            // put it among the newest); were it not, the way below serves.
            const int32_t i = CacheFind(tree, step.node);
            if (i >= 0 && choice.kind == MergeChoice::kNone) {
                RemoveInPlace(tree, CacheAt(tree, i), step.pos, length);
                return 0;
            }
            if (i >= 0) {
                NodeBuffer node;
                std::memcpy(node.bytes, CacheAt(tree, i), kBufferSize);
                std::memmove(node.bytes + step.pos, node.bytes + step.pos + length,
                             static_cast<size_t>(end - step.pos - length));
                SetUsed(node.bytes, used - length);
                return Merge(tree, level, node.bytes, choice, sibling);
            }
        }
    }
    NodeBuffer node;
    if (!CopyNode(tree, step.node, level, node.bytes, true))
        return -1;
    int32_t length = EntrySize(tree, node.bytes + step.pos);
    int32_t used = NodeUsed(node.bytes);
    int32_t end = kEntriesStart + used;
    std::memmove(node.bytes + step.pos, node.bytes + step.pos + length,
                 static_cast<size_t>(end - step.pos - length));
    used -= length;
    SetUsed(node.bytes, used);
    if (root) {
        if (used == 0)
            return -1; // the end entry is never removed
        StoreNode(tree, node.bytes);
        CollapseRoot(tree);
        return 0;
    }
    if (used == 0) {
        ReleaseBlock(tree, step.node);
        return DeleteAt(tree, level + 1);
    }
    if (step.pos >= kEntriesStart + used) {
        uint8_t separator[kKfsEntryMax];
        int32_t last = LastPos(tree, node.bytes);
        int32_t sepLength = EntrySize(tree, node.bytes + last);
        std::memcpy(separator, node.bytes + last, static_cast<size_t>(sepLength));
        KfsPut32(separator, step.node);
        if (ReplaceAt(tree, level + 1, separator, sepLength) != 0)
            return -1;
    }
    if (used < kKfsNodeUnderfull)
        return Rebalance(tree, level, node.bytes);
    StoreNode(tree, node.bytes);
    return 0;
}

} // namespace

bool kfs_tree_valid_address(const KfsTree* tree, uint32_t address) {
    return address > 0 && address % kKfsNodeSize == 0 &&
           address < static_cast<uint32_t>(tree->blockCount) * kKfsNodeSize;
}

bool kfs_tree_is_end(const KfsTree* tree, const uint8_t* entry) {
    return EntrySize(tree, entry) == tree->endLength &&
           std::memcmp(entry + 4, tree->endEntry + 4, static_cast<size_t>(tree->endLength - 4)) == 0;
}

int kfs_tree_create(const char* path, const uint8_t* endEntry, int32_t endLength) {
    if (endLength < 6 || endLength > kKfsEntryMax)
        return -1;
    int fd = plat::RawCreate(path);
    if (fd < 0)
        return -1;
    uint8_t block[kKfsNodeSize] = {};
    KfsPut32(block, kKfsTreeVersion);
    KfsPut16(block + 4, 1);
    KfsPut16(block + 6, 2);
    KfsPut32(block + 8, kKfsNodeSize);
    KfsPut32(block + 12, kKfsNone);
    std::memcpy(block + 16, endEntry, static_cast<size_t>(endLength));
    bool ok = plat::RawWriteAt(fd, 0, block, kKfsNodeSize);
    uint8_t leaf[kKfsNodeSize] = {};
    KfsPut32(leaf, kKfsNodeSize);
    KfsPut32(leaf + 4, static_cast<uint32_t>(endLength));
    std::memcpy(leaf + kEntriesStart, endEntry, static_cast<size_t>(endLength));
    KfsPut32(leaf + kEntriesStart, kKfsNone);
    ok = ok && plat::RawWriteAt(fd, kKfsNodeSize, leaf, kKfsNodeSize);
    ok = plat::RawClose(fd) == 0 && ok;
    return ok ? 0 : -1;
}

int kfs_tree_open(const char* path, KfsTree* tree, KfsCompareFn compare, KfsEntrySizeFn entrySize) {
    std::memset(tree, 0, sizeof *tree);
    Changed(tree);
    tree->fd = plat::RawOpen(path);
    if (tree->fd < 0)
        return -1;
    uint8_t word[4];
    if (plat::RawReadAt(tree->fd, 0, word, 4) != 4 || KfsGet32(word) != kKfsTreeVersion) {
        plat::RawClose(tree->fd);
        tree->fd = -1;
        return -3;
    }
    tree->compare = compare;
    tree->entrySize = entrySize;
    tree->searchFromInserted = true;
    tree->cacheLimit = kKfsTreeCacheLimit;
    tree->cache = kfs_array_new(sizeof(CacheEntry), kKfsTreeCacheLimit);
    tree->path = kfs_array_new(sizeof(KfsPathStep), 4);
    tree->released = kfs_array_new(sizeof(KfsReleased), 16);
    if (!tree->cache || !tree->path || !tree->released || !ReadHeader(tree) || kfs_tree_first(tree) != 0) {
        tree->damaged = tree->cache && tree->path && tree->released;
        FreeCache(tree);
        kfs_array_free(tree->path);
        tree->path = nullptr;
        plat::RawClose(tree->fd);
        tree->fd = -1;
        return -1;
    }
    KfsMapOpen(&tree->map, tree->fd);
    return 0;
}

void kfs_tree_presave(KfsTree* tree) {
    uint8_t header[kHeaderSize];
    if (BuildHeader(tree, header))
        KfsJournalSave(tree->journal, tree->journalFile, tree->fd, 0, kHeaderSize);
    for (int32_t i = 0; i < tree->released->count; ++i) {
        const KfsReleased freed = ReleasedAt(tree, i);
        uint8_t block[kKfsNodeSize];
        FreeBlockBytes(freed.next, block);
        KfsJournalSaveChanged(tree->journal, tree->journalFile, tree->fd, freed.address, block, kKfsNodeSize);
    }
    for (int32_t i = 0; i < tree->cache->count; ++i) {
        uint8_t* node = CacheAt(tree, i);
        if (node[9])
            SaveNode(tree, node);
    }
}

int kfs_tree_flush(KfsTree* tree) {
    // The freed blocks before the header that leads to them.
    bool ok = WriteReleased(tree);
    ok = WriteHeader(tree) && ok;
    for (int32_t i = 0; i < tree->cache->count; ++i) {
        uint8_t* node = CacheAt(tree, i);
        if (node[9])
            ok = WriteNode(tree, node) && ok;
    }
    ok = ok && !tree->writeFailed;
    tree->writeFailed = false;
    return ok ? 0 : -1;
}

int kfs_tree_close(KfsTree* tree) {
    if (tree->fd < 0)
        return -1;
    bool ok = WriteReleased(tree);
    ok = WriteHeader(tree) && ok;
    FreeCache(tree);
    kfs_array_free(tree->path);
    tree->path = nullptr;
    KfsMapClose(&tree->map);
    ok = KfsJournalFileClosing(tree->journal, tree->journalFile, tree->fd) && ok;
    ok = plat::RawClose(tree->fd) == 0 && ok;
    tree->fd = -1;
    return ok ? 0 : -1;
}

int kfs_tree_reload(KfsTree* tree) {
    Changed(tree);
    DropChanged(tree);
    tree->released->count = 0; // never written: the file's free list stands
    tree->writeFailed = false;
    if (!ReadHeader(tree))
        return 0;
    return kfs_tree_first(tree) == 0 ? 1 : 0;
}

int kfs_tree_first(KfsTree* tree) {
    Step(tree, tree->height - 1) = KfsPathStep{tree->root, kEntriesStart};
    if (!NodeAt(tree, tree->root, tree->height - 1))
        return -1;
    return Guarded(tree, [&] { return DescendEdge(tree, tree->height - 1, false); }) ? 0 : -1;
}

int kfs_tree_end(KfsTree* tree) {
    uint8_t* root = NodeAt(tree, tree->root, tree->height - 1);
    if (!root)
        return -1;
    Step(tree, tree->height - 1) = KfsPathStep{tree->root, LastPos(tree, root)};
    return DescendEdge(tree, tree->height - 1, true) ? 0 : -1;
}

namespace {

// One search's key against the entries it meets: index keys are prepared
// once for all of the search's comparisons, any other tree's keys go to its
// own routine.
class SearchCompare {
public:
    SearchCompare(const KfsTree* tree, const uint8_t* key, int parts)
        : tree_(tree), key_(key), parts_(parts), prepared_(tree->compare == KfsKeyCompare) {
        if (prepared_)
            KfsPrepareSearchKey(search_, key, parts);
    }
    SearchCompare(const SearchCompare&) = delete;
    SearchCompare& operator=(const SearchCompare&) = delete;

    int operator()(const uint8_t* entry) const {
        return prepared_ ? KfsSearchKeyCompare(search_, entry) : tree_->compare(key_, entry, parts_);
    }

private:
    const KfsTree* tree_;
    const uint8_t* key_;
    int parts_;
    bool prepared_;       // index keys: search_ holds the key
    KfsSearchKey search_; // left unset for other trees
};

// Where a search stands in a node: every entry before low sorts before the
// key, the one at high (when there is one) does not, and found is the
// comparison with it (1 while high is past the last entry). Each comparison
// with an entry between the two narrows it, whichever entry it is, so that
// comparisons with guessed entries are steps of the search, not spent.
struct Bracket {
    int32_t low;
    int32_t high;
    int found;
};

void Probe(const SearchCompare& compare, const uint8_t* node, const uint16_t* positions, int32_t i,
           Bracket& b) {
    assert(i >= b.low && i < b.high);
    const int c = compare(node + positions[i]);
    if (c <= 0) {
        b.high = i;
        b.found = c;
    } else {
        b.low = i + 1;
    }
}

// The places kept for a level that lie in the node a search reads there:
// the index of each one's entry, -1 for a place in another node. A place
// is where a search landed, with how many entries further on than the
// place before it that search landed (a run of keys that skips a like
// number of entries each time, such as every tenth record changed in key
// order, lands that far on again).
struct LandedInNode {
    int32_t at[4];
};

// Compares the entries around the places kept for the level in the node,
// newest first: the search for the key after an earlier one's lands where
// that one did, one entry behind it, or as many entries on as it did
// before. At each place the entry there is compared, then the one before it
// (when the key does not sort after it) or the one after it; only the
// places are found when probe is false. The slot whose comparisons found
// the place, else -1.
int ProbeLanded(const KfsTree* tree, int level, uint32_t address, const SearchCompare& compare,
                const uint8_t* node, const uint16_t* positions, int32_t count, Bracket& b, LandedInNode& in,
                bool probe) {
    for (int i = 0; i < 4; ++i) {
        const int slot = (tree->landedNext[level] + 3 - i) & 3;
        const KfsPathStep& step = tree->landed[level][slot];
        in.at[slot] = -1;
        if (step.node != address)
            continue;
        // The entry's index as the search that kept the place found it,
        // unless entries before it came or went since.
        int32_t at = tree->landedAt[level][slot];
        if (at >= count || positions[at] != step.pos)
            at = static_cast<int32_t>(
                std::lower_bound(positions, positions + count, static_cast<uint16_t>(step.pos)) - positions);
        in.at[slot] = at;
        const int32_t g = std::min(at + tree->landedStride[level][slot], count - 1);
        if (!probe || g < b.low || g >= b.high)
            continue;
        Probe(compare, node, positions, g, b);
        const int32_t next = b.high == g ? g - 1 : g + 1;
        if (next >= b.low && next < b.high)
            Probe(compare, node, positions, next, b);
        if (b.low == b.high)
            return slot; // the other places are not needed
    }
    return -1;
}

// Searches that missed a level's kept places in a row before the level
// stops trying them (but for one search in eight): keys in no order would
// otherwise pay the comparisons at every level each time.
constexpr uint8_t kGuessMissLimit = 2;

// The cache element of the address, tried first where it was found last
// and one before that (where the move of an older element to the newest
// end leaves it).
int32_t CacheFindNear(KfsTree* tree, uint32_t address, int32_t hint) {
    for (const int32_t i : {hint, hint - 1}) {
        if (i >= 0 && i < tree->cache->count && EntryAt(tree, i).address == address)
            return i;
    }
    return CacheFind(tree, address);
}

// Takes the nodes of a path found without the walk down (at[level]: the
// cache element of the path's node on each level) as the walk's lookups
// take them, so that the cache's order, and with it what is written when,
// is the same: as NodeAt from the root down, a hit in the older half of a
// full cache moves to the newest end, and those behind it one place up.
// at receives where the nodes stand then. Only the levels from the given
// one up are taken (the walk's own lookup takes the nodes below).
void TakePathAsTheWalk(KfsTree* tree, int32_t* at, int from = 0) {
    const int height = tree->height;
    const int32_t count = tree->cache->count;
    if (count == tree->cacheLimit) {
        for (int level = height - 1; level >= from; --level) {
            const int32_t i = at[level];
            if (i >= (count + 1) / 2)
                continue;
            MoveToNewest(tree, i);
            for (int other = from; other < height; ++other)
                at[other] -= at[other] > i ? 1 : 0;
            at[level] = count - 1;
        }
    }
    tree->foundAt = at[from];
}

// The search's answer for a key that sorts just behind the entry the last
// insert put in, from the cursor's path as it stands. That path is the one
// the walk down would take: in the leaf the key sorts after the inserted
// entry and not after the cursor's, and each level's node is the one its
// parent's entry names, so on every level the first entry not below the key
// is the one the path stands on (a node's entry above is a copy of its last
// entry). The path's nodes are then taken as the walk's lookups take them,
// so that the cache's order, and with it what is written when, is the same.
// False, with nothing changed but the hints, when a check does not hold or
// a node of the path is not cached.
bool SearchBehindInserted(KfsTree* tree, uint8_t* key, int parts, int& result) {
    const int height = tree->height;
    if (!tree->searchFromInserted || tree->insertedChanges != tree->changes || parts != 0 ||
        height > kKfsTreeGuessLevels || tree->path->count != height)
        return false;
    const KfsPathStep cursor = Step(tree, 0);
    if (cursor.node != tree->insertedLeaf || cursor.pos != tree->insertedCursor)
        return false;
    // Keys that do not come in order (a second index of the same records)
    // would pay the comparisons each time for nothing: after a miss they
    // are tried again only now and then.
    if (tree->insertedMissed && (++tree->insertedTurn & 63) != 0)
        return false;
    const int32_t leafAt = CacheFindNear(tree, cursor.node, tree->insertedAt[0]);
    if (leafAt < 0)
        return false;
    uint8_t* leaf = CacheAt(tree, leafAt);
    if (cursor.pos >= NodeEnd(leaf))
        return false;
    const int c = tree->compare(key, leaf + cursor.pos, 0);
    tree->insertedMissed = c > 0 || tree->compare(key, leaf + tree->insertedPos, 0) <= 0;
    if (tree->insertedMissed)
        return false;
    int32_t at[kKfsTreeGuessLevels];
    uint32_t address = tree->root;
    for (int level = height - 1; level > 0; --level) {
        const KfsPathStep step = Step(tree, level);
        if (step.node != address || address == kKfsNone)
            return false;
        const int32_t i = CacheFindNear(tree, address, tree->insertedAt[level]);
        if (i < 0)
            return false;
        const uint8_t* node = CacheAt(tree, i);
        if (step.pos < kEntriesStart || step.pos >= NodeEnd(node))
            return false;
        at[level] = i;
        address = KfsGet32(node + step.pos);
    }
    if (address != cursor.node)
        return false;
    at[0] = leafAt;
    TakePathAsTheWalk(tree, at);
    for (int level = 0; level < height; ++level)
        tree->insertedAt[level] = at[level];
    if (c == 0)
        std::memcpy(key, leaf + cursor.pos, 4);
    result = c == 0 ? 0 : -1;
    return true;
}

// Keeps the place a search took on the level (the entry at index low): in
// the slot of the place that found it, else of the nearest kept place in
// the node not behind it (the run this search most likely goes on), with
// the entries it went on from there; else in the oldest slot.
int KeepLanded(KfsTree* tree, int level, int slot, const LandedInNode& in, uint32_t address, int32_t pos,
               int32_t low) {
    if (slot < 0) {
        for (int s = 0; s < 4; ++s) {
            if (in.at[s] >= 0 && in.at[s] <= low && (slot < 0 || in.at[s] > in.at[slot]))
                slot = s;
        }
    }
    int32_t stride = 0;
    if (slot < 0) {
        slot = tree->landedNext[level];
        tree->landedNext[level] = static_cast<uint8_t>((slot + 1) & 3);
    } else {
        stride = std::min(low - in.at[slot], kMaxEntries);
    }
    tree->landed[level][slot] = KfsPathStep{address, pos};
    tree->landedAt[level][slot] = static_cast<int16_t>(low);
    tree->landedStride[level][slot] = static_cast<int16_t>(stride);
    return slot;
}

// The first bytes of a search key behind its pointer, as landedKey keeps
// them.
struct KeyHead {
    uint8_t bytes[16];
};

KeyHead HeadOf(const KfsTree* tree, const uint8_t* key) {
    KeyHead head{};
    const int size = EntrySize(tree, key);
    if (size > 4)
        std::memcpy(head.bytes, key + 4, static_cast<size_t>(std::min(size - 4, 16)));
    return head;
}

// How many of the first bytes of the two heads agree.
int HeadsAgree(const KeyHead& a, const uint8_t* b) {
    for (int half = 0; half < 2; ++half) {
        uint64_t x, y;
        std::memcpy(&x, a.bytes + 8 * half, 8);
        std::memcpy(&y, b + 8 * half, 8);
        if (x != y)
            return 8 * half + __builtin_ctzll(x ^ y) / 8; // the bytes stand little-endian
    }
    return 16;
}

// Keeps the cursor's path above the leaf for the leaf place kept in the
// slot, and the key's head; at[level] is the index of each level's entry.
void KeepLandedPath(KfsTree* tree, int slot, const int32_t* at, const KeyHead& head) {
    std::memcpy(tree->landedKey[slot], head.bytes, sizeof head.bytes);
    const int height = tree->height;
    for (int level = 1; level < height; ++level) {
        tree->landedPath[slot][level] = Step(tree, level);
        tree->landedPathAt[slot][level] = static_cast<int16_t>(at[level]);
    }
    tree->landedPathHeight[slot] = static_cast<int16_t>(height);
}

// The index of the node's entry that leads to the child, looked for at the
// index kept and beside it (an entry before it that came or went since, as
// a split or a merge of a sibling makes them, moves it one place); -1 when
// none of those does.
int32_t EntryLeadingTo(const uint8_t* node, const uint16_t* positions, int32_t count, int32_t index,
                       uint32_t child) {
    for (const int32_t i : {index, index - 1, index + 1}) {
        if (i >= 0 && i < count && KfsGet32(node + positions[i]) == child)
            return i;
    }
    return -1;
}

// The cache elements of the nodes on a kept leaf place's path (at[level],
// root to leaf): every node is cached, the top one is the root, and on each
// level an entry leads to the path's node below, ending at the place's
// leaf. Every node has one entry above it, so such a path is the one the
// walk down to that leaf takes; the kept positions and indexes are brought
// up to date. False when the path no longer holds.
bool LandedPathHolds(KfsTree* tree, int slot, int32_t* at) {
    const int height = tree->height;
    if (tree->landedPathHeight[slot] != height)
        return false;
    uint32_t address = tree->root;
    for (int level = height - 1; level > 0; --level) {
        KfsPathStep& step = tree->landedPath[slot][level];
        if (step.node != address)
            return false;
        const int32_t i = CacheFind(tree, address);
        if (i < 0)
            return false;
        uint8_t* node = CacheAt(tree, i);
        int32_t count;
        const uint16_t* positions = EntryPositions(tree, node, count);
        const uint32_t child =
            level > 1 ? tree->landedPath[slot][level - 1].node : tree->landed[0][slot].node;
        const int32_t index = EntryLeadingTo(node, positions, count, tree->landedPathAt[slot][level], child);
        if (index < 0)
            return false;
        step.pos = positions[index];
        tree->landedPathAt[slot][level] = static_cast<int16_t>(index);
        at[level] = i;
        address = child;
    }
    if (address == kKfsNone)
        return false;
    at[0] = CacheFind(tree, address);
    return at[0] >= 0;
}

// Narrows the bracket to the key's place in a leaf from the guessed entry,
// as ProbeLanded does, then to one entry, once the key is known to sort
// after one of the leaf's entries and not after another: the place is then
// the first entry not below the key in the whole tree, since all entries
// stand in key order from leaf to leaf. False when the key may sort before
// the leaf's first entry or after its last.
bool PlaceInLeaf(const SearchCompare& compare, const uint8_t* leaf, const uint16_t* positions, int32_t count,
                 int32_t guess, Bracket& b) {
    Probe(compare, leaf, positions, guess, b);
    const int32_t next = b.high == guess ? guess - 1 : guess + 1;
    if (next >= b.low && next < b.high)
        Probe(compare, leaf, positions, next, b);
    if (b.low == 0) {
        if (b.high == 0)
            return false;
        Probe(compare, leaf, positions, 0, b);
        if (b.low == 0)
            return false;
    }
    if (b.high == count) {
        if (b.low == count)
            return false;
        Probe(compare, leaf, positions, count - 1, b);
        if (b.high == count)
            return false;
    }
    while (b.low < b.high)
        Probe(compare, leaf, positions, b.low + (b.high - b.low) / 2, b);
    return true;
}

// The search's answer once a kept leaf's path led it to the entry at pos of
// the leaf (found: 0 when that entry equals the key): the place keeps the
// key's head, an equal entry hands out its pointer, and the kept leaves
// are worth trying again.
void AnswerFromKeptLeaf(KfsTree* tree, int slot, const KeyHead& head, const uint8_t* leaf, int32_t pos,
                        int found, uint8_t* key, int& result) {
    std::memcpy(tree->landedKey[slot], head.bytes, sizeof head.bytes);
    if (found == 0)
        std::memcpy(key, leaf + pos, 4);
    result = found == 0 ? 0 : -1;
    tree->leafMisses = 0;
}

// The answer for a key that sorts after the last entry of a kept leaf place's
// leaf (whose path holds: at as LandedPathHolds gives it) but not after the
// entry beside the path's in the leaf's parent: the walk goes down that
// entry to the leaf behind, as a run of keys does when it leaves one leaf
// for the next. From the parent up the path is taken as the walk takes it,
// then the leaf as its lookup does, read when it is not cached (a failed
// read answers kKfsTreeFailed, as the walk's would). The place kept moves
// to that leaf. False, with nothing changed, when that entry is not there
// or sorts before the key.
bool SearchNextLeaf(KfsTree* tree, int slot, const SearchCompare& compare, const KeyHead& head, int32_t* at,
                    uint8_t* key, int& result) {
    const int height = tree->height;
    assert(height > 1);
    uint8_t* parent = CacheAt(tree, at[1]);
    int32_t count;
    const uint16_t* positions = EntryPositions(tree, parent, count);
    const int32_t next = tree->landedPathAt[slot][1] + 1;
    if (next >= count || compare(parent + positions[next]) > 0)
        return false;
    const uint32_t address = KfsGet32(parent + positions[next]);
    tree->landedPath[slot][1].pos = positions[next];
    tree->landedPathAt[slot][1] = static_cast<int16_t>(next);
    for (int level = 1; level < height; ++level)
        Step(tree, level) = tree->landedPath[slot][level];
    TakePathAsTheWalk(tree, at, 1);
    result = kKfsTreeFailed;
    uint8_t* leaf = NodeAt(tree, address, 0);
    if (!leaf)
        return true;
    const uint16_t* entries = EntryPositions(tree, leaf, count);
    // A run that comes into the leaf lands near its first entry.
    Bracket b{0, count, 1};
    if (count > 0)
        Probe(compare, leaf, entries, 0, b);
    while (b.low < b.high)
        Probe(compare, leaf, entries, b.low + (b.high - b.low) / 2, b);
    if (b.low == count)
        return true; // no entry ends the level: a damaged tree
    const int32_t pos = entries[b.low];
    Step(tree, 0) = KfsPathStep{address, pos};
    tree->landed[0][slot] = KfsPathStep{address, pos};
    tree->landedAt[0][slot] = static_cast<int16_t>(b.low);
    AnswerFromKeptLeaf(tree, slot, head, leaf, pos, b.found, key, result);
    return true;
}

// Searches that found their key in none of the kept leaves in a row before
// those are tried only for one search in sixteen, and then only the one
// whose key agrees most: keys in no order would otherwise pay the
// comparisons each time (a walk that lands in a kept leaf tries them all
// again).
constexpr uint8_t kLeafMissLimit = 2;

// Whether this search tries the kept leaves: a tree that searches without
// walking, of few enough levels, while they held the last searches' keys or
// on the turns that try them again.
bool KeptLeavesWorthTrying(const KfsTree* tree) {
    return tree->searchFromInserted && tree->height <= kKfsTreeGuessLevels &&
           tree->path->count == tree->height &&
           (tree->leafMisses < kLeafMissLimit || (tree->guessTurn & 15) == 0);
}

// The search's answer from a kept leaf place whose leaf holds the key's
// place, along the path kept with it: the runs of keys that several
// indexes take turns in (an update removing one entry and adding another,
// an insert adding one to each index) find their leaf with two or three
// comparisons, without walking down. The cursor then stands as the walk
// would leave it, and the path's nodes are taken as the walk takes them.
// False, with nothing changed but the hints, when no kept leaf holds it.
// Out of line: searches in no order pass it by (KeptLeavesWorthTrying).
[[gnu::noinline]] bool SearchFromLanded(KfsTree* tree, uint8_t* key, const KeyHead& head,
                                        const SearchCompare& compare, int& result) {
    const int height = tree->height;
    const bool missing = tree->leafMisses >= kLeafMissLimit;
    // The slots by how far their keys agree with this one, the newest first
    // of those that agree as far.
    int order[4];
    int agree[4];
    for (int i = 0; i < 4; ++i) {
        const int slot = (tree->landedNext[0] + 3 - i) & 3;
        const int a = HeadsAgree(head, tree->landedKey[slot]);
        int k = i;
        for (; k > 0 && agree[k - 1] < a; --k) {
            order[k] = order[k - 1];
            agree[k] = agree[k - 1];
        }
        order[k] = slot;
        agree[k] = a;
    }
    for (int tried = 0; tried < (missing ? 1 : 4); ++tried) {
        const int slot = order[tried];
        int32_t at[kKfsTreeGuessLevels];
        if (!LandedPathHolds(tree, slot, at))
            continue;
        uint8_t* leaf = CacheAt(tree, at[0]);
        int32_t count;
        const uint16_t* positions = EntryPositions(tree, leaf, count);
        if (count == 0)
            continue;
        // The place's entry index, as ProbeLanded finds it.
        const KfsPathStep place = tree->landed[0][slot];
        int32_t index = tree->landedAt[0][slot];
        if (index >= count || positions[index] != place.pos)
            index = static_cast<int32_t>(
                std::lower_bound(positions, positions + count, static_cast<uint16_t>(place.pos)) - positions);
        const int32_t guess = std::clamp(index + tree->landedStride[0][slot], 0, count - 1);
        Bracket b{0, count, 1};
        if (!PlaceInLeaf(compare, leaf, positions, count, guess, b)) {
            if (b.low == count && height > 1 && SearchNextLeaf(tree, slot, compare, head, at, key, result))
                return true;
            continue;
        }
        for (int level = 1; level < height; ++level)
            Step(tree, level) = tree->landedPath[slot][level];
        TakePathAsTheWalk(tree, at);
        const int32_t pos = positions[b.low];
        Step(tree, 0) = KfsPathStep{place.node, pos};
        LandedInNode in{{-1, -1, -1, -1}};
        in.at[slot] = index;
        KeepLanded(tree, 0, slot, in, place.node, pos, b.low);
        AnswerFromKeptLeaf(tree, slot, head, leaf, pos, b.found, key, result);
        return true;
    }
    tree->leafMisses = static_cast<uint8_t>(std::min(tree->leafMisses + 1, int{kLeafMissLimit}));
    return false;
}

} // namespace

int kfs_tree_search(uint8_t* key, KfsTree* tree, int parts) {
    if (kfs_tree_is_end(tree, key))
        return kfs_tree_end(tree) == 0 ? 1 : kKfsTreeFailed;
    int behind;
    if (SearchBehindInserted(tree, key, parts, behind))
        return behind;
    const SearchCompare compare(tree, key, parts);
    const bool turn = (++tree->guessTurn & 7) == 0;
    const KeyHead head = HeadOf(tree, key);
    int fromLanded;
    if (KeptLeavesWorthTrying(tree) && SearchFromLanded(tree, key, head, compare, fromLanded))
        return fromLanded;
    uint32_t address = tree->root;
    int result = 1;
    int32_t at[kKfsTreeGuessLevels]; // each kept level's entry index
    for (int level = tree->height - 1; level >= 0; --level) {
        uint8_t* node = NodeAt(tree, address, level);
        if (!node)
            return kKfsTreeFailed;
        // The first entry not below the key: entries stand in key order.
        int32_t count;
        const uint16_t* positions = EntryPositions(tree, node, count);
        Bracket b{0, count, 1};
        const bool kept = level < kKfsTreeGuessLevels;
        int slot = -1;
        LandedInNode in;
        if (kept) {
            uint8_t& misses = tree->guessMisses[level];
            const bool probe = misses < kGuessMissLimit || turn;
            slot = ProbeLanded(tree, level, address, compare, node, positions, count, b, in, probe);
            if (probe)
                misses = slot >= 0 ? 0 : std::min<uint8_t>(misses + 1, kGuessMissLimit);
        }
        while (b.low < b.high)
            Probe(compare, node, positions, b.low + (b.high - b.low) / 2, b);
        const int32_t low = b.low;
        const int found = b.found;
        if (count == 0 || (low == count && level == 0))
            return kKfsTreeFailed; // no entry ends the level: a damaged tree
        int32_t pos = positions[low < count ? low : count - 1];
        result = low < count ? found : 1;
        Step(tree, level) = KfsPathStep{address, pos};
        if (kept) {
            at[level] = low < count ? low : count - 1;
            slot = KeepLanded(tree, level, slot, in, address, pos, low);
            // The leaf of a place kept before would have held the key: the
            // kept leaves are worth trying again.
            if (level == 0 && in.at[slot] >= 0)
                tree->leafMisses = 0;
            if (level == 0 && tree->height <= kKfsTreeGuessLevels)
                KeepLandedPath(tree, slot, at, head);
        }
        if (level > 0)
            address = KfsGet32(node + pos);
        else if (result == 0)
            std::memcpy(key, node + pos, 4);
    }
    return result == 0 ? 0 : -1;
}

int kfs_tree_current(uint8_t* buffer, KfsTree* tree) {
    KfsPathStep step = Step(tree, 0);
    uint8_t* node = NodeAt(tree, step.node, 0);
    if (!node)
        return -1;
    int32_t length = EntrySize(tree, node + step.pos);
    std::memcpy(buffer, node + step.pos, static_cast<size_t>(length));
    return length;
}

namespace {

// The cursor's leaf, its entries' positions and the cursor's index among
// them (memo kept); null when the leaf is not cached or the cursor is not
// on one of its entries.
uint8_t* CursorPlace(KfsTree* tree, const uint16_t*& positions, int32_t& count, int32_t& at) {
    const KfsPathStep step = Step(tree, 0);
    const int32_t i = CacheFind(tree, step.node);
    if (i < 0)
        return nullptr;
    uint8_t* node = CacheAt(tree, i);
    positions = EntryPositions(tree, node, count);
    at = -1;
    if (tree->aheadNode == step.node) {
        for (const int32_t near : {tree->aheadIndex + 1, tree->aheadIndex - 1, tree->aheadIndex}) {
            if (near >= 0 && near < count && positions[near] == step.pos) {
                at = near;
                break;
            }
        }
    }
    if (at < 0) {
        const uint16_t* found = std::lower_bound(positions, positions + count, static_cast<uint16_t>(step.pos));
        if (found == positions + count || *found != step.pos)
            return nullptr;
        at = static_cast<int32_t>(found - positions);
    }
    tree->aheadNode = step.node;
    tree->aheadIndex = at;
    return node;
}

} // namespace

uint32_t kfs_tree_pointer_ahead(KfsTree* tree, int ahead) {
    uint32_t out;
    kfs_tree_pointers_ahead(tree, ahead, 0, 1, &out);
    return out;
}

void kfs_tree_pointers_ahead(KfsTree* tree, int from, int step, int n, uint32_t* out) {
    const uint16_t* positions;
    int32_t count, at;
    const uint8_t* node = CursorPlace(tree, positions, count, at);
    for (int k = 0; k < n; ++k) {
        const int32_t index = at + from + k * step;
        out[k] = node && index >= 0 && index < count ? KfsGet32(node + positions[index]) : kKfsNone;
    }
}

bool kfs_tree_leaf_entries(KfsTree* tree, const uint8_t*& node, const uint16_t*& positions, int32_t& count,
                           int32_t& at) {
    const uint8_t* leaf = CursorPlace(tree, positions, count, at);
    if (!leaf)
        return false;
    node = leaf;
    return true;
}

void kfs_tree_stand_in_leaf(KfsTree* tree, int32_t at, int32_t pos) {
    assert(pos >= kEntriesStart && pos < kKfsNodeSize);
    Step(tree, 0).pos = pos;
    tree->aheadIndex = at;
}

int kfs_tree_next(uint8_t* buffer, KfsTree* tree) {
    // The end entry is looked at where it stands, not copied out.
    KfsPathStep step = Step(tree, 0);
    uint8_t* node = NodeAt(tree, step.node, 0);
    if (!node || kfs_tree_is_end(tree, node + step.pos))
        return -2;
    // A step within the leaf cannot fail, so it needs no guard, and the
    // entry is copied from the node at hand.
    const int32_t pos = step.pos + EntrySize(tree, node + step.pos);
    if (pos < NodeEnd(node)) {
        Step(tree, 0).pos = pos;
        std::memcpy(buffer, node + pos, static_cast<size_t>(EntrySize(tree, node + pos)));
        return 0;
    }
    if (!Guarded(tree, [&] { return StepNext(tree, 0); }))
        return -2;
    return kfs_tree_current(buffer, tree) < 0 ? -2 : 0;
}

int kfs_tree_prev(uint8_t* buffer, KfsTree* tree) {
    if (!Guarded(tree, [&] { return StepPrev(tree, 0); }))
        return -2;
    return kfs_tree_current(buffer, tree) < 0 ? -2 : 0;
}

int kfs_tree_overwrite_current(const uint8_t* entry, KfsTree* tree) {
    KfsPathStep step = Step(tree, 0);
    // An entry of the same length changes the cached node where it stands,
    // as StoreNode would leave it; the positions of its entries hold.
    uint8_t* node = NodeAt(tree, step.node, 0);
    if (!node)
        return -1;
    int32_t length = EntrySize(tree, node + step.pos);
    if (length != EntrySize(tree, entry))
        return -1;
    std::memcpy(node + step.pos, entry, static_cast<size_t>(length));
    Changed(tree);
    node[9] = 1;
    if (tree->cache->count == tree->cacheLimit)
        MoveToNewest(tree, CacheFind(tree, step.node));
    return 0;
}

int kfs_tree_insert(const uint8_t* entry, KfsTree* tree) {
    int32_t length = EntrySize(tree, entry);
    if (length < 6 || length > kKfsEntryMax)
        return -1;
    Changed(tree);
    if (InsertAt(tree, 0, entry, length, nullptr) != 0)
        return -1;
    // The entry went in just before the cursor's; a split may have left it
    // at the end of the node before.
    const KfsPathStep cursor = Step(tree, 0);
    tree->insertedChanges = cursor.pos - length >= kEntriesStart ? tree->changes : 0;
    tree->insertedLeaf = cursor.node;
    tree->insertedPos = cursor.pos - length;
    tree->insertedCursor = cursor.pos;
    return 0;
}

int kfs_tree_find_exact(const uint8_t* entry, KfsTree* tree) {
    uint8_t key[kKfsEntryMax + 16];
    int32_t length = EntrySize(tree, entry);
    std::memcpy(key, entry, static_cast<size_t>(length));
    int result = kfs_tree_search(key, tree, 0);
    if (result == kKfsTreeFailed)
        return -1;
    // The entry the search landed on is looked at where it stands (taken
    // as kfs_tree_current takes it, so the cache sees the same lookup).
    const KfsPathStep step = Step(tree, 0);
    const uint8_t* landed = NodeAt(tree, step.node, 0);
    if (!landed)
        return -1;
    landed += step.pos;
    // An entry of an empty value never compares equal, yet it is the same
    // key when its bytes are the same: the walk accepts either. The search
    // compared the key with the entry it landed on: 0 equal, -1 sorting
    // before it; only the end entry's answer (1) comes without a comparison.
    auto sameBytes = [&](const uint8_t* other) {
        return EntrySize(tree, other) == length &&
               std::memcmp(entry + 4, other + 4, static_cast<size_t>(length - 4)) == 0;
    };
    if (result != 0 && !(result == 1 && tree->compare(entry, landed, 0) == 0) && !sameBytes(landed))
        return -1;
    if (std::memcmp(entry, landed, 4) == 0)
        return 0;
    uint8_t current[kKfsEntryMax + 16];
    for (;;) {
        if (kfs_tree_next(current, tree) != 0)
            return -1;
        if (tree->compare(entry, current, 0) != 0 && !sameBytes(current))
            return -1;
        if (std::memcmp(entry, current, 4) == 0)
            return 0;
    }
}

int kfs_tree_delete_exact(const uint8_t* entry, KfsTree* tree) {
    if (kfs_tree_find_exact(entry, tree) != 0)
        return -1;
    return kfs_tree_delete_current(tree);
}

int kfs_tree_add_exact(const uint8_t* entry, KfsTree* tree) {
    if (kfs_tree_find_exact(entry, tree) == 0)
        return -1;
    return kfs_tree_insert(entry, tree);
}

int kfs_tree_delete_current(KfsTree* tree) {
    // The cursor's entry is looked at where it stands (taken as
    // kfs_tree_current takes it, so the cache sees the same lookup).
    const KfsPathStep step = Step(tree, 0);
    const uint8_t* node = NodeAt(tree, step.node, 0);
    if (!node || kfs_tree_is_end(tree, node + step.pos))
        return -1;
    Changed(tree);
    return DeleteAt(tree, 0);
}

bool kfs_tree_read_raw(KfsTree* tree, uint32_t address, uint8_t* buffer) {
    std::memset(buffer, 0, kBufferSize);
    for (int32_t k = 0; k < tree->released->count; ++k) {
        if (ReleasedAt(tree, k).address == address) {
            FreeBlockBytes(ReleasedAt(tree, k).next, buffer);
            return true;
        }
    }
    int32_t i = CacheFind(tree, address);
    if (i >= 0) {
        std::memcpy(buffer, CacheAt(tree, i), kKfsNodeSize);
        buffer[9] = 0;
        return true;
    }
    return kfs_tree_valid_address(tree, address) &&
           KfsMapReadAt(&tree->map, tree->fd, address, buffer, kKfsNodeSize) == kKfsNodeSize;
}
