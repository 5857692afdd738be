#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "runtime/lists/bound_column.h"

class XiCvListImp;

// The sorts a user applied to a data-bound list by clicking column
// headings, newest first, and the heading icons that show whether the
// view's order is a column's own. A member of its list; the order itself
// is the list's view's. GUI thread only.
class XiCvListSorting {
public:
    explicit XiCvListSorting(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListSorting(const XiCvListSorting&) = delete;
    XiCvListSorting& operator=(const XiCvListSorting&) = delete;

    // The user sorted by the column: it sorts first, the columns sorted by
    // before break ties, newest first; the view takes the new order.
    void SortByColumn(XiCvColumnImp& column, bool descending);
    // Set while SortByColumn hands the view its new order.
    bool IsSorting() const noexcept { return sorting_; }
    int32_t GetSortColumnCount() const noexcept { return static_cast<int32_t>(sortColumns_.size()); }
    // The column of the sort entry at the index (newest first).
    // REQUIRES: 0 <= index < GetSortColumnCount().
    XiCvColumnImp* SortColumnAt(int32_t index) const {
        assert(index >= 0 && index < GetSortColumnCount());
        return sortColumns_[static_cast<size_t>(index)].column.Get();
    }
    // Every sortable shown column shows whether the view's order is its
    // own, else unsorted.
    void ShowSortStates();
    // The user's sorts go unless they are kept (SetKeepSortRecords); a kept
    // one stays only while the view still sorts by its column's fields.
    // Then ShowSortStates.
    void UpdateSortMarks();
    void SetKeepSortRecords(bool on) noexcept { keepSortRecords_ = on; }
    // The columns are going: every sort record goes with them.
    void Clear() noexcept { sortColumns_.clear(); }

private:
    // One sort the user applied: the column and its direction.
    struct SortEntry {
        XiHandle<XiCvColumnImp> column;
        bool descending = false;
    };
    XiCvListImp& list_;
    std::vector<SortEntry> sortColumns_; // most recent first
    bool sorting_ = false;               // see IsSorting
    bool keepSortRecords_ = false;       // see SetKeepSortRecords
};
