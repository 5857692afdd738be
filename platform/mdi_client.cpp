/*
 * Runs the client area that holds an MDI frame's document windows; the clients map records the
 * active document and the next child id of each client window. Commands reach MdiClientProc as
 * WM_MDI messages and go on to ClientCommand, while DefMDIChildProc reports when a document gains
 * the focus or is destroyed. Both change the active document through Activate. Focus passes from
 * the frame to the client and from there to the active document. WM_CREATE of the client sets its
 * first child id, and WM_NCDESTROY drops its entry.
 */
#include <algorithm>
#include <map>

#include "platform/input.h"
#include "platform/mdi.h"
#include "platform/message_queue.h"
#include "platform/window_system.h"

namespace plat {
namespace detail {
namespace {

struct MdiState {
    // A plain handle, null when no document is active. Nothing here keeps the window alive, hence
    // the IsWindow tests before messages go to it.
    HWND active = nullptr;
    UINT next_id = 0;
};

std::map<HWND, MdiState> clients; // GUI thread only

bool IsDocument(HWND client, HWND hwnd) {
    return IsWindow(hwnd) && GetParent(hwnd) == client;
}

// Null as child leaves the client without an active document. The document already active, or a
// window whose parent is not this client, changes nothing.
void Activate(HWND client, HWND child) {
    MdiState& st = clients[client];
    HWND old = st.active;
    if (old == child || (child != nullptr && !IsDocument(client, child))) {
        return;
    }
    // Recorded before any message goes out: the SetFocus below brings WM_SETFOCUS to
    // DefMDIChildProc, which then finds child already active and does not start over.
    st.active = child;
    if (IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(child));
        SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    // Either child was null, or a handler of the old document has just destroyed it.
    if (!IsWindow(child)) {
        return;
    }
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(child, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    // The focus moves only when the client's root window is the active one, so that activating a
    // document takes no focus from another window. A focus already inside child, on one of its
    // controls, stays there.
    HWND focus = GetFocus();
    if (IsWindow(child) && GetActiveWindow() == RootOf(client) && focus != child && !IsChild(child, focus)) {
        SetFocus(child);
    }
}

// The next document window after child in z-order (before it with previous).
HWND NextDocument(HWND client, HWND child, bool previous) {
    WindowData* c = Find(client);
    if (c == nullptr || c->children.empty()) {
        return nullptr;
    }
    // The window given as child is left out, and so are hidden ones. With visible children A, B, C
    // and child C the answer is B, or A with previous; with C alone it is null.
    std::vector<HWND> docs;
    for (HWND h : c->children) {
        if (h != child && IsWindowVisible(h)) {
            docs.push_back(h);
        }
    }
    if (docs.empty()) {
        return nullptr;
    }
    return previous ? docs.front() : docs.back();
}

HWND CreateDocument(HWND client, const MDICREATESTRUCT* mcs) {
    if (mcs == nullptr) {
        return nullptr;
    }
    MdiState& st = clients[client];
    DWORD style = mcs->style | WS_CHILD | WS_CLIPSIBLINGS;
    // A new document opens maximized when the active one is, so the user stays in the same view.
    if (IsZoomed(st.active)) {
        style |= WS_MAXIMIZE;
    }
    // Counts up from idFirstChild: 100 gives 100, 101, 102. A creation that fails still uses up
    // its number.
    UINT id = st.next_id++;
    HWND hwnd = CreateWindowEx(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, mcs->x, mcs->y, mcs->cx,
                               mcs->cy, client, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                               mcs->hOwner, const_cast<MDICREATESTRUCT*>(mcs));
    // A document created without WS_VISIBLE does not become the active one.
    if (hwnd != nullptr && IsWindowVisible(hwnd)) {
        Activate(client, hwnd);
    }
    return hwnd;
}

void Arrange(HWND client, bool tile) {
    RECT area;
    GetClientRect(client, &area);
    // Gathered before any window is shown or moved, so the loop below does not walk the live child
    // list. Hidden and minimized documents keep their place.
    std::vector<HWND> docs;
    for (HWND h : Find(client)->children) {
        if (IsWindowVisible(h) && !IsIconic(h)) {
            docs.push_back(h);
        }
    }
    int n = static_cast<int>(docs.size());
    for (int i = 0; i < n; ++i) {
        // Walks the list from its end, so the last child gets the first place.
        HWND h = docs[static_cast<size_t>(n - 1 - i)];
        ShowWindow(h, SW_SHOWNOACTIVATE);
        if (tile) {
            // Full-width strips: a client 300 high with three documents gives strips of 100 at 0,
            // 100 and 200. The lower bound of 1 keeps a height when there are more documents than
            // pixels.
            int h_each = std::max(1, static_cast<int>(area.bottom) / n);
            MoveWindow(h, 0, i * h_each, area.right, h_each, TRUE);
        } else {
            int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
            MoveWindow(h, i * step, i * step, area.right * 3 / 4, area.bottom * 3 / 4, TRUE);
        }
    }
}

LRESULT ClientCommand(HWND client, UINT message, WPARAM wparam, LPARAM lparam) {
    MdiState& st = clients[client];
    auto child = reinterpret_cast<HWND>(wparam);
    switch (message) {
    case WM_MDICREATE:
        return reinterpret_cast<LRESULT>(
            CreateDocument(client, reinterpret_cast<const MDICREATESTRUCT*>(lparam)));
    case WM_MDIDESTROY:
        if (IsDocument(client, child)) {
            DestroyWindow(child);
        }
        return 0;
    case WM_MDIACTIVATE:
        Activate(client, child);
        return 0;
    case WM_MDIGETACTIVE:
        // The caller may pass a BOOL to learn whether the active document is maximized; zero means
        // it does not ask.
        if (lparam != 0) {
            *reinterpret_cast<BOOL*>(lparam) = IsZoomed(st.active);
        }
        return reinterpret_cast<LRESULT>(IsWindow(st.active) ? st.active : nullptr);
    case WM_MDIMAXIMIZE:
        ShowWindow(child, SW_SHOWMAXIMIZED);
        return 0;
    case WM_MDIRESTORE:
        ShowWindow(child, SW_RESTORE);
        return 0;
    case WM_MDINEXT:
        // Without a window in wparam the search starts from the active document, as
        // DefMDIChildProc asks for it.
        Activate(client, NextDocument(client, child ? child : st.active, lparam != 0));
        return 0;
    case WM_MDICASCADE:
    case WM_MDITILE:
        Arrange(client, message == WM_MDITILE);
        return TRUE;
    default:
        return 0;
    }
}

} // namespace

LRESULT MdiClientProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lparam);
        const auto* ccs = cs ? static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr;
        clients[hwnd].next_id = ccs ? ccs->idFirstChild : 0;
        return 0;
    }
    case WM_NCDESTROY:
        clients.erase(hwnd);
        return 0;
    case WM_SETFOCUS: {
        HWND active = clients[hwnd].active;
        if (IsWindow(active) && !IsIconic(active)) {
            SetFocus(active);
        }
        return 0;
    }
    case WM_SIZE:
        for (HWND h : Find(hwnd)->children) {
            if (IsZoomed(h)) {
                ShowWindow(h, SW_RESTORE);
                ShowWindow(h, SW_SHOWMAXIMIZED);
            }
        }
        return 0;
    case WM_MDISETMENU:
    case WM_MDIREFRESHMENU:
        return 0;
    default:
        // A message in this range that has no case in ClientCommand answers 0 and does not reach
        // DefWindowProc.
        if (message >= WM_MDICREATE && message <= WM_MDIGETACTIVE) {
            return ClientCommand(hwnd, message, wparam, lparam);
        }
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

void RegisterSystemClasses() {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = MdiClientProc;
    wc.lpszClassName = kMdiClientClass;
    RegisterClass(&wc);
}

} // namespace detail

using namespace detail;

LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        // The client fills the whole frame, so a frame with other children at its edges has to
        // place the client itself.
        if (IsWindow(client)) {
            RECT r;
            GetClientRect(frame, &r);
            MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
        }
        return 0;
    case WM_SETFOCUS:
        if (IsWindow(client)) {
            SetFocus(client);
        }
        return 0;
    default:
        return DefWindowProc(frame, message, wparam, lparam);
    }
}

LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND client = GetParent(hwnd);
    switch (message) {
    case WM_MOUSEACTIVATE:
    case WM_SETFOCUS:
    case WM_CHILDACTIVATE:
        if (clients[client].active != hwnd) {
            Activate(client, hwnd);
        }
        return message == WM_MOUSEACTIVATE ? DefWindowProc(hwnd, message, wparam, lparam) : 0;
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND value belong to the system and are masked off
        // before the comparison.
        if ((wparam & 0xFFF0) == SC_NEXTWINDOW) {
            SendMessage(client, WM_MDINEXT, 0, 0);
            return 0;
        }
        return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_DESTROY:
        if (clients.count(client) && clients[client].active == hwnd) {
            // Cleared first, so that Activate sends no deactivation messages to the window being
            // destroyed. That window is also left out of the search; when no other document is
            // visible, Activate gets null for null and returns at once.
            clients[client].active = nullptr;
            Activate(client, NextDocument(client, hwnd, false));
        }
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

// Handles Ctrl+F4 (close) and Ctrl+F6 (next document). TRUE means the key is used up and the
// message loop should not dispatch it.
BOOL TranslateMDISysAccel(HWND client, const MSG* msg) {
    if (msg == nullptr || msg->message != WM_KEYDOWN || !(GetKeyState(VK_CONTROL) & 0x8000)) {
        return FALSE;
    }
    HWND active = reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
    if (active == nullptr) {
        return FALSE;
    }
    if (msg->wParam == VK_F4) {
        // Posted, not sent: the document closes from the message loop, after this call has
        // returned.
        PostMessage(active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    if (msg->wParam == VK_F1 + 5) {
        PostMessage(active, WM_SYSCOMMAND, SC_NEXTWINDOW, 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace plat
