// The designer's dialogs: the line and report settings dialogs as their
// routines load, write back and cancel them, the font question, the width
// from the page set-up, and the filter and column dialogs over their editors.

#include <QApplication>
#include <QTimer>

#include <functional>

#include "platform/window/test_answerer.h"
#include "report/designer/column_editor.h"
#include "report/designer/designer_window.h"
#include "report/designer/filter_editor.h"
#include "report/designer/line_editor.h"
#include "report/designer/report_settings.h"
#include "report/designer/text_editors.h"
#include "tests/report/designer/designer_fixture.h"

namespace designertest {
namespace {

// Once the next modal dialog of class T runs: act on it, then press OK or
// Cancel. A dialog of another class is cancelled and fails the test, so
// that nothing waits for a person.
template <class T> void OnNextDialog(std::function<void(T*)> act, bool accept) {
    // The routines under test block in the dialog's own event loop, so this zero timer has to be
    // queued before the routine is called. It then fires inside that loop, with the dialog already
    // up. The lambda copies act and accept because OnNextDialog has returned by that time.
    QTimer::singleShot(0, [act, accept] {
        QWidget* modal = QApplication::activeModalWidget();
        // The cast gives null both for a dialog of another class and when no modal widget is up.
        // In the second case there is nothing to reject and only the failure is recorded.
        auto* dialog = qobject_cast<T*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "no dialog of the expected class";
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        // An ASSERT inside act returns from act alone, so the dialog is still accepted or rejected
        // below and the blocked routine can return.
        act(dialog);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

// A family the fonts list, other than the given one.
QString OtherListedFamily(const QFontComboBox* combo, const QString& than) {
    // The first match in list order is taken, so passing an empty name simply gives the first
    // family that has a name.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) != than)
            return combo->itemText(i);
    // The result is a null string when the list has no other family; a caller that depends on a
    // real one has to check for that.
    return QString();
}

// Adds scripted answers for the questions that would otherwise need a person: each question is
// recorded, then answered from the two strings below. A test sets those strings before it triggers
// the question and reads the record afterwards.
class DialogTest : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        // The answerer keeps a pointer to this fixture and reads the answers when a question
        // arrives, so a test may change them between steps. TearDown has to remove it before the
        // fixture is destroyed.
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            asked.push_back(question);
            if (question.kind == plat::TestQuestionKind::kColor)
                return colorAnswer;
            // A question that is neither a colour nor a message gets an empty answer.
            return question.kind == plat::TestQuestionKind::kMessage ? messageAnswer : std::string();
        });
    }
    void TearDown() override {
        // Removed before the base class tears down, so that no question raised from then on
        // reaches this fixture.
        plat::SetTestAnswerer(nullptr);
        DesignerTest::TearDown();
    }
    int Asked(plat::TestQuestionKind kind) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& q : asked)
            n += q.kind == kind;
        return n;
    }
    // The record grows over the whole test. Tests that ask in several passes clear it between
    // them, so that each count covers one pass.
    std::vector<plat::TestQuestion> asked;
    // Six hex digits, red first: "FF0000" gives red. Left empty, it stands for a cancelled colour
    // dialog.
    std::string colorAnswer;
    // With "No" as the default, a test that doesn't set an answer never has a font or colour
    // pushed onto columns by accident.
    std::string messageAnswer = "No";
};

// ---------------------------------------------------------------------------
// The line dialog

TEST_F(DialogTest, LineDialogFormAndPatterns) {
    auto line = Detail({100});
    // This instance is never run; it serves to check the fixed layout and ranges. The pattern list
    // has to be checked on a second dialog, the one editLine opens.
    RWLineEditor dialog(line, nullptr);
    EXPECT_EQ(dialog.size(), QSize(378, 389));
    EXPECT_EQ(dialog.windowTitle(), "Line Editor");
    EXPECT_EQ(dialog.objectName(), "RWLineEditor");
    EXPECT_EQ(dialog.fontSize->minimum(), 6);
    EXPECT_EQ(dialog.fontSize->maximum(), 48);
    EXPECT_EQ(dialog.LineColorButton->geometry(), QRect(120, 20, 75, 23));
    EXPECT_TRUE(dialog.BackColorButton->isFlat());
    // The patterns are filled when the routine opens the dialog.
    OnNextDialog<RWLineEditor>(
        [](RWLineEditor* shown) {
            // In order, as the entries are compared by index. The last entry expects a default
            // brush, which is also what value<QBrush>() returns when an item holds no brush data.
            const struct {
                const char* text;
                QBrush brush;
            } patterns[] = {
                {"Solid", QBrush(Qt::lightGray, Qt::SolidPattern)},
                {"Dense5", QBrush(Qt::lightGray, Qt::Dense5Pattern)},
                {"Dense6", QBrush(Qt::lightGray, Qt::Dense6Pattern)},
                {"Dense7", QBrush(Qt::lightGray, Qt::Dense7Pattern)},
                {"Back Diagonal", QBrush(Qt::lightGray, Qt::BDiagPattern)},
                {"Front Diagonal", QBrush(Qt::lightGray, Qt::FDiagPattern)},
                {"Crosshatch", QBrush(Qt::lightGray, Qt::DiagCrossPattern)},
                {"Linear Gradient", QBrush()},
            };
            // A wrong count leaves the lambda here, before the loop could index past the end of
            // the expected array.
            ASSERT_EQ(shown->BackPatternCombo->count(), static_cast<int>(std::size(patterns)));
            for (int i = 0; i < shown->BackPatternCombo->count(); ++i) {
                SCOPED_TRACE(patterns[i].text);
                EXPECT_EQ(shown->BackPatternCombo->itemText(i), patterns[i].text);
                EXPECT_EQ(shown->BackPatternCombo->itemData(i, Qt::BackgroundRole).value<QBrush>(),
                          patterns[i].brush);
            }
        },
        false);
    EXPECT_FALSE(RWLineEditor::editLine(line, nullptr));
}

TEST_F(DialogTest, LineDialogLoadsAndAnUnchangedOkKeepsTheLine) {
    // A dialog built on an empty line handle, used only to read which families the font box lists.
    RWLineEditor probe(XiHandle<XiRwReportDetailImp>(), nullptr);
    // Must differ from Arial, the report's default family; otherwise the "listed family" case
    // could not tell the line's own font from the fallback.
    const QString listed = OtherListedFamily(probe.fontComboBox, "Arial");
    ASSERT_FALSE(listed.isEmpty());
    // The tests' fonts list Liberation Sans as Arial too.
    const QString arial = "Arial";
    // Matched exactly and with case, because the loaded dialog is later expected to select this
    // very entry.
    ASSERT_GE(probe.fontComboBox->findText(arial, Qt::MatchExactly | Qt::MatchCaseSensitive), 0);
    // Separates what the dialog shows from what OK writes. They differ for the unlisted family:
    // the box has no selection, yet the line keeps "No Such Family". Likewise a line without a
    // pattern shows none and stays at NoBrush.
    struct Case {
        const char* name;
        QString family;      // the line's font family
        QBrush background;   // the line's background
        QString shownFamily; // "" no selection
        const char* shownPattern;
        QString writtenFamily;
        Qt::BrushStyle writtenStyle;
    } cases[] = {
        // A line without a family shows the report's, which an unchanged OK writes.
        {"no family", "", QBrush(Qt::red, Qt::Dense6Pattern), arial, "Dense6", arial, Qt::Dense6Pattern},
        {"listed family", listed, QBrush(Qt::green, Qt::SolidPattern), listed, "Solid", listed,
         Qt::SolidPattern},
        {"unlisted family", "No Such Family", QBrush(Qt::blue, Qt::DiagCrossPattern), "", "Crosshatch",
         "No Such Family", Qt::DiagCrossPattern},
        {"no pattern", listed, QBrush(Qt::NoBrush), listed, "", listed, Qt::NoBrush},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = Detail({100});
        QFont font(QStringLiteral("x"), 14);
        font.setFamily(c.family);
        font.setBold(true);
        font.setUnderline(true);
        line->SetFont(font);
        line->SetBackground(c.background);
        line->SetTextColor(QColor(10, 20, 30));
        line->SetPreviewName("Cust");
        line->SetPreviewFooter(true);
        // The expand box is expected ticked because this equals the line's preview name set above.
        report->defaultExpandLevel = "Cust";
        OnNextDialog<RWLineEditor>(
            [&](RWLineEditor* d) {
                // The font box is editable and can hold text without a selected entry, so the
                // index decides: -1 counts as an empty family whatever the text says.
                EXPECT_EQ(d->fontComboBox->currentIndex() >= 0 ? d->fontComboBox->currentText() : QString(),
                          c.shownFamily);
                EXPECT_EQ(d->BackPatternCombo->currentText().toStdString(), c.shownPattern);
                EXPECT_TRUE(d->fontBold->isChecked());
                EXPECT_FALSE(d->fontItalics->isChecked());
                EXPECT_TRUE(d->fontUnderline->isChecked());
                EXPECT_EQ(d->fontSize->value(), 14);
                EXPECT_EQ(d->headerName->text(), "Cust");
                EXPECT_TRUE(d->isFooter->isChecked());
                EXPECT_TRUE(d->defExpand->isChecked());
                EXPECT_EQ(RWLineEditor::SwatchColor(d->LineColorButton), QColor(10, 20, 30));
                EXPECT_EQ(RWLineEditor::SwatchColor(d->BackColorButton), c.background.color());
                EXPECT_EQ(d->BackColorButton->backgroundRole(), QPalette::Button);
                // Unticking the expand box writes nothing back.
                d->defExpand->setChecked(false);
            },
            true);
        ASSERT_TRUE(RWLineEditor::editLine(line, nullptr));
        EXPECT_EQ(line->GetFont().family(), c.writtenFamily);
        EXPECT_EQ(line->GetFont().pointSize(), 14);
        EXPECT_TRUE(line->GetFont().bold());
        EXPECT_EQ(line->GetBackground().style(), c.writtenStyle);
        // The colour is compared only where there is a pattern to draw with it.
        if (c.writtenStyle != Qt::NoBrush) {
            EXPECT_EQ(line->GetBackground().color(), c.background.color());
        }
        EXPECT_EQ(line->GetTextColor(), QColor(10, 20, 30));
        EXPECT_EQ(line->GetPreviewName(), "Cust");
        EXPECT_TRUE(line->GetPreviewFooter());
        // Still "Cust" although the box was unticked before OK.
        EXPECT_EQ(report->defaultExpandLevel, "Cust");
    }
}

TEST_F(DialogTest, LineDialogWritesEveryChangeOnOkAndNothingOnCancel) {
    // The same edits run twice, so each expectation below pairs the edited value for OK with the
    // starting value for Cancel.
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        auto line = Detail({100});
        // A family outside the list can't equal the one picked in the dialog, so the family check
        // tells a write from no write.
        line->SetFont(QFont("No Such Family", 10));
        line->SetBackground(QBrush(Qt::white, Qt::SolidPattern));
        line->SetTextColor(Qt::black);
        QString picked;
        colorAnswer = "FF0000";
        OnNextDialog<RWLineEditor>(
            [&](RWLineEditor* d) {
                picked = OtherListedFamily(d->fontComboBox, "");
                d->fontComboBox->setCurrentIndex(d->fontComboBox->findText(picked));
                d->fontSize->setValue(20);
                d->fontBold->setChecked(true);
                d->fontItalics->setChecked(true);
                d->fontUnderline->setChecked(true);
                d->headerName->setText("Orders");
                d->isFooter->setChecked(true);
                // The click asks for a colour at once and gets red from the answerer. Both
                // swatches therefore change while the dialog is open, even in the pass that is
                // then cancelled.
                d->LineColorButton->click();
                d->BackColorButton->click();
                d->BackPatternCombo->setCurrentIndex(d->BackPatternCombo->findText("Back Diagonal"));
            },
            accept);
        EXPECT_EQ(RWLineEditor::editLine(line, nullptr), accept);
        // Two questions in both passes: Cancel discards the colours but doesn't prevent the
        // asking.
        EXPECT_EQ(Asked(plat::TestQuestionKind::kColor), 2);
        // Without this the second pass would count four colour questions instead of two.
        asked.clear();
        const QFont font = line->GetFont();
        EXPECT_EQ(font.family(), accept ? picked : QString("No Such Family"));
        EXPECT_EQ(font.pointSize(), accept ? 20 : 10);
        EXPECT_EQ(font.bold(), accept);
        EXPECT_EQ(font.italic(), accept);
        EXPECT_EQ(font.underline(), accept);
        EXPECT_EQ(line->GetPreviewName(), accept ? "Orders" : "");
        EXPECT_EQ(line->GetPreviewFooter(), accept);
        EXPECT_EQ(line->GetTextColor(), accept ? QColor(Qt::red) : QColor(Qt::black));
        EXPECT_EQ(line->GetBackground().color(), accept ? QColor(Qt::red) : QColor(Qt::white));
        EXPECT_EQ(line->GetBackground().style(), accept ? Qt::BDiagPattern : Qt::SolidPattern);
    }
}

TEST_F(DialogTest, CancelledColourDialogKeepsTheSwatch) {
    auto line = Detail({100});
    line->SetTextColor(QColor(1, 2, 3));
    RWLineEditor dialog(line, nullptr);
    // The dialog is not opened through editLine here, so the swatch is given its starting colour
    // by hand.
    RWLineEditor::SetSwatchColor(dialog.LineColorButton, QColor(1, 2, 3));
    // The steps build on each other. The first turns the swatch green; the empty answer and the
    // unreadable "bad" must then both leave it green, not return it to the line's 1, 2, 3.
    const struct {
        const char* answer;
        QColor swatch;
    } steps[] = {{"00FF00", QColor(0, 255, 0)}, {"", QColor(0, 255, 0)}, {"bad", QColor(0, 255, 0)}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.answer);
        colorAnswer = step.answer;
        dialog.setLineColor();
        EXPECT_EQ(RWLineEditor::SwatchColor(dialog.LineColorButton), step.swatch);
    }
    // The dialog starts from the swatch's colour.
    ASSERT_FALSE(asked.empty());
    // This is the third question. It offers the green chosen in the first step; had it started
    // from the line's colour, it would offer 010203.
    EXPECT_EQ(asked.back().items, std::vector<std::string>{"00FF00"});
}

TEST_F(DialogTest, LinePropertiesCommandOffersTheFontAndColourToTheColumns) {
    // An accepted dialog with a new size and colour leads to two messages, one for the font and
    // one for the colour, both given the same answer. A cancelled dialog asks neither, so its
    // "Yes" must have no effect.
    struct Case {
        const char* name;
        bool accept;
        std::string answer; // to both questions
        int questions;
        bool columnsTakeIt;
    } cases[] = {
        {"yes", true, "Yes", 2, true},
        {"no", true, "No", 2, false},
        {"cancelled", false, "Yes", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass has a new window with its own report. The fixture's report and model are
        // pointed at it, so that Detail and IndexOf work on the window's lines.
        auto window = std::make_unique<QNRW>();
        report = window->GetReport();
        auto line = Detail({100, 100}, {"a", "b"});
        line->SetFont(QFont("No Such Family", 10));
        // Known starting values for both columns, so that 20 points or red can only come from the
        // command.
        for (int i = 0; i < 2; ++i) {
            line->SetColumnFont(QFont("No Such Family", 10), i);
            line->SetColumnColor(Qt::black, i);
        }
        // The window is the model's parent, so the model is destroyed with it at the end of the
        // pass.
        model = new TreeModel(QString(), report, 0, window.get());
        window->view->setModel(model);
        window->show();
        window->view->expandAll();
        // The command is to act on the current line, so the line is made current before the
        // actions are updated and the command is called.
        window->view->setCurrentIndex(IndexOf(line.Get()));
        window->updateActions();
        // The point of the test depends on an open editor on the line, since that editor could
        // write old column values back over the command's.
        ASSERT_NE(window->view->indexWidget(window->view->currentIndex()), nullptr);
        colorAnswer = "FF0000";
        messageAnswer = c.answer;
        asked.clear();
        OnNextDialog<RWLineEditor>(
            [](RWLineEditor* d) {
                d->fontSize->setValue(20);
                d->LineColorButton->click();
                d->BackPatternCombo->setCurrentIndex(d->BackPatternCombo->findText("Dense6"));
            },
            c.accept);
        window->lineProperties();
        EXPECT_EQ(Asked(plat::TestQuestionKind::kMessage), c.questions);
        // (A cancelled dialog may still leave the report marked: the view
        // writes its editor back when the dialog takes the focus.)
        if (c.accept) {
            EXPECT_TRUE(window->IsReportChanged());
        }
        // An editor still open afterwards writes back what it shows, which
        // must be what the command left in the columns.
        const QModelIndex index = window->view->currentIndex();
        // The command may have left no editor open, in which case there is nothing to write back.
        if (QWidget* editor = window->view->indexWidget(index))
            window->view->itemDelegate()->setModelData(editor, model, index);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(line->GetColumnFont(i).pointSize(), c.columnsTakeIt ? 20 : 10) << i;
            EXPECT_EQ(line->GetColumnColor(i), c.columnsTakeIt ? QColor(Qt::red) : QColor(Qt::black)) << i;
        }
        // The pattern belongs to the line itself, so it is expected after OK whether the columns
        // took the font and colour or not.
        if (c.accept) {
            EXPECT_EQ(model->itemFromIndex(index)->data(Qt::BackgroundRole).value<QBrush>().style(),
                      Qt::Dense6Pattern);
        }
    }
}

TEST_F(DialogTest, ReportSettingsCommandMarksTheReportChanged) {
    QNRW window;
    // Cancelled without a change on purpose: the mark checked below comes from running the
    // command, not from the dialog's result.
    OnNextDialog<RWReportEditor>([](RWReportEditor*) {}, false);
    window.reportSettings();
    EXPECT_TRUE(window.IsReportChanged());
}

// ---------------------------------------------------------------------------
// The report settings dialog

TEST_F(DialogTest, ReportSettingsOfANewReport) {
    RWReportEditor form(report, nullptr);
    EXPECT_EQ(form.size(), QSize(400, 352));
    EXPECT_EQ(form.windowTitle(), "Report Settings");
    EXPECT_EQ(form.exportCPI->maximum(), 99);
    const QString arial = "Arial";
    OnNextDialog<RWReportEditor>(
        [&](RWReportEditor* d) {
            EXPECT_EQ(d->fontComboBox->currentIndex() >= 0 ? d->fontComboBox->currentText() : QString(),
                      arial);
            EXPECT_EQ(d->fontSize->value(), 10);
            EXPECT_EQ(d->exportCPI->value(), 10);
            // No line of the new report has a preview name, so only the two fixed entries are
            // listed.
            EXPECT_EQ(Entries(d->defExpandLevel), (std::vector<std::string>{"None", "All"}));
            EXPECT_EQ(d->defExpandLevel->currentText(), "All");
            EXPECT_TRUE(d->buttonPortrait->isChecked());
            EXPECT_FALSE(d->buttonLandscape->isChecked());
            EXPECT_DOUBLE_EQ(d->TopMargin->value(), 0.5);
            EXPECT_DOUBLE_EQ(d->BottomMargin->value(), 0.5);
            EXPECT_DOUBLE_EQ(d->LeftMargin->value(), 0.25);
            EXPECT_DOUBLE_EQ(d->RightMargin->value(), 0.25);
            EXPECT_TRUE(d->AllowEdit->isChecked());
        },
        true);
    ASSERT_TRUE(RWReportEditor::editReport(report, nullptr));
    // Nothing changed: no font question, the settings as they were, the
    // width from a Letter page.
    EXPECT_EQ(Asked(plat::TestQuestionKind::kMessage), 0);
    EXPECT_EQ(report->defaultFontFamily, "Arial");
    EXPECT_EQ(report->defaultFontSize, 10);
    EXPECT_EQ(report->orientation, 0);
    // A Letter page is 8.5 inches wide; less two margins of 0.25 that leaves 8 inches, and at 96
    // units an inch 768.
    EXPECT_EQ(report->GetWidth(), 768);
    EXPECT_EQ(report->defaultExpandLevel, "All");
}

TEST_F(DialogTest, ReportSettingsKeepAFamilyTheFontsDoNotList) {
    report->defaultFontFamily = "No Such Family";
    // -1 means nothing is selected. OK must then leave the family alone and not take an empty name
    // from the box.
    OnNextDialog<RWReportEditor>([](RWReportEditor* d) { EXPECT_EQ(d->fontComboBox->currentIndex(), -1); },
                                 true);
    ASSERT_TRUE(RWReportEditor::editReport(report, nullptr));
    EXPECT_EQ(report->defaultFontFamily, "No Such Family");
    // An unlisted family that is merely kept doesn't count as a font change.
    EXPECT_EQ(Asked(plat::TestQuestionKind::kMessage), 0);
}

TEST_F(DialogTest, ReportSettingsLoadAndWriteBack) {
    // The width matters as well as the orientation: 900 opens as landscape although the report
    // says portrait, and OK then writes orientation 1 and width (11 - 0.5) * 96 = 1008. With side
    // margins of 1.0 and 0.5 a landscape page gives (11 - 1.5) * 96 = 912. Cancel leaves the
    // stored 750, which no page width replaces.
    struct Case {
        const char* name;
        int32_t orientation;
        int16_t width;
        const char* expand; // the report's default expand name
        std::function<void(RWReportEditor*)> change;
        bool accept;
        int32_t writtenOrientation;
        int16_t writtenWidth;
        const char* writtenExpand;
        double writtenTop;
    } cases[] = {
        {"wide portrait shows landscape", 0, 900, "All", nullptr, true, 1, 1008, "All", 0.5},
        {"expand name no longer listed is kept", 0, 750, "Gone", nullptr, true, 0, 768, "Gone", 0.5},
        {"a header picked", 0, 750, "Gone",
         [](RWReportEditor* d) { d->defExpandLevel->setCurrentIndex(d->defExpandLevel->findText("Cust")); },
         true, 0, 768, "Cust", 0.5},
        {"margins and orientation", 0, 750, "All",
         [](RWReportEditor* d) {
             d->buttonLandscape->setChecked(true);
             d->LeftMargin->setValue(1.0);
             d->RightMargin->setValue(0.5);
             d->TopMargin->setValue(1.0);
         },
         true, 1, 912, "All", 1.0},
        {"cancel", 0, 750, "All",
         [](RWReportEditor* d) {
             d->buttonLandscape->setChecked(true);
             d->TopMargin->setValue(2.0);
             d->AllowEdit->setChecked(false);
             d->exportCPI->setValue(33);
             d->fontSize->setValue(30);
         },
         false, 0, 750, "All", 0.5},
    };
    // Three lines, two of them sharing a name and one unnamed. The list is expected to show the
    // shared name twice and nothing for the unnamed line.
    Detail({100}, {"a"})->SetPreviewName("Cust");
    Detail({100}, {"b"});
    Detail({100}, {"c"})->SetPreviewName("Cust");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one report and an accepted one writes to it, so the values they change
        // are put back before each pass.
        report->orientation = c.orientation;
        report->SetWidth(c.width);
        report->defaultExpandLevel = c.expand;
        report->SetTopMargin(0.5);
        report->SetLeftMargin(0.25);
        report->SetRightMargin(0.25);
        OnNextDialog<RWReportEditor>(
            [&](RWReportEditor* d) {
                // Every case starts with orientation 0, so landscape can come only from a width
                // above 800; of these widths only 900 is.
                EXPECT_EQ(d->buttonLandscape->isChecked(), c.width > 800);
                EXPECT_EQ(Entries(d->defExpandLevel),
                          (std::vector<std::string>{"None", "All", "Cust", "Cust"}));
                if (c.change)
                    c.change(d);
            },
            c.accept);
        EXPECT_EQ(RWReportEditor::editReport(report, nullptr), c.accept);
        // The last case changes the font size to 30 but cancels, and so must not ask about the
        // font either.
        EXPECT_EQ(Asked(plat::TestQuestionKind::kMessage), 0);
        EXPECT_EQ(report->orientation, c.writtenOrientation);
        EXPECT_EQ(report->GetWidth(), c.writtenWidth);
        EXPECT_EQ(report->defaultExpandLevel, c.writtenExpand);
        EXPECT_DOUBLE_EQ(report->GetTopMargin(), c.writtenTop);
        EXPECT_EQ(report->GetAllowPreviewEdit(), 1);
        EXPECT_EQ(report->exportCharsPerInch, 10);
        EXPECT_EQ(report->defaultFontSize, 10);
    }
}

TEST_F(DialogTest, ReportFontQuestionPushesTheFontOnYesOnly) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // A new report for each pass, so that a font pushed by "Yes" can't show up in the "No"
        // pass.
        report = reporttest::NewReport();
        auto first = Detail({100, 100});
        QFont bold("No Such Family", 9);
        bold.setBold(true);
        first->SetFont(bold);
        // Only the first column gets the bold font; the second keeps its default, to show that the
        // push reaches columns of either kind.
        first->SetColumnFont(bold, 0);
        auto second = Detail({100});
        // Read before the dialog runs, because it is the size expected to survive a "No".
        const int otherColumnSize = first->GetColumnFont(1).pointSize();
        messageAnswer = yes ? "Yes" : "No";
        // A size other than the report's 10 is what brings up the font question after OK.
        OnNextDialog<RWReportEditor>([](RWReportEditor* d) { d->fontSize->setValue(12); }, true);
        ASSERT_TRUE(RWReportEditor::editReport(report, nullptr));
        ASSERT_EQ(Asked(plat::TestQuestionKind::kMessage), 1);
        EXPECT_EQ(asked.back().title, "Would you like to set this font for all lines and columns?");
        EXPECT_EQ(asked.back().items, (std::vector<std::string>{"Yes", "No"}));
        asked.clear();
        // The report's own default takes the new size whatever the answer; the question decides
        // only about the existing lines and columns.
        EXPECT_EQ(report->defaultFontSize, 12);
        EXPECT_EQ(report->defaultFontFamily, "Arial");
        EXPECT_EQ(first->GetFont().pointSize(), yes ? 12 : 9);
        EXPECT_EQ(first->GetFont().family(), yes ? "Arial" : "No Such Family");
        // Bold must survive a "Yes": the push replaces family and size but keeps the style.
        EXPECT_TRUE(first->GetFont().bold());
        EXPECT_EQ(first->GetColumnFont(0).pointSize(), yes ? 12 : 9);
        EXPECT_EQ(first->GetColumnFont(1).pointSize(), yes ? 12 : otherColumnSize);
        EXPECT_TRUE(first->GetColumnFont(0).bold());
        EXPECT_EQ(second->GetColumnFont(0).pointSize() == 12, yes);
    }
}

TEST_F(DialogTest, ColumnsFitTheReportWidth) {
    // Each column takes 3 units of gap besides its width. Three columns of 300 need 909, so at 750
    // they shrink to (750 - 9) / 3 = 247 each. Two of 372 need 744 + 6 = 750 and just fit, while
    // two of 400 shrink to 372. A report width of 0 leaves the columns as they are.
    const struct {
        std::vector<uint16_t> widths;
        int16_t width;
        std::vector<uint16_t> fitted;
    } cases[] = {
        {{300, 300, 300}, 750, {247, 247, 247}},
        {{100, 200}, 750, {100, 200}}, // narrower than the report: unchanged
        {{372, 372}, 750, {372, 372}}, // exactly the width with the gaps
        {{400, 400}, 750, {372, 372}},
        {{400, 400}, 0, {400, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.widths[0]));
        report = reporttest::NewReport();
        auto line = Detail(c.widths);
        // The width has to be set first, as fitting measures the columns against it.
        report->SetWidth(c.width);
        report->FitColumnsToWidth();
        std::vector<uint16_t> got;
        for (int i = 0; i < line->GetColumnCount(); ++i)
            got.push_back(line->GetColumnWidth(i));
        EXPECT_EQ(got, c.fitted);
    }
    // Letter pages at 96 units an inch, less the side margins: 8.0 inches give 768, 10.5 in
    // landscape 1008, and 8.5 - 1.5 = 7.0 give 672.
    const struct {
        int32_t orientation;
        double left, right;
        int width;
    } pages[] = {{0, 0.25, 0.25, 768}, {1, 0.25, 0.25, 1008}, {0, 1.0, 0.5, 672}};
    // The second and fourth arguments are the left and right margins; the two fixed at 0.5 don't
    // enter the expected width.
    for (const auto& p : pages)
        EXPECT_EQ(RWReportEditor::PageWidth(p.orientation, p.left, 0.5, p.right, 0.5), p.width)
            << p.orientation;
}

// ---------------------------------------------------------------------------
// The filter and column dialogs

TEST_F(DialogTest, FilterDialogWritesPlainTextOnOkAndAnswersTrueEither) {
    // The markup case guards against the text being read as rich text on its way back: the tags
    // would then vanish from the plain text.
    struct Case {
        const char* name;
        bool accept;
        const char* typed;
        const char* after;
    } cases[] = {
        {"ok", true, "Amount > 10", "Amount > 10"},
        {"markup stays text", true, "<b>{x}</b>", "<b>{x}</b>"},
        {"cancel", false, "changed", "{Ord.Amount} > 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWFilterEdit editor(nullptr);
        editor.setPlainText("{Ord.Amount} > 5");
        OnNextDialog<RWFilterEditor>(
            [&](RWFilterEditor* d) {
                EXPECT_EQ(d->windowTitle(), "Column Editor");
                EXPECT_EQ(d->label_3->text(), "Filter / Script:");
                EXPECT_EQ(d->size(), QSize(455, 316));
                // The dialog is opened as a child of the editor it edits.
                EXPECT_EQ(d->parentWidget(), &editor);
                EXPECT_EQ(d->filterText->toPlainText(), "{Ord.Amount} > 5");
                d->filterText->setPlainText(c.typed);
            },
            c.accept);
        // True is expected after Cancel too, so a caller can't tell from the result whether the
        // text changed; only the editor's text shows it.
        EXPECT_TRUE(RWFilterEditor::editFilter(&editor));
        EXPECT_EQ(editor.toPlainText(), c.after);
    }
}

TEST_F(DialogTest, ColumnDialogLoadsAndWritesTextFontAndAlignment) {
    RWDtlEdit probe(nullptr);
    RWColumnEditor form(&probe, nullptr);
    EXPECT_EQ(form.windowTitle(), "Column Editor");
    EXPECT_EQ(Entries(form.colAlign), (std::vector<std::string>{"Left", "Right", "Center", "Wrap"}));
    // An empty name excludes nothing but nameless entries, so this is the first family listed.
    const QString listed = OtherListedFamily(form.fontComboBox, "");
    // Sizes outside the box's range are clamped on loading, and an unchanged OK writes the clamped
    // size: 5 becomes 6 and 72 becomes 48. Justified text appears as "Wrap". An unlisted family or
    // alignment leaves its box without a selection, and OK then keeps the editor's own value.
    struct Case {
        const char* name;
        QString family;
        int points;
        Qt::Alignment alignment;
        QString shownFamily;
        int shownSize;
        const char* shownAlign;
        std::function<void(RWColumnEditor*)> change;
        bool accept;
        QString writtenFamily;
        int writtenSize;
        Qt::Alignment writtenAlignment;
        const char* writtenText;
    } cases[] = {
        {"small font", listed, 5, Qt::AlignLeft, listed, 6, "Left", nullptr, true, listed, 6, Qt::AlignLeft,
         "{a}"},
        {"large font", listed, 72, Qt::AlignRight, listed, 48, "Right", nullptr, true, listed, 48,
         Qt::AlignRight, "{a}"},
        {"wrapped, then centred", listed, 10, Qt::AlignJustify, listed, 10, "Wrap",
         [](RWColumnEditor* d) {
             // Entry 2 is "Center", by the list order checked at the top of the test.
             d->colAlign->setCurrentIndex(2);
             d->columnText->setPlainText("<i>{b}</i>");
         },
         true, listed, 10, Qt::AlignCenter, "<i>{b}</i>"},
        {"unlisted family kept", "No Such Family", 10, Qt::AlignCenter, "", 10, "Center", nullptr, true,
         "No Such Family", 10, Qt::AlignCenter, "{a}"},
        {"other alignment kept", listed, 10, Qt::AlignAbsolute, listed, 10, "", nullptr, true, listed, 10,
         Qt::AlignAbsolute, "{a}"},
        {"cancel", listed, 10, Qt::AlignRight, listed, 10, "Right",
         [](RWColumnEditor* d) {
             d->colAlign->setCurrentIndex(3);
             d->fontSize->setValue(30);
             d->fontBold->setChecked(true);
             d->columnText->setPlainText("changed");
         },
         false, listed, 10, Qt::AlignRight, "{a}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RWDtlEdit editor(nullptr);
        editor.setPlainText("{a}");
        // Selected so that the font and colour set below apply to the text already there and not
        // only to what is typed next.
        editor.selectAll();
        QFont font(QStringLiteral("x"), c.points);
        font.setFamily(c.family);
        editor.setCurrentFont(font);
        editor.setTextColor(QColor(0, 0, 200));
        editor.setAlignment(c.alignment);
        // Drops the selection and leaves the cursor after the text, where the editor's current
        // font, colour and alignment are read later.
        editor.moveCursor(QTextCursor::End);
        OnNextDialog<RWColumnEditor>(
            [&](RWColumnEditor* d) {
                EXPECT_EQ(d->parentWidget(), &editor);
                EXPECT_EQ(d->fontComboBox->currentIndex() >= 0 ? d->fontComboBox->currentText() : QString(),
                          c.shownFamily);
                EXPECT_EQ(d->fontSize->value(), c.shownSize);
                EXPECT_EQ(d->colAlign->currentText().toStdString(), c.shownAlign);
                EXPECT_EQ(d->columnText->toPlainText(), "{a}");
                if (c.change)
                    c.change(d);
            },
            c.accept);
        EXPECT_EQ(RWColumnEditor::editColumn(&editor), c.accept);
        EXPECT_EQ(editor.toPlainText(), c.writtenText);
        EXPECT_EQ(editor.currentFont().family(), c.writtenFamily);
        // Cancel must leave the size the editor started with, not the one its dialog showed or was
        // changed to.
        EXPECT_EQ(editor.currentFont().pointSize(), c.accept ? c.writtenSize : c.points);
        // Bold is ticked only in the cancelled case, so it must not appear in any of them.
        EXPECT_FALSE(editor.currentFont().bold());
        EXPECT_EQ(editor.alignment(), c.writtenAlignment);
        // The column keeps its colour through the rewrite.
        EXPECT_EQ(editor.textColor(), QColor(0, 0, 200));
    }
}

} // namespace
} // namespace designertest
