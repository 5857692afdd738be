// The designer's main window: its form in both modes, the close prompt and
// the `closing` signal, and fields double-clicked into the open editor.

#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>

#include <QMessageBox>
#include <QPointer>

#include "platform/ui/common_dialogs.h"
#include "platform/window/test_answerer.h"
#include "report/designer/designer_maker.h"
#include "report/designer/designer_window.h"
#include "report/designer/text_editors.h"
#include "report/doc/report_makers.h"
#include "tests/report/designer/designer_fixture.h"

namespace designertest {
namespace {

// Stands in for the preview dialog, which reloads the file the layout
// window tells it about.
class PreviewStandIn : public QWidget {
    Q_OBJECT

public:
    // File names in order of arrival. The tests compare the whole list, so a second notice for one
    // close fails just as a missing one does.
    std::vector<QString> reloaded;

public Q_SLOTS:
    void reportOpen(QString fileName) { reloaded.push_back(fileName); }
};

class WindowTest : public DesignerTest {
protected:
    // The base fixture is set up first, then each dialog is answered from the members below. A
    // question is recorded before its answer is chosen, so `asked` also holds the ones answered
    // with an empty string.
    void SetUp() override {
        DesignerTest::SetUp();
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            asked.push_back(question);
            if (question.kind == plat::TestQuestionKind::kFile)
                return fileAnswer;
            // Questions that are neither a file nor a message get "1", whatever the test has set.
            return question.kind == plat::TestQuestionKind::kMessage ? messageAnswer : std::string("1");
        });
    }
    // A binary report file with a Query Open and a detail line.
    std::string WriteReportFile(const char* name) {
        // These three lines stand between the report's own start and end lines, which gives the
        // five lines FormAndModes counts in layout mode.
        Query(kRwStyleStandard, "Orders", "Ord");
        Detail({100, 200}, {"a", "{Ord.Amount}"});
        Close();
        report->SetTextForm(0);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns a string.
        EXPECT_TRUE(report->Save(XiString(dir.c_str()), XiString(name)));
        return (dir / name).string();
    }
    // Grows over the whole test. A test that checks positions or emptiness clears it before the
    // step it looks at.
    std::vector<plat::TestQuestion> asked;
    // With this default an unexpected close prompt keeps the window open, so the test's
    // expectation on close() fails instead of passing unnoticed.
    std::string messageAnswer = "Cancel";
    // Empty stands for a file dialog that was cancelled.
    std::string fileAnswer;
};

TEST_F(WindowTest, FormAndModes) {
    const std::string file = WriteReportFile("layout.rpt");
    // The empty name gives a new report, the written file a window in layout mode. Everything that
    // differs between the two hangs on `layout` further down.
    for (const std::string& name : {std::string(), file}) {
        SCOPED_TRACE(name.empty() ? "new report" : "layout mode");
        QNRW window(QString::fromStdString(name), nullptr);
        EXPECT_EQ(window.objectName(), "QNRW");
        EXPECT_EQ(window.size(), QSize(1235, 787));
        EXPECT_EQ(window.windowTitle(), "Report Writer");
        EXPECT_EQ(window.statusTip(), "Press F1 for help");
        EXPECT_EQ(window.TableFields->windowTitle(), "Available Fields");
        EXPECT_EQ(window.getFieldsList(), window.rptFields);
        EXPECT_EQ(window.rptFields->objectName(), "rptFields");
        int actions = 0;
        // Only the window's own children count, not actions nested in other widgets, and the name
        // test drops those whose object name has another prefix. Each comparison adds 0 or 1.
        for (const QAction* action : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
            actions += action->objectName().startsWith("action");
        EXPECT_EQ(actions, 42);
        // File, Edit, Lines, Report, Tools, then What's This.
        const QList<QAction*> bar = window.menubar->actions();
        // ASSERT, since the checks that follow index up to bar[5].
        ASSERT_EQ(bar.size(), 6);
        const QMenu* menus[] = {window.fileMenu, window.menuEdit, window.linesMenu, window.menuReport,
                                window.menuTools};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(bar[i], menus[i]->menuAction()) << i;
        EXPECT_EQ(bar[5]->menu(), nullptr);
        EXPECT_TRUE(bar[5]->isCheckable()); // the What's This mode

        const bool layout = !name.empty();
        EXPECT_EQ(window.GetLayoutMode(), layout ? 1 : 0);
        // Layout mode hides what adds a query or changes its kind, while the actions in the next
        // loop stay visible in both modes.
        for (const QAction* action :
             {window.actionInsertQueryOpen_std, window.actionInsertQueryOpen_agg,
              window.actionInsertQueryOpen_scr, window.actionInsertQueryOpen_tpl,
              window.actionMorphToStandard, window.actionMorphToTemplate, window.actionMorphToAggregate,
              window.actionMorphToScript, window.menuMorph_Query_to->menuAction()})
            EXPECT_EQ(action->isVisible(), !layout) << action->objectName().toStdString();
        for (const QAction* action : {window.actionInsertDetail, window.actionInsertSectionOpen,
                                      window.actionInsertQueryClose, window.actionDeleteDetail})
            EXPECT_TRUE(action->isVisible()) << action->objectName().toStdString();
        // The opened file's lines: Start, Query Open, Detail, Close, End.
        EXPECT_EQ(window.GetReport()->Lines().GetLineCount(), layout ? 5 : 2);
        // The first row of the model reports the mode too, so the view and GetLayoutMode() must
        // agree.
        EXPECT_EQ(window.view->model()->index(0, 0).data(kRwDisplayModeRole).toInt(), layout ? 1 : 0);
        // Loading a file or building a new report must not count as an edit, or closing would
        // prompt at once.
        EXPECT_FALSE(window.IsReportChanged());
    }
}

TEST_F(WindowTest, ClosingAfterAnEditAsksOnceAndKeepsTheChangesUnlessSavedOrDiscarded) {
    // `answer` goes to the close prompt and `file` to the file dialog. `closed` is what close()
    // must return, `written` whether saved.rpt must exist afterwards. Only "save" has both a
    // usable name and a write that succeeds; the other two saves must leave the window open.
    struct Case {
        const char* name;
        std::string answer, file;
        bool closed, written;
    } cases[] = {
        {"cancel", "Cancel", "", false, false},
        {"discard", "Discard", "", true, false},
        {"save", "Save", (dir / "saved.rpt").string(), true, true},
        {"save that fails", "Save", (dir / "missing" / "saved.rpt").string(), false, false},
        {"save whose name is cancelled", "Save", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "save" case leaves this file behind, and the cases after it expect none.
        std::filesystem::remove(dir / "saved.rpt");
        asked.clear();
        messageAnswer = c.answer;
        fileAnswer = c.file;
        QNRW window;
        window.GetReport()->SetTextForm(0);
        window.show();
        window.setReportChanged();
        EXPECT_EQ(window.close(), c.closed);
        EXPECT_EQ(window.isVisible(), !c.closed);
        // The changed flag is checked when the window stayed open, where it must still be set, and
        // after a successful save, where it must be clear. After a discard its value is left open.
        if (!c.closed || c.written) {
            EXPECT_EQ(window.IsReportChanged(), !c.written);
        }
        EXPECT_EQ(std::filesystem::exists(dir / "saved.rpt"), c.written);
        // At least one, not exactly one: a save may also ask for a file name. The close prompt
        // must come first, and the count by title below shows it came once.
        ASSERT_GE(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, plat::TestQuestionKind::kMessage);
        EXPECT_EQ(asked[0].title, "The report has been modified.");
        EXPECT_EQ(asked[0].items, (std::vector<std::string>{"Save", "Cancel", "Discard"}));
        int messages = 0;
        for (const plat::TestQuestion& q : asked)
            messages +=
                q.kind == plat::TestQuestionKind::kMessage && q.title == "The report has been modified.";
        EXPECT_EQ(messages, 1);
    }
    // Unchanged, the window closes without asking.
    asked.clear();
    QNRW window;
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(asked.empty());
}

TEST_F(WindowTest, LayoutWindowTellsItsParentOnlyAfterACloseWithoutChanges) {
    const std::string file = WriteReportFile("layout.rpt");
    PreviewStandIn preview;
    auto* window = new QNRW(QString::fromStdString(file), &preview);
    // Keeps the window top-level although it has a parent, which is never shown here. Qt hides a
    // widget when its flags change, so this comes before show().
    window->setWindowFlag(Qt::Window);
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(preview.reloaded, (std::vector<QString>{QString::fromStdString(file)}));
    delete window;

    preview.reloaded.clear();
    window = new QNRW(QString::fromStdString(file), &preview);
    window->setWindowFlag(Qt::Window);
    window->show();
    window->setReportChanged();
    messageAnswer = "Save";
    // The window has already loaded the file. With it removed, its presence after the close proves
    // that the save wrote it. `fileAnswer` is still empty, so a save that asked for a name would
    // be cancelled and close() would return false.
    std::filesystem::remove(file);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(std::filesystem::exists(file)); // saved back where it came from
    EXPECT_TRUE(preview.reloaded.empty());
    delete window;
}

TEST_F(WindowTest, DesignerMakerOpensAWindowThatGoesWhenItCloses) {
    // The makers are shared by the whole process, so the test keeps a copy and puts it back at the
    // end.
    const XiRwReportMakers before = XiRwGetReportMakers();
    XiRwRegisterDesigner();
    ASSERT_NE(XiRwGetReportMakers().designer, nullptr);
    XiRwGetReportMakers().designer(XiString());
    QNRW* opened = nullptr;
    // The maker is called for its effect alone, so the new window is looked up among the visible
    // top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QNRW*>(widget); window && window->isVisible())
            opened = window;
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->GetFileName().isEmpty());
    const QPointer<QNRW> watched(opened);
    EXPECT_TRUE(opened->close());
    // No event loop runs in the test, so a deferred delete would stay queued; this delivers it,
    // and the QPointer turns null once the window is destroyed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    (void)XiRwSetReportMakers(before);
}

TEST_F(WindowTest, QtDialogsAnswerThroughTheAnswerer) {
    // A button's name picks that button, "1" gives Save, here both the first and the default
    // button, and an empty answer gives Cancel.
    struct Case {
        std::string answer;
        int pressed;
    } cases[] = {{"Discard", QMessageBox::Discard}, {"1", QMessageBox::Save}, {"", QMessageBox::Cancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        messageAnswer = c.answer;
        EXPECT_EQ(plat::QtMessageBoxRun(nullptr, "T", "Text", "More",
                                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                        QMessageBox::Save),
                  c.pressed);
    }
    // Answers "new" only to an input question whose second item is "old"; the size is tested
    // before that item is read. The first call therefore turns "old" into "new". The second starts
    // from "new", gets an empty answer, returns false and leaves the text alone.
    plat::SetTestAnswerer([](const plat::TestQuestion& question) {
        return question.kind == plat::TestQuestionKind::kInput && question.items.size() == 2 &&
                       question.items[1] == "old"
                   ? std::string("new")
                   : std::string();
    });
    QString text = "old";
    EXPECT_TRUE(plat::QtInputDialogRun(nullptr, "Preview Line Name", "Name:", &text));
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(plat::QtInputDialogRun(nullptr, "Preview Line Name", "Name:", &text)); // "" cancels
    EXPECT_EQ(text, "new");
}

class FieldInsertTest : public WindowTest {
protected:
    // The report's lines are built before the model, which shows the fixture's `report` in place
    // of the window's own. The model is owned by the window.
    void SetUp() override {
        WindowTest::SetUp();
        query = Query(kRwStyleStandard, "Orders", "Orders");
        detail = Detail({100, 200}, {"", "Total {Orders.Amount} and "});
        Close();
        section = Section();
        Close();
        window = std::make_unique<QNRW>();
        model = new TreeModel(QString(), report, 0, window.get());
        window->view->setModel(model);
        window->view->expandAll();
        auto* table = new QTreeWidgetItem(window->rptFields, QStringList{"Orders"});
        // A field under its table: inserting it yields both names, "Orders.Amount". `top` has no
        // parent item and covers the other case.
        amount = new QTreeWidgetItem(table, QStringList{"Amount"});
        top = new QTreeWidgetItem(window->rptFields, QStringList{"Functions"});
        window->show();
        // Focus only takes effect in the active window, and the tests depend on which column has
        // it. Processing events lets the show and the activation go through first.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window takes the model with it, so both are gone before the base class clears up the
        // report they display.
        window.reset();
        WindowTest::TearDown();
    }
    // Making the line current may already open its editor, so edit() is called only when there is
    // none. Returns null if no frame was opened, which callers assert against.
    QFrame* Edit(const XiRwReportLineImp* line) {
        const QModelIndex index = IndexOf(line);
        window->view->setCurrentIndex(index);
        if (!window->view->indexWidget(index))
            window->view->edit(index);
        return qobject_cast<QFrame*>(window->view->indexWidget(index));
    }
    // Emits the signal directly, without a mouse event, so the focus stays in the column the test
    // chose.
    void DoubleClick(QTreeWidgetItem* item) { Q_EMIT window->rptFields->itemDoubleClicked(item, 0); }

    std::unique_ptr<QNRW> window;
    XiHandle<XiRwReportQueryOpenImp> query;
    XiHandle<XiRwReportDetailImp> detail;
    XiHandle<XiRwReportSectionOpenImp> section;
    // Both items belong to the window's field tree and are valid only while `window` lives.
    QTreeWidgetItem* amount = nullptr;
    QTreeWidgetItem* top = nullptr;
};

TEST_F(FieldInsertTest, DoubleClickedFieldGoesIntoTheFocusedColumnInBracesUnlessItsLineHasOne) {
    QFrame* frame = Edit(detail.Get());
    ASSERT_NE(frame, nullptr);
    auto* splitter = Child<QSplitter>(frame, 0);
    auto* first = qobject_cast<QTextEdit*>(splitter->widget(0));
    auto* second = qobject_cast<QTextEdit*>(splitter->widget(1));
    DoubleClick(amount); // no column had the focus yet
    EXPECT_EQ(first->toPlainText(), "");
    EXPECT_EQ(second->toPlainText(), "Total {Orders.Amount} and ");
    first->setFocus();
    DoubleClick(amount);
    EXPECT_EQ(first->toPlainText(), "{Orders.Amount}");
    second->setFocus();
    second->moveCursor(QTextCursor::End);
    DoubleClick(amount);
    // The column already contains a brace, so the name goes in bare, even though the cursor stands
    // after the closing one.
    EXPECT_EQ(second->toPlainText(), "Total {Orders.Amount} and Orders.Amount");
    first->setFocus();
    first->setPlainText("");
    // Clearing the column removed its braces, so new ones are added; an item without a table puts
    // nothing between them.
    DoubleClick(top);
    EXPECT_EQ(first->toPlainText(), "{}");
}

TEST_F(FieldInsertTest, QueryOpenTakesTheFieldInItsFilterAndASectionTakesNothing) {
    QFrame* frame = Edit(query.Get());
    ASSERT_NE(frame, nullptr);
    DoubleClick(amount);
    // A filter takes the name without braces, and no focus has to be set by the test first.
    EXPECT_EQ(Child<QTextEdit>(frame, 4)->toPlainText(), "Orders.Amount");
    frame = Edit(section.Get());
    ASSERT_NE(frame, nullptr);
    DoubleClick(amount);
    EXPECT_EQ(Child<QTextEdit>(frame, 2)->toPlainText(), "");
    EXPECT_EQ(Child<QLineEdit>(frame, 1)->text(), "");
}

TEST_F(FieldInsertTest, CurrentLineIsYellowAndDetailLinesWhite) {
    window->view->setCurrentIndex(IndexOf(detail.Get()));
    // SetUp gave the view a new model without connecting its selection to updateActions(), so the
    // test calls it after each change of line.
    window->updateActions();
    EXPECT_EQ(IndexOf(detail.Get()).data(Qt::BackgroundRole).value<QBrush>(),
              QBrush(Qt::yellow, Qt::Dense6Pattern));
    EXPECT_EQ(IndexOf(query.Get()).data(Qt::BackgroundRole).value<QBrush>(),
              QBrush(Qt::lightGray, Qt::Dense6Pattern));
    EXPECT_TRUE(window->actionSetPreviewHdr->isEnabled());
    EXPECT_FALSE(window->actionMorphToScript->isEnabled());
    window->view->setCurrentIndex(IndexOf(query.Get()));
    window->updateActions();
    // Once it is no longer current, the detail line goes from patterned yellow to solid white, and
    // the two actions swap their enabled state.
    EXPECT_EQ(IndexOf(detail.Get()).data(Qt::BackgroundRole).value<QBrush>(),
              QBrush(Qt::white, Qt::SolidPattern));
    EXPECT_TRUE(window->actionMorphToScript->isEnabled());
    EXPECT_FALSE(window->actionSetPreviewHdr->isEnabled());
}

} // namespace
} // namespace designertest

#include <designer_window_test.moc>
