// Schema maintenance of the newer file database's tables: comparing the
// stored record type with the definition, purging dangling references, and
// the table's part of an upgrade (drop, rename, restructure).

#include <cassert>
#include <cstring>
#include <vector>

#include "core/message_text.h"
#include "db/core/column_expr.h"
#include "db/core/database.h"
#include "db/core/foreign_key.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs2_conversion.h"
#include "db/fileeng/kfs2_files.h"
#include "db/fileeng/kfs2_messages.h"
#include "db/fileeng/kfs2_table.h"
#include "db/fileeng/validation.h"
#include "script/model/variable_context.h"

namespace {

// Lists the addresses before the caller changes anything, so that deletes and updates do not
// disturb a running scan. The callers set the buffer counts to 0 first, which makes the scan cover
// the whole primary index of the type.
std::vector<uint32_t> AllAddresses(int16_t type, KfsArray** buffers) {
    std::vector<uint32_t> addresses;
    KfsArray* found = kfs_array_new(4, 64);
    if (!found)
        return addresses;
    (void)kfs_scan_key(type, kKfsScanGreaterEqual, kKfsCompoundBase, buffers, found, 0);
    for (int32_t i = 0; i < found->count; ++i) {
        uint32_t address;
        std::memcpy(&address, kfs_array_at(found, i), 4);
        addresses.push_back(address);
    }
    kfs_array_free(found);
    return addresses;
}

// Sets the engine's cursor on the first primary index entry and reads the record address from
// there. False when there is no such entry.
bool FirstEntry(int16_t type, uint32_t& address) {
    int16_t current;
    uint8_t code;
    return kfs_index_first(type, kKfsCompoundBase, nullptr, nullptr) == 1 &&
           kfs_cursor_current(&current, &code, nullptr, nullptr, &address) == 1;
}

// Deletes every record of the type; false at the first failed delete.
bool DeleteAllOf(int16_t type) {
    // Each turn seeks the first entry afresh, because the delete before it took the entry the
    // cursor stood on.
    uint32_t address;
    while (FirstEntry(type, address))
        if (kfs_delete(type, address, nullptr) != 1)
            return false;
    return true;
}

// A part whose column is not in the row counts as null. One value is enough for false: a two-part
// key holding null and 7 is still looked up in the parent table.
bool AllNull(const XiDbForeignKeyImp& key, const XiDbRowImp& row) {
    for (int32_t p = 0; p < key.GetPartCount(); ++p) {
        const XiDbColumnImp* column = row.ColumnAtOrNull(key.PartAt(p)->GetFieldPosition());
        if (column && !column->GetValue()->IsNull())
            return false;
    }
    return true;
}

// Clears the parts together, so that the reference reads as empty in AllNull afterwards and no
// half of a key stays behind.
void SetNulls(const XiDbForeignKeyImp& key, XiDbRowImp& row) {
    for (int32_t p = 0; p < key.GetPartCount(); ++p)
        if (XiDbColumnImp* column = row.ColumnAtOrNull(key.PartAt(p)->GetFieldPosition()))
            column->GetValue()->SetNull(true);
}

// Whether the referenced table holds the record the row's foreign key names.
bool HasParent(const XiDbForeignKeyImp& key, XiDbTableImp& parent, const XiDbRowImp& row) {
    // The match expression compares the columns of this new group with the row's key values. The
    // same group goes to the range as its row group, because the filter reads the parent record
    // from it. The first match settles the answer.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(parent);
    XiExpr filter = key.BuildMatchExpression(*group->GetFirstRow(), row);
    if (filter.IsEmpty())
        return false;
    XiHandle<XiDbRangeImp> range;
    parent.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(filter, group));
    return range.IsSet() && range->MoveFirst(*group);
}

} // namespace

// Array, object and unknown types are accepted without a comparison. For the others the type and
// the size bits must agree; differences in the remaining flag bits do not count.
bool XiDbKFS2TableImp::MatchesStoredDescriptor(const KfsFieldDesc& descriptor, const XiDbFieldImp& field) {
    const int32_t code = field.ValueType()->GetTypeCode();
    if (code == kXiTypeArray || code == kXiTypeObject || code == kXiTypeUnknown)
        return true;
    const KfsFieldDesc expected = XiDbKFS2DescriptorOf(*field.ValueType());
    return descriptor.type == expected.type &&
           (descriptor.flags & kKfsSizeMask) == (expected.flags & kKfsSizeMask);
}

bool XiDbKFS2TableImp::CompareStoredSchema(const XiError& errors) {
    MakeDatabaseCurrent();
    if (typeNumber_ == 0) {
        typeNumber_ = LookupTypeNumber(GetName().c_str(), nullptr);
        // A table without a catalogue entry has nothing stored that could differ, so it matches.
        if (typeNumber_ == 0)
            return true;
        if (!MakeBuffers()) {
            // Back to 0, so that a later call looks the table up again and does not go on with a
            // type number that has no buffers.
            typeNumber_ = 0;
            return false;
        }
    }
    // Returns false so that a check can report and leave in one statement.
    auto report = [&](int32_t id, const XiString& a, const XiString& b) {
        XiString text;
        LookupString(text, id, a, b);
        errors->Report(kKfs2ErrRecord, text);
        return false;
    };
    KfsTypeHeader header;
    std::vector<KfsFieldDesc> stored(kKfsMaxFields + 1);
    if (kfs_get_type(typeNumber_, &header, stored.data()) != 1)
        return report(kKfs2MsgSchema, XiString(), XiString());
    // Sets add one stored field together, however many there are: a table with 5 fields and two
    // sets expects 6.
    const int32_t expected = GetFieldCount() + (GetSetIterator().IsValid() ? 1 : 0);
    if (header.fieldCount < expected)
        return report(kKfs2MsgFewerFields, GetName(), XiString());
    if (header.fieldCount > expected)
        return report(kKfs2MsgMoreFields, GetName(), XiString());
    // The counts are equal by now, so each field has a stored descriptor at its own position. The
    // loop runs on after a difference, so that one call names all differing fields.
    bool ok = true;
    for (int32_t i = 0; i < GetFieldCount(); ++i)
        if (!MatchesStoredDescriptor(stored[i], *FieldAt(i)))
            ok = report(kKfs2MsgFieldDiffers, GetName(), FieldAt(i)->GetName());
    if (header.keyCount < GetIndexCount())
        return report(kKfs2MsgFewerKeys, GetName(), XiString());
    if (header.keyCount > GetIndexCount())
        return report(kKfs2MsgMoreKeys, GetName(), XiString());
    return ok;
}

// Checks each stored record against the table's foreign keys. A reference without a parent is set
// to null where the key allows it; otherwise the record is deleted.
void XiDbKFS2TableImp::PurgeDanglingReferences() {
    if (ForeignKeys().GetCount() == 0 || !OpenStorage() || !fieldBuffers_)
        return;
    XiDbRow row(new XiDbRowImp(*this));
    for (int32_t i = 0; i < fieldBufferCount_; ++i)
        fieldBuffers_[i]->count = 0;
    for (uint32_t address : AllAddresses(typeNumber_, fieldBuffers_)) {
        // The parent lookups of the previous turn run another table's code, which may make another
        // database current. The engine calls here need this table's own, as do those after the key
        // loop.
        MakeDatabaseCurrent();
        if (!ReadRecordAt(address))
            continue;
        BuffersToRow(fieldBuffers_, *row);
        bool remove = false;
        bool changed = false;
        // Deletion wins over nulling: if the first key is set to null and the second, which allows
        // no null, has no parent either, the record is deleted and the nulled row is never
        // written.
        for (auto it = GetForeignKeyIterator(); it.IsValid() && !remove; it.Next()) {
            const XiDbForeignKeyImp* key = it.CurrentAs<XiDbForeignKeyImp>();
            if (key->AllowsNull() && AllNull(*key, *row))
                continue;
            if (!key->GetOwningTable())
                return;
            XiDbTable parent = key->GetReferencedTable();
            // A key whose referenced table cannot be had is left alone, since a missing parent
            // cannot be proved.
            if (parent.IsEmpty() || HasParent(*key, *parent, *row))
                continue;
            if (key->AllowsNull()) {
                SetNulls(*key, *row);
                changed = true;
            } else {
                remove = true;
            }
        }
        MakeDatabaseCurrent();
        if (remove)
            (void)kfs_delete(typeNumber_, address, nullptr);
        else if (changed && RowToBuffers(*row, fieldBuffers_))
            (void)kfs_update(typeNumber_, address, fieldBuffers_);
    }
    cachedRecordCount_ = -1;
}

// Takes the table's name out of the catalogue but leaves its records stored. The type number
// handed back is then the way to reach them, for RestoreCatalogueEntry or for a new entry.
bool XiDbKFS2TableImp::DeleteCatalogueEntry(uint32_t& typeNumber) {
    uint32_t address = 0;
    typeNumber = static_cast<uint32_t>(LookupTypeNumber(GetName().c_str(), &address));
    return typeNumber != 0 && kfs_delete(1, address, nullptr) == 1;
}

void XiDbKFS2TableImp::RestoreCatalogueEntry(int16_t typeNumber) {
    // Only on the way out of a failed change, whose own failure the caller
    // reports; a set that refuses this entry too is found damaged at its
    // next open.
    (void)AddCatalogueEntry(GetName().c_str(), typeNumber);
}

// Carries out one change item. The storage is made sure of first because Restructure relies on the
// type number and the buffers. A kind not handled here changes nothing and succeeds.
bool XiDbKFS2TableImp::ApplySchemaChange(const XiDbKFS2TableChangeImp& change) {
    cachedRecordCount_ = -1;
    if (!EnsureStorage())
        return false;
    uint32_t stored = 0;
    switch (change.kind) {
    case kKfs2ChangeRestructure:
        return Restructure(change);
    case kKfs2ChangeDrop:
        // A table never stored has no entry to delete: what the drop
        // answers for is that its records are gone.
        (void)DeleteCatalogueEntry(stored);
        return DeleteAllOf(typeNumber_);
    case kKfs2ChangeRename:
        // A rename touches the catalogue alone. If the old name stands for type 12, the new name
        // is entered with 12 as well, and the records stay where they are.
        if (change.target.IsEmpty() || !DeleteCatalogueEntry(stored))
            return false;
        if (AddCatalogueEntry(change.target->GetName().c_str(), static_cast<int16_t>(stored)))
            return true;
        // Without the new entry the records would be reachable under no
        // name: the old entry comes back.
        RestoreCatalogueEntry(static_cast<int16_t>(stored));
        return Fail(kKfs2ErrRecord, kKfs2MsgInsertFailed);
    default:
        return true;
    }
}

// Gives the target storage of its own, copies the converted records into it and then deletes the
// old ones. The old catalogue entry goes first, so that a target of the same name can enter
// itself; failures after that point put it back.
bool XiDbKFS2TableImp::Restructure(const XiDbKFS2TableChangeImp& change) {
    cachedRecordCount_ = -1;
    // The kind test must come before the cast below, which checks nothing itself.
    if (change.target.IsEmpty() || !change.target->IsKindOf(XiDbKFS2TableImp::StaticTypeId()))
        return false;
    auto& target = *static_cast<XiDbKFS2TableImp*>(change.target.Get());
    // ApplySchemaChange made sure of the storage before choosing the change.
    assert(typeNumber_ != 0 && fieldBuffers_);
    uint32_t stored = 0;
    if (!DeleteCatalogueEntry(stored))
        return false;
    const auto oldType = static_cast<int16_t>(stored);
    if (!target.CreateStorage()) {
        RestoreCatalogueEntry(oldType);
        // The caller reads the errors of this table, not those of the target.
        target.GetErrorReceiver()->ForwardTo(GetErrorReceiver());
        return false;
    }
    XiDbDatabaseImp* database = target.GetDatabase();
    if (database)
        (void)database->BeginTransaction(true);
    // Copied records keep the numbers they have instead of drawing new ones. Do not return between
    // here and the lines that switch both on again, or the target would stay in this state.
    target.EnableProcessing(false);
    target.Switches().SetAutoNumbering(false);
    const bool ok = MoveRecords(change, target, oldType);
    target.EnableProcessing(true);
    target.Switches().SetAutoNumbering(true);
    if (database)
        (void)database->EndTransaction(true);
    cachedRecordCount_ = -1;
    return ok;
}

// Chooses how each target field gets its value, copies the records, and deletes the old type's
// records last. On a failed copy the target's records and entry are removed and the old entry
// returns.
bool XiDbKFS2TableImp::MoveRecords(const XiDbKFS2TableChangeImp& change, XiDbKFS2TableImp& target,
                                   int16_t oldType) {
    // The plan's own groups are preferred because the items' expressions may refer to their
    // columns. A fresh group serves changes that bring none.
    XiDbRowGroup oldRows = change.oldRows.IsSet() ? change.oldRows : XiMake<XiDbRowGroupImp>(*this);
    XiDbRowGroup newRows = change.newRows.IsSet() ? change.newRows : XiMake<XiDbRowGroupImp>(target);
    const XiDbRowImp& oldRow = *oldRows->GetFirstRow();
    // One expression per target field, from the last item that gives one.
    XiHandleArray expressions(10);
    for (int32_t f = 0; f < target.GetFieldCount(); ++f) {
        const XiDbFieldImp* field = target.FieldAt(f);
        XiExpr chosen;
        for (const XiDbKFS2FieldChange& item : change.fields) {
            if (item.target.Get() != field)
                continue;
            const XiDbColumnImp* source =
                item.source.IsSet() ? oldRow.ColumnAtOrNull(item.source->GetPosition()) : nullptr;
            if (item.kind == kKfs2FieldNew) {
                if (item.expression.IsSet()) {
                    chosen = item.expression;
                } else {
                    // A new field without an expression starts as null where that is allowed,
                    // otherwise with the initial value of its type.
                    XiValue initial(field->ValueType());
                    initial->SetNull(field->AllowsNull());
                    chosen = XiExpr(initial);
                }
            } else if (item.kind == kKfs2FieldTakeOver && item.expression.IsSet()) {
                chosen = item.expression;
            } else if (source) {
                chosen = XiDbColumnExprImp::Of(*source);
            }
        }
        // No item gave a value, so an old column of the same name is taken over. If there is none
        // either, the expression stays empty and MoveOneRecord starts from null.
        if (chosen.IsEmpty()) {
            XiDbColumn same = oldRow.FindColumn(field->GetName());
            if (same.IsSet())
                chosen = XiDbColumnExprImp::Of(*same);
        }
        // Empty choices are appended too, since MoveOneRecord pairs expression f with column f.
        expressions.Append(chosen);
    }
    // Every record is copied before any old one goes, so a failure part-way
    // leaves all old records where they were.
    for (int32_t i = 0; i < fieldBufferCount_; ++i)
        fieldBuffers_[i]->count = 0;
    MakeDatabaseCurrent();
    for (uint32_t address : AllAddresses(oldType, fieldBuffers_)) {
        if (MoveOneRecord(target, oldType, address, expressions, *oldRows, *newRows))
            continue;
        MakeDatabaseCurrent();
        (void)DeleteAllOf(target.GetTypeNumber());
        uint32_t made = 0;
        // Clearing up after the failure MoveOneRecord reported, which is
        // what the change answers; the old entry comes back either way.
        (void)target.DeleteCatalogueEntry(made);
        RestoreCatalogueEntry(oldType);
        return false;
    }
    MakeDatabaseCurrent();
    if (!DeleteAllOf(oldType))
        return Fail(kKfs2ErrNoRecord, kKfs2MsgSchema);
    return true;
}

// Reads one old record, computes and checks the new row, and inserts it into the target. Both row
// groups are reused from record to record, so each column is set anew, to null if need be.
bool XiDbKFS2TableImp::MoveOneRecord(XiDbKFS2TableImp& target, int16_t oldType, uint32_t address,
                                     const XiHandleArray& expressions, XiDbRowGroupImp& oldRows,
                                     XiDbRowGroupImp& newRows) {
    MakeDatabaseCurrent();
    if (kfs_read(oldType, address, fieldBuffers_) != 1)
        return Fail(kKfs2ErrNoRecord, kKfs2MsgSchema);
    BuffersToRow(fieldBuffers_, *oldRows.GetFirstRow());
    XiDbRowImp& newRow = *newRows.GetFirstRow();
    const XiExprContext context(XiMake<XiResVariableContextImp>());
    const int32_t n =
        newRow.GetColumnCount() < expressions.GetCount() ? newRow.GetColumnCount() : expressions.GetCount();
    for (int32_t f = 0; f < n; ++f) {
        XiDbColumnImp* column = newRow.ColumnAt(f);
        const XiValue& value = column->GetValue();
        XiExprImp* expression = expressions.AtAs<XiExprImp>(f);
        XiValue result;
        if (expression)
            expression->Evaluate(result, context);
        // String targets take the result as text, so a number 42 arrives as "42". A result that
        // another type cannot take becomes null and does not stop the move by itself.
        const int32_t code = value->GetTypeCode();
        if (result.IsEmpty() || result->IsNull())
            value->SetNull(true);
        else if (code == kXiTypeString || code == kXiTypeVarString)
            (void)value->AssignFrom(XiValue(result.AsString()));
        else if (!value->AssignFrom(result))
            value->SetNull(true);
        const XiDbFieldImp* field = target.FieldAt(f);
        // Null needs no check where the field allows it. Where it does not, the null goes to the
        // validation like any other value.
        if (value->IsNull() && field->AllowsNull())
            continue;
        XiDbValidateDef validation;
        XiDbGetValidation(validation, *field->ValueType());
        if (validation.IsSet() && !validation->Check(value)) {
            // The record is refused in either case; this decides just whether a message names the
            // field.
            if (validation->ReportsRefusal())
                Fail(kKfs2ErrRecord, kKfs2MsgValueRefused, GetName(), column->GetName(),
                     field->ValueType()->GetName());
            return false;
        }
    }
    if (target.InsertRecord(newRow, true))
        return true;
    // A record already stored as it would be stored now counts as moved.
    if (!strictRestructure_ && target.GetIndexCount() > 0) {
        // The first index finds the candidate, but the whole row must compare equal. If key 7 is
        // already stored with other contents, the move still fails.
        XiDbIndex first;
        target.GetIndex(first, 0);
        XiDbRow found(new XiDbRowImp(newRow));
        if (target.FindRecord(first, newRow, *found, XiHandleBase()) && found->Compare(newRow) == 0)
            return true;
    }
    target.GetErrorReceiver()->ForwardTo(GetErrorReceiver());
    return false;
}
