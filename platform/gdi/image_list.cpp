/*
 * Keeps lists of equally sized ARGB images behind opaque handles and draws them by index. A handle
 * is the address of its list, and the functions that take one look it up in a shared set of live
 * lists first. The three ways of adding differ only in the test that picks transparent pixels; one
 * routine cuts the strip and stores the result. Masking is settled when an image is added, by
 * zeroing pixels, so drawing needs no separate mask, and the background colour is applied only at
 * draw time.
 */
#include "platform/gdi/image_list.h"

#include <unordered_set>
#include <vector>

#include "platform/gdi/gdi_private.h"
#include "platform/gdi/image.h"

namespace plat {
namespace {

struct ImageList {
    int cx = 0, cy = 0;
    bool masked = false;
    COLORREF bk = CLR_NONE;
    std::vector<QImage> images; // ARGB32; alpha 0 where the mask says transparent
};

std::unordered_set<const void*>& Lists() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* lists = new std::unordered_set<const void*>;
    return *lists;
}

// The set is searched by address before anything is read through the pointer, so a null, destroyed
// or foreign handle yields null.
ImageList* ToList(HIMAGELIST h) {
    return h && Lists().count(h) ? reinterpret_cast<ImageList*>(h) : nullptr;
}

// Cuts a strip into images; `transparent` tells which pixels the mask takes.
template <class Pred> int AddStrip(ImageList* l, const QImage& strip, Pred transparent) {
    // Height must match exactly, but surplus width is dropped: with cx 16, a strip 50 wide gives
    // images at 0, 16 and 32, and its last 2 columns are ignored.
    if (l == nullptr || strip.isNull() || strip.height() != l->cy || strip.width() < l->cx) {
        return -1;
    }
    int first = static_cast<int>(l->images.size());
    for (int x0 = 0; x0 + l->cx <= strip.width(); x0 += l->cx) {
        QImage img = strip.copy(x0, 0, l->cx, l->cy).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height() && l->masked; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                // The test gets strip coordinates, not those of the cut image, because a mask
                // bitmap is laid out like the whole strip.
                if (transparent(x0 + x, y, line[x])) {
                    line[x] = 0;
                }
            }
        }
        l->images.push_back(img);
    }
    return first;
}

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx < 1 || cy < 1) {
        return nullptr;
    }
    auto* l = new ImageList{cx, cy, (flags & ILC_MASK) != 0, CLR_NONE, {}};
    Lists().insert(l);
    return reinterpret_cast<HIMAGELIST>(l);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    ImageList* l = ToList(list);
    if (l == nullptr) {
        return FALSE;
    }
    // Unregistered before the delete, so the handle no longer resolves once the memory is gone.
    Lists().erase(l);
    delete l;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    // With no mask, or for pixels beyond its edges, the test answers false and the pixel stays.
    QImage m = mask ? gdi::ImageOfBitmap(mask) : QImage();
    return AddStrip(ToList(list), gdi::ImageOfBitmap(image), [&](int x, int y, QRgb) {
        return !m.isNull() && x < m.width() && y < m.height() && (m.pixel(x, y) & 0xFFFFFF) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_color) {
    // COLORREF holds red in its low byte and QRgb holds blue there, so the channels are repacked:
    // 0x000080FF becomes 0xFFFF8000. Pixels are compared with their alpha forced to 255 to match.
    QRgb key = qRgb(GetRValue(mask_color), GetGValue(mask_color), GetBValue(mask_color));
    return AddStrip(ToList(list), gdi::ImageOfBitmap(image),
                    [&](int, int, QRgb c) { return (c | 0xFF000000) == key; });
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
    ImageList* l = ToList(list);
    ICONINFO info;
    if (l == nullptr || !GetIconInfo(icon, &info)) {
        return -1;
    }
    // Scaling both to the list's size makes the strip exactly one image wide and lets colour and
    // mask share coordinates. GetIconInfo hands over both bitmaps, hence the deletes.
    QImage color = gdi::ImageOfBitmap(info.hbmColor).scaled(l->cx, l->cy);
    QImage mask = gdi::ImageOfBitmap(info.hbmMask).scaled(l->cx, l->cy);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return AddStrip(l, color, [&](int x, int y, QRgb) { return (mask.pixel(x, y) & 0xFFFFFF) != 0; });
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    ImageList* l = ToList(list);
    if (l == nullptr || index < -1 || index >= static_cast<int>(l->images.size())) {
        return FALSE;
    }
    if (index == -1) {
        l->images.clear();
    } else {
        // Later images move down by one, so indices held by callers shift.
        l->images.erase(l->images.begin() + index);
    }
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    ImageList* l = ToList(list);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    ImageList* l = ToList(list);
    if (l == nullptr || cx == nullptr || cy == nullptr) {
        return FALSE;
    }
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
    ImageList* l = ToList(list);
    if (l == nullptr) {
        // The same value answers a bad handle and a list that had no background colour.
        return CLR_NONE;
    }
    COLORREF old = l->bk;
    l->bk = color;
    return old;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style) {
    ImageList* l = ToList(list);
    gdi::DC* dc = gdi::ToDC(hdc);
    if (l == nullptr || dc == nullptr || index < 0 || index >= static_cast<int>(l->images.size())) {
        return FALSE;
    }
    const QImage& image = l->images[static_cast<size_t>(index)];
    QPainter* p = dc->Painter(QRect(x, y, l->cx, l->cy) | QRect(QPoint(x, y), image.size()));
    if (p == nullptr) {
        return TRUE;
    }
    // ILD_TRANSPARENT wins over a background colour; an unmasked list ignores both.
    bool see_through = l->masked && ((style & ILD_TRANSPARENT) || l->bk == CLR_NONE);
    if (l->masked && !see_through) {
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(QRect(x, y, l->cx, l->cy), gdi::ToQColor(l->bk));
    }
    // Zeroed pixels have alpha 0, so blending leaves the fill, or what was there before, showing
    // through them.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(x, y, image);
    return TRUE;
}

} // namespace plat
