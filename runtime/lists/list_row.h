#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "db/core/row_group.h"
#include "runtime/lists/abstract_list.h"

// The row record behind one displayed row of a data-bound list: the row's
// position (from the base) and the record it shows.
class XiCvListRow : public XiCvAbstractRow {
public:
    explicit XiCvListRow(const XiDbRowGroup& record, int32_t number) : record_(record), number_(number) {}

    const XiDbRowGroup& GetRecord() const noexcept { return record_; }
    XiDbRowGroup& RecordRef() noexcept { return record_; }
    void SetRecord(const XiDbRowGroup& record) { record_ = record; }
    // The row record's number in its list's table: what the list manager
    // keeps for the row in place of a pointer.
    int32_t GetNumber() const noexcept { return number_; }
    // Whether the row record waits in its table's free pool.
    bool IsFree() const noexcept { return free_; }

private:
    friend class XiCvListRowTable;
    XiDbRowGroup record_; // may be empty
    int32_t number_;      // > 0, fixed for the row record's life
    bool free_ = false;
};

// Every row record of one list, numbered from 1. The list manager keeps a
// 32-bit word for each row's record; a pointer does not fit there on a
// 64-bit system, so the list hands out the row record's number and finds
// the row record again by it. Row records that no displayed row uses wait
// in a free pool; all of them live as long as the table.
class XiCvListRowTable {
public:
    XiCvListRowTable() = default;
    XiCvListRowTable(const XiCvListRowTable&) = delete;
    XiCvListRowTable& operator=(const XiCvListRowTable&) = delete;

    // The last row record of the free pool, or a new one with an empty
    // record when the pool is empty; its position is -1.
    XiCvListRow* Take();
    // The row record goes back into the free pool; its record is let go.
    // REQUIRES: the row record is this table's and not in the pool.
    void Release(XiCvListRow* row);
    // The row record of the number when the list manager may hold it: null
    // for a number never handed out or one of a row record in the pool.
    XiCvListRow* FindShown(uint64_t number) const noexcept {
        if (number > static_cast<uint64_t>(INT32_MAX))
            return nullptr;
        XiCvListRow* row = Find(static_cast<int32_t>(number));
        return row && !row->IsFree() ? row : nullptr;
    }
    // The row record of the number; null for 0, a negative number or one
    // the table never handed out.
    XiCvListRow* Find(int32_t number) const noexcept {
        if (number <= 0 || static_cast<size_t>(number) > rows_.size())
            return nullptr;
        return rows_[static_cast<size_t>(number) - 1].get();
    }
    int32_t GetCount() const noexcept { return static_cast<int32_t>(rows_.size()); }
    int32_t GetFreeCount() const noexcept { return static_cast<int32_t>(free_.size()); }
    // Every row record goes; numbers start from 1 again.
    void Clear() noexcept {
        free_.clear();
        rows_.clear();
    }

private:
    std::vector<std::unique_ptr<XiCvListRow>> rows_; // number n at index n - 1
    std::vector<XiCvListRow*> free_;                 // of rows_, not shown
};
