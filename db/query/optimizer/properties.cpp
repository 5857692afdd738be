/*
 * Describes what the optimizer knows about rows and orders: keys and foreign keys as lists of
 * (row, column) places, the columns an expression yields, the order a plan delivers, the bounds
 * put on an index, and summed costs. Logical properties hold rows of attributes and answer whether
 * a column or a whole key is present. Physical properties wrap a key and an order kind, and
 * compare by key prefix. A plan index collects bounds one comparison at a time through AddBound;
 * IsUsable then tells whether they form one range of the index. Objects are shared by handle, so
 * some checks compare places and others object identity.
 */
#include "db/query/optimizer/properties.h"

#include "core/values/value.h"
#include "db/core/field.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/row.h"
#include "db/core/table.h"

namespace {

XiHandle<XiDbOptKeyAttrImp> MakePart(int32_t row, int32_t column, bool descending) {
    return XiMake<XiDbOptKeyAttrImp>(XiMake<XiDbArrayPositionImp>(row, column), descending);
}

// Keeps each part's descending flag, unlike StoredOrderOf below, which describes the physical walk
// of an index and marks every part ascending.
void AddPartsOf(XiDbOptKeyPropImp& key, const XiHandleArray& parts, int32_t rowIndex) {
    for (int32_t i = 0; i < parts.GetCount(); ++i) {
        const XiDbIndexFieldImp* part = parts.AtAs<XiDbIndexFieldImp>(i);
        key.AppendPart(MakePart(rowIndex, part->GetFieldPosition(), part->IsDescending()));
    }
}

const XiDbArrayPositionImp& AttributeAt(const XiHandleArray& list, int32_t i) {
    return *list.AtAs<XiDbArrayPositionImp>(i);
}

bool ListHasAttribute(const XiHandleArray& list, const XiDbArrayPositionImp& attribute) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (AttributeAt(list, i).SamePlace(attribute))
            return true;
    }
    return false;
}

// Compares identity, not place: two separate part objects for the same row and column do not match
// here. ListHasAttribute is the test by place.
bool ListHasObject(const XiHandleArray& list, const XiImp* object) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (list.At(i).Get() == object)
            return true;
    }
    return false;
}

// Both handles must be set, since the value is dereferenced; callers test the stored bound first.
// The result is read as -1, 0 or 1 for value below, equal to or above the bound.
int32_t CompareValues(const XiHandleBase& value, const XiHandleBase& bound) {
    XiHandle<XiValueImp> v = XiHandle<XiValueImp>::Cast(value);
    return v->Compare(XiHandle<XiValueImp>::Cast(bound), 1);
}

} // namespace

// ---- keys ----

XiDbOptKeyPropImp::XiDbOptKeyPropImp(const XiDbKeyImp& key, int32_t rowIndex) {
    AddPartsOf(*this, key.GetParts(), rowIndex);
}

XiDbOptKeyPropImp::XiDbOptKeyPropImp(const XiDbIndexImp& index, int32_t rowIndex) {
    AddPartsOf(*this, index.GetParts(), rowIndex);
}

void XiDbOptKeyPropImp::AppendParts(const XiDbOptKeyPropImp& other) {
    // The count is taken before the loop because appending a key to itself lengthens the list
    // being read; a key of 2 parts ends with 4 instead of growing without end. The part objects
    // are shared, not copied.
    const int32_t n = other.PartCount(); // other may be this key
    for (int32_t i = 0; i < n; ++i)
        parts_.Append(other.parts_.At(i));
}

// Needs the same places in the same sequence and the same count; the direction of a part is
// ignored.
bool XiDbOptKeyPropImp::MatchesAttributes(const XiHandleArray& attributes) const {
    if (PartCount() != attributes.GetCount())
        return false;
    for (int32_t i = 0; i < PartCount(); ++i) {
        if (!PartAt(i)->attribute->SamePlace(AttributeAt(attributes, i)))
            return false;
    }
    return true;
}

// Direction counts here as well as place. A key with no parts is a prefix of every key, and a key
// is a prefix of itself.
bool XiDbOptKeyPropImp::IsPrefixOf(const XiDbOptKeyPropImp& other) const {
    if (PartCount() > other.PartCount())
        return false;
    for (int32_t i = 0; i < PartCount(); ++i) {
        const XiDbOptKeyAttrImp* mine = PartAt(i);
        const XiDbOptKeyAttrImp* theirs = other.PartAt(i);
        if (!mine->attribute->SamePlace(*theirs->attribute) || mine->descending != theirs->descending)
            return false;
    }
    return true;
}

// True only when this key holds the very part objects of the other, in any sequence, as it does
// after AppendParts. An equal part built separately does not count.
bool XiDbOptKeyPropImp::ContainsPartsOf(const XiDbOptKeyPropImp& other) const {
    for (int32_t i = 0; i < other.PartCount(); ++i) {
        if (!ListHasObject(parts_, other.PartAt(i)))
            return false;
    }
    return true;
}

// ---- foreign keys ----

XiDbOptForeignKeyPropImp::XiDbOptForeignKeyPropImp(const XiDbForeignKeyImp& foreignKey,
                                                   int32_t referencingRow, int32_t referencedRow) {
    // The local handle keeps the referenced table alive while the raw primary key pointer into it
    // is used.
    XiHandle<XiDbTableImp> table = foreignKey.GetReferencedTable();
    const XiDbKeyImp* primary = table.IsSet() ? table->PrimaryKey() : nullptr;
    const int32_t keyParts = primary ? primary->GetPartCount() : 0;
    // Parts are paired by position with the primary key and stop at the shorter of the two.
    // Without a referenced table or a primary key no pair is added.
    for (int32_t i = 0; i < foreignKey.GetPartCount() && i < keyParts; ++i) {
        AddPair(MakePart(referencingRow, foreignKey.PartAt(i)->GetFieldPosition(), false),
                MakePart(referencedRow, primary->PartAt(i)->GetFieldPosition(), false));
    }
}

void XiDbOptForeignKeyPropImp::AddPair(const XiHandle<XiDbOptKeyAttrImp>& referencing,
                                       const XiHandle<XiDbOptKeyAttrImp>& referenced) {
    // The two lists run in parallel: entry i of one belongs to entry i of the other, so they must
    // grow together.
    referencing_.Append(referencing);
    referenced_.Append(referenced);
}

// Each side is tested by membership, so sequence and extra attributes do not matter: referencing
// (0, 1) and referenced (1, 0) match the lists {(0, 4), (0, 1)} and {(1, 0)}.
bool XiDbOptForeignKeyPropImp::Matches(const XiHandleArray& a, const XiHandleArray& b) const {
    for (int32_t i = 0; i < referencing_.GetCount(); ++i) {
        if (!ListHasAttribute(a, *referencing_.AtAs<XiDbOptKeyAttrImp>(i)->attribute))
            return false;
    }
    for (int32_t i = 0; i < referenced_.GetCount(); ++i) {
        if (!ListHasAttribute(b, *referenced_.AtAs<XiDbOptKeyAttrImp>(i)->attribute))
            return false;
    }
    return true;
}

bool XiDbOptForeignKeyPropImp::TargetsWithin(const XiDbOptKeyPropImp& key) const {
    for (int32_t i = 0; i < referenced_.GetCount(); ++i) {
        if (!ListHasObject(key.Parts(), referenced_.At(i).Get()))
            return false;
    }
    return true;
}

// ---- rows and logical properties ----

bool XiDbOptLogicalRowImp::Contains(const XiDbArrayPositionImp& attribute) const {
    // The empty test must come first, because RowIndex reads the first attribute.
    if (attributes_.GetCount() == 0 || RowIndex() != attribute.GetRowIndex())
        return false;
    for (int32_t i = 0; i < attributes_.GetCount(); ++i) {
        if (AttributeAt(attributes_, i).GetColumnIndex() == attribute.GetColumnIndex())
            return true;
    }
    return false;
}

int32_t XiDbOptLogicalRowImp::RowIndex() const noexcept {
    assert(attributes_.GetCount() > 0);
    // The first attribute speaks for the whole row, so all attributes of a row must carry the same
    // row index. AddTableRow and Project both build rows that way.
    return AttributeAt(attributes_, 0).GetRowIndex();
}

XiHandle<XiDbOptForeignKeyPropImp> XiDbOptLogicalPropImp::GetForeignKey(int32_t i) const {
    // An index outside the list gives an empty handle instead of failing.
    if (i < 0 || i >= foreignKeys_.GetCount())
        return {};
    return XiHandle<XiDbOptForeignKeyPropImp>::Cast(foreignKeys_.At(i));
}

// Always appends a new row, without looking for one of the same index. A buffer without columns
// leaves an empty row, which FindRow and Contains pass over.
void XiDbOptLogicalPropImp::AddTableRow(const XiDbRowImp& buffer, int32_t rowIndex) {
    XiHandle<XiDbOptLogicalRowImp> row = XiMake<XiDbOptLogicalRowImp>();
    for (int32_t i = 0; i < buffer.GetColumnCount(); ++i)
        row->Append(XiMake<XiDbArrayPositionImp>(rowIndex, buffer.ColumnAt(i)->GetPosition()));
    rows_.Append(row);
}

void XiDbOptLogicalPropImp::AddRowsOf(const XiDbOptLogicalPropImp& other) {
    // Counted first for the same reason as in AppendParts: other may be this object. The row
    // objects are shared, so a later change to one shows in both properties.
    const int32_t n = other.rows_.GetCount();
    for (int32_t i = 0; i < n; ++i)
        rows_.Append(other.rows_.At(i));
}

// Returns the first row with this index, or null. The pointer is borrowed from the row list and is
// valid only while that list holds the row.
XiDbOptLogicalRowImp* XiDbOptLogicalPropImp::FindRow(int32_t rowIndex) const {
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        XiDbOptLogicalRowImp* row = rows_.AtAs<XiDbOptLogicalRowImp>(i);
        if (row->Attributes().GetCount() > 0 && row->RowIndex() == rowIndex)
            return row;
    }
    return nullptr;
}

// Regroups the attributes by row index into new row objects, leaving the source rows untouched.
// The list (0, 1), (0, 3), (2, 0), (0, 5) gives the row (0, 1), (0, 3), (0, 5) and the row (2, 0).
// Repeated attributes are kept.
XiHandle<XiDbOptLogicalPropImp> XiDbOptLogicalPropImp::Project(const XiHandleArray& attributes) const {
    XiHandle<XiDbOptLogicalPropImp> result = XiMake<XiDbOptLogicalPropImp>(cardinality_, selectivity_);
    // Key, foreign keys, cardinality and selectivity carry over unchanged, even when the
    // projection drops the key's columns; ContainsKey tells whether they are still there.
    result->key_ = key_;
    for (int32_t i = 0; i < foreignKeys_.GetCount(); ++i)
        result->foreignKeys_.Append(foreignKeys_.At(i));
    XiDbOptLogicalRowImp* current = nullptr;
    int32_t previousRow = -1;
    for (int32_t i = 0; i < attributes.GetCount(); ++i) {
        const XiDbArrayPositionImp& attribute = AttributeAt(attributes, i);
        // A run of attributes from one row reuses the current row without a search. The null test
        // covers the first attribute, whatever its row index.
        if (!current || attribute.GetRowIndex() != previousRow) {
            current = result->FindRow(attribute.GetRowIndex());
            if (!current) {
                XiHandle<XiDbOptLogicalRowImp> row = XiMake<XiDbOptLogicalRowImp>();
                result->rows_.Append(row);
                // The raw pointer outlives the local handle because the result's row list now
                // holds the row. The row is still empty here and gets its first attribute below,
                // before the next FindRow.
                current = row.Get();
            }
            previousRow = attribute.GetRowIndex();
        }
        current->Append(XiDbOptAttribute::Cast(attributes.At(i)));
    }
    return result;
}

bool XiDbOptLogicalPropImp::ContainsAttribute(const XiDbArrayPositionImp& attribute) const {
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        if (rows_.AtAs<XiDbOptLogicalRowImp>(i)->Contains(attribute))
            return true;
    }
    return false;
}

// Looks at places only, not directions; a key with no parts is always contained.
bool XiDbOptLogicalPropImp::ContainsKey(const XiDbOptKeyPropImp& key) const {
    for (int32_t i = 0; i < key.PartCount(); ++i) {
        if (!ContainsAttribute(*key.PartAt(i)->attribute))
            return false;
    }
    return true;
}

// ---- physical properties ----

namespace {

// What a walk of the index delivers: the file engine keeps every key in
// ascending value order, whatever a part's descending flag says.
XiHandle<XiDbOptKeyPropImp> StoredOrderOf(const XiDbIndexImp& index, int32_t rowIndex) {
    auto key = XiMake<XiDbOptKeyPropImp>();
    for (int32_t i = 0; i < index.GetPartCount(); ++i)
        key->AppendPart(MakePart(rowIndex, index.PartAt(i)->GetFieldPosition(), false));
    return key;
}

} // namespace

const XiHandle<XiDbOptPhysicalPropImp>& XiDbOptNoOrder() {
    // One shared instance serves every caller, so it must not be changed through the handle.
    static const XiHandle<XiDbOptPhysicalPropImp> none = XiMake<XiDbOptPhysicalPropImp>();
    return none;
}

XiDbOptPhysicalPropImp::XiDbOptPhysicalPropImp(const XiDbIndexImp& index, int32_t rowIndex, int32_t orderKind)
    : key_(StoredOrderOf(index, rowIndex)), orderKind_(orderKind) {}

XiDbOptPhysicalPropImp::XiDbOptPhysicalPropImp(const XiHandle<XiDbOptKeyPropImp>& key, int32_t orderKind)
    : key_(key), orderKind_(orderKind) {}

namespace {

const XiDbOptKeyPropImp& KeyOrEmpty(const XiHandle<XiDbOptKeyPropImp>& key) {
    // Stands in for an unset key, so comparisons need no null case. The object is never deleted
    // and so stays valid during static destruction.
    static const XiDbOptKeyPropImp* const empty = new XiDbOptKeyPropImp();
    return key.IsSet() ? *key : *empty;
}

} // namespace

bool XiDbOptPhysicalPropImp::IsSatisfiedBy(const XiDbOptPhysicalPropImp& delivered) const {
    // If either side has no order, both must have none; an ordered delivery does not answer true
    // for an unordered requirement.
    if (orderKind_ == kNoOrder || delivered.orderKind_ == kNoOrder)
        return orderKind_ == delivered.orderKind_;
    if (orderKind_ != delivered.orderKind_)
        return false;
    // The delivered order may be longer: a requirement on (0, 1) is met by (0, 1), (0, 2) of the
    // same directions, but not the other way round.
    return KeyOrEmpty(key_).IsPrefixOf(KeyOrEmpty(delivered.key_));
}

// Compares parts and directions but not the order kind. Two unset keys are the same, and an unset
// key equals one with no parts.
bool XiDbOptPhysicalPropImp::SameParts(const XiDbOptPhysicalPropImp& other) const {
    if (key_.Get() == other.key_.Get())
        return true;
    const XiDbOptKeyPropImp& mine = KeyOrEmpty(key_);
    const XiDbOptKeyPropImp& theirs = KeyOrEmpty(other.key_);
    return mine.PartCount() == theirs.PartCount() && mine.IsPrefixOf(theirs);
}

// ---- plan index ----

XiDbOptPlanIndexImp::XiDbOptPlanIndexImp(const XiHandle<XiDbIndexImp>& index) : index(index) {
    const int32_t parts = index.IsSet() ? index->GetPartCount() : 0;
    // Both lists get one slot per index part up front, since the Add methods assign by position.
    // An unset slot means that side is open.
    for (int32_t i = 0; i < parts; ++i) {
        startValues.Append(XiHandleBase());
        endValues.Append(XiHandleBase());
    }
}

int32_t XiDbOptPlanIndexImp::PartOf(const XiDbArrayPositionImp& attribute) const {
    if (index.IsNull())
        return -1;
    for (int32_t i = 0; i < index->GetPartCount(); ++i) {
        // Only the column is compared, so the attribute must already belong to the row of the
        // indexed table.
        if (index->PartAt(i)->GetFieldPosition() == attribute.GetColumnIndex())
            return i;
    }
    return -1;
}

bool XiDbOptPlanIndexImp::AddBound(int32_t code, const XiDbArrayPositionImp& attribute,
                                   const XiHandle<XiValueImp>& value) {
    // The switch below leans on this range test: its default takes any remaining code as an
    // exclusive lower bound, so a new code placed inside the range would land there.
    if (code < kXiOptCodeLessEqual || code > kXiOptCodeEqual)
        return false;
    const int32_t p = PartOf(attribute);
    if (p < 0)
        return false;
    // The bounds are values along the engine's key order, which is ascending
    // on a descending part too: the comparison is taken as it reads.
    if (code == kXiOptCodeEqual)
        return AddEqual(p, value);
    // boundDepth is the deepest part with a bound, and includeStart and includeEnd speak for that
    // part alone. A range on an earlier part is therefore refused; only an equality may still go
    // there.
    if (p < boundDepth)
        return false;
    // Moving to a deeper part drops the flags of the old one. The new part has no values yet, so
    // its first bound sets the flag for its side.
    if (p != boundDepth) {
        includeStart = 0;
        includeEnd = 0;
        boundDepth = p;
    }
    switch (code) {
    case kXiOptCodeLessEqual:
        return AddUpper(p, value, true);
    case kXiOptCodeGreaterEqual:
        return AddLower(p, value, true);
    case kXiOptCodeLess:
        return AddUpper(p, value, false);
    default:
        return AddLower(p, value, false);
    }
}

bool XiDbOptPlanIndexImp::AddUpper(int32_t p, const XiHandle<XiValueImp>& value, bool inclusive) {
    const XiHandleBase& start = startValues.At(p);
    const XiHandleBase& end = endValues.At(p);
    // Refuses an end that would leave the range empty. With an included start of 5, "<= 5" is
    // accepted and leaves just 5, while "< 5" is refused; with an excluded start of 5 both are
    // refused.
    if (start.IsSet()) {
        const int32_t c = CompareValues(value, start);
        if (inclusive && includeStart && c == -1)
            return false;
        if ((!inclusive || !includeStart) && c != 1)
            return false;
    }
    if (end.IsSet()) {
        const int32_t c = CompareValues(value, end);
        // Keeps the tighter end. Against "<= 9", "<= 12" changes nothing, while "< 9" compares
        // equal and replaces it, as excluding 9 is tighter.
        if (inclusive ? c != -1 : c == 1)
            return true; // the present end is at least as tight
    }
    endValues.At(p) = value;
    includeEnd = inclusive ? 1 : 0;
    return true;
}

// Mirror of AddUpper, so the two must change together. With an included end of 9, ">= 9" is
// accepted and "> 9" is refused.
bool XiDbOptPlanIndexImp::AddLower(int32_t p, const XiHandle<XiValueImp>& value, bool inclusive) {
    const XiHandleBase& start = startValues.At(p);
    const XiHandleBase& end = endValues.At(p);
    if (end.IsSet()) {
        const int32_t c = CompareValues(value, end);
        if (inclusive && includeEnd && c == 1)
            return false;
        if ((!inclusive || !includeEnd) && c != -1)
            return false;
    }
    if (start.IsSet()) {
        const int32_t c = CompareValues(value, start);
        // On equal values only an exclusive bound replaces the present start: "> 5" takes over
        // from ">= 5", but not the reverse.
        if (inclusive ? c != 1 : c == -1)
            return true; // the present start is at least as tight
    }
    startValues.At(p) = value;
    includeStart = inclusive ? 1 : 0;
    return true;
}

bool XiDbOptPlanIndexImp::AddEqual(int32_t p, const XiHandle<XiValueImp>& value) {
    const XiHandleBase& start = startValues.At(p);
    const XiHandleBase& end = endValues.At(p);
    if (start.IsSet()) {
        const int32_t c = CompareValues(value, start);
        // At the deepest part an excluded start needs a value strictly above it: after "> 5", "=
        // 5" is refused and "= 6" passes. The end is tested the same way below.
        if (p == boundDepth && !includeStart ? c != 1 : c == -1)
            return false;
    }
    if (end.IsSet()) {
        const int32_t c = CompareValues(value, end);
        if (p == boundDepth && !includeEnd ? c != -1 : c == 1)
            return false;
    }
    startValues.At(p) = value;
    endValues.At(p) = value;
    // An equality on an earlier part fills its slots but leaves depth and flags to the deeper
    // part. This lets bounds arrive in any sequence of parts: "<= 3" on part 1 is not usable
    // alone, but becomes so once "= 7" is added on part 0.
    if (p >= boundDepth) {
        boundDepth = p;
        includeStart = 1;
        includeEnd = 1;
    }
    return true;
}

// Usable means each part before the deepest is fixed to a single value, so the bounds cover one
// contiguous run of the index. The deepest part itself may be open on one side. A negative depth
// means no bound was taken.
bool XiDbOptPlanIndexImp::IsUsable() const {
    if (boundDepth < 0)
        return false;
    for (int32_t i = 0; i < boundDepth; ++i) {
        const XiHandleBase& start = startValues.At(i);
        const XiHandleBase& end = endValues.At(i);
        if (start.IsNull() || end.IsNull() || CompareValues(start, end) != 0)
            return false;
    }
    return true;
}

// ---- costs ----

double XiDbOptCostImp::Total(const XiDbOptLocalCost& local, const double* inputs, int32_t count,
                             double factor) noexcept {
    double value = local.value;
    // InfiniteCost is a marker tested by equality, so it is handed on as it is and kept out of the
    // arithmetic, here and for each input.
    if (value == InfiniteCost)
        return value;
    for (int32_t i = 0; i < count; ++i) {
        if (inputs[i] == InfiniteCost)
            return InfiniteCost;
        // Input 0 counts once and later inputs may run factor times. With a local cost of 10,
        // inputs 5 and 3 and factor 4, the total is 10 + 5 + 12 = 27, or 18 without
        // multiplyInputs.
        value += (local.multiplyInputs && i > 0) ? factor * inputs[i] : inputs[i];
    }
    return value;
}

// The same sum as Total, over cost objects instead of plain numbers; keep the two in step. Only
// value is written.
void XiDbOptCostImp::SetTotal(const XiDbOptCostImp& local, const XiHandleArray& inputs, double factor) {
    value = local.value;
    if (value == InfiniteCost)
        return;
    for (int32_t i = 0; i < inputs.GetCount(); ++i) {
        const double input = inputs.AtAs<XiDbOptCostImp>(i)->value;
        if (input == InfiniteCost) {
            // Replaces the partial sum already gathered in value.
            value = InfiniteCost;
            return;
        }
        value += (local.multiplyInputs && i > 0) ? factor * input : input;
    }
}
