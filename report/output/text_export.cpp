#include "report/output/text_export.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/message_text.h"
#include "core/xin_services.h"
#include "report/doc/output_line.h"
#include "report/doc/report.h"
#include "report/doc/report_makers.h"
#include "report/expr/report_utilities.h"
#include "xi/classes/application.h"
#include "xin/dialogs.h"

namespace {

constexpr const char* kDialogTitle = "Export as...";
constexpr const char* kProposedName = "unknown.txt";
constexpr const char* kFileType = "txt";
constexpr const char* kRowEnd = "\r\n";

// The project's texts of the two messages, with ours for projects without.
void ShowNoDirectory() {
    XiString text;
    LookupStringOr(text, kXiMsgDirectoryNotCurrent, "Cannot change to the directory of the export file.");
    XiRwWarning(text);
}

void ShowCannotWrite() {
    XiString text;
    LookupStringOr(text, kXiMsgReportFileNotWritten, "Cannot write the export file.");
    XiRwWarning(text);
}

bool Exists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(name, error);
}

// The current directory put back when the scope ends, whatever happened.
class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper() { saved_ = XinDirectoryGetCurrent(before_); }
    ~CurrentDirectoryKeeper() {
        if (saved_)
            (void)XinDirectorySetCurrent(before_);
    }
    CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
    CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

private:
    XiString before_;
    bool saved_ = false;
};

void MakeExport(const XiHandle<XiRwReportImp>& report, const XiString& directory, int32_t charsPerInch,
                const XiString& fileName) {
    // A stored setting of 0 or less would make every column empty.
    const uint32_t perInch = charsPerInch > 0 ? static_cast<uint32_t>(charsPerInch) : 10;
    (void)XiMake<XiRwReportExportImp>(report, directory, perInch, fileName);
}

} // namespace

XiRwReportExportImp::XiRwReportExportImp(const XiHandle<XiRwReportImp>& report, const XiString& directory,
                                         uint32_t charsPerInch, const XiString& targetName)
    : XiRwReportConsumerImp(report), directory_(directory), targetName_(targetName),
      charsPerInch_(charsPerInch) {
    assert(charsPerInch_ > 0 && "characters per inch above 0");
    IncRef(); // the run hands out handles of this consumer while it is made
    if (IsPrepared() && OpenOutput()) {
        XinCursorWaitBegin();
        const XiHandle<XiRwReportConsumerImp> self(this);
        GetReport()->Generate(self);
        GetReport()->Reset();
        // Rows are buffered: the last of them reach the file here, and a
        // close that fails (a full disk, a lost network folder) is a failed
        // export too.
        if (stream_ && WritePending()) {
            stream_->close();
            if (stream_->fail())
                Fail();
        }
        stream_.reset();
    }
    DecRef();
}

XiRwReportExportImp::~XiRwReportExportImp() = default;

bool XiRwReportExportImp::OpenFile(const std::string& name, bool& created) {
    created = !Exists(name);
    // Binary: the rows carry their own CR LF.
    auto stream = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!stream->is_open()) {
        ShowCannotWrite();
        return false;
    }
    stream_ = std::move(stream);
    return true;
}

bool XiRwReportExportImp::OpenOutput() {
    bool created = false;
    if (targetName_.GetLength() > 0)
        return OpenFile(targetName_.c_str(), created);

    XiApplication* application = XiApplication::Get();
    if (!application)
        return false;
    XinFileSpec file{};
    file.type = kFileType;
    std::snprintf(file.directory, sizeof file.directory, "%s", directory_.c_str());
    std::snprintf(file.name, sizeof file.name, "%s", kProposedName);
    if (application->ChooseFile(&file, kDialogTitle, 1) != 0)
        return false; // cancelled: nothing to say

    CurrentDirectoryKeeper keeper;
    if (!XinDirectorySetCurrent(file.directory)) {
        ShowNoDirectory();
        return false;
    }
    if (OpenFile(file.name, created))
        return true;
    // Only a file this export made goes: one the user pointed at (read-only,
    // locked) keeps its contents.
    if (created && Exists(file.name)) {
        std::error_code error;
        std::filesystem::remove(file.name, error);
    }
    return false;
}

void XiRwReportExportImp::Fail() {
    ShowCannotWrite();
    stream_.reset();
}

void XiRwReportExportImp::AppendCell(std::string& row, const char* text, size_t length, uint32_t alignment,
                                     size_t n) {
    assert(text || length == 0);
    if (length >= n) {
        row.append(text, n);
        return;
    }
    const size_t pad = n - length;
    size_t before = 0;
    if (alignment == kRwAlignRight)
        before = pad;
    else if (alignment == kRwAlignCentre)
        // A blank goes after an even length and before an odd one, by turns,
        // so an odd start takes the larger half in front.
        before = (length % 2 == 1) ? (pad + 1) / 2 : pad / 2;
    row.append(before, ' ');
    row.append(text, length);
    row.append(pad - before, ' ');
}

bool XiRwReportExportImp::OutputLine(const XiHandle<XiRwOutputLineImp>& line) {
    assert(line.IsSet());
    if (line->GetKind() != kRwOutDetail)
        return true;
    if (!stream_)
        return false;
    const auto columns = static_cast<size_t>(line->GetColumnCount());
    // Kept from line to line, so that a row costs no allocation of its own.
    cells_.resize(columns);
    texts_.resize(columns);
    widths_.resize(columns);
    pieces_.resize(columns);
    size_t rowWidth = 0;
    for (size_t c = 0; c < columns; ++c) {
        widths_[c] =
            static_cast<size_t>(line->ColumnAt(static_cast<int32_t>(c))->GetWidth()) * charsPerInch_ / 100;
        rowWidth += widths_[c];
    }
    if (rowWidth > kRowWidthLimit) {
        Fail();
        return false;
    }
    bool copied = false;
    size_t rows = 1;
    for (size_t c = 0; c < columns; ++c) {
        const XiRwOutputColumnImp& column = *line->ColumnAt(static_cast<int32_t>(c));
        cells_[c] = column.PeekText();
        if (!cells_[c]) {
            texts_[c] = column.Text();
            cells_[c] = &texts_[c];
            copied = true;
        }
        pieces_[c].clear();
        if (column.GetAlignment() != kRwAlignWrapped || widths_[c] == 0)
            continue;
        // The pieces of a word-wrapped column, broken on the first row.
        XiString rest = *cells_[c];
        while (rest.GetLength() > 0)
            pieces_[c].push_back(XiRwNextLineByChars(rest, static_cast<int32_t>(widths_[c])));
        rows = std::max(rows, pieces_[c].size());
    }
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns; ++c) {
            const uint32_t alignment = line->ColumnAt(static_cast<int32_t>(c))->GetAlignment();
            const XiString* cell = nullptr;
            if (alignment == kRwAlignWrapped)
                cell = r < pieces_[c].size() ? &pieces_[c][r] : nullptr;
            else if (r == 0)
                cell = cells_[c];
            if (cell)
                AppendCell(pending_, cell->c_str(), static_cast<size_t>(cell->GetLength()), alignment,
                           widths_[c]);
            else
                pending_.append(widths_[c], ' ');
        }
        pending_ += kRowEnd;
    }
    // The line's literals keep their bodies to themselves, so that the next
    // step refills them in place instead of making new ones.
    if (copied)
        for (size_t c = 0; c < columns; ++c)
            texts_[c] = XiString();
    return pending_.size() < kPendingLimit || WritePending();
}

bool XiRwReportExportImp::WritePending() {
    if (!stream_)
        return false;
    stream_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
    if (!stream_->good()) {
        Fail();
        return false;
    }
    return true;
}

void XiRwRegisterTextExport() {
    XiRwReportMakers makers = XiRwGetReportMakers();
    makers.textExport = MakeExport;
    (void)XiRwSetReportMakers(makers);
}
