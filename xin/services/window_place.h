#pragma once

#include "xin/geometry.h"

// Where a window stands in the coordinates that XinWindowRectSet takes: its
// client area in its parent's client coordinates (on the screen for a
// window that is not a child window). With it a caller moves or grows a
// window by a difference without knowing who its parent is. Null without a
// native window. GUI thread only.
XinRect* XinWindowPlacementGet(XinWindow* w, XinRect* out);
