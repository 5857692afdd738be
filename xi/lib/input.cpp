/*
 * Turns native mouse, key, wheel and control events into button presses, activations, focus moves
 * and list scrolls. Each handler gets an object and an event and reports through its result
 * whether the event was dealt with, except the control and wheel handlers, which return nothing.
 * Buttons go through press, capture and release; an activation is sent to the interface as a
 * button event, whose handler may destroy the button or the whole interface, so code after it has
 * to check what still exists. Form navigation and interface keys both end in one focus-moving
 * routine that also closes numeric Enter ranges. State that must last between events is kept in
 * the interface, button, field and list data.
 */
#include "xi/lib/input.h"

#include <cassert>
#include <cctype>
#include <cstring>

#include "xi/lib/access.h"
#include "xi/lib/events.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xi/lib/preferences.h"
#include "xi/lib/static_draw.h"
#include "xi/text/field.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/help_sound.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

// Tests compare the masked value with the whole mask, because a plain non-zero test would accept
// an object that is visible but disabled.
constexpr uint32_t kVisibleEnabled = kXiAttrVisible | kXiAttrEnabled;
// The modifier bits lie above the 16 bits of a key, so a key and its modifiers fit one integer and
// can be matched against a preference with a single comparison.
constexpr int32_t kShift = 0x10000000;
constexpr int32_t kControl = 0x20000000;
constexpr int32_t kAlt = 0x40000000;
constexpr int32_t kModifiers = kShift | kControl | kAlt;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyLineFeed = 10;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeySpace = 32;
// Compared with the full code, modifiers included: Shift with Up gives 0x10000000 | 301 and does
// not match.
constexpr int32_t kKeyUp = 301;
constexpr int32_t kKeyDown = 302;

// A null object counts as not shown, so results of a lookup can be passed in directly.
bool Shown(const XiObj* obj) {
    return obj && (xi_get_attrib(const_cast<XiObj*>(obj)) & kVisibleEnabled) == kVisibleEnabled;
}

XiBtnData* Btn(XiObj* obj) {
    return static_cast<XiBtnData*>(obj->data);
}

// XiPoint holds the vertical coordinate first. The right and bottom edges are outside: with left
// 10 and right 20, h = 19 hits and h = 20 does not.
bool Inside(const XiRect& r, const XinEvent* ev) {
    const XiPoint p{ev->v.mouse.v, ev->v.mouse.h};
    return XiPointInRect(&r, &p);
}

// A packed button reacts in a smaller area than its rectangle, shrunk by the inset preference;
// press, move and release must all use this one area, or a button could be pressed where it can't
// be released.
XiRect HitRect(XiObj* button) {
    XiBtnData* b = Btn(button);
    XiRect r = b->rect;
    if (b->packed)
        XiRectGrow(&r, -static_cast<int32_t>(xi_get_pref(kXiPrefPackedInset)));
    return r;
}

// Sends event 13 for obj; false when the interface or the object went.
bool Activate(XiObj* obj) {
    // Interface and id are read before the event is sent, since obj may no longer exist
    // afterwards. The final lookup by id only compares pointers and never dereferences the old
    // one.
    XiObj* itf = obj->itf;
    const int32_t cid = obj->cid;
    if (!XiObjEventSend(itf, kXiEventButton, obj) || !XiItfLive(itf))
        return false;
    return xi_get_obj(itf, cid) == obj;
}

// When the redraw is deferred nothing is drawn now, and no drawing bracket is opened.
void Redraw(XiObj* button) {
    if (XiButtonRedrawDeferred(button, Btn(button), Btn(button)->rect))
        return;
    XinWindow* w = XiObjWindow(button);
    XiDrawBegin(w);
    XiButtonDraw(button);
    XiDrawEnd(w);
}

// Sets the state before drawing, so that the button appears pressed, then takes the mouse twice:
// in the interface's own record and in the window, so that moves and the release reach this
// button.
bool ButtonPress(XiObj* button, XinEvent* ev) {
    XiBtnData* b = Btn(button);
    if ((b->attrib & kVisibleEnabled) != kVisibleEnabled || !Inside(HitRect(button), ev))
        return false;
    b->pressed = 1;
    b->captured = 1;
    Redraw(button);
    XiMouseTrapSet(button);
    XinWindowMouseTrap(XiObjWindow(button), 1);
    return true;
}

bool ButtonRelease(XiObj* button, XinEvent* ev) {
    XiBtnData* b = Btn(button);
    // A release without a press on this button is not its business; without this test, letting go
    // over a button pressed elsewhere would activate it.
    if (!b->captured)
        return false;
    b->captured = 0;
    // Pressed can already be 0 here, when the pointer was dragged off before the release; then the
    // button already looks released and needs no redraw.
    if (b->pressed) {
        b->pressed = 0;
        Redraw(button);
    }
    XinWindowMouseRelease();
    // Activation comes last because the handler may destroy the button; nothing may touch b after
    // it. The release counts as handled even when it was outside and activated nothing.
    if (Inside(HitRect(button), ev))
        Activate(button);
    return true;
}

// While captured, only the pressed look follows the pointer and the hover state is left alone.
// Otherwise it tracks hover and returns 0, or 7 when the pointer is over a shown button and the
// preference for its border kind is set.
int32_t ButtonMove(XiObj* button, XinEvent* ev) {
    XiBtnData* b = Btn(button);
    const bool inside = Inside(HitRect(button), ev);
    if (b->captured) {
        if ((b->pressed != 0) != inside) {
            b->pressed = inside ? 1 : 0;
            Redraw(button);
        }
        return 1;
    }
    // Acts on a change only, so the hover sound started by XiButtonHoverSet plays once per entry
    // and not on every move.
    if ((b->hover != 0) != inside) {
        XiButtonHoverSet(button, inside ? 1 : 0);
        if (b->bitmap_hover || b->kind == kXiBtnRadio2)
            XiButtonHoverRedraw(button, inside);
    }
    // Remembered on the interface for buttons whose look depends on hover. It is set here on entry
    // but not cleared on leaving.
    if (inside && (b->bitmap_hover || b->kind == kXiBtnRadio2))
        XiItfDataOf(button->itf)->hover_button = button;
    if (!inside || (b->attrib & kVisibleEnabled) != kVisibleEnabled)
        return 0;
    const bool wants = b->thick_border ? xi_get_pref(57) != 0 : xi_get_pref(56) != 0;
    return wants ? 7 : 0;
}

bool ButtonKey(XiObj* button, XinEvent* ev) {
    XiBtnData* b = Btn(button);
    const XiItfData* d = XiItfDataOf(button->itf);
    if (!d || d->focus != button)
        return false;
    const int32_t key = ev->v.key.key;
    const bool check = b->kind == kXiBtnCheck;
    // A check box also takes digits as target values: '1' activates it only while unchecked and
    // '0' only while checked, so typing the state it already has does nothing and leaves the key
    // unhandled.
    if (key == kKeySpace || (check && key == '1' && !b->checked) || (check && key == '0' && b->checked)) {
        Activate(button);
        return true;
    }
    return false;
}

// Depth-first searches that skip groups, cells and rows.
template <class Pred> XiObj* FindDeep(XiObj* obj, Pred pred) {
    // The object is tested before its type stops the descent, so a group, cell or row can itself
    // match while its children are not visited. The first match in child order wins.
    if (pred(obj))
        return obj;
    if (obj->type == XIT_GROUP || obj->type == XIT_CELL || obj->type == XIT_ROW)
        return nullptr;
    for (int16_t i = 0; i < obj->nbr_children; ++i) {
        if (XiObj* found = FindDeep(obj->children[i], pred))
            return found;
    }
    return nullptr;
}

uint8_t MnemonicOf(const XiObj* obj) {
    if (obj->type == XIT_BTN)
        return static_cast<const XiBtnData*>(obj->data)->mnemonic;
    return 0;
}

// Whether the field still shows the text it had when it took the focus.
bool XiFieldUnchanged(XiObj* field) {
    auto* f = static_cast<XiFieldData*>(field->data);
    const char* now = stx_get_text(f->stx, nullptr, 0);
    const char* then = f->start_text ? f->start_text : "";
    return std::strcmp(now ? now : "", then) == 0;
}

bool TakesEnter(const XiObj* obj) {
    return XiTakesEnter(obj);
}

// Moves the focus to next; what follows a move of form navigation or of
// the interface keys. Non-zero when the key counts as handled.
int32_t MoveTo(XiObj* itf, XiObj* old, XiObj* next, uint16_t redirect, int32_t direction, int32_t reason) {
    if (!next)
        return 0;
    // Noted before the focus moves, because old may be destroyed by the handlers that run during
    // the move and its type could not be read then.
    const bool old_cell = old && old->type == XIT_CELL;
    const int16_t moved = xi_focus_move(next, 1, redirect, direction, reason);
    // Handlers may have closed the interface; its data must not be read past this point unless it
    // is still live. The key still counts as handled.
    if (!XiItfLive(itf))
        return 1;
    XiItfData* d = XiItfDataOf(itf);
    if (moved && d->item_range_active && d->focus && d->focus->cid == d->item_range_return)
        d->item_range_active = 0; // back at the return object: the range is done
    // The range ends once the focus leaves the ids from..to or reaches the target. With 10 to 20
    // and target 15, focus on 12 keeps it active, while 21 or 15 ends it.
    if (moved && d->enter_range_active) {
        const int32_t cid = d->focus->cid;
        if (cid < d->enter_range_from || cid > d->enter_range_to || cid == d->enter_range_target)
            d->enter_range_active = 0;
    }
    // An old object that is not a cell must still be in the tree before it is looked at again
    // below.
    if (!old_cell && !XiInTree(itf, old))
        return 1;
    // Default buttons need a redraw only if the old and the new focus differ in whether they take
    // Enter themselves.
    if (TakesEnter(old) != TakesEnter(d->focus))
        XiDefaultButtonsRedraw(itf);
    return 1;
}

int32_t Navigate(XiObj* obj, XinEvent* ev) {
    XiObj* itf = obj->itf;
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return 0;
    if (ev->type == XinEventKeyDown) {
        const int32_t k = ev->v.key.key;
        // Enter as a key-down is rewritten into the next-field character, in the caller's own
        // event. It then follows the ordinary next-field path below, unless that preference is
        // itself Enter. A focused button is left out, so that Enter can still activate it.
        if ((k != kKeyEnter && k != kKeyLineFeed) || !d->enter_as_tab || !d->focus ||
            d->focus->type == XIT_BTN)
            return 0;
        ev->type = XinEventCharacter;
        ev->v.key.key = static_cast<uint16_t>(xi_get_pref(kXiPrefNextFieldKey) & 0xFFFF);
    }
    if (ev->type != XinEventCharacter)
        return 0;
    // The code carries the modifiers and the key does not. If the next-field preference is 9, a
    // plain 9 matches, while Shift gives 0x10000009 and can only match a preference holding that
    // bit.
    const int32_t code = XiEventKeyCode(ev);
    const int32_t key = ev->v.key.key;
    XiObj* old = d->focus;
    int32_t reason = 0;
    bool next = false;
    // Enter moves on only if neither the receiving object nor the focus is a button. This test
    // precedes the others, so Enter reports reason 4 even if it is also the next-field key.
    if ((key == kKeyEnter || key == kKeyLineFeed) && d->enter_as_tab && obj->type != XIT_BTN && old &&
        old->type != XIT_BTN) {
        next = true;
        reason = 4;
    } else if (code == xi_get_pref(kXiPrefNextFieldKey) || code == kKeyDown) {
        next = true;
        reason = 1;
    } else if (code == xi_get_pref(kXiPrefPrevFieldKey) || code == kKeyUp) {
        reason = 2;
    } else {
        return 0;
    }
    if (!old)
        return 0;
    XiObj* target = nullptr;
    if (next) {
        target = xi_focus_neighbour(old, 0, code);
    } else {
        target = xi_focus_neighbour(old, 1, code);
        // Going backwards, forms and containers are stepped over so that the focus lands on
        // something inside them. The search stops on coming round to old, and the count of 256
        // keeps a cycle that never meets old from hanging.
        for (int guard = 0; target && target != old && guard < 256 &&
                            (target->type == XIT_FORM || target->type == XIT_CONTAINER);
             ++guard)
            target = xi_focus_neighbour(target, 1, code);
    }
    if (!target)
        return 0;
    return MoveTo(itf, old, target, 1, next ? 1 : 2, reason);
}

bool AltMnemonic(XiObj* itf, XinEvent* ev) {
    if (ev->type != XinEventCharacter || !ev->v.key.alt)
        return false;
    const int key = std::tolower(ev->v.key.key & 0xFF);
    // Letters match without regard to case. Only the first match counts: if it is disabled the key
    // stays unhandled, and no later button with the same letter is tried.
    XiObj* found = FindDeep(itf, [key](const XiObj* o) {
        const uint8_t m = MnemonicOf(o);
        return m && std::tolower(m) == key;
    });
    if (!found)
        return false;
    if (found->type == XIT_BTN) {
        if (!(Btn(found)->attrib & kXiAttrEnabled))
            return false;
        const int32_t kind = Btn(found)->kind;
        // Check boxes and radio buttons must take the focus before they change; if the focus is
        // refused the key is still handled, but nothing is activated. Other kinds are activated
        // without moving the focus.
        if ((kind == kXiBtnCheck || kind == kXiBtnRadio) && !xi_focus_set(found, 9))
            return true;
        // Marked before the activation, whose handler may end the interface.
        ev->v.key.consumed = 1;
        Activate(found);
        return true;
    }
    xi_focus_set(found, 9);
    ev->v.key.consumed = 1;
    return true;
}

// Relies on its caller having checked that the interface has a focus. The order matters: group and
// field keys are tried first, then Enter and Escape, and mnemonics last.
int32_t ItfKeys(XiObj* itf, XinEvent* ev) {
    XiItfData* d = XiItfDataOf(itf);
    const int32_t code = XiEventKeyCode(ev);
    const int32_t key = ev->v.key.key;
    XiObj* old = d->focus;
    if (code == xi_get_pref(kXiPrefNextGroupKey))
        return MoveTo(itf, old, xi_focus_neighbour(old, 2, code), 0, 0, 5);
    if (code == xi_get_pref(kXiPrefPrevGroupKey))
        return MoveTo(itf, old, xi_focus_neighbour(old, 3, code), 0, 0, 6);
    // With the focus on the interface itself there is no field to move on from, so the search
    // starts at the first one.
    if (code == xi_get_pref(kXiPrefNextFieldKey) && old == itf)
        return MoveTo(itf, old, xi_focus_search(itf, kXiFocusFirst), 0, 0, 1);
    if (key == kKeyEnter || key == kKeyLineFeed) {
        // A focused button wins over the default button.
        XiObj* button = old && old->type == XIT_BTN ? old : XiDefaultButtonFind(itf);
        if (button && Shown(button))
            Activate(button);
        // Only the pointer is tested, so this holds even if the handler destroyed the button. A
        // hidden or disabled button still uses up the key without being activated.
        return button != nullptr;
    }
    if (key == kKeyEscape) {
        XiObj* button = XiCancelButtonFind(itf);
        if (button && Shown(button))
            Activate(button);
        return button != nullptr;
    }
    return AltMnemonic(itf, ev) ? 1 : 0;
}

// The scroll code of a bar's line and page actions (lines -1 and +1, pages
// 1001 and 1002); 0 for the others.
int32_t StepCode(int32_t action) {
    switch (action) {
    case XinScrollLineUp:
        return -1;
    case XinScrollLineDown:
        return 1;
    case XinScrollPageUp:
        return 1001;
    case XinScrollPageDown:
        return 1002;
    default:
        return 0;
    }
}

// Whether a thumb action moves the list: the end of a drag always, the
// drag itself only for a list that follows its thumbs.
bool ThumbMoves(const XiObj* list, int32_t action) {
    return action == XinScrollThumb ||
           (action == XinScrollThumbTrack && static_cast<const XiListData*>(list->data)->live_thumb);
}

// A list's own vertical scroll bar moves it by lines, pages or to a percent;
// a thumb at the very end (position plus proportion 100) goes to the end.
void ScrollList(XiObj* list, const XinEvent* ev) {
    const auto& c = ev->v.control;
    // Line and page steps come first; a zero code means the action was none of them and may be a
    // thumb move.
    if (const int32_t step = StepCode(c.action)) {
        xi_scroll(list, step, 0);
        return;
    }
    if (!ThumbMoves(list, c.action))
        return;
    const int32_t p = c.position;
    const int32_t q = c.record ? XinScrollBarPageGet(c.record, 1) : 0;
    // With a page of 20, position 80 gives 100 and jumps to the end, while position 40 scrolls to
    // 40 percent. Without a bar record the page counts as 0.
    if (p + q == 100)
        xi_scroll(list, 1004, 0);
    else
        xi_scroll(list, 1003, p);
}

// The bar under a list's scrolling columns: by columns, pages, or to the
// thumb's share of the bar's range.
void ScrollListSideways(XiObj* list, const XinEvent* ev) {
    const auto& c = ev->v.control;
    if (const int32_t step = StepCode(c.action)) {
        xi_hscroll(list, step, 0);
        return;
    }
    if (!ThumbMoves(list, c.action))
        return;
    XinWindow* bar = static_cast<XiListData*>(list->data)->h_bar;
    int32_t minimum = 0, maximum = 0;
    XinScrollBarRangeGet(bar, 0, &minimum, &maximum);
    // The thumb can travel the range less one page. For 0 to 50 with a page of 10 the span is 40,
    // so position 20 becomes 100 * 20 / 40 = 50 percent. A span of 0 or less gives 0, which avoids
    // a division by zero.
    const int32_t span = maximum - minimum - XinScrollBarPageGet(bar, 0);
    xi_hscroll(list, 1003, span > 0 ? 100 * c.position / span : 0);
}

// A control event for the object of the control's id: a field's editor, a
// button's activation, a list's vertical scroll.
void ControlOfObject(XiObj* obj, XinEvent* ev) {
    if (obj->type == XIT_FIELD) {
        if (STX_RECORD* stx = static_cast<XiFieldData*>(obj->data)->stx)
            stx_event(stx, ev);
        return;
    }
    if (obj->type == XIT_BTN && (Btn(obj)->attrib & kXiAttrEnabled)) {
        // Buttons other than push buttons must get the focus first; if the current focus holder
        // won't give it up, the button isn't activated.
        if (Btn(obj)->kind != kXiBtnPush && !xi_focus_set(obj, 3))
            return;
        Activate(obj);
        return;
    }
    if (obj->type == XIT_LIST)
        ScrollList(obj, ev);
}

} // namespace

// Packs key and modifiers into one comparable value: key 301 (0x12D) with Control becomes
// 0x2000012D.
int32_t XiEventKeyCode(const XinEvent* ev) {
    assert(ev != nullptr);
    int32_t code = static_cast<int16_t>(ev->v.key.key);
    if (ev->v.key.shift)
        code |= kShift;
    if (ev->v.key.control)
        code |= kControl;
    if (ev->v.key.alt)
        code |= kAlt;
    return code;
}

// The return value tells whether the event is finished, and *result carries the value for it.
// Updates draw the button but return false, so the event goes on.
bool XiButtonEvent(XiObj* button, XinEvent* ev, int32_t* result) {
    *result = 0;
    XiBtnData* b = Btn(button);
    if (XiNativeButton(button)) {
        // For a native button only a click in the margin between its rectangle and the larger hit
        // rectangle is handled here; other events are left alone.
        if (ev->type == XinEventMouseDown && !Inside(b->rect, ev) && Inside(b->hit_rect, ev) &&
            (b->attrib & kVisibleEnabled) == kVisibleEnabled) {
            // The focus is set only if the button survived its own handler.
            if (Activate(button))
                xi_focus_set(button, 3);
            *result = 1;
            return true;
        }
        return false;
    }
    switch (ev->type) {
    case XinEventUpdate:
        XiButtonDraw(button);
        return false;
    // With preference 42 set, the second click of a double click acts as another press; otherwise
    // it is ignored.
    case XinEventMouseDouble:
        if (!xi_get_pref(42))
            return false;
        [[fallthrough]];
    case XinEventMouseDown:
        *result = ButtonPress(button, ev) ? 1 : 0;
        return *result != 0;
    case XinEventMouseUp:
        *result = ButtonRelease(button, ev) ? 1 : 0;
        return *result != 0;
    case XinEventMouseMove:
        *result = ButtonMove(button, ev);
        return b->captured || *result;
    case XinEventCharacter:
        *result = ButtonKey(button, ev) ? 1 : 0;
        return *result != 0;
    default:
        return false;
    }
}

namespace {

// The press, capture and release cycle shared by the buttons of fields and
// lists: pressed follows the pointer while captured, and a release inside
// activates.
struct SmallButton {
    // Built anew for each event. Pressed and captured are pointers into the object's data because
    // the state has to outlive this struct from press to release.
    XiObj* obj;
    XinWindow* window;
    XiRect hit;
    uint16_t* pressed;
    uint16_t* captured;
    void (*draw)(XiObj* obj);
};

bool SmallButtonPress(const SmallButton& b, XinEvent* ev) {
    if (!Shown(b.obj) || !Inside(b.hit, ev))
        return false;
    *b.pressed = 1;
    *b.captured = 1;
    // The bracket stays open while the button is captured, so the moves in between draw without
    // opening their own. Each press therefore needs its release, or XiDrawEnd is never reached.
    XiDrawBegin(b.window); // closed by the release
    b.draw(b.obj);
    XiMouseTrapSet(b.obj);
    XinWindowMouseTrap(b.window, 0);
    return true;
}

// False when the button was not captured; *activate says whether the
// release was inside.
bool SmallButtonRelease(const SmallButton& b, XinEvent* ev, bool* activate) {
    *activate = false;
    // This also protects the bracket: a release with no press must not close one that was never
    // opened.
    if (!*b.captured)
        return false;
    *b.captured = 0;
    XinWindowMouseRelease();
    *b.pressed = 0;
    // Drawn unpressed before the bracket closes. Activation is left to the caller, once drawing is
    // over.
    b.draw(b.obj);
    XiDrawEnd(b.window);
    *activate = Inside(b.hit, ev);
    return true;
}

bool SmallButtonMove(const SmallButton& b, XinEvent* ev) {
    if (!*b.captured)
        return false;
    const uint16_t inside = Inside(b.hit, ev) ? 1 : 0;
    // Redraws only when the pointer crosses the edge, not on each move.
    if (*b.pressed != inside) {
        *b.pressed = inside;
        b.draw(b.obj);
    }
    return true;
}

void DrawFieldButtonNow(XiObj* field) {
    XiFieldButtonDraw(field);
}

void DrawListButtonNow(XiObj* list) {
    const auto* l = static_cast<const XiListData*>(list->data);
    XiListButtonDraw(XiObjWindow(list), l->button_rect, l->button_pressed != 0, l->button_bitmap);
}

} // namespace

int32_t XiFieldButtonEvent(XiObj* field, XinEvent* ev) {
    auto* f = static_cast<XiFieldData*>(field->data);
    const STX_RECORD* stx = f ? f->stx : nullptr;
    XinWindow* w = XiObjWindow(field);
    if (!stx || !w || !stx->has_button || XiRectIsEmpty(&stx->button_rect))
        return 0;
    SmallButton b{field, w, stx->button_rect, &f->button_pressed, &f->button_captured, DrawFieldButtonNow};
    // The button reacts slightly beyond its drawn rectangle; only this copy grows, not the
    // editor's own rectangle.
    XiRectGrow(&b.hit, 1);
    bool activate = false;
    switch (ev->type) {
    case XinEventMouseDown:
    case XinEventMouseDouble:
        return SmallButtonPress(b, ev) ? 1 : 0;
    case XinEventMouseUp: {
        if (!SmallButtonRelease(b, ev, &activate))
            return 0;
        XiObj* itf = field->itf;
        // The interface is taken from the field beforehand, because moving the focus runs
        // handlers. The button event goes out only if the focus was granted and the interface is
        // still live.
        if (activate && xi_focus_set(field, 3) && XiItfLive(itf))
            XiObjEventSend(itf, kXiEventButton, field);
        return 1;
    }
    case XinEventMouseMove: {
        // A captured button uses up the move, so hover is not updated until it is released.
        if (SmallButtonMove(b, ev))
            return 1;
        // Hover changes return 0, so the move still reaches whatever else handles it for the
        // field.
        const uint8_t inside = Inside(b.hit, ev) ? 1 : 0;
        if (f->button_hover == inside)
            return 0;
        f->button_hover = inside;
        // The trap lets the button hear the pointer leave it.
        if (inside)
            XinWindowMouseTrap(w, 0);
        else
            XinWindowMouseRelease();
        DrawFieldButtonNow(field);
        return 0;
    }
    case XinEventCharacter:
        // The button key must match with its modifiers, and sends the same event as a click
        // without moving the focus.
        if (XiEventKeyCode(ev) != static_cast<int32_t>(xi_get_pref(kXiPrefButtonKey)))
            return 0;
        XiObjEventSend(field->itf, kXiEventButton, field);
        return 1;
    default:
        return 0;
    }
}

int32_t XiListButtonEvent(XiObj* list, XinEvent* ev) {
    auto* l = static_cast<XiListData*>(list->data);
    XinWindow* w = XiObjWindow(list);
    // A list needs only to be visible for its button to be drawn; SmallButtonPress further
    // requires it to be enabled.
    if (!l || !w || XiRectIsEmpty(&l->button_rect) || !(l->attrib & kXiAttrVisible))
        return 0;
    SmallButton b{list, w, l->button_rect, &l->button_pressed, &l->button_captured, DrawListButtonNow};
    bool activate = false;
    switch (ev->type) {
    case XinEventUpdate:
        if (XiRectNeedsPaint(w, &l->button_rect))
            DrawListButtonNow(list);
        return 0;
    case XinEventMouseDown:
    case XinEventMouseDouble:
        return SmallButtonPress(b, ev) ? 1 : 0;
    case XinEventMouseUp:
        if (!SmallButtonRelease(b, ev, &activate))
            return 0;
        // Unlike a field's button, this one does not take the focus first.
        if (activate)
            XiObjEventSend(list->itf, kXiEventButton, list);
        return 1;
    case XinEventMouseMove:
        return SmallButtonMove(b, ev) ? 1 : 0;
    default:
        return 0;
    }
}

int32_t XiFormKeyEvent(XiObj* obj, XinEvent* ev) {
    return Navigate(obj, ev);
}

// Key-downs are dropped, so the rewriting of Enter in Navigate does not happen for these objects.
int32_t XiSelfDrawnKeyEvent(XiObj* obj, XinEvent* ev) {
    return ev->type == XinEventCharacter ? Navigate(obj, ev) : 0;
}

int32_t XiItfEvent(XiObj* itf, XinEvent* ev) {
    XiItfData* d = XiItfDataOf(itf);
    if (!d || !d->focus)
        return 0;
    // A focus belonging to another interface is reported and the event ignored, since moving on
    // from it would mix two object trees.
    if (d->focus->itf != itf) {
        XiLibError(kXiErrFocusOwner);
        return 0;
    }
    if (ev->type == XinEventCharacter)
        return ItfKeys(itf, ev);
    return 0;
}

int32_t XiTextLabelClick(XiObj* text, XinEvent* ev) {
    assert(text != nullptr);
    auto* t = static_cast<XiTextData*>(text->data);
    XiObj* button = t->button_obj;
    // The label's own visible and enabled bits decide here, not those of its button.
    if (!button || (t->attrib & kVisibleEnabled) != kVisibleEnabled || !Inside(t->rect, ev))
        return 0;
    if (Activate(button))
        xi_focus_set(button, 3);
    return 1;
}

int32_t XiFieldKeySequence(XiObj* field, XinEvent* ev) {
    XiObj* itf = field->itf;
    XiItfData* d = XiItfDataOf(itf);
    // Sequences apply only while an Enter range is active or a target is set, and not in the
    // target field itself, which would jump to itself.
    if (!d || ev->type != XinEventCharacter || (!d->enter_range_active && !d->sequence_target) ||
        field->cid == d->sequence_target)
        return 0;
    STX_RECORD* stx = static_cast<XiFieldData*>(field->data)->stx;
    const int32_t key = ev->v.key.key;
    const int32_t state = field->key_state;
    // Only a field still showing its text starts a sequence; the characters
    // of a running one are typed into it and taken back on Enter.
    if (!stx || (state <= 1 && !XiFieldUnchanged(field)))
        return 0;
    // The bounds on state also keep the index into kReasons within its three entries.
    if ((key == kKeyEnter || key == kKeyLineFeed) && state >= 2 && state <= 4) {
        // Escape is sent as a copy, so the caller's event still holds the Enter.
        XinEvent escape = *ev;
        escape.v.key.key = kKeyEscape;
        stx_event(stx, &escape);
        d->enter_range_active = 0;
        field->key_state = 0;
        d->enter_range_left = 1;
        // The range's target takes precedence over the general one. If the chosen object is
        // missing, hidden or disabled, the focus goes to the interface instead.
        const int32_t cid = d->enter_range_target ? d->enter_range_target : d->sequence_target;
        XiObj* target = xi_get_obj(itf, cid);
        if (!Shown(target))
            target = itf;
        static constexpr int32_t kReasons[] = {12, 15, 16};
        // The state selects the reason: state 2 gives 12, 3 gives 15 and 4 gives 16.
        xi_focus_move(target, 1, 1, 1, kReasons[state - 2]);
        return 1;
    }
    // From state 1, '-' leads to 2 and '.' to 3, and a second '.' to 4. Any other character resets
    // to 0, or moves 0 to 1. The result is 0, so the character is still open to normal typing.
    if (state == 1 && key == '-')
        field->key_state = 2;
    else if (state == 1 && key == '.')
        field->key_state = 3;
    else if (state == 3 && key == '.')
        field->key_state = 4;
    else
        field->key_state = state == 0 ? 1 : 0;
    return 0;
}

void XiControlEvent(XiObj* itf, XinWindow*, XinEvent* ev) {
    const int32_t id = ev->v.control.id;
    // This id is not looked up as an object: the event goes to the editor of the focused field, or
    // is dropped if the focus is no field.
    if (id == 31000) {
        if (STX_RECORD* stx = XiItfDataOf(itf)->focus && XiItfDataOf(itf)->focus->type == XIT_FIELD
                                  ? static_cast<XiFieldData*>(XiItfDataOf(itf)->focus->data)->stx
                                  : nullptr)
            stx_event(stx, ev);
        return;
    }
    if (XiObj* obj = xi_get_obj(itf, id))
        ControlOfObject(obj, ev);
    // An activated button may have closed the interface, so it must be checked before the lists
    // are searched for a bar with this id.
    if (!XiItfLive(itf))
        return;
    if (XiObj* list = XiListOfHBar(itf, id))
        ScrollListSideways(list, ev);
}

void XiWheelEvent(XiObj* itf, XinEvent* ev) {
    const auto& w = ev->v.wheel;
    // A wheel turn with Shift, Control or a mouse button held is ignored altogether.
    if (w.shift || w.control || w.left || w.middle || w.right)
        return;
    XiItfData* d = XiItfDataOf(itf);
    XiPoint p{w.v, w.h};
    XinWindowPointsTranslate(XinWindowTaskGet(), d->window, &p, 1); // the wheel comes in screen points
    // Object rectangles are in XI coordinates, so the window point must be converted too, or hits
    // would be off in a scrolled interface.
    XiToXiPoint(d->window, &p);
    for (int16_t i = 0; i < itf->nbr_children; ++i) {
        XiObj* child = itf->children[i];
        if (!(xi_get_attrib(child) & kXiAttrVisible))
            continue;
        if (child->type == XIT_LIST) {
            XiRect r{};
            xi_get_rect(child, &r);
            if (XiPointInRect(&r, &p)) {
                const int32_t rows = static_cast<int32_t>(xi_get_pref(kXiPrefWheelRows));
                // Only the sign of the delta counts: with the preference at 3, a delta of 120
                // scrolls by -3 and -120 by 3. The list under the pointer moves, whether or not it
                // has the focus.
                xi_scroll(child, w.delta >= 0 ? -rows : rows, 0);
            }
            continue;
        }
        if (child->type != XIT_FORM)
            continue;
        for (int16_t j = 0; j < child->nbr_children; ++j) {
            XiObj* f = child->children[j];
            XiRect r{};
            if (f->type == XIT_FIELD && xi_get_rect(f, &r) && XiPointInRect(&r, &p))
                stx_event(static_cast<XiFieldData*>(f->data)->stx, ev);
        }
    }
}

// Marks obj as the interface's mouse object. It does not trap the mouse in the window, so the
// press handlers make that call as well.
void XiMouseTrapSet(XiObj* obj) {
    assert(obj != nullptr);
    XiItfData* d = XiItfDataOf(obj->itf);
    if (!d)
        return;
    d->mouse_obj = obj;
    d->mouse_locked = 1;
}

void XiButtonHoverSet(XiObj* obj, uint16_t flag) {
    if (!obj || obj->type != XIT_BTN)
        return;
    XiBtnData* b = Btn(obj);
    b->hover = flag;
    // Setting the flag again repeats the sound, so callers should call this on a change only.
    if (flag && b->hover_sound && b->hover_sound[0])
        XinSoundPlay(b->hover_sound, 0);
}

// Returns null if no button has the letter. Visibility and enabling are not looked at.
XiObj* XiMnemonicFind(XiObj* obj, int32_t key) {
    const int k = std::tolower(key & 0xFF);
    return FindDeep(obj, [k](const XiObj* o) {
        const uint8_t m = MnemonicOf(o);
        return m && std::tolower(m) == k;
    });
}

// May return a hidden or disabled button; ItfKeys checks that before activating it.
XiObj* XiCancelButtonFind(XiObj* obj) {
    return FindDeep(obj, [](const XiObj* o) {
        return o->type == XIT_BTN && static_cast<const XiBtnData*>(o->data)->cancel_button;
    });
}

// If several buttons are marked as default, the first one depth first is returned.
XiObj* XiDefaultButtonFind(XiObj* obj) {
    return FindDeep(obj, [](const XiObj* o) {
        return o->type == XIT_BTN && static_cast<const XiBtnData*>(o->data)->default_button;
    });
}
