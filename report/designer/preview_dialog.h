#pragma once

#include <QDialog>
#include <QString>

#include <ui_preview_dialog.h>

#include "core/object.h"
#include "report/doc/report.h"

class QAction;
class QCloseEvent;
class QMenu;
class QModelIndex;
class QPrinter;

// The dialog that shows a report's output as a tree of rows before it is
// printed. It shares the caller's report until a designer window opened
// through Report Layout sends a file back; then it works on a report of its
// own over the same view list. Each fill checks the report with a dry run
// and lets a preview consumer fill `rpt_view`; a report that fails the dry
// run leaves the rows as they were.
//
// "Report" prints or writes as PDF the rows the view shows, laid out on
// pages; "Visible Page" the view as the screen shows it. The chosen expand
// level is stored in the report. Lives for one exec of its caller; GUI
// thread only.
class RWPreview : public QDialog, public Ui::RWPreview {
    Q_OBJECT

public:
    RWPreview(const XiHandle<XiRwReportImp>& report, QWidget* parent);
    ~RWPreview() override;

    // For the tests and the probe: the report previewed now.
    const XiHandle<XiRwReportImp>& GetReport() const noexcept { return report; }

public Q_SLOTS:
    void expandAll();
    void collapseAll();
    // "All" expands every row, "None" collapses every row, a preview header
    // name collapses all and expands the rows of that name with their
    // direct parents; the level becomes the report's.
    void changeExpand(QString level);
    // Reloads the report from the file (a report of the dialog's own) and
    // fills the view again; a missing file changes nothing on screen.
    void reportOpen(QString fileName);
    void reportPrint();
    void reportPrintPDF();
    // Opens a designer window on the report's file in layout mode.
    void reportLayout();

protected:
    // Leaves the report reset and its run finished.
    void closeEvent(QCloseEvent* event) override;

private:
    // The dry run, then a preview consumer fills the view.
    void fill();
    // Expands the rows from row on under its parent whose header name is
    // the level, with their direct parents, and so on beneath them.
    void expandMatching(const QModelIndex& first, const QString& level);
    // The print consumer over the shown rows, or the view rendered when the
    // sender is a Visible Page action.
    void printInto(QPrinter& printer, bool visiblePage);

    XiHandle<XiRwReportImp> report; // the report previewed
};

// Runs the preview dialog modally over the report, without parent; the
// report's run by mode 2 calls it.
void XiRwRunPreviewDialog(const XiHandle<XiRwReportImp>& report);
