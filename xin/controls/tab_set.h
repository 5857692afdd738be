#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xin/controls/tab_control.h"
#include "xin/controls/tab_defs.h"
#include "xin/image_cache.h"

// The folder-tab and image calls under the names the XI library uses: a tab
// set is a tab-control definition, its tabs are tab definitions, and its
// native strip is the window's tab control of the set's id.

inline XinTabControlDef* XinTabSetCreate(int32_t id, const XiRect& rect, uint16_t multi_row,
                                         uint32_t position) {
    return XinTabControlDefCreate(id, rect, multi_row, position);
}
inline XinTabDef* XinTabSetAddTab(XinTabControlDef* set) {
    return XinTabDefAdd(set);
}
inline void XinTabSetTabId(XinTabDef* tab, int32_t id) {
    XinTabDefIdSet(tab, id);
}
inline void XinTabSetTabText(XinTabDef* tab, const char* text) {
    XinTabDefTextSet(tab, text);
}
inline void XinTabSetTabTip(XinTabDef* tab, const char* text) {
    XinTabDefTooltipSet(tab, text);
}
// The second text is the tab's status-line help.
inline void XinTabSetTabSecondText(XinTabDef* tab, const char* text) {
    XinTabDefHelpSet(tab, text);
}
inline void XinTabSetTabBitmap(XinTabDef* tab, const char* name, const char* dir) {
    XinTabDefImageSet(tab, name, dir);
}
inline void XinTabSetTabEnabled(XinTabDef* tab, uint16_t enabled) {
    XinTabDefEnabledSet(tab, enabled);
}
inline void XinTabSetEnableById(XinWindow* window, XinTabControlDef* set, int32_t id, uint16_t enabled) {
    XinTabEnabledSet(window, set, id, enabled);
}
// Makes the window's strip for the set when it has none, then inserts a
// tab for every record and selects the first enabled one; false when an
// insertion failed (ids below 1 fail).
bool XinTabSetInsertAll(XinWindow* window, XinTabControlDef* set);
inline bool XinTabSetRebuild(XinWindow* window, XinTabControlDef* set) {
    return XinTabControlFill(window, set) != 0;
}
inline void XinTabSetRemoveAll(XinWindow* window, XinTabControlDef* set) {
    XinTabControlClear(window, set);
}
inline void XinTabSetFree(XinTabControlDef* set) {
    XinTabControlDefFree(set);
}
inline void XinTabSetDestroy(XinWindow* window, XinTabControlDef* set) {
    if (set)
        XinTabControlDestroy(window, &set->id);
}
inline void XinTabSetShow(XinWindow* window, XinTabControlDef* set, uint16_t show) {
    if (set)
        XinTabControlShow(window, &set->id, show);
}
inline void XinTabSetMove(XinWindow* window, XinTabControlDef* set, const XiRect& rect) {
    if (set)
        XinTabControlRectSet(window, &set->id, rect);
}
// The display area as insets from the strip's rectangle (top, left, bottom,
// right); false without a strip.
bool XinTabSetGetDisplayRect(XinWindow* window, XinTabControlDef* set, XiRect* insets);
// The selected tab's id; -1 when none or without a strip.
inline int32_t XinTabSetGetSelected(XinWindow* window, XinTabControlDef* set) {
    return set ? XinTabControlCurrentGet(window, &set->id) : -1;
}
// Selects the id; a change sends the window's tab event (17, not changing).
inline void XinTabSetSelect(XinWindow* window, XinTabControlDef* set, int32_t id) {
    if (set)
        XinTabControlSelect(window, &set->id, id);
}

// The routine the image loader asks for an image's bytes before it reads a file.
inline void XinImageHookSet(XinImageResolver hook) {
    XinImageResolverSet(hook);
}
