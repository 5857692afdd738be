#include "xi/classes/window.h"

#include <strings.h>

#include <algorithm>
#include <cassert>
#include <vector>

#include "core/xin_services.h"
#include "xi/base/font.h"
#include "xi/classes/control_iter.h"
#include "xi/classes/interface.h"
#include "xi/classes/xi_calls.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/menu.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/services/window_place.h"
#include "xin/window_ops.h"

namespace {

// The process-wide state of the window class.
struct WindowGlobals {
    XiHandle<XiWindowImp> head;         // the first window of the list
    XiHandle<XiWindowImp> beingCreated; // its interface's first event is awaited
    XiHandleArray creationQueue{10};    // windows waiting to be created, oldest first
    XiHandle<XiWindowImp> hoverWindow;  // the window whose hover timer runs
    int32_t hoverTimerId = -1;          // that timer's XIN id
    bool quitRequested = false;
};

// Never destroyed: windows still listed at exit must not outlive the state
// their destructors touch.
WindowGlobals& Globals() {
    static WindowGlobals* globals = new WindowGlobals;
    return *globals;
}

constexpr int32_t kHoverMilliseconds = 600;

// Stops the hover timer on the window that runs it.
void StopHoverTimer() {
    WindowGlobals& g = Globals();
    if (g.hoverWindow.IsSet())
        XinWindowTimerKill(g.hoverWindow->GetNativeWindow(), g.hoverTimerId);
    g.hoverWindow.Reset();
    g.hoverTimerId = -1;
}

// A native window's client area in the task window's coordinates.
XinRect TaskRectOf(XinWindow* native) {
    XinRect r{};
    XinWindowClientRectGet(native, &r);
    XinWindowRectTranslate(native, XinWindowTaskGet(), &r);
    return r;
}

// The window list holds each window once and ends: a window linked twice
// would close the list into a ring that every walk follows for ever.
[[maybe_unused]] bool WindowListIsConsistent() {
    std::vector<const XiWindowImp*> seen;
    for (const XiWindowImp* w = Globals().head.Get(); w; w = w->GetNext().Get()) {
        if (std::find(seen.begin(), seen.end(), w) != seen.end())
            return false;
        seen.push_back(w);
    }
    return true;
}

bool IsMainFrameWindow(const XiWindowImp& window) {
    XinWindow* main = XinWindowMainFrameGet();
    return main && window.GetNativeWindow() == main;
}

} // namespace

XiWindowImp::XiWindowImp(const XiHandle<XiInterfaceImp>& interface) : interface_(interface) {}

XiWindowImp::XiWindowImp(XinWindow* native) : native_(native), created_(true), drawn_(true) {
    XinWindow* main = XinWindowMainFrameGet();
    menuFlag_ = native && native == main;
}

XiWindowImp::XiWindowImp() = default;

XiWindowImp::~XiWindowImp() {
    if (Globals().hoverWindow.IsSet())
        StopHoverTimer();
    if (interface_.IsSet())
        interface_->ForgetWindow(this);
}

// Walks over the interface's controls.

template <class Op> bool XiWindowImp::WalkAll(Op op, bool until) const {
    if (interface_.IsEmpty())
        return false;
    XiControlIterImp iter{XiHandle<XiControlImp>(interface_)};
    for (iter.First(); iter.HasCurrent(); iter.Next()) {
        // An interface may hold list objects that have no control.
        XiControlImp* control = iter.Current();
        if (control && op(*control) && until)
            return true;
    }
    return false;
}

template <class Op> bool XiWindowImp::WalkSelfDrawn(Op op, bool until) const {
    return WalkAll([&op](XiControlImp& control) { return control.IsSelfDrawn() && op(control); }, until);
}

// Closing.

bool XiWindowImp::Close(bool flag) {
    if (closed_)
        return true;
    XiHandle<XiWindowImp> self(this); // closing may drop the list's reference
    if (!CanClose(flag))
        return false;
    OnClose();
    if (interface_.IsSet() && interface_->IsCreated())
        interface_->CloseNative();
    closed_ = true;
    return true;
}

bool XiWindowImp::CanClose(bool flag) {
    (void)flag;
    return !WalkSelfDrawn([](XiControlImp& control) { return !control.CanClose(); }, true);
}

void XiWindowImp::Show(bool shown) {
    if (created_ && native_) {
        XinWindowVisibleSet(native_, shown);
    } else if (interface_.IsSet()) {
        if (XiObjDef* def = interface_->GetDefinition(); def && def->type == XIT_ITF)
            static_cast<XiItfDef*>(def->type_def)->visible = shown;
        interface_->SetShown(shown);
    }
    visible_ = shown;
}

// The window list.

void XiWindowImp::LinkIntoList() {
    WindowGlobals& g = Globals();
    next_.Reset();
    XiHandle<XiWindowImp> last;
    if (LastWindow(last))
        last->next_ = XiHandle<XiWindowImp>(this);
    else
        g.head = XiHandle<XiWindowImp>(this);
    assert(WindowListIsConsistent() && "a window joined the list twice");
}

void XiWindowImp::UnlinkFromList() {
    WindowGlobals& g = Globals();
    XiHandle<XiWindowImp> self(this);
    if (g.head.Get() == this) {
        g.head = next_;
    } else {
        for (XiWindowImp* w = g.head.Get(); w; w = w->next_.Get()) {
            if (w->next_.Get() == this) {
                w->next_ = next_;
                break;
            }
        }
    }
    next_.Reset();
    assert(WindowListIsConsistent());
}

void XiWindowImp::GetWindowListHead(XiHandle<XiWindowImp>& out) {
    out = Globals().head;
}

bool XiWindowImp::FirstWindow(XiHandle<XiWindowImp>& window) {
    window = Globals().head;
    return window.IsSet();
}

bool XiWindowImp::NextWindow(XiHandle<XiWindowImp>& window) {
    if (window.IsSet())
        window = XiHandle<XiWindowImp>(window->next_);
    return window.IsSet();
}

bool XiWindowImp::LastWindow(XiHandle<XiWindowImp>& out) {
    out.Reset();
    for (XiWindowImp* w = Globals().head.Get(); w; w = w->next_.Get())
        out.FromPointer(w);
    return out.IsSet();
}

bool XiWindowImp::PreviousWindow(const XiHandle<XiWindowImp>& window, XiHandle<XiWindowImp>& out) {
    if (window.IsEmpty())
        return LastWindow(out);
    out.Reset();
    for (XiWindowImp* w = Globals().head.Get(); w; w = w->next_.Get()) {
        if (w->next_.Get() == window.Get()) {
            out.FromPointer(w);
            return true;
        }
    }
    return false;
}

XiHandle<XiWindowImp> XiWindowImp::FindByNative(const XinWindow* native) {
    for (XiWindowImp* w = Globals().head.Get(); w; w = w->next_.Get()) {
        if (w->native_ == native)
            return XiHandle<XiWindowImp>(w);
    }
    return {};
}

XiHandle<XiWindowImp> XiWindowImp::FindByName(const XiString& name) {
    return FindByNameNth(name, 1);
}

XiHandle<XiWindowImp> XiWindowImp::FindByNameNth(const XiString& name, int32_t n) {
    for (XiWindowImp* w = Globals().head.Get(); w && n > 0; w = w->next_.Get()) {
        if (w->name_.Equals(name) && --n == 0)
            return XiHandle<XiWindowImp>(w);
    }
    return {};
}

XiHandle<XiWindowImp> XiWindowImp::FindByNameNthIgnoringCase(const XiString& name, int32_t n) {
    for (XiWindowImp* w = Globals().head.Get(); w && n > 0; w = w->next_.Get()) {
        if (strcasecmp(w->name_.c_str(), name.c_str()) == 0 && --n == 0)
            return XiHandle<XiWindowImp>(w);
    }
    return {};
}

int32_t XiWindowImp::OrdinalOfName(const XiHandle<XiWindowImp>& window) {
    if (window.IsEmpty())
        return 0;
    int32_t count = 0;
    for (XiWindowImp* w = Globals().head.Get(); w; w = w->next_.Get()) {
        if (w->name_.Equals(window->name_))
            ++count;
        if (w == window.Get())
            return count;
    }
    return 0;
}

void XiWindowImp::CloseByName(const XiString& name, bool all) {
    XiHandle<XiWindowImp> w = Globals().head;
    while (w.IsSet()) {
        XiHandle<XiWindowImp> next = w->next_;
        if (w->name_.Equals(name)) {
            w->Close(false);
            if (!all)
                return;
        }
        w = next;
    }
}

template <class Spare> bool XiWindowImp::CloseAllBut(Spare spare) {
    // Every window is asked once: one that agrees but stays open (its native
    // window refuses to go) must not make the rescan loop for ever.
    std::vector<XiHandle<XiWindowImp>> asked;
    const auto wasAsked = [&asked](const XiWindowImp* w) {
        for (const XiHandle<XiWindowImp>& a : asked) {
            if (a.Get() == w)
                return true;
        }
        return false;
    };
    const auto pending = [&](const XiWindowImp* w) {
        return !spare(w) && !IsMainFrameWindow(*w) && !w->closed_ && !wasAsked(w);
    };
    XiHandle<XiWindowImp> w = Globals().head;
    for (;;) {
        while (w.IsSet()) {
            XiHandle<XiWindowImp> next = w->next_;
            if (!spare(w.Get()) && !IsMainFrameWindow(*w) && !wasAsked(w.Get())) {
                asked.push_back(w);
                if (!w->Close(false))
                    return false;
            }
            w = next;
        }
        // Closing may have opened windows, or moved some behind the walk.
        for (XiWindowImp* s = Globals().head.Get(); s && w.IsEmpty(); s = s->next_.Get()) {
            if (pending(s))
                w.FromPointer(s);
        }
        if (w.IsEmpty())
            return true;
    }
}

bool XiWindowImp::CloseAll(const XiHandle<XiWindowImp>& except) {
    return CloseAllBut([&except](const XiWindowImp* w) { return except.Get() == w; });
}

bool XiWindowImp::CloseAllExcept(const XiHandleArray& except) {
    return CloseAllBut([&except](const XiWindowImp* w) {
        for (int32_t i = 0; i < except.GetCount(); ++i) {
            if (except.At(i).Get() == w)
                return true;
        }
        return false;
    });
}

void XiWindowImp::RefreshAll() {
    XiHandle<XiWindowImp> w = Globals().head;
    while (w.IsSet()) {
        XiHandle<XiWindowImp> next = w->next_;
        w->Refresh();
        w = next;
    }
}

void XiWindowImp::RequestQuit() noexcept {
    Globals().quitRequested = true;
}

bool XiWindowImp::IsQuitRequested() noexcept {
    return Globals().quitRequested;
}

void XiWindowImp::ClearQuitRequest() noexcept {
    Globals().quitRequested = false;
}

XiHandle<XiWindowImp> XiWindowImp::GetWindowBeingCreated() {
    return Globals().beingCreated;
}

bool XiWindowImp::ClearWindowBeingCreated(const XiWindowImp* window) {
    WindowGlobals& g = Globals();
    if (g.beingCreated.IsEmpty() || g.beingCreated.Get() != window)
        return false;
    g.beingCreated.Reset();
    return true;
}

int32_t XiWindowImp::GetCreationQueueCount() {
    return Globals().creationQueue.GetCount();
}

XiHandle<XiWindowImp> XiWindowImp::GetHoverWindow() {
    return Globals().hoverWindow;
}

int32_t XiWindowImp::GetHoverTimerId() noexcept {
    return Globals().hoverTimerId;
}

// Frame metrics.

int32_t XiWindowImp::FrameTop(int32_t type, bool caption) {
    const int32_t captionHeight = caption ? XinMetricGet(15) : 0;
    switch (type) {
    case 0:
        return XinMetricGet(8) + captionHeight;
    case 1:
        return XinMetricGet(6) + captionHeight;
    case 2:
        return XinMetricGet(8);
    case 3:
        return 1;
    case 4:
    case 5:
        return XinMetricGet(8) + XinMetricGet(16);
    default:
        return 0;
    }
}

int32_t XiWindowImp::FrameSide(int32_t type) {
    switch (type) {
    case 0:
    case 2:
        return XinMetricGet(9);
    case 1:
        return XinMetricGet(7);
    case 3:
        return 1;
    default:
        return 0;
    }
}

int32_t XiWindowImp::FrameBottom(int32_t type) {
    switch (type) {
    case 0:
    case 2:
        return XinMetricGet(8);
    case 1:
        return XinMetricGet(6);
    case 3:
        return 1;
    default:
        return 0;
    }
}

// Creation.

void XiWindowImp::PlaceBeforeCreation() {
    XiInterfaceImp& itf = *interface_;
    XiRect r = itf.GetDefinitionRect();
    XiRect defined;
    itf.GetRect(defined);
    const auto movedTo = [&defined](int32_t top, int32_t left) {
        return XiRect{top, left, top + defined.bottom - defined.top, left + defined.right - defined.left};
    };
    if (r == XiRect{}) {
        r = defined;
        const int32_t kind = itf.GetFrameKind();
        XinWindow* main = XinWindowMainFrameGet();
        XinRect client{};
        if ((kind == 1 || kind == 3) && main && XinWindowClientRectGet(main, &client)) {
            XinWindowRectTranslate(main, XinWindowTaskGet(), &client);
            const int32_t height = r.bottom - r.top;
            const int32_t width = r.right - r.left;
            r = movedTo((client.bottom - client.top - height) / 2 + client.top,
                        (client.right - client.left - width) / 2 + client.left);
        }
    } else if (r.top >= r.bottom || r.left >= r.right) {
        r = movedTo(r.top, r.left);
    } else if (itf.IsAnchored()) {
        showAfterCreate_ = visible_;
        Show(false);
        anchorHeight_ = r.bottom - r.top;
        r = movedTo(r.bottom, r.left);
    }
    itf.SetDefinitionRect(r);
    if (XiObjDef* def = itf.GetDefinition(); def && def->type == XIT_ITF) {
        if (!static_cast<XiItfDef*>(def->type_def)->menu_window)
            itf.SetEditMenuUpdates(false);
    }
}

void XiWindowImp::PlaceAnchored() {
    XinWindow* native = interface_->GetWindowHandle();
    XinWindow* task = XinWindowTaskGet();
    XinRect w{}, t{};
    if (!native || !XinWindowClientRectGet(native, &w) || !XinWindowClientRectGet(task, &t))
        return;
    XinWindowRectTranslate(native, task, &w);
    bool moved = false;
    if (w.bottom > t.bottom) {
        const int32_t up = (w.bottom - w.top) + anchorHeight_;
        w.top -= up;
        w.bottom -= up;
        moved = true;
    }
    if (w.right > t.right) {
        // Left by the overhang, but never past the task window's left edge.
        int32_t left = w.right - t.right;
        if (w.left - left < t.left)
            left = w.left - t.left;
        if (left > 0) {
            w.left -= left;
            w.right -= left;
            moved = true;
        }
    }
    if (moved) {
        // Moved by the difference, in the coordinates the window is set in.
        const XinRect now = TaskRectOf(native);
        XinRect placed{};
        if (!XinWindowPlacementGet(native, &placed))
            return;
        XiRectMove(&placed, w.top - now.top, w.left - now.left);
        XinWindowRectSet(native, &placed);
    }
}

bool XiWindowImp::CreateFrame() {
    if (interface_.IsEmpty())
        return false;
    XinCursorWaitBegin();
    // The controls' size limits are measured before anything is placed; the
    // main frame stands in for the window that does not exist yet. Before
    // the library has its default font (a window made ahead of the
    // application's start) there is nothing to measure text with: the first
    // relayout measures then.
    XiFontHandle defaultFont;
    XiFontGetDefault(defaultFont);
    if (XinWindow* main = XinWindowMainFrameGet(); main && defaultFont.IsSet())
        interface_->MeasureLayout(XiMake<XiWindowImp>(main));
    PlaceBeforeCreation();
    WindowGlobals& g = Globals();
    if (g.beingCreated.IsSet()) {
        g.creationQueue.Append(XiHandle<XiWindowImp>(this));
        return true;
    }
    XiHandle<XiWindowImp> self(this);
    g.beingCreated = self;
    if (!interface_->CreateIn(*this)) {
        ClearWindowBeingCreated(this);
        return false;
    }
    if (!interface_->IsDetached() && interface_->IsAnchored()) {
        PlaceAnchored();
        if (showAfterCreate_)
            Show(true);
    }
    return true;
}

void XiWindowImp::Create() {
    if (interface_.IsEmpty() || interface_->IsDetached())
        return;
    native_ = interface_->GetWindowHandle();
    LinkIntoList();
    created_ = true;
    if (showAfterCreate_)
        Show(true);
    EnsureMinimumOfInterface();
    // The next waiting window; one whose interface cannot be created is
    // dropped so that the windows after it are not kept waiting for ever.
    WindowGlobals& g = Globals();
    while (g.beingCreated.IsEmpty() && g.creationQueue.GetCount() > 0) {
        XiHandle<XiWindowImp> next = XiHandle<XiWindowImp>::Cast(g.creationQueue.At(0));
        g.creationQueue.RemoveAt(0);
        g.beingCreated = next;
        if (!next->interface_->CreateIn(*next))
            ClearWindowBeingCreated(next.Get());
    }
}

// Destruction.

void XiWindowImp::OnDestroy() {
    XiHandle<XiWindowImp> self(this); // the list's reference goes below
    if (Globals().hoverWindow.Get() == this)
        StopHoverTimer();
    UnlinkFromList();
    WalkSelfDrawn(
        [](XiControlImp& control) {
            control.OnWindowDestroy();
            return false;
        },
        false);
    if (interface_.IsSet())
        interface_->DetachTree();
    closed_ = true;
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        clients_.AtAs<XiNotifyCloseClientImp>(i)->OnWindowClosed();
}

void XiWindowImp::AddNotifyCloseClient(const XiHandle<XiNotifyCloseClientImp>& client) {
    if (!closed_ && client.IsSet())
        clients_.Append(client);
}

void XiWindowImp::RemoveNotifyCloseClient(const XiNotifyCloseClientImp* client) {
    for (int32_t i = 0; i < clients_.GetCount(); ++i) {
        if (clients_.At(i).Get() == client) {
            clients_.RemoveAt(i);
            return;
        }
    }
}

// Event operations.

void XiWindowImp::OnCommand(XiCommandEvent& command) {
    if (interface_.IsSet())
        interface_->OnCommand(XiHandle<XiControlImp>(interface_), command);
}

void XiWindowImp::DrawControls(XiRectEvent& rect) {
    // The caret stays hidden for the whole walk, not once per control.
    if (native_)
        xi_caret_suspend(native_);
    WalkAll(
        [&rect](XiControlImp& control) {
            if (!control.PaintsAfterWalk(rect.rect))
                control.OnPaint(rect.rect);
            return false;
        },
        false);
    if (native_)
        xi_caret_resume(native_);
    drawn_ = true;
}

bool XiWindowImp::OnGetFocus(const XiHandle<XiControlImp>& control) {
    return control.IsEmpty() || control->OnGetFocus(control);
}

bool XiWindowImp::OnLoseFocus(XiFocusEvent& focus) {
    return focus.control.IsEmpty() || focus.control->OnLoseFocus(focus);
}

void XiWindowImp::OnSelect(const XiHandle<XiControlImp>& control) {
    if (control.IsSet())
        control->OnSelect(control);
}

void XiWindowImp::OnChange(const XiHandle<XiControlImp>& control) {
    if (control.IsSet())
        control->OnChange(control);
}

void XiWindowImp::OnActivate(const XiHandle<XiControlImp>& control) {
    if (control.IsSet())
        control->OnActivate(control);
}

bool XiWindowImp::OnRowEvent(const XiHandle<XiControlImp>& control, XiRowEventRecord& record) {
    return control.IsEmpty() || control->OnRowEvent(control, record);
}

bool XiWindowImp::OnEvent40(const XiHandle<XiControlImp>& control, XiEvent40Record& record) {
    return control.IsEmpty() || control->OnEvent40(control, record);
}

bool XiWindowImp::OnEvent39(const XiHandle<XiControlImp>& control, XiEvent39Record& record) {
    return control.IsEmpty() || control->OnEvent39(control, record);
}

bool XiWindowImp::OnEvent38(const XiHandle<XiControlImp>& control, XiEvent38Record& record) {
    return control.IsEmpty() || control->OnEvent38(control, record);
}

bool XiWindowImp::OnWindowKey(XiKeyEvent& key) {
    if (interface_.IsEmpty())
        return true;
    return interface_->OnChar(XiHandle<XiControlImp>(interface_), key);
}

bool XiWindowImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& key) {
    return control.IsEmpty() || control->OnChar(control, key);
}

bool XiWindowImp::OnRecordRequest19(const XiHandle<XiControlImp>& control, XiRecordRequest& record) {
    return control.IsEmpty() || control->OnRecordRequest19(control, record);
}

bool XiWindowImp::OnRecordRequest20(const XiHandle<XiControlImp>& control, XiRecordRequest& record) {
    return control.IsEmpty() || control->OnRecordRequest20(control, record);
}

bool XiWindowImp::OnRecordRequest21(const XiHandle<XiControlImp>& control, XiRecordRequest& record) {
    return control.IsEmpty() || control->OnRecordRequest21(control, record);
}

bool XiWindowImp::OnRecordRequest23(const XiHandle<XiControlImp>& control, XiRecordRequest& record) {
    return control.IsEmpty() || control->OnRecordRequest23(control, record);
}

void XiWindowImp::OnCellRequest(const XiHandle<XiControlImp>& control, XiCellRequest& record) {
    if (control.IsSet())
        control->OnCellRequest(control, record);
}

void XiWindowImp::OnEvent22(const XiHandle<XiControlImp>& control, XiEvent22Record& record) {
    if (control.IsSet())
        control->OnEvent22(control, record);
}

void XiWindowImp::OnEvent34(const XiHandle<XiControlImp>& control, XiEvent34Record& record) {
    if (control.IsSet())
        control->OnEvent34(control, record);
}

void XiWindowImp::OnEvent35(const XiHandle<XiControlImp>& control, XiEvent35Record& record) {
    if (control.IsSet())
        control->OnEvent35(record);
}

void XiWindowImp::OnEvent41(const XiHandle<XiControlImp>& control, XiEvent41Record& record) {
    if (control.IsSet())
        control->OnEvent41(control, record);
}

void XiWindowImp::OnEvent42(const XiHandle<XiControlImp>& control, XiEvent42Record& record) {
    if (control.IsSet())
        control->OnEvent42(record);
}

void XiWindowImp::OnEvent46(const XiHandle<XiControlImp>& control, XiRectEvent& rect) {
    if (control.IsSet())
        control->OnEvent46(rect);
}

bool XiWindowImp::OnEvent45(const XiHandle<XiControlImp>& control, XiEvent45Record& record) {
    return control.IsEmpty() || control->OnEvent45(record);
}

void XiWindowImp::OnEvent47(const XiHandle<XiControlImp>& control, uintptr_t word) {
    if (control.IsSet())
        control->OnEvent47(word);
}

void XiWindowImp::OnEvent48(const XiHandle<XiControlImp>& control, XiEvent48Record& record) {
    if (control.IsSet())
        control->OnEvent48(record);
}

bool XiWindowImp::OnTabChange(const XiHandle<XiControlImp>& control, XiNotifyEvent& notify) {
    return control.IsEmpty() || control->OnTabChange(notify);
}

void XiWindowImp::SetActive(bool active) {
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsSet())
        focus->OnWindowActive(active);
}

void XiWindowImp::OnNativePaint(XiRectEvent& rect) {
    WalkAll(
        [&rect](XiControlImp& control) {
            control.OnNativePaint(rect.rect);
            return false;
        },
        false);
}

void XiWindowImp::OnNative44(XiNative44Record& record) {
    // The word names the C-level object whose area the native layer asks
    // to have painted (a folder-tab strip's page area).
    XiObj* itf = interface_.IsSet() ? interface_->GetCObject() : nullptr;
    XiObj* obj = itf ? xi_get_obj(itf, static_cast<int32_t>(record.word)) : nullptr;
    XiHandle<XiControlImp> control(obj ? reinterpret_cast<XiControlImp*>(obj->app_data) : nullptr);
    if (control.IsSet())
        control->InvalidateRect(record.rect);
}

void XiWindowImp::OnSize(XiSizeEvent& size) {
    WalkSelfDrawn(
        [&size](XiControlImp& control) {
            control.OnSize(size);
            return false;
        },
        false);
}

void XiWindowImp::OnMove(XiMoveEvent& move) {
    WalkSelfDrawn(
        [&move](XiControlImp& control) {
            control.OnMove(move);
            return false;
        },
        false);
}

bool XiWindowImp::OnMouseUp(XiMouseEvent& mouse) {
    return !WalkSelfDrawn([&mouse](XiControlImp& control) { return control.OnMouseUp(mouse); }, true);
}

bool XiWindowImp::OnMouseDown(XiMouseEvent& mouse) {
    return !WalkSelfDrawn([&mouse](XiControlImp& control) { return control.OnMouseDown(mouse); }, true);
}

bool XiWindowImp::OnMouseDoubleClick(XiMouseEvent& mouse) {
    return !WalkSelfDrawn([&mouse](XiControlImp& control) { return control.OnMouseDoubleClick(mouse); },
                          true);
}

void XiWindowImp::OnMouseMove(XiMouseEvent& mouse) {
    WindowGlobals& g = Globals();
    if (g.hoverWindow.IsSet())
        XinWindowTimerKill(g.hoverWindow->GetNativeWindow(), g.hoverTimerId);
    g.hoverTimerId = native_ ? XinWindowTimerCreate(native_, kHoverMilliseconds) : -1;
    g.hoverWindow = XiHandle<XiWindowImp>(this);
    hoverPoint_ = mouse.point;
    WalkSelfDrawn([&mouse](XiControlImp& control) { return control.OnMouseMove(mouse); }, true);
}

bool XiWindowImp::OnMouseWheel(XiMouseEvent& mouse) {
    return !WalkSelfDrawn([&mouse](XiControlImp& control) { return control.OnMouseWheel(mouse); }, true);
}

void XiWindowImp::OnTimer(XiTimerEvent& timer) {
    WindowGlobals& g = Globals();
    if (g.hoverTimerId != -1 && timer.id == g.hoverTimerId) {
        XinWindowTimerKill(native_, timer.id);
        g.hoverWindow.Reset();
        g.hoverTimerId = -1;
        OnHoverElapsed(hoverPoint_);
        return;
    }
    WalkSelfDrawn([&timer](XiControlImp& control) { return control.OnTimer(timer); }, true);
}

bool XiWindowImp::OnHoverElapsed(const XiPoint& point) {
    return WalkSelfDrawn([&point](XiControlImp& control) { return control.OnHoverElapsed(point); }, true);
}

void XiWindowImp::OnRawEvent(XiEvent& event) {
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsSet() && focus->IsSelfDrawn())
        focus->OnRawEvent(event);
}

bool XiWindowImp::OnHelp() {
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsSet() && focus->IsSelfDrawn())
        return !focus->OnHelp();
    return true;
}

bool XiWindowImp::CanDrop(XiDropEvent& drop) {
    return WalkAll([&drop](XiControlImp& control) { return control.CanDrop(drop); }, true);
}

void XiWindowImp::OnDrop31() {
    WalkAll(
        [](XiControlImp& control) {
            control.OnDrop31();
            return false;
        },
        false);
}

bool XiWindowImp::Drop(XiDropEvent& drop) {
    return WalkAll([&drop](XiControlImp& control) { return control.Drop(drop); }, true);
}

bool XiWindowImp::OnNotify36(uint16_t value) {
    return WalkAll([value](XiControlImp& control) { return control.OnNotify36(value); }, true);
}

bool XiWindowImp::OnNotify37(XiNotify37Record& record) {
    return WalkAll([&record](XiControlImp& control) { return control.OnNotify37(record); }, true);
}

void XiWindowImp::OnEvent10_41() {
    WalkAll(
        [](XiControlImp& control) {
            control.OnEvent10_41();
            return false;
        },
        false);
}

// Queries and native services.

void XiWindowImp::GetFocusControl(XiHandle<XiControlImp>& out) const {
    out.Reset();
    if (interface_.IsSet())
        interface_->GetFocusControl(out);
}

XiRect XiWindowImp::GetPixelRect() const {
    XinRect r{};
    if (native_)
        XinWindowClientRectGet(native_, &r);
    return r;
}

XiRect XiWindowImp::GetNativeRect() const {
    XinRect r{};
    if (native_)
        XinWindowRectGet(native_, &r);
    return r;
}

XiRect XiWindowImp::ToTaskCoordinates(const XiRect& rect) const {
    XinRect r = rect;
    if (native_)
        XinWindowRectTranslate(native_, XinWindowTaskGet(), &r);
    return r;
}

void XiWindowImp::EnsureMinimumOfInterface() {
    if (interface_.IsEmpty())
        return;
    const XiLayoutSizes& sizes = interface_->GetLayoutSizes();
    if (sizes.minimum_width != 0)
        EnsureMinimumSize(XiPoint{sizes.minimum_height, sizes.minimum_width});
}

void XiWindowImp::EnsureMinimumSize(const XiPoint& size) {
    if (!native_)
        return;
    XinWindowMinSizeSet(native_, &size);
    XinRect client{};
    if (!XinWindowClientRectGet(native_, &client))
        return;
    const int32_t height = client.bottom - client.top;
    const int32_t width = client.right - client.left;
    if (height >= size.vertical && width >= size.horizontal)
        return;
    // Grow the client area where it stands.
    XinRect placed{};
    if (!XinWindowPlacementGet(native_, &placed))
        return;
    placed.bottom = placed.top + std::max(height, size.vertical);
    placed.right = placed.left + std::max(width, size.horizontal);
    XinWindowRectSet(native_, &placed);
}

void XiWindowImp::SetTitle(const char* text) {
    if (native_)
        XinWindowTitleSet(native_, text);
}

bool XiWindowImp::NeedsPaint(const XiRect& rect) const {
    return !native_ || XinWindowRectNeedsUpdate(native_, &rect) != 0;
}

void XiWindowImp::PostEvent24(uint32_t first, uint32_t second) {
    if (!native_ || !native_->handler)
        return;
    XinEvent event = XinEventMake(XinEventUser);
    event.v.user.a = first;
    event.v.user.b = second;
    native_->handler(native_, &event);
}

void XiWindowImp::SendKey(int32_t key, bool shift, bool control, bool alt) {
    if (!native_)
        return;
    XinEvent event = XinEventMake(XinEventCharacter);
    event.v.key.key = static_cast<uint16_t>(key);
    event.v.key.shift = shift;
    event.v.key.control = control;
    event.v.key.alt = alt;
    xi_event(native_, &event);
}

void XiWindowImp::CheckMenuItem(int32_t tag, bool checked) {
    if (native_)
        XinWindowMenuItemCheck(native_, tag, checked);
}

void XiWindowImp::EnableMenuItem(int32_t tag, bool enabled) {
    if (native_)
        XinWindowMenuItemEnable(native_, tag, enabled);
}

void XiWindowImp::SetMenuItemText(int32_t tag, const char* text) {
    if (native_)
        XinWindowMenuItemTextChange(native_, tag, text);
}

void XiWindowImp::SetMenuItemHelp(int32_t tag, const char* text) {
    if (native_)
        XinWindowMenuItemHelpChange(native_, tag, text);
}

void XiWindowImp::InvalidateRect(const XiRect* rect) {
    XinWindowRectInvalidate(native_, rect);
}

XiHandle<XiControlImp> XiWindowImp::LookupControl(int32_t id) const {
    XiHandle<XiControlImp> found;
    if (interface_.IsSet())
        interface_->FindById(found, id);
    return found;
}

// The deferred close.

XiOperationWindowCloseImp::XiOperationWindowCloseImp(const XiHandle<XiInterfaceImp>& interface, bool flag)
    : interface_(interface), flag_(flag) {}

void XiOperationWindowCloseImp::Run() {
    XiObj* obj = interface_.IsSet() ? interface_->GetCObject() : nullptr;
    if (obj && XiItfFocusBusy(obj)) {
        XiOperationQueueAdd(obj, XiHandle<XiOperationImp>(this));
        return;
    }
    XiHandle<XiWindowImp> window;
    if (interface_.IsSet())
        interface_->GetWindow(window);
    if (window.IsSet())
        window->Close(flag_);
}
