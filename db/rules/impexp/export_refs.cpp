/*
 * Each item here resolves names while its definition is read and uses the result later, when rows
 * are written. The constructors look up the set, view or record and report what is missing. Write
 * and Check then work on whatever row the enclosing record stands on at that moment, which they
 * fetch anew through GetRowGroup or GetView. Links and counts leave through WriteValue, while a
 * check only returns its verdict.
 */
#include "db/rules/impexp/export_refs.h"

#include <cstdio>

#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/key.h"
#include "db/core/range.h"

// A view definition of the name wins over a table of the same name. The table lookup runs only
// when no definition is found or when what is found is of another kind. A definition yields a
// sub-view of its own, and a table is wrapped in a new view.
XiHandle<XiDbViewImp> XiDbExportViewOf(const XiString& name, const XiResVariableContext& context,
                                       XiDbDatabaseImp* database) {
    XiHandle<XiDbViewImp> view;
    XiHandleBase definition;
    XiDbContextImp::FindViewDefinitionFor(definition, context.Get(), name);
    if (definition.IsSet() && definition.Get()->IsKindOf(XiDbViewImp::StaticTypeId())) {
        view = static_cast<XiDbViewImp*>(definition.Get())->CreateSubView(XiString(), XiString());
    } else {
        XiHandle<XiDbTableImp> table;
        XiDbContextImp::LookupTableFor(table, context.Get(), name, database);
        if (table.IsSet())
            view = XiMake<XiDbViewImp>(*table);
    }
    // The view is bound to the scope of the context before it is handed out, so callers get it
    // ready to use. When neither lookup succeeds there is nothing to bind and the handle goes back
    // empty, which callers have to test.
    if (view.IsSet())
        view->Bind(XiResScope(context));
    return view;
}

// --- Links ------------------------------------------------------------------------------

XiDbExportLinksImp::XiDbExportLinksImp(XiResourceImp& reader, XiDbImportExportImp* parent)
    : XiDbExportItemImp(parent) {
    // Holds a count on the half-built item while it reads, so that a handle taken on it and
    // dropped meanwhile is not the last one. The DecRef at the end of the constructor gives this
    // count back, so no return may be added between the two.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder()) {
            if (reader.GetKeywordId() != kXiKwExportLinksSet) {
                // The base class gets each keyword this item does not know, and only what it
                // refuses as well is reported.
                if (!ReadProperty(reader))
                    reader.ReportUnknownProperty();
                continue;
            }
            const XiString name = reader.GetName();
            XiDbDatabase database;
            GetDatabase(database);
            // Without a database the set stays empty and the name is reported just like one that
            // the database does not know.
            if (database.IsSet())
                database->FindSet(set_, name);
            if (set_.IsEmpty())
                XiDbReportAt(reader, kXiMsgUnknownSet, name);
        }
    }
    // Tested after the whole property is read, so it covers a missing set property as well as a
    // name that was not found. An unknown name as the only set therefore gives two messages, the
    // one above and this one.
    if (set_.IsEmpty())
        XiDbReportAt(reader, kXiMsgExportLinksNoSet);
    DecRef();
}

void XiDbExportLinksImp::Write(ExportWriter& writer, const XiDbProgressBar&, int32_t*, int32_t tabbed) {
    if (set_.IsEmpty() || !set_->GetMemberTable())
        return;
    // The linked records are those of the current owner row of the
    // enclosing record.
    XiDbRowGroup current;
    GetRowGroup(current);
    XiDbAccessRow owner;
    // The enclosing record can join several tables, so the row of the set's owner table is
    // searched for among its access rows. The loop does not stop at a match: with rows of tables
    // A, B, A and owner A, the third row is used.
    for (int32_t i = 0; current.IsSet() && i < current->GetAccessRowCount(); ++i)
        if (current->AccessRowAt(i)->GetTable() == set_->GetOwnerTable())
            owner = XiDbAccessRow(current->AccessRowAt(i));
    if (owner.IsEmpty())
        return;
    XiDbTableImp& members = *set_->GetMemberTable();
    // The key written is the first part of the members' first index. A member table without an
    // index, or an index without parts, has no such key and nothing is written.
    if (members.GetIndexCount() == 0)
        return;
    XiDbIndex index;
    members.GetIndex(index, 0);
    if (index->GetPartCount() == 0)
        return;
    // The index part names a field by its position in the row, and the same position picks the
    // column in the loop below.
    const int32_t position = index->PartAt(0)->GetFieldPosition();
    // The set's own range over the members: a set view would hand its
    // changes to the clients of both tables and restart the owner's walk.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(members);
    XiDbRange range;
    set_->CreateRelatedRange(range, *owner->GetRow(), XiDbSetImp::kOwnerSide, group);
    if (range.IsEmpty())
        return;
    // The range is opened on the same row group that the moves below fill. No filter expression is
    // given, so the set's link alone decides which members come.
    range->Open(XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        // A new text for each member, so that a null key is written as an empty value and does not
        // repeat the key before it.
        XiString text;
        const XiValue& value = group->GetFirstRow()->ColumnAt(position)->GetValue();
        if (!value->IsNull())
            value.AsString(text);
        WriteValue(writer, text, tabbed);
    }
}

// The signature is the one the registry expects from a maker. The context goes unused because the
// item asks its parents for what it needs.
XiDbExportItemImp* XiDbExportLinksImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                            const XiResVariableContext&) {
    return new XiDbExportLinksImp(reader, parent);
}

// --- Record count -------------------------------------------------------------------------

XiDbExportRecordCountImp::XiDbExportRecordCountImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                   const XiResVariableContext& context)
    : XiDbExportItemImp(parent) {
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder()) {
            switch (reader.GetKeywordId()) {
            case kXiKwExportCountView: {
                const XiString name = reader.GetName();
                // The context supplied by the parents is preferred, and the one passed in serves
                // only when they have none.
                XiResVariableContext scope;
                GetContext(scope);
                XiDbDatabase database;
                GetDatabase(database);
                view_ = XiDbExportViewOf(name, scope.IsSet() ? scope : context, database.Get());
                if (view_.IsEmpty())
                    XiDbReportAt(reader, kXiMsgUnknownTable, name);
                break;
            }
            case kXiKwExportCountRecord:
                // A true result means that record_ is filled already and may be used here. A
                // record defined further down fills it later, so record_ can still be empty after
                // the constructor.
                if (AddForwardRef(&record_, reader.GetName(), XiDbExportRecordImp::StaticTypeId())) {
                    XiHandle<XiDbViewImp> view;
                    record_->GetView(view);
                    if (view.IsSet())
                        view->SetUpdatesSuspended(false);
                }
                break;
            default:
                if (!ReadProperty(reader))
                    reader.ReportUnknownProperty();
            }
        }
    }
    DecRef();
}

void XiDbExportRecordCountImp::GetView(XiHandle<XiDbViewImp>& out) {
    if (view_.IsSet())
        out = view_;
    else
        XiDbExportItemImp::GetView(out);
}

void XiDbExportRecordCountImp::Write(ExportWriter& writer, const XiDbProgressBar&, int32_t*, int32_t tabbed) {
    int32_t count = 0;
    // The count is taken at write time, from the first source present: the named record, then the
    // own view, then the enclosing item. With none of them 0 is written, so the value keeps its
    // place in the line.
    if (record_.IsSet())
        count = record_->GetRecordCount();
    else if (view_.IsSet())
        count = view_->GetRecordCount();
    else if (GetParent() && GetParent()->IsKindOf(XiDbExportItemImp::StaticTypeId()))
        count = static_cast<XiDbExportItemImp*>(GetParent())->GetRecordCount();
    // The longest 32-bit number, -2147483648, takes 11 characters and a terminator, so 16 bytes
    // hold any count.
    char text[16];
    std::snprintf(text, sizeof text, "%li", static_cast<long>(count));
    WriteValue(writer, XiString(text), tabbed);
}

XiDbExportItemImp* XiDbExportRecordCountImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                  const XiResVariableContext& context) {
    return new XiDbExportRecordCountImp(reader, parent, context);
}

// --- Check ------------------------------------------------------------------------------

XiDbExportCheckImp::XiDbExportCheckImp(XiResourceImp& reader, XiDbImportExportImp* parent)
    : XiDbExportItemImp(parent), code_(reader.GetInteger()) {
    // The checker is only tested for here and not kept. Check asks for it again each time.
    XiHandleBase checker;
    GetChecker(checker);
    if (checker.IsEmpty())
        XiDbReportAt(reader, kXiMsgNoChecker);
}

// The code passed in is ignored, and the one read from the definition goes to the checker instead.
bool XiDbExportCheckImp::Check(int32_t) {
    XiHandleBase held;
    GetChecker(held);
    // A checker of another kind counts as none, and the row passes.
    if (held.IsEmpty() || !held.Get()->IsKindOf(XiDbExportCheckerImp::StaticTypeId()))
        return true;
    XiHandle<XiDbViewImp> view;
    GetView(view);
    XiDbRowGroup group;
    GetRowGroup(group);
    // Without a row group the checker receives a null row, and without a view a null table, so its
    // implementations must accept both.
    const XiDbRowImp* row = group.IsSet() ? group->GetFirstRow().Get() : nullptr;
    auto* checker = static_cast<XiDbExportCheckerImp*>(held.Get());
    // Only the value 2 fails the row; results such as 0, 1 or 3 all pass.
    return checker->CheckRecord(code_, view.IsSet() ? view->GetTable() : nullptr, row) !=
           XiDbExportCheckerImp::kFailed;
}
