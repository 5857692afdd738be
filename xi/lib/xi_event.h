#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "xin/event.h"

// The XI event record that the library hands to an interface's callback.
// It is zero-filled before each use, built on the stack and passed by
// address; the callback may set refused to turn the event down (what that
// means is said where each event is sent). Object words carry the address
// of the XiObj the event is about.

struct XiObj;

// The one list of XI event codes: the library, the class layer's
// dispatcher and the runtime all name a code by its enumerator here.
enum XiEventType : int32_t {
    kXiEventFieldKey = 0,      // a key about to reach a field; the handler may change it
    kXiEventFieldActivate = 1, // a double click in a field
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
    kXiEventCellKey = 14, // as kXiEventFieldKey, for the focus cell of a list
    kXiEventDestroy = 15,
    kXiEventCloseRequest = 16,
    kXiEventMenuCommand = 17,
    kXiEventCellActivate = 18, // a double click in a cell
    // The list's row requests, their bodies in v.record.
    kXiEventRecordRequest19 = 19, // the first row
    kXiEventRecordRequest20 = 20, // the last row
    kXiEventRecordRequest21 = 21, // the row after a record
    kXiEvent22 = 22,              // a record's position
    kXiEventRecordRequest23 = 23, // the row before a record
    kXiEventCellRequest = 24,
    kXiEventCellChanged = 25,
    kXiEventCellLeave = 26,
    kXiEventCellEnter = 27,
    kXiEventRowLeave = 28,
    kXiEventRowEnter = 29,
    kXiEventColumnLeave = 30,
    kXiEventColumnEnter = 31,
    kXiEventListLeave = 32,
    kXiEventListEnter = 33,
    kXiEventListRequest = 34, // also a record's release
    kXiEvent35 = 35,          // the comparison of two records
    kXiEventListNoRow = 36,   // also a row's selection, its body in v.row
    kXiEventPaintDone = 37,
    // Bodies of the numbered list events in the members of the same number.
    kXiEvent38 = 38, // a column deleted
    kXiEvent39 = 39, // a column moved
    kXiEvent40 = 40, // a column resized
    kXiEvent41 = 41, // rows dropped
    kXiEventContextClick = 42,
    kXiEventSelfDrawnEnter = 43,
    kXiEventSelfDrawnLeave = 44,
    kXiEvent45 = 45, // type-ahead search
    kXiEventMoved = 46,
    kXiEvent47 = 47, // rows dragged out of the list
    kXiEvent48 = 48, // horizontal scroll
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

        // The bodies of the field editor's and the list manager's further
        // events, as the class layer's dispatcher reads and answers them.
        // Words the list manager passes through are pointer-wide; of the
        // 16-bit flags only the low byte counts.
        struct {
            int32_t key; // the handler may change it
            uint16_t shift, control, alt, fourth;
        } key; // types 0, 14
        struct {
            uintptr_t first, second; // second in and out
            uint16_t value;
            uintptr_t third; // in and out
            uint32_t color;  // in and out
            uint8_t flag;
        } record; // types 19, 20, 21, 23 (first only for 21 and 23)
        struct {
            uintptr_t word;
            uint16_t result; // out
            uint16_t flag;
            uintptr_t result_word; // out
        } event22;
        struct {
            char* text;    // the list's buffer; a handler's longer text gets a new one
            uint16_t size; // the buffer's size, with the terminating zero
            uintptr_t first;
            uint16_t value;
            uint32_t attrib;
            void* bitmap; // out: a native bitmap
            uintptr_t second;
            uint32_t color1, color2;
            XiHandleBase* object; // out: receives the object a handler hands back
            uint16_t align1, align2;
            uint16_t value2;
            uint16_t align3;
            uintptr_t third;
            void* bitmap2; // out, when the handler gave one
            char* tip;     // out: a copy in XIN memory, or null
        } cell;            // type 24
        struct {
            uintptr_t first, second;
            uintptr_t result; // out
        } event35;
        struct {
            uint16_t flags[4];
            uint16_t flag5;
            uintptr_t word;
        } row; // type 36
        struct {
            uintptr_t word;
        } event38;
        struct {
            uintptr_t first, second;
            uint16_t value;
        } event39;
        struct {
            int32_t child; // the list's child index
            uintptr_t unused1, unused2;
            uintptr_t first, second;
        } event40;
        struct {
            XiObj* list;
            uintptr_t first, second;
            uint16_t flags[4];
        } event41;
        struct {
            const char* text;
            uintptr_t word;
            uint16_t flag;
        } event45;
        struct {
            uintptr_t word;
        } event47;
        struct {
            uintptr_t word;
            uint16_t flag;
        } event48;
    } v;
};

inline XiObj* XiEventObj(const XiEvent* event) {
    return reinterpret_cast<XiObj*>(event->obj);
}
inline uintptr_t XiObjWord(const XiObj* obj) {
    return reinterpret_cast<uintptr_t>(obj);
}
