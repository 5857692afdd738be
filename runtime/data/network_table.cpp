/*
 * Turns the record operations of a table into request nodes for the application server, and turns
 * the replies back into results, error reports and listener notices. A request is a composite
 * opened and closed with the same message tag, holding the database and table names and, for
 * record work, the values in column order. Insert, update and delete judge the answer through
 * ReadChangeReply, while DeleteAll and ReadRecord look at the first reply tag themselves. Watch
 * and unwatch notices accompany the base's client bookkeeping only while the network database has
 * server notification on.
 */
#include "runtime/data/network_table.h"

#include "core/message_text.h"
#include "db/core/client.h"
#include "db/core/db_messages.h"
#include "db/core/key.h"
#include "db/core/row.h"
#include "runtime/data/network_database.h"
#include "runtime/data/network_range.h"
#include "runtime/data/server_exchange.h"

namespace {


// The values carry no column names or numbers, so their order is the row's column order. A
// receiver can only match them by position, or by the names WriteColumnNames put into the same
// request.
void AddRowValues(XiCvServerRequest& request, int32_t tag, const XiDbRowImp& row) {
    request.Begin(tag);
    for (int32_t i = 0; i < row.GetColumnCount(); ++i)
        request.AddValue(kXiSrvValue, row.ColumnAt(i)->GetValue());
    request.End(tag);
}

} // namespace

XiCvNetworkTableImp::XiCvNetworkTableImp(XiResourceImp& reader, XiCvNetworkDatabaseImp* database,
                                         const XiHandle<XiExprContextImp>& context)
    : XiDbTableImp(database) {
    // Runs in the body because the base must already be built around the database. Virtual calls
    // made from here reach the overrides of this class, not those of a class derived from it.
    ReadDefinitionNode(reader, database, context);
}

XiCvNetworkTableImp::XiCvNetworkTableImp(const XiString& name, XiCvNetworkDatabaseImp* database)
    : XiDbTableImp(name, database) {}

// The base holds the database by its general type, so the kind is tested before the cast. Null
// comes back both for a table without a database and for a database of another kind, and callers
// have to test for it.
XiCvNetworkDatabaseImp* XiCvNetworkTableImp::GetNetworkDatabase() const noexcept {
    XiDbDatabaseImp* database = GetDatabase();
    return database && database->IsKindOf(XiCvNetworkDatabaseImp::StaticTypeId())
               ? static_cast<XiCvNetworkDatabaseImp*>(database)
               : nullptr;
}

// The table has no open state of its own: it counts as open exactly while it has a database and
// that database is open.
bool XiCvNetworkTableImp::IsOpen() const {
    return GetDatabase() && GetDatabase()->IsOpen();
}

void XiCvNetworkTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                      const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    out = XiHandle<XiDbRangeImp>(new XiCvNetworkTableRangeImp(*this, arguments));
}

bool XiCvNetworkTableImp::CheckOpen() {
    if (IsOpen())
        return true;
    XiString text;
    LookupString(text, kXiMsgDatabaseClosed);
    ReportError(kXiDbErrAccess, text);
    // A table without a database also counts as closed, so the pointer is tested again before the
    // second report.
    if (GetDatabase())
        GetDatabase()->ReportError(kXiDbErrAccess, text);
    return false;
}

int32_t XiCvNetworkTableImp::GetRecordCount() {
    (void)CheckOpen();
    return -1;
}

void XiCvNetworkTableImp::WriteColumnNames(XiCvServerRequest& request, const XiDbRowImp& row,
                                           int32_t tag) const {
    // Equal counts are taken to mean that the row holds the table's fields in their own order, so
    // names would add nothing. In a table of 5 fields, a row of 2 columns writes 2 names and a row
    // of 5 writes none.
    if (row.GetColumnCount() == GetFieldCount())
        return;
    for (int32_t i = 0; i < row.GetColumnCount(); ++i)
        request.AddText(tag, row.ColumnAt(i)->GetName(), kXiKindName);
}

void XiCvNetworkTableImp::AddNames(XiCvServerRequest& request) const {
    // A table without a database still writes this property, with an empty name, so the table name
    // keeps its place as the second one.
    request.AddText(kXiSrvDatabaseName, GetDatabase() ? GetDatabase()->GetName() : XiString(), kXiKindName);
    request.AddText(kXiSrvTableName, GetName(), kXiKindName);
}

bool XiCvNetworkTableImp::ReadChangeReply(const XiResNode& reply) {
    if (reply.IsEmpty())
        return false;
    XiString text;
    // Anything but a leading server error counts as success, including a reply node that has no
    // properties.
    if (!ReplyServerError(reply, text))
        return true;
    ReportError(kXiDbErrNoRecord, text);
    return false;
}

void XiCvNetworkTableImp::SendNotice(int32_t tag) {
    XiCvServerRequest request;
    request.Begin(tag);
    AddNames(request);
    request.End(tag);
    (void)request.Send();
}

bool XiCvNetworkTableImp::DeleteAll() {
    if (!CheckOpen())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgTableClear);
    AddNames(request);
    request.End(kXiMsgTableClear);
    const XiResNode reply = request.Send();
    // Stricter than ReadChangeReply: only an explicit OK as the first property counts as cleared.
    // An empty reply gives tag 0 and ends in the default branch, which fails without a report.
    switch (FirstReplyTag(reply)) {
    case kXiMsgReplyOk:
        // No request tells this client's listeners about the clearing, so a single change entry
        // for the whole table, without any row, is raised here once the server has agreed.
        NotifyChange(XiDbChangeEntry(kXiDbChangeTable, XiDbTable(this), nullptr, nullptr, XiHandleBase()));
        if (GetDatabase())
            GetDatabase()->SetChanged(true);
        return true;
    case kXiMsgServerError:
        (void)ReadChangeReply(reply);
        return false;
    default:
        return false;
    }
}

bool XiCvNetworkTableImp::FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                     const XiHandleBase& extra) {
    (void)extra;
    return ReadRecord(index, key, out, false);
}

// Sends the key values, then fills the result row from the reply. It returns true for a reply that
// is neither empty nor a server error, even when that reply carries no values and the row stays as
// it was.
bool XiCvNetworkTableImp::ReadRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                     bool notify) {
    if (!CheckOpen() || index.IsEmpty())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgTableReadRecord);
    WriteColumnNames(request, out, kXiSrvColumnName);
    AddNames(request);
    request.AddText(kXiSrvIndexName, index->GetName(), kXiKindName);
    request.Begin(kXiSrvValues);
    for (int32_t i = 0; i < index->GetPartCount(); ++i) {
        // The key row is addressed by field position, and the values go out in the order of the
        // index parts. A part whose column the key row lacks is sent as an empty value, so that
        // the later parts keep their places.
        const XiDbColumnImp* column = key.ColumnAtOrNull(index->PartAt(i)->GetFieldPosition());
        request.AddValue(kXiSrvValue, column ? column->GetValue() : XiValue());
    }
    request.End(kXiSrvValues);
    request.End(kXiMsgTableReadRecord);
    const XiResNode reply = request.Send();
    if (reply.IsEmpty())
        return false;
    const XiResNodeImp* first = ReplyPropertyAt(reply, 0);
    if (!first)
        return true;
    if (first->GetKeywordId() == kXiMsgServerError) {
        // Without notify the error is dropped in silence, which is how FindRecord can probe for a
        // record. The result row has not been written yet at this point, so the key is still
        // intact for the listeners even if both are the same row.
        if (notify) {
            (void)ReadChangeReply(reply);
            NotifyChange(XiDbChangeEntry(kXiDbChangeDelete, XiDbTable(this), &key, nullptr, XiHandleBase()));
        }
        return false;
    }
    if (first->GetKeywordId() != kXiSrvValues)
        return true;
    // The values follow the composite's tag, one per column in order; the
    // server may also nest them inside it.
    int32_t column = 0;
    auto take = [&](const XiResNodeImp* property) {
        // Properties with other tags are skipped without using up a column.
        if (property->GetKeywordId() != kXiSrvValue)
            return;
        // The position advances for each value, even if TakeReplyValue leaves the column alone, so
        // one unfit value does not shift the rest. Values beyond the last column are dropped.
        if (XiDbColumnImp* target = out.ColumnAtOrNull(column++))
            TakeReplyValue(*target, *property);
    };
    if (first->GetKind() == kXiKindComposite && first->GetChildCount() > 0) {
        for (int32_t i = 0; i < first->GetChildCount(); ++i)
            take(first->ChildAt(i));
    } else {
        // Flat form: property 0 is the values tag itself, so the values are looked for from 1 on,
        // until ReplyPropertyAt returns null.
        for (int32_t i = 1; const XiResNodeImp* property = ReplyPropertyAt(reply, i); ++i)
            take(property);
    }
    return true;
}

void XiCvNetworkTableImp::AddRowClient(const XiDbClient& client, const XiDbRowImp& row) {
    XiCvNetworkDatabaseImp* database = GetNetworkDatabase();
    if (database && database->GetServerNotification())
        SendNotice(kXiMsgTableWatch);
    XiDbTableImp::AddRowClient(client, row);
}

void XiCvNetworkTableImp::AddClient(const XiDbClient& client, const XiDbRow& row, const XiExpr& filter,
                                    uint32_t kinds) {
    XiCvNetworkDatabaseImp* database = GetNetworkDatabase();
    if (database && database->GetServerNotification()) {
        // With notification on, a client is registered only while a session exists; otherwise the
        // call ends before it reaches the base.
        if (!HasServerSessionNow())
            return;
        SendNotice(kXiMsgTableWatch);
    }
    XiDbTableImp::AddClient(client, row, filter, kinds);
}

void XiCvNetworkTableImp::RemoveClient(const XiDbClientImp* client) {
    XiCvNetworkDatabaseImp* database = GetNetworkDatabase();
    if (database && database->GetServerNotification()) {
        if (!HasServerSessionNow())
            return;
        SendNotice(kXiMsgTableUnwatch);
    }
    XiDbTableImp::RemoveClient(client);
}

void XiCvNetworkTableImp::NotifyRefresh() {
    // The server is told first and the local listeners after it. This notice does not depend on
    // the database's notification setting.
    SendNotice(kXiMsgTableChanged);
    XiDbTableImp::NotifyRefresh();
}

bool XiCvNetworkTableImp::InsertPhysical(XiDbRowImp& row, bool keepGivenKey) {
    if (!CheckOpen())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgTableInsert);
    WriteColumnNames(request, row, kXiSrvColumnName);
    // The database is used without a null test because CheckOpen has passed, which a table without
    // a database cannot do.
    request.AddText(kXiSrvDatabaseName, GetDatabase()->GetName(), kXiKindName);
    if (keepGivenKey)
        request.AddPresence(kXiSrvKeepKey);
    request.AddText(kXiSrvTableName, GetName(), kXiKindName);
    AddRowValues(request, kXiSrvValues, row);
    request.End(kXiMsgTableInsert);
    const XiResNode reply = request.Send();
    if (!ReadChangeReply(reply))
        return false;
    XiDbKey key;
    GetPrimaryKey(key);
    // Only a sequential primary key can have received its number from the server; for other keys
    // the row already holds what was stored.
    if (key.IsEmpty() || !key->IsSequential() || key->GetPartCount() == 0)
        return true;
    int32_t given = 0;
    XiDbColumnImp* column = row.ColumnAtOrNull(key->PartAt(0)->GetFieldPosition());
    // If the first reply property is a number, say 57, the first key column of the caller's row
    // becomes 57. Without a readable number the column keeps its value and the insert still counts
    // as done.
    if (column && ReplyNumber(ReplyPropertyAt(reply, 0), given))
        XiValue(column->GetValue()).AssignValue(XiValue(given));
    return true;
}

// Sends the old row in full but only the changed values of the new one. Columns are compared by
// position, so both rows must have the same column layout.
bool XiCvNetworkTableImp::UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    XiCvServerRequest request;
    request.Begin(kXiMsgTableUpdate);
    WriteColumnNames(request, oldRow, kXiSrvOldColumnName);
    WriteColumnNames(request, newRow, kXiSrvColumnName);
    AddNames(request);
    AddRowValues(request, kXiSrvOldValues, oldRow);
    request.Begin(kXiSrvValues);
    for (int32_t i = 0; i < newRow.GetColumnCount(); ++i) {
        const XiDbColumnImp* before = oldRow.ColumnAtOrNull(i);
        const XiValue& after = newRow.ColumnAt(i)->GetValue();
        if (before && XiValue(after)->Compare(before->GetValue(), 1) == 0)
            continue;
        // Since unchanged columns are left out, position no longer identifies a value and each one
        // travels with its column index. If only column 2 of 4 has changed, one composite with
        // index 2 goes out; if none has, the values composite is sent empty.
        request.Begin(kXiSrvOrderColumn);
        request.AddShort(kXiSrvIndexName, i);
        request.AddValue(kXiSrvValue, after);
        request.End(kXiSrvOrderColumn);
    }
    request.End(kXiSrvValues);
    request.End(kXiMsgTableUpdate);
    return ReadChangeReply(request.Send());
}

// The record is described by all column values of the row, not just by those of its primary key.
bool XiCvNetworkTableImp::DeletePhysical(const XiDbRowImp& row) {
    XiCvServerRequest request;
    request.Begin(kXiMsgTableDelete);
    AddNames(request);
    AddRowValues(request, kXiSrvValues, row);
    request.End(kXiMsgTableDelete);
    return ReadChangeReply(request.Send());
}
