#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"
#include "runtime/trees/node_path.h"

// A path pattern of the self-drawn tree's path statements, split into its
// segments once, for a walk that tests it against the path of every place.
// It answers exactly as XiCvTreeV2Imp::PathMatches and MayMatchBelow do
// with the same pattern and reach (segments compared from the end, a path
// split at every slash, also those inside a key), without copying the
// pattern or the path for each test.
class XiCvTreePathPattern {
public:
    // REQUIRES: the pattern starts with a slash.
    XiCvTreePathPattern(const XiString& pattern, XiPathDepth reach);

    // PathMatches(path, pattern, reach). REQUIRES: the path starts with a
    // slash.
    bool Matches(const std::string& path) const;
    // MayMatchBelow(path, pattern, reach) for a path holding that many
    // slashes.
    bool MayMatchBelow(int32_t pathSlashes) const noexcept {
        return reach_ == XiPathDepth::kAnyDepth || pathSlashes < slashes_;
    }

private:
    struct Segment {
        size_t slash;     // where the slash before the segment stands in the pattern
        std::string text; // the segment, without slashes
    };
    std::vector<Segment> segments_; // in the pattern's order
    size_t length_;                 // the pattern's length
    int32_t slashes_;               // how many slashes the pattern holds
    XiPathDepth reach_;
    mutable std::string scratch_; // a path segment made a text of its own
};
