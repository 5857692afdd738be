// Comparison of screen images: a fresh capture against the recorded bitmap
// file, pixel by pixel, and the ReplayError rows of what differs. The
// headers of both files are checked against their lengths before a pixel
// is read, so a short or damaged file is a finding, never a read past its end.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "platform/os/directory.h"
#include "platform/os/directory_guard.h"
#include "platform/os/temp_file_name.h"
#include "testrec/test_controller.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/printing/bitmap_window.h"
#include "xin/window_ops.h"

namespace {

constexpr int32_t kXiTestErrorMessage = 50;
constexpr int32_t kXiTestErrorFile = 100;
constexpr int32_t kXiMsgImageSize = 3147;
constexpr int32_t kXiMsgImageBits = 3148;
constexpr int32_t kXiMsgImageCompressed = 3149;
constexpr int32_t kXiMsgImageColours = 3150;
constexpr int32_t kXiMsgImagesDiffer = 3151;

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
    std::vector<uint8_t> bytes;
    uint32_t pixelOffset = 0, infoSize = 0, compression = 0, coloursUsed = 0;
    int32_t width = 0, height = 0; // height as given: negative rows run top-down
    int32_t bits = 0;

    int32_t Rows() const { return height < 0 ? -height : height; }
    int32_t Stride() const { return static_cast<int32_t>(((int64_t(bits) * width + 31) / 32) * 4); }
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
        const uint64_t table = 14ull + infoSize + uint64_t(ColourCount()) * 4;
        const uint64_t pixels = uint64_t(pixelOffset) + uint64_t(Stride()) * uint64_t(Rows());
        return table <= bytes.size() && pixelOffset >= 14ull + infoSize && pixels <= bytes.size();
    }
    const uint8_t* Colour(uint32_t index) const { return bytes.data() + 14 + infoSize + index * 4; }
};

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    out.clear();
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        out.insert(out.end(), chunk, chunk + n);
    const bool good = !std::ferror(in);
    std::fclose(in);
    return good;
}

XiString Text(int32_t id) {
    XiString text;
    LookupString(text, id);
    return text;
}

XiString TextWithName(int32_t id, const XiString& name) {
    XiString text;
    LookupString(text, id, name.c_str());
    return text;
}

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

} // namespace

// --- Pixels ------------------------------------------------------------------------------

uint32_t XiCvTestControllerImp::GetPixel(const uint8_t* pixels, int32_t row, int32_t column, int32_t stride,
                                         int32_t bits) {
    const uint8_t* at = pixels + int64_t(row) * stride + (int64_t(column) * bits) / 8;
    if (bits == 1)
        return *at & (1u << (7 - column % 8));
    if (bits == 4)
        return column % 2 ? *at & 0x0F : *at >> 4;
    if (bits == 2)
        return (*at >> (6 - 2 * (column % 4))) & 3;
    uint32_t value = 0;
    std::memcpy(&value, at, static_cast<size_t>(bits / 8));
    return value;
}

void XiCvTestControllerImp::SetPixel(uint32_t value, uint8_t* pixels, int32_t row, int32_t column,
                                     int32_t stride, int32_t bits) {
    uint8_t* at = pixels + int64_t(row) * stride + (int64_t(column) * bits) / 8;
    if (bits == 1) {
        const uint8_t mask = static_cast<uint8_t>(1u << (7 - column % 8));
        *at = value ? (*at | mask) : (*at & ~mask);
    } else if (bits == 4) {
        *at =
            column % 2 ? uint8_t((*at & 0xF0) | (value & 0x0F)) : uint8_t((*at & 0x0F) | (value & 0x0F) << 4);
    } else if (bits == 2) {
        const int shift = 6 - 2 * (column % 4);
        *at = uint8_t((*at & ~(3 << shift)) | (value & 3) << shift);
    } else {
        std::memcpy(at, &value, static_cast<size_t>(bits / 8));
    }
}

// --- ReplayError rows ------------------------------------------------------------------------

void XiCvTestControllerImp::StoreReplayError(int32_t type, const XiString& message, const XiString& saved,
                                             const XiString& fresh, const XiString& difference,
                                             int32_t height, int32_t width, int32_t nodeInfo) {
    replayError_ = true;
    if (errorTable_.IsEmpty())
        return;
    XiDbRow row(new XiDbRowImp(*errorTable_));
    SetColumn(*row, errorColumns_[0], XiValue(type));
    SetColumn(*row, errorColumns_[1], XiValue(message));
    if (!saved.IsEmpty())
        SetColumn(*row, errorColumns_[2], XiValue(saved));
    if (!fresh.IsEmpty())
        SetColumn(*row, errorColumns_[3], XiValue(fresh));
    if (!difference.IsEmpty()) {
        SetColumn(*row, errorColumns_[5], XiValue(difference));
        SetColumn(*row, errorColumns_[6], XiValue(height));
        SetColumn(*row, errorColumns_[7], XiValue(width));
    }
    if (nodeInfo != 0)
        SetColumn(*row, errorColumns_[4], XiValue(nodeInfo));
    XiDbDatabaseImp* database = errorTable_->GetDatabase();
    const bool inTransaction = database && database->BeginTransaction(false);
    (void)errorTable_->InsertRecord(*row, false); // the table reports its own refusal
    if (inTransaction)
        (void)database->EndTransaction(true);
}

void XiCvTestControllerImp::RecordError(const XiString& message) {
    StoreReplayError(kXiTestErrorMessage, message, XiString(), XiString(), XiString(), 0, 0);
}

void XiCvTestControllerImp::RecordFileDifference(const XiString& message, const XiString& recorded,
                                                 const XiString& fresh) {
    StoreReplayError(kXiTestErrorFile, message, recorded, fresh, XiString(), 0, 0);
}

void XiCvTestControllerImp::RecordImageDifference(const XiString& message, const XiString& recorded,
                                                  const XiString& fresh, const XiString& difference,
                                                  int32_t height, int32_t width) {
    StoreReplayError(kXiTestErrorFile, message, recorded, fresh, difference, height, width);
}

// --- The comparison ---------------------------------------------------------------------------

void XiCvTestControllerImp::CompareScreenImage(const XiString& recorded, int32_t kind) {
    plat::DirectoryGuard back;
    (void)plat::SetCurrentDir(folder_.c_str());
    XinWindow* window = kind == 0   ? XinWindowMainFrameGet()
                        : kind == 1 ? XinWindowGetActive()
                        : kind == 2 ? XinWindowTaskGet()
                                    : nullptr;
    if (!window)
        return;
    const std::string fresh = plat::MakeTempFile(folder_.c_str(), "bmp");
    if (fresh.empty())
        return;
    XinRect rect{};
    XinWindowRectGet(window, &rect);
    XiRect source{};
    source.bottom = rect.bottom - rect.top;
    source.right = rect.right - rect.left;
    XiRect dest = source;
    if (!XinWindowSnapshotSave(window, fresh.c_str(), &source, &dest, XinSnapshotFormat::kBitmap24))
        return; // the empty capture file stays, as after every failure
    CompareBitmapFiles(recorded, XiString(fresh.c_str()));
}

void XiCvTestControllerImp::CompareBitmapFiles(const XiString& recorded, const XiString& fresh) {
    Bitmap old, now;
    if (!ReadWhole(recorded.c_str(), old.bytes))
        return RecordFileDifference(TextWithName(kXiMsgCannotOpenFile, recorded), recorded, fresh);
    if (!ReadWhole(fresh.c_str(), now.bytes))
        return RecordError(TextWithName(kXiMsgCannotOpenFile, fresh));
    // A file shorter than its header, colour table or pixels claim cannot be
    // compared: a finding, never "equal".
    if (!old.Read())
        return RecordError(TextWithName(kXiMsgCannotOpenFile, recorded));
    if (!now.Read())
        return RecordError(TextWithName(kXiMsgCannotOpenFile, fresh));
    // Rows in another order are another image, whatever their pixels.
    if (old.width != now.width || old.height != now.height)
        return RecordFileDifference(Text(kXiMsgImageSize), recorded, fresh);
    if (old.bits != now.bits)
        return RecordFileDifference(Text(kXiMsgImageBits), recorded, fresh);
    if (old.compression != 0 || now.compression != 0)
        return RecordError(Text(kXiMsgImageCompressed));
    if (old.bits <= 8) {
        if (now.ColourCount() < old.ColourCount())
            return RecordFileDifference(Text(kXiMsgImageColours), recorded, fresh);
        for (uint32_t i = 0; i < old.ColourCount(); ++i)
            if (std::memcmp(old.Colour(i), now.Colour(i), 4) != 0)
                return RecordFileDifference(Text(kXiMsgImageColours), recorded, fresh);
    }
    uint32_t red = 0, green = 0;
    switch (old.bits) {
    case 1:
        red = 0, green = 1;
        break;
    case 2:
    case 4:
    case 8:
        PaletteMarks(old, red, green);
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
    const int32_t stride = old.Stride();
    const uint8_t* was = old.bytes.data() + old.pixelOffset;
    uint8_t* is = now.bytes.data() + now.pixelOffset;
    bool differs = false, markRed = true;
    for (int32_t r = 0; r < old.Rows(); ++r)
        for (int32_t c = 0; c < old.width; ++c) {
            if (GetPixel(was, r, c, stride, old.bits) == GetPixel(is, r, c, stride, old.bits))
                continue;
            differs = true;
            SetPixel(markRed ? red : green, is, r, c, stride, old.bits);
            markRed = !markRed;
        }
    if (!differs) {
        (void)::unlink(fresh.c_str());
        return;
    }
    const std::string difference = plat::MakeTempFile(folder_.c_str(), "bmp");
    if (difference.empty())
        return;
    FILE* out = std::fopen(difference.c_str(), "wb");
    if (!out)
        return RecordError(TextWithName(kXiMsgCannotOpenFile, XiString(difference.c_str())));
    const bool whole = std::fwrite(now.bytes.data(), 1, now.bytes.size(), out) == now.bytes.size();
    if (std::fclose(out) != 0 || !whole)
        return RecordError(TextWithName(kXiMsgCannotOpenFile, XiString(difference.c_str())));
    RecordImageDifference(Text(kXiMsgImagesDiffer), recorded, fresh, XiString(difference.c_str()), old.Rows(),
                          old.width);
}
