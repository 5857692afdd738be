// Comparison of screen images: a fresh capture against the recorded bitmap
// file, pixel by pixel, and the ReplayError rows of what differs. The
// headers of both files are checked against their lengths before a pixel
// is read, so a short or damaged file is a finding, never a read past its end.

#include <unistd.h>

#include <cassert>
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
#include "platform/os/raw_file.h"
#include "platform/os/temp_file_name.h"
#include "testrec/file_compare.h"
#include "testrec/test_controller.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/printing/bitmap_window.h"
#include "xin/window_ops.h"

namespace {

// Values of the first ReplayError column: 50 marks a bare message, 100 a finding that also names
// files.
constexpr int32_t kXiTestErrorMessage = 50;
constexpr int32_t kXiTestErrorFile = 100;
// Text ids for the outcomes of CompareBitmapBytes; CompareBitmapFiles picks one of them for each
// outcome that has a wording of its own.
constexpr int32_t kXiMsgImageSize = 3147;
constexpr int32_t kXiMsgImageBits = 3148;
constexpr int32_t kXiMsgImageCompressed = 3149;
constexpr int32_t kXiMsgImageColours = 3150;
constexpr int32_t kXiMsgImagesDiffer = 3151;

// Replaces out with the bytes of the file. A failed open leaves out untouched, and a read error
// leaves the part read so far, so the bytes count only after true. An empty file is a success with
// no bytes.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    out.clear();
    uint8_t chunk[65536];
    // fread gives 0 at the end of the file and on an error alike, so the loop ends the same way
    // for both and ferror tells them apart afterwards.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        out.insert(out.end(), chunk, chunk + n);
    const bool good = !std::ferror(in);
    std::fclose(in);
    return good;
}

// Writes the bytes through a descriptor of OpenReservedFile; false on any
// failed write or close.
bool WriteReserved(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The path must still name an empty file, so a second write to the same path is refused here.
    const int fd = OpenReservedFile(path, 0644);
    if (fd < 0)
        return false;
    const bool whole = plat::RawWriteAll(fd, bytes.data(), bytes.size());
    // close stands first so that the descriptor is released after a failed write too; with the
    // operands swapped, the short circuit would leave it open.
    return ::close(fd) == 0 && whole;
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

} // namespace

// --- Pixels ------------------------------------------------------------------------------

uint32_t XiCvTestControllerImp::GetPixel(const uint8_t* pixels, int32_t row, int32_t column, int64_t stride,
                                         int32_t bits) {
    // stride is the distance between rows in bytes. It is 64 bits wide, and so is the product with
    // row, which keeps large images from overflowing. With 24 bits and a stride of 12, row 2 and
    // column 3 give 24 + 9, byte 33.
    assert(pixels && row >= 0 && column >= 0 && bits >= 1 && bits <= 32);
    const uint8_t* at = pixels + row * stride + (int64_t(column) * bits) / 8;
    // Columns run from the high bit down: column 10 is in byte 1 under the mask 1 << 5. The result
    // is the masked bit, 0x20 here and not 1, so test it for zero or compare it with the same
    // column of another image.
    if (bits == 1)
        return *at & (1u << (7 - column % 8));
    // The even column is the high half of the byte: 0xA5 gives 10 for column 0 and 5 for column 1.
    if (bits == 4)
        return column % 2 ? *at & 0x0F : *at >> 4;
    // Four pixels share a byte, the first in its top two bits. Column 5 is in byte 1 and is
    // shifted down by 6 - 2 * 1 = 4.
    if (bits == 2)
        return (*at >> (6 - 2 * (column % 4))) & 3;
    // The remaining depths copy whole bytes. value starts at zero so that the bytes a 24-bit pixel
    // does not fill compare equal, and memcpy allows a pixel at an odd address.
    uint32_t value = 0;
    std::memcpy(&value, at, static_cast<size_t>(bits / 8));
    return value;
}

// Writes a pixel in the layout that GetPixel reads. Below 8 bits the neighbours in the same byte
// are kept by masking. At 1 bit any value but zero sets the pixel, so a masked result of GetPixel
// can be handed straight back.
void XiCvTestControllerImp::SetPixel(uint32_t value, uint8_t* pixels, int32_t row, int32_t column,
                                     int64_t stride, int32_t bits) {
    assert(pixels && row >= 0 && column >= 0 && bits >= 1 && bits <= 32);
    uint8_t* at = pixels + row * stride + (int64_t(column) * bits) / 8;
    if (bits == 1) {
        const uint8_t mask = static_cast<uint8_t>(1u << (7 - column % 8));
        *at = value ? (*at | mask) : (*at & ~mask);
    } else if (bits == 4) {
        *at =
            column % 2 ? uint8_t((*at & 0xF0) | (value & 0x0F)) : uint8_t((*at & 0x0F) | (value & 0x0F) << 4);
    } else if (bits == 2) {
        // Column 2 gives a shift of 2: bits 2 and 3 are cleared and then take the new value.
        const int shift = 6 - 2 * (column % 4);
        *at = uint8_t((*at & ~(3 << shift)) | (value & 3) << shift);
    } else {
        // At 24 bits just three bytes are written, which leaves the next pixel alone.
        std::memcpy(at, &value, static_cast<size_t>(bits / 8));
    }
}

// --- ReplayError rows ------------------------------------------------------------------------

void XiCvTestControllerImp::StoreReplayError(int32_t type, const XiString& message, const XiString& saved,
                                             const XiString& fresh, const XiString& difference,
                                             int32_t height, int32_t width, int32_t nodeInfo) {
    // The flag is set before the table is looked at, so Playback returns true for a finding even
    // when there is no error table to hold its row.
    replayError_ = true;
    if (errorTable_.IsEmpty())
        return;
    XiDbRow row(new XiDbRowImp(*errorTable_));
    SetColumn(*row, errorColumns_[0], XiValue(type));
    SetColumn(*row, errorColumns_[1], XiValue(message));
    // The other columns are filled only when there is something to put in them, and height and
    // width go in only together with a difference image.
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
    // EndTransaction is paired only with a begin that returned true; without one the insert still
    // runs.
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
    // A relative name in recorded is looked up in folder_, so the directory has to change before
    // the files are opened.
    plat::DirectoryGuard back;
    (void)plat::SetCurrentDir(folder_.c_str());
    // kind is 0 for the main frame, 1 for the active window and 2 for the task window. Any other
    // value gives null and the method returns without a row.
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
    // The capture area is the window's rectangle moved to the origin: top 40 and bottom 340 give a
    // bottom of 300. dest has the same size as source.
    source.bottom = rect.bottom - rect.top;
    source.right = rect.right - rect.left;
    XiRect dest = source;
    if (!XinWindowSnapshotSave(window, fresh.c_str(), &source, &dest, XinSnapshotFormat::kBitmap24))
        return; // the empty capture file stays, as after every failure
    CompareBitmapFiles(recorded, XiString(fresh.c_str()));
}

// Turns one outcome of the comparison into at most one ReplayError row. The fresh capture is
// deleted only when the images are equal; otherwise it stays on disk, where a row that names it
// can lead to it.
void XiCvTestControllerImp::CompareBitmapFiles(const XiString& recorded, const XiString& fresh) {
    std::vector<uint8_t> old, now;
    // A recorded file that cannot be read gives a row with both names, while one that was read but
    // is no usable bitmap gives a bare message further down.
    if (!ReadWhole(recorded.c_str(), old))
        return RecordFileDifference(TextWithName(kXiMsgCannotOpenFile, recorded), recorded, fresh);
    if (!ReadWhole(fresh.c_str(), now))
        return RecordError(TextWithName(kXiMsgCannotOpenFile, fresh));
    int32_t rows = 0, width = 0;
    switch (CompareBitmapBytes(old, now, rows, width)) {
    case BitmapComparison::kEqual:
        (void)::unlink(fresh.c_str());
        return;
    case BitmapComparison::kRecordedUnreadable:
        return RecordError(TextWithName(kXiMsgCannotOpenFile, recorded));
    case BitmapComparison::kFreshUnreadable:
        return RecordError(TextWithName(kXiMsgCannotOpenFile, fresh));
    case BitmapComparison::kSizeDiffers:
        return RecordFileDifference(Text(kXiMsgImageSize), recorded, fresh);
    case BitmapComparison::kBitsDiffer:
        return RecordFileDifference(Text(kXiMsgImageBits), recorded, fresh);
    case BitmapComparison::kCompressed:
        return RecordError(Text(kXiMsgImageCompressed));
    case BitmapComparison::kColoursDiffer:
        return RecordFileDifference(Text(kXiMsgImageColours), recorded, fresh);
    case BitmapComparison::kPixelsDiffer:
        break;
    }
    // The painted image exists only in now; the capture on disk still has its own pixels. A third
    // file is therefore needed, and the row names all three.
    const std::string difference = plat::MakeTempFile(folder_.c_str(), "bmp");
    if (difference.empty())
        return;
    if (!WriteReserved(difference, now))
        return RecordError(TextWithName(kXiMsgCannotOpenFile, XiString(difference.c_str())));
    // The size check comes before the pixel check, so the recorded image's rows and width hold for
    // the painted image as well.
    RecordImageDifference(Text(kXiMsgImagesDiffer), recorded, fresh, XiString(difference.c_str()), rows, width);
}
