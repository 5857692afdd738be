#pragma once

#include <QTextEdit>

// The designer's in-place text editors. RWFilterEdit holds one free text of
// a line (a filter, a group-by or sort-by list, the aggregates, a script);
// RWDtlEdit the template of one detail column, one per column in the detail
// editor's splitter. Both accept drops of fields from the fields tree; the
// delegate inserts double-clicked fields with insertPlainText. Each belongs
// to its Qt parent.
class RWFilterEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit RWFilterEdit(QWidget* parent);
};

class RWDtlEdit : public QTextEdit {
    Q_OBJECT

public:
    // Strong focus, text editor interaction, no scroll bars, undo on.
    explicit RWDtlEdit(QWidget* parent);
};
