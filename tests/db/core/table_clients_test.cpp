/*
 * Checks how a table tells its registered clients of changes, and how a change entry keeps copies
 * of the rows it was made from. The delivery tests hand entries straight to NotifyChange and
 * compare the lines that clients push into one log shared by the fixture, so the order between
 * clients is checked along with the content. No record is stored for this, so an update or delete
 * can be told of a record never added. The copy tests build entries first and read them
 * afterwards, several overwriting the logged rows in between, because a copy still sharing a value
 * with its row would then show the new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "db/core/column_expr.h"
#include "db/core/table.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::DbTest;

// Logs "<name> <what> <id values>" for every notice; an optional action runs
// when it is told of anything.
class LoggingClient : public XiDbClientImp {
    XI_TYPE_KIND(LoggingClient, XiDbClientImp)

public:
    // The log is borrowed and must outlive the client. Several clients write into the same one,
    // which is what makes their relative order visible.
    LoggingClient(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

    void OnInsert(XiDbTableImp&, const XiDbRowImp& row) override { Log("insert " + Id(row)); }
    void OnUpdate(XiDbTableImp&, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override {
        Log("update " + Id(oldRow) + ">" + Id(newRow));
    }
    void OnDelete(XiDbTableImp&, const XiDbRowImp& row) override { Log("delete " + Id(row)); }
    void OnRefresh(XiDbTableImp&, bool) override { Log("refresh"); }
    void OnClose() override { Log("close"); }
    // Counted apart from the log and without running onNotice, so the expected log lines need not
    // mention how often this is called.
    void RefreshCurrent() override { ++refreshes; }

    // Runs inside the table's delivery, after the notice is logged, so an action may add or remove
    // registrations while the table is still telling its clients.
    std::function<void()> onNotice;
    int32_t refreshes = 0;

private:
    // Reads column 0 as a number, so rows told to this client need their id first. Updates log
    // both ids, as in "1>7", which shows a key change.
    static std::string Id(const XiDbRowImp& row) {
        return std::to_string(XiValue(row.ColumnAt(0)->GetValue()).AsLongInt());
    }
    // The line is pushed before the action runs. An action that removes this client therefore
    // cannot lose the line for the notice that triggered it.
    void Log(const std::string& text) {
        log_->push_back(name_ + " " + text);
        if (onNotice)
            onNotice();
    }
    std::string name_;
    std::vector<std::string>* log_;
};

class ClientTest : public DbTest {
protected:
    // The base fixture is set up first because the table is then read through it. A fatal failure
    // here keeps the test body from running against a table that did not parse.
    void SetUp() override {
        DbTest::SetUp();
        table = ReadTable("Name( Orders )\n"
                          "Field { Name( Id ) DataType( LongInt ) }\n"
                          "Field { Name( Qty ) DataType( LongInt ) }\n"
                          "Key { Part( Id ) }\n");
        ASSERT_TRUE(Errors().empty());
    }
    // Each XiValue here is a handle on the column's own value object, so assigning through the
    // temporary changes the row itself. The tests use the same idiom to alter a row after logging
    // it.
    XiDbRow Row(int32_t id, int32_t qty) {
        XiDbRow row(new XiDbRowImp(*table));
        XiValue(row->ColumnAt(0)->GetValue()).AssignValue(XiValue(id));
        XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue(qty));
        return row;
    }
    XiHandle<LoggingClient> Client(const char* name) {
        return XiHandle<LoggingClient>(new LoggingClient(name, &log));
    }
    // A registration told of records whose Qty is above the limit.
    void AddFiltered(const XiHandle<LoggingClient>& client, int32_t limit, uint32_t kinds) {
        // The filter is built on column 1 of this very row, and both are handed over together; the
        // expression refers to that row's column and not to the records told later. The comparison
        // is strict: with limit 10, a Qty of 10 is outside and 11 is inside.
        XiDbRow row(new XiDbRowImp(*table));
        XiExpr filter = XiDbColumnExprImp::Of(*row->ColumnAt(1)) > XiExpr(XiValue(limit));
        table->AddClient(client, row, filter, kinds);
    }
    // Builds an entry and delivers it without touching the table's records. An empty before or
    // after stands for the side that an insert or a delete does not have. The extra handle names
    // the client that made the change, which matters for deletes.
    void Change(uint32_t kind, const XiDbRow& before, const XiDbRow& after, const XiHandleBase& extra = {}) {
        XiDbChangeEntry entry(kind, table, before, after, extra);
        table->NotifyChange(entry);
    }

    XiDbTable table;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// The client registered last is told first, hence "inserts" ahead of "all" for the insert. The
// update and the delete reach only "all", since the other registration asked for inserts alone.
TEST_F(ClientTest, ClientsHearLastRegisteredFirstWhatTheirMaskAsks) {
    auto all = Client("all"), inserts = Client("inserts");
    table->AddClient(all, XiDbRow(), XiExpr(), 31);
    table->AddClient(inserts, XiDbRow(), XiExpr(), kXiDbChangeInsert);
    Change(kXiDbChangeInsert, XiDbRow(), Row(1, 5));
    Change(kXiDbChangeUpdate, Row(1, 5), Row(1, 6));
    Change(kXiDbChangeDelete, Row(1, 6), XiDbRow());
    EXPECT_EQ(log, (Log{"inserts insert 1", "all insert 1", "all update 1>1", "all delete 1"}));
}

// An update is judged by both rows against Qty > 10. From 20 to 5 only the old row passes, so a
// delete is told with the old row; from 5 to 20 only the new one passes, so an insert is told with
// the new row. If both pass it stays an update, and if neither does nothing is told.
TEST_F(ClientTest, AFilteredUpdateBecomesWhatItDoesToTheSelection) {
    auto client = Client("c");
    AddFiltered(client, 10, kXiDbChangeInsert | kXiDbChangeUpdate | kXiDbChangeDelete);
    struct Case {
        const char* name;
        int32_t oldQty;
        int32_t newQty;
        Log expected;
    } cases[] = {
        {"leaves the selection", 20, 5, {"c delete 1"}},
        {"enters the selection", 5, 20, {"c insert 2"}},
        {"stays inside", 20, 30, {"c update 1>2"}},
        {"stays outside", 1, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The old row has id 1 and the new one id 2, so the logged id also proves which of the two
        // rows was passed on.
        Change(kXiDbChangeUpdate, Row(1, c.oldQty), Row(2, c.newQty));
        EXPECT_EQ(log, c.expected);
    }
    // Only the fact that RefreshCurrent was called during these updates is pinned down, not how
    // often or for which case.
    EXPECT_GT(client->refreshes, 0);
    // An update that leaves, for a client not asking for deletes, is not told.
    log.clear();
    // The earlier registration has to go first: it asks for deletes and would still log "c delete
    // 1" for the update below, hiding what the narrower mask does.
    table->RemoveClient(client.Get());
    AddFiltered(client, 10, kXiDbChangeUpdate);
    Change(kXiDbChangeUpdate, Row(1, 20), Row(1, 5));
    EXPECT_TRUE(log.empty());
}

// The mask asks for inserts only and the filter wants Qty above 1000, yet refresh and close still
// arrive because they concern the table and not a record. The delete carries Qty 5000, which
// satisfies the filter, so it is the mask alone that holds it back.
TEST_F(ClientTest, WholeTableNoticesPassMaskAndFilter) {
    auto client = Client("c");
    AddFiltered(client, 1000, kXiDbChangeInsert);
    // Raised by hand so that the last check can show the pending mark is down again once the
    // notices have been delivered.
    table->SetRefreshPending(true);
    table->NotifyRefresh();
    Change(kXiDbChangeClosed, XiDbRow(), XiDbRow());
    Change(kXiDbChangeDelete, Row(1, 5000), XiDbRow());
    EXPECT_EQ(log, (Log{"c refresh", "c close"}));
    EXPECT_FALSE(table->Switches().IsRefreshPending());
}

// Both clients have the same mask and a filter that Qty 5 passes, so the only difference between
// them is that one is named in the entry as the origin of the delete.
TEST_F(ClientTest, AClientIsNotToldOfItsOwnDelete) {
    auto deleter = Client("deleter"), other = Client("other");
    AddFiltered(deleter, 0, kXiDbChangeDelete);
    AddFiltered(other, 0, kXiDbChangeDelete);
    Change(kXiDbChangeDelete, Row(1, 5), XiDbRow(), deleter);
    EXPECT_EQ(log, (Log{"other delete 1"}));
}

TEST_F(ClientTest, ARowClientFollowsItsRecordToANewKey) {
    auto client = Client("row");
    // The row passed is a temporary whose handle ends with this statement, so the registration has
    // to hold on by itself to whatever it needs to recognise the record.
    table->AddRowClient(client, *Row(1, 5));
    Change(kXiDbChangeInsert, XiDbRow(), Row(1, 5)); // not in its mask
    Change(kXiDbChangeUpdate, Row(2, 5), Row(3, 5)); // another record
    Change(kXiDbChangeUpdate, Row(1, 5), Row(7, 5)); // its record moves to key 7
    // Heard only if the registration took over key 7 from the previous update; had it kept key 1,
    // this line would be missed and the delete of key 1 below would be logged instead.
    Change(kXiDbChangeUpdate, Row(7, 5), Row(7, 9));
    Change(kXiDbChangeDelete, Row(1, 5), XiDbRow()); // the old key is no longer its record
    Change(kXiDbChangeDelete, Row(7, 9), XiDbRow());
    EXPECT_EQ(log, (Log{"row update 1>7", "row update 7>7", "row delete 7"}));
}

TEST_F(ClientTest, RegistrationsChangingDuringDeliveryAreNeitherSkippedNorRepeated) {
    // With the last registered told first, the order due is third, second, first. Removing third
    // and second while third is being told leaves first as the one that must neither be skipped
    // nor told twice.
    auto first = Client("first"), second = Client("second"), third = Client("third"), late = Client("late");
    table->AddClient(first, XiDbRow(), XiExpr(), 31);
    table->AddClient(second, XiDbRow(), XiExpr(), 31);
    table->AddClient(third, XiDbRow(), XiExpr(), 31);
    // The first told removes itself and the next one due, and registers a
    // newcomer; the one after them must still be told, once.
    bool changed = false;
    // The action captures by reference, so it uses the test's own handles and adds no owning ones
    // to the client. The flag keeps a repeated call from registering the newcomer again.
    third->onNotice = [&] {
        if (changed)
            return;
        changed = true;
        table->RemoveClient(third.Get());
        table->RemoveClient(second.Get());
        table->AddClient(late, XiDbRow(), XiExpr(), 31);
    };
    Change(kXiDbChangeInsert, XiDbRow(), Row(1, 5));
    // The newcomer does not hear the change during which it was registered; it is first told of
    // the next one. The two registrations left are first and late.
    EXPECT_EQ(log, (Log{"third insert 1", "first insert 1"}));
    EXPECT_EQ(table->GetClientCount(), 2);

    log.clear();
    Change(kXiDbChangeInsert, XiDbRow(), Row(2, 5));
    // The newcomer registered last, so it now comes ahead of first.
    EXPECT_EQ(log, (Log{"late insert 2", "first insert 2"}));

    // A client dropping its last handle while told is kept alive until it returns.
    log.clear();
    // A plain pointer is captured by value because the handle is reset before the notice comes:
    // read through the reference, it would be empty by then. A captured handle would instead keep
    // the client alive and defeat the check.
    XiDbClientImp* lateObject = late.Get();
    late->onNotice = [&, lateObject] { table->RemoveClient(lateObject); };
    late.Reset();
    // The action removes the registration that holds the last handle, while the client's own
    // std::function is still running. Delivery has to hold the client until the call returns, and
    // then go on to first.
    Change(kXiDbChangeInsert, XiDbRow(), Row(3, 5));
    EXPECT_EQ(log, (Log{"late insert 3", "first insert 3"}));
    EXPECT_EQ(table->GetClientCount(), 1);
}

// Qty 50 fails the filter Qty > 100, so the first insert is silent. After the filter is replaced
// by an empty expression the same insert is told, without registering the client again.
TEST_F(ClientTest, ANewFilterAppliesToEveryRegistrationOfTheClient) {
    auto client = Client("c");
    AddFiltered(client, 100, kXiDbChangeInsert);
    Change(kXiDbChangeInsert, XiDbRow(), Row(1, 50));
    EXPECT_TRUE(log.empty());
    table->SetClientFilter(client.Get(), XiExpr());
    Change(kXiDbChangeInsert, XiDbRow(), Row(1, 50));
    EXPECT_EQ(log, (Log{"c insert 1"}));
}

TEST_F(ClientTest, ChangeEntriesKeepTheirOwnCopiesOfTheRows) {
    XiDbRow row = Row(1, 5);
    XiDbChangeEntry entry(kXiDbChangeInsert, table, XiDbRow(), row, XiHandleBase());
    // Changed after the entry was made: the entry must still read Qty 5, not 6.
    XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue(int32_t(6)));
    EXPECT_EQ(XiValue(entry.after->ColumnAt(1)->GetValue()).AsLongInt(), 5);
    EXPECT_TRUE(entry.before.IsEmpty());
}

TEST_F(ClientTest, AChangeEntrysRowIsTheLoggedRowsLikeness) {
    XiDbRow row = Row(7, 5);
    // The null is set before the entry is made and overwritten with 9 afterwards, so a null read
    // from the copy must have been recorded at logging time.
    row->ColumnAt(1)->GetValue()->SetNull(true);
    // This form takes plain row pointers; a null pointer gives an entry whose after side is not
    // set and whose Get() returns null.
    XiDbChangeEntry entry(kXiDbChangeDelete, table, row.Get(), nullptr, XiHandleBase());
    XiValue(row->ColumnAt(0)->GetValue()).AssignValue(XiValue(int32_t(8)));
    XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue(int32_t(9)));
    ASSERT_TRUE(entry.before.IsSet());
    EXPECT_FALSE(entry.after.IsSet());
    EXPECT_EQ(entry.after.Get(), nullptr);
    const XiDbRowImp& kept = *entry.before;
    EXPECT_EQ(&kept, entry.before.Get()) << "every reader is given the same row";
    EXPECT_NE(&kept, row.Get());
    ASSERT_EQ(kept.GetColumnCount(), row->GetColumnCount());
    // The copy is a separate row with its own columns, but it shares the record class and the
    // column infos with the logged row: these are compared by address, not by content.
    EXPECT_EQ(kept.GetRecordClass().Get(), row->GetRecordClass().Get());
    for (int32_t i = 0; i < kept.GetColumnCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(kept.ColumnAt(i)->GetName().c_str(), row->ColumnAt(i)->GetName().c_str());
        EXPECT_EQ(kept.ColumnAt(i)->GetInfo().Get(), row->ColumnAt(i)->GetInfo().Get());
        EXPECT_EQ(kept.ColumnAt(i)->GetDataType(), row->ColumnAt(i)->GetDataType());
        EXPECT_EQ(kept.ColumnAt(i)->GetPosition(), i);
        // Each column must name the copy as its owner. Pointing at the logged row would tie the
        // copy to a row that may change or go away.
        EXPECT_EQ(kept.ColumnAt(i)->GetOwner(), &kept);
    }
    EXPECT_EQ(XiValue(kept.ColumnAt(0)->GetValue()).AsLongInt(), 7);
    EXPECT_TRUE(kept.ColumnAt(1)->GetValue()->IsNull());
    // Looking a column up by name has to lead to the copy's own column object, the same one that
    // its position gives.
    EXPECT_EQ(kept.FindColumn("Qty").Get(), kept.ColumnAt(1));
}

// Copies of rows logged one after another share what their rows have in
// common: rows over one class whose columns differ only in their infos
// still read back their own names, infos and values, whatever came before.
TEST_F(ClientTest, ChangeCopiesOfRowsOfOneClassKeepTheirOwnNamesAndInfos) {
    XiDbRow plain = Row(1, 5);
    const XiHandle<XiDbRecordClassImp>& recordClass = plain->GetRecordClass();
    // Builds a two-column row by hand over the class of the plain row, so that class, width and
    // names agree and only the infos and values differ between rows.
    const auto made = [&](const XiHandle<XiDbColumnInfoImp>& first, const XiHandle<XiDbColumnInfoImp>& second,
                          int32_t qty) {
        XiDbRow row(new XiDbRowImp(recordClass, 2));
        row->AppendColumnCopy(XiString("Id"), XiValue(int32_t(2)), first);
        row->AppendColumnCopy(XiString("Qty"), XiValue(qty), second);
        return row;
    };
    const XiHandle<XiDbColumnInfoImp> none;
    // One row lacks the info of its first column and the other that of its second. The sequence
    // below puts each kind after a different one and one kind directly after itself, so a layout
    // reused from the preceding copy without comparing infos would show up.
    const XiDbRow firstBare = made(none, plain->ColumnAt(1)->GetInfo(), 6);
    const XiDbRow secondBare = made(plain->ColumnAt(0)->GetInfo(), none, 7);
    const XiDbRow rows[] = {plain, firstBare, plain, secondBare, secondBare, firstBare, plain};
    std::vector<std::unique_ptr<XiDbChangeEntry>> entries;
    for (const XiDbRow& row : rows)
        entries.push_back(
            std::make_unique<XiDbChangeEntry>(kXiDbChangeInsert, table, XiDbRow(), row, XiHandleBase()));
    // Reading starts only after all seven entries exist, so each copy is checked with later copies
    // of the same class already made.
    for (size_t n = 0; n < entries.size(); ++n) {
        SCOPED_TRACE(n);
        const XiDbRowImp& source = *rows[n];
        const XiDbRowImp& kept = *entries[n]->after;
        ASSERT_EQ(kept.GetColumnCount(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_STREQ(kept.ColumnAt(i)->GetName().c_str(), source.ColumnAt(i)->GetName().c_str());
            EXPECT_EQ(kept.ColumnAt(i)->GetInfo().Get(), source.ColumnAt(i)->GetInfo().Get());
            EXPECT_EQ(XiValue(kept.ColumnAt(i)->GetValue()).AsLongInt(),
                      XiValue(source.ColumnAt(i)->GetValue()).AsLongInt());
        }
    }
}

// Rows of the table's class that each grew a column of their own, logged
// as the new record (a kept copy) and as the record before (an undo copy):
// each copy names and holds the logged row's columns, the grown one too.
TEST_F(ClientTest, ChangeCopiesOfRowsThatGrewPastTheirClassReadTheirOwnColumns) {
    struct Grown {
        const char* name;
        int32_t code;
        XiValue value;
    };
    // The three rows grow a column at the same position 2 but with different names and types.
    // Class and column count are thus equal for all of them and do not suffice to tell their
    // layouts apart.
    const Grown grown[] = {{"Price", kXiTypeDouble, XiValue(2.5)},
                           {"Note", kXiTypeVarString, XiValue(XiString("late"))},
                           {"Count", kXiTypeLongInt, XiValue(int32_t(9))}};
    std::vector<XiDbRow> rows;
    for (const Grown& column : grown) {
        XiDbRow row = Row(int32_t(rows.size()), 5);
        // The row is widened itself and its class is not replaced here; the ids 0, 1 and 2 come
        // from the number of rows made so far.
        ASSERT_TRUE(row->AddColumn(XiString(column.name), XiMake<XiValueTypeImp>(column.code), false,
                                   XiHandle<XiDbColumnInfoImp>()));
        XiValue(row->ColumnAt(2)->GetValue()).AssignValue(column.value);
        rows.push_back(row);
    }
    for (size_t n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE(grown[n].name);
        const XiDbRowImp& source = *rows[n];
        XiDbChangeEntry insert(kXiDbChangeInsert, table, XiDbRow(), rows[n], XiHandleBase());
        XiDbChangeEntry remove(kXiDbChangeDelete, table, rows[n], XiDbRow(), XiHandleBase());
        // The insert supplies the copy of its after row and the delete the copy of its before row,
        // so both ways of keeping a row face the same checks.
        for (const XiDbRowImp* copy : {insert.after.Get(), remove.before.Get()}) {
            ASSERT_NE(copy, nullptr);
            ASSERT_EQ(copy->GetColumnCount(), 3);
            EXPECT_TRUE(copy->HasSameColumnTypes(source));
            EXPECT_EQ(copy->Compare(source), 0);
            EXPECT_STREQ(copy->GetValuesText().c_str(), source.GetValuesText().c_str());
            EXPECT_EQ(copy->FindColumn(XiString(grown[n].name)).Get(), copy->ColumnAt(2));
        }
    }
}

// Rows of every width around the points where a change copy stops keeping
// its columns in itself and where its columns move to a larger block (4, 8,
// 16, 32 columns, then the heap), with every column kept and with some left
// out (an undo copy): each reads back what was logged, nulls for the left
// out, and later changes of the logged row never reach it.
TEST_F(ClientTest, ChangeCopiesOfRowsOfEveryWidthReadBackWhatWasLogged) {
    struct Case {
        int32_t columns;
        uint64_t kept; // the after copy's mask
    };
    // A set bit keeps the column at that position. For four columns 0x5 keeps F0 and F2, which
    // read 100 and 102, while F1 and F3 read as null; for nine columns 0x1FE drops only F0, and
    // for seventeen 0xFFFF drops only the last, F16.
    const Case cases[] = {{1, ~uint64_t{0}},  {2, 0x1},           {3, ~uint64_t{0}}, {4, 0x5},
                          {4, ~uint64_t{0}},  {5, ~uint64_t{0}},  {5, 0x1F},         {6, 0x2B},
                          {7, 0x1},           {8, ~uint64_t{0}},  {9, ~uint64_t{0}}, {9, 0x1FE},
                          {16, ~uint64_t{0}}, {17, ~uint64_t{0}}, {17, 0xFFFF},      {32, ~uint64_t{0}},
                          {33, ~uint64_t{0}}, {33, 0x3},          {40, ~uint64_t{0}}};
    int32_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, mask " << c.kept);
        // Each case gets a table name of its own, as the cases differ in their fields and even
        // equal widths are read as separate tables.
        std::string definition = "Name( Wide" + std::to_string(++made) + " )\n";
        for (int32_t i = 0; i < c.columns; ++i)
            definition += "Field { Name( F" + std::to_string(i) + " ) DataType( LongInt ) }\n";
        definition += "Key { Part( F0 ) }\n";
        XiDbTable wide = ReadTable(definition.c_str());
        ASSERT_TRUE(Errors().empty());
        XiDbRow row(new XiDbRowImp(*wide));
        for (int32_t i = 0; i < c.columns; ++i)
            XiValue(row->ColumnAt(i)->GetValue()).AssignValue(XiValue(int32_t(100 + i)));
        // The last argument picks the kind of entry: a handle keeps both rows whole, while a mask
        // keeps the before row whole and thins out the after row only.
        XiDbChangeEntry full(kXiDbChangeUpdate, wide, row.Get(), row.Get(), XiHandleBase());
        XiDbChangeEntry undo(kXiDbChangeUpdate, wide, row.Get(), row.Get(), c.kept);
        // Overwrites every column once both entries are made. A copy that reads -1 has kept a link
        // to the logged row.
        for (int32_t i = 0; i < c.columns; ++i)
            XiValue(row->ColumnAt(i)->GetValue()).AssignValue(XiValue(int32_t(-1)));
        for (const XiDbRowImp* copy : {full.before.Get(), full.after.Get(), undo.before.Get(), undo.after.Get()}) {
            ASSERT_NE(copy, nullptr);
            ASSERT_EQ(copy->GetColumnCount(), c.columns);
            for (int32_t i = 0; i < c.columns; ++i) {
                SCOPED_TRACE(i);
                EXPECT_STREQ(copy->ColumnAt(i)->GetName().c_str(), ("F" + std::to_string(i)).c_str());
                // The mask matters only for the after copy of the undo entry; the other three
                // copies must hold every column. The widest row has 40 columns, so the shift stays
                // below the 64 bits of the mask.
                const bool kept = copy != undo.after.Get() || (c.kept >> i & 1) != 0;
                if (kept)
                    EXPECT_EQ(XiValue(copy->ColumnAt(i)->GetValue()).AsLongInt(), 100 + i);
                else
                    EXPECT_TRUE(copy->ColumnAt(i)->GetValue()->IsNull());
            }
        }
    }
}

// Undo copies of rows of one class logged in turn under different masks:
// each keeps the columns its own mask names and those from position 64 on,
// and reads the others as nulls, whatever copies of the class came before
// it; masks that differ only past the row's last column keep the same
// columns.
TEST_F(ClientTest, UndoCopiesUnderMasksInTurnKeepTheirOwnColumns) {
    std::string definition = "Name( Masked )\n";
    // With 66 columns, F64 and F65 lie beyond what a 64-bit mask can name, which brings in the
    // rule that such columns are kept whatever the mask says.
    for (int32_t i = 0; i < 66; ++i)
        definition += "Field { Name( F" + std::to_string(i) + " ) DataType( LongInt ) }\n";
    definition += "Key { Part( F0 ) }\n";
    XiDbTable masked = ReadTable(definition.c_str());
    ASSERT_TRUE(Errors().empty());
    // A row over the class of columns F0, F1, ... holding 100 + position.
    const auto rowOf = [](const XiHandle<XiDbRecordClassImp>& recordClass, int32_t columns) {
        XiDbRow row(new XiDbRowImp(recordClass, columns));
        for (int32_t i = 0; i < columns; ++i)
            row->AppendColumnCopy(XiString(("F" + std::to_string(i)).c_str()), XiValue(int32_t(100 + i)),
                                  XiHandle<XiDbColumnInfoImp>());
        return row;
    };
    const XiDbRow whole(new XiDbRowImp(*masked));
    for (int32_t i = 0; i < 66; ++i)
        XiValue(whole->ColumnAt(i)->GetValue()).AssignValue(XiValue(int32_t(100 + i)));
    // Shares the class of the wide row but has only three columns, so a column choice remembered
    // for the class must not be applied without regard to the row's width.
    const XiDbRow three = rowOf(whole->GetRecordClass(), 3);
    const uint64_t all = ~uint64_t{0};
    const struct {
        const char* name;
        const XiDbRow& row;
        uint64_t mask;
        // Left empty for the full mask, which the check recognises by the mask itself. Under 0x1
        // the wide row keeps F0, F64 and F65 and reads the 63 columns between as nulls.
        std::vector<int32_t> kept; // below position 64
    } cases[] = {
        {"key of the whole row", whole, 0x1, {0}},
        {"and a column far on", whole, 0x1 | uint64_t{1} << 40, {0, 40}},
        {"key of three columns", three, 0x1, {0}},
        {"the key again", whole, 0x1, {0}},
        {"a bit past the last column", three, 0x1 | uint64_t{1} << 5, {0}},
        {"two other columns", three, 0x6, {1, 2}},
        {"every column", whole, all, {}},
        {"the key and the last decided", whole, 0x1 | uint64_t{1} << 63, {0, 63}},
        {"the key once more", whole, 0x1, {0}},
    };
    std::vector<std::unique_ptr<XiDbChangeEntry>> entries;
    for (const auto& c : cases)
        entries.push_back(
            std::make_unique<XiDbChangeEntry>(kXiDbChangeInsert, masked, nullptr, c.row.Get(), c.mask));
    // The list copies the handles, not the rows, so these assignments reach the rows that were
    // logged. All copies exist by now and must still read 100 plus the position.
    for (const XiDbRow& row : {whole, three})
        for (int32_t i = 0; i < row->GetColumnCount(); ++i)
            XiValue(row->ColumnAt(i)->GetValue()).AssignValue(XiValue(int32_t(-1)));
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].name);
        const XiDbRowImp* copy = entries[n]->after.Get();
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->GetColumnCount(), cases[n].row->GetColumnCount());
        for (int32_t i = 0; i < copy->GetColumnCount(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<int32_t>& named = cases[n].kept;
            const bool kept =
                cases[n].mask == all || i >= 64 || std::find(named.begin(), named.end(), i) != named.end();
            if (kept) {
                EXPECT_STREQ(copy->ColumnAt(i)->GetName().c_str(), ("F" + std::to_string(i)).c_str());
                EXPECT_EQ(XiValue(copy->ColumnAt(i)->GetValue()).AsLongInt(), 100 + i);
            } else {
                EXPECT_TRUE(copy->ColumnAt(i)->GetValue()->IsNull());
            }
        }
    }
}

// What a copy of a row read back before change copies kept numbers and texts
// as bare data: the row over the class, each value copied and assigned into
// its column.
XiDbRow RowAsCopiedValuesGiveIt(const XiDbRowImp& source) {
    XiDbRow row(new XiDbRowImp(source.GetRecordClass(), source.GetColumnCount()));
    for (int32_t i = 0; i < source.GetColumnCount(); ++i) {
        // Each value goes into a new value object, so the result no longer follows the source row.
        // Appending it with the column's info lets it take on the field's type, which makes this
        // row the yardstick for change copies.
        const XiDbColumnImp* column = source.ColumnAt(i);
        row->AppendColumnCopy(column->GetName(), XiValue(new XiValueImp(*column->GetValue())),
                              column->GetInfo());
    }
    return row;
}

void ExpectSameValues(const XiDbRowImp& kept, const XiDbRowImp& expected) {
    // A fatal check in a helper leaves only the helper: it prevents reading past the shorter row
    // here, while the calling test carries on.
    ASSERT_EQ(kept.GetColumnCount(), expected.GetColumnCount());
    for (int32_t i = 0; i < kept.GetColumnCount(); ++i) {
        SCOPED_TRACE(expected.ColumnAt(i)->GetName().c_str());
        const XiValue& got = kept.ColumnAt(i)->GetValue();
        const XiValue& want = expected.ColumnAt(i)->GetValue();
        EXPECT_STREQ(kept.ColumnAt(i)->GetName().c_str(), expected.ColumnAt(i)->GetName().c_str());
        EXPECT_EQ(kept.ColumnAt(i)->GetInfo().Get(), expected.ColumnAt(i)->GetInfo().Get());
        // The type must be the very same object, not merely an equal one; the type code on the
        // next line follows from that but gives a clearer message.
        EXPECT_EQ(got->GetType().Get(), want->GetType().Get());
        EXPECT_EQ(got->GetTypeCode(), want->GetTypeCode());
        EXPECT_EQ(got->IsNull(), want->IsNull());
        EXPECT_EQ(got->GetLength(), want->GetLength());
        EXPECT_EQ(got->Compare(want, 1), 0);
        EXPECT_STREQ(got.AsString().c_str(), want.AsString().c_str());
        // Texts are compared where both sides offer one. Otherwise set Double and Numeric values
        // are also compared by their stored number, so that a difference lost in the printed form
        // is still noticed.
        if (got->GetText() && want->GetText()) {
            EXPECT_STREQ(got->GetText(), want->GetText());
        } else if (!got->IsNull() &&
                   (got->GetTypeCode() == kXiTypeDouble || got->GetTypeCode() == kXiTypeNumeric)) {
            EXPECT_EQ(got->GetStoredNumber(), want->GetStoredNumber());
        }
    }
}

// A change copy keeps each kind of value a column can hold and gives back
// what copies of the values gave, whatever the caller does to its row
// after: every type (texts of fixed and of varying length, short, long,
// empty and past a pool block, numbers with and without decimals, dates),
// set and null; a column whose value was given another type than its
// field's; and a text domain turned into numbers before the copy is read.
TEST_F(ClientTest, ChangeCopiesGiveBackWhatCopiesOfTheValuesGave) {
    XiDbTable typed = ReadTable("Name( Typed )\n"
                                "Field { Name( Id ) DataType( LongInt ) }\n"
                                "Field { Name( Code ) DataType( String ) Length( 7 ) }\n"
                                "Field { Name( Label ) DataType( VarString ) Length( 1000 ) }\n"
                                "Field { Name( Small ) DataType( ShortInt ) }\n"
                                "Field { Name( Ratio ) DataType( Float ) }\n"
                                "Field { Name( Price ) DataType( Double ) }\n"
                                "Field { Name( Flag ) DataType( Boolean ) }\n"
                                "Field { Name( Amount ) DataType( Numeric ) Length( 10 ) Precision( 2 ) }\n"
                                "Field { Name( Day ) DataType( Date ) }\n"
                                "Field { Name( Stamp ) DataType( DateTime ) }\n"
                                "Key { Part( Id ) }\n");
    ASSERT_TRUE(Errors().empty());
    struct Case {
        const char* name;
        const char* texts[10]; // by column; null: the column is null
    };
    // Its 900 characters still fit the Label field of length 1000, so the value is long without
    // being cut by the field.
    const std::string past(900, 'x');
    const Case cases[] = {
        {"every value set",
         {"7", "abc", "label-of-record-00000007:more", "-12", "2.5", "1234.0625", "1", "12.34", "2024/02/29",
          "2024/02/29 13:14:15"}},
        {"short texts", {"8", "", "", "0", "0", "0", "0", "0", "1900/01/01", "1900/01/01 00:00:00"}},
        {"full fixed text", {"9", "abcdefg", "a", "32767", "-1.5", "-0.0", "0", "-99.99", nullptr, nullptr}},
        {"text past a pool block",
         {"10", "x", past.c_str(), nullptr, nullptr, "1e300", nullptr, nullptr, "2000/01/01", nullptr}},
        {"all null but the key",
         {"11", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    };
    // One row serves all cases. Every case sets or nulls all ten columns, so nothing carries over,
    // and earlier entries have to survive the row being refilled.
    XiDbRow row(new XiDbRowImp(*typed));
    std::vector<std::unique_ptr<XiDbChangeEntry>> entries;
    std::vector<XiDbRow> expected;
    for (const Case& c : cases) {
        for (int32_t i = 0; i < 10; ++i) {
            XiValue value(row->ColumnAt(i)->GetValue());
            if (c.texts[i])
                value.AssignValue(XiValue(c.texts[i]));
            else
                value->SetNull(true);
        }
        entries.push_back(std::make_unique<XiDbChangeEntry>(kXiDbChangeUpdate, typed, row.Get(), row.Get(),
                                                            XiHandleBase()));
        // The expected row is taken right after the entry, while the row still holds this case's
        // values; the next round overwrites them.
        expected.push_back(RowAsCopiedValuesGiveIt(*row));
    }
    // A column whose value has another type than its field, kept as data of
    // that type: read back, it converts into the field's type as a copy did.
    XiValue(row->ColumnAt(3)->GetValue())->SetType(XiValue(XiString("77")).Get()->GetType());
    // Small is a ShortInt field whose value now has a text type, so the text is held as it is.
    // Read back through the field's type it converts from hexadecimal: 0x4D is 4 * 16 + 13 = 77.
    XiValue(row->ColumnAt(3)->GetValue()).AssignValue(XiValue("0x4D"));
    entries.push_back(
        std::make_unique<XiDbChangeEntry>(kXiDbChangeInsert, typed, XiDbRow(), row, XiHandleBase()));
    expected.push_back(RowAsCopiedValuesGiveIt(*row));
    // Done after the last entry and the last expected row, so any of them still bound to the row
    // would now show 99.
    for (int32_t i = 0; i < 10; ++i)
        XiValue(row->ColumnAt(i)->GetValue()).AssignValue(XiValue("99"));
    for (size_t n = 0; n < entries.size(); ++n) {
        // The entry for the changed type comes after those of the named cases and has no element
        // in the case array, so its index must not be used there. It is also the only one made
        // without a before row.
        SCOPED_TRACE(n < std::size(cases) ? cases[n].name : "another type");
        ExpectSameValues(*entries[n]->after, *expected[n]);
        if (entries[n]->before.IsSet())
            ExpectSameValues(*entries[n]->before, *expected[n]);
    }
    EXPECT_EQ(XiValue(entries.back()->after->ColumnAt(3)->GetValue()).AsLongInt(), 77);
}

TEST_F(ClientTest, ChangeCopiesOfATextDomainTurnedIntoNumbersConvertAsCopiesDid) {
    XiDbTable coded = ReadTable("Name( Coded )\n"
                                "Field { Name( Id ) DataType( LongInt ) }\n"
                                "Field { Name( Code ) DataType( VarString ) Length( 10 ) }\n"
                                "Key { Part( Id ) }\n");
    ASSERT_TRUE(Errors().empty());
    XiDbRow row(new XiDbRowImp(*coded));
    XiValue(row->ColumnAt(0)->GetValue()).AssignValue(XiValue(int32_t(1)));
    XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue("0x1F"));
    XiDbChangeEntry entry(kXiDbChangeInsert, coded, XiDbRow(), row, XiHandleBase());
    // Copied while the value is still the text "0x1F", before the row is given "5" and its type is
    // switched. It stands for what a plain copy of the value would have carried.
    XiValue copied(new XiValueImp(*row->ColumnAt(1)->GetValue()));
    XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue("5"));
    // Changes the type object in place, so whatever shares it sees the new code. The copy's column
    // reports LongInt below, although the entry was made while the type was still a text.
    row->ColumnAt(1)->GetValue()->GetType()->SetTypeCode(kXiTypeLongInt);
    // Read only now, into a column of the type as it is now.
    const XiDbRowImp& kept = *entry.after;
    // The expected row is built with the infos of the kept copy, so the copied text is converted
    // on assignment into the type as it now stands: 0x1F becomes 1 * 16 + 15 = 31.
    XiDbRow expected(new XiDbRowImp(kept.GetRecordClass(), 2));
    expected->AppendColumnCopy(XiString("Id"), XiValue(int32_t(1)), kept.ColumnAt(0)->GetInfo());
    expected->AppendColumnCopy(XiString("Code"), copied, kept.ColumnAt(1)->GetInfo());
    EXPECT_EQ(kept.ColumnAt(1)->GetValue()->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(XiValue(kept.ColumnAt(1)->GetValue()).AsLongInt(), 31);
    ExpectSameValues(kept, *expected);
}

} // namespace
