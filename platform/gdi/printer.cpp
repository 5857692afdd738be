/*
 * Prints through Qt behind GDI-style calls. A printer context points at a PrintJob, which owns the
 * QPrinter and the canvas that drawing goes to. StartDoc opens a painter on that canvas, the page
 * calls move the job between its document and page states, and EndDoc or AbortDoc closes the
 * painter; a call out of order answers SP_ERROR and changes nothing. Printer lookup goes through
 * one list that, when it has entries, hides the system's printers completely. Names and paths are
 * Windows-1252 on the caller's side and are converted wherever they pass to or from Qt.
 */
#include "platform/gdi/printer.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cassert>
#include <cstring>
#include <memory>
#include <set>

#include "platform/gdi/gdi_private.h"
#include "platform/os/text_1252.h"

namespace plat {

namespace gdi {

// The document behind a printer context. States: idle (no document), in a
// document between pages, in a page; StartDoc opens the painter on the
// printer for the whole document, EndDoc and AbortDoc close it.
struct PrintJob {
    enum class State { kIdle, kDocument, kPage };
    std::unique_ptr<QPrinter> printer;
    // The device context keeps a pointer to this member, so the job must stay at one address for
    // as long as the context lives.
    Canvas canvas;
    std::string pdf_file;           // the file a PDF document is written into, "" for a printer
    std::vector<std::string> fonts; // the printer's own font families; empty: the system's
    State state = State::kIdle;
    int pages = 0; // pages started in the open document
    ABORTPROC abort_proc = nullptr;
    HDC hdc = nullptr;
    // The printer's resolution while the painter is open (a printer being
    // painted on keeps its resolution; every text drawn asks for it), else 0.
    int painting_dpi = 0;

    int Resolution() const { return painting_dpi > 0 ? painting_dpi : printer->resolution(); }
    QRect PagePixels() const { return printer->pageLayout().paintRectPixels(Resolution()); }
    // The painter is open exactly while a document is, and a page is one
    // the document counted.
    bool StateIsConsistent() const {
        // The middle test compares two truths: idle with no painter passes, open with a painter
        // passes, and a mix of the two fails. The page count is not reset on closing, so an idle
        // job may still hold the count of its last document.
        return pages >= 0 && (state == State::kIdle) == !canvas.painter &&
               (state != State::kPage || pages > 0);
    }
    // Ending the painter is what completes the document, so EndDoc needs nothing more than this.
    // To discard a document, abort() has to be called on the printer first, while it is still
    // printing.
    void ClosePainter() {
        if (canvas.painter) {
            canvas.painter->end();
            canvas.painter.reset();
        }
        canvas.kept_glyphs.reset(); // a glyph's text is written with the document it was first drawn in
        canvas.applied = nullptr;
        painting_dpi = 0;
        state = State::kIdle;
    }
};

// Both axes answer the same resolution. HORZRES and VERTRES follow the current page layout, so
// paper size and orientation change them. An index not listed answers 0.
int PrinterDeviceCaps(const PrintJob& job, int index) {
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return job.Resolution();
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case HORZRES:
        return job.PagePixels().width();
    case VERTRES:
        return job.PagePixels().height();
    default:
        return 0;
    }
}

// Null, not an empty list, tells the caller to use the system's fonts. The pointer leads into the
// job and must not outlive it.
const std::vector<std::string>* PrinterFonts(const PrintJob& job) {
    return job.fonts.empty() ? nullptr : &job.fonts;
}

// Takes ownership of the job. A document still open is thrown away as in AbortDoc, but without
// needing a handle; when the job is idle, a PDF finished earlier stays on disk.
void FreePrintJob(PrintJob* job) {
    if (job->state != PrintJob::State::kIdle) {
        job->printer->abort();
        job->ClosePainter();
        if (!job->pdf_file.empty()) {
            QFile::remove(QString::fromStdString(Utf8From1252(job->pdf_file)));
        }
    }
    delete job;
}

} // namespace gdi

using namespace gdi;

namespace {

// Whether this list is empty decides between test printers and the system's in the lookups below.
std::vector<TestPrinter>& TestList() {
    static std::vector<TestPrinter> list;
    return list;
}

// Matches the exact name, case included. The answer points into the list, so it must not be kept
// across SetTestPrinters.
const TestPrinter* FindTestPrinter(const std::string& name) {
    for (const TestPrinter& p : TestList()) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

// With a test list installed the system is not asked at all: a real queue's name is then unknown.
bool PrinterKnown(const std::string& name) {
    if (!TestList().empty()) {
        return FindTestPrinter(name) != nullptr;
    }
    return !QPrinterInfo::printerInfo(QString::fromStdString(Utf8From1252(name))).isNull();
}

// Open printer handles are the addresses of their names.
std::set<const std::string*>& OpenHandles() {
    static std::set<const std::string*> handles;
    return handles;
}

// Looks the address up before anything reads through it, so null or a handle already taken out of
// the set gives null instead of a bad read.
const std::string* ToPrinter(HANDLE h) {
    auto* name = static_cast<const std::string*>(h);
    return OpenHandles().count(name) ? name : nullptr;
}

// The paper changes only when both size flags are set and both lengths are positive; otherwise the
// printer keeps its own. Lengths are tenths of a millimetre: a width of 2100 and a length of 2970
// become 210.0 x 297.0 mm. An orientation other than landscape counts as portrait, and a copy
// count below 1 becomes 1.
void ApplyMode(QPrinter& printer, const DEVMODE& mode) {
    if ((mode.dmFields & DM_PAPERLENGTH) && (mode.dmFields & DM_PAPERWIDTH) && mode.dmPaperLength > 0 &&
        mode.dmPaperWidth > 0) {
        printer.setPageSize(
            QPageSize(QSizeF(mode.dmPaperWidth / 10.0, mode.dmPaperLength / 10.0), QPageSize::Millimeter));
    }
    printer.setPageOrientation(mode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
    printer.setCopyCount(mode.dmCopies < 1 ? 1 : mode.dmCopies);
}

// The job takes over the printer, and the context gets plain pointers to the job and its canvas.
// Paper, orientation and resolution must be set before this call, because the drawing area is
// measured here.
HDC MakePrinterDC(std::unique_ptr<QPrinter> printer, std::string pdf_file) {
    auto* job = new PrintJob;
    job->printer = std::move(printer);
    job->pdf_file = std::move(pdf_file);
    job->canvas.print = job;
    auto dc = std::make_unique<DC>();
    dc->kind = DcKind::kPrinter;
    dc->print = job;
    dc->canvas = &job->canvas;
    // Only the size of the printable area is used: device coordinates start at (0, 0) in its
    // corner, wherever the margins place it on the sheet.
    dc->area = QRegion(QRect(QPoint(0, 0), job->PagePixels().size()));
    HDC hdc = MakeDC(std::move(dc));
    // The handle exists only once MakeDC has taken the context, so the job learns it last.
    job->hdc = hdc;
    return hdc;
}

// Null both for a bad handle and for a context that is not a printer's; the document calls turn
// either into SP_ERROR.
PrintJob* ToJob(HDC hdc) {
    DC* dc = ToDC(hdc);
    return dc ? dc->print : nullptr;
}

// Full page mode makes the printable area the whole sheet, without margins. A4 is only the
// starting size: CreateDC may replace it from the device mode afterwards.
std::unique_ptr<QPrinter> PdfPrinter(const std::string& path, int dpi) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(Utf8From1252(path)));
    printer->setResolution(dpi);
    printer->setFullPage(true);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

} // namespace

std::unique_ptr<QPrinter> MakeQtPrinter(const std::string& name) {
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    SetQtPrinterDevice(*printer, name);
    return printer;
}

// An empty name is first resolved to the default printer, which may itself be a test printer. If
// there is no default either, the name stays empty and the printer is left untouched.
void SetQtPrinterDevice(QPrinter& printer, const std::string& name) {
    const std::string device = name.empty() ? DefaultPrinterName() : name;
    if (const TestPrinter* test = FindTestPrinter(device)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(Utf8From1252(test->output_file)));
    } else if (!device.empty()) {
        printer.setPrinterName(QString::fromStdString(Utf8From1252(device)));
    }
}

void SetTestPrinters(std::vector<TestPrinter> printers) {
    TestList() = std::move(printers);
}

std::vector<std::string> PrinterNames() {
    std::vector<std::string> names;
    if (!TestList().empty()) {
        for (const TestPrinter& p : TestList()) {
            names.push_back(p.name);
        }
        return names;
    }
    for (const QString& n : QPrinterInfo::availablePrinterNames()) {
        names.push_back(Cp1252FromUtf8(n.toStdString()));
    }
    return names;
}

std::string DefaultPrinterName() {
    if (!TestList().empty()) {
        return TestList().front().name;
    }
    return Cp1252FromUtf8(QPrinterInfo::defaultPrinterName().toStdString());
}

// Each call makes a new string whose address is the handle, so opening one printer twice gives two
// handles, each to be closed. The output is cleared before the name is checked, so a failed open
// leaves null in it.
BOOL OpenPrinter(const char* name, HANDLE* printer, void*) {
    if (printer == nullptr) {
        return FALSE;
    }
    *printer = nullptr;
    if (name == nullptr || !PrinterKnown(name)) {
        return FALSE;
    }
    auto* handle = new std::string(name);
    OpenHandles().insert(handle);
    *printer = const_cast<std::string*>(handle);
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
    const std::string* name = ToPrinter(printer);
    if (name == nullptr) {
        return FALSE;
    }
    // Taken out of the set before the memory goes, so that a second close finds nothing and
    // answers FALSE.
    OpenHandles().erase(name);
    delete name;
    return TRUE;
}

BOOL PrinterDefaults(const char* name, DEVMODE* out) {
    if (name == nullptr || out == nullptr || !PrinterKnown(name)) {
        return FALSE;
    }
    *out = DEVMODE();
    // Copies at most 31 characters into an array just filled with zeros, so the name stays
    // terminated; a name of 40 characters keeps its first 31.
    std::strncpy(out->dmDeviceName, name, CCHDEVICENAME - 1);
    return TRUE;
}

LONG DocumentProperties(HWND, HANDLE printer, const char*, DEVMODE* out, const DEVMODE*, DWORD mode) {
    const std::string* name = ToPrinter(printer);
    if (name == nullptr) {
        return -1;
    }
    // The size query comes before the buffer is looked at, so out may be null with mode 0.
    if (mode == 0) {
        return kDevModeSize;
    }
    if ((mode & DM_OUT_BUFFER) && out) {
        PrinterDefaults(name->c_str(), out);
    }
    return 1;
}

HDC CreateDC(const char*, const char* device, const char*, const DEVMODE* mode) {
    if (device == nullptr || !PrinterKnown(device)) {
        return nullptr;
    }
    std::unique_ptr<QPrinter> printer;
    std::string pdf_file;
    const TestPrinter* test = FindTestPrinter(device);
    if (test) {
        printer = PdfPrinter(test->output_file, test->dots_per_inch);
        pdf_file = test->output_file;
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(QString::fromStdString(Utf8From1252(device)));
    }
    // Must happen before MakePrinterDC, which fixes the drawing area: a landscape mode applied
    // later would leave the area in portrait.
    if (mode) {
        ApplyMode(*printer, *mode);
    }
    HDC hdc = MakePrinterDC(std::move(printer), std::move(pdf_file));
    if (test)
        ToJob(hdc)->fonts = test->fonts;
    return hdc;
}

// The path is given to Qt for writing and also kept in the job, so that an aborted document's file
// can be found and removed.
HDC CreatePdfDC(const char* path, int dots_per_inch, bool landscape) {
    if (path == nullptr || *path == 0 || dots_per_inch <= 0) {
        return nullptr;
    }
    std::unique_ptr<QPrinter> printer = PdfPrinter(path, dots_per_inch);
    if (landscape) {
        printer->setPageOrientation(QPageLayout::Landscape);
    }
    return MakePrinterDC(std::move(printer), path);
}

int StartDoc(HDC hdc, const DOCINFO* info) {
    PrintJob* job = ToJob(hdc);
    if (job == nullptr || job->state != PrintJob::State::kIdle) {
        return SP_ERROR;
    }
    if (info && info->lpszDocName) {
        job->printer->setDocName(QString::fromStdString(Utf8From1252(info->lpszDocName)));
    }
    // An output file turns even a system printer's context into a PDF writer. This has to be
    // settled before the painter begins, since a QPrinter's output cannot be switched while it is
    // printing.
    if (info && info->lpszOutput && *info->lpszOutput) {
        job->pdf_file = info->lpszOutput;
        job->printer->setOutputFormat(QPrinter::PdfFormat);
        job->printer->setOutputFileName(QString::fromStdString(Utf8From1252(info->lpszOutput)));
    }
    // Kept in a local until begin succeeds: on failure the job is still idle without a painter,
    // and StartDoc may be tried again.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(job->printer.get())) {
        return SP_ERROR;
    }
    job->canvas.painter = std::move(painter);
    job->canvas.applied = nullptr;
    job->canvas.font_serial = 0;
    job->canvas.kept_glyphs.reset();
    job->painting_dpi = job->printer->resolution();
    job->state = PrintJob::State::kDocument;
    job->pages = 0;
    assert(job->StateIsConsistent());
    // The job number counts documents started in this process, over all contexts, beginning at 1;
    // it is not the print system's own id.
    static int next_job = 0;
    return ++next_job;
}

int StartPage(HDC hdc) {
    PrintJob* job = ToJob(hdc);
    if (job == nullptr || job->state != PrintJob::State::kDocument) {
        return SP_ERROR;
    }
    // The painter's first page exists from StartDoc; later ones are asked for.
    if (job->pages > 0 && !job->printer->newPage()) {
        return SP_ERROR;
    }
    job->pages++;
    job->state = PrintJob::State::kPage;
    assert(job->StateIsConsistent());
    job->canvas.applied = nullptr;
    if (DC* dc = ToDC(hdc)) {
        dc->Invalidate();
    }
    return 1;
}

int EndPage(HDC hdc) {
    PrintJob* job = ToJob(hdc);
    if (job == nullptr || job->state != PrintJob::State::kPage) {
        return SP_ERROR;
    }
    // The state changes before the abort procedure runs, so the procedure finds the job between
    // pages. Should it call AbortDoc itself and then answer FALSE, the second AbortDoc only
    // answers SP_ERROR, which is ignored here.
    job->state = PrintJob::State::kDocument;
    assert(job->StateIsConsistent());
    if (job->abort_proc && !job->abort_proc(hdc, 0)) {
        AbortDoc(hdc);
        return SP_APPABORT;
    }
    return 1;
}

// Also accepted while a page is still open; that page is then part of the document, and the abort
// procedure is not asked.
int EndDoc(HDC hdc) {
    PrintJob* job = ToJob(hdc);
    if (job == nullptr || job->state == PrintJob::State::kIdle) {
        return SP_ERROR;
    }
    job->ClosePainter();
    assert(job->StateIsConsistent());
    return 1;
}

int AbortDoc(HDC hdc) {
    PrintJob* job = ToJob(hdc);
    if (job == nullptr || job->state == PrintJob::State::kIdle) {
        return SP_ERROR;
    }
    job->printer->abort();
    job->ClosePainter();
    assert(job->StateIsConsistent());
    // The file is removed only after the painter has been closed and has let go of it.
    if (!job->pdf_file.empty()) {
        QFile::remove(QString::fromStdString(Utf8From1252(job->pdf_file)));
    }
    return 1;
}

// Allowed in any state. The procedure stays set for later documents of the context until it is
// replaced; null removes it.
int SetAbortProc(HDC hdc, ABORTPROC proc) {
    PrintJob* job = ToJob(hdc);
    if (job == nullptr) {
        return SP_ERROR;
    }
    job->abort_proc = proc;
    return 1;
}

} // namespace plat
