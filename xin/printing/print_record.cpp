/*
 * Implements the print job's record, which draws either to a printer's context or to a PDF
 * document, and the hidden popup windows that draw on it. Init decides the kind, and the page, end
 * and abort calls then branch on whether a document exists. A PDF has its first page open as soon
 * as Init succeeds, so its page calls are shifted against a printer's: a page ends when the next
 * begins or the document ends. The windows borrow the record's context, and the record or its
 * document deletes it.
 */
#include "xin/printing/print_record.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "platform/os/text_1252.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/fonts.h"
#include "xin/main_frame.h"
#include "xin/popup_frame.h"
#include "xin/printing/print.h"
#include "xin/window_create.h"
#include "xin/window_record.h"

using namespace plat;

namespace {

// Must equal the initial output_option and the 10 set by XinPrintRecordFileOptionSet, since
// PageStart compares against it.
constexpr uint32_t kDefaultOption = 10;

// The format must take exactly two strings. Text beyond size is cut; the result is null without
// memory and otherwise the caller's to free.
char* ErrorText(size_t size, const char* format, const char* a, const char* b) {
    auto* text = static_cast<char*>(XinMemoryAllocZero(static_cast<uint32_t>(size)));
    if (text)
        std::snprintf(text, size, format, a, b);
    return text;
}

} // namespace

XinPdfDocument::~XinPdfDocument() {
    if (dc_)
        DeleteDC(dc_); // an open document is thrown away
}

bool XinPdfDocument::Begin(std::string* error) {
    assert(error);
    // The context is kept after End and Abort, so a document that was begun successfully cannot be
    // begun again.
    if (dc_ || file_name_.empty()) {
        *error = dc_ ? "the document is already open" : "no file name";
        return false;
    }
    // The file must be writable before anything is drawn: the painter only
    // finds out when it opens the file. It is tried under the name the
    // painter writes (the name's text converted as every file name is), so
    // that a name with letters past ASCII leaves no empty file of its own.
    if (FILE* probe = std::fopen(plat::Utf8From1252(file_name_).c_str(), "ab")) {
        // Append mode creates a missing file but leaves an existing one's contents alone. The
        // probe is closed before the writer opens the file.
        std::fclose(probe);
    } else {
        *error = std::strerror(errno);
        return false;
    }
    dc_ = CreatePdfDC(file_name_.c_str(), kDotsPerInch, landscape_);
    DOCINFO info;
    if (!dc_ || StartDoc(dc_, &info) <= 0 || StartPage(dc_) <= 0) {
        *error = "the PDF writer could not start";
        if (dc_)
            DeleteDC(dc_);
        // Null again, so that the destructor does not delete the context twice and Begin may be
        // retried.
        dc_ = nullptr;
        return false;
    }
    open_ = true;
    return true;
}

bool XinPdfDocument::NewPage() {
    assert(!open_ || dc_); // an open document has its context
    return open_ && EndPage(dc_) > 0 && StartPage(dc_) > 0;
}

void XinPdfDocument::End() {
    if (!open_)
        return;
    // Cleared first, so that a second End, or an Abort after it, does nothing. The context stays
    // for the destructor, and the page size can still be asked.
    open_ = false;
    EndPage(dc_);
    EndDoc(dc_);
}

void XinPdfDocument::Abort() {
    if (!open_)
        return;
    open_ = false;
    AbortDoc(dc_);
}

// In device units at 300 to the inch: 3300 means 11 inches. Gives 0 without a context.
int32_t XinPdfDocument::PageHeight() const {
    return dc_ ? GetDeviceCaps(dc_, VERTRES) : 0;
}

int32_t XinPdfDocument::PageWidth() const {
    return dc_ ? GetDeviceCaps(dc_, HORZRES) : 0;
}

XinPrinterRecord* XinPrinterRecord::Init(const char* file, char** error, bool landscape) {
    XinFontsPrintJobGone(this); // a context made anew may take an old one's address
    page_counter = 0;
    screen_width = printer_width = 0;
    handler_routine = nullptr;
    file_name.clear();
    output_option = kDefaultOption;
    document.reset();
    print_dialog.reset();
    // Null and "" differ: "" takes the PDF path below and fails in Begin for want of a name.
    if (file == nullptr) {
        print_dialog = std::make_unique<PRINTDLG>();
        print_dialog->Flags = PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
        return this;
    }
    file_name = file;
    auto doc = std::make_unique<XinPdfDocument>();
    doc->SetupValueSet(1);
    doc->SecondSetupValueSet(doc->SetupValueGet());
    doc->FileNameSet(file_name);
    // Must come before Begin, which creates the context with this orientation.
    doc->LandscapeSet(landscape);
    std::string reason;
    if (!doc->Begin(&reason)) {
        // Neither part exists now, so IsValid gives 0, although WritesFile still gives 1 for a
        // file name that is not empty.
        if (error)
            *error = ErrorText(500, "Error opening file '%s' for writing, %s", file, reason.c_str());
        return this;
    }
    document = std::move(doc);
    page_counter = -1;
    assert(IsValid() && WritesFile());
    return this;
}

void XinPrinterRecord::Destroy() {
    if (destroyed_)
        return;
    // Set before the handler runs, so that a handler calling Destroy does not start it again. The
    // handler still finds the context and the dialog data in place.
    destroyed_ = true;
    if (handler_routine)
        handler_routine(this);
    XinFontsPrintJobGone(this);
    if (print_dialog && print_dialog->hDC)
        DeleteDC(print_dialog->hDC);
    print_dialog.reset();
    // The document deletes its own context; one not yet ended is thrown away with it.
    document.reset();
    file_name.clear();
}

void XinPrinterRecord::MetricsGet(int32_t* height, int32_t* width, int32_t* dpi_v, int32_t* dpi_h) const {
    HDC dc = DcGet();
    if (!dc)
        return;
    if (height)
        *height = document ? document->PageHeight() : GetDeviceCaps(dc, VERTRES);
    if (width)
        *width = document ? document->PageWidth() : GetDeviceCaps(dc, HORZRES);
    if (dpi_v)
        *dpi_v = GetDeviceCaps(dc, LOGPIXELSY);
    if (dpi_h)
        *dpi_h = GetDeviceCaps(dc, LOGPIXELSX);
}

HDC XinPrinterRecord::DcGet() const {
    // The document comes first because a file record may also hold dialog data, which has no
    // context of its own.
    if (document)
        return document->PageDC();
    return print_dialog ? print_dialog->hDC : nullptr;
}

int32_t XinPrinterRecord::OptionSet(uint32_t value) {
    if (!document)
        return 0;
    output_option = value;
    return 1;
}

void XinPrinterRecord::Abort() {
    if (document)
        document->Abort();
    else if (HDC dc = DcGet())
        AbortDoc(dc);
}

void XinPrinterRecord::End() {
    if (document)
        document->End();
    else if (HDC dc = DcGet())
        EndDoc(dc);
}

int32_t XinPrinterRecord::PageStart(XinWindow** window) {
    if (!document) {
        HDC dc = DcGet();
        return dc && StartPage(dc) > 0 ? 1 : 0;
    }
    // Begin has already started the first page, so it is only counted here; calling NewPage would
    // leave a blank page in front.
    if (page_counter == -1) {
        page_counter = 0;
    } else {
        if (!document->NewPage() || window == nullptr || *window == nullptr || !(*window)->native)
            return 0;
        // Both windows draw on the one document context, so the old one must let go of it before
        // the new one begins. If the new window cannot be made, *window stays null.
        XinPrintPopupClose(*window);
        *window = nullptr;
        XinWindow* fresh = XinPrintPopupMake(this);
        if (!fresh)
            return 0;
        *window = fresh;
    }
    document->PageSettingSet(output_option != kDefaultOption);
    return 1;
}

int32_t XinPrinterRecord::PageEnd() {
    // Nothing to do for a file: NewPage or End ends the page.
    if (document)
        return 1;
    HDC dc = DcGet();
    return dc && EndPage(dc) > 0 ? 1 : 0;
}

XinWindow* XinPrintPopupRecordMake(bool noPaint, CChildPopup*& popup) {
    popup = new CChildPopup();
    // Without WS_VISIBLE the child window stays hidden.
    if (!popup->Create(XinWindowClassName(), "Print Window", WS_CHILD, CFrameWnd::rectDefault,
                       XinMainFrameGet())) {
        delete popup;
        popup = nullptr;
        return nullptr;
    }
    XinWindow* record = XinWindowRecordNew(popup, XinKindPopup);
    if (!record) {
        // The native window exists by now, so it is taken down through DestroyWindow, not by
        // delete as above.
        popup->DestroyWindow();
        popup = nullptr;
        return nullptr;
    }
    popup->GetCore()->XinWCoreAttach(record, 0, true, 0, noPaint);
    record->handler = XinPrintWindowHandler;
    XinWindowSignatureSet(record, kXinWindowSignature);
    XinWindowStore(record);
    return record;
}

XinWindow* XinPrintPopupMake(XinPrinterRecord* job) {
    assert(job);
    HDC dc = job->DcGet();
    if (!dc)
        return nullptr;
    CChildPopup* popup = nullptr;
    XinWindow* record = XinPrintPopupRecordMake(true, popup);
    if (!record)
        return nullptr;
    // A link only: the window does not own the job, which must stay alive until the window is
    // closed.
    record->print_job = job;
    popup->GetXIDC()->BeginWithDC(dc);
    XiDrawTools tools;
    XinDrawToolsNormalGet(&tools);
    popup->GetXIDC()->ToolsSet(tools);
    if (job->WritesFile()) {
        int32_t height = 0, width = 0;
        job->MetricsGet(&height, &width, nullptr, nullptr);
        // Gives the window the size of the page, so a page 3300 high and 2550 wide makes a window
        // of the same units; FALSE leaves out the repaint.
        popup->MoveWindow(RECT{0, 0, width, height}, FALSE);
    }
    return record;
}

void XinPrintPopupClose(XinWindow* window) {
    auto* popup = dynamic_cast<CChildPopup*>(window->native);
    if (!popup)
        return;
    // Drawing ends before the close request, while the window still exists. The window's record is
    // gone afterwards and must not be used.
    popup->GetXIDC()->End(true);
    popup->SendMessage(kXinMsgCloseRequest, 0, 0);
}
