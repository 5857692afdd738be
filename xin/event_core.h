#pragma once

#include <array>

#include <cstdint>
#include <string>
#include <vector>

#include "core/object.h"
#include "platform/ui/mfc_wnd.h"
#include "platform/ui/tool_tip.h"
#include "platform/window/drag_drop.h"
#include "xin/event.h"
#include "xin/window_record.h"

class XIDC;
class CXinMenuAcceleratorListImp;

// Private window messages of the native layer.
constexpr plat::UINT kXinMsgCloseRequest = 6024; // deferred destroy; to the main frame: end the XI side
constexpr plat::UINT kXinMsgModalEnd = 6026;     // ends the innermost modal loop
constexpr plat::UINT kXinMsgPrintPaint = 6027;   // a tab control asks for its page to be painted
constexpr plat::UINT kXinMsgPaneFocus = 6030;    // a pane gained (1) or lost (0) the focus
constexpr plat::UINT kXinMsgModalLoopEnd = 6031; // ends XinModalLoopRun with wParam
constexpr plat::UINT kXinMsgPosted1 = 6032;
constexpr plat::UINT kXinMsgPosted2 = 6033;
constexpr plat::UINT kXinMsgMenuUpdate = 6035;

constexpr plat::UINT kXinTcnSelChanging = 0xFDD8;
constexpr plat::UINT kXinTcnSelChange = 0xFDD9;
constexpr plat::UINT kXinNotify1101 = 1101;

// The drop target of a window: drags offering the program's own format
// ("QN Corvel Data") or plain text become drag events 28 (enter), 29
// (over), 30 (drop) and 31 (leave) for the XI handler, whose reply accepts
// (non-zero) or refuses each phase. A right-button drag asks on drop
// whether to move or copy. States: idle, entered (after an accepted enter),
// back to idle after the drop or the leave.
class CXinOLEDDManager : public plat::DropTarget {
public:
    static constexpr plat::UINT kMenuCancel = 1000, kMenuMove = 1001, kMenuCopy = 1002;
    CXinOLEDDManager();
    ~CXinOLEDDManager() override;
    CXinOLEDDManager(const CXinOLEDDManager&) = delete;
    CXinOLEDDManager& operator=(const CXinOLEDDManager&) = delete;

    plat::BOOL DropTargetRegister(plat::CWnd* native);
    void DropTargetRevoke();
    void RecordSet(XinWindow* record) { record_ = record; }
    plat::CWnd* Registered() const { return registered_; }

    plat::DWORD OnDragEnter(plat::HWND hwnd, const plat::DragData& data, plat::DWORD keys,
                            plat::POINT client) override;
    plat::DWORD OnDragOver(plat::HWND hwnd, const plat::DragData& data, plat::DWORD keys,
                           plat::POINT client) override;
    plat::BOOL OnDrop(plat::HWND hwnd, const plat::DragData& data, plat::DWORD effect,
                      plat::POINT client) override;
    void OnDragLeave(plat::HWND hwnd) override;

private:
    bool Offers(const plat::DragData& data) const;
    uint16_t Notify(const plat::DragData* data, uint32_t type, plat::POINT at, uint16_t copy);

    plat::CWnd* registered_ = nullptr; // the window it is registered on
    XinWindow* record_ = nullptr;      // drops are ignored while null
    bool entered_ = false;
    bool right_button_ = false;
};
// The number of the program's own clipboard format, 0 until the first drop target registers it.
extern uint16_t XinOwnClipboardFormat;

// The tab controls a window owns, found by their control id. Tab controls
// register here when they are made; until then the registry holds none.
class CXinTabControl;
struct XinTabEntry {
    CXinTabControl* control = nullptr; // owned by the registry; the fields below mirror it
    int32_t id = 0;
    int32_t selected_tab = 0;
    bool forward_mouse = false;
    bool selection_allowed = true;
    bool page_painted = false;
};
// Refreshes an entry's fields from its control; clears its page-painted flag.
void XinTabEntrySync(XinTabEntry* entry);
void XinTabEntryPageDone(XinTabEntry* entry);
class XinTabRegistry {
public:
    void ParentSet(plat::CWnd* parent) { parent_ = parent; }
    plat::CWnd* Parent() const { return parent_; }
    void Add(const XinTabEntry& entry) { entries_.push_back(entry); }
    std::vector<XinTabEntry>& Entries() { return entries_; }
    XinTabEntry* Find(int32_t id);
    void PagePainted(int32_t id);
    // Deletes every control (the window is going away).
    void DestroyAll();
    // Deletes the first control with the id; false when none has it.
    bool Remove(int32_t id);
    plat::HFONT font = nullptr; // made with the first control, kept for the registry's life

private:
    plat::CWnd* parent_ = nullptr;
    std::vector<XinTabEntry> entries_;
};

// The per-window state of one toolbar the window shows: the three state
// words of each of its buttons.
struct XinToolbarState {
    std::string name;
    std::vector<std::array<uint16_t, 3>> states;
};
// One entry per line of names that names a toolbar of the main frame, with
// the initial states of its buttons.
std::vector<XinToolbarState> ToolbarStateListBuild(const char* names);
// Saves (restore false) or restores the window's states into the toolbars
// and shows or hides them for owner.
void ToolbarStatesApply(std::vector<XinToolbarState>& list, bool restore, XinWindow* owner, bool keep);

// The per-window event core. A native window class hands each message to an
// operation of its core; the core turns it into an XinEvent for the handler
// of its XinWindow record. Each operation checks the record first and, with
// none, answers handled (1) without an event. Re-entrancy is normal: a
// handler may destroy the window, open modal loops or pump messages; the
// record's nesting count keeps the record alive until the outermost dispatch
// of it unwinds, and the dispatcher frees a record whose window died meanwhile.
class XinWCore {
public:
    XinWCore() = default;
    ~XinWCore();
    XinWCore(const XinWCore&) = delete;
    XinWCore& operator=(const XinWCore&) = delete;

    // Life of the window (events 0, 1, 2, 6, 19, 20, 16).
    bool XinWCoreAttach(XinWindow* record, int32_t frame_style, bool has_caption, int32_t popup_mode,
                        bool no_paint);
    int XinWCoreStart();
    int XinWindowEventDispatch(XinEvent* event);
    int XinWCoreDispatchToParent(XinEvent* event);
    // Sends a drag event; format_size is the number of bytes that arrived
    // at format_data.
    uint16_t XinWCoreEventSend(uint32_t type, void* format_data, const char* text, int32_t h, int32_t v,
                               uint16_t key_state, uint32_t item, int32_t sub_item, uint32_t format_size = 0);
    void XinWCoreAcceleratorsSet(const CXinMenuAcceleratorListImp* list);
    bool XinWCorePreTranslate(plat::MSG* msg);
    void XinWCoreToolbarsSet(const char* names);
    void XinWCoreOnSetFocus();
    void XinWCoreOnKillFocus(plat::CWnd* new_window);
    void XinWCoreOnShowHide(bool shown);
    void XinWCoreOnDestroy();
    int XinWCoreOnClose();
    void XinWCoreOnCloseRequest();
    bool XinWCoreOnQueryEndSession();
    int XinWCoreOnHelp();
    int XinWCoreOnCommand(uint32_t id);
    int XinWCoreOnCommandRange(uint32_t id);
    bool XinWCoreOnSysCommand(uint32_t code);
    bool XinWCoreOnAmbientProperty(void* site, int32_t dispid, void* variant);
    void XinWCoreToolTipActivate(bool on);
    void XinWCoreToolTipRelay(const plat::MSG* msg);

    // Message translation (input, paint and notifications).
    int XinWCoreOnMouse(plat::UINT message, plat::WPARAM flags, int32_t x, int32_t y);
    int XinWCoreOnMouseWheel(int32_t delta, plat::WPARAM flags, int32_t x, int32_t y);
    int XinWCoreOnScroll(int32_t bar, int32_t code, int32_t position, plat::HWND scroll_bar);
    int XinWCoreOnTabNotify(int32_t id, plat::LRESULT* result, bool changing);
    int XinWCoreOnKeyDown(uint32_t key);
    int XinWCoreOnChar(uint32_t ch);
    int XinWCoreOnKeyUp(uint32_t key);
    int XinWCoreOnHotKey(uint32_t key);
    bool XinWCoreOnSetCursor(plat::HWND window, int32_t hit, plat::UINT message);
    int XinWCoreOnTimer(uintptr_t id);
    int XinWCoreOnMove(int32_t x, int32_t y);
    int XinWCoreOnSize(plat::UINT type, int32_t cx, int32_t cy);
    int XinWCoreOnPaint(XIDC* xidc);
    int XinWCoreOnNcPaint();
    int XinWCoreOnGetMinMaxInfo(plat::MINMAXINFO* info);
    int XinWCoreOnPrintPaint(XIDC* xidc, int32_t id, const plat::RECT* rect);
    int XinWCoreOnNotify1101(uint16_t value);
    int XinWCorePosted1();
    int XinWCorePosted2();
    int XinWCoreMenuUpdate();
    int XinWCoreButtonInput(bool is_key, uint32_t key, uint32_t id_or_type, plat::POINT point);
    int XinWCoreButtonDrawQuery(uint32_t* query);
    int XinWCoreButtonDraw(uint32_t button, bool enabled, bool focused, bool pressed, const plat::RECT& rect);
    int XinWCoreButtonHover(bool inside, uint32_t button);
    int XinWCoreShortcutEvent(int32_t a, int32_t b, int32_t c, int32_t d);
    bool XinWCorePropertyNotify(int32_t dispid, const char* name, bool request_edit);
    void XinWCoreModifiersRefresh();
    int XinWCoreSpecialKey(uint32_t key, bool from_key_down);

    // Fields (the order of the record the native classes rely on does not matter here).
    bool has_focus = false;
    plat::CToolTipCtrl* tool_tip = nullptr; // made on attach
    bool no_paint = false;
    XinTabRegistry tab_controls;
    plat::RECT paint_rect{};
    XinWindow* record = nullptr;
    int32_t popup_mode = 0;
    bool context_help = false;
    bool help_mode = false;
    bool swallow_click = false;
    std::vector<XinToolbarState> toolbars;
    plat::CWnd* dropdown = nullptr;
    plat::CWnd* parent = nullptr;
    plat::CWnd* native = nullptr;
    CXinOLEDDManager drop_target;
    bool has_caption = true;
    int32_t kind = 0;
    int32_t frame_style = 0;
    plat::HACCEL accelerators = nullptr;
    bool popup_deactivating = false;
    bool close_pending = false; // the main frame's close came while its handler ran: asked again after

private:
    int DispatchMouse(uint32_t type, int32_t x, int32_t y, uint16_t button);
    void PressFocusPrepare(plat::UINT message, bool wheel);
    void StatusHelpText(const char* help_text);
    int SendSimple(uint32_t type);
};

// The mix-in of every window class that carries an XI window: it owns the core.
class XinWCoreOwner {
public:
    XinWCoreOwner() : core_(new XinWCore) {}
    ~XinWCoreOwner() { delete core_; }
    XinWCoreOwner(const XinWCoreOwner&) = delete;
    XinWCoreOwner& operator=(const XinWCoreOwner&) = delete;
    XinWCore* GetCore() const { return core_; }

private:
    XinWCore* core_;
};

// The core of a native window: the main frame stands in for the MDI client;
// null for a window without a core.
XinWCore* XinWCoreOfWindow(plat::CWnd* window);

// Maps a Windows key record to its XinKey code; false when it has none.
struct XinKeyRecord {
    uint32_t key;
    uint16_t shift, control, alt;
};
bool XinKeyMap(XinKeyRecord* key);
int32_t XinScrollActionMap(int32_t code);

// What the XI layer does after each input event and after a destroy event.
// Installed by the XI library; nothing until then.
using XinAfterEventFn = void (*)();
XinAfterEventFn XinAfterEventHookSet(XinAfterEventFn fn);
void XinAfterEventRun();
