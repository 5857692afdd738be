// The matrix list: its definition, its set-up by BindNames and Refresh,
// the columns it keeps in line with the column view, and its layout.
#include "runtime/lists/matrix_list.h"

#include <algorithm>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/key.h"
#include "runtime/app/context.h"
#include "runtime/app/reader_steps.h"
#include "runtime/controls/bound_control.h"
#include "runtime/lists/list_steps.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/res_registry.h"

namespace {

// Joins three sources into one grid: a view whose records become rows, a second view whose records
// become columns, and a cell table that holds the values where they meet. Reading the definition
// fills the views, the cell table and the template; BindNames then gives the expressions their
// contexts, and the first Refresh registers the database clients and creates the columns. Later
// refreshes and client calls compare the existing columns with the column view by primary key and
// add, move or remove what differs. The template, the column row group and the edit buffer are
// shared by all columns, so a record must be assigned to a group before an expression is evaluated
// on it.
template <typename... A> void ReportOn(XiResourceImp& node, int32_t id, const A&... args) {
    XiString message;
    LookupString(message, id, args...);
    node.ReportError(message);
}

XiHandle<XiResVariableContextImp> ContextOf(XiCvInterfaceImp* interface) {
    if (!interface || interface->GetContext().IsEmpty())
        return {};
    return XiHandle<XiResVariableContextImp>(interface->GetContext().Get());
}

// Gives null for a missing interface and for one of another kind, so the callers must cope with
// having no window context.
XiCvInterfaceImp* RuntimeInterfaceOf(const XiHandle<XiResInterfaceImp>& interface) {
    if (interface.IsEmpty() || !interface->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvInterfaceImp*>(interface.Get());
}

// Whether the two records agree on every part of the table's primary key.
bool SameKey(const XiDbTableImp* table, const XiDbRowImp& a, const XiDbRowImp& b) {
    // Without a primary key the records are compared as a whole, so a change in any compared field
    // then makes a different record.
    const XiDbKeyImp* key = table ? table->PrimaryKey() : nullptr;
    if (!key)
        return a.Compare(b) == 0;
    return a.CompareByKeyParts(key->GetFieldIterator(), b) == 0;
}

} // namespace

// --- Construction -----------------------------------------------------------------------

XiCvMatrixListImp::XiCvMatrixListImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    // The properties hand this list to its columns and children while no handle owns it yet. The
    // extra reference keeps a temporary handle from being the last one.
    IncRef();
    XiCvReadListProperties(*this, node, interface);
    CreateSelectionTable(interface, node.GetErrors());
    DecRef();
}

XiCvMatrixListImp::~XiCvMatrixListImp() {
    // The clients point back at this list without holding it.
    if (cellTable_.IsSet() && cellsClient_.IsSet())
        cellTable_->RemoveClient(cellsClient_.Get());
    if (columnView_.IsSet() && columnClient_.IsSet())
        columnView_->RemoveClient(columnClient_.Get());
}

XiHandle<XiImp>& XiCvMatrixListImp::Create(XiHandle<XiImp>& out, XiResourceImp& node,
                                           const XiHandleBase& argument,
                                           const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvMatrixListImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

// The order of the properties matters. The cells composite passes its column properties to the
// template, so the template must come first; without it they are reported as unknown. Keywords not
// listed here belong to the base list.
bool XiCvMatrixListImp::ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                                     const XiHandle<XiResInterfaceImp>& context) {
    XiCvInterfaceImp* interface = RuntimeInterfaceOf(context);
    switch (node.GetKeywordId()) {
    case kXiKwMatrixRowTitle:
        rowTitle_.Read(node);
        return true;
    case kXiKwMatrixRowColumn:
        rowColumn_ = XiHandle<XiCvMatrixRowColumnImp>(new XiCvMatrixRowColumnImp(node, this, interface));
        // The row-heading column becomes a child at once. The template below does not: it is never
        // shown and serves as the pattern from which AddMatrixColumn makes the real columns.
        AddChild(rowColumn_);
        return true;
    case kXiKwMatrixTemplate:
        template_ = XiHandle<XiCvMatrixColumnImp>(new XiCvMatrixColumnImp(node, this, interface));
        return true;
    case kXiKwMatrixCells:
        ReadCellsDefinition(node, interface);
        return true;
    case kXiKwMatrixSharedWidth:
        sharedWidth_ = node.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwMatrixFixedColumns:
        fixedColumns_ = node.GetInteger();
        return true;
    case kXiKwMatrixAfterWrite:
        MakeGroupAction(afterWrite_, node, ContextOf(interface));
        return true;
    case kXiKwMatrixBeforeEdit:
        MakeGroupAction(beforeEdit_, node, ContextOf(interface));
        return true;
    default:
        return XiCvListImp::ReadProperty(node, second, context);
    }
}

// Accepts either a full view or a mere table reference, from which a view on that table is made.
// The target is left untouched when neither can be read, so callers test the view and not the
// return value, which is true in each case.
bool XiCvMatrixListImp::ReadSourceView(XiResourceImp& node, XiCvInterfaceImp* interface, XiDbView& target) {
    XiCvContextImp* context = interface ? interface->GetContext().Get() : nullptr;
    if (node.GetKeywordId() == kXiKwListView) {
        XiDbDatabase database;
        GetDefaultDatabaseOf(database, context);
        XiDbView view = XiDbViewImp::Create(node, XiResScope(context), database.Get());
        // A view without row group shows nothing and cannot be read.
        if (view.IsSet() && view->GetRowGroup().IsSet())
            target = view;
        return true;
    }
    XiDbTable table;
    if (ReadCellTable(node, interface, table) && table.IsSet())
        target = XiMake<XiDbViewImp>(*table);
    return true;
}

void XiCvMatrixListImp::ReadCellsDefinition(XiResourceImp& node, XiCvInterfaceImp* interface) {
    if (!node.ExpectComposite())
        return;
    node.MakeErrorReference(cellsErrors_);
    XiResource inner = XiCvSubReader(node);
    while (inner->NextInOrder())
        ReadCellsProperty(*inner, interface);
    XiCvPassOver(node);
}

// Foreign keys, the index and the column's field are looked up in the cell table as they are read,
// so the table reference has to precede them in the definition.
void XiCvMatrixListImp::ReadCellsProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwCellsFilter:
        cellFilter_.Read(node);
        return;
    case kXiKwCellsColumn: {
        if (!node.ExpectComposite())
            return;
        XiResource inner = XiCvSubReader(node);
        // The properties describe how a cell shows its value, so they are stored in the template
        // and reach the real columns when those are copied from it.
        while (inner->NextInOrder())
            if (!template_.IsSet() || !template_->ReadCellColumnProperty(*inner, this, interface))
                inner->ReportUnknownProperty();
        XiCvPassOver(node);
        return;
    }
    case kXiKwCellsRowKey:
        rowForeignKey_ = FindCellForeignKey(node);
        return;
    case kXiKwCellsColumnKey:
        columnForeignKey_ = FindCellForeignKey(node);
        return;
    case kXiKwCellsRowName: {
        const XiString name = node.GetName();
        // Both row groups describe the same cell record and must answer to the same name, or
        // expressions would resolve differently in the buffer and in the stored cell. Before the
        // table is read there is no group to rename.
        for (const XiDbRowGroup* group : {&editBuffer_, &cellGroup_})
            if (group->IsSet())
                (*group)->RenameFirstRow(name);
        return;
    }
    case kXiKwCellsIndex: {
        const XiString name = node.GetName();
        // Position 0 is set first, so an unknown name or a missing table leaves the first index
        // chosen. If the name matches the third index, cellIndex_ becomes 2.
        cellIndex_ = 0;
        if (cellTable_.IsEmpty()) {
            // Like the foreign keys: an index needs the table it lies in.
            ReportOn(node, kXiMsgNoReferencedTable);
            return;
        }
        for (int32_t i = 0; i < cellTable_->GetIndexCount(); ++i) {
            XiDbIndex index;
            cellTable_->GetIndex(index, i);
            if (index.IsSet() && index->GetName().CompareString(name, true) == 0) {
                cellIndex_ = i;
                return;
            }
        }
        node.ReportBadValue();
        return;
    }
    default:
        // Any other property is the cell table's reference, and replaces it.
        cellTable_.Reset();
        (void)ReadCellTable(node, interface, cellTable_);
        // Both groups take their shape from the cell table and are replaced together with it. They
        // are either both set or both empty; BindNames relies on this when it tests the cell group
        // alone and then binds the edit buffer too.
        cellGroup_.Reset();
        editBuffer_.Reset();
        if (cellTable_.IsSet()) {
            cellGroup_ = XiMake<XiDbRowGroupImp>(*cellTable_);
            editBuffer_ = XiMake<XiDbRowGroupImp>(*cellTable_);
        }
    }
}

// Reads a table given by name or defined in place. For a name it returns true even if no such
// table exists, with the message reported and the target empty, so callers must test the target as
// well. False means that no database was available or that the table could not be created.
bool XiCvMatrixListImp::ReadCellTable(XiResourceImp& node, XiCvInterfaceImp* interface, XiDbTable& target) {
    XiCvContextImp* context = interface ? interface->GetContext().Get() : nullptr;
    if (node.GetKeywordId() == kXiKwCellsTableName) {
        const XiString name = node.GetName();
        FindTableOf(target, context, name, GlobalLookupScopeRef().Get());
        if (target.IsEmpty())
            ReportOn(node, kXiMsgUnknownName, name.c_str());
        return true;
    }
    XiDbDatabase database;
    // A table defined in place must live in some database: the default one is preferred, and the
    // work database is asked if there is none.
    GetDefaultDatabaseOf(database, context);
    if (database.IsEmpty())
        GetWorkDatabaseOf(database, context);
    if (database.IsEmpty())
        return false;
    XiHandle<XiDbTableImp> table;
    database->CreateTable(table, node, XiHandle<XiDbContextImp>(context), true);
    if (table.IsEmpty())
        return false;
    // The window adopts the table so that it is known there as well as in this list. Without a
    // window the list's own handles are what holds it.
    if (interface) {
        XiHandle<XiDbTableImp> kept;
        interface->AdoptTable(kept, table);
    }
    ownCellTable_ = table;
    target = table;
    return true;
}

// An empty result means either that no cell table has been read yet or that it has no key of this
// name; each case gets its own message.
XiHandle<XiDbForeignKeyImp> XiCvMatrixListImp::FindCellForeignKey(XiResourceImp& node) {
    const XiString name = node.GetName();
    if (cellTable_.IsEmpty()) {
        ReportOn(node, kXiMsgNoReferencedTable);
        return {};
    }
    XiDbForeignKey key;
    cellTable_->FindForeignKey(key, name);
    if (key.IsEmpty())
        ReportOn(node, kXiMsgUnknownName, name.c_str());
    return key;
}

// --- Binding and refresh ----------------------------------------------------------------

XiHandle<XiResVariableContextImp> XiCvMatrixListImp::CellRowGroupContext() const {
    // Empty when there is no cell table, and also before BindNames has bound the cell group.
    // Callers that can do without it fall back to the window's context.
    if (cellGroup_.IsEmpty() || cellGroup_->GetContext().IsEmpty())
        return {};
    return XiHandle<XiResVariableContextImp>(cellGroup_->GetContext().Get());
}

// The cell group is bound first, because its context is the one in which the two actions and the
// base class are bound afterwards. Without a cell table, the context passed in serves for them.
void XiCvMatrixListImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    assert(CellPartsAgree());
    if (cellGroup_.IsSet() && context.IsSet()) {
        cellGroup_->Bind(XiResScope(context.Get()));
        editBuffer_->Bind(XiResScope(context.Get()));
    }
    // A title that cannot be bound is emptied, and Refresh then leaves the row column's text
    // alone.
    if (!rowTitle_.IsEmpty() && !rowTitle_.Bind(XiResScope(context.Get()), XiHandle<XiExprParserImp>()))
        rowTitle_.Set(XiExpr());
    if (columnView_.IsSet() && template_.IsSet()) {
        columnView_->Bind(XiResScope(context.Get()));
        // The headings get a row group of their own, built like the view's. ApplyHeading can load
        // any record into it without disturbing the group that the view works with.
        columnGroup_ = XiMake<XiDbRowGroupImp>(*columnView_->GetRowGroup());
        columnGroup_->Bind(XiResScope(context.Get()));
        template_->BindHeading(XiHandle<XiResVariableContextImp>(columnGroup_->GetContext().Get()));
    }
    const XiHandle<XiResVariableContextImp> cells = CellRowGroupContext();
    for (XiResAction* action : {&beforeEdit_, &afterWrite_})
        if (action->IsSet())
            (*action)->Bind(cells.IsSet() ? cells : context);
    // The cells' expressions see the painted row's fields first, then the
    // cell record's, then the window's names.
    XiCvListImp::BindNames(cells.IsSet() ? cells : context);
}

// Fills out with one entry per part of the primary key, in key order, giving the column position
// in the view or -1 if the view lacks that field. For a key on A and B where the view shows just
// B, at position 2, the result is -1, 2. Without a key or a row group the result stays empty.
void XiCvMatrixListImp::BuildKeyPositions(const XiDbView& view, std::vector<int32_t>& out) const {
    out.clear();
    const XiDbTableImp* table = view.IsSet() ? view->GetTable() : nullptr;
    const XiDbKeyImp* key = table ? table->PrimaryKey() : nullptr;
    const XiDbRowGroup group = view.IsSet() ? view->GetRowGroup() : XiDbRowGroup();
    if (!key || group.IsEmpty() || group->GetAccessRowCount() == 0)
        return;
    const XiDbRow& row = group->GetFirstRow();
    for (int32_t i = 0; i < key->GetPartCount(); ++i) {
        const XiDbColumn column =
            row.IsSet() ? row->FindColumn(key->PartAt(i)->GetField()->GetName()) : XiDbColumn();
        out.push_back(column.IsSet() ? column->GetPosition() : -1);
    }
}

// Must run once per list: the clients hold a plain pointer to it, and the destructor can remove
// only the pair stored here.
void XiCvMatrixListImp::RegisterClients() {
    assert(CellPartsAgree());
    if (cellTable_.IsSet()) {
        cellsClient_ = XiMake<XiCvMatrixCellsClientImp>(this);
        cellTable_->AddClient(XiDbClient(cellsClient_.Get()), cellGroup_->GetFirstRow(), XiExpr(),
                              kXiDbChangeInsert | kXiDbChangeUpdate | kXiDbChangeDelete | kXiDbChangeTable);
    }
    if (columnView_.IsSet() && template_.IsSet()) {
        columnClient_ = XiMake<XiCvMatrixColumnClientImp>(this);
        columnView_->AddClient(XiDbClient(columnClient_.Get()));
    }
    // Set even when neither client was needed. The flag also tells Refresh that the first
    // setting-up is over.
    clientsRegistered_ = true;
}

void XiCvMatrixListImp::ReadAllColumns() {
    if (columnView_.IsEmpty() || template_.IsEmpty() || columnGroup_.IsEmpty())
        return;
    XiDbRowGroup record;
    // Next gets its own handle to the current record, because the same variable receives the
    // following one. The columns are added without positioning, as the view already delivers them
    // in order.
    for (bool more = columnView_->First(record); more && record.IsSet();
         more = columnView_->Next(XiDbRowGroup(record), record)) {
        AddMatrixColumn(*record->GetFirstRow(), true);
    }
}

// The first call analyses the cell filter, registers the clients and reads the columns; later
// calls just bring the columns into line. BindNames must have run before, since the filter is
// bound in the cell group's context and the headings need the column group.
void XiCvMatrixListImp::Refresh() {
    XiCvInterfaceImp* interface = RuntimeInterface();
    const XiExprContext context(interface ? interface->GetContext().Get() : nullptr);
    if (!rowTitle_.IsEmpty() && rowColumn_.IsSet()) {
        XiValue title;
        if (rowTitle_.Evaluate(title, context, false).IsSet())
            rowColumn_->SetText(title.AsString());
    }
    BuildKeyPositions(GetView(), rowKeyPositions_);
    // The bound filter is taken apart once, before the clients are registered. A filter that fails
    // to bind is emptied first, so it is not analysed.
    if (cellGroup_.IsSet() && !clientsRegistered_) {
        // The filter's pairs and the index check need the bound filter once.
        if (!cellFilter_.IsEmpty() &&
            !cellFilter_.Bind(XiResScope(CellRowGroupContext().Get()), XiHandle<XiExprParserImp>()))
            cellFilter_.Set(XiExpr());
        filterFields_.clear();
        filterValues_.clear();
        if (!cellFilter_.IsEmpty())
            (void)AnalyseCellFilter(cellFilter_.Bound);
        CheckLookupIndex();
    }
    if (columnView_.IsSet() && template_.IsSet() && interface)
        columnView_->Bind(XiResScope(interface->GetContext().Get()));
    // Looked up only after the column view has been bound, and before any column is made.
    BuildKeyPositions(columnView_, columnKeyPositions_);
    if (!clientsRegistered_) {
        RegisterClients();
        ReadAllColumns();
    } else {
        // Every window refresh sends one: the columns follow the view.
        RebuildMatrixColumns();
    }
    // The count is set after the columns have been created or rebuilt, so that it applies to
    // columns that exist.
    SetFixedColumnCount(fixedColumns_);
    XiCvListImp::Refresh();
    if (interface)
        interface->AddChangedControl(XiHandle<XiControlImp>(this));
}

// Passes a change on to just the parts that depend on it: the row title, the set of columns, the
// headings or the cells. A change of the column filter goes furthest, as it can bring in and drop
// columns.
void XiCvMatrixListImp::RefreshDependents(const XiHandleArray& changes) {
    XiCvListImp::RefreshDependents(changes);
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (!interface || interface->GetContext().IsEmpty())
        return;
    XiCvContextImp& context = *interface->GetContext();
    if (rowTitle_.Bound.IsSet() && rowColumn_.IsSet() && XiCvRefersToAny(rowTitle_, changes, context)) {
        XiValue title;
        if (rowTitle_.Evaluate(title, XiExprContext(&context), false).IsSet())
            rowColumn_->SetText(title.AsString());
    }
    bool filterChanged = false;
    if (columnView_.IsSet()) {
        const XiExpr filter = columnView_->GetFilter();
        // One match is enough, so the loop ends at the first changed context the filter refers to.
        // Without a filter it does not start.
        for (int32_t i = 0; i < changes.GetCount() && filter.IsSet() && !filterChanged; ++i) {
            XiImp* item = changes.AtAs<XiImp>(i);
            filterChanged =
                item && item->IsKindOf(XiExprContextImp::StaticTypeId()) &&
                context.ExprRefersTo(XiHandle<XiExprContextImp>(static_cast<XiExprContextImp*>(item)), filter,
                                     XiHandleBase());
        }
    }
    if (filterChanged) {
        // The view must drop its old result first, or the rebuild would read the records chosen by
        // the former filter value.
        columnView_->Invalidate();
        RebuildMatrixColumns();
    } else if (template_.IsSet() && columnGroup_.IsSet() && template_->RefersToObject(changes, context)) {
        // Reached only if the filter did not change: a rebuild already applies the headings of the
        // columns it keeps. The template is asked for all columns, since the heading expressions
        // live there.
        for (XiCvMatrixColumnImp* column : MatrixColumns())
            if (column->GetKeyRecord().IsSet())
                ApplyHeading(*column, *column->GetKeyRecord());
    }
    if (XiCvRefersToAny(cellFilter_, changes, context) && IsCreated())
        RequestCells();
}

// --- Columns ----------------------------------------------------------------------------

std::vector<XiCvMatrixColumnImp*> XiCvMatrixListImp::MatrixColumns() const {
    // The result is a snapshot, so callers may add and remove children while they walk through it.
    // The pointers own nothing; whoever removes a column has to hold a handle to it.
    std::vector<XiCvMatrixColumnImp*> columns;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        GetChild(child, i);
        if (child.IsSet() && child.Get() != rowColumn_.Get() &&
            child->IsKindOf(XiCvMatrixColumnImp::StaticTypeId()))
            columns.push_back(static_cast<XiCvMatrixColumnImp*>(child.Get()));
    }
    return columns;
}

// The heading expressions are evaluated in the template on the record loaded into the shared
// column group, and just the results go to the column. Assigning the record has to come first, or
// the column would get the heading of the one handled before it.
void XiCvMatrixListImp::ApplyHeading(XiCvMatrixColumnImp& column, const XiDbRowImp& record) {
    if (columnGroup_.IsEmpty() || template_.IsEmpty())
        return;
    columnGroup_->AssignRow(record);
    const XiExprContext context(columnGroup_->GetContext().Get());
    column.SetText(template_->EvaluateTitle(context));
    if (const XiHandle<XiBitmapImp> bitmap = template_->SelectHeadingBitmap(context); bitmap.IsSet())
        column.SetIcon(bitmap);
    column.SetToolTip(template_->EvaluateToolTip(context));
}

// The list and the id are set before the column becomes a child. With withoutPositioning the
// column stays at the end, which suits records that arrive in view order; otherwise PositionColumn
// moves it.
void XiCvMatrixListImp::AddMatrixColumn(const XiDbRowImp& record, bool withoutPositioning) {
    if (template_.IsEmpty())
        return;
    XiHandle<XiCvMatrixColumnImp> column = XiMake<XiCvMatrixColumnImp>(*template_, record);
    column->SetCvList(this);
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        column->SetId(interface->NextUnlistedId());
    ApplyHeading(*column, record);
    AddChild(column);
    if (!withoutPositioning)
        PositionColumn(*column);
    XiCvInterfaceImp* interface = RuntimeInterface();
    // A column created after the list was bound has missed that step and is brought up to date
    // here, likewise with the refresh below. The tests on the column prevent doing it twice if
    // becoming a child has already led to it.
    if (interface && AreNamesBound() && !column->AreNamesBound()) {
        const XiHandle<XiResVariableContextImp> cells = CellRowGroupContext();
        column->BindNames(cells.IsSet() ? cells : ContextOf(interface));
    }
    if (IsRefreshed() && !column->IsRefreshed())
        column->Refresh();
    if (interface)
        interface->AddChangedControl(XiHandle<XiControlImp>(this));
}

// Walks the existing columns until one sorts after the new record. With a row-heading column and
// columns 10, 20 and 30 in ascending order, 25 starts at 1, passes 10 and 20 and stops before 30,
// which gives position 3. The new column is already a child, so it has to skip itself.
void XiCvMatrixListImp::PositionColumn(XiCvMatrixColumnImp& column) {
    if (columnView_.IsEmpty() || !columnView_->GetTable() || column.GetKeyRecord().IsEmpty())
        return;
    XiDbRowGroup mine = XiMake<XiDbRowGroupImp>(*columnView_->GetTable());
    XiDbRowGroup other = XiMake<XiDbRowGroupImp>(*columnView_->GetTable());
    mine->AssignRow(*column.GetKeyRecord());
    int32_t position = rowColumn_.IsSet() ? 1 : 0;
    for (XiCvMatrixColumnImp* existing : MatrixColumns()) {
        if (existing == &column || existing->GetKeyRecord().IsEmpty())
            continue;
        other->AssignRow(*existing->GetKeyRecord());
        // Equal and incomparable records put the new column after this one.
        if (columnView_->CompareRecords(mine, other) == -1)
            break;
        ++position;
    }
    column.SetPosition(position, true);
}

XiCvMatrixColumnImp* XiCvMatrixListImp::FindMatrixColumn(const XiDbRowImp& record) const {
    const XiDbTableImp* table = columnView_.IsSet() ? columnView_->GetTable() : nullptr;
    for (XiCvMatrixColumnImp* column : MatrixColumns())
        if (column->GetKeyRecord().IsSet() && SameKey(table, *column->GetKeyRecord(), record))
            return column;
    return nullptr;
}

void XiCvMatrixListImp::UpdateMatrixColumn(const XiDbRowImp& oldRecord, const XiDbRowImp& newRecord) {
    // The search uses the old record, because the column still carries the key it was made with. A
    // record without a column is ignored.
    XiCvMatrixColumnImp* column = FindMatrixColumn(oldRecord);
    if (!column || columnView_.IsEmpty() || !columnView_->GetTable())
        return;
    XiDbRowGroup before = XiMake<XiDbRowGroupImp>(*columnView_->GetTable());
    XiDbRowGroup after = XiMake<XiDbRowGroupImp>(*columnView_->GetTable());
    before->AssignRow(oldRecord);
    after->AssignRow(newRecord);
    if (columnView_->CompareRecords(before, after) != 0) {
        // Another place in the order: a new column there.
        XiHandle<XiControlImp> keep(column);
        // The handle above keeps the column alive while it is taken out of the list, which may
        // give up the last other reference.
        Columns().RemoveShownColumn(*column);
        AddMatrixColumn(newRecord, false);
        return;
    }
    ApplyHeading(*column, newRecord);
}

void XiCvMatrixListImp::DeleteMatrixColumn(const XiDbRowImp& record) {
    if (XiCvMatrixColumnImp* column = FindMatrixColumn(record)) {
        XiHandle<XiControlImp> keep(column);
        Columns().RemoveShownColumn(*column);
    }
    // The window is told of the change even if no column matched the record.
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->AddChangedControl(XiHandle<XiControlImp>(this));
}

// Matches the columns to the view by key, so that unchanged ones survive. If columns 1, 2 and 3
// exist and the view delivers 2, 3 and 4, then 2 and 3 are updated, 4 is added and 1 is removed at
// the end.
void XiCvMatrixListImp::RebuildMatrixColumns() {
    if (columnView_.IsEmpty() || template_.IsEmpty() || columnGroup_.IsEmpty())
        return;
    const XiDbTableImp* table = columnView_->GetTable();
    std::vector<XiHandle<XiCvMatrixColumnImp>> left;
    // These handles keep the columns alive through the loop. A column found in the view is taken
    // out of the set, so what remains at the end has no record any more.
    for (XiCvMatrixColumnImp* column : MatrixColumns())
        left.emplace_back(column);
    XiDbRowGroup record;
    for (bool more = columnView_->First(record); more && record.IsSet();
         more = columnView_->Next(XiDbRowGroup(record), record)) {
        const XiDbRowImp& row = *record->GetFirstRow();
        const auto kept = std::find_if(left.begin(), left.end(), [&](const XiHandle<XiCvMatrixColumnImp>& c) {
            return c->GetKeyRecord().IsSet() && SameKey(table, *c->GetKeyRecord(), row);
        });
        if (kept == left.end()) {
            AddMatrixColumn(row, false);
            continue;
        }
        // The key is held by its own handle, because the update may remove the column it belongs
        // to while still using the record. It must also be fetched before the erase, which
        // invalidates the iterator.
        const XiDbRow key = (*kept)->GetKeyRecord();
        left.erase(kept);
        UpdateMatrixColumn(*key, row);
    }
    for (const XiHandle<XiCvMatrixColumnImp>& column : left)
        Columns().RemoveShownColumn(*column);
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->AddChangedControl(XiHandle<XiControlImp>(this));
}

// Does nothing unless the definition asks for one shared width. Columns that already have the
// width are left alone, which includes the one the user has just resized.
void XiCvMatrixListImp::SetMatrixColumnWidths(int32_t width) {
    if (!sharedWidth_)
        return;
    for (XiCvMatrixColumnImp* column : MatrixColumns())
        if (column->GetWidth() != width)
            column->SetWidth(width);
}

void XiCvMatrixListImp::ChangeColumnWidth(int32_t position, int32_t width) {
    XiCvListImp::ChangeColumnWidth(position, width);
    XiColumnImp* column = ColumnAt(position);
    // The row-heading column is not of this kind, so resizing it leaves the matrix columns as they
    // are.
    if (column && column->IsKindOf(XiCvMatrixColumnImp::StaticTypeId()))
        SetMatrixColumnWidths(width);
}

// Moving between rows needs no work here and is always allowed. Editing is done per cell, and the
// cells' own focus handlers load and write the buffer.
bool XiCvMatrixListImp::OnRowLoseFocus(XiCvRowImp& row) {
    (void)row;
    return true;
}

bool XiCvMatrixListImp::OnRowGetFocus(XiCvRowImp& row) {
    (void)row;
    return true;
}

// --- Layout -----------------------------------------------------------------------------

void XiCvMatrixListImp::WriteConfig(XiResNodeBuilder& builder) {
    if (!builder.AddProperty(kXiKwMatrixConfig, kXiKindComposite))
        return;
    if (builder.AddProperty(kXiKwMatrixConfigId, kXiKindInteger))
        (void)builder.SetValue(XiValue(GetId()));
    if (rowColumn_.IsSet())
        rowColumn_->WriteConfig(builder);
    // One width is enough when it is shared, so the first matrix column speaks for all. Without a
    // shared width no matrix column widths are written, and with no columns the composite is left
    // out.
    if (sharedWidth_) {
        const std::vector<XiCvMatrixColumnImp*> columns = MatrixColumns();
        if (!columns.empty() && builder.AddProperty(kXiKwMatrixConfigColumns, kXiKindComposite)) {
            if (builder.AddProperty(kXiKwMatrixConfigWidth, kXiKindInteger))
                (void)builder.SetValue(XiValue(columns.front()->GetWidth()));
            (void)builder.EndComposite(kXiKwMatrixConfigColumns);
        }
    }
    (void)builder.EndComposite(kXiKwMatrixConfig);
}

// The display is suspended so that the width changes show together. The returns below leave only
// the inner function, so ResumeDisplay is still reached after each property.
void XiCvMatrixListImp::ReadConfig(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    SuspendDisplay();
    XiCvEachChildProperty(reader, [&](XiResourceImp& property) {
        switch (property.GetKeywordId()) {
        case kXiKwMatrixConfigColumns:
            XiCvEachChildProperty(property, [&](XiResourceImp& inner) {
                if (inner.GetKeywordId() == kXiKwMatrixConfigWidth)
                    SetMatrixColumnWidths(inner.GetInteger());
                else
                    inner.ReportUnknownProperty();
            });
            return;
        case kXiKwMatrixConfigRowColumn:
            if (rowColumn_.IsSet())
                rowColumn_->ReadConfig(property, options);
            return;
        case kXiKwMatrixConfigId:
            return; // names the list the layout belongs to
        default:
            property.ReportUnknownProperty();
        }
    });
    ResumeDisplay();
}

void RegisterMatrixList() {
    // Ties the type number to Create, which lets the reader build a matrix list from a definition
    // without knowing the class.
    RegisterResMakeInfo(kXiTypeMatrixList, &XiCvMatrixListImp::Create);
}
