#pragma once

#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "core/object.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"

// The rows of a report preview. The report runs into the consumer one slice
// (at most XiRwReportImp::kFetchSteps steps) at a time, as the view asks for
// more rows; the consumer appends the rows. Each row holds its output line
// as an XiRwOutputLine under Qt::DisplayRole.
//
// The model holds the report and the consumer through handles; the consumer
// only points at the model, so destroying the model frees both. It is owned
// through its Qt parent. GUI thread only.
class preview_model : public QStandardItemModel {
    Q_OBJECT

public:
    // Headed by the report's directory and file name.
    preview_model(const XiHandle<XiRwReportImp>& report, const XiHandle<XiRwReportConsumerImp>& consumer,
                  QObject* parent);
    ~preview_model() override;

    // True until the report's run has reached its end once.
    bool canFetchMore(const QModelIndex& parent) const override;
    // Runs the next slice of the report into the consumer.
    void fetchMore(const QModelIndex& parent) override;

private:
    XiHandle<XiRwReportImp> report_;           // the report previewed; released last
    XiHandle<XiRwReportConsumerImp> consumer_; // receives the output lines
    bool ranToEnd_ = false;                    // the run has finished once: no rerun of the rows
};

// Paints a preview row from its output line: the line's columns side by
// side, 3 pixels apart, each at its width in its font and colour (the
// line's colour when its own is invalid), HTML columns as rich text at their
// width; a page break as a blue marker. Clear-header and end-of-pass rows
// are 2 pixels high and paint nothing. A row without an output line is the
// styled delegate's.
class RWPreviewDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit RWPreviewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
