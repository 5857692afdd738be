#pragma once

#include <vector>

#include "platform/ui/control_bar.h"
#include "platform/ui/mfc_frame.h"

// Docking views: a document template whose documents each get one view in
// a frame. The frame is held by a control bar that docks at a side of the
// main frame or floats over it like every other bar, or, floating as a
// document, it is a document window of the main frame's MDI client. A
// double click on a frame bar's caption makes its view a document window;
// a document window dragged by its caption near a side it may dock at goes
// back into a bar there. GUI thread only.
namespace plat {

// The ids of the main frame's dock bars, one per side.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;

// The side (CBRS_ALIGN_*) of a dock bar id; 0 for any other id.
DWORD DockBarAlign(UINT dock_bar_id);

// A control bar that holds a frame window in its inside rectangle and
// keeps it sized to it. When the held frame's window goes, the bar goes
// too, after the message in progress, and the main frame makes room.
class SECDockableMultiDocTemplate;

// A control bar that holds a frame window in its inside rectangle and
// keeps it sized to it. When the held frame's window goes, the bar goes
// too, after the message in progress, and the main frame makes room.
class SECFrameBar : public SECControlBar {
    PLAT_DECLARE_DYNAMIC(SECFrameBar)

public:
    CFrameWnd* GetHeldFrame() const { return m_pHeld; }
    // The frame, a child of this bar, fills the inside rectangle from now on.
    void HoldFrame(CFrameWnd* frame);
    // Called by the held frame when its window is destroyed.
    void HeldFrameGone();
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

    // The template that made the bar: a double click on the caption has it
    // float the view as a document. Null: the caption only drags.
    SECDockableMultiDocTemplate* m_pTemplate = nullptr;

private:
    CFrameWnd* m_pHeld = nullptr; // a child window of the bar; deletes itself
};

// A document window that a docking view floats in. It remembers the sides
// its view may dock at and its template; a drag of its caption shows a
// not-xor outline on the main frame and, let go near an allowed side,
// docks the view there in a new frame bar (the window goes), else moves the
// window where the outline was.
class SECMDIChildWnd : public CMDIChildWnd {
    PLAT_DECLARE_DYNAMIC(SECMDIChildWnd)

public:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

    DWORD m_dwDockSides = 0; // CBRS_ALIGN_* the view may dock at
    UINT m_nBarId = 0;       // the id of the bar the view came from: no other bar takes it, its next bar does
    SECDockableMultiDocTemplate* m_pTemplate = nullptr; // docks the view again; not owned

private:
    bool DragMessage(UINT message, LPARAM lparam);
    // The outline for the pointer at (main frame client coordinates).
    RECT DragOutline(POINT at) const;
    HWND MainFrame() const;
    bool m_dragging = false;
    POINT m_grab{0, 0};         // the press less the window's corner, in screen pixels
    RECT m_outline{0, 0, 0, 0}; // in the main frame's client coordinates
};

// The document windows of docking views in the main frame's MDI client,
// topmost first.
std::vector<SECMDIChildWnd*> ViewDocuments(CMDIFrameWnd* main_frame);

// The template of docking views: the run-time classes of its document,
// frame (a document window), view and bar. A new document comes with its
// bar (hidden until it is docked or floated), a frame in the bar and the
// view in the frame.
class SECDockableMultiDocTemplate {
public:
    SECDockableMultiDocTemplate(UINT resource, const CRuntimeClass* document, const CRuntimeClass* frame,
                                const CRuntimeClass* view, const CRuntimeClass* bar);
    UINT GetResourceId() const { return m_nResource; }
    // A new empty document under main_frame; its view's window is of
    // view_class with the id AFX_IDW_PANE_FIRST. Null when any of the four
    // cannot be made (nothing is left behind then).
    CDocument* OpenDocumentFile(CFrameWnd* main_frame, const char* view_class);
    // Shows the bar and docks it at the side of dock_bar_id; any other id floats it at point.
    static void DockFrameBar(SECFrameBar* bar, UINT dock_bar_id, POINT point);
    // The view of bar's frame goes into a new document window of the main
    // frame's MDI client, at the bar's place and with the view's size, shown
    // and active, with the bar's title and docking sides; the bar goes. The
    // document window, or null when none can be made (nothing changes then).
    SECMDIChildWnd* FloatAsDocument(SECFrameBar* bar);
    // The view of a document window goes back into a new frame bar, docked
    // at align (CBRS_ALIGN_*) or floating at point when align is 0, with the
    // window's title and docking sides; the document window goes. The bar,
    // or null when none can be made (nothing changes then).
    SECFrameBar* DockDocument(SECMDIChildWnd* child, DWORD align, POINT point);

private:
    // A hidden bar of the bar class under main_frame with a frame in it;
    // its id is id when that is free, else the first free one.
    SECFrameBar* MakeBar(CFrameWnd* main_frame, UINT id = 0);

    UINT m_nResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    const CRuntimeClass* m_pBarClass;
};

} // namespace plat
