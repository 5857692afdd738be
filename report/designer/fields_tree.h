#pragma once

#include <QTreeWidget>

// The designer's list of what report lines may refer to: a query item per
// table with its fields as children, "Functions" and "Global Variables". The
// designer window makes it in its dock (object name "rptFields"), fills it
// and answers its double-clicks. As a drag source it hands out the text that
// refers to the dragged entry, as Latin-1 "text/plain", and never gives an
// entry away (copy only).
class FieldsTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit FieldsTree(QWidget* parent);

    QStringList mimeTypes() const override;
    // The reference text of the last item: a field as "query.field", a
    // function or any item outside the second level as its own text.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
};
