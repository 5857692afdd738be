#pragma once

// Reading many rows through a range, shared by the tests on SQLite and on a
// PostgreSQL server: every row of a table of numbers, texts, dates and
// nulls reaches the view as written, forward-only as scrollable, also when
// a forward-only range is started again in the middle of its rows.

#include <algorithm>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_table.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace odbctest {

inline const char* kLedger = "Name( L ) Table{ Name( Ledger ) Field{ Name( K ) DataType( LongInt ) }"
                             " Field{ Name( Amount ) DataType( Double ) }"
                             " Field{ Name( Label ) DataType( VarString ) Length( 12 ) }"
                             " Field{ Name( Code ) DataType( String ) Length( 4 ) }"
                             " Field{ Name( Day ) DataType( Date ) } Field{ Name( Tag ) DataType( ShortInt ) }"
                             " Key{ Part( K ) } }";

// A row as a line: the column values' texts, a Double's number unrounded.
inline std::string LedgerLine(const XiDbRowImp& row) {
    std::string line;
    for (int32_t c = 0; c < row.GetColumnCount(); ++c) {
        const XiValue& value = row.ColumnAt(c)->GetValue();
        std::string text = "<null>";
        if (!value->IsNull())
            text = value->GetTypeCode() == kXiTypeDouble ? std::to_string(value->GetStoredNumber())
                                                          : std::string(value.AsString().c_str());
        line += (c ? ":" : "") + text;
    }
    return line;
}

// Writes rows rows, nulls scattered so that each column has them on rows of
// its own and texts of every length follow each other; answers the lines
// written.
inline std::vector<std::string> FillLedger(XiDbODBCDatabaseImp& db, int32_t rows) {
    std::vector<std::string> lines;
    XiDbTable ledger;
    db.FindTable(ledger, XiString("Ledger"));
    EXPECT_TRUE(ledger.IsSet());
    if (ledger.IsEmpty() || !db.BeginTransaction(false))
        return lines;
    for (int32_t i = 0; i < rows; ++i) {
        XiDbRowImp row(*ledger);
        for (int32_t c = 1; c < row.GetColumnCount(); ++c)
            XiValue(row.ColumnAt(c)->GetValue())->SetNull(true);
        XiValue(row.ColumnAt(0)->GetValue()).AssignValue(XiValue(i));
        if (i % 7 != 3)
            XiValue(row.ColumnAt(1)->GetValue()).AssignValue(XiValue(i * 1001.0 - 70000));
        if (i % 11 != 5) {
            const std::string label(static_cast<size_t>(i % 12 + 1), static_cast<char>('a' + i % 26));
            XiValue(row.ColumnAt(2)->GetValue()).AssignValue(XiValue(label.c_str()));
        }
        if (i % 5 != 1)
            XiValue(row.ColumnAt(3)->GetValue()).AssignValue(XiValue(("c" + std::to_string(i % 1000)).c_str()));
        if (i % 13 != 4)
            XiValue(row.ColumnAt(4)->GetValue())
                .AssignValue(XiValue(XiHandle<XiDateTimeImp>(
                    new XiDateTimeImp(2000 + i % 30, i % 12 + 1, i % 28 + 1, 0, 0, 0, 0))));
        if (i % 17 != 2)
            XiValue(row.ColumnAt(5)->GetValue()).AssignValue(XiValue(static_cast<int16_t>(i % 300 - 150)));
        EXPECT_TRUE(ledger->InsertRecord(row, true)) << ledger->GetErrorReceiver()->GetMessage().c_str();
        lines.push_back(LedgerLine(row));
    }
    EXPECT_TRUE(db.EndTransaction(true));
    return lines;
}

// A range over every row of the table into the group.
inline XiDbRange WholeTableRange(XiDbTableImp& table, const XiDbRowGroup& group, bool forwardOnly) {
    auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(XiValue(true)), group);
    arguments->SetForwardOnly(forwardOnly);
    XiDbRange range;
    table.CreateRange(range, arguments);
    return range;
}

// Fills the ledger with rows rows and reads them back both ways, each range
// started again after a part of its rows and then read to the end.
inline void CheckLedgerReadsBack(XiDbODBCDatabaseImp& db, int32_t rows) {
    const std::vector<std::string> expected = FillLedger(db, rows);
    ASSERT_EQ(static_cast<int32_t>(expected.size()), rows);
    XiDbTable ledger;
    db.FindTable(ledger, XiString("Ledger"));
    for (const bool forwardOnly : {true, false}) {
        SCOPED_TRACE(forwardOnly ? "forward-only" : "scrollable");
        auto group = XiMake<XiDbRowGroupImp>(*ledger);
        XiDbRange range = WholeTableRange(*ledger, group, forwardOnly);
        ASSERT_TRUE(range.IsSet());
        for (const int32_t stop : {rows / 2 + 3, rows + 1}) {
            std::vector<std::string> read;
            for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
                read.push_back(LedgerLine(*group->GetFirstRow()));
                if (static_cast<int32_t>(read.size()) == stop)
                    break;
            }
            const size_t count = std::min(static_cast<size_t>(stop), expected.size());
            EXPECT_EQ(read, std::vector<std::string>(expected.begin(), expected.begin() + count));
        }
        EXPECT_FALSE(range->MoveNext(*group));
        EXPECT_FALSE(range->HasFailed());
        EXPECT_EQ(range->GetRecordCount(false), forwardOnly ? -1 : rows);
    }
}

} // namespace odbctest
