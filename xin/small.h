#pragma once

#include <cstdint>

#include "platform/ui/mfc_gdi.h"
#include "platform/ui/mfc_wnd.h"
#include "xin/drawing_state.h"

// Small services the other native-layer calls and a few callers above use.

// 0 when the drawing state is null or in use; else it begins on the window (1).
int32_t XinWindowDrawBegin(plat::CWnd* native, XIDC* xidc);
void XinWindowDrawEnd(XIDC* xidc);
void XinPathToSlashes(char* text);
void XinPathToBackslashes(char* text);
int16_t XinCharEqual(char a, char b, int16_t case_sensitive);

// The file-list request: after its pattern, whether directories are listed,
// whether only directories are, and whether drives are listed instead.
struct XinFileListSpec {
    const char* pattern = nullptr;
    int16_t include_directories = 0;
    int16_t directories_only = 0;
    int16_t drives = 0;
};
int16_t XinFileListFilter(const XinFileListSpec* list, uint32_t attributes);
// The screen's work-area bar; 0 when the desktop reports none.
int32_t XinTaskbarRectGet(plat::RECT* out);
void XinClockStart();
uint32_t XinClockElapsed();
void XinAboutBoxShow();

struct XinWindow;

// One toolbar button: its command, kind (4 push, 5 radio, 6 check, 12
// separator), images of the image cache (not owned), texts (XIN memory
// blocks) and its three state words (the second is enabled, the third
// checked), now and as given when it was added.
struct XinToolbarButtonDef {
    uint32_t command = 0;
    uint32_t kind = 0;
    plat::CBitmap* image = nullptr;
    plat::CBitmap* image_pressed = nullptr;
    char* tooltip = nullptr;     // XIN memory block or null
    char* status_text = nullptr; // XIN memory block or null
    uint16_t state[3] = {};
    uint16_t initial_state[3] = {};
};
// A toolbar as the XI side sees it; the main frame holds it from creation
// to destruction and finds it by name.
struct XinToolbarDef {
    char* name = nullptr;
    uint16_t shown_at_start = 0;
    uint16_t window_owned = 0; // created hidden: hidden only for its owner
    XinWindow* owner = nullptr;
    int32_t button_count = 0;
    int32_t allowed_sides = 0; // 16: every side
    int32_t initial_side = 0;  // 0 floating, 1 top, 2 bottom, 4 left, 8 right, 16 top and any side
    int32_t row = 0;
    int32_t column = 0;
    uint16_t bar_flag = 0; // 0: hidden before the bar state is saved
    XinToolbarButtonDef* buttons = nullptr;
};
// Frees the button texts, the buttons, the name and the record (XIN memory blocks).
void XinToolbarDefFree(XinToolbarDef* def);
// The animation window takes its drawing rectangle from its client area again.
void XinAnimateRectRefresh(plat::CWnd* animation);

void XinPenPositionSet(XIDC* xidc, const XiPoint* point);
plat::POINT XinPenPositionGet(const XIDC* xidc);
