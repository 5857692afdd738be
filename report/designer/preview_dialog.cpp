/*
 * Shows a report as an expandable tree and sends it to a printer or a PDF file. fill does a dry
 * run, then has a preview consumer build a new model for the view, and the old model is deleted
 * once it has been replaced. The print slots read the name of the action that sent them to choose
 * between the whole report and the visible page, and both end in printInto. The chosen expand
 * level is written back to the report, where the next fill's consumer picks it up.
 */
#include "report/designer/preview_dialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>

#include "platform/ui/common_dialogs.h"
#include "report/designer/designer_types.h"
#include "report/designer/designer_window.h"
#include "report/designer/preview_consumer.h"
#include "report/designer/preview_model.h"
#include "report/doc/detail_line.h"
#include "report/doc/report_consumer.h"
#include "report/output/report_print.h"

namespace {

// A report wider than this (hundredths of an inch) is not printed upright.
constexpr int16_t kPortraitWidth = 800;

// The role under which each preview row keeps its header name.
constexpr int kHeaderNameRole = Qt::UserRole + 1;

// Auto-default is turned off so that pressing Enter in the dialog does not open one of these
// menus.
QPushButton* MenuButton(QDialogButtonBox& box, const QString& text, QMenu* menu) {
    QPushButton* button = box.addButton(text, QDialogButtonBox::ActionRole);
    button->setAutoDefault(false);
    button->setMenu(menu);
    return button;
}

} // namespace

RWPreview::RWPreview(const XiHandle<XiRwReportImp>& shown, QWidget* parent)
    : QDialog(parent, Qt::WindowFlags()) {
    XiRwRegisterDesignerTypes();
    setupUi(this);

    // The menus belong to the dialog so that they go with it.
    auto* printMenu = new QMenu(this);
    auto* pdfMenu = new QMenu(this);
    // The names do real work: the ending "Report" picks the label below, and reportPrint and
    // reportPrintPDF compare the sender's object name with the "Viewport" ones. A renamed entry
    // must be changed there too, or it prints the whole report.
    const struct {
        const char* name;
        QMenu* menu;
        void (RWPreview::*slot)();
    } actions[] = {{"PrintReport", printMenu, &RWPreview::reportPrint},
                   {"PrintViewport", printMenu, &RWPreview::reportPrint},
                   {"PdfReport", pdfMenu, &RWPreview::reportPrintPDF},
                   {"PdfViewport", pdfMenu, &RWPreview::reportPrintPDF}};
    bool connected = true;
    for (const auto& entry : actions) {
        // This local flag hides the member of the same name inside the loop; the member is not set
        // until after it.
        const bool report = QLatin1String(entry.name).endsWith(QLatin1String("Report"));
        auto* action = new QAction(report ? tr("Report") : tr("Visible Page"), this);
        action->setObjectName(entry.name);
        // The connect call stands left of the && so that it still runs after an earlier connection
        // has failed.
        connected = static_cast<bool>(connect(action, &QAction::triggered, this, entry.slot)) && connected;
        entry.menu->addAction(action);
    }
    MenuButton(*buttonBox, tr("&Print"), printMenu);
    MenuButton(*buttonBox, tr("&Print PDF"), pdfMenu);

    report = shown;
    layoutButton->setVisible(report.IsSet() && report->allowPreviewEdit != 0);
    connected =
        static_cast<bool>(connect(layoutButton, &QPushButton::pressed, this, &RWPreview::reportLayout)) &&
        connected;

    expand_select->addItem("All");
    expand_select->addItem("None");
    if (report.IsSet()) {
        // Offers the preview name of each detail line that has one. Two lines with the same name
        // give two entries, which act alike because changeExpand gets only the text.
        const XiRwReportLineGroupImp& group = report->Lines();
        for (int32_t i = 0; i < group.GetLineCount(); ++i) {
            const XiRwReportLineImp* line = group.LineAt(i);
            if (line->GetKind() != kRwLineDetail || !line->IsKindOf(XiRwReportDetailImp::StaticTypeId()))
                continue;
            const QString name = static_cast<const XiRwReportDetailImp*>(line)->GetPreviewName();
            if (!name.isEmpty())
                expand_select->addItem(name);
        }
    }
    // The stored level is shown, not applied: the consumer expands by it
    // while it fills. A level not in the list leaves no entry current.
    expand_select->setCurrentIndex(
        report.IsSet() ? expand_select->findText(report->defaultExpandLevel,
                                                 Qt::MatchFixedString | Qt::MatchCaseSensitive)
                       : -1);
    const auto chosen = [this](int index) {
        // No entry chosen is no level.
        if (index >= 0)
            changeExpand(expand_select->itemText(index));
    };
    // Connected after the current index is set, so that showing the stored level does not run
    // changeExpand and write to the report.
    connected =
        static_cast<bool>(connect(expand_select, &QComboBox::currentIndexChanged, this, chosen)) && connected;
    Q_ASSERT(connected);
    (void)connected;
    fill();
}

RWPreview::~RWPreview() = default;

void RWPreview::fill() {
    if (!report.IsSet())
        return;
    {
        // A report that cannot be prepared has shown its failing line; the
        // rows of the last fill stay.
        const auto dry = XiMake<XiRwReportNullImp>(report);
        // The dry-run consumer's handle ends with this block, before the real consumer is made
        // over the same report.
        if (!dry->IsPrepared())
            return;
    }
    // A view does not delete the model it gives up, so the old one is remembered here. It is
    // deleted only when the view has really taken another and this dialog is its parent; when
    // AttachToView returns early, the view still shows the old model and it must live.
    QAbstractItemModel* before = rpt_view->model();
    const auto consumer = XiMake<XiQtPreviewImp>(report);
    // The view has to be known before AttachToView, which asserts it, and before the first line
    // arrives, because OutputLine expands rows through it.
    consumer->SetView(rpt_view);
    consumer->AttachToView();
    if (before && before != rpt_view->model() && before->parent() == this)
        delete before;
}

void RWPreview::expandAll() {
    rpt_view->expandAll();
}

void RWPreview::collapseAll() {
    rpt_view->collapseAll();
}

void RWPreview::changeExpand(QString level) {
    if (level == QLatin1String("All")) {
        rpt_view->expandAll();
    } else if (level == QLatin1String("None")) {
        rpt_view->collapseAll();
    } else {
        // Collapsing first removes what an earlier choice left open, so only rows matching the new
        // name end up expanded.
        rpt_view->collapseAll();
        if (QAbstractItemModel* model = rpt_view->model())
            expandMatching(model->index(0, 0), level);
    }
    if (report.IsSet())
        report->defaultExpandLevel = level;
}

// Walks the siblings from the given row to the last one, then goes down into each row that has
// children. An invalid start, as an empty model gives for its first index, ends the walk at once.
void RWPreview::expandMatching(const QModelIndex& first, const QString& level) {
    if (!first.isValid())
        return;
    const QAbstractItemModel* model = first.model();
    const QModelIndex parent = first.parent();
    for (int row = first.row(); row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(kHeaderNameRole).toString() == level) {
            // A top-level row has no valid parent to expand. For a deeper match only the direct
            // parent is opened, so a match three levels down can stay hidden under a collapsed
            // grandparent.
            if (parent.isValid())
                rpt_view->expand(parent);
            rpt_view->expand(index);
        }
        // The descent does not depend on a match, since a wanted name may lie beneath rows of
        // other names.
        if (model->rowCount(index) > 0)
            expandMatching(model->index(0, 0, index), level);
    }
}

void RWPreview::printInto(QPrinter& printer, bool visiblePage) {
    if (visiblePage) {
        // Draws the widget as it stands on screen, so neither the report nor rows outside the
        // visible area are involved.
        rpt_view->render(&printer);
        // The dialog shows none of the printer's errors; a PDF cut short
        // is not left behind.
        (void)XiRwPrinterOutputWritten(printer);
        return;
    }
    if (!report.IsSet())
        return;
    // The print consumer prepares the report again, which would cut short
    // a run the preview has not fetched to its end: fetch the rest first.
    if (QAbstractItemModel* model = rpt_view->model())
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
    (void)XiMake<RWReportPrintImp>(report, &printer, rpt_view);
}

void RWPreview::reportPrint() {
    // Without a sender, as when the slot is called directly, the whole report is printed.
    const bool visiblePage = sender() && sender()->objectName() == QLatin1String("PrintViewport");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    if (!plat::QtPrintDialogRun(this, tr("Print Report"), &printer))
        return;
    printInto(printer, visiblePage);
}

void RWPreview::reportPrintPDF() {
    const bool visiblePage = sender() && sender()->objectName() == QLatin1String("PdfViewport");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    const QString name =
        plat::QtFileDialogRun(this, tr("PDF File Name"), QDir::currentPath(), tr("PDF Files(*.pdf)"), true);
    // An empty name means no file was chosen; leaving here keeps the printer without an output
    // file and nothing is written.
    if (name.isEmpty())
        return;
    printer.setOutputFileName(name);
    // Only the visible page is turned here. A width of 800 stays upright and 801 turns to
    // landscape, unless the report's orientation is 1, which turns it at any width. It must be set
    // before printInto starts painting.
    if (visiblePage && report.IsSet() && (report->GetWidth() > kPortraitWidth || report->orientation == 1))
        printer.setPageOrientation(QPageLayout::Landscape);
    printInto(printer, visiblePage);
}

void RWPreview::reportLayout() {
    if (!report.IsSet())
        return;
    auto* window = new QNRW(XiRwToQt(ReportPathText(*report)), this);
    // Without this attribute, closing the window would only hide it, and it would stay in memory.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void RWPreview::reportOpen(QString fileName) {
    // From here on the dialog works on a report of its own over the same
    // views and context, no longer the caller's.
    const XiHandle<XiDbViewListImp> views = report.IsSet() ? report->viewList : XiHandle<XiDbViewListImp>();
    const uint8_t ownContext = report.IsSet() ? report->GetOwnContext() : uint8_t{0};
    // The views and the context are read above because this assignment drops the dialog's handle
    // to the old report. The report is replaced even when the file is missing or does not load;
    // the rows then still belong to the earlier report, which their model keeps alive through its
    // own handle.
    report = views.IsSet() ? XiMake<XiRwReportImp>(views, ownContext) : XiMake<XiRwReportImp>(ownContext);
    const QFileInfo file(fileName);
    if (fileName.isEmpty() || !file.exists())
        return;
    if (!report->Load(XiRwFromQt(file.absolutePath()), XiRwFromQt(file.fileName())))
        return;
    fill();
}

void RWPreview::closeEvent(QCloseEvent* event) {
    if (report.IsSet()) {
        report->Reset();
        // Marking the report finished makes the model's canFetchMore false, so the view cannot
        // start another slice while the dialog closes.
        report->MarkFinished();
    }
    QDialog::closeEvent(event);
}

void XiRwRunPreviewDialog(const XiHandle<XiRwReportImp>& report) {
    // The dialog lives on the stack; exec blocks until it closes, and the model parented to it is
    // destroyed on return.
    RWPreview dialog(report, nullptr);
    (void)dialog.exec();
}
