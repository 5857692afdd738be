/*
 * Ties an ordered list of access rows to an expression context, so that columns can be reached by
 * name, by position or from expressions, and moves their values between groups and into tables.
 * The list and the context's variables change together, whenever a row is added, removed or
 * renamed. Names pass through ResolveColumn, and GetColumn turns the resulting position into a
 * column. New values enter at the first access row, after which its dependents re-read. An access
 * row can hold a saved row beside the current one: MakeSavedRows sets this baseline, HasChanges
 * and SaveChanges compare against it, and WriteBack moves it forward, so the baseline must exist
 * before the edits that are to be saved.
 */
#include "db/core/row_group.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "script/model/script_variable.h"

namespace {

// Messages of name resolution and of refused rows.
enum RowGroupMessage : int32_t {
    kMsgEmptyGroup = 2160,    // the (empty) row part
    kMsgRowWithoutRow = 2161, // no argument
    kMsgOtherDatabase = 2172, // row name
};

// An empty receiver makes this a no-op before any text is looked up; FindColumn and
// MakeAccessColumn rely on that to probe names silently.
template <class... A> void Report(const XiError& errors, int32_t code, int32_t id, const A&... args) {
    if (errors.IsEmpty())
        return;
    XiString message;
    LookupString(message, id, args...);
    errors->Report(code, message);
}

// Null for a null row, a row without a table, or a table without a database, so a caller comparing
// two results must first know that both tables exist.
XiDbDatabaseImp* DatabaseOf(const XiDbAccessRowImp* row) {
    return row && row->GetTable() ? row->GetTable()->GetDatabase() : nullptr;
}

} // namespace

// --- The group's context -----------------------------------------------------

void XiDbRowGroupContextImp::Clone(XiHandle<XiExprContextImp>& out) {
    (void)GetErrors(); // the clone shares one error collection
    // The copy carries the same uncounted group pointer, so an alias lookup through the clone
    // still reads the group, which must be alive at that time.
    out = XiHandle<XiExprContextImp>(new XiDbRowGroupContextImp(*this));
}

// An alias is translated before the inherited search: with a row named Customer under the alias c,
// looking up "c" by alias searches for "Customer". The first row with the alias wins, rows with an
// empty alias are passed over, and a text that matches no alias is searched as a plain name.
int32_t XiDbRowGroupContextImp::IndexOfVariable(const XiString& name, bool byAlias) {
    if (byAlias && group_) {
        for (int32_t i = 0; i < group_->GetAccessRowCount(); ++i) {
            XiDbAccessRowImp* row = group_->AccessRowAt(i);
            if (!row->GetAlias().IsEmpty() && std::strcmp(row->GetAlias().c_str(), name.c_str()) == 0)
                return XiResVariableContextImp::IndexOfVariable(row->GetName(), false);
        }
    }
    return XiResVariableContextImp::IndexOfVariable(name, false);
}

// --- Access columns ------------------------------------------------------------

XiDbColumn XiDbAccessColumnImp::GetColumn() const {
    // The column is fetched anew on each call, so a row that has since been replaced gives its
    // present column, and an index past its columns gives an empty handle.
    if (!row_ || row_->GetRow().IsEmpty())
        return XiDbColumn();
    return XiDbColumn(row_->GetRow()->ColumnAtOrNull(column_));
}

// Prefers the declared name because QualifyColumnNames renames only the variables. For a column Id
// of row Orders whose variable has become "Orders.Id", the variable's name would give
// "Orders.Orders.Id", which ResolveColumn would split into Orders and a column "Orders.Id" that
// the class does not declare.
XiString XiDbAccessColumnImp::GetQualifiedName() const {
    XiString text;
    XiDbColumn column = GetColumn();
    XiString columnName;
    if (column.IsSet()) {
        const XiDbRecordClassImp& recordClass = *row_->GetRow()->GetRecordClass();
        // A column can be added without being declared, so its index may lie past the
        // declarations; its variable's name is then the one left to use.
        columnName = column_ < recordClass.GetDeclarationCount()
                         ? recordClass.DeclarationAt(column_)->GetName()
                         : column->GetName();
    }
    text.Format("%s.%s", row_ ? row_->GetName().c_str() : "", columnName.c_str());
    return text;
}

// --- Construction ---------------------------------------------------------------

XiDbRowGroupImp::XiDbRowGroupImp(XiDbTableImp& table) : context_(new XiDbRowGroupContextImp(this)) {
    // The count is raised while the body runs, so that a handle to this group taken and released
    // on the way cannot bring it to zero before construction ends.
    IncRef();
    // The result needs no test: the database check applies only once the list holds a row, so the
    // first row is always accepted.
    AddAccessRow(XiDbAccessRow(new XiDbAccessRowImp(table.GetName(), table)), XiError());
    DecRef();
}

XiDbRowGroupImp::XiDbRowGroupImp(const XiDbAccessRow& accessRow)
    : context_(new XiDbRowGroupContextImp(this)) {
    assert(accessRow.IsSet());
    IncRef();
    AddAccessRow(accessRow, XiError());
    DecRef();
}

XiDbRowGroupImp::XiDbRowGroupImp(const XiDbRowGroupImp& other)
    : XiImp(), context_(new XiDbRowGroupContextImp(this)) {
    IncRef();
    for (int32_t i = 0; i < other.GetAccessRowCount(); ++i) {
        XiDbAccessRowImp* source = other.AccessRowAt(i);
        XiDbAccessRow parent;
        source->GetParent(parent);
        // Parents are translated by index, since the clone of row n is expected at index n of this
        // group. If Line at 1 follows Order at 0, the clone of Line gets this group's row 0 as its
        // parent. A parent outside the other group, or not placed before its row, has no clone yet
        // and becomes null.
        const int32_t at = parent.IsSet() ? other.IndexOf(parent.Get()) : -1;
        XiDbAccessRowImp* newParent =
            at >= 0 && at < i && at < GetAccessRowCount() ? AccessRowAt(at) : nullptr;
        source->Clone(newParent, *this);
    }
    // Values are copied by position, so this has to wait until all the clones are in the list.
    CopyFrom(other);
    DecRef();
}

XiDbRowGroupImp::~XiDbRowGroupImp() {
    context_.Reset();
    rows_.RemoveAll();
}

int32_t XiDbRowGroupImp::IndexOf(const XiDbAccessRowImp* row) const {
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        if (AccessRowAt(i) == row)
            return i;
    return -1;
}

// --- Rows and their variables ------------------------------------------------------

void XiDbRowGroupImp::DefineVariable(XiDbAccessRowImp& row) {
    // Without a row there is no object to serve as the variable's value. RemoveAccessRow makes the
    // same test before it removes a variable.
    if (row.GetRow().IsEmpty())
        return;
    XiHandle<XiVariableImp> variable(new XiResVariableImp(row.GetName(), row.GetRow()->GetObjectValue()));
    // A second row of a taken name joins the list without a variable.
    (void)context_->AddVariable(variable, false);
}

bool XiDbRowGroupImp::AddAccessRow(const XiDbAccessRow& row, const XiError& errors) {
    assert(row.IsSet());
    // Only a search row joining a non-empty group is tested, and only where both sides have a
    // table; otherwise the null from DatabaseOf would pass for a different database. The refusal
    // comes before the append, so the group stays as it was.
    if (rows_.GetCount() > 0 && row->IsSearch()) {
        XiDbDatabaseImp* mine = DatabaseOf(AccessRowAt(0));
        XiDbDatabaseImp* theirs = DatabaseOf(row.Get());
        if (row->GetTable() && GetFirstTable() && mine != theirs) {
            Report(errors, kXiDbErrDefinition, kMsgOtherDatabase, row->GetName());
            return false;
        }
    }
    rows_.Append(row);
    DefineVariable(*row);
    return true;
}

void XiDbRowGroupImp::RemoveAccessRow(const XiDbAccessRowImp* row) {
    const int32_t at = IndexOf(row);
    if (at < 0)
        return;
    // Keeps the access row alive after it leaves the list, because its dependents and its name are
    // still needed below.
    XiDbAccessRow hold(AccessRowAt(at));
    // Each recursive call also takes the dependent off this row's own list, in the loop further
    // down. Going backwards keeps the remaining indexes valid: of dependents 0, 1 and 2, removing
    // 2 leaves 0 and 1 in place.
    for (int32_t i = hold->GetDependentCount() - 1; i >= 0; --i)
        RemoveAccessRow(hold->DependentAt(i));
    // The index is looked up again, as removing dependents may have shifted the list.
    const int32_t index = IndexOf(row);
    if (index >= 0)
        rows_.RemoveAt(index);
    // Unlinks the row from the access row it follows; the search ends at the first one that lists
    // it as a dependent.
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        if (AccessRowAt(i)->IsDependent(row)) {
            AccessRowAt(i)->RemoveDependent(row);
            break;
        }
    if (hold->GetRow().IsSet())
        context_->RemoveVariable(hold->GetName());
}

void XiDbRowGroupImp::RenameFirstRow(const XiString& name) {
    if (rows_.GetCount() == 0)
        return;
    XiDbAccessRowImp* first = AccessRowAt(0);
    // The variable must go while the row still has its old name, the key by which the context
    // finds it.
    context_->RemoveVariable(first->GetName());
    first->SetName(name);
    DefineVariable(*first);
}

void XiDbRowGroupImp::RebindFirstRowVariable() {
    if (rows_.GetCount() == 0 || !AccessRowAt(0)->HasFieldList())
        return;
    XiDbAccessRowImp* first = AccessRowAt(0);
    // DefineVariable does not replace a variable whose name is taken, so the old one has to be
    // removed first or the context would keep the former object.
    context_->RemoveVariable(first->GetName());
    first->SetName(first->GetName());
    DefineVariable(*first);
}

// --- Names to positions --------------------------------------------------------------

XiHandle<XiDbArrayPositionImp> XiDbRowGroupImp::ResolveColumn(const XiString& name, bool byAlias,
                                                              const XiError& errors) const {
    // The split is at the first dot: "Order.Id" gives row part Order and column part Id, while
    // "a.b.c" gives a and "b.c". Without a dot the name is a column of the first access row.
    const char* dot = std::strchr(name.c_str(), '.');
    XiString rowPart, columnPart;
    int32_t rowIndex = 0;
    if (dot) {
        rowPart = XiString(name.c_str(), static_cast<int32_t>(dot - name.c_str()));
        columnPart = XiString(dot + 1);
        if (byAlias)
            for (int32_t i = 0; i < rows_.GetCount(); ++i)
                if (std::strcmp(AccessRowAt(i)->GetAlias().c_str(), rowPart.c_str()) == 0) {
                    // From here the row's real name stands in for the alias, in the search below
                    // and in any message.
                    rowPart = AccessRowAt(i)->GetName();
                    break;
                }
        rowIndex = -1;
        for (int32_t i = 0; i < rows_.GetCount() && rowIndex < 0; ++i)
            if (XiDbNamesEqual(AccessRowAt(i)->GetName(), rowPart))
                rowIndex = i;
        if (rowIndex < 0) {
            Report(errors, kXiDbErrAction, kXiMsgNoSuchRow, rowPart);
            return {};
        }
    } else {
        columnPart = name;
        // Row 0 is assumed for a name without a dot, so an empty list has to be caught before
        // AccessRowAt is called.
        if (rows_.GetCount() == 0) {
            Report(errors, kXiDbErrAction, kMsgEmptyGroup, rowPart);
            return {};
        }
    }
    XiDbAccessRowImp* row = AccessRowAt(rowIndex);
    if (row->GetRow().IsEmpty()) {
        Report(errors, kXiDbErrAction, kMsgRowWithoutRow);
        return {};
    }
    // The record class may be shared and declare more columns than this row has. With five
    // declarations and three columns, a name declared at index 4 is found in the class but counts
    // as missing here.
    const int32_t column = row->GetRow()->GetRecordClass()->IndexOf(columnPart);
    if (column < 0 || column >= row->GetRow()->GetColumnCount()) {
        Report(errors, kXiDbErrAction, kXiMsgFieldNotInTable, columnPart,
               rowPart.IsEmpty() ? row->GetName() : rowPart);
        return {};
    }
    return XiMake<XiDbArrayPositionImp>(rowIndex, column);
}

XiDbColumn XiDbRowGroupImp::FindColumn(const XiString& name, bool byAlias) const {
    XiHandle<XiDbArrayPositionImp> position = ResolveColumn(name, byAlias, XiError());
    return position.IsSet() ? GetColumn(*position) : XiDbColumn();
}

XiDbColumn XiDbRowGroupImp::GetColumn(const XiDbArrayPositionImp& position) const {
    const int32_t row = position.GetRowIndex();
    // Both indexes are checked at the time of use, because a position may have been made before
    // rows were removed or replaced.
    if (row < 0 || row >= rows_.GetCount() || AccessRowAt(row)->GetRow().IsEmpty())
        return XiDbColumn();
    return XiDbColumn(AccessRowAt(row)->GetRow()->ColumnAtOrNull(position.GetColumnIndex()));
}

XiHandle<XiDbArrayPositionImp> XiDbRowGroupImp::PositionOfColumn(const XiDbColumn& column) const {
    if (column.IsEmpty())
        return {};
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        const XiDbRow& row = AccessRowAt(i)->GetRow();
        // The column's own position is accepted only if this very object sits there, so a
        // like-named column of another group is not mistaken for one of these.
        if (row.IsSet() && row->ColumnAtOrNull(column->GetPosition()) == column.Get())
            return XiMake<XiDbArrayPositionImp>(i, column->GetPosition());
    }
    return {};
}

XiHandle<XiDbAccessColumnImp> XiDbRowGroupImp::MakeAccessColumn(const XiString& name) const {
    XiHandle<XiDbArrayPositionImp> position = ResolveColumn(name, false, XiError());
    if (position.IsEmpty())
        return {};
    return XiMake<XiDbAccessColumnImp>(AccessRowAt(position->GetRowIndex()), position->GetColumnIndex());
}

// --- Values ----------------------------------------------------------------------------

void XiDbRowGroupImp::AssignRow(const XiDbRowImp& row) {
    // Needs at least one access row, as do the refresh and propagate methods below. The first row
    // must hold its new values before the dependents are updated, since they follow from it.
    XiDbAccessRowImp* first = AccessRowAt(0);
    first->AssignRow(row);
    first->UpdateDependents();
}

void XiDbRowGroupImp::AssignAccessRow(const XiDbAccessRowImp& row) {
    XiDbAccessRowImp* first = AccessRowAt(0);
    first->AssignFromAccessRow(row);
    first->UpdateDependents();
}

void XiDbRowGroupImp::Refresh() {
    AccessRowAt(0)->UpdateDependents();
}

void XiDbRowGroupImp::RefreshExcept(const XiDbDatabaseImp* database, XiTypeId tableType) {
    AccessRowAt(0)->RecalculateDependentsExcept(database, tableType);
}

void XiDbRowGroupImp::Propagate(XiChangedVariableList& changed) {
    AccessRowAt(0)->Propagate(changed);
}

void XiDbRowGroupImp::Bind(const XiResScope& context) {
    // The parent is set before the rows bind, so their conditions can reach the outer names
    // through the group's context as well as the group's own rows.
    context_->SetParent(context);
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        AccessRowAt(i)->Bind(XiResScope(context_));
}

namespace {

// Which row of the other group's access rows a copy reads.
enum class SourceRow { kCurrent, kSaved };

// Copies into each current row of mine from the row at the same position of
// other, where both are set; copy is the row's copy of all or of the
// changed values. Inline: the range walk copies a group per record.
inline void CopyRowByRow(const XiDbRowGroupImp& mine, const XiDbRowGroupImp& other, SourceRow source,
                         void (XiDbRowImp::*copy)(const XiDbRowImp&)) {
    // Rows are paired by position alone, not by name or table: between groups of three and two
    // rows, rows 0 and 1 are copied and the third is left untouched.
    const int32_t count = std::min(mine.GetAccessRowCount(), other.GetAccessRowCount());
    for (int32_t i = 0; i < count; ++i) {
        const XiDbRow& target = mine.AccessRowAt(i)->GetRow();
        const XiDbAccessRowImp& from = *other.AccessRowAt(i);
        const XiDbRow& theirs = source == SourceRow::kSaved ? from.GetSavedRow() : from.GetRow();
        if (target.IsSet() && theirs.IsSet())
            ((*target).*copy)(*theirs);
    }
}

} // namespace

void XiDbRowGroupImp::CopyFrom(const XiDbRowGroupImp& other) {
    if (&other != this)
        CopyRowByRow(*this, other, SourceRow::kCurrent, &XiDbRowImp::CopyValuesFrom);
}

void XiDbRowGroupImp::CopyChangedFrom(const XiDbRowGroupImp& other) {
    if (&other != this)
        CopyRowByRow(*this, other, SourceRow::kCurrent, &XiDbRowImp::CopyChangedValuesFrom);
}

void XiDbRowGroupImp::CopySavedFrom(const XiDbRowGroupImp& other) {
    // There is no test for the same group here, because copying from itself is meaningful: it puts
    // each row back to its own saved values.
    CopyRowByRow(*this, other, SourceRow::kSaved, &XiDbRowImp::CopyValuesFrom);
}

void XiDbRowGroupImp::MakeSavedRows() {
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        if (AccessRowAt(i)->GetSavedRow().IsEmpty())
            AccessRowAt(i)->KeepSavedRow();
}

void XiDbRowGroupImp::WriteBack() {
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        XiDbAccessRowImp* row = AccessRowAt(i);
        // Copies into the saved row that is already there; an access row without one is not given
        // one.
        if (row->GetSavedRow().IsSet() && row->GetRow().IsSet())
            row->GetSavedRow()->CopyValuesFrom(*row->GetRow());
    }
}

bool XiDbRowGroupImp::HasChanges() const {
    if (rows_.GetCount() == 0 || AccessRowAt(0)->GetSavedRow().IsEmpty())
        return false;
    return HasChangedRows();
}

bool XiDbRowGroupImp::HasChangedRows() const {
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        XiDbAccessRowImp* row = AccessRowAt(i);
        if (row->GetRow().IsSet() && row->GetSavedRow().IsSet() &&
            row->GetRow()->Compare(*row->GetSavedRow()) != 0)
            return true;
    }
    return false;
}

// The flag is only ever set to true, so the caller has to clear it beforehand. When the result is
// false it has not been touched.
bool XiDbRowGroupImp::MatchTables(const XiDbRowGroup& other, bool& differs) const {
    if (other.IsEmpty() || GetFirstTable() != other->GetFirstTable())
        return false;
    if (rows_.GetCount() != other->rows_.GetCount()) {
        differs = true;
        return true;
    }
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        if (AccessRowAt(i)->GetTable() != other->AccessRowAt(i)->GetTable())
            differs = true;
    return true;
}

// --- Clients ------------------------------------------------------------------------------

void XiDbRowGroupImp::AttachClient(const XiDbClient& client) {
    // Tables already served. With access rows over Order, Line and Line, the client is registered
    // twice: with Order for all changes, and with Line using the row and mask of its first access
    // row.
    std::vector<XiDbTableImp*> registered;
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        XiDbAccessRowImp* row = AccessRowAt(i);
        XiDbTableImp* table = row->GetTable();
        if (!table || row->GetRow().IsEmpty())
            continue;
        if (std::find(registered.begin(), registered.end(), table) != registered.end())
            continue;
        table->AddClient(client, row->GetRow(), XiExpr(),
                         i == 0 ? uint32_t(kXiDbChangeAll) : row->GetChangeMask());
        registered.push_back(table);
    }
}

void XiDbRowGroupImp::DetachClient(const XiDbClientImp* client) {
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        if (XiDbTableImp* table = AccessRowAt(i)->GetTable())
            table->RemoveClient(client);
}

bool XiDbRowGroupImp::RefersTo(const XiExprContext& context) {
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        XiExpr condition;
        AccessRowAt(i)->GetCondition(condition);
        if (condition.IsSet() && condition->RefersTo(context))
            return true;
    }
    return false;
}

// --- Saving ---------------------------------------------------------------------------------

bool XiDbRowGroupImp::SaveRow(XiDbAccessRowImp& access) {
    // Expects the table, the row and the saved row to be present; SaveChanges checks this before
    // calling.
    XiDbTableImp* table = access.GetTable();
    const XiDbRow& row = access.GetRow();
    const XiDbRow& saved = access.GetSavedRow();
    XiDbColumnImp* key = nullptr;
    XiDbColumnImp* savedKey = nullptr;
    if (table->GetIndexCount() > 0) {
        XiDbIndex index;
        table->GetIndex(index, 0);
        if (index->GetPartCount() > 0) {
            // Only the first part of the table's first index is looked at. FieldIndex turns the
            // table's field position into a column index of this row, which may lack the field;
            // the key then stays null.
            const int32_t column = access.FieldIndex(index->PartAt(0)->GetFieldPosition());
            key = row->ColumnAtOrNull(column);
            savedKey = saved->ColumnAtOrNull(column);
        }
    }
    XiDbDatabaseImp* database = table->GetDatabase();
    if (database)
        (void)database->BeginTransaction(false);
    bool ok = true;
    // A null or absent key in the saved row means that no stored record stands behind it, so the
    // row is inserted; otherwise the stored record is updated.
    if (!savedKey || savedKey->GetValue()->IsNull()) {
        access.Evaluate(XiExprContext(context_));
        XiDbKeyImp* primary = table->PrimaryKey();
        const bool numbered = primary && (primary->IsSequential() || primary->IsIdentity());
        // A null key may be inserted when the primary key is sequential or an identity, since the
        // number is then not the row's to supply. With a null key and no such numbering, nothing
        // is written and the result stays true.
        if (numbered || !key || !key->GetValue()->IsNull()) {
            ok = table->InsertRecord(*row, false);
            if (ok)
                access.LinkParent(XiExprContext(context_));
        }
    } else if (row->Compare(*saved) != 0 && key && !key->GetValue()->IsNull()) {
        // The saved row tells the table which record to change, so it must still hold the values
        // as stored.
        ok = table->UpdateRecord(*saved, *row);
    }
    if (database)
        (void)database->EndTransaction(true);
    return ok;
}

bool XiDbRowGroupImp::SaveChanges() {
    // Walking backwards writes following rows before the rows they follow. Each row is compared
    // only when its turn comes, so a change made to an earlier row meanwhile is still picked up.
    for (int32_t i = rows_.GetCount() - 1; i >= 0; --i) {
        XiDbAccessRow access(AccessRowAt(i));
        if (!access->GetTable() || access->GetRow().IsEmpty() || access->GetSavedRow().IsEmpty() ||
            access->GetRow()->Compare(*access->GetSavedRow()) == 0)
            continue;
        if (SaveRow(*access))
            continue;
        XiDbTableImp* first = GetFirstTable();
        // Callers look for errors at the first table, so a refusal by another table is passed on
        // to it.
        if (first && first != access->GetTable())
            (void)access->GetTable()->GetErrorReceiver()->ForwardTo(first->GetErrorReceiver());
        // Rows written before the refusal are not undone here.
        return false;
    }
    // The saved rows still hold the old values; until WriteBack runs, HasChanges goes on reporting
    // the rows just written.
    return true;
}

void XiDbRowGroupImp::WriteDefinition(XiResNodeBuilder& builder) {
    if (rows_.GetCount() > 0)
        AccessRowAt(0)->Write(builder);
}
