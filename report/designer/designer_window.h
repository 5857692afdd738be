#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>

#include <ui_designer_window.h>

#include "core/object.h"
#include "report/doc/report.h"

class QContextMenuEvent;
class QMenu;
class QSplitter;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class XiRwReportDetailImp;
class RWDelegate;
class TreeModel;

// The report designer's main window: it edits one report document in place.
// Every line of the report is one item of the tree view `view`; the lines a
// Query Open or Section Open encloses are its children. One RWDelegate
// (owned by the window) paints and edits the items; the dock "Available
// Fields" lists the fields that detail lines and filters may use.
//
// Modes: with an empty file name the window starts on a new, empty report
// (normal mode, every command); with a file name it opens that file in
// layout mode, where Query Open lines can be neither inserted nor morphed
// and a close without unsaved changes tells the parent through `closing`
// which file to reload. Windows that the designer maker opens are deleted
// when they close.
class QNRW : public QMainWindow, public Ui::QNRW {
    Q_OBJECT

public:
    explicit QNRW(QString fileName = QString(), QWidget* parent = nullptr);
    ~QNRW() override;

    // For the tests and the commands: the report being edited, its file, the
    // mode and whether it has unsaved changes.
    const XiHandle<XiRwReportImp>& GetReport() const noexcept { return report; }
    const QString& GetFileName() const noexcept { return fileName; }
    int GetLayoutMode() const noexcept { return layoutMode; }
    bool IsReportChanged() const noexcept { return reportChanged; }
    RWDelegate* GetDelegate() const;

Q_SIGNALS:
    void closing(QString retFileName);

public Q_SLOTS:
    // Marks the current line yellow and the others by kind, sets the
    // line-dependent actions, expands the tree and opens the current
    // line's editor.
    void updateActions();
    // For a current detail or Query Open line: shows the queries opened
    // before it in line order, hides the later ones, and brings the fields
    // dock up; for any other current line hides the dock.
    void openTableFields();
    // Adds the query's entry with the fields of its table ("Database.Table"
    // or a table of the default database, by name or else by alias) unless
    // the name is empty, already listed (case ignored) or names no table.
    void addFieldsTreeTable(QString& table, QString& query_name);
    // The fields tree, as a tree view.
    QTreeView* getFieldsList();
    // Every insert puts the new line directly after the current line (first
    // inside a current Query Open or Section Open; after the block for a
    // current Close) and its item where the line went, so that the tree
    // shows the order that runs; with no current line it goes first after
    // Report Start. Each marks the report changed.
    void insertDetail();
    void insertHeader();
    void insertFooter();
    void insertQueryOpen();
    void insertSectionOpen();
    void insertQueryClose();
    void insertPageBreak();
    void insertClearHeaders();
    // Removes the current line (with the Close of a Query Open or Section
    // Open, whose body moves up a level); Report Start and End stay.
    void deleteDetail();
    // Reopens fileName (layout mode: the file the window was started on).
    void reportOpen();
    // Writes back an open editor, then saves the report under fileName (a
    // new report asks for a name); true when the file was written, and only
    // then is the report no longer changed.
    bool reportSave();
    void reportSaveAs();
    // The preview dialog over the report, modally.
    void reportPreview();
    // The print dialog, then the report on the chosen printer (Letter).
    void reportPrint();
    void newWindow();
    // Asks for a file, then writes the report into it as PDF (Letter).
    void reportPrintPDF();
    // A new, empty report with its model.
    void reportNew();
    void expandAll();
    void collapseAll();
    void setPreviewHeader();
    void setPreviewFooter();
    void morphQuery();
    void lineProperties();
    void reportSettings();
    void copyLayout();
    void pasteLayout();
    void changeQueryName();
    void setReportChanged();

protected:
    // Asks to save unsaved changes: Cancel keeps the window; Save keeps it
    // too when the save did not succeed; Discard closes.
    void closeEvent(QCloseEvent* event) override;
    // The line commands that fit the line under the cursor.
    void contextMenuEvent(QContextMenuEvent* event) override;

public:
    // The common body of insertDetail, insertHeader and insertFooter, for a
    // ReportDetailKind.
    void insertDetailLine(int32_t detailKind);
    // The context menu's entries for the current line and the mode: the
    // inserts (those of queries and sections only in normal mode), Delete
    // Line, then for a detail line its preview marks, Line Properties and
    // the layout commands, for a Query Open line in normal mode the Morph
    // submenu.
    void fillContextMenu(QMenu& menu);

private:
    // ---- The fields tree ----
    QTreeWidget* fieldsTreeWidget() const;
    // Functions, global variables, then the queries of the report in line order.
    void rebuildFieldsTree();
    void addGlobalVariables(QTreeWidgetItem& entry);
    // Drops every entry of that query name (case ignored).
    void removeFieldsTreeTable(const QString& query_name);
    // Shows or hides the entries of the Query Open line's query.
    void showQueryEntries(const XiRwReportLineImp& line, bool shown);

    // Writes the report under fileName; true, and the changes no longer
    // pending, when the file was written.
    bool saveUnderFileName();
    // Warns when the line is both a preview header and a preview footer.
    void warnHeaderAndFooter(const XiRwReportDetailImp& line);
    // The column splitter of the editor on the current item (opened when
    // none is); null when the editor is no frame of columns.
    QSplitter* currentColumnSplitter();
    // Makes the line after the current line and its item in step; false
    // when nothing was inserted (no model, or the current line is Report End).
    using LineMaker = std::function<void(XiHandle<XiRwReportLineImp>& out, const XiRwReportLineImp* after)>;
    bool insertLine(const LineMaker& make);
    // Puts the model into the view, with updateActions on its selection.
    void showModel(TreeModel* model);
    // Writes an editor open on the current item back into its line.
    void commitOpenEditor();
    // Gives the view a new delegate, wired as the constructor's is, and the
    // edit triggers of an opened report; the old delegate goes later.
    void installOpenDelegate();
    // Connects every action to its slot; false when one failed.
    bool connectActions();

    XiHandle<XiRwReportImp> report; // the report being edited; the items hold its lines
    QString fileName;               // path of the report file; empty for a new report
    int layoutMode = 0;             // 1 when opened on a file name; never changes afterwards
    QList<int> copiedLayout;        // column sizes taken by Copy Layout
    bool reportChanged = false;     // changes not yet saved
};
