/*
 * Keeps the pen, brush, colours, font, raster mode and clip of one drawing state and applies them
 * to a device context while one is held. A begin stores the context, sets drawing_ and calls
 * SelectAll; the last End calls DeselectAll before it lets the context go. The setters work in
 * both states, because each native call on the context is guarded by drawing_ while the value is
 * stored regardless. SelectNew and DropObject share the saved_ handles, which hold the context's
 * own objects so that ours can be taken out again before they are deleted.
 */
#include "xin/drawing_state.h"

using namespace plat;

HPALETTE XinAppPalette = nullptr;

namespace {

// Minus one marks a pattern without a hatch, since HS_HORIZONTAL is itself 0 and could not be told
// from a failure. BrushSet therefore tests for hatch >= 0: pattern 6 gives a hatch brush, while 1
// or 8 falls through to a solid one.
int HatchOf(int32_t pattern) {
    switch (pattern) {
    case 2:
        return HS_CROSS;
    case 3:
        return HS_DIAGCROSS;
    case 4:
        return HS_FDIAGONAL;
    case 5:
        return HS_BDIAGONAL;
    case 6:
        return HS_HORIZONTAL;
    case 7:
        return HS_VERTICAL;
    default:
        return -1;
    }
}

// Zero is not a native raster operation (they start at 1), so RasterModeSet can use it to leave
// the context's operation as it is for an unknown mode.
int Rop2Of(int32_t mode) {
    switch (mode) {
    case 0:
        return R2_COPYPEN;
    case 1:
        return R2_NOTXORPEN;
    case 2:
        return R2_XORPEN;
    default:
        return 0;
    }
}

} // namespace

// The forced End comes first: GDI does not delete an object that is still selected into a context,
// so ours must be deselected before the deletes below. A stock brush belongs to the system and is
// left alone.
XIDC::~XIDC() {
    End(true);
    if (pen_object_)
        DeleteObject(pen_object_);
    if (brush_object_ && !brush_is_stock_)
        DeleteObject(brush_object_);
    if (clip_region_)
        DeleteObject(clip_region_);
}

int32_t XIDC::BeginWithWindow(HWND window) {
    // Only the outermost begin looks at its argument; a nested one keeps the context already held.
    // Two begins bring nesting_ to 2, the first End lowers it to 1 and returns, the second reaches
    // 0 and releases.
    if (nesting_ == 0) {
        if (drawing_)
            End(true);
        dc_ = GetDC(window);
        source_ = window;
        // Must be set before SelectAll, because SelectNew and the setters skip their native calls
        // while it is 0.
        drawing_ = 1;
        ++active_count_;
        SelectAll();
    }
    ++nesting_;
    return 1;
}

int32_t XIDC::BeginWithDC(HDC dc) {
    if (nesting_ == 0) {
        if (drawing_)
            End(true);
        dc_ = dc;
        // A null source_ is what tells End not to release this context.
        source_ = nullptr;
        drawing_ = 1;
        ++active_count_;
        SelectAll();
    }
    ++nesting_;
    return 1;
}

void XIDC::End(bool force) {
    // An End without a begin takes the count to -1, and a forced one may leave it above 0; both
    // are put right by the reset to 0 at the bottom.
    --nesting_;
    if (nesting_ > 0 && !force)
        return;
    if (drawing_) {
        // Needs dc_ and drawing_ still valid, so it runs before the release and before the fields
        // are cleared.
        DeselectAll();
        if (source_)
            ReleaseDC(source_, dc_);
        drawing_ = 0;
        --active_count_;
        source_ = nullptr;
        dc_ = nullptr;
    }
    nesting_ = 0;
}

void XIDC::SelectAll() {
    // The pen, the brush and the clip region outlive a drawing, and one that
    // exists was made from the current tool: it is selected again rather
    // than made anew, so that a drawing begun per call (a window drawn
    // outside its paint) creates no objects. A pattern brush is replaced by
    // the plain brush, as a begin always did.
    if (pen_object_)
        SelectNew(pen_object_, &saved_pen_);
    else
        PenSet(pen_, false);
    if (brush_object_ && !pattern_bitmap_)
        SelectNew(brush_object_, &saved_brush_);
    else
        BrushSet(brush_, false);
    // A newly taken context does not know the remembered values, so the setters are called with
    // false to send them even though they equal the stored ones.
    ForeColorSet(fore_color_, false);
    BackColorSet(back_color_, false);
    OpaqueSet(opaque_, false);
    RasterModeSet(raster_mode_);
    if (font_)
        FontSet(font_);
    if (XinAppPalette) {
        saved_palette_ = SelectPalette(dc_, XinAppPalette, FALSE);
        RealizePalette(dc_);
    }
    // Four zero edges mean that no clip is set, which is the value ClipSet stores for a null
    // rectangle.
    if (clip_rect_.left || clip_rect_.top || clip_rect_.right || clip_rect_.bottom) {
        if (!clip_region_)
            clip_region_ = CreateRectRgnIndirect(&clip_rect_);
        SelectClipRgn(dc_, clip_region_);
        clip_active_ = 1;
    }
}

void XIDC::DeselectAll() {
    if (saved_pen_)
        SelectObject(dc_, saved_pen_);
    if (saved_brush_)
        SelectObject(dc_, saved_brush_);
    if (saved_font_)
        SelectObject(dc_, saved_font_);
    if (saved_palette_)
        SelectPalette(dc_, saved_palette_, FALSE);
    // Cleared so that the first selection into the next context saves that context's own objects,
    // not handles from this one.
    saved_pen_ = saved_brush_ = saved_font_ = nullptr;
    saved_palette_ = nullptr;
    SelectClipRgn(dc_, nullptr);
}

// Selects a new object; the first selection keeps the context's own one.
void XIDC::SelectNew(HGDIOBJ object, HGDIOBJ* saved) {
    // While idle an object is created but not selected; SelectAll finds it at the next begin.
    if (!drawing_)
        return;
    HGDIOBJ previous = SelectObject(dc_, object);
    if (!*saved)
        *saved = previous;
}

// Puts the context's own object back and deletes the one of ours.
void XIDC::DropObject(HGDIOBJ* object, HGDIOBJ* saved) {
    if (!*object)
        return;
    // Deselects first, as a selected object cannot be deleted. Clearing *saved afterwards lets the
    // following SelectNew record the context's own object again.
    if (*saved && drawing_)
        SelectObject(dc_, *saved);
    // The address tells which member is being dropped, since only the brush can be a stock object.
    if (object != &brush_object_ || !brush_is_stock_)
        DeleteObject(*object);
    *object = nullptr;
    *saved = nullptr;
}

int32_t XIDC::PenSet(const XiDrawPen& pen, bool only_if_changed) {
    XiDrawPen wanted = pen;
    // A hollow pen has its width fixed at 2 before the comparison, so widths do not count for it:
    // after pattern 0 with width 5, a pen of pattern 0, width 7 and the same colour is unchanged.
    // ToolsGet then reports width 2.
    if (wanted.pattern == 0)
        wanted.width = 2;
    if (only_if_changed && wanted.pattern == pen_.pattern && wanted.width == pen_.width &&
        wanted.color == pen_.color && pen_object_)
        return 1;
    DropObject(&pen_object_, &saved_pen_);
    const int style = wanted.pattern == 0 ? PS_NULL : wanted.pattern == 2 ? PS_DASH : PS_SOLID;
    pen_object_ = CreatePen(style, wanted.width, XinColorToNative(wanted.color));
    SelectNew(pen_object_, &saved_pen_);
    pen_ = wanted;
    return 1;
}

int32_t XIDC::BrushSet(const XiDrawBrush& brush, bool only_if_changed) {
    // A pattern brush in use defeats the shortcut: PatternBrushSet leaves brush_ as it was, so an
    // equal brush_ does not prove that the plain brush is the one selected.
    if (only_if_changed && !pattern_bitmap_ && brush.pattern == brush_.pattern &&
        brush.color == brush_.color && brush_object_)
        return 1;
    // Has to precede the change of brush_is_stock_, which DropObject reads to decide whether the
    // old brush may be deleted.
    DropObject(&brush_object_, &saved_brush_);
    const int hatch = HatchOf(brush.pattern);
    brush_is_stock_ = brush.pattern == 0;
    if (brush_is_stock_)
        brush_object_ = GetStockObject(HOLLOW_BRUSH);
    else if (hatch >= 0)
        brush_object_ = CreateHatchBrush(hatch, XinColorToNative(brush.color));
    else
        brush_object_ = CreateSolidBrush(XinColorToNative(brush.color));
    SelectNew(brush_object_, &saved_brush_);
    pattern_bitmap_ = nullptr;
    brush_ = brush;
    return 1;
}

int32_t XIDC::PatternBrushSet(HBITMAP bitmap, bool only_if_changed) {
    if (only_if_changed && bitmap == pattern_bitmap_ && brush_object_)
        return 1;
    // The flag still describes the old brush here and is changed only after the drop. brush_ is
    // not touched, so the next begin can go back to the plain brush.
    DropObject(&brush_object_, &saved_brush_);
    brush_is_stock_ = false;
    brush_object_ = CreatePatternBrush(bitmap);
    SelectNew(brush_object_, &saved_brush_);
    pattern_bitmap_ = bitmap;
    return 1;
}

void XIDC::ForeColorSet(uint32_t color, bool only_if_changed) {
    if (drawing_ && (!only_if_changed || color != fore_color_))
        SetTextColor(dc_, XinColorToNative(color));
    fore_color_ = color;
}

void XIDC::BackColorSet(uint32_t color, bool only_if_changed) {
    if (drawing_ && (!only_if_changed || color != back_color_))
        SetBkColor(dc_, XinColorToNative(color));
    back_color_ = color;
}

void XIDC::OpaqueSet(int16_t opaque, bool only_if_changed) {
    if (drawing_ && (!only_if_changed || opaque != opaque_))
        SetBkMode(dc_, opaque ? OPAQUE : TRANSPARENT);
    opaque_ = opaque;
}

void XIDC::RasterModeSet(int32_t mode) {
    raster_mode_ = mode;
    const int rop = Rop2Of(mode);
    if (drawing_ && rop)
        SetROP2(dc_, rop);
}

void XIDC::FontSet(HFONT font) {
    if (font) {
        if (drawing_) {
            HGDIOBJ previous = SelectObject(dc_, font);
            // Only the first font replaces the context's own one; a later call would otherwise
            // save one of our fonts as the one to restore.
            if (!saved_font_)
                saved_font_ = previous;
        }
        font_ = font;
        return;
    }
    // A null font means going back to the context's own font and selecting none at the next begin.
    if (drawing_ && saved_font_)
        SelectObject(dc_, saved_font_);
    saved_font_ = nullptr;
    font_ = nullptr;
}

int32_t XIDC::ToolsSet(const XiDrawTools& tools) {
    PenSet(tools.pen, true);
    BrushSet(tools.brush, true);
    ForeColorSet(tools.fore_color, true);
    BackColorSet(tools.back_color, true);
    OpaqueSet(tools.opaque, true);
    RasterModeSet(tools.raster_mode);
    return 1;
}

XinDrawTools XIDC::ToolsGet() const {
    XinDrawTools tools;
    tools.pen = pen_;
    tools.brush = brush_;
    tools.raster_mode = raster_mode_;
    tools.fore_color = fore_color_;
    tools.back_color = back_color_;
    tools.opaque = opaque_;
    tools.pattern_bitmap = pattern_bitmap_;
    return tools;
}

int32_t XIDC::ClipSet(const XiRect* rect) {
    // SelectClipRgn gives the context a copy of the region, so the handle can be deleted while the
    // clip is in force.
    if (clip_active_) {
        DeleteObject(clip_region_);
        clip_region_ = nullptr;
        clip_active_ = 0;
    }
    if (!drawing_)
        return 0;
    if (!rect) {
        SelectClipRgn(dc_, nullptr);
        clip_rect_ = RECT{};
        return 1;
    }
    clip_rect_ = RECT{rect->left, rect->top, rect->right, rect->bottom};
    if (clip_region_)
        DeleteObject(clip_region_);
    clip_region_ = CreateRectRgnIndirect(&clip_rect_);
    SelectClipRgn(dc_, clip_region_);
    clip_active_ = 1;
    return 1;
}

int32_t XIDC::ClipGet(RECT* out) const {
    *out = RECT{};
    // Without an active region the rectangle stays zero, and the result is 1 either way.
    if (clip_active_ && clip_region_)
        GetRgnBox(clip_region_, out);
    return 1;
}
