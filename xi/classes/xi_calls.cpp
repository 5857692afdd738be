#include "xi/classes/xi_calls.h"

#include "xi/lib/geometry.h"
#include "xi/lib/list_events.h"
#include "xin/focus.h"
#include "xin/tips_mdi.h"

namespace {

// The window that shows the object's tool tip and the tip's rectangle in
// it: a native button has a window of its own.
XinWindow* TooltipWindow(XiObj* obj, XiRect& rect) {
    XinWindow* window = XiObjWindow(obj);
    xi_get_rect(obj, &rect);
    if (obj->type == XIT_BTN) {
        if (XinWindow* own = static_cast<XiBtnData*>(obj->data)->window) {
            rect = XiRect{0, 0, rect.bottom - rect.top, rect.right - rect.left};
            window = own;
        }
    }
    return window;
}

} // namespace

void xi_set_tooltip(XiObj* obj, const char* text) {
    if (!obj)
        return;
    const bool had = obj->help && obj->help[0];
    const bool has = text && text[0];
    if (obj->help)
        XiTreeFree(obj->help);
    obj->help = text ? XiTreeStrDup(text, obj) : nullptr;
    if (obj->type == XIT_COLUMN && obj->parent) {
        XiListHeadingTipsUpdate(obj->parent); // over the column's heading
        return;
    }
    // Columns and interfaces have no tool tip of their own; hidden objects
    // get theirs when they are shown.
    if (obj->type == XIT_COLUMN || obj->type == XIT_ITF || obj->type == XIT_CELL || obj->type == XIT_ROW ||
        !(XiObjAttrib(obj) & kXiAttrVisible))
        return;
    XiRect rect{};
    XinWindow* window = TooltipWindow(obj, rect);
    if (!window)
        return;
    const auto id = static_cast<uint32_t>(obj->cid);
    if (had && has)
        XinWindowTooltipUpdate(window, id, rect, obj->help);
    else if (has)
        XinWindowTooltipAdd(window, id, rect, obj->help);
    else if (had)
        XinWindowTooltipRemove(window, id);
}

void xi_draw_rect_frame(XinWindow* window, const XiRect* rect, int32_t width) {
    XiRect ring = *rect;
    for (int32_t i = 0; i < width && ring.bottom > ring.top && ring.right > ring.left; ++i) {
        XiDrawRect(window, &ring);
        ring = ring.Inflate(-1);
    }
}

void xi_caret_suspend(XinWindow* window) {
    XiItfData* d = XiItfDataOf(XiItfFromWindow(window));
    if (d && ++d->caret.suspend == 1 && d->caret.on)
        XinWindowCaretOff(window);
}

void xi_caret_resume(XinWindow* window) {
    XiItfData* d = XiItfDataOf(XiItfFromWindow(window));
    if (!d || d->caret.suspend == 0)
        return;
    if (--d->caret.suspend == 0 && d->caret.on) {
        const XiRect clip = d->caret.clip; // all zero: none
        XiCaretOn(window, d->caret.h, d->caret.v, d->caret.height, &clip);
    }
}
