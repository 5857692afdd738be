// Opens the main frame "XIN-Probe" with the toolbars "Edit" (commands 200
// to 203) and "Format" (210 to 213), then its customise sheet. Once the
// sheet shows it prints, as points on the screen, "points <the Commands
// tab> <the list's row of command 201> <Edit's first button> <just inside
// the end of Format> <the frame's client area, off the toolbars> <the OK
// button>"; every 200 ms "state <sheet open> <Edit's commands> <Format's
// commands> <pixels of Format's last button in the face colour, of 9>",
// commands joined by commas. Ends after 20 seconds.
#include <cstdio>
#include <string>

#include "host/app.h"
#include "host/main_frame.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen_grab.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/toolbar_sheet.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/toolbar.h"

namespace {

using namespace plat;

bool g_points_told = false;

void Handler(XinWindow*, XinEvent*) {}

HWND Sheet() {
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (IsWindowVisible(h) && GetWindowTextString(h) == "Customize")
            return h;
    return nullptr;
}

SECCustomToolBar* Bar(const char* name) {
    CXinToolBar* bar = MainFrameToolbarGet(name);
    return bar ? bar->toolbar : nullptr;
}

std::string Commands(SECCustomToolBar* bar) {
    std::string out;
    for (int i = 0; bar && i < bar->GetButtonCount(); ++i)
        out += (i ? "," : "") + std::to_string(bar->GetItemID(i));
    return out.empty() ? "-" : out;
}

POINT OnScreen(HWND window, POINT client) {
    ClientToScreen(window, &client);
    return client;
}

POINT Middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Samples a 3 x 3 grid inside the button's face on the screen.
int FacePixels(SECCustomToolBar* bar, int index) {
    const RECT r = bar->GetItemRect(index);
    int n = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const POINT p = OnScreen(bar->GetSafeHwnd(), POINT{r.left + 2 + i * (r.right - r.left - 4) / 2,
                                                               r.top + 2 + j * (r.bottom - r.top - 4) / 2});
            n += ScreenPixelGet(p.x, p.y) == GetSysColor(COLOR_BTNFACE);
        }
    return n;
}

void TellPoints(HWND sheet, CMainFrame* frame) {
    SECCustomToolBar* edit = Bar("Edit");
    SECCustomToolBar* format = Bar("Format");
    HWND tabs = GetDlgItem(sheet, SECToolBarSheet::kTabs);
    HWND list = GetDlgItem(sheet, SECToolBarSheet::kCommandList);
    auto* rows = dynamic_cast<SECToolBarCmdList*>(CWnd::FromHandlePermanent(list));
    if (!edit || !format || !tabs || !rows)
        return;
    RECT tab;
    SendMessage(tabs, TCM_GETITEMRECT, SECToolBarSheet::kCommandsPage, reinterpret_cast<LPARAM>(&tab));
    const POINT points[] = {
        OnScreen(tabs, Middle(tab)),
        OnScreen(list, Middle(rows->RowRect(2))),
        OnScreen(edit->GetSafeHwnd(), Middle(edit->GetItemRect(0))),
        OnScreen(format->GetSafeHwnd(), POINT{format->GetItemRect(format->GetButtonCount() - 1).right - 3,
                                              Middle(format->GetItemRect(0)).y}),
        [&] {
            RECT client;
            GetClientRect(frame->m_hWndMDIClient, &client);
            return OnScreen(frame->m_hWndMDIClient, Middle(client));
        }(),
        [&] {
            RECT ok;
            HWND button = GetDlgItem(sheet, IDOK);
            GetClientRect(button, &ok);
            return OnScreen(button, Middle(ok));
        }(),
    };
    std::printf("points");
    for (const POINT& p : points)
        std::printf(" %ld %ld", static_cast<long>(p.x), static_cast<long>(p.y));
    std::printf("\n");
    g_points_told = true;
}

void Report(HWND, UINT, uintptr_t, DWORD) {
    auto* frame = dynamic_cast<CMainFrame*>(XinMainFrameGet());
    HWND sheet = Sheet();
    if (sheet && frame && !g_points_told)
        TellPoints(sheet, frame);
    SECCustomToolBar* format = Bar("Format");
    std::printf("state %d %s %s %d\n", sheet ? 1 : 0, Commands(Bar("Edit")).c_str(), Commands(format).c_str(),
                format && format->GetButtonCount() ? FacePixels(format, format->GetButtonCount() - 1) : 0);
    std::fflush(stdout);
}

void GiveUp(HWND, UINT, uintptr_t, DWORD) {
    PostQuitMessage(2);
}

void Toolbar(const char* name, int32_t command) {
    XinToolbarDef* def = XinToolbarCreate(name, 16, 1, 0, 0, 0);
    const uint32_t kinds[] = {4, 6, 5, 5};
    for (int32_t i = 0; i < 4; ++i)
        (void)XinToolbarButtonAdd(def, command + i, kinds[i], "COMBO.BMP", nullptr, "", "", "", 0, 1, 0);
    (void)XinToolbarApply(name);
}

} // namespace

int main() {
    CVUROZAApp app("XIN-Probe");
    CMainFrame* frame = XinHostStart("XIN-Probe", Handler);
    if (!frame)
        return 1;
    Toolbar("Edit", 200);
    Toolbar("Format", 210);
    PumpUntilIdle();
    SetTimer(nullptr, 0, 200, Report);
    SetTimer(nullptr, 0, 20000, GiveUp);
    frame->PostMessage(WM_COMMAND, CMainFrame::kBarMenuCustomize, 0);
    const int code = app.Run();
    XinHostStop();
    return code;
}
