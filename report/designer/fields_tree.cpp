/*
 * Turns dragged tree entries into the text that refers to them; the type announced by mimeTypes
 * must match the one mimeData fills.
 */
#include "report/designer/fields_tree.h"

#include <QMimeData>

FieldsTree::FieldsTree(QWidget* parent) : QTreeWidget(parent) {}

QStringList FieldsTree::mimeTypes() const {
    return {"text/plain"};
}

QMimeData* FieldsTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    QString reference;
    // Each pass overwrites the text, so the last non-null item wins; an empty list gives empty
    // text.
    for (const QTreeWidgetItem* item : items) {
        const QTreeWidgetItem* parent = item ? item->parent() : nullptr;
        if (!item)
            continue;
        // Functions are called by their own name; fields are addressed
        // through their query.
        if (!parent || parent->parent() || parent->text(0) == "Functions")
            reference = item->text(0);
        else
            reference = parent->text(0) + "." + item->text(0);
    }
    auto* mime = new QMimeData;
    mime->setData("text/plain", reference.toLatin1());
    return mime;
}
