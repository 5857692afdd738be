/*
 * Draws an inch scale with one marker at the right edge of each detail-line column, and turns
 * mouse input on those markers into new column widths and alignments. Report positions are in
 * hundredths of an inch; PixelOf maps them onto the ruler's rectangle and DragWidth maps the
 * pointer back. A plain press on a marker starts a drag, moves shift an inverted marker, and the
 * release stores the width, refits the columns to the right and rebuilds the row. Any other press
 * on a marker steps its alignment at once. The drag state is shared by the three mouse handlers,
 * so it must be set in that order.
 */
#include "report/editor/ruler.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "core/draw_tools.h"
#include "report/doc/detail_line.h"
#include "report/doc/report.h"
#include "report/editor/detail_row.h"
#include "report/editor/editor_window.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

constexpr uint32_t kColorBaseLine = 0x808080;
constexpr uint32_t kColorDefault = 0x80000000;
constexpr uint32_t kColorWhite = 0xFFFFFF;
constexpr int32_t kSystemHighlight = 3;
constexpr int32_t kSystemShadow = 4;
// The marker's box around its pixel column, and the painted strip's room
// right of the ruler for the last marker.
constexpr int32_t kMarkerLeft = 4;
// The clip box, the hit test and the repaint strip all use these margins, so a change to them also
// moves where a marker can be grabbed.
constexpr int32_t kMarkerRight = 6;
constexpr int32_t kTickHeight = 6;
constexpr int32_t kHalfInch = 50;
constexpr int32_t kInch = 100;

enum : uint32_t { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2, kAlignWrap = 3 };

// Takes the horizontal value first, whereas XiPoint is filled vertical first; swapping them would
// compile unnoticed.
XiPoint At(int32_t h, int32_t v) {
    return XiPoint{v, h};
}

XiDrawPen Pen(uint32_t color) {
    XiDrawPen pen;
    return pen.Set(XiColor(color), kXiPenSolid, 1);
}

// Left becomes centre, centre right, right word-wrapped, word-wrapped left.
uint32_t NextAlignment(uint32_t alignment) {
    switch (alignment) {
    case kAlignLeft:
        return kAlignCentre;
    case kAlignCentre:
        return kAlignRight;
    case kAlignRight:
        return kAlignWrap;
    default:
        return kAlignLeft;
    }
}

} // namespace

// The row must not be null, and its detail line is kept by address, so both have to outlive the
// ruler's use of them. The width text may be null; the mouse handlers test it before writing.
XiRwRulerImp::XiRwRulerImp(int32_t id, const XiRect& rect, XiRwEditorLineDetailImp* row,
                           XiControlImp* widthText)
    : XiSelfDrawnImp(id, rect), detailLine_(&row->GetDetailLine()), editorRow_(row), rulerRect_(rect),
      widthText_(widthText) {
    XiFontGetDefault(font_);
}

// All pixel arithmetic reads this copy of the rectangle, so it has to change together with the
// base's, and before it in case the base repaints.
void XiRwRulerImp::SetRect(const XiRect& rect, bool redraw) {
    rulerRect_ = rect;
    XiSelfDrawnImp::SetRect(rect, redraw);
}

int32_t XiRwRulerImp::ReportWidth() const {
    XiRwReportImp* report = detailLine_->GetReport();
    return report ? report->GetWidth() : 0;
}

// Guards the two divisions: PixelOf divides by the report width, DragWidth by the ruler's pixel
// width.
bool XiRwRulerImp::HasScale() const {
    return ReportWidth() > 0 && rulerRect_.right > rulerRect_.left;
}

int32_t XiRwRulerImp::PixelOf(int32_t x) const {
    const int32_t W = ReportWidth();
    if (W <= 0)
        return rulerRect_.left;
    // Multiplying first keeps the precision: on a ruler from 0 to 600 over a width of 800, x = 250
    // gives 150000 / 800 = 187.
    return rulerRect_.left + x * (rulerRect_.right - rulerRect_.left) / W;
}

int32_t XiRwRulerImp::HitColumn(const XiPoint& point) const {
    if (!HasScale())
        return -1;
    int32_t x = 0;
    for (int32_t i = 0; i < detailLine_->GetColumnCount(); ++i) {
        x += detailLine_->GetColumnWidth(i);
        const int32_t px = PixelOf(x);
        // The box is inclusive on all sides. Where markers overlap, as with very narrow columns,
        // the leftmost column wins.
        if (point.vertical >= rulerRect_.top && point.vertical <= rulerRect_.bottom &&
            point.horizontal >= px - kMarkerLeft && point.horizontal <= px + kMarkerRight)
            return i;
    }
    return -1;
}

int32_t XiRwRulerImp::DragWidth(const XiPoint& point) const {
    const int32_t W = ReportWidth();
    const int32_t pixels = rulerRect_.right - rulerRect_.left;
    // A scale: a ruler of some width over a detail line, dragging one of its columns.
    assert(pixels > 0 && detailLine_ && dragColumn_ >= 0 && dragColumn_ < detailLine_->GetColumnCount());
    // The pointer may leave the ruler during a drag; it then counts as being at the nearer end.
    const int32_t pos = std::clamp((point.horizontal - rulerRect_.left) * W / pixels, 0, W);
    const int32_t start = detailLine_->TotalWidth(0, dragColumn_);
    int32_t w = std::max(pos - start, kStep);
    // Every column to the right keeps a tenth of an inch; when they do not
    // fit, the column still keeps its own tenth rather than going negative.
    const int32_t n = detailLine_->GetColumnCount();
    const int32_t limit = std::max(W - (n - dragColumn_ - 1) * kStep - start, kStep);
    w = std::min(w, limit);
    // Rounds down to a whole step; as w is at least kStep here, the result never reaches zero.
    // With kStep 10, a width of 800 and the second of three columns starting at 200, a pointer at
    // 457 gives 257, stored as 250; one at 795 gives 595, limited to 590.
    return w / kStep * kStep;
}

void XiRwRulerImp::Invalidate(const XiRect& rect) {
    XiRwReportEditorWindowImp* window = editorRow_->GetWindow();
    if (window && window->GetNativeWindow())
        window->InvalidateRect(&rect);
}

void XiRwRulerImp::ReadMetrics() {
    // A leading of -1 means the metrics are still unread, so the font is measured only once.
    if (leading_ != -1 || font_.IsEmpty())
        return;
    XiDrawContext dc(editorRow_->GetWindow());
    (void)dc.SetFont(font_);
    font_->GetMetrics(&leading_, &ascent_, &descent_);
}

void XiRwRulerImp::DrawMarker(XiDrawContext& dc, uint32_t alignment, int32_t px, int32_t top,
                              int32_t bottom) {
    dc.SetClipRect(XiRwRect(top, px - kMarkerLeft, bottom, px + kMarkerRight));
    const int32_t mid = (top + bottom) / 2;
    switch (alignment) {
    case kAlignLeft:
        // The last point repeats the second, so the outline runs back along the upright instead of
        // closing from its foot to the tip.
        dc.DrawPolygon({At(px - 3, mid), At(px + 1, top + 2), At(px + 1, bottom - 2), At(px + 1, top + 2)});
        break;
    case kAlignRight:
        dc.DrawPolygon({At(px + 5, mid), At(px + 1, top + 2), At(px + 1, bottom - 2), At(px + 1, top + 2)});
        break;
    case kAlignCentre:
        dc.DrawPolygon(
            {At(px - 3, bottom - 2), At(px + 1, top + 2), At(px + 5, bottom - 2), At(px + 1, top + 2)});
        break;
    default: {
        // Four lines at fifths of the height, level on the left and uneven on the right: a height
        // of 20 puts them 4, 8, 12 and 16 below the top.
        const int32_t q = (bottom - top) / 5;
        const int32_t starts[] = {px + 5, px + 2, px + 5, px};
        for (int32_t i = 0; i < 4; ++i)
            dc.DrawLine(At(starts[i], top + q * (i + 1)), At(px - 3, top + q * (i + 1)), 0);
        break;
    }
    }
}

void XiRwRulerImp::DrawScale(XiDrawContext& dc) {
    const int32_t W = ReportWidth();
    const XiRect& r = rulerRect_;
    dc.SetPen(Pen(kColorBaseLine));
    dc.DrawLine(At(r.right + kMarkerRight, r.top), At(r.left, r.top), 0);
    const uint32_t light = XinColorSystemGet(kSystemHighlight);
    const uint32_t dark = XinColorSystemGet(kSystemShadow);
    for (int32_t x = 0; x <= W; x += kHalfInch) {
        const int32_t px = PixelOf(x);
        dc.SetPen(Pen(light));
        dc.DrawLine(At(px, r.top), At(px, r.top + kTickHeight), 0);
        dc.SetPen(Pen(dark));
        dc.DrawLine(At(px + 1, r.top), At(px + 1, r.top + kTickHeight), 0);
    }
    for (int32_t x = 0; x <= W; x += kInch) {
        XiString label;
        label.Format("%d", x / kInch);
        const int32_t w = font_->TextWidth(label.c_str(), -1);
        const int32_t px = PixelOf(x);
        // A label that would pass the ruler's right end goes left of its tick: with the end at
        // 600, a tick at 590 and a text 12 wide, 605 is too far, so it starts at 577.
        const int32_t h = px + 3 + w > r.right ? px - w - 1 : px + 3;
        dc.DrawText(font_, At(h, r.top + 1 + ascent_), label.c_str(), -1);
    }
}

void XiRwRulerImp::OnPaint(const XiRect& update) {
    if (!IsCreated() || !IsShownItself() || !HasScale())
        return;
    XiRwReportEditorWindowImp* window = editorRow_->GetWindow();
    if (!window || !window->GetNativeWindow())
        return;
    ReadMetrics();
    XiRect strip = rulerRect_;
    strip.right += kMarkerRight;
    const XiRect cut = strip.Intersect(update);
    if (cut.top == cut.bottom || cut.left == cut.right)
        return;
    XiDrawContext dc(window);
    dc.SetClipRect(strip);
    // The scale must come before the markers, because DrawMarker narrows the clip to its own box.
    // It also needs the ascent from ReadMetrics.
    DrawScale(dc);
    XiDrawBrush brush;
    dc.SetPen(Pen(kColorDefault));
    dc.SetBrush(brush.Set(XiColor(kColorDefault), kXiBrushSolid));
    int32_t x = 0;
    for (int32_t i = 0; i < detailLine_->GetColumnCount(); ++i) {
        x += detailLine_->GetColumnWidth(i);
        DrawMarker(dc, detailLine_->GetColumnAlignment(i), PixelOf(x), rulerRect_.top, rulerRect_.bottom);
    }
}

// Drawing the same marker twice restores the pixels, so one call shows it and a second with the
// same width erases it. Column widths and alignment must not change in between.
void XiRwRulerImp::DrawDragMarker(int32_t width) {
    XiRwReportEditorWindowImp* window = editorRow_->GetWindow();
    if (!window || !window->GetNativeWindow())
        return;
    XiDrawContext dc(window);
    XiDrawBrush brush;
    // In not-XOR mode white leaves the pixels beneath unchanged, so the marker's inside stays
    // see-through.
    dc.SetBrush(brush.Set(XiColor(kColorWhite), kXiBrushSolid));
    dc.SetPen(Pen(kColorDefault));
    dc.SetDrawMode(kXiDrawModeNotXor);
    const int32_t start = detailLine_->TotalWidth(0, dragColumn_);
    DrawMarker(dc, detailLine_->GetColumnAlignment(dragColumn_), PixelOf(start + width), rulerRect_.top,
               rulerRect_.bottom);
    dc.SetDrawMode(kXiDrawModeCopy);
}

bool XiRwRulerImp::OnMouseDown(XiMouseEvent& record) {
    if (dragging_)
        return true;
    const int32_t hit = HitColumn(record.point);
    if (hit < 0)
        return false;
    dragColumn_ = static_cast<int16_t>(hit);
    XiRwReportEditorWindowImp* window = editorRow_->GetWindow();
    if (record.button == 0 && !record.shift && !record.control) {
        if (window && window->GetNativeWindow())
            XinWindowMouseTrap(window->GetNativeWindow(), 0);
        dragging_ = true;
        // No marker is on screen yet, so the first move has nothing to erase.
        dragWidth_ = kNoWidth;
        return true;
    }
    detailLine_->SetColumnAlignment(hit, NextAlignment(detailLine_->GetColumnAlignment(hit)));
    if (XiRwReportImp* report = detailLine_->GetReport())
        report->MarkModified();
    const int32_t px = PixelOf(detailLine_->TotalWidth(0, hit + 1));
    Invalidate(XiRwRect(rulerRect_.top, px - 6, rulerRect_.bottom, px + 8));
    return true;
}

bool XiRwRulerImp::OnMouseMove(XiMouseEvent& record) {
    if (!dragging_ || !HasScale())
        return false;
    const int32_t w = DragWidth(record.point);
    // Widths move in whole steps, so small pointer moves end here without redrawing.
    if (w == dragWidth_)
        return true;
    if (dragWidth_ != kNoWidth)
        DrawDragMarker(dragWidth_);
    DrawDragMarker(w);
    XiString text;
    // Hundredths become inches with one decimal: 250 shows as 2.5, padded to five characters.
    text.Format("%5.01f", w / 100.0);
    if (widthText_)
        widthText_->SetText(text);
    dragWidth_ = static_cast<uint16_t>(w);
    return true;
}

bool XiRwRulerImp::OnMouseUp(XiMouseEvent& record) {
    if (!dragging_ || record.button != 0)
        return false;
    XinWindowMouseRelease();
    dragging_ = false;
    // Erased before the new width is stored, since the marker's place is worked out from the
    // detail line's columns.
    if (dragWidth_ != kNoWidth)
        DrawDragMarker(dragWidth_);
    if (widthText_)
        widthText_->SetText(XiString(""));
    // Without a scale the drag still ends, but the column keeps its width.
    if (!HasScale())
        return true;
    // Taken from the release point, not from the last move's width.
    const int32_t w = DragWidth(record.point);
    detailLine_->SetColumnWidth(dragColumn_, static_cast<uint16_t>(w));
    detailLine_->FitColumnsFrom(dragColumn_ + 1, detailLine_->GetColumnCount());
    // The row's fields follow the new widths; the row holds this ruler, so
    // it stays alive across the rebuild.
    const XiHandle<XiRwRulerImp> keep(this);
    editorRow_->Rebuild();
    // The whole strip is repainted, as the markers right of the dragged one may have moved too.
    XiRect strip = rulerRect_;
    strip.right += kMarkerRight;
    Invalidate(strip);
    if (XiRwReportImp* report = detailLine_->GetReport())
        report->MarkModified();
    return true;
}
