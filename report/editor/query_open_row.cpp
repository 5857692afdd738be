/*
 * Builds and runs the editor row of a Query Open line, whose style (Standard, Aggregate, Script or
 * Template) decides which fields show, where they stand and how high the row is. The constructor
 * makes a control for each part from one table, whatever the style, and Place and SetStyle then
 * show or hide them. An edit is written to the report line and marks the report modified. A
 * field's list button leads through OpenChoices and a static callback back to the setter of that
 * field. Choosing a table, view or template also fills in the fields that depend on it.
 */
#include "report/editor/query_open_row.h"

#include <algorithm>
#include <string>

#include "core/error.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "project/project.h"
#include "report/doc/query_open_line.h"
#include "report/doc/report.h"
#include "report/editor/editor_controls.h"
#include "report/editor/editor_window.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/windows/dropdown_window.h"
#include "xi/classes/application.h"
#include "xi/classes/interface.h"
#include "xi/controls/form.h"
#include "xi/controls/text.h"

namespace {

using Part = XiRwEditorLineQueryOpenImp::Part;
using Row = XiRwEditorLineQueryOpenImp;

// A field's bottom equal to its top stands for one text line.
constexpr int32_t kOneLine = -1;
// The button kind of the fields with a drop-down list.
constexpr int32_t kListButton = 2;
// The read-only attribute of a field.
constexpr uint32_t kReadOnly = 0x100;
// The resource type of window definitions.
constexpr int32_t kWindowType = 3113;
// Force Output's width, and the Script name's distance from it.
constexpr int32_t kForceOutputWidth = 117;

// Indexed by style code, so the order must stay that of the kRwStyle codes that IsStyleCode
// accepts.
const char* const kStyleNames[] = {"Standard", "Aggregate", "Script", "Template"};

// One part as it is made: the label's text and rectangle, the field's
// property, length and rectangle (R - 8 written as right 0).
struct PartLayout {
    // Null for Force Output, whose check box carries its own text; its entry in labels_ stays
    // empty, so code that walks the labels tests IsSet first.
    const char* label;
    XiRect labelRect;
    // Read for the parts that MakeField makes as a plain XiRwFieldImp; the field classes for
    // Table, Style, View and Suffix are not given it.
    int32_t property;
    int32_t length;
    XiRect fieldRect;
    // True for the four parts that BuildChoices can fill a list for: Style, Table, Key and
    // Template.
    bool listButton;
};

// The order is top, left, bottom, right, so R4(8, 23, 28, 63) is a label 40 wide and 20 high.
constexpr XiRect R4(int32_t t, int32_t l, int32_t b, int32_t r) {
    return XiRect{t, l, b, r};
}

// Indexed by Part, so the entries must follow the order of that enum. Some rectangles overlap on
// purpose of the styles: Table and Template both start at 160 on the first line, Filter and View
// at 23 on the second, Required Children and Group By at 140 on the third. IsHiddenBy leaves at
// most one of each pair shown for a valid style.
const PartLayout kParts[Row::kPartCount] = {
    {"Style:", R4(8, 23, 28, 63), kRwQueryStyleString, 150, R4(8, 63, kOneLine, 145), true},
    {"Table:", R4(8, 160, 28, 195), kRwQueryTableName, 200, R4(8, 195, kOneLine, 365), true},
    {"Key:", R4(8, 375, 28, 405), kRwQueryIndexName, 200, R4(8, 405, kOneLine, 535), true},
    {"Name:", R4(8, 555, 28, 595), kRwQueryQueryName, 200, R4(8, 595, kOneLine, 0), false},
    {"Filter:", R4(35, 23, 55, 63), kRwQueryFilterString, 4000, R4(35, 63, kOneLine, 0), false},
    {nullptr, XiRect{}, kRwQueryForceOutputFlag, 0, R4(62, 23, 82, 140), false},
    {"Required Children:", R4(62, 140, 82, 260), kRwQueryRequiredChildren, 4000, R4(62, 260, kOneLine, 0),
     false},
    {"Group By:", R4(62, 140, 82, 200), kRwQueryGroupBy, 4000, R4(62, 200, kOneLine, 360), false},
    {"Sort By:", R4(62, 370, 82, 420), kRwQuerySortBy, 4000, R4(62, 420, kOneLine, 0), false},
    {"Aggregates:", R4(89, 23, 109, 100), kRwQueryAggregates, 4000, R4(89, 100, kOneLine, 0), false},
    {"View:", R4(35, 23, 55, 63), kRwQueryViewString, 32000, R4(35, 63, 109, 0), false},
    {"Template:", R4(8, 160, 28, 215), kRwQueryTemplateName, 200, R4(8, 220, kOneLine, 405), true},
    {"Suffix:", R4(8, 420, 28, 455), kRwQuerySuffix, 10, R4(8, 460, kOneLine, 495), false},
};

// The tab cycle, from Style round to Style.
constexpr Part kTabOrder[] = {
    Row::kStyle,  Row::kTable,      Row::kKey,         Row::kTemplate,         Row::kSuffix,
    Row::kName,   Row::kFilter,     Row::kForceOutput, Row::kRequiredChildren, Row::kGroupBy,
    Row::kSortBy, Row::kAggregates, Row::kView};

// The fields whose right edge follows the row area, in the order they move.
constexpr Part kStretching[] = {Row::kName,   Row::kFilter,     Row::kRequiredChildren,
                                Row::kSortBy, Row::kAggregates, Row::kView};

// Guards each use of a line's stored style as an index into kStyleNames, since the stored number
// may be out of range.
bool IsStyleCode(int32_t style) {
    return style >= kRwStyleStandard && style <= kRwStyleTemplate;
}

// Returns a bare new object; the caller puts it in a handle at once. Force Output must not come
// here, because it is a check box and not a field.
XiRwFieldImp* MakeField(Part part, int32_t id, XiRwEditorLineImp* row) {
    const PartLayout& p = kParts[part];
    switch (part) {
    case Row::kTable:
        return new XiRwFieldTableNameImp(id, row, p.length);
    case Row::kStyle:
        return new XiRwFieldStyleImp(id, row, p.length);
    case Row::kView:
        return new XiRwFieldViewStringImp(id, row, p.length);
    case Row::kSuffix:
        return new XiRwSuffixImp(id, row, p.length);
    default:
        return new XiRwFieldImp(id, row, static_cast<uint32_t>(p.property), p.length);
    }
}

} // namespace

// Makes all parts, also those the line's style hides; Place later sets which are shown. The
// positions are those of a row at top 0 without indent, and Place moves them from there by
// differences.
XiRwEditorLineQueryOpenImp::XiRwEditorLineQueryOpenImp(XiRwReportEditorWindowImp* window,
                                                       const XiHandle<XiRwReportLineImp>& line)
    : XiRwEditorLineImp(window, line) {
    // The count is held up while the controls are given this row, so that a handle taken and
    // dropped on the way cannot bring it to zero and delete a half-built row. DecRef at the end
    // balances it.
    IncRef();
    const int32_t style = GetStyleCode();
    const int32_t R = AreaRight();
    const int32_t lineHeight = XiRwFieldLineHeight(XiFontHandle());
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    form_ = XiMake<XiFormImp>(NextControlId());
    for (int32_t i = 0; i < kPartCount; ++i) {
        const auto part = static_cast<Part>(i);
        const PartLayout& p = kParts[i];
        // The check box is added to the interface directly, while the text fields go into form_;
        // the tab cycle below joins both by control id.
        if (part == kForceOutput) {
            auto box = XiMake<XiRwCheckBoxImp>(NextControlId(), XiString("Force Output"), this);
            XiRect rect = p.fieldRect;
            if (style == kRwStyleScript)
                rect = XiRwRect(8, 160, 28, 277);
            else if (style == kRwStyleTemplate)
                rect = XiRwRect(36, 23, 56, 140);
            // A flag that was never set shows as unchecked.
            XiValue force;
            line->GetProperty(force, kRwQueryForceOutputFlag);
            box->SetChecked(force.IsSet() && force.AsBoolean());
            AddControl(box, rect);
            if (itf.IsSet())
                itf->AddChild(box);
            fields_[i] = box;
            continue;
        }
        XiRect labelRect = p.labelRect;
        XiRect fieldRect = p.fieldRect;
        // In a Template row Force Output takes 23 to 140 on the second line, so Filter's label
        // starts at 150 and its field at 190.
        if (part == kFilter && style == kRwStyleTemplate) {
            labelRect = XiRwRect(35, 150, 55, 190);
            fieldRect.left = 190;
        }
        // Turns the table's right 0 into the margin of the present row area; SetWidth keeps this
        // edge in step when the area changes.
        if (fieldRect.right == 0)
            fieldRect.right = R - kRightMargin;
        // A one-line field gets the height of the default font's line, so it need not end level
        // with its label.
        if (fieldRect.bottom == kOneLine)
            fieldRect.bottom = fieldRect.top + lineHeight;
        labels_[i] = XiMake<XiTextImp>(NextControlId(), XiRect{}, XiString(p.label));
        AddControl(labels_[i], labelRect);
        XiHandle<XiRwFieldImp> field(MakeField(part, NextControlId(), this));
        if (p.listButton)
            field->SetButtonKind(kListButton);
        if (part == kStyle) {
            // Style is not typed into; a new style comes from the list by way of OnStyleChosen.
            field->SetAttributeBits(kReadOnly, true);
            // A line whose style name is missing shows its code's name; the
            // report is not changed by looking at it.
            if (IsStyleCode(style))
                line->SetProperty(kRwQueryStyleString, XiValue(kStyleNames[style]));
        }
        AddControl(field, fieldRect);
        if (itf.IsSet())
            itf->AddChild(labels_[i]);
        // The label is a child of the interface, the field a child of the form, which joins the
        // interface after the loop with its fields in it.
        form_->AddChild(field);
        fields_[i] = field;
    }
    if (itf.IsSet())
        itf->AddChild(form_);
    // An unknown style code keeps the height the base class gave the row; IsHiddenBy hides nothing
    // for such a code either.
    if (IsStyleCode(style)) {
        SetHeight(HeightOf(style));
        FitBoxAndFrame();
    }
    // Runs after the loop because each control needs the id of a later one. The remainder closes
    // the ring: the last entry, View, leads back to Style.
    for (size_t i = 0; i < std::size(kTabOrder); ++i)
        fields_[kTabOrder[i]]->SetNextFocusId(fields_[kTabOrder[(i + 1) % std::size(kTabOrder)]]->GetId());
    // A row added to a window that is already created is refreshed here; for a window not yet
    // created this step is left out.
    if (itf.IsSet() && itf->IsCreated())
        Refresh();
    DecRef();
}

XiRwEditorLineQueryOpenImp::~XiRwEditorLineQueryOpenImp() = default;

// The cast is unchecked and relies on the row having been made for a Query Open line.
XiRwReportQueryOpenImp& XiRwEditorLineQueryOpenImp::GetQueryLine() const {
    return static_cast<XiRwReportQueryOpenImp&>(*GetLine());
}

// A missing or null style reads as 0, the index of Standard in kStyleNames.
int16_t XiRwEditorLineQueryOpenImp::GetStyleCode() const {
    XiValue value;
    GetLine()->GetProperty(value, kRwQueryStyleFlag);
    return value.IsSet() && !value->IsNull() ? value.AsShortInt() : int16_t{0};
}

XiControlImp* XiRwEditorLineQueryOpenImp::GetField(Part part) const {
    return fields_[part].Get();
}

// Empty for Force Output, which has no label.
XiControlImp* XiRwEditorLineQueryOpenImp::GetLabel(Part part) const {
    return labels_[part].Get();
}

// Each height leaves a few pixels below the lowest part: Standard's last labels end at 82 (85),
// the Aggregates label and the View field at 109 (112), and Template's Force Output at 56 (60).
// Change these together with kParts.
int32_t XiRwEditorLineQueryOpenImp::HeightOf(int32_t style) {
    switch (style) {
    case kRwStyleStandard:
        return 85;
    case kRwStyleAggregate:
    case kRwStyleScript:
        return 112;
    case kRwStyleTemplate:
        return 60;
    default:
        return kBaseHeight;
    }
}

// Script lists the parts it shows, the other styles those they hide. A newly added part is
// therefore hidden in Script and shown in the others until it is named here.
bool XiRwEditorLineQueryOpenImp::IsHiddenBy(int32_t style, Part part) {
    switch (style) {
    case kRwStyleStandard:
        return part == kGroupBy || part == kSortBy || part == kAggregates || part == kView ||
               part == kTemplate || part == kSuffix;
    case kRwStyleAggregate:
        return part == kRequiredChildren || part == kView || part == kTemplate || part == kSuffix;
    case kRwStyleScript:
        return part != kStyle && part != kName && part != kForceOutput && part != kView;
    case kRwStyleTemplate:
        return part == kTable || part == kKey || part == kRequiredChildren || part == kGroupBy ||
               part == kSortBy || part == kAggregates || part == kView;
    default:
        return false;
    }
}

// Matches a field or its label. Any other control of the row gives kPartCount, which callers read
// as "no part". The IsSet test keeps a null control from matching Force Output's empty label.
Row::Part XiRwEditorLineQueryOpenImp::PartOf(const XiControlImp* control) const {
    for (int32_t i = 0; i < kPartCount; ++i)
        if (fields_[i].Get() == control || (labels_[i].IsSet() && labels_[i].Get() == control))
            return static_cast<Part>(i);
    return kPartCount;
}

bool XiRwEditorLineQueryOpenImp::IsExpressionControl(const XiControlImp* control) const {
    return control && control == fields_[kFilter].Get();
}

// Filter takes the focus for kTake alone, after the base class has done its own part of the
// change.
void XiRwEditorLineQueryOpenImp::SetCurrent(bool current, XiRwRowFocus focus) {
    XiRwEditorLineImp::SetCurrent(current, focus);
    if (focus == XiRwRowFocus::kTake)
        (void)fields_[kFilter]->MoveFocus(0);
}

void XiRwEditorLineQueryOpenImp::MarkModified() const {
    if (XiRwReportImp* report = GetReport())
        report->MarkModified();
}

// The row is made current before the control's own action, so the list or the new flag belongs to
// the current row. Every control but Force Output is passed to OpenChoices, which does nothing for
// one without a list.
void XiRwEditorLineQueryOpenImp::OnControlEvent(XiControlImp* control) {
    const XiCvErrorCollectGuard collect;
    GetWindow()->SetCurrentRow(this, true);
    if (control != fields_[kForceOutput].Get()) {
        OpenChoices(control);
        return;
    }
    auto* box = static_cast<XiRwCheckBoxImp*>(control);
    // The box still holds its old state here, so the new flag is the inverse; it is stored in the
    // line first and then shown.
    const bool force = !box->IsChecked();
    GetLine()->SetProperty(kRwQueryForceOutputFlag, XiValue(int32_t{force ? 1 : 0}));
    box->SetChecked(force);
    MarkModified();
}

// Only the right edges of the stretching fields follow the width; at width 700 they end at 692.
// Fields already there are left alone, which saves a redraw.
void XiRwEditorLineQueryOpenImp::SetWidth(int32_t width) {
    XiRwEditorLineImp::SetWidth(width);
    for (Part part : kStretching) {
        XiControlImp* field = fields_[part].Get();
        XiRect r = GetControlRect(field);
        if (r.right != width - kRightMargin) {
            r.right = width - kRightMargin;
            SetControlRect(field, r, true);
        }
    }
}

// Moves all controls by the difference between the old and new top and indent. A row going from
// top 100 to 60 has dy -40. The answer is whether at least one control lies in the row area by
// position, counting also one that the style keeps hidden.
bool XiRwEditorLineQueryOpenImp::Place(int32_t newTop, bool redraw, int32_t level) {
    const int32_t style = GetStyleCode();
    const int32_t dx = level * kIndentStep - GetIndent();
    SetIndentValue(level * kIndentStep);
    XiHandle<XiControlImp> hold;
    XiControlImp* focus = NoteFocus(hold);
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    const int32_t limit = AreaRight() - kRightMargin;
    const int32_t dy = newTop - GetTop();
    bool shown = false;
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        XiControlImp* control = ControlAt(i);
        // The focus goes to the interface while its control is moved and perhaps hidden; it is
        // given back below only if the control is still shown.
        if (control == focus && itf.IsSet())
            (void)itf->MoveFocus(0);
        XiRect r = GetControlRect(control);
        r.top += dy;
        r.bottom += dy;
        // A control at left 0 keeps its left edge and so is not indented.
        if (r.left != 0)
            r.left += dx;
        // A right edge at the margin or beyond stays put, so a stretching field grows or shrinks
        // with the indent instead of running past the row area.
        if (r.right < limit)
            r.right += dx;
        const XiRect cut = r.Intersect(GetRowArea());
        // A control counts when its top edge lies inside the area, even if its bottom is cut off.
        // With the area starting at 50, a control from 45 to 65 is cut at 50 and hidden.
        const bool whole = cut.top != cut.bottom && cut.left != cut.right && cut.top == r.top;
        if (whole) {
            shown = true;
            if (IsStyleCode(style)) {
                const Part part = PartOf(control);
                // Controls that are no part of the style layout, for which PartOf gives
                // kPartCount, are shown whenever they are in the area.
                const bool show = part == kPartCount || !IsHiddenBy(style, part);
                if (show != control->IsShownItself())
                    control->SetShown(show);
            }
        } else if (control->IsShownItself()) {
            control->SetShown(false);
        }
        // Hidden controls are moved too, since the next call shifts them from the rectangle they
        // have now.
        SetControlRect(control, r, redraw);
        if (control == focus && control->IsShownItself())
            (void)control->MoveFocus(0);
    }
    // Stored last, because dy was taken from the old top and the next call starts from this one.
    SetTopValue(newTop);
    SetLevelTip(level);
    return shown;
}

// Places Name, Filter and Force Output for the style. The positions are measured from controls
// that this method does not move, so they hold at any scroll position and indent and do not drift
// when styles are changed repeatedly.
void XiRwEditorLineQueryOpenImp::ApplyStyleGeometry(int32_t style) {
    auto rect = [this](Part part, bool label) {
        return GetControlRect(label ? labels_[part].Get() : fields_[part].Get());
    };
    auto move = [this](XiControlImp* control, const XiRect& r) { SetControlRect(control, r, true); };
    const XiRect styleLabel = rect(kStyle, true);
    XiRect nameLabel = rect(kName, true);
    XiRect nameField = rect(kName, false);
    XiRect filterLabel = rect(kFilter, true);
    XiRect filterField = rect(kFilter, false);
    XiRect force = rect(kForceOutput, false);
    const int32_t forceHeight = 20;
    if (style == kRwStyleScript) {
        // Force Output takes the place of the Table label, hidden in Script. Without indent it
        // spans 160 to 277, and the Name label follows at 297 to 337.
        force = XiRwRect(styleLabel.top, rect(kTable, true).left, styleLabel.top + forceHeight, 0);
        force.right = force.left + kForceOutputWidth;
        nameLabel.left = force.right + 20;
        nameLabel.right = nameLabel.left + 40;
    } else {
        // With Key ending at 535 the Name label spans 555 to 595, as in kParts.
        const int32_t keyRight = rect(kKey, false).right;
        nameLabel.left = keyRight + 20;
        nameLabel.right = keyRight + 60;
        if (style == kRwStyleTemplate) {
            // From a Style label at 23 this gives 150, 190 and 190, the same places the
            // constructor uses for a Template row.
            filterLabel.left = styleLabel.left + 127;
            filterLabel.right = styleLabel.left + 167;
            filterField.left = styleLabel.left + 167;
            force = XiRwRect(styleLabel.bottom + 8, styleLabel.left, styleLabel.bottom + 28,
                             styleLabel.left + kForceOutputWidth);
        } else {
            filterLabel.left = styleLabel.left;
            filterLabel.right = styleLabel.left + 40;
            filterField.left = styleLabel.left + 40;
            // Standard and Aggregate keep Force Output on the line of Required Children, whose
            // field gives the top even while it is hidden.
            const int32_t top = rect(kRequiredChildren, false).top;
            force = XiRwRect(top, styleLabel.left, top + forceHeight, styleLabel.left + kForceOutputWidth);
        }
    }
    nameField.left = nameLabel.right;
    move(labels_[kName].Get(), nameLabel);
    move(fields_[kName].Get(), nameField);
    move(labels_[kFilter].Get(), filterLabel);
    move(fields_[kFilter].Get(), filterField);
    move(fields_[kForceOutput].Get(), force);
    // In Script and Template rows the query name is taken from the view, so the field is closed to
    // typing; the other styles open it again.
    fields_[kName]->SetAttributeBits(kReadOnly, style == kRwStyleScript || style == kRwStyleTemplate);
}

// The text goes in as an argument of "%s", so a percent sign in a table name or error text is not
// read as a format. Without an application the note is dropped.
void XiRwEditorLineQueryOpenImp::Note(const XiString& text) {
    if (XiApplication* application = XiApplication::Get())
        application->Note("%s", text.c_str());
}

// Stores the reference, then derives Key and Name from the table it resolves to. An unchanged text
// returns at once and so keeps a Key or Name the user has set since. A table that is not found is
// still stored, with a note, and Key and Name stay as they were.
void XiRwEditorLineQueryOpenImp::SetTableName(const XiString& text, bool fromList) {
    XiRwReportQueryOpenImp& line = GetQueryLine();
    if (line.GetText(kRwQueryTableName).Equals(text))
        return;
    MarkModified();
    line.SetText(kRwQueryTableName, text);
    // Text chosen from the list is not in the field yet; typed text already is. The same flag has
    // this meaning in SetViewString and SetStyle.
    if (fromList)
        fields_[kTable]->SetText(text);
    XiDbTableImp* table = GetWindow()->ResolveTable(text);
    if (!table) {
        XiString note;
        note.Format("Table %s not found.", text.c_str());
        Note(note);
        return;
    }
    // The table's first index becomes the key; a table without one leaves Key untouched.
    if (table->GetIndexCount() > 0) {
        XiDbIndex index;
        table->GetIndex(index, 0);
        if (index.IsSet()) {
            fields_[kKey]->SetText(index->GetName());
            line.SetText(kRwQueryIndexName, index->GetName());
        }
    }
    // The query is named by the reference without its point.
    std::string name = text.c_str();
    // Only the first point is removed: "sales.orders" gives "salesorders" and ".orders" gives
    // "orders".
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.erase(dot, 1);
    const XiString queryName(name.c_str());
    fields_[kName]->SetText(queryName);
    line.SetText(kRwQueryQueryName, queryName);
    GetWindow()->UpdateRowTitles();
}

// The reverse of the window's ResolveTable. A table "orders" becomes "orders" in the current
// database, ".orders" in the first and "sales.orders" in one named sales. The current database is
// tested first, so the short form wins when it is also the first.
XiString XiRwEditorLineQueryOpenImp::TableReference(const XiDbTableImp& table) const {
    XiRwReportImp& report = *GetReport();
    XiHandle<XiDbDatabaseImp> current, first;
    report.GetCurrentDatabase(current);
    report.GetDatabaseAt(first, 0);
    XiString reference;
    if (table.GetDatabase() == current.Get()) {
        reference = table.GetName();
    } else if (table.GetDatabase() == first.Get()) {
        reference = XiString(".");
        reference.Append(table.GetName());
    } else {
        if (table.GetDatabase())
            reference = table.GetDatabase()->GetName();
        reference.Append(XiString("."));
        reference.Append(table.GetName());
    }
    return reference;
}

// Takes table and query name from a view, which must be set. The line is written directly and not
// through SetTableName, which would also replace the key and derive another name. The callers have
// already marked the report modified.
void XiRwEditorLineQueryOpenImp::TakeView(const XiHandle<XiDbViewImp>& view) {
    XiRwReportQueryOpenImp& line = GetQueryLine();
    if (XiDbTableImp* table = view->GetTable()) {
        const XiString reference = TableReference(*table);
        line.SetText(kRwQueryTableName, reference);
        fields_[kTable]->SetText(reference);
    }
    fields_[kName]->SetText(view->GetName());
    line.SetText(kRwQueryQueryName, view->GetName());
    GetWindow()->UpdateRowTitles();
}

void XiRwEditorLineQueryOpenImp::SetViewString(const XiString& text, bool fromList) {
    XiRwReportQueryOpenImp& line = GetQueryLine();
    if (line.GetText(kRwQueryViewString).Equals(text))
        return;
    MarkModified();
    line.SetText(kRwQueryViewString, text);
    if (fromList)
        fields_[kView]->SetText(text);
    // An emptied view text is stored, but no view is built from it, so table and name keep their
    // values.
    if (text.GetLength() == 0)
        return;
    XiHandle<XiCvContextImp> context;
    GetReport()->GetParentContext(context);
    const XiHandle<XiDbViewImp> view = line.MakeScriptView(context, XiMake<XiErrorGroupImp>(0));
    // A text that gives no view stays in the line and the field, so it can be corrected after the
    // note.
    if (view.IsEmpty()) {
        Note(line.GetErrorText());
        return;
    }
    TakeView(view);
}

// There is no test for an unchanged name: choosing the same template again builds its view anew
// and takes table and name from it once more.
void XiRwEditorLineQueryOpenImp::SetTemplate(const XiString& text) {
    XiRwReportQueryOpenImp& line = GetQueryLine();
    fields_[kTemplate]->SetText(text);
    line.SetText(kRwQueryTemplateName, text);
    MarkModified();
    XiHandle<XiCvContextImp> context;
    GetReport()->GetParentContext(context);
    const XiHandle<XiDbViewImp> view = line.MakeTemplateView(context);
    if (view.IsEmpty()) {
        Note(line.GetErrorText());
        return;
    }
    TakeView(view);
}

// The suffix can change the name of the template's view, so the view is built again and its name
// taken over; the table is left alone.
void XiRwEditorLineQueryOpenImp::SetSuffix(const XiString& text) {
    XiRwReportQueryOpenImp& line = GetQueryLine();
    line.SetText(kRwQuerySuffix, text);
    MarkModified();
    XiHandle<XiCvContextImp> context;
    GetReport()->GetParentContext(context);
    const XiHandle<XiDbViewImp> view = line.MakeTemplateView(context);
    if (view.IsEmpty()) {
        // A failure without an error text passes silently, and the old query name stays.
        if (line.GetErrorText().GetLength() > 0)
            Note(line.GetErrorText());
        return;
    }
    fields_[kName]->SetText(view->GetName());
    line.SetText(kRwQueryQueryName, view->GetName());
    GetWindow()->UpdateRowTitles();
}

// Answers whether the control has a list at all; the list may still be empty, which OpenChoices
// tests separately.
bool XiRwEditorLineQueryOpenImp::BuildChoices(const XiControlImp* control, XiStringArray& out) const {
    XiRwReportImp& report = *GetReport();
    if (control == fields_[kTable].Get()) {
        XiRwVisitTableNames(report, [&](const XiString& name) {
            if (name.NotEqualsText("DropDownTable"))
                out.Append(name);
        });
        return true;
    }
    if (control == fields_[kKey].Get()) {
        // The keys come from the table stored in the line, not from text in the Table field that
        // has not been stored yet.
        const XiString name = GetQueryLine().GetText(kRwQueryTableName);
        XiDbTableImp* table = GetWindow()->ResolveTable(name);
        if (!table) {
            XiString note;
            note.Format("Table %s not found.", name.c_str());
            Note(note);
            return false;
        }
        for (int32_t i = 0; i < table->GetIndexCount(); ++i) {
            XiDbIndex index;
            table->GetIndex(index, i);
            if (index.IsSet())
                out.Append(index->GetName());
        }
        return true;
    }
    if (control == fields_[kStyle].Get()) {
        // The order offered to the user, which differs from the order of the codes.
        for (int32_t code : {kRwStyleAggregate, kRwStyleStandard, kRwStyleScript, kRwStyleTemplate})
            out.Append(XiString(kStyleNames[code]));
        return true;
    }
    if (control == fields_[kTemplate].Get()) {
        XiHandle<XiCvContextImp> context;
        report.GetParentContext(context);
        // Without a parent context the loop does not run and the list stays empty.
        for (int32_t i = 0; context.IsSet() && i < context->GetViewDefinitionCount(); ++i)
            out.Append(static_cast<const XiDbViewImp*>(context->ViewDefinitionAt(i).Get())->GetName());
        return true;
    }
    return false;
}

// The list window calls back with the row that OpenChoices gave to SetCallback. As in the other
// three callbacks, a null row or text changes nothing.
void XiRwEditorLineQueryOpenImp::OnTableChosen(void* row, const XiString* text) {
    if (row && text)
        static_cast<Row*>(row)->SetTableName(*text, true);
}

void XiRwEditorLineQueryOpenImp::OnKeyChosen(void* row, const XiString* text) {
    if (!row || !text)
        return;
    auto& self = *static_cast<Row*>(row);
    // Choosing the key already stored does not mark the report modified.
    if (self.GetQueryLine().GetText(kRwQueryIndexName).Equals(*text))
        return;
    self.fields_[kKey]->SetText(*text);
    self.MarkModified();
    self.GetQueryLine().SetText(kRwQueryIndexName, *text);
}

void XiRwEditorLineQueryOpenImp::OnTemplateChosen(void* row, const XiString* text) {
    if (row && text)
        static_cast<Row*>(row)->SetTemplate(*text);
}

void XiRwEditorLineQueryOpenImp::OnStyleChosen(void* row, const XiString* text) {
    if (row && text)
        (void)static_cast<Row*>(row)->SetStyle(*text, true);
}

// Shows the choices for one field in the project's "DropDownList" window. It returns early when
// the control has no list or an empty one, or when there is no application or no such window
// definition. The choice itself arrives later through the callback.
void XiRwEditorLineQueryOpenImp::OpenChoices(XiControlImp* control) {
    XinCursorWaitBegin();
    XiStringArray choices{10};
    if (!BuildChoices(control, choices) || choices.GetCount() == 0)
        return;
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    XiHandle<XiResProjectImp> project;
    application->FindProjectOf(project, XiString());
    XiResource definition;
    if (project.IsSet())
        project->GetResource(definition, XiString("DropDownList"), kWindowType, XiString("Window"), 0);
    if (definition.IsEmpty()) {
        (void)application->FlushCollectedErrors();
        return;
    }
    XiString current;
    control->GetText(current);
    auto list = XiMake<XiCvDDLWindowImp>(definition.Get(), XiHandle<XiWindowImp>(GetWindow()), XiString(),
                                         XiResAction(), XiResAction(), current);
    for (int32_t i = 0; i < choices.GetCount(); ++i)
        list->AddItem(choices.At(i), 0, 0);
    // Template can be the last case without a test, because BuildChoices has returned true only
    // for these four fields.
    XiCvDDLWindowImp::Callback callback = control == fields_[kTable].Get()   ? &OnTableChosen
                                          : control == fields_[kKey].Get()   ? &OnKeyChosen
                                          : control == fields_[kStyle].Get() ? &OnStyleChosen
                                                                             : &OnTemplateChosen;
    list->SetCallback(this, callback);
    XiCvPrepareWindowContext(list->GetCvInterface(), true);
    list->GetCvInterface().AddText(XiString("Report Writer"));
    (void)list->Show();
    (void)application->FlushCollectedErrors();
}

// Changes the line's style and rearranges the row for it. An unknown name is answered with a note
// and false, leaving line and fields as they were.
bool XiRwEditorLineQueryOpenImp::SetStyle(const XiString& text, bool fromList) {
    int32_t style = -1;
    // The names in the order they are offered.
    for (int32_t code : {kRwStyleAggregate, kRwStyleStandard, kRwStyleScript, kRwStyleTemplate})
        if (text.Equals(XiString(kStyleNames[code])))
            style = code;
    XiRwReportEditorWindowImp& window = *GetWindow();
    if (style < 0) {
        if (XiApplication* application = XiApplication::Get())
            application->Note("%s", "Style must be one of 'Standard', 'Aggregate', 'Script', or 'Template'.");
        // A refused style brings its row back into view; the rows need placing only when that
        // changed the top row.
        if (window.ScrollRowIntoView(GetRowIndex())) {
            window.LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
            window.UpdateScrollBar();
        }
        return false;
    }
    if (fromList)
        fields_[kStyle]->SetText(text);
    XiRwReportQueryOpenImp& line = GetQueryLine();
    // The code and the name are separate properties of the line and must be set together, as the
    // row's layout reads the code and the field shows the name.
    line.SetProperty(kRwQueryStyleFlag, XiValue(int32_t{style}));
    line.SetText(kRwQueryStyleString, text);
    // A field that the new style hides gives the focus to Filter (View for
    // Script).
    XiHandle<XiControlImp> hold;
    // The focus is noted before the loop hides anything, while the focused control can still be
    // found.
    XiControlImp* focus = NoteFocus(hold);
    const Part focused = focus ? PartOf(focus) : kPartCount;
    const bool moveFocus = focused != kPartCount && IsHiddenBy(style, focused);
    for (int32_t i = 0; i < kPartCount; ++i) {
        const bool show = !IsHiddenBy(style, static_cast<Part>(i));
        fields_[i]->SetShown(show);
        if (labels_[i].IsSet())
            labels_[i]->SetShown(show);
    }
    ApplyStyleGeometry(style);
    // The height must be set before the box and frame are fitted to it and before the window lays
    // out the rows.
    SetHeight(HeightOf(style));
    FitBoxAndFrame();
    if (moveFocus)
        (void)fields_[style == kRwStyleScript ? kView : kFilter]->MoveFocus(0);
    (void)window.ScrollRowIntoView(GetRowIndex());
    // Needed even when nothing scrolled, since the height may have changed: from Standard to
    // Template it falls from 85 to 60, and the rows below move up by 25.
    window.LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
    window.UpdateScrollBar();
    MarkModified();
    return true;
}

// The line is copied first, so the new row edits its own line and later edits do not reach this
// one.
XiHandle<XiRwEditorLineImp> XiRwEditorLineQueryOpenImp::Clone() const {
    XiHandle<XiRwReportLineImp> copy;
    GetLine()->Clone(copy);
    return XiMake<XiRwEditorLineQueryOpenImp>(GetWindow(), copy);
}

// The form was never passed to AddControl, so it is not among the row's controls and is removed
// here, after the base class has detached.
void XiRwEditorLineQueryOpenImp::Detach() {
    XiRwEditorLineImp::Detach();
    if (form_.IsSet())
        form_->Remove();
}
