// The dBase database, its table and its range over real files.

#include <cstdio>

#include "platform/os/raw_file.h"
#include "tests/db/fileeng/dbase/dbase_test_support.h"

namespace {

using namespace dbasetest;

// The key gives index 0, named "Primary", and ByLabel is index 1. Price has no index on purpose,
// so that filters on it have to test the records themselves.
const char* const kShop = "Name( Shop )\n"
                          "Table { Name( Items )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Label ) DataType( VarString ) Length( 20 ) }\n"
                          "  Field { Name( Price ) DataType( Double ) }\n"
                          "  Key { Part( Id ) }\n"
                          "  Index { Name( ByLabel ) Part( Label ) } }\n";

// The set-up defines the schema and touches no table file. A test calls Create, Open or Fill when
// it needs one.
class DBaseDatabaseTest : public DBaseTest {
protected:
    void SetUp() override {
        DBaseTest::SetUp();
        db = Define(kShop);
        items = Table(db);
    }
    // The rows go in as 4, 2, 5, 1, 3, so the order in the file differs from the index order, and
    // a walk that ignored the index would show. Labels sort the same way as the ids, Apple being 1
    // and Egg 5, while prices do not.
    void Fill() {
        ASSERT_TRUE(Create(db, "shop"));
        for (auto row : std::vector<std::vector<const char*>>{{"4", "Dill", "4"},
                                                              {"2", "Bean", "2"},
                                                              {"5", "Egg", "1"},
                                                              {"1", "Apple", "3"},
                                                              {"3", "Corn", "5"}})
            ASSERT_TRUE(Insert(*items, row));
    }
    XiHandle<XiDbDBaseDatabaseImp> db;
    // A plain pointer to the table inside db, so it must not be used once db is gone.
    XiDbDBaseTableImp* items = nullptr;
};

TEST_F(DBaseDatabaseTest, AMissingTableFileIsReportedUnlessCreationIsAsked) {
    EXPECT_EQ(db->GetDatabaseType(), kXiDbTypeDBase);
    EXPECT_FALSE(Open(db, "missing"));
    EXPECT_EQ(Reports(), std::vector<std::string>{"210/2027 missing.dbf"});
    EXPECT_FALSE(db->IsOpen());
    EXPECT_FALSE(items->IsOpen());
    EXPECT_EQ(items->GetRecordCount(), 0);
    // An insert into a closed table is refused, and it must not create the file on the way, as the
    // next check shows.
    EXPECT_FALSE(Insert(*items, {"1", "x", "1"}));
    EXPECT_FALSE(FileExists("missing.dbf"));

    errors->Clear();
    ASSERT_TRUE(Create(db, "made"));
    EXPECT_TRUE(Reports().empty()) << testing::PrintToString(Reports());
    EXPECT_TRUE(items->IsOpen());
    // Three field descriptors of 32 bytes and 33 bytes for the fixed header and its end mark make
    // 129, so the new file holds no record yet.
    EXPECT_EQ(ReadBytes("made.dbf").size(), static_cast<size_t>(3 * 32 + 33));
    // Nothing was indexed: no index file is written.
    ASSERT_TRUE(db->Close(false));
    EXPECT_FALSE(FileExists("made.dbx"));
    EXPECT_FALSE(items->IsOpen());
}

TEST_F(DBaseDatabaseTest, ASecondTableDefinitionIsReportedAndSkipped) {
    errors->Clear();
    auto two = Define("Name( Two )\n"
                      "Table { Name( First ) Field { Name( A ) DataType( LongInt ) } Key { Part( A ) } }\n"
                      "Table { Name( Second ) Field { Name( B ) DataType( LongInt ) } Key { Part( B ) } }\n"
                      "Table { }\n",
                      false);
    // The definition reads on without complaint; the database says why the
    // later tables are missing.
    EXPECT_TRUE(Reports().empty()) << testing::PrintToString(Reports());
    // The refusal lies in the database's own receiver, which is why the shared reports above stay
    // empty.
    const XiError& own = two->GetErrorReceiver();
    EXPECT_EQ(own->GetCode(), 210);
    EXPECT_EQ(std::string(own->GetMessage().c_str()).substr(0, 6), "#2147 ");
    ASSERT_EQ(two->Tables().GetCount(), 1);
    EXPECT_STREQ(two->Tables().At(0)->GetName().c_str(), "First");
    // One field, not two: the skipped table's field B must not end up in the table before it.
    EXPECT_EQ(two->Tables().At(0)->GetFieldCount(), 1);
}

TEST_F(DBaseDatabaseTest, ReadingByKeyFindsTheRecordOrAnswersFalse) {
    Fill();
    XiDbIndex primary, byLabel;
    items->GetIndex(primary, 0);
    items->GetIndex(byLabel, 1);
    struct Case {
        const char* name;
        // Points to the handles filled above, so they have to outlive the table of cases.
        const XiDbIndex* index;
        std::vector<const char*> key;
        const char* found; // null: not found
    } cases[] = {
        {"primary key", &primary, {"3", nullptr, nullptr}, "3,Corn,5"},
        {"another index", &byLabel, {nullptr, "Egg", nullptr}, "5,Egg,1"},
        {"no such key", &primary, {"9", nullptr, nullptr}, nullptr},
        {"a null key value", &byLabel, {"3", nullptr, nullptr}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A key row needs values for the parts of the chosen index alone: "3" with two nulls finds
        // Corn by the primary key. The same row searched by label finds nothing, because its label
        // is null, even though a record 3 exists.
        XiDbRow key = Row(*items, k.key);
        XiDbRow out(new XiDbRowImp(*items));
        const bool found = items->FindRecord(*k.index, *key, *out, XiHandleBase());
        EXPECT_EQ(found, k.found != nullptr);
        // Both conditions are needed: after an unexpected find the test goes on, and k.found would
        // then be a null pointer.
        if (found && k.found) {
            EXPECT_EQ(Text(*out, 0) + "," + Text(*out, 1) + "," + Text(*out, 2), k.found);
        }
    }
}

TEST_F(DBaseDatabaseTest, RangesWalkTheBestIndexBetweenTheFiltersBounds) {
    Fill();
    using F = XiExpr (*)(const XiDbRowGroup&);
    // A count of -1 means that the index bounds do not settle the number of records. For "Id > 1
    // AND Price < 3" the index yields 2, 3, 4 and 5 with the prices 2, 5, 4 and 1; testing the
    // price leaves 2 and 5.
    struct Case {
        const char* name;
        F filter;
        const char* records;
        int32_t count;
        const char* order; // the index order the range delivers
    } cases[] = {
        {"no filter", nullptr, "1,2,3,4,5", 5, "Primary"},
        {"Id = 3", [](const XiDbRowGroup& g) { return Col(g, 0) == Num(3); }, "3", 1, "Primary"},
        {"Id = 9", [](const XiDbRowGroup& g) { return Col(g, 0) == Num(9); }, "", 0, "Primary"},
        {"Id >= 3", [](const XiDbRowGroup& g) { return Col(g, 0) >= Num(3); }, "3,4,5", 3, "Primary"},
        {"Id > 3", [](const XiDbRowGroup& g) { return Col(g, 0) > Num(3); }, "4,5", 2, "Primary"},
        {"Id < 3", [](const XiDbRowGroup& g) { return Col(g, 0) < Num(3); }, "1,2", 2, "Primary"},
        {"2 < Id AND Id <= 4",
         [](const XiDbRowGroup& g) { return Num(2) < Col(g, 0) && Col(g, 0) <= Num(4); }, "3,4", 2,
         "Primary"},
        {"Id > 9", [](const XiDbRowGroup& g) { return Col(g, 0) > Num(9); }, "", 0, "Primary"},
        {"Label = Egg", [](const XiDbRowGroup& g) { return Col(g, 1) == Str("Egg"); }, "5", 1, "ByLabel"},
        {"Label >= Corn", [](const XiDbRowGroup& g) { return Col(g, 1) >= Str("Corn"); }, "3,4,5", 3,
         "ByLabel"},
        {"Price > 2 (no index)", [](const XiDbRowGroup& g) { return Col(g, 2) > XiExpr(XiValue(2.0)); },
         "1,3,4", -1, "Primary"},
        {"Id > 1 AND Price < 3",
         [](const XiDbRowGroup& g) { return Col(g, 0) > Num(1) && Col(g, 2) < XiExpr(XiValue(3.0)); }, "2,5",
         -1, "Primary"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Made before the filter, whose column expressions refer to this group; the range has to
        // get the same group along with the filter.
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*items);
        auto arguments = XiMake<XiDbRangeArgumentsImp>(k.filter ? k.filter(group) : XiExpr(), group);
        XiDbRange range;
        items->CreateRange(range, arguments);
        // With true the range answers from what it knows beforehand, hence -1 for filters on
        // Price. The call with false at the end of the loop has to give the real number.
        EXPECT_EQ(range->GetRecordCount(true), k.count);
        XiDbSortOrder order;
        range->GetSortOrder(order);
        XiDbIndex index;
        items->FindIndex(index, XiString(k.order));
        ASSERT_TRUE(order.IsSet());
        // Each order being a prefix of the other means that they are equal. One direction alone
        // would also accept a shorter order.
        EXPECT_TRUE(order->IsPrefixOf(index->MakeSortOrder(0)) && index->MakeSortOrder(0)->IsPrefixOf(order));
        std::string ids;
        XiDbRowGroupImp out(*items);
        // The second pass shows that MoveFirst starts over after the range has run to its end.
        for (int pass = 0; pass < 2; ++pass) {
            ids.clear();
            for (bool more = range->MoveFirst(out); more; more = range->MoveNext(out))
                ids += (ids.empty() ? "" : ",") + Text(*out.GetFirstRow(), 0);
            EXPECT_EQ(ids, k.records) << "pass " << pass;
        }
        // The number of records is the number of commas plus one: "3,4,5" has two commas and gives
        // 3. The empty text needs its own branch, or it would count as one record.
        EXPECT_EQ(range->GetRecordCount(false),
                  static_cast<int32_t>(ids.empty() ? 0 : std::count(ids.begin(), ids.end(), ',') + 1));
    }
}

TEST_F(DBaseDatabaseTest, RangesOverAnEmptyTableOrAClosedDatabase) {
    ASSERT_TRUE(Create(db, "shop"));
    // Neither a real count nor the -1 for unknown, so the 0 below must have been written by Walk.
    int32_t count = -2;
    EXPECT_EQ(Walk(*items, nullptr, &count), "");
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(Insert(*items, {"1", "Apple", "3"}));
    // Created while the database is open, so that the range outlives the close and has to notice
    // it when it is used.
    XiDbRange range;
    items->CreateRange(range, XiMake<XiDbRangeArgumentsImp>());
    ASSERT_TRUE(db->Close(false));
    errors->Clear();
    XiDbRowGroupImp out(*items);
    // This move and the count after it fail once each, and each failure goes to two receivers,
    // which makes the four reports expected below.
    EXPECT_FALSE(range->MoveFirst(out));
    EXPECT_EQ(range->GetRecordCount(false), -1);
    // Each to the table's and to the database's receiver.
    EXPECT_EQ(Reports(), (std::vector<std::string>{"210/2122", "210/2122", "210/2122", "210/2122"}));
}

TEST_F(DBaseDatabaseTest, EachOperationWorksOnItsOwnDatabasesFile) {
    Fill();
    // The same schema in a second database, so the two differ in nothing but their files and
    // mixed-up state would be noticed.
    auto other = Define(kShop);
    XiDbDBaseTableImp* others = Table(other);
    ASSERT_TRUE(Create(other, "other"));
    ASSERT_TRUE(Insert(*others, {"7", "Fig", "9"}));
    XiDbRange range;
    items->CreateRange(range, XiMake<XiDbRangeArgumentsImp>());
    XiDbRowGroupImp out(*items);
    // Leaves the range on Apple, the first by id. The MoveNext further down must then reach Bean,
    // whatever the other database did in between.
    ASSERT_TRUE(range->MoveFirst(out));
    // The other database's operations in between do not move this range.
    ASSERT_TRUE(Insert(*others, {"8", "Gum", "9"}));
    EXPECT_EQ(Walk(*others), "7,Fig,9\n8,Gum,9\n");
    ASSERT_TRUE(range->MoveNext(out));
    EXPECT_EQ(Text(*out.GetFirstRow(), 1), "Bean");
    EXPECT_EQ(items->GetRecordCount(), 5);
    EXPECT_EQ(others->GetRecordCount(), 2);
    ASSERT_TRUE(Insert(*items, {"6", "Ham", "1"}));
    EXPECT_EQ(Walk(*others), "7,Fig,9\n8,Gum,9\n");
    EXPECT_EQ(items->GetRecordCount(), 6);
}

TEST_F(DBaseDatabaseTest, ClosingWithNoticesTellsTheTablesClients) {
    Fill();
    // Counts the close notices, so that a missing notice and a repeated one can both be told from
    // a single one.
    struct Listener : XiDbClientImp {
        int resets = 0;
        void OnClose() override { ++resets; }
    };
    auto listener = XiMake<Listener>();
    items->AddClient(XiDbClient(listener.Get()), XiDbRow(), XiExpr(), 16);
    // The argument decides about the notice: this close raises the count to 1, and the later one
    // with false leaves it there.
    ASSERT_TRUE(db->Close(true));
    EXPECT_EQ(listener->resets, 1);
    ASSERT_TRUE(Open(db, "shop"));
    ASSERT_TRUE(db->Close(false));
    EXPECT_EQ(listener->resets, 1);
    items->RemoveClient(listener.Get());
}

// The syncs a close makes, and whether the observer refuses them.
struct SyncWatch {
    // The observer is passed as a plain function and has no object to keep its counts in, so they
    // are static. They keep their values between cases and have to be reset before each measured
    // close.
    static inline int files = 0, folders = 0;
    static inline bool refuse = false;
    // Counts a sync before deciding on it, so refused ones are included. That is why a refused
    // close can still show two file syncs.
    static bool Note(plat::RawFileOp op, int, const char*, int64_t, const void*, int64_t) {
        if (op == plat::RawFileOp::kSync)
            ++files;
        if (op == plat::RawFileOp::kSyncFolder)
            ++folders;
        // While refusing, it lets other operations through, so the writes succeed and the sync
        // alone makes the close fail.
        return !refuse || (op != plat::RawFileOp::kSync && op != plat::RawFileOp::kSyncFolder);
    }
};

// A close answers done only with what the table file took on the disk: a
// table made and written syncs its index file before that takes its name,
// the table file and the table file's name; one opened and only read syncs
// nothing; a sync the system refuses makes the close false.
TEST_F(DBaseDatabaseTest, AClosePutsWhatWasWrittenOnTheDiskOrAnswersFalse) {
    // The folder sync belongs to a name that is new on the disk: it is expected when the table was
    // made, and not when an existing file was written. After a refused file sync the folder is not
    // tried at all, so "made, sync refused" expects 0.
    const struct Case {
        const char* what;
        bool create, write, refuse;
        int files, folders;
        bool closed;
    } cases[] = {
        // files: the index file made beside, then the table file
        {"made and filled", true, true, false, 2, 1, true},
        {"opened and read", false, false, false, 0, 0, true},
        {"opened and written", false, true, false, 2, 0, true},
        {"written, sync refused", false, true, true, 2, 0, false},
        {"made, sync refused", true, true, true, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)std::remove("shop.dbf");
        (void)std::remove("shop.dbx");
        ASSERT_TRUE(Create(db, "shop"));
        ASSERT_TRUE(Insert(*items, {"1", "Apple", "3"}));
        // Closing here puts the creation and its syncs outside the measured part; the reopened
        // database then starts with nothing to write.
        if (!c.create) {
            ASSERT_TRUE(db->Close(false));
            ASSERT_TRUE(Open(db, "shop"));
        }
        if (c.write) {
            ASSERT_TRUE(Insert(*items, {"2", "Bean", "2"}));
        }
        // Reset after the preparation, so that the numbers stem from the one close below.
        SyncWatch::files = SyncWatch::folders = 0;
        SyncWatch::refuse = c.refuse;
        const plat::RawFileObserver before = plat::SetRawFileObserver(SyncWatch::Note);
        const bool closed = db->Close(false);
        // Restored before the checks, because a failing ASSERT leaves the function and the
        // observer would stay in place, still refusing syncs.
        plat::SetRawFileObserver(before);
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(SyncWatch::files, c.files);
        EXPECT_EQ(SyncWatch::folders, c.folders);
        // The records stay readable either way.
        ASSERT_TRUE(Open(db, "shop"));
        // One record from the preparation and, where the case writes, a second one. A refused sync
        // changes the answer of the close, not what can be read afterwards.
        EXPECT_EQ(items->GetRecordCount(), c.write ? 2 : 1);
        ASSERT_TRUE(db->Close(false));
    }
}

// An aborted transaction leaves the table file as it was: the records it
// appended are gone from the file and its indexes, and the records it
// changed read as before, also after the file is opened again.
TEST_F(DBaseDatabaseTest, AnAbortedTransactionLeavesTheFileAsItWas) {
    Fill();
    // Closing and opening again completes the file first, so the bytes read next are a full
    // picture of the state before the transaction.
    ASSERT_TRUE(db->Close(false));
    ASSERT_TRUE(Open(db, "shop"));
    const Bytes before = ReadBytes("shop.dbf");
    const std::string records = Walk(*items);
    ASSERT_TRUE(db->BeginTransaction(false));
    XiDbRow first = Row(*items, {"6", "Fig", "7"}), second = Row(*items, {"7", "Gum", "8"});
    ASSERT_TRUE(items->InsertRecord(*first, true));
    ASSERT_TRUE(items->InsertRecord(*second, true));
    // The update changes label and price but keeps the id, so the abort has to restore the record
    // and also its entry in ByLabel.
    XiDbRow old = Row(*items, {"2", "Bean", "2"}), changed = Row(*items, {"2", "Bread", "9"});
    ASSERT_TRUE(items->UpdateRecord(*old, *changed));
    // Five records and two appended ones; the update adds none. Inside the transaction the changes
    // already count.
    EXPECT_EQ(items->GetRecordCount(), 7);
    ASSERT_TRUE(db->AbortTransaction());

    EXPECT_EQ(items->GetRecordCount(), 5);
    EXPECT_EQ(Walk(*items), records);
    XiDbIndex byLabel;
    items->GetIndex(byLabel, 1);
    XiDbRow out(new XiDbRowImp(*items));
    // The labels written during the transaction must be gone from the index as well, or a search
    // would lead to records that no longer exist or no longer carry that label.
    for (const char* label : {"Fig", "Gum", "Bread"}) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(
            items->FindRecord(byLabel, *Row(*items, {nullptr, label, nullptr}), *out, XiHandleBase()));
    }
    // The old label has to be back in the index and lead to the old price, 2 and not 9.
    ASSERT_TRUE(items->FindRecord(byLabel, *Row(*items, {nullptr, "Bean", nullptr}), *out, XiHandleBase()));
    EXPECT_EQ(Text(*out, 2), "2");
    // The header's date may differ; the count and every record do not.
    Bytes after = ReadBytes("shop.dbf");
    ASSERT_EQ(after.size(), before.size());
    // Bytes 1 to 3 of a dBase header hold the date of the last change. They are taken over from
    // the earlier picture, so the comparison still covers the record count and the records.
    for (size_t i = 1; i < 4; ++i)
        after[i] = before[i];
    EXPECT_TRUE(after == before);

    // Committed work after the abort is kept, and reopening reads it.
    ASSERT_TRUE(Insert(*items, {"8", "Ham", "1"}));
    ASSERT_TRUE(db->Close(false));
    ASSERT_TRUE(Open(db, "shop"));
    EXPECT_EQ(items->GetRecordCount(), 6);
    // Id 8 sorts behind the others, so its line simply follows the earlier text. The aborted 6 and
    // 7 must not come back with the reopened file.
    EXPECT_EQ(Walk(*items), records + "8,Ham,1\n");
}

// Taking back the last appended record cuts it off the file: every index
// must let go of it too, or the key stays taken by a record that is gone.
TEST_F(DBaseDatabaseTest, AKeyTakenBackByAnAbortCanBeInsertedAgain) {
    Fill();
    XiDbIndex primary, byLabel;
    items->GetIndex(primary, 0);
    items->GetIndex(byLabel, 1);
    XiDbRow out(new XiDbRowImp(*items));
    // Both indexes loaded, so that each has the record to let go of.
    ASSERT_TRUE(items->FindRecord(byLabel, *Row(*items, {nullptr, "Bean", nullptr}), *out, XiHandleBase()));
    const std::string records = Walk(*items);
    ASSERT_TRUE(db->BeginTransaction(false));
    // Appended last, so the abort can take the record back by shortening the file, which is the
    // case in question here.
    ASSERT_TRUE(Insert(*items, {"6", "Fig", "7"}));
    ASSERT_TRUE(db->AbortTransaction());
    EXPECT_EQ(Walk(*items), records);

    // Takes the same id with another label. It would be refused as a duplicate if the primary
    // index still held the 6 of the aborted record.
    ASSERT_TRUE(Insert(*items, {"6", "Gum", "8"}));
    EXPECT_EQ(items->GetRecordCount(), 6);
    EXPECT_EQ(Walk(*items), records + "6,Gum,8\n");
    // The new record may well lie where the old one did, so an entry left over for "Fig" would now
    // lead to "Gum". The search has to come back empty.
    EXPECT_FALSE(items->FindRecord(byLabel, *Row(*items, {nullptr, "Fig", nullptr}), *out, XiHandleBase()));
    ASSERT_TRUE(items->FindRecord(byLabel, *Row(*items, {nullptr, "Gum", nullptr}), *out, XiHandleBase()));
    EXPECT_EQ(Text(*out, 0), "6");
}

} // namespace
