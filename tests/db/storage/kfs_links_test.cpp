/*
 * Links records of two types and reads the link fields back to check that a link is stored on the
 * owner and on the member alike. The fixture opens a new set, defines both types and adds one
 * owner; each test adds its own members, changes links through kfs_link and compares the raw field
 * bytes or the decoded addresses. All calls work on the set opened last, so the fixture must open
 * it before types or records are made.
 */
#include <gtest/gtest.h>

#include "kfs_test_util.h"

namespace {

class KfsLinksTest : public KfsTest {
protected:
    void SetUp() override {
        KfsTest::SetUp();
        ASSERT_EQ(kfs_open(1, Path("db").c_str()), 1);
        owners_ = DefineType({{kKfsTypeI32, 4}, {kKfsTypeLinks, 0}});
        members_ = DefineType({{kKfsTypeI32, 4}, {kKfsTypeLinks, 0}});
        owner_ = Add(owners_, 1);
        list_ = kfs_array_new(4, 4);
    }
    void TearDown() override {
        kfs_array_free(list_);
        KfsTest::TearDown();
    }
    // Field 1 is left unset, so a new record starts without links. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    uint32_t Add(int16_t type, int32_t id) {
        Values v(2);
        v.I32(0, id);
        uint32_t a = 0;
        EXPECT_EQ(kfs_insert(type, v.get(), &a), 1);
        return a;
    }
    std::vector<uint8_t> Links(int16_t type, uint32_t address) {
        Values v(2);
        EXPECT_EQ(kfs_read(type, address, v.get()), 1);
        return v.AsBytes(1);
    }
    // The addresses of one entry of a record's link field.
    std::vector<uint32_t> Members(int16_t type, uint32_t address, int16_t set, int16_t other) {
        Values v(2);
        EXPECT_EQ(kfs_read(type, address, v.get()), 1);
        KfsArray* out = kfs_array_new(4, 4);
        int32_t pos = 0;
        kfs_link_members(set, other, v.get()[1], out, &pos);
        auto result = Addresses(out);
        kfs_array_free(out);
        return result;
    }
    // Refills the shared list_ on each call, so nothing carries over from the call before; the
    // owner side is always owner_.
    int Link(int op, int16_t set, std::vector<uint32_t> members) {
        list_->count = 0;
        EXPECT_TRUE(kfs_array_append(list_, static_cast<int32_t>(members.size()), members.data()));
        return kfs_link(op, set, owners_, owner_, members_, list_);
    }
    int16_t owners_ = 0, members_ = 0;
    uint32_t owner_ = 0;
    KfsArray* list_ = nullptr;
};

TEST_F(KfsLinksTest, LinksLiveOnBothSides) {
    uint32_t m1 = Add(members_, 10), m2 = Add(members_, 11);
    // Given out of order and then m1 once more: the owner must still list m1, m2, sorted and
    // without a duplicate.
    ASSERT_EQ(Link(kKfsLinkAdd, 2, {m2, m1}), 1);
    ASSERT_EQ(Link(kKfsLinkAdd, 2, {m1}), 1);
    EXPECT_EQ(Members(owners_, owner_, 2, members_), (std::vector<uint32_t>{m1, m2}));
    // The member holds the same link under the negated set id, 2 becoming -2, with the owner's
    // type.
    EXPECT_EQ(Members(members_, m1, -2, owners_), std::vector<uint32_t>{owner_});
    ASSERT_EQ(Link(kKfsLinkAdd, -1, {m1}), 1);
    std::vector<uint8_t> field = Links(owners_, owner_);
    ASSERT_GE(field.size(), 6u);
    EXPECT_EQ(int16_t(field[2] | (field[3] << 8)), -1) << "entries sorted by set id";
    auto before = Links(members_, m2);
    ASSERT_EQ(Link(kKfsLinkRemove, -1, {m2}), 1) << "removing a missing link succeeds";
    EXPECT_EQ(Links(members_, m2), before);
    ASSERT_EQ(Link(kKfsLinkRemove, 2, {m1, m2}), 1);
    ASSERT_EQ(Link(kKfsLinkRemove, -1, {m1}), 1);
    EXPECT_TRUE(Links(owners_, owner_).empty());
    EXPECT_TRUE(Links(members_, m1).empty());
    list_->count = 0;
    EXPECT_EQ(kfs_link_query(0, owners_, owner_, 0, list_), 0);
    int32_t pos;
    EXPECT_EQ(kfs_link_members(1, 1, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(kfs_last_error(), kKfsErrorArgument);
    (void)pos;
}

TEST_F(KfsLinksTest, FailedLinkChangesNoRecord) {
    uint32_t m1 = Add(members_, 10);
    auto ownerBefore = Links(owners_, owner_);
    // m1 is valid and stands first, so this shows that it is not left linked when a later member
    // fails.
    EXPECT_EQ(Link(kKfsLinkAdd, 3, {m1, 0x7FFF0001u}), 0) << "the second member does not exist";
    EXPECT_EQ(Links(owners_, owner_), ownerBefore);
    EXPECT_TRUE(Links(members_, m1).empty());
}

TEST_F(KfsLinksTest, An16383rdAddressIsRefused) {
    std::vector<uint32_t> many;
    for (int i = 0; i < kKfsLinkMaxAddresses; ++i)
        many.push_back(static_cast<uint32_t>(i + 1) * 8); // fake member addresses, owner side only
    Values v(2);
    v.I32(0, 1);
    // An entry is a two-byte length, set id and type, then four bytes per address: 16382 addresses
    // make 6 + 65528 = 65534 bytes, while one more would need 65538, beyond a 16-bit length.
    std::vector<uint8_t> entry(6 + 4 * many.size());
    entry[0] = uint8_t(entry.size());
    entry[1] = uint8_t(entry.size() >> 8);
    entry[2] = 4;
    entry[4] = uint8_t(members_);
    for (size_t i = 0; i < many.size(); ++i) {
        uint32_t a = many[i];
        std::memcpy(&entry[6 + 4 * i], &a, 4);
    }
    v.Bytes(1, entry.data(), static_cast<int32_t>(entry.size()));
    uint32_t full = 0;
    ASSERT_EQ(kfs_insert(owners_, v.get(), &full), 1);
    // A real record, so the refusal comes from the full entry and not from a missing member.
    uint32_t m = Add(members_, 5);
    list_->count = 0;
    ASSERT_TRUE(kfs_array_append(list_, 1, &m));
    EXPECT_EQ(kfs_link(kKfsLinkAdd, 4, owners_, full, members_, list_), 0);
    EXPECT_EQ(Links(owners_, full), entry);
    EXPECT_TRUE(Links(members_, m).empty());
}

} // namespace
