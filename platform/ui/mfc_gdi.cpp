/*
 * Keeps the link from drawing handles back to the objects that stand for them, and implements the
 * calls that need it. Attach enters an owning object in Owners, and Detach takes it out.
 * FromHandle looks there first, then makes or reuses a non-owning entry in Wrappers. The select
 * calls of CDC pass the replaced handle through FromHandle, so callers get an object they can
 * select back. The window contexts at the end take a handle when constructed and return it when
 * destroyed.
 */
#include "platform/ui/mfc_gdi.h"

#include <map>
#include <memory>

#include "platform/ui/mfc_wnd.h"

namespace plat {
namespace {

// Objects of these classes by handle, and the lasting wrappers of handles
// that no object holds.
std::map<HGDIOBJ, CGdiObject*>& Owners() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* owners = new std::map<HGDIOBJ, CGdiObject*>;
    return *owners;
}

// A wrapper has the class of its handle's kind, so callers may take it as
// the pen, brush or font they selected.
template <class T> struct Wrapper : T {
    // Sets the fields directly instead of calling Attach, which would enter the wrapper in Owners
    // as the handle's holder. With owns_ false, destroying a wrapper leaves its handle alive.
    explicit Wrapper(HGDIOBJ h) {
        this->m_hObject = h;
        this->owns_ = false;
    }
};

std::unique_ptr<CGdiObject> MakeWrapper(HGDIOBJ h);

// By handle: the kind the wrapper was made for (an address may come back
// as another kind once its object is deleted) and the wrapper.
std::map<HGDIOBJ, std::pair<DWORD, std::unique_ptr<CGdiObject>>>& Wrappers() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* wrappers = new std::map<HGDIOBJ, std::pair<DWORD, std::unique_ptr<CGdiObject>>>;
    return *wrappers;
}

std::unique_ptr<CGdiObject> MakeWrapper(HGDIOBJ h) {
    switch (GetObjectType(h)) {
    case OBJ_PEN:
        return std::make_unique<Wrapper<CPen>>(h);
    case OBJ_BRUSH:
        return std::make_unique<Wrapper<CBrush>>(h);
    case OBJ_FONT:
        return std::make_unique<Wrapper<CFont>>(h);
    case OBJ_BITMAP:
        return std::make_unique<Wrapper<CBitmap>>(h);
    case OBJ_REGION:
        return std::make_unique<Wrapper<CRgn>>(h);
    case OBJ_PAL:
        return std::make_unique<Wrapper<CPalette>>(h);
    default:
        return std::make_unique<Wrapper<CGdiObject>>(h);
    }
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
    // Wrappers and stock objects stop here, so the erase below can destroy a wrapper without
    // deleting the handle or entering this function's later steps again.
    if (m_hObject == nullptr || !owns_) {
        return FALSE;
    }
    HGDIOBJ h = Detach();
    // A wrapper may date from before this object took the handle. Pointers to it are invalid from
    // here on.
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
    // The lookup inserts an empty entry for a new handle. If an address wrapped as a pen comes
    // back as a brush, the kinds differ and a CBrush wrapper replaces the CPen one, which ends
    // pointers to the old wrapper.
    auto& [kind, w] = Wrappers()[h];
    if (!w || kind != GetObjectType(h)) {
        kind = GetObjectType(h);
        w = MakeWrapper(h);
    }
    return w.get();
}

BOOL CBrush::CreateStockObject(int index) {
    HGDIOBJ h = GetStockObject(index);
    if (h == nullptr || m_hObject != nullptr) {
        return FALSE;
    }
    // Stock handles are shared, so this one bypasses Attach: it is neither entered in Owners nor
    // deleted with the object.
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
    // Detach clears the handle and owns_ first, so the destructor cannot delete the context again.
    // Ownership is not tested: an attached context is deleted too.
    BOOL ok = ::plat::DeleteDC(Detach());
    return ok;
}

CDC* CDC::FromHandle(HDC hdc) {
    static std::map<HDC, std::unique_ptr<DcWrapper>> wrappers;
    if (hdc == nullptr) {
        return nullptr;
    }
    // One wrapper per handle value, so repeated calls with the same handle answer the same object.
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
    return CGdiObject::FromHandle(::plat::SelectObject(m_hDC, object->m_hObject));
}

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::plat::SelectObject(m_hDC, GetStockObject(index)));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL background) {
    HPALETTE old = ::plat::SelectPalette(m_hDC, palette ? HPALETTE(*palette) : nullptr, background);
    return static_cast<CPalette*>(CGdiObject::FromHandle(old));
}

void CDC::FillSolidRect(const RECT* r, COLORREF color) {
    // Opaque text output of zero characters paints just the rectangle in the background colour, so
    // no brush is needed. The previous colour is put back afterwards.
    COLORREF old = ::plat::SetBkColor(m_hDC, color);
    ::plat::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::plat::SetBkColor(m_hDC, old);
}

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
    // Uses the stored window handle, because a release must name the same window as the GetDC
    // call.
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
