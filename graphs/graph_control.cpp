#include "graphs/graph_control.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string>

#include "core/draw_tools.h"
#include "xi/classes/event_records.h"
#include "xi/controls/progress_bar.h"
#include "xi/lib/preferences.h"
#include "xin/drawing.h"

namespace {

// The smallest size of a created control, from its top and left edges.
constexpr int32_t kMinimumHeight = 40;
constexpr int32_t kMinimumWidth = 100;

// The builder arguments after the data set, as the build record shows them.
class ArgumentText {
public:
    ArgumentText& Number(int32_t value) {
        Separate();
        text_ += std::to_string(value);
        return *this;
    }
    ArgumentText& Flag(bool value) { return Number(value ? 1 : 0); }
    ArgumentText& Text(const XiString& value) {
        Separate();
        text_ += '"';
        text_ += value.c_str();
        text_ += '"';
        return *this;
    }
    XiString Done() const { return XiString(text_.c_str()); }

private:
    void Separate() {
        if (!text_.empty())
            text_ += ", ";
    }
    std::string text_;
};

// The arguments of the kinds that take the category kind, the picture, the
// footnote and the date format and nothing of their own.
XiString PlainArguments(int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                        const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    return ArgumentText()
        .Number(xLabelKind)
        .Text(valuePicture)
        .Text(footnote)
        .Text(dateFormat)
        .Flag(showFrame)
        .Number(titleLines)
        .Done();
}

XiString BarArguments(int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                      const XiString& dateFormat, bool showPercent, bool showFrame, int32_t titleLines) {
    return ArgumentText()
        .Number(xLabelKind)
        .Text(valuePicture)
        .Text(footnote)
        .Text(dateFormat)
        .Flag(showPercent)
        .Flag(showFrame)
        .Number(titleLines)
        .Done();
}

XiString PieArguments(int32_t startAngle, const XiString& valuePicture, int32_t explodeMode,
                      const XiString& footnote, const XiString& dateFormat, bool showPercent, bool showFrame,
                      int32_t titleLines) {
    return ArgumentText()
        .Number(startAngle)
        .Text(valuePicture)
        .Number(explodeMode)
        .Text(footnote)
        .Text(dateFormat)
        .Flag(showPercent)
        .Flag(showFrame)
        .Number(titleLines)
        .Done();
}

XiString MarkerArguments(int32_t xLabelKind, const XiString& valuePicture, int32_t markerStyle,
                         const XiString& footnote, const XiString& dateFormat, const bool* showFrame,
                         int32_t titleLines) {
    ArgumentText text;
    text.Number(xLabelKind).Text(valuePicture).Number(markerStyle).Text(footnote).Text(dateFormat);
    if (showFrame)
        text.Flag(*showFrame);
    return text.Number(titleLines).Done();
}

bool IsHorizontalBarClass(int32_t code) {
    return (code >= kXiBgHorzBarGraph && code <= kXiBg3DStkHrzBarGraph) ||
           code == kXiBgOverlappingHorzBarGraph || code == kXiBg3DOverlappingHorzBarGraph;
}

bool IsPieClass(int32_t code) {
    return code == kXiBgPieGraph || code == kXiBg3DPieGraph;
}

} // namespace

XiBgControlImp::XiBgControlImp(int32_t id, const XiRect& rect, const XiString& bitmapDirectory)
    : XiSelfDrawnImp(id, rect), bitmapDirectory_(bitmapDirectory) {}

template <typename Apply> void XiBgControlImp::ForEachGraph(Apply&& apply) {
    if (graph_.IsSet())
        apply(*graph_);
    if (overlayGraph_.IsSet())
        apply(*overlayGraph_);
}

// --- Size ----------------------------------------------------------------------------------

XiRect XiBgControlImp::GetGraphArea(int32_t mode) const {
    XiRect r;
    GetRect(r);
    if (attached_) {
        r.bottom = pixelBottom_;
        r.right = pixelRight_;
    }
    if (mode == 3) {
        if (graph_.IsEmpty() || IsPieClass(graph_->GetClassCode()))
            mode = 0;
        else
            mode = IsHorizontalBarClass(graph_->GetClassCode()) ? 2 : 1;
    }
    if (mode == 1)
        r.bottom -= static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
    else if (mode == 2)
        r.right -= static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    return r;
}

void XiBgControlImp::AttachCObject(XiObj* object) {
    XiSelfDrawnImp::AttachCObject(object);
    if (!object)
        return;
    XiRect r;
    GetRect(r);
    pixelBottom_ = r.bottom;
    pixelRight_ = r.right;
    attached_ = true;
}

void XiBgControlImp::SetPixelBottom(int32_t value) {
    SetPixelEdge(value, true);
}

void XiBgControlImp::SetPixelRight(int32_t value) {
    SetPixelEdge(value, false);
}

void XiBgControlImp::SetPixelEdge(int32_t value, bool bottom) {
    if (IsCreated()) {
        MoveEdge(value, bottom);
        return;
    }
    XiRect r;
    GetRect(r);
    if (bottom) {
        value = std::max(value, r.top + kMinimumHeight);
        XiSelfDrawnImp::SetPixelBottom(value);
        pixelBottom_ = value;
    } else {
        value = std::max(value, r.left + kMinimumWidth);
        XiSelfDrawnImp::SetPixelRight(value);
        pixelRight_ = value;
    }
}

void XiBgControlImp::MoveEdge(int32_t value, bool bottom) {
    XiRect area = GetGraphArea(0);
    int32_t& edge = bottom ? pixelBottom_ : pixelRight_;
    value = std::max(value, bottom ? area.top + kMinimumHeight : area.left + kMinimumWidth);
    if (value == edge)
        return;
    // The strip between the old and the new edge shows or loses the graph.
    XiRect strip = area;
    if (bottom) {
        strip.top = std::min(edge, value);
        strip.bottom = std::max(edge, value);
    } else {
        strip.left = std::min(edge, value);
        strip.right = std::max(edge, value);
    }
    InvalidateRect(strip);
    edge = value;
    area = GetGraphArea(0);
    SetRect(area, true);
}

void XiBgControlImp::OnSize(XiSizeEvent& size) {
    if (size.minimized)
        return;
    if (followHeight_)
        SetPixelBottom(size.height);
    if (followWidth_)
        SetPixelRight(size.width);
}

void XiBgControlImp::FillBackground(XinWindow* window, const XiRect& rect) const {
    XinWindowClipSet(window, &rect);
    XiDrawPen pen;
    pen.Set(backgroundColor_, kXiPenSolid, 1);
    XiDrawBrush brush;
    brush.Set(backgroundColor_, kXiBrushSolid);
    XinWindowPenSet(window, &pen);
    XinWindowBrushSet(window, &brush);
    XinWindowRectDraw(window, &rect);
}

void XiBgControlImp::OnPaint(const XiRect& update) {
    (void)update;
    if (!IsVisible())
        return;
    XinWindow* window = XiControlWindow(*this);
    if (!window)
        return;
    const XiRect area = GetGraphArea(0);
    FillBackground(window, area);
    ForEachGraph([&](XiBgObjectImp& graph) { graph.Draw(window, area); });
}

// --- Builders ------------------------------------------------------------------------------

int32_t XiBgControlImp::Install(GraphKind kind, const char* builder, int32_t classCode, int32_t overlayCode,
                                bool fixedRange, const XiHandle<XiBgDataSetImp>& data, XiString arguments) {
    assert(kind >= 0 && kind < kXiGraphKindCount);
    const auto make = [&](int32_t code) {
        auto graph = XiMake<XiBgObjectImp>(code, this);
        if (fixedRange && fixedMinSet_)
            graph->SetFixedMinimum(fixedMinValue_);
        if (fixedRange && fixedMaxSet_)
            graph->SetFixedMaximum(fixedMaxValue_);
        (void)graph->LoadData(data);
        graph->SetZoom(zoomLevel_);
        return graph;
    };
    graph_ = make(classCode);
    graph_->SetHideGrid(hideGridFirst_);
    overlayGraph_.Reset();
    if (overlayCode >= 0) {
        overlayGraph_ = make(overlayCode);
        overlayGraph_->SetHideGrid(hideGridSecond_);
    }
    lastBuild_.kind = kind;
    lastBuild_.builder = builder;
    lastBuild_.data = data;
    lastBuild_.arguments = arguments;
    if (IsCreated())
        InvalidateRect(GetGraphArea(0));
    return 0;
}

int32_t XiBgControlImp::BuildPointGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                        const XiString& valuePicture, int32_t markerStyle,
                                        const XiString& footnote, const XiString& dateFormat, bool showFrame,
                                        int32_t titleLines) {
    return Install(
        0, "BuildPointGraph", kXiBgPointGraph, -1, true, data,
        MarkerArguments(xLabelKind, valuePicture, markerStyle, footnote, dateFormat, &showFrame, titleLines));
}

// The builders whose arguments are the plain list.
#define XI_BG_PLAIN_BUILDER(Name, kind, code)                                                                \
    int32_t XiBgControlImp::Name(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,                   \
                                 const XiString& valuePicture, const XiString& footnote,                     \
                                 const XiString& dateFormat, bool showFrame, int32_t titleLines) {           \
        return Install(                                                                                      \
            kind, #Name, code, -1, true, data,                                                               \
            PlainArguments(xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines));          \
    }
XI_BG_PLAIN_BUILDER(BuildLineGraph, 1, kXiBgLineGraph)
XI_BG_PLAIN_BUILDER(BuildCurveGraph, 2, kXiBgCurveGraph)
XI_BG_PLAIN_BUILDER(BuildAreaGraph, 5, kXiBgAreaGraph)
XI_BG_PLAIN_BUILDER(BuildAreaGraph2, 6, kXiBgAreaGraph)
XI_BG_PLAIN_BUILDER(BuildSideBySideBarGraph, 9, kXiBgSideBySideBarGraph)
XI_BG_PLAIN_BUILDER(Build3DSideBySideBarGraph, 10, kXiBg3DSideBySideBarGraph)
XI_BG_PLAIN_BUILDER(BuildOverlappingBarGraph, 11, kXiBgOverlappingBarGraph)
XI_BG_PLAIN_BUILDER(Build3DOverlappingBarGraph, 12, kXiBg3DOverlappingBarGraph)
XI_BG_PLAIN_BUILDER(BuildStkBarGraph, 13, kXiBgStkBarGraph)
XI_BG_PLAIN_BUILDER(Build3DStkBarGraph, 14, kXiBg3DStkBarGraph)
XI_BG_PLAIN_BUILDER(BuildStkHrzBarGraph, 17, kXiBgStkHrzBarGraph)
XI_BG_PLAIN_BUILDER(Build3DStkHrzBarGraph, 18, kXiBg3DStkHrzBarGraph)
XI_BG_PLAIN_BUILDER(BuildHorzSideBySideBarGraph, 19, kXiBgHorzSideBySideBarGraph)
XI_BG_PLAIN_BUILDER(Build3DHorzSideBySideBarGraph, 20, kXiBg3DHorzSideBySideBarGraph)
XI_BG_PLAIN_BUILDER(BuildOverlappingHorzBarGraph, 21, kXiBgOverlappingHorzBarGraph)
XI_BG_PLAIN_BUILDER(Build3DOverlappingHorzBarGraph, 22, kXiBg3DOverlappingHorzBarGraph)
XI_BG_PLAIN_BUILDER(BuildCandleGraph, 26, kXiBgCandleGraph)
#undef XI_BG_PLAIN_BUILDER

// The pie builders.
#define XI_BG_PIE_BUILDER(Name, kind, code)                                                                  \
    int32_t XiBgControlImp::Name(const XiHandle<XiBgDataSetImp>& data, int32_t startAngle,                   \
                                 const XiString& valuePicture, int32_t explodeMode,                          \
                                 const XiString& footnote, const XiString& dateFormat, bool showPercent,     \
                                 bool showFrame, int32_t titleLines) {                                       \
        return Install(kind, #Name, code, -1, false, data,                                                   \
                       PieArguments(startAngle, valuePicture, explodeMode, footnote, dateFormat,             \
                                    showPercent, showFrame, titleLines));                                    \
    }
XI_BG_PIE_BUILDER(BuildPieGraph, 3, kXiBgPieGraph)
XI_BG_PIE_BUILDER(Build3DPieGraph, 4, kXiBg3DPieGraph)
#undef XI_BG_PIE_BUILDER

// The bar builders that show percentages.
#define XI_BG_BAR_BUILDER(Name, kind, code)                                                                  \
    int32_t XiBgControlImp::Name(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,                   \
                                 const XiString& valuePicture, const XiString& footnote,                     \
                                 const XiString& dateFormat, bool showPercent, bool showFrame,               \
                                 int32_t titleLines) {                                                       \
        return Install(kind, #Name, code, -1, true, data,                                                    \
                       BarArguments(xLabelKind, valuePicture, footnote, dateFormat, showPercent, showFrame,  \
                                    titleLines));                                                            \
    }
XI_BG_BAR_BUILDER(BuildBarGraph, 7, kXiBgBarGraph)
XI_BG_BAR_BUILDER(Build3DBarGraph, 8, kXiBg3DBarGraph)
XI_BG_BAR_BUILDER(BuildHorzBarGraph, 15, kXiBgHorzBarGraph)
XI_BG_BAR_BUILDER(Build3DHorzBarGraph, 16, kXiBg3DHorzBarGraph)
#undef XI_BG_BAR_BUILDER

// The combined builders: a second object drawn over the first.
#define XI_BG_COMBINED_BUILDER(Name, kind, code, overlay)                                                    \
    int32_t XiBgControlImp::Name(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,                   \
                                 const XiString& valuePicture, int32_t markerStyle,                          \
                                 const XiString& footnote, const XiString& dateFormat, int32_t titleLines) { \
        return Install(kind, #Name, code, overlay, true, data,                                               \
                       MarkerArguments(xLabelKind, valuePicture, markerStyle, footnote, dateFormat, nullptr, \
                                       titleLines));                                                         \
    }
XI_BG_COMBINED_BUILDER(BuildPointLineGraph, 23, kXiBgPointGraph, kXiBgLineGraph)
XI_BG_COMBINED_BUILDER(BuildPointCurveGraph, 24, kXiBgPointGraph, kXiBgCurveGraph)
XI_BG_COMBINED_BUILDER(BuildAreaPointGraph, 25, kXiBgAreaGraph, kXiBgPointGraph)
#undef XI_BG_COMBINED_BUILDER

// --- Setters -------------------------------------------------------------------------------

void XiBgControlImp::SetTitle(const XiString& text) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetTitle(text); });
}

void XiBgControlImp::SetSubtitle(const XiString& text) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetSubtitle(text); });
}

void XiBgControlImp::SetXAxisTitle(const XiString& text) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetXAxisTitle(text); });
}

void XiBgControlImp::SetYAxisTitle(const XiString& text) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetYAxisTitle(text); });
}

void XiBgControlImp::SetLogoName(const XiString& text) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetLogoName(text); });
}

void XiBgControlImp::SetHideGrid(int32_t first, int32_t second) {
    hideGridFirst_ = first;
    hideGridSecond_ = second;
    if (graph_.IsSet())
        graph_->SetHideGrid(first);
    if (overlayGraph_.IsSet())
        overlayGraph_->SetHideGrid(second);
}

void XiBgControlImp::SetShowValues(bool on) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetShowValues(on); });
}

void XiBgControlImp::SetShowNames(bool on) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetShowNames(on); });
}

void XiBgControlImp::SetShowFootnote(bool on) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetShowFootnote(on); });
}

void XiBgControlImp::SetFixedMinimum(double value) noexcept {
    fixedMinSet_ = true;
    fixedMinValue_ = value;
}

void XiBgControlImp::SetFixedMaximum(double value) noexcept {
    fixedMaxSet_ = true;
    fixedMaxValue_ = value;
}

void XiBgControlImp::SetLayoutNumber(int32_t index, int32_t value) noexcept {
    assert(index >= 0 && index < 6);
    layout_[index] = value;
}

int32_t XiBgControlImp::GetLayoutNumber(int32_t index) const noexcept {
    assert(index >= 0 && index < 6);
    return layout_[index];
}

// --- Zoom and printing ---------------------------------------------------------------------

void XiBgControlImp::SetZoom(int32_t level) {
    assert(level >= 0 && level <= 4);
    zoomLevel_ = level;
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetZoom(level); });
    if (IsCreated())
        InvalidateRect(GetGraphArea(0));
}

void XiBgControlImp::Redraw() {
    SetZoom(zoomLevel_);
}

void XiBgControlImp::PrepareForPrint(XinWindow* window, const XiRect& rect) {
    (void)window;
    printGraph_.Reset();
    printOverlayGraph_.Reset();
    if (graph_.IsEmpty())
        return;
    printGraph_ = XiMake<XiBgObjectImp>(*graph_);
    printGraph_->PrepareForPrint(rect);
    if (overlayGraph_.IsSet()) {
        printOverlayGraph_ = XiMake<XiBgObjectImp>(*overlayGraph_);
        printOverlayGraph_->PrepareForPrint(rect);
    }
}

void XiBgControlImp::PrintPage(XinWindow* window, const XiRect& rect) {
    lastPrintRect_ = rect;
    if (!window)
        return;
    FillBackground(window, rect);
    if (printGraph_.IsSet())
        printGraph_->Draw(window, rect);
    if (printOverlayGraph_.IsSet())
        printOverlayGraph_->Draw(window, rect);
}

bool XiBgControlImp::NextPrintPage() {
    if (printGraph_.IsEmpty())
        return false;
    if (printOverlayGraph_.IsSet())
        (void)printOverlayGraph_->NextPage();
    return printGraph_->NextPage() == 0;
}

void XiBgControlImp::EndPrint() {
    printGraph_.Reset();
    printOverlayGraph_.Reset();
}
