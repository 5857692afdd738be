#include "xi/lib/preferences.h"

#include <cstring>

#include "xin/services/scroll_clipboard.h"

namespace {

constexpr intptr_t kNone = static_cast<int32_t>(0x80000000u);

const char kDropDownFile[] = "combo.bmp";

// The defaults, by index.
const intptr_t kDefaults[kXiPrefCount] = {
    1,                                         // 0 rows the list manager pages as one block
    9,                                         // 1 next-field key (tab)
    315,                                       // 2 previous-field key (back-tab)
    1,                                         // 3
    1,                                         // 4 3D look
    0,                                         // 5 store each interface in its window record
    0,                                         // 6 select the whole text on entry (attribute 4)
    1,                                         // 7 list painting option
    1,                                         // 8 list painting option
    '#',                                       // 9 password character
    0,                                         // 10
    0,                                         // 11 list clicks on columns with attribute 0x8000
    0xFFFF00,                                  // 12
    1,                                         // 13 rows per wheel step
    3,                                         // 14 list scroll step
    2,                                         // 15 cell margin
    0,                                         // 16 gap between a list and its vertical bar
    16,                                        // 17 vertical scroll bar width
    16,                                        // 18 horizontal scroll bar height
    8001,                                      // 19 cursor for code 2
    8002,                                      // 20 cursor for code 3
    8003,                                      // 21 cursor for code 6
    8004,                                      // 22 cursor for code 7
    reinterpret_cast<intptr_t>(kDropDownFile), // 23 drop-down bitmap file
    1026,                                      // 24
    0xFFFFFF,                                  // 25 3D highlight
    0xC0C0C0,                                  // 26 3D face
    0x808080,                                  // 27 3D shadow
    kNone,                                     // 28 3D dark edge
    1,                                         // 29 list painting option
    1,                                         // 30
    500,                                       // 31 list mouse timer (ms)
    0x4000012E,                                // 32 button key: alt + down
    1,                                         // 33 list option after a column resize
    5,                                         // 34 list-manager option default
    1,                                         // 35 native buttons
    333,                                       // 36 next-group key (F3)
    334,                                       // 37 previous-group key (F4)
    16,                                        // 38 interface right margin (form units)
    4,                                         // 39 interface bottom margin (form units)
    40,                                        // 40 horizontal margin scrolled into view
    20,                                        // 41 vertical margin scrolled into view
    1,                                         // 42 double click presses a button
    1,                                         // 43 packed hit-rectangle inset
    1,                                         // 44 paste a whole text at once
    0x808080,                                  // 45 disabled text
    12,                                        // 46 default button height
    32,                                        // 47 container text width addition
    16,                                        // 48 container horizontal spacing
    2,                                         // 49 container vertical spacing
    0,                                         // 50 smallest interface top
    0,                                         // 51 smallest interface left
    0,                                         // 52 all interfaces in pixel units
    0,                                         // 53 xi_get_obj reports searches into groups
    1,                                         // 54 field button leaves the text in place
    0xC0C0C0,                                  // 55 interface background with the 3D look
    0,                                         // 56 hover cursor without thick border
    1,                                         // 57 hover cursor with thick border
    1,                                         // 58 3D colour scheme
    // clang-format off
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // 59 to 68 unused
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // 69 to 78 unused
    4,                                         // 79 text editor tab width (columns)
    // clang-format on
};

intptr_t g_prefs[kXiPrefCount] = {};
bool g_loaded = false;

intptr_t* Table() {
    if (!g_loaded) {
        std::memcpy(g_prefs, kDefaults, sizeof g_prefs);
        g_loaded = true;
    }
    return g_prefs;
}

bool InRange(int32_t index) {
    return index >= 0 && index < kXiPrefCount;
}

} // namespace

intptr_t xi_get_pref(int32_t index) {
    return InRange(index) ? Table()[index] : 0;
}

void xi_set_pref(int32_t index, intptr_t value) {
    if (InRange(index))
        Table()[index] = value;
}

void XiPrefsReset() {
    g_loaded = false;
}

void XiRefreshSystemPrefs() {
    intptr_t* t = Table();
    t[kXiPrefHighlight] = XinColorSystemGet(3);
    t[kXiPrefFace] = XinColorSystemGet(2);
    t[kXiPrefShadow] = XinColorSystemGet(4);
    t[kXiPrefDarkEdge] = XinColorSystemGet(5);
    t[kXiPrefDisabledText] = XinColorSystemGet(6);
    t[kXiPrefItfBack3D] = XinColorSystemGet(2);
    t[kXiPrefVBarWidth] = XinMetricGet(3);
    t[kXiPrefHBarHeight] = XinMetricGet(2);
}
