/*
 * Carries out statements that resolve, release, protect or query databases, give the SQL or sort
 * text of a view, set a table's filter and empty a table. Names given as plain definition text are
 * mostly checked at load or in Bind and reported against the definition; names given as
 * expressions are known only in Execute and produce run-time notes. Objects that may be replaced
 * between runs are looked up again by name when the statement executes. Execute returns
 * kXiExecuteGoOn on every path, so failure shows only as a false, null, empty or untouched result,
 * or as a message.
 */
#include "actions/db/query_actions.h"

#include <cstring>
#include <string>

#include "actions/db/action_frame.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/db_messages.h"
#include "db/core/range.h"
#include "db/core/sort_order.h"
#include "db/core/table.h"
#include "db/odbc/sql_range.h"
#include "runtime/app/application.h"
#include "runtime/app/service_hooks.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

constexpr XiResKeywordId kCodeResolve = 3850;
constexpr XiResKeywordId kCodeUnregister = 3648;
constexpr XiResKeywordId kCodeWriteProtect = 3969;
constexpr XiResKeywordId kCodeServerMessage = 3816;
constexpr XiResKeywordId kCodeSqlStatement = 3697;
constexpr XiResKeywordId kCodeGlobalFilter = 3680;
constexpr XiResKeywordId kCodeSortExpression = 2525;
constexpr XiResKeywordId kCodeClearByExpression = 3971;

constexpr XiResKeywordId kKwDatabase = 3494;
constexpr XiResKeywordId kKwKind = 3222;
constexpr XiResKeywordId kKwProtectDatabase = 3024;
constexpr XiResKeywordId kKwProtect = 3970;
constexpr XiResKeywordId kKwTable = 3008;
constexpr XiResKeywordId kKwFilter = 3142;

// The first code goes with errors found while binding a definition, the second with notes raised
// while a statement runs.
constexpr int32_t kCodeDefinition = 101;
constexpr int32_t kCodeRunTime = 106;
constexpr XiStringId kMsgUnknownKind = 3155;
constexpr XiStringId kMsgNotSqlView = 3101;

// The kind texts and their engines, in the order they are compared.
constexpr struct {
    const char* text;
    int32_t engine;
} kKinds[] = {{"Quorvantel", kXiDbTypeFile}, {"Quorvantel1", kXiDbTypeFileOld}, {"ODBC", kXiDbTypeOdbc},
              {"Network", kXiDbTypeNetwork}, {"Watcom", kXiDbTypeWatcom},       {"IMS", kXiDbTypeIms}};

// Does nothing without a receiver, so callers need not test whether an error reference was made.
void ReportTo(const XiError& errors, int32_t code, XiStringId id, const XiString& argument) {
    if (errors.IsEmpty())
        return;
    XiString text;
    LookupString(text, id, argument);
    (void)errors->Report(code, text);
}

// Unlike ReportTo, this needs no receiver from the caller: the text goes to the general action
// notes with the run-time code.
void Note(XiStringId id, const XiString& argument) {
    XiString text;
    LookupString(text, id, argument);
    ReportActionNote(kCodeRunTime, text);
}

// A caller that wants no result passes an empty value, which is skipped. The cast is needed
// because Execute receives the result as const yet has to store into it.
void AnswerText(const XiValue& result, const XiString& text) {
    if (result.IsSet())
        const_cast<XiValue&>(result).AssignValue(XiValue(text));
}

} // namespace

// --- DatabaseResolve -------------------------------------------------------------------------

XiCvActionDatabaseResolveImp::XiCvActionDatabaseResolveImp(XiResourceImp& reader,
                                                           const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        // The name is kept even when the lookup fails, since Execute searches again. Returning
        // true marks the property as handled; ids not listed here return false.
        if (id == kKwDatabase) {
            databaseName = reader.GetName();
            if (!FindDatabaseOf(context.Get(), databaseName))
                reader.ReportBadValue();
            return true;
        }
        if (id == kKwKind) {
            kind.Read(reader);
            return true;
        }
        return false;
    });
}

void XiCvActionDatabaseResolveImp::Bind(const XiResVariableContext& context) {
    dbaction::BindAll(context, {&kind});
}

int32_t XiCvActionDatabaseResolveImp::EngineOf(const XiString& text) {
    // The whole text must match, including case: "ODBC" gives its engine, while "odbc" and "ODBC "
    // both fall through to -1.
    for (const auto& entry : kKinds)
        if (std::strcmp(text.c_str(), entry.text) == 0)
            return entry.engine;
    return -1;
}

ExecuteStatus XiCvActionDatabaseResolveImp::Execute(const XiResVariableContext& context,
                                                    const XiValue& result) {
    // The object is found by name on each run, because a successful replacement puts another one
    // in its place.
    XiDbDatabaseImp* database = FindDatabaseOf(context.Get(), databaseName);
    XiCvApplication* application = XiCvApplication::Get();
    // Only a database that is still a placeholder can be resolved, so running the statement again
    // after a success answers false and changes nothing.
    if (!database || !database->IsUnresolved() || kind.IsEmpty() || !application) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    // The focused field is asked before the kind is evaluated and before the replacement; if it
    // refuses, the database stays as it is.
    if (!dbaction::FocusedFieldLetsGo(context)) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    const XiString text = dbaction::TextOf(kind, context);
    const int32_t engine = EngineOf(text);
    // EngineOf marks an unknown kind with a negative number, which must not reach ReplaceDatabase.
    if (engine < 0) {
        Note(kMsgUnknownKind, text);
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    if (application->ReplaceDatabase(database, engine)) {
        dbaction::Answer(result, true);
        return kXiExecuteGoOn;
    }
    // The context may hold another object under the name by now.
    if (XiDbDatabaseImp* now = FindDatabaseOf(context.Get(), databaseName))
        if (now->GetErrorReceiver()->GetCode() != 0) {
            // Code 0 means there is no error to pass on, so a failure without one gives only the
            // false answer.
            XiError notes;
            GetActionNoteErrors(notes);
            if (notes.IsSet())
                (void)now->GetErrorReceiver()->ForwardTo(notes);
        }
    dbaction::Answer(result, false);
    return kXiExecuteGoOn;
}

// --- DatabaseUnregister ----------------------------------------------------------------------

XiCvActionDatabaseUnregisterImp::XiCvActionDatabaseUnregisterImp(XiResourceImp& reader,
                                                                 const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    const XiString name = reader.GetName();
    // An empty name skips the lookup and gives an empty handle, which is reported as a bad value
    // just like an unknown name.
    database = XiDbDatabase(name.IsEmpty() ? nullptr : FindDatabaseOf(context.Get(), name));
    if (database.IsEmpty())
        reader.ReportBadValue();
}

ExecuteStatus XiCvActionDatabaseUnregisterImp::Execute(const XiResVariableContext& context,
                                                       const XiValue& result) {
    (void)context;
    // The database is the one found at load; it is not looked up again here.
    XiCvApplication* application = XiCvApplication::Get();
    if (database.IsEmpty() || !application) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    dbaction::Answer(result, application->UnregisterDatabase(database));
    return kXiExecuteGoOn;
}

// --- DatabaseWriteProtect --------------------------------------------------------------------

XiCvActionDatabaseWriteProtectImp::XiCvActionDatabaseWriteProtectImp(XiResourceImp& reader) {
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwProtectDatabase) {
            databaseName = reader.GetName();
            // The error reference is made while the reader stands on this property, so Bind can
            // still report an unknown name against it later.
            reader.MakeErrorReference(nameErrors);
            return true;
        }
        if (id == kKwProtect) {
            protect.Read(reader);
            return true;
        }
        return false;
    });
}

void XiCvActionDatabaseWriteProtectImp::Bind(const XiResVariableContext& context) {
    dbaction::BindAll(context, {&protect});
    // Assigned on each Bind, so a failed lookup also clears the result of an earlier one. With the
    // handle empty, Execute does nothing.
    database = XiDbDatabase(FindDatabaseOf(context.Get(), databaseName));
    if (database.IsEmpty())
        ReportTo(nameErrors, kCodeDefinition, kXiMsgDatabaseNotFound, databaseName);
}

ExecuteStatus XiCvActionDatabaseWriteProtectImp::Execute(const XiResVariableContext& context,
                                                         const XiValue& result) {
    (void)result;
    if (database.IsEmpty() || protect.IsEmpty())
        return kXiExecuteGoOn;
    XiValue value;
    protect.Evaluate(value, context, false);
    // No value at all leaves the protection unchanged, whereas a null value counts as false and
    // switches it off.
    if (value.IsEmpty())
        return kXiExecuteGoOn;
    const bool on = !value->IsNull() && value.AsBoolean();
    // When the state is already right, this returns before the announcement, so controls are
    // notified only of real changes.
    if (database->IsWriteProtected() == on)
        return kXiExecuteGoOn;
    database->SetWriteProtected(on);
    // Data-bound controls follow the database's editable state.
    if (GetServiceHooks().announceDatabaseState)
        GetServiceHooks().announceDatabaseState();
    return kXiExecuteGoOn;
}

// --- DatabaseServerMessage -------------------------------------------------------------------

XiCvActionDatabaseServerMessageImp::XiCvActionDatabaseServerMessageImp(XiResourceImp& reader) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeVarString));
    message.Read(reader);
}

void XiCvActionDatabaseServerMessageImp::Bind(const XiResVariableContext& context) {
    dbaction::BindAll(context, {&message});
}

ExecuteStatus XiCvActionDatabaseServerMessageImp::Execute(const XiResVariableContext& context,
                                                          const XiValue& result) {
    // This statement has no database argument; it always works on the application's default
    // database.
    XiDbDatabase database;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->GetDefaultDatabase(database);
    // An absent message or database answers null, so a script can tell this from an empty reply.
    if (message.IsEmpty() || database.IsEmpty()) {
        dbaction::AnswerNull(result);
        return kXiExecuteGoOn;
    }
    XiString reply;
    database->ServerMessage(reply, dbaction::TextOf(message, context));
    AnswerText(result, reply);
    return kXiExecuteGoOn;
}

// --- SQLStatementGet -------------------------------------------------------------------------

XiCvActionSQLStatementGetImp::XiCvActionSQLStatementGetImp(XiResourceImp& reader) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeVarString));
    viewName = reader.GetName();
    reader.MakeErrorReference(errors);
}

void XiCvActionSQLStatementGetImp::Bind(const XiResVariableContext& context) {
    // The loop below runs only while the view is empty, so a view left from an earlier Bind would
    // stop the search at once.
    view.Reset();
    // Searches from the nearest context outwards and stops at the first hit, so an inner view
    // hides an outer one of the same name.
    for (XiCvContextImp* at = FindContextOf(context.Get()); at && view.IsEmpty(); at = FindContextAbove(at))
        at->FindView(view, viewName);
    if (view.IsEmpty()) {
        ReportTo(errors, kCodeDefinition, kXiMsgViewUnknown, viewName);
        return;
    }
    // Only tables of the SQL kind can give a statement. Resetting the view after the report makes
    // Execute return without a result.
    XiDbTableImp* table = view->GetTable();
    if (!table || !table->IsKindOf(XiDbAbstractSqlTableImp::StaticTypeId())) {
        ReportTo(errors, kCodeDefinition, kMsgNotSqlView, viewName);
        view.Reset();
    }
}

ExecuteStatus XiCvActionSQLStatementGetImp::Execute(const XiResVariableContext& context,
                                                    const XiValue& result) {
    (void)context;
    if (view.IsEmpty() || result.IsEmpty() || !view->GetTable())
        return kXiExecuteGoOn;
    // The same arguments create the range and build its text, so the statement describes the range
    // the view itself would ask for.
    const XiDbRangeArguments arguments = view->MakeRangeArguments();
    XiHandle<XiDbRangeImp> range;
    view->GetTable()->CreateRange(range, arguments);
    // The cast inside is valid only because the type is tested first. A range of another kind
    // leaves the result untouched.
    if (range.IsSet() && range->IsKindOf(XiDbAbstractSqlTableRangeImp::StaticTypeId()))
        AnswerText(result,
                   static_cast<XiDbAbstractSqlTableRangeImp*>(range.Get())->BuildQueryText(arguments));
    return kXiExecuteGoOn;
}

// --- GlobalFilterApply -----------------------------------------------------------------------

XiCvActionGlobalFilterApplyImp::XiCvActionGlobalFilterApplyImp(XiResourceImp& reader,
                                                               const XiResVariableContext& context) {
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwTable) {
            tableName = reader.GetName();
            // The table is looked up here only to report an unknown name at load. It is not kept;
            // Bind and Execute find it again by name.
            XiHandle<XiDbTableImp> table;
            FindTableOf(table, context.Get(), tableName, GlobalLookupScopeRef().Get());
            if (table.IsEmpty())
                reader.ReportBadValue();
            return true;
        }
        if (id == kKwFilter) {
            filter.Read(reader);
            return true;
        }
        return false;
    });
}

void XiCvActionGlobalFilterApplyImp::Bind(const XiResVariableContext& context) {
    // Without a filter expression there is nothing to bind, and an unknown table below is passed
    // over silently because the constructor has already reported it.
    if (filter.IsEmpty())
        return;
    XiHandle<XiDbTableImp> table;
    FindTableOf(table, context.Get(), tableName, GlobalLookupScopeRef().Get());
    if (table.IsEmpty())
        return;
    // The filter's names are the table's columns.
    columns = XiMake<XiDbRowGroupImp>(*table);
    // The row group's context becomes a child of the statement's context, and the filter is then
    // bound in that child. The group is a member, so it stays in place after Bind returns.
    columns->GetContext()->SetParent(context);
    (void)XiBindStatementArgument(filter, XiResVariableContext(columns->GetContext()));
}

ExecuteStatus XiCvActionGlobalFilterApplyImp::Execute(const XiResVariableContext& context,
                                                      const XiValue& result) {
    (void)result;
    XiHandle<XiDbTableImp> table;
    // Found again by name, so the restriction goes to the table that the run context holds now.
    FindTableOf(table, context.Get(), tableName, GlobalLookupScopeRef().Get());
    if (table.IsSet())
        table->SqlText().SetRestriction(filter.Bound);
    return kXiExecuteGoOn;
}

// --- SortExpressionGet -----------------------------------------------------------------------

XiCvActionSortExpressionGetImp::XiCvActionSortExpressionGetImp(XiResourceImp& reader) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeVarString));
    viewName = reader.GetName();
    reader.MakeErrorReference(errors);
}

void XiCvActionSortExpressionGetImp::Bind(const XiResVariableContext& context) {
    // Only the lookup happens here; the sort text is built on each run, so it follows the view's
    // sort order at that time.
    ViewReference::FindViewOf(view, context.Get(), viewName);
    if (view.IsEmpty())
        ReportTo(errors, kCodeDefinition, kXiMsgViewUnknown, viewName);
}

// Builds one entry for each sort column, in sort order. For example, Name descending and City
// ascending in a row called Cust give "Cust.Name DESC,Cust.City".
XiString XiCvActionSortExpressionGetImp::SortTextOf(const XiDbViewImp& view) {
    std::string text;
    const XiDbSortOrder& order = view.GetSortOrder();
    const XiDbRowGroup group = view.GetRowGroup();
    // Both parts are needed: the order holds only positions, and the row group turns these into
    // names.
    if (order.IsEmpty() || group.IsEmpty())
        return XiString();
    for (int32_t i = 0; i < order->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp* column = order->ColumnAt(i);
        // A position is a row index within the group plus a column index within that row. Entries
        // without a position, or with a row index outside the group, are left out; with two rows,
        // index 2 is already too high.
        const XiDbArrayPositionImp* position = column->GetPosition().Get();
        if (!position || position->GetRowIndex() < 0 || position->GetRowIndex() >= group->GetAccessRowCount())
            continue;
        const XiDbAccessRowImp* row = group->AccessRowAt(position->GetRowIndex());
        // A row that is not set and a column index with no column both give null, and the entry is
        // skipped.
        const XiDbColumnImp* field =
            row->GetRow().IsSet() ? row->GetRow()->ColumnAtOrNull(position->GetColumnIndex()) : nullptr;
        if (!field)
            continue;
        // The comma depends on text already written, not on the loop index, so a skipped first
        // column leaves no leading comma.
        if (!text.empty())
            text += ',';
        // The alias is preferred, as it tells apart two rows over the same table.
        text += (row->GetAlias().IsEmpty() ? row->GetName() : row->GetAlias()).c_str();
        text += '.';
        // A row's column is named "row.column"; the text takes the column part.
        const char* name = field->GetName().c_str();
        // Cuts at the last point: "Cust.Name" gives "Name", while a name without a point is taken
        // whole.
        const char* point = std::strrchr(name, '.');
        text += point ? point + 1 : name;
        if (column->IsDescending())
            text += " DESC";
    }
    return XiString(text.c_str());
}

ExecuteStatus XiCvActionSortExpressionGetImp::Execute(const XiResVariableContext& context,
                                                      const XiValue& result) {
    (void)context;
    // An unknown view was reported in Bind, so here it simply answers an empty text.
    AnswerText(result, view.IsSet() ? SortTextOf(*view) : XiString());
    return kXiExecuteGoOn;
}

// --- TableClearByExpression ------------------------------------------------------------------

XiCvActionTableClearByExpressionImp::XiCvActionTableClearByExpressionImp(XiResourceImp& reader) {
    // The node's value is an expression, so no table can be checked at load; an unknown name
    // appears only as a note when the statement runs.
    tableName.Read(reader);
}

void XiCvActionTableClearByExpressionImp::Bind(const XiResVariableContext& context) {
    dbaction::BindAll(context, {&tableName});
}

ExecuteStatus XiCvActionTableClearByExpressionImp::Execute(const XiResVariableContext& context,
                                                           const XiValue& result) {
    (void)result;
    // An absent name is tested first, so the focused field is not asked when there is nothing to
    // do. If the field refuses, no record is deleted and no note is given.
    if (tableName.IsEmpty() || !dbaction::FocusedFieldLetsGo(context))
        return kXiExecuteGoOn;
    const XiString name = dbaction::TextOf(tableName, context);
    XiHandle<XiDbTableImp> table;
    // The name is evaluated and looked up on each run, so one statement can clear different tables
    // from run to run.
    FindTableOf(table, context.Get(), name, GlobalLookupScopeRef().Get());
    if (table.IsEmpty()) {
        Note(kXiMsgUnknownTable, name);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    (void)table->DeleteAll();
    return kXiExecuteGoOn;
}

bool RegisterQueryActions() {
    // Each later call is made before its result is combined with all, so one code already taken
    // does not keep the rest from registering. CreateInContext serves the classes whose
    // constructors also need the variable context; the others are created from the node alone.
    bool all = RegisterAction(kCodeResolve, dbaction::CreateInContext<XiCvActionDatabaseResolveImp>);
    all = RegisterAction(kCodeUnregister, dbaction::CreateInContext<XiCvActionDatabaseUnregisterImp>) && all;
    all =
        RegisterAction(kCodeWriteProtect, dbaction::CreateFromNode<XiCvActionDatabaseWriteProtectImp>) && all;
    all = RegisterAction(kCodeServerMessage, dbaction::CreateFromNode<XiCvActionDatabaseServerMessageImp>) &&
          all;
    all = RegisterAction(kCodeSqlStatement, dbaction::CreateFromNode<XiCvActionSQLStatementGetImp>) && all;
    all = RegisterAction(kCodeGlobalFilter, dbaction::CreateInContext<XiCvActionGlobalFilterApplyImp>) && all;
    all =
        RegisterAction(kCodeSortExpression, dbaction::CreateFromNode<XiCvActionSortExpressionGetImp>) && all;
    all = RegisterAction(kCodeClearByExpression,
                         dbaction::CreateFromNode<XiCvActionTableClearByExpressionImp>) &&
          all;
    return all;
}
