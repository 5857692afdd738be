#pragma once

#include <QDialog>

#include <ui_filter_editor.h>

class QMenu;
class QTextEdit;

// The modal dialog that edits a filter or script text of an in-place
// editor in a larger box. OK writes the text back into that editor as plain
// text; the report itself is not touched here (the editor's owner takes the
// text from it as after any other edit).
class RWFilterEditor : public QDialog, public Ui::RWFilterEditor {
    Q_OBJECT

public:
    // Builds the form with the source's plain text.
    // REQUIRES: source is not null.
    RWFilterEditor(const QTextEdit* source, QWidget* parent);

    // Runs the dialog over the editor (its parent): OK sets the editor's
    // text, Cancel changes nothing. True either way, so that the double
    // click that asked for it counts as handled.
    // REQUIRES: editor is not null.
    static bool editFilter(QTextEdit* editor);

    // The text box's standard menu with "&Fields" after it; owned by the caller.
    QMenu* createContextMenu(const QPoint& position);

public Q_SLOTS:
    // Asks the enclosing designer window to show the fields; nothing outside one.
    void openTableFields();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
