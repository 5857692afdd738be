#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "platform/ui/dock_template.h"
#include "platform/ui/mfc_menu.h"
#include "xin/menu_accelerator.h"
#include "xin/window_record.h"

// Docking views of the main frame: each XI window of this kind is the view
// of a document of the docking template, shown in a frame that a frame bar
// holds; the bar docks at a side of the main frame or floats over it. The
// document keeps the view's menu and accelerators. Every object goes with
// its window: the view's window takes its document with it, the frame's its
// bar. GUI thread only.

struct XinMenu;

// The document of a docking view: its menu, built from a private copy of
// the XI menu description, and the accelerators of that menu.
class CDockDoc : public plat::CDocument {
    PLAT_DECLARE_DYNCREATE(CDockDoc)

public:
    ~CDockDoc() override;
    // Keeps a copy of description (none for null) and builds the native
    // menu and accelerator list from it; the first view's core takes the
    // accelerators. The builder's answer, 1 for no description.
    int32_t MenuSet(const XinMenu* description, uint16_t flags);
    plat::HMENU GetDefaultMenu() override { return menu.GetSafeHmenu(); }
    // Refused while may_close is 0 and the application runs; else the
    // first view's XI window is told of the close, then the document closes.
    void OnCloseDocument() override;

    plat::CMenu menu;
    XiHandle<CXinMenuAcceleratorListImp> accelerators;
    XinMenu* menu_description = nullptr; // private copy, or null
    int32_t may_close = 1;
};

// The frame that holds a docking view inside its frame bar. Closing it
// closes its document; its window going takes the bar with it.
class CChildDock2 : public plat::CFrameWnd {
    PLAT_DECLARE_DYNCREATE(CChildDock2)

public:
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
};

// The bar that holds a docking view's frame.
class CFrameBar : public plat::SECFrameBar {
    PLAT_DECLARE_DYNCREATE(CFrameBar)
};

// The docking template (resource 128: CDockDoc, CChildDock2, CDockView,
// CFrameBar). The host may install its own; else one is made on first use.
plat::SECDockableMultiDocTemplate* XinDockTemplateGet();
void XinDockTemplateSet(plat::SECDockableMultiDocTemplate* docking_template);

// The nearest frame bar above a docking window's view, and its document;
// null for other records.
CFrameBar* XinDockFrameBarOf(const XinWindow* w);
CDockDoc* XinDockDocOf(const XinWindow* w);

// Docking-window cases of the window operations: a docked window changes
// only its bar's size, a floating one also its frame and view; showing and
// hiding act on the frame bar; the title lives on the frame bar (kept in
// the record while there is no window).
void XinDockWindowRectSet(XinWindow* w, const XiRect& r);
void XinDockWindowVisibleSet(XinWindow* w, bool show);
