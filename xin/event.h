#pragma once

#include <cstdint>

// The record through which the native layer tells the XI layer what happened
// to a native window. The event core builds it on its own stack and hands a
// pointer to the window's handler; the handler may write the answer fields
// (refused, help_text, veto, result, allow, answer), which the core reads
// after the call. Nothing keeps the record after the handler returns.

struct XinWindow;

enum XinEventType : uint32_t {
    XinEventCreate = 0,
    XinEventDestroy = 1,
    XinEventFocus = 2,
    XinEventMove = 3,
    XinEventResize = 4,
    XinEventUpdate = 5,
    XinEventCloseButton = 6,
    XinEventMouseDown = 7,
    XinEventMouseUp = 8,
    XinEventMouseMove = 9,
    XinEventMouseDouble = 10,
    XinEventCharacter = 11,
    XinEventKeyDown = 12,
    XinEventKeyUp = 13,
    XinEventVScroll = 14,
    XinEventHScroll = 15,
    XinEventMenuCommand = 16,
    XinEventControl = 17,
    XinEventTimer = 18,
    XinEventQuit = 19,
    XinEventHelp = 20,
    XinEventMenuUpdate = 22,
    XinEventMouseWheel = 23,
    XinEventUser = 24,
    XinEventVisible = 27,
    XinEventDragEnter = 28,
    XinEventDragOver = 29,
    XinEventDrop = 30,
    XinEventDragLeave = 31,
    XinEventActiveX = 32,
    XinEventPropertyRequestEdit = 33,
    XinEventPropertyChanged = 34,
    XinEventContextHelp = 35,
    XinEventNotify = 36,
    XinEventShortcut = 37,
    XinEventPosted1 = 38,
    XinEventPosted2 = 39,
    XinEventPopupDeactivate = 40,
    XinEventButtonDrawQuery = 42,
    XinEventButtonDraw = 43,
    XinEventPrintUpdate = 44,
    XinEventButtonHover = 45,
};

// Key numbers above the character range that type 11 carries for special keys.
enum XinKey : uint16_t {
    XinKeyTab = 9,
    XinKeyDelete = 0x7F,
    XinKeyUp = 0x12D,
    XinKeyDown = 0x12E,
    XinKeyRight = 0x12F,
    XinKeyLeft = 0x130,
    XinKeyPageUp = 0x131,
    XinKeyPageDown = 0x132,
    XinKeyHome = 0x133,
    XinKeyEnd = 0x134,
    XinKeyInsert = 0x138,
    XinKeyWordLeft = 0x139,
    XinKeyWordRight = 0x13A,
    XinKeyBackTab = 0x13B,
    XinKeyF1 = 0x14B,
    XinKeyF12 = 0x156,
};

// Scroll actions; 0 (top, bottom, end of scroll) means no movement.
enum XinScrollAction : int32_t {
    XinScrollNone = 0,
    XinScrollLineUp = 1,
    XinScrollLineDown = 2,
    XinScrollPageUp = 3,
    XinScrollPageDown = 4,
    XinScrollThumb = 5,
    XinScrollThumbTrack = 6,
};

// One argument of an ActiveX event, valid during the handler only.
struct XinActiveXArg {
    const char* name;
    uint32_t kind; // 1 string, 2 short, 3 long, 4 float, 5 double, 6 boolean, 8 date, 12 object, 14 other
    uint16_t by_ref;
    const char* string;
    int16_t short_value;
    int32_t long_value;
    float float_value;
    double double_value;
    int16_t bool_value;
    void* object;
};

struct XinEvent {
    uint32_t type;
    uint16_t refused;   // a handler that leaves it set after an input event stops the menu-update broadcast
    uint16_t post_sent; // the XI layer has sent this event's post-event to the interface's callback
    union {
        struct {
            int32_t v, h;
            uint16_t shift, control, alt, button;
            const char* help_text; // answer: status-bar text for the position
        } mouse;
        struct {
            uint16_t shift, control, left, middle, right;
            int32_t delta, v, h;
        } wheel;
        struct {
            uint16_t key, shift, control, alt;
            uint16_t consumed; // a mnemonic took the key
        } key;
        struct {
            uint16_t active;
        } focus;
        struct {
            int16_t h, v;
        } move;
        struct {
            uint16_t minimized, maximized;
            int16_t height, width;
        } size;
        struct {
            int32_t draw_context, top, left, bottom, right;
        } paint;
        struct {
            int32_t action;
            uint16_t position;
        } scroll;
        struct {
            uint32_t tag;
            uint16_t shift, control;
        } command;
        struct {
            uint16_t id;
            int32_t kind;
            XinWindow* record;
            int32_t action;    // scroll bar: an XinScrollAction; tab control: the selected tab's id
            uint16_t position; // scroll bar: the thumb; tab control: changing
            uint16_t veto;     // tab control: answer, non-zero refuses the change
        } control;
        struct {
            uint32_t id;
        } timer;
        struct {
            uint16_t query;
        } end_session;
        struct {
            XinWindow* window;
            uint32_t a, b;
        } help;
        struct {
            uint16_t shown;
        } visibility;
        struct {
            int32_t v, h;
            void* format_data;
            uint32_t format_size; // the bytes that arrived at format_data
            const char* text;
            uint16_t key_state, result, insert_point, above;
            uint32_t item;
            int32_t sub_item;
        } drag;
        struct {
            const char* name;
            uint32_t count;
            XinActiveXArg* args;
        } activex;
        struct {
            int32_t dispid;
            const char* name;
            uint16_t allow;
        } property;
        struct {
            uint16_t value;
        } notify;
        struct {
            int32_t a, b, c, d;
        } shortcut;
        struct {
            uint32_t* query; // {button, answer}
        } draw_query;
        struct {
            uint32_t button;
            int32_t top, left, bottom, right;
            uint8_t enabled, focused, pressed;
        } button_draw;
        struct {
            uint32_t button;
            uint16_t inside;
        } button_hover;
        struct {
            uint32_t a, b;
        } user;
        uint32_t words[8];
    } v;
};

// The handler of a window's record.
using XinEventHandler = void (*)(XinWindow* window, XinEvent* event);

// A cleared event of the given type (refused 0).
inline XinEvent XinEventMake(uint32_t type) {
    XinEvent event{};
    event.type = type;
    return event;
}
