#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/classes/control.h"

class XiBitmapImp;

// The small value records that the interface's event dispatcher builds from
// one C-level event and hands, by reference, to a window operation and from
// there to a control's event operation. Each lives on the stack for one
// call; a handler may write its answers into it, and the dispatcher copies
// those answers back into the C-level record.
//
// Flags that the C-level record keeps in 16 bits arrive here as their low
// byte. Words that the list manager passes through untouched are kept
// pointer-wide, so that an address in one survives the round trip. GUI
// thread only (the hover text and the cell object are shared by every
// record of their kind).

// A key: types 0 and 14 (a field's or a cell's key) and native characters.
// A handler may change the key code; the field editor then inserts the
// changed key.
struct XiKeyEvent {
    int32_t key = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    uint8_t fourth = 0; // passed through from the field editor; 0 for native characters
};

// Focus leaving a control; argument is the one the C-level focus move was
// called with.
struct XiFocusEvent {
    XiHandle<XiControlImp> control;
    int32_t argument = 0;
};

// A mouse button, a move, a double click or the wheel. Making one clears the
// shared hover text; a mouse-move handler sets it for the position under the
// mouse, and the dispatcher hands it to the native layer.
struct XiMouseEvent {
    XiMouseEvent(const XiPoint& at, bool shift_down, bool control_down, int16_t button_number, int16_t delta);

    // The text shown for the position under the mouse (empty for none).
    void SetHoverText(const XiString& text);
    static const XiString& GetHoverText();

    XiPoint point;
    bool shift;
    bool control;
    int16_t button;      // 0 left, 1 right, 2 the wheel
    int16_t wheel_delta; // 0 except for the wheel
};

struct XiSizeEvent {
    int32_t width = 0;
    int32_t height = 0;
    bool minimized = false;
    bool maximized = false;
};

struct XiMoveEvent {
    int32_t horizontal = 0;
    int32_t vertical = 0;
};

struct XiCommandEvent {
    int32_t tag = 0;
    bool shift = false;
    bool control = false;
};

struct XiTimerEvent {
    int32_t id = 0;
};

// A scroll bar of the window: the native action (1 line up, 2 line down,
// 3 page up, 4 page down, 5 thumb position, 6 thumb track, 0 any other) and
// the thumb.
struct XiScrollEvent {
    int32_t action = 0;
    uint16_t thumb = 0;
};

// Notification codes of a native child control.
constexpr int32_t kXiNotifyHScroll = 7;
constexpr int32_t kXiNotifyVScroll = 8;
constexpr int32_t kXiNotifyTabChange = 13;

// A native child control's notification. The scroll part is given for the
// scroll-bar codes, the tab part for a tab change, each 0 otherwise. A tab
// handler that sets answer (with changing set) stops the change.
struct XiNotifyEvent {
    uint16_t control_id = 0;
    int32_t code = 0;
    uintptr_t parameter = 0; // for a scroll bar its control window's user-data word
    uint16_t thumb = 0;
    int32_t action = 0;
    int32_t tab_id = 0;
    bool changing = false;
    bool answer = false;
};

// Something dragged over the window (may it drop?) or dropped on it. The
// three answers start false; the first is what the drag layer answers.
struct XiDropEvent {
    XiPoint point;
    uintptr_t data = 0; // the dragged data in the program's own format; 0 when absent
    uint32_t size = 0;  // the bytes that arrived at data
    XiString text;      // the dragged text; empty when absent
    uint16_t flag = 0;  // passed on from the caller of the drag layer
    bool answers[3] = {false, false, false};
    uint32_t word1 = 0; // the native event's two further words
    uint32_t word2 = 0;
};

// A list's request about a record (types 19, 20, 21, 23); the second and
// third word and the colour go back to the list.
struct XiRecordRequest {
    uintptr_t first = 0; // types 21 and 23 only
    uintptr_t second = 0;
    uintptr_t third = 0;
    XiColor color;
    uintptr_t fourth = 0;
    int16_t value = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    uint8_t flag = 0;
};

// A list's request for the contents of one cell. A handler fills the text
// (at most capacity characters reach the list unless it changes capacity),
// the attributes, bitmaps, colours and tip, and may hand back an object
// through SetCellObject.
struct XiCellRequest {
    // Stores object in the shared cell object and marks the record as
    // handing it back.
    void SetCellObject(const XiHandleBase& object);
    // The object last handed back by any cell request.
    static XiHandleBase& SharedObject();

    uintptr_t first = 0;  // first request word
    int16_t value = 0;    // the 16-bit request value
    int16_t capacity = 0; // text capacity: the buffer size minus 1
    XiString text;
    uint32_t attributes = 0;
    XiHandle<XiBitmapImp> bitmap;
    uintptr_t second = 0; // second request word
    XiColor color1;
    XiColor color2;
    bool object_given = false;
    int32_t alignment = 0; // 1, 2 and 3 set the list's alignment flags; 0 leaves them
    uint8_t byte = 0;
    uintptr_t third = 0; // third request word
    XiHandle<XiBitmapImp> bitmap2;
    XiString tip;
    bool flag1 = false;
    bool flag2 = false;
    // What a runtime column fills beside the text: the icon resource
    // numbers (0: none) shown before the text and as the second icon, the
    // column's cell kind and cell flag, whether the text is wanted at all,
    // and the text's length for a column that asks for it.
    int32_t icon = 0;
    int32_t icon2 = 0;
    int32_t cellKind = 0;
    bool cellFlag = false;
    bool textWanted = true;
    int32_t textLength = 0;
};

// A rectangle: a paint's clip (types 37 and native 5) or type 46's area.
struct XiRectEvent {
    XiRect rect;
};

// The records of the list manager's numbered events and of the native
// layer's further notifications. Their words carry whatever those layers
// put in them; the dispatcher only marshals them.
struct XiEvent9Record { // window only
    uint8_t flag = 0;
    uintptr_t first = 0;
    uintptr_t second = 0;
};
struct XiEvent22Record {
    uintptr_t word = 0;
    int16_t result = 50; // what the list gets when no handler answers
    uint8_t flag = 0;
    uintptr_t result_word = 0;
};
struct XiEvent34Record {
    uintptr_t word = 0;
};
struct XiEvent35Record {
    uintptr_t first = 0;
    uintptr_t second = 0;
    uintptr_t result = 2; // goes back as the event's result word
};
struct XiRowEventRecord { // type 36
    uint8_t flags[4] = {0, 0, 0, 0};
    uintptr_t word = 0;
    uint8_t flag5 = 0;
};
struct XiEvent38Record {
    uintptr_t word = 0;
    uintptr_t second = 0;
    uint8_t flag = 1;
};
struct XiEvent39Record {
    uintptr_t first = 0;
    uintptr_t second = 0;
    bool value_zero = false; // true when the event's 16-bit value is 0
};
struct XiEvent40Record {
    uintptr_t first = 0;
    uintptr_t second = 0;
};
struct XiEvent41Record {
    XiHandle<XiControlImp> control; // the control of the event's second object
    uintptr_t first = 0;
    uintptr_t second = 0;
    uint8_t flags[4] = {0, 0, 0, 0};
};
struct XiEvent42Record { // a context menu asked for at a point
    XiPoint point;
};
struct XiEvent45Record {
    XiString text;
    uintptr_t word = 0;
    uint8_t flag = 0;
};
struct XiEvent48Record {
    uintptr_t word = 0;
    uint8_t flag = 0;
};
struct XiNative24Record { // window only
    uint32_t first = 0;
    uint32_t second = 0;
};
struct XiNotify37Record {
    XiPoint point;
    uint32_t first = 0;
    uint32_t second = 0;
};
struct XiNative44Record { // window only
    XiRect rect;
    uint32_t word = 0;
};
