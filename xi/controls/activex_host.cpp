/*
 * Hosts a native window inside a self-drawn control and keeps the two in step. AttachCObject
 * requests the window and stores the control's address in its application data, which is how
 * HandleNativeEvent gets from a window event back to the control. The other methods forward
 * rectangle, visibility and focus changes only while native_ is set, so a control without a window
 * still works as a plain one. The pointer is cleared by Remove, by the destroy event or by a
 * failed creation.
 */
#include "xi/controls/activex_host.h"

#include "core/defs/resource_reader.h"
#include "core/xin_services.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/controls/progress_bar.h"
#include "xin/app.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace {

// The native window kind of a hosted ActiveX control and the word the
// native layer reads for it.
constexpr uint32_t kActiveXKind = 15;
constexpr uint32_t kActiveXStyle = 6;

} // namespace

XiActiveXImp::XiActiveXImp(int32_t id, const XiRect& rect, const XiString& programId)
    : XiSelfDrawnImp(id, rect), programId_(programId) {}

void XiActiveXImp::SetProgramId(const XiString& programId) {
    // The id is read when AttachCObject fills in the window definition, so a change after creation
    // would not reach the hosting window.
    if (IsCreated()) {
        XinError(kXiErrProgramIdCreated, 0, GetId());
        return;
    }
    programId_ = programId;
}

void XiActiveXImp::SetRect(const XiRect& rect, bool redraw) {
    XiSelfDrawnImp::SetRect(rect, redraw);
    if (IsCreated() && native_)
        XinWindowRectSet(native_, &rect);
}

XiActiveXImp::~XiActiveXImp() {
    if (native_) {
        // The word is zeroed before the window is destroyed, so that an event sent during the
        // destruction finds no control and HandleNativeEvent returns without touching this
        // half-destroyed object.
        XinWindowAppDataWrite(native_, 0);
        XinWindowDestroy(native_);
    }
}

void XiActiveXImp::Remove() {
    XiHandle<XiControlImp> self = Self(); // the base gives back the parent's reference
    XiSelfDrawnImp::Remove();
    if (native_) {
        XinWindowDestroy(native_);
        native_ = nullptr;
    }
}

void XiActiveXImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    (void)window;
    GetLayoutSizes() = XiLayoutSizes{50, 50, 50, 50, 0, 0};
}

void XiActiveXImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    SetLayoutRect(rect);
}

bool XiActiveXImp::OnLoseFocus(XiFocusEvent& record) {
    (void)record;
    // The interface's window is activated so that the keyboard leaves the hosted window together
    // with the XI focus; OnGetFocus does the opposite.
    if (XinWindow* window = XiControlWindow(*this))
        XinWindowActivate(window);
    return true;
}

bool XiActiveXImp::OnGetFocus(const XiHandle<XiControlImp>& control) {
    (void)control;
    if (native_)
        XinWindowActivate(native_);
    return true;
}

void XiActiveXImp::OnEvent46(XiRectEvent& record) {
    if (!IsCreated() || !native_)
        return;
    XinWindowRectSet(native_, &record.rect);
    XinWindowRectInvalidate(native_, nullptr);
}

void XiActiveXImp::OnWindowActive(bool active) {
    if (!active || !native_)
        return;
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    // An activated window passes the keyboard on to the hosted window only if this control holds
    // the interface's focus; otherwise it would take the keys from another control.
    if (focus.Get() == this)
        XinWindowActivate(native_);
}

void XiActiveXImp::ApplyVisibility(bool shown) {
    if (shown != shown_ && IsCreated() && native_)
        XinWindowVisibleSet(native_, shown ? 1 : 0);
    // Stored even when there is no native window yet, because AttachCObject creates the window
    // with this value as its visibility.
    shown_ = shown;
    XiSelfDrawnImp::ApplyVisibility(shown);
}

void XiActiveXImp::AttachCObject(XiObj* object) {
    XiSelfDrawnImp::AttachCObject(object);
    // A null object means detaching, which needs no window, and a window that already exists is
    // kept when an object is attached again.
    if (native_ || !object)
        return;
    XiRect r;
    GetRect(r);
    XinWindowDef def{};
    def.id = static_cast<uint32_t>(GetId());
    def.kind = kActiveXKind;
    def.rect = &r;
    def.title = programId_.c_str();
    def.prog_id = programId_.c_str();
    def.style = kActiveXStyle;
    def.visible = shown_ ? 1 : 0;
    def.enabled = 1;
    def.parent = XiControlWindow(*this);
    def.app_data = reinterpret_cast<uintptr_t>(this);
    def.handler = HandleNativeEvent;
    // Without a parent window the creation is not even tried. Success needs both a non-zero result
    // and a window in native_; any other outcome falls through to the reset and the log.
    if (def.parent && XinWindowCreate(&native_, &def) && native_)
        return;
    native_ = nullptr;
    // Hosting needs a component system that this platform does not have;
    // the refusal is logged once per process, naming what was asked for.
    static bool logged = false;
    if (!logged) {
        logged = true;
        XinDebugLog("ActiveX control '%s' cannot be hosted: no component system", programId_.c_str());
    }
}

void XiActiveXImp::HandleNativeEvent(XinWindow* window, XinEvent* event) {
    if (!window || !event)
        return;
    auto* control = reinterpret_cast<XiActiveXImp*>(XinWindowAppDataRead(window));
    if (!control)
        return;
    // Dealt with ahead of the other events: the window is ending, so the control just forgets it
    // and no operation of a derived class is called.
    if (event->type == XinEventDestroy) {
        control->native_ = nullptr;
        return;
    }
    XiHandle<XiControlImp> keep(control); // a handler may remove the control
    switch (event->type) {
    case XinEventFocus:
        // Only a gain of focus matters here. If MoveFocus is refused, the keyboard goes back to
        // the interface's window, so that it does not stay in a control without the XI focus.
        if (event->v.focus.active && !control->MoveFocus(0)) {
            if (XinWindow* itf = XiControlWindow(*control))
                XinWindowActivate(itf);
        }
        return;
    case XinEventActiveX: {
        XiActiveXEvent record(XiString(event->v.activex.name ? event->v.activex.name : ""),
                              static_cast<int32_t>(event->v.activex.count), event->v.activex.args);
        control->OnActiveXEvent(record);
        return;
    }
    case XinEventPropertyChanged: {
        XiActiveXNotification record(event->v.property.name ? event->v.property.name : "",
                                     event->v.property.dispid);
        control->OnActiveXNotify(record);
        return;
    }
    default:
        return;
    }
}

XiResActiveXImp::XiResActiveXImp() : XiActiveXImp(0, XiRect{}, XiString()) {}

XiResActiveXImp::XiResActiveXImp(XiResourceImp& node) : XiResActiveXImp() {
    IncRef(); // the handles made while reading must not end the control
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            if (node.GetKeywordId() == kXiKwProgramId)
                SetProgramId(node.GetString());
            else if (!ReadControlProperty(node, Self()))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}
