#pragma once

#include <cstdint>

// What a graph shows besides its data: the value and name texts on the
// items, the percent texts of a pie, the footnote, the frame with its
// titles, the legend, and whether the grid is hidden. Set by the graph
// control from its settings before a layout and read by the paint steps.
struct XiBgSwitches {
    bool showValues = false;   // a value text at each item
    bool showNames = false;    // a category name at each item
    bool showPercent = false;  // a pie slice's share beside it
    bool showFootnote = false; // the footnote under the graph
    bool showFrame = true;     // the frame, titles and axes round the plot
    bool showLegend = true;    // the legend band
    int32_t hideGrid = 1;      // 0 draws the grid lines across the plot
};
