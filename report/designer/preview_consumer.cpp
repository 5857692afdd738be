/*
 * Turns a report's output lines into a tree of items. The constructor makes the model, and
 * AttachToView puts it on the view; from then on the model's fetches drive OutputLine, which
 * appends each row under the innermost open group. The open groups are two parallel stacks,
 * parents_ and indentations_, which must grow and shrink together and keep the model's root at the
 * bottom.
 */
#include "report/designer/preview_consumer.h"

#include <QHeaderView>
#include <QStandardItem>
#include <QTreeView>

#include <cassert>

#include "report/designer/designer_types.h"
#include "report/designer/preview_model.h"
#include "report/doc/output_line.h"
#include "report/doc/report.h"

XiQtPreviewImp::XiQtPreviewImp(const XiHandle<XiRwReportImp>& report) : XiRwReportConsumerImp(report) {
    defaultExpandName_ = report.IsSet() ? report->defaultExpandLevel : QString();
    // The handle the model takes must not be the last one while this
    // constructor still runs.
    IncRef();
    model_ = new preview_model(report, XiHandle<XiRwReportConsumerImp>(this), nullptr);
    DecRef();
    model_->invisibleRootItem()->setData(0, Qt::UserRole);
    parents_.append(model_->invisibleRootItem());
    indentations_.append(0);
}

XiQtPreviewImp::~XiQtPreviewImp() = default;

void XiQtPreviewImp::AttachToView() {
    assert(view_);
    QObject* owner = view_->parent() ? view_->parent() : view_;
    model_->setParent(owner);
    if (!IsPrepared())
        return;
    XiRwReportImp* report = GetReport();
    // The model's canFetchMore gives false while IsFinished holds, so the flag is cleared before
    // setModel lets the view ask for rows.
    report->ClearFinished();
    view_->setItemDelegate(new RWPreviewDelegate(owner));
    view_->setModel(model_);
    view_->header()->show();
    view_->setColumnWidth(0, report->GetWidth());
    // A report that ran to its end in the first fetch can run again later.
    if (report->IsFinished())
        report->Reset();
}

void XiQtPreviewImp::CloseGroups(int level) {
    // The size test keeps the root in place whatever the level. With groups of levels 0, 1 and 2
    // open, a level 1 line pops 2 and 1 and lands under the level 0 group.
    while (parents_.size() > 1 && level <= indentations_.last()) {
        parents_.removeLast();
        indentations_.removeLast();
    }
}

bool XiQtPreviewImp::OutputLine(const XiHandle<XiRwOutputLineImp>& line) {
    const QVariant value = QVariant::fromValue(XiRwOutputLine(line));
    switch (line->GetKind()) {
    case kRwOutClearHeaders:
    case kRwOutPageBreak:
    case kRwOutEndOfPass:
    case kRwOutEndOfReport: {
        auto* item = new QStandardItem;
        item->setData(value, Qt::DisplayRole);
        item->setFlags(Qt::NoItemFlags);
        parents_.last()->appendRow(item);
        return true;
    }
    case kRwOutPageHeader:
    case kRwOutDetail:
        break;
    default:
        return true;
    }
    auto* item = new QStandardItem;
    const int level = static_cast<int16_t>(line->GetLevel());
    item->setData(value, Qt::DisplayRole);
    item->setData(line->GetBrush(), Qt::BackgroundRole);
    item->setFlags(Qt::NoItemFlags);
    const QString& name = line->GetPreviewName();
    // An unnamed line that is no footer closes nothing, so it joins the open group whatever its
    // own level is.
    if (!name.isEmpty() || line->IsPreviewFooter())
        CloseGroups(level);
    // Closing comes before appending, so a footer becomes a sibling of the header row it closes,
    // not its child.
    parents_.last()->appendRow(item);
    if (name.isEmpty())
        return true;
    item->setData(name, Qt::UserRole + 1);
    indentations_.append(level);
    parents_.append(item);
    if (view_ && (name == defaultExpandName_ || defaultExpandName_ == "All")) {
        // An item has a valid index only once it is in the model, hence after appendRow.
        const QModelIndex index = model_->indexFromItem(item);
        view_->expand(index);
        view_->expand(index.parent());
    }
    return true;
}
