/*
 * Makes, measures and paints the cells of the list's rows, and paints the column headings. A row
 * asks the columns for its cells once, then takes its height from the tallest of them. Measuring a
 * cell also loads its text and stores the ascent and line height that single-line painting uses to
 * place the baseline, so a cell must be measured before it is painted. Fonts and colours a cell
 * leaves unset come from the list.
 */
#include "xi/controls/lists/list_v2_rows.h"

#include <algorithm>
#include <cassert>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/line_edit.h"
#include "xi/classes/window.h"
#include "xi/controls/lists/list_v2.h"

namespace {

// The clip narrowed to rect within the clip in force.
void NarrowClip(XiDrawContext& context, const XiRect& clip, const XiRect& rect) {
    // A null clip counts as no limit, so rect alone applies. Callers save the old clip first and
    // restore it afterwards.
    context.SetClipRect(clip.IsNull() ? rect : clip.Intersect(rect));
}

// Zero means "not set", so a cell cannot choose the colour value 0 as its own; 0x80000000 is
// non-zero and does win over the fallback.
XiColor Own(XiColor own, XiColor fallback) {
    return own != 0u ? own : fallback;
}

} // namespace

void XiListFillRect(XiDrawContext& context, const XiRect& rect, XiColor colour) {
    // The hollow pen keeps an outline off the fill. Pen and brush stay changed in the context
    // after the call.
    context.SetPen(XiDrawPen{}.Set(XiColor(0x80000000u), kXiPenHollow, 0));
    context.SetBrush(XiDrawBrush{}.Set(colour, kXiBrushSolid));
    context.Draw3DRect(rect, XiDrawContext::kXiFramePlain, XiColor(0u));
}

void XiRowV2Imp::CreateCells(const XiHandleArray& columns) {
    assert(cells_.GetCount() == 0 && "a row's cells are made once");
    for (int32_t i = 0; i < columns.GetCount(); ++i) {
        XiHandle<XiCellV2Imp> cell;
        columns.AtAs<XiCellSourceImp>(i)->MakeCell(cell, this);
        // A column that yields no cell is skipped and later cells move up, so cell and column
        // indices agree only while each column yields one.
        if (cell.IsSet())
            cells_.Append(cell);
    }
}

void XiRowV2Imp::LoadCell(int32_t index, XiCellSourceImp& column) {
    (void)column;
    if (XiCellV2Imp* cell = GetCell(index)) {
        cell->text = XiString("Dummy");
        cell->loaded = true;
    }
}

void XiRowV2Imp::Measure(const XiHandle<XiWindowImp>& window, XiListV2Imp& list, int32_t maximum) {
    (void)window;
    int32_t tallest = 0;
    for (int32_t i = 0; i < cells_.GetCount(); ++i)
        tallest = std::max(tallest, cells_.AtAs<XiCellV2Imp>(i)->Measure(list, i));
    // Cells of 17 and 70 pixels under a maximum of 60 give a row of 60; a row without cells gets
    // 0.
    height_ = std::min(tallest, maximum);
}

XiCellV2Imp* XiRowV2Imp::GetCell(int32_t index) const {
    return index >= 0 && index < cells_.GetCount() ? cells_.AtAs<XiCellV2Imp>(index) : nullptr;
}

void XiRowV2Imp::Unuse() noexcept {
    assert(useCount_ > 0 && "row use count below zero");
    if (useCount_ > 0)
        --useCount_;
}

void XiCellV2Imp::CellFont(XiListV2Imp& list, XiFontHandle& out) const {
    if (font.IsSet())
        out = font;
    else
        list.GetCellFont(out);
}

int32_t XiCellV2Imp::Measure(XiListV2Imp& list, int32_t index) {
    assert((!row_ || row_->GetCell(index) == this) && "a cell measured under another index");
    const bool multi = cellSource_.IsSet() && cellSource_->multiLine;
    // A single-line height depends on the font alone, so the metrics from the first measurement
    // are reused. The 4 pixels are the 2-pixel inset that Paint leaves above and below.
    if (lineHeight_ != 0 && !multi)
        return measuredHeight_ = lineHeight_ + 4;
    // Wrapped height depends on the text, so it has to be loaded before measuring.
    if (!loaded && row_ && cellSource_.IsSet())
        row_->LoadCell(index, *cellSource_);
    XiFontHandle f;
    CellFont(list, f);
    XiHandle<XiWindowImp> window;
    list.MeasureWindow(window);
    XiDrawContext context(window);
    context.SetFont(f);
    if (lineHeight_ == 0 && f.IsSet()) {
        int32_t descent = 0;
        f->GetMetrics(&leading_, &ascent_, &descent);
        lineHeight_ = ascent_ + descent;
    }
    if (!multi)
        return measuredHeight_ = lineHeight_ + 4;
    // The order is top, left, bottom, right: the column's width with practically unlimited height.
    // If measuring fails, one line's height stands.
    XiRect r{0, 0, 0x7FFF, cellSource_->width};
    int32_t textHeight = lineHeight_;
    if (context.MeasureTextInRect(f, r, XiDrawContext::kXiAlignWrap, 0, text.c_str(), text.GetLength()))
        textHeight = r.bottom - r.top;
    // Leading counts only between lines. With line height 13, leading 2 and 5 lines, the limit is
    // 15 * 5 - 2 = 73, so the cell is at most 77 high.
    const int32_t most = (lineHeight_ + leading_) * list.linesPerCell - leading_;
    return measuredHeight_ = std::min(textHeight, most) + 4;
}

void XiCellV2Imp::Paint(XiDrawContext& context, XiListV2Imp& list, const XiRect& rect) {
    XiFontHandle f;
    CellFont(list, f);
    XiColor fore, back;
    // Disabled is tested first, so a disabled cell keeps the heading colours even when
    // highlighted.
    if (disabled) {
        fore = list.headingTextColour;
        back = list.headingBackColour;
    } else if (highlighted && !list.noSelectionInversion) {
        // The own colours change roles, as the selected colours do.
        fore = Own(backColour, list.selectedTextColour);
        back = Own(textColour, list.selectedBackColour);
    } else {
        fore = Own(textColour, list.textColour);
        back = Own(backColour, list.backColour);
    }
    context.SetForeColor(fore);
    context.SetBackColor(back);
    const XiRect inner = rect.Inflate(-2);
    // The fill stays inside the cell by itself; only the text needs a clip.
    XiListFillRect(context, rect, back);
    if (cellSource_.IsSet() && cellSource_->multiLine) {
        context.DrawTextInRect(f, inner, XiDrawContext::kXiAlignWrap, 0, text.c_str(), text.GetLength());
    } else {
        const XiRect clip = context.GetClipRect();
        int32_t baseline = inner.top + ascent_;
        const int32_t alignment = cellSource_.IsSet() ? cellSource_->valueAlignment : 0;
        // For inner top 10, bottom 40, line height 16 and ascent 12, the baseline is 22 by
        // default, 36 for alignment 1 and 10 + 7 + 12 = 29 for alignment 2. The max keeps a line
        // taller than the cell at the top.
        if (alignment == 1)
            baseline = inner.bottom - (lineHeight_ - ascent_);
        else if (alignment == 2)
            baseline = inner.top + std::max(0, inner.bottom - inner.top - lineHeight_) / 2 + ascent_;
        NarrowClip(context, clip, inner);
        context.DrawText(f, XiPoint{baseline, inner.left}, text.c_str(), -1);
        context.SetClipRect(clip);
    }
}

// The editor starts with the cell's text and its normal colours, even if the cell is highlighted
// or disabled. Nothing here copies edited text back.
void XiCellV2Imp::CreateEditor(XiHandle<XiLineEditImp>& out, XiListV2Imp& list, const XiRect& rect) {
    XiFontHandle f;
    CellFont(list, f);
    XiHandle<XiWindowImp> window;
    list.MeasureWindow(window);
    out = XiMake<XiLineEditImp>(window, rect, f);
    out->SetText(text);
    out->SetTextColor(Own(textColour, list.textColour));
    out->SetBackColor(Own(backColour, list.backColour));
}

void XiCellSourceImp::MakeCell(XiHandle<XiCellV2Imp>& out, XiRowV2Imp* row) {
    // The cell reads width, wrapping and alignment through this handle, so later changes to the
    // column reach existing cells.
    out = XiMake<XiCellV2Imp>(row, XiHandle<XiCellSourceImp>(this));
}

void XiCellSourceImp::PaintHeading(XiDrawContext& context, XiListV2Imp& list, const XiRect& rect) {
    XiFontHandle f = headingFont;
    if (f.IsEmpty())
        list.GetCellFont(f);
    const XiColor fore = plainHeading ? list.textColour : list.headingTextColour;
    const XiColor back = plainHeading ? list.backColour : list.headingBackColour;
    context.SetForeColor(fore);
    context.SetBackColor(back);
    const XiRect clip = context.GetClipRect();
    // Unlike in a cell, the clip is set before the fill and covers both fill and title.
    NarrowClip(context, clip, rect);
    XiListFillRect(context, rect, back);
    context.DrawTextInRect(f, rect,
                           centredHeading ? XiDrawContext::kXiAlignCentre : XiDrawContext::kXiAlignLeft, 1,
                           title.c_str(), title.GetLength());
    context.SetClipRect(clip);
}
