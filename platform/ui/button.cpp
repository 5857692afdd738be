/*
 * Implements push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons as one
 * window class. ButtonProc receives the messages, keeps each window's ButtonState in the map
 * behind Buttons(), and turns a completed mouse or space-bar press into Click, which updates the
 * check state and then sends BN_CLICKED to the parent. Paint picks the drawing routine by the
 * style's type bits, for WM_PAINT and for the immediate drawing in Redraw alike. A state entry
 * appears with the window's first message and goes with WM_NCDESTROY. The class must be registered
 * before CButton::Create can make a window.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "platform/ui/controls_private.h"
#include "platform/window/cursor.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

// The tick in DrawCheckMark and the dot in DrawRadio use fixed offsets that fit this size, so a
// new value needs new offsets there.
constexpr int kBoxSize = 13; // check box and radio circle
constexpr DWORD WS_GROUP = 0x00020000;

// What a button shows besides its style and text.
struct ButtonState {
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;   // drawn pressed
    bool tracking = false; // the left button went down on it and is held (captured)
    bool focused = false;
    HFONT font = nullptr; // WM_SETFONT; not owned
};

// Lookup with [] adds a default entry for an unknown window; find, as in Paint, does not. Map
// nodes do not move, so a ButtonState reference survives changes to other windows' entries and
// ends only when its own is erased.
std::map<HWND, ButtonState>& Buttons() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* buttons = new std::map<HWND, ButtonState>;
    return *buttons;
}

DWORD TypeOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsPush(DWORD type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

bool IsCheckable(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

bool IsRadio(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void FillSys(HDC dc, RECT r, int color) {
    FillRect(dc, &r, GetSysColorBrush(color));
}

void DrawFocus(HDC dc, RECT r) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &r);
}

void DrawLabel(HDC dc, HWND hwnd, const ButtonState& s, RECT r, UINT format) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    std::string text = TextOf(hwnd);
    DrawText(dc, text.c_str(), -1, &r, format | DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, old);
}

// Works inwards from the client edge. A default button of 75 by 23 loses one pixel a side to its
// frame, giving r {1,1,74,22}; the two-pixel edge leaves inner {3,3,72,20}, and the focus
// rectangle lies one pixel inside that, at {4,4,71,19}.
void DrawPush(HDC dc, HWND hwnd, const ButtonState& s, RECT r) {
    if (TypeOf(hwnd) == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    RECT inner = DrawButtonEdge(dc, r, s.pushed);
    FillSys(dc, inner, COLOR_BTNFACE);
    if (s.pushed) {
        OffsetRect(&inner, 1, 1);
    }
    DrawLabel(dc, hwnd, s, inner, DT_CENTER);
    if (s.focused) {
        InflateRect(&r, -3, -3);
        DrawFocus(dc, r);
    }
}

// Each stroke runs from column 3 down to column 5 and up to column 9, since LineTo leaves out its
// end point. Together the strokes cover rows 3 to 9, inside the two-pixel border of a 13 pixel
// box.
void DrawCheckMark(HDC dc, RECT box) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < 3; ++i) { // a tick three pixels thick
        MoveToEx(dc, box.left + 3, box.top + 5 + i, nullptr);
        LineTo(dc, box.left + 5, box.top + 7 + i);
        LineTo(dc, box.left + 10, box.top + 2 + i);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The shadow lines stop one pixel short, so the light lines drawn after them own the top right and
// bottom left corners. For a 13 pixel box the two rings leave an inside of 9 by 9.
void DrawBox(HDC dc, const ButtonState& s, RECT box, bool enabled) {
    auto line = [&](int l, int t, int r, int b, int color) { FillSys(dc, RECT{l, t, r, b}, color); };
    line(box.left, box.top, box.right - 1, box.top + 1, COLOR_BTNSHADOW);
    line(box.left, box.top, box.left + 1, box.bottom - 1, COLOR_BTNSHADOW);
    line(box.left + 1, box.top + 1, box.right - 2, box.top + 2, COLOR_3DDKSHADOW);
    line(box.left + 1, box.top + 1, box.left + 2, box.bottom - 2, COLOR_3DDKSHADOW);
    line(box.left, box.bottom - 1, box.right, box.bottom, COLOR_BTNHIGHLIGHT);
    line(box.right - 1, box.top, box.right, box.bottom, COLOR_BTNHIGHLIGHT);
    line(box.left + 1, box.bottom - 2, box.right - 1, box.bottom - 1, COLOR_3DLIGHT);
    line(box.right - 2, box.top + 1, box.right - 1, box.bottom - 1, COLOR_3DLIGHT);
    RECT inside{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
    FillSys(dc, inside, s.pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
    if (s.check != BST_UNCHECKED) {
        DrawCheckMark(dc, box);
    }
}

void DrawRadio(HDC dc, const ButtonState& s, RECT box, bool enabled) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush =
        SelectObject(dc, GetSysColorBrush(s.pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
    Ellipse(dc, box.left, box.top, box.right - 1, box.bottom - 1);
    if (s.check != BST_UNCHECKED) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetSysColorBrush(COLOR_WINDOWTEXT));
        Ellipse(dc, box.left + 3, box.top + 3, box.left + 9, box.top + 9);
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
}

void DrawCheckable(HDC dc, HWND hwnd, const ButtonState& s, RECT r) {
    FillSys(dc, r, COLOR_BTNFACE);
    bool left_text = (GetWindowLong(hwnd, GWL_STYLE) & BS_LEFTTEXT) != 0;
    int top = r.top + (r.bottom - r.top - kBoxSize) / 2;
    int x = left_text ? r.right - kBoxSize : r.left;
    RECT box{x, top, x + kBoxSize, top + kBoxSize};
    bool enabled = IsWindowEnabled(hwnd) != 0;
    if (IsRadio(TypeOf(hwnd))) {
        DrawRadio(dc, s, box, enabled);
    } else {
        DrawBox(dc, s, box, enabled);
    }
    RECT text = r;
    if (left_text) {
        text.right = box.left - 4;
    } else {
        text.left = box.right + 4;
    }
    DrawLabel(dc, hwnd, s, text, DT_LEFT);
    if (s.focused) {
        DrawFocus(dc, text);
    }
}

void DrawGroup(HDC dc, HWND hwnd, const ButtonState& s, RECT r) {
    FillSys(dc, r, COLOR_BTNFACE);
    RECT frame{r.left, r.top + 6, r.right, r.bottom};
    RECT light = frame;
    OffsetRect(&light, 1, 1);
    FrameRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    frame.right -= 1;
    frame.bottom -= 1;
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    std::string text = TextOf(hwnd);
    if (text.empty()) {
        return;
    }
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    SIZE size;
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    // The patch blots out the frame behind the caption with two spare pixels at both ends: a text
    // 40 wide clears 8 to 52 and is drawn from 10 to 50.
    RECT label{r.left + 8, r.top, r.left + 12 + size.cx, r.top + size.cy};
    FillSys(dc, label, COLOR_BTNFACE);
    label.left += 2;
    DrawLabel(dc, hwnd, s, label, DT_LEFT | DT_TOP);
}

// SendMessage returns only after the parent has handled the request, so the struct can live on the
// stack; a receiver must not keep its address.
void OwnerDraw(HDC dc, HWND hwnd, const ButtonState& s, UINT action) {
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    item.itemAction = action;
    item.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    item.hwndItem = hwnd;
    item.hDC = dc;
    GetClientRect(hwnd, &item.rcItem);
    SendMessage(GetParent(hwnd), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Paint(HDC dc, HWND hwnd, UINT action) {
    auto it = Buttons().find(hwnd);
    if (it == Buttons().end()) {
        return;
    }
    const ButtonState& s = it->second;
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD type = TypeOf(hwnd);
    if (type == BS_OWNERDRAW) {
        OwnerDraw(dc, hwnd, s, action);
    } else if (IsCheckable(type)) {
        DrawCheckable(dc, hwnd, s, r);
    } else if (type == BS_GROUPBOX) {
        DrawGroup(dc, hwnd, s, r);
    } else {
        DrawPush(dc, hwnd, s, r);
    }
}

// State changes show at once, as the pointer moves.
void Redraw(HWND hwnd, UINT action) {
    if (!IsWindowVisible(hwnd)) {
        return;
    }
    HDC dc = GetDC(hwnd);
    Paint(dc, hwnd, action);
    ReleaseDC(hwnd, dc);
}

void SetPushed(HWND hwnd, ButtonState& s, bool pushed) {
    if (s.pushed != pushed) {
        s.pushed = pushed;
        Redraw(hwnd, ODA_SELECT);
    }
}

void SetCheck(HWND hwnd, WPARAM check) {
    ButtonState& s = Buttons()[hwnd];
    if (s.check != check) {
        s.check = check;
        Redraw(hwnd, ODA_SELECT);
    }
    // A state set by the program is also painted again with the window's
    // next paint, so no earlier drawing of the box can outlast it.
    InvalidateRect(hwnd, nullptr, FALSE);
}

// An automatic radio button unchecks the other automatic radio buttons of
// its group (the siblings between two WS_GROUP styles).
void CheckInGroup(HWND hwnd) {
    // Siblings are gathered in a run that restarts at a WS_GROUP window. With A and C carrying the
    // style among A, B, C, D, a click on D drops A and B when C comes and ends with C and D; a
    // click on B stops the walk at C and keeps A and B.
    std::vector<HWND> group;
    bool found = false;
    for (HWND h = GetWindow(GetParent(hwnd), GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        if ((GetWindowLong(h, GWL_STYLE) & WS_GROUP) && !group.empty()) {
            if (found) {
                break;
            }
            group.clear();
        }
        group.push_back(h);
        found = found || h == hwnd;
    }
    for (HWND h : group) {
        if (h != hwnd && TypeOf(h) == BS_AUTORADIOBUTTON) {
            SetCheck(h, BST_UNCHECKED);
        }
    }
    SetCheck(hwnd, BST_CHECKED);
}

// The check changes before the parent hears of the click, so a BN_CLICKED handler that sends
// BM_GETCHECK reads the new value. BS_CHECKBOX, BS_RADIOBUTTON and BS_3STATE do not change here;
// their state moves only through BM_SETCHECK.
void Click(HWND hwnd) {
    DWORD type = TypeOf(hwnd);
    WPARAM check = Buttons()[hwnd].check;
    if (type == BS_AUTOCHECKBOX) {
        SetCheck(hwnd, check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
    } else if (type == BS_AUTO3STATE) {
        // Cycles unchecked 0, checked 1, indeterminate 2 and back: (2 + 1) % 3 = 0.
        SetCheck(hwnd, (check + 1) % 3);
    } else if (type == BS_AUTORADIOBUTTON) {
        CheckInGroup(hwnd);
    }
    int id = GetDlgCtrlID(hwnd);
    SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(hwnd));
}

LRESULT DialogCode(HWND hwnd) {
    DWORD type = TypeOf(hwnd);
    if (type == BS_GROUPBOX) {
        return DLGC_STATIC;
    }
    if (IsRadio(type)) {
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    }
    if (type == BS_DEFPUSHBUTTON) {
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    }
    return DLGC_BUTTON | (IsPush(type) ? DLGC_UNDEFPUSHBUTTON : 0);
}

LRESULT MouseMessage(HWND hwnd, ButtonState& s, UINT message, LPARAM lparam) {
    POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    RECT client;
    GetClientRect(hwnd, &client);
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        if (TypeOf(hwnd) == BS_GROUPBOX) {
            return 0;
        }
        // Set before SetCapture and SetFocus, as both can send messages that come back into
        // ButtonProc while this press is under way.
        s.tracking = true;
        SetCapture(hwnd);
        if (GetFocus() != hwnd) {
            SetFocus(hwnd);
        }
        SetPushed(hwnd, s, true);
    } else if (message == WM_MOUSEMOVE && s.tracking) {
        SetPushed(hwnd, s, PtInRect(&client, pt) != 0);
    } else if (message == WM_LBUTTONUP && s.tracking) {
        // Kept before SetPushed clears it: a release outside the button finds pushed already false
        // and makes no click.
        bool was_pushed = s.pushed;
        // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be handled as a
        // broken-off press.
        s.tracking = false;
        ReleaseCapture();
        SetPushed(hwnd, Buttons()[hwnd], false);
        if (was_pushed && IsWindow(hwnd)) {
            // The parent may destroy the button in its handler, which erases the state, so s must
            // not be used after this call.
            Click(hwnd);
        }
    }
    return 0;
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    ButtonState& s = Buttons()[hwnd];
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(dc, hwnd, ODA_DRAWENTIRE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        return MouseMessage(hwnd, s, message, lparam);
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the press ends without a click. lparam is the window
        // gaining the capture; the button capturing again for itself does not count.
        if (s.tracking && reinterpret_cast<HWND>(lparam) != hwnd) {
            s.tracking = false;
            SetPushed(hwnd, s, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_SPACE) {
            SetPushed(hwnd, s, true);
        }
        return 0;
    case WM_KEYUP:
        if (wparam == VK_SPACE && s.pushed) {
            SetPushed(hwnd, s, false);
            Click(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focused = message == WM_SETFOCUS;
        // Losing the focus drops a press made with the space bar, so a later key release does not
        // click. A mouse press is left alone, as tracking still governs it. The Redraw below shows
        // the result.
        if (!s.focused && s.pushed && !s.tracking) {
            s.pushed = false;
        }
        Redraw(hwnd, ODA_FOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wparam);
        if (lparam) {
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        return DialogCode(hwnd);
    case BM_GETCHECK:
        return IsCheckable(TypeOf(hwnd)) ? static_cast<LRESULT>(s.check) : 0;
    case BM_SETCHECK:
        if (IsCheckable(TypeOf(hwnd)) && wparam <= BST_INDETERMINATE) {
            SetCheck(hwnd, wparam);
        }
        return 0;
    case BM_GETSTATE:
        return static_cast<LRESULT>(s.check) | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(hwnd, s, wparam != 0);
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 bits, the button's own styles, are replaced. The WS_ bits above them
        // stay, among them WS_GROUP, on which the radio groups depend.
        SetWindowLong(hwnd, GWL_STYLE,
                      static_cast<LONG>((GetWindowLong(hwnd, GWL_STYLE) & ~0xFFFF) | (wparam & 0xFFFF)));
        if (lparam) {
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case BM_CLICK:
        Click(hwnd);
        return 0;
    case WM_NCDESTROY:
        // WM_NCDESTROY is the last message a window gets. Dropping the entry keeps a reused handle
        // from starting with old state; s refers to nothing from here on.
        Buttons().erase(hwnd);
        return DefWindowProc(hwnd, message, wparam, lparam);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

// Draws a two-pixel edge and returns the area within: {0,0,20,20} gives {2,2,18,18}, pressed or
// not. When raised, the light top and left lines stop short so that the dark lines own the shared
// corners.
RECT DrawButtonEdge(HDC dc, RECT r, bool pressed) {
    if (pressed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
        InflateRect(&r, -1, -1);
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&r, -1, -1);
        return r;
    }
    const int outer[2] = {COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW};
    const int inner[2] = {COLOR_3DLIGHT, COLOR_BTNSHADOW};
    for (const int* colors : {outer, inner}) {
        FillSys(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, colors[0]);
        FillSys(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, colors[0]);
        FillSys(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colors[1]);
        FillSys(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, colors[1]);
        InflateRect(&r, -1, -1);
    }
    return r;
}

HFONT ControlFont(HFONT set) {
    return set ? set : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

std::string TextOf(HWND hwnd) {
    return GetWindowTextString(hwnd);
}

void RegisterControlClass(const char* name, WNDPROC proc, UINT style, uintptr_t cursor) {
    WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(cursor));
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

// CS_DBLCLKS makes the second of two quick presses arrive as WM_LBUTTONDBLCLK, which MouseMessage
// treats as an ordinary press, so both can click.
void RegisterButtonClass() {
    RegisterControlClass(kButtonClass, ButtonProc, CS_DBLCLKS, IDC_ARROW);
}

void RegisterControlClasses() {
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterTabControlClass();
    RegisterEditClass();
    RegisterProgressClass();
}

} // namespace detail

PLAT_IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, kButtonClass, text, style | WS_CHILD, rect, parent, id);
}

// Receives the WM_DRAWITEM sent for an owner-drawn button; lparam is the struct that OwnerDraw
// filled. *result is the answer to the message, while the TRUE returned tells the caller it was
// handled.
BOOL CButton::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    if (message != WM_DRAWITEM) {
        return CWnd::OnChildNotify(message, wparam, lparam, result);
    }
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lparam));
    *result = TRUE;
    return TRUE;
}

} // namespace plat
