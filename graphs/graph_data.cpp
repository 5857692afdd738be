#include "graphs/graph_data.h"

#include <cassert>
#include <cstring>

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

void XiBgDataPointImp::SetKeyValue(const XiHandle<XiDateTimeImp>& date, double value, const XiString& series) {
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

namespace {

bool SameSeries(const XiString& a, const XiString& b) {
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

void XiBgDataSetImp::AddPoint(const XiHandle<XiBgDataPointImp>& point) {
    assert(point.IsSet());
    const XiString& series = point->SeriesRef();
    for (int32_t i = points_.GetCount() - 1; i >= 0; --i) {
        if (SameSeries(points_.AtAs<XiBgDataPointImp>(i)->SeriesRef(), series)) {
            points_.InsertAt(point, i + 1);
            return;
        }
    }
    points_.Append(point);
}

XiHandle<XiBgDataPointImp> XiBgDataSetImp::PointAt(int32_t index) const {
    assert(index >= 0 && index < points_.GetCount());
    return XiHandle<XiBgDataPointImp>(points_.AtAs<XiBgDataPointImp>(index));
}

int32_t XiBgDataSetImp::CountSeries() const {
    int32_t runs = 0;
    for (int32_t i = 0; i < points_.GetCount(); ++i)
        if (i == 0 || !SameSeries(points_.AtAs<XiBgDataPointImp>(i)->SeriesRef(),
                                  points_.AtAs<XiBgDataPointImp>(i - 1)->SeriesRef()))
            ++runs;
    return runs;
}
