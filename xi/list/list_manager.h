#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/base/font.h"

struct XinWindow;
struct XinEvent;
struct XI_TEXT;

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
constexpr int32_t kLmErrCellRequestPart = 20918;
constexpr int32_t kLmErrBufSizePart = 20917;
constexpr int32_t kLmErrTextCell = 20908;
// Added to a cell request's button answer: the button shows only while the
// focus is in its row (or, with button_focus_cell_only, in its cell).
constexpr uintptr_t kLmButtonFocusOnly = 0x100;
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
    // Cell requests (type 4) also hand the cell's attributes in kLmWordAttrib
    // (in and out) and take its text colour in kLmWordColor and:
    kLmWordBackColor = 9, // out: the cell's back colour (0: the list's)
    kLmWordButton = 10,   // out: the cell's button: 0 none, 1 left, 2 right, 3 the whole cell; with
                          // kLmButtonFocusOnly a left or right one shows only with the focus
    kLmWordFont = 11,     // in: an XiFontHandle* the owner may fill with the cell's own font
    kLmWordTip = 12,      // in/out: the cell's tool-tip text (char*); a new one is the list's to free
    kLmWordPicture = 13,  // in/out: the cell's icon, a picture of the layer above; null none
    // Selection (type 5).
    kLmWordSelected = 1, // in: the new state
    kLmWordDouble = 2,   // in: a double click
    kLmWordShift = 3,    // in: shift held (also types 0 and 6)
    kLmWordControl = 4,  // in: control held (also types 0 and 6)
    kLmWordComplete = 5, // in: 1 for a click or the end of a gesture, 0 for keys and tracking
    // Typed key (type 0).
    kLmWordKey = 1, // in/out: the key, which the owner may change
    kLmWordAlt = 5,
    // Type-ahead (type 19): the buffer in kLmWordText.
    kLmWordSearchColumn = 1,
    kLmWordSearchFlag = 2, // 1: the list found or reset the text itself
    // Rows dropped (type 17, sent to the list the rows came from): the drop
    // row and column in LmEvent::row and ::column, shift and control as above.
    kLmWordDropRecord = 1, // the drop row's record, 0 none
    kLmWordDropSource = 2, // the record of the row the drag started on
    kLmWordNotOnRow = 5,   // the point was on the drop list but on none of its rows
    kLmWordDropList = 7,   // the list the rows were dropped on (an LM)
    kLmWordBelowRows = 8,  // the point was in the strip below the rows of a list of fixed width
    // Columns (types 14 to 16, 20): the column in LmEvent::column.
    kLmWordToColumn = 1,   // 15: the target index
    kLmWordJoinsFixed = 2, // 15: the column joins the fixed columns
    kLmWordWidthValue = 1, // 16: the new width in characters x 8
    kLmWordPixels = 2,     // 16: the new pixel width
    kLmWordFirstColumn = 1 // 20: the first scrolled column
};
enum LmEventType : int32_t {
    kLmEvKey = 0,
    kLmEvTextChanged = 1,
    kLmEvDoubleClick = 2,
    kLmEvFocusCell = 3,
    kLmEvCellRequest = 4,
    kLmEvSelect = 5,
    kLmEvButton = 6,
    kLmEvFirstRow = 7,
    kLmEvNextRow = 8,
    kLmEvPrevRow = 9,
    kLmEvLastRow = 10,
    kLmEvRecPosition = 11,
    kLmEvRecRelease = 12,
    kLmEvCompare = 13,
    kLmEvColumnDelete = 14,
    kLmEvColumnMove = 15,
    kLmEvColumnResize = 16,
    kLmEvDrop = 17,
    kLmEvDragOut = 18,
    kLmEvSearch = 19,
    kLmEvHScroll = 20,
};
// Row and column of a selection event that names none.
constexpr int32_t kLmNone = 0x7FFF;
// Answers of the compare request.
enum LmOrder : int32_t { kLmBBeforeA = 0, kLmBAfterA = 1, kLmEqual = 2 };

// What a column's definition says of its heading and its cells beyond the
// attributes, width and heading text; kept with the column as given.
struct LmColumnSettings {
    int16_t buf_size = 0; // largest text a cell takes; 0: no limit of its own
    uint16_t heading_centered = 0;
    uint32_t heading_back_color = 0, heading_fore_color = 0; // 0: the list's
    uint16_t cell_setting = 0;                               // kept for the definition; no behaviour
    uint16_t no_heading_paint = 0, hidden = 0;
    uint16_t v_center = 0, v_bottom = 0, multi_line = 0, editor_scroll_bar = 0;
    uint16_t enter_in_cell = 0;   // Enter goes into the cell editor as a new line
    uint16_t growable_buffer = 0; // the editor grows past buf_size as text is typed
    uint16_t auto_tab = 0;        // a cell filled to buf_size moves the edit on
    uint32_t icon = 0;            // the heading's icon id, 0 none; kept for the definition
    // Where the heading's picture stands when it has the heading to itself
    // (or lies under its text): moved right by the first.
    int16_t icon_h_offset = 0, icon_v_offset = 0;
};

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
    // Behaviour.
    uint16_t single_select;        // row mode: one selected row, moved by the keys; type-ahead
    uint16_t single_column_select; // selecting a column deselects the others
    uint16_t range_select;         // rectangles of cells are selected by dragging from a cell border
    uint16_t drag_rows;            // a click on a selected row waits for the mouse-up (rows may be dragged)
    // Cell buttons shown only with the focus need it in their very cell, not just their row.
    uint16_t button_focus_cell_only;
    uint16_t drop_scroll;      // a row drag scrolls the list when the pointer passes its top or bottom
    uint16_t resize_pending;   // the next scroll fits the list, and its window, to the rows shown
    uint16_t ole_drag;         // a drag of 6 pixels from a row sends event 18
    uint16_t move_columns;     // headings are dragged to move columns
    uint16_t resize_columns;   // heading borders are dragged to resize columns
    uint16_t drop_columns_out; // a heading dropped well outside the heading band deletes its column
    int32_t search_column_id;  // the column id searched by type-ahead; below 1: none
    int32_t pix_width;         // width of the scrolled part; 0: as wide as the columns
    uint32_t list_id;          // the list object's id
    uint32_t sync_list_id;     // a list whose vertical scrolling follows this one; 0 none
    // Marks of the focus: the focus row framed above and below, the focus
    // column framed left and right (colours 0: black).
    uint16_t row_frame;
    uint32_t row_frame_color;
    uint16_t frame_focus_column;
    uint32_t column_frame_color;
    // The row of the current record (lm_set_current_record) is framed like
    // the focus row while the focus is not in the list.
    uint16_t frame_current_row;
    // Cells of a disabled list or column; 0 takes the default named beside each.
    uint32_t disabled_fore_color; // grey, 0x808080
    uint32_t disabled_back_color; // the back colour
};

// What the list manager asks of the interface layer above it. Each entry may
// be null: then the list does without (the preferences take their defaults).
struct LmServices {
    intptr_t (*pref)(int32_t index);                       // an interface preference
    void (*take_focus)(void* owner);                       // the list object takes the interface's focus
    void (*trap_mouse)(void* owner);                       // mouse events go to the list until released
    int16_t (*delete_column)(void* owner, int32_t column); // deletes a column object; 0 refused
    void (*set_column_width)(void* owner, int32_t column, int32_t pixels); // the column object's width
    // Reorders the column objects; the list moves its own records.
    void (*move_column)(void* owner, int32_t from, int32_t to);
    LM (*find_list)(void* owner, uint32_t id); // a list of the owner's interface by id
    XinWindow* (*vscroll_bar)(void* owner);    // the list's vertical scroll bar window, null none
    // A picture the layer above keeps (a column's heading bitmap): its width,
    // and drawing it into a rectangle of the window within a clip.
    int32_t (*picture_width)(const void* picture);
    void (*draw_picture)(const void* picture, XinWindow* window, const XiRect* rect, const XiRect* clip);
    // The next tool-tip id of the owner's interface; 0xFFFFFFFF when none is left.
    uint32_t (*tip_id_next)(void* owner);
    // The headings moved or were scrolled: the layer above moves their tips.
    void (*headings_moved)(void* owner);
    // A cell's icon (a picture of the layer above) is held while the cell shows it.
    void (*picture_hold)(const void* picture);
    void (*picture_release)(const void* picture);
    // While rows are dragged, the list gets the mouse events of every window
    // (on), until the drag ends (off).
    void (*capture_mouse)(void* owner, bool on);
};
// Installs the services for every list (null: none).
void lm_set_services(const LmServices* services);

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
// The column's definition settings beyond its attributes, width and heading.
void lm_set_column_settings(LM lm, int32_t index, const LmColumnSettings& settings);
// The column's settings; null for a column that does not exist.
const LmColumnSettings* lm_get_column_settings(LM lm, int32_t index);
// The column's own font, which its heading is drawn in (empty: the list's);
// the list holds the font until it is deleted.
void lm_set_column_font(LM lm, int32_t index, const XiFontHandle& font);
// A copy of the column's own font handle; empty when it has none.
XiFontHandle lm_get_column_font(LM lm, int32_t index);
// 1 when the cell takes Enter itself (its column takes Enter into its
// cells, or the whole cell is a button), so that Enter neither moves on
// nor reaches the default button.
int32_t lm_cell_takes_enter(LM lm, int32_t row, int32_t column);
// 1 when the column went, 0 when refused (never here).
int16_t lm_delete_column(LM lm, int32_t index);
int32_t lm_get_nbr_columns(LM lm);
int32_t lm_get_nbr_recs(LM lm);
// The record of a buffered row, 0 when none.
int32_t lm_get_rec_at_row(LM lm, int32_t row);
int32_t lm_get_row_of_rec(LM lm, int32_t record);
// Inserts a row for the record at its place among the cached rows (by the
// owner's order) and shows it there when that lies among the shown rows or
// the shown rows do not fill the list; its row. -1 (nothing sent) when the
// record or an equal one is cached already; -1 as well when the row fell off
// the bottom of a full list (its record was released to the owner), or when
// the owner deleted the list meanwhile.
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
// The list's rectangle with its right edge at the fixed edge (left + the
// scrolled width + 4) for a list whose columns scroll sideways.
XiRect* lm_get_list_rect(LM lm, XiRect* out);
// The width of the scrolled part of a list of fixed width; 0 for a list as wide as its columns.
int32_t lm_get_pix_width(LM lm);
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
// shown row and a column, kLmHitButton on a cell's button; 0 when it misses, with row and column set where
// the point lies on a partly shown row (and *cut_row set for the cut bottom row).
int32_t lm_hit_test(LM lm, int32_t v, int32_t h, int32_t* row, int32_t* column, bool* cut_row);
// A cell's text (row kLmHeadingRow: the heading), asked of the owner (event
// 4) when the list has none yet; with a buffer at most size - 1 characters
// are copied, always ending in a zero, and the buffer is the result. A cell
// that does not exist reports 20908 and gives null.
const char* lm_get_text(LM lm, char* buffer, int32_t size, int32_t row, int32_t column, int16_t kind);
void lm_set_text(LM lm, const char* text, int32_t row, int32_t column, int16_t kind);
// Moves a column with its heading, settings and cells to index `to` (both
// indexes within the columns; the fixed count stays).
void lm_move_column(LM lm, int32_t from, int32_t to);
// A column's width in pixels.
void lm_set_column_width(LM lm, int32_t column, int32_t pixels);
int32_t lm_get_column_width(LM lm, int32_t column);
// The number of fixed columns, at most the number of columns.
void lm_set_fixed_columns(LM lm, int32_t count);
int32_t lm_get_fixed_columns(LM lm);
// The interface's focus went to a cell of the list: its row is locked, the
// cell brought into view and its editor starts editing the cell's text.
void lm_focus_cell_set(LM lm, int32_t row, int32_t column);
void lm_focus_cell_get(LM lm, int32_t* row, int32_t* column);
// The interface's focus left the list's cells: the editor's text stays in the cell.
void lm_focus_lose(LM lm);
// The focus states: none, live (the editor edits), restored with its column
// scrolled out, off the screen, parked (text and selection saved while the
// rows move).
enum LmFocusState : int32_t {
    kLmFocusNone = 0,
    kLmFocusLive = 1,
    kLmFocusRestored = 2,
    kLmFocusOffScreen = 3,
    kLmFocusParked = 4,
};
int32_t lm_focus_state(LM lm);
// The editor of a live focus cell, else null.
XI_TEXT* lm_focus_editor(LM lm);
// The selection of the focus cell: the editor's when live, the saved one otherwise.
void lm_focus_get_selection(LM lm, int32_t* start, int32_t* end);
void lm_focus_set_selection(LM lm, int32_t start, int32_t end);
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
// Brings the list's vertical scroll bar window (the services' one) to the
// state of lm_vscroll_state: range 0 to 100, the thumb at the first shown
// row's position, as long as the page (1 to 100). False when the list went
// away meanwhile.
[[nodiscard]] bool lm_vscroll_bar_update(LM lm);
// The owner's data of a cached row changed: its cell texts and looks are
// asked of the owner again when next shown (the text of a cell being
// edited stays the editor's), and the row is redrawn.
void lm_refresh_row(LM lm, int32_t row);
// The owner's data changed: the cells of the shown rows (part 0), of row i
// (1), of column i in every cached row (2) or cell (i, j) (3) are asked of
// the owner again when next needed, and are drawn again once the current
// event is done (lm_update_pending). Another part raises 20918 and changes
// nothing.
void lm_cell_request(LM lm, int32_t part, int32_t i, int32_t j);
// Draws the cells whose redraw is pending, for one list or (null) every
// list: a list that is not shown just forgets them. The focus editor is
// parked meanwhile and comes back unless keep_focus.
void lm_update_pending(LM lm, bool keep_focus);
// The record the list marks as current (0 none): with frame_current_row
// its row is framed while the focus is elsewhere; the old and the new rows
// are redrawn.
void lm_set_current_record(LM lm, int32_t record);
int32_t lm_get_current_record(LM lm);
// Clears the pending mark (0x1000) of every buffered row.
constexpr uint32_t kLmRowPending = 0x1000;
void lm_rows_reset(LM lm);
// A cell's tool-tip text (null: none) and, in *id when asked, the id of its
// registered native tip (0: none).
const char* lm_get_cell_tip(LM lm, int32_t row, int32_t column, uint32_t* id = nullptr);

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
// The text colour of a loaded row (0: the list's); the row is redrawn when
// it changes. Rows outside the loaded range are passed over.
void lm_set_row_color(LM lm, int32_t row, uint32_t color);
uint32_t lm_get_row_color(LM lm, int32_t row);
// List attribute: the list is shown.
constexpr uint32_t kLmListVisible = 0x40;
// Column attribute: the focus cell of the column is framed.
constexpr uint32_t kLmColumnFrameFocus = 0x80;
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

// Attribute bits of the list, its columns, rows and cells.
constexpr uint32_t kLmEnabled = 0x1;
constexpr uint32_t kLmListArrowsMove = 0x200;    // list: left and right move between cells
constexpr uint32_t kLmListTabWraps = 0x400;      // list: tab from the last column goes to the next row
constexpr uint32_t kLmSelected = 0x1000;         // row, column or cell
constexpr uint32_t kLmColumnSelectRow = 0x4000;  // column: a click selects the row
constexpr uint32_t kLmColumnSelectable = 0x8000; // column: a click on its heading selects it
constexpr uint32_t kLmColumnKeepsKind = 0x20000; // column: rows selected through it keep the selection kind
constexpr uint32_t kLmRowDraggable = 0x80000;    // row: may be dragged
constexpr uint32_t kLmRowDropMark = 0x40000;     // row: the target of an outside drag

// The selection kinds a list tracks: plain lists leave every decision to
// their owner (event 5); the others hold one kind at a time.
enum LmSelectionKind : uint32_t {
    kLmKindPlain = 0,
    kLmKindNone = 1,
    kLmKindCells = 2,
    kLmKindRows = 3,
    kLmKindColumns = 4,
};
uint32_t lm_selection_kind(LM lm);
// The first cached row that is selected, -1 when none.
int32_t lm_first_selected_row(LM lm);
// Deselects every cell, row or column of the current kind; the kind becomes "none".
void lm_selection_clear(LM lm);
// Makes the row the only selected row (column -1: the first selection column);
// false when the list went away.
[[nodiscard]] bool lm_select_single_row(LM lm, int32_t row, int32_t column, bool double_click, bool complete);
// The anchor of shift and control clicks: a record (0 none) and a column.
void lm_anchor_set(LM lm, int32_t record, int32_t column);
// A column's id (the type-ahead column is named by id) and its width limits (0: none).
void lm_set_column_id(LM lm, int32_t column, int32_t id);
void lm_set_column_limits(LM lm, int32_t column, int32_t min_width, int32_t max_width);
// A column's 3-D looks: its heading sunken or raised, its cells sunken or
// raised (a selected heading or cell shows the other way in). 0 each: flat.
enum LmLook : int32_t {
    kLmLookSunkenHeading,
    kLmLookRaisedHeading,
    kLmLookSunkenCells,
    kLmLookRaisedCells,
    kLmLookCount
};
void lm_set_column_look(LM lm, int32_t column, const uint16_t look[kLmLookCount]);
// A column's heading picture (the caller keeps it alive; null none) and
// where it goes: 0 alone, 1 left of the text, 2 right of it, 3 under it.
// The services draw it.
void lm_set_column_picture(LM lm, int32_t column, const void* picture, uint32_t placement);
// Where a column's cell icons stand: 0 filling the cell (the cell then shows
// no text and takes no focus), 1 left of the text, 2 right of it.
void lm_set_column_icon_placement(LM lm, int32_t column, uint32_t placement);
// A cell's icon, null when none.
const void* lm_get_cell_picture(LM lm, int32_t row, int32_t column);
// Type-ahead: one key (8 backspace, 0 only searches again); 1 when handled,
// 0 when no column has the search id. The buffer keeps at most 99 characters.
int32_t lm_search_key(LM lm, int32_t key);
void lm_search_text_set(LM lm, const char* text);

// Horizontal scrolling of the columns right of the fixed ones: 1001 page
// left, 1002 page right, 1003 to the percent, else by that many columns.
void lm_hscroll(LM lm, int32_t code, int32_t percent);
// Makes the column the first scrolled one.
void lm_hscroll_to(LM lm, int32_t column);
void lm_get_hscroll_columns(LM lm, int32_t* first, int32_t* last);
// The first column of the page that ends just before the column.
int32_t lm_page_start(LM lm, int32_t column);
// The horizontal scroll bar's range 0..total, page and position, in pixels
// divided by scale (4 when the scrollable width exceeds 32,000 pixels).
struct LmHScrollState {
    int32_t total, page, position, scale;
};
void lm_hscroll_state(LM lm, LmHScrollState* out);
int32_t lm_hscroll_offset(LM lm);

// The row marked as the target of an outside drag, -1 when none; its place
// (0 above, 1 below, 2 on the row).
int32_t lm_drop_row(LM lm, int32_t* position);

// The list's handling of a native event (mouse, keys, paint, drag and drop):
// for a mouse move the cursor code (0 and 5 arrow, 1 text, 2 column resize,
// 3 movable heading, 4 cell range), 1 for a click on the partly shown
// bottom row that scrolled and was repeated, else 0 for mouse, size and
// paint events; for keys the key handling's answer; 1 for other events.
// The event is left as it came.
int32_t lm_event(void* itf, LM lm, XinEvent* event);
// lm_hit_test's answer for a point on a cell's button.
constexpr int32_t kLmHitButton = 5;
// A cached cell's button as its owner gave it (kLmWordButton), 0 none.
uint32_t lm_cell_button(LM lm, int32_t row, int32_t column);
// Whether the point lies on a resizable heading border; its column.
bool lm_resize_hit(LM lm, int32_t v, int32_t h, int32_t* column);
// Whether the point lies near a cell border (a cell-range drag starts there).
bool lm_range_hit(LM lm, int32_t v, int32_t h, int32_t* row, int32_t* column);
