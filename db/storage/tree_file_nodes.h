#pragma once

// The parts of the tree file that its search, update and node files share:
// the node layout, the cache of nodes and the cursor path. Private to
// db/storage/tree_file_*.cpp; callers use db/storage/tree_file.h. The
// helpers a search or a walk calls for every node stay inline here.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "db/storage/kfs_bytes.h"
#include "db/storage/record_types.h"
#include "db/storage/tree_file.h"

namespace kfstree {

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

inline void Changed(KfsTree* tree) {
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

inline uint32_t NodeAddress(const uint8_t* node) {
    return KfsGet32(node);
}
inline int32_t NodeUsed(const uint8_t* node) {
    return static_cast<int32_t>(KfsGet32(node + 4));
}
inline int32_t NodeEnd(const uint8_t* node) {
    return kEntriesStart + NodeUsed(node);
}
inline void SetUsed(uint8_t* node, int32_t used) {
    KfsPut32(node + 4, static_cast<uint32_t>(used));
}

inline KfsPathStep& Step(KfsTree* tree, int level) {
    assert(level >= 0 && level < tree->path->count);
    return *reinterpret_cast<KfsPathStep*>(kfs_array_at(tree->path, level));
}

inline void ForgetPositions(uint8_t* slot) {
    const int32_t none = -1;
    std::memcpy(slot + kPositionsAt, &none, 4);
}

// The positions of a cached node's entries (computed on the first call
// after the node's bytes changed); their number goes to count.
inline const uint16_t* EntryPositions(const KfsTree* tree, uint8_t* slot, int32_t& count) {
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

// A cache element: the buffer and the address of the node it holds, kept
// beside the pointer so that a lookup reads no buffer.
struct CacheEntry {
    uint8_t* node;
    uint32_t address;
};

inline CacheEntry& EntryAt(KfsTree* tree, int32_t i) {
    return *reinterpret_cast<CacheEntry*>(kfs_array_at(tree->cache, i));
}

inline uint8_t* CacheAt(KfsTree* tree, int32_t i) {
    return EntryAt(tree, i).node;
}

// The hint of the address in the cache's table of where addresses were
// found last.
inline int32_t& CacheHint(KfsTree* tree, uint32_t address) {
    return tree->cacheHints[(address / kKfsNodeSize) % kKfsTreeCacheHints];
}

// Each address is cached at most once, so the element a hint names is the
// one the walk from the newest end finds. An element moves down one place
// each time one below it goes to the newest end or leaves, so a hint is
// tried with the two places below it.
inline int32_t CacheFind(KfsTree* tree, uint32_t address) {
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

inline void MoveToNewest(KfsTree* tree, int32_t i) {
    if (i != tree->cache->count - 1)
        kfs_array_move(tree->cache, i, tree->cache->count - 1, 1);
}

// Writes a cached node with its changed flag cleared; a node whose write
// failed stays changed, so that the next flush tries it again.
bool WriteNode(KfsTree* tree, uint8_t* node);

// Saves what WriteNode will replace: the node as it writes it, with its
// changed flag cleared, so that both find the same changed stretch.
void SaveNode(KfsTree* tree, uint8_t* node);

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
uint8_t* CacheSlot(KfsTree* tree);

// A node as the file holds it; it must name its own address and the level
// it is reached at (a free block, a zeroed block or a pointer into another
// level never passes), and its entries must fill it exactly. A cache
// buffer (slot) comes with the positions of its entries, or without any.
bool ReadFromFile(KfsTree* tree, uint32_t address, int level, uint8_t* out, bool slot = false);

// A working copy of a node; sibling reads do not add to the cache.
bool CopyNode(KfsTree* tree, uint32_t address, int level, uint8_t* out, bool addToCache);

// A sibling as CopyNode (not adding it to the cache) would copy it: the
// cached node itself, else read into the buffer; null when it cannot be
// read. The pointer holds until the next cache operation.
const uint8_t* SiblingAt(KfsTree* tree, uint32_t address, int level, NodeBuffer& buffer);

// Stores a working copy: it replaces the cache copy (moved to the newest
// end when the cache is full) or is added.
[[nodiscard]] bool StoreNode(KfsTree* tree, uint8_t* node);

KfsReleased& ReleasedAt(KfsTree* tree, int32_t i);

// A free block as the file holds it: the next free address, 0xFF at 8.
void FreeBlockBytes(uint32_t next, uint8_t* block);

// Free blocks first (one freed since the flush without reading the file),
// else a new block (written empty at once only with write-through off);
// kKfsNone when the file cannot grow (the block count is 16 bits and never
// wraps).
uint32_t AllocBlock(KfsTree* tree);

// The block joins the head of the free list; it is written as free with
// the next flush, unless a split takes it again first. Where memory for
// that note is short it is written at once.
void ReleaseBlock(KfsTree* tree, uint32_t address);

void InitNode(uint8_t* node, uint32_t address, int level);

int32_t LastPos(const KfsTree* tree, const uint8_t* node);

int32_t PrevPos(const KfsTree* tree, const uint8_t* node, int32_t pos);

// Descends from the node on the given level to level 0 along first (or
// last) entries, recording the path.
bool DescendEdge(KfsTree* tree, int level, bool last);

bool StepNext(KfsTree* tree, int level);

bool StepPrev(KfsTree* tree, int level);

// The header as the tree's fields give it; true when it differs from the
// file's.
bool BuildHeader(const KfsTree* tree, uint8_t* header);

bool WriteHeader(KfsTree* tree);

bool ReadHeader(KfsTree* tree);

void FreeCache(KfsTree* tree);

void DropChanged(KfsTree* tree);

// The cached copy of a node, read and added when missing. The pointer holds
// until the next cache operation. Null when the node cannot be read.
inline uint8_t* NodeAt(KfsTree* tree, uint32_t address, int level) {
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

// The node as CopyNode (adding it to the cache) would copy it, without the
// copy: a node found in the cache stays where it is. The pointer holds
// until the next cache operation.
inline const uint8_t* CachedNodeAt(KfsTree* tree, uint32_t address, int level) {
    const int32_t i = CacheFind(tree, address);
    return i >= 0 ? CacheAt(tree, i) : NodeAt(tree, address, level);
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

} // namespace kfstree
