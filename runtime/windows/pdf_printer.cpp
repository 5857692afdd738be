/*
 * Prints to a PDF file through a control library loaded at run time. RegisterPdfPrinterSetup puts
 * RegisterPdfPrinter into the start hooks, and that registers RunPdfPrinterSetup and
 * ResetPdfPrinterOptions under a printer name other than the default. The set-up shows a project
 * window whose answers come back through a callback into one process-wide state, then passes them
 * to CreatePdfPrintRecord. That function presets the driver, loading it on first use, and has the
 * print layer make a record for the file. A name or driver path changed after the load has no
 * effect until the driver is unloaded and loaded again.
 */
#include "runtime/windows/pdf_printer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/xin_services.h"
#include "platform/window/message_queue.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "runtime/windows/progress_window.h"
#include "runtime/windows/setup_windows.h"
#include "xin/app.h"
#include "xin/printing/print.h"

namespace {

// The control library's entry points, as the driver maker exports them.
using DriverInitFn = int32_t (*)(const char* printerName);
using DriverEndFn = void (*)(int32_t driver);
using SetDefaultDirectoryFn = void (*)();
using SetDefaultFileNameFn = void (*)(int32_t driver, const char* path);
using SetFileNameOptionsFn = void (*)(int32_t driver, int32_t options);
using SetOrientationFn = void (*)(int32_t driver, int16_t orientation);
using SetDefaultConfigFn = void (*)(int32_t driver);

// Options words and orientation codes of the driver.
constexpr int32_t kOptionsFileSet = 3;
constexpr int32_t kOptionsReset = 0;
constexpr int16_t kOrientationPortrait = 1;
constexpr int16_t kOrientationLandscape = 2;
// The definition kind of windows.
constexpr int32_t kWindowKind = 3113;

// Shared by the set-up window's callback and the driver calls. Outside a running load, library and
// driver are either both set or both empty.
struct PdfPrinterState {
    XiString name = XiString(kXiDefaultPdfPrinterName);
    std::string driverPath; // empty: beside the running program
    // What the set-up window reported.
    XiString outputFile;
    // 1 for landscape, 0 for portrait: a flag, not the driver's orientation code.
    int32_t landscape = 0;
    // Tells a window that reported values from one closed without reporting any.
    bool accepted = false;
    // The loaded library; null when not loaded.
    void* library = nullptr;
    DriverInitFn driverInit = nullptr;
    DriverEndFn driverEnd = nullptr;
    SetDefaultDirectoryFn setDefaultDirectory = nullptr;
    SetDefaultFileNameFn setDefaultFileName = nullptr;
    SetFileNameOptionsFn setFileNameOptions = nullptr;
    SetOrientationFn setOrientation = nullptr;
    SetDefaultConfigFn setDefaultConfig = nullptr;
    int32_t driver = 0; // what "DriverInit" returned
};

// Built at the first call and kept for the rest of the process.
PdfPrinterState& State() {
    static PdfPrinterState state;
    return state;
}

// A missing symbol leaves out null and gives false, which ends the chain of lookups in
// LoadPdfPrinterDriver.
template <typename Fn> bool Find(void* library, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(dlsym(library, name));
    return out != nullptr;
}

// Closes the library without calling DriverEnd, so it also serves a load that failed before the
// driver started. The entry points keep their old values, which point into the closed library;
// driver being 0 is what tells callers not to use them.
void ForgetLibrary(PdfPrinterState& s) {
    if (s.library)
        dlclose(s.library);
    s.library = nullptr;
    s.driver = 0;
}

void ReportUnavailable(const XiError& errors) {
    XiString text;
    LookupString(text, kXiMsgPdfPrinterUnavailable, GetPdfPrinterName().c_str());
    if (errors.IsSet())
        (void)errors->Report(kXiErrRunTime, text);
}

// A bare file name goes into the current directory; a name with a
// directory part or a drive is taken as it stands.
XiString PathOf(const XiString& file) {
    // With the current directory /home/u, "out.pdf" becomes "/home/u/out.pdf", while "sub/out.pdf"
    // and "C:out.pdf" come back unchanged.
    if (std::strpbrk(file.c_str(), "/\\:") != nullptr)
        return file;
    XiString directory;
    // Without a current directory the bare name is still usable as a relative one.
    if (!XinDirectoryGetCurrent(directory))
        return file;
    return directory + XiString("/") + file;
}

// What the set-up window reports, parameter by parameter.
void TakeSetupValue(void*, const XiString* name, const XiValue* value) {
    PdfPrinterState& s = State();
    // The window reports the driver's code, so 2 gives 1 here; 1, another number or an unset value
    // gives 0.
    if (std::strcmp(name->c_str(), "orientation") == 0)
        s.landscape = value->IsSet() && value->AsLongInt() == kOrientationLandscape ? 1 : 0;
    else if (std::strcmp(name->c_str(), "output_file") == 0)
        s.outputFile = value->IsSet() ? value->AsString() : XiString();
    // Any reported parameter counts as acceptance, even one whose name is not known here.
    s.accepted = true;
}

void FlushErrors() {
    if (XiCvApplication* application = XiCvApplication::Get())
        (void)application->FlushCollectedErrors();
}

// Serves the events until the window has been closed: the answer is read
// only then. (In the platform's test mode an empty queue ends the wait.)
void RunUntilClosed(const XiWindowImp& window) {
    while (!window.IsClosed()) {
        (void)XinPendingEventsProcess();
        // Processing the events may have closed the window; waiting now could block with no
        // further message to come.
        if (window.IsClosed())
            return;
        plat::MSG msg;
        // The message is only looked at and stays queued for XinPendingEventsProcess in the next
        // round.
        if (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_NOREMOVE))
            continue;
        if (plat::IsTestMode())
            return;
        (void)plat::WaitMessage();
    }
}

// The driver is ended before the state is emptied; afterwards the printer name is empty, not the
// default.
void ReleasePdfPrinter() {
    UnloadPdfPrinterDriver();
    State().name = XiString();
}

} // namespace

void SetPdfPrinterName(const XiString& name) {
    State().name = name;
}

const XiString& GetPdfPrinterName() {
    return State().name;
}

std::string GetPdfPrinterDriverPath() {
    const PdfPrinterState& s = State();
    if (!s.driverPath.empty())
        return s.driverPath;
    // readlink writes no terminating zero, so the string is built from the returned length. For a
    // program /opt/app/run the last slash is at 8, the first 9 characters are kept, and the result
    // is /opt/app/libcdintf.so. An unreadable link gives an empty path, which the load refuses.
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0)
        return std::string();
    std::string path(program, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + "libcdintf.so";
}

void SetPdfPrinterDriverPath(const std::string& path) {
    State().driverPath = path;
}

bool IsPdfPrinterDriverLoaded() {
    return State().library != nullptr;
}

bool LoadPdfPrinterDriver() {
    PdfPrinterState& s = State();
    if (s.library)
        return true;
    // An absolute path: dlopen searches nowhere else for the library.
    const std::string path = GetPdfPrinterDriverPath();
    if (path.empty() || path[0] != '/')
        return false;
    s.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s.library)
        return false;
    // All seven entry points are required: one missing name makes the whole library unusable.
    const bool complete = Find(s.library, "DriverInit", s.driverInit) &&
                          Find(s.library, "DriverEnd", s.driverEnd) &&
                          Find(s.library, "SetDefaultDirectory", s.setDefaultDirectory) &&
                          Find(s.library, "SetDefaultFileName", s.setDefaultFileName) &&
                          Find(s.library, "SetFileNameOptions", s.setFileNameOptions) &&
                          Find(s.library, "SetOrientation", s.setOrientation) &&
                          Find(s.library, "SetDefaultConfig", s.setDefaultConfig);
    if (!complete) {
        ForgetLibrary(s);
        return false;
    }
    s.driver = s.driverInit(s.name.c_str());
    // A driver of 0 means that the start failed, so there is nothing for DriverEnd to end.
    if (s.driver == 0) {
        ForgetLibrary(s);
        return false;
    }
    return true;
}

void UnloadPdfPrinterDriver() {
    PdfPrinterState& s = State();
    if (!s.library)
        return;
    // DriverEnd lives in the library and must run before it is closed.
    if (s.driver != 0)
        s.driverEnd(s.driver);
    ForgetLibrary(s);
}

// Writes placed only on success. The file name and options stay set in the driver until
// ResetPdfPrinterOptions clears them.
bool PresetPdfPrinter(const XiString& file, bool landscape, const XiError& errors, XiString* placed) {
    PdfPrinterState& s = State();
    if (!LoadPdfPrinterDriver() || s.driver == 0) {
        ReportUnavailable(errors);
        return false;
    }
    const XiString path = PathOf(file);
    s.setOrientation(s.driver, landscape ? kOrientationLandscape : kOrientationPortrait);
    s.setDefaultFileName(s.driver, path.c_str());
    s.setFileNameOptions(s.driver, kOptionsFileSet);
    s.setDefaultConfig(s.driver);
    if (placed)
        *placed = path;
    return true;
}

XinPrinterRecord* CreatePdfPrintRecord(const XiString& file, bool landscape, const XiError& errors) {
    XiString path;
    if (!PresetPdfPrinter(file, landscape, errors, &path))
        return nullptr;
    // The driver writes the file the print layer's PDF output makes.
    char* error = nullptr;
    int32_t size = 0;
    XinPrinterRecord* record = XinPrintRecordCreateForFile(&size, path.c_str(), &error, landscape ? 1 : 0);
    if (error)
        XinMemoryFree(error);
    // A record counts only when it exists, has a size and passes the print layer's check;
    // otherwise the user gets the general message, not the layer's error text.
    if (record && size != 0 && XinPrintRecordIsValid(record))
        return record;
    XinPrintRecordDestroy(record);
    ReportUnavailable(errors);
    return nullptr;
}

void ResetPdfPrinterOptions(XinPrinterRecord* record) {
    (void)record;
    PdfPrinterState& s = State();
    // Without a running driver there are no options to reset, and the entry points may be null or
    // stale.
    if (s.driver == 0)
        return;
    s.setFileNameOptions(s.driver, kOptionsReset);
    s.setDefaultFileName(s.driver, "");
    s.setDefaultConfig(s.driver);
}

// Null means no print record: no application, no usable window definition, a window closed without
// an answer, an empty file name or a failed preset.
XinPrinterRecord* RunPdfPrinterSetup(XinPrintSetup* request) {
    (void)request;
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return nullptr;
    XiCvErrorCollectGuard collecting;
    XiHandle<XiResProjectImp> project;
    application->FindProjectOf(project, XiString(kXiPdfPrinterSetupWindow));
    XiResource definition;
    if (project.IsSet()) {
        const int32_t kinds[] = {kWindowKind};
        project->FindResource(definition, XiString(kXiPdfPrinterSetupWindow), 1, XiString("Window"), kinds,
                              0);
    }
    if (definition.IsEmpty() ||
        (definition->GetErrors().IsSet() && definition->GetErrors()->GetCode() != 0)) {
        FlushErrors();
        return nullptr;
    }
    auto window = XiMake<XiCvInternalWindowImp>(definition.Get(), XiHandle<XiWindowImp>(), XiString());
    window->SetCallback(nullptr, &TakeSetupValue);
    // Both names must match those TakeSetupValue compares, or the answers are lost.
    window->AddParameter(XiString("orientation"), XiValue(static_cast<int32_t>(kOrientationPortrait)));
    window->AddParameter(XiString("output_file"), XiValue(""));
    PdfPrinterState& s = State();
    // Clears the answers of an earlier set-up, which would otherwise pass for this window's if it
    // closes without reporting.
    s.landscape = 0;
    s.accepted = false;
    s.outputFile = XiString();
    XiCvPrepareWindowContext(window->GetCvInterface(), true);
    window->LoadVariables();
    // Showing a window does not wait for it: the set-up serves it until the
    // user has closed it. A window still open afterwards reports into
    // nothing from now on.
    if (window->Show())
        RunUntilClosed(*window);
    window->SetCallback(nullptr, nullptr);
    FlushErrors();
    const XiString file = s.outputFile;
    s.outputFile = XiString();
    if (!s.accepted || file.IsEmpty())
        return nullptr;
    return CreatePdfPrintRecord(file, s.landscape != 0, application->ErrorHandlers().GetDialogHandler());
}

void RegisterPdfPrinter(const XiString& name) {
    // An empty name keeps the current one; the default name needs no handler of its own here.
    if (!name.IsEmpty())
        SetPdfPrinterName(name);
    if (std::strcmp(GetPdfPrinterName().c_str(), kXiDefaultPdfPrinterName) == 0)
        return;
    (void)XinPrinterHandlerRegister(GetPdfPrinterName().c_str(), &RunPdfPrinterSetup,
                                    reinterpret_cast<void*>(&ResetPdfPrinterOptions));
}

void RegisterPdfPrinterSetup() {
    // The hooks are taken out, changed in one field and installed again, so the other fields stay
    // as they were returned.
    XiCvStartHooks start = SetStartHooks(XiCvStartHooks{});
    start.registerPdfPrinter = &RegisterPdfPrinter;
    (void)SetStartHooks(start);
    XiCvAtWindowRelease(&ReleasePdfPrinter);
}
