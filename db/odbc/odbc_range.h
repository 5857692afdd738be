#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/block_pool.h"
#include "db/odbc/driver_manager.h"
#include "db/odbc/odbc_field.h"
#include "db/odbc/sql_range.h"

class XiDbODBCTableImp;
class XiDbODBCDatabaseImp;

// The range over a table of an ODBC database: the SELECT statement on a
// statement of its own (a forward-only one on a connection of its own where
// the database gives ranges one: the one an earlier range handed back, else
// a new one), its result columns bound to the access rows of the row group,
// rows fetched forward or by scrolling. The range
// keeps the position (1 for the first row, count + 1 after the last) and the
// row count once known; it searches the ordered rows by binary search,
// comparing texts and nulls as the server orders them.
//
// A row that comes back in error makes the range failed: every move answers
// false from then on. A forward-only range answers -1 for the position and
// the count and refuses every move but MoveFirst and MoveNext.
class XiDbODBCTableRangeImp : public XiDbAbstractSqlTableRangeImp {
    XI_TYPE_KIND(XiDbODBCTableRangeImp, XiDbAbstractSqlTableRangeImp)
    XI_POOLED(XiDbODBCTableRangeImp, 25)

public:
    // Opens the range at once (the statement is run by the first move).
    XiDbODBCTableRangeImp(XiDbODBCTableImp& table, const XiDbRangeArguments& arguments);
    ~XiDbODBCTableRangeImp() override;

    bool IsScrollable() const override;
    bool HasFailed() const override;
    int32_t GetRecordCount(bool quick) override;
    bool MoveFirst(XiDbRowGroupImp& out) override;
    bool MoveNext(XiDbRowGroupImp& out) override;
    int32_t GetPosition() const override;
    bool MoveLast(XiDbRowGroupImp& out) override;
    bool MovePrevious(XiDbRowGroupImp& out) override;
    // The row whose order columns (of the first access row) equal the key's.
    bool FindRecord(const XiDbRowImp& key, XiDbRowGroupImp& out) override;
    bool MoveTo(int32_t position, XiDbRowGroupImp& out) override;
    // The first row that is not below the key; the last row when every row
    // is below it.
    bool Seek(const XiDbRowImp& key, XiDbRowGroupImp& out) override;
    int32_t CompareKeys(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) override;

    bool ExecuteAndBind() override;
    void CloseStatement() override;
    // Prepares the text on the range's statement.
    // REQUIRES: no statement is open (CloseStatement ran since the last).
    void ExecuteQuery(const XiString& text) override;
    std::unique_ptr<XiDbAbstractSqlField> MakeResultField(const XiHandle<XiValueTypeImp>& type) override;

    // Where the texts compare by case and nulls stand, as the range uses it.
    bool ComparesWithCase() const;
    bool NullsLow() const;

private:
    XiDbODBCTableImp& OdbcTable() const;
    XiDbODBCDatabaseImp* Database() const;
    // Reads the fetched row into the group; false when a read failed.
    bool ReadInto(XiDbRowGroupImp& out);
    // The outcome of a fetch: a usable row, a deleted one, none, or an
    // error (reported; a row in error makes the range failed).
    enum class Fetched { kRow, kDeleted, kNone, kError };
    Fetched Fetch(SQLSMALLINT orientation, SQLLEN offset);
    // The row at index (from 0) fetched absolutely.
    Fetched FetchAt(int32_t index);
    bool Usable() const;
    // Reports the statement's diagnostic on the table (the range's own
    // unless given) and remembers that something failed.
    void ReportStatementError(XiDbODBCTableImp* on = nullptr);
    // Takes the database's kept connection, else opens one; false when
    // neither gives one (reported).
    bool AcquireExtraConnection(XiDbODBCDatabaseImp& database);
    // Hands the connection back to the database (kept or disconnected).
    void ReleaseExtraConnection(bool keep);
    // After a read: asks for the count the driver may know by now.
    void LearnRecordCount();
    // -1, 0, 1 of the order columns; 2: not comparable. With a key row only
    // the order columns of the first access row count.
    int32_t Compare(const XiDbRowGroupImp& a, const XiDbRowGroupImp* b, const XiDbRowImp* key) const;
    bool Search(const XiDbRowImp& key, XiDbRowGroupImp& out, bool nearest);

    SQLHSTMT statement_ = SQL_NULL_HSTMT;
    uint8_t executed_ = 0;
    int32_t position_ = 0;
    uint8_t forwardOnly_ = 0;
    SQLUSMALLINT rowStatus_ = SQL_ROW_SUCCESS;
    int32_t recordCount_ = -1;
    uint8_t failed_ = 0;
    // A bound result column as the rows are read: the value it goes into
    // (by its place in the access row's row), its buffer and indicator.
    // In blocks, buffer and indicator are those of the block's first row;
    // the field's own ones then take a row only for the field's own read.
    struct BoundColumn {
        XiDbODBCField* field;
        int32_t column; // of the result
        int32_t index;  // of the value in the access row's row
        int16_t cType;
        const uint8_t* buffer;
        const SQLLEN* indicator;
        uint8_t* ownBuffer;
        SQLLEN* ownIndicator;
    };
    // Moves the fetched columns of one list into the row, as the fields'
    // own reads do (failures reported on the list's table).
    // REQUIRES: list < fieldLists_.size().
    bool ReadList(size_t list, XiDbRowImp& row);
    // Stores a fetched, not null column straight into a value of its kind
    // (4-byte integer, double, text), as the field's own read stores it;
    // false, with nothing changed, for any other pair.
    bool StoreFetched(const BoundColumn& bound, const uint8_t* buffer, SQLLEN indicator, XiValueImp& value);
    // Binds the columns to rows of a block, for a forward-only statement
    // whose columns all read from their buffers; false, with the fields'
    // own bindings kept, when the driver refuses.
    bool BindBlock();
    // Fetches a rowset of rows rows into the block (its answer in
    // blockReturn_, SQL_NO_DATA also for a success without rows).
    // REQUIRES: the block is bound (blockRowBytes_), 1 <= rows <= blockRows_.
    void FetchRowset(SQLSMALLINT orientation, SQLLEN offset, SQLULEN rows);
    // A scrollable range's fetch over the block: a forward run from the
    // first row a block at a time, every other move one row.
    // REQUIRES: a scrollable range with its block bound.
    SQLRETURN FetchScrolling(SQLSMALLINT orientation, SQLLEN offset);
    // Debug check of what the fields below keep in step: one access row,
    // one start and the columns of each list; a bound block and its status
    // per row; a forward run only on a scrollable range.
    void AssertState() const;
    SQLRETURN FetchAfterRun(SQLSMALLINT orientation, SQLLEN offset);

    std::vector<std::unique_ptr<XiDbODBCFieldList>> fieldLists_; // one per access row read
    std::vector<int32_t> listRows_;                              // the access row of each list
    std::vector<BoundColumn> boundColumns_;                      // every list's columns, in order
    std::vector<size_t> listStarts_; // the first of each list's columns in boundColumns_
    SQLHDBC extraConnection_ = SQL_NULL_HDBC;
    uint32_t extraEpoch_ = 0; // the database's opening the connection belongs to
    // The connection was kept by the database from an earlier range and has
    // not run this range's statement yet: the server may have ended it
    // while it was idle.
    uint8_t extraReused_ = 0;
    // A failure was reported on this range's statement: its connection is
    // not handed to another range.
    uint8_t troubled_ = 0;
    // A range takes its rows from the driver a block at a time (one call
    // into the driver manager and driver per block instead of per row) and
    // moves along the block: a forward-only one always, a scrollable one
    // from its first row while it moves forward; blockRowBytes_ 0: one row
    // per fetch.
    std::vector<uint64_t> block_; // the rows, each blockRowBytes_ long
    std::vector<SQLUSMALLINT> blockStatus_;
    SQLULEN blockFetched_ = 0; // rows of the block the driver gave
    SQLULEN blockAt_ = 0;      // the block's row the range stands on
    SQLRETURN blockReturn_ = SQL_SUCCESS;
    int32_t blockRowBytes_ = 0;
    size_t rowOffset_ = 0; // of the current row from the block's first
    SQLULEN blockRows_ = 0;  // rows a block holds
    SQLULEN rowsetRows_ = 0; // the statement's rowset size as last set
    // Scrollable: the rows since the first came as a forward run; runRow_
    // numbers the row the range stands on (one past the last at the end).
    uint8_t inRun_ = 0;
    int32_t runRow_ = 0;
};
