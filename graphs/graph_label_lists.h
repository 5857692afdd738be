#pragma once

#include <vector>

#include "core/object.h"
#include "graphs/graph_data.h"

// The texts a graph object places at its axes and in its legend: the value
// labels, the category labels of the visible window and one record per
// series (its name and colour). The object that holds them rebuilds them
// on every load, layout, zoom and scroll; a print copy starts with them
// empty and builds its own, so that printing never touches the shown ones.
struct XiBgLabelLists {
    std::vector<XiHandle<XiBgYLabelImp>> yLabels;  // value labels, lowest first
    std::vector<XiHandle<XiBgXLabelImp>> xLabels;  // one per visible category
    std::vector<XiHandle<XiBgCategoryImp>> series; // one per series
};
