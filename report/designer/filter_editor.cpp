/*
 * Edits a copy of an in-place editor's text in a modal dialog, and extends the text box's context
 * menu with an entry that leads to the table fields.
 */
#include "report/designer/filter_editor.h"

#include <cassert>
#include <memory>

#include <QContextMenuEvent>
#include <QMenu>

#include "report/designer/text_editors.h"

RWFilterEditor::RWFilterEditor(const QTextEdit* source, QWidget* parent) : QDialog(parent) {
    assert(source);
    setupUi(this);
    filterText->setPlainText(source->toPlainText());
}

bool RWFilterEditor::editFilter(QTextEdit* editor) {
    assert(editor);
    // The dialog lives on the stack: exec blocks until it closes, and its text is read before it
    // is destroyed.
    RWFilterEditor dialog(editor, editor);
    dialog.filterText->setPlainText(editor->toPlainText());
    if (dialog.exec() == QDialog::Accepted)
        editor->setPlainText(dialog.filterText->toPlainText());
    return true;
}

QMenu* RWFilterEditor::createContextMenu(const QPoint& position) {
    QMenu* menu = filterText->createStandardContextMenu(position);
    QAction* fields = menu->addAction(tr("&Fields"));
    fields->setStatusTip(tr("Show table fields"));
    connect(fields, &QAction::triggered, this, &RWFilterEditor::openTableFields);
    return menu;
}

void RWFilterEditor::openTableFields() {
    OpenEnclosingTableFields(this);
}

void RWFilterEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is handed over to this pointer, which frees it after exec returns, when the chosen
    // action's slot has already run.
    const std::unique_ptr<QMenu> menu(
        createContextMenu(filterText->viewport()->mapFromGlobal(event->globalPos())));
    menu->exec(event->globalPos());
}
