#include "report/designer/designer_maker.h"

#include "report/designer/designer_types.h"
#include "report/designer/designer_window.h"
#include "report/designer/preview_dialog.h"
#include "report/doc/report_makers.h"

namespace {

// Each opening makes a window of its own and keeps no pointer to it; the
// window goes when it closes.
void OpenDesigner(const XiString& fileName) {
    auto* window = new QNRW(XiRwToQt(fileName), nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace

void XiRwRegisterDesigner() {
    XiRwReportMakers makers = XiRwGetReportMakers();
    makers.designer = OpenDesigner;
    makers.previewDialog = XiRwRunPreviewDialog;
    (void)XiRwSetReportMakers(makers);
}
