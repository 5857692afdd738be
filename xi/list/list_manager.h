#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/base/font.h"

struct XinWindow;
struct XinEvent;

// The list manager of XI lists. A list holds no data of its own: it keeps a
// cache of rows, each naming one record of its owner by an opaque handle, and
// asks the owner (through the callback) for the first, next, previous and
// last rows as it scrolls, giving records back (event 12) when rows leave the
// cache. Only the shown rows and the rows locked otherwise stay cached. It
// keeps the pixel geometry of the list, its columns (placed left to right
// with the column spacing between them), the focus cell and the last scroll
// request. Everything lives in tree memory under the record. GUI thread only.
// Any owner callback may destroy the list; the calls that send events check
// for that and touch nothing afterwards.

struct LM_RECORD;
using LM = LM_RECORD*;

// List-manager parts.
enum LmPart : int32_t { kLmList = 0, kLmRow = 1, kLmColumn = 2, kLmCell = 3, kLmHeading = 4 };
constexpr int32_t kLmHeadingRow = 1001;
constexpr int32_t kLmErrAttribPart = 20907;
constexpr int32_t kLmErrBufSizePart = 20917;
constexpr int32_t kLmErrTextCell = 20908;
// The buffer a cell request hands the owner.
constexpr int32_t kLmCellRequestSize = 1024;

// The event record handed to the owner's callback.
struct LmEvent {
    LM lm;
    int32_t type; // 0 to 20
    int32_t row, column;
    int32_t reason;
    uint16_t flag;
    uintptr_t words[14];
};
using LmCallback = void (*)(LmEvent* event);

// Words of LmEvent::words for the row requests (types 7 to 10), the release
// (12) and the compare (13).
enum LmEventWord : int32_t {
    kLmWordRefused = 0,   // out: set by the owner to refuse (no such row)
    kLmWordRecord = 1,    // out: the row's record; for type 13 the order
    kLmWordAttrib = 2,    // out: the row's attributes
    kLmWordColor = 3,     // out: the row's text colour
    kLmWordTarget = 4,    // in: target (7), the row above (8) or below (9); the record (12); a (13)
    kLmWordCurrent = 5,   // in: the cached neighbour's record, 0 none; b (13)
    kLmWordCurAttrib = 6, // in: the cached neighbour's attributes
    kLmWordText = 7,      // in (type 4): the text buffer the owner fills
    kLmWordTextSize = 8,  // in (type 4): its size
};
enum LmEventType : int32_t {
    kLmEvCellRequest = 4,
    kLmEvFirstRow = 7,
    kLmEvNextRow = 8,
    kLmEvPrevRow = 9,
    kLmEvLastRow = 10,
    kLmEvRecPosition = 11,
    kLmEvRecRelease = 12,
    kLmEvCompare = 13,
};
// Answers of the compare request.
enum LmOrder : int32_t { kLmBBeforeA = 0, kLmBAfterA = 1, kLmEqual = 2 };

struct LmDef {
    void* owner; // the list object
    XiRect rect; // pixels: top, left and the height (bottom - top) are read
    uint32_t attrib;
    int32_t char_width;
    int32_t fixed_columns;
    LmCallback callback;
    XiFontHandle font;          // empty: the default font
    int32_t margin;             // cell margin in pixels; 0 takes the default, 2
    int32_t visible_rows;       // 0: as many as the height holds
    int16_t min_row_height;     // 0: none
    int16_t min_heading_height; // 0: none
    uint16_t no_heading;
    uint16_t one_row;      // the list shows exactly one row
    uint16_t fixed_height; // the bottom is top + height, not a whole number of rows
    uint16_t no_vertical_rules;
    uint16_t no_horizontal_rules;
    // Colours 0xRRGGBB; 0 takes the default named beside each.
    uint32_t fore_color;          // black
    uint32_t back_color;          // white
    uint32_t fill_color;          // the back colour: areas without cells
    uint32_t line_color;          // black: the rules
    uint32_t selected_fore_color; // 0: the back colour
    uint32_t selected_back_color; // 0: the fore colour
    uint32_t heading_back_color;  // light grey
};

// The pixel geometry of a list, in window units.
struct LmMetrics {
    int32_t font_height; // leading + ascent + descent
    int32_t row_height, row_pitch;
    int32_t heading_top, heading_bottom;
    int32_t rows_top;
    int32_t visible_rows;
    int32_t rows_height;
    XiRect rect;      // the list: right follows the columns, bottom the rows
    XiRect rows_rect; // the rows area
};

// A scroll request: lines or 1001 page up, 1002 page down, 1003 to the
// percent (or the record), 1004 to the end.
struct LmScrollRequest {
    LM lm;
    int32_t lines; // also the result word
    int32_t percent;
    uint16_t record_given;
    uint16_t flag;
    uint32_t record, color, attrib;
    uint32_t spare;
};

LM lm_create(XinWindow* window, const LmDef* def);
void lm_delete(LM lm);
void* lm_owner(LM lm);
// Inserts a column at index (clamped); its width in pixels.
void lm_create_column(LM lm, int32_t index, uint32_t attrib, int32_t width, const char* heading);
// 1 when the column went, 0 when refused (never here).
int16_t lm_delete_column(LM lm, int32_t index);
int32_t lm_get_nbr_columns(LM lm);
int32_t lm_get_nbr_recs(LM lm);
// The record of a buffered row, 0 when none.
int32_t lm_get_rec_at_row(LM lm, int32_t row);
int32_t lm_get_row_of_rec(LM lm, int32_t record);
// Inserts a row for the record at the end of the cache and shows it when the
// shown rows do not fill the list; its row, -1 (nothing sent) when the record
// is cached already.
int32_t lm_insert_row(LM lm, int32_t record, int32_t option);
// Deletes a cached row (its record goes back to the owner) and refills.
void lm_delete_row(LM lm, int32_t row);
// The row window: the first shown row, the last (at least partly) shown and
// the last fully shown; -1 each when none is shown. The result is the count.
int32_t lm_get_visible_rows(LM lm, int32_t* first, int32_t* last, int32_t* last_full = nullptr);
// Fills the window from the owner's first row (an empty owner leaves it empty).
void lm_row_window_home(LM lm);
// Empties the row window; the rows leave the cache.
void lm_row_window_clear(LM lm);
// The attribute word of a part; error 20907 for another part.
uint32_t lm_get_attrib(LM lm, int32_t part, int32_t index, int32_t index2);
void lm_set_attrib(LM lm, int32_t part, int32_t index, int32_t index2, uint32_t attrib, int16_t);
// The rectangle of the list (part 0), a cached row (1), a column (2) or its
// heading cell (4), in window units; part 3 leaves out as it is.
XiRect* lm_get_rect(LM lm, int32_t part, int32_t index, XiRect* out);
// Moves the list to the rectangle's top and left and re-lays its rows to its height.
void lm_set_rect(LM lm, const XiRect* rect);
void lm_get_metrics(LM lm, LmMetrics* out);
// The spacing between two columns: twice the margin plus one.
int32_t lm_column_spacing(LM lm);
// A cached row's rectangle, vertically in rows-area units.
XiRect* lm_get_row_rect(XiRect* out, LM lm, int32_t row);
// A cell's rectangle (row -1: no vertical extent): in list units, moved in by
// the margin when inner is set, in window units when window is set.
XiRect* lm_get_cell_rect(XiRect* out, LM lm, int32_t row, int32_t column, bool inner, bool window);
// What lies under a window point: 1 with the heading (row -1) or a fully
// shown row and a column; 0 when it misses, with row and column set where the
// point lies on a partly shown row (and *cut_row set for the cut bottom row).
int32_t lm_hit_test(LM lm, int32_t v, int32_t h, int32_t* row, int32_t* column, bool* cut_row);
// A cell's text (row kLmHeadingRow: the heading), asked of the owner (event
// 4) when the list has none yet; with a buffer at most size - 1 characters
// are copied, always ending in a zero, and the buffer is the result. A cell
// that does not exist reports 20908 and gives null.
const char* lm_get_text(LM lm, char* buffer, int32_t size, int32_t row, int32_t column, int16_t kind);
void lm_set_text(LM lm, const char* text, int32_t row, int32_t column, int16_t kind);
// A column's width in pixels.
void lm_set_column_width(LM lm, int32_t column, int32_t pixels);
int32_t lm_get_column_width(LM lm, int32_t column);
// The number of fixed columns, at most the number of columns.
void lm_set_fixed_columns(LM lm, int32_t count);
int32_t lm_get_fixed_columns(LM lm);
void lm_focus_cell_set(LM lm, int32_t row, int32_t column);
void lm_focus_cell_get(LM lm, int32_t* row, int32_t* column);
// Scrolls: 1001 page up, 1002 page down, 1003 to the top (percent 100: the
// end; a record given: to that record), 1004 to the end, else by that many
// rows (negative: up). An empty window takes every code as 1003. Keeps the
// request as the last one; the pixels the rows moved go back in lines for a
// scroll by rows. Answers 1, 0 when the list went away meanwhile.
int32_t lm_scroll(LmScrollRequest* request);
const LmScrollRequest* lm_last_scroll(LM lm);
// The vertical scroll bar's state on a scale of 0 to 100: the owner's
// positions (event 11, word kLmWordRecord) of the first shown row (first
// flag 1 in kLmWordCurrent) and the last fully shown row (0); 0 and 100
// when no row is shown. The page is their distance, 1 to 100. False when
// the list went away meanwhile.
struct LmVScrollState {
    int32_t start, end, page;
};
bool lm_vscroll_state(LM lm, LmVScrollState* out);
// Clears the pending mark (0x1000) of every buffered row.
constexpr uint32_t kLmRowPending = 0x1000;
void lm_rows_reset(LM lm);
// The search: its option and the text (at most 99 characters kept).
constexpr int32_t kLmSearchSize = 100;
void lm_set_search_option(LM lm, uint16_t option);
uint16_t lm_get_search_option(LM lm);
void lm_search(LM lm, const char* text);
const char* lm_search_text(LM lm);
// Whether a mouse button went down in the list and is not yet released.
uint16_t lm_mouse_down(LM lm);
void lm_mouse_down_set(LM lm, uint16_t down);
// The program's word of a row (part kLmRow) or a cell (kLmCell); the
// setter answers whether the word changed.
bool lm_set_row_cell_word(LM lm, int32_t part, int32_t row, int32_t column, uintptr_t value);
uintptr_t lm_get_row_cell_word(LM lm, int32_t part, int32_t row, int32_t column);
// List attribute: the list is shown.
constexpr uint32_t kLmListVisible = 0x40;
// Column attribute: cells show one password character a character.
constexpr uint32_t kLmColumnPassword = 0x800;
// Row attribute: the row is selected.
constexpr uint32_t kLmRowSelected = 0x1000;
// The longest cell text painted.
constexpr int32_t kLmPaintedTextMax = 255;
// Paints the frame, the headings and the shown rows of a visible list that
// meet the update rectangle (window units; null: the whole list), in the
// list's window.
void lm_draw_list(LM lm, const XiRect* update);

// The list's handling of a native event: nothing here yet (0).
int32_t lm_event(void* itf, LM lm, XinEvent* event);
