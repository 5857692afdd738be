#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cassert>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/kept_glyphs.h"

// Private to the drawing layer's own files: the objects behind the handles
// of gdi.h. Each handle is the address of one of these, checked against the
// set of live objects before use.
namespace plat::gdi {

struct Bitmap;
struct PrintJob;

// Pixels that contexts draw into: a window's backing store or a bitmap. At
// most one QPainter is open on them; the context that used it last has its
// state (clip, origin) applied, so consecutive calls of one context cost no
// state changes.
struct Canvas {
    QImage image;
    std::unique_ptr<QPainter> painter;
    const void* applied = nullptr; // the context whose state the painter holds
    int bits = 32;                 // the depth callers see (GetObject, GetDIBits)
    Bitmap* bitmap = nullptr;      // the bitmap these pixels belong to, if any
    uint64_t font_serial = 0;      // the font the painter holds (Font::serial), 0: unknown
    // The pen text was last drawn with and its colour: set again, a pen
    // sharing its data is found equal to the painter's at once.
    QPen text_pen;
    COLORREF text_pen_color = 0;
    bool text_pen_made = false;
    // The clip that the applied context set on the painter, in device
    // pixels: its bounds, and whether those bounds are the whole clip.
    QRect clip_bounds;
    bool clip_is_rect = false;
    // The painter's clip is the applied context's narrowed to the rectangle
    // of a text (NarrowClip): that context's next call widens it again.
    bool clip_narrowed = false;
    // A window's backing store: what is drawn here is shown, and drawn
    // holds the pixels drawn since the window was last told to show them
    // (MarkDirty), in canvas pixels. Other canvases count nothing.
    bool window = false;
    QRect drawn;
    // A printer's page instead of an image: the print job opens and closes the
    // painter (for the document, not per call), and Flush leaves it open.
    PrintJob* print = nullptr;
    // A printer's document only: the texts it drew again, made on first use
    // and kept from StartDoc to its end, by the font's serial.
    std::unique_ptr<KeptGlyphs> kept_glyphs;
    std::string kept_text; // the bytes of the text looked up there, kept for their room
    // Closes the painter (before the image is read as a whole, resized or
    // copied into itself); a DIB section's rows then get the pixels drawn.
    void Flush();
};

enum class Kind : uint8_t {
    kPen = 1,
    kBrush = 2,
    kDC = 3,
    kPalette = 5,
    kFont = 6,
    kBitmap = 7,
    kRegion = 8
};

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int selected = 0; // contexts that hold it
};

struct Pen : Object {
    Pen() : Object(Kind::kPen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush : Object {
    Brush() : Object(Kind::kBrush) {}
    UINT style = BS_SOLID;
    int hatch = 0;
    COLORREF color = 0;
    QImage pattern;    // 8 x 8: hatch mask (Mono) or the pattern bitmap's copy
    bool mono = false; // the pattern takes the text and back colours
    COLORREF sys = 0;  // for system colour brushes
};

struct Font : Object {
    Font() : Object(Kind::kFont) {}
    LOGFONT lf;
    uint64_t serial = 0; // unique for the run: painters remember fonts by it
    QFont qfont;
    std::unique_ptr<QFontMetrics> metrics;
    TEXTMETRIC tm;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::kBitmap) { canvas.bitmap = this; }
    Canvas canvas;
    bool dib = false;          // a DIB section: bits is the caller's view of the pixels
    std::vector<uint8_t> bits; // the DIB section's packed rows, kept in step with the canvas
    BITMAPINFOHEADER header;   // the DIB section's format
    std::vector<RGBQUAD> colors;
    // The DIB section's rows are the truth while the caller may write them;
    // they are read back into the canvas before drawing from or into it.
    void SyncFromBits();
    void SyncToBits();
};

struct Region : Object {
    Region() : Object(Kind::kRegion) {}
    QRegion region;
};

struct Palette : Object {
    Palette() : Object(Kind::kPalette) {}
    std::vector<PALETTEENTRY> entries;
};

enum class DcKind : uint8_t { kClient, kWindow, kMemory, kScreen, kPrinter };

// Adds the pixels of r within bounds to drawn. An r given with its corners
// swapped stands for the pixels between them, as QRect's own operators take
// it; these are inline, where QRect's intersection and union are calls into
// the library, and most drawing calls make one of each.
inline void AddDrawn(QRect& drawn, const QRect& r, const QRect& bounds) {
    int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    if (rt < l - 1) {
        std::swap(l, rt);
        ++l;
        --rt;
    }
    if (b < t - 1) {
        std::swap(t, b);
        ++t;
        --b;
    }
    l = std::max(l, bounds.left());
    t = std::max(t, bounds.top());
    rt = std::min(rt, bounds.right());
    b = std::min(b, bounds.bottom());
    if (l > rt || t > b) {
        return;
    }
    if (drawn.isEmpty()) {
        drawn.setCoords(l, t, rt, b);
    } else {
        drawn.setCoords(std::min(l, drawn.left()), std::min(t, drawn.top()), std::max(rt, drawn.right()),
                        std::max(b, drawn.bottom()));
    }
}

// One device context.
struct DC {
    DcKind kind = DcKind::kMemory;
    HWND hwnd = nullptr;
    Canvas* canvas = nullptr; // null: draws nothing (the screen, a window without pixels)
    QPoint device_origin;     // where logical (0, 0) lies in the canvas, before the origins
    QRegion area;             // where the context may draw at all, device coordinates
    QRegion clip;             // its own clip, device coordinates (valid when has_clip)
    bool has_clip = false;
    POINT viewport_org; // SetViewportOrgEx
    POINT window_org;   // SetWindowOrgEx
    POINT pos;          // MoveToEx / LineTo
    POINT brush_org;
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr;  // memory contexts
    PrintJob* print = nullptr; // printer contexts: the job they own
    Palette* palette = nullptr;
    int rop2 = R2_COPYPEN;
    int bk_mode = OPAQUE;
    COLORREF bk_color = 0xFFFFFF;
    COLORREF text_color = 0;
    UINT text_align = 0;
    int stretch_mode = BLACKONWHITE;
    // Each drawing call counts what it may change in the window's pixels
    // (Canvas::drawn). False for other pixels, and for a paint's context,
    // whose whole area counts as drawn from its start: a paint draws within
    // its rectangle, which counting call by call would narrow little.
    bool counts_calls = false;
    struct Saved;
    std::vector<std::shared_ptr<Saved>> saved;

    // Logical (0, 0) in device pixels.
    QPoint Offset() const {
        return device_origin + QPoint(viewport_org.x - window_org.x, viewport_org.y - window_org.y);
    }
    // The painter with this context's clip and origin, or null when the
    // context has no pixels or nothing of it is visible. The call that asks
    // for it may change any pixel within the context's clip: all of them are
    // counted as drawn.
    QPainter* Painter() {
        QPainter* p = OpenPainter();
        if (p && CountsDrawn()) {
            AddDrawn(canvas->drawn, canvas->clip_bounds, canvas->clip_bounds);
        }
        return p;
    }
    // The same painter for a call that changes no pixel outside the logical
    // rectangle extent: only those within the clip are counted as drawn.
    QPainter* Painter(const QRect& extent) {
        QPainter* p = OpenPainter();
        if (p) {
            Drawn(extent);
        }
        return p;
    }
    // Whether a call's pixels are still to be counted: the context counts
    // calls and not all of its clip is counted as drawn already (a list
    // painted through one context, from the second page on).
    // REQUIRES: Painter answered a painter and the context has not changed since.
    bool CountsDrawn() const {
        assert(canvas && canvas->applied == this);
        if (!counts_calls) {
            return false;
        }
        const QRect& d = canvas->drawn;
        const QRect& c = canvas->clip_bounds;
        return d.left() > c.left() || d.top() > c.top() || d.right() < c.right() || d.bottom() < c.bottom();
    }
    // Counts the pixels of the logical rectangle r within the clip as drawn.
    // REQUIRES: Painter answered a painter and the context has not changed since.
    void Drawn(const QRect& r) {
        if (CountsDrawn()) {
            AddDrawn(canvas->drawn, r.translated(Offset()), canvas->clip_bounds);
        }
    }
    // Painter without counting anything as drawn.
    QPainter* OpenPainter();
    // Narrows the clip of the painter that Painter() answered to the
    // logical rectangle r within the context's own, until the context's
    // next call; false when nothing of r is visible (nothing need be drawn).
    [[nodiscard]] bool NarrowClip(QPainter* p, const QRect& r);
    void Invalidate() {
        if (canvas && canvas->applied == this) {
            canvas->applied = nullptr;
        }
    }
};

// Handles.
DC* ToDC(HDC hdc);
Object* ToObject(HGDIOBJ h);
template <class T> T* As(HGDIOBJ h, Kind k) {
    Object* o = ToObject(h);
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
HDC MakeDC(std::unique_ptr<DC> dc);
// Contexts on these pixels draw nothing from now on (their window is gone).
void DetachCanvas(const Canvas* canvas);
void FreeDC(DC* dc);
template <class T> T* Register(std::unique_ptr<T> o);

QColor ToQColor(COLORREF c);
COLORREF FromQRgb(QRgb c);
// The QPainter composition of a pen raster operation.
QPainter::CompositionMode PenMode(int rop2);
// The brush that fills with this object in this context, brush origin set.
QBrush MakeQBrush(const DC& dc, const Brush& b);
void SetDefaultFont(DC& dc);
Font* StockFont(int index);
const Font& CurrentFont(const DC& dc);
QString ToQString(const char* text, int count);

// Bitmaps and packed DIBs (dib.cpp).
HBITMAP BitmapFromImage(const QImage& image, int bits);
QImage ImageOfBitmap(HBITMAP bitmap);
int DepthOfBitmap(HBITMAP bitmap);
// A packed DIB (header, colour table, rows) to pixels; null for a DIB this
// layer cannot read (compressed, bad sizes).
QImage ImageFromPackedDib(const uint8_t* data, size_t size);
std::vector<uint8_t> PackedDibFromImage(const QImage& image, int bits);

// Printer contexts (printer.cpp): the capability answers of a printer
// context, and the release of its job when the context is deleted.
int PrinterDeviceCaps(const PrintJob& job, int index);
void FreePrintJob(PrintJob* job);
// The families a printer offers of its own, null when it draws with the
// system's fonts.
const std::vector<std::string>* PrinterFonts(const PrintJob& job);

// Backing stores (paint.cpp).
Canvas* BackingOf(HWND hwnd, bool create);
void ForgetBacking(HWND hwnd);
// After drawing into a window's backing store: shows it.
void MarkDirty(HWND hwnd);

} // namespace plat::gdi
