/*
 * Carries out operations on windows by their XI record: destroying, showing, focus, titles, icons,
 * cursors, mouse capture, timers, hot keys and user events. Most functions check the record and
 * its native handle first and then act on that handle; for docking windows and bars the holder
 * found by DockBarOf may take its place. Destruction branches on the record kind: top-level kinds
 * get a close request, sent at once or posted when one of the window's handlers is still running,
 * while controls are destroyed and their records freed on the spot. The nesting count in the
 * record links the two halves, since XinWindowUserEventSend raises it around the handler and the
 * closing code reads it.
 */
#include "xin/window_ops.h"

#include <cctype>
#include <cstring>

#include "platform/gdi/resources.h"
#include "platform/window/cursor.h"
#include "platform/window/hot_key.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/animation.h"
#include "xin/app.h"
#include "xin/button.h"
#include "xin/dock_window.h"
#include "xin/focus.h"
#include "xin/image.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

using namespace plat;

int32_t XinTimerCounter = 0;
int32_t XinStartEventInProgress = 0;

namespace {

constexpr uintptr_t kMouseTrapTimer = 999;
// Longest title handed out, in bytes; the terminator comes on top, so the buffer behind it must
// hold at least 100.
constexpr int kTitleMax = 99;

// False for null, for the current task record and for any record of the task kind, so callers may
// pass whatever they were given.
bool Served(const XinWindow* w) {
    return w && w != XinWindowTaskGet() && w->kind != XinKindTask;
}

HWND Hwnd(const XinWindow* w) {
    return w && w->native ? w->native->GetSafeHwnd() : nullptr;
}

// The window the main frame's record stands for when drawing and timing.
HWND TargetHwnd(const XinWindow* w) {
    if (w->kind == XinKindMainFrame)
        if (CWnd* mdi = XinMdiClientGet())
            return mdi->GetSafeHwnd();
    return Hwnd(w);
}

// Re-enables what a closing owner-disabling popup had disabled.
void PopupOwnerRestore(XinWindow* w) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame)
        return;
    XinFrameBase::ListRemove(frame->modal_popups, w->native);
    if (frame->modal_popups.empty()) {
        frame->EnableWindow(TRUE);
        frame->SetFocus();
    } else {
        frame->modal_popups.front()->EnableWindow(TRUE);
    }
}

// The bar that holds a docking bar's client window, or what holds a
// docking window's view (its frame bar or document window); null for others.
CWnd* DockBarOf(const XinWindow* w) {
    if (w && w->kind == XinKindDockWindow)
        return XinDockHolderOf(w);
    auto* client = w && w->kind == XinKindDockBar ? dynamic_cast<CDockClient*>(w->native) : nullptr;
    return client ? client->dock_bar : nullptr;
}

// With nesting at 0 the request is sent and handled before this returns, so the record must not be
// used afterwards. Otherwise a handler of this window is still on the stack: the request is posted
// to run later, and the record is marked as no longer alive in the meantime.
void CloseWindow(XinWindow* w) {
    if (w->nesting == 0) {
        w->native->SendMessage(kXinMsgCloseRequest, 0, 0);
        return;
    }
    w->native->PostMessage(kXinMsgCloseRequest, 0, 0);
    w->alive = 0;
}

// Takes the window out of the frame's lists before closing it, so that the frame does not keep a
// pointer to a dying window. A window still being created is left alone here; it only carries the
// destroy_requested mark set by the caller.
void DestroyTopLevel(XinWindow* w) {
    if (w->creating)
        return;
    XinFrameBase* frame = XinMainFrameGet();
    if (frame && w->kind == XinKindDocument)
        XinFrameBase::ListRemove(frame->documents, w->native);
    if (frame && w->kind == XinKindChild)
        XinFrameBase::ListRemove(frame->children, w->native);
    if (w->kind == XinKindDockBar) {
        CWnd* bar = DockBarOf(w);
        if (frame && bar)
            XinFrameBase::ListRemove(frame->dock_bars, bar);
        // The bar holds the client window, so destroying the bar takes the client along; the frame
        // then lays itself out again to reclaim the space. While a handler is running, the bar
        // gets a posted request instead. A docking bar record without a bar falls through to the
        // ordinary close.
        if (bar && w->nesting == 0) {
            bar->DestroyWindow();
            if (frame)
                frame->RecalcLayout();
            return;
        }
        if (bar) {
            bar->PostMessage(kXinMsgCloseRequest, 0, 0);
            w->alive = 0;
            return;
        }
    }
    CloseWindow(w);
}

void DestroyControl(XinWindow* w) {
    // Must come before the native pointer is cleared: XinWindowGetTopFrame finds a control's
    // parent through its native handle.
    if (XinWindow* top = XinWindowGetTopFrame(w))
        XinWindowDetach(top, w);
    CWnd* native = w->native;
    w->native = nullptr;
    // The record is freed here; the dying window must not find it any more.
    const HWND hwnd = native->GetSafeHwnd();
    // Cleared only if the handle still leads to this record, so a link to some other record is
    // left intact.
    if (XinWindowFromHwnd(hwnd) == w)
        SetWindowLongPtr(hwnd, GWL_USERDATA, 0);
    native->DestroyWindow();
    // Inside its parent's destruction the window lives on until that
    // reaches it; its event core, or the animation window that keeps its
    // record itself, must not find the record freed below.
    if (IsWindow(hwnd)) {
        if (auto* owner = dynamic_cast<XinWCoreOwner*>(native); owner && owner->GetCore()->record == w)
            owner->GetCore()->record = nullptr;
        else if (auto* animation = dynamic_cast<CXinAnimateWindow*>(native);
                 animation && animation->record == w)
            animation->record = nullptr;
    }
    XinWindowRecordDelete(w);
}

} // namespace

void XinWindowDestroy(XinWindow* w) {
    if (!w || !w->native)
        return;
    // Set before any branch, so the request stays on record even where the code below returns
    // without closing anything.
    w->destroy_requested = 1;
    switch (w->kind) {
    case XinKindMainFrame:
        // During a start event no close is posted; the quit flag is raised instead.
        if (XinStartEventInProgress)
            XinQuitRequested = 1;
        else
            w->native->PostMessage(kXinMsgCloseRequest, 0, 0);
        return;
    case XinKindPopup: {
        if (w->creating)
            return;
        auto* owner = dynamic_cast<XinWCoreOwner*>(w->native);
        const int32_t mode = owner ? owner->GetCore()->popup_mode : 0;
        // The owner is enabled before the popup closes, because Windows cannot activate a disabled
        // window and would otherwise pick another one. Modes 3 and 4 skip this step.
        if (mode != 3 && mode != 4)
            PopupOwnerRestore(w);
        CloseWindow(w);
        return;
    }
    case XinKindDocument:
    case XinKindChild:
    case XinKindDockWindow:
    case XinKindDockBar:
        DestroyTopLevel(w);
        return;
    case XinKindScrollBar:
    case XinKindButton:
    case XinKindRadio:
    case XinKindCheckBox:
    case XinKindAnimation:
    case XinKindActiveX:
        DestroyControl(w);
        return;
    default:
        return;
    }
}

void XinWindowEnable(XinWindow* w, int16_t enable) {
    if (Served(w) && IsWindow(Hwnd(w)))
        EnableWindow(Hwnd(w), enable ? TRUE : FALSE);
}

void XinWindowActivate(XinWindow* w) {
    if (Served(w) && Hwnd(w))
        SetFocus(Hwnd(w));
}

void XinWindowBringToTop(XinWindow* w) {
    if (Served(w) && Hwnd(w))
        BringWindowToTop(Hwnd(w));
}

void XinWindowRaise(XinWindow* w) {
    // The null insert-after handle means the top of the Z order; unlike XinWindowBringToTop, this
    // never activates the window.
    if (Served(w) && Hwnd(w))
        SetWindowPos(Hwnd(w), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void XinWindowVisibleSet(XinWindow* w, int16_t show) {
    if (!Served(w) || !Hwnd(w))
        return;
    // A docking bar is shown or hidden as a whole, and the frame makes room.
    if (w->kind == XinKindDockWindow && XinDockHolderOf(w)) {
        XinDockWindowVisibleSet(w, show != 0);
        return;
    }
    if (CWnd* bar = DockBarOf(w)) {
        bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
        if (XinFrameBase* frame = XinMainFrameGet())
            frame->RecalcLayout();
        return;
    }
    ShowWindow(Hwnd(w), show ? SW_SHOW : SW_HIDE);
}

// Returns 1 for minimized, 2 for maximized and 0 for anything else, including a missing window or
// a failed query.
int32_t XinWindowStateGet(XinWindow* w) {
    if (!Hwnd(w))
        return 0;
    WINDOWPLACEMENT placement{};
    if (!GetWindowPlacement(Hwnd(w), &placement))
        return 0;
    if (placement.showCmd == SW_SHOWMINIMIZED)
        return 1;
    return placement.showCmd == SW_SHOWMAXIMIZED ? 2 : 0;
}

void XinWindowRestore(XinWindow* w) {
    if (!Hwnd(w))
        return;
    WINDOWPLACEMENT placement{};
    // The current placement is read first so that writing it back changes the show command and
    // keeps the stored rectangles.
    GetWindowPlacement(Hwnd(w), &placement);
    placement.showCmd = SW_RESTORE;
    SetWindowPlacement(Hwnd(w), &placement);
}

XinWindow* XinWindowGetActive() {
    if (!XinMainFrameGet())
        return nullptr;
    // A set XinPaneWindow takes precedence over the window with the keyboard focus.
    if (XinPaneWindow)
        return XinPaneWindow;
    return XinWindowFromHwndChecked(GetFocus());
}

// True if the window's root is the active window and, for a window inside the MDI client, its
// document is also the active one.
bool XinWindowHolderIsActive(XinWindow* w) {
    HWND hwnd = Served(w) ? Hwnd(w) : nullptr;
    HWND active = GetActiveWindow();
    if (!hwnd || !active || GetAncestor(hwnd, GA_ROOT) != active)
        return false;
    // Inside the frame, a document holds its windows: the keyboard going to
    // one of another document's would make that document the active one
    // (a list reading its rows again behind the user's back).
    const CWnd* client = XinMdiClientGet();
    const HWND client_hwnd = client ? client->GetSafeHwnd() : nullptr;
    // Climbs the parents until h is a direct child of the MDI client, which is the document
    // holding the window. If the climb ends without meeting the client, the window lies outside
    // it, and the root check above is enough.
    for (HWND h = hwnd; h && client_hwnd; h = GetParent(h)) {
        if (GetParent(h) != client_hwnd)
            continue;
        const XinFrameBase* frame = XinMainFrameGet();
        const CWnd* document = frame ? frame->MDIGetActive() : nullptr;
        return document && document->GetSafeHwnd() == h;
    }
    return true;
}

// Finds the record a window is attached under: the main frame for documents, children and docking
// kinds, the record of the native parent for controls, and the task record for other kinds. A
// control placed directly on the MDI client counts as the main frame's.
XinWindow* XinWindowGetTopFrame(XinWindow* w) {
    if (!w)
        return nullptr;
    switch (w->kind) {
    case XinKindDocument:
    case XinKindDockBar:
    case XinKindChild:
    case XinKindDockWindow:
        return XinWindowMainFrameGet();
    case XinKindScrollBar:
    case XinKindButton:
    case XinKindRadio:
    case XinKindCheckBox:
    case XinKindAnimation:
    case XinKindActiveX: {
        HWND parent = Hwnd(w) ? GetParent(Hwnd(w)) : nullptr;
        if (CWnd* mdi = XinMdiClientGet(); mdi && parent == mdi->GetSafeHwnd())
            return XinWindowMainFrameGet();
        return XinWindowFromHwndChecked(parent);
    }
    default:
        return XinWindowTaskGet();
    }
}

XinWindow* XinWindowTaskRecordGet() {
    return XinWindowTaskGet();
}

intptr_t XinWindowNativeHandleGet(XinWindow* w) {
    if (!Served(w))
        return -1;
    return reinterpret_cast<intptr_t>(Hwnd(w));
}

int32_t XinWindowGetNativeHandle(XinWindow* w) {
    HWND hwnd = Served(w) ? Hwnd(w) : nullptr;
    return hwnd ? static_cast<int32_t>(plat::GetWindowSystemId(hwnd)) : -1;
}

intptr_t XinWindowNativeObjectGet(XinWindow* w) {
    if (!Served(w))
        return -1;
    return reinterpret_cast<intptr_t>(w->native);
}

// The text is cut to 99 bytes and lives in the dialog buffer, which the next call overwrites, so a
// caller that keeps it must copy it. For a docked window the holder's title is read.
const char* XinWindowTitleGet(XinWindow* w) {
    if (!Hwnd(w))
        return nullptr;
    XinDialogBufferEnsure();
    char* buffer = XinDialogBuffer();
    if (!buffer)
        return nullptr;
    CWnd* bar = DockBarOf(w);
    const std::string title = GetWindowTextString(bar ? bar->GetSafeHwnd() : Hwnd(w));
    const size_t n = std::min<size_t>(title.size(), kTitleMax);
    std::memcpy(buffer, title.data(), n);
    buffer[n] = '\0';
    return buffer;
}

void XinWindowTitleSet(XinWindow* w, const char* text) {
    if (!w)
        return;
    // A docking window without a native handle has its text set aside as pending; other kinds
    // ignore the call.
    if (!Hwnd(w)) {
        if (w->kind == XinKindDockWindow)
            XinWindowPendingTextSet(w, text);
        return;
    }
    if (CWnd* bar = DockBarOf(w)) {
        bar->SetWindowText(text ? text : "");
        bar->Invalidate();
    }
    SetWindowText(Hwnd(w), text ? text : "");
}

void XinWindowIconSet(XinWindow* w, const char* file, uint16_t set_window, uint16_t set_tab) {
    if (!w || w->kind != XinKindDocument || !Hwnd(w))
        return;
    // No file name, or an empty one, selects the application icon; if that yields nothing, the
    // program's own icon resource is loaded once and reused.
    HICON icon = file && *file ? XinIconLoad(file) : XinAppIconGet();
    if (!icon) {
        static HICON program = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(kIdAppIcon));
        icon = program;
    }
    auto* frame = dynamic_cast<CChildFrame*>(w->native);
    if (set_window && frame) {
        frame->small_icon = icon;
        frame->SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    XinFrameBase* main = XinMainFrameGet();
    if (set_tab && frame && main && main->GetWorkbookMode())
        main->SetTabIcon(frame, icon);
}

void XinButtonColorSet(XinWindow* w, int32_t which, uint32_t color) {
    if (!w || (w->kind != XinKindButton && w->kind != XinKindRadio && w->kind != XinKindCheckBox))
        return;
    auto* button = dynamic_cast<CXinButton*>(w->native);
    if (!button)
        return;
    if (which == 0)
        button->TextColorSet(XinColorToNative(color));
    else if (which == 1)
        button->BackColorSet(XinColorToNative(color));
}

void XinWindowCursorSet(XinWindow* w, int32_t code) {
    if (!Served(w))
        return;
    static const uintptr_t kStandard[] = {IDC_ARROW,  IDC_IBEAM,    IDC_CROSS,    IDC_WAIT,   IDC_SIZEWE,
                                          IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEALL};
    HCURSOR cursor = nullptr;
    // Codes 0 to 8 index the table, so 4 gives IDC_SIZEWE. Any other code is cut to its low 16
    // bits and taken as a cursor resource of the program.
    if (code >= 0 && code <= 8)
        cursor = LoadCursor(nullptr, reinterpret_cast<const char*>(kStandard[code]));
    else
        cursor = LoadCursor(GetModuleHandle(nullptr),
                            reinterpret_cast<const char*>(static_cast<uintptr_t>(code & 0xFFFF)));
    if (!cursor || cursor == w->cursor)
        return;
    // Stored even while the wait cursor is shown; only the immediate switch is held back then.
    w->cursor = cursor;
    if (!AppWaitCursorShownGet())
        SetCursor(cursor);
}

void XinWindowMouseTrap(XinWindow* w, int16_t autoscroll) {
    if (!Served(w) || !Hwnd(w))
        return;
    HWND target = TargetHwnd(w);
    SetCapture(target);
    if (!autoscroll)
        return;
    // Ticks every 50 ms while the mouse is captured. Window and timer id are remembered so that
    // XinWindowMouseRelease, which gets no window, can stop the timer.
    SetTimer(target, kMouseTrapTimer, 50, nullptr);
    MainFrameMouseTrapSet(CWnd::FromHandle(target), kMouseTrapTimer);
}

void XinWindowMouseRelease() {
    ReleaseCapture();
    uintptr_t timer = 0;
    if (CWnd* window = MainFrameMouseTrapGet(&timer)) {
        KillTimer(window->GetSafeHwnd(), timer);
        MainFrameMouseTrapSet(nullptr, 0);
    }
}

// Ids come from one counter shared by all windows, starting at 1, and are not reused when a timer
// is killed. Returns -1 without a native window.
int32_t XinWindowTimerCreate(XinWindow* w, int32_t interval_ms) {
    if (!w || !Hwnd(w))
        return -1;
    XinTimerCounter += 1;
    SetTimer(TargetHwnd(w), static_cast<uintptr_t>(XinTimerCounter), static_cast<UINT>(interval_ms), nullptr);
    return XinTimerCounter;
}

void XinWindowTimerKill(XinWindow* w, int32_t id) {
    // Timer ids belong to a window handle, so this must resolve the same target as
    // XinWindowTimerCreate did, which for the main frame is the MDI client.
    if (w && Hwnd(w))
        KillTimer(TargetHwnd(w), static_cast<uintptr_t>(id));
}

void XinWindowHotKeyAdd(XinWindow* w, char c) {
    if (!w || !Hwnd(w))
        return;
    const unsigned char u = static_cast<unsigned char>(c);
    int slot = -1;
    if (std::isdigit(u))
        slot = u - '0';
    else if (std::isalpha(u))
        slot = std::toupper(u) - 55;
    if (slot < 0 || slot >= kXinHotKeySlots || w->hot_keys[slot])
        return;
    w->hot_keys[slot] = 1;
    // Alt plus the key is registered at once only if this window has the focus; otherwise just the
    // slot is marked.
    if (GetFocus() == Hwnd(w))
        RegisterHotKey(Hwnd(w), kXinHotKeySlotFirst + slot, MOD_ALT, static_cast<UINT>(std::toupper(u)));
}

void XinWindowUserEventSend(XinWindow* w, int32_t a, int32_t b) {
    if (!Served(w))
        return;
    XinEvent event = XinEventMake(XinEventUser);
    event.v.user.a = static_cast<uint32_t>(a);
    event.v.user.b = static_cast<uint32_t>(b);
    // Keeps the record's close requests posted instead of sent while the handler runs.
    w->nesting += 1;
    if (w->handler)
        w->handler(w, &event);
    w->nesting -= 1;
    // Only the outermost call frees the record, and only if the native window went away meanwhile;
    // with nested sends the count is still 1 after the inner one, which leaves the record to the
    // outer.
    if (w->nesting == 0 && !w->native)
        XinWindowRecordDelete(w);
}

void XinWindowOpsInstall() {
    XinWindowDestroyFnSet(XinWindowDestroy);
}
