#include "actions/db/record_actions.h"

#include "actions/db/action_frame.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/windows/interface.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "xi/classes/interface.h"

namespace {

constexpr XiResKeywordId kCodeInsert = 3131;
constexpr XiResKeywordId kCodeUpdate = 3132;
constexpr XiResKeywordId kCodeDelete = 3133;
constexpr XiResKeywordId kCodeInsertKeepingKey = 3967;

constexpr int32_t kCodeRunTime = 106;
constexpr XiStringId kMsgEditRefused = 2138;

void ForwardToActionErrors(const XiError& from) {
    XiError receiver;
    GetActionErrors(receiver);
    if (receiver.IsSet())
        (void)from->ForwardTo(receiver);
}

template <bool keepKey> XiResActionImp* CreateInsert(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiCvActionDatabaseInsertImp(reader, keepKey);
}

} // namespace

// --- The frame ---------------------------------------------------------------------------------

namespace dbaction {

bool FocusedFieldLetsGo(const XiResVariableContext& context) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    return !interface || static_cast<XiInterfaceImp*>(interface)->CheckInput();
}

bool PendingEditAccepted(XiCvInterfaceImp* interface) {
    return !interface || static_cast<XiInterfaceImp*>(interface)->AcceptInput();
}

} // namespace dbaction

// --- XiCvActionDatabaseImp -------------------------------------------------------------------

XiCvActionDatabaseImp::XiCvActionDatabaseImp() {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
}

XiCvActionDatabaseImp::XiCvActionDatabaseImp(XiResourceImp& reader) : XiCvActionDatabaseImp() {
    row.ReadProperty(reader);
}

XiCvActionDatabaseImp::XiCvActionDatabaseImp(const XiCvActionDatabaseImp& other)
    : XiResActionImp(other), row(other.row) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
}

void XiCvActionDatabaseImp::Bind(const XiResVariableContext& context) {
    row.Resolve(context.Get());
}

ExecuteStatus XiCvActionDatabaseImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    const XiDbAccessRow accessRow = row.GetAccessRow();
    if (accessRow.IsEmpty() || !accessRow->GetTable() || accessRow->GetRow().IsEmpty() ||
        !MayWrite(*accessRow)) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    XiDbTableImp& table = *accessRow->GetTable();
    XinCursorWaitBegin();
    if (!dbaction::PendingEditAccepted(interface)) {
        XiError receiver;
        GetActionErrors(receiver);
        if (receiver.IsSet()) {
            XiString text;
            LookupString(text, kMsgEditRefused);
            (void)receiver->Report(kCodeRunTime, text);
        }
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    XiHandleBase originator;
    if (interface && WantsOriginator())
        originator = interface->GetChangeOriginator();
    XiDbDatabaseImp* database = table.GetDatabase();
    bool ok = false;
    if (database && database->BeginTransaction(false)) {
        // The record as read, for when the server refuses the commit: the
        // write did not happen, and the next update must start from what is
        // stored.
        const XiDbRow& saved = accessRow->GetSavedRow();
        XiDbRow asRead;
        if (saved.IsSet()) {
            asRead = XiDbRow(new XiDbRowImp(*saved));
            asRead->CopyValuesFrom(*saved);
        }
        ok = Write(table, *accessRow, originator);
        if (!database->EndTransaction(true) && ok) {
            ok = false;
            if (asRead.IsSet())
                saved->CopyValuesFrom(*asRead);
            ForwardToActionErrors(database->GetErrorReceiver());
        }
    } else if (database) {
        ForwardToActionErrors(database->GetErrorReceiver());
    }
    // The next write starts with a clean table receiver.
    if (table.GetErrorReceiver()->GetCode() != 0) {
        ForwardToActionErrors(table.GetErrorReceiver());
        table.GetErrorReceiver()->Clear();
    }
    if (XiCvApplication* application = XiCvApplication::Get())
        application->UpdateDatabaseChangedState();
    dbaction::Answer(result, ok);
    return kXiExecuteGoOn;
}

// --- Insert, Update, Delete ----------------------------------------------------------------

bool XiCvActionDatabaseInsertImp::Write(XiDbTableImp& table, XiDbAccessRowImp& accessRow,
                                        const XiHandleBase&) {
    if (!table.InsertRecord(*accessRow.GetRow(), keepKey != 0))
        return false;
    if (accessRow.GetSavedRow().IsSet())
        accessRow.GetSavedRow()->CopyValuesFrom(*accessRow.GetRow());
    return true;
}

bool XiCvActionDatabaseUpdateImp::MayWrite(const XiDbAccessRowImp& accessRow) const {
    return accessRow.GetSavedRow().IsSet();
}

bool XiCvActionDatabaseUpdateImp::Write(XiDbTableImp& table, XiDbAccessRowImp& accessRow,
                                        const XiHandleBase&) {
    if (!table.UpdateRecord(*accessRow.GetSavedRow(), *accessRow.GetRow()))
        return false;
    accessRow.GetSavedRow()->CopyValuesFrom(*accessRow.GetRow());
    return true;
}

bool XiCvActionDatabaseDeleteImp::MayWrite(const XiDbAccessRowImp& accessRow) const {
    const XiDbRow& source = accessRow.GetSavedRow();
    if (source.IsEmpty())
        return false;
    XiDbKey key;
    accessRow.GetTable()->GetPrimaryKey(key);
    if (key.IsEmpty())
        return true;
    for (int32_t i = 0; i < key->GetPartCount(); ++i) {
        const XiDbColumnImp* column = source->ColumnAtOrNull(key->PartAt(i)->GetFieldPosition());
        if (!column || column->GetValue()->IsNull())
            return false;
    }
    return true;
}

bool XiCvActionDatabaseDeleteImp::Write(XiDbTableImp& table, XiDbAccessRowImp& accessRow,
                                        const XiHandleBase& originator) {
    return table.DeleteRecord(*accessRow.GetRow(), originator);
}

bool RegisterRecordActions() {
    bool all = RegisterAction(kCodeInsert, CreateInsert<false>);
    all = RegisterAction(kCodeUpdate, dbaction::CreateFromNode<XiCvActionDatabaseUpdateImp>) && all;
    all = RegisterAction(kCodeDelete, dbaction::CreateFromNode<XiCvActionDatabaseDeleteImp>) && all;
    all = RegisterAction(kCodeInsertKeepingKey, CreateInsert<true>) && all;
    return all;
}
