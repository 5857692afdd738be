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

constexpr uint32_t kClassicFace = 0xC0C0C0;
constexpr uint32_t kVisible = kXiAttrVisible;

CXinFont* FontOf(const XiFontHandle& own, const XiObj* itf) {
    if (own.IsSet())
        return own->GetXinFont();
    const XiItfData* d = XiItfDataOf(itf);
    return d && d->font.IsSet() ? d->font->GetXinFont() : nullptr;
}

uint32_t Pref(int32_t index) {
    return static_cast<uint32_t>(xi_get_pref(index));
}

void SetPen(XinWindow* w, XiColor color) {
    XinPen pen{};
    pen.color = color;
    XinWindowPenSet(w, &pen);
}

// 0x80000000 stands for black in colour words.
uint32_t Solid(uint32_t c) {
    return c == 0x80000000u ? 0 : c;
}

void Frame(XinWindow* w, const XiRect& r, XiColor color) {
    SetPen(w, Solid(color));
    XinBrush hollow{};
    hollow.pattern = 0;
    XinWindowBrushSet(w, &hollow);
    XiDrawRect(w, &r);
}

// Edges of a raised body: light top and left, a dark inner and a darker
// outer bottom and right.
void RaisedEdges(XinWindow* w, const XiRect& r) {
    SetPen(w, Solid(Pref(kXiPrefHighlight)));
    XiMoveTo(w, r.bottom - 1, r.left);
    XiLineTo(w, r.top, r.left);
    XiLineTo(w, r.top, r.right - 1);
    SetPen(w, Solid(Pref(kXiPrefShadow)));
    XiMoveTo(w, r.bottom - 2, r.left + 1);
    XiLineTo(w, r.bottom - 2, r.right - 2);
    XiLineTo(w, r.top, r.right - 2);
    SetPen(w, Solid(Pref(kXiPrefDarkEdge)));
    XiMoveTo(w, r.bottom - 1, r.left);
    XiLineTo(w, r.bottom - 1, r.right - 1);
    XiLineTo(w, r.top - 1, r.right - 1);
}

bool FocusTakesEnter(const XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    return d && XiTakesEnter(d->focus);
}

void DrawPush(XinWindow* w, XiObj* obj, const XiBtnData* b, const XiRect& r, const XiButtonDrawState& s) {
    const bool looks_down = s.pressed || b->checked;
    const bool down_colours = s.pressed || (b->checked && b->kind == kXiBtnDrawn5);
    const uint32_t text = down_colours && b->colors[2] ? b->colors[2]
                         : b->colors[0]                ? b->colors[0]
                                                       : XinColorSystemGet(8);
    const uint32_t behind = XiBackColorAt(obj->itf, r.top, r.left);
    uint32_t face = down_colours && b->colors[3] ? b->colors[3] : b->colors[1];
    if (!face)
        face = behind ? behind : Pref(kXiPrefFace);
    if (!b->bitmap_up)
        XiFillRect(w, &r, behind ? behind : Pref(kXiPrefFace));
    uint32_t fill = face;
    if ((s.enabled && face == text) || (!s.enabled && face == Pref(kXiPrefDisabledText)))
        fill = face != Pref(kXiPrefFace) ? Pref(kXiPrefFace) : (face == kClassicFace ? 0xFFFFFF : kClassicFace);
    if (!b->draw_option6) {
        if (s.outer)
            Frame(w, r, face);
        XiRect in = r;
        XiRectGrow(&in, -1);
        Frame(w, in, face);
    }
    XiRect body = r;
    if (b->packed)
        XiRectGrow(&body, -static_cast<int32_t>(xi_get_pref(kXiPrefPackedInset)));
    else if (!b->thick_border)
        XiRectGrow(&body, -3);
    const bool default_shown = b->default_button && !FocusTakesEnter(obj->itf);
    if (!b->thick_border) {
        if (!looks_down) {
            RaisedEdges(w, body);
            XiRect inside{body.top + 1, body.left + 1, body.bottom - 2, body.right - 2};
            XiFillRect(w, &inside, fill);
        } else {
            XiFillRect(w, &body, fill);
            if (!default_shown && !s.focused)
                Frame(w, body, 0);
        }
    }
    if (b->text) {
        XinWindowColorTextForeSet(w, s.enabled ? text : Pref(kXiPrefDisabledText));
        XinWindowColorTextBackSet(w, fill);
        XinWindowTextOpaqueSet(w, b->bitmap_up ? 0 : 1);
        XiRect tr = body;
        if (looks_down) {
            tr.top += 2;
            XiRectMove(&tr, 0, 1);
        }
        XiDrawTextInRect(w, FontOf(b->font, obj->itf), b->text, &tr, nullptr, 0x12040, 0, -1, b->mnemonic,
                         b->mnemonic_occurrence, nullptr, 0, nullptr);
    }
    if (s.outer && !b->draw_option6) {
        XiRect ring = r;
        XiRectGrow(&ring, 1);
        Frame(w, ring, s.focused || default_shown ? Pref(kXiPrefDarkEdge) : face);
    }
    if (s.focused && !b->icon_rid && !b->bitmap_up) {
        XiRect dots{r.top + 3, r.left + 3, r.bottom - 3, r.right - 3};
        XiDrawDottedRect(w, &dots, text);
    }
}

// A check mark of two-pixel strokes: a short one down from 7 pixels above
// the box's bottom, 2 from its left, and a long one rising to the right.
void CheckMark(XinWindow* w, const XiRect& box, XiColor color) {
    XinPen pen{};
    pen.width = 2;
    pen.color = Solid(color);
    XinWindowPenSet(w, &pen);
    const int32_t v0 = box.bottom - 7, h0 = box.left + 2;
    const int32_t low_v = box.bottom - 4, low_h = h0 + 3;
    const int32_t rise = std::min(low_v - (box.top + 3), (box.right - 4) - low_h);
    XiMoveTo(w, v0, h0);
    XiLineTo(w, low_v, low_h);
    XiLineTo(w, low_v - rise, low_h + rise);
}

void DrawCheck(XinWindow* w, XiObj* obj, const XiBtnData* b, const XiRect& r, const XiButtonDrawState& s) {
    const int32_t side = std::max(r.bottom - r.top - 4, 0);
    const XiRect box{r.top, r.left, r.top + side, r.left + side};
    const uint32_t behind = XiBackColorAt(obj->itf, r.top, r.left);
    const uint32_t text = b->colors[0] ? b->colors[0] : XinColorSystemGet(8);
    const bool radio = b->kind == kXiBtnRadio || b->kind == kXiBtnRadio2 || b->kind == kXiBtnDrawn5;
    const uint32_t mark = !s.enabled ? Pref(kXiPrefDisabledText) : b->color9 ? b->color9 : XinColorSystemGet(5);
    if (radio) {
        XiDrawDiamonds(w, &box, b->checked != 0, s.pressed != 0, s.pressed ? 2 : 1,
                       s.pressed ? b->colors[0] : 0);
        if (b->checked) {
            XiRect dot = box;
            XiRectGrow(&dot, -4);
            const uint32_t c = !s.enabled ? Pref(kXiPrefDisabledText) : b->colors[0] ? b->colors[0] : 0;
            XiDrawDiamond(w, &dot, false, true, true, c);
        }
    } else if (s.pressed) {
        XiDrawFrames(w, &box, 2, mark);
    } else {
        XiDraw3DRect(w, &box, false, 1, 0, 0, 0, true);
    }
    if (!radio && b->checked)
        CheckMark(w, box, mark);
    if (!b->text)
        return;
    XiRect tr = r;
    tr.left = box.right + side / 2;
    XinWindowColorTextForeSet(w, s.enabled ? text : Pref(kXiPrefDisabledText));
    XinWindowColorTextBackSet(w, behind);
    XinWindowTextOpaqueSet(w, 0);
    XiDrawTextInRect(w, FontOf(b->font, obj->itf), b->text, &tr, nullptr, 0x2000 | kVisible, 0, -1, b->mnemonic,
                     b->mnemonic_occurrence, nullptr, 0, nullptr);
    if (s.focused) {
        XiRect dots = r;
        dots.left = box.right + side / 4;
        XiDrawDottedRect(w, &dots, text);
    }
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

XiColor XiBackColorAt(XiObj* itf, int32_t v, int32_t h) {
    const XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return 0;
    XiColor color = d->back_color;
    const XiPoint p{v, h};
    const XiRect* taken = nullptr;
    for (int16_t i = 0; i < itf->nbr_children; ++i) {
        const XiObj* child = itf->children[i];
        if (child->type != XIT_RECT)
            continue;
        const auto* rd = static_cast<const XiRectData*>(child->data);
        if (!XiPointInRect(&rd->rect, &p))
            continue;
        XiRect both{};
        if (taken && !(XiRectIntersect(&both, &rd->rect, taken) && both.top == rd->rect.top &&
                       both.left == rd->rect.left && both.bottom == rd->rect.bottom && both.right == rd->rect.right))
            continue;
        taken = &rd->rect;
        if (rd->back_color)
            color = rd->back_color;
    }
    return color;
}

void XiItfPaintBackground(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d || !d->window || (!d->back_color && !d->bitmap))
        return; // nothing to paint it with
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

void XiItfRectsDraw(XiObj* itf) {
    XiObj* order[256];
    int32_t n = 0;
    for (int16_t i = 0; i < itf->nbr_children && n < 256; ++i) {
        XiObj* r = itf->children[i];
        if (r->type != XIT_RECT)
            continue;
        const XiRect& box = static_cast<const XiRectData*>(r->data)->rect;
        int32_t at = n;
        for (int32_t k = 0; k < n; ++k) {
            const XiRect& earlier = static_cast<const XiRectData*>(order[k]->data)->rect;
            XiRect both{};
            if (XiRectIntersect(&both, &box, &earlier) && both.top == earlier.top && both.left == earlier.left &&
                both.bottom == earlier.bottom && both.right == earlier.right) {
                at = k; // it encloses an earlier one: painted before it
                break;
            }
        }
        for (int32_t k = n; k > at; --k)
            order[k] = order[k - 1];
        order[at] = r;
        ++n;
    }
    for (int32_t k = 0; k < n; ++k)
        XiRectDraw(order[k]);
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
    XiFillRect(w, &d->rect, d->back_color ? d->back_color : XinColorSystemGet(1));
    if (d->option != 5)
        Frame(w, d->rect, d->fore_color);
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
    s.outer = 1;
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
