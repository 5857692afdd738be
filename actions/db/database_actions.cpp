#include "actions/db/database_actions.h"

#include "actions/db/action_frame.h"
#include "actions/db/adhoc_transfer.h"
#include "actions/db/browser_record_actions.h"
#include "actions/db/change_signal_actions.h"
#include "actions/db/import_export_actions.h"
#include "actions/db/iterate_actions.h"
#include "actions/db/lookup_actions.h"
#include "actions/db/maintenance_actions.h"
#include "actions/db/navigation_actions.h"
#include "actions/db/query_actions.h"
#include "actions/db/record_actions.h"
#include "actions/db/runtime_switch_actions.h"
#include "core/defs/resource_reader.h"
#include "core/xin_services.h"
#include "runtime/app/application.h"
#include "script/actions/statement_support.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

// Type codes.
constexpr XiResKeywordId kCodeVersionGet = 3101;
constexpr XiResKeywordId kCodeOpen = 3129;
constexpr XiResKeywordId kCodeClose = 3130;
constexpr XiResKeywordId kCodeSave = 3210;
constexpr XiResKeywordId kCodeDelete = 3214;
constexpr XiResKeywordId kCodeBegin = 3332;
constexpr XiResKeywordId kCodeEnd = 3333;
constexpr XiResKeywordId kCodeAbort = 3334;
constexpr XiResKeywordId kCodeExecute = 3383;

// Properties of the lifecycle statements.
constexpr XiResKeywordId kKwDatabase = 3494;
constexpr XiResKeywordId kKwPath = 3058;
constexpr XiResKeywordId kKwSecondText = 3310;
constexpr XiResKeywordId kKwThirdText = 3258;
constexpr XiResKeywordId kKwWorkingCopy = 3988;
constexpr XiResKeywordId kKwNameText = 2011;
constexpr XiResKeywordId kKwSchemaFlag = 2232;
constexpr XiResKeywordId kKwStoreFlag = 3474;
constexpr XiResKeywordId kKwErrorTarget = 2231;
constexpr XiResKeywordId kKwMode = 3496;
// The mode keywords, in the order of their codes 0, 1, 2.
constexpr XiResKeywordId kModeKeywords[] = {3497, 3498, 3280};

// Properties of the transaction statements.
constexpr XiResKeywordId kKwTransactionDatabase = 3024;
constexpr XiResKeywordId kKwUnnamedDatabase = 3038;
constexpr XiResKeywordId kKwTableLevel = 3335;
constexpr XiResKeywordId kKwNotify = 3336;
constexpr XiResKeywordId kKwStatement = 3378;

using dbaction::Answer;
using dbaction::AnswerNull;
using dbaction::BindAll;
using dbaction::FlagOf;
using dbaction::TextOf;

// The database of the property's name in the definition-time context; a
// name that finds nothing is reported at the property (602).
XiDbDatabaseImp* NamedDatabase(XiResourceImp& reader, const XiResVariableContext& context) {
    const XiString name = reader.GetName();
    XiDbDatabaseImp* database = name.IsEmpty() ? nullptr : FindDatabaseOf(context.Get(), name);
    if (!database)
        reader.ReportBadValue();
    return database;
}

// The database whose name is empty, else the application's default one.
XiDbDatabaseImp* FallbackDatabase(bool unnamed, const XiResVariableContext& context) {
    if (unnamed)
        return FindDatabaseOf(context.Get(), XiString());
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return nullptr;
    XiDbDatabase database;
    application->GetDefaultDatabase(database);
    return database.Get();
}

// The database's error, when it holds one, to the note receiver or the
// action error receiver.
void ForwardDatabaseError(const XiDbDatabaseImp& database, bool toNotes) {
    if (database.GetErrorReceiver()->GetCode() == 0)
        return;
    XiError receiver;
    if (toNotes)
        GetActionNoteErrors(receiver);
    else
        GetActionErrors(receiver);
    if (receiver.IsSet())
        (void)database.GetErrorReceiver()->ForwardTo(receiver);
}

// The mode of a mode keyword; -1 for another keyword.
int32_t ModeOf(int32_t keyword) {
    for (int32_t mode = 0; mode < 3; ++mode)
        if (kModeKeywords[mode] == keyword)
            return mode;
    return -1;
}

// Reads a transaction statement: its database by name (3024) or the
// database whose name is empty (3038), and the option of the keyword into
// option; without a database the fallback. Set takes the database found.
template <class Set>
void ReadTransactionStatement(XiResourceImp& reader, const XiResVariableContext& context, Set&& set,
                              XiResKeywordId optionKeyword, uint8_t* option) {
    bool named = false;
    bool unnamed = false;
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwTransactionDatabase) {
            XiDbDatabaseImp* found = NamedDatabase(reader, context);
            named = found != nullptr;
            set(found);
            return true;
        }
        if (id == kKwUnnamedDatabase) {
            unnamed = true;
            return true;
        }
        if (option && id == optionKeyword) {
            *option = reader.GetBoolean() ? 1 : 0;
            return true;
        }
        return false;
    });
    if (!named)
        set(FallbackDatabase(unnamed, context));
}

// Runs the level operation on the database, or answers false without one.
template <class Operation>
void RunOnDatabase(const WatchedDatabasePointer& database, const XiValue& result, Operation&& operation) {
    if (database.IsNull()) {
        Answer(result, false);
        return;
    }
    XinCursorWaitBegin();
    Answer(result, operation(*database.Get()));
}

} // namespace

// --- DatabaseVersionGet ------------------------------------------------------------------

XiCvActionDatabaseVersionGetImp::XiCvActionDatabaseVersionGetImp(XiResourceImp& reader,
                                                                 const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeVarString));
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (id != kKwDatabase)
            return dbaction::ReadArgument(
                reader, id, {{kKwPath, &path}, {kKwSecondText, &secondText}, {kKwThirdText, &thirdText}});
        database = NamedDatabase(reader, context);
        return true;
    });
}

void XiCvActionDatabaseVersionGetImp::Bind(const XiResVariableContext& context) {
    BindAll(context, {&path, &secondText, &thirdText});
}

ExecuteStatus XiCvActionDatabaseVersionGetImp::Execute(const XiResVariableContext& context,
                                                       const XiValue& result) {
    if (database.IsNull() || path.IsEmpty()) {
        AnswerNull(result);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    if (!dbaction::FocusedFieldLetsGo(context)) {
        AnswerNull(result);
        return kXiExecuteGoOn;
    }
    const XiValue second(TextOf(secondText, context));
    const XiValue third(TextOf(thirdText, context));
    const XiValue where(TextOf(path, context));
    if (!database->ReadInfo(where, second, third)) {
        ForwardDatabaseError(*database.Get(), false);
        AnswerNull(result);
        return kXiExecuteGoOn;
    }
    if (result.IsSet())
        const_cast<XiValue&>(result).AssignValue(XiValue(database->GetStoredVersionText()));
    return kXiExecuteGoOn;
}

// --- OpenDatabase, SaveDatabase ----------------------------------------------------------

XiCvActionOpenDatabaseImp::XiCvActionOpenDatabaseImp(XiResourceImp& reader,
                                                     const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        if (dbaction::ReadArgument(reader, id,
                                   {{kKwPath, &path},
                                    {kKwSecondText, &secondText},
                                    {kKwThirdText, &thirdText},
                                    {kKwWorkingCopy, &workingCopy},
                                    {kKwNameText, &nameText},
                                    {kKwSchemaFlag, &schemaFlag}}))
            return true;
        switch (id) {
        case kKwDatabase:
            database = NamedDatabase(reader, context);
            // An SQL database is opened, never created, unless a later
            // mode says otherwise.
            if (database.Get() && database->GetDatabaseType() == kXiDbTypeOdbc)
                mode = 0;
            return true;
        case kKwStoreFlag:
            storeFlag = reader.GetBoolean() ? 1 : 0;
            return true;
        case kKwErrorTarget:
            errorTarget = reader.GetBoolean() ? 1 : 0;
            return true;
        case kKwMode: {
            const int32_t given = ModeOf(reader.GetKeyword());
            if (given < 0)
                reader.ReportBadValue();
            else
                mode = given;
            return true;
        }
        default:
            return false;
        }
    });
}

void XiCvActionOpenDatabaseImp::Bind(const XiResVariableContext& context) {
    BindAll(context, {&path, &secondText, &thirdText, &workingCopy, &nameText, &schemaFlag});
}

ExecuteStatus XiCvActionOpenDatabaseImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiCvApplication* application = XiCvApplication::Get();
    if (database.IsNull() || path.IsEmpty() || !application) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    if (!dbaction::FocusedFieldLetsGo(context)) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    XiDbDatabase held(database.Get());
    // A database that is open is closed first; a cancelled save question
    // leaves it open on its old path.
    if (held->IsOpen() && !application->CloseDatabase(held, true) && held->IsOpen()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    const XiString second = TextOf(secondText, context);
    const XiString third = TextOf(thirdText, context);
    const bool requestedCopy = held->OpenState().GetRequestedCopyMode();
    if (!workingCopy.IsEmpty())
        held->SetOpenMode(FlagOf(workingCopy, context));
    const XiString name = TextOf(nameText, context);
    held->SetStoreFlag(storeFlag != 0);
    held->SetSchemaFlag(!schemaFlag.IsEmpty() && FlagOf(schemaFlag, context));
    const bool ok = application->OpenDatabase(*held, TextOf(path, context), second, third, name, mode);
    // The working-copy argument is for this open only.
    held->SetOpenMode(requestedCopy);
    if (!ok)
        ForwardDatabaseError(*held, errorTarget == 0);
    Answer(result, ok);
    return kXiExecuteGoOn;
}

ExecuteStatus XiCvActionSaveDatabaseImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiCvApplication* application = XiCvApplication::Get();
    if (database.IsNull() || !application) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    // A save closes and opens again; the reopen goes on in the copy mode the
    // open chose (a working-copy argument holds for its whole open), or the
    // save's own argument, never in the database's requested mode: that
    // would move a database opened without a working copy onto one, and
    // what the user stores next would reach no file before a close.
    XiDbDatabaseImp& held = *database.Get();
    const bool requestedCopy = held.OpenState().GetRequestedCopyMode();
    if (!workingCopy.IsEmpty())
        held.SetOpenMode(FlagOf(workingCopy, context));
    else if (held.IsOpen())
        held.SetOpenMode(held.OpenState().IsCopyMode());
    const bool saved = application->SaveDatabase(XiDbDatabase(&held), TextOf(path, context));
    held.SetOpenMode(requestedCopy);
    Answer(result, saved);
    return kXiExecuteGoOn;
}

// --- CloseDatabase, DeleteDatabase -------------------------------------------------------

XiCvActionCloseDatabaseImp::XiCvActionCloseDatabaseImp(XiResourceImp& reader,
                                                       const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    database = NamedDatabase(reader, context);
}

bool XiCvActionCloseDatabaseImp::CloseAsked(bool& failedClose) {
    failedClose = false;
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return false;
    XiDbDatabase held(database.Get());
    if (application->CloseDatabase(held, true))
        return true;
    // The application answers false for a cancel and for a failed close,
    // which it has shown; only a cancel leaves the database open.
    failedClose = !held->IsOpen();
    return failedClose;
}

ExecuteStatus XiCvActionCloseDatabaseImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    (void)context;
    if (database.IsNull()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    bool failedClose = false;
    Answer(result, CloseAsked(failedClose));
    return kXiExecuteGoOn;
}

ExecuteStatus XiCvActionDeleteDatabaseImp::Execute(const XiResVariableContext& context,
                                                   const XiValue& result) {
    (void)context;
    if (database.IsNull()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    const XiString path = database->GetPath();
    XinCursorWaitBegin();
    bool failedClose = false;
    const bool closed = CloseAsked(failedClose);
    // Storage whose close failed may still be held, or hold changes the
    // user did not give up: it is not deleted.
    if (!closed || failedClose || database->IsOpen()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    Answer(result, path.IsEmpty() || database->DeleteDatabase(path));
    return kXiExecuteGoOn;
}

// --- Transactions ----------------------------------------------------------------------------

XiCvActionBeginTransactionImp::XiCvActionBeginTransactionImp(XiResourceImp& reader,
                                                             const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    ReadTransactionStatement(
        reader, context, [this](XiDbDatabaseImp* found) { database = XiDbDatabase(found); }, kKwTableLevel,
        &tableLevel);
}

ExecuteStatus XiCvActionBeginTransactionImp::Execute(const XiResVariableContext& context,
                                                     const XiValue& result) {
    // A placeholder named at load gives way to the database that has
    // replaced it under its name since.
    if (database.IsSet() && database->IsUnresolved())
        database = XiDbDatabase(FindDatabaseOf(context.Get(), database->GetName()));
    if (database.IsEmpty()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    const bool ok = database->BeginTransaction(tableLevel != 0);
    if (!ok) {
        XiError receiver;
        GetActionErrors(receiver);
        if (receiver.IsSet())
            (void)database->GetErrorReceiver()->ForwardTo(receiver);
    }
    Answer(result, ok);
    return kXiExecuteGoOn;
}

XiCvActionEndTransactionImp::XiCvActionEndTransactionImp(XiResourceImp& reader,
                                                         const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    ReadTransactionStatement(
        reader, context, [this](XiDbDatabaseImp* found) { database = found; }, kKwNotify, &notify);
}

ExecuteStatus XiCvActionEndTransactionImp::Execute(const XiResVariableContext& context,
                                                   const XiValue& result) {
    (void)context;
    RunOnDatabase(database, result, [this](XiDbDatabaseImp& db) { return db.EndTransaction(notify != 0); });
    return kXiExecuteGoOn;
}

XiCvActionAbortTransactionImp::XiCvActionAbortTransactionImp(XiResourceImp& reader,
                                                             const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    ReadTransactionStatement(
        reader, context, [this](XiDbDatabaseImp* found) { database = found; }, 0, nullptr);
}

ExecuteStatus XiCvActionAbortTransactionImp::Execute(const XiResVariableContext& context,
                                                     const XiValue& result) {
    (void)context;
    RunOnDatabase(database, result, [](XiDbDatabaseImp& db) { return db.AbortTransaction(); });
    return kXiExecuteGoOn;
}

// --- DatabaseExecute -------------------------------------------------------------------------

XiCvActionDatabaseExecuteImp::XiCvActionDatabaseExecuteImp(XiResourceImp& reader,
                                                           const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kKwTransactionDatabase:
            database = NamedDatabase(reader, context);
            return true;
        case kKwStatement:
            statement.Read(reader);
            return true;
        default:
            return false;
        }
    });
    if (database.IsNull())
        database = FallbackDatabase(false, context);
}

void XiCvActionDatabaseExecuteImp::Bind(const XiResVariableContext& context) {
    BindAll(context, {&statement});
}

ExecuteStatus XiCvActionDatabaseExecuteImp::Execute(const XiResVariableContext& context,
                                                    const XiValue& result) {
    if (database.IsNull() || statement.IsEmpty() || !statement.IsEvaluable()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    Answer(result, database->ExecuteStatement(TextOf(statement, context)));
    return kXiExecuteGoOn;
}

// --- Registration ----------------------------------------------------------------------------

bool RegisterDatabaseActions() {
    bool all = RegisterAction(kCodeVersionGet, dbaction::CreateInContext<XiCvActionDatabaseVersionGetImp>);
    all = RegisterAction(kCodeOpen, dbaction::CreateInContext<XiCvActionOpenDatabaseImp>) && all;
    all = RegisterAction(kCodeClose, dbaction::CreateInContext<XiCvActionCloseDatabaseImp>) && all;
    all = RegisterRecordActions() && all;
    all = RegisterBrowserRecordActions() && all;
    all = RegisterNavigationActions() && all;
    all = RegisterQueryActions() && all;
    all = RegisterIterateActions() && all;
    all = RegisterLookupActions() && all;
    all = RegisterImportExportActions() && all;
    all = RegisterAdHocTransferActions() && all;
    all = RegisterMaintenanceActions() && all;
    all = RegisterRuntimeSwitchActions() && all;
    all = RegisterChangeSignalActions() && all;
    all = RegisterAction(kCodeSave, dbaction::CreateInContext<XiCvActionSaveDatabaseImp>) && all;
    all = RegisterAction(kCodeDelete, dbaction::CreateInContext<XiCvActionDeleteDatabaseImp>) && all;
    all = RegisterAction(kCodeBegin, dbaction::CreateInContext<XiCvActionBeginTransactionImp>) && all;
    all = RegisterAction(kCodeEnd, dbaction::CreateInContext<XiCvActionEndTransactionImp>) && all;
    all = RegisterAction(kCodeAbort, dbaction::CreateInContext<XiCvActionAbortTransactionImp>) && all;
    all = RegisterAction(kCodeExecute, dbaction::CreateInContext<XiCvActionDatabaseExecuteImp>) && all;
    return all;
}
