#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "platform/ui/mfc_gdi.h"
#include "xin/window_record.h"

// The XI bitmap: a counted record around one image of the XIN image cache,
// with the way it fills a rectangle. Buttons, rectangles, list headings and
// cells show it. The last release gives the image back to the cache and
// frees the record. GUI thread only.

enum XiBitmapMode : uint32_t {
    kXiBitmapNatural = 0,   // natural size, the margins filled with back_color
    kXiBitmapStretched = 1, // stretched to the rectangle
    kXiBitmapTiled = 2,     // copies from the top-left corner, the last ones cut
    kXiBitmapPlain = 3,     // natural size, the margins left alone
};

struct XI_BITMAP {
    plat::CBitmap* image; // null for an empty bitmap
    uint32_t mode;        // an XiBitmapMode
    int32_t ref_count;
    uint32_t transparent_color; // handed to the bitmap drawing; 0xFFFFFFFF = none
    uint32_t back_color;        // XiColor of the margins in mode 0
    int16_t x_offset, y_offset; // the image's place when not centred
    uint16_t center_x, center_y;
    uint32_t icon_id;                // an icon resource of the program drawn in place of image; 0 none
    int32_t icon_width, icon_height; // its size, measured once at creation
};

// A new bitmap with one reference; without a name it has no image. The
// directory and the colour mapping go to the image cache. Null when the
// file cannot be loaded.
XI_BITMAP* xi_bitmap_create(const char* name, const char* directory, uint32_t mode, uint16_t map_colors);
// A new bitmap with one reference that shows the program's icon resource
// icon_id at its own size, centred in the rectangle, the margins left
// alone. Null when the program has no such icon.
XI_BITMAP* xi_bitmap_create_icon(uint32_t icon_id);
// The same bitmap with one more reference; null stays null.
XI_BITMAP* xi_bitmap_copy(XI_BITMAP* bitmap);
// One reference less; null does nothing.
void xi_bitmap_release(XI_BITMAP* bitmap);
// Draws by the mode into rect of the window, within clip (may be null);
// with visible_only, tiles the paint in progress does not need are skipped.
void xi_bitmap_draw(const XI_BITMAP* bitmap, XinWindow* window, const XiRect* rect, const XiRect* clip,
                    uint16_t visible_only);
// The image's size; nothing written for an empty bitmap.
void xi_bitmap_size(const XI_BITMAP* bitmap, int16_t* width, int16_t* height);
// 1 when the bitmap has an image that adapts to its rectangle (stretched, or
// natural and centred on either axis).
uint16_t xi_bitmap_is_fitted(const XI_BITMAP* bitmap);

// Visits the rectangles the copies of a tiled w x h image take in rect, row
// by row, the last row and column cut; with a clip, rows and copies wholly
// outside it are left out.
using XiTileVisit = void (*)(const XiRect& tile, void* context);
void xi_bitmap_tiles(const XiRect& rect, int32_t w, int32_t h, const XiRect* clip, XiTileVisit visit,
                     void* context);

// The first call runs the library's set-up (default font, the drop-down
// bitmap); later calls do nothing.
void xi_init_once();

// The names other parts of the library call.
inline XI_BITMAP* XiBitmapLoad(const char* name, const char* directory, uint32_t mode, uint16_t map_colors) {
    return xi_bitmap_create(name, directory, mode, map_colors);
}
inline XI_BITMAP* XiBitmapRef(XI_BITMAP* bitmap) {
    return xi_bitmap_copy(bitmap);
}
inline void XiBitmapRelease(XI_BITMAP* bitmap) {
    xi_bitmap_release(bitmap);
}
inline void XiBitmapDraw(const XI_BITMAP* bitmap, XinWindow* window, const XiRect* rect, const XiRect* clip,
                         uint16_t visible_only) {
    xi_bitmap_draw(bitmap, window, rect, clip, visible_only);
}
inline bool XiBitmapSizeDependent(const XI_BITMAP* bitmap) {
    return xi_bitmap_is_fitted(bitmap) != 0;
}
