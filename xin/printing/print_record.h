#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/printer.h"
#include "platform/ui/print_dialog.h"

class CChildPopup;
struct XinWindow;

// The PDF document of a file-writing printer record: one context for the
// whole document, a page of it current at a time. Begin opens the document
// with its first page; NewPage ends the current page and starts another;
// End writes the file, Abort throws it away. The set-up values and the page
// setting are kept and have no effect on the output.
class XinPdfDocument {
public:
    // Dots per inch of the pages' device units.
    static constexpr int kDotsPerInch = 300;

    XinPdfDocument() = default;
    ~XinPdfDocument();
    XinPdfDocument(const XinPdfDocument&) = delete;
    XinPdfDocument& operator=(const XinPdfDocument&) = delete;

    void FileNameSet(const std::string& path) { file_name_ = path; }
    // False with the reason in *error when the file cannot be begun.
    // REQUIRES: error is not null.
    [[nodiscard]] bool Begin(std::string* error);
    [[nodiscard]] bool NewPage();
    void End();
    void Abort();
    int32_t PageHeight() const;
    int32_t PageWidth() const;
    plat::HDC PageDC() const { return dc_; }
    void PageSettingSet(bool value) { page_setting_ = value; }
    bool PageSetting() const { return page_setting_; }
    // The set-up calls: a value given, a value asked and given back.
    void SetupValueSet(int32_t value) { setup_value_ = value; }
    int32_t SetupValueGet() const { return setup_value_; }
    void SecondSetupValueSet(int32_t value) { second_setup_value_ = value; }
    // The pages' orientation; before Begin only.
    void LandscapeSet(bool landscape) {
        assert(!dc_);
        landscape_ = landscape;
    }

private:
    std::string file_name_;
    plat::HDC dc_ = nullptr; // the document's context from Begin, null before
    bool open_ = false;      // between Begin and End or Abort
    bool page_setting_ = false;
    int32_t setup_value_ = 0;
    int32_t second_setup_value_ = 0;
    bool landscape_ = false;
};

// The print-job object: it owns either the print dialog's data with the
// printer's context (a printer record) or a PDF document (a file-writing
// record). A record that has neither is invalid: creation failed.
struct XinPrinterRecord {
    int32_t page_counter = 0; // pages started; -1 in a file document before its first page
    int32_t screen_width = 0;
    int32_t printer_width = 0;
    // Set by a printer handler; called with the record first thing when it is destroyed.
    void (*handler_routine)(XinPrinterRecord*) = nullptr;
    std::string file_name; // the output file of a file-writing record, else ""
    uint32_t output_option = 10;
    std::unique_ptr<XinPdfDocument> document;
    std::unique_ptr<plat::PRINTDLG> print_dialog;

    XinPrinterRecord() = default;
    ~XinPrinterRecord() { Destroy(); }
    XinPrinterRecord(const XinPrinterRecord&) = delete;
    XinPrinterRecord& operator=(const XinPrinterRecord&) = delete;

    // Sets up the record: a printer record without file, else a PDF
    // document that writes the file. A failure leaves the record invalid and
    // gives, when error is given, a text the caller frees with XinMemoryFree.
    XinPrinterRecord* Init(const char* file, char** error, bool landscape = false);
    // Calls the handler routine, deletes the printer's context and the
    // dialog data, drops the document. Runs once.
    void Destroy();
    // Outputs may be null; those not written keep their values.
    void MetricsGet(int32_t* height, int32_t* width, int32_t* dpi_v, int32_t* dpi_h) const;
    plat::HDC DcGet() const;
    int32_t OptionSet(uint32_t value);
    int32_t IsValid() const { return document || print_dialog ? 1 : 0; }
    int32_t WritesFile() const { return file_name.empty() ? 0 : 1; }
    void Abort();
    void End();
    // Starts a page; a file document's later pages get a new print window,
    // which *window receives. 1 started, 0 not.
    int32_t PageStart(XinWindow** window);
    int32_t PageEnd();

private:
    bool destroyed_ = false;
};

// Makes a hidden popup of the main frame titled "Print Window" and stores its
// record with the print window's handler; popup receives the window. A print
// window draws only through its context (noPaint); a window that paints
// itself passes false. Null, and nothing left behind, when the window or its
// record cannot be made.
XinWindow* XinPrintPopupRecordMake(bool noPaint, CChildPopup*& popup);
// Makes the hidden print window of a record: a popup titled "Print Window"
// whose drawing state draws with the record's context. Null without a
// context or when the window cannot be made. REQUIRES: record is not null.
XinWindow* XinPrintPopupMake(XinPrinterRecord* record);
// Ends the print window's drawing and closes it (its record is freed).
void XinPrintPopupClose(XinWindow* window);
