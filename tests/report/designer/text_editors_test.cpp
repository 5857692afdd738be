// The in-place filter and column editors: fields dropped in, their context
// menus, the column commands of a detail line's splitter, the font and
// colour commands, the dialogs a double click opens, and the designer
// window that their field commands reach.

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

#include "platform/window/test_answerer.h"
#include "report/designer/column_editor.h"
#include "report/designer/designer_window.h"
#include "report/designer/filter_editor.h"
#include "report/designer/text_editors.h"
#include "tests/report/designer/designer_fixture.h"

namespace designertest {
namespace {

class TextEditorTest : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        // Questions that would open a system dialog are answered from the answer field instead.
        // The lambda holds this fixture's address, so it must be removed before the fixture goes
        // away.
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            asked.push_back(question.kind);
            return answer;
        });
    }
    void TearDown() override {
        // Removed before the base fixture is torn down, so no later question can reach a dead
        // fixture.
        plat::SetTestAnswerer(nullptr);
        DesignerTest::TearDown();
    }
    std::vector<plat::TestQuestionKind> asked;
    // Read at the moment of the question, so a test sets it before running the command. The empty
    // default stands for a cancelled dialog.
    std::string answer;
};

// Sends a drag entering and then a drop of the data to the editor; whether
// each was accepted.
std::pair<bool, bool> DragAndDrop(QTextEdit* editor, const QMimeData* data) {
    // Events go to the viewport because that is where a scroll area receives its drags. The drop
    // is sent even when the entry was refused, so each of the two refusals is checked for itself.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

// Separators carry no text of their own, so they are written as "-" to keep their places in the
// comparison.
std::vector<std::string> Texts(const QList<QAction*>& actions) {
    std::vector<std::string> out;
    for (const QAction* action : actions)
        out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return out;
}

TEST_F(TextEditorTest, DroppedFieldsGoToTheCursorWithBracesOnlyInAColumn) {
    // With "Sum: {" the cursor's line already holds a brace, so the field goes in bare and gives
    // "Sum: {orders.total". With "{a}" and a line break the cursor is on the empty second line, so
    // that brace does not count and the field gets its own pair.
    struct Case {
        const char* name;
        bool column; // RWDtlEdit, else RWFilterEdit
        const char* text;
        bool plain;         // the drag holds text/plain
        const char* result; // the editor's text after the drop
    } cases[] = {
        {"column, empty line", true, "", true, "{orders.total}"},
        {"column, line with a brace", true, "Sum: {", true, "Sum: {orders.total"},
        {"column, brace on another line", true, "{a}\n", true, "{a}\n{orders.total}"},
        {"filter never adds braces", false, "", true, "orders.total"},
        {"filter after text", false, "Amount > ", true, "Amount > orders.total"},
        {"column refuses other data", true, "x", false, "x"},
        {"filter refuses other data", false, "x", false, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QTextEdit> editor;
        if (c.column)
            editor = std::make_unique<RWDtlEdit>(nullptr);
        else
            editor = std::make_unique<RWFilterEdit>(nullptr);
        editor->resize(400, 80);
        editor->show();
        editor->setPlainText(c.text);
        // The text cursor goes to the end while the drop lands at pixel (5, 5), near the start;
        // the field appearing at the end shows that the cursor decides, not the mouse.
        editor->moveCursor(QTextCursor::End);
        QMimeData data;
        if (c.plain)
            data.setText("orders.total");
        else
            data.setData("application/rpt_line", "orders.total");
        const auto [entered, dropped] = DragAndDrop(editor.get(), &data);
        EXPECT_EQ(entered, c.plain);
        EXPECT_EQ(dropped, c.plain);
        EXPECT_EQ(editor->toPlainText(), c.result);
    }
}

TEST_F(TextEditorTest, ColumnMenuChecksTheCurrentAlignment) {
    struct Case {
        Qt::Alignment alignment;
        const char* checked; // "" none
    } cases[] = {
        {Qt::AlignLeft, "&Left Align"}, {Qt::AlignRight, "&Right Align"}, {Qt::AlignJustify, "&Wrap"},
        {Qt::AlignCenter, "&Center"},   {Qt::AlignAbsolute, ""},
    };
    RWDtlEdit editor(nullptr);
    editor.setPlainText("{a}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked);
        // Qt::AlignAbsolute is none of the four alignments in the menu, so no entry may be checked
        // for it.
        editor.setAlignment(c.alignment);
        // The caller owns the returned menu, hence the unique_ptr.
        const std::unique_ptr<QMenu> menu(editor.createContextMenu(QPoint()));
        const QList<QAction*> actions = menu->actions();
        // The checks below index backwards from the end, so a shorter menu has to stop the test
        // first.
        ASSERT_GE(actions.size(), 8);
        // The text edit's standard entries come before these, so the editor's own eight are
        // counted from the end.
        const std::vector<std::string> tail = Texts(actions.mid(actions.size() - 8));
        EXPECT_EQ(tail, (std::vector<std::string>{"Alignment", "-", "&Set Font", "&Set Text Color", "-",
                                                  "&Insert Column", "&Delete Column", "&Fields"}));
        QMenu* alignment = actions[actions.size() - 8]->menu();
        ASSERT_NE(alignment, nullptr);
        EXPECT_EQ(Texts(alignment->actions()),
                  (std::vector<std::string>{"&Left Align", "&Right Align", "&Wrap", "&Center"}));
        // Joins the texts of all checked entries, so two checked at once would fail the comparison
        // as well as none.
        std::string checked;
        for (const QAction* action : alignment->actions()) {
            EXPECT_TRUE(action->isCheckable());
            if (action->isChecked())
                checked += action->text().toStdString();
        }
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(actions.back()->statusTip(), "Show table fields");
    }
    // Each request builds its own menu; its entries act on the editor.
    const std::unique_ptr<QMenu> first(editor.createContextMenu(QPoint()));
    const std::unique_ptr<QMenu> second(editor.createContextMenu(QPoint()));
    EXPECT_NE(first->actions().back(), second->actions().back());
    // Taken from the first menu while the second is still alive, so building another menu must not
    // cut the first one off from the editor.
    QMenu* alignment = first->actions()[first->actions().size() - 8]->menu();
    const struct {
        int item;
        const char* shortcut;
        const char* tip;
        // The Wrap entry is stored as justified alignment; text that is justified therefore counts
        // as wrapped.
        Qt::Alignment result;
    } entries[] = {
        {0, "Ctrl+L", "Left align the column text", Qt::AlignLeft},
        {1, "Ctrl+R", "Right align the column text", Qt::AlignRight},
        {2, "Ctrl+W", "Wrap the column text", Qt::AlignJustify},
        {3, "Ctrl+E", "Center the column text", Qt::AlignCenter},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.tip);
        QAction* action = alignment->actions()[e.item];
        EXPECT_EQ(action->shortcut(), QKeySequence(e.shortcut));
        EXPECT_EQ(action->statusTip(), e.tip);
        action->trigger();
        EXPECT_EQ(editor.alignment(), e.result);
        // The group is exclusive: only the triggered entry stays checked.
        int checked = 0;
        for (const QAction* other : alignment->actions())
            checked += other->isChecked();
        EXPECT_EQ(checked, 1);
    }

    RWFilterEdit filter(nullptr);
    const std::unique_ptr<QMenu> filterMenu(filter.createContextMenu(QPoint()));
    EXPECT_EQ(filterMenu->actions().back()->text(), "&Fields");
    EXPECT_GT(filterMenu->actions().size(), 1); // the standard entries come first
}

TEST_F(TextEditorTest, InsertAndDeleteColumnsInTheSplitter) {
    QSplitter splitter;
    auto* first = new RWDtlEdit(&splitter);
    auto* last = new RWDtlEdit(&splitter);
    splitter.addWidget(first);
    splitter.addWidget(last);
    first->setPlainText("a");
    last->setPlainText("b");
    // An unusual point size, so finding it on the new column can only come from the column the
    // command ran on.
    last->setCurrentFont(QFont("No Such Family", 17));
    splitter.show();

    last->insertColumn();
    ASSERT_EQ(splitter.count(), 3);
    // The command ran on the editor at index 1, so the new column must stand at index 2.
    auto* added = qobject_cast<RWDtlEdit*>(splitter.widget(2));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->currentFont().pointSize(), 17);
    // Asks the splitter for its focus widget, which does not depend on the test window being the
    // active one.
    EXPECT_EQ(splitter.focusWidget(), added);

    first->insertColumn(); // between first and last
    ASSERT_EQ(splitter.count(), 4);
    EXPECT_EQ(splitter.widget(1)->parentWidget(), &splitter);
    // The order is now first, a new column, last, added; the insertion pushed last from 1 to 2.
    EXPECT_EQ(splitter.widget(2), last);

    // Turns null when the editor is destroyed, which tells removal from the splitter apart from
    // the actual deletion.
    QPointer<RWDtlEdit> gone(first);
    first->deleteColumn();
    ASSERT_EQ(splitter.count(), 3);
    // The first column has none before it, so the one that moves into its place takes the focus.
    EXPECT_EQ(splitter.focusWidget(), splitter.widget(0));
    // The editor leaves the splitter at once but is deleted only later, so a command started from
    // its own menu does not destroy it while it still runs.
    EXPECT_EQ(gone->parentWidget(), nullptr);
    // Deferred deletes normally wait for an event loop, and this test runs none, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    last->deleteColumn(); // not the first: the one before takes the focus
    EXPECT_EQ(splitter.focusWidget(), splitter.widget(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(splitter.count(), 2);

    // Outside a splitter neither does anything.
    RWDtlEdit alone(nullptr);
    alone.insertColumn();
    alone.deleteColumn();
    // This editor lives on the stack, so a deferred delete posted for it would be a fatal mistake;
    // delivering such events now brings it to light.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(alone.parentWidget(), nullptr);
}

TEST_F(TextEditorTest, ColumnsInsertedOrDeletedInTheMiddleKeepEveryText) {
    struct Case {
        const char* name;
        int column; // the editor the command runs on
        // A pointer to the slot lets one loop run both commands.
        void (RWDtlEdit::*command)();
        const char* typed; // into the inserted column
        std::vector<std::string> texts;
    } cases[] = {
        {"insert after the first", 0, &RWDtlEdit::insertColumn, "new", {"a", "new", "b", "c"}},
        {"insert after the first, left empty", 0, &RWDtlEdit::insertColumn, "", {"a", "", "b", "c"}},
        {"delete the middle", 1, &RWDtlEdit::deleteColumn, "", {"a", "c"}},
        {"delete the first", 0, &RWDtlEdit::deleteColumn, "", {"b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new report, so columns changed by the case before do not carry
        // over.
        report = reporttest::NewReport();
        auto line = Detail({100, 100, 100}, {"a", "b", "c"});
        ShowTree();
        QFrame* frame = OpenEditor(line.Get());
        auto* splitter = Child<QSplitter>(frame, 0);
        ASSERT_NE(splitter, nullptr);
        auto* column = qobject_cast<RWDtlEdit*>(splitter->widget(c.column));
        ASSERT_NE(column, nullptr);
        (column->*c.command)();
        // An inserted column stands right after the one the command ran on, hence the + 1. When
        // nothing is typed it is left alone, and must still be committed as an empty column rather
        // than dropped.
        if (*c.typed)
            qobject_cast<QTextEdit*>(splitter->widget(c.column + 1))->setPlainText(c.typed);
        Commit(frame, line.Get());
        std::vector<std::string> texts;
        for (int i = 0; i < line->GetColumnCount(); ++i)
            texts.push_back(Text(*line, i));
        EXPECT_EQ(texts, c.texts);
        delete frame;
        // A deleted column has left the splitter, so deleting the frame does not reach it; its
        // deferred delete is delivered before the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(TextEditorTest, FontAndColourCommandsChangeNothingWhenCancelled) {
    struct Case {
        const char* name;
        void (RWDtlEdit::*command)();
        // The font answer is one comma-separated string; the checks below expect it to give that
        // family at 20 points, bold and underlined.
        std::string answer;
        bool changed;
    } cases[] = {
        {"font cancelled", &RWDtlEdit::setSelFont, "", false},
        {"font chosen", &RWDtlEdit::setSelFont, "No Such Family,20,700,0,1", true},
        {"colour cancelled", &RWDtlEdit::setSelColor, "", false},
        {"colour chosen", &RWDtlEdit::setSelColor, "00FF00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWDtlEdit editor(nullptr);
        editor.setPlainText("{a} and {b}");
        editor.selectAll();
        // Applied while everything is selected, so the whole text starts at 9 points in black and
        // any change can be seen.
        editor.setCurrentFont(QFont("Other Family", 9));
        editor.setTextColor(Qt::black);
        QTextCursor partial = editor.textCursor();
        // Narrows the selection to positions 1 to 3, the "a}" of "{a}". A cancelled command must
        // give back just this selection.
        partial.setPosition(1);
        partial.setPosition(3, QTextCursor::KeepAnchor);
        editor.setTextCursor(partial);
        // Set before the command runs, since the question is asked and answered within the call.
        answer = c.answer;
        (editor.*c.command)();
        const bool font = c.command == &RWDtlEdit::setSelFont;
        QTextCursor start(editor.document());
        // A cursor reports the format of the character before it, so position 1 reads the opening
        // brace. That brace lies outside the partial selection, so a change there shows that the
        // command reached beyond what was selected.
        start.setPosition(1); // the format of the first character
        if (!c.changed) {
            EXPECT_EQ(editor.textCursor().selectionStart(), 1);
            EXPECT_EQ(editor.textCursor().selectionEnd(), 3);
            EXPECT_EQ(start.charFormat().font().pointSize(), 9);
            EXPECT_EQ(start.charFormat().foreground().color(), QColor(Qt::black));
        } else if (font) {
            // The two commands differ afterwards: a font leaves nothing selected, a colour leaves
            // the whole text selected.
            EXPECT_FALSE(editor.textCursor().hasSelection());
            EXPECT_EQ(start.charFormat().font().pointSize(), 20);
            EXPECT_TRUE(start.charFormat().font().bold());
            EXPECT_TRUE(editor.currentFont().underline());
            EXPECT_EQ(editor.currentFont().family(), "No Such Family");
        } else {
            // The whole text takes the colour and stays selected.
            EXPECT_EQ(editor.textCursor().selectedText(), "{a} and {b}");
            EXPECT_EQ(start.charFormat().foreground().color(), QColor(0, 255, 0));
        }
    }
}

TEST_F(TextEditorTest, DoubleClickOpensTheEditorsDialog) {
    for (const bool column : {true, false}) {
        SCOPED_TRACE(column ? "column" : "filter");
        std::unique_ptr<QTextEdit> editor;
        if (column)
            editor = std::make_unique<RWDtlEdit>(nullptr);
        else
            editor = std::make_unique<RWFilterEdit>(nullptr);
        editor->setPlainText("{one} two");
        editor->show();
        // Stays empty if the timer never ran, which is told apart from "none", a timer that found
        // neither dialog.
        const char* opened = "";
        // Queued before the click because the dialog runs its own event loop: sendEvent does not
        // return until the dialog closes, and the timer fires inside that loop to name and reject
        // it.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            opened = qobject_cast<RWColumnEditor*>(modal)   ? "column"
                     : qobject_cast<RWFilterEditor*>(modal) ? "filter"
                                                            : "none";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5),
                          editor->viewport()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(editor->viewport(), &click);
        EXPECT_STREQ(opened, column ? "column" : "filter");
        // No word was selected by the text edit's own double click.
        EXPECT_FALSE(editor->textCursor().hasSelection());
        EXPECT_EQ(editor->toPlainText(), "{one} two");
    }
}

TEST_F(TextEditorTest, FieldCommandsReachTheEnclosingDesignerWindow) {
    auto window = std::make_unique<QNRW>();
    // The fixture's report becomes the window's own, so the Detail call below adds its line to
    // what the window shows.
    report = window->GetReport();
    Detail({100, 100}, {"a", "b"});
    model = new TreeModel(QString(), report, 0, window.get());
    window->view->setModel(model);
    window->show();
    window->view->expandAll();
    // Makes the detail line the current row, so that its column editors exist for the search
    // below.
    window->view->setCurrentIndex(IndexOf(Group().LineAt(1)));
    window->updateActions();
    const QList<RWDtlEdit*> columns = window->view->findChildren<RWDtlEdit*>();
    ASSERT_FALSE(columns.isEmpty());
    RWDtlEdit* column = columns.first();
    EXPECT_EQ(EnclosingDesignerWindow(column), window.get());

    // Any depth of nesting serves: a filter editor somewhere inside.
    auto* filter = new RWFilterEdit(column);
    // Both dialogs are children of the column but live on the stack. They are declared after the
    // window, so they are destroyed first and their parent never tries to delete them.
    RWColumnEditor columnDialog(column, column);
    RWFilterEditor filterDialog(column, column);
    const std::unique_ptr<QMenu> columnMenu(columnDialog.createContextMenu(QPoint()));
    const std::unique_ptr<QMenu> filterMenu(filterDialog.createContextMenu(QPoint()));
    const std::unique_ptr<QMenu> editorMenu(column->createContextMenu(QPoint()));
    // The menu routes trigger the last entry, which is Fields in each of the three menus.
    const std::pair<const char*, std::function<void()>> routes[] = {
        {"editor", [&] { column->openTableFields(); }},
        {"filter editor", [&] { filter->openTableFields(); }},
        {"editor's menu", [&] { editorMenu->actions().back()->trigger(); }},
        {"column dialog", [&] { columnDialog.openTableFields(); }},
        {"column dialog's menu", [&] { columnMenu->actions().back()->trigger(); }},
        {"filter dialog's menu", [&] { filterMenu->actions().back()->trigger(); }},
    };
    for (const auto& [name, route] : routes) {
        SCOPED_TRACE(name);
        // Hidden before each route, so finding the field list visible afterwards is that route's
        // own doing.
        window->TableFields->hide();
        route();
        EXPECT_TRUE(window->TableFields->isVisible());
    }
    EXPECT_EQ(columnMenu->actions().back()->text(), "&Fields");
    EXPECT_EQ(columnMenu->actions().back()->statusTip(), "Show table fields");

    // Outside a designer window there is nothing to reach.
    RWDtlEdit alone(nullptr);
    RWFilterEditor lonely(&alone, &alone);
    EXPECT_EQ(EnclosingDesignerWindow(&alone), nullptr);
    EXPECT_EQ(EnclosingDesignerWindow(&lonely), nullptr);
    // With no window to be found, both calls must simply return.
    alone.openTableFields();
    lonely.openTableFields();
}

} // namespace
} // namespace designertest
