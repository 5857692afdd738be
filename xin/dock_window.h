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
// holds (the bar docks at a side of the main frame or floats over it), or,
// floating as a document, in a document window of the MDI client. The
// document keeps the view's menu and accelerators; a document window shows
// that menu while it is active. Every object goes with its window: the
// view's window takes its document with it, the frame's its bar. GUI
// thread only.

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

// The document window a docking view floats in. Closing it closes its
// document (which may refuse); its activation is the view's focus, and the
// main frame shows the document's menu while it is active.
class CChildDock2 : public plat::SECMDIChildWnd {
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
// The document window a docking view floats in, or null.
CChildDock2* XinDockDocumentOf(const XinWindow* w);
// What holds a docking view: its frame bar or its document window; null
// for other records.
plat::CWnd* XinDockHolderOf(const XinWindow* w);
// The XI window of an MDI child: a document window's own, or the view's of
// a docking view floating as a document; null for others.
XinWindow* XinMdiChildRecord(plat::CWnd* child);

// Docking-window cases of the window operations: a docked window changes
// only its bar's size, a floating one also its frame and view, one floating
// as a document its document window (the view's client area gets the
// rectangle, placed in the MDI client); showing and hiding act on what
// holds the view; the title lives there too (kept in the record while
// there is no window).
void XinDockWindowRectSet(XinWindow* w, const XiRect& r);
void XinDockWindowVisibleSet(XinWindow* w, bool show);
