#include "core/blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Bytes(const XiBlobImp& blob) {
    return std::string(reinterpret_cast<const char*>(blob.GetData()), blob.GetSize());
}

TEST(BlobTest, ConstructionCopiesTheBytes) {
    struct Case {
        uint32_t size;
        const char* bytes;
        std::string expected;
        bool hasData;
    };
    const Case cases[] = {
        {3, "abcdef", "abc", true},
        {4, "a\0b\xff", std::string("a\0b\xff", 4), true},
        {0, "ignored", "", false},
        {0, nullptr, "", false},
        {2, nullptr, std::string(2, '\0'), true},
    };
    for (const Case& c : cases) {
        XiBlobImp blob(c.size, c.bytes);
        EXPECT_EQ(blob.GetSize(), c.size);
        EXPECT_EQ(blob.GetData() != nullptr, c.hasData) << "size " << c.size;
        if (c.hasData) {
            EXPECT_EQ(Bytes(blob), c.expected);
            EXPECT_NE(static_cast<const void*>(blob.GetData()), static_cast<const void*>(c.bytes))
                << "the blob owns a copy";
        }
    }
    XiBlobImp empty;
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.GetData(), nullptr);
}

TEST(BlobTest, AllocateAndSetDataReplaceSizeAndBlock) {
    auto blob = XiMake<XiBlobImp>(5, "hello");
    blob->Allocate(8);
    EXPECT_EQ(blob->GetSize(), 8u);
    ASSERT_NE(blob->GetData(), nullptr);
    std::memcpy(blob->GetData(), "12345678", 8);
    EXPECT_EQ(Bytes(*blob), "12345678");

    blob->SetData(2, "xy");
    EXPECT_EQ(Bytes(*blob), "xy");

    blob->Allocate(0);
    EXPECT_EQ(blob->GetSize(), 0u);
    EXPECT_EQ(blob->GetData(), nullptr);

    blob->SetData(3, "abc");
    blob->SetData(0, "abc");
    EXPECT_EQ(blob->GetSize(), 0u);
    EXPECT_EQ(blob->GetData(), nullptr);
}

// The bytes given to SetData may come from the blob's own block, which is
// replaced: they must be copied before it is freed. Under the address
// sanitizer a copy from the freed block fails outright.
TEST(BlobTest, SetDataFromItsOwnBlock) {
    struct Case {
        uint32_t offset;
        uint32_t size;
        std::string expected;
    };
    const Case cases[] = {
        {0, 10, "0123456789"},
        {3, 4, "3456"},
        {9, 1, "9"},
    };
    for (const Case& c : cases) {
        XiBlobImp blob(10, "0123456789");
        blob.SetData(c.size, blob.GetData() + c.offset);
        EXPECT_EQ(Bytes(blob), c.expected) << "offset " << c.offset;
    }
}

// An adopted block stays where it is and goes back to its owner exactly once,
// whichever way the blob lets go of it; replacing it from its own bytes copies
// them before it goes. A release that came twice, or never, or a read of the
// block after it, shows in the owner's count or under the address sanitizer.
TEST(BlobTest, AdoptedBlockGoesBackToItsOwnerOnce) {
    struct Owner {
        std::string block = "0123456789";
        int released = 0;
        static void Release(void* context) noexcept { ++static_cast<Owner*>(context)->released; }
    };
    struct Case {
        const char* what;
        void (*act)(XiBlobImp& blob);
        std::string after;
    };
    const Case cases[] = {
        {"destroyed", [](XiBlobImp&) {}, "34567"},
        {"allocated anew", [](XiBlobImp& blob) { blob.Allocate(2); std::memcpy(blob.GetData(), "ab", 2); }, "ab"},
        {"emptied", [](XiBlobImp& blob) { blob.Allocate(0); }, ""},
        {"set from its own bytes", [](XiBlobImp& blob) { blob.SetData(2, blob.GetData() + 1); }, "45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner;
        {
            auto blob = XiMake<XiBlobImp>(5, reinterpret_cast<uint8_t*>(owner.block.data()) + 3, Owner::Release,
                                          &owner);
            EXPECT_EQ(static_cast<void*>(blob->GetData()), static_cast<void*>(owner.block.data() + 3));
            blob->GetData()[0] = 'x'; // written in place
            EXPECT_EQ(owner.block, "012x456789");
            blob->GetData()[0] = '3';
            c.act(*blob);
            EXPECT_EQ(Bytes(*blob), c.after);
            EXPECT_EQ(owner.released, c.after == "34567" ? 0 : 1);
        }
        EXPECT_EQ(owner.released, 1);
    }
}

}  // namespace
