#pragma once

#include <cstdint>
#include <vector>

#include "core/color.h"
#include "core/draw_tools.h"
#include "core/geometry.h"
#include "core/object.h"
#include "xi/base/font.h"
#include "xin/window_record.h"

class XIDC;
class XiBitmapImp;
class XiWindowImp;

// The one object through which controls, lists, tree elements, graphs and
// preview pages paint. It binds one window and that window's scroll origin
// as they are when it is built, and takes every coordinate it is given from
// interface coordinates (the scrolled space in which controls are laid out)
// to window coordinates by subtracting the origin. A few operations hand
// their coordinates to the object library, which applies the interface's
// origin itself and keeps out of its fixed areas.
//
// The drawing state (pen, brush, mode, colours, font, clip) belongs to the
// native window, not to the context: two contexts on one window share it,
// and a setting made through one stays in force for the next. A context is
// built for one paint or measuring pass; one built before the window
// scrolled keeps the old origin. It holds one reference on its window.
// Drawing does nothing while the window has no drawing context of its own
// (not yet created, or destroyed). GUI thread only.
class XiDrawContext {
public:
    // Horizontal text alignments of DrawTextInRect and MeasureTextInRect.
    static constexpr int32_t kXiAlignLeft = 0;
    static constexpr int32_t kXiAlignCentre = 1;
    static constexpr int32_t kXiAlignRight = 2;
    static constexpr int32_t kXiAlignWrap = 3; // word-wrapped over several lines, left-aligned
    // Modes of Draw3DRect.
    static constexpr int32_t kXiFramePlain = 0;
    static constexpr int32_t kXiFrameSunken = 1;
    static constexpr int32_t kXiFrameRaised = 2;

    // A context with no window: only assignment and destruction are used.
    XiDrawContext() = default;
    explicit XiDrawContext(const XiHandle<XiWindowImp>& window);
    explicit XiDrawContext(XiWindowImp* window);
    XiDrawContext(const XiDrawContext&) = default;
    XiDrawContext& operator=(const XiDrawContext&) = default;
    ~XiDrawContext() = default;

    XinWindow* GetXinWindow() const;
    int32_t GetOriginX() const noexcept { return originX_; }
    int32_t GetOriginY() const noexcept { return originY_; }

    // The window's whole drawing state, and parts of it.
    XiDrawTools GetDrawTools() const;
    void SetDrawTools(const XiDrawTools& tools);
    void SetPen(const XiDrawPen& pen);
    void SetBrush(const XiDrawBrush& brush);
    // 0 copy, 1 not-xor, 2 xor.
    void SetDrawMode(int32_t mode);
    void SetForeColor(XiColor color);
    void SetBackColor(XiColor color);
    // True draws text on its background colour.
    void SetOpaqueText(bool opaque);
    // Maps the font to the window and selects it; whether that succeeded.
    bool SetFont(const XiFontHandle& font);
    // The null rectangle removes the clip; any other is the clip of all
    // later drawing.
    void SetClipRect(const XiRect& rect);
    // The window's clip box (the clip, or the client area without one);
    // the null rectangle without a drawing context.
    XiRect GetClipRect() const;
    // Whether the rectangle touches the area being repainted (true when no
    // paint is in progress).
    bool NeedsPaint(const XiRect& rect) const;
    // Moves the pixels inside the rectangle; the uncovered part is repainted.
    void ScrollRect(const XiRect& rect, int32_t dx, int32_t dy);
    // Repaints the invalid parts of the window now.
    void Update();

    // Mode 0 moves the pen to from and draws a line to to, leaving the pen
    // there; modes 1 (sunken) and 2 (raised) draw an etched line.
    void DrawLine(const XiPoint& from, const XiPoint& to, int32_t mode);
    // From the current pen position to the point, which becomes current.
    void LineTo(const XiPoint& point);
    // Mode 0: one one-pixel frame per pixel of the pen's width, nested,
    // with the current pen colour and brush; modes 1 and 2: a sunken or
    // raised 3-D frame of the pen's width (light edge colour, the brush as
    // face, the pen as shadow). An empty rectangle draws nothing.
    void Draw3DRect(const XiRect& rect, int32_t mode, XiColor light);
    void Draw3DDiamond(const XiRect& rect, bool sunken);
    void DrawEllipse(const XiRect& rect);
    void DrawArc(const XiRect& rect, const XiPoint& start, const XiPoint& end);
    void DrawPie(const XiRect& rect, const XiPoint& start, const XiPoint& end);
    void DrawPolygon(const std::vector<XiPoint>& points);
    // The bitmap by its placement into the rectangle; nothing without image.
    void DrawBitmap(XiBitmapImp& bitmap, const XiRect& rect);
    void DrawIcon(const XiPoint& point, uint32_t iconId, XiColor fore, XiColor back);
    // Fills the whole client area; leaves a hollow pen and a solid brush
    // of the colour selected.
    void FillWindow(XiColor color);
    // The point is the left end of the base line; length -1 draws up to the
    // terminating zero.
    void DrawText(const XiFontHandle& font, const XiPoint& point, const char* text, int32_t length);
    // The same for a text the caller measured in font (TextWidth): opaque
    // text takes its box from the width instead of measuring again.
    void DrawMeasuredText(const XiFontHandle& font, const XiPoint& point, const char* text, int32_t length,
                          int32_t width);
    // The same turned clockwise by angle whole degrees.
    void DrawTextRotated(const XiFontHandle& font, const XiPoint& point, int32_t angle, const char* text,
                         int32_t length);
    // Aligned in the rectangle and clipped to it; vertical 0 top, 1 centred,
    // 2 bottom. "&" is drawn as it is.
    void DrawTextInRect(const XiFontHandle& font, const XiRect& rect, int32_t horizontal, int32_t vertical,
                        const char* text, int32_t length);
    // The rectangle the text needs, wrapping at the rectangle's width,
    // measured in the window to which the font was last mapped: true and the
    // result in rect, or false (the font was never mapped, or that window
    // cannot draw) and rect unchanged.
    bool MeasureTextInRect(const XiFontHandle& font, XiRect& rect, int32_t horizontal, int32_t vertical,
                           const char* text, int32_t length) const;

private:
    XiPoint Origin() const noexcept {
        XiPoint p;
        p.Set(originX_, originY_);
        return p;
    }
    XiPoint ToWindow(const XiPoint& p) const noexcept { return p.Subtract(Origin()); }
    XiRect ToWindow(const XiRect& r) const noexcept { return r.Subtract(Origin()); }
    XiRect ToInterface(const XiRect& r) const noexcept { return r.AddPoint(Origin()); }
    void ReadOrigin();

    XiHandle<XiWindowImp> window_; // the window drawn into; empty for a context without one
    int32_t originX_ = 0;          // horizontal scroll origin when built
    int32_t originY_ = 0;          // vertical scroll origin when built
};

// Keeps the window's drawing begun while it lives, so that the many calls of
// one paint share one device context and one selection of the tools instead
// of taking, selecting and releasing them call by call; what they draw is the
// same. Inside a paint or another drawing it does nothing. A paint handled
// meanwhile ends every drawing; the hold then has nothing left to end.
class XiDrawHold {
public:
    explicit XiDrawHold(const XiDrawContext& dc);
    ~XiDrawHold();
    XiDrawHold(const XiDrawHold&) = delete;
    XiDrawHold& operator=(const XiDrawHold&) = delete;

private:
    XiDrawContext dc_;           // keeps the window while the hold lives
    XIDC* xidc_ = nullptr;       // the drawing state the hold began; null when it began none
    const void* begun_ = nullptr; // the device context it took
};
