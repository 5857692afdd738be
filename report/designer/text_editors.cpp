#include "report/designer/text_editors.h"

RWFilterEdit::RWFilterEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptDrops(true);
}

RWDtlEdit::RWDtlEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptDrops(true);
    setUpdatesEnabled(true);
    setUndoRedoEnabled(true);
    setFocusPolicy(Qt::StrongFocus);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
