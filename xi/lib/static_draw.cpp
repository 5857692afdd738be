#include "xi/lib/static_draw.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "xi/lib/access.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/drawing.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/input.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/preferences.h"
#include "xi/text/field.h"
#include "xin/drawing.h"
#include "xin/geometry.h"
#include "xin/services/scroll_clipboard.h"

namespace {

constexpr uint32_t kClassicFace = 0xC0C0C0;
constexpr uint32_t kVisible = kXiAttrVisible;

// The object's own font, else the interface's, else the default font.
XiFontHandle FontHandleOf(const XiFontHandle& own, const XiObj* itf) {
    if (own.IsSet())
        return own;
    const XiItfData* d = XiItfDataOf(itf);
    if (d && d->font.IsSet())
        return d->font;
    XiFontHandle font;
    XiFontGetDefault(font);
    return font;
}

CXinFont* FontOf(const XiFontHandle& own, const XiObj* itf) {
    XiFontHandle font = FontHandleOf(own, itf);
    return font.IsSet() ? font->GetXinFont() : nullptr;
}

uint32_t Pref(int32_t index) {
    return static_cast<uint32_t>(xi_get_pref(index));
}

void SetPen(XinWindow* w, uint32_t color) {
    XiDrawPen pen{};
    pen.color = color;
    XinWindowPenSet(w, &pen);
}

// 0x80000000 stands for black in colour words.
uint32_t Solid(uint32_t c) {
    return c == 0x80000000u ? 0 : c;
}

void Frame(XinWindow* w, const XiRect& r, uint32_t color) {
    SetPen(w, Solid(color));
    XiDrawBrush hollow{};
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

// Text colour: the down text colour while the button shows its down
// colours, else its own text colour, else the system's.
uint32_t TextColour(const XiBtnData* b, bool down_colours) {
    if (down_colours && b->colors[2])
        return b->colors[2];
    return b->colors[0] ? b->colors[0] : XinColorSystemGet(8);
}

bool FocusTakesEnter(const XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    return d && XiTakesEnter(d->focus);
}

XI_BITMAP* BitmapFor(const XiBtnData* b, const XiButtonDrawState& s, bool looks_down) {
    if (looks_down && b->bitmap_down)
        return b->bitmap_down;
    if (!s.enabled && b->bitmap_disabled)
        return b->bitmap_disabled;
    if (s.enabled && b->hover && b->bitmap_hover)
        return b->bitmap_hover;
    return b->bitmap_up;
}

void DrawButtonBitmap(XinWindow* w, XiObj* obj, XI_BITMAP* bitmap, const XiRect& r, uint32_t face) {
    if (!bitmap)
        return;
    XiRect in = r;
    XiRectGrow(&in, -2);
    if (bitmap->transparent_color != 0xFFFFFFFFu) {
        const XiItfData* d = XiItfDataOf(obj->itf);
        if (d && d->bitmap)
            XiBackgroundFill(obj->itf, &in);
        else
            XiFillRect(w, &in, face);
    }
    XiBitmapDraw(bitmap, w, &in, nullptr, 0);
}

void DrawPush(XinWindow* w, XiObj* obj, const XiBtnData* b, const XiRect& r, const XiButtonDrawState& s) {
    const bool looks_down = s.pressed || b->checked;
    const bool down_colours = s.pressed || (b->checked && b->kind == kXiBtnDrawn5);
    const uint32_t text = TextColour(b, down_colours);
    const uint32_t behind = XiBackColorAt(obj->itf, r.top, r.left);
    uint32_t face = down_colours && b->colors[3] ? b->colors[3] : b->colors[1];
    if (!face)
        face = behind ? behind : Pref(kXiPrefFace);
    if (!b->bitmap_up)
        XiFillRect(w, &r, behind ? behind : Pref(kXiPrefFace));
    uint32_t fill = face;
    if ((s.enabled && face == text) || (!s.enabled && face == Pref(kXiPrefDisabledText)))
        fill =
            face != Pref(kXiPrefFace) ? Pref(kXiPrefFace) : (face == kClassicFace ? 0xFFFFFF : kClassicFace);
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
    DrawButtonBitmap(w, obj, BitmapFor(b, s, looks_down), r, face);
    XiRect drawn{};
    bool has_text = false;
    if (b->text && b->text[0]) {
        XinWindowColorTextForeSet(w, s.enabled ? text : Pref(kXiPrefDisabledText));
        XinWindowColorTextBackSet(w, fill);
        XinWindowTextOpaqueSet(w, b->bitmap_up ? 0 : 1);
        XiRect tr = body;
        if (looks_down) {
            tr.top += 2;
            XiRectMove(&tr, 0, 1);
        }
        XiDrawTextInRect(w, FontOf(b->font, obj->itf), b->text, &tr, nullptr, 0x12040, 0, -1, b->mnemonic,
                         b->mnemonic_occurrence, nullptr, 0, &drawn);
        has_text = drawn.bottom > drawn.top;
    }
    if (s.outer && !b->draw_option6) {
        XiRect ring = r;
        XiRectGrow(&ring, 1);
        Frame(w, ring, s.focused || default_shown ? Pref(kXiPrefDarkEdge) : face);
    }
    if (s.focused && !b->icon_rid && !b->bitmap_up) {
        // Around the text line: from 3 above its top to 2 below its descent.
        XiRect dots{r.top + 3, r.left + 3, r.bottom - 3, r.right - 3};
        if (has_text) {
            dots.top = std::max(drawn.top - 3, r.top + 3);
            dots.bottom = std::min(drawn.bottom + (looks_down ? 1 : 2), r.bottom);
        }
        XiDrawDottedRect(w, &dots, text);
    }
}

// A check mark of two-pixel strokes: a short one down from 7 pixels above
// the box's bottom, 2 from its left, and a long one rising to the right.
void CheckMark(XinWindow* w, const XiRect& box, uint32_t color) {
    XiDrawPen pen{};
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
    const bool radio = b->kind == kXiBtnRadio;
    const uint32_t mark = !s.enabled  ? Pref(kXiPrefDisabledText)
                         : b->color9 ? b->color9
                                     : XinColorSystemGet(5);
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
    XiDrawTextInRect(w, FontOf(b->font, obj->itf), b->text, &tr, nullptr, 0x2000 | kVisible, 0, -1,
                     b->mnemonic, b->mnemonic_occurrence, nullptr, 0, nullptr);
    if (s.focused) {
        XiRect dots = r;
        dots.left = box.right + side / 4;
        XiDrawDottedRect(w, &dots, text);
    }
}

// The button beside obj among its parent's children (d -1 left, +1 right),
// when that child is a button.
const XiBtnData* Neighbour(const XiObj* obj, int32_t d) {
    const XiObj* p = obj->parent;
    if (!p)
        return nullptr;
    for (int16_t i = 0; i < p->nbr_children; ++i) {
        if (p->children[i] != obj)
            continue;
        const int32_t j = i + d;
        if (j < 0 || j >= p->nbr_children || p->children[j]->type != XIT_BTN)
            return nullptr;
        return static_cast<const XiBtnData*>(p->children[j]->data);
    }
    return nullptr;
}

void Line(XinWindow* w, uint32_t color, int32_t v1, int32_t h1, int32_t v2, int32_t h2) {
    SetPen(w, Solid(color));
    XiMoveTo(w, v1, h1);
    XiLineTo(w, v2, h2);
}

// A tab in the classic look (themes are not available here): a checked tab
// stands to the top and joins the page below; the others sit 4 pixels
// lower on a baseline.
void DrawTab(XinWindow* w, XiObj* obj, const XiBtnData* b, const XiRect& r, const XiButtonDrawState& s) {
    XiFillRect(w, &r, Pref(kXiPrefFace));
    XiRect t = r;
    if (!b->checked)
        t.top += 4;
    const XiBtnData* left_tab = Neighbour(obj, -1);
    const XiBtnData* right_tab = Neighbour(obj, 1);
    const int32_t left = left_tab && left_tab->checked ? t.left + 1 : t.left;
    const int32_t bottom = b->checked ? t.bottom : t.bottom - 1;
    const uint32_t light = Pref(kXiPrefHighlight);
    Line(w, light, bottom, left, t.top + 2, left);
    Line(w, light, t.top + 2, left, t.top, left + 2); // the slanted corner
    Line(w, light, t.top, left + 2, t.top, t.right - 2);
    Line(w, Pref(kXiPrefShadow), t.top + 1, t.right - 2, bottom, t.right - 2);
    if (!right_tab || !right_tab->checked)
        Line(w, 0, t.top + 2, t.right - 1, bottom, t.right - 1);
    if (!b->checked)
        Line(w, light, r.bottom - 1, r.left, r.bottom - 1, r.right);
    if (!b->text || !b->text[0])
        return;
    XiFontHandle font = FontHandleOf(b->font, obj->itf);
    if (b->checked && font.IsSet() && !font->IsBold()) {
        XiFontHandle bold;
        XiFontGet(bold, font->GetFamily(), font->GetSize(), true, font->IsItalic(), font->IsUnderline());
        if (bold.IsSet())
            font = bold;
    }
    const uint32_t text = TextColour(b, s.pressed != 0);
    XinWindowColorTextForeSet(w, s.enabled ? text : Pref(kXiPrefDisabledText));
    XinWindowTextOpaqueSet(w, 0);
    const XiRect tr{t.top + 3, t.left + 1, t.bottom, t.right - 2};
    XiRect drawn{};
    XiDrawTextInRect(w, font.IsSet() ? font->GetXinFont() : nullptr, b->text, &tr, nullptr, 0x12040, 0, -1,
                     b->mnemonic, b->mnemonic_occurrence, nullptr, 0, &drawn);
    if (s.focused && drawn.bottom > drawn.top) {
        XiRect dots{drawn.top - 1, drawn.left - 2, drawn.bottom + 1, drawn.right + 2};
        XiDrawDottedRect(w, &dots, text);
    }
}

void DrawButton(XiObj* obj, const XiRect& given, const XiButtonDrawState& s) {
    const auto* b = static_cast<const XiBtnData*>(obj->data);
    const XiItfData* d = XiItfDataOf(obj->itf);
    if (!d || d->paint_all)
        return; // the whole window is about to be painted
    XinWindow* w = b->window ? b->window : d->window;
    if (!w)
        return;
    XiRect r = given;
    if (b->kind == kXiBtnRadio2)
        ++r.bottom;
    XiRect clip = r;
    if (s.outer)
        XiRectGrow(&clip, 1); // the outer ring lies one pixel outside
    // A paint draws every object of the window, most of them where the
    // paint's rectangle leaves nothing to draw (a window scrolling its
    // lines repaints a strip): a button outside it is not drawn at all.
    if (!XiClip(w, &clip, true))
        return;
    switch (b->kind) {
    case kXiBtnCheck:
    case kXiBtnRadio:
        DrawCheck(w, obj, b, r, s);
        break;
    case kXiBtnRadio2:
        DrawTab(w, obj, b, r, s);
        break;
    default:
        DrawPush(w, obj, b, r, s);
        break;
    }
    XiClipSet(w, nullptr);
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
    uint32_t color = d->back_color;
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
        if (taken &&
            !(XiRectIntersect(&both, &rd->rect, taken) && both.top == rd->rect.top &&
              both.left == rd->rect.left && both.bottom == rd->rect.bottom && both.right == rd->rect.right))
            continue;
        taken = &rd->rect;
        if (rd->back_color)
            color = rd->back_color;
    }
    return color;
}

namespace {

bool Same(const XiRect& a, const XiRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

bool SeeThrough(const XI_BITMAP* bitmap) {
    return bitmap && bitmap->transparent_color != 0xFFFFFFFFu;
}

// The objects the background is not painted under, through every visible
// child that is not a list.
void CollectCovering(XiObj* obj, std::vector<XiRect>& out) {
    for (int16_t i = 0; i < obj->nbr_children; ++i) {
        XiObj* child = obj->children[i];
        if (child->type == XIT_GROUP || child->type == XIT_COLUMN || !(xi_get_attrib(child) & kVisible))
            continue;
        switch (child->type) {
        case XIT_CONTAINER:
        case XIT_FORM:
        case XIT_ITF:
        case XIT_TEXT:
        case XIT_BTN:
        case XIT_FIELD:
        case XIT_GROUP:
        case XIT_LINE:
        case XIT_COLUMN:
            break;
        case XIT_RECT:
            if (SeeThrough(static_cast<const XiRectData*>(child->data)->bitmap))
                break;
            [[fallthrough]];
        default: {
            XiRect r{};
            if (xi_get_rect(child, &r))
                out.push_back(r);
        }
        }
        if (child->type != XIT_LIST)
            CollectCovering(child, out);
    }
}

// The client area in XI coordinates.
XiRect ClientArea(XinWindow* w) {
    XiRect client{};
    XinWindowClientRectGet(w, &client);
    XiPoint a{0, 0};
    XiPoint b{client.bottom - client.top, client.right - client.left};
    XiToXiPoint(w, &a);
    XiToXiPoint(w, &b);
    return XiRect{a.vertical, a.horizontal, b.vertical, b.horizontal};
}

// Paints one part of the background: the bitmap over the client area
// limited to the part, else the part in the selected brush.
void PaintPart(XiObj* itf, const XiRect& part) {
    XiItfData* d = XiItfDataOf(itf);
    if (d->bitmap) {
        const XiRect client = ClientArea(d->window);
        XiBitmapDraw(d->bitmap, d->window, &client, &part, 0);
        return;
    }
    XiRect r = part;
    XiToWindowRect(d->window, &r);
    XinWindowRectDraw(d->window, &r);
}

void Edges(std::vector<int32_t>& edges) {
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
}

void SetBrush(XinWindow* w, uint32_t color) {
    XiDrawPen hollow{};
    hollow.pattern = 0;
    XinWindowPenSet(w, &hollow);
    XiDrawBrush brush{};
    brush.pattern = 1;
    brush.color = Solid(color);
    XinWindowBrushSet(w, &brush);
}

} // namespace

void XiBackgroundFill(XiObj* itf, const XiRect* clip) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d || !d->window)
        return;
    std::vector<XiRect> covering;
    CollectCovering(itf, covering);
    const XiRect client = ClientArea(d->window);
    if (covering.empty()) {
        XiRect part = client;
        if (clip && !XiRectIntersect(&part, &part, clip))
            return;
        PaintPart(itf, part);
        return;
    }
    // The grid of every covering edge; the cells that meet no covering
    // object are painted.
    std::vector<int32_t> hs{0, 9999}, vs{0, 9999};
    for (const XiRect& r : covering) {
        hs.push_back(r.left);
        hs.push_back(r.right);
        vs.push_back(r.top);
        vs.push_back(r.bottom);
    }
    Edges(hs);
    Edges(vs);
    for (size_t y = 0; y + 1 < vs.size(); ++y) {
        for (size_t x = 0; x + 1 < hs.size(); ++x) {
            XiRect cell{vs[y], hs[x], vs[y + 1], hs[x + 1]};
            bool covered = false;
            for (const XiRect& r : covering) {
                XiRect both{};
                if (XiRectIntersect(&both, &cell, &r)) {
                    covered = true;
                    break;
                }
            }
            // 9999 stands for the far edge: the cell ends with the client area.
            if (covered || !XiRectIntersect(&cell, &cell, &client) ||
                (clip && !XiRectIntersect(&cell, &cell, clip)))
                continue;
            PaintPart(itf, cell);
        }
    }
}

void XiItfBackgroundPaint(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d || !d->window || (!d->back_color && !d->bitmap))
        return; // nothing to paint it with
    if (d->back_color)
        SetBrush(d->window, d->back_color);
    XiClipSet(d->window, nullptr);
    XiBackgroundFill(itf, nullptr);
}

void XiItfRectsDraw(XiObj* itf) {
    assert(itf != nullptr);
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
            if (XiRectIntersect(&both, &box, &earlier) && Same(both, earlier)) {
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
    XiClipSet(w, nullptr);
    const XiPoint& a = l->pixel_point1;
    const XiPoint& b = l->pixel_point2;
    if (xi_get_pref(kXiPref3DLook)) {
        XiDraw3DLine(w, a.vertical, a.horizontal, b.vertical, b.horizontal, l->option != 0);
        return;
    }
    if (l->back_color)
        XinWindowColorTextBackSet(w, Solid(l->back_color));
    Line(w, l->fore_color, a.vertical, a.horizontal, b.vertical, b.horizontal);
}

void XiRectDraw(XiObj* rect) {
    const auto* d = static_cast<const XiRectData*>(rect->data);
    XinWindow* w = XiObjWindow(rect);
    if (!w || !(d->attrib & kVisible) || !XiClip(w, &d->rect, false))
        return;
    switch (d->option) {
    case 1:
    case 2:
    case 6: // no themed frame here: drawn as raised
        XiDraw3DRect(w, &d->rect, d->option == 1, 1, d->color2, d->back_color, d->color3, true);
        break;
    case 3:
    case 4: {
        XiDraw3DRect(w, &d->rect, d->option == 4, 1, d->color2, d->back_color, d->color3, false);
        XiRect inner = d->rect;
        XiRectGrow(&inner, -1);
        XiDraw3DRect(w, &inner, d->option == 3, 1, d->color2, d->back_color, d->color3, true);
        break;
    }
    default:
        if (SeeThrough(d->bitmap))
            break;
        XiFillRect(w, &d->rect, d->back_color ? d->back_color : XinColorSystemGet(1));
        if (d->option != 5)
            Frame(w, d->rect, d->fore_color);
        break;
    }
    if (d->bitmap) {
        XiRect r = d->rect;
        if (d->option != 5)
            XiRectGrow(&r, -1);
        XiBitmapDraw(d->bitmap, w, &r, nullptr, 0);
    }
    XiClipSet(w, nullptr);
}

void XiTextDraw(XiObj* text) {
    const auto* t = static_cast<const XiTextData*>(text->data);
    XinWindow* w = XiObjWindow(text);
    if (!w || !t->text || !(t->attrib & kVisible))
        return;
    const XiItfData* d = XiItfDataOf(text->itf);
    uint32_t fore = t->fore_color ? t->fore_color : XinColorSystemGet(8);
    if (!(t->attrib & kXiAttrEnabled))
        fore = Pref(kXiPrefDisabledText);
    XinWindowColorTextForeSet(w, Solid(fore));
    XinWindowColorTextBackSet(w, Solid(t->back_color ? t->back_color : d ? d->back_color : 0));
    XinWindowTextOpaqueSet(w, t->back_color ? 1 : 0);
    if (t->back_color)
        XiFillRect(w, &t->rect, t->back_color);
    XiRect drawn{};
    XiDrawTextInRect(w, FontOf(t->font, text->itf), t->text, &t->rect, nullptr, t->attrib | 0x2000, 0, -1,
                     static_cast<uint8_t>(t->mnemonic), t->mnemonic_occurrence, nullptr, 0, &drawn);
    if (d && t->button_obj && d->focus == t->button_obj && drawn.bottom > drawn.top) {
        // The label of the focus button shows the focus.
        XiRect dots{drawn.top - 2, drawn.left, drawn.bottom + 2, drawn.right + 2};
        XiDrawDottedRect(w, &dots, 0);
    }
}

void XiFieldButtonDraw(XiObj* field) {
    const auto* f = static_cast<const XiFieldData*>(field->data);
    XinWindow* w = XiObjWindow(field);
    if (!f || !f->stx || !w || !(f->attrib & kVisible))
        return;
    XI_BITMAP* bitmap = f->button_bitmap ? f->button_bitmap : XiDropDownBitmap();
    if (!bitmap)
        return;
    XiDrawBegin(w);
    XinWindowDrawModeSet(w, 0);
    XiClipSet(w, nullptr);
    // No themed push button here: the bitmap fills the button.
    XiRect content = f->stx->button_rect;
    XiBitmapDraw(bitmap, w, &content, nullptr, 0);
    XiDrawEnd(w);
}

void XiListButtonDraw(XinWindow* w, const XiRect& rect, bool pressed, XI_BITMAP* bitmap) {
    XiDrawBegin(w);
    Frame(w, rect, 0);
    XiRect r = rect;
    XiRectGrow(&r, -1);
    if (xi_get_pref(kXiPref3DLook))
        XiDraw3DRect(w, &r, pressed, static_cast<int32_t>(xi_get_pref(kXiPrefColorScheme)), 0, 0, 0, true);
    else
        XiFillRect(w, &r, 0xFFFFFF);
    if (bitmap) {
        XiRect in = r;
        XiRectGrow(&in, -2);
        XiBitmapDraw(bitmap, w, &in, nullptr, 0);
    } else {
        Line(w, 0, r.top - 1, r.left, r.top - 1, r.right);
        // A plus sign in the square at the button's top.
        const int32_t side = std::min(r.right - r.left, r.bottom - r.top);
        const int32_t left = r.left + (r.right - r.left - side) / 2;
        const int32_t top = r.top + (pressed ? 1 : 0);
        const int32_t mid_v = top + side / 2, mid_h = left + side / 2;
        XiDrawPen pen{};
        pen.width = 2;
        pen.color = 0;
        XinWindowPenSet(w, &pen);
        XiMoveTo(w, mid_v, left + 3);
        XiLineTo(w, mid_v, left + side - 3);
        XiMoveTo(w, top + 3, mid_h);
        XiLineTo(w, top + side - 3, mid_h);
    }
    XiDrawEnd(w);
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

bool XiButtonRedrawDeferred(XiObj* button, const XiBtnData* b, const XiRect& rect) {
    assert(b != nullptr);
    const bool deferred =
        b->kind == kXiBtnRadio2 ||
        ((b->kind == kXiBtnPush || b->kind == kXiBtnRadio || b->kind == kXiBtnDrawn4) && b->draw_option5);
    XinWindow* w = XiObjWindow(button);
    if (!deferred || !w)
        return false;
    XiRect r = rect;
    XiRectGrow(&r, -4);
    XiInvalidate(w, &r);
    XinWindowUpdate(w);
    return true;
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
