#pragma once

#include <string>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

// The application-framework base: run-time classes, and CWnd, the C++
// object that owns one window.
//
// A CWnd is attached to its window from the moment the window exists
// (before WM_NCCREATE), so its virtual WindowProc sees every message of
// the window. The window's procedure becomes AfxWndProc; the class's own
// procedure stays reachable through DefWindowProc. When WM_NCDESTROY has
// been handled the object is detached and PostNcDestroy is called (frames
// and views delete themselves there). Destroying the main window of a
// thread ends that thread's loop (WM_QUIT).
namespace plat {

class CObject;
class CDC; // the drawing layer's device context

// The framework's own run-time typing: a name, the base class and, for
// dynamically creatable classes, a creator.
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)();
    // A new object, or null for a class that is not dynamically creatable.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    static const CRuntimeClass classCObject;
};

#define PLAT_DECLARE_DYNAMIC(name)                                                                           \
public:                                                                                                      \
    static const ::plat::CRuntimeClass class##name;                                                          \
    const ::plat::CRuntimeClass* GetRuntimeClass() const override;

#define PLAT_DECLARE_DYNCREATE(name)                                                                         \
    PLAT_DECLARE_DYNAMIC(name)                                                                               \
    static ::plat::CObject* CreateObject();

#define PLAT_IMPLEMENT_DYNAMIC(name, base)                                                                   \
    const ::plat::CRuntimeClass name::class##name { #name, &base::class##base, nullptr };                    \
    const ::plat::CRuntimeClass* name::GetRuntimeClass() const {                                             \
        return &class##name;                                                                                 \
    }

#define PLAT_IMPLEMENT_DYNCREATE(name, base)                                                                 \
    ::plat::CObject* name::CreateObject() {                                                                  \
        return new name;                                                                                     \
    }                                                                                                        \
    const ::plat::CRuntimeClass name::class##name { #name, &base::class##base, name::CreateObject };         \
    const ::plat::CRuntimeClass* name::GetRuntimeClass() const {                                             \
        return &class##name;                                                                                 \
    }

#define RUNTIME_CLASS(name) (&name::class##name)

// The procedure of every window that a CWnd owns.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

class CWnd : public CObject {
    PLAT_DECLARE_DYNAMIC(CWnd)

public:
    // The class of windows whose creator names none: CS_DBLCLKS, the arrow.
    static const char* const kDefaultClass;

    CWnd() = default;
    // Destroys a window that is still attached (its messages then take the
    // default answers).
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object attached to a window, or null (no temporary objects).
    static CWnd* FromHandle(HWND hwnd) { return FromHandlePermanent(hwnd); }
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Creates the window after PreCreateWindow (a FALSE there calls
    // PostNcDestroy and fails). A child takes id as its id.
    BOOL CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
    BOOL Create(const char* class_name, const char* window_name, DWORD style, const RECT& rect, CWnd* parent,
                UINT id);
    virtual BOOL DestroyWindow();
    // Takes over an existing window: AfxWndProc becomes its procedure, its
    // old procedure the default.
    BOOL SubclassWindow(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();

    // Every message of the window; the default answer is DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Offered each retrieved message before it is translated and
    // dispatched; TRUE keeps it from dispatch.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // A notification of this window's control (WM_COMMAND from a control,
    // WM_NOTIFY, WM_DRAWITEM), offered to the control's object before the
    // parent sees it. TRUE keeps it from the parent, whose answer is then
    // *result; FALSE lets the parent handle it as well (and answer it).
    virtual BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
    virtual void PostNcDestroy() {}

    LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
    BOOL ShowWindow(int command) const { return ::plat::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::plat::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) const { return ::plat::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::plat::IsWindowEnabled(m_hWnd); }
    void MoveWindow(const RECT& r, BOOL repaint = TRUE) const;
    void GetClientRect(RECT* r) const { ::plat::GetClientRect(m_hWnd, r); }
    void GetWindowRect(RECT* r) const { ::plat::GetWindowRect(m_hWnd, r); }
    void SetWindowText(const char* text) const { ::plat::SetWindowText(m_hWnd, text); }
    std::string GetWindowText() const { return GetWindowTextString(m_hWnd); }
    void Invalidate(BOOL erase = TRUE) const { InvalidateRect(m_hWnd, nullptr, erase); }
    void UpdateWindow() const { ::plat::UpdateWindow(m_hWnd); }
    CWnd* GetParent() const { return FromHandlePermanent(::plat::GetParent(m_hWnd)); }
    CWnd* SetFocus() const { return FromHandlePermanent(::plat::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandlePermanent(::plat::GetFocus()); }
    int GetDlgCtrlID() const { return ::plat::GetDlgCtrlID(m_hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
    // The nearest frame among the parents.
    class CFrameWnd* GetParentFrame() const;
    // Marks the window as one that shows tool tips of its own.
    BOOL EnableToolTips(BOOL enable = TRUE) {
        m_bToolTips = enable != 0;
        return TRUE;
    }

    // The next window created on this thread is attached to w (null: none).
    // For creators that make the window through another window's message.
    static void HookNextWindow(CWnd* w);

    HWND m_hWnd = nullptr;

protected:
    WNDPROC m_pfnSuper = nullptr; // the procedure the window had before AfxWndProc
    bool m_bToolTips = false;
};

} // namespace plat
