#include "report/designer/line_model.h"

#include <QBrush>
#include <QFileInfo>
#include <QStandardItem>

#include "report/designer/designer_types.h"

TreeModel::TreeModel(const QString& fileName, const XiHandle<XiRwReportImp>& report, int mode,
                     QObject* parent)
    : QStandardItemModel(parent) {
    XiRwRegisterDesignerTypes();
    QList<QStandardItem*> parents{invisibleRootItem()};
    QString label = "New Report";
    const QFileInfo file(fileName);
    if (!fileName.isEmpty() && file.exists() && report.IsSet()) {
        // A failed read has told the user already; the model then shows
        // what the report holds.
        (void)report->Load(XiRwFromQt(file.absolutePath()), XiRwFromQt(file.fileName()));
        label = fileName;
    }
    setHorizontalHeaderLabels({label});
    setupModelData(report, parents, mode);
}

QString TreeModel::lineHelpText(int kind) {
    switch (kind) {
    case kRwLineQueryOpen:
        return "Query Open: describes how to get information from the database. The different query types "
               "return data in different ways. The Standard query processes data from a single table one row "
               "at a time, this is the most common type. Right-click to 'morph' a query to a different type. "
               "Detail lines that appear below this line in the report can refer to any of this line's data. "
               "Detail lines that appear within a Query Open/Query Close bracket repeat for each row "
               "returned. "
               "Detail lines that appear after a Query Close return the last line and also summary function "
               "(Total, min, max, etc) data.";
    case kRwLineQueryClose:
        return "Query Close: terminates a query block. Detail lines that appear between this line and the "
               "matching Query Open in the report repeat for each row returned. Detail lines that appear "
               "after "
               "a Query Close display the last line and also summary function (Total, min, max, etc) data.";
    case kRwLinePageBreak:
        return "Page Break: Inserts a new page. If you put Page Break just before a Close Query, a new page "
               "will print for every record in the matching Open Query. ";
    case kRwLineClearHeaders:
        return "Clear Headers: Clears text lines left over from earlier queries and from records that span "
               "pages";
    case kRwLineDetail:
        return "Detail line: contains the description of text to print in the body of the report. It can be "
               "values from the database or static text. Values from the database are enclosed in {}. Use "
               "right-click to display the Fields list, add or delete columns and set this line as a preview "
               "header or footer. Double-click on a cell to display an editor for setting colors, fonts and "
               "formats";
    case kRwLineSectionOpen:
        return "Section Open: starts a section block. You can set Required Children to skip printing "
               "data/headings if there are no records in the child query. ";
    default:
        return QString();
    }
}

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

void TreeModel::setupModelData(const XiHandle<XiRwReportImp>& report, QList<QStandardItem*> parents,
                               int mode) {
    report_ = report;
    if (!report.IsSet())
        return;
    QList<int> indentations{0};
    int level = 0;
    const XiRwReportLineGroupImp& group = report->Lines();
    const int16_t count = group.GetLineCount();
    for (int16_t position = 0; position < count; ++position) {
        XiHandle<XiRwReportLineImp> line;
        group.GetLineAt(line, position);
        const int kind = line->GetKind();
        if ((kind == kRwLineQueryClose || kind == kRwLineReportEnd) && level > 0)
            --level;
        QStandardItem* parent = parents.last();
        const bool hidden = mode == 1 ? (kind == kRwLineQueryClose || kind == kRwLineSectionOpen) : mode != 0;
        if (hidden)
            continue;
        auto* item = new QStandardItem;
        item->setData(mode, kRwDisplayModeRole);
        item->setData(lineHelpText(kind), Qt::WhatsThisRole);
        item->setData(QVariant::fromValue(XiRwReportLine(line)), Qt::EditRole);
        if (kind != kRwLineDetail)
            item->setData(QBrush(Qt::lightGray, Qt::Dense6Pattern), Qt::BackgroundRole);
        item->setFlags(flagsOfKind(kind));
        parent->appendRow(item);
        // A Close is the last child of the block it closes: the block's item
        // goes off the stack only after the Close has joined it.
        while (level < indentations.last() && parents.size() > 1) {
            parents.removeLast();
            indentations.removeLast();
        }
        if (XiRwIsOpenKind(kind))
            ++level;
        if (level > indentations.last() && parents.last()->rowCount() > 0) {
            parents.append(parents.last()->child(parents.last()->rowCount() - 1));
            indentations.append(level);
        }
    }
}
