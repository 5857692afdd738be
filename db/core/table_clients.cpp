/*
 * Passes a table's record changes on to the clients registered with it. NotifyChange walks the
 * registrations; Deliver weighs an entry against the wanted kinds and the filter, and Tell calls
 * the client. To test a filter, Matches copies a record's values into the registration's own row,
 * whose columns the filter names. A client may remove registrations while being told: these are
 * only marked during a walk, and the outermost NotifyChange deletes them.
 */
#include "db/core/client_registration.h"
#include "db/core/column_expr.h"
#include "db/core/table.h"

// Builds "key column equals its present value" for the parts of the primary key, joined by AND:
// key values 3 and 7 give true && a == 3 && b == 7. Without a watched table or a primary key the
// filter stays constant true and matches every record.
void XiDbClientRegistration::BuildKeyFilter(const XiDbRowImp& from) {
    XiExpr built(XiValue(true));
    XiDbKeyImp* primary = watched ? watched->PrimaryKey() : nullptr;
    for (int32_t i = 0; primary && i < primary->GetPartCount(); ++i) {
        int32_t position = primary->PartAt(i)->GetFieldPosition();
        XiDbColumnImp* given = from.ColumnAtOrNull(position);
        XiDbColumnImp* own = row->ColumnAtOrNull(position);
        if (!given || !own)
            continue;
        // The key value as it is now: the filter keeps to this record.
        XiExpr value(XiValue(new XiValueImp(*given->GetValue())));
        // Compares the column of the registration's row, not of the given one, because Matches
        // loads the record under test into that row.
        built = built && (XiDbColumnExprImp::Of(*own) == value);
    }
    filter = built;
}

// Tests one record against the filter. With null values the row keeps what it last held.
bool XiDbClientRegistration::Matches(const XiDbRowImp* values) {
    if (removed)
        return false;
    if (values)
        row->CopyValuesFrom(*values);
    // RefreshCurrent runs client code, which could remove this registration or set another filter.
    // So the client is held by handle, and the filter is fetched only afterwards.
    XiDbClient held = client;
    held->RefreshCurrent();
    XiExpr current = filter;
    // A registration removed by that call no longer matches; one whose filter was taken away
    // matches everything.
    if (removed || current.IsEmpty())
        return !removed;
    XiValue result;
    current->Evaluate(result, XiMake<XiResVariableContextImp>());
    // A filter that yields no value counts as not matched.
    return result.IsSet() && result.AsBoolean();
}

void XiDbClientRegistration::Tell(uint32_t kind, const XiDbChangeEntry& entry) {
    if (removed)
        return;
    // The client may remove itself or others while it is told.
    XiDbClient held = client;
    XiDbTableImp& table = *entry.table;
    // The kind passed in decides, not entry.kind: for a filtered client Deliver may turn an update
    // into an insert or a delete.
    switch (kind) {
    case kXiDbChangeInsert:
        if (entry.after.IsSet())
            held->OnInsert(table, *entry.after);
        break;
    case kXiDbChangeUpdate:
        if (entry.before.IsSet() && entry.after.IsSet())
            held->OnUpdate(table, *entry.before, *entry.after);
        break;
    case kXiDbChangeDelete:
        if (entry.before.IsSet())
            held->OnDelete(table, *entry.before);
        break;
    case kXiDbChangeTable:
        held->OnRefresh(table, false);
        break;
    case kXiDbChangeClosed:
        held->OnClose();
        break;
    default:
        break;
    }
}

void XiDbClientRegistration::Deliver(const XiDbChangeEntry& entry) {
    uint32_t kind = entry.kind;
    // Without a filter the entry's kind alone decides, as a bit in the wanted kinds.
    if (filter.IsEmpty()) {
        if (kinds & kind)
            Tell(kind, entry);
        return;
    }
    switch (kind) {
    case kXiDbChangeInsert:
        if ((kinds & kind) && Matches(entry.after.Get()))
            Tell(kind, entry);
        return;
    case kXiDbChangeUpdate: {
        // Old and new values are both tested, since an update can move a record into the filter or
        // out of it.
        bool nowMatches = Matches(entry.after.Get());
        bool matched = Matches(entry.before.Get());
        if (!matched && !nowMatches)
            return;
        if (watched) {
            // A client of one record follows it to its new key; updates of
            // other records do not concern it.
            if (!nowMatches && entry.after.IsSet())
                BuildKeyFilter(*entry.after);
            Tell(kind, entry);
            return;
        }
        // For a filter amount > 10, a change from 5 to 20 is told as an insert, 20 to 5 as a
        // delete and 20 to 30 as an update. The wanted kinds are tested against this derived kind.
        uint32_t found =
            matched && nowMatches ? kXiDbChangeUpdate : (matched ? kXiDbChangeDelete : kXiDbChangeInsert);
        if (kinds & found)
            Tell(found, entry);
        return;
    }
    case kXiDbChangeDelete:
        // A delete that carries this very client as its extra object is not told back to it.
        if (!(kinds & kind) || (entry.extra.IsSet() && entry.extra.SameObject(client)))
            return;
        if (Matches(entry.before.Get()))
            Tell(kind, entry);
        return;
    // Whole-table and closing entries concern no single record, so neither filter nor wanted kinds
    // are asked.
    default:
        Tell(kind, entry);
        return;
    }
}

void XiDbTableImp::AddClient(const XiDbClient& client, const XiDbRow& row, const XiExpr& filter,
                             uint32_t kinds) {
    registrations_.Append(new XiDbClientRegistration(client, row, filter, nullptr, kinds));
}

void XiDbTableImp::AddRowClient(const XiDbClient& client, const XiDbRowImp& row) {
    // The registration gets its own copy of the row, as Matches overwrites it. Passing the table
    // as watched makes Deliver follow the record to a new key.
    auto* registration = new XiDbClientRegistration(client, XiDbRow(new XiDbRowImp(row)), XiExpr(), this,
                                                    kXiDbChangeUpdate | kXiDbChangeDelete | kXiDbChangeTable |
                                                        kXiDbChangeClosed);
    registration->BuildKeyFilter(row);
    registrations_.Append(registration);
}

// Changes every registration of the client; an empty expression leaves them unfiltered.
void XiDbTableImp::SetClientFilter(const XiDbClientImp* client, const XiExpr& filter) {
    for (int32_t i = 0; i < registrations_.GetCount(); ++i) {
        auto* registration = static_cast<XiDbClientRegistration*>(registrations_.At(i));
        if (registration->client.Get() == client)
            registration->filter = filter;
    }
}

void XiDbTableImp::RemoveClient(const XiDbClientImp* client) {
    // Runs backwards so that RemoveAt shifts only entries already visited.
    for (int32_t i = registrations_.GetCount() - 1; i >= 0; --i) {
        auto* registration = static_cast<XiDbClientRegistration*>(registrations_.At(i));
        if (registration->client.Get() != client)
            continue;
        if (delivering_ > 0) {
            // The walk under way keeps its indexes: mark now, drop later.
            registration->removed = true;
            continue;
        }
        registrations_.RemoveAt(i);
        delete registration;
    }
}

int32_t XiDbTableImp::GetClientCount() const noexcept {
    int32_t count = 0;
    for (int32_t i = 0; i < registrations_.GetCount(); ++i)
        if (!static_cast<XiDbClientRegistration*>(registrations_.At(i))->removed)
            ++count;
    return count;
}

void XiDbTableImp::PurgeRemovedClients() {
    // Removing entries during a walk would shift the indexes it still has to visit.
    assert(delivering_ == 0);
    for (int32_t i = registrations_.GetCount() - 1; i >= 0; --i) {
        auto* registration = static_cast<XiDbClientRegistration*>(registrations_.At(i));
        if (!registration->removed)
            continue;
        registrations_.RemoveAt(i);
        delete registration;
    }
}

void XiDbTableImp::NotifyChange(const XiDbChangeEntry& entry) {
    // Only the registrations present when the change arrives hear of it,
    // each once; those removed meanwhile are passed over and dropped after.
    ++delivering_;
    // Counts down from the last entry, so registrations appended by a client during the walk lie
    // beyond it and are not visited.
    for (int32_t i = registrations_.GetCount() - 1; i >= 0; --i) {
        auto* registration = static_cast<XiDbClientRegistration*>(registrations_.At(i));
        if (!registration->removed)
            registration->Deliver(entry);
    }
    // A client may cause another change while being told. The inner call then brings the count
    // from 2 to 1 and leaves the purge to the outer one.
    if (--delivering_ == 0)
        PurgeRemovedClients();
    // Once a whole-table entry has been delivered, none counts as pending.
    if (entry.kind == kXiDbChangeTable)
        switches_.refreshPending_ = 0;
}

void XiDbTableImp::NotifyRefresh() {
    // The entry holds the table by handle: the table must be held already.
    assert(GetRefCount() > 0);
    XiDbRow before(new XiDbRowImp(*this));
    XiDbRow after(new XiDbRowImp(*this));
    XiDbChangeEntry entry(kXiDbChangeTable, XiDbTable(this), before, after, XiHandleBase());
    NotifyChange(entry);
}
