// Cells of wrapped (multi-line) columns: their texts broken into lines the
// way the cell editor breaks them, and the row heights those lines need.

#include <algorithm>

#include "xi/list/list_record.h"
#include "xi/text/text_editor.h"

namespace {

// Wrapped cells need the whole text a cell request can carry.
constexpr int32_t kWrapBuffer = kLmCellRequestSize;

XI_TEXT* Wrapper(LM lm) {
    if (!lm->wrapper) {
        lm->wrapper = xi_text_create(lm->window, 0, lm->font, lm, 1, 0, 0);
        if (!lm->wrapper)
            return nullptr;
        lm->wrapper->growable = 1;
        xi_text_set_buf_size(lm->wrapper, kWrapBuffer);
    }
    return lm->wrapper;
}

int32_t LineHeight(const XiFontHandle& font) {
    int32_t leading = 0, ascent = 0, descent = 0;
    if (const XiFontImp* f = font.Get())
        f->GetMetrics(&leading, &ascent, &descent);
    return leading + ascent + descent;
}

// The most lines a cell shows.
int32_t MaxLines() {
    const intptr_t most = LmPref(34);
    return most > 0 ? static_cast<int32_t>(most) : 5;
}

// The width the text wraps at: the column's, less a button beside the text
// and an icon at one end.
int32_t WrapWidth(LM lm, int32_t row, int32_t column) {
    const LmColumnRec& col = lm->columns[column];
    int32_t width = col.width;
    const uint32_t kind = lm_cell_button(lm, row, column);
    if (kind == 1 || kind == 2)
        width -= lm->row_pitch;
    if (col.icon_placement == 1 || col.icon_placement == 2) {
        const LmServices& s = LmServicesGet();
        if (const void* picture = LmCellPicture(lm, row, column); picture && s.picture_width)
            width -= s.picture_width(picture);
    }
    return std::max(width, 1);
}

} // namespace

const XiFontHandle& LmCellFont(const LM_RECORD* lm, int32_t row, int32_t column) {
    const LmCellLook* looks = LmRowOk(lm, row) ? lm->rows[row].cells : nullptr;
    const uint32_t own = looks && LmColumnOk(lm, column) ? looks[column].font : 0;
    return own ? lm->cell_fonts[own - 1] : lm->font;
}

XI_TEXT* LmWrapCell(LM lm, int32_t row, int32_t column, int32_t* lines) {
    *lines = 1;
    XI_TEXT* wrapper = Wrapper(lm);
    if (!wrapper || !LmRowOk(lm, row) || !LmColumnOk(lm, column))
        return nullptr;
    const XiFontHandle& font = LmCellFont(lm, row, column);
    if (!wrapper->font.SameObject(font))
        xi_text_set_font(wrapper, font);
    const char* text = lm->rows[row].texts ? lm->rows[row].texts[column] : nullptr;
    xi_text_set_text_width(wrapper, text ? text : "", WrapWidth(lm, row, column), 1);
    *lines = std::clamp(wrapper->line_count, 1, MaxLines());
    return wrapper;
}

bool LmMeasureRow(LM lm, int32_t row) {
    if (!LmRowOk(lm, row))
        return true;
    int32_t height = lm->row_pitch;
    for (int32_t c = 0; c < lm->nbr_columns; ++c) {
        if (!lm->columns[c].settings.multi_line)
            continue;
        if (lm->rows[row].texts && !lm->rows[row].texts[c] && !LmRequestCell(lm, row, c))
            return false;
        // The owner may have taken rows or columns away while it answered.
        if (!LmRowOk(lm, row) || c >= lm->nbr_columns)
            return true;
        int32_t lines = 1;
        LmWrapCell(lm, row, c, &lines);
        height = std::max(height, lines * LineHeight(LmCellFont(lm, row, c)) + 5);
    }
    lm->rows[row].height = std::min(height, std::max(lm->rows_height, 0));
    return true;
}

bool LmRemeasureRows(LM lm, int32_t row) {
    bool changed = false;
    const int32_t from = row < 0 ? 0 : row;
    const int32_t to = row < 0 ? lm->nbr_rows - 1 : row;
    for (int32_t r = from; r <= to && r < lm->nbr_rows; ++r) {
        const int32_t before = lm->rows[r].height;
        if (!LmMeasureRow(lm, r))
            return false;
        changed = changed || (LmRowOk(lm, r) && lm->rows[r].height != before);
    }
    if (!changed || !LmRowOk(lm, lm->first) || !LmRowOk(lm, lm->last))
        return true;
    // The shown rows keep their first row; taller rows push the later ones
    // out, shorter ones let more in.
    LmUnlock(lm);
    if (!LmFill(lm, lm->first, lm->last, LmFillMode::kDownwards) || !LmTrim(lm))
        return false;
    if (lm->attrib & kLmListVisible)
        LmInvalidate(lm, lm->rows_rect);
    return true;
}
