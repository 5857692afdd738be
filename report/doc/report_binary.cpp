/*
 * Reads and writes the binary form of a report: magic bytes, three version digits, two free texts,
 * width, flags, characters per inch and then the line group, which handles its own bytes. Both
 * directions must keep the same field order, since nothing in the stream names a field. The reader
 * takes the version first and uses it to decide which fields to expect, while the writer puts out
 * one fixed layout. A field that fails to read stops the later ones and leads to Clear.
 */
#include "report/doc/report.h"

#include "core/message_ids.h"
#include "core/message_text.h"
#include "report/doc/binary_words.h"
#include "report/doc/query_open_line.h"
#include "core/xin_services.h"

namespace {

constexpr char kMagic[4] = {'A', 'H', 'R', 'W'};
constexpr int32_t kMsgNotReport = 801;
// The version this build writes and the newest it reads.
constexpr int32_t kCurrentVersion = XiRwReportImp::kCurrentVersion;
// Files before these versions lack a field or carry one no longer used.
constexpr int32_t kFreeTextsVersion = 103;
constexpr int32_t kNoOldBlockVersion = 109;
constexpr int32_t kCharsPerInchVersion = 113;

void ShowMessage(int32_t id) {
    XiString text;
    LookupString(text, id);
    XiRwWarning(text);
}

// Three ASCII decimal digits. Anything else is not a version: a file whose
// digits were damaged must not be read with the fields of another version.
bool ReadVersion(std::istream& in, int32_t& out) {
    char digits[3];
    if (!in.read(digits, 3))
        return false;
    out = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9')
            return false;
        // The digits 1, 0 and 9 give 1, 10 and then 109.
        out = out * 10 + (digit - '0');
    }
    return true;
}

} // namespace

// The block is a 16-bit byte count followed by that many bytes; a count of zero skips nothing. If
// the stream ends inside the block, ignore sets the end flag and good() turns that into a failure.
bool XiRwReportImp::SkipOldHeader(std::istream& in) {
    uint16_t count = 0;
    if (!XiRwReadU16(in, count))
        return false;
    if (count > 0)
        in.ignore(count);
    return in.good();
}

bool XiRwReportImp::ReadBinary(std::istream& in) {
    XinCursorWaitBegin();
    for (const char expected : kMagic) {
        char byte = 0;
        if (!in.get(byte) || byte != expected) {
            ShowMessage(kMsgNotReport);
            return false;
        }
    }
    int32_t read = 0;
    if (!ReadVersion(in, read)) {
        ShowMessage(kMsgNotReport);
        return false;
    }
    version = static_cast<int16_t>(read);
    if (read > kCurrentVersion) {
        ShowMessage(kXiMsgReportVersionTooNew);
        return false;
    }
    bool result = true;
    if (read >= kFreeTextsVersion) {
        userText1 = XiString();
        userText2 = XiString();
        result = XiRwReadString(in, userText1) && XiRwReadString(in, userText2);
    }
    uint16_t storedWidth = 0;
    uint16_t flags = 0;
    result = result && XiRwReadU16(in, storedWidth) && XiRwReadU16(in, flags);
    if (result) {
        width_ = static_cast<int16_t>(storedWidth);
        // Only the low byte counts: flags of 0x0102 give 2.
        stackedDetails = static_cast<uint8_t>(flags & 0xFF);
    }
    // Version 108 skips the old block, 110 goes straight to the lines and 113 reads the characters
    // per inch first.
    if (result && read >= kNoOldBlockVersion) {
        if (read >= kCharsPerInchVersion) {
            uint32_t chars = 0;
            result = XiRwReadU32(in, chars);
            if (result)
                exportCharsPerInch = static_cast<int32_t>(chars);
        }
        result = result && lineGroup->ReadBinary(in);
    } else if (result) {
        result = SkipOldHeader(in) && lineGroup->ReadBinary(in);
    }
    if (!result)
        Clear();
    // Save picks its format by the text form, so a report read here is saved as binary again.
    SetTextForm(0);
    return result;
}

bool XiRwReportImp::WriteBinary(std::ostream& out) const {
    out.write(kMagic, 4);
    out.write("200", 3);
    XiRwWriteString(out, userText1);
    XiRwWriteString(out, userText2);
    XiRwWriteU16(out, static_cast<uint16_t>(width_));
    XiRwWriteU16(out, stackedDetails);
    XiRwWriteU32(out, static_cast<uint32_t>(exportCharsPerInch));
    // A failed write leaves the stream in a failed state, so one test covers the fields above.
    if (!out.good())
        return false;
    return lineGroup->WriteBinary(out);
}

void XiRwReportImp::Clear() {
    lineGroup->Clear();
    fileName = XiString();
    directory = XiString();
    version = kCurrentVersion;
    width_ = 750;
    stackedDetails = 0;
    exportCharsPerInch = 10;
    modified_ = 0;
    SetTextForm(0);
    // Comes last so that the rows are built from the emptied group.
    if (XiRwLineEditorLink* editor = lineGroup->GetEditor())
        editor->BuildRows();
}
