#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "xi/base/font.h"
#include "xi/classes/control.h"
#include "xi/classes/list_hook.h"
#include "xi/controls/lists/list_layout_state.h"
#include "xi/controls/lists/list_mirrors.h"

class XiBitmapImp;
class XiColumnImp;
class XiRowImp;
class XiWindowImp;

// XIN errors of the list: each definition setter called on a created list
// and each operation of a created list called before creation reports its
// own code (severity 0, the list's id as argument) and changes nothing.
enum XiListError : int32_t {
    kXiErrListRowEnabled = 18170,
    kXiErrListRowSelected = 18171,
    kXiErrListFirstColumn = 18172,
    kXiErrListLastColumn = 18173,
    kXiErrListVisibleRows = 18174,
    kXiErrListFirstRow = 18175,
    kXiErrListLastRow = 18176,
    kXiErrListRowCount = 18178,
    kXiErrListNoHeading = 18179,
    kXiErrListOneRow = 18180,
    kXiErrListScrollBar = 18181,
    kXiErrList1605 = 18182,
    kXiErrList1606 = 18183,
    kXiErrList1607 = 18184,
    kXiErrList1608 = 18185,
    kXiErrList1609 = 18186,
    kXiErrList1610 = 18187,
    kXiErrListSetRowEnabled = 18188,
    kXiErrListSetRowSelected = 18189,
    kXiErrListGet1615 = 18191,
    kXiErrListMinRowHeight = 18192,
    kXiErrListHeadingHeight = 18193,
    kXiErrList1615 = 18195,
    kXiErrListInsertRow = 18196,
    kXiErrListDeleteRow = 18197,
    kXiErrListScroll = 18198,
    kXiErrListScrollTo = 18199,
    kXiErrListPixelRect = 18205,
    kXiErrList1640 = 18206,
    kXiErrList1641 = 18207,
    kXiErrList1665 = 18210,
    kXiErrListFlagAB = 18211,
    kXiErrListFlagC = 18212,
    kXiErrListPixelOrigin = 18213,
    kXiErrListPixelSize = 18214,
    kXiErrListSearchColumn = 18215,
    kXiErrList1726 = 18217, // also GetFlag1796
    kXiErrListLinesPerCell = 18218,
    kXiErrList1738 = 18219,
    kXiErrList1739 = 18220,
    kXiErrList1750 = 18221,
    kXiErrList1778 = 18229,
    kXiErrList1779 = 18230,
    kXiErrListMarkCurrentRow = 18231,
    kXiErrList1785 = 18232,
    kXiErrList1786 = 18233,
    kXiErrList1796 = 18235,
    kXiErrListFlagD = 18236,
    kXiErrList1827 = 18239,
    kXiErrListFitHeightOnce = 18240,
    kXiErrListTypeAhead = 18242,
    kXiErrListValueE = 18246,
    kXiErrListFindRow = 18248,
};

// The words of a record position a list scrolls to.
struct XiListPosition {
    int32_t first = 0;
    int32_t record = 0; // the record asked for
    uint32_t attrib = 0;
    uint32_t color = 0;
};

// The list of columns, rows and cells that the object library's list
// manager draws and drives. Before creation it edits the list definition
// (its setters); once created it asks the library about rows, selection,
// scrolling and the visible range. Its children are its columns; rows and
// cells are short-lived wrappers made on demand (MakeRow, and the column's
// MakeCell). In the layout it measures as wide as its columns (plus a frame
// and one pixel a column) or, given a width of its own, lets its columns
// scroll inside it. GUI thread only.
class XiListImp : public XiListBaseImp {
    XI_TYPE_KIND(XiListImp, XiListBaseImp)

public:
    // A visible, enabled list at origin (form units) that shows height rows,
    // with a vertical scroll bar.
    XiListImp(int32_t id, const XiPoint& origin, int16_t height);
    ~XiListImp() override = default;

    // The control base's slots.
    void FindById(XiHandle<XiControlImp>& out, int32_t id) override;
    int32_t GetFocusKind() const override { return kXiFocusList; }
    void SetFont(const XiFontHandle& font) override;
    // A column without a position takes the next one; once created the
    // interface lays out again.
    void AddChild(const XiHandle<XiControlImp>& child) override;
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    void ApplyStoredRect() override;
    void AssignIds(XiIdListImp& ids) override;
    // The list itself for the alias id; else the controls below.
    virtual void FindChildById(XiHandle<XiControlImp>& out, int32_t id);
    // True for a cell of this list, else for a control below it.
    virtual bool Contains(const XiHandle<XiControlImp>& control) const;
    // 2: a list (the base answers 3).
    virtual int32_t GetKindCode() const { return 2; }
    // A column asks its list whether the user may resize it; the first
    // word of record is the column's index.
    virtual bool PassToParent(const XiHandle<XiControlImp>& control, const int32_t* record);
    // Out := a new row wrapper over a copy of the row record.
    virtual void MakeRow(XiHandle<XiRowImp>& out, const XiObj& rowRecord);
    // The interface's dispatcher asks for row wrappers through the base.
    void MakeRow(XiHandle<XiControlImp>& out, XiObj* row) override;

    // Definition setters (before creation).
    void SetNoHeading(bool on);
    void SetOneRow(bool on);
    void SetVerticalScrollBar(bool on);
    void SetFlag1605(bool on);
    void SetListBitmap(const XiHandle<XiBitmapImp>& bitmap);
    void SetFlag1606(bool on);
    void SetFlag1607(bool on);
    void SetFlag1608(bool on);
    void SetFlag1609(bool on);
    void SetFlag1610(bool on);
    void SetMinRowHeight(int32_t pixels);
    void SetHeadingHeight(int32_t pixels);
    void SetPixelRect(const XiRect& rect);
    void SetFlag1640(bool on);
    void SetColour1641(XiColor colour);
    void SetFlag1665(bool on);
    void SetFlagA(bool on);
    void SetFlagB(bool on);
    void SetFlagC(bool on);
    void SetPixelOrigin(const XiPoint& point);
    void SetPixelHeight(int32_t pixels);
    void SetPixelWidth(int32_t pixels);
    void SetSearchColumn(int32_t value, bool isId);
    void SetFlag1726(bool on);
    void SetLinesPerCell(int32_t lines);
    void SetFlag1738(bool on);
    void SetFlag1739(bool on);
    void SetColour1750(XiColor colour);
    void SetColour1785(XiColor colour);
    void SetColour1786(XiColor colour);
    void SetFlag1778(bool on);
    void SetColour1779(XiColor colour);
    void SetMarkCurrentRow(bool on);
    void SetFlag1796(bool on);
    void SetFlagD();
    void SetFlag1827(bool on);
    void SetFitHeightOnce(bool on);
    void SetValueE(int32_t value);
    bool GetFlag1796();

    // Both states: the definition before creation, the library after.
    void SetHeight(int32_t rows);
    void SetWidth(int32_t characters);
    void SetSize(int32_t characters, int32_t rows);
    int32_t GetFixedColumnCount() const;
    void SetFixedColumnCount(int32_t count);
    void SetFirstVisibleColumn(int32_t column);
    void SetMaxCharactersAll(int32_t characters);
    int32_t GetSearchColumn() const noexcept { return mirrors_.GetSearchColumn(); }
    bool GetMirrorOf1665() const noexcept { return mirrors_.GetMirrorOf1665(); }
    // The definition switches kept past creation (see XiListMirrors).
    const XiListMirrors& Mirrors() const noexcept { return mirrors_; }
    // The list's number (1795): a second id that finds the list; -1 none.
    int32_t GetItemNumber() const override { return aliasId_; }
    void SetItemNumber(int32_t number) noexcept { aliasId_ = number; }

    // Operations of a created list; rows are indexes of the rows the list
    // manager holds.
    bool IsRowEnabled(int32_t row);
    bool IsRowSelected(int32_t row);
    int32_t GetFirstVisibleColumn();
    int32_t GetLastVisibleColumn();
    int32_t GetVisibleRowCount();
    int32_t GetFirstVisibleRow();
    int32_t GetLastVisibleRow();
    int32_t GetRowCount();
    int32_t GetRowData(int32_t row);
    void SetRowEnabled(int32_t row, bool on);
    void SetRowSelected(int32_t row, bool on);
    int32_t InsertRow(int32_t record, int32_t option);
    void DeleteRow(int32_t row);
    void RefreshRow(int32_t row);
    void Scroll(int32_t rows);
    // 0 to the top, 1 to the bottom, 2 a page up, 3 a page down; other
    // kinds do nothing.
    void ScrollTo(int32_t kind);
    void ScrollToRecord(const XiListPosition& position);
    // The list manager forgets every row it fetched (their records go back
    // to the owner); nothing while the list is not created.
    void DropFetchedRows();
    void EnableTypeAheadSearch();
    void FindRowByText(const char* text);
    void DeselectAllRows();
    void UpdateScrollBar();
    void ClearListManagerFlag();
    void MarkCurrentRecord(int32_t record);
    // The row of the focus cell when it is a cell of this list; else -1.
    int32_t GetFocusRow();
    void GetRowObject(XiHandle<XiRowImp>& out, int32_t row);
    // A cell record of the created list for (row, column).
    void InitCellRecord(XiObj& record, int32_t row, int32_t column);

    // Whether the list is laid out and what measuring found (see XiListLayoutState).
    XiListLayoutState& LayoutState() noexcept { return layoutState_; }
    const XiListLayoutState& LayoutState() const noexcept { return layoutState_; }
    // The columns, in the order of the children.
    XiColumnImp* ColumnAt(int32_t index) const;
    int32_t GetColumnCount() const { return GetChildCount(); }
    // The list definition before creation; null once created.
    XiListDef* Def() const;

private:
    // True when created; else reports code.
    bool CheckCreated(int32_t code) const;
    // The definition when not created; else reports code and answers null.
    XiListDef* DefFor(int32_t code) const;
    XiObj RowRecord(int32_t row) const;
    // Sets or clears bit of the row's attributes (code before creation).
    void SetRowBit(int32_t code, int32_t row, uint32_t bit, bool on);
    // The shown rows' count, first and last (-1 each when none; 0 and a
    // report of code before creation).
    int32_t VisibleRows(int32_t code, int32_t& first, int32_t& last);
    // The character width of the list's font in window.
    int32_t CharWidth(const XiHandle<XiWindowImp>& window) const;
    void ArrangeScrolling(int32_t available);
    void ArrangeShared(int32_t available);
    void ArrangeColumn(int32_t index, int32_t width, bool flag);

    XiListMirrors mirrors_;
    int32_t aliasId_ = -1; // a second id that finds the list; -1 none
    XiListLayoutState layoutState_;
    bool arrangeFlag_ = false; // the flag of the running arrangement
};
