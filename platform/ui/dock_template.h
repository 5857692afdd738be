#pragma once

#include "platform/ui/control_bar.h"
#include "platform/ui/mfc_frame.h"

// Docking views: a document template whose documents each get one view in
// a frame, the frame held by a control bar that docks at a side of the main
// frame or floats over it like every other bar. GUI thread only.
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
class SECFrameBar : public SECControlBar {
    PLAT_DECLARE_DYNAMIC(SECFrameBar)

public:
    CFrameWnd* GetHeldFrame() const { return m_pHeld; }
    // The frame, a child of this bar, fills the inside rectangle from now on.
    void HoldFrame(CFrameWnd* frame);
    // Called by the held frame when its window is destroyed.
    void HeldFrameGone();
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    CFrameWnd* m_pHeld = nullptr; // a child window of the bar; deletes itself
};

// The template of docking views: the run-time classes of its document,
// frame, view and bar. A new document comes with its bar (hidden until it
// is docked or floated), the frame in the bar and the view in the frame.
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

private:
    UINT m_nResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    const CRuntimeClass* m_pBarClass;
};

} // namespace plat
