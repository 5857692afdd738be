#include "xin/host_paint.h"

#include <cstring>
#include <string>

#include "platform/os/string_compare.h"

using namespace plat;

namespace {

void Strip(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int color) {
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, GetSysColorBrush(color));
}

// One ring of an edge: light on the top and left, dark on the bottom and right.
void Ring(HDC dc, const RECT& r, int light, int dark) {
    Strip(dc, r.left, r.top, r.right - 1, r.top + 1, light);
    Strip(dc, r.left, r.top, r.left + 1, r.bottom - 1, light);
    Strip(dc, r.left, r.bottom - 1, r.right, r.bottom, dark);
    Strip(dc, r.right - 1, r.top, r.right, r.bottom, dark);
}

unsigned char Lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // Windows-1252 capitals
        return static_cast<unsigned char>(c + 32);
    return c;
}

} // namespace

int32_t XinStringCompare(const char* a, const char* b) {
    return plat::XinStringCompare(a ? a : "", b ? b : "");
}

int32_t XinStringCompareNoCase(const char* a, const char* b) {
    std::string x(a ? a : ""), y(b ? b : "");
    for (char& c : x)
        c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
    for (char& c : y)
        c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
    return plat::XinStringCompare(x.c_str(), y.c_str());
}

int32_t XinStringCompareN(const char* a, const char* b, int32_t n) {
    return plat::XinStringCompareN(a ? a : "", b ? b : "", n);
}

namespace {

XinThemeHooks theme_hooks;

} // namespace

XinThemeHooks XinThemeHooksSet(const XinThemeHooks& hooks) {
    XinThemeHooks old = theme_hooks;
    theme_hooks = hooks;
    return old;
}

int32_t XinThemesAvailable() {
    return theme_hooks.themes_available ? theme_hooks.themes_available() : 0;
}

void XinVisualStylesLoad() {}

int32_t XinButtonFaceDraw(XinWindow* window, HDC dc, const XiRect& rect, const char* text, int32_t pressed,
                          int32_t focused, int32_t disabled, int32_t is_default, int32_t hot,
                          int32_t reserved) {
    (void)hot, (void)reserved;
    HWND hwnd = window && window->native ? window->native->GetSafeHwnd() : nullptr;
    const bool own_dc = dc == nullptr;
    if (own_dc) {
        if (!hwnd)
            return 0;
        dc = GetDC(hwnd);
        if (!dc)
            return 0;
    }
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    if (is_default) {
        Ring(dc, r, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW);
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (pressed) {
        Ring(dc, r, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else {
        Ring(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
        Ring(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_3DLIGHT, COLOR_BTNSHADOW);
    }
    RECT face{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    if (text && *text) {
        RECT t = face;
        if (pressed)
            t = RECT{t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
        SetBkMode(dc, TRANSPARENT);
        if (disabled) {
            RECT shadow{t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawText(dc, text, -1, &shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        DrawText(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (focused) {
        RECT f{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
        DrawFocusRect(dc, &f);
    }
    if (own_dc)
        ReleaseDC(hwnd, dc);
    return 1;
}

int32_t XinTabItemDraw(XinWindow* window, int32_t index, const char* text, const XiRect& rect,
                       int32_t flags) {
    if (!XinThemesAvailable() || !theme_hooks.tab_item_draw)
        return 0;
    return theme_hooks.tab_item_draw(window, index, text, rect, flags);
}
