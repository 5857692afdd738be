// The SQL range base: the SELECT text, the order of the rows, the result row
// of aggregate queries and the generic count.

#include "db/odbc/sql_range.h"

#include "db/core/domain.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "db/odbc/sql_select.h"
#include "db/views/aggregate.h"

// Turns range arguments into one SELECT text and has the derived class prepare and run it. Open
// calls BuildQueryText, which settles the order, lets XiDbSqlSelectBuilder write the statement and
// remakes the result row and fields of an aggregate query. GetRecordCount runs that statement to
// its end and prepares it again from the kept text, so it needs an earlier Open. Once queryFailed_
// is set, Open prepares nothing and the count is -1.
XiDbAbstractSqlTableRangeImp::XiDbAbstractSqlTableRangeImp(XiDbAbstractSqlTableImp& table) : table_(&table) {}

XiDbAbstractSqlTableRangeImp::~XiDbAbstractSqlTableRangeImp() = default;

void XiDbAbstractSqlTableRangeImp::Open(const XiDbRangeArguments& arguments) {
    (void)table_->Open();
    // Set before BuildQueryText, which looks up the grouping columns in it.
    rowGroup_ = arguments->rowGroup;
    CloseStatement();
    queryFailed_ = 0;
    queryText_ = BuildQueryText(arguments);
    // An empty text means that the builder found no rows or no database, and counts as a failure.
    if (queryFailed_ || queryText_.IsEmpty()) {
        queryFailed_ = 1;
        return;
    }
    ExecuteQuery(queryText_);
}

XiString XiDbAbstractSqlTableRangeImp::BuildQueryText(const XiDbRangeArguments& arguments) {
    auto grouping = XiDbSortOrder::Cast(arguments->firstColumns);
    if (grouping.IsSet() && !grouping->IsKindOf(XiDbSortOrderImp::StaticTypeId()))
        grouping.Reset();
    auto aggregates = XiHandle<XiDbAggregateListImp>::Cast(arguments->secondColumns);
    if (aggregates.IsSet() && !aggregates->IsKindOf(XiDbAggregateListImp::StaticTypeId()))
        aggregates.Reset();

    sortOrder_ = arguments->sortOrder;
    if (sortOrder_.IsEmpty()) {
        if (aggregates.IsSet()) {
            if (grouping.IsSet() && grouping->GetColumnCount() > 0) {
                sortOrder_ = XiMake<XiDbSortOrderImp>();
                // The result row starts with the grouping columns, so grouping column i is found
                // at row 0, column i.
                for (int32_t i = 0; i < grouping->GetColumnCount(); ++i)
                    (void)sortOrder_->AddOrderColumn(XiMake<XiDbOrderColumnImp>(
                        XiMake<XiDbArrayPositionImp>(0, i), grouping->ColumnAt(i)->IsDescending()));
            }
        } else if (table_->GetIndexCount() > 0) {
            XiDbIndex index;
            table_->GetIndex(index, 0);
            sortOrder_ = index->MakeSortOrder(0);
        }
    }

    // The arguments carry the settled order just while the builder is constructed, since the
    // builder takes its own handle to it; then the caller's order is put back.
    const XiDbSortOrder given = arguments->sortOrder;
    arguments->sortOrder = sortOrder_;
    XiDbSqlSelectBuilder builder(*arguments);
    arguments->sortOrder = given;

    resultFields_.clear();
    if (aggregates.IsSet()) {
        resultRow_ = XiMake<XiDbRowImp>();
        for (int32_t i = 0; grouping.IsSet() && i < grouping->GetColumnCount(); ++i) {
            XiDbColumn source = rowGroup_->GetColumn(*grouping->ColumnAt(i)->GetPosition());
            if (source.IsEmpty())
                continue;
            const XiHandle<XiValueTypeImp> type = source->GetValue()->GetType();
            resultFields_.push_back(MakeResultField(type));
            (void)resultRow_->AddColumn(source->GetName(), type, false, source->GetInfo());
        }
        for (int32_t i = 0; i < aggregates->GetCount(); ++i) {
            resultFields_.push_back(MakeResultField(
                XiHandle<XiValueTypeImp>(new XiDbDomainImp(aggregates->At(i)->GetResultTypeCode()))));
            aggregates->At(i)->AddResultColumn(*resultRow_);
        }
    }
    XiString text = builder.BuildSelect();
    // Asked after BuildSelect, because the filter is turned into text there.
    if (builder.FilterFailed())
        queryFailed_ = 1;
    return text;
}

int32_t XiDbAbstractSqlTableRangeImp::GetRecordCount(bool quick) {
    if (quick || queryFailed_)
        return -1;
    // The count moves over rows of its own, so the caller's current row keeps its values.
    XiDbRowGroup scratch =
        IsAggregateQuery() ? XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString("Temp"), *resultRow_))
                           : XiMake<XiDbRowGroupImp>(*table_);
    if (!ExecuteAndBind())
        return -1;
    int32_t count = 0;
    if (MoveFirst(*scratch)) {
        ++count;
        while (MoveNext(*scratch))
            ++count;
    }
    // Counting has used up the statement; preparing it again lets the next move start at the first
    // row.
    CloseStatement();
    ExecuteQuery(queryText_);
    return count;
}
