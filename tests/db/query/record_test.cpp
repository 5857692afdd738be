// Records of executing queries over real file-database tables.

#include <algorithm>
#include <functional>

#include "db/query/index_scan_pipe.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/record_file.h"
#include "tests/db/query/query_test_support.h"

namespace {

class RecordTest : public querytest::QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        Fill(*t, {{"1", "one", "10", "1.5"}, {"2", "two", "20", nullptr}});
        Fill(*u, {{"7", "1", "x"}});
    }
    // Table records of T in key order, answering every column of T.
    std::vector<XiDbRecord> RecordsOfT() {
        XiDbKFSIndexScanPipeImp scan(*t, 0, IndexAt(*t, 0));
        for (int32_t c = 0; c < 4; ++c)
            scan.AddAttribute(At(0, c));
        std::vector<XiDbRecord> out;
        XiDbRecord record;
        for (scan.First(record); record.IsSet(); scan.Next(record))
            out.push_back(record);
        return out;
    }
};

TEST_F(RecordTest, TableRecordsLoadOnceAndKeepTheirValues) {
    std::vector<XiDbRecord> records = RecordsOfT();
    ASSERT_EQ(records.size(), 2u);
    auto* first = static_cast<XiDbKFSRecordImp*>(records[0].Get());
    EXPECT_FALSE(first->IsLoaded()); // nothing read before a value is asked
    EXPECT_EQ(ValueText(*first, 0, 1), "one");
    EXPECT_TRUE(first->IsLoaded());
    // Reading the other record into the shared buffers leaves the first alone.
    EXPECT_EQ(ValueText(*records[1], 0, 1), "two");
    EXPECT_EQ(ValueText(*records[1], 0, 3), "null");
    struct Case {
        int32_t row, column;
        const char* text;
    } cases[] = {{0, 0, "1"}, {0, 1, "one"}, {0, 2, "10"}, {1, 1, "-"}, {0, 9, "-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(ValueText(*first, c.row, c.column), c.text);
    }
}

// A table record keeps values, not variables: a variable asked for is named
// after the field and holds the record's own value, which every later
// question answers, also through a merge record; a change through it is
// the record's change.
TEST_F(RecordTest, ATableRecordsVariablesHoldItsOwnValues) {
    std::vector<XiDbRecord> records = RecordsOfT();
    ASSERT_EQ(records.size(), 2u);
    XiDbRecord merge(new XiDbMergeRecordImp(records[0], XiDbRecord(new XiDbNullRecordImp(1))));
    for (XiDbRecordImp* record : {records[0].Get(), merge.Get()}) {
        XiHandle<XiVariableImp> variable = record->GetVariable(*At(0, 1));
        ASSERT_TRUE(variable.IsSet());
        EXPECT_STREQ(variable->GetName().c_str(), "Name");
        const XiValue value = record->GetValue(*At(0, 1));
        ASSERT_TRUE(value.IsSet());
        EXPECT_TRUE(variable->GetValueHandle().SameObject(value));
        EXPECT_TRUE(record->GetVariable(*At(0, 1))->GetValueHandle().SameObject(value));
        EXPECT_TRUE(record->GetValue(*At(0, 9)).IsEmpty());
        EXPECT_TRUE(record->GetVariable(*At(0, 9)).IsEmpty());
    }
    (void)records[0]->GetVariable(*At(0, 1))->GetValueHandle()->AssignFrom(XiValue("changed"));
    EXPECT_EQ(ValueText(*records[0], 0, 1), "changed");
    EXPECT_EQ(ValueText(*merge, 0, 1), "changed");
    EXPECT_EQ(ValueText(*merge, 1, 1), "null"); // the null record's columns
    EXPECT_EQ(ValueText(*records[1], 0, 1), "two");
}

TEST_F(RecordTest, ATableRecordAnswersOnlyTheRequestedColumns) {
    XiDbKFSIndexScanPipeImp scan(*t, 0, IndexAt(*t, 0));
    scan.AddAttribute(At(0, 1));
    XiDbRecord record;
    scan.First(record);
    ASSERT_TRUE(record.IsSet());
    EXPECT_EQ(ValueText(*record, 0, 1), "one");
    EXPECT_EQ(ValueText(*record, 0, 2), "-");
}

// A column asked for after the scan has handed out records reaches the
// records made from then on; the ones made before answer what was asked
// when they were made.
TEST_F(RecordTest, AColumnAskedForMidScanReachesTheLaterRecordsOnly) {
    XiDbKFSIndexScanPipeImp scan(*t, 0, IndexAt(*t, 0));
    scan.AddAttribute(At(0, 1));
    XiDbRecord first, second;
    scan.First(first);
    ASSERT_TRUE(first.IsSet());
    scan.AddAttribute(At(0, 2));
    scan.Next(second);
    ASSERT_TRUE(second.IsSet());
    EXPECT_EQ(ValueText(*first, 0, 1), "one");
    EXPECT_EQ(ValueText(*first, 0, 2), "-");
    EXPECT_EQ(ValueText(*second, 0, 1), "two");
    EXPECT_EQ(ValueText(*second, 0, 2), "20");
}

// However many columns are asked for (a few, or more than a record keeps
// beside itself, repeats and columns outside the fields among them), each
// field asked for answers its own value and the others none.
TEST_F(RecordTest, ARecordAnswersEveryRequestedFieldHoweverManyAreAsked) {
    const char* expected[] = {"2", "two", "20", "null"};
    struct Case {
        const char* name;
        std::vector<int32_t> columns;
    } cases[] = {
        {"one", {2}},
        {"every field", {0, 1, 2, 3}},
        {"sixteen with repeats and one outside", {3, 1, 7, 1, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"seventeen", {3, 1, 7, 1, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2}},
        {"twenty", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandleArray requested(4);
        for (int32_t column : c.columns)
            requested.Append(At(0, column));
        XiDbRecord record(new XiDbKFSRecordImp(
            *t, 0, static_cast<XiDbKFSRecordImp*>(RecordsOfT()[1].Get())->GetRecordNumber(), requested));
        for (int32_t column = 0; column < 5; ++column) {
            SCOPED_TRACE(column);
            const bool asked = std::find(c.columns.begin(), c.columns.end(), column) != c.columns.end();
            EXPECT_EQ(ValueText(*record, 0, column), asked && column < 4 ? expected[column] : "-");
        }
        EXPECT_EQ(ValueText(*record, 0, 7), "-");
        XiHandle<XiVariableImp> variable = record->GetVariable(*At(0, c.columns.back()));
        ASSERT_TRUE(variable.IsSet());
        EXPECT_TRUE(variable->GetValueHandle().SameObject(record->GetValue(*At(0, c.columns.back()))));
    }
}

TEST_F(RecordTest, CopyToRowGroupWritesEveryFieldOfTheRecordsRow) {
    std::vector<XiDbRecord> records = RecordsOfT();
    ASSERT_EQ(records.size(), 2u);
    (void)ValueText(*records[0], 0, 1); // loaded before the second is written
    records[1]->CopyToRowGroup(*group);
    EXPECT_EQ(Text(*group->AccessRowAt(0)->GetRow(), 1), "two");
    EXPECT_EQ(Text(*group->AccessRowAt(0)->GetRow(), 3), "null");
    records[0]->CopyToRowGroup(*group); // read again, whatever was loaded
    EXPECT_EQ(Text(*group->AccessRowAt(0)->GetRow(), 2), "10");
    EXPECT_EQ(XiValue(group->AccessRowAt(0)->GetRow()->ColumnAt(3)->GetValue()).AsDouble(), 1.5);
}

// A record written into the row from where the engine keeps it gives the
// values a read through the table's field buffers gives, whole or only the
// listed columns (the others left as they were), for every kind of value
// and for a record damaged on the file or removed since it was listed.
TEST_F(RecordTest, ARecordWrittenIntoItsRowReadsAsTheFieldBuffersRead) {
    Fill(*t, {{"3", nullptr, nullptr, "-0.25"},
              {"4", "", "-5", "0"},
              {"5", "twenty characters!!!", "2147483647", "1e300"},
              {"6", "odd", "0", "2.5"}});
    const XiDbRowImp& row = *group->AccessRowAt(0)->GetRow();
    auto texts = [&](const XiDbRowImp& of) {
        std::string out;
        for (int32_t c = 0; c < 4; ++c)
            out += (c ? "," : "") + Text(of, c);
        return out;
    };
    // What the read into the field buffers writes: every field, or the
    // listed ones over the marker row.
    auto throughBuffers = [&](uint32_t address, const std::vector<int32_t>* listed) {
        XiDbRow out(new XiDbRowImp(*t));
        auto marker = Row(*t, {"-1", "marker", "-1", "-1"});
        out->CopyValuesFrom(*marker);
        t->MakeDatabaseCurrent();
        (void)t->ReadRecordAt(address);
        if (!listed)
            t->BuffersToRow(t->GetFieldBuffers(), *out);
        for (const int32_t c : listed ? *listed : std::vector<int32_t>()) {
            if (c < out->GetColumnCount())
                t->DecodeValue(c, t->GetFieldBuffers(), *out->ColumnAt(c)->GetValue());
        }
        return texts(*out);
    };
    // Listed-only, or completable: the listed columns, then (completed) all.
    auto copied = [&](XiDbRecordImp& record, const std::vector<int32_t>* listed,
                      XiDbColumnCopy copy = XiDbColumnCopy::kListedOnly, bool complete = false) {
        group->AccessRowAt(0)->GetRow()->CopyValuesFrom(*Row(*t, {"-1", "marker", "-1", "-1"}));
        if (listed)
            record.CopyColumnsToRowGroup(*group, 0, *listed, copy);
        else
            record.CopyToRowGroup(*group);
        if (complete)
            record.CompleteRowGroup(*group);
        return texts(row);
    };
    const std::vector<int32_t> num = {2}, nameAmount = {1, 3}, outside = {3, 7};
    const std::vector<const std::vector<int32_t>*> columnLists = {nullptr, &num, &nameAmount, &outside};
    enum class Change { kNone, kLoaded, kDamaged, kRemoved };
    for (const Change change : {Change::kNone, Change::kLoaded, Change::kDamaged, Change::kRemoved}) {
        std::vector<XiDbRecord> records = RecordsOfT();
        ASSERT_EQ(records.size(), 6u);
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i + 1) +
                         (change == Change::kDamaged   ? ", damaged"
                          : change == Change::kRemoved ? ", removed"
                          : change == Change::kLoaded  ? ", loaded"
                                                       : ""));
            auto* record = static_cast<XiDbKFSRecordImp*>(records[i].Get());
            const uint32_t address = record->GetRecordNumber();
            KfsBlock* block = nullptr;
            int32_t nameWord = -1;
            uint16_t kept = 0;
            if (change == Change::kDamaged) {
                // The Name piece's length word (after the chunk's word and the
                // Id) made to run past the chunk.
                t->MakeDatabaseCurrent();
                block = KfsBlockAt(
                    &g_kfs.data, static_cast<int32_t>(address / static_cast<uint32_t>(g_kfs.data.blockSize)));
                ASSERT_NE(block, nullptr);
                const int32_t slot =
                    static_cast<int32_t>(address % static_cast<uint32_t>(g_kfs.data.blockSize));
                nameWord = KfsGet16(block->bytes + 2 * slot) + 2 + 4;
                kept = KfsGet16(block->bytes + nameWord);
                KfsPut16(block->bytes + nameWord, 3000);
            }
            if (change == Change::kLoaded) {
                (void)ValueText(*record, 0, 1); // copied from the kept bytes from now on
                ASSERT_TRUE(record->HoldsUnchangedCopy());
            }
            if (change == Change::kRemoved && i == 0) {
                (void)db->BeginTransaction(false);
                ASSERT_TRUE(t->DeleteRecord(*Row(*t, {"1", "one", "10", "1.5"}), XiHandleBase()));
                (void)db->EndTransaction(true);
            }
            for (const std::vector<int32_t>* listed : columnLists) {
                SCOPED_TRACE(listed ? "listed columns" : "every column");
                g_kfs.data.damagedDat = false;
                const std::string want = throughBuffers(address, listed);
                const bool soundAfterRead = t->CheckSound();
                g_kfs.data.damagedDat = false;
                EXPECT_EQ(copied(*record, listed), want);
                EXPECT_EQ(t->CheckSound(), soundAfterRead);
                EXPECT_EQ(t->CheckSound(), change != Change::kDamaged);
                if (!listed)
                    continue;
                g_kfs.data.damagedDat = false;
                EXPECT_EQ(copied(*record, listed, XiDbColumnCopy::kCompletable), want);
                EXPECT_EQ(t->CheckSound(), soundAfterRead);
                g_kfs.data.damagedDat = false;
                const std::string whole = throughBuffers(address, nullptr);
                g_kfs.data.damagedDat = false;
                EXPECT_EQ(copied(*record, listed, XiDbColumnCopy::kCompletable, true), whole) << "completed";
                EXPECT_EQ(t->CheckSound(), soundAfterRead);
            }
            if (change == Change::kRemoved && i == 0) {
                // The place of a removed record is not read: every value null
                // (listed ones only, where listed).
                EXPECT_EQ(copied(*record, nullptr), "null,null,null,null");
                EXPECT_EQ(copied(*record, &num), "-1,marker,null,-1");
            }
            if (block)
                KfsPut16(block->bytes + nameWord, kept);
            g_kfs.data.damagedDat = false;
        }
        if (change == Change::kRemoved)
            break;
    }
}

TEST_F(RecordTest, ALoadedRecordIsCopiedFromWhatItReadOnlyWhileNoRecordChanged) {
    std::vector<XiDbRecord> records = RecordsOfT();
    ASSERT_EQ(records.size(), 2u);
    auto* first = static_cast<XiDbKFSRecordImp*>(records[0].Get());
    EXPECT_FALSE(first->HoldsUnchangedCopy()) << "nothing kept before the load";
    (void)ValueText(*first, 0, 1);
    EXPECT_TRUE(first->HoldsUnchangedCopy());
    records[1]->CopyToRowGroup(*group); // the shared buffers now hold the other record
    first->CopyToRowGroup(*group);
    const XiDbRowImp& row = *group->AccessRowAt(0)->GetRow();
    EXPECT_EQ(Text(row, 0), "1");
    EXPECT_EQ(Text(row, 1), "one");
    EXPECT_EQ(Text(row, 2), "10");
    EXPECT_EQ(XiValue(row.ColumnAt(3)->GetValue()).AsDouble(), 1.5);

    // Any change of the set's records or types makes the copy read again.
    struct Case {
        const char* name;
        std::function<bool()> change;
        const char* name1; // Name of record 1 as it reads afterwards
    } cases[] = {
        {"this record updated",
         [&] {
             auto changed = Row(*t, {"1", "uno", "10", "1.5"});
             (void)db->BeginTransaction(false);
             const bool ok = t->UpdateRecord(*Row(*t, {"1", "one", "10", "1.5"}), *changed);
             (void)db->EndTransaction(true);
             return ok;
         },
         "uno"},
        {"another record inserted",
         [&] {
             return Insert(*u, *Row(*u, {"8", "2", "y"}));
         },
         "uno"},
        {"another record deleted",
         [&] {
             (void)db->BeginTransaction(false);
             const bool ok = t->DeleteRecord(*Row(*t, {"2", "two", "20", nullptr}), XiHandleBase());
             (void)db->EndTransaction(true);
             return ok;
         },
         "uno"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRecord record = RecordsOfT()[0];
        auto* loaded = static_cast<XiDbKFSRecordImp*>(record.Get());
        (void)ValueText(*loaded, 0, 0);
        ASSERT_TRUE(loaded->HoldsUnchangedCopy());
        ASSERT_TRUE(c.change());
        EXPECT_FALSE(loaded->HoldsUnchangedCopy());
        loaded->CopyToRowGroup(*group);
        EXPECT_EQ(Text(*group->AccessRowAt(0)->GetRow(), 1), c.name1);
    }
}

TEST_F(RecordTest, MergeWithANullRecordAnswersFreshUnsetShortIntsAndNullsItsRow) {
    XiDbRecord left = RecordsOfT()[0];
    XiDbRecord merge(new XiDbMergeRecordImp(left, XiDbRecord(new XiDbNullRecordImp(1))));
    EXPECT_EQ(ValueText(*merge, 0, 1), "one"); // the left part first
    XiHandle<XiVariableImp> a = merge->GetVariable(*At(1, 2));
    XiHandle<XiVariableImp> b = merge->GetVariable(*At(1, 2));
    ASSERT_TRUE(a.IsSet());
    ASSERT_TRUE(b.IsSet());
    EXPECT_FALSE(a.SameObject(b));
    EXPECT_EQ(a->GetValueHandle()->GetTypeCode(), kXiTypeShortInt);
    EXPECT_TRUE(merge->GetVariable(*At(2, 0)).IsEmpty()); // a third row index

    XiDbRowImp& uRow = *group->AccessRowAt(1)->GetRow();
    (void)uRow.ColumnAt(2)->GetValue()->AssignFrom(XiValue("kept?"));
    merge->CopyToRowGroup(*group);
    EXPECT_EQ(Text(*group->AccessRowAt(0)->GetRow(), 1), "one");
    for (int32_t c = 0; c < uRow.GetColumnCount(); ++c)
        EXPECT_EQ(Text(uRow, c), "null") << c;
}

TEST_F(RecordTest, AMemoryRecordIsAPrivateCopyAnsweringRowIndexZero) {
    XiDbRow row = Row(*t, {"5", "five", "50", "2"});
    XiDbRecord memory(new XiDbMemoryRecordImp(*row));
    (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue("changed"));
    EXPECT_EQ(ValueText(*memory, 0, 1), "five");
    EXPECT_EQ(ValueText(*memory, 1, 1), "-");
    EXPECT_EQ(ValueText(*memory, 0, 7), "-");
    memory->CopyToRowGroup(*group);
    EXPECT_EQ(Text(*group->AccessRowAt(0)->GetRow(), 1), "five");
}

} // namespace
