/*
 * Runs the statements that check or compact file databases, compare a stored schema with its
 * definitions, and adjust a field while the program runs. Each constructor reads the arguments
 * from the definition, Bind ties them to a context, and Execute evaluates them, so the texts are
 * worked out anew on each run. Failures are reported through the plain action error sink and
 * Execute still returns kXiExecuteGoOn, so a script learns of them only by the Boolean result,
 * where there is one. File check and compaction share one Execute, which differs by IsCompress and
 * must keep apart a database it opened itself and one the application already has open.
 */
#include "actions/db/maintenance_actions.h"

#include "actions/db/action_frame.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/field.h"
#include "db/core/table.h"
#include "db/fileeng/kfs_database.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

constexpr XiResKeywordId kCodeCompress = 2996;
constexpr XiResKeywordId kCodeSchemaCompare = 3158;
constexpr XiResKeywordId kCodeFieldAdjust = 3159;
constexpr XiResKeywordId kCodeFileCheck = 3191;

enum : XiResKeywordId {
    kKwPath = 3058,
    kKwDatabaseName = 3494,
    kKwTableName = 3008,
    kKwFieldName = 3002,
    kKwNewName = 2207,
    kKwHeading = 2119,
    kKwDescription = 2120,
};

// kErrRun is the code reported with run-time messages. kErrInUse is compared with the code a
// failed Open leaves, to tell a file already in use from other failures.
constexpr int32_t kErrRun = 106;
constexpr int32_t kErrInUse = 111;
constexpr XiStringId kMsgPathAndName = 3295;
constexpr XiStringId kMsgNotFileDatabase = 3296;
constexpr XiStringId kMsgNoField = 2203;

// The message of the id, after the definition's source position, with code
// 106 to the plain action error sink.
template <class... A> void ReportRun(const XiResErrorReference& source, XiStringId id, const A&... args) {
    // The source position is optional: when set, it formats the message into text; otherwise the
    // bare message is used. Without an action error sink the message is dropped silently.
    XiString message, text;
    LookupString(message, id, args...);
    if (source.IsSet())
        source->FormatMessage(text, message);
    else
        text = message;
    XiError errors;
    GetActionErrors(errors);
    if (errors.IsSet())
        errors->Report(kErrRun, text);
}

// Both ends may be empty: with no sink or no error to pass on, nothing happens.
void ForwardToActionErrors(const XiError& error) {
    XiError errors;
    GetActionErrors(errors);
    if (errors.IsSet() && error.IsSet())
        (void)error->ForwardTo(errors);
}

// Turns the reader's out-parameter call into a return value, so that the constructors can fill
// source in their initializer lists.
XiResErrorReference SourceOf(XiResourceImp& reader) {
    XiResErrorReference source;
    reader.GetSourceReference(source);
    return source;
}

bool IsOwnFileDatabase(const XiDbDatabaseImp& database) {
    return database.IsKindOf(XiDbKFS2DatabaseImp::StaticTypeId());
}

// The database of the name the nearest database context finds; null when none.
XiDbDatabaseImp* DatabaseNamed(const XiResVariableContext& context, const XiString& name) {
    // A missing context and an unknown name both give null, so callers test one result for both
    // cases.
    XiDbContextImp* databases = XiDbContextImp::FindDbContext(context.Get());
    return databases ? databases->FindDatabase(name) : nullptr;
}

// An open database of the application's context stored at the path (case
// ignored); null when none.
XiDbDatabaseImp* OpenDatabaseAt(const XiString& path) {
    // Without an application or its root context there is nothing to search, which callers see as
    // not found.
    XiCvApplication* application = XiCvApplication::Get();
    if (!application || application->GetRootContext().IsEmpty())
        return nullptr;
    const XiCvContextImp& root = *application->GetRootContext();
    for (int32_t i = 0; i < root.GetDatabaseCount(); ++i) {
        // Empty slots and closed databases are passed over; the first open database with an equal
        // path wins.
        XiDbDatabaseImp* database = root.DatabaseAt(i);
        if (database && database->IsOpen() && database->GetPath().CompareString(path, true) == 0)
            return database;
    }
    return nullptr;
}

} // namespace

// --- DatabaseFileCheck and DatabaseCompress ----------------------------------------------------

XiCvActionDatabaseFileCheckImp::XiCvActionDatabaseFileCheckImp(XiResourceImp& reader)
    : source(SourceOf(reader)) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        return dbaction::ReadArgument(reader, id, {{kKwPath, &path}, {kKwDatabaseName, &databaseName}});
    });
    // Execute tests the path before the name, so emptying the path is what lets the name take
    // effect when both are given.
    if (!path.IsEmpty() && !databaseName.IsEmpty()) {
        XiString message;
        LookupString(message, kMsgPathAndName);
        reader.ReportError(message);
        path.Set(XiExpr());
    }
}

void XiCvActionDatabaseFileCheckImp::Bind(const XiResVariableContext& context) {
    dbaction::BindAll(context, {&path, &databaseName});
}

// Picks the database by path, by name or by default, then checks its type, does the work and
// closes it if needed. The flag opened is set only when Open succeeded here, and it alone decides
// whether this method may close the database.
ExecuteStatus XiCvActionDatabaseFileCheckImp::Execute(const XiResVariableContext& context,
                                                      const XiValue& result) {
    XiDbDatabase database;
    XiHandle<XiDbContextImp> ownContext; // holds a database opened by path
    bool opened = false;
    if (!path.IsEmpty()) {
        const XiString file = dbaction::TextOf(path, context);
        // A context of its own keeps the temporary database apart from the application's root
        // context, which OpenDatabaseAt searches.
        ownContext = XiHandle<XiDbContextImp>(XiMake<XiCvContextImp>().Get());
        database = XiDbDatabase(new XiDbKFSDatabaseImp(file, ownContext));
        // A database opened by path has no definition to compare its stored
        // information with.
        database->Options().SetMaintenance(true);
        // The mode has to be set before Open, which is the next call on the database.
        if (IsCompress())
            database->SetOpenMode(true);
        if (database->Open(file, XiString(), XiString(), XiString())) {
            opened = true;
        } else if (database->GetErrorReceiver()->GetCode() == kErrInUse) {
            // The error is passed to a separate object, so it can still be reported if the search
            // for a holder finds none.
            auto kept = XiMake<XiErrorImp>();
            (void)database->GetErrorReceiver()->ForwardTo(kept);
            XiDbDatabaseImp* holder = OpenDatabaseAt(file);
            if (!holder) {
                ForwardToActionErrors(kept);
                dbaction::Answer(result, false);
                return kXiExecuteGoOn;
            }
            // The handle moves from the failed attempt to the application's own object. As opened
            // stays false, the work below runs on that object and returns without closing it.
            database = XiDbDatabase(holder);
        } else {
            ForwardToActionErrors(database->GetErrorReceiver());
            dbaction::Answer(result, false);
            return kXiExecuteGoOn;
        }
    } else if (!databaseName.IsEmpty()) {
        const XiString name = dbaction::TextOf(databaseName, context);
        // The name is looked up on each run, starting from the run context, so the result follows
        // what that context holds now.
        XiDbDatabaseImp* found = DatabaseNamed(context, name);
        if (!found) {
            ReportRun(source, kXiMsgDatabaseNotFound, name);
            dbaction::Answer(result, false);
            return kXiExecuteGoOn;
        }
        database = XiDbDatabase(found);
    } else {
        if (XiCvApplication* application = XiCvApplication::Get())
            application->GetDefaultDatabase(database);
        if (database.IsEmpty())
            return kXiExecuteGoOn;
    }
    // The type test covers all three ways of choosing a database, as a name or the default may
    // lead to another engine. A database opened by path must be closed before this early return.
    if (!IsOwnFileDatabase(*database)) {
        ReportRun(source, kMsgNotFileDatabase, database->GetName());
        dbaction::Answer(result, false);
        if (opened)
            (void)database->Close(true);
        return kXiExecuteGoOn;
    }
    bool ok = IsCompress() ? database->Compress() : database->CheckFiles();
    // A database that was already open belongs to others: the answer is given here, before any of
    // the closing steps below can reach it.
    if (!opened) {
        dbaction::Answer(result, ok);
        return kXiExecuteGoOn;
    }
    // A failed compaction leaves the working copy as it is: it is dropped
    // instead of replacing the files. A done one is a change of the copy,
    // which the close writes back only when the database says so (an
    // unchanged copy is dropped, and the compaction with it).
    if (IsCompress() && !ok)
        (void)database->CloseDiscard(false);
    else if (IsCompress())
        database->SetChanged(true);
    // A compaction reaches the files at the path only through the close that
    // writes its working copy back: it is done when that close is.
    if (database->IsOpen() && !database->Close(true) && ok) {
        // Reached only when the work succeeded but the close failed, so a true result turns false
        // and the close error is reported. When a file check already failed, Close still runs
        // because it is tested before ok, but its error is not forwarded and the answer is false
        // anyway.
        ok = false;
        ForwardToActionErrors(database->GetErrorReceiver());
    }
    dbaction::Answer(result, ok);
    return kXiExecuteGoOn;
}

// --- DatabaseSchemaCompare -------------------------------------------------------------------------

XiCvActionDatabaseSchemaCompareImp::XiCvActionDatabaseSchemaCompareImp(XiResourceImp& reader)
    : source(SourceOf(reader)) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    databaseName.Read(reader);
}

// The database is not looked up here; Execute does that from the evaluated name.
void XiCvActionDatabaseSchemaCompareImp::Bind(const XiResVariableContext& context) {
    dbaction::BindAll(context, {&databaseName});
}

ExecuteStatus XiCvActionDatabaseSchemaCompareImp::Execute(const XiResVariableContext& context,
                                                          const XiValue& result) {
    // There is no fallback to the default database here, unlike in the file check: an absent name
    // answers false without a message.
    if (databaseName.IsEmpty()) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    const XiString name = dbaction::TextOf(databaseName, context);
    XiDbDatabaseImp* database = DatabaseNamed(context, name);
    if (!database) {
        ReportRun(source, kXiMsgDatabaseNotFound, name);
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    // The message uses the name the database object reports, while the not-found message above
    // uses the text the script gave.
    if (!IsOwnFileDatabase(*database)) {
        ReportRun(source, kMsgNotFileDatabase, database->GetName());
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    // Each difference reaches the user as a message of its own.
    XiError errors;
    // The same sink goes straight to the comparison, which reports into it; the return value of
    // the comparison becomes the answer.
    GetActionErrors(errors);
    dbaction::Answer(result, database->CheckTables(errors));
    return kXiExecuteGoOn;
}

// --- FieldAdjust ---------------------------------------------------------------------------------

XiCvActionFieldAdjustImp::XiCvActionFieldAdjustImp(XiResourceImp& reader) : source(SourceOf(reader)) {
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        return dbaction::ReadArgument(reader, id,
                                      {{kKwDatabaseName, &databaseName},
                                       {kKwTableName, &tableName},
                                       {kKwFieldName, &fieldName},
                                       {kKwNewName, &newName},
                                       {kKwHeading, &heading},
                                       {kKwDescription, &description}});
    });
}

void XiCvActionFieldAdjustImp::Bind(const XiResVariableContext& context) {
    dbaction::BindAll(context, {&databaseName, &tableName, &fieldName, &newName, &heading, &description});
}

// Database, table and field are found in that order, and the first one missing ends the statement
// before any change. Since there is no result, a message is the only sign of failure.
ExecuteStatus XiCvActionFieldAdjustImp::Execute(const XiResVariableContext& context, const XiValue&) {
    // Both names are required, and leaving either out ends the statement without a message.
    if (tableName.IsEmpty() || fieldName.IsEmpty())
        return kXiExecuteGoOn;
    XiDbDatabase database;
    if (!databaseName.IsEmpty()) {
        const XiString name = dbaction::TextOf(databaseName, context);
        database = XiDbDatabase(DatabaseNamed(context, name));
        if (database.IsEmpty()) {
            ReportRun(source, kXiMsgDatabaseNotFound, name);
            return kXiExecuteGoOn;
        }
    } else if (XiCvApplication* application = XiCvApplication::Get()) {
        application->GetDefaultDatabase(database);
    }
    // Catches the case of no database name and no default database, which passes silently; an
    // unknown name was reported above.
    if (database.IsEmpty())
        return kXiExecuteGoOn;
    const XiString tableText = dbaction::TextOf(tableName, context);
    XiHandle<XiDbTableImp> table;
    database->FindTable(table, tableText);
    if (table.IsEmpty()) {
        ReportRun(source, kXiMsgTableUnknown, tableText);
        return kXiExecuteGoOn;
    }
    const XiString fieldText = dbaction::TextOf(fieldName, context);
    XiDbField field;
    table->FindField(field, fieldText);
    if (field.IsEmpty()) {
        ReportRun(source, kMsgNoField, fieldText, tableText);
        return kXiExecuteGoOn;
    }
    // An absent argument and one that evaluates to an empty text end up the same: no rename.
    const XiString renamed = newName.IsEmpty() ? XiString() : dbaction::TextOf(newName, context);
    if (!renamed.IsEmpty()) {
        XiDbField taken;
        // The name is tested before the first setter. If "Total" is asked for and already taken,
        // the heading and description given in the same statement are not applied either.
        table->FindFieldByAnyName(taken, renamed);
        if (taken.IsSet()) {
            ReportRun(source, kXiMsgGlobalNameTaken, renamed, fieldText, tableText);
            return kXiExecuteGoOn;
        }
        field->SetName(renamed);
    }
    // Evaluated after the rename is in place, as is the description below. Each of the two is
    // applied on its own, so one may be set while the other stays as it was.
    const XiString headingText = heading.IsEmpty() ? XiString() : dbaction::TextOf(heading, context);
    if (!headingText.IsEmpty())
        field->SetHeading(headingText);
    const XiString descriptionText =
        description.IsEmpty() ? XiString() : dbaction::TextOf(description, context);
    if (!descriptionText.IsEmpty())
        field->SetDescription(descriptionText);
    return kXiExecuteGoOn;
}

// --- Registration ----------------------------------------------------------------------------

bool RegisterMaintenanceActions() {
    // RegisterAction stands to the left of && in the later lines so that it runs even after a
    // failure. If the first call gives false and the other three true, all four codes have been
    // tried and the answer is false.
    bool all = RegisterAction(kCodeCompress, dbaction::CreateFromNode<XiCvActionDatabaseCompressImp>);
    all = RegisterAction(kCodeSchemaCompare, dbaction::CreateFromNode<XiCvActionDatabaseSchemaCompareImp>) &&
          all;
    all = RegisterAction(kCodeFieldAdjust, dbaction::CreateFromNode<XiCvActionFieldAdjustImp>) && all;
    all = RegisterAction(kCodeFileCheck, dbaction::CreateFromNode<XiCvActionDatabaseFileCheckImp>) && all;
    return all;
}
