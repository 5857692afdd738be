#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/lib/xi_obj.h"

// Calls on created lists and their columns that the list controls of the
// class layer use: a copy of an object's definition tree, moving a column,
// a column's flag, rectangle, width and text buffer, and resizing a list.
// Each raises the error its comment names for an object of another type
// and then returns without touching it. GUI thread only.

constexpr int32_t kXiErrMoveColumn = 20040;
constexpr int32_t kXiErrListSize = 20041;

// A new root definition describing the created object as it is now (a list
// with its columns); null for the types without one. Freed with
// xi_copy_def_free, which gives back the fonts and bitmaps it holds.
XiObjDef* xi_copy_def(XiObj* obj);
void xi_copy_def_free(XiObjDef* def);

// Moves a column of a created list to position (clamped to the columns);
// the cells of the moved column ask the owner for their texts again. With
// flag the list is redrawn. Error 20040 for anything but a list's column.
void xi_move_column(XiObj* column, int32_t position, uint16_t flag);
// The column's flag that its definition's auto-tab word carries (0 for
// anything else).
uint16_t xi_column_get_flag(const XiObj* column);
// The column's rectangle in window units (the empty rectangle for
// anything else).
XiRect* xi_column_get_rect(XiObj* column, XiRect* out);
// The text buffer of a field's editor or of a column's cells, in bytes
// with the terminating zero.
void xi_set_buffer_size(XiObj* obj, int32_t size);
// Resizes a created list: its rows area to height rows and, when width is
// positive, its width to width characters; the rows are laid out again and
// the old and the new place are redrawn. Error 20041 for a non-list.
void xi_set_list_size(XiObj* list, int32_t height, int32_t width);
