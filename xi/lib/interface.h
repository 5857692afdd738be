#pragma once

#include <cstdint>

#include "xi/lib/operation.h"
#include "xi/lib/xi_event.h"
#include "xi/lib/xi_obj.h"
#include "xin/event.h"

struct XinMenu;

// XI interfaces: the root object of one window's tree. An interface owns a
// native window (made through the native layer, or an existing one it
// attaches to), the application's callback, the font whose character cell
// defines form units, and the window-wide state (focus, caret, scrolling,
// queues).
//
// States of an interface: creating (create_state 0) -> created, its
// creation event queued (2) -> creation event delivered (1). closing marks
// a deletion waiting for the running callbacks to unwind (nesting > 0);
// destroyed marks an interface whose window is gone. A registry node exists
// from the window's creation event (or the attachment) to its destroy
// event; only registered interfaces are alive. GUI thread only.

using XiItfCallback = void (*)(XiObj* itf, XiEvent* event);

// The native window options of an interface definition, handed to its
// window's definition (xin/window_create.h) when the interface makes its
// own window; zero everywhere is a plain captioned window:
//   win_flag1      the system menu (close box)
//   win_flag2      neither a minimise nor a maximise box
//   win_flag3      no maximise box
//   win_flag4      a minimise box
//   win_flags[0]   start maximised
//   win_flags[1]   start minimised (unless maximised)
//   win_flags[2]   a vertical scroll bar of the window's own
//   win_flags[3]   a horizontal scroll bar of the window's own
//   win_flags[4]   the context-help button in the caption
//   win_flags[5]   shown among the main frame's sheet tabs
//   win_flag5      no title bar
//   win_words[0..3] docking: allowed sides, side, row, column
//   win_word3      the icon's resource id
//   win_word4      the window's application word
// win_word1 and win_word2 have no counterpart there (its fields at that
// place are texts and an image) and are kept for the caller.
struct XiItfDef {
    XiItfCallback callback;
    XiRect* rect; // window rectangle in pixels, or null
    char* title;
    uint16_t type_hint;
    uint16_t v_scroll_bar, h_scroll_bar;
    uint16_t win_flag1, win_flag2, win_flag3, win_flag4;
    uint32_t win_word1, win_word2;
    XinWindow* attach_window;
    uintptr_t menu_window;
    uint32_t attach_resize;
    uint16_t edit_menu;
    uint32_t back_color;
    uint16_t system_back;
    uint16_t scrollable;
    uint16_t frame_single;
    uint16_t enter_as_tab;
    uint16_t own_margins;
    int32_t margin_h, margin_v;
    XiFontHandle font;
    uint16_t pixel_units;
    uint16_t frame_kind2;
    XI_BITMAP* bitmap;
    uint16_t frame_modal;
    uint16_t type_set;
    int32_t window_type;
    uint32_t win_words[4];
    uint16_t visible, enabled;
    uint16_t win_flags[6];
    XinWindow* parent_window;
    uint32_t win_word3, win_word4;
    int32_t initial_focus;
    char* help_file;
    uint16_t win_flag5;
    int32_t sequence_target;
    uint16_t frame_kind4;
    // The window's own menu bar, handed to its native window at creation
    // (null: the frame's menu shows while it is active). Not owned: the
    // interface object that set it keeps it.
    const XinMenu* menu;
};

struct XiCaret {
    int32_t h, v, height;
    XiRect clip;
    uint16_t on;
    uint16_t suspend;
};

struct XiItfData {
    XinWindow* window;
    uintptr_t menu_window;
    XiItfCallback callback;
    XiObj* focus;
    XiObj* mouse_obj;
    uint16_t mouse_locked, cursor_lock;
    int32_t cursor;
    uint16_t cursor_set;
    uint16_t paint_all;
    uint16_t edit_menu;
    uint16_t paste_state;
    uint32_t cut_copy_state;
    uint32_t back_color;
    uint16_t system_back, frame_single, enter_as_tab;
    XI_BITMAP* bitmap;
    uint16_t frame_modal;
    XiRect client_rect;
    int32_t font_size;
    XiCaret caret;
    uint16_t mouse_down;
    uint16_t closing;
    int32_t nesting;
    XiObj* paint_obj;
    XiFontHandle font;
    int32_t char_width, char_height;
    uint16_t pixel_units;
    int32_t create_state; // 0 creating, 2 created, 1 creation event delivered
    uint16_t destroyed;
    uint16_t destroy_requested; // its window's destruction is under way
    int32_t initial_focus;
    uint16_t repaint_after_create;
    char* help_file;
    int32_t sequence_target;
    int32_t id_counter;
    uint32_t tip_counter; // the last tool-tip id handed out (xi_tooltip_id_next)
    XiObj* hover_button;
    // Scrolling.
    uint16_t v_scroll_bar, h_scroll_bar, scrollable;
    int32_t origin_v, origin_h; // pixels
    int32_t offset_h, offset_v; // pixels
    XinWindow* v_bar;
    XinWindow* h_bar;
    int32_t virtual_height, virtual_width; // form units, multiples of 8
    int32_t pos_v, pos_h;
    int32_t visible_height, visible_width;
    XiOperationQueue* operations;
    // Focus changes (see focus.h).
    uint16_t focus_idle;     // 1 when no top-level focus change runs
    uint16_t checking;       // a focus change or check is asking the callback
    XiObj* change_target;    // the object being checked or entered
    uint16_t edit_flag;      // cleared by each focus change and focus check
    int32_t row_insert_mark; // -1, or the row the application inserted during leave events
    uint16_t enter_range_active;
    int32_t enter_range_from, enter_range_to, enter_range_target;
    uint16_t enter_range_left; // Enter jumped out of the range
    // The item-change range: Tab past the last control, or Shift+Tab before
    // the first, goes back to the return control (ids; see focus.h).
    uint16_t item_range_active;
    int32_t item_range_return, item_range_last, item_range_first;
    int32_t last_key;
    int32_t change_phase;           // 0 idle, 1 carrying out a change, 2 running queued requests
    XiObj* old_unmarked;            // the old focus whose marking a queued request removed
    struct XiFocusRequest* pending; // requests made while a change ran, oldest first
    uint16_t entering;              // the enter events are being sent
    uint16_t pasting;               // a paste feeds characters through xi_event
    uint16_t cut_copy_shown;        // edit-menu state last shown: cut and copy enabled
    uint16_t paste_shown;           // paste enabled
    uint16_t undo_shown, undo_available, redo_shown, redo_available;
};

constexpr int32_t kXiErrUnregistered = 20004;
constexpr int32_t kXiErrNotInterface = 20039;

// The interface data of an interface object (null for anything else).
inline XiItfData* XiItfDataOf(const XiObj* itf) {
    return itf && itf->type == XIT_ITF ? static_cast<XiItfData*>(itf->data) : nullptr;
}
// The native window of the object's interface (null when none).
XinWindow* XiObjWindow(const XiObj* obj);
// The window that holds the object's tool tip, with the tip's rectangle in
// it: a button with a window of its own holds it there, at that window's
// origin; anything else in its interface's window (null when none).
XinWindow* XiObjTooltipWindow(XiObj* obj, XiRect* rect);

// Interface creation for xi_create: 1, or 0 when the window cannot be made.
int16_t XiItfCreate(XiObj* itf, XiObjDef* def);
// The failed-creation steps: everything released, event 15, unregistered, freed.
void XiItfCreateFailed(XiObj* itf);
// Destroys the interface's window; its destroy event finishes the interface.
void XiItfDestroy(XiObj* itf);
// xi_delete of an interface: at once, or after the running callbacks return.
void XiItfDelete(XiObj* itf);

void XiItfRegister(XinWindow* window, XiObj* itf);
// Error 20004 when the window is not registered; drops its deferred events.
void XiItfUnregister(XinWindow* window);
XiObj* XiItfFromWindow(const XinWindow* window);
bool XiItfWindowKnown(const XinWindow* window);
bool XiItfAlive(const XiObj* itf);
// Registered and its window's destruction not under way: the interface may
// still be worked on (what runs after a callback checks this).
bool XiItfLive(const XiObj* itf);
// The first registered interface whose window rectangle holds the point.
XiObj* XiItfAtPoint(const XiPoint& point);
// The number of registered interfaces.
int32_t XiItfRegisteredCount();

// Appends a copy of the event for itf to the deferred queue.
void XiDeferEvent(const XiEvent& event, XiObj* itf);
// Delivers the deferred queue, oldest first; events queued meanwhile wait
// for the next flush. Events of interfaces that no longer exist are dropped.
void XiFlushDeferredEvents();
int32_t XiDeferredEventCount();
// Queues a copy of an action for the interface, replayed with the deferred
// events; the caller keeps its record. Code 34 (kXiEventListRequest) deletes
// the row of the record in v.list.record from the list in the object word,
// moving the focus off it first; a list deleted meanwhile, or a record no
// longer among its rows, is left alone.
void xi_itf_queue_action(const XiEvent* action, XiObj* itf);

bool xi_itf_closing_is(XiObj* itf);
bool xi_itf_destroyed_is(XiObj* itf);

// Hands the event to the interface's callback, counting the nesting. 0 when
// the interface is gone on the way out (left the registry during the
// callback, or destroyed when the outermost callback returned on a closing
// interface): the caller must then leave the interface alone; 1 otherwise.
int32_t XiEventCallbackDispatch(XiObj* itf, XiEvent* event);
// The handler of interface windows: every native event of the window goes
// to the callback as a pre-event, through XI's own handling, then as one
// post-event (events.h). Window null means the active window.
void xi_event(XinWindow* window, XinEvent* event);

// Completes an interface creation waiting for this window's creation
// event; false when none waits.
bool XiItfCompletePendingCreation(XinWindow* window);
// The destroy event of the interface's window: everything it holds is
// released, event 15 sent, the window unregistered and the tree freed.
void XiItfFinish(XiObj* itf);

// Appends the operation to the interface's queue.
void XiOperationQueueAdd(XiObj* itf, const XiHandle<XiOperationImp>& operation);

// The interface's next internal id (65538 upward, restarting there when not above 65535).
int32_t XiUniqueId(XiObj* itf);
// The interface's next tool-tip id, 65538 upward; past 0xEFFFFF00 the
// counter starts again and this call answers 0xFFFFFFFF (no id).
uint32_t xi_tooltip_id_next(XiObj* itf);
