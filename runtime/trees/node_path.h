#pragma once

#include <cstdint>

// How the path statements of the trees meet the nodes: a pattern's
// segments from the top, one a level, or also as the last segments of a
// longer path, its first segment matching at any depth.
enum class XiPathDepth : uint8_t { kFromTop, kAnyDepth };

// Whether a search by path stops at the first node found or collects all.
enum class XiPathFind : uint8_t { kFirst, kAll };
