#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "graphs/graph_data.h"

class XiBgControlImp;
struct XinWindow;

// The class codes of the graph objects; several graph kinds share a class.
enum XiBgClassCode : int32_t {
    kXiBgPointGraph = 0,
    kXiBgLineGraph = 1,
    kXiBgCurveGraph = 2,
    kXiBgAreaGraph = 3,
    kXiBgPieGraph = 4,
    kXiBg3DPieGraph = 5,
    kXiBgBarGraph = 6,
    kXiBg3DBarGraph = 7,
    kXiBgSideBySideBarGraph = 8,
    kXiBg3DSideBySideBarGraph = 9,
    kXiBgStkBarGraph = 10,
    kXiBg3DStkBarGraph = 11,
    kXiBgHorzBarGraph = 12,
    kXiBg3DHorzBarGraph = 13,
    kXiBgHorzSideBySideBarGraph = 14,
    kXiBg3DHorzSideBySideBarGraph = 15,
    kXiBgStkHrzBarGraph = 16,
    kXiBg3DStkHrzBarGraph = 17,
    kXiBgOverlappingBarGraph = 18,
    kXiBgOverlappingHorzBarGraph = 19,
    kXiBg3DOverlappingBarGraph = 20,
    kXiBg3DOverlappingHorzBarGraph = 21,
    kXiBgCandleGraph = 25,
};

// Number of entries of a graph object's series palette.
constexpr int32_t kXiBgSeriesPaletteSize = 16;

// One graph drawn by a graph control: it holds the data set it shows, the
// number of series in it, its texts, display switches, colours and zoom
// level. This form keeps what it is given and draws its background's title
// only; the drawing of each graph class builds on it. The control owns its
// graph objects through handles; an object knows its control by a plain
// pointer.
class XiBgObjectImp : public XiImp {
    XI_TYPE_OWN(XiBgObjectImp)

public:
    XiBgObjectImp(int32_t classCode, XiBgControlImp* control);
    // The print copy: every setting and the data, marked as printing.
    XiBgObjectImp(const XiBgObjectImp& other);
    XiBgObjectImp& operator=(const XiBgObjectImp&) = delete;
    ~XiBgObjectImp() override = default;

    // Takes the data set and counts its series; 0 (success).
    int32_t LoadData(const XiHandle<XiBgDataSetImp>& data);
    const XiHandle<XiBgDataSetImp>& GetData() const noexcept { return data_; }

    int32_t GetClassCode() const noexcept { return classCode_; }
    int32_t GetSeriesCount() const noexcept { return seriesCount_; }
    XiBgControlImp* GetControl() const noexcept { return control_; }

    void SetTitle(const XiString& text) { title_ = text; }
    void SetSubtitle(const XiString& text) { subtitle_ = text; }
    void SetXAxisTitle(const XiString& text) { xAxisTitle_ = text; }
    void SetYAxisTitle(const XiString& text) { yAxisTitle_ = text; }
    void SetLogoName(const XiString& text) { logoName_ = text; }
    const XiString& GetTitle() const noexcept { return title_; }
    const XiString& GetSubtitle() const noexcept { return subtitle_; }
    const XiString& GetXAxisTitle() const noexcept { return xAxisTitle_; }
    const XiString& GetYAxisTitle() const noexcept { return yAxisTitle_; }
    const XiString& GetLogoName() const noexcept { return logoName_; }

    // Non-zero hides the grid.
    void SetHideGrid(int32_t hide) noexcept { hideGrid_ = hide; }
    int32_t GetHideGrid() const noexcept { return hideGrid_; }
    void SetShowValues(bool on) noexcept { showValues_ = on; }
    void SetShowNames(bool on) noexcept { showNames_ = on; }
    void SetShowFootnote(bool on) noexcept { showFootnote_ = on; }
    void SetShowPercent(bool on) noexcept { showPercent_ = on; }
    bool GetShowValues() const noexcept { return showValues_; }
    bool GetShowNames() const noexcept { return showNames_; }
    bool GetShowFootnote() const noexcept { return showFootnote_; }
    bool GetShowPercent() const noexcept { return showPercent_; }

    // A fixed end of the value axis, not taken from the data.
    void SetFixedMinimum(double value) noexcept;
    void SetFixedMaximum(double value) noexcept;
    bool HasFixedMinimum() const noexcept { return fixedMin_; }
    bool HasFixedMaximum() const noexcept { return fixedMax_; }
    double GetFixedMinimum() const noexcept { return dataMin_; }
    double GetFixedMaximum() const noexcept { return dataMax_; }

    // The six colours: axes and frame, grid, texts, outlines, and the two
    // alternating bands under the category axis.
    void SetAxisColor(XiColor color) noexcept { axisColor_ = color; }
    void SetGridColor(XiColor color) noexcept { gridColor_ = color; }
    void SetTextColor(XiColor color) noexcept { textColor_ = color; }
    void SetOutlineColor(XiColor color) noexcept { outlineColor_ = color; }
    void SetBandColor1(XiColor color) noexcept { bandColor1_ = color; }
    void SetBandColor2(XiColor color) noexcept { bandColor2_ = color; }
    XiColor AxisColor() const noexcept { return axisColor_; }
    XiColor GridColor() const noexcept { return gridColor_; }
    XiColor TextColor() const noexcept { return textColor_; }
    XiColor OutlineColor() const noexcept { return outlineColor_; }
    XiColor BandColor1() const noexcept { return bandColor1_; }
    XiColor BandColor2() const noexcept { return bandColor2_; }
    // The colour of series i; an index outside the palette is ignored
    // (SeriesColor answers the default colour there).
    void SetSeriesColor(int32_t index, XiColor color) noexcept;
    XiColor SeriesColor(int32_t index) const noexcept;
    int32_t SeriesColorCount() const noexcept { return kXiBgSeriesPaletteSize; }

    // Zoom level 0 to 4 (25 to 400 %).
    void SetZoom(int32_t level) noexcept { zoomLevel_ = level; }
    int32_t GetZoomLevel() const noexcept { return zoomLevel_; }
    bool IsPrinting() const noexcept { return printing_; }

    // Draws what this form of the object shows (its title) into the
    // rectangle of the window.
    void Draw(XinWindow* window, const XiRect& rect) const;
    // Printing on a print copy: the page rectangle to print into, one page.
    void PrepareForPrint(const XiRect& rect) noexcept;
    // 9: no further page follows.
    int32_t NextPage() const noexcept { return 9; }

private:
    XiBgControlImp* control_;       // the owning control; not counted
    int32_t classCode_;             // XiBgClassCode
    XiHandle<XiBgDataSetImp> data_; // the data set last loaded
    int32_t seriesCount_ = 0;
    XiString title_, subtitle_, xAxisTitle_, yAxisTitle_, logoName_;
    int32_t hideGrid_ = 1;
    bool showValues_ = false;
    bool showNames_ = false;
    bool showFootnote_ = false;
    bool showPercent_ = false;
    bool fixedMin_ = false;
    bool fixedMax_ = false;
    double dataMin_ = 0.0; // the fixed ends once set
    double dataMax_ = 0.0;
    XiColor axisColor_{kXiColorDefault};
    XiColor gridColor_{kXiColorDefault};
    XiColor textColor_{kXiColorDefault};
    XiColor outlineColor_{kXiColorDefault};
    XiColor bandColor1_{0x404040};
    XiColor bandColor2_{0xC0C0C0};
    XiColor seriesPalette_[kXiBgSeriesPaletteSize];
    int32_t zoomLevel_ = 2;
    bool printing_ = false;
    XiRect printRect_{}; // the page area of a print copy
};
