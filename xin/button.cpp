/*
 * Turns the messages of a native button into events of its core, paints push buttons on request,
 * and creates a button together with its window record. WindowProc mostly lets CButton handle a
 * mouse message first and tells the core afterwards, while keys go to the core or to the parent
 * window. Activation has two paths that must not both fire for one click: OnChildNotify for push
 * buttons, and the mouse press for the other kinds, with space_click opening the first path to
 * them for a moment. XinButtonCreate makes the window, then the record, and only then connects the
 * two.
 */
#include "xin/button.h"

#include <string>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/host_paint.h"
#include "xin/main_frame.h"

using namespace plat;

namespace {

constexpr UINT kKeyActivate = 32;

} // namespace

CXinButton::CXinButton(const XinButtonOptions& o, DWORD style, CWnd* parent)
    : text_color(GetSysColor(COLOR_BTNTEXT)), back_color(GetSysColor(COLOR_BTNFACE)) {
    is_default = o.is_default;
    drawn_by_xi = o.drawn_by_xi;
    // The low four bits are one button type and not separate flags, so they are compared as a
    // whole: 0x4001000B gives 0xB, which is BS_OWNERDRAW.
    hover_tracking = (style & 0xF) == BS_OWNERDRAW || o.hover;
    // Set before Create because the message handlers read it, and messages can arrive while the
    // window is being made.
    GetCore()->parent = parent;
    const RECT r{o.rect.left, o.rect.top, o.rect.right, o.rect.bottom};
    Create(o.text ? o.text : "", style, r, parent, kXinButtonWindowId);
    // Swaps red and blue, as COLORREF keeps red in the low byte: 0x00FF8000 becomes 0x000080FF.
    auto native = [](uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    if (o.has_text_color)
        TextColorSet(native(o.text_color));
    if (o.has_back_color)
        BackColorSet(native(o.back_color));
    if (o.font) {
        XinFontCopy(&font, o.font);
        if (font) {
            const auto handle = static_cast<HFONT>(font->GetSafeHandle());
            SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
            GetXIDC()->WindowFontSet(handle);
        }
    }
}

CXinButton::~CXinButton() {
    // The drawing state holds this font's handle, so it has to let go of it before the font is
    // destroyed.
    if (font) {
        GetXIDC()->WindowFontSet(nullptr);
        XinFontDestroy(font);
    }
}

// False as long as the core has no record, so DrawItem paints nothing for a button that is not yet
// attached.
bool CXinButton::IsPushButton() const {
    const XinWindow* record = GetCore()->record;
    return record && record->native_class == 4;
}

// The true flag and the zero point tell a control event from a right click, for which
// OnRightButton passes false and a real point.
void CXinButton::ControlEventSend(uint32_t code) {
    GetCore()->XinWCoreButtonInput(true, code, static_cast<uint32_t>(control_id), POINT{0, 0});
}

// A digit counts only when it would change the state: '1' on an unchecked button, '0' on a checked
// one. Other characters, such as '1' on a checked button, go to the parent. Carriage return goes
// to neither, since WM_KEYDOWN has already sent key 13 as an event.
void CXinButton::OnChar(WPARAM ch, LPARAM flags) {
    const int check = GetCheck();
    if (ch == '.' || (ch == '0' && check == 1) || (ch == '1' && check == 0))
        ControlEventSend(static_cast<uint32_t>(ch));
    else if (ch != '\r' && GetCore()->parent)
        GetCore()->parent->SendMessage(WM_CHAR, ch, flags);
}

// Goes through screen coordinates to express the point in the parent's client area: a click at (3,
// 4) in a button placed at (10, 20) arrives as (13, 24). Without a parent the point stays relative
// to the button.
void CXinButton::OnRightButton(UINT message, LPARAM point) {
    POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    if (CWnd* parent = GetCore()->parent) {
        ::plat::ClientToScreen(GetSafeHwnd(), &p);
        ::plat::ScreenToClient(parent->GetSafeHwnd(), &p);
    }
    GetCore()->XinWCoreButtonInput(false, 0, message == WM_RBUTTONDOWN ? 7 : 8, p);
}

// A leave request is used up by one WM_MOUSELEAVE, so each new visit has to ask again. The flag is
// set before the event goes out, so that a move arriving meanwhile does not report a second enter.
void CXinButton::OnMouseMoveHover() {
    if (!hover_tracking || mouse_inside)
        return;
    mouse_inside = true;
    GetCore()->XinWCoreButtonHover(true, static_cast<uint32_t>(control_id));
    TRACKMOUSEEVENT request;
    request.dwFlags = TME_LEAVE;
    request.hwndTrack = GetSafeHwnd();
    TrackMouseEvent(&request);
    Invalidate();
}

LRESULT CXinButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    XinWCore* core = GetCore();
    const int32_t x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
    switch (message) {
    case WM_KEYDOWN:
        // The arrow keys (37 to 40) and Enter (13) become events. Space is not among them: it
        // still reaches CButton below, whose click activates the button.
        if (wparam == 38 || wparam == 40 || wparam == 39 || wparam == 37 || wparam == 13)
            ControlEventSend(static_cast<uint32_t>(wparam));
        else if (core->parent)
            core->parent->SendMessage(WM_KEYDOWN, wparam, lparam);
        break;
    case WM_CHAR:
        OnChar(wparam, lparam);
        break;
    case WM_KEYUP: {
        // Space released on a check box or radio button clicks it; the press
        // activates those only for the mouse, so the click is the key's.
        space_click = wparam == VK_SPACE && !IsPushButton();
        const LRESULT r = CButton::WindowProc(message, wparam, lparam);
        // The click arrives inside the base call. If the flag stayed set, a later mouse click
        // would be reported on the press and again on BN_CLICKED.
        space_click = false;
        return r;
    }
    case WM_MOUSEMOVE: {
        OnMouseMoveHover();
        const LRESULT r = CButton::WindowProc(message, wparam, lparam);
        core->XinWCoreOnMouse(WM_MOUSEMOVE, wparam, x, y);
        return r;
    }
    case WM_LBUTTONDOWN: {
        const LRESULT r = CButton::WindowProc(message, wparam, lparam);
        core->XinWCoreOnMouse(WM_LBUTTONDOWN, wparam, x, y);
        if (!IsPushButton())
            ControlEventSend(kKeyActivate);
        return r;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        const LRESULT r = CButton::WindowProc(message, wparam, lparam);
        core->XinWCoreOnMouse(message, wparam, x, y);
        return r;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        const LRESULT r = CButton::WindowProc(message, wparam, lparam);
        OnRightButton(message, lparam);
        return r;
    }
    case WM_DESTROY:
        core->XinWCoreOnDestroy();
        break;
    case WM_MOUSELEAVE:
        if (!hover_tracking)
            break;
        if (!mouse_inside) // a notice already answered: one leave per visit
            return 0;
        core->XinWCoreButtonHover(false, static_cast<uint32_t>(control_id));
        mouse_inside = false;
        if (GetSafeHwnd())
            Invalidate();
        return 0;
    default:
        break;
    }
    return CButton::WindowProc(message, wparam, lparam);
}

// TRUE marks the notification as handled. A mouse click on a check box or radio button falls
// through to the base class, as its press has already been reported.
BOOL CXinButton::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED && (IsPushButton() || space_click)) {
        ControlEventSend(kKeyActivate);
        *result = TRUE;
        return TRUE;
    }
    return CButton::OnChildNotify(message, wparam, lparam, result);
}

void CXinButton::DrawItem(DRAWITEMSTRUCT* item) {
    if (!IsPushButton())
        return;
    XinWCore* core = GetCore();
    uint32_t query[2] = {static_cast<uint32_t>(control_id), 0}; // the button, the answer
    core->XinWCoreButtonDrawQuery(query);
    const uint32_t reply = query[1];
    const bool selected = item->itemState & ODS_SELECTED, focused = item->itemState & ODS_FOCUS;
    const bool disabled = item->itemState & ODS_DISABLED;
    if (reply || drawn_by_xi) {
        core->XinWCoreButtonDraw(static_cast<uint32_t>(control_id), !disabled, focused, selected,
                                 item->rcItem);
        return;
    }
    char text[1024] = {};
    ::plat::GetWindowText(GetSafeHwnd(), text, static_cast<int>(sizeof text));
    const RECT& r = item->rcItem;
    // XiRect is filled in the order top, left, bottom, right, unlike RECT. Focus gives the button
    // the default look even when is_default is false.
    XinButtonFaceDraw(core->record, item->hDC, XiRect{r.top, r.left, r.bottom, r.right}, text, selected,
                      focused, disabled, focused || is_default, mouse_inside, 0);
}

void XinButtonDefaultSet(XinWindow* window, bool is_default) {
    int32_t kind = -1;
    auto* button = dynamic_cast<CXinButton*>(XinWindowLookup(window, &kind));
    if (!button || button->is_default == is_default)
        return;
    button->is_default = is_default;
    if (button->GetSafeHwnd())
        button->Invalidate();
}

uint32_t XinButtonCreate(XinWindow** out, XinWindow* parent, int32_t def_kind,
                         const XinButtonOptions& options) {
    *out = nullptr;
    CWnd* parent_window = parent ? parent->native : nullptr;
    if (!parent_window)
        return 0;
    // Only the native parent changes here; the record is still attached to the main frame's record
    // below.
    if (parent_window == XinMainFrameGet() && XinMdiClientGet())
        parent_window = XinMdiClientGet();
    DWORD style = 0;
    int32_t kind = 0;
    switch (def_kind) {
    case 4:
        style = 0x4001000B, kind = XinKindButton;
        break;
    case 5:
        style = 0x40010004, kind = XinKindRadio;
        break;
    case 6:
        // Types 2 and 4 are the plain check box and radio button, not the automatic ones, so a
        // click does not change the mark by itself.
        style = 0x40010002, kind = XinKindCheckBox;
        break;
    default:
        return 0;
    }
    if (options.text_left)
        style |= BS_LEFTTEXT;
    if (options.visible)
        style |= WS_VISIBLE;
    auto* button = new CXinButton(options, style, parent_window);
    if (!button->GetSafeHwnd()) {
        // No window exists here, so the object is deleted directly.
        delete button;
        return 0;
    }
    XinWindow* record = XinWindowRecordNew(button, kind);
    if (!record) {
        // Destroying the window deletes the object through PostNcDestroy; a delete here as well
        // would free it twice.
        button->DestroyWindow();
        return 0;
    }
    button->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
    button->control_id = options.id;
    // The record keeps just the low 16 bits, so id 70000 is stored as 4464, while the button's
    // control_id keeps the full value.
    record->control_id = static_cast<int16_t>(options.id & 0xFFFF);
    record->handler = options.handler;
    record->signature = kXinWindowSignature;
    record->app_data = options.app_data;
    XinWindowStore(record);
    XinWindowAttach(parent, record);
    *out = record;
    return 1;
}

uint32_t XinButtonCreate(XinWindow** out, XinWindowDef* def) {
    *out = nullptr;
    if (!def || !def->rect)
        return 0;
    XinButtonOptions o;
    o.text = def->title;
    o.rect = *def->rect;
    o.drawn_by_xi = def->style == 6;
    o.text_left = def->text_left != 0;
    o.visible = def->visible != 0;
    o.id = static_cast<int32_t>(def->id);
    o.handler = def->handler;
    o.app_data = def->app_data;
    // A null parent is refused by the called overload, which also leaves *out null.
    return XinButtonCreate(out, def->parent, static_cast<int32_t>(def->kind), o);
}
