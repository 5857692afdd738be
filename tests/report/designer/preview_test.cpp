// The designer's preview: output lines folded into group rows by header
// name and level, the groups expanded by the default expand name, the run
// fetched in slices, and the row delegate's heights and pixels.

#include <QImage>
#include <QPainter>
#include <QStandardItem>
#include <QStyleOptionViewItem>

#include "report/designer/preview_consumer.h"
#include "report/designer/preview_model.h"
#include "report/doc/output_line.h"
#include "tests/report/designer/designer_fixture.h"

namespace designertest {
namespace {

// One output line of a made-up run.
struct Out {
    // The raw number is passed straight to the line, and Shape prints it back, so a 2 here reads
    // as 2 in an expected shape.
    uint32_t kind;
    uint16_t level;
    // A non-empty header makes the line open a group row, as in {2, 1, "g"}; the empty default
    // leaves it an ordinary row.
    const char* header = "";
    bool footer = false;
};

// Each line gets the default font and a white brush, and that white is what the background check
// on the first row expects to read back.
XiHandle<XiRwOutputLineImp> MakeLine(const Out& out) {
    auto line = XiMake<XiRwOutputLineImp>(out.kind, out.level, QFont(), QBrush(Qt::white));
    line->SetPreviewName(out.header);
    line->SetPreviewFooter(out.footer);
    return line;
}

class PreviewTest : public DesignerTest {
protected:
    // The handle goes before the window, and the base fixture last. Tests that reset both
    // themselves, or never attach, arrive with both empty, so the resets must tolerate that.
    void TearDown() override {
        consumer.Reset();
        window.reset(); // frees the model, which frees the consumer
        DesignerTest::TearDown();
    }
    // A consumer over the report attached to a shown view.
    void Attach() {
        window = std::make_unique<QWidget>();
        view = new QTreeView(window.get());
        window->resize(800, 600);
        consumer = XiMake<XiQtPreviewImp>(report);
        consumer->SetView(view);
        consumer->AttachToView();
        window->show();
    }
    // Lets the view lay itself out and fetch what it shows.
    void Settle() {
        // Layout can trigger a fetch and new rows need another layout, so the two alternate. The
        // rounds are bounded rather than waiting on a condition, so a view that never finishes
        // fails the later checks instead of hanging.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            view->doItemsLayout();
        }
    }
    // A failed ASSERT leaves only this function, not the calling test, which then goes on with
    // fewer rows.
    void Feed(const std::vector<Out>& lines) {
        for (const Out& out : lines)
            ASSERT_TRUE(consumer->OutputLine(MakeLine(out)));
    }
    // The display role carries the output line itself, not text. Callers dereference the result at
    // once, so the index must be a row of the preview model.
    static XiHandle<XiRwOutputLineImp> LineOf(const QModelIndex& index) {
        return index.data(Qt::DisplayRole).value<XiRwOutputLine>();
    }
    // "H(g)[2 2] F 4": group rows by header name with their rows in
    // brackets, footers F, other rows by kind.
    std::string Shape(const QModelIndex& parent = QModelIndex()) const {
        // Walks the rows depth first from the invalid root index and calls itself for each row's
        // children. It counts only rows already in the model and fetches none itself.
        const QAbstractItemModel* rows = consumer->GetModel();
        std::string out;
        for (int row = 0; row < rows->rowCount(parent); ++row) {
            const QModelIndex index = rows->index(row, 0, parent);
            const auto line = LineOf(index);
            std::string label = line->IsPreviewFooter() ? "F" : std::to_string(line->GetKind());
            // Tested after the footer and the kind, so a named line always shows as a group. The
            // name in brackets comes from the model's own role, which checks that role too.
            if (!line->GetPreviewName().isEmpty())
                label = "H(" + index.data(Qt::UserRole + 1).toString().toStdString() + ")";
            out += (out.empty() ? "" : " ") + label;
            if (rows->rowCount(index) > 0)
                out += "[" + Shape(index) + "]";
        }
        return out;
    }
    // Lists expanded rows parent first and also descends into collapsed ones. A space follows each
    // name, which is why the expected strings end in one.
    std::string Expanded(const QModelIndex& parent = QModelIndex()) const {
        const QAbstractItemModel* rows = consumer->GetModel();
        std::string out;
        for (int row = 0; row < rows->rowCount(parent); ++row) {
            const QModelIndex index = rows->index(row, 0, parent);
            if (view->isExpanded(index))
                out += index.data(Qt::UserRole + 1).toString().toStdString() + " ";
            out += Expanded(index);
        }
        return out;
    }

    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, so it dangles once the window is reset and
    // until the next Attach.
    QTreeView* view = nullptr;
    XiHandle<XiQtPreviewImp> consumer;
};

TEST_F(PreviewTest, GroupsRowsByHeaderNameAndLevel) {
    struct Case {
        const char* name;
        std::vector<Out> lines;
        const char* shape;
    };
    // In the nesting case g opens at level 1, h nests in it at level 2 and takes the next row; the
    // level-1 footer closes both and stands at the top as F, and so does the last row. In the
    // marker case kinds 1 and 9 are accepted but leave no row, while 4, 3, 5 and 6 join p although
    // their levels differ.
    const Case cases[] = {
        {"a header holds the lines after it", {{2, 1, "g"}, {2, 1}, {2, 1}}, "H(g)[2 2]"},
        {"a second header of the level is a sibling",
         {{2, 1, "g"}, {2, 1}, {2, 1, "h"}, {2, 1}},
         "H(g)[2] H(h)[2]"},
        {"a deeper header nests; a footer closes its level and deeper",
         {{2, 1, "g"}, {2, 2, "h"}, {2, 2}, {2, 1, "", true}, {2, 0}},
         "H(g)[H(h)[2]] F 2"},
        {"level-0 headers are siblings and a level-0 footer closes them",
         {{2, 0, "a"}, {2, 0}, {2, 0, "b"}, {2, 0}, {2, 0, "", true}, {2, 0}},
         "H(a)[2] H(b)[2] F 2"},
        {"page footers give no row; markers join the open group",
         {{0, 0, "p"}, {1, 1}, {4, 1}, {3, 1}, {5, 0}, {6, 0}, {9, 0}},
         "H(p)[4 3 5 6]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach();
        Feed(c.lines);
        EXPECT_EQ(Shape(), c.shape);
        // The first line of each case is a header, so this row is a group: it can be neither
        // selected nor enabled, and its background is the line's own brush.
        const QModelIndex first = consumer->GetModel()->index(0, 0);
        EXPECT_EQ(consumer->GetModel()->flags(first), Qt::NoItemFlags);
        EXPECT_EQ(first.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
        consumer.Reset();
        window.reset();
    }
}

TEST_F(PreviewTest, DefaultExpandNameChoosesExpandedGroups) {
    struct Case {
        const char* expand;
        const char* expanded;
    };
    // Expanding b also lists a, since a nested group shows only when its parent is open. "None"
    // opens the group that bears this name, and "x" matches no group, so nothing opens.
    const Case cases[] = {{"All", "a b None "}, {"None", "None "}, {"b", "a b "}, {"x", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expand);
        // Set before attaching, so the name is in place before the first line arrives.
        report->defaultExpandLevel = c.expand;
        Attach();
        Feed({{2, 1, "a"}, {2, 2, "b"}, {2, 2}, {2, 1, "None"}, {2, 1}});
        ASSERT_EQ(Shape(), "H(a)[H(b)[2]] H(None)[2]");
        EXPECT_EQ(Expanded(), c.expanded);
        consumer.Reset();
        window.reset();
    }
}

TEST_F(PreviewTest, RunsInSlicesUntilTheReportEnds) {
    for (int i = 0; i < 400; ++i)
        Detail({100}, {"row"});
    // No view is attached, so only the loop below fetches and the slices can be counted.
    consumer = XiMake<XiQtPreviewImp>(report);
    ASSERT_TRUE(consumer->IsPrepared());
    // With no window to own it, the model belongs to the test.
    std::unique_ptr<preview_model> rows(consumer->GetModel());
    EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), XiRwToQt(ReportPathText(*report)));
    int before = 0, fetches = 0;
    // The cap of 10 ends the loop even if the model never reports its end.
    while (rows->canFetchMore(QModelIndex()) && fetches < 10) {
        rows->fetchMore(QModelIndex());
        ++fetches;
        // Each fetch must add at least one row, or a view could ask forever, and no more than one
        // slice.
        EXPECT_LE(rows->rowCount() - before, XiRwReportImp::kFetchSteps);
        EXPECT_GT(rows->rowCount(), before);
        before = rows->rowCount();
    }
    EXPECT_EQ(rows->rowCount(), 400);
    // Three fetches for 400 rows mean that a slice covers at least 134; changing the slice size
    // can change this count.
    EXPECT_EQ(fetches, 3);
    // Once the run has ended the rows are complete, even after the report
    // was reset for another run.
    report->Reset();
    EXPECT_FALSE(rows->canFetchMore(QModelIndex()));
    // The handle goes first and the model after it, the same order as in TearDown.
    consumer.Reset();
    rows.reset();
}

TEST_F(PreviewTest, AttachedViewFetchesAndSizesColumnZero) {
    report->SetWidth(640);
    Detail({100}, {"one"});
    XiHandle<XiRwReportLineImp> pageBreak;
    Group().InsertPageBreak(pageBreak, Group().LineAt(1));
    Detail({100}, {"two"});
    Attach();
    // These rows come from the report's own run, fetched by the view, so Shape has to wait for
    // that.
    Settle();
    EXPECT_EQ(Shape(), "2 4 2");
    EXPECT_EQ(view->columnWidth(0), 640);
    EXPECT_FALSE(view->isHeaderHidden());
    EXPECT_FALSE(consumer->GetModel()->canFetchMore(QModelIndex()));
    // The window is the model's parent, so resetting the window frees the model too.
    EXPECT_EQ(consumer->GetModel()->parent(), window.get());
}

// Paints the row of the index into a white image of the width and the row's height.
QImage PaintRow(const RWPreviewDelegate& delegate, const QModelIndex& index, int width, int height) {
    // A new QImage holds undefined pixels, so it is filled first; after that any pixel that is not
    // white was painted by the delegate.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, height);
    delegate.paint(&painter, option, index);
    painter.end();
    return image;
}

// Both column bounds are inclusive and clamped to the image, over its full height, so 100 and 101
// name two columns. Without a test any non-white pixel counts. A range wholly outside the image
// gives false, which would let an expected absence pass unnoticed.
bool AnyInk(const QImage& image, int left, int right, std::function<bool(QColor)> test = nullptr) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, left); x <= std::min(right, image.width() - 1); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c != QColor(Qt::white) && (!test || test(c)))
                return true;
        }
    return false;
}

TEST_F(PreviewTest, DelegateSizesAndPaintsRowsByKind) {
    QStandardItemModel rows;
    const std::vector<uint32_t> kinds = {kRwOutClearHeaders, kRwOutPageBreak, kRwOutEndOfPass,
                                         kRwOutEndOfReport};
    for (uint32_t kind : kinds) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(XiRwOutputLine(MakeLine({kind, 0}))), Qt::DisplayRole);
        rows.appendRow(item);
    }
    rows.appendRow(new QStandardItem("plain text"));
    RWPreviewDelegate delegate;
    QStyledItemDelegate styled;
    QStyleOptionViewItem option;
    // Measured from the plain text row, so the expected heights follow the platform's font.
    // Clearing headers and the end of a pass shrink to 2 pixels, while a page break and the end of
    // the report keep a text row's height.
    const int styledHeight = styled.sizeHint(option, rows.index(4, 0)).height();
    const int heights[] = {2, styledHeight, 2, styledHeight, styledHeight};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(delegate.sizeHint(option, rows.index(row, 0)).height(), heights[row]);
    }
    EXPECT_EQ(delegate.sizeHint(option, rows.index(4, 0)), styled.sizeHint(option, rows.index(4, 0)));

    // Markers other than the page break paint nothing.
    for (int row : {0, 2, 3})
        EXPECT_FALSE(AnyInk(PaintRow(delegate, rows.index(row, 0), 300, 20), 0, 299)) << row;
    const QImage pageBreak = PaintRow(delegate, rows.index(1, 0), 300, 20);
    const auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 100; };
    EXPECT_TRUE(AnyInk(pageBreak, 100, 200, blue));
    EXPECT_FALSE(AnyInk(pageBreak, 0, 50));
    EXPECT_FALSE(AnyInk(pageBreak, 250, 299));
    // A plain item is the styled delegate's: its text shows.
    EXPECT_TRUE(AnyInk(PaintRow(delegate, rows.index(4, 0), 300, 20), 0, 100));
}

TEST_F(PreviewTest, DelegatePaintsColumnsAtTheirWidthsAndColours) {
    // Both texts are far wider than their columns, so any spill past a column's edge would leave
    // ink in the gap.
    auto line = Detail({100, 50}, {"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", "MMMMMMMMMMMMMMMMMMMM"});
    line->SetTextColor(Qt::red);
    // The column's own colour must win over the red set on the whole line.
    line->SetColumnColor(QColor(Qt::blue), 1);
    Detail({100}, {"<!DOCTYPE html><p>aaa bbb ccc ddd eee fff ggg hhh iii jjj</p>"});
    Attach();
    Settle();
    ASSERT_EQ(Shape(), "2 2");
    RWPreviewDelegate delegate;
    QStyleOptionViewItem option;
    const QModelIndex columns = consumer->GetModel()->index(0, 0);
    const int height = delegate.sizeHint(option, columns).height();
    EXPECT_EQ(height, LineOf(columns)->Height(nullptr));
    const QImage image = PaintRow(delegate, columns, 300, height);
    const auto red = [](QColor c) { return c.red() > 150 && c.blue() < 100; };
    const auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 100; };
    // Column 0 covers pixels 0 to 99, two pixels stay blank, and column 1 starts at 102 and runs
    // 50 pixels to 151.
    EXPECT_TRUE(AnyInk(image, 0, 99, red));
    EXPECT_FALSE(AnyInk(image, 100, 101));
    EXPECT_TRUE(AnyInk(image, 102, 151, blue));
    EXPECT_FALSE(AnyInk(image, 153, 299));

    // The HTML column wraps at its width into several text rows.
    const QModelIndex html = consumer->GetModel()->index(1, 0);
    // Painted into 200 pixels of height, not the size hint, so the wrapped rows have room to show.
    const QImage rich = PaintRow(delegate, html, 300, 200);
    EXPECT_FALSE(AnyInk(rich, 101, 299));
    int lastInkRow = 0;
    // Each one-pixel strip is tested in turn, so the last hit is the lowest inked row; beyond two
    // font heights, the text must have wrapped more than once.
    for (int y = 0; y < rich.height(); ++y)
        if (AnyInk(rich.copy(0, y, 300, 1), 0, 299))
            lastInkRow = y;
    EXPECT_GT(lastInkRow, 2 * QFontMetrics(QFont()).height());
}

} // namespace
} // namespace designertest
