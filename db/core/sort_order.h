#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"

// The least of sort orders that the schema objects make: the view layer
// compares them with the orders of indexes and extends these classes.

// Where a column stands among the rows of a row group.
class XiDbArrayPositionImp : public XiImp {
    XI_TYPE_OWN(XiDbArrayPositionImp)
    XI_POOLED(XiDbArrayPositionImp, 50)

public:
    XiDbArrayPositionImp(int32_t rowIndex, int32_t columnIndex) noexcept
        : rowIndex_(rowIndex), columnIndex_(columnIndex) {}

    int32_t GetRowIndex() const noexcept { return rowIndex_; }
    int32_t GetColumnIndex() const noexcept { return columnIndex_; }
    bool SamePlace(const XiDbArrayPositionImp& other) const noexcept {
        return rowIndex_ == other.rowIndex_ && columnIndex_ == other.columnIndex_;
    }

private:
    int32_t rowIndex_;    // row of the group
    int32_t columnIndex_; // column of that row
};

// One column of a sort order: its position and direction, and the column as
// a definition wrote it (empty when made in code).
class XiDbOrderColumnImp : public XiImp {
    XI_TYPE_OWN(XiDbOrderColumnImp)
    XI_POOLED(XiDbOrderColumnImp, 25)

public:
    XiDbOrderColumnImp(const XiHandle<XiDbArrayPositionImp>& position, bool descending)
        : position_(position), descending_(descending ? 1 : 0) {}

    const XiHandle<XiDbArrayPositionImp>& GetPosition() const noexcept { return position_; }
    bool IsDescending() const noexcept { return descending_ != 0; }
    const XiString& GetText() const noexcept { return text_; }
    void SetText(const XiString& text) { text_ = text; }

private:
    XiHandle<XiDbArrayPositionImp> position_; // never empty
    uint8_t descending_;
    XiString text_; // as written in a definition; empty when made in code
};

// An ordered list of order columns, each position at most once; only the
// key orders of a join may repeat one (AppendKeyColumn).
class XiDbSortOrderImp : public XiImp {
    XI_TYPE_OWN(XiDbSortOrderImp)
    XI_POOLED(XiDbSortOrderImp, 25)

public:
    XiDbSortOrderImp() = default;
    // Shares the source's order column objects; later appends to either
    // order do not reach the other.
    XiDbSortOrderImp(const XiDbSortOrderImp& source);
    XiDbSortOrderImp& operator=(const XiDbSortOrderImp&) = delete;

    // Appends the column unless its position is already present; true when
    // it was added.
    bool AddOrderColumn(const XiHandle<XiDbOrderColumnImp>& column);
    // Appends the column even when its position is already present: a
    // join's key orders hold one column per join pair, column i of one
    // side's with column i of the other's, and two pairs may share an
    // attribute of one side.
    void AppendKeyColumn(const XiHandle<XiDbOrderColumnImp>& column) { columns_.Append(column); }
    // True when the other order has at least as many columns and each of
    // this one's equals the other's at the same place (position and
    // direction): an index of the other order delivers this one.
    bool IsPrefixOf(const XiDbSortOrderImp& other) const;
    // The same against a handle; false for an empty one.
    bool IsPrefixOf(const XiHandle<XiDbSortOrderImp>& other) const {
        return other.IsSet() && IsPrefixOf(*other);
    }
    int32_t GetColumnCount() const noexcept { return columns_.GetCount(); }
    // REQUIRES: 0 <= index < GetColumnCount().
    XiDbOrderColumnImp* ColumnAt(int32_t index) const noexcept {
        assert(index >= 0 && index < columns_.GetCount());
        return columns_.AtAs<XiDbOrderColumnImp>(index);
    }

private:
    XiHandleArray columns_{10}; // XiDbOrderColumnImp in order
};

using XiDbSortOrder = XiHandle<XiDbSortOrderImp>;
