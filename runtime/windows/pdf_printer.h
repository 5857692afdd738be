#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/message_text.h"
#include "core/string.h"

struct XinPrinterRecord;
struct XinPrintSetup;

// The project's PDF printer: a printer under a name whose output is a PDF
// file. When the user prints to it, the print layer asks RunPdfPrinterSetup
// for the record: the project's window "PDFPrinterSetup" asks for the
// orientation and the output file, the driver's control library is told
// both, and the record writes that file in that orientation.
//
// The control library, libcdintf.so, is loaded from the application's own
// directory only (never through a search path) on first use, and unloaded
// when the runtime ends. Process-wide state; GUI thread only.

// The name a project leaves unconfigured; with it no set-up is registered.
constexpr const char* kXiDefaultPdfPrinterName = "Vedovededi RID Ozazezeda";
// "The PDF printer %s is not available" (or the project's own text).
constexpr XiStringId kXiMsgPdfPrinterUnavailable = 3280;
// The window definition the set-up shows.
constexpr const char* kXiPdfPrinterSetupWindow = "PDFPrinterSetup";

void SetPdfPrinterName(const XiString& name);
const XiString& GetPdfPrinterName();

// Where the control library is looked for: libcdintf.so beside the running
// program. Tests point it at a library of their own (an absolute path).
std::string GetPdfPrinterDriverPath();
void SetPdfPrinterDriverPath(const std::string& path);

// Loads the library, finds its seven entry points and starts the driver
// for the printer; true when loaded (at once when it already is). On any
// failure the library is not kept.
[[nodiscard]] bool LoadPdfPrinterDriver();
// Ends the driver and unloads the library; nothing when not loaded.
void UnloadPdfPrinterDriver();
bool IsPdfPrinterDriverLoaded();

// Steers the driver to write the file (a bare name goes into the current
// directory, the path used is given back in placed when asked) in the
// orientation for the next printout; nothing is written now. False, with
// 3280 and the printer's name reported with code 106 to errors, when the
// driver cannot be used.
[[nodiscard]] bool PresetPdfPrinter(const XiString& file, bool landscape, const XiError& errors,
                                    XiString* placed = nullptr);
// Steers the driver to write the file (a bare name goes into the current
// directory) in the orientation, and makes the record that writes it.
// Null, with 3280 and the printer's name reported with code 106 to errors,
// when the driver cannot be used or the file cannot be written.
XinPrinterRecord* CreatePdfPrintRecord(const XiString& file, bool landscape, const XiError& errors);
// Takes the file setting away from the driver again (the print layer calls
// it when a record made by the set-up goes; the record is not used).
void ResetPdfPrinterOptions(XinPrinterRecord* record);
// The set-up: the window, then the record; null when the window has no
// definition, is closed with force or names no file.
XinPrinterRecord* RunPdfPrinterSetup(XinPrintSetup* request);

// Takes the configured name and, when it is not the unconfigured one,
// registers the set-up with the print layer for that printer.
void RegisterPdfPrinter(const XiString& name);

// Installs the start-up registration and the release at the runtime's end.
void RegisterPdfPrinterSetup();
