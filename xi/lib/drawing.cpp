#include "xi/lib/drawing.h"

#include <algorithm>
#include <cstring>

#include "xi/lib/geometry.h"
#include "xi/lib/preferences.h"
#include "xin/drawing.h"

namespace {

constexpr uint32_t kAttrRight = 16;
constexpr uint32_t kAttrCentre = 0x10000;
constexpr uint32_t kAttrVCentre = 0x2000;
constexpr XiColor kBlack = 0x80000000u;

char g_display[256];

XiColor Or(XiColor color, int32_t pref) {
    return color ? color : static_cast<XiColor>(xi_get_pref(pref));
}

void SolidPen(XinWindow* w, XiColor color) {
    const XiDrawPen pen{1, 1, color};
    XinWindowPenSet(w, &pen);
}

// Fills [top, bottom) x [left, right) in window coordinates.
void FillWindowRect(XinWindow* w, const XiRect& r, XiColor color) {
    const XiDrawPen hollow{0, 0, 0xFFFFFF};
    const XiDrawBrush brush{1, color};
    XinWindowPenSet(w, &hollow);
    XinWindowBrushSet(w, &brush);
    XinWindowRectDraw(w, &r);
}

void Pixel(XinWindow* w, int32_t v, int32_t h, XiColor color) {
    FillWindowRect(w, {v, h, v + 1, h + 1}, color);
}

void Ring(XinWindow* w, const XiRect& r, XiColor light, XiColor dark) {
    FillWindowRect(w, {r.top, r.left, r.top + 1, r.right - 1}, light);
    FillWindowRect(w, {r.top, r.left, r.bottom - 1, r.left + 1}, light);
    FillWindowRect(w, {r.bottom - 1, r.left, r.bottom, r.right}, dark);
    FillWindowRect(w, {r.top, r.right - 1, r.bottom, r.right}, dark);
}

XiRect ToWindow(XinWindow* w, const XiRect* r) {
    XiRect t = *r;
    XiToWindowRect(w, &t);
    return t;
}

// The diamond's outline (and fill) line by line inside the square of odd size.
void Diamond(XinWindow* w, const XiRect& r, XiColor upper, XiColor lower, bool fill, XiColor face) {
    int32_t size = std::min(r.bottom - r.top, r.right - r.left);
    if (size % 2 == 0)
        --size;
    if (size <= 0)
        return;
    const int32_t half = size / 2, cv = r.top + half, ch = r.left + half;
    for (int32_t dv = -half; dv <= half; ++dv) {
        const int32_t reach = half - std::abs(dv);
        const XiColor edge = dv <= 0 ? upper : lower;
        Pixel(w, cv + dv, ch - reach, edge);
        Pixel(w, cv + dv, ch + reach, edge);
        if (fill && reach > 0)
            FillWindowRect(w, {cv + dv, ch - reach + 1, cv + dv + 1, ch + reach}, face);
    }
}

} // namespace

void XiMoveTo(XinWindow* window, int32_t v, int32_t h) {
    XiPoint p{v, h};
    XiToWindowPoint(window, &p);
    XinWindowMoveTo(window, &p);
}

void XiLineTo(XinWindow* window, int32_t v, int32_t h) {
    XiPoint p{v, h};
    XiToWindowPoint(window, &p);
    XinWindowLineTo(window, &p);
}

void XiDrawRect(XinWindow* window, const XiRect* r) {
    const XiRect t = ToWindow(window, r);
    XinWindowRectDraw(window, &t);
}

void XiFillRect(XinWindow* window, const XiRect* r, XiColor color) {
    FillWindowRect(window, ToWindow(window, r), color);
}

void XiDrawText(XinWindow* window, CXinFont* font, int32_t h, int32_t v, const char* text, int32_t length) {
    XiPoint p{v, h};
    XiToWindowPoint(window, &p);
    XinWindowTextDraw(window, font, p.horizontal, p.vertical, text, length);
}

void XiDrawIcon(XinWindow* window, int32_t v, int32_t h, uint32_t icon) {
    XiPoint p{v, h};
    XiToWindowPoint(window, &p);
    XinWindowIconDraw(window, p.horizontal, p.vertical, icon);
}

void XiDraw3DRect(XinWindow* window, const XiRect* r, bool sunken, int32_t border, XiColor highlight,
                  XiColor face, XiColor shadow, bool fill) {
    const XiColor light = Or(highlight, kXiPrefHighlight), dark = Or(shadow, kXiPrefShadow);
    XiRect t = ToWindow(window, r);
    Ring(window, t, sunken ? dark : light, sunken ? light : dark);
    const int32_t rings = border == 2 ? 2 : 1;
    if (rings == 2) {
        XiRectGrow(&t, -1);
        Ring(window, t, sunken ? dark : light, sunken ? light : dark);
    }
    if (!fill)
        return;
    XiRect inside = ToWindow(window, r);
    XiRectGrow(&inside, -rings);
    if (!XiRectIsEmpty(&inside))
        FillWindowRect(window, inside, Or(face, kXiPrefFace));
}

void XiDraw3DLine(XinWindow* window, int32_t from_v, int32_t from_h, int32_t to_v, int32_t to_h,
                  bool sunken) {
    const XiColor light = Or(0, kXiPrefHighlight), dark = Or(0, kXiPrefShadow);
    const bool vertical = from_h == to_h;
    XiRect first{std::min(from_v, to_v), std::min(from_h, to_h), std::max(from_v, to_v) + 1,
                 std::max(from_h, to_h) + 1};
    XiRect second = first;
    XiRectMove(&second, vertical ? 0 : 1, vertical ? 1 : 0);
    FillWindowRect(window, ToWindow(window, &first), sunken ? light : dark);
    FillWindowRect(window, ToWindow(window, &second), sunken ? dark : light);
}

void XiDrawFrames(XinWindow* window, const XiRect* r, int32_t n, XiColor color) {
    XiRect t = ToWindow(window, r);
    for (int32_t i = 0; i < n && !XiRectIsEmpty(&t); ++i) {
        Ring(window, t, color, color);
        XiRectGrow(&t, -1);
    }
}

void XiDrawDiamond(XinWindow* window, const XiRect* r, bool sunken, bool black, bool fill, XiColor color) {
    XiColor upper = sunken ? Or(0, kXiPrefHighlight) : Or(0, kXiPrefShadow);
    XiColor lower = sunken ? Or(0, kXiPrefShadow) : Or(0, kXiPrefHighlight);
    if (black)
        upper = lower = kBlack;
    if (color)
        upper = lower = color;
    Diamond(window, ToWindow(window, r), upper, lower, fill, Or(0, kXiPrefFace));
}

void XiDrawDiamonds(XinWindow* window, const XiRect* r, bool sunken, bool black, int32_t n, XiColor color) {
    XiRect t = *r;
    for (int32_t i = 0; i < n && !XiRectIsEmpty(&t); ++i) {
        XiDrawDiamond(window, &t, sunken, black, i == n - 1, color);
        XiRectGrow(&t, -1);
    }
}

void XiDrawDottedRect(XinWindow* window, const XiRect* r, XiColor color) {
    const XiRect t = ToWindow(window, r);
    for (int32_t h = t.left; h < t.right; h += 2) {
        Pixel(window, t.top, h, color);
        Pixel(window, t.bottom - 1, h, color);
    }
    for (int32_t v = t.top; v < t.bottom; v += 2) {
        Pixel(window, v, t.left, color);
        Pixel(window, v, t.right - 1, color);
    }
}

const char* XiTextForDisplay(const char* text, uint32_t attrib) {
    const size_t n = std::min<size_t>(text ? std::strlen(text) : 0, sizeof g_display - 1);
    if (attrib & kXiAttrPassword)
        std::memset(g_display, static_cast<char>(xi_get_pref(kXiPrefPasswordChar)), n);
    else if (n)
        std::memcpy(g_display, text, n);
    g_display[n] = '\0';
    return g_display;
}

void XiDrawTextInRect(XinWindow* window, CXinFont* font, const char* text, const XiRect* rect,
                      const XiRect* clip, uint32_t attrib, int32_t indent, int32_t length, uint8_t mnemonic,
                      uint16_t occurrence, int32_t* baseline_out, int32_t h_offset, XiRect* text_rect_out) {
    if (!(attrib & kXiAttrVisible) || !font)
        return;
    XinWindowFontMap(window, font);
    int32_t leading = 0, ascent = 0, descent = 0;
    XinFontMetricsGet(font, &leading, &ascent, &descent);
    // A clip keeps 2 pixels clear at its right. Without one the text's own
    // rectangle bounds it whole: a right-aligned text ends at that edge, and
    // a cut there took the last letter of every prompt ("Nam", "Cit").
    XiRect cut = clip ? *clip : *rect;
    if (clip)
        cut.right -= 2;
    if (!XiClip(window, &cut, false))
        return;
    const char* shown = XiTextForDisplay(text, attrib);
    const int32_t n = length >= 0 ? std::min<int32_t>(length, static_cast<int32_t>(std::strlen(shown)))
                                  : static_cast<int32_t>(std::strlen(shown));
    const int32_t height = rect->bottom - rect->top;
    int32_t baseline = rect->top + leading + ascent + indent - 1;
    if (attrib & kAttrVCentre)
        baseline += (height - leading - ascent - descent) / 2;
    const int32_t width = XinFontTextWidthGet(font, shown, n);
    int32_t x = rect->left + h_offset;
    if (attrib & kAttrRight)
        x = rect->right - width + h_offset;
    else if (attrib & kAttrCentre)
        x = std::max(rect->left, (rect->left + rect->right) / 2 - width / 2);
    XiDrawText(window, font, x, baseline, shown, n);
    XiDrawMnemonicLine(window, font, shown, x, baseline, mnemonic, occurrence);
    if (baseline_out)
        *baseline_out = baseline;
    if (text_rect_out)
        *text_rect_out = {baseline - ascent, x, baseline + descent, x + width};
    XiClipSet(window, nullptr);
}

void XiDrawMnemonicLine(XinWindow* window, CXinFont* font, const char* text, int32_t x, int32_t baseline,
                        uint8_t mnemonic, uint16_t occurrence) {
    if (!mnemonic || !text)
        return;
    const int32_t wanted = occurrence ? occurrence : 1;
    int32_t seen = 0;
    for (const char* p = text; *p; ++p) {
        if (static_cast<uint8_t>(*p) != mnemonic || ++seen != wanted)
            continue;
        const int32_t offset = static_cast<int32_t>(p - text);
        const int32_t left = x + XinFontTextWidthGet(font, text, offset);
        const int32_t right = x + XinFontTextWidthGet(font, text, offset + 1);
        const XiRect line{baseline + 1, left, baseline + 2, right};
        XinWindowDrawModeSet(window, 0);
        SolidPen(window, 0);
        XiFillRect(window, &line, kBlack);
        return;
    }
}
