#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The byte-level comparisons behind the file and screen-image checkpoints,
// apart from the controller that records their findings: two open text
// files line by line, two bitmap files held in memory pixel by pixel, and
// the opening of a checkpoint's reserved file for writing. Whatever the
// files hold, nothing is read outside them.

// The outcome of a line-by-line comparison.
struct TextFileComparison {
    bool differs = false; // a line differs, one file has lines the other lacks, or a read failed
    int32_t lines = 0;    // lines ending in a line feed read from the fresh file, up to the stop
};

// Reads both files from where they stand, a line at a time (at most
// kCheckpointLineLimit - 1 bytes, the line feed kept), and compares the
// lines byte for byte, NUL bytes included.
constexpr size_t kCheckpointLineLimit = 2000;
TextFileComparison CompareTextFiles(FILE* fresh, FILE* recorded);

// How a recorded bitmap file and a fresh capture compare, in the order the
// checks run; each ends the comparison.
enum class BitmapComparison {
    kEqual,
    kRecordedUnreadable, // not a bitmap, or shorter than its header, colour table or pixels claim
    kFreshUnreadable,
    kSizeDiffers,
    kBitsDiffer,
    kCompressed,
    kColoursDiffer,
    kPixelsDiffer, // the fresh image's differing pixels are painted red and green in turn
};

// Compares the two files' bytes; on kPixelsDiffer fresh holds the painted
// image, otherwise it is left as it was. rows and width are the recorded
// image's (rows 0 unless its header was read).
BitmapComparison CompareBitmapBytes(const std::vector<uint8_t>& recorded, std::vector<uint8_t>& fresh,
                                    int32_t& rows, int32_t& width);

// Opens a file for writing that the caller has just made empty under a
// unique name (or that does not exist yet), never through a link and never
// a file that something else put under the name since: it must be a
// regular empty file of one name and of this user. Its permission bits
// become mode. -1 (errno set) otherwise, and whatever is under the name is
// left as it was.
int OpenReservedFile(const std::string& path, unsigned mode);
