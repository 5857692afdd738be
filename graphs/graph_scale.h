#pragma once

// The value scale of a graph: the ends of its value axis, the step between
// two value labels and the data range they were made from. The graph
// object that holds it computes it from its data (or from the fixed ends a
// caller set) after each load and layout; every field is 0 before that.
struct XiBgScale {
    double rangeMin = 0.0; // the lower end of the value axis
    double rangeMax = 0.0; // the upper end of the value axis
    double step = 0.0;     // the value between two value labels
    double dataMin = 0.0;  // the smallest value, or the fixed minimum
    double dataMax = 0.0;  // the largest value, or the fixed maximum
    bool fixedMin = false; // dataMin was set by the caller, not read from the data
    bool fixedMax = false; // dataMax was set by the caller, not read from the data
};
