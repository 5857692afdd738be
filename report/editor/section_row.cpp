/*
 * Lays out the controls that show an Open Section line and carries a click on its check box back
 * to that line. The constructor reads the nested flag, places each control with the base row and
 * then hands the controls to the interface, the two fields by way of a form. The fields receive
 * the row and a property id, so the only property written here is the nested flag. Later width
 * changes move just the right edges of the fields.
 */
#include "report/editor/section_row.h"

#include "report/doc/open_section_line.h"
#include "report/doc/report.h"
#include "report/doc/report_line.h"
#include "report/editor/editor_controls.h"
#include "report/editor/editor_window.h"
#include "xi/classes/interface.h"
#include "xi/controls/form.h"
#include "xi/controls/text.h"

namespace {

constexpr int32_t kTextLength = 4000;

} // namespace

XiRwEditorLineSectionOpenImp::XiRwEditorLineSectionOpenImp(XiRwReportEditorWindowImp* window,
                                                           const XiHandle<XiRwReportLineImp>& line)
    : XiRwEditorLineImp(window, line) {
    const int32_t R = AreaRight();
    // Labels have a fixed height of 20 pixels, while a field is as tall as one line of text: at a
    // line height of 16 the fields span 8 to 24 and 35 to 51.
    const int32_t lineHeight = XiRwFieldLineHeight(XiFontHandle());
    form_ = XiMake<XiFormImp>(NextControlId());
    titleLabel_ = XiMake<XiTextImp>(NextControlId(), XiRect{}, XiString("Open Section"));
    AddControl(titleLabel_, XiRwRect(8, 23, 28, 130));
    nestedBox_ = XiMake<XiRwCheckBoxImp>(NextControlId(), XiString("Nested"), this);
    XiValue nested;
    // A line that yields no value for the property shows an unchecked box.
    line->GetProperty(nested, kRwSectionNested);
    nestedBox_->SetChecked(nested.IsSet() && nested.AsBoolean());
    AddControl(nestedBox_, XiRwRect(8, 130, 28, 230));
    requiredChildrenLabel_ = XiMake<XiTextImp>(NextControlId(), XiRect{}, XiString("Required Children:"));
    AddControl(requiredChildrenLabel_, XiRwRect(8, 230, 28, 350));
    requiredChildrenField_ =
        XiMake<XiRwFieldImp>(NextControlId(), this, kRwSectionRequiredChildren, kTextLength);
    AddControl(requiredChildrenField_, XiRwRect(8, 350, 8 + lineHeight, R - kRightMargin));
    filterLabel_ = XiMake<XiTextImp>(NextControlId(), XiRect{}, XiString("Filter:"));
    AddControl(filterLabel_, XiRwRect(35, 23, 55, 70));
    filterField_ = XiMake<XiRwFieldImp>(NextControlId(), this, kRwSectionFilter, kTextLength);
    AddControl(filterField_, XiRwRect(35, 70, 35 + lineHeight, R - kRightMargin));
    // Tab runs filter, required children, Nested and round again.
    filterField_->SetNextFocusId(requiredChildrenField_->GetId());
    requiredChildrenField_->SetNextFocusId(nestedBox_->GetId());
    nestedBox_->SetNextFocusId(filterField_->GetId());

    const XiHandle<XiInterfaceImp> itf = GetInterface();
    // The fields become children of the form and not of the interface, yet AddControl has also
    // registered them with the row, which is how SetWidth can look up their rectangles.
    form_->AddChild(requiredChildrenField_);
    form_->AddChild(filterField_);
    if (itf.IsSet()) {
        itf->AddChild(titleLabel_);
        itf->AddChild(nestedBox_);
        itf->AddChild(requiredChildrenLabel_);
        itf->AddChild(filterLabel_);
        itf->AddChild(form_);
    }
    SetHeight(kHeight);
    FitBoxAndFrame();
    if (itf.IsSet() && itf->IsCreated())
        Refresh();
}

XiRwEditorLineSectionOpenImp::~XiRwEditorLineSectionOpenImp() = default;

XiRwCheckBoxImp* XiRwEditorLineSectionOpenImp::GetNestedBox() const {
    return nestedBox_.Get();
}

XiRwFieldImp* XiRwEditorLineSectionOpenImp::GetRequiredChildrenField() const {
    return requiredChildrenField_.Get();
}

XiRwFieldImp* XiRwEditorLineSectionOpenImp::GetFilterField() const {
    return filterField_.Get();
}

XiTextImp* XiRwEditorLineSectionOpenImp::GetFilterLabel() const {
    return filterLabel_.Get();
}

void XiRwEditorLineSectionOpenImp::SetCurrent(bool current, XiRwRowFocus focus) {
    XiRwEditorLineImp::SetCurrent(current, focus);
    if (focus == XiRwRowFocus::kTake)
        (void)requiredChildrenField_->MoveFocus(0);
}

void XiRwEditorLineSectionOpenImp::OnControlEvent(XiControlImp* control) {
    GetWindow()->SetCurrentRow(this, true);
    if (control != nestedBox_.Get())
        return;
    // The box still shows the state before the click, so the new state is its inverse: an
    // unchecked box gives nested = true, the line stores 1 and the box is then checked. If the box
    // flipped itself first, each click would store the old state again.
    const bool nested = !nestedBox_->IsChecked();
    GetLine()->SetProperty(kRwSectionNested, XiValue(int32_t{nested ? 1 : 0}));
    nestedBox_->SetChecked(nested);
    if (XiRwReportImp* report = GetReport())
        report->MarkModified();
}

void XiRwEditorLineSectionOpenImp::SetWidth(int32_t width) {
    XiRwEditorLineImp::SetWidth(width);
    for (XiControlImp* field : {static_cast<XiControlImp*>(requiredChildrenField_.Get()),
                                static_cast<XiControlImp*>(filterField_.Get())}) {
        XiRect r = GetControlRect(field);
        // With the margin of 8, a width of 600 puts the right edge at 592. A field already ending
        // there is left alone.
        if (r.right != width - kRightMargin) {
            r.right = width - kRightMargin;
            SetControlRect(field, r, true);
        }
    }
}

XiHandle<XiRwEditorLineImp> XiRwEditorLineSectionOpenImp::Clone() const {
    XiHandle<XiRwReportLineImp> copy;
    // The new row gets its own copy of the line, so a later click on its Nested box leaves this
    // row's line unchanged.
    GetLine()->Clone(copy);
    return XiMake<XiRwEditorLineSectionOpenImp>(GetWindow(), copy);
}

void XiRwEditorLineSectionOpenImp::Detach() {
    XiRwEditorLineImp::Detach();
    if (form_.IsSet())
        form_->Remove();
}
