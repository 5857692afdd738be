// ALTER statements of an ODBC table for one changed table of a schema
// conversion, in each dialect's own forms: one statement per index, foreign
// key and column, so that no product's limits on lists apply.

#include "db/core/conversion.h"
#include "db/core/database.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_table.h"
#include "db/odbc/sql_text.h"

namespace {

// Read only by AddColumns; in the other dialects a column that refuses nulls is added without the
// clause, and no error says so. The CREATE TABLE code keeps a list of its own, which lacks MySQL,
// so a new dialect has to be weighed for both.
bool WritesNotNullInAlter(int32_t dialect) {
    return dialect == kXiDialectSybase5 || dialect == kXiDialectPervasive || dialect == kXiDialectAsa7 ||
           dialect == kXiDialectDb2 || dialect == kXiDialectAsa8 || dialect == kXiDialectMySql;
}

// Has to name the same dialects as the prefix test in CreateIndexStatement, or the drop looks for
// an index name that was never made. With table Orders and index ByDate the name is OrdersByDate
// in these dialects and ByDate elsewhere.
bool PrefixesIndexes(int32_t dialect) {
    return dialect == kXiDialectOracle || dialect == kXiDialectSqlServer || dialect == kXiDialectPervasive;
}

// Follows the cases of ForeignKeyClause that write the joined name. Access is in this list but not
// in the one for indexes: there key Customer of table Orders is OrdersCustomer, while index ByDate
// stays ByDate.
bool PrefixesForeignKeys(int32_t dialect) {
    return dialect == kXiDialectAccess || dialect == kXiDialectOracle || dialect == kXiDialectSqlServer ||
           dialect == kXiDialectPervasive;
}

// A text as an SQL string literal for the rename procedure's arguments.
XiString Literal(const XiString& text, int32_t dialect) {
    XiString out;
    XiDbAppendSqlString(out, text.c_str(), text.GetLength(), dialect);
    return out;
}

} // namespace

// This object is the old table and the item brings the new one. The && chain fixes the order and
// stops at the first failure; no step here takes back what earlier ones did, so false can leave
// the table partly changed. Indexes and foreign keys go first because they may hold columns that
// are about to be dropped or renamed.
bool XiDbODBCTableImp::AlterWithStatements(const XiDbCvtTableImp& item) {
    XiDbODBCDatabaseImp* database = Database();
    const int32_t dialect = database->GetDialect();
    const XiDbTableImp& newTable = *item.GetNewTable();
    // One flag guards both the dropping and the adding of foreign keys. They must be skipped
    // together: keys dropped but not added would be lost, and keys added but not dropped would
    // meet their old selves.
    const bool keepsReferences = dialect == kXiDialectSqlServer && database->HasReferenceOption();
    const XiHandleArray& items = item.GetFieldConversions();
    return DropIndexesForAlter(dialect) && (keepsReferences || DropForeignKeysForAlter(dialect)) &&
           DropAndRenameColumns(items, dialect) && AddColumns(newTable, items, *database) &&
           RenameForAlter(newTable, dialect) && (keepsReferences || AddForeignKeysForAlter(newTable)) &&
           AddIndexesForAlter(newTable);
}

XiString XiDbODBCTableImp::AlterHead() const {
    // Named as the table is named at the time: a rename changes it.
    return XiString("ALTER TABLE ") + QualifiedName();
}

bool XiDbODBCTableImp::DropIndexesForAlter(int32_t dialect) {
    // Indexes after the primary key's, under the names CREATE INDEX gave.
    for (int32_t i = 1; i < GetIndexCount(); ++i) {
        XiDbIndex index;
        GetIndex(index, i);
        // GetName() is still the old table name here, since the rename comes later; that is the
        // prefix the index was created with.
        const XiString name = Quoted(PrefixesIndexes(dialect) ? GetName() + index->GetName() : index->GetName());
        XiString text;
        // SQL Server wants the index behind its table's name, MySQL drops it through ALTER TABLE,
        // Access names the table after ON, and the rest find the index by its own name.
        if (dialect == kXiDialectSqlServer)
            text = XiString("DROP INDEX ") + QualifiedName() + "." + name;
        else if (dialect == kXiDialectMySql)
            text = AlterHead() + " DROP INDEX " + name;
        else if (dialect == kXiDialectAccess)
            text = XiString("DROP INDEX ") + name + " ON " + QualifiedName();
        else
            text = XiString("DROP INDEX ") + name;
        if (!ExecuteStatement(text))
            return false;
    }
    return true;
}

bool XiDbODBCTableImp::DropForeignKeysForAlter(int32_t dialect) {
    XiHandleArrayConstIterator it = GetForeignKeyIterator();
    for (bool more = it.First(); more; more = it.Next()) {
        const XiString& key = it.CurrentAs<XiDbForeignKeyImp>()->GetName();
        const XiString name = Quoted(PrefixesForeignKeys(dialect) ? GetName() + key : key);
        // These four dialects drop the key with its own clause; the others treat it as a named
        // constraint.
        const bool foreignKeyForm = dialect == kXiDialectMySql || dialect == kXiDialectSybase5 ||
                                    dialect == kXiDialectAsa7 || dialect == kXiDialectAsa8;
        if (!ExecuteStatement(AlterHead() + (foreignKeyForm ? " DROP FOREIGN KEY " : " DROP CONSTRAINT ") +
                              name))
            return false;
    }
    return true;
}

bool XiDbODBCTableImp::DropAndRenameColumns(const XiHandleArray& items, int32_t dialect) {
    // All drops run before the first rename, so a renamed column may take the name of a dropped
    // one: with Note dropped and Memo renamed to Note, the other order would clash.
    for (int32_t i = 0; i < items.GetCount(); ++i) {
        const XiDbCvtFieldImp* field = items.AtAs<XiDbCvtFieldImp>(i);
        if (field->GetKind() == kXiCvtDrop &&
            !ExecuteStatement(AlterHead() + " DROP COLUMN " + Quoted(field->GetOldField()->GetName())))
            return false;
    }
    for (int32_t i = 0; i < items.GetCount(); ++i) {
        const XiDbCvtFieldImp* field = items.AtAs<XiDbCvtFieldImp>(i);
        if (field->GetKind() != kXiCvtRename)
            continue;
        const XiString& from = field->GetOldField()->GetName();
        const XiString& to = field->GetNewField()->GetName();
        // The procedure takes its names as string literals, the old one with its table, as in
        // 'Orders.Memo', 'Note', 'COLUMN'. The new name goes in without identifier quotes, which
        // would become part of the name.
        const XiString text = dialect == kXiDialectSqlServer
                                  ? XiString("sp_rename ") + Literal(GetName() + "." + from, dialect) + ", " +
                                        Literal(to, dialect) + ", 'COLUMN'"
                                  : AlterHead() + " RENAME COLUMN " + Quoted(from) + " TO " + Quoted(to);
        if (!ExecuteStatement(text))
            return false;
    }
    return true;
}

bool XiDbODBCTableImp::AddColumns(const XiDbTableImp& newTable, const XiHandleArray& items,
                                  const XiDbODBCDatabaseImp& database) {
    // Added fields, in the new table's order; every type is known first.
    const int32_t dialect = database.GetDialect();
    // Clauses are gathered first and run afterwards, so an unknown type ends the step before any
    // column is added. Drops and renames have already been carried out by then.
    std::vector<XiString> added;
    for (int32_t f = 0; f < newTable.GetFieldCount(); ++f) {
        const XiDbFieldImp* newField = newTable.FieldAt(f);
        for (int32_t i = 0; i < items.GetCount(); ++i) {
            const XiDbCvtFieldImp* field = items.AtAs<XiDbCvtFieldImp>(i);
            // Compares the objects, not the names: the item's new field must be the very field
            // that the new table holds. The first item that matches decides, and a field with no
            // Add item yields no clause.
            if (field->GetNewField().Get() != newField)
                continue;
            if (field->GetKind() == kXiCvtAdd) {
                const XiString type = database.GetColumnTypeText(*newField, nullptr);
                if (type.IsEmpty())
                    return false;
                XiString clause = Quoted(newField->GetName()) + type;
                if (WritesNotNullInAlter(dialect) && !newField->AllowsNull())
                    clause += " NOT NULL";
                added.push_back(clause);
            }
            break;
        }
    }
    for (const XiString& clause : added)
        if (!ExecuteStatement(AlterHead() + " ADD " + clause))
            return false;
    return true;
}

bool XiDbODBCTableImp::RenameForAlter(const XiDbTableImp& newTable, int32_t dialect) {
    // With an unchanged name the primary key constraint is left alone too.
    if (newTable.GetName().CompareString(GetName(), true) == 0)
        return true;
    // In these two dialects the constraint carries the table's name, so it is dropped under the
    // old name and made again under the new one: Orders renamed to Sales loses OrdersPrimaryKey
    // and gets SalesPrimaryKey.
    const bool constraint = dialect == kXiDialectOracle || dialect == kXiDialectSqlServer;
    if (constraint && !ExecuteStatement(AlterHead() + " DROP CONSTRAINT " + GetName() + "PrimaryKey"))
        return false;
    const XiString text = dialect == kXiDialectSqlServer
                              ? XiString("sp_rename ") + Literal(GetName(), dialect) + ", " +
                                    Literal(newTable.GetName(), dialect)
                              : AlterHead() + " RENAME TO " + Quoted(newTable.GetName());
    if (!ExecuteStatement(text))
        return false;
    // Must follow the rename statement and precede everything after it: AlterHead, the constraint
    // name, and the later foreign key and index statements all build on GetName().
    SetName(newTable.GetName());
    if (!constraint)
        return true;
    XiString add = AlterHead() + " ADD CONSTRAINT " + GetName() + "PrimaryKey PRIMARY KEY(";
    const XiDbKeyImp* key = PrimaryKey();
    for (int32_t i = 0; key && i < key->GetPartCount(); ++i) {
        if (i > 0)
            add.AppendChar(',');
        add += XiString("\"") + key->PartAt(i)->GetField()->GetName() + "\"";
    }
    add.AppendChar(')');
    return ExecuteStatement(add);
}

// The definitions come from the new table, but the clause is built by this one, whose name is the
// new name by now; prefixed key names therefore come out as Sales plus the key's name.
bool XiDbODBCTableImp::AddForeignKeysForAlter(const XiDbTableImp& newTable) {
    XiHandleArrayConstIterator it = newTable.GetForeignKeyIterator();
    for (bool more = it.First(); more; more = it.Next())
        if (!ExecuteStatement(AlterHead() + " ADD " + ForeignKeyClause(*it.CurrentAs<XiDbForeignKeyImp>())))
            return false;
    return true;
}

bool XiDbODBCTableImp::AddIndexesForAlter(const XiDbTableImp& newTable) {
    // Starts at 1 because index 0 is the primary key's. A failure leaves the indexes made so far
    // in place.
    for (int32_t i = 1; i < newTable.GetIndexCount(); ++i) {
        XiDbIndex index;
        newTable.GetIndex(index, i);
        if (!ExecuteStatement(CreateIndexStatement(*index)))
            return false;
    }
    return true;
}
