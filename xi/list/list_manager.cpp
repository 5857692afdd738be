/*
 * Keeps the lists themselves: their creation and deletion, their layout in pixels, their columns,
 * and the per-column arrays of each row. lm_create measures the font, lays the list out and
 * registers it among the live lists; lm_create_column then widens the column table and the arrays
 * of the rows already there. Cell text is fetched lazily: lm_get_text finds a null slot,
 * LmRequestCell asks the owner through LmSend, and the answer is stored in the row. The owner's
 * callback may delete the list, so code that sends an event must look at the result before
 * touching the list again. The live-list registry and the service hooks are shared by all lists.
 */
#include "xi/list/list_manager.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <vector>

#include "platform/window/window.h"
#include "xi/base/tree_memory.h"
#include "xi/list/list_record.h"
#include "xin/app.h"
#include "xin/fonts.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_record.h"

namespace {

// Null text gives null, and so does a failed allocation, so the caller cannot tell the two apart.
// The copy becomes a tree child of parent. For "ab", n is 2 and 3 bytes are allocated.
char* Dup(const char* text, void* parent) {
    if (!text)
        return nullptr;
    uint32_t n = 0;
    while (text[n])
        ++n;
    auto* out = static_cast<char*>(XiTreeAlloc(n + 1, parent));
    if (!out)
        return nullptr;
    // The bound is i <= n so that the terminating zero is copied too.
    for (uint32_t i = 0; i <= n; ++i)
        out[i] = text[i];
    return out;
}

// Puts a copy of text in the slot and frees the text it held, after the
// copy: text may be that very text.
void Replace(char*& slot, const char* text, void* parent) {
    char* const old = slot;
    // If the copy fails the slot ends up null although the old text is freed; lm_get_text then
    // asks the owner for such a cell again.
    slot = Dup(text, parent);
    XiTreeFree(old);
}

// Makes room for count + 1 elements, where count is the number held before: with 3 columns,
// passing 3 gives space for 4. The added slot is raw memory that the caller must fill. A null old
// block means a first allocation, and a null result means no room.
template <class T> T* Grow(T* old, int32_t count, void* parent) {
    const uint32_t size = static_cast<uint32_t>(sizeof(T) * static_cast<uint32_t>(count + 1));
    return static_cast<T*>(old ? XiTreeRealloc(old, size) : XiTreeAlloc(size, parent));
}

bool RowOk(const LM lm, int32_t row) {
    return LmRowOk(lm, row);
}

bool ColumnOk(const LM lm, int32_t column) {
    return LmColumnOk(lm, column);
}

// Each hook may be null. LmPref then uses DefaultPref, LmFindList searches the live lists, and
// LmRowBelowRect counts no vertical bar.
LmServices g_services{};

// The preferences the list reads, at their defaults.
intptr_t DefaultPref(int32_t index) {
    switch (index) {
    case 1:
        return 9; // next-field key: tab
    case 15:
        return 2; // cell margin
    case 17:
        return 16; // vertical scroll bar width
    case 18:
        return 16; // horizontal scroll bar height
    case 32:
        return 0x4000012E; // drop-down key: alt + down
    case 26:
        return 0xC0C0C0; // face of buttons and 3-D cells
    case 29:
        return 1; // cells whose data changed are asked for when next drawn
    case 34:
        return 5; // most lines of a cell
    case 36:
        return 333;
    case 37:
        return 334;
    // Index 16, which LmRowBelowRect adds to index 17, has no entry of its own and so contributes
    // 0 by default.
    default:
        return 0;
    }
}

} // namespace

// A null list fails the test as well, so callers that check a row or column first need no separate
// null check.
bool LmRowOk(const LM_RECORD* lm, int32_t row) {
    return lm && row >= 0 && row < lm->nbr_rows;
}

bool LmColumnOk(const LM_RECORD* lm, int32_t column) {
    return lm && column >= 0 && column < lm->nbr_columns;
}

void lm_set_services(const LmServices* services) {
    // The table is copied, so the caller's structure need not outlive the call. Null brings the
    // built-in behaviour back.
    g_services = services ? *services : LmServices{};
}

const LmServices& LmServicesGet() {
    return g_services;
}

intptr_t LmPref(int32_t index) {
    // Once a hook is set it answers for every index; the defaults are not consulted for values it
    // does not know.
    return g_services.pref ? g_services.pref(index) : DefaultPref(index);
}

// The looks of a row are allocated at first use, one per column, so most callers can treat a
// missing array as plain cells. Null comes back for a bad row, a list without columns or a failed
// allocation, and callers have to test for it.
LmCellLook* LmCellLooks(LM lm, int32_t row) {
    if (!LmRowOk(lm, row) || lm->nbr_columns == 0)
        return nullptr;
    LmRowRec& r = lm->rows[row];
    if (!r.cells) {
        r.cells = static_cast<LmCellLook*>(
            XiTreeAlloc(sizeof(LmCellLook) * static_cast<uint32_t>(lm->nbr_columns), lm));
        // The tree block is raw storage, so each look must be given its empty value before anyone
        // reads it.
        if (r.cells)
            std::fill(r.cells, r.cells + lm->nbr_columns, LmCellLook{});
    }
    return r.cells;
}

void LmInvalidate(LM lm, const XiRect& rect) {
    if (lm->window && rect.left < rect.right && rect.top < rect.bottom)
        XinWindowRectInvalidate(lm->window, &rect);
}

int32_t LmColumnLeft(const LM_RECORD* lm, int32_t column) {
    assert(lm != nullptr);
    // Only columns past the fixed ones move with the scroll offset. With left 10, x 60 and an
    // offset of 25, a scrolled column starts at 45 and a fixed one at 70. The column index must be
    // valid; it is not checked here.
    return lm->left + lm->columns[column].x - (column >= lm->fixed_columns ? lm->hscroll_offset : 0);
}

int32_t LmScrollAreaLeft(const LM_RECORD* lm) {
    assert(lm != nullptr);
    // This is the unscrolled start of the first column that can scroll. When all columns are fixed
    // the area is empty and begins at right - 2.
    return lm->left + (lm->fixed_columns < lm->nbr_columns ? lm->columns[lm->fixed_columns].x
                                                           : lm->right - lm->left - 2);
}

namespace {

constexpr int32_t kDefaultMargin = 2;

// Column x from the left (2, then the previous x + width + spacing) and the
// list's right edge from the last column.
void PlaceColumns(LM lm) {
    // With margin 2 the spacing is 5, so widths 50 and 30 give x values 2 and 57, and the right
    // edge is left + 57 + 30 + 4 + 2 = left + 93.
    int32_t x = 2;
    const int32_t spacing = lm_column_spacing(lm);
    for (int32_t i = 0; i < lm->nbr_columns; ++i) {
        lm->columns[i].x = x;
        x += lm->columns[i].width + spacing;
    }
    if (lm->nbr_columns == 0) {
        // Without columns just the 2-pixel borders remain, and the rows rectangle gets zero width.
        lm->right = lm->left + 4;
    } else {
        const LmColumnRec& c = lm->columns[lm->nbr_columns - 1];
        lm->right = lm->left + c.x + c.width + 2 * lm->margin + 2;
    }
    lm->rows_rect.right = lm->right - 2;
    LmHScrollRecalc(lm);
}

// Everything below the heading follows the top, the font and the row count.
void Layout(LM lm, int32_t height) {
    // Each value feeds the next, so the order matters. With font height 13, no minimums and a
    // heading, rows are 17 high at a pitch of 18 and start at top + 20. A height of 200 then gives
    // (200 - 20 - 2) / 18 = 9 visible rows, and without a fixed height the bottom is top + 20 +
    // 162 + 1 = top + 183.
    lm->row_height = std::max<int32_t>(lm->font_height + 4, lm->min_row_height);
    lm->row_pitch = lm->row_height + 1;
    lm->heading_top = lm->top;
    lm->heading_bottom = lm->top + std::max<int32_t>(lm->font_height + 5, lm->min_heading_height);
    lm->rows_top = (lm->no_heading ? lm->top : lm->heading_bottom) + 2;
    // A one-row list ignores the height and any given count. Otherwise a nonzero visible_rows is
    // kept and zero means "work it out from the height", which is why lm_set_rect clears it first.
    if (lm->one_row)
        lm->visible_rows = 1;
    else if (lm->visible_rows == 0)
        lm->visible_rows = std::max(0, (height - (lm->rows_top - lm->top) - 2) / lm->row_pitch);
    if (lm->fixed_height && !lm->one_row)
        lm->bottom = lm->top + height;
    else
        lm->bottom = lm->rows_top + lm->row_pitch * lm->visible_rows + 1;
    // The rectangle's members run top, left, bottom, right. lm->right must already be current:
    // lm_create sets it beforehand and lm_set_rect calls PlaceColumns before Layout.
    lm->rows_rect = XiRect{lm->rows_top, lm->left + 2, lm->bottom - 2, lm->right - 2};
    lm->rows_height = lm->rows_rect.bottom - lm->rows_rect.top;
}

std::vector<LM>& LiveLists() {
    // A static inside the function is built at the first call, so the registry is ready whenever
    // the first list is created.
    static std::vector<LM> lists;
    return lists;
}

} // namespace

const std::vector<LM>& LmLiveLists() {
    return LiveLists();
}

// The pointer is compared and not followed, so the question may be put about a list that has
// already been freed. LmSend relies on this.
bool LmLive(const LM_RECORD* lm) {
    const std::vector<LM>& lists = LiveLists();
    return lm && std::find(lists.begin(), lists.end(), lm) != lists.end();
}

LM LmFindList(LM lm, uint32_t id) {
    if (g_services.find_list)
        return g_services.find_list(lm->owner, id);
    // Without a hook just the lists on the same window are candidates; the earliest created match
    // wins, and that may be lm itself.
    for (LM other : LiveLists()) {
        if (other->window == lm->window && other->list_id == id)
            return other;
    }
    return nullptr;
}

namespace {

// Whether the list shows its last row (or none at all).
bool ShowsEnd(const LM_RECORD* lm) {
    if (lm->first < 0)
        return true;
    // The test uses the last fully shown row, so an end record that is cut off at the bottom does
    // not count as shown.
    return lm->end_reached && lm->last_full >= 0 && lm->rows[lm->last_full].record == lm->end_record;
}

} // namespace

XiRect LmRowDropRect(const LM_RECORD* lm) {
    // A nonzero pix_width limits the visible width, with 4 added for the borders; zero means the
    // list is as wide as its columns.
    XiRect r{lm->top, lm->left, lm->bottom, lm->pix_width ? lm->left + lm->pix_width + 4 : lm->right};
    if (ShowsEnd(lm)) // rows may go after the last one: over the bar under the columns, or just below
        r.bottom += lm->pix_width ? static_cast<int32_t>(LmPref(18)) - 1 : 10;
    return r;
}

XiRect LmRowBelowRect(const LM_RECORD* lm) {
    // When the end is shown, LmRowDropRect already takes in the strip under the columns, so this
    // rectangle is empty and the two do not compete for the same points.
    if (!lm->pix_width || ShowsEnd(lm))
        return XiRect{};
    XiRect r{lm->bottom, lm->left, lm->bottom + static_cast<int32_t>(LmPref(18)) - 1,
             lm->left + lm->pix_width + 4};
    if (g_services.vscroll_bar && g_services.vscroll_bar(lm->owner))
        r.right += static_cast<int32_t>(LmPref(16) + LmPref(17));
    return r;
}

// v is the vertical and h the horizontal coordinate. The right and bottom edges do not belong to
// the rectangle, hidden lists are skipped, and where lists overlap the one created first is
// returned.
LM LmDropListAt(XinWindow* window, int32_t v, int32_t h) {
    for (LM lm : LiveLists()) {
        if (lm->window != window || !(lm->attrib & kLmListVisible))
            continue;
        const XiRect r = LmRowDropRect(lm);
        if (v >= r.top && v < r.bottom && h >= r.left && h < r.right)
            return lm;
    }
    return nullptr;
}

// Finds another window with a live list under a point given in window's coordinates. v and h are
// rewritten, in the found window's coordinates, only when a window is returned; on null they keep
// their values.
XinWindow* LmDragWindowAt(XinWindow* window, int32_t* v, int32_t* h) {
    if (!window)
        return nullptr;
    XinWindow* screen = XinWindowTaskGet();
    XinPoint p{*v, *h};
    XinWindowPointsTranslate(window, screen, &p, 1);
    const std::vector<LM>& lists = LiveLists();
    for (plat::HWND hwnd = plat::WindowFromPoint(plat::POINT{p.horizontal, p.vertical}); hwnd;
         hwnd = plat::GetParent(hwnd)) {
        XinWindow* over = XinWindowFromHwnd(hwnd);
        // Reaching the starting window ends the climb, so a point over it is not credited to one
        // of its parents.
        if (over == window)
            return nullptr;
        // Windows without a list are passed over, so a child control inside a list window still
        // leads up to that window.
        if (!over || std::none_of(lists.begin(), lists.end(), [over](LM l) { return l->window == over; }))
            continue;
        XinWindowPointsTranslate(screen, over, &p, 1);
        *v = p.vertical;
        *h = p.horizontal;
        return over;
    }
    return nullptr;
}

// Delivers an event to the owner and tells whether the list survived it. After false, lm must not
// be read or written. Without a callback the event words stay as the caller set them.
bool LmSend(LM lm, LmEvent* event) {
    event->lm = lm;
    if (lm->callback)
        lm->callback(event);
    return LmLive(lm);
}

LM lm_create(XinWindow* window, const LmDef* def) {
    assert(def != nullptr);
    // The block has no parent, so it is the root under which the columns, texts and row arrays are
    // allocated.
    void* block = XiTreeAlloc(sizeof(LM_RECORD), nullptr);
    if (!block)
        return nullptr;
    // Placement new runs the constructors of members such as the font handle and the vector, which
    // raw tree memory would not get. lm_delete has to run the destructor by hand in return.
    auto* lm = new (block) LM_RECORD{};
    lm->owner = def->owner;
    lm->window = window;
    lm->attrib = def->attrib;
    lm->char_width = def->char_width;
    lm->fixed_columns = def->fixed_columns;
    lm->callback = def->callback;
    lm->font = def->font;
    if (!lm->font.IsSet())
        XiFontGetDefault(lm->font);
    int32_t leading = 0, ascent = 0, descent = 0;
    if (window && lm->font.IsSet() && lm->font->GetXinFont())
        XinWindowFontMap(window, lm->font->GetXinFont()); // metrics come from a mapped font
    if (lm->font.IsSet())
        lm->font->GetMetrics(&leading, &ascent, &descent);
    lm->font_height = leading + ascent + descent;
    // A margin of zero or less is taken as not given and becomes 2.
    lm->margin = def->margin > 0 ? def->margin : kDefaultMargin;
    lm->min_row_height = def->min_row_height;
    lm->min_heading_height = def->min_heading_height;
    lm->no_heading = def->no_heading;
    lm->one_row = def->one_row;
    lm->fixed_height = def->fixed_height;
    lm->no_vertical_rules = def->no_vertical_rules;
    lm->no_horizontal_rules = def->no_horizontal_rules;
    lm->fore_color = def->fore_color;
    // Zero stands for "not given" in this colour, as it does for the fill, heading back and
    // disabled colours. fore_color and line_color are taken over unchanged, zero included.
    lm->back_color = def->back_color ? def->back_color : 0xFFFFFFu;
    // The area without cells is button face unless the definition says otherwise.
    lm->fill_color = def->fill_color ? def->fill_color : XinColorSystemGet(2);
    lm->line_color = def->line_color;
    lm->selected_fore_color = def->selected_fore_color;
    lm->selected_back_color = def->selected_back_color;
    lm->heading_back_color = def->heading_back_color ? def->heading_back_color : 0xC0C0C0u;
    lm->disabled_fore_color = def->disabled_fore_color ? def->disabled_fore_color : 0x808080u;
    // The fallback is the list's own back colour, so back_color has to be settled before this
    // line.
    lm->disabled_back_color = def->disabled_back_color ? def->disabled_back_color : lm->back_color;
    lm->row_frame = def->row_frame;
    lm->row_frame_color = def->row_frame_color;
    lm->frame_focus_column = def->frame_focus_column;
    lm->frame_current_row = def->frame_current_row;
    lm->column_frame_color = def->column_frame_color;
    lm->visible_rows = def->visible_rows;
    lm->top = def->rect.top;
    lm->left = def->rect.left;
    // Layout reads the right edge, so it needs the value of a list without columns before any
    // column exists.
    lm->right = lm->left + 4;
    // Here -1 means no row is shown; ShowsEnd, lm_hit_test and lm_set_rect test for a negative
    // first before using the rows.
    lm->first = lm->last = lm->last_full = -1;
    lm->single_select = def->single_select;
    lm->single_column_select = def->single_column_select;
    lm->range_select = def->range_select;
    lm->drag_rows = def->drag_rows;
    lm->button_focus_cell_only = def->button_focus_cell_only;
    lm->drop_scroll = def->drop_scroll;
    lm->resize_pending = def->resize_pending;
    lm->ole_drag = def->ole_drag;
    lm->move_columns = def->move_columns;
    lm->resize_columns = def->resize_columns;
    lm->drop_columns_out = def->drop_columns_out;
    lm->search_column_id = def->search_column_id;
    lm->pix_width = std::max(0, def->pix_width);
    lm->list_id = def->list_id;
    lm->sync_list_id = def->sync_list_id;
    lm->selection_kind = lm->range_select ? kLmKindNone : kLmKindPlain;
    lm->anchor_column = -1;
    lm->first_hscroll_column = lm->fixed_columns;
    lm->last_hscroll_column = -1;
    lm->hscroll_scale = 1;
    // Layout depends on the font height, the minimum heights, visible_rows and the top, left and
    // right edges, so it comes after all of them are set.
    Layout(lm, def->rect.bottom - def->rect.top);
    // From here on LmSend reports the list as live; before this it would say the list is gone.
    LiveLists().push_back(lm);
    return lm;
}

void lm_delete(LM lm) {
    if (!lm)
        return;
    std::vector<LM>& lists = LiveLists();
    // The list leaves the registry before anything else is torn down, so lookups made during the
    // clean-up no longer find it and LmSend would report it gone.
    lists.erase(std::remove(lists.begin(), lists.end(), lm), lists.end());
    // The owner hears nothing more: a list that goes has no rows to give back.
    LmFocusDestroy(lm);
    // Tips are released while the row array and its count can still be read; the list block itself
    // goes last.
    for (int32_t r = 0; r < lm->nbr_rows; ++r)
        LmRowTipsFree(lm, r);
    lm->~LM_RECORD();
    XiTreeFree(lm);
}

void lm_get_metrics(LM lm, LmMetrics* out) {
    assert(out != nullptr);
    *out = LmMetrics{};
    if (!lm)
        return;
    out->font_height = lm->font_height;
    out->row_height = lm->row_height;
    out->row_pitch = lm->row_pitch;
    out->heading_top = lm->heading_top;
    out->heading_bottom = lm->heading_bottom;
    out->rows_top = lm->rows_top;
    out->visible_rows = lm->visible_rows;
    out->rows_height = lm->rows_height;
    out->rect = XiRect{lm->top, lm->left, lm->bottom, lm->right};
    out->rows_rect = lm->rows_rect;
}

// The distance added to a column's width to reach the next one: a margin on both sides plus one
// pixel, so margin 2 gives 5. A null list gets the default margin.
int32_t lm_column_spacing(LM lm) {
    return 2 * (lm ? lm->margin : kDefaultMargin) + 1;
}

void* lm_owner(LM lm) {
    return lm ? lm->owner : nullptr;
}

// Inserts a column before index, which is clamped, so a large index appends and a negative one
// inserts at the front. The column table grows first; if that fails nothing has changed. The
// arrays of existing rows are then shifted the same way, so each cell stays under its own column.
void lm_create_column(LM lm, int32_t index, uint32_t attrib, int32_t width, const char* heading) {
    if (!lm)
        return;
    LmColumnRec* grown = Grow(lm->columns, lm->nbr_columns, lm);
    if (!grown)
        return;
    lm->columns = grown;
    index = std::clamp(index, 0, lm->nbr_columns);
    // Moving from the end downwards keeps each entry from being overwritten before it has been
    // copied.
    for (int32_t i = lm->nbr_columns; i > index; --i)
        lm->columns[i] = lm->columns[i - 1];
    lm->columns[index] =
        LmColumnRec{attrib, width, 0, Dup(heading, lm), 0, 0, 0, 0, {}, nullptr, 0, 0, {}, 0};
    ++lm->nbr_columns;
    // An anchor of -1 stays as it is, since the clamped index is at least 0. An anchor at or right
    // of the new column moves along with its column.
    if (lm->anchor_column >= index)
        ++lm->anchor_column;
    if (lm->has_focus && lm->focus_column >= index)
        ++lm->focus_column;
    // A column placed left of the scrolled view keeps the view where it was; the
    // fixed count stays as the definition gave it.
    if (index >= lm->fixed_columns && index < lm->first_hscroll_column)
        ++lm->first_hscroll_column;
    lm->first_hscroll_column = std::max(lm->first_hscroll_column, lm->fixed_columns);
    PlaceColumns(lm);
    for (int32_t r = 0; r < lm->nbr_rows; ++r) {
        LmRowRec& row = lm->rows[r];
        // nbr_columns already counts the new column, so the old length is nbr_columns - 1: going
        // from 3 to 4 passes 3 and gets 4 slots.
        char** texts = Grow(row.texts, lm->nbr_columns - 1, lm);
        if (!texts)
            continue;
        for (int32_t i = lm->nbr_columns - 1; i > index; --i)
            texts[i] = texts[i - 1];
        // A null slot makes lm_get_text ask the owner for the new cell when it is first read.
        texts[index] = nullptr;
        row.texts = texts;
        if (row.cells) {
            LmCellLook* cells = Grow(row.cells, lm->nbr_columns - 1, lm);
            if (cells) {
                for (int32_t i = lm->nbr_columns - 1; i > index; --i)
                    cells[i] = cells[i - 1];
                cells[index] = LmCellLook{};
            }
            // Without room the row loses its looks, and LmCellLooks can make blank ones later.
            row.cells = cells;
        }
        if (row.extras) {
            if (LmCellExtra* tips = Grow(row.extras, lm->nbr_columns - 1, lm)) {
                for (int32_t i = lm->nbr_columns - 1; i > index; --i)
                    tips[i] = tips[i - 1];
                tips[index] = LmCellExtra{};
                row.extras = tips;
            } else {
                // No room: the row's tips go rather than stand under the wrong columns.
                const int32_t columns = lm->nbr_columns;
                // The tip array still has the old length, so the count is set back during the call
                // and restored right after it.
                lm->nbr_columns = columns - 1;
                LmRowTipsFree(lm, r);
                lm->nbr_columns = columns;
            }
        }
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

// Returns 1 in each case, a bad index included, so the result says nothing about success. The
// arrays are closed up in place and not made smaller.
int16_t lm_delete_column(LM lm, int32_t index) {
    if (!ColumnOk(lm, index))
        return 1;
    for (int32_t i = index; i + 1 < lm->nbr_columns; ++i)
        lm->columns[i] = lm->columns[i + 1];
    for (int32_t r = 0; r < lm->nbr_rows; ++r) {
        LmRowRec& row = lm->rows[r];
        // The tip has to go before the entries move down, as the shift would overwrite the only
        // reference to it, and while index still counts as a valid column.
        LmCellTipDrop(lm, r, index);
        for (int32_t i = index; row.extras && i + 1 < lm->nbr_columns; ++i)
            row.extras[i] = row.extras[i + 1];
        for (int32_t i = index; i + 1 < lm->nbr_columns; ++i) {
            row.texts[i] = row.texts[i + 1];
            if (row.cell_words)
                row.cell_words[i] = row.cell_words[i + 1];
            if (row.cells)
                row.cells[i] = row.cells[i + 1];
        }
    }
    --lm->nbr_columns;
    if (index < lm->fixed_columns)
        --lm->fixed_columns;
    // Fixed columns were adjusted just above, and the scroll position must not fall below them.
    // With 2 fixed and first 5, deleting column 3 makes it 4, so the same column stays first in
    // view.
    if (index < lm->first_hscroll_column && lm->first_hscroll_column > lm->fixed_columns)
        --lm->first_hscroll_column;
    if (lm->anchor_column == index)
        lm->anchor_column = -1;
    else if (lm->anchor_column > index)
        --lm->anchor_column;
    if (lm->has_focus && lm->focus_column > index)
        --lm->focus_column;
    // If the focus column was the last one and was deleted, the focus moves to the new last
    // column, or to 0 when none is left.
    lm->focus_column = std::min(lm->focus_column, std::max(lm->nbr_columns - 1, 0));
    PlaceColumns(lm);
    // A view scrolled past the new end goes back so that the last page is full.
    const int32_t start = lm_page_start(lm, lm->nbr_columns);
    if (lm->first_hscroll_column >= lm->nbr_columns || (lm->pix_width && start < lm->first_hscroll_column)) {
        lm->first_hscroll_column = std::max(lm->fixed_columns, std::min(start, lm->nbr_columns - 1));
        LmHScrollRecalc(lm);
    }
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

// A linear search through the rows the list holds. The first match wins; -1 means not found or no
// list.
int32_t lm_get_row_of_rec(LM lm, int32_t record) {
    for (int32_t r = 0; lm && r < lm->nbr_rows; ++r) {
        if (lm->rows[r].record == record)
            return r;
    }
    return -1;
}

uint32_t lm_get_attrib(LM lm, int32_t part, int32_t index, int32_t index2) {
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
        // A valid cell without looks reads as 0. A cell outside the list raises an error, whereas
        // a bad row or column in the cases above returns 0 quietly.
        if (RowOk(lm, index) && ColumnOk(lm, index2))
            return lm->rows[index].cells ? lm->rows[index].cells[index2].attrib : 0;
        XinError(kLmErrAttribPart, 1, 0);
        return 0;
    default:
        XinError(kLmErrAttribPart, 1, 0);
        return 0;
    }
}

// Gives window coordinates. For a null list, a bad index or another part, out is left untouched,
// so the caller should give it a value beforehand.
XiRect* lm_get_rect(LM lm, int32_t part, int32_t index, XiRect* out) {
    assert(out != nullptr);
    if (!lm)
        return out;
    const XiRect list{lm->top, lm->left, lm->bottom, lm->right};
    switch (part) {
    case kLmList:
        *out = list;
        break;
    case kLmRow:
        if (!RowOk(lm, index))
            break;
        // Row tops are stored relative to the rows area, so its top is added here.
        out->top = lm->rows_rect.top + lm->rows[index].top;
        out->bottom = out->top + lm->rows[index].height;
        out->left = list.left;
        out->right = list.right;
        break;
    case kLmColumn:
    case kLmHeading: {
        if (!ColumnOk(lm, index))
            break;
        const LmColumnRec& c = lm->columns[index];
        out->left = LmColumnLeft(lm, index);
        // The width covers the text plus both margins, and one more pixel when no vertical rules
        // are drawn: width 50 and margin 2 give 54, or 55 without rules.
        out->right = out->left + c.width + 2 * lm->margin + (lm->no_vertical_rules ? 1 : 0);
        out->top = list.top;
        out->bottom = part == kLmColumn ? list.bottom : lm->heading_bottom;
        break;
    }
    default:
        break;
    }
    return out;
}

XiRect* lm_get_list_rect(LM lm, XiRect* out) {
    assert(out != nullptr);
    if (!lm)
        return out;
    *out = XiRect{lm->top, lm->left, lm->bottom, lm->pix_width ? lm->left + lm->pix_width + 4 : lm->right};
    return out;
}

int32_t lm_get_pix_width(LM lm) {
    return lm ? lm->pix_width : 0;
}

XiRect* lm_get_row_rect(XiRect* out, LM lm, int32_t row) {
    assert(out != nullptr);
    if (!RowOk(lm, row))
        return out;
    // Unlike lm_get_rect, top and bottom stay relative to the rows area, while left and right are
    // in window coordinates.
    out->top = lm->rows[row].top;
    out->bottom = out->top + lm->rows[row].height;
    out->left = lm->left + 2;
    out->right = lm->right - 2;
    return out;
}

// Without window the rectangle is relative to the list's left edge and the top of the rows area.
// For x 57, width 50, margin 2, row top 18 and height 17 it is 57 to 111 across and 18 to 34 down;
// inner shrinks that to 59 to 109 and 19 to 33. A bad row still gives the horizontal extent, but a
// bad column leaves out untouched.
XiRect* lm_get_cell_rect(XiRect* out, LM lm, int32_t row, int32_t column, bool inner, bool window) {
    assert(out != nullptr);
    if (!ColumnOk(lm, column))
        return out;
    const bool row_ok = RowOk(lm, row);
    out->top = row_ok ? lm->rows[row].top : 0;
    out->bottom = row_ok ? lm->rows[row].top + lm->rows[row].height - 1 : 0;
    const LmColumnRec& c = lm->columns[column];
    out->left = c.x;
    out->right = c.x + c.width + 2 * lm->margin;
    if (inner) {
        out->left += lm->margin;
        out->right -= lm->margin;
        out->top += 1;
        out->bottom -= 1;
    }
    if (window) {
        out->left += lm->left;
        out->right += lm->left;
        // Fixed columns stay in place, so the scroll offset applies to the others alone.
        if (column >= lm->fixed_columns) {
            out->left -= lm->hscroll_offset;
            out->right -= lm->hscroll_offset;
        }
        out->top += lm->rows_rect.top;
        out->bottom += lm->rows_rect.top;
    }
    return out;
}

namespace {

// The column whose text area (x + margin .. x + margin + width) holds the
// window h; -1 in the spacing or beyond the columns.
int32_t ColumnAt(const LM_RECORD* lm, int32_t h) {
    // Fixed columns have the lowest indexes and are tried first, so a point over one is theirs
    // even when a scrolled column has moved underneath.
    for (int32_t i = 0; i < lm->nbr_columns; ++i) {
        const LmColumnRec& c = lm->columns[i];
        const int32_t left = lm->left + c.x + lm->margin - (i >= lm->fixed_columns ? lm->hscroll_offset : 0);
        if (h >= left && h < left + c.width)
            return i;
    }
    return -1;
}

} // namespace

// Returns 1 for a heading or cell, kLmHitButton for a cell's button and 0 otherwise. Zero does not
// mean that row and column are empty: a partly shown row, or a point in the spacing between
// columns, still fills in what was found.
int32_t lm_hit_test(LM lm, int32_t v, int32_t h, int32_t* row, int32_t* column, bool* cut_row) {
    assert(row != nullptr && column != nullptr);
    *row = -1;
    *column = -1;
    if (cut_row)
        *cut_row = false;
    if (!lm || h < 0)
        return 0;
    // A hit in the heading sets the column and leaves the row at -1, which is how the caller tells
    // it from a cell.
    if (v > lm->heading_top && v < lm->rows_top && !lm->no_heading) {
        *column = ColumnAt(lm, h);
        return *column >= 0 ? 1 : 0;
    }
    if (v < lm->rows_top || lm->first < 0)
        return 0;
    const int32_t dv = v - lm->rows_rect.top;
    int32_t found = -1;
    for (int32_t r = lm->first; r <= lm->last; ++r) {
        // Both ends belong to the row, so a boundary point is the upper row's.
        if (lm->rows[r].top <= dv && dv <= lm->rows[r].top + lm->rows[r].height) {
            found = r;
            break;
        }
    }
    if (found < 0)
        return 0;
    const int32_t col = ColumnAt(lm, h);
    *row = found;
    *column = col;
    // A row past the last full one is reported but not counted as a hit. cut_row is set just for
    // the last shown row, above the bottom of the rows area and over a column's text.
    if (found > lm->last_full) {
        if (cut_row && found == lm->last && v < lm->rows_rect.bottom && col >= 0)
            *cut_row = true;
        return 0;
    }
    if (col < 0)
        return 0;
    if (const uint32_t kind = lm_cell_button(lm, found, col)) {
        const XiRect b = LmCellButtonRect(lm, found, col, kind);
        if (v >= b.top && v < b.bottom && h >= b.left && h < b.right)
            return kLmHitButton;
    }
    return 1;
}

uint32_t lm_cell_button(LM lm, int32_t row, int32_t column) {
    if (!RowOk(lm, row) || !ColumnOk(lm, column) || !lm->rows[row].cells)
        return 0;
    const LmCellLook& look = lm->rows[row].cells[column];
    // Kind 3 ignores the focus condition. For the others the focus row is enough, unless
    // button_focus_cell_only also demands the focus column.
    if (look.focus_only && look.button != 3) {
        const bool here = lm->has_focus && lm->focus_row == row &&
                          (!lm->button_focus_cell_only || lm->focus_column == column);
        if (!here)
            return 0; // shown, and pressed, only with the focus
    }
    return look.button;
}

XiRect LmCellButtonRect(const LM_RECORD* lm, int32_t row, int32_t column, uint32_t kind) {
    XiRect r{};
    // The cast is harmless because lm_get_cell_rect only reads the list.
    lm_get_cell_rect(&r, const_cast<LM>(lm), row, column, false, true);
    r = XiRect{r.top - 1, r.left - 1, r.bottom + 1, r.right + 1};
    const int32_t in = lm->frame_focus_column ? 2 : 0;
    // Kind 1 sits at the left and kind 2 at the right, as wide as the row pitch but not beyond the
    // cell; other kinds take the whole cell. For a cell from 57 to 111 grown to 56 to 112 and a
    // pitch of 18, kind 2 covers 94 to 112, or 92 to 110 with a framed focus column.
    if (kind == 1) {
        r.left += in;
        r.right = std::min(r.right, r.left + lm->row_pitch);
    } else if (kind == 2) {
        r.right -= in;
        r.left = std::max(r.left, r.right - lm->row_pitch);
    }
    return r;
}

void lm_set_rect(LM lm, const XiRect* rect) {
    assert(rect != nullptr);
    if (!lm)
        return;
    lm->top = rect->top;
    lm->left = rect->left;
    lm->visible_rows = 0; // the new height decides
    // Columns come first because Layout builds the rows rectangle from the right edge computed
    // here.
    PlaceColumns(lm);
    Layout(lm, rect->bottom - rect->top);
    if (lm->first >= 0 && (!LmFill(lm, lm->first, lm->last, LmFillMode::kBoth) || !LmTrim(lm)))
        return; // the list went away
    LmHeadingsMoved(lm);
}

// Turns a font into the number stored in a cell's look: its position in cell_fonts plus 1, with 0
// for no font of its own. Fonts are appended and not reordered here, so numbers already stored in
// looks stay valid. A font met for the first time is also mapped to the window.
uint32_t LmHeldFontIndex(LM lm, const XiFontHandle& font) {
    if (font.IsEmpty())
        return 0;
    for (size_t i = 0; i < lm->cell_fonts.size(); ++i) {
        if (lm->cell_fonts[i].SameObject(font))
            return static_cast<uint32_t>(i + 1);
    }
    if (lm->window && font->GetXinFont())
        XinWindowFontMap(lm->window, font->GetXinFont());
    lm->cell_fonts.push_back(font);
    return static_cast<uint32_t>(lm->cell_fonts.size());
}

// Asks the owner for one cell and stores the answer. The event goes out with the cell's present
// attribute, tip and picture, so whatever the owner leaves alone is kept. The result says only
// whether the list is still live; the row may be gone although it is true, so callers must check
// the row again. Row and column must be valid on entry.
bool LmRequestCell(LM lm, int32_t row, int32_t column) {
    char buffer[kLmCellRequestSize];
    // An owner that writes nothing thus leaves an empty text and not a null one, and the cell is
    // not asked for again at the next read.
    buffer[0] = 0;
    LmEvent e{};
    e.type = kLmEvCellRequest;
    e.row = row;
    e.column = column;
    e.words[kLmWordTarget] = static_cast<uint32_t>(lm->rows[row].record);
    e.words[kLmWordText] = reinterpret_cast<uintptr_t>(buffer);
    e.words[kLmWordTextSize] = kLmCellRequestSize;
    const LmCellLook* before = lm->rows[row].cells;
    e.words[kLmWordAttrib] = before ? before[column].attrib : 0;
    XiFontHandle font;
    e.words[kLmWordFont] = reinterpret_cast<uintptr_t>(&font);
    // The present tip pointer is remembered so that a changed pointer afterwards shows the owner
    // supplied a new text.
    char* kept_tip = const_cast<char*>(lm_get_cell_tip(lm, row, column));
    e.words[kLmWordTip] = reinterpret_cast<uintptr_t>(kept_tip);
    e.words[kLmWordPicture] = reinterpret_cast<uintptr_t>(LmCellPicture(lm, row, column));
    const bool live = LmSend(lm, &e);
    auto* tip = reinterpret_cast<char*>(e.words[kLmWordTip]);
    const auto* picture = reinterpret_cast<const void*>(e.words[kLmWordPicture]);
    // The owner may have dropped the list, rows or columns meanwhile: a
    // new tip text then has no cell to go to.
    if (!live || !RowOk(lm, row) || !ColumnOk(lm, column)) {
        // A new tip was handed over and has no taker, so it is freed here. The kept one belonged
        // to the list and may have gone with the cell, so it must not be freed again.
        if (tip != kept_tip)
            XinMemoryFree(tip);
        return live;
    }
    buffer[kLmCellRequestSize - 1] = 0; // whatever the owner wrote, the text ends in the buffer
    LmCellTipTake(lm, row, column, tip);
    LmCellPictureTake(lm, row, column, picture);
    if (lm->rows[row].texts)
        Replace(lm->rows[row].texts[column], buffer, lm);
    // The focus flag is split off before the range test; otherwise a flagged button would exceed 3
    // and be stored as no button.
    const uintptr_t button = e.words[kLmWordButton] & ~kLmButtonFocusOnly;
    const LmCellLook look{static_cast<uint32_t>(e.words[kLmWordAttrib]),
                          static_cast<uint32_t>(e.words[kLmWordColor]),
                          static_cast<uint32_t>(e.words[kLmWordBackColor]),
                          button <= 3 ? static_cast<uint32_t>(button) : 0,
                          LmHeldFontIndex(lm, font),
                          (e.words[kLmWordButton] & kLmButtonFocusOnly) ? 1u : 0u};
    // A cell the owner says nothing special of needs no look of its own.
    if (look.attrib || look.fore_color || look.back_color || look.button || look.font ||
        lm->rows[row].cells) {
        if (LmCellLook* cells = LmCellLooks(lm, row))
            cells[column] = look;
    }
    return true;
}

// With a buffer the text is copied and cut to fit; without one the list's own text is returned,
// which lasts until that text is replaced or the list goes. Null also comes back, with the buffer
// unwritten, when the list was deleted during the request.
const char* lm_get_text(LM lm, char* buffer, int32_t size, int32_t row, int32_t column, int16_t) {
    const char* text = nullptr;
    if (ColumnOk(lm, column) && row == kLmHeadingRow) {
        text = lm->columns[column].heading;
    } else if (ColumnOk(lm, column) && RowOk(lm, row) && lm->rows[row].texts) {
        if (!lm->rows[row].texts[column] && !LmRequestCell(lm, row, column))
            return nullptr;
        // The callback may have removed the row while the list survived, so the row is tested
        // again before its texts are read.
        text = RowOk(lm, row) && lm->rows[row].texts ? lm->rows[row].texts[column] : nullptr;
    } else {
        XinError(kLmErrTextCell, 0, 0);
    }
    if (buffer && size > 0) {
        int32_t i = 0;
        // One byte is kept for the terminator: size 4 turns "Hello" into "Hel". A null text gives
        // an empty string.
        for (; text && text[i] && i < size - 1; ++i)
            buffer[i] = text[i];
        buffer[i] = '\0';
        return buffer;
    }
    return text;
}

// For a heading, null text leaves a null heading. Nothing is invalidated here directly, and rows
// are measured again just for columns that wrap.
void lm_set_text(LM lm, const char* text, int32_t row, int32_t column, int16_t) {
    if (!ColumnOk(lm, column))
        return;
    if (row == kLmHeadingRow) {
        Replace(lm->columns[column].heading, text, lm);
        return;
    }
    // A cell given no text holds an empty one: null stands for "ask the owner".
    if (RowOk(lm, row) && lm->rows[row].texts)
        Replace(lm->rows[row].texts[column], text ? text : "", lm);
    // A wrapped cell's new text may need more lines or fewer.
    if (RowOk(lm, row) && lm->columns[column].settings.multi_line)
        (void)LmRemeasureRows(lm, row);
}

void lm_set_column_width(LM lm, int32_t column, int32_t pixels) {
    if (!ColumnOk(lm, column))
        return;
    const LmColumnRec& c = lm->columns[column];
    // A limit of zero or less means no limit. The minimum is tested first, so it wins if the two
    // contradict each other.
    if (c.min_width > 0 && pixels < c.min_width)
        pixels = c.min_width;
    else if (c.max_width > 0 && pixels > c.max_width)
        pixels = c.max_width;
    lm->columns[column].width = pixels;
    // The columns to the right start at new positions, and the list's right edge moves too.
    PlaceColumns(lm);
    LmHeadingsMoved(lm);
    if (lm->columns[column].settings.multi_line)
        (void)LmRemeasureRows(lm, -1);
}

int32_t lm_get_column_width(LM lm, int32_t column) {
    return ColumnOk(lm, column) ? lm->columns[column].width : 0;
}

void lm_set_fixed_columns(LM lm, int32_t count) {
    if (!lm)
        return;
    count = std::clamp(count, 0, lm->nbr_columns);
    const int32_t old = lm->fixed_columns;
    // The owner hears of every column that leaves or joins the fixed zone; its answers are not read.
    for (int32_t c = old - 1; c >= count; --c) {
        LmEvent e{};
        e.type = kLmEvColumnMove;
        e.row = -1;
        e.column = c;
        e.words[kLmWordToColumn] = static_cast<uint32_t>(c);
        if (!LmSend(lm, &e))
            return;
    }
    for (int32_t c = old; c < count; ++c) {
        LmEvent e{};
        e.type = kLmEvColumnMove;
        e.row = -1;
        e.column = c;
        e.words[kLmWordToColumn] = static_cast<uint32_t>(c);
        e.words[kLmWordJoinsFixed] = 1;
        if (!LmSend(lm, &e))
            return;
    }
    lm->fixed_columns = count;
    // Horizontal scrolling starts again at the first column that is not fixed. The scroll event
    // below is sent even when the count did not change.
    lm->first_hscroll_column = count;
    LmHScrollRecalc(lm);
    if (lm->attrib & kLmListVisible)
        LmInvalidate(lm, XiRect{lm->top, lm->left, lm->bottom, lm->right});
    LmEvent e{};
    e.type = kLmEvHScroll;
    e.row = -1;
    e.column = -1;
    e.words[kLmWordFirstColumn] = static_cast<uint32_t>(count);
    e.words[kLmWordJoinsFixed] = 1;
    // The last step here: nothing after it touches a list gone meanwhile.
    (void)LmSend(lm, &e);
}

int32_t lm_get_fixed_columns(LM lm) {
    return lm ? lm->fixed_columns : 0;
}

void lm_focus_cell_get(LM lm, int32_t* row, int32_t* column) {
    // Without a list both come back as 0, the same as for the first cell. Whether the list has the
    // focus at all is not reported here.
    assert(row != nullptr && column != nullptr);
    *row = lm ? lm->focus_row : 0;
    *column = lm ? lm->focus_column : 0;
}

const LmScrollRequest* lm_last_scroll(LM lm) {
    // This points into the list itself, so it must not be used once the list is deleted.
    return lm ? &lm->last_scroll : nullptr;
}

void lm_rows_reset(LM lm) {
    for (int32_t r = 0; lm && r < lm->nbr_rows; ++r)
        lm->rows[r].attrib &= ~kLmRowPending;
}

void lm_set_search_option(LM lm, uint16_t option) {
    if (lm)
        lm->search_by_list = option;
}

uint16_t lm_get_search_option(LM lm) {
    return lm ? lm->search_by_list : 0;
}

void lm_search(LM lm, const char* text) {
    lm_search_text_set(lm, text);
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

// Tells whether the stored value changed; a bad index or a failed allocation also gives false.
// Cell words are allocated at the first write and start at 0, so a first write of 0 reports no
// change.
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

void lm_set_row_color(LM lm, int32_t row, uint32_t color) {
    // An unchanged colour returns early and causes no redraw.
    if (!RowOk(lm, row) || lm->rows[row].color == color)
        return;
    lm->rows[row].color = color;
    XiRect rect{};
    lm_get_rect(lm, kLmRow, row, &rect);
    LmInvalidate(lm, rect);
}

uint32_t lm_get_row_color(LM lm, int32_t row) {
    return RowOk(lm, row) ? lm->rows[row].color : 0;
}

uintptr_t lm_get_row_cell_word(LM lm, int32_t part, int32_t row, int32_t column) {
    if (!RowOk(lm, row))
        return 0;
    const LmRowRec& r = lm->rows[row];
    if (part == kLmRow)
        return r.word;
    // A row without cell words reads as 0, the value a new array would hold, so reading needs no
    // allocation.
    return part == kLmCell && ColumnOk(lm, column) && r.cell_words ? r.cell_words[column] : 0;
}
