/*
 * Turns native window messages into XinEvents and runs them through the handler of the window's
 * XinWindow record. The operations here that send events go through XinWindowEventDispatch, which
 * counts nesting on the record, watches through XinCoreGuard whether the core survived, and frees
 * a dead record or re-posts a refused close as the last dispatch unwinds. A core has no record
 * until XinWCoreAttach, and XinWCoreOnDestroy clears it again. Since a handler can destroy its own
 * window, the focus, visibility and end-session paths test the guard and the record again before
 * they go on. The cores share the main frame's lists and toolbar owner, and the globals
 * XinPaneWindow and XinFocusFrame.
 */
#include "xin/event_core.h"

#include <cstring>

#include "core/block_pool.h"
#include "platform/window/cursor.h"
#include "platform/window/input.h"
#include "platform/window/menu.h"
#include "xin/core_guard.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

using namespace plat;

namespace {

XinAfterEventFn g_after_event = nullptr;

// Selects the events after which the dispatcher refreshes the menu and runs the after-event hook.
// This test comes before the one for XinEventDestroy, so a type listed here never reaches the
// destroy branch.
bool IsInputEvent(uint32_t type) {
    switch (type) {
    case 0:
    case 7:
    case 8:
    case 10:
    case 11:
    case 16:
    case 17:
    case 21:
        return true;
    default:
        return false;
    }
}

// Calls the main frame's handler directly, not through XinWindowEventDispatch, so the update
// leaves the nesting count alone and sets off no after-event run of its own.
void BroadcastMenuUpdate() {
    XinWindow* frame = XinWindowMainFrameGet();
    if (!frame || !frame->handler)
        return;
    XinEvent update = XinEventMake(XinEventMenuUpdate);
    frame->handler(frame, &update);
}

bool IsPaneKind(int32_t kind) {
    return kind == XinKindDockBar || kind == XinKindChild || kind == XinKindDockWindow;
}

HWND HwndOf(const CWnd* w) {
    return w ? w->GetSafeHwnd() : nullptr;
}

} // namespace

XinCoreGuard* XinCoreGuard::top = nullptr;

// Returns the previous hook so that the caller can put it back or call it from its own.
XinAfterEventFn XinAfterEventHookSet(XinAfterEventFn fn) {
    XinAfterEventFn old = g_after_event;
    g_after_event = fn;
    return old;
}

void XinAfterEventRun() {
    if (g_after_event)
        g_after_event();
}

// The first entry with the id wins, and its fields are refreshed from the control before it is
// returned. The pointer leads into the vector, so it must not be kept across an Add or a Remove.
XinTabEntry* XinTabRegistry::Find(int32_t id) {
    for (XinTabEntry& entry : entries_) {
        if (entry.id == id) {
            XinTabEntrySync(&entry);
            return &entry;
        }
    }
    return nullptr;
}

void XinTabRegistry::PagePainted(int32_t id) {
    // The lookup syncs the entry, which clears its page-painted flag, so the done call has to come
    // after it.
    if (XinTabEntry* entry = Find(id))
        XinTabEntryPageDone(entry);
}

XinWCore* XinWCoreOfWindow(CWnd* window) {
    if (!window)
        return nullptr;
    if (window == XinMdiClientGet())
        window = XinMainFrameGet();
    // XinWCoreOwner is a mix-in beside CWnd, so this is a cast across the class hierarchy; a
    // window class without the mix-in gives null.
    auto* owner = dynamic_cast<XinWCoreOwner*>(window);
    return owner ? owner->GetCore() : nullptr;
}

XinWCore::~XinWCore() {
    // Comes first so that guards still on the stack learn that the core is gone: a dispatcher
    // further up reads guard.core once its handler returns.
    XinCoreGuard::CoreGone(this);
    if (XinFrameBase* frame = XinMainFrameGet(); frame && frame->toolbar_owner == this)
        frame->toolbar_owner = nullptr;
    if (accelerators)
        DestroyAcceleratorTable(accelerators);
    delete tool_tip;
}

// Dispatch -----------------------------------------------------------------

int XinWCore::XinWindowEventDispatch(XinEvent* event) {
    // Kept in a local because the handler may destroy the window. XinWCoreOnDestroy then nulls the
    // member, and the core itself may be deleted, while the unwinding below still needs the
    // record.
    XinWindow* saved = record;
    if (!saved)
        return 0;
    // While this count is above zero, XinWCoreOnDestroy does not delete the record and
    // XinWCoreOnClose refuses to close.
    ++saved->nesting;
    if (!saved->handler) {
        --saved->nesting;
        return 0;
    }
    XinCoreGuard guard(this);
    // From here on only saved, event and guard may be used; members of this core are reached
    // through guard.core, after a null test.
    saved->handler(saved, event);
    if (IsInputEvent(event->type)) {
        if (!event->refused)
            BroadcastMenuUpdate();
        XinAfterEventRun();
    } else if (event->type == XinEventDestroy) {
        if (saved->kind != XinKindMainFrame && saved->handler) {
            // The window that was destroyed gets a last menu update from its own handler, called
            // directly while the nesting count still holds the record.
            XinEvent update = XinEventMake(XinEventMenuUpdate);
            saved->handler(saved, &update);
        }
        XinAfterEventRun();
    }
    // A window destroyed under its own handler lost its record (and perhaps
    // its core); the record is freed here once no dispatch of it is left.
    --saved->nesting;
    // Example: a handler at nesting 1 destroys its window. XinWCoreOnDestroy nulls native and
    // drops the core's record; here the count falls to 0 and the record is deleted. If native is
    // null but the core still holds the record, the call that destroys the window is the one to
    // free it, so it is left alone.
    if (saved->nesting == 0 && saved->native == nullptr && (!guard.core || guard.core->record != saved))
        XinWindowRecordDelete(saved);
    else if (saved->nesting == 0 && guard.core && guard.core->close_pending) {
        guard.core->close_pending = false;
        // Posted, not sent, so the close arrives as a new message after this dispatch has returned
        // and the nesting count is back at 0.
        PostMessage(HwndOf(guard.core->native), WM_CLOSE, 0, 0);
    }
    return 1;
}

int XinWCore::SendSimple(uint32_t type) {
    // Tested here because the dispatcher answers 0 for a missing record, while a message to a
    // window without one counts as handled.
    if (!record)
        return 1;
    XinEvent event = XinEventMake(type);
    return XinWindowEventDispatch(&event);
}

int XinWCore::XinWCoreDispatchToParent(XinEvent* event) {
    XinWCore* core = XinWCoreOfWindow(parent);
    return core ? core->XinWindowEventDispatch(event) : 0;
}

uint16_t XinWCore::XinWCoreEventSend(uint32_t type, void* format_data, const char* text, int32_t h, int32_t v,
                                     uint16_t key_state, uint32_t item, int32_t sub_item,
                                     uint32_t format_size) {
    XinEvent event = XinEventMake(type);
    event.v.drag.v = v;
    event.v.drag.h = h;
    event.v.drag.format_data = format_data;
    // A null pointer forces the size to 0, so the handler is never told of bytes that did not
    // arrive.
    event.v.drag.format_size = format_data ? format_size : 0;
    event.v.drag.text = text;
    event.v.drag.key_state = key_state;
    event.v.drag.item = item;
    event.v.drag.sub_item = static_cast<int16_t>(sub_item);
    // The parent's handler is asked first; the window's own runs only if the parent has no core,
    // record or handler. ran says only that a handler was called. Whether it accepted is in the
    // event's result, and 0 is returned when nobody was asked.
    XinWCore* up = XinWCoreOfWindow(parent);
    int ran = up ? up->XinWindowEventDispatch(&event) : 0;
    if (!ran && record)
        ran = XinWindowEventDispatch(&event);
    return ran ? event.v.drag.result : 0;
}

// Attach and start ---------------------------------------------------------

bool XinWCore::XinWCoreAttach(XinWindow* r, int32_t style, bool caption, int32_t mode, bool paint_off) {
    // A refused attach changes nothing, so an earlier attachment stays in force.
    if (!r || !r->native)
        return false;
    record = r;
    native = r->native;
    kind = r->kind;
    frame_style = style;
    has_caption = caption;
    popup_mode = mode;
    no_paint = paint_off;
    dropdown = nullptr;
    // An ActiveX window registers no drop target, and XinWCoreOnDestroy skips the revoke for the
    // same kind; the two tests must stay in step.
    if (kind != XinKindActiveX) {
        drop_target.DropTargetRegister(native);
        drop_target.RecordSet(r);
    }
    // The MDI client covers the client area of the main frame, so tool tips and tab controls hang
    // on it when there is one.
    CWnd* tip_parent = kind == XinKindMainFrame && XinMdiClientGet() ? XinMdiClientGet() : native;
    tab_controls.ParentSet(tip_parent);
    // Attaching a second time replaces the tool tip; on the first attach the pointer is null and
    // the delete does nothing.
    delete tool_tip;
    tool_tip = new CToolTipCtrl;
    tool_tip->Create(tip_parent);
    native->EnableToolTips(TRUE);
    tool_tip->Activate(TRUE);
    return true;
}

// Separate from XinWCoreAttach because the create event runs the handler, which needs the record
// and the control parents in place. Before the attach it returns 1 and sends nothing.
int XinWCore::XinWCoreStart() {
    return SendSimple(XinEventCreate);
}

void XinWCore::XinWCoreAcceleratorsSet(const CXinMenuAcceleratorListImp* list) {
    // The core owns its accelerator table, so the old one is destroyed before it is replaced. A
    // null list just removes it.
    if (accelerators)
        DestroyAcceleratorTable(accelerators);
    accelerators = list ? list->TableCreate() : nullptr;
}

void XinWCore::XinWCoreToolbarsSet(const char* names) {
    toolbars = ToolbarStateListBuild(names);
}

void XinWCore::XinWCoreToolTipActivate(bool on) {
    if (tool_tip)
        tool_tip->SendMessage(TTM_ACTIVATE, on ? 1 : 0, 0);
}

void XinWCore::XinWCoreToolTipRelay(const MSG* msg) {
    // A tool tip object can exist without a window, so the handle is tested as well as the
    // pointer.
    if (tool_tip && tool_tip->GetSafeHwnd())
        tool_tip->RelayEvent(msg);
}

// Focus --------------------------------------------------------------------

void XinWCore::XinWCoreOnSetFocus() {
    if (!record || !record->alive)
        return;
    XinFrameBase* frame = XinMainFrameGet();
    if (native != frame)
        MainFrameStatusPaneSet(record->status_text.c_str());
    if (kind != XinKindActiveX) {
        // While a pane is active, other windows do not take the focus: no hot keys, no caret and
        // no focus event.
        if (XinPaneWindow && !IsPaneKind(kind))
            return;
        XinWCoreModifiersRefresh();
        // Reads where the focus really is and gives up if it has moved on. The main frame accepts
        // itself or the MDI client, dock bars and dock windows skip the test, and the other kinds
        // need it on their own window.
        HWND focus = GetFocus();
        if (kind == XinKindMainFrame) {
            if (focus != HwndOf(frame) && focus != HwndOf(XinMdiClientGet()))
                return;
        } else if (kind != XinKindDockBar && kind != XinKindDockWindow && focus != HwndOf(native)) {
            return;
        }
        has_focus = true;
        if (kind == XinKindChild)
            BringWindowToTop(HwndOf(native));
        if (!AppWaitCursorShownGet())
            SetCursor(LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_ARROW)));
        XinWindowFocusChanged(kind == XinKindMainFrame && XinPaneWindow ? XinPaneWindow : record, true);
        if (tool_tip)
            tool_tip->Activate(TRUE);
        // Set here as well because XinWindowFocusChanged does nothing while XinFocusIgnore is
        // non-zero.
        if (kind == XinKindDocument)
            XinFocusFrame = record;
        MainFrameToolbarOwnerSet(this);
    }
    XinEvent event = XinEventMake(XinEventFocus);
    event.v.focus.active = 1;
    XinCoreGuard guard(this);
    XinWindowEventDispatch(&event);
    // The handler may have moved the pane, so it is set again. guard.core comes first in the test:
    // record cannot be read from a deleted core.
    if (guard.core && record && IsPaneKind(kind))
        XinPaneWindow = record;
}

void XinWCore::XinWCoreOnKillFocus(CWnd* new_window) {
    MainFrameStatusPaneSet("");
    popup_deactivating = false;
    XinPopupFocusLost = 0;
    if (!record || !record->alive)
        return;
    // The focus going to a button does not count as a loss: caret, hot keys and has_focus stay,
    // and no event is sent.
    if (new_window && XinHwndIsButton(new_window))
        return;
    XinFrameBase* frame = XinMainFrameGet();
    // With a null new window, as XinWindowFocusLeave passes, or with the main frame, the caret and
    // hot keys are kept, except for a dock window.
    if ((new_window && new_window != frame) || kind == XinKindDockWindow)
        XinWindowFocusChanged(record, false);
    // A popup of this mode closes when it loses the focus. With no handler running, a close
    // request is posted so that the focus change can finish first; inside a handler, an event
    // tells it instead. Either way the normal focus event is skipped.
    if (popup_mode == 3) {
        popup_deactivating = true;
        XinPopupFocusLost = 1;
        if (record->nesting == 0)
            PostMessage(HwndOf(native), kXinMsgCloseRequest, 0, 0);
        else
            SendSimple(XinEventPopupDeactivate);
        return;
    }
    // The dropdown stays open while the focus moves to it or to this window; any other window
    // closes it.
    if (dropdown && new_window && new_window != dropdown && new_window != native) {
        PostMessage(HwndOf(dropdown), kXinMsgCloseRequest, 0, 0);
        dropdown = nullptr;
    }
    XinCoreGuard guard(this);
    // Ends a mouse press that is still open by sending a button-up at the stored press point,
    // before the focus event. Both coordinates at 0 mean that no press is open.
    if (record->press_h != 0 || record->press_v != 0) {
        const UINT up = record->press_button ? WM_RBUTTONUP : WM_LBUTTONUP;
        XinWCoreOnMouse(up, 0, record->press_h, record->press_v);
        ReleaseCapture();
        if (!guard.core || !record)
            return;
    }
    has_focus = false;
    XinEvent event = XinEventMake(XinEventFocus);
    event.v.focus.active = 0;
    XinWindowEventDispatch(&event);
}

void XinWCore::XinWCoreOnShowHide(bool shown) {
    if (!record)
        return;
    XinEvent event = XinEventMake(XinEventVisible);
    event.v.visibility.shown = shown ? 1 : 0;
    XinCoreGuard guard(this);
    XinWindowEventDispatch(&event);
    if (!guard.core || !record)
        return;
    if (!shown) {
        // With null, only an active pane is made to leave. That can run its handler, so the record
        // is tested again before it is used.
        XinWindowFocusLeave(nullptr);
        if (record)
            XinWindowFocusChanged(record, false);
    } else {
        SetFocus(HwndOf(native));
    }
    if (XinFrameBase* frame = XinMainFrameGet())
        frame->RecalcLayout();
}

// Close and destroy ----------------------------------------------------------

int XinWCore::XinWCoreOnClose() {
    if (!record)
        return 1;
    if (record->nesting != 0) {
        // The frame's own handler runs (and may pump messages): its close
        // is refused now and asked again once the handler has returned, so
        // that the user's close is never lost. A frame disabled under a
        // modal window takes no close at all.
        if (kind == XinKindMainFrame && IsWindowEnabled(HwndOf(native)))
            close_pending = true;
        return 0;
    }
    XinFrameBase* frame = XinMainFrameGet();
    if (frame && frame->toolbar_owner == this)
        MainFrameToolbarOwnerSet(nullptr);
    // While the frame starts up or is already closing, the answer is 1 without a close event, so
    // the handler is not asked.
    if (kind == XinKindMainFrame && frame_starting)
        return 1;
    if (frame && frame->closing)
        return 1;
    return SendSimple(XinEventCloseButton);
}

void XinWCore::XinWCoreOnCloseRequest() {
    uintptr_t timer = 0;
    CWnd* trap = MainFrameMouseTrapGet(&timer);
    // Only a trap on this window is released. Its timer belongs to the window handle, so it is
    // killed while that handle still exists.
    if (trap && trap == native) {
        KillTimer(HwndOf(trap), timer);
        MainFrameMouseTrapSet(nullptr, 0);
    }
    // Cleared before the window goes, because a pane still set would make XinWCoreOnSetFocus turn
    // away the non-pane window that gets the focus next.
    if (record && XinPaneWindow == record)
        XinPaneWindow = nullptr;
    if (kind == XinKindDockBar || kind == XinKindChild)
        DestroyWindow(HwndOf(native));
}

void XinWCore::XinWCoreOnDestroy() {
    if (!record)
        return;
    XinFrameBase* frame = XinMainFrameGet();
    // Hands input back when a modal popup ends. With the list B, A, destroying B enables and
    // focuses A while the frame stays disabled; destroying A then empties the list and enables the
    // frame.
    if (kind == XinKindPopup && popup_mode != 3 && popup_mode != 4 && frame) {
        XinFrameBase::ListRemove(frame->modal_popups, native);
        if (!frame->modal_popups.empty()) {
            frame->modal_popups.front()->EnableWindow(TRUE);
            frame->modal_popups.front()->SetFocus();
        } else {
            frame->EnableWindow(TRUE);
        }
    }
    // Must run while native is still set, as it needs the window to release the caret and hot
    // keys.
    XinWindowFocusChanged(record, false);
    if (!frame || !frame->closing)
        SendSimple(XinEventDestroy);
    if (!record)
        return;
    tab_controls.DestroyAll();
    if (kind != XinKindActiveX)
        drop_target.DropTargetRevoke();
    if (XinPaneWindow == record)
        XinPaneWindow = nullptr;
    XinWindowAttachedDestroyAll(record);
    XinWindowDetachFromParent(record);
    // The link from the window to the record is cut only if it still leads to this record.
    if (HWND hwnd = HwndOf(native); hwnd && XinWindowFromHwnd(hwnd) == record)
        SetWindowLongPtr(hwnd, GWL_USERDATA, 0);
    // A record whose native is already cleared is being freed by the call
    // that destroys the window (XinWindowDestroy of a control).
    const bool freed_by_destroyer = record->native == nullptr;
    // With no dispatch running the record is deleted now. Otherwise a null native is the mark by
    // which XinWindowEventDispatch knows to delete it as the count reaches 0.
    if (!freed_by_destroyer && record->nesting == 0)
        XinWindowRecordDelete(record);
    else if (!freed_by_destroyer)
        record->native = nullptr;
    // Only for the address comparison below. The record may already be freed, so it must not be
    // dereferenced.
    XinWindow* const gone = record;
    record = nullptr;
    if (popup_mode == 2 && frame)
        PostMessage(HwndOf(frame), kXinMsgModalEnd, 0, 0);
    if (frame && (kind == XinKindDocument || kind == XinKindChild)) {
        XinFrameBase::ListRemove(frame->documents, native);
        XinFrameBase::ListRemove(frame->children, native);
    }
    if (kind == XinKindDocument) {
        if (XinFocusFrame == gone)
            XinFocusFrame = nullptr;
        // The window has just left the list, so an empty list means that the last document is
        // going.
        if (frame && !frame->documents.size())
            MainFrameMenuBarRebuild(0);
        // A quit asked for earlier is finished once the last document is gone, but not inside a
        // modal loop.
        if (frame && XinQuitRequested && !MainFrameHasDocuments() && XinModalDepth == 0)
            PostMessage(HwndOf(frame), kXinMsgCloseRequest, 0, 0);
    } else if (kind == XinKindDockWindow && frame && frame->documents.empty()) {
        MainFrameMenuBarRebuild(0);
    }
    XiBlockPool::TrimAll();
}

bool XinWCore::XinWCoreOnQueryEndSession() {
    if (!record)
        return true;
    // The mark is set before the query and read after it. If it is still set, the answer is false;
    // if it was cleared meanwhile, a second event with query 0 follows. A window that died during
    // the query has no objection and gives true.
    MainFrameEndSessionMarkSet(true);
    XinEvent event = XinEventMake(XinEventQuit);
    event.v.end_session.query = 1;
    XinCoreGuard guard(this);
    XinWindowEventDispatch(&event);
    if (!guard.core || !record)
        return true;
    if (record->nesting == 0 && record->alive == 0)
        return true;
    XinFrameBase* frame = XinMainFrameGet();
    if (frame && frame->end_session_mark)
        return false;
    event = XinEventMake(XinEventQuit);
    event.v.end_session.query = 0;
    return XinWindowEventDispatch(&event) != 0;
}

int XinWCore::XinWCoreOnHelp() {
    if (!record)
        return 1;
    XinFrameBase* frame = XinMainFrameGet();
    // Help belongs to the window in use: a document gives way to an active pane and to some
    // focused controls, the main frame to a pane or an active MDI child. They then answer 1
    // without an event.
    if (kind == XinKindDocument) {
        if (XinPaneWindow)
            return 1;
        HWND focus = GetFocus();
        if (focus && focus != HwndOf(native) && !(GetWindowLong(focus, GWL_STYLE) & 0x6))
            return 1;
    } else if (kind == XinKindMainFrame) {
        if (XinPaneWindow || (frame && frame->MDIGetActive()))
            return 1;
    }
    XinEvent event = XinEventMake(XinEventHelp);
    event.v.help.window = record;
    return XinWindowEventDispatch(&event);
}

bool XinWCore::XinWCoreOnSysCommand(uint32_t code) {
    if (record && !record->has_system_menu) {
        // Windows uses the low four bits of the code itself, so they are masked off: 0xF063 &
        // 0xFFF0 gives 0xF060, which is SC_CLOSE.
        if ((code & 0xFFF0) == SC_CLOSE)
            return false;
        if ((code & 0xFFF0) == SC_KEYMENU && GetMenu(HwndOf(native)))
            return false;
    }
    if ((code & 0xFFF0) == SC_CONTEXTHELP)
        help_mode = true;
    return true;
}

bool XinWCore::XinWCoreOnAmbientProperty(void* site, int32_t dispid, void* variant) {
    (void)site, (void)dispid, (void)variant;
    return false; // answered by the ActiveX host once one is current
}

// Commands -------------------------------------------------------------------

int XinWCore::XinWCoreOnCommand(uint32_t id) {
    XinFrameBase* frame = XinMainFrameGet();
    // With modal popups open, the command goes to the front one. That popup is itself the front
    // entry, so its own call passes this test and does not forward again.
    if (frame && !frame->modal_popups.empty() && frame->modal_popups.front() != native) {
        XinWCore* popup = XinWCoreOfWindow(frame->modal_popups.front());
        if (popup && popup != this)
            return popup->XinWCoreOnCommand(id);
    }
    if (!record)
        return 1;
    if (!XinPaneWindow) {
        CWnd* target = CWnd::FromHandle(GetFocus());
        const XinWindow* target_record = target ? XinWindowFromNative(target) : nullptr;
        // A plain target is a focused control that is no button or dock client and does not use
        // the frame menu. A command for the document or main frame goes to that control first, so
        // that an edit field can act on it.
        const bool plain = target && !XinHwndIsButton(target) && !dynamic_cast<CDockClient*>(target) &&
                           (!target_record || target_record->uses_frame_menu == 0);
        if (plain && kind == XinKindDocument && target != native) {
            target->SendMessage(WM_COMMAND, id, 0);
            return 1;
        }
        if (plain && kind == XinKindMainFrame && target != frame && target != XinMdiClientGet() &&
            (!frame || frame->modal_popups.empty() || target != frame->modal_popups.front())) {
            target->SendMessage(WM_COMMAND, id, 0);
            return 1;
        }
    }
    XinEvent event = XinEventMake(XinEventMenuCommand);
    event.v.command.tag = id;
    const int result = XinWindowEventDispatch(&event);
    XiBlockPool::TrimAll();
    return result;
}

int XinWCore::XinWCoreOnCommandRange(uint32_t id) {
    if (kind == XinKindDocument)
        MainFrameToolbarButtonCheck(id, 2);
    if (id == 0x8000) {
        MainFrameCloseAll();
        return 1;
    }
    XinFrameBase* frame = XinMainFrameGet();
    XinWCore* main = frame ? frame->GetCore() : nullptr;
    // A window with its own menu is tried first. The main frame gets the command only if that
    // returned 0, meaning that no handler ran.
    if (record && record->uses_frame_menu == 0 && main != this) {
        if (XinWCoreOnCommand(id) != 0)
            return 1;
    }
    return main ? main->XinWCoreOnCommand(id) : 0;
}

bool XinWCore::XinWCorePreTranslate(MSG* msg) {
    if (!record)
        return false;
    if (accelerators && TranslateAccelerator(HwndOf(native), accelerators, msg))
        return true;
    // Accelerators work for every kind; the key handling below is for dock bars and dock windows
    // only.
    if (kind != XinKindDockBar && kind != XinKindDockWindow)
        return false;
    CWnd* focus = CWnd::FromHandle(GetFocus());
    if (focus && XinHwndIsButton(focus))
        return false; // the button's own key handling arrives with the native buttons
    // Only WM_CHAR is used up here. The key and hot key messages raise their event and return
    // false, so normal processing goes on.
    switch (msg->message) {
    case WM_CHAR:
        XinWCoreOnChar(static_cast<uint32_t>(msg->wParam));
        return true;
    case WM_KEYDOWN:
        XinWCoreOnKeyDown(static_cast<uint32_t>(msg->wParam));
        if (msg->wParam == 13 || msg->wParam == 10)
            XinWCoreOnChar(static_cast<uint32_t>(msg->wParam));
        return false;
    case WM_KEYUP:
        XinWCoreOnKeyUp(static_cast<uint32_t>(msg->wParam));
        return false;
    case WM_HOTKEY:
        // The high word of lParam is the virtual key and the low word the modifiers: 0x00280001,
        // Alt+Down, gives 0x28.
        XinWCoreOnHotKey(HIWORD(static_cast<uintptr_t>(msg->lParam)));
        return false;
    default:
        return false;
    }
}
