#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "db/core/sort_order.h"
#include "db/query/optimizer/task_blocks.h"

class XiDbKeyImp;
class XiDbIndexImp;
class XiDbForeignKeyImp;
class XiDbRowImp;
class XiValueImp;

// Value classes of the optimizer: keys and orders, logical properties of a
// group, physical properties of a plan, plan indexes narrowed by comparisons,
// costs and search contexts. All are shared through handles and not changed
// once handed on (a plan index only while it is being narrowed, a cost only
// by SetTotal, a context's bound and done flag by the search).
//
// An attribute is an XiDbArrayPositionImp (row index of the table occurrence,
// column index of the field); two attributes are equal when both indexes are,
// whatever objects they are.

using XiDbOptAttribute = XiHandle<XiDbArrayPositionImp>;

// True when both attributes name the same row and column.
inline bool XiDbOptSameAttribute(const XiDbArrayPositionImp& a, const XiDbArrayPositionImp& b) noexcept {
    return a.SamePlace(b);
}

// The cost constants, in abstract cost units.
constexpr double CostRowRead = 0.00005;
constexpr double CostRowCopy = 0.00002;
constexpr double CostPredicate = 0.00002;
constexpr double CostAggregateStep = 0.00003;
constexpr double CostCompareMove = 0.00006;
constexpr double CostIndexProbe = 0.001;
constexpr double CostRowIo = 0.03;
constexpr double RowsPerIndexPage = 100.0;
// The value of an infinite cost.
constexpr double InfiniteCost = -1.0;

// One part of a key or order; both fields are read directly.
class XiDbOptKeyAttrImp : public XiImp {
    XI_TYPE_OWN(XiDbOptKeyAttrImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptKeyAttrImp)

public:
    XiDbOptKeyAttrImp(const XiDbOptAttribute& attribute, bool descending)
        : attribute(attribute), descending(descending ? 1 : 0) {}

    XiDbOptAttribute attribute; // never empty
    uint8_t descending;         // 1 when the part sorts descending
};

// A key or a sort order: parts in key order.
class XiDbOptKeyPropImp : public XiImp {
    XI_TYPE_OWN(XiDbOptKeyPropImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptKeyPropImp)

public:
    XiDbOptKeyPropImp() = default;
    // One part per key (or index) part: (row index, field position), the
    // part's direction.
    XiDbOptKeyPropImp(const XiDbKeyImp& key, int32_t rowIndex);
    XiDbOptKeyPropImp(const XiDbIndexImp& index, int32_t rowIndex);

    const XiHandleArray& Parts() const noexcept { return parts_; }
    XiDbOptKeyAttrImp* PartAt(int32_t i) const noexcept { return parts_.AtAs<XiDbOptKeyAttrImp>(i); }
    int32_t PartCount() const noexcept { return parts_.GetCount(); }
    void AppendPart(const XiHandle<XiDbOptKeyAttrImp>& part) { parts_.Append(part); }
    // Appends the other key's part objects (shared) after this key's.
    void AppendParts(const XiDbOptKeyPropImp& other);

    // Same count and equal attributes position by position; directions are
    // not looked at.
    bool MatchesAttributes(const XiHandleArray& attributes) const;
    // Every part has an equal partner (attribute and direction) at the same
    // position of the other key, and this key is not the longer one.
    bool IsPrefixOf(const XiDbOptKeyPropImp& other) const;
    // Every part of the other key is the same object as some part of this.
    bool ContainsPartsOf(const XiDbOptKeyPropImp& other) const;

private:
    XiHandleArray parts_{10}; // XiDbOptKeyAttrImp
};

// A foreign-key relationship between two query rows.
class XiDbOptForeignKeyPropImp : public XiImp {
    XI_TYPE_OWN(XiDbOptForeignKeyPropImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptForeignKeyPropImp)

public:
    XiDbOptForeignKeyPropImp() = default;
    // Pairs field i of the foreign key with part i of the referenced table's
    // primary key; the walk ends with the shorter of the two, so a schema
    // whose counts differ gets no part without a partner.
    XiDbOptForeignKeyPropImp(const XiDbForeignKeyImp& foreignKey, int32_t referencingRow,
                             int32_t referencedRow);

    void AddPair(const XiHandle<XiDbOptKeyAttrImp>& referencing,
                 const XiHandle<XiDbOptKeyAttrImp>& referenced);
    const XiHandleArray& Referencing() const noexcept { return referencing_; }
    const XiHandleArray& Referenced() const noexcept { return referenced_; }

    // Every referencing attribute is in a, every referenced one in b (any
    // order).
    bool Matches(const XiHandleArray& a, const XiHandleArray& b) const;
    // Every referenced part is the same object as some part of the key.
    bool TargetsWithin(const XiDbOptKeyPropImp& key) const;

private:
    XiHandleArray referencing_{10}; // XiDbOptKeyAttrImp, ascending
    XiHandleArray referenced_{10};  // XiDbOptKeyAttrImp, ascending
};

// The attributes available from one query row; all share one row index.
class XiDbOptLogicalRowImp : public XiImp {
    XI_TYPE_OWN(XiDbOptLogicalRowImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptLogicalRowImp)

public:
    XiDbOptLogicalRowImp() = default;

    // False for an empty row or another row index; else whether some
    // attribute has the column index.
    bool Contains(const XiDbArrayPositionImp& attribute) const;
    // The row index of the first attribute.
    // REQUIRES: at least one attribute.
    int32_t RowIndex() const noexcept;
    void Append(const XiDbOptAttribute& attribute) { attributes_.Append(attribute); }
    const XiHandleArray& Attributes() const noexcept { return attributes_; }

private:
    XiHandleArray attributes_{10}; // XiDbArrayPositionImp
};

// The logical property of a group: cardinality (-1 for an item), key,
// foreign keys, rows of attributes and selectivity (items only).
class XiDbOptLogicalPropImp : public XiImp {
    XI_TYPE_OWN(XiDbOptLogicalPropImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptLogicalPropImp)

public:
    XiDbOptLogicalPropImp(double cardinality, double selectivity)
        : cardinality_(cardinality), selectivity_(selectivity) {}

    double Cardinality() const noexcept { return cardinality_; }
    double Selectivity() const noexcept { return selectivity_; }
    const XiHandle<XiDbOptKeyPropImp>& Key() const noexcept { return key_; }
    void SetKey(const XiHandle<XiDbOptKeyPropImp>& key) { key_ = key; }

    // Foreign key i, or an empty handle at or past the end.
    XiHandle<XiDbOptForeignKeyPropImp> GetForeignKey(int32_t i) const;
    void AddForeignKey(const XiHandle<XiDbOptForeignKeyPropImp>& foreignKey) {
        foreignKeys_.Append(foreignKey);
    }
    const XiHandleArray& ForeignKeys() const noexcept { return foreignKeys_; }
    // A new row with one attribute (row index, column position) per column.
    void AddTableRow(const XiDbRowImp& buffer, int32_t rowIndex);
    // Appends the other's row objects (shared).
    void AddRowsOf(const XiDbOptLogicalPropImp& other);
    void AddRow(const XiHandle<XiDbOptLogicalRowImp>& row) { rows_.Append(row); }
    const XiHandleArray& Rows() const noexcept { return rows_; }
    // A new property with this one's numbers, key and foreign keys and the
    // listed attributes grouped into rows by row index, first seen first.
    XiHandle<XiDbOptLogicalPropImp> Project(const XiHandleArray& attributes) const;

    bool ContainsAttribute(const XiDbArrayPositionImp& attribute) const;
    // Every part's attribute lies in some row.
    bool ContainsKey(const XiDbOptKeyPropImp& key) const;

private:
    XiDbOptLogicalRowImp* FindRow(int32_t rowIndex) const;

    double cardinality_;              // estimated rows; -1 for an item
    XiHandle<XiDbOptKeyPropImp> key_; // may be empty
    XiHandleArray foreignKeys_{10};   // XiDbOptForeignKeyPropImp
    XiHandleArray rows_{10};          // XiDbOptLogicalRowImp
    double selectivity_;              // fraction kept by a predicate
};

// An order that a plan delivers or a context requires.
class XiDbOptPhysicalPropImp : public XiImp {
    XI_TYPE_OWN(XiDbOptPhysicalPropImp)
    XI_POOLED(XiDbOptPhysicalPropImp, 200)

public:
    static constexpr int32_t kNoOrder = 0;
    static constexpr int32_t kOrdered = 2;

    XiDbOptPhysicalPropImp() = default;
    // The order a walk of the index delivers: its parts at the row index,
    // each ascending (the file engine's key order).
    XiDbOptPhysicalPropImp(const XiDbIndexImp& index, int32_t rowIndex, int32_t orderKind);
    XiDbOptPhysicalPropImp(const XiHandle<XiDbOptKeyPropImp>& key, int32_t orderKind);

    const XiHandle<XiDbOptKeyPropImp>& Key() const noexcept { return key_; }
    int32_t OrderKind() const noexcept { return orderKind_; }
    // Called on the required property: no order only by no order, else the
    // required key a prefix of the delivered one.
    bool IsSatisfiedBy(const XiDbOptPhysicalPropImp& delivered) const;
    // The same order kind and equal parts (attributes and directions).
    bool SameOrder(const XiDbOptPhysicalPropImp& other) const {
        if (orderKind_ != other.orderKind_)
            return false;
        return orderKind_ == kNoOrder || SameParts(other);
    }

private:
    // Equal parts, position by position (one key object is equal to itself).
    // Kept out of line: the winner lookups that call SameOrder mostly end
    // on the object or the kind, and stay small without the part loop.
    [[gnu::noinline]] bool SameParts(const XiDbOptPhysicalPropImp& other) const;

    XiHandle<XiDbOptKeyPropImp> key_; // empty when there is no order
    int32_t orderKind_ = kNoOrder;    // 0 none, 2 by the key
};

// No order, one shared object: properties never change once made, and a
// winner asked with the very object it was recorded for is found without
// comparing orders.
const XiHandle<XiDbOptPhysicalPropImp>& XiDbOptNoOrder();

// Operator codes of the comparisons that bound an index scan.
enum : int32_t {
    kXiOptCodeLessEqual = 18,
    kXiOptCodeGreaterEqual = 19,
    kXiOptCodeLess = 20,
    kXiOptCodeGreater = 21,
    kXiOptCodeEqual = 22,
};

// The bounds of an index scan, narrowed comparison by comparison. The fields
// are read directly by the indexed filter.
class XiDbOptPlanIndexImp : public XiImp {
    XI_TYPE_OWN(XiDbOptPlanIndexImp)
    XI_POOLED(XiDbOptPlanIndexImp, 200)

public:
    // One unbounded entry per index part; no depth yet.
    explicit XiDbOptPlanIndexImp(const XiHandle<XiDbIndexImp>& index);

    // Absorbs "attribute code value" into the bounds, which are values in
    // ascending order on every part; false when the
    // comparison cannot be used (other column, a part before the depth) or
    // contradicts a bound (empty range). A false answer may still have moved
    // the depth and cleared the include flags.
    bool AddBound(int32_t code, const XiDbArrayPositionImp& attribute, const XiHandle<XiValueImp>& value);
    // Every part before the depth is bounded by one equal start and end.
    bool IsUsable() const;
    bool IsDeeperThan(const XiDbOptPlanIndexImp& other) const noexcept {
        return boundDepth > other.boundDepth;
    }

    XiHandle<XiDbIndexImp> index;
    XiHandleArray startValues{10}; // XiValueImp per part; empty = unbounded
    XiHandleArray endValues{10};
    uint8_t includeStart = 0;
    uint8_t includeEnd = 0;
    int32_t boundDepth = -1; // deepest bounded part, -1 for none

private:
    int32_t PartOf(const XiDbArrayPositionImp& attribute) const;
    bool AddUpper(int32_t p, const XiHandle<XiValueImp>& value, bool inclusive);
    bool AddLower(int32_t p, const XiHandle<XiValueImp>& value, bool inclusive);
    bool AddEqual(int32_t p, const XiHandle<XiValueImp>& value);
};

// An operator's own cost as plain numbers: what a cost object of it would
// hold, for the search, which sums and compares costs far more often than
// it keeps one.
struct XiDbOptLocalCost {
    double value = 0.0;
    bool multiplyInputs = false; // the second and later inputs count times the first's rows
};

// A cost; the value -1 is infinite.
class XiDbOptCostImp : public XiImp {
    XI_TYPE_OWN(XiDbOptCostImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptCostImp)

public:
    explicit XiDbOptCostImp(double value, bool multiplyInputs = false)
        : value(value), multiplyInputs(multiplyInputs ? 1 : 0) {}

    // -1, 0 or 1; an infinite cost is greater than every finite one.
    int32_t Compare(const XiDbOptCostImp& other) const noexcept { return CompareValues(value, other.value); }
    // The same order over two costs' values, without cost objects.
    static int32_t CompareValues(double a, double b) noexcept {
        if (a == b)
            return 0;
        if (a == InfiniteCost)
            return 1;
        if (b == InfiniteCost)
            return -1;
        return a < b ? -1 : 1;
    }
    // This value = local + inputs; the second and later inputs times the
    // factor when the local cost multiplies inputs; infinite when any is.
    void SetTotal(const XiDbOptCostImp& local, const XiHandleArray& inputs, double factor);
    // The same over the inputs' values.
    void SetTotal(const XiDbOptCostImp& local, const double* inputs, int32_t count, double factor) {
        value = Total(local, inputs, count, factor);
    }
    // That total's value, without a cost to hold it.
    static double Total(const XiDbOptCostImp& local, const double* inputs, int32_t count,
                        double factor) noexcept {
        return Total(XiDbOptLocalCost{local.value, local.multiplyInputs != 0}, inputs, count, factor);
    }
    // The same over a local cost's plain numbers.
    static double Total(const XiDbOptLocalCost& local, const double* inputs, int32_t count,
                        double factor) noexcept;

    double value;
    uint8_t multiplyInputs;
};

// What a search task asks of a group: an order and the most it may cost.
class XiDbOptContextImp : public XiImp {
    XI_TYPE_OWN(XiDbOptContextImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptContextImp)

public:
    XiDbOptContextImp(const XiHandle<XiDbOptPhysicalPropImp>& required,
                      const XiHandle<XiDbOptCostImp>& upperBound, bool done = false, double epsilon = 0.0)
        : required(required), upperBound(upperBound), epsilon(epsilon), done(done ? 1 : 0) {}

    XiHandle<XiDbOptPhysicalPropImp> required;
    XiHandle<XiDbOptCostImp> upperBound;
    // The cost good enough for the search, the one its tasks carry: a plan
    // at or below it ends the search. 0.0 for an exhaustive search, which
    // hands its input searches 0.0 as well.
    double epsilon;
    uint8_t done;
};
