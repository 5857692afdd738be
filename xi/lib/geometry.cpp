/*
 * Converts between form units, pixels, window coordinates and scrolled interface coordinates, and
 * keeps an interface's scrolling, native child windows, clipping and caret in step with them.
 * Scroll positions and virtual sizes are held in form units, while origins and offsets are held in
 * pixels; the offset is the pixel form of the position. A scroll bar event passes through
 * XiItfScrollEvent to XiItfScrollBy, which limits the move, and then to ScrollWindowBy, which
 * shifts the picture and moves the native children. Drawing is bracketed by XiDrawBegin and
 * XiDrawEnd, which nest and must balance, because the caret stays hidden until the outermost pair
 * closes.
 */
#include "xi/lib/geometry.h"

#include <algorithm>
#include <cassert>

#include "xi/lib/access.h"
#include "xi/lib/list_events.h"
#include "xi/lib/preferences.h"
#include "xin/drawing.h"
#include "xin/focus.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace {

constexpr int32_t kVBarId = 32000;
constexpr int32_t kHBarId = 32001;

// One flag for all windows: set by scrolling and by invalidating, cleared by an update or destroy
// event. While it is set, XiItfScrollEvent holds back the Up and Down keys.
uint16_t g_repaint_pending = 0;

// Keeps the low 16 bits, so scaled coordinates have to stay within -32768 to 32767 to keep their
// value.
int16_t To16(int32_t value) {
    return static_cast<int16_t>(value);
}

// Falls back to the default font when the given font is null or has no record, and maps the record
// before anyone measures it. The result can still be null, so callers need a fallback size of
// their own.
CXinFont* MappedRecord(const XiFontImp* font) {
    CXinFont* record = font ? font->GetXinFont() : nullptr;
    if (!record) {
        XiFontHandle def;
        XiFontGetDefault(def);
        record = def.IsSet() ? def->GetXinFont() : nullptr;
    }
    if (record && !XinFontIsMapped(record))
        XinWindowFontMap(XinWindowMainFrameGet(), record);
    return record;
}

// The default font's cell, measured once per default font. It is keyed by
// the default font's generation, not its address: a new default font can be
// made where a freed one lived.
struct DefaultCell {
    uint32_t generation = 0; // XiFontDefaultGeneration when measured; 0 never
    // Used as it stands until a default font has been measured.
    int32_t width = 8, height = 16;
};

const DefaultCell& DefaultFontCell() {
    static DefaultCell cell;
    XiFontHandle def;
    XiFontGetDefault(def);
    // Measures again only when the generation has moved on. With no default font set, the last
    // measured cell stays in use.
    if (def.IsSet() && cell.generation != XiFontDefaultGeneration()) {
        cell.generation = XiFontDefaultGeneration();
        cell.width = XiFontCharWidth(def.Get());
        cell.height = XiFontCharHeight(def.Get());
    }
    return cell;
}

XiItfData* DataOfWindow(const XinWindow* window) {
    return XiItfDataOf(XiItfFromWindow(window));
}

// Takes pixels. Only points at or beyond both origins scroll; the strips above and to the left of
// the origin stay fixed. A null d gives false, so after a true result d can be used without
// another check.
bool InScrollRegion(const XiItfData* d, int32_t v, int32_t h) {
    return d && d->scrollable && h >= d->origin_h && v >= d->origin_v;
}

int32_t ClientHeight(const XiItfData* d) {
    XiRect c{};
    XinWindowClientRectGet(d->window, &c);
    return c.bottom - c.top;
}

int32_t ClientWidth(const XiItfData* d) {
    XiRect c{};
    XinWindowClientRectGet(d->window, &c);
    return c.right - c.left;
}

// Pixels to form units in one direction, rounded to the grid.
int32_t VToFu(const XiObj* itf, int32_t pixels) {
    // With a 16-pixel cell height, 100 pixels become 50 units, which round to 48.
    XiPoint p{pixels, 0};
    XiPixelsToFu(itf, &p, 1);
    return XiRoundFu(p.vertical);
}

int32_t HToFu(const XiObj* itf, int32_t pixels) {
    XiPoint p{0, pixels};
    XiPixelsToFu(itf, &p, 1);
    return XiRoundFu(p.horizontal);
}

XiRect BarRect(const XiItfData* d, bool vertical, bool other_bar) {
    XiRect c{};
    XinWindowClientRectGet(d->window, &c);
    const int32_t vw = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    const int32_t hh = static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
    // The bar starts at the scroll origin, so it runs beside the scrolling part only. When the
    // other bar is wanted too, this one stops short of the corner where they would overlap.
    if (vertical)
        return {d->origin_v, c.right - vw, c.bottom - (other_bar ? hh : 0), c.right};
    return {c.bottom - hh, d->origin_h, c.bottom, c.right - (other_bar ? vw : 0)};
}

// Makes, moves or destroys one of the interface's own bars.
void PlaceBar(XiItfData* d, bool vertical, bool wanted) {
    // A reference into the interface data, so creating or destroying the bar updates the stored
    // handle. If creation fails the handle stays null, and the code that sizes the visible area
    // then reserves no room for the bar.
    XinWindow*& bar = vertical ? d->v_bar : d->h_bar;
    if (!wanted) {
        if (bar)
            XinWindowDestroy(bar);
        bar = nullptr;
        return;
    }
    // Asks the wanted flag of the other bar rather than its handle: XiItfSetScrollable places the
    // vertical bar before the horizontal one exists, and the corner must already be left free.
    XiRect r = BarRect(d, vertical, vertical ? d->h_scroll_bar != 0 : d->v_scroll_bar != 0);
    if (bar) {
        XinWindowRectSet(bar, &r);
        return;
    }
    XinWindowDef def{};
    // XiItfScrollEvent recognises the bar's control events by this id.
    def.id = vertical ? kVBarId : kHBarId;
    def.kind = vertical ? 8 : 7;
    def.rect = &r;
    def.title = "";
    def.visible = 1;
    def.enabled = 1;
    def.parent = d->window;
    XinWindow* made = nullptr;
    if (XinWindowCreate(&made, &def))
        bar = made;
}

void SendScroll(XiObj* itf, uint16_t before, int32_t dh, int32_t dv) {
    XiEvent e{};
    e.type = kXiEventScroll;
    e.obj = XiObjWord(itf);
    e.v.scroll.before = before;
    e.v.scroll.dh = dh;
    e.v.scroll.dv = dv;
    XiItfCallback cb = XiItfDataOf(itf)->callback;
    if (cb)
        cb(itf, &e);
}

// Scrolls the window contents by the pixel change (dh, dv), with the scroll
// event before and after it; pos is already the new one.
void ScrollWindowBy(XiObj* itf, int32_t dh, int32_t dv) {
    XiItfData* d = XiItfDataOf(itf);
    // Pending painting is done first, while the offsets still match what is on the screen; after
    // the shift the same damage would lie elsewhere.
    XinWindowUpdate(d->window);
    XiDrawBegin(d->window);
    // The callback gets this event with the old offsets in force, and the second one after
    // offsets, bars and native children have all moved.
    SendScroll(itf, 1, dh, dv);
    d->offset_h += dh;
    d->offset_v += dv;
    XiRect c{};
    XinWindowClientRectGet(d->window, &c);
    // Starts at the origin, so the fixed strips are not shifted. The signs are reversed below
    // because a growing offset moves the contents up or left.
    const XiRect region{d->origin_v, d->origin_h, c.bottom, c.right};
    XinWindowRectScroll(d->window, &region, -dh, -dv);
    g_repaint_pending = 1;
    XiItfUpdateScrollBars(itf);
    XiMoveNativeChildren(itf);
    SendScroll(itf, 0, dh, dv);
    XiDrawEnd(d->window);
}

int32_t ScrollChange(int32_t action, int32_t thumb, int32_t pos, bool vertical) {
    // In form units: one character cell down, or four cells across.
    const int32_t line = vertical ? 8 : 32;
    switch (action) {
    case 1:
        return -line;
    case 2:
        return line;
    case 3:
        return -80;
    case 4:
        return 80;
    case 5:
        // The thumb gives an absolute position, so it is turned into a change. With thumb 83 and
        // pos 40, 83 rounds to 80 and the change is 40.
        return XiRoundFu(thumb) - pos;
    default:
        return 0;
    }
}

} // namespace

int32_t XiFontCharWidth(const XiFontImp* font) {
    CXinFont* record = MappedRecord(font);
    const int32_t width = record ? XinFontCharWidthGet(record) : 0;
    // Never returns zero or less, which matters because ScalePixelsToFu divides by this width.
    return width > 0 ? width : 8;
}

int32_t XiFontCharHeight(const XiFontImp* font) {
    int32_t leading = 0, ascent = 0, descent = 0, width = 0;
    XiFontMetrics(font, &leading, &ascent, &descent, &width);
    // Six pixels are added to the font's own height: leading 0, ascent 12 and descent 3 give 21.
    // Without metrics the sum is just 6, and the test below then chooses 16.
    const int32_t height = leading + ascent + descent + 6;
    return height > 6 ? height : 16;
}

void XiFontMetrics(const XiFontImp* font, int32_t* leading, int32_t* ascent, int32_t* descent,
                   int32_t* char_width) {
    *leading = *ascent = *descent = 0;
    CXinFont* record = MappedRecord(font);
    if (record)
        XinFontMetricsGet(record, leading, ascent, descent);
    *char_width = XiFontCharWidth(font);
}

// Uses the width stored by XiItfMeasureCell; an interface not yet measured, or with no data, gets
// the default font's cell. The result is positive either way.
int32_t XiCharWidth(const XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    return d && d->char_width > 0 ? d->char_width : DefaultFontCell().width;
}

int32_t XiCharHeight(const XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    return d && d->char_height > 0 ? d->char_height : DefaultFontCell().height;
}

// Has to run again whenever the interface's font changes, since the conversions read the stored
// cell and not the font.
void XiItfMeasureCell(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return;
    d->char_width = XiFontCharWidth(d->font.Get());
    d->char_height = XiFontCharHeight(d->font.Get());
}

namespace {

// Form units are eighths of the character cell: cw and ch are the cell's
// width and height in pixels.
void ScaleFuToPixels(XiPoint* points, int32_t n, int32_t cw, int32_t ch) {
    for (int32_t i = 0; i < n; ++i) {
        // Multiplies before dividing to keep the fraction as long as possible; the division then
        // cuts toward zero. With ch 21, 8 units give 21 pixels and 12 units give 31 (252 / 8 =
        // 31.5).
        points[i].vertical = To16(points[i].vertical * ch / 8);
        points[i].horizontal = To16(points[i].horizontal * cw / 8);
    }
}

void ScalePixelsToFu(XiPoint* points, int32_t n, int32_t cw, int32_t ch) {
    for (int32_t i = 0; i < n; ++i) {
        // Cuts toward zero as well, so a round trip can lose a unit: with ch 21, 12 units become
        // 31 pixels, and those come back as 11. The cell sizes must not be zero.
        points[i].vertical = To16(points[i].vertical * 8 / ch);
        points[i].horizontal = To16(points[i].horizontal * 8 / cw);
    }
}

} // namespace

void XiFuToPixels(const XiObj* itf, XiPoint* points, int32_t n) {
    ScaleFuToPixels(points, n, XiCharWidth(itf), XiCharHeight(itf));
}

void XiPixelsToFu(const XiObj* itf, XiPoint* points, int32_t n) {
    ScalePixelsToFu(points, n, XiCharWidth(itf), XiCharHeight(itf));
}

void XiFuToPixelsWithFont(const XiFontImp* font, XiPoint* points, int32_t n) {
    ScaleFuToPixels(points, n, XiFontCharWidth(font), XiFontCharHeight(font));
}

void XiPixelsToFuWithFont(const XiFontImp* font, XiPoint* points, int32_t n) {
    ScalePixelsToFu(points, n, XiFontCharWidth(font), XiFontCharHeight(font));
}

void XiFuToPixelsRect(const XiObj* itf, XiRect* r) {
    assert(r != nullptr);
    // Converts the edges, not the size, so rectangles that touch in form units still touch in
    // pixels. Equal widths may then differ by a pixel: with a 7-pixel cell width, 0 to 4 becomes 0
    // to 3, but 4 to 8 becomes 3 to 7.
    XiPoint p[2] = {{r->top, r->left}, {r->bottom, r->right}};
    XiFuToPixels(itf, p, 2);
    *r = {p[0].vertical, p[0].horizontal, p[1].vertical, p[1].horizontal};
}

void XiPixelsToFuRect(const XiObj* itf, XiRect* r) {
    assert(r != nullptr);
    XiPoint p[2] = {{r->top, r->left}, {r->bottom, r->right}};
    XiPixelsToFu(itf, p, 2);
    *r = {p[0].vertical, p[0].horizontal, p[1].vertical, p[1].horizontal};
}

int32_t XiRoundFu(int32_t value) {
    // Rounds to the nearest multiple of 8, with halves going away from zero: 11 gives 8, 12 gives
    // 16 and -12 gives -16. The separate negative case is needed because integer division cuts
    // toward zero.
    return value >= 0 ? (value + 4) / 8 * 8 : (value - 4) / 8 * 8;
}

void XiRoundFuPoint(XiPoint* point) {
    assert(point != nullptr);
    point->vertical = XiRoundFu(point->vertical);
    point->horizontal = XiRoundFu(point->horizontal);
}

// Counts only whole cells: a client height of 100 pixels with a 16-pixel cell holds 6 cells, so
// the bottom is 48. Returns null, leaving out untouched, when the interface has no data.
XiRect* XiItfFuRect(XiObj* itf, XiRect* out) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return nullptr;
    *out = {0, 0, ClientHeight(d) / XiCharHeight(itf) * 8, ClientWidth(d) / XiCharWidth(itf) * 8};
    return out;
}

void XiRectGrow(XiRect* r, int32_t n) {
    assert(r != nullptr);
    *r = {r->top - n, r->left - n, r->bottom + n, r->right + n};
}

void XiRectMove(XiRect* r, int32_t dv, int32_t dh) {
    assert(r != nullptr);
    *r = {r->top + dv, r->left + dh, r->bottom + dv, r->right + dh};
}

bool XiRectIsEmpty(const XiRect* r) {
    assert(r != nullptr);
    return r->top >= r->bottom || r->left >= r->right;
}

// out is written even when the result is false, and may then have its edges the wrong way round.
// It may be the same rectangle as a or b, which XiVisiblePart relies on.
bool XiRectIntersect(XiRect* out, const XiRect* a, const XiRect* b) {
    assert(a != nullptr);
    assert(b != nullptr);
    *out = {std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
            std::min(a->right, b->right)};
    return !XiRectIsEmpty(out);
}

bool XiPointInRect(const XiRect* r, const XiPoint* p) {
    assert(r != nullptr);
    assert(p != nullptr);
    // The bottom and right edges are outside, so a point on the border between two touching
    // rectangles belongs to just one of them.
    return p->vertical >= r->top && p->vertical < r->bottom && p->horizontal >= r->left &&
           p->horizontal < r->right;
}

// The origin arrives in form units but is stored in pixels. The wanted flags are stored before the
// bars are placed, because each bar's length depends on whether the other is wanted.
void XiItfSetScrollable(XiObj* itf, int32_t origin_v, int32_t origin_h, uint16_t v_bar, uint16_t h_bar) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return;
    d->scrollable = 1;
    d->v_scroll_bar = v_bar;
    d->h_scroll_bar = h_bar;
    XiPoint origin{origin_v, origin_h};
    XiFuToPixels(itf, &origin, 1);
    d->origin_v = origin.vertical;
    d->origin_h = origin.horizontal;
    d->pos_v = d->pos_h = 0;
    XiRect r{};
    xi_get_rect(itf, &r);
    // The scrolled extent is what remains of the interface's rectangle past the origin.
    d->virtual_height = VToFu(itf, r.bottom - d->origin_v);
    d->virtual_width = HToFu(itf, r.right - d->origin_h);
    PlaceBar(d, true, v_bar != 0);
    PlaceBar(d, false, h_bar != 0);
    XiItfRecalcScroll(d->window, itf);
    XiInvalidate(d->window, nullptr);
}

// Needed after the client size or the bars change, and after the bars are placed, since it
// reserves room only for bars that exist. No scroll event is sent; when the offset changes, the
// whole window is invalidated instead.
void XiItfRecalcScroll(XinWindow* window, XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d || !d->scrollable)
        return;
    const int32_t hh = d->h_bar ? static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight)) : 0;
    const int32_t vw = d->v_bar ? static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth)) : 0;
    d->visible_height = VToFu(itf, ClientHeight(d) - d->origin_v - hh);
    d->visible_width = HToFu(itf, ClientWidth(d) - d->origin_h - vw);
    const bool fits =
        d->pos_v + d->visible_height <= d->virtual_height && d->pos_h + d->visible_width <= d->virtual_width;
    if (!fits) {
        // Pulls the position back so that no space shows past the end: with virtual height 400 and
        // position 200, a visible height growing from 200 to 240 gives 160. When everything fits,
        // the limit is negative and the position becomes 0.
        d->pos_v = std::max(0, std::min(d->pos_v, d->virtual_height - d->visible_height));
        d->pos_h = std::max(0, std::min(d->pos_h, d->virtual_width - d->visible_width));
        XiPoint px{d->pos_v, d->pos_h};
        XiFuToPixels(itf, &px, 1);
        const bool changed = px.vertical != d->offset_v || px.horizontal != d->offset_h;
        d->offset_v = px.vertical;
        d->offset_h = px.horizontal;
        XiDrawBegin(window);
        if (changed) {
            XiInvalidate(window, nullptr);
            XiMoveNativeChildren(itf);
        }
        XiDrawEnd(window);
    }
    XiItfUpdateScrollBars(itf);
}

void XiItfUpdateScrollBars(XiObj* itf) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return;
    if (d->v_bar)
        XinScrollBarDataSet(d->v_bar, 1, 0, d->virtual_height, d->visible_height, d->pos_v);
    if (d->h_bar)
        XinScrollBarDataSet(d->h_bar, 0, 0, d->virtual_width, d->visible_width, d->pos_h);
}

// change_fu is relative and may be of any size. The move is cut at both ends of the range, and one
// that changes nothing sends no events.
void XiItfScrollBy(XiObj* itf, bool vertical, int32_t change_fu) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d || !d->scrollable)
        return;
    int32_t& pos = vertical ? d->pos_v : d->pos_h;
    const int32_t limit =
        vertical ? d->virtual_height - d->visible_height : d->virtual_width - d->visible_width;
    const int32_t next = std::max(0, std::min(pos + change_fu, limit));
    const int32_t moved = next - pos;
    if (moved == 0)
        return;
    pos = next;
    XiPoint now{d->pos_v, d->pos_h};
    XiFuToPixels(itf, &now, 1);
    // Takes the difference of converted positions instead of converting the change, so rounding
    // does not build up. With a 21-pixel cell height, two steps of 12 units reach 24 units, or 63
    // pixels, while 12 converted alone gives 31 each time, or 62.
    const int32_t dv = vertical ? now.vertical - d->offset_v : 0;
    const int32_t dh = vertical ? 0 : now.horizontal - d->offset_h;
    ScrollWindowBy(itf, dh, dv);
}

// Returns 0 only for an Up or Down key pressed while a repaint is pending, and 1 for everything
// else, including events it has handled.
int16_t XiItfScrollEvent(XinWindow* window, XinEvent* event) {
    assert(event != nullptr);
    XiObj* itf = XiItfFromWindow(window);
    XiItfData* d = XiItfDataOf(itf);
    switch (event->type) {
    case XinEventDestroy:
    case XinEventUpdate:
        g_repaint_pending = 0;
        return 1;
    case XinEventResize:
        if (d && d->scrollable) {
            // Passes whether the bar exists now, so a resize moves existing bars and creates none.
            PlaceBar(d, true, d->v_bar != nullptr);
            PlaceBar(d, false, d->h_bar != nullptr);
            XiItfRecalcScroll(window, itf);
            XiInvalidate(window, nullptr);
        }
        return 1;
    case XinEventMouseDown:
    case XinEventMouseUp:
    case XinEventMouseMove:
    case XinEventMouseDouble: {
        // The event is rewritten in place into interface coordinates, so passing the same mouse
        // event through twice would add the scroll offset twice.
        XiPoint p{event->v.mouse.v, event->v.mouse.h};
        XiToXiPoint(window, &p);
        event->v.mouse.v = p.vertical;
        event->v.mouse.h = p.horizontal;
        return 1;
    }
    case XinEventCharacter:
        if (g_repaint_pending && (event->v.key.key == XinKeyUp || event->v.key.key == XinKeyDown))
            return 0;
        return 1;
    case XinEventControl: {
        const int32_t id = event->v.control.id;
        if (!d || !d->scrollable || (id != kVBarId && id != kHBarId))
            return 1;
        const int32_t action = event->v.control.action;
        // Action 6 gets through, but ScrollChange gives 0 for it, so nothing moves.
        if (action < 1 || action > 6)
            return 1;
        const bool vertical = id == kVBarId;
        const int32_t pos = vertical ? d->pos_v : d->pos_h;
        XiItfScrollBy(itf, vertical, ScrollChange(action, event->v.control.position, pos, vertical));
        return 1;
    }
    default:
        return 1;
    }
}

// Scrolls just far enough to show the object with its margins. Containers and other grouping kinds
// are left alone, as are objects in the fixed strips.
void XiObjScrollIntoView(XiObj* obj) {
    assert(obj != nullptr);
    switch (obj->type) {
    case XIT_CONTAINER:
    case XIT_FORM:
    case XIT_GROUP:
    case XIT_COLUMN:
    case XIT_ITF:
    case XIT_LIST:
        return;
    default:
        break;
    }
    XiObj* itf = obj->itf;
    XiItfData* d = XiItfDataOf(itf);
    if (!d || !d->scrollable)
        return;
    XiRect r{};
    xi_get_rect(obj, &r);
    if (!InScrollRegion(d, r.top, r.left))
        return;
    const int32_t mh = static_cast<int32_t>(xi_get_pref(kXiPrefViewMarginH));
    const int32_t mv = static_cast<int32_t>(xi_get_pref(kXiPrefViewMarginV));
    XiPoint virt{d->virtual_height, d->virtual_width};
    XiFuToPixels(itf, &virt, 1);
    // The margins are cut at the ends of the virtual area, so an object at the very edge does not
    // ask for a scroll beyond it.
    const XiRect grown{std::max(0, r.top - mv), std::max(0, r.left - mh),
                       std::min(virt.vertical + d->origin_v, r.bottom + mv),
                       std::min(virt.horizontal + d->origin_h, r.right + mh)};
    const int32_t hh = d->h_bar ? static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight)) : 0;
    const int32_t vw = d->v_bar ? static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth)) : 0;
    // The part now visible, in the same unscrolled coordinates as the object's rectangle.
    const XiRect seen{d->origin_v + d->offset_v, d->origin_h + d->offset_h,
                      d->offset_v + ClientHeight(d) - hh, d->offset_h + ClientWidth(d) - vw};
    // The start edge is tested first, so it wins when both edges are out of view. With 100 to 300
    // visible, an object from 290 to 330 gives 30 and one from 80 to 120 gives -20.
    auto change = [](int32_t lo, int32_t hi, int32_t seen_lo, int32_t seen_hi) {
        if (lo < seen_lo)
            return lo - seen_lo;
        if (hi > seen_hi)
            return hi - seen_hi;
        return 0;
    };
    XiPoint delta{change(grown.top, grown.bottom, seen.top, seen.bottom),
                  change(grown.left, grown.right, seen.left, seen.right)};
    XiPixelsToFu(itf, &delta, 1);
    if (delta.vertical != 0)
        XiItfScrollBy(itf, true, delta.vertical);
    if (delta.horizontal != 0)
        XiItfScrollBy(itf, false, delta.horizontal);
}

void XiItfScrollOffsets(XinWindow* window, int32_t* h, int32_t* v) {
    const XiItfData* d = DataOfWindow(window);
    *h = d ? d->offset_h : 0;
    *v = d ? d->offset_v : 0;
}

// With origin 40 and offset 100, a point at 150 lands at 50, while one at 20 lies in the fixed
// strip and stays. One at 60 lands at -40, so results may fall outside the scrolling area and need
// clipping.
void XiToWindowPoint(XinWindow* window, XiPoint* p) {
    assert(p != nullptr);
    const XiItfData* d = DataOfWindow(window);
    if (!InScrollRegion(d, p->vertical, p->horizontal))
        return;
    p->vertical -= d->offset_v;
    p->horizontal -= d->offset_h;
}

void XiToWindowRect(XinWindow* window, XiRect* r) {
    assert(r != nullptr);
    // The top left corner alone decides whether the rectangle scrolls, and the whole rectangle
    // then moves with it, keeping its size.
    XiPoint corner{r->top, r->left};
    XiToWindowPoint(window, &corner);
    XiRectMove(r, corner.vertical - r->top, corner.horizontal - r->left);
}

// Undoes XiToWindowPoint for points visible in the scrolling area. The region test here is made on
// window coordinates, so a point that was scrolled out past the origin is not brought back.
void XiToXiPoint(XinWindow* window, XiPoint* p) {
    assert(p != nullptr);
    const XiItfData* d = DataOfWindow(window);
    if (!InScrollRegion(d, p->vertical, p->horizontal))
        return;
    p->vertical += d->offset_v;
    p->horizontal += d->offset_h;
}

void XiMoveNativeChildren(XiObj* obj) {
    XiItfData* d = XiItfDataOf(obj->itf);
    if (!d)
        return;
    XiRect r{};
    switch (obj->type) {
    case XIT_BTN: {
        auto* b = static_cast<XiBtnData*>(obj->data);
        if (b->window && InScrollRegion(d, b->rect.top, b->rect.left)) {
            // Works on a copy: the stored rectangle stays in unscrolled coordinates, so repeated
            // calls do not add up the offset.
            r = b->rect;
            XiToWindowRect(d->window, &r);
            XinWindowRectSet(b->window, &r);
        }
        break;
    }
    case XIT_LIST: {
        XiRect list{};
        if (xi_get_rect(obj, &list) && InScrollRegion(d, list.top, list.left))
            XiListBarsPlace(obj); // the bars are native windows: they move with the scroll
        break;
    }
    case XIT_RECT:
    case XIT_SELF_DRAWN: {
        XiEvent e{};
        e.type = kXiEventMoved;
        e.obj = XiObjWord(obj);
        xi_get_rect(obj, &e.v.moved.rect);
        XiToWindowRect(d->window, &e.v.moved.rect);
        // A zero result skips this object's children; its siblings are still visited, since only
        // this level of the recursion returns.
        if (!XiEventCallbackDispatch(obj->itf, &e))
            return;
        break;
    }
    default:
        break;
    }
    for (int16_t i = 0; i < obj->nbr_children; ++i)
        XiMoveNativeChildren(obj->children[i]);
    if (obj->type == XIT_ITF) {
        if (!d->paint_all)
            XinWindowUpdate(d->window);
        XinWindowClipSet(d->window, nullptr);
    }
}

void XiInvalidate(XinWindow* window, const XiRect* r) {
    if (!window)
        return;
    if (!r) {
        XinWindowRectInvalidate(window, nullptr);
        g_repaint_pending = 1;
        return;
    }
    if (XiRectIsEmpty(r))
        return;
    XiRect t = *r;
    XiToWindowRect(window, &t);
    XiRect client{};
    if (!XinWindowClientRectGet(window, &client))
        return;
    XiRect part{};
    // Returns before the flag is set when nothing is visible. No region is invalidated then, and a
    // flag left set would hold back the arrow keys until some other update cleared it.
    if (!XiRectIntersect(&part, &t, &client))
        return;
    XinWindowRectInvalidate(window, &part);
    g_repaint_pending = 1;
}

bool XiRepaintPending() {
    return g_repaint_pending != 0;
}

bool XiRectNeedsPaint(XinWindow* window, const XiRect* r) {
    XiRect t = *r;
    XiToWindowRect(window, &t);
    return XinWindowRectNeedsUpdate(window, &t) != 0;
}

// Changes r in place from interface to window coordinates, and cuts it to the area between the
// origin and the bars if it scrolls. Returns false when nothing is left.
bool XiVisiblePart(XinWindow* window, XiRect* r) {
    const XiItfData* d = DataOfWindow(window);
    // Must be asked before the translation, since a scrolled rectangle may afterwards start above
    // or left of the origin and would pass for a fixed one.
    const bool scrolled = InScrollRegion(d, r->top, r->left);
    XiToWindowRect(window, r);
    if (!scrolled)
        return !XiRectIsEmpty(r);
    XiRect c{};
    XinWindowClientRectGet(d->window, &c);
    const int32_t hh = d->h_bar ? static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight)) : 0;
    const int32_t vw = d->v_bar ? static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth)) : 0;
    const XiRect area{d->origin_v, d->origin_h, c.bottom - hh, c.right - vw};
    return XiRectIntersect(r, r, &area);
}

void XiClipSet(XinWindow* window, const XiRect* r) {
    if (!r) {
        XinWindowClipSet(window, nullptr);
        return;
    }
    XiRect part = *r;
    XiVisiblePart(window, &part);
    // An object scrolled out of view can leave a reversed rectangle here. These two lines make it
    // at least a pixel wide and never of negative height, so a clip is still set.
    part.right = std::max(part.right, part.left + 1);
    part.top = std::min(part.top, part.bottom);
    XinWindowClipSet(window, &part);
}

// False tells the caller there is nothing to draw; the clip set earlier is then still in force.
bool XiClip(XinWindow* window, const XiRect* r, bool limit_to_update) {
    XiRect part = *r;
    if (!XiVisiblePart(window, &part))
        return false;
    if (limit_to_update && !XinWindowRectNeedsUpdate(window, &part))
        return false;
    XinWindowClipSet(window, &part);
    return true;
}

void XiDrawBegin(XinWindow* window) {
    XinWindowDrawOpen(window);
    XiItfData* d = DataOfWindow(window);
    if (!d)
        return;
    // Only the outermost call hides the native caret. The count goes up even when the caret is
    // off, because it may be switched on before the matching XiDrawEnd.
    if (++d->caret.suspend == 1 && d->caret.on)
        XinWindowCaretOff(window);
}

namespace {

// Shows the native caret for the interface's caret at p (its bottom, in
// interface coordinates), translated with its clip; an all-zero clip is none.
void ShowNativeCaret(XinWindow* window, const XiItfData& d, XiPoint p) {
    XiToWindowPoint(window, &p);
    XiRect clip = d.caret.clip;
    const bool clipped = clip.top != 0 || clip.left != 0 || clip.bottom != 0 || clip.right != 0;
    if (clipped)
        XiToWindowRect(window, &clip);
    XinWindowCaretOn(window, p.horizontal, p.vertical, d.caret.height, 0, clipped ? &clip : nullptr);
}

} // namespace

void XiDrawEnd(XinWindow* window) {
    XinWindowDrawClose(window);
    XiItfData* d = DataOfWindow(window);
    if (!d || d->caret.suspend == 0)
        return;
    if (--d->caret.suspend != 0 || !d->caret.on)
        return;
    XiPoint p{d->caret.v, d->caret.h};
    if (d->scrollable && InScrollRegion(d, p.vertical, p.horizontal)) {
        // One pixel wide, since a rectangle without width would count as empty.
        XiRect at{p.vertical, p.horizontal, p.vertical + d->caret.height, p.horizontal + 1};
        if (!XiVisiblePart(window, &at))
            return;
    }
    ShowNativeCaret(window, *d, p);
}

void XiCaretOn(XinWindow* window, int32_t h, int32_t v, int32_t height, const XiRect* clip) {
    XiItfData* d = DataOfWindow(window);
    if (!d)
        return;
    // The state is recorded even during drawing, and the outermost XiDrawEnd then shows the caret
    // from it. The clip is copied, so the caller's rectangle need not outlive the call.
    d->caret.h = h;
    d->caret.v = v;
    d->caret.height = height;
    d->caret.clip = clip ? *clip : XiRect{};
    d->caret.on = 1;
    if (d->caret.suspend)
        return;
    XiPoint p{v, h};
    ShowNativeCaret(window, *d, p);
}

void XiCaretOff(XinWindow* window) {
    XiItfData* d = DataOfWindow(window);
    if (!d)
        return;
    // During drawing the native caret is already hidden, so clearing the flag is enough to stop
    // XiDrawEnd from showing it again.
    d->caret.on = 0;
    if (!d->caret.suspend)
        XinWindowCaretOff(window);
}
