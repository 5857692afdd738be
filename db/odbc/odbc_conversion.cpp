// Converting an older schema in the data source: the pre-check of every
// table, then drop, rename, rebuild or ALTER per table, the version last.

#include <cctype>
#include <string>

#include "core/message_text.h"
#include "db/core/conversion.h"
#include "db/core/foreign_key.h"
#include "db/core/progress_bar.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_messages.h"
#include "db/odbc/odbc_table.h"
#include "db/odbc/sql_server_admin.h"
#include "db/odbc/sql_text.h"

namespace {

constexpr const char* kInformationTable = "QuorvantelInformation";
constexpr const char* kPervasiveInformationTable = "QuorvantelInfo";

// The first item whose old (or new) table is the table.
const XiDbCvtTableImp* ItemOf(const XiDbConversionImp& plan, const XiDbTableImp* table, bool byNew) {
    for (int32_t i = 0; i < plan.GetTableConversionCount(); ++i) {
        const XiDbCvtTableImp* item = plan.TableConversionAt(i);
        const XiDbTable& side = byNew ? item->GetNewTable() : item->GetOldTable();
        if (side.Get() == table)
            return item;
    }
    return nullptr;
}

// The word after CREATE of a creation statement, in upper case; empty when
// the statement does not begin with CREATE.
std::string CreatedKind(const XiString& statement) {
    const std::string text(statement.c_str(), static_cast<size_t>(statement.GetLength()));
    if (text.size() < 6)
        return std::string();
    std::string head = text.substr(0, 6);
    for (char& c : head)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (head != "CREATE")
        return std::string();
    size_t at = 6;
    while (at < text.size() && text[at] == ' ')
        ++at;
    std::string word;
    while (at < text.size() && text[at] != ' ')
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at++])));
    return word;
}

} // namespace

namespace {

// Checks each of the database's ODBC tables that the plan converts and
// lists them; false (reported) when one of them refuses its conversion.
bool CheckConversions(XiDbODBCDatabaseImp& database, const XiDbConversionImp& plan,
                      std::vector<XiDbODBCTableImp*>& toConvert) {
    bool refused = false;
    XiString refusal;
    for (int32_t i = 0; i < database.Tables().GetCount(); ++i) {
        XiDbTableImp* table = database.Tables().At(i);
        if (!table->IsKindOf(XiDbODBCTableImp::TypeId()))
            continue;
        const XiDbCvtTableImp* item = ItemOf(plan, table, false);
        if (!item)
            continue;
        auto* odbc = static_cast<XiDbODBCTableImp*>(table);
        XiString message;
        if (odbc->CheckConversion(*item, message)) {
            toConvert.push_back(odbc);
        } else {
            if (!refused)
                refusal = message;
            refused = true;
        }
    }
    if (!refused)
        return true;
    XiString text;
    if (refusal.IsEmpty())
        LookupString(text, kXiOdbcMsgConversionRefused);
    else
        LookupString(text, kXiOdbcMsgConversionRefusedWith, refusal);
    database.ReportError(kXiOdbcErrConnection, text);
    return false;
}

// Added tables that the new table refers to exist before it changes.
void CreateReferredAddedTables(const XiDbConversionImp& plan, const XiDbTable& newTable,
                               XiDbDatabaseImp& newDatabase) {
    if (newTable.IsEmpty())
        return;
    XiHandleArrayConstIterator it = newTable->GetForeignKeyIterator();
    for (bool more = it.First(); more; more = it.Next()) {
        const XiDbTable referred = it.CurrentAs<XiDbForeignKeyImp>()->GetReferencedTable();
        const XiDbCvtTableImp* referredItem = referred.IsSet() ? ItemOf(plan, referred.Get(), true) : nullptr;
        if (!referredItem || referredItem->GetKind() != kXiCvtAdd)
            continue;
        XiDbTable existing;
        newDatabase.FindTable(existing, referred->GetName());
        if (existing.IsEmpty())
            (void)referred->CreateStorage();
    }
}

// The plan's added tables that do not exist yet.
void CreateAddedTables(const XiDbConversionImp& plan, XiDbDatabaseImp& newDatabase) {
    for (int32_t i = 0; i < plan.GetTableConversionCount(); ++i) {
        const XiDbCvtTableImp* item = plan.TableConversionAt(i);
        if (item->GetKind() != kXiCvtAdd || item->GetNewTable().IsEmpty())
            continue;
        XiDbTable existing;
        newDatabase.FindTable(existing, item->GetNewTable()->GetName());
        if (existing.IsEmpty())
            (void)item->GetNewTable()->CreateStorage();
    }
}

} // namespace

bool XiDbODBCDatabaseImp::ExecuteConversion(const XiHandleBase& planHandle,
                                            const XiHandle<XiDbDatabaseImp>& newDatabase,
                                            const XiHandleBase& progressHandle) {
    if (planHandle.IsEmpty() || !planHandle.Get()->IsKindOf(XiDbConversionImp::StaticTypeId()) ||
        newDatabase.IsEmpty())
        return false;
    const auto& plan = *static_cast<const XiDbConversionImp*>(planHandle.Get());
    XiDbProgressBarImp* progress =
        progressHandle.IsSet() && progressHandle.Get()->IsKindOf(XiDbProgressBarImp::StaticTypeId())
            ? static_cast<XiDbProgressBarImp*>(progressHandle.Get())
            : nullptr;

    // Every table is checked before anything changes in the data source.
    std::vector<XiDbODBCTableImp*> toConvert;
    if (!CheckConversions(*this, plan, toConvert))
        return false;

    if (progress) {
        progress->SetPosition(0);
        progress->SetStep(1);
        progress->SetRange(static_cast<int32_t>(toConvert.size()));
    }
    int32_t converted = 0;
    for (XiDbODBCTableImp* table : toConvert) {
        if (progress)
            progress->SetMessage(table->GetName());
        const XiDbCvtTableImp* item = ItemOf(plan, table, false);
        CreateReferredAddedTables(plan, item->GetNewTable(), *newDatabase);
        if (!table->ApplyConversion(*item, GetSchemaName(), password_)) {
            if (table->GetErrorReceiver()->GetCode() != 0)
                (void)table->GetErrorReceiver()->ForwardTo(GetErrorReceiver());
            return false;
        }
        if (progress)
            progress->SetPosition(++converted);
    }
    CreateAddedTables(plan, *newDatabase);

    // The version goes last: a conversion that stopped half-way keeps the
    // old one. Both names are quoted and the version is a literal.
    const XiString informationName(dialect_ == kXiDialectPervasive ? kPervasiveInformationTable
                                                                   : kInformationTable);
    XiString update("UPDATE ");
    update += QuoteQualified(informationOwner_, informationName);
    update += " SET ";
    update += QuoteIdentifier(XiString("version"));
    update += " = ";
    const XiString& version = newDatabase->GetVersion();
    XiDbAppendSqlString(update, version.c_str(), version.GetLength(), dialect_);
    update += " WHERE ";
    update += QuoteIdentifier(XiString("id"));
    update += " = 1";
    return ExecuteStatement(update);
}

// --- The table's part ----------------------------------------------------------------

bool XiDbODBCTableImp::CheckConversion(const XiDbCvtTableImp& item, XiString& message) {
    message.Empty();
    const int32_t dialect = Database() ? Database()->GetDialect() : 0;
    if (item.GetKind() != kXiCvtConvert)
        return dialect != kXiDialectSqlServer || XiDbHasSqlServerAdministration();
    if (dialect == kXiDialectSqlServer) {
        // Its changes go through the server's administration objects;
        // without them the item is refused before anything runs.
        return item.RecreatesView() || XiDbHasSqlServerAdministration();
    }
    if (item.RecreatesView()) {
        const std::string kind = CreatedKind(SqlText().GetViewText());
        return kind == "VIEW" || kind == "TABLE" || kind.empty();
    }
    const XiDbTableImp* newTable = item.GetNewTable().Get();
    if (!newTable)
        return true;
    const XiHandleArray& fields = item.GetFieldConversions();
    bool addedSeen = false;
    XiString added;
    for (int32_t f = 0; f < newTable->GetFieldCount(); ++f) {
        const XiDbFieldImp* field = newTable->FieldAt(f);
        bool matched = false;
        for (int32_t i = 0; i < fields.GetCount(); ++i) {
            const XiDbCvtFieldImp* entry = fields.AtAs<XiDbCvtFieldImp>(i);
            if (entry->GetNewField().Get() != field)
                continue;
            matched = true;
            switch (entry->GetKind()) {
            case kXiCvtConvert:
                if (entry->GetOldField().IsSet())
                    LookupString(message, kXiOdbcMsgChangedField, entry->GetOldField()->GetName(), GetName());
                else
                    LookupString(message, kXiOdbcMsgChangedFieldNoOld);
                return false;
            case kXiCvtAdd:
                // An added column the dialect has no type for would stop
                // the ALTER statements half-way.
                if (Database()->GetColumnTypeText(*field, nullptr).IsEmpty())
                    return false;
                addedSeen = true;
                added = field->GetName();
                continue;
            case kXiCvtRename:
                if (addedSeen) {
                    LookupString(message, kXiOdbcMsgFieldAfterAdded, added, GetName());
                    return false;
                }
                break;
            default:
                break;
            }
        }
        if (!matched && addedSeen) {
            LookupString(message, kXiOdbcMsgFieldAfterAdded, added, GetName());
            return false;
        }
    }
    // The ALTER statements leave the primary key as it is: a plan that
    // changes it cannot be carried out.
    return item.GetKeyConversions().GetCount() == 0;
}

bool XiDbODBCTableImp::ApplyConversion(const XiDbCvtTableImp& item, const XiString& user,
                                       const XiString& password) {
    (void)user;
    (void)password;
    const int32_t dialect = Database() ? Database()->GetDialect() : 0;
    switch (item.GetKind()) {
    case kXiCvtRename: {
        if (dialect == kXiDialectSqlServer)
            return RenameWithDmo(item, user, password);
        const XiDbTableImp* newTable = item.GetNewTable().Get();
        if (!newTable)
            return false;
        if (dialect == kXiDialectOracle &&
            !ExecuteStatement(XiString("ALTER TABLE ") + QualifiedName() + " DROP CONSTRAINT " +
                              BareName(GetName()) + "PrimaryKey"))
            return false;
        XiString rename("sp_rename ");
        XiDbAppendSqlString(rename, GetName().c_str(), GetName().GetLength(), dialect);
        rename += ", ";
        XiDbAppendSqlString(rename, newTable->GetName().c_str(), newTable->GetName().GetLength(), dialect);
        if (!ExecuteStatement(rename))
            return false;
        SetName(newTable->GetName());
        if (dialect != kXiDialectOracle)
            return true;
        XiString add = XiString("ALTER TABLE ") + QualifiedName() + " ADD CONSTRAINT " + BareName(GetName()) +
                       "PrimaryKey PRIMARY KEY(";
        const XiDbKeyImp* key = PrimaryKey();
        for (int32_t i = 0; key && i < key->GetPartCount(); ++i) {
            if (i > 0)
                add.AppendChar(',');
            add += Quoted(key->PartAt(i)->GetField()->GetName());
        }
        add.AppendChar(')');
        return ExecuteStatement(add);
    }
    case kXiCvtDrop:
        if (dialect == kXiDialectSqlServer)
            return DropWithDmo(user, password);
        return ExecuteStatement(XiString("DROP TABLE ") + Quoted(GetName()));
    case kXiCvtConvert:
        if (item.RecreatesView()) {
            const std::string kind = CreatedKind(SqlText().GetViewText());
            if (kind == "VIEW")
                return ExecuteStatement(XiString("DROP VIEW ") + Quoted(GetName()));
            if (kind == "TABLE" || kind.empty())
                return ExecuteStatement(XiString("DROP TABLE ") + Quoted(GetName()));
            return false;
        }
        if (dialect == kXiDialectSqlServer)
            return AlterWithDmo(item, user, password);
        return AlterWithStatements(item);
    default:
        return false;
    }
}

bool XiDbODBCTableImp::RefuseWithoutAdministration() {
    XiString text;
    LookupString(text, kXiOdbcMsgConversionRefused);
    ReportError(kXiOdbcErrConnection, text);
    return false;
}
