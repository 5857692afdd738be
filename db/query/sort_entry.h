#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/skip_list.h"
#include "db/core/row.h"
#include "db/core/sort_order.h"
#include "db/query/record.h"

// The in-memory ordered record list that the memory sort and the memory
// aggregate pipes share, and its two comparisons.
//
// Key values compare as a user of the data expects: texts (String and
// VarString on the left) by the collation without regard to case, other
// values in null mode 1 (null equal to null, below every value); a pair that
// cannot be ordered counts as equal.

// Key comparison of two values: -1, 0 or 1.
int32_t XiDbCompareKeyValues(const XiValue& a, const XiValue& b);

// One record of the list and the order by which it is compared. The arrival
// number breaks ties, so records whose keys compare equal are all kept, in
// the order they came. The record's values at the order's positions are
// taken once, when the entry is made: a sort compares each entry many times,
// and key values never change while the record is listed.
// The first few keys live in the entry itself, sparing most sorts an
// allocation per record.
struct XiDbSortEntry {
    static constexpr int32_t kInlineKeys = 3;

    XiDbRecord record;
    XiDbSortOrder order;
    uint32_t arrival = 0;
    int32_t keyCount = 0;
    XiValue firstKeys[kInlineKeys]; // per order column, the record's value...
    std::vector<XiValue> laterKeys; // ...and those past the first few

    // REQUIRES: 0 <= i < keyCount.
    const XiValue& Key(int32_t i) const {
        assert(i >= 0 && i < keyCount);
        return i < kInlineKeys ? firstKeys[i] : laterKeys[static_cast<size_t>(i - kInlineKeys)];
    }
    void AddKey(XiValue value) {
        if (keyCount < kInlineKeys)
            firstKeys[keyCount] = std::move(value);
        else
            laterKeys.push_back(std::move(value));
        ++keyCount;
    }
};

// Entry against entry over the first entry's order (descending columns turn
// the result round), ties by arrival.
int XiDbCompareSortEntries(const void* item, const void* key);
// Entry against a key row (XiDbRowImp): the entry record's value at (0, i)
// against the row's column i for each column i of the entry's order; no
// descending flags, no arrival.
int XiDbCompareEntryToRow(const void* item, const void* key);

// Entries in arrival order, made in blocks: an entry never moves while
// the store lives (the skip list points at them). The first block is small,
// for the many short lists; the later ones are large, so that filling the
// store with a table's records costs one heap block per kBlock entries.
class XiDbSortEntryStore {
public:
    XiDbSortEntry& Append() {
        if (count_ == Capacity())
            blocks_.push_back(std::make_unique<XiDbSortEntry[]>(blocks_.empty() ? kFirstBlock : kBlock));
        ++count_;
        return (*this)[count_ - 1];
    }
    size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    // REQUIRES: i < size().
    XiDbSortEntry& operator[](size_t i) noexcept {
        assert(i < count_);
        if (i < kFirstBlock)
            return blocks_[0][i];
        i -= kFirstBlock;
        return blocks_[1 + i / kBlock][i % kBlock];
    }
    const XiDbSortEntry& operator[](size_t i) const noexcept {
        return const_cast<XiDbSortEntryStore&>(*this)[i];
    }

private:
    static constexpr size_t kFirstBlock = 32;
    static constexpr size_t kBlock = 1024;
    size_t Capacity() const noexcept {
        return blocks_.empty() ? 0 : kFirstBlock + (blocks_.size() - 1) * kBlock;
    }

    // The first of kFirstBlock entries, each later one of kBlock.
    std::vector<std::unique_ptr<XiDbSortEntry[]>> blocks_;
    size_t count_ = 0; // entries in use, from the first
};

// The list: entries in ascending order of XiDbCompareSortEntries, and one
// read position. Owns its entries.
class XiDbSortedRecordList {
public:
    XiDbSortedRecordList() = default;
    ~XiDbSortedRecordList();
    XiDbSortedRecordList(const XiDbSortedRecordList&) = delete;
    XiDbSortedRecordList& operator=(const XiDbSortedRecordList&) = delete;

    // The new entry; it stays where it is while the list lives.
    XiDbSortEntry* Insert(const XiDbRecord& record, const XiDbSortOrder& order);
    // Takes the entry's keys now, as Insert does, and leaves its place to
    // Order: a list that is filled whole before it is read is put in order
    // once instead of entry by entry.
    void Add(const XiDbRecord& record, const XiDbSortOrder& order);
    // Puts the entries made by Add in order (ascending in
    // XiDbCompareSortEntries, as Insert would have them). REQUIRES: no entry
    // made by Insert.
    void Order();
    // The entry whose record's key equals the row's, or null.
    XiDbSortEntry* FindByRow(const XiDbRowImp& row);
    int32_t GetCount() const noexcept {
        return ordered_.empty() ? entries_.GetCount() : static_cast<int32_t>(ordered_.size());
    }

    // A new read position on the first entry; its record or end of data.
    void First(XiDbRecord& out);
    // The next entry's record; end of data after the last and before First.
    void Next(XiDbRecord& out);
    // Every entry in order, for a pass over all of them.
    template <class F> void ForEach(F&& visit) {
        if (!ordered_.empty()) {
            for (XiDbSortEntry* entry : ordered_)
                visit(*entry);
            return;
        }
        XiSkipListIterator walk(entries_);
        for (bool more = walk.IsValid(); more; more = walk.Next())
            visit(*static_cast<XiDbSortEntry*>(walk.Current()));
    }

private:
    XiDbSortEntry& MakeEntry(const XiDbRecord& record, const XiDbSortOrder& order);
    void Read(XiDbRecord& out) const;

    XiDbSortEntryStore owned_;                   // every entry, in arrival order; never moved
    XiSkipList entries_{16};                     // ordered; items point into owned_
    std::unique_ptr<XiSkipListIterator> reader_; // absent until the first First
    // Entries that Order sorted at once (the skip list then stays empty),
    // and the read position in them (its size: none).
    std::vector<XiDbSortEntry*> ordered_;
    size_t orderedAt_ = 0;
};
