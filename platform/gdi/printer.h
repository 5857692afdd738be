#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

// Printers and printer contexts over Qt's printing.
//
// A printer context draws with the ordinary drawing calls of gdi.h onto the
// pages of a document, at the printer's resolution (GetDeviceCaps answers
// its dots per inch and its printable area in device pixels). A document is
// StartDoc, then StartPage / drawing / EndPage for each page, then EndDoc
// (or AbortDoc to throw it away). Outside a started page the context draws
// nothing. Raster operations that read the page (xor, not-xor, invert) draw
// nothing on a printer.
//
// The printers are the system's, unless a test has installed its own list:
// each test printer writes what it prints as a PDF file, so that a test can
// read back what was printed. GUI thread only.
class QPrinter;

namespace plat {

using HANDLE = void*;

// Device mode: what this layer's callers read and write of a printer's
// settings. A device mode block is kDevModeSize bytes for every printer.
constexpr DWORD DM_ORIENTATION = 0x1;
constexpr DWORD DM_PAPERLENGTH = 0x4;
constexpr DWORD DM_PAPERWIDTH = 0x8;
constexpr DWORD DM_COPIES = 0x100;
constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr DWORD DM_OUT_BUFFER = 2;
constexpr int kDevModeSize = 156;
constexpr int CCHDEVICENAME = 32;

struct DEVMODE {
    char dmDeviceName[CCHDEVICENAME] = {};
    DWORD dmFields = DM_ORIENTATION | DM_COPIES;
    short dmOrientation = DMORIENT_PORTRAIT;
    short dmPaperLength = 0; // tenths of a millimetre, used with DM_PAPERLENGTH
    short dmPaperWidth = 0;  // tenths of a millimetre, used with DM_PAPERWIDTH
    short dmCopies = 1;
};

// A printer of a test's list: its name, the PDF file it prints into (each
// document replaces the file), its resolution and the font families it
// offers of its own (device fonts; none: it draws with the system's).
struct TestPrinter {
    std::string name;
    std::string output_file;
    int dots_per_inch = 600;
    std::vector<std::string> fonts = {};
};

// Replaces the system's printers by the list (the first is the default); an
// empty list brings the system's printers back. Tests only.
void SetTestPrinters(std::vector<TestPrinter> printers);
// The names of the printers, and the default printer's name ("" when there
// is no printer at all).
std::vector<std::string> PrinterNames();
std::string DefaultPrinterName();
// A Qt printer at screen resolution on Letter paper, set to the printer of
// the name ("" the default printer); a test printer's writes its PDF file.
// Copies, orientation and an output file of its own are the caller's.
std::unique_ptr<QPrinter> MakeQtPrinter(const std::string& name);
// Points the printer at the printer of the name ("" the default printer): a
// test printer's PDF file, else the system queue; paper and mode stay.
void SetQtPrinterDevice(QPrinter& printer, const std::string& name);

// Opens a printer by name; FALSE (and *printer null) for a name no printer
// has. The handle is closed with ClosePrinter.
BOOL OpenPrinter(const char* name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// With mode 0: the size of the printer's device mode (kDevModeSize). With
// DM_OUT_BUFFER: fills out with the printer's defaults and answers IDOK (1).
// Negative for a bad handle.
LONG DocumentProperties(HWND owner, HANDLE printer, const char* name, DEVMODE* out, const DEVMODE* in,
                        DWORD mode);
// Fills a device mode with a printer's defaults; FALSE for an unknown name.
BOOL PrinterDefaults(const char* name, DEVMODE* out);

// A printer context for the named printer (driver "WINSPOOL" or null), set
// up from the device mode (null: the printer's defaults); null for an
// unknown printer. Deleted with DeleteDC, which aborts an open document.
HDC CreateDC(const char* driver, const char* device, const char* output, const DEVMODE* mode);
// A context whose document is a PDF file at the path (written at EndDoc),
// A4 at dots_per_inch, portrait unless landscape; null for an empty path.
HDC CreatePdfDC(const char* path, int dots_per_inch, bool landscape = false);

struct DOCINFO {
    int cbSize = sizeof(DOCINFO);
    const char* lpszDocName = nullptr;
    const char* lpszOutput = nullptr; // a file to print into instead of the printer
    const char* lpszDatatype = nullptr;
    DWORD fwType = 0;
};

constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;

using ABORTPROC = BOOL (*)(HDC, int);

// The document operations: StartDoc answers a job number above 0, or
// SP_ERROR (already in a document, a file that cannot be written);
// StartPage and EndPage answer a value above 0, or SP_ERROR out of order.
// EndPage calls the abort procedure (code 0); when it answers FALSE the
// document is aborted and EndPage answers SP_APPABORT. EndDoc writes or
// spools the document; AbortDoc throws it away (a PDF file is not left).
int StartDoc(HDC hdc, const DOCINFO* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
int SetAbortProc(HDC hdc, ABORTPROC proc);

} // namespace plat
