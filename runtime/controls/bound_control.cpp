/*
 * Shared working parts of the data-bound controls: display texts, writing values back, finding
 * bound columns, following changes, state, menus and actions. Most functions go from the control
 * to its runtime interface and on to that interface's variable context, and give up quietly when
 * one of them is null. Expressions are read first, then bound, then evaluated; an emptied
 * expression counts as absent everywhere afterwards. Questions about what a value names work on
 * its text, split at the first dot and looked up in the context's row scopes. Changed rows are
 * followed by position, which XiCvLookupBoundPosition supplies to XiCvRowChangedStep.
 */
#include "runtime/controls/bound_control.h"

#include <algorithm>
#include <cstring>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/values/variable.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"

XiCvInterfaceImp* XiCvCreatorInterface(const XiHandleBase& first, const XiHandle<XiResInterfaceImp>& second) {
    if (auto* itf = dynamic_cast<XiCvInterfaceImp*>(second.Get()))
        return itf;
    return dynamic_cast<XiCvInterfaceImp*>(first.Get());
}

XiCvInterfaceImp* XiCvInterfaceOf(const XiControlImp& control) {
    // Asked for every control at every change: the type word is cheaper to
    // ask than a dynamic cast.
    XiHandle<XiInterfaceImp> itf;
    // The local handle lets go on return, so callers receive an uncounted pointer. Code that must
    // keep the interface through a longer call takes its own handle, as XiCvContextMenu does.
    control.GetInterface(itf);
    return itf.IsSet() && itf->IsKindOf(XiCvInterfaceImp::StaticTypeId())
               ? static_cast<XiCvInterfaceImp*>(itf.Get())
               : nullptr;
}

namespace {

XiCvContextImp* ContextOf(const XiControlImp& control) {
    // Null covers two cases alike: no runtime interface, or an interface without a context. The
    // pointer is uncounted.
    XiCvInterfaceImp* itf = XiCvInterfaceOf(control);
    return itf ? itf->GetContext().Get() : nullptr;
}

void Apply(XiControlImp& control, XiCvTextSlot slot, const XiString& text) {
    if (slot == XiCvTextSlot::kText)
        control.SetText(text);
    else
        control.SetToolTip(text);
}

// Both forms go together: XiCvComputeEditable prefers the bound form, so one left behind would
// still be used after the defined form is gone.
void Forget(ActionExpression& expression) {
    expression.Defined.Reset();
    expression.Bound.Reset();
}

// Asks the defined form because XiCvReadDisplayExpression needs the answer straight after reading,
// before anything is bound.
bool IsLiteral(const ActionExpression& expression) {
    return expression.Defined.IsSet() && expression.Defined->IsConstant();
}

} // namespace

void XiCvReadDisplayExpression(XiResourceImp& node, ActionExpression& expression, XiControlImp& control,
                               XiCvTextSlot slot, XiCvInterfaceImp* interface) {
    expression.Read(node);
    // Anything that is not a literal waits for binding and XiCvShowExpression. Without an
    // interface a literal waits too, since there is no context to evaluate it in yet.
    if (!IsLiteral(expression) || !interface)
        return;
    XiValue value;
    expression.Evaluate(value, XiExprContext(interface->GetContext()), false);
    if (value.IsSet())
        Apply(control, slot, value.AsString());
    // Emptied even when no value came out, so later calls of XiCvShowExpression return at once and
    // leave the control's text alone.
    Forget(expression);
}

XiValue XiCvEvaluate(ActionExpression& expression, const XiControlImp& control) {
    XiValue value;
    XiCvContextImp* context = ContextOf(control);
    // An empty result can mean no context, an empty expression or an evaluation without a value;
    // callers cannot tell these apart and treat them the same.
    if (!context || expression.IsEmpty())
        return value;
    expression.Evaluate(value, XiExprContext(context), false);
    return value;
}

void XiCvShowExpression(ActionExpression& expression, XiControlImp& control, XiCvTextSlot slot,
                        bool dropLiteral) {
    if (expression.IsEmpty())
        return;
    const XiValue value = XiCvEvaluate(expression, control);
    if (value.IsSet())
        Apply(control, slot, value.AsString());
    // A constant gives the same text every time, so one showing is enough. Other expressions are
    // kept, to be evaluated again at the next call.
    if (dropLiteral && IsLiteral(expression))
        Forget(expression);
}

bool XiCvWriteInto(ActionExpression& expression, const XiControlImp& control, const XiValue& value) {
    XiCvContextImp* context = ContextOf(control);
    // The context is tested first, so the assignment is not tried for a control outside an
    // interface.
    return context && XiCvAssignThrough(expression, XiHandle<XiResVariableContextImp>(context), value);
}

void XiCvBindExpression(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context) {
    if (expression.Defined.IsEmpty())
        return;
    // Emptying a failed expression makes the later evaluations, showings and change tests skip it
    // instead of working with unbound names.
    if (!expression.Bind(context, XiHandle<XiExprParserImp>()))
        Forget(expression);
}

void XiCvBindGroup(const XiResAction& group, const XiHandle<XiResVariableContextImp>& context) {
    if (group.IsSet())
        group->Bind(context);
}

void XiCvReadGroup(XiResAction& group, XiResourceImp& node, XiCvInterfaceImp* interface) {
    // Stays empty without an interface; the group is then still made, but with no context.
    XiHandle<XiResVariableContextImp> context;
    if (interface)
        context = XiHandle<XiResVariableContextImp>(interface->GetContext());
    MakeGroupAction(group, node, context);
}

void XiCvRunGroup(const XiResAction& group, const XiControlImp& control) {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(control);
    if (group.IsEmpty() || !itf)
        return;
    XiResAction keep(group); // the actions may replace or end their owner
    (void)keep->Execute(XiHandle<XiResVariableContextImp>(itf->GetContext()), XiValue());
}

namespace {

XiString ValueText(const ActionExpression& value) {
    XiString text;
    // Takes the defined form even after binding, because the lookups below need names in text
    // form. An expression without a defined form gives an empty text.
    if (value.Defined.IsSet())
        value.Defined->ToTextAs(text, 0);
    return text;
}

} // namespace

namespace {

// The access row of the context's row scopes that carries the name; null
// when none does.
const XiDbAccessRowImp* FindAccessRow(XiCvContextImp& context, const XiString& name) {
    // Scopes are searched from index 0 up and the first match wins, so a name carried by two
    // scopes means the one with the lower index.
    for (int32_t i = 0; i < context.RowScopes().GetCount(); ++i) {
        const XiDbRowGroupImp& group = *context.RowScopes().At(i)->rowGroup;
        for (int32_t j = 0; j < group.GetAccessRowCount(); ++j)
            if (group.AccessRowAt(j)->GetName().CompareString(name, true) == 0)
                return group.AccessRowAt(j);
    }
    return nullptr;
}

// The text before the first '.', and after it; false without a '.'.
bool SplitAtDot(const XiString& text, XiString& head, XiString& tail) {
    // Only the first dot counts: "A.B.C" gives head "A" and tail "B.C". A text such as ".B" still
    // succeeds, with an empty head. Without a dot head and tail are left untouched.
    const char* dot = std::strchr(text.c_str(), '.');
    if (!dot)
        return false;
    head = XiString(text.c_str(), static_cast<int32_t>(dot - text.c_str()));
    tail = XiString(dot + 1);
    return true;
}

// What a value names in a control's context: a record's column
// ("Row.Column"), or the index of a plain variable there (-1 when none).
struct BoundTarget {
    XiCvContextImp* context = nullptr; // null when there is no context or no value
    // At most one of column and variable is filled, since a dotted text returns before the
    // variable lookup.
    XiDbColumn column;
    int32_t variable = -1;
};

BoundTarget FindBoundTarget(const ActionExpression& value, const XiControlImp& control) {
    BoundTarget target;
    XiCvContextImp* context = ContextOf(control);
    if (!context || value.IsEmpty())
        return target;
    target.context = context;
    const XiString text = ValueText(value);
    XiString head, tail;
    // A dotted text is never tried as a plain variable: when the record, its row or the column is
    // missing, the target comes back with neither filled.
    if (SplitAtDot(text, head, tail)) {
        const XiDbAccessRowImp* record = FindAccessRow(*context, head);
        if (record && record->GetRow().IsSet())
            target.column = record->GetRow()->FindColumn(tail);
        return target;
    }
    target.variable = context->FindVariable(text, true);
    return target;
}

} // namespace

// The position word of a field of a record ("Row.Column") is the column's
// position in the record's row: the rows a changed record hands the
// controls are that record's. A plain name gives its variable's index.
void XiCvLookupBoundPosition(const ActionExpression& value, const XiControlImp& control, int32_t& position) {
    // When nothing is found position keeps the caller's value. XiCvRowChangedStep takes -1 as not
    // bound, so that is the value to start from.
    const BoundTarget target = FindBoundTarget(value, control);
    if (target.column.IsSet())
        position = target.column->GetPosition();
    else if (target.variable != -1)
        position = target.variable;
}

void XiCvFindBoundVariable(const ActionExpression& value, const XiControlImp& control,
                           XiHandle<XiVariableImp>& out) {
    // Cleared first so that a failed lookup cannot leave the variable of an earlier call in place.
    out.Reset();
    // A variable index other than -1 implies a context, so the context needs no test of its own
    // below.
    const BoundTarget target = FindBoundTarget(value, control);
    if (target.column.IsSet())
        out = target.column->GetVariable();
    else if (target.variable != -1)
        target.context->GetVariable(out, target.variable);
}

bool XiCvComputeEditable(const ActionExpression& value, const XiControlImp& control, uint8_t& editable) {
    XiCvContextImp* context = ContextOf(control);
    // Once bound, the resolved form tells whether it designates a place.
    const XiExpr& form = value.Bound.IsSet() ? value.Bound : value.Defined;
    if (!context || form.IsEmpty() || !form->IsAccessor())
        return false;
    XiString name, rest;
    // The accessor test may have used the bound form, but the names still come from the defined
    // form's text.
    if (!SplitAtDot(ValueText(value), name, rest))
        return false;
    // The table a row variable stands for is its access row's table.
    const XiDbAccessRowImp* record = FindAccessRow(*context, name);
    if (!record || !record->GetTable())
        return false;
    const XiDbDatabaseImp* database = record->GetTable()->GetDatabase();
    // A table without a database counts as editable. This is the sole place that writes editable.
    editable = !database || !database->IsWriteProtected();
    return true;
}

// The result points either to the interface's own list or to own, so own must live as long as the
// result is used. It may be an empty list but is not null.
const XiChangedVariableList* XiCvChangedVariables(const XiHandleArray& changes, const XiCvInterfaceImp& itf,
                                                  XiChangedVariableList& own) {
    // The interface gathers the changed variables once for all its controls.
    if (const XiChangedVariableList* sent = itf.VariablesBeingSent(changes))
        return sent;
    for (int32_t i = 0; i < changes.GetCount(); ++i) {
        XiImp* item = changes.AtAs<XiImp>(i);
        if (item && item->IsKindOf(XiVariableImp::StaticTypeId()))
            own.Append(XiHandle<XiVariableImp>(static_cast<XiVariableImp*>(item)));
    }
    return &own;
}

bool XiCvRefersTo(const XiHandleArray& changes, const XiControlImp& control,
                  std::initializer_list<const ActionExpression*> expressions) {
    // The cheap tests come first, as this may be asked at every change. An empty list of
    // expressions also ends here with false.
    if (changes.GetCount() == 0 || std::all_of(expressions.begin(), expressions.end(),
                                               [](const ActionExpression* e) { return e->IsEmpty(); }))
        return false;
    XiCvInterfaceImp* itf = XiCvInterfaceOf(control);
    XiCvContextImp* context = itf ? itf->GetContext().Get() : nullptr;
    if (!context)
        return false;
    XiChangedVariableList own;
    const XiChangedVariableList* changed = XiCvChangedVariables(changes, *itf, own);
    if (changed->GetCount() == 0)
        return false;
    for (const ActionExpression* expression : expressions)
        if (!expression->IsEmpty() && changed->IsUsedBy(expression->Bound, XiExprContext(context)))
            return true;
    return false;
}

bool XiCvViewFilterReadsChanges(XiDbViewImp& view, const XiHandleArray& changes,
                                const XiCvInterfaceImp& itf) {
    // Without a filter no change can matter, so the variables are not even gathered.
    const XiExpr filter = view.GetFilter();
    if (filter.IsEmpty())
        return false;
    XiChangedVariableList own;
    const XiChangedVariableList* changed = XiCvChangedVariables(changes, itf, own);
    if (changed->GetCount() == 0)
        return false;
    // The filter is bound in the view's row group, which sees the window's names.
    const XiDbRowGroup group = view.GetRowGroup();
    if (group.IsSet() && group->GetContext().IsSet())
        return changed->IsUsedBy(filter, XiExprContext(group->GetContext().Get()));
    return changed->IsUsedBy(filter, XiExprContext(itf.GetContext().Get()));
}

bool XiCvSameValue(const XiValue& a, const XiValue& b) {
    // An empty handle is no value at all, unlike a value that is null; two empty handles are
    // therefore not the same.
    if (a.IsEmpty() || b.IsEmpty())
        return false;
    return a->Compare(b, kXiNullsFirst) == 0;
}

XiCvRowStep XiCvRowChangedStep(ActionExpression& value, int32_t position, const XiControlImp& control,
                               const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow,
                               bool& result) {
    result = false;
    if (position == -1 || value.IsEmpty() || buffer.IsEmpty() || oldRow.IsEmpty() || newRow.IsEmpty())
        return XiCvRowStep::kDone;
    const XiValue own = XiCvEvaluate(value, control);
    // Compares the value objects themselves, not their contents: an equal value in another row
    // must not pass for this control's own.
    if (own.IsEmpty() || position < 0 || position >= buffer->GetColumnCount() ||
        buffer->ColumnAt(position)->GetValue().Get() != own.Get())
        return XiCvRowStep::kDone; // the change concerns another row
    if (position >= oldRow->GetColumnCount() || position >= newRow->GetColumnCount())
        return XiCvRowStep::kDone;
    // A second handle on the old row's value object, so assigning through it below changes the old
    // row as well.
    XiValue before = oldRow->ColumnAt(position)->GetValue();
    const XiValue& after = newRow->ColumnAt(position)->GetValue();
    if (XiCvSameValue(before, after))
        return XiCvRowStep::kDone;
    // Both comparisons must be made before the assignments, which overwrite the values they look
    // at.
    const bool wasOld = XiCvSameValue(own, before);
    const bool isNew = XiCvSameValue(own, after);
    if (wasOld) {
        // The temporary handle shares own's object, so the new value lands in the buffer's column
        // too.
        XiValue(own).AssignValue(after);
    }
    before.AssignValue(after);
    // With old 5 and new 7: a control at 5 takes 7 and is shown again, one at 7 needs nothing, and
    // one at 6 keeps 6 and gives true.
    result = !wasOld && !isNew; // the user's edit differs from both: tell them
    return wasOld ? XiCvRowStep::kTakeNew : XiCvRowStep::kDone;
}

void XiCvWriteControlState(XiResNodeBuilder& builder, XiResKeywordId typeCode, XiControlImp& control,
                           ActionExpression& text, bool checked) {
    // Where no node can be begun, the state is added as a composite property instead. EndComposite
    // closes either; when both fail nothing is open and nothing is written.
    if (!builder.BeginNode(typeCode) && !builder.AddProperty(typeCode, kXiKindComposite))
        return;
    if (builder.AddProperty(kXiKwStateControlId, kXiKindLong))
        (void)builder.SetValue(XiValue(control.GetId()));
    XiValue shown = XiCvEvaluate(text, control);
    if (shown.IsEmpty()) {
        XiString own;
        control.GetText(own);
        shown = XiValue(own);
    }
    if (builder.AddProperty(kXiKwControlText, kXiKindString))
        (void)builder.SetValue(XiValue(shown.AsString()));
    // The property's presence alone says checked; an unchecked control writes nothing here.
    if (checked)
        builder.AddProperty(kXiKwControlChecked, kXiKindNone);
    builder.EndComposite(typeCode);
}

bool XiCvContextMenu(XiControlImp& control, const XiString& menuName) {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(control);
    if (!itf)
        return false;
    // Holds the interface until the menu call has returned, as the pointer above is uncounted.
    XiHandle<XiControlImp> keep(itf);
    if (menuName.IsEmpty())
        return itf->ContextMenu();
    XiRect rect;
    control.GetRect(rect);
    // A control whose corner is at 100, 40 gets its menu at 105, 45. A named menu always answers
    // true, whatever came of showing it.
    itf->ShowPopupMenu(menuName, XiPoint().Set(rect.left + 5, rect.top + 5), control.GetId());
    return true;
}

void XiCvContextMenuAt(XiControlImp& control, const XiString& menuName, const XiPoint& point) {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(control);
    if (!itf)
        return;
    // Held for the same reason as in XiCvContextMenu; here the point is passed on unchanged.
    XiHandle<XiControlImp> keep(itf);
    if (menuName.IsEmpty())
        itf->ContextMenuAt(point);
    else
        itf->ShowPopupMenu(menuName, point, control.GetId());
}
