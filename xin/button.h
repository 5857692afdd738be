#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "platform/ui/controls.h"
#include "xin/activex_site.h"
#include "xin/drawing_state.h"
#include "xin/event_core.h"
#include "xin/fonts.h"
#include "xin/window_create.h"
#include "xin/window_record.h"

// The native window of an XI button: an owner-drawn push button, a radio
// button or a check box (record kinds 5, 6, 7). Clicks and the keys the XI
// layer assigns to buttons become control events of its core, which hands
// them to the parent window's handler; other keys and right clicks go to the
// parent. Push buttons are activated once per click (on the reflected
// BN_CLICKED), check boxes and radio buttons on the mouse press or on the
// click that Space makes. With hover tracking the parent hears one enter and
// one leave per visit. Every native button has the window id
// kXinButtonWindowId; the XI id is control_id.

constexpr plat::UINT kXinButtonWindowId = 59999;

// What the window creation takes from the window definition for a button.
struct XinButtonOptions {
    const char* text = nullptr;
    XiRect rect;
    bool is_default = false;
    bool drawn_by_xi = false; // the XI layer always paints it
    bool hover = false;       // report enter and leave (always for push buttons)
    bool text_left = false;
    bool visible = true;
    int32_t id = 0;
    XinEventHandler handler = nullptr;
    uint32_t app_data = 0;
    // The definition's own colours (XiColor, 0x00RRGGBB) and font, when it has them.
    bool has_text_color = false;
    uint32_t text_color = 0;
    bool has_back_color = false;
    uint32_t back_color = 0;
    const CXinFont* font = nullptr; // copied; not owned
};

class CXinButton : public plat::CButton, public XIDCOwner, public XinWCoreOwner {
public:
    // Takes the definition's colours; a font of the definition is copied,
    // given to the control and made the drawing state's window font.
    CXinButton(const XinButtonOptions& options, plat::DWORD style, plat::CWnd* parent);
    ~CXinButton() override;

    bool IsPushButton() const;
    void ControlEventSend(uint32_t code);
    void TextColorSet(plat::COLORREF c) { text_color = c; }
    void BackColorSet(plat::COLORREF c) { back_color = c, back_set = true; }

    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    plat::BOOL OnChildNotify(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam,
                             plat::LRESULT* result) override;
    void DrawItem(plat::DRAWITEMSTRUCT* item) override;
    void PostNcDestroy() override { delete this; }

    bool mouse_inside = false;
    int32_t control_id = 0;
    plat::COLORREF text_color;
    plat::COLORREF back_color;
    bool is_default = false;
    bool drawn_by_xi = false;
    bool back_set = false;
    bool hover_tracking = false;
    CXinFont* font = nullptr; // the copy of the definition's font, or null; owned
    bool space_click = false; // a check box or radio button is being clicked by Space

private:
    void OnChar(plat::WPARAM ch, plat::LPARAM flags);
    void OnRightButton(plat::UINT message, plat::LPARAM point);
    void OnMouseMoveHover();
};

// Makes the native button of window the default one, or not, and repaints
// it when that changes; nothing for another kind of window.
void XinButtonDefaultSet(XinWindow* window, bool is_default);

// Makes the button for definition kind 4 (push), 5 (radio) or 6 (check box)
// in the parent's window (the MDI client for the main frame); 1 with the
// record in *out, 0 on failure.
uint32_t XinButtonCreate(XinWindow** out, XinWindow* parent, int32_t def_kind,
                         const XinButtonOptions& options);

// The same from a window definition of kind 4, 5 or 6: the text is its
// title, style code 6 means the XI layer always paints the button, and
// visible, text_left, id, handler and app_data are taken as they stand. The
// definition has no default, hover, colour or font words: such a button is
// not the default one and reports hover only as a push button. 0 and *out
// null without a parent or a rectangle.
uint32_t XinButtonCreate(XinWindow** out, XinWindowDef* def);

// ActiveX controls need a class identifier for their program id; without a
// component system none is found, so nothing is made (0, *out null) unless
// a host is installed (xin/activex_site.h).
