#include "xi/classes/draw_context.h"

#include "xi/classes/bitmap.h"
#include "xi/classes/window.h"
#include "xi/classes/xi_calls.h"
#include "xi/lib/drawing.h"
#include "xin/drawing.h"
#include "xin/fonts.h"
#include "xin/geometry.h"
#include "xin/small.h"

namespace {

// The native layer's tools are the class layer's with a pattern bitmap beside them.
XiDrawTools FromXin(const XinDrawTools& tools) { return tools; }

CXinFont* XinFontOf(const XiFontHandle& font) {
    return font.IsSet() ? font->GetXinFont() : nullptr;
}

// The native layer's horizontal codes of the alignments 0 to 3.
int32_t NativeHorizontal(int32_t horizontal) {
    static constexpr int32_t codes[] = {3, 5, 4, 6};
    return horizontal >= 0 && horizontal <= 3 ? codes[horizontal] : 3;
}

// The window's clip box in window coordinates: the clip, or the client area
// when nothing is clipped. False without a drawing context.
bool ClipBoxOf(XinWindow* w, XiRect& out) {
    if (!w || !XinWindowClipGet(w, &out))
        return false;
    if (out.IsNull() && !XinWindowClientRectGet(w, &out))
        return false;
    return true;
}

bool IsEmpty(const XiRect& r) {
    return r.top >= r.bottom || r.left >= r.right;
}

} // namespace

XiDrawContext::XiDrawContext(const XiHandle<XiWindowImp>& window) : window_(window) {
    ReadOrigin();
}

XiDrawContext::XiDrawContext(XiWindowImp* window) : window_(window) {
    ReadOrigin();
}

void XiDrawContext::ReadOrigin() {
    originX_ = originY_ = 0;
    if (XinWindow* w = GetXinWindow())
        xi_get_scroll_origin(w, &originX_, &originY_);
}

XinWindow* XiDrawContext::GetXinWindow() const {
    return window_.IsSet() ? window_->GetNativeWindow() : nullptr;
}

XiDrawTools XiDrawContext::GetDrawTools() const {
    XinDrawTools tools;
    XinDrawToolsNormalGet(&tools);
    if (XinWindow* w = GetXinWindow())
        XinWindowDrawToolsGet(w, &tools);
    return FromXin(tools);
}

void XiDrawContext::SetDrawTools(const XiDrawTools& tools) {
    XinWindowDrawToolsSet(GetXinWindow(), &tools);
}

void XiDrawContext::SetPen(const XiDrawPen& pen) {
    XinWindowPenSet(GetXinWindow(), &pen);
}

void XiDrawContext::SetBrush(const XiDrawBrush& brush) {
    XinWindowBrushSet(GetXinWindow(), &brush);
}

void XiDrawContext::SetDrawMode(int32_t mode) {
    XinWindowDrawModeSet(GetXinWindow(), mode);
}

void XiDrawContext::SetForeColor(XiColor color) {
    XinWindowColorTextForeSet(GetXinWindow(), color);
}

void XiDrawContext::SetBackColor(XiColor color) {
    XinWindowColorTextBackSet(GetXinWindow(), color);
}

void XiDrawContext::SetOpaqueText(bool opaque) {
    XinWindowTextOpaqueSet(GetXinWindow(), opaque ? 1 : 0);
}

bool XiDrawContext::SetFont(const XiFontHandle& font) {
    CXinFont* native = XinFontOf(font);
    XinWindow* w = GetXinWindow();
    if (!native || !w)
        return false;
    XinWindowFontMap(w, native);
    return XinFontIsMapped(native) != 0;
}

void XiDrawContext::SetClipRect(const XiRect& rect) {
    if (rect.IsNull()) {
        XinWindowClipSet(GetXinWindow(), nullptr);
        return;
    }
    const XiRect r = ToWindow(rect);
    XinWindowClipSet(GetXinWindow(), &r);
}

XiRect XiDrawContext::GetClipRect() const {
    XiRect r;
    if (!ClipBoxOf(GetXinWindow(), r))
        return XiRect{};
    return ToInterface(r);
}

bool XiDrawContext::NeedsPaint(const XiRect& rect) const {
    const XiRect r = ToWindow(rect);
    return XinWindowRectNeedsUpdate(GetXinWindow(), &r) != 0;
}

XiDrawHold::XiDrawHold(const XiDrawContext& dc) : dc_(dc) {
    plat::CWnd* native = nullptr;
    XIDC* xidc = XinWindowDrawContextGet(dc_.GetXinWindow(), &native);
    if (!xidc || !XinWindowDrawBegin(native, xidc))
        return;
    xidc_ = xidc;
    begun_ = xidc->DC();
}

XiDrawHold::~XiDrawHold() {
    if (!xidc_)
        return;
    // Only the drawing the hold began: a paint in between ended it, and
    // whatever drawing is open now belongs to someone else.
    if (XinWindowDrawContextGet(dc_.GetXinWindow(), nullptr) == xidc_ && xidc_->IsDrawing() &&
        xidc_->DC() == begun_ && xidc_->Nesting() == 1)
        XinWindowDrawEnd(xidc_);
}

void XiDrawContext::ScrollRect(const XiRect& rect, int32_t dx, int32_t dy) {
    const XiRect r = ToWindow(rect);
    XinWindowRectScroll(GetXinWindow(), &r, dx, dy);
}

void XiDrawContext::Update() {
    XinWindowUpdate(GetXinWindow());
}

void XiDrawContext::DrawLine(const XiPoint& from, const XiPoint& to, int32_t mode) {
    XinWindow* w = GetXinWindow();
    if (!w)
        return;
    if (mode == 0) {
        const XiPoint a = ToWindow(from), b = ToWindow(to);
        XinWindowMoveTo(w, &a);
        XinWindowLineTo(w, &b);
        return;
    }
    XiDraw3DLine(w, from.vertical, from.horizontal, to.vertical, to.horizontal, mode == 1);
}

void XiDrawContext::LineTo(const XiPoint& point) {
    const XiPoint p = ToWindow(point);
    XinWindowLineTo(GetXinWindow(), &p);
}

void XiDrawContext::Draw3DRect(const XiRect& rect, int32_t mode, XiColor light) {
    XinWindow* w = GetXinWindow();
    if (!w || IsEmpty(rect))
        return;
    const XiDrawTools tools = GetDrawTools();
    if (mode != kXiFramePlain) {
        XiDraw3DRect(w, &rect, mode == kXiFrameSunken, tools.pen.width, light, tools.brush.color,
                     tools.pen.color, true);
        return;
    }
    // One-pixel frames, one per pixel of the pen's width; the pen goes back
    // as it was.
    XiDrawPen thin = tools.pen;
    thin.width = 1;
    SetPen(thin);
    XiRect frame = rect;
    for (int32_t i = 0; i < (tools.pen.width > 1 ? tools.pen.width : 1) && !IsEmpty(frame); ++i) {
        XiDrawRect(w, &frame);
        frame = frame.Inflate(-1);
    }
    SetPen(tools.pen);
}

void XiDrawContext::Draw3DDiamond(const XiRect& rect, bool sunken) {
    XinWindow* w = GetXinWindow();
    if (!w)
        return;
    const int32_t width = GetDrawTools().pen.width;
    XiDrawDiamonds(w, &rect, sunken, false, width > 1 ? width : 1, 0u);
}

void XiDrawContext::DrawEllipse(const XiRect& rect) {
    const XiRect r = ToWindow(rect);
    XinWindowEllipseDraw(GetXinWindow(), &r);
}

void XiDrawContext::DrawArc(const XiRect& rect, const XiPoint& start, const XiPoint& end) {
    const XiRect r = ToWindow(rect);
    const XiPoint a = ToWindow(start), b = ToWindow(end);
    XinWindowArcDraw(GetXinWindow(), &r, &a, &b);
}

void XiDrawContext::DrawPie(const XiRect& rect, const XiPoint& start, const XiPoint& end) {
    const XiRect r = ToWindow(rect);
    const XiPoint a = ToWindow(start), b = ToWindow(end);
    XinWindowPieDraw(GetXinWindow(), &r, &a, &b);
}

void XiDrawContext::DrawPolygon(const std::vector<XiPoint>& points) {
    if (points.empty())
        return;
    std::vector<XiPoint> native;
    native.reserve(points.size());
    for (const XiPoint& p : points)
        native.push_back(ToWindow(p));
    XinWindowPolygonDraw(GetXinWindow(), native.data(), static_cast<int32_t>(native.size()));
}

void XiDrawContext::DrawBitmap(XiBitmapImp& bitmap, const XiRect& rect) {
    XinWindow* w = GetXinWindow();
    XI_BITMAP* image = bitmap.GetImage();
    if (!w || !image)
        return;
    XiRect clip;
    if (!ClipBoxOf(w, clip))
        return;
    clip = ToInterface(clip);
    const XiRect destination = ToWindow(rect);
    xi_draw_image(w, image, &destination, &clip);
}

void XiDrawContext::DrawIcon(const XiPoint& point, uint32_t iconId, XiColor fore, XiColor back) {
    // The native layer draws the program's icons in their own colours.
    (void)fore;
    (void)back;
    const XiPoint p = ToWindow(point);
    XinWindowIconDraw(GetXinWindow(), p.horizontal, p.vertical, iconId);
}

void XiDrawContext::FillWindow(XiColor color) {
    XinWindow* w = GetXinWindow();
    XiRect client;
    if (!w || !XinWindowClientRectGet(w, &client))
        return;
    SetPen(XiDrawPen().Set(kXiColorDefault, kXiPenHollow, 1));
    SetBrush(XiDrawBrush().Set(color, kXiBrushSolid));
    XinWindowRectDraw(w, &client);
}

void XiDrawContext::DrawText(const XiFontHandle& font, const XiPoint& point, const char* text,
                             int32_t length) {
    const XiPoint p = ToWindow(point);
    XinWindowTextDraw(GetXinWindow(), XinFontOf(font), p.horizontal, p.vertical, text, length);
}

void XiDrawContext::DrawMeasuredText(const XiFontHandle& font, const XiPoint& point, const char* text,
                                     int32_t length, int32_t width) {
    const XiPoint p = ToWindow(point);
    XinWindowTextMeasuredDraw(GetXinWindow(), XinFontOf(font), p.horizontal, p.vertical, text, length, width);
}

void XiDrawContext::DrawTextRotated(const XiFontHandle& font, const XiPoint& point, int32_t angle,
                                    const char* text, int32_t length) {
    const XiPoint p = ToWindow(point);
    XinWindowTextRotatedDraw(GetXinWindow(), XinFontOf(font), p.horizontal, p.vertical, angle, text, length);
}

void XiDrawContext::DrawTextInRect(const XiFontHandle& font, const XiRect& rect, int32_t horizontal,
                                   int32_t vertical, const char* text, int32_t length) {
    const XiRect r = ToWindow(rect);
    XinWindowTextRectDraw(GetXinWindow(), XinFontOf(font), &r, NativeHorizontal(horizontal), vertical, text,
                          length);
}

bool XiDrawContext::MeasureTextInRect(const XiFontHandle& font, XiRect& rect, int32_t horizontal,
                                      int32_t vertical, const char* text, int32_t length) const {
    XiRect measured = rect;
    if (!XinFontTextRectCalc(XinFontOf(font), &measured, text, length, NativeHorizontal(horizontal),
                             vertical))
        return false;
    rect = measured;
    return true;
}
