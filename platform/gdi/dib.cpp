/*
 * Converts between device-independent bitmap bytes and the 32-bit RGB images in which every bitmap
 * is held here, and builds the bitmap and memory-context calls on that. ReadPixel and WritePixel
 * know the pixel formats, DecodeRows and EncodeRows the row order and padding, and the public
 * functions check headers before calling them. A DIB section exists twice, as bytes the program
 * can write to and as an image that is drawn on; SyncFromBits and SyncToBits carry changes across.
 * Functions that use an existing bitmap therefore flush its canvas and sync from the bytes first.
 */
#include <cassert>
#include <cstring>
#include <unordered_set>

#include "platform/gdi/gdi_private.h"
#include "platform/window/window_system.h"

namespace plat {
namespace gdi {
namespace {

// Bytes of a row padded to 4 bytes. Widths come from 32-bit fields and bit
// counts from 16-bit ones, so the product is far inside 64 bits.
int64_t RowBytes(int64_t width, int64_t bits) {
    // 5 pixels of 24 bits are 120 bits: (120 + 31) / 32 = 4 words, so 16 bytes. The division has
    // to come before the multiplication, as it does the rounding.
    return (width * bits + 31) / 32 * 4;
}

// Bitmaps above this many pixels are refused rather than left to fail
// their allocation.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

// Zero sizes pass, and NewBitmap raises them to one pixel. The product is taken in 64 bits, where
// 65536 x 65536 cannot overflow; 16384 x 16384 is exactly the limit and is accepted.
bool SizeOk(int width, int height) {
    return width >= 0 && height >= 0 && static_cast<int64_t>(width) * height <= kMaxPixels;
}

// The pixel rows of the bitmap fit what this layer holds.
bool BytesOk(int width, int height, int bits) {
    return SizeOk(width, height) && DibPixelBytes(width, height, bits) >= 0;
}

bool ValidDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

int ColorCount(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) {
        return 0;
    }
    // A biClrUsed of 0 stands for the full table, 16 entries at 4 bits. The mask keeps the count
    // within 65535 whatever the header says.
    return h.biClrUsed ? static_cast<int>(h.biClrUsed & 0xFFFF) : 1 << h.biBitCount;
}

// The colour table a bitmap without its own gives out: black and white,
// the 16 VGA colours, or a 6 x 6 x 6 cube with greys.
std::vector<RGBQUAD> DefaultColors(int bits) {
    std::vector<RGBQUAD> out;
    auto add = [&](int r, int g, int b) {
        // RGBQUAD stores blue first, so the arguments change order here.
        out.push_back(RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0});
    };
    if (bits == 1) {
        add(0, 0, 0);
        add(255, 255, 255);
    } else if (bits == 4) {
        static const int kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                        {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (const auto& c : kVga) {
            add(c[0], c[1], c[2]);
        }
    } else if (bits == 8) {
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b) {
                    // Steps of 51 run from 0 to 255, and a cube colour sits at index r * 36 + g *
                    // 6 + b.
                    add(r * 51, g * 51, b * 51);
                }
            }
        }
        for (int i = 0; i < 40; ++i) {
            // 216 cube colours and 40 greys fill the 256 entries; the greys go from 0 at i = 0
            // through 6 at i = 1 to 255 at i = 39.
            int v = i * 255 / 39;
            add(v, v, v);
        }
    }
    return out;
}

QRgb FromQuad(const RGBQUAD& q) {
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Smallest squared distance in RGB; on a tie the lower index wins, and an empty table gives 0. The
// largest possible distance, 3 * 255 * 255 = 195075, is well under the starting value.
int NearestIndex(const std::vector<RGBQUAD>& colors, QRgb c) {
    int best = 0, best_d = 1 << 30;
    for (size_t i = 0; i < colors.size(); ++i) {
        int dr = qRed(c) - colors[i].rgbRed, dg = qGreen(c) - colors[i].rgbGreen,
            db = qBlue(c) - colors[i].rgbBlue;
        int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best = static_cast<int>(i);
            best_d = d;
            if (d == 0) {
                break;
            }
        }
    }
    return best;
}

QRgb ReadPixel(const uint8_t* row, int x, int bits, const std::vector<RGBQUAD>& colors) {
    auto indexed = [&](int i) {
        // An index past a short colour table reads as black instead of running off the vector.
        return i < static_cast<int>(colors.size()) ? FromQuad(colors[i]) : qRgb(0, 0, 0);
    };
    switch (bits) {
    case 32:
    case 24: {
        const uint8_t* p = row + x * (bits / 8);
        // Bytes lie as blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        return qRgb(p[2], p[1], p[0]);
    }
    case 16: {
        int v = row[2 * x] | (row[2 * x + 1] << 8);
        // Widens 5 bits to 8 by repeating the top bits, so that 31 becomes 248 | 7 = 255 and 0
        // stays 0. A plain shift would leave white at 248.
        auto e = [](int c) { return (c << 3) | (c >> 2); };
        return qRgb(e((v >> 10) & 31), e((v >> 5) & 31), e(v & 31));
    }
    case 8:
        return indexed(row[x]);
    case 4:
        // The even pixel is in the high half of the byte.
        return indexed((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
    default:
        // One bit per pixel, leftmost pixel in the highest bit: x = 10 is bit 5 of byte 1.
        return indexed((row[x / 8] >> (7 - x % 8)) & 1);
    }
}

void WritePixel(uint8_t* row, int x, int bits, const std::vector<RGBQUAD>& colors, QRgb c) {
    switch (bits) {
    case 32:
    case 24: {
        uint8_t* p = row + x * (bits / 8);
        p[0] = static_cast<uint8_t>(qBlue(c));
        p[1] = static_cast<uint8_t>(qGreen(c));
        p[2] = static_cast<uint8_t>(qRed(c));
        if (bits == 32) {
            p[3] = 0;
        }
        return;
    }
    case 16: {
        // Keeps the top 5 bits of each channel. This undoes the widening in ReadPixel exactly (132
        // >> 3 = 16), so 16-bit pixels survive a round trip.
        int v = ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
        row[2 * x] = static_cast<uint8_t>(v & 0xFF);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        return;
    }
    case 8:
        row[x] = static_cast<uint8_t>(NearestIndex(colors, c));
        return;
    case 4: {
        int i = NearestIndex(colors, c);
        int shift = x % 2 ? 0 : 4;
        // Replaces one half of the byte and keeps the neighbouring pixel in the other.
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | (i << shift));
        return;
    }
    default: {
        int i = NearestIndex(colors, c);
        uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
        // Any index other than 0 sets the bit.
        row[x / 8] = static_cast<uint8_t>(i ? (row[x / 8] | mask) : (row[x / 8] & ~mask));
        return;
    }
    }
}

// Rows of a packed DIB (bottom-up for a positive height) to image rows.
void DecodeRows(const uint8_t* bits, int width, int height, int depth, const std::vector<RGBQUAD>& colors,
                bool bottom_up, int first_line, int lines, QImage* image) {
    // Depths are checked where a header comes in; here only valid ones arrive.
    assert(bits && image && ValidDepth(depth) && width >= 0 && first_line >= 0);
    const int64_t stride = RowBytes(width, depth);
    for (int i = 0; i < lines; ++i) {
        int dib_row = first_line + i;
        // The buffer starts at first_line, not at row 0 of the DIB. With height 10, bottom-up and
        // first_line 2, the first row in the buffer goes to image row 7.
        int y = bottom_up ? height - 1 - dib_row : dib_row;
        // Rows that fall outside the image are skipped, so a DIB taller than the bitmap is cut,
        // not refused.
        if (y < 0 || y >= image->height()) {
            continue;
        }
        const uint8_t* row = bits + static_cast<size_t>(i) * stride;
        // Writing whole QRgb values relies on the image being Format_RGB32, as NewBitmap and the
        // conversions here make it.
        auto* out = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < width && x < image->width(); ++x) {
            out[x] = ReadPixel(row, x, depth, colors);
        }
    }
}

// The reverse of DecodeRows, with the same row numbering. The caller provides room for lines times
// the padded row size, starting at first_line.
void EncodeRows(const QImage& image, int depth, const std::vector<RGBQUAD>& colors, bool bottom_up,
                int first_line, int lines, uint8_t* bits) {
    assert(bits && ValidDepth(depth) && first_line >= 0);
    int width = image.width(), height = image.height();
    const int64_t stride = RowBytes(width, depth);
    for (int i = 0; i < lines; ++i) {
        int dib_row = first_line + i;
        int y = bottom_up ? height - 1 - dib_row : dib_row;
        uint8_t* row = bits + static_cast<size_t>(i) * stride;
        // Clears the padding bytes too, and leaves rows outside the image as zeros instead of old
        // buffer contents.
        std::memset(row, 0, static_cast<size_t>(stride));
        if (y < 0 || y >= height) {
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            WritePixel(row, x, depth, colors, in[x]);
        }
    }
}

const RGBQUAD* ColorTable(const BITMAPINFO* info) {
    // The table follows the header at the distance the header itself states, so headers longer
    // than 40 bytes work as well.
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize);
}

std::vector<RGBQUAD> ColorsOf(const BITMAPINFO* info) {
    int n = ColorCount(info->bmiHeader);
    const RGBQUAD* t = ColorTable(info);
    return std::vector<RGBQUAD>(t, t + n);
}

std::vector<RGBQUAD> BitmapColors(const Bitmap& b) {
    return b.colors.empty() ? DefaultColors(b.canvas.bits) : b.colors;
}

// The canvas is 32-bit RGB whatever depth is asked for; the depth is only recorded in canvas.bits.
// At least one pixel each way, because a QImage with an empty size is null and has no rows.
Bitmap* NewBitmap(int width, int height, int bits) {
    auto b = std::make_unique<Bitmap>();
    b->canvas.image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    b->canvas.image.fill(bits == 1 ? Qt::black : Qt::black);
    b->canvas.bits = bits;
    return Register(std::move(b));
}

HBITMAP Handle(Bitmap* b) {
    // Goes through Object first, so the handle carries the address of the base part, whatever the
    // layout of Bitmap.
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(b));
}

} // namespace

void Bitmap::SyncFromBits() {
    // While a painter is active the image is being drawn on, and decoding the bytes over it would
    // lose that drawing.
    if (!dib || canvas.painter) {
        return;
    }
    int h = std::abs(header.biHeight);
    DecodeRows(bits.data(), header.biWidth, h, header.biBitCount, colors, header.biHeight > 0, 0, h,
               &canvas.image);
}

// Lets a program that holds the pointer from CreateDIBSection see what was changed in the image.
// At depths below 24 the colours are reduced on the way.
void Bitmap::SyncToBits() {
    if (!dib) {
        return;
    }
    int h = std::abs(header.biHeight);
    // A DIB section's rows were sized for its header when it was made.
    assert(static_cast<int64_t>(bits.size()) >= RowBytes(header.biWidth, header.biBitCount) * h);
    EncodeRows(canvas.image, header.biBitCount, colors, header.biHeight > 0, 0, h, bits.data());
}

// Public for the image and clipboard files.
HBITMAP BitmapFromImage(const QImage& image, int bits) {
    // An unsupported depth falls back to 32. The image assigned next keeps its full colours even
    // at a low depth.
    Bitmap* b = NewBitmap(image.width(), image.height(), ValidDepth(bits) ? bits : 32);
    b->canvas.image = image.convertToFormat(QImage::Format_RGB32);
    return Handle(b);
}

QImage ImageOfBitmap(HBITMAP bitmap) {
    auto* b = As<Bitmap>(bitmap, Kind::kBitmap);
    if (b == nullptr) {
        return QImage();
    }
    // Flush first, then read the bytes: the sync does nothing while a painter is still active.
    b->canvas.Flush();
    b->SyncFromBits();
    return b->canvas.image;
}

int DepthOfBitmap(HBITMAP bitmap) {
    auto* b = As<Bitmap>(bitmap, Kind::kBitmap);
    return b ? b->canvas.bits : 0;
}

QImage ImageFromPackedDib(const uint8_t* data, size_t size) {
    BITMAPINFOHEADER h;
    if (data == nullptr || size < sizeof(h)) {
        return QImage();
    }
    // Copied out because the bytes need not be aligned for the structure.
    std::memcpy(&h, data, sizeof(h));
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != BI_RGB ||
        !ValidDepth(h.biBitCount) || h.biWidth > 65535 || std::abs(h.biHeight) > 65535) {
        return QImage();
    }
    int height = std::abs(h.biHeight);
    size_t colors = static_cast<size_t>(ColorCount(h));
    size_t offset = h.biSize + colors * sizeof(RGBQUAD);
    // Header, table and padded rows must all be present before any of them is read. A 2 x 2
    // picture at 24 bits needs 40 + 0 + 2 * 8 = 56 bytes.
    size_t need = offset + static_cast<size_t>(RowBytes(h.biWidth, h.biBitCount) * height);
    if (size < need) {
        return QImage();
    }
    std::vector<RGBQUAD> table(colors);
    if (colors) {
        std::memcpy(table.data(), data + h.biSize, colors * sizeof(RGBQUAD));
    }
    QImage img(h.biWidth, height, QImage::Format_RGB32);
    DecodeRows(data + offset, h.biWidth, height, h.biBitCount, table, h.biHeight > 0, 0, height, &img);
    return img;
}

// The counterpart of ImageFromPackedDib: header, colour table for depths up to 8, then rows
// bottom-up to match the positive biHeight. 3 x 2 pixels at 24 bits have rows of 12 bytes, so 24
// bytes follow the header.
std::vector<uint8_t> PackedDibFromImage(const QImage& image, int bits) {
    if (!ValidDepth(bits)) {
        bits = 32;
    }
    QImage img = image.convertToFormat(QImage::Format_RGB32);
    BITMAPINFOHEADER h;
    h.biWidth = img.width();
    h.biHeight = img.height();
    h.biBitCount = static_cast<WORD>(bits);
    h.biSizeImage = static_cast<DWORD>(RowBytes(img.width(), bits) * img.height());
    std::vector<RGBQUAD> colors = bits <= 8 ? DefaultColors(bits) : std::vector<RGBQUAD>();
    std::vector<uint8_t> out(sizeof(h) + colors.size() * sizeof(RGBQUAD) + h.biSizeImage);
    std::memcpy(out.data(), &h, sizeof(h));
    if (!colors.empty()) {
        std::memcpy(out.data() + sizeof(h), colors.data(), colors.size() * sizeof(RGBQUAD));
    }
    EncodeRows(img, bits, colors, true, 0, img.height(),
               out.data() + sizeof(h) + colors.size() * sizeof(RGBQUAD));
    return out;
}

} // namespace gdi

using namespace gdi;

// Answers -1 for a negative width, a depth outside 16 bits or a total above kMaxDibBytes. The
// height may be negative, as in top-down DIBs, and counts by its size.
int64_t DibPixelBytes(int64_t width, int64_t height, int64_t bits) {
    if (width < 0 || bits < 0 || bits > 0xFFFF || width > kMaxDibBytes)
        return -1;
    const int64_t row = RowBytes(width, bits);
    // Heights far below zero are set just past the limit instead of being negated, since the
    // lowest 64-bit value has no positive counterpart.
    const int64_t rows = height < -kMaxDibBytes ? kMaxDibBytes + 1 : height < 0 ? -height : height;
    // Dividing the limit avoids a product that could overflow; the row > 0 test also guards the
    // division.
    if (row > 0 && rows > kMaxDibBytes / row)
        return -1;
    return row * rows;
}

HDC CreateCompatibleDC(HDC) {
    // One 1 x 1 monochrome bitmap, made on first use and shared by every new memory context until
    // another is selected into it.
    static Bitmap* stock = [] {
        Bitmap* b = NewBitmap(1, 1, 1);
        b->stock = true;
        return b;
    }();
    auto dc = std::make_unique<DC>();
    dc->kind = DcKind::kMemory;
    HDC h = MakeDC(std::move(dc));
    DC* raw = ToDC(h);
    raw->bitmap = stock;
    stock->selected++; // counted like the context's stock pen and brush
    raw->canvas = &stock->canvas;
    raw->area = QRegion(stock->canvas.image.rect());
    return h;
}

BOOL DeleteDC(HDC hdc) {
    DC* dc = ToDC(hdc);
    // Only memory and printer contexts are ended here; any other kind is refused.
    if (dc == nullptr || (dc->kind != DcKind::kMemory && dc->kind != DcKind::kPrinter)) {
        return FALSE;
    }
    FreeDC(dc);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || !SizeOk(width, height)) {
        return nullptr;
    }
    // A memory context passes on the depth of its selected bitmap. A fresh one still holds the
    // monochrome stock bitmap, so a bitmap made from it has 1 bit; use the window's context to get
    // 32.
    int bits = dc->kind == DcKind::kMemory && dc->canvas ? dc->canvas->bits : 32;
    return Handle(NewBitmap(width, height, bits));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
    int depth = static_cast<int>(bits_per_pixel);
    if (width <= 0 || height <= 0 || !SizeOk(width, height) || planes != 1 || !ValidDepth(depth)) {
        return nullptr;
    }
    Bitmap* b = NewBitmap(width, height, depth);
    if (bits) {
        // Device-dependent rows: top-down, padded to 2 bytes.
        int stride = ((width * depth + 15) / 16) * 2;
        std::vector<RGBQUAD> colors = DefaultColors(depth);
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const uint8_t*>(bits) + static_cast<size_t>(y) * stride;
            auto* out = reinterpret_cast<QRgb*>(b->canvas.image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                out[x] = ReadPixel(row, x, depth, colors);
            }
        }
    }
    return Handle(b);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
    if (bits) {
        *bits = nullptr;
    }
    if (info == nullptr || usage != DIB_RGB_COLORS) {
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is refused before the std::abs calls, which could not represent its positive
    // value.
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biCompression != BI_RGB || !ValidDepth(h.biBitCount) ||
        !BytesOk(h.biWidth, std::abs(h.biHeight), h.biBitCount)) {
        return nullptr;
    }
    Bitmap* b = NewBitmap(h.biWidth, std::abs(h.biHeight), h.biBitCount);
    b->dib = true;
    b->header = h;
    // The stored header is the plain 40-byte form; the colours are kept apart in b->colors.
    b->header.biSize = 40;
    b->header.biSizeImage = static_cast<DWORD>(RowBytes(h.biWidth, h.biBitCount) * std::abs(h.biHeight));
    b->colors = ColorsOf(info);
    // The caller gets a pointer into this vector, so it must not be resized or reassigned while
    // the bitmap lives.
    b->bits.assign(b->header.biSizeImage, 0);
    // Needs header, colours and bytes in place. With a colour table, zero bytes mean entry 0,
    // which need not be black, so the image has to be decoded to agree with them.
    b->SyncFromBits();
    if (bits) {
        *bits = b->bits.data();
    }
    return Handle(b);
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    auto* b = As<Bitmap>(bitmap, Kind::kBitmap);
    if (ToDC(hdc) == nullptr || b == nullptr || info == nullptr || usage != DIB_RGB_COLORS) {
        return 0;
    }
    b->canvas.Flush();
    b->SyncFromBits();
    BITMAPINFOHEADER& h = info->bmiHeader;
    const QImage& img = b->canvas.image;
    // Worked out before biBitCount is filled in below, which would hide that the caller asked for
    // the header alone.
    bool header_only = bits == nullptr && h.biBitCount == 0;
    if (h.biBitCount == 0) {
        h.biBitCount = static_cast<WORD>(b->canvas.bits);
    }
    if (!ValidDepth(h.biBitCount)) {
        return 0;
    }
    // The sign of the incoming height chooses the row order; it must be read before biHeight is
    // overwritten.
    bool bottom_up = h.biHeight >= 0;
    h.biSize = 40;
    h.biWidth = img.width();
    h.biHeight = bottom_up ? img.height() : -img.height();
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(RowBytes(img.width(), h.biBitCount) * img.height());
    std::vector<RGBQUAD> colors = h.biBitCount <= 8 ? BitmapColors(*b) : std::vector<RGBQUAD>();
    if (h.biBitCount <= 8 && !header_only) {
        // biClrUsed is set to 0, meaning a full table, so all 2, 16 or 256 entries are written,
        // and the caller's structure must have room for them. A header-only query skips this.
        colors.resize(static_cast<size_t>(1) << h.biBitCount);
        std::memcpy(reinterpret_cast<uint8_t*>(info) + 40, colors.data(), colors.size() * sizeof(RGBQUAD));
        h.biClrUsed = 0;
    }
    if (bits == nullptr) {
        return img.height();
    }
    int n = std::min(static_cast<int>(lines), img.height() - static_cast<int>(start));
    if (n <= 0) {
        return 0;
    }
    EncodeRows(img, h.biBitCount, colors, bottom_up, static_cast<int>(start), n, static_cast<uint8_t*>(bits));
    return n;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    auto* b = As<Bitmap>(bitmap, Kind::kBitmap);
    if (b == nullptr || info == nullptr || bits == nullptr || usage != DIB_RGB_COLORS) {
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (!ValidDepth(h.biBitCount) || h.biCompression != BI_RGB || h.biWidth <= 0) {
        return 0;
    }
    b->canvas.Flush();
    // Brings in what the program wrote to a DIB section directly; otherwise the SyncToBits below
    // would overwrite it with older pixels in the rows not set here.
    b->SyncFromBits();
    int height = std::abs(h.biHeight);
    // Counted against the height in the header, not the bitmap's; DecodeRows drops rows that miss
    // the bitmap.
    int n = std::min(static_cast<int>(lines), height - static_cast<int>(start));
    if (n <= 0) {
        return 0;
    }
    DecodeRows(static_cast<const uint8_t*>(bits), h.biWidth, height, h.biBitCount, ColorsOf(info),
               h.biHeight > 0, static_cast<int>(start), n, &b->canvas.image);
    b->SyncToBits();
    return n;
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (ToDC(hdc) == nullptr || info == nullptr || bits == nullptr) {
        return 0;
    }
    const BITMAPINFOHEADER& hd = info->bmiHeader;
    int height = std::abs(hd.biHeight);
    // Unpacks the whole DIB into a temporary bitmap and leaves scaling and the raster operation to
    // StretchBlt.
    HBITMAP tmp = CreateCompatibleBitmap(hdc, hd.biWidth, height);
    SetDIBits(hdc, tmp, 0, static_cast<UINT>(height), bits, info, usage);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, tmp);
    // The source rectangle counts rows from the bottom of a bottom-up DIB.
    int top = hd.biHeight > 0 ? height - sy - sh : sy;
    StretchBlt(hdc, x, y, w, h, mem, sx, top, sw, sh, rop);
    // The old bitmap goes back first, so that the temporary one is no longer selected when it is
    // deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(tmp);
    return h;
}

} // namespace plat
