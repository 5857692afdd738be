/*
 * Wraps drawing handles and device contexts in C++ objects, mostly as inline calls that pass the
 * held handle to the function of the same name in gdi.h. A drawing object gets its handle from a
 * Create call or Attach and, while owns_ is set, deletes it when destroyed. A CDC draws with such
 * objects: selecting one answers the object it replaces, which the caller selects back before its
 * own object goes away. The derived contexts differ in how they obtain their handle and give it
 * back.
 */
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/window/message_queue.h"

// The framework's drawing classes over gdi.h: drawing objects that own
// their handle (deleted with the object), and device contexts.
//
// CDC::SelectObject answers the object it replaces. For a handle that no
// object of these classes holds (a stock object, a context's default) the
// answer is a lasting wrapper that does not own the handle, so callers can
// select it back as they would any other.
namespace plat {

// Declared ahead because CBitmap takes a CDC pointer before that class is defined; the body that
// reads the context is therefore in the source file.
class CDC;
class CWnd;

class CGdiObject {
public:
    CGdiObject() = default;
    // Also removes the object from the handle table, so FromHandle does not answer an object that
    // is gone.
    virtual ~CGdiObject() { DeleteObject(); }
    // Copying is barred because two owners would delete one handle twice, and the handle table
    // holds a single address for each handle. Pass these objects by pointer or reference.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Takes over a handle (FALSE when one is held already or h is null).
    BOOL Attach(HGDIOBJ h);
    // The caller takes over the handle and has to delete it if this object owned it. Answers null
    // when nothing was held.
    HGDIOBJ Detach();
    // Deletes the handle when this object owns one; FALSE when none.
    BOOL DeleteObject();
    // The qualifier is needed here and in the calls below: inside the class the plain name finds
    // the member, which hides the function of gdi.h.
    int GetObject(int size, void* out) const { return ::plat::GetObject(m_hObject, size, out); }
    // The object holding h: its own object, or a lasting wrapper.
    static CGdiObject* FromHandle(HGDIOBJ h);

    // Change it through Attach and Detach. A direct write skips the handle table, so FromHandle
    // would not find this object.
    HGDIOBJ m_hObject = nullptr;

protected:
    bool owns_ = true; // false for the lasting wrappers of FromHandle and stock objects
    friend class CDC;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor cannot report the result of the creation, so test GetSafeHandle for null
    // afterwards.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    // Attach turns the result into a BOOL: a failed creation gives a null handle and so FALSE. The
    // object must be empty beforehand, since Attach does not replace a held handle. The other
    // Create calls that go through Attach work the same way.
    BOOL CreatePen(int style, int width, COLORREF color) {
        return Attach(::plat::CreatePen(style, width, color));
    }
    // An unchecked cast: it relies on the object holding a handle of its own class's kind, so
    // attach only pens to a CPen. The same holds for the operators of the sibling classes.
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    // The cast holds for a pen handle because the lasting wrappers are built by the handle's kind.
    static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::plat::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int hatch, COLORREF color) {
        return Attach(::plat::CreateHatchBrush(hatch, color));
    }
    // The bitmap pointer is read at once and must not be null.
    BOOL CreatePatternBrush(const CGdiObject* bitmap) {
        return Attach(::plat::CreatePatternBrush(static_cast<HBITMAP>(bitmap->GetSafeHandle())));
    }
    // Makes a separate solid brush of the colour at the time of the call. This object owns it, and
    // it does not follow a later change of the system colour.
    BOOL CreateSysColorBrush(int index) { return Attach(::plat::CreateSolidBrush(GetSysColor(index))); }
    // Stock objects are attached without being owned.
    BOOL CreateStockObject(int index);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* lf) { return Attach(::plat::CreateFontIndirect(lf)); }
    // Answers what GetObject answers: the number of bytes written, or 0 on failure.
    int GetLogFont(LOGFONT* out) const { return GetObject(sizeof(LOGFONT), out); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bits, const void* data) {
        return Attach(::plat::CreateBitmap(width, height, planes, bits, data));
    }
    int GetBitmap(BITMAP* out) const { return GetObject(sizeof(BITMAP), out); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::plat::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(const RECT* r) { return Attach(::plat::CreateRectRgnIndirect(r)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) {
        return Attach(::plat::CreateEllipticRgn(l, t, r, b));
    }
    // Stores the result in the region this object already holds, so create one first, even an
    // empty one. a is required; b may be null for RGN_COPY, which uses a alone.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
        return ::plat::CombineRgn(*this, *a, b ? static_cast<HRGN>(*b) : nullptr, mode);
    }
    void SetRectRgn(int l, int t, int r, int b) { ::plat::SetRectRgn(*this, l, t, r, b); }
    int GetRgnBox(RECT* out) const { return ::plat::GetRgnBox(*this, out); }
    BOOL PtInRegion(int x, int y) const { return ::plat::PtInRegion(*this, x, y); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* lp) { return Attach(::plat::CreatePalette(lp)); }
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
};

// A device context. CDC itself deletes a memory context it created; the
// subclasses give back the contexts they took.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    // Not copyable, since two objects could otherwise delete or release the same context.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // An attached context is only borrowed: owns_ stays false, so the destructor leaves it alone.
    BOOL Attach(HDC hdc);
    HDC Detach();
    // Fails when a context is held already. A null dc passes a null handle, which asks for a
    // memory context compatible with the screen.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    // The object of a context handle (a lasting wrapper that owns nothing).
    static CDC* FromHandle(HDC hdc);

    CGdiObject* SelectObject(CGdiObject* object);
    // The inner cast picks the CGdiObject overload; without it the call would choose this one
    // again and never end. The outer cast is valid because selecting a pen replaces a pen. The
    // brush, font and bitmap overloads follow the same pattern.
    CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
    CBrush* SelectObject(CBrush* b) {
        return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(b)));
    }
    CFont* SelectObject(CFont* f) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(f))); }
    CBitmap* SelectObject(CBitmap* b) {
        return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(b)));
    }
    // A region becomes the clip region instead of replacing an object, so this overload answers
    // the region's complexity as an int. Null removes the clipping.
    int SelectObject(CRgn* region) { return ::plat::SelectClipRgn(m_hDC, region ? HRGN(*region) : nullptr); }
    CGdiObject* SelectStockObject(int index);
    // Call RealizePalette afterwards, as selecting alone does not map the palette's colours to the
    // device.
    CPalette* SelectPalette(CPalette* palette, BOOL background);
    UINT RealizePalette() { return ::plat::RealizePalette(m_hDC); }

    int SelectClipRgn(CRgn* region) { return ::plat::SelectClipRgn(m_hDC, region ? HRGN(*region) : nullptr); }
    int SelectClipRgn(CRgn* region, int mode) {
        return ::plat::ExtSelectClipRgn(m_hDC, region ? HRGN(*region) : nullptr, mode);
    }
    int ExcludeClipRect(const RECT* r) {
        return ::plat::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom);
    }
    int IntersectClipRect(const RECT* r) {
        return ::plat::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom);
    }
    int GetClipBox(RECT* r) const { return ::plat::GetClipBox(m_hDC, r); }

    // Like most setters here, answers the previous value, which the caller can pass back to
    // restore the state.
    int SetROP2(int mode) { return ::plat::SetROP2(m_hDC, mode); }
    int GetROP2() const { return ::plat::GetROP2(m_hDC); }
    int SetBkMode(int mode) { return ::plat::SetBkMode(m_hDC, mode); }
    COLORREF SetBkColor(COLORREF c) { return ::plat::SetBkColor(m_hDC, c); }
    COLORREF SetTextColor(COLORREF c) { return ::plat::SetTextColor(m_hDC, c); }
    UINT SetTextAlign(UINT align) { return ::plat::SetTextAlign(m_hDC, align); }
    int SetStretchBltMode(int mode) { return ::plat::SetStretchBltMode(m_hDC, mode); }
    POINT SetBrushOrg(int x, int y) {
        POINT old;
        ::plat::SetBrushOrgEx(m_hDC, x, y, &old);
        return old;
    }
    int SetMapMode(int mode) { return ::plat::SetMapMode(m_hDC, mode); }
    int GetMapMode() const { return ::plat::GetMapMode(m_hDC); }
    POINT SetViewportOrg(int x, int y) {
        POINT old;
        ::plat::SetViewportOrgEx(m_hDC, x, y, &old);
        return old;
    }
    int GetDeviceCaps(int index) const { return ::plat::GetDeviceCaps(m_hDC, index); }
    int SaveDC() { return ::plat::SaveDC(m_hDC); }
    // Takes the number SaveDC answered, or -1 for the latest save. States saved after the restored
    // one are dropped.
    BOOL RestoreDC(int saved) { return ::plat::RestoreDC(m_hDC, saved); }

    POINT MoveTo(int x, int y) {
        POINT old;
        ::plat::MoveToEx(m_hDC, x, y, &old);
        return old;
    }
    BOOL LineTo(int x, int y) { return ::plat::LineTo(m_hDC, x, y); }
    BOOL Polyline(const POINT* p, int n) { return ::plat::Polyline(m_hDC, p, n); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::plat::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::plat::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(const RECT* r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    // a and b need not lie on the ellipse: the arc starts and ends where the lines from the centre
    // through them cross it. Pie takes its points the same way.
    BOOL Arc(const RECT* r, POINT a, POINT b) {
        return ::plat::Arc(m_hDC, r->left, r->top, r->right, r->bottom, a.x, a.y, b.x, b.y);
    }
    BOOL Pie(const RECT* r, POINT a, POINT b) {
        return ::plat::Pie(m_hDC, r->left, r->top, r->right, r->bottom, a.x, a.y, b.x, b.y);
    }
    BOOL Polygon(const POINT* p, int n) { return ::plat::Polygon(m_hDC, p, n); }
    // corner holds the full width and height of the corner ellipse, so 10 by 10 rounds with a
    // radius of 5.
    BOOL RoundRect(const RECT* r, POINT corner) {
        return ::plat::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, corner.x, corner.y);
    }
    // The brush is dereferenced, so it must not be null; FrameRect and FillRgn need one too.
    void FillRect(const RECT* r, CBrush* brush) { ::plat::FillRect(m_hDC, r, *brush); }
    void FillSolidRect(const RECT* r, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
        // Turns a size into edges: x 10, y 20, cx 30, cy 5 gives left 10, top 20, right 40, bottom
        // 25.
        RECT r{x, y, x + cx, y + cy};
        FillSolidRect(&r, color);
    }
    void FrameRect(const RECT* r, CBrush* brush) { ::plat::FrameRect(m_hDC, r, *brush); }
    void InvertRect(const RECT* r) { ::plat::InvertRect(m_hDC, r); }
    void DrawFocusRect(const RECT* r) { ::plat::DrawFocusRect(m_hDC, r); }
    BOOL FillRgn(CRgn* region, CBrush* brush) { return ::plat::FillRgn(m_hDC, *region, *brush); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::plat::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::plat::GetPixel(m_hDC, x, y); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::plat::DrawIcon(m_hDC, x, y, icon); }

    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::plat::PatBlt(m_hDC, x, y, w, h, rop); }
    // src may be null for raster operations that read no source. The stretching and transparent
    // copies below dereference src and always need one.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
        return ::plat::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::plat::StretchBlt(m_hDC, x, y, w, h, src->m_hDC, sx, sy, sw, sh, rop);
    }
    BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT color) {
        return ::plat::TransparentBlt(m_hDC, x, y, w, h, src->m_hDC, sx, sy, sw, sh, color);
    }

    BOOL TextOut(int x, int y, const char* text, int count) {
        return ::plat::TextOut(m_hDC, x, y, text, count);
    }
    BOOL TextOut(int x, int y, const std::string& text) {
        // Passes the length explicitly, so a null character inside the string does not cut the
        // text short.
        return TextOut(x, y, text.data(), static_cast<int>(text.size()));
    }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, const char* text, UINT count, const int* dx) {
        return ::plat::ExtTextOut(m_hDC, x, y, options, r, text, count, dx);
    }
    // With DT_CALCRECT in format nothing is drawn and r is resized to fit the text. A count of -1
    // means the text ends at its null character.
    int DrawText(const char* text, int count, RECT* r, UINT format) {
        return ::plat::DrawText(m_hDC, text, count, r, format);
    }
    SIZE GetTextExtent(const char* text, int count) const {
        SIZE s;
        ::plat::GetTextExtentPoint32(m_hDC, text, count, &s);
        return s;
    }
    SIZE GetTextExtent(const std::string& text) const {
        return GetTextExtent(text.data(), static_cast<int>(text.size()));
    }
    BOOL GetTextMetrics(TEXTMETRIC* out) const { return ::plat::GetTextMetrics(m_hDC, out); }

    HDC m_hDC = nullptr;

protected:
    // Set only by a successful CreateCompatibleDC and cleared by Detach. The derived contexts
    // leave it false, because their handles must be released, not deleted.
    bool owns_ = false; // a memory context this object made
};

// The paint context of a window between BeginPaint and EndPaint.
class CPaintDC : public CDC {
public:
    // Construct it only while handling WM_PAINT, with a non-null wnd: BeginPaint also validates
    // the update region.
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    // Filled by BeginPaint and needed unchanged by EndPaint. Its rcPaint tells the drawing code
    // which part needs painting.
    PAINTSTRUCT m_ps;

private:
    HWND hwnd_;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    // Kept so the destructor can release the context without going back to the CWnd.
    HWND hwnd_;
};

class CWindowDC : public CDC {
public:
    // Covers the whole window including its frame and caption, with the origin at the window's top
    // left corner, not the client area's.
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

private:
    HWND hwnd_;
};

} // namespace plat
