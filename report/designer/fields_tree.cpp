#include "report/designer/fields_tree.h"

FieldsTree::FieldsTree(QWidget* parent) : QTreeWidget(parent) {}
