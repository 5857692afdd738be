#pragma once

#include <QTreeWidget>

// The designer's list of what report lines may refer to: a query item per
// table with its fields as children, "Functions" and "Global Variables". The
// designer window makes it in its dock (object name "rptFields"), fills it
// and answers its double-clicks. A plain QTreeWidget with that parent.
class FieldsTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit FieldsTree(QWidget* parent);
};
