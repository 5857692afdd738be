#include "report/designer/designer_window.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardItem>
#include <QTreeView>
#include <QWhatsThis>

#include "platform/ui/common_dialogs.h"
#include "report/designer/designer_types.h"
#include "report/designer/line_delegate.h"
#include "report/designer/line_model.h"
#include "report/doc/detail_line.h"

QNRW::QNRW(QString name, QWidget* parent) : QMainWindow(parent, Qt::WindowFlags()) {
    XiRwRegisterDesignerTypes();
    setupUi(this);
    TableFields->setWindowTitle("Available Fields");

    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->setDragDropOverwriteMode(false);
    view->setDragDropMode(QAbstractItemView::InternalMove);
    view->setDropIndicatorShown(true);
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    view->setAutoExpandDelay(-1);

    reportChanged = false;
    menubar->addAction(QWhatsThis::createAction(this));

    view->setItemDelegate(new RWDelegate(nullptr));

    fileName = name;
    layoutMode = 0;
    reportNew();
    if (!fileName.isEmpty()) {
        layoutMode = 1;
        reportOpen();
        for (QAction* action : {actionInsertQueryOpen_std, actionInsertQueryOpen_tpl,
                                actionInsertQueryOpen_agg, actionInsertQueryOpen_scr, actionMorphToStandard,
                                actionMorphToTemplate, actionMorphToAggregate, actionMorphToScript})
            action->setVisible(false);
        menuMorph_Query_to->setVisible(false);
        menuMorph_Query_to->menuAction()->setVisible(false);
        // The preview dialog that opened the window reloads the file.
        if (parent && parent->metaObject()->indexOfSlot("reportOpen(QString)") >= 0) {
            const bool connected =
                static_cast<bool>(connect(this, SIGNAL(closing(QString)), parent, SLOT(reportOpen(QString))));
            Q_ASSERT(connected);
            (void)connected;
        }
    }

    RWDelegate* delegate = GetDelegate();
    bool connected =
        static_cast<bool>(
            connect(rptFields, &QTreeWidget::itemDoubleClicked, delegate, &RWDelegate::insertText)) &&
        static_cast<bool>(connect(delegate, &RWDelegate::addTable, this, &QNRW::addFieldsTreeTable)) &&
        static_cast<bool>(connect(linesMenu, &QMenu::aboutToShow, this, &QNRW::updateActions)) &&
        connectActions() &&
        static_cast<bool>(connect(delegate, &RWDelegate::setRptChanged, this, &QNRW::setReportChanged));
    Q_ASSERT(connected);
    (void)connected;
    updateActions();
}

QNRW::~QNRW() {
    QAbstractItemDelegate* delegate = view->itemDelegate();
    view->setItemDelegate(nullptr);
    delete delegate;
}

RWDelegate* QNRW::GetDelegate() const {
    return qobject_cast<RWDelegate*>(view->itemDelegate());
}

bool QNRW::connectActions() {
    const std::pair<QAction*, void (QNRW::*)()> plain[] = {
        {actionNewReport, &QNRW::reportNew},
        {actionOpenReport, &QNRW::reportOpen},
        {actionSaveAsReport, &QNRW::reportSaveAs},
        {actionNewWindow, &QNRW::newWindow},
        {actionExpandReport, &QNRW::expandAll},
        {actionCollapseReport, &QNRW::collapseAll},
        {actionPreviewReport, &QNRW::reportPreview},
        {actionPrintPDF, &QNRW::reportPrintPDF},
        {actionPrintReport, &QNRW::reportPrint},
        {actionInsertDetail, &QNRW::insertDetail},
        {actionInsertPageHeader, &QNRW::insertHeader},
        {actionInsertPageFooter, &QNRW::insertFooter},
        {actionInsertQueryOpen_std, &QNRW::insertQueryOpen},
        {actionInsertQueryOpen_agg, &QNRW::insertQueryOpen},
        {actionInsertQueryOpen_scr, &QNRW::insertQueryOpen},
        {actionInsertQueryOpen_tpl, &QNRW::insertQueryOpen},
        {actionInsertSectionOpen, &QNRW::insertSectionOpen},
        {actionInsertQueryClose, &QNRW::insertQueryClose},
        {actionInsertPageBreak, &QNRW::insertPageBreak},
        {actionInsertClearHeaders, &QNRW::insertClearHeaders},
        {actionLineProperties, &QNRW::lineProperties},
        {actionDeleteDetail, &QNRW::deleteDetail},
        {actionShowTableFields, &QNRW::openTableFields},
        {actionMorphToStandard, &QNRW::morphQuery},
        {actionMorphToTemplate, &QNRW::morphQuery},
        {actionMorphToAggregate, &QNRW::morphQuery},
        {actionMorphToScript, &QNRW::morphQuery},
        {actionSetPreviewHdr, &QNRW::setPreviewHeader},
        {actionSetPreviewFtr, &QNRW::setPreviewFooter},
        {actionCopyLayout, &QNRW::copyLayout},
        {actionPasteLayout, &QNRW::pasteLayout},
        {actionChangeQueryName, &QNRW::changeQueryName},
        {actionReportSettings, &QNRW::reportSettings},
    };
    bool all = true;
    for (const auto& [action, slot] : plain)
        all = static_cast<bool>(connect(action, &QAction::triggered, this, slot)) && all;
    all = static_cast<bool>(
              connect(actionSaveReport, &QAction::triggered, this, [this] { (void)reportSave(); })) &&
          all;
    all = static_cast<bool>(connect(actionExit, &QAction::triggered, this, &QWidget::close)) && all;
    return all;
}

// ---------------------------------------------------------------------------
// The report and its model

void QNRW::showModel(TreeModel* model) {
    QAbstractItemModel* old = view->model();
    view->setModel(model);
    if (old && old->parent() == this)
        delete old;
    const bool connected = static_cast<bool>(
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &QNRW::updateActions));
    Q_ASSERT(connected);
    (void)connected;
}

void QNRW::reportNew() {
    report = XiMake<XiRwReportImp>(uint8_t{0});
    showModel(new TreeModel(QString(), report, 0, this));
    reportChanged = false;
}

void QNRW::reportOpen() {
    if (fileName.isEmpty())
        return;
    report = XiMake<XiRwReportImp>(uint8_t{0});
    showModel(new TreeModel(fileName, report, layoutMode, this));
    view->setColumnWidth(0, report->GetWidth());
    view->expandAll();
    reportChanged = false;
}

void QNRW::commitOpenEditor() {
    const QModelIndex current = view->currentIndex();
    QWidget* editor = current.isValid() ? view->indexWidget(current) : nullptr;
    if (editor)
        view->itemDelegate()->setModelData(editor, view->model(), current);
}

bool QNRW::reportSave() {
    commitOpenEditor();
    const QFileInfo file(fileName);
    const XiString directory = fileName.isEmpty() ? XiString() : XiRwFromQt(file.absolutePath());
    const XiString name = fileName.isEmpty() ? XiString() : XiRwFromQt(file.fileName());
    if (!report->Save(directory, name))
        return false;
    if (fileName.isEmpty() && !report->fileName.IsEmpty())
        fileName = XiRwToQt(ReportPathText(*report));
    reportChanged = false;
    return true;
}

void QNRW::setReportChanged() {
    reportChanged = true;
}

QTreeView* QNRW::getFieldsList() {
    return TableFields->findChild<QTreeWidget*>("rptFields");
}

void QNRW::expandAll() {
    view->expandAll();
}

void QNRW::collapseAll() {
    view->collapseAll();
}

void QNRW::openTableFields() {
    TableFields->show();
    TableFields->raise();
}

// ---------------------------------------------------------------------------
// The current line

void QNRW::updateActions() {
    const QModelIndex current = view->currentIndex();
    auto* model = qobject_cast<QStandardItemModel*>(view->model());
    if (!current.isValid() || !model)
        return;
    view->closePersistentEditor(current);
    const QList<QStandardItem*> items = model->findItems(QString(), Qt::MatchWildcard | Qt::MatchRecursive);
    for (QStandardItem* item : items) {
        XiHandle<XiRwReportLineImp> line;
        if (!XiRwLineOfData(item->data(Qt::EditRole), line))
            continue;
        const int kind = line->GetKind();
        if (item->index() != current) {
            item->setData(kind == kRwLineDetail ? QBrush(Qt::white, Qt::SolidPattern)
                                                : QBrush(Qt::lightGray, Qt::Dense6Pattern),
                          Qt::BackgroundRole);
            continue;
        }
        item->setData(QBrush(Qt::yellow, Qt::Dense6Pattern), Qt::BackgroundRole);
        const bool query = kind == kRwLineQueryOpen;
        for (QAction* action :
             {actionMorphToStandard, actionMorphToTemplate, actionMorphToAggregate, actionMorphToScript})
            action->setEnabled(query);
        const bool detail = kind == kRwLineDetail;
        actionSetPreviewHdr->setEnabled(detail);
        actionSetPreviewFtr->setEnabled(detail);
        if (detail && line->IsKindOf(XiRwReportDetailImp::StaticTypeId())) {
            const auto& d = static_cast<const XiRwReportDetailImp&>(*line);
            actionSetPreviewHdr->setChecked(!d.GetPreviewName().isEmpty());
            actionSetPreviewFtr->setChecked(d.GetPreviewFooter());
        }
    }
    view->expandAll();
    // Lines without an editor (closes, page breaks, Start and End) are
    // current without one.
    if (current.flags() & Qt::ItemIsEditable)
        view->edit(current);
}

// ---------------------------------------------------------------------------
// Closing

void QNRW::closeEvent(QCloseEvent* event) {
    if (reportChanged) {
        const int answer = plat::QtMessageBoxRun(
            nullptr, windowTitle(), tr("The report has been modified."),
            tr("Do you want to save your changes?"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        // A save that did not happen (a failed write, a cancelled name)
        // keeps the window, so that the changes are not lost with it.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !reportSave())) {
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    if (layoutMode == 1)
        Q_EMIT closing(fileName);
    event->accept();
}

// ---------------------------------------------------------------------------
// The commands that the designer's command set completes: line inserts and
// deletes, the other file commands, preview and print, the fields tree,
// morphing and renaming, line properties and layouts.

void QNRW::addFieldsTreeTable(QString&, QString&) {}
void QNRW::insertDetail() {}
void QNRW::insertHeader() {}
void QNRW::insertFooter() {}
void QNRW::insertQueryOpen() {}
void QNRW::insertSectionOpen() {}
void QNRW::insertQueryClose() {}
void QNRW::insertPageBreak() {}
void QNRW::insertClearHeaders() {}
void QNRW::deleteDetail() {}
void QNRW::reportSaveAs() {}
void QNRW::reportPreview() {}
void QNRW::reportPrint() {}
void QNRW::newWindow() {}
void QNRW::reportPrintPDF() {}
void QNRW::setPreviewHeader() {}
void QNRW::setPreviewFooter() {}
void QNRW::morphQuery() {}
void QNRW::lineProperties() {}
void QNRW::reportSettings() {}
void QNRW::copyLayout() {}
void QNRW::pasteLayout() {}
void QNRW::changeQueryName() {}
