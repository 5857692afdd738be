// The insert of an ODBC table with its key numbered from the sequence table
// or by the server's identity column.

#include "db/core/database.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_table.h"
#include "db/odbc/sql_text.h"

namespace {

// Switches the connection's autocommit mode; true when the driver took it.
bool SetAutocommit(SQLHDBC connection, bool on) {
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    return XiDbODBCDriverManager::Api().SetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                                                       reinterpret_cast<SQLPOINTER>(value), 0) == SQL_SUCCESS;
}

} // namespace

// Gives kRead with out set, kNone when no number came back, and kFailed when the statement cannot
// be prepared. A failed execution is reported and gives kFailed with strictExecute; otherwise it
// gives kNone without a report. out is written only with kRead.
XiDbODBCTableImp::NumberRead XiDbODBCTableImp::ReadNumber(const XiString& text, int32_t& out,
                                                          bool strictExecute) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!PrepareStatement(text, statement, SQL_NULL_HDBC))
        return NumberRead::kFailed;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    NumberRead result = NumberRead::kNone;
    const SQLRETURN executed = api.Execute(statement);
    if (SQL_SUCCEEDED(executed)) {
        if (SQL_SUCCEEDED(api.Fetch(statement))) {
            SQLINTEGER number = 0;
            SQLLEN length = 0;
            // For a NULL the driver sets the length to SQL_NULL_DATA, which is negative; MAX over
            // an empty table ends here as kNone.
            if (api.GetData(statement, 1, SQL_C_LONG, &number, sizeof number, &length) == SQL_SUCCESS &&
                length > 0) {
                out = number;
                result = NumberRead::kRead;
            }
        }
    } else if (strictExecute) {
        // The diagnostic belongs to the statement handle and must be read before FreeStatement.
        ReportStatementError(statement);
        result = NumberRead::kFailed;
    }
    FreeStatement(statement);
    return result;
}

bool XiDbODBCTableImp::NextFromMax(const XiDbFieldImp& keyField, int32_t& out) {
    XiString text("SELECT MAX(");
    text += Quoted(keyField.GetName());
    text += ") FROM ";
    text += QualifiedName();
    int32_t highest = 0;
    const NumberRead read = ReadNumber(text, highest, true);
    if (read == NumberRead::kFailed)
        return false;
    // A highest key of 41 gives 42; an empty table gives 1.
    out = read == NumberRead::kRead ? highest + 1 : 1;
    return true;
}

// Needs a primary key with at least one part, which InsertPhysical checks. A given key that is
// kept stays in the row and only the counter is adjusted; otherwise the counter is raised and its
// new value goes into the row's key column.
bool XiDbODBCTableImp::NumberFromSequence(XiDbRowImp& row, bool keepGivenKey) {
    XiDbODBCDatabaseImp* database = Database();
    const XiDbKeyImp* key = PrimaryKey();
    const XiDbFieldImp* keyField = key->PartAt(0)->GetField().Get();
    XiDbColumnImp* column = row.ColumnAtOrNull(keyField->GetPosition());
    if (!column)
        return false;
    const XiValue& value = column->GetValue();
    const XiString sequence = database->QuoteQualified(database->GetSequenceTableOwner(),
                                                       XiString("QuorvantelSequence"));
    XiString plain;
    XiDbAppendSqlString(plain, PlainName().c_str(), PlainName().GetLength(), database->GetDialect());
    const XiString where = XiString(" WHERE table_name = ") + plain;

    if (keepGivenKey && !value->IsNull()) {
        const int32_t given = XiValue(value).AsLongInt();
        int32_t last = 0;
        const NumberRead read = ReadNumber(XiString("SELECT last_seq FROM ") + sequence + where, last, false);
        if (read == NumberRead::kFailed)
            return false;
        if (read == NumberRead::kRead) {
            // With last_seq at 9, a given 5 changes nothing and a given 12 raises the counter to
            // 12, so the next number drawn is 13.
            if (given <= last)
                return true;
            XiString text;
            text.Format("UPDATE %s SET last_seq = %ld", sequence.c_str(), static_cast<long>(given));
            return ExecuteStatement(text + where);
        }
        // No counter row yet: it starts at the larger of the given key and the highest key plus
        // one. With a highest key of 7, a given 5 stores 8 and a given 20 stores 20.
        int32_t next = 0;
        if (!NextFromMax(*keyField, next))
            return false;
        if (given > next)
            next = given;
        XiString text;
        text.Format("INSERT INTO %s VALUES( %s, %ld )", sequence.c_str(), plain.c_str(), static_cast<long>(next));
        return ExecuteStatement(text);
    }

    // Raised first and read afterwards: inside a transaction the UPDATE holds the row, so the
    // value read next is the one this connection made.
    XiString update("UPDATE ");
    update += sequence;
    update += " SET last_seq = last_seq + 1";
    if (!ExecuteStatement(update + where))
        return false;
    int32_t number = 0;
    const NumberRead read = ReadNumber(XiString("SELECT last_seq FROM ") + sequence + where, number, false);
    if (read == NumberRead::kFailed)
        return false;
    // The UPDATE found no row to raise. The number then comes from the highest key, and the new
    // counter row holds that same number: 1 for an empty table, so the next insert draws 2.
    if (read == NumberRead::kNone) {
        if (!NextFromMax(*keyField, number))
            return false;
        XiString text;
        text.Format("INSERT INTO %s VALUES( %s, %ld )", sequence.c_str(), plain.c_str(), static_cast<long>(number));
        if (!ExecuteStatement(text))
            return false;
    }
    XiValue(value).AssignValue(XiValue(number));
    return true;
}

bool XiDbODBCTableImp::InsertPhysical(XiDbRowImp& row, bool keepGivenKey) {
    if (!Open()) {
        ReportClosed();
        return false;
    }
    const XiDbKeyImp* key = PrimaryKey();
    if (key && key->IsSequential() && Switches().NumbersAutomatically() && key->GetPartCount() > 0) {
        // The number is drawn and counted in one transaction, so that no
        // other connection reads the same number in between.
        const bool ownTransaction =
            Database()->ChangeLog().GetEngineLevelCount() == 0 && SetAutocommit(connection_, false);
        const bool numbered = NumberFromSequence(row, keepGivenKey);
        // When the change log already has an engine level, nothing is committed here and the
        // number stands or falls with that transaction.
        if (ownTransaction) {
            (void)XiDbODBCDriverManager::Api().Transact(XiDbODBCDriverManager::GetEnvironment(), connection_,
                                                        numbered ? SQL_COMMIT : SQL_ROLLBACK);
            (void)SetAutocommit(connection_, true);
        }
        if (!numbered)
            return false;
    }
    // A number drawn in a transaction of its own is already committed, so an insert that fails
    // here leaves a gap in the numbering.
    const bool inserted = UsesPreparedInsert(keepGivenKey) ? RunPreparedInsert(row, keepGivenKey)
                                                           : XiDbAbstractSqlTableImp::InsertPhysical(row, keepGivenKey);
    // The server numbered the row during the insert, and @@IDENTITY gives the connection's last
    // identity value, so it is read before another insert can replace it. Open leaves a key either
    // identity or sequential, so this does not overwrite a drawn number.
    if (inserted && key && key->IsIdentity() && key->GetPartCount() > 0) {
        int32_t number = 0;
        const NumberRead read = ReadNumber(XiString("SELECT @@IDENTITY"), number, false);
        if (read == NumberRead::kFailed)
            return false;
        XiDbColumnImp* column = row.ColumnAtOrNull(key->PartAt(0)->GetFieldPosition());
        if (read == NumberRead::kRead && column)
            XiValue(column->GetValue()).AssignValue(XiValue(number));
    }
    return inserted;
}
