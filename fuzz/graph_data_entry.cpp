// The graph-data target: a data set of any values (huge, infinite, not a
// number, missing) shown by a graph control of any kind, with fixed ends of
// the value axis, a picture and display switches from the input; then
// painted, zoomed, scrolled, resized and printed. Beside the sanitizers the
// target checks one promise of the graph objects: a value the axis cannot
// show still stands inside the plot (or is not drawn at all).
//
// Input: kind, switches, styles, width, height, label kind, picture length
// and picture, the fixed ends (8 bytes each, when the switches ask for
// them), then points: a control byte (series, missing, value shown, label)
// and the value: one signed byte when the control byte's top bit is set,
// else the 8 bytes of a double; a candle takes four such values.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/date_time.h"
#include "fuzz/fuzz_bytes.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_frame.h"
#include "graphs/graph_control.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/classes/xi_calls.h"
#include "xin/app.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

namespace {

constexpr int32_t kMaxPoints = 400;
constexpr int32_t kMaxPages = 4;
constexpr GraphKind kCandles = 26;

// The input read as the target's numbers and texts.
class Reader : public FuzzBytes {
public:
    using FuzzBytes::FuzzBytes;
    double Double() noexcept {
        uint8_t bytes[8] = {};
        for (uint8_t& b : bytes)
            b = Byte();
        double v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    // One signed byte or a whole double, as the flag says.
    double Value(bool small) noexcept { return small ? static_cast<int8_t>(Byte()) : Double(); }
};


// An interface window holding one graph control. A control keeps its fixed
// ends from build to build (none can be taken back), so the process keeps
// one stage for each of the four ways the ends may be set.
class Stage {
public:
    Stage() {
        itf_ = XiMake<XiInterfaceImp>(1);
        graph_ = XiMake<XiBgControlImp>(9, XiRect{}, XiString());
        graph_->SetPixelRect(XiRect{0, 0, 300, 400});
        itf_->AddChild(graph_);
        if (!itf_->Create(XiHandle<XiControlImp>()))
            std::abort();
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        window_ = XiMake<XiWindowImp>(XiItfDataOf(itf_->GetCObject())->window);
        itf_->SetWindow(window_.Get());
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    XiBgControlImp& Graph() { return *graph_; }
    XinWindow* Window() const { return itf_->GetWindowHandle(); }

private:
    XiHandle<XiInterfaceImp> itf_;
    XiHandle<XiBgControlImp> graph_;
    XiHandle<XiWindowImp> window_;
};

// The stage whose control has a fixed minimum when fixedEnds & 1 and a
// fixed maximum when fixedEnds & 2; made on first use, kept to the end.
Stage& StageFor(int32_t fixedEnds) {
    static Stage* stages[4] = {};
    Stage*& stage = stages[fixedEnds & 3];
    if (!stage)
        stage = new Stage;
    return *stage;
}

const char* const kLabels[8] = {"",   "Jan", "North and South",   "a very long category label of many words",
                                "  ", "x",   "Q1 Q2 Q3 Q4 Q5 Q6", "\t\xff"};

XiHandle<XiBgDataSetImp> ReadPoints(Reader& in, GraphKind kind, int32_t labelKind) {
    auto data = XiMake<XiBgDataSetImp>();
    for (int32_t n = 0; n < kMaxPoints && !in.AtEnd(); ++n) {
        const uint8_t control = in.Byte();
        const bool small = (control & 0x80) != 0;
        const char name[2] = {static_cast<char>('A' + (control & 3)), 0};
        const XiString series(name);
        auto point = XiMake<XiBgDataPointImp>();
        if (kind == kCandles) {
            const double open = in.Value(small), high = in.Value(small), low = in.Value(small),
                         close = in.Value(small);
            auto date = XiMake<XiDateTimeImp>(2000 + n % 30, 1 + n % 12, 1 + n % 28, -1, -1, -1, -1);
            point->SetCandle(date, open, high, low, close, series);
        } else {
            const double v = in.Value(small);
            const XiString label(kLabels[(control >> 4) & 7]);
            if (labelKind == 1)
                point->SetIndexValue(n * 7 - 20, v, series);
            else if (labelKind == 2)
                point->SetKeyValue(
                    XiMake<XiDateTimeImp>(1990 + n % 40, 1 + n % 12, 1 + n % 28, -1, -1, -1, -1), v, series);
            else
                point->SetLabelValue(label, v, series);
        }
        if (control & 4)
            point->SetNull();
        point->SetShowValue((control & 8) == 0);
        data->AddPoint(point);
    }
    return data;
}

int32_t Build(XiBgControlImp& g, GraphKind kind, const XiHandle<XiBgDataSetImp>& data, int32_t labelKind,
              const XiString& picture, int32_t style, bool showPercent, int32_t titleLines) {
    const XiString footnote("A footnote wider than its cell, wrapped at any character");
    const XiString dateFormat("%d.%m.%Y");
    const int32_t angle = style * 2, explode = style % 3, marker = style % 8;
    switch (kind) {
    case 0:
        return g.BuildPointGraph(data, labelKind, picture, marker, footnote, dateFormat, true, titleLines);
    case 1:
        return g.BuildLineGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 2:
        return g.BuildCurveGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 3:
        return g.BuildPieGraph(data, angle, picture, explode, footnote, dateFormat, showPercent, true,
                               titleLines);
    case 4:
        return g.Build3DPieGraph(data, angle, picture, explode, footnote, dateFormat, showPercent, true,
                                 titleLines);
    case 5:
        return g.BuildAreaGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 6:
        return g.BuildAreaGraph2(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 7:
        return g.BuildBarGraph(data, labelKind, picture, footnote, dateFormat, showPercent, true, titleLines);
    case 8:
        return g.Build3DBarGraph(data, labelKind, picture, footnote, dateFormat, showPercent, true,
                                 titleLines);
    case 9:
        return g.BuildSideBySideBarGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 10:
        return g.Build3DSideBySideBarGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 11:
        return g.BuildOverlappingBarGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 12:
        return g.Build3DOverlappingBarGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 13:
        return g.BuildStkBarGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 14:
        return g.Build3DStkBarGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 15:
        return g.BuildHorzBarGraph(data, labelKind, picture, footnote, dateFormat, showPercent, true,
                                   titleLines);
    case 16:
        return g.Build3DHorzBarGraph(data, labelKind, picture, footnote, dateFormat, showPercent, true,
                                     titleLines);
    case 17:
        return g.BuildStkHrzBarGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 18:
        return g.Build3DStkHrzBarGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    case 19:
        return g.BuildHorzSideBySideBarGraph(data, labelKind, picture, footnote, dateFormat, true,
                                             titleLines);
    case 20:
        return g.Build3DHorzSideBySideBarGraph(data, labelKind, picture, footnote, dateFormat, true,
                                               titleLines);
    case 21:
        return g.BuildOverlappingHorzBarGraph(data, labelKind, picture, footnote, dateFormat, true,
                                              titleLines);
    case 22:
        return g.Build3DOverlappingHorzBarGraph(data, labelKind, picture, footnote, dateFormat, true,
                                                titleLines);
    case 23:
        return g.BuildPointLineGraph(data, labelKind, picture, marker, footnote, dateFormat, titleLines);
    case 24:
        return g.BuildPointCurveGraph(data, labelKind, picture, marker, footnote, dateFormat, titleLines);
    case 25:
        return g.BuildAreaPointGraph(data, labelKind, picture, marker, footnote, dateFormat, titleLines);
    default:
        return g.BuildCandleGraph(data, labelKind, picture, footnote, dateFormat, true, titleLines);
    }
}

bool IsPie(int32_t code) {
    return code == kXiBgPieGraph || code == kXiBg3DPieGraph;
}

bool IsLying(int32_t code) {
    return (code >= kXiBgHorzBarGraph && code <= kXiBg3DStkHrzBarGraph) ||
           code == kXiBgOverlappingHorzBarGraph || code == kXiBg3DOverlappingHorzBarGraph;
}

// Every value's position is on the value axis or nowhere (-1); a value that
// is not a number is nowhere.
void CheckPositions(const XiBgObjectImp& g, const XiBgDataSetImp& data) {
    const int32_t code = g.GetClassCode();
    if (IsPie(code) || !g.LayoutState().layoutValid)
        return;
    const bool lying = IsLying(code);
    const int32_t low = lying ? g.Bands().plotLeft : g.Bands().plotTop;
    const int32_t high = lying ? g.Bands().right : g.Bands().plotBottom;
    const auto check = [&](double v) {
        const int32_t p = g.ValueY(v);
        if (std::isnan(v) ? p != -1 : (p != -1 && (p < low || p > high)))
            std::abort();
    };
    check(NAN);
    for (int32_t i = 0; i < data.GetCount(); ++i) {
        XiString label, series;
        double v = 0;
        data.PointAt(i)->GetLabelValue(label, v, series);
        check(v);
    }
}

void Exercise(XiBgControlImp& g, XinWindow* window, const XiRect& rect, uint8_t switches) {
    g.SetTitle(XiString("Title"));
    g.SetSubtitle(XiString("Subtitle"));
    g.SetXAxisTitle(XiString("Categories"));
    g.SetYAxisTitle(XiString("Values"));
    g.SetShowValues((switches & 4) != 0);
    g.SetShowPercent((switches & 8) != 0);
    g.SetShowFootnote((switches & 0x80) != 0);
    g.SetHideGrid((switches & 0x10) ? 0 : 1, 1);
    g.OnPaint(XiRect{});
    for (int32_t level : {0, 4, 1, 3, 2}) {
        g.SetZoom(level);
        g.OnPaint(XiRect{});
    }
    g.ScrollGraph(1, 1);
    g.ScrollGraph(-3, 1);
    g.ScrollGraph(5, 0);
    for (int32_t action = 1; action <= 6; ++action)
        (void)g.OnScroll(action, action * 3);
    g.OnPaint(XiRect{});
    g.SetRect(XiRect{rect.top, rect.left, rect.top + (rect.bottom - rect.top) / 2 + 30,
                     rect.left + (rect.right - rect.left) * 2 / 3 + 50},
              true);
    g.OnPaint(XiRect{});
    g.SetRect(rect, true);
    g.Redraw();
    g.PrepareForPrint(window, XiRect{0, 0, 700, 500});
    for (int32_t page = 0; page < kMaxPages; ++page) {
        g.PrintPage(window, XiRect{0, 0, 700, 500});
        if (!g.NextPrintPage())
            break;
    }
    g.EndPrint();
}

} // namespace

int FuzzGraphData(const uint8_t* data, size_t size) {
    if (size < 7 || size > (1u << 16))
        return 0;
    StartFuzzMainFrame();
    Reader in(data, size);
    const GraphKind kind = in.Byte() % kXiGraphKindCount;
    const uint8_t switches = in.Byte();
    const int32_t style = in.Byte();
    const int32_t width = 40 + in.Byte() * 4, height = 20 + in.Byte() * 3;
    const int32_t labelKind = in.Byte() % 3;
    const int32_t pictureLength = in.Byte() % 24;
    std::vector<char> picture(static_cast<size_t>(pictureLength) + 1, 0);
    for (int32_t i = 0; i < pictureLength; ++i)
        picture[static_cast<size_t>(i)] = static_cast<char>(in.Byte() | 1); // no NUL inside
    const double fixedMin = (switches & 1) ? in.Double() : 0.0;
    const double fixedMax = (switches & 2) ? in.Double() : 0.0;
    const XiHandle<XiBgDataSetImp> points = ReadPoints(in, kind, labelKind);

    Stage& stage = StageFor(switches & 3);
    XiBgControlImp& g = stage.Graph();
    const XiRect rect{0, 0, height, width};
    g.SetRect(rect, false);
    if (switches & 1)
        g.SetFixedMinimum(fixedMin);
    if (switches & 2)
        g.SetFixedMaximum(fixedMax);
    const int32_t titleLines = ((switches >> 5) & 3) % 3;
    const int32_t status =
        Build(g, kind, points, labelKind, XiString(picture.data()), style, (switches & 8) != 0, titleLines);
    if (status == 0 && g.GetGraph().IsSet())
        CheckPositions(*g.GetGraph(), *points);
    Exercise(g, stage.Window(), rect, switches);
    if (g.GetGraph().IsSet())
        CheckPositions(*g.GetGraph(), *points);
    plat::PumpUntilIdle(); // the paints the invalidations asked for
    return 0;
}
