// The preview dialog and the designer window's preview, print and PDF
// commands: the dialog's form and expand levels, its Report and Visible
// Page outputs read back with poppler's tools, its reload from a layout
// window, the report's run by mode 2, and print and PDF from the window.

#include <functional>

#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>

#include "platform/gdi/printer.h"
#include "platform/window/test_answerer.h"
#include "report/designer/designer_maker.h"
#include "report/designer/designer_window.h"
#include "report/designer/preview_dialog.h"
#include "report/doc/report_makers.h"
#include "tests/core/file_size_limit.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/report/designer/designer_fixture.h"

namespace designertest {
namespace {

// Runs the preview dialog and the designer window without a user: a test puts the reply in
// fileAnswer or printAnswer, triggers a command, then reads the PDF that came out. The answerer
// set in SetUp looks these strings up when a question comes, so the reply has to be in place
// before the trigger. It also notes the title of what was asked, which shows that a cancelled
// command did get as far as its dialog. Printing goes to a printer named TestJet whose output is
// printed.pdf in the test folder, so paper and file output are checked with the same PDF helpers.
class PreviewDialogTest : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            // The title is noted before the kind is looked at, so a question that gets the empty
            // reply below still shows up in asked.
            asked.push_back(question.title);
            if (question.kind == plat::TestQuestionKind::kFile)
                return fileAnswer;
            if (question.kind == plat::TestQuestionKind::kPrint)
                return printAnswer;
            return std::string();
        });
        plat::SetTestPrinters({{"TestJet", (dir / "printed.pdf").string()}});
    }
    void TearDown() override {
        plat::SetTestPrinters({});
        // The fixture's members outlive TearDown, so without this reset the window would still
        // exist while the base class tears down.
        window.reset();
        DesignerTest::TearDown();
    }
    // Alpha heads x, Beta heads y and z; all at level 0.
    void HeaderReport() {
        Detail({200}, {"Alpha"})->SetPreviewName("Alpha");
        Detail({200}, {"xrow"});
        Detail({200}, {"Beta"})->SetPreviewName("Beta");
        Detail({200}, {"yrow"});
        Detail({200}, {"zrow"});
    }
    // Lets the shown view lay itself out and fetch its rows.
    static void Settle(QTreeView& view) {
        // A layout can make the view fetch rows, and those bring new events and another layout, so
        // the two steps alternate. doItemsLayout lays out at once instead of waiting for the
        // view's delayed layout. The number of rounds is fixed; nothing here checks that the view
        // has come to rest.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            view.doItemsLayout();
        }
    }
    // The header names of the expanded rows, in order.
    static std::string Expanded(const QTreeView& view, const QModelIndex& parent = QModelIndex()) {
        // Walks the rows depth first, a parent before its children, and puts a space after each
        // name, so two open headers give "Alpha Beta " with the trailing space. The walk also goes
        // into collapsed rows, so a row still marked expanded below a collapsed parent is listed.
        // Expanded rows without a name add nothing, and a view without a model gives "".
        std::string out;
        const QAbstractItemModel* model = view.model();
        for (int row = 0; model && row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const std::string name = index.data(Qt::UserRole + 1).toString().toStdString();
            if (view.isExpanded(index) && !name.empty())
                out += name + " ";
            out += Expanded(view, index);
        }
        return out;
    }
    static QAction* Action(const RWPreview& dialog, const char* name) {
        // Finds the action by its object name, not its menu text. An unknown name gives null, and
        // callers use the result unchecked.
        return dialog.findChild<QAction*>(name);
    }
    // Writes the PDF through the action into a file of the test folder.
    std::string Pdf(RWPreview& dialog, const char* action, const char* name) {
        // The reply must be set before the trigger, because the file dialog is answered while the
        // action runs. It stays set afterwards for later file questions. The returned path does
        // not prove that a file was written.
        fileAnswer = (dir / name).string();
        Action(dialog, action)->trigger();
        return fileAnswer;
    }
    static std::string PageSize(const std::string& pdf) {
        // pdfinfo's error output is dropped, so a missing or unreadable file has no "Page size:"
        // line and ends up as "".
        const std::string info = qn_test::CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
        const size_t at = info.find("Page size:");
        if (at == std::string::npos)
            return "";
        // The label "Page size:" is 10 characters long, so the search for the value starts right
        // behind it. "Page size:   612 x 792 pts (letter)" gives "612 x 792".
        const size_t begin = info.find_first_not_of(' ', at + 10);
        return info.substr(begin, info.find(" pts", at) - begin);
    }

    std::vector<std::string> asked; // titles of the dialogs asked
    std::string fileAnswer;         // the file dialogs' answer; "" cancels
    std::string printAnswer;        // the print dialog's answer; "" cancels
    // Null until a test creates it; tests of the dialog alone never do.
    std::unique_ptr<QNRW> window;
};

TEST_F(PreviewDialogTest, FormListsTheLevelsAndTheOutputMenus) {
    HeaderReport();
    report->allowPreviewEdit = 0;
    RWPreview dialog(report, nullptr);
    EXPECT_EQ(dialog.objectName(), "RWPreview");
    EXPECT_EQ(dialog.size(), QSize(938, 847));
    EXPECT_EQ(dialog.windowTitle(), "Report Preview");
    EXPECT_EQ(Entries(dialog.expand_select), (std::vector<std::string>{"All", "None", "Alpha", "Beta"}));
    // A new report's stored level "All" is current.
    EXPECT_EQ(dialog.expand_select->currentText(), "All");
    // The dialog is not shown in this test, so isVisible would be false for any button. isHidden
    // is true only for a button that was hidden explicitly.
    EXPECT_TRUE(dialog.layoutButton->isHidden());
    std::vector<std::string> buttons;
    for (QAbstractButton* button : dialog.buttonBox->buttons()) {
        auto* push = qobject_cast<QPushButton*>(button);
        std::string entry = button->text().toStdString();
        if (push && push->menu()) {
            // Qt makes push buttons in a dialog auto-default, which lets Enter press them; the
            // buttons with a menu must have that turned off.
            EXPECT_FALSE(push->autoDefault());
            for (const QAction* action : push->menu()->actions())
                entry += "/" + action->objectName().toStdString() + ":" + action->text().toStdString();
        }
        buttons.push_back(entry);
    }
    // Sorting makes the comparison independent of the order in which the button box returns its
    // buttons. "&Print PDF" comes before "&Print/..." because a space sorts before a slash.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons,
              (std::vector<std::string>{"&Print PDF/PdfReport:Report/PdfViewport:Visible Page",
                                        "&Print/PrintReport:Report/PrintViewport:Visible Page", "Close"}));
    report->allowPreviewEdit = 1;
    RWPreview editable(report, nullptr);
    EXPECT_FALSE(editable.layoutButton->isHidden());
}

TEST_F(PreviewDialogTest, ChosenLevelExpandsItsRowsAndIsStored) {
    HeaderReport();
    // No header has this name, so the dialog starts with index -1 and nothing expanded. That also
    // makes the first step below a real change of the current entry.
    report->defaultExpandLevel = "Gamma";
    RWPreview dialog(report, nullptr);
    dialog.show();
    Settle(*dialog.rpt_view);
    // A stored level that is not listed leaves no entry current.
    EXPECT_EQ(dialog.expand_select->currentIndex(), -1);
    EXPECT_EQ(Expanded(*dialog.rpt_view), "");
    const struct {
        const char* level;
        const char* expanded;
    } steps[] = {{"All", "Alpha Beta "}, {"Beta", "Beta "}, {"None", ""}, {"Alpha", "Alpha "}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.level);
        // A combo box signals only when its index changes, so no two neighbouring steps may name
        // the same level.
        dialog.expand_select->setCurrentIndex(dialog.expand_select->findText(step.level));
        EXPECT_EQ(Expanded(*dialog.rpt_view), step.expanded);
        EXPECT_EQ(report->defaultExpandLevel.toStdString(), step.level);
    }
}

TEST_F(PreviewDialogTest, ReportOutputHoldsTheShownRowsAndVisiblePageFollowsTheWidth) {
    HeaderReport();
    report->defaultExpandLevel = "Alpha";
    RWPreview dialog(report, nullptr);
    dialog.show();
    Settle(*dialog.rpt_view);
    // Beta is collapsed: its rows are left out, its own row stays.
    const std::string shown = Pdf(dialog, "PdfReport", "report.pdf");
    EXPECT_EQ(asked, (std::vector<std::string>{"PDF File Name"}));
    const std::string text = qn_test::PdfText(shown);
    for (const char* word : {"Alpha", "xrow", "Beta"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    EXPECT_EQ(text.find("yrow"), std::string::npos);
    // Points, 72 to the inch: 8.5 by 11 inches is 612 x 792, letter paper upright.
    EXPECT_EQ(PageSize(shown), "612 x 792");

    // Landscape starts above a width of 800: 801 turns the page, 800 does not. Orientation 1 turns
    // it even at 800. The values are changed on the report while the dialog is open, so they have
    // to be read at each output and not once at construction.
    const struct {
        const char* name;
        int16_t width;
        int32_t orientation;
        const char* size;
    } pages[] = {{"801 wide", 801, 0, "792 x 612"},
                 {"800 wide", 800, 0, "612 x 792"},
                 {"800 wide set to landscape", 800, 1, "792 x 612"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        report->SetWidth(page.width);
        report->orientation = page.orientation;
        const std::string visible = Pdf(dialog, "PdfViewport", "visible.pdf");
        EXPECT_EQ(qn_test::PdfPages(visible), 1);
        EXPECT_EQ(PageSize(visible), page.size);
    }
    // A cancelled file dialog writes nothing.
    std::filesystem::remove(dir / "visible.pdf");
    fileAnswer.clear();
    Action(dialog, "PdfViewport")->trigger();
    EXPECT_FALSE(std::filesystem::exists(dir / "visible.pdf"));
}

TEST_F(PreviewDialogTest, APdfCutShortByAFailedWriteIsNotLeftBehind) {
    HeaderReport();
    RWPreview dialog(report, nullptr);
    dialog.show();
    Settle(*dialog.rpt_view);
    window = std::make_unique<QNRW>();
    // From here the fixture's report is the window's, so the row added next goes there. The
    // dialog's two writers and the window's writer thus work on different reports.
    report = window->GetReport(); // the dialog keeps its own
    Detail({300}, {"windowrow"});
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"the dialog's report", [&] { Action(dialog, "PdfReport")->trigger(); }},
        {"the dialog's visible page", [&] { Action(dialog, "PdfViewport")->trigger(); }},
        {"the designer window", [&] { window->reportPrintPDF(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fileAnswer = (dir / "whole.pdf").string();
        c.write();
        // The uncut write proves that the writer works and gives the size the limits are based on;
        // without it a missing file below could simply mean that nothing is ever written.
        ASSERT_EQ(qn_test::PdfPages(fileAnswer), 1);
        const auto size = static_cast<rlim_t>(std::filesystem::file_size(fileAnswer));
        // One limit stops the write early, the other only for the last 8 bytes, so a file of 5000
        // bytes would be cut at 4992. The second catches a writer that misses a failure in its
        // final flush.
        for (const rlim_t limit : {rlim_t{700}, size - 8}) {
            SCOPED_TRACE(limit);
            fileAnswer = (dir / "cut.pdf").string();
            {
                // The inner block confines the limit to this one write, since the next case has to
                // write its whole file again.
                qn_test::FileSizeLimit sizeLimit(limit);
                ASSERT_TRUE(sizeLimit.IsSet());
                c.write();
            }
            EXPECT_FALSE(std::filesystem::exists(fileAnswer));
        }
    }
}

TEST_F(PreviewDialogTest, PrintAsksThePrintDialogAndACancelPrintsNothing) {
    HeaderReport();
    RWPreview dialog(report, nullptr);
    dialog.show();
    Settle(*dialog.rpt_view);
    const std::filesystem::path printed = dir / "printed.pdf";
    const struct {
        const char* action;
        bool text; // Report paints the rows as text, Visible Page the view as pixels
    } cases[] = {{"PrintReport", true}, {"PrintViewport", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The previous case printed to the same file, so it has to go before the cancel is
        // checked.
        std::filesystem::remove(printed);
        printAnswer = "";
        asked.clear();
        Action(dialog, c.action)->trigger();
        EXPECT_EQ(asked, (std::vector<std::string>{"Print Report"}));
        EXPECT_FALSE(std::filesystem::exists(printed));
        printAnswer = "TestJet";
        Action(dialog, c.action)->trigger();
        EXPECT_EQ(qn_test::PdfPages(printed.string()), 1);
        // zrow stands under Beta and is printed as text only by Report. In the Visible Page output
        // it is part of a picture, so pdftotext-style extraction must not find it.
        EXPECT_EQ(qn_test::PdfText(printed.string()).find("zrow") != std::string::npos, c.text);
    }
}

TEST_F(PreviewDialogTest, LayoutWindowSendsTheFileBackAndTheDialogReloadsIt) {
    Detail({200}, {"before"});
    report->SetTextForm(0);
    ASSERT_TRUE(report->Save(XiString(dir.c_str()), XiString("shown.rpt")));
    RWPreview dialog(report, nullptr);
    dialog.show();
    Settle(*dialog.rpt_view);
    dialog.layoutButton->click();
    QNRW* layout = dialog.findChild<QNRW*>();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetLayoutMode(), 1);
    EXPECT_EQ(layout->GetFileName().toStdString(), (dir / "shown.rpt").string());

    // The file changes behind the dialog; the layout window's close makes
    // the dialog read it into a report of its own.
    static_cast<XiRwReportDetailImp*>(Group().LineAt(1))->SetProperty(0, XiValue("after"));
    ASSERT_TRUE(report->Save(XiString(dir.c_str()), XiString("shown.rpt")));
    layout->close();
    // Checked straight after close, with no events processed in between, so the reload has to
    // happen within the close itself.
    EXPECT_NE(dialog.GetReport().Get(), report.Get());
    Settle(*dialog.rpt_view);
    const QModelIndex first = dialog.rpt_view->model()->index(0, 0);
    const auto line = first.data(Qt::DisplayRole).value<XiRwOutputLine>();
    ASSERT_TRUE(line.IsSet());
    EXPECT_EQ(XiRwToQt(line->ColumnAt(0)->Text()).toStdString(), "after");

    // A file that is gone leaves the rows on screen.
    QAbstractItemModel* rows = dialog.rpt_view->model();
    // The model pointer is compared, not the rows: a failed open must not even swap in an equal
    // model.
    dialog.reportOpen(QString::fromStdString((dir / "gone.rpt").string()));
    EXPECT_EQ(dialog.rpt_view->model(), rows);
}

TEST_F(PreviewDialogTest, PreviewModeRunsTheDialogOverTheLoadedReport) {
    XiRwRegisterDesigner();
    HeaderReport();
    report->SetTextForm(0);
    ASSERT_TRUE(report->Save(XiString(dir.c_str()), XiString("mode2.rpt")));
    std::string title;
    // Stays -1 if the timer finds no dialog or the view has no model, which keeps both apart from
    // a report with 0 rows.
    int rows = -1;
    // RunByMode blocks while the dialog is open, so the check is queued first and runs inside the
    // dialog's event loop. The reject at its end lets RunByMode return, and the captured locals
    // are still alive by then.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<RWPreview*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle().toStdString();
        Settle(*dialog->rpt_view);
        rows = dialog->rpt_view->model() ? dialog->rpt_view->model()->rowCount() : -1;
        dialog->reject();
    });
    const auto run = reporttest::NewReport();
    EXPECT_TRUE(
        run->RunByMode(XiString(dir.c_str()), XiString("mode2.rpt"), kRwRunPreview, XiString(), nullptr));
    EXPECT_EQ(title, "Report Preview");
    // The binary form keeps no header names: the five lines are rows of their own.
    EXPECT_EQ(rows, 5);
}

// ---- The window's commands ----

TEST_F(PreviewDialogTest, WindowPdfAndPrintTakeTheEditedTextOnLetterPaper) {
    window = std::make_unique<QNRW>();
    report = window->GetReport();
    auto detail = Detail({300}, {"typed"});
    model = new TreeModel(QString(), report, 0, window.get());
    window->view->setModel(model);
    window->show();
    window->view->expandAll();
    // Making the line current opens its editor.
    window->view->setCurrentIndex(model->index(1, 0));
    auto* frame = qobject_cast<QFrame*>(window->view->indexWidget(model->index(1, 0)));
    ASSERT_NE(frame, nullptr);
    // Relies on the splitter being the first child of the editor's frame; a child added before it
    // makes the cast return null.
    auto* splitter = qobject_cast<QSplitter*>(frame->children().first());
    ASSERT_NE(splitter, nullptr);
    // The text is only typed into the open editor and not committed here. The PDF command has to
    // store it in the line before painting, which the later check of the detail's text confirms.
    qobject_cast<QTextEdit*>(splitter->widget(0))->setPlainText("edited");

    const struct {
        const char* name;
        int16_t width;
        const char* size;
    } cases[] = {{"a report as wide as a page", 750, "612 x 792"}, {"a wide report", 900, "792 x 612"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report->SetWidth(c.width);
        fileAnswer = (dir / "window.pdf").string();
        // Clearing in each round lets the comparison below prove that one command asks exactly one
        // question.
        asked.clear();
        window->reportPrintPDF();
        EXPECT_EQ(asked, (std::vector<std::string>{"PDF File Name"}));
        EXPECT_EQ(PageSize(fileAnswer), c.size);
        EXPECT_NE(qn_test::PdfText(fileAnswer).find("edited"), std::string::npos);
    }
    EXPECT_EQ(Text(*detail, 0), "edited");
    std::filesystem::remove(dir / "window.pdf");
    fileAnswer.clear();
    window->reportPrintPDF();
    EXPECT_FALSE(std::filesystem::exists(dir / "window.pdf"));

    const std::filesystem::path printed = dir / "printed.pdf";
    printAnswer = "";
    asked.clear();
    window->reportPrint();
    EXPECT_EQ(asked, (std::vector<std::string>{"Print Report"}));
    EXPECT_FALSE(std::filesystem::exists(printed));
    printAnswer = "TestJet";
    window->reportPrint();
    EXPECT_NE(qn_test::PdfText(printed.string()).find("edited"), std::string::npos);
}

TEST_F(PreviewDialogTest, WindowPreviewOpensTheDialogOverTheWindowAndLeavesTheTree) {
    window = std::make_unique<QNRW>();
    report = window->GetReport();
    Detail({300}, {"seen"});
    model = new TreeModel(QString(), report, 0, window.get());
    window->view->setModel(model);
    const std::string before = TreeShape(*model);
    QWidget* parent = nullptr;
    // Queued before reportPreview because that call returns only once the dialog is closed. If no
    // dialog is found, parent stays null and the comparison with the window fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<RWPreview*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        parent = dialog->parentWidget();
        dialog->close();
    });
    window->reportPreview();
    EXPECT_EQ(parent, window.get());
    // The preview must show its rows through a model of its own; the window's view keeps the same
    // model object, and the tree's shape is unchanged.
    EXPECT_EQ(window->view->model(), model);
    EXPECT_EQ(TreeShape(*model), before);
    // The closed preview leaves the report reset for the next run.
    EXPECT_EQ(report->GetCurrentLine(), 0);
}

} // namespace
} // namespace designertest
