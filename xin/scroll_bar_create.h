#pragma once

#include <cstdint>

#include "xin/window_create.h"

// Makes the scroll-bar control of definition kind 7 (horizontal) or 8
// (vertical) in the parent's window (the MDI client for the main frame):
// record kind 3 with no handler and no event core of its own; the parent's
// core reports its actions. With own_scroll_bar it becomes the parent's bar
// of its orientation. 1 with the record in *out, 0 and *out null on failure.
uint32_t XinScrollBarCreate(XinWindow** out, XinWindowDef* def);
