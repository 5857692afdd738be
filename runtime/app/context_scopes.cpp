/*
 * Keeps the row scopes of a context, the groups of current rows that scripts and views work on.
 * Definitions read from a resource end in a push, which stores an entry, offers its rows as script
 * variables and may register clients on the tables; PopRowScope takes table and view clients off
 * again and deletes the entry. Lookups by name go through the entries oldest first, so the
 * earliest match wins. BindScopes ties views, listeners and rows to the context and requeries
 * views that depend on a parent row. The saved row kept beside each current row is what change
 * notices are matched against.
 */
#include <cstring>

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "db/views/expression_row.h"
#include "db/views/related_views.h"
#include "db/views/row_group_reader.h"
#include "db/views/search_row.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/reader_steps.h"
#include "script/model/action_group.h"
#include "script/model/script_variable.h"

namespace {

// Keywords of a row-scope definition.
enum XiCvScopeKeyword : int32_t {
    kXiKwScopeName = 2011,
    kXiKwScopeTable = 2033,
    kXiKwScopeSearch = 2200,
    kXiKwScopeView = 3152,
    kXiKwScopeListener = 3918,
    kXiKwScopeFlag = 2194,
    kXiKwScopeDependent = 2130,
    kXiKwStructureName = 3024,
    kXiKwStructureField = 2026,
};

// Messages of the row scopes.
enum XiCvScopeMessage : int32_t {
    kXiMsgRowNameTaken = 3080,        // code 101, the access row's name
    kXiMsgParentRowMissing = 3084,    // code 101, the source's name
    kXiMsgParentRowOtherTable = 3085, // code 101, the source's name
    kXiMsgScopeFlagWithoutRows = 3078,
    kXiMsgScopeDependentBesideView = 3235,
};

// Change kinds of an expression row's client: inserts, updates, deletes
// and whole-table changes.
constexpr uint32_t kXiExpressionRowKinds = 15;

void ReportIdAt(XiResourceImp& reader, int32_t id, const XiString& argument = XiString()) {
    XiString text;
    LookupString(text, id, argument);
    reader.ReportError(text);
}

// For errors found while binding, when there is no reader to report them at. Without an
// application the message is dropped.
void ReportToApplication(int32_t id, const XiString& argument) {
    XiString text;
    LookupString(text, id, argument);
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportError(kXiErrContent, text);
}

bool HasName(const XiDbAccessRowImp& row, const XiString& name) {
    return row.GetName().CompareString(name, true) == 0;
}

// The row group of a scope names itself by its first access row.
bool GroupHasName(const XiDbRowGroupImp& group, const XiString& name) {
    // A group without access rows matches no name, not even an empty one.
    return group.GetAccessRowCount() > 0 && HasName(*group.AccessRowAt(0), name);
}

} // namespace

// --- Pushing and popping -----------------------------------------------------------------

void XiCvContextImp::PushRowScope(const XiDbRowGroup& group, const XiDbView& view,
                                  const XiDbClient& tableClient, const XiError& errors,
                                  const XiResAction& listener) {
    if (group.IsEmpty())
        return; // a scope always has rows
    auto* entry = new XiCvScopeEntry;
    entry->rowGroup = group;
    entry->view = view;
    entry->listener = listener;
    // The list owns the entry from here on. It is stored before the rows are worked through, so a
    // name conflict below is reported but does not undo the push.
    scopes_.Append(entry);
    for (int32_t i = 0; i < group->GetAccessRowCount(); ++i) {
        XiDbAccessRowImp& row = *group->AccessRowAt(i);
        // The variable carries the current row's object value, so an access row without a current
        // row gets none.
        if (row.GetRow().IsSet()) {
            auto variable = XiMake<XiResVariableImp>(row.GetName(), row.GetRow()->GetObjectValue());
            if (!AddVariable(variable, false) && errors.IsSet()) {
                XiString text;
                LookupString(text, kXiMsgRowNameTaken, row.GetName());
                errors->Report(kXiErrContent, text);
            }
        }
        // A row without a table needs neither a saved row nor a client, but it has its variable by
        // now.
        XiDbTableImp* table = row.GetTable();
        if (!table)
            continue;
        // A saved row that is already there is kept. This has to come before the two registrations
        // below, since both attach to the saved row.
        if (row.GetSavedRow().IsEmpty() && row.GetRow().IsSet())
            row.KeepSavedRow();
        if (tableClient.IsSet() && row.GetSavedRow().IsSet())
            table->AddRowClient(tableClient, *row.GetSavedRow());
        if (row.IsKindOf(XiDbExpressionAccessRowImp::StaticTypeId()) && row.GetSavedRow().IsSet()) {
            // An expression row gets a client of its own, known to both sides: the row holds it,
            // and the table notifies it of all the change kinds in the mask.
            auto client = XiMake<XiDbExpressionAccessRowClientImp>(XiDbAccessRow(&row));
            static_cast<XiDbExpressionAccessRowImp&>(row).SetClient(client);
            table->AddClient(XiDbClient(client), row.GetSavedRow(), XiExpr(), kXiExpressionRowKinds);
        }
    }
}

// Wraps one row in a group of its own. Unlike PushRowScope it keeps no saved row, registers
// nothing and drops a name conflict silently; callers do what they need around the call.
void XiCvContextImp::PushSingleRowScope(const XiDbAccessRow& row, const XiDbView& view, bool calculated,
                                        const XiDbClient& viewClient) {
    if (row.IsEmpty())
        return;
    auto* entry = new XiCvScopeEntry;
    entry->rowGroup = XiMake<XiDbRowGroupImp>(row);
    entry->view = view;
    entry->calculated = calculated ? 1 : 0;
    // Only noted here, so that PopRowScope can take it off the view. The caller registers it, as
    // DefineCalculatedView does.
    entry->viewClient = viewClient;
    scopes_.Append(entry);
    if (row->GetRow().IsSet())
        (void)AddVariable(XiMake<XiResVariableImp>(row->GetName(), row->GetRow()->GetObjectValue()), false);
}

void XiCvContextImp::PushTableScope(const XiHandle<XiDbTableImp>& table, const XiDbClient& recordClient) {
    if (table.IsEmpty())
        return;
    auto row = XiMake<XiDbAccessRowImp>(table->GetName(), *table);
    // The saved row is made here because PushSingleRowScope makes none, and the record client
    // below needs it.
    row->KeepSavedRow();
    PushSingleRowScope(row, XiDbView(), false, XiDbClient());
    if (recordClient.IsSet() && row->GetSavedRow().IsSet())
        table->AddRowClient(recordClient, *row->GetSavedRow());
}

// The entry has no rows, so it goes into the separate view list. FindView finds it there by name,
// while row lookups and PopRowScope do not see it.
void XiCvContextImp::AddViewScope(const XiDbView& view) {
    auto* entry = new XiCvScopeEntry;
    entry->view = view;
    scopes_.AppendView(entry);
}

void XiCvContextImp::RefreshListsOfTable(const XiString& name) {
    if (GetContextHooks().refreshListsOfTable)
        GetContextHooks().refreshListsOfTable(*this, name);
}

// Finds the scope by the identity of its group, not by name. False means that no scope holds this
// group.
bool XiCvContextImp::PopRowScope(const XiDbRowGroupImp* group, const XiDbClientImp* tableClient) {
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        XiCvScopeEntry* entry = RowScopes().At(i);
        if (entry->rowGroup.Get() != group)
            continue;
        // The clients go first: the entry may hold the last handle on the group, and the group
        // must not be used once the entry is deleted.
        if (tableClient)
            for (int32_t j = 0; j < group->GetAccessRowCount(); ++j)
                if (XiDbTableImp* table = group->AccessRowAt(j)->GetTable())
                    table->RemoveClient(tableClient);
        if (entry->view.IsSet() && entry->viewClient.IsSet())
            entry->view->RemoveClient(entry->viewClient.Get());
        scopes_.RemoveAt(i);
        delete entry;
        return true;
    }
    return false;
}

// --- Reading --------------------------------------------------------------------------------

void XiCvContextImp::ReadRowScope(XiResourceImp& reader, const XiDbClient& tableClient) {
    if (!reader.ExpectComposite())
        return;
    XiResScope self(this);
    XiString scopeName;
    XiDbRowGroup group;
    XiDbView view;
    XiResAction listener;
    // Properties take effect in the order they are read. The name has to precede the table or view
    // it is meant for, and rows must exist before a search, a flag or dependent rows.
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwScopeName:
            scopeName = reader.GetName();
            break;
        case kXiKwScopeTable: {
            const XiString tableName = reader.GetName();
            XiHandle<XiDbTableImp> table;
            // A plain table name is looked up in the current lookup scope first, then in the work
            // database.
            FindTable(table, tableName, GlobalLookupScopeRef().Get());
            if (table.IsEmpty()) {
                ReportIdAt(reader, kXiMsgUnknownTable, tableName);
                break;
            }
            // Without a scope name the row takes the table's: table "Orders" gives the row
            // "Orders", or "Line" if that name was read before it.
            group = XiMake<XiDbRowGroupImp>(
                XiMake<XiDbAccessRowImp>(scopeName.IsEmpty() ? table->GetName() : scopeName, *table));
            break;
        }
        case kXiKwScopeSearch: {
            // A search row attaches to the group's first access row, so it is refused while there
            // is none.
            if (group.IsEmpty() || group->GetAccessRowCount() == 0) {
                reader.ReportUnknownProperty(); // nothing to attach the row to
                break;
            }
            auto row = XiMake<XiDbSearchAccessRowImp>(group->AccessRowAt(0), *XiCvSubReader(reader), this);
            XiCvPassOver(reader);
            auto errors = XiMake<XiErrorImp>();
            // A refusal is reported only when it left an error code; one without a code passes
            // silently.
            if (!group->AddAccessRow(XiDbAccessRow(row), XiError(errors)) && errors->GetCode() != 0)
                reader.ReportError(errors->GetMessage());
            break;
        }
        case kXiKwScopeView:
            // A view brings its own rows, so it is refused once a table or an earlier view has
            // supplied some. Its definition is still passed over so that reading goes on with the
            // next property.
            if (group.IsSet()) {
                ReportIdAt(reader, kXiMsgViewAfterRows);
                XiCvPassOver(reader);
                break;
            }
            view = XiDbViewImp::Create(*XiCvSubReader(reader), self, GlobalLookupScopeRef().Get());
            XiCvPassOver(reader);
            // Renaming the view lets FindView find it under the scope's name.
            if (!scopeName.IsEmpty())
                view->SetName(scopeName);
            // The scope gets a new group made from the view's. A view without a row group leaves
            // the scope without rows, and then nothing is pushed at the end.
            if (view->GetRowGroup().IsSet())
                group = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
            break;
        case kXiKwScopeListener:
            MakeGroupAction(listener, reader, XiResVariableContext(this));
            break;
        case kXiKwScopeFlag: {
            // The value is read even when there is no row to take it. The flag decides in
            // OnRecordChanged whether a row is blanked when its record can no longer be found
            // through the view.
            const bool flag = reader.GetBoolean();
            if (group.IsEmpty() || group->GetAccessRowCount() == 0)
                ReportIdAt(reader, kXiMsgScopeFlagWithoutRows);
            else
                group->AccessRowAt(0)->SetFlag(flag);
            break;
        }
        case kXiKwScopeDependent:
            // Dependent rows are read only for a scope that has no view. In every case the
            // definition is passed over afterwards.
            if (view.IsSet())
                ReportIdAt(reader, kXiMsgScopeDependentBesideView);
            else if (group.IsSet() && group->GetAccessRowCount() > 0)
                XiDbReadRowGroupDefinition(*group, *XiCvSubReader(reader), group->AccessRowAt(0), self);
            XiCvPassOver(reader);
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
    if (group.IsEmpty())
        return;
    // PushRowScope reports name conflicts to a receiver; this one collects them so that they can
    // be reported at the reader's position.
    auto errors = XiMake<XiErrorImp>();
    PushRowScope(group, view, tableClient, XiError(errors), listener);
    if (errors->GetCode() != 0)
        reader.ReportError(errors->GetMessage());
}

// --- Calculated views ---------------------------------------------------------------------

XiCvCalculatedViewClientImp::XiCvCalculatedViewClientImp(XiCvInterfaceImp* owner, const XiDbAccessRow& record,
                                                         XiDbViewImp* view)
    : interface_(owner), view_(view), record_(record) {
    // OnRefresh writes into the saved row, so it has to exist from the start.
    if (record_.IsSet() && record_->GetRow().IsSet())
        record_->KeepSavedRow();
}

void XiCvCalculatedViewClientImp::OnRefresh(XiDbTableImp&, bool) {
    // A refresh without a view or a current row has nothing to recalculate and is ignored.
    if (!view_ || record_.IsEmpty() || record_->GetRow().IsEmpty())
        return;
    // The view's first record is fetched into a group made around the record. Its values are then
    // copied to the saved row, so that both rows agree after a recalculation.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(record_);
    (void)view_->First(group);
    if (record_->GetSavedRow().IsSet() && group->GetFirstRow().IsSet())
        record_->GetSavedRow()->CopyValuesFrom(*group->GetFirstRow());
}

void XiCvContextImp::DefineCalculatedView(XiResourceImp& reader, XiCvInterfaceImp* owner) {
    if (!reader.ExpectComposite())
        return;
    XiResScope self(this);
    XiDbView view;
    while (reader.NextInOrder()) {
        if (reader.GetKeywordId() == kXiKwScopeView) {
            view = XiDbViewImp::Create(*XiCvSubReader(reader), self, GlobalLookupScopeRef().Get());
            XiCvPassOver(reader);
        } else {
            reader.ReportUnknownProperty();
        }
    }
    // Missing a view is an error and gets reported; a view without a row, tested next, just
    // defines nothing.
    if (view.IsEmpty()) {
        ReportIdAt(reader, kXiMsgDataSourceMissing);
        return;
    }
    const XiDbRowGroup& viewGroup = view->GetRowGroup();
    if (viewGroup.IsEmpty() || viewGroup->GetAccessRowCount() == 0 || viewGroup->GetFirstRow().IsEmpty())
        return;
    // The record is a copy of the view's current-record row, named after the
    // view, so scripts read the calculated values under the view's name.
    auto record = XiMake<XiDbAccessRowImp>(view->GetName(), *viewGroup->GetFirstRow());
    auto client = XiMake<XiCvCalculatedViewClientImp>(owner, XiDbAccessRow(record), view.Get());
    // Registered here and handed to the scope as well, so that popping the scope also ends the
    // notifications.
    view->AddClient(XiDbClient(client));
    // The calculated mark keeps this scope out of AnyScopeModified and OnRecordChanged, and makes
    // BindScopes fetch its values.
    PushSingleRowScope(XiDbAccessRow(record), view, true, XiDbClient(client));
}

void XiCvContextImp::ReadStructure(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    XiHandle<XiResClassDefImp> structure;
    XiDbDatabase database;
    // The field definitions below are read against the default database.
    GetDefaultDatabaseOf(database, this);
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwStructureName:
            // The name must come before the fields. A second name starts a new class, and the
            // fields read up to then are dropped with the old one.
            structure = XiMake<XiResClassDefImp>(reader.GetName());
            break;
        case kXiKwStructureField: {
            if (structure.IsEmpty()) {
                reader.ReportUnknownProperty(); // no class to hold the field yet
                break;
            }
            // The field object serves only to read the definition; the class keeps a variable with
            // its name and value type.
            auto field = XiMake<XiDbFieldImp>(reader, database.Get(), XiString(), XiExprContext(this), true);
            (void)structure->MemberContext()->AddVariable(
                XiMake<XiResVariableImp>(field->GetName(), XiValueType(field->ValueType())), false);
            break;
        }
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
    // A named structure is entered twice below: as a variable of the class's own type and as the
    // class itself.
    if (structure.IsEmpty())
        return;
    (void)AddVariable(XiMake<XiResVariableImp>(structure->Name(), structure->GetOwnType()), false);
    (void)AddClass(XiResClassDef(structure), false);
}

// --- Lookups --------------------------------------------------------------------------------

void XiCvContextImp::FindRowGroup(XiDbRowGroup& out, const XiString& name) const {
    out.Reset();
    // An empty name means "the only scope". With none or with several the choice would be unclear,
    // so the result stays empty.
    if (name.IsEmpty()) {
        if (RowScopes().GetCount() == 1)
            out = RowScopes().At(0)->rowGroup;
        return;
    }
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i)
        if (GroupHasName(*RowScopes().At(i)->rowGroup, name)) {
            out = RowScopes().At(i)->rowGroup;
            return;
        }
}

void XiCvContextImp::FindTableRows(XiDbRowGroup& out, const XiString& tableName) const {
    out.Reset();
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiDbRowGroup& group = RowScopes().At(i)->rowGroup;
        // Any access row of the group may match, not just the first, and the result is the whole
        // group.
        for (int32_t j = 0; j < group->GetAccessRowCount(); ++j) {
            const XiDbTableImp* table = group->AccessRowAt(j)->GetTable();
            if (table && table->GetName().CompareString(tableName, true) == 0) {
                out = group;
                return;
            }
        }
    }
}

void XiCvContextImp::FindAccessRow(XiDbAccessRow& out, const XiString& name) const {
    out.Reset();
    if (name.IsEmpty()) {
        // As in FindRowGroup, an empty name needs exactly one scope; it then stands for that
        // scope's first access row.
        if (RowScopes().GetCount() == 1 && RowScopes().At(0)->rowGroup->GetAccessRowCount() > 0)
            out = XiDbAccessRow(RowScopes().At(0)->rowGroup->AccessRowAt(0));
        return;
    }
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiDbRowGroupImp& group = *RowScopes().At(i)->rowGroup;
        // Every access row counts here, so a dependent row is found by its own name although
        // FindRowGroup knows its group only by the first row.
        for (int32_t j = 0; j < group.GetAccessRowCount(); ++j)
            if (HasName(*group.AccessRowAt(j), name)) {
                out = XiDbAccessRow(group.AccessRowAt(j));
                return;
            }
    }
}

void XiCvContextImp::FindView(XiDbView& out, const XiString& name) const {
    out.Reset();
    // With a single scope the answer is that scope's view, even if it has none; the view list is
    // not searched in that case.
    if (name.IsEmpty() && RowScopes().GetCount() == 1) {
        out = RowScopes().At(0)->view;
        return;
    }
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiDbView& view = RowScopes().At(i)->view;
        if (view.IsSet() && view->GetName().CompareString(name, true) == 0) {
            out = view;
            return;
        }
    }
    // Scopes holding only a view come last, so a row scope's view of the same name hides them.
    for (int32_t i = 0; i < RowScopes().GetViewCount(); ++i) {
        const XiDbView& view = scopes_.ViewAt(i)->view;
        if (view.IsSet() && view->GetName().CompareString(name, true) == 0) {
            out = view;
            return;
        }
    }
}

void XiCvContextImp::FindRowColumn(XiDbColumn& out, const XiString& name) const {
    out.Reset();
    // Splits at the last point: "a.b.c" is column "c" of row "a.b". A plain "Total" leaves the row
    // name empty, which FindAccessRow takes as the only scope's first row.
    const char* dot = std::strrchr(name.c_str(), '.');
    const XiString rowName =
        dot ? XiString(name.c_str(), static_cast<int32_t>(dot - name.c_str())) : XiString();
    const XiString columnName(dot ? dot + 1 : name.c_str());
    XiDbAccessRow row;
    FindAccessRow(row, rowName);
    if (row.IsSet() && row->GetRow().IsSet())
        out = row->GetRow()->FindColumn(columnName);
}

void XiCvContextImp::LookupVariable(XiDbColumn& out, const XiString& name) const {
    out.Reset();
    // Only qualified names are answered. A plain name leaves the result empty even where
    // FindRowColumn would find a column in the only scope.
    if (std::strchr(name.c_str(), '.'))
        FindRowColumn(out, name);
}

bool XiCvContextImp::AnyScopeModified() const {
    // Calculated scopes are skipped: their values come from a view's recalculation and do not
    // count as modifications.
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i)
        if (!RowScopes().At(i)->calculated && RowScopes().At(i)->rowGroup->HasChangedRows())
            return true;
    return false;
}

void XiCvContextImp::PassViewToScope(const XiString& rowName, const XiDbView& view) {
    XiCvScopeEntry* scope = nullptr;
    for (int32_t i = 0; !scope && i < RowScopes().GetCount(); ++i) {
        const XiDbRowGroupImp& group = *RowScopes().At(i)->rowGroup;
        // An empty row name takes the oldest scope. Otherwise the name must equal that of the
        // group's first access row.
        if (rowName.IsEmpty() ||
            (group.GetAccessRowCount() > 0 && group.AccessRowAt(0)->GetName().Equals(rowName)))
            scope = RowScopes().At(i);
    }
    if (!scope)
        return;
    // An empty view detaches the scope's present one; the rows stay.
    if (view.IsEmpty()) {
        scope->view.Reset();
        return;
    }
    // The scope gets its own copy, so naming and binding it here leaves the caller's view as it
    // was.
    scope->view = XiMake<XiDbViewImp>(*view);
    scope->view->SetName(rowName);
    scope->view->Bind(XiResScope(this));
}

void XiCvContextImp::RefreshScopes() {
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i)
        RowScopes().At(i)->rowGroup->Refresh();
}

// Takes the client off the tables of all scopes while the scopes stay in place; PopRowScope does
// it for one scope as that goes.
void XiCvContextImp::RemoveTableClient(const XiDbClientImp* client) {
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        const XiDbRowGroupImp& group = *RowScopes().At(i)->rowGroup;
        for (int32_t j = 0; j < group.GetAccessRowCount(); ++j)
            if (XiDbTableImp* table = group.AccessRowAt(j)->GetTable())
                table->RemoveClient(client);
    }
}

bool XiCvContextImp::OnRecordChanged(const XiDbTableImp& table, const XiDbRowImp& record) {
    XiDbKey key;
    table.GetPrimaryKey(key);
    // Without a primary key the record cannot be matched with any scope, so there is nothing to do
    // and the answer is true.
    if (key.IsEmpty())
        return true;
    bool result = true;
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        XiCvScopeEntry& scope = *RowScopes().At(i);
        if (scope.calculated)
            continue;
        for (int32_t j = 0; j < scope.rowGroup->GetAccessRowCount(); ++j) {
            XiDbAccessRowImp& row = *scope.rowGroup->AccessRowAt(j);
            // Rows are matched by the key values of the saved row. If the record with key 7
            // changed, a scope whose saved row has key 7 goes on below and one with key 8 is
            // skipped.
            if (row.GetTable() != &table || row.GetSavedRow().IsEmpty() ||
                row.GetSavedRow()->CompareByKeyParts(key->GetFieldIterator(), record) != 0)
                continue;
            XiDbRowGroup found;
            // Three outcomes: the view still finds the record and the group is written back; it
            // does not, or there is no view, and a flagged row is blanked; or the row is unflagged
            // and the answer becomes false.
            if (scope.view.IsSet() && scope.view->Seek(scope.rowGroup, found)) {
                scope.rowGroup->WriteBack();
            } else if (row.GetFlag()) {
                // Current and saved row are blanked together, so that they do not differ
                // afterwards.
                row.GetRow()->ResetColumns();
                row.GetSavedRow()->ResetColumns();
            } else {
                // The loop goes on after this, so the remaining scopes still follow the change.
                result = false;
            }
        }
    }
    return result;
}

// --- Binding --------------------------------------------------------------------------------

namespace {

// The access row of the name in the context or the execution contexts up
// its chain.
XiDbAccessRow FindRowUpwards(const XiCvContextImp& context, const XiString& name) {
    XiDbAccessRow found;
    // Starts with the context itself, so the nearest row of that name wins. The result is empty
    // when the chain ends without one.
    for (const XiCvContextImp* at = &context; at && found.IsEmpty();
         at = FindContextOf(at->GetParentPointer()))
        at->FindAccessRow(found, name);
    return found;
}

// Only foreign-key and set views take a parent row; a view of any other kind is left as it is.
void RequeryWithParent(XiDbViewImp& view, const XiDbAccessRow& parent) {
    if (view.IsKindOf(XiDbForeignKeyViewImp::StaticTypeId()))
        static_cast<XiDbForeignKeyViewImp&>(view).Requery(parent);
    else if (view.IsKindOf(XiDbSetViewImp::StaticTypeId()))
        static_cast<XiDbSetViewImp&>(view).Requery(parent);
}

} // namespace

void XiCvContextImp::BindScopes() {
    XiResScope self(this);
    // The context's view definitions are bound before any scope.
    for (int32_t i = 0; i < GetViewDefinitionCount(); ++i)
        static_cast<XiDbViewImp*>(ViewDefinitionAt(i).Get())->Bind(self);
    for (int32_t i = 0; i < RowScopes().GetCount(); ++i) {
        XiCvScopeEntry& entry = *RowScopes().At(i);
        if (entry.listener.IsSet())
            entry.listener->Bind(XiResVariableContext(this));
        if (entry.view.IsSet())
            entry.view->Bind(self);
        entry.rowGroup->Bind(self);
        if (entry.view.IsEmpty())
            continue;
        XiHandle<XiDbTableImp> source;
        entry.view->GetSource(source);
        if (source.IsSet()) {
            const XiString& sourceName = source->GetName();
            // The parent row is looked up by the source table's name, so a parent scope has to
            // carry that name to be found.
            XiDbAccessRow parent = FindRowUpwards(*this, sourceName);
            if (parent.IsEmpty()) {
                // A missing parent is an error only if the view has no parent row of its own yet.
                if (entry.view->GetParentRow().IsEmpty())
                    ReportToApplication(kXiMsgParentRowMissing, sourceName);
            } else if (!parent->GetTable() || !parent->GetTable()->GetName().Equals(sourceName)) {
                // The name alone is not enough: a row called "Orders" that runs over the table
                // "Customers" is refused as parent of a view whose source is "Orders".
                ReportToApplication(kXiMsgParentRowOtherTable, sourceName);
            } else {
                RequeryWithParent(*entry.view, parent);
            }
        }
        // Comes after the requery above, so the first values are already fetched for the right
        // parent.
        if (entry.calculated) {
            XiDbRowGroup group;
            // DefineCalculatedView named the record after the view, so the view's name leads to
            // its group. If no group is found, the columns of the entry's first row are reset.
            FindRowGroup(group, entry.view->GetName());
            if (group.IsSet())
                (void)entry.view->First(group);
            else if (entry.rowGroup->GetAccessRowCount() > 0 && entry.rowGroup->GetFirstRow().IsSet())
                entry.rowGroup->GetFirstRow()->ResetColumns();
        }
    }
}
