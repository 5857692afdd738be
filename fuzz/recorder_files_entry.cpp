// The recorder-files target: the pair of files a checkpoint compares on
// playback, the recorded one and the fresh one. The input holds the recorded
// file's length (u32, little-endian), the recorded file and then the fresh
// one. Both comparisons run over the pair: the text files line by line and
// the bitmap files pixel by pixel. Oracles: a file compared with itself is
// equal, and a bitmap comparison never grows or shrinks the fresh image.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "testrec/file_compare.h"

namespace {

// Longer inputs are skipped: the checks read the same headers at any length.
constexpr size_t kLargest = 1u << 20;

TextFileComparison CompareTexts(std::vector<uint8_t>& fresh, std::vector<uint8_t>& recorded) {
    // fmemopen refuses an empty buffer; an empty file is a buffer of one
    // byte already read.
    uint8_t none = 0;
    FILE* a = fresh.empty() ? fmemopen(&none, 1, "r") : fmemopen(fresh.data(), fresh.size(), "r");
    FILE* b = recorded.empty() ? fmemopen(&none, 1, "r") : fmemopen(recorded.data(), recorded.size(), "r");
    if (!a || !b)
        std::abort(); // no input may make a memory file fail
    if (fresh.empty())
        (void)std::fgetc(a);
    if (recorded.empty())
        (void)std::fgetc(b);
    const TextFileComparison result = CompareTextFiles(a, b);
    std::fclose(a);
    std::fclose(b);
    return result;
}

void CompareBitmaps(const std::vector<uint8_t>& recorded, const std::vector<uint8_t>& fresh) {
    std::vector<uint8_t> painted = fresh;
    int32_t rows = 0, width = 0;
    const BitmapComparison result = CompareBitmapBytes(recorded, painted, rows, width);
    if (painted.size() != fresh.size())
        std::abort();
    if (result != BitmapComparison::kPixelsDiffer && painted != fresh)
        std::abort(); // only a pixel finding paints
}

} // namespace

int FuzzRecorderFiles(const uint8_t* data, size_t size) {
    if (size < 4 || size > kLargest)
        return 0;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= uint32_t(data[i]) << (8 * i);
    const size_t rest = size - 4;
    const size_t first = length < rest ? length : rest;
    std::vector<uint8_t> recorded(data + 4, data + 4 + first), fresh(data + 4 + first, data + size);

    (void)CompareTexts(fresh, recorded);
    std::vector<uint8_t> same = recorded;
    const TextFileComparison self = CompareTexts(same, recorded);
    if (self.differs)
        std::abort();

    CompareBitmaps(recorded, fresh);
    std::vector<uint8_t> copy = recorded;
    int32_t rows = 0, width = 0;
    const BitmapComparison mirror = CompareBitmapBytes(recorded, copy, rows, width);
    if (mirror == BitmapComparison::kSizeDiffers || mirror == BitmapComparison::kBitsDiffer ||
        mirror == BitmapComparison::kColoursDiffer || mirror == BitmapComparison::kPixelsDiffer ||
        mirror == BitmapComparison::kFreshUnreadable)
        std::abort(); // a readable image equals itself
    return 0;
}
