// The member list and its source list: records picked out of a source
// table into a selection table, each shown on one side only.
#include "runtime/lists/member_list.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "db/core/table.h"
#include "runtime/app/context.h"
#include "runtime/app/reader_steps.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/buttons.h"
#include "runtime/windows/interface.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"

namespace {

// The display-name field of a column table: a source table that has it is
// shown by name.
constexpr XiStringId kDisplayNameField = 3024;

XiString Text(XiStringId id) {
    XiString out;
    LookupString(out, id);
    return out;
}

// Column by column, nulls equal, over the columns both rows have.
bool SameValues(const XiDbRowImp& a, const XiDbRowImp& b, int32_t count) {
    // The count must not exceed the columns of either row, which callers get from CommonColumns. A
    // count of 0 compares nothing and answers true.
    for (int32_t i = 0; i < count; ++i)
        if (a.ColumnAt(i)->GetValue()->Compare(b.ColumnAt(i)->GetValue(), kXiNullsFirst) != 0)
            return false;
    return true;
}

// A selection row can carry the order field behind the columns copied from the source. With 4
// source columns and 5 selection columns this gives 4, so the order number takes no part in
// copying or comparing.
int32_t CommonColumns(const XiDbRowImp& a, const XiDbRowImp& b) {
    return std::min(a.GetColumnCount(), b.GetColumnCount());
}

// Every record of the view, first to last, until visit answers false.
template <class Visit> void ForEachRecord(XiDbViewImp& view, Visit&& visit) {
    XiDbRowGroup record;
    for (bool more = view.First(record); more && record.IsSet();) {
        if (!visit(record))
            return;
        // The next record is read into a fresh group, so the one Next starts from is not
        // overwritten while it is still being read.
        XiDbRowGroup next;
        more = view.Next(record, next);
        record = next;
    }
}

// A transaction of the database when it has one; false when none began.
bool Begin(XiDbDatabaseImp* database) {
    // False covers both a missing database and a transaction that did not start. Callers use the
    // answer to decide whether they have a transaction to end.
    return database && database->BeginTransaction(false);
}

} // namespace

// --- The source list ------------------------------------------------------------------

XiCvSourceListImp::XiCvSourceListImp(XiResourceImp& node, XiCvInterfaceImp* interface,
                                     const XiHandle<XiDbTableImp>& source) {
    IncRef(); // handles made while reading must not end the list
    if (source.IsSet()) {
        // The view is set before the node's properties are read, so they meet a list that already
        // stands on its table. Without a source no view is made here.
        XiDbView view = XiMake<XiDbViewImp>(*source);
        if (interface)
            view->Bind(XiResScope(interface->GetContext().Get()));
        SetView(view, node.GetErrors());
    }
    const XiHandle<XiResInterfaceImp> owner(interface);
    if (node.ExpectComposite())
        while (node.NextInOrder())
            if (!ReadProperty(node, XiHandleBase(), owner))
                node.ReportUnknownProperty();
    CreateSelectionTable(interface, node.GetErrors());
    // Sorting by name comes after the properties, so it replaces a sort order they may have set on
    // the view. A source without the name field keeps the order the view has by then.
    if (GetView().IsSet() && source.IsSet()) {
        const XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*source);
        if (const XiDbColumn byName = group->FindColumn(Text(kDisplayNameField), false); byName.IsSet()) {
            auto order = XiMake<XiDbSortOrderImp>();
            (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(group->PositionOfColumn(byName), false));
            GetView()->SetSortOrder(order);
        }
    }
    DecRef();
}

// The row is first recast as a row of the selection table, then looked for there. Without a
// selection view or its table nothing counts as selected. Navigation asks this for each record it
// passes, so its cost is paid once per record walked.
bool XiCvSourceListImp::IsSelected(const XiDbRowImp& row) const {
    XiDbTableImp* table = selectionView_.IsSet() ? selectionView_->GetTable() : nullptr;
    if (!table)
        return false;
    // The key has the selection table's shape, because the table is searched with rows of its own
    // kind. With 3 source fields plus an order field, fields 0 to 2 are filled and field 3 stays
    // as the new row made it.
    auto key = XiMake<XiDbRowImp>(*table);
    const int32_t count = CommonColumns(*key, row);
    for (int32_t i = 0; i < count; ++i)
        (void)key->ColumnAt(i)->GetValue()->AssignFrom(row.ColumnAt(i)->GetValue());
    if (table->GetIndexCount() > 0) {
        XiDbIndex index;
        table->GetIndex(index, 0);
        auto found = XiMake<XiDbRowImp>(*table);
        return table->FindRecord(index, *key, *found, XiHandleBase());
    }
    // Without an index a record is the same when every field is.
    bool held = false;
    // The walk uses a view of its own, separate from the one the selection list shows. It ends at
    // the first match, since the visitor answers false as soon as held is true.
    XiDbView all = XiMake<XiDbViewImp>(*table);
    ForEachRecord(*all, [&](const XiDbRowGroup& record) {
        held = SameValues(*record->GetFirstRow(), *key, count);
        return !held;
    });
    return held;
}

// With records A, B, C, D in the view and B and C selected, NextRecord from A reads B into r, and
// this moves on over C and stops at D. When the view ends first the answer is false and r still
// holds a selected record, so r counts only when the answer is true.
bool XiCvSourceListImp::Skip(XiDbRowGroup& r, bool forward) {
    if (GetView().IsEmpty() || selectionView_.IsEmpty())
        return false;
    while (r.IsSet() && IsSelected(*r->GetFirstRow())) {
        XiDbRowGroup next;
        if (!(forward ? GetView()->Next(r, next) : GetView()->Prev(r, next)) || next.IsEmpty())
            return false;
        r = next;
    }
    return r.IsSet();
}

// The view's own first record may be a selected one, so it is only a starting point for Skip. The
// three methods below follow the same pattern: read one record from the view, then skip on in the
// same direction.
bool XiCvSourceListImp::FirstRecord(XiDbRowGroup& out) {
    return GetView().IsSet() && selectionView_.IsSet() && GetView()->First(out) && Skip(out, true);
}

bool XiCvSourceListImp::LastRecord(XiDbRowGroup& out) {
    return GetView().IsSet() && selectionView_.IsSet() && GetView()->Last(out) && Skip(out, false);
}

bool XiCvSourceListImp::NextRecord(const XiDbRowGroup& record, XiDbRowGroup& out) {
    // The two groups must be different objects, since out is written while record is the place to
    // move on from. The callers here pass a fresh group for that reason.
    return GetView().IsSet() && selectionView_.IsSet() && GetView()->Next(record, out) && Skip(out, true);
}

bool XiCvSourceListImp::PrevRecord(const XiDbRowGroup& record, XiDbRowGroup& out) {
    return GetView().IsSet() && selectionView_.IsSet() && GetView()->Prev(record, out) && Skip(out, false);
}

// Positions start at 0, and the record is reached by walking from the first one: index 2 takes
// FirstRecord and two NextRecord steps. Past the end the answer is false and out keeps the last
// shown record.
bool XiCvSourceListImp::RecordAt(int32_t index, XiDbRowGroup& out) {
    if (!FirstRecord(out))
        return false;
    for (int32_t i = 0; i < index; ++i) {
        XiDbRowGroup next;
        if (!NextRecord(out, next))
            return false;
        out = next;
    }
    return true;
}

int32_t XiCvSourceListImp::GetRecordCount() {
    // Counted by walking: the selection may hold records the view does not
    // show, so the difference of the two counts would be wrong.
    int32_t count = 0;
    XiDbRowGroup record;
    // The count goes up after the body, once for each record that was found. With a single shown
    // record the body runs once, NextRecord answers false, and the count ends at 1.
    for (bool more = FirstRecord(record); more; ++count) {
        XiDbRowGroup next;
        more = NextRecord(record, next);
        record = next;
    }
    return count;
}

// A result of 0 stands for the first shown record as well as for a record that is not shown, so a
// caller that must tell them apart needs another test.
int32_t XiCvSourceListImp::IndexOfRecord(const XiDbRowGroup& target) {
    if (target.IsEmpty() || target->GetAccessRowCount() == 0 || target->GetFirstRow().IsEmpty())
        return 0;
    const XiDbRowImp& wanted = *target->GetFirstRow();
    int32_t index = 0;
    XiDbRowGroup record;
    for (bool more = FirstRecord(record); more; ++index) {
        const XiDbRowImp& row = *record->GetFirstRow();
        // Records are matched by value, not by identity, so a group read through another view is
        // found too. Of several equal records the first one's place is returned.
        if (SameValues(row, wanted, CommonColumns(row, wanted)))
            return index;
        XiDbRowGroup next;
        more = NextRecord(record, next);
        record = next;
    }
    return 0;
}

// --- The member list ------------------------------------------------------------------

XiCvMemberListImp::XiCvMemberListImp() : XiRectangleImp(0, XiRect{}) {}

XiCvMemberListImp::XiCvMemberListImp(XiResourceImp& node, XiCvInterfaceImp* interface)
    : XiRectangleImp(0, XiRect{}) {
    IncRef(); // handles made while reading must not end the list
    // Properties take effect in the order the node yields them. The source table must come before
    // both lists, as each list is built over the table held at that moment. The two lists may come
    // in either order, because whichever is read second joins them.
    if (node.ExpectComposite())
        while (node.NextInOrder())
            if (!ReadProperty(node, interface))
                node.ReportUnknownProperty();
    DecRef();
}

XiCvMemberListImp::~XiCvMemberListImp() = default;

XiHandle<XiImp>& XiCvMemberListImp::Create(XiHandle<XiImp>& out, XiResourceImp& node,
                                           const XiHandleBase& argument,
                                           const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvMemberListImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

// This only stores the handles: no copy is made and no order field is added. An order field read
// afterwards is still added to the selection table given here.
void XiCvMemberListImp::SetTables(const XiHandle<XiDbTableImp>& source,
                                  const XiHandle<XiDbTableImp>& selection) {
    sourceTable_ = source;
    selectionTable_ = selection;
}

// True means that the keyword was recognised, not that its value was good. A source table that
// cannot be found is reported as an invalid value and still gives true, so it is not reported a
// second time as an unknown property.
bool XiCvMemberListImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwMemberSourceTable:
        ReadSourceTable(node, interface);
        return true;
    case kXiKwMemberSourceList:
        ReadSourceList(node, interface);
        return true;
    case kXiKwMemberSelectionList:
        ReadSelectionList(node, interface);
        return true;
    case kXiKwMemberAddButton:
        ReadButton(node, interface, addButton_);
        return true;
    case kXiKwMemberRemoveButton:
        ReadButton(node, interface, removeButton_);
        return true;
    case kXiKwMemberOrderField:
        orderField_ = node.GetName();
        AddOrderField();
        return true;
    default:
        // The frame's own properties: id, place, size.
        return ReadControlProperty(node, Self());
    }
}

void XiCvMemberListImp::ReadSourceTable(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiHandle<XiDbTableImp> table;
    FindTableOf(table, interface ? interface->GetContext().Get() : nullptr, node.GetName(),
                GlobalLookupScopeRef().Get());
    // An unknown table name leaves both table handles as they were, so the parts read later work
    // with whatever was set before.
    if (table.IsEmpty()) {
        node.ReportInvalidValue();
        return;
    }
    sourceTable_ = table;
    auto copy = XiMake<XiDbMemoryTableImp>(*table);
    XiHandle<XiDbTableImp> adopted(copy);
    if (interface)
        interface->AdoptTable(adopted, XiHandle<XiDbTableImp>(copy));
    // The table found in the handle after AdoptTable is the one used from here on. The copy itself
    // serves when there is no window or the handle has come back empty.
    selectionTable_ = adopted.IsSet() ? adopted : XiHandle<XiDbTableImp>(copy);
    AddOrderField();
}

// Called both when the source table and when the order field is read, so the two may come in
// either order: the first call returns because the other half is missing, the second adds the
// field. Sorting and numbering take the table's last column as the order field, so nothing may be
// added behind it.
void XiCvMemberListImp::AddOrderField() {
    if (orderField_.IsEmpty() || selectionTable_.IsEmpty())
        return;
    // A field of that name that already exists is left alone, which makes repeated calls harmless.
    if (selectionTable_->FindFieldIndex(orderField_) >= 0)
        return;
    (void)selectionTable_->AddField(XiMake<XiDbFieldImp>(orderField_, XiMake<XiDbDomainImp>(kXiTypeShortInt)),
                                    true);
}

void XiCvMemberListImp::ReadSourceList(XiResourceImp& node, XiCvInterfaceImp* interface) {
    auto list = XiMake<XiCvSourceListImp>(node, interface, sourceTable_);
    sourceList_ = list;
    // sourceLink_ is tied to the list's key values here. FindCurrentSourceRecord later reads the
    // link to learn which record is current.
    list->KeyValues().MakeFromKey(sourceLink_);
    if (interface)
        interface->AddChild(XiHandle<XiControlImp>(list));
    // This serves the case where the selection list was read first. In the other order
    // ReadSelectionList hands over the view, and until one of them has done so the source list
    // shows nothing.
    if (selectionList_.IsSet())
        list->SetSelectionView(selectionList_->GetView());
}

void XiCvMemberListImp::ReadSelectionList(XiResourceImp& node, XiCvInterfaceImp* interface) {
    // Without a selection table there is nothing to show: the part's
    // properties are passed over, not taken as the member list's own.
    if (selectionTable_.IsEmpty()) {
        XiCvPassOver(node);
        return;
    }
    auto list = XiMake<XiCvListImp>();
    list->IncRef();
    XiDbView view = XiMake<XiDbViewImp>(*selectionTable_);
    if (interface)
        view->Bind(XiResScope(interface->GetContext().Get()));
    list->SetView(view, node.GetErrors());
    const XiHandle<XiResInterfaceImp> owner(interface);
    if (node.ExpectComposite())
        while (node.NextInOrder())
            if (!list->ReadProperty(node, XiHandleBase(), owner))
                node.ReportUnknownProperty();
    list->CreateSelectionTable(interface, node.GetErrors());
    list->DecRef();
    selectionList_ = list;
    list->KeyValues().MakeFromKey(selectionLink_);
    if (interface)
        interface->AddChild(XiHandle<XiControlImp>(list));
    if (sourceList_.IsSet())
        sourceList_->SetSelectionView(view);
    // The order field must be known by now, as this is the place where the view gets its sorting
    // by it. With 4 source fields and the order field the table has 5, so the position sorted by
    // is 4. AddSelected relies on this order to find the highest number at the end.
    if (!orderField_.IsEmpty()) {
        auto order = XiMake<XiDbSortOrderImp>();
        (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(
            XiMake<XiDbArrayPositionImp>(0, selectionTable_->GetFieldCount() - 1), false));
        view->SetSortOrder(order);
    }
}

void XiCvMemberListImp::ReadButton(XiResourceImp& node, XiCvInterfaceImp* interface,
                                   XiHandle<XiCvButtonImp>& out) {
    out = XiMake<XiCvButtonImp>(node, interface);
    // The button hands its presses on to the member list.
    out->SetOwner(Self());
    if (interface)
        interface->AddChild(XiHandle<XiControlImp>(out));
}

// Walks the shown records until one agrees with the current key values. The source table and
// source list must both be set, which AddSelected checks before calling.
XiDbRowGroup XiCvMemberListImp::FindCurrentSourceRecord() {
    XiDbKey key;
    sourceTable_->GetPrimaryKey(key);
    // The pointer leads into key, so key has to outlive the loop below.
    const XiHandleArray* parts = key.IsSet() ? &key->GetParts() : nullptr;
    // Without a primary key the current record is matched on every field.
    const XiDbRowGroup& current = sourceList_->CurrentRow().Group();
    XiDbRowGroup found;
    XiDbRowGroup record;
    for (bool more = sourceList_->FirstRecord(record); more && record.IsSet();) {
        const XiDbRowImp& row = *record->GetFirstRow();
        bool same = false;
        if (parts && sourceLink_.IsSet()) {
            // A link whose column count differs from the key's matches no record. The test for
            // more than 0 parts matters too: without it an empty key would match the first record.
            same = sourceLink_->GetColumnCount() == parts->GetCount() && parts->GetCount() > 0;
            for (int32_t i = 0; same && i < parts->GetCount(); ++i) {
                // Link columns follow the order of the key parts, not of the table's fields. For a
                // key over fields 2 and 0, link column 0 is compared with row column 2 and link
                // column 1 with row column 0.
                const int32_t at = parts->AtAs<XiDbIndexFieldImp>(i)->GetFieldPosition();
                same = at >= 0 && at < row.GetColumnCount() &&
                       row.ColumnAt(at)->GetValue()->Compare(sourceLink_->ColumnAt(i)->GetValue(),
                                                             kXiNullsFirst) == 0;
            }
        } else if (!parts && current.IsSet() && current->GetAccessRowCount() > 0 &&
                   current->GetFirstRow().IsSet()) {
            const XiDbRowImp& wanted = *current->GetFirstRow();
            same = SameValues(row, wanted, CommonColumns(row, wanted));
        }
        if (same)
            return record;
        XiDbRowGroup next;
        more = sourceList_->NextRecord(record, next);
        record = next;
    }
    return found;
}

void XiCvMemberListImp::AddSelected() {
    if (selectionTable_.IsEmpty() || sourceTable_.IsEmpty() || sourceList_.IsEmpty() ||
        selectionList_.IsEmpty())
        return;
    // A handle on the member list itself, held until the method returns, so that it stays alive
    // while tables and lists change.
    const XiHandle<XiControlImp> keep(Self());
    const XiDbRowGroup record = FindCurrentSourceRecord();
    if (record.IsEmpty())
        return;
    auto row = XiMake<XiDbRowImp>(*selectionTable_);
    const XiDbRowImp& source = *record->GetFirstRow();
    const int32_t count = CommonColumns(*row, source);
    for (int32_t i = 0; i < count; ++i)
        (void)row->ColumnAt(i)->GetValue()->AssignFrom(source.ColumnAt(i)->GetValue());
    if (!orderField_.IsEmpty()) {
        // The new number is one more than that of the last record in the selection view, and 1
        // when the view is empty or that number is null. After 1, 2, 3 with 2 removed the next is
        // 4; with 3 removed instead it is 3 again.
        int32_t next = 1;
        XiDbRowGroup last;
        if (selectionList_->GetView()->Last(last) && last.IsSet()) {
            const XiDbRow& lastRow = last->GetFirstRow();
            const XiValue order = lastRow->ColumnAt(lastRow->GetColumnCount() - 1)->GetValue();
            next = order->IsNull() ? 1 : order.AsLongInt() + 1;
        }
        (void)row->ColumnAt(row->GetColumnCount() - 1)->GetValue()->AssignFrom(XiValue(next));
    }
    XiDbDatabaseImp* database = selectionTable_->GetDatabase();
    const bool begun = Begin(database);
    const bool inserted = selectionTable_->InsertRecord(*row, false);
    // The transaction is ended whether or not the insert worked, but only if it was begun here.
    if (begun)
        (void)database->EndTransaction(true);
    if (!inserted)
        return;
    // The selection table now holds the record, so the source list's navigation already skips it
    // and just its displayed row has to go. If no row is found for it, the list is read anew.
    const int32_t shown = sourceList_->FindRow(record);
    if (shown >= 0)
        sourceList_->RowChanges().RemoveRowAt(shown);
    else
        sourceList_->Reload();
    selectionList_->Reload();
}

void XiCvMemberListImp::RemoveSelected() {
    if (sourceTable_.IsEmpty() || selectionTable_.IsEmpty() || selectionList_.IsEmpty() ||
        selectionLink_.IsEmpty())
        return;
    const XiHandle<XiControlImp> keep(Self());
    XiDbKey key;
    selectionTable_->GetPrimaryKey(key);
    // The record is found through the table's first index from its key values, so without a
    // primary key or an index nothing is removed.
    if (key.IsEmpty() || selectionTable_->GetIndexCount() == 0)
        return;
    // Only the key fields are filled, each from the link column of its key part. That is enough
    // for the lookup, which then delivers the whole record.
    auto selected = XiMake<XiDbRowImp>(*selectionTable_);
    const XiHandleArray& parts = key->GetParts();
    for (int32_t i = 0; i < parts.GetCount() && i < selectionLink_->GetColumnCount(); ++i) {
        const int32_t at = parts.AtAs<XiDbIndexFieldImp>(i)->GetFieldPosition();
        if (at >= 0 && at < selected->GetColumnCount())
            (void)selected->ColumnAt(at)->GetValue()->AssignFrom(selectionLink_->ColumnAt(i)->GetValue());
    }
    XiDbIndex index;
    selectionTable_->GetIndex(index, 0);
    auto record = XiMake<XiDbRowImp>(*selectionTable_);
    if (!selectionTable_->FindRecord(index, *selected, *record, XiHandleBase()))
        return;
    // The row for the source side is built before the delete, from the columns both tables share,
    // so the order number is dropped. The source table is not written to: its record was merely
    // skipped, and shows again once the selection table no longer holds it.
    auto back = XiMake<XiDbRowImp>(*sourceTable_);
    const int32_t count = CommonColumns(*back, *record);
    for (int32_t i = 0; i < count; ++i)
        (void)back->ColumnAt(i)->GetValue()->AssignFrom(record->ColumnAt(i)->GetValue());
    XiDbDatabaseImp* database = selectionTable_->GetDatabase();
    const bool begun = Begin(database);
    const bool deleted = selectionTable_->DeleteRecord(*record, XiHandleBase());
    if (begun)
        (void)database->EndTransaction(true);
    if (!deleted)
        return;
    // A negative answer means the row was not placed in the displayed rows, so the whole list is
    // read again. This comes after the delete, since until then the source list would still skip
    // the record.
    if (sourceList_.IsSet() && sourceList_->RowChanges().InsertRecordRow(*back) < 0)
        sourceList_->Reload();
    selectionList_->Reload();
}

void XiCvMemberListImp::Dispatch(const XiControlImp* control) {
    // Without this test a null control would equal the empty handle of a button that was not
    // defined, and would start a move.
    if (!control)
        return;
    if (control == addButton_.Get())
        AddSelected();
    else if (control == removeButton_.Get())
        RemoveSelected();
}

void XiCvMemberListImp::OnSelect(const XiHandle<XiControlImp>& control) {
    Dispatch(control.Get());
}

void XiCvMemberListImp::OnActivate(const XiHandle<XiControlImp>& control) {
    Dispatch(control.Get());
}

void XiCvMemberListImp::ApplyVisibility(bool shown) {
    // The parts are added as children of the window, not of this frame, so the state is passed to
    // each one here. A part that was not defined is null and is left out.
    for (XiControlImp* part :
         {static_cast<XiControlImp*>(addButton_.Get()), static_cast<XiControlImp*>(removeButton_.Get()),
          static_cast<XiControlImp*>(sourceList_.Get()), static_cast<XiControlImp*>(selectionList_.Get())})
        if (part)
            part->SetShown(shown);
}

void RegisterMemberList() {
    RegisterResMakeInfo(kXiTypeMemberList, &XiCvMemberListImp::Create);
}
