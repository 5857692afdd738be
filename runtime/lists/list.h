#pragma once

#include <cstdint>
#include <set>

#include "core/array.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "db/views/view.h"
#include "runtime/windows/drop_info.h"
#include "script/model/action.h"
#include "xi/controls/lists/list_column.h"
#include "xi/controls/lists/res_list.h"

class XiCvInterfaceImp;
class XiCvListImp;
class XiResourceImp;

// Keyword of a column's bound field (the field the column shows).
constexpr XiResKeywordId kXiKwColumnField = 3022;

// A runtime list column as far as the window's statements and the list
// synchronisation need it: an XI column with the field it shows and its
// font. A list keeps two kinds of them: the column objects its definition
// declares (shown or not), and the shown column controls among its
// children, which a column object makes (MakeControl). Painting and
// editing belong to the full lists.
class XiCvColumnImp : public XiResColumnImp {
    XI_TYPE_KIND(XiCvColumnImp, XiResColumnImp)

public:
    // Reads the column definition the reader stands on: its field (3022),
    // then the XI column's properties; one nobody takes is reported.
    XiCvColumnImp(XiResourceImp& node, XiCvListImp* list, XiCvInterfaceImp* interface);
    // A column of the id showing the field, width in characters.
    XiCvColumnImp(int32_t id, int32_t width, const XiString& field);
    // The definition, field, font and visibility copied; not a copy mark.
    XiCvColumnImp(const XiCvColumnImp& other);

    // A new column object copied from this one and marked as a copy; the
    // caller adds it to a list.
    void MakeCopy(XiHandle<XiCvColumnImp>& out) const;
    // The shown control of this column object (a fresh column of the same
    // id, width, field and visibility).
    void MakeControl(XiHandle<XiControlImp>& out) const;
    bool IsCopy() const noexcept { return copy_; }

    void SetFont(const XiFontHandle& font) override;
    const XiFontHandle& GetFont() const noexcept { return font_; }
    const XiString& GetFieldName() const noexcept { return field_; }
    // Shown or hidden by the column's own wish.
    void SetVisible(bool on) { SetShown(on); }

private:
    XiString field_;    // the field of the list's view the column shows; may be empty
    XiFontHandle font_; // the font a statement gave; empty when none
    bool copy_ = false;
};

// A cell of a runtime list: the XI cell with the control it is bound to.
class XiCvCellImp : public XiCellImp {
    XI_TYPE_KIND(XiCvCellImp, XiCellImp)

public:
    XiCvCellImp(const XiObj& record, const XiHandle<XiControlImp>& bound)
        : XiCellImp(record), bound_(bound) {}
    // The program object (control) the cell's native object is bound to.
    void GetBoundObject(XiHandle<XiControlImp>& out) const { out = bound_; }

private:
    XiHandle<XiControlImp> bound_;
};

// The least runtime list: its view, column objects and shown columns, the
// record that has the focus, the selected records, and what the drop-down
// statement sets (select action, initial keys, drop-down mark). Column
// changes made through it are reported to its interface's synchronisation
// entry points, as a user's change would be. GUI thread only.
class XiCvListImp : public XiResListImp {
    XI_TYPE_KIND(XiCvListImp, XiResListImp)

public:
    // A list without definition.
    XiCvListImp() = default;

    // --- Columns ---------------------------------------------------------------

    // The column object joins the column array; a visible one also gets its
    // shown control among the children.
    void AddColumn(const XiHandle<XiCvColumnImp>& column);
    int32_t GetColumnObjectCount() const noexcept { return columns_.GetCount(); }
    // REQUIRES: 0 <= index < GetColumnObjectCount().
    XiCvColumnImp* ColumnObjectAt(int32_t index) const noexcept {
        assert(index >= 0 && index < columns_.GetCount());
        return columns_.AtAs<XiCvColumnImp>(index);
    }
    // Among every column object (shown or not), the one with the id.
    void FindColumnObject(XiHandle<XiCvColumnImp>& out, int32_t id) const;
    // The shown column control with the id; empty when none is shown.
    void FindShownColumn(XiHandle<XiControlImp>& out, int32_t id) const;
    // Removes the shown column control from the children.
    void RemoveShownColumn(XiControlImp& column);
    // Shows the column object of the id first, the columns shown before
    // after it in their order; nothing when it is shown already or the list
    // has no such column object.
    void BringColumnForward(int32_t id);

    // A user's column changes: applied, then reported to the interface.
    void MoveColumn(int32_t from, int32_t to, bool flag);
    void RemoveColumnAt(int32_t position);
    void ShowColumn(int32_t id);
    void ScrollToColumn(int32_t position);
    void ChangeColumnWidth(int32_t position, int32_t width);
    // The first column of the scrolled part, also before creation.
    int32_t GetScrollColumn() const;

    // --- View and records ----------------------------------------------------------

    void SetView(const XiDbView& view, const XiError& errorReference);
    const XiDbView& GetView() const noexcept { return view_; }
    // Makes the data source and, when the list keeps marks, their table.
    void CreateSelectionTable(XiCvInterfaceImp* interface, const XiError& errors);
    bool HasSelectionTable() const noexcept { return selectionTable_; }

    // Before creation remembers the record and column and answers true;
    // after it finds the record in the view, makes it current and puts the
    // focus into the column's cell (the first visible column when none);
    // false without view or record.
    bool FocusRecord(const XiDbRowGroup& group, XiControlImp* column);
    // The first record (or, fromFocus, the next one after the focus row)
    // whose text in the column matches the text; a trailing "*" matches any
    // rest; case is ignored. The found row takes the focus. False without
    // column, without focus row when asked to continue, or when none
    // matches.
    bool FocusSearch(XiControlImp* column, const XiString& text, bool fromFocus, XiControlImp* second);
    // Selects or deselects the row that shows the group's current record.
    void SelectRecord(const XiDbRowGroup& group, bool select);
    bool IsRecordSelected(int32_t index) const { return selected_.count(index) != 0; }
    int32_t GetSelectedCount() const noexcept { return static_cast<int32_t>(selected_.size()); }

    // The record of the focus row (-1 when no cell has the focus) and its column.
    int32_t GetFocusIndex() const noexcept { return focusIndex_; }
    void SetFocusIndex(int32_t index) noexcept { focusIndex_ = index; }
    XiControlImp* GetFocusColumn() const noexcept { return focusColumn_; }
    const XiDbRowGroup& GetFocusRecord() const noexcept { return focusRecord_; }

    // --- Drop-down ------------------------------------------------------------------

    // A clone of the group, bound in the interface's context, runs when the
    // user chooses a record.
    void SetSelectAction(const XiResAction& group, XiCvInterfaceImp* interface);
    bool HasSelectAction() const noexcept { return hasSelectAction_; }
    void AddInitialKey(const XiExpr& key) { initialKeys_.Append(key); }
    int32_t GetInitialKeyCount() const noexcept { return initialKeys_.GetCount(); }
    // With the mark the list closes its window after a choice.
    void SetDropDownMark(bool on) noexcept { dropDownMark_ = on; }
    bool HasDropDownMark() const noexcept { return dropDownMark_; }
    // The user chose the record at the index: it becomes the view's current
    // record, the select action runs, and a drop-down closes its window.
    // False when there is no such record.
    bool Choose(int32_t index);

    // --- Dragging rows out -----------------------------------------------------------

    // The list's drag-and-drop rules; their drag condition allows a drag.
    void SetDropInfo(const XiHandle<XiCvDropInfoImp>& info) { dropInfo_ = info; }
    const XiHandle<XiCvDropInfoImp>& GetDropInfo() const noexcept { return dropInfo_; }
    // The list manager saw the row at the index dragged out of the list.
    void OnEvent47(uintptr_t word) override { BeginRowDrag(static_cast<int32_t>(word)); }
    // Drags rows out of the list when the drag condition, evaluated with the
    // row's record current, is true: the selected records when the list
    // keeps a selection, else the row's record. Nothing without a record at
    // the index, a drag condition, or when it is false.
    void BeginRowDrag(int32_t index);

protected:
    // The interface of the window the list stands in; null outside one.
    XiCvInterfaceImp* RuntimeInterface() const;

private:
    XiDbView view_;
    XiError viewErrorReference_;
    XiHandleArray columns_{10};           // XiCvColumnImp column objects in definition order
    XiDbRowGroup focusRecord_;            // the record FocusRecord found or remembered
    XiControlImp* focusColumn_ = nullptr; // borrowed from the children
    int32_t focusIndex_ = -1;
    std::set<int32_t> selected_; // view indexes of the selected records
    XiResAction selectAction_;
    XiCvInterfaceImp* actionInterface_ = nullptr; // where the select action runs; not counted
    bool hasSelectAction_ = false;
    XiHandleArray initialKeys_{10}; // XiExprImp
    bool dropDownMark_ = false;
    bool selectionTable_ = false;
    XiHandle<XiCvDropInfoImp> dropInfo_; // may be empty
};

// The matrix list: a list whose refresh asks its interface to synchronise
// it again.
class XiCvMatrixListImp : public XiCvListImp {
    XI_TYPE_KIND(XiCvMatrixListImp, XiCvListImp)

public:
    XiCvMatrixListImp() = default;
    void Refresh() override;
};

// Installs the drop-down window's column hook: a choice with a second value
// brings the list's column 4 forward.
void RegisterDropDownColumnHook();
