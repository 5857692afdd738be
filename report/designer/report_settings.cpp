/*
 * Edits a report's general settings in a modal dialog. editReport copies the report into the
 * widgets with load, runs the dialog, and writes back with store only after OK, so cancelling
 * leaves the report untouched. In store the order matters: the page width is worked out from the
 * orientation and margins just stored, and the columns are fitted to that width last.
 */
#include "report/designer/report_settings.h"

#include <cassert>

#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include "platform/ui/common_dialogs.h"
#include "report/doc/detail_line.h"
#include "report/doc/line_group.h"
#include "report/doc/report.h"

namespace {

// Gives null for a line that is not a detail; both the kind and the type are checked before the
// cast. The index must lie within the group's line count.
const XiRwReportDetailImp* DetailAt(const XiRwReportLineGroupImp& group, int index) {
    const XiRwReportLineImp* line = group.LineAt(index);
    if (line->GetKind() != kRwLineDetail || !line->IsKindOf(XiRwReportDetailImp::StaticTypeId()))
        return nullptr;
    return static_cast<const XiRwReportDetailImp*>(line);
}

} // namespace

// The report is not read here; the widgets hold no settings of it until load has run.
RWReportEditor::RWReportEditor(const XiHandle<XiRwReportImp>&, QWidget* parent) : QDialog(parent) {
    setupUi(this);
}

bool RWReportEditor::editReport(const XiHandle<XiRwReportImp>& report, QWidget* parent) {
    assert(report.IsSet());
    RWReportEditor dialog(report, parent);
    dialog.load(*report);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.store(*report);
    return true;
}

void RWReportEditor::load(const XiRwReportImp& report) {
    constexpr auto kExact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    // A family the system does not list leaves the combo without selection;
    // OK then keeps the report's family.
    fontComboBox->setCurrentIndex(fontComboBox->findText(report.defaultFontFamily, kExact));
    fontSize->setValue(report.defaultFontSize);
    // A report wider than 800 shows as landscape even when its orientation is 0. With width 1000
    // and orientation 0, pressing OK without a change therefore stores orientation 1.
    const bool landscape = report.orientation == 1 || report.GetWidth() > 800;
    buttonLandscape->setChecked(landscape);
    buttonPortrait->setChecked(!landscape);
    AllowEdit->setChecked(report.GetAllowPreviewEdit() != 0);
    exportCPI->setValue(report.exportCharsPerInch);
    TopMargin->setValue(report.GetTopMargin());
    BottomMargin->setValue(report.GetBottomMargin());
    LeftMargin->setValue(report.GetLeftMargin());
    RightMargin->setValue(report.GetRightMargin());

    // The list is rebuilt before the stored level is looked up, since findText sees only the items
    // already there.
    defExpandLevel->clear();
    defExpandLevel->addItems({tr("None"), tr("All")});
    const XiRwReportLineGroupImp& group = report.Lines();
    for (int i = 0; i < group.GetLineCount(); ++i) {
        const XiRwReportDetailImp* detail = DetailAt(group, i);
        if (detail && !detail->GetPreviewName().isEmpty())
            defExpandLevel->addItem(detail->GetPreviewName());
    }
    // A name no longer among the items likewise shows no selection and is kept.
    defExpandLevel->setCurrentIndex(defExpandLevel->findText(report.defaultExpandLevel, kExact));
}

void RWReportEditor::store(XiRwReportImp& report) const {
    report.SetOrientation(buttonLandscape->isChecked() ? 1 : 0);
    if (defExpandLevel->currentIndex() >= 0)
        report.defaultExpandLevel = defExpandLevel->currentText();

    const QString family =
        fontComboBox->currentIndex() >= 0 ? fontComboBox->currentText() : report.defaultFontFamily;
    const int size = fontSize->value();
    // The question comes only when the family or size differs from the report's defaults, so the
    // new defaults must not be stored before this test. Answering No still changes the defaults
    // but leaves the fonts of lines and columns alone.
    if (family != report.defaultFontFamily || size != report.defaultFontSize) {
        const int answer =
            plat::QtMessageBoxRun(nullptr, tr("Set Report Fonts."), QString(),
                                  tr("Would you like to set this font for all lines and columns?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::Yes)
            pushFont(report, family, size);
    }
    report.defaultFontFamily = family;
    report.defaultFontSize = static_cast<int16_t>(size);

    report.SetTopMargin(TopMargin->value());
    report.SetBottomMargin(BottomMargin->value());
    report.SetLeftMargin(LeftMargin->value());
    report.SetRightMargin(RightMargin->value());
    report.SetAllowEdit(AllowEdit->isChecked() ? 1 : 0);
    report.exportCharsPerInch = exportCPI->value();

    // Reads the orientation and margins back from the report, so it has to follow their setters;
    // moved up, it would size the page by the old values. FitColumnsToWidth in turn needs the new
    // width.
    report.SetWidth(
        static_cast<int16_t>(PageWidth(report.orientation, report.GetLeftMargin(), report.GetTopMargin(),
                                       report.GetRightMargin(), report.GetBottomMargin())));
    report.FitColumnsToWidth();
}

void RWReportEditor::pushFont(XiRwReportImp& report, const QString& family, int size) {
    XiRwReportLineGroupImp& group = report.Lines();
    for (int i = 0; i < group.GetLineCount(); ++i) {
        if (!DetailAt(group, i))
            continue;
        auto& detail = static_cast<XiRwReportDetailImp&>(*group.LineAt(i));
        // Works on a copy of the line's font, so bold, italic and the like survive for the line.
        // Each column then gets this same font, which replaces any style a column had of its own.
        QFont font = detail.GetFont();
        font.setFamily(family);
        font.setPointSize(size);
        detail.SetFont(font);
        for (int16_t c = 0; c < detail.GetColumnCount(); ++c)
            detail.SetColumnFont(font, c);
    }
}

int RWReportEditor::PageWidth(int32_t orientation, double left, double top, double right, double bottom) {
    // A fixed paper, so that the width does not follow whichever printer
    // happens to be the default on the designer's machine.
    QPrinter printer(QPrinter::ScreenResolution);
    const QPageLayout layout(QPageSize(QPageSize::Letter),
                             orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(left, top, right, bottom), QPageLayout::Inch);
    // The layout must be set before pageRect is asked, as that rectangle is the paper less these
    // margins.
    printer.setPageLayout(layout);
    return printer.pageRect(QPrinter::DevicePixel).toRect().width();
}
