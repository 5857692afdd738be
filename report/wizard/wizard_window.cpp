#include "report/wizard/wizard_window.h"

#include <cassert>

#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/field.h"
#include "db/core/foreign_key.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/views/foreign_key_row.h"
#include "db/views/search_row.h"
#include "report/doc/report_environment.h"
#include "report/editor/display_names.h"
#include "report/wizard/report_wizard.h"
#include "report/wizard/view_tree.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"

namespace {

constexpr int32_t kCodeDefinition = 109;
const char* const kFieldsRowName = "Fields";
const char* const kFieldsSection = "fields";

void HideControl(XiCvInterfaceImp& interface, int32_t id) {
    XiHandle<XiControlImp> control;
    interface.FindById(control, id);
    if (control.IsSet())
        control->SetShown(false);
}

void SetText(const XiDbColumn& column, const XiString& text) {
    if (column.IsSet())
        (void)column->GetValue()->AssignFrom(XiValue(text));
}

// Whether a dependent row of the access row already follows the key.
bool IsFollowed(const XiDbAccessRowImp& row, const XiDbForeignKeyImp* key) {
    for (int32_t i = 0; i < row.GetDependentCount(); ++i) {
        const XiDbAccessRowImp* dependent = row.DependentAt(i);
        if (dependent && dependent->IsKindOf(XiDbForeignKeyAccessRowImp::StaticTypeId()) &&
            static_cast<const XiDbForeignKeyAccessRowImp*>(dependent)->GetForeignKey().Get() == key)
            return true;
    }
    return false;
}

} // namespace

XiRwWizardWindowImp::XiRwWizardWindowImp(const XiHandle<XiRwReportWizardImp>& wizard, XiResourceImp& reader,
                                         const XiHandle<XiWindowImp>& parent)
    : XiCvWindowImp(nullptr, parent, XiString(kRwWizardResourceName), XiResAction(), XiResAction()),
      wizard_(wizard) {
    ReadDefinition(&reader);
}

// The window's controls outlive its own part (the base releases the
// interface that owns them): the tree must not reach back here.
XiRwWizardWindowImp::~XiRwWizardWindowImp() {
    if (viewTree_)
        viewTree_->ForgetWindow();
}

bool XiRwWizardWindowImp::ReadProperty(XiResourceImp& reader) {
    if (reader.GetKeywordId() != kXiKwWizardTablesTable)
        return XiCvWindowImp::ReadProperty(reader);
    tablesTableName_ = reader.GetName();
    reader.MakeErrorReference(tablesTableErrors_);
    return true;
}

void XiRwWizardWindowImp::OnOpen() {
    XiHandle<XiWindowImp> hold(this);
    XiCvWindowImp::OnOpen();
    if (wizard_.IsEmpty())
        return;
    XiCvInterfaceImp& interface = GetCvInterface();
    if (wizard_->IsOwnContext())
        HideControl(interface, kRwWizardOwnContextControl);
    if (wizard_->GetView().IsSet()) {
        HideControl(interface, kRwWizardViewlessControl);
        (void)interface.ShowSection(XiString(kFieldsSection));
        FillFields();
    }
    XiCvApplication* application = XiCvApplication::Get();
    if (application)
        FindTableOf(tablesTable_, application->GetRootContext().Get(), tablesTableName_,
                    GlobalLookupScopeRef().Get());
    if (tablesTable_.IsEmpty() && tablesTableErrors_.IsSet()) {
        XiString message;
        LookupString(message, kXiMsgUnknownTable, tablesTableName_);
        tablesTableErrors_->Report(kCodeDefinition, message);
    }
}

void XiRwWizardWindowImp::OnDestroy() {
    XiHandle<XiWindowImp> hold(this);
    XiCvWindowImp::OnDestroy();
    wizard_.Reset();
}

XiDbTableImp* XiRwWizardWindowImp::FindFieldsTable() const {
    XiDbRowGroup group;
    GetCvInterface().GetContext()->FindRowGroupByRowName(group, XiString(kFieldsRowName));
    return group.IsSet() && group->GetAccessRowCount() > 0 ? group->AccessRowAt(0)->GetTable() : nullptr;
}

void XiRwWizardWindowImp::FillFields() {
    XiDbTableImp* fields = FindFieldsTable();
    if (wizard_.IsEmpty() || wizard_->GetView().IsEmpty() || !fields)
        return;
    const XiDbRowGroup view = wizard_->GetView()->GetRowGroup();
    XiDbRow buffer(new XiDbRowImp(*fields));
    const XiDbColumn tableName = buffer->FindColumn(XiString("TableName"));
    const XiDbColumn fieldName = buffer->FindColumn(XiString("FieldName"));
    (void)fields->DeleteAll();
    XiDbDatabaseImp* database = fields->GetDatabase();
    const bool transaction = database && database->BeginTransaction(false);
    for (int32_t i = 0; i < view->GetAccessRowCount(); ++i) {
        XiDbAccessRowImp* row = view->AccessRowAt(i);
        if (row->IsSearch() || !row->GetTable())
            continue;
        const XiDbTableImp& table = *row->GetTable();
        for (int32_t f = 0; f < table.GetFieldCount(); ++f) {
            const XiDbFieldImp* field = table.FieldAt(f);
            if (field->IsHidden())
                continue;
            buffer->ResetColumns();
            SetText(tableName, row->GetName());
            SetText(fieldName, FieldDisplayName(*field));
            // A refused row has been reported by the table's own checks.
            (void)fields->InsertRecord(*buffer, false);
        }
    }
    if (transaction)
        (void)database->EndTransaction(true);
}

bool XiRwWizardWindowImp::BeginTablesFill() {
    if (tablesTable_.IsEmpty())
        return false;
    tablesRow_ = XiHandle<XiDbRowImp>(new XiDbRowImp(*tablesTable_));
    (void)tablesTable_->DeleteAll();
    // A deferred transaction level is granted while the database is closed.
    if (XiDbDatabaseImp* database = tablesTable_->GetDatabase())
        (void)database->BeginTransaction(false);
    return true;
}

void XiRwWizardWindowImp::InsertTable(XiDbTableImp& table, const XiString& foreignKey) {
    assert(tablesTable_.IsSet() && tablesRow_.IsSet()); // after BeginTablesFill
    tablesRow_->ResetColumns();
    SetText(tablesRow_->FindColumn(XiString("Database")),
            table.GetDatabase() ? table.GetDatabase()->GetName() : XiString());
    SetText(tablesRow_->FindColumn(XiString("Table")), table.GetName());
    SetText(tablesRow_->FindColumn(XiString("LongName")), TableDisplayName(table));
    SetText(tablesRow_->FindColumn(XiString("ForeignKey")), foreignKey);
    (void)tablesTable_->InsertRecord(*tablesRow_, false);
}

void XiRwWizardWindowImp::FillTables(XiDbTableImp* table) {
    if (!BeginTablesFill())
        return;
    if (table) {
        for (auto it = table->GetForeignKeyIterator(); it.IsValid(); it.Next()) {
            const XiDbForeignKeyImp* key = it.CurrentAs<XiDbForeignKeyImp>();
            const XiHandle<XiDbTableImp> referenced = key->GetReferencedTable();
            if (referenced.IsSet() && !referenced->IsHidden())
                InsertTable(*referenced, key->GetName());
        }
    } else {
        XiHandle<XiCvContextImp> context;
        GetReportParentContext(context, wizard_.IsSet() && wizard_->IsOwnContext());
        for (int32_t d = 0; context.IsSet() && d < context->GetDatabaseCount(); ++d) {
            XiDbDatabase database;
            context->GetDatabase(database, d);
            if (database.IsEmpty() || database->IsHidden())
                continue;
            for (int32_t t = 0; t < database->Tables().GetCount(); ++t)
                if (!database->Tables().At(t)->IsHidden())
                    InsertTable(*database->Tables().At(t), XiString("None"));
        }
    }
    if (XiDbDatabaseImp* database = tablesTable_->GetDatabase())
        (void)database->EndTransaction(true);
}

bool XiRwWizardWindowImp::FillRelatedTables(XiDbAccessRowImp& row) {
    if (!BeginTablesFill())
        return false;
    bool listed = false;
    if (XiDbTableImp* table = row.GetTable()) {
        for (auto it = table->GetForeignKeyIterator(); it.IsValid(); it.Next()) {
            const XiDbForeignKeyImp* key = it.CurrentAs<XiDbForeignKeyImp>();
            const XiHandle<XiDbTableImp> referenced = key->GetReferencedTable();
            if (referenced.IsEmpty() || referenced->IsHidden() || IsFollowed(row, key))
                continue;
            InsertTable(*referenced, key->GetName());
            listed = true;
        }
    }
    if (XiDbDatabaseImp* database = tablesTable_->GetDatabase())
        (void)database->EndTransaction(true);
    return listed;
}
