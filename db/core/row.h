#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/record_class.h"
#include "core/expr/expr_node.h"
#include "core/values/value.h"

class XiDbFieldImp;
class XiDbRowImp;
class XiDbTableImp;

// What a column knows beyond its name, type and value. Shared by every
// column copied from one another; the default value is the info's own copy.
class XiDbColumnInfoImp : public XiImp {
    XI_TYPE_OWN(XiDbColumnInfoImp)
    XI_POOLED(XiDbColumnInfoImp, 1000)

public:
    // Stores a copy of the default value (an empty handle: no default).
    XiDbColumnInfoImp(const XiString& heading, const XiString& description, bool allowNull,
                      const XiHandle<XiValueImp>& defaultValue, const XiString& globalName);

    // Assigns the default into the value, or makes the value null without one.
    void ApplyDefault(const XiHandle<XiValueImp>& value) const;

    const XiString& GetHeading() const noexcept { return heading_; }
    const XiString& GetDescription() const noexcept { return description_; }
    bool AllowsNull() const noexcept { return allowNull_ != 0; }
    const XiValue& GetDefaultValue() const noexcept { return defaultValue_; }
    const XiString& GetGlobalName() const noexcept { return globalName_; }

private:
    XiString heading_;
    XiString description_;
    uint8_t allowNull_;    // the column may be null
    XiValue defaultValue_; // own copy; empty when there is none
    XiString globalName_;
};

// One column of a row: its position there, its info and the variable of the
// row's object at that position. The column's name is the variable's name
// and its value the variable's value object, so writing into GetValue()
// changes the column. The owning row is a plain pointer: the row owns its
// columns.
class XiDbColumnImp : public XiImp {
    XI_TYPE_OWN(XiDbColumnImp)
    XI_POOLED(XiDbColumnImp, 1000)

public:
    XiDbColumnImp(XiDbRowImp* owner, int32_t position, const XiHandle<XiDbColumnInfoImp>& info,
                  const XiHandle<XiVariableImp>& variable);

    const XiString& GetName() const noexcept { return variable_->GetName(); }
    // The variable's own value object.
    const XiValue& GetValue() const noexcept;
    int32_t GetDataType() const noexcept { return GetValue()->GetTypeCode(); }
    int32_t GetPosition() const noexcept { return position_; }
    XiDbRowImp* GetOwner() const noexcept { return owner_; }
    const XiHandle<XiDbColumnInfoImp>& GetInfo() const noexcept { return info_; }
    const XiHandle<XiVariableImp>& GetVariable() const noexcept { return variable_; }
    void SetOwner(XiDbRowImp* owner, int32_t position) noexcept {
        owner_ = owner;
        position_ = position;
    }

    // The info's default, or null without one.
    void Reset() { info_->ApplyDefault(GetValue()); }
    // Evaluates the expression in the context and stores the result. A date,
    // time or date-time column reads the result as compact digits (YYYYMMDD,
    // HHmmssSSS, or both); an empty text makes it null. False, and the
    // column unchanged, when the expression gives no value or a compact text
    // is not exactly such digits.
    [[nodiscard]] bool SetFromExpression(const XiExpr& expression, const XiExprContext& context);

private:
    XiDbRowImp* owner_;                // the row holding the column; not counted
    int32_t position_;                 // index in the owner's column list
    XiHandle<XiDbColumnInfoImp> info_; // shared with copies of the column
    XiHandle<XiVariableImp> variable_; // the row object's variable at the position
};

using XiDbColumn = XiHandle<XiDbColumnImp>;

// The record buffer of the database layer: an ordered list of named, typed
// columns. A row is also an object of its record class (shared by the rows
// of one table and by copies of a row); each row has its own object and so
// its own values. Columns are reached by position (direct) or by name (a
// linear, case-insensitive scan of the class's declarations).
//
// Invariant: a row that owns its class alone has as many declarations,
// object variables and columns, in the same order. Rows sharing a class may
// see declarations of columns they do not have: a name found past this
// row's columns gives no column. A row that declares a column of its own
// (the adds that declare, AttachColumn) first takes a class of its own when
// another holds its class or the class runs past its columns, so the
// declaration lands at the column's position and no other row or copy ever
// reads it as one of its own.
class XiDbRowImp : public XiImp {
    XI_TYPE_OWN(XiDbRowImp)
    XI_POOLED(XiDbRowImp, 200)

public:
    // No columns, a record class of its own with an empty name.
    XiDbRowImp();
    // The source's structure (class shared, column infos shared) with fresh
    // values of the column types; the values are not copied.
    explicit XiDbRowImp(const XiDbRowImp& source);
    // No columns yet, over the given class (shared); columns follow with
    // AppendColumnCopy.
    XiDbRowImp(const XiHandle<XiDbRecordClassImp>& recordClass, int32_t capacity);
    // One column per field of the table, in field order, over the table's
    // row class.
    explicit XiDbRowImp(XiDbTableImp& table);
    ~XiDbRowImp() override = default;

    XiDbRowImp& operator=(const XiDbRowImp&) = delete;

    int32_t GetColumnCount() const noexcept { return columns_.GetCount(); }
    XiHandleArrayConstIterator GetColumnIterator() const noexcept {
        return XiHandleArrayConstIterator(columns_);
    }
    // REQUIRES: 0 <= index < GetColumnCount().
    XiDbColumnImp* ColumnAt(int32_t index) const noexcept {
        assert(index >= 0 && index < columns_.GetCount());
        return columns_.AtAs<XiDbColumnImp>(index);
    }
    // The column at the index, or null outside the row.
    XiDbColumnImp* ColumnAtOrNull(int32_t index) const noexcept {
        return index >= 0 && index < columns_.GetCount() ? columns_.AtAs<XiDbColumnImp>(index) : nullptr;
    }
    // The first column of that name (case ignored); empty when none.
    XiDbColumn FindColumn(const XiString& name) const;

    // The adds answer true when a column was added, false (row unchanged)
    // when duplicates are not allowed and the name is present. An empty info
    // makes one with allow-null from the type's nullable flag.
    bool AddColumn(const XiString& name, const XiHandle<XiValueTypeImp>& type, bool allowDuplicates,
                   const XiHandle<XiDbColumnInfoImp>& info);
    // Info from the field's heading, description, allow-null, default value
    // (copied) and global name; declares the column only when asked.
    bool AddFieldColumn(const XiDbFieldImp& field, bool allowDuplicates, bool declare);
    // Shares the column's info; the type is that of its current value.
    bool AddColumnLike(const XiDbColumnImp& column, bool allowDuplicates, bool declare);
    // As AddColumnLike without declaring (duplicates allowed), for a column
    // given by its name, info and a value: the column takes the value's type
    // and a copy of the value.
    void AppendColumnCopy(const XiString& name, const XiValue& value, const XiHandle<XiDbColumnInfoImp>& info);
    // The same step before the copy: the new column's value, as the column
    // was made, for a caller that sets it itself.
    XiValueImp& AppendColumnOfType(const XiString& name, const XiHandle<XiValueTypeImp>& type,
                                   const XiHandle<XiDbColumnInfoImp>& info);
    // Makes the other row's column object itself (and its variable) the last
    // column of this row as well. False when the other row has no column of
    // that name or this row has one.
    [[nodiscard]] bool AttachColumn(XiDbRowImp& other, const XiString& name);
    // Declares a column in the record class and, when the object exists, adds
    // a variable for it there (duplicates allowed).
    void DeclareColumn(const XiString& name, const XiHandle<XiValueTypeImp>& type);

    // The row's Object value, made on first use.
    XiValue GetObjectValue();
    // The scope in which the columns are variables by name.
    XiHandle<XiDbRecordScopeImp> GetVariableContext();
    const XiHandle<XiDbRecordClassImp>& GetRecordClass() const noexcept { return recordClass_; }

    // Each column's Reset: its default, or null.
    void ResetColumns();
    void SetAllNull();
    // Position by position; this row's surplus columns become null.
    void CopyValuesFrom(const XiDbRowImp& other);
    // Position by position, only values that differ; surplus columns stay.
    void CopyChangedValuesFrom(const XiDbRowImp& other);
    bool HasSameColumnTypes(const XiDbRowImp& other) const;
    // Column by column with nulls first; the first result that is not 0
    // (2: the values cannot be compared). A column this row has and the other
    // lacks cannot be compared either.
    int32_t Compare(const XiDbRowImp& other) const;
    // The same over the field positions of key or index parts
    // (XiDbIndexFieldImp), a descending part turning 1 and -1 round. A
    // position outside either row gives 2.
    int32_t CompareByKeyParts(XiHandleArrayConstIterator parts, const XiDbRowImp& other) const;
    // Renames every column's variable to "<prefix>.<name>"; the class's
    // declarations keep the short names, by which FindColumn still finds them.
    void QualifyColumnNames(const XiString& prefix);
    // "name(value) " for each column in order.
    XiString GetValuesText() const;

private:
    // Steps shared by the three adds once the name test has passed.
    void AppendColumn(const XiString& name, const XiHandle<XiValueTypeImp>& type, bool declare,
                      const XiHandle<XiDbColumnInfoImp>& info);
    bool NameTaken(const XiString& name) const { return recordClass_->IndexOf(name) >= 0; }
    // Before a declaration of this row's own: a class of its own (copied
    // from the shared one for the present columns) when the class is held
    // elsewhere or holds more declarations than this row has columns.
    void TakeOwnClassToGrow();
    void TakeOwnClassFallback();
    XiDbRecordObjectImp* Object();

    XiHandle<XiDbRecordClassImp> recordClass_; // shared with the table and copies; never empty
    XiValue objectValue_;                      // Object value of the record class; empty until used
    XiHandleArray columns_;                    // XiDbColumnImp in column order
};

using XiDbRow = XiHandle<XiDbRowImp>;

// From's value stored into each target where all of them are of one plain
// kind (a LongInt, VarString or Double), from is not null and no target is
// from: each target is left as the general conversion would leave it, and
// the source is read once. False, with nothing stored, where any of that
// does not hold.
template <size_t N> inline bool XiDbStorePlainValue(const XiValueImp* from, XiValueImp* const (&to)[N]) {
    if (!from || from->IsNull())
        return false;
    const int32_t code = from->GetTypeCode();
    for (const XiValueImp* target : to) {
        if (!target || target == from || target->GetTypeCode() != code)
            return false;
    }
    switch (code) {
    case kXiTypeLongInt: {
        int32_t number = 0;
        (void)from->PeekLongInt(number);
        for (XiValueImp* target : to)
            (void)target->StoreLongInt(number);
        return true;
    }
    case kXiTypeVarString: {
        // The conversion takes a text up to its first zero byte, which the
        // source has measured when it stored the text.
        const char* text = from->GetText();
        const int32_t length = from->LengthOfText(text);
        for (XiValueImp* target : to)
            (void)target->StoreMeasuredText(text, length);
        return true;
    }
    case kXiTypeDouble: {
        // Double into Double converts bit for bit: the number moves in
        // place, through no conversion.
        double number = 0;
        (void)from->PeekDouble(number);
        for (XiValueImp* target : to)
            (void)target->StoreDouble(number);
        return true;
    }
    default:
        return false;
    }
}

// One column's value copied into another, leaving the target exactly as the
// target's own assignment (XiValueImp::Assign) leaves it. Record reads copy
// every column of every record several times; a LongInt, VarString or Double
// into a value of the same type is stored directly, inline, instead of
// through the general conversion. Both handles may be empty (nothing
// happens).
void XiDbCopyColumnValueOutOfLine(const XiValue& target, const XiValue& source);
inline void XiDbCopyColumnValue(const XiValue& target, const XiValue& source) {
    XiValueImp* const to[] = {target.Get()};
    if (!XiDbStorePlainValue(source.Get(), to))
        XiDbCopyColumnValueOutOfLine(target, source);
}
