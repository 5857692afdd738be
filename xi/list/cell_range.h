#pragma once

#include <cstdint>

#include "core/object.h"
#include "xi/list/list_manager.h"

// Walks the selection of a list by its selection kind: the selected columns
// (columns kind), the cached selected rows and every column of each (rows
// kind), or the rows holding selected cells and those cells (cells kind).
// Any other kind walks nothing. Indices: -2 before the first, -1 finished
// or not started. Only cached rows are visited; the list is not owned.
class XiCellRangeImp : public XiImp {
    XI_TYPE_OWN(XiCellRangeImp)

public:
    explicit XiCellRangeImp(LM lm) : lm_(lm) {}

    void ResetColumns();
    int32_t NextColumn();
    int32_t LastColumn();
    bool IsColumnSelection() const;
    void ResetRows();
    int32_t NextRow();
    int32_t LastRow();

private:
    bool CellSelected(int32_t row, int32_t column) const;
    bool RowHasSelectedCell(int32_t row) const;
    // A row worth visiting for cells: a shown row carries one lock for being
    // shown, so it counts only with a second one (a selected cell locks its row).
    bool Candidate(int32_t row) const;

    LM lm_;
    int32_t column_ = -1;
    int32_t row_ = -1;
};
