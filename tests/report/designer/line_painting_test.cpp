// Painting and sizing of report lines and the geometry of their editors:
// texts through a recording paint engine, areas through pixels of a QImage.

#include <QImage>

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStandardItemModel>
#include <QTextItem>
#include <functional>

#include "tests/report/designer/designer_fixture.h"
#include "tests/report/doc/text_item_engine.h"

namespace designertest {
namespace {

// One text the painter drew: where its run starts, the text and whether
// its font was bold.
struct DrawnText {
    // In device coordinates, so it can be compared with the item's rectangle.
    QPointF at;
    QString text;
    bool bold;
};

// A paint device whose engine keeps the texts drawn on it and nothing else.
class TextRecorder : public QPaintDevice {
public:
    TextRecorder()
        : engine_([this](const QPointF& at, const QTextItem& item, const QPainter& p) {
              // The engine receives positions in the painter's own coordinates. Mapping them
              // through the transform keeps them comparable when the delegate has translated the
              // painter. The callback holds this recorder's address, so the recorder has to stay
              // in place while it is painted on.
              texts.push_back({p.transform().map(at), item.text(), item.font().bold()});
          }) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    // In drawing order, which the marker test relies on when it takes the last twelve.
    std::vector<DrawnText> texts;
    // The joined text of the runs drawn at x in [from, to).
    QString TextBetween(qreal from, qreal to) const {
        // A text starting exactly at the upper bound is left out, so adjoining ranges never count
        // one twice. Runs are joined without a separator.
        QString out;
        for (const DrawnText& t : texts)
            if (t.at.x() >= from && t.at.x() < to)
                out += t.text;
        return out;
    }
    // True only if there is at least one text and all of them are bold; a single plain run or an
    // empty list gives false.
    bool AnyBold() const {
        for (const DrawnText& t : texts)
            if (!t.bold)
                return false;
        return !texts.empty();
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        // A fixed size and 96 dpi make the font sizes in pixels independent of the screen the test
        // runs on.
        switch (metric) {
        case PdmWidth:
            return 2000;
        case PdmHeight:
            return 400;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt expects this ratio as an integer in fixed point, hence the factor; a bare 1 would be
        // read as a ratio close to zero.
        case PdmDevicePixelRatioScaled:
            return 1 * QPaintDevice::devicePixelRatioFScale();
        default:
            return 1000;
        }
    }

private:
    // Mutable because paintEngine is const but has to hand out a pointer through which the painter
    // changes the engine.
    mutable reporttest::TextItemEngine engine_;
};

class PaintTest : public DesignerTest {
protected:
    // The line's item painted at the rectangle, texts recorded.
    std::vector<DrawnText> PaintTexts(const XiRwReportLineImp* line, const QRect& rect) {
        TextRecorder recorder;
        QPainter painter(&recorder);
        // Only the rectangle is set, so the item is painted neither selected nor focused.
        QStyleOptionViewItem option;
        option.rect = rect;
        delegate.paint(&painter, option, IndexOf(line));
        // Painting is finished before the texts are copied out; the recorder itself ends with this
        // call.
        painter.end();
        return recorder.texts;
    }
    static QString Joined(const std::vector<DrawnText>& texts) {
        QString out;
        // The bar shows where one run ends, so a caption drawn in two pieces would not pass for
        // one.
        for (const DrawnText& t : texts)
            out += (out.isEmpty() ? "" : "|") + t.text;
        return out;
    }
};

TEST_F(PaintTest, PlainLinesAreCaptionedAndAClosesNamesWhatItCloses) {
    Append(XiMake<XiRwReportPageBreakImp>(GroupHandle()));
    // With no block open before it, this Close has nothing to name and gets the "Extra Close"
    // caption.
    Close(); // nothing open
    auto orders = Query(kRwStyleStandard, "Orders", "Orders");
    Close();
    Section();
    Close();
    Append(XiMake<XiRwReportClearHeadersImp>(GroupHandle()));
    ShowTree();
    // One entry for each line of the group, in order, with nullptr for the query open and the
    // section open, which draw forms instead of a caption. The loop runs to the group's line
    // count, so a line added above needs an entry here.
    const char* expected[] = {"Report Start",
                              "Page Break",
                              "Extra Close Query/Section",
                              nullptr,
                              "Query Close ( Orders )",
                              nullptr,
                              "Section Close",
                              "Clear Headers",
                              "Report End"};
    for (int i = 0; i < Group().GetLineCount(); ++i) {
        if (!expected[i])
            continue;
        SCOPED_TRACE(expected[i]);
        const auto texts = PaintTexts(Group().LineAt(i), QRect(10, 20, 600, 30));
        EXPECT_EQ(Joined(texts).toStdString(), expected[i]);
        // Stops before front() would be called on an empty list.
        ASSERT_FALSE(texts.empty());
        EXPECT_GE(texts.front().at.x(), 10);
        EXPECT_LT(texts.front().at.x(), 14); // at the item's left edge
    }
}

TEST_F(PaintTest, DetailColumnsSitSideBySideThreePixelsApart) {
    auto line = Detail({100, 50, 80}, {"", "", ""});
    // The columns are found by their colour, so the texts can stay empty and do not disturb the
    // probed pixels.
    line->SetBackground(QBrush(Qt::red));
    ShowTree();
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(20, 0, 300, 50);
    delegate.paint(&painter, option, IndexOf(line.Get()));
    painter.end();
    // The item is 50 high, and the row at 30 runs through the columns, well below the free band at
    // the top.
    const int x = 20, y = 30;
    const auto red = [&](int px) { return image.pixelColor(px, y) == QColor(Qt::red); };
    const auto white = [&](int px) { return image.pixelColor(px, y) == QColor(Qt::white); };
    struct Span {
        // Each column starts 3 pixels after the end of the one before: widths 100, 50 and 80 give
        // starts 0, 100 + 3 = 103 and 103 + 50 + 3 = 156, each relative to x.
        int first, last; // inclusive, filled by the column
    } columns[] = {{x, x + 99}, {x + 103, x + 152}, {x + 156, x + 235}};
    for (const Span& span : columns) {
        SCOPED_TRACE(span.first - x);
        // Probed in the middle and 3 pixels in from both ends, so the outermost pixels of a column
        // do not matter.
        EXPECT_TRUE(red(span.first + 3) && red((span.first + span.last) / 2) && red(span.last - 3));
    }
    // The first and last pixel of both gaps, then the first pixel behind the last column.
    for (int gap : {x + 100, x + 102, x + 153, x + 155, x + 236})
        EXPECT_TRUE(white(gap)) << gap - x;
    // The band above the columns stays free: detail items have no brush.
    EXPECT_TRUE(image.pixelColor(x + 50, 5) == QColor(Qt::white));
}

TEST_F(PaintTest, DetailTextsFollowAlignmentAndPreviewMarkersShow) {
    // The third list holds the alignments: 0 left, 1 right, 2 centred, 3 wrapped, and 7 as a value
    // that has no meaning.
    auto line = Detail({200, 200, 200, 200, 200}, {"L", "R", "C", "wrapped words", "none"}, {0, 1, 2, 3, 7});
    line->SetPreviewName("Group");
    line->SetPreviewFooter(true);
    ShowTree();
    const auto texts = PaintTexts(line.Get(), QRect(50, 0, 1100, 60));
    // Gives the start of the first run with exactly this text, or -1 if none was drawn; an item at
    // x = 50 puts no column text there.
    auto textAt = [&](const QString& text) {
        for (const DrawnText& t : texts)
            if (t.text == text)
                return t.at.x();
        return -1.0;
    };
    EXPECT_LT(textAt("L"), 50 + 10);
    // Columns are 200 wide and 3 apart, so the second begins at 50 + 203 = 253 and ends near 453.
    // A short right-aligned text has to start beyond 403.
    EXPECT_GT(textAt("R"), 50 + 203 + 150);
    // The third column begins at 456 and has its middle at 556, so a centred single letter starts
    // within 20 pixels of that.
    EXPECT_GT(textAt("C"), 50 + 406 + 80);
    EXPECT_LT(textAt("C"), 50 + 406 + 120);
    EXPECT_GE(textAt("wrapped words"), 50 + 609);
    EXPECT_EQ(textAt("none"), -1.0); // an alignment without a meaning draws no text
    // The markers come last, one letter a line: HEADER left of the item,
    // FOOTER over the start of the first column.
    ASSERT_GE(texts.size(), 12u);
    // Of the last twelve runs the first six spell HEADER, between 42 and 50, and the other six
    // FOOTER, between 54 and 60.
    QString header, footer;
    for (size_t i = texts.size() - 12; i < texts.size(); ++i) {
        QString& marker = i < texts.size() - 6 ? header : footer;
        marker += texts[i].text;
        EXPECT_LT(texts[i].at.x(), i < texts.size() - 6 ? 50 : 60);
        EXPECT_GE(texts[i].at.x(), i < texts.size() - 6 ? 42 : 54);
    }
    EXPECT_EQ(header, "HEADER");
    EXPECT_EQ(footer, "FOOTER");
}

TEST_F(PaintTest, QueryOpenCompactFormShowsNameAndTableInBold) {
    auto line = Query(kRwStyleStandard, "Customer", "Orders");
    // Mode 1 is what brings the one-row form; the full form in the next test comes from the
    // default mode.
    ShowTree(1);
    const auto texts = PaintTexts(line.Get(), QRect(0, 0, 900, 20));
    // Nothing is painted on this recorder; it only lends its helpers to the texts already
    // collected.
    TextRecorder recorder;
    recorder.texts = texts;
    EXPECT_EQ(recorder.TextBetween(0, 250), "Query Name: Orders");
    EXPECT_EQ(recorder.TextBetween(300, 550), "Table Name: Customer");
    // Exactly two runs, so label and value are drawn as one text and no other field of the query
    // appears.
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_TRUE(recorder.AnyBold());
}

TEST_F(PaintTest, QueryOpenFullFormDrawsTheLabelsAndValuesOfItsStyle) {
    struct Case {
        int16_t style;
        // Edges are relative to the item's left side, so 250 stands for x = 280 when the item
        // starts at 30.
        std::vector<std::pair<int, const char*>> labels; // left edge from x, text
    } cases[] = {
        {kRwStyleStandard,
         {{0, "Query Name"},
          {250, "Base Table"},
          {495, "Index"},
          {745, "Force Output"},
          {0, "Filter"},
          {75, "Required Children"}}},
        {kRwStyleAggregate,
         {{250, "Base Table"},
          {725, "Force Output"},
          {75, "Group By"},
          {335, "Sort By"},
          {605, "Aggregates"}}},
        {kRwStyleScript, {{244, "Base Table"}, {745, "Force Output"}, {0, "Script"}}},
        {kRwStyleTemplate, {{250, "Template"}, {475, "Prefix"}, {615, "Suffix"}, {745, "Force Output"}}},
        {4, {}},
    };
    // Kept in the order of the cases, so that one index finds both the line and its expected
    // labels.
    std::vector<XiHandle<XiRwReportQueryOpenImp>> lines;
    for (const Case& c : cases) {
        auto line = Query(c.style, "Customer", "Orders");
        // Set for all the styles, though only the standard form is checked for this label and its
        // value.
        line->SetText(kRwQueryRequiredChildren, XiString("Kids"));
        lines.push_back(line);
    }
    ShowTree();
    const int x = 30;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("style " + std::to_string(cases[i].style));
        const auto texts = PaintTexts(lines[i].Get(), QRect(x, 0, 1000, 60));
        if (cases[i].labels.empty()) {
            EXPECT_TRUE(texts.empty()); // an unknown style: background only
            continue;
        }
        // A label wider than its box wraps: its first word stands at the box.
        for (const auto& [left, label] : cases[i].labels) {
            const QString first = QString(label).section(' ', 0, 0);
            // The word alone would not do, since a value or another label may begin with it, so
            // the position has to fit as well. The search allows 3 pixels and the check below 2,
            // which lets a slightly shifted label fail with its distance shown.
            const auto found = std::find_if(texts.begin(), texts.end(), [&](const DrawnText& t) {
                return t.text.section(' ', 0, 0) == first && std::abs(t.at.x() - (x + left)) < 3;
            });
            ASSERT_NE(found, texts.end()) << label;
            EXPECT_NEAR(found->at.x(), x + left, 2.0) << label;
        }
        // The list of labels says nothing of the font, so the bold query label is looked up
        // separately in each known style.
        const auto name = std::find_if(texts.begin(), texts.end(),
                                       [](const DrawnText& t) { return t.text.startsWith("Query"); });
        ASSERT_NE(name, texts.end());
        EXPECT_TRUE(name->bold);
    }
    // The Required Children value starts at its frame's edge; the query
    // name is inset 3.
    const auto texts = PaintTexts(lines[0].Get(), QRect(x, 0, 1000, 60));
    // The query name's field begins at 75, so its text stands at 75 + 3 = 78, or 108 on the
    // device. "Kids" has no inset and stands at 175, or 205 on the device.
    for (const auto& [value, left] : {std::pair<const char*, int>{"Kids", 175}, {"Orders", 78}}) {
        const auto found =
            std::find_if(texts.begin(), texts.end(), [&](const DrawnText& t) { return t.text == value; });
        ASSERT_NE(found, texts.end()) << value;
        EXPECT_NEAR(found->at.x(), x + left, 1.5) << value;
    }
}

TEST_F(PaintTest, ForceOutputAndNestedBoxesShowTheirFlagsWhereTheirEditorsOpen) {
    struct Case {
        const char* name;
        // Switches the flag on the line itself. The tree is not rebuilt between the two paints, so
        // the delegate has to read the flag when it paints.
        std::function<void(bool)> set;
        const XiRwReportLineImp* line;
        // The editor's position moved to this item: the force output editor opens at 820 and the
        // section's first field at (132, 4) inside the item, so with the item at 20 the boxes
        // start at 840 and 152.
        QRect box; // for the item (20, 0, 1000, 60)
    };
    auto query = Query(kRwStyleStandard, "Orders", "Ord");
    auto aggregate = Query(kRwStyleAggregate, "Orders", "Agg");
    auto section = Section();
    ShowTree();
    const Case cases[] = {
        {"standard",
         [&](bool on) { query->SetFlag(kRwQueryForceOutputFlag, on); },
         query.Get(),
         {840, 0, 25, 20}},
        {"aggregate",
         [&](bool on) { aggregate->SetFlag(kRwQueryForceOutputFlag, on); },
         aggregate.Get(),
         {840, 0, 25, 20}},
        {"section",
         [&](bool on) { section->SetProperty(kRwSectionNested, XiValue(on)); },
         section.Get(),
         {152, 4, 25, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 is painted with the flag off and 1 with it on; everything else is equal, so any
        // pixel that differs comes from the flag.
        QImage images[2];
        for (int on = 0; on < 2; ++on) {
            c.set(on != 0);
            images[on] = QImage(1100, 70, QImage::Format_RGB32);
            images[on].fill(Qt::white);
            QPainter painter(&images[on]);
            QStyleOptionViewItem option;
            option.rect = QRect(20, 0, 1000, 60);
            delegate.paint(&painter, option, IndexOf(c.line));
        }
        // Counting on both sides of the box shows two things: the mark appears where its editor
        // opens, and nothing else in the form moves when it is switched.
        int inside = 0, outside = 0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 1100; ++x)
                if (images[0].pixel(x, y) != images[1].pixel(x, y))
                    ++(c.box.contains(x, y) ? inside : outside);
        EXPECT_GT(inside, 5);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(PaintTest, SizeHintsGrowByKindAndModeAndOtherItemsPaintAsTheBaseDoes) {
    auto detail = Detail({100});
    auto query = Query(kRwStyleStandard);
    auto section = Section();
    Close();
    ShowTree();
    QStyleOptionViewItem option;
    option.initFrom(tree.get());
    // The stock delegate serves as the measure, so the expected heights follow the platform's font
    // instead of being fixed numbers.
    const QStyledItemDelegate base;
    struct Case {
        const char* name;
        const XiRwReportLineImp* line;
        // The height is factor times the base height plus extra: with a base of 20 a detail gets 3
        // * 20 + 10 = 70 and a section open 2 * 20 + 15 = 55.
        int factor, extra;
    } cases[] = {
        {"detail", detail.Get(), 3, 10},
        {"query open", query.Get(), 3, 15},
        {"section open", section.Get(), 2, 15},
        {"report start", Group().LineAt(0), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QModelIndex index = IndexOf(c.line);
        const int h = base.sizeHint(option, index).height();
        EXPECT_EQ(delegate.sizeHint(option, index).height(), c.factor * h + c.extra);
        EXPECT_EQ(delegate.sizeHint(option, index).width(), base.sizeHint(option, index).width());
    }
    ShowTree(1);
    // Looked up again because the index has to belong to the tree now shown. The compact query
    // fits one row, so the factor and the extra both fall away.
    const QModelIndex compact = IndexOf(query.Get());
    EXPECT_EQ(delegate.sizeHint(option, compact).height(), base.sizeHint(option, compact).height());

    // A row that holds no report line is the base class's business.
    QStandardItemModel other;
    // The model takes ownership of the item. Its data is plain text with no report line behind it,
    // which is the case under test.
    other.appendRow(new QStandardItem("plain text"));
    const QModelIndex plain = other.index(0, 0);
    option.rect = QRect(0, 0, 200, 30);
    EXPECT_EQ(delegate.sizeHint(option, plain), base.sizeHint(option, plain));
    QImage ours(200, 30, QImage::Format_RGB32), theirs(200, 30, QImage::Format_RGB32);
    ours.fill(Qt::white);
    theirs.fill(Qt::white);
    // Both painters get the same option and index, so any difference in the pixels comes from the
    // delegate.
    QPainter a(&ours), b(&theirs);
    delegate.paint(&a, option, plain);
    base.paint(&b, option, plain);
    // Both painters are ended before the images are compared, so that all the drawing has reached
    // them.
    a.end();
    b.end();
    EXPECT_EQ(ours, theirs);
    EXPECT_NE(ours, QImage(200, 30, QImage::Format_RGB32)); // something was drawn
}

// ---- Editor geometry ----

TEST_F(PaintTest, EditorChildrenSitOnThePaintedGrid) {
    struct Case {
        int16_t style;
        // Listed in the order in which Child counts them. The item's 60 pixels make three rows of
        // 20: the standard form fills them at 100, 120 and 140, the aggregate form starts 4 lower
        // with fields 16 high, and the script field takes the last two rows, 40.
        std::vector<QRect> children; // for an item (0, 100, 1000, 60): h3 = 20
    } cases[] = {
        {kRwStyleStandard,
         {{75, 100, 150, 20},
          {315, 100, 150, 20},
          {540, 100, 150, 20},
          {820, 100, 150, 20},
          {75, 120, 780, 20},
          {175, 140, 500, 20}}},
        {kRwStyleAggregate,
         {{75, 104, 150, 16},
          {315, 104, 150, 16},
          {820, 104, 150, 16},
          {75, 124, 780, 16},
          {125, 144, 200, 16},
          {385, 144, 200, 16},
          {675, 144, 250, 16}}},
        {kRwStyleScript, {{75, 100, 150, 20}, {315, 100, 150, 20}, {820, 100, 150, 20}, {75, 120, 780, 40}}},
        {kRwStyleTemplate,
         {{75, 104, 150, 20},
          {315, 104, 150, 20},
          {520, 104, 80, 20},
          {650, 104, 80, 20},
          {820, 104, 150, 20},
          {75, 124, 780, 20},
          {175, 144, 500, 20}}},
    };
    std::vector<XiHandle<XiRwReportQueryOpenImp>> lines;
    for (const Case& c : cases)
        lines.push_back(Query(c.style, "Orders", "Ord"));
    auto section = Section();
    auto detail = Detail({100, 250, 100});
    ShowTree();
    QStyleOptionViewItem option;
    // The top at 100 instead of 0 shows whether the item's own offset goes into the positions of
    // the children.
    option.rect = QRect(0, 100, 1000, 60);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("style " + std::to_string(cases[i].style));
        QFrame* frame = OpenEditor(lines[i].Get());
        delegate.updateEditorGeometry(frame, option, IndexOf(lines[i].Get()));
        for (size_t k = 0; k < cases[i].children.size(); ++k)
            EXPECT_EQ(Child<QWidget>(frame, static_cast<int>(k))->geometry(), cases[i].children[k])
                << "child " << k;
        // Moving the frame as well would add the item's offset twice, because the children already
        // include it.
        EXPECT_EQ(frame->pos(), QPoint(0, 0)); // the frame itself stays put
    }
    QFrame* frame = OpenEditor(section.Get());
    delegate.updateEditorGeometry(frame, option, IndexOf(section.Get()));
    // Both section rows lie 4 below their start: the first at 100 + 4, the second 30 further down
    // at 134, each 26 high.
    EXPECT_EQ(Child<QWidget>(frame, 0)->geometry(), QRect(132, 104, 25, 26));
    EXPECT_EQ(Child<QWidget>(frame, 1)->geometry(), QRect(290, 104, 450, 26));
    EXPECT_EQ(Child<QWidget>(frame, 2)->geometry(), QRect(290, 134, 450, 26));
    frame = OpenEditor(detail.Get());
    delegate.updateEditorGeometry(frame, option, IndexOf(detail.Get()));
    // The detail editor leaves the top 10 pixels free, as the painted columns do, and takes the
    // remaining 50.
    EXPECT_EQ(Child<QWidget>(frame, 0)->geometry(), QRect(0, 110, 750, 50));
}

// The delegate copies the frames it has drawn once: a repaint of the tree,
// of every kind of line, the current one included, gives the very pixels
// of the first paint, which drew them.
TEST_F(PaintTest, ARepaintOfTheTreeGivesThePixelsOfTheFirstPaint) {
    const auto current = Query(kRwStyleStandard, "Orders", "Q");
    // Together with the current query this covers the four query styles, so each form is painted
    // once before the repaint.
    for (const int16_t style : {kRwStyleAggregate, kRwStyleScript, kRwStyleTemplate})
        Query(style, "Orders", "Q");
    Section();
    Detail({150, 300, 150}, {"{Q.OrderNo}", "{Q.Amount}", "x"}, {0, 1, 2});
    Close();
    Close();
    ShowTree();
    // Narrower than the forms: their wide fields are cut at the viewport's edge.
    tree->resize(700, 700);
    // The current row may be drawn differently from the others, so a copy made for one state must
    // not turn up in the other.
    tree->setCurrentIndex(IndexOf(current.Get()));
    // The first grab makes the delegate draw its frames and the second reuses them; a frame copied
    // to the wrong place or with wrong edges makes the images differ.
    const QImage first = tree->viewport()->grab().toImage();
    const QImage again = tree->viewport()->grab().toImage();
    // Two null images would compare equal, so an empty grab has to fail here.
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first, again);
}

TEST_F(PaintTest, EditorEventsAreLeftToTheView) {
    auto line = Query(kRwStyleStandard);
    ShowTree();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QStyleOptionViewItem option;
    // False tells the view that the delegate has not used the event, so the view goes on to handle
    // the press itself. This holds for a line with a form and for a plain one such as the report
    // start.
    EXPECT_FALSE(delegate.editorEvent(&click, model, option, IndexOf(line.Get())));
    EXPECT_FALSE(delegate.editorEvent(&click, model, option, IndexOf(Group().LineAt(0))));
}

} // namespace
} // namespace designertest
