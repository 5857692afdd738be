#pragma once

#include <cstdint>

// A colour word 0xRRGGBB. The word kXiColorDefault (top bit set) stands for
// "the default colour" of whatever draws with it, which resolves it itself.
constexpr uint32_t kXiColorDefault = 0x80000000u;

struct XiColor {
    uint32_t word = kXiColorDefault;

    // Stores the word and returns it.
    uint32_t Set(uint32_t value) noexcept {
        word = value;
        return word;
    }
    uint32_t Get() const noexcept { return word; }
};
