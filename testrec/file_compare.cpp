#include "testrec/file_compare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "testrec/test_controller.h"

namespace {

// --- Text files ---------------------------------------------------------------------------

// One line as the checkpoint compares them; false when the file had no
// byte left (or could not be read).
bool ReadLine(FILE* in, std::string& line) {
    line.clear();
    while (line.size() < kCheckpointLineLimit - 1) {
        const int c = std::getc(in);
        if (c == EOF)
            break;
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !line.empty();
}

// --- Bitmap files -------------------------------------------------------------------------

// The layout of a Windows bitmap file as the comparison reads it:
//   offset  size  meaning
//   0       2     "BM"
//   10      4     offset of the pixel array
//   14      4     size of the info header (the colour table follows it)
//   18      4     width (signed)
//   22      4     height (signed; negative: rows top-down)
//   28      2     bits per pixel
//   30      4     compression (0: uncompressed)
//   46      4     colours used (0: all of the depth)
constexpr size_t kHeaderEnd = 54;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// One file's header, checked against the file's length.
struct Bitmap {
    const std::vector<uint8_t>& bytes;
    uint32_t pixelOffset = 0, infoSize = 0, compression = 0, coloursUsed = 0;
    int32_t width = 0, height = 0; // height as given: negative rows run top-down
    int32_t bits = 0;

    int32_t Rows() const { return height < 0 ? -height : height; }
    // Bytes of one row, rounded up to four; in 64 bits, as a width of a
    // billion pixels at 32 bits gives a row of four gigabytes.
    int64_t Stride() const { return ((int64_t(bits) * width + 31) / 32) * 4; }
    uint32_t ColourCount() const {
        if (bits > 8)
            return 0;
        return int32_t(coloursUsed) > 0 ? coloursUsed : 1u << bits;
    }
    // Reads the header; false when the file is too short for what it claims.
    bool Read() {
        if (bytes.size() < kHeaderEnd || bytes[0] != 'B' || bytes[1] != 'M')
            return false;
        pixelOffset = Le32(bytes, 10);
        infoSize = Le32(bytes, 14);
        width = static_cast<int32_t>(Le32(bytes, 18));
        height = static_cast<int32_t>(Le32(bytes, 22));
        bits = bytes[28] | bytes[29] << 8;
        compression = Le32(bytes, 30);
        coloursUsed = Le32(bytes, 46);
        if (width <= 0 || height == 0 || height == INT32_MIN || bits <= 0 || bits > 32 || infoSize < 40)
            return false;
        const uint64_t size = bytes.size();
        const uint64_t table = 14ull + infoSize + uint64_t(ColourCount()) * 4;
        if (table > size || pixelOffset < 14ull + infoSize || pixelOffset > size)
            return false;
        // Divided rather than multiplied: stride times rows can pass 64 bits.
        return uint64_t(Rows()) <= (size - pixelOffset) / uint64_t(Stride());
    }
    const uint8_t* Colour(uint32_t index) const { return bytes.data() + 14 + infoSize + size_t(index) * 4; }
};

// The colour-table indexes of red and green for a palette image: exact
// entries first (the last of each), then ever wider tolerances.
void PaletteMarks(const Bitmap& image, uint32_t& red, uint32_t& green) {
    bool haveRed = false, haveGreen = false;
    const uint32_t count = image.ColourCount();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* c = image.Colour(i); // blue, green, red, reserved
        if (c[0] == 0 && c[1] == 0 && c[2] == 255)
            red = i, haveRed = true;
        if (c[0] == 0 && c[1] == 255 && c[2] == 0)
            green = i, haveGreen = true;
    }
    for (int32_t t = 40; (!haveRed || !haveGreen) && t <= 280; t += 40) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* c = image.Colour(i);
            if (!haveRed && std::abs(c[2] - 255) < t && c[0] < t && c[1] < t)
                red = i, haveRed = true;
            if (!haveGreen && std::abs(c[1] - 255) < t && c[0] < t && c[2] < t)
                green = i, haveGreen = true;
        }
    }
}

// The pixel values that paint differences, by depth.
void MarkColours(const Bitmap& image, uint32_t& red, uint32_t& green) {
    red = green = 0;
    switch (image.bits) {
    case 1:
        red = 0, green = 1;
        break;
    case 2:
    case 4:
    case 8:
        PaletteMarks(image, red, green);
        break;
    case 16:
        red = 0x7C00, green = 0x03E0;
        break;
    case 24:
    case 32:
        red = 0xFF0000, green = 0x00FF00;
        break;
    default:
        break;
    }
}

} // namespace

TextFileComparison CompareTextFiles(FILE* fresh, FILE* recorded) {
    TextFileComparison result;
    std::string a, b;
    for (;;) {
        const bool haveA = ReadLine(fresh, a);
        const bool haveB = ReadLine(recorded, b);
        if (haveA && a.back() == '\n')
            ++result.lines;
        if (!haveA && !haveB)
            break;
        if (haveA != haveB || a != b) {
            result.differs = true;
            break;
        }
    }
    // A file that could not be read to its end was not compared.
    if (std::ferror(fresh) || std::ferror(recorded))
        result.differs = true;
    return result;
}

BitmapComparison CompareBitmapBytes(const std::vector<uint8_t>& recorded, std::vector<uint8_t>& fresh,
                                    int32_t& rows, int32_t& width) {
    rows = width = 0;
    Bitmap old{recorded}, now{fresh};
    // A file shorter than its header, colour table or pixels claim cannot be
    // compared: a finding, never "equal".
    if (!old.Read())
        return BitmapComparison::kRecordedUnreadable;
    rows = old.Rows(), width = old.width;
    if (!now.Read())
        return BitmapComparison::kFreshUnreadable;
    // Rows in another order are another image, whatever their pixels.
    if (old.width != now.width || old.height != now.height)
        return BitmapComparison::kSizeDiffers;
    if (old.bits != now.bits)
        return BitmapComparison::kBitsDiffer;
    if (old.compression != 0 || now.compression != 0)
        return BitmapComparison::kCompressed;
    if (old.bits <= 8) {
        if (now.ColourCount() < old.ColourCount())
            return BitmapComparison::kColoursDiffer;
        for (uint32_t i = 0; i < old.ColourCount(); ++i)
            if (std::memcmp(old.Colour(i), now.Colour(i), 4) != 0)
                return BitmapComparison::kColoursDiffer;
    }
    uint32_t red, green;
    MarkColours(old, red, green);
    // Equal widths and depths give both arrays this stride, and each file's
    // Read checked that its rows fit it.
    const int64_t stride = old.Stride();
    const uint8_t* was = recorded.data() + old.pixelOffset;
    uint8_t* is = fresh.data() + now.pixelOffset;
    bool differs = false, markRed = true;
    for (int32_t r = 0; r < old.Rows(); ++r)
        for (int32_t c = 0; c < old.width; ++c) {
            if (XiCvTestControllerImp::GetPixel(was, r, c, stride, old.bits) ==
                XiCvTestControllerImp::GetPixel(is, r, c, stride, old.bits))
                continue;
            differs = true;
            XiCvTestControllerImp::SetPixel(markRed ? red : green, is, r, c, stride, old.bits);
            markRed = !markRed;
        }
    return differs ? BitmapComparison::kPixelsDiffer : BitmapComparison::kEqual;
}

int OpenReservedFile(const std::string& path, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return -1;
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    // Only a file of one name, empty and our own, is the one we reserved (a
    // hard link or a planted file under the name is not written through).
    if (!known || !S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_size != 0 ||
        info.st_uid != ::geteuid()) {
        const int saved = known ? EEXIST : errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    if (::fchmod(fd, mode & 07777) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}
