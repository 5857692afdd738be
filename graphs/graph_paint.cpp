// How a graph object paints: the paint sequence, frame, axes with their
// labels and bands, value texts, dotted grid, legend, the pieces of the
// title band and the message for a rectangle that is too small.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "graphs/graph_control.h"
#include "graphs/graph_object.h"
#include "graphs/paint_tools.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"

using namespace xi_bg;

namespace {

// Turns the edges, scale and labels that the layout left in bands_, layout_ and labels_ into
// drawing calls, so a layout must have run before anything but the notice is drawn. Control enters
// through Draw or DrawBarGraph, and both end in DrawFramed, which either draws the notice alone or
// runs the steps in order, with the axes under or over the data. The context is shared state:
// font, pen and clip carry over from step to step, so the text pieces set their font first and
// several pieces put the axis pen back when done. Many pieces test their own band with Needs and
// return early when it is outside the paint area.
constexpr int32_t kArial = 3;
constexpr XiColor kTooSmallColor{0xFF0000};

// The baselines of the three rows of the category labels: the last row in
// use ends on the legend band.
void LabelBaselines(int32_t rows, int32_t row2Top, int32_t row3Top, int32_t legendTop, int32_t descent,
                    int32_t& y1, int32_t& y2, int32_t& y3) {
    // Start with all rows on the last baseline, which is already right for a single row. With
    // legendTop 300, descent 3, row2Top 272 and row3Top 286, one row stands on 296, two rows on
    // 282 and 296, three rows on 268, 282 and 296.
    y1 = y2 = y3 = legendTop - descent - 1;
    // With two rows the lower one takes the third row's place, so y2 keeps the last baseline and
    // the first row stands just above row3Top.
    if (rows == 2) {
        y1 = row3Top - descent - 1;
    } else if (rows >= 3) {
        y1 = row2Top - descent - 1;
        y2 = row3Top - descent - 1;
    }
}

} // namespace

// The edges go in the order top, left, bottom, right, as in Box, while the points made by At take
// x first.
bool XiBgObjectImp::Needs(XiDrawContext& dc, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    return dc.NeedsPaint(Box(top, left, bottom, right));
}

// A plot narrower than one category also counts as too small: with plotLeft 40, right 100 and a
// category width of 80, the 60 pixels left clear layoutValid and DrawFramed shows the notice. The
// flag stays cleared after this paint; no paint step sets it again.
void XiBgObjectImp::Draw(XiDrawContext& dc) {
    if (bands_.right - bands_.plotLeft < layout_.categoryWidth)
        layout_.layoutValid = false;
    DrawFramed(dc, AxesLayer::kUnderData);
}

void XiBgObjectImp::DrawFramed(XiDrawContext& dc, AxesLayer axes) {
    // Past this test the steps may rely on valid bands and at least one visible category.
    if (!layout_.layoutValid || visibleCount_ <= 0) {
        DrawTooSmall(dc);
        return;
    }
    BeginPaint(dc);
    if (switches_.showFrame) {
        DrawFrame(dc);
        // Axes drawn here can be covered by the data, and so can the value texts, because DrawAxes
        // draws those too.
        if (axes == AxesLayer::kUnderData)
            DrawAxes(dc);
        DrawTitles(dc);
        if (switches_.hideGrid == 0)
            DrawGrid(dc);
    }
    // The data are drawn even when the frame is off; axes, titles, grid and value texts then all
    // stay away.
    DrawData(dc);
    // Bars are filled areas that would hide value texts drawn before them, so for them the axes
    // come last.
    if (switches_.showFrame && axes == AxesLayer::kOverData)
        DrawAxes(dc);
}

void XiBgObjectImp::DrawBarGraph(XiDrawContext& dc) {
    DrawFramed(dc, AxesLayer::kOverData);
}

// Places its text by graphRect alone, because the bands may not be valid here. BeginPaint has not
// run either, so font, text colour and transparency are set on the spot.
void XiBgObjectImp::DrawTooSmall(XiDrawContext& dc) {
    XiFontHandle font;
    XiFontGet(font, kArial, 10, true, false, false);
    (void)dc.SetFont(font);
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    // One text row; the two lines have their baselines one and two rows below the top of the
    // rectangle.
    const int32_t h = leading + ascent + descent;
    dc.SetForeColor(kTooSmallColor);
    dc.SetOpaqueText(false);
    dc.DrawText(font, At(layout_.graphRect.left, layout_.graphRect.top + h), "Graph rectangle is too small",
                -1);
    dc.DrawText(font, At(layout_.graphRect.left, layout_.graphRect.top + 2 * h),
                "to show useful information.", -1);
}

void XiBgObjectImp::DrawFrame(XiDrawContext& dc) {
    Pen(dc, AxisColor(), 3);
    Line(dc, bands_.left, bands_.top, bands_.right, bands_.top);
    Line(dc, bands_.right, bands_.top, bands_.right, bands_.bottom);
    Line(dc, bands_.right, bands_.bottom, bands_.left, bands_.bottom);
    Line(dc, bands_.left, bands_.bottom, bands_.left, bands_.top);
    // Back to the plain axis pen for the inner rules; the steps after the frame go on with it.
    Pen(dc, AxisColor());
    Line(dc, bands_.left, bands_.plotFrameTop, bands_.right, bands_.plotFrameTop);
    Line(dc, bands_.left, bands_.xAxisTitleTop, bands_.right, bands_.xAxisTitleTop);
    // This rule runs on past the plot, through the label and legend bands and beside the bottom
    // title, and separates the footnote and zoom cells from them. The rule at yLabelLeft ends at
    // plotBottom.
    Line(dc, bands_.plotLeft, bands_.plotFrameTop, bands_.plotLeft, bands_.bottom - 2);
    Line(dc, bands_.yLabelLeft, bands_.plotFrameTop, bands_.yLabelLeft, bands_.plotBottom);
    // Covers the part left of the plot; the part from plotLeft to the right belongs to the x axis
    // steps.
    Line(dc, bands_.left, bands_.plotBottom, bands_.plotLeft, bands_.plotBottom);
    Line(dc, bands_.plotLeft, bands_.legendTop, bands_.right, bands_.legendTop);
}

void XiBgObjectImp::DrawAxes(XiDrawContext& dc) {
    DrawXAxis(dc);
    DrawYAxis(dc);
    // Since the value texts hang on this call, they share the layer of the axes.
    if (switches_.showValues)
        DrawValues(dc);
}

// For graphs whose points stand on the category edges: each label is centred on its edge, and the
// coloured strips run from edge to edge. DrawCategoryAxis is the counterpart for items centred in
// their categories.
void XiBgObjectImp::DrawXAxis(XiDrawContext& dc) {
    if (!Needs(dc, bands_.xLabelsTop, bands_.plotLeft, bands_.legendTop, bands_.right))
        return;
    (void)dc.SetFont(labelFont_);
    int32_t y1, y2, y3;
    LabelBaselines(xLabelRows_, bands_.xLabelRow2Top, bands_.xLabelRow3Top, bands_.legendTop,
                   Descent(labelFont_), y1, y2, y3);
    const int32_t count = static_cast<int32_t>(labels_.xLabels.size());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bandLeft = bands_.plotLeft + i * layout_.categoryWidth + 4;
        const int32_t bandRight = bands_.plotLeft + i * layout_.categoryWidth + layout_.categoryWidth;
        // Strips lie between neighbouring labels, so there is one fewer than labels. With plotLeft
        // 100 and width 60 they cover 104 to 160, 164 to 220 and so on, leaving 4 pixels free at
        // each edge.
        if (i < count - 1 && Needs(dc, bands_.plotBottom, bandLeft, bands_.xLabelsTop, bandRight))
            FillBox(dc, Box(bands_.plotBottom, bandLeft, bands_.xLabelsTop, bandRight),
                    i % 2 == 0 ? BandColor1() : BandColor2());
        // Label 0 would be centred on plotLeft and reach half a category into the cell at its
        // left, so it is left out.
        if (i < 1)
            continue;
        // The label's box starts half a category before its edge: with plotLeft 100 and width 60,
        // label 1 has c = 130 and a clip from 134 to 191, around the edge at 160.
        const int32_t c = bands_.plotLeft + i * layout_.categoryWidth - layout_.categoryWidth / 2;
        // The clip keeps a long text from running into the next label.
        dc.SetClipRect(Box(bands_.xLabelsTop, c + 4, bands_.legendTop, c + 1 + layout_.categoryWidth));
        labels_.xLabels[static_cast<size_t>(i)]->Draw(dc, labelFont_, layout_.categoryWidth - 2, c + 4, y1,
                                                      y2, y3);
        // The clip must not outlive the label, because the next strip and the axis line lie above
        // the clipped box.
        dc.SetClipRect(XiRect{});
    }
    Pen(dc, AxisColor());
    // The strips stand in for the axis line up to the last label, so the line starts 4 pixels
    // after that edge, or at plotLeft when there are no labels.
    const int32_t from =
        count > 0 ? bands_.plotLeft + (count - 1) * layout_.categoryWidth + 4 : bands_.plotLeft;
    Line(dc, from, bands_.plotBottom, bands_.right, bands_.plotBottom);
}

void XiBgObjectImp::DrawCategoryAxis(XiDrawContext& dc) {
    if (!Needs(dc, bands_.xLabelsTop, bands_.plotLeft, bands_.legendTop, bands_.right))
        return;
    (void)dc.SetFont(labelFont_);
    int32_t y1, y2, y3;
    LabelBaselines(xLabelRows_, bands_.xLabelRow2Top, bands_.xLabelRow3Top, bands_.legendTop,
                   Descent(labelFont_), y1, y2, y3);
    const int32_t count = static_cast<int32_t>(labels_.xLabels.size());
    int32_t bx = bands_.plotLeft + 4;
    // One strip more than labels, the first half as wide, so that the strips change at the
    // category centres. With plotLeft 100, width 60 and three labels the ends are 130, 190, 250
    // and 310; with right at 290 the last is cut to 288.
    for (int32_t i = 0; i <= count; ++i) {
        // Taking off the 4 pixel gap again makes the ends advance by exactly one category width,
        // so the gaps do not add up.
        int32_t end = bx - 4 + (i == 0 ? layout_.categoryWidth / 2 : layout_.categoryWidth);
        if (i == count && end > bands_.right - 2)
            end = bands_.right - 2;
        if (Needs(dc, bands_.plotBottom, bx, bands_.xLabelsTop, end))
            FillBox(dc, Box(bands_.plotBottom, bx, bands_.xLabelsTop, end),
                    i % 2 == 0 ? BandColor1() : BandColor2());
        bx = end + 4;
    }
    // A label here fills its own category instead of straddling an edge, so label 0 is drawn as
    // well.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = bands_.plotLeft + 2 + i * layout_.categoryWidth;
        dc.SetClipRect(Box(bands_.xLabelsTop, x + 1, bands_.legendTop, x - 2 + layout_.categoryWidth));
        labels_.xLabels[static_cast<size_t>(i)]->Draw(dc, labelFont_, layout_.categoryWidth - 2, x + 1, y1,
                                                      y2, y3);
        dc.SetClipRect(XiRect{});
    }
    Pen(dc, AxisColor());
    Line(dc, bands_.plotLeft, bands_.plotBottom, bands_.right, bands_.plotBottom);
}

void XiBgObjectImp::DrawYAxis(XiDrawContext& dc) {
    if (!Needs(dc, bands_.plotFrameTop, bands_.yLabelLeft, bands_.plotBottom, bands_.plotLeft))
        return;
    (void)dc.SetFont(labelFont_);
    // Starts at 1: the first value label, at the foot of the scale, gets neither tick nor text.
    for (size_t j = 1; j < labels_.yLabels.size(); ++j) {
        const XiBgYLabelImp& label = *labels_.yLabels[j];
        const int32_t x = label.GetX(), y = label.GetY();
        if (Needs(dc, y - 1, x - 3, y + 1, x))
            dc.Draw3DRect(Box(y - 1, x - 3, y + 1, x), XiDrawContext::kXiFramePlain, XiColor());
        const int32_t width = Width(labelFont_, label.GetText().c_str());
        // Right-aligned: the text ends half a character and 2 pixels left of the tick position.
        // With x 100, character width 6 and text width 18 it runs from 77 to 95.
        const int32_t tx = x - yLabelCharWidth_ / 2 - (width + 2);
        const int32_t ty = y + layout_.labelHeight / 2 - 3;
        // A text whose row does not fit wholly between plotFrameTop and plotBottom is dropped,
        // though its tick stays.
        if (bands_.plotFrameTop <= ty - layout_.labelHeight && ty <= bands_.plotBottom)
            dc.DrawText(labelFont_, At(tx, ty), label.GetText().c_str(), -1);
    }
}

void XiBgObjectImp::DrawValues(XiDrawContext& dc) {
    if (!Needs(dc, bands_.plotFrameTop, bands_.plotLeft, bands_.plotBottom, bands_.right) || !data_.IsSet())
        return;
    (void)dc.SetFont(labelFont_);
    const int32_t n = PointsPerSeries();
    for (int32_t s = 0; s < seriesCount_; ++s) {
        for (int32_t i = 0; i < visibleCount_; ++i) {
            // Points lie series after series, n to a series, so s * n finds the series and
            // firstVisible_ + i the category within it.
            const XiHandle<XiBgDataPointImp> point = data_->PointAt(s * n + firstVisible_ + i);
            if (point->IsNullRef() || !point->GetShowValue())
                continue;
            XiString label, series;
            double v = 0.0;
            point->GetLabelValue(label, v, series);
            int32_t y = ValueY(v);
            // ValueY gives -1 while the value axis is collapsed, so there is no row to write on.
            if (y == -1)
                continue;
            // A positive value's text is moved down half a row to sit across its point; for zero
            // and below the baseline stays on the value's row.
            if (v > 0)
                y += layout_.labelHeight / 2;
            // Keeps the text under the top of the plot. With plotFrameTop 50 and label height 14,
            // a baseline of 62 would start the text at 48, so it moves to 64. The test against
            // plotBottom comes after this shift and so sees the final row.
            if (y - layout_.labelHeight < bands_.plotFrameTop)
                y = bands_.plotFrameTop + layout_.labelHeight;
            if (y > bands_.plotBottom)
                continue;
            const XiString text = ValueText(v);
            int32_t x = CategoryX(i) + 2;
            if (x < bands_.plotLeft)
                x = bands_.plotLeft;
            // A text that would cross the right edge is left out whole, not shortened.
            if (x + Width(labelFont_, text.c_str()) > bands_.right)
                continue;
            dc.DrawText(labelFont_, At(x, y), text.c_str(), -1);
        }
    }
}

namespace {

// The dotted grid of both graph families; first is the first category with
// a vertical dotted line, every step categories.
void DrawDottedGrid(XiDrawContext& dc, const std::vector<XiHandle<XiBgYLabelImp>>& yLabels,
                    int32_t xLabelCount, int32_t first, int32_t step, int32_t plotFrameTop, int32_t plotLeft,
                    int32_t right, const std::function<int32_t(int32_t)>& categoryX) {
    // Both kinds of line advance by step, so step must be at least 1 for the loops to end. Fewer
    // than two labels give no spacing, and then nothing is drawn.
    const int32_t labels = static_cast<int32_t>(yLabels.size());
    if (labels >= 2) {
        // Pixels from one label up to the next; rows grow downwards, so this is positive on a
        // normal scale.
        const int32_t d = yLabels[0]->GetY() - yLabels[1]->GetY();
        for (int32_t c = first; c < xLabelCount; c += step) {
            const int32_t x = categoryX(c);
            int32_t y = yLabels[0]->GetY();
            for (int32_t j = 0; j < labels; ++j) {
                const int32_t yj = yLabels[static_cast<size_t>(j)]->GetY();
                for (int32_t t = 1; t <= 5; ++t) {
                    // Four dots divide the gap, and the fifth takes the next label's own row, so
                    // rounding never builds up from gap to gap. With labels at 200 and 183, d is
                    // 17 and the dots fall on 197, 194, 190, 187 and 183. Above the last label
                    // there is no next row, so d alone sets all five.
                    y = t == 5 && j + 1 < labels ? yLabels[static_cast<size_t>(j + 1)]->GetY()
                                                 : yj - static_cast<int32_t>(std::trunc(t * 0.2 * d));
                    if (y < plotFrameTop)
                        break;
                    Line(dc, x, y + 1, x, y);
                }
                if (y < plotFrameTop)
                    break;
            }
            // Carries the column on in steps of 5 pixels to the top of the plot. If the loop above
            // already passed the top, y is too small and nothing is added.
            for (y -= 5; y >= plotFrameTop && d > 0; y -= 5)
                Line(dc, x, y + 1, x, y);
        }
    }
    // Starting at step leaves out the row of label 0.
    for (int32_t c = step; c < labels; c += step) {
        const int32_t y = yLabels[static_cast<size_t>(c)]->GetY();
        for (int32_t x = plotLeft + 7; x < right; x += 7)
            Line(dc, x + 1, y, x, y);
    }
}

} // namespace

void XiBgObjectImp::DrawGrid(XiDrawContext& dc) {
    const int32_t k = GridStep(layout_.zoomLevel);
    Pen(dc, GridColor());
    // The first line is at category k, so the left edge of the plot gets none. The lambda calls
    // the virtual CategoryX, so a class with its own category positions gets its grid to match.
    DrawDottedGrid(dc, labels_.yLabels, static_cast<int32_t>(labels_.xLabels.size()), k, k,
                   bands_.plotFrameTop, bands_.plotLeft, bands_.right,
                   [this](int32_t c) { return CategoryX(c); });
    Pen(dc, AxisColor());
}

void XiBgObjectImp::DrawBarGrid(XiDrawContext& dc) {
    const int32_t k = GridStep(layout_.zoomLevel);
    Pen(dc, GridColor());
    // Starting at k - 1 picks the last category of each group of k: for k = 2 the lines stand at
    // categories 1, 3, 5, where DrawGrid has 2, 4, 6.
    DrawDottedGrid(dc, labels_.yLabels, static_cast<int32_t>(labels_.xLabels.size()), k - 1, k,
                   bands_.plotFrameTop, bands_.plotLeft, bands_.right,
                   [this](int32_t c) { return CategoryX(c); });
    Pen(dc, AxisColor());
}

void XiBgObjectImp::DrawLegend(XiDrawContext& dc) {
    // A single series needs no key. DrawLegendRow has no such limit, so a class that calls it
    // directly can show one entry.
    if (labels_.series.size() < 2)
        return;
    DrawLegendRow(dc, 4, 0);
}

void XiBgObjectImp::DrawLegendRow(XiDrawContext& dc, int32_t boxInset, int32_t nameLift) {
    const int32_t count = static_cast<int32_t>(labels_.series.size());
    if (count == 0 || !Needs(dc, bands_.legendTop, bands_.plotLeft, bands_.xAxisTitleTop, bands_.right))
        return;
    // All entries get an equal share: with plotLeft 100, right 500 and three series, 396 / 3 = 132
    // pixels. At 12 or less there is no room beyond the smallest box, and the legend is left out.
    const int32_t entry = (bands_.right - bands_.plotLeft - 4) / count;
    if (entry <= 12)
        return;
    (void)dc.SetFont(legendFont_);
    const int32_t baseline = bands_.xAxisTitleTop - Descent(legendFont_) - 3 - nameLift;
    int32_t widest = 0;
    for (const auto& s : labels_.series)
        widest = std::max(widest, Width(legendFont_, s->GetName().c_str()));
    int32_t box = 12;
    // The widest name sets one box width for all entries, so they line up. For an entry of 132 and
    // a widest name of 72, 60 pixels remain and a fifth is kept as spacing, giving 48. When the
    // names leave less than 12 pixels the box stays at 12.
    if (widest <= entry - 12) {
        box = entry - widest;
        box -= static_cast<int32_t>(std::trunc(box * 0.2));
    }
    int32_t x = bands_.plotLeft + 2;
    for (int32_t i = 0; i < count; ++i) {
        // Colours repeat when there are more series than colours: with four colours, series 5
        // takes colour 1. The count of colours must not be zero.
        FillBox(dc, Box(bands_.legendTop + 4, x + 4, bands_.xAxisTitleTop - boxInset, x - 2 + box),
                SeriesColor(i % SeriesColorCount()));
        dc.DrawText(legendFont_, At(x + 2 + box, baseline),
                    labels_.series[static_cast<size_t>(i)]->GetName().c_str(), -1);
        x += entry;
    }
    Pen(dc, AxisColor());
}

// The axis title pieces are not virtual, so a class that wants the horizontal pair has to override
// this method.
void XiBgObjectImp::DrawTitles(XiDrawContext& dc) {
    DrawTitle(dc);
    DrawSubtitle(dc);
    DrawLogo(dc);
    DrawXAxisTitle(dc);
    DrawYAxisTitle(dc);
    DrawLegend(dc);
    DrawFootnote(dc);
    DrawZoomLabel(dc);
}

void XiBgObjectImp::DrawTitle(XiDrawContext& dc) {
    if (!Needs(dc, bands_.top, bands_.left, bands_.titleBottom, bands_.right) || titleLines_ < 1)
        return;
    (void)dc.SetFont(titleFont_);
    // Centred over the whole frame, not over the plot alone.
    const int32_t x =
        bands_.left + (bands_.right - bands_.left - Width(titleFont_, titles_.title.c_str())) / 2;
    dc.DrawText(titleFont_, At(x, bands_.titleBottom - Descent(titleFont_) - 1), titles_.title.c_str(), -1);
}

void XiBgObjectImp::DrawSubtitle(XiDrawContext& dc) {
    if (titleLines_ != 2 || !Needs(dc, bands_.titleBottom, bands_.left, bands_.plotFrameTop, bands_.right))
        return;
    (void)dc.SetFont(subtitleFont_);
    const int32_t x =
        bands_.left + (bands_.right - bands_.left - Width(subtitleFont_, titles_.subtitle.c_str())) / 2;
    dc.DrawText(subtitleFont_, At(x, bands_.plotFrameTop - Descent(subtitleFont_) - 1),
                titles_.subtitle.c_str(), -1);
}

void XiBgObjectImp::DrawLogo(XiDrawContext& dc) {
    if (titles_.logoName.IsEmpty())
        return;
    // Loaded on every paint so that a new file under the same name shows.
    XiBitmapImp bitmap(titles_.logoName, control_ ? control_->GetBitmapDirectory() : XiString(),
                       XiBitmapImp::kXiPlaceStretch);
    bitmap.Load();
    int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
    // Printed logos are enlarged unevenly: a bitmap of 40 by 20 is drawn 80 by 60, still anchored
    // at the top right corner.
    if (layout_.printing) {
        w *= 2;
        h *= 3;
    }
    // Also covers a load that left the bitmap without a size.
    if (w <= 0 || h <= 0)
        return;
    dc.DrawBitmap(bitmap, Box(bands_.top + 4, bands_.right - w - 4, bands_.top + h + 4, bands_.right - 4));
}

void XiBgObjectImp::DrawXAxisTitle(XiDrawContext& dc) {
    DrawBottomTitle(dc, titles_.xAxisTitle);
}

void XiBgObjectImp::DrawYAxisTitle(XiDrawContext& dc) {
    DrawSideTitle(dc, titles_.yAxisTitle);
}

// The name goes by the place on the screen, the text by its role: lying graphs have their values
// along the bottom, so the y axis title belongs here and the x axis title at the side.
void XiBgObjectImp::DrawXAxisTitleHorizontal(XiDrawContext& dc) {
    DrawBottomTitle(dc, titles_.yAxisTitle);
}

void XiBgObjectImp::DrawYAxisTitleHorizontal(XiDrawContext& dc) {
    DrawSideTitle(dc, titles_.xAxisTitle);
}

void XiBgObjectImp::DrawBottomTitle(XiDrawContext& dc, const XiString& text) {
    if (text.IsEmpty() || !Needs(dc, bands_.xAxisTitleTop, bands_.plotLeft, bands_.bottom, bands_.right))
        return;
    Pen(dc, AxisColor());
    dc.SetForeColor(TextColor());
    (void)dc.SetFont(axisTitleFont_);
    // The free width, split evenly: with plotLeft 100, right 500 and a text of 150, a is 250 and
    // the text starts at 225. Without free width it starts at plotLeft and the clip cuts its end.
    const int32_t a = bands_.right - bands_.plotLeft - Width(axisTitleFont_, text.c_str());
    const int32_t x = a >= 1 ? bands_.plotLeft + static_cast<int32_t>(std::trunc(a / 2.0)) : bands_.plotLeft;
    dc.SetClipRect(Box(bands_.xAxisTitleTop, bands_.plotLeft, bands_.bottom, bands_.right));
    dc.DrawText(axisTitleFont_, At(x, bands_.bottom - Descent(axisTitleFont_) - 1), text.c_str(), -1);
    // The clip goes back to the graph rectangle, not to whatever was set before the call.
    dc.SetClipRect(layout_.graphRect);
}

void XiBgObjectImp::DrawSideTitle(XiDrawContext& dc, const XiString& text) {
    if (text.IsEmpty() || !Needs(dc, bands_.plotFrameTop, bands_.left, bands_.plotBottom, bands_.yLabelLeft))
        return;
    Pen(dc, AxisColor());
    dc.SetForeColor(TextColor());
    (void)dc.SetFont(axisTitleFont_);
    int32_t leading = 0, ascent = 0, descent = 0;
    FontMetrics(axisTitleFont_, leading, ascent, descent);
    // Here the free length is measured along the plot height, and the text starts at the lower
    // end. With the plot from 50 to 350 and a text of 100, y0 is 250 and the text reaches up to
    // about 150; one that is too long starts at plotBottom and loses its end.
    const int32_t a = bands_.plotBottom - bands_.plotFrameTop - Width(axisTitleFont_, text.c_str());
    const int32_t y0 =
        a >= 1 ? bands_.plotBottom - static_cast<int32_t>(std::trunc(a / 2.0)) : bands_.plotBottom;
    dc.SetClipRect(Box(bands_.plotFrameTop, bands_.left + 5, bands_.plotBottom, bands_.yLabelLeft));
    dc.DrawTextRotated(axisTitleFont_, At(bands_.left + 5, y0 + leading + ascent), 270, text.c_str(), -1);
    dc.SetClipRect(layout_.graphRect);
}

void XiBgObjectImp::DrawFootnote(XiDrawContext& dc) {
    if (!switches_.showFootnote || titles_.footnote.IsEmpty() ||
        !Needs(dc, bands_.plotBottom, bands_.left, bands_.xAxisTitleTop, bands_.plotLeft))
        return;
    (void)dc.SetFont(labelFont_);
    int32_t y = bands_.xLabelsTop + layout_.labelHeight - Descent(labelFont_);
    // When not even the first row ends above the axis title band, nothing is drawn.
    if (y > bands_.xAxisTitleTop)
        return;
    const char* text = titles_.footnote.c_str();
    const int32_t length = titles_.footnote.GetLength();
    const int32_t cell = bands_.plotLeft - bands_.left;
    const int32_t whole = Width(labelFont_, text);
    if (whole <= cell) {
        dc.DrawText(labelFont_, At(bands_.left + (cell - whole) / 2, y), text, -1);
        return;
    }
    // Wrapped at any character: the longest piece that fits, at least one.
    for (int32_t s = 0; s < length && y <= bands_.xAxisTitleTop; y += layout_.labelHeight) {
        // Tries the whole rest and gives up one character at a time until it fits. Ten characters
        // of 6 pixels in a cell of 40 split into six and four. Stopping at e == s keeps one
        // character even in a narrower cell, so s always moves on; rows below the band are
        // dropped.
        int32_t e = length - 1;
        while (e > s && Width(labelFont_, text + s, e - s + 1) > cell)
            --e;
        // The piece is not terminated at its end, so its length is passed along.
        dc.DrawText(labelFont_, At(bands_.left + 1, y), text + s, e - s + 1);
        s = e + 1;
    }
}

void XiBgObjectImp::DrawZoomLabel(XiDrawContext& dc) {
    if (!Needs(dc, bands_.xAxisTitleTop, bands_.left, bands_.bottom, bands_.plotLeft))
        return;
    static const char* const kZoomTexts[5] = {"25%", "50%", "100%", "200%", "400%"};
    (void)dc.SetFont(labelFont_);
    const int32_t y = bands_.xAxisTitleTop + layout_.labelHeight + 4;
    if (y > bands_.bottom)
        return;
    // A level outside 0 to 4 is shown as 100%, which keeps the index within the table.
    const char* text = kZoomTexts[layout_.zoomLevel >= 0 && layout_.zoomLevel < 5 ? layout_.zoomLevel : 2];
    int32_t x = bands_.left + (bands_.plotLeft - bands_.left) / 2 - Width(labelFont_, text) / 2;
    // A text wider than its cell starts just inside the frame instead of crossing it.
    if (x < bands_.left + 1)
        x = bands_.left + 1;
    dc.DrawText(labelFont_, At(x, y), text, -1);
}
