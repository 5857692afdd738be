#include "report/designer/column_editor.h"

#include <cassert>
#include <memory>

#include <QContextMenuEvent>
#include <QMenu>

#include "report/designer/text_editors.h"

RWColumnEditor::RWColumnEditor(const QTextEdit* source, QWidget* parent) : QDialog(parent) {
    assert(source);
    setupUi(this);
    columnText->setPlainText(source->toPlainText());
}

bool RWColumnEditor::editColumn(QTextEdit* editor) {
    assert(editor);
    RWColumnEditor dialog(editor, editor);
    dialog.load(*editor);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.store(*editor);
    return true;
}

void RWColumnEditor::load(const QTextEdit& editor) {
    const QFont font = editor.currentFont();
    // A family the system does not list shows no selection; OK then keeps it.
    fontComboBox->setCurrentIndex(
        fontComboBox->findText(font.family(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    colAlign->setCurrentIndex(ColumnAlignmentEntry(editor.alignment()));
    fontBold->setChecked(font.bold());
    fontItalics->setChecked(font.italic());
    fontUnderline->setChecked(font.underline());
    // The spin box holds the size within its range (6 to 48).
    fontSize->setValue(font.pointSize());
}

void RWColumnEditor::store(QTextEdit& editor) const {
    // Plain text replaces the document and with it the format; the column's
    // colour and whatever the dialog does not set are carried over, and the
    // dialog's settings go to the whole text, so that the column shows them.
    const QTextCharFormat format = editor.currentCharFormat();
    const Qt::Alignment alignment = editor.alignment();
    editor.setPlainText(columnText->toPlainText());
    editor.selectAll();
    editor.setCurrentCharFormat(format);
    const int entry = colAlign->currentIndex();
    editor.setAlignment(entry >= 0 && entry < kColumnAlignmentCount ? ColumnEntryAlignment(entry)
                                                                    : alignment);
    if (fontComboBox->currentIndex() >= 0)
        editor.setFontFamily(fontComboBox->currentText());
    editor.setFontWeight(fontBold->isChecked() ? QFont::Bold : QFont::Normal);
    editor.setFontItalic(fontItalics->isChecked());
    editor.setFontUnderline(fontUnderline->isChecked());
    editor.setFontPointSize(fontSize->value());
    QTextCursor cursor = editor.textCursor();
    cursor.clearSelection();
    editor.setTextCursor(cursor);
}

QMenu* RWColumnEditor::createContextMenu(const QPoint& position) {
    QMenu* menu = columnText->createStandardContextMenu(position);
    QAction* fields = menu->addAction(tr("&Fields"));
    fields->setStatusTip(tr("Show table fields"));
    connect(fields, &QAction::triggered, this, &RWColumnEditor::openTableFields);
    return menu;
}

void RWColumnEditor::openTableFields() {
    OpenEnclosingTableFields(this);
}

void RWColumnEditor::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(
        createContextMenu(columnText->viewport()->mapFromGlobal(event->globalPos())));
    menu->exec(event->globalPos());
}
