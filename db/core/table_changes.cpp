#include <vector>

#include "core/message_text.h"
#include "db/core/client.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/memory_table.h"
#include "db/core/range.h"
#include "db/core/table.h"

namespace {

XiDbRow CopyRow(const XiDbRowImp& row) {
    XiDbRow copy(new XiDbRowImp(row));
    copy->CopyValuesFrom(row);
    return copy;
}

bool IsNullAt(const XiDbRowImp& row, int32_t position) {
    const XiDbColumnImp* column = row.ColumnAtOrNull(position);
    return !column || column->GetValue()->IsNull();
}

// Copies of the records of the table for which the filter holds, each read
// into the group's first access row; with first-only at most one. Read in
// full before any of them is changed, so that a change that moves a record
// within the walked order neither repeats nor skips one.
std::vector<XiDbRow> ReadMatching(XiDbTableImp& table, const XiExpr& filter, const XiDbRowGroup& group,
                                  bool firstOnly) {
    std::vector<XiDbRow> records;
    if (filter.IsEmpty())
        return records; // a key without parts matches nothing
    XiDbRange range;
    table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(filter, group));
    if (range.IsEmpty())
        return records;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        records.push_back(CopyRow(*group->GetFirstRow()));
        if (firstOnly)
            break;
    }
    return records;
}

// Where the change log stood before a change's checks ran; -1 when a change
// refused now cannot be taken back from it.
int32_t LogMark(const XiDbTableImp& table) {
    const XiDbDatabaseImp* database = table.GetDatabase();
    const bool logged = database && database->ChangeLog().KeepsChanges() && table.UndoesFromLog();
    return logged ? database->ChangeLog().GetLoggedChangeCount() : -1;
}

// Takes back what a refused change's checks, their reverts and the
// referential actions did to the tables of the database since the mark.
// The reverts alone do not restore every table: a process's revert runs it
// again rather than undoing it, a script may change anything, and a running
// total reverts with the row as later rules left it. The log holds each
// change with the record it replaced, so taken back from it, latest first,
// every table stands exactly as at the mark and no rule runs again. The
// transaction's own abort is no savepoint: it would take the caller's
// earlier changes back too. Where the log cannot (no mark, or a changed
// table's engine keeps its own undo) the reverts are all there is.
void TakeBackRefused(const XiDbTableImp& table, int32_t mark) {
    if (mark < 0)
        return;
    XiDbDatabaseImp* database = table.GetDatabase();
    // A restrict rolled the whole transaction back already.
    if (!database->ChangeLog().KeepsChanges() || database->ChangeLog().GetLoggedChangeCount() < mark)
        return;
    (void)database->ChangeLog().UndoChangesSince(mark);
}

template <class... A> void Report(XiDbTableImp& table, int32_t code, int32_t messageId, const A&... args) {
    XiString text;
    LookupString(text, messageId, args...);
    table.ReportError(code, text);
}

// The referencing records of the foreign key for the parent row.
std::vector<XiDbRow> ChildrenOf(const XiDbForeignKeyImp& foreignKey, XiDbTableImp& child,
                                const XiDbRowImp& parentRow, bool firstOnly) {
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(child);
    return ReadMatching(child, foreignKey.BuildMatchExpression(parentRow, *group->GetFirstRow()), group,
                        firstOnly);
}

// A record that refers to a parent whose primary key changed, rewritten
// through its table: under SetNull its parts become null, else each takes
// the new value of the matching primary-key part.
void FollowKeyChange(const XiDbForeignKeyImp& foreignKey, XiDbTableImp& child, int32_t rule,
                     const XiDbRowImp& record, const XiDbKeyImp& primary, const XiDbRowImp& newRow) {
    XiDbRow changed = CopyRow(record);
    for (int32_t p = 0; p < foreignKey.GetPartCount(); ++p) {
        XiDbColumnImp* target = changed->ColumnAtOrNull(foreignKey.PartAt(p)->GetFieldPosition());
        if (!target)
            continue;
        if (rule == kXiDbRuleSetNull) {
            target->GetValue()->SetNull(true);
        } else if (p < primary.GetPartCount()) {
            const XiDbColumnImp* source = newRow.ColumnAtOrNull(primary.PartAt(p)->GetFieldPosition());
            if (source)
                target->GetValue()->Assign(source->GetValue());
        }
    }
    (void)child.UpdateRecord(record, *changed);
}

// A record that refers to a deleted parent: deleted too under Cascade, else
// rewritten with its parts null.
void FollowParentDelete(const XiDbForeignKeyImp& foreignKey, XiDbTableImp& child, int32_t rule,
                        const XiDbRowImp& record) {
    if (rule == kXiDbRuleCascade) {
        (void)child.DeleteRecord(record, XiHandleBase());
        return;
    }
    XiDbRow cleared = CopyRow(record);
    for (int32_t p = 0; p < foreignKey.GetPartCount(); ++p) {
        if (XiDbColumnImp* target = cleared->ColumnAtOrNull(foreignKey.PartAt(p)->GetFieldPosition()))
            target->GetValue()->SetNull(true);
    }
    (void)child.UpdateRecord(record, *cleared);
}

} // namespace

// ---------------------------------------------------------------------------
// The protocol of every change.

int32_t XiDbTableImp::AdmitChange() {
    if (IsWriteProtected())
        return 0;
    if (!database_)
        return 1;
    const bool promote = !IsKindOf(XiDbMemoryTableImp::StaticTypeId());
    if (database_->InTransaction(promote))
        return 1;
    const XiError& pending = database_->GetErrorReceiver();
    if (pending->GetCode() != 0) {
        ReportError(pending->GetCode(), pending->GetMessage());
    } else {
        Report(*this, kXiDbErrChange, kXiMsgNoTransaction);
    }
    return -1;
}

void XiDbTableImp::LogRecordChange(uint32_t kind, const XiDbRowImp* before, const XiDbRowImp* after,
                                   const XiHandleBase& extra, const XiValue* shared) {
    if (!database_ || !database_->ChangeLog().KeepsChanges())
        return;
    XiDbChangeArena& arena = database_->ChangeLog().GetChangeArena();
    if (shared && (before == nullptr) != (after == nullptr) && extra.IsEmpty()) {
        // The table's stored values are the row's: the entry shares them.
        database_->LogChange(XiDbChangeEntry::MakeLogged(arena, kind, XiDbTable(this), before, after, shared,
                                                         XiDbEntryUse::kDelivered));
        return;
    }
    database_->LogChange(XiDbChangeEntry::MakeLogged(arena, kind, XiDbTable(this), before, after, extra));
}

void XiDbTableImp::LogChangeOf(uint32_t kind, const XiDbRowImp* before, const XiDbRowImp* after,
                               const XiHandleBase& extra, const XiValue* shared) {
    if (!LogTableChange()) {
        LogRecordChange(kind, before, after, extra, shared);
        return;
    }
    if (!database_ || !UndoesFromLog() || !database_->ChangeLog().KeepsChanges())
        return;
    if (shared && before && !after) {
        // The undo of a delete stores the row before again: the entry shares
        // the values the table held rather than copying every one.
        database_->LogChange(XiDbChangeEntry::MakeLogged(database_->ChangeLog().GetChangeArena(), kind,
                                                         XiDbTable(this), before, nullptr, shared,
                                                         XiDbEntryUse::kUndoOnly));
        return;
    }
    // The undo finds an inserted or updated record by its key values and
    // writes back only the row before: of the row after it needs no more.
    database_->LogChange(XiDbChangeEntry::MakeLogged(database_->ChangeLog().GetChangeArena(), kind,
                                                     XiDbTable(this), before, after, IndexedColumns()));
}

uint64_t XiDbTableImp::IndexedColumns() const {
    uint64_t mask = 0;
    for (int32_t i = 0; i < indexes_.GetCount(); ++i) {
        const XiDbIndexImp* index = indexes_.AtAs<XiDbIndexImp>(i);
        for (int32_t p = 0; p < index->GetPartCount(); ++p) {
            const int32_t position = index->PartAt(p)->GetFieldPosition();
            if (position >= 0 && position < 64)
                mask |= uint64_t{1} << position;
        }
    }
    return mask;
}

void XiDbTableImp::RollBackCurrent() {
    if (database_)
        (void)database_->AbortTransaction();
}

bool XiDbTableImp::InsertRecord(XiDbRowImp& row, bool keepGivenKey) {
    const int32_t admitted = AdmitChange();
    if (admitted <= 0)
        return admitted == 0;
    // The copies serve only the checks' revert operations, told of a change
    // that fails after they accepted it.
    const bool checked = HasIntegrityChecks();
    const XiDbRow copy = checked ? CopyRow(row) : XiDbRow();
    const int32_t mark = LogMark(*this);
    if (checked && !processing_.integrity_->BeforeInsert(*this, row)) {
        TakeBackRefused(*this, mark);
        return false;
    }
    if (!CheckReferences(row, true) || !InsertPhysical(row, keepGivenKey)) {
        if (checked)
            processing_.integrity_->UndoInsert(*this, *copy);
        TakeBackRefused(*this, mark);
        return false;
    }
    // Post-change processing may change the row after it was stored.
    const XiValue* stored = HasPostChange() ? nullptr : TakeStoredValues(row);
    if (HasPostChange())
        (void)processing_.postChange_->AfterInsert(row);
    if (database_)
        MarkChanged();
    LogChangeOf(kXiDbChangeInsert, nullptr, &row, XiHandleBase(), stored);
    return true;
}

bool XiDbTableImp::UpdateRecord(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    const int32_t admitted = AdmitChange();
    if (admitted <= 0)
        return admitted == 0;
    const bool checked = HasIntegrityChecks();
    const XiDbRow oldCopy = checked ? CopyRow(oldRow) : XiDbRow();
    const XiDbRow newCopy = checked ? CopyRow(newRow) : XiDbRow();
    const int32_t mark = LogMark(*this);
    if (checked && !processing_.integrity_->BeforeUpdate(*this, oldRow, newRow)) {
        TakeBackRefused(*this, mark);
        return false;
    }
    bool ok = CheckReferences(newRow, false);
    if (ok && database_ && database_->RereadsAfterUpdate()) {
        // Shared storage: show the clients the stored state first, so that
        // a change made by another program is not lost on them.
        XiDbRow stored(new XiDbRowImp(oldRow));
        ok = CheckKeysNotNull(oldRow) && indexes_.GetCount() > 0;
        if (ok) {
            XiDbIndex first;
            GetIndex(first, 0);
            ok = FindRecord(first, oldRow, *stored, XiHandleBase());
        }
        if (ok && stored->Compare(oldRow) != 0) {
            XiDbChangeEntry entry(kXiDbChangeUpdate, XiDbTable(this), &oldRow, stored.Get(), XiHandleBase());
            NotifyChange(entry);
        }
    }
    ok = ok && UpdatePhysical(oldRow, newRow) && CascadeKeyUpdate(oldRow, newRow);
    if (!ok) {
        if (checked)
            processing_.integrity_->UndoUpdate(*this, *oldCopy, *newCopy);
        TakeBackRefused(*this, mark);
        return false;
    }
    if (HasPostChange())
        (void)processing_.postChange_->AfterUpdate(oldRow, newRow);
    if (database_)
        MarkChanged();
    LogChangeOf(kXiDbChangeUpdate, &oldRow, &newRow, XiHandleBase());
    return true;
}

bool XiDbTableImp::DeleteRecord(const XiDbRowImp& row, const XiHandleBase& client) {
    const int32_t admitted = AdmitChange();
    if (admitted <= 0)
        return admitted == 0;
    const bool checked = HasIntegrityChecks();
    const XiDbRow copy = checked ? CopyRow(row) : XiDbRow();
    const int32_t mark = LogMark(*this);
    if (checked && !processing_.integrity_->BeforeDelete(*this, row)) {
        TakeBackRefused(*this, mark);
        return false;
    }
    if (!ApplySetRules(row) || !CascadeDelete(row) || !DeletePhysical(row)) {
        if (checked)
            processing_.integrity_->UndoDelete(*this, *copy);
        TakeBackRefused(*this, mark);
        return false;
    }
    if (HasPostChange())
        (void)processing_.postChange_->AfterDelete(row);
    if (database_)
        MarkChanged();
    LogChangeOf(kXiDbChangeDelete, &row, nullptr, client);
    return true;
}

bool XiDbTableImp::LogTableChange() {
    if (!database_)
        return true;
    if (!database_->InTransaction(false) || !database_->IsBulk())
        return false;
    if (switches_.refreshPending_)
        return true;
    switches_.refreshPending_ = 1;
    LogRecordChange(kXiDbChangeTable, nullptr, nullptr, XiHandleBase());
    return true;
}

void XiDbTableImp::NotifyClosed() {
    XiDbChangeEntry entry(kXiDbChangeClosed, XiDbTable(this), nullptr, nullptr, XiHandleBase());
    NotifyChange(entry);
}

// ---------------------------------------------------------------------------
// Checks.

bool XiDbTableImp::CheckReferences(const XiDbRowImp& row, bool isInsert) {
    for (int32_t k = 0; k < keys_.GetCount(); ++k) {
        const XiDbKeyImp* key = keys_.AtAs<XiDbKeyImp>(k);
        if (isInsert && (key->IsSequential() || key->IsIdentity()) && Switches().NumbersAutomatically())
            continue; // the engine gives the number
        for (int32_t p = 0; p < key->GetPartCount(); ++p) {
            if (IsNullAt(row, key->PartAt(p)->GetFieldPosition())) {
                Report(*this, kXiDbErrChange, kXiMsgKeyPartNull, key->GetName());
                return false;
            }
        }
    }
    const XiDbKeyImp* primary = PrimaryKey();
    const XiDbFieldImp* exempt = nullptr;
    if (primary && (primary->IsSequential() || primary->IsIdentity()) && primary->GetPartCount() > 0)
        exempt = primary->PartAt(0)->GetField().Get();
    for (int32_t f = 0; f < fields_.GetCount(); ++f) {
        const XiDbFieldImp* field = fields_.AtAs<XiDbFieldImp>(f);
        if (field == exempt || field->AllowsNull())
            continue;
        if (IsNullAt(row, field->GetPosition())) {
            Report(*this, kXiDbErrChange, kXiMsgRequiredField, field->GetName());
            return false;
        }
    }
    if (!database_ || database_->EnforcesForeignKeys())
        return true;
    for (int32_t i = 0; i < foreignKeys_.own_.GetCount(); ++i) {
        XiDbForeignKeyImp* foreignKey = foreignKeys_.own_.AtAs<XiDbForeignKeyImp>(i);
        bool allNull = true;
        for (int32_t p = 0; p < foreignKey->GetPartCount() && allNull; ++p)
            allNull = IsNullAt(row, foreignKey->PartAt(p)->GetFieldPosition());
        if ((foreignKey->AllowsNull() && allNull) || !Switches().ChecksReferences())
            continue;
        XiDbRowGroup parents = foreignKey->GetParentRowGroup();
        if (parents.IsEmpty() || !foreignKey->ReferencedTable())
            continue; // the referenced table is not resolved: only this key goes unchecked
        if (foreignKey->FindParentByKey(row))
            continue;
        // Not found by its key: the scan decides, so that a table kind that
        // finds nothing by index, or a key the index cannot take, is still
        // checked right. Only a refused change pays for it.
        const XiExpr match = foreignKey->BuildMatchExpression(*parents->GetFirstRow(), row);
        if (ReadMatching(*foreignKey->ReferencedTable(), match, parents, true).empty()) {
            ReportError(kXiDbErrChange, foreignKey->GetMissingParentMessage(row));
            return false;
        }
    }
    return true;
}

bool XiDbTableImp::CheckKeysNotNull(const XiDbRowImp& row) {
    for (int32_t k = 0; k < keys_.GetCount(); ++k) {
        const XiDbKeyImp* key = keys_.AtAs<XiDbKeyImp>(k);
        for (int32_t p = 0; p < key->GetPartCount(); ++p) {
            if (IsNullAt(row, key->PartAt(p)->GetFieldPosition())) {
                Report(*this, kXiDbErrChange, kXiMsgKeyNullOnReread, key->GetName());
                return false;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Referential actions.

template <class Act>
bool XiDbTableImp::WalkReferencing(const XiDbRowImp& parentRow,
                                   int32_t (XiDbForeignKeyImp::*ruleOf)() const noexcept, Act act) {
    // The walk works on a copy: a cascade may change the list of keys.
    XiHandleArray referencing(10);
    for (int32_t i = 0; i < foreignKeys_.referencing_.GetCount(); ++i)
        referencing.Append(foreignKeys_.referencing_.At(i));
    for (int32_t i = 0; i < referencing.GetCount(); ++i) {
        XiDbForeignKeyImp* foreignKey = referencing.AtAs<XiDbForeignKeyImp>(i);
        XiDbTableImp* child = foreignKey->GetOwningTable();
        if (!child)
            continue;
        const int32_t rule = (foreignKey->*ruleOf)();
        std::vector<XiDbRow> children = ChildrenOf(*foreignKey, *child, parentRow, rule == kXiDbRuleRestrict);
        if (rule == kXiDbRuleRestrict) {
            if (children.empty())
                continue;
            ReportError(kXiDbErrChange, foreignKey->GetRestrictMessage());
            RollBackCurrent();
            return false;
        }
        for (const XiDbRow& record : children)
            act(*foreignKey, *child, rule, *record);
    }
    return true;
}

bool XiDbTableImp::CascadeKeyUpdate(const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    if (!Switches().ChecksReferences() || EngineKeepsReferences())
        return true;
    const XiDbKeyImp* primary = PrimaryKey();
    if (!primary)
        return true;
    bool changed = false;
    for (int32_t p = 0; p < primary->GetPartCount() && !changed; ++p) {
        const int32_t position = primary->PartAt(p)->GetFieldPosition();
        const XiDbColumnImp* before = oldRow.ColumnAtOrNull(position);
        const XiDbColumnImp* after = newRow.ColumnAtOrNull(position);
        changed = before && after && before->GetValue()->Compare(after->GetValue(), 1) != 0;
    }
    if (!changed)
        return true;
    return WalkReferencing(oldRow, &XiDbForeignKeyImp::GetUpdateRule,
                           [&](const XiDbForeignKeyImp& foreignKey, XiDbTableImp& child, int32_t rule,
                               const XiDbRowImp& record) {
                               FollowKeyChange(foreignKey, child, rule, record, *primary, newRow);
                           });
}

bool XiDbTableImp::CascadeDelete(const XiDbRowImp& row) {
    if (!Switches().ChecksReferences() || EngineKeepsReferences())
        return true;
    return WalkReferencing(row, &XiDbForeignKeyImp::GetDeleteRule, FollowParentDelete);
}

bool XiDbTableImp::ApplySetRules(const XiDbRowImp& row) {
    for (int32_t i = 0; i < sets_.GetCount(); ++i) {
        XiDbSetImp* set = sets_.AtAs<XiDbSetImp>(i);
        const bool owner = set->GetOwnerTable() == this;
        const int32_t rule = owner ? set->GetOwnerDeleteRule() : set->GetMemberDeleteRule();
        XiDbTableImp* other = owner ? set->GetMemberTable() : set->GetOwnerTable();
        if (!other)
            continue;
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*other);
        XiDbRange range;
        set->CreateRelatedRange(range, row, owner ? XiDbSetImp::kOwnerSide : XiDbSetImp::kMemberSide, group);
        std::vector<XiDbRow> related;
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group))
            related.push_back(CopyRow(*group->GetFirstRow()));
        if (rule == kXiDbSetRestrict) {
            if (related.empty())
                continue;
            Report(*this, kXiDbErrChange, kXiMsgRestrict, set->GetName());
            RollBackCurrent();
            return false;
        }
        for (const XiDbRow& record : related) {
            (void)(owner ? set->Disconnect(row, *record) : set->Disconnect(*record, row));
            if (rule == kXiDbSetCascade)
                (void)other->DeleteRecord(*record, XiHandleBase());
        }
    }
    return true;
}
