// The designer's line tree: nesting by kind in each display mode, item data
// and flags, the drag payload, and drops that move a line with the lines it
// holds in the tree and in the report alike; the field tree's drag texts.

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QTreeWidgetItem>

#include <set>
#include <sstream>

#include "report/designer/fields_tree.h"
#include "tests/report/designer/designer_fixture.h"

namespace designertest {
namespace {

// Builds small reports line by line, shows them as a tree and compares both through short texts
// such as "B Q:A[D:1 C] E", where brackets enclose the children of an item. A test fills the group
// first and then calls ShowTree, because Shape, TreeOrder, Move and At read the model of the tree
// shown last. Move plays the part of the view, so a drop runs through the mime data, the drop and
// the row removal as one step. The drop table checks the group's order and line count beside the
// tree's shape, since the report could go wrong while the tree looks right.
class LineModelTest : public DesignerTest {
protected:
    std::string Shape() const { return TreeShape(*model); }
    std::string TreeOrder() const { return TreeLineOrder(*model); }
    std::string GroupOrder() { return LineOrder(Group()); }
    // Each line object is in the group once and each item holds a line of it.
    void ExpectEachLineOnce() {
        // Addresses are compared, not texts: two details with equal columns still count as two
        // lines, while one object listed twice fails.
        std::set<const XiRwReportLineImp*> seen;
        for (int i = 0; i < Group().GetLineCount(); ++i)
            EXPECT_TRUE(seen.insert(Group().LineAt(i)).second) << "line twice at " << i;
    }
    // What the view does for a move: drag the index, drop, and on success
    // remove the source row.
    bool Move(const QModelIndex& source, int row, int column, const QModelIndex& parent) {
        // The drop inserts new rows before the old one is removed, so a plain index could point at
        // the wrong row. Moving D:4 from row 3 to row 1 pushes the source down to row 4, and the
        // persistent index follows it there.
        const QPersistentModelIndex held(source);
        std::unique_ptr<QMimeData> mime(model->mimeData({source}));
        const bool done = model->dropMimeData(mime.get(), Qt::MoveAction, row, column, parent);
        // A refused drop must leave the source where it is; removing the row regardless would lose
        // the line from the tree.
        if (done)
            model->removeRow(held.row(), held.parent());
        return done;
    }
    // The top-level index at the row, or the child row of it.
    QModelIndex At(int row, int child = -1) const {
        const QModelIndex top = model->index(row, 0);
        return child < 0 ? top : model->index(child, 0, top);
    }
    // Writes the format that mimeData produces, one serialized QString per entry, so that a test
    // can also send entries no drag would make. The caller owns the result.
    static QMimeData* Payload(const QStringList& entries) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        for (const QString& entry : entries)
            stream << entry;
        auto* mime = new QMimeData;
        mime->setData(kRwLineMimeType, bytes);
        return mime;
    }
};

TEST_F(LineModelTest, NestsLinesByKindInEachDisplayMode) {
    struct Case {
        const char* name;
        const char* lines;
        int mode;
        // The B and E in each shape are the start and end lines that a new report already has; the
        // lines text does not name them.
        const char* shape;
    };
    const Case cases[] = {
        {"one query block", "Q:A D:1 C", 0, "B Q:A[D:1 C] E"},
        {"nested blocks", "Q:A Q:B D:1 C C", 0, "B Q:A[Q:B[D:1 C] C] E"},
        {"a close without an open block stays at the top", "C D:1", 0, "B C D:1 E"},
        {"a section block", "S D:1 C", 0, "B S[D:1 C] E"},
        // The first line shown after a hidden Close still joins the block
        // that Close ended; the nesting returns to the top after it.
        {"mode 1 hides closes and sections", "Q:A D:1 C S D:2 C", 1, "B Q:A[D:1 D:2] E"},
        {"mode 2 shows no line", "Q:A C", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AddLines adds to the report at hand, so without a new one the lines of the previous case
        // would show up in this shape.
        report = reporttest::NewReport();
        AddLines(c.lines);
        ShowTree(c.mode);
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "New Report");
        // Only mode 0 shows all lines. In mode 1 the Close lines are in the group but not in the
        // tree, so the two orders differ by design.
        if (c.mode == 0) {
            EXPECT_EQ(TreeOrder(), GroupOrder());
        }
    }
}

TEST_F(LineModelTest, MissingFileLoadsNothingUnderNewReport) {
    Detail({100}, {"kept"});
    const std::string missing = (dir / "absent.rpt").string();
    // The model gets a report that already has a line, which shows that a failed load neither
    // clears nor extends it.
    TreeModel missingModel(QString::fromStdString(missing), report, 0, nullptr);
    EXPECT_EQ(missingModel.headerData(0, Qt::Horizontal).toString(), "New Report");
    // Three lines are the report start, the detail "kept" and the report end.
    EXPECT_EQ(Group().GetLineCount(), 3);
    EXPECT_EQ(missingModel.rowCount(), 3);
}

TEST_F(LineModelTest, ItemsCarryHelpBackgroundModeAndKindFlags) {
    Query(kRwStyleStandard, "", "A");
    Detail({100}, {"1"});
    Close();
    XiHandle<XiRwReportLineImp> inserted;
    Group().InsertPageBreak(inserted, Group().LineAt(3));
    Group().InsertClearHeaders(inserted, Group().LineAt(4));
    Section();
    Close();
    ShowTree(0);
    // The table below finds its items by position, so a different nesting has to stop the test
    // here.
    ASSERT_EQ(Shape(), "B Q:A[D:1 C] P H S[C] E");
    struct Row {
        QModelIndex index;
        bool selectable, editable, dropTarget, enabled;
    };
    // Of the items' own flags, only the lines that open a block accept drops, and the report end
    // is the one row that is disabled.
    const Row rows[] = {
        {At(0), false, false, false, true},  {At(1), true, true, true, true},
        {At(1, 0), true, true, false, true}, {At(1, 1), true, false, false, true},
        {At(2), true, false, false, true},   {At(3), true, false, false, true},
        {At(4), true, true, true, true},     {At(5), false, false, false, false},
    };
    for (const Row& r : rows) {
        XiHandle<XiRwReportLineImp> line;
        ASSERT_TRUE(XiRwLineOfData(r.index.data(Qt::EditRole), line));
        SCOPED_TRACE(Label(*line));
        // The item's own flags and the flags the model reports are separate answers: a detail's
        // item refuses drops, yet the model reports it as a drop target.
        const QStandardItem* item = model->itemFromIndex(r.index);
        EXPECT_EQ(item->isSelectable(), r.selectable);
        EXPECT_EQ(item->isEditable(), r.editable);
        EXPECT_EQ(item->isDropEnabled(), r.dropTarget);
        EXPECT_EQ(item->isEnabled(), r.enabled);
        // The view may drag and drop on every row.
        EXPECT_TRUE(model->flags(r.index).testFlag(Qt::ItemIsDragEnabled));
        EXPECT_TRUE(model->flags(r.index).testFlag(Qt::ItemIsDropEnabled));
        EXPECT_EQ(r.index.data(kRwDisplayModeRole).toInt(), 0);
        const QVariant background = r.index.data(Qt::BackgroundRole);
        // Detail items go without a brush, while the other kinds carry the light gray pattern.
        if (line->GetKind() == kRwLineDetail) {
            EXPECT_FALSE(background.isValid());
        } else {
            EXPECT_EQ(background.value<QBrush>().style(), Qt::Dense6Pattern);
            EXPECT_EQ(background.value<QBrush>().color(), QColor(Qt::lightGray));
        }
        EXPECT_EQ(r.index.data(Qt::WhatsThisRole).toString(), TreeModel::lineHelpText(line->GetKind()));
    }
    // The invalid index stands for the empty area of the view; without the drop flag there, a drop
    // beside the rows could not reach the model.
    EXPECT_TRUE(model->flags(QModelIndex()).testFlag(Qt::ItemIsDropEnabled));
    EXPECT_EQ(model->supportedDropActions(), Qt::MoveAction);
    EXPECT_EQ(model->mimeTypes(), QStringList{"application/rpt_line"});
    EXPECT_EQ(
        TreeModel::lineHelpText(kRwLineClearHeaders),
        "Clear Headers: Clears text lines left over from earlier queries and from records that span pages");
    // The closing space belongs to the text, so trimming the help texts would fail here.
    EXPECT_TRUE(TreeModel::lineHelpText(kRwLinePageBreak).endsWith(". "));
    EXPECT_TRUE(TreeModel::lineHelpText(kRwLineSectionOpen).endsWith(". "));
    EXPECT_TRUE(TreeModel::lineHelpText(kRwLineReportStart).isEmpty());
}

TEST_F(LineModelTest, DragPayloadNamesEachLineOnceByPosition) {
    for (int i = 1; i <= 12; ++i)
        Detail({100}, {std::to_string(i)});
    ShowTree(0);
    // The report start takes row 0, so row 12 is the twelfth detail. Its two-digit position shows
    // that the number is written as text.
    const QModelIndex twelfth = model->index(12, 0);
    std::unique_ptr<QMimeData> mime(model->mimeData({twelfth, twelfth, QModelIndex()}));
    // A QString is streamed as its length in bytes, four bytes big-endian, followed by UTF-16:
    // "12" gives length 4, then 0031 0032. The repeated and the invalid index add nothing. The
    // explicit size 8 is needed because the literal contains zero bytes.
    EXPECT_EQ(mime->data("application/rpt_line"), QByteArray("\x00\x00\x00\x04\x00\x31\x00\x32", 8));
    // Entries keep the order of the indexes passed, here 3 before 1, and are not sorted by
    // position.
    std::unique_ptr<QMimeData> two(model->mimeData({model->index(3, 0), model->index(1, 0)}));
    EXPECT_EQ(two->data("application/rpt_line"),
              QByteArray("\x00\x00\x00\x02\x00\x33\x00\x00\x00\x02\x00\x31", 12));
}

TEST_F(LineModelTest, DropsMoveLinesInTreeAndReportAlike) {
    struct Case {
        const char* name;
        // The source row and the drop's row, column and target (a top-level
        // row, or -1 for the empty area).
        int sourceRow, sourceChild, row, column, targetRow, targetChild;
        // The expected result of dropMimeData, which also decides whether Move removes the source
        // row.
        bool answer;
        const char* shape;
    };
    // The tree before each drop: B D:1 Q:A[Q:B[D:2 C] D:3 C] D:4 E.
    const Case cases[] = {
        {"onto an item lands after it", 1, -1, -1, 0, 3, -1, true, "B Q:A[Q:B[D:2 C] D:3 C] D:4 D:1 E"},
        {"onto a child lands after it in its block", 3, -1, -1, 0, 2, 1, true,
         "B D:1 Q:A[Q:B[D:2 C] D:3 D:4 C] E"},
        {"between top-level rows", 3, -1, 1, 0, -1, -1, true, "B D:4 D:1 Q:A[Q:B[D:2 C] D:3 C] E"},
        {"on the empty area goes before the end", 1, -1, -1, 0, -1, -1, true,
         "B Q:A[Q:B[D:2 C] D:3 C] D:4 D:1 E"},
        {"a block moves with its nested lines", 2, -1, -1, 0, 3, -1, true,
         "B D:1 D:4 Q:A[Q:B[D:2 C] D:3 C] E"},
        {"an inner block moves out after its query", 2, 0, -1, 0, 2, -1, true,
         "B D:1 Q:A[D:3 C] Q:B[D:2 C] D:4 E"},
        {"column 1 is refused", 1, -1, -1, 1, 3, -1, false, "B D:1 Q:A[Q:B[D:2 C] D:3 C] D:4 E"},
        {"a block into itself is refused", 2, -1, -1, 0, 2, 0, false, "B D:1 Q:A[Q:B[D:2 C] D:3 C] D:4 E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report = reporttest::NewReport();
        Detail({100}, {"1"});
        Query(kRwStyleStandard, "", "A");
        Query(kRwStyleStandard, "", "B");
        Detail({100}, {"2"});
        Close();
        Detail({100}, {"3"});
        Close();
        Detail({100}, {"4"});
        ShowTree(0);
        // Ten lines: start, end, four details, two query opens and two closes. A block that moved
        // as a copy, or left its close behind, would change the count.
        const int lines = Group().GetLineCount();
        // A target row of -1 becomes the invalid index, the empty area; a target child of -1 means
        // the top-level row itself.
        const QModelIndex target = c.targetRow < 0 ? QModelIndex() : At(c.targetRow, c.targetChild);
        EXPECT_EQ(Move(At(c.sourceRow, c.sourceChild), c.row, c.column, target), c.answer);
        EXPECT_EQ(Shape(), c.shape);
        // The shape shows the tree only; this is where a group that was not reordered along with
        // it would be caught.
        EXPECT_EQ(GroupOrder(), TreeOrder());
        EXPECT_EQ(Group().GetLineCount(), lines);
        ExpectEachLineOnce();
    }
}

TEST_F(LineModelTest, MovedBlockHoldsItsOwnLinesFromRowZero) {
    Query(kRwStyleStandard, "", "A");
    Detail({100}, {"1"});
    Close();
    Detail({100}, {"2"});
    ShowTree(0);
    const XiRwReportLineImp* detail = Group().LineAt(2);
    // Dropped on D:2, the block lands behind it. The group then reads start, D:2, Q:A, D:1, C,
    // end, which moves the detail from position 2 to 3.
    ASSERT_TRUE(Move(At(1), -1, 0, At(2)));
    ASSERT_EQ(Shape(), "B D:2 Q:A[D:1 C] E");
    // The child items hold the very lines of the report, the open line a copy.
    XiHandle<XiRwReportLineImp> held;
    ASSERT_TRUE(XiRwLineOfData(At(2, 0).data(Qt::EditRole), held));
    EXPECT_EQ(held.Get(), detail);
    EXPECT_EQ(Group().LineAt(3), detail);
    ASSERT_TRUE(XiRwLineOfData(At(2).data(Qt::EditRole), held));
    EXPECT_EQ(held.Get(), Group().LineAt(2));
}

TEST_F(LineModelTest, IgnoredAndUnreadableDropsChangeNothing) {
    Query(kRwStyleStandard, "", "A");
    Detail({100}, {"1"});
    Close();
    Detail({100}, {"2"});
    ShowTree(1); // B Q:A[D:1 D:2] E: five items for six lines
    const std::string before = Shape();
    const std::string lines = GroupOrder();
    // Position 2 is D:1 in the tree and in the group alike, so this payload could be carried out;
    // only the ignore action keeps it from moving anything.
    std::unique_ptr<QMimeData> good(Payload({"2"}));
    EXPECT_TRUE(model->dropMimeData(good.get(), Qt::IgnoreAction, -1, 0, QModelIndex()));
    struct Case {
        const char* name;
        QStringList payload;
    };
    const Case refused[] = {
        {"not a number", {"x"}},
        {"a sign", {"-1"}},
        {"past the lines", {"99"}},
        {"a position whose item holds another line", {"3"}},
        {"one bad entry refuses the rest", {"2", "x"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMimeData> mime(Payload(c.payload));
        EXPECT_FALSE(model->dropMimeData(mime.get(), Qt::MoveAction, -1, 0, QModelIndex()));
    }
    // Compared once after all the drops, so a change made by the ignored drop or by a refused one
    // shows here.
    EXPECT_EQ(Shape(), before);
    EXPECT_EQ(GroupOrder(), lines);
    EXPECT_EQ(model->itemForLine(5), nullptr);
    EXPECT_EQ(model->itemForLine(-1), nullptr);
}

TEST_F(LineModelTest, FieldsTreeDragsReferenceTexts) {
    // The items below are created with a parent, so they are deleted along with this tree.
    FieldsTree fields(nullptr);
    auto* orders = new QTreeWidgetItem(&fields, QStringList{"orders"});
    auto* amount = new QTreeWidgetItem(orders, QStringList{"amount"});
    auto* deep = new QTreeWidgetItem(amount, QStringList{"deep"});
    auto* functions = new QTreeWidgetItem(&fields, QStringList{"Functions"});
    auto* average = new QTreeWidgetItem(functions, QStringList{"Average()"});
    auto* globals = new QTreeWidgetItem(&fields, QStringList{"Global Variables"});
    auto* x = new QTreeWidgetItem(globals, QStringList{"x"});
    struct Case {
        const char* name;
        QList<QTreeWidgetItem*> items;
        QByteArray bytes;
    };
    // A second-level item gives its parent's text, a dot and its own text, except under Functions,
    // where the name stands alone. Top-level and third-level items give just their own text, and
    // of several items the last one counts.
    const Case cases[] = {
        {"a field", {amount}, "orders.amount"},
        {"a function", {average}, "Average()"},
        {"a query", {orders}, "orders"},
        {"a global variable", {x}, "Global Variables.x"},
        {"below the second level", {deep}, "deep"},
        {"the second of two", {average, amount}, "orders.amount"},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMimeData> mime(fields.mimeData(c.items));
        EXPECT_EQ(mime->data("text/plain"), c.bytes);
    }
    // The text is encoded as Latin-1, in which the sharp s is the single byte df; in UTF-8 it
    // would take two.
    std::unique_ptr<QMimeData> latin(fields.mimeData({new QTreeWidgetItem(orders, QStringList{"Straße"})}));
    // The literal is split because a hex escape takes in all hex digits that follow, and the "e"
    // would be read as part of the number.
    EXPECT_EQ(latin->data("text/plain"), QByteArray("orders.Stra\xdf"
                                                    "e"));
    // Dragging a field copies its text, so the view has no reason to remove the item afterwards.
    EXPECT_EQ(fields.supportedDropActions(), Qt::CopyAction);
    EXPECT_EQ(fields.mimeTypes(), QStringList{"text/plain"});
}

} // namespace
} // namespace designertest
