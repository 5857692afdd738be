#pragma once

#include <cstdint>

#include "core/draw_tools.h"
#include "core/geometry.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/mfc_wnd.h"

// The drawing state of one native window: the device context XIN drawing
// uses now, the GDI objects made from the XIN drawing tools and the clip.
// Begins and ends nest: only the first begin takes a device context and
// selects the tools, only the last end (or a forced one) deselects them and
// gives the context back. While idle the setters only remember the tools;
// the next begin selects exactly the last ones. With only-if-changed set an
// unchanged tool costs no GDI work.
//
// States: idle (no context, nesting 0) -> drawing (context held, nesting >= 1)
// -> idle on the last or a forced End.

// The tools as XinWindowDrawToolsGet hands them out, with the bitmap of a
// pattern brush (else null) beside them. Setting tools does not read it.
struct XinDrawTools : XiDrawTools {
    plat::HBITMAP pattern_bitmap = nullptr;
};

// The native colour of an XiColor word (red and blue exchanged, top byte dropped).
inline plat::COLORREF XinColorToNative(uint32_t color) {
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The palette that image loading makes from a loaded bitmap file; null until then.
extern plat::HPALETTE XinAppPalette;

class XIDC {
public:
    XIDC() = default;
    ~XIDC();
    XIDC(const XIDC&) = delete;
    XIDC& operator=(const XIDC&) = delete;

    // Takes the window's device context on the first begin; 1.
    int32_t BeginWithWindow(plat::HWND window);
    // The same with a context the caller owns (it is not released).
    int32_t BeginWithDC(plat::HDC dc);
    // One end; the last (or a forced one) deselects and releases.
    void End(bool force);
    bool IsDrawing() const { return drawing_ != 0; }
    // True while some drawing state of the process is drawing; lets callers
    // that only care about a drawing in progress skip finding the window's
    // state (GUI thread only).
    static bool AnyDrawing() { return active_count_ != 0; }
    int32_t Nesting() const { return nesting_; }
    plat::HDC DC() const { return dc_; }

    int32_t PenSet(const XiDrawPen& pen, bool only_if_changed);
    int32_t BrushSet(const XiDrawBrush& brush, bool only_if_changed);
    int32_t PatternBrushSet(plat::HBITMAP bitmap, bool only_if_changed);
    void ForeColorSet(uint32_t color, bool only_if_changed);
    void BackColorSet(uint32_t color, bool only_if_changed);
    void OpaqueSet(int16_t opaque, bool only_if_changed);
    void RasterModeSet(int32_t mode);
    void FontSet(plat::HFONT font);
    void WindowFontSet(plat::HFONT font) { window_font_ = font; }
    plat::HFONT WindowFontGet() const { return window_font_; }
    int32_t ToolsSet(const XiDrawTools& tools);
    // The tools in use, the pattern brush's bitmap included.
    XinDrawTools ToolsGet() const;
    // 0 while idle. A rectangle in XI order (top, left, bottom, right).
    int32_t ClipSet(const XiRect* rect);
    // The clip's bounding box in RECT order (left, top, right, bottom), zero without a clip.
    int32_t ClipGet(plat::RECT* out) const;

    const XiDrawPen& Pen() const { return pen_; }
    const XiDrawBrush& Brush() const { return brush_; }
    int32_t RasterMode() const { return raster_mode_; }
    plat::POINT pen_position{0, 0}; // of move-to and line-to drawing
    plat::RECT paint_rect{};        // the current paint rectangle, set by the event core

private:
    void SelectAll();
    void DeselectAll();
    void SelectNew(plat::HGDIOBJ object, plat::HGDIOBJ* saved);
    void DropObject(plat::HGDIOBJ* object, plat::HGDIOBJ* saved);

    plat::HDC dc_ = nullptr;      // the context in use; null while idle
    plat::HWND source_ = nullptr; // the window whose context was taken; null for a given one
    XiDrawPen pen_;
    XiDrawBrush brush_;
    int32_t raster_mode_ = 0;
    uint32_t fore_color_ = 0x80000000u;
    uint32_t back_color_ = 0xFFFFFF;
    int16_t opaque_ = 0;
    plat::HBITMAP pattern_bitmap_ = nullptr; // of a pattern brush, else null
    plat::HGDIOBJ pen_object_ = nullptr;     // owned
    plat::HGDIOBJ saved_pen_ = nullptr;
    plat::HGDIOBJ brush_object_ = nullptr; // owned unless stock
    bool brush_is_stock_ = false;
    plat::HGDIOBJ saved_brush_ = nullptr;
    plat::HRGN clip_region_ = nullptr; // owned
    int32_t clip_active_ = 0;
    plat::HFONT font_ = nullptr; // not owned
    plat::HGDIOBJ saved_font_ = nullptr;
    plat::HFONT window_font_ = nullptr;
    plat::HPALETTE saved_palette_ = nullptr;
    int32_t drawing_ = 0;
    int32_t nesting_ = 0;
    plat::RECT clip_rect_{};
    static inline int32_t active_count_ = 0; // states whose drawing_ is set
};

// The mix-in that owns a window's drawing state.
class XIDCOwner {
public:
    XIDCOwner() : xidc_(new XIDC) {}
    ~XIDCOwner() { delete xidc_; }
    XIDCOwner(const XIDCOwner&) = delete;
    XIDCOwner& operator=(const XIDCOwner&) = delete;
    XIDC* GetXIDC() const { return xidc_; }

private:
    XIDC* xidc_;
};
