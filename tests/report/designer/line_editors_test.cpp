// The in-place editors of Query Open, Section Open and detail lines: the
// widgets each style makes, filling them from the line, committing them back,
// the table and template lists and the slots that follow the combos.

#include <QCheckBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTextEdit>

#include "report/designer/text_editors.h"
#include "tests/report/designer/designer_fixture.h"

namespace designertest {
namespace {

using EditorTest = DesignerTest;

// The tests build report lines through the fixture, show them in the tree, open a line's editor,
// change its widgets and commit, then read the line's properties back. Widgets are found by their
// position among the frame's children, so the order that this first test pins is what the others
// build on. ShowTree has to follow the making of the lines and come before OpenEditor. Commit is
// expected to give 1 each time, whether or not it wrote anything, so the properties have to be
// checked apart from it. Detail lines go one level deeper, through a single QSplitter holding one
// editor per column.
TEST_F(EditorTest, EachStyleMakesItsWidgetsInOrderAndAnUnknownStyleAnEmptyFrame) {
    struct Case {
        int16_t style;
        std::vector<const char*> classes;
    } cases[] = {
        {kRwStyleStandard, {"QLineEdit", "QComboBox", "QComboBox", "QCheckBox", "RWFilterEdit", "QLineEdit"}},
        {kRwStyleAggregate,
         {"QLineEdit", "QComboBox", "QCheckBox", "RWFilterEdit", "RWFilterEdit", "RWFilterEdit",
          "RWFilterEdit"}},
        {kRwStyleScript, {"QLineEdit", "QComboBox", "QCheckBox", "RWFilterEdit"}},
        {kRwStyleTemplate,
         {"QLineEdit", "QComboBox", "QLineEdit", "QLineEdit", "QCheckBox", "RWFilterEdit", "QLineEdit"}},
        {4, {}},
    };
    // The lines are made before the one ShowTree call and kept in the order of the cases, so
    // lines[i] belongs to cases[i].
    std::vector<XiHandle<XiRwReportQueryOpenImp>> lines;
    for (const Case& c : cases)
        lines.push_back(Query(c.style, "Orders", "Ord"));
    auto section = Section();
    ShowTree();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("style " + std::to_string(cases[i].style));
        QFrame* frame = OpenEditor(lines[i].Get());
        ASSERT_NE(frame, nullptr);
        // Counts all child objects, not just widgets, so a layout or helper object parented to the
        // frame would fail here and shift the positions the other tests use. It is an ASSERT
        // because the loop below indexes by the expected count.
        ASSERT_EQ(frame->children().size(), static_cast<int>(cases[i].classes.size()));
        for (size_t k = 0; k < cases[i].classes.size(); ++k) {
            // The meta-object names the object's own class, so an RWFilterEdit is told apart from
            // a plain QTextEdit, which a cast to the base class would not do.
            EXPECT_STREQ(frame->children().at(k)->metaObject()->className(), cases[i].classes[k])
                << "child " << k;
            EXPECT_FALSE(qobject_cast<QWidget*>(frame->children().at(k))->whatsThis().isEmpty())
                << "child " << k;
        }
    }
    QFrame* frame = OpenEditor(section.Get());
    ASSERT_EQ(frame->children().size(), 3);
    EXPECT_NE(Child<QCheckBox>(frame, 0), nullptr);
    EXPECT_NE(Child<QLineEdit>(frame, 1), nullptr);
    EXPECT_NE(Child<RWFilterEdit>(frame, 2), nullptr);
    // Only the Template's query name is computed, not typed.
    EXPECT_FALSE(Child<QLineEdit>(OpenEditor(lines[3].Get()), 0)->isEnabled());
    // The table may be typed as well as chosen, while the index has to come from the list. That is
    // why an index missing from the list needs the separate care tested further down.
    EXPECT_TRUE(Child<QComboBox>(OpenEditor(lines[0].Get()), 1)->isEditable());
    EXPECT_FALSE(Child<QComboBox>(OpenEditor(lines[0].Get()), 2)->isEditable());
}

TEST_F(EditorTest, TableListShowsVisibleTablesAscendingWithNoneChosen) {
    auto line = Query(kRwStyleScript);
    ShowTree();
    auto* table = Child<QComboBox>(OpenEditor(line.Get()), 1);
    // No Secret (hidden), no Ghost.Phantom (hidden database), no
    // DropDownTable; Old's table under its database's name.
    EXPECT_EQ(Entries(table), (std::vector<std::string>{"Customers", "Old.Orders", "Orders"}));
    // A line without a table must open with nothing chosen. If the combo fell on its first entry,
    // a commit could store Customers in a line nobody edited.
    EXPECT_EQ(table->currentIndex(), -1);
    // The template list is the project's views.
    auto templated = Query(kRwStyleTemplate);
    // The templated line was added after the first ShowTree, so the tree has to be set up again
    // before its editor can be opened.
    ShowTree();
    EXPECT_EQ(Entries(Child<QComboBox>(OpenEditor(templated.Get()), 1)),
              (std::vector<std::string>{"Cust", "Orders"}));
}

TEST_F(EditorTest, StandardEditorShowsTheLineAndCommitsWhatWasEdited) {
    auto line = Query(kRwStyleStandard, "Orders", "Ord");
    line->SetText(kRwQueryIndexName, XiString("ByNumber"));
    line->SetText(kRwQueryFilterString, XiString("Ord.Amount > 5"));
    line->SetText(kRwQueryRequiredChildren, XiString("Items"));
    line->SetFlag(kRwQueryForceOutputFlag, true);
    ShowTree();
    QFrame* frame = OpenEditor(line.Get());
    EXPECT_EQ(Child<QLineEdit>(frame, 0)->text(), "Ord");
    EXPECT_EQ(Child<QComboBox>(frame, 1)->currentText(), "Orders");
    // Choosing the table filled the index list, in which the stored index
    // was then chosen.
    EXPECT_EQ(Entries(Child<QComboBox>(frame, 2)),
              (std::vector<std::string>{"Primary", "ByCust", "ByNumber", "ByAmount"}));
    EXPECT_EQ(Child<QComboBox>(frame, 2)->currentText(), "ByNumber");
    EXPECT_TRUE(Child<QCheckBox>(frame, 3)->isChecked());
    EXPECT_EQ(Child<QTextEdit>(frame, 4)->toPlainText(), "Ord.Amount > 5");
    EXPECT_EQ(Child<QLineEdit>(frame, 5)->text(), "Items");

    // Name, index, flag and filter are edited, while the table and the required children are left
    // alone, so the checks after the commit cover both changed fields and ones that must keep
    // their value.
    Child<QLineEdit>(frame, 0)->setText("Sales");
    // Entry 3 of the index list is ByAmount, counting from Primary at 0.
    Child<QComboBox>(frame, 2)->setCurrentIndex(3);
    Child<QCheckBox>(frame, 3)->setChecked(false);
    Child<QTextEdit>(frame, 4)->setPlainText("Sales.Amount < 9");
    EXPECT_EQ(Commit(frame, line.Get()), 1);
    EXPECT_EQ(Text(*line, kRwQueryQueryName), "Sales");
    EXPECT_EQ(Text(*line, kRwQueryTableName), "Orders");
    EXPECT_EQ(Text(*line, kRwQueryIndexName), "ByAmount");
    EXPECT_FALSE(line->GetFlag(kRwQueryForceOutputFlag));
    EXPECT_EQ(Text(*line, kRwQueryFilterString), "Sales.Amount < 9");
    EXPECT_EQ(Text(*line, kRwQueryRequiredChildren), "Items");
    // The test never sets the style string itself; the commit writes it from the line's style.
    EXPECT_EQ(Text(*line, kRwQueryStyleString), "Standard");
    // The same frame is committed a second time, so an editor must stay usable after a commit. The
    // flag is then read as a property value, where a checked box has to give the number 1.
    Child<QCheckBox>(frame, 3)->setChecked(true);
    EXPECT_EQ(Commit(frame, line.Get()), 1);
    XiValue flag;
    line->GetProperty(flag, kRwQueryForceOutputFlag);
    EXPECT_EQ(flag.AsLongInt(), 1);
}

TEST_F(EditorTest, NamesMissingFromTheListsSurviveOpeningAndCommitting) {
    auto standard = Query(kRwStyleStandard, "Nowhere", "N");
    standard->SetText(kRwQueryIndexName, XiString("Gone"));
    // The stored name is already what the parts compose to: x, Vanished and y give xVanishedy. The
    // commit can therefore recompute it and must still arrive at the same text.
    auto templated = Query(kRwStyleTemplate, "", "xVanishedy");
    templated->SetText(kRwQueryTemplateName, XiString("Vanished"));
    templated->SetText(kRwQueryPrefix, XiString("x"));
    templated->SetText(kRwQuerySuffix, XiString("y"));
    ShowTree();
    QFrame* frame = OpenEditor(standard.Get());
    // An index of -1 means the combo knows no entry for the stored name. A commit that took the
    // combo's empty text at this point would wipe the table and the index from the line.
    EXPECT_EQ(Child<QComboBox>(frame, 1)->currentIndex(), -1);
    EXPECT_EQ(Child<QComboBox>(frame, 2)->currentIndex(), -1);
    EXPECT_EQ(Commit(frame, standard.Get()), 1);
    EXPECT_EQ(Text(*standard, kRwQueryTableName), "Nowhere");
    EXPECT_EQ(Text(*standard, kRwQueryIndexName), "Gone");
    frame = OpenEditor(templated.Get());
    EXPECT_EQ(Child<QComboBox>(frame, 1)->currentIndex(), -1);
    EXPECT_EQ(Commit(frame, templated.Get()), 1);
    EXPECT_EQ(Text(*templated, kRwQueryTemplateName), "Vanished");
    // The template combo has no choice here, so the name can only come out right if the stored
    // template name goes into it in place of an empty one.
    EXPECT_EQ(Text(*templated, kRwQueryQueryName), "xVanishedy");
}

TEST_F(EditorTest, TemplateQueryNameIsPrefixTemplateAndSuffix) {
    auto line = Query(kRwStyleTemplate, "", "old");
    line->SetText(kRwQueryTemplateName, XiString("Cust"));
    ShowTree();
    QFrame* frame = OpenEditor(line.Get());
    auto* name = Child<QLineEdit>(frame, 0);
    auto* prefix = Child<QLineEdit>(frame, 2);
    auto* suffix = Child<QLineEdit>(frame, 3);
    EXPECT_EQ(name->text(), "old"); // shown as stored until something changes
    // Setting the text from code does not emit editingFinished, which Qt sends when the user
    // leaves the field or presses Return. The test emits it by hand, and the name follows: rpt_
    // and Cust with an empty suffix give rpt_Cust.
    prefix->setText("rpt_");
    Q_EMIT prefix->editingFinished();
    EXPECT_EQ(name->text(), "rpt_Cust");
    suffix->setText("_a");
    Q_EMIT suffix->editingFinished();
    EXPECT_EQ(name->text(), "rpt_Cust_a");
    auto* templates = Child<QComboBox>(frame, 1);
    // Unlike the line edits, the combo needs no emit by hand, because changing its index sends its
    // own signal. The name becomes rpt_, Orders and _a joined together.
    templates->setCurrentIndex(templates->findText("Orders"));
    EXPECT_EQ(name->text(), "rpt_Orders_a");
    EXPECT_EQ(Commit(frame, line.Get()), 1);
    EXPECT_EQ(Text(*line, kRwQueryQueryName), "rpt_Orders_a");
    EXPECT_EQ(Text(*line, kRwQueryTemplateName), "Orders");
    EXPECT_EQ(Text(*line, kRwQueryPrefix), "rpt_");
    EXPECT_EQ(Text(*line, kRwQuerySuffix), "_a");
    EXPECT_EQ(Text(*line, kRwQueryStyleString), "Template");
    // Committed untouched, the name is composed all the same.
    line->SetText(kRwQueryQueryName, XiString("stale"));
    // This is a new editor, opened on the line with the stale name and given no edit, so nothing
    // in it has triggered the composing before the commit does.
    EXPECT_EQ(Commit(OpenEditor(line.Get()), line.Get()), 1);
    EXPECT_EQ(Text(*line, kRwQueryQueryName), "rpt_Orders_a");
}

TEST_F(EditorTest, AggregateScriptAndSectionEditorsRoundTripTheirTexts) {
    auto aggregate = Query(kRwStyleAggregate, "Orders", "Tot");
    aggregate->SetText(kRwQueryGroupBy, XiString("CustNo"));
    aggregate->SetText(kRwQuerySortBy, XiString("CustNo"));
    aggregate->SetText(kRwQueryAggregates, XiString("{sum(Amount) total}"));
    auto script = Query(kRwStyleScript, "Orders", "Scr");
    // Looks like markup: must not be taken for rich text.
    script->SetText(kRwQueryViewString, XiString("<b>View</b> { Name( V ) }"));
    auto section = Section();
    section->SetProperty(kRwSectionFilter, XiValue("Tot.total > 1"));
    section->SetProperty(kRwSectionRequiredChildren, XiValue("Scr"));
    section->SetProperty(kRwSectionNested, XiValue(false));
    ShowTree();
    QFrame* frame = OpenEditor(aggregate.Get());
    EXPECT_EQ(Child<QTextEdit>(frame, 6)->toPlainText(), "{sum(Amount) total}");
    // Group-by and sort-by were both stored as CustNo. Only child 5 is edited, so afterwards
    // sort-by must read total and group-by must still read CustNo, which shows that the two
    // neighbours are not mixed up.
    Child<QTextEdit>(frame, 5)->setPlainText("total");
    EXPECT_EQ(Commit(frame, aggregate.Get()), 1);
    EXPECT_EQ(Text(*aggregate, kRwQueryGroupBy), "CustNo");
    EXPECT_EQ(Text(*aggregate, kRwQuerySortBy), "total");
    EXPECT_EQ(Text(*aggregate, kRwQueryAggregates), "{sum(Amount) total}");
    EXPECT_EQ(Text(*aggregate, kRwQueryStyleString), "Aggregate");

    // Opened and committed without an edit. Had the text been taken as rich text, the editor would
    // have read the b tags as formatting and its plain text would have come back without them.
    EXPECT_EQ(Commit(OpenEditor(script.Get()), script.Get()), 1);
    EXPECT_EQ(Text(*script, kRwQueryViewString), "<b>View</b> { Name( V ) }");
    EXPECT_EQ(Text(*script, kRwQueryStyleString), "Script");

    frame = OpenEditor(section.Get());
    EXPECT_FALSE(Child<QCheckBox>(frame, 0)->isChecked());
    EXPECT_EQ(Child<QLineEdit>(frame, 1)->text(), "Scr");
    EXPECT_EQ(Child<QTextEdit>(frame, 2)->toPlainText(), "Tot.total > 1");
    // Only the check box changes; the filter goes through the commit untouched and is checked
    // afterwards to have kept its text.
    Child<QCheckBox>(frame, 0)->setChecked(true);
    EXPECT_EQ(Commit(frame, section.Get()), 1);
    EXPECT_TRUE(section->IsNested());
    EXPECT_EQ(std::string(section->GetFilter().c_str()), "Tot.total > 1");
}

// Each text field of each editor shows its own property and writes its own
// property back: the stored texts and the typed ones all differ, so a field
// that met another's property would show or store the wrong one.
TEST_F(EditorTest, EachTextFieldShowsAndCommitsItsOwnProperty) {
    struct Field {
        int child;
        int32_t id;
    };
    // Each entry pairs a child position with the property it stands for. The line is held as the
    // base type so that query and section lines share one loop, with SetProperty writing to both
    // kinds.
    struct Case {
        const char* name;
        XiHandle<XiRwReportLineImp> line;
        std::vector<Field> fields;
    } cases[] = {
        {"standard",
         Query(kRwStyleStandard, "Orders", "Ord"),
         {{4, kRwQueryFilterString}, {5, kRwQueryRequiredChildren}}},
        {"aggregate",
         Query(kRwStyleAggregate, "Orders", "Tot"),
         {{3, kRwQueryFilterString}, {4, kRwQueryGroupBy}, {5, kRwQuerySortBy}, {6, kRwQueryAggregates}}},
        {"script", Query(kRwStyleScript, "Orders", "Scr"), {{3, kRwQueryViewString}}},
        {"template",
         Query(kRwStyleTemplate, "", "pCusts"),
         {{2, kRwQueryPrefix},
          {3, kRwQuerySuffix},
          {5, kRwQueryFilterString},
          {6, kRwQueryRequiredChildren}}},
        {"section", Section(), {{1, kRwSectionRequiredChildren}, {2, kRwSectionFilter}}},
    };
    // Both texts carry the property's id, so a mismatch in a failure message names the property
    // that turned up in the wrong field.
    const auto stored = [](int32_t id) { return "stored " + std::to_string(id); };
    const auto typed = [](int32_t id) { return "typed " + std::to_string(id); };
    for (const Case& c : cases)
        for (const Field& f : c.fields)
            c.line->SetProperty(f.id, XiValue(stored(f.id).c_str()));
    ShowTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFrame* frame = OpenEditor(c.line.Get());
        ASSERT_NE(frame, nullptr);
        for (const Field& f : c.fields) {
            SCOPED_TRACE("child " + std::to_string(f.child));
            // value() gives null for a position past the end, where at() would assert. Both casts
            // then fail and the case ends in the failure branch instead of a crash.
            QObject* child = frame->children().value(f.child);
            if (auto* edit = qobject_cast<QLineEdit*>(child)) {
                EXPECT_EQ(edit->text().toStdString(), stored(f.id));
                edit->setText(QString::fromStdString(typed(f.id)));
            } else if (auto* editor = qobject_cast<QTextEdit*>(child)) {
                EXPECT_EQ(editor->toPlainText().toStdString(), stored(f.id));
                editor->setPlainText(QString::fromStdString(typed(f.id)));
            } else {
                ADD_FAILURE() << "no text field";
            }
        }
        // Committed once, after all fields of the case have been typed in, so that two fields
        // writing each other's property cannot cancel out unseen.
        EXPECT_EQ(Commit(frame, c.line.Get()), 1);
        for (const Field& f : c.fields)
            EXPECT_EQ(Text(*c.line, f.id), typed(f.id)) << "property " << f.id;
    }
}

TEST_F(EditorTest, CommitsThatWriteNothingStillMarkTheReportChangedOnce) {
    auto unknown = Query(4, "Orders", "Odd");
    auto morphed = Query(kRwStyleStandard, "Orders", "Ord");
    morphed->SetText(kRwQueryFilterString, XiString("keep"));
    ShowTree();
    QFrame* frame = OpenEditor(unknown.Get());
    EXPECT_TRUE(frame->children().isEmpty());
    // Style 4 has no editor widgets, so there is nothing to write: the name stays Odd and the
    // style string stays empty, where the known styles would have set it.
    EXPECT_EQ(Commit(frame, unknown.Get()), 1);
    EXPECT_EQ(Text(*unknown, kRwQueryQueryName), "Odd");
    EXPECT_EQ(Text(*unknown, kRwQueryStyleString), "");
    // The line became an Aggregate query while its Standard editor was open:
    // the Standard fields must not land in the Aggregate's properties.
    frame = OpenEditor(morphed.Get());
    Child<QTextEdit>(frame, 4)->setPlainText("changed");
    // From here the open frame holds the six Standard widgets while the line is an Aggregate,
    // whose children 3 to 6 are all filter edits. Reading the frame by Aggregate positions would
    // take the wrong widgets, so the commit has to notice the mismatch and leave the stored texts
    // as they were.
    morphed->SetStyle(kRwStyleAggregate);
    EXPECT_EQ(Commit(frame, morphed.Get()), 1);
    EXPECT_EQ(Text(*morphed, kRwQueryFilterString), "keep");
    EXPECT_EQ(Text(*morphed, kRwQueryStyleString), "");
    // A frame that is not the delegate's is left alone.
    QWidget plain;
    EXPECT_EQ(Commit(&plain, morphed.Get()), 1);
}

TEST_F(EditorTest, ChoosingATableFollowsWithTheIndexListAndTheQueryName) {
    auto fresh = Query(kRwStyleStandard);
    ShowTree();
    std::vector<std::pair<std::string, std::string>> added;
    // The lambda writes to a vector local to this test, while the delegate belongs to the fixture
    // and outlives it. The connection is therefore cut at the end, before a later signal could
    // reach a vector that is gone.
    const auto connection =
        QObject::connect(&delegate, &RWDelegate::addTable, [&](QString& table, QString& name) {
            added.emplace_back(table.toStdString(), name.toStdString());
        });
    ASSERT_TRUE(static_cast<bool>(connection));
    QFrame* frame = OpenEditor(fresh.Get());
    auto* name = Child<QLineEdit>(frame, 0);
    auto* table = Child<QComboBox>(frame, 1);
    auto* indexes = Child<QComboBox>(frame, 2);
    // Opening the editor may itself have sent the signal, and the counts below are to cover the
    // four choices made here and nothing else.
    added.clear();
    // The first entry of a line without a table: told, nothing else.
    table->setCurrentIndex(0);
    EXPECT_EQ(added, (std::vector<std::pair<std::string, std::string>>{{"Customers", ""}}));
    EXPECT_EQ(indexes->count(), 0);
    EXPECT_EQ(name->text(), "");
    // Another database's table is found in that database.
    table->setCurrentIndex(1);
    // Old.Orders and Orders are both called Orders in their own databases but have different
    // indexes, so a search by bare table name in the main database would fill in the wrong list.
    EXPECT_EQ(Entries(indexes), (std::vector<std::string>{"Primary", "OldByCust"}));
    EXPECT_EQ(name->text(), "Old.Orders");
    table->setCurrentIndex(2);
    EXPECT_EQ(Entries(indexes), (std::vector<std::string>{"Primary", "ByCust", "ByNumber", "ByAmount"}));
    EXPECT_EQ(name->text(), "Old.Orders"); // a name once given stays
    // A typed table that no visible database holds leaves the list.
    table->addItem("Phantom");
    // The added item sits at position 3, after the three real tables. No table is found for it, so
    // the index list keeps the four entries of Orders.
    table->setCurrentIndex(3);
    EXPECT_EQ(indexes->count(), 4);
    // One signal for each of the four choices, including the table that was not found.
    EXPECT_EQ(added.size(), 4u);
    QObject::disconnect(connection);
}

// ---- The detail line's column editor ----

TEST_F(EditorTest, DetailEditorShowsOneColumnEditorPerColumn) {
    // The arguments are the widths, the texts and the alignment codes of the columns. Codes 0, 2
    // and 3 are expected as left, centred and justified below; code 1 is right, as the column
    // count test shows.
    auto line = Detail({100, 250, 100}, {"Name", "{Orders.Amount}", "x"}, {0, 2, 3});
    line->SetColumnColor(QColor(Qt::red), 1);
    QFont font("Liberation Serif", 14);
    line->SetColumnFont(font, 2);
    ShowTree();
    QFrame* frame = OpenEditor(line.Get());
    ASSERT_EQ(frame->children().size(), 1);
    auto* splitter = Child<QSplitter>(frame, 0);
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->minimumWidth(), 750);
    EXPECT_EQ(splitter->maximumWidth(), 751);
    EXPECT_EQ(splitter->handleWidth(), 3);
    ASSERT_EQ(splitter->count(), 3);
    // The splitter stretches the widths over its minimum of 750 in their
    // proportions; the line's widths are what it was given.
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 3);
    // Two handles of 3 leave about 744 of the 750 pixels for widths that add up to 450, so the
    // columns come to roughly 165, 413 and 165. Sizes are whole pixels, hence the tolerance of 2
    // on the ratio of 250 to 100.
    EXPECT_EQ(sizes[0], sizes[2]);
    EXPECT_NEAR(sizes[1] * 100.0 / sizes[0], 250.0, 2.0);
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignJustify};
    for (int i = 0; i < 3; ++i) {
        auto* column = qobject_cast<RWDtlEdit*>(splitter->widget(i));
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->alignment(), alignments[i]) << i;
        EXPECT_EQ(column->toolTip(), column->toPlainText()) << i;
        EXPECT_TRUE(column->acceptDrops());
    }
    // 0x84 is Qt::AlignCenter, the horizontal centre 0x4 with the vertical centre 0x80. The cast
    // to QTextEdit asks the base class for the alignment its text really has.
    EXPECT_EQ(qobject_cast<QTextEdit*>(splitter->widget(1))->alignment(), Qt::Alignment(0x84));
    EXPECT_EQ(qobject_cast<QTextEdit*>(splitter->widget(1))->toPlainText(), "{Orders.Amount}");
    EXPECT_EQ(qobject_cast<QTextEdit*>(splitter->widget(1))->textColor(), QColor(Qt::red));
    EXPECT_EQ(qobject_cast<QTextEdit*>(splitter->widget(2))->currentFont().family(), "Liberation Serif");
}

TEST_F(EditorTest, UntouchedDetailLineCommitsUnchanged) {
    // A full HTML document, which the editor shows as formatted text. QTextEdit would write it out
    // again with a header and styles of its own, so an untouched column has to give back the
    // stored string and not the editor's version.
    const std::string html = "<!DOCTYPE html><html><body><b>B</b> {Orders.Amount}</body></html>";
    auto line = Detail({100, 250, 100}, {html, "two\nlines", "plain"}, {2, 1, 0});
    line->SetColumnColor(QColor(Qt::blue), 0);
    ShowTree();
    QFrame* frame = OpenEditor(line.Get());
    // Shown at the row, the splitter stretches its columns over the report
    // width; only a moved handle makes those the widths.
    QStyleOptionViewItem option;
    option.rect = tree->visualRect(IndexOf(line.Get()));
    // Changing the parent hides a widget, so it has to be shown again below. Processing the events
    // then lets the splitter take its stretched sizes, which the commit must not mistake for new
    // widths.
    frame->setParent(tree->viewport());
    delegate.updateEditorGeometry(frame, option, IndexOf(line.Get()));
    frame->show();
    QApplication::processEvents();
    EXPECT_EQ(Commit(frame, line.Get()), 1);
    EXPECT_EQ(Text(*line, 0), html);
    EXPECT_EQ(Text(*line, 1), "two\nlines");
    const uint16_t widths[] = {100, 250, 100};
    const uint32_t codes[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(line->GetColumnWidth(i), widths[i]) << i;
        EXPECT_EQ(line->GetColumnAlignment(i), codes[i]) << i;
    }
    EXPECT_EQ(line->GetColumnColor(0), QColor(Qt::blue));

    // A moved handle: the splitter's sizes become the widths.
    auto* splitter = Child<QSplitter>(frame, 0);
    // The signal is sent by hand and no handle really moves, so the position 180 has no effect on
    // the sizes. What the signal does is tell the editor that the widths now count as changed, and
    // the commit stores the stretched sizes read on the next line.
    Q_EMIT splitter->splitterMoved(180, 1);
    const QList<int> sizes = splitter->sizes();
    qobject_cast<QTextEdit*>(splitter->widget(2))->setPlainText("edited");
    EXPECT_EQ(Commit(frame, line.Get()), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(line->GetColumnWidth(i), sizes[i]) << i;
    EXPECT_EQ(Text(*line, 2), "edited");
    // Editing column 2 must not cause the others to be written anew: whether a text was touched is
    // judged column by column, and the HTML in column 0 is still exactly as stored.
    EXPECT_EQ(Text(*line, 0), html);
}

TEST_F(EditorTest, DetailColumnCountFollowsTheSplitter) {
    struct Case {
        const char* name;
        std::vector<uint16_t> widths;
        std::vector<std::string> editorTexts; // the splitter's editors after editing
    } cases[] = {
        {"four columns, two editors", {100, 100, 100, 100}, {"a", "b"}},
        {"one column, three editors", {200}, {"a", "b", "c"}},
        {"no editor keeps one column", {100, 100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = Detail(c.widths);
        ShowTree();
        QFrame* frame = OpenEditor(line.Get());
        auto* splitter = Child<QSplitter>(frame, 0);
        // Deleting a child takes it out of the splitter at once, so position 0 is the next editor
        // each time round.
        while (splitter->count() > 0)
            delete splitter->widget(0);
        for (const std::string& text : c.editorTexts) {
            // Made without a parent; addWidget hands it to the splitter, which then owns it. Its
            // right alignment has to come back from the commit as code 1.
            auto* column = new RWDtlEdit(nullptr);
            column->setPlainText(QString::fromStdString(text));
            column->setAlignment(Qt::AlignRight);
            splitter->addWidget(column);
        }
        EXPECT_EQ(Commit(frame, line.Get()), 1);
        // With four columns and two editors the line shrinks to 2, with one column and three
        // editors it grows to 3, and with no editor left it keeps 1, since a detail line is not
        // allowed to end up without columns.
        ASSERT_EQ(line->GetColumnCount(), std::max<int>(1, static_cast<int>(c.editorTexts.size())));
        for (size_t i = 0; i < c.editorTexts.size(); ++i) {
            EXPECT_EQ(Text(*line, static_cast<int32_t>(i)), c.editorTexts[i]) << i;
            EXPECT_EQ(line->GetColumnAlignment(static_cast<int32_t>(i)), 1u) << i;
        }
        // The report is shared by the cases, so the line is taken out again and the next ShowTree
        // starts without it.
        Group().Remove(line.Get());
    }
}

} // namespace
} // namespace designertest
