// The row cache of a list and the row window over it: fetching rows from the
// owner, filling the window, moving it, and dropping the rows that nothing
// holds any more.

#include <algorithm>
#include <cassert>

#include "xi/base/tree_memory.h"
#include "xi/list/list_record.h"
#include "xin/geometry.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/services/window_place.h"

namespace {

// The rows kept when paging: the old top row becomes the new bottom row.
constexpr int32_t kPageOverlap = 1;

enum class Fetch { kRow, kNone, kGone };

bool RowOk(const LM_RECORD* lm, int32_t row) {
    return row >= 0 && row < lm->nbr_rows;
}

// One row request. The row comes back at `index`: the cached row at
// `current` when the owner answered its record, else a new row inserted at
// `insert_at`.
Fetch Request(LM lm, int32_t type, int32_t asked, int32_t current, int32_t insert_at, int32_t* index) {
    LmEvent e{};
    e.type = type;
    e.row = -1;
    e.column = -1;
    e.words[kLmWordTarget] = static_cast<uint32_t>(asked);
    if (RowOk(lm, current)) {
        e.words[kLmWordCurrent] = static_cast<uint32_t>(lm->rows[current].record);
        e.words[kLmWordCurAttrib] = lm->rows[current].attrib;
    }
    if (!LmSend(lm, &e))
        return Fetch::kGone;
    // Record 0 names no record: an owner that left the answer empty has no row.
    if (e.words[kLmWordRefused] || e.words[kLmWordRecord] == 0) {
        if (type == kLmEvNextRow) {
            lm->end_reached = 1;
            lm->end_record = asked;
        }
        return Fetch::kNone;
    }
    const auto record = static_cast<int32_t>(e.words[kLmWordRecord]);
    LmRowRec* row = nullptr;
    bool fresh = false;
    if (RowOk(lm, current) && lm->rows[current].record == record) {
        *index = current;
        row = &lm->rows[current];
    } else {
        row = LmRowInsertAt(lm, insert_at, record);
        if (!row)
            return Fetch::kNone;
        *index = insert_at;
        row->height = LmRowHeight(lm);
        fresh = true;
    }
    row->attrib = static_cast<uint32_t>(e.words[kLmWordAttrib]);
    row->color = static_cast<uint32_t>(e.words[kLmWordColor]);
    if (type == kLmEvLastRow) {
        lm->end_reached = 1;
        lm->end_record = record;
    }
    if (fresh && !LmMeasureRow(lm, *index))
        return Fetch::kGone;
    return Fetch::kRow;
}

Fetch FetchFirst(LM lm, int32_t* index) {
    return Request(lm, kLmEvFirstRow, 0, 0, 0, index);
}

Fetch FetchLast(LM lm, int32_t* index) {
    return Request(lm, kLmEvLastRow, 0, lm->nbr_rows - 1, lm->nbr_rows, index);
}

Fetch FetchNext(LM lm, int32_t i, int32_t* index) {
    return Request(lm, kLmEvNextRow, lm->rows[i].record, i + 1, i + 1, index);
}

// The row before row i: the cached row i - 1 (index i - 1), or a new row at i.
Fetch FetchPrev(LM lm, int32_t i, int32_t* index) {
    return Request(lm, kLmEvPrevRow, lm->rows[i].record, i - 1, i, index);
}

// The owner's order of records a and b.
Fetch Compare(LM lm, int32_t a, int32_t b, int32_t* order) {
    LmEvent e{};
    e.type = kLmEvCompare;
    e.row = -1;
    e.column = -1;
    e.words[kLmWordTarget] = static_cast<uint32_t>(a);
    e.words[kLmWordCurrent] = static_cast<uint32_t>(b);
    if (!LmSend(lm, &e))
        return Fetch::kGone;
    *order = static_cast<int32_t>(e.words[kLmWordRecord]);
    return Fetch::kRow;
}

// Binary search of the cache by the owner's order: kRow with the index of an
// equal record, kNone with the insertion index.
Fetch Search(LM lm, int32_t record, int32_t* index) {
    int32_t low = 0;
    int32_t high = lm->nbr_rows - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        int32_t order = 0;
        if (Compare(lm, lm->rows[middle].record, record, &order) == Fetch::kGone)
            return Fetch::kGone;
        if (order == kLmEqual) {
            *index = middle;
            return Fetch::kRow;
        }
        // Anything but "after" counts as "before", so a wrong answer still ends the search.
        if (order == kLmBAfterA)
            low = middle + 1;
        else
            high = middle - 1;
    }
    *index = low;
    return Fetch::kNone;
}

// Sends the release of a record that never got a row.
bool Release(LM lm, int32_t record) {
    LmEvent e{};
    e.type = kLmEvRecRelease;
    e.row = -1;
    e.column = -1;
    e.words[kLmWordTarget] = static_cast<uint32_t>(record);
    if (lm->end_reached && lm->end_record == record)
        lm->end_reached = 0;
    return LmSend(lm, &e);
}

// What a row already cached for a record takes of the attributes the owner
// gives with it.
enum class CachedRow { kKeepAttributes, kTakeAttributes };

// The index of the row of a record the owner has just given: a cached row
// (the owner's extra hold on the record released) or a new one made at the
// record's place with the attributes and measured. -1 when no row can be
// made or when the list went away (*gone).
int32_t TakeRecordRow(LM lm, int32_t record, uint32_t attrib, uint32_t color, CachedRow cached, bool* gone) {
    int32_t index = 0;
    const Fetch found = Search(lm, record, &index);
    if (found == Fetch::kGone) {
        *gone = true;
        return -1;
    }
    if (found == Fetch::kRow) {
        if (!Release(lm, record)) {
            *gone = true;
            return -1;
        }
        if (cached == CachedRow::kTakeAttributes) {
            lm->rows[index].attrib = attrib;
            lm->rows[index].color = color;
        }
        return index;
    }
    LmRowRec* row = LmRowInsertAt(lm, index, record);
    if (!row)
        return -1;
    row->height = LmRowHeight(lm);
    row->attrib = attrib;
    row->color = color;
    if (!LmMeasureRow(lm, index)) {
        *gone = true;
        return -1;
    }
    return index;
}

// The row of the owner's record equal to target (a first-row request with a
// target); -1 when refused or when the list went away (*gone).
int32_t FetchRecord(LM lm, int32_t target, bool* gone) {
    LmEvent e{};
    e.type = kLmEvFirstRow;
    e.row = -1;
    e.column = -1;
    e.words[kLmWordTarget] = static_cast<uint32_t>(target);
    if (!LmSend(lm, &e)) {
        *gone = true;
        return -1;
    }
    if (e.words[kLmWordRefused] || e.words[kLmWordRecord] == 0)
        return -1;
    return TakeRecordRow(lm, static_cast<int32_t>(e.words[kLmWordRecord]),
                         static_cast<uint32_t>(e.words[kLmWordAttrib]),
                         static_cast<uint32_t>(e.words[kLmWordColor]), CachedRow::kTakeAttributes, gone);
}

// A row inserted at index moves the kept indices of rows at or below it; the
// rows above it (an old window elsewhere in the order) keep theirs.
void ShiftDown(int32_t index, int32_t* old_first, int32_t* old_last) {
    if (*old_first >= index)
        ++*old_first;
    if (*old_last >= index)
        ++*old_last;
}

void Lock(LM lm) {
    for (int32_t r = lm->first; r >= 0 && r <= lm->last; ++r)
        ++lm->rows[r].locks;
}

void Empty(LM lm) {
    lm->first = lm->last = lm->last_full = -1;
}

int32_t HeightSum(const LM_RECORD* lm, int32_t from, int32_t to) {
    int32_t sum = 0;
    for (int32_t r = from; r <= to; ++r)
        sum += lm->rows[r].height;
    return sum;
}

// Scroll by count rows (negative: up); the pixels the rows moved up.
int32_t ScrollRows(LM lm, int32_t count, bool* gone) {
    LmUnlock(lm);
    int32_t old_first = lm->first;
    int32_t old_last = lm->last;
    const int32_t first_record = lm->rows[old_first].record;
    int32_t first = lm->first;
    int32_t last = lm->last;
    if (count <= 0) {
        for (int32_t i = 0; i < -count; ++i) {
            int32_t index = 0;
            const Fetch f = FetchPrev(lm, first, &index);
            if (f == Fetch::kGone) {
                *gone = true;
                return 0;
            }
            if (f == Fetch::kNone)
                break;
            if (index == first) { // a new row above: the indices at and below it move down
                ShiftDown(index, &old_first, &old_last);
                ++last;
            } else {
                --first;
            }
        }
        lm->first = old_first;
        lm->last = old_last;
        if (!LmFill(lm, first, last, LmFillMode::kBoth)) {
            *gone = true;
            return 0;
        }
    } else {
        count = std::min(count, last - first + 1);
        if (!LmFill(lm, first + count, last, LmFillMode::kBoth)) {
            *gone = true;
            return 0;
        }
    }
    if (!RowOk(lm, old_first) || lm->rows[old_first].record != first_record)
        old_first = lm_get_row_of_rec(lm, first_record);
    int32_t pixels = 0;
    if (old_first >= 0 && lm->first > old_first)
        pixels = HeightSum(lm, old_first, lm->first - 1);
    else if (old_first >= 0 && lm->first >= 0 && lm->first < old_first)
        pixels = -HeightSum(lm, lm->first, old_first - 1);
    if (!LmTrim(lm))
        *gone = true;
    return pixels;
}

bool Home(LM lm) {
    LmUnlock(lm);
    int32_t index = 0;
    const Fetch f = FetchFirst(lm, &index);
    if (f == Fetch::kGone)
        return false;
    if (f == Fetch::kRow) {
        if (!LmFill(lm, index, index, LmFillMode::kDownwards))
            return false;
    } else {
        Empty(lm);
    }
    return LmTrim(lm);
}

bool End(LM lm) {
    LmUnlock(lm);
    int32_t index = 0;
    const Fetch f = FetchLast(lm, &index);
    if (f == Fetch::kGone)
        return false;
    if (f == Fetch::kRow) {
        if (!LmFill(lm, index, index, LmFillMode::kBoth))
            return false;
    } else {
        Empty(lm);
    }
    return LmTrim(lm);
}

bool PageUp(LM lm, bool* gone) {
    const int32_t top_record = lm->rows[lm->first].record;
    LmUnlock(lm);
    if (!LmFill(lm, lm->first, lm->first + kPageOverlap - 1, LmFillMode::kUpwards) || !LmTrim(lm)) {
        *gone = true;
        return false;
    }
    // The row above did not fit: the page still moves by one row.
    if (lm->first >= 0 && lm->rows[lm->first].record == top_record)
        ScrollRows(lm, -1, gone);
    return true;
}

bool PageDown(LM lm) {
    int32_t start = lm->last_full - kPageOverlap + 1;
    if (start == lm->first)
        ++start; // the view always moves
    LmUnlock(lm);
    return LmFill(lm, start, lm->last, LmFillMode::kBoth) && LmTrim(lm);
}

// Shows the record at the top; the record shown (the cached one when equal).
int32_t InsertTop(LM lm, const LmScrollRequest& request, bool* gone) {
    LmUnlock(lm);
    const int32_t index = TakeRecordRow(lm, static_cast<int32_t>(request.record), request.attrib,
                                        request.color, CachedRow::kKeepAttributes, gone);
    if (index < 0)
        return -1;
    if (!LmFill(lm, index, index, LmFillMode::kBoth) || !LmTrim(lm)) {
        *gone = true;
        return -1;
    }
    return lm->first;
}

bool Goto(LM lm, int32_t target) {
    LmUnlock(lm);
    bool gone = false;
    const int32_t index = FetchRecord(lm, target, &gone);
    if (gone)
        return false;
    if (index < 0) {
        Lock(lm);
        return true;
    }
    return LmFill(lm, index, index, LmFillMode::kBoth) && LmTrim(lm);
}

// The owner's position of the record of a shown row (event 11, first flag 1).
Fetch TopPosition(LM lm, int32_t* position) {
    LmEvent e{};
    e.type = kLmEvRecPosition;
    e.row = lm->first;
    e.column = -1;
    e.words[kLmWordTarget] = static_cast<uint32_t>(lm->rows[lm->first].record);
    e.words[kLmWordCurrent] = 1;
    if (!LmSend(lm, &e))
        return Fetch::kGone;
    *position = static_cast<int32_t>(e.words[kLmWordRecord]);
    return Fetch::kRow;
}

} // namespace

bool LmSync(LM lm) {
    if (lm->first < 0 || lm->sync_list_id == 0 || lm->synchronising)
        return true;
    LM partner = LmFindList(lm, lm->sync_list_id);
    if (!partner || partner == lm || partner->synchronising || partner->first < 0)
        return true;
    lm->synchronising = 1;
    int32_t mine = 0, theirs = 0;
    if (TopPosition(lm, &mine) == Fetch::kGone)
        return false;
    lm->synchronising = 0;
    if (!LmLive(partner) || partner->first < 0)
        return true;
    lm->synchronising = 1;
    const Fetch f = TopPosition(partner, &theirs);
    if (!LmLive(lm))
        return false;
    // A scroll by rows moves at most a window's height, so a larger difference
    // takes several; each must move the partner, else it has reached its end.
    int32_t moved = f == Fetch::kGone ? 0 : mine - theirs;
    while (moved != 0 && LmLive(partner) && partner->first >= 0) {
        const int32_t top = partner->rows[partner->first].record;
        const int32_t step =
            std::clamp(moved, -(partner->last - partner->first + 1), partner->last - partner->first + 1);
        LmScrollRequest request{};
        request.lm = partner;
        request.lines = step;
        if (!lm_scroll(&request) || !LmLive(lm))
            break;
        if (partner->first < 0 || partner->rows[partner->first].record == top)
            break;
        int32_t now = 0;
        if (TopPosition(partner, &now) == Fetch::kGone || !LmLive(lm))
            break;
        moved = mine - now;
    }
    if (LmLive(partner) && (partner->attrib & kLmListVisible))
        LmInvalidate(partner, partner->rows_rect);
    if (!LmLive(lm))
        return false;
    lm->synchronising = 0;
    return true;
}

int32_t LmFetchRow(LM lm, int32_t type, int32_t from, int32_t* index) {
    Fetch f = Fetch::kNone;
    switch (type) {
    case kLmEvFirstRow:
        f = FetchFirst(lm, index);
        break;
    case kLmEvNextRow:
        f = RowOk(lm, from) ? FetchNext(lm, from, index) : Fetch::kNone;
        break;
    case kLmEvPrevRow:
        f = RowOk(lm, from) ? FetchPrev(lm, from, index) : Fetch::kNone;
        break;
    default:
        f = FetchLast(lm, index);
        break;
    }
    return f == Fetch::kRow ? 1 : f == Fetch::kNone ? 0 : -1;
}

bool LmShowRow(LM lm, int32_t index, bool at_top) {
    if (!RowOk(lm, index))
        return true;
    LmUnlock(lm);
    return LmFill(lm, index, index, at_top ? LmFillMode::kBoth : LmFillMode::kUpwards) && LmTrim(lm);
}

int32_t LmRowHeight(const LM_RECORD* lm) {
    assert(lm != nullptr);
    // One line of text and its rule; never taller than the rows area.
    return std::min(lm->row_pitch, std::max(lm->rows_height, 0));
}

LmRowRec* LmRowInsertAt(LM lm, int32_t index, int32_t record) {
    const auto size = static_cast<uint32_t>(sizeof(LmRowRec) * static_cast<uint32_t>(lm->nbr_rows + 1));
    auto* grown = static_cast<LmRowRec*>(lm->rows ? XiTreeRealloc(lm->rows, size) : XiTreeAlloc(size, lm));
    if (!grown)
        return nullptr;
    lm->rows = grown;
    index = std::clamp(index, 0, lm->nbr_rows);
    std::move_backward(lm->rows + index, lm->rows + lm->nbr_rows, lm->rows + lm->nbr_rows + 1);
    LmRowRec& row = lm->rows[index];
    row = LmRowRec{};
    row.record = record;
    row.top = -1;
    row.height = -1;
    if (lm->nbr_columns > 0)
        row.texts =
            static_cast<char**>(XiTreeAlloc(sizeof(char*) * static_cast<uint32_t>(lm->nbr_columns), lm));
    ++lm->nbr_rows;
    if (lm->focus_row >= index && lm->nbr_rows > 1)
        ++lm->focus_row;
    LmPendingShift(lm, index, 1);
    return &row;
}

bool LmRowRemoveAt(LM lm, int32_t index, bool release) {
    LmRowRec& row = lm->rows[index];
    const int32_t record = row.record;
    for (int32_t c = 0; row.texts && c < lm->nbr_columns; ++c)
        XiTreeFree(row.texts[c]);
    XiTreeFree(row.texts);
    XiTreeFree(row.cell_words);
    XiTreeFree(row.cells);
    LmRowTipsFree(lm, index);
    LmFocusDropRow(lm, index);
    if (lm->anchor_record == record)
        lm->anchor_record = 0;
    std::move(lm->rows + index + 1, lm->rows + lm->nbr_rows, lm->rows + index);
    --lm->nbr_rows;
    if (lm->focus_row > index)
        --lm->focus_row;
    LmPendingShift(lm, index, -1);
    return !release || Release(lm, record);
}

void LmUnlock(LM lm) {
    for (int32_t r = lm->first; r >= 0 && r <= lm->last; ++r)
        --lm->rows[r].locks;
}

bool LmFill(LM lm, int32_t first, int32_t last, LmFillMode mode) {
    const int32_t height = lm->rows_height;
    int32_t old_first = lm->first;
    int32_t old_last = lm->last;
    int32_t sum = 0;
    for (int32_t r = first; r <= last; ++r) {
        sum += lm->rows[r].height;
        if (sum >= height) {
            last = r;
            break;
        }
    }
    bool end = false;
    int32_t index = 0;
    if (mode == LmFillMode::kBoth || mode == LmFillMode::kDownwards) {
        while (sum < height && last >= 0) {
            const Fetch f = FetchNext(lm, last, &index);
            if (f == Fetch::kGone)
                return false;
            if (f == Fetch::kNone) {
                end = true;
                break;
            }
            ++last;
            sum += lm->rows[last].height;
        }
    }
    if (mode == LmFillMode::kUpwards || mode == LmFillMode::kBoth) {
        while (sum < height && last >= 0) {
            if ((old_first < first && first <= old_last) || (first > last && first > 0)) {
                --first;
            } else {
                const Fetch f = FetchPrev(lm, first, &index);
                if (f == Fetch::kGone)
                    return false;
                if (f == Fetch::kNone)
                    break;
                if (index == first) { // a new row above the window
                    ShiftDown(index, &old_first, &old_last);
                    ++last;
                } else {
                    --first;
                }
            }
            // The view stays bottom-aligned: a row that would not fit is not added on top.
            if ((end || mode == LmFillMode::kUpwards) && sum + lm->rows[first].height > height + 1) {
                ++first;
                break;
            }
            sum += lm->rows[first].height;
        }
        while (sum < height && last >= 0) {
            if (last < old_last) {
                ++last;
            } else {
                const Fetch f = FetchNext(lm, last, &index);
                if (f == Fetch::kGone)
                    return false;
                if (f == Fetch::kNone)
                    break;
                ++last;
            }
            sum += lm->rows[last].height;
        }
    }
    if (first > last || !RowOk(lm, first) || !RowOk(lm, last)) {
        Empty(lm);
        LmTipsRefresh(lm);
        return true;
    }
    lm->first = first;
    lm->last = last;
    lm->last_full = sum > height + 1 ? last - 1 : last;
    Lock(lm);
    int32_t top = 0;
    for (int32_t r = first; r <= last; ++r) {
        lm->rows[r].top = top;
        top += lm->rows[r].height;
    }
    LmTipsRefresh(lm);
    return LmSync(lm);
}

bool LmTrim(LM lm) {
    for (int32_t r = lm->nbr_rows - 1; r >= 0; --r) {
        if (r >= lm->nbr_rows || lm->rows[r].locks > 0)
            continue;
        if (lm->first > r)
            --lm->first;
        if (lm->last > r)
            --lm->last;
        if (lm->last_full > r)
            --lm->last_full;
        if (!LmRowRemoveAt(lm, r, true))
            return false;
    }
    return true;
}

int32_t lm_get_visible_rows(LM lm, int32_t* first, int32_t* last, int32_t* last_full) {
    const bool shown = lm && lm->first >= 0;
    if (first)
        *first = shown ? lm->first : -1;
    if (last)
        *last = shown ? lm->last : -1;
    if (last_full)
        *last_full = shown ? lm->last_full : -1;
    return shown ? lm->last - lm->first + 1 : 0;
}

void lm_row_window_home(LM lm) {
    if (lm)
        Home(lm);
}

void lm_row_window_clear(LM lm) {
    if (!lm)
        return;
    LmUnlock(lm);
    Empty(lm);
    // The last step here: nothing after it touches a list gone meanwhile.
    (void)LmTrim(lm);
}

int32_t lm_insert_row(LM lm, int32_t record, int32_t) {
    if (!lm || lm_get_row_of_rec(lm, record) >= 0)
        return -1;
    int32_t index = lm->nbr_rows;
    // The owner's order places the row among the held ones. An owner that
    // keeps no order answers "equal" for every other record (the record
    // itself is not held, above): its rows are appended, as they come.
    if (lm->nbr_rows > 0) {
        const Fetch found = Search(lm, record, &index);
        if (found == Fetch::kGone)
            return -1;
        if (found == Fetch::kRow)
            index = lm->nbr_rows;
    }
    if (lm->first >= 0 && index < lm->nbr_rows) {
        if (index < lm->first) {
            // Above the shown rows: they keep their places on the screen.
            if (!LmRowInsertAt(lm, index, record))
                return -1;
            lm->rows[index].height = LmRowHeight(lm);
            ++lm->first;
            ++lm->last;
            ++lm->last_full;
            return index;
        }
        if (index <= lm->last + 1) {
            // Among the shown rows: the rows below move down and the last one
            // may fall off the bottom.
            const int32_t first = lm->first;
            const int32_t last = lm->last + 1;
            LmUnlock(lm);
            if (!LmRowInsertAt(lm, index, record)) {
                Lock(lm);
                return -1;
            }
            lm->rows[index].height = LmRowHeight(lm);
            // The owner may delete the list when a row pushed off the bottom
            // goes back to it: the list is not read again then.
            if (!LmFill(lm, first, last, LmFillMode::kBoth) || !LmTrim(lm))
                return -1;
            return lm_get_row_of_rec(lm, record);
        }
    }
    LmRowRec* row = LmRowInsertAt(lm, index, record);
    if (!row)
        return -1;
    row->height = LmRowHeight(lm);
    if (!LmMeasureRow(lm, index))
        return -1;
    const bool empty = lm->first < 0;
    const bool room = empty || (lm->last == index - 1 &&
                                lm->rows[lm->last].top + lm->rows[lm->last].height < lm->rows_height);
    if (room) {
        LmUnlock(lm);
        const int32_t first = empty ? index : lm->first;
        lm->first = lm->last = -1; // the new row is the owner's already: no fetch around it
        int32_t sum = 0;
        int32_t last = first;
        for (int32_t r = first; r <= index; ++r) {
            last = r;
            sum += lm->rows[r].height;
            if (sum >= lm->rows_height)
                break;
        }
        lm->first = first;
        lm->last = last;
        lm->last_full = sum > lm->rows_height + 1 ? last - 1 : last;
        Lock(lm);
        int32_t top = 0;
        for (int32_t r = first; r <= last; ++r) {
            lm->rows[r].top = top;
            top += lm->rows[r].height;
        }
    }
    return index;
}

void lm_delete_row(LM lm, int32_t row) {
    if (!lm || !RowOk(lm, row))
        return;
    const bool shown = lm->first >= 0 && row >= lm->first && row <= lm->last;
    if (shown)
        LmUnlock(lm);
    if (!LmRowRemoveAt(lm, row, true))
        return;
    if (lm->first > row)
        --lm->first;
    if (lm->last >= row)
        --lm->last;
    if (lm->last_full > row)
        --lm->last_full;
    if (!shown)
        return;
    if (lm->nbr_rows == 0 || lm->first > lm->last || lm->first < 0) {
        Empty(lm);
        return;
    }
    if (LmFill(lm, lm->first, lm->last, LmFillMode::kBoth))
        // The last step here: nothing after it touches a list gone meanwhile.
        (void)LmTrim(lm);
}

namespace {

// With resize_pending, a list whose shown rows end above its rows area's
// bottom shrinks to them, and its window to the list with its scroll bar.
// The mark goes in any case. False when the list went away meanwhile.
bool FitToRows(LM lm) {
    if (!lm->resize_pending)
        return true;
    lm->resize_pending = 0;
    if (lm->first < 0)
        return true;
    const int32_t rows_bottom = lm->rows[lm->last].top + lm->rows[lm->last].height;
    if (rows_bottom >= lm->rows_height)
        return true;
    const int32_t heading = lm->no_heading ? 0 : lm->heading_bottom - lm->heading_top;
    // The rows area keeps a pixel above and two below the rows.
    const XiRect rect{lm->top, lm->left, lm->top + rows_bottom + heading + 4, lm->right};
    lm_set_rect(lm, &rect); // may fetch rows from the owner
    if (!LmLive(lm))
        return false;
    XinWindow* w = lm->window;
    XiRect place{};
    if (!w || !XinWindowPlacementGet(w, &place))
        return true;
    int32_t right = lm->right;
    if (XinWindow* bar = LmServicesGet().vscroll_bar ? LmServicesGet().vscroll_bar(lm->owner) : nullptr) {
        XiRect b{};
        if (XinWindowRectGet(bar, &b))
            right = std::max(right, b.right);
    }
    place.bottom = place.top + lm->bottom;
    place.right = place.left + right;
    XinWindowRectSet(w, &place);
    return true;
}

} // namespace

int32_t lm_scroll(LmScrollRequest* request) {
    if (!request || !request->lm)
        return 0;
    LM lm = request->lm;
    lm->last_scroll = *request;
    int32_t code = request->lines;
    if (code == 1003 && request->percent == 100)
        code = 1004;
    if (request->record_given)
        code = request->flag ? 1003 : 1004;
    if (lm->first < 0)
        code = 1003;
    bool gone = false;
    LmFocusPark(lm);
    switch (code) {
    case 1001:
        PageUp(lm, &gone);
        break;
    case 1002:
        gone = !PageDown(lm);
        break;
    case 1003:
        if (request->record_given && request->flag)
            request->lines = InsertTop(lm, *request, &gone);
        else if (request->percent != 0 && request->percent != 100)
            gone = !Goto(lm, request->percent);
        else
            gone = !Home(lm);
        break;
    case 1004:
        gone = !End(lm);
        break;
    default:
        request->lines = ScrollRows(lm, code, &gone);
        break;
    }
    if (gone)
        return 0;
    // A jump reports no pixels to move the rows area by: what it shows now
    // (nothing, when the owner's records went) must be drawn anew.
    if (code >= 1001 && code <= 1004 && (lm->attrib & kLmListVisible))
        LmInvalidate(lm, lm->rows_rect);
    LmFocusRestore(lm); // may ask the owner for the focus cell's text
    if (!LmLive(lm) || !FitToRows(lm))
        return 0;
    return lm_vscroll_bar_update(lm) ? 1 : 0;
}

namespace {

Fetch Position(LM lm, int32_t row, bool first, int32_t* position) {
    LmEvent e{};
    e.type = kLmEvRecPosition;
    e.row = row;
    e.column = -1;
    e.words[kLmWordTarget] = static_cast<uint32_t>(lm->rows[row].record);
    e.words[kLmWordCurrent] = first ? 1 : 0;
    if (!LmSend(lm, &e))
        return Fetch::kGone;
    *position = static_cast<int32_t>(e.words[kLmWordRecord]);
    return Fetch::kRow;
}

} // namespace

bool lm_vscroll_state(LM lm, LmVScrollState* out) {
    assert(out != nullptr);
    *out = LmVScrollState{0, 100, 100};
    if (!lm)
        return false;
    if (lm->first >= 0) {
        const int32_t bottom = lm->last_full >= lm->first ? lm->last_full : lm->first;
        if (Position(lm, lm->first, true, &out->start) == Fetch::kGone)
            return false;
        if (!RowOk(lm, bottom) || Position(lm, bottom, false, &out->end) == Fetch::kGone)
            return false;
    }
    out->page = std::clamp(out->end - out->start, 1, 100);
    return true;
}

bool lm_vscroll_bar_update(LM lm) {
    XinWindow* bar = lm && LmServicesGet().vscroll_bar ? LmServicesGet().vscroll_bar(lm->owner) : nullptr;
    if (!bar)
        return lm != nullptr;
    LmVScrollState state{};
    if (!lm_vscroll_state(lm, &state))
        return false;
    XinScrollBarDataSet(bar, 1, 0, 100, state.page, state.start);
    return true;
}

namespace {

void InvalidateRow(LM lm, int32_t row) {
    if (row < 0 || lm->first < 0 || row < lm->first || row > lm->last || !(lm->attrib & kLmListVisible))
        return;
    XiRect r{};
    LmInvalidate(lm, *lm_get_rect(lm, kLmRow, row, &r));
}

int32_t RowOfRecord(LM lm, int32_t record) {
    return record ? lm_get_row_of_rec(lm, record) : -1;
}

} // namespace

bool LmRefreshCells(LM lm, int32_t a, int32_t b, int32_t column) {
    b = std::min(b, lm->nbr_rows - 1);
    const bool now = LmPref(29) == 0; // the owner is asked at once, not when the cell is drawn
    for (int32_t row = std::max(a, 0); row <= b; ++row) {
        const bool editing = lm->has_focus && lm->focus_state == kLmFocusLive && lm->focus_row == row;
        for (int32_t c = 0; c < lm->nbr_columns; ++c) {
            if ((column >= 0 && c != column) || (editing && c == lm->focus_column))
                continue; // the editor's text is the cell's
            LmRowRec& r = lm->rows[row];
            if (r.texts && r.texts[c]) {
                XiTreeFree(r.texts[c]);
                r.texts[c] = nullptr;
            }
            if (r.cells)
                r.cells[c] = LmCellLook{r.cells[c].attrib & kLmSelected, 0, 0, 0, 0, 0};
            if (now && r.texts && !LmRequestCell(lm, row, c))
                return false;
        }
    }
    return true;
}

void lm_refresh_row(LM lm, int32_t row) {
    if (!LmRowOk(lm, row) || !LmRefreshCells(lm, row, row, -1))
        return;
    InvalidateRow(lm, row);
}

void lm_set_current_record(LM lm, int32_t record) {
    if (!lm || lm->current_record == record)
        return;
    const int32_t old_row = RowOfRecord(lm, lm->current_record);
    lm->current_record = record;
    if (!lm->frame_current_row)
        return;
    InvalidateRow(lm, old_row);
    InvalidateRow(lm, RowOfRecord(lm, record));
}

int32_t lm_get_current_record(LM lm) {
    return lm ? lm->current_record : 0;
}
