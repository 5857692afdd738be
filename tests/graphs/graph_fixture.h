#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphs/graph_control.h"
#include "graphs/graph_data.h"
#include "tests/xi/controls/controls_fixture.h"
#include "tests/xi/list/window_pixels.h"

// Data sets and a shown graph control for the graph tests.
namespace xi_test {

inline XiHandle<XiBgDataPointImp> Point(const char* series, double value, const char* label = "",
                                        bool null = false) {
    auto point = XiMake<XiBgDataPointImp>();
    point->SetLabelValue(XiString(label), value, XiString(series));
    if (null)
        point->SetNull();
    return point;
}

inline XiHandle<XiBgDataSetImp> Data(const std::vector<XiHandle<XiBgDataPointImp>>& points) {
    auto data = XiMake<XiBgDataSetImp>();
    for (const auto& p : points)
        data->AddPoint(p);
    return data;
}

// One series of values; NAN marks a missing point.
inline XiHandle<XiBgDataSetImp> Series(const std::vector<double>& values, const char* name = "A") {
    auto data = XiMake<XiBgDataSetImp>();
    for (double v : values)
        data->AddPoint(Point(name, std::isnan(v) ? 0.0 : v, "", std::isnan(v)));
    return data;
}

// A graph control shown on a window of the offscreen interface.
class GraphDrawTest : public ControlsTest {
protected:
    // The colour of one pixel of the control's window; 0xFFFFFFFF outside.
    uint32_t PixelAt(int32_t x, int32_t y) {
        const std::vector<uint32_t> px =
            xi_list_test::WindowPixels(window->GetNativeWindow(), XiRect{y, x, y + 1, x + 1});
        return px.empty() ? 0xFFFFFFFFu : px[0];
    }
    XiHandle<XiBgControlImp> MakeShown(const XiRect& rect) {
        auto graph = XiMake<XiBgControlImp>(9, XiRect{0, 0, 0, 0}, XiString());
        graph->SetPixelRect(rect);
        CreateWith({XiHandle<XiControlImp>(graph)});
        // The graph measures and draws on the interface's window.
        itf->SetWindow(window.Get());
        return graph;
    }
    void TearDown() override {
        if (itf.IsSet())
            itf->SetWindow(nullptr);
        ControlsTest::TearDown();
    }
};

// Whether any pixel of the rectangle has the colour.
inline bool AnyPixel(XinWindow* window, const XiRect& r, uint32_t color) {
    for (uint32_t p : xi_list_test::WindowPixels(window, r))
        if (p == color)
            return true;
    return false;
}

} // namespace xi_test
