/*
 * Shows a report line as a single label and, for closing lines, works out the label from the block
 * being closed. SetTitle is the one path that changes the text after construction, and it keeps
 * the stored title and the label equal. A close row shows the title it was built with until
 * UpdateTitle runs, so a change to the lines around it shows only after another call.
 */
#include "report/editor/simple_rows.h"

#include "report/doc/report.h"
#include "report/doc/report_line.h"
#include "report/editor/editor_window.h"
#include "xi/classes/interface.h"
#include "xi/controls/text.h"

namespace {

constexpr const char* kExtraClose = "Extra Close Query/Section";

} // namespace

XiRwEditorLineSimpleImp::XiRwEditorLineSimpleImp(XiRwReportEditorWindowImp* window, const XiString& title,
                                                 const XiHandle<XiRwReportLineImp>& line)
    : XiRwEditorLineImp(window, line), title_(title) {
    label_ = XiMake<XiTextImp>(NextControlId(), XiRwRect(0, 30, 35, 200), title);
    AddControl(label_, XiRwRect(0, 23, 35, 200));
    if (const XiHandle<XiInterfaceImp> itf = GetInterface(); itf.IsSet())
        itf->AddChild(label_);
}

XiRwEditorLineSimpleImp::~XiRwEditorLineSimpleImp() = default;

XiTextImp* XiRwEditorLineSimpleImp::GetLabel() const {
    return label_.Get();
}

XiString XiRwEditorLineSimpleImp::GetName() const {
    XiString text;
    label_->GetText(text);
    return text;
}

void XiRwEditorLineSimpleImp::SetTitle(const XiString& text) {
    title_ = text;
    label_->SetText(text);
}

XiHandle<XiRwEditorLineImp> XiRwEditorLineSimpleImp::Clone() const {
    XiHandle<XiRwReportLineImp> copy;
    GetLine()->Clone(copy);
    return XiMake<XiRwEditorLineSimpleImp>(GetWindow(), GetTitle(), copy);
}

XiRwEditorLineCloseImp::XiRwEditorLineCloseImp(XiRwReportEditorWindowImp* window, const XiString& title,
                                               const XiHandle<XiRwReportLineImp>& line)
    : XiRwEditorLineSimpleImp(window, title, line) {}

void XiRwEditorLineCloseImp::UpdateTitle() {
    XiRwReportImp* report = GetReport();
    XiHandle<XiRwReportLineImp> open;
    if (report)
        report->FindOpenLine(open, GetLine()->IndexInGroup());
    XiString title;
    // The handle also stays empty when the row has no report, so that case gets the extra-close
    // title too.
    if (open.IsEmpty()) {
        title = XiString(kExtraClose);
    } else if (open->GetKind() == kRwLineQueryOpen) {
        // A query named Orders gives "Close Query (Orders)". An open line of another kind is
        // titled as a section.
        XiString name;
        open->GetQueryName(name);
        title.Format("Close Query (%s)", name.c_str());
    } else {
        title = XiString("Close Section");
    }
    SetTitle(title);
}

XiHandle<XiRwEditorLineImp> XiRwEditorLineCloseImp::Clone() const {
    // The override keeps the copy a close row; the inherited Clone would build a plain row, whose
    // title UpdateTitle above could not renew.
    XiHandle<XiRwReportLineImp> copy;
    GetLine()->Clone(copy);
    return XiMake<XiRwEditorLineCloseImp>(GetWindow(), GetTitle(), copy);
}
