/*
 * Turns a XinWindowDef into a native window with a XinWindow record behind it. XinWindowCreate
 * picks the creator from the definition; most creators fit the rectangle, create the window, build
 * the record, run the start event and then size and show the window. The start event runs
 * application code that may destroy the window, so StartAndCheck must be tested before the window
 * or record is used again. Modal windows stay in a nested message loop, steered by XinModalEnd and
 * counted by XinModalDepth. XinPaneWindow, shared with the window procedures, marks the pane that
 * currently counts as active.
 */
#include "xin/window_create.h"

#include "xin/dock_bar.h"
#include "xin/dock_window.h"

#include "core/xin_services.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/resources.h"
#include "platform/ui/scroll_bar.h"
#include "platform/window/cursor.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/animation.h"
#include "xin/button.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/menu.h"
#include "xin/popup_frame.h"
#include "xin/scroll_bar_create.h"
#include "xin/window_classes.h"
#include "xin/window_ops.h"

using namespace plat;

// Nonzero ends the running modal loop. ModalLoop clears it on the way out, so that an enclosing
// loop goes on.
int16_t XinModalEnd = 0;
// Used when a definition names no icon or its icon cannot be loaded.
HICON XinDefaultIcon = nullptr;

namespace {

constexpr DWORD kWsChild = 0x40000000, kWsPopup = 0x80000000, kWsBorder = 0x00800000;
// The caption bits include the border bit: 0x00C00000 contains 0x00800000. A style with a caption
// therefore has a border without asking for it.
constexpr DWORD kWsCaption = 0x00C00000, kWsThick = 0x00040000, kWsSysMenu = 0x00080000;
constexpr DWORD kWsMaxBox = 0x00010000, kWsMinBox = 0x00020000, kWsMaximize = 0x01000000;
constexpr DWORD kWsMinimize = 0x20000000, kWsClipSiblings = 0x04000000;

// The background colour word (0x00RRGGBB) in native order.
COLORREF NativeColor(uint32_t color) {
    // Swaps red and blue and keeps green: 0x00112233 becomes 0x00332211. The top byte is dropped.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

RECT ToRect(const XiRect& r) {
    // XiRect is ordered top, left, bottom, right, while RECT starts with left. Brace lists in this
    // code must follow the order of the type they fill.
    return RECT{r.left, r.top, r.right, r.bottom};
}

int Metric(int index) {
    return GetSystemMetrics(index);
}

HICON IconChoose(const XinWindowDef& def) {
    // Tries the definition's icon, then the default icon, then resource 128. An icon that fails to
    // load falls through to the next choice.
    if (def.icon_res)
        if (HICON icon = LoadIcon(GetModuleHandle(nullptr),
                                  reinterpret_cast<const char*>(static_cast<uintptr_t>(def.icon_res))))
            return icon;
    if (XinDefaultIcon)
        return XinDefaultIcon;
    return LoadIcon(GetModuleHandle(nullptr), reinterpret_cast<const char*>(static_cast<uintptr_t>(128)));
}

void OwnScrollBars(CWnd* w, const XinWindowDef& def) {
    // Bars are switched on here but not off: with neither flag set the window stays as it was
    // created.
    if (def.vscroll && def.hscroll)
        ShowScrollBar(w->GetSafeHwnd(), SB_BOTH, TRUE);
    else if (def.vscroll)
        ShowScrollBar(w->GetSafeHwnd(), SB_VERT, TRUE);
    else if (def.hscroll)
        ShowScrollBar(w->GetSafeHwnd(), SB_HORZ, TRUE);
}

void CenterOnMainFrame(CWnd* w) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame)
        return;
    RECT f, r;
    frame->GetWindowRect(&f);
    w->GetWindowRect(&r);
    const int cx = r.right - r.left, cy = r.bottom - r.top;
    // The arithmetic is in screen coordinates: a frame from 100 to 900 and a window 300 wide give
    // 100 + (800 - 300) / 2 = 350.
    POINT p{f.left + ((f.right - f.left) - cx) / 2, f.top + ((f.bottom - f.top) - cy) / 2};
    // MoveWindow places a child in its parent's client coordinates. The style has to be tested as
    // well, because GetParent also returns the owner of a popup, and a popup is placed in screen
    // coordinates.
    if (HWND parent = GetParent(w->GetSafeHwnd()); parent && (w->GetStyle() & kWsChild))
        ScreenToClient(parent, &p);
    MoveWindow(w->GetSafeHwnd(), p.x, p.y, cx, cy, TRUE);
}

// Moves the window so that its client area covers r (r in the coordinates
// the window is placed in).
void ClientOnto(CWnd* w, const XiRect& r, bool keep_inside = false) {
    RECT wr, cr;
    w->GetWindowRect(&wr);
    w->GetClientRect(&cr);
    POINT origin{0, 0};
    ClientToScreen(w->GetSafeHwnd(), &origin);
    // The gap between the window's corner and its client origin is the border to add. With the
    // window at 100, its client origin at 108 and r.left at 50, the new left is 42.
    int left = r.left - (origin.x - wr.left), top = r.top - (origin.y - wr.top);
    // The client rectangle starts at 0, so cr.right is its width and origin.x + cr.right its right
    // edge on screen. What remains up to wr.right is the right border.
    int right = r.right + (wr.right - (origin.x + cr.right));
    int bottom = r.bottom + (wr.bottom - (origin.y + cr.bottom));
    // A frame above or left of its parent's client area would hide its
    // caption there: it moves in, keeping its size, as the fit does.
    if (keep_inside && top < 0) {
        // Subtracting the negative top adds to the bottom and keeps the height: -20 to 200 becomes
        // 0 to 220. This has to come before top is cleared.
        bottom -= top;
        top = 0;
    }
    if (keep_inside && left < 0) {
        right -= left;
        left = 0;
    }
    MoveWindow(w->GetSafeHwnd(), left, top, right - left, bottom - top, TRUE);
}

// Steps shared by the creators after the native window exists: brush,
// scroll bars, record, attach, fields. Null on failure.
XinWindow* RecordBuild(CWnd* w, XinWCore* core, const XinWindowDef& def, int32_t kind, bool has_caption,
                       int32_t popup_mode) {
    HBRUSH brush = CreateSolidBrush(NativeColor(def.back_color));
    // On failure the native window is left standing; each caller destroys it itself.
    if (!brush)
        return nullptr;
    OwnScrollBars(w, def);
    XinWindow* record = XinWindowRecordNew(w, kind);
    if (!record) {
        // No record holds the brush yet, so it must be freed here.
        DeleteObject(brush);
        return nullptr;
    }
    // The core is bound to the record before anything else is set through it; the toolbar names
    // below go by way of the core.
    core->XinWCoreAttach(record, static_cast<int32_t>(def.style), has_caption, popup_mode, false);
    if (def.toolbar_names)
        core->XinWCoreToolbarsSet(def.toolbar_names);
    record->back_color = def.back_color;
    record->back_brush = brush;
    XinWindowSignatureSet(record, kXinWindowSignature);
    record->handler = def.handler;
    record->cursor = LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
    XinWindowStore(record);
    record->app_data = def.app_data;
    return record;
}

// Runs the start event; true when the window destroyed itself in it (it is
// destroyed then).
bool StartAndCheck(XinWCore* core, XinWindow* record) {
    // creating is set just for the length of the start event. A destruction asked for meanwhile is
    // noted in destroy_requested and carried out below, once the flag is down. After a true result
    // the callers return 1 without touching the window or filling *out.
    record->creating = 1;
    core->XinWCoreStart();
    record->creating = 0;
    if (!record->destroy_requested)
        return false;
    XinWindowDestroy(record);
    return true;
}

void SizeEvent(CWnd* w, XinWCore* core) {
    RECT cr;
    w->GetClientRect(&cr);
    // The client rectangle starts at 0, so its right and bottom are the width and height. Calling
    // the core directly delivers a size event even if the window's size did not change.
    core->XinWCoreOnSize(SIZE_RESTORED, cr.right, cr.bottom);
}

bool AppRunningNow() {
    XinAppBase* app = XinAppGet();
    // A missing application object counts as not running, which also keeps ModalLoop from starting
    // to wait.
    return app && app->Running();
}

// The nested loop of a modal popup or child window. The popup's loop takes
// its end message off the queue: left queued, it would also end the loop of
// the modal window this one was opened from.
uint32_t ModalLoop(const XinWindowDef& def, bool popup) {
    XinModalDepth += 1;
    while (AppRunningNow() && !XinModalEnd) {
        MSG msg;
        // The message is looked at without being removed, so that the end message can be told
        // apart first. Anything else is left for PumpMessage to take and dispatch.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (msg.message == kXinMsgModalEnd) {
                PeekMessage(&msg, msg.hwnd, kXinMsgModalEnd, kXinMsgModalEnd, PM_REMOVE);
                XinModalEnd = 1;
                break;
            }
            if (CWinApp* app = AfxGetApp())
                app->PumpMessage();
            // A child window's loop handles one message per round and then goes on to the idle
            // work; a popup's loop empties the queue first.
            if (!popup)
                break;
        }
        // Without this the loop would go on to WaitMessage and could sleep although its end has
        // been asked for.
        if (XinModalEnd)
            break;
        if (CWinApp* app = AfxGetApp())
            app->OnIdle(0);
        // In test mode nothing arrives from outside: an empty queue ends the loop.
        if (IsTestMode() && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
            break;
        WaitMessage();
    }
    // Cleared before returning: a loop further out tests the same variable and would end too.
    XinModalEnd = 0;
    // A modal window opened from a docking bar gives the focus back to that bar's native window.
    if (def.parent && def.parent->kind == XinKindDockBar && def.parent->native)
        def.parent->native->SetFocus();
    XinModalDepth -= 1;
    // A modal run reports 0, unlike the 1 of the other successful paths. Whether the window still
    // lives is told by *out.
    return 0;
}

// Runs the modal loop; the record stays in *out only while its window
// lives (a window closed inside the loop took its record with it).
uint32_t ModalRun(XinWindow** out, const XinWindowDef& def, bool popup) {
    // The handle is taken before the loop, because the record may be gone afterwards. The record
    // is then looked up afresh from the handle instead of through the old pointer.
    HWND hwnd = (*out)->native ? (*out)->native->GetSafeHwnd() : nullptr;
    const uint32_t result = ModalLoop(def, popup);
    *out = hwnd && IsWindow(hwnd) ? XinWindowFromHwndChecked(hwnd) : nullptr;
    return result;
}

void FocusLeavePending() {
    // The creators call this before making a window, so that the pane active until then can give
    // up the focus first.
    if (XinPaneWindow)
        XinWindowFocusLeave(nullptr);
}

} // namespace

const char* XinWindowClassName() {
    static const char* const kClass = "XinWindow";
    // The class is registered on the first call; later calls find it and return the same name.
    WNDCLASS existing;
    if (!GetClassInfo(nullptr, kClass, &existing)) {
        WNDCLASS wc;
        wc.style = 0x2B; // redraw on size both ways, double clicks, own device context
        wc.lpfnWndProc = plat::DefWindowProc;
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }
    return kClass;
}

void XinWindowDefRectFit(XinWindowDef* def) {
    // The rectangle of a window that starts maximized or minimized is left as given, without
    // borders added.
    if (!def->rect || def->start_maximized || def->start_minimized)
        return;
    // The rectangle comes in as the wanted client area and leaves as the outer window, written
    // back into the caller's own rectangle. A creator that still needs the client area must copy
    // it first.
    XiRect r = *def->rect;
    const int frame_y = Metric(SM_CYFRAME) + Metric(SM_CYEDGE),
              frame_x = Metric(SM_CXFRAME) + Metric(SM_CXEDGE);
    const int dlg_y = Metric(SM_CYDLGFRAME) + Metric(SM_CYEDGE),
              dlg_x = Metric(SM_CXDLGFRAME) + Metric(SM_CXEDGE);
    const int caption = def->title_bar ? Metric(SM_CYCAPTION) : 0;
    switch (def->style) {
    case 0:
        // With a frame of 4 and an edge of 2, frame_x is 6, and a client area from 10 to 210
        // becomes a window from 4 to 216.
        r = {r.top - frame_y, r.left - frame_x, r.bottom + frame_y, r.right + frame_x};
        break;
    case 1:
        r = {r.top - 1, r.left - 1, r.bottom + 1, r.right + 1};
        break;
    case 2:
        r = {r.top - frame_y - caption, r.left - frame_x, r.bottom + frame_y, r.right + frame_x};
        break;
    case 3:
        r = {r.top - dlg_y - caption, r.left - dlg_x, r.bottom + dlg_y, r.right + dlg_x};
        break;
    case 4:
    case 5:
        // Docking styles grow in height alone, by the frame and the small caption. The width stays
        // as given.
        r = {r.top - frame_y - Metric(SM_CYSMCAPTION), r.left, r.bottom + frame_y, r.right};
        break;
    default:
        break;
    }
    // Top-level windows and popup modes 1 to 3 are not limited to the document area. Mode 4 is.
    const bool free_standing =
        def->top_level || def->popup_mode == 1 || def->popup_mode == 2 || def->popup_mode == 3;
    XiRect area{};
    bool area_known = false;
    if (!free_standing && XinWindowMainFrameGet()) {
        RECT client{};
        if (CWnd* mdi = XinMdiClientGet())
            mdi->GetClientRect(&client);
        // Limits the size, not the position: in an area 600 high, a window from 50 to 900 is cut
        // to 50 to 650.
        r.bottom = std::min(r.bottom, r.top + static_cast<int32_t>(client.bottom));
        r.right = std::min(r.right, r.left + static_cast<int32_t>(client.right));
        area = {0, 0, static_cast<int32_t>(client.bottom), static_cast<int32_t>(client.right)};
        area_known = true;
    } else if (def->top_level) {
        XinRect screen{};
        area_known = XinWindowClientRectGet(XinWindowTaskGet(), &screen) != nullptr;
        area = {screen.top, screen.left, screen.bottom, screen.right};
    }
    // A rectangle that starts beyond the area it opens in (the frame's
    // document area, the screen for a window of its own) would open out of
    // sight: it is moved back, its size kept, until its caption can be seen
    // and taken. One whose caption shows stays where it was put.
    const int32_t caption_strip = Metric(SM_CYCAPTION) + frame_y;
    // An unknown or empty area moves nothing. Otherwise, with an area bottom of 600 and a strip of
    // 25, a window from 590 to 790 has no room for its caption and becomes 400 to 600.
    if (area_known && area.bottom > area.top && area.right > area.left) {
        if (r.top + caption_strip > area.bottom)
            r = {area.bottom - (r.bottom - r.top), r.left, area.bottom, r.right};
        if (r.left + caption_strip > area.right)
            r = {r.top, area.right - (r.right - r.left), r.bottom, area.right};
    }
    // Comes last, since the move above can push a tall window past the top: 800 high in an area of
    // 600 starts at -200 and is put at 0 to 800. The caption wins over the lower edge.
    if (r.top < 0)
        r = {0, r.left, r.bottom - r.top, r.right};
    if (r.left < 0)
        r = {r.top, 0, r.bottom, r.right - r.left};
    *def->rect = r;
}

uint32_t XinDocWindowStyle(const XinWindowDef& def, bool follow_maximized) {
    DWORD style = kWsChild;
    // Without a title bar there is nothing to carry a system menu or boxes, so the style ends with
    // the border. The maximized and minimized starts are skipped too.
    if (!def.title_bar) {
        if (def.style == 2)
            style |= kWsBorder | kWsThick;
        else if (def.style == 3)
            style |= kWsBorder;
        return style;
    }
    if (def.system_menu)
        style |= kWsSysMenu;
    // Windows does not show the context help button together with a maximize or minimize box, so
    // context_help drops both.
    if (!def.no_maximize_box && def.style != 3 && !def.context_help)
        style |= kWsMaxBox;
    if (def.style == 2)
        style |= kWsCaption | kWsThick;
    else if (def.style == 3)
        style |= kWsCaption;
    if (def.minimize_box && !def.context_help)
        style |= kWsMinBox;
    // Maximized is tested before minimized, so a definition that asks for both starts maximized.
    // Following the active document applies to style 2 alone.
    const bool maximized = (def.style == 2 && follow_maximized) || def.start_maximized;
    if (maximized)
        style |= kWsMaximize;
    else if (def.start_minimized)
        style |= kWsMinimize;
    return style;
}

uint32_t XinPopupWindowStyle(const XinWindowDef& def) {
    // The caption depends on the style here, not on title_bar as for documents. There is no
    // minimize box or minimized start either.
    DWORD style = kWsPopup;
    if (def.system_menu)
        style |= kWsSysMenu;
    if (!def.no_maximize_box && def.style != 3 && !def.context_help)
        style |= kWsMaxBox;
    if (def.style == 0 || def.style == 1)
        style |= kWsBorder;
    else if (def.style == 2)
        style |= kWsCaption | kWsThick;
    else if (def.style == 3)
        style |= kWsCaption;
    if (def.start_maximized)
        style |= kWsMaximize;
    return style;
}

uint32_t XinChildWindowStyle(const XinWindowDef& def) {
    // Clipping siblings keeps overlapping windows in the same parent from painting over each
    // other. Styles other than 0 and 1 get no border bits.
    DWORD style = kWsChild | kWsClipSiblings;
    if (def.style == 0)
        style |= kWsThick;
    else if (def.style == 1)
        style |= kWsBorder;
    if (def.start_maximized)
        style |= kWsMaximize;
    return style;
}

int16_t XinWindowCreate(XinWindow** out, XinWindowDef* def) {
    XinCursorWaitBegin();
    // Tested before the kind, so a top-level definition becomes a popup whatever its kind says.
    // Clearing popup_mode keeps it from disabling other windows or running a modal loop.
    if (def->top_level) {
        def->parent = XinWindowTaskGet();
        def->popup_mode = 0;
        return static_cast<int16_t>(XinPopupWindowCreate(out, def));
    }
    if (def->kind == 7 || def->kind == 8)
        return static_cast<int16_t>(XinScrollBarCreate(out, def));
    if (def->kind >= 4 && def->kind <= 6)
        return static_cast<int16_t>(XinButtonCreate(out, def));
    if (def->kind == 14)
        return static_cast<int16_t>(XinAnimationCreate(out, def));
    if (def->kind == 15)
        return static_cast<int16_t>(XinActiveXCreate(out, def));
    if (def->kind != 0)
        return 0;
    // The popup mode outranks the style. From here on the style decides, and whatever no test
    // below names, such as 2 and 3, becomes a document.
    if (def->popup_mode != 0)
        return static_cast<int16_t>(XinPopupWindowCreate(out, def));
    if (def->style == 0 || def->style == 1 || def->style == 6)
        return static_cast<int16_t>(XinChildWindowCreate(out, def));
    if (def->style == 5)
        return static_cast<int16_t>(XinDockBarCreate(out, def));
    if (def->style == 4)
        return static_cast<int16_t>(XinDockWindowCreate(out, def));
    return static_cast<int16_t>(XinDocWindowCreate(out, def));
}

uint32_t XinDocWindowCreate(XinWindow** out, XinWindowDef* def) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame || !def->rect)
        return 0;
    // The copy keeps the client area the caller asked for, which the next call overwrites with the
    // outer rectangle.
    const XiRect wanted = *def->rect;
    XinWindowDefRectFit(def);
    FocusLeavePending();
    BOOL active_maximized = FALSE;
    frame->MDIGetActive(&active_maximized);
    // While the active document is maximized, a new titled window of style 2 opens maximized as
    // well.
    const bool follow = def->title_bar && def->style == 2 && active_maximized;
    auto* w = new CChildFrame(def->context_help != 0);
    w->style_code = static_cast<int32_t>(def->style);
    const XiRect& r = *def->rect;
    // A rectangle at the origin and under 20 in both directions, measured after the fit, means no
    // real wish: the system then chooses position and size.
    const bool default_place = r.left == 0 && r.top == 0 && r.right < 20 && r.bottom < 20;
    const RECT place = default_place ? CFrameWnd::rectDefault : ToRect(r);
    if (!w->Create(XinWindowClassName(), def->title ? def->title : "", XinDocWindowStyle(*def, follow), place,
                   frame))
        return 0; // a failed creation deletes the frame
    // The frame this platform draws may differ from the metrics the fit
    // assumed: the client area is what the caller asked for.
    if (!default_place && !def->start_maximized && !def->start_minimized && !follow)
        ClientOnto(w, wanted, true);
    XinWCore* core = w->GetCore();
    XinWindow* record = RecordBuild(w, core, *def, XinKindDocument, def->title_bar != 0,
                                    static_cast<int32_t>(def->popup_mode));
    if (!record) {
        w->DestroyWindow();
        return 0;
    }
    record->uses_frame_menu = def->menu ? 0 : 1;
    record->has_system_menu = def->system_menu ? 1 : 0;
    record->minimizable = def->minimize_box ? 1 : 0;
    // A menu of its own: the frame keeps a copy and builds it with its
    // accelerators; without one the frame's menu shows.
    if (def->menu)
        XinWindowMenuSet(record, def->menu, 1);
    // The document is known to the frame and has the focus before the start event runs, so
    // handlers in that event already find it in place.
    frame->DocumentWindowAdd(w);
    w->SetFocus();
    if (StartAndCheck(core, record))
        return 1;
    // For a default placement the core is told the size of the whole window; otherwise SizeEvent
    // gives the client area.
    if (default_place) {
        RECT wr;
        w->GetWindowRect(&wr);
        core->XinWCoreOnSize(SIZE_RESTORED, wr.right - wr.left, wr.bottom - wr.top);
    } else {
        SizeEvent(w, core);
    }
    // The size event runs handlers too, and one may have ended the window. The result is then 0
    // and *out is not filled.
    if (!record->alive)
        return 0;
    if (def->center)
        CenterOnMainFrame(w);
    w->EnableWindow(def->enabled ? TRUE : FALSE);
    // An icon set during the start event takes precedence over the definition's; without this
    // choice it would be overwritten here.
    w->SendMessage(WM_SETICON, 0, reinterpret_cast<LPARAM>(w->small_icon ? w->small_icon : IconChoose(*def)));
    if (def->visible) {
        int show = SW_SHOWNORMAL;
        if (def->start_minimized && def->title_bar)
            show = SW_SHOWMINIMIZED;
        else if (follow || def->start_maximized)
            show = SW_SHOWMAXIMIZED;
        w->ShowWindow(show);
        w->MDIActivate();
        // Maximizing follows activation, so that it is the new document that takes over the
        // maximized state.
        if (show == SW_SHOWMAXIMIZED)
            w->MDIMaximize();
        if (!def->start_minimized)
            BringWindowToTop(w->GetSafeHwnd());
        w->UpdateWindow();
        if (def->repaint)
            w->Invalidate(FALSE);
        // The MDI client is asked to rebuild its window list so that it shows the new document.
        if (CWnd* mdi = XinMdiClientGet())
            mdi->SendMessage(WM_MDIREFRESHMENU, 0, 0);
    }
    *out = record;
    return 1;
}

uint32_t XinPopupWindowCreate(XinWindow** out, XinWindowDef* def) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!def->rect)
        return 0;
    // Must come before the fit, which would skip a rectangle marked to start minimized.
    def->start_minimized = 0;
    CWnd* owner = frame;
    // The main frame owns the popup unless a parent other than the task window is given. Mode 3
    // keeps the frame as owner even then.
    if (def->popup_mode != 3 && def->parent && def->parent != XinWindowTaskGet())
        owner = def->parent->native ? def->parent->native : frame;
    // Mode 4 hangs on its owner's core as a dropdown, so the owner has to be one of these three
    // classes; anything else fails before a window is made.
    if (def->popup_mode == 4 && !(owner && (owner->IsKindOf(RUNTIME_CLASS(CChildWnd)) ||
                                            owner->IsKindOf(RUNTIME_CLASS(CChildFrame)) ||
                                            owner->IsKindOf(RUNTIME_CLASS(CChildPopup)))))
        return 0;
    XinWindowDefRectFit(def);
    FocusLeavePending();
    auto* w = new CChildPopup(*def->rect, def->context_help != 0);
    w->focus_return = XinPaneWindow ? XinPaneWindow->native : nullptr;
    w->style = def->style;
    if (!w->Create(XinWindowClassName(), def->title ? def->title : "", XinPopupWindowStyle(*def),
                   ToRect(*def->rect), owner))
        return 0;
    XinWCore* core = w->GetCore();
    XinWindow* record = RecordBuild(w, core, *def, XinKindPopup, true, static_cast<int32_t>(def->popup_mode));
    if (!record) {
        w->DestroyWindow();
        return 0;
    }
    if (def->popup_mode == 4 && owner)
        if (auto* owner_core = dynamic_cast<XinWCoreOwner*>(owner))
            owner_core->GetCore()->dropdown = w;
    record->has_system_menu = def->system_menu ? 1 : 0;
    const bool disabling = def->popup_mode == 1 || def->popup_mode == 2;
    // The modal popup in front so far and the main frame are disabled first. The new popup joins
    // the list afterwards, so front() cannot be the new one here.
    if (disabling && frame) {
        if (!frame->modal_popups.empty())
            frame->modal_popups.front()->EnableWindow(FALSE);
        frame->EnableWindow(FALSE);
    }
    w->EnableWindow(def->enabled ? TRUE : FALSE);
    if (disabling && frame)
        frame->ModalPopupAdd(w);
    if (StartAndCheck(core, record))
        return 1;
    // Modes 3 and 4 get their client area moved onto the rectangle, unless the record is already
    // marked as placed by now.
    if (!def->start_maximized && (def->popup_mode == 3 || def->popup_mode == 4) && !record->placed)
        ClientOnto(w, *def->rect);
    SizeEvent(w, core);
    if (def->center)
        CenterOnMainFrame(w);
    w->SendMessage(WM_SETICON, 0, reinterpret_cast<LPARAM>(IconChoose(*def)));
    if (def->visible)
        w->ShowWindow(SW_SHOW);
    w->UpdateWindow();
    if (def->visible)
        w->SetFocus();
    *out = record;
    // *out must already hold the record, because ModalRun reads the window handle from it and then
    // replaces it with what is left after the loop.
    if (def->popup_mode == 2)
        return ModalRun(out, *def, true);
    // A window that does not run a loop ends the wait cursor at once and puts the arrow back.
    if (XinAppBase* app = XinAppGet())
        app->WaitCursorEnd();
    SetCursor(LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_ARROW)));
    return 1;
}

uint32_t XinChildWindowCreate(XinWindow** out, XinWindowDef* def) {
    XinFrameBase* frame = XinMainFrameGet();
    CWnd* mdi = XinMdiClientGet();
    if (!frame || !mdi || !def->rect)
        return 0;
    XinWindowDefRectFit(def);
    FocusLeavePending();
    auto* w = new CChildWnd(*def->rect);
    XinWindow* remembered = XinPaneWindow ? XinPaneWindow : XinFocusFrame;
    (void)remembered; // the child window class gives the focus back on its own
    if (!w->CreateEx(0, XinWindowClassName(), "", XinChildWindowStyle(*def), ToRect(*def->rect), mdi,
                     def->id)) {
        return 0;
    }
    if (!def->start_maximized && !def->start_minimized)
        w->MoveWindow(ToRect(*def->rect), TRUE);
    XinWCore* core = w->GetCore();
    XinWindow* record = RecordBuild(w, core, *def, XinKindChild, true, 0);
    if (!record) {
        w->DestroyWindow();
        return 0;
    }
    // Set before the start event, so that document frames already hold back their activation
    // events while this window counts as the active pane.
    XinPaneWindow = record;
    if (def->popup_mode != 0 && def->popup_mode != 3 && def->popup_mode != 4)
        frame->EnableWindow(FALSE);
    w->EnableWindow(def->enabled ? TRUE : FALSE);
    frame->ChildWindowAdd(w);
    if (StartAndCheck(core, record))
        return 1;
    SizeEvent(w, core);
    if (def->visible) {
        w->ShowWindow(SW_SHOW);
        w->UpdateWindow();
        BringWindowToTop(w->GetSafeHwnd());
        w->SetFocus();
    }
    *out = record;
    if (def->popup_mode == 2)
        return ModalRun(out, *def, false);
    return 1;
}

// The alignment mask of a definition's allowed sides.
static DWORD XinDockSidesMask(int32_t sides) {
    // A negative value or bit 16 allows all sides. Otherwise the bits add up: 5 is 1 + 4 and
    // allows top and left, and 0 gives an empty mask.
    if (sides < 0 || (sides & 16))
        return CBRS_ALIGN_ANY;
    DWORD mask = 0;
    if (sides & 1)
        mask |= CBRS_ALIGN_TOP;
    if (sides & 8)
        mask |= CBRS_ALIGN_RIGHT;
    if (sides & 2)
        mask |= CBRS_ALIGN_BOTTOM;
    if (sides & 4)
        mask |= CBRS_ALIGN_LEFT;
    return mask;
}

uint32_t XinDockBarCreate(XinWindow** out, XinWindowDef* def) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame || !def->rect)
        return 0;
    XinWindowDefRectFit(def);
    const XiRect r = *def->rect;
    // An id that another bar of the frame holds gives way to the next free one.
    UINT id = def->id;
    auto taken = [&](UINT wanted) {
        for (CControlBar* bar : frame->m_listControlBars)
            if (static_cast<UINT>(bar->GetDlgCtrlID()) == wanted)
                return true;
        return false;
    };
    // With bars 100 and 101 in the frame, a wanted id of 100 ends up as 102.
    while (taken(id))
        ++id;
    const bool horizontal = def->dock_side == 1 || def->dock_side == 2;
    auto* bar = new CChildDock;
    if (!bar->Create(frame, def->title ? def->title : "", horizontal ? 0xA014u : 0x5014u, id)) {
        // A bar that could not be created does not delete itself, unlike the document frame, so it
        // is freed here.
        delete bar;
        return 0;
    }
    bar->EnableDocking(XinDockSidesMask(def->dock_sides));
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    switch (def->dock_side) {
    case 0:
        // A floating bar uses both dimensions, and an extent of 0 becomes 300.
        bar->m_szFloat = SIZE{width == 0 ? 300 : width, height == 0 ? 300 : height};
        bar->FloatAt(POINT{r.left, r.top});
        break;
    case 1:
    case 2:
        // A docked bar takes one extent from the rectangle: the height at top or bottom, the width
        // at the sides. It is set before DockAt so that docking works with it.
        bar->m_szHorz.cy = height;
        bar->DockAt(def->dock_side == 1 ? CBRS_ALIGN_TOP : CBRS_ALIGN_BOTTOM);
        break;
    case 8:
        bar->m_szVert.cx = width;
        bar->DockAt(CBRS_ALIGN_RIGHT);
        break;
    // Side 4 and any value not listed dock at the left.
    default:
        bar->m_szVert.cx = width;
        bar->DockAt(CBRS_ALIGN_LEFT);
        break;
    }
    // The record and the core belong to the client inside the bar, not to the bar. The bar owns
    // the client, so on failure it is the bar that gets destroyed.
    CDockClient* client = &bar->client;
    XinWCore* core = client->GetCore();
    HBRUSH brush = CreateSolidBrush(NativeColor(def->back_color));
    XinWindow* record = brush ? XinWindowRecordNew(client, XinKindDockBar) : nullptr;
    if (!record) {
        if (brush)
            DeleteObject(brush);
        bar->DestroyWindow();
        return 0;
    }
    core->XinWCoreAttach(record, 0, true, 0, false);
    XinPaneWindow = record;
    record->back_color = def->back_color;
    record->back_brush = brush;
    XinWindowSignatureSet(record, kXinWindowSignature);
    record->handler = def->handler;
    record->uses_frame_menu = 0;
    record->bar_flag = XinBarFlag;
    record->cursor = LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
    XinWindowStore(record);
    record->app_data = def->app_data;
    if (StartAndCheck(core, record))
        return 1;
    SizeEvent(client, core);
    if (!record->alive)
        return 0;
    // The focus is given up after the start event and taken again by SetFocus below, once the bar
    // is shown and laid out.
    XinWindowFocusLeave(record);
    if (def->title)
        client->SetWindowText(def->title);
    client->EnableWindow(def->enabled ? TRUE : FALSE);
    OwnScrollBars(client, *def);
    frame->DockBarAdd(bar);
    bar->ShowWindow(def->visible ? SW_SHOW : SW_HIDE);
    frame->RecalcLayout();
    client->UpdateWindow();
    client->SetFocus();
    client->Invalidate();
    *out = record;
    return 1;
}

// The dock bar id of a docking window's side; 0 floats it.
static UINT XinDockWindowBarId(uint32_t side) {
    // The sides use the same numbers as the bits in XinDockSidesMask. A combination such as 3
    // matches no case and floats, where XinDockBarCreate would dock at the left.
    switch (side) {
    case 1:
        return AFX_IDW_DOCKBAR_TOP;
    case 2:
        return AFX_IDW_DOCKBAR_BOTTOM;
    case 4:
        return AFX_IDW_DOCKBAR_LEFT;
    case 8:
        return AFX_IDW_DOCKBAR_RIGHT;
    default:
        return 0;
    }
}

uint32_t XinDockWindowCreate(XinWindow** out, XinWindowDef* def) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame || !def->rect)
        return 0;
    XinWindowDefRectFit(def);
    FocusLeavePending();
    XiRect r = *def->rect;
    CDocument* opened = XinDockTemplateGet()->OpenDocumentFile(frame, XinWindowClassName());
    auto* doc = dynamic_cast<CDockDoc*>(opened);
    auto* view = doc ? dynamic_cast<CDockView*>(doc->GetFirstView()) : nullptr;
    CFrameBar* bar = nullptr;
    // The template decides how deep the view sits, so the search climbs the parents until it meets
    // the frame bar.
    for (CWnd* up = view ? view->GetParent() : nullptr; up && !bar; up = up->GetParent())
        bar = dynamic_cast<CFrameBar*>(up);
    if (!view || !bar) {
        // Opening may have produced a document even when the view or bar is not of the expected
        // class; closing it leaves nothing behind.
        if (opened)
            opened->OnCloseDocument();
        return 0;
    }
    // The document always gets a menu description: its own or the main frame's. uses_frame_menu
    // below records which one it was.
    doc->MenuSet(def->menu ? def->menu : frame->menu, 1);
    XinWCore* core = view->GetCore();
    XinWindow* record = RecordBuild(view, core, *def, XinKindDockWindow, def->title_bar != 0,
                                    static_cast<int32_t>(def->popup_mode));
    if (!record) {
        doc->OnCloseDocument();
        return 0;
    }
    record->uses_frame_menu = def->menu ? 0 : 1;
    XinPaneWindow = record;
    view->SetFocus();
    if (StartAndCheck(core, record))
        return 1;
    if (!record->alive)
        return 0;
    if (def->center) {
        // Floating or not, the bar's float point is centred on the frame's client area.
        RECT fc;
        frame->GetClientRect(&fc);
        const int32_t cx = r.right - r.left, cy = r.bottom - r.top;
        // With a client height of 600 and a window height of 200, top is 200 and bottom 400. The
        // size does not change, so wanted below is the same either way.
        r = {(fc.bottom - cy) / 2, (fc.right - cx) / 2, (fc.bottom - cy) / 2 + cy, (fc.right - cx) / 2 + cx};
    }
    if (def->title)
        XinWindowTitleSet(record, def->title);
    view->EnableWindow(def->enabled ? TRUE : FALSE);
    record->has_system_menu = def->system_menu ? 1 : 0;
    const UINT dock_id = XinDockWindowBarId(def->dock_side);
    const bool floating = dock_id == 0;
    SECDockableMultiDocTemplate::DockFrameBar(bar, dock_id, POINT{r.left, r.top});
    const SIZE wanted{r.right - r.left, r.bottom - r.top};
    DockBarSizeSet(bar, wanted, 4, floating);
    // The core first hears the size that was asked for. After the layout is computed, SizeEvent
    // reports the client area the view really received.
    core->XinWCoreOnSize(SIZE_RESTORED, wanted.cx, wanted.cy);
    bar->EnableDocking(XinDockSidesMask(def->dock_sides));
    frame->RecalcLayout();
    SizeEvent(view, core);
    view->Invalidate();
    view->UpdateWindow();
    if (CWnd* mdi = XinMdiClientGet())
        mdi->SendMessage(WM_MDIREFRESHMENU, 0, 0);
    // The window is docked and laid out before it is hidden, so it has its place when it is shown
    // later.
    if (!def->visible)
        XinWindowVisibleSet(record, 0);
    *out = record;
    return 1;
}

uint32_t XinPaneWindowCreate(XinWindow** out, XinWindowDef* def) {
    *out = nullptr;
    // A null definition or a parent without a native window counts as failure, with *out already
    // cleared.
    CWnd* parent = def && def->parent ? def->parent->native : nullptr;
    if (!parent || !def->rect)
        return 0;
    // The rectangle is used as given, without the fit. Unlike XinChildWindowCreate, this neither
    // sets XinPaneWindow nor takes the focus nor registers the window with the main frame.
    auto* w = new CChildWnd(*def->rect);
    if (!w->CreateEx(0, XinWindowClassName(), def->title ? def->title : "", kWsChild | kWsClipSiblings,
                     ToRect(*def->rect), parent, def->id))
        return 0;
    XinWCore* core = w->GetCore();
    XinWindow* record = RecordBuild(w, core, *def, XinKindChild, false, 0);
    if (!record) {
        w->DestroyWindow();
        return 0;
    }
    // A pane is no member of its parent's attached list: it owns one of its
    // own (its scroll bars), and a record's one link field cannot serve as
    // both a member's next and an owner's head. It goes with its parent's
    // native window like every child window.
    if (StartAndCheck(core, record))
        return 1;
    SizeEvent(w, core);
    if (def->visible)
        w->ShowWindow(SW_SHOW);
    *out = record;
    return 1;
}
