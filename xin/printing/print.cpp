/*
 * Runs a print job from settings to finished output, on a printer or into a PDF file. A setup
 * becomes a printer record, the record gets a hidden print window and a modeless abort dialog, and
 * pages are then started and ended on the record's context. One shared state ties the steps
 * together: a page start stores the current record and a flag that the page rectangle call uses
 * up, and the dialog sets the abort flag that stops further pages. The record outlives its window,
 * so the window is destroyed first and the record after it.
 */
#include "xin/printing/print.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/array.h"
#include "platform/ui/dialog.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/popup_frame.h"
#include "xin/window_ops.h"
#include "xin/window_record.h"

using namespace plat;

namespace {

// Lives in zeroed XIN memory, so no constructor or destructor runs; the members must stay plain
// data.
struct HandlerEntry {
    char* name; // an XIN memory block
    XinPrinterCreator creator;
    void* data;
};

// Kept in order of registration, and the first match wins. The list holds bare pointers; entries
// and their names are freed by XinPrinterHandlersClear.
XiPtrArray& Handlers() {
    static XiPtrArray handlers(4);
    return handlers;
}

// The settings of a setup written into a printer's device mode.
void XinPrintSetupApply(const XinPrintSetup& s, DEVMODE* mode) {
    // The dmFields bit marks the length as set. The -1 that XinPrintRecordInit stores fails this
    // test, so the printer's own paper size stays; 2970 would ask for 297 mm.
    if (s.paper_length > 0) {
        mode->dmFields |= DM_PAPERLENGTH;
        mode->dmPaperLength = static_cast<short>(s.paper_length);
    }
    if (s.paper_width > 0) {
        mode->dmFields |= DM_PAPERWIDTH;
        mode->dmPaperWidth = static_cast<short>(s.paper_width);
    }
    mode->dmCopies = static_cast<short>(s.copies);
    mode->dmOrientation = s.landscape == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

// The dialog takes the default printer, the setup applied to its settings.
bool TakeDefault(PRINTDLG* pd, const XinPrintSetup& s) {
    // With this flag PrintDlg fills in the default printer without showing anything. It stays set
    // in pd, so a caller that wants the dialog shown afterwards has to clear it.
    pd->Flags |= PD_RETURNDEFAULT;
    if (!PrintDlg(pd))
        return false;
    XinPrintSetupApply(s, &pd->devmode);
    return true;
}

// A named printer's context without the dialog; null when the printer is unknown.
HDC NamedPrinterDC(const XinPrintSetup& s) {
    HANDLE printer = nullptr;
    if (!OpenPrinter(s.printer_name, &printer, nullptr))
        return nullptr;
    HDC dc = nullptr;
    // Mode 0 asks only for the size of the printer's device mode. A failed call gives a negative
    // number and so ends here too, with dc still null.
    if (DocumentProperties(nullptr, printer, s.printer_name, nullptr, nullptr, 0) > 155) {
        DEVMODE mode;
        DocumentProperties(nullptr, printer, s.printer_name, &mode, nullptr, DM_OUT_BUFFER);
        XinPrintSetupApply(s, &mode);
        dc = CreateDC("WINSPOOL", s.printer_name, nullptr, &mode);
    }
    ClosePrinter(printer);
    return dc;
}

// Prepares the dialog for a named printer; false when it cannot be used.
bool PrepareNamed(PRINTDLG* pd, const XinPrintSetup& s) {
    HANDLE printer = nullptr;
    if (!OpenPrinter(s.printer_name, &printer, nullptr))
        return false;
    // Set before the printer is known to be usable; when this function returns false,
    // OpenPrinterRecord clears the name again.
    pd->device_name = s.printer_name;
    bool usable = DocumentProperties(nullptr, printer, s.printer_name, nullptr, nullptr, 0) >= 156;
    if (usable) {
        DocumentProperties(nullptr, printer, s.printer_name, &pd->devmode, nullptr, DM_OUT_BUFFER);
        XinPrintSetupApply(s, &pd->devmode);
        pd->has_devmode = true;
    }
    ClosePrinter(printer);
    return usable;
}

// The buffer must hold 256 bytes, as printer_name does. A longer name is cut to 255 characters and
// still terminated.
void CopyName(char* out, const std::string& name) {
    std::snprintf(out, 256, "%s", name.c_str());
}

// Builds the record's printer context: status 0 and the record, or null
// with the status set.
XinPrinterRecord* OpenPrinterRecord(XinPrintSetup* s, XinPrinterRecord* record) {
    // Takes over the record: each failure path deletes it, so the caller may go on only with the
    // returned pointer.
    PRINTDLG* pd = record->print_dialog.get();
    if (s->print_to_file_allowed == 0)
        pd->Flags |= PD_HIDEPRINTTOFILE;
    else if (s->print_to_file)
        pd->Flags |= PD_PRINTTOFILE;
    if (s->show_dialog == 0) {
        if (s->printer_name[0] == 0) {
            if (TakeDefault(pd, *s))
                pd->hDC = CreateDC("WINSPOOL", pd->device_name.c_str(), nullptr, &pd->devmode);
        } else {
            // The name is stored in the dialog data once the context exists, because
            // XinPrintRecordCreate looks for a handler by device_name.
            pd->hDC = NamedPrinterDC(*s);
            if (pd->hDC)
                pd->device_name = s->printer_name;
        }
        if (!pd->hDC) {
            delete record;
            s->status = kXinPrintNoDevice;
            return nullptr;
        }
        s->status = kXinPrintReady;
        return record;
    }
    // An unusable name is not an error when the dialog is shown. Emptying it makes the next test
    // true, so the dialog starts from the default printer instead.
    if (s->printer_name[0] != 0 && !PrepareNamed(pd, *s)) {
        s->printer_name[0] = 0;
        pd->device_name.clear();
        pd->has_devmode = false;
    }
    if (s->printer_name[0] == 0) {
        (void)TakeDefault(pd, *s); // without a default printer the dialog still opens
        // Left set, the flag would make the next PrintDlg return the default printer without
        // asking the user.
        pd->Flags &= ~PD_RETURNDEFAULT;
    }
    if (!PrintDlg(pd)) {
        delete record;
        s->status = kXinPrintCancelled;
        return nullptr;
    }
    // From here the user's choices replace the caller's wishes in the setup, the printer name
    // included.
    CopyName(s->printer_name, pd->device_name);
    s->status = kXinPrintReady;
    s->copies = pd->nCopies;
    s->print_to_file = (pd->Flags & PD_PRINTTOFILE) ? 1 : 0;
    s->landscape = pd->devmode.dmOrientation != DMORIENT_PORTRAIT ? 1 : 0;
    return record;
}

// The abort procedure runs at every page end, and a page of a PDF file is
// often done in a millisecond: reading the queue each time polls the event
// sources and repaints the dialog's page text for every page. The queue is
// read at the first page end of a job and then at most once every
// kAbortPumpInterval, so that a click on Cancel (or any other input) waits
// no longer than that to be seen.
constexpr std::chrono::milliseconds kAbortPumpInterval{40};

struct AbortPump {
    bool pumped = false; // the queue was read since the job began
    std::chrono::steady_clock::time_point last{};
};

// One pump serves all jobs; XinPrintWindowCreate clears pumped so that a new job does not inherit
// the old job's waiting time.
AbortPump& AbortPumpGet() {
    static AbortPump pump;
    return pump;
}

XinPrinterRecord* JobOf(const XinWindow* w) {
    return w ? static_cast<XinPrinterRecord*>(w->print_job) : nullptr;
}

} // namespace

XinPrintState& XinPrintStateGet() {
    static XinPrintState state;
    return state;
}

// Zero already means the default printer, portrait and status ready; only the fields whose default
// is not zero are set after the clearing.
void XinPrintRecordInit(XinPrintSetup* s) {
    std::memset(s, 0, sizeof(*s));
    s->copies = 1;
    s->paper_width = -1;
    s->paper_length = -1;
    s->show_dialog = 1;
}

XinPrinterRecord* XinPrintRecordCreate(XinPrintSetup* s) {
    if (s->copies < 1)
        s->copies = 1;
    if (s->landscape != 1)
        s->landscape = 0;
    // The name is read as a C string from here on, so a caller's buffer filled to the last byte is
    // cut to 255 characters.
    s->printer_name[sizeof(s->printer_name) - 1] = 0;
    // Must be taken before OpenPrinterRecord, which writes the dialog's choice into printer_name.
    const bool no_name = s->printer_name[0] == 0;
    XinWindowFocusLeave(nullptr);
    auto* record = new XinPrinterRecord;
    record->Init(nullptr, nullptr);
    if (!record->print_dialog) {
        delete record;
        return nullptr;
    }
    record = OpenPrinterRecord(s, record);
    if (!record)
        return nullptr;
    const std::string current = record->print_dialog->device_name;
    XiPtrArray& handlers = Handlers();
    for (int32_t i = 0; i < handlers.GetCount(); ++i) {
        auto* entry = static_cast<HandlerEntry*>(handlers.At(i));
        // The opened device must bear the handler's name. Without a dialog the default printer
        // leaves printer_name empty, so no_name lets the match through; otherwise the setup's name
        // has to agree as well.
        if (current != entry->name || !(no_name || std::strcmp(s->printer_name, entry->name) == 0))
            continue;
        // The plain record and its context go before the creator runs. There is no way back: if
        // the creator returns null, so does this function, with status still 0.
        delete record;
        XinPrinterRecord* made = entry->creator(s);
        // The registered data is called as a function when the record is destroyed, so it must be
        // null or the address of a routine taking an XinPrinterRecord pointer.
        if (made)
            made->handler_routine = reinterpret_cast<void (*)(XinPrinterRecord*)>(entry->data);
        return made;
    }
    return record;
}

XinPrinterRecord* XinPrintRecordCreateForFile(int32_t* size, const char* file, char** error,
                                              int32_t landscape) {
    auto* record = new XinPrinterRecord;
    // A null file becomes "" because Init reads null as a request for a printer record; "" fails
    // with "no file name" instead.
    record->Init(file ? file : "", error, landscape == 1);
    // A failed record is returned, not null: the caller tests it with XinPrintRecordIsValid and
    // still destroys it. The test must precede the dialog part below, which alone would make the
    // record count as valid.
    if (!record->IsValid()) {
        if (size)
            *size = 0;
        return record;
    }
    // The dialog part names the default printer, for callers that show it.
    record->print_dialog = std::make_unique<PRINTDLG>();
    record->print_dialog->device_name = DefaultPrinterName();
    if (size)
        *size = kXinPrintRecordSize;
    return record;
}

void XinPrintRecordDestroy(XinPrinterRecord* record) {
    delete record;
}

int32_t XinPrintRecordIsValid(const XinPrinterRecord* record) {
    return record ? record->IsValid() : 0;
}

void XinPrintRecordMetricsGet(const XinPrinterRecord* record, int32_t* height, int32_t* width, int32_t* dpi_v,
                              int32_t* dpi_h) {
    if (record)
        record->MetricsGet(height, width, dpi_v, dpi_h);
}

// 10 is the default option, which PageStart turns into a page setting of false; 64 turns it into
// true.
int32_t XinPrintRecordFileOptionSet(XinPrinterRecord* record, int16_t flag) {
    return record ? record->OptionSet(flag ? 64 : 10) : 0;
}

// Returns the entry's index, 0 for the first, or -1 without memory for the entry. The name is
// copied, data is kept as a bare pointer, and a second handler of the same name is added but not
// reached while the first is listed.
int32_t XinPrinterHandlerRegister(const char* name, XinPrinterCreator creator, void* data) {
    auto* entry = static_cast<HandlerEntry*>(XinMemoryAllocZero(sizeof(HandlerEntry)));
    if (!entry)
        return -1;
    const size_t length = std::strlen(name ? name : "");
    entry->name = static_cast<char*>(XinMemoryAllocZero(static_cast<uint32_t>(length + 1)));
    if (entry->name)
        std::memcpy(entry->name, name ? name : "", length);
    entry->creator = creator;
    entry->data = data;
    Handlers().Add(entry);
    return Handlers().GetCount() - 1;
}

void XinPrinterHandlersClear() {
    XiPtrArray& handlers = Handlers();
    for (int32_t i = 0; i < handlers.GetCount(); ++i) {
        auto* entry = static_cast<HandlerEntry*>(handlers.At(i));
        XinMemoryFree(entry->name);
        XinMemoryFree(entry);
    }
    handlers.RemoveAll();
}

// On failure the popup is closed and null returned, but the record stays the caller's to destroy.
XinWindow* XinPrintWindowCreate(XinPrinterRecord* record, const char* document_name) {
    if (!record)
        return nullptr;
    XinWindow* window = XinPrintPopupMake(record);
    if (!window)
        return nullptr;
    HDC dc = record->DcGet();
    if (!record->WritesFile()) {
        record->screen_width = GetSystemMetrics(SM_CXSCREEN);
        record->printer_width = GetDeviceCaps(dc, HORZRES);
    }
    auto close = [&] {
        XinPrintPopupClose(window);
        return nullptr;
    };
    // Installed before StartDoc, as GDI requires, so that the job can be cancelled from its
    // beginning.
    if (SetAbortProc(dc, XinPrintAbortProc) <= 0)
        return close();
    XinWindowFocusLeave(nullptr);
    XinPrintState& state = XinPrintStateGet();
    // A cancelled earlier job leaves the flag set, and XinPrintPageStart would then refuse each
    // page of this one.
    state.aborted = 0;
    AbortPumpGet().pumped = false;
    state.abort_dialog =
        CreateDialog(nullptr, "PRINTABORT", window->native->GetSafeHwnd(), XinPrintAbortDialogProc);
    if (!state.abort_dialog)
        return close();
    ShowWindow(state.abort_dialog, SW_SHOW);
    // Paints the dialog at once; otherwise it would stay blank until the abort procedure next
    // reads the queue.
    UpdateWindow(state.abort_dialog);
    // A PDF document was already started by Begin when its record was made, so only a printer
    // needs StartDoc.
    if (!record->WritesFile()) {
        DOCINFO info;
        info.lpszDocName = document_name;
        if (StartDoc(dc, &info) <= 0) {
            DestroyWindow(state.abort_dialog);
            state.abort_dialog = nullptr;
            return close();
        }
    }
    return window;
}

int32_t XinPrintPageStart(XinPrinterRecord* record, XinWindow** window) {
    XinPrintState& state = XinPrintStateGet();
    if (state.aborted || !record || !record->PageStart(window))
        return 0;
    // Counts only pages that did start. A printer record goes from 0 to 1; a file record goes from
    // -1 to 0 inside PageStart and to 1 here, so both show "Printing... 1" first.
    record->page_counter++;
    state.page_started = 1;
    if (state.abort_dialog) {
        char text[40];
        std::snprintf(text, sizeof(text), "Printing... %d", record->page_counter);
        SetWindowText(GetDlgItem(state.abort_dialog, kXinPrintAbortTextId), text);
    }
    state.current = record;
    return 1;
}

const XiRect* XinPrintPageRectGet() {
    static XiRect rect;
    XinPrintState& state = XinPrintStateGet();
    if (!state.page_started || !state.current || !state.current->DcGet())
        return nullptr;
    // Using up the flag makes the next call return null until another page starts, which ends a
    // caller's loop after one rectangle.
    state.page_started = 0;
    int32_t height = 0, width = 0;
    state.current->MetricsGet(&height, &width, nullptr, nullptr);
    rect.Set(0, 0, height, width);
    return &rect;
}

int32_t XinPrintPageEnd(XinPrinterRecord* record) {
    XinPrintState& state = XinPrintStateGet();
    // After a cancel the page is not ended and current stays set; XinPrintWindowDestroy clears it.
    if (state.aborted || !record)
        return 0;
    const int32_t ended = record->PageEnd();
    state.current = nullptr;
    return ended;
}

void XinPrintWindowAbortMark(XinWindow* window) {
    if (window)
        window->print_abort = 1;
}

void XinPrintWindowDestroy(XinWindow* window) {
    if (!window || !window->native)
        return;
    XinPrinterRecord* record = JobOf(window);
    if (record && record->DcGet()) {
        // Only the window's mark is read, not the shared abort flag, so a caller who wants a
        // cancelled job thrown away marks the window first.
        if (window->print_abort)
            record->Abort();
        else
            record->End();
    }
    XinPrintState& state = XinPrintStateGet();
    if (state.abort_dialog) {
        DestroyWindow(state.abort_dialog);
        state.abort_dialog = nullptr;
    }
    // The record may be deleted right after this, so the shared state must not keep pointing to
    // it.
    if (state.current == record)
        state.current = nullptr;
    XinPrintPopupClose(window);
}

void XinPrintWindowHandler(XinWindow* window, XinEvent* event) {
    if (event->type == XinEventCloseButton)
        XinWindowDestroy(window);
    else if (event->type == XinEventQuit && event->v.end_session.query)
        XinAppEndSessionAllow();
}

// FALSE tells GDI to cancel the job, TRUE to go on. The answer stays FALSE until the next print
// window resets the flag.
BOOL XinPrintAbortProc(HDC, int) {
    XinPrintState& state = XinPrintStateGet();
    if (state.aborted)
        return FALSE;
    AbortPump& pump = AbortPumpGet();
    // If the last pump ended at 100 ms, a call at 130 returns at once and a call at 140 reads the
    // queue again.
    if (pump.pumped && std::chrono::steady_clock::now() - pump.last < kAbortPumpInterval)
        return TRUE;
    MSG msg;
    // A dispatched message can set the flag, so it is tested before each read; messages behind the
    // cancelling one stay queued.
    while (!state.aborted && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Gives the modeless dialog its keyboard handling. A message it takes is already
        // dispatched and must not be dispatched twice.
        if (state.abort_dialog && IsDialogMessage(state.abort_dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Counted from the end of the pump: a slow repaint does not eat into
    // the pages' time.
    pump.pumped = true;
    pump.last = std::chrono::steady_clock::now();
    return state.aborted ? FALSE : TRUE;
}

LRESULT XinPrintAbortDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    switch (message & 0xFFFF) {
    case WM_INITDIALOG:
        return FALSE;
    // The control's id is not looked at: any command cancels, so another control that sends one
    // would cancel too.
    case WM_COMMAND:
        XinPrintStateGet().aborted = 1;
        return TRUE;
    default:
        return FALSE;
    }
}

// Makes portrait pages and, like the function it calls, returns an invalid record rather than null
// on failure.
XinPrinterRecord* XinPrintPdfRecordCreate(const char* file, char** error) {
    return XinPrintRecordCreateForFile(nullptr, file, error);
}

void XinPrintPageSizeGet(const XinPrinterRecord* record, int32_t* height, int32_t* width) {
    XinPrintRecordMetricsGet(record, height, width, nullptr, nullptr);
}

void XinPrintWindowAbortSet(XinWindow* window) {
    XinPrintWindowAbortMark(window);
}

const XiRect* XinPrintBandNext() {
    return XinPrintPageRectGet();
}
