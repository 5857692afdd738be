/*
 * Builds and runs the editor row of a Detail line. The constructor makes the fixed controls, and
 * RebuildColumns replaces the column fields from the line's current columns, font, width and
 * indent; changes of these end in a rebuild. Each field is tied to its column by index and stores
 * its text when it loses the focus, so code that changes the columns moves the focus away first,
 * then alters the line, rebuilds, and gives the focus back.
 */
#include "report/editor/detail_row.h"

#include <algorithm>
#include <cassert>

#include "report/doc/detail_line.h"
#include "report/doc/report.h"
#include "report/editor/editor_controls.h"
#include "report/editor/editor_window.h"
#include "report/editor/ruler.h"
#include "xi/classes/interface.h"
#include "xi/controls/form.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/text.h"

namespace {

// Pixels between the row's left edge (with its indent) and the first field's
// place, and the gap left on both sides of a field.
constexpr int32_t kFieldsLeft = 23;
constexpr int32_t kFieldGap = 2;
// The side-by-side fields share the row area less these pixels.
constexpr int32_t kFieldsMargin = 31;
// The row's height above its fields less the room below them.
constexpr int32_t kHeightAboveFields = 53;

// Read once, when the row is made. An unknown kind gives an empty label, and with it an empty
// GetName.
const char* KindName(int32_t kind) {
    switch (kind) {
    case kRwDetailPageHeader:
        return "Page Header";
    case kRwDetailPageFooter:
        return "Page Footer";
    case kRwDetailDetail:
        return "Detail";
    default:
        return "";
    }
}

bool IsEmptyRect(const XiRect& r) {
    return r.top == r.bottom || r.left == r.right;
}

} // namespace

XiRwEditorLineDetailImp::XiRwEditorLineDetailImp(XiRwReportEditorWindowImp* window,
                                                 const XiHandle<XiRwReportLineImp>& line)
    : XiRwEditorLineImp(window, line) {
    const int32_t R = AreaRight();
    const auto& detail = static_cast<const XiRwReportDetailImp&>(*line);
    kindLabel_ = XiMake<XiTextImp>(NextControlId(), XiRect{}, XiString(KindName(detail.GetDetailKind())));
    AddControl(kindLabel_, XiRwRect(8, 23, 28, 100));
    insertBeforeButton_ = XiMake<XiRwButtonDetailImp>(NextControlId(), XiString("<< New"), this);
    AddControl(insertBeforeButton_, XiRwRect(5, 100, 35, 170));
    insertAfterButton_ = XiMake<XiRwButtonDetailImp>(NextControlId(), XiString("New >>"), this);
    AddControl(insertAfterButton_, XiRwRect(5, 170, 35, 240));
    deleteButton_ = XiMake<XiRwButtonDetailImp>(NextControlId(), XiString("Delete"), this);
    AddControl(deleteButton_, XiRwRect(5, 240, 35, 310));
    positionText_ = XiMake<XiTextImp>(NextControlId(), XiRect{}, XiString(""));
    AddControl(positionText_, XiRwRect(8, 350, 23, 400));
    // The ruler receives a plain pointer to the position text, so that text has to be made first.
    ruler_ = XiMake<XiRwRulerImp>(NextControlId(), XiRwRect(0, 0, 1, 1), this, positionText_.Get());
    AddControl(ruler_, XiRwRect(35, 23, 60, R - kRightMargin));
    ruler_->SetRect(XiRwRect(35, 23, 60, R - kRightMargin), false);
    // Taken before any column field exists: indexes below this count are the fixed controls, which
    // PlaceFixed moves without touching the fields.
    fixedCount_ = GetControlCount();
    if (const XiHandle<XiInterfaceImp> itf = GetInterface(); itf.IsSet()) {
        for (int32_t i = 2; i < fixedCount_; ++i)
            itf->AddChild(XiHandle<XiControlImp>(ControlAt(i)));
    }
    // A provisional height. No column fields are made here; the first RebuildColumns sets the
    // height from the font and the layout.
    SetHeight(kInitialHeight);
    SetControlRect(GetFocusBox(), XiRwRect(0, 0, 85, 20), false);
    SetControlRect(GetFrame(), XiRwRect(3, 17, 82, R - 2), false);
}

XiRwEditorLineDetailImp::~XiRwEditorLineDetailImp() = default;

XiRwReportDetailImp& XiRwEditorLineDetailImp::GetDetailLine() const {
    // The row is made only over a Detail line, and clones keep its kind.
    assert(GetLine().IsSet() && GetLine()->IsKindOf(XiRwReportDetailImp::StaticTypeId()));
    return static_cast<XiRwReportDetailImp&>(*GetLine());
}

XiRwButtonDetailImp* XiRwEditorLineDetailImp::GetInsertBeforeButton() const {
    return insertBeforeButton_.Get();
}

XiRwButtonDetailImp* XiRwEditorLineDetailImp::GetInsertAfterButton() const {
    return insertAfterButton_.Get();
}

XiRwButtonDetailImp* XiRwEditorLineDetailImp::GetDeleteButton() const {
    return deleteButton_.Get();
}

XiRwRulerImp* XiRwEditorLineDetailImp::GetRuler() const {
    return ruler_.Get();
}

XiTextImp* XiRwEditorLineDetailImp::GetPositionText() const {
    return positionText_.Get();
}

XiString XiRwEditorLineDetailImp::GetName() const {
    assert(kindLabel_.IsSet()); // made with the row
    XiString text;
    kindLabel_->GetText(text);
    return text;
}

// Compares by identity, so a focus on a button, on the ruler or in another row gives -1, as does a
// row without an interface.
int32_t XiRwEditorLineDetailImp::FocusedColumn() const {
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    for (int32_t i = 0; i < columnFields_.GetCount(); ++i)
        if (focus.Get() == columnFields_.At(i).Get())
            return i;
    return -1;
}

// Callers may pass count - 1 without checking for an empty row: the resulting -1 is ignored.
void XiRwEditorLineDetailImp::FocusColumn(int32_t index) {
    if (index >= 0 && index < columnFields_.GetCount())
        (void)ColumnFieldAt(index)->MoveFocus(0);
}

void XiRwEditorLineDetailImp::SetCurrent(bool current, XiRwRowFocus focus) {
    XiRwEditorLineImp::SetCurrent(current, focus);
    if (focus == XiRwRowFocus::kTake)
        FocusColumn(0);
}

// x and sum run on from call to call. With R 231, indent 0, width 100 and a right margin of 8, the
// scale is 2; columns of 30, 30 and 40 get the spans 25-81, 85-141 and 145-223. Each edge comes
// from the running sum, not from the previous edge, so rounding losses do not add up. Columns of
// 60 and 60 would bring the second edge to 261, so it is cut to 223 and false ends the layout.
bool XiRwEditorLineDetailImp::SideBySide(int32_t i, int32_t& x, double scale, int32_t& sum,
                                         XiRect& rect) const {
    const XiRwReportDetailImp& line = GetDetailLine();
    const int32_t R = AreaRight();
    const int32_t width = GetReport() ? GetReport()->GetWidth() : 0;
    // A report of width 0 has no scale: its fields share the row equally.
    const int32_t columnWidth = width > 0 ? line.GetColumnWidth(i) : 1;
    const int32_t total = width > 0 ? width : line.GetColumnCount();
    rect.left = x + kFieldGap;
    sum += columnWidth;
    x = static_cast<int32_t>(sum * scale) + GetIndent() + kFieldsLeft;
    // The field that would pass the margin is the last one laid out; it and
    // a field that fills the report exactly end at the margin.
    const bool last = x - kFieldGap > R - kRightMargin;
    // Columns that fill the report exactly would otherwise end kFieldGap short of the margin, at
    // 221 in the example above, and not line up with the ruler's right edge.
    if (last || sum == total)
        x = R - kRightMargin + kFieldGap;
    rect.right = x - kFieldGap;
    return !last;
}

void XiRwEditorLineDetailImp::RebuildColumns(bool keepShown) {
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    // 1. The focus leaves the fields that are about to go.
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    int32_t focusedColumn = -1;
    // A focus on any control of this row is moved away, but only a column field is remembered. The
    // local handle keeps the old field valid for the comparison below. Callers that moved the
    // focus themselves get nothing restored here and call FocusColumn on their own.
    if (focus.IsSet() && HasControl(focus.Get())) {
        if (itf.IsSet())
            (void)itf->MoveFocus(0);
        for (int32_t i = 0; i < columnFields_.GetCount(); ++i)
            if (focus.Get() == columnFields_.At(i).Get())
                focusedColumn = i;
    }
    // 2. The old fields and form go.
    for (int32_t i = columnFields_.GetCount() - 1; i >= 0; --i) {
        const XiHandle<XiControlImp> field(ColumnFieldAt(i));
        field->Remove();
        ForgetControl(field.Get());
    }
    columnFields_.RemoveAll();
    if (form_.IsSet())
        form_->Remove();
    form_ = XiMake<XiFormImp>(NextControlId());

    // 3 to 7. The new fields.
    XiRwReportDetailImp& line = GetDetailLine();
    XiRwReportImp* report = GetReport();
    const bool stacked = report && report->stackedDetails != 0;
    const int32_t R = AreaRight();
    const int32_t reportWidth = report ? report->GetWidth() : 0;
    // A report without width counts each column as 1. The lower bound of 1 keeps the division
    // below from dividing by zero when the line has no columns.
    const int32_t scaleWidth = reportWidth > 0 ? reportWidth : std::max<int32_t>(1, line.GetColumnCount());
    // The 31 pixels taken off are the 23 left of the fields and the 8 of the right margin.
    const double scale = static_cast<double>(R - kFieldsMargin - GetIndent()) / scaleWidth;
    const int32_t lineHeight = XiRwFieldLineHeight(line.GetXiFont());
    pitch_ = lineHeight + 10;
    int32_t x = GetIndent() + kFieldsLeft;
    int32_t sum = 0;
    const int32_t top = GetTop();
    for (int32_t i = 0; i < line.GetColumnCount(); ++i) {
        // The column index doubles as the property id by which the field reads and stores its
        // text, so a field is valid only until columns are inserted or removed. The length of
        // 32000 fits the 16-bit value it is narrowed to.
        auto field = XiMake<XiRwFieldImp>(NextControlId(), this, static_cast<uint32_t>(i), kFieldLength);
        if (line.GetXiFont().IsSet())
            field->SetFont(line.GetXiFont());
        XiRect rect{};
        bool more = true;
        if (stacked) {
            // The bottom of 0 is filled in below. With a pitch of 30 the stacked fields start 60,
            // 90 and 120 pixels under the row's top.
            rect = XiRwRect(top + kFieldsTop + pitch_ * i, GetIndent() + kFieldsLeft, 0, R - kRightMargin);
        } else {
            rect.top = top + kFieldsTop;
            more = SideBySide(i, x, scale, sum, rect);
        }
        rect.bottom = rect.top + lineHeight;
        AddControl(field, rect);
        const XiRect cut = rect.Intersect(GetRowArea());
        // A top of 0 stands for a row not placed yet. A field cut off at its upper edge is hidden,
        // but one cut only at the bottom stays: in an area from 50 to 400, a field at 40-60 is
        // hidden and one at 390-410 is shown.
        const bool hidden = (!keepShown && top == 0) || IsEmptyRect(cut) || cut.top != rect.top;
        field->SetShown(!hidden);
        // Relies on NextControlId giving consecutive numbers, so no other control may be made
        // inside this loop.
        field->SetNextFocusId(field->GetId() + 1);
        columnFields_.Append(field);
        form_->AddChild(field);
        if (!more)
            break;
    }
    // The last field's next id names no column field; pointing it at the first closes the ring.
    if (columnFields_.GetCount() > 0)
        ColumnFieldAt(columnFields_.GetCount() - 1)->SetNextFocusId(ColumnFieldAt(0)->GetId());
    if (itf.IsSet())
        itf->AddChild(form_);

    // 8 to 11. Height, box and frame, texts, focus.
    const int32_t rows = stacked ? columnFields_.GetCount() : 1;
    // This leaves 3 pixels under the last field in both layouts: with a field height of 20 the
    // pitch is 30, one row gives 83, and the field ends at 80.
    SetHeight(kHeightAboveFields + pitch_ * rows);
    FitBoxAndFrame();
    // Must stay qualified: this class's own Refresh calls RebuildColumns and would recurse.
    XiRwEditorLineImp::Refresh();
    if (focusedColumn >= 0)
        FocusColumn(std::min(focusedColumn, columnFields_.GetCount() - 1));
}

void XiRwEditorLineDetailImp::SetWidth(int32_t width) {
    XiRwEditorLineImp::SetWidth(width);
    XiRect r = GetControlRect(ruler_.Get());
    if (r.right != width - kRightMargin) {
        r.right = width - kRightMargin;
        SetControlRect(ruler_.Get(), r, true);
    }
    RebuildColumns(true);
}

bool XiRwEditorLineDetailImp::PlaceFixed(int32_t newTop, bool redraw, int32_t level) {
    // The offsets are differences from the old indent and top, so each is computed before the new
    // value is set.
    const int32_t dx = level * kIndentStep - GetIndent();
    SetIndentValue(level * kIndentStep);
    XiHandle<XiControlImp> hold;
    XiControlImp* focus = NoteFocus(hold);
    const int32_t dy = newTop - GetTop();
    bool shown = false;
    // PlaceControl stands before the "||" so that it runs for every fixed control, even after one
    // was found shown.
    for (int32_t i = 0; i < fixedCount_; ++i)
        shown = PlaceControl(i, dy, dx, redraw, focus) || shown;
    SetTopValue(newTop);
    SetLevelTip(level);
    return shown;
}

bool XiRwEditorLineDetailImp::Place(int32_t newTop, bool redraw, int32_t level) {
    if (level == GetLevel())
        return XiRwEditorLineImp::Place(newTop, redraw, level);
    // Comes before the rebuild, which reads the new top and indent to lay out the fields.
    const bool shown = PlaceFixed(newTop, redraw, level);
    RebuildColumns(true);
    return shown;
}

void XiRwEditorLineDetailImp::DeleteColumn() {
    if (columnFields_.GetCount() == 0)
        return;
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    // A focus found here also means that the interface is set, which the MoveFocus below depends
    // on.
    if (focus.IsEmpty() || !focus->IsKindOf(XiRwFieldImp::StaticTypeId()))
        return;
    const int32_t k = FocusedColumn();
    // The focused field belongs to another row: nothing is deleted, and the focus only goes to
    // this row's first column.
    if (k < 0) {
        FocusColumn(0);
        return;
    }
    (void)itf->MoveFocus(0);
    // The focus has left by now, so the field's text was stored under k while k still meant its
    // own column. Done the other way round, deleting B from A, B, C would write B's text over C,
    // which moves to index 1.
    GetDetailLine().RemoveColumn(k);
    RebuildColumns(true);
    GetWindow()->LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
    FocusColumn(std::min(k, columnFields_.GetCount() - 1));
    if (XiRwReportImp* report = GetReport())
        report->MarkModified();
}

void XiRwEditorLineDetailImp::InsertColumn(bool after) {
    // Without a focused column the insertion is made relative to the first one.
    const int32_t k = std::max(0, FocusedColumn());
    if (const XiHandle<XiInterfaceImp> itf = GetInterface(); itf.IsSet())
        (void)itf->MoveFocus(0);
    GetDetailLine().InsertColumn(after, k);
    RebuildColumns(true);
    (void)Place(GetTop(), true, GetLevel());
    XiRwReportEditorWindowImp& window = *GetWindow();
    window.LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
    // Scrolling changes where the rows belong, so they are laid out a second time.
    if (window.ScrollRowIntoView(GetRowIndex())) {
        window.LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
        window.UpdateScrollBar();
    }
    // Focuses the new column: from k = 1, index 2 after "New >>" and 1 after "<< New". The clamp
    // covers a new column that got no field because the margin was reached.
    FocusColumn(after ? std::min(k + 1, columnFields_.GetCount() - 1) : k);
    if (XiRwReportImp* report = GetReport())
        report->MarkModified();
}

// Column fields report here too, through OnActivate; they match none of the buttons, so the row
// just becomes the current one.
void XiRwEditorLineDetailImp::OnControlEvent(XiControlImp* control) {
    GetWindow()->SetCurrentRow(this, false);
    if (control == deleteButton_.Get())
        DeleteColumn();
    else if (control == insertBeforeButton_.Get())
        InsertColumn(false);
    else if (control == insertAfterButton_.Get())
        InsertColumn(true);
}

void XiRwEditorLineDetailImp::SetFont(const XiFontHandle& font) {
    // Noted before the focus moves away, as afterwards it would be -1 and the last line could not
    // restore it.
    const int32_t k = FocusedColumn();
    if (k < 0)
        return;
    GetDetailLine().SetXiFont(font);
    if (XiRwReportImp* report = GetReport())
        report->MarkModified();
    if (const XiHandle<XiInterfaceImp> itf = GetInterface(); itf.IsSet())
        (void)itf->MoveFocus(0);
    RebuildColumns(true);
    FocusColumn(k);
}

// The new row works on its own copy of the line, and has no column fields until it is rebuilt.
XiHandle<XiRwEditorLineImp> XiRwEditorLineDetailImp::Clone() const {
    XiHandle<XiRwReportLineImp> copy;
    GetLine()->Clone(copy);
    return XiMake<XiRwEditorLineDetailImp>(GetWindow(), copy);
}

XiRwFieldImp* XiRwEditorLineDetailImp::ColumnFieldAt(int32_t index) const {
    assert(index >= 0 && index < columnFields_.GetCount());
    return columnFields_.AtAs<XiRwFieldImp>(index);
}

void XiRwEditorLineDetailImp::Detach() {
    XiRwEditorLineImp::Detach();
    // The form was never passed to AddControl, so it is taken off separately.
    if (form_.IsSet())
        form_->Remove();
}
