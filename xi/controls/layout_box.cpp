#include "xi/controls/layout_box.h"

namespace {

// The start of a span of size inside one of full size.
int32_t AlignedStart(int32_t start, int32_t full, int32_t size, int32_t alignment) {
    if (alignment == 1)
        return start + full - size;
    if (alignment == 2)
        return start + (full - size) / 2;
    return start;
}

} // namespace

XiRect XiFitToMaximum(const XiControlImp& control, const XiRect& rect) {
    const XiLayoutSizes& s = control.GetLayoutSizes();
    XiRect r = rect;
    const int32_t height = r.bottom - r.top;
    if (s.maximum_height > 0 && height > s.maximum_height) {
        r.top = AlignedStart(r.top, height, s.maximum_height, control.GetVerticalAlignment());
        r.bottom = r.top + s.maximum_height;
    }
    const int32_t width = r.right - r.left;
    if (s.maximum_width > 0 && width > s.maximum_width) {
        r.left = AlignedStart(r.left, width, s.maximum_width, control.GetHorizontalAlignment());
        r.right = r.left + s.maximum_width;
    }
    return r;
}
