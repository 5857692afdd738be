#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/base/font.h"
#include "xi/controls/self_drawn.h"

class XiControlImp;
class XiDrawContext;
class XiRwEditorLineDetailImp;
class XiRwReportDetailImp;

// The ruler over a Detail row's columns: an inch scale of the report width
// with a marker at each column's right edge whose shape shows the column's
// alignment. Dragging a marker with the left button sets the column's width
// in tenths of an inch while the row's position text shows it; another
// button, or a click with Shift or Control, steps the alignment.
//
// Widths are hundredths of an inch; x maps to left + x * pixels / W. A
// report of width 0 or a ruler of no pixels has no scale: the ruler then
// draws nothing and takes no click.
//
// States: idle; dragging from a left press on a marker to the left release
// (mouse captured, presses swallowed). Nothing is committed while dragging.
// The ruler points to its row, the row's line and the position text without
// counting them: the row owns the ruler. GUI thread only.
class XiRwRulerImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiRwRulerImp, XiSelfDrawnImp)

public:
    static constexpr uint16_t kNoWidth = 0xFFFF;
    // The narrowest a column is dragged to, and the snap of a drag.
    static constexpr int32_t kStep = 10;

    XiRwRulerImp(int32_t id, const XiRect& rect, XiRwEditorLineDetailImp* row, XiControlImp* widthText);

    void GetRect(XiRect& out) const override { out = rulerRect_; }
    void SetRect(const XiRect& rect, bool redraw) override;
    bool IsSelfDrawn() const override { return true; }
    void OnPaint(const XiRect& update) override;
    bool OnMouseDown(XiMouseEvent& record) override;
    bool OnMouseDoubleClick(XiMouseEvent& record) override { return OnMouseDown(record); }
    bool OnMouseMove(XiMouseEvent& record) override;
    bool OnMouseUp(XiMouseEvent& record) override;

    bool IsDragging() const noexcept { return dragging_; }
    int32_t GetDragColumn() const noexcept { return dragColumn_; }
    // The width a release at the point would set; REQUIRES a scale.
    int32_t DragWidth(const XiPoint& point) const;
    // The pixel column of x hundredths of an inch.
    int32_t PixelOf(int32_t x) const;
    // The column whose marker holds the point, -1 when none.
    int32_t HitColumn(const XiPoint& point) const;

private:
    bool HasScale() const;
    int32_t ReportWidth() const;
    void DrawScale(XiDrawContext& dc);
    // A marker of the alignment at the pixel column between top and bottom.
    static void DrawMarker(XiDrawContext& dc, uint32_t alignment, int32_t px, int32_t top, int32_t bottom);
    // The not-xor marker of the drag column at start + width.
    void DrawDragMarker(int32_t width);
    void Invalidate(const XiRect& rect);
    void ReadMetrics();

    XiRwReportDetailImp* detailLine_;                 // not counted
    XiRwEditorLineDetailImp* editorRow_;              // not counted; owns the ruler
    int32_t leading_ = -1, ascent_ = 0, descent_ = 0; // leading -1: not read yet
    bool dragging_ = false;
    int16_t dragColumn_ = 0;
    uint16_t dragWidth_ = kNoWidth; // the width shown by the drag marker
    XiFontHandle font_;
    XiRect rulerRect_{};
    XiControlImp* widthText_; // not counted; a control of the row
};
