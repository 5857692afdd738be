/*
 * Builds the access rows of a row group from a composite definition. The entry function walks the
 * composite and ReadProperty sends each property to its reader by keyword; all of them share one
 * Pending, which carries name, alias, table and current row from one property to the next. The
 * order in the definition therefore matters: a table must come before the condition that uses it,
 * and key pairs, fields and dependent rows apply to the current row. Dependent definitions recurse
 * into the same group with that row as parent and a Pending of their own. Errors go to the reader,
 * and reading continues.
 */
#include "db/views/row_group_reader.h"

#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/views/expression_row.h"
#include "db/views/foreign_key_row.h"
#include "db/views/search_row.h"
#include "db/views/set_access_row.h"

namespace {

enum : int32_t {
    kXiKwRowSet = 2064,
    kXiKwRowSearch = 2200,
    kXiMsgToManyIncomplete = 2087, // no argument
    kXiMsgToManyKeyMissing = 2088, // foreign-key name, table name
    kXiMsgNoRowDefined = 2140,     // no argument
};

// The arguments go to LookupString in the order noted beside the message ids, so for 2088 the key
// name comes before the table name.
template <class... A> void Report(XiResourceImp& reader, int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    reader.ReportError(text);
}

// What the reader holds while it walks one composite.
struct Pending {
    XiDbRowGroupImp& group;
    // May be null; readers that need a parent then return without making a row.
    XiDbAccessRowImp* parent;
    const XiResScope& context;
    XiString name;
    XiString alias;
    // Set by ReadTable and used by a later ReadCondition.
    XiDbTable table;
    // The row last passed to MakeCurrent; key pairs, fields, dependents and late names go to it.
    XiDbAccessRow current;
    XiDbField keyField; // of the last 2204, kept for later pairs
};

XiDbTable FindTable(const Pending& at, const XiString& name) {
    XiDbTable table;
    // Null when the parent or its table is absent. ReadToMany can get here that way, because it
    // looks its table up before it checks the parent.
    XiDbDatabaseImp* database =
        at.parent && at.parent->GetTable() ? at.parent->GetTable()->GetDatabase() : nullptr;
    XiDbContextImp::FindTableInDatabaseFor(table, at.context.Get(), name, database);
    return table;
}

// An alias read before the row is applied here, and one read after it by ReadProperty, so either
// order works. The alias stays in the Pending and also goes to later rows of the same composite.
void MakeCurrent(Pending& at, const XiDbAccessRow& row) {
    at.current = row;
    if (!at.alias.IsEmpty())
        row->SetAlias(at.alias);
    (void)at.group.AddAccessRow(row, XiError());
}

void ReadToOne(Pending& at, XiResourceImp& reader) {
    XiString name = reader.GetName();
    if (!at.parent || !at.parent->GetTable())
        return;
    XiDbForeignKey key;
    // The key is looked up in the parent's own table, the side that refers to another; ReadToMany
    // looks in the other table, whose key refers back.
    at.parent->GetTable()->FindForeignKey(key, name);
    if (key.IsEmpty()) {
        reader.ReportBadValue();
        return;
    }
    MakeCurrent(at, XiDbAccessRow(new XiDbForeignKeyAccessRowImp(at.name, *at.parent, key)));
}

// A row following the parent through its table's set of that name: over the
// set's other table when the set starts at the parent's table.
void ReadSetRow(Pending& at, XiResourceImp& reader) {
    XiString name = reader.GetName();
    if (!at.parent || !at.parent->GetTable())
        return;
    XiDbTableImp* parentTable = at.parent->GetTable();
    XiHandle<XiDbSetImp> set;
    parentTable->FindSet(set, name);
    if (set.IsEmpty()) {
        reader.ReportBadValue();
        return;
    }
    XiDbTableImp* table = set->GetOwnerTable() == parentTable ? set->GetMemberTable() : set->GetOwnerTable();
    // The row takes its table by reference, so a side without a table has to end here.
    if (!table) {
        reader.ReportBadValue();
        return;
    }
    MakeCurrent(at, XiDbAccessRow(new XiDbSetAccessRowImp(at.name, at.parent, set, *table)));
}

// Collects the table and the key name first, in whichever order they come, and looks the key up
// after the loop, because it can be found only through the table.
void ReadToMany(Pending& at, XiResourceImp& reader) {
    XiDbTable table;
    XiString keyName;
    if (reader.ExpectComposite())
        while (reader.NextInOrder()) {
            if (reader.GetKeywordId() == kXiKwRowTable) {
                table = FindTable(at, reader.GetName());
                if (table.IsEmpty())
                    reader.ReportBadValue();
            } else if (reader.GetKeywordId() == kXiKwRowForeignKey) {
                keyName = reader.GetName();
            } else {
                reader.ReportUnknownProperty();
            }
        }
    // Tested after the loop, so the nested composite is walked to its end even when no row can be
    // made.
    if (!at.parent)
        return;
    if (table.IsEmpty() || keyName.IsEmpty()) {
        Report(reader, kXiMsgToManyIncomplete);
        return;
    }
    XiDbForeignKey key;
    table->FindForeignKey(key, keyName);
    if (key.IsEmpty()) {
        Report(reader, kXiMsgToManyKeyMissing, keyName, table->GetName());
        return;
    }
    MakeCurrent(at, XiDbAccessRow(new XiDbForeignKeyAccessRowImp(at.name, *at.parent, key)));
}

void ReadTable(Pending& at, XiResourceImp& reader) {
    XiString name = reader.GetName();
    if (!at.parent)
        return;
    // A failed lookup also empties the table remembered before, so a condition that follows
    // reports the missing table and does not bind to the earlier one.
    at.table = FindTable(at, name);
    if (at.table.IsEmpty()) {
        reader.ReportBadValue();
        return;
    }
    // The table's name is only a default: a name read earlier is kept, and one read later replaces
    // it through ReadProperty.
    if (at.name.IsEmpty())
        at.name = at.table->GetName();
}

void ReadCondition(Pending& at, XiResourceImp& reader) {
    if (!at.parent)
        return;
    if (at.table.IsEmpty()) {
        Report(reader, kXiMsgNoReferencedTable);
        return;
    }
    // The typed handle is kept because SetCondition is called on the expression row itself, while
    // the Pending holds the general kind. The row joins the group before its condition is read, so
    // the condition can name the row's own columns.
    XiHandle<XiDbExpressionAccessRowImp> row(new XiDbExpressionAccessRowImp(at.name, *at.table, at.parent));
    MakeCurrent(at, XiDbAccessRow(row.Get()));
    // Names of the condition resolve in the group first, then where the
    // definition is read.
    at.group.GetContext()->SetParent(at.context);
    // A receiver of its own catches the error of SetCondition, whose message is then passed to the
    // reader; code 0 means there was none.
    auto receiver = XiMake<XiErrorImp>();
    row->SetCondition(reader.GetValue(), XiResScope(at.group.GetContext().Get()), XiError(receiver.Get()));
    if (receiver->GetCode() != 0)
        reader.ReportError(receiver->GetMessage());
}

void ReadKeyPairs(Pending& at, XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwRowKeyField: {
            XiString name = reader.GetName();
            if (at.current.IsEmpty() || !at.current->GetTable())
                break;
            at.current->GetTable()->FindField(at.keyField, name);
            if (at.keyField.IsEmpty())
                reader.ReportBadValue();
            break;
        }
        case kXiKwRowCondition:
            // The field is remembered, not used up: a further condition without a new field pairs
            // with the same one, even in a later key-pair composite. A condition with no field
            // before it is passed over.
            if (at.current.IsSet() && at.keyField.IsSet())
                at.current->AddKeyPair(at.keyField, reader);
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
}

void ReadField(Pending& at, XiResourceImp& reader) {
    XiString name = reader.GetName();
    // Without a current row that has a table there is nothing to look the field up in, so it is
    // skipped without a report.
    if (at.current.IsEmpty() || !at.current->GetTable())
        return;
    XiDbField field;
    at.current->GetTable()->FindField(field, name);
    if (field.IsEmpty())
        reader.ReportBadValue();
    else
        at.current->AddField(field);
}

void ReadSearch(Pending& at, XiResourceImp& reader) {
    auto receiver = XiMake<XiErrorImp>();
    // The constructor reads the whole nested composite and reports its errors itself; the receiver
    // is only for errors of adding the row to the group. The row does not become current, so
    // fields that follow still go to the row made before.
    XiDbAccessRow row(new XiDbSearchAccessRowImp(at.parent, reader, at.context.Get()));
    if (!at.group.AddAccessRow(row, XiError(receiver.Get())) || receiver->GetCode() != 0)
        reader.ReportError(receiver->GetMessage());
}

void ReadProperty(Pending& at, XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwRowName:
        // Stored for rows still to come and also set on the current row, so the name may stand
        // before or after the property that makes the row.
        at.name = reader.GetName();
        if (at.current.IsSet())
            at.current->SetName(at.name);
        return;
    case kXiKwRowAlias:
        at.alias = reader.GetName();
        if (at.current.IsSet())
            at.current->SetAlias(at.alias);
        return;
    case kXiKwRowForeignKey:
        return ReadToOne(at, reader);
    case kXiKwRowToMany:
        return ReadToMany(at, reader);
    case kXiKwRowTable:
        return ReadTable(at, reader);
    case kXiKwRowCondition:
        return ReadCondition(at, reader);
    case kXiKwRowKeyPair:
        return ReadKeyPairs(at, reader);
    case kXiKwRowField:
        return ReadField(at, reader);
    case kXiKwRowDependent:
        // The nested call starts with an empty name, alias and table; nothing of these passes down
        // or comes back.
        XiDbReadRowGroupDefinition(at.group, reader, at.current.Get(), at.context);
        return;
    case kXiKwRowSearch:
        return ReadSearch(at, reader);
    case kXiKwRowSet:
        return ReadSetRow(at, reader);
    // Other keywords are passed over silently here, whereas the nested composites of to-many rows
    // and key pairs report them.
    default:
        return;
    }
}

} // namespace

void XiDbReadRowGroupDefinition(XiDbRowGroupImp& group, XiResourceImp& reader, XiDbAccessRowImp* parent,
                                const XiResScope& context) {
    XiDbRowGroup hold(&group); // the group outlives handles taken while it reads
    // The values follow the member order of Pending, so a member added there needs its place here
    // too.
    Pending at{group, parent, context, XiString(), XiString(), XiDbTable(), XiDbAccessRow(), XiDbField()};
    if (reader.ExpectComposite())
        while (reader.NextInOrder())
            ReadProperty(at, reader);
    // Judged for this composite alone: a nested definition that makes no row gives its own report.
    if (at.current.IsEmpty())
        Report(reader, kXiMsgNoRowDefined);
}
