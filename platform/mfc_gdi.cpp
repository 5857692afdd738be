/*
 * Ties GDI handles to C++ objects, so that a handle returned by a GDI call can be turned back into
 * an object pointer. An owning object enters itself in the owner map on Attach and leaves it on
 * Detach; FromHandle looks there first and otherwise answers a non-owning wrapper kept in a second
 * map. The paint, client and window contexts acquire their handle in the constructor and release
 * it in the destructor, then clear m_hDC so that the CDC destructor has nothing to delete.
 */
#include "platform/mfc_gdi.h"

#include <map>
#include <memory>

#include "platform/mfc_wnd.h"

namespace plat {
namespace {

// Objects of these classes by handle, and the lasting wrappers of handles
// that no object holds.
std::map<HGDIOBJ, CGdiObject*>& Owners() {
    static std::map<HGDIOBJ, CGdiObject*> owners;
    return owners;
}

struct Wrapper : CGdiObject {
    explicit Wrapper(HGDIOBJ h) {
        m_hObject = h;
        owns_ = false;
    }
    // The handle is only borrowed: cleared here, it is gone before the base destructor runs.
    ~Wrapper() override { m_hObject = nullptr; }
};

std::map<HGDIOBJ, std::unique_ptr<Wrapper>>& Wrappers() {
    static std::map<HGDIOBJ, std::unique_ptr<Wrapper>> wrappers;
    return wrappers;
}

struct DcWrapper : CDC {
    explicit DcWrapper(HDC h) { m_hDC = h; }
    ~DcWrapper() override { m_hDC = nullptr; }
};

} // namespace

BOOL CGdiObject::Attach(HGDIOBJ h) {
    if (h == nullptr || m_hObject != nullptr) {
        return FALSE;
    }
    m_hObject = h;
    // Only an owning object is registered, so that FromHandle later answers this very object.
    if (owns_) {
        Owners()[h] = this;
    }
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (h && owns_) {
        Owners().erase(h);
    }
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr || !owns_) {
        return FALSE;
    }
    HGDIOBJ h = Detach();
    // Drops a wrapper made before the handle had an owner, since GDI may reuse the value; pointers
    // to that wrapper end here.
    Wrappers().erase(h);
    return ::plat::DeleteObject(h);
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    if (h == nullptr) {
        return nullptr;
    }
    auto it = Owners().find(h);
    if (it != Owners().end()) {
        return it->second;
    }
    auto& w = Wrappers()[h];
    if (!w) {
        w = std::make_unique<Wrapper>(h);
    }
    return w.get();
}

BOOL CBrush::CreateStockObject(int index) {
    HGDIOBJ h = GetStockObject(index);
    if (h == nullptr || m_hObject != nullptr) {
        return FALSE;
    }
    // Without ownership DeleteObject refuses the shared stock object, and the brush stays out of
    // the owner map.
    owns_ = false;
    m_hObject = h;
    return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::plat::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CDC::~CDC() {
    if (owns_ && m_hDC) {
        ::plat::DeleteDC(m_hDC);
    }
}

BOOL CDC::Attach(HDC hdc) {
    if (hdc == nullptr || m_hDC != nullptr) {
        return FALSE;
    }
    m_hDC = hdc;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    owns_ = false;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    if (m_hDC != nullptr) {
        return FALSE;
    }
    m_hDC = ::plat::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    owns_ = m_hDC != nullptr;
    return m_hDC ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    // Detach clears both the handle and owns_ first, so the destructor cannot delete the context
    // again.
    BOOL ok = ::plat::DeleteDC(Detach());
    return ok;
}

CDC* CDC::FromHandle(HDC hdc) {
    static std::map<HDC, std::unique_ptr<DcWrapper>> wrappers;
    if (hdc == nullptr) {
        return nullptr;
    }
    auto& w = wrappers[hdc];
    if (!w) {
        w = std::make_unique<DcWrapper>(hdc);
    }
    return w.get();
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    // The answer is the object selected before, which the caller can select again to restore the
    // context.
    return CGdiObject::FromHandle(::plat::SelectObject(m_hDC, object->m_hObject));
}

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::plat::SelectObject(m_hDC, GetStockObject(index)));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL background) {
    HPALETTE old = ::plat::SelectPalette(m_hDC, palette ? HPALETTE(*palette) : nullptr, background);
    return static_cast<CPalette*>(CGdiObject::FromHandle(old));
}

// An opaque ExtTextOut without text just fills the rectangle with the background colour, which is
// then put back.
void CDC::FillSolidRect(const RECT* r, COLORREF color) {
    COLORREF old = ::plat::SetBkColor(m_hDC, color);
    ::plat::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::plat::SetBkColor(m_hDC, old);
}

// The window must not be null here; hwnd_ is kept so that EndPaint gets the same window as
// BeginPaint.
CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd->m_hWnd) {
    m_hDC = BeginPaint(hwnd_, &m_ps);
}

CPaintDC::~CPaintDC() {
    EndPaint(hwnd_, &m_ps);
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = GetDC(hwnd_);
}

CClientDC::~CClientDC() {
    ReleaseDC(hwnd_, m_hDC);
    m_hDC = nullptr;
}

CWindowDC::CWindowDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = GetWindowDC(hwnd_);
}

CWindowDC::~CWindowDC() {
    ReleaseDC(hwnd_, m_hDC);
    m_hDC = nullptr;
}

} // namespace plat
