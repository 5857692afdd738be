#pragma once

#include <cstdint>
#include <vector>

#include "core/block_pool.h"
#include "core/defs/scope.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "db/core/access_row.h"
#include "db/core/client.h"

class XiDbExpressionAccessRowClientImp;
class XiDbRowGroupImp;

// An access row whose record is the first of its table that satisfies a
// condition; the condition may name columns of other rows of the group, so
// the row follows its parent and whatever else it names. A condition that
// cannot hold opens no range; a record found before is tried again first.
//
// The parent is a plain pointer (the group keeps it alive). The client, when
// set, is registered on the row's table by the runtime; the row drops it
// from that table when the table changes and when the row dies.
class XiDbExpressionAccessRowImp : public XiDbAccessRowImp {
    XI_TYPE_KIND(XiDbExpressionAccessRowImp, XiDbAccessRowImp)
    XI_POOLED(XiDbExpressionAccessRowImp, 50)

public:
    // Over the table; joins the parent's dependents when there is one.
    XiDbExpressionAccessRowImp(const XiString& name, XiDbTableImp& table, XiDbAccessRowImp* parent);
    // Shares the other's condition; follows the new parent (may be null).
    XiDbExpressionAccessRowImp(const XiDbExpressionAccessRowImp& other, XiDbAccessRowImp* newParent);
    ~XiDbExpressionAccessRowImp() override;

    void GetCondition(XiExpr& out) override;
    bool DependsOn(const XiDbAccessRowImp* row) const override;
    void GetParent(XiHandle<XiDbAccessRowImp>& out) const override { out = XiDbAccessRow(parent_); }
    uint32_t GetChangeMask() const override { return kXiDbChangeAll; }
    void AddKeyToSortOrder(XiDbSortOrderImp& order, int32_t rowIndex) const override;
    void AttachTable(const XiHandle<XiDbTableImp>& table) override;
    XiDbAccessRow Clone(XiDbAccessRowImp* newParent, XiDbRowGroupImp& group) override;
    void Write(XiResNodeBuilder& builder) override;
    void Recalculate() override;
    void Propagate(XiChangedVariableList& changed) override;
    bool ResolveTable(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved) override;

    // Binds the expression in the context with the filter parser; on failure
    // the bound condition stays as it was. The binder's first error goes to
    // the receiver when one is given.
    void SetCondition(const XiExpr& expression, const XiResScope& context, const XiError& errors = XiError());
    const XiExpr& GetBoundCondition() const noexcept { return condition_; }
    // Drops a client set before from the table, then keeps this one.
    void SetClient(const XiHandle<XiDbExpressionAccessRowClientImp>& client);
    // Reads the record again and lets the dependents follow.
    void Refresh();
    // Reads the first record that satisfies the condition; the variables of
    // columns that changed go into the list.
    void ReadRecord(XiChangedVariableList& changed);
    // True when the expression is false whatever the group's rows hold: an
    // AND with such an operand, an OR of two, or a term naming nothing of
    // the group that evaluates false.
    static bool IsKnownFalse(const XiExpr& expression, XiDbRowGroupImp& group);

private:
    void Follow(XiDbAccessRowImp* parent);
    void DropClient();
    bool ConditionHolds() const;
    // Leaves out of the parts those that an equality of the expression fixes
    // through this row's name.
    void RemoveFixedParts(std::vector<XiDbIndexFieldImp*>& parts, const XiExpr& expression) const;
    bool ReadCached(const XiExpr& condition);

    XiExpr definition_;                                 // the condition as set
    XiExpr condition_;                                  // bound; empty when binding failed
    XiDbAccessRowImp* parent_ = nullptr;                // not counted
    XiHandle<XiDbExpressionAccessRowClientImp> client_; // registered by the runtime, or empty
    XiDbRow cached_;                                    // a record found before, or empty
    XiDbRow previous_;                                  // the values before the last re-read
};

// The client of an expression row on its table: every insert, update,
// delete and refresh makes the row read again. Holds no reference to the
// row; the row clears the pointer when it dies.
class XiDbExpressionAccessRowClientImp : public XiDbClientImp {
    XI_TYPE_KIND(XiDbExpressionAccessRowClientImp, XiDbClientImp)

public:
    // The row is kept only when the handle holds an expression row.
    explicit XiDbExpressionAccessRowClientImp(const XiDbAccessRow& row);
    ~XiDbExpressionAccessRowClientImp() override = default;

    void OnInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void OnDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnRefresh(XiDbTableImp& table, bool flag) override;

    XiDbExpressionAccessRowImp* GetRow() const noexcept { return row_; }
    void Forget() noexcept { row_ = nullptr; }

private:
    XiDbExpressionAccessRowImp* row_ = nullptr; // not counted
};
