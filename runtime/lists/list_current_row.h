#pragma once

#include <cstdint>

#include "core/object.h"
#include "db/views/view.h"
#include "script/model/action_expression.h"

class XiCvColumnImp;
class XiCvListImp;
class XiCvListRow;
class XiCvRowImp;

// A data-bound list's current row: the record the user is on, whose values
// the list's current-row group holds (edits included) for the window's
// statements, found again by the values it was read with; the XI rows that
// show it; and the current column published through the current-column
// variable; and the row focus events of the displayed rows. A member of its
// list. GUI thread only.
class XiCvListCurrentRow {
public:
    explicit XiCvListCurrentRow(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListCurrentRow(const XiCvListCurrentRow&) = delete;
    XiCvListCurrentRow& operator=(const XiCvListCurrentRow&) = delete;

    // Moves the editing to the view's record at the index: the focus cell
    // of the row left is checked (leaving its row, then itself), then the
    // row is left (the list's LeaveRow); false, staying, when one of them
    // refuses or there is no such record. A row whose record has left the
    // view is dropped without checks.
    [[nodiscard]] bool SetCurrentRow(int32_t index);
    // The view index of the record being edited, found by the values it was
    // read with; -1 when there is none or it is no longer in the view.
    int32_t CurrentRecordIndex() const;
    // The record made current (its values go into the current row group);
    // the record being edited again keeps the user's changed values.
    void SetCurrentRecord(const XiDbRowGroup& record);
    // The row record becomes the loaded record: its values go into the
    // current-row group (through the list's SetCurrentRecord).
    void LoadRecord(XiCvListRow& row);
    // Whether the record is the current record (the insert row too).
    bool IsCurrentRecord(const XiDbRowGroup& record);
    // The XI row's record becomes the current record; nothing without one.
    void SetCurrentXiRow(int32_t row);
    // Whether the XI row shows the current record, or no record at all.
    bool IsCurrentXiRow(int32_t row);
    // Redraws the XI row of the current record; a focused cell of the list
    // gives the focus up for the redraw and takes it back.
    void RedrawCurrentRow();

    // The list's row focus events: a displayed row gets the focus, loses it,
    // or is entered by a click; false keeps the focus where it is. A row
    // that gets the focus first stores the changes of the record left (a
    // form's edit typed after its row lost the focus); when a table refuses
    // them, it refuses the focus and the list stays on that record. A row
    // entered by a click gives the focus to its first input cell among the
    // fixed and shown columns (else one scrolled off to the left), else it
    // gets the focus itself.
    bool OnRowGetFocus(XiCvRowImp& row);
    bool OnRowLoseFocus();
    bool EnterRow(XiCvRowImp& row);

    // The current column published through the current-column variable
    // (its position from 1, null without column), and read back from it.
    void SetCurrentColumn(const XiCvColumnImp* column);
    void GetCurrentColumn(XiHandle<XiCvColumnImp>& out);
    // The current-column variable, bound with the list's names.
    ActionExpression& ColumnVariable() noexcept { return columnVariable_; }

    // The state the list's members keep up: the view index of the record
    // being edited (-1 when none), the group holding its values (edits
    // included; a copy of the view's row group, empty without view), whether
    // that record is the insert row, and the row record of the list's row
    // table that a fetch loaded into the group (null when none).
    int32_t GetIndex() const noexcept { return index_; }
    void ClearIndex() noexcept { index_ = -1; }
    XiDbRowGroup& Group() noexcept { return group_; }
    const XiDbRowGroup& Group() const noexcept { return group_; }
    bool IsInsert() const noexcept { return isInsert_; }
    XiCvListRow* GetLoaded() const noexcept { return loaded_; }
    void SetLoaded(XiCvListRow* row) noexcept { loaded_ = row; }

private:
    XiCvListImp& list_;
    ActionExpression columnVariable_; // 3685
    XiDbRowGroup group_;              // see Group
    int32_t index_ = -1;              // see GetIndex
    bool isInsert_ = false;           // see IsInsert
    XiCvListRow* loaded_ = nullptr;   // see GetLoaded
};
