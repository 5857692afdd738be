// Record changes through the table base, transactions and their
// announcements, referential rules, and memory tables with their ranges.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/date_time.h"
#include "db/core/binary_table.h"
#include "db/core/set.h"
#include "script/model/script_variable.h"

#include "db/core/client.h"
#include "db/core/column_expr.h"
#include "db/core/domain.h"
#include "db/core/memory_table.h"
#include "db/core/range.h"
#include "db/core/text_table.h"
#include "db_test_support.h"
#include "tests/platform/os/file_modes.h"

namespace {

// Writes every change it hears of as "I<key>", "U<old>><new>", "D<key>",
// "R<table>", each followed by a blank.
class Recorder : public XiDbClientImp {
public:
    void OnInsert(XiDbTableImp&, const XiDbRowImp& row) override { log += "I" + Key(row) + " "; }
    void OnUpdate(XiDbTableImp&, const XiDbRowImp& a, const XiDbRowImp& b) override {
        log += "U" + Key(a) + ">" + Key(b) + " ";
    }
    void OnDelete(XiDbTableImp&, const XiDbRowImp& row) override { log += "D" + Key(row) + " "; }
    void OnRefresh(XiDbTableImp& table, bool) override {
        log += std::string("R") + table.GetName().c_str() + " ";
    }
    static std::string Key(const XiDbRowImp& row) {
        return row.GetColumnCount() ? row.ColumnAt(0)->GetValue().AsString().c_str() : "";
    }
    std::string log;
};

// A table with storage of its own (not a memory table): it stores nothing
// but accepts every physical change, so changes need an engine level.
class StoredTable : public dbtest::TestTable {
public:
    using TestTable::TestTable;
    bool InsertPhysical(XiDbRowImp&, bool) override { return true; }
};

class RecordChangesTest : public dbtest::DbTest {
protected:
    // A memory table of the database from definition text.
    XiDbTable Memory(const char* text, bool ignoreCase = false) {
        XiDbTable table(new XiDbMemoryTableImp(XiString(), database.Get(), ignoreCase));
        ReadInto(table, text);
        return table;
    }
    // A row of the table with the values (null for nullptr).
    static XiDbRow Row(XiDbTableImp& table, std::initializer_list<const char*> values) {
        XiDbRow row(new XiDbRowImp(table));
        int32_t i = 0;
        for (const char* v : values) {
            if (v)
                row->ColumnAt(i)->GetValue()->Assign(XiValue(v));
            else
                row->ColumnAt(i)->GetValue()->SetNull(true);
            ++i;
        }
        return row;
    }
    bool Insert(XiDbTableImp& table, std::initializer_list<const char*> values) {
        XiDbRow row = Row(table, values);
        return table.InsertRecord(*row, false);
    }
    XiHandle<Recorder> Watch(XiDbTableImp& table) {
        auto recorder = XiMake<Recorder>();
        table.AddClient(XiDbClient(recorder.Get()), XiDbRow(), XiExpr(), 0xFF);
        return recorder;
    }
    // The first-column values of the table's records in the range's order.
    static std::string Walk(XiDbTableImp& table, const XiExpr& filter, const XiDbRowGroup& group) {
        XiDbRange range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(filter, group));
        std::string out;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
            out += Recorder::Key(*group->GetFirstRow()) + " ";
        return out;
    }
    std::string Last() const {
        const auto all = Errors();
        return all.empty() ? "" : std::to_string(all.back().code) + "/" + std::to_string(all.back().id);
    }

    const char* kPeople =
        "Name(People) Field{Name(Id) DataType(LongInt)} Field{Name(Name) DataType(VarString) "
        "Length(20) AllowNull(true)} Key{Part(Id) Sequential(true)} "
        "Index{Name(ByName) Part(Name)}";
};

TEST_F(RecordChangesTest, TheProtocolOfEveryChange) {
    XiDbTable people = Memory(kPeople);
    // Outside a transaction a table of a database refuses every change.
    EXPECT_FALSE(Insert(*people, {nullptr, "Ann"}));
    EXPECT_EQ(Last(), "204/2059");
    // Write-protected (tables with storage; memory tables never are): true,
    // nothing stored or logged, no transaction needed.
    XiDbTable stored(new StoredTable("Stored", database.Get()));
    (void)stored->AddField(
        XiDbField(new XiDbFieldImp(XiString("Id"), XiMake<XiValueTypeImp>(kXiTypeLongInt))), true);
    database->SetWriteProtected(true);
    const int32_t reported = errors->GetErrorCount();
    EXPECT_TRUE(Insert(*stored, {"1"}));
    EXPECT_EQ(errors->GetErrorCount(), reported);
    EXPECT_FALSE(database->IsChanged());
    database->SetWriteProtected(false);
    // Without automatic numbering a null Sequential key is refused.
    ASSERT_TRUE(database->BeginTransaction(false));
    people->Switches().SetAutoNumbering(false);
    EXPECT_FALSE(Insert(*people, {nullptr, "Ann"}));
    EXPECT_EQ(Last(), "204/2057");
    people->Switches().SetAutoNumbering(true);
    EXPECT_TRUE(Insert(*people, {nullptr, "Ann"}));
    EXPECT_TRUE(database->EndTransaction(true));
    EXPECT_FALSE(database->IsChanged()); // memory tables never mark their database
    // A table without database needs no transaction.
    XiDbTable loose(new XiDbMemoryTableImp(XiString("Loose"), nullptr, false));
    (void)loose->AddField(XiDbField(new XiDbFieldImp(XiString("Id"), XiMake<XiValueTypeImp>(kXiTypeLongInt))),
                          true);
    (void)loose->AddKey(XiDbKey(new XiDbKeyImp(XiString("Primary"), false)));
    XiDbRow row(new XiDbRowImp(*loose));
    row->ColumnAt(0)->GetValue()->Assign(XiValue(int32_t{1}));
    EXPECT_TRUE(loose->InsertRecord(*row, false));
}

TEST_F(RecordChangesTest, ChangesAreAnnouncedWhenTheOutermostLevelEnds) {
    XiDbTable people = Memory(kPeople);
    auto client = Watch(*people);
    struct Step {
        const char* name;
        std::function<void()> run;
        const char* log; // the client's log after the step
    } steps[] = {
        {"begin, insert",
         [&] {
             (void)database->BeginTransaction(false);
             (void)Insert(*people, {nullptr, "A"});
         },
         ""},
        {"end announces one insert", [&] { (void)database->EndTransaction(true); }, "I1 "},
        {"nested: inner end silent",
         [&] {
             (void)database->BeginTransaction(false);
             (void)database->BeginTransaction(false);
             (void)Insert(*people, {nullptr, "B"});
             (void)database->EndTransaction(true);
         },
         "I1 "},
        {"outer end announces", [&] { (void)database->EndTransaction(true); }, "I1 I2 "},
        {"bulk of three: one refresh",
         [&] {
             (void)database->BeginTransaction(true);
             for (const char* n : {"C", "D", "E"})
                 (void)Insert(*people, {nullptr, n});
             (void)database->EndTransaction(true);
         },
         "I1 I2 RPeople "},
        {"end without notify is silent",
         [&] {
             (void)database->BeginTransaction(false);
             (void)Insert(*people, {nullptr, "F"});
             (void)database->EndTransaction(false);
         },
         "I1 I2 RPeople "},
        {"an abort drops the announcement",
         [&] {
             (void)database->BeginTransaction(false);
             (void)Insert(*people, {nullptr, "G"});
             EXPECT_TRUE(database->AbortTransaction());
         },
         "I1 I2 RPeople "},
        {"after an abort later changes are announced again",
         [&] {
             (void)database->BeginTransaction(false);
             (void)Insert(*people, {nullptr, "H"});
             (void)database->EndTransaction(true);
         },
         "I1 I2 RPeople I7 "},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.run();
        EXPECT_EQ(client->log, s.log);
    }
    EXPECT_EQ(people->GetRecordCount(), 7); // the aborted record was taken back
    EXPECT_FALSE(database->AbortTransaction());
    EXPECT_FALSE(database->EndTransaction(true));
}

TEST_F(RecordChangesTest, AfterABulkEngineLevelLaterLevelsAreAnnouncedRowByRow) {
    // A bulk level made an engine level (as a write needing one makes it) is
    // heard as one refresh of the table; the bulk ends with that level.
    XiDbTable people = Memory(kPeople);
    auto client = Watch(*people);
    ASSERT_TRUE(database->BeginTransaction(true));
    ASSERT_TRUE(database->InTransaction(true));
    ASSERT_TRUE(Insert(*people, {nullptr, "A"}));
    ASSERT_TRUE(database->EndTransaction(true));
    EXPECT_EQ(client->log, "RPeople ");
    for (bool engine : {false, true}) {
        SCOPED_TRACE(engine ? "engine level" : "deferred level");
        client->log.clear();
        ASSERT_TRUE(database->BeginTransaction(false));
        if (engine) {
            ASSERT_TRUE(database->InTransaction(true));
        }
        ASSERT_TRUE(Insert(*people, {nullptr, engine ? "C" : "B"}));
        EXPECT_FALSE(database->IsBulk());
        ASSERT_TRUE(database->EndTransaction(true));
        EXPECT_EQ(client->log, engine ? "I3 " : "I2 ");
    }
}

// An abort takes a memory table's changes back, whether the level logs row
// by row or table by table: inserted records go, updated ones get their old
// values (and their old place in every index), deleted ones return with
// their key; nothing is announced. A committed level keeps its changes.
TEST_F(RecordChangesTest, AnAbortTakesAMemoryTablesChangesBack) {
    struct Case {
        const char* name;
        bool tableLevel;
        bool abort;
        const char* walk; // Id:Name by key, after the level ends
        const char* byName;
        const char* log;
        bool engine = false;
        bool deleteAll = false; // every record deleted at once after the changes
    } cases[] = {
        {"row by row, aborted", false, true, "1:Ann:x 2:Bob:x 3:Cid:x ", "Ann Bob Cid ", ""},
        {"table-level, aborted", true, true, "1:Ann:x 2:Bob:x 3:Cid:x ", "Ann Bob Cid ", ""},
        {"row by row, committed", false, false, "2:Bo:y 3:Cid:x 4:Dee:x ", "Bo Cid Dee ", "I4 U2>2 D1 "},
        {"table-level, committed", true, false, "2:Bo:y 3:Cid:x 4:Dee:x ", "Bo Cid Dee ", "RPeople "},
        // A change of a table with storage first: the level runs at the engine,
        // whose rollback announces each changed table once.
        {"engine level, aborted", false, true, "1:Ann:x 2:Bob:x 3:Cid:x ", "Ann Bob Cid ", "RPeople ", true},
        {"engine level, table-level, aborted", true, true, "1:Ann:x 2:Bob:x 3:Cid:x ", "Ann Bob Cid ",
         "RPeople ", true},
        {"all deleted, aborted", false, true, "1:Ann:x 2:Bob:x 3:Cid:x ", "Ann Bob Cid ", "RPeople ", false,
         true},
        {"all deleted, table-level, aborted", true, true, "1:Ann:x 2:Bob:x 3:Cid:x ", "Ann Bob Cid ",
         "RPeople ", false, true},
    };
    XiDbTable stored(new StoredTable("Stored", database.Get()));
    (void)stored->AddField(
        XiDbField(new XiDbFieldImp(XiString("Id"), XiMake<XiValueTypeImp>(kXiTypeLongInt))), true);
    ASSERT_TRUE(database->AddTable(stored));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Town is on no index: an undo must still give it back.
        XiDbTable people = Memory("Name(People) Field{Name(Id) DataType(LongInt)} Field{Name(Name) "
                                  "DataType(VarString) Length(20)} Field{Name(Town) DataType(VarString) "
                                  "Length(20)} Key{Part(Id) Sequential(true)} Index{Name(ByName) Part(Name)}");
        ASSERT_TRUE(database->BeginTransaction(false));
        for (const char* n : {"Ann", "Bob", "Cid"})
            ASSERT_TRUE(Insert(*people, {nullptr, n, "x"}));
        ASSERT_TRUE(database->EndTransaction(true));
        auto client = Watch(*people);

        ASSERT_TRUE(database->BeginTransaction(c.tableLevel));
        if (c.engine) {
            ASSERT_TRUE(Insert(*stored, {"1"}));
        }
        EXPECT_EQ(database->ChangeLog().GetEngineLevelCount(), c.engine ? 1 : 0);
        ASSERT_TRUE(Insert(*people, {nullptr, "Dee", "x"}));
        ASSERT_TRUE(
            people->UpdateRecord(*Row(*people, {"2", "Bob", "x"}), *Row(*people, {"2", "Bo", "y"})));
        ASSERT_TRUE(people->DeleteRecord(*Row(*people, {"1", "Ann", "x"}), XiHandleBase()));
        if (c.deleteAll) {
            ASSERT_TRUE(people->DeleteAll());
            EXPECT_EQ(people->GetRecordCount(), 0);
        }
        if (c.abort)
            ASSERT_TRUE(database->AbortTransaction());
        else
            ASSERT_TRUE(database->EndTransaction(true));

        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
        XiDbRange range;
        people->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        std::string walk;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
            walk += Recorder::Key(*group->GetFirstRow()) + ":" +
                    group->GetFirstRow()->ColumnAt(1)->GetValue().AsString().c_str() + ":" +
                    group->GetFirstRow()->ColumnAt(2)->GetValue().AsString().c_str() + " ";
        EXPECT_EQ(walk, c.walk);
        std::string byName;
        XiSkipListIterator names(*static_cast<XiDbMemoryTableImp*>(people.Get())->GetIndexList(XiString("ByName")));
        for (bool on = names.First(); on; on = names.Next())
            byName += std::string(static_cast<const XiDbMemoryIndexEntry*>(names.Current())
                                      ->ValueAt(1)
                                      ->AsString()
                                      .c_str()) +
                      " ";
        EXPECT_EQ(byName, c.byName) << "the second index follows";
        EXPECT_EQ(client->log, c.log);
        // The next number follows the highest record kept.
        ASSERT_TRUE(database->BeginTransaction(false));
        XiDbRow next = Row(*people, {nullptr, "Eve", "x"});
        ASSERT_TRUE(people->InsertRecord(*next, false));
        ASSERT_TRUE(database->EndTransaction(false));
        EXPECT_EQ(Recorder::Key(*next), c.abort ? "4" : "5");
        people->RemoveClient(client.Get());
        ASSERT_TRUE(database->RemoveTable(people.Get()));
    }
}

// Records deleted all at once come back whole on an abort, every column and
// every null as it was, also where records inserted after took their keys;
// a committed level delivers each deleted record whole. One record is
// stored from a row of another table of the same field names, whose values
// have type objects of their own.
TEST_F(RecordChangesTest, RecordsDeletedAllAtOnceComeBackWhole) {
    class Deletes : public XiDbClientImp {
    public:
        void OnDelete(XiDbTableImp&, const XiDbRowImp& row) override { log += Whole(row); }
        static std::string Whole(const XiDbRowImp& row) {
            std::string out;
            for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
                const XiValue& value = row.ColumnAt(i)->GetValue();
                out += std::string(value->IsNull() ? "-" : value.AsString().c_str()) +
                       (i + 1 < row.GetColumnCount() ? ":" : " ");
            }
            return out;
        }
        std::string log;
    };
    const struct {
        const char* name;
        bool tableLevel;
        bool abort;
        const char* walk;    // the records by key after the level ends
        const char* deleted; // the deleted records delivered, whole
    } cases[] = {
        {"row by row, aborted", false, true, "1:Ann:Oslo 2:Bob:- 3:Cid:Rome ", ""},
        {"table-level, aborted", true, true, "1:Ann:Oslo 2:Bob:- 3:Cid:Rome ", ""},
        {"row by row, committed", false, false, "1:Zed:- ", "1:Ann:Oslo 2:Bob:- 3:Cid:Rome "},
    };
    const char* fields = " Field{Name(Id) DataType(LongInt)} Field{Name(Name) DataType(VarString) Length(20)} "
                         "Field{Name(Town) DataType(VarString) Length(20) AllowNull(true)} Key{Part(Id)}";
    XiDbTable other = Memory((std::string("Name(Other)") + fields).c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbTable people = Memory((std::string("Name(People)") + fields).c_str());
        ASSERT_TRUE(database->BeginTransaction(false));
        ASSERT_TRUE(Insert(*people, {"1", "Ann", "Oslo"}));
        ASSERT_TRUE(Insert(*people, {"2", "Bob", nullptr}));
        ASSERT_TRUE(people->InsertRecord(*Row(*other, {"3", "Cid", "Rome"}), false));
        ASSERT_TRUE(database->EndTransaction(true));
        auto client = XiMake<Deletes>();
        people->AddClient(XiDbClient(client.Get()), XiDbRow(), XiExpr(), 0xFF);

        ASSERT_TRUE(database->BeginTransaction(c.tableLevel));
        ASSERT_TRUE(people->DeleteAll());
        ASSERT_TRUE(Insert(*people, {"1", "Zed", nullptr}));
        if (c.abort)
            ASSERT_TRUE(database->AbortTransaction());
        else
            ASSERT_TRUE(database->EndTransaction(true));

        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
        XiDbRange range;
        people->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        std::string walk;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
            walk += Deletes::Whole(*group->GetFirstRow());
        EXPECT_EQ(walk, c.walk);
        EXPECT_EQ(client->log, c.deleted);
        people->RemoveClient(client.Get());
        ASSERT_TRUE(database->RemoveTable(people.Get()));
    }
}

// Records of every width around the sizes where a record's storage moves to
// a larger block, and past the largest pooled one (60 values and more), live
// through inserts, updates, deletes, an emptying taken back and one kept;
// as do records given in a shape of their own (a row with one field more,
// kept as a row): every walk reads back exactly the records a model holds.
TEST_F(RecordChangesTest, MemoryRecordsOfEveryWidthKeepTheirValues) {
    // Field i of record k in its version v: the key, then numbers and texts in turn.
    const auto cell = [](int32_t k, int32_t v, int32_t i) {
        if (i == 0)
            return std::to_string(k);
        return i % 2 ? "t" + std::to_string(k) + "." + std::to_string(v) + "." + std::to_string(i)
                     : std::to_string(k * 1000 + v * 100 + i);
    };
    for (const int32_t width : {1, 2, 3, 4, 11, 12, 59, 60, 61, 70}) {
        SCOPED_TRACE(testing::Message() << width << " fields");
        std::string fields;
        for (int32_t i = 0; i < width; ++i)
            fields += " Field{Name(F" + std::to_string(i) + ") DataType(" +
                      (i % 2 ? "VarString) Length(30" : "LongInt") + ")}";
        const std::string name = std::to_string(width);
        // A second list, which holds the same value objects as the first.
        const std::string byLast =
            width > 1 ? " Index{Name(ByLast) Part(F" + std::to_string(width - 1) + ") Part(F0)}" : "";
        XiDbTable table = Memory(("Name(W" + name + ")" + fields + " Key{Part(F0)}" + byLast).c_str());
        XiDbTable wider = Memory(
            ("Name(X" + name + ")" + fields + " Field{Name(Extra) DataType(LongInt)} Key{Part(F0)}").c_str());
        const auto row = [&](XiDbTableImp& of, int32_t k, int32_t v) {
            XiDbRow made(new XiDbRowImp(of));
            for (int32_t i = 0; i < width; ++i)
                made->ColumnAt(i)->GetValue()->Assign(XiValue(cell(k, v, i).c_str()));
            return made;
        };
        std::map<int32_t, int32_t> model; // key -> version
        const auto expected = [&] {
            std::string out;
            for (const auto& [k, v] : model)
                for (int32_t i = 0; i < width; ++i)
                    out += cell(k, v, i) + (i + 1 < width ? ":" : " ");
            return out;
        };
        const auto walk = [&] {
            XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
            XiDbRange range;
            table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
            std::string out;
            for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
                const XiDbRowImp& got = *group->GetFirstRow();
                for (int32_t i = 0; i < width; ++i)
                    out += std::string(got.ColumnAt(i)->GetValue().AsString().c_str()) +
                           (i + 1 < width ? ":" : " ");
            }
            return out;
        };

        // The records of the second list, in the order of the model's keys.
        const auto secondList = [&] {
            if (width == 1)
                return expected();
            std::map<int32_t, std::string> records;
            XiSkipListIterator walk(
                *static_cast<XiDbMemoryTableImp&>(*table).GetIndexList(XiString("ByLast")));
            for (bool on = walk.First(); on; on = walk.Next()) {
                const auto* entry = static_cast<const XiDbMemoryIndexEntry*>(walk.Current());
                std::string record;
                for (int32_t i = 0; i < width; ++i)
                    record +=
                        std::string(entry->ValueAt(i)->AsString().c_str()) + (i + 1 < width ? ":" : " ");
                records[entry->ValueAt(0)->AsLongInt()] = record;
            }
            std::string out;
            for (const auto& [k, record] : records)
                out += record;
            return out;
        };

        ASSERT_TRUE(database->BeginTransaction(false));
        for (int32_t k = 1; k <= 300; ++k) {
            ASSERT_TRUE(table->InsertRecord(*row(k % 3 ? *table : *wider, k, 0), false)) << k;
            model[k] = 0;
        }
        for (int32_t k = 5; k <= 300; k += 5) {
            ASSERT_TRUE(table->UpdateRecord(*row(*table, k, 0), *row(k % 2 ? *table : *wider, k, 1))) << k;
            model[k] = 1;
        }
        for (int32_t k = 7; k <= 300; k += 7) {
            ASSERT_TRUE(table->DeleteRecord(*row(*table, k, model[k]), XiHandleBase())) << k;
            model.erase(k);
        }
        ASSERT_TRUE(database->EndTransaction(true));
        EXPECT_EQ(walk(), expected());

        ASSERT_TRUE(database->BeginTransaction(false));
        ASSERT_TRUE(table->DeleteAll());
        EXPECT_EQ(walk(), "");
        ASSERT_TRUE(database->AbortTransaction());
        EXPECT_EQ(walk(), expected()) << "the emptying taken back";
        EXPECT_EQ(secondList(), expected());

        ASSERT_TRUE(database->BeginTransaction(false));
        ASSERT_TRUE(table->DeleteAll());
        model.clear();
        for (int32_t k : {9, 3, 301}) {
            ASSERT_TRUE(table->InsertRecord(*row(*table, k, 2), false));
            model[k] = 2;
        }
        ASSERT_TRUE(database->EndTransaction(true));
        EXPECT_EQ(walk(), expected());
        ASSERT_TRUE(database->RemoveTable(table.Get()));
        ASSERT_TRUE(database->RemoveTable(wider.Get()));
    }
}

TEST_F(RecordChangesTest, AnEngineAbortAnnouncesEachChangedTableOnceLatestFirst) {
    XiDbTable first(new StoredTable("First", database.Get()));
    XiDbTable second(new StoredTable("Second", database.Get()));
    for (const XiDbTable& t : {first, second}) {
        (void)t->AddField(XiDbField(new XiDbFieldImp(XiString("Id"), XiMake<XiValueTypeImp>(kXiTypeLongInt))),
                          true);
        ASSERT_TRUE(database->AddTable(t));
    }
    auto client = XiMake<Recorder>();
    first->AddClient(XiDbClient(client.Get()), XiDbRow(), XiExpr(), 0xFF);
    second->AddClient(XiDbClient(client.Get()), XiDbRow(), XiExpr(), 0xFF);
    ASSERT_TRUE(database->BeginTransaction(false));
    EXPECT_EQ(database->ChangeLog().GetEngineLevelCount(), 0);
    for (XiDbTableImp* t : {first.Get(), second.Get(), first.Get()})
        EXPECT_TRUE(Insert(*t, {"1"}));
    EXPECT_EQ(database->ChangeLog().GetEngineLevelCount(), 1); // promoted by the first change
    EXPECT_TRUE(database->IsChanged());
    EXPECT_TRUE(database->AbortTransaction());
    EXPECT_EQ(client->log, "RFirst RSecond ");
}

// Writes "<name>:<kind><values>" for every change it hears of, each row's
// column values joined by "/" ("-" for null), before and after by ">".
class RowRecorder : public XiDbClientImp {
public:
    RowRecorder(std::string name, std::string* log) : name_(std::move(name)), log_(log) {}
    void OnInsert(XiDbTableImp&, const XiDbRowImp& row) override { Log("I" + Values(row)); }
    void OnUpdate(XiDbTableImp&, const XiDbRowImp& a, const XiDbRowImp& b) override {
        Log("U" + Values(a) + ">" + Values(b));
    }
    void OnDelete(XiDbTableImp&, const XiDbRowImp& row) override { Log("D" + Values(row)); }
    void OnRefresh(XiDbTableImp&, bool) override { Log("R"); }

private:
    static std::string Values(const XiDbRowImp& row) {
        std::string out;
        for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
            const XiValue& value = row.ColumnAt(i)->GetValue();
            out += (i ? "/" : "") + std::string(value->IsNull() ? "-" : value.AsString().c_str());
        }
        return out;
    }
    void Log(const std::string& text) { *log_ += name_ + ":" + text + " "; }
    std::string name_;
    std::string* log_;
};

// A table with storage that accepts every physical change.
class AcceptingTable : public StoredTable {
public:
    using StoredTable::StoredTable;
    bool UpdatePhysical(const XiDbRowImp&, XiDbRowImp&) override { return true; }
    bool DeletePhysical(const XiDbRowImp&) override { return true; }
};

// What the clients of a table hear when a transaction ends is fixed by the
// changes logged and the registrations present at that end: a client that
// registers in the middle of the transaction hears the changes made before
// it came as well, each with the rows as they were when it was made (the
// caller's row is reused and changed after every insert); a client that
// goes before the end hears nothing; an end without notify tells no one.
// The same for a table with storage of its own (the entry keeps copies of
// the rows) and for a memory table (the entry shares its stored values),
// with rows of three and of ten columns.
TEST_F(RecordChangesTest, ClientsPresentAtTheEndHearEveryChangeAsItWasMade) {
    for (const bool memory : {false, true}) {
        for (const int32_t width : {3, 10}) {
            SCOPED_TRACE(testing::Message() << (memory ? "memory" : "stored") << ", " << width << " columns");
            std::string definition = "Name(Notes) Field{Name(Id) DataType(LongInt)}";
            for (int32_t i = 1; i < width; ++i)
                definition +=
                    " Field{Name(F" + std::to_string(i) + ") DataType(VarString) Length(30) AllowNull(true)}";
            definition += " Key{Part(Id)}";
            XiDbTable table =
                memory ? Memory(definition.c_str()) : XiDbTable(new AcceptingTable("", database.Get()));
            if (!memory)
                ReadInto(table, definition.c_str());
            ASSERT_TRUE(Errors().empty());
            // "1/a1/b1/-/…": the key, then texts, the last column null.
            const auto fill = [&](XiDbRowImp& row, int32_t id, const char* text) {
                row.ColumnAt(0)->GetValue()->Assign(XiValue(id));
                for (int32_t i = 1; i < width; ++i) {
                    if (i == width - 1)
                        row.ColumnAt(i)->GetValue()->SetNull(true);
                    else
                        row.ColumnAt(i)->GetValue()->Assign(XiValue((text + std::to_string(i)).c_str()));
                }
            };
            const auto shown = [&](int32_t id, const char* text) {
                std::string out = std::to_string(id);
                for (int32_t i = 1; i < width; ++i)
                    out += i == width - 1 ? std::string("/-") : "/" + std::string(text) + std::to_string(i);
                return out;
            };
            std::string log;
            auto early = XiMake<RowRecorder>("early", &log);
            auto late = XiMake<RowRecorder>("late", &log);
            auto gone = XiMake<RowRecorder>("gone", &log);
            table->AddClient(XiDbClient(early.Get()), XiDbRow(), XiExpr(), 0xFF);
            table->AddClient(XiDbClient(gone.Get()), XiDbRow(), XiExpr(), 0xFF);

            ASSERT_TRUE(database->BeginTransaction(false));
            XiDbRow row(new XiDbRowImp(*table));
            fill(*row, 1, "a");
            ASSERT_TRUE(table->InsertRecord(*row, false));
            fill(*row, 2, "b");
            ASSERT_TRUE(table->InsertRecord(*row, false));
            fill(*row, 99, "z"); // the caller's row changes after the last insert
            table->AddClient(XiDbClient(late.Get()), XiDbRow(), XiExpr(), 0xFF);
            table->RemoveClient(gone.Get());
            XiDbRow before(new XiDbRowImp(*table));
            XiDbRow after(new XiDbRowImp(*table));
            fill(*before, 1, "a");
            fill(*after, 1, "c");
            ASSERT_TRUE(table->UpdateRecord(*before, *after));
            fill(*after, 98, "y");
            XiDbRow doomed(new XiDbRowImp(*table));
            fill(*doomed, 2, "b");
            ASSERT_TRUE(table->DeleteRecord(*doomed, XiHandleBase()));
            fill(*doomed, 97, "x");
            EXPECT_EQ(log, "") << "nothing is told before the end";
            ASSERT_TRUE(database->EndTransaction(true));
            std::string expected;
            for (const std::string& change : {"I" + shown(1, "a"), "I" + shown(2, "b"),
                                              "U" + shown(1, "a") + ">" + shown(1, "c"), "D" + shown(2, "b")})
                expected += "late:" + change + " early:" + change + " ";
            EXPECT_EQ(log, expected);

            log.clear();
            ASSERT_TRUE(database->BeginTransaction(false));
            fill(*row, 3, "d");
            ASSERT_TRUE(table->InsertRecord(*row, false));
            ASSERT_TRUE(database->EndTransaction(false));
            EXPECT_EQ(log, "") << "an end without notify";
            table->RemoveClient(early.Get());
            table->RemoveClient(late.Get());
            ASSERT_TRUE(database->RemoveTable(table.Get()));
        }
    }
}

// Writes "<kind><key>:<length><first letter of Name>" for every change it
// hears of ("U<before>><after>", "R" for the table as a whole), and runs
// the action, if any, when it hears its first insert.
class ShapeRecorder : public XiDbClientImp {
public:
    void OnInsert(XiDbTableImp&, const XiDbRowImp& row) override {
        log += "I" + Shape(row) + " ";
        if (onFirstInsert) {
            auto action = std::move(onFirstInsert);
            onFirstInsert = nullptr;
            action();
        }
    }
    void OnUpdate(XiDbTableImp&, const XiDbRowImp& a, const XiDbRowImp& b) override {
        log += "U" + Shape(a) + ">" + Shape(b) + " ";
    }
    void OnDelete(XiDbTableImp&, const XiDbRowImp& row) override { log += "D" + Shape(row) + " "; }
    void OnRefresh(XiDbTableImp&, bool) override { log += "R "; }
    static std::string Shape(const XiDbRowImp& row) {
        const XiValue& name = row.ColumnAt(1)->GetValue();
        const std::string text = name->IsNull() ? std::string() : name.AsString().c_str();
        return Recorder::Key(row) + ":" + std::to_string(text.size()) + text.substr(0, 1);
    }
    std::string log;
    std::function<void()> onFirstInsert;
};

// A long transaction's log: thousands of changes, rows whose copies are far
// larger than the rest (a text of 70,000 characters), levels nested, the
// memory of one transaction used again by the next, and clients that run
// transactions of their own while they are told. Whatever the log held
// must come out as it went in: what the clients hear at the end, what an
// abort puts back, and what a later transaction logs.
TEST_F(RecordChangesTest, ALongTransactionsLogGivesBackEveryChangeAsItWasMade) {
    enum End { kCommit, kSilent, kAbort };
    struct Case {
        const char* name;
        End end;
        bool bulk = false;
        bool nested = false;
        bool engine = false;      // a table with storage changes first: an engine level
        bool clientOwn = false;   // a client runs its own transactions while it is told
    } cases[] = {
        {"committed", kCommit},
        {"committed, nested", kCommit, false, true},
        {"committed without notice", kSilent},
        {"aborted", kAbort},
        {"aborted, nested", kAbort, false, true},
        {"bulk, committed", kCommit, true},
        {"bulk, aborted", kAbort, true},
        {"engine level, aborted", kAbort, false, false, true},
        {"engine level, committed", kCommit, false, false, true},
        {"a client's own transactions during the delivery", kCommit, false, false, false, true},
    };
    constexpr int32_t kInserts = 3000;
    const std::string longA(70000, 'a'), longB(70000, 'b');
    XiDbTable stored(new StoredTable("Stored", database.Get()));
    (void)stored->AddField(
        XiDbField(new XiDbFieldImp(XiString("Id"), XiMake<XiValueTypeImp>(kXiTypeLongInt))), true);
    ASSERT_TRUE(database->AddTable(stored));
    const char* definition = "Field{Name(Id) DataType(LongInt)} Field{Name(Name) DataType(VarString) "
                             "Length(80000) AllowNull(true)} Key{Part(Id) Sequential(true)}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbTable people = Memory((std::string("Name(People) ") + definition).c_str());
        XiDbTable other = Memory((std::string("Name(Other) ") + definition).c_str());
        ASSERT_TRUE(database->BeginTransaction(false));
        for (const char* n : {"Ann", longB.c_str(), "Cid"})
            ASSERT_TRUE(Insert(*people, {nullptr, n}));
        ASSERT_TRUE(database->EndTransaction(true));
        auto client = XiMake<ShapeRecorder>();
        people->AddClient(XiDbClient(client.Get()), XiDbRow(), XiExpr(), 0xFF);
        auto otherClient = XiMake<ShapeRecorder>();
        other->AddClient(XiDbClient(otherClient.Get()), XiDbRow(), XiExpr(), 0xFF);
        if (c.clientOwn) {
            // Told of the first change, the client aborts a transaction of its
            // own and then commits one as long: the changes still to be told
            // must not have lost their rows meanwhile.
            client->onFirstInsert = [&] {
                for (const bool abort : {true, false}) {
                    ASSERT_TRUE(database->BeginTransaction(false));
                    for (int32_t i = 0; i < 2000; ++i)
                        ASSERT_TRUE(Insert(*other, {nullptr, abort ? "zz" : "yy"}));
                    ASSERT_TRUE(abort ? database->AbortTransaction() : database->EndTransaction(true));
                }
            };
        }

        ASSERT_TRUE(database->BeginTransaction(c.bulk));
        if (c.engine) {
            ASSERT_TRUE(Insert(*stored, {"1"}));
        }
        if (c.nested) {
            ASSERT_TRUE(database->BeginTransaction(false));
        }
        XiDbRow row(new XiDbRowImp(*people));
        for (int32_t i = 0; i < kInserts; ++i) {
            row->ColumnAt(0)->GetValue()->SetNull(true);
            row->ColumnAt(1)->GetValue()->Assign(XiValue(i % 2 ? "odd" : "even"));
            ASSERT_TRUE(people->InsertRecord(*row, false));
        }
        ASSERT_TRUE(people->UpdateRecord(*Row(*people, {"2", longB.c_str()}), *Row(*people, {"2", "short"})));
        ASSERT_TRUE(people->UpdateRecord(*Row(*people, {"1", "Ann"}), *Row(*people, {"1", longA.c_str()})));
        ASSERT_TRUE(people->DeleteRecord(*Row(*people, {"3", "Cid"}), XiHandleBase()));
        if (c.nested) {
            ASSERT_TRUE(database->EndTransaction(true));
            EXPECT_EQ(client->log, "") << "an inner end tells no one";
        }
        if (c.end == kAbort)
            ASSERT_TRUE(database->AbortTransaction());
        else
            ASSERT_TRUE(database->EndTransaction(c.end == kCommit));

        std::string heard;
        if (c.end == kCommit && c.bulk) {
            heard = "R ";
        } else if (c.end == kAbort && c.engine) {
            heard = "R "; // an engine rollback announces the table as a whole
        } else if (c.end == kCommit) {
            for (int32_t i = 0; i < kInserts; ++i)
                heard += "I" + std::to_string(i + 4) + (i % 2 ? ":3o " : ":4e ");
            heard += "U2:70000b>2:5s U1:3A>1:70000a D3:3C ";
        }
        EXPECT_EQ(client->log, heard);
        const bool kept = c.end != kAbort;
        EXPECT_EQ(people->GetRecordCount(), kept ? kInserts + 2 : 3);
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
        XiDbRange range;
        people->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        std::string firstRecords;
        int32_t walked = 0;
        for (bool more = range->MoveFirst(*group); more && walked < 3; more = range->MoveNext(*group), ++walked)
            firstRecords += ShapeRecorder::Shape(*group->GetFirstRow()) + " ";
        EXPECT_EQ(firstRecords, kept ? "1:70000a 2:5s 4:4e " : "1:3A 2:70000b 3:3C ");
        if (c.clientOwn) {
            std::string otherHeard;
            for (int32_t i = 0; i < 2000; ++i)
                otherHeard += "I" + std::to_string(i + 1) + ":2y ";
            EXPECT_EQ(otherClient->log, otherHeard) << "the aborted one is taken back and not told";
            EXPECT_EQ(other->GetRecordCount(), 2000);
        }

        // The next transaction logs into memory the last one used.
        client->log.clear();
        ASSERT_TRUE(database->BeginTransaction(false));
        ASSERT_TRUE(Insert(*people, {nullptr, "Next"}));
        ASSERT_TRUE(people->UpdateRecord(*Row(*people, {"1", kept ? longA.c_str() : "Ann"}),
                                         *Row(*people, {"1", "First"})));
        ASSERT_TRUE(database->EndTransaction(true));
        const std::string next = std::to_string(kept ? kInserts + 4 : 4);
        EXPECT_EQ(client->log, "I" + next + ":4N U1:" + (kept ? "70000a" : "3A") + ">1:5F ");

        people->RemoveClient(client.Get());
        other->RemoveClient(otherClient.Get());
        ASSERT_TRUE(database->RemoveTable(people.Get()));
        ASSERT_TRUE(database->RemoveTable(other.Get()));
    }
}

// The log memory of a database that is gone serves the databases opened
// after it, while another database's log is still open: every log must
// still give back its own changes, none another's.
TEST_F(RecordChangesTest, ALogInTheMemoryOfADatabaseThatIsGoneKeepsItsOwnChanges) {
    const XiDbDatabase shop = database;
    struct Source {
        XiDbDatabase database;
        XiDbTable table;
        XiHandle<ShapeRecorder> client;
    };
    const auto open = [&](const char* name) {
        Source source;
        source.database = XiMake<XiDbDatabaseImp>(XiString(name));
        source.database->SetErrorReceiver(errors);
        database = source.database;
        source.table = Memory("Name(T) Field{Name(Id) DataType(LongInt)} Field{Name(Name) DataType(VarString) "
                              "Length(40) AllowNull(true)} Key{Part(Id) Sequential(true)}");
        database = shop;
        source.client = XiMake<ShapeRecorder>();
        source.table->AddClient(XiDbClient(source.client.Get()), XiDbRow(), XiExpr(), 0xFF);
        EXPECT_TRUE(source.database->BeginTransaction(false));
        return source;
    };
    // Enough rows for several chunks of log memory; each its own text.
    const auto insert = [](Source& source, int32_t from, int32_t count, char letter, std::string& heard) {
        XiDbRow row(new XiDbRowImp(*source.table));
        for (int32_t i = from; i < from + count; ++i) {
            const std::string text = std::string(1, letter) + std::string(static_cast<size_t>(i % 37), 'x');
            row->ColumnAt(0)->GetValue()->SetNull(true);
            row->ColumnAt(1)->GetValue()->Assign(XiValue(text.c_str()));
            ASSERT_TRUE(source.table->InsertRecord(*row, false));
            heard += "I" + std::to_string(i) + ":" + std::to_string(text.size()) + letter + " ";
        }
    };
    const auto close = [](Source& source) {
        source.table->RemoveClient(source.client.Get());
        ASSERT_TRUE(source.database->RemoveTable(source.table.Get()));
        source = Source();
    };

    std::string heardA, heardB, heardC;
    Source a = open("A");
    Source b = open("B");
    insert(a, 1, 6000, 'a', heardA);
    insert(b, 1, 3000, 'b', heardB);
    ASSERT_TRUE(a.database->EndTransaction(true));
    EXPECT_EQ(a.client->log, heardA);
    close(a); // its memory is free for the next database, not for B's open log
    Source c = open("C");
    insert(c, 1, 6000, 'c', heardC);
    insert(b, 3001, 6000, 'b', heardB);
    ASSERT_TRUE(c.database->EndTransaction(true));
    ASSERT_TRUE(b.database->EndTransaction(true));
    EXPECT_EQ(c.client->log, heardC);
    EXPECT_EQ(b.client->log, heardB);
    close(b);
    close(c);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RecordChangesTest, ReferentialRules) {
    XiDbTable parents = Memory("Name(Parent) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}");
    XiDbTable children = Memory(
        "Name(Child) Field{Name(No) DataType(LongInt)} Field{Name(Ref) DataType(LongInt) "
        "AllowNull(true)} Key{Part(No)} Index{Name(ByRef) Part(Ref) Part(No)} "
        "ForeignKey{Name(Up) AllowNull(true) Part(Ref) Table(Parent) OnDelete(Cascade) OnUpdate(Restrict)}");
    auto watch = Watch(*children);
    ASSERT_TRUE(database->BeginTransaction(false));
    EXPECT_TRUE(Insert(*parents, {"1"}));
    EXPECT_TRUE(Insert(*parents, {"2"}));
    EXPECT_TRUE(Insert(*children, {"10", "1"}));
    EXPECT_TRUE(Insert(*children, {"11", "1"}));
    EXPECT_TRUE(Insert(*children, {"12", "2"}));
    EXPECT_TRUE(Insert(*children, {"13", nullptr})); // allowed null: no lookup
    EXPECT_FALSE(Insert(*children, {"14", "9"}));    // no such parent
    // An update that keeps the key leaves the children alone, whatever the rule.
    XiDbRow same = Row(*parents, {"2"});
    EXPECT_TRUE(parents->UpdateRecord(*same, *Row(*parents, {"2"})));
    // A cascade delete goes through the children's own deletes.
    EXPECT_TRUE(parents->DeleteRecord(*Row(*parents, {"1"}), XiHandleBase()));
    EXPECT_EQ(children->GetRecordCount(), 2);
    ASSERT_TRUE(database->EndTransaction(true));
    EXPECT_EQ(watch->log, "I10 I11 I12 I13 D10 D11 ");
    // Restrict: refused with 204 and the transaction rolled back.
    ASSERT_TRUE(database->BeginTransaction(false));
    XiDbRow moved = Row(*parents, {"3"});
    EXPECT_FALSE(parents->UpdateRecord(*Row(*parents, {"2"}), *moved));
    EXPECT_EQ(Errors().back().code, 204);
    EXPECT_FALSE(database->InTransaction(false));
}

TEST_F(RecordChangesTest, AnUnresolvedForeignKeySkipsOnlyItsOwnCheck) {
    Memory("Name(Parent) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}");
    XiDbTable child =
        Memory("Name(Child) Field{Name(No) DataType(LongInt)} Field{Name(Far) DataType(LongInt)} "
               "Field{Name(Ref) DataType(LongInt)} Key{Part(No)} "
               "ForeignKey{Name(Away) Part(Far) Table(Nowhere)} "
               "ForeignKey{Name(Up) Part(Ref) Table(Parent)}");
    ASSERT_TRUE(database->BeginTransaction(false));
    EXPECT_FALSE(Insert(*child, {"1", "5", "7"})); // the later, resolved key is still checked
    EXPECT_EQ(child->GetRecordCount(), 0);
}

TEST_F(RecordChangesTest, MemoryTableKeysNumbersAndMisses) {
    XiDbTable people = Memory(kPeople, true);
    ASSERT_TRUE(database->BeginTransaction(false));
    EXPECT_TRUE(Insert(*people, {nullptr, "Ann"}));
    EXPECT_FALSE(Insert(*people, {nullptr, "ANN"})); // equal on ByName without case
    EXPECT_EQ(Last(), "208/2045");
    EXPECT_TRUE(Insert(*people, {nullptr, "Bob"}));
    EXPECT_TRUE(Insert(*people, {nullptr, "Cid"}));
    EXPECT_TRUE(people->DeleteRecord(*Row(*people, {"1", "Ann"}), XiHandleBase()));
    XiDbRow next = Row(*people, {nullptr, "Dan"});
    EXPECT_TRUE(people->InsertRecord(*next, false));
    EXPECT_EQ(Recorder::Key(*next), "4"); // max + 1, written into the caller's row
    XiDbRow kept = Row(*people, {"40", "Eve"});
    EXPECT_TRUE(people->InsertRecord(*kept, true));
    EXPECT_EQ(Recorder::Key(*kept), "40");
    EXPECT_FALSE(people->DeleteRecord(*Row(*people, {"1", "Ann"}), XiHandleBase()));
    EXPECT_EQ(Last(), "209/2050");
    // An update into a taken key changes nothing, even on untroubled indexes.
    XiDbRow clash = Row(*people, {"2", "Cid"});
    EXPECT_FALSE(people->UpdateRecord(*Row(*people, {"2", "Bob"}), *clash));
    XiDbRow found(new XiDbRowImp(*people));
    XiDbIndex primary;
    people->GetIndex(primary, 0);
    EXPECT_TRUE(people->FindRecord(primary, *Row(*people, {"2", nullptr}), *found, XiHandleBase()));
    EXPECT_EQ(std::string(found->ColumnAt(1)->GetValue().AsString().c_str()), "Bob");
    // DeleteAll tells the clients at once, inside a transaction too.
    auto client = Watch(*people);
    EXPECT_TRUE(people->DeleteAll());
    EXPECT_EQ(client->log, "RPeople ");
    EXPECT_EQ(people->GetRecordCount(), 0);
}

// A record stored in several lists reads the same, every column, through
// each of them after each kind of change: an update that keeps both keys,
// one that moves the record in one list only, one that moves it in both, a
// delete, and an insert after them.
TEST_F(RecordChangesTest, EveryListOfAMemoryTableHoldsTheWholeRecord) {
    XiDbTable table =
        Memory("Name(T) Field{Name(Id) DataType(LongInt)} Field{Name(Name) DataType(VarString) Length(20)} "
               "Field{Name(Town) DataType(VarString) Length(20) AllowNull(true)} Key{Part(Id)} "
               "Index{Name(ByName) Part(Name)} Index{Name(ByTown) Part(Town) Part(Id)}");
    auto& memory = static_cast<XiDbMemoryTableImp&>(*table);
    ASSERT_TRUE(database->BeginTransaction(false));
    for (const auto& [id, name, town] :
         {std::tuple{"1", "Ann", "Oslo"}, {"2", "Bob", "Rome"}, {"3", "Cid", "Oslo"}})
        ASSERT_TRUE(Insert(*table, {id, name, town}));
    auto records = [&](const char* index) {
        std::string out;
        XiSkipListIterator walk(*memory.GetIndexList(XiString(index)));
        for (bool on = walk.First(); on; on = walk.Next()) {
            const auto* entry = static_cast<const XiDbMemoryIndexEntry*>(walk.Current());
            for (int32_t i = 0; i < 3; ++i)
                out += std::string((*entry->ValueAt(i))->IsNull() ? "-"
                                                                  : entry->ValueAt(i)->AsString().c_str()) +
                       (i < 2 ? ":" : " ");
        }
        return out;
    };
    const struct {
        const char* name;
        std::initializer_list<const char*> before, after; // after empty: a delete; before empty: an insert
        const char* byKey;                                // every list holds these records
    } changes[] = {
        {"keys kept", {"1", "Ann", "Oslo"}, {"1", "Ann", "Oslo"}, "1:Ann:Oslo 2:Bob:Rome 3:Cid:Oslo "},
        {"moved in one list",
         {"2", "Bob", "Rome"},
         {"2", "Bob", "Bern"},
         "1:Ann:Oslo 2:Bob:Bern 3:Cid:Oslo "},
        {"moved in two", {"3", "Cid", "Oslo"}, {"3", "Al", nullptr}, "1:Ann:Oslo 2:Bob:Bern 3:Al:- "},
        {"deleted", {"1", "Ann", "Oslo"}, {}, "2:Bob:Bern 3:Al:- "},
        {"inserted", {}, {"4", "Dee", "Rome"}, "2:Bob:Bern 3:Al:- 4:Dee:Rome "},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        if (c.after.size() == 0)
            ASSERT_TRUE(table->DeleteRecord(*Row(*table, c.before), XiHandleBase()));
        else if (c.before.size() == 0)
            ASSERT_TRUE(Insert(*table, c.after));
        else
            ASSERT_TRUE(table->UpdateRecord(*Row(*table, c.before), *Row(*table, c.after)));
        const std::string byKey = records("Primary");
        EXPECT_EQ(byKey, c.byKey);
        // The other lists hold the same records in their own orders.
        for (const char* index : {"ByName", "ByTown"}) {
            std::string sorted = records(index), expected = byKey;
            auto words = [](const std::string& text) {
                std::vector<std::string> out;
                for (size_t at = 0; at < text.size();) {
                    const size_t end = text.find(' ', at);
                    out.push_back(text.substr(at, end - at));
                    at = end + 1;
                }
                std::sort(out.begin(), out.end());
                return out;
            };
            EXPECT_EQ(words(sorted), words(expected)) << index;
        }
    }
    ASSERT_TRUE(database->EndTransaction(true));
    EXPECT_EQ(records("ByName"), "3:Al:- 2:Bob:Bern 4:Dee:Rome ");
    EXPECT_EQ(records("ByTown"), "3:Al:- 2:Bob:Bern 4:Dee:Rome ");
}

// A memory table that takes records as values, as a system table's fill
// gives them: records may then share value objects.
class ValuesTable : public XiDbMemoryTableImp {
public:
    using XiDbMemoryTableImp::InsertValues;
    using XiDbMemoryTableImp::XiDbMemoryTableImp;
};

// A value two records share stays with the one not updated; a taken key is
// refused; a record stored before a field was added reads that field as null
// through a range and a lookup alike.
TEST_F(RecordChangesTest, MemoryRecordsKeepTheirOwnValues) {
    XiHandle<ValuesTable> table(new ValuesTable(XiString(), database.Get(), false));
    ReadInto(XiDbTable(table.Get()), "Name(V) Field{Name(Id) DataType(LongInt)} "
                                     "Field{Name(Name) DataType(VarString) Length(20)} Key{Part(Id)}");
    const XiValue shared(XiMake<XiValueImp>(table->FieldAt(1)->ValueType()));
    ASSERT_TRUE(shared->SetFromData(kXiTypeVarString, "same"));
    const struct {
        int32_t id;
        bool stored;
    } inserts[] = {{1, true}, {2, true}, {2, false}};
    for (const auto& insert : inserts) {
        auto* values = new XiValue[2];
        values[0] = XiMake<XiValueImp>(table->FieldAt(0)->ValueType());
        ASSERT_TRUE(values[0]->StoreLongInt(insert.id));
        values[1] = shared;
        EXPECT_EQ(table->InsertValues(values), insert.stored) << insert.id;
    }
    EXPECT_EQ(Last(), "208/2045");
    EXPECT_EQ(table->GetRecordCount(), 2);
    ASSERT_TRUE(database->BeginTransaction(false));
    EXPECT_TRUE(table->UpdateRecord(*Row(*table, {"1", "same"}), *Row(*table, {"1", "changed"})));
    ASSERT_TRUE(database->EndTransaction(false));

    ASSERT_TRUE(table->AddField(XiMake<XiDbFieldImp>(XiString("Later"), XiValueType(XiMake<XiDbDomainImp>(
                                                                            XiString(), kXiTypeLongInt, 0))),
                                true));
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
    XiDbRange range;
    table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    std::string walk;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiDbRowImp& row = *group->GetFirstRow();
        ASSERT_EQ(row.GetColumnCount(), 3);
        walk += Recorder::Key(row) + ":" + row.ColumnAt(1)->GetValue().AsString().c_str() +
                (row.ColumnAt(2)->GetValue()->IsNull() ? ":null " : ":set ");
    }
    EXPECT_EQ(walk, "1:changed:null 2:same:null ");
    XiDbRow found = Row(*table, {"2", "x", "5"});
    XiDbIndex primary;
    table->GetIndex(primary, 0);
    ASSERT_TRUE(table->FindRecord(primary, *Row(*table, {"2"}), *found, XiHandleBase()));
    EXPECT_EQ(std::string(found->ColumnAt(1)->GetValue().AsString().c_str()), "same");
    EXPECT_TRUE(found->ColumnAt(2)->GetValue()->IsNull());
}

// A record takes a lent value itself only where it is exactly what the
// record would store (a plain text of the same bytes, for the row it was
// lent to, in this one insert); elsewhere it stores its own copy of the
// row. A shared value is never changed by the record's update.
TEST_F(RecordChangesTest, ARecordTakesLentTextsOnlyWhereTheyAreWhatItWouldStore) {
    XiDbTable table =
        Memory("Name(L) Field{Name(Id) DataType(LongInt)} Field{Name(Name) DataType(VarString) "
               "Length(20) AllowNull(true)} Field{Name(Note) DataType(VarString)} Key{Part(Id)}");
    auto& memory = static_cast<XiDbMemoryTableImp&>(*table);
    // Note shows its values by a format of its own: its copies are not alike.
    ASSERT_TRUE(table->FieldAt(2)->ValueType()->IsKindOf(XiDbDomainImp::StaticTypeId()));
    static_cast<XiDbDomainImp&>(*table->FieldAt(2)->ValueType()).SetFormatText(XiString("!"));
    auto text = [](const char* t) {
        XiValue value(XiMake<XiValueImp>(XiMake<XiValueTypeImp>(kXiTypeVarString)));
        EXPECT_TRUE(value->SetFromData(kXiTypeVarString, t));
        return value;
    };
    XiDbRow other = Row(*table, {"0", "Ann", "x"});
    const struct {
        const char* name;
        const char* id;
        const char* rowName; // null: a null Name
        const char* lentName;
        bool lendToOther;
        bool lendAtAll;
        bool shared;
    } cases[] = {
        {"the same bytes", "1", "Ann", "Ann", false, true, true},
        // The last loan went with its insert (and its array with the case).
        {"nothing lent since the last insert", "2", "Ann", "Ann", false, false, false},
        {"other bytes of the same length", "3", "Ann", "Abn", false, true, false},
        {"a longer lent text", "4", "Ann", "Anne", false, true, false},
        {"a longer row text", "5", "Anne", "Ann", false, true, false},
        {"a null row value", "6", nullptr, "Ann", false, true, false},
        {"lent to another row", "7", "Ann", "Ann", true, true, false},
    };
    ASSERT_TRUE(database->BeginTransaction(false));
    XiDbRow row = Row(*table, {"0", "", "n"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        row->ColumnAt(0)->GetValue()->Assign(XiValue(c.id));
        if (c.rowName)
            row->ColumnAt(1)->GetValue()->Assign(XiValue(c.rowName));
        else
            row->ColumnAt(1)->GetValue()->SetNull(true);
        row->ColumnAt(2)->GetValue()->Assign(XiValue("n"));
        XiValue lent[3] = {text(c.id), text(c.lentName), text("n")};
        if (c.lendAtAll)
            memory.LendValues(c.lendToOther ? *other : *row, lent);
        ASSERT_TRUE(table->InsertRecord(*row, false));
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
        XiDbRange range;
        table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        const XiValue* stored = nullptr;
        int32_t count = 0;
        for (bool more = range->MoveFirst(*group); more && !stored; more = range->MoveNext(*group))
            if (Recorder::Key(*group->GetFirstRow()) == c.id)
                stored = static_cast<XiDbMemoryTableRangeImp&>(*range).CurrentValues(count);
        ASSERT_TRUE(stored);
        ASSERT_EQ(count, 3);
        // A LongInt field and a formatted text never take a lent text.
        EXPECT_FALSE(stored[0].SameObject(lent[0]));
        EXPECT_FALSE(stored[2].SameObject(lent[2]));
        EXPECT_EQ(stored[1].SameObject(lent[1]), c.shared);
        EXPECT_EQ(stored[1]->IsNull(), c.rowName == nullptr);
        if (c.rowName) {
            EXPECT_STREQ(stored[1].AsString().c_str(), c.rowName);
        }
    }
    // The record updated gets new values; the lent one stays as it was.
    XiValue lent[3] = {text("8"), text("Ann"), XiValue()};
    XiDbRow seventh = Row(*table, {"8", "Ann", "n"});
    memory.LendValues(*seventh, lent);
    ASSERT_TRUE(table->InsertRecord(*seventh, false));
    ASSERT_TRUE(table->UpdateRecord(*Row(*table, {"8", "Ann", "n"}), *Row(*table, {"8", "Bob", "n"})));
    EXPECT_STREQ(lent[1].AsString().c_str(), "Ann");
    XiDbRow found = Row(*table, {"8", nullptr, nullptr});
    XiDbIndex primary;
    table->GetIndex(primary, 0);
    ASSERT_TRUE(table->FindRecord(primary, *Row(*table, {"8"}), *found, XiHandleBase()));
    EXPECT_STREQ(found->ColumnAt(1)->GetValue().AsString().c_str(), "Bob");
    ASSERT_TRUE(database->EndTransaction(true));
}

// Emptying a table under a range standing on a record ends that walk; the
// emptied lists take new records in order.
TEST_F(RecordChangesTest, EmptyingATableEndsAWalkStandingInIt) {
    XiDbTable t = Memory("Name(T) Field{Name(c) DataType(LongInt)} Field{Name(a) DataType(LongInt)} "
                         "Key{Part(c)} Index{Name(A) Part(a)}");
    ASSERT_TRUE(database->BeginTransaction(false));
    for (const char* r : {"1", "2", "3"})
        ASSERT_TRUE(Insert(*t, {r, r}));
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*t);
    XiDbRange range;
    t->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    ASSERT_TRUE(range->MoveFirst(*group));
    ASSERT_TRUE(range->MoveNext(*group));
    EXPECT_TRUE(t->DeleteAll());
    EXPECT_FALSE(range->MoveNext(*group));
    EXPECT_EQ(t->GetRecordCount(), 0);
    for (const char* r : {"5", "4", "6"})
        ASSERT_TRUE(Insert(*t, {r, r}));
    EXPECT_EQ(Walk(*t, XiExpr(), group), "4 5 6 ");
    auto a = [&] { return XiDbColumnExprImp::Of(*group->GetFirstRow()->ColumnAt(1)); };
    EXPECT_EQ(Walk(*t, a() > XiExpr(XiValue(4)), group), "5 6 ");
    EXPECT_EQ(t->GetRecordCount(), 3);
    ASSERT_TRUE(database->EndTransaction(true));
}

// What the clients hear of an insert is the row as it was inserted, whatever
// the caller's row and the stored record become before the level ends.
TEST_F(RecordChangesTest, ADeliveredInsertKeepsTheRowAsItWasStored) {
    struct ValueRecorder : XiDbClientImp {
        void OnInsert(XiDbTableImp&, const XiDbRowImp& row) override { log += "I" + Text(row) + " "; }
        void OnUpdate(XiDbTableImp&, const XiDbRowImp& a, const XiDbRowImp& b) override {
            log += "U" + Text(a) + ">" + Text(b) + " ";
        }
        static std::string Text(const XiDbRowImp& row) {
            return Recorder::Key(row) + ":" + row.ColumnAt(1)->GetValue().AsString().c_str();
        }
        std::string log;
    };
    const struct {
        const char* name;
        const char* definition;
    } cases[] = {
        {"one list",
         "Name(P) Field{Name(Id) DataType(LongInt)} Field{Name(Name) DataType(VarString) Length(20)} "
         "Key{Part(Id) Sequential(true)}"},
        {"two lists", kPeople},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbTable people = Memory(c.definition);
        auto client = XiMake<ValueRecorder>();
        people->AddClient(XiDbClient(client.Get()), XiDbRow(), XiExpr(), 0xFF);
        ASSERT_TRUE(database->BeginTransaction(false));
        XiDbRow row = Row(*people, {nullptr, "Ann"});
        ASSERT_TRUE(people->InsertRecord(*row, false));
        row->ColumnAt(1)->GetValue()->Assign(XiValue("Zed"));
        EXPECT_TRUE(people->UpdateRecord(*Row(*people, {"1", "Ann"}), *Row(*people, {"1", "Bea"})));
        ASSERT_TRUE(database->EndTransaction(true));
        EXPECT_EQ(client->log, "I1:Ann U1:Ann>1:Bea ");
        people->RemoveClient(client.Get());
    }
}

TEST_F(RecordChangesTest, MemoryRangesWalkTheirBounds) {
    XiDbTable t = Memory("Name(T) Field{Name(c) DataType(LongInt)} Field{Name(a) DataType(LongInt)} "
                         "Field{Name(b) DataType(LongInt)} Key{Part(c)} Index{Name(AB) Part(a) Part(b)}");
    ASSERT_TRUE(database->BeginTransaction(false));
    const char* rows[][3] = {{"1", "1", "1"}, {"2", "1", "4"}, {"3", "1", "5"},
                             {"4", "1", "9"}, {"5", "2", "1"}, {"6", "0", "3"}};
    for (auto& r : rows)
        ASSERT_TRUE(Insert(*t, {r[0], r[1], r[2]}));
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*t);
    auto col = [&](int32_t i) { return XiDbColumnExprImp::Of(*group->GetFirstRow()->ColumnAt(i)); };
    auto num = [](int32_t n) { return XiExpr(XiValue(n)); };
    struct Case {
        const char* name;
        XiExpr filter;
        const char* records;
    } cases[] = {
        {"a=1 AND b<5", (col(1) == num(1)) && (col(2) < num(5)), "1 2 "},
        {"a=1 AND b<=5", (col(1) == num(1)) && (col(2) <= num(5)), "1 2 3 "},
        {"a=1 AND b>4", (col(1) == num(1)) && (col(2) > num(4)), "3 4 "},
        {"a<2: backwards from the end", col(1) < num(2), "4 3 2 1 6 "},
        {"no filter: primary order", XiExpr(), "1 2 3 4 5 6 "},
        {"rest of the filter", col(2) == num(1), "1 5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Walk(*t, c.filter, group), c.records);
    }
    XiDbRange range;
    t->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(col(2) == num(1), group));
    EXPECT_EQ(range->GetRecordCount(true), -1);
    EXPECT_EQ(range->GetRecordCount(false), 2);
}

} // namespace

namespace {

class TextTableTest : public RecordChangesTest {
protected:
    std::string path =
        (std::filesystem::temp_directory_path() / ("text_table_" + std::to_string(::getpid()) + ".txt"))
            .string();
    void TearDown() override {
        std::filesystem::remove(path);
        RecordChangesTest::TearDown();
    }
    XiDbTable Make() {
        XiDbTable table(new XiDbTextTableImp(XiString("T"), XiString(path.c_str())));
        table->SetErrorReceiver(errors);
        XiDbField id(new XiDbFieldImp(XiString("Id"), XiMake<XiValueTypeImp>(kXiTypeLongInt)));
        (void)table->AddField(id, true);
        (void)table->AddField(
            XiDbField(new XiDbFieldImp(XiString("Name"), XiMake<XiValueTypeImp>(kXiTypeVarString))), true);
        XiDbKey key(new XiDbKeyImp(XiString("Primary"), false));
        key->AddField(XiMake<XiDbIndexFieldImp>(id, false));
        EXPECT_TRUE(table->AddKey(key));
        return table;
    }
    static std::string Read(const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(TextTableTest, LoadsChangesAndWritesBack) {
    std::ofstream(path) << "1,\"Smith\"\n2,\"Jones\""; // the last line without its line end
    XiDbTable table = Make();
    EXPECT_EQ(table->GetRecordCount(), 2);
    EXPECT_TRUE(table->Close()); // unchanged: the file is not rewritten
    EXPECT_EQ(Read(path), "1,\"Smith\"\n2,\"Jones\"");
    XiDbRow row = Row(*table, {"3", "Brown"});
    EXPECT_TRUE(table->InsertRecord(*row, false));
    EXPECT_TRUE(table->Close());
    EXPECT_EQ(Read(path), "1,\"Smith\"\n2,\"Jones\"\n3,\"Brown\"\n");
    EXPECT_EQ(table->GetRecordCount(), 3); // loaded again
}

TEST_F(TextTableTest, AWrittenBackFileKeepsItsModeAndALinkAtTheTemporarysNameIsNotFollowed) {
    filemodes::UmaskScope mask;
    const std::string victim = path + ".victim";
    const std::string planted = path + ".tmp";
    for (const filemodes::SaveCase& c : filemodes::SaveCases()) {
        SCOPED_TRACE(c.Name());
        std::ofstream(path) << "1,\"Smith\"\n";
        filemodes::SetMode(path, c.mode);
        std::ofstream(victim) << "secret";
        if (c.link) {
            std::filesystem::create_symlink(victim, planted);
        }
        XiDbTable table = Make();
        XiDbRow row = Row(*table, {"2", "Jones"});
        EXPECT_TRUE(table->InsertRecord(*row, false));
        EXPECT_TRUE(table->Close());
        EXPECT_EQ(Read(path), "1,\"Smith\"\n2,\"Jones\"\n");
        EXPECT_EQ(filemodes::ModeOf(path), c.mode);
        EXPECT_EQ(Read(victim), "secret");
        EXPECT_EQ(std::filesystem::is_symlink(planted), c.link);
        EXPECT_FALSE(std::filesystem::exists(planted + ".1")) << "the temporary is left";
        std::filesystem::remove(planted);
        std::filesystem::remove(victim);
    }
    // A new file, made by the first write back.
    std::filesystem::remove(path);
    XiDbTable table = Make();
    XiDbRow row = Row(*table, {"3", "Brown"});
    EXPECT_TRUE(table->InsertRecord(*row, false));
    EXPECT_TRUE(table->Close());
    EXPECT_EQ(Read(path), "3,\"Brown\"\n");
    EXPECT_EQ(filemodes::ModeOf(path), filemodes::kNewFileMode);
}

TEST_F(TextTableTest, AnUnreadableFileIsKept) {
    std::filesystem::create_directory(path); // exists, cannot be read as a file
    XiDbTable table = Make();
    EXPECT_FALSE(table->Open());
    EXPECT_EQ(Last(), "206/2046"); // opened, but not readable to its end
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

} // namespace

namespace {

// A file that exists but that no one can open for reading, whoever runs the
// test: a bound local socket.
class SocketFile {
public:
    explicit SocketFile(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SocketFile() {
        if (fd_ >= 0)
            ::close(fd_);
        std::filesystem::remove(path_);
    }
    bool IsBound() const { return bound_; }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

TEST_F(TextTableTest, AFileThatCannotBeOpenedIsNeverReplaced) {
    SocketFile socket(path);
    ASSERT_TRUE(socket.IsBound());
    XiDbTable table = Make();
    EXPECT_FALSE(table->Open());
    EXPECT_EQ(Last(), "102/2051");
    EXPECT_EQ(Errors().back().args, path);
    EXPECT_FALSE(table->IsOpen());
    EXPECT_EQ(table->GetRecordCount(), 0);
    XiDbRow row = Row(*table, {"1", "Ann"});
    EXPECT_FALSE(table->InsertRecord(*row, false)); // not loaded: nothing to change
    EXPECT_TRUE(std::filesystem::is_socket(path));
}

// Records of every quoted kind and of bare kinds, written and read back.
TEST_F(TextTableTest, QuotedKindsNullDatesAndTheFileFormat) {
    XiDbTable table(new XiDbTextTableImp(XiString("T"), XiString(path.c_str())));
    table->SetErrorReceiver(errors);
    const std::pair<const char*, XiValueType> fields[] = {
        {"Id", XiMake<XiValueTypeImp>(kXiTypeLongInt)},
        {"Code", XiMake<XiValueTypeImp>(XiString("Code"), 6)}, // String
        {"Name", XiMake<XiValueTypeImp>(kXiTypeVarString)},
        {"At", XiMake<XiValueTypeImp>(kXiTypeDateTime)},
        {"Day", XiMake<XiValueTypeImp>(kXiTypeDate)},
        {"Hour", XiMake<XiValueTypeImp>(kXiTypeTime)},
        {"Rate", XiMake<XiValueTypeImp>(kXiTypeDouble)},
    };
    XiDbField id;
    for (const auto& [name, type] : fields) {
        XiDbField field(new XiDbFieldImp(XiString(name), type));
        ASSERT_TRUE(table->AddField(field, true));
        if (id.IsEmpty())
            id = field;
    }
    XiDbKey key(new XiDbKeyImp(XiString("Primary"), false));
    key->AddField(XiMake<XiDbIndexFieldImp>(id, false));
    ASSERT_TRUE(table->AddKey(key));

    const XiValue at(XiHandle<XiDateTimeImp>(XiMake<XiDateTimeImp>(2024, 3, 5, 14, 30, 15, 0)));
    const std::string atText = at.AsString().c_str();
    std::ofstream(path) << "1,\"AB\",\"Smith\",\"" << atText << "\",\"\",\"\",2.5\n";
    ASSERT_EQ(table->GetRecordCount(), 1);
    XiDbRow found(new XiDbRowImp(*table));
    XiDbIndex primary;
    table->GetIndex(primary, 0);
    ASSERT_TRUE(table->FindRecord(primary, *Row(*table, {"1"}), *found, XiHandleBase()));
    auto text = [&](int32_t i) { return std::string(found->ColumnAt(i)->GetValue().AsString().c_str()); };
    EXPECT_EQ(text(2), "Smith");
    EXPECT_EQ(text(3), atText);
    EXPECT_TRUE(found->ColumnAt(4)->GetValue()->IsNull()); // "" gives a null date
    EXPECT_TRUE(found->ColumnAt(5)->GetValue()->IsNull());
    EXPECT_EQ(found->ColumnAt(6)->GetValue().AsDouble(), 2.5);

    // One change: every record is written, quoted kinds between quotes.
    XiDbRow second = Row(*table, {"2", "CD", "Jones", nullptr, nullptr, nullptr, "7"});
    second->ColumnAt(3)->GetValue()->Assign(at);
    second->ColumnAt(4)->GetValue()->Assign(at);
    second->ColumnAt(5)->GetValue()->Assign(at);
    ASSERT_TRUE(table->InsertRecord(*second, false));
    const std::string day = second->ColumnAt(4)->GetValue().AsString().c_str();
    const std::string hour = second->ColumnAt(5)->GetValue().AsString().c_str();
    const std::string code = second->ColumnAt(1)->GetValue().AsString().c_str();
    ASSERT_TRUE(table->Close());
    EXPECT_EQ(Read(path), "1,\"" + text(1) + "\",\"Smith\",\"" + atText + "\",\"\",\"\",2.500000\n" + "2,\"" +
                              code + "\",\"Jones\",\"" + atText + "\",\"" + day + "\",\"" + hour +
                              "\",7.000000\n");
}

TEST_F(TextTableTest, CreatingAndEmptyingTheStorage) {
    std::ofstream(path) << "1,\"Smith\"\n";
    XiDbTable table = Make();
    EXPECT_TRUE(table->CreateStorage()); // deletes the file, starts empty
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(table->GetRecordCount(), 0);
    XiDbRow row = Row(*table, {"5", "Ann"});
    ASSERT_TRUE(table->InsertRecord(*row, false));
    EXPECT_TRUE(table->Close());
    EXPECT_EQ(Read(path), "5,\"Ann\"\n");
    // Emptied after a change: the file goes, and the close writes an empty one.
    XiDbRow other = Row(*table, {"6", "Bob"});
    ASSERT_TRUE(table->InsertRecord(*other, false));
    EXPECT_TRUE(table->DeleteAll());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(table->Close());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(Read(path), "");
    // An empty copy of the definition: same fields and keys, no records, no file.
    XiDbTable copy(new XiDbTextTableImp(*table));
    EXPECT_EQ(copy->GetFieldCount(), 2);
    EXPECT_EQ(copy->GetKeyCount(), 1);
    EXPECT_FALSE(copy->IsOpen());
    EXPECT_TRUE(static_cast<XiDbTextTableImp*>(copy.Get())->GetFileName().IsEmpty());
}

} // namespace

namespace {

// Memory tables read from their definitions, with records written in them.
class MemoryDefinitionTest : public RecordChangesTest {
protected:
    XiDbTable Define(const char* text) {
        auto schema = dbtest::TableSchema();
        schema->AddProperty(dbtest::Simple("Value", 2043, kXiKindExpression), 0);
        auto record = dbtest::Group("Record", 2044);
        record->AddProperty(dbtest::Simple("Value", 2043, kXiKindExpression), 0);
        record->AddProperty(dbtest::Simple("Note", 2120, kXiKindString), 0);
        schema->AddProperty(XiResProperty(record), 0);
        schema->AddProperty(dbtest::Simple("IgnoreCase", 2223, kXiKindBoolean), 0);
        XiResource reader = Reader(text, schema);
        return XiDbTable(new XiDbMemoryTableImp(*reader, database.Get(), definitions));
    }
    static std::string Records(XiDbTableImp& table) {
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(table);
        XiDbRange range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        std::string out;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            const XiDbRowImp& row = *group->GetFirstRow();
            for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
                const XiValue& value = row.ColumnAt(i)->GetValue();
                out += value->IsNull() ? "-" : value.AsString().c_str();
                out += i + 1 < row.GetColumnCount() ? "," : " ";
            }
        }
        return out;
    }
};

TEST_F(MemoryDefinitionTest, RecordsWrittenInTheDefinition) {
    XiDbTable table =
        Define("Name(P) Field{Name(Id) DataType(LongInt)} Field{Name(Name) DataType(VarString) Length(10) "
               "AllowNull(true)} Value(1) Key{Part(Id)} "
               "Value(7) "                                                    // one value: the first column
               "Record{Value(2) Note(\"skipped\") Value(\"Ann\") Value(99)} " // values beyond the last column
                                                                              // ignored
               "Record{Value(3) Value(\"ann\")} "
               "Record{Value(2) Value(\"Bob\")} "  // a duplicate key: reported, dropped
               "Record{Value(4) Value(Nowhere)}"); // a value that does not bind leaves its column
    EXPECT_EQ(Records(*table), "2,Ann 3,ann 4,- 7,- ");
    const auto all = Errors();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().id, 2032); // a record before the table had a key
    bool duplicate = false;
    for (const dbtest::Reported& r : all)
        duplicate = duplicate || (r.code == 208 && r.id == 2045);
    EXPECT_TRUE(duplicate);
    EXPECT_FALSE(database->InTransaction(false)); // every record's level was ended

    XiDbTable folded = Define("Name(Q) IgnoreCase(true) Field{Name(Name) DataType(VarString) Length(10)} "
                              "Key{Part(Name)} Value(\"Ann\") Value(\"ANN\") Value(\"Bob\")");
    EXPECT_FALSE(folded->IsCaseSensitive());
    EXPECT_EQ(Records(*folded), "Ann Bob ");
}

// A set whose related records are the member table's records with the
// owner row's first value in their second column (a member has no related
// records of its own); it records disconnects.
class TestSet : public XiDbSetImp {
public:
    using XiDbSetImp::XiDbSetImp;
    void CreateRelatedRange(XiDbRange& out, const XiDbRowImp& row, int32_t side,
                            const XiDbRowGroup& group) override {
        out.Reset();
        if (side != kOwnerSide)
            return;
        const XiExpr filter =
            XiDbColumnExprImp::Of(*group->GetFirstRow()->ColumnAt(1)) == XiExpr(row.ColumnAt(0)->GetValue());
        GetMemberTable()->CreateRange(out, XiMake<XiDbRangeArgumentsImp>(filter, group));
    }
    bool Disconnect(const XiDbRowImp& owner, const XiDbRowImp& member) override {
        log += Recorder::Key(owner) + ">" + Recorder::Key(member) + " ";
        return true;
    }
    std::string log;
};

TEST_F(RecordChangesTest, SetRulesOnDelete) {
    XiDbTable owners = Memory("Name(Owner) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}");
    XiDbTable members = Memory("Name(Member) Field{Name(No) DataType(LongInt)} "
                               "Field{Name(Up) DataType(LongInt)} Key{Part(No)}");
    auto set = XiMake<TestSet>(XiString("Holds"), owners.Get(), members.Get());
    ASSERT_TRUE(database->AddSet(set));
    ASSERT_TRUE(database->BeginTransaction(false));
    for (const char* id : {"1", "2", "3"})
        ASSERT_TRUE(Insert(*owners, {id}));
    for (auto [no, up] : {std::pair{"10", "1"}, {"11", "1"}, {"12", "2"}, {"13", "3"}})
        ASSERT_TRUE(Insert(*members, {no, up}));
    ASSERT_TRUE(database->EndTransaction(false));
    ASSERT_TRUE(database->BeginTransaction(false));
    struct Case {
        const char* name;
        int32_t rule;
        const char* owner;
        bool deleted;
        const char* disconnects;
        int32_t membersLeft;
    } cases[] = {
        {"disconnect: only untied", kXiDbSetDisconnect, "3", true, "3>13 ", 4},
        {"cascade: untied and deleted", kXiDbSetCascade, "1", true, "1>10 1>11 ", 2},
        // The refusal rolls the level back: the cascade's deletes return.
        {"restrict with related records", kXiDbSetRestrict, "2", false, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set->log.clear();
        set->SetOwnerDeleteRule(c.rule);
        EXPECT_EQ(owners->DeleteRecord(*Row(*owners, {c.owner}), XiHandleBase()), c.deleted);
        EXPECT_EQ(set->log, c.disconnects);
        EXPECT_EQ(members->GetRecordCount(), c.membersLeft);
    }
    EXPECT_EQ(Last(), "204/2056");
    EXPECT_EQ(Errors().back().args, "Holds");
    EXPECT_FALSE(database->InTransaction(false)); // rolled back
    EXPECT_EQ(owners->GetRecordCount(), 3) << "the level's deletes are taken back";
}

// A filter operand that counts how often it is evaluated; always true.
class CountingNode : public XiExprImp {
public:
    explicit CountingNode(int32_t* count) : count_(count) {}
    int32_t GetTypeCode() const override { return kXiTypeBoolean; }
    void RenderText(XiString& out, const XiExprTextInfo&) override { out = XiString("counted"); }
    bool Equals(const XiExpr& other) const override { return other.Get() == this; }
    bool TypeCheck(const XiError&) override { return true; }
    void Evaluate(XiValue& out, const XiExprContext&) override {
        ++*count_;
        out = XiValue(true);
    }
    bool WriteBinary(const XiHandle<XiResOutputImp>&) override { return false; }
    void Clone(XiExpr& out) const override { out = XiExpr(new CountingNode(count_)); }

private:
    int32_t* count_;
};

TEST_F(RecordChangesTest, AFilterThatCanNeverBeTrueEndsTheWalkAtOnce) {
    XiDbTable t = Memory("Name(T) Field{Name(c) DataType(LongInt)} Key{Part(c)}");
    ASSERT_TRUE(database->BeginTransaction(false));
    for (const char* c : {"1", "2", "3", "4", "5"})
        ASSERT_TRUE(Insert(*t, {c}));
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*t);
    const XiExpr no(XiValue(false));
    const XiExpr yes(XiValue(true));
    struct Case {
        const char* name;
        std::function<XiExpr(const XiExpr&)> filter;
        const char* records;
        int32_t evaluations; // of the counting operand
    } cases[] = {
        {"AND with a constant false", [&](const XiExpr& n) { return n && no; }, "", 1},
        {"OR of two that never hold", [&](const XiExpr& n) { return (n && no) || (no && yes); }, "", 1},
        {"OR with one that may hold: walked", [&](const XiExpr& n) { return (n && no) || n; }, "1 2 3 4 5 ",
         10},
        {"a constant NOT true", [&](const XiExpr& n) { return n && !yes; }, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t count = 0;
        EXPECT_EQ(Walk(*t, c.filter(XiExpr(new CountingNode(&count))), group), c.records);
        EXPECT_EQ(count, c.evaluations);
    }
}

} // namespace

namespace {

class BinaryTableTest : public TextTableTest {
protected:
    XiDbTable Define(const char* text) {
        auto schema = dbtest::TableSchema();
        schema->AddProperty(dbtest::Simple("File", 2045, kXiKindExpression), 0);
        schema->AddProperty(dbtest::Simple("Flag", 2046, kXiKindBoolean), 0);
        schema->AddProperty(dbtest::Simple("Number", 2047, kXiKindLong), 0);
        schema->AddProperty(dbtest::Simple("ReadOnly", 2074, kXiKindBoolean), 0);
        XiResource reader = Reader(text, schema);
        XiDbTable table(new XiDbBinaryTableImp(*reader, database.Get(), definitions));
        table->SetErrorReceiver(errors);
        return table;
    }
};

TEST_F(BinaryTableTest, OpensTheFileItsExpressionNamesAndHoldsNoRecords) {
    const std::string directory = std::filesystem::path(path).parent_path().string() + "/";
    auto folder = XiMake<XiResVariableImp>(XiString("folder"), XiValue(directory.c_str()));
    ASSERT_TRUE(definitions->AddVariable(folder, false));
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string text =
        "Name(Blob) Field{Name(Id) DataType(LongInt)} Key{Part(Id)} Number(7) Flag(true) "
        "File(folder + \"" +
        name + "\")";
    XiDbTable table = Define(text.c_str());
    auto* binary = static_cast<XiDbBinaryTableImp*>(table.Get());
    EXPECT_STREQ(table->GetName().c_str(), "Blob");
    EXPECT_TRUE(binary->IsReadOnly());
    EXPECT_EQ(binary->GetNumber(), 7);
    EXPECT_TRUE(binary->GetFlag());
    EXPECT_FALSE(table->IsOpen());
    EXPECT_FALSE(table->Open()); // no such file yet
    EXPECT_EQ(std::string(binary->GetFileName().c_str()), path);
    std::ofstream(path) << "abc";
    ASSERT_TRUE(table->Open());
    EXPECT_TRUE(table->IsOpen());
    std::string content;
    binary->Stream() >> content;
    EXPECT_EQ(content, "abc");
    EXPECT_TRUE(table->Open()); // already open: the stream's error state is cleared
    EXPECT_TRUE(binary->Stream().good());
    // No records, no range, no storage, no changes.
    XiDbRange range;
    table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), XiMake<XiDbRowGroupImp>(*table)));
    EXPECT_TRUE(range.IsEmpty());
    EXPECT_EQ(table->GetRecordCount(), 0);
    EXPECT_FALSE(table->CreateStorage());
    EXPECT_FALSE(table->DeleteAll());
    ASSERT_TRUE(database->BeginTransaction(false));
    EXPECT_FALSE(Insert(*table, {"1"}));
    EXPECT_EQ(Last(), "211/2048");
    XiDbRow row = Row(*table, {"1"});
    EXPECT_FALSE(table->DeleteRecord(*row, XiHandleBase()));
    EXPECT_EQ(Last(), "211/2048");
    EXPECT_TRUE(table->Close());
    EXPECT_FALSE(table->IsOpen());
    // The copy keeps the number and the flags, not the file.
    XiDbBinaryTableImp copy(*binary);
    EXPECT_EQ(copy.GetNumber(), 7);
    EXPECT_TRUE(copy.IsReadOnly());
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_TRUE(copy.GetFileName().IsEmpty());
}

TEST_F(BinaryTableTest, AWritableTableOpensForReadingAndWriting) {
    std::ofstream(path) << "x";
    const std::string text = "Name(Blob) Field{Name(Id) DataType(LongInt)} Key{Part(Id)} ReadOnly(false) "
                             "File(\"" +
                             path + "\")";
    XiDbTable table = Define(text.c_str());
    auto* binary = static_cast<XiDbBinaryTableImp*>(table.Get());
    EXPECT_FALSE(binary->IsReadOnly());
    ASSERT_TRUE(table->Open());
    binary->Stream().seekp(0, std::ios::end);
    binary->Stream() << "yz";
    EXPECT_TRUE(table->Close());
    EXPECT_EQ(Read(path), "xyz");
}

} // namespace
