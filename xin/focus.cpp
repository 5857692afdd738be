/*
 * Keeps the caret, the hot keys and the notion of the active pane and document in step with the
 * focus. XinWindowFocusChanged is the hub: a gain takes the hot keys from their former owner,
 * shows an enabled caret and records the window, and a loss reverses this. XinWindowCaretOn and
 * XinWindowCaretOff store what the handler wants on the record, and later focus changes act on it.
 * A message queue has a single system caret, so the enabled, created and shown flags of a record
 * must follow the real calls exactly.
 */
#include "xin/focus.h"

#include <algorithm>

#include "platform/window/caret.h"
#include "platform/window/hot_key.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "xin/drawing_state.h"
#include "xin/event_core.h"
#include "xin/main_frame.h"
#include "xin/popup_frame.h"
#include "xin/window_classes.h"

using namespace plat;

XinWindow* XinPaneWindow = nullptr;
XinWindow* XinFocusFrame = nullptr;
XinWindow* XinHotKeyOwner = nullptr;
// While non-zero, XinWindowFocusChanged returns at once, for gains and losses alike.
int32_t XinFocusIgnore = 0;
uint32_t XinAppActive = 0;
uint32_t XinPopupFocusLost = 0;

namespace {

uint32_t g_caret_toggle = 1;

bool IsPaneKind(int32_t kind) {
    return kind == XinKindDockBar || kind == XinKindChild || kind == XinKindDockWindow;
}

// The window that carries a record's caret and hot keys: the MDI client for the main frame.
CWnd* TargetOf(const XinWindow* record) {
    if (record->kind == XinKindMainFrame)
        return XinMdiClientGet();
    return record->native;
}

HWND HwndOf(const CWnd* w) {
    return w ? w->GetSafeHwnd() : nullptr;
}

// Virtual key codes of digits and letters equal their ASCII codes: slot 7 gives '7' and slot 12
// gives 'C'.
UINT SlotKey(int slot) {
    return slot < 10 ? '0' + slot : 'A' + (slot - 10);
}

void HotKeysOff(XinWindow* owner) {
    // A hot key is bound to the window that registered it, so this must be the same target that
    // HotKeysOn used.
    const HWND hwnd = HwndOf(TargetOf(owner));
    UnregisterHotKey(hwnd, kXinHotKeyAltDown);
    UnregisterHotKey(hwnd, kXinHotKeyCtrlN);
    for (int i = 0; i < kXinHotKeySlots; ++i) {
        if (owner->hot_keys[i])
            UnregisterHotKey(hwnd, kXinHotKeySlotFirst + i);
    }
}

void RegisterWithRetry(HWND hwnd, int id, UINT modifiers, UINT key) {
    // A first failure may come from an old registration under the same id. If that can be removed,
    // a second try is made; if not, the key is left to whoever holds it.
    if (!RegisterHotKey(hwnd, id, modifiers, key) && UnregisterHotKey(hwnd, id))
        RegisterHotKey(hwnd, id, modifiers, key);
}

void HotKeysOn(XinWindow* record) {
    const HWND hwnd = HwndOf(TargetOf(record));
    RegisterWithRetry(hwnd, kXinHotKeyAltDown, MOD_ALT, 0x28);
    RegisterWithRetry(hwnd, kXinHotKeyCtrlN, MOD_CONTROL, 0x4E);
    // The record becomes the owner even if a registration failed, so the next change of focus
    // still runs HotKeysOff for it.
    XinHotKeyOwner = record;
    for (int i = 0; i < kXinHotKeySlots; ++i) {
        if (record->hot_keys[i])
            RegisterHotKey(hwnd, kXinHotKeySlotFirst + i, MOD_ALT, SlotKey(i));
    }
}

XIDC* DrawingStateOf(CWnd* w) {
    auto* owner = dynamic_cast<XIDCOwner*>(w);
    return owner ? owner->GetXIDC() : nullptr;
}

void FocusLost(XinWindow* record, CWnd* target) {
    // caret_enabled stays set, so the next gain creates and shows the caret again at its stored
    // place.
    if (record->caret_enabled && record->caret_shown) {
        XinWindowCaretHide(record);
        record->caret_shown = 0;
        if (record->caret_created)
            DestroyCaret();
        record->caret_created = 0;
    }
    if (record->kind == XinKindDocument) {
        XinFocusFrame = nullptr;
    } else if (IsPaneKind(record->kind)) {
        XinPaneWindow = nullptr;
        PostMessage(HwndOf(target), kXinMsgPaneFocus, 0, 0);
    }
    const int32_t k = record->kind;
    // Only kinds 0, 1, 2 and the panes go on to have has_focus cleared and their drawing ended.
    if (k != 0 && k != 1 && k != 2 && !IsPaneKind(k))
        return;
    XIDC* xidc = DrawingStateOf(target);
    if (!xidc)
        return;
    if (XinWCore* core = XinWCoreOfWindow(k == XinKindMainFrame ? XinMainFrameGet() : record->native))
        core->has_focus = false;
    xidc->End(true);
}

} // namespace

// Only forgets the state: registered hot keys and a visible caret are not released here.
void XinFocusReset() {
    XinPaneWindow = XinFocusFrame = XinHotKeyOwner = nullptr;
    XinFocusIgnore = 0;
    XinAppActive = 0;
    XinPopupFocusLost = 0;
    g_caret_toggle = 1;
}

void XinWindowFocusChanged(XinWindow* record, bool gained) {
    if (XinFocusIgnore || !record || !record->native)
        return;
    // Releases the hot keys when another record gains the focus or the owner loses it. If A owns
    // them and B gains, A's are released here and B's registered below; if A gains again, nothing
    // is registered twice.
    if ((gained && XinHotKeyOwner && XinHotKeyOwner != record) || (!gained && XinHotKeyOwner == record)) {
        HotKeysOff(XinHotKeyOwner);
        XinHotKeyOwner = nullptr;
    }
    CWnd* target = TargetOf(record);
    if (gained) {
        if (record->caret_enabled && !record->caret_shown) {
            // A width of 0 gives the system's default caret width.
            if (!record->caret_created)
                CreateCaret(HwndOf(target), nullptr, 0, record->caret_height);
            record->caret_created = 1;
            SetCaretPos(record->caret_h, record->caret_v);
            ShowCaret(HwndOf(target));
            record->caret_shown = 1;
        }
        if (XinHotKeyOwner != record)
            HotKeysOn(record);
        if (record->kind == XinKindDocument) {
            XinFocusFrame = record;
        } else if (IsPaneKind(record->kind)) {
            XinPaneWindow = record;
            PostMessage(HwndOf(target), kXinMsgPaneFocus, 1, 0);
        }
    } else {
        FocusLost(record, target);
    }
    // Checked last, so this change is still carried out and the ones after it are ignored.
    if (XinAppActive == 0 && XinPopupFocusLost)
        XinFocusIgnore = 2;
}

// Makes the active pane, and with a new record also the focused document, give up the focus.
// Returns 0 if the new record is already the pane, or if there is neither a pane nor a new record;
// otherwise 1.
int32_t XinWindowFocusLeave(XinWindow* new_record) {
    if (new_record && XinFocusFrame) {
        if (XinWCore* core = XinWCoreOfWindow(XinFocusFrame->native))
            core->XinWCoreOnKillFocus(nullptr);
        // Cleared by hand, because a kill-focus call with a null window does not reach
        // XinWindowFocusChanged for a document.
        XinFocusFrame = nullptr;
    }
    if (new_record && new_record == XinPaneWindow)
        return 0;
    if (!XinPaneWindow)
        return new_record ? 1 : 0;
    XinWindow* pane = XinPaneWindow;
    if (XinWCore* core = XinWCoreOfWindow(pane->native))
        core->XinWCoreOnKillFocus(nullptr);
    XinPaneWindow = nullptr;
    return 1;
}

// Does not touch the record's flags. HideCaret calls add up, so callers test caret_shown first and
// clear it themselves; a second hide would need a second ShowCaret.
void XinWindowCaretHide(XinWindow* record) {
    if (!record || record->kind == XinKindTask)
        return;
    CWnd* target = TargetOf(record);
    if (!HwndOf(target))
        return;
    XIDC* xidc = DrawingStateOf(target);
    if (!xidc)
        return;
    RECT saved{};
    // If a drawing is in progress, its clip is lifted while the caret is hidden and then restored.
    // An all-zero rectangle means that there was no clip to put back.
    const bool in_use = xidc->IsDrawing();
    if (in_use) {
        xidc->ClipGet(&saved);
        xidc->ClipSet(nullptr);
    }
    HideCaret(HwndOf(target));
    if (in_use && (saved.left || saved.top || saved.right || saved.bottom)) {
        // XiRect is filled as top, left, bottom, right, unlike RECT, which begins with left.
        XiRect back{saved.top, saved.left, saved.bottom, saved.right};
        xidc->ClipSet(&back);
    }
}

void XinWindowCaretBlinkCheck(XinWindow* record, const RECT* rect) {
    if (!record || !record->caret_enabled || !record->caret_shown || !rect)
        return;
    POINT pos;
    if (!GetCaretPos(&pos))
        return;
    // The caret counts as one pixel wide: at 50, 20 with height 12 it covers x 50 to 51 and y 20
    // to 32.
    RECT caret{pos.x, pos.y, pos.x + 1, pos.y + record->caret_height};
    RECT meet;
    if (!IntersectRect(&meet, &caret, rect))
        return;
    // Acts on every second hit. The invalidation causes a repaint that may lead back here, and
    // skipping that one keeps the two from triggering each other endlessly.
    if (g_caret_toggle) {
        InvalidateRect(HwndOf(TargetOf(record)), &caret, TRUE);
        g_caret_toggle = 0;
    } else {
        g_caret_toggle = 1;
    }
}

namespace {

bool IsActiveDocument(const XinWindow* record) {
    XinFrameBase* frame = XinMainFrameGet();
    return frame && record->native && frame->MDIGetActive() == record->native;
}

bool HasFocus(const CWnd* w) {
    return HwndOf(w) && GetFocus() == HwndOf(w);
}

// May the record's window show a caret now?
bool CaretAllowed(const XinWindow* record, CWnd* target) {
    const int32_t k = record->kind;
    if (k == XinKindDocument) {
        XinFrameBase* frame = XinMainFrameGet();
        // A document shows its caret only as the active MDI child, with no pane and no modal popup
        // in front of it.
        return IsActiveDocument(record) && !XinPaneWindow && (!frame || frame->modal_popups.empty());
    }
    // XinWindowCaretOn has already turned away a dock bar or child that is not the active pane.
    if (k == XinKindDockBar || k == XinKindChild || k == XinKindDockWindow)
        return true;
    return HasFocus(target);
}

// Is the focus on the record's window (or, for a focused control, on its parent)?
bool FocusIsOn(const XinWindow* record) {
    CWnd* focus = CWnd::FromHandle(GetFocus());
    if (!focus)
        return false;
    if (focus == record->native)
        return true;
    // Popups and child frames are windows in their own right, so the focus on one does not count
    // for its parent.
    const bool top =
        focus->IsKindOf(RUNTIME_CLASS(CChildPopup)) || focus->IsKindOf(RUNTIME_CLASS(CChildFrame));
    return !top && focus->GetParent() == record->native;
}

// Unlike FocusLost, this clears caret_enabled too, so a later focus gain does not bring the caret
// back.
void CaretDrop(XinWindow* record) {
    if (record->caret_shown)
        XinWindowCaretHide(record);
    if (record->caret_created)
        DestroyCaret();
    record->caret_shown = record->caret_created = record->caret_enabled = 0;
}

} // namespace

void XinWindowCaretOn(XinWindow* record, int32_t h, int32_t v, int32_t height, int32_t spare,
                      const XiRect* limit) {
    (void)spare;
    if (!record || !record->native)
        return;
    const int32_t k = record->kind;
    if ((k == XinKindDockBar || k == XinKindChild) && record != XinPaneWindow)
        return;
    // A visible caret is not moved; it has to be turned off before it can be placed anew.
    if (record->caret_shown)
        return;
    record->caret_enabled = 1;
    if (limit) {
        // v is the caret's lower edge and height reaches up from it. With limits 0 to 100, v 105
        // and height 20 become v 100 and height 15, so the top is at 85. With v 10, the height is
        // cut to 10 and the top is at 0.
        if (v > limit->bottom) {
            height -= v - limit->bottom;
            v = limit->bottom;
        }
        height = std::min(height, v - limit->top);
    }
    if (height < 1 || (limit && (h < limit->left || h > limit->right)))
        return;
    record->caret_h = h;
    record->caret_v = v - height;
    // The size of a caret is fixed when it is created, so a new height needs a new caret.
    if (height != record->caret_height && record->caret_created) {
        DestroyCaret();
        record->caret_created = 0;
    }
    record->caret_height = height;
    CWnd* target = TargetOf(record);
    // The position, height and enabled flag are stored by now, so XinWindowFocusChanged can show
    // the caret once the window gains the focus.
    if (!CaretAllowed(record, target))
        return;
    if (!record->caret_created)
        CreateCaret(HwndOf(target), nullptr, 0, height);
    SetCaretPos(record->caret_h, record->caret_v);
    ShowCaret(HwndOf(target));
    record->caret_shown = record->caret_created = 1;
}

void XinWindowCaretOff(XinWindow* record) {
    if (!record || !record->native)
        return;
    if (!record->caret_enabled) {
        record->caret_shown = 0;
        return;
    }
    const int32_t k = record->kind;
    // DestroyCaret names no window, so the caret is dropped only when it can be taken to be this
    // record's. Otherwise clearing caret_enabled is enough to keep it from coming back.
    bool acts = true;
    if (k == XinKindDocument) {
        record->caret_enabled = 0;
        acts = IsActiveDocument(record);
    } else if (k == XinKindDockWindow) {
        record->caret_enabled = 0;
        acts = HasFocus(record->native);
    } else if (k == XinKindDockBar || k == XinKindChild) {
        // A dock bar or child that is not the active pane returns with caret_enabled still set.
        if (record != XinPaneWindow)
            return;
    } else if (k != XinKindMainFrame && !FocusIsOn(record)) {
        record->caret_enabled = 0;
        acts = false;
    }
    if (acts)
        CaretDrop(record);
}

CWnd* XinDialogParentGet() {
    CWnd* frame = XinMainFrameGet();
    CWnd* candidate = AfxGetMainWnd() ? CWnd::GetFocus() : nullptr;
    if (!candidate || !candidate->GetSafeHwnd())
        return frame;
    // A mode 3 popup is asked to close when it loses the focus, which opening a dialog would
    // cause, so the main frame becomes the parent instead. Mode 4 popups are treated alike.
    if (XinWCore* core = XinWCoreOfWindow(candidate);
        core && core->kind == XinKindPopup && (core->popup_mode == 3 || core->popup_mode == 4))
        return frame;
    return candidate;
}
