#pragma once

#include <cstdint>

#include "platform/ui/mfc_wnd.h"
#include "xin/drawing_state.h"

// Small services the other native-layer calls and a few callers above use.

// 0 when the drawing state is null or in use; else it begins on the window (1).
int32_t XinWindowDrawBegin(plat::CWnd* native, XIDC* xidc);
void XinWindowDrawEnd(XIDC* xidc);
void XinPathToSlashes(char* text);
void XinPathToBackslashes(char* text);
int16_t XinCharEqual(char a, char b, int16_t case_sensitive);

// The file-list request: after its pattern, whether directories are listed
// and whether only directories are.
struct XinFileListSpec {
    const char* pattern = nullptr;
    int16_t include_directories = 0;
    int16_t directories_only = 0;
};
int16_t XinFileListFilter(const XinFileListSpec* list, uint32_t attributes);
// The screen's work-area bar; 0 when the desktop reports none.
int32_t XinTaskbarRectGet(plat::RECT* out);
void XinClockStart();
uint32_t XinClockElapsed();
void XinAboutBoxShow();

struct XinToolbarButtonDef {
    char* tooltip = nullptr;     // XIN memory block or null
    char* status_text = nullptr; // XIN memory block or null
};
struct XinToolbarDef {
    char* name = nullptr;
    XinToolbarButtonDef* buttons = nullptr;
    int32_t button_count = 0;
};
// Frees the button texts, the buttons, the name and the record (XIN memory blocks).
void XinToolbarDefFree(XinToolbarDef* def);
// The animation window takes its drawing rectangle from its client area again.
void XinAnimateRectRefresh(plat::CWnd* animation);

void XinPenPositionSet(XIDC* xidc, const XiPoint* point);
plat::POINT XinPenPositionGet(const XIDC* xidc);
