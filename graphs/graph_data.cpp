/*
 * Holds the points a graph is drawn from and places the texts at its axes. A point is filled by
 * one of its setters, then added to a data set, which files it under its series name in a list of
 * its own. Reading by position goes through a flat list of all points, which adding marks as stale
 * and the next read rebuilds. A point's series must be set before it is added, since the name is
 * looked up only then.
 */
#include "graphs/graph_data.h"

#include <cassert>

#include "xi/classes/draw_context.h"

void XiBgDataPointImp::SetLabelValue(const XiString& label, double value, const XiString& series) {
    label_ = label;
    value_ = value;
    series_ = series;
}

void XiBgDataPointImp::SetIndexValue(int32_t index, double value, const XiString& series) {
    index_ = index;
    value_ = value;
    series_ = series;
}

void XiBgDataPointImp::SetKeyValue(const XiHandle<XiDateTimeImp>& date, double value,
                                   const XiString& series) {
    date_ = date;
    value_ = value;
    series_ = series;
}

// Leaves the single value untouched, so only GetCandle reads back what was set here.
void XiBgDataPointImp::SetCandle(const XiHandle<XiDateTimeImp>& date, double open, double high, double low,
                                 double close, const XiString& series) {
    date_ = date;
    open_ = open;
    high_ = high;
    low_ = low;
    close_ = close;
    series_ = series;
}

void XiBgDataPointImp::GetLabelValue(XiString& label, double& value, XiString& series) const {
    label = label_;
    value = value_;
    series = series_;
}

void XiBgDataPointImp::GetIndexValue(int32_t& index, double& value, XiString& series) const {
    index = index_;
    value = value_;
    series = series_;
}

void XiBgDataPointImp::GetKeyValue(XiHandle<XiDateTimeImp>& date, double& value, XiString& series) const {
    date = date_;
    value = value_;
    series = series_;
}

void XiBgDataPointImp::GetCandle(XiHandle<XiDateTimeImp>& date, double& open, double& high, double& low,
                                 double& close, XiString& series) const {
    date = date_;
    open = open_;
    high = high_;
    low = low_;
    close = close_;
    series = series_;
}

void XiBgDataSetImp::AddPoint(const XiHandle<XiBgDataPointImp>& point) {
    assert(point.IsSet());
    // The list's size before growing is the new series' slot, and a known name keeps its old one.
    // Adding A, B, A gives A slot 0 and B slot 1, and the third point joins slot 0.
    const auto [found, added] = index_.try_emplace(std::string(point->SeriesRef().c_str()), series_.size());
    if (added)
        series_.emplace_back();
    series_[found->second].push_back(point);
    ++count_;
    flatValid_ = false;
}

// Joins the series lists: A with a1, a2 and B with b1 become a1, a2, b1, so position 2 is b1. The
// flat list holds plain pointers; the handles in the series lists keep the points alive.
void XiBgDataSetImp::Flatten() const {
    flat_.clear();
    flat_.reserve(static_cast<size_t>(count_));
    for (const auto& points : series_)
        for (const XiHandle<XiBgDataPointImp>& point : points)
            flat_.push_back(point.Get());
    flatValid_ = true;
}

XiHandle<XiBgDataPointImp> XiBgDataSetImp::PointAt(int32_t index) const {
    assert(index >= 0 && index < count_);
    if (!flatValid_)
        Flatten();
    return XiHandle<XiBgDataPointImp>(flat_[static_cast<size_t>(index)]);
}

// The name index must go together with the lists, or a later add would find a slot that no longer
// exists. The empty flat list already matches, hence it counts as valid.
void XiBgDataSetImp::RemoveAll() noexcept {
    series_.clear();
    index_.clear();
    flat_.clear();
    count_ = 0;
    flatValid_ = true;
}

void XiBgCategoryImp::Set(const XiString& name, XiColor color, int32_t pointCount) {
    name_ = name;
    color_ = color;
    pointCount_ = pointCount;
}

void XiBgCategoryImp::Get(XiString& name, XiColor& color, int32_t& pointCount) const {
    name = name_;
    color = color_;
    pointCount = pointCount_;
}

// The position is only stored; both draw methods take theirs from the caller.
void XiBgXLabelImp::Set(const XiString& line1, const XiString& line2, const XiString& line3, int32_t x,
                        int32_t y) {
    line1_ = line1;
    line2_ = line2;
    line3_ = line3;
    x_ = x;
    y_ = y;
}

namespace {

void DrawCentred(XiDrawContext& dc, const XiFontHandle& font, const XiString& text, int32_t width,
                 int32_t left, int32_t y) {
    const int32_t w = font.IsSet() ? font->TextWidth(text.c_str(), -1) : 0;
    XiPoint at;
    // With width 100 and left 10, a text 40 wide starts at 10 + 60 / 2 = 40. Without a font the
    // width counts as 0 and the text starts at the middle, 60.
    at.Set(w >= width ? left : left + (width - w) / 2, y);
    dc.DrawText(font, at, text.c_str(), -1);
}

} // namespace

void XiBgXLabelImp::Draw(XiDrawContext& dc, const XiFontHandle& font, int32_t width, int32_t left, int32_t y1,
                         int32_t y2, int32_t y3) const {
    DrawCentred(dc, font, line1_, width, left, y1);
    if (!line2_.IsEmpty())
        DrawCentred(dc, font, line2_, width, left, y2);
    if (!line3_.IsEmpty())
        DrawCentred(dc, font, line3_, width, left, y3);
}

void XiBgXLabelImp::DrawRightAligned(XiDrawContext& dc, const XiFontHandle& font, int32_t width,
                                     int32_t right, int32_t y) const {
    const int32_t w = font.IsSet() ? font->TextWidth(line1_.c_str(), -1) : 0;
    XiPoint at;
    // With right 200 and width 80, a text 50 wide starts at 150; one 90 wide starts at 120 and
    // runs past the right edge to 210.
    at.Set(w >= width ? right - width : right - w, y);
    dc.DrawText(font, at, line1_.c_str(), -1);
}

void XiBgYLabelImp::Set(const XiString& text, int32_t x, int32_t y) {
    text_ = text;
    x_ = x;
    y_ = y;
}

void XiBgYLabelImp::Get(XiString& text, int32_t& x, int32_t& y) const {
    text = text_;
    x = x_;
    y = y_;
}
