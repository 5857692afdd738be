/*
 * Draws lines, shapes, bitmaps and text on an XI window and sets the pen, brush, colours and
 * clipping they use. Each call looks up the window's drawing state, an XIDC; for the main frame it
 * comes from the MDI client when there is one. Calls that need a device context hold it through
 * Held, which ends on return only what it began, so a drawing opened with XinWindowDrawOpen lasts
 * over many calls. Opening joins a paint in progress, and closing leaves that paint alone.
 */
#include "xin/drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/resources.h"
#include "platform/window/window.h"
#include "xin/main_frame.h"
#include "xin/small.h"

using namespace plat;

// XinWindowRectGray does nothing until both bitmaps are set.
HBITMAP XinGrayingBitmap1 = nullptr;
HBITMAP XinGrayingBitmap2 = nullptr;

namespace {

// Holds the window's drawing state for one call when no drawing is open.
class Held {
public:
    explicit Held(XinWindow* w) : xidc_(XinWindowDrawContextGet(w, &native_)) {
        if (xidc_)
            began_ = XinWindowDrawBegin(native_, xidc_);
    }
    // Ends the drawing only if this object began it; one that was already open goes on for its
    // owner.
    ~Held() {
        if (began_)
            XinWindowDrawEnd(xidc_);
    }
    // A copy would end the same drawing a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // The context to draw on, or null.
    HDC dc() const { return xidc_ && xidc_->IsDrawing() ? xidc_->DC() : nullptr; }
    // Can be non-null while dc() is null: the setters then still reach the state though nothing
    // can be drawn.
    XIDC* xidc() const { return xidc_; }

private:
    // Must stay declared before xidc_. Members are initialised in this order, so the null is
    // stored first and the call that initialises xidc_ then fills in the window; the other way
    // round the null would wipe it out.
    CWnd* native_ = nullptr;
    XIDC* xidc_;
    int32_t began_ = 0;
};

// The font is selected only for the measuring, and the previous one is put back.
TEXTMETRIC MetricsOf(HDC dc, HFONT font) {
    TEXTMETRIC tm{};
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    return tm;
}

} // namespace

XIDC* XinWindowDrawContextGet(XinWindow* w, CWnd** out_native) {
    if (out_native)
        *out_native = nullptr;
    if (!w || !w->native)
        return nullptr;
    CWnd* target = w->native;
    if (w->kind == XinKindMainFrame && XinMdiClientGet())
        target = XinMdiClientGet();
    XIDCOwner* owner = nullptr;
    // The cast's result is kept in the record, null included, and is made again only when the
    // native window changes. This lookup runs for every drawing call, so the cast is worth saving.
    if (target == w->native) {
        // The record's own window lives as long as the record holds it.
        if (w->drawn_native != target) {
            w->drawn_native = target;
            w->drawn_state = dynamic_cast<XIDCOwner*>(target);
        }
        owner = w->drawn_state;
    } else {
        // The MDI client is not the record's own window, so its state is looked up afresh and
        // leaves the record's cached pair untouched.
        owner = dynamic_cast<XIDCOwner*>(target);
    }
    if (!owner)
        return nullptr;
    if (out_native)
        *out_native = target;
    return owner->GetXIDC();
}

XiDrawTools* XinDrawToolsNormalGet(XiDrawTools* out) {
    *out = XiDrawTools{};
    return out;
}

XinDrawTools* XinWindowDrawToolsGet(XinWindow* w, XinDrawTools* out) {
    CWnd* native = nullptr;
    XIDC* xidc = XinWindowDrawContextGet(w, &native);
    // On null, out is left as it was.
    if (!xidc || !out)
        return nullptr;
    *out = xidc->ToolsGet();
    return out;
}

void XinWindowDrawToolsSet(XinWindow* w, const XiDrawTools* tools) {
    Held held(w);
    if (held.xidc())
        held.xidc()->ToolsSet(*tools);
}

void XinWindowPenSet(XinWindow* w, const XiDrawPen* pen) {
    Held held(w);
    if (held.xidc())
        held.xidc()->PenSet(*pen, true);
}

void XinWindowBrushSet(XinWindow* w, const XiDrawBrush* brush) {
    Held held(w);
    if (held.xidc())
        held.xidc()->BrushSet(*brush, true);
}

void XinWindowColorTextForeSet(XinWindow* w, uint32_t color) {
    Held held(w);
    if (held.xidc())
        held.xidc()->ForeColorSet(color, true);
}

void XinWindowColorTextBackSet(XinWindow* w, uint32_t color) {
    Held held(w);
    if (held.xidc())
        held.xidc()->BackColorSet(color, true);
}

void XinWindowTextOpaqueSet(XinWindow* w, int16_t opaque) {
    Held held(w);
    if (held.xidc())
        held.xidc()->OpaqueSet(opaque, true);
}

void XinWindowDrawModeSet(XinWindow* w, int32_t mode) {
    if (XIDC* xidc = XinWindowDrawContextGet(w, nullptr))
        xidc->RasterModeSet(mode);
}

int32_t XinWindowDrawModeGet(XinWindow* w) {
    XIDC* xidc = XinWindowDrawContextGet(w, nullptr);
    return xidc ? xidc->RasterMode() : 0;
}

void XinWindowClipSet(XinWindow* w, const XiRect* r) {
    Held held(w);
    if (held.xidc())
        held.xidc()->ClipSet(r);
}

int16_t XinWindowClipGet(XinWindow* w, XiRect* out) {
    XIDC* xidc = XinWindowDrawContextGet(w, nullptr);
    if (!xidc)
        return 0;
    // XiRect runs top, left, bottom, right while RECT runs left, top, right, bottom, so the edges
    // are reordered below.
    RECT r{};
    xidc->ClipGet(&r);
    *out = XiRect{r.top, r.left, r.bottom, r.right};
    return 1;
}

namespace {

// Whether the drawing state holds the context of a paint in progress: that
// context is clipped to the paint's rectangle, and the objects outside it
// are not drawn again, so a window context that replaced it would let the
// background wipe them.
bool InPaint(const XIDC& xidc) {
    // An all-zero rectangle counts as no paint; one edge other than 0 is enough, as in a paint
    // from 0,0 to 50,20.
    const plat::RECT& r = xidc.paint_rect;
    return xidc.IsDrawing() && (r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0);
}

} // namespace

int16_t XinWindowDrawOpen(XinWindow* w) {
    CWnd* native = nullptr;
    XIDC* xidc = XinWindowDrawContextGet(w, &native);
    if (!xidc)
        return 0;
    if (InPaint(*xidc))
        return 1; // joins the paint, which ends it
    // Whatever drawing is still open is ended first, so that the window's context starts afresh.
    xidc->End(true);
    return xidc->BeginWithWindow(native->GetSafeHwnd()) ? 1 : 0;
}

void XinWindowDrawClose(XinWindow* w) {
    // A drawing that joined a paint is left open here, since the paint's remaining objects still
    // need its context.
    if (XIDC* xidc = XinWindowDrawContextGet(w, nullptr); xidc && !InPaint(*xidc))
        xidc->End(true);
}

void XinWindowMoveTo(XinWindow* w, const XiPoint* p) {
    // Draws nothing: the position is kept in the drawing state as the start of the next
    // XinWindowLineTo.
    if (XIDC* xidc = XinWindowDrawContextGet(w, nullptr))
        XinPenPositionSet(xidc, p);
}

void XinWindowLineTo(XinWindow* w, const XiPoint* p) {
    Held held(w);
    HDC dc = held.dc();
    if (!dc)
        return;
    const POINT from = XinPenPositionGet(held.xidc());
    // The old position is read first, then the end point becomes the start of the next line.
    // Without a context the function has already returned and the position stays.
    XinPenPositionSet(held.xidc(), p);
    int y0 = from.y, y1 = p->vertical;
    // A line that rises to the right is drawn one pixel higher. From 0,10 to 5,5 it runs from 0,9
    // to 5,4, while the stored position remains 5,5, so the shift does not add up over joined
    // lines.
    if (from.x < p->horizontal && p->vertical < from.y) {
        y0 -= 1;
        y1 -= 1;
    }
    MoveToEx(dc, from.x, y0, nullptr);
    LineTo(dc, p->horizontal, y1);
}

void XinWindowRectDraw(XinWindow* w, const XiRect* r) {
    Held held(w);
    HDC dc = held.dc();
    if (!dc)
        return;
    // Pen pattern 0 means no outline, so the area is filled with the selected brush. Rectangle
    // with an empty pen would come out one pixel short in width and height.
    if (held.xidc()->Pen().pattern == 0) {
        const RECT area{r->left, r->top, r->right, r->bottom};
        FillRect(dc, &area, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
        return;
    }
    Rectangle(dc, r->left, r->top, r->right, r->bottom);
}

void XinWindowOvalDraw(XinWindow* w, const XiRect* r) {
    Held held(w);
    if (HDC dc = held.dc())
        Ellipse(dc, r->left, r->top, r->right, r->bottom);
}

void XinWindowArcDraw(XinWindow* w, const XiRect* r, const XiPoint* start, const XiPoint* end) {
    Held held(w);
    // The two points need not lie on the curve: they give directions from the centre, and the arc
    // runs between the places where those directions cross the ellipse.
    if (HDC dc = held.dc())
        Arc(dc, r->left, r->top, r->right, r->bottom, start->horizontal, start->vertical, end->horizontal,
            end->vertical);
}

void XinWindowPieDraw(XinWindow* w, const XiRect* r, const XiPoint* start, const XiPoint* end) {
    Held held(w);
    if (HDC dc = held.dc())
        Pie(dc, r->left, r->top, r->right, r->bottom, start->horizontal, start->vertical, end->horizontal,
            end->vertical);
}

void XinWindowPolygonDraw(XinWindow* w, const XiPoint* points, int32_t count) {
    Held held(w);
    HDC dc = held.dc();
    // The test also keeps a negative count from turning into a huge size in the vector below.
    if (!dc || count < 1)
        return;
    std::vector<POINT> native(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        native[i] = POINT{points[i].horizontal, points[i].vertical};
    Polygon(dc, native.data(), count);
}

void XinWindowRectGray(XinWindow* w, const XiRect* r) {
    if (!XinGrayingBitmap1 || !XinGrayingBitmap2)
        return;
    Held held(w);
    HDC dc = held.dc();
    if (!dc)
        return;
    // A copy, because the pattern brushes set below replace the brush in the state; the last line
    // puts it back.
    const XiDrawBrush saved = held.xidc()->Brush();
    const int cx = r->right - r->left, cy = r->bottom - r->top;
    held.xidc()->PatternBrushSet(XinGrayingBitmap1, true);
    // Both operations combine the pattern with what is already drawn: OR sets the bits that are 1
    // in the first bitmap, then AND clears those that are 0 in the second. Elsewhere the picture
    // shows through.
    PatBlt(dc, r->left, r->top, cx, cy, 0x00FA0089); // destination OR pattern
    held.xidc()->PatternBrushSet(XinGrayingBitmap2, true);
    PatBlt(dc, r->left, r->top, cx, cy, 0x00A000C9); // destination AND pattern
    held.xidc()->BrushSet(saved, false);
}

void XinWindowBitmapStretchDraw(XinWindow* w, HBITMAP bitmap, const XiRect* dst, const XiRect* src,
                                int32_t transparent) {
    if (!bitmap || !dst || !src)
        return;
    // A pending full repaint will draw the main frame again, so the bitmap is not drawn now.
    if (w && w->kind == XinKindMainFrame)
        if (XinFrameBase* frame = XinMainFrameGet(); frame && frame->full_repaint_pending)
            return;
    Held held(w);
    HDC dc = held.dc();
    if (!dc)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const int dw = dst->right - dst->left, dh = dst->bottom - dst->top;
    const int sw = src->right - src->left, sh = src->bottom - src->top;
    // -1 copies every pixel; any other value is a colour, and source pixels of that colour are
    // left out.
    if (transparent == -1) {
        SetStretchBltMode(dc, 3); // colour on colour
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, dst->left, dst->top, dw, dh, memory, src->left, src->top, sw, sh, 0x00CC0020);
    } else {
        TransparentBlt(dc, dst->left, dst->top, dw, dh, memory, src->left, src->top, sw, sh,
                       XinColorToNative(static_cast<uint32_t>(transparent)));
    }
    // The bitmap must be out of the memory context before that is deleted, as the caller still
    // owns it and a bitmap can be selected into only one context at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void XinWindowIconDraw(XinWindow* w, int32_t h, int32_t v, uint32_t icon_id) {
    // The number is passed in place of a name, as resource ids are. Loading comes before Held, so
    // a missing icon begins no drawing.
    HICON icon =
        LoadIcon(GetModuleHandle(nullptr), reinterpret_cast<const char*>(static_cast<uintptr_t>(icon_id)));
    if (!icon)
        return;
    Held held(w);
    if (HDC dc = held.dc()) {
        // In MM_TEXT one unit is one pixel, so h and v are taken as pixels whatever mode was set;
        // that mode is restored afterwards.
        const int mode = SetMapMode(dc, MM_TEXT);
        DrawIcon(dc, h, v, icon);
        SetMapMode(dc, mode);
    }
    DestroyIcon(icon); // each load makes a new icon object
}

namespace {

// Draws opaque text whose width in the selected font is known: the box goes
// first as the text's own background, so that the text is shaped once (a
// boxed run is otherwise measured before it is drawn). False when the text
// is not plain opaque text at its top-left, which the ordinary draw takes.
bool OpaqueTextOfWidthDrawn(HDC dc, int32_t h, int32_t top, const char* text, int n, int32_t width) {
    if (width <= 0 || n <= 0 || GetBkMode(dc) != OPAQUE)
        return false;
    // SetTextAlign returns the former alignment, so one call both sets and tests it. If it was
    // different it is put back, and the ordinary draw works with it.
    const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    if (align != (TA_LEFT | TA_TOP)) {
        (void)SetTextAlign(dc, align);
        return false;
    }
    TEXTMETRIC tm{};
    if (!GetTextMetrics(dc, &tm))
        return false;
    // With h 10, top 20, width 50 and a text height of 16, the box runs from 10,20 to 60,36.
    const RECT box{h, top, h + width, top + tm.tmHeight};
    return ExtTextOut(dc, h, top, ETO_OPAQUE, &box, text, static_cast<UINT>(n), nullptr) != FALSE;
}

// width: the text's measure in font (XinFontTextWidthGet), or -1.
void DrawTextRun(XinWindow* w, CXinFont* font, int32_t h, int32_t v, int32_t angle, const char* text,
                 int32_t length, int32_t width) {
    Held held(w);
    HDC dc = held.dc();
    if (!dc || !text)
        return;
    // Comes before the font's handle and metrics are read, since the font may be made again here.
    XinFontPrinterRemake(w, font, kXinDeviceFontFallback);
    HFONT measured = font ? static_cast<HFONT>(*font) : held.xidc()->WindowFontGet();
    int32_t top = v;
    // v is the baseline, while the text is placed by its top: v 100 with an ascent of 12 gives top
    // 88. If the font object has no stored ascent, or no font is given, the ascent is measured in
    // the context.
    if (font && font->metrics.tmAscent)
        top = v - font->metrics.tmAscent;
    else if (measured)
        top = v - MetricsOf(dc, measured).tmAscent;
    HFONT temporary = nullptr;
    HGDIOBJ old = nullptr;
    // A measure counts only for the font it was taken in: a font the
    // printer made again is not the one measured.
    bool measureHolds = font && width > 0 && angle == 0 && !font->printer_mapped;
    if (font) {
        HFONT chosen = *font;
        if (angle != 0) {
            LOGFONT lf;
            font->GetLogFont(&lf);
            // Escapement counts tenths of a degree counterclockwise, so this makes angle
            // clockwise: 90 becomes 2700, which is 270 degrees counterclockwise.
            lf.lfEscapement = (360 - angle) * 10;
            temporary = CreateFontIndirect(&lf);
            chosen = temporary;
        } else if (measureHolds) {
            LOGFONT lf;
            font->GetLogFont(&lf);
            // A font that is itself slanted along an escapement does not fill an upright box of
            // the measured width, so its measure is dropped.
            measureHolds = lf.lfEscapement == 0;
        }
        old = SelectObject(dc, chosen);
    }
    const int n = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    // The boxed draw is only tried while the measure holds; when it declines or fails, TextOut
    // draws the text.
    if (!measureHolds || !OpaqueTextOfWidthDrawn(dc, h, top, text, n, width))
        TextOut(dc, h, top, text, n);
    // The old font goes back first, because a font must not be deleted while it is selected.
    if (old)
        SelectObject(dc, old);
    if (temporary)
        DeleteObject(temporary);
}

} // namespace

void XinWindowTextDraw(XinWindow* w, CXinFont* font, int32_t h, int32_t v, const char* text, int32_t length) {
    // Width -1 says that no measure is known, so the text takes the ordinary draw.
    DrawTextRun(w, font, h, v, 0, text, length, -1);
}

void XinWindowTextMeasuredDraw(XinWindow* w, CXinFont* font, int32_t h, int32_t v, const char* text,
                               int32_t length, int32_t width) {
    DrawTextRun(w, font, h, v, 0, text, length, width);
}

void XinWindowTextAngleDraw(XinWindow* w, CXinFont* font, int32_t h, int32_t v, int32_t angle,
                            const char* text, int32_t length) {
    DrawTextRun(w, font, h, v, angle, text, length, -1);
}

int16_t XinWindowTextInkGet(XinWindow* w, CXinFont* font, const char* text, int32_t length, XiRect* ink) {
    if (!font || !text || !ink)
        return 0;
    Held held(w);
    HDC dc = held.dc();
    if (!dc)
        return 0;
    XinFontPrinterRemake(w, font, kXinDeviceFontFallback); // the font the draw will use
    const XinGlyphBox* boxes = XinFontGlyphBoxesGet(font, dc);
    if (!boxes)
        return 0;
    const int32_t n = length < 0 ? static_cast<int32_t>(std::strlen(text)) : length;
    // Gathers the union of the glyph boxes, with 0 as the pen's start. Two glyphs with left 1,
    // right 7 and advance 8 cover 1 to 7 and 9 to 15, so the ink runs from 1 to 15.
    XiRect box{};
    bool inked = false;
    int32_t pen = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up index the table forwards instead of becoming
        // negative.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20)
            return 0; // tabs and breaks are laid out by rules of their own
        const XinGlyphBox& g = boxes[c];
        // A glyph without ink, such as a space, moves the pen but does not widen the box. Text
        // with no ink at all gives an empty rectangle and still returns 1.
        if (g.left < g.right) {
            const XiRect glyph{g.top, pen + g.left, g.bottom, pen + g.right};
            // The first inked glyph replaces the box instead of joining it; otherwise the zero
            // rectangle it starts as would pull the edges to 0.
            box = inked ? XiRect{std::min(box.top, glyph.top), std::min(box.left, glyph.left),
                                 std::max(box.bottom, glyph.bottom), std::max(box.right, glyph.right)}
                        : glyph;
            inked = true;
        }
        pen += g.advance;
    }
    *ink = box;
    return 1;
}

void XinWindowTextRectDraw(XinWindow* w, CXinFont* font, const XiRect* r, int32_t horizontal,
                           int32_t vertical, const char* text, int32_t length) {
    Held held(w);
    HDC dc = held.dc();
    if (!dc || !text)
        return;
    XinFontPrinterRemake(w, font);
    // Without this flag DrawText would take an ampersand as an underline mark instead of drawing
    // it.
    UINT format = DT_NOPREFIX;
    switch (horizontal) {
    case 3:
        format |= DT_SINGLELINE;
        break;
    case 4:
        format |= DT_SINGLELINE | DT_RIGHT;
        break;
    case 5:
        format |= DT_SINGLELINE | DT_CENTER;
        break;
    case 6:
        format |= DT_WORDBREAK;
        break;
    default:
        break;
    }
    // DrawText honours these two flags only together with DT_SINGLELINE, so they take effect for
    // the horizontal values 3, 4 and 5.
    if (vertical == 1)
        format |= DT_VCENTER;
    else if (vertical == 2)
        format |= DT_BOTTOM;
    // Without a font the one already selected in the context is used, and nothing needs restoring.
    HGDIOBJ old = font ? SelectObject(dc, static_cast<HFONT>(*font)) : nullptr;
    RECT area{r->left, r->top, r->right, r->bottom};
    // A length of -1 makes DrawText count up to the terminating zero. The text is clipped to the
    // area, as DT_NOCLIP is not set.
    DrawText(dc, text, length, &area, format);
    if (old)
        SelectObject(dc, old);
}
