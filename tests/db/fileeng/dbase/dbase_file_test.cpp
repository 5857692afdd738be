// The table file: its layout, value conversion, appending and rewriting.

#include <clocale>
#include <cstdio>
#include <ctime>

#include "tests/db/fileeng/dbase/dbase_test_support.h"

namespace {

using namespace dbasetest;

const char* const kShop = "Name( Shop )\n"
                          "Table { Name( Items )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Label ) DataType( VarString ) Length( 20 ) }\n"
                          "  Field { Name( Price ) DataType( Double ) }\n"
                          "  Field { Name( InStock ) DataType( Boolean ) }\n"
                          "  Key { Part( Id ) }\n"
                          "  Index { Name( ByLabel ) Part( Label ) } }\n";

class DBaseFileTest : public DBaseTest {
protected:
    void SetUp() override {
        DBaseTest::SetUp();
        db = Define(kShop);
        items = Table(db);
    }
    XiHandle<XiDbDBaseDatabaseImp> db;
    XiDbDBaseTableImp* items = nullptr;
};

TEST_F(DBaseFileTest, CreatedFileHasTheHeaderAndDescriptorLayout) {
    XiHandle<XiDbDBaseDatabaseImp> wide = Define("Name( Wide )\n"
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
    struct Field {
        const char* name;
        char type;
        int width;
    } fields[] = {{"Code", 'C', 7},  {"Note", 'C', 80},   {"Small", 'N', 6}, {"Big", 'N', 11},
                  {"Ratio", 'N', 10}, {"Amount", 'N', 18}, {"Flag", 'L', 5},  {"Sized", 'N', 4}};
    const int n = 8;
    int record = 1;
    ASSERT_EQ(b.size(), static_cast<size_t>(32 * n + 33));
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(Le(b, 4, 4), 0u);
    EXPECT_EQ(Le(b, 8, 2), static_cast<uint32_t>(32 * n + 33));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(fields[i].name);
        const size_t d = 32 + 32 * static_cast<size_t>(i);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[d])), fields[i].name);
        EXPECT_EQ(b[d + 10], 0);
        EXPECT_EQ(b[d + 11], fields[i].type);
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
    EXPECT_EQ(b[1], local.tm_year);
    EXPECT_EQ(b[2], local.tm_mon + 1);
    EXPECT_EQ(b[3], local.tm_mday);
}

TEST_F(DBaseFileTest, TypesWithoutFieldAndCollidingNamesRefuseCreation) {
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

TEST_F(DBaseFileTest, ValuesComeBackAsStoredWhateverTheProcessLocale) {
    ASSERT_TRUE(Create(db, "shop"));
    const char* saved = std::setlocale(LC_ALL, nullptr);
    const std::string restore = saved ? saved : "C";
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.utf8"));
    struct Case {
        const char* id;
        const char* label; // null: null
        const char* price;
        const char* inStock;
        std::vector<const char*> stored; // the fields' texts in the record
        const char* readBack;
    } cases[] = {
        {"1", "Tea", "12.5", "TRUE", {"1", "Tea", "12.5", "TRUE"}, "1,Tea,12.5,TRUE"},
        {"2", nullptr, "-0.25", "FALSE", {"2", "", "-0.25", "FALSE"}, "2,null,-0.25,FALSE"},
        {"3", "  padded", nullptr, nullptr, {"3", "  padded", "", ""}, "3,padded,null,null"},
        {"-40", "x", "1e+100", "TRUE", {"-40", "x", "1e+100", "TRUE"}, "-40,x,1e+100,TRUE"},
        // Rounded to the digits its field holds.
        {"5", "y", "-0.3333333333333333", "TRUE", {"5", "y", "-0.333333333333333", "TRUE"},
         "5,y,-0.333333333333333,TRUE"},
    };
    const size_t widths[] = {11, 20, 18, 5};
    const int32_t length = 1 + 11 + 20 + 18 + 5;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.id);
        ASSERT_TRUE(Insert(*items, {k.id, k.label, k.price, k.inStock}));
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
        const size_t at = 32 * 4 + 33 + i * length;
        ASSERT_GE(b.size(), at + length);
        EXPECT_EQ(std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + length)),
                  stored);
    }
    std::setlocale(LC_ALL, restore.c_str());
}

TEST_F(DBaseFileTest, FieldsOfAHandWrittenFileReadByTheirTypeLetter) {
    auto record = [](const char* id, const char* label, const char* ok, const char* when) {
        return " " + Pad(id, 4) + Pad(label, 6) + Pad(ok, 1) + Pad(when, 8);
    };
    WriteBytes("hand.dbf", HandFile({{"ID", 'N', 4}, {"LABEL", 'C', 6}, {"OK", 'L', 1}, {"WHEN", 'D', 8}},
                                    {record(" 1", "Tea", "T", "20240101"), record("2.50", "   ", "?", ""),
                                     record("3", " abc", "F", "19991231"), record(" 4x", "", "t", "")}));
    auto hand = Define("Name( Hand ) Table { Name( T )\n"
                       "  Field { Name( id ) DataType( Double ) }\n"
                       "  Field { Name( Label ) DataType( VarString ) Length( 6 ) }\n"
                       "  Field { Name( Ok ) DataType( Boolean ) }\n"
                       "  Field { Name( When ) DataType( Boolean ) }\n"
                       "  Key { Part( id ) } }\n");
    ASSERT_TRUE(Open(hand, "hand")) << testing::PrintToString(Reports());
    // Names match without regard to case; N reads the leading number, C
    // blanks read null, L T/t/F and ?; another letter is read as a logical
    // (a date starting with 1 reads true, one starting with 2 null).
    EXPECT_EQ(Walk(*Table(hand)), "1,Tea,TRUE,null\n2.5,null,null,null\n3,abc,FALSE,TRUE\n4,null,TRUE,null\n");
}

} // namespace
