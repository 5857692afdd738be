#pragma once

#include <cstdint>

#include "core/object.h"
#include "db/views/view.h"

class XiColumnImp;
class XiControlImp;
class XiCvCellImp;
class XiCvListImp;

// Where the input focus stands in a data-bound list and how it comes back:
// the focus row's record (its view index, -1 when no cell has the focus)
// and column, a focus request made before creation, and the cells that
// take the focus after a reload, a redraw or a column change. A column
// takes input when it is enabled and has no attribute 0x4000.
//
// A member of its list; the column is borrowed from the list's children
// and forgotten when it leaves them. GUI thread only.
class XiCvListFocus {
public:
    explicit XiCvListFocus(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListFocus(const XiCvListFocus&) = delete;
    XiCvListFocus& operator=(const XiCvListFocus&) = delete;

    // --- The focus row ----------------------------------------------------------

    int32_t GetIndex() const noexcept { return index_; }
    void SetIndex(int32_t index) noexcept { index_ = index; }
    XiControlImp* GetColumn() const noexcept { return column_; }
    const XiDbRowGroup& GetRecord() const noexcept { return record_; }
    // A search found the row: its record, view index and column.
    void Set(const XiDbRowGroup& record, int32_t index, XiControlImp* column) {
        record_ = record;
        index_ = index;
        column_ = column;
    }
    // The column (every column when null) leaves the list's children.
    void ForgetColumn(const XiControlImp* column) noexcept {
        if (!column || column_ == column)
            column_ = nullptr;
    }
    // The record goes before a table the list defined itself.
    void ReleaseRecord() { record_.Reset(); }

    // Before creation remembers the record and column and answers true;
    // after it shows the record's row (scrolling there when needed) and
    // puts the focus into the column's cell; a column that takes no input,
    // or none, stands for the first that does. False without view, without
    // such a column or for a record the view does not hold.
    bool FocusRecord(const XiDbRowGroup& group, XiControlImp* column);
    // A request FocusRecord remembered before creation is carried out once
    // the created list is refreshed.
    void RunPendingRequest();

    // --- The focus cell ------------------------------------------------------------

    // Whether the focus (the one a running focus move goes to) is in a
    // cell of the list, or moves to the list itself; focus is that control.
    bool Holds(XiHandle<XiControlImp>& focus);
    // Whether a cell of the list holds the interface's focus.
    bool IsInList();
    // The shown column index of the list cell that holds the interface's
    // focus; -1 when the focus is in no cell of this list.
    int32_t GetColumnIndex() const;
    // The cell of the focus column (the first column object when none) in
    // the current row; empty without current row or column.
    void GetCell(XiHandle<XiCvCellImp>& out);
    // The cell of the XI row and column takes the focus (one that has it
    // already reads the row's values anew); nothing without such a cell.
    void RestoreCell(int32_t row, int32_t column);
    // The cell of the first column at or after the index that takes input,
    // in the XI row, takes the focus; nothing for a negative row or index
    // or when no column qualifies.
    void FirstInputCell(int32_t row, int32_t fromColumn);
    // The same in the current record's row; nothing without current row.
    void RestoreColumn(int32_t index);

    // Whether a column's cells take input: enabled, without attribute 0x4000.
    static bool TakesInput(const XiControlImp& column);
    // The first column that takes input, in position order up to the last
    // visible column, leaving out scrolling columns scrolled out of view;
    // null when none does.
    static XiColumnImp* FirstInputColumn(XiCvListImp& list);
    // Moves the focus into the column's cell of the XI row; the application
    // then runs what the move asked for. A refusal (or no such cell) sounds
    // the beep and answers false.
    static bool FocusCellAt(XiColumnImp& column, int32_t row);
    // The column given when its cells take input, else the first of the
    // list's columns that does; null when none does.
    XiControlImp* InputColumnFor(XiControlImp* wanted) const;

private:
    XiCvListImp& list_;
    XiDbRowGroup record_;            // the record FocusRecord found or remembered
    int32_t index_ = -1;             // the focus row's view index; -1 when none
    XiControlImp* column_ = nullptr; // borrowed from the list's children
};
