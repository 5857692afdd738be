#pragma once

#include "core/string.h"

// The texts a graph shows round its plot: the title and subtitle at the
// top, the two axis titles, the footnote under the graph and the name of
// the logo bitmap. Set by the graph control from its settings and copied
// whole into a print copy; an empty text is not drawn.
struct XiBgTitles {
    XiString title;      // the first title line
    XiString subtitle;   // the second title line
    XiString xAxisTitle; // the title of the category axis
    XiString yAxisTitle; // the title of the value axis
    XiString footnote;   // the text under the graph, when its switch is on
    XiString logoName;   // the logo bitmap's file in the control's bitmap folder
};
