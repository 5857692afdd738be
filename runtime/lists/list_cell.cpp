// The runtime cell of a data-bound list: the cell's side of editing, from
// the focus arriving (the column's validator attached) through typed keys
// to the focus leaving (the text converted, stored, checked, and the
// column's leave check).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/date_time.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/row.h"
#include "db/views/text_control.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/leave_check.h"
#include "runtime/controls/typed_key.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_hook.h"
#include "runtime/windows/interface.h"
#include "xi/classes/event_records.h"
#include "xi/classes/window.h"
#include "xi/lib/access.h"
#include "xi/lib/interface.h"
#include "xin/event.h"
#include "xin/window_ops.h"

namespace {

// Actions run while a cell holds the focus see its field's variable as the
// context's current one, as they see a field's; leaving the cell clears it.
void SetCurrentVariable(XiCvListImp& list, const XiHandle<XiVariableImp>& variable) {
    XiCvInterfaceImp* interface = XiCvInterfaceOf(list);
    if (!interface || interface->GetContext().IsEmpty())
        return;
    XiHandle<XiCvFieldValueObject> current;
    if (variable.IsSet()) {
        current = XiHandle<XiCvFieldValueObject>(new XiCvFieldValueObject());
        current->variable = variable;
    }
    interface->GetContext()->SetCurrentField(current);
}

XiValue CopyOf(const XiValue& value) {
    return XiValue(new XiValueImp(*value));
}

bool IsBlank(const XiString& text) {
    for (const char* p = text.c_str(); *p; ++p)
        if (*p != ' ')
            return false;
    return true;
}

bool HasDigit(const XiString& text) {
    for (const char* p = text.c_str(); *p; ++p)
        if (*p >= '0' && *p <= '9')
            return true;
    return false;
}

bool IsNumberCode(int32_t code) {
    return code == kXiTypeShortInt || code == kXiTypeLongInt || code == kXiTypeFloat ||
           code == kXiTypeDouble || code == kXiTypeNumeric;
}

const char* SkipBlanks(const char* p) {
    while (*p == ' ')
        ++p;
    return p;
}

const char* SkipDigits(const char* p) {
    while (*p >= '0' && *p <= '9')
        ++p;
    return p;
}

// Reads a typed text as a decimal number: blanks around it, a sign, digits
// with at most one point and an exponent. The value conversion reads only
// the number at the start of a text ("1e3" is 1 to an integer), and the
// library readers also take hex and the names of infinities and NaN, which
// no user types as a number: false for all of these and for a number
// beyond a double.
bool ReadTypedNumber(const XiString& text, double* number) {
    const char* p = SkipBlanks(text.c_str());
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const char* const start = p;
    const char* const integral = SkipDigits(p);
    p = integral;
    const char* fraction = p;
    if (*p == '.')
        fraction = SkipDigits(p + 1);
    if (integral == start && fraction <= p + 1)
        return false; // no digit at all
    p = fraction;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        const char* digits = SkipDigits(exponent);
        if (digits == exponent)
            return false;
        p = digits;
    }
    const char* const end = p;
    if (*SkipBlanks(end) != '\0')
        return false;
    double magnitude = 0.0;
    const std::from_chars_result read = std::from_chars(start, end, magnitude, std::chars_format::general);
    if (read.ec != std::errc() || read.ptr != end || !std::isfinite(magnitude))
        return false;
    *number = negative ? -magnitude : magnitude;
    return true;
}

// Stores a number into a value of a number type, or answers false where the
// type cannot hold it: an integer type takes only whole numbers of its
// range, Float only numbers below its largest, Numeric only those that stay
// finite at its decimals. The value is left as it was on false.
bool StoreTypedNumber(const XiValue& value, double number) {
    const int32_t code = value->GetTypeCode();
    if (code == kXiTypeShortInt || code == kXiTypeLongInt) {
        if (number != std::trunc(number) || number < std::numeric_limits<int32_t>::min() ||
            number > std::numeric_limits<int32_t>::max())
            return false;
        // The conversion to ShortInt checks its narrower range.
        return value->AssignFrom(XiValue(static_cast<int32_t>(number)));
    }
    if (code == kXiTypeFloat && std::fabs(number) > std::numeric_limits<float>::max())
        return false;
    if (!value->AssignFrom(XiValue(number)))
        return false;
    return std::isfinite(value.AsDouble());
}

void BeepWhenAsked() {
    const XiCvApplication* application = XiCvApplication::Get();
    if (application && application->Definition().GetBeepOnInvalidInput())
        (void)XinBeep();
}

bool AllowsNull(const XiDbColumnImp& field) {
    return field.GetInfo().IsSet() && field.GetInfo()->AllowsNull();
}

// A text control holding the text, for a validator to read.
XiDbTextControl TextControlOf(const XiString& text) {
    auto control = XiMake<XiDbStringControlImp>();
    control->SetText(text);
    return control;
}

} // namespace

bool XiCvConvertCellText(const XiValue& value, const XiString& text) {
    const int32_t code = value->GetTypeCode();
    if (code == kXiTypeDate || code == kXiTypeTime || code == kXiTypeDateTime) {
        // The readers take missing parts from today: a text without a
        // single digit names no date or time at all.
        if (!IsBlank(text) && !HasDigit(text))
            return false;
        auto moment = XiMake<XiDateTimeImp>();
        if (code == kXiTypeDate)
            moment->ParseDate(text.c_str());
        else if (code == kXiTypeTime)
            moment->ParseTime(text.c_str());
        else
            moment->ParseDateTime(text.c_str());
        // A text in which no date (or time) could be read is refused; a
        // blank one empties the value.
        const bool unread = code == kXiTypeTime ? moment->IsTimeNull() : moment->IsDateNull();
        if (unread && !IsBlank(text))
            return false;
        moment->Normalize();
        XiValue(value).AssignValue(XiValue(moment));
        return true;
    }
    const XiValue old = CopyOf(value);
    if (IsNumberCode(code) && !IsBlank(text)) {
        double number = 0.0;
        if (ReadTypedNumber(text, &number) && StoreTypedNumber(value, number))
            return true;
    } else if (value->AssignFrom(XiValue(text))) {
        return true;
    }
    XiValue(value).AssignValue(old);
    return false;
}

void XiCvReportRefusedCellText(const XiCvColumnImp& column, const XiString& text) {
    XiString message;
    LookupString(message, kXiMsgBadValue, text.c_str(), column.GetFieldName().c_str());
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportError(kXiErrRunTime, message);
}

XiCvCellImp::XiCvCellImp(XiCvColumnImp& column, int32_t row, const XiDbRowGroup& group)
    : XiCellImp(XiObj{}), column_(&column), row_(row), group_(group) {}

XiCvCellImp::XiCvCellImp(const XiObj& record, XiCvColumnImp& column)
    : XiCellImp(record), column_(&column), row_(XiCellImp::GetRow()), native_(true) {}

bool XiCvCellImp::OnContextMenu() {
    return column_.IsSet() ? column_->OnContextMenu() : false;
}

bool XiCvCellImp::CheckLeaveRow(int32_t flag) {
    (void)flag;
    return true;
}

bool XiCvCellImp::CheckLeaveField(int32_t flag) {
    (void)flag;
    return true;
}

XiCvListImp* XiCvCellImp::GetCvList() const noexcept {
    return column_.IsSet() ? column_->GetCvList() : nullptr;
}

void XiCvCellImp::GetBoundObject(XiHandle<XiControlImp>& out) const {
    if (bound_.IsSet())
        out = bound_;
    else
        out = XiHandle<XiControlImp>(GetCvList());
}

XiDbRowGroup XiCvCellImp::EditedGroup() const {
    XiCvListImp* list = GetCvList();
    if (native_ && list) {
        // The XI row's record; the loaded one is edited in the current-row group.
        XiCvListRow* record = list->RowWindow().RowRecordAtXiRow(row_);
        if (!record)
            return {};
        return record == list->CurrentRow().GetLoaded() ? list->CurrentRow().Group() : record->GetRecord();
    }
    if (list && list->CurrentRow().Group().IsSet() &&
        (group_.IsEmpty() || group_.SameObject(list->CurrentRow().Group()) ||
         list->CurrentRow().IsCurrentRecord(group_)))
        return list->CurrentRow().Group();
    return group_;
}

bool XiCvCellImp::OnGetFocus(const XiHandle<XiControlImp>& control) {
    (void)control;
    XiCvListImp* list = GetCvList();
    XiCvColumnImp* column = GetCvColumn();
    if (!list || !column)
        return true;
    list->SetEditing(false);
    const XiDbRowGroup group = EditedGroup();
    XiDbColumnImp* field = column->IsBound() && group.IsSet() ? column->GetRowColumn(*group) : nullptr;
    if (!field)
        return true;
    XiDbValidateDef format = column->GetFormat();
    if (format.IsEmpty()) {
        const XiValue value = field->GetValue();
        if (value->GetType().IsSet() && value->GetType()->IsKindOf(XiDbDomainImp::StaticTypeId())) {
            const XiHandle<XiImp>& definition =
                static_cast<const XiDbDomainImp&>(*value->GetType()).GetValidateDef();
            if (definition.IsSet() && definition->IsKindOf(XiDbValidateDefImp::StaticTypeId()))
                format = XiDbValidateDef(static_cast<XiDbValidateDefImp*>(definition.Get()));
        }
    }
    if (format.IsSet()) {
        XiDbValidate validator;
        format->CreateValidator(validator, TextControlOf(XiString()));
        if (validator.IsSet()) {
            validator->SetValue(field->GetValue());
            column->SetActiveValidator(validator);
        }
    }
    SetCurrentVariable(*list, field->GetVariable());
    return true;
}

bool XiCvCellImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    (void)control;
    XiCvListImp* list = GetCvList();
    XiCvColumnImp* column = GetCvColumn();
    const XiDbRowGroup group = EditedGroup();
    XiDbColumnImp* field =
        column && column->IsBound() && group.IsSet() ? column->GetRowColumn(*group) : nullptr;
    if (!list || !field)
        return true;
    // Typing may open another window (the activation's), which then takes
    // the key.
    if (column->TypesToActivate() && record.key >= 0 && record.key < 128 && std::isprint(record.key)) {
        XiHandle<XiControlImp> keep(list);
        XinWindow* before = XiCvNativeWindowOf(XiCvInterfaceOf(*list));
        OnActivate(XiHandle<XiControlImp>(this));
        XinWindow* active = XinWindowGetActive();
        if (active && active != before) {
            XiCvSendCharacter(active, record);
            return false;
        }
    }
    const XiDbValidate& validator = column->GetActiveValidator();
    const XiCvApplication* application = XiCvApplication::Get();
    const bool readOnly = column->HasAttribute(kXiColumnReadOnly);
    if (application && record.key == application->Definition().GetNullKey() && !readOnly) {
        if (AllowsNull(*field)) {
            const XiValue old = CopyOf(field->GetValue());
            field->GetValue()->SetNull(true);
            list->Editing().NoteListEdit(*group, *field, old);
            XiCvCellTextImp(XiHandle<XiCvCellImp>(this)).SetSelection(0, 0);
            if (validator.IsSet())
                validator->SetValue(field->GetValue());
            list->SetEditing(true);
            if (list->IsCreated())
                list->RequestCells();
        }
        return false; // the key itself is never typed
    }
    if (validator.IsEmpty())
        return true;
    return validator->FilterKey(readOnly ? 1 : 0, record.key);
}

void XiCvCellImp::OnChange(const XiHandle<XiControlImp>& control) {
    if (XiCvListImp* list = GetCvList())
        list->SetEditing(true);
    XiCellImp::OnChange(control);
}

void XiCvCellImp::OnSelect(const XiHandle<XiControlImp>& control) {
    (void)control;
    if (XiCvListImp* list = GetCvList())
        list->OnRowSelect(true);
}

bool XiCvCellImp::TakeOverFocus() {
    XiCvListImp* list = GetCvList();
    XiHandle<XiInterfaceImp> owner;
    if (list)
        list->GetInterface(owner);
    if (!native_ || owner.IsEmpty())
        return true;
    XiHandle<XiControlImp> keep(list);
    XiHandle<XiControlImp> focus;
    owner->GetFocusControl(focus);
    XiCvCellImp* held = focus.IsSet() && focus->IsKindOf(XiCvCellImp::StaticTypeId())
                            ? static_cast<XiCvCellImp*>(focus.Get())
                            : nullptr;
    if (!held || held->GetCvList() != list || held->GetRow() != GetRow()) {
        // The control holding the focus lets it go (its checks may refuse);
        // then this cell's row is the current one.
        if (!owner->MoveFocusTo(XiHandle<XiControlImp>(owner.Get()), 0))
            return false;
        XiHandle<XiRowImp> row;
        list->GetRowObject(row, GetRow());
        // The record left may refuse its store: the list then stays on it.
        if (row.IsSet() && row->IsKindOf(XiCvRowImp::StaticTypeId()))
            return list->OnRowGetFocus(static_cast<XiCvRowImp&>(*row));
        return true;
    }
    if (held->GetColumn() == GetColumn())
        return true;
    // Another cell of the row: its edit is taken over and editing starts
    // again there.
    XiFocusEvent none;
    if (!held->OnLoseFocus(none))
        return false;
    (void)held->OnGetFocus(focus);
    return true;
}

void XiCvCellImp::OnActivate(const XiHandle<XiControlImp>& control) {
    XiHandle<XiControlImp> keep(this);
    XiCvColumnImp* column = GetCvColumn();
    if (column && !TakeOverFocus())
        return;
    if (column)
        column->RunActivation();
    XiCellImp::OnActivate(control); // the list's own activation follows
}

bool XiCvCellImp::IsModified() const {
    XiCvListImp* list = GetCvList();
    if (!list)
        return false;
    const XiDbRowGroup& current = list->CurrentRow().Group();
    return (current.IsSet() && current->GetAccessRowCount() > 0 && current->HasChangedRows()) ||
           list->IsEditing();
}

bool XiCvCellImp::OnLoseFocus(XiFocusEvent& record) {
    XiString text;
    GetText(text);
    return TakeText(text, record);
}

bool XiCvCellImp::TakeText(const XiString& text, const XiFocusEvent& record) {
    XiCvListImp* list = GetCvList();
    XiCvColumnImp* column = GetCvColumn();
    if (!list || !column || column->HasAttribute(kXiColumnReadOnly) || list->IsBusy())
        return true;
    XiHandle<XiControlImp> keep(list); // the actions may close the window
    const XiDbRowGroup group = EditedGroup();
    XiDbColumnImp* field = column->IsBound() && group.IsSet() ? column->GetRowColumn(*group) : nullptr;
    if (field) {
        const XiValue value = CopyOf(field->GetValue());
        const XiDbValidate validator = column->GetActiveValidator();
        if (column->EmptyMeansNull() && text.IsEmpty() && AllowsNull(*field)) {
            value->SetNull(true);
        } else if (validator.IsSet()) {
            validator->SetTarget(TextControlOf(text));
            if (!validator->CheckText()) {
                BeepWhenAsked();
                return false;
            }
            validator->ConvertText(text, value);
        } else if (!XiCvConvertCellText(value, text)) {
            // Refused by the field's type: nothing is stored and the user
            // corrects the text where it is.
            BeepWhenAsked();
            XiCvReportRefusedCellText(*column, text);
            return false;
        }
        if (list->IsEditing()) {
            const XiValue old = CopyOf(field->GetValue());
            column->SetValue(*group, value);
            if (!column->ValidateRecord(group, old)) {
                column->SetValue(*group, old);
                return false;
            }
            // A text that only shows what is already there (a statement
            // changed the value while the cell had the focus) is no edit.
            if (value->Compare(old, kXiNullsFirst) != 0)
                list->Editing().NoteListEdit(*group, *field, old);
            if (validator.IsSet())
                validator->SetValue(value);
            list->RedrawRow(row_);
        }
    }
    column->SetActiveValidator(XiDbValidate());
    SetCurrentVariable(*list, XiHandle<XiVariableImp>());
    if (LeaveCheck* check = column->GetLeaveCheck()) {
        XiCvInterfaceImp* interface = XiCvInterfaceOf(*list);
        if (interface && !check->Run(record, interface->GetContext()))
            return false;
    }
    return true;
}

void XiCvCellImp::OnContextEvent(const XiHandle<XiCvContextImp>& context) {
    (void)context;
    XiCvListImp* list = GetCvList();
    XiCvColumnImp* column = GetCvColumn();
    if (!list || !column)
        return;
    list->SetEditing(true);
    // The XI cell record here carries no flag byte that could hold the
    // validator back: it always shows the field's value again.
    if (!column->IsBound() || column->GetFormat().IsEmpty())
        return;
    const XiDbRowGroup group = EditedGroup();
    XiDbColumnImp* field = group.IsSet() ? column->GetRowColumn(*group) : nullptr;
    const XiDbValidate& validator = column->GetActiveValidator();
    if (field && validator.IsSet()) {
        validator->SetTarget(XiMake<XiCvCellTextImp>(XiHandle<XiCvCellImp>(this)));
        validator->SetValue(field->GetValue());
    }
}

void XiCvCellImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvCellHookImp>(this);
    else
        XiCellImp::CreateHook(out, hookType);
}

// --- The cell as a text control --------------------------------------------------------------

XiString XiCvCellTextImp::GetText() const {
    XiString text;
    cell_->GetText(text);
    return text;
}

void XiCvCellTextImp::GetSelection(int32_t& start, int32_t& end) const {
    start = end = 0;
    if (cell_->IsNative())
        xi_get_sel(const_cast<XiObj*>(&cell_->GetRecord()), &start, &end);
}

bool XiCvCellTextImp::GetFlag() const {
    const XiCvColumnImp* column = cell_->GetCvColumn();
    return column && const_cast<XiCvColumnImp*>(column)->GetFlag1657();
}

void XiCvCellTextImp::SetText(const XiString& text) {
    cell_->SetText(text);
}

void XiCvCellTextImp::SetSelection(int32_t start, int32_t end) {
    if (cell_->IsNative())
        xi_set_sel(const_cast<XiObj*>(&cell_->GetRecord()), start, end);
}

void XiCvCellTextImp::MarkChanged(bool on) {
    if (XiCvListImp* list = cell_->GetCvList())
        list->SetEditing(on);
}

void XiCvCellTextImp::SetMaxLength(int32_t length) {
    if (XiCvColumnImp* column = cell_->GetCvColumn())
        column->SetMaxCharacters(std::clamp(length, 1, 32766));
}
