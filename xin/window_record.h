#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ui/mfc_wnd.h"
#include "xin/event.h"

// The record of one native window that stands for an XI window or control.
// It is the native layer's handle for a window: the XIN calls take it, the
// window's event core reads its handler and nesting count, and the native
// window finds it again through its user data (GWL_USERDATA). Records are
// made by the window creators and the host's start-up and freed by
// XinWindowRecordDelete: by the event core when the window is destroyed and
// no event of it is being handled, else by the dispatcher once the nesting
// count falls back to 0. GUI thread only.

enum XinWindowKind : int32_t {
    XinKindMainFrame = 0,
    XinKindDocument = 1,
    XinKindPopup = 2,
    XinKindScrollBar = 3,
    XinKindTask = 4,
    XinKindButton = 5,
    XinKindRadio = 6,
    XinKindCheckBox = 7,
    XinKindDockBar = 9,
    XinKindAnimation = 11,
    XinKindActiveX = 12,
    XinKindChild = 13,
    XinKindDockWindow = 14,
    XinKindTabControl = 15,
};

constexpr uint16_t kXinWindowSignature = 1000;
constexpr int kXinHotKeySlots = 36;

class XIDCOwner;

struct XinWindow {
    uint32_t shift_down, control_down, alt_down; // modifier state as last refreshed
    int32_t nesting;                             // events of the window being handled
    uint32_t alive;                              // 0 once a destroy had to be deferred
    XinEventHandler handler;
    plat::HCURSOR cursor;
    plat::HGDIOBJ back_brush; // owned solid brush, or null
    uint32_t back_color;
    uint32_t caret_enabled;
    int32_t caret_h, caret_v, caret_height;
    uint32_t caret_shown, caret_created;
    uint32_t hot_keys[kXinHotKeySlots]; // slot i marks Alt + "0".."9", "A".."Z"
    uint32_t uses_frame_menu;
    uint32_t bar_flag;
    int32_t attached_count;
    int32_t press_h, press_v; // the pending mouse press; all 0 when none
    uint32_t press_button;
    uint32_t sized;
    XinWindow* vscroll_bar;
    XinWindow* hscroll_bar;
    uint32_t creating;
    uint32_t placed;
    uint32_t destroy_requested;
    plat::HGDIOBJ offscreen_bitmap;
    uint32_t print_abort;
    uint32_t dock_sized;
    uint32_t minimizable;
    uint32_t has_system_menu;
    std::string pending_text;
    int32_t min_track_width, min_track_height;
    std::string status_text;
    plat::CWnd* native; // null for the task record and once the window is gone
    uintptr_t app_data; // pointer-wide: the class layer keeps addresses here
    void* xi_interface; // the XI interface of the window, when the XI side keeps it here; else null
    uint16_t signature;
    void* print_job;
    XinWindow* attached_next; // owner: head of the attached list; member: the next member
    int32_t control_id;
    int32_t kind;
    int32_t native_class;
    // The drawing state of native, found once: a window's class never
    // changes while the record holds it, and every drawing call asks.
    plat::CWnd* drawn_native; // the window drawn_state belongs to; null until asked
    XIDCOwner* drawn_state;   // null when that window keeps no drawing state
};

// Fills every field with its default for the kind; native may be null.
XinWindow* XinWindowRecordInit(XinWindow* record, plat::CWnd* native, int32_t kind);
// A new record built by XinWindowRecordInit; null when memory runs out.
XinWindow* XinWindowRecordNew(plat::CWnd* native, int32_t kind);
// Deletes the background brush, the texts and the record.
void XinWindowRecordDelete(XinWindow* record);

inline void XinWindowSignatureSet(XinWindow* record, uint16_t signature) {
    record->signature = signature;
}
inline int16_t XinWindowGetSignature(const XinWindow* record) {
    return static_cast<int16_t>(record->signature);
}
inline plat::CWnd* XinWindowGetNative(const XinWindow* record) {
    return record->native;
}
inline int32_t XinWindowGetKind(const XinWindow* record) {
    return record->kind;
}
inline uintptr_t XinWindowAppDataRead(const XinWindow* record) {
    return record->app_data;
}
inline void XinWindowAppDataWrite(XinWindow* record, uintptr_t word) {
    record->app_data = word;
}
inline void* XinWindowPrintJobGet(const XinWindow* record) {
    return record->print_job;
}
inline void XinWindowPrintJobSet(XinWindow* record, void* job) {
    record->print_job = job;
}

// The native window of a record and its kind: null for a null record; for
// the task record the desktop window object while the main frame exists.
plat::CWnd* XinWindowLookup(const XinWindow* record, int32_t* kind);
// -1 and no change for a null record or the task record.
int32_t XinWindowDataGet(const XinWindow* record);
void XinWindowDataSet(XinWindow* record, uint32_t word);

// The record stored in a native window's user data, or null. The checked
// form accepts it only with the valid signature.
XinWindow* XinWindowFromHwnd(plat::HWND hwnd);
XinWindow* XinWindowFromHwndChecked(plat::HWND hwnd);
inline XinWindow* XinWindowFromNative(const plat::CWnd* native) {
    return native ? XinWindowFromHwnd(native->GetSafeHwnd()) : nullptr;
}
// Stores the record in its native window's user data.
void XinWindowStore(XinWindow* record);

// The attached list of controls of an owner window.
void XinWindowAttach(XinWindow* owner, XinWindow* member);
void XinWindowDetach(XinWindow* owner, XinWindow* member);
void XinWindowScrollBarAttach(XinWindow* owner, XinWindow* member);
// Takes a window being destroyed out of the attached list of the record of
// its parent window (the main frame's for the MDI client), so that the list
// never holds a freed record. No effect when the parent has no record.
void XinWindowDetachFromParent(XinWindow* member);
// Destroys every attached record (the destroy operation is installed by the
// window operations; until then the native windows are destroyed directly).
void XinWindowAttachedDestroyAll(XinWindow* owner);
using XinWindowDestroyFn = void (*)(XinWindow* record);
XinWindowDestroyFn XinWindowDestroyFnSet(XinWindowDestroyFn destroy);

bool XinHwndIsScrollBar(const plat::CWnd* native);
bool XinHwndIsButton(const plat::CWnd* native);

void XinWindowPendingTextSet(XinWindow* record, const char* text);
void XinWindowPendingTextTake(XinWindow* record, std::string* out);
