#include "xi/lib/preferences.h"
#include "xi/lib/text/text_editor_internal.h"
#include "xin/drawing.h"
#include "xin/focus.h"
#include "xin/geometry.h"

#include <algorithm>

// The editor's calls into the rest of the XI library, in one place.

namespace xi_text_internal {

intptr_t Pref(int32_t index) {
    return xi_get_pref(index);
}

uint32_t OwnerAttrib(XiObj* owner) {
    (void)owner;
    return 0;
}

bool ItfClosing(XiObj* itf) {
    (void)itf;
    return false;
}

void ClipSet(XinWindow* window, const XiRect* rect) {
    if (!rect) {
        XinWindowClipSet(window, nullptr);
        return;
    }
    XiRect r = *rect;
    if (r.right == r.left)
        r.right = r.left + 1;
    if (r.top > r.bottom)
        r.top = r.bottom;
    XinWindowClipSet(window, &r);
}

void DrawTextAt(XinWindow* window, const XiFontHandle& font, int32_t h, int32_t v, const char* chars,
                int32_t length) {
    XinWindowTextDraw(window, !font.IsEmpty() ? font->GetXinFont() : nullptr, h, v, chars, length);
}

void RectDraw(XinWindow* window, const XiRect* rect) {
    if (rect->bottom > rect->top && rect->right > rect->left)
        XinWindowRectDraw(window, rect);
}

void RectScroll(XinWindow* window, const XiRect* rect, int32_t dh, int32_t dv) {
    XinRect r{rect->top, rect->left, rect->bottom, rect->right};
    XinWindowRectScroll(window, &r, dh, dv);
}

void DrawSuspend(XinWindow*) {}
void DrawResume(XinWindow*) {}

void CaretOn(XinWindow* window, int32_t h, int32_t v, int32_t height, const XiRect*) {
    XinWindowCaretOn(window, h, v - height);
}

void CaretOff(XinWindow* window) {
    XinWindowCaretOff(window);
}

void ScrollObjSet(XiObj*) {}

XI_TEXT* FocusEditor(XinWindow*) {
    return nullptr;
}

} // namespace xi_text_internal

namespace xi_text_internal {

void FormToPixels(XinWindow*, int32_t* v, int32_t* h) {
    XiFontHandle font;
    XiFontGetDefault(font);
    CXinFont* xin = font.IsEmpty() ? nullptr : font->GetXinFont();
    if (!xin)
        return;
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    *v = static_cast<int16_t>(*v * (leading + ascent + descent + 6) / 8);
    *h = static_cast<int16_t>(*h * XinFontCharWidthGet(xin) / 8);
}

XiObj* ItfOf(XiObj*) {
    return nullptr;
}

void ItfMarkChanged(XiObj*) {}

uint32_t ItfFrameColor(XiObj*, uint32_t fallback) {
    return fallback;
}

void Draw3DRect(XinWindow* window, const XiRect* rect, uint16_t sunken, int32_t bevel, uint32_t light,
                uint32_t face, uint32_t shadow) {
    light = light ? light : static_cast<uint32_t>(Pref(25));
    face = face ? face : static_cast<uint32_t>(Pref(26));
    shadow = shadow ? shadow : static_cast<uint32_t>(Pref(27));
    XinPen hollow;
    hollow.pattern = 0;
    XinWindowPenSet(window, &hollow);
    XinBrush brush;
    brush.pattern = 1;
    brush.color = face;
    XinWindowBrushSet(window, &brush);
    XinWindowRectDraw(window, rect);
    const uint32_t top_left = sunken ? shadow : light, bottom_right = sunken ? light : shadow;
    for (int32_t i = 0; i < std::max(1, bevel); ++i) {
        const XiRect r{rect->top + i, rect->left + i, rect->bottom - 1 - i, rect->right - 1 - i};
        XinPen pen;
        pen.pattern = 1;
        pen.color = top_left;
        XinWindowPenSet(window, &pen);
        XiPoint a{r.bottom, r.left}, b{r.top, r.left}, c{r.top, r.right};
        XinWindowMoveTo(window, &a);
        XinWindowLineTo(window, &b);
        XinWindowLineTo(window, &c);
        pen.color = bottom_right;
        XinWindowPenSet(window, &pen);
        XiPoint d{r.bottom, r.right}, e{r.bottom, r.left};
        XinWindowMoveTo(window, &c);
        XinWindowLineTo(window, &d);
        XinWindowLineTo(window, &e);
    }
}

void DrawFieldButton(XiObj*) {}

bool RectNeedsPaint(XinWindow*, const XiRect*) {
    return true;
}

bool DrawingDeferred(XinWindow*) {
    return false;
}

void SendWindowEvent(XinWindow* window, XinEvent* event) {
    if (window && window->handler)
        window->handler(window, event);
}

} // namespace xi_text_internal
