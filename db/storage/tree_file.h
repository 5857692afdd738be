#pragma once

#include <cstdint>

#include "db/storage/kfs_array.h"
#include "db/storage/kfs_read_map.h"

struct KfsJournal;

// A tree file: a B+-tree of 4096-byte nodes whose entries are byte strings
// that begin with a u32 pointer (a record address in a leaf, a child node's
// address above). The tree does not interpret keys: the opener supplies the
// comparison and the entry-size routines. Used for the index file and the
// definition file of a file set.
//
// Header block (block 0):
//   offset  size  meaning
//   0       4     version word, 11
//   4       2     height (levels; 1 when the root is a leaf), i16
//   6       2     number of blocks, block 0 included, u16
//   8       4     address of the root node
//   12      4     address of the first free block, -1 when none
//   16      1032  the end entry given at creation, then unused
//   2048    196   definition file: the seal of a clean close (kfs_seal.h), zeros when none
// Node:
//   0       4     the node's own address
//   4       4     bytes of entries in use, 1 to 4086
//   8       1     level: 0 for leaves
//   9       1     0 on disk (changed flag in the cache)
//   10      ...   entries, back to back, ascending
// Free block: offset 0 the next free address (-1 ends), offset 8 0xFF.
//
// Each entry of a higher node is a copy of its child's last entry with the
// child's address as pointer; the last entry of each level's rightmost node
// is the end entry, which compares greater than every key.
//
// The cursor is a path from the root to a leaf entry (element 0 the leaf).
// After an insertion it stands on the entry behind the inserted one; after
// a deletion it stands nowhere defined and callers search again.

constexpr int32_t kKfsNodeSize = 4096;
constexpr int32_t kKfsNodeRoom = 4086;      // bytes of entries a node holds
constexpr int32_t kKfsNodeUnderfull = 2043; // below this a node is merged
constexpr int32_t kKfsEntryMax = 1032;      // the longest entry
// A node buffer: the node and room for one more entry header to be looked
// at by the size routines at the very end of a node.
constexpr int32_t kKfsNodeBuffer = kKfsNodeSize + kKfsEntryMax + 16;
constexpr uint32_t kKfsTreeVersion = 11;
constexpr int32_t kKfsTreeCacheLimit = 50;
constexpr uint16_t kKfsTreeMaxBlocks = 0xFFFF;
// Search result when a node could not be read.
constexpr int kKfsTreeFailed = -100;
constexpr int kKfsTreeGuessLevels = 8;
constexpr int kKfsTreeCacheHints = 64;

// compare(a, b, parts): negative, 0 or positive; parts 0 means all parts.
using KfsCompareFn = int (*)(const uint8_t* a, const uint8_t* b, int parts);
// Bytes of the entry at the pointer.
using KfsEntrySizeFn = int (*)(const uint8_t* entry);

struct KfsReleased {
    uint32_t address; // the freed block
    uint32_t next;    // the free list's head when it was freed
};

struct KfsPathStep {
    uint32_t node; // address of the node on this level
    int32_t pos;   // byte position of the entry in the node (from 10)
};

// A new value of the process's one count of changes, larger than every
// value it gave before; trees and record files take their change stamps
// from it, so that no two states of any of them share one.
uint64_t KfsNextChangeStamp();

struct KfsTree {
    int fd;                   // descriptor, -1 when closed
    KfsReadMap map;           // the file's nodes as reads of missing nodes take them
    KfsArray* cache;          // node buffers with their nodes' addresses, oldest first
    uint8_t* spareNode;       // a buffer a dropped node left, for the next one cached; or null
    int32_t cacheLimit;       // 50
    KfsArray* path;           // KfsPathStep per level; element 0 the cursor
    // Blocks freed since the last flush, not written as free blocks yet:
    // KfsReleased per block, oldest first. They are the head of the free
    // list (the newest is freeHead), so a block freed and taken again in
    // one transaction is never written as free, and the rest are written
    // with the flush, before the header that leads to them.
    KfsArray* released;
    KfsCompareFn compare;     // key order
    KfsEntrySizeFn entrySize; // entry lengths
    int16_t height;           // header fields from offset 4
    uint16_t blockCount;
    uint32_t root;
    uint32_t freeHead;
    uint8_t endEntry[kKfsEntryMax];
    int32_t endLength;      // bytes of the end entry
    bool wroteBlocks;       // some block was written since the open
    // Set in place with its commits written through (kfs_set_write_through):
    // a new block is first written with its node, not empty when it is
    // taken. Off (a working copy, and every tree as opened) the file grows
    // at once, so that a full disk stops the change that grows it.
    bool writeThrough;
    bool writeFailed;       // some node write failed since the last flush
    bool damaged;           // something read from the file did not fit the format
    uint8_t diskHeader[16]; // the header's first 16 bytes as the file holds them
    KfsJournal* journal;    // saves what writes replace; null: written as they come
    int8_t journalFile;     // the file's name index in the journal
    // Renewed at the open and by every change of the entries (insert,
    // delete, overwrite, reload) from one count of the process, so that no
    // two states of any tree opened in it share one value.
    uint64_t changes;
    // Where the last searches landed on each of the levels (the newest four
    // per level), from which a search tries to find its place on a level
    // while that keeps working there (runs of ascending keys in a few
    // indexes: a level above the leaves finds it even when the leaves do
    // not); otherwise it tries again now and then.
    KfsPathStep landed[kKfsTreeGuessLevels][4];
    int16_t landedAt[kKfsTreeGuessLevels][4];     // the index of the place's entry then
    int16_t landedStride[kKfsTreeGuessLevels][4]; // entries the place's run went on last
    uint8_t landedNext[kKfsTreeGuessLevels];
    uint8_t guessMisses[kKfsTreeGuessLevels]; // the level's last searches missed
    uint8_t guessTurn;
    // The path from the root down to each leaf place kept (landed[0][slot]):
    // per level from 1 up the node, the byte position of the entry that
    // leads down and that entry's index; landedPathHeight the tree's height
    // then (0: no path). A search whose key sorts within a kept place's leaf
    // takes that path as it stands instead of walking down, once its links
    // and both neighbours of the key in the leaf are checked.
    KfsPathStep landedPath[4][kKfsTreeGuessLevels];
    int16_t landedPathAt[4][kKfsTreeGuessLevels];
    int16_t landedPathHeight[4];
    // The first bytes of the key each leaf place was kept for (from offset
    // 4, zeros behind a shorter key): the kept leaves are tried in the order
    // of how far the key agrees with these, so that of several runs taking
    // turns each finds its own leaf first.
    uint8_t landedKey[4][16];
    uint8_t leafMisses; // the last searches the kept leaves did not hold
    // The node and entry index that kfs_tree_pointer_ahead found last: a
    // walk asks for the entry beside it next (checked against the node's
    // positions, so a stale one only costs the search it would have).
    uint32_t aheadNode;
    int32_t aheadIndex;
    // The cache element a lookup of a node found last: a walk asks for its
    // leaf several times per entry, so that element is tried first (checked
    // against the address, so a stale one only costs the search).
    int32_t foundAt;
    // Where nodes were found in the cache last, by their address (a hint
    // checked against the address, as foundAt).
    int32_t cacheHints[kKfsTreeCacheHints];
    // Where the last insert left its entry: while changes is still
    // insertedChanges and the cursor still stands where the insert left it
    // (on insertedCursor in insertedLeaf, the inserted entry just before it
    // at insertedPos), a search for a key that sorts between those two
    // entries takes the cursor's path as it stands: the next key of an
    // ascending run (a sequential key) needs no walk down the levels. The
    // search checks the path's links and both comparisons first.
    bool searchFromInserted; // set by the open; false: every search walks down
                             // (neither this place nor the kept leaves' paths)
    uint64_t insertedChanges;
    uint32_t insertedLeaf;
    int32_t insertedPos;
    int32_t insertedCursor;
    bool insertedMissed;  // the last search that compared missed the place
    uint8_t insertedTurn; // counts the searches skipped after a miss
    // Cache elements where the path's nodes were last found, per level (a
    // hint checked against the address, as foundAt).
    int32_t insertedAt[kKfsTreeGuessLevels];
};

// Creates a new tree file holding only the end entry; 0, or -1 when the file
// exists or cannot be written.
int kfs_tree_create(const char* path, const uint8_t* endEntry, int32_t endLength);
// Opens the file into tree; 0, -1 cannot open or read (or a damaged
// header, or a file shorter than its block count says: damaged is then
// set), -3 the version word is not 11. The cursor is on the first entry.
// Nothing is written.
int kfs_tree_open(const char* path, KfsTree* tree, KfsCompareFn compare, KfsEntrySizeFn entrySize);
// Writes every changed node, then the blocks freed since the last flush
// and the header (only when it changed), which counts and leads to them;
// 0, or -1 when a write failed. After a failed node write the freed blocks
// and the header wait for the next flush, so that the file's header never
// names a node the file lacks.
int kfs_tree_flush(KfsTree* tree);
// Saves into the journal what kfs_tree_flush will replace.
void kfs_tree_presave(KfsTree* tree);
// Writes the header, frees the cache and closes; 0 or -1. A tree that
// still holds changed nodes (its last flush failed, or none came after the
// changes) loses them and is closed with neither the header nor the freed
// blocks written, and -1. With kept, the descriptor is handed to the caller
// there instead of closed (-1 when the tree had none).
int kfs_tree_close(KfsTree* tree, int* kept = nullptr);
// Drops changed nodes unwritten and reads the header again; 1 or 0.
int kfs_tree_reload(KfsTree* tree);

// 0 exact match (key's pointer receives the entry's); negative: the cursor
// is on the first greater entry; kKfsTreeFailed when a node is unreadable.
// The end entry as key puts the cursor on the end entry and answers 1.
int kfs_tree_search(uint8_t* key, KfsTree* tree, int parts);
// Cursor on the first entry / on the end entry; 0, or -1 on a read failure.
int kfs_tree_first(KfsTree* tree);
int kfs_tree_end(KfsTree* tree);
// Moves the cursor and copies the new entry into buffer; 0, or -2 when
// there is no further entry (or a read failed).
int kfs_tree_next(uint8_t* buffer, KfsTree* tree);
int kfs_tree_prev(uint8_t* buffer, KfsTree* tree);
// Copies the cursor's entry into buffer (kKfsEntryMax bytes); its length,
// or -1.
int kfs_tree_current(uint8_t* buffer, KfsTree* tree);
// The pointer (first 4 bytes) of the entry ahead entries after (before,
// when negative) the cursor's in the cursor's leaf; kKfsNone when the leaf
// ends first or its node is not cached. Moves nothing.
uint32_t kfs_tree_pointer_ahead(KfsTree* tree, int ahead);
// kfs_tree_pointer_ahead for ahead = from, from + step, ... (n of them)
// into out, with one look for the cursor's place.
void kfs_tree_pointers_ahead(KfsTree* tree, int from, int step, int n, uint32_t* out);
// The cursor's leaf in place, for a walk that looks at many entries in a
// row: the leaf's bytes, the positions of its entries, their number and the
// cursor's index among them. The bytes hold until the next operation on the
// tree. False (nothing set) when the leaf is not cached or the cursor is on
// none of its entries.
bool kfs_tree_leaf_entries(KfsTree* tree, const uint8_t*& node, const uint16_t*& positions, int32_t& count,
                           int32_t& at);
// Puts the cursor on entry at of its leaf, whose position is pos, where as
// many kfs_tree_next steps within the leaf would put it. REQUIRES: at and
// pos come from the last kfs_tree_leaf_entries, with no operation since.
void kfs_tree_stand_in_leaf(KfsTree* tree, int32_t at, int32_t pos);
// True when the entry has the end entry's key.
bool kfs_tree_is_end(const KfsTree* tree, const uint8_t* entry);
// Replaces the cursor's entry by one of the same length; 0 or -1.
int kfs_tree_overwrite_current(const uint8_t* entry, KfsTree* tree);
// Inserts the entry at the cursor; 0, or -1 when a block or memory for a
// split could not be had (the tree is then unchanged).
int kfs_tree_insert(const uint8_t* entry, KfsTree* tree);
// 0: the cursor stands on an entry with the same key and pointer; -1 not.
int kfs_tree_find_exact(const uint8_t* entry, KfsTree* tree);
// 0 deleted; -1 not found or the end entry.
int kfs_tree_delete_exact(const uint8_t* entry, KfsTree* tree);
// 0 inserted behind the entries of an equal key; -1 present or failed.
int kfs_tree_add_exact(const uint8_t* entry, KfsTree* tree);
// 0 deleted; -1 the cursor is on the end entry or a step failed.
int kfs_tree_delete_current(KfsTree* tree);

// Verification: a copy of the block as stored (the cache's copy when it
// holds one) into a buffer of kKfsNodeBuffer bytes, without touching the
// cache; false when it cannot be read.
bool kfs_tree_read_raw(KfsTree* tree, uint32_t address, uint8_t* buffer);
// True when the address names a block of the file other than the header.
bool kfs_tree_valid_address(const KfsTree* tree, uint32_t address);
