#include "platform/gdi/paint.h"

#include <QPaintEvent>

#include <cassert>
#include <cstring>
#include <map>

#include "platform/window/caret.h"
#include "platform/gdi/gdi_private.h"
#include "platform/window/message_queue.h"
#include "platform/window/qt_surface.h"
#include "platform/window/window_system.h"

namespace plat {
namespace gdi {
namespace {

struct Backing {
    Backing() { canvas.window = true; }
    Canvas canvas;
    bool frame_dirty = true; // the non-client parts must be drawn
    // What the surface was last told to show (MarkDirty): where its (0, 0)
    // lies in the canvas, and the caret inverted over it, in canvas pixels
    // (empty: none). Either one changed, the surface shows anew what it
    // changes.
    QPoint shown_shift;
    QRect shown_caret;
};

std::map<HWND, std::unique_ptr<Backing>>& Backings() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* b = new std::map<HWND, std::unique_ptr<Backing>>;
    return *b;
}

QSize WindowSize(const detail::WindowData& w) {
    return QSize(std::max(1, static_cast<int>(w.rect.right - w.rect.left)),
                 std::max(1, static_cast<int>(w.rect.bottom - w.rect.top)));
}

Backing* BackingEntry(HWND hwnd, bool create) {
    detail::WindowData* w = detail::Find(hwnd);
    if (w == nullptr || hwnd == detail::State().desktop) {
        return nullptr;
    }
    auto& map = Backings();
    auto it = map.find(hwnd);
    if (it == map.end()) {
        if (!create) {
            return nullptr;
        }
        it = map.emplace(hwnd, std::make_unique<Backing>()).first;
    }
    Backing* b = it->second.get();
    QSize size = WindowSize(*w);
    if (b->canvas.image.size() != size) {
        // A new size keeps the pixels that still fit; the rest is white
        // until the window paints it.
        b->canvas.Flush();
        QImage next(size, QImage::Format_RGB32);
        next.fill(Qt::white);
        if (!b->canvas.image.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, b->canvas.image);
        }
        b->canvas.image = next;
        b->canvas.drawn = next.rect(); // shown anew
        b->frame_dirty = true;
    }
    return b;
}

// The client area within the window's backing store.
QRect ClientInWindow(const detail::WindowData& w) {
    detail::Margins m = detail::MarginsOf(w);
    RECT c = detail::ClientRectInParent(w);
    return QRect(m.left, m.top, c.right - c.left, c.bottom - c.top);
}

// Where the surface's (0, 0) lies in the backing store: a top-level
// window's surface shows its client area (the desktop's window manager
// draws its frame), a child's its whole window.
QPoint SurfaceShift(const detail::WindowData& w) {
    return detail::IsTopLevel(w) ? ClientInWindow(w).topLeft() : QPoint(0, 0);
}

// The caret as the surface of w inverts it now, in backing store pixels;
// empty when w shows none.
QRect CaretInWindow(const detail::WindowData& w) {
    CaretInfo caret;
    if (!GetCaretInfo(&caret) || !caret.visible || caret.hwnd != w.hwnd) {
        return QRect();
    }
    return QRect(QPoint(caret.rect.left, caret.rect.top), QPoint(caret.rect.right - 1, caret.rect.bottom - 1))
        .translated(ClientInWindow(w).topLeft());
}

// Moves the pixels of from by d within the image, changing only those of
// moved (within from moved by d): each row of moved takes its row of from,
// rows taken in the order that reads a row before it is overwritten. A
// window's own pixels (32 bits each) are copied as they are, as a copying
// draw of them would; false, and nothing changed, for an image of another
// format or rectangles that leave it.
bool MovePixels(QImage& image, const QRect& from, QPoint d, const QRect& moved) {
    if (image.format() != QImage::Format_RGB32 || !image.rect().contains(from) ||
        !(moved.isEmpty() || image.rect().contains(moved))) {
        return false;
    }
    if (moved.isEmpty()) {
        return true;
    }
    assert(from.contains(moved.translated(-d)));
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const size_t bytes = static_cast<size_t>(moved.width()) * 4;
    const auto row = [&](int y) {
        std::memmove(bits + y * stride + moved.left() * 4,
                     bits + (y - d.y()) * stride + (moved.left() - d.x()) * 4, bytes);
    };
    if (d.y() > 0) {
        for (int y = moved.bottom(); y >= moved.top(); --y) {
            row(y);
        }
    } else {
        for (int y = moved.top(); y <= moved.bottom(); ++y) {
            row(y);
        }
    }
    return true;
}

// A paint's context counts its whole area as drawn, when it is made and
// again when it is released: the surface may have been told in between (the
// caret moved, another context released) while the paint went on.
void CountPaintArea(DC& dc) {
    if (dc.canvas && dc.canvas->window && !dc.counts_calls) {
        AddDrawn(dc.canvas->drawn, dc.area.boundingRect(), dc.canvas->image.rect());
    }
}

HDC WindowContext(HWND hwnd, DcKind kind, const RECT* paint) {
    detail::WindowData* w = detail::Find(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    auto dc = std::make_unique<DC>();
    dc->kind = kind;
    dc->hwnd = hwnd;
    Backing* b = BackingEntry(hwnd, true);
    if (b != nullptr) {
        dc->canvas = &b->canvas;
        QRect client = ClientInWindow(*w);
        if (kind == DcKind::kWindow) {
            dc->area = QRegion(b->canvas.image.rect());
        } else {
            dc->device_origin = client.topLeft();
            QRect r = client;
            if (paint) {
                r = r.intersected(
                    QRect(QPoint(paint->left, paint->top), QPoint(paint->right - 1, paint->bottom - 1))
                        .translated(client.topLeft()));
            }
            dc->area = QRegion(r);
        }
        dc->counts_calls = paint == nullptr;
        if (paint) {
            CountPaintArea(*dc);
        }
    }
    return MakeDC(std::move(dc));
}

} // namespace

Canvas* BackingOf(HWND hwnd, bool create) {
    Backing* b = BackingEntry(hwnd, create);
    return b ? &b->canvas : nullptr;
}

void ForgetBacking(HWND hwnd) {
    auto it = Backings().find(hwnd);
    if (it == Backings().end()) {
        return;
    }
    it->second->canvas.Flush();
    DetachCanvas(&it->second->canvas);
    Backings().erase(it);
}

void MarkDirty(HWND hwnd) {
    detail::WindowData* w = detail::Find(hwnd);
    if (w == nullptr || w->surface == nullptr) {
        return;
    }
    // Looked up without BackingEntry, which would bring the pixels to the
    // window's size before a paint asks for them.
    auto it = Backings().find(hwnd);
    if (it == Backings().end()) {
        w->surface->update();
        return;
    }
    Backing& b = *it->second;
    QRect changed = b.canvas.drawn;
    b.canvas.drawn = QRect();
    const QPoint shift = SurfaceShift(*w);
    if (shift != b.shown_shift) {
        b.shown_shift = shift;
        b.shown_caret = CaretInWindow(*w);
        w->surface->update();
        return;
    }
    const QRect caret = CaretInWindow(*w);
    if (caret != b.shown_caret) {
        changed |= b.shown_caret | caret;
        b.shown_caret = caret;
    }
    changed = changed.translated(-shift) & w->surface->rect();
    if (!changed.isEmpty()) {
        w->surface->update(changed);
    }
}

} // namespace gdi

namespace detail {

HDC OpenPaintDC(HWND hwnd, const RECT& paint) {
    if (gdi::Backing* b = gdi::BackingEntry(hwnd, true); b && b->frame_dirty) {
        b->frame_dirty = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    return gdi::WindowContext(hwnd, gdi::DcKind::kClient, &paint);
}

void ClosePaintDC(HWND hwnd, HDC hdc) {
    ReleaseDC(hwnd, hdc);
}

void OnWindowPixelsGone(HWND hwnd) {
    gdi::ForgetBacking(hwnd);
    ForgetScrollBars(hwnd);
}

void CaretChanged(HWND hwnd) {
    gdi::MarkDirty(hwnd);
}

void FrameChanged(HWND hwnd) {
    if (gdi::Backing* b = gdi::BackingEntry(hwnd, false)) {
        b->frame_dirty = true;
    }
}

// Shows a window's pixels on its surface: the client part for a top-level
// window (the desktop's window manager draws its frame), the whole window
// for a child; then the caret, inverted.
void PaintSurface(Surface& s, const QRegion& exposed) {
    WindowData* w = Find(s.hwnd());
    gdi::Backing* b = w ? gdi::BackingEntry(s.hwnd(), false) : nullptr;
    QPainter p(&s);
    if (b == nullptr) {
        p.fillRect(exposed.boundingRect(), Qt::white);
        return;
    }
    QPoint shift = gdi::SurfaceShift(*w);
    // One rectangle at a time, each its own clip: a surface with child
    // surfaces paints under a clip of several rectangles, where Qt copies an
    // image as a textured fill handed to its thread pool (some 15 times the
    // processor time of a plain copy); under a clip of one rectangle it
    // copies the rows.
    for (const QRect& r : exposed) {
        p.setClipRect(r);
        p.drawImage(r.topLeft(), b->canvas.image, r.translated(shift));
    }
    p.setClipping(false);
    CaretInfo caret;
    if (GetCaretInfo(&caret) && caret.visible && caret.hwnd == s.hwnd()) {
        QPoint client = gdi::ClientInWindow(*w).topLeft() - shift;
        QRect r(QPoint(caret.rect.left, caret.rect.top), QPoint(caret.rect.right - 1, caret.rect.bottom - 1));
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(r.translated(client), Qt::black);
    }
}

} // namespace detail

using namespace gdi;

HDC GetDC(HWND hwnd) {
    if (hwnd == nullptr) {
        auto dc = std::make_unique<DC>();
        dc->kind = DcKind::kScreen;
        return MakeDC(std::move(dc));
    }
    return WindowContext(hwnd, DcKind::kClient, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
    if (hwnd == nullptr) {
        return GetDC(nullptr);
    }
    return WindowContext(hwnd, DcKind::kWindow, nullptr);
}

int ReleaseDC(HWND, HDC hdc) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || dc->kind == DcKind::kMemory) {
        return 0;
    }
    HWND owner = dc->hwnd;
    CountPaintArea(*dc);
    FreeDC(dc);
    if (owner) {
        MarkDirty(owner);
    }
    return 1;
}

HWND WindowFromDC(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->hwnd : nullptr;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update_region,
                   RECT* update_rect, UINT flags) {
    detail::WindowData* w = detail::FindOrFail(hwnd);
    if (w == nullptr) {
        return ERROR;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    RECT area = client;
    if (scroll && !IntersectRect(&area, scroll, &client)) {
        area = RECT{};
    }
    RECT limit = area;
    if (clip && !IntersectRect(&limit, clip, &area)) {
        limit = RECT{};
    }
    auto q = [](const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); };
    QRegion uncovered;
    if (!IsRectEmpty(&limit)) {
        QRect from = q(area);
        QRect moved = from.translated(dx, dy).intersected(q(limit));
        uncovered = QRegion(q(limit)).subtracted(QRegion(moved));
        if (Canvas* c = BackingOf(hwnd, true)) {
            c->Flush();
            QPoint origin = ClientInWindow(*w).topLeft();
            if (!MovePixels(c->image, from.translated(origin), QPoint(dx, dy), moved.translated(origin))) {
                QImage pixels = c->image.copy(from.translated(origin));
                QPainter p(&c->image);
                p.setClipRect(moved.translated(origin));
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(from.topLeft() + QPoint(dx, dy) + origin, pixels);
                p.end();
            }
            AddDrawn(c->drawn, moved.translated(origin), c->image.rect());
            MarkDirty(hwnd);
        }
    }
    // A pending update inside the scrolled area moves with its pixels.
    RECT pending;
    if (GetUpdateRect(hwnd, &pending, FALSE)) {
        RECT inside;
        if (IntersectRect(&inside, &pending, &area) && EqualRect(&inside, &pending)) {
            bool erase = w->erase;
            ValidateRect(hwnd, nullptr);
            OffsetRect(&inside, dx, dy);
            RECT kept;
            if (IntersectRect(&kept, &inside, &limit)) {
                InvalidateRect(hwnd, &kept, erase ? TRUE : FALSE);
            }
        }
    }
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND child : std::vector<HWND>(w->children)) {
            RECT r;
            GetWindowRect(child, &r);
            MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
            SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    QRect box = uncovered.boundingRect();
    RECT ubox = uncovered.isEmpty() ? RECT{} : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    if (update_rect) {
        *update_rect = ubox;
    }
    if (auto* r = As<Region>(update_region, Kind::kRegion)) {
        r->region = uncovered;
    }
    if ((flags & SW_INVALIDATE) && !uncovered.isEmpty()) {
        for (const QRect& part : uncovered) {
            RECT pr{part.left(), part.top(), part.right() + 1, part.bottom() + 1};
            InvalidateRect(hwnd, &pr, (flags & SW_ERASE) ? TRUE : FALSE);
        }
    }
    return uncovered.isEmpty() ? NULLREGION : SIMPLEREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll == nullptr ? SW_SCROLLCHILDREN : 0);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR ? TRUE : FALSE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    RECT box;
    const RECT* target = rect;
    if (auto* r = As<Region>(region, Kind::kRegion)) {
        QRect b = r->region.boundingRect();
        box = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
        target = &box;
    }
    if (flags & RDW_FRAME) {
        detail::FrameChanged(hwnd);
    }
    if (flags & RDW_INVALIDATE) {
        InvalidateRect(hwnd, target, (flags & RDW_ERASE) ? TRUE : FALSE);
    }
    if (flags & RDW_VALIDATE) {
        ValidateRect(hwnd, target);
    }
    if (flags & RDW_UPDATENOW) {
        UpdateWindow(hwnd);
    }
    return TRUE;
}

} // namespace plat
