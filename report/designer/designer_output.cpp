// The designer window's preview, print and PDF commands: each writes back
// an open editor first, so that the output shows the latest edit, and runs
// the report as the window holds it, saved or not.

#include <QDir>
#include <QPrinter>

#include "platform/ui/common_dialogs.h"
#include "report/designer/designer_window.h"
#include "report/designer/preview_dialog.h"
#include "report/output/report_print.h"

void QNRW::reportPreview() {
    commitOpenEditor();
    RWPreview dialog(report, this);
    (void)dialog.exec();
}

void QNRW::reportPrint() {
    commitOpenEditor();
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    if (!plat::QtPrintDialogRun(this, tr("Print Report"), &printer))
        return;
    // The consumer does the whole run in its constructor.
    (void)XiMake<RWReportPrintImp>(report, &printer);
}

void QNRW::reportPrintPDF() {
    commitOpenEditor();
    QPrinter printer(QPrinter::ScreenResolution);
    const QString name =
        plat::QtFileDialogRun(this, tr("PDF File Name"), QDir::currentPath(), tr("PDF Files(*.pdf)"), true);
    if (name.isEmpty())
        return;
    printer.setOutputFileName(name);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    (void)XiMake<RWReportPrintImp>(report, &printer);
}
