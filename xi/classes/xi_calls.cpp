#include "xi/classes/xi_calls.h"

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
