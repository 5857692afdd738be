#pragma once

#include <QDialog>

#include <ui_report_settings.h>

#include "core/object.h"

class XiRwReportImp;

// The modal dialog that edits the report-wide settings of one report: the
// default font, the export characters per inch, the preview's default
// expand level, the orientation, the margins and whether the preview may
// be edited. On OK it writes them, may push a changed default font into
// every detail line and column, recomputes the report width from the page
// set-up and fits the detail lines' columns to it. It keeps no reference
// to the report once editReport returns.
class RWReportEditor : public QDialog, public Ui_RWReportEditor {
    Q_OBJECT

public:
    // Builds the form; the report is not kept.
    RWReportEditor(const XiHandle<XiRwReportImp>& report, QWidget* parent);

    // Shows the dialog modally for the report: true when OK was pressed and
    // the report written, false when cancelled (the report unchanged).
    // REQUIRES: report is set.
    static bool editReport(const XiHandle<XiRwReportImp>& report, QWidget* parent);

    // The width in screen pixels of the printable area of a Letter page in
    // that orientation (0 portrait, 1 landscape) within those margins (inches).
    static int PageWidth(int32_t orientation, double left, double top, double right, double bottom);

private:
    void load(const XiRwReportImp& report);
    void store(XiRwReportImp& report) const;
    // Gives every detail line, and each of its columns, the family and size
    // while keeping the line's bold, italic and underline.
    static void pushFont(XiRwReportImp& report, const QString& family, int size);
};
