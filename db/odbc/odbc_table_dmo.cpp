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

// The Type property of the administration objects' keys and indexes.
enum DmoKeyType : int32_t { kDmoPrimaryKey = 1, kDmoForeignKey = 3 };
enum DmoIndexType : int32_t { kDmoUniqueIndex = 2 };

// The setter, the test and the opener below share this one maker. As a function-local static it is
// constructed at the first call, so a call made during another file's static initialisation finds
// it ready.
XiDbSqlServerAdminMaker& Maker() {
    static XiDbSqlServerAdminMaker maker;
    return maker;
}

// An object of the session, released when its step is done.
class Held {
public:
    // An id of 0 means that nothing is held, so nothing is released for it. The session is kept by
    // reference and must outlive this object; callers declare the session first, because C++
    // destroys locals in reverse order.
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

// The primary key goes with the keys, not with the indexes.
bool IsPrimaryConversion(const XiDbCvtIndexImp& entry) {
    return entry.GetOld().IsSet() && entry.GetOld()->GetName().Equals(XiString("Primary"));
}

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
    // With qualifier "dbo" and table "Orders" this gives "dbo.Orders", without quotes. The same
    // text looks the table up in the Tables collection and names it in the UPDATE of
    // StoreConvertedWithDmo.
    return SqlText().GetQualifier().IsEmpty() ? GetName() : SqlText().GetQualifier() + "." + GetName();
}

// Creates the server object, connects it, then finds the database by its file name. The chain
// stops at the first call that does not answer 0. An id filled in by then stays in the caller's
// output argument, where its Held releases it.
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
    // The new name is set between BeginAlter and DoAlter, and DoAlter is reached only when the
    // calls before it returned 0.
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

// Takes away the indexes that contain the field, so that its column can be altered, and leaves
// them in out for RecreateIndexes. The second loop walks the whole of out, so the caller must pass
// it empty. On failure it returns false without a report; the caller goes through DmoFailed.
bool XiDbODBCTableImp::DropIndexesOfColumn(XiDbSqlServerAdminSession& session, const XiDbFieldImp* field,
                                           int32_t table, std::vector<XiDbIndex>& out) {
    for (int32_t i = 0; i < GetIndexCount(); ++i) {
        XiDbIndex index;
        GetIndex(index, i);
        for (int32_t p = 0; p < index->GetPartCount(); ++p) {
            // Fields are compared by address, so the argument must be the field object that this
            // table's indexes point to, not an equal copy.
            if (index->PartAt(p)->GetField().Get() == field) {
                out.push_back(index);
                break;
            }
        }
    }
    // On the server an index carries the table's name in front of its own: "ByDate" of "Orders" is
    // removed as "OrdersByDate". The primary key sits among the keys instead, and after its
    // DoAlter a new BeginAlter is needed because the calling pass still expects an open alter to
    // end.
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

// Works through ExecuteStatement with SQL text, not through the administration session. The first
// statement that fails ends the loop, and the indexes after it are not created.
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

// What the steps of AlterWithDmo share. One object serves the three passes, so the connection and
// the table lookup are made once.
struct XiDbODBCTableImp::DmoPass {
    explicit DmoPass(XiDbSqlServerAdminSession& session)
        : s(session), server(session), database(session), table(session) {}
    // Begins an alter of the table.
    bool Begin() { return s.Invoke(table.id, "BeginAlter", {}) == 0; }
    // Ends the open alter: carried out when it changed something.
    bool End() {
        const int32_t rc = s.Invoke(table.id, changed ? "DoAlter" : "CancelAlter", {});
        // Cleared even when the call failed, so a later pass starts with nothing to carry out.
        changed = false;
        return rc == 0;
    }
    XiDbSqlServerAdminSession& s;
    Held server, database, table;
    XiString primaryName;
    bool changed = false;
};

// Returns false in every case, so that a step can end with "return DmoFailed(s)". When the session
// has no error to tell, nothing is reported.
bool XiDbODBCTableImp::DmoFailed(XiDbSqlServerAdminSession& session) {
    XiString description;
    if (session.LastError(description)) {
        if (description.IsEmpty())
            description = XiString(std::string(117, ' ').c_str());
        ReportError(kXiOdbcErrDriver, description);
        Database()->ReportError(kXiOdbcErrDriver, description);
    }
    return false;
}

// Each step reports the session's failure itself; a step that fails on a
// statement of its own (the indexes put back) has reported it already.
bool XiDbODBCTableImp::AlterWithDmo(const XiDbCvtTableImp& item, const XiString& user,
                                    const XiString& password) {
    if (Database()->GetServerName().IsEmpty())
        return false;
    std::unique_ptr<XiDbSqlServerAdminSession> session = XiDbOpenSqlServerAdministration();
    if (!session)
        return RefuseWithoutAdministration();
    // Declared after the session, so its ids are released while the session still exists, on the
    // early returns too.
    DmoPass pass(*session);
    XiDbSqlServerAdminSession& s = pass.s;
    pass.primaryName = BareName(GetName()) + "PrimaryKey";
    if (!ConnectAdmin(s, user, password, pass.server.id, pass.database.id) ||
        s.Item(pass.database.id, "Tables", SqlServerName(), pass.table.id) != 0)
        return DmoFailed(s);

    // Pass 1: columns, then the values of converted fields.
    std::vector<const XiDbCvtFieldImp*> converted;
    if (!pass.Begin())
        return DmoFailed(s);
    if (!AlterColumnsWithDmo(pass, item, converted))
        return false;
    if (!pass.End())
        return DmoFailed(s);
    // Runs between two alters: the UPDATE finds the columns as pass 1 left them, and the keys and
    // indexes that pass 2 removes are still in place.
    if (!StoreConvertedWithDmo(pass, converted))
        return false;

    // Pass 2: removals and renames.
    if (!pass.Begin())
        return DmoFailed(s);
    // A converted key or index is removed here and built anew in pass 3. The alter is ended in
    // between, so that the old object's name is free before the new one takes it.
    if (!RemoveAndRenameWithDmo(pass, item))
        return false;
    if (!pass.End())
        return DmoFailed(s);

    // Pass 3: additions.
    if (!pass.Begin())
        return DmoFailed(s);
    if (!AddKeysAndIndexesWithDmo(pass, item))
        return false;
    if (!pass.End())
        return DmoFailed(s);
    return true;
}

// Handles the field conversions one by one. Entries whose values must be computed are collected in
// converted as plain pointers into the item, which must therefore live until StoreConvertedWithDmo
// has run.
bool XiDbODBCTableImp::AlterColumnsWithDmo(DmoPass& pass, const XiDbCvtTableImp& item,
                                           std::vector<const XiDbCvtFieldImp*>& converted) {
    XiDbSqlServerAdminSession& s = pass.s;
    const XiHandleArray& fields = item.GetFieldConversions();
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const XiDbCvtFieldImp& entry = *fields.AtAs<XiDbCvtFieldImp>(i);
        // An entry that brings its own statements is finished when they succeed. With no
        // statements, or when they fail, the administration objects do the work below.
        if (entry.GetStatements().GetCount() > 0 && entry.ExecuteStatements(*Database()))
            continue;
        switch (entry.GetKind()) {
        case kXiCvtConvert: {
            std::vector<XiDbIndex> removed;
            // SQL Server refuses many changes to a column that an index or key still uses, so
            // those are taken away first and put back at the end of the case.
            if (!DropIndexesOfColumn(s, entry.GetOldField().Get(), pass.table.id, removed))
                return DmoFailed(s);
            // An entry with an expression gets no type change here; its values are computed later
            // by the server's UPDATE.
            if (entry.GetExpression().IsSet()) {
                converted.push_back(&entry);
            } else {
                Held column(s);
                int32_t length = 0, precision = 0, scale = 0;
                const XiString type = Database()->GetSqlServerTypeParts(*entry.GetNewField()->ValueType(),
                                                                        length, precision, scale);
                if (s.Item(pass.table.id, "Columns", NameOf(entry.GetOldField()), column.id) != 0)
                    return DmoFailed(s);
                // The type decides how much is passed on. With precision 10 and scale 2 the call
                // gets both; with no precision but length 30 it gets 30, -1, -1; with neither it
                // gets -1 three times, so -1 fills the places that have no value.
                const int32_t rc =
                    precision != 0 ? s.Invoke(column.id, "AlterDataType", {type, length, precision, scale})
                    : length != 0  ? s.Invoke(column.id, "AlterDataType", {type, length, -1, -1})
                                   : s.Invoke(column.id, "AlterDataType", {type, -1, -1, -1});
                (void)s.Invoke(column.id, "AllowNulls", {entry.GetNewField()->AllowsNull()});
                if (rc != 0)
                    return DmoFailed(s);
            }
            if (!RecreateIndexes(removed))
                return false;
            break;
        }
        case kXiCvtDrop:
            // Makes End carry the alter out instead of cancelling it.
            pass.changed = true;
            if (s.Remove(pass.table.id, "Columns", NameOf(entry.GetOldField())) != 0)
                return DmoFailed(s);
            break;
        case kXiCvtAdd:
            pass.changed = true;
            if (!AddColumnWithDmo(pass, entry))
                return false;
            break;
        case kXiCvtRename: {
            Held column(s);
            if (s.Item(pass.table.id, "Columns", NameOf(entry.GetOldField()), column.id) != 0 ||
                s.Invoke(column.id, "Name", {NameOf(entry.GetNewField())}) != 0)
                return DmoFailed(s);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// Describes the column on an object that belongs to no table yet and adds it only when its
// properties and its default are complete. A failure on the way leaves the table's Columns
// untouched.
bool XiDbODBCTableImp::AddColumnWithDmo(DmoPass& pass, const XiDbCvtFieldImp& entry) {
    XiDbSqlServerAdminSession& s = pass.s;
    const XiDbFieldImp& field = *entry.GetNewField();
    int32_t length = 0, precision = 0, scale = 0;
    const XiString type = Database()->GetSqlServerTypeParts(*field.ValueType(), length, precision, scale);
    Held column(s);
    // A length or precision of 0 means that the type has none, and its call is skipped. Scale goes
    // with precision, so a scale of 0 is still set.
    if (s.Create("Column", column.id) != 0 || s.Invoke(column.id, "Name", {field.GetName()}) != 0 ||
        s.Invoke(column.id, "Datatype", {type}) != 0 ||
        (length != 0 && s.Invoke(column.id, "Length", {length}) != 0) ||
        (precision != 0 && (s.Invoke(column.id, "NumericPrecision", {precision}) != 0 ||
                            s.Invoke(column.id, "NumericScale", {scale}) != 0)) ||
        s.Invoke(column.id, "AllowNulls", {field.AllowsNull()}) != 0)
        return DmoFailed(s);
    // The default for the column, as SQL text. Rows already in the table need a value when the
    // column does not allow nulls, so such a column gets one even without an expression. A column
    // that allows nulls and has no expression leaves the text empty and gets no default.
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
            return DmoFailed(s);
    }
    if (s.Add(pass.table.id, "Columns", column.id) != 0)
        return DmoFailed(s);
    return true;
}

// The server computes the values of the converted fields.
bool XiDbODBCTableImp::StoreConvertedWithDmo(DmoPass& pass,
                                             const std::vector<const XiDbCvtFieldImp*>& converted) {
    // Builds one statement without a WHERE, so it reaches the table's whole content. For fields A
    // and B it reads "UPDATE dbo.Orders SET A=...,B=...". Within one UPDATE the expressions read a
    // row's values from before the statement, so the order of the entries does not matter.
    XiDbSqlServerAdminSession& s = pass.s;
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
        if (s.Invoke(pass.database.id, "ExecuteImmediate", {update, 0, 0}) != 0)
            return DmoFailed(s);
    }
    return true;
}

bool XiDbODBCTableImp::RemoveAndRenameWithDmo(DmoPass& pass, const XiDbCvtTableImp& item) {
    XiDbSqlServerAdminSession& s = pass.s;
    const XiHandleArray& keys = item.GetKeyConversions();
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        const XiDbCvtKeyImp& entry = *keys.AtAs<XiDbCvtKeyImp>(i);
        if (entry.GetKind() == kXiCvtRename) {
            Held key(s);
            if (s.Item(pass.table.id, "Keys", pass.primaryName, key.id) != 0 ||
                s.Invoke(key.id, "Name", {pass.primaryName}) != 0)
                return DmoFailed(s);
        } else if (entry.GetKind() == kXiCvtDrop || entry.GetKind() == kXiCvtConvert) {
            pass.changed = true;
            if (!DropReferringKeysWithDmo(pass))
                return false;
            if (s.Remove(pass.table.id, "Keys", pass.primaryName) != 0)
                return DmoFailed(s);
        }
    }
    const XiHandleArray& indexes = item.GetIndexConversions();
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        const XiDbCvtIndexImp& entry = *indexes.AtAs<XiDbCvtIndexImp>(i);
        // The key loop above deals with the primary key, which is found among the Keys and not
        // among the Indexes.
        if (IsPrimaryConversion(entry))
            continue;
        // The prefix stays and the index's own name changes: "OrdersByDate" becomes "OrdersByDay"
        // when "ByDate" is renamed to "ByDay".
        if (entry.GetKind() == kXiCvtRename) {
            Held index(s);
            if (s.Item(pass.table.id, "Indexes", GetName() + entry.GetOld()->GetName(), index.id) != 0 ||
                s.Invoke(index.id, "Name", {GetName() + entry.GetNew()->GetName()}) != 0)
                return DmoFailed(s);
        } else if (entry.GetKind() == kXiCvtDrop || entry.GetKind() == kXiCvtConvert) {
            pass.changed = true;
            if (s.Remove(pass.table.id, "Indexes", GetName() + entry.GetOld()->GetName()) != 0)
                return DmoFailed(s);
        }
    }
    const XiHandleArray& foreignKeys = item.GetForeignKeyConversions();
    for (int32_t i = 0; i < foreignKeys.GetCount(); ++i) {
        const XiDbCvtForeignKeyImp& entry = *foreignKeys.AtAs<XiDbCvtForeignKeyImp>(i);
        // Foreign keys share the Keys collection with the primary key and are told apart by name:
        // table name and key name joined, against primaryName.
        if (entry.GetKind() == kXiCvtRename) {
            Held key(s);
            if (s.Item(pass.table.id, "Keys", GetName() + entry.GetOld()->GetName(), key.id) != 0 ||
                s.Invoke(key.id, "Name", {GetName() + entry.GetNew()->GetName()}) != 0)
                return DmoFailed(s);
        } else if (entry.GetKind() == kXiCvtDrop || entry.GetKind() == kXiCvtConvert) {
            pass.changed = true;
            if (s.Remove(pass.table.id, "Keys", GetName() + entry.GetOld()->GetName()) != 0)
                return DmoFailed(s);
        }
    }
    return true;
}

// Foreign keys of other tables that refer to this one go before its key.
bool XiDbODBCTableImp::DropReferringKeysWithDmo(DmoPass& pass) {
    // The referring keys are looked up in the database object's own table definitions, not asked
    // of the server.
    XiDbSqlServerAdminSession& s = pass.s;
    for (int32_t t = 0; t < Database()->Tables().GetCount(); ++t) {
        XiDbTableImp* other = Database()->Tables().At(t);
        if (other == this)
            continue;
        XiHandleArrayConstIterator it = other->GetForeignKeyIterator();
        for (bool more = it.First(); more; more = it.Next()) {
            const auto* foreignKey = it.CurrentAs<XiDbForeignKeyImp>();
            const XiDbTable referred = foreignKey->GetReferencedTable();
            if (referred.IsEmpty() || referred->GetName().CompareString(GetName(), true) != 0)
                continue;
            // The removal acts on the other table's object, not on the one whose alter is open.
            // Key "ToOrder" of table "Lines" is removed as "LinesToOrder".
            Held otherTable(s);
            if (s.Item(pass.database.id, "Tables", other->GetName(), otherTable.id) != 0 ||
                s.Remove(otherTable.id, "Keys", other->GetName() + foreignKey->GetName()) != 0)
                return DmoFailed(s);
        }
    }
    return true;
}

// The order matters: the primary key is added before the foreign keys, so that a foreign key of
// the table to itself finds the key it refers to. An object is described completely before it is
// added to the table.
bool XiDbODBCTableImp::AddKeysAndIndexesWithDmo(DmoPass& pass, const XiDbCvtTableImp& item) {
    XiDbSqlServerAdminSession& s = pass.s;
    const XiHandleArray& keys = item.GetKeyConversions();
    const XiHandleArray& indexes = item.GetIndexConversions();
    const XiHandleArray& foreignKeys = item.GetForeignKeyConversions();
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        const XiDbCvtKeyImp& entry = *keys.AtAs<XiDbCvtKeyImp>(i);
        if (entry.GetKind() != kXiCvtAdd && entry.GetKind() != kXiCvtConvert)
            continue;
        pass.changed = true;
        Held key(s);
        if (s.Create("Key", key.id) != 0 || s.Invoke(key.id, "Type", {kDmoPrimaryKey}) != 0 ||
            s.Invoke(key.id, "Name", {pass.primaryName}) != 0)
            return DmoFailed(s);
        // The parts are added in order, and that order becomes the key's column order.
        for (int32_t p = 0; p < entry.GetNew()->GetPartCount(); ++p)
            (void)s.Invoke(key.id, "KeyColumns.Add", {NameOf(entry.GetNew()->PartAt(p)->GetField())});
        if (s.Add(pass.table.id, "Keys", key.id) != 0)
            return DmoFailed(s);
        (void)s.Remove(pass.table.id, "Keys", XiString("cvt") + pass.primaryName);
    }
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        const XiDbCvtIndexImp& entry = *indexes.AtAs<XiDbCvtIndexImp>(i);
        if ((entry.GetKind() != kXiCvtAdd && entry.GetKind() != kXiCvtConvert) || IsPrimaryConversion(entry))
            continue;
        pass.changed = true;
        XiString columns;
        // Brackets keep a name with blanks in one piece: an index over "Order Date" and "Id" gives
        // "[Order Date] [Id] ".
        for (int32_t p = 0; p < entry.GetNew()->GetPartCount(); ++p)
            columns += XiString("[") + NameOf(entry.GetNew()->PartAt(p)->GetField()) + "] ";
        Held index(s);
        if (s.Create("Index", index.id) != 0 ||
            s.Invoke(index.id, "Name", {GetName() + entry.GetNew()->GetName()}) != 0 ||
            s.Invoke(index.id, "IndexedColumns", {columns}) != 0 ||
            (entry.GetNew()->IsUnique() && s.Invoke(index.id, "Type", {kDmoUniqueIndex}) != 0) ||
            s.Add(pass.table.id, "Indexes", index.id) != 0)
            return DmoFailed(s);
    }
    for (int32_t i = 0; i < foreignKeys.GetCount(); ++i) {
        const XiDbCvtForeignKeyImp& entry = *foreignKeys.AtAs<XiDbCvtForeignKeyImp>(i);
        if (entry.GetKind() != kXiCvtAdd && entry.GetKind() != kXiCvtConvert)
            continue;
        pass.changed = true;
        const XiDbForeignKeyImp& foreignKey = *entry.GetNew();
        const XiDbTable referred = foreignKey.GetReferencedTable();
        Held key(s);
        if (s.Create("Key", key.id) != 0 ||
            s.Invoke(key.id, "Name", {GetName() + foreignKey.GetName()}) != 0 ||
            s.Invoke(key.id, "Type", {kDmoForeignKey}) != 0)
            return DmoFailed(s);
        // The columns here and the referenced ones below are paired by position, so both loops
        // must follow part order.
        for (int32_t p = 0; p < foreignKey.GetPartCount(); ++p)
            if (s.Invoke(key.id, "KeyColumns.Add", {NameOf(foreignKey.PartAt(p)->GetField())}) != 0)
                return DmoFailed(s);
        if (referred.IsSet()) {
            if (s.Invoke(key.id, "ReferencedTable", {referred->GetName()}) != 0)
                return DmoFailed(s);
            // The reference goes to the primary key of the other table. When that table has none,
            // no referenced columns are named.
            const XiDbKeyImp* primary = referred->PrimaryKey();
            for (int32_t p = 0; primary && p < primary->GetPartCount(); ++p)
                if (s.Invoke(key.id, "ReferencedColumns.Add", {NameOf(primary->PartAt(p)->GetField())}) != 0)
                    return DmoFailed(s);
        }
        if (s.Add(pass.table.id, "Keys", key.id) != 0)
            return DmoFailed(s);
    }
    return true;
}
