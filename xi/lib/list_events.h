#pragma once

#include <cstdint>

#include "xi/lib/xi_obj.h"

// Lists' cells and the list manager's reports. A cell object is taken from
// the list's ring of six, in the slot after the focus cell.

// A cell object of the list for (row, column, kind).
XiObj* XiListCell(XiObj* list, int32_t row, int32_t column, uint32_t kind = 0);
// The row and column of a cell object.
inline int32_t XiCellRow(const XiObj* cell) {
    return static_cast<int32_t>(cell->extra);
}
// The list manager of a list object (null for anything else).
LM XiListLm(const XiObj* list);
// The list manager's callback: its events become XI events of the list's interface.
void XiLmCallback(LmEvent* event);

// Installs what the list manager asks of the interface layer: preferences,
// the focus and the mouse trap, and the column objects that follow its
// column gestures. XI's initialisation calls it.
void XiLmServicesInstall();
// Makes, moves or (without the definition's wish for one) leaves out the
// list's vertical scroll bar window: right of the list, beside its rows,
// shown and enabled with the list. The bar's events reach the list as
// control events of the list's id.
void XiListVBarPlace(XiObj* list);
// Makes or moves the scroll bar under the columns of a list of fixed width
// (none for other lists): beside the fixed columns, down from the columns'
// bottom; it follows the sideways scroll of the columns. Its events reach
// the list as control events of the list's bar id.
void XiListHBarPlace(XiObj* list);
// Both bars of the list (and its corner button) to their places.
void XiListBarsPlace(XiObj* list);
// The bar's range, page and thumb from the list's sideways scroll.
void XiListHBarUpdate(XiObj* list);
// The list under obj (obj included) whose sideways bar has the control id; null none.
XiObj* XiListOfHBar(XiObj* obj, int32_t id);
// Registers, moves or takes back the tool tips of the list's headings: a
// column object with a tip text has one over the shown part of its heading
// while the list is visible and the column is not scrolled out of view.
void XiListHeadingTipsUpdate(XiObj* list);
// The rectangle of the list's vertical scroll bar window (XI coordinates);
// false when the list has none.
bool XiListVBarRect(const XiObj* list, XiRect* out);
// The rectangle of the list's sideways scroll bar (XI coordinates); false
// when the list has none.
bool XiListHBarRect(const XiObj* list, XiRect* out);
// Destroys the list's scroll bar windows.
void XiListVBarDestroy(XiObj* list);
// Moves a list's column object from one index to another and renumbers the
// columns; the list manager's own columns are left to the caller.
void XiListChildrenMove(XiObj* list, int32_t from, int32_t to);

constexpr int32_t kXiErrUnknownLmEvent = 20009;
