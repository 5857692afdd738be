#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/lib/xi_event.h"
#include "xi/lib/xi_obj.h"

// The road of native events through the XI library. xi_event (interface.h)
// wraps each native event of an interface window in a pre-event for the
// callback, runs XI's own handling by event type and sends one post-event;
// XiObjEvent hands an event to one object, then to its children, and what
// the object leaves goes up to its parent. Callbacks may delete objects or
// their interface: every step after a dispatch checks that the interface is
// still registered. GUI thread only.

// Hands ev to obj (and, with to_children, down its subtree). Non-zero when
// handled; for a mouse move the cursor code (0 to 7).
int32_t XiObjEvent(XiObj* obj, XinEvent* ev, uint16_t to_children);
// Sends the post-event of ev once (the event's post_sent mark remembers it).
void XiPostEventSend(XiObj* itf, XinEvent* ev);
// The deepest visible object under the point (XI coordinates); forms,
// containers and groups are never the answer themselves; null when none.
XiObj* XiObjAtPoint(XiObj* parent, const XiPoint& point);
// Sends an event about obj (types such as 13, 15, 16); the dispatch's answer.
int32_t XiObjEventSend(XiObj* itf, int32_t type, XiObj* obj);
