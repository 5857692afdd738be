// Opens the main frame "XIN-Bar-Probe" with a toolbar docked at its top and
// one document window. Prints "toolbar <x> <y>" (a point of the toolbar's
// edge on the screen), "target <x> <y>" (the screen point of the frame's
// client point (300, 200)) and "ready"; then every 200 ms "state <toolbar
// floats> <its float point x> <y> <document open> <close events> <pixels of
// the floated toolbar's face colour at its place on the screen> <the centre
// of the document's close button on the screen, x> <y>". A docking view
// docked at the left: "left <x> <y>" (the screen point of the frame's
// client point (5, 200)), then every 200 ms "vstate <floats as a document>
// <white pixels of 9 of the view at its place on the screen> <a point of
// the document's caption on the screen, x> <y> <docked at the left> <a
// point of its bar's caption on the screen, x> <y>".
// Ends after 20 seconds.
#include <cstdio>

#include "platform/gdi/gdi.h"
#include "platform/gdi/screen_grab.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/dock_window.h"
#include "xin/main_frame.h"
#include "xin/toolbar.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace {

using namespace plat;

XinWindow* g_document = nullptr;
XinWindow* g_view = nullptr;
HWND g_document_hwnd = nullptr;
int g_close_events = 0;

// As the interface layer does: a close it does not refuse destroys the window.
void DocumentHandler(XinWindow* w, XinEvent* event) {
    if (event->type != XinEventCloseButton)
        return;
    ++g_close_events;
    XinWindowDestroy(w);
}

SECCustomToolBar* Toolbar() {
    CXinToolBar* bar = MainFrameToolbarGet("probe");
    return bar ? bar->toolbar : nullptr;
}

// Samples a 5 x 5 grid inside the toolbar at its place on the screen.
int FacePixels(SECCustomToolBar* bar) {
    RECT r;
    bar->GetWindowRect(&r);
    int n = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            n += ScreenPixelGet(r.left + 3 + i * (r.right - r.left - 6) / 4,
                                r.top + 3 + j * (r.bottom - r.top - 6) / 4) == GetSysColor(COLOR_BTNFACE);
    return n;
}

// The centre of the window's close button on the screen, found by asking
// the window what each point of its caption row is.
POINT CloseButton(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    for (int y = r.top; y < r.top + 40; ++y)
        for (int x = r.right - 1; x > r.right - 60; --x)
            if (SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))) ==
                HTCLOSE)
                return POINT{x - 3, y + 3};
    return POINT{-1, -1};
}

// A point of the window's caption, off its buttons, on the screen.
POINT CaptionPoint(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    for (int y = r.top; y < r.top + 40; ++y)
        for (int x = r.left + 30; x < r.right; ++x)
            if (SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))) ==
                HTCAPTION)
                return POINT{x, y};
    return POINT{-1, -1};
}

// Samples a 3 x 3 grid of the view's client area on the screen.
int WhitePixels(HWND view) {
    RECT r;
    GetClientRect(view, &r);
    int n = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            POINT p{r.right * (i + 1) / 4, r.bottom * (j + 1) / 4};
            ClientToScreen(view, &p);
            n += ScreenPixelGet(p.x, p.y) == RGB(255, 255, 255);
        }
    return n;
}

void ReportView() {
    CChildDock2* document = XinDockDocumentOf(g_view);
    CFrameBar* bar = XinDockFrameBarOf(g_view);
    const POINT caption = document ? CaptionPoint(document->GetSafeHwnd()) : POINT{-1, -1};
    const bool left = bar && !bar->IsFloating() && (bar->GetBarStyle() & CBRS_ALIGN_ANY) == CBRS_ALIGN_LEFT;
    POINT bar_caption{30, CFrameBar::kCaption / 2};
    if (bar)
        ClientToScreen(bar->GetSafeHwnd(), &bar_caption);
    std::printf("vstate %d %d %ld %ld %d %ld %ld\n", document ? 1 : 0,
                WhitePixels(g_view->native->GetSafeHwnd()), static_cast<long>(caption.x),
                static_cast<long>(caption.y), left ? 1 : 0, static_cast<long>(bar_caption.x),
                static_cast<long>(bar_caption.y));
}

void Report(HWND, UINT, uintptr_t, DWORD) {
    ReportView();
    SECCustomToolBar* bar = Toolbar();
    if (!bar)
        return;
    const bool open = IsWindow(g_document_hwnd);
    const POINT close = open ? CloseButton(g_document_hwnd) : POINT{-1, -1};
    std::printf("state %d %ld %ld %d %d %d %ld %ld\n", bar->IsFloating() ? 1 : 0,
                static_cast<long>(bar->FloatPoint().x), static_cast<long>(bar->FloatPoint().y), open ? 1 : 0,
                g_close_events, bar->IsFloating() ? FacePixels(bar) : 0, static_cast<long>(close.x),
                static_cast<long>(close.y));
    std::fflush(stdout);
}

void GiveUp(HWND, UINT, uintptr_t, DWORD) {
    PostQuitMessage(2);
}

} // namespace

int main() {
    XinAppBase app("XIN-Bar-Probe");
    XinServicesInstall();
    auto* frame = new XinFrameBase;
    XinMainFrameSet(frame);
    XinAppInitialised = 1;
    if (!frame->Create(nullptr, "XIN-Bar-Probe", WS_OVERLAPPEDWINDOW, RECT{40, 40, 700, 520}))
        return 1;
    app.m_pMainWnd = frame;
    XinWindow* record = XinWindowRecordNew(frame, XinKindMainFrame);
    frame->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
    XinWindowSignatureSet(record, kXinWindowSignature);
    XinWindowStore(record);
    frame->GetCore()->XinWCoreStart();
    xin_started = 1;
    frame->ShowWindow(SW_SHOW);
    XinWindowOpsInstall();

    XinToolbarDef* def = XinToolbarCreate("probe", -1, 1, 0, 0, 0);
    for (int i = 0; def && i < 6; ++i)
        XinToolbarButtonAdd(def, 0, 12, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1, 0);
    XinToolbarApply("probe");

    XiRect rect{60, 60, 260, 360};
    XinWindowDef doc{};
    doc.rect = &rect;
    doc.style = 2;
    doc.title = "Document";
    doc.title_bar = doc.system_menu = doc.minimize_box = 1;
    doc.visible = doc.enabled = 1;
    doc.handler = DocumentHandler;
    doc.back_color = 0xFFFFFF;
    if (XinWindowCreate(&g_document, &doc) != 1 || !g_document)
        return 1;
    g_document_hwnd = g_document->native->GetSafeHwnd();
    frame->UpdateWindow();
    PumpUntilIdle();

    XiRect view_rect{0, 0, 150, 120};
    XinWindowDef view{};
    view.rect = &view_rect;
    view.style = 4;
    view.dock_side = 4;
    view.dock_sides = -1;
    view.title = "View";
    view.title_bar = 1;
    view.visible = view.enabled = 1;
    view.handler = DocumentHandler;
    view.back_color = 0xFFFFFF;
    if (XinWindowCreate(&g_view, &view) != 1 || !g_view)
        return 1;
    PumpUntilIdle();

    SECCustomToolBar* bar = Toolbar();
    if (!bar)
        return 1;
    POINT left{5, 200};
    ClientToScreen(frame->GetSafeHwnd(), &left);
    std::printf("left %ld %ld\n", static_cast<long>(left.x), static_cast<long>(left.y));
    POINT edge{1, 3}, target{300, 200};
    ClientToScreen(bar->GetSafeHwnd(), &edge);
    ClientToScreen(frame->GetSafeHwnd(), &target);
    std::printf("toolbar %ld %ld\ntarget %ld %ld\nready\n", static_cast<long>(edge.x),
                static_cast<long>(edge.y), static_cast<long>(target.x), static_cast<long>(target.y));
    Report(nullptr, 0, 0, 0);
    SetTimer(nullptr, 0, 200, Report);
    SetTimer(nullptr, 0, 20000, GiveUp);
    const int code = app.Run();
    XinToolbarDestroy(def);
    return code == 2 ? 0 : code;
}
