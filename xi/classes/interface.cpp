#include "xi/classes/interface.h"

#include "xi/classes/event_records.h"
#include "xi/classes/window.h"
#include "xi/lib/access.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xin/app.h"

void XiInterfaceImp::AttachWindowId(const XiWindowImp& window) {
    definitionNativeWindow_ = window.GetNativeWindow();
}

void XiInterfaceImp::ReportDuplicateId(int32_t id) {
    XinError(kXiErrDuplicateId, 0, id);
}

void XiInterfaceImp::ReportMissingFocusId(int32_t id, int32_t next) {
    (void)next;
    XinError(kXiErrMissingFocusId, 0, id);
}

void XiInterfaceImp::ReportFocusRootError(int32_t id, int32_t next) {
    (void)next;
    XinError(kXiErrFocusIdNamesRoot, 0, id);
}

// Window definition words.

XiItfDef* XiInterfaceImp::Words() const {
    XiObjDef* def = GetDefinition();
    return def && def->type == XIT_ITF ? static_cast<XiItfDef*>(def->type_def) : nullptr;
}

bool XiInterfaceImp::BeforeCreation(int32_t code) const {
    if (IsCreated()) {
        XinError(code, 0, GetId());
        return false;
    }
    return Words() != nullptr;
}

void XiInterfaceImp::SetWindowType(int32_t code) {
    static constexpr int32_t kNative[] = {2, 3, 0, 1, 4, 5, 6};
    XiItfDef* words = Words();
    if (!words || code < 0 || code > 6)
        return;
    words->window_type = kNative[code];
    words->type_set = 1;
}

int32_t XiInterfaceImp::GetWindowType() const {
    const XiItfDef* words = Words();
    if (!words)
        return windowType_;
    if (!words->type_set)
        return 0;
    static constexpr int32_t kType[] = {2, 3, 0, 1, 4, 5, 6};
    return words->window_type >= 0 && words->window_type <= 6 ? kType[words->window_type] : 0;
}

void XiInterfaceImp::SetFrameKind(int32_t code) {
    frameKind_ = code;
    XiItfDef* words = Words();
    if (!words)
        return;
    // The library's flags for frame kinds 1 to 4, in that order.
    words->frame_single = code == 1;
    words->frame_kind2 = code == 2;
    words->frame_modal = code == 3;
    words->frame_kind4 = code == 4;
}

void XiInterfaceImp::SetStyleFlags(int32_t bits) {
    if (bits < 0)
        bits = 0;
    if (bits == 0)
        styleFlags_ = 0;
    else
        styleFlags_ = styleFlags_ == -1 ? bits : (styleFlags_ | bits);
}

void XiInterfaceImp::SetStyleDefault(int32_t bits) {
    styleDefault_ = bits;
    if (styleFlags_ != -1)
        SetStyleFlags(bits);
}

void XiInterfaceImp::SetEditMenuUpdates(bool on) {
    if (BeforeCreation(kXiErrEditMenuCreated))
        Words()->edit_menu = on;
}

void XiInterfaceImp::SetDefaultBackground(bool on) {
    if (BeforeCreation(kXiErrBackgroundCreated))
        Words()->system_back = on;
}

void XiInterfaceImp::SetWindowScrollBars(bool on) {
    if (BeforeCreation(kXiErrScrollBarsCreated))
        Words()->scrollable = on;
}

void XiInterfaceImp::UseNativeWindow(XinWindow* native) {
    if (!BeforeCreation(kXiErrNativeWindowCreated))
        return;
    Words()->attach_window = native;
    usesNativeWindow_ = true;
}

void XiInterfaceImp::SetEnterMovesFocus(bool on) {
    if (BeforeCreation(kXiErrEnterMovesCreated))
        Words()->enter_as_tab = on;
}

void XiInterfaceImp::SetMaximizeBox(bool on) {
    if (IsCreated()) {
        XinError(kXiErrMaximizeBoxCreated, 0, GetId());
        return;
    }
    noMaximizeBox_ = !on;
}

void XiInterfaceImp::SetIcon(XI_BITMAP* image) {
    if (!BeforeCreation(kXiErrIconCreated))
        return;
    XiItfDef* words = Words();
    XI_BITMAP* old = words->bitmap;
    words->bitmap = xi_bitmap_copy(image);
    xi_bitmap_release(old);
}

bool XiInterfaceImp::GetEnterMovesFocus() const {
    if (const XiObj* obj = GetCObject())
        return XiItfDataOf(obj)->enter_as_tab != 0;
    const XiItfDef* words = Words();
    return words && words->enter_as_tab;
}

bool XiInterfaceImp::HasWindowScrollBars() const {
    if (const XiObj* obj = GetCObject())
        return XiItfDataOf(obj)->scrollable != 0;
    const XiItfDef* words = Words();
    return words && words->scrollable;
}

void XiInterfaceImp::CloseNative() {
    XiObj* obj = GetCObject();
    if (!obj) {
        XinError(kXiErrCloseNotCreated, 0, GetId());
        return;
    }
    xi_delete(obj);
}

// Conversions.

XiPoint XiInterfaceImp::FormUnitsToPixels(const XiPoint& point) {
    XiObj* obj = GetCObject();
    if (!obj) {
        XinError(kXiErrToPixelsNotCreated, 0, GetId());
        return {};
    }
    XiPoint p = point;
    XiFuToPixels(obj, &p, 1);
    return p;
}

XiRect XiInterfaceImp::FormRectToPixels(const XiRect& rect) {
    XiObj* obj = GetCObject();
    if (!obj) {
        XinError(kXiErrToPixelsNotCreated, 0, GetId());
        return {};
    }
    XiRect r = rect;
    XiFuToPixelsRect(obj, &r);
    return r;
}

int32_t XiPixelsToFormUnit(int32_t pixels, int32_t cell) {
    if (cell == 0)
        return 0;
    return static_cast<int32_t>((int64_t{pixels} * 8 + cell / 2) / cell);
}

XiPoint XiInterfaceImp::PixelsToFormUnits(const XiPoint& point) {
    if (!GetCObject()) {
        XinError(kXiErrToFormNotCreated, 0, GetId());
        return {};
    }
    const XiPoint cell = FormUnitsToPixels(XiPoint{8, 8});
    if (cell.vertical == 0 || cell.horizontal == 0)
        return {};
    return XiPoint{XiPixelsToFormUnit(point.vertical, cell.vertical),
                   XiPixelsToFormUnit(point.horizontal, cell.horizontal)};
}

XiRect XiInterfaceImp::PixelRectToFormUnits(const XiRect& rect) {
    if (!GetCObject()) {
        XinError(kXiErrToFormNotCreated, 0, GetId());
        return {};
    }
    const XiPoint from = PixelsToFormUnits(XiPoint{rect.top, rect.left});
    const XiPoint to = PixelsToFormUnits(XiPoint{rect.bottom, rect.right});
    return XiRect{from.vertical, from.horizontal, to.vertical, to.horizontal};
}

// Focus and edit commands.

void XiInterfaceImp::GetFocusControl(XiHandle<XiControlImp>& out) const {
    out.Reset();
    XiObj* obj = GetCObject();
    XiObj* focus = obj ? xi_get_focus(obj) : nullptr;
    if (focus && focus != obj)
        out.FromPointer(ControlOf(focus->app_data));
}

void XiInterfaceImp::OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) {
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsSet() && focus->IsSelfDrawn()) {
        focus->OnCommand(control, record);
        return;
    }
    if (changes_.RunEditCommand(record.tag))
        PublishChangeFlags();
}

void XiInterfaceImp::PublishChangeFlags() {
    if (XiObj* obj = GetCObject()) {
        XiItfData* data = XiItfDataOf(obj);
        data->undo_available = changes_.IsUndoEnabled();
        data->redo_available = changes_.IsRedoEnabled();
    }
}
