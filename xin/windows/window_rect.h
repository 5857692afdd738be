#pragma once

#include "core/geometry.h"
#include "xin/windows/window_record.h"

// Rectangles of native windows. Rectangles are in the client coordinates of
// the record's window; for the main frame (kind 0) that is its MDI client,
// where the documents are drawn. GUI thread only.

// Marks the rectangle, or the whole client area when rect is null, for
// repainting without erasing the background. Nothing for a null record, the
// task record or a record whose native window is gone.
void XinWindowRectInvalidate(XinWindow* window, const XiRect* rect);
