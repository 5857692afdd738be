#pragma once

#include <QList>
#include <QString>

#include "core/object.h"
#include "report/doc/report_consumer.h"

class QStandardItem;
class QTreeView;
class preview_model;

// The consumer behind the designer's preview: each output line of the run
// becomes a row of its preview_model. A detail or page-header line with a
// header name opens a group row that holds the following lines of deeper
// levels, until a header or footer line of its level or a lower one closes
// it; page footers give no row; markers (clear headers, page break, end of
// pass, end of report) are plain rows of the open group. Groups whose name
// is the report's default expand name start expanded ("All": every group).
//
// The model holds this consumer through a handle; the consumer only points
// at the model and never deletes it. AttachToView hands the model and the
// delegate to the view's parent (the view itself when it has none), so that
// closing the preview frees model and consumer. GUI thread only.
class XiQtPreviewImp : public XiRwReportConsumerImp {
    XI_TYPE_KIND(XiQtPreviewImp, XiRwReportConsumerImp)

public:
    // Prepares the report's run with this consumer and makes the model.
    explicit XiQtPreviewImp(const XiHandle<XiRwReportImp>& report);
    ~XiQtPreviewImp() override;

    // The view the rows go to; set before AttachToView.
    void SetView(QTreeView* view) noexcept { view_ = view; }
    preview_model* GetModel() const noexcept { return model_; }

    // When the run was prepared: the view takes the model and the row
    // delegate and column 0 is as wide as the report. The model's owner
    // becomes the view's parent either way.
    // REQUIRES: a view was set.
    void AttachToView();

    // Adds the line to the rows; always goes on.
    [[nodiscard]] bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override;

private:
    // Pops the open groups that a header or footer line at level closes.
    void CloseGroups(int level);

    QTreeView* view_ = nullptr;      // the preview's tree view; not owned
    preview_model* model_ = nullptr; // the rows; owned through its Qt parent
    QList<QStandardItem*> parents_;  // open group items, the model's root first
    QList<int> indentations_;        // the level of each open group, 0 for the root
    QString defaultExpandName_;      // "All", "None" or a header name
};
