/*
 * Reads the conversion definitions written in a project and turns them into entries of a
 * conversion plan. Each item's constructor takes what it needs from a resource reader shared by
 * the nesting levels, and nothing is matched against a database until later. FindApplicable picks
 * the definition whose schema opens as the wanted version, and PlanTables then adds its table
 * renames and drops to the plan, followed by the detailed table definitions. That order matters
 * because Apply asks the plan for the stored name of its table. Problems go to the error receiver
 * and the item concerned is passed over, so planning continues with the next one.
 */
#include "db/core/conversion_def.h"

#include "core/message_text.h"
#include "db/core/conversion.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "project/project.h"
#include "script/model/action_expression.h"
#include "script/model/expr_parser.h"
#include "script/model/variable_context.h"

namespace {

XiString Message(int32_t id, const XiString& argument) {
    XiString text;
    LookupString(text, id, argument);
    return text;
}

bool StandsOnComposite(const XiResourceImp& reader) {
    return reader.GetCurrent().IsSet() && reader.GetCurrent()->GetKind() == kXiKindComposite;
}

// Hands every property of the current composite, in source order, to the
// item's reader; the ones it refuses are reported and passed over.
template <class T> void ReadItem(T& item, XiResourceImp& reader) {
    // An item written as something other than a composite keeps its empty members, and this is not
    // reported here.
    if (!StandsOnComposite(reader))
        return;
    // The item's ReadProperty may construct a nested item on the same reader. That constructor
    // runs its own loop over the inner composite before this loop asks for the next property.
    while (reader.NextInOrder())
        if (!item.ReadProperty(reader))
            reader.ReportUnknownProperty();
}

// T has to be the type that ReadProperty appended to the list; each list here holds items of a
// single type.
template <class T> T* ItemAt(const XiHandleArray& list, int32_t index) {
    return list.AtAs<T>(index);
}

} // namespace

// ---------------------------------------------------------------------------
// Items.

void XiDbCvtDefOrigin::TakeFrom(const XiResourceImp& reader) {
    // Receiver and source reference are kept because most problems show up only when the
    // definition is applied, long after the reader has moved on.
    errors = reader.GetErrors();
    reader.GetSourceReference(source);
}

void XiDbCvtDefOrigin::Report(int32_t code, const XiString& message) const {
    // The plain message is the fallback for an item without a source reference. Without a receiver
    // the report is dropped, and the caller carries on either way.
    XiString placed = message;
    if (source.IsSet())
        source->FormatMessage(placed, message);
    if (errors.IsSet())
        (void)errors->Report(code, placed);
}

XiDbCvtDefRenameImp::XiDbCvtDefRenameImp(XiResourceImp& reader) {
    // The origin has to be taken before ReadItem: reading moves the reader into the item's
    // properties, and the source reference would no longer be that of the item itself. The other
    // item constructors keep the same order.
    origin_.TakeFrom(reader);
    ReadItem(*this, reader);
}

// Makes a drop. It comes from a single name rather than a composite, so there are no properties to
// read, and the new name stays empty. FinalName relies on that: a chain of renames that ends in a
// drop yields an empty name.
XiDbCvtDefRenameImp::XiDbCvtDefRenameImp(XiResourceImp& reader, const XiString& oldName) : oldName_(oldName) {
    origin_.TakeFrom(reader);
}

bool XiDbCvtDefRenameImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwCvtOldName:
        oldName_ = reader.GetName();
        return true;
    case kXiKwCvtNewName:
        newName_ = reader.GetName();
        return true;
    default:
        return false;
    }
}

XiDbCvtDefAddFieldImp::XiDbCvtDefAddFieldImp(XiResourceImp& reader) {
    origin_.TakeFrom(reader);
    ReadItem(*this, reader);
}

bool XiDbCvtDefAddFieldImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwCvtName:
        fieldName_ = reader.GetName();
        return true;
    case kXiKwCvtInitialValue: {
        // Worked out once, in a scope of its own: the value is a constant.
        ActionExpression value;
        value.Read(reader);
        const XiResVariableContext scope = XiMake<XiResVariableContextImp>();
        // Cleared first, so a value that does not bind leaves the field without an initial value
        // instead of with an earlier one. The property still counts as read, and Apply then plans
        // the Add with an empty expression.
        initialValue_.Reset();
        if (value.Bind(XiResScope(scope.Get()), XiHandle<XiExprParserImp>())) {
            XiValue result;
            value.Evaluate(result, XiExprContext(scope.Get()), false);
            initialValue_ = result;
        }
        return true;
    }
    default:
        return false;
    }
}

XiDbCvtDefCvtFieldImp::XiDbCvtDefCvtFieldImp(XiResourceImp& reader) {
    origin_.TakeFrom(reader);
    ReadItem(*this, reader);
}

bool XiDbCvtDefCvtFieldImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwCvtName:
        fieldName_ = reader.GetName();
        return true;
    case kXiKwCvtExpression:
        // Kept unbound: the variables it may use are the columns of the old row, and that scope
        // exists only once Apply has made the table conversion. BindOverOldRow does the binding.
        expression_ = reader.GetValue();
        return true;
    default:
        return false;
    }
}

XiDbCvtDefChangeFieldImp::XiDbCvtDefChangeFieldImp(XiResourceImp& reader) {
    origin_.TakeFrom(reader);
    ReadItem(*this, reader);
}

bool XiDbCvtDefChangeFieldImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwCvtChangedName:
        fieldName_ = reader.GetName();
        return true;
    case kXiKwCvtStatementList:
        ReadStatements(reader);
        return true;
    default:
        return false;
    }
}

void XiDbCvtDefChangeFieldImp::ReadStatements(XiResourceImp& reader) {
    // 2027 holds 2028 groups, each holding 2191 texts: one list, in order.
    if (!StandsOnComposite(reader))
        return;
    // Group borders are not kept: the groups (a, b) and (c) give the list a, b, c. A second
    // statement list in the same item appends to the first, since nothing is cleared here.
    while (reader.NextInOrder()) {
        // A group that is not a composite is reported like an unknown property, and reading goes
        // on with the next group.
        if (reader.GetKeywordId() != kXiKwCvtStatementGroup || !StandsOnComposite(reader)) {
            reader.ReportUnknownProperty();
            continue;
        }
        while (reader.NextInOrder()) {
            if (reader.GetKeywordId() == kXiKwCvtStatement)
                statements_.Append(reader.GetString());
            else
                reader.ReportUnknownProperty();
        }
    }
}

// ---------------------------------------------------------------------------
// Table definitions.

XiDbCvtDefTableImp::XiDbCvtDefTableImp(XiResourceImp& reader) {
    origin_.TakeFrom(reader);
    ReadItem(*this, reader);
}

// Each member kind has a list of its own, so source order is kept only within a kind. The order
// between kinds is set by Apply, not by the source.
bool XiDbCvtDefTableImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwCvtName:
        tableName_ = reader.GetName();
        return true;
    case kXiKwCvtFieldRename:
        fieldRenames_.Append(XiMake<XiDbCvtDefRenameImp>(reader));
        return true;
    case kXiKwCvtKeyRename:
        keyRenames_.Append(XiMake<XiDbCvtDefRenameImp>(reader));
        return true;
    case kXiKwCvtIndexRename:
        indexRenames_.Append(XiMake<XiDbCvtDefRenameImp>(reader));
        return true;
    case kXiKwCvtForeignKeyRename:
        foreignKeyRenames_.Append(XiMake<XiDbCvtDefRenameImp>(reader));
        return true;
    case kXiKwCvtAddedField:
        addedFields_.Append(XiMake<XiDbCvtDefAddFieldImp>(reader));
        return true;
    case kXiKwCvtConvertedField:
        convertedFields_.Append(XiMake<XiDbCvtDefCvtFieldImp>(reader));
        return true;
    case kXiKwCvtChangedField:
        changedFields_.Append(XiMake<XiDbCvtDefChangeFieldImp>(reader));
        return true;
    default:
        return false;
    }
}

namespace {

// The renames of one kind of member: each pair found by name becomes a
// Rename entry; a missing end is reported by the item.
template <class T, class Find, class Add>
void ApplyRenames(const XiHandleArray& renames, int32_t missingOld, int32_t missingNew, Find find, Add add) {
    for (int32_t i = 0; i < renames.GetCount(); ++i) {
        const XiDbCvtDefRenameImp& item = *ItemAt<XiDbCvtDefRenameImp>(renames, i);
        // Made anew for each item, so an end that was not found reads as empty and cannot be left
        // over from the item before. When both ends are missing, only the old one is reported.
        XiHandle<T> before, after;
        find(before, after, item);
        if (before.IsEmpty())
            item.ReportError(kXiDbErrOpen, Message(missingOld, item.GetOldName()));
        else if (after.IsEmpty())
            item.ReportError(kXiDbErrOpen, Message(missingNew, item.GetNewName()));
        else
            add(before, after);
    }
}

} // namespace

// Makes one explicit Convert for the table and lays the definition's entries over the automatic
// comparison that the Convert made on construction. The steps depend on their order: field
// renames, replanned keys, the other renames, added and converted fields, and statements last.
void XiDbCvtDefTableImp::Apply(XiDbConversionImp& plan, const XiDbDatabaseImp& oldDatabase,
                               const XiDbDatabaseImp& newDatabase) {
    XiString oldName;
    // The definition names the table as it is called in the new database. If a rename from A to B
    // is already in the plan, a definition for B gets A here and compares stored A with new B.
    plan.OldTableName(oldName, tableName_);
    XiDbTable oldTable, newTable;
    if (!oldName.IsEmpty())
        oldDatabase.FindTable(oldTable, oldName);
    newDatabase.FindTable(newTable, tableName_);
    if (oldTable.IsEmpty()) {
        ReportError(kXiDbErrOpen, Message(kXiMsgCvtNoOldTable, tableName_));
        return;
    }
    if (newTable.IsEmpty()) {
        if (origin_.errors.IsSet())
            (void)origin_.errors->Report(kXiDbErrOpen, Message(kXiMsgCvtNoNewTable, tableName_));
        return;
    }
    auto table = XiMake<XiDbCvtTableImp>(kXiCvtConvert, oldTable, newTable, plan);
    // Set before the entry goes to the plan, so that it already counts as explicit when the plan
    // merges it with existing entries. The member entries below are added afterwards, through the
    // same handle.
    table->SetExplicit();
    plan.AddTableConversion(table);

    ApplyRenames<XiDbFieldImp>(
        fieldRenames_, kXiMsgCvtNoOldField, kXiMsgCvtNoNewField,
        [&](XiDbField& a, XiDbField& b, const XiDbCvtDefRenameImp& item) {
            oldTable->FindField(a, item.GetOldName());
            newTable->FindField(b, item.GetNewName());
        },
        [&](const XiDbField& a, const XiDbField& b) {
            // With X stored and Y new, the comparison by name has planned a Drop of X and an Add
            // of Y. The Rename supersedes both, so the stored values continue under the new name.
            table->AddFieldConversion(XiMake<XiDbCvtFieldImp>(kXiCvtRename, a, b, XiExpr()));
        });
    // Keys over renamed fields are unchanged once the renames are known.
    if (fieldRenames_.GetCount() > 0)
        table->ReplanKeys(plan);

    // These renames have to come after ReplanKeys, which plans the key, index and foreign-key
    // lists afresh; entries added to those lists earlier would not last.
    ApplyRenames<XiDbKeyImp>(
        keyRenames_, kXiMsgCvtNoOldKey, kXiMsgCvtNoNewKey,
        [&](XiDbKey& a, XiDbKey& b, const XiDbCvtDefRenameImp& item) {
            oldTable->FindKey(a, item.GetOldName());
            newTable->FindKey(b, item.GetNewName());
        },
        [&](const XiDbKey& a, const XiDbKey& b) {
            table->AddKeyConversion(XiMake<XiDbCvtKeyImp>(kXiCvtRename, a, b));
            // A key's own index goes with it, when both ends have one.
            XiDbIndex ia, ib;
            // The index is looked up under the key's own name on each side. If only one side has
            // one, no Rename is added and the automatic comparison of the indexes stands.
            oldTable->FindIndex(ia, a->GetName());
            newTable->FindIndex(ib, b->GetName());
            if (ia.IsSet() && ib.IsSet())
                table->AddIndexConversion(XiMake<XiDbCvtIndexImp>(kXiCvtRename, ia, ib));
        });
    ApplyRenames<XiDbIndexImp>(
        indexRenames_, kXiMsgCvtNoOldIndex, kXiMsgCvtNoNewIndex,
        [&](XiDbIndex& a, XiDbIndex& b, const XiDbCvtDefRenameImp& item) {
            oldTable->FindIndex(a, item.GetOldName());
            newTable->FindIndex(b, item.GetNewName());
        },
        [&](const XiDbIndex& a, const XiDbIndex& b) {
            table->AddIndexConversion(XiMake<XiDbCvtIndexImp>(kXiCvtRename, a, b));
        });
    ApplyRenames<XiDbForeignKeyImp>(
        foreignKeyRenames_, kXiMsgCvtNoOldForeignKey, kXiMsgCvtNoNewForeignKey,
        [&](XiDbForeignKey& a, XiDbForeignKey& b, const XiDbCvtDefRenameImp& item) {
            oldTable->FindForeignKey(a, item.GetOldName());
            newTable->FindForeignKey(b, item.GetNewName());
        },
        [&](const XiDbForeignKey& a, const XiDbForeignKey& b) {
            table->AddForeignKeyConversion(XiMake<XiDbCvtForeignKeyImp>(kXiCvtRename, a, b));
        });

    for (int32_t i = 0; i < addedFields_.GetCount(); ++i) {
        const XiDbCvtDefAddFieldImp& item = *ItemAt<XiDbCvtDefAddFieldImp>(addedFields_, i);
        XiDbField field;
        newTable->FindField(field, item.GetFieldName());
        if (field.IsEmpty()) {
            item.ReportError(kXiDbErrOpen, Message(kXiMsgCvtNoNewField, item.GetFieldName()));
            continue;
        }
        const XiExpr initial = item.GetInitialValue().IsSet() ? XiExpr(item.GetInitialValue()) : XiExpr();
        // Supersedes the automatic Add of the same new field, so the field is added once, with the
        // initial value if there is one.
        table->AddFieldConversion(XiMake<XiDbCvtFieldImp>(kXiCvtAdd, XiDbField(), field, initial));
    }

    for (int32_t i = 0; i < convertedFields_.GetCount(); ++i) {
        const XiDbCvtDefCvtFieldImp& item = *ItemAt<XiDbCvtDefCvtFieldImp>(convertedFields_, i);
        XiDbField field;
        newTable->FindField(field, item.GetFieldName());
        if (field.IsEmpty()) {
            item.ReportError(kXiDbErrOpen, Message(kXiMsgCvtNoNewField, item.GetFieldName()));
            continue;
        }
        XiExpr bound;
        if (!BindOverOldRow(bound, item, *table))
            continue;
        // The old field stays empty because the value is computed from the whole old row, not
        // converted from one stored field.
        table->AddFieldConversion(XiMake<XiDbCvtFieldImp>(kXiCvtConvert, XiDbField(), field, bound));
    }

    // Comes last because the statements attach to a field conversion that already exists; entries
    // added after this point would not be considered.
    for (int32_t i = 0; i < changedFields_.GetCount(); ++i)
        table->AttachStatements(*ItemAt<XiDbCvtDefChangeFieldImp>(changedFields_, i));
}

bool XiDbCvtDefTableImp::BindOverOldRow(XiExpr& out, const XiDbCvtDefCvtFieldImp& item,
                                        const XiDbCvtTableImp& table) const {
    // Returns true only with a bound, type-checked expression in out, and leaves out empty
    // otherwise. An item without an expression passes through with copy and out both empty and
    // ends in the failure branch below.
    out.Reset();
    const XiResScope scope(table.GetOldRowScope().Get());
    auto parser = XiMake<XiResExprParserImp>(scope, false);
    XiExpr copy;
    if (item.GetExpression().IsSet())
        item.GetExpression()->CopyHandle(copy);
    if (copy.IsSet())
        copy->Bind(out, XiExprParser(parser.Get()));
    if (out.IsSet())
        out->Prepare(XiExprContext(scope.Get()));
    // Reporting a parser error does not end the method. Whether the expression is used depends on
    // the bound result and its type check.
    if (parser->GetErrors()->GetCode() != 0)
        origin_.Report(kXiDbErrExpression, parser->GetErrors()->GetMessage());
    // A receiver of its own collects the type errors, so that their text can be reported together
    // with the place of the table definition.
    auto typeErrors = XiMake<XiErrorImp>();
    if (out.IsEmpty() || !out->TypeCheck(XiError(typeErrors.Get()))) {
        origin_.Report(kXiDbErrExpression, typeErrors->GetMessage());
        out.Reset();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Conversion definitions.

XiDbConversionDefImp::XiDbConversionDefImp(XiResourceImp& reader) {
    ReadItem(*this, reader);
}

bool XiDbConversionDefImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwCvtTable:
        tables_.Append(XiMake<XiDbCvtDefTableImp>(reader));
        return true;
    case kXiKwCvtSchemaName:
        schemaName_ = reader.GetName();
        return true;
    case kXiKwCvtTableRename:
        tableRenames_.Append(XiMake<XiDbCvtDefRenameImp>(reader));
        return true;
    case kXiKwCvtTableDrop: {
        // Drops join the renames' list, so both keep their relative order.
        const XiString name = reader.GetName();
        tableRenames_.Append(XiMake<XiDbCvtDefRenameImp>(reader, name));
        return true;
    }
    default:
        return false;
    }
}

// Opens the schema this definition belongs to, and sets out only if it was read without errors and
// has the wanted version. An empty out therefore means that the definition does not apply, which
// FindApplicable uses to go on searching.
void XiDbConversionDefImp::OpenSchemaDatabase(XiDbDatabase& out, XiResProjectImp& project,
                                              const XiString& version, int32_t databaseType,
                                              const XiHandle<XiExprContextImp>& context,
                                              const XiError& errors) const {
    out.Reset();
    XiResource reader;
    project.GetResource(reader, schemaName_, kXiKwCvtSchemaResource, XiString("DatabaseSchema"), 0);
    if (reader.IsEmpty()) {
        if (project.GetErrors().IsSet() && errors.IsSet())
            (void)project.GetErrors()->ForwardTo(errors);
        return;
    }
    // May be null, which is why it is tested before the removal below.
    XiDbContextImp* databases = XiDbContextImp::FindDbContext(context.Get());
    XiDbDatabase schema;
    CreateDatabase(schema, databaseType, *reader, XiHandle<XiDbContextImp>(databases), kXiDbLoadConversion,
                   XiString());
    if (schema.IsEmpty())
        return;
    (void)schema->BindTables();
    const XiError& readErrors = reader->GetErrors();
    const bool failed = readErrors.IsSet() && readErrors->GetCode() != 0;
    if (failed && errors.IsSet())
        (void)readErrors->ForwardTo(errors);
    // A different version is an ordinary outcome and is not reported; only read errors are
    // forwarded.
    if (failed || schema->GetVersion().CompareString(version, false) != 0) {
        // Not the result: it leaves the context that it joined when made.
        if (databases)
            databases->RemoveDatabase(schema.Get());
        return;
    }
    out = schema;
}

// Follows the renames backwards from this one to the name in the stored database. With A to B and
// then B to C, the second starts at B, matches the first's new name and gives A. Only earlier
// entries count: with B to C and then A to B, the first must stay at B, although a later rename
// produces that name again.
XiString XiDbConversionDefImp::StoredName(int32_t index) const {
    XiString name = RenameAt(index)->GetOldName();
    for (int32_t j = index - 1; j >= 0; --j)
        if (!RenameAt(j)->IsDrop() && XiDbNamesEqual(RenameAt(j)->GetNewName(), name))
            name = RenameAt(j)->GetOldName();
    return name;
}

// The counterpart of StoredName, following later entries forwards. With A to B and then B to C,
// the first gives C. A later drop of the name makes it empty, which ends the loop.
XiString XiDbConversionDefImp::FinalName(int32_t index) const {
    XiString name = RenameAt(index)->GetNewName();
    for (int32_t j = index + 1; j < tableRenames_.GetCount() && !name.IsEmpty(); ++j)
        if (XiDbNamesEqual(RenameAt(j)->GetOldName(), name))
            name = RenameAt(j)->GetNewName();
    return name;
}

void XiDbConversionDefImp::PlanTables(XiDbConversionImp& plan, const XiDbDatabaseImp& oldDatabase,
                                      const XiDbDatabaseImp& newDatabase, std::vector<uint8_t>& done) const {
    // Both renames of a chain A to B, B to C come out as the pair A and C; AddTableConversion is
    // left to merge such entries.
    for (int32_t i = 0; i < tableRenames_.GetCount(); ++i) {
        const XiDbCvtDefRenameImp& item = *RenameAt(i);
        const int32_t stored = oldDatabase.Tables().FindIndex(StoredName(i));
        // The marks go by position in the old database's table list. A stored table is marked as
        // soon as it is found, even if its new table then turns out to be missing. The size test
        // allows for a shorter vector.
        if (stored >= 0 && static_cast<size_t>(stored) < done.size())
            done[static_cast<size_t>(stored)] = 1;
        if (stored < 0) {
            item.ReportError(kXiDbErrOpen, Message(kXiMsgCvtNoOldTable, item.GetOldName()));
            continue;
        }
        const XiDbTable oldTable(oldDatabase.Tables().At(stored));
        if (item.IsDrop()) {
            plan.AddTableConversion(XiMake<XiDbCvtTableImp>(kXiCvtDrop, oldTable, XiDbTable(), plan));
            continue;
        }
        const XiString finalName = FinalName(i);
        XiDbTable newTable;
        if (!finalName.IsEmpty())
            newDatabase.FindTable(newTable, finalName);
        if (newTable.IsEmpty()) {
            item.ReportError(kXiDbErrOpen, Message(kXiMsgCvtNoNewTable, item.GetNewName()));
            continue;
        }
        plan.AddTableConversion(XiMake<XiDbCvtTableImp>(kXiCvtRename, oldTable, newTable, plan));
    }
    // Runs after the renames are in the plan, because Apply looks up the stored name of its table
    // there. These definitions set no marks in done.
    for (int32_t i = 0; i < tables_.GetCount(); ++i)
        ItemAt<XiDbCvtDefTableImp>(tables_, i)->Apply(plan, oldDatabase, newDatabase);
}

// Undoes the renames from last to first to find where a new table's data is stored, and returns a
// negative index if there is none. With A to B and then B to C, the name C leads back through B to
// the index of A. The name B gives -1, because the last rename took B away and a new table B has
// no stored predecessor.
int32_t XiDbConversionDefImp::FindOldTableIndex(const XiString& newTableName,
                                                const XiDbDatabaseImp& oldDatabase) const {
    XiString name = newTableName;
    for (int32_t i = tableRenames_.GetCount() - 1; i >= 0; --i) {
        const XiDbCvtDefRenameImp& item = *RenameAt(i);
        // A stored table renamed or dropped away: the new one is another table.
        if (XiDbNamesEqual(item.GetOldName(), name))
            return -1;
        if (!item.IsDrop() && XiDbNamesEqual(item.GetNewName(), name))
            name = item.GetOldName();
    }
    return oldDatabase.Tables().FindIndex(name);
}

// ---------------------------------------------------------------------------
// Lists.

XiDbConversionDefListImp::XiDbConversionDefListImp(XiResourceImp& reader) {
    ReadItem(*this, reader);
}

bool XiDbConversionDefListImp::ReadProperty(XiResourceImp& reader) {
    if (reader.GetKeywordId() != kXiKwCvtDefinition)
        return false;
    definitions_.Append(XiMake<XiDbConversionDefImp>(reader));
    return true;
}

void XiDbConversionDefListImp::FindApplicable(XiHandle<XiDbConversionDefImp>& out, XiResProjectImp& project,
                                              const XiString& version, int32_t databaseType,
                                              const XiHandle<XiExprContextImp>& context,
                                              const XiError& errors, XiDbDatabase& database) const {
    out.Reset();
    database.Reset();
    // Searches from the last definition to the first, so the later one wins when several fit the
    // version. Errors forwarded by a definition that failed to open stay reported even if another
    // is found. Without a match, both out and database are empty on return.
    for (int32_t i = definitions_.GetCount() - 1; i >= 0; --i) {
        XiDbConversionDefImp* definition = definitions_.AtAs<XiDbConversionDefImp>(i);
        definition->OpenSchemaDatabase(database, project, version, databaseType, context, errors);
        if (database.IsSet()) {
            out = XiHandle<XiDbConversionDefImp>(definition);
            return;
        }
    }
}
