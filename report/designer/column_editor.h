#pragma once

#include <QDialog>

#include <ui_column_editor.h>

class QMenu;
class QTextEdit;

// The modal dialog that edits one detail column's in-place editor: its
// text, alignment and font (family, bold, italic, underline, point size).
// OK writes all of it back into that editor; the report itself is not
// touched here (the editor's owner takes text, font and alignment from the
// editor as after any other edit).
class RWColumnEditor : public QDialog, public Ui::RWColumnEditor {
    Q_OBJECT

public:
    // Builds the form with the source's plain text.
    // REQUIRES: source is not null.
    RWColumnEditor(const QTextEdit* source, QWidget* parent);

    // Runs the dialog over the editor (its parent): true when accepted and
    // the editor written, false when cancelled (the editor unchanged).
    // REQUIRES: editor is not null.
    static bool editColumn(QTextEdit* editor);

    // The text box's standard menu with "&Fields" after it; owned by the caller.
    QMenu* createContextMenu(const QPoint& position);

public Q_SLOTS:
    // Asks the enclosing designer window to show the fields; nothing outside one.
    void openTableFields();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void load(const QTextEdit& editor);
    void store(QTextEdit& editor) const;
};
