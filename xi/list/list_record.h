#pragma once

// The list manager's own record and the steps its files share; only the
// files of xi/list include this.

#include <vector>

#include "xi/list/list_manager.h"

struct LmColumnRec {
    uint32_t attrib;
    int32_t width; // pixel width of the text area, without the spacing
    int32_t x;     // left of the column from the list's left edge
    char* heading;
    int32_t id;                   // the column object's id (type-ahead finds its column by it)
    int32_t min_width, max_width; // pixels; 0 = no limit
    uint16_t heading_pressed;
    uint16_t look[kLmLookCount]; // 3-D looks: sunken, raised heading; sunken, raised cells
    const void* picture;         // the heading's picture, kept by the layer above; null none
    uint32_t picture_placement;  // 0 alone, 1 left of the text, 2 right of it, 3 under it
    uint32_t icon_placement;     // the cells' icons: 0 filling the cell, 1 left of the text, 2 right of it
    LmColumnSettings settings;
    uint32_t font; // its own font: index + 1 into the list's cell_fonts, 0 none
};

// What the owner said of a cell in its last cell request, and its selection.
struct LmCellLook {
    uint32_t attrib;
    uint32_t fore_color, back_color; // 0: not set
    uint32_t button;                 // 0 none, 1 left, 2 right, 3 the whole cell is a button
    uint32_t font;                   // the cell's own font: index + 1 into the list's cell_fonts, 0 none
    uint32_t focus_only;             // a left or right button shows only with the focus (lm_cell_button)
};

// What a cell keeps beside its look: the owner's tool-tip text (the list's
// from the cell request on; freed with XinMemoryFree), the id of its native
// tip (0 while none is registered), and its icon, a picture of the layer
// above that the cell holds one count of (LmServices::picture_hold).
struct LmCellExtra {
    char* text;
    uint32_t id;
    const void* picture;
};

struct LmRowRec {
    int32_t record;
    uint32_t attrib;
    uint32_t color;
    int32_t top;    // in the rows area; -1 until laid out
    int32_t height; // -1 until computed
    int32_t locks;  // reasons to stay cached: shown, ...
    char** texts;   // one per column, null when none
    uintptr_t word;
    int32_t drop_position; // of a drop mark (attribute 0x40000): 0 above, 1 below, 2 on the row
    uintptr_t* cell_words; // one per column, made on first use
    LmCellLook* cells;     // one per column, made on first use
    LmCellExtra* extras;   // one per column, made when the first tip or icon comes
};

// A block of cells by row and column index, both ends inclusive.
struct LmArea {
    int32_t top, left, bottom, right;
};
constexpr int32_t kLmAreaAll = 0x7FFFFFFF; // to the last row or column

struct LM_RECORD {
    void* owner;
    XinWindow* window;
    uint32_t attrib;
    int32_t char_width;
    int32_t fixed_columns;
    LmCallback callback;
    XiFontHandle font;
    int32_t margin;
    int32_t font_height;
    int16_t min_row_height, min_heading_height;
    uint16_t no_heading, one_row, fixed_height, no_vertical_rules, no_horizontal_rules;
    uint32_t fore_color, back_color, fill_color, line_color;
    uint32_t selected_fore_color, selected_back_color, heading_back_color;
    uint32_t disabled_fore_color, disabled_back_color;
    uint16_t row_frame, frame_focus_column, frame_current_row;
    int32_t current_record; // the row framed by frame_current_row, 0 none
    uint32_t row_frame_color, column_frame_color;
    // Geometry in window pixels.
    int32_t top, left, bottom, right;
    int32_t row_height, row_pitch;
    int32_t heading_top, heading_bottom, rows_top;
    int32_t visible_rows;
    XiRect rows_rect;
    int32_t rows_height; // rows_rect bottom - top: the height the row window fills
    int32_t hscroll_offset;
    // Columns.
    int32_t nbr_columns;
    LmColumnRec* columns;
    // The row cache, in the owner's order, and the row window over it.
    int32_t nbr_rows;
    LmRowRec* rows;
    int32_t first, last, last_full; // -1 each when no row is shown
    uint16_t end_reached;
    int32_t end_record;
    int32_t focus_row, focus_column;
    LmScrollRequest last_scroll;
    char* search_text; // 100 bytes, made on first search
    uint16_t mouse_down;
    // Settings of the definition.
    uint16_t single_select, single_column_select, range_select;
    uint16_t button_focus_cell_only; // focus-only buttons need the focus in their very cell, not just the row
    uint16_t drag_rows, drop_scroll, ole_drag, move_columns, resize_columns, drop_columns_out;
    uint16_t resize_pending; // the next scroll fits the list and its window to the shown rows
    int32_t search_column_id;
    uint16_t search_by_list;
    int32_t pix_width;
    // Areas of cells to draw again after the event (row and column indices,
    // bottom and right inclusive), in tree memory under the list; null none.
    LmArea* pending_rects;
    int32_t pending_rect_count;
    // Selection.
    uint32_t selection_kind; // 0 plain, 1 none, 2 cells, 3 rows, 4 columns
    int32_t anchor_record;   // 0 none; its row carries a lock
    int32_t anchor_column;   // -1 none
    // The mouse gesture that runs (one at a time) and its points, in window pixels.
    int32_t down_v, down_h, last_down_row;
    uint16_t drag_candidate;
    int32_t down_record, drag_row_height;
    uint16_t click_deferred, deferred_double;
    int32_t deferred_row, deferred_column;
    uint16_t row_toggle_pending, column_click_pending, column_select_active;
    int32_t drag_column;
    uint16_t column_move_active, column_resize_active;
    int32_t resize_column;
    uint16_t range_drag_active;
    int32_t range_anchor_record, range_anchor_column, range_current_record, range_current_column;
    uint16_t row_track_active, row_drag_active;
    // A cell button held by the mouse (drawn pressed while the pointer is on it).
    uint16_t cell_button_active, cell_button_down;
    int32_t cell_button_row, cell_button_column;
    uint16_t drag_in_scroll_area;
    int32_t drag_h, drag_v, drag_start_h, drag_start_v;
    XinWindow* drag_window; // the window a row drag's outline is in (it has the mouse); null: the list's
    int32_t drag_target;
    uint16_t drag_target_keep, drag_target_valid, drag_outline_shown;
    // Horizontal scrolling of the columns right of the fixed ones.
    int32_t first_hscroll_column, last_hscroll_column;
    int32_t hscroll_scale;          // 1, or 4 when the scrollable width exceeds 32,000 pixels
    uint32_t list_id, sync_list_id; // a partner whose vertical scrolling follows this list's
    uint16_t synchronising;
    int32_t drop_record;          // the row marked as the target of an outside drag, 0 none
    uint16_t has_focus;           // a cell of this list holds the interface's focus
    uint16_t mouse_focus_pending; // a mouse-down is moving the focus into a cell
    uint16_t edit_drag_active;    // the mouse went down in the editor: moves and the up follow it
    // The focus cell's editor and the saved state of a parked focus.
    XI_TEXT* editor;
    int32_t focus_state;
    int32_t parked_record;
    char* saved_text;
    int32_t saved_start, saved_end, saved_anchor, saved_first_line;
    // A multi-line editor that only breaks cell texts into lines, for the
    // heights and the painting of wrapped columns; made on first use.
    XI_TEXT* wrapper;
    // The fonts cells were given by their owner, each held once, in the order first given.
    std::vector<XiFontHandle> cell_fonts;
};

// What the list asks of the layer above it; see lm_set_services.
const LmServices& LmServicesGet();
// A preference of the interface layer (its default without one).
intptr_t LmPref(int32_t index);
// The first column with the selection bit, 0 when none.
int32_t LmFirstSelectionColumn(const LM_RECORD* lm);
bool LmRowOk(const LM_RECORD* lm, int32_t row);
bool LmColumnOk(const LM_RECORD* lm, int32_t column);
// The cell attribute word of a cached row, made on first use; null without memory.
LmCellLook* LmCellLooks(LM lm, int32_t row);
// The button square of a cell with a button (window units): the cell grown
// by a pixel, a row pitch wide at its left or right, or all of it.
XiRect LmCellButtonRect(const LM_RECORD* lm, int32_t row, int32_t column, uint32_t kind);
// Invalidates a rectangle of the list's window.
void LmInvalidate(LM lm, const XiRect& rect);
// Column x with the horizontal scroll applied, in window pixels.
int32_t LmColumnLeft(const LM_RECORD* lm, int32_t column);
// The scrolled-area left edge: right of the fixed columns.
int32_t LmScrollAreaLeft(const LM_RECORD* lm);
// Recomputes the offset, the last shown column and the scale after the columns changed.
void LmHScrollRecalc(LM lm);

// Whether the list still exists (an owner callback may have deleted it).
bool LmLive(const LM_RECORD* lm);
// Sends the event to the owner; false when the list went away meanwhile.
[[nodiscard]] bool LmSend(LM lm, LmEvent* event);
// Inserts an empty row for the record at index (stored indices shift); its
// row, null when out of memory.
LmRowRec* LmRowInsertAt(LM lm, int32_t index, int32_t record);
// Removes the row at index; its record goes back to the owner unless the
// record was never the list's. False when the list went away.
[[nodiscard]] bool LmRowRemoveAt(LM lm, int32_t index, bool release);
// The height of a cached row: the row pitch, capped at the rows area.
int32_t LmRowHeight(const LM_RECORD* lm);
// The row's height from its cells: taller than one line when a wrapped
// (multi-line) column's text takes more lines, never more than the list's
// most lines per cell nor than the rows area. Cells of wrapped columns not
// yet asked for are asked first; false when the list went away.
[[nodiscard]] bool LmMeasureRow(LM lm, int32_t row);
// Measures the cached row again (all of them for -1) and, when a height
// changed, lays the shown rows out again from the same first row; false
// when the list went away.
[[nodiscard]] bool LmRemeasureRows(LM lm, int32_t row);
// The cell's text broken into lines at its column's width (cell_lines.cpp):
// the editor holding the lines (null when none could be made) and their
// count, at most the list's most lines per cell.
XI_TEXT* LmWrapCell(LM lm, int32_t row, int32_t column, int32_t* lines);
// The font a cell's text is drawn in: its own, else the list's.
const XiFontHandle& LmCellFont(const LM_RECORD* lm, int32_t row, int32_t column);
// The place (+ 1) of a font among the fonts the list holds, added (and
// mapped into the window) when new; 0 for an empty handle.
uint32_t LmHeldFontIndex(LM lm, const XiFontHandle& font);
// Which way LmFill may fetch rows to fill the window.
enum class LmFillMode : int32_t {
    kUpwards = 0,   // rows above the first (the window stays bottom-aligned)
    kBoth = 1,      // rows below the last, then above the first
    kDownwards = 2, // rows below the last only
};
// Fills the row window from first to last; false when the list went away.
[[nodiscard]] bool LmFill(LM lm, int32_t first, int32_t last, LmFillMode mode);
// Drops every unlocked row from the cache; false when the list went away.
[[nodiscard]] bool LmTrim(LM lm);
void LmUnlock(LM lm);
// One row request (type 7 first, 8 next of `from`, 9 previous of `from`, 10
// last): 1 with the row's index, 0 when there is none, -1 when the list went away.
int32_t LmFetchRow(LM lm, int32_t type, int32_t from, int32_t* index);
// Shows the cached row at the top (or the bottom) of the window and drops
// the rows nothing holds; false when the list went away.
[[nodiscard]] bool LmShowRow(LM lm, int32_t index, bool at_top);
// Asks the owner for a cell's text (event 4); false when the list went away.
[[nodiscard]] bool LmRequestCell(LM lm, int32_t row, int32_t column);
// Forgets what the owner said about cells of rows a..b (cached rows only),
// of one column or all (-1), so that they are asked for when next needed;
// the editor's cell keeps its text. False when the list went away.
[[nodiscard]] bool LmRefreshCells(LM lm, int32_t a, int32_t b, int32_t column);

// Cells to draw again after the event (pending_redraw.cpp).
void LmPendingAdd(LM lm, const LmArea& area);
// Row indices from row on moved by delta (a row inserted or deleted there).
void LmPendingShift(LM lm, int32_t row, int32_t delta);
void LmPendingClear(LM lm);
// Every list alive (in the order they were made).
const std::vector<LM>& LmLiveLists();

// Cell tool tips and icons (cell_extras.cpp). The cell takes the owner's
// tip text (null: none), registering its tip when the row is shown and the
// column in view.
void LmCellTipTake(LM lm, int32_t row, int32_t column, char* text);
// The cell holds the owner's icon (null: none) in place of the one it had.
void LmCellPictureTake(LM lm, int32_t row, int32_t column, const void* picture);
// The cell's icon, null when none.
const void* LmCellPicture(const LM_RECORD* lm, int32_t row, int32_t column);
// The cell shows an icon that fills it: it has no text and takes no focus.
inline bool LmCellIconFills(const LM_RECORD* lm, int32_t row, int32_t column) {
    return LmCellPicture(lm, row, column) && lm->columns[column].icon_placement == 0;
}
// Takes the cell's tip back, frees its text and lets its icon go.
void LmCellTipDrop(LM lm, int32_t row, int32_t column);
// Every tip and icon of the row, before the row leaves the cache.
void LmRowTipsFree(LM lm, int32_t row);
// The pass after the row window or the columns moved: shown rows get their
// tips moved or registered, every other row loses them; when the ids run
// out, all are taken back and registered once more.
void LmTipsRefresh(LM lm);
// The cells' tips and, through the layer above, the headings' tips follow
// columns that moved, were resized or scrolled.
void LmHeadingsMoved(LM lm);

// The click rule for rows: a double click selects, a click toggles; the
// owner decides unless the list tracks rows itself. False when the list went away.
[[nodiscard]] bool LmSelectRowByClick(LM lm, int32_t row, int32_t column, bool double_click, bool shift,
                                      bool control);
// Empties a type-ahead buffer that holds text (event 19, flag 1); false when the list went away.
[[nodiscard]] bool LmSearchReset(LM lm);
// Moves the focus between cells by a navigation key (event 3); 1 when the key was one.
int32_t LmKeyNavigate(LM lm, const XinEvent* ev);
// The list's key handling (character events).
int32_t LmKeyEvent(LM lm, XinEvent* ev);
// The column gestures of the mouse: one step each (down, move, up).
void LmColumnMoveEvent(LM lm, const XinEvent* ev);
void LmColumnResizeEvent(LM lm, const XinEvent* ev);
// The focus editor's state around a change of the rows or columns.
void LmFocusPark(LM lm);
void LmFocusRestore(LM lm);
// The focus leaves a row that goes away.
void LmFocusDropRow(LM lm, int32_t index);
// Hands an event to the focus cell's editor (keys go to the owner first as
// event 0); its answer, 0 without a live editor.
int32_t LmEditEvent(LM lm, XinEvent* ev, bool pass_on);
void LmDrawFocusEditor(LM lm);
void LmFocusDestroy(LM lm);
// Scrolls the synchronised partner to this list's first position; false when this list went away.
[[nodiscard]] bool LmSync(LM lm);
// The list with that id in the same window (the services' finder first).
LM LmFindList(LM lm, uint32_t id);
// Where rows may be dropped on the list: its rectangle; when it shows its
// end, reaching down over the bar under its columns (a list of fixed
// width) or 10 pixels deeper.
XiRect LmRowDropRect(const LM_RECORD* lm);
// The strip below the rows of a list of fixed width that does not show its
// end (over the bar under its columns); empty for other lists.
XiRect LmRowBelowRect(const LM_RECORD* lm);
// The first shown list of the window whose drop area holds the point; null when none.
LM LmDropListAt(XinWindow* window, int32_t v, int32_t h);
// Another window with lists under the point of window (the point is turned
// into its coordinates); null when the point is over window itself or over
// no window with lists.
XinWindow* LmDragWindowAt(XinWindow* window, int32_t* v, int32_t* h);
