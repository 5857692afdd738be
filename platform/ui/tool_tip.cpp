#include "platform/ui/tool_tip.h"

#include <QString>
#include <QToolTip>

#include <cstring>

#include "platform/ui/mfc_frame.h"
#include "platform/os/text_1252.h"

namespace plat {
namespace {

constexpr uintptr_t kDelayTimer = 1;
constexpr uintptr_t kAutoPopTimer = 2;

std::string From16(const WCHAR* text) {
    std::string out;
    for (; text && *text; ++text) {
        unsigned char c = Cp1252FromUnicode(*text);
        out.push_back(c ? static_cast<char>(c) : '?');
    }
    return out;
}

bool IsCallback(const void* text) {
    return text == static_cast<const void*>(LPSTR_TEXTCALLBACKA);
}

// A string id in place of a text, looked up in the application's strings.
bool IsStringId(const void* text) {
    return text != nullptr && !IsCallback(text) && reinterpret_cast<uintptr_t>(text) <= 0xFFFF;
}

std::string TextOfA(const char* text, HINSTANCE hinst) {
    if (IsStringId(text)) {
        (void)hinst;
        return GetAppString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
    }
    return text && !IsCallback(text) ? std::string(text) : std::string();
}

std::string TextOfW(const WCHAR* text, HINSTANCE hinst) {
    if (IsStringId(text)) {
        (void)hinst;
        return GetAppString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
    }
    return text && !IsCallback(text) ? From16(text) : std::string();
}

} // namespace

PLAT_IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    return Create(parent ? parent->m_hWnd : nullptr, style);
}

BOOL CToolTipCtrl::Create(HWND owner, DWORD style) {
    HookNextWindow(this);
    HWND h = CreateWindowEx(WS_EX_TOOLWINDOW, kDefaultClass, nullptr, WS_POPUP | (style & ~WS_VISIBLE), 0, 0,
                            0, 0, owner, nullptr, nullptr, nullptr);
    return h != nullptr && m_hWnd == h ? TRUE : FALSE;
}

void CToolTipCtrl::Activate(BOOL active) {
    m_active = active != 0;
    if (!m_active) {
        Hide();
    }
}

CToolTipCtrl::Tool* CToolTipCtrl::Find(HWND hwnd, uintptr_t id) {
    for (Tool& t : m_tools) {
        if (t.hwnd == hwnd && t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

BOOL CToolTipCtrl::Add(Tool tool) {
    HWND window = (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
    if (!IsWindow(window) || Find(tool.hwnd, tool.id) != nullptr) {
        return FALSE;
    }
    m_tools.push_back(std::move(tool));
    return TRUE;
}

void CToolTipCtrl::Delete(HWND hwnd, uintptr_t id) {
    for (size_t i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i].hwnd == hwnd && m_tools[i].id == id) {
            Hide();
            m_tools.erase(m_tools.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const char* text, const RECT* rect, UINT id) {
    if (wnd == nullptr) {
        return FALSE;
    }
    Tool t;
    t.hwnd = wnd->m_hWnd;
    t.id = id;
    t.callback = IsCallback(text);
    t.text = TextOfA(text, nullptr);
    t.rect = rect ? *rect : RECT{};
    t.whole_client = rect == nullptr;
    return Add(std::move(t));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT id) {
    if (wnd != nullptr) {
        Delete(wnd->m_hWnd, id);
    }
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* wnd, UINT id) {
    if (Tool* t = wnd ? Find(wnd->m_hWnd, id) : nullptr) {
        t->callback = IsCallback(text);
        t->text = TextOfA(text, nullptr);
    }
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT id, const RECT* rect) {
    if (Tool* t = wnd && rect ? Find(wnd->m_hWnd, id) : nullptr) {
        t->rect = *rect;
        t->whole_client = false;
    }
}

CToolTipCtrl::Tool* CToolTipCtrl::ToolAt(HWND hwnd, POINT client) {
    for (Tool& t : m_tools) {
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == hwnd) {
                return &t;
            }
            continue;
        }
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
    if (index == m_pending) {
        return;
    }
    Hide();
    m_pending = index;
    if (index >= 0) {
        SetTimer(m_hWnd, kDelayTimer, m_delay, nullptr);
    }
}

// The callback: the tool's window fills the record (idFrom: the tool id).
std::string CToolTipCtrl::AskText(const Tool& tool) {
    if (!tool.callback) {
        return tool.text;
    }
    if (tool.wide) {
        NMTTDISPINFOW info;
        info.hdr = NMHDR{m_hWnd, tool.id, TTN_GETDISPINFOW};
        info.lpszText = info.szText;
        info.uFlags = tool.flags;
        info.lParam = tool.lparam;
        ::plat::SendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
        return TextOfW(info.lpszText, info.hinst);
    }
    NMTTDISPINFOA info;
    info.hdr = NMHDR{m_hWnd, tool.id, TTN_GETDISPINFOA};
    info.lpszText = info.szText;
    info.uFlags = tool.flags;
    info.lParam = tool.lparam;
    ::plat::SendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText == info.szText) {
        return std::string(info.szText, strnlen(info.szText, sizeof(info.szText)));
    }
    return TextOfA(info.lpszText, info.hinst);
}

void CToolTipCtrl::Hide() {
    KillTimer(m_hWnd, kDelayTimer);
    KillTimer(m_hWnd, kAutoPopTimer);
    m_pending = -1;
    if (!m_shown.empty()) {
        m_shown.clear();
        ::plat::ShowWindow(m_hWnd, SW_HIDE);
        if (!IsTestMode()) {
            QToolTip::hideText();
        }
    }
}

void CToolTipCtrl::Show() {
    KillTimer(m_hWnd, kDelayTimer);
    if (m_pending < 0 || m_pending >= static_cast<int>(m_tools.size())) {
        return;
    }
    HWND self = m_hWnd;
    std::string text = AskText(m_tools[static_cast<size_t>(m_pending)]);
    if (!IsWindow(self) || text.empty()) {
        return; // a tool without text shows no tip
    }
    m_shown = text;
    SetWindowText(m_shown.c_str());
    ::plat::SetWindowPos(m_hWnd, HWND_TOP, m_pt.x + 12, m_pt.y + 20, 8 * static_cast<int>(m_shown.size()) + 8,
                         20, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetTimer(m_hWnd, kAutoPopTimer, m_autopop, nullptr);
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
    case TTM_ADDTOOLA:
    case TTM_ADDTOOLW:
        return AddToolMessage(message == TTM_ADDTOOLW, lparam);
    case TTM_DELTOOLA:
    case TTM_DELTOOLW:
    case TTM_NEWTOOLRECTA:
    case TTM_NEWTOOLRECTW:
    case TTM_UPDATETIPTEXTA:
    case TTM_UPDATETIPTEXTW:
        ToolMessage(message, lparam);
        return 0;
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(m_tools.size());
    case TTM_SETDELAYTIME:
        SetDelayMessage(wparam, static_cast<int>(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lparam)))));
        return 0;
    case TTM_POP:
        Hide();
        return 0;
    case WM_TIMER:
        if (wparam == kDelayTimer) {
            Show();
            return 0;
        }
        if (wparam == kAutoPopTimer) {
            Hide();
            return 0;
        }
        return DefWindowProc(message, wparam, lparam);
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return DefWindowProc(message, wparam, lparam);
    }
}

LRESULT CToolTipCtrl::AddToolMessage(bool wide, LPARAM lparam) {
    if (lparam == 0) {
        return FALSE;
    }
    Tool t;
    if (wide) {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lparam);
        t = Tool{info->hwnd,
                 info->uId,
                 info->uFlags,
                 TextOfW(info->lpszText, info->hinst),
                 IsCallback(info->lpszText),
                 true,
                 info->rect,
                 false,
                 info->hinst,
                 info->lParam};
    } else {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lparam);
        t = Tool{info->hwnd,
                 info->uId,
                 info->uFlags,
                 TextOfA(info->lpszText, info->hinst),
                 IsCallback(info->lpszText),
                 false,
                 info->rect,
                 false,
                 info->hinst,
                 info->lParam};
    }
    return Add(std::move(t));
}

void CToolTipCtrl::ToolMessage(UINT message, LPARAM lparam) {
    if (lparam == 0) {
        return;
    }
    bool wide = message == TTM_DELTOOLW || message == TTM_NEWTOOLRECTW || message == TTM_UPDATETIPTEXTW;
    // The two records agree up to the text, which only the text update reads.
    const auto* a = reinterpret_cast<const TOOLINFOA*>(lparam);
    const auto* w = reinterpret_cast<const TOOLINFOW*>(lparam);
    HWND hwnd = wide ? w->hwnd : a->hwnd;
    uintptr_t id = wide ? w->uId : a->uId;
    if (message == TTM_DELTOOLA || message == TTM_DELTOOLW) {
        Delete(hwnd, id);
        return;
    }
    Tool* t = Find(hwnd, id);
    if (t == nullptr) {
        return;
    }
    if (message == TTM_NEWTOOLRECTA || message == TTM_NEWTOOLRECTW) {
        t->rect = wide ? w->rect : a->rect;
        t->whole_client = false;
        return;
    }
    t->callback = wide ? IsCallback(w->lpszText) : IsCallback(a->lpszText);
    t->text = wide ? TextOfW(w->lpszText, w->hinst) : TextOfA(a->lpszText, a->hinst);
}

void CToolTipCtrl::SetDelayMessage(WPARAM which, int ms) {
    if (which == TTDT_INITIAL) {
        m_delay = ms < 0 ? kInitialDelayMs : static_cast<UINT>(ms);
    } else if (which == TTDT_AUTOPOP) {
        m_autopop = ms < 0 ? kAutoPopMs : static_cast<UINT>(ms);
    } else if (which == TTDT_AUTOMATIC) {
        m_delay = ms < 0 ? kInitialDelayMs : static_cast<UINT>(ms);
        m_autopop = ms < 0 ? kAutoPopMs : static_cast<UINT>(ms) * 10;
    }
}

} // namespace plat
