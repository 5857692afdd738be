#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "xi/base/font.h"
#include "xi/controls/lists/list_v2_viewport.h"
#include "xi/controls/self_drawn.h"

class XiCellSourceImp;
class XiDrawContext;
class XiListRowViewportImp;
class XiListViewportImp;
class XiRecordSourceImp;
class XiRowV2Imp;
class XiWindowImp;
struct XinWindow;

// The self-drawn list: a grid painted by the control itself from rows that
// a record source hands out one at a time. It keeps a cache of exactly the
// rows its viewports show (index 0 is the first row loaded, not the first
// record), its columns (cell sources) and the shown ones among them, a
// heading viewport (unless noHeading) and a row viewport, a two-pixel
// frame, up to two native scroll bars and the corner box between them.
// Cells are edited in place through a one-line editor over the focus cell.
//
// States: defined (the settings are read and columns added), then bound to
// its C-level object (AttachCObject builds the viewports and scroll bars
// and loads the first page). Settings marked "kept" are read by no
// operation here; the lists built on this one use them. GUI thread only.
class XiListV2Imp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiListV2Imp, XiSelfDrawnImp)

public:
    // Colour parts of SetColor.
    enum ColourPart : int32_t { kText = 0, kBack = 1, kHeadingText = 5, kHeadingBack = 6, kFill = 7 };
    static constexpr int32_t kMaxRowHeight = 60;

    XiListV2Imp(int32_t id, const XiRect& rect);
    // A list with the other's id, rectangle (in pixels), stretching, record
    // source and colours; everything else as a new list has it.
    explicit XiListV2Imp(const XiListV2Imp& other);
    ~XiListV2Imp() override;

    // The control base's slots.
    int32_t GetFocusKind() const override { return kXiFocusSelf; }
    void SetColor(int32_t part, XiColor color) override;
    void SetRect(const XiRect& rect, bool redraw) override;
    void SetFont(const XiFontHandle& font) override { font_ = font; }
    void AddChild(const XiHandle<XiControlImp>& child) override;
    bool IsSelfDrawn() const override { return true; }
    // The list itself for the id of one of its scroll bars.
    void FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) override;
    void FindById(XiHandle<XiControlImp>& out, int32_t id) override;
    // Focus leaving ends the edit; focus arriving moves to the next cell
    // and edits it. Both let the move happen.
    bool OnLoseFocus(XiFocusEvent& record) override;
    bool OnGetFocus(const XiHandle<XiControlImp>& control) override;
    // Tab and back-tab move the focus cell; other keys go to the editor.
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    // A scroll bar's action (1 line up, 2 line down, 3 page up, 4 page
    // down, 5 and 6 the thumb).
    bool OnTabChange(XiNotifyEvent& record) override;
    bool OnMouseUp(XiMouseEvent& record) override;
    bool OnMouseDown(XiMouseEvent& record) override;
    bool OnMouseDoubleClick(XiMouseEvent& record) override;
    bool OnMouseMove(XiMouseEvent& record) override;
    bool OnMouseWheel(XiMouseEvent& record) override {
        (void)record;
        return true;
    }
    void AssignIds(XiIdListImp& ids) override;
    void AttachCObject(XiObj* object) override;

    // The frame, the corner box and the viewports, while the list is shown.
    virtual void Paint();
    // A scroll event of a native bar: the bar's id, the action and the thumb.
    void OnScroll(int32_t barId, int32_t action, int32_t thumb);
    // The parent's new right and bottom edge: the list follows them where it
    // stretches, unless suppressed.
    void ParentResized(int32_t right, int32_t bottom, bool suppress);

    // Columns and rows.
    void AddColumn(const XiHandle<XiCellSourceImp>& column);
    void RowAt(XiHandle<XiRowV2Imp>& out, int32_t index) const;
    int32_t IndexOfRow(const XiHandle<XiRowV2Imp>& row) const;
    int32_t GetRowCount() const noexcept { return rows_.GetCount(); }
    void GetCellFont(XiFontHandle& out) const;
    bool FetchFirstRow();
    bool FetchLastRow();
    bool FetchRowAfter(int32_t index);
    bool FetchRowBefore(int32_t index);
    // The cache index of the row at the record position, -1 when none.
    int32_t FetchRowAtPosition(int32_t position);
    bool FindLoadedRow(const XiRowV2Imp& row, int32_t& index);
    void DiscardHiddenRows();
    void ScrollVertical(int32_t action, int32_t position);
    void ScrollHorizontal(int32_t action, int32_t position);
    void UpdateVerticalScrollBar();
    void UpdateHorizontalScrollBar();
    void ResetScrollState();
    // The window a row is measured in: the interface's, else one over the
    // main frame.
    void MeasureWindow(XiHandle<XiWindowImp>& out) const;

    void SetRecordSource(const XiHandle<XiRecordSourceImp>& source) { recordSource_ = source; }
    const XiHandle<XiRecordSourceImp>& GetRecordSource() const noexcept { return recordSource_; }
    const XiHandleArray& GetColumns() const noexcept { return columns_; }
    const XiHandleArray& GetShownColumns() const noexcept { return shownColumns_; }
    XiCellSourceImp* ShownColumn(int32_t index) const;
    const XiHandleArray& GetViewports() const noexcept { return viewports_; }
    XiListRowViewportImp* GetRowViewport() const noexcept { return rowViewport_.Get(); }
    XinWindow* GetVerticalScrollBar() const noexcept { return verticalBar_; }
    XinWindow* GetHorizontalScrollBar() const noexcept { return horizontalBar_; }
    int32_t GetVerticalScrollBarId() const noexcept { return verticalScrollBarId_; }
    int32_t GetHorizontalScrollBarId() const noexcept { return horizontalScrollBarId_; }
    const XiRect& GetCornerRect() const noexcept { return cornerRect_; }
    int32_t GetMaxRowHeight() const noexcept { return maxRowHeight_; }
    void SetMaxRowHeight(int32_t pixels) noexcept { maxRowHeight_ = pixels; }
    void SetPixelWidth(int32_t pixels);
    void SetPixelHeight(int32_t pixels);
    int32_t GetPixelWidth() const noexcept { return pixelWidth; }

    // Settings (the definition-built list reads them from its node).
    bool stretchToBottom = false;
    bool stretchToRight = false;
    XiColor headingBackColour;
    XiColor headingTextColour;
    XiColor backColour;
    XiColor textColour = XiColor(0x80000000u);
    XiColor colour1750 = XiColor(0x80000000u); // kept
    XiColor fillColour;
    XiColor colour1641 = XiColor(0x80000000u); // kept
    XiColor colour1779 = XiColor(0x80000000u); // kept
    XiColor selectedTextColour;
    XiColor selectedBackColour = XiColor(0x80000000u);
    bool flag1608 = true, flag1609 = true; // kept
    bool noHeading = false;
    bool verticalScrollBar = false;
    bool flag1605 = false, flag1600 = false, flag1601 = false, oneRow = false, flag1606 = false,
         flag1607 = false, flag1610 = false;                                                       // kept
    int32_t fixedColumnCount = 0, minRowHeight = 0, headingHeight = 0;                             // kept
    bool flag1640 = false, flag1778 = false, flag1665 = false, flag1827 = false, flag1726 = false; // kept
    int32_t linesPerCell = 5;
    bool noSelectionInversion = false;
    bool flag1739 = false, markCurrentRow = false, flag1796 = false, fitHeightOnce = false; // kept
    int32_t aliasId = 0;                                                                    // kept
    int32_t width = 0, height = 0;                                                          // kept
    int32_t pixelWidth = 0;  // non-zero: a horizontal scroll bar
    int32_t pixelHeight = 0; // kept

private:
    // Makes a row fetched by relation ready: its cells and its height.
    bool Prepare(const XiHandle<XiRowV2Imp>& row);
    bool Fetch(int32_t relation, int32_t index, int32_t insertAt);
    // A native scroll bar of kind 8 (vertical) or 7 over rect.
    XinWindow* MakeScrollBar(int32_t id, int32_t kind, XiRect rect);
    void InvalidateSelf();
    XiListViewportImp* Viewport(int32_t index) const;

    XiHandle<XiRecordSourceImp> recordSource_; // empty: a list without rows
    XiHandleArray columns_;                    // every column, in the order added
    XiHandleArray shownColumns_;               // those shown when added
    XiHandleArray viewports_;                  // heading viewport first, then the rows
    XiHandleArray rows_;                       // the row cache, in the source's order
    XiHandle<XiListRowViewportImp> rowViewport_;
    XiFontHandle font_; // empty: the control's effective font
    int32_t horizontalScrollBarId_ = -1;
    int32_t verticalScrollBarId_ = -1;
    bool horizontalScrollBarCreated_ = false;
    bool verticalScrollBarCreated_ = false;
    XinWindow* horizontalBar_ = nullptr; // native; a child of the interface's window
    XinWindow* verticalBar_ = nullptr;
    XiRect cornerRect_{}; // between the two bars; empty unless both exist
    int32_t maxRowHeight_ = kMaxRowHeight;
};
