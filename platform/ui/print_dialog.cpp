/*
 * Lets the user choose a printer and fills the caller's PRINTDLG with its name, settings, copy
 * count and device context. PrintDlg picks one of three ways: the default printer without a
 * dialog, a scripted answer in tests, or the Qt dialog. The two dialog paths end in Finish, which
 * loads the settings through TakePrinter and opens the device context.
 */
#include "platform/ui/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>

#include <cstdlib>
#include <cstring>

#include "platform/os/text_1252.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"

namespace plat {
namespace {

void TakePrinter(PRINTDLG* pd, const std::string& name) {
    pd->device_name = name;
    // Copied first because PrinterDefaults writes over the same structure.
    const DEVMODE old = pd->devmode;
    const bool had = pd->has_devmode && std::strcmp(old.dmDeviceName, name.c_str()) == 0;
    pd->has_devmode = PrinterDefaults(name.c_str(), &pd->devmode) == TRUE;
    if (had) {
        // The caller's settings stay when the printer does not change.
        std::strncpy(pd->devmode.dmDeviceName, name.c_str(), CCHDEVICENAME - 1);
        pd->devmode.dmFields = old.dmFields;
        pd->devmode.dmOrientation = old.dmOrientation;
        pd->devmode.dmPaperLength = old.dmPaperLength;
        pd->devmode.dmPaperWidth = old.dmPaperWidth;
        pd->devmode.dmCopies = old.dmCopies;
    }
}

BOOL Finish(PRINTDLG* pd, const std::string& name, int copies) {
    TakePrinter(pd, name);
    if (!pd->has_devmode) {
        return FALSE;
    }
    // A count below 1 becomes 1, and both copy fields are kept equal.
    pd->nCopies = static_cast<WORD>(copies < 1 ? 1 : copies);
    pd->devmode.dmCopies = static_cast<short>(pd->nCopies);
    pd->hDC = CreateDC("WINSPOOL", name.c_str(), nullptr, &pd->devmode);
    return pd->hDC ? TRUE : FALSE;
}

// The answerer's "<printer>[,<copies>]".
BOOL AnsweredDialog(PRINTDLG* pd, const std::string& current) {
    TestQuestion q;
    q.kind = TestQuestionKind::kPrint;
    q.owner = pd->hwndOwner;
    q.title = "Print";
    // The current printer leads the list, and the loop skips it so that it is not listed twice.
    q.items.push_back(current);
    for (const std::string& n : PrinterNames()) {
        if (n != current) {
            q.items.push_back(n);
        }
    }
    std::string answer = AskTestAnswerer(q);
    if (answer.empty()) {
        return FALSE;
    }
    int copies = pd->has_devmode ? pd->devmode.dmCopies : pd->nCopies;
    // The last comma splits the answer, so "A,B,2" gives printer "A,B" and 2 copies. Without a
    // comma the caller's count stays.
    size_t comma = answer.rfind(',');
    if (comma != std::string::npos) {
        copies = std::atoi(answer.c_str() + comma + 1);
        answer.resize(comma);
    }
    return Finish(pd, answer, copies);
}

BOOL QtDialog(PRINTDLG* pd, const std::string& current) {
    QPrinter printer;
    if (!current.empty()) {
        printer.setPrinterName(QString::fromStdString(Utf8From1252(current)));
    }
    if (pd->has_devmode) {
        printer.setCopyCount(pd->devmode.dmCopies);
        printer.setPageOrientation(pd->devmode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                                   : QPageLayout::Portrait);
    }
    QPrintDialog dialog(&printer);
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    // The PD_ flags hide or disable a choice while the Qt options enable it, hence the inverted
    // tests.
    options.setFlag(QAbstractPrintDialog::PrintToFile, (pd->Flags & PD_HIDEPRINTTOFILE) == 0);
    options.setFlag(QAbstractPrintDialog::PrintSelection, (pd->Flags & PD_NOSELECTION) == 0);
    options.setFlag(QAbstractPrintDialog::PrintPageRange, (pd->Flags & PD_NOPAGENUMS) == 0);
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted) {
        return FALSE;
    }
    pd->Flags &= ~PD_PRINTTOFILE;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        pd->Flags |= PD_PRINTTOFILE;
    }
    const std::string name = Cp1252FromUtf8(printer.printerName().toStdString());
    // Runs before the orientation is stored because Finish takes the printer again: with the name
    // now matching, that second pass keeps the chosen orientation instead of the printer's
    // default.
    TakePrinter(pd, name);
    pd->devmode.dmOrientation =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return Finish(pd, name, printer.copyCount());
}

} // namespace

BOOL PrintDlg(PRINTDLG* pd) {
    if (pd == nullptr) {
        return FALSE;
    }
    // Cleared up front so that a cancelled or failed call leaves no old device context behind.
    pd->hDC = nullptr;
    // Answers with settings only: no dialog is shown, no device context is opened, and a
    // device_name from the caller is replaced by the default printer.
    if (pd->Flags & PD_RETURNDEFAULT) {
        const std::string name = DefaultPrinterName();
        if (name.empty()) {
            return FALSE;
        }
        TakePrinter(pd, name);
        return pd->has_devmode ? TRUE : FALSE;
    }
    const std::string current = pd->device_name.empty() ? DefaultPrinterName() : pd->device_name;
    if (HasTestAnswerer() || IsTestMode()) {
        return AnsweredDialog(pd, current);
    }
    return QtDialog(pd, current);
}

} // namespace plat
