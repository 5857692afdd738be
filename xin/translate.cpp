// Turning window messages into XIN events: mouse, context help, keys, hot
// keys, wheel, scroll bars, timers, move and size, painting, tab controls,
// buttons and the private messages of the native layer.
#include <cstring>

#include "platform/window/caret.h"
#include "platform/window/cursor.h"
#include "platform/gdi/gdi.h"
#include "platform/window/input.h"
#include "xin/core_guard.h"
#include "xin/drawing_state.h"
#include "xin/event_core.h"
#include "xin/focus.h"
#include "xin/main_frame.h"

using namespace plat;

namespace {

HWND HwndOf(const CWnd* w) {
    return w ? w->GetSafeHwnd() : nullptr;
}

uint16_t Down(int vk) {
    return (static_cast<uint16_t>(GetKeyState(vk)) & 0xF000) ? 1 : 0;
}

bool IsPress(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN || m == WM_RBUTTONDBLCLK;
}

} // namespace

bool XinKeyMap(XinKeyRecord* k) {
    uint32_t code = 0;
    switch (k->key) {
    case VK_TAB:
        code = k->shift ? XinKeyBackTab : XinKeyTab;
        break;
    case 0x21: // VK_PRIOR
        code = XinKeyPageUp;
        break;
    case 0x22: // VK_NEXT
        code = XinKeyPageDown;
        break;
    case 0x23: // VK_END
        code = XinKeyEnd;
        break;
    case 0x24: // VK_HOME
        code = XinKeyHome;
        break;
    case 0x25: // VK_LEFT
        code = k->control ? XinKeyWordLeft : XinKeyLeft;
        break;
    case 0x26: // VK_UP
        code = XinKeyUp;
        break;
    case 0x27: // VK_RIGHT
        code = k->control ? XinKeyWordRight : XinKeyRight;
        break;
    case 0x28: // VK_DOWN
        code = XinKeyDown;
        break;
    case 0x2D: // VK_INSERT
        code = XinKeyInsert;
        break;
    case 0x2E: // VK_DELETE
        code = XinKeyDelete;
        break;
    default:
        if (k->key >= 0x70 && k->key <= 0x7B) // VK_F1 .. VK_F12
            code = XinKeyF1 + (k->key - 0x70);
        break;
    }
    if (!code)
        return false;
    k->key = code;
    return true;
}

int32_t XinScrollActionMap(int32_t code) {
    // SB_LINEUP .. SB_THUMBTRACK are 0 .. 5.
    return code >= 0 && code <= 5 ? code + 1 : XinScrollNone;
}

void XinWCore::XinWCoreModifiersRefresh() {
    if (!record)
        return;
    record->shift_down = Down(VK_SHIFT);
    record->control_down = Down(VK_CONTROL);
    record->alt_down = Down(VK_MENU);
}

// Mouse ---------------------------------------------------------------------

void XinWCore::PressFocusPrepare(UINT message, bool wheel) {
    if (kind == XinKindDocument) {
        BringWindowToTop(HwndOf(native));
        XinWindowFocusLeave(nullptr);
    } else if (kind == XinKindDockBar || kind == XinKindChild || kind == XinKindDockWindow) {
        XinWindowFocusLeave(record);
    }
    if (!has_focus && (wheel || message != WM_LBUTTONDOWN || kind != XinKindMainFrame))
        SetFocus(HwndOf(native));
}

// The status line follows the handler's help text for the mouse position;
// the frame keeps its own copy, cut to what its buffer holds.
void XinWCore::StatusHelpText(const char* help_text) {
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame)
        return;
    if (help_text) {
        char cut[XinFrameBase::kHelpTextMax + 1];
        std::strncpy(cut, help_text, XinFrameBase::kHelpTextMax);
        cut[XinFrameBase::kHelpTextMax] = '\0';
        if (std::strcmp(cut, frame->help_text) == 0)
            return;
        std::memcpy(frame->help_text, cut, sizeof cut);
        MainFrameStatusTextSet(frame->help_text);
    } else if (frame->help_text[0]) {
        MainFrameStatusTextSet(frame->idle_text.c_str());
        frame->help_text[0] = '\0';
    }
}

int XinWCore::DispatchMouse(uint32_t type, int32_t x, int32_t y, uint16_t button) {
    XinEvent event = XinEventMake(type);
    event.v.mouse.v = static_cast<int16_t>(y);
    event.v.mouse.h = static_cast<int16_t>(x);
    event.v.mouse.shift = static_cast<uint16_t>(record->shift_down);
    event.v.mouse.control = static_cast<uint16_t>(record->control_down);
    event.v.mouse.alt = static_cast<uint16_t>(record->alt_down);
    event.v.mouse.button = button;
    event.v.mouse.help_text = nullptr;
    const int result = XinWindowEventDispatch(&event);
    StatusHelpText(event.v.mouse.help_text);
    return result;
}

int XinWCore::XinWCoreOnMouse(UINT message, WPARAM flags, int32_t x, int32_t y) {
    if (!record)
        return 1;
    MSG relay{};
    relay.hwnd = HwndOf(native);
    relay.message = message;
    relay.wParam = flags;
    relay.lParam = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    XinWCoreToolTipRelay(&relay);
    if (help_mode && message == WM_LBUTTONDOWN) {
        XinWCoreModifiersRefresh();
        help_mode = false;
        swallow_click = true;
        XinEvent event = XinEventMake(XinEventContextHelp);
        event.v.mouse.v = static_cast<int16_t>(y);
        event.v.mouse.h = static_cast<int16_t>(x);
        event.v.mouse.shift = static_cast<uint16_t>(record->shift_down);
        event.v.mouse.control = static_cast<uint16_t>(record->control_down);
        event.v.mouse.alt = static_cast<uint16_t>(record->alt_down);
        return XinWindowEventDispatch(&event);
    }
    if (!help_mode && swallow_click) {
        if (message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK) {
            swallow_click = false;
            return 1;
        }
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP ||
            message == WM_RBUTTONDBLCLK)
            swallow_click = false;
    }
    if (message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN || message == WM_NCMBUTTONDOWN) {
        if (kind == XinKindDocument) {
            XinWindowFocusLeave(nullptr);
            if (!has_focus)
                SetFocus(HwndOf(native));
        }
        return 1;
    }
    uint32_t type;
    uint16_t button = 0;
    if (IsPress(message)) {
        XinCoreGuard guard(this);
        PressFocusPrepare(message, false);
        if (!guard.core || !record)
            return 1;
        XinWCoreModifiersRefresh();
        type = (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK) ? XinEventMouseDouble
                                                                            : XinEventMouseDown;
        button = (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) ? 1 : 0;
        record->press_h = x;
        record->press_v = y;
        record->press_button = button;
    } else if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) {
        type = XinEventMouseUp;
        button = message == WM_RBUTTONUP ? 1 : 0;
        record->press_h = record->press_v = 0;
        record->press_button = 0;
    } else if (message == WM_MOUSEMOVE) {
        type = XinEventMouseMove;
        record->press_h = record->press_v = 0;
        record->press_button = 0;
    } else {
        return 1;
    }
    return DispatchMouse(type, x, y, button);
}

int XinWCore::XinWCoreOnMouseWheel(int32_t delta, WPARAM flags, int32_t x, int32_t y) {
    if (!record)
        return 1;
    XinCoreGuard guard(this);
    PressFocusPrepare(WM_MOUSEWHEEL, true);
    if (!guard.core || !record)
        return 1;
    XinWCoreModifiersRefresh();
    XinEvent event = XinEventMake(XinEventMouseWheel);
    event.v.wheel.shift = static_cast<uint16_t>(record->shift_down);
    event.v.wheel.control = static_cast<uint16_t>(record->control_down);
    event.v.wheel.left = (flags & MK_LBUTTON) ? 1 : 0;
    event.v.wheel.middle = (flags & MK_MBUTTON) ? 1 : 0;
    event.v.wheel.right = (flags & MK_RBUTTON) ? 1 : 0;
    event.v.wheel.delta = static_cast<int16_t>(delta);
    event.v.wheel.v = y;
    event.v.wheel.h = x;
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCoreOnScroll(int32_t bar, int32_t code, int32_t position, HWND scroll_bar) {
    if (!record)
        return 1;
    if (!scroll_bar) {
        XinEvent event = XinEventMake(bar == 8 ? XinEventVScroll : XinEventHScroll);
        event.v.scroll.action = XinScrollActionMap(code);
        event.v.scroll.position = static_cast<uint16_t>(position);
        return XinWindowEventDispatch(&event);
    }
    XinEvent event = XinEventMake(XinEventControl);
    event.v.control.id = static_cast<uint16_t>(GetDlgCtrlID(scroll_bar));
    event.v.control.kind = bar;
    event.v.control.record = XinWindowFromHwnd(scroll_bar);
    event.v.control.action = XinScrollActionMap(code);
    event.v.control.position = static_cast<uint16_t>(position);
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCoreOnTabNotify(int32_t id, LRESULT* result, bool changing) {
    *result = 0;
    if (!record)
        return 1;
    XinTabEntry* tab = tab_controls.Find(id);
    if (!tab)
        return 0;
    if (changing) {
        if (kind == XinKindDocument && tab->forward_mouse) {
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(HwndOf(native), &pt);
            XinCoreGuard guard(this);
            XinWCoreOnMouse(WM_LBUTTONDOWN, MK_LBUTTON, pt.x, pt.y);
            if (!guard.core || !record)
                return 1;
            tab = tab_controls.Find(id);
            if (!tab)
                return 1;
        }
        if (!tab->selection_allowed) {
            *result = 1;
            return 1;
        }
    }
    XinEvent event = XinEventMake(XinEventControl);
    event.v.control.id = static_cast<uint16_t>(id);
    event.v.control.kind = 13;
    event.v.control.record = nullptr;
    event.v.control.action = tab->selected_tab;
    event.v.control.position = changing ? 1 : 0;
    event.v.control.veto = 0;
    XinWindowEventDispatch(&event);
    if (changing && event.v.control.veto)
        *result = 1;
    return 1;
}

// Keys ----------------------------------------------------------------------

int XinWCore::XinWCoreSpecialKey(uint32_t key, bool from_key_down) {
    if (!from_key_down) {
        if (key == 0x19) {
            XinWCoreOnCommand(32031);
            return 1;
        }
        return 0;
    }
    const bool alt_f4 = key == VK_F4 && record->alt_down;
    if (kind == XinKindPopup) {
        if (alt_f4) {
            if (GetWindowLong(HwndOf(native), GWL_STYLE) & WS_SYSMENU)
                PostMessage(HwndOf(native), WM_CLOSE, 0, 0);
            return 1;
        }
        if (key == VK_ESCAPE && (popup_mode == 3 || popup_mode == 4)) {
            PostMessage(HwndOf(native), WM_CLOSE, 0, 0);
            return 1;
        }
        return 0;
    }
    if (alt_f4 && (kind == XinKindDocument || kind == XinKindChild || kind == XinKindDockBar ||
                   kind == XinKindDockWindow)) {
        PostMessage(HwndOf(native), WM_CLOSE, 0, 0);
        return 1;
    }
    return 0;
}

int XinWCore::XinWCoreOnKeyDown(uint32_t key) {
    if (!record)
        return 1;
    XinWCoreModifiersRefresh();
    if (record->control_down && key >= 0x31 && key <= 0x7F)
        return 1;
    if (XinWCoreSpecialKey(key, true))
        return 1;
    XinKeyRecord k{key, static_cast<uint16_t>(record->shift_down),
                   static_cast<uint16_t>(record->control_down), static_cast<uint16_t>(record->alt_down)};
    const bool mapped = XinKeyMap(&k);
    XinEvent event = XinEventMake(mapped ? XinEventCharacter : XinEventKeyDown);
    event.v.key.key = static_cast<uint16_t>(k.key);
    event.v.key.shift = k.shift;
    event.v.key.control = k.control;
    event.v.key.alt = k.alt;
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCoreOnChar(uint32_t ch) {
    if (!record)
        return 1;
    XinWCoreModifiersRefresh();
    if (XinWCoreSpecialKey(ch, false))
        return 1;
    if (ch == 9)
        return 1;
    XinEvent event = XinEventMake(XinEventCharacter);
    event.v.key.key = static_cast<uint16_t>(ch);
    event.v.key.shift = static_cast<uint16_t>(record->shift_down);
    event.v.key.control = static_cast<uint16_t>(record->control_down);
    event.v.key.alt = static_cast<uint16_t>(record->alt_down);
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCoreOnKeyUp(uint32_t key) {
    if (!record)
        return 1;
    if (kind == XinKindMainFrame)
        MainFrameKeyIndicatorsUpdate();
    XinWCoreModifiersRefresh();
    if (key == static_cast<uint32_t>(VK_SHIFT) || key == static_cast<uint32_t>(VK_CONTROL) ||
        key == static_cast<uint32_t>(VK_MENU))
        return 1;
    XinEvent event = XinEventMake(XinEventKeyUp);
    event.v.key.key = static_cast<uint16_t>(key);
    event.v.key.shift = static_cast<uint16_t>(record->shift_down);
    event.v.key.control = static_cast<uint16_t>(record->control_down);
    event.v.key.alt = static_cast<uint16_t>(record->alt_down);
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCoreOnHotKey(uint32_t key) {
    if (!record)
        return 1;
    HWND focus = GetFocus();
    const HWND target = kind == XinKindMainFrame && XinMdiClientGet() ? HwndOf(XinMdiClientGet()) : nullptr;
    if (focus != HwndOf(native) && focus != target && !XinHwndIsButton(CWnd::FromHandle(focus)))
        return 1;
    XinEvent event = XinEventMake(XinEventCharacter);
    event.v.key.key = static_cast<uint16_t>(key == 0x28 ? static_cast<uint32_t>(XinKeyDown) : key);
    event.v.key.alt = 1;
    return XinWindowEventDispatch(&event);
}

bool XinWCore::XinWCoreOnSetCursor(HWND window, int32_t hit, UINT message) {
    (void)message;
    if (!record)
        return false;
    if (AppWaitCursorShownGet())
        return true;
    if (hit != HTCLIENT)
        return false;
    if (help_mode) {
        SetCursor(LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_HELP)));
        return true;
    }
    const XinWindow* pointed = XinWindowFromHwnd(window);
    if (pointed && pointed != record && pointed->kind >= XinKindScrollBar &&
        pointed->kind <= XinKindCheckBox && pointed->kind != XinKindTask) {
        SetCursor(LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_ARROW)));
        return true;
    }
    if (record->cursor) {
        SetCursor(record->cursor);
        return true;
    }
    return false;
}

// Timers, move, size ----------------------------------------------------------

int XinWCore::XinWCoreOnTimer(uintptr_t id) {
    if (!record)
        return 1;
    uintptr_t trap_timer = 0;
    if (MainFrameMouseTrapGet(&trap_timer) && id == trap_timer) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(HwndOf(native), &pt);
        return DispatchMouse(XinEventMouseMove, pt.x, pt.y, 0);
    }
    XinEvent event = XinEventMake(XinEventTimer);
    event.v.timer.id = static_cast<uint32_t>(id);
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCoreOnMove(int32_t x, int32_t y) {
    if (!record || !xin_started)
        return 1;
    XinEvent event = XinEventMake(XinEventMove);
    event.v.move.h = static_cast<int16_t>(x);
    event.v.move.v = static_cast<int16_t>(y);
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCoreOnSize(UINT type, int32_t cx, int32_t cy) {
    if (!record || !xin_started)
        return 1;
    record->sized = 1;
    XinEvent event = XinEventMake(XinEventResize);
    event.v.size.minimized = type == SIZE_MINIMIZED ? 1 : 0;
    event.v.size.maximized = type == SIZE_MAXIMIZED ? 1 : 0;
    event.v.size.height = static_cast<int16_t>(cy);
    event.v.size.width = static_cast<int16_t>(cx);
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCoreOnGetMinMaxInfo(MINMAXINFO* info) {
    if (!record)
        return 1;
    if (record->min_track_width)
        info->ptMinTrackSize.x = record->min_track_width;
    if (record->min_track_height)
        info->ptMinTrackSize.y = record->min_track_height;
    return 1;
}

// Painting --------------------------------------------------------------------

int XinWCore::XinWCoreOnPaint(XIDC* xidc) {
    if (!record || no_paint || !record->alive)
        return 1;
    CWnd* target = kind == XinKindMainFrame && XinMdiClientGet() ? XinMdiClientGet() : native;
    const HWND hwnd = HwndOf(target);
    xidc->End(true);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    xidc->BeginWithDC(dc);
    paint_rect = ps.rcPaint;
    xidc->paint_rect = paint_rect;
    const bool caret = record->caret_enabled && record->caret_shown;
    const int32_t caret_h = record->caret_h, caret_v = record->caret_v, caret_height = record->caret_height;
    if (caret)
        XinWindowCaretOff(record);
    XinEvent event = XinEventMake(XinEventUpdate);
    event.v.paint.draw_context = -1;
    event.v.paint.top = static_cast<int16_t>(paint_rect.top);
    event.v.paint.left = static_cast<int16_t>(paint_rect.left);
    event.v.paint.bottom = static_cast<int16_t>(paint_rect.bottom);
    event.v.paint.right = static_cast<int16_t>(paint_rect.right);
    XinCoreGuard guard(this);
    const int result = XinWindowEventDispatch(&event);
    if (!guard.core)
        return result; // the window and its drawing state went with the handler
    if (caret && record)
        XinWindowCaretOn(record, caret_h, caret_v + caret_height, caret_height, 0, nullptr);
    ValidateRect(hwnd, &paint_rect);
    xidc->End(true);
    EndPaint(hwnd, &ps);
    // Outside a paint every rectangle needs drawing: a drawing made at once
    // (a field showing its new text) must not be skipped because it lies
    // outside the rectangle of the last paint.
    paint_rect = RECT{};
    xidc->paint_rect = paint_rect;
    return result;
}

int XinWCore::XinWCoreOnPrintPaint(XIDC* xidc, int32_t id, const RECT* rect) {
    if (!record || !rect)
        return 1;
    const RECT saved = paint_rect;
    paint_rect = *rect;
    xidc->paint_rect = paint_rect;
    const bool caret = record->caret_enabled && record->caret_shown;
    const int32_t caret_h = record->caret_h, caret_v = record->caret_v, caret_height = record->caret_height;
    if (caret)
        XinWindowCaretOff(record);
    XinEvent event = XinEventMake(XinEventPrintUpdate);
    event.v.paint.draw_context = id;
    event.v.paint.top = rect->top;
    event.v.paint.left = rect->left;
    event.v.paint.bottom = rect->bottom;
    event.v.paint.right = rect->right;
    XinCoreGuard guard(this);
    const int result = XinWindowEventDispatch(&event);
    if (!guard.core)
        return result;
    tab_controls.PagePainted(id);
    if (caret && record)
        XinWindowCaretOn(record, caret_h, caret_v + caret_height, caret_height, 0, nullptr);
    paint_rect = saved;
    xidc->paint_rect = saved;
    return result;
}

int XinWCore::XinWCoreOnNcPaint() {
    if (!record || frame_style == 0 || frame_style == 2 || frame_style == 6)
        return 1;
    const HWND hwnd = HwndOf(native);
    HDC dc = GetWindowDC(hwnd);
    RECT r;
    GetWindowRect(hwnd, &r);
    OffsetRect(&r, -r.left, -r.top);
    HPEN black = CreatePen(PS_SOLID, 1, 0);
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(15)); // COLOR_BTNFACE
    HGDIOBJ old = SelectObject(dc, face);
    auto line = [dc](int x0, int y0, int x1, int y1) {
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    };
    if (frame_style == 3) {
        const int e = GetSystemMetrics(45) + 1;                    // SM_CXEDGE
        const int t = e + (has_caption ? GetSystemMetrics(4) : 0); // SM_CYCAPTION
        r.left += e, r.right -= e, r.bottom -= e, r.top += t;
        line(r.left, r.top, r.left, r.bottom);
        line(r.left + 1, r.top, r.left + 1, r.bottom);
        line(r.left, r.top, r.right, r.top);
        line(r.left, r.top + 1, r.right, r.top + 1);
        for (int d = 0; d < 3; ++d) {
            line(r.right - d, r.top, r.right - d, r.bottom);
            line(r.left, r.bottom - d, r.right, r.bottom - d);
        }
    } else {
        r.left += 3, r.top += 3, r.right -= 4, r.bottom -= 4;
        SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        for (int i = 0; i < 3; ++i) {
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            InflateRect(&r, 1, 1);
        }
        SelectObject(dc, frame_style == 1 ? black : face);
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
    SelectObject(dc, old);
    DeleteObject(black);
    DeleteObject(face);
    ReleaseDC(hwnd, dc);
    return 1;
}

// Notifications and the private messages ---------------------------------------

int XinWCore::XinWCoreOnNotify1101(uint16_t value) {
    if (!record)
        return 1;
    XinEvent event = XinEventMake(XinEventNotify);
    event.v.notify.value = value;
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCorePosted1() {
    return SendSimple(XinEventPosted1);
}
int XinWCore::XinWCorePosted2() {
    return SendSimple(XinEventPosted2);
}
int XinWCore::XinWCoreMenuUpdate() {
    return SendSimple(XinEventMenuUpdate);
}

int XinWCore::XinWCoreShortcutEvent(int32_t a, int32_t b, int32_t c, int32_t d) {
    if (!record)
        return 1;
    XinEvent event = XinEventMake(XinEventShortcut);
    event.v.shortcut = {b, a, c, d};
    return XinWindowEventDispatch(&event);
}

bool XinWCore::XinWCorePropertyNotify(int32_t dispid, const char* name, bool request_edit) {
    XinWindow* r = record;
    if (!r || !r->handler)
        return true;
    XinEvent event = XinEventMake(request_edit ? XinEventPropertyRequestEdit : XinEventPropertyChanged);
    event.v.property.dispid = dispid;
    event.v.property.name = name;
    event.v.property.allow = 1;
    ++r->nesting;
    r->handler(r, &event);
    --r->nesting;
    if (r->nesting == 0 && r->native == nullptr)
        XinWindowRecordDelete(r);
    return !request_edit || event.v.property.allow != 0;
}

// Buttons: every event goes to the parent window's core.
int XinWCore::XinWCoreButtonInput(bool is_key, uint32_t key, uint32_t id_or_type, POINT point) {
    if (!record)
        return 1;
    XinWCoreModifiersRefresh();
    XinEvent event;
    if (!is_key) {
        event = XinEventMake(id_or_type);
        event.v.mouse.v = point.y;
        event.v.mouse.h = point.x;
        event.v.mouse.shift = static_cast<uint16_t>(record->shift_down);
        event.v.mouse.control = static_cast<uint16_t>(record->control_down);
        event.v.mouse.alt = static_cast<uint16_t>(record->alt_down);
        event.v.mouse.button = 1;
        event.v.mouse.help_text = nullptr;
    } else if (key == 0x20 || key == 0x0D || key == 0x2E || (key >= 0x30 && key <= 0x39)) {
        event = XinEventMake(XinEventControl);
        event.v.control.id = static_cast<uint16_t>(id_or_type);
        event.v.control.kind = record->native_class;
        event.v.control.record = record;
        event.v.control.action = 0;
        event.v.control.position = 0xFFFF;
    } else {
        XinKeyRecord k{key, static_cast<uint16_t>(record->shift_down),
                       static_cast<uint16_t>(record->control_down), static_cast<uint16_t>(record->alt_down)};
        const bool letter = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
        const bool mapped = XinKeyMap(&k);
        event = XinEventMake(mapped || (k.control && letter) ? XinEventCharacter : XinEventKeyDown);
        event.v.key = {static_cast<uint16_t>(k.key), k.shift, k.control, k.alt, 0};
    }
    return XinWCoreDispatchToParent(&event);
}

int XinWCore::XinWCoreButtonDrawQuery(uint32_t* query) {
    XinEvent event = XinEventMake(XinEventButtonDrawQuery);
    event.v.draw_query.query = query;
    return XinWCoreDispatchToParent(&event);
}

int XinWCore::XinWCoreButtonDraw(uint32_t button, bool enabled, bool focused, bool pressed,
                                 const RECT& rect) {
    XinEvent event = XinEventMake(XinEventButtonDraw);
    event.v.button_draw.button = button;
    event.v.button_draw.top = rect.top;
    event.v.button_draw.left = rect.left;
    event.v.button_draw.bottom = rect.bottom;
    event.v.button_draw.right = rect.right;
    event.v.button_draw.enabled = enabled;
    event.v.button_draw.focused = focused;
    event.v.button_draw.pressed = pressed;
    return XinWCoreDispatchToParent(&event);
}

int XinWCore::XinWCoreButtonHover(bool inside, uint32_t button) {
    XinEvent event = XinEventMake(XinEventButtonHover);
    event.v.button_hover.button = button;
    event.v.button_hover.inside = inside ? 1 : 0;
    return XinWCoreDispatchToParent(&event);
}
