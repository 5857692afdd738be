#pragma once

#include <QTextEdit>

class QMenu;
class QNRW;

// The designer's in-place text editors. RWFilterEdit holds one free text of
// a line (a filter, a group-by or sort-by list, the aggregates, a script);
// RWDtlEdit the template of one detail column, one per column in the detail
// editor's splitter. Both accept fields dragged from the fields tree as
// plain text, offer the fields tree in their context menu and open a larger
// dialog on a double click. The delegate inserts double-clicked fields with
// insertPlainText. Each belongs to its Qt parent.
class RWFilterEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit RWFilterEdit(QWidget* parent);

    // The standard menu for the position (in the viewport) with "&Fields"
    // after it; a new menu for every call, owned by the caller.
    QMenu* createContextMenu(const QPoint& position);

public Q_SLOTS:
    // Asks the enclosing designer window to show the fields; nothing
    // outside one.
    void openTableFields();

protected:
    // Opens the filter dialog on this editor instead of selecting a word.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Only plain text is taken, inserted at the text cursor as it is.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A column's alignment is the editor's: left, right, centre or wrap, which
// stands as Qt::AlignJustify.
class RWDtlEdit : public QTextEdit {
    Q_OBJECT

public:
    // Strong focus, text editor interaction, no scroll bars, undo on.
    explicit RWDtlEdit(QWidget* parent);

    // The standard menu for the position (in the viewport) with the
    // alignment submenu (the current alignment checked), the font and colour
    // entries, the column entries and "&Fields"; a new menu for every call,
    // owned by the caller.
    QMenu* createContextMenu(const QPoint& position);

public Q_SLOTS:
    // Font and colour of the whole text from the standard dialogs; a
    // cancelled dialog changes nothing, not even the selection.
    void setSelFont();
    void setSelColor();
    // A new column in the parent splitter right after this one, in this
    // column's font, with the focus; nothing outside a splitter.
    void insertColumn();
    // Hands the focus to the column before (the first: after), takes this
    // column out of its splitter and deletes it once control is back in the
    // event loop; nothing outside a splitter.
    void deleteColumn();
    void openTableFields();
    void leftAlign();
    void rightAlign();
    void wrap();
    void center();

protected:
    // Opens the column dialog on this editor instead of selecting a word.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Only plain text is taken, inserted at the text cursor: as a field
    // reference "{text}", unless the cursor's line already holds a "{".
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The designer window that holds the widget somewhere up its parents; null
// when there is none.
QNRW* EnclosingDesignerWindow(const QWidget* widget);
// Asks the enclosing designer window, if any, to show its table fields.
void OpenEnclosingTableFields(const QWidget* widget);

// The entries of a column's alignment, as the menus and the column dialog
// list them: 0 left, 1 right, 2 centre, 3 wrap.
constexpr int kColumnAlignmentCount = 4;
// The entry of the alignment; -1 for any other alignment.
int ColumnAlignmentEntry(Qt::Alignment alignment);
// REQUIRES: 0 <= entry < kColumnAlignmentCount.
Qt::Alignment ColumnEntryAlignment(int entry);
