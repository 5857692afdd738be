/*
 * Copies one detail line's look into a modal form and, once accepted, copies the form back.
 * editLine runs the steps in a fixed order: load, exec, store. The chosen colours have no fields
 * of their own: they live in the palettes of the two swatch buttons, where chooseColor puts them
 * and store reads them. The pattern travels as a gray brush on the combo's items, which store
 * recolours.
 */
#include "report/designer/line_editor.h"

#include <cassert>

#include "platform/ui/common_dialogs.h"
#include "report/doc/detail_line.h"
#include "report/doc/report.h"

namespace {

// The background patterns in the order the combo lists them. Qt builds no
// pattern brush from a colour and a gradient style, so the gradient entry
// holds the empty brush.
struct Pattern {
    const char* text;
    Qt::BrushStyle style;
};
constexpr Pattern kPatterns[] = {
    {QT_TRANSLATE_NOOP("RWLineEditor", "Solid"), Qt::SolidPattern},
    {QT_TRANSLATE_NOOP("RWLineEditor", "Dense5"), Qt::Dense5Pattern},
    {QT_TRANSLATE_NOOP("RWLineEditor", "Dense6"), Qt::Dense6Pattern},
    {QT_TRANSLATE_NOOP("RWLineEditor", "Dense7"), Qt::Dense7Pattern},
    {QT_TRANSLATE_NOOP("RWLineEditor", "Back Diagonal"), Qt::BDiagPattern},
    {QT_TRANSLATE_NOOP("RWLineEditor", "Front Diagonal"), Qt::FDiagPattern},
    {QT_TRANSLATE_NOOP("RWLineEditor", "Crosshatch"), Qt::DiagCrossPattern},
    {QT_TRANSLATE_NOOP("RWLineEditor", "Linear Gradient"), Qt::LinearGradientPattern},
};

// load recolours the line's brush to this same light gray before comparing, so the two must change
// together.
QBrush PatternBrush(Qt::BrushStyle style) {
    if (style == Qt::LinearGradientPattern)
        return QBrush();
    return QBrush(Qt::lightGray, style);
}

} // namespace

RWLineEditor::RWLineEditor(const XiHandle<XiRwReportDetailImp>&, QWidget* parent) : QDialog(parent) {
    // setupUi creates the buttons, so the connections can only follow it.
    setupUi(this);
    connect(LineColorButton, &QPushButton::clicked, this, &RWLineEditor::setLineColor);
    connect(BackColorButton, &QPushButton::clicked, this, &RWLineEditor::setBackColor);
}

bool RWLineEditor::editLine(const XiHandle<XiRwReportDetailImp>& line, QWidget* parent) {
    assert(line.IsSet());
    RWLineEditor dialog(line, parent);
    dialog.load(*line);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.store(*line);
    return true;
}

QColor RWLineEditor::SwatchColor(const QPushButton* button) {
    return button->palette().color(QPalette::Button);
}

void RWLineEditor::SetSwatchColor(QPushButton* button, const QColor& color) {
    // The colour is set without a colour group, which covers active, inactive and disabled alike,
    // so SwatchColor reads it back whatever state the button is in.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, color);
    button->setPalette(palette);
    button->setBackgroundRole(QPalette::Button);
}

void RWLineEditor::setLineColor() {
    chooseColor(LineColorButton);
}

void RWLineEditor::setBackColor() {
    chooseColor(BackColorButton);
}

void RWLineEditor::chooseColor(QPushButton* button) {
    const QColor chosen = plat::QtColorDialogRun(this, SwatchColor(button));
    if (chosen.isValid())
        SetSwatchColor(button, chosen);
}

void RWLineEditor::load(const XiRwReportDetailImp& line) {
    const QFont font = line.GetFont();
    const XiRwReportImp* report = line.GetReport();
    // A font without a family shows the report's default. If the combo lists that family, OK then
    // writes it into the line as an explicit one.
    const QString family = font.family().isEmpty() && report ? report->defaultFontFamily : font.family();
    // No entry matches a family the system does not list: the combo then
    // shows no selection, and OK keeps the line's family.
    fontComboBox->setCurrentIndex(fontComboBox->findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive));
    fontBold->setChecked(font.bold());
    fontItalics->setChecked(font.italic());
    fontUnderline->setChecked(font.underline());
    fontSize->setValue(font.pointSize());

    headerName->setText(line.GetPreviewName());
    isFooter->setChecked(line.GetPreviewFooter());
    defExpand->setChecked(line.IsDefaultExpandLevel());

    SetSwatchColor(LineColorButton, line.GetTextColor());
    const QBrush background = line.GetBackground();
    SetSwatchColor(BackColorButton, background.color());

    // Starting from an empty list keeps combo row i and kPatterns[i] the same entry, which the
    // brush loop below relies on for its index.
    BackPatternCombo->clear();
    for (const Pattern& pattern : kPatterns)
        BackPatternCombo->addItem(tr(pattern.text));
    for (int i = 0; i < BackPatternCombo->count(); ++i)
        BackPatternCombo->setItemData(i, PatternBrush(kPatterns[i].style), Qt::BackgroundRole);
    // The match is on the pattern alone: the line's brush in the items' colour.
    QBrush grey = background;
    // QBrush equality compares the colour as well as the style. A red Dense6 background becomes
    // light gray Dense6, equals item 2 and selects it; a brush equal to no item leaves the combo
    // without a selection.
    grey.setColor(Qt::lightGray);
    int selected = -1;
    for (int i = 0; i < BackPatternCombo->count() && selected < 0; ++i)
        if (BackPatternCombo->itemData(i, Qt::BackgroundRole).value<QBrush>() == grey)
            selected = i;
    BackPatternCombo->setCurrentIndex(selected);
}

void RWLineEditor::store(XiRwReportDetailImp& line) const {
    // Starts from the line's own font so that attributes the form does not show survive.
    QFont font = line.GetFont();
    if (fontComboBox->currentIndex() >= 0)
        font.setFamily(fontComboBox->currentText());
    font.setBold(fontBold->isChecked());
    font.setItalic(fontItalics->isChecked());
    font.setUnderline(fontUnderline->isChecked());
    font.setPointSize(fontSize->value());
    line.SetFont(font);
    line.SetPreviewName(headerName->text());
    line.SetPreviewFooter(isFooter->isChecked());
    line.SetTextColor(SwatchColor(LineColorButton));

    QBrush brush;
    const int item = BackPatternCombo->findText(BackPatternCombo->currentText(), Qt::MatchExactly);
    if (item >= 0)
        brush = BackPatternCombo->itemData(item, Qt::BackgroundRole).value<QBrush>();
    // The item's brush carries the list's gray, so the real colour goes in last: item 2 with a red
    // swatch gives a red Dense6 brush.
    brush.setColor(SwatchColor(BackColorButton));
    line.SetBackground(brush);
}
