#pragma once

// Reading many rows through a range, shared by the tests on SQLite and on a
// PostgreSQL server: every row of a table of numbers, texts, dates and
// nulls reaches the view as written, forward-only as scrollable, also when
// a forward-only range is started again in the middle of its rows; and a
// forward-only range on the connection an earlier one handed back reads what
// a fresh connection reads.

#include <algorithm>
#include <cstdint>
#include <functional>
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

namespace odbctest {

// The keys of the ledger as a connection just opened reads them: what a
// range on a fresh connection of its own would read.
inline std::vector<int32_t> FreshLedgerKeys(XiDbODBCDatabaseImp& db) {
    std::vector<int32_t> keys;
    SQLHDBC connection = SQL_NULL_HDBC;
    if (!db.OpenExtraConnection(connection)) {
        ADD_FAILURE() << "no further connection";
        return keys;
    }
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLINTEGER key = 0;
    SQLLEN indicator = 0;
    const std::string k = db.QuoteIdentifier(XiString("K")).c_str();
    std::string text = "SELECT " + k + " FROM " + db.QuoteIdentifier(XiString("Ledger")).c_str() + " ORDER BY " + k;
    if (api.AllocHandle(SQL_HANDLE_STMT, connection, &statement) == SQL_SUCCESS &&
        SQL_SUCCEEDED(api.ExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)) &&
        SQL_SUCCEEDED(api.BindCol(statement, 1, SQL_C_LONG, &key, 0, &indicator))) {
        while (SQL_SUCCEEDED(api.Fetch(statement)))
            keys.push_back(key);
    } else {
        ADD_FAILURE() << "the fresh connection cannot read the ledger";
    }
    (void)api.FreeHandle(SQL_HANDLE_STMT, statement);
    FreeConnection(connection);
    return keys;
}

// Keys as runs ("0-149 501"), so that a failure shows what differs.
inline std::string KeyRuns(const std::vector<int32_t>& keys) {
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
        size_t end = i;
        while (end + 1 < keys.size() && keys[end + 1] == keys[end] + 1)
            ++end;
        text += (text.empty() ? "" : " ") + std::to_string(keys[i]);
        if (end > i)
            text += "-" + std::to_string(keys[end]);
        i = end;
    }
    return text;
}

// Forward-only ranges hand their connection to the next range. Whatever
// happened in between (the database's transactions committed or rolled
// back, a range left in the middle of its rows, the kept connection ended
// by the server: endKept, when given), the next range reads what a fresh
// connection reads, and no failure shows.
inline void CheckKeptConnectionReadsAsFresh(XiDbODBCDatabaseImp& db, const std::function<void()>& endKept) {
    // Open's search for the system tables probes every database of the
    // server that lists them, and tests running beside this one make and
    // drop such databases: a probe the server refused stays in the
    // receiver. The steps below answer only for what they cause.
    db.GetErrorReceiver()->Clear();
    ASSERT_EQ(FillLedger(db, 150).size(), 150u);
    XiDbTable ledger;
    db.FindTable(ledger, XiString("Ledger"));
    ASSERT_TRUE(ledger.IsSet());
    auto group = XiMake<XiDbRowGroupImp>(*ledger);
    // The keys through a new forward-only range, stopped after stop rows.
    auto rangeKeys = [&](size_t stop) {
        std::vector<int32_t> keys;
        XiDbRange range = WholeTableRange(*ledger, group, true);
        EXPECT_TRUE(range.IsSet());
        for (bool more = range.IsSet() && range->MoveFirst(*group); more && keys.size() < stop;
             more = range->MoveNext(*group))
            keys.push_back(group->GetFirstRow()->ColumnAt(0)->GetValue().AsLongInt());
        // The range holds the connection while it lives.
        EXPECT_FALSE(db.HoldsKeptConnection());
        EXPECT_FALSE(range->HasFailed());
        return keys;
    };
    auto insert = [&](int32_t key, bool commit) {
        ASSERT_TRUE(db.BeginTransaction(false));
        XiDbRowImp row(*ledger);
        for (int32_t c = 1; c < row.GetColumnCount(); ++c)
            XiValue(row.ColumnAt(c)->GetValue())->SetNull(true);
        XiValue(row.ColumnAt(0)->GetValue()).AssignValue(XiValue(key));
        ASSERT_TRUE(ledger->InsertRecord(row, true)) << ledger->GetErrorReceiver()->GetMessage().c_str();
        // Not yet committed: neither connection sees it.
        EXPECT_EQ(KeyRuns(rangeKeys(SIZE_MAX)), KeyRuns(FreshLedgerKeys(db)));
        ASSERT_TRUE(commit ? db.EndTransaction(true) : db.AbortTransaction());
    };
    std::vector<int32_t> expected;
    for (int32_t k = 0; k < 150; ++k)
        expected.push_back(k);
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"first range", [] {}},
        {"rolled back", [&] { insert(500, false); }},
        {"committed",
         [&] {
             insert(501, true);
             expected.push_back(501);
         }},
        {"left in the middle",
         [&] {
             // Past the first lot of rows the driver gave.
             EXPECT_EQ(rangeKeys(70).size(), 70u);
             EXPECT_TRUE(db.HoldsKeptConnection());
             // A read left open on the kept connection would hold the
             // writer off or keep the reader on the rows before.
             EXPECT_TRUE(db.ExecuteStatement(XiString("DELETE FROM ") + db.QuoteIdentifier(XiString("Ledger")) + " WHERE " +
                                                db.QuoteIdentifier(XiString("K")) + " = 1"))
                 << db.GetErrorReceiver()->GetMessage().c_str();
             expected.erase(expected.begin() + 1);
         }},
        {"ended by the server",
         [&] {
             if (endKept)
                 endKept();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(KeyRuns(rangeKeys(SIZE_MAX)), KeyRuns(expected));
        EXPECT_EQ(KeyRuns(FreshLedgerKeys(db)), KeyRuns(expected));
        EXPECT_TRUE(db.HoldsKeptConnection());
        EXPECT_EQ(ledger->GetErrorReceiver()->GetCode(), 0)
            << ledger->GetErrorReceiver()->GetMessage().c_str();
        EXPECT_EQ(db.GetErrorReceiver()->GetCode(), 0) << db.GetErrorReceiver()->GetMessage().c_str();
    }
    // The kept connection ends with the database's.
    EXPECT_TRUE(db.Close(false));
    EXPECT_FALSE(db.HoldsKeptConnection());
}

} // namespace odbctest

namespace odbctest {

// A scrollable range takes a forward run of rows in blocks; every other move
// after such a run lands on the row it names, as with one row per fetch:
// back inside a block and across its first row, back from the end, to a row
// by number and on from there, before the first row and on from there.
inline void CheckScrollingAfterForwardRuns(XiDbODBCDatabaseImp& db) {
    constexpr int32_t kRows = 150; // keys 0 to 149, more than two blocks
    ASSERT_EQ(FillLedger(db, kRows).size(), static_cast<size_t>(kRows));
    XiDbTable ledger;
    db.FindTable(ledger, XiString("Ledger"));
    ASSERT_TRUE(ledger.IsSet());
    auto group = XiMake<XiDbRowGroupImp>(*ledger);
    XiDbRange range = WholeTableRange(*ledger, group, false);
    ASSERT_TRUE(range.IsSet());
    ASSERT_TRUE(range->IsScrollable());
    // op: F first, N next (arg times), P previous, L last, T to the row arg.
    // key: of the row then read, -1 when the move answers false; position:
    // GetPosition afterwards.
    struct Move {
        char op;
        int32_t arg;
        int32_t key;
        int32_t position;
    };
    const Move moves[] = {
        {'F', 0, 0, 0}, {'N', 69, 69, 69}, {'P', 0, 68, 68}, {'P', 0, 67, 67}, {'N', 1, 68, 68},
        {'N', 10, 78, 78}, {'T', 2, 2, 2}, {'N', 1, 3, 3}, {'F', 0, 0, 0}, {'P', 0, -1, -1},
        {'N', 1, 0, 0}, {'N', 1, 1, 1}, {'F', 0, 0, 0}, {'N', 63, 63, 63}, {'P', 0, 62, 62},
        {'F', 0, 0, 0}, {'N', 64, 64, 64}, {'P', 0, 63, 63}, {'F', 0, 0, 0}, {'N', 149, 149, 149},
        {'N', 1, -1, 150}, {'P', 0, 149, 149}, {'P', 0, 148, 148}, {'L', 0, 149, 149}, {'P', 0, 148, 148},
        {'F', 0, 0, 0}, {'P', 0, -1, -1}, {'P', 0, -1, -1}, {'N', 2, 1, 1},
    };
    for (size_t i = 0; i < sizeof moves / sizeof moves[0]; ++i) {
        const Move& move = moves[i];
        SCOPED_TRACE("move " + std::to_string(i) + " " + move.op + std::to_string(move.arg));
        bool ok = false;
        switch (move.op) {
        case 'F':
            ok = range->MoveFirst(*group);
            break;
        case 'N':
            for (int32_t n = 0; n < move.arg; ++n)
                ok = range->MoveNext(*group);
            break;
        case 'P':
            ok = range->MovePrevious(*group);
            break;
        case 'L':
            ok = range->MoveLast(*group);
            break;
        case 'T':
            ok = range->MoveTo(move.arg, *group);
            break;
        }
        EXPECT_EQ(ok, move.key >= 0);
        if (ok && move.key >= 0) {
            EXPECT_EQ(group->GetFirstRow()->ColumnAt(0)->GetValue().AsLongInt(), move.key);
        }
        EXPECT_EQ(range->GetPosition(), move.position);
    }
    EXPECT_FALSE(range->HasFailed());
    EXPECT_EQ(range->GetRecordCount(false), kRows);
}

} // namespace odbctest
