#pragma once

// The integrity rules that a table definition attaches to its table: the
// registry of rule kinds with the reader of a table's rule properties, the
// group that holds two or more rules, expression checks, assignments, running
// totals kept in a master table and conditionals.

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/foreign_key.h"
#include "db/core/processing.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "script/model/action_expression.h"
#include "script/model/action_factory.h"

// Keyword ids of rule nodes and their properties.
enum XiDbIntegrityKeyword : int32_t {
    kXiKwRuleName = 2011,
    kXiKwRuleField = 2026,
    kXiKwRuleForeignKey = 2042,
    kXiKwRuleExpression = 2102,
    kXiKwRuleAssign = 2114,
    kXiKwRuleCheck = 2113,
    kXiKwRuleMessage = 2115,
    kXiKwRuleRunningTotal = 2121,
    kXiKwRuleTotalItem = 2122,
    kXiKwRuleThen = 2123,
    kXiKwRuleElse = 2124,
    kXiKwRuleProcess = 2127,
    kXiKwRuleConditional = 2128,
    kXiKwRuleMode = 2210,
    kXiKwModeInsertOnly = 2147, // also the insert-only flag of an assignment
    kXiKwModeUpdateOnly = 2131,
    kXiKwModeInsertUpdate = 2211,
    kXiKwRuleComplexProcessing = 3931,
};

// Messages of the rule readers.
enum XiDbIntegrityMessage : int32_t {};

// Makes a rule from the reader standing on its node (reader, the rule's
// table, definition context); null when nothing was made.
using XiDbIntegrityCreator = XiDbIntegrityCheckImp* (*)(XiResourceImp& reader, const XiDbTable& table,
                                                        const XiHandle<XiExprContextImp>& context);

// One entry of the registry of rule kinds.
class XiDbMakeIntegrityImp : public XiMakeInfoImp {
    XI_TYPE_KIND(XiDbMakeIntegrityImp, XiMakeInfoImp)

public:
    XiDbMakeIntegrityImp(XiResKeywordId code, XiDbIntegrityCreator creator)
        : XiMakeInfoImp(code), creator_(creator) {}
    XiDbIntegrityCheckImp* Make(XiResourceImp& reader, const XiDbTable& table,
                                const XiHandle<XiExprContextImp>& context) const {
        return creator_(reader, table, context);
    }

private:
    XiDbIntegrityCreator creator_;
};

// Appends a kind to the process-wide registry (the first entry of a code
// wins when a code is registered twice). REQUIRES: creator is not null.
void RegisterIntegrityKind(XiResKeywordId code, XiDbIntegrityCreator creator);
void ClearIntegrityKinds();
// Registers the kinds of this layer (2114, 2113, 2121, 2128, in that order)
// and installs ReadIntegrityRule as the tables' rule reader. The runtime
// adds its own kinds (the process, the complex processing) after these.
void XiDbRegisterIntegrityKinds();

// Builds the rule of the reader's current property into the slot: the first
// rule is held directly, a second turns the slot into a group holding both
// in definition order. False when no kind is registered for the property.
bool ReadIntegrityRule(XiHandle<XiDbIntegrityCheckImp>& slot, XiResourceImp& reader, const XiDbTable& table,
                       const XiHandle<XiExprContextImp>& context);
// The rules of a composite property (a conditional's branch), each in turn;
// a property that is no rule is reported and skipped.
void ReadIntegrityRules(XiHandle<XiDbIntegrityCheckImp>& slot, XiResourceImp& reader, const XiDbTable& table,
                        const XiHandle<XiExprContextImp>& context);

// Two or more rules of one table, called in order. Disabled, it agrees to
// every change without asking its rules. When one rule refuses a change,
// the rules that had agreed to it are reverted, latest first; the group's
// own reverts revert every rule, latest first.
class XiDbIntegrityGroupImp : public XiDbIntegrityCheckImp {
    XI_TYPE_KIND(XiDbIntegrityGroupImp, XiDbIntegrityCheckImp)

public:
    explicit XiDbIntegrityGroupImp(const XiHandle<XiDbIntegrityCheckImp>& first);

    // REQUIRES: rule is set.
    void Append(const XiHandle<XiDbIntegrityCheckImp>& rule) {
        assert(rule.IsSet());
        children_.Append(rule);
    }
    int32_t GetCount() const noexcept { return children_.GetCount(); }
    XiDbIntegrityCheckImp* At(int32_t index) const noexcept {
        return children_.AtAs<XiDbIntegrityCheckImp>(index);
    }

    void SetErrorReceiver(const XiError& receiver) override;
    void FindItem(XiHandleBase& out, const XiHandleBase& argument) override;
    void Bind() override;
    bool BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    bool BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    bool BeforeDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void UndoInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void UndoUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void UndoDelete(XiDbTableImp& table, const XiDbRowImp& row) override;

private:
    // Calls each rule in order until one refuses; then the rules before it
    // are reverted, latest first.
    template <class Call, class Revert> bool CallInOrder(Call call, Revert revert);
    // Reverts the first count rules, latest first.
    template <class Revert> void RevertFirst(int32_t count, Revert revert);

    XiHandleArray children_{10}; // XiDbIntegrityCheckImp, in definition order
};

// A check that refuses a change while its condition is false (204 with the
// rule's message).
class XiDbIntegrityExpressionImp : public XiDbIntegrityCheckImp {
    XI_TYPE_KIND(XiDbIntegrityExpressionImp, XiDbIntegrityCheckImp)

public:
    enum Mode : int32_t { kInsertOnly = 0, kUpdateOnly = 1, kInsertAndUpdate = 2 };

    XiDbIntegrityExpressionImp(XiResourceImp& reader, const XiDbTable& table,
                               const XiHandle<XiExprContextImp>& context);

    void Bind() override;
    bool BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    bool BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    // A check or an assignment changes no table, so there is nothing to
    // revert (checking the swapped rows would report errors of its own).
    void UndoInsert(XiDbTableImp&, const XiDbRowImp&) override {}
    void UndoUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override {}
    void UndoDelete(XiDbTableImp&, const XiDbRowImp&) override {}
    int32_t GetMode() const noexcept { return mode_; }

protected:
    // The properties the expression check takes; false for any other.
    virtual bool ReadProperty(XiResourceImp& reader);
    // Reads every property of the node (the derived kinds call it last in
    // their constructors, so their own reader is used).
    void ReadNode(XiResourceImp& reader, const XiHandle<XiExprContextImp>& context);
    // The condition's value over the row, or empty when it has none.
    XiValue Evaluate(const XiDbRowImp& row);

    XiDbTableImp* table_;   // the rule's table, which holds the rule; not counted
    XiDbRowGroup rowGroup_; // the changed row, seen by the expression
    ActionExpression condition_;
    XiExpr bound_; // empty until Bind succeeds
    XiString message_;
    int32_t mode_ = kInsertAndUpdate;
    // Nothing read: the derived kinds read the node themselves.
    explicit XiDbIntegrityExpressionImp(const XiDbTable& table);

private:
    bool Check(const XiDbRowImp& row);
};

// Computes a field of the changed row before it is stored.
class XiDbAssignImp : public XiDbIntegrityExpressionImp {
    XI_TYPE_KIND(XiDbAssignImp, XiDbIntegrityExpressionImp)

public:
    XiDbAssignImp(XiResourceImp& reader, const XiDbTable& table, const XiHandle<XiExprContextImp>& context);

    bool BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    bool BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    int32_t GetFieldIndex() const noexcept { return fieldIndex_; }

protected:
    bool ReadProperty(XiResourceImp& reader) override;

private:
    void Assign(const XiDbRowImp& row);

    int32_t fieldIndex_ = -1;
    bool insertOnly_ = false;
};

// One total of a running total: the master field and the detail's amount.
struct XiDbRunningTotalItem {
    ActionExpression amountArgument;
    XiExpr amount;           // bound in the detail row group; empty when it did not bind
    int32_t fieldIndex = -1; // in the master table
    XiString fieldName;
    XiError errorReference; // reports against the item's definition
};

// Keeps totals of the detail rows in the master row of a foreign key: an
// insert adds the amounts, a delete subtracts them, an update moves them.
class XiDbRunningTotalImp : public XiDbIntegrityCheckImp {
    XI_TYPE_KIND(XiDbRunningTotalImp, XiDbIntegrityCheckImp)

public:
    XiDbRunningTotalImp(XiResourceImp& reader, const XiDbTable& table,
                        const XiHandle<XiExprContextImp>& context);
    ~XiDbRunningTotalImp() override;

    void Bind() override;
    bool BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    bool BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    bool BeforeDelete(XiDbTableImp& table, const XiDbRowImp& row) override;

    // Reads the master of the row into the master row group; false when the
    // row has no master (all its foreign-key values null) or none is stored.
    bool FindMaster(const XiDbRowImp& row);
    int32_t GetItemCount() const noexcept { return items_.GetCount(); }
    const XiDbRunningTotalItem* ItemAt(int32_t index) const noexcept {
        return static_cast<const XiDbRunningTotalItem*>(items_.At(index));
    }

private:
    void ReadItem(XiResourceImp& reader);
    // Adds (sign 1) or subtracts (-1) every amount over the row to the master row.
    void Apply(const XiDbRowImp& row, int sign);
    // Adds or subtracts the row's amounts and stores the master.
    bool Move(const XiDbRowImp& row, int sign);
    [[nodiscard]] bool StoreMaster(const XiDbRowImp& snapshot);

    XiDbTableImp* table_; // the rule's table, which holds the rule; not counted
    XiDbForeignKey foreignKey_;
    XiDbRowGroup masterGroup_; // made by Bind
    XiDbRowGroup detailGroup_;
    XiExpr match_;         // master key = detail's foreign key, made by Bind
    XiPtrArray items_{10}; // owned XiDbRunningTotalItem
};

// Passes each change to the rule of the branch that its condition picks.
class XiDbIntegrityConditionalImp : public XiDbIntegrityCheckImp {
    XI_TYPE_KIND(XiDbIntegrityConditionalImp, XiDbIntegrityCheckImp)

public:
    XiDbIntegrityConditionalImp(XiResourceImp& reader, const XiDbTable& table,
                                const XiHandle<XiExprContextImp>& context);

    void SetErrorReceiver(const XiError& receiver) override;
    // Its own name with case; else the then-branch's answer, else the else-branch's.
    void FindItem(XiHandleBase& out, const XiHandleBase& argument) override;
    void Bind() override;
    bool BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    bool BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    bool BeforeDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    // The reverts of the branch that the change took.
    void UndoInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void UndoUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void UndoDelete(XiDbTableImp& table, const XiDbRowImp& row) override;

private:
    // The branch's rule for the row (null: the branch has none); false in
    // pass when the rule does not apply at all.
    XiDbIntegrityCheckImp* Branch(const XiDbRowImp& row, bool& pass);

    XiDbRowGroup rowGroup_;
    XiExpr condition_;
    XiHandle<XiDbIntegrityCheckImp> then_;
    XiHandle<XiDbIntegrityCheckImp> else_;
};

// Shared helpers of the rule kinds.
namespace xidbintegrity {
// Makes the definition context (when it is a scope) the parent of the row
// group's context.
void LinkContext(const XiDbRowGroup& group, const XiHandle<XiExprContextImp>& context);
// Binds the read expression in the scope; empty when it does not bind.
XiExpr BindIn(ActionExpression& expression, const XiResScope& scope);
// A row with the columns and the values of the row.
XiDbRow CopyOf(const XiDbRowImp& row);
// The value of a bound expression in the context; empty without one.
XiValue EvaluateIn(const XiExpr& bound, const XiResScope& scope);
} // namespace xidbintegrity
