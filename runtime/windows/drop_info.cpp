/*
 * Decides whether a control accepts dragged rows and runs its actions when they are dropped. The
 * entries are read from a definition and bound to a variable context before use. A query or drop
 * then reads the dragged table's name and field names from the package and compares them with each
 * entry's table. A matching entry first sets the shared drag state and the copy variable, then
 * runs its actions, which can so work with the rows and variables of this drag.
 */
#include "runtime/windows/drop_info.h"

#include "core/defs/resource_reader.h"
#include "db/core/field.h"
#include "runtime/app/context.h"
#include "runtime/windows/drag_rows.h"
#include "script/model/action_group.h"
#include "script/model/variable_context.h"
#include "xi/classes/event_records.h"

// The record borrows the event's bytes and does not copy them, so it must not be used after the
// event's data is gone. Without data the size is forced to 0, whatever the event says.
XiCvDropRecord XiCvDropRecordOf(const XiDropEvent& drop) {
    XiCvDropRecord record;
    record.point = drop.point;
    record.option = drop.flag != 0;
    record.data = reinterpret_cast<const uint8_t*>(drop.data);
    record.size = record.data ? drop.size : 0;
    return record;
}

bool XiCvAssignThrough(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context,
                       const XiValue& value) {
    if (expression.IsEmpty() || context.IsEmpty() || value.IsEmpty())
        return false;
    XiValue target;
    // Evaluating gives the variable's own value object, so assigning to the result changes the
    // variable itself.
    expression.Evaluate(target, XiExprContext(context), false);
    if (target.IsEmpty())
        return false;
    target.AssignValue(value);
    return true;
}

// The table is shared with the source, but the action groups are cloned, so binding the copy's
// actions leaves those of the source alone.
XiCvDropInfoImp::Entry::Entry(const Entry& other)
    : table(other.table), move(other.move), second(other.second), copyVariable(other.copyVariable),
      optionVariable(other.optionVariable) {
    if (other.canDropActions.IsSet())
        other.canDropActions->Clone(canDropActions);
    if (other.dropActions.IsSet())
        other.dropActions->Clone(dropActions);
}

// Entries keep the order of the definition, which matters later: CanDrop lets the first match
// answer.
XiCvDropInfoImp::XiCvDropInfoImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kXiKwDropCondition:
            condition_.Read(reader);
            break;
        case kXiKwDropEntry:
            ReadEntry(reader, context);
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
}

// The base is constructed afresh and not copied from the source. Each entry is copied on its own,
// so the two objects share no Entry.
XiCvDropInfoImp::XiCvDropInfoImp(const XiCvDropInfoImp& other) : XiImp(), condition_(other.condition_) {
    for (const auto& entry : other.entries_)
        entries_.push_back(std::make_unique<Entry>(*entry));
}

void XiCvDropInfoImp::ReadEntry(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context) {
    auto entry = std::make_unique<Entry>();
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            switch (reader.GetKeywordId()) {
            case kXiKwDropTable: {
                const XiString name = reader.GetName();
                FindTableOf(entry->table, dynamic_cast<XiExprContextImp*>(context.Get()), name, nullptr);
                // An entry with an unknown table is reported but still added. Its empty table
                // makes Matches refuse it, so it never answers a drag.
                if (entry->table.IsEmpty())
                    reader.ReportInvalidValue();
                break;
            }
            case kXiKwDropMove:
                entry->move = reader.GetBoolean();
                break;
            case kXiKwDropSecondFlag:
                entry->second = reader.GetBoolean();
                break;
            case kXiKwDropCopyVariable:
                entry->copyVariable.Read(reader);
                break;
            case kXiKwDropOptionVariable:
                entry->optionVariable.Read(reader);
                break;
            case kXiKwDropCanDropActions:
                MakeGroupAction(entry->canDropActions, reader, context);
                break;
            case kXiKwDropActions:
                MakeGroupAction(entry->dropActions, reader, context);
                break;
            default:
                reader.ReportUnknownProperty();
            }
        }
    }
    entries_.push_back(std::move(entry));
}

namespace {

// An expression that cannot be bound loses both its defined and its bound form, so no half-bound
// one is left for later use.
void BindOrForget(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context) {
    if (expression.Defined.IsSet() && !expression.Bind(context, XiHandle<XiExprParserImp>())) {
        expression.Defined.Reset();
        expression.Bound.Reset();
    }
}

} // namespace

void XiCvDropInfoImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    BindOrForget(condition_, context);
    for (auto& entry : entries_) {
        BindOrForget(entry->copyVariable, context);
        BindOrForget(entry->optionVariable, context);
        if (entry->canDropActions.IsSet())
            entry->canDropActions->Bind(context);
        if (entry->dropActions.IsSet())
            entry->dropActions->Bind(context);
    }
}

// Takes only names from the block; the type keyword of a field is not looked at. The result
// depends on the table name alone, so a definition without fields still counts as read.
bool XiCvDropInfoImp::ReadShape(const XiCvDropRecord& record, Shape& out) {
    XiHandle<XiResourceImp> def;
    XiCvReadPackageBlock(def, record.data, record.size, XiString("Def"));
    if (def.IsEmpty())
        return false;
    const XiResNode& root = def->GetRoot();
    bool named = false;
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        XiResNode child;
        root->GetChild(child, i);
        const XiResKeywordId id = child->GetProperty()->GetId();
        if (id == kXiKwPackageName && child->GetValue().IsSet()) {
            out.name = child->GetValue().AsString();
            named = true;
        } else if (id == kXiKwPackageField) {
            XiString field;
            for (int32_t j = 0; j < child->GetChildCount(); ++j) {
                XiResNode part;
                child->GetChild(part, j);
                if (part->GetProperty()->GetId() == kXiKwPackageName && part->GetValue().IsSet())
                    field = part->GetValue().AsString();
            }
            // A field without a name is added as an empty string, so the field count and the
            // positions of the later fields stay right.
            out.fields.push_back(field);
        }
    }
    return named;
}

// The counts are compared first, which keeps the index into the shape's fields in range. Order
// counts: a table with Id, Name matches a package with ID, NAME but not one with Name, Id.
bool XiCvDropInfoImp::Matches(const Entry& entry, const Shape& shape) {
    if (entry.table.IsEmpty() || entry.table->GetName().CompareString(shape.name, true) != 0 ||
        entry.table->GetFieldCount() != static_cast<int32_t>(shape.fields.size()))
        return false;
    for (int32_t i = 0; i < entry.table->GetFieldCount(); ++i)
        if (entry.table->FieldAt(i)->GetName().CompareString(shape.fields[static_cast<size_t>(i)], true) != 0)
            return false;
    return true;
}

// Runs before the entry's actions, so that they find the rows of this package in the drag state.
// The copy variable gets the opposite of the flag: false when the flag is true.
void XiCvDropInfoImp::Answer(Entry& entry, XiCvDropRecord& record,
                             const XiHandle<XiResVariableContextImp>& context, bool flag) {
    XiCvSetDragState(entry.table, record.data, record.size);
    (void)XiCvAssignThrough(entry.copyVariable, context, XiValue(!flag));
    record.effect = entry.move;
}

bool XiCvDropInfoImp::CanDrop(XiCvDropRecord& record, const XiHandle<XiResVariableContextImp>& context,
                              bool flag) {
    Shape shape;
    if (!ReadShape(record, shape))
        return false;
    for (auto& entry : entries_) {
        if (!Matches(*entry, shape))
            continue;
        Answer(*entry, record, context, flag);
        // An entry without deciding actions accepts by matching alone.
        if (entry->canDropActions.IsEmpty())
            return true;
        // The answer starts as true and is read back only if the actions end with a return.
        // Actions that run to their end without one therefore accept the drop.
        const XiValue result(true);
        // This handle holds the action group while it runs. Nothing of the entry or of this object
        // is touched after Execute.
        XiResAction keep(entry->canDropActions);
        const ExecuteStatus status = keep->Execute(context, result);
        return status != kXiExecuteReturn || result.AsBoolean();
    }
    XiCvClearDragState();
    return false;
}

void XiCvDropInfoImp::Drop(XiCvDropRecord& record, const XiHandle<XiResVariableContextImp>& context,
                           bool flag) {
    Shape shape;
    if (!ReadShape(record, shape))
        return;
    // The loop goes on through the entries after the actions have run, so this object has to stay
    // alive until the loop ends.
    XiHandle<XiCvDropInfoImp> keep(this); // the actions may end the control
    for (auto& entry : entries_) {
        if (!Matches(*entry, shape))
            continue;
        // Done again for each matching entry: it resets the drag state, so the dropped rows are
        // rebuilt in the shape of this entry's table. The record's bytes must therefore stay valid
        // while the actions of earlier entries run.
        Answer(*entry, record, context, flag);
        (void)XiCvAssignThrough(entry->optionVariable, context, XiValue(record.option));
        // The variables are already set at this point, so the actions can read them. Their status
        // is not looked at, and the next matching entry takes its turn regardless.
        if (entry->dropActions.IsSet()) {
            XiResAction actions(entry->dropActions);
            (void)actions->Execute(context, XiValue());
        }
    }
}
