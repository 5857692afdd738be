#pragma once

#include <QString>
#include <QStyledItemDelegate>

#include "core/object.h"
#include "report/designer/frame_cache.h"
#include "report/designer/text_cache.h"
#include "report/doc/report_line.h"

class QComboBox;
class QFrame;
class QTreeWidgetItem;

// The item delegate of the designer's report tree. It paints every report
// line as a mock-up of its editor (detail columns side by side, Query Open
// lines as forms in their style, compact in display mode 1, Section Open
// lines with their fields, captions for the other kinds) and edits Query
// Open, Section Open and detail lines in place.
//
// An editor is a QFrame whose direct children are the line's fields, in a
// fixed order per kind and style; that order is the contract between
// editing, geometry and the slots, which reach each widget by its index in
// children(). Edits go straight into the report's line objects when the view
// commits; every commit emits setRptChanged() once. The delegate keeps no
// state between calls but copies of the frames it has drawn and layouts of
// the texts it has drawn, which paint as drawing them again would. GUI thread only.
class RWDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit RWDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The frame of the line's kind and style (Query Open, Section Open,
    // detail); the base class's editor for every other row.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Fills a frame made by createEditor from the line; anything but a
    // frame is left alone.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Emits setRptChanged() for a report line, then writes the frame into
    // the line. A combo without a current entry keeps the stored name; an
    // editor built for another style than the line now has writes nothing.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // Places the frame's children on the grid on which the line is painted.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Consumes no event: the view's own handling decides.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The style a Query Open editor was built for, kept on its frame.
    static constexpr const char* kStyleProperty = "rwStyle";
    // Set on a detail editor's column splitter once its sizes are the
    // columns' new widths (a moved handle, a pasted layout): the write-back
    // then stores them.
    static constexpr const char* kMovedProperty = "rwMoved";

Q_SIGNALS:
    void addTable(QString& table, QString& query_name);
    void setRptChanged();

public Q_SLOTS:
    // The double-clicked field of the fields tree into the open editor of
    // the current line: a detail column's focused editor (in braces unless
    // its cursor line holds one already) or a Query Open's child 4.
    void insertText(QTreeWidgetItem* item, int col);
    // Template editor: the query name becomes prefix + template + suffix.
    void setQueryName();
    // Standard editor: follows the table combo with the index list.
    void setIndexList(QString table_name);

private:
    // The slots' work for the widget that signalled.
    void composeQueryName(QObject* source) const;
    void fillIndexList(QObject* source);
    // Makes the widgets of the Query Open style in the frame.
    void buildQueryOpenEditor(QFrame* frame, const XiRwReportLineImp& line, int16_t style) const;
    void buildSectionEditor(QFrame* frame) const;
    void fillQueryOpenEditor(QFrame* frame, const XiRwReportLineImp& line) const;
    void commitQueryOpen(QFrame* frame, XiRwReportLineImp& line) const;
    void fillDetailEditor(QFrame* frame, const XiRwReportLineImp& line) const;
    void commitDetail(QFrame* frame, XiRwReportLineImp& line) const;
    // Paints a Query Open line in its display mode and style.
    void paintQueryOpen(QPainter* painter, const QStyleOptionViewItem& option, const XiRwReportLineImp& line,
                        int mode) const;
    void paintDetail(QPainter* painter, const QStyleOptionViewItem& option,
                     const XiRwReportLineImp& line) const;
    void paintSection(QPainter* painter, const QStyleOptionViewItem& option,
                      const XiRwReportLineImp& line) const;

    mutable RwFrameCache frames_; // the fields' frames, drawn once per look
    mutable RwTextCache texts_;   // the texts of the forms, laid out once
};
