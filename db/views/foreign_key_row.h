#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/expr/expr_node.h"
#include "db/core/access_row.h"
#include "db/core/foreign_key.h"

// An access row that follows a foreign key from its parent row of the same
// group. To-one: the parent's table holds the key and this row buffers the
// record it refers to. To-many: this row's table holds the key and buffers
// the first record that refers to the parent's record. Foreign-key field k
// pairs with part k of the referenced table's primary key.
//
// The parent is a plain pointer: the group that owns both rows keeps the
// parent alive while this row is its dependent.
class XiDbForeignKeyAccessRowImp : public XiDbAccessRowImp {
    XI_TYPE_KIND(XiDbForeignKeyAccessRowImp, XiDbAccessRowImp)
    XI_POOLED(XiDbForeignKeyAccessRowImp, 50)

public:
    // Over the key's referenced table (to-one) or, when the key's own table
    // is not the parent's, over that table (to-many; an empty name becomes
    // the table's). Joins the parent's dependents.
    XiDbForeignKeyAccessRowImp(const XiString& name, XiDbAccessRowImp& parent, const XiDbForeignKey& key);
    // The same key following the new parent (none: no parent, no join).
    XiDbForeignKeyAccessRowImp(const XiDbForeignKeyAccessRowImp& other, XiDbAccessRowImp* newParent);
    ~XiDbForeignKeyAccessRowImp() override = default;

    void GetCondition(XiExpr& out) override;
    bool DependsOn(const XiDbAccessRowImp* row) const override;
    void GetParent(XiHandle<XiDbAccessRowImp>& out) const override { out = XiDbAccessRow(parent_); }
    uint32_t GetChangeMask() const override { return toMany_ ? kXiDbChangeAll : kXiDbChangeAllButInserts; }
    void AddKeyToSortOrder(XiDbSortOrderImp& order, int32_t rowIndex) const override;
    XiDbAccessRow Clone(XiDbAccessRowImp* newParent, XiDbRowGroupImp& group) override;
    void Write(XiResNodeBuilder& builder) override;
    void Recalculate() override;
    void Propagate(XiChangedVariableList& changed) override;
    void Evaluate(const XiExprContext& context) override;
    void LinkParent(const XiExprContext& context) override;
    bool ResolveTable(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved) override;

    bool IsToMany() const noexcept { return toMany_ != 0; }
    const XiDbForeignKey& GetForeignKey() const noexcept { return key_; }
    const XiExpr& GetJoinCondition() const noexcept { return join_; }
    // Reads the record the parent selects; variables of changed columns into
    // the list. No record: the row is emptied unless its key was null.
    void ReadRecord(XiChangedVariableList& changed);

private:
    void Follow(XiDbAccessRowImp* parent, bool renameToTable);
    int32_t PairCount() const;
    // Table positions of pair k in the parent's and in this row's table.
    int32_t ParentPosition(int32_t k) const;
    int32_t OwnPosition(int32_t k) const;
    int32_t ForeignPosition(int32_t k) const;
    int32_t PrimaryPosition(int32_t k) const;
    void BuildJoin();

    XiDbForeignKey key_;                 // the key followed
    XiExpr join_;                        // the pairs' equalities over the two rows' variables
    XiDbAccessRowImp* parent_ = nullptr; // not counted
    uint8_t toMany_ = 0;                 // this row's table holds the key
};
