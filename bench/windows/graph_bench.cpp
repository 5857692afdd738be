// The graph control's families, 1280 x 1024 offscreen: for each, a full
// repaint and one scroll step (a category on and painted once), against the
// matching Qt Charts series in a QChartView of the same size showing the
// same points, in the same run. Pies: a 16-slice labelled pie with one
// slice pulled out, flat and 3D, against a QPieSeries with an exploded
// slice and labels (a pie does not scroll: both sides repaint again);
// single, side-by-side and overlapping bars against a QBarSeries; stacked
// bars against a QStackedBarSeries; the lying forms against a
// QHorizontalBarSeries and a QHorizontalStackedBarSeries; 200 candles
// against a QCandlestickSeries. Both sides answer the number of frames
// they painted. The line family at 100 % and at 25 %: 8 lines against
// QLineSeries, 6 stacked areas against QAreaSeries, points joined by lines
// against a QScatterSeries over a QLineSeries each; the peer renders its
// scene into an image and holds exactly the points our graph shows, and
// both sides answer how many series colours stand in their image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCandlestickSeries>
#include <QtCharts/QCandlestickSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "bench/bench_main_frame.h"
#include "graphs/graph_control.h"
#include "platform/gdi/gdi.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/classes/xi_calls.h"
#include "xi/lib/interface.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

namespace {

// Paints the same generated values through the graph control and through a Qt chart, and times
// both with bench::RunPairedPhases. ShapeOf and Value fix the data for both sides. GraphSide is
// built first, because the categories it has on view, and for the line family its value range,
// configure the peer. Each side's Round returns a full-repaint phase and then a scroll phase, the
// order in which the report labels and counters read them. The line family also checks that every
// series colour reached the image.
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;
constexpr int32_t kFrames = 50;
constexpr int32_t kSeries = 6;
constexpr int32_t kCategories = 40;
constexpr int32_t kSlices = 16;
constexpr int32_t kCandles = 200;
constexpr int32_t kLineCategories = 2000;
// Zoom levels of the control: 0 is 25 %, 2 is 100 %.
constexpr int32_t kZoom25 = 0, kZoom100 = 2;
// The control's first series colours (its default palette).
constexpr uint32_t kSeriesColours[8] = {0x808080, 0x0000FF, 0xFF0000, 0xFFFF00,
                                        0x00FF00, 0xFF00FF, 0x00FFFF, 0x000080};

// Initialised at namespace scope, so the call is made before main starts the benchmarks and before
// a window exists.
const bool kEnvironment = bench::PinWindowEnvironment();

void MainFrameStart() {
    // The frame is 1320 x 1104, a little larger than the graph.
    bench::StartMainFrame("graph-bench", plat::RECT{0, 0, kWidth + 40, kHeight + 80});
}

// The same values on both sides: series s, category i.
double Value(int32_t s, int32_t i) {
    // Whole numbers from 5 to 27, the same on every run. Value(1, 2) is 5 + (7 + 26) % 23 = 15.
    return 5 + (s * 7 + i * 13) % 23;
}

std::string Name(const char* stem, int32_t i) {
    return std::string(stem) + std::to_string(i);
}

enum class Family {
    kPie,
    kPie3D,
    kBars,
    kSideBySide,
    kOverlapping,
    kStacked,
    kLying,
    kLyingStacked,
    kCandles,
    kLines,
    kStackedAreas,
    kPointLines
};

// Decides whether GraphSide::Round answers with the series colours found in the window instead of
// the number of frames painted.
bool LineFamily(Family f) {
    return f == Family::kLines || f == Family::kStackedAreas || f == Family::kPointLines;
}

// How many of the first n series colours stand in an image of 0xRRGGBB
// pixels (the top byte ignored).
uint64_t ColoursPresent(const uint32_t* pixels, size_t count, int32_t n) {
    bool seen[8] = {};
    for (size_t i = 0; i < count; ++i) {
        // QImage's RGB32 format keeps 0xFF in the top byte while the palette entries have 0 there,
        // so the comparison needs the mask.
        const uint32_t p = pixels[i] & 0xFFFFFF;
        // n must not exceed 8, the size of both seen and the palette; the line families pass 8 or
        // 6.
        for (int32_t s = 0; s < n; ++s)
            seen[s] = seen[s] || p == kSeriesColours[s];
    }
    uint64_t present = 0;
    for (int32_t s = 0; s < n; ++s)
        present += seen[s] ? 1 : 0;
    return present;
}

// Both sides size their data from this, so a change in ShapeOf reaches the graph and its peer
// together.
struct Shape {
    int32_t series, categories;
};

Shape ShapeOf(Family f) {
    switch (f) {
    case Family::kPie:
    case Family::kPie3D:
        return {1, kSlices};
    case Family::kBars:
    case Family::kLying:
        return {1, kCategories};
    case Family::kCandles:
        return {1, kCandles};
    case Family::kLines:
        return {8, kLineCategories};
    case Family::kStackedAreas:
    case Family::kPointLines:
        return {6, kLineCategories};
    // Side-by-side, overlapping, stacked and lying stacked bars end here: 6 series of 40
    // categories, 240 points.
    default:
        return {kSeries, kCategories};
    }
}

// Points are added series by series: all categories of S0 come before the first of S1. Each point
// carries both its category label and its series name.
XiHandle<XiBgDataSetImp> DataOf(Family f) {
    const Shape shape = ShapeOf(f);
    auto data = XiMake<XiBgDataSetImp>();
    for (int32_t s = 0; s < shape.series; ++s) {
        for (int32_t i = 0; i < shape.categories; ++i) {
            auto point = XiMake<XiBgDataPointImp>();
            const std::string label = Name("C", i);
            if (f == Family::kCandles) {
                // Open and close are rows 0 and 1 of Value, and high and low lie 2 beyond the
                // body, so every candle has both wicks. For i = 0, open is 5, close 12, high 14
                // and low 3.
                const double open = Value(0, i), close = Value(1, i);
                point->SetCandle(XiHandle<XiDateTimeImp>(), open, std::max(open, close) + 2,
                                 std::min(open, close) - 2, close, XiString("Price"));
            } else if (f == Family::kPie || f == Family::kPie3D) {
                // A pie has one series, so the last argument names the slice here and differs from
                // point to point.
                point->SetLabelValue(XiString(label.c_str()), Value(0, i),
                                     XiString(Name("Slice", i).c_str()));
            } else {
                point->SetLabelValue(XiString(label.c_str()), Value(s, i), XiString(Name("S", s).c_str()));
            }
            data->AddPoint(point);
        }
    }
    return data;
}

// The graph control, counting how often it paints: a scroll step paints the
// control itself when a graph object moved (a pie's does not), and the
// step is painted here only when it did not, so that every step on our
// side is one scroll and one paint, as on the peer's.
class CountedControl : public XiBgControlImp {
public:
    using XiBgControlImp::XiBgControlImp;
    // Counts before passing the call on, whether the control or Round made it. Round compares the
    // count around ScrollGraph to see whether the step has already painted.
    void OnPaint(const XiRect& update) override {
        ++paints;
        XiBgControlImp::OnPaint(update);
    }
    int64_t paints = 0;
};

// Our side: the graph control in an interface window of its own.
class GraphSide {
public:
    // Creates the window, attaches a window object, then builds the family's graph. When a build
    // answers anything but 0, the title, zoom and scroll range are left alone, so callers must
    // check Ok() before using the other accessors.
    explicit GraphSide(Family family, int32_t zoom = kZoom100) : family_(family) {
        itf_ = XiMake<XiInterfaceImp>(1);
        graph_ = XiMake<CountedControl>(9, XiRect{}, XiString());
        // The height goes before the width here, the reverse of the plat::RECT in MainFrameStart.
        graph_->SetPixelRect(XiRect{0, 0, kHeight, kWidth});
        itf_->AddChild(graph_);
        itf_->Create(XiHandle<XiControlImp>());
        // Work queued while the window was created is drained here, so that it does not fall into
        // the first timed round.
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        window_ = itf_->GetWindowHandle();
        // The graph measures and draws on the interface's window object.
        windowObject_ = XiMake<XiWindowImp>(XiItfDataOf(itf_->GetCObject())->window);
        // The interface is given a raw pointer. windowObject_ holds the object on this side, and
        // the destructor takes the pointer back.
        itf_->SetWindow(windowObject_.Get());
        const XiString e;
        const auto data = DataOf(family);
        switch (family) {
        case Family::kPie:
            status_ = graph_->BuildPieGraph(data, 0, XiString("99"), 0, e, e, true, true, 1);
            break;
        case Family::kPie3D:
            status_ = graph_->Build3DPieGraph(data, 0, XiString("99"), 0, e, e, true, true, 1);
            break;
        case Family::kBars:
            status_ = graph_->BuildBarGraph(data, 0, e, e, e, false, true, 1);
            break;
        case Family::kSideBySide:
            status_ = graph_->BuildSideBySideBarGraph(data, 0, e, e, e, true, 1);
            break;
        case Family::kOverlapping:
            status_ = graph_->BuildOverlappingBarGraph(data, 0, e, e, e, true, 1);
            break;
        case Family::kStacked:
            status_ = graph_->BuildStkBarGraph(data, 0, e, e, e, true, 1);
            break;
        case Family::kLying:
            status_ = graph_->BuildHorzBarGraph(data, 0, e, e, e, false, true, 1);
            break;
        case Family::kLyingStacked:
            status_ = graph_->BuildStkHrzBarGraph(data, 0, e, e, e, true, 1);
            break;
        case Family::kCandles:
            status_ = graph_->BuildCandleGraph(data, 0, e, e, e, true, 1);
            break;
        case Family::kLines:
            status_ = graph_->BuildLineGraph(data, 0, e, e, e, true, 1);
            break;
        case Family::kStackedAreas:
            status_ = graph_->BuildAreaGraph2(data, 0, e, e, e, true, 1);
            break;
        case Family::kPointLines:
            status_ = graph_->BuildPointLineGraph(data, 0, e, 0, e, e, 1);
            break;
        }
        if (status_ == 0) {
            graph_->SetShowValues(family == Family::kPie || family == Family::kPie3D);
            graph_->SetTitle(XiString("Graph"));
            if (zoom != kZoom100)
                graph_->SetZoom(zoom);
            // Read after the zoom is applied, so the peer gets the range that is on view at the
            // zoom being measured.
            graph_->GetGraph()->GetScrollInfo(first_, visible_);
        }
    }
    // The categories on view, for the peer to show the same.
    int32_t Visible() const {
        // A pie shows all its slices at once, so the scroll information is not consulted for it.
        return family_ == Family::kPie || family_ == Family::kPie3D ? kSlices : visible_;
    }
    bool Ok() const { return status_ == 0 && window_ != nullptr; }
    int32_t First() const { return first_; }
    // Reads the scale of the built graph, so call it only after Ok() has answered true.
    // RunLineFamily passes both ends to the peer's value axis.
    double RangeMin() const { return graph_->GetGraph()->Scale().rangeMin; }
    double RangeMax() const { return graph_->GetGraph()->Scale().rangeMax; }

    // Members are destroyed in reverse order, so windowObject_ goes before itf_. Clearing the
    // interface's window here keeps it from holding a pointer to a destroyed object.
    ~GraphSide() {
        graph_.Reset();
        itf_->SetWindow(nullptr);
    }
    // A copy would share the interface, and the first destructor to run would clear the window
    // under the other.
    GraphSide(const GraphSide&) = delete;
    GraphSide& operator=(const GraphSide&) = delete;

    std::vector<bench::Round> Round() {
        bench::Round repaint = bench::TimeRound([&] {
            for (int32_t i = 0; i < kFrames; ++i)
                graph_->OnPaint(XiRect{});
            return static_cast<uint64_t>(kFrames);
        });
        bench::Round scroll = bench::TimeRound([&] {
            for (int32_t i = 0; i < kFrames; ++i) {
                // A category on, and back at the end of the range.
                const int64_t painted = graph_->paints;
                // Even steps go one category on and odd steps go back. With 50 frames that is 25
                // each way, so the round ends where it began; an odd kFrames would leave the graph
                // one category further on.
                graph_->ScrollGraph(i % 2 == 0 ? 1 : -1, 1);
                if (graph_->paints == painted)
                    graph_->OnPaint(XiRect{});
            }
            return static_cast<uint64_t>(kFrames);
        });
        repaint.ok = scroll.ok = Ok();
        if (LineFamily(family_)) {
            // Both frames end on the first window; the answer is what the
            // last one left in the window, read after the clock stopped.
            repaint.check = scroll.check = SeriesShown();
            // Passing needs every series colour: 8 for lines, 6 for stacked areas and point lines.
            // A series missing from the final frame marks both phases as not ok.
            repaint.ok = scroll.ok = Ok() && repaint.check == static_cast<uint64_t>(ShapeOf(family_).series);
        }
        return {repaint, scroll};
    }

private:
    // The series colours in the window's backing store.
    uint64_t SeriesShown() {
        // A successful open is paired with XinWindowDrawClose below. Answering 0 on failure is
        // enough to fail the round, because a line family expects at least 6 colours.
        if (XinWindowDrawOpen(window_) != 1)
            return 0;
        plat::HDC source = XinWindowDrawContextGet(window_, nullptr)->DC();
        plat::HDC memory = plat::CreateCompatibleDC(source);
        plat::HBITMAP bitmap = plat::CreateCompatibleBitmap(source, kWidth, kHeight);
        plat::HGDIOBJ old = plat::SelectObject(memory, bitmap);
        plat::BitBlt(memory, 0, 0, kWidth, kHeight, source, 0, 0, plat::SRCCOPY);
        // GetDIBits requires that the bitmap is not selected into a device context, so the old
        // object goes back first. This also frees the bitmap for DeleteObject.
        plat::SelectObject(memory, old);
        plat::BITMAPINFO info{};
        info.bmiHeader.biWidth = kWidth;
        // A negative height asks for rows from the top down. At 32 bits a pixel the rows need no
        // padding, so the vector holds exactly 1280 x 1024 entries.
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        const int lines =
            plat::GetDIBits(memory, bitmap, 0, kHeight, pixels.data(), &info, plat::DIB_RGB_COLORS);
        plat::DeleteObject(bitmap);
        plat::DeleteDC(memory);
        XinWindowDrawClose(window_);
        // Fewer lines than asked for counts as no colours at all, so a partly filled buffer cannot
        // pass the check.
        return lines == kHeight ? ColoursPresent(pixels.data(), pixels.size(), ShapeOf(family_).series) : 0;
    }

    Family family_;
    XiHandle<XiInterfaceImp> itf_;
    XiHandle<CountedControl> graph_;
    XiHandle<XiWindowImp> windowObject_;
    XinWindow* window_ = nullptr;
    int32_t status_ = -1;
    int32_t first_ = 0, visible_ = 0;
};

// The peer: a chart view of the same size with the same points on view.
class ChartSide {
public:
    ChartSide(Family family, int32_t visible) : family_(family), visible_(visible) {
        // The chart is a raw pointer until setChart below hands its ownership to view_, which
        // deletes it.
        chart_ = new QChart;
        chart_->setTitle(QStringLiteral("Graph"));
        // With animations on, the frames after a range change could show a transition instead of
        // the final state.
        chart_->setAnimationOptions(QChart::NoAnimation);
        const Shape shape = ShapeOf(family);
        QStringList categories;
        for (int32_t i = 0; i < shape.categories; ++i)
            categories << QString::fromStdString(Name("C", i));
        if (family == Family::kPie || family == Family::kPie3D) {
            auto* pie = new QPieSeries;
            for (int32_t i = 0; i < kSlices; ++i) {
                QPieSlice* slice = pie->append(QString::fromStdString(Name("Slice", i)), Value(0, i));
                slice->setLabelVisible(true);
            }
            // Matches the slice pulled out on our side. No axis is looked up for a pie, so axis_
            // stays null, Show returns at once and a scroll step is a plain repaint.
            pie->slices().first()->setExploded(true);
            chart_->addSeries(pie);
        } else if (family == Family::kCandles) {
            auto* candles = new QCandlestickSeries;
            for (int32_t i = 0; i < kCandles; ++i) {
                const double open = Value(0, i), close = Value(1, i);
                candles->append(new QCandlestickSet(open, std::max(open, close) + 2,
                                                    std::min(open, close) - 2, close, i));
            }
            chart_->addSeries(candles);
            chart_->createDefaultAxes();
            // value(0) gives null for an empty list, and qobject_cast gives null for another kind
            // of axis. In either case Show does nothing.
            axis_ = qobject_cast<QBarCategoryAxis*>(chart_->axes(Qt::Horizontal).value(0));
        } else {
            // Single, side-by-side and overlapping bars all fall through to QBarSeries; only the
            // stacked and lying forms have a class of their own.
            QAbstractBarSeries* bars = nullptr;
            if (family == Family::kStacked)
                bars = new QStackedBarSeries;
            else if (family == Family::kLying)
                bars = new QHorizontalBarSeries;
            else if (family == Family::kLyingStacked)
                bars = new QHorizontalStackedBarSeries;
            else
                bars = new QBarSeries;
            for (int32_t s = 0; s < shape.series; ++s) {
                auto* set = new QBarSet(QString::fromStdString(Name("S", s)));
                for (int32_t i = 0; i < shape.categories; ++i)
                    *set << Value(s, i);
                bars->append(set);
            }
            chart_->addSeries(bars);
            chart_->createDefaultAxes();
            // Lying bars have their categories on the vertical axis, so the lookup must change
            // direction with the family.
            axis_ = qobject_cast<QBarCategoryAxis*>(
                chart_
                    ->axes(family == Family::kLying || family == Family::kLyingStacked ? Qt::Vertical
                                                                                       : Qt::Horizontal)
                    .value(0));
            if (axis_)
                axis_->setCategories(categories);
        }
        // Read back from the axis, because the candle branch leaves the labels to
        // createDefaultAxes. This must come before Show(0), which looks up its range in the list.
        categories_ = axis_ ? axis_->categories() : QStringList();
        Show(0);
        view_.setChart(chart_);
        view_.resize(kWidth, kHeight);
        view_.show();
        // Handles the show and resize events now, so that the first layout is not timed.
        QApplication::processEvents();
    }

    std::vector<bench::Round> Round() {
        bench::Round repaint = bench::TimeRound([&] {
            // repaint() paints before it returns, whereas update() could merge several requests
            // into one paint and make the frame count wrong.
            for (int32_t i = 0; i < kFrames; ++i)
                view_.viewport()->repaint();
            return static_cast<uint64_t>(kFrames);
        });
        bench::Round scroll = bench::TimeRound([&] {
            for (int32_t i = 0; i < kFrames; ++i) {
                // Even steps start at category 1 and odd steps at 0, mirroring ScrollGraph on our
                // side.
                Show(i % 2 == 0 ? 1 : 0);
                view_.viewport()->repaint();
            }
            return static_cast<uint64_t>(kFrames);
        });
        return {repaint, scroll};
    }

private:
    // The window of categories from first on, as many as our side shows.
    void Show(int32_t first) {
        if (!axis_ || visible_ < 1 || categories_.isEmpty())
            return;
        // The last index is inclusive and held to the end of the list. With 10 visible, first = 1
        // gives 1 to 10; with all 40 visible, min(40, 39) gives 1 to 39, one category fewer.
        const int32_t last =
            std::min<int32_t>(first + visible_ - 1, static_cast<int32_t>(categories_.size()) - 1);
        axis_->setRange(categories_[first], categories_[last]);
    }

    Family family_;
    int32_t visible_;
    QChart* chart_ = nullptr;
    QChartView view_;
    QBarCategoryAxis* axis_ = nullptr;
    QStringList categories_;
};

// The peer of the line family: a chart in a scene of its own, rendered into
// an image of the same size without antialiasing, holding exactly the
// categories our graph shows (first to first + visible - 1) on the same
// value range, each series in our series colour.
class LineChartSide {
public:
    // Takes the window and value range from a GraphSide that has been built. The value axis is
    // fixed here, while Show sets the category axis again at each step.
    LineChartSide(Family family, int32_t first, int32_t visible, double low, double high)
        : family_(family), first_(first), visible_(visible), image_(kWidth, kHeight, QImage::Format_RGB32) {
        chart_ = new QChart;
        chart_->setTitle(QStringLiteral("Graph"));
        chart_->setAnimationOptions(QChart::NoAnimation);
        series_ = ShapeOf(family).series;
        auto* x = new QValueAxis;
        auto* y = new QValueAxis;
        y->setRange(low, high);
        chart_->addAxis(x, Qt::AlignBottom);
        chart_->addAxis(y, Qt::AlignLeft);
        x_ = x;
        for (int32_t s = 0; s < series_; ++s) {
            // fromRgb ignores the top byte and makes the colour opaque, so palette entries with a
            // zero there still draw solid.
            const QColor colour = QColor::fromRgb(kSeriesColours[s]);
            const QString name = QString::fromStdString(Name("S", s));
            auto* line = new QLineSeries;
            line->setName(name);
            line->setPen(QPen(colour, 1));
            lines_.push_back(line);
            QAbstractSeries* shown = line;
            if (family == Family::kStackedAreas) {
                // Series 0 has no lower line, and QAreaSeries then fills down to the axis. lowers_
                // therefore starts with series 1, and series s is found at index s - 1.
                QLineSeries* lower = nullptr;
                if (s > 0) {
                    lower = new QLineSeries;
                    lowers_.push_back(lower);
                }
                auto* area = new QAreaSeries(line, lower);
                area->setName(name);
                area->setColor(colour);
                area->setBorderColor(colour);
                shown = area;
            }
            // attachAxis works only when the series and the axis belong to the same chart, so both
            // are added before they are attached.
            chart_->addSeries(shown);
            shown->attachAxis(x);
            shown->attachAxis(y);
            if (family == Family::kPointLines) {
                auto* points = new QScatterSeries;
                points->setName(name);
                points->setColor(colour);
                points->setBorderColor(colour);
                points->setMarkerSize(7);
                // Added after its line, so the markers lie over it. points_ is filled for this
                // family only.
                points_.push_back(points);
                chart_->addSeries(points);
                points->attachAxis(x);
                points->attachAxis(y);
            }
        }
        // Show indexes the line vectors by series number, so it can run only once the loop has
        // filled them.
        Show(first_);
        // The scene takes ownership of the chart and deletes it.
        scene_.addItem(chart_);
        // The chart fills the rectangle that TimeFrames renders, so scene units map one to one to
        // image pixels.
        chart_->setGeometry(0, 0, kWidth, kHeight);
        QApplication::processEvents();
    }

    std::vector<bench::Round> Round() {
        bench::Round repaint = TimeFrames([&](int32_t) {});
        // Even frames show the window one category on and odd frames the first one, so the last of
        // the 50 frames is back at first_, as on our side.
        bench::Round scroll = TimeFrames([&](int32_t i) { Show(first_ + (i % 2 == 0 ? 1 : 0)); });
        return {repaint, scroll};
    }

private:
    // The step runs inside the clock, so replacing the points and moving the axis count towards a
    // scroll frame. Counting the colours comes after it.
    template <typename Step> bench::Round TimeFrames(Step&& step) {
        bench::Round r = bench::TimeRound([&] {
            for (int32_t i = 0; i < kFrames; ++i) {
                step(i);
                // Lets the chart carry out updates it has posted for the new points and range, so
                // the render below shows this step.
                QApplication::processEvents();
                // Wipes the previous frame, so a colour found at the end was drawn by the last
                // one. White is not a series colour.
                image_.fill(Qt::white);
                // The painter lives for one pass of the loop, so it has finished with the image
                // before the pixels are read.
                QPainter painter(&image_);
                scene_.render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
            }
            return static_cast<uint64_t>(0);
        });
        // Replaces the 0 returned by the timed function. RGB32 rows are 4 bytes a pixel without
        // padding, so the image can be read as one run of pixels.
        r.check = ColoursPresent(reinterpret_cast<const uint32_t*>(image_.constBits()),
                                 static_cast<size_t>(kWidth) * kHeight, series_);
        r.ok = r.check == static_cast<uint64_t>(series_);
        return r;
    }

    // The categories from first on, as many as our side shows.
    void Show(int32_t first) {
        // last is exclusive here, unlike in ChartSide::Show. With 20 visible, first = 1990 gives
        // min(2010, 2000) = 2000, so 10 points remain.
        const int32_t last = std::min(first + visible_, ShapeOf(family_).categories);
        // One running total for each category on view, carried from series to series to stack the
        // areas. The max keeps the size from going negative.
        std::vector<double> below(static_cast<size_t>(std::max(0, last - first)), 0.0);
        for (int32_t s = 0; s < series_; ++s) {
            QList<QPointF> line, lower;
            for (int32_t i = first; i < last; ++i) {
                // A reference, so adding v raises the base for the next series. In category 0,
                // series 0 runs from 0 to 5 and series 1, with value 12, from 5 to 17.
                double& base = below[static_cast<size_t>(i - first)];
                const double v = Value(s, i);
                if (family_ == Family::kStackedAreas) {
                    lower.append(QPointF(i, base));
                    base += v;
                    line.append(QPointF(i, base));
                } else {
                    line.append(QPointF(i, v));
                }
            }
            lines_[static_cast<size_t>(s)]->replace(line);
            // Series 0 also gathers a lower line, all zeros, but has no entry to receive it; s = 1
            // writes to index 0.
            if (family_ == Family::kStackedAreas && s > 0)
                lowers_[static_cast<size_t>(s - 1)]->replace(lower);
            if (family_ == Family::kPointLines)
                points_[static_cast<size_t>(s)]->replace(line);
        }
        // Half a category of margin on each side: points 0 to 19 give -0.5 to 19.5, which is 20
        // units for 20 categories.
        x_->setRange(first - 0.5, last - 0.5);
    }

    Family family_;
    int32_t first_, visible_, series_ = 0;
    QGraphicsScene scene_;
    QChart* chart_ = nullptr;
    QValueAxis* x_ = nullptr;
    std::vector<QLineSeries*> lines_, lowers_;
    std::vector<QScatterSeries*> points_;
    QImage image_;
};

// The main frame must exist before the graph's window is created. A graph that fails to build ends
// the benchmark before the peer asks for its visible count.
void RunFamily(benchmark::State& state, Family family, const char* name, const char* peer) {
    MainFrameStart();
    GraphSide graph(family);
    if (!graph.Ok())
        return state.SkipWithError("the graph did not build");
    ChartSide chart(family, graph.Visible());
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return graph.Round(); }, [&] { return chart.Round(); });
    // The labels stand in the order Round returns its phases; swapping either one would put scroll
    // times under the repaint label.
    bench::Report(state, peer,
                  {{std::string(name) + ": " + std::to_string(kFrames) + " full repaints", "1.0"},
                   {std::string(name) + ": " + std::to_string(kFrames) + " scroll steps, painted", "1.0"}},
                  paired);
    // Both counters describe the full repaint, not the scroll. A total of 0.25 s over 50 frames
    // gives 5 ms a frame.
    if (paired.size() == 2) {
        state.counters["ms_per_frame"] = paired[0].ours * 1e3 / kFrames;
        state.counters["peer_ms_per_frame"] = paired[0].peer * 1e3 / kFrames;
    }
}

void RunLineFamily(benchmark::State& state, Family family, int32_t zoom, const char* name, const char* peer) {
    MainFrameStart();
    GraphSide graph(family, zoom);
    if (!graph.Ok())
        return state.SkipWithError("the graph did not build");
    // The peer copies the graph's window and scale, so these accessors must be read after the Ok()
    // check above.
    LineChartSide chart(family, graph.First(), graph.Visible(), graph.RangeMin(), graph.RangeMax());
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return graph.Round(); }, [&] { return chart.Round(); });
    // The text ends with the frame count, and each phase adds its own words, as in "lines, 8
    // series at 100 %, 20 categories shown: 50 full repaints". A zoom other than kZoom25 is
    // labelled 100 %.
    const std::string measure = std::string(name) + (zoom == kZoom25 ? " at 25 %" : " at 100 %") + ", " +
                                std::to_string(graph.Visible()) +
                                " categories shown: " + std::to_string(kFrames);
    bench::Report(state, peer,
                  {{measure + " full repaints", "1.0"}, {measure + " scroll steps, painted", "1.0"}}, paired);
    if (paired.size() == 2) {
        state.counters["ms_per_frame"] = paired[0].ours * 1e3 / kFrames;
        state.counters["peer_ms_per_frame"] = paired[0].peer * 1e3 / kFrames;
        state.counters["visible"] = graph.Visible();
    }
}

// The counts in these names are plain text, so a change to kSlices, kSeries, kCandles or ShapeOf
// must be repeated here.
void BM_PieAgainstQPieSeries(benchmark::State& s) {
    RunFamily(s, Family::kPie, "flat pie, 16 labelled slices", "QPieSeries");
}
// ChartSide builds the same flat pie for both pie families, so the 3D drawing is on our side only.
void BM_Pie3DAgainstQPieSeries(benchmark::State& s) {
    RunFamily(s, Family::kPie3D, "3D pie, 16 labelled slices", "QPieSeries");
}
void BM_BarsAgainstQBarSeries(benchmark::State& s) {
    RunFamily(s, Family::kBars, "single bars", "QBarSeries");
}
void BM_SideBySideAgainstQBarSeries(benchmark::State& s) {
    RunFamily(s, Family::kSideBySide, "side-by-side bars, 6 series", "QBarSeries");
}
// QBarSeries sets the bars of a category next to each other, so the peer has the same values but
// not the overlap.
void BM_OverlappingAgainstQBarSeries(benchmark::State& s) {
    RunFamily(s, Family::kOverlapping, "overlapping bars, 6 series", "QBarSeries");
}
void BM_StackedAgainstQStackedBarSeries(benchmark::State& s) {
    RunFamily(s, Family::kStacked, "stacked bars, 6 series", "QStackedBarSeries");
}
void BM_LyingAgainstQHorizontalBarSeries(benchmark::State& s) {
    RunFamily(s, Family::kLying, "lying bars", "QHorizontalBarSeries");
}
void BM_LyingStackedAgainstQHorizontalStackedBarSeries(benchmark::State& s) {
    RunFamily(s, Family::kLyingStacked, "lying stacked bars, 6 series", "QHorizontalStackedBarSeries");
}
void BM_CandlesAgainstQCandlestickSeries(benchmark::State& s) {
    RunFamily(s, Family::kCandles, "200 candles", "QCandlestickSeries");
}

void BM_LinesAgainstQLineSeries(benchmark::State& s) {
    RunLineFamily(s, Family::kLines, kZoom100, "lines, 8 series", "QLineSeries");
}
// Only the zoom differs from the benchmark above. The peer follows through the visible count, so
// it holds as many points as the zoomed graph shows.
void BM_LinesAt25AgainstQLineSeries(benchmark::State& s) {
    RunLineFamily(s, Family::kLines, kZoom25, "lines, 8 series", "QLineSeries");
}
void BM_StackedAreasAgainstQAreaSeries(benchmark::State& s) {
    RunLineFamily(s, Family::kStackedAreas, kZoom100, "stacked areas, 6 series", "QAreaSeries");
}
void BM_StackedAreasAt25AgainstQAreaSeries(benchmark::State& s) {
    RunLineFamily(s, Family::kStackedAreas, kZoom25, "stacked areas, 6 series", "QAreaSeries");
}
void BM_PointLinesAgainstQScatterSeries(benchmark::State& s) {
    RunLineFamily(s, Family::kPointLines, kZoom100, "points and lines, 6 series", "QScatterSeries");
}
void BM_PointLinesAt25AgainstQScatterSeries(benchmark::State& s) {
    RunLineFamily(s, Family::kPointLines, kZoom25, "points and lines, 6 series", "QScatterSeries");
}

// A benchmark function runs only if it is registered here. Apply passes each registration to
// bench::Once, which keeps the run settings common to all of them.
BENCHMARK(BM_PieAgainstQPieSeries)->Apply(bench::Once);
BENCHMARK(BM_Pie3DAgainstQPieSeries)->Apply(bench::Once);
BENCHMARK(BM_BarsAgainstQBarSeries)->Apply(bench::Once);
BENCHMARK(BM_SideBySideAgainstQBarSeries)->Apply(bench::Once);
BENCHMARK(BM_OverlappingAgainstQBarSeries)->Apply(bench::Once);
BENCHMARK(BM_StackedAgainstQStackedBarSeries)->Apply(bench::Once);
BENCHMARK(BM_LyingAgainstQHorizontalBarSeries)->Apply(bench::Once);
BENCHMARK(BM_LyingStackedAgainstQHorizontalStackedBarSeries)->Apply(bench::Once);
BENCHMARK(BM_CandlesAgainstQCandlestickSeries)->Apply(bench::Once);
BENCHMARK(BM_LinesAgainstQLineSeries)->Apply(bench::Once);
BENCHMARK(BM_LinesAt25AgainstQLineSeries)->Apply(bench::Once);
BENCHMARK(BM_StackedAreasAgainstQAreaSeries)->Apply(bench::Once);
BENCHMARK(BM_StackedAreasAt25AgainstQAreaSeries)->Apply(bench::Once);
BENCHMARK(BM_PointLinesAgainstQScatterSeries)->Apply(bench::Once);
BENCHMARK(BM_PointLinesAt25AgainstQScatterSeries)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
