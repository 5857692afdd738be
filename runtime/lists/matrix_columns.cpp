// The parts of the matrix list: its columns (the template and the columns
// made from it), the row-heading column, the runtime cell and the two
// database clients.
#include <algorithm>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/key.h"
#include "runtime/app/application.h"
#include "runtime/app/reader_steps.h"
#include "runtime/controls/bound_control.h"
#include "runtime/lists/list_steps.h"
#include "runtime/lists/matrix_list.h"
#include "runtime/windows/interface.h"
#include "script/model/action_errors.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/lib/list_events.h"
#include "xin/app.h"

namespace {

// Turns a template definition into one column per record of the column view and moves cell values
// between the database and the screen. A cell has no field of its own to point at: it is found by
// the row's record together with the key record its column carries. Reads go through GetRowColumn,
// which takes the focused cell from the list's edit buffer and other cells from the list's stored
// values. Writes go the other way: gaining the focus fills that one buffer, SetValue changes it,
// and losing the focus writes it. The two database clients at the end pass changes in the tables
// on to the list.
constexpr uint32_t kXiAttrNoInput = 0x4000;
constexpr int32_t kXiRowColumnDisplayMode = 2;

template <typename... A> void ReportOn(XiResourceImp& node, int32_t id, const A&... args) {
    XiString message;
    LookupString(message, id, args...);
    node.ReportError(message);
}

// An expression that fails to bind is replaced by an empty one, so later evaluation meets either a
// bound expression or none. An expression that was empty from the start is not bound at all.
void BindOrEmpty(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context) {
    if (!expression.IsEmpty() && !expression.Bind(XiResScope(context.Get()), XiHandle<XiExprParserImp>()))
        expression.Set(XiExpr());
}

// An empty expression, an unset result and a null value all give an empty string, so a heading
// whose field is null shows no text.
XiString TextOf(ActionExpression& expression, const XiExprContext& context) {
    if (expression.IsEmpty())
        return XiString();
    XiValue value;
    expression.Evaluate(value, context, false);
    return value.IsSet() && !value->IsNull() ? value.AsString() : XiString();
}

} // namespace

// --- Matrix columns ---------------------------------------------------------------------

XiCvMatrixColumnImp::XiCvMatrixColumnImp(XiResourceImp& node, XiCvMatrixListImp* list,
                                         XiCvInterfaceImp* interface)
    : XiCvColumnImp(0, 0, XiString()) {
    SetCvList(list);
    if (!node.ExpectComposite())
        return;
    // One reference is held over the reading, because the list and the readers get this object
    // while nobody owns it yet; a handle taken and dropped in between must not be the last one.
    // The early return above comes before the count is raised, which keeps it balanced.
    IncRef();
    while (node.NextInOrder()) {
        if (node.GetKeywordId() != kXiKwMatrixHeading) {
            // Whatever is not the heading composite is taken as the source of the columns and goes
            // straight into the list's column view. Without a list there is nowhere to put it, and
            // it is skipped.
            if (list)
                (void)list->ReadSourceView(node, interface, list->ColumnViewRef());
            continue;
        }
        if (!node.ExpectComposite())
            continue;
        XiResource inner = XiCvSubReader(node);
        while (inner->NextInOrder()) {
            switch (inner->GetKeywordId()) {
            case kXiKwMatrixHeadingTitle:
                title_.Read(*inner);
                break;
            case kXiKwMatrixHeadingTip:
                toolTip_.Read(*inner);
                break;
            case kXiKwMatrixHeadingBitmap:
                // The bitmaps keep the order of the definition, which is also the order in which
                // SelectHeadingBitmap tries them.
                headingBitmaps_.Append(XiMake<XiCvCellExpressionBitmapImp>(*inner));
                break;
            default:
                if (!ReadBoundColumnProperty(*inner, list, interface))
                    inner->ReportUnknownProperty();
            }
        }
        // The inner reader walked the heading on its own, so the outer one still has to be moved
        // past it before the next NextInOrder.
        XiCvPassOver(node);
    }
    // Checked after the whole definition has been read, since the attribute and the cell kind are
    // separate settings and may come in either order.
    if (HasAttribute(kXiAttrNoInput) && GetCellKind() != 0)
        ReportOn(node, kXiMsgColumnKindWithoutInput);
    DecRef();
}

// Makes a real column from the template for one record of the column view. The record is copied,
// not shared, because the reading loops reuse their row group for the next record. The title and
// tip expressions stay behind in the template: the list evaluates them there and gives this column
// the finished text.
XiCvMatrixColumnImp::XiCvMatrixColumnImp(const XiCvMatrixColumnImp& templateColumn, const XiDbRowImp& record)
    : XiCvColumnImp(templateColumn), keyRecord_(XiMake<XiDbRowImp>(record)) {
    keyRecord_->CopyValuesFrom(record); // the copy takes the shape only
    for (int32_t i = 0; i < templateColumn.headingBitmaps_.GetCount(); ++i)
        headingBitmaps_.Append(XiHandle<XiCvCellExpressionBitmapImp>(
            templateColumn.headingBitmaps_.AtAs<XiCvCellExpressionBitmapImp>(i)));
}

// Unlike the constructor from a record, this copy shares the key record, so a clone stands for the
// same database record as its source.
XiCvMatrixColumnImp::XiCvMatrixColumnImp(const XiCvMatrixColumnImp& other)
    : XiCvColumnImp(other), keyRecord_(other.keyRecord_) {
    for (int32_t i = 0; i < other.headingBitmaps_.GetCount(); ++i)
        headingBitmaps_.Append(XiHandle<XiCvCellExpressionBitmapImp>(
            other.headingBitmaps_.AtAs<XiCvCellExpressionBitmapImp>(i)));
}

void XiCvMatrixColumnImp::Clone(XiHandle<XiCvColumnImp>& out) const {
    out = XiMake<XiCvMatrixColumnImp>(*this);
}

XiCvMatrixListImp* XiCvMatrixColumnImp::GetMatrixList() const {
    XiCvListImp* list = GetCvList();
    return list && list->IsKindOf(XiCvMatrixListImp::StaticTypeId()) ? static_cast<XiCvMatrixListImp*>(list)
                                                                     : nullptr;
}

// Returns whether the property was recognised, not whether it was correct: the caller reports an
// unknown property on false. A field that breaks the key rule below therefore still returns true
// after its own message. The field can be bound to the row group only once the cell table has been
// read; before that, just the value expression is kept.
bool XiCvMatrixColumnImp::ReadCellColumnProperty(XiResourceImp& node, XiCvMatrixListImp* list,
                                                 XiCvInterfaceImp* interface) {
    if (node.GetKeywordId() != kXiKwColumnField)
        return ReadBoundColumnProperty(node, list, interface);
    ReadValueExpression(node);
    if (!list || list->GetCellGroup().IsEmpty())
        return true;
    SetBoundField({}); // a later field replaces an earlier one
    BindToRowGroup(list->GetCellGroup());
    const XiHandle<XiDbArrayPositionImp> position = GetBoundPosition();
    const XiDbKeyImp* key = list->GetCellTable().IsSet() ? list->GetCellTable()->PrimaryKey() : nullptr;
    if (position.IsEmpty() || !key)
        return true;
    // The bound column index is compared with the field position of each key part. With a key on
    // fields 0 and 1, a column bound to field 1 is reported and one bound to field 2 is accepted.
    for (int32_t i = 0; i < key->GetPartCount(); ++i)
        if (key->PartAt(i)->GetFieldPosition() == position->GetColumnIndex()) {
            // The cell's value would change which record it is.
            ReportOn(node, kXiMsgMatrixKeyFieldColumn);
            break;
        }
    return true;
}

// Called on the template with the context of the list's column row group, so that assigning
// another record to that group changes what the heading expressions yield.
void XiCvMatrixColumnImp::BindHeading(const XiHandle<XiResVariableContextImp>& context) {
    BindOrEmpty(title_, context);
    for (int32_t i = 0; i < headingBitmaps_.GetCount(); ++i)
        headingBitmaps_.AtAs<XiCvCellExpressionBitmapImp>(i)->Bind(context);
    BindOrEmpty(toolTip_, context);
}

XiString XiCvMatrixColumnImp::EvaluateTitle(const XiExprContext& context) {
    return TextOf(title_, context);
}

XiString XiCvMatrixColumnImp::EvaluateToolTip(const XiExprContext& context) {
    return TextOf(toolTip_, context);
}

// The first bitmap whose condition applies wins, so a general one placed before a special one
// hides it. When none applies, the result is an empty handle.
XiHandle<XiBitmapImp> XiCvMatrixColumnImp::SelectHeadingBitmap(const XiExprContext& context) {
    for (int32_t i = 0; i < headingBitmaps_.GetCount(); ++i) {
        XiCvCellExpressionBitmapImp* bitmap = headingBitmaps_.AtAs<XiCvCellExpressionBitmapImp>(i);
        if (bitmap->Applies(context))
            return bitmap->GetBitmap();
    }
    return {};
}

// Tells whether the title or the tip depends on one of the changed contexts. Unbound expressions
// and entries that are not expression contexts cannot match and are passed over.
bool XiCvMatrixColumnImp::RefersToObject(const XiHandleArray& changes, XiCvContextImp& context) const {
    for (const ActionExpression* expression : {&title_, &toolTip_}) {
        if (expression->Bound.IsEmpty())
            continue;
        for (int32_t i = 0; i < changes.GetCount(); ++i) {
            XiImp* item = changes.AtAs<XiImp>(i);
            if (item && item->IsKindOf(XiExprContextImp::StaticTypeId()) &&
                context.ExprRefersTo(XiHandle<XiExprContextImp>(static_cast<XiExprContextImp*>(item)),
                                     expression->Bound, XiHandleBase()))
                return true;
        }
    }
    return false;
}

// Returns null when the cell cannot be located: no matrix list, no bound field, no key record (as
// in the template) or an empty row group.
XiDbColumnImp* XiCvMatrixColumnImp::GetRowColumn(const XiDbRowGroupImp& row) const {
    XiCvMatrixListImp* list = GetMatrixList();
    const XiHandle<XiDbArrayPositionImp> position = GetBoundPosition();
    if (!list || position.IsEmpty() || keyRecord_.IsEmpty() || row.GetAccessRowCount() == 0 ||
        row.GetFirstRow().IsEmpty())
        return nullptr;
    const XiDbRowImp& rowRecord = *row.GetFirstRow();
    // The focused cell is read from the edit buffer, so that typed but unwritten input shows.
    // Reading the stored value here would make the input vanish at the next repaint.
    if (list->IsFocusCell(*this, rowRecord) && list->GetEditBuffer().IsSet())
        return list->GetEditBuffer()->GetFirstRow()->ColumnAtOrNull(position->GetColumnIndex());
    return list->GetCellValue(rowRecord, *keyRecord_, position->GetColumnIndex());
}

// The row argument plays no part: the value lands in the edit buffer, whichever cell that holds. A
// caller must therefore have called BeginCellEdit for the intended cell first, as CycleValue and
// OnGetFocus do.
void XiCvMatrixColumnImp::SetValue(const XiDbRowGroupImp& row, const XiValue& value) {
    (void)row;
    XiCvMatrixListImp* list = GetMatrixList();
    const XiHandle<XiDbArrayPositionImp> position = GetBoundPosition();
    if (list && position.IsSet())
        list->SetEditValue(position->GetColumnIndex(), value);
}

// Returns true when there is nothing to cycle, such as an unbound column or one without value
// items. It returns false when the column is read-only, when the cell has no value to start from,
// and after the value has been cycled.
bool XiCvMatrixColumnImp::CycleValue(int32_t position, const XiDbRowGroup& record, bool choose) {
    (void)position;
    XiCvMatrixListImp* list = GetMatrixList();
    if (!choose || !IsBound() || GetValueItemCount() == 0 || !list || record.IsEmpty())
        return true;
    if (HasAttribute(kXiColumnReadOnly))
        return false;
    XiDbColumnImp* current = GetRowColumn(*record);
    if (!current || keyRecord_.IsEmpty())
        return false;
    // A deep copy is needed, because current may be the edit buffer's own column, which SetValue
    // overwrites below. The old value has to survive for the case that the write fails.
    const XiValue old(new XiValueImp(*current->GetValue()));
    int32_t next = 0;
    for (int32_t i = 0; i < GetValueItemCount(); ++i)
        if (ValueItemAt(i)->Matches(old)) {
            // Steps to the following item and wraps at the end: with three items, a match on item
            // 1 gives 2 and a match on item 2 gives 0. A value that matches no item starts at item
            // 0.
            next = (i + 1) % GetValueItemCount();
            break;
        }
    // The cell's record goes into the edit buffer, takes the next value and
    // is written at once; the column's validation action is not asked.
    if (list->FindCell(*record->GetFirstRow(), *keyRecord_) == nullptr)
        (void)list->PrepareCell(*record->GetFirstRow(), *keyRecord_);
    list->BeginCellEdit();
    SetValue(*record, ValueItemAt(next)->GetMatchValue());
    if (!list->WriteCell())
        SetValue(*record, old);
    list->RunAfterWriteAction();
    if (IsCreated())
        RequestCells();
    return false;
}

bool XiCvMatrixColumnImp::ValidateValue(int32_t position, const XiValue& previous) {
    (void)position;
    return RunValidationAction(previous);
}

// Works out how far the changes reach into this column and repaints no more than that: nothing,
// the focused cell, or the whole column. Values, tips, colours, fonts and the format each give an
// answer, and the widest one counts.
void XiCvMatrixColumnImp::RefreshDependents(const XiHandleArray& changes) {
    XiCvAbstractColumnImp::RefreshDependents(changes);
    XiCvMatrixListImp* list = GetMatrixList();
    XiCvInterfaceImp* interface = list ? XiCvInterfaceOf(*list) : nullptr;
    if (!interface || interface->GetContext().IsEmpty() || changes.GetCount() == 0)
        return;
    XiChangedVariableList own;
    const XiChangedVariableList* changed = XiCvChangedVariables(changes, *interface, own);
    if (changed->GetCount() == 0)
        return;
    const XiExprContext context(interface->GetContext().Get());
    const XiDbRowGroup& buffer = list->GetEditBuffer();
    // Expressions on the record being edited are judged in the edit buffer's context. Without a
    // bound buffer, the window's context stands in for it.
    const XiExprContext edit =
        buffer.IsSet() && buffer->GetContext().IsSet() ? XiExprContext(buffer->GetContext().Get()) : context;
    constexpr int32_t kNone = 0, kFocusCell = 1, kWhole = 2;
    int32_t depends = GetValueDependency().DependsOn(*changed, context, edit);
    const int32_t tip = GetToolTipDependency().DependsOn(*changed, context, edit);
    // This amounts to taking the larger of the two answers: a tip that needs just the focused cell
    // does not narrow a value that needs the whole column.
    if (tip == kWhole || (tip == kFocusCell && depends == kNone))
        depends = tip;
    // The colours, then the fonts: the first that depends wholly settles it.
    for (const XiHandleArray* items : {&GetCellColors(), &GetCellFonts()})
        for (int32_t i = 0; i < items->GetCount() && depends != kWhole; ++i) {
            const int32_t answer = items->AtAs<XiCvCellItemImp>(i)->DependsOn(*changed, context, edit);
            depends = std::max(depends, answer);
        }
    if (FormatFollows(*changed, context, *interface))
        depends = kWhole;
    if (!IsCreated())
        return;
    if (depends == kWhole) {
        RequestCells();
        return;
    }
    if (depends != kFocusCell)
        return;
    // The focused cell may lie in another column, and then this column has nothing to repaint.
    const XiHandle<XiCvMatrixCellImp> focus = list->FocusCell();
    if (focus.IsSet() && focus->GetCvColumn() == this)
        focus->RequestCells();
}

void XiCvMatrixColumnImp::ShowPopupMenuAt(const XiPoint& point) {
    if (!IsOnHeading(point)) {
        XiCvColumnImp::ShowPopupMenuAt(point);
        return;
    }
    XiCvMatrixListImp* list = GetMatrixList();
    XiCvInterfaceImp* interface = list ? XiCvInterfaceOf(*list) : nullptr;
    if (GetHeadingMenu().IsEmpty() || !interface)
        return;
    // Moving the focus can write the cell being left and run the after-write action, so the list
    // is held until the menu has been shown.
    XiHandle<XiControlImp> keep(list);
    // The heading menu works on a cell of this column: one takes the focus
    // first, in the focused cell's row, else in the first row shown.
    const XiHandle<XiCvMatrixCellImp> focus = list->FocusCell();
    if (focus.IsEmpty() || focus->GetCvColumn() != this) {
        if (!XiCvListFocus::TakesInput(*this))
            return;
        const int32_t row = focus.IsSet() ? focus->GetListRow() : list->GetFirstVisibleRow();
        if (!XiCvListFocus::FocusCellAt(*this, row))
            return;
    }
    interface->ShowPopupMenu(GetHeadingMenu(), point, GetId());
}

void XiCvMatrixColumnImp::MakeCell(XiHandle<XiCellImp>& out, const XiObj& cellRecord) {
    out = XiMake<XiCvMatrixCellImp>(cellRecord, *this);
}

// The first value of the record, divided by 8 with the remainder dropped, is offered as the common
// width: both 80 and 87 give 10. The list ignores it unless its columns share one width.
bool XiCvMatrixColumnImp::OnEvent40(const XiHandle<XiControlImp>& control, XiEvent40Record& record) {
    if (XiCvMatrixListImp* list = GetMatrixList())
        list->SetMatrixColumnWidths(static_cast<int32_t>(record.first) / 8);
    return XiCvColumnImp::OnEvent40(control, record);
}

// --- Row-heading column -----------------------------------------------------------------

XiCvMatrixRowColumnImp::XiCvMatrixRowColumnImp(XiResourceImp& node, XiCvMatrixListImp* list,
                                               XiCvInterfaceImp* interface)
    : XiCvColumnImp(0, 0, XiString()) {
    SetCvList(list);
    // The display mode and the no-input attribute are set before the definition is read. A cell
    // kind that the definition then brings in contradicts the attribute, which the check at the
    // end reports.
    SetCellStyle(kXiRowColumnDisplayMode);
    // The row headings take no input.
    if (GetCellKind() == 0)
        SetAttribute(kXiAttrNoInput, true);
    if (!node.ExpectComposite())
        return;
    IncRef();
    while (node.NextInOrder()) {
        if (node.GetKeywordId() != kXiKwMatrixHeading) {
            if (list) {
                // Here the source is the list's own view of rows, not the column view. It is read
                // into a local first, so a source that could not be read leaves the list's present
                // view in place.
                XiDbView view;
                (void)list->ReadSourceView(node, interface, view);
                if (view.IsSet())
                    list->SetListView(view, node.GetErrors());
            }
            continue;
        }
        if (!node.ExpectComposite())
            continue;
        XiResource inner = XiCvSubReader(node);
        while (inner->NextInOrder())
            if (!ReadBoundColumnProperty(*inner, list, interface))
                inner->ReportUnknownProperty();
        XiCvPassOver(node);
    }
    if (HasAttribute(kXiAttrNoInput) && GetCellKind() != 0)
        ReportOn(node, kXiMsgColumnKindWithoutInput);
    DecRef();
}

void XiCvMatrixRowColumnImp::Clone(XiHandle<XiCvColumnImp>& out) const {
    out = XiMake<XiCvMatrixRowColumnImp>(*this);
}

// The roles are the reverse of a matrix column's: on the heading the list's own menu opens, and
// beside the rows this column's menu does. The latter works on a cell of the row pointed at, so
// the focus is moved there first if needed.
void XiCvMatrixRowColumnImp::ShowPopupMenuAt(const XiPoint& point) {
    XiCvListImp* list = GetCvList();
    if (!list)
        return;
    if (GetHeadingMenu().IsEmpty() || IsOnHeading(point)) {
        list->ShowPopupMenuAt(point);
        return;
    }
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*list);
    if (!interface || !list->IsCreated())
        return;
    XiHandle<XiControlImp> keep(list);
    const int32_t row = VisibleRowAt(point, *list);
    if (row < 0)
        return;
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    XiCvCellImp* cell = focus.IsSet() && focus->IsKindOf(XiCvCellImp::StaticTypeId())
                            ? static_cast<XiCvCellImp*>(focus.Get())
                            : nullptr;
    // A focused cell of another list says nothing about this one and is treated as no focus.
    if (cell && cell->GetCvList() != list)
        cell = nullptr;
    if (!cell || cell->GetListRow() != row) {
        // The focus stays in its present column if that takes input, so the menu changes the row
        // and not the column. Otherwise the first input column is used. If the list has none, a
        // message takes the place of the menu.
        XiColumnImp* chosen = cell && cell->GetCvColumn() && XiCvListFocus::TakesInput(*cell->GetCvColumn())
                                  ? cell->GetCvColumn()
                                  : XiCvListFocus::FirstInputColumn(*list);
        if (!chosen) {
            XiString message;
            LookupString(message, kXiMsgNoCellForMenu);
            ReportActionNote(kXiErrMatrixWrite, message);
            return;
        }
        if (!XiCvListFocus::FocusCellAt(*chosen, row))
            return;
    }
    interface->ShowPopupMenu(GetHeadingMenu(), point, GetId());
}

// The width is the one thing kept in the layout for this column; ReadConfig accepts that property
// and reports others.
void XiCvMatrixRowColumnImp::WriteConfig(XiResNodeBuilder& builder) {
    if (!builder.AddProperty(kXiKwMatrixConfigRowColumn, kXiKindComposite))
        return;
    if (builder.AddProperty(kXiKwMatrixConfigWidth, kXiKindInteger))
        (void)builder.SetValue(XiValue(GetWidth()));
    (void)builder.EndComposite(kXiKwMatrixConfigRowColumn);
}

void XiCvMatrixRowColumnImp::ReadConfig(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    (void)options;
    XiCvEachChildProperty(reader, [&](XiResourceImp& property) {
        if (property.GetKeywordId() == kXiKwMatrixConfigWidth)
            SetWidth(property.GetInteger());
        else
            property.ReportBadValue();
    });
}

// --- Matrix cells -----------------------------------------------------------------------

XiCvMatrixListImp* XiCvMatrixCellImp::GetMatrixList() const {
    XiCvListImp* list = GetCvList();
    return list && list->IsKindOf(XiCvMatrixListImp::StaticTypeId()) ? static_cast<XiCvMatrixListImp*>(list)
                                                                     : nullptr;
}

// A native cell asks the list's row window for the record at its current list row, while other
// cells carry their own row group. The result is empty when that row has no record, and callers
// have to test for it.
XiDbRow XiCvMatrixCellImp::GetRowRecord() const {
    XiCvListImp* list = GetCvList();
    if (!list)
        return {};
    if (IsNative()) {
        XiCvListRow* row = list->RowWindow().RowRecordAtXiRow(GetListRow());
        return row && row->GetRecord().IsSet() ? row->GetRecord()->GetFirstRow() : XiDbRow();
    }
    return GetRowGroup().IsSet() ? GetRowGroup()->GetFirstRow() : XiDbRow();
}

bool XiCvMatrixCellImp::OnGetFocus(const XiHandle<XiControlImp>& control) {
    XiCvMatrixListImp* list = GetMatrixList();
    // The cast relies on matrix cells being made by XiCvMatrixColumnImp::MakeCell, which hands
    // over the column itself.
    auto* column = static_cast<XiCvMatrixColumnImp*>(GetCvColumn());
    const XiDbRow row = GetRowRecord();
    if (list && column && row.IsSet() && column->GetKeyRecord().IsSet()) {
        // The cell access row holds this cell's record (or a prepared one)
        // before the edit buffer takes it.
        if (!list->FindCell(*row, *column->GetKeyRecord()))
            (void)list->PrepareCell(*row, *column->GetKeyRecord());
        list->BeginCellEdit();
    }
    // The base handler comes last, when the edit buffer already holds this cell's record.
    return XiCvCellImp::OnGetFocus(control);
}

// Returning false keeps the focus in the cell. The base handler can refuse first, then a failed
// write does; the after-write action runs only when both have succeeded.
bool XiCvMatrixCellImp::OnLoseFocus(XiFocusEvent& record) {
    XiCvMatrixListImp* list = GetMatrixList();
    if (!list)
        return XiCvCellImp::OnLoseFocus(record);
    XiHandle<XiControlImp> keep(list);
    if (list->HasNullFilterValue())
        RequestCells();
    if (!XiCvCellImp::OnLoseFocus(record))
        return false;
    if (!list->WriteCell())
        return false;
    list->RunAfterWriteAction();
    return true;
}

// The application's null key clears the cell instead of being typed. Other keys, and the null key
// in a read-only column, go to the base class.
bool XiCvMatrixCellImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    XiCvMatrixListImp* list = GetMatrixList();
    XiCvColumnImp* column = GetCvColumn();
    const XiCvApplication* application = XiCvApplication::Get();
    if (!list || !column || !application || record.key != application->Definition().GetNullKey() ||
        column->HasAttribute(kXiColumnReadOnly))
        return XiCvCellImp::OnChar(control, record);
    const XiHandle<XiDbArrayPositionImp> position = column->GetBoundPosition();
    const XiDbTableImp* table = list->GetCellTable().Get();
    const XiDbFieldImp* field =
        position.IsSet() && table ? table->FieldAt(position->GetColumnIndex()) : nullptr;
    const XiDbRow& cell = list->GetCellGroup().IsSet() ? list->GetCellGroup()->GetFirstRow() : XiDbRow();
    const XiDbColumnImp* stored =
        cell.IsSet() && field ? cell->ColumnAtOrNull(field->GetPosition()) : nullptr;
    // The cell is cleared only if the cell group's row has the bound field and that field allows
    // null. Otherwise the key is swallowed without effect.
    if (stored && stored->GetInfo().IsSet() && stored->GetInfo()->AllowsNull())
        list->ClearCell(*this);
    return false; // the null key is never typed
}

// --- Clients ----------------------------------------------------------------------------

void XiCvMatrixColumnClientImp::OnInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)table;
    // The new column is placed by the view's order, since an inserted record can belong anywhere
    // among the existing ones.
    list_->AddMatrixColumn(row, false);
}

void XiCvMatrixColumnClientImp::OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                         const XiDbRowImp& newRow) {
    (void)table;
    list_->UpdateMatrixColumn(oldRow, newRow);
}

void XiCvMatrixColumnClientImp::OnDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)table;
    list_->DeleteMatrixColumn(row);
}

void XiCvMatrixColumnClientImp::OnRefresh(XiDbTableImp& table, bool defer) {
    (void)table;
    (void)defer;
    list_->RebuildMatrixColumns();
}

void XiCvMatrixCellsClientImp::OnInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)table;
    list_->CellChanged(row);
}

void XiCvMatrixCellsClientImp::OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                        const XiDbRowImp& newRow) {
    const XiDbKeyImp* key = table.PrimaryKey();
    // A changed key moves the value from one cell to another, so both must be repainted: from row
    // 3, column 7 to row 3, column 8, the first becomes empty and the second filled. With an
    // unchanged key the single call below is enough.
    if (key && oldRow.CompareByKeyParts(key->GetFieldIterator(), newRow) != 0)
        list_->CellChanged(oldRow);
    list_->CellChanged(newRow);
}

void XiCvMatrixCellsClientImp::OnDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)table;
    list_->CellChanged(row);
}

void XiCvMatrixCellsClientImp::OnRefresh(XiDbTableImp& table, bool defer) {
    (void)table;
    (void)defer;
    // A refresh names no record, so the repaint covers the whole list, provided it has been
    // created.
    if (list_->IsCreated())
        list_->RequestCells();
}
