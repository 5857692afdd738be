// The designer window's fields tree: the report functions, the application's
// global variables and, for every query of the report, its table's fields;
// filtered to the queries that the current line can see.

#include <QCoreApplication>
#include <QDockWidget>
#include <QTreeWidget>

#include <cstring>
#include <iterator>

#include "db/core/database.h"
#include "db/core/field.h"
#include "db/core/table.h"
#include "report/designer/designer_types.h"
#include "report/designer/designer_window.h"
#include "report/doc/query_open_line.h"
#include "runtime/app/context.h"
#include "xi/classes/menu.h"

namespace {

// The report expression language's functions, in the order the tree lists them.
constexpr const char* kFunctions[] = {"Page()", "Date()",  "Time()",  "Filter( )", "Min()",
                                      "Max()",  "Total()", "Count()", "Last()",    "Average()"};

// The global variables' menu: its first command id and its entries per level.
constexpr int32_t kFirstVariableCommand = 100;
constexpr int32_t kVariablesPerLevel = 500;

QTreeWidgetItem* NewEntry(const QString& text, const QString& tip = QString()) {
    auto* entry = new QTreeWidgetItem(QStringList{text});
    if (!tip.isEmpty())
        entry->setToolTip(0, tip);
    return entry;
}

// The name a field's tip gives its value type; empty for the types that no
// field of a table has.
QString TypeName(int32_t code) {
    static const char* const kNames[] = {"String", "VarString", "Short Integer", "Integer",
                                         "Float",  "Double",    "Yes/No",        "DateTime",
                                         "Date",   "Time",      "Numeric"};
    return code >= 0 && code < static_cast<int32_t>(std::size(kNames)) ? QString(kNames[code]) : QString();
}

QString MenuText(const XinMenuItem& record) {
    return record.text ? XiRwToQt(XiString(record.text)) : QString();
}

// The items of the menu item's submenu as children of the entry, each with
// the items of its own submenu beneath it; deeper levels are left out.
void AddMenuEntries(QTreeWidgetItem& entry, const XiHandle<XiMenuItemImp>& menu, bool withChildren) {
    const auto items = XiMake<XiMenuIterImp>(menu);
    for (bool valid = items->First(); valid && items->IsValid(); valid = items->Next()) {
        const XiHandle<XiMenuItemImp> item = items->Current();
        if (!item.IsSet())
            continue;
        QTreeWidgetItem* child = NewEntry(MenuText(*item->GetRecord()));
        entry.addChild(child);
        if (withChildren)
            AddMenuEntries(*child, item, false);
    }
}

} // namespace

QTreeWidget* QNRW::fieldsTreeWidget() const {
    return TableFields->findChild<QTreeWidget*>("rptFields");
}

void QNRW::rebuildFieldsTree() {
    QTreeWidget* tree = fieldsTreeWidget();
    if (!tree)
        return;
    tree->clear();
    const bool sorting = tree->isSortingEnabled();
    tree->setSortingEnabled(false);

    QTreeWidgetItem* functions = NewEntry("Functions", "Built-in");
    tree->addTopLevelItem(functions);
    for (const char* name : kFunctions)
        functions->addChild(NewEntry(QCoreApplication::translate("QNRW", name)));
    QTreeWidgetItem* variables = NewEntry("Global Variables", "Application");
    tree->addTopLevelItem(variables);
    addGlobalVariables(*variables);

    if (report.IsSet()) {
        const XiRwReportLineGroupImp& group = report->Lines();
        for (int32_t i = 0; i < group.GetLineCount(); ++i) {
            const XiRwReportLineImp& line = *group.LineAt(i);
            if (line.GetKind() != kRwLineQueryOpen)
                continue;
            XiValue tableValue;
            line.GetProperty(tableValue, kRwQueryTableName);
            XiString queryName;
            line.GetQueryName(queryName);
            QString table = tableValue.IsSet() ? XiRwToQt(tableValue.AsString()) : QString();
            QString query = XiRwToQt(queryName);
            addFieldsTreeTable(table, query);
        }
    }
    tree->setSortingEnabled(sorting);
    TableFields->setGeometry(30, 30, 200, 750);
}

void QNRW::addGlobalVariables(QTreeWidgetItem& entry) {
    XiHandle<XiCvContextImp> context;
    if (report.IsSet())
        report->GetParentContext(context);
    if (!context.IsSet())
        return;
    const auto menu = XiMake<XiMenuItemImp>(XiString("Global Variables"), XiString(), kFirstVariableCommand,
                                            true, false, false);
    int32_t command = kFirstVariableCommand;
    if (context->BuildFieldVariableMenu(menu, command, kVariablesPerLevel))
        AddMenuEntries(entry, menu, true);
}

void QNRW::addFieldsTreeTable(QString& table, QString& query_name) {
    QTreeWidget* tree = fieldsTreeWidget();
    if (!tree || !report.IsSet() || query_name.isEmpty() ||
        !tree->findItems(query_name, Qt::MatchFixedString, 0).isEmpty())
        return;
    // "Database.Table" names the database; a leading dot is part of the name.
    QString databaseName;
    QString tableName = table;
    const qsizetype dot = table.indexOf('.');
    if (dot > 0) {
        databaseName = table.left(dot);
        tableName = table.mid(dot + 1);
    }
    XiHandle<XiDbDatabaseImp> database;
    if (databaseName.isEmpty()) {
        report->GetCurrentDatabase(database);
    } else {
        XiHandle<XiCvContextImp> context;
        report->GetParentContext(context);
        // A database the context does not know holds no table to list.
        if (context.IsSet())
            database = XiHandle<XiDbDatabaseImp>(FindDatabaseOf(context.Get(), XiRwFromQt(databaseName)));
    }
    if (!database.IsSet())
        return;
    const XiString name = XiRwFromQt(tableName);
    XiHandle<XiDbTableImp> found;
    database->FindTable(found, name);
    for (int32_t i = 0; !found.IsSet() && i < database->Tables().GetCount(); ++i)
        if (std::strcmp(database->Tables().At(i)->GlobalName().Get().c_str(), name.c_str()) == 0)
            found = XiHandle<XiDbTableImp>(database->Tables().At(i));
    if (!found.IsSet())
        return;

    QTreeWidgetItem* entry = NewEntry(query_name, tableName);
    tree->addTopLevelItem(entry);
    for (int32_t i = 0; i < found->GetFieldCount(); ++i) {
        const XiDbFieldImp* field = found->FieldAt(i);
        if (!field || field->IsHidden())
            continue;
        const XiString& alias = field->GetGlobalName();
        const int32_t code = field->ValueType().IsSet() ? field->ValueType()->GetTypeCode() : -1;
        entry->addChild(NewEntry(XiRwToQt(alias.IsEmpty() ? field->GetName() : alias),
                                 XiRwToQt(field->GetHeading()) + ": " + TypeName(code)));
    }
}

void QNRW::removeFieldsTreeTable(const QString& query_name) {
    QTreeWidget* tree = fieldsTreeWidget();
    if (!tree)
        return;
    for (QTreeWidgetItem* entry : tree->findItems(query_name, Qt::MatchFixedString, 0)) {
        tree->invisibleRootItem()->removeChild(entry);
        delete entry;
    }
}

void QNRW::showQueryEntries(const XiRwReportLineImp& line, bool shown) {
    XiString name;
    line.GetQueryName(name);
    QTreeWidget* tree = fieldsTreeWidget();
    if (!tree)
        return;
    for (QTreeWidgetItem* entry : tree->findItems(XiRwToQt(name), Qt::MatchFixedString, 0))
        entry->setHidden(!shown);
}

void QNRW::openTableFields() {
    XiHandle<XiRwReportLineImp> line;
    if (!XiRwLineOfData(view->currentIndex().data(Qt::EditRole), line))
        return;
    const int32_t kind = line->GetKind();
    if (kind != kRwLineDetail && kind != kRwLineQueryOpen) {
        TableFields->hide();
        return;
    }
    // A line sees the queries opened before it in line order (and a Query
    // Open its own); Report Start at 0 opens none.
    const XiRwReportLineGroupImp& group = report->Lines();
    const int32_t position = group.IndexOf(line.Get());
    for (int32_t i = 1; i < group.GetLineCount(); ++i) {
        const XiRwReportLineImp& other = *group.LineAt(i);
        if (other.GetKind() == kRwLineQueryOpen)
            showQueryEntries(other, i <= position);
    }
    if (TableFields->isHidden()) {
        TableFields->show();
        TableFields->activateWindow();
    }
}
