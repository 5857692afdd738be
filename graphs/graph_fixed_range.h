#pragma once

// The fixed ends of a graph control's value axis: the ends a caller set,
// which every graph object built afterwards takes in place of the ends of
// its data. An end that was never set is left to the data.
struct XiBgFixedRange {
    bool minimumSet = false; // minimum was given
    bool maximumSet = false; // maximum was given
    double minimum = 0.0;    // the lower end, while minimumSet
    double maximum = 0.0;    // the upper end, while maximumSet
};
