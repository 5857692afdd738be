#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/defs/scope.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"

class XiResNodeBuilder;
class XiResourceImp;

// The kinds of aggregate columns and their definition keywords.
enum XiDbAggregateKind : int32_t {
    kXiAggregateSum = 0,
    kXiAggregateAvg = 1,
    kXiAggregateMin = 2,
    kXiAggregateMax = 3,
    kXiAggregateCount = 4,
};

enum XiDbAggregateKeyword : int32_t {
    kXiKwAggregateSum = 2140,
    kXiKwAggregateAvg = 2141,
    kXiKwAggregateMin = 2109,
    kXiKwAggregateMax = 2142,
    kXiKwAggregateCount = 2143,
    kXiKwAggregateName = 2011,
    kXiKwAggregateArgument = 2102,
    kXiKwAggregateDistinct = 2186,
    kXiKwAggregateText = 2191,
};

// The text of a sort order: "row.column" per order column (the access row's
// alias, else its name), " DESC" after a descending one, joined by ","
// without blanks. A position outside the group reads "?".
XiString XiDbSortOrderText(const XiDbSortOrderImp& order, const XiDbRowGroupImp& group);

// One aggregate column of a query: its result name, kind, the argument as
// defined and as bound (empty when binding failed or none was defined), the
// DISTINCT flag (COUNT only) and an optional display text of the argument.
class XiDbAggregateImp : public XiImp {
    XI_TYPE_OWN(XiDbAggregateImp)

public:
    // DISTINCT is kept only for COUNT.
    XiDbAggregateImp(const XiString& name, int32_t kind, const XiExpr& defined, const XiExpr& bound,
                     bool distinct);
    // Reads the aggregate's composite; the argument is bound in the context.
    XiDbAggregateImp(int32_t kind, XiResourceImp& reader, const XiResScope& context);

    // "SUM(arg)", "COUNT(DISTINCT arg)", "COUNT(*)"; empty without bound
    // argument.
    XiString GetText(int32_t form) const;
    // LongInt for COUNT and without argument, else the argument's code.
    int32_t GetResultTypeCode() const;
    // Adds the result column to the row (no duplicates, no report).
    void AddResultColumn(XiDbRowImp& row) const;
    void Write(XiResNodeBuilder& builder) const;
    // The composite keyword of a kind; 0 outside the kinds.
    static int32_t KeywordOfKind(int32_t kind) noexcept;

    const XiString& GetName() const noexcept { return name_; }
    int32_t GetKind() const noexcept { return kind_; }
    bool IsDistinct() const noexcept { return distinct_ != 0; }
    const XiExpr& GetBound() const noexcept { return bound_; }
    const XiExpr& GetDefined() const noexcept { return defined_; }
    const XiString& GetDisplayText() const noexcept { return text_; }
    void SetDisplayText(const XiString& text) { text_ = text; }

private:
    XiString name_; // the result column's name
    int32_t kind_;  // XiDbAggregateKind
    XiExpr bound_;  // bound in the view's row-group context; may be empty
    uint8_t distinct_ = 0;
    XiString text_;  // display text of the argument; may be empty
    XiExpr defined_; // as read
};

using XiDbAggregate = XiHandle<XiDbAggregateImp>;

// A query's aggregates in definition order.
class XiDbAggregateListImp : public XiImp {
    XI_TYPE_OWN(XiDbAggregateListImp)

public:
    XiDbAggregateListImp() = default;

    void Add(const XiDbAggregate& aggregate) { aggregates_.Append(aggregate); }
    int32_t GetCount() const noexcept { return aggregates_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiDbAggregateImp* At(int32_t index) const noexcept {
        assert(index >= 0 && index < aggregates_.GetCount());
        return aggregates_.AtAs<XiDbAggregateImp>(index);
    }
    void WriteAll(XiResNodeBuilder& builder) const;

private:
    XiHandleArray aggregates_{10}; // XiDbAggregateImp
};
