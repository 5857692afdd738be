#pragma once

#include <cstdint>

#include "core/geometry.h"

// Where a graph object stands in its layout: the rectangle it was given,
// its zoom level with the category widths it gives, the height of a label
// row, whether the last layout fitted, and whether the object is a print
// copy. Written by the object's load, layout, zoom and print steps; read by
// its paint steps and by the control.
struct XiBgLayoutState {
    XiRect graphRect{};            // the whole area of the graph
    int32_t zoomLevel = 2;         // 0 to 4 for 25 to 400 %
    int32_t baseCategoryWidth = 0; // the width of a category at 100 %
    int32_t categoryWidth = 0;     // the width at the zoom level
    int32_t labelHeight = 0;       // the height of one row of label text
    bool layoutValid = false;      // the last layout fitted: the bands and labels are meaningful
    bool printing = false;         // a print copy, drawing onto a page
};
