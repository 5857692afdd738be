#pragma once

#include <cstdint>

#include "platform/ui/scroll_bar.h"
#include "xin/popup_frame.h"
#include "xin/window_classes.h"
#include "xin/window_record.h"

// The native scroll-bar control of an XI scroll bar (record kind 3) and the
// one-line setters and getters the creators and printing use.
// The object lives as long as its window and deletes itself once the window
// is gone; its record (which no event core owns) leaves the owner's attached
// list and is freed with the window.
class CXinScrollBar : public plat::CScrollBar {
public:
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    void PostNcDestroy() override { delete this; }

    uint32_t horizontal = 0;           // 1 for a horizontal bar, set by the creator
    XinWindow* owner_record = nullptr; // the window that holds the bar
};

inline void XinWindowControlIdSet(XinWindow* record, int16_t id) {
    record->control_id = id; // sign-extended
}
inline int32_t XinWindowNativeClassGet(const XinWindow* record) {
    return record->native_class;
}
inline plat::CWnd* XinWindowNativeLookup(const XinWindow* record) {
    int32_t kind = 0;
    return XinWindowLookup(record, &kind);
}
inline void CChildFrameStyleSet(CChildFrame* frame, int32_t style) {
    frame->style_code = style;
}
inline void CChildPopupStyleSet(CChildPopup* popup, uint32_t style) {
    popup->style = style;
}
