#pragma once

#include <cstdint>

#include "platform/ui/mfc_menu.h"
#include "platform/ui/mfc_frame.h"
#include "xin/event_core.h"
#include "xin/drawing_state.h"
#include "xin/menu_accelerator.h"

// The native window classes that carry XI windows. Each hands its window
// messages to its event core (the MDI client to the main frame's), passing
// its own drawing state where painting needs one; what the core does not
// claim goes to the base class. Document frames, child windows and docking
// views delete themselves when their window is gone; a docking client
// belongs to its docking bar, the MDI client to the main frame.

struct XinMenu;

// The decoded head of WM_NOTIFY.
struct XinNotifyHeader {
    plat::HWND hwndFrom = nullptr;
    uintptr_t idFrom = 0;
    plat::UINT code = 0;
};

// Shared routing of the entries all the classes have alike; true when the
// message was handled, with its answer in *result.
struct XinRouteOptions {
    bool timer = true;
    bool help_true = false; // WM_HELP answers TRUE (else 0)
    bool hot_key = true;
    bool key_down_default_first = false;
    bool commands = false; // WM_COMMAND 0..55000 and Save
    bool clipboard = true; // cut, copy, paste
    bool notify1101 = true;
    bool query_end_session = true;
    bool sys_command = true;
};
// Hands a focus, size or move message to the core's handler of it; false
// for any other message.
bool XinCoreWindowState(XinWCore* core, plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam);
bool XinRouteMessage(plat::CWnd* self, XinWCore* core, XIDC* xidc, const XinRouteOptions& options,
                     plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam, plat::LRESULT* result);

class CChildFrame : public plat::SECWorksheetWnd, public XIDCOwner, public XinWCoreOwner {
    PLAT_DECLARE_DYNAMIC(CChildFrame)

public:
    explicit CChildFrame(bool context_help = false);
    ~CChildFrame() override;

    plat::BOOL PreCreateWindow(plat::CREATESTRUCT& cs) override;
    plat::BOOL PreTranslateMessage(plat::MSG* msg) override;
    void GetMessageString(plat::UINT id, std::string& text) const override;
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    // Tells the worksheet its tab label changed.
    void TabLabelRefresh() { RefreshTabLabel(0); }
    void MenuBarRedraw();

    plat::CMenu menu; // the frame's native menu
    XiHandle<CXinMenuAcceleratorListImp> accelerator_list;
    XinMenu* menu_description = nullptr; // private copy, null when none
    bool menu_named = false;             // the description names a shared menu
    int32_t style_code = 0;              // the window style code of the definition
    plat::HICON small_icon = nullptr;    // set by XinWindowIconSet; shown again after the start event
};

class CChildWnd : public plat::CWnd, public XIDCOwner, public XinWCoreOwner {
    PLAT_DECLARE_DYNAMIC(CChildWnd)

public:
    struct Hosted {
        virtual ~Hosted() = default;
    };
    explicit CChildWnd(const XiRect& rect);
    plat::BOOL PreCreateWindow(plat::CREATESTRUCT& cs) override;
    void PostNcDestroy() override { delete this; }
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;

    int32_t left, top, right, bottom; // the rectangle given at creation
    Hosted* hosted = nullptr;         // deleted when the window is destroyed
};

class CDockClient : public plat::CWnd, public XIDCOwner, public XinWCoreOwner {
    PLAT_DECLARE_DYNAMIC(CDockClient)

public:
    void DockBarSet(plat::CWnd* bar) { dock_bar = bar; }
    plat::BOOL PreTranslateMessage(plat::MSG* msg) override;
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;

    plat::CWnd* dock_bar = nullptr; // the docking bar that holds it
};

class CDockView : public plat::CView, public XIDCOwner, public XinWCoreOwner {
    PLAT_DECLARE_DYNCREATE(CDockView)

public:
    plat::BOOL PreTranslateMessage(plat::MSG* msg) override;
    void OnDraw(plat::CDC* dc) override { (void)dc; }
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
};

class CXinMDIClient : public plat::SECWorkbookClientWnd, public XIDCOwner {
    PLAT_DECLARE_DYNAMIC(CXinMDIClient)

public:
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
};
