/*
 * Makes reference-counted pictures, taken from the image cache or from an icon resource, and
 * paints them into window rectangles. A draw sets the clip in interface coordinates, converts the
 * rectangle to window coordinates and then goes by mode to the natural, stretched or tiled path;
 * these meet in one copy routine that picks icon or image. A record starts with one reference and
 * is freed when the count reaches zero, so an additional holder has to take its own. Rectangles
 * are written top, left, bottom, right.
 */
#include "xi/lib/bitmap.h"

#include <algorithm>

#include "xi/lib/geometry.h"
#include "xi/lib/lib_init.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/geometry.h"
#include "xin/image.h"

namespace {

constexpr uint32_t kNoTransparency = 0xFFFFFFFFu;

struct ImageSize {
    int32_t width = 0, height = 0;
};

// The icon's stored size wins over the image. A bitmap with neither comes out as 0 x 0, so the
// natural mode has only margins to fill.
ImageSize SizeOf(const XI_BITMAP* b) {
    ImageSize s;
    if (b->icon_id) {
        s.width = b->icon_width;
        s.height = b->icon_height;
        return s;
    }
    if (!b->image)
        return s;
    uint16_t w = 0, h = 0;
    XinBitmapDIBSizeGet(b->image, &w, &h);
    s.width = w;
    s.height = h;
    return s;
}

int32_t Transparent(const XI_BITMAP* b) {
    return b->transparent_color == kNoTransparency ? -1 : static_cast<int32_t>(b->transparent_color);
}

bool HasPicture(const XI_BITMAP* b) {
    return b && (b->image || b->icon_id);
}

// The image is scaled from src to dst, so equal sizes give a plain copy. For an icon only the two
// top-left corners count. An empty dst draws nothing for either.
void Copy(const XI_BITMAP* b, XinWindow* w, const XiRect& dst, const XiRect& src) {
    if (b->icon_id && dst.right > dst.left && dst.bottom > dst.top) {
        // An icon is drawn whole at its corner; the clip the caller set cuts it.
        XinWindowIconDraw(w, dst.left - src.left, dst.top - src.top, b->icon_id);
        return;
    }
    if (!b->image || dst.right <= dst.left || dst.bottom <= dst.top)
        return;
    XinWindowBitmapStretchDraw(w, static_cast<plat::HBITMAP>(*b->image), &dst, &src, Transparent(b));
}

void FillStrip(XinWindow* w, const XiRect& r) {
    if (r.right > r.left && r.bottom > r.top)
        XinWindowRectDraw(w, &r);
}

// Modes 0 and 3: the image at its size, cut to the rectangle; mode 0 fills
// the strips around it.
void DrawNatural(const XI_BITMAP* b, XinWindow* w, const XiRect& r) {
    const ImageSize s = SizeOf(b);
    const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
    // Centring halves the spare room: a 40-pixel image in a 100-pixel rectangle gets x = 30.
    const int32_t x = b->center_x ? (rw - s.width) / 2 : b->x_offset;
    const int32_t y = b->center_y ? (rh - s.height) / 2 : b->y_offset;
    // Cuts at the right and bottom edges: 40 pixels at x = 70 in a width of 100 leave iw = 30, and
    // an image placed past the edge gives 0, which Copy skips.
    const int32_t iw = std::max(0, std::min(s.width, rw - x));
    const int32_t ih = std::max(0, std::min(s.height, rh - y));
    Copy(b, w, XiRect{r.top + y, r.left + x, r.top + y + ih, r.left + x + iw}, XiRect{0, 0, ih, iw});
    // An empty bitmap also comes through here from xi_bitmap_draw, and unless its own mode is
    // natural it ends here with nothing painted.
    if (b->mode != kXiBitmapNatural)
        return;
    XiDrawPen pen;
    pen.pattern = 0;
    XinWindowPenSet(w, &pen);
    XiDrawBrush brush;
    brush.pattern = 1;
    brush.color = b->back_color;
    XinWindowBrushSet(w, &brush);
    // The top and bottom strips take the full width, the side strips only the image's height, so
    // they neither overlap nor cover the image. A 40 x 40 image at 30, 30 in 100 x 100 gives rows
    // 0 to 30 and 70 to 100, and beside the image columns 0 to 30 and 70 to 100.
    if (y > 0)
        FillStrip(w, XiRect{r.top, r.left, r.top + y, r.right});
    if (x > 0)
        FillStrip(w, XiRect{r.top + y, r.left, r.top + y + s.height, r.left + x});
    if (x + s.width < rw)
        FillStrip(w, XiRect{r.top + y, r.left + x + s.width, r.top + y + s.height, r.right});
    if (y + s.height < rh)
        FillStrip(w, XiRect{r.top + y + s.height, r.left, r.bottom, r.right});
}

} // namespace

XI_BITMAP* xi_bitmap_create(const char* name, const char* directory, uint32_t mode, uint16_t map_colors) {
    auto* b = static_cast<XI_BITMAP*>(XinMemoryAllocZero(sizeof(XI_BITMAP)));
    if (!b)
        return nullptr;
    if (name) {
        b->image = XinImageLoad(name, directory, map_colors ? 0 : 1, 1, 0);
        if (!b->image) {
            // The record goes back before the null return, so a failed load leaves the caller
            // nothing to release.
            XinMemoryFree(b);
            return nullptr;
        }
    }
    // Must be set explicitly: the zeroed record would otherwise name colour 0 as transparent.
    b->transparent_color = kNoTransparency;
    b->mode = mode;
    b->ref_count = 1;
    return b;
}

XI_BITMAP* xi_bitmap_create_icon(uint32_t icon_id) {
    int32_t width = 0, height = 0;
    XinIconSizeGet(static_cast<int32_t>(icon_id), &width, &height);
    if (icon_id == 0 || width <= 0 || height <= 0)
        return nullptr;
    XI_BITMAP* b = xi_bitmap_create(nullptr, nullptr, kXiBitmapPlain, 0);
    if (!b)
        return nullptr;
    b->icon_id = icon_id;
    b->icon_width = width;
    b->icon_height = height;
    b->center_x = b->center_y = 1;
    return b;
}

XI_BITMAP* xi_bitmap_copy(XI_BITMAP* b) {
    if (b)
        ++b->ref_count;
    return b;
}

void xi_bitmap_release(XI_BITMAP* b) {
    if (!b)
        return;
    if (--b->ref_count > 0)
        return;
    if (b->image)
        XinImageRelease(b->image);
    XinMemoryFree(b);
}

// Callers should preset width and height, as xi_container_add_bitmap does with 0, because they
// stay untouched without a picture.
void xi_bitmap_size(const XI_BITMAP* b, int16_t* width, int16_t* height) {
    if (!HasPicture(b))
        return;
    const ImageSize s = SizeOf(b);
    *width = static_cast<int16_t>(s.width);
    *height = static_cast<int16_t>(s.height);
}

uint16_t xi_bitmap_is_fitted(const XI_BITMAP* b) {
    if (!HasPicture(b))
        return 0;
    if (b->mode == kXiBitmapStretched)
        return 1;
    return b->mode == kXiBitmapNatural && (b->center_x || b->center_y) ? 1 : 0;
}

void xi_bitmap_tiles(const XiRect& r, int32_t w, int32_t h, const XiRect* clip, XiTileVisit visit,
                     void* context) {
    // A step of zero would never leave the loops below.
    if (w <= 0 || h <= 0)
        return;
    for (int32_t top = r.top; top < r.bottom; top += h) {
        // With h = 40 and a rectangle from 0 to 100 the rows are 0 to 40, 40 to 80 and the cut one
        // 80 to 100.
        const int32_t bottom = std::min(top + h, r.bottom);
        // Rows run downwards, so the first one at or past the clip's bottom ends the walk, while
        // one above the clip is only skipped. The columns use break and continue in the same way.
        if (clip && top >= clip->bottom)
            return;
        if (clip && bottom <= clip->top)
            continue;
        for (int32_t left = r.left; left < r.right; left += w) {
            const int32_t right = std::min(left + w, r.right);
            if (clip && left >= clip->right)
                break;
            if (clip && right <= clip->left)
                continue;
            visit(XiRect{top, left, bottom, right}, context);
        }
    }
}

namespace {

struct TileDraw {
    const XI_BITMAP* bitmap;
    XinWindow* window;
    bool visible_only;
};

void DrawTile(const XiRect& t, void* context) {
    const auto* d = static_cast<const TileDraw*>(context);
    if (d->visible_only && !XinWindowRectNeedsUpdate(d->window, &t))
        return;
    // The source is as large as the cut tile, so edge tiles show the image's top-left part
    // unscaled.
    Copy(d->bitmap, d->window, t, XiRect{0, 0, t.bottom - t.top, t.right - t.left});
}

} // namespace

void xi_bitmap_draw(const XI_BITMAP* b, XinWindow* w, const XiRect* rect, const XiRect* clip,
                    uint16_t visible_only) {
    if (!b || !rect)
        return;
    // An icon does not fit itself to the rectangle: the rectangle cuts it.
    XiRect icon_clip = clip ? rect->Intersect(*clip) : *rect;
    if (b->icon_id)
        clip = &icon_clip;
    // XI coordinates: the interface's scroll offsets apply to all of them.
    XiClipSet(w, clip);
    XiRect r = *rect;
    XiToWindowRect(w, &r);
    XiRect window_clip{};
    if (clip) {
        window_clip = *clip;
        XiToWindowRect(w, &window_clip);
    }
    // Without a picture the natural path is taken, where mode 0 can still fill the rectangle with
    // back_color.
    const uint32_t mode = HasPicture(b) ? b->mode : kXiBitmapNatural;
    if (mode == kXiBitmapNatural || mode == kXiBitmapPlain) {
        DrawNatural(b, w, r);
    } else if (mode == kXiBitmapStretched) {
        const ImageSize s = SizeOf(b);
        Copy(b, w, r, XiRect{0, 0, s.height, s.width});
    } else {
        const ImageSize s = SizeOf(b);
        TileDraw draw{b, w, visible_only != 0};
        xi_bitmap_tiles(r, s.width, s.height, clip ? &window_clip : nullptr, DrawTile, &draw);
    }
    XiClipSet(w, nullptr);
}

void xi_init_once() {
    if (!XiIsInitialised())
        XiInit();
}
