/*
 * Runs scrollable panes of text lines in which the markers {b} and {n} switch between bold and
 * normal. Creation stores an XiTextPane in the window's app data and the window in a list of live
 * panes; the functions that take a pane's window look it up there and do nothing for other
 * windows. Appended lines get a fixed y in content coordinates, from which painting subtracts the
 * scroll offset. The event handler passes scroll and close events on to the same functions that
 * callers use.
 */
#include "xi/classes/text_pane.h"

#include <algorithm>
#include <cstring>

#include "core/draw_tools.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/scroll_bar_create.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace {

constexpr int16_t kControlBar = 2; // the bar of a scroll-bar window
constexpr int32_t kQuitCommand = 32009;
constexpr uint32_t kPaneBack = 0xC0C0C0;

// The live panes' windows.
std::vector<XinWindow*>& Panes() {
    static std::vector<XinWindow*> panes;
    return panes;
}

// Membership in the list is tested before the app data is read, so a window of another kind, or a
// pane already closed, gives null and its app data is not taken for an XiTextPane.
XiTextPane* PaneOf(const XinWindow* window) {
    if (!window)
        return nullptr;
    auto& panes = Panes();
    if (std::find(panes.begin(), panes.end(), window) == panes.end())
        return nullptr;
    return reinterpret_cast<XiTextPane*>(XinWindowAppDataRead(window));
}

XiRect ClientOf(XinWindow* window) {
    XiRect r{};
    XinWindowClientRectGet(window, &r);
    return r;
}

// A scroll position as a percentage of what is hidden; 0 with nothing hidden.
int32_t Percent(int32_t offset, int32_t content, int32_t visible) {
    const int64_t excess = static_cast<int64_t>(content) - visible;
    if (excess <= 0)
        return 0;
    // With content 500, visible 300 and offset 50 the result is 50 * 100 / 200 = 25. The product
    // is formed in 64 bits because a large offset times 100 would overflow 32.
    return static_cast<int32_t>(static_cast<int64_t>(offset) * 100 / excess);
}

void SetBarPosition(const XiTextPane& pane, XinWindow* bar, bool vertical, int32_t position) {
    if (!bar)
        return;
    // A bar equal to the pane's window stands for the scroll bars built into that window,
    // addressed as 1 for vertical and 0 for horizontal. A different window is a bar of its own and
    // takes kControlBar.
    if (bar == pane.window)
        XinScrollBarPositionSet(bar, vertical ? 1 : 0, position);
    else
        XinScrollBarPositionSet(bar, kControlBar, position);
}

void SetVerticalPosition(const XiTextPane& pane) {
    SetBarPosition(pane, pane.vBar, true, Percent(pane.vOffset, pane.contentHeight, pane.visibleHeight));
}

void SetHorizontalPosition(const XiTextPane& pane) {
    SetBarPosition(pane, pane.hBar, false, Percent(pane.hOffset, pane.contentWidth, pane.visibleWidth));
}

void Metrics(XinWindow* window, CXinFont* font, int32_t& leading, int32_t& ascent, int32_t& descent) {
    XinWindowFontMap(window, font);
    XinFontMetricsGet(font, &leading, &ascent, &descent);
}

// A separate scroll bar of a child pane: kind 7 along the bottom, 8 along
// the right edge.
XinWindow* MakeBar(XinWindow* pane, bool vertical, const XiRect& rect) {
    XinWindow* bar = XinControlBarCreate(
        pane, {.id = static_cast<uint32_t>(vertical ? kXiTextPaneVBarId : kXiTextPaneHBarId),
               .kind = vertical ? kXinBarVertical : kXinBarHorizontal,
               .rect = rect});
    if (!bar)
        return nullptr;
    XinScrollBarDataSet(bar, kControlBar, 0, 101, 1, 0);
    return bar;
}

void DrawLine(XinWindow* window, const XiTextPane& pane, const XiTextPaneLine& line, int32_t x,
              int32_t baseline) {
    // Both faces are copies, so the line's and the pane's fonts stay unchanged. Boldness is set on
    // each copy: a line font that is itself bold still starts out normal.
    CXinFont* normal = nullptr;
    CXinFont* bold = nullptr;
    XinFontCopy(&normal, line.font ? line.font : pane.font);
    XinFontCopy(&bold, normal);
    XinFontBoldSet(normal, 0);
    XinFontBoldSet(bold, 1);
    XinWindowFontMap(window, normal);
    XinWindowFontMap(window, bold);
    CXinFont* face = normal;
    for (const XiTextPaneSegment& s : TextPaneSegments(line.text.c_str())) {
        // The face changes before the test for an empty segment, because such a segment still
        // counts: in {b}{x}abc the b segment has no text, x changes nothing, and abc is drawn
        // bold.
        if (s.code == 'b')
            face = bold;
        else if (s.code == 'n')
            face = normal;
        if (s.length <= 0)
            continue;
        const char* text = line.text.c_str() + s.begin;
        XinWindowTextDraw(window, face, x, baseline, text, s.length);
        x += XinFontTextWidthGet(face, text, s.length);
    }
    XinFontDestroy(normal);
    XinFontDestroy(bold);
}

void Paint(XinWindow* window, XiTextPane& pane) {
    XinWindowClipSet(window, nullptr);
    XiDrawPen pen;
    pen.Set(XiColor(0), kXiPenHollow, 1);
    XiDrawBrush brush;
    brush.Set(XiColor(kPaneBack), kXiBrushSolid);
    XinWindowPenSet(window, &pen);
    XinWindowBrushSet(window, &brush);
    const XiRect client = ClientOf(window);
    XinWindowRectDraw(window, &client);
    for (const XiTextPaneLine& line : pane.lines) {
        const int32_t top = line.y - pane.vOffset;
        if (top < -80 || top > pane.visibleHeight + 80)
            continue;
        // A line without its own font has no measured descent, so the pane's is used. With top 32,
        // height 16 and descent 3 the baseline is 32 + 16 - 3 - 1 = 44.
        const int32_t descent = line.font ? line.descent : pane.descent;
        DrawLine(window, pane, line, 8 - pane.hOffset, top + line.height - descent - 1);
    }
}

// Frees the record and the fonts it owns, but neither the window nor its entry in the list; a
// listed window has to be taken out first.
void FreePane(XiTextPane* pane) {
    for (XiTextPaneLine& line : pane->lines)
        XinFontDestroy(line.font);
    XinFontDestroy(pane->font);
    delete pane;
}

} // namespace

// Splits text, which must not be null, at markers of the form {x}, x being any one character, and
// leaves the markers out. For a{b}cd the result is n at 0 with length 1 and b at 4 with length 2.
// The last segment is added even when empty, so there is at least one.
std::vector<XiTextPaneSegment> TextPaneSegments(const char* text) {
    std::vector<XiTextPaneSegment> out;
    const auto length = static_cast<int32_t>(std::strlen(text));
    XiTextPaneSegment current{'n', 0, 0};
    int32_t i = 0;
    while (i < length) {
        const bool marker = text[i] == '{' && i + 2 < length && text[i + 2] == '}';
        // One place is kept for the final segment, so the count stays within
        // kXiTextPaneMaxSegments; further markers remain in the text as ordinary characters.
        if (marker && static_cast<int32_t>(out.size()) + 1 < kXiTextPaneMaxSegments) {
            current.length = i - current.begin;
            out.push_back(current);
            current = XiTextPaneSegment{text[i + 1], i + 3, 0};
            i += 3;
            continue;
        }
        ++i;
    }
    current.length = length - current.begin;
    out.push_back(current);
    return out;
}

// With a parent the pane is a child window whose bars are separate windows; without one it is a
// titled window that uses its built-in bars. The font is copied, so the caller keeps its own. Null
// when the window cannot be created.
XinWindow* TextPaneCreate(const char* title, const CXinFont* font, int32_t maxLines, XinWindow* parent,
                          const XiRect& rect, bool closeOnRequest, bool hBar, bool vBar,
                          bool keepWhenClosed) {
    auto* pane = new XiTextPane;
    pane->hBarHeight = XinMetricGet(2);
    pane->vBarWidth = XinMetricGet(3);
    pane->maxLines = maxLines;
    pane->closeOnRequest = closeOnRequest;
    pane->keepWhenClosed = keepWhenClosed;
    if (font)
        XinFontCopy(&pane->font, font);
    else
        pane->font = XinFontCreate();
    XinWindow* frame = XinWindowMainFrameGet();
    if (frame)
        Metrics(frame, pane->font, pane->leading, pane->ascent, pane->descent);
    else
        XinFontMetricsGet(pane->font, &pane->leading, &pane->ascent, &pane->descent);
    // At least one unit of leading keeps adjacent lines apart: leading 0, ascent 12 and descent 3
    // give a line height of 16.
    if (pane->leading == 0)
        pane->leading = 1;
    pane->lineHeight = pane->leading + pane->ascent + pane->descent;
    pane->charWidth =
        XinFontTextWidthGet(pane->font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52) / 52;
    // The scrollable width is a fixed 120 average characters, 840 units at a width of 7, and does
    // not follow the length of the lines.
    pane->contentWidth = 120 * pane->charWidth;
    pane->parent = parent;

    XiRect r = rect;
    XinWindowDef def{};
    def.kind = 0;
    def.rect = &r;
    def.title = title ? title : "";
    def.visible = 1;
    def.enabled = 1;
    def.handler = TextPaneEventHandler;
    def.app_data = reinterpret_cast<uintptr_t>(pane);
    XinWindow* window = nullptr;
    if (parent) {
        def.style = 3;
        def.parent = parent;
        XinPaneWindowCreate(&window, &def);
    } else {
        def.style = 2;
        def.parent = frame;
        def.title_bar = 1;
        def.vscroll = vBar ? 1 : 0;
        def.hscroll = hBar ? 1 : 0;
        XinWindowCreate(&window, &def);
    }
    // The window joins the list once it exists: the events of its creation
    // find no pane and are left alone.
    if (!window) {
        FreePane(pane);
        return nullptr;
    }
    pane->window = window;
    Panes().push_back(window);
    const XiRect client = ClientOf(window);
    const int32_t ch = client.bottom - client.top, cw = client.right - client.left;
    pane->visibleHeight = ch - (hBar ? pane->hBarHeight : 0);
    pane->visibleWidth = cw - (vBar ? pane->vBarWidth : 0);
    if (parent) {
        if (hBar)
            pane->hBar = MakeBar(window, false, XiRect{ch - pane->hBarHeight, 0, ch, pane->visibleWidth});
        if (vBar)
            pane->vBar = MakeBar(window, true, XiRect{0, cw - pane->vBarWidth, pane->visibleHeight, cw});
    } else {
        // The window's own handle marks built-in bars; SetBarPosition and the resize code test for
        // it.
        pane->hBar = pane->vBar = window;
        XinScrollBarDataSet(window, 1, 0, 101, 1, 0);
        XinScrollBarDataSet(window, 0, 0, 101, 1, 0);
    }
    return window;
}

void TextPaneAppendLine(XinWindow* window, const char* text, const CXinFont* font) {
    XiTextPane* pane = PaneOf(window);
    if (!pane)
        return;
    XiTextPaneLine line;
    // Taken before the oldest line may be dropped: with maxLines 1 the list is empty after that,
    // and the new line would start at 0 again.
    if (!pane->lines.empty())
        line.y = pane->lines.back().y + pane->lines.back().height;
    if (pane->maxLines > 0 && static_cast<int32_t>(pane->lines.size()) >= pane->maxLines) {
        XinFontDestroy(pane->lines.front().font);
        pane->lines.erase(pane->lines.begin());
    }
    // The line owns this copy, which is destroyed when the line is dropped, on clearing or with
    // the pane.
    if (font) {
        XinFontCopy(&line.font, font);
        Metrics(window, line.font, line.leading, line.ascent, line.descent);
        line.height = line.leading + line.ascent + line.descent;
    } else {
        line.height = pane->lineHeight;
    }
    line.text = text ? text : "";
    pane->contentHeight = line.y + line.height;
    const int32_t y = line.y, height = line.height;
    pane->lines.push_back(std::move(line));
    bool scrolled = false;
    // Once the content is taller than the view, the offset grows by the new line's height. With a
    // view of 100 and lines of 16, the seventh line makes the content 112 and the offset 16.
    if (pane->contentHeight > pane->visibleHeight) {
        pane->vOffset += height;
        scrolled = true;
    }
    // A frozen pane has recorded the line and moved its offset by now; the bar and the screen wait
    // for the thaw.
    if (pane->frozen)
        return;
    SetVerticalPosition(*pane);
    const XiRect strip{y - pane->vOffset, 0, y - pane->vOffset + height, pane->visibleWidth};
    if (scrolled) {
        const XiRect above{0, 0, strip.top, pane->visibleWidth};
        XinWindowRectScroll(window, &above, 0, -height);
    }
    XinWindowRectInvalidate(window, &strip);
}

void TextPaneClear(XinWindow* window) {
    XiTextPane* pane = PaneOf(window);
    if (!pane)
        return;
    for (XiTextPaneLine& line : pane->lines)
        XinFontDestroy(line.font);
    pane->lines.clear();
    pane->contentHeight = pane->contentWidth = 0;
    pane->vOffset = pane->hOffset = 0;
    XinWindowRectInvalidate(window, nullptr);
    SetVerticalPosition(*pane);
}

void TextPaneFreeze(XinWindow* window) {
    if (XiTextPane* pane = PaneOf(window))
        pane->frozen = true;
}

// Shows the pane from the top, not from the latest line. The whole window is invalidated because
// lines added while frozen did not ask for a repaint.
void TextPaneThaw(XinWindow* window) {
    XiTextPane* pane = PaneOf(window);
    if (!pane)
        return;
    pane->frozen = false;
    pane->vOffset = 0;
    XinWindowRectInvalidate(window, nullptr);
    SetVerticalPosition(*pane);
}

// With keepWhenClosed the window is merely hidden and the pane stays live, so lines can still be
// appended. Otherwise the pane is freed, and a pointer from TextPaneGet is no longer valid.
void TextPaneClose(XinWindow* window) {
    XiTextPane* pane = PaneOf(window);
    if (!pane)
        return;
    if (pane->keepWhenClosed) {
        XinWindowVisibleSet(window, 0);
        return;
    }
    auto& panes = Panes();
    // The pane leaves the list before the window is destroyed, so events sent during the
    // destruction find no pane and do not reach the freed record.
    panes.erase(std::find(panes.begin(), panes.end(), window));
    XinWindowAppDataWrite(window, 0);
    FreePane(pane);
    XinWindowDestroy(window);
}

void TextPaneDestroy(XinWindow* window) {
    if (XiTextPane* pane = PaneOf(window)) {
        pane->keepWhenClosed = false;
        TextPaneClose(window);
    }
}

// The former bar is not destroyed, and null means no bar. The visible width is not recomputed
// until the next resize, which also moves a separate bar to the right edge.
void TextPaneSetVerticalBar(XinWindow* window, XinWindow* bar) {
    if (XiTextPane* pane = PaneOf(window))
        pane->vBar = bar;
}

void TextPaneSetHorizontalBar(XinWindow* window, XinWindow* bar) {
    if (XiTextPane* pane = PaneOf(window))
        pane->hBar = bar;
}

const XiTextPane* TextPaneGet(const XinWindow* window) {
    return PaneOf(window);
}

// Codes 1 and 2 move by a line, 3 and 4 by a page, 5 and 6 go to thumb, a percentage. The bar is
// written back afterwards, since the offset reached may differ from the position asked for.
void TextPaneScrollVertical(XinWindow* window, int32_t code, int32_t thumb) {
    XiTextPane* pane = PaneOf(window);
    if (!pane)
        return;
    const int32_t excess = pane->contentHeight - pane->visibleHeight;
    const int32_t old = pane->vOffset;
    if (excess <= 0) {
        pane->vOffset = 0;
    } else {
        int32_t step = pane->lineHeight; // when no line lies at or below the top of the view
        for (const XiTextPaneLine& line : pane->lines) {
            if (line.y - pane->vOffset >= 0) {
                step = line.height;
                break;
            }
        }
        const XiRect client = ClientOf(window);
        const bool hasHBar = pane->hBar && pane->hBar != window;
        const int32_t page = client.bottom - client.top - (hasHBar ? pane->hBarHeight : 0);
        int64_t offset = pane->vOffset;
        switch (code) {
        case 1:
            offset -= step;
            break;
        case 2:
            offset += step;
            break;
        case 3:
            offset -= page;
            break;
        case 4:
            offset += page;
            break;
        case 5:
        case 6:
            offset = static_cast<int64_t>(excess) * thumb / 100;
            // Rounded down to a multiple of the pane's line height: an excess of 200 and a thumb
            // of 50 give 100, which becomes 96 at a line height of 16. The bar then shows 48.
            if (pane->lineHeight > 0)
                offset -= offset % pane->lineHeight;
            break;
        default:
            break;
        }
        pane->vOffset = static_cast<int32_t>(std::clamp<int64_t>(offset, 0, excess));
    }
    SetVerticalPosition(*pane);
    if (pane->vOffset != old) {
        const XiRect client = ClientOf(window);
        XinWindowRectScroll(window, &client, 0, old - pane->vOffset);
    }
}

void TextPaneScrollHorizontal(XinWindow* window, int32_t code, int32_t thumb) {
    XiTextPane* pane = PaneOf(window);
    if (!pane)
        return;
    // Negative when the pane is wider than its content; the uses below raise it to 0, as
    // std::clamp needs a lower bound not above the upper one.
    const int32_t excess = pane->contentWidth - pane->visibleWidth;
    const int32_t old = pane->hOffset;
    int64_t offset = pane->hOffset;
    switch (code) {
    case 1:
        offset -= pane->charWidth;
        break;
    case 2:
        offset += pane->charWidth;
        break;
    case 3:
        offset -= 10 * pane->charWidth;
        break;
    case 4:
        offset += 10 * pane->charWidth;
        break;
    case 5:
    case 6:
        offset = static_cast<int64_t>(std::max(excess, 0)) * thumb / 100;
        break;
    default:
        break;
    }
    pane->hOffset = static_cast<int32_t>(std::clamp<int64_t>(offset, 0, std::max(excess, 0)));
    if (pane->hBar)
        SetHorizontalPosition(*pane);
    if (pane->hOffset != old) {
        const XiRect client = ClientOf(window);
        const XiRect rows{0, 0, pane->visibleHeight, client.right};
        XinWindowRectScroll(window, &rows, old - pane->hOffset, 0);
    }
}

void TextPaneEventHandler(XinWindow* window, XinEvent* event) {
    XiTextPane* pane = PaneOf(window);
    if (!pane || !event)
        return;
    XinWindowCursorSet(window, 0);
    switch (event->type) {
    case XinEventResize: {
        pane->visibleHeight = event->v.size.height - (pane->hBar ? pane->hBarHeight : 0);
        pane->visibleWidth = event->v.size.width - (pane->vBar ? pane->vBarWidth : 0);
        // The offsets go back to the start before the bars are set, so that bars and repainted
        // text agree.
        pane->hOffset = pane->vOffset = 0;
        SetVerticalPosition(*pane);
        SetHorizontalPosition(*pane);
        XinWindowRectInvalidate(window, nullptr);
        const int32_t h = event->v.size.height, w = event->v.size.width;
        if (pane->hBar && pane->hBar != window) {
            const XiRect r{h - pane->hBarHeight, 0, h, pane->visibleWidth};
            XinWindowRectSet(pane->hBar, &r);
        }
        if (pane->vBar && pane->vBar != window) {
            const XiRect r{0, w - pane->vBarWidth, pane->visibleHeight, w};
            XinWindowRectSet(pane->vBar, &r);
        }
        return;
    }
    case XinEventUpdate:
        Paint(window, *pane);
        return;
    case XinEventCloseButton:
        // The pane may be freed by this call, so it is not touched afterwards.
        if (pane->closeOnRequest)
            TextPaneClose(window);
        return;
    case XinEventVScroll:
        TextPaneScrollVertical(window, event->v.scroll.action, event->v.scroll.position);
        return;
    case XinEventHScroll:
        TextPaneScrollHorizontal(window, event->v.scroll.action, event->v.scroll.position);
        return;
    case XinEventControl:
        if (event->v.control.id == kXiTextPaneVBarId)
            TextPaneScrollVertical(window, event->v.control.action, event->v.control.position);
        else if (event->v.control.id == kXiTextPaneHBarId)
            TextPaneScrollHorizontal(window, event->v.control.action, event->v.control.position);
        return;
    case XinEventMenuCommand:
        if (event->v.command.tag == kQuitCommand)
            XinAppQuit();
        return;
    default:
        return;
    }
}
