#include "host/server/message_frame.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resident_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(MessageFrame, HeaderIsFiveLittleEndianWords) {
    MessageHeader header;
    header.length = 0x01020304;
    header.sequence = 7;
    header.replyTo = kMessageNoReply;
    header.flags = kMessageZipped | kMessageEncrypted;
    uint8_t bytes[kMessageHeaderSize];
    EncodeMessageHeader(header, bytes);
    const Bytes expected = {4, 3, 2, 1, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(bytes, bytes + kMessageHeaderSize), expected);
    const MessageHeader back = DecodeMessageHeader(bytes);
    EXPECT_EQ(back.length, header.length);
    EXPECT_EQ(back.sequence, header.sequence);
    EXPECT_EQ(back.replyTo, header.replyTo);
    EXPECT_EQ(back.flags, header.flags);
}

Bytes Compressible(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>("abcabdabe"[i % 9]);
    return data;
}

TEST(MessageFrame, ZipHoldsOneMemberDataAndRoundTrips) {
    // The largest sizes unzip far past the first room of an unzip.
    for (size_t size : {size_t{0}, size_t{1}, size_t{4000}, size_t{70000}, size_t{3000001}}) {
        SCOPED_TRACE(size);
        const Bytes data = Compressible(size);
        Bytes zipped;
        ASSERT_TRUE(ZipMemory(data.data(), static_cast<uint32_t>(data.size()), zipped));
        // A local header of the member "Data" opens the archive.
        ASSERT_GT(zipped.size(), 34u);
        EXPECT_EQ(Bytes(zipped.begin(), zipped.begin() + 4), (Bytes{0x50, 0x4B, 0x03, 0x04}));
        EXPECT_EQ(std::string(zipped.begin() + 30, zipped.begin() + 34), "Data");
        // One member's archive is never as small as a body left unzipped.
        EXPECT_GT(zipped.size(), kMessageZipThreshold);
        Bytes back;
        ASSERT_TRUE(
            UnzipMemory(zipped.data(), static_cast<uint32_t>(zipped.size()), kDefaultLargestMessage, back));
        EXPECT_EQ(back, data);
    }
}

// A peer's archive is checked before anything is allocated for it.
TEST(MessageFrame, DamagedOrOversizedArchivesAreRefused) {
    const Bytes data = Compressible(4000);
    Bytes zipped;
    ASSERT_TRUE(ZipMemory(data.data(), static_cast<uint32_t>(data.size()), zipped));
    const size_t centralSizeAt = zipped.size() - 22 - 46 - 4 + 24; // the central entry's unzipped size
    struct Case {
        const char* what;
        Bytes archive;
        uint32_t largest;
    };
    Bytes flipped = zipped;
    flipped[40] ^= 0x55; // inside the deflated data
    Bytes claimsMore = zipped;
    claimsMore[centralSizeAt + 3] = 0x7F;
    Bytes cut(zipped.begin(), zipped.begin() + zipped.size() / 2);
    Bytes badOffset = zipped;
    badOffset[zipped.size() - 22 + 16] = 0xF0;
    const Case cases[] = {
        {"corrupt data", flipped, kDefaultLargestMessage},
        {"size above the largest", zipped, 3999},
        {"claims a huge size", claimsMore, kDefaultLargestMessage},
        {"cut in half", cut, kDefaultLargestMessage},
        {"directory past the end", badOffset, kDefaultLargestMessage},
        {"not an archive", data, kDefaultLargestMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        EXPECT_FALSE(UnzipMemory(c.archive.data(), static_cast<uint32_t>(c.archive.size()), c.largest, out));
        EXPECT_TRUE(out.empty());
    }
}

// Makes a one-member archive's central entry claim size unzipped bytes.
void ClaimSize(Bytes& zipped, uint32_t size) {
    const size_t centralSizeAt = zipped.size() - 22 - 46 - 4 + 24;
    for (int i = 0; i < 4; ++i)
        zipped[centralSizeAt + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
}

// A member's claimed size is a bound, not an allocation: a small archive
// that claims 256 MiB costs what its bytes unzip to, and is refused.
TEST(MessageFrame, AClaimedSizeCostsOnlyWhatTheBytesUnzipTo) {
    const Bytes data = Compressible(4000);
    Bytes zipped;
    ASSERT_TRUE(ZipMemory(data.data(), static_cast<uint32_t>(data.size()), zipped));
    constexpr uint32_t kClaimed = 256u << 20;
    ClaimSize(zipped, kClaimed);
    for (int round = 0; round < 20; ++round) {
        MessageBytes out;
        EXPECT_FALSE(UnzipMemory(zipped.data(), static_cast<uint32_t>(zipped.size()), kClaimed, out));
        EXPECT_TRUE(out.empty());
        EXPECT_LT(out.capacity(), size_t{1} << 20);
    }
}

// Bytes that zip about as well as text, and bytes that do not zip at all.
Bytes TextLike(size_t size) {
    Bytes data;
    data.reserve(size + 64);
    char line[64];
    for (uint32_t i = 0; data.size() < size; ++i) {
        const int n = std::snprintf(line, sizeof line, "Record %08u Amount %u.%02u Name N%05u\n", i,
                                    (i * 7919u) % 100000u, i % 100u, (i * 31u) % 99991u);
        data.insert(data.end(), line, line + n);
    }
    data.resize(size);
    return data;
}

Bytes Noise(size_t size) {
    Bytes data(size);
    uint32_t state = 2463534242u;
    for (uint8_t& byte : data) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state);
    }
    return data;
}

// A large member unzips straight into one block of its size, however well
// it zipped: no smaller block is filled first and given up, which would
// leave a kept block that misses the next package of that size and make it
// map fresh pages. When the block is freed it is the one kept.
TEST(MessageFrame, ALargeMemberUnzipsIntoOneBlock) {
    constexpr size_t kSize = (size_t{6} << 20) + 5;
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"zeros, deflate's largest ratio", Bytes(kSize, 0)},
        {"text, zipped to a quarter", TextLike(kSize)},
        {"noise, not smaller zipped", Noise(kSize)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes zipped;
        ASSERT_TRUE(ZipMemory(c.data.data(), static_cast<uint32_t>(c.data.size()), zipped));
        message_frame_test::ReleaseKeptBlocks();
        {
            MessageBytes out;
            ASSERT_TRUE(UnzipMemory(zipped.data(), static_cast<uint32_t>(zipped.size()),
                                    kDefaultLargestMessage, out));
            ASSERT_EQ(out.size(), c.data.size());
            EXPECT_EQ(std::memcmp(out.data(), c.data.data(), out.size()), 0);
            EXPECT_EQ(out.capacity(), kSize);
            EXPECT_TRUE(message_frame_test::KeptBlockSizes().empty()) << "a block was given up on the way";
        }
        const std::vector<size_t> kept = message_frame_test::KeptBlockSizes();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_GE(kept[0], kSize);
    }
    message_frame_test::ReleaseKeptBlocks();
}

// A member that claims far more than its bytes unzip to fails having
// touched only the pages it wrote: the block taken for the claim is
// cleansed as far as it was written, not to its end, which would make a
// small frame cost the whole claim. Its bytes are cleansed all the same.
TEST(MessageFrame, AFailedUnzipTouchesOnlyWhatItWrote) {
    const Bytes data = TextLike(size_t{1} << 20);
    Bytes zipped;
    ASSERT_TRUE(ZipMemory(data.data(), static_cast<uint32_t>(data.size()), zipped));
    constexpr uint32_t kClaimed = 96u << 20;
    ClaimSize(zipped, kClaimed);
    message_frame_test::ReleaseKeptBlocks();
    if (!test_memory::ResetPeakResident())
        GTEST_SKIP() << "the system keeps no resettable peak of resident memory";
    const size_t before = test_memory::PeakResidentBytes();
    MessageBytes out;
    EXPECT_FALSE(UnzipMemory(zipped.data(), static_cast<uint32_t>(zipped.size()), kClaimed, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.capacity(), 0u);
    const size_t grown = test_memory::PeakResidentBytes() - before;
    EXPECT_LT(grown, size_t{32} << 20) << "of a claim of " << kClaimed << " bytes";
    message_frame_test::ReleaseKeptBlocks();
}

// Freed large blocks serve the next large bodies: the smallest that fits,
// cut to the size asked; the newest two are kept, 128 MiB in all at most,
// and a block above that bound or below the mapped size is not kept.
TEST(MessageFrame, FreedLargeBlocksServeTheNextLargeBodies) {
    constexpr size_t kMiB = size_t{1} << 20;
    struct Step {
        bool allocate;            // else free the slot's block
        int slot;                 // where the block is held
        size_t mib;               // bytes asked, in MiB
        int sameAs;               // the slot whose block it must reuse; -1 none
        std::vector<size_t> kept; // kept sizes after the step, in MiB, the newest first
    };
    const Step steps[] = {
        {true, 0, 9, -1, {}},   {false, 0, 0, -1, {10}},   {true, 1, 5, 0, {}},         {false, 1, 0, -1, {6}},
        {true, 2, 7, -1, {6}},  {false, 2, 0, -1, {8, 6}}, {true, 3, 5, 1, {8}},        {false, 3, 0, -1, {6, 8}},
        {true, 4, 20, -1, {6, 8}}, {false, 4, 0, -1, {20, 6}}, {true, 5, 130, -1, {20, 6}}, {false, 5, 0, -1, {20, 6}},
        {true, 6, 120, -1, {20, 6}}, {false, 6, 0, -1, {120, 6}}, {true, 7, 3, -1, {120, 6}}, {false, 7, 0, -1, {120, 6}},
    };
    message_frame_test::ReleaseKeptBlocks();
    struct Held {
        uint8_t* block = nullptr;
        size_t bytes = 0;
    } held[8];
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        Held& h = held[step.slot];
        if (step.allocate) {
            h.bytes = step.mib * kMiB;
            h.block = static_cast<uint8_t*>(AllocateMessageBlock(h.bytes));
            // A new block leaves the kept ones as they were (checked below).
            if (step.sameAs >= 0) {
                EXPECT_EQ(h.block, held[step.sameAs].block);
            }
            // Writable to its end, and a cut block reaches no further.
            h.block[0] = 1;
            h.block[h.bytes - 1] = 1;
            if (step.sameAs == 0) { // 10 MiB cut to 6
                errno = 0;
                EXPECT_EQ(::msync(h.block + 6 * kMiB, 4 * kMiB, MS_ASYNC), -1);
                EXPECT_EQ(errno, ENOMEM);
            }
            h.block[0] = h.block[h.bytes - 1] = 0;
        } else {
            FreeMessageBlock(h.block, h.bytes);
        }
        std::vector<size_t> kept;
        for (size_t size : message_frame_test::KeptBlockSizes())
            kept.push_back(size / kMiB);
        EXPECT_EQ(kept, step.kept);
    }
    message_frame_test::ReleaseKeptBlocks();
}

} // namespace
