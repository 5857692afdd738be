#include "db/views/view.h"

#include <cstring>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/domain.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/table.h"

// --- Construction ------------------------------------------------------------

void XiDbViewImp::InitDefaults() {
    tableClient_ = XiMake<XiDbViewClientImp>(this);
}

XiDbViewImp::XiDbViewImp() {
    InitDefaults();
}

XiDbViewImp::XiDbViewImp(XiDbTableImp& table) : name_(table.GetName()) {
    InitDefaults();
    rowGroup_ = XiMake<XiDbRowGroupImp>(table);
    RegisterTableClient();
}

XiDbViewImp::XiDbViewImp(const XiDbRowGroup& group) : rowGroup_(group) {
    InitDefaults();
    if (group.IsSet() && group->GetAccessRowCount() > 0)
        name_ = group->AccessRowAt(0)->GetName();
    RegisterTableClient();
}

XiDbViewImp::XiDbViewImp(const XiDbViewImp& source)
    : XiImp(), name_(source.name_), rowGroup_(source.rowGroup_) {
    InitDefaults();
    if (source.filterArgument_.Bound.IsSet()) {
        XiExpr clone;
        source.filterArgument_.Bound->Clone(clone);
        filterArgument_.Set(clone);
    }
    if (source.userFilter_.IsSet()) {
        XiExpr clone;
        source.userFilter_->Clone(clone);
        userFilterArgument_.Set(clone);
    }
    sortOrderGiven_ = source.sortOrderGiven_;
    if (sortOrderGiven_ && source.sortOrder_.IsSet())
        sortOrder_ = XiMake<XiDbSortOrderImp>(*source.sortOrder_);
    settings_.recordLimit_ = source.settings_.recordLimit_;
    settings_.orderByKey_ = source.settings_.orderByKey_;
    settings_.updatesSuspended_ = source.settings_.updatesSuspended_;
    settings_.ignoreSuspension_ = source.settings_.ignoreSuspension_;
    fetch_.readThrough_ = source.fetch_.readThrough_;
    Prepare();
}

XiDbViewImp::XiDbViewImp(const XiDbAggregateViewArgsImp& arguments, XiDbDatabaseImp* database,
                         const XiExprContextImp* context)
    : name_(arguments.name), rowGroup_(arguments.rowGroup) {
    grouping_.groupBy_ = arguments.groupBy;
    grouping_.aggregates_ = arguments.aggregates;
    names_.recordName_ = arguments.name;
    InitDefaults();
    settings_.storageMode_ = 1;
    XiHandle<XiDbTableImp> table;
    XiDbContextImp::LookupTableFor(table, context, arguments.tableName, database);
    resultRow_ = XiMake<XiDbRowImp>();
    if (rowGroup_.IsSet() && grouping_.groupBy_.IsSet()) {
        for (int32_t i = 0; i < grouping_.groupBy_->GetColumnCount(); ++i) {
            XiDbColumn column = rowGroup_->GetColumn(*grouping_.groupBy_->ColumnAt(i)->GetPosition());
            if (column.IsEmpty())
                continue;
            const XiString shortName = XiDbShortColumnName(*column);
            resultRow_->AddColumn(shortName, column->GetValue()->GetType(), false, column->GetInfo());
            auto field = XiMake<XiDbFieldImp>(shortName, XiMake<XiDbDomainImp>(column->GetDataType()));
            field->SetPosition(i);
            grouping_.groupKeyFields_.Append(XiMake<XiDbIndexFieldImp>(field, false));
        }
    }
    if (grouping_.aggregates_.IsSet())
        for (int32_t i = 0; i < grouping_.aggregates_->GetCount(); ++i) {
            grouping_.aggregates_->At(i)->AddResultColumn(*resultRow_);
            if (rowGroup_.IsSet() && grouping_.aggregates_->At(i)->GetBound().IsSet())
                grouping_.aggregates_->At(i)->GetBound()->Rebind(XiExprContext(rowGroup_->GetContext()));
        }
}

XiDbViewImp::~XiDbViewImp() {
    if (clientRegistered_ && rowGroup_.IsSet())
        rowGroup_->DetachClient(tableClient_.Get());
    records_.reset();
}

XiString XiDbShortColumnName(const XiDbColumnImp& column) {
    const XiDbRowImp* owner = column.GetOwner();
    const int32_t index = column.GetPosition();
    if (owner && owner->GetRecordClass().IsSet() && index >= 0 &&
        index < owner->GetRecordClass()->GetDeclarationCount())
        return owner->GetRecordClass()->DeclarationAt(index)->GetName();
    const char* name = column.GetName().c_str();
    const char* dot = std::strrchr(name, '.');
    return XiString(dot ? dot + 1 : name);
}

// --- Filters and order ---------------------------------------------------------

XiExpr XiDbViewImp::GetFilter() const {
    if (userFilter_.IsEmpty())
        return filter_;
    if (filter_.IsEmpty())
        return userFilter_;
    return filter_ && userFilter_;
}

bool XiDbIsLiteralTrue(const XiExpr& expression) {
    if (expression.IsEmpty() || !expression->IsKindOf(XiExprValueImp::StaticTypeId()))
        return false;
    XiValue value;
    expression->Evaluate(value, XiExprContext());
    return value.IsSet() && !value->IsNull() && value->GetTypeCode() == kXiTypeBoolean && value.AsBoolean();
}

void XiDbViewImp::SetFilter(const XiExpr& expression) {
    if (!bound_) {
        userFilterArgument_.Set(expression);
        return;
    }
    if (XiDbIsLiteralTrue(expression))
        userFilter_.Reset();
    else
        userFilter_ = expression;
    Invalidate();
    if (XiDbTableImp* table = GetTable())
        RefreshClients(table, false);
}

void XiDbViewImp::SetSortOrder(const XiDbSortOrder& order) {
    sortOrderGiven_ = true;
    if (order.IsSet() && order->IsPrefixOf(sortOrder_))
        return;
    sortOrder_ = order;
    Invalidate();
    Prepare();
    EnsureOpen();
    if (XiDbTableImp* table = GetTable()) {
        refreshingClients_ = true;
        RefreshClients(table, false);
        refreshingClients_ = false;
    }
}

void XiDbViewImp::Requery() {
    Invalidate();
    if (XiDbTableImp* table = GetTable())
        RefreshClients(table, false);
}

void XiDbViewImp::Invalidate() {
    if (records_) {
        records_->Clear();
        fetch_.fetchComplete_ = false;
    }
    range_.Reset();
    fetch_.rangeStarted_ = false;
}

// --- Plain operations ------------------------------------------------------------

XiDbRowGroup XiDbViewImp::GetRowGroup() const {
    if (resultRow_.IsEmpty())
        return rowGroup_;
    auto row = XiMake<XiDbAccessRowImp>(names_.recordName_, *resultRow_);
    if (!names_.rowAlias_.IsEmpty())
        row->SetAlias(names_.rowAlias_);
    return XiMake<XiDbRowGroupImp>(XiDbAccessRow(row));
}

XiDbRow XiDbViewImp::GetFirstRow() const {
    if (resultRow_.IsSet())
        return resultRow_;
    if (rowGroup_.IsEmpty() || rowGroup_->GetAccessRowCount() == 0)
        return XiDbRow();
    return rowGroup_->GetFirstRow();
}

void XiDbViewImp::RemoveClient(const XiDbClientImp* client) {
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        if (clients_.At(i).Get() == client) {
            clients_.RemoveAt(i);
            return;
        }
}

void XiDbViewImp::SetName(const XiString& name) {
    name_ = name;
    XiDbRowGroup group = GetRowGroup();
    if (group.IsSet() && group->GetAccessRowCount() > 0)
        group->RenameFirstRow(name);
}

XiDbRange XiDbViewImp::GetRange() {
    if (range_.IsEmpty())
        EnsureOpen();
    return range_;
}

void XiDbViewImp::SetRowValue(const XiString& rowName, const XiExpr& expression) {
    for (int32_t i = 0; rowGroup_.IsSet() && i < rowGroup_->GetAccessRowCount(); ++i)
        if (XiDbNamesEqual(rowGroup_->AccessRowAt(i)->GetName(), rowName)) {
            rowGroup_->AccessRowAt(i)->SetExtraCondition(expression);
            Invalidate();
            return;
        }
}

int32_t XiDbViewImp::ClearRowValues() {
    if (rowGroup_.IsEmpty())
        return 0;
    for (int32_t i = 0; i < rowGroup_->GetAccessRowCount(); ++i)
        rowGroup_->AccessRowAt(i)->SetExtraCondition(XiExpr());
    return rowGroup_->GetAccessRowCount();
}

void XiDbViewImp::SetStorageMode(int32_t mode) {
    settings_.storageMode_ = resultRow_.IsSet() ? 1 : mode;
    Invalidate();
    Prepare();
}

void XiDbViewImp::SetRegisterClient(bool flag) {
    registerClient_ = flag;
    if (!flag)
        DetachTableClient();
}

void XiDbViewImp::DetachTableClient() {
    if (!clientRegistered_)
        return;
    if (rowGroup_.IsSet())
        rowGroup_->DetachClient(tableClient_.Get());
    clientRegistered_ = false;
}

const XiHandleArray* XiDbViewImp::GetKeyFields() const {
    if (HasAggregates())
        return &grouping_.groupKeyFields_;
    XiDbTableImp* table = GetTable();
    XiDbKeyImp* key = table ? table->PrimaryKey() : nullptr;
    return key ? &key->GetParts() : nullptr;
}

void XiDbViewImp::PrepareSeek(XiDbRowGroupImp& group) {
    if (group.GetAccessRowCount() == 0)
        return;
    XiDbAccessRowImp* first = group.AccessRowAt(0);
    XiDbTableImp* table = first->GetTable();
    const bool keyOrder = settings_.orderByKey_ || sortOrder_.IsEmpty() || sortOrder_->GetColumnCount() == 0;
    // A seek in another order than the key's compares every order column,
    // which the caller's row may not all hold: the table completes it.
    if (!keyOrder && table && first->GetRow().IsSet() && table->GetIndexCount() > 0) {
        XiDbIndex index;
        table->GetIndex(index, 0);
        XiDbRowImp found(*first->GetRow());
        if (index.IsSet() && table->FindRecord(index, *first->GetRow(), found, XiHandleBase()))
            first->GetRow()->CopyValuesFrom(found);
    }
    group.Refresh();
}

XiExpr XiDbViewImp::GetDefinedFilter() const {
    const XiExpr& user = userFilterArgument_.Defined;
    const XiExpr& fixed = filterArgument_.Defined;
    if (user.IsEmpty())
        return fixed;
    if (fixed.IsEmpty())
        return user;
    return user && fixed;
}

void XiDbViewImp::ReplaceFilterDefinition(const XiExpr& expression) {
    bound_ = false;
    if (userFilterArgument_.ErrorReceiver.IsEmpty()) {
        userFilterArgument_.ErrorReceiver = filterArgument_.ErrorReceiver;
        userFilterArgument_.SourceReference = filterArgument_.SourceReference;
    }
    userFilterArgument_.Set(expression);
    filterArgument_.Set(XiExpr());
    filter_.Reset();
}

// --- View client -------------------------------------------------------------------

void XiDbViewClientImp::OnInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    view_->OnRowInserted(table, row);
}

void XiDbViewClientImp::OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    view_->OnRowUpdated(table, oldRow, newRow);
}

void XiDbViewClientImp::OnDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    view_->OnRowDeleted(table, row);
}

void XiDbViewClientImp::OnRefresh(XiDbTableImp& table, bool flag) {
    view_->OnTableRefreshed(table, flag);
}

void XiDbViewClientImp::OnClose() {
    view_->OnTablesReset();
}

void XiDbViewClientImp::RefreshCurrent() {
    XiDbRowGroup group = view_->GetRowGroup();
    if (group.IsSet() && group->GetAccessRowCount() > 0)
        group->Refresh();
}

// --- View list ------------------------------------------------------------------------

XiDbView XiDbViewListImp::GetAt(int32_t index) const {
    assert(index >= 0 && index < views_.GetCount());
    return XiDbView(views_.AtAs<XiDbViewImp>(index));
}

XiDbView XiDbViewListImp::FindByName(const XiString& name) const {
    for (int32_t i = 0; i < views_.GetCount(); ++i)
        if (views_.AtAs<XiDbViewImp>(i)->GetName().CompareString(name, true) == 0)
            return XiDbView(views_.AtAs<XiDbViewImp>(i));
    return XiDbView();
}

void XiDbViewListImp::SetAt(int32_t index, const XiDbView& view) {
    assert(index >= 0 && index < views_.GetCount());
    views_.At(index) = view;
}

// --- No-records entries ------------------------------------------------------------------

namespace {

// Splits "row.column" at its first point; false without one (the whole
// text is the column, the row empty).
bool SplitReference(const XiString& text, XiString& row, XiString& column) {
    const char* dot = std::strchr(text.c_str(), '.');
    if (!dot) {
        row = XiString();
        column = text;
        return false;
    }
    row = XiString(text.c_str(), static_cast<int32_t>(dot - text.c_str()));
    column = XiString(dot + 1);
    return true;
}

void ReportWithValue(XiResourceImp& reader, int32_t id, const XiString& value) {
    XiString message;
    LookupString(message, id, value);
    reader.ReportError(message);
}

} // namespace

XiDbNoRecordsImp::XiDbNoRecordsImp(XiResourceImp& reader, const XiDbViewImp& view) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case 2185: {
            const XiString value = reader.GetName();
            if (!SplitReference(value, firstRow, firstColumn))
                ReportWithValue(reader, kXiMsgViewNoFirstReference, value);
            break;
        }
        case 2129: {
            const XiString value = reader.GetName();
            if (!SplitReference(value, secondRow, secondColumn)) {
                ReportWithValue(reader, kXiMsgViewNoReference, value);
                break;
            }
            const XiDbRowGroup group = view.GetRowGroup();
            for (int32_t i = 0; group.IsSet() && i < group->GetAccessRowCount(); ++i) {
                XiDbAccessRowImp* row = group->AccessRowAt(i);
                if (!XiDbNamesEqual(row->GetName(), secondRow))
                    continue;
                if (row->GetTable() && !row->GetTable()->SqlText().GetQualifier().IsEmpty()) {
                    XiString qualified = row->GetTable()->SqlText().GetQualifier();
                    qualified += ".";
                    qualified += secondRow;
                    secondRow = qualified;
                }
                break;
            }
            break;
        }
        default:
            reader.ReportUnknownProperty();
        }
    }
}

void XiDbNoRecordsImp::Write(XiResNodeBuilder& builder) const {
    builder.AddProperty(kXiKwViewNoRecords, kXiKindComposite);
    XiString first = firstRow;
    first += ".";
    first += firstColumn;
    builder.AddProperty(2185, kXiKindName);
    (void)builder.SetValue(XiValue(first));
    XiString second = secondRow;
    second += ".";
    second += secondColumn;
    builder.AddProperty(2129, kXiKindName);
    (void)builder.SetValue(XiValue(second));
    builder.EndComposite(kXiKwViewNoRecords);
}

// --- Columns table -------------------------------------------------------------------

namespace {

// Field ids of the columns table: row index, column index, display text,
// running number (the key), and a text left empty.
constexpr int32_t kColumnsFieldIds[] = {3019, 3020, 3024, 3022, 3025};

XiString ColumnDisplayText(const XiDbAccessRowImp& row, const XiDbColumnImp& column) {
    const XiHandle<XiDbColumnInfoImp>& info = column.GetInfo();
    if (info.IsSet() && !info->GetHeading().IsEmpty())
        return info->GetHeading();
    if (info.IsSet() && !info->GetDescription().IsEmpty())
        return info->GetDescription();
    XiString text = row.GetName();
    text += ".";
    text += XiDbShortColumnName(column);
    return text;
}

} // namespace

XiHandle<XiDbTableImp> XiDbViewImp::MakeColumnsTable() const {
    XiDbTableImp* viewTable = GetTable();
    XiDbDatabaseImp* database = viewTable ? viewTable->GetDatabase() : nullptr;
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Columns"), database, false);
    XiDbField fields[5];
    for (int32_t i = 0; i < 5; ++i) {
        XiString name;
        LookupString(name, kColumnsFieldIds[i]);
        const int32_t type = i == 2 || i == 4 ? kXiTypeVarString : kXiTypeShortInt;
        fields[i] = XiMake<XiDbFieldImp>(name, XiMake<XiDbDomainImp>(type));
        (void)table->AddField(fields[i], false);
    }
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(fields[3], false));
    (void)table->AddKey(key);
    if (database && !database->BeginTransaction(false))
        return table;
    const XiDbRowGroup group = GetRowGroup();
    int32_t number = 200;
    for (int32_t i = 0; group.IsSet() && i < group->GetAccessRowCount(); ++i) {
        const XiDbAccessRowImp& row = *group->AccessRowAt(i);
        for (int32_t j = 0; row.GetRow().IsSet() && j < row.GetRow()->GetColumnCount(); ++j) {
            XiDbRow record = XiMake<XiDbRowImp>(*table);
            XiValue(record->ColumnAt(0)->GetValue()).AssignValue(XiValue(i));
            XiValue(record->ColumnAt(1)->GetValue()).AssignValue(XiValue(j));
            XiValue(record->ColumnAt(2)->GetValue())
                .AssignValue(XiValue(ColumnDisplayText(row, *row.GetRow()->ColumnAt(j))));
            XiValue(record->ColumnAt(3)->GetValue()).AssignValue(XiValue(number++));
            (void)table->InsertRecord(*record, true);
        }
    }
    // The records are in the memory table already; what the end could
    // refuse is only the announcement, which nobody hears yet.
    if (database)
        (void)database->EndTransaction(true);
    return table;
}
