#include "xi/list/cell_range.h"

#include "xi/list/list_record.h"

namespace {

bool Selected(uint32_t attrib) {
    return attrib & kLmSelected;
}

} // namespace

bool XiCellRangeImp::CellSelected(int32_t row, int32_t column) const {
    return Selected(lm_get_attrib(lm_, kLmCell, row, column));
}

bool XiCellRangeImp::RowHasSelectedCell(int32_t row) const {
    for (int32_t c = 0; c < lm_->nbr_columns; ++c) {
        if (CellSelected(row, c))
            return true;
    }
    return false;
}

bool XiCellRangeImp::Candidate(int32_t row) const {
    const int32_t locks = lm_->rows[row].locks;
    const bool shown = lm_->first >= 0 && row >= lm_->first && row <= lm_->last;
    return shown ? locks > 1 : locks != 0;
}

void XiCellRangeImp::ResetColumns() {
    const uint32_t kind = lm_selection_kind(lm_);
    if (kind == kLmKindCells || kind == kLmKindRows || kind == kLmKindColumns)
        column_ = -2;
}

int32_t XiCellRangeImp::NextColumn() {
    if (column_ == -1)
        return -1;
    const uint32_t kind = lm_selection_kind(lm_);
    if ((kind == kLmKindCells || kind == kLmKindRows) && row_ < 0)
        return column_ = -1;
    for (int32_t c = column_ == -2 ? 0 : column_ + 1; c < lm_->nbr_columns; ++c) {
        const bool take = kind == kLmKindColumns ? Selected(lm_get_attrib(lm_, kLmColumn, c, 0))
                          : kind == kLmKindCells ? CellSelected(row_, c)
                                                 : kind == kLmKindRows;
        if (take)
            return column_ = c;
    }
    return column_ = -1;
}

int32_t XiCellRangeImp::LastColumn() {
    const uint32_t kind = lm_selection_kind(lm_);
    if ((kind == kLmKindCells || kind == kLmKindRows) && row_ < 0)
        return -1;
    if (kind == kLmKindRows)
        return lm_->nbr_columns - 1;
    for (int32_t c = lm_->nbr_columns - 1; c >= 0; --c) {
        if (kind == kLmKindColumns ? Selected(lm_get_attrib(lm_, kLmColumn, c, 0))
                                   : kind == kLmKindCells && CellSelected(row_, c))
            return c;
    }
    return -1;
}

bool XiCellRangeImp::IsColumnSelection() const {
    return lm_selection_kind(lm_) == kLmKindColumns;
}

void XiCellRangeImp::ResetRows() {
    const uint32_t kind = lm_selection_kind(lm_);
    if (kind == kLmKindCells || kind == kLmKindRows)
        row_ = -2;
}

int32_t XiCellRangeImp::NextRow() {
    if (row_ == -1)
        return -1;
    const uint32_t kind = lm_selection_kind(lm_);
    for (int32_t r = row_ == -2 ? 0 : row_ + 1; r < lm_->nbr_rows; ++r) {
        if (kind == kLmKindRows ? Selected(lm_->rows[r].attrib)
                                : kind == kLmKindCells && Candidate(r) && RowHasSelectedCell(r))
            return row_ = r;
    }
    return row_ = -1;
}

int32_t XiCellRangeImp::LastRow() {
    const uint32_t kind = lm_selection_kind(lm_);
    if (kind != kLmKindRows && kind != kLmKindCells)
        return row_;
    for (int32_t r = lm_->nbr_rows - 1; r >= 0; --r) {
        if (kind == kLmKindRows ? Selected(lm_->rows[r].attrib) : Candidate(r) && RowHasSelectedCell(r))
            return r;
    }
    return -1;
}
