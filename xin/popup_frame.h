#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "platform/ui/mfc_frame.h"
#include "xin/event_core.h"
#include "xin/drawing_state.h"

// The native window of an XI popup (record kind 2): a popup frame window
// with a drawing state and an event core like the other XI window classes.
// The popup creator makes it from a definition; print windows use the
// default constructor, which takes the system's default position and size.
// It hands every message of interest to its event core and deletes itself
// when its window is gone; on destruction the owner regains the focus.
class CChildPopup : public plat::CFrameWnd, public XIDCOwner, public XinWCoreOwner {
    PLAT_DECLARE_DYNAMIC(CChildPopup)

public:
    CChildPopup();
    // The rectangle is the window rectangle to create; context_help adds the
    // caption's help button.
    CChildPopup(const XiRect& rect, bool context_help);

    plat::BOOL PreCreateWindow(plat::CREATESTRUCT& cs) override;
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    void PostNcDestroy() override { delete this; }

    int32_t left, top, right, bottom;   // the window rectangle used at creation
    plat::CWnd* focus_return = nullptr; // the pane window that had the focus before
    uint32_t style = 0;                 // the definition's window style code
};
