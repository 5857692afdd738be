/*
 * Turns a set of range arguments into one query to the server and hands the records out one by
 * one. Opening only prepares defaults and the layout of an aggregated record; the first MoveFirst
 * or GetRecordCount sends the query through Execute. ReadRecordSet takes in the replies to both
 * the query and the later fetches, filling the block buffer that MoveNext drains. The range id,
 * the queried flag and the handed-out flag decide together whether a call sends a query, fetches
 * another block, releases the range or just reads the buffer. MoveNext alone never starts a query.
 */
#include "runtime/data/network_range.h"

#include <cassert>

#include "core/expr/expr_identifier.h"
#include "core/values/operator_tables.h"
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/core/db_messages.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/sort_order.h"
#include "db/views/aggregate.h"
#include "runtime/data/network_database.h"
#include "runtime/data/network_table.h"
#include "runtime/data/server_exchange.h"

namespace {

// Keywords of access-row definitions, which the server reads the source in.
constexpr int32_t kKwRowName = 2011;
constexpr int32_t kKwRowTable = 2033;
constexpr int32_t kKwRowLink = 2102;
constexpr int32_t kKwRowField = 2026;
constexpr int32_t kKwNetworkChild = 2130;
constexpr int32_t kKwSearchChild = 2200;
constexpr int32_t kAggregateSqlForm = 2;
constexpr char kAggregateRowName[] = "Aggregate";

// Gives an empty expression for an empty parent and where GetChild sets nothing. The operand loop
// in WriteExpression takes that as the end of the operands.
XiExpr Child(const XiExpr& e, int32_t i) {
    XiExpr child;
    if (e.IsSet())
        e->GetChild(child, i);
    return child;
}

// The grouping order held in the arguments' first column slot. The kind is tested after the cast,
// so an object of another type there counts as no grouping.
XiDbSortOrder GroupingOf(const XiDbRangeArgumentsImp& arguments) {
    auto grouping = XiDbSortOrder::Cast(arguments.firstColumns);
    if (grouping.IsSet() && !grouping->IsKindOf(XiDbSortOrderImp::StaticTypeId()))
        grouping.Reset();
    return grouping;
}

// The aggregate list in the second column slot. A list without entries is returned as empty, so
// callers need only test the handle to choose between plain and aggregated records.
XiHandle<XiDbAggregateListImp> AggregatesOf(const XiDbRangeArgumentsImp& arguments) {
    auto aggregates = XiHandle<XiDbAggregateListImp>::Cast(arguments.secondColumns);
    if (aggregates.IsSet() && !aggregates->IsKindOf(XiDbAggregateListImp::StaticTypeId()))
        aggregates.Reset();
    if (aggregates.IsSet() && aggregates->GetCount() == 0)
        aggregates.Reset();
    return aggregates;
}

// A null table gives false, which lets callers pass an access row's table without testing it
// first.
bool IsNetworkTable(const XiDbTableImp* table) {
    return table && table->IsKindOf(XiCvNetworkTableImp::StaticTypeId());
}

} // namespace

XiCvNetworkTableRangeImp::XiCvNetworkTableRangeImp(XiCvNetworkTableImp& table,
                                                   const XiHandle<XiDbRangeArgumentsImp>& arguments)
    : table_(&table) {
    IncRef();
    Open(arguments);
    DecRef();
}

XiCvNetworkTableRangeImp::~XiCvNetworkTableRangeImp() {
    Release();
}

// These are assertions, so builds with NDEBUG check nothing here; the methods must keep both rules
// themselves.
void XiCvNetworkTableRangeImp::CheckState() const {
    assert((rangeId_ == -1 || queried_) && "an id is held only after a query went out");
    assert(readIndex_ >= 0 && readIndex_ <= buffer_.GetCount() && "the read position stays inside the block");
}

const XiDbRowGroupImp* XiCvNetworkTableRangeImp::Group() const noexcept {
    return arguments_.IsSet() ? arguments_->rowGroup.Get() : nullptr;
}

void XiCvNetworkTableRangeImp::GetSortOrder(XiDbSortOrder& out) const {
    out.Reset();
    if (arguments_.IsSet())
        out = arguments_->sortOrder;
}

// Works out the order to use when none was given and, with aggregates, the columns of the result.
// No aggregates means resultRow_ stays empty, which is how ReadRecord later knows to build records
// from the row group instead.
void XiCvNetworkTableRangeImp::Open(const XiDbRangeArguments& arguments) {
    // The handle shares the caller's object: a default order filled in below is written into those
    // arguments and is found there by whoever else holds them.
    arguments_ = arguments;
    resultRow_.Reset();
    if (arguments_.IsEmpty())
        return;
    const XiDbSortOrder grouping = GroupingOf(*arguments_);
    const auto aggregates = AggregatesOf(*arguments_);
    if (arguments_->sortOrder.IsEmpty()) {
        // Plain records take the order of the table's first index. Aggregated ones are ordered by
        // their grouping columns, and a total without grouping gets no order.
        if (aggregates.IsEmpty()) {
            // A table without an index gives no default order: none is sent.
            if (table_->GetIndexCount() > 0) {
                XiDbIndex index;
                table_->GetIndex(index, 0);
                arguments_->sortOrder = index->MakeSortOrder(0);
            }
        } else if (grouping.IsSet() && grouping->GetColumnCount() > 0) {
            // These positions point into the result row, not the source rows: row 0, column i,
            // because the grouping columns are added to it first. With two grouping columns the
            // order is (0,0), (0,1), each keeping its own direction.
            auto order = XiMake<XiDbSortOrderImp>();
            for (int32_t i = 0; i < grouping->GetColumnCount(); ++i)
                (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(
                    XiMake<XiDbArrayPositionImp>(0, i), grouping->ColumnAt(i)->IsDescending()));
            arguments_->sortOrder = order;
        }
    }
    if (aggregates.IsEmpty())
        return;
    resultRow_ = XiMake<XiDbRowImp>();
    // Grouping columns go in before the aggregates. ReadRecord fills columns purely by position,
    // so this order has to agree with the order of the values in the reply.
    for (int32_t i = 0; grouping.IsSet() && Group() && i < grouping->GetColumnCount(); ++i) {
        XiDbColumn source = Group()->GetColumn(*grouping->ColumnAt(i)->GetPosition());
        if (source.IsSet())
            (void)resultRow_->AddColumn(source->GetName(), source->GetValue()->GetType(), false,
                                        source->GetInfo());
    }
    for (int32_t i = 0; i < aggregates->GetCount(); ++i)
        aggregates->At(i)->AddResultColumn(*resultRow_);
}

// A row index outside the group gives an empty string. A column index the table has no field for
// falls back to the access row's own column, if there is one at that index.
XiString XiCvNetworkTableRangeImp::ColumnReference(const XiDbArrayPositionImp& position) const {
    const XiDbRowGroupImp* group = Group();
    if (!group || position.GetRowIndex() < 0 || position.GetRowIndex() >= group->GetAccessRowCount())
        return XiString();
    const XiDbAccessRowImp* row = group->AccessRowAt(position.GetRowIndex());
    XiString text = row->GetName();
    text += ".";
    // The row's columns carry qualified names; the reference names the
    // table's field.
    const XiDbTableImp* table = row->GetTable();
    const int32_t column = position.GetColumnIndex();
    if (table && column >= 0 && column < table->GetFieldCount()) {
        text += table->FieldAt(column)->GetName();
    } else if (row->GetRow().IsSet()) {
        if (const XiDbColumnImp* found = row->GetRow()->ColumnAtOrNull(column))
            text += found->GetName();
    }
    return text;
}

// Decides whether a term may stay a name in the request. The row contexts are tried first; an
// accessor they don't know is then compared by variable identity with the columns of the rows.
bool XiCvNetworkTableRangeImp::RefersToRows(const XiExpr& expression) const {
    const XiDbRowGroupImp* group = Group();
    if (!group || expression.IsEmpty())
        return false;
    for (int32_t r = 0; r < group->GetAccessRowCount(); ++r) {
        const XiDbRow& row = group->AccessRowAt(r)->GetRow();
        if (row.IsSet() && expression->IsDefinedIn(XiExprContext(row->GetVariableContext())))
            return true;
    }
    if (!expression->IsAccessor())
        return false;
    // A node bound straight to a column's variable (as key conditions are)
    // names that column even where no context lookup finds it.
    XiHandle<XiVariableImp> variable;
    expression->GetVariable(variable, XiExprContext(group->GetContext().Get()));
    if (variable.IsEmpty())
        return false;
    for (int32_t r = 0; r < group->GetAccessRowCount(); ++r) {
        const XiDbRow& row = group->AccessRowAt(r)->GetRow();
        for (int32_t c = 0; row.IsSet() && c < row->GetColumnCount(); ++c)
            if (row->ColumnAt(c)->GetVariable().SameObject(variable))
                return true;
    }
    return false;
}

// Replaces a term by its present value, taken in the row group's context when there is a group. An
// empty value becomes an empty string constant. The expression must be set; WriteExpression
// returns early for an empty one.
XiExpr XiCvNetworkTableRangeImp::Evaluated(const XiExpr& expression) const {
    XiValue value;
    const XiDbRowGroupImp* group = Group();
    expression->Evaluate(value, group ? XiExprContext(group->GetContext().Get()) : XiExprContext());
    if (value.IsEmpty())
        value = XiValue(XiString());
    return XiExpr(new XiExprValueImp(value));
}

// Rewrites operands in place, so callers pass a clone to keep the filter, link or aggregate they
// own unchanged. Operators stay and just their terms are reduced: with x holding 4, Row.Id = x + 1
// travels as Row.Id = 4 + 1, not as 5.
XiExpr XiCvNetworkTableRangeImp::WriteExpression(const XiExpr& expression) {
    if (expression.IsEmpty())
        return expression;
    switch (expression->GetOperatorCode()) {
    case kXiOpNone:
        return RefersToRows(expression) ? expression : Evaluated(expression);
    case kXiOpMember:
        return expression->IsAccessor() && RefersToRows(expression) ? expression : Evaluated(expression);
    // An index expression is evaluated as a whole, without asking whether it refers to the rows.
    case kXiOpIndex:
        return Evaluated(expression);
    default:
        for (int32_t i = 0;; ++i) {
            XiExpr operand = Child(expression, i);
            if (operand.IsEmpty())
                break;
            (void)expression->SetChild(i, WriteExpression(operand));
        }
        return expression;
    }
}

// Writes one access row and, by recursion, the network rows joined below it. The root is written
// with its bare table name, since the request already names the database; nested rows get
// database.table.
void XiCvNetworkTableRangeImp::WriteSource(XiCvServerRequest& request, XiDbAccessRowImp& row,
                                           bool qualified) {
    request.AddText(kKwRowName, row.GetName(), kXiKindName);
    XiString tableName;
    if (XiDbTableImp* table = row.GetTable()) {
        if (qualified && table->GetDatabase()) {
            tableName = table->GetDatabase()->GetName();
            tableName += ".";
        }
        tableName += table->GetName();
    }
    request.AddText(kKwRowTable, tableName, kXiKindName);
    XiExpr link;
    row.GetCondition(link);
    if (link.IsSet()) {
        XiExpr copy;
        link->Clone(copy);
        request.AddExpression(kKwRowLink, WriteExpression(copy));
    }
    const XiDbRowGroupImp* group = Group();
    for (int32_t i = 0; group && i < group->GetAccessRowCount(); ++i) {
        XiDbAccessRowImp* child = group->AccessRowAt(i);
        XiDbAccessRow parent;
        child->GetParent(parent);
        // The group is a flat list, so children are found by comparing their parent with this row.
        // The second test keeps a row from being written as its own child, which would recurse
        // without end.
        if (parent.Get() != &row || child == &row)
            continue;
        if (child->IsSearch()) {
            // The search row's own definition, as project files write it.
            XiResNodeBuilder& builder = request.Builder();
            if (builder.AddProperty(kKwSearchChild, kXiKindComposite)) {
                child->Write(builder);
                (void)builder.EndComposite(kKwSearchChild);
            }
        } else if (IsNetworkTable(child->GetTable())) {
            request.Begin(kKwNetworkChild);
            WriteSource(request, *child, true);
            request.End(kKwNetworkChild);
            // Marks that the source has a nested network row, which makes MoveNext refresh the
            // caller's group after the copy. Execute must clear this flag before it calls
            // WriteSource, not after.
            refresh_ = 1;
        }
    }
    for (int32_t i = 0; i < row.GetFieldListCount(); ++i)
        request.AddText(kKwRowField, row.FieldListAt(i)->GetName(), kXiKindName);
}

// Does nothing without a held id, so it can be called in any state, and a range the server already
// ended causes no request.
void XiCvNetworkTableRangeImp::Release() {
    if (rangeId_ == -1)
        return;
    XiCvServerRequest request;
    request.Begin(kXiMsgRangeClose);
    request.AddText(kXiSrvDatabaseName, table_->GetDatabase() ? table_->GetDatabase()->GetName() : XiString(),
                    kXiKindName);
    request.AddShort(kXiSrvRangeId, rangeId_);
    request.End(kXiMsgRangeClose);
    // The id is forgotten before the request goes out and the reply is ignored, so a failed
    // release is not tried again.
    rangeId_ = -1;
    (void)request.Send();
}

// Sends the query once. Repeated calls return at the first test until MoveFirst clears the queried
// flag.
void XiCvNetworkTableRangeImp::Execute() {
    if (rangeId_ != -1 || queried_ || arguments_.IsEmpty())
        return;
    // Set before sending, so a query that came back empty or with an error still counts as sent
    // and GetRecordCount does not repeat it.
    queried_ = 1;
    readIndex_ = 0;
    refresh_ = 0;
    handedOut_ = 0;
    buffer_.RemoveAll();
    XiCvServerRequest request;
    request.Begin(kXiMsgRangeQuery);
    request.AddText(kXiSrvDatabaseName, table_->GetDatabase() ? table_->GetDatabase()->GetName() : XiString(),
                    kXiKindName);
    request.Begin(kXiSrvSource);
    const XiDbRowGroupImp* group = Group();
    if (group && group->GetAccessRowCount() > 0)
        WriteSource(request, *group->AccessRowAt(0), false);
    request.End(kXiSrvSource);
    if (arguments_->filter.IsSet()) {
        XiExpr filter;
        arguments_->filter->Clone(filter);
        request.AddExpression(kXiSrvFilter, WriteExpression(filter));
    }
    const XiDbSortOrder grouping = GroupingOf(*arguments_);
    const bool grouped = grouping.IsSet() && grouping->GetColumnCount() > 0;
    if (arguments_->sortOrder.IsSet()) {
        // With grouping, the grouping columns themselves are sent, because their positions refer
        // to the source rows that ColumnReference resolves. The default order made in Open points
        // into the result row and would name the wrong columns here.
        const XiDbSortOrder& order = grouped ? grouping : arguments_->sortOrder;
        request.Begin(kXiSrvOrder);
        for (int32_t i = 0; i < order->GetColumnCount(); ++i) {
            const XiDbOrderColumnImp* column = order->ColumnAt(i);
            request.Begin(kXiSrvOrderColumn);
            request.AddText(kXiSrvColumnName,
                            column->GetPosition().IsSet() ? ColumnReference(*column->GetPosition())
                                                          : XiString(),
                            kXiKindName);
            request.AddBool(kXiSrvDescending, column->IsDescending());
            request.End(kXiSrvOrderColumn);
        }
        request.End(kXiSrvOrder);
    }
    const auto aggregates = AggregatesOf(*arguments_);
    if (aggregates.IsSet()) {
        request.Begin(kXiSrvAggregates);
        for (int32_t i = 0; i < aggregates->GetCount(); ++i) {
            const XiDbAggregateImp* aggregate = aggregates->At(i);
            request.Begin(kXiSrvAggregate);
            // The aggregate's name travels under the kXiSrvNewLocation keyword.
            request.AddText(kXiSrvNewLocation, aggregate->GetName(), kXiKindName);
            request.AddShort(kXiSrvAggregateKind, aggregate->GetKind());
            if (aggregate->IsDistinct())
                request.AddBool(kXiSrvAggregateDistinct, true);
            // A bound argument is sent as an expression with its outside terms reduced to
            // constants; otherwise the aggregate goes as text.
            if (aggregate->GetBound().IsSet()) {
                XiExpr argument;
                aggregate->GetBound()->Clone(argument);
                request.AddExpression(kXiSrvAggregateExpression, WriteExpression(argument));
            } else {
                request.AddText(kXiSrvAggregateText, aggregate->GetText(kAggregateSqlForm), kXiKindString);
            }
            request.End(kXiSrvAggregate);
        }
        for (int32_t i = 0; grouped && i < grouping->GetColumnCount(); ++i) {
            const XiDbOrderColumnImp* column = grouping->ColumnAt(i);
            request.AddText(kXiSrvGroupColumn,
                            column->GetPosition().IsSet() ? ColumnReference(*column->GetPosition())
                                                          : XiString(),
                            kXiKindName);
        }
        request.End(kXiSrvAggregates);
    }
    request.End(kXiMsgRangeQuery);
    ReadRecordSet(request.Send());
}

// Builds one record and spreads the reply's flat list of values over its rows in order. With
// network rows of two and three columns, the fourth value lands in row 1, column 1.
void XiCvNetworkTableRangeImp::ReadRecord(const XiResNodeImp& values) {
    XiDbRowGroup record;
    if (resultRow_.IsSet())
        record = XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString(kAggregateRowName), *resultRow_));
    else if (Group())
        record = XiMake<XiDbRowGroupImp>(*Group());
    if (record.IsEmpty())
        return;
    int32_t rowIndex = 0;
    int32_t columnIndex = 0;
    // Rows of other kinds of tables get no values from the server.
    auto nextTarget = [&]() -> XiDbColumnImp* {
        while (rowIndex < record->GetAccessRowCount()) {
            XiDbAccessRowImp* row = record->AccessRowAt(rowIndex);
            const bool takes = resultRow_.IsSet() || IsNetworkTable(row->GetTable());
            if (row->GetRow().IsSet() && takes && columnIndex < row->GetRow()->GetColumnCount())
                return row->GetRow()->ColumnAt(columnIndex++);
            // A row that takes no values is cleared as the search passes it, so the copied record
            // does not keep what the group's row held.
            if (row->GetRow().IsSet() && !takes)
                row->GetRow()->ResetColumns();
            ++rowIndex;
            columnIndex = 0;
        }
        return nullptr;
    };
    for (int32_t i = 0; i < values.GetChildCount(); ++i) {
        const XiResNodeImp* value = values.ChildAt(i);
        if (value->GetKeywordId() != kXiSrvValue)
            continue;
        XiDbColumnImp* target = nextTarget();
        if (!target)
            break; // values past the last column are ignored
        TakeReplyValue(*target, *value);
    }
    buffer_.Append(record);
}

// Appends to the buffer without emptying it; Execute and FetchNext clear it before they send. An
// error is reported through the table and reading goes on with the next property.
void XiCvNetworkTableRangeImp::ReadRecordSet(const XiResNode& reply) {
    if (reply.IsEmpty()) {
        XinDebugLog("Error: No resource returned for Init/GetRecords.");
        return;
    }
    for (int32_t i = 0; const XiResNodeImp* property = ReplyPropertyAt(reply, i); ++i) {
        switch (property->GetKeywordId()) {
        case kXiMsgResultSet:
            for (int32_t j = 0; j < property->GetChildCount(); ++j) {
                const XiResNodeImp* part = property->ChildAt(j);
                int32_t number = 0;
                if (part->GetKeywordId() == kXiSrvRangeId && ReplyNumber(part, number))
                    rangeId_ = number;
                else if (part->GetKeywordId() == kXiSrvRecordCount && ReplyNumber(part, number))
                    recordCount_ = number;
                else if (part->GetKeywordId() == kXiSrvValues && part->GetKind() == kXiKindComposite)
                    ReadRecord(*part);
            }
            break;
        case kXiMsgServerError: {
            XiString text;
            (void)ReplyText(property, text);
            table_->ReportError(kXiDbErrAccess, text);
            break;
        }
        case kXiMsgEndOfData:
            // Records already read from this reply stay buffered. If id 7 and two records come
            // before the end mark, MoveNext still hands out both, and the third call finds no id
            // and returns false.
            rangeId_ = -1;
            break;
        default:
            break;
        }
    }
    readIndex_ = 0;
}

// The old block is dropped even when no range is held. The empty buffer is what tells MoveNext
// that the records have ended.
void XiCvNetworkTableRangeImp::FetchNext() {
    buffer_.RemoveAll();
    readIndex_ = 0;
    if (rangeId_ == -1)
        return;
    XiCvServerRequest request;
    request.Begin(kXiMsgRangeFetch);
    request.AddText(kXiSrvDatabaseName, table_->GetDatabase() ? table_->GetDatabase()->GetName() : XiString(),
                    kXiKindName);
    request.AddShort(kXiSrvRangeId, rangeId_);
    request.End(kXiMsgRangeFetch);
    ReadRecordSet(request.Send());
}

int32_t XiCvNetworkTableRangeImp::GetRecordCount(bool quick) {
    (void)quick;
    // A query sent from here loses no records: its first block stays buffered, and a following
    // MoveFirst reads it without querying again.
    if (recordCount_ == -1)
        Execute();
    return recordCount_;
}

bool XiCvNetworkTableRangeImp::MoveFirst(XiDbRowGroupImp& out) {
    if (handedOut_) {
        // Starting over: the server's range stands past the records handed
        // out, so it is released and the query sent again.
        Release();
        // Execute needs both the id gone and this flag cleared, otherwise it would return without
        // sending.
        queried_ = 0;
        buffer_.RemoveAll();
        readIndex_ = 0;
    }
    Execute();
    CheckState();
    return MoveNext(out);
}

// Needs an earlier MoveFirst or GetRecordCount; before a query there is neither buffer nor id, and
// the result is false. An empty block after a fetch also ends the walk, and the caller's group is
// then left untouched.
bool XiCvNetworkTableRangeImp::MoveNext(XiDbRowGroupImp& out) {
    CheckState();
    if (readIndex_ >= buffer_.GetCount()) {
        FetchNext();
        if (buffer_.GetCount() == 0)
            return false;
    }
    out.CopyFrom(*buffer_.AtAs<XiDbRowGroupImp>(readIndex_));
    // Must follow the copy, since the refresh works on the record now in the caller's group.
    if (refresh_)
        out.Refresh();
    ++readIndex_;
    handedOut_ = 1;
    return true;
}
