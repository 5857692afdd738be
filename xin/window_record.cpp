#include "xin/window_record.h"

#include <cassert>
#include <new>

#include "platform/window/cursor.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "xin/fonts.h"
#include "xin/main_frame.h"

namespace {

int32_t NativeClassOf(plat::CWnd* native, int32_t kind) {
    switch (kind) {
    case XinKindMainFrame:
        return 2;
    case XinKindScrollBar:
        return native && (native->GetStyle() & 0x1) ? 8 : 7; // SBS_VERT
    case XinKindButton:
        return 4;
    case XinKindRadio:
        return 5;
    case XinKindCheckBox:
        return 6;
    case XinKindAnimation:
        return 14;
    case XinKindActiveX:
        return 15;
    case XinKindTask:
    case XinKindTabControl:
        return -1;
    default:
        return 0;
    }
}

void DestroyNativeOnly(XinWindow* record) {
    if (record->native)
        plat::DestroyWindow(record->native->GetSafeHwnd());
}

XinWindowDestroyFn g_destroy = DestroyNativeOnly;

} // namespace

XinWindow* XinWindowRecordInit(XinWindow* record, plat::CWnd* native, int32_t kind) {
    assert(record);
    *record = XinWindow{};
    record->alive = 1;
    record->cursor = plat::LoadCursor(nullptr, reinterpret_cast<const char*>(plat::IDC_ARROW));
    record->back_color = 0xFFFFFF;
    record->caret_height = -1;
    record->creating = (kind == XinKindDocument || kind == XinKindDockBar || kind == XinKindChild ||
                        kind == XinKindDockWindow)
                           ? 1
                           : 0;
    record->minimizable = 1;
    record->native = native;
    record->kind = kind;
    record->native_class = NativeClassOf(native, kind);
    return record;
}

XinWindow* XinWindowRecordNew(plat::CWnd* native, int32_t kind) {
    XinWindow* record = new (std::nothrow) XinWindow;
    return record ? XinWindowRecordInit(record, native, kind) : nullptr;
}

void XinWindowRecordDelete(XinWindow* record) {
    if (!record)
        return;
    if (record->back_brush)
        plat::DeleteObject(record->back_brush);
    XinFontsWindowGone(record);
    delete record;
}

plat::CWnd* XinWindowLookup(const XinWindow* record, int32_t* kind) {
    if (!record)
        return nullptr;
    if (kind)
        *kind = record->kind;
    if (record->kind == XinKindTask)
        return XinMainFrameGet() ? XinDesktopWindowObject() : nullptr;
    return record->native;
}

int32_t XinWindowDataGet(const XinWindow* record) {
    if (!record || record->kind == XinKindTask)
        return -1;
    return XinWindowAppDataRead(record);
}

void XinWindowDataSet(XinWindow* record, uint32_t word) {
    if (!record || record->kind == XinKindTask)
        return;
    XinWindowAppDataWrite(record, word);
}

XinWindow* XinWindowFromHwnd(plat::HWND hwnd) {
    if (!hwnd || !plat::IsWindow(hwnd))
        return nullptr;
    return reinterpret_cast<XinWindow*>(plat::GetWindowLongPtr(hwnd, plat::GWL_USERDATA));
}

XinWindow* XinWindowFromHwndChecked(plat::HWND hwnd) {
    XinWindow* record = XinWindowFromHwnd(hwnd);
    return record && record->signature == kXinWindowSignature ? record : nullptr;
}

void XinWindowStore(XinWindow* record) {
    if (record->native && record->native->GetSafeHwnd())
        plat::SetWindowLongPtr(record->native->GetSafeHwnd(), plat::GWL_USERDATA,
                               reinterpret_cast<plat::LONG_PTR>(record));
}

void XinWindowAttach(XinWindow* owner, XinWindow* member) {
    member->attached_next = owner->attached_next;
    owner->attached_next = member;
    ++owner->attached_count;
}

void XinWindowDetach(XinWindow* owner, XinWindow* member) {
    if (owner->attached_count <= 0)
        return;
    if (owner->vscroll_bar == member)
        owner->vscroll_bar = nullptr;
    else if (owner->hscroll_bar == member)
        owner->hscroll_bar = nullptr;
    for (XinWindow** link = &owner->attached_next; *link; link = &(*link)->attached_next) {
        if (*link == member) {
            *link = member->attached_next;
            member->attached_next = nullptr;
            --owner->attached_count;
            return;
        }
    }
}

void XinWindowDetachFromParent(XinWindow* member) {
    if (!member || !member->native)
        return;
    plat::HWND parent = plat::GetParent(member->native->GetSafeHwnd());
    if (!parent)
        return;
    plat::CWnd* client = XinMdiClientGet();
    XinWindow* owner = nullptr;
    if (client && client->GetSafeHwnd() == parent && XinMainFrameGet())
        owner = XinWindowFromNative(XinMainFrameGet());
    else
        owner = XinWindowFromHwnd(parent);
    if (owner && owner != member)
        XinWindowDetach(owner, member);
}

void XinWindowScrollBarAttach(XinWindow* owner, XinWindow* member) {
    if (member->native_class == 8)
        owner->vscroll_bar = member;
    else if (member->native_class == 7)
        owner->hscroll_bar = member;
}

void XinWindowAttachedDestroyAll(XinWindow* owner) {
    if (owner->attached_count <= 0)
        return;
    XinWindow* member = owner->attached_next;
    while (member) {
        XinWindow* next = member->attached_next;
        g_destroy(member);
        member = next;
    }
}

XinWindowDestroyFn XinWindowDestroyFnSet(XinWindowDestroyFn destroy) {
    XinWindowDestroyFn old = g_destroy;
    g_destroy = destroy ? destroy : DestroyNativeOnly;
    return old;
}

bool XinHwndIsScrollBar(const plat::CWnd* native) {
    const XinWindow* record = XinWindowFromNative(native);
    return record && record->kind == XinKindScrollBar;
}

bool XinHwndIsButton(const plat::CWnd* native) {
    const XinWindow* record = XinWindowFromNative(native);
    return record && record->kind >= XinKindButton && record->kind <= XinKindCheckBox;
}

void XinWindowPendingTextSet(XinWindow* record, const char* text) {
    record->pending_text = text ? text : "";
}

void XinWindowPendingTextTake(XinWindow* record, std::string* out) {
    *out = record->pending_text;
    record->pending_text.clear();
}
