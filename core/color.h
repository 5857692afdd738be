#pragma once

#include <cstdint>

// A colour word 0xRRGGBB: red in bits 16-23, green in bits 8-15, blue in
// bits 0-7. Every layer above the native one keeps this order; only the
// native layer swaps red and blue when it hands a colour to the device.
// The word kXiColorDefault (top bit set) stands for "the default colour" of
// whatever draws with it; a fresh drawing state holds it, and it draws as
// black (the native conversion keeps only the low three bytes).
constexpr uint32_t kXiColorDefault = 0x80000000u;

// A colour value. It converts to and from its word implicitly, because the
// word is what records, preferences and native calls store; the struct adds
// the operations that compose and take apart a colour.
struct XiColor {
    uint32_t word = kXiColorDefault;

    constexpr XiColor() noexcept = default;
    constexpr XiColor(uint32_t value) noexcept : word(value) {}
    constexpr operator uint32_t() const noexcept { return word; }

    // Stores the word; returns this colour.
    constexpr XiColor& Set(uint32_t value) noexcept {
        word = value;
        return *this;
    }
    constexpr uint32_t Get() const noexcept { return word; }

    // The colour of three bytes, blue first: blue + green * 256 + red * 65536.
    static constexpr XiColor FromBytes(uint8_t blue, uint8_t green, uint8_t red) noexcept {
        return XiColor(uint32_t{blue} | uint32_t{green} << 8 | uint32_t{red} << 16);
    }

    constexpr uint8_t Red() const noexcept { return static_cast<uint8_t>(word >> 16); }
    constexpr uint8_t Green() const noexcept { return static_cast<uint8_t>(word >> 8); }
    constexpr uint8_t Blue() const noexcept { return static_cast<uint8_t>(word); }
};
