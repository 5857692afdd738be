// SQL Server's schema changes through its administration objects: renaming
// and removing a table, and the three passes over a changed table (columns;
// removals and renames; additions).

#include <vector>

#include "core/message_text.h"
#include "db/core/conversion.h"
#include "db/core/foreign_key.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_messages.h"
#include "db/odbc/odbc_table.h"
#include "db/odbc/sql_server_admin.h"

namespace {

XiDbSqlServerAdminMaker& Maker() {
    static XiDbSqlServerAdminMaker maker;
    return maker;
}

// An object of the session, released when its step is done.
class Held {
public:
    explicit Held(XiDbSqlServerAdminSession& session) : session_(session) {}
    ~Held() {
        if (id != 0)
            session_.Release(id);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    int32_t id = 0;

private:
    XiDbSqlServerAdminSession& session_;
};

const XiString& NameOf(const XiDbField& field) {
    return field->GetName();
}

} // namespace

void XiDbSetSqlServerAdministration(XiDbSqlServerAdminMaker maker) {
    Maker() = std::move(maker);
}

bool XiDbHasSqlServerAdministration() {
    return static_cast<bool>(Maker());
}

std::unique_ptr<XiDbSqlServerAdminSession> XiDbOpenSqlServerAdministration() {
    return Maker() ? Maker()() : nullptr;
}

// --- The table's paths ----------------------------------------------------------------

XiString XiDbODBCTableImp::SqlServerName() const {
    return GetQualifier().IsEmpty() ? GetName() : GetQualifier() + "." + GetName();
}

bool XiDbODBCTableImp::ConnectAdmin(XiDbSqlServerAdminSession& session, const XiString& user,
                                    const XiString& password, int32_t& server, int32_t& database) {
    const XiString serverName = Database()->GetServerName();
    return session.Create("SQLServer", server) == 0 &&
           session.Invoke(server, "Connect", {serverName, user, password}) == 0 &&
           session.Item(server, "Databases", Database()->GetFileName(), database) == 0;
}

bool XiDbODBCTableImp::RenameWithDmo(const XiDbCvtTableImp& item, const XiString& user,
                                     const XiString& password) {
    std::unique_ptr<XiDbSqlServerAdminSession> session = XiDbOpenSqlServerAdministration();
    if (!session || item.GetNewTable().IsEmpty())
        return RefuseWithoutAdministration();
    Held server(*session), database(*session), table(*session);
    return ConnectAdmin(*session, user, password, server.id, database.id) &&
           session->Item(database.id, "Tables", SqlServerName(), table.id) == 0 &&
           session->Invoke(table.id, "BeginAlter", {}) == 0 &&
           session->Invoke(table.id, "Name", {item.GetNewTable()->GetName()}) == 0 &&
           session->Invoke(table.id, "DoAlter", {}) == 0;
}

bool XiDbODBCTableImp::DropWithDmo(const XiString& user, const XiString& password) {
    std::unique_ptr<XiDbSqlServerAdminSession> session = XiDbOpenSqlServerAdministration();
    if (!session)
        return RefuseWithoutAdministration();
    Held server(*session), database(*session);
    return ConnectAdmin(*session, user, password, server.id, database.id) &&
           session->Remove(database.id, "Tables", SqlServerName()) == 0;
}

bool XiDbODBCTableImp::DropIndexesOfColumn(XiDbSqlServerAdminSession& session, const XiDbFieldImp* field,
                                           int32_t table, std::vector<XiDbIndex>& out) {
    for (int32_t i = 0; i < GetIndexCount(); ++i) {
        XiDbIndex index;
        GetIndex(index, i);
        for (int32_t p = 0; p < index->GetPartCount(); ++p) {
            if (index->PartAt(p)->GetField().Get() == field) {
                out.push_back(index);
                break;
            }
        }
    }
    for (const XiDbIndex& index : out) {
        if (index->GetName().Equals(XiString("Primary"))) {
            // Taking the primary key away commits the pass so far.
            if (session.Remove(table, "Keys", BareName(GetName()) + "PrimaryKey") != 0 ||
                session.Invoke(table, "DoAlter", {}) != 0 || session.Invoke(table, "BeginAlter", {}) != 0)
                return false;
        } else if (session.Remove(table, "Indexes", GetName() + index->GetName()) != 0) {
            return false;
        }
    }
    return true;
}

bool XiDbODBCTableImp::RecreateIndexes(const std::vector<XiDbIndex>& indexes) {
    for (const XiDbIndex& index : indexes) {
        const XiString text = index->GetName().Equals(XiString("Primary"))
                                  ? XiString("ALTER TABLE ") + QualifiedName() + " ADD " + PrimaryKeyClause()
                                  : CreateIndexStatement(*index);
        if (!ExecuteStatement(text))
            return false;
    }
    return true;
}

bool XiDbODBCTableImp::AlterWithDmo(const XiDbCvtTableImp& item, const XiString& user,
                                    const XiString& password) {
    if (Database()->GetServerName().IsEmpty())
        return false;
    std::unique_ptr<XiDbSqlServerAdminSession> session = XiDbOpenSqlServerAdministration();
    if (!session)
        return RefuseWithoutAdministration();
    XiDbSqlServerAdminSession& s = *session;
    Held server(s), database(s), table(s);
    const XiString primaryName = BareName(GetName()) + "PrimaryKey";
    auto fail = [&]() {
        XiString description;
        if (s.LastError(description)) {
            if (description.IsEmpty())
                description = XiString(std::string(117, ' ').c_str());
            ReportError(kXiOdbcErrDriver, description);
            Database()->ReportError(kXiOdbcErrDriver, description);
        }
        return false;
    };
    if (!ConnectAdmin(s, user, password, server.id, database.id) ||
        s.Item(database.id, "Tables", SqlServerName(), table.id) != 0)
        return fail();
    bool changed = false;
    auto endPass = [&]() {
        const int32_t rc = s.Invoke(table.id, changed ? "DoAlter" : "CancelAlter", {});
        changed = false;
        return rc == 0;
    };

    // Pass 1: columns.
    if (s.Invoke(table.id, "BeginAlter", {}) != 0)
        return fail();
    std::vector<const XiDbCvtFieldImp*> converted;
    const XiHandleArray& fields = item.GetFieldConversions();
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const XiDbCvtFieldImp& entry = *fields.AtAs<XiDbCvtFieldImp>(i);
        if (entry.GetStatements().GetCount() > 0 && entry.ExecuteStatements(*Database()))
            continue;
        switch (entry.GetKind()) {
        case kXiCvtConvert: {
            std::vector<XiDbIndex> removed;
            if (!DropIndexesOfColumn(s, entry.GetOldField().Get(), table.id, removed))
                return fail();
            if (entry.GetExpression().IsSet()) {
                converted.push_back(&entry);
            } else {
                Held column(s);
                int32_t length = 0, precision = 0, scale = 0;
                const XiString type = Database()->GetSqlServerTypeParts(*entry.GetNewField()->ValueType(),
                                                                        length, precision, scale);
                if (s.Item(table.id, "Columns", NameOf(entry.GetOldField()), column.id) != 0)
                    return fail();
                const int32_t rc =
                    precision != 0 ? s.Invoke(column.id, "AlterDataType", {type, length, precision, scale})
                    : length != 0  ? s.Invoke(column.id, "AlterDataType", {type, length, -1, -1})
                                   : s.Invoke(column.id, "AlterDataType", {type, -1, -1, -1});
                (void)s.Invoke(column.id, "AllowNulls", {entry.GetNewField()->AllowsNull()});
                if (rc != 0)
                    return fail();
            }
            if (!RecreateIndexes(removed))
                return false;
            break;
        }
        case kXiCvtDrop:
            changed = true;
            if (s.Remove(table.id, "Columns", NameOf(entry.GetOldField())) != 0)
                return fail();
            break;
        case kXiCvtAdd: {
            changed = true;
            const XiDbFieldImp& field = *entry.GetNewField();
            int32_t length = 0, precision = 0, scale = 0;
            const XiString type =
                Database()->GetSqlServerTypeParts(*field.ValueType(), length, precision, scale);
            Held column(s);
            if (s.Create("Column", column.id) != 0 || s.Invoke(column.id, "Name", {field.GetName()}) != 0 ||
                s.Invoke(column.id, "Datatype", {type}) != 0 ||
                (length != 0 && s.Invoke(column.id, "Length", {length}) != 0) ||
                (precision != 0 && (s.Invoke(column.id, "NumericPrecision", {precision}) != 0 ||
                                    s.Invoke(column.id, "NumericScale", {scale}) != 0)) ||
                s.Invoke(column.id, "AllowNulls", {field.AllowsNull()}) != 0)
                return fail();
            XiString fallback;
            if (entry.GetExpression().IsSet()) {
                entry.GetExpression()->ToTextAs(fallback, kXiTextSql);
            } else if (!field.AllowsNull()) {
                switch (field.ValueType()->GetTypeCode()) {
                case kXiTypeShortInt:
                case kXiTypeLongInt:
                case kXiTypeFloat:
                case kXiTypeDouble:
                case kXiTypeNumeric:
                    fallback = "0";
                    break;
                case kXiTypeBoolean:
                    fallback = "'F'";
                    break;
                default:
                    fallback = "''";
                    break;
                }
            }
            if (!fallback.IsEmpty()) {
                Held rule(s);
                if (s.Item(column.id, "", XiString("DRIDefault"), rule.id) != 0 ||
                    s.Invoke(rule.id, "Text", {fallback}) != 0)
                    return fail();
            }
            if (s.Add(table.id, "Columns", column.id) != 0)
                return fail();
            break;
        }
        case kXiCvtRename: {
            Held column(s);
            if (s.Item(table.id, "Columns", NameOf(entry.GetOldField()), column.id) != 0 ||
                s.Invoke(column.id, "Name", {NameOf(entry.GetNewField())}) != 0)
                return fail();
            break;
        }
        default:
            break;
        }
    }
    if (!endPass())
        return fail();

    // The values of converted fields, computed by the server.
    if (!converted.empty()) {
        XiString update = XiString("UPDATE ") + SqlServerName() + " SET ";
        for (size_t i = 0; i < converted.size(); ++i) {
            if (i > 0)
                update.AppendChar(',');
            XiString value;
            converted[i]->GetExpression()->ToText(value,
                                                  XiExprTextInfo(new XiExprTextInfoImp(kXiTextSql, false)));
            update += NameOf(converted[i]->GetNewField()) + "=" + value;
        }
        if (s.Invoke(database.id, "ExecuteImmediate", {update, 0, 0}) != 0)
            return fail();
    }

    // Pass 2: removals and renames.
    if (s.Invoke(table.id, "BeginAlter", {}) != 0)
        return fail();
    const XiHandleArray& keys = item.GetKeyConversions();
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        const XiDbCvtKeyImp& entry = *keys.AtAs<XiDbCvtKeyImp>(i);
        if (entry.GetKind() == kXiCvtRename) {
            Held key(s);
            if (s.Item(table.id, "Keys", primaryName, key.id) != 0 ||
                s.Invoke(key.id, "Name", {primaryName}) != 0)
                return fail();
        } else if (entry.GetKind() == kXiCvtDrop || entry.GetKind() == kXiCvtConvert) {
            changed = true;
            // Foreign keys of other tables that refer to this one go first.
            for (int32_t t = 0; t < Database()->GetTableCount(); ++t) {
                XiDbTableImp* other = Database()->TableAt(t);
                if (other == this)
                    continue;
                XiHandleArrayConstIterator it = other->GetForeignKeyIterator();
                for (bool more = it.First(); more; more = it.Next()) {
                    const auto* foreignKey = it.CurrentAs<XiDbForeignKeyImp>();
                    const XiDbTable referred = foreignKey->GetReferencedTable();
                    if (referred.IsEmpty() || referred->GetName().CompareString(GetName(), true) != 0)
                        continue;
                    Held otherTable(s);
                    if (s.Item(database.id, "Tables", other->GetName(), otherTable.id) != 0 ||
                        s.Remove(otherTable.id, "Keys", other->GetName() + foreignKey->GetName()) != 0)
                        return fail();
                }
            }
            if (s.Remove(table.id, "Keys", primaryName) != 0)
                return fail();
        }
    }
    const XiHandleArray& indexes = item.GetIndexConversions();
    auto isPrimary = [](const XiDbCvtIndexImp& entry) {
        return entry.GetOld().IsSet() && entry.GetOld()->GetName().Equals(XiString("Primary"));
    };
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        const XiDbCvtIndexImp& entry = *indexes.AtAs<XiDbCvtIndexImp>(i);
        if (isPrimary(entry))
            continue;
        if (entry.GetKind() == kXiCvtRename) {
            Held index(s);
            if (s.Item(table.id, "Indexes", GetName() + entry.GetOld()->GetName(), index.id) != 0 ||
                s.Invoke(index.id, "Name", {GetName() + entry.GetNew()->GetName()}) != 0)
                return fail();
        } else if (entry.GetKind() == kXiCvtDrop || entry.GetKind() == kXiCvtConvert) {
            changed = true;
            if (s.Remove(table.id, "Indexes", GetName() + entry.GetOld()->GetName()) != 0)
                return fail();
        }
    }
    const XiHandleArray& foreignKeys = item.GetForeignKeyConversions();
    for (int32_t i = 0; i < foreignKeys.GetCount(); ++i) {
        const XiDbCvtForeignKeyImp& entry = *foreignKeys.AtAs<XiDbCvtForeignKeyImp>(i);
        if (entry.GetKind() == kXiCvtRename) {
            Held key(s);
            if (s.Item(table.id, "Keys", GetName() + entry.GetOld()->GetName(), key.id) != 0 ||
                s.Invoke(key.id, "Name", {GetName() + entry.GetNew()->GetName()}) != 0)
                return fail();
        } else if (entry.GetKind() == kXiCvtDrop || entry.GetKind() == kXiCvtConvert) {
            changed = true;
            if (s.Remove(table.id, "Keys", GetName() + entry.GetOld()->GetName()) != 0)
                return fail();
        }
    }
    if (!endPass())
        return fail();

    // Pass 3: additions.
    if (s.Invoke(table.id, "BeginAlter", {}) != 0)
        return fail();
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        const XiDbCvtKeyImp& entry = *keys.AtAs<XiDbCvtKeyImp>(i);
        if (entry.GetKind() != kXiCvtAdd && entry.GetKind() != kXiCvtConvert)
            continue;
        changed = true;
        Held key(s);
        if (s.Create("Key", key.id) != 0 || s.Invoke(key.id, "Type", {1}) != 0 ||
            s.Invoke(key.id, "Name", {primaryName}) != 0)
            return fail();
        for (int32_t p = 0; p < entry.GetNew()->GetPartCount(); ++p)
            (void)s.Invoke(key.id, "KeyColumns.Add", {NameOf(entry.GetNew()->PartAt(p)->GetField())});
        if (s.Add(table.id, "Keys", key.id) != 0)
            return fail();
        (void)s.Remove(table.id, "Keys", XiString("cvt") + primaryName);
    }
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        const XiDbCvtIndexImp& entry = *indexes.AtAs<XiDbCvtIndexImp>(i);
        if ((entry.GetKind() != kXiCvtAdd && entry.GetKind() != kXiCvtConvert) || isPrimary(entry))
            continue;
        changed = true;
        XiString columns;
        for (int32_t p = 0; p < entry.GetNew()->GetPartCount(); ++p)
            columns += XiString("[") + NameOf(entry.GetNew()->PartAt(p)->GetField()) + "] ";
        Held index(s);
        if (s.Create("Index", index.id) != 0 ||
            s.Invoke(index.id, "Name", {GetName() + entry.GetNew()->GetName()}) != 0 ||
            s.Invoke(index.id, "IndexedColumns", {columns}) != 0 ||
            (entry.GetNew()->IsUnique() && s.Invoke(index.id, "Type", {2}) != 0) ||
            s.Add(table.id, "Indexes", index.id) != 0)
            return fail();
    }
    for (int32_t i = 0; i < foreignKeys.GetCount(); ++i) {
        const XiDbCvtForeignKeyImp& entry = *foreignKeys.AtAs<XiDbCvtForeignKeyImp>(i);
        if (entry.GetKind() != kXiCvtAdd && entry.GetKind() != kXiCvtConvert)
            continue;
        changed = true;
        const XiDbForeignKeyImp& foreignKey = *entry.GetNew();
        const XiDbTable referred = foreignKey.GetReferencedTable();
        Held key(s);
        if (s.Create("Key", key.id) != 0 ||
            s.Invoke(key.id, "Name", {GetName() + foreignKey.GetName()}) != 0 ||
            s.Invoke(key.id, "Type", {3}) != 0)
            return fail();
        for (int32_t p = 0; p < foreignKey.GetPartCount(); ++p)
            if (s.Invoke(key.id, "KeyColumns.Add", {NameOf(foreignKey.PartAt(p)->GetField())}) != 0)
                return fail();
        if (referred.IsSet()) {
            if (s.Invoke(key.id, "ReferencedTable", {referred->GetName()}) != 0)
                return fail();
            const XiDbKeyImp* primary = referred->PrimaryKey();
            for (int32_t p = 0; primary && p < primary->GetPartCount(); ++p)
                if (s.Invoke(key.id, "ReferencedColumns.Add", {NameOf(primary->PartAt(p)->GetField())}) != 0)
                    return fail();
        }
        if (s.Add(table.id, "Keys", key.id) != 0)
            return fail();
    }
    if (!endPass())
        return fail();
    return true;
}
