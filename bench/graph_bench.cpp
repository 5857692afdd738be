// The graph control's families, 1280 x 1024 offscreen: for each, a full
// repaint and one scroll step (a category on, then painted), against the
// matching Qt Charts series in a QChartView of the same size showing the
// same points, in the same run. Pies: a 16-slice labelled pie with one
// slice pulled out, flat and 3D, against a QPieSeries with an exploded
// slice and labels (a pie does not scroll: both sides repaint again);
// single, side-by-side and overlapping bars against a QBarSeries; stacked
// bars against a QStackedBarSeries; the lying forms against a
// QHorizontalBarSeries and a QHorizontalStackedBarSeries; 200 candles
// against a QCandlestickSeries. Both sides answer the number of frames
// they painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCandlestickSeries>
#include <QtCharts/QCandlestickSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QStackedBarSeries>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "graphs/graph_control.h"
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

// Builds one graph of a chosen family twice, once in the graph control and once in a Qt chart
// view, and times both in alternating phases. Each BM_ function passes a Family to RunFamily,
// which starts the main frame, builds a GraphSide, then a ChartSide that is told how many
// categories the first one shows. ShapeOf, Value and Name feed both sides, so the points agree
// without being passed across. The two Round methods return a repaint phase and then a scroll
// phase, and RunFamily pairs them by that position.
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;
// Keep this even: a scroll round goes one category on and one back by turns, so 50 frames make 25
// pairs and the next round starts from the same view. An odd count would leave the view shifted.
constexpr int32_t kFrames = 50;
constexpr int32_t kSeries = 6;
constexpr int32_t kCategories = 40;
constexpr int32_t kSlices = 16;
constexpr int32_t kCandles = 200;

// The initialiser runs for its side effect, at static initialisation, so the variables are in
// place before main starts any Qt code. The font configuration is overwritten (last argument 1),
// so both sides resolve fonts alike on any machine, while a platform already chosen in the
// environment is kept (last argument 0).
const bool kEnvironment = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

class BenchApp : public XinAppBase {
public:
    BenchApp() : XinAppBase("graph-bench") {}
};

// A main frame in the message queue's test mode, as the tests make it.
void MainFrameStart() {
    // Every benchmark in the process calls this, but the frame, the application object and the
    // test mode are set up once; later calls return here.
    static bool started = false;
    if (started)
        return;
    started = true;
    plat::EnableTestMode();
    // Static, so the application object outlives this function, and it is constructed when control
    // gets here, after test mode is on.
    static BenchApp app;
    XinFocusReset();
    auto* frame = new XinFrameBase;
    XinMainFrameSet(frame);
    // The frame is 1320 x 1104, larger than the graph by 40 and 80 pixels.
    frame->Create(nullptr, "main", plat::WS_OVERLAPPEDWINDOW, plat::RECT{0, 0, kWidth + 40, kHeight + 80});
    XinWindow* record = XinWindowRecordNew(frame, XinKindMainFrame);
    frame->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
    XinWindowSignatureSet(record, kXinWindowSignature);
    XinWindowStore(record);
    frame->ShowWindow(plat::SW_SHOW);
    xin_started = 1;
    // Works off the messages that creating and showing the frame queued, so they do not land in a
    // timed round.
    plat::PumpUntilIdle();
}

// The same values on both sides: series s, category i.
double Value(int32_t s, int32_t i) {
    // For indexes from 0 up the result lies between 5 and 27, so no bar or slice is empty. Series
    // 1, category 2 gives 7 + 26 = 33, 33 % 23 = 10, hence 15. The pattern over the categories
    // repeats after 23.
    return 5 + (s * 7 + i * 13) % 23;
}

// Name("C", 3) gives "C3". Both sides make their labels through this, so text lengths, and with
// them the layout work, match.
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
    kCandles
};

// How many points a family has: series times categories.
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
    // The families with several series end here: side-by-side, overlapping, stacked and lying
    // stacked, with 6 x 40 = 240 points. A new Family with one series needs a case of its own.
    default:
        return {kSeries, kCategories};
    }
}

// Fills a flat list series by series, with the categories running inside. The points carry no
// series index: a category label such as "C3" comes back once per series, and the name "S0" to
// "S5" tells the series apart.
XiHandle<XiBgDataSetImp> DataOf(Family f) {
    const Shape shape = ShapeOf(f);
    auto data = XiMake<XiBgDataSetImp>();
    for (int32_t s = 0; s < shape.series; ++s) {
        for (int32_t i = 0; i < shape.categories; ++i) {
            auto point = XiMake<XiBgDataPointImp>();
            const std::string label = Name("C", i);
            if (f == Family::kCandles) {
                // Open and close come from series 0 and 1, which differ by 7 modulo 23, so they
                // are never equal and every candle has a body: it rises by 7 or falls by 16. For i
                // = 0 open is 5, close 12, high 14 and low 3. ChartSide repeats this arithmetic,
                // so change both together.
                const double open = Value(0, i), close = Value(1, i);
                point->SetCandle(XiHandle<XiDateTimeImp>(), open, std::max(open, close) + 2,
                                 std::min(open, close) - 2, close, XiString("Price"));
            } else if (f == Family::kPie || f == Family::kPie3D) {
                // A pie's third text names the slice, not a series, since there is one series.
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

// Our side: the graph control in an interface window of its own.
class GraphSide {
public:
    // Creates the interface and its window first and builds the graph second, because the build
    // measures on that window. A failed build leaves status_ other than 0, which Ok reports;
    // nothing is thrown here.
    explicit GraphSide(Family family) : family_(family) {
        itf_ = XiMake<XiInterfaceImp>(1);
        graph_ = XiMake<XiBgControlImp>(9, XiRect{}, XiString());
        // Height stands before width here, the other way round from the plat::RECT in
        // MainFrameStart.
        graph_->SetPixelRect(XiRect{0, 0, kHeight, kWidth});
        itf_->AddChild(graph_);
        itf_->Create(XiHandle<XiControlImp>());
        // Deferred events and queued messages are run down before the window handle is read and
        // before anything is measured.
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        window_ = itf_->GetWindowHandle();
        // The graph measures and draws on the interface's window object.
        windowObject_ = XiMake<XiWindowImp>(XiItfDataOf(itf_->GetCObject())->window);
        // The interface gets a bare pointer; windowObject_ holds the object for as long as this
        // side lives, and the destructor takes the pointer back.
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
        }
        // Title, values and scroll position are touched only after a successful build; otherwise
        // first_ and visible_ stay 0. Values are switched on for pies alone, to match the slice
        // labels of the peer.
        if (status_ == 0) {
            graph_->SetShowValues(family == Family::kPie || family == Family::kPie3D);
            graph_->SetTitle(XiString("Graph"));
            graph_->GetGraph()->GetScrollInfo(first_, visible_);
        }
    }
    // The categories on view, for the peer to show the same.
    int32_t Visible() const {
        // Pies answer their slice count instead of scroll information. ChartSide has no axis for a
        // pie, so the number has no effect there.
        return family_ == Family::kPie || family_ == Family::kPie3D ? kSlices : visible_;
    }
    bool Ok() const { return status_ == 0 && window_ != nullptr; }

    // The order matters: members go in reverse order of declaration, so windowObject_ is released
    // before itf_. Clearing the interface's window first keeps it from holding a pointer to a
    // released object while it is torn down.
    ~GraphSide() {
        graph_.Reset();
        itf_->SetWindow(nullptr);
    }
    GraphSide(const GraphSide&) = delete;
    GraphSide& operator=(const GraphSide&) = delete;

    // Calls OnPaint directly rather than through the message queue, so a frame is one call and no
    // two paints can merge. Both rounds get the same ok flag, taken from the build.
    std::vector<bench::Round> Round() {
        bench::Round repaint = bench::TimeRound([&] {
            for (int32_t i = 0; i < kFrames; ++i)
                graph_->OnPaint(XiRect{});
            return static_cast<uint64_t>(kFrames);
        });
        bench::Round scroll = bench::TimeRound([&] {
            for (int32_t i = 0; i < kFrames; ++i) {
                // A category on, and back at the end of the range.
                graph_->ScrollGraph(i % 2 == 0 ? 1 : -1, 1);
                graph_->OnPaint(XiRect{});
            }
            return static_cast<uint64_t>(kFrames);
        });
        repaint.ok = scroll.ok = Ok();
        return {repaint, scroll};
    }

private:
    Family family_;
    XiHandle<XiInterfaceImp> itf_;
    XiHandle<XiBgControlImp> graph_;
    XiHandle<XiWindowImp> windowObject_;
    XinWindow* window_ = nullptr;
    int32_t status_ = -1;
    int32_t first_ = 0, visible_ = 0;
};

// The peer: a chart view of the same size with the same points on view.
class ChartSide {
public:
    // Builds series, axes and view in that order: createDefaultAxes derives the axes from the
    // series already added. The chart, series, sets and slices are plain new because Qt's
    // ownership takes them: series belong to the chart, and the chart to the view after setChart.
    ChartSide(Family family, int32_t visible) : family_(family), visible_(visible) {
        chart_ = new QChart;
        chart_->setTitle(QStringLiteral("Graph"));
        // With animations a repaint after a range change could catch bars on their way; without
        // them a frame shows the final state.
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
            pie->slices().first()->setExploded(true);
            chart_->addSeries(pie);
        } else if (family == Family::kCandles) {
            auto* candles = new QCandlestickSeries;
            for (int32_t i = 0; i < kCandles; ++i) {
                const double open = Value(0, i), close = Value(1, i);
                // The last argument is the time stamp; the running index keeps the candles
                // distinct and in order.
                candles->append(new QCandlestickSet(open, std::max(open, close) + 2,
                                                    std::min(open, close) - 2, close, i));
            }
            chart_->addSeries(candles);
            chart_->createDefaultAxes();
            axis_ = qobject_cast<QBarCategoryAxis*>(chart_->axes(Qt::Horizontal).value(0));
        } else {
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
            // Lying bars have their categories on the vertical axis, the others on the horizontal
            // one. value(0) gives null on an empty list and the cast passes null on, so a missing
            // axis turns Show into a no-op.
            axis_ = qobject_cast<QBarCategoryAxis*>(
                chart_
                    ->axes(family == Family::kLying || family == Family::kLyingStacked ? Qt::Vertical
                                                                                       : Qt::Horizontal)
                    .value(0));
            if (axis_)
                axis_->setCategories(categories);
        }
        // Read back from the axis instead of using the local list, because candles never get the
        // "C" names and keep the categories the axis made for them.
        categories_ = axis_ ? axis_->categories() : QStringList();
        Show(0);
        view_.setChart(chart_);
        view_.resize(kWidth, kHeight);
        view_.show();
        // Lets the show and resize events and the first layout finish before the timed rounds.
        QApplication::processEvents();
    }

    // repaint() paints at once, where update() would let 50 requests merge into one. The view must
    // be visible for this, since repaint() does nothing on a hidden widget.
    std::vector<bench::Round> Round() {
        bench::Round repaint = bench::TimeRound([&] {
            for (int32_t i = 0; i < kFrames; ++i)
                view_.viewport()->repaint();
            return static_cast<uint64_t>(kFrames);
        });
        bench::Round scroll = bench::TimeRound([&] {
            for (int32_t i = 0; i < kFrames; ++i) {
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
        // The end is clamped to the last category. With 10 visible, first = 1 gives categories 1
        // to 10; with all 40 visible, first = 1 would reach 40 and stops at 39, so one category
        // fewer is shown.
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

// The graph comes before the chart because the chart needs Visible(), and a failed build skips the
// benchmark before the peer is made. Setup stays outside the timed rounds.
void RunFamily(benchmark::State& state, Family family, const char* name, const char* peer) {
    MainFrameStart();
    GraphSide graph(family);
    if (!graph.Ok())
        return state.SkipWithError("the graph did not build");
    ChartSide chart(family, graph.Visible());
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return graph.Round(); }, [&] { return chart.Round(); });
    // The two rows must stand in the order of the vectors from Round: repaints, then scroll steps.
    bench::Report(state, peer,
                  {{std::string(name) + ": " + std::to_string(kFrames) + " full repaints", "1.0"},
                   {std::string(name) + ": " + std::to_string(kFrames) + " scroll steps, painted", "1.0"}},
                  paired);
    if (paired.size() == 2) {
        // Index 0 is the full repaint phase. Seconds per round become milliseconds per frame: 0.1
        // s over 50 frames gives 2.
        state.counters["ms_per_frame"] = paired[0].ours * 1e3 / kFrames;
        state.counters["peer_ms_per_frame"] = paired[0].peer * 1e3 / kFrames;
    }
}

// The counts in these report names (16, 6, 200) are typed by hand; change them along with kSlices,
// kSeries and kCandles.
void BM_PieAgainstQPieSeries(benchmark::State& s) {
    RunFamily(s, Family::kPie, "flat pie, 16 labelled slices", "QPieSeries");
}
void BM_Pie3DAgainstQPieSeries(benchmark::State& s) {
    RunFamily(s, Family::kPie3D, "3D pie, 16 labelled slices", "QPieSeries");
}
void BM_BarsAgainstQBarSeries(benchmark::State& s) {
    RunFamily(s, Family::kBars, "single bars", "QBarSeries");
}
void BM_SideBySideAgainstQBarSeries(benchmark::State& s) {
    RunFamily(s, Family::kSideBySide, "side-by-side bars, 6 series", "QBarSeries");
}
// QBarSeries sets its bars next to each other, so this peer draws the same picture as for the
// side-by-side family.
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

BENCHMARK(BM_PieAgainstQPieSeries)->Apply(bench::Once);
BENCHMARK(BM_Pie3DAgainstQPieSeries)->Apply(bench::Once);
BENCHMARK(BM_BarsAgainstQBarSeries)->Apply(bench::Once);
BENCHMARK(BM_SideBySideAgainstQBarSeries)->Apply(bench::Once);
BENCHMARK(BM_OverlappingAgainstQBarSeries)->Apply(bench::Once);
BENCHMARK(BM_StackedAgainstQStackedBarSeries)->Apply(bench::Once);
BENCHMARK(BM_LyingAgainstQHorizontalBarSeries)->Apply(bench::Once);
BENCHMARK(BM_LyingStackedAgainstQHorizontalStackedBarSeries)->Apply(bench::Once);
BENCHMARK(BM_CandlesAgainstQCandlestickSeries)->Apply(bench::Once);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
