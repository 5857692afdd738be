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
