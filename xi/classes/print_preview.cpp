/*
 * Shows a print run on the screen, one band of one page at a time, scaled from printer units to
 * the screen's font. PrintRunPreview makes the window, has the run measured and shows the first
 * page; from then on the two event handlers drive the run: one paints, scrolls and frees it, the
 * other turns pages or prints. Rows, bands and page content come from the print run's functions,
 * which work on the same state. The window's application data points to that state, and writing 0
 * there before closing the window keeps the destroy event from freeing the run.
 */
#include "xi/classes/print_preview.h"

#include <algorithm>

#include "xi/classes/print_run.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/interface.h"
#include "xi/lib/xi_event.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/drawing.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace {

// The bar's buttons: id, text, rectangle in form units, the button the tab key goes to.
struct BarButton {
    int32_t id;
    const char* text;
    XiRect rect;
    int32_t next;
};
// The next ids make the tab key go round in the order shown: 2, 3, 5, 4 and back to 2. Each button
// is 64 units wide with 8 between neighbours.
constexpr BarButton kButtons[] = {
    {kXiPreviewPrev, "Prev", {4, 4, 16, 68}, kXiPreviewNext},
    {kXiPreviewNext, "Next", {4, 76, 16, 140}, kXiPreviewPrint},
    {kXiPreviewPrint, "Print", {4, 148, 16, 212}, kXiPreviewClose},
    {kXiPreviewClose, "Close", {4, 220, 16, 284}, kXiPreviewPrev},
};

// Null also after the application data was set to 0, which is how a window is cut off from its
// run.
XiPrintRunState* StateOf(XinWindow* window) {
    return window ? reinterpret_cast<XiPrintRunState*>(XinWindowAppDataRead(window)) : nullptr;
}

// The button bar covers the top of the client area, so only the height below it counts as visible;
// Scroll reckons its excess the same way.
void SetScrollBars(XiPrintRunState* s, int32_t width, int32_t height) {
    XinScrollBarDataSet(s->window, 0, 0, s->content_width, width, 0);
    XinScrollBarDataSet(s->window, 1, 0, s->content_height, height - s->bar_height, 0);
}

void ClientSize(XinWindow* window, int32_t& width, int32_t& height) {
    XinRect client;
    XinWindowClientRectGet(window, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
}

// Back to the top left corner of the page, and repainted.
void Reset(XiPrintRunState* s) {
    // After a resize the old offsets may lie outside the new scroll range, so both go back to 0
    // together with the scroll bars.
    s->h_offset = s->v_offset = 0;
    int32_t width = 0, height = 0;
    ClientSize(s->window, width, height);
    SetScrollBars(s, width, height);
    XinWindowRectInvalidate(s->window, nullptr);
}

XiPrintPageLayout* LayoutOfPage(XiPrintRunState* s, int32_t page) {
    return page == 1 ? s->first_layout : &s->other_layout;
}

// A negative band asks for the page's last one, as needed when going back from band 1. The layout
// has to be chosen before the band, because the band count belongs to the layout.
void ShowPage(XiPrintRunState* s, int32_t page, int32_t band) {
    s->page = page;
    PrintRunUseLayout(s, LayoutOfPage(s, page));
    (void)PrintRunLayOutPage(s);
    s->band = band < 0 ? s->current->band_count : band;
    if (s->list)
        PrintRunSelectBand(s);
}

// The run is the application data of the bar's interface, where PrintPreviewButtonHandler finds
// it. If the bar cannot be made its height goes back to 0 and the page uses the whole client area.
void BuildButtonBar(XiPrintRunState* s) {
    XiObjDef* itf = xi_create_itf_def(1, PrintPreviewButtonHandler, nullptr, const_cast<char*>(""),
                                      reinterpret_cast<uintptr_t>(s));
    if (!itf)
        return;
    auto* id = static_cast<XiItfDef*>(itf->type_def);
    id->attach_window = s->window;
    for (const BarButton& b : kButtons)
        xi_add_button_def(itf, b.id, &b.rect, 65, b.text, b.next);
    XiRect rect;
    xi_get_def_rect(itf, &rect);
    s->bar_height = rect.bottom - rect.top;
    s->button_bar = xi_create(nullptr, itf);
    xi_def_free(itf);
    if (!s->button_bar)
        s->bar_height = 0;
}

void DeleteButtonBar(XiPrintRunState* s) {
    // The field is cleared before the deletion, which can close the window and free the run; the
    // state must not be touched after xi_delete.
    XiObj* bar = s->button_bar;
    s->button_bar = nullptr;
    if (bar)
        xi_delete(bar);
}

void Paint(XiPrintRunState* s) {
    XinWindow* w = s->window;
    XinWindowClipSet(w, nullptr);
    XiDrawTools tools;
    XinDrawToolsNormalGet(&tools);
    XinWindowDrawToolsSet(w, &tools);
    XinWindowDrawModeSet(w, kXiDrawModeCopy);
    XiDrawPen hollow;
    hollow.Set(XiColor(0xFFFFFFu), kXiPenHollow, 0);
    XinWindowPenSet(w, &hollow);
    XiDrawBrush brush;
    brush.Set(XiColor(0xFFFFFFu), kXiBrushSolid);
    XinWindowBrushSet(w, &brush);
    // Everything is painted white first; the sheet is what the rectangles below leave uncovered.
    const XiRect all{0, 0, 32767, 32767};
    XinWindowRectDraw(w, &all);
    brush.Set(XiColor(XinColorSystemGet(2)), kXiBrushSolid);
    XinWindowBrushSet(w, &brush);
    const XiRect bar{0, 0, s->bar_height, 32767};
    XinWindowRectDraw(w, &bar);
    int32_t width = 0, height = 0;
    ClientSize(w, width, height);
    const XiRect below{s->bar_height, 0, height, width};
    XinWindowClipSet(w, &below);
    const int32_t page_bottom = PrintRunScaleY(s, s->page_rect.bottom);
    const int32_t page_right = PrintRunScaleX(s, s->page_rect.right);
    // Four strips in page coordinates: above, left, right and below. With a page 700 wide and 1000
    // high, a bar of 30 and no scrolling, the white sheet runs from 40 to 740 across and from 70
    // to 1070 down.
    const XiRect around[] = {
        {-16383, -16383, 0, 16383},
        {0, -16383, page_bottom, 0},
        {0, page_right, page_bottom, 16383},
        {page_bottom, -16383, 16383, 16383},
    };
    // The margin of 40 and these sums must agree with Placed in the print run, else the content is
    // drawn beside its sheet.
    const int32_t dx = 40 + s->h_offset, dy = 40 + s->v_offset + s->bar_height;
    for (XiRect r : around) {
        if (r.top >= r.bottom || r.left >= r.right)
            continue;
        r = XiRect{r.top + dy, r.left + dx, r.bottom + dy, r.right + dx};
        XinWindowRectDraw(w, &r);
    }
    PrintRunDrawPage(s);
}

// Offsets run from -excess to 0. With content of 1500 and 600 visible the excess is 900, and a
// thumb at 300 gives an offset of -300.
void Scroll(XiPrintRunState* s, bool vertical, int32_t action, int32_t thumb) {
    XinRect client;
    XinWindowClientRectGet(s->window, &client);
    // The bar stays where it is, so only the area under it is scrolled.
    client.top += s->bar_height;
    const int32_t visible = vertical ? client.bottom - client.top : client.right - client.left;
    const int32_t excess = (vertical ? s->content_height : s->content_width) - visible;
    int32_t& offset = vertical ? s->v_offset : s->h_offset;
    const int32_t before = offset;
    if (excess > 0) {
        const int32_t line = vertical ? s->screen_row_height : s->screen_char_width;
        switch (action) {
        case 1:
            offset += line;
            break;
        case 2:
            offset -= line;
            break;
        case 3:
            offset += visible / 2;
            break;
        case 4:
            offset -= visible / 2;
            break;
        case 5:
        case 6:
            offset = -thumb;
            break;
        default:
            break;
        }
        offset = std::clamp(offset, -excess, 0);
    } else {
        offset = 0;
    }
    XinScrollBarPositionSet(s->window, vertical ? 1 : 0, -offset);
    XinWindowClipSet(s->window, nullptr);
    // The window moves by what the offset really changed: at -890 a line of 20 is clamped to -900
    // and shifts the picture by 10.
    if (offset != before)
        XinWindowRectScroll(s->window, &client, vertical ? 0 : offset - before,
                            vertical ? offset - before : 0);
}

void PrintFromPreview(XiPrintRunState* s) {
    XinWindow* window = s->window;
    // The run leaves the window first, so that closing it frees nothing.
    XinWindowAppDataWrite(window, 0);
    s->window = nullptr;
    // Deleting the bar's interface closes its window.
    const bool had_bar = s->button_bar != nullptr;
    DeleteButtonBar(s);
    if (window && !had_bar)
        XinWindowDestroy(window);
    // Page breaks found with the preview's metrics need not hold for the printer, so the run
    // forgets its pages and starts from the first row.
    PrintRunReleasePageStarts(s);
    s->laid_out_page = 0;
    s->page_rows.clear();
    s->h_offset = s->v_offset = 0;
    s->bar_height = 0;
    PrintRunPrint(s, nullptr);
    s->preview = 1; // so that freeing calls the close function
    PrintRunFree(s);
}

} // namespace

// A run that already has a window only moves to the given page and band. Otherwise the window is
// made hidden and shown once the page is laid out.
int16_t PrintRunPreview(XiPrintRunState* s, int32_t first_page, int32_t first_band,
                        void (*close)(XiPrintJobRecord*)) {
    s->preview = 1;
    s->pdf = 0;
    s->h_offset = s->v_offset = 0;
    s->close = close;
    XiRect geometry;
    if (!s->window) {
        XinWindow* frame = XinWindowMainFrameGet();
        XinRect client{0, 0, 600, 800};
        if (frame)
            XinWindowClientRectGet(frame, &client);
        geometry =
            XiRect{PrintSettingGet(kXiPrintSettingPreviewTop), PrintSettingGet(kXiPrintSettingPreviewLeft),
                   client.bottom - PrintSettingGet(kXiPrintSettingPreviewTop) - XinMetricGet(2),
                   client.right - PrintSettingGet(kXiPrintSettingPreviewLeft) - XinMetricGet(3)};
        XinWindowDef def{};
        def.id = 0;
        def.kind = 0;
        def.rect = &geometry;
        def.title = s->job->title.c_str();
        def.style = 2; // a document window of the main frame
        def.vscroll = def.hscroll = 1;
        def.system_menu = 1;
        def.visible = 0;
        def.enabled = 1;
        def.title_bar = 1;
        def.parent = frame;
        def.app_data = reinterpret_cast<uintptr_t>(s);
        def.handler = PrintPreviewEventHandler;
        XinWindow* window = nullptr;
        if (!XinWindowCreate(&window, &def) || !window) {
            XinDialogWarning("Preview window create failure %d", 0);
            PrintRunFree(s);
            return 0;
        }
        // Until this assignment the event handler finds no match between run and window, so events
        // sent while the window is being made do not reach the run.
        s->window = window;
        if (!PrintRunMeasure(s)) {
            // Without printer metrics there is nothing to show.
            XinWindowAppDataWrite(window, 0);
            s->window = nullptr;
            XinWindowDestroy(window);
            PrintRunFree(s);
            return 0;
        }
        if (frame)
            XinWindowUpdate(frame);
        if (s->job->show_preview_buttons)
            BuildButtonBar(s);
        SetScrollBars(s, geometry.right - geometry.left, geometry.bottom - geometry.top);
    }
    s->page = std::max(first_page, 1);
    PrintRunUseLayout(s, LayoutOfPage(s, s->page));
    // A band outside the layout's range fails before any row is asked for.
    bool ok = first_band >= 1 && first_band <= s->current->band_count && PrintRunLayOutPage(s);
    s->band = std::max(first_band, 1);
    if (ok && s->list)
        PrintRunSelectBand(s);
    XinScrollBarPositionSet(s->window, 0, 0);
    XinScrollBarPositionSet(s->window, 1, 0);
    XinWindowRectInvalidate(s->window, nullptr);
    XinWindowVisibleSet(s->window, 1);
    XinWindowBringToTop(s->window);
    return ok ? 1 : 0;
}

void PrintPreviewEventHandler(XinWindow* window, XinEvent* event) {
    XiPrintRunState* s = StateOf(window);
    // A window being made or already detached fails this test; its events still go on to xi_event.
    if (s && s->window == window) {
        switch (event->type) {
        case XinEventDestroy:
            XinWindowAppDataWrite(window, 0);
            s->window = nullptr;
            s->button_bar = nullptr; // goes with the window
            // The run is gone after this call; only the window and the event are used further
            // down.
            PrintRunFree(s);
            break;
        case XinEventResize:
            Reset(s);
            break;
        case XinEventUpdate:
            Paint(s);
            break;
        case XinEventVScroll:
        case XinEventHScroll:
            Scroll(s, event->type == XinEventVScroll, event->v.scroll.action, event->v.scroll.position);
            break;
        default:
            break;
        }
    }
    xi_event(window, event);
}

void PrintPreviewButtonHandler(XiObj* itf, XiEvent* event) {
    if (event->type != kXiEventButton || !itf)
        return;
    auto* s = reinterpret_cast<XiPrintRunState*>(itf->app_data);
    XiObj* button = XiEventObj(event);
    // A bar that is being deleted no longer matches the run's field, so its late events are
    // dropped.
    if (!s || !button || s->button_bar != itf)
        return;
    switch (button->cid) {
    // Goes back through the bands of the page first: from page 2, band 1, it reaches the last band
    // of page 1.
    case kXiPreviewPrev:
        if (s->band >= 2)
            ShowPage(s, s->page, s->band - 1);
        else if (s->page >= 2)
            ShowPage(s, s->page - 1, -1);
        else
            return;
        Reset(s);
        break;
    // Goes through the remaining bands, then to band 1 of the next page, unless the layout found
    // no row after this page.
    case kXiPreviewNext:
        if (s->band < s->current->band_count)
            ShowPage(s, s->page, s->band + 1);
        else if (!s->last_page)
            ShowPage(s, s->page + 1, 1);
        else
            return;
        Reset(s);
        break;
    case kXiPreviewClose:
        // The window closes with its interface; its destroy event frees the run.
        DeleteButtonBar(s);
        break;
    case kXiPreviewPrint:
        PrintFromPreview(s);
        break;
    default:
        break;
    }
}
