#pragma once

#include <cstdint>

#include "xi/lib/operation.h"
#include "xi/lib/xi_obj.h"
#include "xin/event.h"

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

struct XiEvent;
using XiItfCallback = void (*)(XiObj* itf, XiEvent* event);

// XI event types this family sends or reads.
enum XiEventType : int32_t {
    kXiEventScroll = 9,
    kXiEventXinPre = 10,
    kXiEventXinPost = 11,
    kXiEventCreate = 12,
    kXiEventDestroy = 15,
    kXiEventListRequest = 34,
    kXiEventMoved = 46,
};

struct XiEvent {
    int32_t type;
    uint16_t refused;
    XiObj* obj;
    union {
        XinEvent xin_event; // types 10, 11
        struct {
            uint16_t before; // 1 before the scroll, 0 after it
            int32_t dh, dv;  // pixels
        } scroll;
        struct {
            XiRect rect; // window coordinates
        } moved;
        struct {
            int32_t record;
        } list;
    } v;
};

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
    XiColor back_color;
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
    XiColor back_color;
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
    uint16_t focus_idle;
};

constexpr int32_t kXiErrUnregistered = 20004;
constexpr int32_t kXiErrNotInterface = 20039;

// The interface data of an interface object (null for anything else).
inline XiItfData* XiItfDataOf(const XiObj* itf) {
    return itf && itf->type == XIT_ITF ? static_cast<XiItfData*>(itf->data) : nullptr;
}
// The native window of the object's interface (null when none).
XinWindow* XiObjWindow(const XiObj* obj);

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

bool xi_itf_closing_is(XiObj* itf);
bool xi_itf_destroyed_is(XiObj* itf);

// Hands the event to the interface's callback, counting the nesting; when
// the outermost callback returns on a closing interface it is destroyed.
void XiEventCallbackDispatch(XiObj* itf, XiEvent* event);
// The handler of interface windows: creation and destroy events, scroll
// pre-handling, and every other event to the callback as a pre-event.
void xi_event(XinWindow* window, XinEvent* event);

// Appends the operation to the interface's queue.
void XiOperationQueueAdd(XiObj* itf, const XiHandle<XiOperationImp>& operation);

// The least of focus movement that creation needs: the object that gets the
// focus first (the child named by initial_focus; null when none), and a move
// of the interface's focus to obj (1; 0 for an object without interface).
XiObj* xi_focus_search(XiObj* itf, int32_t mode);
int16_t xi_focus_move(XiObj* obj, int16_t flag1, int16_t flag2, int16_t flag3, int32_t reason);

// The interface's next internal id (65538 upward, restarting there when not above 65535).
int32_t XiUniqueId(XiObj* itf);
