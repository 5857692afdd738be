#pragma once

#include <cstdint>

// The pixel edges a graph's layout cuts its rectangle into, top to bottom:
// the title bands, the plot, up to three rows of category labels, the
// legend and the axis title band; left to right: the value labels, the
// plot. Written by the layout of the graph object that holds it and read
// by its paint steps; every field is 0 until the first layout, and is only
// meaningful while that object's layout is valid.
struct XiBgBands {
    int32_t left = 0;          // the left edge of the graph's contents
    int32_t yLabelLeft = 0;    // where the value labels start
    int32_t plotLeft = 0;      // the left edge of the plot
    int32_t right = 0;         // the right edge of the plot and the bands
    int32_t top = 0;           // the top edge of the graph's contents
    int32_t plotTop = 0;       // the top of the plot, under the title bands
    int32_t plotBottom = 0;    // the bottom of the plot, the category axis
    int32_t xLabelsTop = 0;    // the first row of category labels
    int32_t xLabelRow2Top = 0; // their second row
    int32_t xLabelRow3Top = 0; // their third row
    int32_t legendTop = 0;     // the top of the legend band
    int32_t xAxisTitleTop = 0; // the top of the axis title band
    int32_t bottom = 0;        // the bottom edge of the graph's contents
    int32_t plotFrameTop = 0;  // the top of the frame drawn round the plot
    int32_t titleBottom = 0;   // the bottom of the title bands
};
