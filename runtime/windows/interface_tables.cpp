// The window's tables and records: the tables it defines or is given, the
// records it shows of them, and how those records follow the database when
// other windows or users change it.

#include <algorithm>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/windows/interface.h"
#include "xi/classes/window.h"

// With no interface set, the notification is dropped; the two methods below do the same.
void XiCvInterfaceClientImp::OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                      const XiDbRowImp& newRow) {
    if (interface_)
        interface_->OnRowUpdated(table, oldRow, newRow);
}

void XiCvInterfaceClientImp::OnDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    if (interface_)
        interface_->OnRowDeleted(table, row);
}

void XiCvInterfaceClientImp::OnRefresh(XiDbTableImp& table, bool flag) {
    (void)flag;
    if (interface_)
        interface_->OnTableReread(table);
}

namespace {

// Looks up the message text, fills in the arguments and reports it through the reader that is
// reading the definition.
template <typename... A> void ReportAt(XiResourceImp& reader, XiStringId id, const A&... args) {
    XiString message;
    LookupString(message, id, args...);
    reader.ReportError(message);
}

} // namespace

// Adds an existing table to the window's scopes. An unknown table, or one whose name a variable of
// the context already has, is reported and leaves the context as it was.
void XiCvInterfaceImp::ReadTableRecord(XiResourceImp& reader, const XiString& name) {
    XiHandle<XiDbTableImp> table;
    FindTableOf(table, context_.Get(), name, GlobalLookupScopeRef().Get());
    if (table.IsEmpty()) {
        ReportAt(reader, kXiMsgUnknownTable, name.c_str());
        return;
    }
    // The record would be a variable of the table's name.
    if (context_->IndexOfVariable(table->GetName(), false) >= 0) {
        ReportAt(reader, kXiMsgTableNameTaken, table->GetName().c_str());
        return;
    }
    context_->PushTableScope(table, client_);
}

// False means that no table could be made, for want of a database or because creation gave none.
// Once a table was made the answer is true, even if the work database refuses it and an error is
// reported.
bool XiCvInterfaceImp::ReadInlineTable(XiResourceImp& reader) {
    // The database of the global lookup scope makes the table when there is one; only otherwise is
    // one looked up through the context.
    XiDbDatabaseImp* maker = GlobalLookupScopeRef().Get();
    if (!maker)
        maker = FindDatabaseOf(context_.Get(), XiString());
    if (!maker)
        return false;
    XiHandle<XiDbTableImp> table;
    maker->CreateTable(table, reader, XiHandle<XiDbContextImp>(context_), true);
    if (table.IsEmpty())
        return false;
    XiDbDatabase work;
    GetWorkDatabaseOf(work, context_.Get());
    // The work database must accept the table first, so that a refused one enters neither the
    // window's list nor its scopes.
    if (work.IsEmpty() || !work->AddTable(table)) {
        ReportAt(reader, kXiMsgInlineTableTaken, table->GetName().c_str());
        return true;
    }
    tables_.Append(table);
    context_->PushTableScope(table, client_);
    return true;
}

// Unlike ReadInlineTable, this neither adds the table to the work database itself nor pushes a
// scope for it; the context gets it through AddTable. An empty handle is passed back and otherwise
// ignored.
void XiCvInterfaceImp::AddTable(XiHandle<XiDbTableImp>& out, const XiHandle<XiDbTableImp>& table) {
    out = table;
    if (table.IsEmpty())
        return;
    assert(context_.IsSet());
    context_->AddTable(table);
    tables_.Append(table);
}

// A negative position gives an empty handle, just like one past the end.
void XiCvInterfaceImp::GetTable(XiHandle<XiDbTableImp>& out, int32_t index) const {
    if (index >= 0 && index < tables_.GetCount())
        out = XiHandle<XiDbTableImp>(tables_.AtAs<XiDbTableImp>(index));
    else
        out.Reset();
}

// Visits the records of this very table object that have both a current and a saved row; the
// callers dereference the saved row, and FollowRow needs both.
template <typename Fn> void XiCvInterfaceImp::ForEachRecordOf(const XiDbTableImp& table, Fn&& fn) {
    // Taken first: what fn does may change the scopes' rows.
    std::vector<XiDbAccessRow> records;
    const XiHandle<XiCvContextImp> context = context_;
    for (int32_t s = 0; s < context->RowScopes().GetCount(); ++s) {
        const XiDbRowGroup& group = context->RowScopes().At(s)->rowGroup;
        for (int32_t r = 0; group.IsSet() && r < group->GetAccessRowCount(); ++r) {
            XiDbAccessRowImp* record = group->AccessRowAt(r);
            if (record->GetTable() == &table && record->GetRow().IsSet() && record->GetSavedRow().IsSet())
                records.emplace_back(record);
        }
    }
    for (const XiDbAccessRow& record : records)
        fn(*record);
}

// Merges a changed database row into a shown record without losing edits. Suppose a column was
// stored as 10 and the database now has 12: an untouched buffer of 10 becomes 12, while a buffer
// edited to 11 stays 11. The stored value becomes 12 either way, so the edit is measured against
// the new state. The result is the controls' answer to RowChanged, which is asked before either
// row is altered.
bool XiCvInterfaceImp::FollowRow(const XiDbAccessRowImp& record, const XiDbRowImp& newRow) {
    const XiDbRow buffer = record.GetRow();
    const XiDbRow stored = record.GetSavedRow();
    // The controls keep the row they are given; the caller's row is not ours.
    XiDbRow fresh(new XiDbRowImp(newRow));
    fresh->CopyValuesFrom(newRow);
    const bool held =
        SendHookEvent(*this, [&](XiCvHookImp& hook) { return hook.RowChanged(buffer, stored, fresh); });
    // The three rows may differ in length; only columns that all of them have are merged.
    const int32_t count =
        std::min({buffer->GetColumnCount(), stored->GetColumnCount(), fresh->GetColumnCount()});
    for (int32_t c = 0; c < count; ++c) {
        XiValue edited = buffer->ColumnAt(c)->GetValue();
        XiValue before = stored->ColumnAt(c)->GetValue();
        const XiValue after = fresh->ColumnAt(c)->GetValue();
        // This comparison has to come before the stored value is overwritten, because it is what
        // tells an untouched column from an edited one.
        if (edited->Compare(before, kXiNullsFirst) == 0)
            edited.AssignValue(after);
        before.AssignValue(after);
    }
    return held;
}

// Records are matched by the old row, since their saved rows still hold the old key: when a key
// goes from 7 to 9, the record is found under 7 and then takes over 9.
void XiCvInterfaceImp::OnRowUpdated(const XiDbTableImp& table, const XiDbRowImp& oldRow,
                                    const XiDbRowImp& newRow) {
    XiHandle<XiControlImp> keep(this); // the controls' answers may close the window
    // Rows are matched on the first index, or the primary key of a table
    // without indexes.
    XiDbIndex index;
    XiDbKey key;
    if (table.GetIndexCount() > 0)
        table.GetIndex(index, 0);
    else
        table.GetPrimaryKey(key);
    // Without an index or a primary key no record can be matched, so the change is ignored.
    if (index.IsEmpty() && key.IsEmpty())
        return;
    // Each comparison gets a field iterator of its own, starting at the first key part.
    const auto parts = [&] { return index.IsSet() ? index->GetFieldIterator() : key->GetFieldIterator(); };
    bool held = false;
    ForEachRecordOf(table, [&](const XiDbAccessRowImp& record) {
        if (record.GetSavedRow()->CompareByKeyParts(parts(), oldRow) == 0 && FollowRow(record, newRow))
            held = true;
    });
    // One message covers the whole update, however many records had a control answer true.
    if (held)
        NoteMessage(kXiMsgShownRowChanged);
}

// The context decides first: if it answers true, the window stays open and no message appears.
// Otherwise the user is told and the window closes, which is why the interface holds itself.
void XiCvInterfaceImp::OnRowDeleted(const XiDbTableImp& table, const XiDbRowImp& row) {
    XiHandle<XiControlImp> keep(this);
    assert(context_.IsSet()); // the client that calls here is forgotten before the context goes
    if (context_->OnRecordChanged(table, row))
        return;
    NoteMessage(kXiMsgShownRowDeleted);
    CloseWindow();
}

namespace {

// A stored row that lacks a primary-key value was never stored.
bool HasWholeKey(const XiDbRowImp& row, const XiDbKeyImp& key) {
    // A missing column, an empty value and a null all count as a lacking key part.
    for (int32_t i = 0; i < key.GetPartCount(); ++i) {
        const XiDbColumnImp* column = row.ColumnAtOrNull(key.PartAt(i)->GetFieldPosition());
        if (!column || column->GetValue().IsEmpty() || column->GetValue()->IsNull())
            return false;
    }
    // A key without parts identifies no row, so it does not count as whole.
    return key.GetPartCount() > 0;
}

} // namespace

// After a reread there is no old and new row to compare, so each shown record is looked up again
// by its saved row. A row that is found is followed as after an update; one that is not may close
// the window.
void XiCvInterfaceImp::OnTableReread(XiDbTableImp& table) {
    XiHandle<XiControlImp> keep(this);
    XiDbIndex index;
    if (table.GetIndexCount() > 0)
        table.GetIndex(index, 0);
    XiDbKey key;
    table.GetPrimaryKey(key);
    bool held = false;
    bool mustClose = false;
    // The walk only sets flags; message and closing wait until all records have been visited.
    ForEachRecordOf(table, [&](const XiDbAccessRowImp& record) {
        const XiDbRow stored = record.GetSavedRow();
        XiDbRow fresh(new XiDbRowImp(table));
        if (index.IsSet() && table.FindRecord(index, *stored, *fresh, XiHandleBase())) {
            if (FollowRow(record, *fresh))
                held = true;
            return;
        }
        // The context is asked only about rows with a complete primary key, so a new record not
        // yet stored does not close the window by being absent.
        if (key.IsSet() && HasWholeKey(*stored, *key) && !context_->OnRecordChanged(table, *stored))
            mustClose = true;
    });
    // A lost row outranks a changed one, so at most one message appears. A detached interface is
    // not closed, but can still report the changed row.
    if (mustClose && !IsDetached()) {
        NoteMessage(kXiMsgShownRowDeleted);
        CloseWindow();
    } else if (held) {
        NoteMessage(kXiMsgShownRowChanged);
    }
}

void XiCvInterfaceImp::NoteMessage(XiStringId id) {
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    XiString message;
    LookupString(message, id);
    // The text goes in as an argument, not as the format, so a percent sign in it stays plain
    // text.
    application->Note("%s", message.c_str());
}

void XiCvInterfaceImp::CloseWindow() {
    XiHandle<XiWindowImp> window;
    GetWindow(window);
    if (window.IsSet())
        window->Close(false);
}
