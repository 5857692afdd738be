#include <gtest/gtest.h>

#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "kfs_test_util.h"

namespace {

class RecordTypesTest : public KfsTest {
protected:
    void SetUp() override {
        KfsTest::SetUp();
        ASSERT_EQ(kfs_open(1, Path("db").c_str()), 1);
    }
};

TEST_F(RecordTypesTest, TypesAreNumberedInDefinitionOrder) {
    EXPECT_EQ(DefineType({{kKfsTypeI32, 4}}), 1);
    EXPECT_EQ(DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, 0}, {kKfsTypeI16, 2}}), 2);
    EXPECT_EQ(g_kfs.typeDef.length, 16) << "3 fields, no keys";
    KfsTypeHeader derived{1, 2, 5};
    KfsFieldDesc own{kKfsTypeDouble, 8};
    EXPECT_EQ(kfs_define_derived_type(&derived, &own), 3);
    KfsTypeHeader header;
    KfsFieldDesc fields[8];
    ASSERT_EQ(kfs_get_type(3, &header, fields), 1);
    EXPECT_EQ(header.fieldCount, 4);
    EXPECT_EQ(header.parentType, 2);
    EXPECT_EQ(header.keyCount, 0) << "the parent's keys are not carried over";
    EXPECT_EQ(fields[3].type, kKfsTypeDouble);
    EXPECT_EQ(kfs_select_type(9), 0);
    EXPECT_EQ(kfs_last_error(), kKfsErrorNoType);
    KfsTypeHeader orphan{1, 9, 0};
    EXPECT_EQ(kfs_define_derived_type(&orphan, &own), 0);
    EXPECT_EQ(kfs_define_type(nullptr, fields, nullptr, nullptr), 0);
    EXPECT_EQ(kfs_last_error(), kKfsErrorArgument);
    // Definitions survive closing.
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(kfs_open(0, Path("db").c_str()), 1);
    ASSERT_EQ(kfs_get_type(2, &header, fields), 1);
    EXPECT_EQ(header.fieldCount, 3);
    EXPECT_EQ(DefineType({{kKfsTypeI16, 2}}), 4);
}

TEST_F(RecordTypesTest, KeyBytesFollowTheLayout) {
    DefineType({{kKfsTypeI32, 4}});
    int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}});
    ASSERT_EQ(type, 2);
    Values v(1);
    v.I32(0, 7);
    uint8_t key[kKfsNodeBuffer];
    ASSERT_EQ(KfsBuildFieldKey(key, g_kfs.typeDef, 0, v.get()[0], nullptr, 1), 12);
    std::vector<uint8_t> expected = {1, 0, 0, 0, 2, 0, 0, 4, 7, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(key, key + 12), expected);
}

TEST_F(RecordTypesTest, ValuesCompareByFieldType) {
    int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed},
                               {kKfsTypeBytes, kKfsIndexed},
                               {kKfsTypeString, kKfsIndexed},
                               {kKfsTypeDouble, 8 | kKfsIndexed}});
    ASSERT_GT(type, 0);
    struct Case {
        const char* name;
        int field;
        std::vector<uint8_t> a, b;
        int sign;
    } cases[] = {
        {"i32 -1 < 1", 0, {0xFF, 0xFF, 0xFF, 0xFF}, {1, 0, 0, 0}, -1},
        {"i32 lowest < highest", 0, {0, 0, 0, 0x80}, {0xFF, 0xFF, 0xFF, 0x7F}, -1},
        {"i32 lowest < -1", 0, {0, 0, 0, 0x80}, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {"i32 equal", 0, {0x39, 0x30, 0, 0}, {0x39, 0x30, 0, 0}, 0},
        {"i32 256 > 255: the high bytes count", 0, {0, 1, 0, 0}, {0xFF, 0, 0, 0}, 1},
        {"i32 cut short: missing bytes read as zero", 0, {0xFF, 0xFF}, {0xFF, 0xFF, 0, 0}, 0},
        {"i32 cut short: 65535 > -1", 0, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, 1},
        {"i32 past four bytes: the first four count", 0, {1, 0, 0, 0, 9}, {1, 0, 0, 0, 3}, 0},
        {"bytes signed: 0x80 < 0x01", 1, {0x80}, {0x01}, -1},
        {"bytes: shorter first", 1, {1, 2}, {1, 2, 3}, -1},
        {"string ab < abc", 2, {'a', 'b', 0}, {'a', 'b', 'c', 0}, -1},
        {"string case: a < A", 2, {'a', 0}, {'A', 0}, -1},
        {"equal strings", 2, {'x', 0}, {'x', 0}, 0},
        {"double -0.5 < 2", 3, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}, {0, 0, 0, 0, 0, 0, 0, 0x40}, -1},
        {"empty before any", 2, {}, {0}, -1},
        {"empty equals nothing, not even empty", 2, {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values va(4), vb(4);
        va.Bytes(c.field, c.a.data(), static_cast<int32_t>(c.a.size()));
        vb.Bytes(c.field, c.b.data(), static_cast<int32_t>(c.b.size()));
        uint8_t ka[kKfsNodeBuffer], kb[kKfsNodeBuffer];
        ASSERT_GT(KfsBuildFieldKey(ka, g_kfs.typeDef, c.field, va.get()[c.field], nullptr, 1), 0);
        ASSERT_GT(KfsBuildFieldKey(kb, g_kfs.typeDef, c.field, vb.get()[c.field], nullptr, 2), 0);
        int r = KfsKeyCompare(ka, kb, 0);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        if (c.sign < 0 && !c.a.empty()) {
            int back = KfsKeyCompare(kb, ka, 0);
            EXPECT_GT(back, 0);
        }
    }
}

TEST_F(RecordTypesTest, CompoundKeysHonourThePartLimit) {
    int16_t type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, 0}}, {2}, {0, 1});
    ASSERT_GT(type, 0);
    Values a(2), b(2);
    a.I32(0, 5).Text(1, "apple");
    b.I32(0, 5).Text(1, "pear");
    uint8_t ka[kKfsNodeBuffer], kb[kKfsNodeBuffer];
    ASSERT_GT(KfsBuildCompoundKey(ka, g_kfs.typeDef, 0, a.get(), 1, 0), 0);
    ASSERT_GT(KfsBuildCompoundKey(kb, g_kfs.typeDef, 0, b.get(), 2, 0), 0);
    EXPECT_EQ(ka[6], 240);
    EXPECT_LT(KfsKeyCompare(ka, kb, 0), 0);
    EXPECT_EQ(KfsKeyCompare(ka, kb, 1), 0);
    ASSERT_GT(KfsBuildCompoundKey(kb, g_kfs.typeDef, 0, b.get(), 2, 1), 0);
    EXPECT_EQ(kb[7], 1 + 4 + 1) << "parts from the limit on are written empty";
}

// A search compares one key against many entries through the key prepared
// once; that must order every pair exactly as the plain comparison does,
// whatever the key holds: other types and fields, empty keys, texts with and
// without their zero or with one inside, compound parts cut short, empty or
// missing, and part limits below and above the key's part count.
TEST_F(RecordTypesTest, APreparedSearchKeyOrdersEntriesAsThePlainComparison) {
    DefineType({{kKfsTypeI32, 4}});
    const int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed},
                                     {kKfsTypeString, kKfsIndexed},
                                     {kKfsTypeDouble, 8 | kKfsIndexed},
                                     {kKfsTypeI16, 2},
                                     {kKfsTypeBytes, kKfsIndexed}},
                                    {2, 3}, {1, 0, 3, 4, 1});
    ASSERT_EQ(type, 2);
    const auto t = static_cast<uint8_t>(type);
    // Raw keys: type (low, high), code, then the key bytes (their count is
    // put in front).
    auto key = [](uint8_t typeLow, uint8_t typeHigh, uint8_t code, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> k = {9, 0, 0, 0, typeLow, typeHigh, code, static_cast<uint8_t>(bytes.size())};
        k.insert(k.end(), bytes.begin(), bytes.end());
        k.resize(kKfsNodeBuffer, 0xEE); // what follows a key in a node is not part of it
        return k;
    };
    const std::vector<std::vector<uint8_t>> keys = {
        key(0xFF, 0x7F, 0, {}),                              // the end entry
        key(1, 0, 0, {5, 0, 0, 0}),                          // another type
        key(t, 0, 0, {}),                                    // empty
        key(t, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF}),              // i32 -1
        key(t, 0, 0, {7, 0, 0, 0}),                          // i32 7
        key(t, 0, 0, {7, 0}),                                // i32 cut short
        key(t, 0, 1, {'a', 'b', 0}),                         // texts
        key(t, 0, 1, {'a', 'b', 'c', 0}),
        key(t, 0, 1, {'A', 'b', 0}),
        key(t, 0, 1, {'a', 'b'}),                            // without its zero
        key(t, 0, 1, {'a', 0, 'z', 0}),                      // a zero inside
        key(t, 0, 2, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}),        // double -0.5
        key(t, 0, 2, {0, 0, 0, 0, 0, 0, 0, 0x40}),           // double 2
        key(t, 0, 4, {0x80, 1}),                             // bytes, signed
        key(t, 0, 4, {0x01}),
        key(t, 0, 9, {1, 2}),                                // a field the type lacks: raw bytes
        key(t, 0, 250, {1, 2}),                              // a key the type lacks
        key(t, 0, 240, {3, 'a', 'b', 0, 4, 7, 0, 0, 0}),     // compound (text, i32)
        key(t, 0, 240, {3, 'a', 'b', 0, 4, 8, 0, 0, 0}),
        key(t, 0, 240, {3, 'a', 'b', 0, 0}),                 // second part empty
        key(t, 0, 240, {3, 'a', 'b', 0}),                    // second part missing
        key(t, 0, 240, {2, 'a', 'b', 4, 7, 0, 0, 0}),        // first text without its zero
        key(t, 0, 240, {9, 'a', 'b', 0}),                    // part longer than the key
        key(t, 0, 240, {0, 4, 7, 0, 0, 0}),                  // first part empty
        key(t, 0, 241, {2, 3, 0, 2, 0x80, 1, 2, 'q', 0}),    // compound (i16, bytes, text)
        key(t, 0, 241, {2, 3, 0, 2, 0x80, 1, 2, 'r', 0}),
        key(t, 0, 241, {2, 3, 0, 1, 0x80, 2, 'q', 0}),
        key(t, 0, 241, {2, 3, 0, 2, 0x80, 1}),
        key(t, 0, 241, {2, 2, 0, 2, 0x80, 1, 2, 'q', 0}),
    };
    for (int parts : {0, 1, 2, 3, 5}) {
        for (size_t i = 0; i < keys.size(); ++i) {
            KfsSearchKey prepared;
            KfsPrepareSearchKey(prepared, keys[i].data(), parts);
            for (size_t j = 0; j < keys.size(); ++j) {
                SCOPED_TRACE("parts " + std::to_string(parts) + ", key " + std::to_string(i) + " against " +
                             std::to_string(j));
                EXPECT_EQ(KfsSearchKeyCompare(prepared, keys[j].data()),
                          KfsKeyCompare(keys[i].data(), keys[j].data(), parts));
            }
        }
    }
}

// Texts of entries are compared where they stand in the node, bounded by
// their bytes; the order must be the plain comparison's for texts of every
// length the wide steps of the comparison meet (short, around 16 and 32
// bytes, longer), differing early, late or only in case, accent or an
// ignored hyphen, one a prefix of the other, with a zero inside at several
// places, or without their zero (the bytes behind them differ).
TEST_F(RecordTypesTest, EntryTextsCompareInPlaceAsThePlainComparison) {
    const int16_t type = DefineType({{kKfsTypeString, kKfsIndexed}}, {1}, {0});
    ASSERT_GT(type, 0);
    const auto t = static_cast<uint8_t>(type);
    const std::string x31(31, 'x');
    const std::string texts[] = {"",
                                 "a",
                                 "A",
                                 "\xe0",
                                 "a-b",
                                 "ab",
                                 std::string(15, 'k'),
                                 std::string(16, 'k'),
                                 std::string(17, 'k'),
                                 std::string(15, 'k') + "l",
                                 x31,
                                 x31 + "x",
                                 x31 + "y",
                                 x31 + "Y",
                                 x31 + "xx",
                                 "00000017:label-of-record-00000119",
                                 "00000017:label-of-record-00000120",
                                 "00000018:label-of-record-00000119",
                                 "updated-00000017:label-of-rec",
                                 std::string(40, 'z'),
                                 std::string(39, 'z') + "-",
                                 std::string(70, 'q') + "r"};
    // Raw keys: a field key (code 0) and a compound key (code 240) of the
    // text; the text ends with its zero, has one inside, or lacks its zero.
    enum class Form { kZero, kZeroInside, kNoZero };
    auto key = [t](uint8_t code, const std::string& text, Form form) {
        std::vector<uint8_t> value(text.begin(), text.end());
        if (form == Form::kZeroInside)
            value.insert(value.begin() + static_cast<std::ptrdiff_t>(value.size() / 2), 0);
        if (form != Form::kNoZero)
            value.push_back(0);
        std::vector<uint8_t> bytes = value;
        if (code != 0) {
            bytes.insert(bytes.begin(), static_cast<uint8_t>(value.size()));
        }
        std::vector<uint8_t> k = {9, 0, 0, 0, t, 0, code, static_cast<uint8_t>(bytes.size())};
        k.insert(k.end(), bytes.begin(), bytes.end());
        k.resize(kKfsNodeBuffer, form == Form::kNoZero ? 'w' : 0xEE); // bytes behind the key
        return k;
    };
    for (uint8_t code : {uint8_t{0}, uint8_t{240}}) {
        std::vector<std::vector<uint8_t>> keys;
        for (const std::string& text : texts)
            for (Form form : {Form::kZero, Form::kZeroInside, Form::kNoZero})
                keys.push_back(key(code, text, form));
        for (size_t i = 0; i < keys.size(); ++i) {
            KfsSearchKey prepared;
            KfsPrepareSearchKey(prepared, keys[i].data(), 0);
            for (size_t j = 0; j < keys.size(); ++j) {
                SCOPED_TRACE("code " + std::to_string(code) + ", key " + std::to_string(i) + " against " +
                             std::to_string(j));
                const int plain = KfsKeyCompare(keys[i].data(), keys[j].data(), 0);
                EXPECT_EQ(KfsSearchKeyCompare(prepared, keys[j].data()), plain);
            }
        }
    }
}

TEST_F(RecordTypesTest, OverlongValuesAreRefusedNotCut) {
    int16_t type = DefineType({{kKfsTypeString, kKfsIndexed}, {kKfsTypeString, 0}}, {1}, {1});
    ASSERT_GT(type, 0);
    Values v(2);
    v.Text(0, std::string(254, 's')).Text(1, std::string(253, 't'));
    uint8_t key[kKfsNodeBuffer];
    EXPECT_GT(KfsBuildFieldKey(key, g_kfs.typeDef, 0, v.get()[0], nullptr, 1), 0) << "254 characters fit";
    EXPECT_GT(KfsBuildCompoundKey(key, g_kfs.typeDef, 0, v.get(), 1, 0), 0);
    v.Text(0, std::string(255, 's')).Text(1, std::string(254, 't'));
    EXPECT_EQ(KfsBuildFieldKey(key, g_kfs.typeDef, 0, v.get()[0], nullptr, 1), -1);
    EXPECT_EQ(KfsBuildCompoundKey(key, g_kfs.typeDef, 0, v.get(), 1, 0), -1);
    uint32_t address = 0;
    EXPECT_EQ(kfs_insert(type, v.get(), &address), 0);
    EXPECT_EQ(address, kKfsNone);
    EXPECT_EQ(kfs_last_error(), kKfsErrorArgument);
    EXPECT_EQ(KfsBlockCount(&g_kfs.data), 0) << "nothing was written";
}

} // namespace
