#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"

class XiDbRowImp;

// What a range is asked for: the records that satisfy the filter, copied into
// the first access row of the row group (to which the filter's column
// references are bound), in the sort order, with optional column lists for
// computed results and the aggregates wanted with the records. Its users set
// and read the members directly.
class XiDbRangeArgumentsImp : public XiImp {
    XI_TYPE_OWN(XiDbRangeArgumentsImp)

public:
    // Every handle empty, no aggregates, all flags cleared.
    XiDbRangeArgumentsImp() = default;
    XiDbRangeArgumentsImp(const XiExpr& filter, const XiDbRowGroup& rowGroup)
        : filter(filter), rowGroup(rowGroup) {}
    ~XiDbRangeArgumentsImp() override = default;

    XiExpr filter;                // empty: every record
    XiDbRowGroup rowGroup;        // receives each record in its first access row
    XiDbSortOrder sortOrder;      // the order asked for; empty: any
    XiHandleBase firstColumns;    // set together with the second by the views
    XiHandleBase secondColumns;   // set: records come in a row of these columns
    uint8_t firstFlags[3] = {};   // free for a range kind's own meaning
    uint8_t secondFlags[3] = {};  // likewise
    XiHandleArray aggregates{10}; // the aggregates asked for with the records
    XiHandleArray links{10};      // a view's no-records pairings, in order

    // --- The flags of SQL ranges, by name ------------------------------------
    //
    // An SQL table sets the join forms of its dialect before it makes a
    // range; the view sets forward-only for a one-pass read.
    void SetUpperCasePatterns(bool flag = true) noexcept { firstFlags[0] = flag ? 1 : 0; }
    bool IsUpperCasePatterns() const noexcept { return firstFlags[0] != 0; }
    void SetOuterKeyword(bool flag = true) noexcept { firstFlags[1] = flag ? 1 : 0; }
    bool IsOuterKeyword() const noexcept { return firstFlags[1] != 0; }
    void SetLeftJoin(bool flag = true) noexcept { firstFlags[2] = flag ? 1 : 0; }
    bool IsLeftJoin() const noexcept { return firstFlags[2] != 0; }
    void SetLeftOuterJoin(bool flag = true) noexcept { secondFlags[0] = flag ? 1 : 0; }
    bool IsLeftOuterJoin() const noexcept { return secondFlags[0] != 0; }
    void SetForwardOnly(bool flag = true) noexcept { secondFlags[1] = flag ? 1 : 0; }
    bool IsForwardOnly() const noexcept { return secondFlags[1] != 0; }
    void SetAggregateOrder(bool flag = true) noexcept { secondFlags[2] = flag ? 1 : 0; }
    bool IsAggregateOrder() const noexcept { return secondFlags[2] != 0; }
};

using XiDbRangeArguments = XiHandle<XiDbRangeArgumentsImp>;

// A cursor over the records of one table, made by the table from range
// arguments. This base fixes the interface of every engine's range and
// answers each optional operation with a refusal (false, -1 or 2) without
// reporting; the moves copy the record into the row group's first access
// row and answer false when there is none.
class XiDbRangeImp : public XiImp {
    XI_TYPE_OWN(XiDbRangeImp)

public:
    ~XiDbRangeImp() override = default;

    XiDbRangeImp(const XiDbRangeImp&) = delete;
    XiDbRangeImp& operator=(const XiDbRangeImp&) = delete;

    // The order the range promises; empty here.
    virtual void GetSortOrder(XiDbSortOrder& out) const { out.Reset(); }
    // The row of computed results; empty here.
    virtual void GetResultRow(XiHandle<XiDbRowImp>& out) const { out.Reset(); }
    virtual bool IsScrollable() const { return false; }
    virtual bool IsPositionless() const { return false; }
    // True once the range can deliver no more rows (a row came back in
    // error, or its query could not be written); false here.
    virtual bool HasFailed() const { return false; }
    // True when the range has to be made again before it can deliver (the
    // view then drops it); false here.
    virtual bool NeedsRequery() const { return false; }
    // Prepares the result; nothing here.
    virtual void Open(const XiDbRangeArguments& arguments) { (void)arguments; }
    // The number of records; -1 when it is not available (quickly).
    virtual int32_t GetRecordCount(bool quick) = 0;
    virtual bool UsesResultSet() const = 0;
    virtual bool MoveFirst(XiDbRowGroupImp& out) = 0;
    virtual bool MoveNext(XiDbRowGroupImp& out) = 0;
    // The current position; -1: none.
    virtual int32_t GetPosition() const { return -1; }
    virtual bool MoveLast(XiDbRowGroupImp& out) {
        (void)out;
        return false;
    }
    virtual bool MovePrevious(XiDbRowGroupImp& out) {
        (void)out;
        return false;
    }
    // The record whose key equals the key row.
    virtual bool FindRecord(const XiDbRowImp& key, XiDbRowGroupImp& out);
    // True when the range stands on the record its last move wrote out and
    // that record's order columns held the key row's values: a step from
    // the key may move on from here without finding the record again (nor
    // reading it again). False here.
    virtual bool StandsOn(const XiDbRowImp& key) {
        (void)key;
        return false;
    }
    // A caller that steps by the key of the record it stands on asks the
    // range to keep what StandsOn needs from each move on; a walk that only
    // moves on pays nothing for it. Nothing here.
    virtual void KeepStepKeys() {}
    // The record at the position.
    virtual bool MoveTo(int32_t position, XiDbRowGroupImp& out);
    // Positions on the key.
    virtual bool Seek(const XiDbRowImp& key, XiDbRowGroupImp& out);
    // -1, 0 or 1 by the records' order; 2: they cannot be compared.
    virtual int32_t CompareRecords(int32_t first, int32_t second) {
        (void)first;
        (void)second;
        return 2;
    }
    // -1, 0 or 1 by the order of the records the two groups hold; 2: they
    // cannot be compared (here).
    virtual int32_t CompareKeys(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) {
        (void)a;
        (void)b;
        return 2;
    }

protected:
    XiDbRangeImp() = default;
};

using XiDbRange = XiHandle<XiDbRangeImp>;
