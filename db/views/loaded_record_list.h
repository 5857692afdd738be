#pragma once

#include <cstdint>
#include <vector>

#include "db/core/row_group.h"
#include "db/core/sort_order.h"

// The records a view has read from a range that cannot scroll, in the view's
// sort order, with the records its tables reported inserted (pending
// inserts) or deleted (pending deletes) while the view was only partly read.
// An indexable skip list: each node holds, per level, a forward link and the
// level-0 steps the link spans, so nodes are found by key and by position in
// logarithmic expected time.
//
// Node states: 0 the head, 1 loaded (delivered by the range, or confirmed
// because a loaded node follows it), 2 pending insert, 3 pending delete.
// Invariant: no pending node comes before a loaded node. Entries that agree
// on every order column are the same entry: the list never holds two.
//
// One shared cursor: every search, insertion and removal moves it; Insert
// and Settle put it back on the entry that was current.
class XiDbLoadedRecordList {
public:
    enum State : int32_t { kHead = 0, kLoaded = 1, kPendingInsert = 2, kPendingDelete = 3 };

    XiDbLoadedRecordList(bool caseSensitive, bool nullsFirst);
    ~XiDbLoadedRecordList();
    XiDbLoadedRecordList(const XiDbLoadedRecordList&) = delete;
    XiDbLoadedRecordList& operator=(const XiDbLoadedRecordList&) = delete;

    void SetSortOrder(const XiDbSortOrder& order) { sortOrder_ = order; }
    // Adds a copy of the entry in the state, or merges it with an equal one:
    // false (nothing changes) when an equal loaded entry exists.
    bool Insert(const XiDbRowGroup& entry, int32_t state);
    // Positions on the entry equal to the key and answers its state; 0 when
    // absent (the cursor then stands on the node before the key's place).
    // The target, when given, receives a copy of the found entry, or of the
    // next one, or is reset when there is none.
    int32_t Find(const XiDbRowGroup& key, const XiDbRowGroup& target);
    // False when no node is current; afterwards none is.
    bool RemoveCurrent();
    // Each answers the state of the node moved to (0: none) and shares its
    // entry into out.
    int32_t First(XiDbRowGroup& out);
    int32_t Last(XiDbRowGroup& out);
    int32_t Next(XiDbRowGroup& out);
    int32_t Prev(XiDbRowGroup& out);
    int32_t GetAt(int32_t index, XiDbRowGroup& out);
    int32_t Current(XiDbRowGroup& out) const;
    // -1 when no node is current.
    int32_t CurrentIndex() const noexcept { return offCursor_ ? -1 : cursorPos_; }
    // -1, 0 or 1 in the sort order.
    int32_t Compare(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) const;
    // Pending inserts become loaded, pending deletes go, from the last node
    // backwards to the first loaded one.
    void SettleTail();
    void Clear();
    int32_t LoadedCount() const noexcept { return loadedCount_; }
    int32_t PendingCount() const noexcept { return pendingCount_; }
    int32_t GetCount() const noexcept { return loadedCount_ + pendingCount_; }

private:
    static constexpr int32_t kMaxLevel = 16;
    struct Node {
        Node* back = nullptr;
        Node* forward[kMaxLevel] = {};
        int32_t span[kMaxLevel] = {};
        int16_t levels = 0;
        XiDbRowGroup entry; // empty in the head
        int32_t state = kHead;
    };

    int16_t RandomLevel();
    // Fills update_: per level the last node before the key and its
    // position. Answers the equal node, or null.
    Node* Search(const XiDbRowGroupImp& key);
    void Settle(Node* node);
    // Unlinks and frees the node (update_ must stand before it).
    void Unlink(Node* node);
    // Searches the node again, then unlinks it and fixes the counters.
    void Remove(Node* node);
    void Restore(const XiDbRowGroup& remembered);
    // Find's search, for callers whose cursor position may be out of date.
    int32_t FindBySearch(const XiDbRowGroup& key, const XiDbRowGroup& target);
    // Links a new node holding a copy of the entry after update_'s nodes
    // (the counters are the caller's).
    Node* Link(const XiDbRowGroup& entry, int32_t state);
    // Appends a loaded node after the last one, which must be loaded and
    // before the entry; the cursor stays where it is.
    void AppendLoaded(const XiDbRowGroup& entry);
    XiDbRowGroup CurrentEntry() const;
    int32_t Take(Node* node, int32_t position, XiDbRowGroup& out);
    static void ResetTarget(const XiDbRowGroup& target);
    // Debug check: spans, back links, counts and the order of states.
    void CheckInvariants() const;

    XiDbSortOrder sortOrder_;      // the order of Compare
    int32_t loadedCount_ = 0;      // nodes in state 1
    int32_t pendingCount_ = 0;     // nodes in state 2 or 3
    bool offCursor_ = true;        // no node is current
    Node* cursor_;                 // current node; after a failed search the node before the key
    int32_t cursorPos_ = -1;       // the cursor's position (-1: the head)
    Node* updateNode_[kMaxLevel];  // per level the last node visited
    int32_t updatePos_[kMaxLevel]; // and its position
    Node* head_;                   // 16 levels; its back link points to the last node
    int16_t level_ = 0;            // levels in use
    bool nullsFirst_;              // a null sorts before any value, nulls are equal
    bool caseSensitive_;           // for entries whose access row has no table
    int16_t bitsLeft_ = 16;        // random bits left
    int32_t randomBits_;           // bits for the level choice
};
