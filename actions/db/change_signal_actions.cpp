/*
 * Implements script statements that end or feed an import in an editing window, announce data
 * changes, switch integrity checks, assign initial values and refresh dependent rows. The
 * constructors read a statement from its resource node, Bind looks up what the statement names and
 * reports what is missing, and Execute does the work on the running context. The table change
 * statement is the exception and finds its table while it is constructed. Each Execute lets the
 * statement group go on, so a failure shows only as a false answer or a reported message, and in
 * some cases not at all.
 */
#include "actions/db/change_signal_actions.h"

#include "actions/db/action_frame.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/client.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/processing.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/data/editing_window.h"
#include "script/model/action_factory.h"
#include "xi/classes/application.h"

namespace {

// The kCode values are statement types used in the registration at the end; the kKw values are
// properties inside a statement's node.
enum : XiResKeywordId {
    kCodeAbortImport = 3428,
    kCodeCheckForErrors = 3429,
    kCodeImportRecord = 3430,
    kKwListIndex = 3121,
    kKwRow = 3148,
    kCodeSignalDbChange = 3450,
    kCodeEnableIntegrityChecks = 3462,
    kCodeSignalTableChange = 3590,
    kCodeInitialValueAssign = 3592,
    kCodeRelatedRowsRead = 3595,
    kKwTarget = 3002,
    kKwValue = 3022,
    kKwEnable = 3460,
    kKwCheckName = 3461,
    kKwDatabaseName = 3463,
};

// The notes name the arguments a message expects, in the order in which they must be passed to
// LookupString.
enum : XiStringId {
    kMsgNoRow = 3075,      // (target)
    kMsgNoColumn = 3076,   // (column, row)
    kMsgBadTarget = 3077,  // (target)
    kMsgNotEditing = 3061, // (statement name)
    kMsgNotEditingList = 3060,
};

constexpr int32_t kErrDefinition = 101;
// Goes into a change entry that carries no rows, which SignalTableChange sends for the table as a
// whole.
constexpr uint32_t kWholeTableChange = 8;

// Does nothing without an error reference, so callers need not test for one. The extra arguments
// fill the places in the message text.
template <class... A> void ReportTo(const XiError& errors, XiStringId id, const A&... args) {
    if (errors.IsEmpty())
        return;
    XiString message;
    LookupString(message, id, args...);
    (void)errors->Report(kErrDefinition, message);
}

// Splits at the first point; false without one.
bool SplitAtPoint(const XiString& name, XiString& before, XiString& after) {
    // "Orders.Total.Net" gives "Orders" and "Total.Net", since only the first point counts.
    // Without a point both outputs stay untouched, and SignalTableChange relies on that for its
    // preset table name.
    const char* chars = name.c_str();
    for (int32_t i = 0; i < name.GetLength(); ++i)
        if (chars[i] == '.') {
            before = XiString(chars, i);
            after = XiString(chars + i + 1);
            return true;
        }
    return false;
}

} // namespace

// --- AbortImport -------------------------------------------------------------------------

XiCvActionAbortImportImp::XiCvActionAbortImportImp(XiResourceImp& reader) {
    // The statement has no properties; it keeps only the place at which Bind reports a wrong
    // window.
    reader.MakeErrorReference(errorReference);
}

// Checks and reports only. Nothing is stored, so Execute looks the window up again and answers
// false if it is not an editing window.
void XiCvActionAbortImportImp::Bind(const XiResVariableContext& context) {
    if (!XiCvEditingWindowOf(FindInterfaceOf(context.Get())))
        ReportTo(errorReference, kMsgNotEditing, XiString("AbortImport"));
}

ExecuteStatus XiCvActionAbortImportImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiCvEditingWindowImp* window = XiCvEditingWindowOf(FindInterfaceOf(context.Get()));
    if (!window) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    // The window may go with its close: hold it while the answer is made.
    const XiHandle<XiCvEditingWindowImp> held(window);
    // The import definition is aborted before the window closes, and a window without a definition
    // is simply closed. The answer is that of the close, not of the abort.
    if (window->GetDefinition().IsSet())
        window->GetDefinition()->Abort();
    dbaction::Answer(result, window->Close(false));
    return kXiExecuteGoOn;
}

// --- ImportRecord and CheckForErrors ----------------------------------------------------

XiCvActionImportRecordImp::XiCvActionImportRecordImp(XiResourceImp& reader, bool checkOnly)
    : checkOnly(checkOnly) {
    // One class serves both statements, told apart by checkOnly. The callback answers false for a
    // property it does not know and leaves that case to ReadProperties.
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kKwListIndex:
            list.ReadIndex(reader);
            return true;
        case kKwRow:
            row.ReadProperty(reader);
            return true;
        default:
            return false;
        }
    });
}

void XiCvActionImportRecordImp::Bind(const XiResVariableContext& context) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    XiString message;
    // The messages go through the row reference, which holds the error place here, and name the
    // statement by its mode.
    if (!XiCvEditingWindowOf(interface)) {
        LookupString(message, kMsgNotEditing, XiString(checkOnly ? "CheckForErrors" : "ImportRecord"));
        row.ReportError(message);
        return;
    }
    list.ResolveList(interface);
    // Without a list, or with one of another kind, binding ends before the row is resolved.
    if (!list.GetObject())
        return;
    if (!list.GetObject()->IsKindOf(XiCvEditingListImp::StaticTypeId())) {
        LookupString(message, kMsgNotEditingList);
        row.ReportError(message);
        return;
    }
    row.Resolve(context.Get(), true);
}

ExecuteStatus XiCvActionImportRecordImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiDbAccessRow accessRow;
    row.GetFirstAccessRow(accessRow);
    XiControlImp* object = list.GetObject();
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    // The kind is tested again although Bind did so, because Bind only reports a wrong list and
    // Execute can still be reached. The cast further down depends on this test.
    const bool usable = accessRow.IsSet() && object && object->IsKindOf(XiCvEditingListImp::StaticTypeId());
    // The check shows the wait cursor before the pending edit is settled, the import only after
    // the edit was accepted.
    if (checkOnly && usable)
        XinCursorWaitBegin();
    // The pending edit is touched only when row and list are usable, and an edit that is refused
    // ends the statement before any row is handled.
    if (!usable || (interface && !dbaction::PendingEditAccepted(interface))) {
        // Only the import writes a result; in check mode the result is left alone on every path.
        if (!checkOnly)
            dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    if (!checkOnly)
        XinCursorWaitBegin();
    XiHandle<XiCvEditingImportRecordImp> record;
    static_cast<XiCvEditingListImp*>(object)->GetImportRecord(record);
    // CheckRow and ImportRow take a row group, so the single access row is wrapped in one.
    auto group = XiMake<XiDbRowGroupImp>(accessRow);
    if (checkOnly) {
        if (record.IsSet())
            record->CheckRow(*group, 1);
        return kXiExecuteGoOn;
    }
    // False stands both for a list without an import record and for a row that ImportRow did not
    // take.
    dbaction::Answer(result, record.IsSet() && record->ImportRow(*group));
    return kXiExecuteGoOn;
}

// --- SignalDbChange ------------------------------------------------------------------------

ExecuteStatus XiCvActionSignalDbChangeImp::Execute(const XiResVariableContext&, const XiValue&) {
    // The application may be absent, in which case only the windows are notified.
    if (XiCvApplication* application = XiCvApplication::Get())
        application->SignalDatabaseChange();
    XiApplication::NotifyWindowsOfDataChange();
    return kXiExecuteGoOn;
}

// --- SignalTableChange ---------------------------------------------------------------------

XiCvActionSignalTableChangeImp::XiCvActionSignalTableChangeImp(XiResourceImp& reader,
                                                               const XiResVariableContext& context) {
    // The table is looked up here, which is why this constructor needs the context and the
    // registration uses CreateInContext.
    const XiString name = reader.GetName();
    XiString databaseName, tableName = name;
    XiDbDatabaseImp* database = nullptr;
    // "Sales.Orders" looks for table Orders in database Sales; a plain "Orders" leaves the
    // database null and the table name whole.
    if (SplitAtPoint(name, databaseName, tableName))
        database = FindDatabaseOf(context.Get(), databaseName);
    // Declared outside the block because database may point into it; the handle must live until
    // the last lookup below.
    XiDbDatabase fallback;
    // Reached for a name without a database, and also when the named database was not found.
    if (!database) {
        if (XiCvApplication* application = XiCvApplication::Get())
            application->GetDefaultDatabase(fallback);
        // Before the application names one, the context's own default.
        if (fallback.IsEmpty())
            GetDefaultDatabaseOf(fallback, context.Get());
        database = fallback.Get();
    }
    FindTableOf(table, context.Get(), tableName, database);
    // The context's lookup comes first, and the database's own tables are asked only when it finds
    // nothing.
    if (table.IsEmpty() && database)
        database->FindTable(table, tableName);
    // The message carries the name as written, database part included. The table then stays empty,
    // and Execute sends no notice.
    if (table.IsEmpty()) {
        XiString message;
        LookupString(message, kXiMsgTableUnknown, name);
        reader.ReportError(message);
    }
}

ExecuteStatus XiCvActionSignalTableChangeImp::Execute(const XiResVariableContext&, const XiValue&) {
    XinCursorWaitBegin();
    if (table.IsSet()) {
        // Both row arguments are null because no single row changed; the casts pick the
        // constructor that takes rows.
        XiDbChangeEntry entry(kWholeTableChange, table, static_cast<const XiDbRowImp*>(nullptr),
                              static_cast<const XiDbRowImp*>(nullptr), XiHandleBase());
        table->NotifyChange(entry);
    }
    return kXiExecuteGoOn;
}

// --- EnableIntegrityChecks -----------------------------------------------------------------

XiCvActionEnableIntegrityChecksImp::XiCvActionEnableIntegrityChecksImp(XiResourceImp& reader) {
    // The check and database names may each occur several times and add up; the enable property
    // holds a single value.
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kKwEnable:
            enable = reader.GetBoolean() ? 1 : 0;
            return true;
        case kKwCheckName:
            checkNames.Append(reader.GetName());
            return true;
        case kKwDatabaseName:
            databaseNames.Append(reader.GetName());
            return true;
        default:
            return false;
        }
    });
}

XiCvActionEnableIntegrityChecksImp::XiCvActionEnableIntegrityChecksImp(
    const XiCvActionEnableIntegrityChecksImp& other)
    : XiResActionImp(other), enable(other.enable) {
    // The two name lists are filled entry by entry, in their order, and a new field has to be
    // copied here as well.
    for (int32_t i = 0; i < other.checkNames.GetCount(); ++i)
        checkNames.Append(other.checkNames.At(i));
    for (int32_t i = 0; i < other.databaseNames.GetCount(); ++i)
        databaseNames.Append(other.databaseNames.At(i));
}

ExecuteStatus XiCvActionEnableIntegrityChecksImp::Execute(const XiResVariableContext& context,
                                                          const XiValue&) {
    XiCvContextImp* running = FindContextOf(context.Get());
    if (!running)
        return kXiExecuteGoOn;
    // Sets the named checks in all tables of one database. With no check names the inner loop does
    // not run and nothing changes.
    const auto apply = [&](XiDbDatabaseImp& database) {
        for (int32_t t = 0; t < database.Tables().GetCount(); ++t) {
            XiDbTableImp& table = *database.Tables().At(t);
            if (table.Processing().GetIntegrityChecks().IsEmpty())
                continue;
            for (int32_t c = 0; c < checkNames.GetCount(); ++c) {
                XiHandleBase found;
                table.GetIntegrityCheck(found, XiValue(checkNames.At(c)));
                // The lookup answers a general handle, so the kind is confirmed before the cast. A
                // table without a check of that name is passed over without a message.
                if (found.IsSet() && found.Get()->IsKindOf(XiDbIntegrityCheckImp::StaticTypeId()))
                    static_cast<XiDbIntegrityCheckImp*>(found.Get())->SetEnabled(enable != 0);
            }
        }
    };
    // No database names means all databases of the running context and of each context above it.
    if (databaseNames.GetCount() == 0) {
        for (const XiCvContextImp* scope = running; scope; scope = FindContextAbove(scope))
            for (int32_t i = scope->GetDatabaseCount() - 1; i >= 0; --i)
                apply(*scope->DatabaseAt(i));
        return kXiExecuteGoOn;
    }
    // A name that matches no database is skipped, and the others are still handled.
    for (int32_t i = 0; i < databaseNames.GetCount(); ++i)
        if (XiDbDatabaseImp* database = FindDatabaseOf(context.Get(), databaseNames.At(i)))
            apply(*database);
    return kXiExecuteGoOn;
}

// --- InitialValueAssign --------------------------------------------------------------------

XiCvActionInitialValueAssignImp::XiCvActionInitialValueAssignImp(XiResourceImp& reader) {
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        // The target is kept as a name together with its own error place, since Execute looks up
        // row and column again at each run.
        if (id == kKwTarget) {
            target = reader.GetName();
            reader.MakeErrorReference(targetErrors);
            return true;
        }
        return dbaction::ReadArgument(reader, id, {{kKwValue, &value}});
    });
}

void XiCvActionInitialValueAssignImp::Bind(const XiResVariableContext& context) {
    // The search goes outwards from the running context and stops at the first one that knows the
    // column.
    bool found = false;
    for (const XiCvContextImp* scope = FindContextOf(context.Get()); scope && !found;
         scope = FindContextAbove(scope)) {
        XiDbColumn column;
        scope->FindRowColumn(column, target);
        found = column.IsSet();
    }
    // The value is bound even when the target was not found, so errors in both can show in one
    // pass.
    dbaction::BindAll(context, {&value});
    if (!found)
        ReportTo(targetErrors, kMsgBadTarget, target);
}

ExecuteStatus XiCvActionInitialValueAssignImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (value.IsEmpty())
        return kXiExecuteGoOn;
    XiString rowName, columnName;
    // "Customer.City" gives row Customer and column City. A target without a point skips the row
    // search and is reported below.
    const bool qualified = SplitAtPoint(target, rowName, columnName);
    XiDbAccessRow row;
    // The nearest context wins: a row of the same name further out is not looked at once one is
    // found.
    for (const XiCvContextImp* scope = FindContextOf(context.Get()); qualified && scope && row.IsEmpty();
         scope = FindContextAbove(scope))
        scope->FindAccessRow(row, rowName);
    // The focused field must let go of its entry before anything is assigned; if it refuses, the
    // statement ends without a message.
    if (!dbaction::FocusedFieldLetsGo(context))
        return kXiExecuteGoOn;
    if (!qualified) {
        ReportTo(targetErrors, kMsgBadTarget, target);
        return kXiExecuteGoOn;
    }
    if (row.IsEmpty() || row->GetRow().IsEmpty()) {
        ReportTo(targetErrors, kMsgNoRow, target);
        return kXiExecuteGoOn;
    }
    const XiDbColumn column = row->GetRow()->FindColumn(columnName);
    if (column.IsEmpty()) {
        ReportTo(targetErrors, kMsgNoColumn, columnName, rowName);
        return kXiExecuteGoOn;
    }
    XiValue computed;
    value.Evaluate(computed, context, false);
    // An expression that gives no value at all leaves the column as it was.
    if (computed.IsEmpty())
        return kXiExecuteGoOn;
    const int32_t index = column->GetPosition();
    (void)column->GetValue()->AssignFrom(computed);
    // The saved row gets the value too, at the same position, so that the two rows do not differ
    // because of this assignment. It is copied from the column rather than from the computed
    // value, so it has the form the column gave it.
    const XiDbRow& saved = row->GetSavedRow();
    // The saved row may be missing or have fewer columns, so the position is tested before it is
    // used.
    if (saved.IsSet() && index < saved->GetColumnCount())
        (void)saved->ColumnAt(index)->GetValue()->AssignFrom(column->GetValue());
    return kXiExecuteGoOn;
}

// --- RelatedRowsRead -----------------------------------------------------------------------

XiCvActionRelatedRowsReadImp::XiCvActionRelatedRowsReadImp(XiResourceImp& reader) {
    // The node is itself the row property, so the reader goes straight to the reference without a
    // property loop.
    row.ReadProperty(reader);
}

void XiCvActionRelatedRowsReadImp::Bind(const XiResVariableContext& context) {
    row.Resolve(context.Get(), true);
}

ExecuteStatus XiCvActionRelatedRowsReadImp::Execute(const XiResVariableContext&, const XiValue&) {
    // Only the first access row of the reference has its dependents updated; without one nothing
    // happens.
    XiDbAccessRow first;
    row.GetFirstAccessRow(first);
    if (first.IsSet())
        first->UpdateDependents();
    return kXiExecuteGoOn;
}

// --- Registration ----------------------------------------------------------------------------

bool RegisterChangeSignalActions() {
    // As each call stands before && all, the remaining statements are registered even when one
    // fails, and the function then answers false.
    bool all = RegisterAction(kCodeAbortImport, dbaction::CreateFromNode<XiCvActionAbortImportImp>);
    // The two import codes need lambdas, because their shared class takes the mode as a second
    // constructor argument: true to check only, false to import.
    all = RegisterAction(kCodeCheckForErrors,
                         [](XiResourceImp& reader, const XiResVariableContext&) -> XiResActionImp* {
                             return new XiCvActionImportRecordImp(reader, true);
                         }) &&
          all;
    all = RegisterAction(kCodeImportRecord,
                         [](XiResourceImp& reader, const XiResVariableContext&) -> XiResActionImp* {
                             return new XiCvActionImportRecordImp(reader, false);
                         }) &&
          all;
    all = RegisterAction(kCodeSignalDbChange, dbaction::CreateFromNode<XiCvActionSignalDbChangeImp>) && all;
    all = RegisterAction(kCodeEnableIntegrityChecks,
                         dbaction::CreateFromNode<XiCvActionEnableIntegrityChecksImp>) &&
          all;
    all = RegisterAction(kCodeSignalTableChange, dbaction::CreateInContext<XiCvActionSignalTableChangeImp>) &&
          all;
    all =
        RegisterAction(kCodeInitialValueAssign, dbaction::CreateFromNode<XiCvActionInitialValueAssignImp>) &&
        all;
    all = RegisterAction(kCodeRelatedRowsRead, dbaction::CreateFromNode<XiCvActionRelatedRowsReadImp>) && all;
    return all;
}
