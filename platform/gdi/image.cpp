/*
 * Decodes picture files and memory blocks into bitmap and icon handles, draws icons on a device
 * context and saves bitmaps to disk. Bitmap loads go through BitmapFromData, while icons from
 * every source end in NewIcon, which registers the object whose address becomes the handle.
 * Functions that take an icon handle resolve it through ToIcon against that shared set, so a
 * handle works from NewIcon until DestroyIcon. LoadImage chooses between a file and the
 * replaceable resource loader, and CImage wraps a single bitmap handle that it deletes itself.
 */
#include "platform/gdi/image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstring>
#include <unordered_set>

#include "platform/gdi/gdi_private.h"
#include "platform/gdi/resources.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

struct Icon {
    QImage image; // ARGB32: alpha 0 where transparent
};

std::unordered_set<const void*>& Icons() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* icons = new std::unordered_set<const void*>;
    return *icons;
}

// Looks the address up before casting, so a null handle or one not registered gives null and is
// never dereferenced.
Icon* ToIcon(HICON h) {
    return h && Icons().count(h) ? reinterpret_cast<Icon*>(h) : nullptr;
}

// Callers pass decoder results unchecked: a null image, meaning failed decoding, becomes a null
// handle here. The new object lives until DestroyIcon deletes it.
HICON NewIcon(QImage image) {
    if (image.isNull()) {
        return nullptr;
    }
    auto* icon = new Icon{image.convertToFormat(QImage::Format_ARGB32)};
    Icons().insert(icon);
    return reinterpret_cast<HICON>(icon);
}

// Never null, because SetImageResourceLoader puts LoadProgramImage in place of a null loader;
// LoadImage therefore calls it without a check.
ImageResourceLoader resource_loader = LoadProgramImage;

// The depth a BMP file states; 0 when the data is no BMP.
int BmpDepth(const QByteArray& data) {
    if (data.size() < 30 || data[0] != 'B' || data[1] != 'M') {
        return 0;
    }
    // The bit count is little-endian at offset 28, which is why 30 bytes are required: bytes 0x18,
    // 0x00 give 24.
    return static_cast<uint8_t>(data[28]) | (static_cast<uint8_t>(data[29]) << 8);
}

HBITMAP BitmapFromData(const QByteArray& data) {
    detail::EnsureApplication();
    QImage img = QImage::fromData(data);
    if (img.isNull()) {
        return nullptr;
    }
    // The depth stated in a BMP wins over the decoded image's, since the decoder may widen pixels.
    // Other formats are rounded up to 1, 8 or 32, so a 16-bit decoded image is stored as 32.
    int depth = BmpDepth(data);
    if (depth == 0) {
        depth = img.depth() == 1 ? 1 : img.depth() <= 8 ? 8 : 32;
    }
    return gdi::BitmapFromImage(img, depth);
}

bool ReadFile(const char* path, QByteArray* out) {
    if (path == nullptr) {
        return false;
    }
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    *out = f.readAll();
    return true;
}

std::string LowerExtension(const char* path) {
    std::string p(path);
    size_t dot = p.find_last_of('.');
    size_t slash = p.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::string();
    }
    std::string ext = p.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

bool WriteBmp(HBITMAP bitmap, const char* path) {
    QImage img = gdi::ImageOfBitmap(bitmap);
    int depth = gdi::DepthOfBitmap(bitmap);
    // A 16-bit bitmap is written with 24 bits; other depths are kept.
    std::vector<uint8_t> dib = gdi::PackedDibFromImage(img, depth == 16 ? 24 : depth);
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof(h));
    uint32_t size = static_cast<uint32_t>(14 + dib.size());
    // The pixels come last in the packed DIB, so they start at the file size less biSizeImage,
    // which must be filled in. A 2x2 picture of 24 bits has 40 header and 16 pixel bytes: size 70,
    // offset 54.
    uint32_t offset = size - h.biSizeImage;
    uint8_t head[14] = {'B', 'M'};
    for (int i = 0; i < 4; ++i) {
        // Shifting byte by byte writes little-endian on any host. The reserved bytes 6 to 9 stay
        // zero.
        head[2 + i] = static_cast<uint8_t>(size >> (8 * i));
        head[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
    }
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    bool ok = f.write(reinterpret_cast<const char*>(head), 14) == 14;
    ok = ok && f.write(reinterpret_cast<const char*>(dib.data()), static_cast<qint64>(dib.size())) ==
                   static_cast<qint64>(dib.size());
    return ok;
}

// One image of an icon file: header with twice the height, colours, the
// colour rows, then the 1-bit mask rows (1: transparent).
QImage IconImage(const BYTE* data, DWORD size) {
    // An icon entry may be a whole PNG, which carries its own alpha and has no mask rows.
    if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) {
        return QImage::fromData(data, static_cast<int>(size));
    }
    BITMAPINFOHEADER h;
    if (size < sizeof(h)) {
        return QImage();
    }
    std::memcpy(&h, data, sizeof(h));
    if (h.biHeight <= 0 || h.biWidth <= 0) {
        return QImage();
    }
    int height = h.biHeight / 2;
    // The decoder gets a copy whose header has the halved height, so that it reads the colour rows
    // alone. The stored image size may count the mask too, hence the zero.
    BITMAPINFOHEADER color = h;
    color.biHeight = height;
    color.biSizeImage = 0;
    std::vector<uint8_t> packed(data, data + size);
    std::memcpy(packed.data(), &color, sizeof(color));
    QImage img = gdi::ImageFromPackedDib(packed.data(), packed.size());
    if (img.isNull()) {
        return img;
    }
    size_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
    size_t color_bytes = static_cast<size_t>(((h.biWidth * h.biBitCount + 31) / 32) * 4) * height;
    // The mask follows header, palette and colour rows, each row padded to 4 bytes. For 32x32 in 4
    // bits that is 40 + 16 * 4 + 16 * 32 = 616, with a mask stride of 4.
    size_t mask_at = h.biSize + colors * 4 + color_bytes;
    size_t mask_stride = static_cast<size_t>(((h.biWidth + 31) / 32) * 4);
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    bool has_alpha = h.biBitCount == 32;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom up: in that example y = 0 reads the mask row at 616 + 31 * 4 =
        // 740.
        size_t row = mask_at + static_cast<size_t>(height - 1 - y) * mask_stride;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < h.biWidth; ++x) {
            // The highest bit is the leftmost pixel. Mask bytes beyond the data count as opaque.
            bool transparent = row + x / 8 < size && (data[row + x / 8] & (0x80 >> (x % 8)));
            // With 32 bits the alpha comes from the fourth byte of each stored BGRA pixel and the
            // mask is ignored.
            if (has_alpha) {
                const uint8_t* px =
                    data + h.biSize + static_cast<size_t>(height - 1 - y) * h.biWidth * 4 + x * 4;
                line[x] = qRgba(px[2], px[1], px[0], px[3]);
            } else if (transparent) {
                line[x] = 0;
            }
        }
    }
    return out;
}

} // namespace

HBITMAP LoadBitmapFromFile(const char* path) {
    QByteArray data;
    return ReadFile(path, &data) ? BitmapFromData(data) : nullptr;
}

HBITMAP LoadBitmapFromMemory(const void* data, size_t size) {
    if (data == nullptr || size == 0) {
        return nullptr;
    }
    return BitmapFromData(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
}

// Depth 0 stands for no bitmap. The extension alone selects the format, and an unknown one is
// refused before any file is opened.
BOOL SaveBitmapToFile(HBITMAP bitmap, const char* path) {
    if (path == nullptr || gdi::DepthOfBitmap(bitmap) == 0) {
        return FALSE;
    }
    std::string ext = LowerExtension(path);
    if (ext == "bmp") {
        return WriteBmp(bitmap, path) ? TRUE : FALSE;
    }
    const char* format = ext == "png" ? "PNG" : (ext == "jpg" || ext == "jpeg") ? "JPEG" : nullptr;
    if (format == nullptr) {
        return FALSE;
    }
    return gdi::ImageOfBitmap(bitmap).save(QString::fromStdString(path), format) ? TRUE : FALSE;
}

HICON LoadIconFromFile(const char* path) {
    QByteArray data;
    if (!ReadFile(path, &data)) {
        return nullptr;
    }
    detail::EnsureApplication();
    return NewIcon(QImage::fromData(data));
}

// The requested size and flags are ignored: the icon keeps the dimensions of its data.
HICON CreateIconFromResourceEx(const BYTE* data, DWORD size, BOOL, DWORD, int, int, UINT) {
    if (data == nullptr) {
        return nullptr;
    }
    detail::EnsureApplication();
    return NewIcon(IconImage(data, size));
}

HICON CreateIconFromResource(const BYTE* data, DWORD size, BOOL icon, DWORD version) {
    return CreateIconFromResourceEx(data, size, icon, version, 0, 0, 0);
}

// Any mask pixel that isn't black makes the icon transparent there. Pixels outside a smaller or
// absent mask keep their colour, and a null colour image yields a null handle. Neither bitmap is
// deleted here.
HICON CreateIconFromBitmaps(HBITMAP color, HBITMAP mask) {
    QImage img = gdi::ImageOfBitmap(color).convertToFormat(QImage::Format_ARGB32);
    QImage m = gdi::ImageOfBitmap(mask);
    for (int y = 0; y < img.height() && !m.isNull() && y < m.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width() && x < m.width(); ++x) {
            if ((m.pixel(x, y) & 0xFFFFFF) != 0) {
                line[x] = 0;
            }
        }
    }
    return NewIcon(img);
}

BOOL GetIconInfo(HICON icon, ICONINFO* out) {
    Icon* i = ToIcon(icon);
    if (i == nullptr || out == nullptr) {
        return FALSE;
    }
    QImage mask(i->image.size(), QImage::Format_RGB32);
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            // Only alpha 0 turns white in the mask; a pixel with alpha 1 already counts as opaque.
            // CreateIconFromBitmaps reads the same convention back.
            mask.setPixel(x, y, qAlpha(i->image.pixel(x, y)) == 0 ? 0xFFFFFFFF : 0xFF000000);
        }
    }
    *out = ICONINFO{};
    out->xHotspot = static_cast<DWORD>(i->image.width() / 2);
    out->yHotspot = static_cast<DWORD>(i->image.height() / 2);
    // Both bitmaps are made anew on each call and not kept here, so the caller has to delete them.
    out->hbmMask = gdi::BitmapFromImage(mask, 1);
    out->hbmColor = gdi::BitmapFromImage(i->image, 32);
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    Icon* i = ToIcon(icon);
    if (i == nullptr) {
        return FALSE;
    }
    // Unregistered before deletion, so that ToIcon rejects the handle from here on.
    Icons().erase(i);
    delete i;
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    gdi::DC* dc = gdi::ToDC(hdc);
    Icon* i = ToIcon(icon);
    if (dc == nullptr || i == nullptr) {
        return FALSE;
    }
    // The rectangle tells the context which area may change. Without a painter nothing is drawn,
    // yet the call succeeds.
    if (QPainter* p = dc->Painter(QRect(QPoint(x, y), i->image.size()))) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(x, y, i->image);
    }
    return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
    gdi::DC* dc = gdi::ToDC(hdc);
    Icon* i = ToIcon(icon);
    if (dc == nullptr || i == nullptr) {
        return FALSE;
    }
    // A size of zero or less means the image's own, separately per axis: cx 16 and cy 0 draw a
    // 32x32 icon at 16x32.
    const int w = cx > 0 ? cx : i->image.width();
    const int h = cy > 0 ? cy : i->image.height();
    if (QPainter* p = dc->Painter(QRect(x, y, w, h))) {
        // Save and restore keep the smoothing hint from leaking into later drawing on the same
        // painter.
        p->save();
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(QRect(x, y, w, h), i->image);
        p->restore();
    }
    return TRUE;
}

HANDLE LoadImage(HINSTANCE instance, const char* name, UINT type, int, int, UINT flags) {
    if (name == nullptr) {
        return nullptr;
    }
    if (!(flags & LR_LOADFROMFILE)) {
        HANDLE h = resource_loader(instance, name, type, flags);
        // Greys are mapped after loading, whichever loader supplied the bitmap, and the same
        // handle is returned.
        if (h != nullptr && type == IMAGE_BITMAP && (flags & LR_LOADMAP3DCOLORS)) {
            MapSystemGreys(static_cast<HBITMAP>(h));
        }
        return h;
    }
    if (type == IMAGE_BITMAP) {
        HBITMAP b = LoadBitmapFromFile(name);
        if (b != nullptr && (flags & LR_LOADMAP3DCOLORS)) {
            MapSystemGreys(b);
        }
        return b;
    }
    if (type == IMAGE_ICON) {
        return LoadIconFromFile(name);
    }
    return nullptr;
}

void SetImageResourceLoader(ImageResourceLoader loader) {
    resource_loader = loader ? loader : LoadProgramImage;
}

int32_t CImage::Load(const char* path) {
    // The old bitmap goes first, so a failed load leaves the object empty rather than showing the
    // previous picture.
    Destroy();
    bitmap_ = LoadBitmapFromFile(path);
    return bitmap_ ? 0 : kFail;
}

int32_t CImage::Load(const void* data, size_t size) {
    Destroy();
    bitmap_ = LoadBitmapFromMemory(data, size);
    return bitmap_ ? 0 : kFail;
}

int32_t CImage::Save(const char* path) const {
    return SaveBitmapToFile(bitmap_, path) ? 0 : kFail;
}

// Takes ownership: the bitmap is deleted by the next Destroy, Load or Attach unless Detach gives
// it back first.
void CImage::Attach(HBITMAP bitmap) {
    Destroy();
    bitmap_ = bitmap;
}

HBITMAP CImage::Detach() {
    HBITMAP b = bitmap_;
    bitmap_ = nullptr;
    return b;
}

void CImage::Destroy() {
    if (bitmap_) {
        DeleteObject(bitmap_);
        // Clearing the handle makes a repeated call do nothing.
        bitmap_ = nullptr;
    }
}

int CImage::GetWidth() const {
    BITMAP bm;
    return GetObject(bitmap_, sizeof(bm), &bm) ? bm.bmWidth : 0;
}

int CImage::GetHeight() const {
    BITMAP bm;
    return GetObject(bitmap_, sizeof(bm), &bm) ? bm.bmHeight : 0;
}

int CImage::GetBPP() const {
    return gdi::DepthOfBitmap(bitmap_);
}

} // namespace plat
