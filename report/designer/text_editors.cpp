/*
 * Implements two rich-text editors that share one pattern for input. A context menu event builds a
 * fresh menu whose entries are connected to the editor's own slots, runs it modally and deletes
 * it; a double click hands the editor to a larger dialog; a drag is accepted on entry by its
 * format, which the drop tests again before inserting. Requests for the fields climb the parent
 * widgets to the designer window. The column slots look no further than the direct parent, which
 * must be a splitter for them to act. One table of alignments serves the lookups in both
 * directions.
 */
#include "report/designer/text_editors.h"

#include <cassert>
#include <memory>

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>

#include "platform/ui/common_dialogs.h"
#include "report/designer/column_editor.h"
#include "report/designer/designer_window.h"
#include "report/designer/filter_editor.h"

namespace {

// The position in this table is the entry number, so reordering it changes what every stored or
// listed entry means. Qt::AlignJustify at 3 stands for wrap.
constexpr Qt::Alignment kEntryAlignments[kColumnAlignmentCount] = {Qt::AlignLeft, Qt::AlignRight,
                                                                   Qt::AlignCenter, Qt::AlignJustify};

// The field tree drags its table and field names as plain text; nothing
// else is a field.
bool HoldsField(const QMimeData* data) {
    // An event without data counts as holding no field, so callers need not test for null.
    return data && data->hasFormat(QStringLiteral("text/plain"));
}

QAction* AddEntry(QMenu* menu, const QString& text, const QString& tip) {
    QAction* action = menu->addAction(text);
    action->setStatusTip(tip);
    return action;
}

// Takes ownership of the menu. exec returns only once the menu has closed, so the menu outlives
// the choice made in it and is deleted on leaving.
void RunMenu(QMenu* built, const QPoint& globalPosition) {
    const std::unique_ptr<QMenu> menu(built);
    menu->exec(globalPosition);
}

} // namespace

// The search starts at the parent, so a designer window passed in does not find itself.
QNRW* EnclosingDesignerWindow(const QWidget* widget) {
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* window = qobject_cast<QNRW*>(up))
            return window;
    return nullptr;
}

void OpenEnclosingTableFields(const QWidget* widget) {
    if (QNRW* window = EnclosingDesignerWindow(widget))
        window->openTableFields();
}

// Compares the whole value, not single flags: Qt::AlignRight gives 1, but Qt::AlignRight |
// Qt::AlignTop matches no entry and gives -1.
int ColumnAlignmentEntry(Qt::Alignment alignment) {
    for (int entry = 0; entry < kColumnAlignmentCount; ++entry)
        if (alignment == kEntryAlignments[entry])
            return entry;
    return -1;
}

Qt::Alignment ColumnEntryAlignment(int entry) {
    // The -1 that ColumnAlignmentEntry may return must be filtered out before calling this.
    assert(entry >= 0 && entry < kColumnAlignmentCount);
    return kEntryAlignments[entry];
}

// ---------------------------------------------------------------------------
// RWFilterEdit

RWFilterEdit::RWFilterEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptDrops(true);
}

QMenu* RWFilterEdit::createContextMenu(const QPoint& position) {
    QMenu* menu = createStandardContextMenu(position);
    connect(menu->addAction(tr("&Fields")), &QAction::triggered, this, &RWFilterEdit::openTableFields);
    return menu;
}

void RWFilterEdit::openTableFields() {
    OpenEnclosingTableFields(this);
}

void RWFilterEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    (void)RWFilterEditor::editFilter(this);
    event->accept();
}

void RWFilterEdit::contextMenuEvent(QContextMenuEvent* event) {
    RunMenu(createContextMenu(event->pos()), event->globalPos());
}

void RWFilterEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (HoldsField(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RWFilterEdit::dropEvent(QDropEvent* event) {
    if (!HoldsField(event->mimeData())) {
        event->ignore();
        return;
    }
    // The base class's drop handling is not called, so the text goes to the text cursor, not to
    // the point of the drop, and replaces any selection.
    insertPlainText(event->mimeData()->text());
    event->acceptProposedAction();
}

// ---------------------------------------------------------------------------
// RWDtlEdit

RWDtlEdit::RWDtlEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptDrops(true);
    setUpdatesEnabled(true);
    setUndoRedoEnabled(true);
    setFocusPolicy(Qt::StrongFocus);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QMenu* RWDtlEdit::createContextMenu(const QPoint& position) {
    QMenu* menu = createStandardContextMenu(position);

    QMenu* alignment = menu->addMenu(tr("Alignment"));
    // Parented to the submenu, so the group goes when the menu is deleted.
    auto* group = new QActionGroup(alignment);
    group->setExclusive(true);
    struct Entry {
        const char* text;
        const char* shortcut;
        const char* tip;
        void (RWDtlEdit::*slot)();
    };
    // The texts are only marked for translation here; tr looks them up each time a menu is built.
    // The rows must stay in step with kEntryOfItem.
    static const Entry kEntries[kColumnAlignmentCount] = {
        {QT_TR_NOOP("&Left Align"), QT_TR_NOOP("Ctrl+L"), QT_TR_NOOP("Left align the column text"),
         &RWDtlEdit::leftAlign},
        {QT_TR_NOOP("&Right Align"), QT_TR_NOOP("Ctrl+R"), QT_TR_NOOP("Right align the column text"),
         &RWDtlEdit::rightAlign},
        {QT_TR_NOOP("&Wrap"), QT_TR_NOOP("Ctrl+W"), QT_TR_NOOP("Wrap the column text"), &RWDtlEdit::wrap},
        {QT_TR_NOOP("&Center"), QT_TR_NOOP("Ctrl+E"), QT_TR_NOOP("Center the column text"),
         &RWDtlEdit::center},
    };
    // The menu lists wrap before centre; the entries' numbering does not.
    static const int kEntryOfItem[kColumnAlignmentCount] = {0, 1, 3, 2};
    // The local submenu pointer hides the method's name, hence this->. An alignment outside the
    // table gives -1 and leaves all items unchecked.
    const int current = ColumnAlignmentEntry(this->alignment());
    for (int item = 0; item < kColumnAlignmentCount; ++item) {
        const Entry& entry = kEntries[item];
        QAction* action = AddEntry(alignment, tr(entry.text), tr(entry.tip));
        action->setShortcut(QKeySequence(tr(entry.shortcut)));
        action->setCheckable(true);
        // For centred text current is 2, so item 3 is checked. setChecked does not emit triggered,
        // so building the menu never changes the alignment.
        action->setChecked(kEntryOfItem[item] == current);
        group->addAction(action);
        connect(action, &QAction::triggered, this, entry.slot);
    }

    menu->addSeparator();
    connect(AddEntry(menu, tr("&Set Font"), tr("Set column font")), &QAction::triggered, this,
            &RWDtlEdit::setSelFont);
    connect(AddEntry(menu, tr("&Set Text Color"), tr("Set text color")), &QAction::triggered, this,
            &RWDtlEdit::setSelColor);
    menu->addSeparator();
    connect(AddEntry(menu, tr("&Insert Column"), tr("Insert Column")), &QAction::triggered, this,
            &RWDtlEdit::insertColumn);
    connect(AddEntry(menu, tr("&Delete Column"), tr("Delete Column")), &QAction::triggered, this,
            &RWDtlEdit::deleteColumn);
    connect(AddEntry(menu, tr("&Fields"), tr("Show table fields")), &QAction::triggered, this,
            &RWDtlEdit::openTableFields);
    return menu;
}

void RWDtlEdit::setSelFont() {
    QFont chosen;
    if (!plat::QtFontDialogRun(this, currentFont(), &chosen))
        return;
    // Without a selection setCurrentFont would affect only text typed next. Selecting after the
    // dialog leaves a cancelled one without effect.
    selectAll();
    setCurrentFont(chosen);
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}

void RWDtlEdit::setSelColor() {
    const QColor chosen = plat::QtColorDialogRun(this, textColor());
    // An invalid colour is how a cancelled dialog shows.
    if (!chosen.isValid())
        return;
    selectAll();
    setTextColor(chosen);
}

void RWDtlEdit::insertColumn() {
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    if (!splitter)
        return;
    auto* column = new RWDtlEdit(splitter);
    column->setCurrentFont(currentFont());
    // The splitter already appended the column when it was constructed as its child; this moves it
    // into place. With three columns and this one at 0, it goes from 3 to 1.
    splitter->insertWidget(splitter->indexOf(this) + 1, column);
    column->setFocus();
}

void RWDtlEdit::deleteColumn() {
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    if (!splitter)
        return;
    const int index = splitter->indexOf(this);
    // Must be looked up while this column is still in the splitter. Index 2 gives 1 and index 0
    // gives 1; a lone column gets null and no focus is passed on.
    QWidget* next = splitter->widget(index > 0 ? index - 1 : index + 1);
    if (next)
        next->setFocus();
    // Leaves the splitter at once, but deletion waits, because this slot can run from a menu
    // opened by this editor's own event handler.
    setParent(nullptr);
    deleteLater();
}

void RWDtlEdit::openTableFields() {
    OpenEnclosingTableFields(this);
}

void RWDtlEdit::leftAlign() {
    setAlignment(Qt::AlignLeft);
}

void RWDtlEdit::rightAlign() {
    setAlignment(Qt::AlignRight);
}

void RWDtlEdit::wrap() {
    setAlignment(Qt::AlignJustify);
}

// Qt::AlignCenter includes the vertical flag, as the table does; Qt::AlignHCenter alone would not
// be recognised as an entry.
void RWDtlEdit::center() {
    setAlignment(Qt::AlignCenter);
}

void RWDtlEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    (void)RWColumnEditor::editColumn(this);
    event->accept();
}

void RWDtlEdit::contextMenuEvent(QContextMenuEvent* event) {
    RunMenu(createContextMenu(event->pos()), event->globalPos());
}

void RWDtlEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (HoldsField(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RWDtlEdit::dropEvent(QDropEvent* event) {
    if (!HoldsField(event->mimeData())) {
        event->ignore();
        return;
    }
    // A copy looks at the cursor's line, so that the selection stays.
    QTextCursor line = textCursor();
    line.select(QTextCursor::LineUnderCursor);
    const QString field = event->mimeData()->text();
    // Tested before the insertion, which may add a brace itself. Dropping b on an empty line gives
    // "{b}"; dropping it before the closing brace of "{a + }" gives "{a + b}".
    const bool inReference = line.selectedText().contains(QLatin1Char('{'));
    insertPlainText(inReference ? field : QStringLiteral("{") + field + QStringLiteral("}"));
    event->acceptProposedAction();
}
