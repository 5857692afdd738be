#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/array.h"
#include "core/color.h"
#include "core/date_time.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"

class XiDrawContext;

// The data of one graph: points, each one value of one series at one
// category, collected in a data set that keeps the points of a series
// together. The runtime graph fills a new data set for every build and hands
// it to the builder of its graph kind; the graph objects keep it while they
// show it. Neither class is copied.

// One value of one series. The category is a text label, an integer index
// or a date, as the graph's category kind says; a candle point carries four
// values instead of one.
class XiBgDataPointImp : public XiImp {
    XI_TYPE_OWN(XiBgDataPointImp)

public:
    // Value 0.0, candle values 0.0, empty label and series, no date, index 0,
    // not null, its value shown.
    XiBgDataPointImp() = default;
    ~XiBgDataPointImp() override = default;
    XiBgDataPointImp(const XiBgDataPointImp&) = delete;
    XiBgDataPointImp& operator=(const XiBgDataPointImp&) = delete;

    // Each sets the category field it names, the value and the series (the
    // date handle is shared).
    void SetLabelValue(const XiString& label, double value, const XiString& series);
    void SetIndexValue(int32_t index, double value, const XiString& series);
    void SetKeyValue(const XiHandle<XiDateTimeImp>& date, double value, const XiString& series);
    void SetCandle(const XiHandle<XiDateTimeImp>& date, double open, double high, double low, double close,
                   const XiString& series);

    void GetLabelValue(XiString& label, double& value, XiString& series) const;
    void GetIndexValue(int32_t& index, double& value, XiString& series) const;
    void GetKeyValue(XiHandle<XiDateTimeImp>& date, double& value, XiString& series) const;
    void GetCandle(XiHandle<XiDateTimeImp>& date, double& open, double& high, double& low, double& close,
                   XiString& series) const;

    // A point without value: the graph objects skip it.
    void SetNull() noexcept { isNull_ = 1; }
    bool IsNullRef() const noexcept { return isNull_ != 0; }
    // Whether the point's value text is written when the graph shows values.
    void SetShowValue(bool show) noexcept { showValue_ = show ? 1 : 0; }
    bool GetShowValue() const noexcept { return showValue_ != 0; }
    const XiString& SeriesRef() const noexcept { return series_; }

private:
    double value_ = 0.0;
    double open_ = 0.0; // candle values, in the order of SetCandle
    double high_ = 0.0;
    double low_ = 0.0;
    double close_ = 0.0;
    XiString label_;               // category text
    XiHandle<XiDateTimeImp> date_; // category date; empty unless set
    int32_t index_ = 0;            // category number
    XiString series_;              // name of the series the point belongs to
    uint8_t isNull_ = 0;           // the point has no value
    uint8_t showValue_ = 1;        // its value text may be written
};

// The points of one graph. Invariant kept by AddPoint: the points of one
// series (names compared exactly) are consecutive, in the order in which
// they were added, and the series follow each other in the order of their
// first point. The graph objects rely on it to address point i of series s.
class XiBgDataSetImp : public XiImp {
    XI_TYPE_OWN(XiBgDataSetImp)

public:
    XiBgDataSetImp() = default;
    ~XiBgDataSetImp() override = default;
    XiBgDataSetImp(const XiBgDataSetImp&) = delete;
    XiBgDataSetImp& operator=(const XiBgDataSetImp&) = delete;

    // Puts the point right after the last point of its series, or at the end
    // when the series has none yet. Constant time: rows of many series stay
    // linear to add.
    void AddPoint(const XiHandle<XiBgDataPointImp>& point);
    // REQUIRES: 0 <= index < GetCount().
    XiHandle<XiBgDataPointImp> PointAt(int32_t index) const;
    int32_t GetCount() const noexcept { return count_; }
    void RemoveAll() noexcept;
    // The number of series: runs of points of one series name.
    int32_t CountSeries() const noexcept { return static_cast<int32_t>(series_.size()); }

private:
    // Lays the series out one after the other into flat_.
    void Flatten() const;

    // The points of each series in adding order, the series in the order of
    // their first point; index_ finds a series by its exact name.
    std::vector<std::vector<XiHandle<XiBgDataPointImp>>> series_;
    std::unordered_map<std::string, size_t> index_;
    int32_t count_ = 0;
    // The points in their order, made on the first PointAt after an add.
    mutable std::vector<XiBgDataPointImp*> flat_;
    mutable bool flatValid_ = true;
};

// One series of a graph object: its name, colour and number of points.
class XiBgCategoryImp : public XiImp {
    XI_TYPE_OWN(XiBgCategoryImp)

public:
    XiBgCategoryImp() = default;
    ~XiBgCategoryImp() override = default;
    XiBgCategoryImp(const XiBgCategoryImp&) = delete;
    XiBgCategoryImp& operator=(const XiBgCategoryImp&) = delete;

    void Set(const XiString& name, XiColor color, int32_t pointCount);
    void Get(XiString& name, XiColor& color, int32_t& pointCount) const;
    const XiString& GetName() const noexcept { return name_; }
    XiColor GetColor() const noexcept { return color_; }
    int32_t GetPointCount() const noexcept { return pointCount_; }

private:
    XiString name_;
    XiColor color_{kXiColorDefault}; // draws black until set
    int32_t pointCount_ = 0;         // points per series
};

// The text of one category at the category axis, in up to three rows, and
// the position the graph object stored with it.
class XiBgXLabelImp : public XiImp {
    XI_TYPE_OWN(XiBgXLabelImp)

public:
    XiBgXLabelImp() = default;
    ~XiBgXLabelImp() override = default;
    XiBgXLabelImp(const XiBgXLabelImp&) = delete;
    XiBgXLabelImp& operator=(const XiBgXLabelImp&) = delete;

    void Set(const XiString& line1, const XiString& line2, const XiString& line3, int32_t x, int32_t y);
    // Each non-empty row on its baseline, centred in the width from left,
    // or at left when it is as wide as the width or wider. Row 1 is drawn
    // even when empty rows follow it.
    void Draw(XiDrawContext& dc, const XiFontHandle& font, int32_t width, int32_t left, int32_t y1,
              int32_t y2, int32_t y3) const;
    // Row 1 ending at right, or starting at right - width when wider.
    void DrawRightAligned(XiDrawContext& dc, const XiFontHandle& font, int32_t width, int32_t right,
                          int32_t y) const;
    const XiString& Line(int32_t row) const noexcept {
        return row == 1 ? line1_ : row == 2 ? line2_ : line3_;
    }
    int32_t GetX() const noexcept { return x_; }
    int32_t GetY() const noexcept { return y_; }

private:
    XiString line1_, line2_, line3_;
    int32_t x_ = 0;
    int32_t y_ = 0;
};

// One value text at the value axis and its position.
class XiBgYLabelImp : public XiImp {
    XI_TYPE_OWN(XiBgYLabelImp)

public:
    XiBgYLabelImp() = default;
    ~XiBgYLabelImp() override = default;
    XiBgYLabelImp(const XiBgYLabelImp&) = delete;
    XiBgYLabelImp& operator=(const XiBgYLabelImp&) = delete;

    void Set(const XiString& text, int32_t x, int32_t y);
    void Get(XiString& text, int32_t& x, int32_t& y) const;
    const XiString& GetText() const noexcept { return text_; }
    int32_t GetX() const noexcept { return x_; }
    int32_t GetY() const noexcept { return y_; }

private:
    XiString text_;
    int32_t x_ = 0;
    int32_t y_ = 0;
};
