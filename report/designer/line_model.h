#pragma once

#include <QList>
#include <QStandardItemModel>
#include <QString>

#include "core/object.h"
#include "report/doc/report.h"

class QStandardItem;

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

    const XiHandle<XiRwReportImp>& GetReport() const noexcept { return report_; }

private:
    // Builds the rows from the report's lines, nesting them by kind.
    void setupModelData(const XiHandle<XiRwReportImp>& report, QList<QStandardItem*> parents, int mode);

    XiHandle<XiRwReportImp> report_; // the report whose lines the items hold
};
