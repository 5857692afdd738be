#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "platform/gdi/printer.h"
#include "xin/event.h"
#include "xin/printing/print_record.h"

struct XinWindow;

// Printing: a printer record for a printer (with or without the print
// dialog) or for a PDF file, a hidden print window whose drawing goes onto
// the pages, pages started and ended, and the modeless abort dialog that
// shows "Printing... <page>" and lets the user cancel. A job runs
// RecordInit, RecordCreate (or RecordCreateForFile), PrintWindowCreate,
// for each page PageStart / PageRectGet / drawing / PageEnd, then
// PrintWindowDestroy (aborting when AbortMark was called) and RecordDestroy.
// GUI thread only.

// Caller-owned settings of a print job (XinPrintRecordInit fills the defaults).
struct XinPrintSetup {
    int32_t copies;                 // below 1 becomes 1
    uint16_t print_to_file_allowed; // 0 hides the dialog's print-to-file box
    uint16_t print_to_file;         // in: checks the box; out: the dialog's answer
    char printer_name[256];         // in: "" the default printer; out: the chosen one
    int32_t paper_width;            // tenths of a millimetre, applied when above 0
    int32_t paper_length;           // the same
    int32_t landscape;              // in and out; other values than 1 become 0
    int32_t status;                 // out: kXinPrintReady, kXinPrintCancelled, kXinPrintNoDevice
    uint16_t show_dialog;           // non-zero runs the print dialog
};

constexpr int32_t kXinPrintReady = 0;
constexpr int32_t kXinPrintCancelled = 1;
constexpr int32_t kXinPrintNoDevice = 2;
// The abort dialog's page text and the size XinPrintRecordCreateForFile reports.
constexpr int kXinPrintAbortTextId = 1005;
constexpr int32_t kXinPrintRecordSize = 32;

using XinPrinterCreator = XinPrinterRecord* (*)(XinPrintSetup* setup);

void XinPrintRecordInit(XinPrintSetup* setup);
// Null with status 1 (cancelled in the dialog) or 2 (no context for the
// printer); null with status 0 when a printer handler's creator failed.
XinPrinterRecord* XinPrintRecordCreate(XinPrintSetup* setup);
// A record that writes the PDF file, in landscape when landscape is 1; *size
// 32 (0 on failure, when the error text, freed with XinMemoryFree, says why).
XinPrinterRecord* XinPrintRecordCreateForFile(int32_t* size, const char* file, char** error,
                                              int32_t landscape = 0);
void XinPrintRecordDestroy(XinPrinterRecord* record);
int32_t XinPrintRecordIsValid(const XinPrinterRecord* record);
void XinPrintRecordMetricsGet(const XinPrinterRecord* record, int32_t* height, int32_t* width, int32_t* dpi_v,
                              int32_t* dpi_h);
// 1 for a file-writing record (its option becomes 64 or 10), else 0.
int32_t XinPrintRecordFileOptionSet(XinPrinterRecord* record, int16_t flag);

// Printer handlers replace the record of the printer of their name.
int32_t XinPrinterHandlerRegister(const char* name, XinPrinterCreator creator, void* data);
void XinPrinterHandlersClear();

XinWindow* XinPrintWindowCreate(XinPrinterRecord* record, const char* document_name);
int32_t XinPrintPageStart(XinPrinterRecord* record, XinWindow** window);
// The page rectangle (0, 0, page height, page width) once after each page
// start, else null. The buffer is shared: valid until the next call.
const XiRect* XinPrintPageRectGet();
int32_t XinPrintPageEnd(XinPrinterRecord* record);
void XinPrintWindowAbortMark(XinWindow* window);
void XinPrintWindowDestroy(XinWindow* window);

// The event handler of print and bitmap windows, and the two procedures
// that print windows install: the abort procedure on the printer's context
// and the abort dialog's procedure.
void XinPrintWindowHandler(XinWindow* window, XinEvent* event);
plat::BOOL XinPrintAbortProc(plat::HDC dc, int code);
plat::LRESULT XinPrintAbortDialogProc(plat::HWND dialog, plat::UINT message, plat::WPARAM wparam,
                                      plat::LPARAM lparam);

// The print state of the main frame: the record between page start and end,
// the abort dialog, the abort flag (the user cancelled) and whether a page
// was started since the last page rectangle.
struct XinPrintState {
    XinPrinterRecord* current = nullptr;
    plat::HWND abort_dialog = nullptr;
    uint32_t aborted = 0;
    uint32_t page_started = 0;
};
XinPrintState& XinPrintStateGet();

// The names under which the class layer's print run calls the functions
// above: a PDF record for a file (the error text as for
// XinPrintRecordCreateForFile), the page size of a record, the abort mark,
// and the band record of a page: the page rectangle once after each page
// start (one band per page), then null.
XinPrinterRecord* XinPrintPdfRecordCreate(const char* file, char** error);
void XinPrintPageSizeGet(const XinPrinterRecord* record, int32_t* height, int32_t* width);
void XinPrintWindowAbortSet(XinWindow* window);
const XiRect* XinPrintBandNext();
