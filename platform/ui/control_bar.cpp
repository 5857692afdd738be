/*
 * Implements the bars a frame window carries: a shared base that creates, docks, floats and
 * mouse-drags a bar, and on top of it a status bar, a captioned bar for one client window, and an
 * image-button toolbar. Creating a bar puts it in the frame's list, and its window's destruction
 * takes it out and frees the object. Docking or floating changes the style bits first and then has
 * the frame lay out again, since orientation and size are worked out from those bits on demand.
 * The two draggable bars offer messages to the shared drag code before handling them themselves.
 * Toolbar clicks, hover texts and tip texts go through the frame, found by its stored window
 * handle.
 */
#include "platform/ui/control_bar.h"

#include <algorithm>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/gdi/paint.h"
#include "platform/ui/mfc_frame.h"
#include "platform/window/cursor.h"

namespace plat {
namespace {

constexpr const char* kBarClass = "PlatControlBar";

// Runs for every bar created; the class lookup makes the second and later calls return without
// registering again.
void RegisterBarClass() {
    WNDCLASS existing;
    if (GetClassInfo(nullptr, kBarClass, &existing)) {
        return;
    }
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::plat::DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
    // Win32 takes a system colour index plus one, cast to a brush handle, as a class background.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kBarClass;
    RegisterClass(&wc);
}

void Sunken(HDC dc, RECT r) {
    DrawBarEdge(dc, r, false);
}

void Raised(HDC dc, RECT r) {
    DrawBarEdge(dc, r, true);
}

} // namespace

// Four one-pixel strips. The bottom and right ones are filled last, so they own the top-right and
// bottom-left corner pixels they share with the others.
void DrawBarEdge(HDC dc, RECT r, bool raised) {
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW), light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    HBRUSH top_left = raised ? light : shadow, bottom_right = raised ? shadow : light;
    RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
    RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &top, top_left);
    FillRect(dc, &left, top_left);
    FillRect(dc, &bottom, bottom_right);
    FillRect(dc, &right, bottom_right);
}

// Fails for a null frame as well as for a window that is not a CFrameWnd, because the cast gives
// null for both. The window starts with an empty rectangle; its size comes from the frame's
// layout.
BOOL CControlBar::CreateBar(CWnd* frame, UINT id, DWORD style) {
    RegisterBarClass();
    auto* f = dynamic_cast<CFrameWnd*>(frame);
    if (f == nullptr ||
        !CreateEx(0, kBarClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{0, 0, 0, 0}, frame, id)) {
        return FALSE;
    }
    m_dwStyle = style;
    // Kept as a window handle, not a pointer, so that a later lookup gives null once the frame is
    // gone.
    m_frame = f->GetSafeHwnd();
    f->m_listControlBars.push_back(this);
    return TRUE;
}

// If the frame can no longer be found, its list is left alone. The delete has to stay last, as no
// member may be touched after it.
void CControlBar::PostNcDestroy() {
    // The parent link is gone by now; the frame is found by its window.
    if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(m_frame))) {
        auto& bars = f->m_listControlBars;
        bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    }
    delete this;
}

void CControlBar::FloatAt(POINT point) {
    m_float = point;
    // The alignment bits stay set while floating, so code that asks for the orientation must test
    // IsFloating() first, as Vertical() and Thickness() do.
    m_dwStyle |= CBRS_FLOATING;
    if (auto* f = dynamic_cast<CFrameWnd*>(GetParent())) {
        f->RecalcLayout();
    }
}

void CControlBar::DockAt(DWORD align) {
    // Clears the old side and the floating bit, keeps the border bits, and takes nothing but side
    // bits from align. For example 0x2801 (top, bottom border, floating) docked with 0x1000
    // becomes 0x1800.
    m_dwStyle = (m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (align & CBRS_ALIGN_ANY);
    if (auto* f = dynamic_cast<CFrameWnd*>(GetParent())) {
        f->RecalcLayout();
    }
    OnBarStateChanged();
}

// Places the outline so that the pointer stays over the spot where the bar was grabbed: grabbed at
// (5, 3) with the pointer at frame point (105, 53), its corner is (100, 50). The minimums keep it
// visible for a tiny bar; an empty toolbar has length 4 and gets an outline 16 wide.
RECT CControlBar::DragOutline(POINT frame_point) const {
    // A floating bar keeps its size; a docked one shows the size it floats at.
    const int cx = std::max(Length(), 16), cy = std::max(Thickness(), 8);
    RECT r{frame_point.x - m_grab.x, frame_point.y - m_grab.y, 0, 0};
    if (IsFloating()) {
        RECT now;
        GetClientRect(&now);
        r.right = r.left + now.right;
        r.bottom = r.top + now.bottom;
    } else {
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    return r;
}

void DrawDragOutline(HWND frame, const RECT& r) {
    HDC dc = GetDC(frame);
    constexpr int kEdge = 2;
    // The strips must not overlap. A pixel inverted twice in one pass would show its old colour,
    // so the side strips start below the top one and end above the bottom one.
    const RECT edges[] = {{r.left, r.top, r.right, r.top + kEdge},
                          {r.left, r.bottom - kEdge, r.right, r.bottom},
                          {r.left, r.top + kEdge, r.left + kEdge, r.bottom - kEdge},
                          {r.right - kEdge, r.top + kEdge, r.right, r.bottom - kEdge}};
    for (const RECT& e : edges) {
        PatBlt(dc, e.left, e.top, e.right - e.left, e.bottom - e.top, DSTINVERT);
    }
    ReleaseDC(frame, dc);
}

// The order of the tests settles corners, and a side that is not allowed falls through to the
// next. In a 400 by 300 client area, (5, 10) gives top, or left if top is not allowed; the bottom
// zone starts at y = 276. Points beyond an edge count as near it, which matters because a captured
// mouse can leave the frame.
DWORD DockSideNear(HWND frame, POINT at, DWORD allowed) {
    RECT r;
    ::plat::GetClientRect(frame, &r);
    constexpr int zone = CControlBar::kDockZone;
    if (at.y < r.top + zone && (allowed & CBRS_ALIGN_TOP)) {
        return CBRS_ALIGN_TOP;
    }
    if (at.y >= r.bottom - zone && (allowed & CBRS_ALIGN_BOTTOM)) {
        return CBRS_ALIGN_BOTTOM;
    }
    if (at.x < r.left + zone && (allowed & CBRS_ALIGN_LEFT)) {
        return CBRS_ALIGN_LEFT;
    }
    if (at.x >= r.right - zone && (allowed & CBRS_ALIGN_RIGHT)) {
        return CBRS_ALIGN_RIGHT;
    }
    return 0;
}

// Works in two coordinate systems: client, relative to the bar, for the hit test and the movement
// check, and at, relative to the frame, for the outline and the docking side. The bar itself stays
// put until the release, so client can be compared with m_grab throughout. Each drawn outline must
// be drawn once more with the same rectangle before m_outline changes or the drag ends.
bool CControlBar::DragMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    (void)wparam;
    const POINT client{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    POINT at = client;
    ClientToScreen(m_hWnd, &at);
    ScreenToClient(m_frame, &at);
    switch (message) {
    case WM_LBUTTONDOWN:
        if (!IsDragPoint(client)) {
            return false;
        }
        m_dragging = true;
        m_moved = false;
        m_grab = client;
        SetCapture(m_hWnd);
        m_outline = DragOutline(at);
        DrawDragOutline(m_frame, m_outline);
        return true;
    case WM_MOUSEMOVE:
        if (!m_dragging) {
            return false;
        }
        DrawDragOutline(m_frame, m_outline); // not-xor: drawing again takes it away
        // Sticky: a pointer that wanders off and returns to the press point still counts as having
        // moved.
        m_moved = m_moved || client.x != m_grab.x || client.y != m_grab.y;
        m_outline = DragOutline(at);
        DrawDragOutline(m_frame, m_outline);
        return true;
    case WM_LBUTTONUP: {
        if (!m_dragging) {
            return false;
        }
        // Cleared before the capture is released, because the release brings WM_CAPTURECHANGED
        // back into this method. With the flag still set, that case would invert the outline again
        // and leave it on the frame.
        m_dragging = false;
        DrawDragOutline(m_frame, m_outline);
        if (GetCapture() == m_hWnd) {
            ReleaseCapture();
        }
        if (!m_moved) {
            return true; // a click (the first of a double click too) leaves the bar where it is
        }
        // The pointer decides the side, not the outline's edges, so a large bar can overlap an
        // edge and still float.
        const DWORD side = DockSideNear(m_frame, at, m_dwDockStyle);
        if (side != 0) {
            DockAt(side);
        } else {
            FloatAt(POINT{m_outline.left, m_outline.top});
            // DockAt makes this call itself, FloatAt does not.
            OnBarStateChanged();
        }
        return true;
    }
    case WM_CAPTURECHANGED:
        // The capture was lost during a drag: the outline is taken away and the bar stays where it
        // was.
        if (m_dragging) {
            m_dragging = false;
            DrawDragOutline(m_frame, m_outline);
        }
        // Reported as not taken even after ending a drag, so that the derived class can drop its
        // own capture state too.
        return false;
    default:
        return false;
    }
}

// ---- status bar

BOOL CStatusBar::Create(CWnd* frame, int panes) {
    // At least one pane exists whatever the caller passes, so the stretching pane 0 is there. The
    // panes are set up before the window, which may be asked to paint them.
    m_panes.assign(static_cast<size_t>(std::max(panes, 1)), Pane{});
    return CreateBar(frame, AFX_IDW_STATUS_BAR, CBRS_ALIGN_BOTTOM);
}

void CStatusBar::SetPaneText(int pane, const char* text) {
    if (pane < 0 || pane >= static_cast<int>(m_panes.size())) {
        return;
    }
    m_panes[static_cast<size_t>(pane)].text = text ? text : "";
    Invalidate();
}

std::string CStatusBar::GetPaneText(int pane) const {
    if (pane < 0 || pane >= static_cast<int>(m_panes.size())) {
        return {};
    }
    return m_panes[static_cast<size_t>(pane)].text;
}

void CStatusBar::SetPaneWidth(int pane, int width) {
    // Pane 0 is refused here, since it takes whatever room the others leave. A negative width for
    // another pane becomes 0, which hides it.
    if (pane <= 0 || pane >= static_cast<int>(m_panes.size())) {
        return;
    }
    m_panes[static_cast<size_t>(pane)].width = std::max(width, 0);
    Invalidate();
}

int CStatusBar::GetPaneWidth(int pane) const {
    if (pane < 0 || pane >= static_cast<int>(m_panes.size())) {
        return 0;
    }
    return m_panes[static_cast<size_t>(pane)].width;
}

// Walks from the right edge leftwards, as a pane's place depends on the widths to its right. With
// a 400 by 20 client area and widths 60, 0 and 40 for panes 1 to 3, pane 3 is {352, 2, 398, 19},
// pane 2 is empty and takes no gap, pane 1 is {284, 2, 350, 19} and pane 0 gets {2, 2, 282, 19}.
// An index out of range gives an empty rectangle.
RECT CStatusBar::GetItemRect(int pane) const {
    RECT c;
    GetClientRect(&c);
    int right = c.right - 2;
    for (int i = static_cast<int>(m_panes.size()) - 1; i >= 0; --i) {
        const Pane& p = m_panes[static_cast<size_t>(i)];
        if (i == 0) {
            return pane == 0 ? RECT{2, 2, std::max(right, 2), c.bottom - 1} : RECT{0, 0, 0, 0};
        }
        if (p.width == 0) {
            if (i == pane) {
                return RECT{0, 0, 0, 0};
            }
            continue;
        }
        // The extra 6 is the 3-pixel inset Paint() leaves at both ends of the text, so a pane's
        // width is the room for its text alone.
        RECT r{std::max(right - p.width - 6, 2), 2, right, c.bottom - 1};
        if (i == pane) {
            return r;
        }
        right = r.left - 2;
    }
    return RECT{0, 0, 0, 0};
}

// Hidden panes come back as empty rectangles and are skipped. DT_NOPREFIX shows an ampersand in
// the text as it is, and the old font is selected back before the DC is given up.
void CStatusBar::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < static_cast<int>(m_panes.size()); ++i) {
        RECT r = GetItemRect(i);
        if (IsRectEmpty(&r)) {
            continue;
        }
        Sunken(dc, r);
        RECT text{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
        DrawText(dc, m_panes[static_cast<size_t>(i)].text.c_str(), -1, &text,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, old);
    EndPaint(m_hWnd, &ps);
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        Paint();
        return 0;
    }
    return CControlBar::WindowProc(message, wparam, lparam);
}

// ---- bar with a client window

BOOL SECControlBar::Create(CWnd* frame, const char* title, DWORD style, UINT id) {
    if (!CreateBar(frame, id, style)) {
        return FALSE;
    }
    SetWindowText(title ? title : "");
    return TRUE;
}

// A 200 by 100 bar gives {2, 16, 198, 98}. In a bar smaller than its caption and margins the far
// edges are pulled up to the near ones, so the result is empty and never has a negative size.
RECT SECControlBar::GetInsideRect() const {
    RECT c;
    GetClientRect(&c);
    RECT r{c.left + 2, c.top + kCaption + 2, c.right - 2, c.bottom - 2};
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

RECT SECControlBar::CloseBoxRect() const {
    RECT c;
    GetClientRect(&c);
    return RECT{c.right - kCaption, c.top + 2, c.right - 2, c.top + kCaption};
}

// Leaving out the close box lets a press and release there pass through DragMessage untouched and
// reach the closing code in WindowProc.
bool SECControlBar::IsDragPoint(POINT client) const {
    RECT box = CloseBoxRect();
    return client.y < kCaption + 2 && !PtInRect(&box, client);
}

// Floating is tested first because a floating bar may still carry the bits of the side it was last
// docked at.
int SECControlBar::Thickness() const {
    if (IsFloating()) {
        return m_szFloat.cy;
    }
    return (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) ? m_szHorz.cy : m_szVert.cx;
}

int SECControlBar::Length() const {
    return IsFloating() ? m_szFloat.cx : 0;
}

// Draws through a window DC of its own, since it runs after the paint message has been handled.
// The groove is two pixels high, which gives its dark and light edges one row each.
void SECControlBar::PaintCaption() {
    HDC dc = GetDC(m_hWnd);
    RECT c;
    GetClientRect(&c);
    RECT caption{c.left, c.top, c.right, c.top + kCaption + 2};
    FillRect(dc, &caption, GetSysColorBrush(COLOR_BTNFACE));
    RECT line{c.left + 2, c.top + kCaption / 2, c.right - kCaption - 2, c.top + kCaption / 2 + 2};
    Sunken(dc, line);
    RECT box = CloseBoxRect();
    Raised(dc, box);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, box.left + 3, box.top + 3, nullptr);
    LineTo(dc, box.right - 3, box.bottom - 3);
    MoveToEx(dc, box.right - 4, box.top + 3, nullptr);
    // LineTo leaves out its end point, hence the uneven offsets. For a box {186, 2, 198, 14} both
    // strokes cover x 189 to 194 and y 5 to 10, so the cross is symmetric.
    LineTo(dc, box.left + 2, box.bottom - 3);
    // The pen has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(m_hWnd, dc);
}

LRESULT SECControlBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // Comes first, so a release that ends a drag over the close box moves the bar and does not
    // hide it.
    if (DragMessage(message, wparam, lparam)) {
        return 0;
    }
    switch (message) {
    case WM_PAINT: {
        // The base class goes first, so the caption ends up on top of what it paints.
        LRESULT r = CControlBar::WindowProc(message, wparam, lparam);
        PaintCaption();
        return r;
    }
    case WM_LBUTTONUP: {
        RECT box = CloseBoxRect();
        if (PtInRect(&box, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)})) {
            ShowWindow(SW_HIDE);
            if (auto* f = dynamic_cast<CFrameWnd*>(GetParent())) {
                // A hidden bar changes the room the other bars and the frame's pane can have.
                f->RecalcLayout();
            }
            return 0;
        }
        return CControlBar::WindowProc(message, wparam, lparam);
    }
    default:
        return CControlBar::WindowProc(message, wparam, lparam);
    }
}

// ---- toolbar

SECCustomToolBar::~SECCustomToolBar() {
    delete m_pTips;
}

BOOL SECCustomToolBar::Create(CWnd* frame, UINT id, const char* title) {
    if (!CreateBar(frame, id, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)) {
        return FALSE;
    }
    SetWindowText(title ? title : "");
    m_pTips = new CToolTipCtrl;
    if (m_pTips->Create(this)) {
        m_pTips->Activate(TRUE);
    } else {
        // Without a tip window the toolbar still works and Create still succeeds; the pointer goes
        // back to null, which the other users of m_pTips test for.
        delete std::exchange(m_pTips, nullptr);
    }
    return TRUE;
}

// Tool rectangles do not follow the buttons, so the whole set is removed and added anew.
void SECCustomToolBar::ToolsRefresh() {
    if (m_pTips == nullptr || !IsWindow(m_pTips->GetSafeHwnd())) {
        return;
    }
    // Removal goes by the recorded commands because m_buttons has already changed by the time this
    // runs and may no longer list a removed button.
    for (UINT id : m_toolIds) {
        m_pTips->DelTool(this, id);
    }
    m_toolIds.clear();
    for (int i = 0; i < GetButtonCount(); ++i) {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        if (b.style & TBBS_SEPARATOR) {
            continue;
        }
        RECT r = GetItemRect(i);
        // The callback text makes the tip ask for its words when it needs them; that request
        // arrives as WM_NOTIFY in WindowProc. Commands are recorded only if the tool was really
        // added.
        if (m_pTips->AddTool(this, LPSTR_TEXTCALLBACKA, &r, b.command)) {
            m_toolIds.push_back(b.command);
        }
    }
}

// Takes -1 or an index from HitButton. Doing nothing for an unchanged index keeps every small
// mouse move from sending the frame another message.
void SECCustomToolBar::HoverSet(int index) {
    if (index == m_hover) {
        return;
    }
    m_hover = index;
    CWnd* frame = CWnd::FromHandlePermanent(m_frame);
    if (frame == nullptr) {
        return;
    }
    const UINT id = index >= 0 ? m_buttons[static_cast<size_t>(index)].command : 0xE001; // the idle text
    frame->SendMessage(WM_SETMESSAGESTRING, id, 0);
    if (index >= 0) {
        // A leave request is used up once WM_MOUSELEAVE is delivered, so it is made again on
        // entering a button. That message is what resets the hover when the pointer goes straight
        // out of the bar.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
    }
}

// Overwrites command and style, so an existing button loses its check and disabled flags but keeps
// its images. A separator gets command 0.
void SECCustomToolBar::SetButton(int index, UINT command, bool separator) {
    if (index < 0 || index > GetButtonCount()) {
        return;
    }
    if (index == GetButtonCount()) {
        m_buttons.push_back(Button{});
    }
    Button& b = m_buttons[static_cast<size_t>(index)];
    b.command = separator ? 0 : command;
    b.style = separator ? TBBS_SEPARATOR : 0;
    ToolsRefresh();
}

UINT SECCustomToolBar::GetItemID(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<size_t>(index)].command : 0;
}

void SECCustomToolBar::SetButtonStyle(int index, UINT style) {
    if (index < 0 || index >= GetButtonCount()) {
        return;
    }
    // The style is replaced as a whole: a caller who wants to change one flag must pass the others
    // again, TBBS_CHECKED included.
    m_buttons[static_cast<size_t>(index)].style = style;
    Invalidate();
}

UINT SECCustomToolBar::GetButtonStyle(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<size_t>(index)].style : 0;
}

void SECCustomToolBar::SetButtonImages(int index, HBITMAP normal, HBITMAP pressed) {
    if (index < 0 || index >= GetButtonCount()) {
        return;
    }
    m_buttons[static_cast<size_t>(index)].image = normal;
    // Falling back to the normal image here and in InsertButton spares Paint() a special case for
    // pressed buttons.
    m_buttons[static_cast<size_t>(index)].pressed = pressed ? pressed : normal;
    Invalidate();
}

void SECCustomToolBar::RemoveButton(int index) {
    if (index < 0 || index >= GetButtonCount()) {
        return;
    }
    m_buttons.erase(m_buttons.begin() + index);
    ToolsRefresh();
    Invalidate();
}

void SECCustomToolBar::InsertButton(int index, UINT command, UINT style, HBITMAP normal, HBITMAP pressed) {
    if (index < 0 || index > GetButtonCount()) {
        return;
    }
    Button b;
    b.command = (style & TBBS_SEPARATOR) ? 0 : command;
    b.style = style;
    b.image = normal;
    b.pressed = pressed ? pressed : normal;
    m_buttons.insert(m_buttons.begin() + index, b);
    ToolsRefresh();
    Invalidate();
}

HBITMAP SECCustomToolBar::GetButtonImage(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<size_t>(index)].image : nullptr;
}

HBITMAP SECCustomToolBar::GetButtonPressedImage(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<size_t>(index)].pressed : nullptr;
}

// Separators count as places here, unlike in HitButton. With the default image size the first
// button spans x 2 to 25 and its middle is 13, so x = 10 gives 0 and x = 13 gives 1.
int SECCustomToolBar::DropIndex(POINT client) const {
    for (int i = 0; i < GetButtonCount(); ++i) {
        RECT r = GetItemRect(i);
        if (!PtInRect(&r, client)) {
            continue;
        }
        const bool past =
            Vertical() ? client.y >= (r.top + r.bottom) / 2 : client.x >= (r.left + r.right) / 2;
        return past ? i + 1 : i;
    }
    return GetButtonCount();
}

namespace {
// One flag shared by every toolbar of the process; WindowProc reads it at each press.
bool& Customizing() {
    static bool on = false;
    return on;
}
} // namespace

void SECCustomToolBar::SetCustomizing(bool on) {
    Customizing() = on;
}

bool SECCustomToolBar::IsCustomizing() {
    return Customizing();
}

SECCustomToolBar* SECCustomToolBar::FromScreenPoint(HWND frame, POINT screen) {
    auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(frame));
    if (f == nullptr) {
        return nullptr;
    }
    for (CControlBar* bar : f->m_listControlBars) {
        auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar);
        RECT r;
        // The order of the tests matters: r is read only after GetWindowRect has filled it in.
        if (toolbar && toolbar->IsWindowVisible() && ::plat::GetWindowRect(toolbar->m_hWnd, &r) &&
            PtInRect(&r, screen)) {
            return toolbar;
        }
    }
    return nullptr;
}

// Buttons move only between toolbars of the same frame, because the target is looked up in
// m_frame. With no toolbar under the point the button is simply removed.
void SECCustomToolBar::DropButton(int from, POINT screen) {
    if (from < 0 || from >= GetButtonCount()) {
        return;
    }
    // A copy, since erasing the button would leave a reference pointing at something else.
    const Button moved = m_buttons[static_cast<size_t>(from)];
    SECCustomToolBar* target = FromScreenPoint(m_frame, screen);
    POINT at = screen;
    if (target != nullptr) {
        ScreenToClient(target->m_hWnd, &at);
    }
    if (target == this) {
        int to = DropIndex(at);
        if (to == from || to == from + 1) {
            return; // let go where it stands: a click
        }
        m_buttons.erase(m_buttons.begin() + from);
        // DropIndex counted the dragged button too, so a place to its right shifts down by one
        // after the erase. Dragging A in A B C D past the middle of C gives to = 3; the erase
        // leaves B C D, and inserting at 2 gives B C A D.
        m_buttons.insert(m_buttons.begin() + (to > from ? to - 1 : to), moved);
        RecalcLayout();
        return;
    }
    RemoveButton(from);
    if (target != nullptr) {
        target->InsertButton(target->DropIndex(at), moved.command, moved.style, moved.image, moved.pressed);
        target->RecalcLayout();
    }
    RecalcLayout();
}

// A size below 1 is raised to 1. This only stores the value; RecalcLayout() brings the window,
// tools and picture into line with it.
void SECCustomToolBar::SetSizes(SIZE image) {
    m_image = SIZE{std::max<LONG>(image.cx, 1), std::max<LONG>(image.cy, 1)};
}

// A floating toolbar is always a row, whatever side bits it kept. Bits for both directions at once
// count as horizontal too.
bool SECCustomToolBar::Vertical() const {
    return !IsFloating() && (m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) != 0 &&
           (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) == 0;
}

// The space taken along the bar's direction: with 16 by 15 images a button needs 23 in a row and
// 21 in a column, a separator 8 in both.
int SECCustomToolBar::Extent(const Button& b) const {
    if (b.style & TBBS_SEPARATOR) {
        return kSeparatorWidth;
    }
    return Vertical() ? m_image.cy + 6 : m_image.cx + 7;
}

// Adds up the extents before the button, after a 2-pixel margin. In a row of button, separator,
// button at the default size, the third item starts at 2 + 23 + 8 = 33 and is {33, 2, 56, 23}.
// Length() for the same row is 58 and Thickness() 25, which leaves 2 pixels on the far sides; the
// three must be changed together.
RECT SECCustomToolBar::GetItemRect(int index) const {
    if (index < 0 || index >= GetButtonCount()) {
        return RECT{0, 0, 0, 0};
    }
    int at = 2;
    for (int i = 0; i < index; ++i) {
        at += Extent(m_buttons[static_cast<size_t>(i)]);
    }
    int extent = Extent(m_buttons[static_cast<size_t>(index)]);
    if (Vertical()) {
        return RECT{2, at, 2 + m_image.cx + 7, at + extent};
    }
    return RECT{at, 2, at + extent, 2 + m_image.cy + 6};
}

int SECCustomToolBar::Thickness() const {
    return (Vertical() ? m_image.cx + 7 : m_image.cy + 6) + 4;
}

int SECCustomToolBar::Length() const {
    int length = 4;
    for (const Button& b : m_buttons) {
        length += Extent(b);
    }
    return length;
}

void SECCustomToolBar::RecalcLayout() {
    if (auto* f = dynamic_cast<CFrameWnd*>(GetParent())) {
        f->RecalcLayout();
    }
    // Not left to WM_SIZE: reordering buttons can leave the bar's size as it was, yet the tools
    // and the picture must still follow.
    ToolsRefresh();
    Invalidate();
}

// Gives -1 for separators and margins, which is what makes them drag points for the bar. Disabled
// buttons are still hit, so pressing one does not drag the bar; Click() then ignores it.
int SECCustomToolBar::HitButton(POINT client) const {
    for (int i = 0; i < GetButtonCount(); ++i) {
        RECT r = GetItemRect(i);
        if (PtInRect(&r, client) && !(m_buttons[static_cast<size_t>(i)].style & TBBS_SEPARATOR)) {
            return i;
        }
    }
    return -1;
}

// The index must be valid. A check button flips before the command is posted, so the frame's
// handler finds the new state.
void SECCustomToolBar::Click(int index) {
    Button& b = m_buttons[static_cast<size_t>(index)];
    if (b.style & TBBS_DISABLED) {
        return;
    }
    if (b.style & TBBS_CHECKBOX) {
        b.style ^= TBBS_CHECKED;
    }
    Invalidate();
    CWnd* frame = GetParent();
    if (frame != nullptr) {
        // As a menu command: the frame handles it like one chosen from its menu.
        frame->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(b.command), 0), 0);
    }
}

void SECCustomToolBar::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    HDC images = CreateCompatibleDC(dc);
    for (int i = 0; i < GetButtonCount(); ++i) {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        RECT r = GetItemRect(i);
        if (b.style & TBBS_SEPARATOR) {
            int mid = Vertical() ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2;
            RECT line = Vertical() ? RECT{r.left + 2, mid - 1, r.right - 2, mid + 1}
                                   : RECT{mid - 1, r.top + 2, mid + 1, r.bottom - 2};
            Sunken(dc, line);
            continue;
        }
        bool down = i == m_pressed || (b.style & TBBS_CHECKED);
        if (down) {
            Sunken(dc, r);
        } else {
            Raised(dc, r);
        }
        HBITMAP image = down ? b.pressed : b.image;
        if (image != nullptr) {
            HGDIOBJ old = SelectObject(images, image);
            // The image starts 3 pixels in; of the 7 and 6 pixels a face has to spare, that leaves
            // 4 on the right and 3 below, so the one-pixel shift of a pressed button stays inside
            // the edge.
            int x = r.left + 3 + (down ? 1 : 0), y = r.top + 3 + (down ? 1 : 0);
            BitBlt(dc, x, y, m_image.cx, m_image.cy, images, 0, 0, SRCCOPY);
            // The bitmap belongs to the caller and can be selected into just one memory DC at a
            // time, so it is let go right after the copy.
            SelectObject(images, old);
        }
        if (b.style & TBBS_DISABLED) {
            // The disabled look: the face colour in a checker over the image.
            for (int y = r.top + 3; y < r.bottom - 3; ++y) {
                // The start moves by one on odd rows, which turns every second pixel into a
                // checker instead of stripes.
                for (int x = r.left + 3 + (y & 1); x < r.right - 3; x += 2) {
                    SetPixel(dc, x, y, GetSysColor(COLOR_BTNFACE));
                }
            }
        }
    }
    DeleteDC(images);
    EndPaint(m_hWnd, &ps);
}

LRESULT SECCustomToolBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // The tip control sees the mouse messages before anything below can return early, so presses
    // and drags reach it as well.
    if (m_pTips != nullptr && message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
        MSG msg{m_hWnd, message, wparam, lparam, 0, {0, 0}};
        m_pTips->RelayEvent(&msg);
    }
    // Hover is left alone while the left button is down, so dragging a bar or holding a button
    // does not change the status text.
    if (message == WM_MOUSEMOVE && !(wparam & MK_LBUTTON)) {
        HoverSet(HitButton(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}));
    }
    // Takes presses off the buttons, in customising mode too; a press on a button is no drag point
    // and goes on to the switch.
    if (DragMessage(message, wparam, lparam)) {
        return 0;
    }
    switch (message) {
    case WM_SIZE:
        ToolsRefresh(); // a docked bar turned vertical moves its buttons
        return CControlBar::WindowProc(message, wparam, lparam);
    case WM_MOUSELEAVE:
        HoverSet(-1);
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture gives up the button being dragged, and it stays in its place.
        m_dragged = -1;
        return CControlBar::WindowProc(message, wparam, lparam);
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        CWnd* frame = CWnd::FromHandlePermanent(m_frame);
        if (header && frame && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW)) {
            // The tip was created with this bar as its parent, so its text requests land here.
            // Passing on the same lparam lets the frame fill in the tip's own structure.
            return frame->SendMessage(WM_NOTIFY, wparam, lparam);
        }
        return CControlBar::WindowProc(message, wparam, lparam);
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_LBUTTONDOWN:
        if (IsCustomizing()) {
            m_dragged = HitButton(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            if (m_dragged >= 0) {
                SetCapture(m_hWnd);
            }
            return 0;
        }
        m_pressed = HitButton(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        if (m_pressed >= 0) {
            SetCapture(m_hWnd);
            Invalidate();
        }
        return 0;
    case WM_LBUTTONUP: {
        // The index is taken out before the capture is released, because the WM_CAPTURECHANGED
        // that follows resets m_dragged.
        if (const int dragged = std::exchange(m_dragged, -1); dragged >= 0) {
            if (GetCapture() == m_hWnd) {
                ReleaseCapture();
            }
            POINT screen{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            // The drop may be over another toolbar, so the point is converted to screen
            // coordinates, which both bars can translate.
            ClientToScreen(m_hWnd, &screen);
            DropButton(dragged, screen);
            return 0;
        }
        int pressed = std::exchange(m_pressed, -1);
        if (GetCapture() == m_hWnd) {
            ReleaseCapture();
        }
        // A click needs press and release on the same button; sliding off before letting go
        // cancels it, and the bar is then just repainted with the button up.
        if (pressed >= 0 && HitButton(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) == pressed) {
            Click(pressed);
        } else {
            Invalidate();
        }
        return 0;
    }
    default:
        return CControlBar::WindowProc(message, wparam, lparam);
    }
}

} // namespace plat
