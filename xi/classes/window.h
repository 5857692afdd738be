#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"
#include "xi/classes/control.h"
#include "xi/classes/event_records.h"
#include "xi/lib/operation.h"
#include "xin/window_record.h"

class XiInterfaceImp;
struct XiEvent;

// A client told when a window is destroyed (the window's notify-close list).
class XiNotifyCloseClientImp : public XiImp {
    XI_TYPE_OWN(XiNotifyCloseClientImp)

public:
    virtual void OnWindowClosed() = 0;
};

// One window of the application: a native XIN window paired with the
// interface that holds its controls.
//
// Every window that exists is in one process-wide window list, in the
// order of creation. Windows are created one at a time: CreateFrame places
// the window and has the XI library create its interface; the window joins
// the list (Create) when its interface's first event arrives, and only then
// is the next waiting window created. Closing asks every self-drawn
// control (CanClose); the native window's destruction (OnDestroy) takes the
// window out of the list, detaches the control tree and tells the
// notify-close clients.
//
// The event operations are those the interface's event dispatcher calls:
// the base forwards an event about one control to that control's event
// operation, offers painting, size, mouse and timer events to the
// self-drawn controls in turn, and does nothing with an empty control
// handle. Runtime windows override them.
//
// The native window's record is not owned (the native layer frees it when
// the window is destroyed); the interface and the next window are counted
// handles. GUI thread only; the list and the other process-wide state take
// no lock.
class XiWindowImp : public XiImp {
    XI_TYPE_OWN(XiWindowImp)

public:
    // A window for the interface; it has no native window until created.
    explicit XiWindowImp(const XiHandle<XiInterfaceImp>& interface);
    // A window over an existing native window (such as the main frame's),
    // without an interface: created and drawn at once.
    explicit XiWindowImp(XinWindow* native);
    XiWindowImp();
    // Stops the running hover timer, whichever window runs it.
    ~XiWindowImp() override;
    XiWindowImp(const XiWindowImp&) = delete;
    XiWindowImp& operator=(const XiWindowImp&) = delete;

    // Virtual operations.
    // True at once when already closed; else asks CanClose and, when it
    // agrees, runs OnClose, closes the native window and answers true.
    virtual bool Close(bool flag);
    virtual void OnClose() {}
    // Created: the native visibility; before: the definition's visible word
    // and the interface's own visibility. Remembered either way.
    virtual void Show(bool shown);
    // The interface's first event: the window takes its native window and
    // joins the list; then the next waiting window is created.
    virtual void Create();
    virtual void Refresh() {}
    // The data the program shows changed; nothing here.
    virtual void NotifyDataChanged() {}
    // False at the first self-drawn control that refuses.
    virtual bool CanClose(bool flag);
    virtual void OnOpen() { SetActive(true); }
    // The native window is gone: out of the list, the tree detached, closed,
    // the clients told in the order added.
    virtual void OnDestroy();
    virtual void OnCommand(XiCommandEvent& command);
    virtual void DrawControls(XiRectEvent& rect);
    virtual bool OnGetFocus(const XiHandle<XiControlImp>& control);
    virtual bool OnLoseFocus(XiFocusEvent& focus);
    virtual void OnSelect(const XiHandle<XiControlImp>& control);
    virtual void OnChange(const XiHandle<XiControlImp>& control);
    virtual void OnActivate(const XiHandle<XiControlImp>& control);
    virtual bool OnRowEvent(const XiHandle<XiControlImp>& control, XiRowEventRecord& record);
    virtual bool OnEvent40(const XiHandle<XiControlImp>& control, XiEvent40Record& record);
    virtual bool OnEvent39(const XiHandle<XiControlImp>& control, XiEvent39Record& record);
    virtual bool OnEvent38(const XiHandle<XiControlImp>& control, XiEvent38Record& record);
    // A character typed into the window: the interface's answer; true without one.
    virtual bool OnWindowKey(XiKeyEvent& key);
    virtual bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& key);
    virtual bool OnRecordRequest19(const XiHandle<XiControlImp>& control, XiRecordRequest& record);
    virtual bool OnRecordRequest20(const XiHandle<XiControlImp>& control, XiRecordRequest& record);
    virtual bool OnRecordRequest21(const XiHandle<XiControlImp>& control, XiRecordRequest& record);
    virtual bool OnRecordRequest23(const XiHandle<XiControlImp>& control, XiRecordRequest& record);
    virtual void OnCellRequest(const XiHandle<XiControlImp>& control, XiCellRequest& record);
    virtual void OnEvent22(const XiHandle<XiControlImp>& control, XiEvent22Record& record);
    virtual void OnEvent34(const XiHandle<XiControlImp>& control, XiEvent34Record& record);
    virtual void OnEvent35(const XiHandle<XiControlImp>& control, XiEvent35Record& record);
    virtual void OnEvent41(const XiHandle<XiControlImp>& control, XiEvent41Record& record);
    virtual void OnEvent42(const XiHandle<XiControlImp>& control, XiEvent42Record& record);
    virtual void OnEvent46(const XiHandle<XiControlImp>& control, XiRectEvent& rect);
    // The window became active (true) or inactive: the focus control hears it.
    virtual void SetActive(bool active);
    virtual void OnNativePaint(XiRectEvent& rect);
    virtual void OnNative44(XiNative44Record& record);
    virtual void OnFontChanged(const XiFontHandle& font) { (void)font; }
    virtual void OnSize(XiSizeEvent& size);
    virtual void OnMove(XiMoveEvent& move);
    // The mouse walks end at the first self-drawn control that takes the
    // event; they answer false when one took it (the XI layer then skips
    // its own handling).
    virtual bool OnMouseUp(XiMouseEvent& mouse);
    virtual bool OnMouseDown(XiMouseEvent& mouse);
    virtual bool OnMouseDoubleClick(XiMouseEvent& mouse);
    // Restarts the hover timer on this window, then offers the move.
    virtual void OnMouseMove(XiMouseEvent& mouse);
    virtual bool OnMouseWheel(XiMouseEvent& mouse);
    virtual void OnHScroll(XiScrollEvent& scroll) { (void)scroll; }
    virtual void OnVScroll(XiScrollEvent& scroll) { (void)scroll; }
    // The hover timer's tick ends hovering (OnHoverElapsed at the last mouse
    // point); other timers go to the self-drawn controls until one takes it.
    virtual void OnTimer(XiTimerEvent& timer);
    virtual void OnNative24(XiNative24Record& record) { (void)record; }
    virtual void OnEvent9(XiEvent9Record& record) { (void)record; }
    // A native child control's notification; true without a control.
    virtual bool OnTabChange(const XiHandle<XiControlImp>& control, XiNotifyEvent& notify);
    virtual void OnEvent49() {}
    // The application server asked every window to take note; nothing here.
    virtual void OnServerNotify() {}
    virtual bool OnHoverElapsed(const XiPoint& point);
    virtual void OnRawEvent(XiEvent& event);
    // Help asked for: false when the self-drawn focus control took it.
    virtual bool OnHelp();
    virtual bool CanDrop(XiDropEvent& drop);
    virtual void OnDrop31();
    virtual bool Drop(XiDropEvent& drop);
    virtual void OnEvent47(const XiHandle<XiControlImp>& control, uintptr_t word);
    virtual bool OnNotify36(uint16_t value);
    virtual bool OnNotify37(XiNotify37Record& record);
    virtual void OnEvent48(const XiHandle<XiControlImp>& control, XiEvent48Record& record);
    virtual void OnPositionChanged(bool flag) { (void)flag; }
    virtual void OnEvent10_41();

    bool OnEvent45(const XiHandle<XiControlImp>& control, XiEvent45Record& record);

    // The window list. Every walk starts at the head and follows the next
    // links; windows are appended at the end.
    static void GetWindowListHead(XiHandle<XiWindowImp>& out);
    // Move the handle to the head, or on to its next; true while it names a window.
    static bool FirstWindow(XiHandle<XiWindowImp>& window);
    static bool NextWindow(XiHandle<XiWindowImp>& window);
    // The window whose next is null; false when the list is empty.
    static bool LastWindow(XiHandle<XiWindowImp>& out);
    // The window whose next is the given one (for an empty handle the
    // last); false when none.
    static bool PreviousWindow(const XiHandle<XiWindowImp>& window, XiHandle<XiWindowImp>& out);
    static XiHandle<XiWindowImp> FindByNative(const XinWindow* native);
    static XiHandle<XiWindowImp> FindByName(const XiString& name);
    // The n-th window (from 1) with the name; empty when there is none.
    static XiHandle<XiWindowImp> FindByNameNth(const XiString& name, int32_t n);
    // The same with names compared ignoring case (a recording played back
    // reaches a window however its name was spelt).
    static XiHandle<XiWindowImp> FindByNameNthIgnoringCase(const XiString& name, int32_t n);
    // Windows with the window's name from the head up to and including it;
    // 0 when the window is not in the list.
    static int32_t OrdinalOfName(const XiHandle<XiWindowImp>& window);
    // Closes the first window with the name, or every one when all is set.
    static void CloseByName(const XiString& name, bool all);
    // Closes every window but except and the main frame's; false at the
    // first refusal. Each window is asked at most once per call, so a
    // window that agrees and stays open cannot make the call loop.
    static bool CloseAll(const XiHandle<XiWindowImp>& except);
    // The same, sparing every window in the array.
    static bool CloseAllExcept(const XiHandleArray& except);
    static void RefreshAll();
    // From now on every interface event ends in XinAppQuit.
    static void RequestQuit() noexcept;
    static bool IsQuitRequested() noexcept;
    // Withdraws the request, for a run that starts afresh in the same process.
    static void ClearQuitRequest() noexcept;
    // The window whose interface's first event is awaited; empty when none.
    static XiHandle<XiWindowImp> GetWindowBeingCreated();
    // Clears the handle when it names the window; true when it did.
    static bool ClearWindowBeingCreated(const XiWindowImp* window);
    // The number of windows waiting to be created.
    static int32_t GetCreationQueueCount();
    // The hover timer's window and id (-1 when none runs).
    static XiHandle<XiWindowImp> GetHoverWindow();
    static int32_t GetHoverTimerId() noexcept;

    // Frame sizes by window type (the interface's window types 0 to 6):
    // the frame's top (with the caption's height when caption is set), each
    // side, and the bottom; 0 for other types.
    static int32_t FrameTop(int32_t type, bool caption);
    static int32_t FrameSide(int32_t type);
    static int32_t FrameBottom(int32_t type);

    // Places the window and has its interface created. While another
    // window's creation is under way the window waits in the queue (true).
    // False when the interface cannot be created.
    [[nodiscard]] bool CreateFrame();
    // The interface's focus control; empty without an interface.
    void GetFocusControl(XiHandle<XiControlImp>& out) const;
    // The native window's client area, its window rectangle, and a
    // rectangle of this window in the task window's coordinates.
    XiRect GetPixelRect() const;
    XiRect GetNativeRect() const;
    XiRect ToTaskCoordinates(const XiRect& rect) const;
    // The native window's minimum client size (height v, width h); grows the
    // window when its client area is smaller.
    void EnsureMinimumSize(const XiPoint& size);
    // EnsureMinimumSize with the interface's measured minimum, when it has
    // a minimum width.
    void EnsureMinimumOfInterface();
    void SetNative(XinWindow* native) noexcept { native_ = native; }
    void SetTitle(const char* text);
    // True when the rectangle must be drawn in the paint under way (always
    // when no paint is under way).
    bool NeedsPaint(const XiRect& rect) const;
    // Hands the window's own handler a native event 24 with the two words.
    void PostEvent24(uint32_t first, uint32_t second);
    // Feeds a native character event to the XI layer, as if typed.
    void SendKey(int32_t key, bool shift, bool control, bool alt);
    // The window's menu-bar items by command tag; nothing without a menu bar.
    void CheckMenuItem(int32_t tag, bool checked);
    void EnableMenuItem(int32_t tag, bool enabled);
    void SetMenuItemText(int32_t tag, const char* text);
    void SetMenuItemHelp(int32_t tag, const char* text);
    // Clients hear OnWindowClosed once the window is destroyed; a client
    // added after that is never told.
    void AddNotifyCloseClient(const XiHandle<XiNotifyCloseClientImp>& client);
    void RemoveNotifyCloseClient(const XiNotifyCloseClientImp* client);

    // Marks the rectangle of the native window for repainting, or the whole
    // window when rect is null. Nothing without a native window.
    void InvalidateRect(const XiRect* rect);
    // The control of the window with the id; empty when none or without an
    // interface.
    XiHandle<XiControlImp> LookupControl(int32_t id) const;

    XinWindow* GetNativeWindow() const noexcept { return native_; }
    const XiHandle<XiInterfaceImp>& GetInterface() const noexcept { return interface_; }
    bool IsCreated() const noexcept { return created_; }
    bool IsDrawn() const noexcept { return drawn_; }
    bool IsClosed() const noexcept { return closed_; }
    bool IsVisible() const noexcept { return visible_; }
    bool HasMenu() const noexcept { return menuFlag_; }
    void SetMenuFlag(bool flag) noexcept { menuFlag_ = flag; }
    const XiString& GetName() const noexcept { return name_; }
    void SetName(const XiString& name) { name_ = name; }
    bool GetFlag() const noexcept { return flag_; }
    void SetFlag(bool flag) noexcept { flag_ = flag; }
    const XiHandle<XiWindowImp>& GetNext() const noexcept { return next_; }

protected:
    // Calls op on every self-drawn control of the interface, in order,
    // until one answers true (when until is set); true when one did.
    template <class Op> bool WalkSelfDrawn(Op op, bool until) const;
    // The same over every control of the interface, self-drawn or not.
    template <class Op> bool WalkAll(Op op, bool until) const;

private:
    // Places the interface's rectangle before creation (the anchored
    // window hides itself until it is placed).
    void PlaceBeforeCreation();
    // Flips an anchored window above its anchor and keeps it inside the
    // task window.
    void PlaceAnchored();
    // Appends the window to the list.
    void LinkIntoList();
    void UnlinkFromList();
    // Closes every listed window that spare does not name; false at the
    // first refusal.
    template <class Spare> static bool CloseAllBut(Spare spare);

    XinWindow* native_ = nullptr;        // not owned; null until created
    XiHandle<XiInterfaceImp> interface_; // the window's controls; may be empty
    bool created_ = false;
    bool drawn_ = false;
    XiHandle<XiWindowImp> next_; // the next window of the list
    bool closed_ = false;
    XiString name_;
    bool flag_ = false;
    bool visible_ = true;
    XiPoint hoverPoint_; // the last mouse move's point
    bool menuFlag_ = false;
    bool showAfterCreate_ = false;
    int32_t anchorHeight_ = 0;  // of the anchor an anchored window opens below
    XiHandleArray clients_{10}; // XiNotifyCloseClientImp, in the order added
};

// A deferred close: closes the interface's window once the interface's focus
// is not moving, queueing itself again while it is.
class XiOperationWindowCloseImp : public XiOperationImp {
    XI_TYPE_KIND(XiOperationWindowCloseImp, XiOperationImp)

public:
    XiOperationWindowCloseImp(const XiHandle<XiInterfaceImp>& interface, bool flag);
    void Run() override;

private:
    XiHandle<XiInterfaceImp> interface_;
    bool flag_;
};
