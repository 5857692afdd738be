#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"

class XiDrawContext;
class XiLineEditImp;
class XiListV2Imp;
class XiRowV2Imp;

// One rectangular part of a self-drawn list: a window onto its shown
// columns and, for the row viewport, onto its rows. Every column takes its
// width plus a 1-pixel grid line, every row its height plus one. Both kinds
// scroll by whole columns with the same rules, so a list that hands every
// horizontal step to each of its viewports keeps them aligned. The base
// answers every query with "none" and every step with success.
class XiListViewportImp : public XiImp {
    XI_TYPE_OWN(XiListViewportImp)

public:
    // Directions of MoveFocusCell.
    enum Direction : int32_t {
        kNextCell = 0,
        kPreviousCell = 1,
        kLeftInRow = 2,
        kRightInRow = 3,
        kRowUp = 4,
        kRowDown = 5,
    };

    explicit XiListViewportImp(const XiRect& rect) : rect_(rect) {}
    ~XiListViewportImp() override = default;

    const XiRect& GetRect() const noexcept { return rect_; }

    virtual void GetFirstRow(XiHandle<XiRowV2Imp>& out, XiListV2Imp& list) {
        (void)list;
        out.Reset();
    }
    virtual void GetLastRow(XiHandle<XiRowV2Imp>& out, XiListV2Imp& list) {
        (void)list;
        out.Reset();
    }
    virtual int32_t GetFirstColumn(XiListV2Imp& list) {
        (void)list;
        return -1;
    }
    virtual int32_t GetLastColumn(XiListV2Imp& list) {
        (void)list;
        return -1;
    }
    virtual void GetEditor(XiHandle<XiLineEditImp>& out) { out.Reset(); }
    virtual void Paint(XiDrawContext& context, XiListV2Imp& list, const XiRect& controlRect) = 0;
    virtual void LayoutRows(XiListV2Imp& list, int32_t first, int32_t last, int32_t mode) {
        (void)list, (void)first, (void)last, (void)mode;
    }
    virtual bool Home(XiListV2Imp& list) { return (void)list, true; }
    virtual bool PageUp(XiListV2Imp& list) { return (void)list, true; }
    virtual bool PageDown(XiListV2Imp& list) { return (void)list, true; }
    virtual bool ScrollToPosition(XiListV2Imp& list, int32_t position) {
        return (void)list, (void)position, true;
    }
    // The pixels the rows moved (positive: up).
    virtual int32_t ScrollRows(XiListV2Imp& list, int32_t delta) { return (void)list, (void)delta, 0; }
    // A cached row at index went or came: the kept indices follow it.
    virtual void RowRemoved(int32_t index) { (void)index; }
    virtual void RowInserted(int32_t index) { (void)index; }
    virtual void LayoutColumns(XiListV2Imp& list, int32_t first, int32_t last, int32_t mode) {
        (void)list, (void)first, (void)last, (void)mode;
    }
    virtual bool HomeColumn(XiListV2Imp& list) { return (void)list, true; }
    virtual bool PageLeft(XiListV2Imp& list) { return (void)list, true; }
    virtual bool PageRight(XiListV2Imp& list) { return (void)list, true; }
    virtual bool ScrollToColumn(XiListV2Imp& list, int32_t column) { return (void)list, (void)column, true; }
    virtual bool ScrollColumns(XiListV2Imp& list, int32_t delta) { return (void)list, (void)delta, true; }
    virtual bool MoveFocusCell(XiListV2Imp& list, int32_t direction) {
        return (void)list, (void)direction, false;
    }
    virtual void BeginEdit(XiListV2Imp& list) { (void)list; }
    virtual void EndEdit(XiListV2Imp& list) { (void)list; }

protected:
    XiRect rect_; // window coordinates, set once by the list
};

// The columns' window that both viewport kinds share: the first shown
// column, whether the last is cut off, and the free area right of it.
struct XiViewportColumns {
    int32_t firstColumn = 0;
    bool lastColumnPartial = false;
    XiRect rightArea{};

    // Lays out from first (mode 0 fills leftward first with whole columns,
    // mode 1 and 2 grow rightward, 2 never leftward) in rect's width.
    void Layout(XiListV2Imp& list, const XiRect& rect, int32_t first, int32_t last, int32_t mode);
    // The last fully shown column (the last one when all fit).
    int32_t LastColumn(XiListV2Imp& list, const XiRect& rect) const;
    bool PageLeft(XiListV2Imp& list, const XiRect& rect);
    bool PageRight(XiListV2Imp& list, const XiRect& rect);
    void ScrollColumns(XiListV2Imp& list, const XiRect& rect, int32_t delta);
};

// A viewport onto the shown columns: both kinds scroll their columns by
// these same rules.
class XiListColumnViewportImp : public XiListViewportImp {
    XI_TYPE_KIND(XiListColumnViewportImp, XiListViewportImp)

public:
    explicit XiListColumnViewportImp(const XiRect& rect) : XiListViewportImp(rect) {}
    ~XiListColumnViewportImp() override = default;

    int32_t GetFirstColumn(XiListV2Imp& list) override;
    int32_t GetLastColumn(XiListV2Imp& list) override;
    void LayoutColumns(XiListV2Imp& list, int32_t first, int32_t last, int32_t mode) override;
    bool HomeColumn(XiListV2Imp& list) override;
    bool PageLeft(XiListV2Imp& list) override;
    bool PageRight(XiListV2Imp& list) override;
    bool ScrollToColumn(XiListV2Imp& list, int32_t column) override;
    bool ScrollColumns(XiListV2Imp& list, int32_t delta) override;

    const XiViewportColumns& Columns() const noexcept { return columns_; }

protected:
    XiViewportColumns columns_;
};

// The strip of column titles above the rows.
class XiListHeadingViewportImp : public XiListColumnViewportImp {
    XI_TYPE_KIND(XiListHeadingViewportImp, XiListColumnViewportImp)

public:
    explicit XiListHeadingViewportImp(const XiRect& rect) : XiListColumnViewportImp(rect) {}
    ~XiListHeadingViewportImp() override = default;

    void Paint(XiDrawContext& context, XiListV2Imp& list, const XiRect& controlRect) override;
};

// The rows area: which cached rows it shows (indices into the list's row
// cache), the focus cell and the in-place editor over it. It raises the use
// count of the rows it shows, so that the list can drop every other row
// after each step.
class XiListRowViewportImp : public XiListColumnViewportImp {
    XI_TYPE_KIND(XiListRowViewportImp, XiListColumnViewportImp)

public:
    explicit XiListRowViewportImp(const XiRect& rect) : XiListColumnViewportImp(rect) {}
    ~XiListRowViewportImp() override = default;

    void GetFirstRow(XiHandle<XiRowV2Imp>& out, XiListV2Imp& list) override;
    void GetLastRow(XiHandle<XiRowV2Imp>& out, XiListV2Imp& list) override;
    void GetEditor(XiHandle<XiLineEditImp>& out) override;
    void Paint(XiDrawContext& context, XiListV2Imp& list, const XiRect& controlRect) override;
    // Mode 2 shows rows from first downward; mode 1 keeps first and fills
    // upward only when the source ends; mode 0 keeps the given rows and
    // fills the page upward with whole rows first.
    void LayoutRows(XiListV2Imp& list, int32_t first, int32_t last, int32_t mode) override;
    bool Home(XiListV2Imp& list) override;
    bool PageUp(XiListV2Imp& list) override;
    bool PageDown(XiListV2Imp& list) override;
    bool ScrollToPosition(XiListV2Imp& list, int32_t position) override;
    int32_t ScrollRows(XiListV2Imp& list, int32_t delta) override;
    void RowRemoved(int32_t index) override;
    void RowInserted(int32_t index) override;
    bool MoveFocusCell(XiListV2Imp& list, int32_t direction) override;
    // Makes the editor over a cached focus cell and activates it.
    void BeginEdit(XiListV2Imp& list) override;
    // Deactivates and drops the editor; the text is not written back.
    void EndEdit(XiListV2Imp& list) override;

    // Raise or lower the use count of every shown row.
    void MarkShownRows(XiListV2Imp& list);
    void UnmarkShownRows(XiListV2Imp& list);
    void UpdateRightArea(XiListV2Imp& list);
    XiRect CellRect(XiListV2Imp& list, int32_t row, int32_t column);
    void CreateEditor(XiListV2Imp& list, int32_t row, int32_t column);

    int32_t GetFirstRowIndex() const noexcept { return firstRow_; }
    int32_t GetLastRowIndex() const noexcept { return lastRow_; }
    bool IsLastRowPartial() const noexcept { return lastRowPartial_; }
    int32_t GetFocusRow() const noexcept { return focusRow_; }
    int32_t GetFocusColumn() const noexcept { return focusColumn_; }
    const XiRect& GetBottomArea() const noexcept { return bottomArea_; }

private:
    int32_t RowHeight(XiListV2Imp& list, int32_t index) const;

    int32_t firstRow_ = -1; // cache index of the first shown row; -1 none
    int32_t lastRow_ = -1;  // cache index of the last row painted (perhaps partly)
    bool lastRowPartial_ = false;
    XiRect bottomArea_{};   // below the last row, left of the right area
    int32_t focusRow_ = -1; // cache index; -1 and -2: no focus cell
    int32_t focusColumn_ = -1;
    XiHandle<XiLineEditImp> editor_; // over the focus cell while editing
};
