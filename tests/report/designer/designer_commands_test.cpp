// The designer window's line commands: every insert puts its line and its
// item in step and marks the report changed; a delete takes a block's Close
// with it, lifts the block's body a level and makes a neighbour current.
// Also the fields tree the window fills and filters, and its context menu.

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTreeWidget>

#include "core/values/value_type.h"
#include "platform/window/test_answerer.h"
#include "report/designer/designer_window.h"
#include "script/model/script_variable.h"
#include "tests/report/designer/designer_fixture.h"

namespace designertest {
namespace {

// Runs a designer window through its commands without a user and compares three views of the
// result: the tree's shape, the order of the report's lines and the window's changed mark. SetUp
// installs an answerer that replies to each dialog from inputs and fileAnswer and records what was
// asked, so a test steers a command by setting those fields before calling it. The usual order is
// Open with a string of lines, MakeCurrent on a label, the command, then the checks. Tests that
// add lines after Open build a new TreeModel themselves, because the tree is made from the lines
// present at that moment. The fields tree tests save a report and open it in a fresh window, since
// the tree is filled on open.
class CommandsTest : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        // The lambda captures this, so a test can change fileAnswer or inputs between two commands
        // and the next dialog sees the new value. Its return type is deduced, so each branch has
        // to give a std::string; a bare "1" would not compile beside fileAnswer.
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            if (question.kind == plat::TestQuestionKind::kFile) {
                files.push_back(question.title);
                return fileAnswer;
            }
            if (question.kind == plat::TestQuestionKind::kMessage) {
                warnings.push_back(question.title);
                return std::string("1");
            }
            // A question that is neither a file dialog, a message box nor a text input is answered
            // with Cancel and leaves no record.
            if (question.kind != plat::TestQuestionKind::kInput)
                return std::string("Cancel");
            // The question is recorded first, so asked.size() - 1 is its own index: the third text
            // input of a test reads inputs[2]. A non-empty inputs must therefore reach as far as
            // asked does, counted from the last asked.clear(). A question without items is
            // recorded as an empty string, since the conditional covers the whole concatenation.
            asked.push_back(question.items.empty() ? "" : question.items[0] + "/" + question.title);
            return inputs.empty() ? std::string() : inputs[asked.size() - 1];
        });
    }
    void TearDown() override {
        // The window goes first, while what the base fixture set up still exists.
        window.reset();
        DesignerTest::TearDown();
    }
    // A window over a report of these lines (labels as Label gives them).
    void Open(const char* lines) {
        window = std::make_unique<QNRW>();
        // The fixture's line helpers work on report, so it is pointed at the window's own report
        // before AddLines; otherwise the lines would land in a report the window does not show.
        report = window->GetReport();
        AddLines(lines);
        // Built after the lines are in, and given the window as its parent. A new window therefore
        // needs a new model too, and the old model pointer must not be used after window.reset().
        model = new TreeModel(QString(), report, 0, window.get());
        window->view->setModel(model);
        window->view->expandAll();
    }
    // Makes the row of the first line of that label current; none for "".
    void MakeCurrent(const std::string& label) {
        // Starts invalid and stays so when no row matches. Setting an invalid current index clears
        // the current row, which is how the "" label leaves the window with no line current.
        QModelIndex found;
        // A std::function because the lambda calls itself. The walk goes depth first, a row before
        // its children, so it meets rows in line order and stops at the first match: with two
        // Close lines, "C" means the earlier one. Once found is valid, the loops at each level end
        // by their condition.
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                XiHandle<XiRwReportLineImp> line;
                if (XiRwLineOfData(index.data(Qt::EditRole), line) && Label(*line) == label)
                    found = index;
                walk(index);
            }
        };
        walk(QModelIndex());
        // A failed ASSERT leaves MakeCurrent only; the calling test goes on with whatever row was
        // current before.
        ASSERT_EQ(found.isValid(), !label.empty()) << label;
        window->view->setCurrentIndex(found);
    }
    // Gives "" both when no row is current and when the row holds no line, which matches what
    // MakeCurrent("") sets up.
    std::string CurrentLabel() const {
        XiHandle<XiRwReportLineImp> line;
        return XiRwLineOfData(window->view->currentIndex().data(Qt::EditRole), line) ? Label(*line) : "";
    }

    std::unique_ptr<QNRW> window;
    std::vector<std::string> inputs;   // answers of the text inputs, in order
    std::vector<std::string> asked;    // their window titles and labels
    std::vector<std::string> warnings; // texts of the message boxes shown
    std::vector<std::string> files;    // captions of the file dialogs
    std::string fileAnswer;            // their answer; "" cancels
};

TEST_F(CommandsTest, InsertsPlaceLineAndItemTogether) {
    struct Case {
        const char* name;
        const char* current;
        void (QNRW::*command)();
        // In a shape, B and E are Report Start and End and brackets hold the lines inside a block.
        // A line just inserted has no text or name yet, so it shows as "D:" or "Q:"; headers and
        // footers are detail lines and show as "D:" as well.
        const char* shape;
    };
    // The new line follows the current one, with two exceptions. A current query takes it as its
    // first child, and a current Close puts it behind the whole block, one level up. An inserted
    // open line brings no Close and takes no lines into its block: after "S" the query Q:A stays a
    // sibling.
    const Case cases[] = {
        {"detail first inside a current query", "Q:A", &QNRW::insertDetail, "B Q:A[D: D:1 C] D:2 E"},
        {"detail after a current detail", "D:2", &QNRW::insertDetail, "B Q:A[D:1 C] D:2 D: E"},
        {"page header after a detail", "D:1", &QNRW::insertHeader, "B Q:A[D:1 D: C] D:2 E"},
        {"page break first inside a current query", "Q:A", &QNRW::insertPageBreak, "B Q:A[P D:1 C] D:2 E"},
        {"clear headers after the block of a current close", "C", &QNRW::insertClearHeaders,
         "B Q:A[D:1 C] H D:2 E"},
        {"a close after a detail", "D:1", &QNRW::insertQueryClose, "B Q:A[D:1 C C] D:2 E"},
        {"a section with no line current goes after Report Start", "", &QNRW::insertSectionOpen,
         "B S Q:A[D:1 C] D:2 E"},
        {"a query after a detail", "D:2", &QNRW::insertQueryOpen, "B Q:A[D:1 C] D:2 Q: E"},
        {"a footer after Report Start", "B", &QNRW::insertFooter, "B D: Q:A[D:1 C] D:2 E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("Q:A D:1 C D:2");
        MakeCurrent(c.current);
        (window.get()->*c.command)();
        EXPECT_EQ(TreeShape(*model), c.shape);
        // The shape reads only the model. This compares the flattened tree with the report's own
        // list, so a line inserted at the right row but at the wrong place in the report is
        // caught.
        EXPECT_EQ(TreeLineOrder(*model), LineOrder(Group()));
        // An insert leaves the current line where it was; the new line does not become current.
        EXPECT_EQ(CurrentLabel(), c.current);
        // Every insert offers a save at close.
        EXPECT_TRUE(window->IsReportChanged());
        // Open builds the new window before it drops the old one, so without this reset two
        // windows would exist for a moment.
        window.reset();
    }
}

TEST_F(CommandsTest, QueryInsertsTakeTheStyleOfTheirAction) {
    Open("");
    // The actions are triggered instead of calling insertQueryOpen, because the style depends on
    // which action started the command.
    const std::pair<QAction*, const char*> actions[] = {{window->actionInsertQueryOpen_std, "0"},
                                                        {window->actionInsertQueryOpen_agg, "1"},
                                                        {window->actionInsertQueryOpen_scr, "2"},
                                                        {window->actionInsertQueryOpen_tpl, "3"}};
    for (const auto& [action, style] : actions) {
        SCOPED_TRACE(action->objectName().toStdString());
        // Report Start is made current again each time, so the new query lands at index 1 and
        // pushes the earlier ones down. That is why LineAt(1) below is the newest line.
        MakeCurrent("B");
        action->trigger();
        const XiRwReportLineImp& made = *Group().LineAt(1);
        ASSERT_EQ(made.GetKind(), kRwLineQueryOpen);
        EXPECT_EQ(Text(made, kRwQueryStyleFlag), style);
    }
}

TEST_F(CommandsTest, DeletesKeepTreeAndLinesInStep) {
    struct Case {
        const char* name;
        const char* lines;
        const char* current;
        const char* shape;
        // The line current after the delete: the previous sibling if there is one, otherwise the
        // parent.
        const char* currentAfter;
    };
    // In the first case the Close that goes with Q:A is the second C, as the first one ends Q:B.
    // D:1 and the whole block of Q:B move up a level, and B, the sibling before Q:A, becomes
    // current. When only a Close is deleted, the tree keeps its levels: D:1 stays inside Q:A and
    // D:2 outside.
    const Case cases[] = {
        {"a query takes its close and lifts its body", "Q:A D:1 Q:B D:2 C C D:3", "Q:A",
         "B D:1 Q:B[D:2 C] D:3 E", "B"},
        {"a section takes its close too", "D:0 S D:1 C D:2", "S", "B D:0 D:1 D:2 E", "D:0"},
        {"the first line inside a query makes the query current", "Q:A D:1 D:2 C", "D:1", "B Q:A[D:2 C] E",
         "Q:A"},
        {"a later line makes its previous sibling current", "Q:A D:1 D:2 C", "D:2", "B Q:A[D:1 C] E", "D:1"},
        {"a close goes alone", "Q:A D:1 C D:2", "C", "B Q:A[D:1] D:2 E", "D:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.lines);
        MakeCurrent(c.current);
        window->deleteDetail();
        EXPECT_EQ(TreeShape(*model), c.shape);
        EXPECT_EQ(TreeLineOrder(*model), LineOrder(Group()));
        EXPECT_EQ(CurrentLabel(), c.currentAfter);
        EXPECT_TRUE(window->IsReportChanged());
        window.reset();
    }
}

TEST_F(CommandsTest, ReportStartAndEndCannotBeDeleted) {
    Open("D:1");
    // With one detail line between them, Report Start is top-level row 0 and Report End is row 2.
    // A refused delete must leave the changed mark alone as well as the lines.
    for (int row : {0, 2}) {
        window->view->setCurrentIndex(model->index(row, 0));
        window->deleteDetail();
    }
    EXPECT_EQ(LineOrder(Group()), "B D:1 E");
    EXPECT_FALSE(window->IsReportChanged());
}

TEST_F(CommandsTest, NewReportForgetsTheFileName) {
    // These lines go into the fixture's own report, as no window is open yet; it serves only to
    // write the file.
    Query(kRwStyleStandard, "Orders", "Ord");
    Close();
    report->SetTextForm(0);
    ASSERT_TRUE(report->Save(XiString(dir.c_str()), XiString("old.rpt")));
    window = std::make_unique<QNRW>(QString::fromStdString((dir / "old.rpt").string()));
    ASSERT_FALSE(window->GetFileName().isEmpty());
    window->reportNew();
    EXPECT_TRUE(window->GetFileName().isEmpty());
    // A new report is not empty: it holds Report Start and Report End.
    EXPECT_EQ(window->GetReport()->Lines().GetLineCount(), 2);
}

TEST_F(CommandsTest, MorphChangesOnlyTheStyle) {
    Open("");
    auto query = Query(kRwStyleStandard, "Orders", "Ord");
    query->SetText(kRwQueryIndexName, XiString("ByCust"));
    query->SetText(kRwQueryFilterString, XiString("Ord.Amount > 5"));
    query->SetText(kRwQueryStyleString, XiString("Standard"));
    Close();
    // The model made by Open knows only Report Start and End, so the query added since then needs
    // a new one before MakeCurrent can find it.
    model = new TreeModel(QString(), report, 0, window.get());
    window->view->setModel(model);
    MakeCurrent("Q:Ord");
    // The query starts as Standard, so that style comes last: each step then changes the flag, and
    // the last one shows the way back to "0".
    const std::pair<QAction*, const char*> steps[] = {{window->actionMorphToAggregate, "1"},
                                                      {window->actionMorphToScript, "2"},
                                                      {window->actionMorphToTemplate, "3"},
                                                      {window->actionMorphToStandard, "0"}};
    for (const auto& [action, style] : steps) {
        SCOPED_TRACE(action->objectName().toStdString());
        // QAction::trigger does nothing on a disabled action, so the action is enabled here
        // whatever state the window gave it.
        action->setEnabled(true);
        action->trigger();
        EXPECT_EQ(Text(*query, kRwQueryStyleFlag), style);
        EXPECT_EQ(Text(*query, kRwQueryTableName), "Orders");
        EXPECT_EQ(Text(*query, kRwQueryIndexName), "ByCust");
        EXPECT_EQ(Text(*query, kRwQueryFilterString), "Ord.Amount > 5");
        // The style's text follows only when an editor is written back.
        EXPECT_EQ(Text(*query, kRwQueryStyleString), "Standard");
        EXPECT_TRUE(window->IsReportChanged());
    }
}

TEST_F(CommandsTest, RenameRewritesOnlyReferencesToTheQuery) {
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        bool renamed;
    };
    const Case cases[] = {
        {"Cust to Client", {"Cust", "Client"}, true},
        {"another case names no query", {"cust", "Client"}, false},
        {"a cancelled second dialog", {"Cust", ""}, false},
        {"a cancelled first dialog", {"", "Client"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("");
        auto cust = Query(kRwStyleStandard, "Customers", "Cust");
        // "Cust." counts as a reference only where a name begins. In "MyCust.x" the same letters
        // end a longer name, so renaming gives "Client.Balance > 0 and MyCust.x = 1".
        cust->SetText(kRwQueryFilterString, XiString("Cust.Balance > 0 and MyCust.x = 1"));
        auto orders = Query(kRwStyleStandard, "Orders", "Ord");
        // A comma-separated list of query names. Entries are matched whole, so Customer stays, a
        // name listed twice is changed twice, and the blank after the first comma is kept.
        orders->SetText(kRwQueryRequiredChildren, XiString("Cust, Customer,Cust"));
        // Three cells for three rules: a reference inside braces, a longer word that starts with
        // the name, and the name itself as plain text.
        auto detail = Detail({100, 100, 100}, {"{ Cust.Name }", "Customer", "Cust"});
        Close();
        auto section = Section();
        section->SetProperty(kRwSectionFilter, XiValue("Cust.Balance"));
        Close();
        model = new TreeModel(QString(), report, 0, window.get());
        window->view->setModel(model);
        inputs = c.inputs;
        // The answerer picks its answer by the length of asked, so this must start from zero for
        // the two dialogs to read inputs[0] and inputs[1] in each case.
        asked.clear();
        window->changeQueryName();
        // Both dialogs are asked, the second also after a cancelled first.
        EXPECT_EQ(asked, (std::vector<std::string>{"Enter Old Query Name/Old Query Name",
                                                   "Enter New Query Name/New Query Name"}));
        const char* name = c.renamed ? "Client" : "Cust";
        EXPECT_EQ(Text(*cust, kRwQueryQueryName), name);
        EXPECT_EQ(Text(*cust, kRwQueryFilterString), std::string(name) + ".Balance > 0 and MyCust.x = 1");
        EXPECT_EQ(Text(*orders, kRwQueryRequiredChildren),
                  c.renamed ? "Client, Customer,Client" : "Cust, Customer,Cust");
        EXPECT_EQ(Text(*detail, 0), std::string("{ ") + name + ".Name }");
        EXPECT_EQ(Text(*detail, 1), "Customer");
        EXPECT_EQ(Text(*detail, 2), "Cust"); // a plain word is no reference
        EXPECT_EQ(Text(*section, kRwSectionFilter), std::string(name) + ".Balance");
        // A rename that names something marks the report changed; a cancel does not.
        const bool answered = c.inputs[0] != "" && c.inputs[1] != "";
        EXPECT_EQ(window->IsReportChanged(), answered);
        window.reset();
    }
}

TEST_F(CommandsTest, PreviewHeaderAndFooterCommands) {
    struct Step {
        void (QNRW::*command)();
        const char* input; // the answer to the name dialog
        const char* name;
        bool footer;
        bool warned;
        bool changed; // the close then offers to save the edit
    };
    // The steps run one after another on the same line, so each row starts from the state the row
    // before left. setPreviewFooter switches the flag over: the third step turns it on, the last
    // one off. setPreviewHeader asks for a name only when the line has none, and clears an
    // existing one. The warning comes when a step leaves the line with both a name and the footer
    // flag.
    const Step steps[] = {
        {&QNRW::setPreviewHeader, "", "", false, false, false}, // cancelled
        {&QNRW::setPreviewHeader, "Orders", "Orders", false, false, true},
        {&QNRW::setPreviewFooter, "", "Orders", true, true, true},   // both set: warned, both kept
        {&QNRW::setPreviewHeader, "unasked", "", true, false, true}, // a named line is cleared without asking
        {&QNRW::setPreviewHeader, "Again", "Again", true, true, true},
        {&QNRW::setPreviewFooter, "", "Again", false, false, true},
    };
    Open("D:1 Q:A C");
    report->SetTextForm(0); // the binary form needs no project strings
    auto* line = static_cast<XiRwReportDetailImp*>(Group().LineAt(1));
    MakeCurrent("D:1");
    // The first save has no file name yet and asks for one; without an answer it would be
    // cancelled and the mark would stay.
    fileAnswer = (dir / "preview.rpt").string();
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i];
        // asked is not cleared between steps, so inputs is filled up to the index of the next
        // question. At "Again" two names have been asked for, so it gets three copies and the
        // third is read. This covers one text input per step.
        inputs.assign(asked.size() + 1, step.input);
        warnings.clear();
        (window.get()->*step.command)();
        EXPECT_EQ(line->GetPreviewName().toStdString(), step.name);
        EXPECT_EQ(line->GetPreviewFooter(), step.footer);
        EXPECT_EQ(warnings.size(), step.warned ? 1u : 0u);
        EXPECT_EQ(window->IsReportChanged(), step.changed);
        // Saved, so that the next step shows its own mark.
        if (window->IsReportChanged()) {
            ASSERT_TRUE(window->reportSave());
        }
    }
    // On a line that is no detail line nothing happens.
    MakeCurrent("Q:A");
    window->setPreviewFooter();
    window->setPreviewHeader();
    EXPECT_EQ(line->GetPreviewName().toStdString(), "Again");
}

TEST_F(CommandsTest, PastedLayoutGivesTheColumnsOfTheCopiedOne) {
    Open("");
    auto wide = Detail({100, 250, 100}, {"a", "b", "c"});
    auto narrow = Detail({60, 60}, {"x", "y"});
    model = new TreeModel(QString(), report, 0, window.get());
    window->view->setModel(model);
    // Shown so that the row editors are laid out and the splitter has a real width to share among
    // its columns.
    window->show();
    window->view->expandAll();
    // Looks the splitter up again on each call, because the editor belongs to the current row and
    // may be replaced. It is the first child of the editor's frame; nullptr means that the row has
    // no such editor.
    const auto splitterOf = [&] {
        auto* frame = qobject_cast<QFrame*>(window->view->indexWidget(window->view->currentIndex()));
        return frame ? qobject_cast<QSplitter*>(frame->children().first()) : nullptr;
    };
    // Paste before any Copy changes no size but marks the report changed.
    MakeCurrent("D:x");
    window->pasteLayout();
    ASSERT_NE(splitterOf(), nullptr);
    // The two columns of the line itself, as nothing has been copied yet.
    EXPECT_EQ(splitterOf()->count(), 2);
    EXPECT_TRUE(window->IsReportChanged());

    MakeCurrent("D:a");
    window->copyLayout();
    MakeCurrent("D:x");
    window->pasteLayout();
    QSplitter* splitter = splitterOf();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->count(), 3);
    // The splitter spreads the sizes over the editor's width in their
    // proportions; the write-back stores what it shows.
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 3);
    // The copied widths are 100, 250 and 100, so the middle column is 2.5 times the first. Sizes
    // are whole pixels: one pixel of rounding in sizes[0] already moves the product by 2.5, hence
    // the margin of 3.
    EXPECT_NEAR(sizes[1], 2.5 * sizes[0], 3);
    EXPECT_NEAR(sizes[2], sizes[0], 2);
    const QModelIndex index = window->view->currentIndex();
    // Does by hand what the view does when an editor is committed, so the line can be compared
    // without moving to another row.
    window->view->itemDelegate()->setModelData(window->view->indexWidget(index), model, index);
    ASSERT_EQ(narrow->GetColumnCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(narrow->GetColumnWidth(i), sizes[i]) << i;
    // A pasted layout brings widths, not texts: x and y stay, and the added third column is empty
    // instead of taking "c".
    EXPECT_EQ(Text(*narrow, 0), "x");
    EXPECT_EQ(Text(*narrow, 1), "y");
    EXPECT_EQ(Text(*narrow, 2), "");
}

TEST_F(CommandsTest, SaveAndSaveAsAskForANameAndClearTheChangeOnlyWhenWritten) {
    struct Case {
        const char* name;
        // Null stands for reportSave, which returns a result and so does not fit this pointer
        // type.
        void (QNRW::*command)();
        const char* answer; // a file name in the test folder, "" cancels, "/" a folder that is missing
        const char* caption;
        bool written;
    };
    const Case cases[] = {
        {"save of a new report", nullptr, "new.rpt", "Find Report File", true},
        {"save cancelled", nullptr, "", "Find Report File", false},
        {"save into a missing folder", nullptr, "/", "Find Report File", false},
        {"save as", &QNRW::reportSaveAs, "other.rpt", "Save Report As", true},
        {"save as cancelled", &QNRW::reportSaveAs, "", "Save Report As", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("D:1");
        report->SetTextForm(0); // the binary form needs no project strings
        // Marked by hand, so that a successful save has something to clear and a failed one
        // something to keep.
        window->setReportChanged();
        const std::string answer = c.answer;
        // For "/" the path leads into a folder that was never made, so the dialog is answered but
        // the write fails. This separates a failed save from a cancelled one, where the path is
        // empty.
        const std::filesystem::path target = answer == "/"    ? dir / "missing" / "r.rpt"
                                             : answer.empty() ? std::filesystem::path()
                                                              : dir / answer;
        fileAnswer = target.string();
        files.clear();
        if (c.command == &QNRW::reportSaveAs)
            window->reportSaveAs();
        else
            (void)window->reportSave();
        EXPECT_EQ(files.empty() ? "" : files.front(), c.caption);
        // An empty target counts as not written, without asking the file system.
        EXPECT_EQ(!target.empty() && std::filesystem::exists(target), c.written);
        EXPECT_EQ(window->IsReportChanged(), !c.written);
        if (c.written) {
            EXPECT_EQ(window->GetFileName().toStdString(), target.string());
        }
        window.reset();
    }
}

TEST_F(CommandsTest, OpenAsksForAFileAndACancelChangesNothing) {
    // Added before Open, so this line goes into the fixture's own report and from there into the
    // file. The width of 640 is saved with it and must come back below as the width of the view's
    // first column.
    Detail({100}, {"saved"});
    report->SetWidth(640);
    report->SetTextForm(0);
    ASSERT_TRUE(report->Save(XiString(dir.c_str()), XiString("saved.rpt")));
    Open("D:kept");
    QAbstractItemModel* before = window->view->model();
    fileAnswer = "";
    window->reportOpen();
    EXPECT_EQ(files, std::vector<std::string>{"Find Report File"});
    // A cancelled dialog gives an empty name, which ends in the same message as a file that cannot
    // be read.
    EXPECT_EQ(warnings, std::vector<std::string>{"Sorry, this is not a valid file."});
    // The same model object, so the tree was not rebuilt.
    EXPECT_EQ(window->view->model(), before);
    EXPECT_EQ(LineOrder(window->GetReport()->Lines()), "B D:kept E");

    fileAnswer = (dir / "saved.rpt").string();
    window->reportOpen();
    EXPECT_EQ(LineOrder(window->GetReport()->Lines()), "B D:saved E");
    EXPECT_EQ(window->view->columnWidth(0), 640);
    EXPECT_EQ(window->GetFileName().toStdString(), fileAnswer);
    EXPECT_FALSE(window->IsReportChanged());
}

TEST_F(CommandsTest, NewAndOpenSaveChangesFirstAndKeepThemWhenTheSaveFails) {
    struct Case {
        const char* name;
        void (QNRW::*command)();
        const char* answer; // the file dialogs' answer: a file in the test folder, "" cancels
        const char* lines;  // the window's report afterwards
        const char* dialogs;
    };
    const Case cases[] = {
        {"new, saved first", &QNRW::reportNew, "first.rpt", "B E", "Find Report File"},
        {"new, the save cancelled", &QNRW::reportNew, "", "B D:work E", "Find Report File"},
        {"open, the save cancelled", &QNRW::reportOpen, "", "B D:work E", "Find Report File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("D:work");
        report->SetTextForm(0);
        window->setReportChanged();
        files.clear();
        // Tests the first character, so that a cancel stays an empty string and does not become
        // the path of the test folder.
        fileAnswer = *c.answer ? (dir / c.answer).string() : "";
        (window.get()->*c.command)();
        std::string dialogs;
        for (const std::string& caption : files)
            dialogs += (dialogs.empty() ? "" : " ") + caption;
        // The save dialog and the open dialog have the same caption, so they are told apart by
        // count: an open that went on after the cancelled save would give "Find Report File Find
        // Report File".
        EXPECT_EQ(dialogs, c.dialogs) << "a cancelled save opens nothing";
        EXPECT_EQ(LineOrder(window->GetReport()->Lines()), c.lines);
        EXPECT_EQ(window->IsReportChanged(), !*c.answer) << "unsaved work stays marked";
        if (*c.answer) {
            // Read back into a separate report, to show that the old lines were written before the
            // command emptied the window's report.
            const auto saved = reporttest::NewReport();
            ASSERT_TRUE(saved->Load(XiString(dir.c_str()), XiString(c.answer)));
            EXPECT_EQ(LineOrder(saved->Lines()), "B D:work E");
        }
        window.reset();
    }
}

TEST_F(CommandsTest, OpenReadsIntoTheSameReportWithANewDelegate) {
    Detail({100}, {"saved"});
    report->SetTextForm(0);
    ASSERT_TRUE(report->Save(XiString(dir.c_str()), XiString("saved.rpt")));
    Open("D:kept");
    // A raw pointer to compare by identity: opening a file fills the report object the window
    // already has, so a handle taken earlier goes on showing the current lines.
    const XiRwReportImp* before = window->GetReport().Get();
    QAbstractItemDelegate* oldDelegate = window->view->itemDelegate();
    // A QPointer turns null when its object is deleted, so the old delegate can be checked without
    // touching it.
    const QPointer<QAbstractItemDelegate> watched(oldDelegate);
    fileAnswer = (dir / "saved.rpt").string();
    window->reportOpen();
    EXPECT_EQ(window->GetReport().Get(), before);
    EXPECT_EQ(LineOrder(before->Lines()), "B D:saved E");
    ASSERT_NE(window->GetDelegate(), nullptr);
    EXPECT_NE(window->view->itemDelegate(), oldDelegate);
    EXPECT_EQ(window->view->editTriggers(), QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                                QAbstractItemView::SelectedClicked);
    // Deletions queued by deleteLater wait for an event loop, and none runs in the test, so they
    // are delivered here by hand. The comparison with oldDelegate stands before this, while its
    // address cannot yet have been reused.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "the old delegate goes";
    // An edit through the new delegate offers a save at close.
    EXPECT_FALSE(window->IsReportChanged());
    // Emitted as an editor would do it, to show that the window is connected to the new delegate
    // and not just to the one it replaced.
    Q_EMIT window->GetDelegate()->setRptChanged();
    EXPECT_TRUE(window->IsReportChanged());

    // A cancelled open leaves no file name behind: Save then asks for one.
    (void)window->reportSave();
    // The save above has cleared the mark, so this open has no changes to save first and its own
    // dialog is the one that gets cancelled.
    fileAnswer = "";
    window->reportOpen();
    EXPECT_TRUE(window->GetFileName().isEmpty());
    EXPECT_EQ(LineOrder(window->GetReport()->Lines()), "B D:saved E");
}

TEST_F(CommandsTest, NewWindowIsIndependent) {
    Open("D:1");
    window->show();
    // Taken after the first window is shown, so that the loop below picks out just the window
    // newWindow adds.
    const QWidgetList before = QApplication::topLevelWidgets();
    window->newWindow();
    QNRW* opened = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* other = qobject_cast<QNRW*>(widget);
            other && other != window.get() && !before.contains(other))
            opened = other;
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    // The second window starts with an empty report, not with a copy of D:1.
    EXPECT_EQ(opened->GetReport()->Lines().GetLineCount(), 2);
    const QPointer<QNRW> watched(opened);
    // The test holds no ownership of this window: closing it must also delete it, once the
    // deferred delete is delivered.
    opened->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(window->isVisible());
}

// ---- The fields tree ----

// The shown entries: "text(tip)" with the children in brackets.
std::string FieldEntries(const QTreeWidgetItem& parent) {
    std::string out;
    for (int i = 0; i < parent.childCount(); ++i) {
        const QTreeWidgetItem& entry = *parent.child(i);
        // A hidden entry is left out together with its children. The brackets depend on the number
        // of children, shown or not, so an entry whose children are all hidden would read
        // "Name[]".
        if (entry.isHidden())
            continue;
        out += (out.empty() ? "" : " ") + entry.text(0).toStdString();
        if (!entry.toolTip(0).isEmpty())
            out += "(" + entry.toolTip(0).toStdString() + ")";
        if (entry.childCount() > 0)
            out += "[" + FieldEntries(entry) + "]";
    }
    return out;
}

class FieldsTreeTest : public CommandsTest {
protected:
    std::string TopLevel() const {
        std::string out;
        const QTreeWidgetItem& root = *window->rptFields->invisibleRootItem();
        for (int i = 0; i < root.childCount(); ++i)
            if (!root.child(i)->isHidden())
                out += (out.empty() ? "" : " ") + root.child(i)->text(0).toStdString();
        return out;
    }
    // Looks among the top-level entries only, as the match flags ask for no recursion, and ignores
    // case. The first match is taken.
    std::string EntryOf(const char* name) const {
        const QList<QTreeWidgetItem*> found = window->rptFields->findItems(name, Qt::MatchFixedString, 0);
        if (found.isEmpty())
            return "missing";
        // FieldEntries prints the children of a node, not the node itself, so a copy of the entry
        // is hung under a temporary parent. The holder owns the copy and deletes it, and the
        // window's tree is not touched.
        QTreeWidgetItem holder;
        holder.addChild(found.first()->clone());
        return FieldEntries(holder);
    }
    // Saves the report's lines and opens the file in the window.
    void OpenSaved() {
        report->SetTextForm(0);
        ASSERT_TRUE(report->Save(XiString(dir.c_str()), XiString("fields.rpt")));
        window = std::make_unique<QNRW>();
        fileAnswer = (dir / "fields.rpt").string();
        window->reportOpen();
        // Opening gives the view a model of its own, so model is taken from there. report still
        // points at the report that was saved, not at the window's.
        model = qobject_cast<TreeModel*>(window->view->model());
        ASSERT_NE(model, nullptr);
    }
};

TEST_F(FieldsTreeTest, NewReportListsFunctionsAndGlobalVariablesWithTheDockHidden) {
    // Added before the window exists, so that the variable is there when the tree is filled.
    ASSERT_TRUE(application->GetRootContext()->AddVariable(
        XiMake<XiResVariableImp>(XiString("gRate"), XiMake<XiValueTypeImp>(kXiTypeLongInt)), false));
    Open("");
    // Shown first, so that the last check proves that reportNew hides the dock.
    window->TableFields->show();
    window->reportNew();
    EXPECT_EQ(TopLevel(), "Functions Global Variables");
    EXPECT_EQ(EntryOf("Functions"), "Functions(Built-in)[Page() Date() Time() Filter( ) Min() Max() Total() "
                                    "Count() Last() Average()]");
    EXPECT_NE(EntryOf("Global Variables").find("gRate"), std::string::npos) << EntryOf("Global Variables");
    EXPECT_EQ(window->rptFields->topLevelItem(1)->toolTip(0), "Application");
    EXPECT_TRUE(window->TableFields->isHidden());
}

TEST_F(FieldsTreeTest, EachQueryListsItsTableFieldsAndTheCurrentLineFiltersThem) {
    // A field's global name, once accepted, stays taken for the rest of the
    // process: each run of the test in one process reads a name of its own.
    static int runs = 0;
    const std::string globalName = "SalesCustNo" + std::to_string(++runs);
    // Four fields, one rule each. CUSTNO is listed under its global name, Total under its own name
    // as it has no other, Code is hidden and left out, and Blob has a type without a text, so its
    // tip ends after the colon: "Raw: ".
    const std::string definition =
        "Name( Sales ) Version( \"1.0\" ) "
        "Table { Name( Orders ) Field { Name( CUSTNO ) GlobalName( " +
        globalName +
        " ) Heading( \"Customer\" ) DataType( LongInt ) } "
        "Field { Name( Total ) Heading( \"Sum\" ) DataType( Double ) } "
        "Field { Name( Code ) Hidden( True ) DataType( LongInt ) } "
        "Field { Name( Blob ) Heading( \"Raw\" ) DataType( Binary ) } Key { Part( CUSTNO ) } }";
    const XiDbDatabase sales = MakeDatabase(definition.c_str(), "sales");
    ASSERT_TRUE(sales.IsSet());
    XiDbTable customers;
    shop->FindTable(customers, XiString("Customers"));
    // From here on the table can be found as Customers and as Clients; queries of both names
    // follow below and list the same fields.
    customers->GlobalName().Set(XiString("Clients"));
    Query(kRwStyleStandard, "Customers", "Cust");
    Detail({100}, {"between"});
    Close();
    Query(kRwStyleStandard, "Sales.Orders", "Ord");
    Detail({100}, {"inside"});
    Close();
    Query(kRwStyleStandard, "Clients", "ByAlias"); // the table's alias
    Close();
    Query(kRwStyleStandard, "Nowhere.Orders", "Lost"); // a database nobody knows
    Close();
    Query(kRwStyleStandard, ".Orders", "Dotted"); // a table named ".Orders"
    Close();
    Append(XiMake<XiRwReportPageBreakImp>(GroupHandle()));
    OpenSaved();

    // Lost and Dotted are missing because their tables cannot be found; a query without a table
    // gets no entry.
    EXPECT_EQ(TopLevel(), "Functions Global Variables Cust Ord ByAlias");
    EXPECT_EQ(EntryOf("Cust"), "Cust(Customers)[CustNo(: Integer) Name(: String)]");
    EXPECT_EQ(EntryOf("Ord"),
              "Ord(Orders)[" + globalName + "(Customer: Integer) Total(Sum: Double) Blob(Raw: )]");
    EXPECT_EQ(EntryOf("ByAlias"), "ByAlias(Clients)[CustNo(: Integer) Name(: String)]");

    // A line sees the queries opened up to and including itself, even those already closed: from
    // D:inside, Cust is still listed though its block ended before Ord began, while ByAlias comes
    // later and is hidden. On a page break there is nothing to choose, and the dock is hidden.
    const struct {
        const char* current;
        const char* shown; // "" with the dock hidden
    } steps[] = {{"D:between", "Functions Global Variables Cust"},
                 {"Q:Ord", "Functions Global Variables Cust Ord"},
                 {"D:inside", "Functions Global Variables Cust Ord"},
                 {"P", ""}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.current);
        MakeCurrent(step.current);
        window->openTableFields();
        EXPECT_EQ(window->TableFields->isHidden(), std::string(step.shown).empty());
        if (*step.shown) {
            EXPECT_EQ(TopLevel(), step.shown);
        }
    }

    // Deleting a Query Open line takes its entry away.
    MakeCurrent("Q:Ord");
    window->deleteDetail();
    EXPECT_EQ(EntryOf("Ord"), "missing");
    // Takes the alias off again, so that it does not stay on the table after this test.
    customers->GlobalName().Set(XiString());
}

TEST_F(FieldsTreeTest, ChosenTableAddsItsQueryOnce) {
    Open("");
    window->reportNew();
    const struct {
        const char* table;
        const char* query;
        const char* topLevel;
    } steps[] = {{"Customers", "", "Functions Global Variables"},
                 {"Missing", "M", "Functions Global Variables"},
                 {"Customers", "Cust", "Functions Global Variables Cust"},
                 {"Orders", "CUST", "Functions Global Variables Cust"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.query);
        QString table = step.table, query = step.query;
        Q_EMIT window->GetDelegate()->addTable(table, query);
        EXPECT_EQ(TopLevel(), step.topLevel);
    }
    // The first table's fields stay.
    EXPECT_EQ(EntryOf("Cust"), "Cust(Customers)[CustNo(: Integer) Name(: String)]");
}

// ---- The context menu and the actions without a command ----

// The menu's entries by object name, "-" for a separator, a submenu's
// title with its entries in brackets; a check mark as "*".
std::string MenuEntries(const QMenu& menu) {
    std::string out;
    for (const QAction* action : menu.actions()) {
        std::string entry = action->isSeparator() ? "-" : action->objectName().toStdString();
        if (action->menu())
            entry = action->text().toStdString() + "[" + MenuEntries(*action->menu()) + "]";
        if (action->isChecked())
            entry += "*";
        out += (out.empty() ? "" : " ") + entry;
    }
    return out;
}

TEST_F(CommandsTest, ContextMenuFollowsTheLineAndTheMode) {
    // The pieces are joined as they are, so each one after the first begins with its own blank.
    // The groups match the menu's parts: queries is missing in layout mode, and so is morph.
    const std::string inserts = "actionInsertDetail actionInsertPageHeader actionInsertPageFooter";
    const std::string queries =
        " - actionInsertQueryOpen_std actionInsertQueryOpen_agg actionInsertQueryOpen_scr "
        "actionInsertQueryOpen_tpl actionInsertSectionOpen actionInsertQueryClose";
    const std::string rest = " - actionInsertPageBreak actionInsertClearHeaders - actionDeleteDetail -";
    const std::string morph = " Morph Query to...[actionMorphToStandard actionMorphToTemplate "
                              "actionMorphToScript actionMorphToAggregate]";
    const std::string detail =
        " actionSetPreviewHdr* actionSetPreviewFtr actionLineProperties actionCopyLayout actionPasteLayout";
    Query(kRwStyleStandard, "Customers", "A");
    Detail({100}, {"1"});
    Close();
    Append(XiMake<XiRwReportPageBreakImp>(GroupHandle()));
    report->SetTextForm(0);
    ASSERT_TRUE(report->Save(XiString(dir.c_str()), XiString("menu.rpt")));
    const struct {
        const char* name;
        bool layout;
        const char* current;
        std::string entries;
    } cases[] = {
        {"a query in normal mode", false, "Q:A", inserts + queries + rest + morph},
        {"a detail line", false, "D:1", inserts + queries + rest + detail},
        {"a page break", false, "P", inserts + queries + rest},
        {"a query in layout mode", true, "Q:A", inserts + rest},
        {"a detail line in layout mode", true, "D:1", inserts + rest + detail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two ways to open a file give the two modes: a path passed to the constructor opens
        // the window in layout mode, while reportOpen in an empty window leaves it in normal mode.
        window = std::make_unique<QNRW>(c.layout ? QString::fromStdString((dir / "menu.rpt").string())
                                                 : QString());
        if (!c.layout) {
            report = window->GetReport();
            fileAnswer = (dir / "menu.rpt").string();
            window->reportOpen();
        }
        model = qobject_cast<TreeModel*>(window->view->model());
        // The binary file keeps no header names: the check mark's name is given here.
        static_cast<XiRwReportDetailImp*>(window->GetReport()->Lines().LineAt(2))->SetPreviewName("Head");
        MakeCurrent(c.current);
        QMenu menu;
        // Fills a menu owned by the test without popping it up, so nothing waits for a click.
        window->fillContextMenu(menu);
        EXPECT_EQ(MenuEntries(menu), c.entries);
        window.reset();
    }
}

TEST_F(CommandsTest, ShortcutsAndActionsWithoutACommand) {
    Open("Q:A D:1 C");
    EXPECT_EQ(window->actionInsertDetail->shortcut(), QKeySequence("Ctrl+I, R"));
    EXPECT_EQ(window->actionDeleteDetail->shortcut(), QKeySequence("Ctrl+R, R"));
    EXPECT_EQ(window->actionCut->shortcutContext(), Qt::ApplicationShortcut);
    MakeCurrent("D:1");
    for (QAction* action :
         {window->actionUndo, window->actionRedo, window->actionSave_as_Text, window->actionSetLineFont,
          window->actionCut, window->actionCopy, window->actionPaste}) {
        SCOPED_TRACE(action->objectName().toStdString());
        action->trigger();
        // Checked after each action, so that the trace names the one that changed the tree or set
        // the mark.
        EXPECT_EQ(TreeShape(*model), "B Q:A[D:1 C] E");
        EXPECT_FALSE(window->IsReportChanged());
    }
}

} // namespace
} // namespace designertest
