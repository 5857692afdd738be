/*
 * Shows a short text near the mouse once it has rested over a registered tool for a delay. Mouse
 * messages reach RelayEvent, which finds the tool under the pointer and starts a timer; the timer
 * message leads WindowProc to Show, and Hide undoes both steps. The pending tool is kept as an
 * index into the tool list, with -1 for none, so changes to that list must respect it. Outside
 * test mode the text also goes to Qt's tool tip.
 */
#include "platform/tool_tip.h"

#include <QString>
#include <QToolTip>

#include "platform/text_1252.h"

namespace plat {
namespace {

constexpr uintptr_t kDelayTimer = 1;

} // namespace

PLAT_IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    RECT r{0, 0, 0, 0};
    // WS_VISIBLE is masked out so that the window stays hidden until Show.
    return CreateEx(WS_EX_TOOLWINDOW, nullptr, nullptr, WS_POPUP | (style & ~WS_VISIBLE), r, parent, 0);
}

void CToolTipCtrl::Activate(BOOL active) {
    m_active = active != 0;
    if (!m_active) {
        Hide();
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const char* text, const RECT* rect, UINT id) {
    if (wnd == nullptr || !IsWindow(wnd->m_hWnd)) {
        return FALSE;
    }
    // Without a rectangle the tool covers the whole client area, measured at each lookup so that
    // it follows a resize.
    m_tools.push_back(Tool{wnd->m_hWnd, id, text ? text : "", rect ? *rect : RECT{}, rect == nullptr});
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT id) {
    for (size_t i = 0; i < m_tools.size(); ++i) {
        if (wnd && m_tools[i].hwnd == wnd->m_hWnd && m_tools[i].id == id) {
            // Hidden before the erase: removing an entry shifts the later ones, and a pending
            // index would then name another tool.
            Hide();
            m_tools.erase(m_tools.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* wnd, UINT id) {
    for (Tool& t : m_tools) {
        if (wnd && t.hwnd == wnd->m_hWnd && t.id == id) {
            t.text = text ? text : "";
        }
    }
}

CToolTipCtrl::Tool* CToolTipCtrl::ToolAt(HWND hwnd, POINT client) {
    for (Tool& t : m_tools) {
        if (t.hwnd != hwnd) {
            continue;
        }
        RECT area = t.rect;
        if (t.whole_client) {
            ::plat::GetClientRect(hwnd, &area);
        }
        if (PtInRect(&area, client)) {
            return &t;
        }
    }
    return nullptr;
}

void CToolTipCtrl::RelayEvent(const MSG* msg) {
    if (msg == nullptr || m_hWnd == nullptr) {
        return;
    }
    // Button messages, releases included, cancel the tip; the next move over the same tool starts
    // the delay afresh.
    if (!m_active || (msg->message != WM_MOUSEMOVE && msg->message >= WM_LBUTTONDOWN &&
                      msg->message <= WM_MBUTTONDBLCLK)) {
        Hide();
        return;
    }
    if (msg->message != WM_MOUSEMOVE) {
        return;
    }
    POINT client{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    Tool* tool = ToolAt(msg->hwnd, client);
    int index = tool ? static_cast<int>(tool - m_tools.data()) : -1;
    m_pt = client;
    ClientToScreen(msg->hwnd, &m_pt);
    // Moves within one tool neither restart the delay nor hide its tip, but the position above is
    // already updated, so the tip appears at the latest point.
    if (index == m_pending) {
        return;
    }
    Hide();
    m_pending = index;
    if (index >= 0) {
        SetTimer(m_hWnd, kDelayTimer, m_delay, nullptr);
    }
}

void CToolTipCtrl::Hide() {
    KillTimer(m_hWnd, kDelayTimer);
    m_pending = -1;
    // A non-empty m_shown marks a tip on screen.
    if (!m_shown.empty()) {
        m_shown.clear();
        ::plat::ShowWindow(m_hWnd, SW_HIDE);
        if (!IsTestMode()) {
            QToolTip::hideText();
        }
    }
}

void CToolTipCtrl::Show() {
    // A window timer repeats until killed; this makes it fire once.
    KillTimer(m_hWnd, kDelayTimer);
    if (m_pending < 0 || m_pending >= static_cast<int>(m_tools.size())) {
        return;
    }
    m_shown = m_tools[static_cast<size_t>(m_pending)].text;
    // The width allows 8 pixels a byte plus 8: five characters give 48.
    SetWindowText(m_shown.c_str());
    ::plat::SetWindowPos(m_hWnd, HWND_TOP, m_pt.x + 12, m_pt.y + 20, 8 * static_cast<int>(m_shown.size()) + 8,
                         20, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (!IsTestMode()) {
        QToolTip::showText(QPoint(m_pt.x + 12, m_pt.y + 20), QString::fromStdString(Utf8From1252(m_shown)));
    }
}

LRESULT CToolTipCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case TTM_ACTIVATE:
        Activate(static_cast<BOOL>(wparam));
        return 0;
    case TTM_RELAYEVENT:
        RelayEvent(reinterpret_cast<const MSG*>(lparam));
        return 0;
    case WM_TIMER:
        if (wparam == kDelayTimer) {
            Show();
            return 0;
        }
        return DefWindowProc(message, wparam, lparam);
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return DefWindowProc(message, wparam, lparam);
    }
}

} // namespace plat
