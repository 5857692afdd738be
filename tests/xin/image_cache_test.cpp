/*
 * Builds bitmaps and icons byte by byte and passes them to the run-length coder, the DIB readers,
 * the file search and the image cache. The bytes arrive as a memory block, as a file in a
 * temporary directory, or through TestResolver, which serves the one image held in ResolverBytes
 * under the name in ResolverName. The cache, its directory and the resolver are global, so the
 * fixture sets them up and clears them around each test. Much of the checking concerns headers
 * that claim more than their data holds: these must give null, and large claims must do so
 * quickly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/message_queue.h"
#include "xin/app.h"
#include "xin/dib.h"
#include "xin/image_cache.h"

namespace {

namespace fs = std::filesystem;

// The offsets used with it, such as 2 and 34, need not be multiples of four, but at + 4 must not
// exceed the size of the vector.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    DibWrite32(b.data() + at, v);
}

// A bitmap file: file header, info header, colours entries, then pixels.
std::vector<uint8_t> BmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t clr_used, uint32_t colors,
                             const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> b(14 + 40 + 4 * colors, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size() + pixels.size()));
    // At this point b holds the headers and the colour table, so its size is the offset of the
    // pixels: 14 + 40 + 8 = 62 with two colours.
    Put32(b, 10, static_cast<uint32_t>(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    Put32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bits);
    Put32(b, 34, static_cast<uint32_t>(pixels.size()));
    Put32(b, 46, clr_used);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Copies the bytes into memory from XinMemoryAlloc, as XinBmpCompress and XinBmpDecompress are
// given it. The tests hand this block over and do not free it afterwards, also when the call
// returns null.
uint8_t* Block(const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<uint8_t*>(XinMemoryAlloc(static_cast<uint32_t>(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// The resolver is a plain function without a context argument, so its answer is kept in statics.
std::vector<uint8_t>& ResolverBytes() {
    static std::vector<uint8_t> bytes;
    return bytes;
}
std::string& ResolverName() {
    static std::string name;
    return name;
}
// Answers to exactly one name, compared with upper and lower case distinct, and gives null for
// others. Each answer is a fresh array from new[], so the receiver can keep or release it without
// touching the stored bytes.
uint8_t* TestResolver(const char* name, uint32_t* size) {
    if (ResolverName() != name)
        return nullptr;
    auto* out = new uint8_t[ResolverBytes().size()];
    std::memcpy(out, ResolverBytes().data(), ResolverBytes().size());
    *size = static_cast<uint32_t>(ResolverBytes().size());
    return out;
}

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnableTestMode();
        // The process id keeps runs going on at the same time apart; the removal after it clears
        // what an ended process with the same id may have left.
        root = fs::temp_directory_path() / ("xin_images_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "images" / "b");
        fs::create_directories(root / "a");
        XinImageCacheInit();
        // The directory is given with a closing slash, yet the paths found below have just one
        // slash at that place.
        XinImageCacheDirectorySet((root / "images/").c_str());
    }
    void TearDown() override {
        // Taken out here, so that no resolver answers for names in the next test.
        XinImageResolverSet(nullptr);
        ResolverName().clear();
        XinImageCacheFree();
        fs::remove_all(root);
    }
    void Touch(const fs::path& p) {
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The search tests compare paths and never decode the file, so one byte is enough.
        std::fputs("x", f);
        std::fclose(f);
    }
    // Turns the allocated result into a string and frees it; null becomes the empty string, which
    // the tests use for not found.
    std::string Find(const char* name) {
        char* found = XinFileFind(name, 1);
        std::string out = found ? found : "";
        XinMemoryFree(found);
        return out;
    }
    fs::path root;
};

TEST_F(ImageCacheTest, CompressionPairsAndRoundTrip) {
    // Runs are stored as count and value with at most 255 in a count, so 300 equal bytes become
    // 255 and 45. A count of 0 starts a literal: its length, then the bytes, as in 0, 3, 1, 2, 3.
    // Eight different bytes would need 2 + 8 = 10, more than they take unpacked, so they stay as
    // they are.
    struct Case {
        const char* name;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> packed; // empty: stays uncompressed
    } cases[] = {
        {"100 equal", std::vector<uint8_t>(100, 7), {100, 7}},
        {"300 equal", std::vector<uint8_t>(300, 9), {255, 9, 45, 9}},
        {"literal then run", {1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {0, 3, 1, 2, 3, 12, 4}},
        {"all different", {1, 2, 3, 4, 5, 6, 7, 8}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file =
            BmpFile(static_cast<int32_t>(c.pixels.size()), 1, 8, 2, 2, c.pixels);
        uint32_t size = 0;
        uint8_t* out = XinBmpCompress(Block(file), static_cast<uint32_t>(file.size()), &size);
        ASSERT_NE(out, nullptr);
        // The file header, the info header and two colours of four bytes: the pixels start at 62.
        const uint32_t at = 14 + 40 + 8;
        if (c.packed.empty()) {
            EXPECT_EQ(size, file.size());
            EXPECT_EQ(DibRead32(out + 30), 0u);
            XinMemoryFree(out);
            continue;
        }
        EXPECT_EQ(DibRead32(out + 30), kXinRleCompression);
        // The packed length is kept in the header's field for important colours, at 50 in the file
        // and at 36 once the file header is gone.
        EXPECT_EQ(DibRead32(out + 50), c.packed.size());
        ASSERT_EQ(size, at + c.packed.size());
        EXPECT_EQ(std::vector<uint8_t>(out + at, out + size), c.packed);
        // The packed DIB (without the file header) expands to the pixels.
        uint32_t dib_size = size - 14;
        auto* dib = static_cast<uint8_t*>(XinMemoryAlloc(dib_size));
        std::memcpy(dib, out + 14, dib_size);
        XinMemoryFree(out);
        uint32_t expanded_size = 0;
        uint8_t* expanded = XinBmpDecompress(dib, dib_size, &expanded_size);
        ASSERT_NE(expanded, nullptr);
        // The expanded pixels follow 40 header bytes and two colours, hence the 48.
        EXPECT_EQ(std::vector<uint8_t>(expanded + 48, expanded + expanded_size), c.pixels);
        XinMemoryFree(expanded);
    }
}

TEST_F(ImageCacheTest, CompressedDataCheckedAgainstItsBlock) {
    // Each row breaks one rule. The packed length must be below the image size, here 4 against 4.
    // It must lie within the block, here 8 with two bytes present. A literal must not run past the
    // end, here nine bytes announced and two present.
    struct Case {
        const char* name;
        uint32_t size_image, clr_important;
        std::vector<uint8_t> packed;
    } cases[] = {
        {"packed not below image size", 4, 4, {4, 1, 0, 0}},
        {"packed count past the block", 10, 8, {5, 1}},
        {"literal past the block", 10, 4, {0, 9, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> dib(40 + 8, 0);
        Put32(dib, 0, 40);
        Put32(dib, 4, c.size_image);
        Put32(dib, 8, 1);
        dib[12] = 1, dib[14] = 8;
        Put32(dib, 16, kXinRleCompression);
        Put32(dib, 20, c.size_image);
        Put32(dib, 32, 2);
        Put32(dib, 36, c.clr_important);
        dib.insert(dib.end(), c.packed.begin(), c.packed.end());
        uint32_t out_size = 0;
        EXPECT_EQ(XinBmpDecompress(Block(dib), static_cast<uint32_t>(dib.size()), &out_size), nullptr);
    }
    // Expansion stops at the image size even when the pairs say more.
    std::vector<uint8_t> dib(40, 0);
    // Three pixels of 24 bits are 9 bytes, padded to a row of 12, which is the image size set
    // here.
    Put32(dib, 0, 40), Put32(dib, 4, 3), Put32(dib, 8, 1), dib[12] = 1, dib[14] = 24;
    Put32(dib, 16, kXinRleCompression), Put32(dib, 20, 12), Put32(dib, 36, 4);
    dib.insert(dib.end(), {200, 5, 9, 6});
    uint32_t out_size = 0;
    uint8_t* out = XinBmpDecompress(Block(dib), static_cast<uint32_t>(dib.size()), &out_size);
    ASSERT_NE(out, nullptr);
    // 40 header bytes and 12 of pixels. The first pair would give 200 bytes and is cut at 12, so
    // the last byte is still a 5 and the pair 9, 6 is never reached.
    EXPECT_EQ(out_size, 52u);
    EXPECT_EQ(out[40], 5);
    EXPECT_EQ(out[51], 5);
    XinMemoryFree(out);
}

TEST_F(ImageCacheTest, SearchPathOrder) {
    Touch(root / "a" / "pic.bmp");
    Touch(root / "images" / "b" / "pic.bmp");
    const std::string absolute = (root / "a").string();
    const std::string under_images = (root / "images").string() + "/b/pic.bmp";
    // The path is walked from its last element to its first, and an empty element ends the walk. A
    // relative element is taken under the image directory, so b means images/b. In "a;;b" only b
    // is reached, in "b;;a" only a. Closing separators of either kind are dropped from an element.
    struct Case {
        const char* name;
        std::string path;
        std::string want;
    } cases[] = {
        {"absolute then relative: relative first", absolute + ";b", under_images},
        {"relative then absolute: absolute first", "b;" + absolute, absolute + "/pic.bmp"},
        {"empty element ends the walk", absolute + ";;b", under_images},
        {"only the gap's left side", "b;;" + absolute, absolute + "/pic.bmp"},
        {"trailing separators", absolute + "/;b\\", under_images},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XinImageCacheSearchPathSet(c.path.c_str());
        EXPECT_EQ(Find("pic.bmp"), c.want);
    }
    XinImageCacheSearchPathSet((absolute + ";;b").c_str());
    fs::remove(root / "images" / "b" / "pic.bmp");
    EXPECT_EQ(Find("pic.bmp"), ""); // "a" lies before the gap
    // A name of 300 characters, longer than common file systems allow, simply counts as not found.
    EXPECT_EQ(Find(std::string(300, 'x').c_str()), "");
    // Without the search path only the name and the two directories count.
    Touch(root / "images" / "direct.bmp");
    // The 0 switches the search path off; the file is still found, because the image directory
    // itself is looked into.
    char* found = XinFileFind("direct.bmp", 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), (root / "images").string() + "/direct.bmp");
    XinMemoryFree(found);
    // The resolver's names are found as they are.
    ResolverName() = "from-resolver";
    ResolverBytes() = {1, 2, 3};
    XinImageResolverSet(TestResolver);
    // No such file exists: the name comes back unchanged, without a directory, because the
    // resolver knows it.
    EXPECT_EQ(Find("from-resolver"), "from-resolver");
    // With 0 as the last argument, a name known to the resolver alone is not found.
    char* refused = XinFileFindEx("from-resolver", 1, 0);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(ImageCacheTest, BuiltInUnlessResolverHasItAndReferenceCounts) {
    void* combo = XinImageCacheLoad("combo.bmp", kXinImageBitmap, 0, 1, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // The cache compares names without regard to case, so this is the same object with a second
    // reference.
    EXPECT_EQ(XinImageCacheLoad("COMBO.BMP", kXinImageBitmap, 0, 1, nullptr, nullptr), combo);
    // A different third argument makes a separate entry for the same name, hence the two entries
    // below.
    void* mapped = XinImageCacheLoad("combo.bmp", kXinImageBitmap, 0x1000, 1, nullptr, nullptr);
    EXPECT_NE(mapped, combo);
    EXPECT_EQ(XinImageCacheGet()->entries.size(), 2u);
    plat::BITMAP info{};
    static_cast<plat::CBitmap*>(combo)->GetBitmap(&info);
    EXPECT_GT(info.bmWidth, 4);
    EXPECT_TRUE(XinImageCacheRelease(combo, kXinImageBitmap));
    EXPECT_TRUE(XinImageCacheRelease(combo, kXinImageBitmap));
    // Two loads allow two successful releases. The third finds the entry gone and returns false,
    // and the entry made with 0x1000 is still there.
    EXPECT_FALSE(XinImageCacheRelease(combo, kXinImageBitmap));
    EXPECT_EQ(XinImageCacheGet()->entries.size(), 1u);
    // Empties the cache, so that the loads below cannot be answered by the built-in image kept
    // under the same name.
    XinImageCacheClear();

    // 2 x 2 at 24 bits, run-length packed, handed over by the resolver.
    std::vector<uint8_t> pixels(16, 0x40);
    std::vector<uint8_t> file = BmpFile(2, 2, 24, 0, 0, pixels);
    uint32_t size = 0;
    uint8_t* packed = XinBmpCompress(Block(file), static_cast<uint32_t>(file.size()), &size);
    ResolverBytes().assign(packed, packed + size);
    XinMemoryFree(packed);
    ResolverName() = "combo.bmp";
    XinImageResolverSet(TestResolver);
    void* mine = XinImageCacheLoad("combo.bmp", kXinImageBitmap, 0x1000, 1, nullptr, nullptr);
    ASSERT_NE(mine, nullptr);
    static_cast<plat::CBitmap*>(mine)->GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    // The load asked for 0x1000, but the entry of an image from the resolver records no flags.
    EXPECT_EQ(XinImageCacheGet()->entries.back()->flags, 0u);
    // A packed form whose count is not below the image size is refused.
    Put32(ResolverBytes(), 50, 100);
    // A new name is needed: combo.bmp is in the cache by now and would be returned without the
    // bytes being looked at.
    ResolverName() = "bad.bmp";
    EXPECT_EQ(XinImageCacheLoad("bad.bmp", kXinImageBitmap, 0, 1, nullptr, nullptr), nullptr);
    // Pixels past the end of the resolver's data are refused.
    ResolverName() = "short.bmp";
    ResolverBytes() = BmpFile(5, 4, 24, 0, 0, std::vector<uint8_t>(48, 1));
    Put32(ResolverBytes(), 34, 0); // the image size is computed: 64 bytes, 16 past the end
    EXPECT_EQ(XinImageCacheLoad("short.bmp", kXinImageBitmap, 0, 1, nullptr, nullptr), nullptr);
    // Nothing found: no entry.
    EXPECT_EQ(XinImageCacheLoad("missing.bmp", kXinImageBitmap, 0, 1, nullptr, nullptr), nullptr);
    // The refused loads left nothing behind; the one entry is the resolver's combo.bmp.
    EXPECT_EQ(XinImageCacheGet()->entries.size(), 1u);
}

TEST_F(ImageCacheTest, BitmapsClaimingMoreThanTheirBytesAreRefusedAtOnce) {
    XinImageResolverSet(TestResolver);
    // A kilobyte claiming 16384 x 16384 pixels of 8 bits (2^28 bytes).
    auto claiming = [](uint32_t compression, uint32_t size_image, uint32_t packed) {
        std::vector<uint8_t> b = BmpFile(16384, 16384, 8, 2, 2, std::vector<uint8_t>(1024 - 62, 0x11));
        Put32(b, 30, compression);
        Put32(b, 34, size_image);
        Put32(b, 50, packed);
        return b;
    };
    // The time limit checks that the refusal comes from the sizes in the header, before a claimed
    // image of 2^28 bytes is allocated or filled.
    const auto quick = [](const std::function<bool()>& refused) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(refused());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
    };
    // 900 packed bytes are at most 450 pairs of up to 255 bytes each, 114750 in all and far below
    // 2^28. In the last row the stated 2000 bytes could be reached, but the rows by width and
    // height could not, so both figures have to be checked.
    struct Stored {
        const char* name;
        std::vector<uint8_t> bytes;
    } stored[] = {
        {"rows the file does not hold", claiming(0, 900, 0)},
        {"an image size the file does not hold", claiming(0, 0x7FFF0000, 0)},
        {"more than the packed pairs expand to", claiming(kXinRleCompression, 1 << 28, 900)},
        {"rows past what the packed pairs expand to", claiming(kXinRleCompression, 2000, 900)},
    };
    for (const Stored& c : stored) {
        SCOPED_TRACE(c.name);
        ResolverName() = "claims.bmp";
        ResolverBytes() = c.bytes;
        // The same name can serve each case, because a refused image leaves no entry that would
        // answer the next load.
        quick([] {
            return XinImageCacheLoad("claims.bmp", kXinImageBitmap, 0, 1, nullptr, nullptr) == nullptr;
        });
        // Offset 30 holds the compression; the uncompressed cases have nothing to expand and end
        // here.
        if (DibRead32(c.bytes.data() + 30) != kXinRleCompression)
            continue;
        // The same packed DIB expanded on its own.
        const std::vector<uint8_t> dib(c.bytes.begin() + 14, c.bytes.end());
        quick([&] {
            uint32_t out_size = 0;
            return XinBmpDecompress(Block(dib), static_cast<uint32_t>(dib.size()), &out_size) == nullptr;
        });
    }
    // The first case multiplies about 2^31 by 2^31 by 2^16 bits, some 2^78 and too much for 64
    // bits. In the second, one row of 2^31 pixels at 4 bytes takes 2^33 bytes, too much for 32
    // bits. A product that wrapped round could look small enough to be accepted.
    struct File {
        const char* name;
        int32_t width, height;
        uint16_t bits;
        uint32_t size_image;
    } files[] = {
        {"an image size past 64 bits", INT32_MAX, INT32_MAX, 0xFFFF, 0},
        {"a row past 32 bits", INT32_MAX, 1, 32, 0},
        {"an image size the file does not hold", 16, 16, 8, 0x7FFF0000},
        {"rows the file does not hold", 16384, 16384, 8, 900},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> bytes =
            BmpFile(f.width, f.height, 8, 2, 2, std::vector<uint8_t>(1024 - 62, 0x11));
        // Both bytes are written here, because BmpFile stores just the low one and 0xFFFF needs
        // two.
        bytes[28] = static_cast<uint8_t>(f.bits), bytes[29] = static_cast<uint8_t>(f.bits >> 8);
        Put32(bytes, 34, f.size_image);
        const fs::path p = root / "claims.bmp";
        FILE* out = std::fopen(p.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        quick([&] {
            uint32_t size = 0;
            return DibFileRead(p.c_str(), &size) == nullptr;
        });
    }
}

TEST_F(ImageCacheTest, IconDirectoryCheckedAgainstItsBlock) {
    ResolverName() = "icon.ico";
    XinImageResolverSet(TestResolver);
    // An icon starts with 6 bytes and 16 more per image. The first case announces two images, so
    // 38 bytes, and has 8. The last one places 1000 bytes (0xE8, 3) at offset 22, which is exactly
    // where its block ends.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"shorter than its directory", {0, 0, 1, 0, 2, 0, 16, 16}},
        {"seven images", std::vector<uint8_t>{0, 0, 1, 0, 7, 0}},
        {"image past the end", {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0xE8, 3, 0, 0, 22, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResolverBytes() = c.bytes;
        // Grown to 6 + 7 * 16 + 400 = 518 bytes, so that the directory itself fits and a short
        // block is not the reason for the refusal.
        if (std::string(c.name) == "seven images")
            ResolverBytes().resize(6 + 7 * 16 + 400, 0);
        EXPECT_EQ(XinIconFromData("icon.ico"), nullptr);
    }
}

TEST_F(ImageCacheTest, DibMeasuresAndFileRead) {
    // Table entries take 3 bytes after a 12-byte header and 4 after a 40-byte one: 256 colours
    // make 768 bytes in the first, 16 make 64 in the second. A stated count replaces the full one,
    // so 5 colours make 20 bytes. At 24 and 32 bits there is no table.
    struct Case {
        const char* name;
        uint32_t header_size;
        uint16_t bits;
        uint32_t clr_used;
        uint32_t colors, palette;
    } cases[] = {
        {"core 8 bits", 12, 8, 0, 256, 768},      {"info 4 bits", 40, 4, 0, 16, 64},
        {"info 8 bits, 5 used", 40, 8, 5, 5, 20}, {"info 24 bits", 40, 24, 0, 0, 0},
        {"info 32 bits", 40, 32, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> h(40, 0);
        Put32(h, 0, c.header_size);
        // The 12-byte header keeps its bit count at offset 10 and has no field for the colours
        // used; the 40-byte one keeps them at 14 and 32.
        if (c.header_size == 12)
            h[10] = static_cast<uint8_t>(c.bits);
        else
            h[14] = static_cast<uint8_t>(c.bits), Put32(h, 32, c.clr_used);
        EXPECT_EQ(DibColorCount(h.data()), c.colors);
        EXPECT_EQ(DibPaletteSize(h.data()), c.palette);
        EXPECT_EQ(DibBits(h.data()), h.data() + c.header_size + c.palette);
    }
    plat::BITMAPINFOHEADER info{};
    info.biWidth = 3, info.biBitCount = 24;
    // 3 pixels of 3 bytes are 9, rounded up to the next multiple of four.
    EXPECT_EQ(DibRowWidth(&info), 12);

    // A stated count of 0 at 8 bits is filled in as 256 by the reader. With offset_zero the file
    // gives no place for its pixels, and they are taken from directly behind the colour table.
    struct FileCase {
        const char* name;
        uint16_t bits;
        uint32_t clr_used, colors_in_file;
        size_t pixels;
        bool offset_zero;
        uint32_t want_clr_used; // ~0u: refused
    } files[] = {
        {"8 bits, no count", 8, 0, 256, 4, false, 256},  {"24 bits", 24, 0, 0, 12, false, 0},
        {"32 bits has no table", 32, 0, 0, 4, false, 0}, {"pixels after the table", 8, 2, 2, 4, true, 2},
        {"truncated", 24, 0, 0, 5, false, ~0u},
    };
    for (const FileCase& f : files) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> pixels(f.pixels, 0x5A);
        std::vector<uint8_t> bytes = BmpFile(1, 1, f.bits, f.clr_used, f.colors_in_file, pixels);
        // With an image size of 0 the reader has to compute it, so the truncated case is measured
        // by its width and height.
        Put32(bytes, 34, f.name == std::string("truncated") ? 0 : static_cast<uint32_t>(f.pixels));
        if (f.offset_zero)
            Put32(bytes, 10, 0);
        // Cuts the five pixel bytes to three, one short of the four that a padded row of one
        // 24-bit pixel takes.
        if (f.name == std::string("truncated"))
            bytes.resize(bytes.size() - 2), Put32(bytes, 22, 1);
        const fs::path p = root / "f.bmp";
        FILE* out = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        uint32_t size = 0;
        uint8_t* dib = DibFileRead(p.c_str(), &size);
        if (f.want_clr_used == ~0u) {
            EXPECT_EQ(dib, nullptr);
            continue;
        }
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(DibRead32(dib + 32), f.want_clr_used);
        // The file header is not part of the result. The 8-bit case without a count gives 40 +
        // 1024 + 4 = 1068 bytes.
        EXPECT_EQ(size, 40 + 4 * f.want_clr_used + f.pixels);
        // The last byte still has the fill value, so the pixels were read through to their end.
        EXPECT_EQ(dib[size - 1], 0x5A);
        plat::HPALETTE palette = DibPaletteCreate(dib);
        // Without a colour table there is no palette and the result is null, which is why the
        // delete below is conditional.
        EXPECT_EQ(palette != nullptr, f.want_clr_used != 0);
        if (palette)
            plat::DeleteObject(palette);
        XinMemoryFree(dib);
    }
}

} // namespace
