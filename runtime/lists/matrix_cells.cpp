// The matrix list's cell records: the cell filter's pairs, the lookup
// index check, finding, preparing, editing and writing a cell's record,
// clearing and pasting cells, and following changes made elsewhere.
#include <cassert>

#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/key.h"
#include "runtime/app/application.h"
#include "runtime/lists/matrix_list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/row_changes.h"
#include "script/model/action_errors.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/list/cell_range.h"

namespace {

// Operator codes of the expressions the cell filter is made of.
constexpr int32_t kXiOpEqual = 22;
constexpr int32_t kXiOpAnd = 29;

// Assigns the value into the target, converted to the target's type.
void AssignInto(const XiValue& target, const XiValue& value) {
    // The temporary is a second handle to the same value object, so the assignment reaches the
    // row's own value although target is a const reference.
    XiValue(target).AssignValue(value);
}

// Sets the list's busy flag while it lives (writes do not write again).
struct BusyList {
    // The old state is read before the flag is raised, so a guard nested in another puts back true
    // and the list stays busy until the outer one ends.
    explicit BusyList(XiCvAbstractListImp& list) : list_(list), was_(list.IsBusy()) { list_.SetBusy(true); }
    ~BusyList() { list_.SetBusy(was_); }
    XiCvAbstractListImp& list_;
    bool was_;
};

// Equal primary key parts are enough, so records that differ in other fields still match. Without
// a table or a primary key the whole records have to be equal.
bool SameKey(const XiDbTableImp* table, const XiDbRowImp& a, const XiDbRowImp& b) {
    const XiDbKeyImp* key = table ? table->PrimaryKey() : nullptr;
    if (!key)
        return a.Compare(b) == 0;
    return a.CompareByKeyParts(key->GetFieldIterator(), b) == 0;
}

// A table's pending error goes to the notes, and the table forgets it.
void ReportTableError(XiDbTableImp& table) {
    const XiError& errors = table.GetErrorReceiver();
    // A receiver with code 0 holds no error, so it adds no note.
    if (errors.IsEmpty() || errors->GetCode() == 0)
        return;
    ReportActionNote(errors->GetCode(), errors->GetMessage());
    errors->Clear();
}

} // namespace

// --- Cell filter and lookup index -------------------------------------------------------

bool XiCvMatrixListImp::IsCellField(const XiExpr& operand, XiValue& field) {
    if (operand.IsEmpty() || !operand->IsAccessor() || cellGroup_.IsEmpty())
        return false;
    XiHandle<XiVariableImp> variable;
    operand->GetVariable(variable, XiExprContext(cellGroup_->GetContext().Get()));
    const XiDbRow& row = cellGroup_->GetFirstRow();
    if (variable.IsEmpty() || row.IsEmpty())
        return false;
    // The match is by identity of the variable object, not by name.
    for (int32_t i = 0; i < row->GetColumnCount(); ++i)
        if (row->ColumnAt(i)->GetVariable().Get() == variable.Get()) {
            // This is a handle to the row's own value, not a copy: ApplyFilterValues later writes
            // through it straight into the cell group's row, and CheckLookupIndex recognises the
            // column by the same identity.
            field = row->ColumnAt(i)->GetValue();
            return true;
        }
    return false;
}

// Splits the filter into pairs of a cell field and a value expression. With a and b as cell
// fields, "a = 5 And 7 = b" gives the fields a, b and the values 5, 7. An empty filter, another
// operator or an equality without a cell field gives false; pairs pushed before that stay in the
// vectors.
bool XiCvMatrixListImp::AnalyseCellFilter(const XiExpr& filter) {
    if (filter.IsEmpty())
        return false;
    XiExpr left, right;
    filter->GetChild(left, 0);
    filter->GetChild(right, 1);
    switch (filter->GetOperatorCode()) {
    case kXiOpAnd:
        return AnalyseCellFilter(left) && AnalyseCellFilter(right);
    case kXiOpEqual: {
        XiValue field;
        if (IsCellField(left, field)) {
            // Entry i of one vector belongs to entry i of the other, so both grow together. When
            // both operands are cell fields, the left one is the field to be set.
            filterFields_.push_back(field);
            filterValues_.push_back(right);
            return true;
        }
        if (IsCellField(right, field)) {
            filterFields_.push_back(field);
            filterValues_.push_back(left);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Checks that a lookup gets a value for each part of the cell index, from the row key, the column
// key or a filter pair; the pairs have to be collected first. With index parts on fields 1, 2 and
// 3, keys on 1 and 2 and no pair for 3, field 3 is reported.
void XiCvMatrixListImp::CheckLookupIndex() {
    indexFilterValues_.clear();
    if (cellTable_.IsEmpty() || cellGroup_.IsEmpty() || cellIndex_ < 0 ||
        cellIndex_ >= cellTable_->GetIndexCount())
        return;
    XiDbIndex index;
    cellTable_->GetIndex(index, cellIndex_);
    const XiDbRow& row = cellGroup_->GetFirstRow();
    auto coveredBy = [](const XiDbForeignKeyImp* key, int32_t position) {
        // A null key covers nothing, which the loop condition takes care of.
        for (int32_t i = 0; key && i < key->GetPartCount(); ++i)
            if (key->PartAt(i)->GetFieldPosition() == position)
                return true;
        return false;
    };
    for (int32_t i = 0; index.IsSet() && i < index->GetPartCount(); ++i) {
        const XiDbIndexFieldImp* part = index->PartAt(i);
        const int32_t position = part->GetFieldPosition();
        if (coveredBy(rowForeignKey_.Get(), position) || coveredBy(columnForeignKey_.Get(), position))
            continue;
        const XiDbColumnImp* column = row.IsSet() ? row->ColumnAtOrNull(position) : nullptr;
        bool covered = false;
        assert(filterValues_.size() == filterFields_.size());
        for (size_t f = 0; column && f < filterFields_.size() && !covered; ++f) {
            if (filterFields_[f].Get() != column->GetValue().Get())
                continue;
            covered = true;
            // Values are collected for index 0 only, so HasNullFilterValue is false whenever the
            // cells are looked up by another index.
            if (cellIndex_ == 0)
                indexFilterValues_.push_back(filterValues_[f]);
        }
        if (covered)
            continue;
        XiString message;
        LookupString(message, kXiMsgMatrixUncoveredIndexField, part->GetField()->GetName().c_str());
        // The loop goes on after a report, so each uncovered part gets its own message.
        if (cellsErrors_.IsSet())
            cellsErrors_->Report(kXiErrMatrixDefinition, message);
        else
            ReportActionNote(kXiErrMatrixDefinition, message);
    }
}

// --- Cell lookup ------------------------------------------------------------------------

void XiCvMatrixListImp::CopyKeyValues(const XiDbForeignKeyImp* key, const XiDbRowImp& source,
                                      const std::vector<int32_t>& positions) {
    assert(cellGroup_.IsSet());
    const XiDbRow& target = cellGroup_->GetFirstRow();
    if (!key || target.IsEmpty())
        return;
    // Key part i takes the source field at positions[i]: parts on cell fields 2 and 5 with
    // positions 0 and 1 copy source field 0 into 2 and source field 1 into 5. The shorter length
    // ends the loop, so neither list is read past its end.
    const int32_t count = std::min(key->GetPartCount(), static_cast<int32_t>(positions.size()));
    for (int32_t i = 0; i < count; ++i) {
        XiDbColumnImp* to = target->ColumnAtOrNull(key->PartAt(i)->GetFieldPosition());
        const XiDbColumnImp* from = source.ColumnAtOrNull(positions[static_cast<size_t>(i)]);
        if (to && from)
            AssignInto(to->GetValue(), from->GetValue());
    }
}

// The expressions are evaluated at each call rather than once, so a lookup follows values that
// have changed since the last one.
void XiCvMatrixListImp::ApplyFilterValues() {
    assert(cellGroup_.IsSet());
    const XiExprContext context(cellGroup_->GetContext().Get());
    assert(filterValues_.size() == filterFields_.size());
    for (size_t i = 0; i < filterFields_.size(); ++i) {
        XiValue value;
        filterValues_[i]->Evaluate(value, context);
        // An expression without a value sets the field to null; otherwise the field would keep
        // what the previous lookup left there.
        if (value.IsSet())
            (void)XiValue(filterFields_[i]).AssignValue(value);
        else
            filterFields_[i]->SetNull(true);
    }
}

// Looks up the record where a row and a column meet. The cell group's first row carries the search
// values in and the found record out, so the result is good only until the next FindCell or
// PrepareCell. After nullptr the row is no stored cell, and callers that need one go on to
// PrepareCell.
XiDbAccessRowImp* XiCvMatrixListImp::FindCell(const XiDbRowImp& rowRecord, const XiDbRowImp& columnRecord) {
    assert(CellPartsAgree());
    cellFound_ = false;
    if (cellGroup_.IsEmpty() || cellTable_.IsEmpty() || cellIndex_ >= cellTable_->GetIndexCount())
        return nullptr;
    // The filter comes after the keys, so its value wins on a field that both set.
    CopyKeyValues(rowForeignKey_.Get(), rowRecord, rowKeyPositions_);
    CopyKeyValues(columnForeignKey_.Get(), columnRecord, columnKeyPositions_);
    ApplyFilterValues();
    XiDbIndex index;
    cellTable_->GetIndex(index, cellIndex_);
    const XiDbRow& row = cellGroup_->GetFirstRow();
    // The key is a copy because FindRecord puts the found record into the group's row and would
    // otherwise write over the values it searches by.
    XiDbRowImp key(*row);
    key.CopyValuesFrom(*row);
    if (!cellTable_->FindRecord(index, key, *row, XiHandleBase()))
        return nullptr;
    cellFound_ = true;
    return cellGroup_->AccessRowAt(0);
}

// Sets up the record of a missing cell in the cell group without storing it. With cellFound_
// false, an edit begun on it ends in an insert.
XiDbAccessRowImp* XiCvMatrixListImp::PrepareCell(const XiDbRowImp& rowRecord,
                                                 const XiDbRowImp& columnRecord) {
    cellFound_ = false;
    if (cellGroup_.IsEmpty())
        return nullptr;
    // The reset clears what the last lookup left in fields that neither keys nor filter set. It
    // has to come first, or it would wipe the key values.
    cellGroup_->GetFirstRow()->ResetColumns();
    CopyKeyValues(rowForeignKey_.Get(), rowRecord, rowKeyPositions_);
    CopyKeyValues(columnForeignKey_.Get(), columnRecord, columnKeyPositions_);
    ApplyFilterValues();
    return cellGroup_->AccessRowAt(0);
}

// The column returned belongs to the cell group's row, so it has to be read before the next
// lookup. It is null when there is no cell group or no such column.
XiDbColumnImp* XiCvMatrixListImp::GetCellValue(const XiDbRowImp& rowRecord, const XiDbRowImp& columnRecord,
                                               int32_t index) {
    XiDbAccessRowImp* cell = FindCell(rowRecord, columnRecord);
    if (!cell)
        cell = PrepareCell(rowRecord, columnRecord);
    return cell && cell->GetRow().IsSet() ? cell->GetRow()->ColumnAtOrNull(index) : nullptr;
}

// Tells whether a filter value that goes into the index is missing or null at this moment.
// WriteCell then stores nothing, so no cell record gets a null in that index field.
bool XiCvMatrixListImp::HasNullFilterValue() {
    if (indexFilterValues_.empty() || cellGroup_.IsEmpty())
        return false;
    const XiExprContext context(cellGroup_->GetContext().Get());
    for (const XiExpr& expression : indexFilterValues_) {
        XiValue value;
        expression->Evaluate(value, context);
        if (value.IsEmpty() || value->IsNull())
            return true;
    }
    return false;
}

// --- Editing a cell ---------------------------------------------------------------------

void XiCvMatrixListImp::BeginCellEdit() {
    if (editBuffer_.IsEmpty() || cellGroup_.IsEmpty())
        return;
    // The edit works on a copy because each lookup, such as one for filling another cell, moves
    // the cell group to a different record.
    editBuffer_->CopyFrom(*cellGroup_);
    // Saved rows equal to the current values make the buffer count as unchanged until a value is
    // edited.
    editBuffer_->MakeSavedRows();
    editBuffer_->WriteBack();
    // Later lookups change cellFound_, so the edit keeps its own flag for the choice between
    // update and insert.
    editFound_ = cellFound_;
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (interface && interface->GetContext().IsSet())
        XiCvListFollowers::RefreshListsOfTable(*interface->GetContext(), editBuffer_->AccessRowAt(0)->GetName());
    if (beforeEdit_.IsSet()) {
        const XiHandle<XiResVariableContextImp> cells = CellRowGroupContext();
        // The action runs in the context of the cell row group, or in the interface's when there
        // is none; with neither it gets an empty handle.
        beforeEdit_->Execute(cells.IsSet() ? cells
                                           : XiHandle<XiResVariableContextImp>(
                                                 interface ? interface->GetContext().Get() : nullptr),
                             XiValue());
    }
}

// The result can be null, so callers test it before they begin a transaction.
XiDbDatabaseImp* XiCvMatrixListImp::CellDatabase() const {
    return cellTable_.IsSet() ? cellTable_->GetDatabase() : nullptr;
}

void XiCvMatrixListImp::ReportNoDatabase() {
    // A table without database has nothing to write through: a definite
    // error rather than whatever the table's receiver happens to hold.
    XiString message = cellTable_.IsSet() && cellTable_->GetErrorReceiver().IsSet()
                           ? cellTable_->GetErrorReceiver()->GetMessage()
                           : XiString();
    // The table's name stands in when its receiver has no text; without a table the note has an
    // empty message.
    if (message.IsEmpty() && cellTable_.IsSet())
        message = cellTable_->GetName();
    ReportActionNote(kXiErrMatrixWrite, message);
}

// Stores the edit buffer in a transaction of its own. True also covers the cases with nothing to
// write: no buffer, no changed value or a null filter value. After false the buffer still counts
// as changed, so a later call tries again.
bool XiCvMatrixListImp::WriteCell() {
    BusyList busy(*this);
    if (editBuffer_.IsEmpty() || !XiCvListEditing::HasChangedValues(*editBuffer_) || HasNullFilterValue())
        return true;
    XinCursorWaitBegin();
    XiDbAccessRowImp* access = editBuffer_->AccessRowAt(0);
    XiDbTableImp* table = access->GetTable();
    XiDbDatabaseImp* database = table ? table->GetDatabase() : nullptr;
    if (!database) {
        ReportNoDatabase();
        return false;
    }
    if (!database->BeginTransaction(false)) {
        ReportTableError(*table);
        return false;
    }
    // Only a record that was found is updated; a prepared one is inserted.
    // A refused update is never retried as an insert: that would store a
    // second record for a cell that has one.
    XiDbRowImp& record = *access->GetRow();
    // The saved row holds the values as read and tells UpdateRecord which record to replace.
    const bool stored = editFound_ && access->GetSavedRow().IsSet()
                            ? table->UpdateRecord(*access->GetSavedRow(), record)
                            : table->InsertRecord(record, false);
    if (!stored) {
        (void)database->EndTransaction(false);
        ReportTableError(*table);
        if (XiCvApplication* application = XiCvApplication::Get())
            application->UpdateDatabaseChangedState();
        return false;
    }
    const bool committed = database->EndTransaction(true);
    // The buffer counts as stored only once the transaction is committed. Setting editFound_ makes
    // the next change to a newly inserted cell an update of that record instead of a second
    // insert.
    if (committed) {
        editBuffer_->WriteBack();
        editFound_ = true;
    } else {
        ReportTableError(*table);
    }
    if (XiCvApplication* application = XiCvApplication::Get())
        application->UpdateDatabaseChangedState();
    return committed;
}

// Chooses its context as BeginCellEdit does. WriteCell does not call it, so running it after a
// store is up to the caller.
void XiCvMatrixListImp::RunAfterWriteAction() {
    if (afterWrite_.IsEmpty())
        return;
    XiCvInterfaceImp* interface = RuntimeInterface();
    const XiHandle<XiResVariableContextImp> cells = CellRowGroupContext();
    afterWrite_->Execute(cells.IsSet() ? cells
                                       : XiHandle<XiResVariableContextImp>(
                                             interface ? interface->GetContext().Get() : nullptr),
                         XiValue());
}

// Changes the edit buffer only; the table gets the value through WriteCell. An index without a
// column is ignored.
void XiCvMatrixListImp::SetEditValue(int32_t index, const XiValue& value) {
    if (editBuffer_.IsEmpty())
        return;
    if (XiDbColumnImp* column = editBuffer_->GetFirstRow()->ColumnAtOrNull(index))
        AssignInto(column->GetValue(), value);
}

// Sets the bound field of a stored cell to null by an update, so the record itself stays. A cell
// without a record is left as it is.
void XiCvMatrixListImp::ClearCell(XiCvMatrixCellImp& cell) {
    XiCvColumnImp* column = cell.GetCvColumn();
    const XiHandle<XiDbArrayPositionImp> position =
        template_.IsSet() ? template_->GetBoundPosition() : XiHandle<XiDbArrayPositionImp>();
    if (!column || position.IsEmpty() || !column->IsKindOf(XiCvMatrixColumnImp::StaticTypeId()))
        return;
    // The cast relies on the kind test above.
    const XiDbRow& key = static_cast<XiCvMatrixColumnImp*>(column)->GetKeyRecord();
    const XiDbRow row = cell.GetRowRecord();
    // A successful FindCell leaves the stored record in the cell group, where the update below
    // takes it as the old one.
    if (key.IsEmpty() || row.IsEmpty() || !FindCell(*row, *key))
        return;
    XiDbDatabaseImp* database = CellDatabase();
    if (!database) {
        ReportNoDatabase();
        return;
    }
    // The null goes into a copy, so that the group's row keeps the old values that UpdateRecord
    // needs beside the new ones.
    XiDbRowGroup copy = XiMake<XiDbRowGroupImp>(*cellTable_);
    copy->AssignRow(*cellGroup_->GetFirstRow());
    XiDbColumnImp* field = copy->GetFirstRow()->ColumnAtOrNull(position->GetColumnIndex());
    if (!field)
        return;
    field->GetValue()->SetNull(true);
    if (!database->BeginTransaction(false)) {
        ReportTableError(*cellTable_);
        return;
    }
    if (!cellTable_->UpdateRecord(*cellGroup_->GetFirstRow(), *copy->GetFirstRow())) {
        (void)database->EndTransaction(false);
        ReportTableError(*cellTable_);
        return;
    }
    if (!database->EndTransaction(true))
        ReportTableError(*cellTable_);
    // The focused cell goes on editing the stored record.
    if (const XiHandle<XiCvMatrixCellImp> focus = FocusCell(); focus.IsSet() &&
                                                               focus->GetListRow() == cell.GetListRow() &&
                                                               focus->GetCvColumn() == cell.GetCvColumn()) {
        (void)FindCell(*row, *key);
        // The group's row held the values from before the update until FindCell read the record
        // again; only then can the edit buffer copy it.
        BeginCellEdit();
    }
}

// --- Paste ------------------------------------------------------------------------------

bool XiCvMatrixListImp::AssignFieldsFromText(XiDbRowGroupImp& group, XiCvDeltaRowGroupImp& undo,
                                             const std::vector<XiString>& fields, XiCellRangeImp& selection) {
    // Pastes texts into the selected columns of one row, in one transaction, and returns whether
    // at least one cell was stored. The list of texts must not be empty, as the index below is
    // taken modulo its size.
    assert(!fields.empty());
    XiDbDatabaseImp* database = CellDatabase();
    if (cellTable_.IsEmpty() || group.GetAccessRowCount() == 0 || group.GetFirstRow().IsEmpty())
        return false;
    if (!database) {
        ReportNoDatabase();
        return false;
    }
    const XiDbRow rowRecord = group.GetFirstRow();
    XiDbRowGroup work = XiMake<XiDbRowGroupImp>(*cellTable_);
    if (!database->BeginTransaction(false)) {
        ReportTableError(*cellTable_);
        return false;
    }
    // The row is looked up once for all columns. It is -1 when the list does not show the record;
    // cells are then stored but not redrawn.
    const int32_t shownRow = RowOfRecord(*rowRecord);
    bool changed = false;
    size_t next = 0;
    selection.ResetColumns();
    for (int32_t c = selection.NextColumn(); c >= 0; c = selection.NextColumn()) {
        const XiString& text = fields[next];
        // The text is used up before the column is tested, so a skipped column does not shift the
        // others. Texts A and B over columns 2, 3 and 4 go out as A, B, A, even if column 3 is
        // read-only.
        next = (next + 1) % fields.size();
        if (c >= GetChildCount())
            continue;
        XiHandle<XiControlImp> child;
        GetChild(child, c);
        if (child.IsEmpty() || child.Get() == rowColumn_.Get() ||
            !child->IsKindOf(XiCvMatrixColumnImp::StaticTypeId()))
            continue;
        auto& column = static_cast<XiCvMatrixColumnImp&>(*child);
        const XiHandle<XiDbArrayPositionImp> position = column.GetBoundPosition();
        if (position.IsEmpty() || column.GetKeyRecord().IsEmpty() || column.HasAttribute(kXiColumnReadOnly))
            continue;
        const bool found = FindCell(*rowRecord, *column.GetKeyRecord()) != nullptr;
        if (!found && text.IsEmpty())
            continue; // an empty text leaves a missing cell missing
        // The failed lookup changed only key and filter fields, so the row has to be reset, or the
        // insert would carry values of the cell handled before.
        if (!found)
            (void)PrepareCell(*rowRecord, *column.GetKeyRecord());
        // The saved rows take the values from before the paste, which both UpdateRecord and the
        // undo record need.
        work->AssignRow(*cellGroup_->GetFirstRow());
        work->MakeSavedRows();
        work->WriteBack();
        XiDbColumnImp* field = work->GetFirstRow()->ColumnAtOrNull(position->GetColumnIndex());
        if (!field)
            continue;
        // An empty text becomes null only where the column says so; elsewhere it is converted like
        // any other. A text that does not convert leaves its cell unchanged.
        if (text.IsEmpty() && column.EmptyMeansNull())
            field->GetValue()->SetNull(true);
        else if (!XiCvConvertCellText(field->GetValue(), text))
            continue;
        XiDbRowImp& record = *work->GetFirstRow();
        const bool stored = found ? cellTable_->UpdateRecord(*work->AccessRowAt(0)->GetSavedRow(), record)
                                  : cellTable_->InsertRecord(record, false);
        // A refused cell is reported and passed over, while the transaction goes on with the
        // remaining columns.
        if (!stored) {
            ReportTableError(*cellTable_);
            continue;
        }
        // The undo record of an update is built while the work group still has the old values in
        // its saved rows and the new ones in its rows. An inserted record has no earlier values,
        // so it gets another kind of record.
        if (found)
            undo.Add(XiMake<XiCvDeltaRowChangeImp>(*work));
        else
            undo.Add(XiMake<XiCvDeltaRowInsertImp>(*work));
        changed = true;
        if (shownRow >= 0)
            RefreshCell(shownRow, column);
    }
    if (!database->EndTransaction(true))
        ReportTableError(*cellTable_);
    return changed;
}

// --- Changes made elsewhere -------------------------------------------------------------

XiHandle<XiCvMatrixCellImp> XiCvMatrixListImp::FocusCell() const {
    XiHandle<XiInterfaceImp> interface;
    GetInterface(interface);
    XiHandle<XiControlImp> focus;
    if (interface.IsSet())
        interface->GetFocusControl(focus);
    if (focus.IsEmpty() || !focus->IsKindOf(XiCvMatrixCellImp::StaticTypeId()))
        return {};
    XiHandle<XiCvMatrixCellImp> cell(static_cast<XiCvMatrixCellImp*>(focus.Get()));
    // A cell of another matrix list passes the kind test too, so the owner decides.
    return cell->GetCvList() == this ? cell : XiHandle<XiCvMatrixCellImp>();
}

bool XiCvMatrixListImp::IsFocusCell(const XiCvMatrixColumnImp& column, const XiDbRowImp& rowRecord) const {
    const XiHandle<XiCvMatrixCellImp> cell = FocusCell();
    if (cell.IsEmpty() || cell->GetCvColumn() != &column)
        return false;
    const XiDbRow row = cell->GetRowRecord();
    // Rows are compared by key, so the focus is recognised even when the row's other fields have
    // changed.
    return row.IsSet() && SameKey(GetTable(), *row, rowRecord);
}

// Returns the list row that shows the record, or -1 without a view or table. The record is put
// into a group made like the view's, since FindRow searches by a group.
int32_t XiCvMatrixListImp::RowOfRecord(const XiDbRowImp& rowRecord) {
    if (GetView().IsEmpty() || !GetTable())
        return -1;
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*GetView()->GetRowGroup());
    group->AssignRow(rowRecord);
    return FindRow(group);
}

void XiCvMatrixListImp::RefreshCell(int32_t row, const XiCvMatrixColumnImp& column) {
    // A negative row is let through quietly.
    if (!IsCreated() || row < 0)
        return;
    XiHandle<XiCellImp> cell;
    const_cast<XiCvMatrixColumnImp&>(column).GetCell(cell, row);
    if (cell.IsSet())
        cell->RequestCells();
}

// Follows a cell record changed elsewhere: its foreign keys lead back to the row and the column,
// whose cell is then redrawn. When the row record is not found or not shown, it returns before
// touching the edit buffer.
void XiCvMatrixListImp::CellChanged(const XiDbRowImp& cellRecord) {
    XiDbTableImp* rowTable = GetTable();
    if (!rowTable || !rowTable->PrimaryKey() || rowTable->GetIndexCount() == 0 || !rowForeignKey_.IsSet())
        return;
    // The row record the cell record belongs to, by its row foreign key.
    XiDbRowGroup rowGroup = XiMake<XiDbRowGroupImp>(*rowTable);
    const XiDbRow& rowKey = rowGroup->GetFirstRow();
    const XiDbKeyImp* rowPrimary = rowTable->PrimaryKey();
    // This is CopyKeyValues the other way round: part i of the foreign key in the cell record
    // fills part i of the row table's primary key.
    for (int32_t i = 0; i < std::min(rowForeignKey_->GetPartCount(), rowPrimary->GetPartCount()); ++i) {
        XiDbColumnImp* to = rowKey->ColumnAtOrNull(rowPrimary->PartAt(i)->GetFieldPosition());
        const XiDbColumnImp* from = cellRecord.ColumnAtOrNull(rowForeignKey_->PartAt(i)->GetFieldPosition());
        if (to && from)
            AssignInto(to->GetValue(), from->GetValue());
    }
    XiDbIndex primary;
    rowTable->GetIndex(primary, 0);
    XiDbRowImp key(*rowKey);
    key.CopyValuesFrom(*rowKey);
    // Until here the row has only its key fields filled; FindRecord completes it, so that
    // RowOfRecord searches with the whole record.
    if (!rowTable->FindRecord(primary, key, *rowKey, XiHandleBase()))
        return;
    const int32_t row = RowOfRecord(*rowKey);
    if (row < 0)
        return;
    // The column of the cell record, by its column foreign key.
    XiCvMatrixColumnImp* column = nullptr;
    XiDbTableImp* columnTable = columnView_.IsSet() ? columnView_->GetTable() : nullptr;
    if (columnTable && columnTable->PrimaryKey() && columnForeignKey_.IsSet()) {
        // Only the key fields are filled, and FindMatrixColumn gets this record to find the column
        // by. Without a column table or key the column stays null and no cell is redrawn.
        XiDbRowImp columnKey(*columnTable);
        const XiDbKeyImp* columnPrimary = columnTable->PrimaryKey();
        for (int32_t i = 0; i < std::min(columnForeignKey_->GetPartCount(), columnPrimary->GetPartCount());
             ++i) {
            XiDbColumnImp* to = columnKey.ColumnAtOrNull(columnPrimary->PartAt(i)->GetFieldPosition());
            const XiDbColumnImp* from =
                cellRecord.ColumnAtOrNull(columnForeignKey_->PartAt(i)->GetFieldPosition());
            if (to && from)
                AssignInto(to->GetValue(), from->GetValue());
        }
        column = FindMatrixColumn(columnKey);
    }
    // A focused cell's edit follows the stored record.
    if (column && editBuffer_.IsSet() && IsFocusCell(*column, *rowKey)) {
        // The stored record replaces values typed but not yet written. As it becomes the saved row
        // too, WriteCell has nothing to store until the next edit, and that edit will be an
        // update.
        editBuffer_->AssignRow(cellRecord);
        editBuffer_->MakeSavedRows();
        editBuffer_->WriteBack();
        editFound_ = true;
    }
    if (column)
        RefreshCell(row, *column);
}

// --- Cell requests ----------------------------------------------------------------------

void XiCvMatrixListImp::OnCellRequest(const XiHandle<XiControlImp>& control, XiCellRequest& request) {
    (void)control;
    XiHandle<XiControlImp> child;
    // The request's value is the index of a child column and its first the list row. An index out
    // of range leaves the child empty, and the request goes on to FillCellRequest all the same.
    if (request.value >= 0 && request.value < GetChildCount())
        GetChild(child, request.value);
    if (child.IsSet() && child.Get() != rowColumn_.Get() &&
        child->IsKindOf(XiCvMatrixColumnImp::StaticTypeId())) {
        auto& column = static_cast<XiCvMatrixColumnImp&>(*child);
        // An expression column sees the cell's record through the cell row
        // group: it is positioned before the column fills the cell.
        const XiCvListRow* record = RowWindow().RowRecordOf(static_cast<int32_t>(request.first));
        // Bound columns, rows without a loaded record and columns without a key record skip the
        // lookup.
        if (!column.IsBound() && record && record->GetRecord().IsSet() && column.GetKeyRecord().IsSet()) {
            const XiDbRowImp& row = *record->GetRecord()->GetFirstRow();
            // For a missing cell the group is prepared, so that the expression sees this cell's
            // key and filter values and not the fields of the one looked up before.
            if (!FindCell(row, *column.GetKeyRecord()))
                (void)PrepareCell(row, *column.GetKeyRecord());
        }
    }
    FillCellRequest(request);
}
