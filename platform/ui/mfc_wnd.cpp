/*
 * Binds C++ objects to window handles through one map and routes each bound window's messages to
 * its object. CreateEx or HookNextWindow leaves an object in a pending slot; the create hook takes
 * it from there and subclasses the new window, so the object is bound before creation returns.
 * AfxWndProc then looks the object up, offers control notifications to the control's own object,
 * and calls WindowProc for what is left. WM_NCDESTROY undoes the binding and ends in
 * PostNcDestroy, after which the object may no longer exist. The map and the slot are unlocked and
 * belong to the GUI thread.
 */
#include "platform/ui/mfc_wnd.h"

#include <cassert>
#include <unordered_map>

#include "platform/ui/controls.h"
#include "platform/window/cursor.h"
#include "platform/ui/mfc_app.h"
#include "platform/ui/mfc_frame.h"
#include "platform/ui/mfc_private.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

std::unordered_map<HWND, CWnd*> objects; // GUI thread only
CWnd* creating = nullptr;                // the object whose window is being created

void Hook(HWND hwnd, CREATESTRUCT*) {
    if (creating == nullptr || creating->m_hWnd != nullptr) {
        return;
    }
    CWnd* w = creating;
    // The slot is emptied before anything else runs, so windows created while this one is being
    // set up, such as its children, are not bound to the same object.
    creating = nullptr;
    w->SubclassWindow(hwnd);
}

void EnsureDefaultClass() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    // The hook is installed here along with the class, which is why creators call this even when
    // they name a class of their own.
    detail::SetCreateHook(Hook);
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
    wc.lpszClassName = CWnd::kDefaultClass;
    RegisterClass(&wc);
}

// The control that sent a notification to its parent, or null.
HWND NotifyingControl(HWND parent, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND from = nullptr;
    if (message == WM_COMMAND && lparam != 0) {
        from = reinterpret_cast<HWND>(lparam);
    } else if (message == WM_NOTIFY && lparam != 0) {
        from = reinterpret_cast<const NMHDR*>(lparam)->hwndFrom;
    } else if (message == WM_DRAWITEM && wparam != 0 && lparam != 0) {
        from = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)->hwndItem;
    }
    // Only a window whose direct parent received the message counts. A menu command carries lparam
    // 0 and so leaves from null.
    return from != nullptr && from != parent && ::plat::GetParent(from) == parent ? from : nullptr;
}

// Offers a control's notification to the control's object first.
bool Reflect(HWND parent, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    HWND from = NotifyingControl(parent, message, wparam, lparam);
    CWnd* control = from ? CWnd::FromHandlePermanent(from) : nullptr;
    *result = 0;
    return control != nullptr && control->OnChildNotify(message, wparam, lparam, result);
}

} // namespace

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // The walk starts at this class, so a class counts as derived from itself. Descriptors are
    // compared by address, not by name: CWnd against CObject matches on the second step.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
        if (c == base) {
            return true;
        }
    }
    return false;
}

const CRuntimeClass CObject::classCObject{"CObject", nullptr, nullptr};
const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

PLAT_IMPLEMENT_DYNAMIC(CWnd, CObject)

const char* const CWnd::kDefaultClass = "PlatWnd";

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    CWnd* w = CWnd::FromHandlePermanent(hwnd);
    if (w == nullptr) {
        return ::plat::DefWindowProc(hwnd, message, wparam, lparam);
    }
    LRESULT reflected = 0;
    if (Reflect(hwnd, message, wparam, lparam, &reflected)) {
        return reflected;
    }
    LRESULT r = w->WindowProc(message, wparam, lparam);
    // The handler may have detached or deleted the object, so w is only compared with the map's
    // entry here and not dereferenced until the two agree.
    if (message != WM_NCDESTROY || CWnd::FromHandlePermanent(hwnd) != w) {
        return r;
    }
    w->Detach();
    CWinThread* thread = AfxGetThread();
    if (thread != nullptr && thread->m_pMainWnd == w) {
        // Cleared before PostNcDestroy, which may delete w and would leave the thread with a
        // dangling pointer.
        thread->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    w->PostNcDestroy();
    return r;
}

CWnd::~CWnd() {
    if (m_hWnd != nullptr) {
        // Detaching first means the messages sent during destruction find no object, so none
        // reaches a half-destroyed one and PostNcDestroy is not called from within the destructor.
        HWND hwnd = Detach();
        ::plat::DestroyWindow(hwnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    auto it = objects.find(hwnd);
    return it == objects.end() ? nullptr : it->second;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr) {
        EnsureDefaultClass();
        cs.lpszClass = kDefaultClass;
    }
    return TRUE;
}

namespace detail {

BOOL PrepareCreate(CWnd& wnd, CREATESTRUCT& cs, const RECT& rect) {
    if (rect.left == CW_USEDEFAULT) {
        cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    } else {
        // The position was already filled in by the caller; only the size is derived. A rect from
        // left 10 to right 110 gives cx 100.
        cs.cx = rect.right - rect.left;
        cs.cy = rect.bottom - rect.top;
    }
    if (!wnd.PreCreateWindow(cs)) {
        // PostNcDestroy may delete wnd, so a caller that gets FALSE must return without touching
        // the object.
        wnd.PostNcDestroy();
        return FALSE;
    }
    return TRUE;
}

} // namespace detail

BOOL CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param) {
    assert(m_hWnd == nullptr && "a CWnd owns one window");
    EnsureDefaultClass();
    // The fields follow the structure's own order: height and width come first, as zeros that
    // PrepareCreate fills in, then y before x. The id travels in the menu field, as it does for
    // child windows.
    CREATESTRUCT cs{param,
                    GetModuleHandle(nullptr),
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                    parent ? parent->m_hWnd : nullptr,
                    0,
                    0,
                    rect.top,
                    rect.left,
                    static_cast<LONG>(style),
                    window_name,
                    class_name,
                    ex_style};
    if (!detail::PrepareCreate(*this, cs, rect)) {
        return FALSE;
    }
    creating = this;
    HWND hwnd =
        ::plat::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                               cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // If the hook did not use the slot, it is emptied so that a later, unrelated window is not
    // bound to this object. A failed creation may already have deleted the object, so only the
    // pointer value is compared and the answer rests on hwnd alone.
    if (creating == this) {
        creating = nullptr;
    }
    return hwnd != nullptr ? TRUE : FALSE;
}

BOOL CWnd::Create(const char* class_name, const char* window_name, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id) {
    return CreateEx(0, class_name, window_name, style | WS_CHILD, rect, parent, id);
}

void CWnd::HookNextWindow(CWnd* w) {
    EnsureDefaultClass();
    // Used up by the next window the hook sees; passing null withdraws a pending object.
    creating = w;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::plat::DestroyWindow(m_hWnd) : FALSE;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!Attach(hwnd)) {
        return FALSE;
    }
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWL_WNDPROC));
    // A window that already runs AfxWndProc keeps m_pfnSuper null. Storing AfxWndProc there would
    // make DefWindowProc call back into it without end.
    if (old != AfxWndProc) {
        m_pfnSuper = old;
        SetWindowLongPtr(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    }
    return TRUE;
}

BOOL CWnd::Attach(HWND hwnd) {
    // Keeps the pairing one to one: an object holds one window and a window has one object. The
    // window procedure is not changed here; SubclassWindow does that.
    if (hwnd == nullptr || m_hWnd != nullptr || objects.count(hwnd)) {
        return FALSE;
    }
    objects[hwnd] = this;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr) {
        objects.erase(hwnd);
        // The old procedure goes back only while the window still exists; the handle may outlive
        // it.
        if (m_pfnSuper != nullptr && IsWindow(hwnd)) {
            SetWindowLongPtr(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        }
    }
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    return hwnd;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProc(message, wparam, lparam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (m_pfnSuper != nullptr) {
        return CallWindowProc(m_pfnSuper, m_hWnd, message, wparam, lparam);
    }
    return ::plat::DefWindowProc(m_hWnd, message, wparam, lparam);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) const {
    return ::plat::SendMessage(m_hWnd, message, wparam, lparam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) const {
    return ::plat::PostMessage(m_hWnd, message, wparam, lparam);
}

void CWnd::MoveWindow(const RECT& r, BOOL repaint) const {
    ::plat::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}

CFrameWnd* CWnd::GetParentFrame() const {
    // Starts at the parent, so a frame does not find itself, and steps over windows that have no
    // object.
    for (HWND h = ::plat::GetParent(m_hWnd); h != nullptr; h = ::plat::GetParent(h)) {
        CWnd* w = FromHandlePermanent(h);
        if (w != nullptr && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
            return static_cast<CFrameWnd*>(w);
        }
    }
    return nullptr;
}

} // namespace plat
