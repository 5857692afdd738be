#pragma once

// The shape of a definition tree as a line of keyword ids, so that a test
// compares a tree that was written or read with one expected line.

#include <string>

#include "core/defs/node.h"

namespace dbtest {

// The keyword ids of the node's children, depth first, composites bracketed.
inline std::string Shape(const XiResNodeImp& node) {
    std::string out;
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        const XiResNodeImp* child = node.ChildAt(i);
        out += (out.empty() ? "" : " ") + std::to_string(child->GetKeywordId());
        if (child->GetChildCount() > 0)
            out += "[" + Shape(*child) + "]";
    }
    return out;
}

} // namespace dbtest
