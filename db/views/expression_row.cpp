/*
 * Keeps an access row on the first table record that meets a condition. SetCondition binds the
 * expression; ReadRecord then tries the record found last time and otherwise opens a range, noting
 * which columns changed. Refresh, Recalculate and Propagate differ in when they read again and in
 * who learns of the changes. A client registered on the table calls Refresh on table events, and
 * the row must cut that link before it dies or changes clients. The condition also decides which
 * primary key parts the row adds to a sort order.
 */
#include "db/views/expression_row.h"

#include <cstring>

#include "core/defs/node_builder.h"
#include "core/values/operator_tables.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/key.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/views/filter_parser.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

namespace {

XiExprContext FreshContext() {
    return XiExprContext(XiMake<XiResVariableContextImp>());
}

// An empty or null result counts as false. The expression itself must be set, which both callers
// check first.
bool EvaluatesTrue(const XiExpr& expression, const XiExprContext& context) {
    XiValue value;
    expression->Evaluate(value, context);
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

} // namespace

XiDbExpressionAccessRowImp::XiDbExpressionAccessRowImp(const XiString& name, XiDbTableImp& table,
                                                       XiDbAccessRowImp* parent)
    : XiDbAccessRowImp(name, table) {
    // Follow makes a counted handle to this row while it is still under construction. Without the
    // extra reference, releasing that handle could take the count to zero and delete the row
    // inside its own constructor.
    IncRef();
    Follow(parent);
    DecRef();
}

// The client, the cached record and the previous values are not taken over, so the copy does its
// own first search and needs its own client.
XiDbExpressionAccessRowImp::XiDbExpressionAccessRowImp(const XiDbExpressionAccessRowImp& other,
                                                       XiDbAccessRowImp* newParent)
    : XiDbAccessRowImp(other), definition_(other.definition_), condition_(other.condition_) {
    IncRef();
    Follow(newParent);
    DecRef();
}

// Without this the table could go on notifying a client that points to a destroyed row.
XiDbExpressionAccessRowImp::~XiDbExpressionAccessRowImp() {
    DropClient();
}

// The parent is given a counted handle but is held here by plain pointer, so the two rows cannot
// keep each other alive through their counts.
void XiDbExpressionAccessRowImp::Follow(XiDbAccessRowImp* parent) {
    parent_ = parent;
    if (parent)
        parent->AddDependent(XiDbAccessRow(this));
}

void XiDbExpressionAccessRowImp::DropClient() {
    if (client_.IsEmpty())
        return;
    // The client may outlive the row in a registration: it must not call back.
    client_->Forget();
    // client_ still holds its reference during this call and is released just afterwards, so the
    // pointer stays valid even if the table gives up its own.
    if (GetTable())
        GetTable()->RemoveClient(client_.Get());
    client_.Reset();
}

void XiDbExpressionAccessRowImp::SetClient(const XiHandle<XiDbExpressionAccessRowClientImp>& client) {
    // Setting the same client again must do nothing: DropClient would make it forget this row, and
    // the client kept would then ignore all events.
    if (client_.Get() == client.Get())
        return;
    DropClient();
    client_ = client;
}

void XiDbExpressionAccessRowImp::SetCondition(const XiExpr& expression, const XiResScope& context,
                                              const XiError& errors) {
    // Stored before binding, so it shows the latest expression even when condition_ keeps an
    // earlier one.
    definition_ = expression;
    ActionExpression temporary;
    temporary.Set(expression);
    // Held by a handle here because its errors are read after Bind has finished.
    auto parser = XiMake<XiDbFilterExprParserImp>(context, false);
    if (temporary.Bind(context, XiHandle<XiExprParserImp>(parser.Get())))
        condition_ = temporary.Bound;
    // Independent of whether binding succeeded; code 0 stands for no error.
    if (errors.IsSet() && parser->GetErrors().IsSet() && parser->GetErrors()->GetCode() != 0)
        (void)errors->Report(parser->GetErrors()->GetCode(), parser->GetErrors()->GetMessage());
}

// --- Conditions ------------------------------------------------------------------

void XiDbExpressionAccessRowImp::GetCondition(XiExpr& out) {
    // Here && builds an AND expression instead of testing the operands. With base condition a and
    // own condition b the result is b AND a; if one of them is missing, the other stands alone.
    XiDbAccessRowImp::GetCondition(out);
    if (out.IsEmpty())
        out = condition_;
    else if (condition_.IsSet())
        out = condition_ && out;
}

// Climbs the chain of parents: if C follows B and B follows A, C depends on A as well. A row
// without a parent depends on nothing.
bool XiDbExpressionAccessRowImp::DependsOn(const XiDbAccessRowImp* row) const {
    return parent_ && (row == parent_ || parent_->DependsOn(row));
}

bool XiDbExpressionAccessRowImp::IsKnownFalse(const XiExpr& expression, XiDbRowGroupImp& group) {
    if (expression.IsEmpty())
        return false;
    XiExpr left, right;
    int32_t code = expression->GetOperatorCode();
    // If one operand is known false and the other open, AND is known false but OR is not. A
    // missing operand counts as open.
    if (code == kXiOpAnd || code == kXiOpOr) {
        expression->GetChild(left, 0);
        expression->GetChild(right, 1);
        bool a = IsKnownFalse(left, group), b = IsKnownFalse(right, group);
        return code == kXiOpAnd ? (a || b) : (a && b);
    }
    XiExprContext context(group.GetContext());
    // A term that refers to the group's context may change with its rows, so it is left undecided
    // and not evaluated.
    if (expression->RefersTo(context))
        return false;
    XiValue value;
    expression->Evaluate(value, context);
    return value.IsSet() && !value.AsBoolean();
}

// Looks at this row's own condition alone. Without one the answer is false, so Recalculate and
// Propagate then read the record again.
bool XiDbExpressionAccessRowImp::ConditionHolds() const {
    return condition_.IsSet() && EvaluatesTrue(condition_, FreshContext());
}

// --- Reading -------------------------------------------------------------------------

bool XiDbExpressionAccessRowImp::ReadCached(const XiExpr& condition) {
    // The cached values go into the row first, because the condition is then tested against the
    // row's columns.
    GetRow()->CopyValuesFrom(*cached_);
    XiDbIndex index;
    if (GetTable()->GetIndexCount() > 0)
        GetTable()->GetIndex(index, 0);
    // Checks through the table's first index that the record still exists. Without an index or a
    // match the cache is dropped and the caller turns to a range. A record that exists but fails
    // the condition stays cached.
    if (index.IsEmpty() || !GetTable()->FindRecord(index, *cached_, *cached_, XiHandleBase())) {
        cached_.Reset();
        return false;
    }
    return condition.IsEmpty() || EvaluatesTrue(condition, FreshContext());
}

void XiDbExpressionAccessRowImp::ReadRecord(XiChangedVariableList& changed) {
    const XiDbRow& row = GetRow();
    if (!GetTable() || row.IsEmpty())
        return;
    if (previous_.IsEmpty())
        previous_ = XiDbRow(new XiDbRowImp(*row));
    // Must come before ReadCached or the range overwrites the row, since the loop at the end
    // compares against these values to find what changed.
    previous_->CopyValuesFrom(*row);
    // A group of this row alone: it receives the record that the range finds, and its context
    // decides which terms IsKnownFalse leaves open.
    XiDbRowGroup single = XiMake<XiDbRowGroupImp>(XiDbAccessRow(this));
    XiExpr condition;
    GetCondition(condition);
    // A condition known to be false skips both the cache and the range, and the read ends as not
    // found.
    bool canHold = !IsKnownFalse(condition, *single);
    bool hit = canHold && cached_.IsSet() && ReadCached(condition);
    bool found = hit;
    if (!hit && canHold) {
        auto arguments = XiMake<XiDbRangeArgumentsImp>(condition, single);
        XiHandle<XiDbRangeImp> range;
        GetTable()->CreateRange(range, arguments);
        found = range.IsSet() && range->MoveFirst(*single);
    }
    if (!found) {
        // With nothing found, the columns are reset if the first primary key part has a value. A
        // null there, or a table without a primary key, leaves the row as it is.
        const XiHandleArray* parts = PrimaryParts();
        XiDbColumnImp* first = parts && parts->GetCount()
                                   ? ColumnAtPosition(parts->AtAs<XiDbIndexFieldImp>(0)->GetFieldPosition())
                                   : nullptr;
        if (first && !first->GetValue()->IsNull())
            row->ResetColumns();
    } else {
        if (GetSavedRow().IsSet()) {
            // The differences have to be taken before the saved row is overwritten; the other way
            // round the two would be equal.
            AppendDifferences(changed, *row, GetSavedRow().Get());
            GetSavedRow()->CopyValuesFrom(*row);
        }
        // The record found is tried first next time.
        if (cached_.IsEmpty())
            cached_ = XiDbRow(new XiDbRowImp(*row));
        cached_->CopyValuesFrom(*row);
    }
    // If the key went from 3 to 7 and the name stayed the same, just the key's variable is added.
    for (int32_t i = 0; i < row->GetColumnCount(); ++i)
        if (row->ColumnAt(i)->GetValue()->Compare(previous_->ColumnAt(i)->GetValue(), 1) != 0)
            changed.Append(row->ColumnAt(i)->GetVariable());
}

// The list of changes is dropped here; dependents are updated whether or not something changed.
// Propagate is the variant that passes the list on.
void XiDbExpressionAccessRowImp::Refresh() {
    XiChangedVariableList changed;
    ReadRecord(changed);
    UpdateDependents();
}

void XiDbExpressionAccessRowImp::Recalculate() {
    // Saves a table access while the current record still meets the condition and the key values
    // have not moved. The dependents are updated in both cases.
    if (!ConditionHolds() || KeyValuesMoved()) {
        XiChangedVariableList changed;
        ReadRecord(changed);
    }
    UpdateDependents();
}

void XiDbExpressionAccessRowImp::Propagate(XiChangedVariableList& changed) {
    if (!ConditionHolds() && GetRow().IsSet()) {
        ReadRecord(changed);
        // Where a saved row exists and a record was found, ReadRecord has already brought the two
        // level. The comparison matters when none was found, as the saved row then still holds the
        // old values.
        AppendDifferences(changed, *GetRow(), GetSavedRow().Get());
    }
    XiDbAccessRowImp::Propagate(changed);
}

// --- Sort keys ---------------------------------------------------------------------

void XiDbExpressionAccessRowImp::RemoveFixedParts(std::vector<XiDbIndexFieldImp*>& parts,
                                                  const XiExpr& expression) const {
    if (expression.IsEmpty())
        return;
    XiExpr operands[2];
    expression->GetChild(operands[0], 0);
    expression->GetChild(operands[1], 1);
    int32_t code = expression->GetOperatorCode();
    // Both sides of an AND must hold, so an equality on either side fixes its column. An OR is not
    // searched, because an equality in one branch need not hold.
    if (code == kXiOpAnd) {
        RemoveFixedParts(parts, operands[0]);
        RemoveFixedParts(parts, operands[1]);
        return;
    }
    if (code != kXiOpEqual)
        return;
    // Both operands are tried, so "Orders.Id = 7" and "7 = Orders.Id" have the same effect.
    for (const XiExpr& operand : operands) {
        if (operand.IsEmpty() || !operand->IsAccessor())
            continue;
        XiString text;
        operand->ToTextAs(text, kXiTextScript);
        // The text before the first dot must match this row's name. For a row "Orders",
        // "Orders.Id" takes the part for Id out of the list.
        const char* dot = std::strchr(text.c_str(), '.');
        if (!dot ||
            !XiDbNamesEqual(XiString(text.c_str(), static_cast<int32_t>(dot - text.c_str())), GetName()))
            continue;
        XiString field(dot + 1);
        for (auto at = parts.begin(); at != parts.end(); ++at)
            if (XiDbNamesEqual((*at)->GetField()->GetName(), field)) {
                // Erasing invalidates the iterator, so the loop has to end here.
                parts.erase(at);
                break;
            }
    }
}

// A part fixed by an equality adds no order of its own. With key (Id, Line) and condition
// "Orders.Id = 7", just Line is added. The list is a local one of plain pointers, so the key keeps
// all its parts.
void XiDbExpressionAccessRowImp::AddKeyToSortOrder(XiDbSortOrderImp& order, int32_t rowIndex) const {
    const XiHandleArray* keyParts = PrimaryParts();
    if (!keyParts)
        return;
    std::vector<XiDbIndexFieldImp*> parts;
    for (int32_t i = 0; i < keyParts->GetCount(); ++i)
        parts.push_back(keyParts->AtAs<XiDbIndexFieldImp>(i));
    RemoveFixedParts(parts, condition_);
    for (XiDbIndexFieldImp* part : parts) {
        auto position = XiMake<XiDbArrayPositionImp>(rowIndex, part->GetFieldPosition());
        (void)order.AddOrderColumn(XiMake<XiDbOrderColumnImp>(position, false));
    }
}

// --- Table, copies, definitions ----------------------------------------------------------

void XiDbExpressionAccessRowImp::AttachTable(const XiHandle<XiDbTableImp>& table) {
    // Done before the base class switches tables, while GetTable still gives the old one. The
    // client is kept but not registered on the new table here.
    if (GetTable() && GetTable() != table.Get() && client_.IsSet())
        GetTable()->RemoveClient(client_.Get());
    XiDbAccessRowImp::AttachTable(table);
}

bool XiDbExpressionAccessRowImp::ResolveTable(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved) {
    if (!GetTable())
        return false;
    XiHandle<XiDbTableImp> found;
    placeholder.FindTable(found, GetTable()->GetName());
    // Compares identity, not just the name: a row whose table is not the placeholder's own is left
    // alone and false is returned.
    if (found.Get() != GetTable())
        return false;
    XiHandle<XiDbTableImp> target;
    resolved.FindTable(target, GetTable()->GetName());
    // The client has to leave the old table before the pointer is replaced, as the old table can
    // no longer be reached from here afterwards.
    if (client_.IsSet())
        GetTable()->RemoveClient(client_.Get());
    SetTablePointer(target.Get());
    return true;
}

XiDbAccessRow XiDbExpressionAccessRowImp::Clone(XiDbAccessRowImp* newParent, XiDbRowGroupImp& group) {
    // The copy joins the group before its condition is rebound, so the group's context already
    // includes it when names are resolved.
    XiHandle<XiDbExpressionAccessRowImp> copy(new XiDbExpressionAccessRowImp(*this, newParent));
    (void)group.AddAccessRow(XiDbAccessRow(copy.Get()), XiError());
    if (condition_.IsSet()) {
        XiExpr rebound;
        // The copy still shares the expression with this row at this point. Rebinding a clone
        // keeps this row's condition tied to its own group.
        condition_->Clone(rebound);
        rebound->Rebind(XiExprContext(group.GetContext()));
        copy->definition_ = rebound;
        copy->condition_ = rebound;
    }
    return XiDbAccessRow(copy.Get());
}

// Stores the bound condition, not the expression as set. A row without a table gets an empty table
// name, so the property is present either way.
void XiDbExpressionAccessRowImp::Write(XiResNodeBuilder& builder) {
    WriteName(builder);
    builder.AddProperty(kXiKwRowTable, kXiKindName);
    (void)builder.SetValue(XiValue(GetTable() ? GetTable()->GetName() : XiString()));
    builder.AddProperty(kXiKwRowCondition, kXiKindExpression);
    (void)builder.SetExpression(condition_);
    WriteKeyPairsAndDependents(builder);
}

// --- The client --------------------------------------------------------------------------

XiDbExpressionAccessRowClientImp::XiDbExpressionAccessRowClientImp(const XiDbAccessRow& row) {
    // The type test makes the cast valid. For other rows the pointer stays null and the event
    // methods do nothing.
    if (row.IsSet() && row->IsKindOf(XiDbExpressionAccessRowImp::StaticTypeId()))
        row_ = static_cast<XiDbExpressionAccessRowImp*>(row.Get());
}

// A new record may come before the current one and meet the condition, so the search is repeated
// whatever was inserted.
void XiDbExpressionAccessRowClientImp::OnInsert(XiDbTableImp&, const XiDbRowImp&) {
    if (row_)
        row_->Refresh();
}

// A change can make a record start or stop meeting the condition, so neither the old nor the new
// values are examined here.
void XiDbExpressionAccessRowClientImp::OnUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) {
    if (row_)
        row_->Refresh();
}

// If the deleted record was the cached one, ReadCached no longer finds it and the row moves on to
// the next match or to none.
void XiDbExpressionAccessRowClientImp::OnDelete(XiDbTableImp&, const XiDbRowImp&) {
    if (row_)
        row_->Refresh();
}

void XiDbExpressionAccessRowClientImp::OnRefresh(XiDbTableImp&, bool) {
    if (row_)
        row_->Refresh();
}
