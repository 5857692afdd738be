#pragma once

#include <cstdint>

#include "xi/lib/xi_obj.h"

// Focus movement and tab order. Every interface has one focus object (the
// interface itself when nothing else can take it). The tab order is a chain
// of control ids: each focusable kind keeps the cid of the object after it
// (its link); a link to itself ends the chain. A focus change asks the
// callback through leave and enter events (fields 3/4, groups 5/6, forms
// 7/8, self-drawn areas 44/43) and a refusal keeps the old focus; event 49
// ends every change made with events. Requests made while a change asks
// the callback are queued and run after it. GUI thread only.
//
// States of an interface's focus (XiItfData): idle (focus_idle 1) ->
// checking (the callback is being asked; requests queue) -> carrying out
// (change_phase 1) -> running queued requests (change_phase 2) -> idle.

struct XiFocusRequest {
    XiObj* target; // for a cell: cell, the request's own copy (cells are transient)
    XiObj cell;
    uint16_t send_events, redirect;
    int32_t direction, reason;
    XiFocusRequest* next;
};

enum XiFocusSearchMode : int32_t {
    kXiFocusFirst = 0,       // first focusable object
    kXiFocusFirstField = 1,  // first visible and enabled field
    kXiFocusLinkTo = 2,      // first object whose link equals the key
    kXiFocusInitial = 3,     // the interface's initial-focus object, else mode 0
};

constexpr int32_t kXiErrFocusMode = 20002;
constexpr int32_t kXiErrNoLink = 20003;
constexpr int32_t kXiErrEmptyContainer = 20005;
constexpr int32_t kXiErrHiddenCell = 20006;
constexpr int32_t kXiErrHiddenTarget = 20007;
constexpr int32_t kXiErrFocusOwner = 20030;
constexpr int32_t kXiErrCheckRunning = 18901;

// The first object of root's subtree (pre-order) that matches the mode;
// null when none. Another mode raises error 20002.
XiObj* xi_focus_search(XiObj* root, int32_t mode, int32_t key = 0);
// The object before (direction 1, 3) or after (0, 2) obj in the tab order;
// 2 and 3 start from obj's parent (the next or previous group). key is the
// key that caused the move (the arrows steer radio buttons).
XiObj* xi_focus_neighbour(XiObj* obj, int32_t direction, int32_t key);
// Moves the interface's focus to target. 1 when the focus is there (or the
// request was queued), 0 when refused.
int16_t xi_focus_move(XiObj* target, uint16_t send_events, uint16_t redirect, int32_t direction,
                      int32_t reason);
// 0 without a change for a hidden object; else xi_focus_move with events.
int16_t xi_focus_set(XiObj* obj, int32_t reason);
// The same without callback events.
int16_t xi_focus_set_quiet(XiObj* obj);
// Asks the callback to validate the focus object in place (field: 3 then
// 4); 1 when both were accepted. Error 18901 (warning) while a check runs.
int16_t xi_focus_check(XiObj* itf);
// Activates the Enter-key range when the object with from_cid is visible
// and enabled; 1 then, else 0.
int16_t xi_focus_enter_range(XiObj* itf, int32_t from_cid, int32_t to_cid, int32_t target_cid);
// Records the item-change range when the object with return_cid is visible
// and enabled; 1 then, else 0. Until the focus moves other than by the
// navigation keys, Tab from last_cid and Shift+Tab from first_cid go to
// the return object, which ends the range.
int16_t xi_set_item_change_range(XiObj* itf, int32_t return_cid, int32_t last_cid, int32_t first_cid);
// The return object when the navigation key from obj (forward or back)
// leaves the item-change range; null otherwise. The neighbour of obj in
// that direction is then the return object; the range ends once the focus
// has arrived there.
XiObj* XiItemRangeExit(XiObj* obj, bool forward);
// Whether a focus change of obj's interface is asking the callback.
bool XiItfFocusBusy(const XiObj* obj);
bool xi_focus_same(const XiObj* a, const XiObj* b);
// Activates the native window of a native button, else the interface window,
// when the interface's window (or its frame) is the active one.
void xi_focus_activate(XiObj* obj);
// The link of an object of a focusable kind; false for other kinds.
bool XiFocusLink(const XiObj* obj, int32_t* link);
// Error 20030 when the interface's focus belongs to another interface.
void XiFocusOwnerCheck(XiObj* itf);
// Whether the object uses the Enter key itself (buttons; multi-line fields).
bool XiTakesEnter(const XiObj* obj);
