#include "graphs/graph_object.h"

#include <cstring>

#include "xi/base/font.h"
#include "xin/drawing.h"

namespace {

constexpr XiColor kDefaultSeriesPalette[kXiBgSeriesPaletteSize] = {
    0x808080, 0x0000FF, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x00FFFF, 0x000080,
    0x800000, 0x808000, 0x008000, 0x800080, 0x008080, 0xFF0080, 0x804000, 0x000000};

} // namespace

XiBgObjectImp::XiBgObjectImp(int32_t classCode, XiBgControlImp* control)
    : control_(control), classCode_(classCode) {
    for (int32_t i = 0; i < kXiBgSeriesPaletteSize; ++i)
        seriesPalette_[i] = kDefaultSeriesPalette[i];
}

XiBgObjectImp::XiBgObjectImp(const XiBgObjectImp& other)
    : XiImp(), control_(other.control_), classCode_(other.classCode_), data_(other.data_),
      seriesCount_(other.seriesCount_), title_(other.title_), subtitle_(other.subtitle_),
      xAxisTitle_(other.xAxisTitle_), yAxisTitle_(other.yAxisTitle_), logoName_(other.logoName_),
      hideGrid_(other.hideGrid_), showValues_(other.showValues_), showNames_(other.showNames_),
      showFootnote_(other.showFootnote_), showPercent_(other.showPercent_), fixedMin_(other.fixedMin_),
      fixedMax_(other.fixedMax_), dataMin_(other.dataMin_), dataMax_(other.dataMax_),
      axisColor_(other.axisColor_), gridColor_(other.gridColor_), textColor_(other.textColor_),
      outlineColor_(other.outlineColor_), bandColor1_(other.bandColor1_), bandColor2_(other.bandColor2_),
      zoomLevel_(other.zoomLevel_), printing_(true) {
    for (int32_t i = 0; i < kXiBgSeriesPaletteSize; ++i)
        seriesPalette_[i] = other.seriesPalette_[i];
}

int32_t XiBgObjectImp::LoadData(const XiHandle<XiBgDataSetImp>& data) {
    data_ = data;
    seriesCount_ = data.IsSet() ? data->CountSeries() : 0;
    return 0;
}

void XiBgObjectImp::SetFixedMinimum(double value) noexcept {
    fixedMin_ = true;
    dataMin_ = value;
}

void XiBgObjectImp::SetFixedMaximum(double value) noexcept {
    fixedMax_ = true;
    dataMax_ = value;
}

void XiBgObjectImp::SetSeriesColor(int32_t index, XiColor color) noexcept {
    if (index >= 0 && index < kXiBgSeriesPaletteSize)
        seriesPalette_[index] = color;
}

XiColor XiBgObjectImp::SeriesColor(int32_t index) const noexcept {
    return index >= 0 && index < kXiBgSeriesPaletteSize ? seriesPalette_[index] : XiColor();
}

void XiBgObjectImp::PrepareForPrint(const XiRect& rect) noexcept {
    printing_ = true;
    printRect_ = rect;
}

void XiBgObjectImp::Draw(XinWindow* window, const XiRect& rect) const {
    if (!window || title_.IsEmpty())
        return;
    XiFontHandle font;
    XiFontGetDefault(font);
    if (font.IsEmpty())
        return;
    XinWindowClipSet(window, &rect);
    XinWindowTextOpaqueSet(window, 0);
    XinWindowColorTextForeSet(window, textColor_);
    XinWindowTextDraw(window, font->GetXinFont(), rect.left + 4, rect.top + 20, title_.c_str(),
                      static_cast<int32_t>(std::strlen(title_.c_str())));
}
