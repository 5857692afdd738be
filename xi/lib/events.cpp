/*
 * Native events enter at xi_event, which finds the window's interface, lets the program's callback
 * refuse or rewrite the event, and then paints, destroys or goes to Handle. Handle picks who hears
 * the event by its type: the focus object, the object that holds the mouse, or the whole tree from
 * the interface down. XiObjEvent is the recursive step of that walk, with OwnHandling giving each
 * object type its own answer. Program callbacks pass through XiEventCallbackDispatch, which may
 * end the interface, so callers test its answer or XiItfLive before they use interface data again.
 */
#include "xi/lib/events.h"

#include "xi/lib/access.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/input.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xi/lib/preferences.h"
#include "xi/lib/static_draw.h"
#include "xi/text/field.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/main_frame.h"
#include "xin/services/files_help.h"
#include "xin/services/help_sound.h"
#include "xin/window_ops.h"

#include <cassert>

namespace {

constexpr uint16_t kRightButton = 1;

// Null for other object types, and for a field that has no data or no editor, so callers test the
// result before passing events on.
STX_RECORD* FieldEditor(const XiObj* obj) {
    return obj->type == XIT_FIELD && obj->data ? static_cast<const XiFieldData*>(obj->data)->stx : nullptr;
}

// A list's corner button, else its list manager; its children (columns)
// are never visited.
int32_t ListEvent(XiObj* list, XinEvent* ev) {
    if (int32_t r = XiListButtonEvent(list, ev))
        return r;
    // Read before lm_event runs: program code called from there may delete the list, and the check
    // below then needs the interface without asking the list for it.
    XiObj* itf = list->itf;
    const int32_t r = lm_event(itf, XiListLm(list), ev);
    if (!XiItfLive(itf) || !XiInTree(itf, list))
        return r; // the program deleted the list (or its interface) meanwhile
    auto* l = static_cast<XiListData*>(list->data);
    if (ev->type == XinEventResize && l && l->lm && l->made_from && l->made_from->follow_window) {
        // A list that follows its window may have taken a new size: its data and bar follow.
        lm_get_rect(l->lm, kLmList, 0, &l->rect);
        XiListBarsPlace(list);
    } else if (ev->type == XinEventMouseUp && l && (l->v_bar || l->h_bar)) {
        XiListBarsPlace(list); // a column resized or moved by the mouse moves the list's edges
    }
    return r;
}

int32_t FieldEvent(XiObj* field, XinEvent* ev) {
    const XiItfData* d = XiItfDataOf(field->itf);
    // Characters that arrive during a paste go straight into the editor, past the key sequences
    // and the field's button. The answer is 1 even without an editor, so none of them climbs to
    // the parent.
    if (d && d->pasting && ev->type == XinEventCharacter) {
        if (STX_RECORD* stx = FieldEditor(field))
            stx_event(stx, ev);
        return 1;
    }
    if (XiFieldKeySequence(field, ev))
        return 1;
    if (int32_t r = XiFieldButtonEvent(field, ev))
        return r;
    STX_RECORD* stx = FieldEditor(field);
    return stx ? stx_event(stx, ev) : 0;
}

// The object's own handling; *bubble says whether an unhandled event goes
// on to the parent.
int32_t OwnHandling(XiObj* obj, XinEvent* ev, bool* bubble) {
    *bubble = false;
    switch (obj->type) {
    case XIT_BTN: {
        int32_t result = 0;
        // XiButtonEvent tells by its return value whether it dealt with the event, and gives the
        // answer separately in result. The form's key handling gets its turn only when the button
        // left the event alone.
        if (!XiButtonEvent(obj, ev, &result))
            result = XiFormKeyEvent(obj, ev);
        *bubble = true;
        return result;
    }
    case XIT_CONTAINER:
    case XIT_CELL:
        *bubble = true;
        return 0;
    case XIT_FORM:
        *bubble = true;
        return XiFormKeyEvent(obj, ev);
    case XIT_FIELD:
        *bubble = true;
        return FieldEvent(obj, ev);
    case XIT_LINE:
        if (ev->type == XinEventUpdate)
            XiLineDraw(obj);
        return 0;
    case XIT_RECT: // the interface's own rects are painted before its other children
        if (ev->type == XinEventUpdate && obj->parent && obj->parent->type != XIT_ITF)
            XiRectDraw(obj);
        return 0;
    case XIT_TEXT:
        if (ev->type == XinEventUpdate)
            XiTextDraw(obj);
        else if (ev->type == XinEventMouseDown)
            return XiTextLabelClick(obj, ev);
        return 0;
    case XIT_ITF:
        return XiItfEvent(obj, ev);
    case XIT_LIST: {
        const XiItfData* d = XiItfDataOf(obj->itf);
        // While a single object is painted or a paste runs, the list's own answer is replaced by 1
        // and bubble stays false, so the event ends here instead of reaching the list's parents.
        if (d && (d->paint_obj || d->pasting)) {
            ListEvent(obj, ev);
            return 1;
        }
        *bubble = true;
        return ListEvent(obj, ev);
    }
    case XIT_SELF_DRAWN:
        if (ev->type != XinEventCharacter)
            return 0;
        *bubble = ev->v.key.alt != 0;
        return XiSelfDrawnKeyEvent(obj, ev);
    default:
        return 0;
    }
}

// The children walk: stops at the first child that handled the event.
int32_t Children(XiObj* obj, XinEvent* ev, uint16_t to_children, XiObj* itf) {
    // The interface test stands before the next read of obj, since a handler may have deleted the
    // tree that obj belongs to. For a mouse move a cursor code other than 0 also ends the walk, so
    // the first child that names a cursor decides.
    for (int16_t i = 0; i < obj->nbr_children; ++i) {
        const int32_t r = XiObjEvent(obj->children[i], ev, to_children);
        if (!XiItfLive(itf))
            return r;
        if (r)
            return r;
    }
    return 0;
}

// Turns the cursor code that a mouse move brought back into the native cursor number. Codes 2, 3,
// 6 and 7 are looked up in the preferences, code 4 gives 2, and codes without a case, such as 0
// and 5, give 0.
int32_t CursorFor(int32_t code) {
    switch (code) {
    case 1:
        return 1;
    case 2:
        return static_cast<int32_t>(xi_get_pref(kXiPrefCursor2));
    case 3:
        return static_cast<int32_t>(xi_get_pref(kXiPrefCursor3));
    case 4:
        return 2;
    case 6:
        return static_cast<int32_t>(xi_get_pref(kXiPrefCursor6));
    case 7:
        return static_cast<int32_t>(xi_get_pref(kXiPrefCursor7));
    default:
        return 0;
    }
}

void SetCursor(XiItfData* d, int32_t code) {
    const int32_t cursor = CursorFor(code);
    // The window is touched only when the cursor changes and neither mark holds it. xi_event
    // clears cursor_set at each mouse move before the callback runs, so that mark lasts until the
    // next move at most.
    if (!d->cursor_lock && !d->cursor_set && cursor != d->cursor)
        XinWindowCursorSet(d->window, cursor);
    d->cursor = cursor;
}

// Sends ev copied into an XiEvent of the type; the dispatch's answer.
int32_t SendCopy(XiObj* itf, int32_t type, XinEvent* ev, XiEvent* out) {
    *out = XiEvent{};
    out->type = type;
    out->obj = XiObjWord(itf);
    // The callback works on this copy. Its changes reach the native event only where the caller
    // copies out->v.xin_event back, as xi_event does.
    out->v.xin_event = *ev;
    return XiEventCallbackDispatch(itf, out);
}

// A right click does not take part in the mouse_down and mouse_obj bookkeeping of Handle. Where no
// object lies under the point, the interface itself is named in the event.
void ContextClick(XiObj* itf, XinEvent* ev) {
    const XiPoint p{ev->v.mouse.v, ev->v.mouse.h};
    XiObj* obj = XiObjAtPoint(itf, p);
    if (!obj)
        obj = itf;
    // On a field or column the press first runs through the tree like an ordinary mouse down, so
    // the object's own handling is over when the program hears of the context click.
    if (obj->type == XIT_FIELD || obj->type == XIT_COLUMN) {
        XiObjEvent(itf, ev, 1);
        if (!XiItfLive(itf))
            return;
    }
    XiEvent e{};
    e.type = kXiEventContextClick;
    e.obj = XiObjWord(obj);
    e.v.point.v = p.vertical;
    e.v.point.h = p.horizontal;
    XiEventCallbackDispatch(itf, &e);
}

const char* NameOf(const XiObj* obj) {
    return obj && obj->name && obj->name[0] ? obj->name : nullptr;
}

void Help(XiObj* itf, XiObj* obj) {
    // A cell has no topic of its own: its column's name serves, or the list when the column is
    // unnamed. If the list has no name either, the interface's name is taken below, and failing
    // that topic stays null.
    if (obj && obj->type == XIT_CELL) {
        XiObj* list = obj->parent;
        XiObj* column = list && obj->column >= 0 && obj->column < list->nbr_children
                            ? list->children[obj->column]
                            : nullptr;
        obj = NameOf(column) ? column : list;
    }
    const XiItfData* d = XiItfDataOf(itf);
    const char* topic = NameOf(obj);
    if (!topic)
        topic = NameOf(itf);
    if (d->help_file && d->help_file[0] && topic)
        XinHelpKeywordShow(d->window, topic, d->help_file);
    else
        XinHelpShow(d->window, topic);
}

void Paint(XiObj* itf, XinEvent* ev) {
    XiItfData* d = XiItfDataOf(itf);
    // While paint_obj is set, an update goes to that one object, without background or drawing
    // bracket. The mark is cleared through a fresh XiItfDataOf after the live check, because
    // painting may have ended the interface.
    if (d->paint_obj) {
        XiObj* obj = d->paint_obj;
        XiObjEvent(obj, ev, 0);
        if (XiItfLive(itf))
            XiItfDataOf(itf)->paint_obj = nullptr;
        return;
    }
    d->paint_all = 0;
    // Kept in a local so that XiDrawEnd can close the drawing after the walk without reading the
    // interface's data again.
    XinWindow* window = d->window;
    XiDrawBegin(window);
    XiItfBackgroundPaint(itf);
    XiObjEvent(itf, ev, 1);
    XiDrawEnd(window);
}

void DrawRequest(XiObj* itf, XinEvent* ev) {
    // The native side names the button by number, which serves here as the control id. A number
    // that finds no object, or one that is not a button, draws nothing.
    XiObj* obj = xi_get_obj(itf, static_cast<int32_t>(ev->v.button_draw.button));
    if (!obj || obj->type != XIT_BTN)
        return;
    const auto& r = ev->v.button_draw;
    const XiRect rect{r.top, r.left, r.bottom, r.right};
    XiButtonDrawState state{};
    state.enabled = r.enabled;
    state.focused = r.focused;
    state.pressed = r.pressed;
    state.outer = 1;
    XiButtonDrawInto(obj, rect, state);
}

// XI's own handling by native type; false when the interface died on the way.
void Handle(XiObj* itf, XinWindow* window, XinEvent* ev) {
    XiItfData* d = XiItfDataOf(itf);
    switch (ev->type) {
    case XinEventCreate:
        XiEditMenuUpdate();
        break;
    case XinEventFocus:
        if (ev->v.focus.active)
            XiEditMenuUpdate();
        break;
    case XinEventMove:
    case XinEventResize:
    case XinEventTimer:
    case XinEventDragOver:
    case XinEventDrop:
    case XinEventDragLeave:
        XiObjEvent(itf, ev, 1);
        break;
    case XinEventCloseButton: {
        XiEvent e{};
        e.type = kXiEventCloseRequest;
        e.obj = XiObjWord(itf);
        // The interface is deleted only when the dispatch says it still stands and the program did
        // not set refused. A callback that has already destroyed it makes the dispatch answer 0,
        // so it is not deleted twice.
        if (XiEventCallbackDispatch(itf, &e) && XiItfLive(itf) && !e.refused)
            xi_delete(itf);
        break;
    }
    case XinEventMouseDown:
    case XinEventMouseDouble:
        if (ev->v.mouse.button == kRightButton) {
            ContextClick(itf, ev);
            break;
        }
        d->mouse_down = 1;
        // The focus object owns the mouse until the release. If the press moves the focus away
        // from it, CarryOut in focus.cpp hands mouse_obj on to the new focus object, unless
        // mouse_locked pins it.
        if (!d->mouse_locked)
            d->mouse_obj = d->focus;
        XiObjEvent(itf, ev, 1);
        break;
    case XinEventMouseUp:
        d->mouse_down = 0;
        // A list that has captured the mouse comes before mouse_obj and gets the event directly,
        // so the release reaches it wherever the pointer is.
        if (XiObj* list = XiCaptureListGet())
            ListEvent(list, ev);
        else if (d->mouse_obj)
            XiObjEvent(d->mouse_obj, ev, 0);
        if (XiItfLive(itf)) {
            d->mouse_obj = nullptr;
            d->mouse_locked = 0;
            XiEditMenuUpdate();
        }
        break;
    case XinEventMouseMove:
        if (XiObj* list = XiCaptureListGet()) {
            ListEvent(list, ev);
        } else if (d->mouse_obj) {
            // With a mouse owner, moves go to it alone and leave the cursor as it is. The cursor
            // is worked out only when the button is up and nobody owns the mouse.
            XiObjEvent(d->mouse_obj, ev, 0);
        } else if (!d->mouse_down) {
            const int32_t r = XiObjEvent(itf, ev, 1);
            if (XiItfLive(itf))
                SetCursor(d, r);
        }
        break;
    case XinEventCharacter:
        d->last_key = ev->v.key.key;
        if (ev->v.key.key == XinKeyBackTab)
            ev->v.key.shift = 0;
        XiFocusOwnerCheck(itf);
        // Keys start at the focus object, without its children, and what it leaves climbs through
        // its parents by way of XiObjEvent.
        XiObjEvent(d->focus, ev, 0);
        XiEditMenuUpdate();
        break;
    case XinEventKeyDown:
        XiObjEvent(d->focus, ev, 0);
        XiEditMenuUpdate();
        break;
    case XinEventMenuCommand: {
        XiEvent e{};
        e.type = kXiEventMenuCommand;
        e.obj = XiObjWord(itf);
        e.v.menu.tag = ev->v.command.tag;
        e.v.menu.shift = ev->v.command.shift;
        e.v.menu.control = ev->v.command.control;
        // The program hears a menu command first, then the focus object, and last the edit menu. A
        // dispatch answer of 0 stops the chain, since the interface is gone or going.
        if (!XiEventCallbackDispatch(itf, &e))
            break;
        if (XiItfWindowKnown(window) && d->focus)
            XiObjEvent(d->focus, ev, 0);
        if (XiItfLive(itf))
            XiEditMenuCommand(itf, ev);
        break;
    }
    case XinEventControl:
        XiControlEvent(itf, window, ev);
        XiEditMenuUpdate();
        break;
    case XinEventHelp:
        Help(itf, d->focus);
        break;
    case XinEventMouseWheel:
        XiWheelEvent(itf, ev);
        break;
    case XinEventContextHelp:
        if (!ev->v.mouse.shift && !ev->v.mouse.control && !ev->v.mouse.alt) {
            XiObj* obj = XiObjAtPoint(itf, XiPoint{ev->v.mouse.v, ev->v.mouse.h});
            Help(itf, obj ? obj : itf);
        }
        break;
    case XinEventPopupDeactivate:
        // Nothing is destroyed here. The next outermost callback dispatch, usually the post-event
        // of this same event, sees the mark and ends the interface.
        d->closing = 1;
        break;
    case XinEventButtonDraw:
        DrawRequest(itf, ev);
        break;
    case XinEventButtonHover:
        if (XiObj* obj = xi_get_obj(itf, static_cast<int32_t>(ev->v.button_hover.button)))
            XiButtonHoverSet(obj, ev->v.button_hover.inside);
        break;
    default:
        break;
    }
}

// The window's destroy event: the interface and everything it holds go.
void Destroy(XiObj* itf, XinWindow* window, XinEvent* ev) {
    // After this call only window and ev are used; xi_event returns straight after Destroy and
    // sends no post-event.
    XiItfFinish(itf);
    XiItfScrollEvent(window, ev);
}

} // namespace

// Calls the program and answers 1 when the caller may go on with the interface, 0 when it is gone
// or going. The program's verdict is not in this answer but in event->refused.
int32_t XiEventCallbackDispatch(XiObj* itf, XiEvent* event) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return 0;
    // An interface that was already dying when the call began still gets 1, so the events of its
    // last phase run on as usual. Only a destroy request made during the callback turns the answer
    // to 0.
    const uint16_t was_dying = d->destroy_requested;
    ++d->nesting;
    XinWindowEventsNotify(d->window, 1);
    if (d->callback)
        d->callback(itf, event);
    if (!XiItfAlive(itf))
        return 0; // gone while the callback ran: nothing of it may be touched
    XinWindowEventsNotify(d->window, 0);
    --d->nesting;
    if (d->destroy_requested && !was_dying)
        return 0; // its window is going: the destroy event finishes it
    // Closing waits for the outermost callback. When a callback sends an event itself, the inner
    // dispatch comes back with nesting at 1 and returns 1; the outer one brings it to 0 and
    // destroys the interface.
    if (d->nesting > 0 || !d->closing)
        return 1;
    d->closing = 0;
    XiItfDestroy(itf);
    return 0;
}

int32_t XiObjEventSend(XiObj* itf, int32_t type, XiObj* obj) {
    XiEvent e{};
    e.type = type;
    e.obj = XiObjWord(obj);
    return XiEventCallbackDispatch(itf, &e);
}

void XiPostEventSend(XiObj* itf, XinEvent* ev) {
    if (!XiItfLive(itf) || ev->post_sent)
        return;
    XiEvent e{};
    SendCopy(itf, kXiEventXinPost, ev, &e);
    ev->post_sent = 1;
}

// Later children win over earlier ones, except that a rectangle never replaces another kind of
// object. With a field at index 0 and a rectangle at index 1 both under the point, the field is
// the answer.
XiObj* XiObjAtPoint(XiObj* parent, const XiPoint& point) {
    assert(parent != nullptr);
    XiObj* answer = nullptr;
    for (int16_t i = 0; i < parent->nbr_children; ++i) {
        XiObj* child = parent->children[i];
        if (!(XiObjAttrib(child) & kXiAttrVisible))
            continue;
        XiRect r{};
        // A container's layout may let its last buttons reach past its
        // rectangle: its buttons are hit by their own.
        const bool inside = xi_get_rect(child, &r) && XiPointInRect(&r, &point);
        if (!inside && child->type != XIT_CONTAINER)
            continue;
        XiObj* hit = XiObjAtPoint(child, point);
        if (!hit && child->type != XIT_FORM && child->type != XIT_CONTAINER && child->type != XIT_GROUP)
            hit = child;
        if (!hit)
            continue;
        if (hit->type == XIT_RECT && answer && answer->type != XIT_RECT)
            continue;
        answer = hit;
    }
    return answer;
}

int32_t XiObjEvent(XiObj* obj, XinEvent* ev, uint16_t to_children) {
    if (!obj)
        return 0;
    // Interface and parent are read before any handler runs, because obj may be deleted by the
    // time they are needed.
    XiObj* itf = obj->itf;
    XiObj* parent = obj->parent;
    bool bubble = false;
    const bool is_itf = obj->type == XIT_ITF;
    XiObj* hover = nullptr;
    if (is_itf && ev->type == XinEventUpdate)
        XiItfRectsDraw(obj);
    if (is_itf && ev->type == XinEventMouseMove) {
        XiItfData* d = XiItfDataOf(obj);
        // The hovered button is taken out before the walk. If the walk has not put the same button
        // back, the mouse has left it and it is redrawn without the hover look.
        hover = d->hover_button;
        d->hover_button = nullptr;
    }
    int32_t r = OwnHandling(obj, ev, &bubble);
    if (!XiItfLive(itf))
        return r;
    if (!r && to_children && obj->type != XIT_GROUP && obj->type != XIT_LIST) {
        r = Children(obj, ev, to_children, itf);
        if (!XiItfLive(itf))
            return r;
    }
    if (is_itf && ev->type == XinEventMouseMove && hover && hover != XiItfDataOf(obj)->hover_button)
        XiButtonHoverRedraw(hover, false);
    if (!bubble || r || ev->type == XinEventUpdate || !parent || !XiItfLive(itf))
        return r;
    // The parent gets the event without its children, so the siblings are not visited. Updates
    // never climb, since painting runs from the top down.
    return XiObjEvent(parent, ev, 0);
}

void xi_event(XinWindow* window, XinEvent* ev) {
    if (!window)
        window = XinWindowGetActive();
    if (!window)
        return;
    XiObj* itf = XiItfFromWindow(window);
    if (!itf) {
        // Events of a window without an interface are dropped, except the create event that
        // completes a pending creation; the lookup is then repeated.
        if (ev->type != XinEventCreate || !XiItfCompletePendingCreation(window))
            return;
        itf = XiItfFromWindow(window);
        if (!itf)
            return;
    }
    XiItfData* d = XiItfDataOf(itf);
    if (d->destroy_requested && ev->type != XinEventDestroy)
        return; // a window being destroyed hears only of its destruction
    if (ev->type == XinEventMouseMove)
        d->cursor_set = 0;
    XiEvent pre{};
    if (!SendCopy(itf, kXiEventXinPre, ev, &pre))
        return;
    // A refused event skips the library's handling but still gets its post-event. Only for drag
    // enter and drag over do the program's changes go back to the native event.
    if (pre.refused) {
        XiPostEventSend(itf, ev);
        if (ev->type == XinEventDragEnter || ev->type == XinEventDragOver)
            *ev = pre.v.xin_event;
        return;
    }
    // The copy in pre was made before the callback ran, so its mark is out of date if the
    // post-event was sent meanwhile. Keeping the mark of ev prevents a second one.
    const uint16_t post_sent = ev->post_sent;
    *ev = pre.v.xin_event;
    ev->post_sent = post_sent;
    if (ev->type == XinEventMouseUp)
        XinWindowMouseRelease();
    if (ev->type == XinEventDestroy) {
        Destroy(itf, window, ev);
        return;
    }
    if (XiItfScrollEvent(window, ev)) {
        // The first event that finds create_state at 2 without frame_modal ends the creation.
        // Deferred events are flushed first and may end the interface; an update held back earlier
        // is then made up by invalidating the whole window.
        if (d->create_state == 2 && !d->frame_modal) {
            XiFlushDeferredEvents();
            if (!XiItfLive(itf))
                return;
            d->create_state = 1;
            if (d->repaint_after_create) {
                d->repaint_after_create = 0;
                XiInvalidate(window, nullptr);
            }
        }
        // Before the creation is over an update paints nothing and is only remembered, yet its
        // post-event is sent.
        if (ev->type == XinEventUpdate && d->create_state != 1) {
            d->repaint_after_create = 1;
            XiPostEventSend(itf, ev);
            return;
        }
        if (ev->type == XinEventQuit) {
            if (ev->v.end_session.query == 0) {
                XinAppQuit();
                return;
            }
            MainFrameEndSessionMarkSet(false);
        } else if (ev->type == XinEventUpdate) {
            Paint(itf, ev);
        } else {
            Handle(itf, window, ev);
        }
        if (!XiItfLive(itf))
            return;
    }
    if (ev->type == XinEventUpdate) {
        XiEvent done{};
        if (!SendCopy(itf, kXiEventPaintDone, ev, &done))
            return;
        // Done after the paint-done event, so a clip that its callback set does not outlast this
        // update.
        XinWindowClipSet(window, nullptr);
    }
    XiPostEventSend(itf, ev);
}
