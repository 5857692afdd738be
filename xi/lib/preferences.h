#pragma once

#include <cstdint>

// The process-wide table of XI preferences: 80 entries, index 0 to 79, each
// a signed word wide enough for an address (entry 23 holds the file name of
// the drop-down bitmap). Key entries hold XIN keys with 0x10000000 shift,
// 0x20000000 control, 0x40000000 alt; colour entries XiColor words, where
// 0x80000000 means none or the default. GUI thread only.

// Entries 59 to 78 are unused; 79 is the text editor's tab width, which
// lies past the older entries but must be an entry the table holds.
constexpr int32_t kXiPrefCount = 80;

// The named entries other families read.
enum XiPrefIndex : int32_t {
    kXiPrefNextFieldKey = 1,
    kXiPrefPrevFieldKey = 2,
    kXiPref3DLook = 4,
    kXiPrefStoreInWindow = 5,
    kXiPrefPasswordChar = 9,
    kXiPrefWheelRows = 13,
    kXiPrefCellMargin = 15,
    kXiPrefListBarGap = 16,
    kXiPrefVBarWidth = 17,
    kXiPrefHBarHeight = 18,
    kXiPrefCursor2 = 19,
    kXiPrefCursor3 = 20,
    kXiPrefCursor6 = 21,
    kXiPrefCursor7 = 22,
    kXiPrefDropDownFile = 23,
    kXiPrefHighlight = 25,
    kXiPrefFace = 26,
    kXiPrefShadow = 27,
    kXiPrefDarkEdge = 28,
    kXiPrefButtonKey = 32,
    kXiPrefNativeButtons = 35,
    kXiPrefNextGroupKey = 36,
    kXiPrefPrevGroupKey = 37,
    kXiPrefItfMarginH = 38,
    kXiPrefItfMarginV = 39,
    kXiPrefViewMarginH = 40,
    kXiPrefViewMarginV = 41,
    kXiPrefPackedInset = 43,
    kXiPrefWholePaste = 44,
    kXiPrefDisabledText = 45,
    kXiPrefButtonHeight = 46,
    kXiPrefContainerTextAdd = 47,
    kXiPrefContainerHGap = 48,
    kXiPrefContainerVGap = 49,
    kXiPrefItfMinTop = 50,
    kXiPrefItfMinLeft = 51,
    kXiPrefPixelUnits = 52,
    kXiPrefGetObjWarning = 53,
    kXiPrefItfBack3D = 55,
    kXiPrefColorScheme = 58,
    kXiPrefTabWidth = 79,
};

// The entry, or 0 for an index outside the table.
intptr_t xi_get_pref(int32_t index);
// Stores the entry; an index outside the table changes nothing.
void xi_set_pref(int32_t index, intptr_t value);
// Puts every entry back to its default (start-up state; tests).
void XiPrefsReset();
// Reads the system-derived entries again (colours 25 to 28, 45, 55; bar sizes 17, 18).
void XiRefreshSystemPrefs();
