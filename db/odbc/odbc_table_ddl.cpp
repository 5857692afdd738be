// CREATE TABLE, its key clauses and CREATE INDEX of an ODBC table, by
// dialect.

#include "db/core/database.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_table.h"

namespace {

// Each part's field as the quote function writes it, joined by ",".
template <class Parts, class Quote> XiString JoinParts(const Parts& parts, Quote quote) {
    // Parts Id and Line give "Id","Line" with a double-quoting function; no parts give an empty
    // text.
    XiString out;
    for (int32_t i = 0; i < parts.GetPartCount(); ++i) {
        if (i > 0)
            out.AppendChar(',');
        out += quote(parts.PartAt(i)->GetField()->GetName());
    }
    return out;
}

// A name between double-quote characters, an inner one doubled.
XiString DoubleQuoted(const XiString& name) {
    XiString out("\"");
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        // The name a"b becomes "a""b", so an inner quote cannot end the identifier early.
        if (name[i] == '"')
            out.AppendChar('"');
        out.AppendChar(name[i]);
    }
    out.AppendChar('"');
    return out;
}

XiString Bare(const XiString& name) {
    return XiDbODBCTableImp::BareName(name);
}

// Asked for each column of CREATE TABLE; in the other dialects nothing is written for a field that
// refuses nulls.
bool WritesNotNull(int32_t dialect) {
    return dialect == kXiDialectSybase5 || dialect == kXiDialectPervasive || dialect == kXiDialectAsa7 ||
           dialect == kXiDialectDb2 || dialect == kXiDialectAsa8;
}

bool IsAnywhere(int32_t dialect) {
    return dialect == kXiDialectSybase5 || dialect == kXiDialectAsa7 || dialect == kXiDialectAsa8;
}

// Rule 0 is RESTRICT, 1 CASCADE and 2 SET NULL. Any other number writes nothing, not even the
// head, which leaves the server's default in force; rule 1 after " ON DELETE" gives " ON DELETE
// CASCADE".
void AppendRule(XiString& out, const char* head, int32_t rule) {
    static const char* const kRules[] = {" RESTRICT", " CASCADE", " SET NULL"};
    if (rule < 0 || rule > 2)
        return;
    out += head;
    out += kRules[rule];
}

} // namespace

// Order Items becomes OrderItems. Bytes outside ASCII are left out as well, so the result can be
// empty, and two different names can come out alike.
XiString XiDbODBCTableImp::BareName(const XiString& name) {
    XiString out;
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        const char c = name[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            out.AppendChar(c);
    }
    return out;
}

XiString XiDbODBCTableImp::PrimaryKeyClause() const {
    const XiDbKeyImp* key = PrimaryKey();
    // The empty text tells CreateStorage to leave out the comma before the clause too.
    if (!key)
        return XiString();
    const int32_t dialect = Database()->GetDialect();
    // Quotes as the database does; the cases that use DoubleQuoted write double quotes whatever
    // the database's own quote is.
    auto quoted = [this](const XiString& name) { return Quoted(name); };
    XiString out;
    switch (dialect) {
    case kXiDialectAccess:
        out = " CONSTRAINT ";
        out += Bare(GetName());
        out += "PrimaryKey PRIMARY KEY (";
        out += JoinParts(*key, DoubleQuoted);
        break;
    case kXiDialectOracle:
    case kXiDialectSqlServer:
        out = " CONSTRAINT ";
        // The table's name stands unquoted in front of the suffix, so only bare characters may
        // enter it: Order Items gives OrderItemsPrimaryKey.
        out += Bare(GetName());
        out += "PrimaryKey PRIMARY KEY(";
        out += JoinParts(*key, DoubleQuoted);
        break;
    case kXiDialectPervasive:
        out = " CONSTRAINT PrimaryKey PRIMARY KEY (";
        out += JoinParts(*key, DoubleQuoted);
        break;
    default: // 1, 7, 9, 10, DB2 and Informix
        out = "PRIMARY KEY(";
        out += JoinParts(*key, quoted);
        break;
    }
    // Every case leaves its column list open, and this closes it; a new case must do the same.
    out.AppendChar(')');
    return out;
}

// Serves both CREATE TABLE and ALTER TABLE ADD, so it ends without a comma or closing text of its
// own. A key might read: CONSTRAINT "OrdersCustomer" FOREIGN KEY ("CustomerId") REFERENCES
// "Customers"("Id").
XiString XiDbODBCTableImp::ForeignKeyClause(const XiDbForeignKeyImp& foreignKey) const {
    const int32_t dialect = Database()->GetDialect();
    auto quoted = [this](const XiString& name) { return Quoted(name); };
    XiString out;
    // Key names are joined to the table's name in the dialects that PrefixesForeignKeys lists; the
    // two must agree, or a later drop misses the constraint.
    XiString joined = GetName();
    joined += foreignKey.GetName();
    switch (dialect) {
    case kXiDialectSybase5:
    case kXiDialectAsa7:
    case kXiDialectAsa8:
        if (!foreignKey.AllowsNull())
            out += "NOT NULL ";
        out += "FOREIGN KEY ";
        out += DoubleQuoted(foreignKey.GetName());
        out.AppendChar('(');
        break;
    case kXiDialectAccess:
        out += " CONSTRAINT ";
        out += Quoted(joined);
        out += " FOREIGN KEY (";
        break;
    case kXiDialectOracle:
    case kXiDialectSqlServer:
    case kXiDialectPervasive:
        out += " CONSTRAINT ";
        out += DoubleQuoted(joined);
        out += " FOREIGN KEY (";
        break;
    case kXiDialectDb2:
    case kXiDialectMySql:
        out += " CONSTRAINT ";
        out += Quoted(foreignKey.GetName());
        out += " FOREIGN KEY (";
        break;
    // The key gets no name here.
    default: // Informix
        out += "FOREIGN KEY (";
        break;
    }
    out += JoinParts(foreignKey, quoted);
    out += ") REFERENCES ";
    const XiDbTableImp* referenced = foreignKey.ReferencedTable();
    const XiString referencedName = referenced ? referenced->GetName() : XiString();
    XiString owner;
    // The owner is looked up only while the database is open and the key has a part, whose field
    // name the search takes; the count is tested first so that PartAt(0) is valid. Without a
    // found, non-empty owner the table is named alone.
    if (foreignKey.GetPartCount() > 0 && Database()->IsOpen() &&
        Database()->FindTableOwner(referencedName, owner, foreignKey.PartAt(0)->GetField()->GetName()) ==
            XiDbOwnerSearch::kFound &&
        !owner.IsEmpty()) {
        out += Quoted(owner);
        out.AppendChar('.');
    }
    out += Quoted(referencedName);
    out.AppendChar('(');
    // The referenced columns are that table's whole primary key in its own order, so the foreign
    // key's parts have to stand in the same order.
    if (referenced && referenced->PrimaryKey())
        out += JoinParts(*referenced->PrimaryKey(), quoted);
    out.AppendChar(')');
    const int32_t onDelete = foreignKey.GetDeleteRule();
    const int32_t onUpdate = foreignKey.GetUpdateRule();
    // The rules go only as far as each dialect's branch: both for the Anywhere family and MySQL,
    // deletion alone for DB2, and only CASCADE for SQL Server, where rules 0 and 2 write nothing.
    // The remaining dialects get no rule text.
    if (IsAnywhere(dialect) || dialect == kXiDialectMySql) {
        AppendRule(out, " ON DELETE", onDelete);
        AppendRule(out, " ON UPDATE", onUpdate);
    } else if (dialect == kXiDialectDb2) {
        AppendRule(out, " ON DELETE", onDelete);
    } else if (dialect == kXiDialectSqlServer) {
        if (onDelete == 1)
            out += " ON DELETE CASCADE";
        if (onUpdate == 1)
            out += " ON UPDATE CASCADE";
    }
    return out;
}

XiString XiDbODBCTableImp::CreateIndexStatement(const XiDbIndexImp& index) const {
    const int32_t dialect = Database()->GetDialect();
    XiString out("CREATE");
    if (index.IsUnique())
        out += " UNIQUE";
    out += " INDEX ";
    XiString name;
    // The same dialects as PrefixesIndexes, which rebuilds this name to drop the index. A unique
    // index ByDate of Orders, its first part descending, reads: CREATE UNIQUE INDEX "OrdersByDate"
    // ON "Orders" ("Date" DESC,"Id").
    if (dialect == kXiDialectOracle || dialect == kXiDialectSqlServer || dialect == kXiDialectPervasive)
        name = GetName();
    name += index.GetName();
    out += Quoted(name);
    out += " ON ";
    out += Quoted(GetName());
    out += " (";
    for (int32_t i = 0; i < index.GetPartCount(); ++i) {
        if (i > 0)
            out.AppendChar(',');
        out += Quoted(index.PartAt(i)->GetField()->GetName());
        if (index.PartAt(i)->IsDescending())
            out += " DESC";
    }
    out.AppendChar(')');
    return out;
}

bool XiDbODBCTableImp::CreateStorage() {
    XiDbODBCDatabaseImp* database = Database();
    if (!database)
        return false;
    if (connection_ == SQL_NULL_HDBC)
        connection_ = database->GetConnection().connection;
    // Comes before any statement because the foreign key clauses below name those tables.
    if (!PrepareReferencedTables())
        return false;
    // The definition's own statement is run as it stands; no key clause or index is added to it.
    if (!SqlText().GetViewText().IsEmpty()) {
        if (!ExecuteStatement(SqlText().GetViewText()))
            return false;
    } else {
        const int32_t dialect = database->GetDialect();
        XiString text("CREATE TABLE ");
        text += Quoted(GetName());
        text += " (";
        const XiDbKeyImp* key = PrimaryKey();
        // Only the first part of an identity key is numbered by the server; for other keys this
        // stays null and no column gets the IDENTITY word.
        const XiDbFieldImp* identity =
            key && key->IsIdentity() && key->GetPartCount() > 0 ? key->PartAt(0)->GetField().Get() : nullptr;
        for (int32_t i = 0; i < GetFieldCount(); ++i) {
            const XiDbFieldImp* field = FieldAt(i);
            const XiString type = database->GetColumnTypeText(*field, nullptr);
            // Nothing has been sent yet, so a field without a type leaves the data source
            // untouched.
            if (type.IsEmpty())
                return false;
            if (i > 0)
                text.AppendChar(',');
            text += Quoted(field->GetName());
            text += type;
            if (identity && field->GetName().CompareString(identity->GetName(), false) == 0)
                text += " IDENTITY";
            if (WritesNotNull(dialect) && !field->AllowsNull())
                text += " NOT NULL";
        }
        const XiString primary = PrimaryKeyClause();
        if (!primary.IsEmpty()) {
            text.AppendChar(',');
            text += primary;
        }
        XiHandleArrayConstIterator it = GetForeignKeyIterator();
        for (bool more = it.First(); more; more = it.Next()) {
            text.AppendChar(',');
            text += ForeignKeyClause(*it.CurrentAs<XiDbForeignKeyImp>());
        }
        text.AppendChar(')');
        if (!ExecuteStatement(text))
            return false;
        for (int32_t i = 1; i < GetIndexCount(); ++i) {
            XiDbIndex index;
            GetIndex(index, i);
            if (!ExecuteStatement(CreateIndexStatement(*index))) {
                // Without the drop, a half-made table would stand in the way of the next attempt.
                // Its result is ignored, as the answer is false either way.
                XiString drop("DROP TABLE ");
                drop += Quoted(GetName());
                (void)ExecuteStatement(drop);
                return false;
            }
        }
    }
    // Reached by both branches, and only after every statement succeeded, so a failed creation
    // never marks the table as open.
    database->SetChanged(true);
    opened_ = 1;
    return true;
}

// Puts three statements into one text, so the switch and the INSERT travel together. SQL Server
// lets a session have this option on for one table at a time, which is why it is turned off again
// right behind the INSERT.
XiString XiDbODBCTableImp::WrapIdentityInsert(const XiString& text) const {
    const XiDbKeyImp* key = PrimaryKey();
    if (!key || !key->IsIdentity() || Database()->GetDialect() != kXiDialectSqlServer)
        return text;
    // The name is written as the server reads a bare name; the identifier
    // quotes keep a name with other characters in one piece.
    const bool bare =
        Bare(GetName()).Equals(GetName()) && Bare(SqlText().GetQualifier()).Equals(SqlText().GetQualifier());
    // A name counts as bare when BareName removes nothing from it: Orders passes, while Order
    // Items does not and goes in quoted.
    const XiString name = bare ? PlainName() : QualifiedName();
    XiString out("SET IDENTITY_INSERT ");
    out += name;
    out += " ON; ";
    out += text;
    out += "; SET IDENTITY_INSERT ";
    out += name;
    out += " OFF;";
    return out;
}
