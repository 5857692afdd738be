#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xin/event.h"

// The XI event record that the library hands to an interface's callback.
// It is zero-filled before each use, built on the stack and passed by
// address; the callback may set refused to turn the event down (what that
// means is said where each event is sent). Object words carry the address
// of the XiObj the event is about.

struct XiObj;

enum XiEventType : int32_t {
    kXiEventFieldChanged = 2,
    kXiEventFieldLeave = 3,
    kXiEventFieldEnter = 4,
    kXiEventGroupLeave = 5,
    kXiEventGroupEnter = 6,
    kXiEventFormLeave = 7,
    kXiEventFormEnter = 8,
    kXiEventScroll = 9,
    kXiEventXinPre = 10,
    kXiEventXinPost = 11,
    kXiEventCreate = 12,
    kXiEventButton = 13,
    kXiEventDestroy = 15,
    kXiEventCloseRequest = 16,
    kXiEventMenuCommand = 17,
    kXiEventCellChanged = 25,
    kXiEventCellLeave = 26,
    kXiEventCellEnter = 27,
    kXiEventRowLeave = 28,
    kXiEventRowEnter = 29,
    kXiEventColumnLeave = 30,
    kXiEventColumnEnter = 31,
    kXiEventListLeave = 32,
    kXiEventListEnter = 33,
    kXiEventListRequest = 34,
    kXiEventListNoRow = 36,
    kXiEventPaintDone = 37,
    kXiEventContextClick = 42,
    kXiEventSelfDrawnEnter = 43,
    kXiEventSelfDrawnLeave = 44,
    kXiEventMoved = 46,
    kXiEventFocusDone = 49,
};

struct XiEvent {
    int32_t type;     // XiEventType
    uint16_t refused; // 0 when sent; the callback sets it to refuse
    uintptr_t obj;    // the object the event is about (an XiObj address), or 0
    int32_t value;    // focus events: the reason of the change
    union {
        XinEvent xin_event; // types 10, 11, 37
        struct {
            uint32_t tag;
            uint16_t shift, control;
        } menu; // type 17
        struct {
            int32_t v, h;
        } point; // type 42: the click, in XI coordinates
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

inline XiObj* XiEventObj(const XiEvent* event) {
    return reinterpret_cast<XiObj*>(event->obj);
}
inline uintptr_t XiObjWord(const XiObj* obj) {
    return reinterpret_cast<uintptr_t>(obj);
}
