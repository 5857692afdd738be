/*
 * Turns the report's flat sequence of lines into a tree of items and carries drag and drop back
 * into that sequence. Nesting is derived from the open and close kinds while the tree is built,
 * and an item holds its line under Qt::EditRole, which is how tree code gets back to the report. A
 * drag travels as line positions; the drop resolves them to items and lines, checks them all, and
 * then changes the line group and the tree side by side. Code that moves items has to keep the
 * order of lines in step with the order of the tree, read top to bottom.
 */
#include "report/designer/line_model.h"

#include <QBrush>
#include <QDataStream>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardItem>

#include <algorithm>
#include <cassert>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "report/designer/designer_types.h"

TreeModel::TreeModel(const QString& fileName, const XiHandle<XiRwReportImp>& report, int mode,
                     QObject* parent)
    : QStandardItemModel(parent) {
    XiRwRegisterDesignerTypes();
    QList<QStandardItem*> parents{invisibleRootItem()};
    QString label = "New Report";
    const QFileInfo file(fileName);
    // Without a name, an existing file or a report, nothing is read: the header stays "New Report"
    // and a report that is set is shown with the lines it already has.
    if (!fileName.isEmpty() && file.exists() && report.IsSet()) {
        // A failed read has told the user already; the model then shows
        // what the report holds.
        (void)report->Load(XiRwFromQt(file.absolutePath()), XiRwFromQt(file.fileName()));
        label = fileName;
    }
    setHorizontalHeaderLabels({label});
    setupModelData(report, parents, mode);
}

// Texts without a copy at each call: the model asks one for every line it
// makes.
QString TreeModel::lineHelpText(int kind) {
    switch (kind) {
    case kRwLineQueryOpen:
        return QStringLiteral(
            "Query Open: describes how to get information from the database. The different query types "
            "return data in different ways. The Standard query processes data from a single table one row "
            "at a time, this is the most common type. Right-click to 'morph' a query to a different type. "
            "Detail lines that appear below this line in the report can refer to any of this line's data. "
            "Detail lines that appear within a Query Open/Query Close bracket repeat for each row "
            "returned. "
            "Detail lines that appear after a Query Close return the last line and also summary function "
            "(Total, min, max, etc) data.");
    case kRwLineQueryClose:
        return QStringLiteral(
            "Query Close: terminates a query block. Detail lines that appear between this line and the "
            "matching Query Open in the report repeat for each row returned. Detail lines that appear "
            "after "
            "a Query Close display the last line and also summary function (Total, min, max, etc) data.");
    case kRwLinePageBreak:
        return QStringLiteral(
            "Page Break: Inserts a new page. If you put Page Break just before a Close Query, a new page "
            "will print for every record in the matching Open Query. ");
    case kRwLineClearHeaders:
        return QStringLiteral(
            "Clear Headers: Clears text lines left over from earlier queries and from records that span "
            "pages");
    case kRwLineDetail:
        return QStringLiteral(
            "Detail line: contains the description of text to print in the body of the report. It can be "
            "values from the database or static text. Values from the database are enclosed in {}. Use "
            "right-click to display the Fields list, add or delete columns and set this line as a preview "
            "header or footer. Double-click on a cell to display an editor for setting colors, fonts and "
            "formats");
    case kRwLineSectionOpen:
        return QStringLiteral(
            "Section Open: starts a section block. You can set Required Children to skip printing "
            "data/headings if there are no records in the child query. ");
    // Report Start and Report End are among the kinds that end up here, with a null text.
    default:
        return QString();
    }
}

// These are the flags stored in the item. flags() adds drag and drop to them for every valid
// index, so what a view learns from this choice is whether the row is enabled, selectable and
// editable.
Qt::ItemFlags TreeModel::flagsOfKind(int kind) {
    const Qt::ItemFlags moved = Qt::ItemIsDragEnabled | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    switch (kind) {
    case kRwLineQueryOpen:
    case kRwLineSectionOpen:
        return moved | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    case kRwLineDetail:
        return moved | Qt::ItemIsEditable;
    case kRwLineReportStart:
        return Qt::ItemIsEnabled;
    case kRwLineReportEnd:
        return Qt::NoItemFlags;
    default:
        return moved;
    }
}

// The item is returned without a parent, so the caller owns it until it hands it on.
QStandardItem* TreeModel::newItem(const XiHandle<XiRwReportLineImp>& line, int mode) {
    auto* item = new QStandardItem;
    const int kind = line->GetKind();
    item->setData(mode, kRwDisplayModeRole);
    item->setData(lineHelpText(kind), Qt::WhatsThisRole);
    // QStandardItem treats EditRole and DisplayRole as the same data, so this value is also what a
    // request for the display text gets.
    item->setData(QVariant::fromValue(XiRwReportLine(line)), Qt::EditRole);
    // One brush shared by every item rather than one made per line.
    static const QBrush kBlockBackground(Qt::lightGray, Qt::Dense6Pattern);
    if (kind != kRwLineDetail)
        item->setData(kBlockBackground, Qt::BackgroundRole);
    item->setFlags(flagsOfKind(kind));
    return item;
}

namespace {

// The items of one kind differ only in their line. Each new item copies the
// first one made for its kind, sharing its values (help text, mode, brush,
// flags) until its own line is set, instead of setting each value anew.
class ItemPrototypes {
public:
    // The mode is used only when a kind is first met; later copies of that kind take it from the
    // prototype. One ItemPrototypes therefore serves one mode. The tree gets clones even for the
    // first line of a kind, because the prototype itself is destroyed with this object.
    QStandardItem* Copy(const XiHandle<XiRwReportLineImp>& line, int mode) {
        const int kind = line->GetKind();
        for (const auto& [known, prototype] : prototypes_)
            if (known == kind)
                return WithLine(prototype->clone(), line);
        prototypes_.emplace_back(kind, std::unique_ptr<QStandardItem>(TreeModel::newItem(line, mode)));
        return prototypes_.back().second->clone();
    }

private:
    static QStandardItem* WithLine(QStandardItem* item, const XiHandle<XiRwReportLineImp>& line) {
        item->setData(QVariant::fromValue(XiRwReportLine(line)), Qt::EditRole);
        return item;
    }

    std::vector<std::pair<int, std::unique_ptr<QStandardItem>>> prototypes_; // kind, its first item
};

} // namespace

void TreeModel::setupModelData(const XiHandle<XiRwReportImp>& report, QList<QStandardItem*> parents,
                               int mode) {
    // Kept for the drag and drop methods, which edit the same report. An unset report leaves the
    // tree without rows.
    report_ = report;
    if (!report.IsSet())
        return;
    ItemPrototypes prototypes;
    // parents and indentations are parallel stacks: the item that takes new rows, and the level at
    // which it was pushed. The root is at level 0 and is never popped. Take Query Open, Detail,
    // Query Close, Detail, with Query Open an open kind: the first raises level to 1 and is
    // pushed, the Detail joins it, the Close lowers level to 0, joins it too and then pops it, and
    // the last Detail lands in the root.
    QList<int> indentations{0};
    int level = 0;
    const XiRwReportLineGroupImp& group = report->Lines();
    const int16_t count = group.GetLineCount();
    for (int16_t position = 0; position < count; ++position) {
        XiHandle<XiRwReportLineImp> line;
        group.GetLineAt(line, position);
        const int kind = line->GetKind();
        // The guard keeps a Close without an open block from taking the level below 0.
        if ((kind == kRwLineQueryClose || kind == kRwLineReportEnd) && level > 0)
            --level;
        QStandardItem* parent = parents.last();
        // Mode 0 shows every line, mode 1 leaves out Query Close and Section Open, and any other
        // mode shows none.
        const bool hidden = mode == 1 ? (kind == kRwLineQueryClose || kind == kRwLineSectionOpen) : mode != 0;
        if (hidden)
            continue;
        parent->appendRow(prototypes.Copy(line, mode));
        // A Close is the last child of the block it closes: the block's item
        // goes off the stack only after the Close has joined it.
        while (level < indentations.last() && parents.size() > 1) {
            parents.removeLast();
            indentations.removeLast();
        }
        if (XiRwIsOpenKind(kind))
            ++level;
        // The last child is the item appended just above, so the open line itself becomes the
        // parent of what follows.
        if (level > indentations.last() && parents.last()->rowCount() > 0) {
            parents.append(parents.last()->child(parents.last()->rowCount() - 1));
            indentations.append(level);
        }
    }
}

// ---- Drag and drop ----

namespace {

// The line an item holds, or null.
XiRwReportLineImp* LineOfItem(const QStandardItem* item) {
    XiHandle<XiRwReportLineImp> line;
    // The result is a plain pointer, and the handle that found it ends here: callers may use it
    // only as long as something else holds the line.
    return item && XiRwLineOfData(item->data(Qt::EditRole), line) ? line.Get() : nullptr;
}

// True when item is inner or lies somewhere below it.
bool IsWithin(const QStandardItem* item, const QStandardItem* inner) {
    // The walk starts at inner itself, so an item counts as within itself. parent() is null for a
    // top-level item, which ends the walk.
    for (const QStandardItem* at = inner; at; at = at->parent())
        if (at == item)
            return true;
    return false;
}

} // namespace

QStringList TreeModel::mimeTypes() const {
    return {kRwLineMimeType};
}

QMimeData* TreeModel::mimeData(const QModelIndexList& indexes) const {
    auto* mime = new QMimeData;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    QList<int> written;
    for (const QModelIndex& index : indexes) {
        XiHandle<XiRwReportLineImp> line;
        if (!index.isValid() || !XiRwLineOfData(index.data(Qt::EditRole), line))
            continue;
        const int position = line->IndexInGroup();
        // Several indexes may lead to the same line; writing it once makes the drop move it once.
        if (written.contains(position))
            continue;
        written.append(position);
        stream << QString::number(position);
    }
    mime->setData(kRwLineMimeType, bytes);
    return mime;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the empty area of the view; dropMimeData takes a drop there as
    // one after the last top-level row.
    if (!index.isValid())
        return QStandardItemModel::flags(index) | Qt::ItemIsDropEnabled;
    return QStandardItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// Counts the items in tree order, parent before children: with A holding B and C, followed by D,
// position 2 is C and 3 is D. This count equals the line's index in the group only while no line
// is hidden, so dropMimeData compares the item's line with the one it expects. A position past the
// last item gives null.
QStandardItem* TreeModel::itemForLine(int position) const {
    if (position < 0)
        return nullptr;
    int step = 0;
    std::function<QStandardItem*(QStandardItem*)> walk = [&](QStandardItem* parent) -> QStandardItem* {
        for (int row = 0; row < parent->rowCount(); ++row) {
            QStandardItem* item = parent->child(row);
            if (step++ == position)
                return item;
            if (QStandardItem* found = walk(item))
                return found;
        }
        return nullptr;
    };
    return walk(invisibleRootItem());
}

// The index just behind the item's whole block, taken as the greatest of three: behind its own
// line, behind its last child's block, and behind its matching Close. With Query Open at 1, a
// detail at 2 and a hidden Close at 3 these are 2, 3 and 4, so the result is 4. An item without a
// line gives 0, which dropPosition raises to 1.
int TreeModel::positionAfter(const QStandardItem* item) const {
    const XiRwReportLineImp* line = LineOfItem(item);
    if (!line || !report_.IsSet())
        return 0;
    const int position = report_->Lines().IndexOf(line);
    int after = position + 1;
    if (item->rowCount() > 0)
        after = std::max(after, positionAfter(item->child(item->rowCount() - 1)));
    // A display mode that hides Close lines still moves a block up to its Close.
    if (XiRwIsOpenKind(line->GetKind())) {
        XiHandle<XiRwReportLineImp> close;
        report_->FindCloseLine(close, position);
        if (close.IsSet())
            after = std::max(after, report_->Lines().IndexOf(close.Get()) + 1);
    }
    return after;
}

// Translates a tree place into an index in the group: behind the block of the sibling above, or,
// for row 0, directly behind the parent's own line. The invisible root has no line, so its row 0
// gives 1. With 5 lines the result lies in 1 to 4, and inserting at 4 pushes Report End to 5.
int TreeModel::dropPosition(const QStandardItem* parent, int row) const {
    int position = 1;
    if (row > 0)
        position = positionAfter(parent->child(std::min(row, parent->rowCount()) - 1));
    else if (const XiRwReportLineImp* line = LineOfItem(parent))
        position = report_->Lines().IndexOf(line) + 1;
    // Report Start stays first and Report End last.
    return std::clamp(position, 1, std::max(1, report_->Lines().GetLineCount() - 1));
}

bool TreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                             const QModelIndex& parent) {
    if (action == Qt::IgnoreAction)
        return true;
    if (column > 0 || !data || !report_.IsSet())
        return false;

    // The tree target: after the item dropped on, at its level.
    int beginRow = row;
    QModelIndex parentIndex = parent;
    // Qt passes row -1 for a drop on an item rather than between two. Dropped on row 2 of a block,
    // the lines become row 3 of that same block; they go inside an item only when dropped between
    // its children.
    if (row == -1) {
        beginRow = parent.isValid() ? parent.row() + 1 : rowCount();
        parentIndex = parent.isValid() ? parent.parent() : QModelIndex();
    }
    QStandardItem* parentItem = parentIndex.isValid() ? itemFromIndex(parentIndex) : invisibleRootItem();
    if (!parentItem)
        return false;
    beginRow = std::clamp(beginRow, 0, parentItem->rowCount());
    // The tree's counterpart of the clamp in dropPosition: with rows Report Start, a query and
    // Report End, a drop at row 3 goes to row 2, and one at row 0 to row 1.
    if (parentItem == invisibleRootItem() && beginRow > 0 && rowCount() > 0) {
        const XiRwReportLineImp* first = LineOfItem(item(0));
        const XiRwReportLineImp* last = LineOfItem(item(rowCount() - 1));
        if (first && first->GetKind() == kRwLineReportStart)
            beginRow = std::max(beginRow, 1);
        if (last && last->GetKind() == kRwLineReportEnd)
            beginRow = std::min(beginRow, rowCount() - 1);
    } else if (parentItem == invisibleRootItem()) {
        beginRow = std::min(1, rowCount());
    }

    // Every entry must name a shown line, and no block may go inside
    // itself; otherwise nothing moves.
    XiRwReportLineGroupImp& group = report_->Lines();
    // Positions are resolved to items and lines before the first move, because each move shifts
    // the numbers of other lines. A payload without entries moves nothing and still returns true.
    std::vector<std::pair<QStandardItem*, XiHandle<XiRwReportLineImp>>> sources;
    QDataStream stream(data->data(kRwLineMimeType));
    while (!stream.atEnd()) {
        QString text;
        stream >> text;
        bool ok = false;
        const int position = text.toInt(&ok, 10);
        if (stream.status() != QDataStream::Ok || !ok || position < 0 || position >= group.GetLineCount())
            return false;
        QStandardItem* source = itemForLine(position);
        XiHandle<XiRwReportLineImp> line;
        group.GetLineAt(line, position);
        // The walk up from parentItem also refuses a source that is itself the drop parent.
        if (!source || LineOfItem(source) != line.Get() || IsWithin(source, parentItem))
            return false;
        sources.emplace_back(source, line);
    }

    for (auto& [source, line] : sources) {
        QStandardItem* moved = source->clone();
        // Worked out anew for each source, since the previous move changed both the group and the
        // rows. beginRow grows by one each time, so the sources land one below the other in
        // payload order.
        const int target = dropPosition(parentItem, beginRow);
        XiHandle<XiRwReportLineImp> copy;
        line->Clone(copy);
        // Inserting before removing lets target be used as it is. Moving A behind C in S, A, B, C,
        // E inserts at 4, and removing the old A leaves S, B, C, A, E. The copy may thus end up
        // one lower than target, which is why its index is asked for again before the children
        // follow it.
        group.InsertAt(copy, target);
        group.Remove(line.Get());
        moved->setData(QVariant::fromValue(XiRwReportLine(copy)), Qt::EditRole);
        moved->setFlags(flagsOfKind(copy->GetKind()));
        if (source->rowCount() > 0)
            (void)moveChildren(source, moved, group.IndexOf(copy.Get()) + 1, 0);
        // The source item itself stays in the tree; after a move drag, Qt's item views remove the
        // dragged rows themselves.
        parentItem->insertRow(beginRow++, moved);
    }
    return true;
}

// Moves all children of from under to, starting at firstRow, and their lines to linePosition
// onwards; -1 leaves the report's lines where they are. Returns the position behind the last line
// moved, which a nested call hands back so that the next sibling's line follows its predecessor's
// descendants.
int TreeModel::moveChildren(QStandardItem* from, QStandardItem* to, int linePosition, int firstRow) {
    assert(from && to);
    const int count = from->rowCount();
    for (int i = 0; i < count; ++i) {
        QStandardItem* child = from->child(i);
        // clone() does not copy children, hence the recursive call below for a child that has
        // rows.
        QStandardItem* copy = child->clone();
        XiHandle<XiRwReportLineImp> line(LineOfItem(child));
        if (linePosition != -1 && line.IsSet() && report_.IsSet()) {
            XiRwReportLineGroupImp& group = report_->Lines();
            const int at = group.IndexOf(line.Get());
            // Removing a line from before the target shifts the target down by one. For a child at
            // 1 and linePosition 5, the line goes back in at 4 and the next one is again due at 5.
            if (at >= 0 && at < linePosition)
                --linePosition;
            group.Remove(line.Get());
            group.InsertAt(line, linePosition);
            ++linePosition;
        }
        if (child->rowCount() > 0)
            linePosition = moveChildren(child, copy, linePosition, 0);
        to->insertRow(firstRow + i, copy);
    }
    // The originals go only after the loop, so from->child(i) keeps its meaning throughout.
    from->removeRows(0, count);
    return linePosition;
}

// Looks for the line object itself rather than counting rows, so hidden lines do not disturb the
// search; a line that has no item gives null.
QStandardItem* TreeModel::itemOfLine(const XiRwReportLineImp* line) const {
    std::function<QStandardItem*(QStandardItem*)> walk = [&](QStandardItem* parent) -> QStandardItem* {
        for (int row = 0; row < parent->rowCount(); ++row) {
            QStandardItem* item = parent->child(row);
            if (LineOfItem(item) == line)
                return item;
            if (QStandardItem* found = walk(item))
                return found;
        }
        return nullptr;
    };
    // Without this test a null line would match the first item that holds no line.
    return line ? walk(invisibleRootItem()) : nullptr;
}

// The children take the item's own row and the ones after it, in their order, and the item ends up
// behind them without children: from row 2 with three children, they get rows 2 to 4 and it moves
// to 5. Only the tree changes; the report's lines keep their places.
void TreeModel::MoveChildrenUp(QStandardItem* item) {
    assert(item);
    QStandardItem* parent = item->parent() ? item->parent() : invisibleRootItem();
    (void)moveChildren(item, parent, -1, item->row());
}
