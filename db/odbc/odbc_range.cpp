// The ODBC range: running the SELECT statement, fetching and positioning,
// counting, and the binary search over the ordered rows.

#include "db/odbc/odbc_range.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/message_text.h"
#include "core/values/value_text.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_messages.h"
#include "db/odbc/odbc_statement.h"
#include "db/odbc/odbc_table.h"

namespace {

// Runs a table range's SELECT through ODBC and delivers its rows into row groups, by cursor moves
// or by key. ExecuteQuery prepares the statement, ExecuteAndBind runs it once on the first move or
// count and binds the columns, and Fetch gets rows singly or out of a block that BindBlock set up.
// ReadInto then moves the current row's buffers into values. The moves share position_, which is 0
// before the first row, 1 on it and the record count plus 1 after the last. Search relies on
// numbered rows and on Compare agreeing with the server's order.
constexpr SQLSMALLINT kCursorRowCount = -1249; // SQL_DIAG_CURSOR_ROW_COUNT
// Rows of a forward-only block: enough that the calls per row stop
// counting, few enough that a wide row keeps the block small.
constexpr int32_t kBlockRows = 64;
// The byte limit decides for wide rows: at 2048 bytes a row, 65536 / 2048 gives 32 rows instead of
// 64.
constexpr int32_t kBlockBytes = 64 * 1024;

// Bytes, or bytes with ASCII letters folded to upper case.
int32_t CompareTexts(const XiString& a, const XiString& b, bool withCase) {
    // Bytes are compared unsigned, so those above 127 sort after ASCII. Folding goes to upper
    // case, which matters for the characters between the cases: '_' sorts after every letter here,
    // where folding to lower case would put it before them. If one text starts the other, the
    // shorter is less.
    const int32_t n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    for (int32_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a.c_str()[i]);
        unsigned char y = static_cast<unsigned char>(b.c_str()[i]);
        if (!withCase) {
            if (x >= 'a' && x <= 'z')
                x = static_cast<unsigned char>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z')
                y = static_cast<unsigned char>(y - 'a' + 'A');
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.GetLength() == b.GetLength())
        return 0;
    return a.GetLength() < b.GetLength() ? -1 : 1;
}

bool IsText(const XiValue& value) {
    const int32_t code = value->GetTypeCode();
    return code == kXiTypeString || code == kXiTypeVarString;
}

} // namespace

XiDbODBCTableRangeImp::XiDbODBCTableRangeImp(XiDbODBCTableImp& table, const XiDbRangeArguments& arguments)
    : XiDbAbstractSqlTableRangeImp(table) {
    // Settled before Open is called, because ExecuteQuery chooses the connection by this flag.
    forwardOnly_ = arguments->IsForwardOnly();
    if (forwardOnly_ && Database() && Database()->GetDialect() == kXiDialectSqlServer &&
        arguments->rowGroup.IsSet()) {
        // SQL Server reads long binary columns only through a scrollable
        // cursor.
        for (int32_t i = 0; i < arguments->rowGroup->GetAccessRowCount(); ++i) {
            XiDbTableImp* rowTable = arguments->rowGroup->AccessRowAt(i)->GetTable();
            if (rowTable && rowTable->IsKindOf(XiDbODBCTableImp::TypeId()) &&
                static_cast<XiDbODBCTableImp*>(rowTable)->HasBinaryField())
                forwardOnly_ = 0;
        }
    }
    Open(arguments);
}

XiDbODBCTableRangeImp::~XiDbODBCTableRangeImp() {
    // With the database closed, the handles are not touched any more; the statement is just
    // forgotten.
    const bool open = Database() && Database()->IsOpen();
    if (statement_ != SQL_NULL_HSTMT && open) {
        // Unbinding goes through the fields, so it has to come before the lists that own them are
        // cleared.
        for (auto& list : fieldLists_)
            for (int32_t i = 0; i < list->GetCount(); ++i)
                list->At(i)->Unbind(statement_);
    }
    fieldLists_.clear();
    if (statement_ != SQL_NULL_HSTMT && open)
        XiDbODBCTableImp::FreeStatement(statement_);
    statement_ = SQL_NULL_HSTMT;
    // Its statement freed, the connection is as idle as a fresh one (a
    // forward-only statement read only in part is closed with it).
    ReleaseExtraConnection(open && !failed_ && !troubled_);
}

void XiDbODBCTableRangeImp::ReleaseExtraConnection(bool keep) {
    if (extraConnection_ == SQL_NULL_HDBC)
        return;
    // The database gets the connection back with the epoch noted when it was acquired, and keep
    // says whether it may serve another range. Without a database it is disconnected and freed
    // here.
    if (XiDbODBCDatabaseImp* database = Database()) {
        database->ReleaseExtraConnection(extraConnection_, extraEpoch_, keep);
    } else {
        const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
        (void)api.Disconnect(extraConnection_);
        (void)api.FreeHandle(SQL_HANDLE_DBC, extraConnection_);
    }
    extraConnection_ = SQL_NULL_HDBC;
    extraReused_ = 0;
}

bool XiDbODBCTableRangeImp::AcquireExtraConnection(XiDbODBCDatabaseImp& database) {
    // The epoch is noted before the connection is taken, and ReleaseExtraConnection passes it back
    // along with the handle.
    extraEpoch_ = database.GetConnectionEpoch();
    if (database.TakeKeptConnection(extraConnection_)) {
        extraReused_ = 1;
        return true;
    }
    extraReused_ = 0;
    if (database.OpenExtraConnection(extraConnection_))
        return true;
    extraConnection_ = SQL_NULL_HDBC;
    return false;
}

void XiDbODBCTableRangeImp::ReportStatementError(XiDbODBCTableImp* on) {
    // Once an error was reported, the destructor no longer offers the extra connection for
    // keeping.
    troubled_ = 1;
    (on ? *on : OdbcTable()).ReportStatementError(statement_);
}

XiDbODBCTableImp& XiDbODBCTableRangeImp::OdbcTable() const {
    // The cast holds because the constructor accepts nothing but an ODBC table.
    return *static_cast<XiDbODBCTableImp*>(Table());
}

// Gives null when the table has no database or one of another kind, so callers test the result
// before using it.
XiDbODBCDatabaseImp* XiDbODBCTableRangeImp::Database() const {
    XiDbDatabaseImp* database = Table()->GetDatabase();
    return database && database->IsKindOf(XiDbODBCDatabaseImp::TypeId())
               ? static_cast<XiDbODBCDatabaseImp*>(database)
               : nullptr;
}

bool XiDbODBCTableRangeImp::ComparesWithCase() const {
    return Database() && Database()->GetOrderRules().caseSensitive;
}

bool XiDbODBCTableRangeImp::NullsLow() const {
    // Without a database nulls count as low, while ComparesWithCase falls back to ignoring case.
    return !Database() || Database()->GetOrderRules().nullsLow;
}

// --- Statement ----------------------------------------------------------------------

void XiDbODBCTableRangeImp::ExecuteQuery(const XiString& text) {
    // This prepares the text but does not run it; ExecuteAndBind does that on the first move or
    // count. A statement still held would be lost here, so CloseStatement or FreeStatement comes
    // first. On failure statement_ stays null, which ExecuteAndBind answers with false.
    assert(statement_ == SQL_NULL_HSTMT);
    XiDbODBCDatabaseImp* database = Database();
    if (!database)
        return;
    SQLHDBC on = SQL_NULL_HDBC;
    if (forwardOnly_ && database->UsesOwnConnections()) {
        // One extra connection at most; a second opening keeps it.
        if (extraConnection_ == SQL_NULL_HDBC && !AcquireExtraConnection(*database))
            return;
        on = extraConnection_;
    }
    // A driver that prepares on the server already fails here on a kept
    // connection the server ended while it was idle: the text then goes to
    // a fresh connection, and only a failure there is reported.
    bool prepared = false;
    if (extraReused_) {
        prepared = OdbcTable().PrepareStatement(text, statement_, on, true);
        if (!prepared) {
            ReleaseExtraConnection(false);
            if (!AcquireExtraConnection(*database))
                return;
            on = extraConnection_;
        }
    }
    if (!prepared && !OdbcTable().PrepareStatement(text, statement_, on)) {
        statement_ = SQL_NULL_HSTMT;
        return;
    }
    // A driver may replace the requested cursor by a simpler one. If it reports a forward-only
    // cursor, the range gives up backward and numbered moves; if the query itself fails, the flag
    // stays as it was.
    SQLULEN cursor = SQL_CURSOR_KEYSET_DRIVEN;
    if (XiDbODBCDriverManager::Api().GetStmtAttr(statement_, SQL_ATTR_CURSOR_TYPE, &cursor, 0, nullptr) ==
            SQL_SUCCESS &&
        cursor == SQL_CURSOR_FORWARD_ONLY)
        forwardOnly_ = 1;
}

// Undoes ExecuteQuery and ExecuteAndBind, so that both can run again. The extra connection is left
// open for the next ExecuteQuery, and position_ and the record count are reset only by the next
// run.
void XiDbODBCTableRangeImp::CloseStatement() {
    if (statement_ != SQL_NULL_HSTMT) {
        for (auto& list : fieldLists_)
            for (int32_t i = 0; i < list->GetCount(); ++i)
                list->At(i)->Unbind(statement_);
        // The result fields live on after this statement. Without dropping their records, a new
        // statement that got the same handle value would find the old bindings.
        for (auto& field : ResultFields())
            static_cast<XiDbODBCField*>(field.get())->Unbind(statement_);
        XiDbODBCTableImp::FreeStatement(statement_);
    }
    fieldLists_.clear();
    // boundColumns_ points into the fields just deleted, so it must be emptied together with the
    // lists.
    listRows_.clear();
    boundColumns_.clear();
    listStarts_.clear();
    statement_ = SQL_NULL_HSTMT;
    executed_ = 0;
    blockRowBytes_ = 0;
    blockFetched_ = 0;
    blockAt_ = 0;
    inRun_ = 0;
    rowOffset_ = 0;
}

// The column number -1 says that the field has no number within a table; its place in the result
// is passed to Bind and ReadValue instead.
std::unique_ptr<XiDbAbstractSqlField>
XiDbODBCTableRangeImp::MakeResultField(const XiHandle<XiValueTypeImp>& type) {
    return std::make_unique<XiDbODBCField>(type, Database(), -1);
}

bool XiDbODBCTableRangeImp::ExecuteAndBind() {
    if (statement_ == SQL_NULL_HSTMT)
        return false;
    if (executed_)
        return true;
    // Marks the statement as run, so that later moves and counts do not run it again;
    // CloseStatement clears the mark.
    executed_ = 1;
    if (!IsScrollable())
        forwardOnly_ = 1;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    // The driver writes each fetched row's status to this member, which Fetch reads after the
    // call.
    rowStatus_ = SQL_ROW_SUCCESS;
    (void)api.SetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, &rowStatus_, 0);
    // The text runs directly on its prepared handle: every run of the range
    // prepares afresh, so a plan kept for running it again is never used,
    // and the PostgreSQL driver makes one on the server for a prepared
    // forward-only statement, which delivers the rows markedly slower. The
    // preparation still checked the text when the range opened.
    SQLRETURN rc = api.ExecDirect(statement_, odbcdetail::Sql(GetQueryText()), SQL_NTS);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && extraReused_) {
        // A kept connection the server ended while it was idle fails only
        // now (its driver cannot tell before): the statement goes on a
        // fresh connection, as it would have without the kept one, and only
        // a failure there is reported.
        XiDbODBCTableImp::FreeStatement(statement_);
        // The handle must be null again, as ExecuteQuery asserts it. The new statement also needs
        // its status pointer set once more, because attributes belong to the handle.
        statement_ = SQL_NULL_HSTMT;
        ReleaseExtraConnection(false);
        ExecuteQuery(GetQueryText());
        if (statement_ == SQL_NULL_HSTMT)
            return false;
        (void)api.SetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, &rowStatus_, 0);
        rc = api.ExecDirect(statement_, odbcdetail::Sql(GetQueryText()), SQL_NTS);
    }
    // The connection has now been tried, so a later failure counts as the statement's own and is
    // not repeated elsewhere.
    extraReused_ = 0;
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        ReportStatementError();
        return false;
    }
    // -1 stands for a count not yet known, and position 0 for the place before the first row.
    recordCount_ = -1;
    position_ = 0;
    // An aggregate query has no table columns: its result fields bind to columns 1, 2 and so on in
    // order, and are read without a block.
    if (IsAggregateQuery()) {
        for (size_t i = 0; i < ResultFields().size(); ++i)
            if (!static_cast<XiDbODBCField*>(ResultFields()[i].get())
                     ->Bind(statement_, static_cast<int32_t>(i) + 1))
                ReportStatementError();
        return true;
    }
    const XiDbRowGroup& group = RowGroup();
    // Counts ODBC columns, which start at 1, across all the tables of the select list. If the
    // first table has 3 fields and the second 4, they take columns 1 to 3 and 4 to 7.
    int32_t column = 1;
    for (int32_t r = 0; r < group->GetAccessRowCount(); ++r) {
        XiDbAccessRowImp* row = group->AccessRowAt(r);
        XiDbTableImp* table = row->GetTable();
        // Skipped rows get no list and use up no columns. That is why listRows_ records r: the
        // index of a list and that of its access row may differ.
        if (row->IsSearch() || !table || table->GetDatabase() != Table()->GetDatabase() ||
            !table->IsKindOf(XiDbODBCTableImp::TypeId()))
            continue;
        auto* odbc = static_cast<XiDbODBCTableImp*>(table);
        auto list = std::make_unique<XiDbODBCFieldList>();
        if (row->HasFieldList() && row->GetRow().IsSet()) {
            // The select list names the row's columns in order.
            for (int32_t c = 0; c < row->GetRow()->GetColumnCount(); ++c) {
                // A name that the table does not know gives no field; the column then takes the
                // type of the row's own value.
                const XiDbFieldImp* field =
                    odbc->FieldAt(odbc->FindFieldIndex(row->GetRow()->ColumnAt(c)->GetName()));
                list->Append(new XiDbODBCField(field ? field->ValueType()
                                                     : row->GetRow()->ColumnAt(c)->GetValue()->GetType(),
                                               Database(), -1));
            }
        } else {
            odbc->CollectTableFields(*list);
        }
        odbc->BindColumns(statement_, *list, column);
        // Noted before this list's columns are appended, so that ReadList finds them from here up
        // to the next list's start.
        listStarts_.push_back(boundColumns_.size());
        // Numbered fields sit at their own place in the table's column run, the others in list
        // order. With a run starting at column 4, the field numbered 2 is at 4 + 2 - 1 = 5.
        const bool byNumber = list->GetCount() > 0 && list->At(0)->GetColumnNumber() >= 0;
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            XiDbODBCField* field = list->At(i);
            const int32_t at = byNumber ? column + field->GetColumnNumber() - 1 : column + i;
            const SQLLEN* indicator = nullptr;
            // At first each column reads from its field's own buffer. BindBlock may redirect
            // buffer and indicator, while ownBuffer and ownIndicator keep these addresses for the
            // fallback in ReadList.
            const uint8_t* buffer = field->GetBoundBuffer(statement_, at, indicator);
            // The field's own buffers are its to write; the range fills
            // them from a block only for the field's own read.
            boundColumns_.push_back({field, at, i, field->GetCType(), buffer, indicator,
                                     const_cast<uint8_t*>(buffer), const_cast<SQLLEN*>(indicator)});
        }
        column += list->GetCount();
        fieldLists_.push_back(std::move(list));
        listRows_.push_back(r);
    }
    (void)BindBlock();
    // A refused block is no failure: the range then fetches row by row into the fields' own
    // buffers.
    return true;
}

bool XiDbODBCTableRangeImp::BindBlock() {
    assert(statement_ != SQL_NULL_HSTMT && executed_);
    // Every column must read from its buffer: a binary field may ask the
    // driver for the rest of its column, which it would give for the
    // block's first row.
    if (boundColumns_.empty())
        return false;
    // One row is laid out as a data slot and an indicator slot per column, both rounded up to 8
    // bytes. A 4-byte integer followed by a double gives offsets 0, 8, 16 and 24 and a row of 32
    // bytes; offsets holds two entries per column in that order.
    int32_t bytes = 0;
    std::vector<int32_t> offsets;
    offsets.reserve(boundColumns_.size() * 2);
    for (const BoundColumn& bound : boundColumns_) {
        if (!bound.buffer || bound.cType == SQL_C_BINARY)
            return false;
        offsets.push_back(bytes);
        bytes += (bound.field->GetBufferSize() + 7) & ~7;
        offsets.push_back(bytes);
        bytes += static_cast<int32_t>(sizeof(SQLLEN) + 7) & ~7;
    }
    int32_t rows = kBlockBytes / bytes;
    if (rows > kBlockRows)
        rows = kBlockRows;
    // A block of one row gains nothing. One long text column is enough for that: its 32767 bytes
    // round up to 32768, the indicator adds 8, and 65536 / 32776 is 1.
    if (rows < 2)
        return false;
    // The row size is a multiple of 8, so the division is exact, and 64-bit elements give the
    // slots the alignment that doubles and lengths need.
    block_.assign(static_cast<size_t>(rows) * static_cast<size_t>(bytes) / sizeof(uint64_t), 0);
    blockStatus_.assign(static_cast<size_t>(rows), SQL_ROW_SUCCESS);
    auto* base = reinterpret_cast<uint8_t*>(block_.data());
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    // A row bind type other than SQL_BIND_BY_COLUMN is the distance between rows: the driver
    // writes row r of a column at its bound address plus r times bytes. The status array and the
    // fetched count must stay at their addresses while the statement fetches, since the driver
    // writes to them.
    bool bound =
        api.SetStmtAttr(statement_, SQL_ATTR_ROW_BIND_TYPE,
                        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(bytes)), 0) == SQL_SUCCESS &&
        api.SetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE,
                        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0) == SQL_SUCCESS &&
        api.SetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, blockStatus_.data(), 0) == SQL_SUCCESS &&
        api.SetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &blockFetched_, 0) == SQL_SUCCESS;
    // A scrollable cursor takes one row for every move but a forward run.
    if (bound && !forwardOnly_)
        bound = api.SetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0) ==
                    SQL_SUCCESS &&
                api.SetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE,
                                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0) == SQL_SUCCESS;
    // These calls replace the fields' own bindings for this statement, and the addresses given are
    // those of the block's first row.
    for (size_t i = 0; bound && i < boundColumns_.size(); ++i) {
        const BoundColumn& column = boundColumns_[i];
        bound = api.BindCol(statement_, static_cast<SQLUSMALLINT>(column.column), column.cType,
                            base + offsets[2 * i], column.field->GetBufferSize(),
                            reinterpret_cast<SQLLEN*>(base + offsets[2 * i + 1])) == SQL_SUCCESS;
    }
    if (!bound) {
        // Back to one row per fetch into the fields' own buffers.
        (void)api.SetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        (void)api.SetStmtAttr(statement_, SQL_ATTR_ROW_BIND_TYPE,
                              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_BIND_BY_COLUMN)), 0);
        (void)api.SetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        (void)api.SetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, &rowStatus_, 0);
        // Some columns may already point into the block. Bind finds their existing records and
        // hands the driver the same buffers and indicators as before.
        for (const BoundColumn& column : boundColumns_)
            (void)column.field->Bind(statement_, column.column);
        return false;
    }
    // Readers are redirected only now that every call has succeeded; until then the columns still
    // name the fields' own buffers.
    for (size_t i = 0; i < boundColumns_.size(); ++i) {
        boundColumns_[i].buffer = base + offsets[2 * i];
        boundColumns_[i].indicator = reinterpret_cast<const SQLLEN*>(base + offsets[2 * i + 1]);
    }
    // A row size other than 0 is what tells Fetch and ReadList that a block is in use.
    blockRowBytes_ = bytes;
    blockRows_ = static_cast<SQLULEN>(rows);
    rowsetRows_ = blockRows_;
    // With nothing fetched yet, the first forward step finds 1 >= 0 and loads a block.
    blockFetched_ = 0;
    blockAt_ = 0;
    rowOffset_ = 0;
    inRun_ = 0;
    return true;
}

bool XiDbODBCTableRangeImp::ReadInto(XiDbRowGroupImp& out) {
    if (IsAggregateQuery()) {
        const XiDbRow& row = out.GetFirstRow();
        if (row.IsEmpty())
            return false;
        // The shorter of the two decides: extra result fields are not read, and extra columns of
        // the row keep their values.
        for (size_t i = 0; i < ResultFields().size() && static_cast<int32_t>(i) < row->GetColumnCount();
             ++i) {
            if (!static_cast<XiDbODBCField*>(ResultFields()[i].get())
                     ->ReadValue(statement_, static_cast<int32_t>(i) + 1,
                                 row->ColumnAt(static_cast<int32_t>(i))->GetValue())) {
                ReportStatementError();
                return false;
            }
        }
        return true;
    }
    AssertState();
    bool ok = true;
    size_t read = 0;
    for (; read < fieldLists_.size(); ++read) {
        const int32_t r = listRows_[read];
        // A target group must have a filled row for each list; a missing one ends the read with
        // false instead of being skipped.
        if (r >= out.GetAccessRowCount() || out.AccessRowAt(r)->GetRow().IsEmpty()) {
            ok = false;
            break;
        }
        if (!ReadList(read, *out.AccessRowAt(r)->GetRow())) {
            ok = false;
            break;
        }
    }
    // The group is refreshed when reading stopped early or when it has rows that no list fills.
    if (!ok || static_cast<int32_t>(fieldLists_.size()) < out.GetAccessRowCount())
        out.Refresh();
    return ok;
}

bool XiDbODBCTableRangeImp::ReadList(size_t list, XiDbRowImp& row) {
    assert(list < fieldLists_.size() && list < listStarts_.size());
    // A list's columns end where the next list starts, and the last list ends with boundColumns_.
    const size_t end = list + 1 < listStarts_.size() ? listStarts_[list + 1] : boundColumns_.size();
    const int32_t count = row.GetColumnCount();
    for (size_t at = listStarts_[list]; at < end; ++at) {
        const BoundColumn& bound = boundColumns_[at];
        // The indexes rise within a list, so the first one beyond the row's columns ends the loop.
        if (bound.index >= count)
            break;
        XiValueImp& value = *row.ColumnAt(bound.index)->GetValue();
        if (bound.buffer) {
            // rowOffset_ is 0 without a block. In a block, the third row starts at 2 *
            // blockRowBytes_, and the same offset applies to data and indicator.
            const uint8_t* buffer = bound.buffer + rowOffset_;
            SQLLEN indicator = 0;
            std::memcpy(&indicator, reinterpret_cast<const uint8_t*>(bound.indicator) + rowOffset_,
                        sizeof indicator);
            if (indicator == SQL_NULL_DATA) {
                value.SetNull(true);
                continue;
            }
            if (StoreFetched(bound, buffer, indicator, value))
                continue;
            // ReadValue looks only at the field's own buffer, which the driver does not fill while
            // a block is bound, so the current row's bytes and length are copied there first.
            if (blockRowBytes_) {
                std::memcpy(bound.ownBuffer, buffer, static_cast<size_t>(bound.field->GetBufferSize()));
                *bound.ownIndicator = indicator;
            }
        }
        // Reached for a column without a buffer or one that StoreFetched declined; a failure is
        // reported on the table the list belongs to.
        if (!bound.field->ReadValue(statement_, bound.column, row.ColumnAt(bound.index)->GetValue())) {
            ReportStatementError(
                static_cast<XiDbODBCTableImp*>(RowGroup()->AccessRowAt(listRows_[list])->GetTable()));
            return false;
        }
    }
    return true;
}

bool XiDbODBCTableRangeImp::StoreFetched(const BoundColumn& bound, const uint8_t* buffer, SQLLEN indicator,
                                         XiValueImp& value) {
    // False is not an error here. It sends the column to the field's own ReadValue, which handles
    // the remaining types and checks for cut text. The shortcut saves that field's search for its
    // binding on every row.
    switch (bound.cType) {
    case SQL_C_LONG: {
        int32_t number = 0;
        std::memcpy(&number, buffer, sizeof number);
        return value.StoreLongInt(number);
    }
    case SQL_C_DOUBLE:
        // A Numeric value is also fetched as a double, but it is not stored as one here and takes
        // the slower way.
        if (value.GetTypeCode() != kXiTypeDouble)
            return false;
        // A double into a Double is a plain copy, as its conversion is.
        std::memcpy(value.DataPointer(), buffer, sizeof(double));
        value.SetNull(false);
        return true;
    case SQL_C_CHAR: {
        const char* text = reinterpret_cast<const char*>(buffer);
        const int32_t code = value.GetTypeCode();
        if (code == kXiTypeString) {
            // Cut to the value's fixed size, as the text conversion cuts it.
            value.SetNull(
                !XiCopyTextTruncated(text, static_cast<char*>(value.DataPointer()), value.GetLength()));
            return true;
        }
        // A text the driver cut is the field's own read's error.
        if (code != kXiTypeVarString || indicator == SQL_NO_TOTAL ||
            indicator + 1 > bound.field->GetBufferSize())
            return false;
        return value.StoreJoinedText(text, static_cast<int32_t>(std::strlen(text)), "", 0);
    }
    default:
        return false;
    }
}

XiDbODBCTableRangeImp::Fetched XiDbODBCTableRangeImp::Fetch(SQLSMALLINT orientation, SQLLEN offset) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    // Whichever way the row comes, the driver's answer ends up in rc and the row's status in
    // rowStatus_, so the checks below serve single rows and blocks alike.
    SQLRETURN rc = SQL_SUCCESS;
    if (blockRowBytes_ && forwardOnly_) {
        // The block's rows come as one fetch each would have given them:
        // with the block's answer and the row's own status.
        if (++blockAt_ >= blockFetched_) {
            blockAt_ = 0;
            FetchRowset(SQL_FETCH_NEXT, 0, blockRows_);
        }
        rc = blockReturn_;
        rowOffset_ = blockAt_ * static_cast<size_t>(blockRowBytes_);
        rowStatus_ = blockStatus_[blockAt_];
    } else if (blockRowBytes_) {
        rc = FetchScrolling(orientation, offset);
        rowOffset_ = blockAt_ * static_cast<size_t>(blockRowBytes_);
        rowStatus_ = blockStatus_[blockAt_];
    } else {
        rowStatus_ = SQL_ROW_SUCCESS;
        rc = forwardOnly_ ? api.Fetch(statement_) : api.FetchScroll(statement_, orientation, offset);
    }
    if (rc == SQL_NO_DATA)
        return Fetched::kNone;
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        ReportStatementError();
        return Fetched::kError;
    }
    // The cursor still counts a deleted row though it has no data. Callers step over it and keep
    // counting it, so that position_ matches the cursor's row numbers.
    if (rowStatus_ == SQL_ROW_DELETED)
        return Fetched::kDeleted;
    if (rowStatus_ == SQL_ROW_SUCCESS || rowStatus_ == SQL_ROW_SUCCESS_WITH_INFO)
        return Fetched::kRow;
    // The row was delivered with a problem: it is reported, yet the row is still read.
    if (rowStatus_ == SQL_ROW_ERROR && rc == SQL_SUCCESS_WITH_INFO) {
        ReportStatementError();
        return Fetched::kRow;
    }
    // Any other status fails the range for good, as Usable then refuses further moves.
    failed_ = 1;
    return Fetched::kError;
}

void XiDbODBCTableRangeImp::FetchRowset(SQLSMALLINT orientation, SQLLEN offset, SQLULEN rows) {
    assert(blockRowBytes_ > 0 && rows >= 1 && rows <= blockRows_);
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    // The driver keeps the rowset size between fetches, so it is set only when it changes.
    if (rowsetRows_ != rows) {
        // Refused only where the block's set-up would have been refused.
        (void)api.SetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
        rowsetRows_ = rows;
    }
    blockFetched_ = 0;
    // Cleared before the fetch, so that no status from the previous block is taken for one of the
    // new rows.
    std::fill(blockStatus_.begin(), blockStatus_.begin() + static_cast<std::ptrdiff_t>(rows),
              static_cast<SQLUSMALLINT>(SQL_ROW_SUCCESS));
    blockReturn_ = forwardOnly_ ? api.Fetch(statement_) : api.FetchScroll(statement_, orientation, offset);
    if (blockReturn_ == SQL_SUCCESS || blockReturn_ == SQL_SUCCESS_WITH_INFO) {
        // Success without any row is treated as the end; otherwise the caller would read old bytes
        // of the block as a row.
        if (blockFetched_ == 0)
            blockReturn_ = SQL_NO_DATA;
    } else {
        // After an end or an error no row of the block may be served any more.
        blockFetched_ = 0;
    }
}

SQLRETURN XiDbODBCTableRangeImp::FetchScrolling(SQLSMALLINT orientation, SQLLEN offset) {
    assert(!forwardOnly_ && blockRowBytes_ > 0);
    // From the first row on, the rows come a block at a time while the
    // range only moves forward; any other move fetches its one row, as the
    // cursor stood on the range's row (a move back goes to the row before
    // it by number, where the cursor's own rowset starts earlier).
    if (orientation == SQL_FETCH_FIRST) {
        // Starts a forward run. runRow_ is the number, from 1, of the row the range stands on,
        // which differs from the cursor's own place at the start of the block.
        blockAt_ = 0;
        FetchRowset(SQL_FETCH_FIRST, 0, blockRows_);
        runRow_ = 1;
        inRun_ = 1;
        return blockReturn_;
    }
    if (orientation == SQL_FETCH_NEXT && inRun_) {
        // After the last row the cursor stays there.
        if (blockReturn_ == SQL_NO_DATA)
            return SQL_NO_DATA;
        if (blockReturn_ == SQL_SUCCESS || blockReturn_ == SQL_SUCCESS_WITH_INFO) {
            // Counted even when the step leads past the end. With 5 rows runRow_ becomes 6 there,
            // so a following move back asks for row 5, the last one.
            ++runRow_;
            if (++blockAt_ < blockFetched_)
                return blockReturn_;
            blockAt_ = 0;
            FetchRowset(SQL_FETCH_NEXT, 0, blockRows_);
            return blockReturn_;
        }
    }
    // All other moves, and a step forward after a failed fetch, leave the run.
    return FetchAfterRun(orientation, offset);
}

SQLRETURN XiDbODBCTableRangeImp::FetchAfterRun(SQLSMALLINT orientation, SQLLEN offset) {
    blockAt_ = 0;
    if (inRun_ && orientation == SQL_FETCH_PRIOR) {
        inRun_ = 0;
        // The cursor stands at the start of its block, so SQL_FETCH_PRIOR would go back from
        // there. On row 10 of a run whose block began at row 1, row 9 is fetched by its number
        // instead.
        if (runRow_ > 1) {
            FetchRowset(SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(runRow_ - 1), 1);
            return blockReturn_;
        }
        // Before the first row: the cursor goes there as from the first.
        FetchRowset(SQL_FETCH_ABSOLUTE, 1, 1);
    }
    inRun_ = 0;
    // From here on the rowset is one row, so the cursor's place and the range's row are the same
    // and relative moves work directly until the next SQL_FETCH_FIRST.
    FetchRowset(orientation, offset, 1);
    return blockReturn_;
}

XiDbODBCTableRangeImp::Fetched XiDbODBCTableRangeImp::FetchAt(int32_t index) {
    // Indexes start at 0 and ODBC rows at 1: index 0 asks for row 1, while an absolute 0 would
    // stand before the first row.
    return Fetch(SQL_FETCH_ABSOLUTE, index + 1);
}

void XiDbODBCTableRangeImp::AssertState() const {
    // listRows_ and listStarts_ run parallel to fieldLists_; ReadInto and ReadList index all three
    // with the same number.
    assert(listRows_.size() == fieldLists_.size() && listStarts_.size() == fieldLists_.size());
    assert(blockRowBytes_ == 0 || (blockStatus_.size() == blockRows_ && !block_.empty()));
    assert(!inRun_ || !forwardOnly_);
}

bool XiDbODBCTableRangeImp::Usable() const {
    return !failed_ && !XiDbAbstractSqlTableRangeImp::HasFailed() && Table()->IsOpen();
}

// Asks in the quick form, because walking the rows to count them would move the cursor off the row
// just read.
void XiDbODBCTableRangeImp::LearnRecordCount() {
    // Only a scrollable range still without its count asks the driver.
    if (!forwardOnly_ && recordCount_ == -1)
        (void)GetRecordCount(true);
}

// --- Moves ------------------------------------------------------------------------

bool XiDbODBCTableRangeImp::IsScrollable() const {
    return !forwardOnly_ && OdbcTable().SupportsFetchScroll();
}

bool XiDbODBCTableRangeImp::HasFailed() const {
    return failed_ != 0 || XiDbAbstractSqlTableRangeImp::HasFailed();
}

bool XiDbODBCTableRangeImp::MoveFirst(XiDbRowGroupImp& out) {
    if (!Usable())
        return false;
    // At position 0 nothing has been fetched yet, so a statement that has just run can be used as
    // it is.
    if (forwardOnly_ && executed_ && position_ != 0) {
        // A forward-only cursor cannot go back: the statement runs again.
        CloseStatement();
        ExecuteQuery(GetQueryText());
    }
    if (!ExecuteAndBind())
        return false;
    // On DB2 the count is asked for before the first fetch; the other dialects ask once a row has
    // been read.
    if (Database() && Database()->GetDialect() == kXiDialectDb2)
        (void)GetRecordCount(true);
    switch (Fetch(SQL_FETCH_FIRST, 0)) {
    case Fetched::kDeleted:
        // The deleted row keeps number 1, so MoveNext goes on from there and gives the next row
        // position 2.
        position_ = 1;
        return MoveNext(out);
    case Fetched::kRow:
        break;
    case Fetched::kNone:
        // With no rows, position 1 is the place after the last one, as the count plus 1 is 1.
        position_ = 1;
        return false;
    default:
        return false;
    }
    const bool read = ReadInto(out);
    LearnRecordCount();
    position_ = 1;
    return read;
}

bool XiDbODBCTableRangeImp::MoveNext(XiDbRowGroupImp& out) {
    if (!Usable() || statement_ == SQL_NULL_HSTMT || !executed_)
        return false;
    for (;;) {
        const Fetched fetched = Fetch(SQL_FETCH_NEXT, 0);
        if (fetched == Fetched::kError)
            return false;
        // Deleted rows and the end count as steps too: three rows with the second deleted give
        // positions 1 and 3, and then 4 after the last. A fetch error leaves the position
        // unchanged.
        ++position_;
        if (fetched == Fetched::kNone)
            return false;
        if (fetched == Fetched::kRow)
            break;
    }
    const bool read = ReadInto(out);
    LearnRecordCount();
    return read;
}

bool XiDbODBCTableRangeImp::MoveLast(XiDbRowGroupImp& out) {
    if (forwardOnly_ || !Usable() || !ExecuteAndBind())
        return false;
    const Fetched fetched = Fetch(SQL_FETCH_LAST, 0);
    if (fetched == Fetched::kDeleted) {
        // The position is set to the deleted last row, from which MovePrevious counts down.
        position_ = GetRecordCount(false);
        return MovePrevious(out);
    }
    if (fetched != Fetched::kRow)
        return false;
    // Read before counting, because GetRecordCount may walk all the rows and so overwrite the
    // buffers.
    const bool read = ReadInto(out);
    position_ = GetRecordCount(false);
    return read;
}

bool XiDbODBCTableRangeImp::MovePrevious(XiDbRowGroupImp& out) {
    if (forwardOnly_ || !Usable() || !executed_)
        return false;
    for (;;) {
        const Fetched fetched = Fetch(SQL_FETCH_PRIOR, 0);
        if (fetched == Fetched::kError)
            return false;
        if (fetched == Fetched::kNone) {
            // The place before the first row, from which Search begins with MoveFirst.
            position_ = 0;
            return false;
        }
        --position_;
        if (fetched == Fetched::kRow)
            break;
    }
    const bool read = ReadInto(out);
    LearnRecordCount();
    return read;
}

bool XiDbODBCTableRangeImp::MoveTo(int32_t position, XiDbRowGroupImp& out) {
    if (forwardOnly_ || !Usable() || !ExecuteAndBind())
        return false;
    const Fetched fetched = FetchAt(position);
    // A deleted row at a requested position fails the whole range, unlike in MoveNext and
    // MovePrevious, which step over it.
    if (fetched == Fetched::kDeleted)
        failed_ = 1;
    if (fetched != Fetched::kRow)
        return false;
    // The argument counts from 0 and position_ from 1. A row that does not exist leaves position_
    // as it was.
    position_ = position + 1;
    return ReadInto(out);
}

int32_t XiDbODBCTableRangeImp::GetPosition() const {
    // Turned into a number from 0, so the first row gives 0. -1 stands for the place before it as
    // well as for a forward-only or failed range.
    return forwardOnly_ || HasFailed() ? -1 : position_ - 1;
}

int32_t XiDbODBCTableRangeImp::GetRecordCount(bool quick) {
    if (forwardOnly_)
        return -1;
    // Once known, the count is kept until the statement runs again.
    if (recordCount_ != -1)
        return recordCount_;
    if (HasFailed())
        return -1;
    if (!Table()->Open()) {
        XiString text;
        LookupString(text, kXiMsgDatabaseClosed);
        Table()->ReportError(kXiOdbcErrConnection, text);
        if (Table()->GetDatabase())
            Table()->GetDatabase()->ReportError(kXiOdbcErrConnection, text);
        return -1;
    }
    if (!executed_ && !ExecuteAndBind())
        return -1;
    if (statement_ == SQL_NULL_HSTMT)
        return -1;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLLEN rows = 0;
    // Only a positive answer is taken, since drivers may give -1 or 0 for a SELECT whose size they
    // do not know. A result that is really empty is therefore settled by the walk below.
    if (api.RowCount(statement_, &rows) == SQL_SUCCESS && rows > 0) {
        recordCount_ = static_cast<int32_t>(rows);
        return recordCount_;
    }
    SQLINTEGER cursorRows = 0;
    if (api.GetDiagField(SQL_HANDLE_STMT, statement_, 0, kCursorRowCount, &cursorRows, SQL_IS_INTEGER,
                         nullptr) == SQL_SUCCESS &&
        cursorRows > 0) {
        recordCount_ = cursorRows;
        return recordCount_;
    }
    // Callers that must keep the cursor in place pass quick and accept -1; the walk below moves
    // it.
    if (quick)
        return -1;
    // The rows are walked once; the cursor then stands after the last one.
    int32_t count = 0;
    for (Fetched fetched = Fetch(SQL_FETCH_FIRST, 0); fetched != Fetched::kNone;
         fetched = Fetch(SQL_FETCH_NEXT, 0)) {
        if (fetched == Fetched::kError)
            break;
        // Deleted rows are counted as well, so that the count matches the row numbers FetchAt uses
        // and the bounds of Search.
        ++count;
    }
    recordCount_ = count;
    // Matches where the cursor stands after the walk, so a caller that wants a row must move
    // first.
    position_ = count + 1;
    return count;
}

// --- Comparing and searching ----------------------------------------------------------

int32_t XiDbODBCTableRangeImp::CompareKeys(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) {
    return Compare(a, &b, nullptr);
}

int32_t XiDbODBCTableRangeImp::Compare(const XiDbRowGroupImp& a, const XiDbRowGroupImp* b,
                                       const XiDbRowImp* key) const {
    // Goes through the sort columns in order and returns the first difference: -1 when a stands
    // before the other row in the range's order, 1 when after, 0 when all are equal. 2 means that
    // the rows cannot be compared, which Search treats as a failure. If key is given, it is used
    // in place of b.
    XiDbSortOrder order;
    GetSortOrder(order);
    if (order.IsEmpty() || order->GetColumnCount() == 0) {
        if (!IsAggregateQuery())
            return 0;
        const XiDbRow& first = a.GetFirstRow();
        const XiDbRowImp* other = key ? key : (b ? b->GetFirstRow().Get() : nullptr);
        return first.IsSet() && other ? first->Compare(*other) : 2;
    }
    const bool withCase = ComparesWithCase();
    const bool nullsLow = NullsLow();
    for (int32_t i = 0; i < order->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp& entry = *order->ColumnAt(i);
        const XiDbArrayPositionImp& position = *entry.GetPosition();
        XiDbColumn left = a.GetColumn(position);
        XiDbColumn right;
        if (key) {
            // A key holds columns of the first table only. Sort columns of joined tables are
            // skipped, so rows that differ just there count as equal to the key.
            if (position.GetRowIndex() != 0)
                continue;
            XiDbColumnImp* column = key->ColumnAtOrNull(position.GetColumnIndex());
            right = XiDbColumn(column);
        } else {
            right = b->GetColumn(position);
        }
        if (left.IsEmpty() || right.IsEmpty())
            return 2;
        const XiValue& x = left->GetValue();
        const XiValue& y = right->GetValue();
        int32_t result = 0;
        if (x->IsNull() || y->IsNull()) {
            // Two nulls are equal and leave the decision to the next sort column.
            if (x->IsNull() && y->IsNull())
                continue;
            // Nulls stand where the server puts them: below or above every
            // value, so that a descending column turns them round as well.
            result = x->IsNull() == nullsLow ? -1 : 1;
        } else if (IsText(x) && IsText(y)) {
            XiString p, q;
            x->ToString(p);
            y->ToString(q);
            result = CompareTexts(p, q, withCase);
        } else {
            result = x->Compare(y, kXiNullsFirst);
            // Returned before the sign is turned, so that a result such as 2 does not become -2 in
            // a descending column.
            if (result != -1 && result != 0 && result != 1)
                return result;
        }
        // The order of the rows counts, not that of the values: in a descending column 9 stands
        // before 5, so comparing 9 with 5 gives 1 and then -1.
        if (entry.IsDescending())
            result = -result;
        if (result != 0)
            return result;
    }
    return 0;
}

bool XiDbODBCTableRangeImp::FindRecord(const XiDbRowImp& key, XiDbRowGroupImp& out) {
    // Searching jumps to rows by number, which a forward-only cursor cannot do.
    if (forwardOnly_ || HasFailed())
        return false;
    return Search(key, out, false);
}

bool XiDbODBCTableRangeImp::Seek(const XiDbRowImp& key, XiDbRowGroupImp& out) {
    if (forwardOnly_ || HasFailed())
        return false;
    // Unlike FindRecord, this also succeeds without an exact match and leaves out on a
    // neighbouring row.
    return Search(key, out, true);
}

bool XiDbODBCTableRangeImp::Search(const XiDbRowImp& given, XiDbRowGroupImp& out, bool nearest) {
    // The key may be the target's own row, which every read overwrites.
    XiDbRowImp key(given);
    key.CopyValuesFrom(given);
    // The binary search needs the exact count, so the rows may be walked here. position_ is then
    // count + 1, which leads to MoveFirst below.
    if (recordCount_ == -1)
        (void)GetRecordCount(false);
    const int32_t count = recordCount_;
    if (count <= 0 || HasFailed())
        return false;
    // The current row first: often the one asked for.
    bool deleted = false;
    if (position_ == 0 || position_ == count + 1) {
        if (!MoveFirst(out))
            return false;
    } else {
        // The current row is fetched again, because out may hold something else by now.
        const Fetched fetched = FetchAt(position_ - 1);
        if (fetched == Fetched::kError || fetched == Fetched::kNone)
            return false;
        deleted = fetched == Fetched::kDeleted;
        if (!deleted && !ReadInto(out))
            return false;
    }
    // The bounds are row indexes from 0 and include both ends, while position_ counts from 1.
    int32_t lower = 0, upper = count - 1;
    int32_t below = -1, above = -1; // nearest known rows under and over the key
    if (!deleted) {
        const int32_t c = Compare(out, nullptr, &key);
        if (c == 0)
            return true;
        // The current row's index is position_ - 1, and it is excluded from the rest. At position
        // 5 a row above the key leaves indexes 0 to 3, and one below it leaves 5 to count - 1.
        if (c == 1) {
            upper = position_ - 2;
            above = position_ - 1;
        } else if (c == -1) {
            lower = position_;
            below = position_ - 1;
        } else {
            return false;
        }
    }
    while (lower <= upper) {
        int32_t middle = (lower + upper) / 2;
        Fetched fetched = FetchAt(middle);
        // Deleted rows are stepped over: upward first, then downward.
        for (int32_t step = middle; fetched == Fetched::kDeleted && step < upper;) {
            middle = ++step;
            fetched = FetchAt(middle);
        }
        for (int32_t step = (lower + upper) / 2; fetched == Fetched::kDeleted && step > lower;) {
            middle = --step;
            fetched = FetchAt(middle);
        }
        if (fetched == Fetched::kError || fetched == Fetched::kNone)
            return false;
        // No row is left between the bounds, so there is no exact match. The nearest known row
        // above the key is read, or else the one below, and only Seek counts that as success.
        if (fetched == Fetched::kDeleted) {
            const int32_t to = above >= 0 ? above : below;
            if (to < 0 || FetchAt(to) != Fetched::kRow)
                return false;
            position_ = to + 1;
            return ReadInto(out) && nearest;
        }
        // Set before reading, so that position_ names the row the cursor is on even if the read
        // fails.
        position_ = middle + 1;
        if (!ReadInto(out))
            return false;
        const int32_t c = Compare(out, nullptr, &key);
        if (c == 0)
            return true;
        // The row just compared leaves the bounds on either side, so they shrink on each pass and
        // the loop ends.
        if (c == -1) {
            below = middle;
            lower = middle + 1;
        } else if (c == 1) {
            above = middle;
            upper = middle - 1;
        } else {
            return false;
        }
    }
    if (!nearest)
        return false;
    // Forward to the first row not below the key; the walk goes back to
    // where it began when the rows end first.
    const int32_t start = position_;
    while (Compare(out, nullptr, &key) == -1) {
        Fetched fetched = Fetch(SQL_FETCH_NEXT, 0);
        while (fetched == Fetched::kDeleted) {
            // Deleted rows are stepped over but counted, as in MoveNext.
            ++position_;
            fetched = Fetch(SQL_FETCH_NEXT, 0);
        }
        if (fetched == Fetched::kError)
            return false;
        if (fetched == Fetched::kNone) {
            // Every row is below the key: with rows 10, 20, 30 and key 35 the walk runs off the
            // end, goes back to 30 and Seek returns true on it.
            position_ = start;
            if (FetchAt(start - 1) != Fetched::kRow)
                return false;
            return ReadInto(out);
        }
        ++position_;
        if (!ReadInto(out))
            return false;
    }
    return true;
}
