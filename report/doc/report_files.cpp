/*
 * Loads, saves, prints and exports a report at the user's command, with the questions and messages
 * this needs. HandleCommand sends each command to its method and refreshes the window title where
 * the name may have changed. Opening goes through ConfirmClose, which offers to save and then
 * empties the report, and on to Load, which finds the file and lets ReadFile choose the format.
 * Saving writes a temporary file and puts it in place of the old one at the end. The methods share
 * fileName, directory and modified_; a load or save updates them only after it has succeeded.
 */
#include "report/doc/report.h"

#include <unistd.h>

#include <QPageLayout>
#include <QPrinter>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "platform/os/file_share.h"
#include "platform/os/temp_file_name.h"
#include "platform/os/text_1252.h"
#include "report/doc/report_consumer.h"
#include "report/doc/report_makers.h"
#include "runtime/app/error_receivers.h"
#include "xi/classes/application.h"
#include "xi/classes/window.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/printing/print.h"
#include "xin/printing/written_pdf.h"

namespace {

constexpr int32_t kMsgNotFound = 803;
constexpr int32_t kErrDialog = 106;
constexpr int32_t kCurrentVersion = XiRwReportImp::kCurrentVersion;

template <class... A>
void ShowMessage(int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    XiRwWarning(text);
}

template <class... A>
void ShowInErrorDialog(int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    XiCvErrorDialogImp dialog;
    (void)dialog.Report(kErrDialog, text);
}

// An empty directory gives the bare name, which the system takes relative to the current
// directory. Both "/r" and "/r/" with "a.rpt" give "/r/a.rpt".
std::string Joined(const std::string& directory, const std::string& name) {
    if (directory.empty())
        return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool IsDirectory(const std::string& directory) {
    std::error_code error;
    return std::filesystem::is_directory(directory, error);
}

// A name beside the file that no other save uses at the same time.
std::string TemporaryBeside(const std::string& path) {
    static std::atomic<uint32_t> counter{0};
    // The process number keeps programs apart and the counter keeps saves within one program
    // apart: "a.rpt" in process 412 first gives "a.rpt.~412.0~".
    return path + ".~" + std::to_string(::getpid()) + "." + std::to_string(counter++) + "~";
}

// Restores the current directory when the scope ends: dialogs may leave
// another one current.
class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper() { kept_ = XinDirectoryGetCurrent(directory_); }
    ~CurrentDirectoryKeeper() {
        if (kept_)
            (void)XinDirectorySetCurrent(directory_);
    }
    CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
    CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;
    const XiString& Directory() const noexcept { return directory_; }

private:
    XiString directory_;
    bool kept_ = false;
};

void CopyInto(char (&out)[kXinFileSpecText], const char* text) {
    std::snprintf(out, sizeof out, "%s", text);
}

XiApplication* Application() {
    return XiApplication::Get();
}

} // namespace

bool XiRwReportImp::ReadFile(const XiString& name, std::istream& in) {
    XinCursorWaitBegin();
    char magic[4] = {};
    in.read(magic, 4);
    if (in.gcount() == 4 && magic[0] == 'A' && magic[1] == 'H' && magic[2] == 'R' && magic[3] == 'W') {
        in.clear();
        // ReadBinary checks the magic itself, so it has to start at the first byte.
        in.seekg(0);
        return ReadBinary(in);
    }
    // A file shorter than four bytes, or with another start, is taken as text. The text reader
    // gets the name and not this stream.
    return ReadTextFile(name);
}

bool XiRwReportImp::Load(const XiString& dir, const XiString& name) {
    const XiRwReportMakers& makers = XiRwGetReportMakers();
    if (makers.load)
        return makers.load(*this, dir, name);
    // A confirmed close empties the report before the search begins, so a file that is not found
    // leaves an empty report.
    if (!ConfirmClose())
        return false;
    // The directories are searched by joined paths: the current directory
    // is never changed, so nothing can leave another one current.
    std::string candidate = dir.c_str();
    XiString searchPath;
    GetProjectSearchPath(searchPath);
    std::string rest = searchPath.c_str();
    bool found = false;
    // The given directory is tried first, then the entries of the search path from left to right.
    // With "a; b" the next round takes "a" and keeps " b"; the one after trims the blank and takes
    // "b". An empty entry, as in "a;;b", stands for the current directory.
    for (;;) {
        // A directory that does not exist ends the whole search; later entries are not tried.
        if (!candidate.empty() && !IsDirectory(candidate)) {
            ShowMessage(kXiMsgDirectoryNotCurrent);
            return false;
        }
        if (::access(Joined(candidate, name.c_str()).c_str(), R_OK) == 0) {
            found = true;
            break;
        }
        const size_t start = rest.find_first_not_of(" \t");
        if (start == std::string::npos)
            break;
        rest.erase(0, start);
        const size_t split = rest.find(';');
        candidate = rest.substr(0, split);
        rest = split == std::string::npos ? std::string() : rest.substr(split + 1);
    }
    if (!found) {
        ShowMessage(kMsgNotFound, name);
        return false;
    }
    const std::string path = Joined(candidate, name.c_str());
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        ShowMessage(kMsgNotFound, name);
        return false;
    }
    if (!ReadFile(XiString(path.c_str()), in)) {
        Clear();
        return false;
    }
    // Set after the read, since a failed read clears the name and directory. A file found without
    // a directory is recorded under ".".
    directory = XiString(candidate.empty() ? "." : candidate.c_str());
    fileName = name;
    modified_ = 0;
    in.close();
    // A file of an older version is written again in the current one, with
    // the page measured in the orientation its width asks for.
    if (version < kCurrentVersion) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        // A width of 750 gives portrait and 1000 gives landscape. The orientation has to be set
        // before the width is measured, because the printable width depends on it.
        orientation = width_ > 800 ? 1 : 0;
        printer.setPageOrientation(orientation ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(leftMargin, topMargin, rightMargin, bottomMargin), QPageLayout::Inch);
        // At 100 dots per inch with side margins of half an inch, portrait Letter gives (8.5 - 1)
        // * 100 = 750. The columns are fitted to the new width before the save. A save that fails
        // shows its message but does not undo the load.
        width_ = static_cast<int16_t>(printer.pageLayout().paintRectPixels(printer.resolution()).width());
        FitColumns();
        (void)Save(directory, fileName);
    }
    return true;
}

bool XiRwReportImp::Save(const XiString& dir, const XiString& name) {
    // SaveAs asks for a name and calls back here; it does not pass on an empty one, so the two
    // cannot loop.
    if (name.IsEmpty())
        return SaveAs(dir, name);
    if (!dir.IsEmpty() && !IsDirectory(dir.c_str())) {
        ShowMessage(kXiMsgDirectoryNotCurrent);
        return false;
    }
    // The old file stays whole until the new one is complete.
    const std::string path = plat::ResolvePath(Joined(dir.c_str(), name.c_str()).c_str());
    std::string temporary = TemporaryBeside(path);
    // Made anew, never through a link or over a file left there.
    const int made = plat::CreateBeside(temporary, path);
    bool good = made >= 0 && ::close(made) == 0;
    if (good && textForm_ == 0) {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        good = out.is_open() && WriteBinary(out);
        // Closing writes out what is still buffered, so only the test after it catches a disk that
        // fills up at the end.
        out.close();
        good = good && !out.fail();
    } else if (good) {
        good = WriteText(XiString(temporary.c_str()));
    }
    good = good && plat::ReplaceFile(temporary.c_str(), path.c_str());
    if (!good) {
        if (made >= 0)
            (void)plat::DeleteFile(temporary.c_str());
        ShowMessage(kXiMsgReportFileNotWritten);
        return false;
    }
    // Changed only on success: a failed save leaves the report with its old name and its modified
    // mark.
    fileName = name;
    directory = dir;
    modified_ = 0;
    return true;
}

bool XiRwReportImp::SaveAs(const XiString& dir, const XiString& name) {
    XinFileSpec request{};
    request.type = "rpt";
    XiString chosenDirectory;
    XiString chosenName;
    // Only 0 is a confirmed choice, so without an application this counts as cancelled.
    int32_t answer = 1;
    {
        // The block ends before Save runs, so the current directory is back when a relative path
        // is resolved.
        const CurrentDirectoryKeeper keeper;
        CopyInto(request.directory, dir.IsEmpty() ? keeper.Directory().c_str() : dir.c_str());
        CopyInto(request.name, name.IsEmpty() ? "unknown.rpt" : name.c_str());
        if (XiApplication* application = Application())
            answer = application->ChooseFile(&request, "Save as...", 1);
    }
    if (answer != 0)
        return false;
    chosenDirectory = XiString(request.directory);
    chosenName = XiString(request.name);
    if (chosenName.IsEmpty()) {
        ShowMessage(kMsgNotFound, chosenName);
        return false;
    }
    // Any dot counts as an extension: "sales" becomes "sales.rpt", while "sales.v2" stays as it
    // is.
    if (std::string(chosenName.c_str()).find('.') == std::string::npos)
        chosenName.Append(XiString(".rpt"));
    return Save(chosenDirectory, chosenName);
}

bool XiRwReportImp::Open() {
    // The confirmation inside Load then finds nothing modified, so the user is asked once.
    // Cancelling the file dialog below leaves the report emptied.
    if (!ConfirmClose())
        return false;
    XinFileSpec request{};
    request.type = "rpt";
    request.filter = "Report files (*.rpt)|*.rpt||";
    int32_t answer = 1;
    {
        const CurrentDirectoryKeeper keeper;
        CopyInto(request.directory, keeper.Directory().c_str());
        CopyInto(request.name, "*.rpt");
        if (XiApplication* application = Application())
            answer = application->ChooseFile(&request, "Select a report file...", 0);
    }
    if (answer != 0)
        return false;
    return Load(XiString(request.directory), XiString(request.name));
}

// Answers the number of the button: 0 to save, 1 to discard, 2 to cancel. Without an application
// nobody can be asked, and 2 keeps the changes.
int32_t XiRwReportImp::AskSaveChanges() {
    XiApplication* application = Application();
    if (!application)
        return 2;
    XiString title;
    GetTitle(title);
    return application->Ask("Save", "Discard", "Cancel", "Save Changes to %s?", title.c_str());
}

bool XiRwReportImp::ConfirmClose() {
    if (modified_) {
        switch (AskSaveChanges()) {
        case 0:
            // Save is false also when the user cancels the name dialog, and then the contents
            // stay.
            if (!Save(directory, fileName))
                return false;
            break;
        case 1:
            break;
        default:
            return false;
        }
    }
    Clear();
    modified_ = 0;
    return true;
}

// Asks as ConfirmClose does but leaves the contents in place, even when the user chose to discard.
bool XiRwReportImp::QueryClose() {
    if (!modified_)
        return true;
    switch (AskSaveChanges()) {
    case 0:
        return Save(directory, fileName);
    case 1:
        return true;
    default:
        return false;
    }
}

void XiRwReportImp::AskWidth() {
    XiApplication* application = Application();
    if (!application)
        return;
    for (;;) {
        // At most 10 characters are entered.
        char buffer[32];
        // The width is held in hundredths of an inch, so 750 is shown as 7.5.
        std::snprintf(buffer, sizeof buffer, "%g", width_ / 100.0);
        buffer[10] = '\0';
        if (!application->PromptString("Report width in inches:", buffer, 11))
            return;
        const double entry = std::atof(buffer);
        // An entry such as "abc" is read as 0 and so is refused here too.
        if (entry < 2.0 || entry > 17.0) {
            application->Warning("Width must be between %5.02f and %5.02f", 2.0, 17.0);
            continue;
        }
        // The cast drops what is finer than a hundredth: 8.257 becomes 825. The upper limit gives
        // 1700, well within 16 bits.
        const auto newWidth = static_cast<int16_t>(entry * 100);
        // An entry equal to the current width closes the prompt unchanged.
        if (newWidth != width_) {
            width_ = newWidth;
            modified_ = 1;
            lineGroup->WidthChanged();
        }
        return;
    }
}

void XiRwReportImp::AskExportCharsPerInch() {
    XiApplication* application = Application();
    if (!application)
        return;
    for (;;) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d", exportCharsPerInch);
        buffer[10] = '\0';
        if (!application->PromptString("Export characters per inch of column width:", buffer, 11))
            return;
        const int32_t value = std::atoi(buffer);
        if (value < 1) {
            application->Warning("%s", "Must be greater than zero.");
            continue;
        }
        exportCharsPerInch = value;
        modified_ = 1;
        return;
    }
}

void XiRwReportImp::PrintThroughXi() {
    const XiRwReportMakers& makers = XiRwGetReportMakers();
    XinPrintSetup setup{};
    XinPrintRecordInit(&setup);
    setup.show_dialog = 1;
    setup.print_to_file_allowed = 1;
    printRecord = XinPrintRecordCreate(&setup);
    const XiHandle<XiRwReportImp> self(this);
    // The setup decides between two ways: printing to a file goes to the text export, otherwise
    // the record goes to the print run. The record is made in both cases and destroyed below.
    if (setup.print_to_file && printRecord) {
        if (makers.textExport)
            makers.textExport(self, directory, exportCharsPerInch, XiString());
    } else if (printRecord) {
        // A cancelled dialog gives no record: nothing is printed.
        if (makers.xiPrint)
            makers.xiPrint(self, printRecord);
    }
    if (printRecord) {
        XinPrintRecordDestroy(printRecord);
        // printRecord is a member, so it must not keep pointing at the destroyed record.
        printRecord = nullptr;
    }
}

void XiRwReportImp::WritePdfThroughXi() {
    XiApplication* application = Application();
    if (!application)
        return;
    XiString chosen;
    {
        const CurrentDirectoryKeeper keeper;
        XiString proposed("report.pdf");
        // Answer 1 gives up with no path chosen, 0 goes on to check the path, and others show the
        // dialog again. The current directory is put back after each dialog, so a relative path is
        // checked against the right one.
        for (;;) {
            XinFileSpec request{};
            request.type = "pdf";
            CopyInto(request.directory, keeper.Directory().c_str());
            CopyInto(request.name, proposed.c_str());
            const int32_t answer = application->ChooseFile(&request, "Save report as...", 1);
            (void)XinDirectorySetCurrent(keeper.Directory());
            if (answer == 1)
                break;
            if (answer != 0)
                continue;
            const std::string path = Joined(request.directory, request.name);
            proposed = XiString(request.name);
            // A path with no file yet is accepted; an existing file must be writable. Otherwise
            // the dialog returns with the refused name proposed.
            if (::access(path.c_str(), F_OK) != 0 || ::access(path.c_str(), W_OK) == 0) {
                chosen = XiString(path.c_str());
                break;
            }
            ShowInErrorDialog(kXiMsgFileNotWritable, XiString(path.c_str()));
        }
    }
    if (chosen.IsEmpty())
        return;
    int32_t size = 0;
    char* reason = nullptr;
    bool printed = false;
    printRecord = XinPrintRecordCreateForFile(&size, chosen.c_str(), &reason, orientation == 1 ? 1 : 0);
    // A record can come back and still be unusable, so size and validity are tested too; such a
    // record is destroyed below like a good one.
    if (!printRecord || size == 0 || !XinPrintRecordIsValid(printRecord)) {
        if (reason)
            ShowInErrorDialog(kXiMsgPdfNotWrittenWhy, XiString(reason));
        else
            ShowInErrorDialog(kXiMsgPdfNotWritten);
        // The reason text belongs to this method once returned, and is freed only after it has
        // been shown.
        if (reason)
            XinMemoryFree(reason);
    } else {
        const XiRwReportMakers& makers = XiRwGetReportMakers();
        if (makers.xiPrint)
            makers.xiPrint(XiHandle<XiRwReportImp>(this), printRecord);
        printed = true;
    }
    if (printRecord) {
        XinPrintRecordDestroy(printRecord);
        printRecord = nullptr;
    }
    // The document is ended or thrown away now. The PDF writer ends it as
    // done past a failed write: a file it left cut short goes, and the
    // command says the PDF was not written. A run that the user stopped, or
    // that printed nothing, has taken its file away.
    const std::string written = plat::Utf8From1252(chosen.c_str());
    std::error_code error;
    if (printed && std::filesystem::exists(written, error) && !XinKeepPdfIfWhole(written))
        ShowInErrorDialog(kXiMsgPdfNotWritten);
}

void XiRwReportImp::HandleCommand(XiWindowImp* window, int32_t command) {
    // Runs whether or not the command succeeded, since a cancelled one may still have emptied the
    // report. Without a window nothing happens.
    const auto retitle = [&]() {
        if (!window)
            return;
        XiString title;
        GetWindowTitle(title);
        window->SetTitle(title.c_str());
    };
    const XiRwReportMakers& makers = XiRwGetReportMakers();
    switch (command) {
    case kRwCommandNew:
        (void)ConfirmClose();
        retitle();
        break;
    case kRwCommandOpen:
        (void)Open();
        retitle();
        break;
    case kRwCommandRetitle:
        retitle();
        break;
    case kRwCommandClose:
    case kRwCommandCloseToo:
        if (window)
            (void)window->Close(false);
        break;
    case kRwCommandSave:
        (void)Save(directory, fileName);
        retitle();
        break;
    case kRwCommandSaveAs:
        (void)SaveAs(directory, fileName);
        retitle();
        break;
    case kRwCommandPrint:
        PrintThroughXi();
        break;
    case kRwCommandPreview: {
        // A report that cannot be prepared shows its message and no window.
        const XiHandle<XiRwReportImp> self(this);
        // The temporary consumer prepares and resets the report and is destroyed at the end of
        // this test, so the preview starts from a reset report.
        if (!XiMake<XiRwReportNullImp>(self)->IsPrepared())
            break;
        if (makers.xiPreview)
            makers.xiPreview(self);
        break;
    }
    case kRwCommandExport:
        if (makers.textExport)
            makers.textExport(XiHandle<XiRwReportImp>(this), directory, exportCharsPerInch, XiString());
        break;
    case kRwCommandWritePdf:
        WritePdfThroughXi();
        break;
    case kRwCommandWidth:
        AskWidth();
        break;
    case kRwCommandTextForm:
        // Switches between binary (0) and text (1), which decides what Save writes.
        SetTextForm(textForm_ ? 0 : 1);
        break;
    case kRwCommandExportChars:
        AskExportCharsPerInch();
        break;
    default:
        break;
    }
}
