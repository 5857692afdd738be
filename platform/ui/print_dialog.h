#pragma once

#include <string>

#include "platform/gdi/printer.h"

// The system print dialog: the user picks a printer, the number of copies,
// the orientation and whether to print into a file. In test mode (or with a
// test answerer installed) the answerer chooses instead of a person.
namespace plat {

constexpr DWORD PD_NOSELECTION = 0x4;
constexpr DWORD PD_NOPAGENUMS = 0x8;
constexpr DWORD PD_PRINTTOFILE = 0x20;
constexpr DWORD PD_RETURNDC = 0x100;
constexpr DWORD PD_RETURNDEFAULT = 0x400;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x40000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x100000;

// What the dialog starts from and what it answers. The device mode and the
// device name stand for the printer's settings blocks: has_devmode tells
// whether devmode holds a printer's settings.
struct PRINTDLG {
    HWND hwndOwner = nullptr;
    DWORD Flags = 0;
    HDC hDC = nullptr; // out: the chosen printer's context (owned by the caller)
    WORD nCopies = 1;
    bool has_devmode = false;
    DEVMODE devmode;
    std::string device_name; // in: the printer to start from ("" the default); out: the chosen one
};

// PD_RETURNDEFAULT: takes the default printer's name and settings without
// showing anything (FALSE when there is no printer). Otherwise runs the
// dialog modally; TRUE when the user chose OK, and then hDC is the chosen
// printer's context set up from the answered settings.
BOOL PrintDlg(PRINTDLG* pd);

} // namespace plat
