#include "xi/list/list_manager.h"

#include <algorithm>

#include "xi/base/tree_memory.h"
#include "xin/app.h"

struct LmColumnRec {
    uint32_t attrib;
    int32_t width;
    char* heading;
};

struct LmRowRec {
    int32_t record;
    uint32_t attrib;
    char** texts; // one per column, null when none
    uintptr_t word;
    uintptr_t* cell_words; // one per column, made on first use
};

struct LM_RECORD {
    void* owner;
    XinWindow* window;
    XiRect rect;
    uint32_t attrib;
    int32_t char_width;
    int32_t fixed_columns;
    LmCallback callback;
    int32_t nbr_columns;
    LmColumnRec* columns;
    int32_t nbr_rows;
    LmRowRec* rows;
    int32_t focus_row, focus_column;
    LmScrollRequest last_scroll;
    uint16_t search_option;
    char* search_text; // 100 bytes, made on first search
    uint16_t mouse_down;
};

namespace {

char* Dup(const char* text, void* parent) {
    if (!text)
        return nullptr;
    uint32_t n = 0;
    while (text[n])
        ++n;
    auto* out = static_cast<char*>(XiTreeAlloc(n + 1, parent));
    if (!out)
        return nullptr;
    for (uint32_t i = 0; i <= n; ++i)
        out[i] = text[i];
    return out;
}

template <class T> T* Grow(T* old, int32_t count, void* parent) {
    const uint32_t size = static_cast<uint32_t>(sizeof(T) * static_cast<uint32_t>(count + 1));
    return static_cast<T*>(old ? XiTreeRealloc(old, size) : XiTreeAlloc(size, parent));
}

bool RowOk(const LM lm, int32_t row) {
    return lm && row >= 0 && row < lm->nbr_rows;
}

bool ColumnOk(const LM lm, int32_t column) {
    return lm && column >= 0 && column < lm->nbr_columns;
}

} // namespace

LM lm_create(XinWindow* window, const LmDef* def) {
    auto* lm = static_cast<LM>(XiTreeAlloc(sizeof(LM_RECORD), nullptr));
    if (!lm)
        return nullptr;
    lm->owner = def->owner;
    lm->window = window;
    lm->rect = def->rect;
    lm->attrib = def->attrib;
    lm->char_width = def->char_width;
    lm->fixed_columns = def->fixed_columns;
    lm->callback = def->callback;
    return lm;
}

void lm_delete(LM lm) {
    if (lm)
        XiTreeFree(lm);
}

void* lm_owner(LM lm) {
    return lm ? lm->owner : nullptr;
}

void lm_create_column(LM lm, int32_t index, uint32_t attrib, int32_t width, const char* heading) {
    if (!lm)
        return;
    LmColumnRec* grown = Grow(lm->columns, lm->nbr_columns, lm);
    if (!grown)
        return;
    lm->columns = grown;
    index = std::clamp(index, 0, lm->nbr_columns);
    for (int32_t i = lm->nbr_columns; i > index; --i)
        lm->columns[i] = lm->columns[i - 1];
    lm->columns[index] = LmColumnRec{attrib, width, Dup(heading, lm)};
    ++lm->nbr_columns;
    for (int32_t r = 0; r < lm->nbr_rows; ++r) {
        LmRowRec& row = lm->rows[r];
        char** texts = Grow(row.texts, lm->nbr_columns - 1, lm);
        if (!texts)
            continue;
        for (int32_t i = lm->nbr_columns - 1; i > index; --i)
            texts[i] = texts[i - 1];
        texts[index] = nullptr;
        row.texts = texts;
        if (!row.cell_words)
            continue;
        uintptr_t* words = Grow(row.cell_words, lm->nbr_columns - 1, lm);
        if (!words) {
            row.cell_words = nullptr; // the words are lost rather than misplaced
            continue;
        }
        for (int32_t i = lm->nbr_columns - 1; i > index; --i)
            words[i] = words[i - 1];
        words[index] = 0;
        row.cell_words = words;
    }
}

int16_t lm_delete_column(LM lm, int32_t index) {
    if (!ColumnOk(lm, index))
        return 1;
    for (int32_t i = index; i + 1 < lm->nbr_columns; ++i)
        lm->columns[i] = lm->columns[i + 1];
    for (int32_t r = 0; r < lm->nbr_rows; ++r) {
        LmRowRec& row = lm->rows[r];
        for (int32_t i = index; i + 1 < lm->nbr_columns; ++i) {
            row.texts[i] = row.texts[i + 1];
            if (row.cell_words)
                row.cell_words[i] = row.cell_words[i + 1];
        }
    }
    --lm->nbr_columns;
    return 1;
}

int32_t lm_get_nbr_columns(LM lm) {
    return lm ? lm->nbr_columns : 0;
}

int32_t lm_get_nbr_recs(LM lm) {
    return lm ? lm->nbr_rows : 0;
}

int32_t lm_get_rec_at_row(LM lm, int32_t row) {
    return RowOk(lm, row) ? lm->rows[row].record : 0;
}

int32_t lm_get_row_of_rec(LM lm, int32_t record) {
    for (int32_t r = 0; lm && r < lm->nbr_rows; ++r) {
        if (lm->rows[r].record == record)
            return r;
    }
    return -1;
}

int32_t lm_insert_row(LM lm, int32_t record, int32_t) {
    if (!lm)
        return -1;
    LmRowRec* grown = Grow(lm->rows, lm->nbr_rows, lm);
    if (!grown)
        return -1;
    lm->rows = grown;
    LmRowRec& row = lm->rows[lm->nbr_rows];
    row = LmRowRec{record, 0, nullptr, 0, nullptr};
    if (lm->nbr_columns > 0) {
        row.texts =
            static_cast<char**>(XiTreeAlloc(sizeof(char*) * static_cast<uint32_t>(lm->nbr_columns), lm));
    }
    return lm->nbr_rows++;
}

void lm_delete_row(LM lm, int32_t row) {
    if (!RowOk(lm, row))
        return;
    for (int32_t r = row; r + 1 < lm->nbr_rows; ++r)
        lm->rows[r] = lm->rows[r + 1];
    --lm->nbr_rows;
    if (lm->focus_row >= lm->nbr_rows)
        lm->focus_row = std::max(0, lm->nbr_rows - 1);
}

uint32_t lm_get_attrib(LM lm, int32_t part, int32_t index, int32_t) {
    if (!lm)
        return 0;
    switch (part) {
    case kLmList:
        return lm->attrib;
    case kLmRow:
        return RowOk(lm, index) ? lm->rows[index].attrib : 0;
    case kLmColumn:
        return ColumnOk(lm, index) ? lm->columns[index].attrib : 0;
    case kLmCell:
        return ColumnOk(lm, 0) ? lm->attrib : 0;
    default:
        XinError(kLmErrAttribPart, 1, 0);
        return 0;
    }
}

void lm_set_attrib(LM lm, int32_t part, int32_t index, int32_t, uint32_t attrib, int16_t) {
    if (!lm)
        return;
    switch (part) {
    case kLmList:
        lm->attrib = attrib;
        break;
    case kLmRow:
        if (RowOk(lm, index))
            lm->rows[index].attrib = attrib;
        break;
    case kLmColumn:
        if (ColumnOk(lm, index))
            lm->columns[index].attrib = attrib;
        break;
    default:
        break;
    }
}

XiRect* lm_get_rect(LM lm, int32_t part, int32_t index, XiRect* out) {
    *out = XiRect{};
    if (!lm)
        return out;
    *out = lm->rect;
    if (part == kLmColumn || part == kLmHeading) {
        int32_t left = lm->rect.left;
        for (int32_t i = 0; i < index && i < lm->nbr_columns; ++i)
            left += lm->columns[i].width;
        out->left = left;
        out->right = ColumnOk(lm, index) ? left + lm->columns[index].width : left;
    }
    return out;
}

void lm_set_rect(LM lm, const XiRect* rect) {
    if (lm)
        lm->rect = *rect;
}

const char* lm_get_text(LM lm, char* buffer, int32_t size, int32_t row, int32_t column, int16_t) {
    const char* text = nullptr;
    if (ColumnOk(lm, column)) {
        if (row == kLmHeadingRow)
            text = lm->columns[column].heading;
        else if (RowOk(lm, row) && lm->rows[row].texts)
            text = lm->rows[row].texts[column];
    }
    if (buffer && size > 0) {
        int32_t i = 0;
        for (; text && text[i] && i < size - 1; ++i)
            buffer[i] = text[i];
        buffer[i] = '\0';
    }
    return text;
}

void lm_set_text(LM lm, const char* text, int32_t row, int32_t column, int16_t) {
    if (!ColumnOk(lm, column))
        return;
    if (row == kLmHeadingRow) {
        lm->columns[column].heading = Dup(text, lm);
        return;
    }
    if (RowOk(lm, row) && lm->rows[row].texts)
        lm->rows[row].texts[column] = Dup(text, lm);
}

void lm_set_column_width(LM lm, int32_t column, int32_t pixels) {
    if (ColumnOk(lm, column))
        lm->columns[column].width = pixels;
}

int32_t lm_get_column_width(LM lm, int32_t column) {
    return ColumnOk(lm, column) ? lm->columns[column].width : 0;
}

void lm_set_fixed_columns(LM lm, int32_t count) {
    if (lm)
        lm->fixed_columns = std::clamp(count, 0, lm->nbr_columns);
}

int32_t lm_get_fixed_columns(LM lm) {
    return lm ? lm->fixed_columns : 0;
}

void lm_focus_cell_set(LM lm, int32_t row, int32_t column) {
    if (!lm)
        return;
    lm->focus_row = row;
    lm->focus_column = column;
}

void lm_focus_cell_get(LM lm, int32_t* row, int32_t* column) {
    *row = lm ? lm->focus_row : 0;
    *column = lm ? lm->focus_column : 0;
}

int32_t lm_scroll(LmScrollRequest* request) {
    if (!request || !request->lm)
        return 0;
    request->lm->last_scroll = *request;
    return 0;
}

const LmScrollRequest* lm_last_scroll(LM lm) {
    return lm ? &lm->last_scroll : nullptr;
}

int32_t lm_event(void*, LM, XinEvent*) {
    return 0;
}

void lm_rows_reset(LM lm) {
    for (int32_t r = 0; lm && r < lm->nbr_rows; ++r)
        lm->rows[r].attrib &= ~kLmRowPending;
}

void lm_set_search_option(LM lm, uint16_t option) {
    if (lm)
        lm->search_option = option;
}

uint16_t lm_get_search_option(LM lm) {
    return lm ? lm->search_option : 0;
}

void lm_search(LM lm, const char* text) {
    if (!lm)
        return;
    if (!lm->search_text) {
        lm->search_text = static_cast<char*>(XiTreeAlloc(kLmSearchSize, lm));
        if (!lm->search_text)
            return;
    }
    int32_t n = 0;
    for (; text && text[n] && n < kLmSearchSize - 1; ++n)
        lm->search_text[n] = text[n];
    lm->search_text[n] = 0;
}

const char* lm_search_text(LM lm) {
    return lm && lm->search_text ? lm->search_text : "";
}

uint16_t lm_mouse_down(LM lm) {
    return lm ? lm->mouse_down : 0;
}

void lm_mouse_down_set(LM lm, uint16_t down) {
    if (lm)
        lm->mouse_down = down;
}

bool lm_set_row_cell_word(LM lm, int32_t part, int32_t row, int32_t column, uintptr_t value) {
    if (!RowOk(lm, row))
        return false;
    LmRowRec& r = lm->rows[row];
    if (part == kLmRow) {
        const bool changed = r.word != value;
        r.word = value;
        return changed;
    }
    if (part != kLmCell || !ColumnOk(lm, column))
        return false;
    if (!r.cell_words) {
        r.cell_words = static_cast<uintptr_t*>(
            XiTreeAlloc(sizeof(uintptr_t) * static_cast<uint32_t>(lm->nbr_columns), lm));
        if (!r.cell_words)
            return false;
        std::fill(r.cell_words, r.cell_words + lm->nbr_columns, uintptr_t{0});
    }
    const bool changed = r.cell_words[column] != value;
    r.cell_words[column] = value;
    return changed;
}

uintptr_t lm_get_row_cell_word(LM lm, int32_t part, int32_t row, int32_t column) {
    if (!RowOk(lm, row))
        return 0;
    const LmRowRec& r = lm->rows[row];
    if (part == kLmRow)
        return r.word;
    return part == kLmCell && ColumnOk(lm, column) && r.cell_words ? r.cell_words[column] : 0;
}
