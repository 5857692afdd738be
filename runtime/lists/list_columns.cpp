// The column base of the runtime lists: its definition, cell texts and
// icons, value checks and cycling, and the hook events every column kind
// shares; and the value items and expression bitmaps that decorate cells.
#include "runtime/lists/list_columns.h"

#include <algorithm>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/geometry.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/views/text_control.h"
#include "runtime/app/application.h"
#include "runtime/app/reader_steps.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/leave_check.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_hook.h"
#include "runtime/windows/display_text.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"
#include "script/model/action_errors.h"
#include "script/model/action_group.h"
#include "script/model/script_variable.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/lib/after_event.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"

namespace {

// A null VarString: what an item without a match value matches.
XiValue NullText() {
    XiValue none(XiString(""));
    none->SetNull(true);
    return none;
}

// The folder in which a definition's image files are looked up.
XiString ImageFolder() {
    XiCvApplication* application = XiCvApplication::Get();
    return application ? application->GetName(0) : XiString();
}

// Makes a separate value object. XiValue is a handle, so a plain copy would share the object and
// change along with it; callers use this to keep an old cell value across a write. An unset value
// stays unset.
XiValue CopyOf(const XiValue& value) {
    return value.IsSet() ? XiValue(new XiValueImp(*value)) : XiValue();
}

// An expression read from a definition that is a literal: evaluated once.
bool IsConstant(const ActionExpression& expression) {
    // Looks at the expression as defined, not as bound, so the test already works while the
    // definition is being read and no context exists yet.
    return expression.Defined.IsSet() && expression.Defined->IsKindOf(XiExprValueImp::StaticTypeId());
}

// An expression that cannot be bound is replaced by an empty one, so that the later IsEmpty checks
// pass over it instead of evaluating something unbound.
void BindOrEmpty(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context) {
    if (!expression.IsEmpty() && !expression.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
        expression.Set(XiExpr());
}

// Reads the icon number or the bitmap of a value item or an expression
// bitmap; false for any other property, which the caller reads.
bool ReadItemImage(XiResourceImp& inner, int32_t& icon, XiHandle<XiBitmapImp>& bitmap) {
    switch (inner.GetKeywordId()) {
    case kXiKwColumnIcon:
        icon = inner.GetInteger();
        return true;
    case kXiKwColumnBitmap:
        ReadBitmapDefinition(inner, ImageFolder(), bitmap, true);
        return true;
    default:
        return false;
    }
}

// A cell or heading holds the point on its top and left edges, not on its
// bottom and right ones, so that neighbours never both hold it.
bool HoldsPoint(const XiRect& rect, const XiPoint& point) {
    // A rectangle from left 10 to right 20 holds 10 and 19 but not 20, which falls to the
    // neighbour starting at 20.
    return point.horizontal >= rect.left && point.horizontal < rect.right && point.vertical >= rect.top &&
           point.vertical < rect.bottom;
}

} // namespace

// --- Value items and expression bitmaps ---------------------------------------------------

XiCvCellIconImp::XiCvCellIconImp(XiResourceImp& node) : match_(NullText()) {
    // match_ gets its null text before anything is read, so it is set even when the node is no
    // composite or names no match value; Matches asserts this.
    if (!node.ExpectComposite())
        return;
    XiResource inner = XiCvSubReader(node);
    while (inner->NextInOrder()) {
        if (ReadItemImage(*inner, icon_, bitmap_))
            continue;
        switch (inner->GetKeywordId()) {
        case kXiKwColumnMatchValue: {
            // Evaluated once in a context of its own: the item's value is
            // fixed when the definition is read.
            ActionExpression expression;
            expression.Read(*inner);
            auto context = XiMake<XiResVariableContextImp>();
            XiValue value;
            if (!expression.IsEmpty() && expression.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
                expression.Evaluate(value, XiExprContext(context.Get()), false);
            // A failed bind or an evaluation without result leaves the null text in place. The
            // copy gives the item its own value, independent of the expression and the short-lived
            // context.
            if (value.IsSet())
                match_ = CopyOf(value);
            break;
        }
        default:
            break;
        }
    }
    XiCvPassOver(node);
}

bool XiCvCellIconImp::Matches(const XiValue& value) const {
    // An unset value matches no item. That differs from a null value, which is set, gets compared,
    // and so can meet the null text of an item without a match value.
    if (value.IsEmpty())
        return false;
    assert(match_.IsSet());
    return value->Compare(match_, kXiNullsFirst) == 0;
}

XiCvCellExpressionBitmapImp::XiCvCellExpressionBitmapImp(XiResourceImp& node) {
    if (!node.ExpectComposite())
        return;
    XiResource inner = XiCvSubReader(node);
    while (inner->NextInOrder()) {
        if (ReadItemImage(*inner, icon_, bitmap_))
            continue;
        switch (inner->GetKeywordId()) {
        case kXiKwColumnField:
            condition_.Read(*inner);
            break;
        default:
            break;
        }
    }
    XiCvPassOver(node);
}

void XiCvCellExpressionBitmapImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    BindOrEmpty(condition_, context);
}

bool XiCvCellExpressionBitmapImp::Applies(const XiExprContext& context) {
    // No condition means the bitmap applies in every row. Bind also empties a condition that
    // cannot be bound, so such a bitmap ends up here too. A condition that yields nothing or null
    // counts as false.
    if (condition_.IsEmpty())
        return true;
    XiValue value;
    condition_.Evaluate(value, context, false);
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

XiCvCellFontImp::XiCvCellFontImp(XiResourceImp& node) {
    constexpr XiResKeywordId kXiKwCellFont = 3048;
    // The default font is loaded first, so font_ is usable even if the early return is taken or
    // the definition names no font.
    XiFontGetDefault(font_);
    if (!node.ExpectComposite())
        return;
    XiResource inner = XiCvSubReader(node);
    while (inner->NextInOrder()) {
        if (inner->GetKeywordId() == kXiKwCellFont)
            defaultFont_ = ReadFontDefinition(*inner, font_) ? 0 : 1;
        else if (!ReadProperty(*inner))
            inner->ReportUnknownProperty();
    }
    XiCvPassOver(node);
}

XiCvCellFontImp::XiCvCellFontImp(const XiFontHandle& font) : font_(font), defaultFont_(0) {}

// --- The column base: definition ----------------------------------------------------------

XiCvAbstractColumnImp::XiCvAbstractColumnImp(const XiCvAbstractColumnImp& other)
    : XiResColumnImp(other), list_(other.list_), cellFlag_(other.cellFlag_), cellKind_(other.cellKind_),
      icon_(other.icon_), bitmap_(other.bitmap_), rowNumbers_(other.rowNumbers_),
      emptyMeansNull_(other.emptyMeansNull_), format_(other.format_), valueVariable_(other.valueVariable_),
      hasValueVariable_(other.hasValueVariable_), headingMenu_(other.headingMenu_),
      cellMenu_(other.cellMenu_), heading_(other.heading_), readOnly_(other.readOnly_),
      typeToActivate_(other.typeToActivate_), toolTip_(other.toolTip_) {
    // The value items are shared by handle, while the two actions are cloned because binding works
    // on the action itself. The marks for bound names and for the first refresh are not taken
    // over, nor are the validators, so a copy has to go through BindNames and Refresh on its own.
    for (int32_t i = 0; i < other.valueItems_.GetCount(); ++i)
        valueItems_.Append(XiHandle<XiCvCellIconImp>(other.ValueItemAt(i)));
    if (other.activation_.IsSet())
        other.activation_->Clone(activation_);
    if (other.validation_.IsSet())
        other.validation_->Clone(validation_);
}

bool XiCvAbstractColumnImp::ReadProperty(XiResourceImp& node) {
    switch (node.GetKeywordId()) {
    case kXiKwColumnHeading:
        heading_.Read(node);
        // A literal heading is applied at once and then emptied, so that the refreshes have
        // nothing left to evaluate. Any other heading waits for BindNames to give it a context.
        // The read-only expression below follows the same scheme.
        if (IsConstant(heading_)) {
            ApplyHeading(static_cast<XiExprValueImp*>(heading_.Defined.Get())->GetValue());
            heading_.Set(XiExpr());
        }
        return true;
    case kXiKwColumnReadOnly:
        readOnly_.Read(node);
        if (IsConstant(readOnly_)) {
            ApplyReadOnly(static_cast<XiExprValueImp*>(readOnly_.Defined.Get())->GetValue());
            readOnly_.Set(XiExpr());
        }
        return true;
    case kXiKwColumnToolTip:
        // Even a literal tool tip is only stored here; the first Refresh applies it and then
        // empties the expression.
        toolTip_.Read(node);
        return true;
    case kXiKwColumnAppearance:
        ReadAppearance(node);
        return true;
    case kXiKwColumnValueItem:
        AddValueItem(XiMake<XiCvCellIconImp>(node));
        return true;
    case kXiKwColumnRowNumbers:
        // The mark has an effect only in an unbound column, where FillCellText shows the row's
        // number. The width is in the unit that ChangeWidth derives from pixels, so 8 corresponds
        // to 64 pixels.
        rowNumbers_ = 1;
        SetWidth(8);
        return true;
    case kXiKwColumnValidation:
        ReadValidation(node);
        return true;
    case kXiKwColumnEmptyMeansNull:
        emptyMeansNull_ = node.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwColumnHeadingMenu:
        headingMenu_ = node.GetName();
        return true;
    case kXiKwColumnCellMenu:
        cellMenu_ = node.GetName();
        return true;
    default:
        return XiResColumnImp::ReadProperty(node);
    }
}

void XiCvAbstractColumnImp::AddValueItem(const XiHandle<XiCvCellIconImp>& item) {
    // The order of appending matters twice: FillCellText uses the first item that matches, and
    // CycleValue steps through the items in this order.
    valueItems_.Append(item);
    SetAttributeBits(kXiColumnHasValueItems, true);
}

void XiCvAbstractColumnImp::ReadAppearance(XiResourceImp& node) {
    if (!node.ExpectComposite())
        return;
    XiResource inner = XiCvSubReader(node);
    while (inner->NextInOrder()) {
        switch (inner->GetKeywordId()) {
        case kXiKwColumnCellFlag:
            cellFlag_ = inner->GetBoolean() ? 1 : 0;
            break;
        case kXiKwColumnCellKind: {
            // An unknown keyword is reported and leaves the kind as it was. FillCellText treats
            // kind 3 specially when it places the picture of a value item.
            const int32_t kind = inner->GetKeyword();
            if (kind == kXiKwCellKindFirst)
                cellKind_ = 1;
            else if (kind == kXiKwCellKindSecond)
                cellKind_ = 2;
            else if (kind == kXiKwCellKindThird)
                cellKind_ = 3;
            else
                inner->ReportBadValue();
            break;
        }
        case kXiKwColumnTypeToActivate:
            typeToActivate_ = inner->GetBoolean() ? 1 : 0;
            break;
        case kXiKwColumnIcon:
            icon_ = inner->GetInteger();
            break;
        case kXiKwColumnBitmap:
            ReadBitmapDefinition(*inner, ImageFolder(), bitmap_, true);
            break;
        case kXiKwColumnAction:
            // The context may still be empty at this point, as the column may have neither list
            // nor interface yet; BindNames binds the action once a context is there.
            MakeGroupAction(activation_, *inner, RuntimeContext());
            break;
        default:
            inner->ReportUnknownProperty();
        }
    }
    XiCvPassOver(node);
}

void XiCvAbstractColumnImp::ReadValidation(XiResourceImp& node) {
    if (!node.ExpectComposite())
        return;
    XiResource inner = XiCvSubReader(node);
    while (inner->NextInOrder()) {
        if (inner->GetKeywordId() == kXiKwColumnAction) {
            MakeGroupAction(validation_, *inner, RuntimeContext());
        } else if (inner->GetKeywordId() == kXiKwColumnValueVariable) {
            // The variable through which the action sees a value: ValidateRecord puts the previous
            // value into it, RunValidationAction the value it was called with.
            valueVariable_.Read(*inner);
            hasValueVariable_ = 1;
        } else {
            // The composite ends at the first property it does not know.
            inner->ReportUnknownProperty();
            break;
        }
    }
    XiCvPassOver(node);
}

void XiCvAbstractColumnImp::ApplyHeading(const XiValue& value) {
    if (value.IsSet())
        SetText(value.AsString());
}

void XiCvAbstractColumnImp::ApplyReadOnly(const XiValue& value) {
    // A null result counts as false and clears the attribute, whereas an unset result leaves it as
    // it was.
    if (value.IsSet())
        SetAttribute256(!value->IsNull() && value.AsBoolean());
}

XiHandle<XiResVariableContextImp> XiCvAbstractColumnImp::RuntimeContext() const {
    // A column that belongs to a list takes the list's interface, and only one without a list asks
    // for its own. The type check guards the cast below; for another kind of interface the context
    // comes back empty, which BindNames, RefreshDependents and the action runners take as nothing
    // to do.
    XiHandle<XiInterfaceImp> interface;
    if (list_)
        list_->GetInterface(interface);
    else
        GetInterface(interface);
    if (interface.IsEmpty() || !interface->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        return {};
    return XiHandle<XiResVariableContextImp>(static_cast<XiCvInterfaceImp&>(*interface).GetContext().Get());
}

bool XiCvAbstractColumnImp::FormatFollows(const XiChangedVariableList& changed, const XiExprContext& context,
                                          XiCvInterfaceImp& interface) {
    // A format that comes from the value's domain is not known until ValueText has met such a
    // value, so before that no change can concern it.
    if (format_.IsEmpty())
        return false;
    // The changed variables are gathered in a throwaway context so that a single RefersTo call
    // tests the format against all of them. If every entry was null the context stays empty and
    // nothing follows.
    auto object = XiMake<XiResVariableContextImp>();
    for (int32_t i = 0; i < changed.GetCount(); ++i)
        if (XiVariableImp* variable = changed.At(i))
            (void)object->AddVariable(XiHandle<XiVariableImp>(variable), true);
    if (object->GetVariableCount() == 0 || !format_->RefersTo(context, XiExprContext(object.Get())))
        return false;
    // The format depends on a changed variable, so it is prepared again in the interface's real
    // context, not in the throwaway one.
    format_->Prepare(XiResScope(interface.GetContext().Get()));
    return true;
}

// --- Hook events ------------------------------------------------------------------------

void XiCvAbstractColumnImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    // Binding happens once. An empty context returns before the mark is set, so that a later call
    // with a real context can still bind.
    if (namesBound_ || context.IsEmpty())
        return;
    namesBound_ = 1;
    if (activation_.IsSet())
        activation_->Bind(context);
    if (hasValueVariable_ && !valueVariable_.IsEmpty()) {
        // If the context does not know the value variable, it is declared here with the column's
        // value type. This has to come before BindOrEmpty, which needs the name to resolve and
        // would otherwise drop the expression. An existing variable of that name is used as it is.
        const XiValueType type = GetValueType();
        if (type.IsSet() && valueVariable_.Defined.IsSet()) {
            XiString name;
            valueVariable_.Defined->ToTextAs(name, 0);
            XiHandle<XiVariableImp> found;
            context->LookupVariable(found, name);
            if (found.IsEmpty())
                (void)context->AddVariable(XiMake<XiResVariableImp>(name, XiValue(type)), false);
        }
        BindOrEmpty(valueVariable_, context);
    }
    if (validation_.IsSet())
        validation_->Bind(context);
    BindOrEmpty(heading_, context);
    BindOrEmpty(readOnly_, context);
    BindOrEmpty(toolTip_, context);
}

void XiCvAbstractColumnImp::Refresh() {
    const XiHandle<XiResVariableContextImp> context = RuntimeContext();
    const XiExprContext runtime(context.Get());
    XiValue value;
    if (!heading_.IsEmpty())
        ApplyHeading(heading_.Evaluate(value, runtime, false));
    if (!readOnly_.IsEmpty())
        ApplyReadOnly(readOnly_.Evaluate(value, runtime, false));
    if (!toolTip_.IsEmpty()) {
        toolTip_.Evaluate(value, runtime, false);
        if (value.IsSet())
            SetToolTip(value.AsString());
        if (IsConstant(toolTip_))
            toolTip_.Set(XiExpr()); // later refreshes leave the tool tip alone
    }
    // Until this is set FillCellText fills in nothing, so no cell is drawn from a column whose
    // heading, read-only state and tool tip have not been worked out once.
    refreshed_ = 1;
    XiResColumnImp::Refresh();
}

void XiCvAbstractColumnImp::RefreshDependents(const XiHandleArray& changes) {
    const XiHandle<XiResVariableContextImp> context = RuntimeContext();
    if (context.IsEmpty())
        return;
    const XiExprContext runtime(context.Get());
    // The window's change pass names the changed variables; other senders
    // name the contexts that changed.
    auto refersTo = [&](const ActionExpression& expression) {
        if (XiCvRefersTo(changes, *this, {&expression}))
            return true;
        for (int32_t i = 0; i < changes.GetCount(); ++i) {
            XiImp* item = changes.AtAs<XiImp>(i);
            // Only a bound expression can be tested against a changed context; one that was never
            // bound counts as unaffected.
            if (item && item->IsKindOf(XiExprContextImp::StaticTypeId()) && expression.Bound.IsSet() &&
                context->ExprRefersTo(XiHandle<XiExprContextImp>(static_cast<XiExprContextImp*>(item)),
                                      expression.Bound, XiHandleBase()))
                return true;
        }
        return false;
    };
    XiValue value;
    // The dependency test comes before the evaluation, so expressions untouched by the change are
    // not run again. Literal headings and read-only values were emptied on reading and drop out at
    // the first check.
    if (!heading_.IsEmpty() && refersTo(heading_))
        ApplyHeading(heading_.Evaluate(value, runtime, false));
    if (!readOnly_.IsEmpty() && refersTo(readOnly_))
        ApplyReadOnly(readOnly_.Evaluate(value, runtime, false));
    if (!toolTip_.IsEmpty() && refersTo(toolTip_) && toolTip_.Evaluate(value, runtime, false).IsSet())
        SetToolTip(value.AsString());
}

void XiCvAbstractColumnImp::WriteState(XiResNodeBuilder& builder) {
    constexpr XiResKeywordId kXiKwStateId = 1050;
    constexpr XiResKeywordId kXiKwStateVisible = 1758;
    if (builder.AddProperty(kXiKwStateId, kXiKindInteger))
        (void)builder.SetValue(XiValue(GetId()));
    if (builder.AddProperty(kXiKwStateVisible, kXiKindBoolean))
        (void)builder.SetValue(XiValue(IsVisible()));
}

void XiCvAbstractColumnImp::RunActivation() {
    const XiHandle<XiResVariableContextImp> context = RuntimeContext();
    if (activation_.IsEmpty() || context.IsEmpty())
        return;
    // The local handle holds the action while it runs, independent of the column's own member.
    XiResAction run(activation_);
    run->Execute(context, XiValue());
}

// --- Values -----------------------------------------------------------------------------

void XiCvAbstractColumnImp::SetValue(const XiDbRowGroupImp& row, const XiValue& value) {
    if (XiDbColumnImp* column = GetRowColumn(row))
        XiValue(column->GetValue()).AssignValue(value);
}

void XiCvAbstractColumnImp::ValueText(XiString& out, const XiValue& value) {
    // The format is found lazily: the first value whose type is a domain with a validation
    // definition supplies it, and it then serves for later values as well. A format that is
    // already set is not replaced.
    if (format_.IsEmpty() && value.IsSet() && value->GetType().IsSet() &&
        value->GetType()->IsKindOf(XiDbDomainImp::StaticTypeId())) {
        const auto& domain = static_cast<const XiDbDomainImp&>(*value->GetType());
        if (domain.GetValidateDef().IsSet() &&
            domain.GetValidateDef()->IsKindOf(XiDbValidateDefImp::StaticTypeId()))
            format_ = XiDbValidateDef(static_cast<XiDbValidateDefImp*>(domain.GetValidateDef().Get()));
    }
    if (format_.IsEmpty()) {
        FormatValueText(out, value);
        return;
    }
    // A scratch text control receives the formatted text, which is read back at the end. The
    // validator is kept between calls while the control is new each time, so an existing validator
    // must be pointed at it first. If the format yields no validator, the plain text is used.
    auto control = XiMake<XiDbStringControlImp>();
    if (displayValidator_.IsEmpty())
        format_->CreateValidator(displayValidator_, control);
    else
        displayValidator_->SetTarget(control);
    if (displayValidator_.IsEmpty()) {
        FormatValueText(out, value);
        return;
    }
    displayValidator_->SetValue(value);
    out = control->GetText();
}

void XiCvAbstractColumnImp::FillCellText(XiCellRequest& request, const XiCvListRow& row,
                                         const XiDbRowGroupImp& values, bool focused) {
    (void)focused;
    if (!refreshed_)
        return;
    request.cellKind = cellKind_;
    request.cellFlag = cellFlag_ != 0;
    // The column's own bitmap goes before its icon, and an icon number of 0 or less means none.
    // Value items below draw the line elsewhere: there only -1 means no icon.
    if (bitmap_.IsSet())
        request.bitmap = bitmap_;
    else if (icon_ > 0)
        request.icon = icon_;
    if (!IsBound()) {
        if (rowNumbers_) {
            auto& record = const_cast<XiCvListRow&>(row);
            // A position of -1 means not looked up yet. The place is found once and kept in the
            // row record, which is the sole reason for casting const away. Stored numbers count
            // from 1: the record at place 0 shows 1.
            if (record.GetPosition() == -1 && list_)
                record.SetPosition(list_->PositionOfRecord(record.GetRecord()) + 1);
            request.text = XiValue(static_cast<int32_t>(record.GetPosition())).AsString();
        }
    } else if (XiDbColumnImp* column = GetRowColumn(values)) {
        const XiValue value = column->GetValue();
        for (int32_t i = 0; i < valueItems_.GetCount(); ++i) {
            const XiCvCellIconImp& item = *ValueItemAt(i);
            if (!item.Matches(value))
                continue;
            // With kind 3 the item's picture takes the place of the column's own; with any other
            // kind it goes into the second slot and both are handed over. The first matching item
            // ends the search, even if it has no picture.
            const bool replaces = cellKind_ == 3;
            if (item.GetBitmap().IsSet())
                (replaces ? request.bitmap : request.bitmap2) = item.GetBitmap();
            else if (item.GetIconNumber() != -1)
                (replaces ? request.icon : request.icon2) = item.GetIconNumber();
            break;
        }
        // Formatting is done only on demand, while the pictures above are filled in either way.
        if (request.textWanted)
            ValueText(request.text, value);
    }
    request.textLength = request.text.GetLength();
}

bool XiCvAbstractColumnImp::ValidateValue(int32_t position, const XiValue& previous) {
    XiDbRowGroup record;
    // Without an action, a list or a record at the position there is nothing to check, and the
    // value passes.
    if (validation_.IsEmpty() || !list_ || !list_->RecordAt(position, record))
        return true;
    return ValidateRecord(record, previous);
}

bool XiCvAbstractColumnImp::ValidateRecord(const XiDbRowGroup& record, const XiValue& previous) {
    const XiHandle<XiResVariableContextImp> context = RuntimeContext();
    if (validation_.IsEmpty() || !list_ || context.IsEmpty())
        return true;
    const XiDbRowGroup& current = list_->CurrentRow().Group();
    // Moving the focus and running the action both execute code that may take the list down; this
    // handle holds it until the method returns.
    XiHandle<XiControlImp> keep(list_);
    const bool other = current.IsSet() && !list_->CurrentRow().IsCurrentRecord(record);
    // A cell of the list holding the focus gives it up first (its text goes
    // into the current row, which is stored): the action may move the
    // focus, and the cell would take it back unchecked. A cell that keeps
    // it refuses the new value.
    if (other && !ReleaseListFocus())
        return false;
    // The action sees the row under validation as the current row; the
    // current row comes back exactly afterwards, edits and read values alike.
    XiDbRowGroup values, read;
    if (other) {
        // Two snapshots are needed: one of the values as edited, one of the values as last read.
        // Afterwards the record's values are laid into the current row and made its saved values
        // too, so the action meets a row that looks freshly read.
        values = XiMake<XiDbRowGroupImp>(*current);
        values->CopyFrom(*current);
        read = XiMake<XiDbRowGroupImp>(*current);
        read->CopySavedFrom(*current);
        current->CopyFrom(*record);
        current->MakeSavedRows();
        current->WriteBack();
    }
    if (hasValueVariable_ && !valueVariable_.IsEmpty())
        (void)XiCvAssignThrough(valueVariable_, context, CopyOf(previous));
    // The result starts as true, so an action that sets no result of its own leaves the approval
    // standing.
    XiValue result(true);
    XiResAction run(validation_);
    const ExecuteStatus status = run->Execute(context, result);
    // The row is restored before the verdict is formed, however the action ended. For a column
    // read as 5 and edited to 7, the 5 goes in first and becomes the saved value, then the 7 is
    // laid over it, so the edit is still recognisable as one.
    if (other) {
        current->CopyFrom(*read);
        current->WriteBack();
        current->CopyFrom(*values);
    }
    return !XiCvIsVeto(status, result);
}

// Expects list_ to be set, which ValidateRecord has checked. False comes back only when the focus
// could not be moved.
bool XiCvAbstractColumnImp::ReleaseListFocus() {
    XiHandle<XiInterfaceImp> owner;
    list_->GetInterface(owner);
    if (owner.IsEmpty() || owner->IsFlagSet() || !list_->IsFocusInList())
        return true;
    // The focus goes to the interface's own control, which takes it out of the cell. A refusal is
    // passed on, and ValidateRecord then rejects the new value.
    return owner->MoveFocusTo(XiHandle<XiControlImp>(owner.Get()), 0);
}

bool XiCvAbstractColumnImp::RunValidationAction(const XiValue& value) {
    const XiHandle<XiResVariableContextImp> context = RuntimeContext();
    if (validation_.IsEmpty() || context.IsEmpty())
        return true;
    // Unlike ValidateRecord, this runs the action on the current row as it stands, with no
    // exchange of values. The handle on the column itself holds it in case the action removes it.
    XiHandle<XiControlImp> keep(this);
    if (hasValueVariable_ && !valueVariable_.IsEmpty())
        (void)XiCvAssignThrough(valueVariable_, context, CopyOf(value));
    XiValue result(true);
    XiResAction run(validation_);
    return !XiCvIsVeto(run->Execute(context, result), result);
}

bool XiCvAbstractColumnImp::CycleValue(int32_t position, const XiDbRowGroup& record, bool choose) {
    // True is returned only here, when there is nothing to cycle. Every later path returns false,
    // whether the value was changed, refused or put back, so false must not be read as a failure.
    if (!choose || !IsBound() || valueItems_.GetCount() == 0 || !list_)
        return true;
    if (HasAttribute(kXiColumnReadOnly))
        return false;
    XiHandle<XiControlImp> keep(list_); // entering the row runs the list's actions
    XiDbRowGroup row;
    if (!list_->RecordAt(position, row))
        return false;
    if (!list_->CurrentRow().IsCurrentRecord(row)) {
        // The click enters its row first, as a click elsewhere in the row
        // would: the row that had the focus is left (and stored), and the
        // changed value is the current row's, stored when it is left.
        if (!EnterRowOf(record.IsSet() ? record : row))
            return false;
        // Entering may have read the rows again: the record is found anew.
        position = list_->PositionOfRecord(record.IsSet() ? record : row);
        if (position < 0 || !list_->RecordAt(position, row))
            return false;
    }
    // A row that is still not current is changed in a group of its own and
    // stored at once.
    const bool separate = !list_->CurrentRow().IsCurrentRecord(row);
    const XiDbRowGroup& target = separate ? row : list_->CurrentRow().Group();
    XiDbColumnImp* column = target.IsSet() ? GetRowColumn(*target) : nullptr;
    if (!column)
        return false;
    // The copy is essential: SetValue writes into the same value object, and without it the old
    // value would be lost for the validation and the undo.
    const XiValue old = CopyOf(column->GetValue());
    int32_t next = 0;
    for (int32_t i = 0; i < valueItems_.GetCount(); ++i)
        if (ValueItemAt(i)->Matches(old)) {
            // Wraps round at the end: with three items, a match on the second gives (1 + 1) % 3 =
            // 2, the third item, and a match on the third gives 0. A value that matches no item
            // goes to the first.
            next = (i + 1) % valueItems_.GetCount();
            break;
        }
    if (separate) {
        // The saved values have to be made before the new value is set, so that they hold the old
        // one when the group is stored.
        target->MakeSavedRows();
        target->WriteBack();
    }
    SetValue(*target, ValueItemAt(next)->GetMatchValue());
    if (!ValidateRecord(target, old)) {
        SetValue(*target, old);
        return false;
    }
    // A separate row is stored now, and a failed store puts the old value back. A change in the
    // current row is only noted as an edit, with the old value, and is stored when the row is
    // left.
    if (separate && !list_->Editing().WriteBackRowGroup(target))
        SetValue(*target, old);
    else if (!separate)
        list_->Editing().NoteListEdit(*target, *column, old);
    const int32_t xiRow = list_->FindRow(row);
    if (xiRow >= 0)
        list_->RedrawRow(xiRow);
    return false;
}

// True means that the caller may go on, not that the row was entered; only a refusal by EnterRow
// gives false. CycleValue therefore tests again afterwards whether its row is the current one.
bool XiCvAbstractColumnImp::EnterRowOf(const XiDbRowGroup& record) {
    const int32_t xiRow = list_->IsCreated() ? list_->FindRow(record) : -1;
    if (xiRow < 0)
        return true; // not shown: nothing to enter, the row is stored on its own
    XiHandle<XiRowImp> shown;
    list_->GetRowObject(shown, xiRow);
    if (shown.IsEmpty() || !shown->IsKindOf(XiCvRowImp::StaticTypeId()))
        return true;
    return list_->EnterRow(static_cast<XiCvRowImp&>(*shown));
}

// --- Width, removal and menus -------------------------------------------------------------

void XiCvAbstractColumnImp::ChangeWidth(int32_t pixels) {
    // The division drops the remainder: 100 pixels give a width of 12. The exact pixel width is
    // kept beside it, while the interface is told the rounded one.
    SetWidth(pixels / 8);
    SetPixelWidth(pixels);
    if (XiCvInterfaceImp* interface = XiCvInterfaceOf(*this))
        (void)interface->OnColumnWidthChanged(*this, pixels / 8);
}

void XiCvAbstractColumnImp::Remove() {
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*this);
    if (interface && list_) {
        // The report needs the column's place among the children, so it is looked up by id while
        // the control is still there; after the base class has removed it there would be no place
        // to name. A column that is not shown is removed without a report.
        for (int32_t i = 0; i < list_->GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            list_->GetChild(child, i);
            if (child.IsSet() && child->GetId() == GetId()) {
                interface->SyncColumnRemoved(*list_, i);
                break;
            }
        }
    }
    XiResColumnImp::Remove();
}

bool XiCvAbstractColumnImp::OnContextMenu() {
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*this);
    // Without a cell menu of its own, or outside an interface, the column leaves the request to
    // its list.
    if (cellMenu_.IsEmpty() || !interface)
        return list_ ? list_->OnContextMenu() : false;
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    XiRect rect;
    if (focus.IsSet())
        focus->GetRect(rect);
    // The menu opens slightly inside the top left corner of the control that has the focus, as
    // there is no pointer position to go by.
    interface->ShowPopupMenu(cellMenu_, XiPoint().Set(rect.left + 5, rect.top + 5), GetId());
    return true;
}

bool XiCvAbstractColumnImp::IsOnHeading(const XiPoint& point) {
    // The XI column object's rectangle runs down over the cells; only its
    // heading part offers the heading menu.
    XiObj* object = GetCObject();
    LM lm = object && object->parent ? XiListLm(object->parent) : nullptr;
    if (!lm)
        return false;
    XiRect heading{};
    lm_get_rect(lm, kLmHeading, object->column, &heading);
    return HoldsPoint(heading, point);
}

int32_t XiCvAbstractColumnImp::VisibleRowAt(const XiPoint& point, XiCvListImp& list) {
    // A negative first row is raised to 0 so that XI is not asked for a cell before the first. If
    // no visible cell of this column holds the point, the result is -1.
    const int32_t first = std::max(list.GetFirstVisibleRow(), 0);
    const int32_t last = list.GetLastVisibleRow();
    XiObj* object = GetCObject();
    LM lm = object && object->parent ? XiListLm(object->parent) : nullptr;
    if (!lm)
        return -1;
    for (int32_t i = first; i <= last; ++i) {
        XiRect rect{};
        (void)lm_get_cell_rect(&rect, lm, i, object->column, false, true);
        if (HoldsPoint(rect, point))
            return i;
    }
    return -1;
}

void XiCvAbstractColumnImp::ShowPopupMenuAt(const XiPoint& point) {
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*this);
    const bool heading = IsOnHeading(point);
    const XiString& menu = heading ? headingMenu_ : cellMenu_;
    // The choice between heading and cell menu is made first, so a column with only one of them
    // hands clicks on the other part to the list.
    if (menu.IsEmpty() || !interface) {
        if (list_)
            list_->ShowPopupMenuAt(point);
        return;
    }
    XiHandle<XiControlImp> keep(this); // moving the focus runs the list's actions
    // A heading menu opens without touching the focus. A cell menu opens only if the row under the
    // pointer is or becomes the current one; if that fails, no menu is shown.
    if (!heading && !FocusRowAt(point))
        return;
    interface->ShowPopupMenu(menu, point, GetId());
}

bool XiCvAbstractColumnImp::FocusRowAt(const XiPoint& point) {
    if (!list_ || !list_->IsCreated())
        return false;
    XiHandle<XiControlImp> keepList(list_);
    XiAfterEventUpdate();
    const int32_t row = VisibleRowAt(point, *list_);
    if (row < 0)
        return false;
    const XiCvListRow* record = list_->RowWindow().RowRecordAtXiRow(row);
    // The row is current already, so the focus stays where it is and no cell has to be left and
    // checked.
    if (record && record->GetRecord().IsSet() && list_->CurrentRow().IsCurrentRecord(record->GetRecord()))
        return true;
    // The menu works on the current row: the row under the pointer becomes
    // it, through a cell that takes input (this column's when it does).
    XiColumnImp* target = XiCvListFocus::TakesInput(*this) ? this : XiCvListFocus::FirstInputColumn(*list_);
    // With no column that takes input the row cannot be entered; the user gets a message and the
    // caller shows no menu.
    if (!target) {
        XiString message;
        LookupString(message, kXiMsgNoCellForMenu);
        ReportActionNote(kXiErrRunTime, message);
        return false;
    }
    return XiCvListFocus::FocusCellAt(*target, row);
}

void XiCvAbstractColumnImp::ChangeFormat(const XiHandleArray& formats) {
    // The validator is made on the first change of format and kept, so later changes build on the
    // earlier ones. It is separate from the one ValueText uses for display. Without a format there
    // is nothing to change.
    if (activeValidator_.IsEmpty() && format_.IsSet())
        format_->CreateValidator(activeValidator_, XiMake<XiDbStringControlImp>());
    if (activeValidator_.IsEmpty())
        return;
    // Formats are applied in the order of the array; null entries and objects of another kind are
    // passed over.
    for (int32_t i = 0; i < formats.GetCount(); ++i)
        if (XiImp* format = formats.AtAs<XiImp>(i);
            format && format->IsKindOf(XiDbValidateFormatImp::StaticTypeId()))
            (void)activeValidator_->ApplyFormat(
                XiHandle<XiDbValidateFormatImp>(static_cast<XiDbValidateFormatImp*>(format)));
}
