// The older file database and its tables: what differs from the newer kind.

#include <cstring>

#include "core/date_time.h"
#include "db/fileeng/kfs_set.h"
#include "db/storage/kfs.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

// Runs the older file database kind, alone or next to the newer one, mostly from this one
// definition text. A test gets a database from DefineOld, Define or DefineKind, creates or opens
// its files, fetches a table with Table and changes records through Put and Remove. Some tests go
// below that level: MakeOldLayout rewrites closed files byte by byte, and others fill the field
// buffers directly. Databases are closed before their files are rewritten or opened by another
// object. Columns are addressed by position, so the field order here matters: 0 is Id, 1 is Label,
// 2 is Sold.
const char* const kShop = "Name( Shop ) Version( \"1\" )\n"
                          "Table { Name( Items )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                          "  Field { Name( Sold ) DataType( Date ) }\n"
                          "  Key { Part( Id ) } }\n";

// Reads raw bytes, blanks and line ends included. A file that can't be opened gives an empty
// vector, not an error, so a caller has to check the size.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Old contents are dropped, so the file ends up exactly as long as the bytes given.
    // MakeOldLayout relies on this when it shortens both files.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Rewrites a one-block set of 4096-byte blocks into the old layout: 1024-byte
// blocks and an .inf of a u16 block count and u16 fill levels.
void MakeOldLayout(const std::string& base) {
    std::vector<uint8_t> inf = ReadAll(base + ".inf");
    // The highest byte read below is inf[17], hence 18. A failed ASSERT leaves only this helper;
    // the calling test runs on with the failure recorded.
    ASSERT_GE(inf.size(), 18u);
    ASSERT_EQ(inf[4] | (inf[5] << 8), 1) << "one block";
    // The low byte comes first: bytes 44 and 1 give 44 + 256 = 300.
    const int fill = inf[16] | (inf[17] << 8);
    // The data file is cut to 1024 bytes below, so a higher fill level would point past the end of
    // the only block left.
    ASSERT_LE(fill, 1024);
    std::vector<uint8_t> dat = ReadAll(base + ".dat");
    dat.resize(1024);
    WriteAll(base + ".dat", dat);
    // Four bytes in all: block count 1, then the fill level split again with the low byte first,
    // so 300 becomes 44, 1.
    WriteAll(base + ".inf", {1, 0, static_cast<uint8_t>(fill & 0xFF), static_cast<uint8_t>(fill >> 8)});
}

class KfsDatabaseTest : public fileengtest::FileDbTest {
protected:
    // The values are texts in field order, one for each column.
    bool Put(XiDbTableImp& table, std::vector<const char*> values) {
        XiDbRow row = Row(table, values);
        return Insert(table, *row);
    }
    bool Remove(XiDbTableImp& table, std::vector<const char*> values) {
        XiDbRow row = Row(table, values);
        (void)table.GetDatabase()->BeginTransaction(false);
        // The delete runs in a transaction of its own, which is ended even when the delete fails.
        // Only the result of the delete itself reaches the caller.
        const bool ok = table.DeleteRecord(*row, XiHandleBase());
        (void)table.GetDatabase()->EndTransaction(true);
        return ok;
    }
};

TEST_F(KfsDatabaseTest, KindsDifferInTableClassSearchAndSets) {
    const std::string text =
        std::string(kShop) +
        "Table { Name( Orders ) Field { Name( No ) DataType( LongInt ) } Key { Part( No ) } }\n"
        "Set { Name( ItemOrders ) Owner( Items ) Member( Orders ) }\n";
    // What one kind must answer for the same text, which holds a Set besides its two tables. The
    // older kind takes the set without an error; the newer one ends up with no set and at least
    // one reported error.
    struct Case {
        const char* name;
        int32_t kind;
        int32_t sets;
        bool olderTable;
        bool search;
        bool extended;
        bool unknownReported;
    } cases[] = {
        {"older", kXiDbTypeFileOld, 1, true, false, false, false},
        {"newer", kXiDbTypeFile, 0, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors are counted further down, so whatever was reported before this case must be gone
        // before the definition is read.
        ClearErrors();
        auto db = DefineKind(text, c.kind);
        EXPECT_EQ(db->GetDatabaseType(), c.kind);
        EXPECT_EQ(db->GetSetCount(), c.sets);
        XiDbTableImp* items = Table(XiDbDatabase(db.Get()), "Items");
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->IsKindOf(XiDbKFSTableImp::StaticTypeId()), c.olderTable);
        EXPECT_EQ(items->SupportsSearch(), c.search);
        EXPECT_EQ(items->IsExtendedKind(), c.extended);
        EXPECT_EQ(errors->GetErrorCount() > 0, c.unknownReported);
        // The checks below need a set to look at, and a kind that expects none has nothing to
        // iterate.
        if (c.sets == 0)
            continue;
        XiDbTable orders = XiDbTable(Table(XiDbDatabase(db.Get()), "Orders"));
        auto it = items->GetSetIterator();
        ASSERT_TRUE(it.IsValid());
        auto* set = it.CurrentAs<XiDbSetImp>();
        EXPECT_TRUE(set->IsKindOf(XiDbKFSSetImp::StaticTypeId()));
        // Pointers are compared, so the set must refer to the very table objects of this database,
        // not to equal copies.
        EXPECT_EQ(set->GetOwnerTable(), items);
        EXPECT_EQ(set->GetMemberTable(), orders.Get());
    }
}

TEST_F(KfsDatabaseTest, OpeningAnOldLayoutDataFileMarksOnlyTheOlderKindChanged) {
    struct Case {
        const char* name;
        int32_t kind;
        bool changed;
    } cases[] = {{"older", kXiDbTypeFileOld, true}, {"newer", kXiDbTypeFile, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each kind gets its own files, shopolder and shopnewer, so neither case opens what the
        // other has rewritten.
        const std::string base = std::string("shop") + c.name;
        {
            auto db = DefineKind(kShop, c.kind);
            ASSERT_TRUE(db->Create(XiString(base.c_str()), XiString(), XiString(), XiString()));
            // The files must be closed before MakeOldLayout replaces them; the database opened
            // afterwards is a new object that knows nothing of this one.
            ASSERT_TRUE(db->Close(true));
        }
        MakeOldLayout(base);
        auto db = DefineKind(kShop, c.kind);
        ASSERT_TRUE(db->Open(XiString(base.c_str()), XiString(), XiString(), XiString())) << Codes().size();
        // Nothing is written between Open and this check, so a change mark can only stem from
        // opening the file.
        EXPECT_EQ(db->IsChanged(), c.changed);
        EXPECT_TRUE(db->Close(true));
    }
}

TEST_F(KfsDatabaseTest, FailedCopiesReportTheirOwnCodes) {
    {
        auto made = DefineOld(kShop);
        ASSERT_TRUE(made->Create(XiString("shop"), XiString(), XiString(), XiString()));
        ASSERT_TRUE(made->Close(true));
    }
    struct Case {
        const char* name;
        const char* blocked; // a folder in the way of this destination file
        // The error code expected last; codes reported before it are not compared.
        std::vector<std::string> last;
    } cases[] = {
        {"definition file", "toDef.def", {"201/2174"}},
        {"data file", "toDat.dat", {"208/2174"}},
    };
    auto db = DefineOld(kShop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        // A folder with the name of a destination file keeps that file from being written, which
        // makes the copy fail at a chosen file.
        ASSERT_EQ(mkdir(c.blocked, 0700), 0);
        // Cuts off the four characters of the extension: toDef.def has nine, which leaves the base
        // name toDef.
        std::string target(c.blocked, std::strlen(c.blocked) - 4);
        EXPECT_FALSE(db->CopyDatabase(XiString("shop"), XiString(target.c_str())));
        std::vector<std::string> codes = Codes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(std::vector<std::string>(codes.end() - 1, codes.end()), c.last);
        // A failed copy must leave none of these destination files behind. The blocked name is
        // skipped because the folder itself exists there; toDat.dat matches no extension in the
        // list, so that case checks all three.
        for (const char* extension : {".def", ".inf", ".idx"})
            if (target + extension != c.blocked) {
                EXPECT_FALSE(fileengtest::FileExists(target + extension)) << extension;
            }
    }
}

TEST_F(KfsDatabaseTest, RecordCountFollowsInsertsAndDeletesWithoutKeptState) {
    auto db = DefineOld(kShop);
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    XiDbTableImp* items = Table(XiDbDatabase(db.Get()), "Items");
    EXPECT_EQ(items->GetRecordCount(), 0);
    ASSERT_TRUE(Put(*items, {"1", "a", nullptr}));
    ASSERT_TRUE(Put(*items, {"2", "b", nullptr}));
    EXPECT_EQ(items->GetRecordCount(), 2);
    // From two records, one insert and two deletes lead to 2 + 1 - 2 = 1.
    ASSERT_TRUE(Put(*items, {"3", "c", nullptr}));
    ASSERT_TRUE(Remove(*items, {"1", "a", nullptr}));
    ASSERT_TRUE(Remove(*items, {"2", "b", nullptr}));
    EXPECT_EQ(items->GetRecordCount(), 1);
    // A record written behind the table's back is counted too.
    auto* kfs = static_cast<XiDbKFSTableImp*>(items);
    XiDbRow row = Row(*items, {"9", "z", nullptr});
    // The row is turned into the table's field buffers and stored with kfs_insert under the
    // table's type number. The table's own insert is bypassed, so a count kept in the table object
    // would still say 1.
    ASSERT_TRUE(kfs->RowToBuffers(*row, kfs->GetFieldBuffers()));
    uint32_t address;
    ASSERT_EQ(kfs_insert(kfs->GetTypeNumber(), kfs->GetFieldBuffers(), &address), 1);
    EXPECT_EQ(items->GetRecordCount(), 2);
    EXPECT_TRUE(db->Close(true));
}

TEST_F(KfsDatabaseTest, ShortDateTextsAreReadAsFarAsTheyGo) {
    // Texts are split into four, two and two characters. In 2024+301 the month is "+3", read as 3,
    // and the day "01"; in 20241x05 the month "1x" stops at the x and gives 1.
    struct Case {
        const char* stored;
        bool isNull;
        int32_t year;
        int32_t month = 0; // 0: not checked
        int32_t day = 0;
    } cases[] = {
        {"", true, 0},
        {"00000000", true, 0},
        {"2024", false, 2023}, // month and day 0 fall back into the year before
        {"20240315", false, 2024, 3, 15},
        // Each part is read as a C number: blanks before it and a sign are
        // taken, the first other character ends it.
        {"2024 3 5", false, 2024, 3, 5},
        {"2024+301", false, 2024, 3, 1},
        {"20241x05", false, 2024, 1, 5},
    };
    auto older = DefineOld(kShop);
    // Only decodes values; it is never created or opened, so it has no files.
    auto newer = Define(kShop);
    ASSERT_TRUE(older->Create(XiString("old"), XiString(), XiString(), XiString()));
    auto* table = static_cast<XiDbKFSTableImp*>(Table(XiDbDatabase(older.Get()), "Items"));
    // No record has been stored or read yet, so the storage is opened by hand before the field
    // buffers are used.
    ASSERT_TRUE(table->OpenStorage());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        KfsArray** buffers = table->GetFieldBuffers();
        // Empties the buffer of column 2; otherwise the text would be appended behind that of the
        // previous case.
        buffers[2]->count = 0;
        // The ending zero is stored too: "2024" takes five bytes and the empty text one.
        ASSERT_EQ(kfs_array_append(buffers[2], static_cast<int32_t>(std::strlen(c.stored)) + 1, c.stored), 1);
        XiDbRow row(new XiDbRowImp(*table));
        table->BuffersToRow(buffers, *row);
        EXPECT_EQ(row->ColumnAt(2)->GetValue()->IsNull(), c.isNull);
        if (!c.isNull && c.year != 0) {
            const XiHandle<XiDateTimeImp> when = row->ColumnAt(2)->GetValue()->GetDateTime();
            EXPECT_EQ(when->GetYear(), c.year);
            if (c.month != 0) {
                EXPECT_EQ(when->GetMonth(), c.month);
                EXPECT_EQ(when->GetDay(), c.day);
            }
        }
        // The newer kind reads only the full text of digits.
        auto* strict = Table(XiDbDatabase(newer.Get()), "Items");
        // Both tables come from the same definition, so column 2 is the same field and the older
        // table's buffers can be handed to the newer one.
        XiDbRow other(new XiDbRowImp(*strict));
        XiValue value(strict->FieldAt(2)->ValueType());
        strict->DecodeValue(2, buffers, *value);
        const size_t length = std::strlen(c.stored);
        // Null is expected for a text under eight characters, one with a non-digit, or all zeros.
        // For 20241x05 the run of digits is 5, less than 8. Of the cases above only 20240315
        // passes, and there both kinds must give the same date.
        EXPECT_EQ(value->IsNull(), length < 8 || std::strspn(c.stored, "0123456789") < length ||
                                       std::strcmp(c.stored, "00000000") == 0);
        if (!value->IsNull()) {
            EXPECT_EQ(value->GetDateTime()->Compare(*row->ColumnAt(2)->GetValue()->GetDateTime()), 0);
        }
    }
    EXPECT_TRUE(older->Close(true));
}

TEST_F(KfsDatabaseTest, DatabasesOfBothKindsEachReachTheirOwnFileSet) {
    auto newer = Define(kShop);
    auto older = DefineOld(kShop);
    ASSERT_TRUE(newer->Create(XiString("newer"), XiString(), XiString(), XiString()));
    ASSERT_TRUE(older->Create(XiString("older"), XiString(), XiString(), XiString()));
    XiDbTableImp* a = Table(XiDbDatabase(newer.Get()), "Items");
    XiDbTableImp* b = Table(XiDbDatabase(older.Get()), "Items");
    // Both databases are open and the inserts alternate, so a record sent to the file set used
    // last would land in the wrong one.
    ASSERT_TRUE(Put(*a, {"1", "n1", nullptr}));
    ASSERT_TRUE(Put(*b, {"1", "o1", nullptr}));
    ASSERT_TRUE(Put(*a, {"2", "n2", nullptr}));
    ASSERT_TRUE(Put(*b, {"2", "o2", nullptr}));
    ASSERT_TRUE(Put(*a, {"3", "n3", nullptr}));
    // Only the key column is filled. The row is built from the newer table but searches both, and
    // the differing labels n2 and o2 show whose record was found.
    XiDbRow key = Row(*a, {"2", nullptr, nullptr});
    XiDbIndex primary;
    for (XiDbTableImp* table : {a, b}) {
        table->GetIndex(primary, 0);
        XiDbRow found(new XiDbRowImp(*table));
        ASSERT_TRUE(table->FindRecord(primary, *key, *found, XiHandleBase()));
        EXPECT_EQ(Text(*found, 1), table == a ? "n2" : "o2");
    }
    EXPECT_TRUE(newer->Close(true));
    EXPECT_TRUE(older->Close(true));
    struct Case {
        const char* base;
        int32_t kind;
        int32_t count;
    } cases[] = {{"newer", kXiDbTypeFile, 3}, {"older", kXiDbTypeFileOld, 2}};
    // Opened afresh, each file set must hold just its own inserts: three for newer, two for older.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        auto db = DefineKind(kShop, c.kind);
        ASSERT_TRUE(db->Open(XiString(c.base), XiString(), XiString(), XiString()));
        EXPECT_EQ(Table(XiDbDatabase(db.Get()), "Items")->GetRecordCount(), c.count);
        EXPECT_TRUE(db->Close(true));
    }
}

} // namespace
