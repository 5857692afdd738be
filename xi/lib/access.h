#pragma once

#include <cstdint>

#include "xi/lib/xi_obj.h"

// The flat calls through which programs read and change XI objects once
// they exist: attribute words, texts, selections, the search by control id,
// the focus and the cursor. Each call checks the object's type and raises
// its numbered error (XinError, severity 1) for a type it does not serve;
// when the error handler lets the call return, it answers as its comment
// says. GUI thread only.

constexpr int32_t kXiErrGetAttrib = 20018;
constexpr int32_t kXiErrGetSel = 20022;
constexpr int32_t kXiErrGetTextRow = 20023;
constexpr int32_t kXiErrSetAttrib = 20027;
constexpr int32_t kXiErrSetSel = 20028;
constexpr int32_t kXiErrSetTextRow = 20029;
constexpr int32_t kXiErrGetObjCid = 30207;

// The attribute word: 65 for containers and interfaces, 0 for groups;
// error 20018 and 0 for another type code.
uint32_t xi_get_attrib(XiObj* obj);
// Stores the attribute word and redraws what it changes; hiding the focus
// moves the focus on. Error 20027 for a container or another type code.
void xi_set_attrib(XiObj* obj, uint32_t attrib);
// The object's text (null when none); with a buffer, at most size - 1
// characters and a zero are copied (nothing for size 0). Error 20023 for a row.
const char* xi_get_text(XiObj* obj, char* buffer, int32_t size);
// Sets the text; an equal text changes nothing. Error 20029 for a row.
void xi_set_text(XiObj* obj, const char* text);
// The selection of the focus field or cell (0, 0 without the focus). Error
// 20022 for the types without a selection.
void xi_get_sel(XiObj* obj, int32_t* start, int32_t* stop);
// Gives a field or cell the focus quietly and sets its selection. Error
// 20028 for the types without a selection.
void xi_set_sel(XiObj* obj, int32_t start, int32_t stop);
// The first object of parent's subtree with the control id; groups, cells
// and rows are not searched into. Null when none.
XiObj* xi_get_obj(XiObj* parent, int32_t cid);
// The children array (count out); for a group its member objects.
XiObj** xi_get_obj_members(XiObj* obj, int32_t* count);
// The focus object of the interface (null: of the active window's).
XiObj* xi_get_focus(XiObj* itf);
// The object a running focus change moves to, else null.
XiObj* xi_get_focus_target(XiObj* itf);
XinWindow* xi_get_window(XiObj* obj);
uintptr_t xi_get_app_data(XiObj* obj);
// Sets the window cursor unless locked and marks it set during this move.
void xi_set_cursor(XiObj* itf, int32_t cursor);
// Stores the lock; locking sets the cursor when it differs.
void xi_set_cursor_lock(XiObj* itf, int32_t cursor, uint16_t lock);
// Appends a control id to a group's members (other types: nothing).
void xi_group_add_member(XiObj* group, int32_t cid);
// The buffer size of a field's text (forms pass it to their children).
void xi_set_buf_size(XiObj* obj, int32_t size);

// List calls. Each raises its error for an object that is not a list (or
// row) and then returns without touching it.
constexpr int32_t kXiErrListInfo = 20020;
constexpr int32_t kXiErrScrollRec = 20024;
constexpr int32_t kXiErrInsertRow = 20026;
constexpr int32_t kXiErrScrollInternal = 20037;

// The number of records in the list's buffer (0 for a non-list).
int32_t xi_get_list_info(XiObj* list);
// The record of a buffered row, 0 when none.
int32_t xi_get_rec_at_row(XiObj* list, int32_t row);
// The buffer row of a record, -1 when none.
int32_t xi_get_row_of_rec(XiObj* list, int32_t record);
// Marks the list scrolled by the program and scrolls it: lines, or 1001
// page up, 1002 page down, 1003 to the percent, 1004 to the end.
void xi_scroll_internal(XiObj* list, int32_t lines, int32_t percent);
void xi_scroll(XiObj* list, int32_t lines, int32_t percent);
void xi_scroll_lines(XiObj* list, int32_t lines);
// Scrolls the columns right of the fixed ones: 1001 a page left, 1002 a
// page right, 1003 to the percent, else by that many columns. Anything but
// a list is left alone without an error.
void xi_hscroll(XiObj* list, int32_t columns, int32_t percent);
void xi_hscroll_lines(XiObj* list, int32_t columns);
// Makes the column the first scrolled one and scrolls the contents there.
void xi_hscroll_to_column(XiObj* list, int32_t column);
// Brings a list's vertical scroll bar up to date; other objects: nothing.
void xi_list_scroll_bar_update(XiObj* obj);
// Inserts a row for the record; its buffer row, -1 when refused.
int32_t xi_insert_row(XiObj* list, int32_t record, int32_t option);
// Marks the list scrolled by the program and scrolls to the record; the
// request's line word (error 20024 for a non-list).
int32_t xi_scroll_rec(XiObj* list, int32_t record, uint32_t color, uint32_t attrib);
struct XiScrollRecArgs {
    XiObj* list;
    int32_t record;
    uint32_t color, attrib;
    uint16_t flag;
};
// The same with the caller's flag; the list manager's answer.
int32_t xi_scroll_rec_args(XiScrollRecArgs* args);
// Clears the pending mark of every buffered row (error 20037 for a non-list).
void xi_list_rows_reset(XiObj* list);
// The list manager's search option, and a search with a text (error 20037
// for a non-list).
void xi_list_search_option(XiObj* list, uint16_t option);
void xi_list_search(XiObj* list, const char* text);
// Clears the list manager's mouse-down mark.
void xi_list_mouse_reset(XiObj* list);
// Stores the program's word of a row or cell in the list manager.
void xi_set_row_cell_word(XiObj* obj, uintptr_t value);

// As xi_get_rect; a list's bottom and right are scaled by to / from.
XiRect* xi_get_rect_scaled(XiObj* obj, XiRect* out, const XiRect* from, const XiRect* to);
// A copy of the object's font handle; empty for types without a font.
void XiObjFontGet(XiFontHandle& out, const XiObj* obj);
// The heading rectangle of a column.
XiRect* XiColumnHeadingRect(XiObj* column, XiRect* out);
// A field's text area, from a left-hand button on; other types as xi_get_rect.
XiRect* XiFieldTextRect(XiObj* field, XiRect* out);
constexpr int32_t kXiErrColumnWidth = 20010;
constexpr int32_t kXiErrSetFixed = 20031;
constexpr int32_t kXiErrGetFixed = 20038;
constexpr int32_t kXiErrSetRect = 20032;

// Gives the object a new pixel rectangle (a line its two points); error
// 20032 for forms, groups, cells, columns, interfaces and rows.
void xi_set_rect_only(XiObj* obj, const XiRect* rect);
// The same; with redraw, a visible object whose rectangle changed is
// invalidated at its old and its new place.
void xi_set_rect(XiObj* obj, const XiRect* rect, uint16_t redraw);
// A column's width in pixels; error 20010 for another type.
void xi_column_set_pixel_width(XiObj* column, int32_t pixels);
// A column's width in characters (pixel units) or form units.
void xi_column_set_width(XiObj* column, int32_t width);
void xi_set_fixed_columns(XiObj* list, int32_t count);
int32_t xi_get_fixed_columns(XiObj* list);
constexpr int32_t kXiErrDeleteRow = 20025;

// Deletes a row of a list (the row object names the list as its parent and
// the row in extra), moving the focus off it first: to the same column of
// the next row, else of the row before, else to the interface.
void xi_delete_row(XiObj* row);
// The same without focus handling.
void xi_delete_row_quiet(XiObj* row);
