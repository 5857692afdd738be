// The comparison of screen images over bitmap files written here, and the
// ReplayError rows it writes.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testrec/recorder_fixture.h"

namespace testrectest {
namespace {

// A bitmap file of the depth whose pixel (r, c) of the bottom-up rows is
// pixel(r, c); a negative height writes the rows top-down.
struct BitmapShape {
    // The defaults give a small valid image, and each test shape departs from them in few fields.
    // The sign of height matters only in the header; the number of rows is its absolute value.
    int32_t width = 3, height = 2, bits = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette; // 0x00RRGGBB, for depths up to 8
    // Gives each pixel its own value within such a small image: at (1, 2) it is 0x102030 + 16 + 2
    // = 0x102042.
    uint32_t (*pixel)(int32_t r, int32_t c) = [](int32_t r, int32_t c) {
        return uint32_t(0x102030 + r * 16 + c);
    };
    size_t cut = 0;            // bytes left off the end
    int32_t claimedWidth = 0;  // a width the header gives instead of width's
};

// Writes the lowest byte first, so 40 becomes 28 00 00 00 in hex. The string must already reach
// past at + 3, since nothing is appended.
void Put32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = char(v >> (8 * i));
}

std::string BitmapBytes(const BitmapShape& s) {
    const int32_t rows = s.height < 0 ? -s.height : s.height;
    // Bitmap rows are padded to whole groups of four bytes. Three pixels of 24 bits are 72 bits:
    // (72 + 31) / 32 is 3, times 4 gives 12 bytes, of which 9 hold pixels.
    const int32_t stride = ((s.bits * s.width + 31) / 32) * 4;
    const size_t table = s.palette.size() * 4;
    // The whole file is laid out as zeros first, so padding and unset header fields are zero. The
    // default shape takes 54 + 2 * 12 = 78 bytes.
    std::string out(54 + table + size_t(stride) * rows, '\0');
    out[0] = 'B', out[1] = 'M';
    Put32(out, 2, uint32_t(out.size()));
    Put32(out, 10, uint32_t(54 + table));
    Put32(out, 14, 40);
    // Only the header gets the claimed width. Stride and file size still follow the real one, so
    // the header can promise more than the file holds.
    Put32(out, 18, uint32_t(s.claimedWidth ? s.claimedWidth : s.width));
    Put32(out, 22, uint32_t(s.height));
    out[26] = 1;
    out[28] = char(s.bits);
    Put32(out, 30, s.compression);
    Put32(out, 46, uint32_t(s.palette.size()));
    for (size_t i = 0; i < s.palette.size(); ++i)
        Put32(out, 54 + 4 * i, s.palette[i]);
    auto* pixels = reinterpret_cast<uint8_t*>(out.data() + 54 + table);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < s.width; ++c)
            XiCvTestControllerImp::SetPixel(s.pixel(r, c), pixels, r, c, stride, s.bits);
    // Cut last, when the header is complete, so the size field still gives the full length: with 4
    // bytes off, the file has 74 while the field says 78.
    out.resize(out.size() - s.cut);
    return out;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(RecorderTest, ScreenImagesAreComparedByHeaderThenPixelIntoReplayErrorRows) {
    DefineSuite();
    const BitmapShape plain;
    BitmapShape wider = plain, deeper = plain, compressed = plain, threeOff = plain, cut = plain,
               topDown = plain;
    wider.width = 4;
    deeper.bits = 32;
    compressed.compression = 1;
    // Exactly three pixels are off, each by one in the lowest byte, so even the smallest
    // difference has to be found. They lie in both rows to show the order in which they are
    // painted.
    threeOff.pixel = [](int32_t r, int32_t c) {
        const bool off = (r == 0 && c == 1) || (r == 1 && c == 0) || (r == 1 && c == 2);
        return uint32_t(0x102030 + r * 16 + c + (off ? 1 : 0));
    };
    cut.cut = 4;
    topDown.height = -2;
    // At 32 bits a row of this width is 0x20000000C bytes: 12 in 32 bits.
    BitmapShape huge = plain;
    // Four bytes for each of 0x40000003 pixels make 0x10000000C, whose low 32 bits are 12. That is
    // just the real row length of three 32-bit pixels, so a product cut to 32 bits would seem to
    // fit the file.
    huge.bits = 32, huge.claimedWidth = 0x40000003;
    BitmapShape grey8 = plain, other8 = plain;
    grey8.bits = other8.bits = 8;
    grey8.palette = {0x000000, 0x808080, 0xFFFFFF, 0x00FF00};
    other8.palette = {0x000000, 0x808081, 0xFFFFFF, 0x00FF00};
    // Both images hold the same indexes 0, 1, 2 in each row, so the last digit of the second
    // palette entry is all that sets them apart.
    grey8.pixel = other8.pixel = [](int32_t, int32_t c) { return uint32_t(c % 3); };
    struct Case {
        const char* name;
        BitmapShape recorded, fresh;
        const char* type;    // ErrorType of the one row; null: no row
        const char* message; // its Message
        bool withFiles;      // SavedFile and NewFile set
    } const cases[] = {
        {"equal images", plain, plain, nullptr, nullptr, false},
        {"another size", plain, wider, "100", "3147", true},
        {"another depth", plain, deeper, "100", "3148", true},
        {"a compressed image", plain, compressed, "50", "3149", false},
        {"another colour table", grey8, other8, "100", "3150", true},
        {"three pixels differ", plain, threeOff, "100", "3151", true},
        {"a file shorter than its pixels", plain, cut, "50", "605 ", false},
        {"rows top-down", plain, topDown, "100", "3147", true},
        {"rows wider than the file", huge, huge, "50", "605 ", false},
    };
    const std::string data = std::string(Controller().GetFolder().c_str()) + "/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(data + "recorded.bmp", std::ios::binary) << BitmapBytes(c.recorded);
        std::ofstream(data + "fresh.tmp", std::ios::binary) << BitmapBytes(c.fresh);
        // Rows of earlier cases stay in the table, so a finding shows as one more row than before.
        const size_t before = Records("ReplayError").size();
        Controller().CompareBitmapFiles(XiString((data + "recorded.bmp").c_str()),
                                        XiString((data + "fresh.tmp").c_str()));
        const std::vector<Record> rows = Records("ReplayError");
        if (!c.type) {
            EXPECT_EQ(rows.size(), before);
            EXPECT_FALSE(std::filesystem::exists(data + "fresh.tmp")) << "an equal capture is not kept";
            continue;
        }
        ASSERT_EQ(rows.size(), before + 1);
        const Record& row = rows.back();
        EXPECT_EQ(row.at("ErrorType"), c.type);
        // Only the start is compared, since some messages go on after the number, as "605 " does
        // with the name of a file.
        EXPECT_EQ(row.at("Message").rfind(c.message, 0), 0u) << row.at("Message");
        EXPECT_EQ(row.at("SavedFile") != "null", c.withFiles);
        EXPECT_TRUE(std::filesystem::exists(data + "fresh.tmp")) << "the capture stays after a finding";
        // The message cannot be null here, because the case without a row has already moved on.
        // The painted image is checked only for differing pixels.
        if (std::string(c.message) != "3151")
            continue;
        EXPECT_EQ(row.at("BitmapHeight"), "2");
        EXPECT_EQ(row.at("BitmapWidth"), "3");
        // The differing pixels are painted red, green, red in row-then-column order.
        const std::string painted = Contents(row.at("DiffFile"));
        ASSERT_EQ(painted.size(), 54u + 2 * 12) << "rows of 12 bytes for 3 pixels of 24 bits";
        const auto* pixels = reinterpret_cast<const uint8_t*>(painted.data() + 54);
        // The last two arguments are the row length of 12 bytes and the depth of 24 bits worked
        // out above.
        EXPECT_EQ(XiCvTestControllerImp::GetPixel(pixels, 0, 1, 12, 24), 0xFF0000u);
        EXPECT_EQ(XiCvTestControllerImp::GetPixel(pixels, 1, 0, 12, 24), 0x00FF00u);
        EXPECT_EQ(XiCvTestControllerImp::GetPixel(pixels, 1, 2, 12, 24), 0xFF0000u);
        EXPECT_EQ(XiCvTestControllerImp::GetPixel(pixels, 0, 0, 12, 24), 0x102030u) << "an equal pixel stays";
    }
    // A recorded file that cannot be read names it in a file finding.
    std::ofstream(data + "fresh.tmp", std::ios::binary) << BitmapBytes(plain);
    Controller().CompareBitmapFiles(XiString((data + "missing.bmp").c_str()),
                                    XiString((data + "fresh.tmp").c_str()));
    // The new capture was written whole just before, so the only file to blame is the recorded
    // one, and the message must name it.
    const Record missing = Records("ReplayError").back();
    EXPECT_EQ(missing.at("ErrorType"), "100");
    EXPECT_EQ(missing.at("Message"), "605 " + data + "missing.bmp");
}

TEST(BitmapPixels, PixelsOfEveryDepthAreReadAndWrittenWhereTheyLie) {
    struct Case {
        int32_t bits;
        uint32_t value;
    } const cases[] = {{1, 1}, {4, 0xA}, {8, 0xC3}, {16, 0x7C00}, {24, 0x123456}, {32, 0x89ABCDEF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Room for five columns, padded to four bytes: 4 bits need 20 and get 4 bytes, 24 bits
        // need 120 and get 16.
        const int32_t stride = ((c.bits * 5 + 31) / 32) * 4;
        std::vector<uint8_t> pixels(size_t(stride) * 2, 0);
        XiCvTestControllerImp::SetPixel(c.value, pixels.data(), 1, 3, stride, c.bits);
        const uint32_t read = XiCvTestControllerImp::GetPixel(pixels.data(), 1, 3, stride, c.bits);
        // At one bit a set pixel only has to read as something other than zero; the other depths
        // must give back the exact value.
        EXPECT_EQ(c.bits == 1 ? uint32_t(read != 0) : read, c.value);
        // The columns on both sides must stay zero. At 1 and 4 bits pixels share a byte, so a
        // write that did not keep to its own bits would show here.
        for (int32_t col : {2, 4})
            EXPECT_EQ(XiCvTestControllerImp::GetPixel(pixels.data(), 1, col, stride, c.bits), 0u) << col;
        // The same column in the other row stays zero too, which shows that the row was reached by
        // the stride.
        EXPECT_EQ(XiCvTestControllerImp::GetPixel(pixels.data(), 0, 3, stride, c.bits), 0u);
    }
}

} // namespace
} // namespace testrectest
