/*
 * Runs the MDI client: for each client window it keeps the active document, the range of document
 * ids and the menus it has altered. Changes of the active document go through Activate, which
 * tells the old and the new document and then brings the window list and the bar's system menu
 * into step. DefMDIChildProc calls it when a document is clicked, focused or destroyed, and
 * DefFrameProc reaches it by message when a list item is chosen. A client's entry starts with
 * WM_CREATE and ends with WM_NCDESTROY.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/window/input.h"
#include "platform/window/mdi.h"
#include "platform/window/menu.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

struct MdiState {
    HWND active = nullptr;
    // Ids in use run from first_id up to, but not including, next_id: with first_id 100 and three
    // documents, next_id is 103.
    UINT first_id = 0;
    UINT next_id = 0;
    HMENU window_menu = nullptr; // the popup that lists the documents
    HWND system_child = nullptr; // the maximised document whose system menu is on the frame's bar
    HMENU system_menu = nullptr; // that system menu
};

// Indexing makes an empty entry for an unknown window, so code that may run without a live client
// asks count() first. References to an entry stay valid while others come and go.
std::map<HWND, MdiState> clients; // GUI thread only

// The frame's bar shows the system menu of a maximised active document at
// position 0, so that its items stand after it.
void SyncSystemMenu(HWND client) {
    MdiState& st = clients[client];
    HWND frame = GetParent(client);
    HMENU bar = GetMenu(frame);
    HWND want =
        (IsZoomed(st.active) && (GetWindowLong(st.active, GWL_STYLE) & WS_SYSMENU)) ? st.active : nullptr;
    // The bar itself is asked, not just the stored state, because the item may have been removed
    // or the bar exchanged since.
    bool shown = st.system_child != nullptr && IsMenu(st.system_menu) && GetSubMenu(bar, 0) == st.system_menu;
    if (want == st.system_child && (shown || want == nullptr || bar == nullptr)) {
        return;
    }
    // Item 0 is removed only if it is the menu inserted here; otherwise the frame's own first menu
    // would be lost.
    if (IsMenu(st.system_menu) && GetSubMenu(bar, 0) == st.system_menu) {
        RemoveMenu(bar, 0, MF_BYPOSITION);
    }
    st.system_child = want;
    st.system_menu = nullptr;
    if (want != nullptr && bar != nullptr) {
        st.system_menu = GetSystemMenu(want, FALSE);
        InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<uintptr_t>(st.system_menu), "");
    }
    DrawMenuBar(frame);
}

// The documents in the order they were made.
std::vector<HWND> Documents(HWND client) {
    std::vector<HWND> out;
    if (WindowData* c = Find(client)) {
        for (HWND h : c->children) {
            // A document being destroyed is still among the children, but must not be listed or
            // renumbered any more.
            if (const WindowData* d = Find(h); d != nullptr && !d->destroying) {
                out.push_back(h);
            }
        }
        // The children are in z-order, which changes with each activation. Sorting by handle gives
        // a stable order, that of creation as long as handles are given out in rising order.
        std::sort(out.begin(), out.end());
    }
    return out;
}

// Takes the document list (a separator, then one item per document with its
// id) out of the window menu.
void RemoveWindowList(const MdiState& st) {
    HMENU m = st.window_menu;
    // Goes backwards so that a removal does not shift the items still to be looked at.
    for (int i = GetMenuItemCount(m) - 1; i >= 0; --i) {
        UINT id = GetMenuItemID(m, i);
        // The range is wider than next_id because Renumber lowers next_id before the list is
        // rebuilt. With ids 100 to 102 and one document closed, next_id is 102 while the menu
        // still shows item 102.
        if (id >= st.first_id && id < st.first_id + 0x100) {
            RemoveMenu(m, static_cast<UINT>(i), MF_BYPOSITION);
            // When the removed item was the last one, an item with id 0 before it is the separator
            // that AppendWindowList put there.
            if (i > 0 && i == GetMenuItemCount(m) && GetMenuItemID(m, i - 1) == 0) {
                RemoveMenu(m, static_cast<UINT>(i - 1), MF_BYPOSITION);
            }
        }
    }
}

void AppendWindowList(HWND client, const MdiState& st) {
    HMENU m = st.window_menu;
    std::vector<HWND> docs = Documents(client);
    if (!IsMenu(m) || docs.empty()) {
        return;
    }
    if (GetMenuItemCount(m) > 0) {
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    }
    int n = 0;
    for (HWND h : docs) {
        std::string text = "&" + std::to_string(++n) + " " + GetWindowTextString(h);
        UINT flags = MF_STRING | (h == st.active ? MF_CHECKED : 0);
        // The item carries the document's own control id, by which DefFrameProc finds the window
        // again.
        AppendMenu(m, flags, static_cast<uintptr_t>(GetDlgCtrlID(h)), text.c_str());
    }
}

void RefreshWindowList(HWND client) {
    MdiState& st = clients[client];
    if (IsMenu(st.window_menu)) {
        RemoveWindowList(st);
        AppendWindowList(client, st);
    }
}

// WM_MDISETMENU: the frame's bar and the window menu; answers the old bar.
LRESULT SetFrameMenu(HWND client, HMENU frame_menu, HMENU window_menu) {
    MdiState& st = clients[client];
    HWND frame = GetParent(client);
    HMENU old = GetMenu(frame);
    if (frame_menu != nullptr && frame_menu != old) {
        // The system menu is taken out of the old bar before that bar is replaced, so the frame
        // can use it again later without a stale item.
        if (IsMenu(st.system_menu) && GetSubMenu(old, 0) == st.system_menu) {
            RemoveMenu(old, 0, MF_BYPOSITION);
        }
        // Forgetting the document makes SyncSystemMenu below insert its system menu into the new
        // bar.
        st.system_child = nullptr;
        SetMenu(frame, frame_menu);
    }
    // A null window menu keeps the present one. Otherwise the list leaves the old menu before the
    // new one takes its place.
    if (window_menu != nullptr) {
        if (IsMenu(st.window_menu)) {
            RemoveWindowList(st);
        }
        st.window_menu = window_menu;
    }
    RefreshWindowList(client);
    SyncSystemMenu(client);
    return reinterpret_cast<LRESULT>(old);
}

// Ids stay contiguous: the documents after a closed one move down by one.
void Renumber(HWND client, HWND gone) {
    MdiState& st = clients[client];
    // Has to run while the closing window still has its id. With ids 100, 101 and 102, closing 101
    // turns 102 into 101 and next_id from 103 into 102.
    auto gone_id = static_cast<UINT>(GetDlgCtrlID(gone));
    for (HWND h : Documents(client)) {
        auto id = static_cast<UINT>(GetDlgCtrlID(h));
        if (h != gone && id > gone_id && id < st.next_id) {
            SetWindowLong(h, GWL_ID, static_cast<LONG>(id - 1));
        }
    }
    if (st.next_id > st.first_id) {
        --st.next_id;
    }
}

bool IsDocument(HWND client, HWND hwnd) {
    return IsWindow(hwnd) && GetParent(hwnd) == client;
}

void Activate(HWND client, HWND child) {
    MdiState& st = clients[client];
    HWND old = st.active;
    // A null child is allowed and leaves no document active; a window that is not a document of
    // this client is ignored.
    if (old == child || (child != nullptr && !IsDocument(client, child))) {
        return;
    }
    // Set before any message goes out: raising or focusing the child can lead back here through
    // DefMDIChildProc, which then finds it active and stops.
    st.active = child;
    if (IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(child));
        SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    // Reached for a null child, and also when a handler of the old document destroyed the new one.
    if (!IsWindow(child)) {
        RefreshWindowList(client);
        SyncSystemMenu(client);
        return;
    }
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(child, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    RefreshWindowList(client);
    SyncSystemMenu(client);
    HWND focus = GetFocus();
    // The focus moves only while the frame is the active window, so that activating a document
    // does not pull the frame forward. A focus already inside the child stays where it is.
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
    std::vector<HWND> docs;
    for (HWND h : c->children) {
        if (h != child && IsWindowVisible(h)) {
            docs.push_back(h);
        }
    }
    if (docs.empty()) {
        return nullptr;
    }
    // Activation brings a document to the front, so taking the rearmost one cycles through all:
    // from A, B, C with A active, next gives C, then B, then A. With previous it is the topmost of
    // the others, here B. Null when no other document is visible.
    return previous ? docs.front() : docs.back();
}

HWND CreateDocument(HWND client, const MDICREATESTRUCT* mcs) {
    if (mcs == nullptr) {
        return nullptr;
    }
    MdiState& st = clients[client];
    DWORD style = mcs->style | WS_CHILD | WS_CLIPSIBLINGS;
    if (IsZoomed(st.active)) {
        style |= WS_MAXIMIZE;
    }
    UINT id = st.next_id++;
    // For a child window the menu parameter carries the control id. The MDICREATESTRUCT goes along
    // as the creation parameter, so the document can read it in WM_CREATE.
    HWND hwnd = CreateWindowEx(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, mcs->x, mcs->y, mcs->cx,
                               mcs->cy, client, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                               mcs->hOwner, const_cast<MDICREATESTRUCT*>(mcs));
    // A document created hidden does not become active.
    if (hwnd != nullptr && IsWindowVisible(hwnd)) {
        Activate(client, hwnd);
    }
    return hwnd;
}

// Cascades, or tiles: horizontal stacks the documents one above the other
// at full width, vertical sets them side by side at full height.
void Arrange(HWND client, bool tile, bool horizontal) {
    RECT area;
    GetClientRect(client, &area);
    std::vector<HWND> docs;
    for (HWND h : Find(client)->children) {
        if (IsWindowVisible(h) && !IsIconic(h)) {
            docs.push_back(h);
        }
    }
    int n = static_cast<int>(docs.size());
    for (int i = 0; i < n; ++i) {
        // Places are given from the bottom of the z-order up, so in a cascade the topmost document
        // lies last and in front. With no documents the loop does not run, and nothing is divided
        // by zero.
        HWND h = docs[static_cast<size_t>(n - 1 - i)];
        ShowWindow(h, SW_SHOWNOACTIVATE);
        if (tile && horizontal) {
            // A height of 600 with three documents gives 200 each, at 0, 200 and 400. The
            // remainder of the division stays empty at the bottom, and the minimum of 1 holds when
            // there are more documents than pixels.
            int h_each = std::max(1, static_cast<int>(area.bottom) / n);
            MoveWindow(h, 0, i * h_each, area.right, h_each, TRUE);
        } else if (tile) {
            int w_each = std::max(1, static_cast<int>(area.right) / n);
            MoveWindow(h, i * w_each, 0, w_each, area.bottom, TRUE);
        } else {
            // One caption and frame height per step keeps the title of each document below
            // visible.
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
        // Only a document of this client is destroyed; any other handle is ignored.
        if (IsDocument(client, child)) {
            DestroyWindow(child);
        }
        return 0;
    case WM_MDIACTIVATE:
        Activate(client, child);
        return 0;
    case WM_MDIGETACTIVE:
        if (lparam != 0) {
            *reinterpret_cast<BOOL*>(lparam) = IsZoomed(st.active);
        }
        return reinterpret_cast<LRESULT>(IsWindow(st.active) ? st.active : nullptr);
    case WM_MDIMAXIMIZE:
        ShowWindow(child, SW_SHOWMAXIMIZED);
        SyncSystemMenu(client);
        return 0;
    case WM_MDIRESTORE:
        ShowWindow(child, SW_RESTORE);
        SyncSystemMenu(client);
        return 0;
    case WM_MDINEXT:
        // Without a window in wParam the search starts from the active document.
        Activate(client, NextDocument(client, child ? child : st.active, lparam != 0));
        return 0;
    case WM_MDICASCADE:
    case WM_MDITILE:
        Arrange(client, message == WM_MDITILE, (wparam & MDITILE_HORIZONTAL) != 0);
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
        MdiState& st = clients[hwnd];
        // Without creation data the ids start at 0 and there is no window menu until WM_MDISETMENU
        // brings one.
        st.first_id = st.next_id = ccs ? ccs->idFirstChild : 0;
        st.window_menu = ccs ? ccs->hWindowMenu : nullptr;
        return 0;
    }
    case WM_NCDESTROY:
        clients.erase(hwnd);
        return 0;
    // The client does not keep the focus itself but hands it to the active document, unless that
    // one is minimised.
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
                // Restoring and maximising again makes the document take the client's new size; it
                // is already zoomed, so this passes through the restored state first.
                ShowWindow(h, SW_RESTORE);
                ShowWindow(h, SW_SHOWMAXIMIZED);
            }
        }
        return 0;
    case WM_MDISETMENU:
        return SetFrameMenu(hwnd, reinterpret_cast<HMENU>(wparam), reinterpret_cast<HMENU>(lparam));
    case WM_MDIREFRESHMENU:
        RefreshWindowList(hwnd);
        SyncSystemMenu(hwnd);
        return reinterpret_cast<LRESULT>(GetMenu(GetParent(hwnd)));
    default:
        // WM_MDISETMENU and WM_MDIREFRESHMENU are answered above, so this range is left to the
        // document commands.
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
    // The empty workspace shows the application-workspace system colour
    // (the colour index plus one names its brush).
    constexpr uintptr_t kAppWorkspaceBrush = 12 + 1;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(kAppWorkspaceBrush);
    wc.lpszClassName = kMdiClientClass;
    RegisterClass(&wc);
}

} // namespace detail

using namespace detail;

LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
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
    case WM_COMMAND: {
        // An item of the window list activates its document.
        MdiState* st = clients.count(client) ? &clients[client] : nullptr;
        UINT id = LOWORD(wparam);
        // A zero lParam means the command came from a menu or accelerator, not from a control. The
        // upper bound leaves ids beyond the last document alone: with three documents from 100, id
        // 103 is not taken.
        if (st != nullptr && lparam == 0 && id >= st->first_id && id < st->next_id) {
            HWND doc = GetDlgItem(client, static_cast<int>(id));
            // A minimised document is restored first, as activation alone does not open it.
            if (IsIconic(doc)) {
                SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(doc), 0);
            }
            SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(doc), 0);
        }
        return 0;
    }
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
        // A click still needs the default answer, which decides whether the top-level window is
        // activated too.
        return message == WM_MOUSEACTIVATE ? DefWindowProc(hwnd, message, wparam, lparam) : 0;
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND are used by the system and are masked off before
        // comparing.
        if ((wparam & 0xFFF0) == SC_NEXTWINDOW) {
            SendMessage(client, WM_MDINEXT, 0, 0);
            return 0;
        }
        return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_SIZE: {
        // The default handling goes first; after it the document's maximised state is compared
        // with what the bar shows.
        LRESULT r = DefWindowProc(hwnd, message, wparam, lparam);
        if (clients.count(client)) {
            SyncSystemMenu(client);
        }
        return r;
    }
    case WM_DESTROY:
        if (clients.count(client)) {
            MdiState& st = clients[client];
            // Renumbering comes first, while the closing document's id can still be read and
            // before the list is built from the ids.
            Renumber(client, hwnd);
            if (st.active == hwnd) {
                // Cleared so that Activate treats no document as the old one and the closing
                // window gets no deactivation messages.
                st.active = nullptr;
                Activate(client, NextDocument(client, hwnd, false));
            }
            // Needed even after Activate, which does nothing when no document follows and is not
            // called when an inactive one closes.
            RefreshWindowList(client);
            SyncSystemMenu(client);
        }
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

BOOL TranslateMDISysAccel(HWND client, const MSG* msg) {
    if (msg == nullptr || msg->message != WM_KEYDOWN || !(GetKeyState(VK_CONTROL) & 0x8000)) {
        return FALSE;
    }
    HWND active = reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
    if (active == nullptr) {
        return FALSE;
    }
    if (msg->wParam == VK_F4) {
        // Posted to the document, not sent, so its window procedure handles the close later, after
        // this key message is done with.
        PostMessage(active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    // Function key codes are consecutive, so this is F6. The command comes back through
    // DefMDIChildProc, which sends WM_MDINEXT to the client.
    if (msg->wParam == VK_F1 + 5) {
        PostMessage(active, WM_SYSCOMMAND, SC_NEXTWINDOW, 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace plat
