#pragma once

#include <cstdint>
#include <new>

#include "core/color.h"
#include "core/geometry.h"
#include "xi/base/font.h"
#include "xi/base/tree_memory.h"
#include "xi/list/list_manager.h"

// The XI object tree: every visible thing of an interface window is an XI
// object, a plain record in tree memory under its parent object, with its
// type's data record, private texts and child array allocated under the
// object, so freeing an object frees its whole subtree. Objects are made
// from a tree of definition records (XiObjDef, also in tree memory) by
// xi_create and removed by xi_delete. Fonts and bitmaps that records hold
// are counted and released explicitly on deletion. GUI thread only.

struct XI_BITMAP;
struct STX_RECORD;
struct XinWindow;
struct XiItfData;

// The records keep their colours as XiColor words (uint32_t), not as XiColor
// values: records are zero-filled, and a zero colour word means "not set"
// to the code that reads them, while a fresh XiColor holds the default colour.

enum XiObjType : int32_t {
    XIT_BTN = 0,
    XIT_CONTAINER = 1,
    XIT_FORM = 2,
    XIT_FIELD = 3,
    XIT_GROUP = 4,
    XIT_LINE = 5,
    XIT_RECT = 6,
    XIT_TEXT = 7,
    XIT_CELL = 8,
    XIT_COLUMN = 9,
    XIT_ITF = 10,
    XIT_LIST = 11,
    XIT_ROW = 12,
    XIT_SELF_DRAWN = 13,
};

// Attribute bits this family reads.
constexpr uint32_t kXiAttrEnabled = 0x1;
constexpr uint32_t kXiAttrVisible = 0x40;
constexpr uint32_t kXiAttrPassword = 0x800;
constexpr uint32_t kXiAttrNoCellFocus = 0x4000; // on a column: its cells take no focus

// Button kinds: 0 push, 1 check box, 2 radio, 3 second radio style, 4 and 5
// always drawn by XI (5 also a radio).
enum XiButtonKind : int32_t {
    kXiBtnPush = 0,
    kXiBtnCheck = 1,
    kXiBtnRadio = 2,
    kXiBtnRadio2 = 3,
    kXiBtnDrawn4 = 4,
    kXiBtnDrawn5 = 5,
};

// Error codes of the object tree.
enum XiTreeError : int32_t {
    kXiErrDeleteNotChild = 20001,
    kXiErrContainerNotButton = 20012,
    kXiErrContainerMixed = 20013,
    kXiErrCreateType = 20016,
    kXiErrDeleteType = 20017,
    kXiErrDefRectType = 20019,
    kXiErrGetRectType = 20021,
    kXiErrRectChildren = 20050,
    kXiErrLineChildren = 20051,
    kXiErrButtonChildren = 20052,
    kXiErrFieldChildren = 20053,
    kXiErrTextChildren = 20055,
    kXiErrColumnChildren = 20056,
    kXiErrListChild = 20015,
};

// Children arrays grow in steps of this many slots.
constexpr int16_t kXiChildStep = 10;

struct XiObj {
    int32_t cid;
    XiObj* itf; // the owning interface; an interface points to itself
    XiObj* parent;
    int32_t type; // XiObjType
    int16_t nbr_children;
    XiObj** children; // creation order, under this object
    uintptr_t app_data;
    uintptr_t app_data2;
    char* name;
    char* help; // tool tip text
    int32_t key_state;
    void* data; // the type's data record
    int32_t column;
    uint32_t extra;
};

struct XiObjDef {
    int32_t type;
    int32_t cid;
    XiObjDef* parent;
    int16_t nbr_children;
    XiObjDef** children;
    uintptr_t app_data;
    uintptr_t app_data2;
    char* name;
    char* help;
    void* type_def;
};

struct XiBtnDef {
    int32_t kind;
    XiRect rect;       // form units
    XiRect pixel_rect; // wins when non-zero
    uint32_t attrib;
    char* text;
    int32_t next_cid;
    uint16_t default_button, cancel_button;
    uint32_t icon_rid, icon_ptr, icon_extra;
    uint16_t draw_option3, draw_option4;
    XI_BITMAP* bitmap_down;
    XI_BITMAP* bitmap_up;
    XI_BITMAP* bitmap_disabled;
    uint16_t checked;
    uint32_t colors[4]; // 0 text, 1 face, 2 pressed text, 3 pressed face
    uint16_t draw_option5;
    int32_t native_mode; // 0 by preference 35, 1 drawn by XI, 2 native
    uint8_t mnemonic;
    uint16_t mnemonic_occurrence; // 1 = first
    uint16_t draw_option6;
    uint32_t color9;
    uint16_t thick_border;
    XiFontHandle font;
    XI_BITMAP* bitmap_hover;
    char* hover_sound;
    uint16_t text_left;
    XiObjDef* label_def;
    XiObj* label_obj;
};

struct XiBtnData {
    int32_t kind;
    int32_t next_cid;
    uint32_t attrib;
    uint32_t icon_rid, icon_ptr, icon_extra;
    uint16_t draw_option3, draw_option4;
    XI_BITMAP* bitmap_down;
    XI_BITMAP* bitmap_up;
    XI_BITMAP* bitmap_disabled;
    XinWindow* window; // null for a drawn button
    XiRect rect;       // pixels
    XiRect fu_rect;
    char* text; // with the mnemonic marker
    uint32_t colors[4];
    int32_t native_mode;
    uint16_t draw_option5;
    uint16_t checked;
    uint16_t pressed, captured;
    uint16_t default_button, cancel_button;
    uint16_t packed;
    uint8_t mnemonic;
    uint16_t mnemonic_occurrence;
    uint16_t draw_option6;
    uint32_t color9;
    uint16_t thick_border;
    XiFontHandle font;
    uint16_t hover;
    XI_BITMAP* bitmap_hover;
    char* hover_sound;
    uint16_t text_left;
    XiObjDef* label_def;
    XiObj* label_obj;
    XiRect hit_rect;
};

// The container part: its buttons are laid out in its rectangle.
struct XiContainerDef {
    XiRect rect;                       // form units
    XiRect pixel_rect;                 // wins when non-zero
    uint32_t orientation;              // 0 one row, 1 one column, 2 grid by rows, 3 grid by columns
    int32_t next_cid;                  // the second id: tab-order link
    int16_t given_height, given_width; // button size in form units, 0 computed
    uint16_t no_gap;                   // buttons touch (packed)
    uint16_t overflow_ok;              // buttons that do not fit are no error
};

struct XiFormDef {
    int32_t next_cid;
};
struct XiFormData {
    XiObj* last_focus;
    uint32_t attrib;
    int32_t next_cid;
};

struct XiGroupDef {
    int32_t count;
    int32_t* cids;
};
struct XiGroupData {
    int32_t count;
    int32_t* cids;
    XiObj** members; // the last answer of xi_get_obj_members, or null
};

struct XiLineDef {
    XiPoint point1, point2; // form units
    XiPoint pixel_point1, pixel_point2;
    uint32_t fore_color, back_color;
    uint16_t option;
    uint32_t attrib;
};
struct XiLineData {
    XiPoint pixel_point1, pixel_point2;
    XiPoint point1, point2;
    uint32_t fore_color, back_color;
    uint16_t option;
    uint32_t attrib;
};

struct XiRectDef {
    XiRect rect;
    XiRect pixel_rect;
    uint32_t fore_color, back_color, color2, color3;
    uint32_t option;
    XI_BITMAP* bitmap;
    uint32_t attrib;
};
struct XiRectData {
    XiRect rect; // pixels
    XiRect fu_rect;
    uint32_t fore_color, back_color, color2, color3;
    uint32_t option;
    uint32_t attrib;
    XI_BITMAP* bitmap;
};

struct XiTextDef {
    XiRect rect;
    XiRect pixel_rect;
    uint32_t attrib;
    char* text;
    uint32_t fore_color, back_color;
    XiFontHandle font;
    uint16_t mnemonic;
    uint16_t mnemonic_occurrence;
    XiObjDef* label_of_def;
    XiObj* label_of_obj;
};
struct XiTextData {
    XiRect rect;
    XiRect fu_rect;
    char* text;
    uint32_t attrib;
    XiFontHandle font;
    uint32_t fore_color, back_color;
    uint16_t mnemonic;
    uint16_t mnemonic_occurrence;
    XiObjDef* button_def;
    XiObj* button_obj;
};

struct XiSelfDrawnDef {
    XiRect rect;
    XiRect pixel_rect;
    uint32_t attrib;
    int32_t next_cid;
};
struct XiSelfDrawnData {
    XiRect rect;
    XiRect fu_rect;
    uint32_t attrib;
    int32_t next_cid;
};

// The field part, in the order the builders fill it. Positions and sizes
// are form units unless the interface uses pixels. A field's place: the
// pixel rectangle when set, else the form-unit rectangle when set, else
// the position (or the pixel top and left) and the width.
struct XiFieldDef {
    int32_t pos_v, pos_h;
    uint16_t width; // 8 per character
    int32_t pix_top, pix_left;
    int16_t pix_width;        // 0: from the width
    int16_t def_button_width; // pixels, for the definition rectangle; 0 computed
    XiRect rect;              // form units; all 0 = none
    uint32_t attrib;
    int32_t next_cid;  // the second id: tab-order link
    uint16_t buf_size; // 0: 256
    uint32_t back_color, fore_color;
    uint32_t disabled_fore_color, disabled_back_color;
    uint32_t active_fore_color, active_back_color;
    uint32_t border_light_color, border_dark_color;
    uint16_t has_button, button_left;
    uint32_t button_kind;
    uint32_t word;
    XI_BITMAP* bitmap; // counted
    uint16_t border_3d, border_2;
    uint16_t auto_tab;
    uint16_t editor_scroll_bar;
    uint16_t enter_in_field;
    uint16_t growable;
    uint32_t mnemonic;
    int32_t button_width; // pixels; 0 as wide as high
    uint32_t max_lines;
    int32_t pix_height; // 0: one line
    XiFontHandle font;
    XiRect pixel_rect; // a pixel placement given directly; wins when non-zero
};
struct XiFieldData {
    XiRect rect;
    XiRect fu_rect;
    uint32_t attrib;
    int32_t next_cid;
    XiFontHandle font;
    uint16_t font_set;
    STX_RECORD* stx;          // the field's editor box
    char* start_text;         // its text when it last took the focus (null: none)
    XI_BITMAP* button_bitmap; // counted; null: the drop-down bitmap
    uint16_t button_pressed, button_captured;
    uint8_t button_hover;
    XiFieldDef* made_from; // the part it was made from (no font, no bitmap), for xi_get_def
};
// The list part, in the order the builders fill it; its children are the
// column definitions in column order.
struct XiListDef {
    int32_t pos_v, pos_h;
    uint16_t height, width; // width 0: as wide as the columns
    int32_t pix_top, pix_left;
    int16_t pix_height, pix_width;
    uint32_t attrib;
    uint32_t back_color, fore_color;
    uint32_t disabled_fore_color, disabled_back_color;
    uint32_t active_fore_color, active_back_color;
    uint32_t fill_color, line_color; // 0: the system colours 2 and 7
    uint32_t selected_fore_color, selected_back_color;
    uint16_t no_heading, one_row, v_scroll_bar, resize_columns, move_columns;
    uint16_t data_word1;
    int16_t fixed_columns;
    int32_t next_cid; // the second id: tab-order link
    int16_t min_row_height, min_heading_height, no_horizontal_rules, no_vertical_rules;
    uint32_t data_word2;
    int32_t first_hscroll_column;
    uint16_t drop_columns_out, range_select, follow_window;
    XiFontHandle font;
    uint32_t sync_list_id;
    uint16_t row_frame, frame_current_row;
    uint32_t row_frame_color;
    int16_t frame_focus_column;
    uint32_t column_frame_color;
    uint32_t max_lines;
    uint16_t single_select, single_column_select, swap_selected_colors, drag_rows, drop_scroll, ole_drag,
        button_focus_cell_only;
    int32_t search_column_id;
    uint16_t unread_flag, resize_pending;
    uint16_t data_word3;
    uint32_t hscroll_bar_id; // below 1: the list's id + 6000
    XI_BITMAP* bitmap;       // counted
    uint32_t font_given;
    XiRect rect, pixel_rect; // a placement given directly (form units, pixels)
};
// A list's data. Its cells are not objects of the tree: the list keeps a
// ring of six cell objects (type cell, parent the list, the row in extra,
// the column in column, the kind in app_data2), and every cell handed out
// takes the next slot in turn (starting after the focus cell, passing over
// the interface's focus), so at most six are valid at a time.
constexpr int32_t kXiCellRing = 6;
struct XiListData {
    XiRect rect;
    XiRect fu_rect;
    uint32_t attrib;
    int32_t next_cid;
    uint16_t v_scroll_bar;
    XinWindow* v_bar; // the vertical scroll bar window (control id: the list's), null none
    LM lm;
    XiObj* focus_cell; // one of cell_ring
    XiObj cell_ring[kXiCellRing];
    int32_t ring_next; // the slot the next cell handed out takes
    uint16_t scrolled; // scrolled by the program
    XiFontHandle font;
    // The corner button beside the headings, above the vertical bar (empty
    // rectangle: none); corner_button says the list asks for one.
    uint16_t corner_button;
    XiRect button_rect;
    XI_BITMAP* button_bitmap;
    uint16_t button_pressed, button_captured;
    // The scroll bar under the sideways-scrolling columns of a list of fixed
    // width (null none), under its control id.
    XinWindow* h_bar;
    int32_t h_bar_id;
    int32_t fixed_pix;   // the fixed width in pixels the list was made with, 0 none
    uint16_t live_thumb; // the list follows its thumbs while they are dragged
    // The list keeps the focus itself (a list of rows, single selection)
    // when none of its columns takes the focus of a cell.
    uint16_t keep_focus;
    XiListDef* made_from; // the part it was made from (no font, no bitmap), for xi_get_def
};
// The column part, in the order the builders fill it.
struct XiColumnDef {
    uint32_t attrib;
    uint16_t order; // place among the siblings when position is 0
    uint16_t width; // form units, 8 per character (characters with pixel units)
    uint16_t min_width, max_width;
    uint16_t pix_width; // 0: from the width
    uint16_t buf_size;
    char* heading;
    uint16_t heading_centered;
    uint32_t heading_back_color, heading_fore_color;
    uint16_t look[4];
    int16_t position; // index before which it goes; 0 by order
    XiFontHandle font;
    uint32_t icon;
    int16_t icon_h_offset, icon_v_offset;
    XI_BITMAP* bitmap; // counted
    uint16_t cell_setting, no_heading_paint;
    uint16_t hidden, v_center, v_bottom, multi_line, editor_scroll_bar;
    uint16_t auto_tab;
    uint16_t enter_in_cell;
    uint16_t growable;
    uint32_t heading_icon_placement;
    uint32_t bitmap_placement;
};
struct XiColumnData {
    int32_t width;
    uint32_t attrib;
    int16_t sort_key;
    XiColumnDef* made_from;  // the part it was made from (its font and bitmap counted), for xi_get_def
    uint16_t tip_registered; // its heading's tool tip is registered (under the column's id)
};

// A zero-filled record of type T in tree memory under parent, constructed
// in place; null when memory runs out (the failure handler has run).
template <class T> T* XiTreeNew(void* parent) {
    void* block = XiTreeAlloc(sizeof(T), parent);
    return block ? new (block) T() : nullptr;
}

// A private copy of text under parent (null for null).
char* XiTreeStrDup(const char* text, void* parent);

// Builds the objects of a definition tree under parent (null for an
// interface at top level); in_list is 1 only when a list creates its
// columns. The first call runs the XI initialisation. Null when an
// interface cannot be created.
XiObj* xi_create(XiObj* parent, XiObjDef* def, uint16_t in_list = 0);
// The width in pixels that a list definition of fixed width needs for its
// fixed columns (at most fixed_count, and never all columns) and its widest
// scrolling column, columns from first_visible on counted as shown; the
// number of columns that stay fixed in *fixed_count (fewer when one would
// reach the definition's width). Column definitions without a pixel width
// get it here. A list without columns needs 0.
int32_t XiListFixedWidth(XiObjDef* def, int32_t cw, int32_t first_visible, int16_t* fixed_count,
                         bool pixel_units);
// Deletes the object with its subtree; 1, or 0 when a column's list refuses.
int16_t xi_delete(XiObj* obj);

// Inserts obj into its parent's children at position (-1 appends); the parent.
XiObj* XiObjAddChild(XiObj* obj, int32_t position);
void XiObjCreateChildren(XiObjDef* def, XiObj* obj, uint16_t in_list);
// Error 20001 when obj is not among its parent's children.
void XiObjRemoveChild(XiObj* obj);
// Position among the parent's children (the count when absent); a column's
// index is its column number.
int32_t XiObjChildIndex(const XiObj* obj);
// The child capacity of an object (slots allocated).
int32_t XiObjChildCapacity(const XiObj* obj);

// The object's attribute word (0 for types without one).
uint32_t XiObjAttrib(const XiObj* obj);
// The object's pixel rectangle in XI coordinates; error 20021 for a type
// without one (cells and rows).
XiRect* xi_get_rect(XiObj* obj, XiRect* out);
// The pixel rectangle of a definition tree; error 20019 for a type without one.
XiRect* xi_get_def_rect(XiObjDef* def, XiRect* out);

// Raises one of the library's numbered errors (severity 1, fatal unless the
// installed handler says go on).
void XiLibError(int32_t code);
