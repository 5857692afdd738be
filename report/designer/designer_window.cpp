#include "report/designer/designer_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardItem>
#include <QTextEdit>
#include <QTreeView>
#include <QWhatsThis>

#include "platform/ui/common_dialogs.h"
#include "report/designer/designer_types.h"
#include "report/designer/line_delegate.h"
#include "report/designer/line_editor.h"
#include "report/designer/line_model.h"
#include "report/designer/report_settings.h"
#include "report/doc/detail_line.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"

namespace {

// The file dialogs' filter of report files.
constexpr const char* kReportFilter = "Reports(*.rpt)";

} // namespace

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

    layoutMode = 0;
    reportNew();
    fileName = name;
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
    TableFields->hide();
    // The changes are saved first; a save that did not happen (a cancelled
    // name, a failed write) keeps the report, so that they are not lost.
    if (reportChanged && !reportSave())
        return;
    // A new report has no file yet: a plain Save must ask for one rather
    // than write over the report opened before.
    fileName.clear();
    report = XiMake<XiRwReportImp>(uint8_t{0});
    showModel(new TreeModel(QString(), report, 0, this));
    rebuildFieldsTree();
    reportChanged = false;
}

void QNRW::reportOpen() {
    // As for New: changes that could not be saved keep the report.
    if (reportChanged && !reportSave())
        return;
    if (layoutMode == 0)
        fileName = plat::QtFileDialogRun(this, "Find Report File", QDir::currentPath(), kReportFilter, false);
    if (fileName.isEmpty()) {
        // The report and its tree stay; with no file name a later Save asks
        // for one.
        (void)plat::QtMessageBoxRun(this, "File Not Found", "Sorry, this is not a valid file.", QString(),
                                    QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // The file is read into the report object the window holds, so that
    // whoever else holds it sees the lines read.
    showModel(new TreeModel(fileName, report, layoutMode, this));
    installOpenDelegate();
    rebuildFieldsTree();
    view->setColumnWidth(0, report->GetWidth());
    view->expandAll();
    reportChanged = false;
}

void QNRW::installOpenDelegate() {
    auto* delegate = new RWDelegate(nullptr);
    QAbstractItemDelegate* old = view->itemDelegate();
    view->setItemDelegate(delegate);
    // An editor of the old delegate may still be on its way out; the
    // window owns the delegate until it goes.
    if (old) {
        old->setParent(this);
        old->deleteLater();
    }
    const bool connected =
        static_cast<bool>(
            connect(rptFields, &QTreeWidget::itemDoubleClicked, delegate, &RWDelegate::insertText)) &&
        static_cast<bool>(connect(delegate, &RWDelegate::addTable, this, &QNRW::addFieldsTreeTable)) &&
        static_cast<bool>(connect(delegate, &RWDelegate::setRptChanged, this, &QNRW::setReportChanged));
    Q_ASSERT(connected);
    (void)connected;
    view->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::SelectedClicked);
}

void QNRW::commitOpenEditor() {
    const QModelIndex current = view->currentIndex();
    QWidget* editor = current.isValid() ? view->indexWidget(current) : nullptr;
    if (editor)
        view->itemDelegate()->setModelData(editor, view->model(), current);
}

bool QNRW::reportSave() {
    commitOpenEditor();
    if (fileName.isEmpty()) {
        const QString chosen =
            plat::QtFileDialogRun(this, "Find Report File", QDir::currentPath(), kReportFilter, true);
        // A cancelled name writes nothing and leaves the changes unsaved.
        if (chosen.isEmpty())
            return false;
        fileName = chosen;
    }
    return saveUnderFileName();
}

bool QNRW::saveUnderFileName() {
    const QFileInfo file(fileName);
    if (!report->Save(XiRwFromQt(file.absolutePath()), XiRwFromQt(file.fileName())))
        return false;
    // The changes count as saved only once the file is written.
    reportChanged = false;
    return true;
}

void QNRW::reportSaveAs() {
    const QString chosen =
        plat::QtFileDialogRun(this, "Save Report As", QDir::currentPath(), kReportFilter, true);
    if (chosen.isEmpty())
        return;
    fileName = chosen;
    commitOpenEditor();
    (void)saveUnderFileName();
}

void QNRW::newWindow() {
    auto* window = new QNRW();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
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
// The context menu

void QNRW::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillContextMenu(menu);
    (void)menu.exec(event->globalPos());
}

void QNRW::fillContextMenu(QMenu& menu) {
    menu.addActions({actionInsertDetail, actionInsertPageHeader, actionInsertPageFooter});
    if (layoutMode == 0) {
        menu.addSeparator();
        menu.addActions({actionInsertQueryOpen_std, actionInsertQueryOpen_agg, actionInsertQueryOpen_scr,
                         actionInsertQueryOpen_tpl, actionInsertSectionOpen, actionInsertQueryClose});
    }
    menu.addSeparator();
    menu.addActions({actionInsertPageBreak, actionInsertClearHeaders});
    menu.addSeparator();
    menu.addAction(actionDeleteDetail);
    menu.addSeparator();
    XiHandle<XiRwReportLineImp> line;
    if (!XiRwLineOfData(view->currentIndex().data(Qt::EditRole), line))
        return;
    if (line->GetKind() == kRwLineDetail && line->IsKindOf(XiRwReportDetailImp::StaticTypeId())) {
        const auto& detail = static_cast<const XiRwReportDetailImp&>(*line);
        actionSetPreviewHdr->setChecked(!detail.GetPreviewName().isEmpty());
        actionSetPreviewFtr->setChecked(detail.GetPreviewFooter());
        menu.addActions({actionSetPreviewHdr, actionSetPreviewFtr, actionLineProperties, actionCopyLayout,
                         actionPasteLayout});
    } else if (line->GetKind() == kRwLineQueryOpen && layoutMode == 0) {
        // Not the Tools menu's order: Script comes before Aggregate here.
        QMenu* morph = menu.addMenu("Morph Query to...");
        morph->addActions(
            {actionMorphToStandard, actionMorphToTemplate, actionMorphToScript, actionMorphToAggregate});
    }
}

// ---------------------------------------------------------------------------
// Line properties and report settings

namespace {

// Closes an editor open on the view's current item without writing it and
// opens a new one from the line, so that it shows what a dialog changed.
void ReopenCurrentEditor(QTreeView* view) {
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || !view->indexWidget(current))
        return;
    view->closePersistentEditor(current);
    view->edit(current);
}

} // namespace

void QNRW::lineProperties() {
    const QModelIndex current = view->currentIndex();
    XiHandle<XiRwReportLineImp> line;
    if (!current.isValid() || !XiRwLineOfData(current.data(Qt::EditRole), line) ||
        line->GetKind() != kRwLineDetail || !line->IsKindOf(XiRwReportDetailImp::StaticTypeId()))
        return;
    XiHandle<XiRwReportDetailImp> detail(static_cast<XiRwReportDetailImp*>(line.Get()));
    const QFont oldFont = detail->GetFont();
    const QColor oldColor = detail->GetTextColor();
    if (!RWLineEditor::editLine(detail, this))
        return;
    // The open editor holds the columns' fonts and colours: what it holds is
    // written before the columns are given the line's, and it is reopened
    // afterwards, so that closing it later does not put the old ones back.
    commitOpenEditor();
    const int columns = detail->GetColumnCount();
    const QFont font = detail->GetFont();
    if (font != oldFont && !font.family().isEmpty() && columns > 0 &&
        plat::QtMessageBoxRun(
            this, tr("Set Column Fonts"), tr("Would you like to set this font for all columns?"), QString(),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) == QMessageBox::Yes) {
        for (int i = 0; i < columns; ++i)
            detail->SetColumnFont(font, i);
    }
    const QColor color = detail->GetTextColor();
    if (color.name() != oldColor.name() && columns > 0 &&
        plat::QtMessageBoxRun(
            this, tr("Set Column Color"), tr("Would you like to set this color for all columns?"), QString(),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) == QMessageBox::Yes) {
        for (int i = 0; i < columns; ++i)
            detail->SetColumnColor(color, i);
    }
    if (auto* model = qobject_cast<QStandardItemModel*>(view->model()))
        if (QStandardItem* item = model->itemFromIndex(current))
            item->setData(detail->GetBackground(), Qt::BackgroundRole);
    ReopenCurrentEditor(view);
    setReportChanged();
}

void QNRW::reportSettings() {
    setReportChanged();
    // As for the line properties: the open editor would put back the fonts
    // the settings may push into the columns.
    commitOpenEditor();
    if (RWReportEditor::editReport(report, this))
        ReopenCurrentEditor(view);
}

// ---------------------------------------------------------------------------
// Inserting and deleting lines

namespace {

// The line an item holds, or null.
XiRwReportLineImp* LineOfItem(const QStandardItem* item) {
    XiHandle<XiRwReportLineImp> line;
    return item && XiRwLineOfData(item->data(Qt::EditRole), line) ? line.Get() : nullptr;
}

// The parent item, the model's root for a top-level item.
QStandardItem* ParentOf(QStandardItemModel& model, QStandardItem* item) {
    return item->parent() ? item->parent() : model.invisibleRootItem();
}

} // namespace

bool QNRW::insertLine(const LineMaker& make) {
    auto* model = qobject_cast<TreeModel*>(view->model());
    if (!model || !report.IsSet())
        return false;
    XiRwReportLineGroupImp& group = report->Lines();
    QStandardItem* current = model->itemFromIndex(view->currentIndex().siblingAtColumn(0));
    const XiRwReportLineImp* after = LineOfItem(current);
    if (!after) {
        after = group.LineAt(0); // Report Start
        current = model->itemOfLine(after);
    }
    if (after->GetKind() == kRwLineReportEnd)
        return false;

    // The item goes where the line goes: first inside an open block, after
    // the block for its Close, else after the current item.
    QStandardItem* parent = model->invisibleRootItem();
    int row = 0;
    if (current && XiRwIsOpenKind(after->GetKind())) {
        parent = current;
    } else if (current && after->GetKind() == kRwLineQueryClose && current->parent() &&
               current->row() == current->parent()->rowCount() - 1) {
        QStandardItem* block = current->parent();
        parent = ParentOf(*model, block);
        row = block->row() + 1;
    } else if (current) {
        parent = ParentOf(*model, current);
        row = current->row() + 1;
    }
    XiHandle<XiRwReportLineImp> line;
    make(line, after);
    if (!line.IsSet())
        return false;
    const int mode = current ? current->data(kRwDisplayModeRole).toInt() : 0;
    parent->insertRow(row, TreeModel::newItem(line, mode));
    // Every insert is a change the close prompt must offer to save.
    setReportChanged();
    return true;
}

void QNRW::insertDetailLine(int32_t detailKind) {
    commitOpenEditor();
    if (!insertLine([&](XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after) {
            report->Lines().InsertDetail(out, after, detailKind);
        }))
        return;
    openTableFields();
}

void QNRW::insertDetail() {
    insertDetailLine(kRwDetailDetail);
}

void QNRW::insertHeader() {
    insertDetailLine(kRwDetailPageHeader);
}

void QNRW::insertFooter() {
    insertDetailLine(kRwDetailPageFooter);
}

void QNRW::insertQueryOpen() {
    commitOpenEditor();
    const QString action = sender() ? sender()->objectName() : QString();
    const struct {
        const char* action;
        int16_t style;
    } styles[] = {{"actionInsertQueryOpen_std", kRwStyleStandard},
                  {"actionInsertQueryOpen_agg", kRwStyleAggregate},
                  {"actionInsertQueryOpen_scr", kRwStyleScript},
                  {"actionInsertQueryOpen_tpl", kRwStyleTemplate}};
    (void)insertLine([&](XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after) {
        report->Lines().InsertQueryOpen(out, after);
        for (const auto& entry : styles)
            if (action == entry.action)
                out->SetProperty(kRwQueryStyleFlag, XiValue(entry.style));
    });
}

void QNRW::insertSectionOpen() {
    (void)insertLine([&](XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after) {
        report->Lines().InsertSectionOpen(out, after);
    });
}

void QNRW::insertQueryClose() {
    (void)insertLine([&](XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after) {
        report->Lines().InsertQueryClose(out, after);
    });
}

void QNRW::insertPageBreak() {
    (void)insertLine([&](XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after) {
        report->Lines().InsertPageBreak(out, after);
    });
}

void QNRW::insertClearHeaders() {
    (void)insertLine([&](XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after) {
        report->Lines().InsertClearHeaders(out, after);
    });
}

void QNRW::deleteDetail() {
    auto* model = qobject_cast<TreeModel*>(view->model());
    if (!model || !report.IsSet())
        return;
    QStandardItem* item = model->itemFromIndex(view->currentIndex().siblingAtColumn(0));
    const XiHandle<XiRwReportLineImp> line(LineOfItem(item));
    if (!line.IsSet() || line->GetKind() == kRwLineReportStart || line->GetKind() == kRwLineReportEnd)
        return;
    setReportChanged();
    XiRwReportLineGroupImp& group = report->Lines();
    XiString queryName;
    if (line->GetKind() == kRwLineQueryOpen)
        line->GetQueryName(queryName);
    // The Close of a Query Open or Section Open goes with it: left behind it
    // would end the enclosing block early or stand as a stray Close.
    if (XiRwIsOpenKind(line->GetKind())) {
        XiHandle<XiRwReportLineImp> close;
        report->FindCloseLine(close, group.IndexOf(line.Get()));
        if (close.IsSet()) {
            if (QStandardItem* closeItem = model->itemOfLine(close.Get()))
                ParentOf(*model, closeItem)->removeRow(closeItem->row());
            group.Remove(close.Get());
        }
    }
    group.Remove(line.Get());

    QStandardItem* parent = ParentOf(*model, item);
    const int row = item->row();
    model->MoveChildrenUp(item);
    // The previous sibling becomes current, else the enclosing block.
    QModelIndex next;
    if (row > 0)
        next = parent->child(row - 1)->index();
    else if (parent != model->invisibleRootItem())
        next = parent->index();
    if (next.isValid())
        view->selectionModel()->setCurrentIndex(next,
                                                QItemSelectionModel::Select | QItemSelectionModel::Current);
    if (model->removeRow(item->row(), item->index().parent()))
        updateActions();
    // Last: the editor the row had writes itself back as it closes, and
    // with it the query's table would come back into the tree.
    if (!queryName.IsEmpty())
        removeFieldsTreeTable(XiRwToQt(queryName));
}

// ---------------------------------------------------------------------------
// Morphing and renaming queries

namespace {

// References to the query in a text: the old name as a whole word followed
// by a full stop ("Cust.Name"), so that longer words that begin with it
// ("Customer") stay as they are.
QString RenameReferences(const QString& text, const QString& oldName, const QString& newName) {
    static const QString kWordCharacters = "A-Za-z0-9_";
    const QRegularExpression reference("(?<![" + kWordCharacters + "])" +
                                       QRegularExpression::escape(oldName) + "(?=\\.)");
    QString out = text;
    out.replace(reference, newName);
    return out;
}

// The entries of a comma-separated list of query names that are the old
// name, their blanks kept.
QString RenameEntries(const QString& text, const QString& oldName, const QString& newName) {
    QStringList entries = text.split(',');
    for (QString& entry : entries)
        if (entry.trimmed() == oldName)
            entry.replace(oldName, newName);
    return entries.join(',');
}

// Rewrites one text property by the rule.
template <class Rule>
void Rewrite(XiRwReportLineImp& line, int32_t id, const QString& oldName, const QString& newName, Rule rule) {
    const QString before = XiRwPropertyText(line, id);
    const QString after = rule(before, oldName, newName);
    if (after != before)
        XiRwSetPropertyText(line, id, after);
}

} // namespace

void QNRW::morphQuery() {
    const QString action = sender() ? sender()->objectName() : QString();
    const struct {
        const char* action;
        int16_t style;
    } styles[] = {{"actionMorphToStandard", kRwStyleStandard},
                  {"actionMorphToAggregate", kRwStyleAggregate},
                  {"actionMorphToScript", kRwStyleScript},
                  {"actionMorphToTemplate", kRwStyleTemplate}};
    XiHandle<XiRwReportLineImp> line;
    if (!XiRwLineOfData(view->currentIndex().data(Qt::EditRole), line) || line->GetKind() != kRwLineQueryOpen)
        return;
    for (const auto& entry : styles)
        if (action == entry.action)
            line->SetProperty(kRwQueryStyleFlag, XiValue(entry.style));
    setReportChanged();
    // The editor shows the old style's fields: updateActions closes it
    // without writing it back and opens one of the new style.
    updateActions();
}

void QNRW::changeQueryName() {
    QString oldName, newName;
    const bool haveOld = plat::QtInputDialogRun(this, "Enter Old Query Name", "Old Query Name", &oldName);
    const bool haveNew = plat::QtInputDialogRun(this, "Enter New Query Name", "New Query Name", &newName);
    // An empty old name names no query.
    if (!haveOld || !haveNew || oldName.isEmpty())
        return;
    auto* model = qobject_cast<QStandardItemModel*>(view->model());
    const QList<QStandardItem*> items =
        model ? model->findItems(QString(), Qt::MatchWildcard | Qt::MatchRecursive) : QList<QStandardItem*>();
    for (QStandardItem* item : items) {
        XiHandle<XiRwReportLineImp> line;
        if (!XiRwLineOfData(item->data(Qt::EditRole), line))
            continue;
        switch (line->GetKind()) {
        case kRwLineDetail: {
            const auto& detail = static_cast<const XiRwReportDetailImp&>(*line);
            for (int32_t i = 0; i < detail.GetColumnCount(); ++i)
                Rewrite(*line, i, oldName, newName, RenameReferences);
            break;
        }
        case kRwLineQueryOpen:
            if (XiRwPropertyText(*line, kRwQueryQueryName) == oldName)
                XiRwSetPropertyText(*line, kRwQueryQueryName, newName);
            Rewrite(*line, kRwQueryFilterString, oldName, newName, RenameReferences);
            Rewrite(*line, kRwQueryRequiredChildren, oldName, newName, RenameEntries);
            break;
        case kRwLineSectionOpen:
            Rewrite(*line, kRwSectionFilter, oldName, newName, RenameReferences);
            Rewrite(*line, kRwSectionRequiredChildren, oldName, newName, RenameEntries);
            break;
        default:
            break;
        }
    }
    setReportChanged();
}

// ---------------------------------------------------------------------------
// Preview header and footer, column layouts

namespace {

// The current line as a detail line; null for any other line or none.
XiRwReportDetailImp* CurrentDetail(const QTreeView& view, XiHandle<XiRwReportLineImp>& hold) {
    if (!XiRwLineOfData(view.currentIndex().data(Qt::EditRole), hold) || hold->GetKind() != kRwLineDetail ||
        !hold->IsKindOf(XiRwReportDetailImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiRwReportDetailImp*>(hold.Get());
}

} // namespace

void QNRW::warnHeaderAndFooter(const XiRwReportDetailImp& line) {
    if (line.GetPreviewName().isEmpty() || !line.GetPreviewFooter())
        return;
    (void)plat::QtMessageBoxRun(this, tr("QMessageBox::warning()"),
                                "Preview Header and Preview Footer options are both checked for this line. "
                                "Please select one option for preview display",
                                QString(), QMessageBox::Ok, QMessageBox::Ok);
}

void QNRW::setPreviewHeader() {
    XiHandle<XiRwReportLineImp> hold;
    XiRwReportDetailImp* line = CurrentDetail(*view, hold);
    if (!line)
        return;
    // Each change of the preview marks is the user's edit, which a close
    // must offer to save.
    if (!line->GetPreviewName().isEmpty()) {
        line->SetPreviewName(QString());
        setReportChanged();
        return;
    }
    QString name = line->GetPreviewName();
    if (plat::QtInputDialogRun(this, tr("Preview Line Name"), tr("Name:"), &name) && !name.isEmpty()) {
        line->SetPreviewName(name);
        setReportChanged();
    }
    warnHeaderAndFooter(*line);
}

void QNRW::setPreviewFooter() {
    XiHandle<XiRwReportLineImp> hold;
    XiRwReportDetailImp* line = CurrentDetail(*view, hold);
    if (!line)
        return;
    line->SetPreviewFooter(!line->GetPreviewFooter());
    setReportChanged();
    warnHeaderAndFooter(*line);
}

QSplitter* QNRW::currentColumnSplitter() {
    const QModelIndex current = view->currentIndex();
    QWidget* editor = view->indexWidget(current);
    if (!editor) {
        view->edit(current);
        editor = view->indexWidget(current);
    }
    auto* frame = qobject_cast<QFrame*>(editor);
    if (!frame || frame->children().isEmpty())
        return nullptr;
    return qobject_cast<QSplitter*>(frame->children().first());
}

void QNRW::copyLayout() {
    XiHandle<XiRwReportLineImp> hold;
    if (CurrentDetail(*view, hold)) {
        QSplitter* splitter = currentColumnSplitter();
        if (!splitter)
            return;
        copiedLayout = splitter->sizes();
    }
    setReportChanged();
}

void QNRW::pasteLayout() {
    XiHandle<XiRwReportLineImp> hold;
    if (XiRwReportDetailImp* line = CurrentDetail(*view, hold)) {
        QSplitter* splitter = currentColumnSplitter();
        if (!splitter)
            return;
        // The editor's write-back makes the line's columns follow the
        // splitter: new column editors become new, empty columns.
        for (int i = line->GetColumnCount(); i < copiedLayout.size(); ++i)
            splitter->addWidget(new QTextEdit);
        if (!copiedLayout.isEmpty()) {
            splitter->setSizes(copiedLayout);
            splitter->setProperty(RWDelegate::kMovedProperty, true);
        }
    }
    setReportChanged();
}
