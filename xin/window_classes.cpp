/*
 * Connects five native window classes to XinWCore event cores. Each WindowProc first deals with
 * the messages whose order against the base class matters, such as focus, size, close and destroy,
 * and then offers the rest to XinRouteMessage under its own XinRouteOptions. A false answer there
 * means the message is unclaimed and the base class must still see it; a true one means *result is
 * the final answer. The creators in xin/window_create.cpp make the windows and attach a record to
 * each core before running its start event.
 */
#include "xin/window_classes.h"

#include "xin/menu.h"

#include "platform/window/cursor.h"
#include "platform/window/window.h"
#include "xin/focus.h"
#include "xin/main_frame.h"

using namespace plat;

PLAT_IMPLEMENT_DYNAMIC(CChildFrame, SECWorksheetWnd)
PLAT_IMPLEMENT_DYNAMIC(CChildWnd, CWnd)
PLAT_IMPLEMENT_DYNAMIC(CDockClient, CWnd)
PLAT_IMPLEMENT_DYNCREATE(CDockView, CView)
PLAT_IMPLEMENT_DYNAMIC(CXinMDIClient, SECWorkbookClientWnd)

namespace {

// These ids lie above the 55000 limit of RouteCommand (0xE103 is 57603), so the command range does
// not pick them up and they need tests of their own.
constexpr UINT kCut = 0xE123, kCopy = 0xE122, kPaste = 0xE125, kUndo = 0xE12B, kRedo = 0xE12C;
constexpr UINT kSave = 0xE103;

// Translates an edit command id into the core's command tag. 0 means that the id is no edit
// command for this window, which RouteCommand relies on when it tests the tag as a condition. Undo
// and redo have tags even when clipboard is false.
int EditTag(UINT id, bool clipboard) {
    switch (id) {
    case kCut:
        return clipboard ? 32027 : 0;
    case kCopy:
        return clipboard ? 32028 : 0;
    case kPaste:
        return clipboard ? 32029 : 0;
    case kUndo:
        return 32026;
    case kRedo:
        return 32031;
    default:
        return 0;
    }
}

bool RouteMouse(XinWCore* core, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    // The range runs from mouse move through the left and right button messages. Middle button
    // messages lie beyond it and stay unclaimed. The coordinate macros keep the sign, so a
    // captured pointer left of the client area gives a negative x.
    if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK) {
        core->XinWCoreOnMouse(message, wparam, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        *result = 0;
        return true;
    }
    if (message == WM_MOUSEWHEEL) {
        // The wheel delta is the signed high word: 0xFF88 has to arrive as -120, not as 65416. The
        // low word holds the key state, and the coordinates are passed on as they come, in screen
        // terms.
        core->XinWCoreOnMouseWheel(static_cast<SHORT>(HIWORD(wparam)), LOWORD(wparam), GET_X_LPARAM(lparam),
                                   GET_Y_LPARAM(lparam));
        *result = TRUE;
        return true;
    }
    return false;
}

bool RouteNotify(XinWCore* core, const XinRouteOptions& o, LPARAM lparam, LRESULT* result) {
    const auto* head = reinterpret_cast<const XinNotifyHeader*>(lparam);
    if (!head)
        return false;
    // Notification codes are negative 32-bit values; their 16-bit forms name them.
    const plat::UINT code = head->code & 0xFFFF;
    // The masked code is compared here: -2 is 0xFFFFFFFE and becomes 0xFFFE. The core receives the
    // result pointer itself, so the caller's 0 stands unless the core writes an answer.
    if (code == kXinTcnSelChanging || code == kXinTcnSelChange) {
        core->XinWCoreOnTabNotify(static_cast<int32_t>(head->idFrom), result, code == kXinTcnSelChanging);
        return true;
    }
    // This test uses the whole code, not the masked one, so a code that agrees in its low 16 bits
    // alone does not match.
    if (head->code == kXinNotify1101 && o.notify1101) {
        // The value lies directly behind the header, so the sender must append at least four bytes
        // to it. The low 16 bits are what the core gets.
        const auto* value = reinterpret_cast<const uint32_t*>(head + 1);
        core->XinWCoreOnNotify1101(static_cast<uint16_t>(*value));
        *result = 0;
        return true;
    }
    return false;
}

bool RouteCommand(CWnd* self, XinWCore* core, const XinRouteOptions& o, WPARAM wparam, LRESULT* result) {
    (void)self;
    // The low word alone decides. The notification code in the high word plays no part in the
    // routing.
    const UINT id = LOWORD(wparam);
    // The edit commands come before the test of o.commands, so undo and redo reach the core even
    // in windows that route no other commands.
    if (const int tag = EditTag(id, o.clipboard)) {
        core->XinWCoreOnCommand(static_cast<uint32_t>(tag));
        *result = 0;
        return true;
    }
    if (!o.commands)
        return false;
    if (id == kSave) {
        // Save has no tag of its own: it reaches the core as the typed character 's' (0x73).
        core->XinWCoreOnChar(0x73);
        *result = 0;
        return true;
    }
    if (id <= 55000) {
        core->XinWCoreOnCommandRange(id);
        *result = 0;
        return true;
    }
    return false;
}

} // namespace

// Returns no answer for the message, just whether the core was told. The callers choose the result
// and decide whether the base class runs before it or not at all.
bool XinCoreWindowState(XinWCore* core, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SETFOCUS:
        core->XinWCoreOnSetFocus();
        return true;
    case WM_KILLFOCUS:
        core->XinWCoreOnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wparam)));
        return true;
    case WM_SIZE:
        core->XinWCoreOnSize(static_cast<UINT>(wparam), LOWORD(lparam), HIWORD(lparam));
        return true;
    case WM_MOVE:
        // Positions are signed 16-bit halves: 0xFFF6 must become -10 for a window that starts left
        // of its parent's origin. The sizes above are taken unsigned.
        core->XinWCoreOnMove(static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam)));
        return true;
    default:
        return false;
    }
}

bool XinRouteMessage(CWnd* self, XinWCore* core, XIDC* xidc, const XinRouteOptions& o, UINT message,
                     WPARAM wparam, LPARAM lparam, LRESULT* result) {
    // The MDI client passes a null core while there is no main frame; everything then falls
    // through to its base class.
    if (!core)
        return false;
    if (RouteMouse(core, message, wparam, lparam, result))
        return true;
    switch (message) {
    case WM_TIMER:
        if (!o.timer)
            return false;
        core->XinWCoreOnTimer(wparam);
        *result = 0;
        return true;
    case WM_PAINT:
        core->XinWCoreOnPaint(xidc);
        *result = 0;
        return true;
    case WM_SETCURSOR:
        // When the core sets no cursor the message stays unclaimed, so that the base class can
        // choose one.
        if (!core->XinWCoreOnSetCursor(reinterpret_cast<HWND>(wparam), static_cast<SHORT>(LOWORD(lparam)),
                                       HIWORD(lparam)))
            return false;
        *result = TRUE;
        return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // 7 marks the horizontal direction and 8 the vertical. lparam is the scroll bar control's
        // handle, or null when the message comes from the window's own bars.
        core->XinWCoreOnScroll(message == WM_HSCROLL ? 7 : 8, LOWORD(wparam),
                               static_cast<SHORT>(HIWORD(wparam)), reinterpret_cast<HWND>(lparam));
        *result = 0;
        return true;
    case WM_KEYDOWN:
        // With this option the default handling has already run by the time the core is asked. The
        // message then counts as handled whatever the core answers, because an unclaimed one would
        // get the default handling a second time.
        if (o.key_down_default_first)
            self->DefWindowProc(message, wparam, lparam);
        if (!core->XinWCoreOnKeyDown(static_cast<uint32_t>(wparam)) && !o.key_down_default_first)
            return false;
        *result = 0;
        return true;
    case WM_CHAR:
        core->XinWCoreOnChar(static_cast<uint32_t>(wparam));
        *result = 0;
        return true;
    case WM_KEYUP:
        if (!core->XinWCoreOnKeyUp(static_cast<uint32_t>(wparam)))
            return false;
        *result = 0;
        return true;
    case WM_SYSCOMMAND:
        // The core answers true to let the command go ahead, so true leads to "not claimed" and
        // the base class carries it out.
        if (!o.sys_command || core->XinWCoreOnSysCommand(static_cast<uint32_t>(wparam)))
            return false;
        *result = 0; // refused: the framework never sees it
        return true;
    case WM_HELP:
        core->XinWCoreOnHelp();
        *result = o.help_true ? TRUE : 0;
        return true;
    case kXinMsgPrintPaint:
        // A page of a tab control that is gone names freed memory: dropped.
        if (!core->tab_controls.Find(static_cast<int32_t>(wparam))) {
            *result = 0;
            return true;
        }
        // lparam is a pointer to the page's rectangle, which must stay valid until the core has
        // painted.
        core->XinWCoreOnPrintPaint(xidc, static_cast<int32_t>(wparam), reinterpret_cast<const RECT*>(lparam));
        *result = 0;
        return true;
    case WM_HOTKEY:
        if (!o.hot_key)
            return false;
        // The high word of lparam is the virtual key of the hot key; the modifiers in the low word
        // are not passed on.
        core->XinWCoreOnHotKey(HIWORD(static_cast<uintptr_t>(lparam)));
        *result = 0;
        return true;
    case WM_NOTIFY:
        return RouteNotify(core, o, lparam, result);
    case WM_COMMAND:
        return RouteCommand(self, core, o, wparam, result);
    case WM_QUERYENDSESSION:
        // A FALSE answer from the core refuses the end of the session. Classes that turn the
        // option off leave the answer to their base class.
        if (!o.query_end_session)
            return false;
        *result = core->XinWCoreOnQueryEndSession() ? TRUE : FALSE;
        return true;
    default:
        return false;
    }
}

// CChildFrame -----------------------------------------------------------------

CChildFrame::CChildFrame(bool context_help) {
    GetCore()->context_help = context_help;
}

CChildFrame::~CChildFrame() {
    XinMenuDestroy(menu_description);
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs) {
    // The flag is read while the window is being created, so the constructor has to put it into
    // the core beforehand; setting it later would not change the style.
    if (GetCore()->context_help)
        cs.dwExStyle |= WS_EX_CONTEXTHELP;
    return SECWorksheetWnd::PreCreateWindow(cs);
}

BOOL CChildFrame::PreTranslateMessage(MSG* msg) {
    if (GetCore()->XinWCorePreTranslate(msg))
        return TRUE;
    return SECWorksheetWnd::PreTranslateMessage(msg);
}

void CChildFrame::GetMessageString(UINT id, std::string& text) const {
    // Menu and command texts come from the main frame when there is one; the base class is the
    // fallback without it.
    if (XinFrameBase* frame = XinMainFrameGet()) {
        frame->GetMessageString(id, text);
        return;
    }
    SECWorksheetWnd::GetMessageString(id, text);
}

void CChildFrame::MenuBarRedraw() {
    // An MDI document's menu is shown in the main frame's bar, so after the menu is updated it is
    // that frame's bar which is redrawn, not one of this window.
    OnUpdateFrameMenu(TRUE, this, nullptr);
    if (CMDIFrameWnd* frame = GetMDIFrame())
        DrawMenuBar(frame->GetSafeHwnd());
}

LRESULT CChildFrame::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    XinWCore* core = GetCore();
    LRESULT result = 0;
    XinRouteOptions options;
    options.commands = true;
    switch (message) {
    case WM_DESTROY:
        core->XinWCoreOnDestroy();
        // A named menu is shared with others. Detaching it keeps this frame's CMenu from
        // destroying the handle along with the frame.
        if (menu_named)
            menu.Detach();
        return SECWorksheetWnd::WindowProc(message, wparam, lparam);
    case WM_CLOSE:
        // The base class is not called, so a close does not destroy the window by itself: the core
        // decides. The closing proper comes with kXinMsgCloseRequest below.
        core->XinWCoreOnClose();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE:
    case WM_MOVE:
        // The base class goes first, so the core's handlers find the window already in its new
        // state.
        result = SECWorksheetWnd::WindowProc(message, wparam, lparam);
        (void)XinCoreWindowState(core, message, wparam, lparam);
        return result;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        core->XinWCoreOnMouse(message, 0, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        return SECWorksheetWnd::WindowProc(message, wparam, lparam);
    case WM_NCPAINT:
        // The native frame is drawn for styles 0, 2 and 3. For any other style the core's painting
        // is all there is.
        if (style_code == 0 || style_code == 2 || style_code == 3)
            result = SECWorksheetWnd::WindowProc(message, wparam, lparam);
        core->XinWCoreOnNcPaint();
        return result;
    case WM_GETMINMAXINFO:
        core->XinWCoreOnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
    case kXinMsgCloseRequest:
        core->XinWCoreOnCloseRequest();
        // Handing WM_CLOSE straight to the base class skips the WM_CLOSE case above, so the core
        // is not asked about closing again.
        return SECWorksheetWnd::WindowProc(WM_CLOSE, 0, 0);
    case WM_MDIACTIVATE:
        // lparam is the document being activated and wparam the one losing activation. While
        // XinPaneWindow is set the core hears neither, since a pane is the one marked as active.
        if (!XinPaneWindow) {
            if (reinterpret_cast<HWND>(lparam) == m_hWnd)
                core->XinWCoreOnSetFocus();
            else if (reinterpret_cast<HWND>(wparam) == m_hWnd)
                core->XinWCoreOnKillFocus(nullptr);
        }
        return SECWorksheetWnd::WindowProc(message, wparam, lparam);
    case WM_NCACTIVATE:
        if (!wparam && !XinPaneWindow)
            core->XinWCoreOnKillFocus(nullptr);
        return SECWorksheetWnd::WindowProc(message, wparam, lparam);
    default:
        break;
    }
    if (XinRouteMessage(this, core, GetXIDC(), options, message, wparam, lparam, &result))
        return result;
    return SECWorksheetWnd::WindowProc(message, wparam, lparam);
}

// CChildWnd -------------------------------------------------------------------

CChildWnd::CChildWnd(const XiRect& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}

BOOL CChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    // The rectangle from the constructor overrides the position and size given to CreateEx. The
    // native structure wants extents: left 10 and right 110 give a width of 100.
    cs.x = left;
    cs.y = top;
    cs.cx = right - left;
    cs.cy = bottom - top;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    // The plain border gives way to the client edge, so the border bit that XinChildWindowStyle
    // sets for style 1 does not survive. A thick frame for style 0 does.
    cs.style = (cs.style & ~WS_BORDER) | WS_CLIPCHILDREN;
    static const char* const kClass = "XinChildWnd";
    WNDCLASS existing;
    if (!GetClassInfo(nullptr, kClass, &existing)) {
        WNDCLASS wc;
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = plat::DefWindowProc;
        wc.hCursor = LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(6));
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }
    // Replaces the class name the creators pass in. The base class is then asked again, this time
    // with the finished structure.
    cs.lpszClass = kClass;
    return CWnd::PreCreateWindow(cs);
}

LRESULT CChildWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    XinWCore* core = GetCore();
    LRESULT result = 0;
    XinRouteOptions options;
    options.help_true = true;
    switch (message) {
    case WM_DESTROY:
        // The hosted object goes before the core's destroy handling and before the base class,
        // while the native window still exists. The pointer is cleared so nothing in that handling
        // can reach freed memory through it.
        delete hosted;
        hosted = nullptr;
        core->XinWCoreOnDestroy();
        return CWnd::WindowProc(message, wparam, lparam);
    case WM_SETFOCUS:
        result = CWnd::WindowProc(message, wparam, lparam);
        core->XinWCoreOnSetFocus();
        return result;
    // Unlike a document frame, this window answers these three itself and the base class does not
    // see them.
    case WM_KILLFOCUS:
    case WM_SIZE:
    case WM_MOVE:
        (void)XinCoreWindowState(core, message, wparam, lparam);
        return 0;
    case kXinMsgCloseRequest:
        core->XinWCoreOnCloseRequest();
        return 0;
    default:
        break;
    }
    if (XinRouteMessage(this, core, GetXIDC(), options, message, wparam, lparam, &result))
        return result;
    return CWnd::WindowProc(message, wparam, lparam);
}

// CDockClient -----------------------------------------------------------------

BOOL CDockClient::PreTranslateMessage(MSG* msg) {
    if (GetCore()->XinWCorePreTranslate(msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CDockClient::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    XinWCore* core = GetCore();
    LRESULT result = 0;
    XinRouteOptions options;
    options.timer = false;
    options.help_true = true;
    options.hot_key = false;
    options.sys_command = false;
    switch (message) {
    case WM_DESTROY:
        core->XinWCoreOnDestroy();
        return CWnd::WindowProc(message, wparam, lparam);
    case WM_SETFOCUS:
        result = CWnd::WindowProc(message, wparam, lparam);
        core->XinWCoreOnSetFocus();
        return result;
    // WM_SIZE is missing on purpose of routing here: it goes to the base class, and the core
    // learns a size through direct calls such as SizeEvent in XinDockBarCreate.
    case WM_KILLFOCUS:
    case WM_MOVE:
        (void)XinCoreWindowState(core, message, wparam, lparam);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, so nothing wipes the area before WM_PAINT reaches the
        // core.
        return TRUE;
    default:
        break;
    }
    if (XinRouteMessage(this, core, GetXIDC(), options, message, wparam, lparam, &result))
        return result;
    return CWnd::WindowProc(message, wparam, lparam);
}

// CDockView -------------------------------------------------------------------

BOOL CDockView::PreTranslateMessage(MSG* msg) {
    if (GetCore()->XinWCorePreTranslate(msg))
        return TRUE;
    return CView::PreTranslateMessage(msg);
}

LRESULT CDockView::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    XinWCore* core = GetCore();
    LRESULT result = 0;
    XinRouteOptions options;
    options.commands = true;
    options.hot_key = false;
    options.key_down_default_first = true;
    switch (message) {
    case WM_DESTROY:
        core->XinWCoreOnDestroy();
        return CView::WindowProc(message, wparam, lparam);
    case WM_CLOSE:
        core->XinWCoreOnClose();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE:
    case WM_MOVE:
        result = CView::WindowProc(message, wparam, lparam);
        (void)XinCoreWindowState(core, message, wparam, lparam);
        return result;
    case kXinMsgCloseRequest: {
        core->XinWCoreOnCloseRequest();
        CWnd::DefWindowProc(message, wparam, lparam);
        // Destroying the parent takes the view's window with it, and the view deletes itself then.
        // No member may be used after that call, which is why a plain 0 is returned.
        CWnd* parent = GetParent();
        if (parent)
            parent->DestroyWindow();
        return 0;
    }
    default:
        break;
    }
    if (XinRouteMessage(this, core, GetXIDC(), options, message, wparam, lparam, &result))
        return result;
    return CView::WindowProc(message, wparam, lparam);
}

// CXinMDIClient ---------------------------------------------------------------

LRESULT CXinMDIClient::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // Both messages end up as WM_MDISETMENU. With -1 in either parameter, or with both 0, no menu
    // is changed, yet the parent is still told.
    if (message == WM_MDISETMENU || message == kWorksheetMenuChanged) {
        LRESULT result = 0;
        // A bar without a window list is the active document's own menu
        // too: it replaces the frame's while that document is active.
        const auto none = static_cast<WPARAM>(-1);
        if (wparam != none && static_cast<WPARAM>(lparam) != none && (lparam != 0 || wparam != 0))
            result = CWnd::DefWindowProc(WM_MDISETMENU, wparam, lparam);
        ::plat::SendMessage(::plat::GetParent(m_hWnd), kWorkbookMenuChanged, 0, 0);
        return result;
    }
    // The events of the document area count as the main frame's, painted with this window's own
    // drawing state. The options switched off below go to the workbook base class instead.
    XinFrameBase* frame = XinMainFrameGet();
    XinWCore* core = frame ? frame->GetCore() : nullptr;
    XinRouteOptions options;
    options.help_true = true;
    options.clipboard = false;
    options.notify1101 = false;
    options.query_end_session = false;
    options.sys_command = false;
    LRESULT result = 0;
    if (message != WM_HELP &&
        XinRouteMessage(this, core, GetXIDC(), options, message, wparam, lparam, &result))
        return result;
    return SECWorkbookClientWnd::WindowProc(message, wparam, lparam);
}
