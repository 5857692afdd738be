#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/defs/scope.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/field.h"
#include "db/core/row.h"
#include "db/core/sort_order.h"

class XiDbDatabaseImp;
class XiDbRowGroupImp;
class XiDbTableImp;
class XiResNodeBuilder;
class XiResourceImp;
struct ActionExpression;

// Keywords of the definition of an access row.
enum XiDbAccessRowKeyword : int32_t {
    kXiKwRowName = 2011,
    kXiKwRowTable = 2033,
    kXiKwRowForeignKey = 2042,
    kXiKwRowCondition = 2102,
    kXiKwRowToMany = 2129,
    kXiKwRowDependent = 2130,
    kXiKwRowAlias = 2196,
    kXiKwRowKeyPair = 2203,
    kXiKwRowKeyField = 2204,
    kXiKwRowField = 2026,
};

// Change kinds a table reports to a client registration.
enum XiDbChangeMask : uint32_t {
    kXiDbChangeAllButInserts = 30, // updates, deletes, refreshes, resets
    kXiDbChangeAll = 31,
};

// A named current-record buffer over one table. Its row holds one column per
// table field (or, with a field list, the listed fields, primary-key fields
// first); each column's variable is named "<row name>.<column>", so that the
// expressions of a row group name columns through their row. The row selects
// its record by key fields paired with key expressions and an optional extra
// condition, copies values in from rows and other access rows and tells the
// rows that follow it (its dependents) to re-read.
//
// Invariants: key fields and bound key expressions are parallel lists of at
// most as many entries as key fields; without a field list a field's table
// position is its column index, with one column k is field-list entry k.
// The table is a plain pointer: a table may own what holds the row. A row
// over a table of a placeholder database waits in the process-wide pending
// list until ResolvePendingRows re-points it. Every live row is also linked
// into a process-wide chain, so that a database replaced by another can
// hand all rows over its tables to the new one (MoveRowsToDatabase).
class XiDbAccessRowImp : public XiImp {
    XI_TYPE_OWN(XiDbAccessRowImp)
    XI_POOLED(XiDbAccessRowImp, 200)

public:
    // No name, no table, no row.
    XiDbAccessRowImp();
    // A row of the table's fields named by the name (the table's name when
    // empty).
    XiDbAccessRowImp(const XiString& name, XiDbTableImp& table);
    // No table; a copy of the row definition (values included).
    XiDbAccessRowImp(const XiString& name, const XiDbRowImp& definition);
    // Name, table, a copy of the row, the field list, alias, extra condition,
    // key fields and bound key expressions (the key definitions only when the
    // other row was never bound). Dependents and the full row stay behind.
    XiDbAccessRowImp(const XiDbAccessRowImp& other);
    ~XiDbAccessRowImp() override;

    XiDbAccessRowImp& operator=(const XiDbAccessRowImp&) = delete;

    // --- Operations the kinds of access rows refine ------------------------

    // The key condition (each bound key expression equal to its column) AND
    // the extra condition; empty when neither exists.
    virtual void GetCondition(XiExpr& out);
    // The condition's script text; empty without condition.
    virtual void GetConditionText(XiString& out);
    // True when the row follows the given one, directly or further up.
    virtual bool DependsOn(const XiDbAccessRowImp* row) const;
    virtual bool IsSearch() const { return false; }
    virtual void GetSearchText(XiString& out) const { out = XiString(); }
    virtual void GetQualifiedSearchText(XiString& out) const { out = XiString(); }
    // The row this one follows, as a row group's copy re-creates it; empty here.
    virtual void GetParent(XiHandle<XiDbAccessRowImp>& out) const { out.Reset(); }
    // The change kinds a row group registers for on the row's table.
    virtual uint32_t GetChangeMask() const { return kXiDbChangeAllButInserts; }
    // Adds what the row needs to make a sort order unique; nothing here.
    virtual void AddKeyToSortOrder(XiDbSortOrderImp& order, int32_t rowIndex) const;
    // The row now reads the table: a new row of its fields (and a new saved
    // row when there was one).
    virtual void AttachTable(const XiHandle<XiDbTableImp>& table);
    // A new row of this kind following the new parent, added to the group.
    virtual XiHandle<XiDbAccessRowImp> Clone(XiDbAccessRowImp* newParent, XiDbRowGroupImp& group);
    // Recalculate of each dependent whose table is not one of the database
    // of the given table class.
    virtual void RecalculateDependentsExcept(const XiDbDatabaseImp* database, XiTypeId tableType);
    virtual void UpdateDependents();
    // Writes the row and, nested, its dependents under the builder's node.
    virtual void Write(XiResNodeBuilder& builder);
    virtual void Recalculate() {}
    virtual void Propagate(XiChangedVariableList& changed);
    // Binds each key definition in the context; appends one bound entry per
    // key field (empty where binding failed). A second call starts afresh.
    virtual void Bind(const XiResScope& context);
    // Each bound key expression's value into its key column.
    virtual void Evaluate(const XiExprContext& context);
    virtual void LinkParent(const XiExprContext&) {}
    virtual void GetSearchPositions(int32_t, XiHandleArray&, int32_t, XiHandleArray&) const {}
    // True when the row no longer waits for a placeholder database.
    virtual bool ResolveTable(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved);

    // --- Plain operations --------------------------------------------------

    const XiString& GetName() const noexcept { return name_; }
    // Also renames the column variables.
    void SetName(const XiString& name);
    const XiString& GetAlias() const noexcept { return alias_; }
    void SetAlias(const XiString& alias) { alias_ = alias; }
    XiDbTableImp* GetTable() const noexcept { return table_; }
    const XiDbRow& GetRow() const noexcept { return row_; }
    const XiDbRow& GetSavedRow() const noexcept { return savedRow_; }
    bool HasFieldList() const noexcept { return fieldList_.GetCount() > 0; }
    const XiExpr& GetExtraCondition() const noexcept { return extraCondition_; }
    void SetExtraCondition(const XiExpr& condition) { extraCondition_ = condition; }
    bool GetFlag() const noexcept { return flag_ != 0; }
    void SetFlag(bool flag) noexcept { flag_ = flag ? 1 : 0; }

    // A key field with its expression read from the reader's property.
    void AddKeyPair(const XiDbField& field, XiResourceImp& reader);
    // A key field with an expression given in code.
    void AddKeyPair(const XiDbField& field, const XiExpr& expression);
    int32_t GetKeyFieldCount() const noexcept { return keyFields_.GetCount(); }
    // REQUIRES: 0 <= index < GetKeyFieldCount().
    XiDbFieldImp* KeyFieldAt(int32_t index) const noexcept {
        assert(index >= 0 && index < keyFields_.GetCount());
        return keyFields_.AtAs<XiDbFieldImp>(index);
    }
    int32_t GetBoundKeyCount() const noexcept { return boundKeys_.GetCount(); }
    // Limits the row to listed fields, when the database allows it.
    void AddField(const XiDbField& field);
    int32_t GetFieldListCount() const noexcept { return fieldList_.GetCount(); }
    // REQUIRES: 0 <= index < GetFieldListCount().
    XiDbFieldImp* FieldListAt(int32_t index) const noexcept {
        assert(index >= 0 && index < fieldList_.GetCount());
        return fieldList_.AtAs<XiDbFieldImp>(index);
    }
    bool IsDependent(const XiDbAccessRowImp* row) const;
    void RemoveDependent(const XiDbAccessRowImp* row);
    void AddDependent(const XiHandle<XiDbAccessRowImp>& row) { dependents_.Append(row); }
    int32_t GetDependentCount() const noexcept { return dependents_.GetCount(); }
    // REQUIRES: 0 <= index < GetDependentCount().
    XiDbAccessRowImp* DependentAt(int32_t index) const noexcept {
        assert(index >= 0 && index < dependents_.GetCount());
        return dependents_.AtAs<XiDbAccessRowImp>(index);
    }
    // The saved row becomes a new copy of the row.
    void KeepSavedRow();
    // The column index of a table position: the position itself without a
    // field list, else the listed field's index or -1.
    int32_t FieldIndex(int32_t position) const;
    // The row's column at a table position; null when the row lacks it.
    XiDbColumnImp* ColumnAtPosition(int32_t position) const;
    // Same table, else the same layout of rows.
    bool IsCompatible(const XiDbAccessRowImp& other) const;
    // Copies a row's values in: by position when the counts agree, by table
    // position from a full row into a listed row, else by name (last source
    // column first) over reset columns.
    void AssignRow(const XiDbRowImp& source);
    // The same from a record of the table's shape held as values: value i is
    // the table's field i, named after it.
    void AssignValues(const XiValue* values, int32_t count, const XiDbTableImp& shape);
    void AssignSavedRow(const XiDbRowImp& source);
    // Copies another access row in, re-reading the record through the first
    // index where the field lists differ.
    void AssignFromAccessRow(const XiDbAccessRowImp& source);
    // The same from the source's saved row into this row's saved row, and
    // into this row's current row.
    void AssignSavedFromAccessRow(const XiDbAccessRowImp& source);
    void AssignFromSavedAccessRow(const XiDbAccessRowImp& source);
    // "Row:<name> Values: <values>".
    XiString GetDebugText() const;

    // Re-points the pending rows after a placeholder database was replaced;
    // a row that answers true leaves the list.
    static void ResolvePendingRows(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved);
    static int32_t PendingRowCount() noexcept;
    static bool IsPending(const XiDbAccessRowImp* row) noexcept;
    // Every live row over a table of the old database reads the new
    // database's table of the same name instead; a row whose table the new
    // database lacks keeps its table. Rows that no longer wait for a
    // placeholder leave the pending list.
    static void MoveRowsToDatabase(const XiDbDatabaseImp& old, XiDbDatabaseImp& replacement);

protected:
    // Enters the pending list when the table's database is a placeholder.
    void EnterPendingIfPlaceholder(bool atFront);
    static void EnterPending(XiDbAccessRowImp* row, bool atFront);
    // The table's primary-key parts (XiDbIndexFieldImp); null without key.
    const XiHandleArray* PrimaryParts() const;
    // Writes name, the key pairs (2203) and the dependents (2130); the kinds
    // write their own properties between name and key pairs.
    void WriteKeyPairsAndDependents(XiResNodeBuilder& builder);
    void WriteName(XiResNodeBuilder& builder);
    // Values of the row that differ from a copy: their variables into the list.
    static void AppendDifferences(XiChangedVariableList& changed, const XiDbRowImp& now,
                                  const XiDbRowImp* before);
    void SetTablePointer(XiDbTableImp* table) noexcept { table_ = table; }
    // True when some bound key expression, evaluated afresh, yields another
    // value object than its key column holds: the record must be read again.
    bool KeyValuesMoved() const;

private:
    // The chain of live rows: entered by every constructor, left by the destructor.
    void EnterChain() noexcept;
    void LeaveChain() noexcept;
    void Qualify();
    void QualifyColumn(int32_t index);
    // The field list's copy steps, shared by the two kinds of AssignFrom.
    void AssignListedFrom(const XiDbRowImp& sourceRow, const XiDbAccessRowImp& source, XiDbRowImp& target,
                          bool saved);
    void ReadByPrimaryIndex(XiDbRowImp& row);

    XiString name_;                 // also the qualifier of the column variables
    XiDbTableImp* table_ = nullptr; // not counted; null for a row from a row definition
    XiDbRow row_;                   // current values
    XiDbRow savedRow_;              // snapshot made by KeepSavedRow; empty until then
    XiDbRow fullRow_;               // with a field list: every field of the table
    uint8_t flag_ = 0;              // set by the named constructors
    XiString alias_;                // second name of the row in its group (exact case)
    XiExpr extraCondition_;         // ANDed to the key condition; may be empty
    XiHandleArray dependents_{10};  // XiDbAccessRowImp that follow this one
    XiHandleArray keyFields_{10};   // XiDbFieldImp selecting the record
    XiHandleArray boundKeys_{10};   // XiExprImp per key field; empty handles where binding failed
    std::vector<std::unique_ptr<ActionExpression>> keyDefinitions_; // as read, unbound
    XiHandleArray fieldList_{10};                                   // XiDbFieldImp; primary-key fields first
    XiDbAccessRowImp* chainPrevious_ = nullptr;                     // neighbours in the chain of live rows
    XiDbAccessRowImp* chainNext_ = nullptr;
};

using XiDbAccessRow = XiHandle<XiDbAccessRowImp>;
