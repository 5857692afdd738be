#pragma once

#include <cstdint>

#include "core/color.h"

// Number of entries of a graph's series and shade palettes.
constexpr int32_t kXiBgSeriesPaletteSize = 16;
constexpr int32_t kXiBgShadePaletteSize = 15;

// The colours a graph paints with: its axes, grid, texts, bar outlines, the
// two alternating colours of the band strip under the category axis, and
// the palettes of its series and of their shaded sides. A value type,
// copied whole into a print copy; it starts with the defaults.
class XiBgColors {
public:
    XiBgColors() noexcept { SetDefaults(); }

    // Every colour and both palettes back to the defaults.
    void SetDefaults() noexcept;

    void SetAxisColor(XiColor color) noexcept { axis_ = color; }
    void SetGridColor(XiColor color) noexcept { grid_ = color; }
    void SetTextColor(XiColor color) noexcept { text_ = color; }
    void SetOutlineColor(XiColor color) noexcept { outline_ = color; }
    void SetBandColor1(XiColor color) noexcept { band1_ = color; }
    void SetBandColor2(XiColor color) noexcept { band2_ = color; }
    XiColor AxisColor() const noexcept { return axis_; }
    XiColor GridColor() const noexcept { return grid_; }
    XiColor TextColor() const noexcept { return text_; }
    XiColor OutlineColor() const noexcept { return outline_; }
    XiColor BandColor1() const noexcept { return band1_; }
    XiColor BandColor2() const noexcept { return band2_; }

    // An index outside the palette is ignored (SeriesColor answers the
    // default colour there).
    void SetSeriesColor(int32_t index, XiColor color) noexcept;
    XiColor SeriesColor(int32_t index) const noexcept;
    int32_t SeriesColorCount() const noexcept { return seriesCount_; }
    XiColor FirstSeriesColor() const noexcept { return series_[0]; }
    XiColor LastSeriesColor() const noexcept { return series_[kXiBgSeriesPaletteSize - 1]; }
    // The default colour outside the palette.
    XiColor ShadeColor(int32_t index) const noexcept;

private:
    XiColor axis_, grid_, text_, outline_; // the default colour unless set
    XiColor band1_, band2_;                // odd and even cells of the band strip
    XiColor series_[kXiBgSeriesPaletteSize];
    int32_t seriesCount_ = kXiBgSeriesPaletteSize;
    XiColor shade_[kXiBgShadePaletteSize];
};
