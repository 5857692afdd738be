/*
 * Serves three jobs for XI windows: tool tips, button check marks and the arrangement of MDI
 * children. Callers pass window records, and XinWindowLookup turns them into native windows and a
 * kind that decides whether the call applies. The tip calls go through XinWindowTooltipGet for the
 * tool window and the control, so a tool added under one pair is found again for update and
 * removal. The MDI calls send messages to the client window, and the two that visit the children
 * share ForEachChild, which moves the activation as it goes.
 */
#include "xin/tips_mdi.h"

#include <string>

#include "platform/ui/controls.h"
#include "platform/window/mdi.h"
#include "platform/window/window.h"
#include "xin/dock_window.h"
#include "xin/event_core.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

using namespace plat;

namespace {

constexpr UINT kMdiIconArrange = 0x0228;

RECT NativeRect(const XiRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

// Null becomes an empty text; a text of 100 bytes keeps its first 80.
std::string Cut(const char* text) {
    std::string t = text ? text : "";
    if (t.size() > static_cast<size_t>(kXinTooltipTextMax))
        t.resize(kXinTooltipTextMax);
    return t;
}

CWnd* MdiClient() {
    return XinMainFrameGet() ? XinMdiClientGet() : nullptr;
}

// The record of an MDI child: a document frame or a docking view.
XinWindow* ChildRecord(CWnd* child) {
    // Another kind of child gives null here, which also ends the walk in ForEachChild.
    XinWindow* record = XinMdiChildRecord(child);
    return record && (record->kind == XinKindDocument || record->kind == XinKindDockWindow) ? record
                                                                                            : nullptr;
}

CWnd* ActiveChild() {
    XinFrameBase* frame = XinMainFrameGet();
    return frame ? frame->MDIGetActive() : nullptr;
}

// Runs the step on the active child, then lets WM_MDINEXT activate the next one, until the record
// it began with is active again. With a single child the step runs once. The guard bounds the walk
// should the first record never come round again.
template <typename Step> void ForEachChild(Step step) {
    CWnd* client = MdiClient();
    CWnd* child = ActiveChild();
    XinWindow* first = ChildRecord(child);
    if (!client || !first)
        return;
    XinWindow* current = first;
    for (int guard = 0; guard < 10000; ++guard) {
        step(child, current);
        client->SendMessage(WM_MDINEXT, 0, 0);
        child = ActiveChild();
        current = ChildRecord(child);
        if (!current || current == first)
            return;
    }
}

} // namespace

CWnd* XinWindowTooltipGet(const XinWindow* window, CToolTipCtrl** control) {
    *control = nullptr;
    int32_t kind = -1;
    CWnd* native = XinWindowLookup(window, &kind);
    if (!native)
        return nullptr;
    // The main frame's tools belong to the MDI client when there is one, yet the control below
    // still comes from the core of the frame itself.
    CWnd* tool_window = kind == XinKindMainFrame && MdiClient() ? MdiClient() : native;
    if (kind == 3 || kind == 4 || kind == 11 || kind == 12 || kind == 15)
        return tool_window;
    XinWCore* core = XinWCoreOfWindow(native);
    *control = core ? core->tool_tip : nullptr;
    return tool_window;
}

uint16_t XinWindowTooltipAdd(XinWindow* window, uint32_t id, const XiRect& rect, const char* text) {
    CToolTipCtrl* control = nullptr;
    CWnd* tool_window = XinWindowTooltipGet(window, &control);
    if (!control || !control->GetSafeHwnd() || !tool_window)
        return 0;
    const RECT r = NativeRect(rect);
    return control->AddTool(tool_window, Cut(text).c_str(), &r, id) ? 1 : 0;
}

void XinWindowTooltipUpdate(XinWindow* window, uint32_t id, const XiRect& rect, const char* text) {
    CToolTipCtrl* control = nullptr;
    CWnd* tool_window = XinWindowTooltipGet(window, &control);
    if (!control || !control->GetSafeHwnd() || !tool_window)
        return;
    const RECT r = NativeRect(rect);
    // Rectangle and text are set by separate calls, which must name the tool by the same window
    // and id as XinWindowTooltipAdd did.
    control->SetToolRect(tool_window, id, &r);
    control->UpdateTipText(Cut(text).c_str(), tool_window, id);
}

void XinWindowTooltipRemove(XinWindow* window, uint32_t id) {
    CToolTipCtrl* control = nullptr;
    CWnd* tool_window = XinWindowTooltipGet(window, &control);
    if (control && tool_window)
        control->DelTool(tool_window, id);
}

void XinButtonCheckSet(XinWindow* window, uint16_t check) {
    int32_t kind = -1;
    CWnd* native = XinWindowLookup(window, &kind);
    if (native && (kind == XinKindRadio || kind == XinKindCheckBox))
        native->SendMessage(BM_SETCHECK, check, 0);
}

// Entries that are not radio buttons are skipped, and a selected window missing from the array
// leaves the whole group unchecked. A null array does nothing.
void XinRadioGroupCheck(const XinWindow* selected, XinWindow* const* windows, int32_t count) {
    for (int32_t i = 0; windows && i < count; ++i) {
        int32_t kind = -1;
        CWnd* native = XinWindowLookup(windows[i], &kind);
        if (native && kind == XinKindRadio)
            native->SendMessage(BM_SETCHECK, windows[i] == selected ? 1 : 0, 0);
    }
}

void XinMdiCascade() {
    if (CWnd* client = MdiClient())
        client->SendMessage(WM_MDICASCADE, 0, 0);
}

void XinMdiTile(uint16_t horizontal) {
    if (CWnd* client = MdiClient())
        client->SendMessage(WM_MDITILE, horizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
}

void XinMdiIconsArrange() {
    if (CWnd* client = MdiClient())
        client->SendMessage(kMdiIconArrange, 0, 0);
}

void XinMdiActiveMaximize() {
    CWnd* client = MdiClient();
    CWnd* child = ActiveChild();
    if (client && child)
        client->SendMessage(WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
}

void XinMdiMinimizeAll() {
    ForEachChild([](CWnd* child, XinWindow* record) {
        if (!record->minimizable)
            return;
        WINDOWPLACEMENT placement{};
        GetWindowPlacement(child->GetSafeHwnd(), &placement);
        placement.showCmd = SW_SHOWMINIMIZED;
        SetWindowPlacement(child->GetSafeHwnd(), &placement);
    });
}

void XinMdiRestoreAll() {
    CWnd* client = MdiClient();
    // client may be null when captured, but ForEachChild then returns before it runs a step.
    ForEachChild([client](CWnd* child, XinWindow*) {
        client->SendMessage(WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
    });
}
