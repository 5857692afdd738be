#pragma once

#include <cassert>
#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "db/views/text_control.h"
#include "runtime/lists/bound_column.h"
#include "runtime/windows/hook.h"

class XiCvContextImp;
class XiCvListImp;

// A cell of a runtime list: a short-lived control made by its column when
// the XI list reports something about the cell. It carries out the cell's
// side of editing: the column's validator while it has the focus, typed
// characters filtered (the null key stores null), and when the focus
// leaves, the text converted to the bound field's type, stored into the
// row and checked by the column's validation action, the old value coming
// back on refusal; then the bound column's leave check. A text the field's
// type refuses is not stored: the focus stays (with a beep when the
// application asks for one). Its state lives in the list and the column.
class XiCvCellImp : public XiCellImp {
    XI_TYPE_KIND(XiCvCellImp, XiCellImp)

public:
    XiCvCellImp(const XiObj& record, const XiHandle<XiControlImp>& bound)
        : XiCellImp(record), bound_(bound) {}
    // The native cell (its record from the XI list) of the column.
    XiCvCellImp(const XiObj& record, XiCvColumnImp& column);
    // The cell of the column in the list's row (a view index) showing the
    // record's row group.
    XiCvCellImp(XiCvColumnImp& column, int32_t row, const XiDbRowGroup& group);
    // The program object (control) the cell's native object is bound to.
    virtual void GetBoundObject(XiHandle<XiControlImp>& out) const;

    // The checks run on the cell holding the focus when the focus is to
    // leave its row (first) or the cell; false keeps the focus. The plain
    // cell has nothing to check.
    virtual bool CheckLeaveRow(int32_t flag);
    virtual bool CheckLeaveField(int32_t flag);

    // Editing events: the column's validator is attached while the cell has
    // the focus; leaving takes the cell's text (TakeText).
    bool OnGetFocus(const XiHandle<XiControlImp>& control) override;
    bool OnLoseFocus(XiFocusEvent& record) override;
    // The null key stores null and is swallowed; a printable key in a
    // column that activates on typing runs the activation first, and goes to
    // the window the activation opened; other keys pass the validator.
    // False swallows the key.
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    void OnChange(const XiHandle<XiControlImp>& control) override;
    void OnSelect(const XiHandle<XiControlImp>& control) override;
    // The focus comes to this cell's row first (see TakeOverFocus), then the
    // column's activation action runs and the list's activation follows.
    void OnActivate(const XiHandle<XiControlImp>& control) override;
    // The list's current-row group holds changes, or the text was edited.
    bool IsModified() const override;
    bool OnContextMenu() override;
    // Actions changed values while the cell has the focus: its text counts
    // as edited, and a validator shows the field's value again.
    void OnContextEvent(const XiHandle<XiCvContextImp>& context);
    // The cell hook for the runtime hook kind.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    bool IsNative() const noexcept { return native_; }
    // The text into the cell's field (read-only columns, busy lists and
    // unbound columns take nothing): empty with empty-means-null stores
    // null; a text the field's type refuses keeps the focus; an edited
    // text is stored and checked by the column's validation action (false:
    // the old value is put back). Then the leave check runs. False keeps
    // the focus in the cell.
    bool TakeText(const XiString& text, const XiFocusEvent& record);

    XiCvColumnImp* GetCvColumn() const noexcept { return column_.Get(); }
    XiCvListImp* GetCvList() const noexcept;
    int32_t GetListRow() const noexcept { return row_; }
    // The record's row group the cell was made for; empty for a native cell.
    const XiDbRowGroup& GetRowGroup() const noexcept { return group_; }
    // The row group the cell edits: the list's current-row group for the
    // current record, else the cell's own.
    XiDbRowGroup EditedGroup() const;

private:
    // Before an activation: a focus outside this cell's row is let go and
    // the row becomes current; another cell of the row hands its edit over
    // and starts again. False when the focus was kept.
    bool TakeOverFocus();

    XiHandle<XiControlImp> bound_;
    XiHandle<XiCvColumnImp> column_; // empty for a plain native cell
    int32_t row_ = -1;
    XiDbRowGroup group_;  // empty for a native cell: the XI row's record is edited
    bool native_ = false; // made from the XI list's cell record
};

// The hook of a runtime cell: the interface's modification question and
// the context event reach the cell; the rest is the base hook's.
class XiCvCellHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvCellHookImp, XiCvHookImp)

public:
    // REQUIRES: cell is not null; the cell holds the hook.
    explicit XiCvCellHookImp(XiCvCellImp* cell) noexcept : XiCvHookImp(cell), cell_(cell) {
        assert(cell != nullptr);
    }
    bool NeedsFocusValidation() override { return cell_->IsModified(); }
    void ResumeFocus(const XiHandle<XiCvContextImp>& context) override { cell_->OnContextEvent(context); }

private:
    XiCvCellImp* cell_; // not counted
};

// A runtime cell as the text control a validator reads and writes: the
// cell's text, the native selection, the list's edit flag as the modified
// mark, the native column's text length. Made anew for each use.
class XiCvCellTextImp : public XiDbTextControlImp {
    XI_TYPE_KIND(XiCvCellTextImp, XiDbTextControlImp)

public:
    // REQUIRES: cell is set.
    explicit XiCvCellTextImp(const XiHandle<XiCvCellImp>& cell) : cell_(cell) { assert(cell_.IsSet()); }

    XiString GetText() const override;
    void GetSelection(int32_t& start, int32_t& end) const override;
    bool GetFlag() const override;
    void SetText(const XiString& text) override;
    void SetSelection(int32_t start, int32_t end) override;
    void MarkChanged(bool on) override;
    void SetMaxLength(int32_t length) override;

private:
    XiHandle<XiCvCellImp> cell_;
};

// Converts a typed text into the value, by the value's type: dates, times
// and date-times by the process-wide patterns, numbers only when the whole
// text is one decimal number the type holds, anything else by the value's
// conversion. False, the value
// unchanged, when the type refuses the text.
[[nodiscard]] bool XiCvConvertCellText(const XiValue& value, const XiString& text);
// Names a text that the column's field refused, through the application's
// error display.
void XiCvReportRefusedCellText(const XiCvColumnImp& column, const XiString& text);
