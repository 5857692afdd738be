#include "xi/lib/static_draw.h"

#include <algorithm>

#include "xi/lib/bitmap.h"
#include "xi/lib/drawing.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/input.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/preferences.h"
#include "xin/drawing.h"
#include "xin/geometry.h"
#include "xin/scroll_clipboard.h"

namespace {

constexpr XiColor kClassicFace = 0xC0C0C0;
constexpr uint32_t kVisible = kXiAttrVisible;

CXinFont* FontOf(const XiFontHandle& own, const XiObj* itf) {
    if (own.IsSet())
        return own->GetXinFont();
    const XiItfData* d = XiItfDataOf(itf);
    return d && d->font.IsSet() ? d->font->GetXinFont() : nullptr;
}

XiColor Pref(int32_t index) {
    return static_cast<XiColor>(xi_get_pref(index));
}

void SetPen(XinWindow* w, XiColor color) {
    XinPen pen{};
    pen.color = color;
    XinWindowPenSet(w, &pen);
}

// The face of a button: its own face colour, except one that equals its
// text colour (the text would vanish), which gives the classic grey.
XiColor FaceOf(const XiBtnData* b, bool pressed) {
    const XiColor text = b->colors[pressed ? 2 : 0];
    const XiColor face = b->colors[pressed ? 3 : 1];
    if (face == 0 || face == text)
        return face == 0 && text != 0 ? Pref(kXiPrefFace) : kClassicFace;
    return face;
}

void DrawPush(XinWindow* w, XiObj* obj, const XiBtnData* b, const XiRect& r, const XiButtonDrawState& s) {
    const XiColor face = FaceOf(b, s.pressed);
    XiDraw3DRect(w, &r, s.pressed != 0, b->thick_border ? 2 : 1, Pref(kXiPrefHighlight), face, Pref(kXiPrefShadow),
                 true);
    if (b->default_button || s.focused)
        XiDrawFrames(w, &r, 1, 0x000000);
    if (!b->text)
        return;
    XinWindowColorTextForeSet(w, s.enabled ? b->colors[s.pressed ? 2 : 0] : Pref(kXiPrefDisabledText));
    XinWindowTextOpaqueSet(w, 0);
    XiRect tr = r;
    if (s.pressed)
        XiRectMove(&tr, 1, 1);
    XiDrawTextInRect(w, FontOf(b->font, obj->itf), b->text, &tr, nullptr, 0x10000 | 0x2000 | kVisible, 0, -1,
                     b->mnemonic, b->mnemonic_occurrence, nullptr, 0, nullptr);
}

void DrawCheck(XinWindow* w, XiObj* obj, const XiBtnData* b, const XiRect& r, const XiButtonDrawState& s) {
    const int32_t box = std::min(r.bottom - r.top, 13);
    XiRect mark{r.top + (r.bottom - r.top - box) / 2, r.left, 0, r.left + box};
    mark.bottom = mark.top + box;
    const bool radio = b->kind == kXiBtnRadio || b->kind == kXiBtnRadio2 || b->kind == kXiBtnDrawn5;
    if (radio)
        XiDrawDiamond(w, &mark, true, false, true, 0xFFFFFF);
    else
        XiDraw3DRect(w, &mark, true, 2, Pref(kXiPrefHighlight), 0xFFFFFF, Pref(kXiPrefShadow), true);
    if (b->checked) {
        XiRect in = mark;
        XiRectGrow(&in, -3);
        XiFillRect(w, &in, s.enabled ? 0x000000 : Pref(kXiPrefDisabledText));
    }
    if (!b->text)
        return;
    XiRect tr = r;
    tr.left = mark.right + 3;
    XinWindowColorTextForeSet(w, s.enabled ? b->colors[0] : Pref(kXiPrefDisabledText));
    XinWindowTextOpaqueSet(w, 0);
    XiDrawTextInRect(w, FontOf(b->font, obj->itf), b->text, &tr, nullptr, 0x2000 | kVisible, 0, -1, b->mnemonic,
                     b->mnemonic_occurrence, nullptr, 0, nullptr);
    if (s.focused)
        XiDrawDottedRect(w, &tr, 0x000000);
}

void DrawButton(XiObj* obj, const XiRect& r, const XiButtonDrawState& s) {
    const auto* b = static_cast<const XiBtnData*>(obj->data);
    XinWindow* w = XiObjWindow(obj);
    if (!w)
        return;
    if (b->kind == kXiBtnPush || b->kind == kXiBtnDrawn4 || b->kind == kXiBtnRadio2)
        DrawPush(w, obj, b, r, s);
    else
        DrawCheck(w, obj, b, r, s);
}

XiObj* FindDefault(XiObj* obj) {
    if (obj->type == XIT_BTN && static_cast<const XiBtnData*>(obj->data)->default_button)
        return obj;
    if (obj->type == XIT_GROUP || obj->type == XIT_CELL || obj->type == XIT_ROW)
        return nullptr;
    for (int16_t i = 0; i < obj->nbr_children; ++i) {
        if (XiObj* found = FindDefault(obj->children[i]))
            return found;
    }
    return nullptr;
}

void Invalidate(XiObj* button) {
    if (!button || button->type != XIT_BTN)
        return;
    XiRect r = static_cast<XiBtnData*>(button->data)->rect;
    XiInvalidate(XiObjWindow(button), &r);
}

} // namespace

void XiItfPaintBackground(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d || !d->window)
        return;
    XiRect client{};
    XinWindowClientRectGet(d->window, &client);
    XiPoint a{0, 0};
    XiPoint b{client.bottom - client.top, client.right - client.left};
    XiToXiPoint(d->window, &a);
    XiToXiPoint(d->window, &b);
    XiRect r{a.vertical, a.horizontal, b.vertical, b.horizontal};
    if (d->bitmap)
        XiBitmapDraw(d->bitmap, d->window, &r, nullptr, 0);
    else
        XiFillRect(d->window, &r, d->back_color);
}

void XiLineDraw(XiObj* line) {
    const auto* l = static_cast<const XiLineData*>(line->data);
    XinWindow* w = XiObjWindow(line);
    if (!w || !(l->attrib & kVisible))
        return;
    SetPen(w, l->fore_color);
    XiMoveTo(w, l->pixel_point1.vertical, l->pixel_point1.horizontal);
    XiLineTo(w, l->pixel_point2.vertical, l->pixel_point2.horizontal);
}

void XiRectDraw(XiObj* rect) {
    const auto* d = static_cast<const XiRectData*>(rect->data);
    XinWindow* w = XiObjWindow(rect);
    if (!w || !(d->attrib & kVisible))
        return;
    if (d->bitmap) {
        XiRect r = d->rect;
        XiBitmapDraw(d->bitmap, w, &r, nullptr, 0);
        return;
    }
    if (d->back_color)
        XiFillRect(w, &d->rect, d->back_color);
    SetPen(w, d->fore_color);
    XinBrush hollow{};
    hollow.pattern = 0;
    XinWindowBrushSet(w, &hollow);
    XiDrawRect(w, &d->rect);
}

void XiTextDraw(XiObj* text) {
    const auto* t = static_cast<const XiTextData*>(text->data);
    XinWindow* w = XiObjWindow(text);
    if (!w || !t->text || !(t->attrib & kVisible))
        return;
    if (t->back_color) {
        XiFillRect(w, &t->rect, t->back_color);
    }
    XinWindowColorTextForeSet(w, t->fore_color);
    XinWindowTextOpaqueSet(w, 0);
    XiDrawTextInRect(w, FontOf(t->font, text->itf), t->text, &t->rect, nullptr, t->attrib, 0, -1, 0, 0, nullptr, 0,
                     nullptr);
}

void XiButtonDraw(XiObj* button) {
    const auto* b = static_cast<const XiBtnData*>(button->data);
    if (!(b->attrib & kVisible) || XiNativeButton(button))
        return;
    const XiItfData* d = XiItfDataOf(button->itf);
    XiButtonDrawState s{};
    s.enabled = (b->attrib & kXiAttrEnabled) != 0;
    s.focused = d && d->focus == button;
    s.pressed = b->pressed;
    DrawButton(button, b->rect, s);
}

void XiButtonDrawInto(XiObj* button, const XiRect& rect, const XiButtonDrawState& state) {
    DrawButton(button, rect, state);
}

void XiDefaultButtonsRedraw(XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    if (!d || d->paint_all)
        return;
    Invalidate(FindDefault(itf));
    Invalidate(d->focus);
}

void XiButtonHoverRedraw(XiObj* button, bool hover) {
    if (!button || button->type != XIT_BTN)
        return;
    static_cast<XiBtnData*>(button->data)->hover = hover ? 1 : 0;
    Invalidate(button);
}
