// The selection of a list (rows, columns or cells, one kind at a time) and
// its keyboard: key navigation between cells, the row-mode keys that move
// the selected row, and type-ahead search.

#include <algorithm>
#include <cassert>
#include <cctype>

#include "xi/base/tree_memory.h"
#include "xi/list/list_record.h"
#include "xin/app.h"
#include "xin/event.h"

namespace {

// Masks for lm_set_attrib: it XORs the old and the new attribute word and repaints only when a bit
// of the part's mask differs, so changes of other bits cost no drawing.
constexpr uint32_t kRedrawRowBits = 0x1001;    // enabled, selected
constexpr uint32_t kRedrawColumnBits = 0x1811; // enabled, justification, password, selected
constexpr uint32_t kRedrawCellBits = 0x11010;  // justification, selected
// Past this many rows the type-ahead scan drops the rows it has passed.
constexpr int32_t kSearchTrimRows = 100;

bool Visible(const LM_RECORD* lm) {
    return lm->attrib & kLmListVisible;
}

// Rows cached outside the window have no place on the screen and are skipped. When no row is
// shown, first and last are both -1, so row 0 already fails the test row > last.
void InvalidateRow(LM lm, int32_t row) {
    if (!Visible(lm) || row < lm->first || row > lm->last)
        return;
    XiRect r{};
    lm_get_rect(lm, kLmRow, row, &r);
    LmInvalidate(lm, r);
}

// Unlike the row and cell versions this one does not test whether the list is visible;
// lm_set_attrib does so before calling it.
void InvalidateColumn(LM lm, int32_t column) {
    XiRect r{};
    lm_get_rect(lm, kLmColumn, column, &r);
    LmInvalidate(lm, r);
}

void InvalidateCell(LM lm, int32_t row, int32_t column) {
    if (!Visible(lm) || row < lm->first || row > lm->last)
        return;
    XiRect r{};
    lm_get_cell_rect(&r, lm, row, column, false, true);
    LmInvalidate(lm, r);
}

void InvalidateRows(LM lm) {
    if (Visible(lm))
        LmInvalidate(lm, lm->rows_rect);
}

// Looks through the row cache from the top and gives the lowest selected index, or -1. Passing -1
// as the row leaves none out, which is how lm_first_selected_row uses it. A selected record that
// is not cached is not found.
int32_t SelectedRowOtherThan(const LM_RECORD* lm, int32_t row) {
    for (int32_t r = 0; r < lm->nbr_rows; ++r) {
        if (r != row && (lm->rows[r].attrib & kLmSelected))
            return r;
    }
    return -1;
}

// Sends a selection event; false when the list went away. *refused is the answer.
bool SendSelect(LM lm, int32_t row, int32_t column, bool selected, bool double_click, bool shift,
                bool control, bool complete, bool* refused) {
    LmEvent e{};
    e.type = kLmEvSelect;
    e.row = row;
    e.column = column;
    e.words[kLmWordSelected] = selected;
    e.words[kLmWordDouble] = double_click;
    e.words[kLmWordShift] = shift;
    e.words[kLmWordControl] = control;
    e.words[kLmWordComplete] = complete;
    // When the list went away *refused keeps its old value, so the result has to be tested first.
    // Row indices held by the caller may be stale after this call, since the owner can reload
    // rows.
    if (!LmSend(lm, &e))
        return false;
    *refused = e.words[kLmWordRefused] != 0;
    return true;
}

// Changes the selected bit and writes the rest of the word back as read. Going through
// lm_set_attrib keeps the single-selection rule, the row locks of selected cells and the
// repainting in step. index2 matters for cells alone, where it is the column.
void SetBit(LM lm, int32_t part, int32_t index, int32_t index2, bool on) {
    const uint32_t old = lm_get_attrib(lm, part, index, index2);
    lm_set_attrib(lm, part, index, index2, on ? old | kLmSelected : old & ~kLmSelected, 0);
}

// *gone is set on failure but not cleared on success, so callers start with it false.
void Scroll(LM lm, int32_t code, bool* gone) {
    LmScrollRequest request{};
    request.lm = lm;
    request.lines = code;
    if (!lm_scroll(&request))
        *gone = true;
}

// The search column is remembered by id rather than by index, so it is still found after columns
// changed places. With duplicate ids the leftmost column is taken.
int32_t SearchColumn(const LM_RECORD* lm) {
    for (int32_t c = 0; c < lm->nbr_columns; ++c) {
        if (lm->columns[c].id == lm->search_column_id)
            return c;
    }
    return -1;
}

// Made on the first search and kept from then on. It is terminated at once because lm_search_key
// measures its length right away; null means there was no memory, and the callers then give up.
char* SearchBuffer(LM lm) {
    if (!lm->search_text) {
        lm->search_text = static_cast<char*>(XiTreeAlloc(kLmSearchSize, lm));
        if (lm->search_text)
            lm->search_text[0] = 0;
    }
    return lm->search_text;
}

// Event 19 with the buffer; false when the list went away. *found is the
// answer (not refused).
bool SendSearch(LM lm, uint16_t flag, bool* found) {
    LmEvent e{};
    e.type = kLmEvSearch;
    e.row = -1;
    e.column = -1;
    // The owner gets the address of the list's own buffer, not a copy, so it sees the text as it
    // stands at this moment.
    e.words[kLmWordText] = reinterpret_cast<uintptr_t>(lm->search_text);
    e.words[kLmWordSearchColumn] = static_cast<uint32_t>(lm->search_column_id);
    e.words[kLmWordSearchFlag] = flag;
    if (!LmSend(lm, &e))
        return false;
    *found = e.words[kLmWordRefused] == 0;
    return true;
}

// Empties an existing type-ahead buffer and says so; false when the list went away.
bool SearchReset(LM lm) {
    // A missing or already empty buffer sends no event, so row-mode keys pressed one after another
    // do not report the same reset again.
    if (!lm->search_text || !lm->search_text[0])
        return true;
    // Emptied before the event, so that the owner sees the empty text together with flag 1. Its
    // answer is not used.
    lm->search_text[0] = 0;
    bool found = false;
    return SendSearch(lm, 1, &found);
}

// Compares the cell text with the typed text over the typed length, both
// upper-cased (a program's text may come in lower case): 0 a match, > 0 the
// cell sorts after, < 0 before.
int32_t CompareTyped(const char* cell, const char* typed) {
    // The typed text decides the length: "AB" matches "ABC". A null or shorter cell counts as
    // ending in 0: cell "AB" against typed "ABC" gives 0 - 67 = -67 at the third character and
    // returns there, so the cell is not read past its end.
    for (int32_t i = 0; typed[i]; ++i) {
        // The cast keeps characters above 127 from becoming negative, for which toupper is
        // undefined.
        const int32_t a = std::toupper(static_cast<unsigned char>(cell ? cell[i] : 0));
        const int32_t b = std::toupper(static_cast<unsigned char>(typed[i]));
        if (a != b)
            return a - b;
        if (!a)
            break;
    }
    return 0;
}

// The scan of the type-ahead search: 1 with the row found, 0 not found, -1 gone.
int32_t Scan(LM lm, int32_t column, int32_t start, int32_t* found) {
    int32_t row = start;
    int32_t passed = 0;
    for (;;) {
        // Getting the text may reach the owner, so the list is tested for life before search_text
        // is read from it.
        const char* text = lm_get_text(lm, nullptr, 0, row, column, 0);
        if (!LmLive(lm))
            return -1;
        const int32_t order = CompareTyped(text, lm->search_text);
        if (order == 0) {
            *found = row;
            return 1;
        }
        // With "M" typed, the cell "LEMON" gives 76 - 77 = -1 and the scan goes on, while "NUT"
        // gives 78 - 77 = 1 and ends it: every later row would sort after the text too.
        if (order > 0)
            return 0; // the rows are taken to be in the column's order
        int32_t next = 0;
        // LmFetchRow's 0 (no further row) and -1 (list gone) mean the same as this function's own
        // results, so they are handed on unchanged.
        const int32_t f = LmFetchRow(lm, kLmEvNextRow, row, &next);
        if (f <= 0)
            return f;
        row = next;
        if (++passed > kSearchTrimRows) {
            // Keep the cache small: hold the current row while the passed ones go.
            const int32_t record = lm->rows[row].record;
            // The lock has to be in place before LmTrim, which drops unlocked rows. Dropping rows
            // can shift indices, hence the record number noted above to find the row again.
            ++lm->rows[row].locks;
            if (!LmTrim(lm))
                return -1;
            // The lock kept the row cached, so the lookup finds it, possibly at a smaller index.
            // The lock is then given back so the count does not grow with each trim.
            row = lm_get_row_of_rec(lm, record);
            --lm->rows[row].locks;
            passed = 0;
        }
    }
}

// Keys 303, 304, 313 and 314 move between cells only when the list is set up for it or control is
// held; otherwise LmKeyEvent passes them on to the cell's editor.
bool KeyIsNavigation(const LM_RECORD* lm, const XinEvent* ev) {
    const int32_t key = ev->v.key.key;
    switch (key) {
    case 9:
    case 301:
    case 302:
    case 305:
    case 306:
    case 315:
        return true;
    case 303:
    case 304:
    case 313:
    case 314:
        return (lm->attrib & kLmListArrowsMove) || ev->v.key.control;
    default:
        return false;
    }
}

// The reason sent with the focus event. The keys that step one column back (304, 313, 315) share
// 2; those that step one forward (9, 303, 314) fall to the default 1.
int32_t FocusReason(int32_t key) {
    switch (key) {
    case 301:
        return 10;
    case 302:
        return 11;
    case 305:
        return 13;
    case 306:
        return 14;
    case 304:
    case 313:
    case 315:
        return 2;
    default:
        return 1;
    }
}

// A column with the select-row bit serves for selecting rows, so navigation passes over it just as
// it does over a disabled one.
bool CanTakeFocus(const LM_RECORD* lm, int32_t column) {
    const uint32_t a = lm->columns[column].attrib;
    return (a & kLmEnabled) && !(a & kLmColumnSelectRow);
}

// One step of the navigation from (row, column) by the key.
void NextCell(const LM_RECORD* lm, int32_t key, int32_t* row, int32_t* column, bool* first_step) {
    const int32_t last_column = lm->nbr_columns - 1;
    switch (key) {
    case 9:
        // Past the last column the step returns to column 0, and goes down a row only if the list
        // has the wrap bit. With three columns, key 9 in column 2 of row 4 leads to row 5, column
        // 0 with the bit and to row 4, column 0 without it.
        if (++*column > last_column) {
            *column = 0;
            if (lm->attrib & kLmListTabWraps)
                ++*row;
        }
        break;
    case 315:
        if (--*column < 0) {
            *column = last_column;
            if (lm->attrib & kLmListTabWraps)
                --*row;
        }
        break;
    case 303:
    case 314:
        // These keys circle within the row whatever the wrap bit says.
        if (++*column > last_column)
            *column = 0;
        break;
    case 304:
    case 313:
        if (--*column < 0)
            *column = last_column;
        break;
    case 301:
        // Only the row changes, so a cell filled by its icon is passed over to the next row in the
        // same column.
        --*row;
        break;
    case 302:
        ++*row;
        break;
    case 305:
        // The first step jumps to column 0 of the first cached row; the following ones walk right
        // until a cell can take the focus. There is no wrap here, so running out of columns ends
        // the search in FindNextCell.
        if (*first_step) {
            *row = 0;
            *column = 0;
        } else {
            ++*column;
        }
        break;
    case 306:
        if (*first_step) {
            *row = lm->nbr_rows - 1;
            *column = 0;
        } else {
            ++*column;
        }
        break;
    default:
        break;
    }
    *first_step = false;
}

// kTop and kBottom say that the step left the shown rows and the caller has to scroll; kNone says
// that no cell could be found and scrolling is not called for.
enum class Found { kCell, kTop, kBottom, kNone };

// The next cell from the focus cell that can take the focus, within the shown rows.
Found FindNextCell(const LM_RECORD* lm, int32_t key, int32_t* row, int32_t* column) {
    bool first_step = true;
    int32_t r = lm->focus_row;
    int32_t c = lm->focus_column;
    // Every cell of the shown rows once, at most.
    const int32_t limit = (lm->last - lm->first + 2) * std::max(lm->nbr_columns, 1) + 2;
    // With rows 2 to 4 shown and three columns the bound is (4 - 2 + 2) * 3 + 2 = 14 steps.
    // Without it, a key that circles in one row would never stop when no column there can take the
    // focus.
    for (int32_t i = 0; i < limit; ++i) {
        NextCell(lm, key, &r, &c, &first_step);
        // The row is checked before the cell is looked at, because the icon test needs a row
        // inside the shown range.
        if (r < lm->first)
            return Found::kTop;
        if (r > lm->last)
            return Found::kBottom;
        if (c >= 0 && c < lm->nbr_columns && CanTakeFocus(lm, c) && !LmCellIconFills(lm, r, c)) {
            *row = r;
            *column = c;
            return Found::kCell;
        }
        if (c < 0 || c >= lm->nbr_columns)
            return Found::kNone;
    }
    return Found::kNone;
}

// The row-mode keys; the answer of the key handling.
int32_t RowModeKey(LM lm, const XinEvent* ev) {
    // The moving keys work out a target row, select it through lm_select_single_row and leave the
    // switch, which resets the type-ahead text below. Keys that belong to the search or open the
    // row return directly, so they keep that text. A list gone on the way answers 0.
    const int32_t key = ev->v.key.key;
    const bool control = ev->v.key.control;
    bool gone = false;
    const int32_t selected = lm_first_selected_row(lm);
    int32_t target = -1;
    switch (key) {
    case 301:
    case 302: {
        if (selected < 0) {
            Scroll(lm, 1003, &gone);
            if (gone)
                return 0;
            target = lm->first;
        } else if (key == 301 && selected > lm->first && selected <= lm->last) {
            // Inside the window the selection moves without scrolling. With first 5 and last_full
            // 9, a selected row 7 goes to 6 or 8; row 5 with key 301 and row 9 with key 302 need
            // one of the branches below.
            target = selected - 1;
        } else if (key == 302 && selected >= lm->first && selected < lm->last_full) {
            target = selected + 1;
        } else if (key == 301 || selected < lm->first || selected > lm->last) {
            int32_t index = 0;
            // The selected row is at the upper edge or outside the window, so its neighbour may
            // not be cached and is fetched.
            const int32_t f = LmFetchRow(lm, key == 301 ? kLmEvPrevRow : kLmEvNextRow, selected, &index);
            if (f < 0)
                return 0;
            if (f == 0) {
                // There is no neighbour in that direction, so the selection stays on its row.
                target = lm_first_selected_row(lm);
            } else {
                const int32_t record = lm->rows[index].record;
                // The new row appears at the edge the selection moves towards: the top for key
                // 301, the bottom for key 302. Showing it drops other rows, so its index is looked
                // up again by record.
                if (!LmShowRow(lm, index, key == 301))
                    return 0;
                target = lm_get_row_of_rec(lm, record);
                InvalidateRows(lm);
            }
        } else {
            // At or below the last full row: the window moves and the selection follows.
            const int32_t record = lm->rows[selected].record;
            // A selected row below last_full is itself cut off, so two lines are needed to bring
            // the row after it fully into view; from last_full one line is enough.
            Scroll(lm, selected > lm->last_full ? 2 : 1, &gone);
            if (gone)
                return 0;
            InvalidateRows(lm);
            const int32_t again = lm_get_row_of_rec(lm, record);
            // Takes the following row if it is now fully shown, else stays on the old one. If the
            // old row left the cache, again is -1 and nothing is selected.
            target = again >= 0 && again + 1 <= lm->last_full ? again + 1 : again;
        }
        if (target >= 0 && !lm_select_single_row(lm, target, -1, false, false))
            return 0;
        // Rows fetched to find the target but no longer held are dropped once the selection is
        // done.
        if (!LmTrim(lm))
            return 0;
        break;
    }
    case 305:
    case 306: {
        // The row at the edge being left serves as a mark: its record tells after the scroll where
        // the old window ended up.
        const int32_t kept = key == 305 ? lm->first : lm->last_full;
        const int32_t kept_record = kept >= 0 ? lm->rows[kept].record : 0;
        Scroll(lm, key == 305 ? (control ? 1003 : 1001) : (control ? 1004 : 1002), &gone);
        if (gone)
            return 0;
        InvalidateRows(lm);
        const int32_t again = lm_get_row_of_rec(lm, kept_record);
        // If the old first row now stands at the bottom as the last full row, the window moved a
        // whole page and that row is selected. If it stands elsewhere, because the scroll was cut
        // short or control was held, the new first row is taken. Key 306 mirrors this with the
        // edges exchanged.
        if (key == 305)
            target = !control && again >= 0 && again == lm->last_full ? again : lm->first;
        else
            target = !control && again >= 0 && again == lm->first ? again : lm->last_full;
        if (target >= 0 && !lm_select_single_row(lm, target, -1, false, false))
            return 0;
        break;
    }
    case 307:
    case 309:
    case 308:
    case 310: {
        const bool home = key == 307 || key == 309;
        Scroll(lm, home ? 1003 : 1004, &gone);
        if (gone)
            return 0;
        InvalidateRows(lm);
        target = home ? lm->first : lm->last_full;
        if (target >= 0 && !lm_select_single_row(lm, target, -1, false, false))
            return 0;
        break;
    }
    case 10:
    case 13:
    case ' ':
        // The space is a character of the search text when the list has a search column; otherwise
        // it acts like keys 10 and 13.
        if (key == ' ' && lm->search_column_id >= 1)
            return lm_search_key(lm, key);
        // Selecting the row again as a double click asks the owner to open it.
        if (selected >= 0)
            // The last step here: nothing after it touches a list gone meanwhile.
            (void)lm_select_single_row(lm, selected, -1, true, false);
        return 1;
    default:
        // key < 128 is tested before isprint, which is defined only for values of an unsigned
        // char. Combinations with control or alt are left unused and answer 0.
        if (lm->search_column_id >= 1 && !ev->v.key.control && !ev->v.key.alt &&
            (key == 8 || (key < 128 && std::isprint(key))))
            return lm_search_key(lm, key);
        return 0;
    }
    // Moving the selection ends the type-ahead, so the next letter starts a new text.
    if (!SearchReset(lm))
        return 0;
    return 1;
}

} // namespace

uint32_t lm_selection_kind(LM lm) {
    return lm ? lm->selection_kind : 0;
}

int32_t LmFirstSelectionColumn(const LM_RECORD* lm) {
    assert(lm != nullptr);
    for (int32_t c = 0; c < lm->nbr_columns; ++c) {
        if (lm->columns[c].attrib & kLmColumnSelectRow)
            return c;
    }
    return 0;
}

// Replaces the whole attribute word; to change one bit, read the word first as SetBit does. quiet
// holds back the repainting of the given row or cell and has no effect on lists and columns. The
// owner is not asked here.
void lm_set_attrib(LM lm, int32_t part, int32_t index, int32_t index2, uint32_t attrib, int16_t quiet) {
    if (!lm)
        return;
    switch (part) {
    case kLmList: {
        const bool was_visible = Visible(lm);
        lm->attrib = attrib;
        // The state from before counts too: a list that has just been hidden must have its area
        // repainted once more.
        if (was_visible || Visible(lm))
            LmInvalidate(lm, XiRect{lm->top, lm->left, lm->bottom + 4, lm->right + 10});
        if (was_visible != Visible(lm))
            LmHeadingsMoved(lm); // a hidden list shows no tool tips, a shown one its own again
        break;
    }
    case kLmRow: {
        if (!LmRowOk(lm, index))
            break;
        // The other row is cleared directly in its word and repainted even when quiet is set,
        // since quiet is about the row being set.
        if (lm->single_select && (attrib & kLmSelected)) {
            const int32_t other = SelectedRowOtherThan(lm, index);
            if (other >= 0) {
                lm->rows[other].attrib &= ~kLmSelected;
                InvalidateRow(lm, other);
            }
        }
        const uint32_t old = lm->rows[index].attrib;
        lm->rows[index].attrib = attrib;
        // XOR leaves the bits that changed: from 0x1 to 0x1001 it gives 0x1000, which is in the
        // mask, so the row is repainted.
        if (!quiet && ((old ^ attrib) & kRedrawRowBits))
            InvalidateRow(lm, index);
        break;
    }
    case kLmColumn: {
        if (!LmColumnOk(lm, index))
            break;
        if (attrib & kLmSelected) {
            if (lm->single_column_select) {
                for (int32_t c = 0; c < lm->nbr_columns; ++c) {
                    // SetBit comes back into this function, but with the selected bit off, so the
                    // call does not enter this block again.
                    if (c != index && (lm->columns[c].attrib & kLmSelected))
                        SetBit(lm, kLmColumn, c, 0, false);
                }
            }
            // The old selection is cleared while selection_kind still names it, because
            // lm_selection_clear goes by that kind and leaves it at none. Only then does the kind
            // become columns. A plain list keeps its kind.
            if (lm->selection_kind != kLmKindColumns && lm->selection_kind != kLmKindPlain) {
                lm_selection_clear(lm);
                lm->selection_kind = kLmKindColumns;
            }
        }
        const uint32_t old = lm->columns[index].attrib;
        lm->columns[index].attrib = attrib;
        if (((old ^ attrib) & kRedrawColumnBits) && Visible(lm))
            InvalidateColumn(lm, index);
        break;
    }
    case kLmCell: {
        LmCellLook* cells = LmCellLooks(lm, index);
        if (!cells || !LmColumnOk(lm, index2))
            break;
        // The lock count follows changes of the selected bit, not calls: selecting a cell twice
        // adds one lock, and three selected cells in a row add three. The word must therefore be
        // compared before it is overwritten.
        const uint32_t old = cells[index2].attrib;
        // A row with a selected cell stays cached while cells are the selection.
        if (lm->selection_kind == kLmKindCells && ((old ^ attrib) & kLmSelected))
            lm->rows[index].locks += (attrib & kLmSelected) ? 1 : -1;
        cells[index2].attrib = attrib;
        if (!quiet && ((old ^ attrib) & kRedrawCellBits))
            InvalidateCell(lm, index, index2);
        break;
    }
    default:
        XinError(kLmErrAttribPart, 1, 0);
        break;
    }
}

int32_t lm_first_selected_row(LM lm) {
    return lm ? SelectedRowOtherThan(lm, -1) : -1;
}

void lm_selection_clear(LM lm) {
    if (!lm)
        return;
    // The kind says where the selected bits are, so only that part is searched. The plain kind
    // falls to the default and keeps both its bits and its kind.
    switch (lm->selection_kind) {
    case kLmKindCells:
        for (int32_t r = lm->nbr_rows - 1; r >= 0; --r) {
            // A row without cell words has had no cell selected and is left out; the words are not
            // made just to be cleared.
            for (int32_t c = 0; lm->rows[r].cells && c < lm->nbr_columns; ++c) {
                if (lm->rows[r].cells[c].attrib & kLmSelected)
                    SetBit(lm, kLmCell, r, c, false);
            }
        }
        break;
    case kLmKindRows:
        for (int32_t r = 0; r < lm->nbr_rows; ++r) {
            if (lm->rows[r].attrib & kLmSelected)
                SetBit(lm, kLmRow, r, 0, false);
        }
        break;
    case kLmKindColumns:
        for (int32_t c = 0; c < lm->nbr_columns; ++c) {
            if (lm->columns[c].attrib & kLmSelected)
                SetBit(lm, kLmColumn, c, 0, false);
        }
        break;
    default:
        return;
    }
    // Set last: while the cells are cleared above, the kind must still be cells, or lm_set_attrib
    // would not give back the locks on their rows.
    lm->selection_kind = kLmKindNone;
}

// The result tells whether the list still exists, not whether the row was selected: an invalid row
// and a refusal by the owner both give true.
bool lm_select_single_row(LM lm, int32_t row, int32_t column, bool double_click, bool complete) {
    if (!LmRowOk(lm, row))
        return true;
    int32_t before = -1;
    if (lm->selection_kind == kLmKindRows || lm->selection_kind == kLmKindPlain) {
        before = lm_first_selected_row(lm);
    } else {
        lm_selection_clear(lm);
        lm->selection_kind = kLmKindRows;
    }
    // A list of the rows kind without single selection keeps its selection itself: the first
    // selected row gives way to the new one and no event is sent. In the other cases the owner is
    // asked before any bit changes.
    if (lm->selection_kind != kLmKindPlain && !lm->single_select) {
        if (before >= 0 && before != row)
            SetBit(lm, kLmRow, before, 0, false);
        SetBit(lm, kLmRow, row, 0, true);
        return true;
    }
    const int32_t record = lm->rows[row].record;
    const int32_t before_record = before >= 0 ? lm->rows[before].record : 0;
    bool refused = false;
    // A caller without a column passes -1; the event then names the first column with the
    // select-row bit.
    if (!SendSelect(lm, row, column < 0 ? LmFirstSelectionColumn(lm) : column, true, double_click, false,
                    false, complete, &refused))
        return false;
    // When the row was already the selected one the bits are right as they stand. The event has
    // been sent all the same, which is what lets a double click on a selected row reach the owner.
    if (refused || (before_record != 0 && before_record == record))
        return true;
    // The owner may have reloaded the rows: both are found again by their records.
    const int32_t old_row = before_record ? lm_get_row_of_rec(lm, before_record) : -1;
    if (old_row >= 0)
        SetBit(lm, kLmRow, old_row, 0, false);
    const int32_t again = lm_get_row_of_rec(lm, record);
    // If the owner's reload dropped the record, no row is selected in its place.
    if (again >= 0)
        SetBit(lm, kLmRow, again, 0, true);
    return true;
}

bool LmSelectRowByClick(LM lm, int32_t row, int32_t column, bool double_click, bool shift, bool control) {
    if (!LmRowOk(lm, row) || !LmColumnOk(lm, column))
        return true;
    // A click in such a column leaves the present kind of selection alone and goes to the owner
    // even when the list tracks its rows itself.
    const bool keeps_kind = lm->columns[column].attrib & kLmColumnKeepsKind;
    if (lm->selection_kind != kLmKindRows && lm->selection_kind != kLmKindPlain && !keeps_kind) {
        lm_selection_clear(lm);
        lm->selection_kind = kLmKindRows;
        // This service is optional. It runs code of the layer above, so the list is tested for
        // life before its rows are used.
        if (LmServicesGet().take_focus)
            LmServicesGet().take_focus(lm->owner);
        if (!LmLive(lm))
            return false;
    }
    // A click on a selected row turns it off, while a double click leaves it on, so a double click
    // never ends with the row deselected by its own toggle.
    const bool on = double_click || !(lm->rows[row].attrib & kLmSelected);
    if (lm->selection_kind == kLmKindRows && !keeps_kind) {
        SetBit(lm, kLmRow, row, 0, on);
        return true;
    }
    const int32_t record = lm->rows[row].record;
    bool refused = false;
    if (!SendSelect(lm, row, column, on, double_click, shift, control, true, &refused))
        return false;
    const int32_t again = lm_get_row_of_rec(lm, record);
    // The bit changes only after the owner agreed, on the row found again by its record since the
    // event may have moved it.
    if (!refused && again >= 0)
        SetBit(lm, kLmRow, again, 0, on);
    return true;
}

void lm_anchor_set(LM lm, int32_t record, int32_t column) {
    if (!lm)
        return;
    lm->anchor_column = column;
    // The same record again changes just the column. Taking the lock once more would leave one
    // that is never given back.
    if (record == lm->anchor_record)
        return;
    const int32_t old = lm_get_row_of_rec(lm, lm->anchor_record);
    // The test keeps the count from going below zero when the row was loaded anew since and
    // carries no lock.
    if (old >= 0 && lm->rows[old].locks > 0)
        --lm->rows[old].locks;
    lm->anchor_record = record;
    const int32_t now = record ? lm_get_row_of_rec(lm, record) : -1;
    // The lock keeps the anchor's row in the cache. A record that is not cached cannot be locked,
    // so the anchor becomes 0, none.
    if (now >= 0)
        ++lm->rows[now].locks;
    else
        lm->anchor_record = 0;
}

void lm_set_column_id(LM lm, int32_t column, int32_t id) {
    if (LmColumnOk(lm, column))
        lm->columns[column].id = id;
}

void lm_set_column_limits(LM lm, int32_t column, int32_t min_width, int32_t max_width) {
    if (!LmColumnOk(lm, column))
        return;
    // Negative limits become 0, which means no limit.
    lm->columns[column].min_width = std::max(0, min_width);
    lm->columns[column].max_width = std::max(0, max_width);
}

void lm_set_column_settings(LM lm, int32_t column, const LmColumnSettings& settings) {
    if (!LmColumnOk(lm, column))
        return;
    // Taken before the settings are replaced, so that switching multi-line off also measures the
    // rows again and lets them shrink.
    const bool wrapped = settings.multi_line || lm->columns[column].settings.multi_line;
    lm->columns[column].settings = settings;
    if (wrapped)
        (void)LmRemeasureRows(lm, -1);
}

const LmColumnSettings* lm_get_column_settings(LM lm, int32_t column) {
    return LmColumnOk(lm, column) ? &lm->columns[column].settings : nullptr;
}

void lm_set_column_font(LM lm, int32_t column, const XiFontHandle& font) {
    if (!LmColumnOk(lm, column))
        return;
    // The column keeps an index + 1 into the fonts the list holds. An empty handle gives 0, which
    // takes the column back to having no font of its own.
    lm->columns[column].font = LmHeldFontIndex(lm, font);
    if (lm->attrib & kLmListVisible)
        LmInvalidate(lm, XiRect{lm->top, lm->left, lm->heading_bottom, lm->right});
}

// Enter stays in the cell if the column's setting says so, or if the whole cell is a button (kind
// 3).
int32_t lm_cell_takes_enter(LM lm, int32_t row, int32_t column) {
    if (!lm || !LmColumnOk(lm, column))
        return 0;
    if (lm->columns[column].settings.enter_in_cell)
        return 1;
    return LmRowOk(lm, row) && lm_cell_button(lm, row, column) == 3 ? 1 : 0;
}

XiFontHandle lm_get_column_font(LM lm, int32_t column) {
    if (!LmColumnOk(lm, column) || !lm->columns[column].font)
        return XiFontHandle{};
    return lm->cell_fonts[lm->columns[column].font - 1];
}

void lm_set_column_look(LM lm, int32_t column, const uint16_t look[kLmLookCount]) {
    if (!LmColumnOk(lm, column))
        return;
    std::copy(look, look + kLmLookCount, lm->columns[column].look);
    if (lm->attrib & kLmListVisible)
        LmInvalidate(lm, XiRect{lm->top, lm->left, lm->bottom, lm->right});
}

void lm_set_column_picture(LM lm, int32_t column, const void* picture, uint32_t placement) {
    if (!LmColumnOk(lm, column))
        return;
    lm->columns[column].picture = picture;
    // A placement outside 0 to 3 is taken as 0, the picture alone.
    lm->columns[column].picture_placement = placement <= 3 ? placement : 0;
    XiRect r{};
    if (lm->attrib & kLmListVisible)
        LmInvalidate(lm, *lm_get_rect(lm, kLmHeading, column, &r));
}

void lm_set_column_icon_placement(LM lm, int32_t column, uint32_t placement) {
    // A placement above 2 becomes 0, the icon filling the cell; navigation then passes over the
    // column's cells that have an icon.
    if (LmColumnOk(lm, column))
        lm->columns[column].icon_placement = placement <= 2 ? placement : 0;
}

const void* lm_get_cell_picture(LM lm, int32_t row, int32_t column) {
    return lm ? LmCellPicture(lm, row, column) : nullptr;
}

// Changes the typed text by one key, then searches: by asking the owner, or by scanning the rows
// when search_by_list is set. 1 means the key was used, even if nothing was found or the list went
// away. Key 0 leaves the text as it is and just runs the search.
int32_t lm_search_key(LM lm, int32_t key) {
    if (!lm || !SearchBuffer(lm))
        return 0;
    char* text = lm->search_text;
    auto length = static_cast<int32_t>(std::char_traits<char>::length(text));
    const int32_t old_length = length;
    char removed = 0;
    if (key == 8) {
        if (length > 0) {
            removed = text[--length];
            text[length] = 0;
        }
    } else if (key != 0 && length < kLmSearchSize - 1) {
        // One byte stays free for the terminator; with a full buffer the key adds nothing.
        text[length++] = static_cast<char>(std::toupper(key));
        text[length] = 0;
    }
    // Puts the buffer back as it was before the key.
    const auto undo = [&] {
        // After key 8 on "ABC" length is 2 and removed is 'C'; writing it at 2 and a 0 at 3
        // restores the text. A key that was added is cut off again at old_length.
        if (removed) {
            text[length] = removed;
            text[length + 1] = 0;
        } else if (length > old_length) {
            text[old_length] = 0;
        }
    };
    bool found = false;
    if (!lm->search_by_list) {
        if (!SendSearch(lm, 0, &found))
            return 1;
        // The owner does the searching here; its refusal means no match, so the key is taken back.
        if (!found)
            undo();
        return 1;
    }
    bool gone = false;
    // With no text left there is nothing to match: the list goes to its first shown row and
    // selects it unless it is selected already.
    if (length == 0) {
        Scroll(lm, 1003, &gone);
        if (gone)
            return 1;
        InvalidateRows(lm);
        if (lm->first >= 0 && !(lm->rows[lm->first].attrib & kLmSelected) &&
            !lm_select_single_row(lm, lm->first, -1, false, false))
            return 1;
        SendSearch(lm, 1, &found);
        return 1;
    }
    const int32_t column = SearchColumn(lm);
    if (column < 0)
        return 0;
    int32_t start = 0;
    const int32_t selected = lm_first_selected_row(lm);
    // A longer text can match only at or after the present match in a sorted column, so the scan
    // goes on from the selected row: "P" found PEAR, and adding "L" leads on to PLUM. A shortened
    // text, a first letter or a missing selection starts from the first row.
    if (length < old_length || length == 1 || selected < 0) {
        int32_t index = 0;
        const int32_t f = LmFetchRow(lm, kLmEvFirstRow, 0, &index);
        if (f < 0)
            return 1;
        // A list without rows gives -1, which skips the scan and is handled as not found.
        start = f ? index : -1;
    } else {
        start = selected;
    }
    int32_t row = -1;
    const int32_t scanned = start >= 0 ? Scan(lm, column, start, &row) : 0;
    if (scanned < 0)
        return 1;
    // Without a match the key is withdrawn, so the text always remains one that was found, and the
    // rows the scan cached are dropped. The selection is not moved.
    if (scanned == 0) {
        XinBeep();
        undo();
        // The last step here: nothing after it touches a list gone meanwhile.
        (void)LmTrim(lm);
        return 1;
    }
    // A partly shown row counts as out of view. A row above the window is shown at its top, one
    // below at its bottom.
    if (row < lm->first || row > lm->last_full) {
        const int32_t record = lm->rows[row].record;
        if (!LmShowRow(lm, row, row < lm->first))
            return 1;
        row = lm_get_row_of_rec(lm, record);
        InvalidateRows(lm);
    } else if (!LmTrim(lm)) {
        return 1;
    }
    // A row that is already selected is not selected again, which spares the owner a needless
    // event.
    if (row >= 0 && !(lm->rows[row].attrib & kLmSelected) && !lm_select_single_row(lm, row, -1, false, false))
        return 1;
    SendSearch(lm, 1, &found);
    return 1;
}

void lm_search_text_set(LM lm, const char* text) {
    if (!lm || !SearchBuffer(lm))
        return;
    int32_t n = 0;
    // Text beyond the buffer is cut off, and null empties it. Case does not matter, since
    // CompareTyped upper-cases both sides.
    for (; text && text[n] && n < kLmSearchSize - 1; ++n)
        lm->search_text[n] = text[n];
    lm->search_text[n] = 0;
    lm_search_key(lm, 0);
}

bool LmSearchReset(LM lm) {
    return SearchReset(lm);
}

// Works out the target cell and proposes it to the owner as an event; focus_row and focus_column
// are not set to it here. 1 can also mean that the list went away, so the caller has to test that.
int32_t LmKeyNavigate(LM lm, const XinEvent* ev) {
    if (!lm->has_focus || !LmRowOk(lm, lm->focus_row) || lm->first < 0)
        return 0;
    int32_t key = ev->v.key.key;
    // Enter is the next-field key unless the column takes it into its cells.
    const bool enter_in_cell =
        LmColumnOk(lm, lm->focus_column) && lm->columns[lm->focus_column].settings.enter_in_cell;
    // The preference holds the key code Enter stands for; with 9, Enter steps through the cells as
    // key 9 does. With 0 Enter is no navigation key.
    if ((key == 13 || key == 10) && LmPref(1) && !enter_in_cell)
        key = static_cast<int32_t>(LmPref(1));
    XinEvent copy = *ev;
    copy.v.key.key = static_cast<uint16_t>(key);
    if (!KeyIsNavigation(lm, &copy))
        return 0;
    bool gone = false;
    if (key == 305 || key == 306) {
        Scroll(lm, key == 305 ? (ev->v.key.control ? 1003 : 1001) : (ev->v.key.control ? 1004 : 1002), &gone);
        if (gone)
            return 1;
        InvalidateRows(lm);
        // Without control these keys only scroll, and the focus keeps its cell; with control the
        // search below goes on to a cell.
        if (!ev->v.key.control)
            return 1;
    }
    int32_t row = 0, column = 0;
    uint16_t could_not_scroll = 0;
    Found found = FindNextCell(lm, key, &row, &column);
    if (found == Found::kTop || found == Found::kBottom) {
        // Both are noted as records because the scroll shifts indices: the top one shows
        // afterwards whether the window moved, the other finds the focus row again.
        const int32_t top_record = lm->rows[lm->first].record;
        const int32_t record = lm->rows[lm->focus_row].record;
        LmScrollRequest request{};
        request.lm = lm;
        request.lines = found == Found::kTop ? -1 : 1;
        if (!lm_scroll(&request))
            return 1;
        InvalidateRows(lm);
        // The same record on top means the scroll had nowhere to go; the owner learns this through
        // the event's flag.
        if (lm->first < 0 || lm->rows[lm->first].record == top_record)
            could_not_scroll = 1;
        lm->focus_row = std::max(lm_get_row_of_rec(lm, record), 0);
        found = FindNextCell(lm, key, &row, &column);
        if (found != Found::kCell) {
            // Stay in the shown rows: the row the scroll left next to the focus row.
            row =
                std::clamp(found == Found::kTop ? lm->focus_row - 1 : lm->focus_row + 1, lm->first, lm->last);
            column = std::clamp(lm->focus_column, 0, lm->nbr_columns - 1);
            // Nothing moved, so the event names the present focus cell instead of a neighbour.
            if (could_not_scroll) {
                row = lm->focus_row;
                column = lm->focus_column;
            }
        }
    } else if (found == Found::kNone) {
        return 1;
    }
    // The target is the row cut off at the bottom, so it is brought fully into view before the
    // focus goes there.
    if (row > lm->last_full && row == lm->last) {
        const int32_t record = lm->rows[row].record;
        if (!LmShowRow(lm, row, false))
            return 1;
        InvalidateRows(lm);
        row = lm_get_row_of_rec(lm, record);
    }
    LmEvent e{};
    e.type = kLmEvFocusCell;
    e.row = row;
    e.column = column;
    e.reason = FocusReason(key);
    e.flag = could_not_scroll;
    // The last step here: nothing after it touches a list gone meanwhile.
    (void)LmSend(lm, &e);
    return 1;
}

int32_t LmKeyEvent(LM lm, XinEvent* ev) {
    const intptr_t drop_down = LmPref(32);
    const int32_t key = ev->v.key.key;
    // The low 24 bits hold the key and three high bits shift, control and alt. Each modifier must
    // agree both ways: 0x10000000 + 302 fits key 302 with shift, but not with shift and control
    // together. The double negation turns both sides into 0 or 1 for the comparison.
    const bool is_drop_down =
        (drop_down & 0xFFFFFF) == key && !!(drop_down & 0x10000000) == !!ev->v.key.shift &&
        !!(drop_down & 0x20000000) == !!ev->v.key.control && !!(drop_down & 0x40000000) == !!ev->v.key.alt;
    if (is_drop_down) {
        // The drop-down key presses the focus cell's button, when it has one.
        if (!lm->has_focus || !lm_cell_button(lm, lm->focus_row, lm->focus_column))
            return 0;
        LmEvent e{};
        e.type = kLmEvButton;
        e.row = lm->focus_row;
        e.column = lm->focus_column;
        e.words[kLmWordShift] = ev->v.key.shift;
        e.words[kLmWordControl] = ev->v.key.control;
        // The last step here: nothing after it touches a list gone meanwhile.
        (void)LmSend(lm, &e);
        return 1;
    }
    // Lists without single selection work by cells: navigation first, then the editor.
    // Single-selection lists go to the row keys at the end.
    if (!lm->single_select) {
        const int32_t before = ev->v.key.key;
        bool pass_on = !LmKeyNavigate(lm, ev);
        // Navigation sends events, after which the list or the editor may no longer exist.
        if (!LmLive(lm) || !lm_focus_editor(lm))
            return 0;
        const int32_t result = LmEditEvent(lm, ev, pass_on);
        // The owner may have changed the key (event 0): the navigation sees the new one.
        if (LmLive(lm) && ev->v.key.key != before && pass_on) {
            pass_on = false;
            LmKeyNavigate(lm, ev);
        }
        return result;
    }
    return RowModeKey(lm, ev);
}
