/*
 * Turns rule nodes of a table definition into objects that may refuse, adjust or follow up a row
 * change before it is stored. XiDbRegisterIntegrityKinds has to run first, since it fills the
 * process-wide registry and hands the tables their reader. Each rule node then goes through
 * ReadIntegrityRule, which looks up a creator and collects the results in a slot. Bind comes after
 * reading, and until it succeeds checks, assignments and running totals let changes through. From
 * then on a change passes through the Before calls, where false refuses it, and the Undo calls
 * take back what had been agreed.
 */
#include "db/rules/integrity/integrity_rules.h"

#include <cassert>

#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/core/range.h"
#include "script/model/expr_parser.h"
#include "script/model/variable_context.h"

namespace {

// The array is built on the first call, so a kind can be registered during static initialisation
// without depending on the order of source files.
XiHandleArray& Registry() {
    static XiHandleArray entries(10);
    return entries;
}

// The creator a rule kind registers: the rule read from its definition node.
template <class Rule>
XiDbIntegrityCheckImp* MakeRule(XiResourceImp& reader, const XiDbTable& table,
                                const XiHandle<XiExprContextImp>& context) {
    // The raw pointer has no owner yet; ReadIntegrityRule puts it into a handle as soon as the
    // creator returns.
    return new Rule(reader, table, context);
}

bool ReadRuleThroughSlot(XiHandle<XiDbIntegrityCheckImp>& slot, XiResourceImp& reader, const XiDbTable& table,
                         const XiHandle<XiExprContextImp>& context) {
    return ReadIntegrityRule(slot, reader, table, context);
}

template <class... A> void ReportAt(XiResourceImp& reader, int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    reader.ReportError(text);
}

} // namespace

// --- Shared helpers -----------------------------------------------------------

namespace xidbintegrity {

// A context that is not a scope is passed over, and the rule's expressions then see only what the
// row group's own context offers.
void LinkContext(const XiDbRowGroup& group, const XiHandle<XiExprContextImp>& context) {
    if (group.IsSet() && context.HoldsKind<XiResScopeImp>())
        group->GetContext()->SetParent(XiResScope::Cast(context));
}

// An expression that was not defined and one that fails to bind give the same empty result, so
// callers test only for empty and treat both as having no expression.
XiExpr BindIn(ActionExpression& expression, const XiResScope& scope) {
    if (expression.Defined.IsEmpty() || !expression.Bind(scope, XiHandle<XiExprParserImp>()))
        return XiExpr();
    return expression.Bound;
}

// Used to keep the state of a master row before its totals are changed. The snapshot must not
// share values with the source, or it would follow the changes it is compared with.
XiDbRow CopyOf(const XiDbRowImp& row) {
    XiDbRow copy(new XiDbRowImp(row));
    copy->CopyValuesFrom(row);
    return copy;
}

// The value stays unset when there is no expression. Callers test for that before they use it,
// because an unset value is not the same as false.
XiValue EvaluateIn(const XiExpr& bound, const XiResScope& scope) {
    XiValue value;
    if (bound.IsSet())
        bound->Evaluate(value, XiExprContext(scope));
    return value;
}

} // namespace xidbintegrity

using xidbintegrity::BindIn;
using xidbintegrity::CopyOf;
using xidbintegrity::EvaluateIn;
using xidbintegrity::LinkContext;

// --- Registry -------------------------------------------------------------------

void RegisterIntegrityKind(XiResKeywordId code, XiDbIntegrityCreator creator) {
    // The assert is gone in a build with NDEBUG, and Make calls the creator without a test of its
    // own, so callers must keep to this rule.
    assert(creator);
    Registry().Append(XiMake<XiDbMakeIntegrityImp>(code, creator));
}

// Only the entries go. The reader installed in XiDbTableProcessing stays, and it answers false for
// every property until kinds are registered again.
void ClearIntegrityKinds() {
    Registry().RemoveAll();
}

void XiDbRegisterIntegrityKinds() {
    RegisterIntegrityKind(kXiKwRuleAssign, MakeRule<XiDbAssignImp>);
    RegisterIntegrityKind(kXiKwRuleCheck, MakeRule<XiDbIntegrityExpressionImp>);
    RegisterIntegrityKind(kXiKwRuleRunningTotal, MakeRule<XiDbRunningTotalImp>);
    RegisterIntegrityKind(kXiKwRuleConditional, MakeRule<XiDbIntegrityConditionalImp>);
    XiDbTableProcessing::SetIntegrityReader(ReadRuleThroughSlot);
}

// The result tells whether the property was recognised, not whether a rule was made: false lets
// the caller report an unknown property.
bool ReadIntegrityRule(XiHandle<XiDbIntegrityCheckImp>& slot, XiResourceImp& reader, const XiDbTable& table,
                       const XiHandle<XiExprContextImp>& context) {
    const XiResKeywordId id = reader.GetKeywordId();
    const XiDbMakeIntegrityImp* entry = nullptr;
    // The loop ends at the first entry with the code, which is why an earlier registration hides a
    // later one.
    for (int32_t i = 0; i < Registry().GetCount() && !entry; ++i) {
        const auto* candidate = Registry().AtAs<XiDbMakeIntegrityImp>(i);
        if (candidate->GetTypeCode() == id)
            entry = candidate;
    }
    if (!entry)
        return false;
    XiHandle<XiDbIntegrityCheckImp> rule(entry->Make(reader, table, context));
    // The kind is known but its creator made nothing. The slot stays as it was, and true keeps the
    // property from being reported as unknown.
    if (rule.IsEmpty())
        return true;
    if (slot.IsEmpty()) {
        slot = rule;
        return true;
    }
    // With rules A, B and C in turn, A sits in the slot alone, B replaces it by a group made from
    // A and then joins that group, and C finds the group in place and is appended to it.
    if (!slot.HoldsKind<XiDbIntegrityGroupImp>())
        slot = XiMake<XiDbIntegrityGroupImp>(slot);
    static_cast<XiDbIntegrityGroupImp*>(slot.Get())->Append(rule);
    return true;
}

void ReadIntegrityRules(XiHandle<XiDbIntegrityCheckImp>& slot, XiResourceImp& reader, const XiDbTable& table,
                        const XiHandle<XiExprContextImp>& context) {
    // A property without a composite value adds nothing, so a branch read from it keeps whatever
    // rule it had, or none.
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder())
        if (!ReadIntegrityRule(slot, reader, table, context))
            reader.ReportUnknownProperty();
}

// --- Group ----------------------------------------------------------------------

XiDbIntegrityGroupImp::XiDbIntegrityGroupImp(const XiHandle<XiDbIntegrityCheckImp>& first) {
    assert(first.IsSet());
    // The group takes over the receiver of its first rule. The qualified call sets the group's own
    // receiver only, while the rules keep theirs until SetErrorReceiver is called on the group.
    XiDbIntegrityCheckImp::SetErrorReceiver(first->GetErrorReceiver());
    children_.Append(first);
}

void XiDbIntegrityGroupImp::SetErrorReceiver(const XiError& receiver) {
    for (int32_t i = 0; i < GetCount(); ++i)
        At(i)->SetErrorReceiver(receiver);
    XiDbIntegrityCheckImp::SetErrorReceiver(receiver);
}

// The search ends with the first rule that fills the result, so of two rules with the same name
// the earlier one is found. The group does not compare its own name.
void XiDbIntegrityGroupImp::FindItem(XiHandleBase& out, const XiHandleBase& argument) {
    out.Reset();
    for (int32_t i = 0; i < GetCount() && out.IsEmpty(); ++i)
        At(i)->FindItem(out, argument);
}

void XiDbIntegrityGroupImp::Bind() {
    for (int32_t i = 0; i < GetCount(); ++i)
        At(i)->Bind();
}

// The argument is a number of rules, not an index: 3 reverts the rules at 2, 1 and 0, and 0
// reverts none.
template <class Revert> void XiDbIntegrityGroupImp::RevertFirst(int32_t count, Revert revert) {
    assert(count >= 0 && count <= GetCount());
    for (int32_t i = count; i-- > 0;)
        revert(*At(i));
}

// If the rules at 0 and 1 agree and the one at 2 refuses, 1 and then 0 are reverted and the result
// is false. The refusing rule gets no revert, so a rule has to leave nothing behind when it
// returns false. A disabled group skips the loop and agrees.
template <class Call, class Revert> bool XiDbIntegrityGroupImp::CallInOrder(Call call, Revert revert) {
    for (int32_t i = 0; IsEnabled() && i < GetCount(); ++i) {
        if (call(*At(i)))
            continue;
        // The rules before this one may have changed other tables already (a
        // running total its master, a process its target): a refused change
        // must leave nothing of theirs. Each is told through its revert, as
        // after a failed store; the table then takes back from the change
        // log whatever a revert could not restore exactly.
        RevertFirst(i, revert);
        return false;
    }
    return true;
}

bool XiDbIntegrityGroupImp::BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    return CallInOrder([&](XiDbIntegrityCheckImp& rule) { return rule.BeforeInsert(table, row); },
                       [&](XiDbIntegrityCheckImp& rule) { rule.UndoInsert(table, row); });
}

bool XiDbIntegrityGroupImp::BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                         const XiDbRowImp& newRow) {
    return CallInOrder([&](XiDbIntegrityCheckImp& rule) { return rule.BeforeUpdate(table, oldRow, newRow); },
                       [&](XiDbIntegrityCheckImp& rule) { rule.UndoUpdate(table, oldRow, newRow); });
}

bool XiDbIntegrityGroupImp::BeforeDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    return CallInOrder([&](XiDbIntegrityCheckImp& rule) { return rule.BeforeDelete(table, row); },
                       [&](XiDbIntegrityCheckImp& rule) { rule.UndoDelete(table, row); });
}

// This is for a change that all the rules had agreed to, so the whole list is reverted. The
// enabled state has to be the same as at the Before call, or calls and reverts no longer pair up.
void XiDbIntegrityGroupImp::UndoInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    if (IsEnabled())
        RevertFirst(GetCount(), [&](XiDbIntegrityCheckImp& rule) { rule.UndoInsert(table, row); });
}

void XiDbIntegrityGroupImp::UndoUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                       const XiDbRowImp& newRow) {
    if (IsEnabled())
        RevertFirst(GetCount(), [&](XiDbIntegrityCheckImp& rule) { rule.UndoUpdate(table, oldRow, newRow); });
}

void XiDbIntegrityGroupImp::UndoDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    if (IsEnabled())
        RevertFirst(GetCount(), [&](XiDbIntegrityCheckImp& rule) { rule.UndoDelete(table, row); });
}

// --- Expression check -------------------------------------------------------------

XiDbIntegrityExpressionImp::XiDbIntegrityExpressionImp(const XiDbTable& table)
    : table_(table.Get()), rowGroup_(XiMake<XiDbRowGroupImp>(*table)) {
    XiDbIntegrityCheckImp::SetErrorReceiver(table->GetErrorReceiver());
}

// The node is read in the constructor body, where virtual calls reach only this class's
// ReadProperty. A derived kind therefore starts from the constructor that reads nothing and calls
// ReadNode itself; otherwise its own properties would be reported as unknown.
XiDbIntegrityExpressionImp::XiDbIntegrityExpressionImp(XiResourceImp& reader, const XiDbTable& table,
                                                       const XiHandle<XiExprContextImp>& context)
    : XiDbIntegrityExpressionImp(table) {
    ReadNode(reader, context);
}

void XiDbIntegrityExpressionImp::ReadNode(XiResourceImp& reader, const XiHandle<XiExprContextImp>& context) {
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadProperty(reader))
                reader.ReportUnknownProperty();
    }
    // Linking after the properties are read is early enough here, because the condition is bound
    // only later, in Bind.
    LinkContext(rowGroup_, context);
}

bool XiDbIntegrityExpressionImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwRuleExpression:
        // The expression is only read at this point. Running totals and conditionals bind theirs
        // while reading.
        condition_.Read(reader);
        return true;
    case kXiKwRuleMessage:
        message_ = reader.GetString();
        return true;
    case kXiKwRuleMode:
        switch (reader.GetKeyword()) {
        case kXiKwModeInsertOnly:
            mode_ = kInsertOnly;
            break;
        case kXiKwModeUpdateOnly:
            mode_ = kUpdateOnly;
            break;
        case kXiKwModeInsertUpdate:
            mode_ = kInsertAndUpdate;
            break;
        // An unrecognised mode leaves the current one, which starts as insert and update. The
        // property still counts as handled.
        default:
            break;
        }
        return true;
    case kXiKwRuleName:
        SetName(reader.GetName());
        return true;
    default:
        return false;
    }
}

// A failed attempt leaves an earlier binding in place. If none has succeeded, the rule agrees to
// every change.
void XiDbIntegrityExpressionImp::Bind() {
    XiExpr bound = BindIn(condition_, XiResScope(rowGroup_->GetContext()));
    if (bound.IsSet())
        bound_ = bound;
}

XiValue XiDbIntegrityExpressionImp::Evaluate(const XiDbRowImp& row) {
    if (bound_.IsEmpty())
        return XiValue();
    // The bound expression reads its fields through the row group, so the row has to be assigned
    // before each evaluation.
    rowGroup_->AssignRow(row);
    return EvaluateIn(bound_, XiResScope(rowGroup_->GetContext()));
}

// Only a value that is set and false refuses the row; a condition that yields no value lets it
// pass. The refusal stands even when there is no receiver to take the message.
bool XiDbIntegrityExpressionImp::Check(const XiDbRowImp& row) {
    XiValue value = Evaluate(row);
    if (value.IsEmpty() || value.AsBoolean())
        return true;
    if (GetErrorReceiver().IsSet())
        GetErrorReceiver()->Report(kXiDbErrChange, message_);
    return false;
}

bool XiDbIntegrityExpressionImp::BeforeInsert(XiDbTableImp&, const XiDbRowImp& row) {
    if (bound_.IsEmpty() || !IsEnabled() || mode_ == kUpdateOnly)
        return true;
    return Check(row);
}

// Only the new values are judged. A row that already broke the condition can be updated as long as
// its new values meet it.
bool XiDbIntegrityExpressionImp::BeforeUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp& newRow) {
    if (bound_.IsEmpty() || !IsEnabled() || mode_ == kInsertOnly)
        return true;
    return Check(newRow);
}

// --- Assignment -------------------------------------------------------------------

XiDbAssignImp::XiDbAssignImp(XiResourceImp& reader, const XiDbTable& table,
                             const XiHandle<XiExprContextImp>& context)
    : XiDbIntegrityExpressionImp(table) {
    ReadNode(reader, context);
}

// Own properties are tried first and the rest go to the base reader, which is how the formula of
// the assignment ends up in the inherited condition.
bool XiDbAssignImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwRuleField:
        fieldIndex_ = table_->FindFieldIndex(reader.GetName());
        return true;
    case kXiKwModeInsertOnly:
        // The presence of the property is enough; its value is not read.
        insertOnly_ = true;
        return true;
    default:
        return XiDbIntegrityExpressionImp::ReadProperty(reader);
    }
}

// Without a bound formula, a known field or a value, the field keeps what it has. The row is
// const, but the result goes into the value object its column holds. Rules later in a group
// therefore see the computed value, and a check that depends on it must be defined after the
// assignment.
void XiDbAssignImp::Assign(const XiDbRowImp& row) {
    if (bound_.IsEmpty() || !IsEnabled() || fieldIndex_ < 0)
        return;
    XiDbColumnImp* column = row.ColumnAtOrNull(fieldIndex_);
    if (!column)
        return;
    XiValue value = Evaluate(row);
    if (value.IsSet())
        XiValue(column->GetValue()).AssignValue(value);
}

// An assignment does not refuse a change, even when nothing could be computed.
bool XiDbAssignImp::BeforeInsert(XiDbTableImp&, const XiDbRowImp& row) {
    Assign(row);
    return true;
}

bool XiDbAssignImp::BeforeUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp& newRow) {
    if (!insertOnly_)
        Assign(newRow);
    return true;
}

// --- Running total ------------------------------------------------------------------

XiDbRunningTotalImp::XiDbRunningTotalImp(XiResourceImp& reader, const XiDbTable& table,
                                         const XiHandle<XiExprContextImp>& context)
    : table_(table.Get()), detailGroup_(XiMake<XiDbRowGroupImp>(*table)) {
    XiDbIntegrityCheckImp::SetErrorReceiver(table->GetErrorReceiver());
    // The context has to be linked before the loop, because ReadItem binds each amount at once and
    // names from the definition context must resolve by then.
    LinkContext(detailGroup_, context);
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwRuleForeignKey: {
            const XiString name = reader.GetName();
            table_->FindForeignKey(foreignKey_, name);
            if (foreignKey_.IsEmpty())
                ReportAt(reader, kXiMsgUnknownName, name);
            break;
        }
        case kXiKwRuleTotalItem:
            // Items depend on the foreign key, so the key has to come before them in the node.
            // Without a resolved key an item is skipped as a whole.
            if (foreignKey_.IsSet())
                ReadItem(reader);
            else
                reader.SkipRest();
            break;
        case kXiKwRuleName:
            SetName(reader.GetName());
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
}

XiDbRunningTotalImp::~XiDbRunningTotalImp() {
    // The array holds untyped pointers and does not free them. The cast is needed so that the
    // item's destructor runs and releases its strings and handles.
    for (int32_t i = 0; i < items_.GetCount(); ++i)
        delete static_cast<XiDbRunningTotalItem*>(items_.At(i));
}

void XiDbRunningTotalImp::ReadItem(XiResourceImp& reader) {
    auto* item = new XiDbRunningTotalItem();
    // The item joins the array before any property is read, so the destructor frees it even when
    // the node turns out not to be composite.
    items_.Append(item);
    // Kept for Bind, which finds errors in the item after the reader has moved on.
    reader.MakeErrorReference(item->errorReference);
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwRuleField:
            item->fieldName = reader.GetName();
            break;
        case kXiKwRuleExpression:
            item->amountArgument.Read(reader);
            item->amount = BindIn(item->amountArgument, XiResScope(detailGroup_->GetContext()));
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
}

// Resolves what needs the master table. Without a master the group for it stays empty, FindMaster
// answers false, and the rule agrees to changes without touching a total.
void XiDbRunningTotalImp::Bind() {
    XiDbTableImp* master = foreignKey_.IsSet() ? foreignKey_->ReferencedTable() : nullptr;
    if (!master)
        return;
    masterGroup_ = XiMake<XiDbRowGroupImp>(*master);
    // The match is tied to the first rows of both groups, so it is built once and steered later by
    // writing key values into the detail row.
    match_ = foreignKey_->BuildMatchExpression(*masterGroup_->GetFirstRow(), *detailGroup_->GetFirstRow());
    for (int32_t i = 0; i < items_.GetCount(); ++i) {
        auto* item = static_cast<XiDbRunningTotalItem*>(items_.At(i));
        item->fieldIndex = master->FindFieldIndex(item->fieldName);
        if (item->fieldIndex < 0) {
            XiString text;
            LookupString(text, kXiMsgFieldNotInTable, item->fieldName, master->GetName());
            if (item->errorReference.IsSet())
                item->errorReference->Report(101, text);
            continue;
        }
        if (item->amount.IsEmpty())
            continue;
        // The amount must fit the total: the sum is type-checked once here.
        XiValue current(new XiValueImp(*masterGroup_->GetFirstRow()->ColumnAt(item->fieldIndex)->GetValue()));
        // The copied value serves only as an operand of the right type. When the sum does not
        // type-check, the amount is cleared, so Apply passes over this item while the other totals
        // keep working.
        XiExpr sum = XiExpr(current) + item->amount;
        if (sum.IsEmpty() || !sum->TypeCheck(XiMake<XiErrorImp>())) {
            XiString text;
            LookupString(text, kXiMsgValueNotValid);
            if (item->errorReference.IsSet())
                item->errorReference->Report(101, text);
            item->amount = XiExpr();
        }
    }
}

// On success the master row group holds the stored master row, which Apply and StoreMaster then
// work on. Each call may overwrite that row, so a caller has to finish with one master before it
// looks for the next.
bool XiDbRunningTotalImp::FindMaster(const XiDbRowImp& row) {
    if (foreignKey_.IsEmpty() || masterGroup_.IsEmpty() || match_.IsEmpty())
        return false;
    const XiDbRowImp& detail = *detailGroup_->GetFirstRow();
    bool anyValue = false;
    for (int32_t p = 0; p < foreignKey_->GetPartCount(); ++p) {
        const int32_t position = foreignKey_->PartAt(p)->GetFieldPosition();
        XiDbColumnImp* from = row.ColumnAtOrNull(position);
        XiDbColumnImp* to = detail.ColumnAtOrNull(position);
        if (!from || !to)
            return false;
        // The key values are copied into the detail row because the match expression reads them
        // there, not from the row passed in.
        XiValue(to->GetValue()).AssignValue(from->GetValue());
        anyValue = anyValue || !from->GetValue()->IsNull();
    }
    // A two-part key of 5 and null still leads to a lookup, while one of null and null means the
    // row has no master.
    if (!anyValue)
        return false;
    XiDbRange range;
    foreignKey_->ReferencedTable()->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(match_, masterGroup_));
    return range.IsSet() && range->MoveFirst(*masterGroup_);
}

// Changes the master row in memory only. It expects a FindMaster that has just succeeded and
// leaves the storing to the caller.
void XiDbRunningTotalImp::Apply(const XiDbRowImp& row, int sign) {
    detailGroup_->AssignRow(row);
    const XiDbRowImp& master = *masterGroup_->GetFirstRow();
    const XiResScope scope(detailGroup_->GetContext());
    for (int32_t i = 0; i < items_.GetCount(); ++i) {
        const auto* item = static_cast<const XiDbRunningTotalItem*>(items_.At(i));
        XiDbColumnImp* column = item->amount.IsSet() ? master.ColumnAtOrNull(item->fieldIndex) : nullptr;
        if (!column)
            continue;
        // The old total is copied, so the sum does not read the value object that receives the
        // result. With a total of 100 and an amount of 30, sign 1 gives 130 and sign -1 gives 70.
        XiValue current(new XiValueImp(*column->GetValue()));
        XiExpr sum = sign > 0 ? XiExpr(current) + item->amount : XiExpr(current) - item->amount;
        if (sum.IsEmpty() || !sum->TypeCheck(XiError()))
            continue;
        XiValue result = EvaluateIn(sum, scope);
        // An amount that yields no value leaves this total unchanged, and the remaining items are
        // still handled.
        if (result.IsSet())
            XiValue(column->GetValue()).AssignValue(result);
    }
}

// The snapshot is the row as it was read, and the master group's first row carries the new totals.
bool XiDbRunningTotalImp::StoreMaster(const XiDbRowImp& snapshot) {
    return foreignKey_->ReferencedTable()->UpdateRecord(snapshot, *masterGroup_->GetFirstRow());
}

bool XiDbRunningTotalImp::Move(const XiDbRowImp& row, int sign) {
    // With no master there is no total to keep, so the detail change is allowed.
    if (!FindMaster(row))
        return true;
    // Apply writes into this same row, so the copy has to be made first; StoreMaster needs the old
    // state beside the new one.
    XiDbRow snapshot = CopyOf(*masterGroup_->GetFirstRow());
    Apply(row, sign);
    // A master that cannot take the new total refuses the detail change: a
    // detail stored beside a wrong total would stay wrong for good.
    return StoreMaster(*snapshot);
}

bool XiDbRunningTotalImp::BeforeInsert(XiDbTableImp&, const XiDbRowImp& row) {
    return Move(row, 1);
}

bool XiDbRunningTotalImp::BeforeDelete(XiDbTableImp&, const XiDbRowImp& row) {
    return Move(row, -1);
}

// Handles two cases. If the key changed, the old master gives up the old amounts and the new
// master takes the new ones, in two stores. If it did not, both steps are made on one master row
// and stored once.
bool XiDbRunningTotalImp::BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                       const XiDbRowImp& newRow) {
    if (foreignKey_.IsEmpty())
        return true;
    bool changed = false;
    bool oldAllNull = true;
    bool newAllNull = true;
    for (int32_t p = 0; p < foreignKey_->GetPartCount(); ++p) {
        const int32_t position = foreignKey_->PartAt(p)->GetFieldPosition();
        XiDbColumnImp* before = oldRow.ColumnAtOrNull(position);
        XiDbColumnImp* after = newRow.ColumnAtOrNull(position);
        if (!before || !after)
            return true;
        // The comparison gives nulls a place in the order, so a key part that goes from null to a
        // value counts as a change.
        changed = changed || before->GetValue()->Compare(after->GetValue(), kXiNullsFirst) != 0;
        oldAllNull = oldAllNull && before->GetValue()->IsNull();
        newAllNull = newAllNull && after->GetValue()->IsNull();
    }
    if (changed) {
        // A side whose key is all null has no master and is left out. If the old master refuses
        // here, nothing has been stored yet and there is nothing to give back.
        if (!oldAllNull && !BeforeDelete(table, oldRow))
            return false;
        if (!newAllNull && !BeforeInsert(table, newRow)) {
            // The old master gave its amounts up already: it takes them back.
            if (!oldAllNull)
                (void)BeforeInsert(table, oldRow);
            return false;
        }
        return true;
    }
    if (!FindMaster(newRow))
        return true;
    XiDbRow snapshot = CopyOf(*masterGroup_->GetFirstRow());
    // Each Apply starts from the total the one before it left. With a total of 100 and an amount
    // going from 30 to 50, the row holds 150 and then 120.
    Apply(newRow, 1);
    Apply(oldRow, -1);
    // An update that leaves the amounts alone cancels out, and the master is then not written at
    // all.
    if (masterGroup_->GetFirstRow()->Compare(*snapshot) == 0)
        return true;
    return StoreMaster(*snapshot);
}

// --- Conditional --------------------------------------------------------------------

XiDbIntegrityConditionalImp::XiDbIntegrityConditionalImp(XiResourceImp& reader, const XiDbTable& table,
                                                         const XiHandle<XiExprContextImp>& context)
    : rowGroup_(XiMake<XiDbRowGroupImp>(*table)) {
    XiDbIntegrityCheckImp::SetErrorReceiver(table->GetErrorReceiver());
    // The condition is bound inside the loop below, so its scope needs its parent by now.
    LinkContext(rowGroup_, context);
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwRuleExpression: {
            // The expression object lasts only for this case; the bound result is what the rule
            // keeps. If it does not bind, neither branch is ever asked.
            ActionExpression expression;
            expression.Read(reader);
            condition_ = BindIn(expression, XiResScope(rowGroup_->GetContext()));
            break;
        }
        case kXiKwRuleThen:
            // The branch rules get the same table and context and link their own row groups. A
            // second property of this kind adds to the rules already in the branch.
            ReadIntegrityRules(then_, reader, table, context);
            break;
        case kXiKwRuleElse:
            ReadIntegrityRules(else_, reader, table, context);
            break;
        case kXiKwRuleName:
            SetName(reader.GetName());
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
}

void XiDbIntegrityConditionalImp::SetErrorReceiver(const XiError& receiver) {
    XiDbIntegrityCheckImp::SetErrorReceiver(receiver);
    if (then_.IsSet())
        then_->SetErrorReceiver(receiver);
    if (else_.IsSet())
        else_->SetErrorReceiver(receiver);
}

void XiDbIntegrityConditionalImp::FindItem(XiHandleBase& out, const XiHandleBase& argument) {
    out.Reset();
    // The test for an empty name keeps an unnamed conditional from matching a search for an empty
    // name.
    if (!GetName().IsEmpty() && GetName().Equals(NameOf(argument))) {
        out = XiHandleBase(this);
        return;
    }
    if (then_.IsSet())
        then_->FindItem(out, argument);
    if (out.IsEmpty() && else_.IsSet())
        else_->FindItem(out, argument);
}

// The condition was bound while the node was read, so only the rules in the branches still need
// this call.
void XiDbIntegrityConditionalImp::Bind() {
    if (then_.IsSet())
        then_->Bind();
    if (else_.IsSet())
        else_->Bind();
}

// Null means that no rule has to be asked: the conditional is disabled, has no condition, or the
// chosen branch is empty. Callers take it as agreement, or as nothing to revert.
XiDbIntegrityCheckImp* XiDbIntegrityConditionalImp::Branch(const XiDbRowImp& row, bool& pass) {
    pass = condition_.IsEmpty() || !IsEnabled();
    if (pass)
        return nullptr;
    rowGroup_->AssignRow(row);
    XiValue value = EvaluateIn(condition_, XiResScope(rowGroup_->GetContext()));
    // A condition without a value counts as false and leads to the else branch, whereas an
    // expression check lets such a row pass.
    const bool taken = value.IsSet() && value.AsBoolean();
    return taken ? then_.Get() : else_.Get();
}

bool XiDbIntegrityConditionalImp::BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    bool pass = false;
    XiDbIntegrityCheckImp* rule = Branch(row, pass);
    return !rule || rule->BeforeInsert(table, row);
}

// The new row picks the branch, and that branch's rule sees both rows. For a condition that an
// amount be above 100, an update from 150 to 80 goes to the else branch alone.
bool XiDbIntegrityConditionalImp::BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                               const XiDbRowImp& newRow) {
    bool pass = false;
    XiDbIntegrityCheckImp* rule = Branch(newRow, pass);
    return !rule || rule->BeforeUpdate(table, oldRow, newRow);
}

bool XiDbIntegrityConditionalImp::BeforeDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    bool pass = false;
    XiDbIntegrityCheckImp* rule = Branch(row, pass);
    return !rule || rule->BeforeDelete(table, row);
}

// The branch is not remembered; the condition is evaluated again. The row and whatever the
// condition reads must still be as they were at the Before call, or the revert reaches the other
// branch.
void XiDbIntegrityConditionalImp::UndoInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    bool pass = false;
    if (XiDbIntegrityCheckImp* rule = Branch(row, pass))
        rule->UndoInsert(table, row);
}

void XiDbIntegrityConditionalImp::UndoUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                             const XiDbRowImp& newRow) {
    bool pass = false;
    // The new row decides here too, as in BeforeUpdate; choosing by the old row could revert a
    // rule that was never asked.
    if (XiDbIntegrityCheckImp* rule = Branch(newRow, pass))
        rule->UndoUpdate(table, oldRow, newRow);
}

void XiDbIntegrityConditionalImp::UndoDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    bool pass = false;
    if (XiDbIntegrityCheckImp* rule = Branch(row, pass))
        rule->UndoDelete(table, row);
}
