#pragma once

#include <QList>
#include <QStandardItemModel>
#include <QString>

#include "core/object.h"
#include "report/doc/report.h"

class QMimeData;
class QStandardItem;

// The drag payload type of report lines: each dragged line's position in
// the line group as a QDataStream QString of its decimal digits.
inline constexpr const char* kRwLineMimeType = "application/rpt_line";

// The designer's report model: one column, one item per report line in line
// order. A Query Open or Section Open item holds the lines up to and including
// its Query Close as children (the Close is its last child); a Close without
// an open block stays where it is. Each item keeps the line's handle as an
// XiRwReportLine under Qt::EditRole, the kind's help text under
// Qt::WhatsThisRole, the display mode under kRwDisplayModeRole and, for every
// kind but Detail, a light grey Dense6Pattern brush under Qt::BackgroundRole.
//
// The model shares the report with the designer window through the handle;
// the items hold further handles of its lines. GUI thread only.
class TreeModel : public QStandardItemModel {
    Q_OBJECT

public:
    // Loads the file into the report when a file of that name exists (the
    // load's own messages tell of a failure) and takes the name as its header
    // label; otherwise leaves the report as it is under "New Report". Mode 0
    // shows every line, 1 all but Query Close and Section Open lines, any
    // other value none.
    TreeModel(const QString& fileName, const XiHandle<XiRwReportImp>& report, int mode, QObject* parent);

    // The help text of a line kind; empty for Report Start, Report End and
    // unknown kinds.
    static QString lineHelpText(int kind);
    // The flags an item of the line kind carries.
    static Qt::ItemFlags flagsOfKind(int kind);
    // A new item for the line as the model shows it in the display mode:
    // the line, help text, mode, the kind's flags and, but for a Detail,
    // the grey background.
    static QStandardItem* newItem(const XiHandle<XiRwReportLineImp>& line, int mode);

    const XiHandle<XiRwReportImp>& GetReport() const noexcept { return report_; }

    // ---- Drag and drop: lines move with the lines they hold ----
    QStringList mimeTypes() const override;
    // One record per distinct line of the indexes, in index order.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Moves the dragged lines, in the tree and in the line group, after the
    // drop target at its level (never inside it). True when handled (an
    // ignored action is handled by doing nothing); false, with nothing
    // moved, for a column past 0, a payload entry that is no position of a
    // shown line, or a target inside a dragged block.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    // Every row may be dragged and dropped on; the kind's flags still decide
    // selection, editing and use.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Copies the children of from under to from row firstRow on and removes
    // them from from. When linePosition is not -1 their lines move in the
    // group to follow one another from that position (each line kept once);
    // answers the position after the last moved line.
    int moveChildren(QStandardItem* from, QStandardItem* to, int linePosition, int firstRow);
    // The item reached at that step of a pre-order walk of the tree (in mode
    // 0 the item of the line at that group position); null past the walk.
    QStandardItem* itemForLine(int position) const;
    // The item that holds that very line; null when none does (a line the
    // display mode hides).
    QStandardItem* itemOfLine(const XiRwReportLineImp* line) const;
    // Lifts the item's children into its parent at the item's row, in order;
    // their lines keep their places in the line group.
    void MoveChildrenUp(QStandardItem* item);

private:
    // Builds the rows from the report's lines, nesting them by kind.
    void setupModelData(const XiHandle<XiRwReportImp>& report, QList<QStandardItem*> parents, int mode);

    // The group position after the item's line and every line it holds.
    int positionAfter(const QStandardItem* item) const;
    // The group position at which a line dropped at row of parent goes, so
    // that the line order stays the tree's order; between Report Start and
    // Report End.
    int dropPosition(const QStandardItem* parent, int row) const;

    XiHandle<XiRwReportImp> report_; // the report whose lines the items hold
};
