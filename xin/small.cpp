#include "xin/small.h"

#include <cctype>
#include <chrono>

#include "xin/app.h"

namespace {

bool g_clock_started = false;
int64_t g_clock_seconds = 0;
int32_t g_clock_millis = 0;

void Now(int64_t* seconds, int32_t* millis) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    *seconds = ms / 1000;
    *millis = static_cast<int32_t>(ms % 1000);
}

} // namespace

int32_t XinWindowDrawBegin(plat::CWnd* native, XIDC* xidc) {
    if (!xidc || xidc->IsDrawing() || !native)
        return 0;
    return xidc->BeginWithWindow(native->GetSafeHwnd());
}

void XinWindowDrawEnd(XIDC* xidc) {
    if (xidc)
        xidc->End(false);
}

void XinPathToSlashes(char* text) {
    for (char* p = text; p && *p; ++p) {
        if (*p == '\\')
            *p = '/';
    }
}

void XinPathToBackslashes(char* text) {
    for (char* p = text; p && *p; ++p) {
        if (*p == '/')
            *p = '\\';
    }
}

int16_t XinCharEqual(char a, char b, int16_t case_sensitive) {
    if (!case_sensitive) {
        a = static_cast<char>(std::toupper(static_cast<unsigned char>(a)));
        b = static_cast<char>(std::toupper(static_cast<unsigned char>(b)));
    }
    return a == b ? 1 : 0;
}

int16_t XinFileListFilter(const XinFileListSpec* list, uint32_t attributes) {
    if (attributes & 0x10)
        return (list->include_directories || list->directories_only) ? 1 : 0;
    return list->directories_only ? 0 : 1;
}

int32_t XinTaskbarRectGet(plat::RECT* out) {
    (void)out;
    return 0; // the desktop reports no task bar to this layer
}

void XinClockStart() {
    Now(&g_clock_seconds, &g_clock_millis);
    g_clock_started = true;
}

uint32_t XinClockElapsed() {
    if (!g_clock_started)
        return 0;
    int64_t seconds;
    int32_t millis;
    Now(&seconds, &millis);
    return static_cast<uint32_t>((seconds - g_clock_seconds) * 1000 + millis - g_clock_millis);
}

void XinToolbarDefFree(XinToolbarDef* def) {
    if (!def)
        return;
    for (int32_t i = 0; i < def->button_count && def->buttons; ++i) {
        XinMemoryFree(def->buttons[i].tooltip);
        XinMemoryFree(def->buttons[i].status_text);
    }
    XinMemoryFree(def->buttons);
    XinMemoryFree(def->name);
    XinMemoryFree(def);
}

void XinPenPositionSet(XIDC* xidc, const XiPoint* point) {
    xidc->pen_position = plat::POINT{point->horizontal, point->vertical};
}

plat::POINT XinPenPositionGet(const XIDC* xidc) {
    return xidc->pen_position;
}
