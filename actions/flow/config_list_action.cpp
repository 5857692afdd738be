/*
 * Changes the columns of a list at run time: it shows, hides, moves and resizes them from entries
 * read with the statement. The constructors read the arguments, Bind finds the list and binds the
 * expressions, and Execute works on the list found there, doing nothing without one. Execute moves
 * the focus off the cells, suspends updates and opens a column change, applies the entries by
 * position, then closes these steps in reverse order. An entry finds its column by id and changes
 * both the column object, from which shown columns are made, and the column on show.
 */
#include "actions/flow/config_list_action.h"

#include <algorithm>
#include <utility>

#include "actions/flow/action_support.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xi/classes/control_iter.h"
#include "xi/classes/interface.h"
#include "xi/controls/lists/list_column.h"

using namespace flowact;

namespace {

enum : XiResKeywordId {
    kKwFixedColumns = 1611,
    kKwRemoveAllFirst = 3811,
    kKwColumn = 1637,
    kKwColumnId = 1050,
    kKwColumnWidth = 1555,
    kKwSwitch100 = 1548,
    kKwSwitch4000 = 1618,
    kKwHidden = 1510,
    kKwPosition = 1725,
};
constexpr XiStringId kMsgNoSuchColumn = 3033;
constexpr uint32_t kAttribute4000 = 0x4000;

// A missing argument and a null value both count as false, so an entry that says nothing about
// hiding does not hide its column.
bool BooleanOf(ActionExpression& argument, const XiResVariableContext& context) {
    if (argument.IsEmpty() || !argument.IsEvaluable())
        return false;
    const XiValue value = ValueOf(argument, context);
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

// The width with the limits a user may resize the column within: half of
// it and one and a half of it.
void SetWidthAndLimits(XiColumnImp& column, int32_t width) {
    column.SetWidth(width);
    // A created column takes no limits (the XI layer refuses them): the
    // column object keeps them for the columns made from it.
    if (column.IsCreated())
        return;
    // The halves are whole numbers: a width of 75 gives the limits 37 and 112.
    column.SetMinWidth(width / 2);
    column.SetMaxWidth(width + width / 2);
    column.SetWidth(width); // within the new limits
}

// Runs on the column object as well as on the shown column. A width of 0 and a switch at kLeave
// mean the entry did not set them, and the column keeps what it has.
void ApplyLooks(XiControlImp& control, const ConfigListColumn& entry) {
    if (!control.IsKindOf(XiColumnImp::StaticTypeId()))
        return;
    auto& column = static_cast<XiColumnImp&>(control);
    if (entry.width != 0)
        SetWidthAndLimits(column, entry.width);
    if (entry.switch100 != ConfigListColumn::kLeave)
        column.SetAttribute256(entry.switch100 == 1);
    if (entry.switch4000 != ConfigListColumn::kLeave)
        column.SetAttribute4000IfNotCreated(entry.switch4000 == 1);
}

// A new shown column of the definition at the position, in the list.
void ShowAt(XiCvListImp& list, const XiCvColumnImp& definition, int32_t at, XiHandle<XiControlImp>& out) {
    definition.MakeControl(out);
    // A control of another kind stays in out but is not added to the list; ApplyLooks passes over
    // it by the same kind check.
    if (out.IsEmpty() || !out->IsKindOf(XiColumnImp::StaticTypeId()))
        return;
    auto& column = static_cast<XiColumnImp&>(*out);
    column.SetPosition(at, true);
    list.AddChild(out);
    // A created list places a new column by its own rule: it is moved.
    if (out->IsCreated() && column.GetColumnIndex() != at)
        column.SetPosition(at, true);
}

} // namespace

// --- One entry ------------------------------------------------------------------------

ConfigListColumn::ConfigListColumn(XiResourceImp& reader) {
    // The id, the hidden state and the position are expressions, evaluated when the entry is
    // applied; the width and the switches are constants read here once.
    ReadArguments(reader, {{kKwColumnId, &columnId}, {kKwHidden, &hidden}, {kKwPosition, &position}},
                  [&](XiResKeywordId id) {
                      switch (id) {
                      case kKwColumnWidth:
                          width = reader.GetInteger();
                          return true;
                      case kKwSwitch100:
                          switch100 = reader.GetBoolean() ? 1 : 0;
                          return true;
                      case kKwSwitch4000:
                          switch4000 = reader.GetBoolean() ? 1 : 0;
                          return true;
                      default:
                          return false;
                      }
                  });
}

void ConfigListColumn::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&columnId, &hidden, &position});
}

// Serves both as the sort key in Execute and as the target place in Apply, so the expression is
// evaluated once for each use.
int32_t ConfigListColumn::GetOrderKey(const XiResVariableContext& context) {
    if (position.IsEmpty() || !position.IsEvaluable())
        return kNoPosition;
    return IntegerOf(position, context, kNoPosition);
}

void ConfigListColumn::Apply(XiCvListImp& list, const XiResVariableContext& context, const XiError& errors) {
    if (columnId.IsEmpty() || !columnId.IsEvaluable())
        return;
    const int32_t id = IntegerOf(columnId, context, 0);
    XiHandle<XiControlImp> shown;
    list.FindShownColumn(shown, id);
    XiHandle<XiCvColumnImp> definition;
    list.FindColumnObject(definition, id);
    // An unknown id is reported and ends this entry only; Execute goes on with the next one.
    if (definition.IsEmpty()) {
        XiString text;
        LookupString(text, kMsgNoSuchColumn, id);
        if (errors.IsSet())
            (void)errors->Report(kXiErrContent, text);
        return;
    }
    // Hiding wins over a position. With neither, a shown column stays where it is and an unshown
    // one stays unshown; only the looks change.
    if (BooleanOf(hidden, context)) {
        if (shown.IsSet())
            list.Columns().RemoveShownColumn(*shown);
        // The removed column must not get the looks below.
        shown.Reset();
    } else if (const int32_t at = GetOrderKey(context); at != kNoPosition) {
        // A shown column is made anew at its place.
        if (shown.IsSet())
            list.Columns().RemoveShownColumn(*shown);
        ShowAt(list, *definition, at, shown);
    }
    // ShowAt has already made the new column from the object by now, so the looks have to be set
    // on both.
    ApplyLooks(*definition, *this);
    if (shown.IsSet())
        ApplyLooks(*shown, *this);
}

// --- ConfigList -----------------------------------------------------------------------

XiCvActionConfigListImp::XiCvActionConfigListImp(XiResourceImp& reader) : list(reader) {
    ReadArguments(reader, {{kKwFixedColumns, &fixedColumns}}, [&](XiResKeywordId id) {
        switch (id) {
        case kKwRemoveAllFirst:
            removeAllFirst = reader.GetBoolean() ? 1 : 0;
            return true;
        case kKwColumn:
            // The entry reads its own properties from the same reader.
            columns.emplace_back(reader);
            return true;
        default:
            // What is no property of this action is offered to the list reference.
            return list.ReadProperty(reader);
        }
    });
}

void XiCvActionConfigListImp::Bind(const XiResVariableContext& context) {
    list.ResolveList(FindInterfaceOf(context.Get()));
    if (list.GetObject())
        for (ConfigListColumn& entry : columns)
            entry.Bind(context);
    BindArguments(context, {&fixedColumns});
}

ExecuteStatus XiCvActionConfigListImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XiControlImp* object = list.GetObject();
    if (!object || !object->IsKindOf(XiCvListImp::StaticTypeId()))
        return kXiExecuteGoOn;
    const XiHandle<XiCvListImp> target(static_cast<XiCvListImp*>(object));
    XiHandle<XiInterfaceImp> interface;
    target->GetInterface(interface);

    // No cell may be in its edit while the columns change under it.
    const int32_t focusColumn = target->GetFocusColumnIndex();
    // The index was taken before the focus moves, because the end of the method needs it. A
    // negative one skips both the move and the restoring.
    if (focusColumn >= 0 && interface.IsSet())
        interface->SetFocus();
    if (interface.IsSet())
        interface->SuspendUpdates();
    // From here to EndColumnChange and ResumeUpdates there is no return; one added between would
    // leave both brackets open.
    target->BeginColumnChange();

    if (removeAllFirst) {
        // Through the list, which forgets a focus column that goes.
        std::vector<XiHandle<XiControlImp>> shown;
        // The children are collected first and removed afterwards, since removing them changes the
        // very sequence the iterator walks.
        XiControlIterImp children{XiHandle<XiControlImp>(target)};
        for (bool more = children.First(); more; more = children.Next())
            shown.emplace_back(children.Current());
        for (const XiHandle<XiControlImp>& column : shown)
            target->Columns().RemoveShownColumn(*column);
    }
    // Entries apply in the order of their positions, those without one
    // first; entries of the same position in no particular order.
    std::vector<std::pair<int32_t, ConfigListColumn*>> order;
    order.reserve(columns.size());
    // The pairs point into columns, which must not grow or shrink until the loop below is done.
    for (ConfigListColumn& entry : columns)
        order.emplace_back(entry.GetOrderKey(context), &entry);
    // Positions 2, none and 0 run as none, 0, 2, so lower places are filled before higher ones.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, entry] : order) {
        (void)key;
        entry->Apply(*target, context, XiErrorSink());
    }
    if (!fixedColumns.IsEmpty()) {
        // Set after the entries, when the columns are in place. The fallback of -1, like any
        // negative value, leaves the count alone, while 0 is passed on.
        const int32_t fixed = IntegerOf(fixedColumns, context, -1);
        if (fixed >= 0)
            target->SetFixedColumnCount(fixed);
    }

    target->RebuildColumns();
    target->EndColumnChange();
    if (interface.IsSet())
        interface->ResumeUpdates();
    // This is the index from before the change; after a reordering it can stand for a different
    // column.
    if (focusColumn >= 0)
        target->RestoreFocusColumn(focusColumn);
    return kXiExecuteGoOn;
}

bool XiCvActionConfigListImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionConfigListImp>);
}
