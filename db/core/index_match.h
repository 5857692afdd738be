#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/expr/expr_node.h"
#include "core/values/value.h"
#include "db/core/key.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"

// How an engine keeps the entries of an index, which decides what a bound on
// a descending part means and which order a walk of the index delivers.
enum class XiDbKeyOrder : uint8_t {
    kPartDirections, // each part in its own direction (memory and dBase tables)
    kAscending,      // every part ascending, its descending flag unused (the file engine)
};

// The order of an index whose entries are all kept ascending: one column
// per part at (row index, field position).
XiDbSortOrder XiDbStoredIndexOrder(const XiDbIndexImp& index, int32_t rowIndex);

// How a filter bounds one index: the values at which a walk of the index
// starts and ends, and the part of the filter that the bounds do not
// express. The bounds use a prefix of the index: every part bound by an
// equality, then at most one part bound by inequalities. A filter that
// cannot be expressed stays whole in the remaining filter, so a range that
// walks the bounds and tests the remaining filter is always correct.
//
// Built once by the constructor; a plain record that a range owns.
class XiDbIndexMatch {
public:
    // Matches the filter against the index's parts in order; the filter's
    // column references are those of the row group's first access row. The
    // bounds are values along the engine's key order: on a descending part
    // kept in its own direction, a > 5 is an end bound.
    XiDbIndexMatch(const XiDbIndex& index, const XiExpr& filter, const XiDbRowGroup& rowGroup,
                   XiDbKeyOrder keyOrder = XiDbKeyOrder::kPartDirections);

    XiDbIndexMatch(const XiDbIndexMatch&) = delete;
    XiDbIndexMatch& operator=(const XiDbIndexMatch&) = delete;

    // Better for the wanted order: this index delivers it and the other's
    // does not; otherwise better when it binds more parts. Equal matches
    // keep the other (the earlier index).
    bool IsBetterThan(const XiDbIndexMatch& other, const XiDbSortOrder& wanted) const;

    // The order a walk of the index from its start to its end delivers.
    XiDbSortOrder GetDeliveredOrder(int32_t rowIndex) const;
    const XiDbIndex& GetIndex() const noexcept { return index_; }
    const XiExpr& GetRemainingFilter() const noexcept { return remaining_; }
    const XiHandleArray& GetStartValues() const noexcept { return startValues_; }
    const XiHandleArray& GetEndValues() const noexcept { return endValues_; }
    bool IsStartInclusive() const noexcept { return startInclusive_ != 0; }
    bool IsEndInclusive() const noexcept { return endInclusive_ != 0; }
    // The last part with a bound; -1 for none.
    int32_t GetLastBoundPart() const noexcept { return lastBoundPart_; }
    // Every bound part is bound by an equality (and at least one is).
    bool IsFullKey() const noexcept { return fullKey_ != 0; }

private:
    // What the filter leaves unexpressed after binding the part.
    XiExpr MatchPart(const XiDbIndexFieldImp& part, const XiExpr& filter);
    // Uses a comparison of the part's column with the value (column first).
    void TakeComparison(const XiDbIndexFieldImp& part, const XiValue& value, int32_t code);
    void SetStartValue(const XiValue& value) { SetBound(startValues_, value); }
    void SetEndValue(const XiValue& value) { SetBound(endValues_, value); }
    void SetBound(XiHandleArray& values, const XiValue& value);
    // The bound at the current part, or empty.
    XiValue BoundAt(const XiHandleArray& values) const;
    // True when the operand is defined in the row's context or designates
    // one of the row's columns.
    bool RefersToRow(const XiExpr& operand) const;
    // True when the operand is the row's column at the part's position.
    bool IsPartColumn(const XiExpr& operand, const XiDbIndexFieldImp& part) const;

    XiDbIndex index_;
    XiDbKeyOrder keyOrder_;         // how the engine keeps the index's entries
    XiExpr remaining_;              // what the bounds do not express; may be empty
    XiHandleArray startValues_{10}; // XiValueImp, one per bound part
    XiHandleArray endValues_{10};   // XiValueImp, one per bound part
    uint8_t startInclusive_ = 1;    // of the last part's start bound
    uint8_t endInclusive_ = 1;      // of the last part's end bound
    int32_t lastBoundPart_ = -1;    // the part being matched while building
    uint8_t fullKey_ = 0;           // while building: the current part got an equality
    XiDbRow row_;                   // the first access row of the group
    XiExprContext rowContext_;      // its variable context
};
