#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "platform/ui/mfc_gdi.h"
#include "xin/window_record.h"

// The shortcut bar of the XIN layer: stacked sections, each a list of
// entries with a caption, a large and a small icon at the same index of the
// bar's two image lists. This is its least form: the bar and its section
// lists are kept as records (what the XI shortcut bar asks of them), with no
// toolkit window drawing them yet. GUI thread only.

struct XinShortcutBar;

// One entry of a section list.
struct XinShortcutItem {
    uintptr_t data = 0; // the caller's item data
    std::string label;
    std::string tip;
    int32_t image = -1; // index in the bar's image lists
};

struct XinShortcutSection {
    XinShortcutBar* owner = nullptr;
    std::string label;
    bool view_mode = false;  // the list's view mode flag
    uint32_t text_color = 0; // native order (red and blue swapped)
    bool drop_allowed = false;
    std::vector<XinShortcutItem> items;
    int32_t current = -1; // the list's current entry; -1 for none
};

struct XinShortcutBar {
    XinWindow* parent = nullptr;
    int32_t id = 0;
    XiRect rect;
    std::vector<XinShortcutSection*> sections; // in bar order, owned
    int32_t active = -1;                       // the active section's index
    int32_t large_images = 0;                  // images in the 32 x 32 list
    int32_t small_images = 0;                  // images in the 16 x 16 list
};

XinShortcutBar* XinShortcutBarCreate(XinWindow* parent, int32_t id, const XiRect& rect);
void XinShortcutBarDestroy(XinShortcutBar* bar);
void XinShortcutBarRectSet(XinShortcutBar* bar, const XiRect& rect);
// At index, or appended for an index below 0 or not below the count; made
// the active section when activate is set.
XinShortcutSection* XinShortcutSectionAdd(XinShortcutBar* bar, int32_t index, const char* label,
                                          int32_t ignored, uint16_t activate, uint16_t drop_allowed);
// Nothing for an index out of range.
void XinShortcutSectionRemove(XinShortcutBar* bar, int32_t index);
void XinShortcutSectionLabelSet(XinShortcutSection* section, const char* text);
void XinShortcutSectionViewSet(XinShortcutSection* section, uint16_t flag);
void XinShortcutSectionColorSet(XinShortcutSection* section, uint32_t color);
// The large bitmap gives the entry its image; both go into the bar's lists.
void XinShortcutItemAdd(XinShortcutSection* section, uintptr_t data, const char* label, int32_t index,
                        plat::CBitmap* small_bitmap, plat::CBitmap* large_bitmap, const char* tip);
// The first entry (by index) with the item data; none: nothing.
void XinShortcutItemRemove(XinShortcutSection* section, uintptr_t data);
void XinShortcutItemTextSet(XinShortcutSection* section, uintptr_t data, const char* text);
// The section list's current entry becomes the first with the item data
// (as a click makes it); none: no current entry.
void XinShortcutItemSelect(XinShortcutSection* section, uintptr_t data);
// True when the section list's current entry has the item data.
bool XinShortcutBarIsCurrentItem(const XinShortcutSection* section, uintptr_t data);
