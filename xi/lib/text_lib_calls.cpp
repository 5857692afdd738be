#include <algorithm>

#include "xi/lib/drawing.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/list_events.h"
#include "xi/lib/preferences.h"
#include "xi/lib/static_draw.h"
#include "xi/lib/xi_obj.h"
#include "xi/text/field.h"
#include "xi/text/text_editor_internal.h"
#include "xin/geometry.h"

// The editor's and the field manager's calls into the rest of the XI
// library, in one place. Windows without an interface (an editor on a bare
// window) draw in window coordinates and have no caret record.

namespace xi_text_internal {

intptr_t Pref(int32_t index) {
    return xi_get_pref(index);
}

uint32_t OwnerAttrib(XiObj* owner) {
    return XiObjAttrib(owner);
}

bool ItfClosing(XiObj* itf) {
    return itf && xi_itf_closing_is(itf);
}

void ClipSet(XinWindow* window, const XiRect* rect) {
    XiClipSet(window, rect);
}

void DrawTextAt(XinWindow* window, const XiFontHandle& font, int32_t h, int32_t v, const char* chars,
                int32_t length) {
    XiDrawText(window, font.IsEmpty() ? nullptr : font->GetXinFont(), h, v, chars, length);
}

void RectDraw(XinWindow* window, const XiRect* rect) {
    if (rect->bottom > rect->top && rect->right > rect->left)
        XiDrawRect(window, rect);
}

void RectScroll(XinWindow* window, const XiRect* rect, int32_t dh, int32_t dv) {
    if (dh == 0 && dv == 0)
        return;
    XiRect r = *rect;
    XiToWindowRect(window, &r);
    XinWindowRectScroll(window, &r, dh, dv);
}

// The interface's drawing brackets would end a paint or drawing already open
// (they restart the window's drawing), so the editor brackets nothing: each
// drawing call joins whatever drawing is open, and the editor hides and
// shows its caret itself.
void DrawSuspend(XinWindow*) {}
void DrawResume(XinWindow*) {}

void CaretOn(XinWindow* window, int32_t h, int32_t v, int32_t height, const XiRect* clip) {
    XiCaretOn(window, h, v, height, clip);
}

void CaretOff(XinWindow* window) {
    XiCaretOff(window);
}

void ScrollObjSet(XiObj*) {
    // The interface keeps no record of the object being scrolled yet.
}

XI_TEXT* FocusEditor(XinWindow* window) {
    const XiItfData* d = XiItfDataOf(XiItfFromWindow(window));
    const XiObj* focus = d ? d->focus : nullptr;
    if (focus && focus->type == XIT_CELL)
        return lm_focus_editor(XiListLm(focus->parent));
    if (!focus || focus->type != XIT_FIELD || !focus->data)
        return nullptr;
    const STX_RECORD* stx = static_cast<const XiFieldData*>(focus->data)->stx;
    return stx ? stx_get_text_editor(stx) : nullptr;
}

void FormToPixels(XinWindow* window, int32_t* v, int32_t* h) {
    XiPoint p{*v, *h};
    XiFuToPixels(XiItfFromWindow(window), &p, 1);
    *v = p.vertical;
    *h = p.horizontal;
}

XiObj* ItfOf(XiObj* object) {
    return object ? object->itf : nullptr;
}

void ItfMarkChanged(XiObj*) {
    // The interface data has no text-changed flag yet.
}

uint32_t ItfFrameColor(XiObj*, uint32_t fallback) {
    return fallback;
}

void Draw3DRect(XinWindow* window, const XiRect* rect, uint16_t sunken, int32_t bevel, uint32_t light,
                uint32_t face, uint32_t shadow) {
    XiDraw3DRect(window, rect, sunken != 0, bevel, light, face, shadow, true);
}

void DrawFieldButton(XiObj* field) {
    if (field && field->type == XIT_FIELD)
        XiFieldButtonDraw(field);
}

bool RectNeedsPaint(XinWindow* window, const XiRect* rect) {
    return XiRectNeedsPaint(window, rect);
}

bool DrawingDeferred(XinWindow*) {
    return false;
}

void SendWindowEvent(XinWindow* window, XinEvent* event) {
    if (window && window->handler)
        window->handler(window, event);
}

} // namespace xi_text_internal
