/*
 * Reads and changes existing XI objects by switching on the type code and casting the data pointer
 * to that type's record. Attributes and texts of cells belong to the list manager of the parent
 * list and are reached by row and column number, while a field's go to its editor record when it
 * has one. For the other types a setter compares old and new state, stores the new one, passes it
 * to a native window where there is one, and invalidates the area. The interface data is shared
 * state: focus, running focus change, row insertion mark and cursor. Hiding an object or calling
 * xi_delete_row moves the focus away before the change itself.
 */
#include "xi/lib/access.h"

#include <algorithm>
#include <cstring>

#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xi/lib/obj_services.h"
#include "xi/lib/preferences.h"
#include "xi/list/list_manager.h"
#include "xi/text/field.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/tips_mdi.h"
#include "xin/window_ops.h"

namespace {

// Null stands for three cases at once: no object, an object that is not a field, and a field
// without an editor. Callers therefore use one test both as type check and as null check.
STX_RECORD* Editor(const XiObj* obj) {
    return obj && obj->type == XIT_FIELD ? static_cast<const XiFieldData*>(obj->data)->stx : nullptr;
}

// Copies at most size - 1 characters and a zero; nothing for size 0.
void CopyOut(char* buffer, int32_t size, const char* text) {
    if (!buffer || size <= 0)
        return;
    // With size 4 and the text "abcdef" the loop stops at i = 3, giving "abc" and the zero in the
    // last byte. A null text ends the loop at once and leaves an empty string.
    int32_t i = 0;
    for (; text && text[i] && i < size - 1; ++i)
        buffer[i] = text[i];
    buffer[i] = '\0';
}

// Reads the type without a null test, so callers must have ruled out a null object first.
bool HasSelectionType(const XiObj* obj) {
    return obj->type == XIT_FIELD || obj->type == XIT_CELL;
}

// The rectangle comes by value, so XiInvalidate receives the address of a local copy and not of
// the rectangle stored in the object.
void InvalidateRect(XiObj* obj, XiRect r) {
    XiInvalidate(XiObjWindow(obj), &r);
}

// Points into the type's own data record, so that xi_set_attrib can store through one pointer
// whatever the type. Null means that the type keeps no attribute word there; xi_set_attrib turns
// that into its error.
uint32_t* AttribSlot(XiObj* obj) {
    switch (obj->type) {
    case XIT_BTN:
        return &static_cast<XiBtnData*>(obj->data)->attrib;
    case XIT_FORM:
        return &static_cast<XiFormData*>(obj->data)->attrib;
    case XIT_FIELD:
        return &static_cast<XiFieldData*>(obj->data)->attrib;
    case XIT_LINE:
        return &static_cast<XiLineData*>(obj->data)->attrib;
    case XIT_RECT:
        return &static_cast<XiRectData*>(obj->data)->attrib;
    case XIT_TEXT:
        return &static_cast<XiTextData*>(obj->data)->attrib;
    case XIT_SELF_DRAWN:
        return &static_cast<XiSelfDrawnData*>(obj->data)->attrib;
    case XIT_LIST:
        return &static_cast<XiListData*>(obj->data)->attrib;
    case XIT_COLUMN:
        return &static_cast<XiColumnData*>(obj->data)->attrib;
    default:
        return nullptr;
    }
}

// Acts when the new word lacks the visible bit and the object holds the focus. While a focus
// change is already being checked it does nothing, so no second change is started inside the
// first.
void HideFocus(XiObj* obj, uint32_t attrib) {
    XiItfData* d = XiItfDataOf(obj->itf);
    if ((attrib & kXiAttrVisible) || !d || d->focus != obj || d->checking)
        return;
    XiObj* next = xi_focus_neighbour(obj, 2, 0);
    // Without another object to go to, the interface itself takes the focus, so the hidden object
    // is not chosen again.
    if (!next || next == obj)
        next = obj->itf;
    xi_focus_set(next, 0);
}

// Follows the visible bit: the tooltip is added when the object appears and removed when it
// disappears, under the control id in both cases. If the bit did not flip nothing happens, so
// setting the same word twice does not add the tooltip twice.
void Tooltip(XiObj* obj, uint32_t changed, uint32_t attrib) {
    if (obj->type == XIT_COLUMN || obj->type == XIT_ITF || !(changed & kXiAttrVisible) || !obj->help ||
        !obj->help[0])
        return;
    XiRect r{};
    XinWindow* window = XiObjTooltipWindow(obj, &r);
    if (!window)
        return;
    if (attrib & kXiAttrVisible)
        XinWindowTooltipAdd(window, static_cast<uint32_t>(obj->cid), r, obj->help);
    else
        XinWindowTooltipRemove(window, static_cast<uint32_t>(obj->cid));
}

// A native button is shown, hidden and enabled through its own window; a drawn one has its area
// invalidated when its visibility flips. Either way the word is stored in the button's data, which
// xi_set_attrib leaves to this function.
void SetButtonAttrib(XiObj* obj, uint32_t attrib, uint32_t changed) {
    auto* b = static_cast<XiBtnData*>(obj->data);
    if (XiNativeButton(obj) && b->window) {
        if (changed & kXiAttrVisible) {
            XinWindowVisibleSet(b->window, (attrib & kXiAttrVisible) ? 1 : 0);
            InvalidateRect(obj, b->rect);
        }
        if (changed & kXiAttrEnabled)
            XinWindowEnable(b->window, (attrib & kXiAttrEnabled) ? 1 : 0);
    } else if (changed & kXiAttrVisible) {
        // The extra two pixels for this kind go into a local copy, so the stored rectangle does
        // not grow with each change.
        XiRect r = b->rect;
        if (b->kind == kXiBtnRadio2)
            r.bottom += 2;
        InvalidateRect(obj, r);
    }
    b->attrib = attrib;
    // The label is an object of its own and gets the same word through xi_set_attrib, including
    // that call's focus, tooltip and redraw steps.
    if (b->label_obj)
        xi_set_attrib(b->label_obj, attrib);
}

// The end points may come in any order, so the smaller and larger coordinates are picked first.
// The margin keeps a level or upright line from having an empty box: points (10, 50) and (10, 20),
// vertical first, give top 9, left 19, bottom 13, right 53.
XiRect LineBox(const XiLineData* l) {
    XiRect r{std::min(l->pixel_point1.vertical, l->pixel_point2.vertical),
             std::min(l->pixel_point1.horizontal, l->pixel_point2.horizontal),
             std::max(l->pixel_point1.vertical, l->pixel_point2.vertical),
             std::max(l->pixel_point1.horizontal, l->pixel_point2.horizontal)};
    r.top -= 1;
    r.left -= 1;
    r.bottom += 3;
    r.right += 3;
    return r;
}

// Searches depth first, testing an object before its children, so with duplicate control ids the
// parent wins over the child and an earlier child over a later one.
XiObj* FindObj(XiObj* obj, int32_t cid, bool* passed_group) {
    if (obj->cid == cid)
        return obj;
    // This test follows the id comparison, so a group, cell or row can itself be found although
    // its contents are not searched. With the preference set, the error is raised for each such
    // object passed, even if a later sibling then matches.
    if (obj->type == XIT_GROUP || obj->type == XIT_CELL || obj->type == XIT_ROW) {
        if (xi_get_pref(kXiPrefGetObjWarning))
            XiLibError(kXiErrGetObjCid);
        *passed_group = true;
        return nullptr;
    }
    for (int16_t i = 0; i < obj->nbr_children; ++i) {
        if (XiObj* found = FindObj(obj->children[i], cid, passed_group))
            return found;
    }
    return nullptr;
}

} // namespace

uint32_t xi_get_attrib(XiObj* obj) {
    if (!obj)
        return 0;
    switch (obj->type) {
    case XIT_CONTAINER:
    case XIT_ITF:
        return kXiAttrVisible | kXiAttrEnabled;
    case XIT_GROUP:
        return 0;
    case XIT_FIELD:
        // A field with an editor answers from the editor; the word in the field's data counts
        // while there is none.
        if (STX_RECORD* stx = Editor(obj))
            return stx_get_attrib(stx);
        return XiObjAttrib(obj);
    case XIT_BTN:
    case XIT_FORM:
    case XIT_LINE:
    case XIT_RECT:
    case XIT_TEXT:
    case XIT_SELF_DRAWN:
    case XIT_LIST:
    case XIT_COLUMN:
        return XiObjAttrib(obj);
    case XIT_CELL:
        // The parent must be a list here, as its list manager holds the cell's word under row and
        // column.
        return lm_get_attrib(XiListLm(obj->parent), kLmCell, XiCellRow(obj), obj->column);
    case XIT_ROW:
        return lm_get_attrib(XiListLm(obj->parent), kLmRow, XiCellRow(obj), 0);
    default:
        XiLibError(kXiErrGetAttrib);
        return 0;
    }
}

void xi_set_attrib(XiObj* obj, uint32_t attrib) {
    if (!obj)
        return;
    // These types are left alone without an error, unlike a container, which has no slot and ends
    // in the error below.
    if (obj->type == XIT_FORM || obj->type == XIT_GROUP || obj->type == XIT_ITF)
        return;
    if (obj->type == XIT_CELL || obj->type == XIT_ROW) {
        const int32_t part = obj->type == XIT_CELL ? kLmCell : kLmRow;
        lm_set_attrib(XiListLm(obj->parent), part, XiCellRow(obj), obj->column, attrib, 0);
        return;
    }
    uint32_t* slot = AttribSlot(obj);
    if (!slot) {
        XiLibError(kXiErrSetAttrib);
        return;
    }
    // The exclusive or leaves exactly the bits that differ: going from visible and enabled to
    // enabled alone leaves the visible bit. It has to be taken before the new word is stored, or
    // nothing would seem changed.
    const uint32_t changed = xi_get_attrib(obj) ^ attrib;
    // The focus leaves while the old word is still in place; the store comes afterwards in the
    // switch.
    HideFocus(obj, attrib);
    Tooltip(obj, changed, attrib);
    switch (obj->type) {
    case XIT_BTN:
        SetButtonAttrib(obj, attrib, changed);
        return;
    case XIT_FIELD: {
        *slot = attrib;
        // The editor has its own word, and xi_get_attrib reads that one, so both have to be set.
        if (STX_RECORD* stx = Editor(obj))
            stx_set_attrib(stx, attrib);
        if (changed & kXiAttrVisible)
            InvalidateRect(obj, static_cast<XiFieldData*>(obj->data)->rect);
        return;
    }
    case XIT_LINE:
        *slot = attrib;
        if (changed & kXiAttrVisible)
            InvalidateRect(obj, LineBox(static_cast<XiLineData*>(obj->data)));
        return;
    case XIT_LIST: {
        *slot = attrib;
        // The list manager gets the word as well as the list's data, so the two stay in step.
        lm_set_attrib(XiListLm(obj), kLmList, 0, 0, attrib, 0);
        auto* l = static_cast<XiListData*>(obj->data);
        for (XinWindow* bar : {l->v_bar, l->h_bar}) { // the bars are windows of their own
            if (!bar)
                continue;
            XinWindowVisibleSet(bar, (attrib & kXiAttrVisible) ? 1 : 0);
            XinWindowEnable(bar, (attrib & kXiAttrEnabled) ? 1 : 0);
        }
        return;
    }
    case XIT_COLUMN:
        *slot = attrib;
        if (obj->parent)
            lm_set_attrib(XiListLm(obj->parent), kLmColumn, obj->column, 0, attrib, 0);
        return;
    default: {
        *slot = attrib;
        XiRect r{};
        // Types without a case of their own take their area from xi_get_rect; if it yields no
        // rectangle, the word is stored and nothing is invalidated.
        if ((changed & kXiAttrVisible) && xi_get_rect(obj, &r))
            InvalidateRect(obj, r);
        return;
    }
    }
}

// The pointer returned is to the text as its holder keeps it, not to the caller's buffer. For a
// button or text object it ends with the next xi_set_text that changes the text, because the old
// string is freed there. Callers that need it longer should pass a buffer.
const char* xi_get_text(XiObj* obj, char* buffer, int32_t size) {
    if (!obj)
        return nullptr;
    const char* text = nullptr;
    switch (obj->type) {
    case XIT_BTN:
        text = static_cast<XiBtnData*>(obj->data)->text;
        break;
    case XIT_FIELD:
        if (STX_RECORD* stx = Editor(obj))
            text = stx_get_text(stx, nullptr, 0);
        break;
    case XIT_TEXT:
        text = static_cast<XiTextData*>(obj->data)->text;
        break;
    case XIT_ITF: {
        XinWindow* window = XiObjWindow(obj);
        text = window ? XinWindowTitleGet(window) : nullptr;
        break;
    }
    case XIT_CELL:
        text = lm_get_text(XiListLm(obj->parent), nullptr, 0, XiCellRow(obj), obj->column, 0);
        break;
    case XIT_COLUMN:
        // A column's text is its heading, which the list manager keeps as a cell of the special
        // row kLmHeadingRow.
        text = obj->parent ? lm_get_text(XiListLm(obj->parent), nullptr, 0, kLmHeadingRow, obj->column, 0)
                           : nullptr;
        break;
    case XIT_ROW:
        XiLibError(kXiErrGetTextRow);
        return nullptr;
    case XIT_FORM:
    case XIT_GROUP:
    case XIT_LIST:
        // The buffer is set to an empty string although the answer is null, so callers that look
        // at the buffer alone find a valid string.
        CopyOut(buffer, size, "");
        return nullptr;
    default:
        break;
    }
    // A null text leaves the caller's buffer as it was.
    if (text)
        CopyOut(buffer, size, text);
    return text;
}

void xi_set_text(XiObj* obj, const char* text) {
    if (!obj)
        return;
    if (obj->type == XIT_ROW) {
        XiLibError(kXiErrSetTextRow);
        return;
    }
    XiItfData* d = XiItfDataOf(obj->itf);
    // The flag is cleared before the texts are compared, so setting the focus object to the text
    // it already has still resets it.
    if (d && d->focus == obj)
        d->edit_flag = 0;
    const char* now = xi_get_text(obj, nullptr, 0);
    // Null is taken as the empty string. An object that has no text yet does not count as equal to
    // it, so the text is still stored.
    if (!text)
        text = "";
    if (now && std::strcmp(now, text) == 0)
        return;
    switch (obj->type) {
    case XIT_BTN: {
        auto* b = static_cast<XiBtnData*>(obj->data);
        // The new copy is made before the old string is freed, because the caller's text may point
        // into the old one, for example at its second character.
        char* old = b->text;
        b->text = XiTreeStrDup(text, obj);
        if (old)
            XiTreeFree(old);
        // A button with a window shows its text as the window title; a drawn one must be
        // invalidated, which is pointless while it is hidden.
        if (b->window)
            XinWindowTitleSet(b->window, b->text);
        else if (b->attrib & kXiAttrVisible)
            InvalidateRect(obj, b->rect);
        return;
    }
    case XIT_FIELD:
        if (STX_RECORD* stx = Editor(obj))
            stx_set_text(stx, text);
        return;
    case XIT_TEXT: {
        auto* t = static_cast<XiTextData*>(obj->data);
        char* old = t->text;
        t->text = XiTreeStrDup(text, obj);
        if (old)
            XiTreeFree(old);
        if (t->attrib & kXiAttrVisible)
            InvalidateRect(obj, t->rect);
        return;
    }
    case XIT_ITF:
        if (XinWindow* window = XiObjWindow(obj))
            XinWindowTitleSet(window, text);
        return;
    case XIT_CELL:
        lm_set_text(XiListLm(obj->parent), text, XiCellRow(obj), obj->column, 0);
        return;
    case XIT_COLUMN:
        if (obj->parent)
            lm_set_text(XiListLm(obj->parent), text, kLmHeadingRow, obj->column, 0);
        return;
    default:
        return;
    }
}

// Both results are set to 0 before the object is looked at, so they are defined on every return,
// and neither pointer may be null.
void xi_get_sel(XiObj* obj, int32_t* start, int32_t* stop) {
    *start = *stop = 0;
    if (!obj)
        return;
    if (!HasSelectionType(obj)) {
        XiLibError(kXiErrGetSel);
        return;
    }
    const XiItfData* d = XiItfDataOf(obj->itf);
    if (!d || !xi_focus_same(d->focus, obj))
        return;
    if (obj->type == XIT_CELL) {
        // The focus cell is edited by its list's editor.
        lm_focus_get_selection(XiListLm(obj->parent), start, stop);
        return;
    }
    if (STX_RECORD* stx = Editor(obj))
        stx_get_sel(stx, start, stop);
}

void xi_set_sel(XiObj* obj, int32_t start, int32_t stop) {
    if (!obj)
        return;
    if (!HasSelectionType(obj)) {
        XiLibError(kXiErrSetSel);
        return;
    }
    // The focus comes first because a cell has no editor of its own: its selection is set in the
    // list's editor, which works on the focus cell.
    xi_focus_set_quiet(obj);
    if (obj->type == XIT_CELL)
        lm_focus_set_selection(XiListLm(obj->parent), start, stop);
    else if (STX_RECORD* stx = Editor(obj))
        stx_set_sel(stx, start, stop);
}

XiObj* xi_get_obj(XiObj* parent, int32_t cid) {
    if (!parent)
        return nullptr;
    bool passed = false;
    return FindObj(parent, cid, &passed);
}

XiObj** xi_get_obj_members(XiObj* obj, int32_t* count) {
    *count = 0;
    if (!obj)
        return nullptr;
    if (obj->type != XIT_GROUP) {
        *count = obj->nbr_children;
        // This is the object's own children array and not a copy, so it must not be freed or
        // changed by the caller.
        return obj->children;
    }
    // A group stores control ids, so its member array is built afresh on each call and kept in the
    // group's data. The array from the previous call for the same group is freed here; callers
    // must not hold on to it.
    auto* g = static_cast<XiGroupData*>(obj->data);
    if (g->members)
        XiTreeFree(g->members);
    g->members = static_cast<XiObj**>(XiTreeAlloc(sizeof(XiObj*) * static_cast<uint32_t>(g->count + 1), obj));
    if (!g->members)
        return nullptr;
    // Ids that xi_get_obj does not find are skipped and the rest close up: with ids 10, 11 and 12
    // and no object 11, two members are stored at 0 and 1 and the count is 2. The lookup starts at
    // the interface, so members may lie anywhere it searches.
    for (int32_t i = 0; i < g->count; ++i) {
        if (XiObj* member = xi_get_obj(obj->itf, g->cids[i]))
            g->members[(*count)++] = member;
    }
    return g->members;
}

XiObj* xi_get_focus(XiObj* itf) {
    if (!itf) {
        XinWindow* active = XinWindowGetActive();
        itf = active ? XiItfFromWindow(active) : nullptr;
    }
    const XiItfData* d = XiItfDataOf(itf);
    return d ? d->focus : nullptr;
}

XiObj* xi_get_focus_target(XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    return d ? d->change_target : nullptr;
}

XinWindow* xi_get_window(XiObj* obj) {
    return XiObjWindow(obj);
}

uintptr_t xi_get_app_data(XiObj* obj) {
    return obj ? obj->app_data : 0;
}

void xi_set_cursor(XiObj* itf, int32_t cursor) {
    XiItfData* d = XiItfDataOf(itf);
    // A locked request is dropped, not remembered: neither the cursor nor its mark changes.
    if (!d || d->cursor_lock)
        return;
    XinWindowCursorSet(d->window, cursor);
    d->cursor = cursor;
    d->cursor_set = 1;
}

void xi_set_cursor_lock(XiObj* itf, int32_t cursor, uint16_t lock) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return;
    // Unlocking with 0 leaves the present cursor standing. When locking, the window cursor is set
    // directly, since xi_set_cursor would return at once under the lock just stored.
    d->cursor_lock = lock;
    if (lock && cursor != d->cursor) {
        XinWindowCursorSet(d->window, cursor);
        d->cursor = cursor;
    }
}

void xi_group_add_member(XiObj* group, int32_t cid) {
    if (!group || group->type != XIT_GROUP)
        return;
    auto* g = static_cast<XiGroupData*>(group->data);
    // The array has no spare room, so each new id needs a copy one larger: with 3 members the new
    // id goes to index 3 of 4. If the allocation fails, the group keeps its old array and count.
    // An id added twice is listed twice.
    auto* grown =
        static_cast<int32_t*>(XiTreeAlloc(sizeof(int32_t) * static_cast<uint32_t>(g->count + 1), group));
    if (!grown)
        return;
    for (int32_t i = 0; i < g->count; ++i)
        grown[i] = g->cids[i];
    grown[g->count] = cid;
    g->cids = grown; // the old array stays in the group's tree memory until the group goes
    ++g->count;
}

void xi_set_buf_size(XiObj* obj, int32_t size) {
    if (!obj)
        return;
    // Only forms and lists are descended into; a field met on the way gets the size, and other
    // types are passed over without an error.
    if (obj->type == XIT_FORM || obj->type == XIT_LIST) {
        for (int16_t i = 0; i < obj->nbr_children; ++i)
            xi_set_buf_size(obj->children[i], size);
        return;
    }
    if (STX_RECORD* stx = Editor(obj))
        stx_set_buf_size(stx, size);
}

namespace {

// The list manager of a list; the error for anything else.
LM ListOrError(XiObj* obj, int32_t error) {
    // Null can also come from XiListLm for a real list, in which case no error is raised here.
    // Callers test the result alone.
    if (!obj || obj->type != XIT_LIST) {
        XiLibError(error);
        return nullptr;
    }
    return XiListLm(obj);
}

} // namespace

int32_t xi_get_list_info(XiObj* list) {
    LM lm = ListOrError(list, kXiErrListInfo);
    return lm ? lm_get_nbr_recs(lm) : 0;
}

int32_t xi_get_rec_at_row(XiObj* list, int32_t row) {
    LM lm = ListOrError(list, kXiErrListInfo);
    return lm ? lm_get_rec_at_row(lm, row) : 0;
}

int32_t xi_get_row_of_rec(XiObj* list, int32_t record) {
    LM lm = ListOrError(list, kXiErrListInfo);
    return lm ? lm_get_row_of_rec(lm, record) : -1;
}

void xi_scroll_internal(XiObj* list, int32_t lines, int32_t percent) {
    LM lm = ListOrError(list, kXiErrScrollInternal);
    if (!lm)
        return;
    static_cast<XiListData*>(list->data)->scrolled = 1;
    // The request starts zeroed, so record_given stays 0 and the list manager is told lines and
    // percent instead of a record.
    LmScrollRequest request{};
    request.lm = lm;
    request.lines = lines;
    request.percent = percent;
    request.flag = 1;
    lm_scroll(&request);
}

void xi_scroll(XiObj* list, int32_t lines, int32_t percent) {
    xi_scroll_internal(list, lines, percent);
}

void xi_scroll_lines(XiObj* list, int32_t lines) {
    xi_scroll_internal(list, lines, 0);
}

void xi_hscroll(XiObj* list, int32_t columns, int32_t percent) {
    if (list && list->type == XIT_LIST)
        lm_hscroll(XiListLm(list), columns, percent);
}

void xi_hscroll_lines(XiObj* list, int32_t columns) {
    xi_hscroll(list, columns, 0);
}

void xi_hscroll_to_column(XiObj* list, int32_t column) {
    if (list && list->type == XIT_LIST)
        lm_hscroll_to(XiListLm(list), column);
}

void xi_list_scroll_bar_update(XiObj* obj) {
    if (obj && obj->type == XIT_LIST)
        (void)lm_vscroll_bar_update(XiListLm(obj));
}

namespace {

// Marks the list scrolled by the program and scrolls it to the record.
int32_t ScrollToRecord(LM lm, const XiScrollRecArgs& args, LmScrollRequest* request) {
    // The cast relies on args.list being a list, which both callers establish through ListOrError
    // before they come here. They also pass a zeroed request, since the percent is not filled in.
    static_cast<XiListData*>(args.list->data)->scrolled = 1;
    request->lm = lm;
    // Code 1003 normally scrolls to a percent; together with record_given the request names a
    // record instead.
    request->lines = 1003;
    request->record_given = 1;
    request->flag = args.flag;
    request->record = static_cast<uint32_t>(args.record);
    request->color = args.color;
    request->attrib = args.attrib;
    return lm_scroll(request);
}

} // namespace

namespace {

// A row inserted while a focus change asks the program to leave the old
// object: the lowest such row of the target's list is noted, so that a
// target cell at or below it keeps its record.
void NoteInsertedRow(XiObj* list, int32_t row) {
    XiItfData* d = XiItfDataOf(list->itf);
    const XiObj* target = d ? d->change_target : nullptr;
    if (!d || !d->checking || !target)
        return;
    // The target counts if it is this list or one of its cells; an insertion into another list
    // cannot shift it.
    if (target != list && !(target->type == XIT_CELL && target->parent == list))
        return;
    // A negative mark means that no row is noted yet. Insertions at rows 7, 4 and 9 leave the mark
    // at 4.
    if (d->row_insert_mark < 0 || row < d->row_insert_mark)
        d->row_insert_mark = row;
}

} // namespace

int32_t xi_insert_row(XiObj* list, int32_t record, int32_t option) {
    LM lm = ListOrError(list, kXiErrInsertRow);
    if (!lm)
        return -1;
    const int32_t row = lm_insert_row(lm, record, option);
    // A refused insertion has a negative row, which must not reach the mark, where it would read
    // as none noted.
    if (row >= 0)
        NoteInsertedRow(list, row);
    return row;
}

namespace {

// Null for types that keep no rectangle of this form. A line is among them, which is why
// xi_set_rect_only deals with lines before asking.
XiRect* OwnRect(XiObj* obj) {
    switch (obj->type) {
    case XIT_BTN:
        return &static_cast<XiBtnData*>(obj->data)->rect;
    case XIT_CONTAINER:
        return &static_cast<XiContainerData*>(obj->data)->rect;
    case XIT_RECT:
        return &static_cast<XiRectData*>(obj->data)->rect;
    case XIT_TEXT:
        return &static_cast<XiTextData*>(obj->data)->rect;
    case XIT_SELF_DRAWN:
        return &static_cast<XiSelfDrawnData*>(obj->data)->rect;
    case XIT_LIST:
        return &static_cast<XiListData*>(obj->data)->rect;
    case XIT_FIELD:
        return &static_cast<XiFieldData*>(obj->data)->rect;
    default:
        return nullptr;
    }
}

bool SameRect(const XiRect& a, const XiRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

} // namespace

void xi_set_rect_only(XiObj* obj, const XiRect* rect) {
    if (!obj)
        return;
    if (obj->type == XIT_LINE) {
        // The top left corner becomes the first point and the bottom right the second, so the line
        // runs along that diagonal whatever its direction was before.
        auto* l = static_cast<XiLineData*>(obj->data);
        l->pixel_point1 = XiPoint{rect->top, rect->left};
        l->pixel_point2 = XiPoint{rect->bottom, rect->right};
        return;
    }
    XiRect* own = OwnRect(obj);
    if (!own) {
        XiLibError(kXiErrSetRect);
        return;
    }
    if (obj->help && obj->help[0]) {
        if (XinWindow* w = XiObjWindow(obj))
            XinWindowTooltipUpdate(w, static_cast<uint32_t>(obj->cid), *rect, obj->help);
    }
    *own = *rect;
    switch (obj->type) {
    case XIT_BTN:
        if (XinWindow* native = static_cast<XiBtnData*>(obj->data)->window) {
            // The conversion works on a copy, so the button's stored rectangle keeps the
            // coordinates the caller gave.
            XiRect r = *rect;
            XiToWindowRect(XiObjWindow(obj), &r);
            XinWindowRectSet(native, &r);
        }
        break;
    case XIT_FIELD:
        if (STX_RECORD* stx = Editor(obj)) {
            // The editor may settle on another rectangle than the one asked for; its own is copied
            // back so that object and editor agree.
            XiRect button{};
            stx_set_rect(XiObjWindow(obj), stx, rect, &button);
            *own = stx->rect;
        }
        break;
    case XIT_LIST:
        lm_set_rect(XiListLm(obj), rect);
        break;
    default:
        break;
    }
}

void xi_set_rect(XiObj* obj, const XiRect* rect, uint16_t redraw) {
    if (!obj)
        return;
    XiRect before{};
    // The old rectangle has to be read before the change; afterwards it could no longer be
    // invalidated. Without redraw, or for an object with no rectangle, the change is made and
    // nothing is redrawn.
    const bool had = redraw && xi_get_rect(obj, &before) != nullptr;
    xi_set_rect_only(obj, rect);
    if (!had || !(xi_get_attrib(obj) & kXiAttrVisible))
        return;
    XiRect after{};
    // The new rectangle is read back and not taken from the argument, because a field's editor can
    // adjust it.
    xi_get_rect(obj, &after);
    if (SameRect(before, after))
        return;
    InvalidateRect(obj, before);
    InvalidateRect(obj, after);
}

void xi_column_set_pixel_width(XiObj* column, int32_t pixels) {
    if (!column || column->type != XIT_COLUMN || !column->parent) {
        XiLibError(kXiErrColumnWidth);
        return;
    }
    // The width is kept twice, in the column's data and in the list manager, and both must change
    // together.
    static_cast<XiColumnData*>(column->data)->width = pixels;
    lm_set_column_width(XiListLm(column->parent), column->column, pixels);
}

void xi_column_set_width(XiObj* column, int32_t width) {
    if (!column || column->type != XIT_COLUMN || !column->parent) {
        XiLibError(kXiErrColumnWidth);
        return;
    }
    const int32_t cw = XiCharWidth(column->itf);
    // A form unit is an eighth of a character width. With characters 6 pixels wide, a width of 20
    // gives 120 pixels in pixel units and 120 / 8 = 15 in form units. Multiplying first matters,
    // since 6 / 8 alone would be 0; the remainder is dropped.
    xi_column_set_pixel_width(column, XiPixelUnits(column->itf) ? width * cw : width * cw / 8);
}

void xi_set_fixed_columns(XiObj* list, int32_t count) {
    LM lm = ListOrError(list, kXiErrSetFixed);
    if (!lm)
        return;
    // The count is set before the bar is placed, because the bar's position follows from it.
    lm_set_fixed_columns(lm, count);
    if (XiItfLive(list->itf) && XiInTree(list->itf, list))
        XiListHBarPlace(list); // the bar starts after the last fixed column
}

int32_t xi_get_fixed_columns(XiObj* list) {
    LM lm = ListOrError(list, kXiErrGetFixed);
    return lm ? lm_get_fixed_columns(lm) : 0;
}

namespace {

LM RowListOrError(XiObj* row) {
    if (!row || row->type != XIT_ROW || !row->parent || row->parent->type != XIT_LIST) {
        XiLibError(kXiErrDeleteRow);
        return nullptr;
    }
    return XiListLm(row->parent);
}

// Rows after the deleted one move up: so does a focus cell there.
void FollowDeletion(XiObj* list, int32_t row) {
    XiItfData* d = XiItfDataOf(list->itf);
    XiObj* focus = d ? d->focus : nullptr;
    // The row number of a cell lives in extra, so moving the focus cell means rewriting that
    // field. After row 3 is deleted, a focus cell at row 5 becomes row 4; one at row 3 or above
    // keeps its number.
    if (focus && focus->type == XIT_CELL && focus->parent == list && XiCellRow(focus) > row)
        focus->extra = static_cast<uint32_t>(XiCellRow(focus) - 1);
}

} // namespace

void xi_delete_row(XiObj* row) {
    LM lm = RowListOrError(row);
    if (!lm)
        return;
    XiObj* list = row->parent;
    // List and row number are taken before the focus moves, and the row object is not used after
    // that.
    const int32_t r = XiCellRow(row);
    XiItfData* d = XiItfDataOf(list->itf);
    XiObj* focus = d ? d->focus : nullptr;
    if (focus && focus->type == XIT_CELL && focus->parent == list && XiCellRow(focus) == r) {
        const int32_t rows = lm_get_nbr_recs(lm);
        // Of 5 rows, deleting row 2 sends the focus to row 3 and deleting the last, row 4, also to
        // row 3. Deleting the sole row 0 gives -1, hence the interface. A focus sent to the next
        // row is moved back by one in FollowDeletion, so it stays on the same record.
        const int32_t other = r + 1 < rows ? r + 1 : r - 1;
        XiObj* target = other >= 0 ? XiListCell(list, other, focus->column, 0) : list->itf;
        // If the chosen target does not take the focus, the interface is tried instead.
        if (!xi_focus_set_quiet(target))
            xi_focus_set_quiet(list->itf);
    }
    // The interface may no longer be live after the focus change; the deletion is then given up.
    if (!XiItfLive(list->itf))
        return;
    lm_delete_row(lm, r);
    FollowDeletion(list, r);
}

void xi_delete_row_quiet(XiObj* row) {
    LM lm = RowListOrError(row);
    if (!lm)
        return;
    lm_delete_row(lm, XiCellRow(row));
    // A focus cell below the deleted row still moves up with its record. One on the deleted row
    // keeps its number and so stands for whichever row moves into that place.
    FollowDeletion(row->parent, XiCellRow(row));
}

XiRect* xi_get_rect_scaled(XiObj* obj, XiRect* out, const XiRect* from, const XiRect* to) {
    XiRect* r = xi_get_rect(obj, out);
    // Scaling applies to lists and needs both sizes; otherwise the plain rectangle is returned.
    // Top and left stay as they are. A bottom of 200 scaled from 400 to 600 becomes 200 * 600 /
    // 400 = 300. The product is formed in 64 bits because two large 32-bit values could overflow.
    if (!r || !obj || obj->type != XIT_LIST || !from || !to)
        return r;
    // A size of 0 to scale from would divide by zero: that side stays.
    if (from->bottom)
        r->bottom = static_cast<int32_t>(int64_t{r->bottom} * to->bottom / from->bottom);
    if (from->right)
        r->right = static_cast<int32_t>(int64_t{r->right} * to->right / from->right);
    return r;
}

void XiObjFontGet(XiFontHandle& out, const XiObj* obj) {
    // Emptied first, so that a null object or one without data does not leave the caller's earlier
    // font in the handle.
    out.Reset();
    if (!obj || !obj->data)
        return;
    switch (obj->type) {
    case XIT_BTN:
        out = static_cast<const XiBtnData*>(obj->data)->font;
        break;
    case XIT_FIELD:
        out = static_cast<const XiFieldData*>(obj->data)->font;
        break;
    case XIT_TEXT:
        out = static_cast<const XiTextData*>(obj->data)->font;
        break;
    case XIT_LIST:
        out = static_cast<const XiListData*>(obj->data)->font;
        break;
    case XIT_ITF:
        out = XiItfDataOf(obj)->font;
        break;
    default:
        break;
    }
}

XiRect* XiColumnHeadingRect(XiObj* column, XiRect* out) {
    *out = XiRect{};
    // For anything but a column inside a list the answer is the zeroed rectangle, not null.
    if (!column || column->type != XIT_COLUMN || !column->parent || column->parent->type != XIT_LIST)
        return out;
    return lm_get_rect(XiListLm(column->parent), kLmHeading, column->column, out);
}

XiRect* XiFieldTextRect(XiObj* field, XiRect* out) {
    const STX_RECORD* stx = field && field->type == XIT_FIELD ? Editor(field) : nullptr;
    if (!stx)
        return xi_get_rect(field, out);
    *out = stx->text_rect;
    // The button counts only if its rectangle has some width. With a button from 10 to 25 and text
    // starting at 25, the left edge moves to 10.
    if (stx->button_left && stx->button_rect.right > stx->button_rect.left)
        out->left = stx->button_rect.left; // from the left-hand button on
    return out;
}

int32_t xi_scroll_rec(XiObj* list, int32_t record, uint32_t color, uint32_t attrib) {
    LM lm = ListOrError(list, kXiErrScrollRec);
    if (!lm)
        return 0;
    XiScrollRecArgs args{};
    args.list = list;
    args.record = record;
    args.color = color;
    args.attrib = attrib;
    args.flag = 1;
    LmScrollRequest request{};
    ScrollToRecord(lm, args, &request);
    // The answer is the line word as lm_scroll leaves it in the request, which went in as 1003;
    // the return value of lm_scroll is not passed on here.
    return request.lines;
}

int32_t xi_scroll_rec_args(XiScrollRecArgs* args) {
    // Null arguments give 0 without an error; a null list inside them does raise it.
    LM lm = args ? ListOrError(args->list, kXiErrScrollRec) : nullptr;
    if (!lm)
        return 0;
    LmScrollRequest request{};
    return ScrollToRecord(lm, *args, &request);
}

void xi_list_rows_reset(XiObj* list) {
    if (LM lm = ListOrError(list, kXiErrScrollInternal))
        lm_rows_reset(lm);
}

void xi_list_search_option(XiObj* list, uint16_t option) {
    if (LM lm = ListOrError(list, kXiErrScrollInternal))
        lm_set_search_option(lm, option);
}

void xi_list_search(XiObj* list, const char* text) {
    if (LM lm = ListOrError(list, kXiErrScrollInternal))
        lm_search(lm, text);
}

void xi_list_mouse_reset(XiObj* list) {
    if (list && list->type == XIT_LIST)
        lm_mouse_down_set(XiListLm(list), 0);
}

void xi_set_row_cell_word(XiObj* obj, uintptr_t value) {
    if (!obj || !obj->parent || obj->parent->type != XIT_LIST)
        return;
    LM lm = XiListLm(obj->parent);
    const int32_t row = static_cast<int32_t>(obj->extra);
    if (obj->type == XIT_CELL) {
        // Rows are not laid out here: the list stands for the cell's place.
        if (lm_set_row_cell_word(lm, kLmCell, row, obj->column, value))
            InvalidateRect(obj->parent, static_cast<XiListData*>(obj->parent->data)->rect);
    } else if (obj->type == XIT_ROW) {
        // A row's word is stored without any redraw, whereas a cell's invalidates the whole list
        // when the list manager answers with a nonzero value.
        lm_set_row_cell_word(lm, kLmRow, row, 0, value);
    }
}
