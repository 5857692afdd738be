#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QVarLengthArray>

#include "platform/gdi/gdi_private.h"

namespace plat {
namespace gdi {
namespace {

// Hatch masks, one byte a row, bit 7 the left column.
const uint8_t kHatch[6][8] = {
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                      // HS_HORIZONTAL
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

QImage HatchImage(int hatch, QRgb fore, QRgb back) {
    QImage img(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < 8; ++x) {
            row[x] = (kHatch[hatch][y] & (0x80 >> x)) ? fore : back;
        }
    }
    return img;
}

QImage MonoPattern(const QImage& pattern, QRgb fore, QRgb back) {
    QImage img(pattern.size(), QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(pattern.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < pattern.width(); ++x) {
            row[x] = (src[x] & 0xFFFFFF) == 0 ? fore : back;
        }
    }
    return img;
}

QRgb Opaque(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRect Rect(int l, int t, int r, int b) {
    if (r < l) {
        std::swap(l, r);
    }
    if (b < t) {
        std::swap(t, b);
    }
    return QRect(l, t, r - l, b - t);
}

// What a shape drawn with the context's pen may change: its bounding box
// widened by the pen's width on every side, which holds a wide pen centred
// on the outline and a line's round caps.
QRect PenBounds(const DC& dc, const QRect& box) {
    const int pad = (dc.pen ? std::max(dc.pen->width, 1) : 1) + 1;
    return box.adjusted(-pad, -pad, pad, pad);
}

// The smallest rectangle holding the points, both corners included.
QRect PointsBox(const POINT* points, int count) {
    int l = points[0].x, r = l, t = points[0].y, b = t;
    for (int i = 1; i < count; ++i) {
        l = std::min(l, points[i].x);
        r = std::max(r, points[i].x);
        t = std::min(t, points[i].y);
        b = std::max(b, points[i].y);
    }
    return QRect(QPoint(l, t), QPoint(r, b));
}

// The composition of brush fills under the context's raster operation; a
// texture with see-through gaps needs blending in copy mode.
QPainter::CompositionMode BrushMode(const DC& dc) {
    return dc.rop2 == R2_COPYPEN ? QPainter::CompositionMode_SourceOver : PenMode(dc.rop2);
}

// The composition of a solid band of the pen's colour. On an image an
// opaque colour lands the same copied or blended, and blending is the mode
// that the texts and fills between a grid's rules leave in force: keeping
// it spares the painter a change of mode at every rule. A page keeps the
// pen's own mode.
QPainter::CompositionMode BandMode(const DC& dc) {
    return dc.canvas->print ? PenMode(dc.rop2) : BrushMode(dc);
}

bool Hollow(const Brush* b) {
    return b == nullptr || b->style == BS_NULL;
}

bool NullPen(const Pen* p) {
    return p == nullptr || p->style == PS_NULL;
}

void FillWithBrush(QPainter* p, const DC& dc, const QRect& r, QPainter::CompositionMode mode) {
    if (r.isEmpty() || Hollow(dc.brush)) {
        return;
    }
    p->setCompositionMode(mode);
    if (dc.brush->style == BS_SOLID) {
        p->fillRect(r, ToQColor(dc.brush->color));
    } else {
        p->fillRect(r, MakeQBrush(dc, *dc.brush));
    }
}

// Writes the spans (logical pixels) in the colour straight into the
// canvas's pixels, as the painter would copy them: a graph's slanted lines
// are thousands of short spans a frame, each of which costs the painter
// far more than its few pixels. Only for what the painter would do as a
// plain copy: an opaque colour by a copying raster operation into a 32-bit
// image not shared with anyone, moved by the context's origin only, within
// one clip rectangle. False: nothing written, the painter must draw them.
bool WriteSpans(QPainter* p, const DC& dc, const QRect* spans, int count, COLORREF color) {
    Canvas* c = dc.canvas;
    if (c == nullptr || c->print || c->applied != &dc || !c->clip_is_rect || p->device() != &c->image ||
        PenMode(dc.rop2) != QPainter::CompositionMode_Source || p->opacity() != 1.0) {
        return false;
    }
    const QImage::Format format = c->image.format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        !c->image.isDetached()) {
        return false;
    }
    const QTransform& t = p->transform();
    if (t.type() > QTransform::TxTranslate) {
        return false;
    }
    const QPoint offset(qRound(t.dx()), qRound(t.dy()));
    const QRect bounds = c->clip_bounds.intersected(c->image.rect());
    const uint32_t pixel =
        0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    uchar* bits = c->image.bits();
    const qsizetype stride = c->image.bytesPerLine();
    for (int i = 0; i < count; ++i) {
        const QRect r = spans[i].translated(offset).intersected(bounds);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
            std::fill(row + r.left(), row + r.right() + 1, pixel);
        }
    }
    return true;
}

// The pixels of a one-pixel line from a to b, b left out, dashed by the
// pen's style; gaps take the back colour in OPAQUE mode. The pixels are
// those of the point-by-point walk, but neighbours along the line's major
// axis that share a row (or column) and a dash state are filled as one
// span: a graph's slanted lines would otherwise cost a painter call per
// pixel. Every pixel still lands in exactly one span, so raster operations
// that read the destination (XOR) see each pixel once.
void StyledLine(QPainter* p, const DC& dc, QPoint a, QPoint b, int* phase) {
    int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
    int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy;
    int on = dc.pen->style == PS_DOT ? 3 : 18, period = dc.pen->style == PS_DOT ? 6 : 24;
    bool styled = dc.pen->style == PS_DASH || dc.pen->style == PS_DOT;
    const bool rows = dx >= -dy; // spans run along x for a flat line, along y for a steep one
    QVarLengthArray<QRect, 64> ink, gap;
    // The open span: its first and last pixel along the major axis.
    QPoint first, last;
    bool open = false, runInk = true;
    auto flush = [&] {
        if (open)
            (runInk ? ink : gap)
                .append(QRect(QPoint(std::min(first.x(), last.x()), std::min(first.y(), last.y())),
                              QPoint(std::max(first.x(), last.x()), std::max(first.y(), last.y()))));
    };
    QPoint cur = a;
    while (cur != b) {
        const bool isInk = !styled || (*phase % period) < on;
        ++*phase;
        // The pixel extends the open span when it is the span's next one
        // along the major axis and in the same dash state.
        const bool extends = open && isInk == runInk &&
                             (rows ? cur.y() == last.y() && cur.x() == last.x() + sx
                                   : cur.x() == last.x() && cur.y() == last.y() + sy);
        if (!extends) {
            flush();
            first = cur;
            runInk = isInk;
            open = true;
        }
        last = cur;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cur.rx() += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cur.ry() += sy;
        }
    }
    flush();
    const bool gaps = !gap.isEmpty() && dc.bk_mode == OPAQUE;
    if (WriteSpans(p, dc, ink.constData(), static_cast<int>(ink.size()), dc.pen->color) &&
        (!gaps || WriteSpans(p, dc, gap.constData(), static_cast<int>(gap.size()), dc.bk_color))) {
        return;
    }
    p->setCompositionMode(PenMode(dc.rop2));
    p->setPen(Qt::NoPen);
    if (!ink.isEmpty()) {
        p->setBrush(ToQColor(dc.pen->color));
        p->drawRects(ink.constData(), static_cast<int>(ink.size()));
    }
    if (gaps) {
        p->setBrush(ToQColor(dc.bk_color));
        p->drawRects(gap.constData(), static_cast<int>(gap.size()));
    }
    p->setBrush(Qt::NoBrush);
}

void PenLine(QPainter* p, const DC& dc, QPoint a, QPoint b) {
    if (NullPen(dc.pen) || a == b) {
        return;
    }
    if (dc.pen->width > 1) {
        p->setCompositionMode(PenMode(dc.rop2));
        p->setPen(QPen(ToQColor(dc.pen->color), dc.pen->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawLine(a, b);
        return;
    }
    if (dc.pen->style == PS_SOLID && (a.x() == b.x() || a.y() == b.y())) {
        // The common rule of grids: a solid band, end point left out.
        QRect r = a.y() == b.y() ? QRect(std::min(a.x(), b.x() + 1), a.y(), std::abs(b.x() - a.x()), 1)
                                 : QRect(a.x(), std::min(a.y(), b.y() + 1), 1, std::abs(b.y() - a.y()));
        p->setCompositionMode(BandMode(dc));
        p->fillRect(r, ToQColor(dc.pen->color));
        return;
    }
    int phase = 0;
    StyledLine(p, dc, a, b, &phase);
}

// The outline of (l, t, r, b) with the pen: one pixel wide it covers the
// outermost rows and columns of the rectangle, every pixel once.
void Outline(QPainter* p, const DC& dc, const QRect& r) {
    if (NullPen(dc.pen) || r.isEmpty()) {
        return;
    }
    int w = dc.pen->width;
    if (dc.pen->style != PS_SOLID && w == 1) {
        int phase = 0;
        QPoint tl = r.topLeft(), tr = r.topRight(), br = r.bottomRight(), bl = r.bottomLeft();
        StyledLine(p, dc, tl, tr, &phase);
        StyledLine(p, dc, tr, br, &phase);
        StyledLine(p, dc, br, bl, &phase);
        StyledLine(p, dc, bl, tl, &phase);
        if (r.width() == 1 && r.height() == 1) {
            StyledLine(p, dc, tl, tl + QPoint(1, 0), &phase);
        }
        return;
    }
    // Wide pens are centred on the outline.
    QRect o = r.adjusted(-(w - 1) / 2, -(w - 1) / 2, w / 2, w / 2);
    QColor c = ToQColor(dc.pen->color);
    p->setCompositionMode(PenMode(dc.rop2));
    if (o.width() <= 2 * w || o.height() <= 2 * w) {
        p->fillRect(o, c);
        return;
    }
    p->fillRect(QRect(o.left(), o.top(), o.width(), w), c);
    p->fillRect(QRect(o.left(), o.bottom() - w + 1, o.width(), w), c);
    p->fillRect(QRect(o.left(), o.top() + w, w, o.height() - 2 * w), c);
    p->fillRect(QRect(o.right() - w + 1, o.top() + w, w, o.height() - 2 * w), c);
}

void SetupShape(QPainter* p, const DC& dc) {
    p->setCompositionMode(BrushMode(dc));
    if (NullPen(dc.pen)) {
        p->setPen(Qt::NoPen);
    } else {
        Qt::PenStyle style = dc.pen->style == PS_DASH  ? Qt::DashLine
                             : dc.pen->style == PS_DOT ? Qt::DotLine
                                                       : Qt::SolidLine;
        p->setPen(QPen(ToQColor(dc.pen->color), dc.pen->width, style));
    }
    p->setBrush(Hollow(dc.brush) ? QBrush(Qt::NoBrush) : MakeQBrush(dc, *dc.brush));
}

// The angle at which the painter's arcs reach the radial through (x, y).
// The painter measures an ellipse's angles on the circle it is squeezed
// from, so the radial's direction is unsqueezed first; on an ellipse the
// plain direction would end wedges short of the points they were given.
double AngleOf(const QRect& r, int x, int y) {
    const double cx = r.left() + r.width() / 2.0, cy = r.top() + r.height() / 2.0;
    const double a = r.width() / 2.0, b = r.height() / 2.0;
    if (a <= 0 || b <= 0)
        return std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
    return std::atan2(-(y - cy) / b, (x - cx) / a) * 180.0 / M_PI;
}

void ArcSpan(const QRect& r, int x1, int y1, int x2, int y2, int* start, int* span) {
    double a = AngleOf(r, x1, y1), b = AngleOf(r, x2, y2);
    double s = b - a;
    while (s <= 0) {
        s += 360;
    }
    *start = static_cast<int>(std::lround(a * 16));
    *span = static_cast<int>(std::lround(s * 16));
}

QPainter::CompositionMode BltMode(DWORD rop, bool* ok) {
    *ok = true;
    switch (rop) {
    case SRCCOPY:
        return QPainter::CompositionMode_Source;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    default:
        *ok = false;
        return QPainter::CompositionMode_Source;
    }
}

// The source pixels of a transfer, converted as GDI converts between
// monochrome and colour: a monochrome source takes the destination's text
// colour for 0 and back colour for 1; a monochrome destination gets 1
// where the source has the source context's back colour.
QImage SourcePixels(DC& src, const QRect& device, const DC& dest) {
    if (src.bitmap && !src.canvas->painter) {
        src.bitmap->SyncFromBits();
    }
    QImage part = src.canvas->image.copy(device);
    bool src_mono = src.canvas->bits == 1;
    bool dest_mono = dest.canvas && dest.canvas->bits == 1;
    if (src_mono && !dest_mono) {
        return MonoPattern(part, Opaque(dest.text_color), Opaque(dest.bk_color));
    }
    if (dest_mono && !src_mono) {
        QRgb key = Opaque(src.bk_color);
        for (int y = 0; y < part.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                row[x] = (row[x] | 0xFF000000) == key ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            }
        }
    }
    return part;
}

} // namespace

QBrush MakeQBrush(const DC& dc, const Brush& b) {
    QBrush out;
    switch (b.style) {
    case BS_SOLID:
        return QBrush(ToQColor(b.color));
    case BS_HATCHED:
        out = QBrush(HatchImage(b.hatch, Opaque(b.color), dc.bk_mode == OPAQUE ? Opaque(dc.bk_color) : 0));
        break;
    case BS_PATTERN:
        out = QBrush(b.mono ? MonoPattern(b.pattern, Opaque(dc.text_color), Opaque(dc.bk_color)) : b.pattern);
        break;
    default:
        return QBrush(Qt::NoBrush);
    }
    if (dc.brush_org.x != 0 || dc.brush_org.y != 0) {
        out.setTransform(QTransform::fromTranslate(dc.brush_org.x, dc.brush_org.y));
    }
    return out;
}

} // namespace gdi

using namespace gdi;

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    if (old) {
        *old = dc->pos;
    }
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    const POINT ends[2] = {dc->pos, POINT{x, y}};
    if (QPainter* p = dc->Painter(PenBounds(*dc, PointsBox(ends, 2)))) {
        PenLine(p, *dc, QPoint(ends[0].x, ends[0].y), QPoint(x, y));
    }
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    if (ToDC(hdc) == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    POINT saved;
    MoveToEx(hdc, points[0].x, points[0].y, &saved);
    for (int i = 1; i < count; ++i) {
        LineTo(hdc, points[i].x, points[i].y);
    }
    MoveToEx(hdc, saved.x, saved.y, nullptr);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    QRect r = Rect(left, top, right, bottom);
    QPainter* p = dc->Painter(PenBounds(*dc, r));
    if (p == nullptr) {
        return TRUE;
    }
    if (NullPen(dc->pen)) {
        // Without a pen the filled area is one pixel smaller each way.
        FillWithBrush(p, *dc, r.adjusted(0, 0, -1, -1), BrushMode(*dc));
        return TRUE;
    }
    int w = dc->pen->width;
    int inner = (w + 1) / 2;
    FillWithBrush(p, *dc, r.adjusted(inner, inner, -inner, -inner), BrushMode(*dc));
    Outline(p, *dc, r);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    const QRect r = Rect(left, top, right - 1, bottom - 1);
    if (QPainter* p = dc->Painter(PenBounds(*dc, r))) {
        SetupShape(p, *dc);
        p->drawEllipse(r);
    }
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    const QRect r = Rect(left, top, right - 1, bottom - 1);
    if (QPainter* p = dc->Painter(PenBounds(*dc, r))) {
        SetupShape(p, *dc);
        p->drawRoundedRect(r, w / 2.0, h / 2.0);
    }
    return TRUE;
}

namespace {

// What Arc and Pie draw of the ellipse between the two radials.
enum class EllipsePart { kArc, kPie };

BOOL DrawEllipsePart(HDC hdc, const QRect& r, int x1, int y1, int x2, int y2, EllipsePart part) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    if (QPainter* p = dc->Painter(PenBounds(*dc, r))) {
        int start, span;
        ArcSpan(r, x1, y1, x2, y2, &start, &span);
        SetupShape(p, *dc);
        if (part == EllipsePart::kArc)
            p->drawArc(r, start, span);
        else
            p->drawPie(r, start, span);
    }
    return TRUE;
}

} // namespace

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    return DrawEllipsePart(hdc, Rect(left, top, right - 1, bottom - 1), x1, y1, x2, y2, EllipsePart::kArc);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    return DrawEllipsePart(hdc, Rect(left, top, right - 1, bottom - 1), x1, y1, x2, y2, EllipsePart::kPie);
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || points == nullptr || count < 2) {
        return FALSE;
    }
    if (QPainter* p = dc->Painter(PenBounds(*dc, PointsBox(points, count)))) {
        QPolygon poly;
        for (int i = 0; i < count; ++i) {
            poly << QPoint(points[i].x, points[i].y);
        }
        SetupShape(p, *dc);
        p->drawPolygon(poly, Qt::OddEvenFill);
    }
    return TRUE;
}

namespace {

// FillRect's brush: a handle or a system colour index + 1.
Brush* BrushArg(HBRUSH brush) {
    auto v = reinterpret_cast<uintptr_t>(brush);
    if (v > 0 && v <= 29) {
        return As<Brush>(GetSysColorBrush(static_cast<int>(v - 1)), Kind::kBrush);
    }
    return As<Brush>(brush, Kind::kBrush);
}

void FillRectWith(DC& dc, const QRect& r, Brush* b) {
    QPainter* p = dc.Painter(r);
    if (p == nullptr || r.isEmpty() || Hollow(b)) {
        return;
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (b->style == BS_SOLID) {
        p->fillRect(r, ToQColor(b->color));
    } else {
        p->fillRect(r, MakeQBrush(dc, *b));
    }
}

} // namespace

int FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
    DC* dc = ToDC(hdc);
    Brush* b = BrushArg(brush);
    if (dc == nullptr || r == nullptr || b == nullptr) {
        return 0;
    }
    FillRectWith(*dc, Rect(r->left, r->top, r->right, r->bottom), b);
    return 1;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    DC* dc = ToDC(hdc);
    auto* rg = As<Region>(region, Kind::kRegion);
    Brush* b = BrushArg(brush);
    if (dc == nullptr || rg == nullptr || b == nullptr) {
        return FALSE;
    }
    for (const QRect& r : rg->region) {
        FillRectWith(*dc, r, b);
    }
    return TRUE;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
    DC* dc = ToDC(hdc);
    Brush* b = BrushArg(brush);
    if (dc == nullptr || r == nullptr || b == nullptr) {
        return 0;
    }
    QRect q = Rect(r->left, r->top, r->right, r->bottom);
    if (q.isEmpty()) {
        return 1;
    }
    FillRectWith(*dc, QRect(q.left(), q.top(), q.width(), 1), b);
    if (q.height() > 1) {
        FillRectWith(*dc, QRect(q.left(), q.bottom(), q.width(), 1), b);
    }
    if (q.height() > 2) {
        FillRectWith(*dc, QRect(q.left(), q.top() + 1, 1, q.height() - 2), b);
        FillRectWith(*dc, QRect(q.right(), q.top() + 1, 1, q.height() - 2), b);
    }
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* r) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || r == nullptr) {
        return FALSE;
    }
    const QRect q = Rect(r->left, r->top, r->right, r->bottom);
    if (QPainter* p = dc->Painter(q)) {
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(q, Qt::black);
    }
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* r) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || r == nullptr) {
        return FALSE;
    }
    QRect q = Rect(r->left, r->top, r->right, r->bottom);
    QPainter* p = dc->Painter(q);
    if (p == nullptr || q.isEmpty()) {
        return TRUE;
    }
    // Every other pixel of the border, inverted: drawing it twice undoes it.
    QPolygon dots;
    for (int x = q.left(); x <= q.right(); ++x) {
        for (int y : {q.top(), q.bottom()}) {
            if (((x + y) & 1) == 0 && (y == q.top() || q.height() > 1)) {
                dots << QPoint(x, y);
            }
        }
    }
    for (int y = q.top() + 1; y < q.bottom(); ++y) {
        for (int x : {q.left(), q.right()}) {
            if (((x + y) & 1) == 0 && (x == q.left() || q.width() > 1)) {
                dots << QPoint(x, y);
            }
        }
    }
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->setPen(QPen(Qt::white, 1));
    p->drawPoints(dots);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const QRect pixel(x, y, 1, 1);
    if (QPainter* p = dc->Painter(pixel)) {
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(pixel, ToQColor(color));
    }
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || dc->canvas == nullptr) {
        return CLR_INVALID;
    }
    QPoint d = QPoint(x, y) + dc->Offset();
    QRegion visible = dc->has_clip ? dc->area.intersected(dc->clip) : dc->area;
    if (!visible.contains(d) || !dc->canvas->image.rect().contains(d)) {
        return CLR_INVALID;
    }
    if (dc->bitmap && !dc->canvas->painter) {
        dc->bitmap->SyncFromBits();
    }
    return FromQRgb(dc->canvas->image.pixel(d));
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    QRect r = Rect(x, y, x + w, y + h);
    QPainter* p = dc->Painter(r);
    if (p == nullptr) {
        return TRUE;
    }
    switch (rop) {
    case PATCOPY:
        FillWithBrush(p, *dc, r, QPainter::CompositionMode_SourceOver);
        return TRUE;
    case PATINVERT:
        FillWithBrush(p, *dc, r, QPainter::RasterOp_SourceXorDestination);
        return TRUE;
    case PATPAINT_DPO:
        FillWithBrush(p, *dc, r, QPainter::RasterOp_SourceOrDestination);
        return TRUE;
    case PATAND_DPA:
        FillWithBrush(p, *dc, r, QPainter::RasterOp_SourceAndDestination);
        return TRUE;
    case DSTINVERT:
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(r, Qt::black);
        return TRUE;
    case BLACKNESS:
    case WHITENESS:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(r, rop == BLACKNESS ? Qt::black : Qt::white);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    DC* d = ToDC(dest);
    DC* s = ToDC(src);
    bool ok = false;
    QPainter::CompositionMode mode = BltMode(rop, &ok);
    if (d == nullptr || s == nullptr || !ok) {
        return rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT
                   ? PatBlt(dest, x, y, w, h, rop)
                   : FALSE;
    }
    if (s->canvas == nullptr || w == 0 || h == 0 || sw == 0 || sh == 0) {
        return TRUE;
    }
    QRect from = Rect(sx, sy, sx + sw, sy + sh).translated(s->Offset()).intersected(s->canvas->image.rect());
    if (from.isEmpty()) {
        return TRUE;
    }
    QImage pixels = SourcePixels(*s, from, *d);
    QRect to = Rect(x, y, x + w, y + h);
    QPainter* p = d->Painter(to);
    if (p == nullptr) {
        return TRUE;
    }
    p->setCompositionMode(mode);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (sw == w && sh == h) {
        // Only the part of the source that exists is copied.
        QPoint shift = from.topLeft() - QPoint(sx, sy) - s->Offset();
        p->drawImage(to.topLeft() + shift, pixels);
    } else {
        p->drawImage(to, pixels);
    }
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    if (src == nullptr) {
        return PatBlt(dest, x, y, w, h, rop);
    }
    return StretchBlt(dest, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                    UINT transparent) {
    DC* d = ToDC(dest);
    DC* s = ToDC(src);
    if (d == nullptr || s == nullptr || s->canvas == nullptr) {
        return FALSE;
    }
    QRect from = Rect(sx, sy, sx + sw, sy + sh).translated(s->Offset()).intersected(s->canvas->image.rect());
    if (from.isEmpty()) {
        return TRUE;
    }
    QImage pixels = SourcePixels(*s, from, *d).convertToFormat(QImage::Format_ARGB32);
    QRgb key = Opaque(transparent);
    for (int row = 0; row < pixels.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(row));
        for (int col = 0; col < pixels.width(); ++col) {
            if ((line[col] | 0xFF000000) == key) {
                line[col] = 0;
            }
        }
    }
    const QRect to = Rect(x, y, x + w, y + h);
    if (QPainter* p = d->Painter(to)) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(to, pixels);
    }
    return TRUE;
}

} // namespace plat
