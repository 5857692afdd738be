#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "xin/drawing.h"
#include "xin/drawing_state.h"

namespace xi_list_test {

// The pixels of a rectangle of a window's backing store (window
// coordinates), row by row; empty when the window cannot be drawn in.
inline std::vector<uint32_t> WindowPixels(XinWindow* w, const XiRect& r) {
    std::vector<uint32_t> out;
    if (XinWindowDrawOpen(w) != 1)
        return out;
    plat::HDC dc = XinWindowDrawContextGet(w, nullptr)->DC();
    for (int32_t v = r.top; v < r.bottom; ++v)
        for (int32_t h = r.left; h < r.right; ++h)
            out.push_back(XinColorToNative(plat::GetPixel(dc, h, v)));
    XinWindowDrawClose(w);
    return out;
}

} // namespace xi_list_test
