// The table file: its layout, value conversion, appending and rewriting,
// and what a write that fails leaves of it.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "tests/core/file_size_limit.h"
#include "tests/db/fileeng/dbase/dbase_test_support.h"

namespace {

using namespace dbasetest;

// The shop schema: Id is the primary key and ByLabel gives a second order to walk. The widths in
// the table file follow from the types: 11 for LongInt, the Length of 20 for the VarString, 18 for
// Double, 5 for Boolean. Changing a field here shifts kData, kRecord and the literal offsets such
// as 161 and 55 in the tests.
const char* const kShop = "Name( Shop )\n"
                          "Table { Name( Items )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Label ) DataType( VarString ) Length( 20 ) }\n"
                          "  Field { Name( Price ) DataType( Double ) }\n"
                          "  Field { Name( InStock ) DataType( Boolean ) }\n"
                          "  Key { Part( Id ) }\n"
                          "  Index { Name( ByLabel ) Part( Label ) } }\n";

// 32 bytes of header, 32 for each of the four descriptors and one terminator byte make 161, the
// offset of the first record.
constexpr size_t kData = 32 * 4 + 33;   // header and descriptors of kShop's file
// One flag byte and the four field widths add up to 55. Record i starts at kData + i * kRecord, so
// the third one is at 271.
constexpr size_t kRecord = 1 + 11 + 20 + 18 + 5;

// While it lives, opening a file fails with EMFILE: the limit is the
// lowest free descriptor.
class NoFreeDescriptor {
public:
    NoFreeDescriptor() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // dup hands out the lowest free number, the one the next open would get. It is closed
        // again at once, as just the number is wanted. Descriptor 0 must be open for this.
        const int lowest = ::dup(0);
        EXPECT_GE(lowest, 0);
        ::close(lowest);
        struct rlimit low = saved_;
        // The soft limit is one above the highest number a new descriptor may have. With 0 to 4 in
        // use the lowest free one is 5, and a limit of 5 leaves nothing to hand out, while files
        // already open go on working. The hard limit stays as it is, so the destructor may raise
        // the soft one again.
        low.rlim_cur = static_cast<rlim_t>(lowest);
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

private:
    struct rlimit saved_ {};
};

// A test starts with the shop schema defined but no file created or opened; it calls Create or
// Open itself, often on a file it has written by hand. The name shop stands for shop.dbf and its
// index file shop.dbx in the working directory.
class DBaseFileTest : public DBaseTest {
protected:
    void SetUp() override {
        DBaseTest::SetUp();
        db = Define(kShop);
        items = Table(db);
    }
    XiHandle<XiDbDBaseDatabaseImp> db;
    // A plain pointer into what db defines. Tests go on using it across Close and Open, so it must
    // stay valid as long as db is held, open or not.
    XiDbDBaseTableImp* items = nullptr;
};

TEST_F(DBaseFileTest, CreatedFileHasTheHeaderAndDescriptorLayout) {
    XiHandle<XiDbDBaseDatabaseImp> wide =
        Define("Name( Wide )\n"
               "Table { Name( T )\n"
               "  Field { Name( Code ) DataType( String ) Length( 7 ) }\n"
               "  Field { Name( Note ) DataType( VarString ) Length( 300 ) }\n"
               "  Field { Name( Small ) DataType( ShortInt ) }\n"
               "  Field { Name( Big ) DataType( LongInt ) }\n"
               "  Field { Name( Ratio ) DataType( Float ) }\n"
               "  Field { Name( Amount ) DataType( Double ) }\n"
               "  Field { Name( Flag ) DataType( Boolean ) }\n"
               "  Field { Name( Sized ) DataType( LongInt ) Width( 4 ) }\n"
               "  Key { Part( Code ) } }\n");
    ASSERT_TRUE(Create(wide, "wide")) << testing::PrintToString(Reports());
    ASSERT_TRUE(wide->Close(false));
    const Bytes b = ReadBytes("wide.dbf");
    // The expected letter and width of each field. A String takes its Length, a VarString of 300
    // is cut to 80, and a given Width replaces the default of the type, so Sized has 4 where Big
    // has 11.
    struct Field {
        const char* name;
        char type;
        int width;
    } fields[] = {{"Code", 'C', 7},   {"Note", 'C', 80},   {"Small", 'N', 6}, {"Big", 'N', 11},
                  {"Ratio", 'N', 10}, {"Amount", 'N', 18}, {"Flag", 'L', 5},  {"Sized", 'N', 4}};
    const int n = 8;
    // Starts at 1 for the flag byte in front of the fields. Adding 7, 80, 6, 11, 10, 18, 5 and 4
    // gives 142, the record length expected at offset 10.
    int record = 1;
    ASSERT_EQ(b.size(), static_cast<size_t>(32 * n + 33));
    EXPECT_EQ(b[0], 3);
    // Numbers in the header stand lowest byte first: the record count in four bytes at 4, the
    // header length in two at 8, the record length in two at 10. Eight fields make a header length
    // of 289.
    EXPECT_EQ(Le(b, 4, 4), 0u);
    EXPECT_EQ(Le(b, 8, 2), static_cast<uint32_t>(32 * n + 33));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(fields[i].name);
        const size_t d = 32 + 32 * static_cast<size_t>(i);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[d])), fields[i].name);
        EXPECT_EQ(b[d + 10], 0);
        EXPECT_EQ(b[d + 11], fields[i].type);
        // The width has a single byte, so one above 255 has no place in a descriptor. The byte
        // after it is the count of decimals, 0 here for Ratio and Amount too.
        EXPECT_EQ(b[d + 16], fields[i].width);
        EXPECT_EQ(b[d + 17], 0);
        record += fields[i].width;
    }
    EXPECT_EQ(Le(b, 10, 2), static_cast<uint32_t>(record));
    EXPECT_EQ(b.back(), 0x0D);
    // The date of the header is today's.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, as the year byte does here, and tm_mon counts from 0, hence the 1
    // added to the month.
    EXPECT_EQ(b[1], local.tm_year);
    EXPECT_EQ(b[2], local.tm_mon + 1);
    EXPECT_EQ(b[3], local.tm_mday);
}

TEST_F(DBaseFileTest, TypesWithoutFieldAndCollidingNamesRefuseCreation) {
    // Each case keeps an Id field because the key added in the loop refers to it. In the second
    // case Abcdefghijk1 and ABCDEFGHIJK2 differ only in their twelfth character once case is
    // ignored.
    struct Case {
        const char* name;
        const char* fields;
    } cases[] = {
        {"a date field", "Field { Name( Id ) DataType( LongInt ) } Field { Name( When ) DataType( Date ) }"},
        {"names equal in 11 characters",
         "Field { Name( Id ) DataType( LongInt ) } Field { Name( Abcdefghijk1 ) DataType( LongInt ) }"
         "Field { Name( ABCDEFGHIJK2 ) DataType( LongInt ) }"},
        {"a width above 255", "Field { Name( Id ) DataType( LongInt ) Width( 300 ) }"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        errors->Clear();
        auto bad = Define(std::string("Name( Bad ) Table { Name( T ) ") + k.fields + " Key { Part( Id ) } }");
        EXPECT_FALSE(Create(bad, "bad"));
        EXPECT_EQ(Reports(), std::vector<std::string>{"210/2027 bad.dbf"});
        EXPECT_FALSE(bad->IsOpen());
    }
}

// Under de_DE the number functions of the C library use a comma as the decimal sign, so code that
// follows the locale would write or read 12.5 wrongly. Each row is inserted, found again by its
// key and also compared byte for byte with its record in the file.
TEST_F(DBaseFileTest, ValuesComeBackAsStoredWhateverTheProcessLocale) {
    ASSERT_TRUE(Create(db, "shop"));
    const char* saved = std::setlocale(LC_ALL, nullptr);
    // The string setlocale returns may be overwritten by the next call, so the name is copied
    // before the locale changes.
    const std::string restore = saved ? saved : "C";
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.utf8"));
    struct Case {
        const char* id;
        const char* label; // null: null
        const char* price;
        const char* inStock;
        // Given before padding. They can differ from what was put in and from what is read back:
        // null is stored as blanks, and the leading blanks of the third label are in the file but
        // not in the value read.
        std::vector<const char*> stored; // the fields' texts in the record
        const char* readBack;
    } cases[] = {
        {"1", "Tea", "12.5", "TRUE", {"1", "Tea", "12.5", "TRUE"}, "1,Tea,12.5,TRUE"},
        {"2", nullptr, "-0.25", "FALSE", {"2", "", "-0.25", "FALSE"}, "2,null,-0.25,FALSE"},
        {"3", "  padded", nullptr, nullptr, {"3", "  padded", "", ""}, "3,padded,null,null"},
        {"-40", "x", "1e+100", "TRUE", {"-40", "x", "1e+100", "TRUE"}, "-40,x,1e+100,TRUE"},
        // Rounded to the digits its field holds.
        {"5",
         "y",
         "-0.3333333333333333",
         "TRUE",
         {"5", "y", "-0.333333333333333", "TRUE"},
         "5,y,-0.333333333333333,TRUE"},
    };
    const size_t widths[] = {11, 20, 18, 5};
    const int32_t length = 1 + 11 + 20 + 18 + 5;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.id);
        ASSERT_TRUE(Insert(*items, {k.id, k.label, k.price, k.inStock}));
        // Just the key field is filled. The lookup goes through index 0, the primary one, and the
        // other fields of out come from the record it finds.
        XiDbRow key = Row(*items, {k.id, nullptr, nullptr, nullptr});
        XiDbRow out(new XiDbRowImp(*items));
        XiDbIndex primary;
        items->GetIndex(primary, 0);
        ASSERT_TRUE(items->FindRecord(primary, *key, *out, XiHandleBase()));
        std::string text;
        for (int32_t c = 0; c < 4; ++c)
            text += (c ? "," : "") + Text(*out, c);
        EXPECT_EQ(text, k.readBack);
        std::string stored = " ";
        for (size_t f = 0; f < 4; ++f)
            stored += Pad(k.stored[f], widths[f]);
        const Bytes b = ReadBytes("shop.dbf");
        // Rows are appended, so case i is record i: 161 + 2 * 55 = 271 for the third. The size is
        // checked first so that the iterators below stay inside the bytes.
        const size_t at = 32 * 4 + 33 + i * length;
        ASSERT_GE(b.size(), at + length);
        EXPECT_EQ(std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + length)),
                  stored);
    }
    // The locale belongs to the whole process, so tests that run later depend on it being put
    // back.
    std::setlocale(LC_ALL, restore.c_str());
}

TEST_F(DBaseFileTest, FieldsOfAHandWrittenFileReadByTheirTypeLetter) {
    // Builds a live record: a blank flag byte, then the texts padded to 4, 6 and 1. These widths
    // must match the descriptors given to HandFile below, or the fields shift against them.
    auto record = [](const char* id, const char* label, const char* ok) {
        return " " + Pad(id, 4) + Pad(label, 6) + Pad(ok, 1);
    };
    WriteBytes("hand.dbf", HandFile({{"ID", 'N', 4}, {"LABEL", 'C', 6}, {"OK", 'L', 1}},
                                    {record(" 1", "Tea", "T"), record("2.50", "   ", "?"),
                                     record("3", " abc", "F"), record(" 4x", "", "t")}));
    auto hand = Define("Name( Hand ) Table { Name( T )\n"
                       "  Field { Name( id ) DataType( Double ) }\n"
                       "  Field { Name( Label ) DataType( VarString ) Length( 6 ) }\n"
                       "  Field { Name( Ok ) DataType( Boolean ) }\n"
                       "  Key { Part( id ) } }\n");
    ASSERT_TRUE(Open(hand, "hand")) << testing::PrintToString(Reports());
    // Names match without regard to case; N reads the leading number, C
    // blanks read null, L T/t/F and ?.
    EXPECT_EQ(Walk(*Table(hand)), "1,Tea,TRUE\n2.5,null,null\n3,abc,FALSE\n4,null,TRUE\n");
}

// The file has Id and Label, while the schema also names Price and InStock. Opening accepts that,
// and so does an insert whose values for the two are null. Once one of them has a value the change
// is refused, since storing the rest would lose it silently.
TEST_F(DBaseFileTest, ValuesForFieldsTheFileLacksAreRefusedNotDropped) {
    WriteBytes("shop.dbf", HandFile({{"ID", 'N', 11}, {"LABEL", 'C', 20}}, {}));
    ASSERT_TRUE(Open(db, "shop"));
    ASSERT_TRUE(Insert(*items, {"1", "Tea", nullptr, nullptr}));
    // Taken after the accepted insert, so the comparison covers just the two refused calls.
    const Bytes before = ReadBytes("shop.dbf");
    EXPECT_FALSE(Insert(*items, {"2", "Jam", "3.5", nullptr}));
    EXPECT_FALSE(Update(*items, {"1", "Tea", nullptr, nullptr}, {"1", "Tea", nullptr, "TRUE"}));
    EXPECT_EQ(ReadBytes("shop.dbf"), before);
    EXPECT_EQ(Walk(*items), "1,Tea,null,null\n");
}

// Variants of one file with two records. The records must be found by the header length stated at
// offset 8, not by one worked out from the number of fields, and the append at the end must be
// placed by the same length.
TEST_F(DBaseFileTest, HeadersOfOtherWritersAreReadByTheirOwnLengths) {
    const std::vector<HandField> fields{{"ID", 'N', 4}, {"LABEL", 'C', 6}};
    const std::vector<std::string> records{" " + Pad("1", 4) + Pad("Tea", 6),
                                           " " + Pad("2", 4) + Pad("Jam", 6)};
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        bool opens;
    } cases[] = {
        {"as this engine writes it", [&] { return HandFile(fields, records); }, true},
        {"version 4",
         [&] {
             Bytes b = HandFile(fields, records);
             b[0] = 4;
             return b;
         },
         true},
        {"version 5 with a memo flag",
         [&] {
             Bytes b = HandFile(fields, records);
             // 0x85 is version 5 in the low bits with the high bit set as well. The file must open
             // although no memo file stands beside it.
             b[0] = 0x85;
             return b;
         },
         true},
        {"a padding byte after the terminator",
         [&] {
             // Built without records, because the extra byte has to go between the terminator and
             // the first record. The header length grows from 97 to 98, and the count is set by
             // hand before the two records are added.
             Bytes b = HandFile(fields, {});
             b.push_back(0);
             b[8] += 1;
             b[4] = 2;
             for (const std::string& r : records)
                 b.insert(b.end(), r.begin(), r.end());
             return b;
         },
         true},
        {"the terminator before the counted descriptors",
         [&] {
             Bytes b = HandFile(fields, {});
             // The header length grows from 97 to 129, which by itself would mean three
             // descriptors. The terminator at 96 ends the list after two, and the records still
             // start at 129.
             b.insert(b.end(), 32, 0); // room for a third descriptor that is not there
             b[8] += 32;
             b[4] = 2;
             for (const std::string& r : records)
                 b.insert(b.end(), r.begin(), r.end());
             return b;
         },
         true},
        {"version 0x30",
         [&] {
             Bytes b = HandFile(fields, records);
             b[0] = 0x30;
             return b;
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        errors->Clear();
        WriteBytes("other.dbf", k.make());
        // A case that opened has saved an index file at its close, with offsets that belong to its
        // own header length. The next case must not start beside it.
        std::remove("other.dbx");
        auto other =
            Define("Name( Other ) Table { Name( T ) Field { Name( Id ) DataType( LongInt ) }\n"
                   "  Field { Name( Label ) DataType( VarString ) Length( 6 ) } Key { Part( Id ) } }");
        ASSERT_EQ(Open(other, "other"), k.opens) << testing::PrintToString(Reports());
        if (!k.opens)
            continue;
        EXPECT_EQ(Walk(*Table(other)), "1,Tea\n2,Jam\n");
        ASSERT_TRUE(Insert(*Table(other), {"3", "Oil"}));
        EXPECT_EQ(Walk(*Table(other)), "1,Tea\n2,Jam\n3,Oil\n");
        ASSERT_TRUE(other->Close(false));
    }
}

TEST_F(DBaseFileTest, FilesThatDoNotHoldTheirFieldsAreRefused) {
    // Records of these two fields take 1 + 11 + 20 = 32 bytes. A stated length of 20 is too small
    // for them and one of 40 too large; both are refused, as the widths have to account for the
    // record exactly.
    const std::vector<HandField> two{{"ID", 'N', 11}, {"LABEL", 'C', 20}};
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"widths beyond the record length", HandFile(two, {}, 20)},
        {"version 2",
         [&] {
             Bytes b = HandFile(two, {});
             b[0] = 2;
             return b;
         }()},
        {"no fields", HandFile({}, {})},
        {"short descriptors",
         [&] {
             Bytes b = HandFile(two, {});
             // The two descriptors need the bytes from 32 to 95; the file now ends inside the
             // first.
             b.resize(40);
             return b;
         }()},
        {"a short header", Bytes{3, 0, 0}},
        {"widths short of the record length", HandFile(two, {}, 40)},
        {"an empty name", HandFile({{"ID", 'N', 11}, {"", 'C', 20}}, {})},
        {"a name twice", HandFile({{"ID", 'N', 11}, {"id", 'C', 20}}, {})},
        {"a width of 0", HandFile({{"ID", 'N', 11}, {"LABEL", 'C', 0}, {"MORE", 'C', 20}}, {})},
        {"an unknown type letter", HandFile({{"ID", 'N', 11}, {"LABEL", 'D', 20}}, {})},
        {"descriptors shifted by a byte",
         [&] {
             Bytes b = HandFile(two, {});
             // The bytes after the header move one place forward, so the type letter lands at 10
             // of its descriptor and a zero at 11. The terminator added next keeps the size at 97,
             // so the size alone does not give the shift away.
             b.erase(b.begin() + 32); // "D" and a type letter of 0
             b.push_back(0x0D);
             return b;
         }()},
        {"a record count past the records",
         [&] {
             Bytes b = HandFile(two, {" " + Pad("1", 11) + Pad("Tea", 20)});
             b[4] = 0x00, b[5] = 0x00, b[6] = 0x40; // 4 194 304 records
             return b;
         }()},
        {"more than a record after the counted records",
         [&] {
             Bytes b = HandFile(two, {" " + Pad("1", 11) + Pad("Tea", 20)});
             b[4] = 0;
             // Behind a count of 0 stand a record of 32 bytes and two bytes more. A stopped append
             // can leave a record and an end marker, 33 bytes at most, so 34 are refused.
             b.insert(b.end(), {0x1A, ' '});
             return b;
         }()},
        {"a record count short of the records by two",
         [&] {
             Bytes b = HandFile(two, {" " + Pad("1", 11) + Pad("Tea", 20), " " + Pad("2", 11) + Pad("Rye", 20)});
             // Two whole records, 64 bytes, follow a count of 0. One uncounted record may come
             // from a stopped append, two may not.
             b[4] = 0;
             return b;
         }()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        errors->Clear();
        WriteBytes("odd.dbf", k.bytes);
        auto odd =
            Define("Name( Odd ) Table { Name( T ) Field { Name( Id ) DataType( LongInt ) }\n"
                   "  Field { Name( Label ) DataType( VarString ) Length( 20 ) } Key { Part( Id ) } }");
        EXPECT_FALSE(Open(odd, "odd"));
        EXPECT_EQ(Reports(), std::vector<std::string>{"210/2027 odd.dbf"});
        // Creating over it leaves the other program's file alone.
        EXPECT_FALSE(Create(odd, "odd"));
        EXPECT_EQ(ReadBytes("odd.dbf"), k.bytes);
    }
}

TEST_F(DBaseFileTest, AHugeRecordCountIsRefusedBeforeTheIndexFileIsRead) {
    // Two bytes of index file: no entries, which once let a record count of
    // two thousand million through to the allocation of every entry's nodes.
    Bytes b = HandFile({{"ID", 'N', 11}, {"LABEL", 'C', 20}}, {});
    // Lowest byte first this is 0x7FFFFFFF, or 2 147 483 647. It is still positive as a signed
    // 32-bit number, so a check for negative counts would not stop it; the size of the table file
    // has to, and this one ends with its header.
    b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0x7F;
    WriteBytes("huge.dbf", b);
    WriteBytes("huge.dbx", Bytes{0, 0});
    auto huge = Define("Name( Huge ) Table { Name( T ) Field { Name( Id ) DataType( LongInt ) }\n"
                       "  Field { Name( Label ) DataType( VarString ) Length( 20 ) } Key { Part( Id ) } }");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Open(huge, "huge"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(Reports(), std::vector<std::string>{"210/2027 huge.dbf"});
    EXPECT_EQ(ReadBytes("huge.dbf"), b);
}

// After the counted records may follow another writer's end marker, or
// what an append stopped before its header left (part of a record, or a
// whole one, and the marker): the table opens with the counted records,
// and appends follow them over it.
TEST_F(DBaseFileTest, AppendsFollowTheCountedRecordsOverWhatFollowsThem) {
    const std::string first = " " + Pad("1", 11) + Pad("Tea", 20) + Pad("2", 18) + Pad("T", 5);
    const std::string stopped = " " + Pad("9", 11) + Pad("Lost", 20) + Pad("1", 18) + Pad("F", 5);
    const struct Case {
        const char* name;
        std::string tail;
    } cases[] = {
        {"an end marker", "\x1A"},
        {"part of a record", stopped.substr(0, 20)},
        {"an uncounted record", stopped},
        {"an uncounted record and an end marker", stopped + "\x1A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file =
            HandFile({{"ID", 'N', 11}, {"LABEL", 'C', 20}, {"PRICE", 'N', 18}, {"INSTOCK", 'L', 5}}, {first});
        // The counted records end at 161 + 55 = 216. The tail goes behind them without a change to
        // the count in the header, just as a stopped append would leave it.
        const size_t end = file.size();
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        // db is used again for each case, so the files are replaced while it is closed. The index
        // file saved by the case before describes three records and is removed next.
        WriteBytes("shop.dbf", file);
        (void)std::remove("shop.dbx");
        ASSERT_TRUE(Open(db, "shop"));
        EXPECT_EQ(Walk(*items), "1,Tea,2,TRUE\n");
        // This record must overwrite the tail from its start. The longest tail has 56 bytes, one
        // more than a record, so its last byte is covered by the second insert.
        ASSERT_TRUE(Insert(*items, {"2", "Jam", "3.5", "FALSE"}));
        ASSERT_TRUE(Insert(*items, {"3", "Oil", "7", "TRUE"}));
        ASSERT_TRUE(db->Close(false));
        const Bytes b = ReadBytes("shop.dbf");
        // 216 + 110 = 326 bytes whatever the tail was: no record went in behind it, and nothing of
        // it is left at the end.
        ASSERT_EQ(b.size(), end + 2 * 55);
        EXPECT_EQ(Le(b, 4, 4), 3u);
        EXPECT_EQ(std::string(b.begin() + static_cast<long>(end), b.begin() + static_cast<long>(end + 55)),
                  " " + Pad("2", 11) + Pad("Jam", 20) + Pad("3.5", 18) + Pad("FALSE", 5));
        ASSERT_TRUE(Open(db, "shop"));
        EXPECT_EQ(Walk(*items), "1,Tea,2,TRUE\n2,Jam,3.5,FALSE\n3,Oil,7,TRUE\n");
        ASSERT_TRUE(db->Close(false));
    }
}

TEST_F(DBaseFileTest, RefusedChangesLeaveRecordsAndIndexesAsTheyWere) {
    ASSERT_TRUE(Create(db, "shop"));
    ASSERT_TRUE(Insert(*items, {"1", "Tea", "2", "TRUE"}));
    ASSERT_TRUE(Insert(*items, {"2", "Jam", "3", "FALSE"}));
    // A condition on the label makes Walk deliver the rows in label order and so shows the state
    // of ByLabel; without a condition they come in key order.
    const auto byLabel = [](const XiDbRowGroup& group) { return Col(group, 1) >= Str(""); };
    ASSERT_EQ(Walk(*items, byLabel), "2,Jam,3,FALSE\n1,Tea,2,TRUE\n");
    const Bytes before = ReadBytes("shop.dbf");
    struct Case {
        const char* name;
        bool insert;
        std::vector<const char*> oldRow, newRow;
    } cases[] = {
        {"insert of a present key", true, {}, {"2", "Other", "1", "TRUE"}},
        {"insert of a text longer than its field", true, {}, {"3", "123456789012345678901", "1", "TRUE"}},
        {"update to another record's key", false, {"1", "Tea", "2", "TRUE"}, {"2", "Tea", "2", "TRUE"}},
        {"update of an unknown key", false, {"9", "Tea", "2", "TRUE"}, {"9", "Tea", "2", "TRUE"}},
        {"update with a text longer than its field",
         false,
         {"1", "Tea", "2", "TRUE"},
         {"1", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "2", "TRUE"}},
    };
    // There is no reset between cases, so a change that slipped through would show in the later
    // ones too. The texts refused for their length have 21 characters or more for a field of 20,
    // and the one starting with A would also move to the front of the label order.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const bool done = k.insert ? Insert(*items, k.newRow) : Update(*items, k.oldRow, k.newRow);
        EXPECT_FALSE(done);
        EXPECT_EQ(ReadBytes("shop.dbf"), before);
        EXPECT_EQ(Walk(*items), "1,Tea,2,TRUE\n2,Jam,3,FALSE\n");
        EXPECT_EQ(Walk(*items, byLabel), "2,Jam,3,FALSE\n1,Tea,2,TRUE\n");
        EXPECT_EQ(items->GetRecordCount(), 2);
    }
}

TEST_F(DBaseFileTest, UpdatesRewriteInPlaceAndReSortOnlyTheChangedIndexes) {
    ASSERT_TRUE(Create(db, "shop"));
    // The ids rise while the labels come as Cat, Ant, Bee, so key order and label order differ
    // from the start.
    for (const char* id : {"1", "2", "3"})
        ASSERT_TRUE(Insert(*items, {id, id[0] == '1' ? "Cat" : id[0] == '2' ? "Ant" : "Bee", "1", "TRUE"}));
    const auto byLabel = [](const XiDbRowGroup& group) { return Col(group, 1) >= Str(""); };
    EXPECT_EQ(Walk(*items, byLabel), "2,Ant,1,TRUE\n3,Bee,1,TRUE\n1,Cat,1,TRUE\n");
    // A record read once and changed shows the new values; the label order
    // follows the changed label.
    ASSERT_TRUE(Update(*items, {"2", "Ant", "1", "TRUE"}, {"2", "Dog", "4.5", "FALSE"}));
    // The label stays Bee, so the row keeps its place next to Cat in ByLabel while price and flag
    // are rewritten.
    ASSERT_TRUE(Update(*items, {"3", "Bee", "1", "TRUE"}, {"3", "Bee", "9", "FALSE"}));
    EXPECT_EQ(Walk(*items), "1,Cat,1,TRUE\n2,Dog,4.5,FALSE\n3,Bee,9,FALSE\n");
    EXPECT_EQ(Walk(*items, byLabel), "3,Bee,9,FALSE\n1,Cat,1,TRUE\n2,Dog,4.5,FALSE\n");
    const Bytes b = ReadBytes("shop.dbf");
    ASSERT_EQ(b.size(), static_cast<size_t>(32 * 4 + 33 + 3 * 55));
    // Bytes 216 to 270 are the second record, still in its old place and padded anew, with nothing
    // left of Ant, 1 and TRUE.
    EXPECT_EQ(std::string(b.begin() + 161 + 55, b.begin() + 161 + 110),
              " " + Pad("2", 11) + Pad("Dog", 20) + Pad("4.5", 18) + Pad("FALSE", 5));
    // The positions of the records in both indexes hold after reopening.
    ASSERT_TRUE(db->Close(false));
    ASSERT_TRUE(Open(db, "shop"));
    EXPECT_EQ(Walk(*items, byLabel), "3,Bee,9,FALSE\n1,Cat,1,TRUE\n2,Dog,4.5,FALSE\n");
}

// An asterisk in the flag byte marks a record as deleted. Two of the four records carry it, one in
// the middle and one at the end. Walks, counts, lookups by key and updates must treat them as
// absent although their bytes are in the file.
TEST_F(DBaseFileTest, RecordsFlaggedDeletedAreNotDelivered) {
    auto record = [](char flag, const char* id, const char* label) {
        return std::string(1, flag) + Pad(id, 11) + Pad(label, 20) + Pad("1", 18) + Pad("T", 5);
    };
    WriteBytes("shop.dbf",
               HandFile({{"ID", 'N', 11}, {"LABEL", 'C', 20}, {"PRICE", 'N', 18}, {"INSTOCK", 'L', 5}},
                        {record(' ', "1", "Tea"), record('*', "2", "Gone"), record(' ', "3", "Jam"),
                         record('*', "4", "Away")}));
    ASSERT_TRUE(Open(db, "shop"));
    int32_t count = -2;
    EXPECT_EQ(Walk(*items, nullptr, &count), "1,Tea,1,TRUE\n3,Jam,1,TRUE\n");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(items->GetRecordCount(), 2);
    XiDbRow key = Row(*items, {"2", nullptr, nullptr, nullptr});
    XiDbRow out(new XiDbRowImp(*items));
    XiDbIndex primary;
    items->GetIndex(primary, 0);
    EXPECT_FALSE(items->FindRecord(primary, *key, *out, XiHandleBase()));
    EXPECT_FALSE(Update(*items, {"2", "Gone", "1", "TRUE"}, {"2", "Back", "1", "TRUE"}));
}

// An independent reader, the Python package dbfread, checks the file. The test needs
// /usr/bin/python3 with that package; without it the exit status is not 0, and the output shown
// with the failure says why.
TEST_F(DBaseFileTest, DebiansDbfreadReadsOurFiles) {
    ASSERT_TRUE(Create(db, "shop"));
    ASSERT_TRUE(Insert(*items, {"1", "Tea", "12.5", "TRUE"}));
    // 0xE9 is an e with an acute accent in code page 1252, the encoding named in the script.
    // Python prints it as UTF-8, hence the two bytes C3 A9 in the expected output.
    ASSERT_TRUE(Insert(*items, {"-7", "Caf\xe9 au lait", "-0.125", "FALSE"}));
    ASSERT_TRUE(Insert(*items, {"3", nullptr, nullptr, nullptr}));
    ASSERT_TRUE(db->Close(false));
    // Logical fields are five wide here; dbfread takes only one-byte ones,
    // so the check lets them pass and reads them by their first letter.
    const char* script = "import dbfread\n"
                         "class P(dbfread.FieldParser):\n"
                         "    def parseL(self, field, data):\n"
                         "        return super().parseL(field, data.strip()[:1] or b'?')\n"
                         "class D(dbfread.DBF):\n"
                         "    def _check_headers(self): pass\n"
                         "t = D('shop.dbf', encoding='cp1252', parserclass=P)\n"
                         "print([(f.name, f.type, f.length) for f in t.fields])\n"
                         "print(t.header.dbversion, len(t))\n"
                         "for r in t: print(list(r.values()))\n";
    WriteBytes("check.py", Bytes(script, script + std::strlen(script)));
    FILE* pipe = popen("/usr/bin/python3 check.py 2>&1", "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    EXPECT_EQ(pclose(pipe), 0) << output;
    // The third row was stored with nulls. A blank text reads as an empty string, a blank number
    // as None, and a blank logical becomes None through the question mark that parseL puts in its
    // place.
    EXPECT_EQ(output, "[('Id', 'N', 11), ('Label', 'C', 20), ('Price', 'N', 18), ('InStock', 'L', 5)]\n"
                      "3 3\n"
                      "[1, 'Tea', 12.5, True]\n"
                      "[-7, 'Caf\xc3\xa9 au lait', -0.125, False]\n"
                      "[3, '', None, None]\n");
}

// The size limit makes writes past a chosen offset fail, so the append breaks off after a known
// number of bytes. File, count and both orders must then be as if the call had not been made, and
// the same row must go in once the limit is gone.
TEST_F(DBaseFileTest, AnAppendThatFailsLeavesTheTableAsItWas) {
    const auto byLabel = [](const XiDbRowGroup& group) { return Col(group, 1) >= Str(""); };
    const std::string tea = " " + Pad("1", 11) + Pad("Tea", 20) + Pad("2", 18) + Pad("T", 5);
    const std::string jam = " " + Pad("2", 11) + Pad("Jam", 20) + Pad("3", 18) + Pad("F", 5);
    const Bytes file =
        HandFile({{"ID", 'N', 11}, {"LABEL", 'C', 20}, {"PRICE", 'N', 18}, {"INSTOCK", 'L', 5}}, {tea, jam});
    const size_t end = kData + 2 * kRecord;
    ASSERT_EQ(file.size(), end);
    struct Case {
        const char* name;
        size_t written; // bytes of the new record that reach the file
        bool endMarker; // another writer's 0x1A follows the records
    } cases[] = {
        {"no byte of the record", 0, false},
        {"its flag byte only", 1, false},
        {"half of it", kRecord / 2, false},
        {"all but its last byte", kRecord - 1, false},
        {"no byte, over an end marker", 0, true},
        {"half of it, over an end marker", kRecord / 2, true},
    };
    const std::string before = "1,Tea,2,TRUE\n2,Jam,3,FALSE\n";
    const std::string labels = "2,Jam,3,FALSE\n1,Tea,2,TRUE\n";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bytes start = file;
        if (k.endMarker)
            start.push_back(0x1A);
        WriteBytes("shop.dbf", start);
        (void)std::remove("shop.dbx");
        ASSERT_TRUE(Open(db, "shop"));
        ASSERT_EQ(Walk(*items, byLabel), labels); // the label index is loaded
        {
            // The new record would start at 271. With 27 bytes allowed the limit is 298; with 54
            // it is 325, which stops just the last byte. The limit ends with this block, before
            // the files are written again.
            qn_test::FileSizeLimit limit(end + k.written);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_FALSE(Insert(*items, {"3", "Oil", "7", "TRUE"}));
        }
        // Nothing of the record stays: the file is the records it held
        // (the end marker may go with the bytes that were written over it).
        Bytes now = ReadBytes("shop.dbf");
        // The end marker may still be there or be gone. It is taken off here so that one
        // comparison serves both outcomes.
        if (k.endMarker && now.size() == end + 1 && now.back() == 0x1A)
            now.pop_back();
        EXPECT_EQ(now, file);
        EXPECT_EQ(items->GetRecordCount(), 2);
        EXPECT_EQ(Walk(*items), before);
        EXPECT_EQ(Walk(*items, byLabel), labels);
        // The key was not taken: with room again the same record goes in
        // right after the others.
        ASSERT_TRUE(Insert(*items, {"3", "Oil", "7", "TRUE"}));
        ASSERT_TRUE(db->Close(false));
        ASSERT_TRUE(Open(db, "shop"));
        EXPECT_EQ(Walk(*items), before + "3,Oil,7,TRUE\n");
        EXPECT_EQ(Walk(*items, byLabel), "2,Jam,3,FALSE\n3,Oil,7,TRUE\n1,Tea,2,TRUE\n");
        // 326 bytes: one record more than before, with no end marker and no remains of the first
        // attempt behind it.
        EXPECT_EQ(ReadBytes("shop.dbf").size(), end + kRecord);
        ASSERT_TRUE(db->Close(false));
    }
}

TEST_F(DBaseFileTest, AnIndexFileThatFailsToBeWrittenIsBuiltAgainAtTheNextOpening) {
    const auto byLabel = [](const XiDbRowGroup& group) { return Col(group, 1) >= Str(""); };
    ASSERT_TRUE(Create(db, "shop"));
    ASSERT_TRUE(Insert(*items, {"1", "Ant", "1", "TRUE"}));
    ASSERT_TRUE(Insert(*items, {"2", "Bee", "2", "TRUE"}));
    ASSERT_TRUE(Insert(*items, {"3", "Cat", "3", "TRUE"}));
    ASSERT_EQ(Walk(*items, byLabel), "1,Ant,1,TRUE\n2,Bee,2,TRUE\n3,Cat,3,TRUE\n");
    ASSERT_TRUE(db->Close(false));
    // A matching pair: the index file was saved after a walk by label, so it holds that order as
    // well. Both cases start from these bytes.
    const Bytes table = ReadBytes("shop.dbf");
    const Bytes index = ReadBytes("shop.dbx");
    // The index file of the table as it was, kept when the close after the
    // labels changed fails to write a new one, would load (the record count
    // is the same) and list the records in the old label order.
    struct Case {
        const char* name;
        bool noDescriptor; // else: the file may not grow past 8 bytes
    } cases[] = {{"the index file cannot be opened", true}, {"the index file cannot be written", false}};
    const std::string reversed = "3,Ant,3,TRUE\n2,Bee,2,TRUE\n1,Cat,1,TRUE\n";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteBytes("shop.dbf", table);
        WriteBytes("shop.dbx", index);
        ASSERT_TRUE(Open(db, "shop"));
        ASSERT_TRUE(Update(*items, {"1", "Ant", "1", "TRUE"}, {"1", "Cat", "1", "TRUE"}));
        // Records 1 and 3 have now exchanged their labels, which turns the label order round while
        // the number of records stays 3.
        ASSERT_TRUE(Update(*items, {"3", "Cat", "3", "TRUE"}, {"3", "Ant", "3", "TRUE"}));
        ASSERT_EQ(Walk(*items, byLabel), reversed);
        // The limit is set for Close alone, after the table was opened and updated. Close still
        // returns true, because the records are in the table file and the index can be built from
        // them. Eight bytes are far less than the nodes of three records need.
        if (k.noDescriptor) {
            NoFreeDescriptor limit;
            EXPECT_TRUE(db->Close(false));
        } else {
            qn_test::FileSizeLimit limit(8);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_TRUE(db->Close(false));
        }
        EXPECT_FALSE(FileExists("shop.dbx"));
        ASSERT_TRUE(Open(db, "shop"));
        EXPECT_EQ(Walk(*items, byLabel), reversed);
        EXPECT_EQ(Walk(*items), "1,Cat,1,TRUE\n2,Bee,2,TRUE\n3,Ant,3,TRUE\n");
        ASSERT_TRUE(db->Close(false));
    }
}

TEST_F(DBaseFileTest, ACreationThatFailsToWriteTheHeaderLeavesNoFile) {
    errors->Clear();
    {
        // 160 bytes, one less than header and descriptors take, so the file can be made but not
        // completed.
        qn_test::FileSizeLimit limit(kData - 1);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(Create(db, "shop"));
    }
    EXPECT_EQ(Reports(), std::vector<std::string>{"210/2027 shop.dbf"});
    EXPECT_FALSE(FileExists("shop.dbf"));
    EXPECT_FALSE(db->IsOpen());
}

} // namespace
