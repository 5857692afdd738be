/*
 * Implements the Win32-style window calls over one in-process table of windows and classes,
 * reached through State(). Find turns a handle into its WindowData record; the public calls change
 * that record, mirror the change to the window's surface and tell the window procedure through
 * SendMessage. A procedure may destroy windows while it handles a message, so a record pointer has
 * to be looked up again after a send. Rectangles are held in the parent's client coordinates, and
 * a parent's child list runs from the top of the z-order to the bottom.
 */
#include "platform/window/window.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/window/input.h"
#include "platform/window/menu_system.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

// One slot per thread, so an error set on one thread does not show up on another.
thread_local DWORD last_error = 0;
// Null means no hook, which RunCreationMessages checks. There is a single slot, so SetCreateHook
// replaces the previous hook.
CreateHook create_hook = nullptr;

// Makes the case-blind key of the class map: "Button" and "BUTTON" both become "button". A null
// name gives an empty string.
std::string Lower(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out) {
        // The cast to unsigned char matters: tolower is undefined for negative values other than
        // EOF, and a plain char above 0x7F may be negative.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Builds the root of the window tree and its class by hand. It works on the state it is given and
// must not call State() or Find, because the static inside State() is still being initialized
// while this runs.
void InitDesktop(WindowSystem& s) {
    SetGuiThread(GetCurrentThreadId());
    auto cls = std::make_unique<ClassData>();
    cls->name = "#32769";
    cls->wc.lpfnWndProc = DefWindowProc;
    // Stays valid after the move into the map below: the unique_ptr moves, while the ClassData and
    // its string stay where they are on the heap.
    cls->wc.lpszClassName = cls->name.c_str();
    auto d = std::make_unique<WindowData>();
    d->hwnd = reinterpret_cast<HWND>(s.next_handle++);
    d->cls = cls.get();
    d->proc = DefWindowProc;
    d->style = WS_VISIBLE | WS_CLIPCHILDREN;
    int cx = 1024, cy = 768;
    RealScreenSize(&cx, &cy);
    d->rect = RECT{0, 0, cx, cy};
    s.desktop = d->hwnd;
    s.classes[Lower(cls->name.c_str())] = std::move(cls);
    s.windows[reinterpret_cast<uintptr_t>(d->hwnd)] = std::move(d);
}

} // namespace

// Starts up in two stages on first use. The desktop is made inside the static initializer; the
// built-in classes follow after it, because registering a class needs a finished state.
WindowSystem& State() {
    static WindowSystem* state = [] {
        auto* s = new WindowSystem;
        EnsureApplication();
        InitDesktop(*s);
        return s;
    }();
    static bool classes_registered = false;
    if (!classes_registered) {
        // Set before the registrations, since RegisterClass calls State() again and would
        // otherwise start them over without end.
        classes_registered = true;
        RegisterSystemClasses();
        RegisterScrollBarClass();
        RegisterControlClasses();
    }
    return *state;
}

namespace {
// The window found last: painting and invalidation ask for the same window
// many times in a row. Handles are never reused, so the entry stays right
// until that window is destroyed.
HWND last_found = nullptr;
// Borrowed from the window map. FreeWindow must clear this pair before it erases the record, or
// Find would hand out a dangling pointer.
WindowData* last_found_data = nullptr;
} // namespace

// Returns null for a null or unknown handle and leaves the last error alone. The result stays
// valid when other windows are added, because the map holds the records by unique_ptr; it ends
// with FreeWindow.
WindowData* Find(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    if (hwnd == last_found) {
        return last_found_data;
    }
    auto& windows = State().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == windows.end()) {
        return nullptr;
    }
    last_found = hwnd;
    last_found_data = it->second.get();
    return last_found_data;
}

// Find for the public calls: a bad handle also sets ERROR_INVALID_WINDOW_HANDLE.
WindowData* FindOrFail(HWND hwnd) {
    WindowData* w = Find(hwnd);
    if (w == nullptr) {
        last_error = ERROR_INVALID_WINDOW_HANDLE;
    }
    return w;
}

// Goes by the parent link and not by WS_CHILD, so a window that SetParent moves to the desktop
// counts as top-level with its style unchanged.
bool IsTopLevel(const WindowData& w) {
    return w.parent == State().desktop;
}

// Computes the space between the window rectangle and the client area on each side. A thick frame
// with client edge, caption and vertical scroll bar gives 4 + 2 = 6 left and bottom, 6 + 19 = 25
// on top and 6 + 17 = 23 on the right.
Margins MarginsOf(const WindowData& w) {
    Margins m;
    if (w.hwnd == State().desktop) {
        return m;
    }
    int fx = 0, fy = 0;
    // The frame kinds exclude each other and the widest is tried first, so a thick frame that also
    // has the WS_BORDER bit is counted once.
    if (w.style & WS_THICKFRAME) {
        fx = GetSystemMetrics(SM_CXFRAME);
        fy = GetSystemMetrics(SM_CYFRAME);
    } else if ((w.style & WS_DLGFRAME) || (w.ex_style & WS_EX_DLGMODALFRAME)) {
        fx = GetSystemMetrics(SM_CXDLGFRAME);
        fy = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (w.style & WS_BORDER) {
        fx = GetSystemMetrics(SM_CXBORDER);
        fy = GetSystemMetrics(SM_CYBORDER);
    }
    if (w.ex_style & WS_EX_CLIENTEDGE) {
        fx += GetSystemMetrics(SM_CXEDGE);
        fy += GetSystemMetrics(SM_CYEDGE);
    }
    m = Margins{fx, fy, fx, fy};
    // Both bits must be present; a plain & would give a caption to a window that has just a border
    // or a dialog frame.
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        m.top += GetSystemMetrics((w.ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    }
    if (w.menu != nullptr && IsTopLevel(w)) {
        m.top += GetSystemMetrics(SM_CYMENU);
    }
    if (w.style & WS_VSCROLL) {
        m.right += GetSystemMetrics(SM_CXVSCROLL);
    }
    if (w.style & WS_HSCROLL) {
        m.bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
    return m;
}

// Returns the button's rectangle relative to the window's top-left corner, or an empty one when
// the style has no such button. With a thick frame, a normal caption and a width of 200, the close
// button spans x 179 to 194 and y 6 to 21.
RECT CaptionButtonRect(const WindowData& w, int hit) {
    RECT none{0, 0, 0, 0};
    if ((w.style & WS_CAPTION) != WS_CAPTION || !(w.style & WS_SYSMENU)) {
        return none;
    }
    Margins m = MarginsOf(w);
    int frame = m.left;
    // MarginsOf has added the client edge to the left margin; taking it off leaves the outer
    // frame, where the caption starts.
    if (w.ex_style & WS_EX_CLIENTEDGE) {
        frame -= GetSystemMetrics(SM_CXEDGE);
    }
    int h = GetSystemMetrics((w.ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    int size = std::max(h - 4, 1);
    int width = w.rect.right - w.rect.left;
    int top = frame + (h - size) / 2;
    if (hit == HTSYSMENU) {
        return RECT{frame + 2, top, frame + 2 + size, top + size};
    }
    // From the right: close, then maximize and minimize when the style has them.
    int right = width - frame - 2;
    // Walks leftward, and a missing button takes no room. In the example above maximize spans 162
    // to 177 and minimize 147 to 162; without a maximize box, minimize moves to 162 to 177.
    for (int code : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
        bool present = code == HTCLOSE || (code == HTMAXBUTTON && (w.style & WS_MAXIMIZEBOX)) ||
                       (code == HTMINBUTTON && (w.style & WS_MINIMIZEBOX));
        if (!present) {
            continue;
        }
        RECT r{right - size, top, right, top + size};
        if (code == hit) {
            return r;
        }
        right -= size + (code == HTCLOSE ? 2 : 0);
    }
    return none;
}

// A window smaller than its margins gets an empty client area, not an inverted one: with 4-pixel
// frames and a width of 6, left is 4 and right is raised from 2 to 4.
RECT ClientRectInParent(const WindowData& w) {
    Margins m = MarginsOf(w);
    RECT r{w.rect.left + m.left, w.rect.top + m.top, w.rect.right - m.right, w.rect.bottom - m.bottom};
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Adds up the client offsets from the window to the desktop by recursion, since each rectangle is
// relative to the client area of its parent.
POINT ClientOriginOnScreen(const WindowData& w) {
    if (w.hwnd == State().desktop) {
        return POINT{0, 0};
    }
    RECT c = ClientRectInParent(w);
    POINT origin{c.left, c.top};
    if (const WindowData* p = Find(w.parent)) {
        POINT po = ClientOriginOnScreen(*p);
        origin.x += po.x;
        origin.y += po.y;
    }
    return origin;
}

// Copies the handles, so a caller such as DestroyWindow can remove windows while it walks the
// list. The order is that of the map, not the z-order.
std::vector<HWND> AllWindows() {
    std::vector<HWND> out;
    for (auto& [key, w] : State().windows) {
        if (w->hwnd != State().desktop) {
            out.push_back(w->hwnd);
        }
    }
    return out;
}

// True if the window and its ancestors below the desktop are both visible and enabled; one hidden
// ancestor is enough for false.
bool IsEnabledChain(const WindowData& w) {
    const WindowData* cur = &w;
    while (cur != nullptr && cur->hwnd != State().desktop) {
        if ((cur->style & WS_DISABLED) || !(cur->style & WS_VISIBLE)) {
            return false;
        }
        cur = Find(cur->parent);
    }
    return true;
}

// Climbs to the ancestor directly below the desktop. The desktop yields itself, and an unknown
// handle yields null.
HWND RootOf(HWND hwnd) {
    WindowData* w = Find(hwnd);
    while (w != nullptr && !IsTopLevel(*w) && w->hwnd != State().desktop) {
        w = Find(w->parent);
    }
    return w ? w->hwnd : nullptr;
}

void SetCreateHook(CreateHook hook) {
    create_hook = hook;
}

DWORD& LastError() {
    return last_error;
}

namespace {

// Accepts a class name or an atom passed as a small integer in the pointer. Atoms are found by a
// walk through the classes, because the map is keyed by name.
ClassData* FindClass(const char* name) {
    auto& classes = State().classes;
    if (name != nullptr && IS_INTRESOURCE(name)) {
        auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [key, c] : classes) {
            if (c->atom == atom) {
                return c.get();
            }
        }
        return nullptr;
    }
    auto it = classes.find(Lower(name));
    return it == classes.end() ? nullptr : it->second.get();
}

// Takes the window out of its parent's list but leaves w.parent as it was, so the caller must set
// the new parent or free the window.
void Unlink(WindowData& w) {
    if (WindowData* p = Find(w.parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w.hwnd), c.end());
    }
}

// Places the window's default position and size inside its parent's client
// area (the screen for top-level windows), cascading new windows.
void DefaultPlacement(WindowData& w, int& x, int& y, int& cx, int& cy) {
    const WindowData* p = Find(w.parent);
    RECT pc = p ? ClientRectInParent(*p) : RECT{};
    int pw = Width(pc), ph = Height(pc);
    if (x == CW_USEDEFAULT) {
        // Eight steps, then over again: new windows land at 0, 26, 52 and so on up to 182, then
        // back at 0. The y that the caller passed is replaced as well.
        int step = 26 * (State().default_cascade++ % 8);
        x = step;
        y = step;
    }
    if (cx == CW_USEDEFAULT) {
        // Three quarters of the parent's client area with a lower bound: a 1024 x 768 screen gives
        // 768 x 576.
        cx = std::max(pw * 3 / 4, 100);
        cy = std::max(ph * 3 / 4, 80);
    }
}

// Sends WM_DESTROY to the parent before its children, so a parent's handler can still use its
// child windows.
void SendDestroyTree(HWND hwnd) {
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    WindowData* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    // A copy, because a handler may change the child list during the walk.
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        SendDestroyTree(c);
    }
}

// Removes every trace of the window and then its record. The helpers run first because they still
// need the handle or the record; after the erase, w is dangling.
void FreeWindow(HWND hwnd) {
    WindowData* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    OnCaretWindowGone(hwnd);
    OnWindowPixelsGone(hwnd);
    ForgetWindowMessages(hwnd);
    ForgetWindowHotKeys(hwnd);
    DestroySurface(*w);
    Unlink(*w);
    if (w->cls) {
        w->cls->window_count--;
    }
    // Checked directly before the erase, because the Find at the top of this function has put the
    // window into the cache again.
    if (hwnd == last_found) {
        last_found = nullptr;
        last_found_data = nullptr;
    }
    State().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

// Works from the leaves up: a window gets WM_NCDESTROY and is freed after its children, so a
// child's parent record still exists when the child is unlinked from it.
void SendNcDestroyTree(HWND hwnd) {
    WindowData* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        SendNcDestroyTree(c);
    }
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    // Looked up again because the handler may have removed the window. The exchange clears the
    // field before the menu is destroyed, so the record does not keep a dead handle.
    if (WindowData* gone = Find(hwnd); gone != nullptr && gone->menu != nullptr) {
        DropMenuBar(hwnd);
        DestroyMenu(std::exchange(gone->menu, nullptr));
    }
    FreeWindow(hwnd);
}

// Flags the whole tree before the first message goes out. A handler that calls DestroyWindow on
// one of these windows then gets TRUE at once and no second teardown begins.
void MarkDestroying(WindowData& w) {
    w.destroying = true;
    for (HWND c : w.children) {
        if (WindowData* cw = Find(c)) {
            MarkDestroying(*cw);
        }
    }
}

// A child's rectangle does not change when its parent moves, but its place on the screen does, so
// the surfaces further down need an update too.
void SyncTreeGeometry(const WindowData& w) {
    SyncSurfaceGeometry(w);
    for (HWND c : w.children) {
        if (const WindowData* cw = Find(c)) {
            SyncTreeGeometry(*cw);
        }
    }
}

// Moves the window to r (parent client coordinates) and tells it:
// WM_WINDOWPOSCHANGED, whose default answer sends WM_MOVE and WM_SIZE.
void ApplyRect(WindowData& w, const RECT& r, UINT flags) {
    bool moved = r.left != w.rect.left || r.top != w.rect.top;
    bool sized = Width(r) != Width(w.rect) || Height(r) != Height(w.rect);
    // With an unchanged rectangle the window hears nothing, unless SWP_FRAMECHANGED asks for the
    // message anyway, as SetShowState does.
    if (!moved && !sized && !(flags & SWP_FRAMECHANGED)) {
        return;
    }
    w.rect = r;
    HWND hwnd = w.hwnd;
    SyncTreeGeometry(w);
    if (sized && !(flags & SWP_NOREDRAW)) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    WINDOWPOS pos{hwnd, nullptr, r.left, r.top, Width(r), Height(r), flags};
    // Adds what really happened to the caller's flags, so a handler can rely on SWP_NOMOVE and
    // SWP_NOSIZE even when a move or resize to the same values was requested.
    if (!moved) {
        pos.flags |= SWP_NOMOVE;
    }
    if (!sized) {
        pos.flags |= SWP_NOSIZE;
    }
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// Makes the client area cover the parent's client area and pushes frame and caption outside it.
// For a thick-framed window with a caption in an 800 x 600 parent this is {-4, -23, 804, 604},
// whose client area is 0, 0 to 800, 600.
RECT MaximizedRect(const WindowData& w) {
    const WindowData* p = Find(w.parent);
    RECT pc = p ? ClientRectInParent(*p) : RECT{};
    Margins m = MarginsOf(w);
    return RECT{-m.left, -m.top, Width(pc) + m.right, Height(pc) + m.bottom};
}

// Leaves room for the frame and caption alone, at the lower left of the parent. A thick frame with
// a caption is 23 + 4 = 27 high, so in a 600-pixel parent it spans y 573 to 600.
RECT MinimizedRect(const WindowData& w) {
    const WindowData* p = Find(w.parent);
    RECT pc = p ? ClientRectInParent(*p) : RECT{};
    Margins m = MarginsOf(w);
    int h = m.top + m.bottom;
    return RECT{0, Height(pc) - h, 160, Height(pc)};
}

void SetShowState(WindowData& w, ShowState state) {
    if (w.show_state == state) {
        return;
    }
    // Saved only when leaving the normal state; going from maximized to minimized must not
    // overwrite the restore position with the maximized rectangle.
    if (w.show_state == ShowState::kNormal) {
        w.normal_rect = w.rect;
    }
    w.show_state = state;
    // The style bits repeat show_state, so both are cleared before the matching one is set.
    w.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    RECT r = w.normal_rect;
    if (state == ShowState::kMaximized) {
        w.style |= WS_MAXIMIZE;
        r = MaximizedRect(w);
    } else if (state == ShowState::kMinimized) {
        w.style |= WS_MINIMIZE;
        r = MinimizedRect(w);
    }
    ApplyRect(w, r, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Covers the visible descendants as well; a hidden child is skipped along with everything below
// it.
void InvalidateTree(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    if (const WindowData* w = Find(hwnd)) {
        for (HWND c : w->children) {
            const WindowData* cw = Find(c);
            if (cw && (cw->style & WS_VISIBLE)) {
                InvalidateTree(c);
            }
        }
    }
}

// Changes one window's own visible bit and does nothing if it already matches, so WM_SHOWWINDOW is
// sent just for real changes.
void MakeVisible(WindowData& w, bool show) {
    bool was = (w.style & WS_VISIBLE) != 0;
    if (was == show) {
        return;
    }
    HWND hwnd = w.hwnd;
    SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // The handler of WM_SHOWWINDOW may have destroyed the window, so w must not be used from here
    // on.
    WindowData* cur = Find(hwnd);
    if (cur == nullptr) {
        return;
    }
    if (show) {
        cur->style |= WS_VISIBLE;
        SyncSurfaceVisible(*cur);
        InvalidateTree(hwnd);
        return;
    }
    cur->style &= ~WS_VISIBLE;
    SyncSurfaceVisible(*cur);
    OnWindowDisabled(hwnd); // a hidden window keeps neither focus nor capture
}

// Restacks the window among its siblings, where the front of the list is the top. It is removed
// first and then put directly below after, or at the bottom if after is not a sibling.
void RaiseInParent(WindowData& w, HWND after) {
    WindowData* p = Find(w.parent);
    if (p == nullptr) {
        return;
    }
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w.hwnd), c.end());
    if (after == HWND_TOP) {
        c.insert(c.begin(), w.hwnd);
    } else if (after == HWND_BOTTOM) {
        c.push_back(w.hwnd);
    } else {
        auto it = std::find(c.begin(), c.end(), after);
        c.insert(it == c.end() ? c.end() : it + 1, w.hwnd);
    }
    SyncSurfaceVisible(w);
}

// Tears down a half-created window unless a handler has already done so. It returns false in both
// cases, so callers can return its result directly.
bool CreateFailed(HWND hwnd) {
    if (IsWindow(hwnd)) {
        DestroyWindow(hwnd);
    }
    return false;
}

// Runs the hook, WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE in that order. It returns false if
// the window refused or did not survive, and hwnd must then not be used.
bool RunCreationMessages(HWND hwnd, CREATESTRUCT& cs) {
    if (create_hook) {
        create_hook(hwnd, &cs);
    }
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        return CreateFailed(hwnd);
    }
    // The IsWindow test comes first because WM_NCCREATE may have destroyed the window while still
    // answering nonzero.
    if (!IsWindow(hwnd) || SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        return CreateFailed(hwnd);
    }
    WindowData* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    RECT c = ClientRectInParent(*w);
    WPARAM type = w->show_state == ShowState::kMaximized   ? SIZE_MAXIMIZED
                  : w->show_state == ShowState::kMinimized ? SIZE_MINIMIZED
                                                           : SIZE_RESTORED;
    SendMessage(hwnd, WM_SIZE, type, MakePointLParam(Width(c), Height(c)));
    SendMessage(hwnd, WM_MOVE, 0, MakePointLParam(c.left, c.top));
    return IsWindow(hwnd);
}

// Enters a record in the map and in the parent's child list, without sending messages. The caller
// guarantees that parent exists, since its record is used without a check.
WindowData* NewWindow(ClassData* cls, DWORD ex_style, const char* name, DWORD style, HWND parent,
                      HWND owner) {
    WindowSystem& s = State();
    auto d = std::make_unique<WindowData>();
    d->hwnd = reinterpret_cast<HWND>(s.next_handle++);
    d->cls = cls;
    d->proc = cls->wc.lpfnWndProc;
    d->style = style;
    d->ex_style = ex_style;
    d->parent = parent;
    d->owner = owner;
    d->text = name ? name : "";
    cls->window_count++;
    // Taken before the move below empties d; the record itself stays at the same address.
    WindowData* w = d.get();
    s.windows[reinterpret_cast<uintptr_t>(w->hwnd)] = std::move(d);
    WindowData* p = Find(parent);
    if (parent == s.desktop) {
        p->children.insert(p->children.begin(), w->hwnd); // new top-level windows come to the top
    } else {
        p->children.push_back(w->hwnd); // children stack in creation order
    }
    return w;
}

} // namespace
} // namespace detail

using namespace detail;

DWORD GetLastError() {
    return LastError();
}
void SetLastError(DWORD code) {
    LastError() = code;
}

// Returns the new atom, or 0 with the last error set. Names that differ only in case are the same
// class, and an atom in place of a name is refused.
ATOM RegisterClass(const WNDCLASS* wc) {
    WindowSystem& s = State();
    if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) ||
        wc->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key = Lower(wc->lpszClassName);
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_unique<ClassData>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // Points to the class's own copy of the name, so the caller's string may go away after the
    // call.
    c->wc.lpszClassName = c->name.c_str();
    c->atom = s.next_atom++;
    ATOM atom = c->atom;
    s.classes[key] = std::move(c);
    return atom;
}

BOOL UnregisterClass(const char* name, HINSTANCE) {
    ClassData* c = FindClass(name);
    if (c == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    if (c->window_count > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Erases by the stored name, because the argument may have been an atom. The count checked
    // above protects windows that still hold a pointer to this class.
    State().classes.erase(Lower(c->name.c_str()));
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* name, WNDCLASS* out) {
    ClassData* c = FindClass(name);
    if (c == nullptr || out == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    *out = c->wc;
    return TRUE;
}

// Cuts the name to size - 1 characters and returns the copied length without the terminator:
// "Button" with a size of 4 gives "But" and 3.
int GetClassName(HWND hwnd, char* out, int size) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || out == nullptr || size <= 0) {
        return 0;
    }
    int n = std::min<int>(static_cast<int>(w->cls->name.size()), size - 1);
    std::memcpy(out, w->cls->name.data(), static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

// Creates the record hidden and in normal state, then applies the minimized or maximized state,
// sends the creation messages and shows the window last. Null means failure, including a window
// that its own handlers destroyed along the way.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, int x,
                    int y, int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    WindowSystem& s = State();
    ClassData* cls = FindClass(class_name);
    if (cls == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    HWND owner = nullptr;
    if (style & WS_CHILD) {
        if (Find(parent) == nullptr) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
    } else {
        if (parent != nullptr && Find(parent) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // For a window without WS_CHILD the parent argument names an owner. It is raised to its
        // root window, and the tree parent becomes the desktop.
        owner = parent ? RootOf(parent) : nullptr;
        parent = s.desktop;
        if (!(style & WS_POPUP)) {
            style |= WS_CAPTION | WS_CLIPSIBLINGS;
        }
    }
    // Keeps the requested bits, which are then removed from the style. Otherwise MakeVisible and
    // SetShowState would find their state already set and skip their work.
    DWORD initial = style;
    style &= ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    WindowData* w = NewWindow(cls, ex_style, window_name, style, parent, owner);
    // The menu argument has two uses: a child window's numeric id, or the menu of other windows.
    if (style & WS_CHILD) {
        w->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (IsMenu(menu)) {
        w->menu = menu;
    }
    DefaultPlacement(*w, x, y, cx, cy);
    w->rect = RECT{x, y, x + cx, y + cy};
    w->normal_rect = w->rect;
    CreateSurface(*w);
    HWND hwnd = w->hwnd;
    if (initial & (WS_MAXIMIZE | WS_MINIMIZE)) {
        SetShowState(*w, (initial & WS_MAXIMIZE) ? ShowState::kMaximized : ShowState::kMinimized);
    }
    // Holds the resolved position and size, not CW_USEDEFAULT, and the style as requested with its
    // show bits. It lives on the stack, so a handler may use the pointer just during the message.
    CREATESTRUCT cs{param,      instance, menu, (style & WS_CHILD) ? parent : owner, cy,
                    cx,         y,        x,    static_cast<LONG>(initial),          window_name,
                    class_name, ex_style};
    if (!RunCreationMessages(hwnd, cs)) {
        return nullptr;
    }
    if (initial & WS_VISIBLE) {
        ShowWindow(hwnd, (initial & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Destroys the windows it owns first, then hides the tree, sends WM_DESTROY from the top down and
// WM_NCDESTROY from the bottom up. It fails for an unknown handle and for the desktop.
BOOL DestroyWindow(HWND hwnd) {
    WindowSystem& s = State();
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || hwnd == s.desktop) {
        return FALSE;
    }
    // A call from inside the window's own teardown messages ends here and reports success.
    if (w->destroying) {
        return TRUE;
    }
    // Owned windows are siblings on the desktop and not children, so the tree walk below would
    // miss them. Each handle is looked up again, since an earlier round may have removed it.
    for (HWND other : AllWindows()) {
        WindowData* o = Find(other);
        if (o && o->owner == hwnd && !o->destroying) {
            DestroyWindow(other);
        }
    }
    w = Find(hwnd);
    if (w == nullptr) {
        return TRUE;
    }
    MarkDestroying(*w);
    if (w->style & WS_VISIBLE) {
        w->style &= ~WS_VISIBLE;
        SyncSurfaceVisible(*w);
    }
    OnWindowGone(hwnd);
    SendDestroyTree(hwnd);
    SendNcDestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return Find(hwnd) != nullptr ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    return State().desktop;
}

// Returns the owner for a window without WS_CHILD; GetAncestor with GA_PARENT gives the tree
// parent instead.
HWND GetParent(HWND hwnd) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (w->style & WS_CHILD) {
        return w->parent;
    }
    return w->owner;
}

// Moves the window to the top of the new parent's children and returns the old parent. A null
// new_parent means the desktop, and the style bits stay as they are.
HWND SetParent(HWND child, HWND new_parent) {
    WindowData* w = FindOrFail(child);
    if (w == nullptr) {
        return nullptr;
    }
    if (new_parent == nullptr) {
        new_parent = State().desktop;
    }
    WindowData* p = FindOrFail(new_parent);
    // Refuses the window itself and its own descendants, which would turn the tree into a loop.
    if (p == nullptr || IsChild(child, new_parent) || child == new_parent) {
        return nullptr;
    }
    HWND old = w->parent;
    // Must come before the new parent is stored, because Unlink finds the list to edit through
    // w.parent.
    Unlink(*w);
    w->parent = new_parent;
    p->children.insert(p->children.begin(), child);
    // The surface is made anew, because it was created for the old parent.
    DestroySurface(*w);
    CreateSurface(*w);
    SyncTreeGeometry(*w);
    SyncSurfaceVisible(*w);
    return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (relation == GW_CHILD) {
        return w->children.empty() ? nullptr : w->children.front();
    }
    if (relation == GW_OWNER) {
        return w->owner;
    }
    WindowData* p = Find(w->parent);
    if (p == nullptr) {
        return nullptr;
    }
    const auto& c = p->children;
    // hwnd is normally in this list, so first and last exist; next and previous return null at the
    // ends.
    auto it = std::find(c.begin(), c.end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return c.front();
    case GW_HWNDLAST:
        return c.back();
    case GW_HWNDNEXT:
        return (it == c.end() || it + 1 == c.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == c.begin() || it == c.end()) ? nullptr : *(it - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || hwnd == State().desktop) {
        return nullptr;
    }
    if (flags == GA_PARENT) {
        return w->parent;
    }
    HWND root = RootOf(hwnd);
    if (flags == GA_ROOTOWNER) {
        // An owner may have an owner itself, so the walk goes on until a window without one is
        // reached.
        while (WindowData* r = Find(root)) {
            if (r->owner == nullptr) {
                break;
            }
            root = r->owner;
        }
    }
    return root;
}

HWND GetTopWindow(HWND hwnd) {
    return GetWindow(hwnd ? hwnd : State().desktop, GW_CHILD);
}

// Follows parent links only through WS_CHILD windows, so an owned popup is not a child of its
// owner, and a window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
    WindowData* w = Find(hwnd);
    while (w != nullptr && (w->style & WS_CHILD)) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = Find(w->parent);
    }
    return FALSE;
}

int GetDlgCtrlID(HWND hwnd) {
    WindowData* w = FindOrFail(hwnd);
    return (w && (w->style & WS_CHILD)) ? static_cast<int>(w->id) : 0;
}

// Searches the direct children from the top of the z-order down and returns the first match when
// an id occurs twice.
HWND GetDlgItem(HWND parent, int id) {
    WindowData* p = FindOrFail(parent);
    if (p == nullptr) {
        return nullptr;
    }
    for (HWND c : p->children) {
        if (GetDlgCtrlID(c) == id) {
            return c;
        }
    }
    return nullptr;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        // The cast to LONG sign-extends: a WS_POPUP style comes back as a negative number on a
        // 64-bit system.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->ex_style);
    case GWL_ID:
        return w->id;
    case GWL_USERDATA:
        return w->user_data;
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// Returns the previous value. 0 can mean a failure or a previous value of 0, and the last error is
// not cleared on success.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return 0;
    }
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        // A style change can alter the margins, which moves the client area and with it the
        // children.
        SyncTreeGeometry(*w);
        SyncSurfaceVisible(*w);
        SyncSurfaceEnabled(*w);
        break;
    case GWL_EXSTYLE:
        w->ex_style = static_cast<DWORD>(value);
        SyncTreeGeometry(*w);
        break;
    case GWL_ID:
        w->id = value;
        break;
    case GWL_USERDATA:
        w->user_data = value;
        break;
    case GWL_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return old;
}

// Keeps the low 32 bits, so use GetWindowLongPtr for pointers such as GWL_WNDPROC on a 64-bit
// system.
LONG GetWindowLong(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

// The text calls go through messages, so a window procedure can keep its text in its own way.
BOOL SetWindowText(HWND hwnd, const char* text) {
    if (FindOrFail(hwnd) == nullptr) {
        return FALSE;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* out, int size) {
    if (FindOrFail(hwnd) == nullptr || out == nullptr || size <= 0) {
        return 0;
    }
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
}

int GetWindowTextLength(HWND hwnd) {
    if (FindOrFail(hwnd) == nullptr) {
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

std::string GetWindowTextString(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    // One byte more than the reported length, for the terminator; the later resize cuts the string
    // to what was really copied.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    int got = GetWindowText(hwnd, out.data(), n + 1);
    out.resize(static_cast<size_t>(std::max(got, 0)));
    return out;
}

// Returns whether the window's own visible bit was set before the call, not whether the call
// worked. SW_SHOW and SW_SHOWNA take the default branch and keep the current minimized or
// maximized state.
BOOL ShowWindow(HWND hwnd, int command) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        MakeVisible(*w, false);
        return was;
    }
    switch (command) {
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
        SetShowState(*w, ShowState::kNormal);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SetShowState(*w, ShowState::kMinimized);
        break;
    case SW_SHOWMAXIMIZED:
        SetShowState(*w, ShowState::kMaximized);
        break;
    default:
        break;
    }
    // The state change has sent messages, so the window may be gone.
    if ((w = Find(hwnd)) == nullptr) {
        return was;
    }
    MakeVisible(*w, true);
    bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_MINIMIZE &&
                     command != SW_SHOWMINNOACTIVE;
    if ((w = Find(hwnd)) != nullptr && activates && IsTopLevel(*w)) {
        ActivateWindow(hwnd, WA_ACTIVE);
    }
    return was;
}

// True only if the walk reaches the desktop with the visible bit set all the way up.
BOOL IsWindowVisible(HWND hwnd) {
    WindowData* w = Find(hwnd);
    while (w != nullptr && w->hwnd != State().desktop) {
        if (!(w->style & WS_VISIBLE)) {
            return FALSE;
        }
        w = Find(w->parent);
    }
    return w != nullptr ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    WindowData* w = Find(hwnd);
    return (w && w->show_state == ShowState::kMinimized) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    WindowData* w = Find(hwnd);
    return (w && w->show_state == ShowState::kMaximized) ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || out == nullptr) {
        return FALSE;
    }
    out->flags = 0;
    out->showCmd = w->show_state == ShowState::kMinimized   ? SW_SHOWMINIMIZED
                   : w->show_state == ShowState::kMaximized ? SW_SHOWMAXIMIZED
                                                            : SW_SHOWNORMAL;
    // In normal state the live rectangle counts, because normal_rect is refreshed just when that
    // state is left.
    out->rcNormalPosition = w->show_state == ShowState::kNormal ? w->rect : w->normal_rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || placement == nullptr) {
        return FALSE;
    }
    // For a minimized or maximized window the rectangle is only stored here and takes effect on
    // restore.
    w->normal_rect = placement->rcNormalPosition;
    if (w->show_state == ShowState::kNormal) {
        ApplyRect(*w, placement->rcNormalPosition, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (Find(hwnd) == nullptr) {
        return TRUE;
    }
    int cmd = static_cast<int>(placement->showCmd);
    if (cmd == SW_HIDE) {
        ShowWindow(hwnd, SW_HIDE);
    } else if (IsWindowVisible(hwnd) || cmd != SW_SHOWNORMAL) {
        ShowWindow(hwnd, cmd);
    }
    return TRUE;
}

// Works in the order restack, move and size, show or hide, activate. ApplyRect and MakeVisible
// send messages, so the record is looked up again after each of them.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || hwnd == State().desktop) {
        return FALSE;
    }
    if (!(flags & SWP_NOZORDER)) {
        RaiseInParent(*w, insert_after);
    }
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        // Moves all four edges and so keeps the size: a window from 10 to 110 sent to x = 50
        // becomes 50 to 150. The size step below builds on the moved corner.
        OffsetRect(&r, x - r.left, y - r.top);
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(cx, 0);
        r.bottom = r.top + std::max(cy, 0);
    }
    ApplyRect(*w, r, flags);
    if ((w = Find(hwnd)) == nullptr) {
        return TRUE;
    }
    if (flags & SWP_SHOWWINDOW) {
        MakeVisible(*w, true);
    } else if (flags & SWP_HIDEWINDOW) {
        MakeVisible(*w, false);
    }
    // Activation needs both a z-order change and the absence of SWP_NOACTIVATE, so MoveWindow does
    // not activate.
    if ((w = Find(hwnd)) && IsTopLevel(*w) && !(flags & (SWP_NOACTIVATE | SWP_NOZORDER)) &&
        (w->style & WS_VISIBLE)) {
        ActivateWindow(hwnd, WA_ACTIVE);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || out == nullptr) {
        return FALSE;
    }
    *out = w->rect;
    if (const WindowData* p = Find(w->parent)) {
        POINT o = ClientOriginOnScreen(*p);
        OffsetRect(out, o.x, o.y);
    }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || out == nullptr) {
        return FALSE;
    }
    RECT c = ClientRectInParent(*w);
    *out = RECT{0, 0, Width(c), Height(c)};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || pt == nullptr) {
        return FALSE;
    }
    POINT o = ClientOriginOnScreen(*w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || pt == nullptr) {
        return FALSE;
    }
    POINT o = ClientOriginOnScreen(*w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

// A null handle stands for the screen. The same shift is applied to all points and is returned
// with dx in the low word and dy in the high word; an unknown handle returns 0 and leaves the
// points alone.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT of{0, 0}, ot{0, 0};
    if (from != nullptr) {
        WindowData* w = FindOrFail(from);
        if (w == nullptr) {
            return 0;
        }
        of = ClientOriginOnScreen(*w);
    }
    if (to != nullptr) {
        WindowData* w = FindOrFail(to);
        if (w == nullptr) {
            return 0;
        }
        ot = ClientOriginOnScreen(*w);
    }
    int dx = of.x - ot.x, dy = of.y - ot.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

namespace {

// Finds the deepest window under a screen point that already lies in w. Siblings are tried from
// the top down; hidden and disabled children are passed over, so the point falls to what lies
// beneath them.
HWND ChildFromPoint(const WindowData& w, POINT screen) {
    POINT o = ClientOriginOnScreen(w);
    POINT local{screen.x - o.x, screen.y - o.y};
    RECT client = ClientRectInParent(w);
    RECT c{0, 0, client.right - client.left, client.bottom - client.top};
    if (!PtInRect(&c, local)) {
        return w.hwnd; // in the non-client area
    }
    for (HWND c : w.children) {
        const WindowData* cw = Find(c);
        if (cw && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED) && PtInRect(&cw->rect, local)) {
            return ChildFromPoint(*cw, screen);
        }
    }
    return w.hwnd;
}

} // namespace

// Top-level rectangles compare directly with screen coordinates, because the desktop starts at 0,
// 0 and has no margins.
HWND WindowFromPoint(POINT screen_point) {
    WindowData* desktop = Find(State().desktop);
    for (HWND top : desktop->children) {
        const WindowData* w = Find(top);
        if (w && (w->style & WS_VISIBLE) && PtInRect(&w->rect, screen_point)) {
            return ChildFromPoint(*w, screen_point);
        }
    }
    return nullptr;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL has_menu, DWORD ex_style) {
    if (rect == nullptr) {
        return FALSE;
    }
    // A stand-alone record that is not in the window map; it lets MarginsOf compute the frame from
    // styles alone.
    WindowData probe;
    probe.style = style;
    probe.ex_style = ex_style;
    Margins m = MarginsOf(probe);
    rect->left -= m.left;
    rect->top -= m.top + (has_menu ? GetSystemMetrics(SM_CYMENU) + 4 : 0);
    rect->right += m.right;
    rect->bottom += m.bottom;
    return TRUE;
}

// Returns whether the window was disabled before the call. Without a real change it returns early
// and sends no WM_ENABLE.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if ((enable != 0) == !was_disabled) {
        return was_disabled;
    }
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // May run handlers that destroy the window, which is why the record is looked up again
        // below.
        OnWindowDisabled(hwnd);
    }
    if ((w = Find(hwnd)) != nullptr) {
        SyncSurfaceEnabled(*w);
    }
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled;
}

// Applies to child windows; for a top-level one it does nothing. The flag is stored on the child,
// but the enabled state is synced on the surface of its top-level window.
void SetInputWhileDisabled(HWND hwnd, bool on) {
    WindowData* w = Find(hwnd);
    if (w == nullptr || IsTopLevel(*w)) {
        return;
    }
    w->input_while_disabled = on;
    WindowData* top = w;
    while (top != nullptr && !IsTopLevel(*top)) {
        top = Find(top->parent);
    }
    if (top != nullptr) {
        SyncSurfaceEnabled(*top);
    }
}

BOOL IsWindowEnabled(HWND hwnd) {
    WindowData* w = Find(hwnd);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

void StartWindowSystem() {
    (void)State();
}

// Fixed pixel sizes, apart from the screen size, which comes from the desktop's rectangle.
// MarginsOf and CaptionButtonRect both build on these values, so a change shifts layout and hit
// areas together.
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return Width(Find(State().desktop)->rect);
    case SM_CYSCREEN:
        return Height(Find(State().desktop)->rect);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 19;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CYMENU:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (r == nullptr) {
        return FALSE;
    }
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL IsRectEmpty(const RECT* r) {
    return (r == nullptr || r->left >= r->right || r->top >= r->bottom) ? TRUE : FALSE;
}

// The right and bottom edges lie outside: for {0, 0, 10, 10} the point 9, 9 is in and 10, 10 is
// not, so adjacent rectangles share no point.
BOOL PtInRect(const RECT* r, POINT pt) {
    return (r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom) ? TRUE : FALSE;
}

// Rectangles that merely touch do not intersect: 0 to 10 and 10 to 20 give an empty result, zeros
// in out and FALSE. The local r lets out be the same object as a or b.
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    if (out == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *out = RECT{};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

// An empty rectangle adds nothing, so the other one is copied unchanged; otherwise its coordinates
// would stretch the result.
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
    if (out == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    if (IsRectEmpty(a)) {
        *out = *b;
    } else if (IsRectEmpty(b)) {
        *out = *a;
    } else {
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return IsRectEmpty(out) ? FALSE : TRUE;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
    if (r == nullptr) {
        return FALSE;
    }
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// Moves each edge outward, so the width grows by twice dx; negative values shrink the rectangle
// and can invert it.
BOOL InflateRect(RECT* r, int dx, int dy) {
    if (r == nullptr) {
        return FALSE;
    }
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return (a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
            a->bottom == b->bottom)
               ? TRUE
               : FALSE;
}

// Ignores the name and returns the same non-null value for each call. It is a mere token and must
// not be dereferenced.
HINSTANCE GetModuleHandle(const char*) {
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

} // namespace plat
