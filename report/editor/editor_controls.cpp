/*
 * Connects the controls of the editor rows to their row and window. Buttons and check boxes pass
 * their selection on; a field loads its text from a property of the row's line, makes its row
 * current when it gets the focus, and stores the text when it loses it. The fields of a Query Open
 * row override only Store, so focus handling stays in one place while their changes go through the
 * row's own setters.
 */
#include "report/editor/editor_controls.h"

#include "report/doc/query_open_line.h"
#include "report/doc/report.h"
#include "report/doc/report_line.h"
#include "report/editor/editor_row.h"
#include "report/editor/editor_window.h"
#include "report/editor/query_open_row.h"
#include "xi/classes/event_records.h"

namespace {

// Report fields are made 20 characters wide at the origin and placed by
// their row afterwards.
constexpr int16_t kFieldCharacters = 20;

// Null for a missing row as well as for one of another type; the Store overrides then do nothing
// and report success.
XiRwEditorLineQueryOpenImp* QueryRowOf(XiRwEditorLineImp* row) {
    return row && row->IsKindOf(XiRwEditorLineQueryOpenImp::StaticTypeId())
               ? static_cast<XiRwEditorLineQueryOpenImp*>(row)
               : nullptr;
}

} // namespace

// ---- Focus check box ----

XiRwFocusButtonImp::XiRwFocusButtonImp(int32_t id, XiRwEditorLineImp* row)
    : XiCheckBoxImp(id, XiString(""), XiRect{}), row_(row) {}

// Goes straight to the window, not through the row's OnControlEvent as the other buttons do.
void XiRwFocusButtonImp::OnSelect(const XiHandle<XiControlImp>&) {
    if (row_ && row_->GetWindow())
        row_->GetWindow()->SetCurrentRow(row_, true);
}

// ---- Check box and Detail buttons ----

XiRwCheckBoxImp::XiRwCheckBoxImp(int32_t id, const XiString& text, XiRwEditorLineImp* row)
    : XiCheckBoxImp(id, text, XiRect{}), row_(row) {}

void XiRwCheckBoxImp::OnSelect(const XiHandle<XiControlImp>&) {
    if (row_)
        row_->OnControlEvent(this);
}

XiRwButtonDetailImp::XiRwButtonDetailImp(int32_t id, const XiString& text, XiRwEditorLineImp* row)
    : XiButtonImp(id, text, XiRect{}), row_(row) {}

// The control passes itself along because the row tells its buttons apart by pointer.
void XiRwButtonDetailImp::OnSelect(const XiHandle<XiControlImp>&) {
    if (row_)
        row_->OnControlEvent(this);
}

// ---- Report fields ----

XiRwFieldImp::XiRwFieldImp(int32_t id, XiRwEditorLineImp* row, uint32_t propertyId, int32_t maximumLength)
    : XiFieldImp(id, XiPoint{0, 0}, kFieldCharacters, static_cast<int16_t>(maximumLength)), row_(row),
      propertyId_(propertyId) {}

XiString XiRwFieldImp::GetFieldText() const {
    XiString text;
    GetText(text);
    return text;
}

void XiRwFieldImp::Reload() {
    if (!row_ || row_->GetLine().IsEmpty())
        return;
    XiValue value;
    row_->GetLine()->GetProperty(value, static_cast<int32_t>(propertyId_));
    // A property without a value clears the field, so no old text stays behind.
    SetText(value.IsSet() ? value.AsString() : XiString());
}

bool XiRwFieldImp::Store(const XiString& text) {
    // True means that nothing stands against leaving the field, not that something was stored.
    if (!row_ || row_->GetLine().IsEmpty())
        return true;
    XiRwReportLineImp& line = *row_->GetLine();
    XiValue value;
    line.GetProperty(value, static_cast<int32_t>(propertyId_));
    const XiString stored = value.IsSet() ? value.AsString() : XiString();
    // Without this comparison, merely moving through the fields would mark the report as modified.
    // An unset property counts as empty text, so leaving an empty field changes nothing either.
    if (stored.Equals(text))
        return true;
    line.SetProperty(static_cast<int32_t>(propertyId_), XiValue(text));
    if (XiRwReportImp* report = row_->GetReport())
        report->MarkModified();
    // Only changes to a Query Open line lead to new row titles.
    if (line.GetKind() == kRwLineQueryOpen && row_->GetWindow())
        row_->GetWindow()->UpdateRowTitles();
    return true;
}

bool XiRwFieldImp::OnLoseFocus(XiFocusEvent& record) {
    (void)record;
    // Storing runs row and window code that may let go of this field; the handle keeps it alive
    // until Store has returned.
    const XiHandle<XiControlImp> keep(this);
    return Store(GetFieldText());
}

bool XiRwFieldImp::OnGetFocus(const XiHandle<XiControlImp>&) {
    if (row_ && row_->GetWindow())
        row_->GetWindow()->SetCurrentRow(row_, false);
    return true;
}

void XiRwFieldImp::OnActivate(const XiHandle<XiControlImp>&) {
    if (row_)
        row_->OnControlEvent(this);
}

// Only the Insert key is taken over, and only with a row in a window; false is then returned
// without the base seeing the key.
bool XiRwFieldImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    if (record.key != kXiRwKeyInsert || !row_ || !row_->GetWindow())
        return XiFieldImp::OnChar(control, record);
    // The field the user works in comes into view first; the palette opens
    // at its lower left corner.
    XiRwReportEditorWindowImp& window = *row_->GetWindow();
    if (window.ScrollRowIntoView(row_->GetRowIndex())) {
        window.LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
        window.UpdateScrollBar();
    }
    // Read after the scrolling and layout above, or the palette would open at the field's old
    // place. The point takes the vertical value first: a field with bottom 80 and left 25 gives
    // 80, 25.
    const XiRect rect = row_->GetControlRect(this);
    window.ShowPalette(XiPoint{rect.bottom, rect.left});
    return false;
}

XiRwFieldTableNameImp::XiRwFieldTableNameImp(int32_t id, XiRwEditorLineImp* row, int32_t maximumLength)
    : XiRwFieldImp(id, row, kRwQueryTableName, maximumLength) {}

// Bypasses the base Store, so comparing with the old name and marking the report are left to the
// row.
bool XiRwFieldTableNameImp::Store(const XiString& text) {
    if (XiRwEditorLineQueryOpenImp* row = QueryRowOf(GetRow()))
        row->SetTableName(text, false);
    return true;
}

XiRwFieldViewStringImp::XiRwFieldViewStringImp(int32_t id, XiRwEditorLineImp* row, int32_t maximumLength)
    : XiRwFieldImp(id, row, kRwQueryViewString, maximumLength) {}

bool XiRwFieldViewStringImp::Store(const XiString& text) {
    // Blanks around the text are trimmed before the row sees it, so an entry of blanks alone
    // arrives empty.
    if (XiRwEditorLineQueryOpenImp* row = QueryRowOf(GetRow()))
        row->SetViewString(XiRwTrimBlanks(text), false);
    return true;
}

XiRwFieldStyleImp::XiRwFieldStyleImp(int32_t id, XiRwEditorLineImp* row, int32_t maximumLength)
    : XiRwFieldImp(id, row, kRwQueryStyleString, maximumLength) {}

// The one override that passes on the row's answer: a refused style comes back as false from
// OnLoseFocus.
bool XiRwFieldStyleImp::Store(const XiString& text) {
    XiRwEditorLineQueryOpenImp* row = QueryRowOf(GetRow());
    return !row || row->SetStyle(text, false);
}

XiRwSuffixImp::XiRwSuffixImp(int32_t id, XiRwEditorLineImp* row, int32_t maximumLength)
    : XiRwFieldImp(id, row, kRwQuerySuffix, maximumLength) {}

// Returns true whatever the row does with the suffix, so this field never refuses to give up the
// focus.
bool XiRwSuffixImp::Store(const XiString& text) {
    if (XiRwEditorLineQueryOpenImp* row = QueryRowOf(GetRow()))
        row->SetSuffix(text);
    return true;
}
