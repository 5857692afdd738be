#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/field.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "core/expr/expr_node.h"

class XiDbDatabaseImp;
class XiDbTableImp;
class XiExprContextImp;

// Keywords of a foreign-key definition.
enum XiDbForeignKeyKeyword : int32_t {
    kXiKwForeignKeyName = 2011,
    kXiKwForeignKeyAllowNull = 2016,
    kXiKwForeignKeyPart = 2026,
    kXiKwForeignKeyTable = 2033,
    kXiKwForeignKeyDeleteRule = 2034,
    kXiKwForeignKeyUpdateRule = 2038,
    kXiKwForeignKeyMissingText = 2132,
    kXiKwForeignKeyRestrictText = 2133,
};

// Referential rules of deletes and updates.
enum XiDbReferenceRule : int32_t {
    kXiDbRuleRestrict = 0, // refuse while child rows exist
    kXiDbRuleCascade = 1,  // carry the change over to the child rows
    kXiDbRuleSetNull = 2,  // set the child rows' key fields to null
};

// A foreign key: fields of its own (child) table tied to the primary key of
// a referenced (parent) table, with a delete rule, an update rule and two
// message texts. Both tables are plain pointers; every table keeps a list of
// the keys that point at it and clears their pointers when it is destroyed,
// so neither pointer is ever left dangling. A resolved foreign key is also
// registered in its referenced table's list of referencing keys, which the
// referential actions walk. While the referenced table is named but not read yet
// the key is pending (table named, no referenced table).
class XiDbForeignKeyImp : public XiImp {
    XI_TYPE_OWN(XiDbForeignKeyImp)

public:
    // Everything empty, null, false or 0.
    XiDbForeignKeyImp() = default;
    // The referenced table is stored without registering the key with it.
    XiDbForeignKeyImp(const XiString& name, XiDbTableImp* referencedTable);
    // Reads a foreign-key definition at the reader's current property.
    XiDbForeignKeyImp(XiResourceImp& reader, XiDbTableImp& owningTable, XiDbDatabaseImp* database,
                      const XiHandle<XiExprContextImp>& definitionContext);
    // The copy for another table: name, both tables, null rule and rules;
    // parts ascending on the new table's fields at the same positions.
    XiDbForeignKeyImp(const XiDbForeignKeyImp& source, XiDbTableImp& newTable);
    // Unties the key from both tables.
    ~XiDbForeignKeyImp() override;

    XiDbForeignKeyImp& operator=(const XiDbForeignKeyImp&) = delete;

    bool ReadProperty(XiResourceImp& reader, XiDbTableImp& owningTable, XiDbDatabaseImp* database,
                      const XiHandle<XiExprContextImp>& definitionContext);

    const XiString& GetName() const noexcept { return name_; }
    XiDbTableImp* GetOwningTable() const noexcept { return owning_; }
    void SetOwningTable(XiDbTableImp* table) { Point(owning_, table); }
    // A handle to the referenced table; empty while unresolved.
    XiHandle<XiDbTableImp> GetReferencedTable() const;
    XiDbTableImp* ReferencedTable() const noexcept { return referenced_; }
    // Stores the table and registers this key with it, leaving the table it
    // was registered with before; null unties the key.
    void SetReferencedTable(XiDbTableImp* table);
    // Told by a table that is being destroyed: every pointer to it is cleared.
    void ForgetTable(const XiDbTableImp* table) noexcept;
    bool IsTableNamed() const noexcept { return tableNamed_ != 0; }
    bool AllowsNull() const noexcept { return allowNull_ != 0; }
    int32_t GetDeleteRule() const noexcept { return deleteRule_; }
    int32_t GetUpdateRule() const noexcept { return updateRule_; }
    void SetDeleteRule(int32_t rule) noexcept { deleteRule_ = rule; }
    void SetUpdateRule(int32_t rule) noexcept { updateRule_ = rule; }
    void SetAllowNull(bool flag) noexcept { allowNull_ = flag ? 1 : 0; }

    void AddField(const XiDbIndexField& part) { parts_.Append(part); }
    XiHandleArrayConstIterator GetFieldIterator() const noexcept {
        return XiHandleArrayConstIterator(parts_);
    }
    int32_t GetPartCount() const noexcept { return parts_.GetCount(); }
    // REQUIRES: 0 <= index < GetPartCount().
    XiDbIndexFieldImp* PartAt(int32_t index) const noexcept {
        assert(index >= 0 && index < parts_.GetCount());
        return parts_.AtAs<XiDbIndexFieldImp>(index);
    }

    // Reports with code 101 through the receiver: no referenced table named
    // (2091), a part count other than the primary key's (2084), a part whose
    // type differs from the primary key's (2085). A pending reference is
    // valid. False as well, without report, for a part that lies outside
    // either table.
    [[nodiscard]] bool Validate(const XiError& errors) const;
    // A group over the referenced table, made on first use; empty while
    // unresolved.
    XiDbRowGroup GetParentRowGroup();
    // Whether the parent of the child row is stored, looked up by the
    // child's key values through the referenced table's index on its
    // primary key, so a check costs one index search however large the
    // parent table is. False when it was not found that way: a key part
    // null or outside a row, a key shorter than the primary key, no index on
    // the primary key, or a table kind that finds nothing by index. A false
    // answer is therefore no proof that the parent is missing.
    bool FindParentByKey(const XiDbRowImp& childRow);
    // The restrict text, or message 2056 with the key's name.
    XiString GetRestrictMessage() const;
    // The missing-parent text, or the standard message for the child row.
    XiString GetMissingParentMessage(const XiDbRowImp& childRow) const;
    // ((child C1 = parent P1) AND (child C2 = parent P2) ...) over the rows'
    // own column variables, so it follows later changes of both rows. Empty
    // while unresolved, without parts, or when a part lies outside a row.
    XiExpr BuildMatchExpression(const XiDbRowImp& parentRow, const XiDbRowImp& childRow) const;
    // The same over the rows of two access rows, parent operand first.
    XiExpr BuildAccessRowMatchExpression(const XiDbAccessRowImp& parentRow,
                                         const XiDbAccessRowImp& childRow) const;
    // Points the key at the to-database's tables of the names of those it
    // holds from the from-database. False when either table's database is a
    // placeholder.
    [[nodiscard]] bool RetargetTables(XiDbDatabaseImp& from, XiDbDatabaseImp& to);

private:
    // Points one of the two table pointers at the table, keeping both tables'
    // lists of the keys that point at them up to date.
    void Point(XiDbTableImp*& slot, XiDbTableImp* table);
    void ReadReferencedTable(XiResourceImp& reader, XiDbDatabaseImp* database,
                             const XiHandle<XiExprContextImp>& definitionContext);
    void ReadRule(XiResourceImp& reader, bool deleteRule);
    // Shared walk of both match expressions.
    XiExpr BuildMatch(const XiDbRowImp& parentRow, const XiDbRowImp& childRow, bool parentFirst) const;

    XiString name_;
    XiString restrictText_;              // empty: the standard message
    XiString missingParentText_;         // empty: the standard messages
    XiDbTableImp* referenced_ = nullptr; // the parent table; not counted
    XiDbTableImp* owning_ = nullptr;     // the child table; not counted
    uint8_t tableNamed_ = 0;             // a referenced table was named, resolved or pending
    uint8_t allowNull_ = 0;              // the child fields may be null
    int32_t deleteRule_ = kXiDbRuleRestrict;
    int32_t updateRule_ = kXiDbRuleRestrict;
    XiHandleArray parts_{10};  // XiDbIndexFieldImp on the owning table's fields
    XiDbRowGroup parentGroup_; // over the referenced table; made on first use
};

using XiDbForeignKey = XiHandle<XiDbForeignKeyImp>;
