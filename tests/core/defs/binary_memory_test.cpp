/*
 * Tests the block store that keeps its bytes in a growing memory buffer. A store either starts
 * fresh, with a bare header, or takes over bytes handed to it and checks their header before
 * accepting them. The tests write blocks, copy the bytes into a second store and read them back,
 * then try the raw seek and read limits and headers that must be refused.
 */
#include "core/defs/binary_memory.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/error.h"

namespace {

class BinaryMemoryTest : public ::testing::Test {
protected:
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>();
    XiHandle<XiResBinaryMemImp> Fresh() {
        // A null pointer asks for a new store with its own header; bytes passed in are checked
        // instead.
        return XiHandle<XiResBinaryMemImp>(new XiResBinaryMemImp(XiError(errors), nullptr, 0));
    }
    // Returns a copy, so the result stays valid when the store grows or goes away.
    static std::vector<uint8_t> Bytes(const XiResBinaryMemImp& store) {
        const uint8_t* data = nullptr;
        int32_t size = 0;
        store.GetData(data, size);
        return std::vector<uint8_t>(data, data + size);
    }
    // The bytes of the block at first, read through a reading block.
    static std::vector<uint8_t> BlockBytes(XiResBinaryMemImp& store, uint32_t first) {
        XiResBinaryBlock block;
        store.OpenBlock(block, first);
        std::vector<uint8_t> out;
        uint8_t byte;
        // Single bytes never cross more than one extent boundary, so this works however the block
        // was written. It stops at the first failed read, so damage shows up as a short result.
        while (block->Read(&byte, 1))
            out.push_back(byte);
        return out;
    }
};

TEST_F(BinaryMemoryTest, AFreshStoreHasAHeaderAndGrowsByDoublingFrom1024Bytes) {
    auto store = Fresh();
    ASSERT_TRUE(store->IsHeaderAccepted());
    EXPECT_EQ(store->GetCapacity(), 1024);
    EXPECT_EQ(Bytes(*store),
              (std::vector<uint8_t>{0x5A, 0xA5, 0xF1, 0xB1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    XiString name;
    store->GetName(name);
    EXPECT_STREQ(name.c_str(), "Memory");

    std::vector<uint8_t> payload(5000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    XiResBinaryBlock block;
    store->NewBlock(block);
    ASSERT_TRUE(block->Write(payload.data(), static_cast<uint32_t>(payload.size())));
    ASSERT_TRUE(block->Finish());
    // The store needs 12 + 12 + 5000 = 5024 bytes; 1024, 2048 and 4096 are too small.
    EXPECT_EQ(store->GetCapacity(), 8192) << "1024 doubled until the block fits";
    EXPECT_EQ(BlockBytes(*store, block->GetFirstPosition()), payload);

    // The bytes make a store of their own that reads the same block.
    const std::vector<uint8_t> bytes = Bytes(*store);
    XiHandle<XiResBinaryMemImp> copy(
        new XiResBinaryMemImp(XiError(errors), bytes.data(), static_cast<int64_t>(bytes.size())));
    ASSERT_TRUE(copy->IsHeaderAccepted());
    // Block positions are offsets from the start of the store, so they hold in the copy too.
    EXPECT_EQ(BlockBytes(*copy, block->GetFirstPosition()), payload);
    EXPECT_EQ(errors->GetErrorCount(), 0);
}

TEST_F(BinaryMemoryTest, SeekAndReadStayInsideTheBytes) {
    auto store = Fresh();
    ASSERT_EQ(store->SeekRaw(4, false), 0);
    EXPECT_EQ(store->Tell(), 4u);
    // The fresh store holds 12 bytes. The limit is that size, not the capacity of 1024.
    EXPECT_EQ(store->SeekRaw(13, false), 1) << "past the size";
    EXPECT_EQ(store->Tell(), 4u) << "and nothing changed";
    // Counts back from the end: 12 - 2 = 10.
    EXPECT_EQ(store->SeekRaw(2, true), 0);
    EXPECT_EQ(store->Tell(), 10u);
    uint8_t buffer[8] = {0};
    // The read reports failure but still delivers the two bytes it has. The zeroed buffer shows
    // where it stopped.
    EXPECT_EQ(store->ReadRaw(buffer, 8), 0) << "only two bytes are there";
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(buffer[2], 0x00) << "nothing beyond them is delivered";
}

TEST_F(BinaryMemoryTest, ForeignBytesAreCheckedNotTrusted) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t code; // the report, 0 for none
    } cases[] = {
        {"wrong magic", {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 101},
        {"root beyond the store", {0x5A, 0xA5, 0xF1, 0xB1, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0, 0}, 111},
        {"no bytes", {}, 101},
        {"header cut short", {0x5A, 0xA5, 0xF1, 0xB1, 0xFF}, 111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group for each case, so the error at index 0 comes from this store.
        errors = XiMake<XiErrorGroupImp>();
        const uint8_t none = 0;
        // An empty vector may return a null data pointer, which would ask for a fresh store, so
        // the empty case points at a real byte with size 0.
        const uint8_t* data = c.bytes.empty() ? &none : c.bytes.data();
        XiHandle<XiResBinaryMemImp> store(
            new XiResBinaryMemImp(XiError(errors), data, static_cast<int64_t>(c.bytes.size())));
        EXPECT_FALSE(store->IsHeaderAccepted());
        ASSERT_GE(errors->GetErrorCount(), 1);
        EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), c.code);
        // A refused store takes no writes and grows from a sound capacity.
        EXPECT_GE(store->GetCapacity(), 1024);
        XiResBinaryBlock block;
        store->NewBlock(block);
        const uint8_t byte = 1;
        EXPECT_FALSE(block->Write(&byte, 1));
    }
}

} // namespace
