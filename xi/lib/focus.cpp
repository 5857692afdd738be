/*
 * Moves the keyboard focus of an interface and finds where it goes next. xi_focus_move is the
 * core: Check turns the target into an object that can hold the focus and sends leave and enter
 * events, which the program may refuse; CarryOut then switches the focus, or Refused restores the
 * old state. Moves asked for during a check wait in a queue that RunPending empties in order.
 * xi_focus_search and xi_focus_neighbour supply targets by following the next_cid links. The state
 * of a change is kept in XiItfData, and callbacks may end the interface, hence the many XiItfLive
 * tests.
 */
#include "xi/lib/focus.h"

#include <algorithm>
#include <cassert>

#include "xi/lib/access.h"
#include "xi/lib/events.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xi/lib/obj_services.h"
#include "xi/lib/preferences.h"
#include "xi/lib/static_draw.h"
#include "xi/text/field.h"
#include "xin/app.h"
#include "xin/window_ops.h"

namespace {

constexpr uint32_t kVisibleEnabled = kXiAttrVisible | kXiAttrEnabled;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyUp = 301;
constexpr int32_t kKeyDown = 302;

// Both bits must be set: a visible but disabled object does not count as shown.
bool Shown(const XiObj* obj) {
    return obj && (XiObjAttrib(obj) & kVisibleEnabled) == kVisibleEnabled;
}

STX_RECORD* Editor(const XiObj* obj) {
    return obj && obj->type == XIT_FIELD ? static_cast<const XiFieldData*>(obj->data)->stx : nullptr;
}

// A field's state is read from its editor, not from XiObjAttrib, so a field without an editor
// counts as hidden. That is why fields are tested apart from other objects throughout.
bool FieldShown(const XiObj* obj) {
    STX_RECORD* stx = Editor(obj);
    return stx && (stx_get_attrib(stx) & kVisibleEnabled) == kVisibleEnabled;
}

bool ColumnUsable(const XiObj* column) {
    const uint32_t a = XiObjAttrib(column);
    return (a & kXiAttrEnabled) && !(a & kXiAttrNoCellFocus);
}

bool ListHasUsableColumn(const XiObj* list) {
    for (int16_t i = 0; i < list->nbr_children; ++i) {
        if (list->children[i]->type == XIT_COLUMN && ColumnUsable(list->children[i]))
            return true;
    }
    return false;
}

// A list stands for a cell of it: the focus cell's column when usable (else
// the next usable one), in its row (the first row when that has no record).
// Null without columns; the interface without rows or usable columns.
bool KeepsFocus(const XiObj* list) {
    return list->type == XIT_LIST && list->data && static_cast<const XiListData*>(list->data)->keep_focus;
}

// A list can take the focus: a column of it takes the cell focus, or the
// list keeps the focus itself.
bool ListCanTakeFocus(const XiObj* list) {
    return ListHasUsableColumn(list) || KeepsFocus(list);
}

// Picks the cell that receives the focus when the list itself is the target. A list without rows
// answers with the interface even when it could keep the focus itself.
XiObj* ResolveList(XiObj* list) {
    if (list->nbr_children == 0)
        return nullptr;
    LM lm = XiListLm(list);
    const int32_t rows = lm_get_nbr_recs(lm);
    if (rows == 0)
        return list->itf;
    const XiObj* focus = static_cast<XiListData*>(list->data)->focus_cell;
    const int32_t n = list->nbr_children;
    for (int32_t k = 0; k < n; ++k) {
        // Starts at the focus cell's column and wraps round: with 4 columns and the focus in
        // column 2, the order tried is 2, 3, 0, 1.
        const int32_t c = (focus->column + k) % n;
        if (!ColumnUsable(list->children[c]))
            continue;
        int32_t row = XiCellRow(focus);
        if (row < 0 || row >= rows)
            row = 0;
        return XiListCell(list, row, c, 0);
    }
    return KeepsFocus(list) ? list : list->itf;
}

// What a focusable list or column stands for in a search: a cell.
XiObj* CellFor(XiObj* obj) {
    if (obj->type == XIT_COLUMN)
        return XiListCell(obj->parent, 0, obj->column, 0);
    if (obj->type == XIT_LIST) {
        XiObj* cell = ResolveList(obj);
        // ResolveList answers with the interface when no cell is to be had. Here that becomes
        // null, so a search passes over the list and goes on to the next object.
        return cell && (cell->type == XIT_CELL || cell == obj) ? cell : nullptr;
    }
    return obj;
}

bool ColumnFocusable(const XiObj* column) {
    const XiObj* list = column->parent;
    return list && list->type == XIT_LIST && Shown(list) && Shown(column) && ColumnUsable(column) &&
           lm_get_nbr_recs(XiListLm(list)) > 0;
}

// Whether obj lies in the interface (a cell by its list).
bool InItf(XiObj* itf, const XiObj* obj) {
    // Cells are handed out by their list and are not among its children, so a cell belongs to the
    // interface when its list does.
    if (obj && obj->type == XIT_CELL)
        obj = obj->parent;
    return obj == itf || XiInTree(itf, obj);
}

bool Focusable(const XiObj* obj) {
    switch (obj->type) {
    case XIT_BTN:
    case XIT_SELF_DRAWN:
        return Shown(obj);
    case XIT_FIELD:
        return FieldShown(obj);
    case XIT_CELL:
        // A cell is accepted without a look at its row; Resolve and Check compare the row with the
        // record count later.
        return true;
    case XIT_COLUMN:
        return ColumnFocusable(obj);
    case XIT_LIST:
        return Shown(obj) && CellFor(const_cast<XiObj*>(obj)) != nullptr;
    default:
        return false;
    }
}

// Whether the walk of mode 0 goes into the object's children.
bool Searched(const XiObj* obj) {
    switch (obj->type) {
    case XIT_BTN:
    case XIT_FIELD:
    case XIT_GROUP:
    case XIT_CELL:
    case XIT_COLUMN:
    case XIT_LIST: // lists take the focus through their list manager
    case XIT_SELF_DRAWN:
        return false;
    default:
        return true;
    }
}

bool Matches(const XiObj* obj, int32_t mode, int32_t key) {
    switch (mode) {
    case kXiFocusFirst:
        return Focusable(obj);
    case kXiFocusFirstField:
        return obj->type == XIT_FIELD && FieldShown(obj);
    default: {
        // Finds the object that points at key, not the one whose id is key. This is how Backward
        // learns what comes before an object, as only forward links are stored.
        int32_t link = 0;
        return XiFocusLink(obj, &link) && link == key;
    }
    }
}

// Walks depth first, the object before its children. With mode kXiFocusLinkTo and key 105 it
// returns the first object whose next_cid is 105. In that mode and in the first-field mode groups
// alone are not entered, while kXiFocusFirst also skips the types named in Searched.
XiObj* Search(XiObj* obj, int32_t mode, int32_t key) {
    if (Matches(obj, mode, key))
        return mode == kXiFocusFirst ? CellFor(obj) : obj;
    if (mode == kXiFocusFirst ? !Searched(obj) : obj->type == XIT_GROUP)
        return nullptr;
    for (int16_t i = 0; i < obj->nbr_children; ++i) {
        if (XiObj* found = Search(obj->children[i], mode, key))
            return found;
    }
    return nullptr;
}

XiObj* FirstShownChild(XiObj* obj) {
    for (int16_t i = 0; i < obj->nbr_children; ++i) {
        if (Shown(obj->children[i]))
            return obj->children[i];
    }
    return nullptr;
}

bool IsRadioInContainer(const XiObj* obj) {
    return obj->type == XIT_BTN && static_cast<const XiBtnData*>(obj->data)->kind == kXiBtnRadio &&
           obj->parent && obj->parent->type == XIT_CONTAINER;
}

// Follows the links from obj to the next object that can take the focus, and returns obj itself
// when the chain offers no other. Null means that a link was missing or led to no object.
XiObj* Forward(XiObj* obj, int32_t direction, int32_t key) {
    XiObj* itf = obj->itf;
    XiItfData* d = XiItfDataOf(itf);
    if (direction == 0 && obj->type == XIT_FORM)
        return xi_focus_search(itf, kXiFocusFirstField);
    XiObj* start = obj;
    // Direction 2 leaves the enclosing object, so the walk starts from the parent's link. A list
    // that keeps the focus itself starts from its own link instead. Directly below the interface
    // there is no such link, and the search begins again at the first object.
    if (direction == 2 && !KeepsFocus(obj)) {
        start = obj->parent ? obj->parent : itf;
        if (start == itf)
            return xi_focus_search(itf, kXiFocusFirst);
    }
    XiObj* current = start;
    XiObj* first_reached = nullptr;
    for (;;) {
        int32_t link = 0;
        if (!XiFocusLink(current, &link)) {
            XiLibError(kXiErrNoLink);
            return nullptr;
        }
        int32_t cid = link;
        // After Enter, an active range replaces the link of an object outside it. With a range
        // from 100 to 110, cid 109 still follows its own link and cid 110 goes to the target.
        // enter_range_left tells Check not to work the target out again.
        if (d->last_key == kKeyEnter && d->enter_range_active) {
            if (current->cid < d->enter_range_from || current->cid >= d->enter_range_to) {
                d->enter_range_left = 1;
                cid = d->enter_range_target;
            }
        }
        XiObj* next = xi_get_obj(itf, cid);
        if (!next || next == obj || next == start)
            return next ? obj : nullptr;
        // Stops the walk on a ring of hidden objects. From A with links A to B, B to C and C to B,
        // B is remembered first; when it comes round again, A is returned.
        if (next == first_reached)
            return obj; // a closed chain without a focusable member
        if (!first_reached)
            first_reached = next;
        current = next;
        if (next->type == XIT_FIELD ? !FieldShown(next) : !Shown(next))
            continue;
        if (next->type == XIT_LIST && !ListCanTakeFocus(next))
            continue;
        // A radio button other than the first shown one in its container is passed over unless the
        // key is Down, so other keys enter the set at one place while Down steps through it.
        if (key != kKeyDown && IsRadioInContainer(next) && FirstShownChild(next->parent) != next)
            continue;
        if (next->type == XIT_FORM) {
            // A form is entered at its first shown child. One without such a child is passed over
            // and the walk goes on along the form's own link.
            if (XiObj* child = FirstShownChild(next))
                return child;
            continue;
        }
        return next;
    }
}

// The counterpart of Forward for directions 1 and 3. Each step back searches the whole interface
// for the object that links to the current one. Direction 3 starts from the parent.
XiObj* Backward(XiObj* obj, int32_t direction, int32_t key) {
    XiObj* itf = obj->itf;
    if (direction == 1 && obj->type == XIT_FORM)
        return xi_focus_search(itf, kXiFocusFirstField);
    XiObj* current = obj;
    if (direction == 3) {
        current = obj->parent ? obj->parent : itf;
        if (current == itf)
            return xi_focus_search(itf, kXiFocusFirst);
    }
    XiObj* result = nullptr;
    XiObj* first_reached = nullptr;
    for (;;) {
        XiObj* prev = xi_focus_search(itf, kXiFocusLinkTo, current->cid);
        // The first field of a form is reached through the form's own link:
        // back from it lies what links to the form.
        if (!prev && current->parent && current->parent->type == XIT_FORM &&
            FirstShownChild(current->parent) == current)
            prev = xi_focus_search(itf, kXiFocusLinkTo, current->parent->cid);
        if (!prev || prev == obj)
            return prev;
        if (prev == first_reached)
            return obj;
        if (!first_reached)
            first_reached = prev;
        current = prev;
        // The same tests as in Forward: hidden objects and lists that cannot take the focus are
        // stepped over, and the search goes on from them.
        if ((prev->type == XIT_FIELD ? !FieldShown(prev) : !Shown(prev)) ||
            (prev->type == XIT_LIST && !ListCanTakeFocus(prev)))
            continue;
        if (prev->type == XIT_FORM) {
            XiObj* child = FirstShownChild(prev);
            if (!child)
                continue;
            prev = child;
        }
        result = prev;
        break;
    }
    // Except for the Up key, a radio button reached from behind is exchanged for the first in its
    // container. If that one is not shown, the walk goes back along whatever links to it.
    if (key == kKeyUp || !IsRadioInContainer(result) || result->parent->children[0] == result)
        return result;
    XiObj* first = result->parent->children[0];
    while (first && !Shown(first))
        first = xi_focus_search(itf, kXiFocusLinkTo, first->cid);
    return first;
}

// The object a target stands for: a container its first shown button, a
// form its last focused field or its first shown child.
XiObj* Resolve(XiObj* target) {
    // A container or form may lead to another, so the target is resolved in steps, and the bound
    // of 64 ends the loop if they lead round in a circle.
    for (int guard = 0; target && guard < 64; ++guard) {
        if (target->type == XIT_CONTAINER) {
            if (target->nbr_children == 0) {
                XiLibError(kXiErrEmptyContainer);
                return nullptr;
            }
            XiObj* button = FirstShownChild(target);
            // A container without a shown button passes the focus on to the object after it.
            target = button ? button : xi_focus_neighbour(target, 0, 0);
            continue;
        }
        if (target->type == XIT_FORM) {
            auto* f = static_cast<XiFormData*>(target->data);
            // last_focus counts only while it still lies in the form's tree; otherwise the form
            // starts at its first shown child.
            XiObj* last = f->last_focus && XiInTree(target, f->last_focus) ? f->last_focus : nullptr;
            target = last ? last : FirstShownChild(target);
            continue;
        }
        if (target->type == XIT_LIST) {
            if (!Shown(target))
                XinError(kXiErrHiddenTarget, 0, 0);
            XiObj* resolved = ResolveList(target);
            if (resolved == target)
                break; // the list keeps the focus itself
            target = resolved;
            continue;
        }
        break;
    }
    if (!target)
        return nullptr;
    if (target->type == XIT_CELL) {
        if (XiCellRow(target) < 0 || XiCellRow(target) >= lm_get_nbr_recs(XiListLm(target->parent)))
            return target->itf; // a cell of no record
        if (!Shown(target->parent))
            XinError(kXiErrHiddenCell, 0, 0);
        return target;
    }
    const bool hidden = target->type == XIT_FIELD ? !FieldShown(target) : !Shown(target);
    if ((target->type == XIT_BTN || target->type == XIT_FIELD || target->type == XIT_LIST) && hidden)
        XinError(kXiErrHiddenTarget, 0, 0);
    return target;
}

XiObj* FormOf(const XiObj* obj) {
    for (XiObj* p = obj ? obj->parent : nullptr; p; p = p->parent) {
        if (p->type == XIT_FORM)
            return p;
    }
    return nullptr;
}

// Two answers: the return value says whether the interface still stands, *refused whether the
// program said no. The event lives on this stack, so refused can be read even when the interface
// is gone.
bool Send(XiObj* itf, int32_t type, XiObj* obj, int32_t reason, bool* refused) {
    XiEvent e{};
    e.type = type;
    e.obj = XiObjWord(obj);
    e.value = reason;
    const int32_t alive = XiEventCallbackDispatch(itf, &e);
    *refused = e.refused > 0;
    return alive != 0;
}

bool GroupHolds(const XiObj* group, int32_t cid) {
    const auto* g = static_cast<const XiGroupData*>(group->data);
    for (int32_t i = 0; g && i < g->count; ++i) {
        if (g->cids[i] == cid)
            return true;
    }
    return false;
}

// Group events for leaving (5) or entering (6) obj when other is the
// object on the other side; false when one was refused or the interface died.
// The control id a group holds for an object: a cell counts as its column.
int32_t GroupCid(const XiObj* obj) {
    if (obj && obj->type == XIT_CELL && obj->parent && obj->column >= 0 &&
        obj->column < obj->parent->nbr_children)
        return obj->parent->children[obj->column]->cid;
    return obj ? obj->cid : 0;
}

bool GroupEvents(XiObj* itf, int32_t type, XiObj* obj, XiObj* other, int32_t reason) {
    // An object that has left the interface has no groups to tell, and that is no refusal.
    if (!InItf(itf, obj))
        return true;
    const int32_t cid = GroupCid(obj), other_cid = GroupCid(other);
    // A group that holds both sides hears nothing, unless the focus changes rows. With columns 12
    // and 13 in one group, a step from 12 to 13 in the same row is silent, while a step from row 3
    // to row 4 sends a leave and an enter.
    const bool rows_differ =
        obj->type == XIT_CELL && other && other->type == XIT_CELL && XiCellRow(obj) != XiCellRow(other);
    for (int16_t i = 0; i < itf->nbr_children; ++i) {
        XiObj* g = itf->children[i];
        if (g->type != XIT_GROUP || !GroupHolds(g, cid) ||
            (other && GroupHolds(g, other_cid) && !rows_differ))
            continue;
        bool refused = false;
        if (!Send(itf, type, g, reason, &refused) || refused)
            return false;
    }
    return true;
}

// Whether obj is the list or one of its cells.
bool InList(const XiObj* obj, const XiObj* list) {
    return obj && (obj == list || (obj->type == XIT_CELL && obj->parent == list));
}

XiObj* ColumnOf(const XiObj* cell) {
    const XiObj* list = cell->parent;
    return cell->column >= 0 && cell->column < list->nbr_children ? list->children[cell->column] : nullptr;
}

// A row object that lives for one event.
XiObj RowObject(const XiObj* cell) {
    // The copy is not part of the tree. It takes its place from the cell, with extra carrying the
    // row, and its address holds only until the dispatch returns.
    XiObj row{};
    row.itf = cell->itf;
    row.parent = cell->parent;
    row.type = XIT_ROW;
    row.cid = cell->cid;
    row.extra = cell->extra;
    row.app_data2 = cell->app_data2;
    return row;
}

bool SendOk(XiObj* itf, int32_t type, XiObj* obj, int32_t reason) {
    bool refused = false;
    return Send(itf, type, obj, reason, &refused) && !refused;
}

// Levels are left from the inside out: cell, column, group, row, list. If the column, a group or
// the row refuses, the cell gets an enter event again, because it was told of a leave that does
// not take place.
bool LeaveCell(XiObj* itf, XiObj* old, XiObj* target, int32_t reason) {
    XiObj* list = old->parent;
    const bool same_list = target && target->type == XIT_CELL && target->parent == list;
    // From row 2, column 1 to row 3, column 1 of the same list, the cell and the row are left, but
    // the column and the list are not.
    const bool column_change = !same_list || target->column != old->column;
    const bool row_change = !same_list || XiCellRow(target) != XiCellRow(old);
    XiObj* column = ColumnOf(old);
    if (!SendOk(itf, kXiEventCellLeave, old, reason))
        return false;
    if (column_change && column && !SendOk(itf, kXiEventColumnLeave, column, reason)) {
        SendOk(itf, kXiEventCellEnter, old, reason);
        return false;
    }
    if (!GroupEvents(itf, kXiEventGroupLeave, old, target, reason)) {
        if (column)
            SendOk(itf, kXiEventColumnEnter, column, reason);
        SendOk(itf, kXiEventCellEnter, old, reason);
        return false;
    }
    if (row_change) {
        XiObj row = RowObject(old);
        if (!SendOk(itf, kXiEventRowLeave, &row, reason)) {
            if (column_change && column)
                SendOk(itf, kXiEventColumnEnter, column, reason);
            SendOk(itf, kXiEventCellEnter, old, reason);
            return false;
        }
    }
    if (!InList(target, list))
        return SendOk(itf, kXiEventListLeave, list, reason);
    return true;
}

// Levels are entered from the outside in: list, row, group, column, cell. A level shared with the
// old focus is not announced again.
bool EnterCell(XiObj* itf, XiObj* old, XiObj* target, int32_t reason) {
    XiObj* list = target->parent;
    const bool same_list = old && old->type == XIT_CELL && old->parent == list;
    if (!InList(old, list) && !SendOk(itf, kXiEventListEnter, list, reason))
        return false;
    if (!same_list || XiCellRow(old) != XiCellRow(target)) {
        XiObj row = RowObject(target);
        if (!SendOk(itf, kXiEventRowEnter, &row, reason))
            return false;
    }
    // The list-enter and row-enter callbacks may have removed records, so the row is checked again
    // before anything is told about a cell in it.
    const int32_t r = XiCellRow(target);
    if (r < 0 || r >= lm_get_nbr_recs(XiListLm(list)))
        return false;
    if (!GroupEvents(itf, kXiEventGroupEnter, target, old, reason))
        return false;
    XiObj* column = ColumnOf(target);
    if ((!same_list || old->column != target->column) && column &&
        !SendOk(itf, kXiEventColumnEnter, column, reason))
        return false;
    return SendOk(itf, kXiEventCellEnter, target, reason);
}

bool LeaveEvents(XiObj* itf, XiObj* old, XiObj* target, int32_t reason) {
    bool refused = false;
    switch (old->type) {
    case XIT_FIELD: {
        if (!Send(itf, kXiEventFieldLeave, old, reason, &refused) || refused)
            return false;
        if (!GroupEvents(itf, kXiEventGroupLeave, old, target, reason))
            return false;
        XiObj* form = FormOf(old);
        // The form is left only when the new target lies outside it; a step between two fields of
        // one form sends no form event. A field that the callbacks took out of the tree no longer
        // speaks for its form.
        if (form && XiInTree(itf, old) && FormOf(target) != form)
            return Send(itf, kXiEventFormLeave, form, reason, &refused) && !refused;
        return true;
    }
    case XIT_SELF_DRAWN:
        return Send(itf, kXiEventSelfDrawnLeave, old, reason, &refused) && !refused;
    case XIT_CELL:
        return LeaveCell(itf, old, target, reason);
    case XIT_LIST:
        if (!GroupEvents(itf, kXiEventGroupLeave, old, target, reason))
            return false;
        if (!InList(target, old))
            return Send(itf, kXiEventListLeave, old, reason, &refused) && !refused;
        return true;
    case XIT_ITF:
        return true;
    default:
        return GroupEvents(itf, kXiEventGroupLeave, old, target, reason);
    }
}

// Mirrors LeaveEvents with the form or list first and the object last. Types without enter events
// of their own, such as buttons, only tell their groups.
bool EnterEvents(XiObj* itf, XiObj* old, XiObj* target, int32_t reason) {
    bool refused = false;
    switch (target->type) {
    case XIT_FIELD: {
        XiObj* form = FormOf(target);
        if (form && FormOf(old) != form && (!Send(itf, kXiEventFormEnter, form, reason, &refused) || refused))
            return false;
        if (!GroupEvents(itf, kXiEventGroupEnter, target, old, reason))
            return false;
        return Send(itf, kXiEventFieldEnter, target, reason, &refused) && !refused;
    }
    case XIT_SELF_DRAWN:
        return Send(itf, kXiEventSelfDrawnEnter, target, reason, &refused) && !refused;
    case XIT_CELL:
        return EnterCell(itf, old, target, reason);
    case XIT_LIST:
        if (!InList(old, target) && (!Send(itf, kXiEventListEnter, target, reason, &refused) || refused))
            return false;
        return GroupEvents(itf, kXiEventGroupEnter, target, old, reason);
    case XIT_ITF:
        return true;
    default:
        return GroupEvents(itf, kXiEventGroupEnter, target, old, reason);
    }
}

// The leave-and-enter check; the target may change on the way.
bool Check(XiObj* itf, XiObj* old, XiObj** target_io, uint16_t send_events, uint16_t redirect,
           int32_t direction, int32_t reason) {
    // On success *target_io holds the object that really gets the focus, and checking stays set
    // for xi_focus_move to clear. On failure Refused tidies up.
    XiItfData* d = XiItfDataOf(itf);
    d->row_insert_mark = -1;
    XiObj* target = Resolve(*target_io);
    if (!target)
        return false;
    d->checking = 1;
    // Remembered because a leave callback may switch an enter range on. A range that is new after
    // the leave events overrides the target with the range's first object.
    const uint16_t range_before = d->enter_range_active;
    if (send_events && !LeaveEvents(itf, old, target, reason)) {
        if (XiItfLive(itf))
            d->checking = 0;
        return false;
    }
    if (!XiItfLive(itf))
        return false;
    // With a row inserted at 3, a target in row 5 moves to 6, as does one in row 5 when the
    // insertion is at 5. An insertion at 7 changes nothing, and a mark of -1 means no insertion.
    if (target->type == XIT_CELL && d->row_insert_mark >= 0 && d->row_insert_mark <= XiCellRow(target))
        target->extra += 1; // the cell's record moved down with the row inserted above it
    if (d->enter_range_active && !range_before) {
        if (XiObj* from = xi_get_obj(itf, d->enter_range_from))
            target = Resolve(from);
    }
    const bool old_there = InItf(itf, old);
    // The callbacks may have removed the target. The focus then goes to the object after the old
    // one, or to the interface when the old one is gone too.
    if (!target || !InItf(itf, target))
        target = old_there ? xi_focus_neighbour(old, 0, 0) : itf;
    if (!target)
        return false;
    if (target->type != XIT_ITF && target->type != XIT_CELL &&
        !(target->type == XIT_FIELD ? FieldShown(target) : Shown(target))) {
        // If the target is hidden by now, redirect decides whether the move fails or goes on to
        // the next object that can take the focus.
        if (!redirect)
            return false;
        target = old_there ? xi_focus_neighbour(target, 0, 0) : itf;
        if (!target)
            return false;
    }
    // The leave callbacks may have shown, hidden or relinked objects, so the way from the old
    // object is worked out again. Here direction 1 means next and 2 previous, whereas
    // xi_focus_neighbour takes 0 for next and 1 for previous.
    if ((direction == 1 || direction == 2) && !d->enter_range_left && target->type == XIT_FIELD &&
        old_there && old->type != XIT_ITF) {
        XiObj* again = xi_focus_neighbour(
            old, direction == 1 ? 0 : 1,
            static_cast<int32_t>(xi_get_pref(direction == 1 ? kXiPrefNextFieldKey : kXiPrefPrevFieldKey)));
        if (again)
            target = again;
    }
    d->enter_range_left = 0;
    // Records may have gone during the leave events, so the row is compared with the count once
    // more before anything is entered.
    if (target->type == XIT_CELL && XiCellRow(target) >= lm_get_nbr_recs(XiListLm(target->parent)))
        target = itf; // no current record
    d->entering = 1;
    if (send_events && !EnterEvents(itf, old, target, reason)) {
        if (XiItfLive(itf))
            d->entering = 0;
        return false;
    }
    if (!XiItfLive(itf))
        return false;
    d->entering = 0;
    *target_io = target;
    return true;
}

void Mark(XiObj* obj, bool on) {
    if (!obj)
        return;
    if (STX_RECORD* stx = Editor(obj)) {
        auto* f = static_cast<XiFieldData*>(obj->data);
        if (on) {
            // start_text keeps the text the field had when it took the focus. The former copy is
            // freed first, and the new one belongs to the field object.
            if (f->start_text)
                XiTreeFree(f->start_text);
            f->start_text = XiTreeStrDup(stx_get_text(stx, nullptr, 0), obj);
        }
        // The editor is told only of a real change, so marking the same field twice does not set
        // its focus again.
        if ((stx->focused != 0) != on)
            stx_focus_set(stx, on ? 1 : 0);
        return;
    }
    // Only a button that is not native is repainted here, together with its label if it has one.
    if (obj->type == XIT_BTN && !XiNativeButton(obj)) {
        auto* b = static_cast<XiBtnData*>(obj->data);
        XiRect r = b->rect;
        XiInvalidate(XiObjWindow(obj), &r);
        if (b->label_obj) {
            XiRect lr{};
            if (xi_get_rect(b->label_obj, &lr))
                XiInvalidate(XiObjWindow(obj), &lr);
        }
    }
}

// A list that takes the focus itself puts its focus cell on a selected row:
// the focus cell's own when selected, else the first selected loaded row;
// without one on row 0, and the program hears (event 36 for row 0, value 1)
// that the list has no row to take the focus. False when the interface went.
bool RevalidateFocusRow(XiObj* itf, XiObj* list, uint16_t send_events) {
    auto* l = static_cast<XiListData*>(list->data);
    LM lm = l->lm;
    if (lm_focus_state(lm) != kLmFocusNone)
        return true; // a cell of it is in edit: its row stands
    const int32_t rows = lm_get_nbr_recs(lm);
    XiObj* focus = l->focus_cell;
    // A row past the end is pulled back to the last one: with 5 rows and the focus cell in row 9,
    // row 4 is tried first. With no rows the value is -1 and both tests fall through.
    const int32_t own = std::min(XiCellRow(focus), rows - 1);
    if (own >= 0 && (lm_get_attrib(lm, kLmRow, own, 0) & kLmSelected)) {
        focus->extra = static_cast<uint32_t>(own);
        return true;
    }
    for (int32_t r = 0; r < rows; ++r) {
        if (lm_get_attrib(lm, kLmRow, r, 0) & kLmSelected) {
            focus->extra = static_cast<uint32_t>(r);
            return true;
        }
    }
    focus->extra = 0;
    focus->app_data2 = 0;
    if (!send_events)
        return true;
    XiObj row{};
    row.itf = itf;
    row.parent = list;
    row.type = XIT_ROW;
    row.cid = list->cid;
    XiEvent e{};
    e.type = kXiEventListNoRow;
    e.obj = XiObjWord(&row);
    e.value = 1;
    e.v.row.flags[0] = 1;
    return XiEventCallbackDispatch(itf, &e) != 0;
}

void CarryOut(XiObj* itf, XiObj* old, XiObj* target, uint16_t send_events) {
    // Comes before any state is changed, because its event may end the interface, and then nothing
    // of it may be written.
    if (target->type == XIT_LIST && !RevalidateFocusRow(itf, target, send_events))
        return;
    XiItfData* d = XiItfDataOf(itf);
    target->key_state = 1;
    d->edit_flag = 0;
    // A held mouse button follows the focus: if the old focus object owned the mouse, the new one
    // takes over; otherwise the ownership is dropped.
    if (d->mouse_obj && !d->mouse_locked)
        d->mouse_obj = d->mouse_obj == old ? target : nullptr;
    d->focus = target;
    if (d->scrollable)
        XiObjScrollIntoView(target);
    if (target->type == XIT_FIELD) {
        // Remembered so that Resolve can bring the focus back to this field when the form is next
        // the target.
        if (XiObj* form = FormOf(target))
            static_cast<XiFormData*>(form->data)->last_focus = target;
    }
    // A list whose cell loses the focus to anything but another cell of
    // it keeps the editor's text in the cell.
    if (old && old->type == XIT_CELL && (target->type != XIT_CELL || target->parent != old->parent))
        lm_focus_lose(XiListLm(old->parent));
    if (target->type == XIT_CELL) {
        auto* l = static_cast<XiListData*>(target->parent->data);
        // The list keeps this pointer after the move has ended. That is why xi_focus_move first
        // exchanges a cell record held by its caller for one of the list's ring cells.
        l->focus_cell = target;
        lm_focus_cell_set(l->lm, XiCellRow(target), target->column);
    }
    // Queue may have taken the mark off the old focus already; it is then only forgotten here and
    // not unmarked twice.
    if (d->old_unmarked == old)
        d->old_unmarked = nullptr;
    else
        Mark(old, false);
    Mark(target, true);
}

void DropPending(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    while (XiFocusRequest* r = d->pending) {
        d->pending = r->next;
        XiTreeFree(r);
    }
}

XiFocusRequest* TakePending(XiItfData* d) {
    XiFocusRequest* r = d->pending;
    if (r)
        d->pending = r->next;
    return r;
}

// Runs the queued requests in order; false when one of them fails.
bool RunPending(XiObj* itf) {
    // The interface is tested on each round, since the move just run may have ended it. Running
    // out of requests gives true, a lost interface gives false.
    while (XiItfLive(itf)) {
        XiFocusRequest* r = TakePending(XiItfDataOf(itf));
        if (!r)
            return true;
        XiFocusRequest copy = *r;
        // For a cell the target points into the request itself, so this must be found out before
        // the request is freed. The copy's target would otherwise point at freed memory, and it is
        // replaced by a cell fetched from the list.
        const bool cell = r->target == &r->cell;
        XiTreeFree(r);
        if (cell) // a cell of the ring again, as it was asked for
            copy.target = XiListCell(copy.cell.parent, XiCellRow(&copy.cell), copy.cell.column,
                                     static_cast<uint32_t>(copy.cell.app_data2));
        if (!xi_focus_move(copy.target, copy.send_events, copy.redirect, copy.direction, copy.reason))
            return false;
    }
    return false;
}

void SendDone(XiObj* itf, int32_t reason) {
    bool refused = false;
    Send(itf, kXiEventFocusDone, itf, reason, &refused);
}

void RunOperations(XiObj* itf) {
    if (!XiItfLive(itf))
        return;
    XiItfData* d = XiItfDataOf(itf);
    if (d->operations)
        d->operations->Run();
}

// Ends a failed move. The answer is always 0, so that xi_focus_move can return it directly.
int16_t Refused(XiObj* itf, uint16_t send_events, int32_t reason) {
    if (!XiItfLive(itf))
        return 0;
    XiItfData* d = XiItfDataOf(itf);
    // Cleared before the done event, so a move that its callback asks for runs at once and is not
    // put in the queue.
    d->checking = 0;
    d->change_target = nullptr;
    if (send_events)
        SendDone(itf, reason);
    if (!XiItfLive(itf))
        return 0;
    // The focus never changed, but the keyboard may have wandered during the callbacks; it is
    // given back to the object that still has the focus.
    xi_focus_activate(d->focus);
    RunOperations(itf);
    if (!XiItfLive(itf))
        return 0;
    d->focus_idle = 1;
    if (d->old_unmarked) {
        Mark(d->old_unmarked, true);
        d->old_unmarked = nullptr;
    }
    // What was queued while the move was checked goes with it; none of it is run after a refusal.
    DropPending(itf);
    d->change_phase = 0;
    return 0;
}

void Queue(XiObj* itf, XiObj* target, uint16_t send_events, uint16_t redirect, int32_t direction,
           int32_t reason) {
    XiItfData* d = XiItfDataOf(itf);
    // The first request in the queue takes the mark off the current focus at once and remembers
    // the object. Later ones leave it alone, and CarryOut or Refused settles it.
    if (!d->old_unmarked) {
        Mark(d->focus, false);
        d->old_unmarked = d->focus;
    }
    auto* r = XiTreeNew<XiFocusRequest>(itf);
    if (!r)
        return;
    *r = XiFocusRequest{target, XiObj{}, send_events, redirect, direction, reason, nullptr};
    // A cell is stored by value, because the record may stand for another cell by the time the
    // request runs.
    if (target->type == XIT_CELL) {
        r->cell = *target;
        r->target = &r->cell;
    }
    XiFocusRequest** link = &d->pending;
    // Requests are added at the end, so they run in the order they were made.
    while (*link)
        link = &(*link)->next;
    *link = r;
}

bool TakesEnterEither(const XiObj* a, const XiObj* b) {
    // True when exactly one of the two takes Enter. Only then does the look of the default buttons
    // change with the focus.
    return XiTakesEnter(a) != XiTakesEnter(b);
}

} // namespace

// Gives the control id that follows obj in the focus chain. For types without a link the answer is
// false and *link is left untouched.
bool XiFocusLink(const XiObj* obj, int32_t* link) {
    assert(obj != nullptr);
    switch (obj->type) {
    case XIT_BTN:
        *link = static_cast<const XiBtnData*>(obj->data)->next_cid;
        return true;
    case XIT_FIELD:
        *link = static_cast<const XiFieldData*>(obj->data)->next_cid;
        return true;
    case XIT_CONTAINER:
        *link = static_cast<const XiContainerData*>(obj->data)->next_cid;
        return true;
    case XIT_FORM:
        *link = static_cast<const XiFormData*>(obj->data)->next_cid;
        return true;
    case XIT_LIST:
        *link = static_cast<const XiListData*>(obj->data)->next_cid;
        return true;
    case XIT_SELF_DRAWN:
        *link = static_cast<const XiSelfDrawnData*>(obj->data)->next_cid;
        return true;
    default:
        return false;
    }
}

// Says whether Enter belongs to the object itself: always for a button, by the list manager's word
// for a cell, by the editor's for a field.
bool XiTakesEnter(const XiObj* obj) {
    if (!obj)
        return false;
    if (obj->type == XIT_BTN)
        return true;
    if (obj->type == XIT_CELL && obj->parent)
        return lm_cell_takes_enter(XiListLm(obj->parent), XiCellRow(obj), obj->column) != 0;
    STX_RECORD* stx = Editor(obj);
    return stx && stx_takes_enter(stx);
}

XiObj* xi_focus_search(XiObj* root, int32_t mode, int32_t key) {
    if (mode < kXiFocusFirst || mode > kXiFocusInitial) {
        XiLibError(kXiErrFocusMode);
        return nullptr;
    }
    if (!root)
        return nullptr;
    if (mode == kXiFocusInitial) {
        const XiItfData* d = XiItfDataOf(root);
        // The chosen first object is used only if it exists and is shown, or is the interface
        // itself. Otherwise the search goes on as kXiFocusFirst.
        if (d && d->initial_focus) {
            XiObj* obj = xi_get_obj(root, d->initial_focus);
            if (obj && (obj == root || (obj->type == XIT_FIELD ? FieldShown(obj) : Shown(obj))))
                return obj;
        }
        mode = kXiFocusFirst;
    }
    if (mode == kXiFocusFirst && root->type == XIT_ITF) {
        for (int16_t i = 0; i < root->nbr_children; ++i) {
            if (XiObj* found = Search(root->children[i], mode, key))
                return found;
        }
        return nullptr;
    }
    return Search(root, mode, key);
}

// Direction 0 is next, 1 previous, 2 next after the parent and 3 previous before the parent. From
// the interface any direction leads to its first focusable object.
XiObj* xi_focus_neighbour(XiObj* obj, int32_t direction, int32_t key) {
    if (!obj)
        return nullptr;
    if (obj->type == XIT_ITF)
        return xi_focus_search(obj, kXiFocusFirst);
    // An item range redirects the plain steps only; directions 2 and 3 pass it by.
    if (direction == 0 || direction == 1)
        if (XiObj* back = XiItemRangeExit(obj, direction == 0))
            return back;
    return direction == 0 || direction == 2 ? Forward(obj, direction, key) : Backward(obj, direction, key);
}

namespace {

// A cell record that the caller holds (a cell control keeps a copy of its
// own) is exchanged for one of its list's ring cells: the focus and the
// list's focus cell outlive the caller's record, which may go at once.
XiObj* RingCellFor(XiObj* target) {
    if (!target || target->type != XIT_CELL || !target->parent)
        return target;
    const auto* l = static_cast<XiListData*>(target->parent->data);
    if (!l)
        return target;
    // Compared by address, not by content: a copy with equal values still belongs to the caller
    // and must be exchanged.
    for (const XiObj& cell : l->cell_ring)
        if (&cell == target)
            return target;
    return XiListCell(target->parent, XiCellRow(target), target->column, target->app_data2);
}

} // namespace

// Answers 1 when the focus has moved, was there already or the request was queued, and 0 when the
// move failed or the interface went. A caller that needs the new focus at once must look at
// d->focus, not at this answer.
int16_t xi_focus_move(XiObj* target, uint16_t send_events, uint16_t redirect, int32_t direction,
                      int32_t reason) {
    XiObj* itf = target ? target->itf : nullptr;
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return 0;
    if (xi_focus_same(target, d->focus))
        return 1;
    target = RingCellFor(target);
    // A move for another reason than these three ends both ranges, so that they steer only the
    // moves they were set for.
    if (reason != 1 && reason != 2 && reason != 4) {
        d->enter_range_active = 0;
        d->item_range_active = 0;
    }
    bool top_level = false;
    // Only the outermost move finds focus_idle set. It alone empties the queue and sets the idle
    // state again; a move made from inside it returns earlier.
    if (d->focus_idle) {
        top_level = true;
        d->focus_idle = 0;
        d->change_phase = 0;
    } else if (d->checking) {
        Queue(itf, target, send_events, redirect, direction, reason);
        return 1;
    }
    XiObj* old = d->focus;
    d->checking = 1;
    d->change_target = target;
    XiObj* resolved = target;
    if (!Check(itf, old, &resolved, send_events, redirect, direction, reason))
        return Refused(itf, send_events, reason);
    d->checking = 0;
    d->change_target = nullptr;
    if (top_level)
        d->change_phase = 1;
    // Set again while the change is carried out, so that a move asked for by a callback in this
    // stretch is queued and does not cut in on a half-made change.
    d->checking = 1;
    d->change_target = resolved;
    CarryOut(itf, old, resolved, send_events);
    if (!XiItfLive(itf))
        return 0;
    d->checking = 0;
    d->change_target = nullptr;
    xi_focus_activate(resolved);
    if (InItf(itf, old) && TakesEnterEither(old, resolved))
        XiDefaultButtonsRedraw(itf);
    if (top_level) {
        d->change_phase = 2;
        // Requests queued during the check run before the done event, so the program hears that
        // event when the focus has settled.
        if (!RunPending(itf))
            return 0; // the failed request has restored the idle state
    }
    if (send_events)
        SendDone(itf, reason);
    XiFlushDeferredEvents();
    RunOperations(itf);
    if (!top_level)
        return 1;
    if (!XiItfLive(itf))
        return 0;
    // A move made from the done event or the operations is not the outermost one and leaves its
    // queued requests behind, so the queue is emptied a second time.
    if (!RunPending(itf))
        return 0;
    d->focus_idle = 1;
    d->change_phase = 0;
    return 1;
}

namespace {

// Hidden objects and cells of columns that refuse the focus take none.
bool MayTakeFocus(const XiObj* obj) {
    if (!obj)
        return false;
    if (obj->type == XIT_CELL) {
        const XiObj* column = ColumnOf(obj);
        return !column || !(XiObjAttrib(column) & kXiAttrNoCellFocus);
    }
    // Being visible is enough here; whether the object is also enabled is tested later in Check.
    // The interface itself may always take the focus.
    return obj->type == XIT_ITF || (XiObjAttrib(obj) & kXiAttrVisible);
}

} // namespace

int16_t xi_focus_set(XiObj* obj, int32_t reason) {
    // redirect is 0, so if the callbacks hide the object meanwhile, the move fails and does not go
    // on to a neighbour.
    return MayTakeFocus(obj) ? xi_focus_move(obj, 1, 0, 0, reason) : 0;
}

int16_t xi_focus_set_quiet(XiObj* obj) {
    // Neither leave, enter nor done events are sent. Reason 0 is not among those that keep the
    // ranges, so this ends them too.
    return MayTakeFocus(obj) ? xi_focus_move(obj, 0, 0, 0, 0) : 0;
}

// Lets the program validate the focus field by sending it a leave and, if accepted, an enter
// event, while the focus stays where it is. Without a focus field there is nothing to check and
// the answer is 1.
int16_t xi_focus_check(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return 1;
    if (d->checking) {
        XinError(kXiErrCheckRunning, 0, 0);
        return 0;
    }
    XiObj* focus = d->focus;
    if (!focus || focus->type != XIT_FIELD)
        return 1;
    // Marks a check as running, so that moves asked for by these two callbacks are queued and not
    // carried out in the middle of it.
    d->checking = 1;
    d->change_target = focus;
    bool refused = false;
    bool ok = Send(itf, kXiEventFieldLeave, focus, 0, &refused) && !refused;
    if (ok && XiItfLive(itf))
        ok = Send(itf, kXiEventFieldEnter, focus, 0, &refused) && !refused;
    if (!XiItfLive(itf))
        return 0;
    d->edit_flag = 0;
    d->checking = 0;
    d->change_target = nullptr;
    XiFlushDeferredEvents();
    return ok ? 1 : 0;
}

// Sets the range that Forward consults after Enter. Nothing is changed unless the first object
// exists and is shown, since Check may make it the target.
int16_t xi_focus_enter_range(XiObj* itf, int32_t from_cid, int32_t to_cid, int32_t target_cid) {
    XiItfData* d = XiItfDataOf(itf);
    XiObj* from = d ? xi_get_obj(itf, from_cid) : nullptr;
    if (!from || !(from->type == XIT_FIELD ? FieldShown(from) : Shown(from)))
        return 0;
    d->enter_range_active = 1;
    d->enter_range_from = from_cid;
    d->enter_range_to = to_cid;
    d->enter_range_target = target_cid;
    return 1;
}

int16_t xi_set_item_change_range(XiObj* itf, int32_t return_cid, int32_t last_cid, int32_t first_cid) {
    XiItfData* d = XiItfDataOf(itf);
    XiObj* back = d ? xi_get_obj(itf, return_cid) : nullptr;
    if (!back || !(back->type == XIT_FIELD ? FieldShown(back) : Shown(back)))
        return 0;
    d->item_range_active = 1;
    d->item_range_return = return_cid;
    d->item_range_last = last_cid;
    d->item_range_first = first_cid;
    return 1;
}

XiObj* XiItemRangeExit(XiObj* obj, bool forward) {
    XiItfData* d = obj ? XiItfDataOf(obj->itf) : nullptr;
    // With first 10, last 12 and return 50, going forward from 12 or back from 10 leads to 50,
    // while 11 follows its links both ways.
    if (!d || !d->item_range_active || obj->cid != (forward ? d->item_range_last : d->item_range_first))
        return nullptr;
    XiObj* back = xi_get_obj(obj->itf, d->item_range_return);
    // A range whose return object is the one left (a choice made in place)
    // or is no longer focusable leaves the keys their usual way.
    if (!back || back == obj || !Focusable(back))
        return nullptr;
    return back;
}

bool XiItfFocusBusy(const XiObj* obj) {
    const XiItfData* d = obj ? XiItfDataOf(obj->itf) : nullptr;
    return d && d->checking;
}

bool xi_focus_same(const XiObj* a, const XiObj* b) {
    if (a == b)
        return true;
    if (!a || !b || a->type != XIT_CELL || b->type != XIT_CELL)
        return false;
    // Ring cells at different addresses may stand for the same place, so two cells are compared by
    // list, row, column and app_data2.
    return a->parent == b->parent && a->extra == b->extra && a->column == b->column &&
           a->app_data2 == b->app_data2;
}

void xi_focus_activate(XiObj* obj) {
    if (!obj || obj->type == XIT_SELF_DRAWN)
        return;
    XinWindow* window = XiObjWindow(obj);
    // The keyboard may sit on another of the interface's native buttons, or
    // on the frame: the focus still follows, or keys keep going to the old
    // control (Return pressing the button left behind).
    if (!window || !XinWindowHolderIsActive(window))
        return;
    // A native button has a window of its own that must receive the keys; other objects get them
    // through the interface's window.
    if (obj->type == XIT_BTN && XiNativeButton(obj)) {
        if (XinWindow* own = static_cast<XiBtnData*>(obj->data)->window)
            XinWindowActivate(own);
        return;
    }
    XinWindowActivate(window);
}

void XiFocusOwnerCheck(XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    // Only reports the mismatch; the focus is left as it is.
    if (d && d->focus && d->focus->itf != itf)
        XiLibError(kXiErrFocusOwner);
}
