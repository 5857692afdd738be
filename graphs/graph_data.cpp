#include "graphs/graph_data.h"

#include <cassert>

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
    const auto [found, added] = index_.try_emplace(std::string(point->SeriesRef().c_str()), series_.size());
    if (added)
        series_.emplace_back();
    series_[found->second].push_back(point);
    ++count_;
    flatValid_ = false;
}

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

void XiBgDataSetImp::RemoveAll() noexcept {
    series_.clear();
    index_.clear();
    flat_.clear();
    count_ = 0;
    flatValid_ = true;
}
