#pragma once

// Steps the designer's Xvfb probes and tests share: the lines of a report
// filled in order, the designer window shown over a model of its report, and
// the row of a line in such a model.

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QModelIndex>
#include <QTreeView>

#include <functional>

#include "report/designer/designer_types.h"
#include "report/designer/designer_window.h"
#include "report/designer/line_model.h"
#include "report/doc/report.h"

// The lines of a report as a probe fills them: each appended line goes
// before the report's end line, so the lines stand in the order appended.
// The report outlives this.
struct ProbeReportLines {
    explicit ProbeReportLines(const XiHandle<XiRwReportImp>& report) : group(report->Lines()), owner(&group) {}
    void Append(const XiHandle<XiRwReportLineImp>& line) { group.InsertAt(line, group.GetLineCount() - 1); }

    XiRwReportLineGroupImp& group;
    const XiHandle<XiRwReportLineGroupImp> owner; // the group, as a new line takes it
};

// The model index of the line, every row of the model walked; invalid when
// the model does not show it.
inline QModelIndex LineIndexOf(const QAbstractItemModel* model, const XiRwReportLineImp* line) {
    QModelIndex found;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            XiHandle<XiRwReportLineImp> held;
            if (XiRwLineOfData(index.data(Qt::EditRole), held) && held.Get() == line)
                found = index;
            walk(index);
        }
    };
    walk(QModelIndex());
    return found;
}

// The window's report shown as a person sees it: a model of it on the view
// (owned by the window) whose selection drives the window's actions, every
// row expanded, the table fields hidden, the window at the screen's corner.
inline TreeModel* ShowDesignerWindow(QNRW& window) {
    auto* model = new TreeModel(QString(), window.GetReport(), 0, &window);
    window.view->setModel(model);
    QObject::connect(window.view->selectionModel(), &QItemSelectionModel::selectionChanged, &window,
                     &QNRW::updateActions);
    window.view->expandAll();
    window.TableFields->hide();
    window.move(0, 0);
    window.show();
    return model;
}
