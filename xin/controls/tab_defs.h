#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "platform/ui/mfc_gdi.h"

// Definitions of folder-tab controls: one control definition with its tab
// definitions in tab order. The XI side owns them (made here, freed with
// XinTabControlDefFree); a native tab control reads its definition while it
// lives, so the definition must outlive the control. Texts are copies owned
// by the tab definition; the image is held through the image cache.

struct XinTabDef {
    char* text;           // the tab's label, or null
    int32_t tab_id;       // tabs are added only with 1 or more
    plat::CBitmap* image; // an image of the cache, or null
    uint32_t reserved;
    char* tooltip;   // or null
    char* help_text; // status-line text, or null
    uint16_t shown;
    uint16_t enabled; // 0 disables the tab; read live by the control
};

struct XinTabControlDef {
    int32_t id;        // -1 or more; controls are made only for 1 or more
    uint32_t position; // 0 top, 1 bottom, 2 left, 3 right
    uint16_t multi_line;
    int32_t tab_count;
    XiRect rect;
    XinTabDef** tabs; // tab_count entries, owned
    uint16_t forward_mouse;
};

// Null for an id below -1 or no memory.
XinTabControlDef* XinTabControlDefCreate(int32_t id, const XiRect& rect, uint16_t multi_line,
                                         uint32_t position);
// Appends a tab (shown and enabled); null without memory or definition.
XinTabDef* XinTabDefAdd(XinTabControlDef* def);
XinTabDef* XinTabDefGet(const XinTabControlDef* def, int32_t index);
int32_t XinTabDefIdGet(const XinTabDef* tab);
void XinTabDefIdSet(XinTabDef* tab, int32_t id);
void XinTabDefTextSet(XinTabDef* tab, const char* text);
void XinTabDefTooltipSet(XinTabDef* tab, const char* text);
void XinTabDefHelpSet(XinTabDef* tab, const char* text);
// Releases the old image and loads the named one (no image when that fails).
void XinTabDefImageSet(XinTabDef* tab, const char* name, const char* dir);
void XinTabDefEnabledSet(XinTabDef* tab, uint16_t enabled);
// The first tab definition with the id; the window is not used.
void XinTabEnabledSet(void* window, XinTabControlDef* def, int32_t tab_id, uint16_t enabled);
void XinTabControlDefFree(XinTabControlDef* def);

// What a control reads of the tab at index: past the array a tab is
// enabled and has no tip or help text.
uint16_t XinTabDefEnabledAt(const XinTabControlDef* def, int32_t index);
const char* XinTabDefTooltipAt(const XinTabControlDef* def, int32_t index);
const char* XinTabDefHelpAt(const XinTabControlDef* def, int32_t index);

// The definition parts of clearing and of removing one tab: every tab
// definition freed (last to first) and the array gone; or the first tab with
// the id freed and the later ones moved down. False when none had the id.
void XinTabControlDefClear(XinTabControlDef* def);
bool XinTabControlDefRemove(XinTabControlDef* def, int32_t tab_id);
