#pragma once

#include <QDialog>

#include <ui_line_editor.h>

#include "core/object.h"

class XiRwReportDetailImp;

// The modal dialog that edits how one detail line looks: its font, its
// header name and footer flag, its text colour and its background colour
// and pattern. It works on the line directly and writes only on OK; it
// keeps no reference to the line once editLine returns.
class RWLineEditor : public QDialog, public Ui_RWLineEditor {
    Q_OBJECT

public:
    // Builds the form and connects the two colour buttons; the line is not kept.
    RWLineEditor(const XiHandle<XiRwReportDetailImp>& line, QWidget* parent);

    // Shows the dialog modally for the line: true when OK was pressed and
    // the line written, false when cancelled (the line unchanged).
    // REQUIRES: line is set.
    static bool editLine(const XiHandle<XiRwReportDetailImp>& line, QWidget* parent);

    // The colour a swatch button shows.
    static QColor SwatchColor(const QPushButton* button);
    static void SetSwatchColor(QPushButton* button, const QColor& color);

public Q_SLOTS:
    // Ask for the text or the background colour, starting at the swatch's;
    // a cancelled colour dialog keeps the swatch.
    void setLineColor();
    void setBackColor();

private:
    // Fills the controls from the line and its report.
    void load(const XiRwReportDetailImp& line);
    // Writes the controls into the line, in the order font, header name,
    // footer flag, text colour, background.
    void store(XiRwReportDetailImp& line) const;
    void chooseColor(QPushButton* button);
};
