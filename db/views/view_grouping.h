#pragma once

#include "core/array.h"
#include "core/object.h"
#include "db/core/sort_order.h"
#include "db/views/aggregate.h"

class XiDbViewImp;

// What makes a view an aggregate view: the grouping columns, the
// aggregates and, per grouping column, the field that identifies a result
// record. Owned by the view, reached through XiDbViewImp::Grouping(); the
// view's definition reader fills it.
class XiDbViewGrouping {
public:
    XiDbViewGrouping() = default;
    XiDbViewGrouping(const XiDbViewGrouping&) = delete;
    XiDbViewGrouping& operator=(const XiDbViewGrouping&) = delete;

    const XiDbSortOrder& GetGroupBy() const noexcept { return groupBy_; }
    const XiHandle<XiDbAggregateListImp>& GetAggregates() const noexcept { return aggregates_; }
    // XiDbIndexFieldImp per grouping column.
    const XiHandleArray& GetGroupKeyFields() const noexcept { return groupKeyFields_; }

private:
    friend class XiDbViewImp;
    friend class XiDbForeignKeyViewImp; // the related views read like their base
    friend class XiDbSetViewImp;

    XiDbSortOrder groupBy_;
    XiHandle<XiDbAggregateListImp> aggregates_;
    XiHandleArray groupKeyFields_{10}; // XiDbIndexFieldImp per grouping column
};
