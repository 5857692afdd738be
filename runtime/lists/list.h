#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "db/views/view.h"
#include "runtime/lists/abstract_list.h"
#include "runtime/lists/bound_column.h"
#include "runtime/lists/list_cell.h"
#include "runtime/lists/list_choice.h"
#include "runtime/lists/list_clipboard.h"
#include "runtime/lists/list_column_change.h"
#include "runtime/lists/list_column_set.h"
#include "runtime/lists/list_columns.h"
#include "runtime/lists/list_current_row.h"
#include "runtime/lists/list_drag_drop.h"
#include "runtime/lists/list_editing.h"
#include "runtime/lists/list_focus.h"
#include "runtime/lists/list_followers.h"
#include "runtime/lists/list_key_values.h"
#include "runtime/lists/list_keywords.h"
#include "runtime/lists/list_marks.h"
#include "runtime/lists/list_reader.h"
#include "runtime/lists/list_records.h"
#include "runtime/lists/list_reload.h"
#include "runtime/lists/list_row.h"
#include "runtime/lists/list_row_changes.h"
#include "runtime/lists/list_row_event.h"
#include "runtime/lists/list_row_scope.h"
#include "runtime/lists/list_row_window.h"
#include "runtime/lists/list_search.h"
#include "runtime/lists/list_selection.h"
#include "runtime/lists/list_size.h"
#include "runtime/lists/list_snapshot.h"
#include "runtime/lists/list_sort.h"
#include "runtime/lists/list_state.h"
#include "runtime/lists/list_view_listeners.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/hook.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/controls/lists/list_column.h"
#include "xi/controls/lists/res_list.h"

class XiCvCellImp;
class XiCvChangeEmptyListImp;
class XiCvListClientImp;
class XiCvRowImp;
struct XiRowEventRecord;
struct XiCommandEvent;
class XiCellRangeImp;
class XiCvDeltaRowGroupImp;
class XiCvInterfaceImp;
class XiResNodeBuilder;
class XiResourceImp;
class XiResVariableContextImp;

// The data-bound list: the rows are the records of its view, the columns
// show fields of each record, and the current record is copied into a row
// group whose variables the window's statements read. It holds its column
// objects (shown or not) apart from the shown column controls among its
// children; column changes made through it are reported to its
// interface's synchronisation entry points, as a user's change would be.
//
// The XI list keeps a 32-bit word for each row's record: the list hands it
// the number of a row record of its own table (XiCvListRowTable), never a
// pointer.
//
// Each job of the list is a member object with a header of its own (the
// editing in XiCvListEditing, the reload in XiCvListReload, ...); the list
// keeps as its own operations what list kinds override and what joins
// several members; callers reach one member's state and single steps
// through the member (Focus(), CurrentRow(), Selection(), ...), and the
// members, its friends, reach the list's state directly. Other names for the same
// things: new-row line = insert row; loaded record = current record; row
// group = current-row group; ReadFirstRecord ... ReadRecordAt = FirstRecord
// ... RecordAt; FindColumnById = FindColumnObject; ChildById =
// FindShownColumn. GUI thread only.
class XiCvListImp : public XiCvAbstractListImp {
    XI_TYPE_KIND(XiCvListImp, XiResListImp)

public:
    // A list without definition.
    XiCvListImp();
    // A list read from its definition node (XiCvListReader::ReadDefinition).
    XiCvListImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvListImp() override;
    // The creator of the object map: a new list read from the definition
    // node for the runtime interface that the argument or the interface
    // stands for (none outside a window); out is the list.
    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // --- Columns ---------------------------------------------------------------

    // The column objects and the shown column controls (XiCvListColumnSet).
    XiCvListColumnSet& Columns() noexcept { return columns_; }
    const XiCvListColumnSet& Columns() const noexcept { return columns_; }
    void AddColumn(const XiHandle<XiCvColumnImp>& column) { columns_.AddColumn(column); }
    void FindColumnObject(XiHandle<XiCvColumnImp>& out, int32_t id) const {
        columns_.FindColumnObject(out, id);
    }
    void FindShownColumn(XiHandle<XiControlImp>& out, int32_t id) const { columns_.FindShownColumn(out, id); }
    // The scrolled part starts at the column; the interface hears of it.
    void ScrollToColumn(int32_t position);
    // The column's width; the interface hears of it. List kinds with
    // columns of their own widths override it.
    virtual void ChangeColumnWidth(int32_t position, int32_t width);

    // --- View and records ----------------------------------------------------------

    // The view becomes the data source: the list's client leaves the old
    // view first and joins the new one; the current row group is a fresh
    // copy of its row group with empty values, the row name applies, no row
    // is current, and every empty-list rule counts the new view. A view
    // without row group counts as none.
    void SetView(const XiDbView& view, const XiError& errorReference);
    const XiDbView& GetView() const noexcept { return view_; }
    // One property of the definition (XiCvListReader::ReadProperty); true when taken.
    bool ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                      const XiHandle<XiResInterfaceImp>& context) override;
    // A column joins the column objects (and, shown, the children); any
    // other object becomes a child.
    void AddMember(const XiHandle<XiImp>& object);
    // The name under which the view's access row is known: once a view is
    // bound, the view's first access row and the current row group's take it.
    void SetRowName(const XiString& name);
    // The view's table; null without view.
    XiDbTableImp* GetTable() const noexcept { return view_.IsSet() ? view_->GetTable() : nullptr; }
    // Forwards to the view.
    virtual void SetFilter(const XiExpr& expression);
    // The list's id is registered when positive and not yet known; then
    // every column object's.
    bool RegisterIds(const XiHandle<XiInterfaceImp>& interface) override;
    // Fresh ids for the list and every column object without one; each
    // shown column control takes its column object's id; a column number
    // in the XI list's column attribute becomes that column's id; the
    // defined size is written for creation (XiCvListDefinedSize).
    void AssignIds(XiIdListImp& ids) override;
    // Once created, a list sized in rows shows that many whole rows.
    void AttachCObject(XiObj* object) override;
    // The list hook for the runtime hook kind.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // A runtime row wrapper for a displayed row.
    void MakeRow(XiHandle<XiRowImp>& out, const XiObj& rowRecord) override;
    using XiListImp::MakeRow;
    using Control = XiHandle<XiControlImp>;

    // --- Record sequence with its insert row (XiCvListRecords) --------------------------

    using InsertRow = XiCvInsertRow;
    // The records with the insert row, its position, values (empty before
    // the first Refresh) and row record.
    XiCvListRecords& Records() noexcept { return records_; }
    const XiCvListRecords& Records() const noexcept { return records_; }
    virtual int32_t IndexOfRecord(const XiDbRowGroup& record) { return records_.IndexOfRecord(record); }
    virtual int32_t GetRecordCount() { return records_.GetRecordCount(); }
    virtual bool NextRecord(const XiDbRowGroup& r, XiDbRowGroup& out) { return records_.NextRecord(r, out); }
    virtual bool PrevRecord(const XiDbRowGroup& r, XiDbRowGroup& out) { return records_.PrevRecord(r, out); }
    virtual bool FirstRecord(XiDbRowGroup& out) { return records_.FirstRecord(out); }
    virtual bool LastRecord(XiDbRowGroup& out) { return records_.LastRecord(out); }
    virtual bool RecordAt(int32_t index, XiDbRowGroup& out) { return records_.RecordAt(index, out); }
    int32_t PositionOfRecord(const XiDbRowGroup& record) override { return IndexOfRecord(record); }

    // A row record for a displayed row (XiCvListRowWindow::Rows).
    XiCvListRow* TakeRowRecord() { return rowWindow_.Rows().Take(); }
    int32_t FindRow(const XiDbRowGroup& record) { return records_.FindRow(record); }
    bool FindRowIndex(const XiDbRowGroup& key, int32_t& index) { return records_.FindRowIndex(key, index); }
    // --- Row requests of the XI list (XiCvListRowWindow) --------------------------------

    // The row records, the cell row group and the XI list's row requests.
    XiCvListRowWindow& RowWindow() noexcept { return rowWindow_; }
    const XiCvListRowWindow& RowWindow() const noexcept { return rowWindow_; }
    bool FetchFirstRow(XiRecordRequest& request) { return rowWindow_.FetchFirstRow(request); }
    bool FetchLastRow(XiRecordRequest& request) { return rowWindow_.FetchLastRow(request); }
    bool FetchNextRow(XiRecordRequest& request) { return rowWindow_.FetchNextRow(request); }
    bool FetchPreviousRow(XiRecordRequest& request) { return rowWindow_.FetchPreviousRow(request); }
    void GetRowPercent(XiEvent22Record& request) { rowWindow_.GetRowPercent(request); }
    void ReleaseRow(XiEvent34Record& request) { rowWindow_.ReleaseRow(request); }
    void CompareRows(XiEvent35Record& request) { rowWindow_.CompareRows(request); }
    int32_t GetRecordRow(const XiCvListRow& row) { return rowWindow_.GetRecordRow(row); }
    // The list's view when its name is exactly the text; else empty.
    void FindView(XiDbView& out, const XiString& name) const;
    // The contents of one painted cell (the request's record and column
    // index), filled by the column; the insert row's cells carry flag1.
    // Nothing for an unknown record, column or a record without values.
    void FillCellRequest(XiCellRequest& request);
    void OnCellRequest(const Control&, XiCellRequest& request) override { FillCellRequest(request); }

    // The XI list's row requests, answered by the row window.
    bool OnRecordRequest19(const Control&, XiRecordRequest& r) override { return FetchFirstRow(r); }
    bool OnRecordRequest20(const Control&, XiRecordRequest& r) override { return FetchLastRow(r); }
    bool OnRecordRequest21(const Control&, XiRecordRequest& r) override { return FetchNextRow(r); }
    bool OnRecordRequest23(const Control&, XiRecordRequest& r) override { return FetchPreviousRow(r); }
    void OnEvent22(const Control&, XiEvent22Record& request) override { GetRowPercent(request); }
    void OnEvent34(const Control&, XiEvent34Record& request) override { ReleaseRow(request); }
    void OnEvent35(XiEvent35Record& request) override { CompareRows(request); }
    // Events about one XI object of the list: offered to the interface's
    // event handlers first, then handled as every control handles them
    // (the base of 38 lets go of the deleted object's program object).
    bool OnEvent39(const XiHandle<XiControlImp>& control, XiEvent39Record& request) override;
    bool OnEvent38(const XiHandle<XiControlImp>& control, XiEvent38Record& request) override;
    void OnEvent48(XiEvent48Record& request) override;

    void RedrawCurrentRow() { current_.RedrawCurrentRow(); }
    // The user's heading sorts (XiCvListSorting).
    XiCvListSorting& Sorting() noexcept { return sorts_; }
    const XiCvListSorting& Sorting() const noexcept { return sorts_; }
    void SortByColumn(XiCvColumnImp& column, bool descending) { sorts_.SortByColumn(column, descending); }
    // --- Column table and text clipboard (XiCvListClipboard) -----------------------------

    using ColumnTableMode = XiCvListClipboard::ColumnTableMode;
    using CopyMode = XiCvListClipboard::CopyMode;
    XiCvListClipboard& Clipboard() noexcept { return clipboard_; }
    void BuildColumnTable(XiHandle<XiDbTableImp>& out, ColumnTableMode mode) {
        clipboard_.BuildColumnTable(out, mode);
    }
    XiString CopyToText(CopyMode mode) { return clipboard_.CopyToText(mode); }
    static int32_t SplitLines(const XiString& text, std::vector<XiString>& out) {
        return XiCvListClipboard::SplitLines(text, out);
    }
    static void SplitFields(const XiString& line, std::vector<XiString>& out) {
        XiCvListClipboard::SplitFields(line, out);
    }
    void PasteText(const XiString& text) { clipboard_.PasteText(text); }
    // One record's fields of a paste; list kinds with other cells override it.
    virtual bool AssignFieldsFromText(XiDbRowGroupImp& group, XiCvDeltaRowGroupImp& undo,
                                      const std::vector<XiString>& fields, XiCellRangeImp& selection) {
        return clipboard_.AssignFieldsFromText(group, undo, fields, selection);
    }
    void OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) override;

    // The searches (XiCvListSearch); list kinds may search otherwise.
    virtual void OnSearchText(const XiCvSearchEvent& event) { search_.OnSearchText(event); }
    const XiString& GetSearchText() const noexcept { return search_.GetSearchText(); }
    // The record made current (XiCvListCurrentRow).
    virtual void SetCurrentRecord(const XiDbRowGroup& record) { current_.SetCurrentRecord(record); }
    // The link values (XiCvListKeyValues) take the record's key.
    virtual void AssignLinkValues(const XiDbRowGroup& record) { keyValues_.Assign(record); }

    // --- Hook events and rows -------------------------------------------------------

    // Something changed: a reload when needed (XiCvListReload).
    virtual void RefreshDependents(const XiHandleArray& changes) { reload_.RefreshDependents(changes); }
    // Shown or hidden (XiCvListReload::ApplyVisibility).
    void ApplyVisibility(bool shown) override { reload_.ApplyVisibility(shown); }
    // The configuration events (XiCvListSavedState).
    virtual void WriteConfig(XiResNodeBuilder& builder) { savedState_.Save(builder); }
    virtual void ReadConfig(XiResourceImp& reader, const XiCvLayoutOptions& options) {
        savedState_.Restore(reader, options);
    }
    // The test snapshot (hook event 17), written by XiCvListSnapshot.
    virtual void WriteState(XiResNodeBuilder& builder) { snapshot_.Write(builder); }
    void WriteTestState(XiResNodeBuilder& builder) { snapshot_.Write(builder); }
    // The row focus events (XiCvListCurrentRow); false keeps the focus where it is.
    virtual bool OnRowLoseFocus(XiCvRowImp&) { return current_.OnRowLoseFocus(); }
    virtual bool OnRowGetFocus(XiCvRowImp& row) { return current_.OnRowGetFocus(row); }
    virtual bool EnterRow(XiCvRowImp& row) { return current_.EnterRow(row); }
    // A click on the row at the position that no column kept (marks it);
    // false when it was dealt with.
    virtual bool RowClick(int32_t position, const XiRowEventRecord& event) {
        return marks_.OnRowClick(position, event);
    }

    // --- Editing rows (XiCvListEditing), link values and marks -------------------------

    // The input focus (XiCvListFocus): its row index, column, record and cell.
    XiCvListFocus& Focus() noexcept { return focus_; }
    const XiCvListFocus& Focus() const noexcept { return focus_; }
    void FocusFirstEditableCell(int32_t row) { focus_.FirstInputCell(row, 0); }
    // Editing and writing back (XiCvListEditing).
    XiCvListEditing& Editing() noexcept { return editing_; }
    [[nodiscard]] bool WriteBackCurrentRow() { return editing_.WriteBackCurrentRow(); }
    void OnRowSelect(bool choose) override;
    // The link values (XiCvListKeyValues).
    XiCvListKeyValues& KeyValues() noexcept { return keyValues_; }
    const XiCvListKeyValues& KeyValues() const noexcept { return keyValues_; }
    bool AssignLinkValuesFromRow(int32_t row) { return keyValues_.AssignFromRow(row); }
    void ClearLinkValues() { keyValues_.Clear(); }
    // Marks (XiCvListMarks); list kinds may answer IsRecordMarked otherwise.
    XiCvListMarks& Marks() noexcept { return marks_; }
    virtual bool IsRecordMarked(const XiDbRowGroup& row) { return marks_.IsRecordMarked(row); }
    [[nodiscard]] bool SetMark(const XiDbRowGroup& row, bool mark) { return marks_.SetMark(row, mark); }
    bool MarkRecord(const XiDbRowGroup& group, bool mark) { return marks_.MarkRecord(group, mark); }
    void SetCurrentColumn(const XiCvColumnImp* column) { current_.SetCurrentColumn(column); }
    void GetCurrentColumn(XiHandle<XiCvColumnImp>& out) { current_.GetCurrentColumn(out); }
    bool IsFocusInList() { return focus_.IsInList(); }

    // --- Definition state ----------------------------------------------------------

    // The empty-list rules (XiCvListViewListeners).
    const XiCvListViewListeners& ViewListeners() const noexcept { return viewListeners_; }
    // Applies every empty-list rule once the list has been refreshed.
    void NotifyViewListeners();

    // The row being edited (XiCvListCurrentRow): its index in the view (-1
    // when none), the row group holding its values, edits included, and the
    // row record loaded into that group by a fetch.
    XiCvListCurrentRow& CurrentRow() noexcept { return current_; }
    const XiCvListCurrentRow& CurrentRow() const noexcept { return current_; }
    // Moves the editing to the view's record at the index (XiCvListCurrentRow).
    [[nodiscard]] bool SetCurrentRow(int32_t index) { return current_.SetCurrentRow(index); }
    // The list's work when the current row is left (XiCvListEditing::StoreOnLeave).
    virtual bool LeaveRow() { return editing_.StoreOnLeave(); }
    // The row being edited as a row scope of the window (XiCvListRowScope),
    // made once the definition is read, with the selection table and view.
    void CreateSelectionTable(XiCvInterfaceImp* interface, const XiError& errors) {
        rowScope_.Create(interface, errors);
    }
    XiCvListRowScope& RowScope() noexcept { return rowScope_; }
    // The selection (XiCvListSelection).
    XiCvListSelection& Selection() noexcept { return selection_; }
    const XiCvListSelection& Selection() const noexcept { return selection_; }

    bool FocusRecord(const XiDbRowGroup& group, XiControlImp* column) {
        return focus_.FocusRecord(group, column);
    }
    // A search from the start or the focus row (XiCvListSearch::StartSearch).
    bool FocusSearch(XiControlImp* column, const XiString& text, bool fromFocus, XiControlImp* second);
    bool StartSearch(XiControlImp* column, const XiString& pattern, bool fromFocus,
                     XiControlImp* focusColumn) {
        return search_.StartSearch(column, pattern, fromFocus, focusColumn);
    }
    virtual bool SearchText(XiControlImp* column, XiDbRowGroup& searchRow, const XiString& pattern,
                            bool fromFocus, XiControlImp* focusColumn) {
        return search_.SearchText(column, searchRow, pattern, fromFocus, focusColumn);
    }
    void SelectRecord(const XiDbRowGroup& group, bool select) { selection_.Select(group, select); }
    bool IsRecordSelected(int32_t index) const { return selection_.IsSelected(index); }

    // --- Drop-down ------------------------------------------------------------------

    // Choosing a row (XiCvListChoice).
    XiCvListChoice& Choice() noexcept { return choice_; }
    const XiCvListChoice& Choice() const noexcept { return choice_; }
    void SetSelectAction(const XiResAction& group, XiCvInterfaceImp* interface) {
        choice_.SetSelectAction(group, interface);
    }
    void AddInitialKey(const XiExpr& key) { choice_.AddInitialKey(key); }
    void SetDropDownMark(bool on) noexcept { choice_.SetDropDownMark(on); }
    bool Choose(int32_t index) { return choice_.Choose(index); }

    // --- Value targets, binding and refresh -------------------------------------------

    // Makes the cell row group under the context (the current row group's
    // context hangs there too), binds the actions, row references,
    // variables and row-event expressions (one that does not bind does
    // nothing later), keeps the search text variable only when it can be
    // assigned, checks the search column, binds the key values (see
    // XiCvListKeyValues::AreNotVariables), makes the drop row group for drop
    // rules and binds them in its context, then binds the children through
    // their hooks.
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    // A fresh, empty new-row line when there is one; in a window the record
    // count and selection count variables take their counts, and the key
    // values position the list (GoToKeyValues) unless one is null; key
    // values that are no variables are dropped; the application hears of
    // a visible change. Then the sort marks, the
    // abstract list's refresh, a pending focus request; a created list that
    // holds no rows yet fetches its first ones; last the empty-list rules.
    void Refresh() override;
    bool GoToKeyValues(bool loadCurrent, const XiDbRowGroup& start = XiDbRowGroup()) {
        return keyValues_.GoTo(loadCurrent, start);
    }
    // Reads the rows again from the view, keeping what the data allows (XiCvListReload).
    virtual void Reload() { reload_.Run(); }
    // Something the list's view may depend on changed: a reload when the
    // view says it was affected.
    virtual void OnDataChanged(const XiExprContext& item, const XiExprContext& context);

    // --- Single record changes (XiCvListRowChanges) -------------------------------------

    XiCvListRowChanges& RowChanges() noexcept { return rowChanges_; }
    void OnRowInserted(XiDbTableImp& source, const XiDbRowImp& record) override;
    void OnRowUpdated(XiDbTableImp& source, const XiDbRowImp& before, const XiDbRowImp& after) override;
    void OnRowDeleted(XiDbTableImp& source, const XiDbRowImp& record) override;
    // The view's table changed as a whole: a kept selection is emptied and
    // the rows are read again; a deferred change only marks the list as
    // waiting for a reload (see ReloadState).
    void OnTableChanged(XiDbTableImp& source, bool defer) override;
    // The reload's state: a pending reload, a record ShowRecord positioned.
    const XiCvListReload& ReloadState() const noexcept { return reload_; }
    static void CopyColumnValue(const XiDbColumnImp& source, const XiDbColumnImp& old, XiDbColumnImp& own) {
        XiCvListRowChanges::CopyColumnValue(source, old, own);
    }
    // The loaded record's key row group; empty when none is loaded.
    XiDbRowGroup GetLoadedRecordRowGroup() const;
    // --- Saved state (XiCvListSavedState) -----------------------------------------------

    void SaveState(XiResNodeBuilder& builder) { savedState_.Save(builder); }
    void RestoreState(XiResourceImp& reader, const XiCvLayoutOptions& options) {
        savedState_.Restore(reader, options);
    }
    int32_t ShowRecord(const XiDbRowGroup& record, uint32_t bits) { return reload_.ShowRecord(record, bits); }
    // The row was chosen: the value targets take its columns (XiCvListKeyValues).
    virtual bool SelectRow(const XiDbRowGroup& row) { return keyValues_.AssignChosenRow(row); }
    // Runs the accept action with the interface's context.
    virtual void AcceptSelection() { choice_.Accept(); }
    // The row event (XiCvListRowEvent).
    void OnRowEvent(XiEvent41Record& request) { rowEvent_.OnRowEvent(request); }
    void OnEvent41(const Control&, XiEvent41Record& record) override { rowEvent_.OnRowEvent(record); }
    const XiCvListRowEvent& RowEvent() const noexcept { return rowEvent_; }
    // Whether the row at the view index shows as selected.
    virtual bool IsRowMarked(int32_t index) const { return IsRecordSelected(index); }
    // --- Dragging rows out and dropping them in (XiCvListDragDrop) -------------------------

    // The drop rules and the drop row group they read.
    XiCvListDragDrop& DragDrop() noexcept { return dragDrop_; }
    const XiCvListDragDrop& DragDrop() const noexcept { return dragDrop_; }
    // The list manager saw the row at the index dragged out of the list.
    void OnEvent47(uintptr_t word) override { dragDrop_.BeginRowDrag(static_cast<int32_t>(word)); }
    // The drop event's answers: accepted, and "above" for the upper half.
    bool CanDrop(XiDropEvent& drop) override;
    bool Drop(XiDropEvent& drop) override;

    // --- Column changes made by statements (XiCvListColumnChange) ------------------------

    void BeginColumnChange() noexcept { columnChange_.Begin(); }
    // REQUIRES: a BeginColumnChange that is not yet ended.
    void EndColumnChange() { columnChange_.End(); }
    const XiCvListColumnChange& ColumnChange() const noexcept { return columnChange_; }
    void RebuildColumns() { columnChange_.RebuildColumns(); }
    int32_t GetFocusColumnIndex() const { return focus_.GetColumnIndex(); }
    void RestoreFocusColumn(int32_t index) { focus_.RestoreColumn(index); }
    XiString GetCellText(int32_t column, const XiDbRowGroup& record, int32_t maxLength) {
        return columnChange_.CellText(column, record, maxLength);
    }

protected:
    // The interface of the window the list stands in; null outside one.
    XiCvInterfaceImp* RuntimeInterface() const;
    // The list keeps the table its view shows, which nothing else holds;
    // the view and the row groups go before it.
    void KeepOwnTable(const XiHandle<XiDbTableImp>& table) { ownTable_ = table; }
    // Tells the application that what the list shows changed.
    static void NoteVisibleChange();
    void RunSelectAction() { choice_.RunSelectAction(); }
    // The record an XI row event names (the number of a row record of the
    // list) goes into out as a copy; false when none.
    virtual bool RecordOfRequest(uintptr_t record, XiDbRowGroup& out);
    // The record of the row record that the XI row shows goes into out
    // (before creation the row is a place in the list's record sequence);
    // false without one and for the insert row.
    virtual bool RecordOfRow(int32_t row, XiDbRowGroup& out);

private:
    // The XI list's interactions of the record operations; the XI list's
    // rows while it is created, none before.
    virtual int32_t XiRowCount();
    virtual bool XiRowRecord(int32_t row, XiDbRowGroup& out);
    virtual void XiSelectRow(int32_t row);
    virtual void XiScroll(int32_t request);

    XiDbView view_;
    XiError viewErrorReference_;
    XiCvListColumnSet columns_{*this};
    bool viewOverTable_ = false; // view_ was made here over a table the definition named

    XiHandle<XiCvListClientImp> client_; // registered with view_ while it is bound
    XiCvListViewListeners viewListeners_;
    XiString rowName_;                   // 3350
    ActionExpression countVariable_;     // 3375
    ActionExpression markedCountVariable_;
    XiResAction enterRowAction_, leaveRowAction_, rowChangedAction_, markChangedAction_, rowAction_;
    XiHandle<XiDbTableImp> ownTable_; // a table the definition made; shown by view_
    bool idRegistered_ = false;       // the list's own id is in its interface's list
    // Runs the action with the interface's context; nothing outside a window.
    void RunListAction(const XiResAction& action);

    friend class XiCvListChoice;
    friend class XiCvListClipboard;
    friend class XiCvListColumnSet;
    friend class XiCvListColumnChange;
    friend class XiCvListCurrentRow;
    friend class XiCvListDragDrop;
    friend class XiCvListDefinedSize;
    friend class XiCvListEditing;
    friend class XiCvListFocus;
    friend class XiCvListFollowers;
    friend class XiCvListKeyValues;
    friend class XiCvListMarks;
    friend class XiCvListReader;
    friend class XiCvListRecords;
    friend class XiCvListReload;
    friend class XiCvListRowChanges;
    friend class XiCvListRowEvent;
    friend class XiCvListRowScope;
    friend class XiCvListRowWindow;
    friend class XiCvListSearch;
    friend class XiCvListSelection;
    friend class XiCvListSnapshot;
    friend class XiCvListSavedState;
    friend class XiCvListSorting;

    XiCvListChoice choice_{*this};
    XiCvListClipboard clipboard_{*this};
    XiCvListColumnChange columnChange_{*this};
    XiCvListCurrentRow current_{*this};
    XiCvListDefinedSize definedSize_{*this};
    XiCvListDragDrop dragDrop_{*this};
    XiCvListEditing editing_{*this};
    XiCvListFocus focus_{*this};
    XiCvListFollowers followers_{*this};
    XiCvListKeyValues keyValues_{*this};
    XiCvListMarks marks_{*this};
    XiCvListReader reader_{*this};
    XiCvListRecords records_{*this};
    XiCvListReload reload_{*this};
    XiCvListRowChanges rowChanges_{*this};
    XiCvListRowEvent rowEvent_{*this};
    XiCvListRowScope rowScope_{*this};
    XiCvListRowWindow rowWindow_{*this};
    XiCvListSearch search_{*this};
    XiCvListSelection selection_{*this};
    XiCvListSnapshot snapshot_{*this};
    XiCvListSavedState savedState_{*this};
    XiCvListSorting sorts_{*this};
};

// Registers the data-bound list's creator (XiCvListImp::Create) in the
// object map under its type code (3121), and the bound column's
// (RegisterBoundColumn).
void RegisterDataBoundList();

// Installs the drop-down window's column hook: a choice with a second value
// brings the list's column 4 forward.
void RegisterDropDownColumnHook();
