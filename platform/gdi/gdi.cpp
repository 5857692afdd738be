/*
 * Implements Windows GDI device contexts, drawing objects, regions and system colours on top of
 * Qt. Handles are the addresses of heap objects kept in two live sets, and an entry point turns
 * its handle back into a pointer through ToDC, ToObject or As, so an unknown handle gives the
 * call's failure value. Contexts count what they select, and DeleteObject refuses an object whose
 * count is not zero. Drawing goes through DC::OpenPainter, which keeps one QPainter open per
 * canvas and sets the clip and origin again only when another context used it last or the context
 * was invalidated. A change of clip, origin or bitmap must therefore call Invalidate, and code
 * that reads a whole image must call Canvas::Flush first.
 */
#include <cassert>
#include <cstring>
#include <unordered_set>

#include "platform/gdi/gdi_private.h"
#include "platform/window/window.h"

namespace plat {
namespace gdi {
namespace {

// The handles that are live, with the one found last: a drawing call asks
// after the same context and font again and again.
class LiveSet {
public:
    // Callers must rule out null first: while last_ is null, a null p equals it and would be
    // reported as live.
    bool Has(const void* p) {
        if (p == last_) {
            return true;
        }
        // A miss leaves last_ as it was, so a stale handle cannot push out the one in use.
        if (set_.count(p) == 0) {
            return false;
        }
        last_ = p;
        return true;
    }
    // Answers false when the pointer was in the set already, which Register asserts against.
    bool Insert(const void* p) { return set_.insert(p).second; }
    // Has trusts last_ without a lookup, so a pointer leaving the set has to leave last_ too, or a
    // freed handle would still pass as live.
    void Erase(const void* p) {
        if (p == last_) {
            last_ = nullptr;
        }
        set_.erase(p);
    }
    const std::unordered_set<const void*>& All() const { return set_; }

private:
    std::unordered_set<const void*> set_;
    const void* last_ = nullptr; // in set_, or null
};

// Live objects and live contexts, apart: a handle of one kind is never
// taken for the other.
LiveSet& Live() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* live = new LiveSet;
    return *live;
}

LiveSet& LiveDCs() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* live = new LiveSet;
    return *live;
}

} // namespace

// The null test comes before the lookup because LiveSet::Has can answer true for null. The handle
// is compared by address alone and nothing is read through it until it is known to be live.
DC* ToDC(HDC hdc) {
    return hdc != nullptr && LiveDCs().Has(hdc) ? reinterpret_cast<DC*>(hdc) : nullptr;
}

// The cast goes from an untyped pointer straight to Object*, so the set must hold addresses of the
// Object part; Register converts before it inserts for that reason.
Object* ToObject(HGDIOBJ h) {
    return h != nullptr && Live().Has(h) ? static_cast<Object*>(h) : nullptr;
}

// Takes ownership of the context, which from here on lives until FreeDC. The counts taken on the
// pen, brush and font are the ones FreeDC gives back.
HDC MakeDC(std::unique_ptr<DC> dc) {
    DC* raw = dc.release();
    // The context is live before the default font is set, so code that looks it up by handle can
    // find it.
    LiveDCs().Insert(raw);
    SetDefaultFont(*raw);
    raw->pen = static_cast<Pen*>(GetStockObject(BLACK_PEN));
    raw->brush = static_cast<Brush*>(GetStockObject(WHITE_BRUSH));
    raw->pen->selected++;
    raw->brush->selected++;
    if (raw->font) {
        raw->font->selected++;
    }
    return reinterpret_cast<HDC>(raw);
}

// Undoes MakeDC in order: the canvas is finished first, as it may go away with the print job; then
// the selection counts are released, and the handle leaves the live set before the memory is
// freed.
void FreeDC(DC* dc) {
    if (Canvas* c = dc->canvas) {
        // For a page, Flush leaves the painter open and only clears the applied context.
        if (c->bitmap || c->print) {
            c->Flush(); // a bitmap's rows get the pixels drawn
        } else if (c->applied == dc) {
            // A window's pixels keep their painter for the next context:
            // the paint of a window is many short-lived contexts, and
            // opening a painter costs more than most of their calls. Each
            // reader of the whole image closes it first (Canvas::Flush).
            c->applied = nullptr;
        }
    }
    if (dc->print) {
        // The canvas pointer is dropped together with the job, so nothing below can reach a page
        // that is gone.
        FreePrintJob(dc->print);
        dc->print = nullptr;
        dc->canvas = nullptr;
    }
    // Slots may be null, such as the bitmap of a window's context, and are skipped. The palette is
    // not in this list because SelectPalette takes no count.
    for (Object* o : {static_cast<Object*>(dc->pen), static_cast<Object*>(dc->brush),
                      static_cast<Object*>(dc->font), static_cast<Object*>(dc->bitmap)}) {
        if (o) {
            assert(o->selected > 0); // each context holds one count of what it selects
            o->selected--;
        }
    }
    LiveDCs().Erase(dc);
    delete dc;
}

// Hands ownership to the live set: the object stays until DeleteObject deletes it. A stock object
// is never deleted, since DeleteObject returns before that point.
template <class T> T* Register(std::unique_ptr<T> o) {
    T* raw = o.release();
    // A duplicate address would mean that an object was deleted without being erased from the set.
    const bool fresh = Live().Insert(static_cast<Object*>(raw));
    assert(fresh);
    (void)fresh;
    return raw;
}
// The template's body is in this source file, so each type that other files register needs its
// instantiation here.
template Pen* Register(std::unique_ptr<Pen>);
template Brush* Register(std::unique_ptr<Brush>);
template Font* Register(std::unique_ptr<Font>);
template Bitmap* Register(std::unique_ptr<Bitmap>);
template Region* Register(std::unique_ptr<Region>);
template Palette* Register(std::unique_ptr<Palette>);

// Ends painting so that the image can be read or replaced as a whole. For a bitmap the drawn
// pixels are also copied to its bits. With no painter open there is nothing to copy, and only the
// applied context is forgotten.
void Canvas::Flush() {
    if (painter && !print) {
        // The painter ends before the copy, since QPainter may hold back drawing until end().
        painter->end();
        painter.reset();
        if (bitmap) {
            bitmap->SyncToBits();
        }
    }
    // Cleared for a page as well, although its painter stays open: the next OpenPainter then sets
    // clip and origin afresh.
    applied = nullptr;
}

// To be called before a canvas is destroyed. Contexts are not listed in their canvas, so all live
// ones are searched; the loop changes fields of the contexts but not the set, which keeps the
// iteration valid.
void DetachCanvas(const Canvas* canvas) {
    for (const void* p : LiveDCs().All()) {
        DC* dc = static_cast<DC*>(const_cast<void*>(p));
        if (dc->canvas == canvas) {
            dc->canvas = nullptr; // the context outlives its pixels: it draws nothing now
        }
    }
}

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The alpha byte is dropped, as a COLORREF has only red, green and blue.
COLORREF FromQRgb(QRgb c) {
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// Maps the three raster operations that read the destination. Any other value, R2_COPYPEN among
// them, simply overwrites with the pen's colour.
QPainter::CompositionMode PenMode(int rop2) {
    switch (rop2) {
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    default:
        return QPainter::CompositionMode_Source;
    }
}

namespace {

// Gives the painter back the applied context's clip, one rectangle, after
// NarrowClip. A clip holding the whole image clips nothing: turning
// clipping off costs the painter far less than setting a clip.
void WidenClip(QPainter* p, Canvas& c, const QPoint& origin) {
    // With a clip of several rectangles, clip_bounds would be larger than the clip and setting it
    // would let drawing out; NarrowClip sets clip_narrowed only in the one-rectangle case.
    assert(c.clip_is_rect);
    if (c.clip_bounds.contains(c.image.rect())) {
        p->setClipping(false);
    } else {
        // clip_bounds is in device coordinates, while the painter takes clips in those of its
        // transform, hence the shift back by the origin.
        p->setClipRect(c.clip_bounds.translated(-origin), Qt::ReplaceClip);
    }
    c.clip_narrowed = false;
}

} // namespace

// Answers a painter whose clip and origin are this context's, or null when nothing can be drawn.
// When this context was also the last to use the canvas, the only work left is to undo a
// NarrowClip.
QPainter* DC::OpenPainter() {
    if (canvas && canvas->print) {
        // A page takes no raster operation that reads what lies below.
        if (!canvas->painter || rop2 == R2_XORPEN || rop2 == R2_NOTXORPEN || rop2 == R2_NOT) {
            return nullptr;
        }
    } else if (canvas == nullptr || canvas->image.isNull()) {
        return nullptr;
    }
    // Only done while no painter is open: it brings in pixels written straight to the bits since
    // the last Flush. With a painter open, the image holds newer drawing that this copy could
    // overwrite.
    if (bitmap && !canvas->painter) {
        bitmap->SyncFromBits();
    }
    if (!canvas->painter) {
        canvas->painter = std::make_unique<QPainter>(&canvas->image);
        // A new painter starts without clip or transform, so whatever was recorded for the old one
        // is cleared, and the block below runs even for the same context.
        canvas->applied = nullptr;
        canvas->font_serial = 0;
    }
    QPainter* p = canvas->painter.get();
    if (canvas->applied != this) {
        // Both regions are in device coordinates. The area limits the result even if the context's
        // own clip reaches beyond it.
        const QRegion visible = has_clip ? area.intersected(clip) : area;
        const QPoint o = Offset();
        const QTransform origin = QTransform::fromTranslate(o.x(), o.y());
        if (p->transform() == origin) {
            // The clip goes in the coordinates of the origin in force: a page
            // records every change of its transform as a graphics state of
            // its own, so an unchanged origin is left as it is.
            p->setClipRegion(visible.translated(-o));
        } else {
            // QPainter reads a clip in the coordinates of the transform in force. The region is in
            // device units, so the transform is reset first and the origin set only afterwards;
            // the other order would shift the clip by the origin.
            p->resetTransform();
            p->setClipRegion(visible);
            p->setTransform(origin);
        }
        canvas->clip_bounds = visible.boundingRect();
        // An empty region has no rectangles and also counts as a rectangle, with empty bounds;
        // NarrowClip then answers false for whatever it is given.
        canvas->clip_is_rect = visible.rectCount() <= 1;
        canvas->clip_narrowed = false;
        canvas->applied = this;
    } else if (canvas->clip_narrowed) {
        WidenClip(p, *canvas, Offset());
    }
    return p;
}

// Limits drawing to r, in logical coordinates, for one call; OpenPainter restores the clip at the
// next. False means that nothing would be visible, and the painter's clip is then left unchanged.
bool DC::NarrowClip(QPainter* p, const QRect& r) {
    assert(canvas && canvas->applied == this); // p is the painter Painter() answered
    if (canvas->print || !canvas->clip_is_rect) {
        // A page records each clip it is given, and a clip of several
        // rectangles has no rectangle to narrow to: the painter
        // intersects, and the context's clip is set again at its next call.
        p->setClipRect(r, Qt::IntersectClip);
        Invalidate();
        return true;
    }
    // One rectangle within another: replacing the clip by their
    // intersection is the painter's intersection, without the region work
    // of setting the context's clip again afterwards.
    const QPoint o = Offset();
    // With an offset of (10, 20), a 50 by 50 rectangle at (0, 0) covers x 10 to 59 and y 20 to 69
    // of the device. Clip bounds of 40 by 40 at the device's corner leave x 10 to 39 and y 20 to
    // 39, which goes back to the painter as 30 by 20 at (0, 0).
    const QRect narrowed = r.translated(o).intersected(canvas->clip_bounds);
    if (narrowed.isEmpty()) {
        return false;
    }
    p->setClipRect(narrowed.translated(-o), Qt::ReplaceClip);
    canvas->clip_narrowed = true;
    return true;
}

} // namespace gdi

using namespace gdi;

namespace {

// Indexed by the stock object's number. Slots that Stock does not fill stay null, and
// GetStockObject returns that null.
struct StockTable {
    HGDIOBJ objects[20] = {};
};

// The stock flag makes DeleteObject report success and leave the brush alone, so a cached pointer
// to it stays valid.
HGDIOBJ MakeStockBrush(COLORREF c, UINT style) {
    auto b = std::make_unique<Brush>();
    b->style = style;
    b->color = c;
    b->stock = true;
    return Register(std::move(b));
}

HGDIOBJ MakeStockPen(COLORREF c, int style) {
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->color = c;
    p->stock = true;
    return Register(std::move(p));
}

// The whole table is built on the first call and kept. The greys have three equal bytes, so the
// byte order of COLORREF plays no part here.
StockTable& Stock() {
    static StockTable t = [] {
        StockTable s;
        s.objects[WHITE_BRUSH] = MakeStockBrush(0xFFFFFF, BS_SOLID);
        s.objects[LTGRAY_BRUSH] = MakeStockBrush(0xC0C0C0, BS_SOLID);
        s.objects[GRAY_BRUSH] = MakeStockBrush(0x808080, BS_SOLID);
        s.objects[DKGRAY_BRUSH] = MakeStockBrush(0x404040, BS_SOLID);
        s.objects[BLACK_BRUSH] = MakeStockBrush(0, BS_SOLID);
        s.objects[NULL_BRUSH] = MakeStockBrush(0, BS_NULL);
        s.objects[WHITE_PEN] = MakeStockPen(0xFFFFFF, PS_SOLID);
        s.objects[BLACK_PEN] = MakeStockPen(0, PS_SOLID);
        s.objects[NULL_PEN] = MakeStockPen(0, PS_NULL);
        return s;
    }();
    return t;
}

// The intersection of a context's drawing area and its own clip, in device
// coordinates.
QRegion Visible(const DC& dc) {
    return dc.has_clip ? dc.area.intersected(dc.clip) : dc.area;
}

int RegionKind(const QRegion& r) {
    if (r.isEmpty()) {
        return NULLREGION;
    }
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// A RECT leaves out its right and bottom edges, while the corners of a QRect are both inside it.
// Left 0 and right 10 become x 0 to 9, which is 10 wide. Callers check for empty rectangles
// beforehand.
QRect ToQRect(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// The reverse of ToQRect: QRect's right() is the last column inside, so x 0 to 9 gives a right
// edge of 10.
RECT ToRECT(const QRect& q) {
    return RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
}

} // namespace

// Fonts are kept elsewhere and are tested first, because their numbers lie within the table's
// range as well.
HGDIOBJ GetStockObject(int index) {
    if (index >= ANSI_FIXED_FONT && index <= DEFAULT_GUI_FONT) {
        return StockFont(index);
    }
    if (index < 0 || index >= 20) {
        return nullptr;
    }
    return Stock().objects[index];
}

// Contexts and objects are in separate sets, so both are asked. The values of Kind are returned as
// they are and so have to equal the OBJ_ constants.
DWORD GetObjectType(HGDIOBJ object) {
    if (DC* dc = ToDC(static_cast<HDC>(object))) {
        return dc->kind == DcKind::kMemory ? OBJ_MEMDC : OBJ_DC;
    }
    Object* o = ToObject(object);
    return o ? static_cast<DWORD>(o->kind) : 0;
}

// Puts an object in the slot for its kind and returns the former one. Pens, brushes and fonts
// share the counting at the end; regions and bitmaps return from within the switch.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DC* dc = ToDC(hdc);
    Object* o = ToObject(object);
    if (dc == nullptr || o == nullptr) {
        return nullptr;
    }
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case Kind::kPen:
        old = dc->pen;
        dc->pen = static_cast<Pen*>(o);
        break;
    case Kind::kBrush:
        old = dc->brush;
        dc->brush = static_cast<Brush*>(o);
        break;
    case Kind::kFont:
        old = dc->font;
        dc->font = static_cast<Font*>(o);
        break;
    case Kind::kRegion:
        // A region is copied into the clip, not held, so it takes no count and can be deleted at
        // once. The result is the region's kind, or ERROR, carried in the handle's type.
        return reinterpret_cast<HGDIOBJ>(
            static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    case Kind::kBitmap: {
        if (dc->kind != DcKind::kMemory) {
            return nullptr;
        }
        auto* bm = static_cast<Bitmap*>(o);
        // A second context would draw through the same canvas with another area and clip.
        // Selecting the bitmap again into the context that holds it is allowed.
        if (bm->selected > 0 && !bm->stock && bm != dc->bitmap) {
            return nullptr; // a bitmap is in one memory context at a time
        }
        if (dc->canvas) {
            // Finishes the old bitmap while it is still attached, so that its bits hold what was
            // drawn before it is handed back.
            dc->canvas->Flush();
        }
        old = dc->bitmap;
        if (dc->bitmap) {
            assert(dc->bitmap->selected > 0);
            dc->bitmap->selected--;
        }
        dc->bitmap = bm;
        bm->selected++;
        dc->canvas = &bm->canvas;
        // Area and clip described the old bitmap. The new one starts with its full image visible
        // and no clip, and Invalidate makes OpenPainter apply that.
        dc->area = QRegion(bm->canvas.image.rect());
        dc->has_clip = false;
        dc->Invalidate();
        return old;
    }
    default:
        return nullptr;
    }
    // Releasing the old object before counting the new one keeps the count right when both are the
    // same: it goes from 1 to 0 and back to 1.
    if (old) {
        assert(static_cast<Object*>(old)->selected > 0);
        static_cast<Object*>(old)->selected--;
    }
    o->selected++;
    return old;
}

BOOL DeleteObject(HGDIOBJ object) {
    Object* o = ToObject(object);
    if (o == nullptr) {
        return FALSE;
    }
    // Reports success without freeing anything, so callers may delete whatever brush or pen they
    // were given, including those from GetSysColorBrush.
    if (o->stock) {
        return TRUE;
    }
    if (o->selected > 0) {
        return FALSE;
    }
    if (o->kind == Kind::kBitmap) {
        // A window of use may have left a painter open on the image; it has to end before the
        // image under it is destroyed.
        static_cast<Bitmap*>(o)->canvas.Flush();
    }
    // Erased first, while the address is still valid, so the handle is refused from now on.
    Live().Erase(o);
    delete o;
    return TRUE;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return nullptr;
    }
    switch (type) {
    case OBJ_PEN:
        return dc->pen;
    case OBJ_BRUSH:
        return dc->brush;
    case OBJ_FONT:
        return dc->font;
    case OBJ_BITMAP:
        return dc->bitmap;
    case OBJ_PAL:
        return dc->palette;
    default:
        return nullptr;
    }
}

// Returns the number of bytes for the object's description. A null out only asks for that size; a
// buffer that is too small gets nothing and yields 0.
int GetObject(HGDIOBJ object, int size, void* out) {
    Object* o = ToObject(object);
    if (o == nullptr) {
        return 0;
    }
    auto copy = [&](const auto& value) {
        int n = static_cast<int>(sizeof(value));
        if (out == nullptr) {
            return n;
        }
        if (size < n) {
            return 0;
        }
        std::memcpy(out, &value, sizeof(value));
        return n;
    };
    switch (o->kind) {
    case Kind::kPen: {
        auto* p = static_cast<Pen*>(o);
        // LOGPEN keeps the width in the x of a point; y is not used and is set to 0.
        return copy(LOGPEN{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color});
    }
    case Kind::kBrush: {
        auto* b = static_cast<Brush*>(o);
        return copy(LOGBRUSH{b->style, b->color, static_cast<uintptr_t>(b->hatch)});
    }
    case Kind::kFont:
        return copy(static_cast<Font*>(o)->lf);
    case Kind::kBitmap: {
        auto* b = static_cast<Bitmap*>(o);
        BITMAP bm;
        bm.bmWidth = b->canvas.image.width();
        bm.bmHeight = b->canvas.image.height();
        bm.bmBitsPixel = static_cast<WORD>(b->canvas.bits);
        bm.bmWidthBytes = ((bm.bmWidth * bm.bmBitsPixel + 15) / 16) * 2;
        bm.bmBits = b->dib ? b->bits.data() : nullptr;
        return copy(bm);
    }
    case Kind::kPalette: {
        // For a palette the description is just its number of entries, as a WORD; the colours come
        // from GetPaletteEntries.
        auto n = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
        return copy(n);
    }
    default:
        return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto p = std::make_unique<Pen>();
    p->style = style;
    // Width 0 means a pen one pixel wide, so it is stored as 1, and so is a negative width.
    p->width = std::max(width, 1);
    // The top byte of a COLORREF is not part of the colour and is masked off here and in the brush
    // functions.
    p->color = color & 0xFFFFFF;
    return reinterpret_cast<HPEN>(static_cast<Object*>(Register(std::move(p))));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_unique<Brush>();
    b->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(static_cast<Object*>(Register(std::move(b))));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        return nullptr;
    }
    auto b = std::make_unique<Brush>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(static_cast<Object*>(Register(std::move(b))));
}

// The brush takes its own copy of the pixels, so the bitmap can be changed or deleted afterwards
// without affecting it.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto* bm = As<Bitmap>(bitmap, Kind::kBitmap);
    if (bm == nullptr || bm->canvas.image.isNull()) {
        return nullptr;
    }
    // Flush sends finished drawing to the bits, and the sync then reads the bits back, so the copy
    // holds both what was drawn and what the program wrote there itself.
    bm->canvas.Flush();
    if (!bm->canvas.painter) {
        bm->SyncFromBits();
    }
    auto b = std::make_unique<Brush>();
    b->style = BS_PATTERN;
    b->pattern = bm->canvas.image.copy();
    b->mono = bm->canvas.bits == 1;
    return reinterpret_cast<HBRUSH>(static_cast<Object*>(Register(std::move(b))));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (lb == nullptr) {
        return nullptr;
    }
    switch (lb->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    case BS_NULL: {
        auto b = std::make_unique<Brush>();
        b->style = BS_NULL;
        return reinterpret_cast<HBRUSH>(static_cast<Object*>(Register(std::move(b))));
    }
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
        // For a pattern, lbHatch holds a bitmap handle. CreatePatternBrush checks it, so a wrong
        // value gives null.
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default:
        return nullptr;
    }
}

// An empty or reversed rectangle still yields a valid handle, to an empty region, which callers
// can use as the destination of CombineRgn.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_unique<Region>();
    if (right > left && bottom > top) {
        r->region = QRegion(ToQRect(left, top, right, bottom));
    }
    return reinterpret_cast<HRGN>(static_cast<Object*>(Register(std::move(r))));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    auto r = std::make_unique<Region>();
    if (right > left && bottom > top) {
        r->region = QRegion(ToQRect(left, top, right, bottom), QRegion::Ellipse);
    }
    return reinterpret_cast<HRGN>(static_cast<Object*>(Register(std::move(r))));
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (lp == nullptr || lp->palVersion != 0x300) {
        return nullptr;
    }
    auto p = std::make_unique<Palette>();
    // palPalEntry is the start of an array that runs on past the structure; the caller must supply
    // palNumEntries entries.
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return reinterpret_cast<HPALETTE>(static_cast<Object*>(Register(std::move(p))));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    auto* p = As<Palette>(palette, Kind::kPalette);
    if (p == nullptr) {
        return 0;
    }
    if (out == nullptr) {
        return static_cast<UINT>(p->entries.size());
    }
    UINT n = 0;
    // Stops at the end of the palette or of the request, whichever comes first: with 5 entries,
    // start 3 and count 4 copies entries 3 and 4 and returns 2. A start beyond the end returns 0.
    for (UINT i = start; i < p->entries.size() && n < count; ++i, ++n) {
        out[n] = p->entries[i];
    }
    return n;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    DC* dc = ToDC(hdc);
    auto* p = As<Palette>(palette, Kind::kPalette);
    if (dc == nullptr || p == nullptr) {
        return nullptr;
    }
    Palette* old = dc->palette;
    dc->palette = p;
    return reinterpret_cast<HPALETTE>(static_cast<Object*>(old));
}

UINT RealizePalette(HDC hdc) {
    // Every context is true-colour: a palette changes no pixel.
    return ToDC(hdc) ? 0 : static_cast<UINT>(-1);
}

// Attributes.

#define PLAT_DC_SETTER(Name, Type, field, fail)                                                              \
    Type Name(HDC hdc, Type value) {                                                                         \
        DC* dc = ToDC(hdc);                                                                                  \
        if (dc == nullptr) {                                                                                 \
            return fail;                                                                                     \
        }                                                                                                    \
        Type old = dc->field;                                                                                \
        dc->field = value;                                                                                   \
        return old;                                                                                          \
    }

// Each setter returns the former value, or its last argument for an unknown context, and stores
// the new value unchecked. None needs Invalidate: these fields are not part of the clip and origin
// that OpenPainter keeps applied.
PLAT_DC_SETTER(SetROP2, int, rop2, 0)
PLAT_DC_SETTER(SetBkColor, COLORREF, bk_color, CLR_INVALID)
PLAT_DC_SETTER(SetTextColor, COLORREF, text_color, CLR_INVALID)
PLAT_DC_SETTER(SetTextAlign, UINT, text_align, 0xFFFFFFFF)
PLAT_DC_SETTER(SetStretchBltMode, int, stretch_mode, 0)
#undef PLAT_DC_SETTER

int SetBkMode(HDC hdc, int mode) {
    DC* dc = ToDC(hdc);
    // 0 serves as the failure value; a mode other than the two known ones leaves the context
    // unchanged.
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) {
        return 0;
    }
    int old = dc->bk_mode;
    dc->bk_mode = mode;
    return old;
}

int GetROP2(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->rop2 : 0;
}
int GetBkMode(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->bk_mode : 0;
}
COLORREF GetBkColor(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->bk_color : CLR_INVALID;
}
COLORREF GetTextColor(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->text_color : CLR_INVALID;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    if (old) {
        *old = dc->brush_org;
    }
    dc->brush_org = POINT{x, y};
    return TRUE;
}

int SetMapMode(HDC hdc, int mode) {
    // Only MM_TEXT is supported, where one logical unit is one pixel, so converting coordinates is
    // a plain shift by Offset.
    return ToDC(hdc) && mode == MM_TEXT ? MM_TEXT : 0;
}
int GetMapMode(HDC hdc) {
    return ToDC(hdc) ? MM_TEXT : 0;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    if (old) {
        *old = dc->viewport_org;
    }
    dc->viewport_org = POINT{x, y};
    // The painter's transform and clip were set for the old origin, and OpenPainter would keep
    // them while this context is the applied one.
    dc->Invalidate();
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    if (old) {
        *old = dc->window_org;
    }
    dc->window_org = POINT{x, y};
    dc->Invalidate();
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* out) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || out == nullptr) {
        return FALSE;
    }
    *out = dc->viewport_org;
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return 0;
    }
    // A page answers with the printer's measures, so this comes before the fixed screen values
    // below.
    if (dc->print) {
        return PrinterDeviceCaps(*dc->print, index);
    }
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case BITSPIXEL:
        return dc->canvas ? dc->canvas->bits : 32;
    case PLANES:
        return 1;
    case HORZRES:
        // A context with pixels reports the size of its image; one without falls back to the size
        // of the screen.
        return dc->canvas ? dc->canvas->image.width() : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
        return dc->canvas ? dc->canvas->image.height() : GetSystemMetrics(SM_CYSCREEN);
    default:
        return 0;
    }
}

// What SaveDC keeps. SaveDC fills it by position, so the order of fields here must match the list
// there: neighbours of the same type, such as the four points, would swap without a compile error.
struct DC::Saved {
    QRegion clip;
    bool has_clip;
    POINT viewport_org, window_org, pos, brush_org;
    Pen* pen;
    Brush* brush;
    Font* font;
    int rop2, bk_mode;
    COLORREF bk_color, text_color;
    UINT text_align;
};

// The level returned is the depth of the stack, so the first save gives 1. The bitmap, palette and
// stretch mode are not saved. The saved pen, brush and font take no selection count and may be
// deleted before the restore.
int SaveDC(HDC hdc) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return 0;
    }
    dc->saved.push_back(std::make_shared<DC::Saved>(
        DC::Saved{dc->clip, dc->has_clip, dc->viewport_org, dc->window_org, dc->pos, dc->brush_org, dc->pen,
                  dc->brush, dc->font, dc->rop2, dc->bk_mode, dc->bk_color, dc->text_color, dc->text_align}));
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || dc->saved.empty()) {
        return FALSE;
    }
    int n = static_cast<int>(dc->saved.size());
    // Negative levels count back from the newest save, positive ones from the oldest. With three
    // saves, -1 gives index 2 and 1 gives index 0; level 0 gives -1 and fails.
    int index = level < 0 ? n + level : level - 1;
    if (index < 0 || index >= n) {
        return FALSE;
    }
    // Copied out first, since the resize destroys this entry along with all newer ones.
    DC::Saved s = *dc->saved[static_cast<size_t>(index)];
    dc->saved.resize(static_cast<size_t>(index));
    dc->clip = s.clip;
    dc->has_clip = s.has_clip;
    dc->viewport_org = s.viewport_org;
    dc->window_org = s.window_org;
    dc->pos = s.pos;
    dc->brush_org = s.brush_org;
    // Moves the selection count from the present object to the saved one. The saved pointer is
    // looked up in the live set before use, because the object may have been deleted since.
    for (auto [slot, value] : {std::pair<Object**, Object*>{reinterpret_cast<Object**>(&dc->pen), s.pen},
                               {reinterpret_cast<Object**>(&dc->brush), s.brush},
                               {reinterpret_cast<Object**>(&dc->font), s.font}}) {
        if (*slot) {
            (*slot)->selected--;
        }
        *slot = ToObject(value) ? value : nullptr;
        if (*slot) {
            (*slot)->selected++;
        }
    }
    if (dc->pen == nullptr) {
        dc->pen = static_cast<Pen*>(GetStockObject(BLACK_PEN));
    }
    if (dc->brush == nullptr) {
        dc->brush = static_cast<Brush*>(GetStockObject(WHITE_BRUSH));
    }
    dc->rop2 = s.rop2;
    dc->bk_mode = s.bk_mode;
    dc->bk_color = s.bk_color;
    dc->text_color = s.text_color;
    dc->text_align = s.text_align;
    dc->Invalidate();
    return TRUE;
}

// Clipping.

int SelectClipRgn(HDC hdc, HRGN region) {
    // Through RGN_COPY, a null region removes the clip.
    return ExtSelectClipRgn(hdc, region, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return ERROR;
    }
    auto* r = As<Region>(region, Kind::kRegion);
    // Tells a null handle, which has a meaning, from one that is not a live region, which is an
    // error.
    if (region != nullptr && r == nullptr) {
        return ERROR;
    }
    dc->Invalidate();
    if (r == nullptr) {
        // Only a copy can do without a region; the other modes need a second operand.
        if (mode != RGN_COPY) {
            return ERROR;
        }
        dc->has_clip = false;
        return RegionKind(dc->area);
    }
    // Clip regions are given in device units relative to the context's
    // origin (not moved by the viewport or window origins).
    QRegion given = r->region.translated(dc->device_origin);
    // Without a clip of its own, the context combines with its whole drawing area, so RGN_DIFF
    // cuts a hole out of everything visible.
    QRegion current = dc->has_clip ? dc->clip : dc->area;
    switch (mode) {
    case RGN_AND:
        dc->clip = current.intersected(given);
        break;
    case RGN_OR:
        dc->clip = current.united(given);
        break;
    case RGN_XOR:
        dc->clip = current.xored(given);
        break;
    case RGN_DIFF:
        dc->clip = current.subtracted(given);
        break;
    default:
        dc->clip = given;
        break;
    }
    dc->has_clip = true;
    // Union, xor and copy can leave a clip that reaches outside the area. The answer describes
    // what remains visible, not the stored clip.
    return RegionKind(Visible(*dc));
}

namespace {

// Turns a logical rectangle into a device region. Offset moves it by the origins, unlike the
// regions given to ExtSelectClipRgn. An empty or reversed rectangle gives an empty region.
QRegion LogicalRect(const DC& dc, int l, int t, int r, int b) {
    if (r <= l || b <= t) {
        return QRegion();
    }
    return QRegion(ToQRect(l, t, r, b)).translated(dc.Offset());
}

} // namespace

// The clip can only shrink here, as it starts from what is visible now. An empty rectangle leaves
// nothing to draw on.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return ERROR;
    }
    dc->clip = Visible(*dc).intersected(LogicalRect(*dc, left, top, right, bottom));
    dc->has_clip = true;
    dc->Invalidate();
    return RegionKind(dc->clip);
}

// Works like IntersectClipRect but removes the rectangle; an empty one removes nothing.
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return ERROR;
    }
    dc->clip = Visible(*dc).subtracted(LogicalRect(*dc, left, top, right, bottom));
    dc->has_clip = true;
    dc->Invalidate();
    return RegionKind(dc->clip);
}

// The box is returned in logical coordinates, so the offset is taken off again. If nothing is
// visible it is all zeros and the result is NULLREGION.
int GetClipBox(HDC hdc, RECT* out) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || out == nullptr) {
        return ERROR;
    }
    QRegion v = Visible(*dc);
    *out = v.isEmpty() ? RECT{} : ToRECT(v.boundingRect().translated(-dc->Offset()));
    return RegionKind(v);
}

BOOL PtVisible(HDC hdc, int x, int y) {
    DC* dc = ToDC(hdc);
    return dc && Visible(*dc).contains(QPoint(x, y) + dc->Offset()) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* r) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || r == nullptr) {
        return FALSE;
    }
    // Tests against the exact visible region, not its bounding box, so a rectangle lying wholly in
    // an excluded hole is not visible.
    return Visible(*dc).intersects(LogicalRect(*dc, r->left, r->top, r->right, r->bottom)) ? TRUE : FALSE;
}

// Regions.

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    auto* d = As<Region>(dest, Kind::kRegion);
    auto* ra = As<Region>(a, Kind::kRegion);
    auto* rb = As<Region>(b, Kind::kRegion);
    if (d == nullptr || ra == nullptr || (mode != RGN_COPY && rb == nullptr)) {
        return ERROR;
    }
    switch (mode) {
    case RGN_AND:
        d->region = ra->region.intersected(rb->region);
        break;
    case RGN_OR:
        d->region = ra->region.united(rb->region);
        break;
    case RGN_XOR:
        d->region = ra->region.xored(rb->region);
        break;
    case RGN_DIFF:
        d->region = ra->region.subtracted(rb->region);
        break;
    case RGN_COPY:
        d->region = ra->region;
        break;
    default:
        return ERROR;
    }
    return RegionKind(d->region);
}

// Replaces the region behind an existing handle; an empty or reversed rectangle empties it and
// still counts as success.
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    auto* r = As<Region>(region, Kind::kRegion);
    if (r == nullptr) {
        return FALSE;
    }
    r->region = (right > left && bottom > top) ? QRegion(ToQRect(left, top, right, bottom)) : QRegion();
    return TRUE;
}

int GetRgnBox(HRGN region, RECT* out) {
    auto* r = As<Region>(region, Kind::kRegion);
    if (r == nullptr || out == nullptr) {
        return ERROR;
    }
    *out = r->region.isEmpty() ? RECT{} : ToRECT(r->region.boundingRect());
    return RegionKind(r->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto* r = As<Region>(region, Kind::kRegion);
    return r && r->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

// Changes the region in place. A context that has selected it keeps its own copy of the clip and
// does not move along.
int OffsetRgn(HRGN region, int dx, int dy) {
    auto* r = As<Region>(region, Kind::kRegion);
    if (r == nullptr) {
        return ERROR;
    }
    r->region.translate(dx, dy);
    return RegionKind(r->region);
}

// Two empty regions are equal, but a handle that is not a live region makes the answer FALSE, even
// when compared with itself.
BOOL EqualRgn(HRGN a, HRGN b) {
    auto* ra = As<Region>(a, Kind::kRegion);
    auto* rb = As<Region>(b, Kind::kRegion);
    return ra && rb && ra->region == rb->region ? TRUE : FALSE;
}

// System colours: the classic grey scheme, fixed so that pictures do not
// depend on the desktop's theme.

DWORD GetSysColor(int index) {
    // The position in the table is the colour's index, so the unused entry has to stay to keep
    // those after it in place.
    static const COLORREF kColors[] = {
        RGB(200, 200, 200), // COLOR_SCROLLBAR
        RGB(0, 128, 128),   // COLOR_BACKGROUND
        RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
        RGB(128, 128, 128), // COLOR_INACTIVECAPTION
        RGB(212, 208, 200), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(0, 0, 0),       // COLOR_WINDOWFRAME
        RGB(0, 0, 0),       // COLOR_MENUTEXT
        RGB(0, 0, 0),       // COLOR_WINDOWTEXT
        RGB(255, 255, 255), // COLOR_CAPTIONTEXT
        RGB(212, 208, 200), // COLOR_ACTIVEBORDER
        RGB(212, 208, 200), // COLOR_INACTIVEBORDER
        RGB(128, 128, 128), // COLOR_APPWORKSPACE
        RGB(10, 36, 106),   // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200), // COLOR_BTNFACE
        RGB(128, 128, 128), // COLOR_BTNSHADOW
        RGB(128, 128, 128), // COLOR_GRAYTEXT
        RGB(0, 0, 0),       // COLOR_BTNTEXT
        RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64),    // COLOR_3DDKSHADOW
        RGB(212, 208, 200), // COLOR_3DLIGHT
        RGB(0, 0, 0),       // COLOR_INFOTEXT
        RGB(255, 255, 225), // COLOR_INFOBK
        RGB(0, 0, 0),       // 25, unused
        RGB(0, 0, 128),     // COLOR_HOTLIGHT
        RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
    };
    // An index out of range gives 0, which is also black, so callers cannot tell the two apart.
    if (index < 0 || index >= static_cast<int>(std::size(kColors))) {
        return 0;
    }
    return kColors[index];
}

// Each brush is made at its first request and then shared. It is a stock brush, so DeleteObject
// never frees it and the cached handle stays good.
HBRUSH GetSysColorBrush(int index) {
    // The size and the bound below match the 29 entries of the table in GetSysColor and must grow
    // with it.
    static HGDIOBJ brushes[29] = {};
    if (index < 0 || index >= 29) {
        return nullptr;
    }
    if (brushes[index] == nullptr) {
        brushes[index] = MakeStockBrush(GetSysColor(index), BS_SOLID);
    }
    return static_cast<HBRUSH>(brushes[index]);
}

} // namespace plat
