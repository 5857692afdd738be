/*
 * Fills a graph's colours with built-in values and guards the palettes against indexes out of
 * range. The constructor runs SetDefaults, so both palettes are full before any lookup; running it
 * again discards every colour set since.
 */
#include "graphs/graph_colors.h"

namespace {

constexpr XiColor kDefaultSeriesPalette[kXiBgSeriesPaletteSize] = {
    0x808080, 0x0000FF, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x00FFFF, 0x000080,
    0x800000, 0x808000, 0x008000, 0x800080, 0x008080, 0xFF0080, 0x804000, 0x000000};
constexpr XiColor kDefaultShadePalette[kXiBgShadePaletteSize] = {
    0x404040, 0x000080, 0x800000, 0x808000, 0x008000, 0x800080, 0x008080, 0x000040,
    0x400000, 0x404000, 0x004000, 0x400040, 0x004040, 0x808080, 0x603000};

} // namespace

void XiBgColors::SetDefaults() noexcept {
    axis_ = grid_ = text_ = outline_ = XiColor(kXiColorDefault);
    band1_ = XiColor(0x404040);
    band2_ = XiColor(0xC0C0C0);
    for (int32_t i = 0; i < kXiBgSeriesPaletteSize; ++i)
        series_[i] = kDefaultSeriesPalette[i];
    // Needs its own loop: this palette has 15 entries, so running to 16 with the series would
    // write past its end.
    for (int32_t i = 0; i < kXiBgShadePaletteSize; ++i)
        shade_[i] = kDefaultShadePalette[i];
    seriesCount_ = kXiBgSeriesPaletteSize;
}

void XiBgColors::SetSeriesColor(int32_t index, XiColor color) noexcept {
    if (index >= 0 && index < kXiBgSeriesPaletteSize)
        series_[index] = color;
}

XiColor XiBgColors::SeriesColor(int32_t index) const noexcept {
    return index >= 0 && index < kXiBgSeriesPaletteSize ? series_[index] : XiColor();
}

// Index 15, the last series colour, has no shade entry and gets XiColor() here.
XiColor XiBgColors::ShadeColor(int32_t index) const noexcept {
    return index >= 0 && index < kXiBgShadePaletteSize ? shade_[index] : XiColor();
}
