#pragma once

#include <cstdint>

#include "platform/ui/mfc_menu.h"
#include "xin/geometry.h"
#include "xin/menu_accelerator.h"
#include "xin/window_record.h"

// XIN menu records and the native menus built from them.
//
// A menu record is a plain tree of items held in XIN memory blocks
// (XinMemoryAlloc): the menu owns its item array, each item owns its texts,
// its accelerator array and its submenu array. Every text is a copy made when
// it goes in. The record calls below keep that ownership; callers free what a
// create or copy call gives them. Native menus are built from a record with
// their accelerators; titled menus are shared by title through a process-wide
// cache that XinMenuCacheClear empties. GUI thread only.

struct XinAccelerator {
    uint16_t key; // a virtual-key code, or a character when virtual_key is 0
    uint16_t control, alt, shift;
    uint16_t virtual_key; // 1: key is a virtual-key code
};

struct XinMenuItem {
    int32_t tag;      // the command sent as event 16; kXinWindowMenuTag marks the window list
    char* text;       // with '&' before the mnemonic, or null
    char* help_text;  // status-bar help, or null
    uint16_t enabled; // 0: greyed natively, no command id
    uint16_t checked; // shown only when checkable
    uint16_t checkable;
    uint16_t separator;
    int32_t child_count;
    XinMenuItem* children;
    int32_t accel_count;
    XinAccelerator* accels;
};

struct XinMenu {
    int32_t count;
    XinMenuItem* items; // count entries, one block
    char* title;        // null or a non-empty copy; titled built menus are shared
};

constexpr int32_t kXinWindowMenuTag = 32100;

// The host's main-window set-up words read by the menu builder.
struct XinMainWindowSetupRecord {
    uint16_t window_menu; // a bar without a window list gets "&Window"
    uint16_t sheet_tabs;  // the same; also refreshes sheet tabs
};
extern XinMainWindowSetupRecord XinMainWindowSetup;

// Record calls ---------------------------------------------------------------

char* XinStringDup(const char* text);
XinMenu* XinMenuCreate(const char* title);
XinMenu* XinMenuCopy(const XinMenu* menu);
void XinMenuDestroy(XinMenu* menu);
// Stores a deep copy at position (0..count); null outside that range.
XinMenuItem* XinMenuItemInsert(XinMenu* menu, int32_t position, const XinMenuItem* item);
// 1, or 0 outside 0..count - 1; the removed item's parts are not freed.
int32_t XinMenuItemRemove(XinMenu* menu, int32_t position);
XinMenuItem* XinMenuItemCreate(const char* text, const char* help_text);
XinMenuItem* XinMenuItemCopy(const XinMenuItem* item);
void XinMenuItemDestroy(XinMenuItem* item);
void XinMenuItemTextSet(XinMenuItem* item, const char* text);
void XinMenuItemHelpSet(XinMenuItem* item, const char* text);
XinMenuItem* XinMenuItemSubInsert(XinMenuItem* item, int32_t position, const XinMenuItem* sub);
// Frees the removed item's parts; 1, or 0 outside 0..count - 1.
int32_t XinMenuItemSubRemove(XinMenuItem* item, int32_t position);
// Appends an accelerator; XIN special keys become virtual keys.
void XinMenuItemAcceleratorAdd(XinMenuItem* item, uint16_t key, uint16_t control, uint16_t alt,
                               uint16_t shift);

// Array-level copy and release (the array itself is the caller's to free).
XinMenuItem* XinMenuItemsCopy(int32_t count, const XinMenuItem* items);
void XinMenuItemsFree(int32_t count, XinMenuItem* items);
// Depth first; an item is returned before its submenu is searched.
XinMenuItem* XinMenuItemFind(XinMenuItem* items, int32_t count, int32_t tag);

// Native menus ---------------------------------------------------------------

// Appends the items to menu. With a record, an item whose command exists in
// the record's current menu takes that item's checked and enabled state.
// Accelerators go to *accel_list (made when still empty).
void XinMenuBuild(const XinMenuItem* items, int32_t count, plat::HMENU menu, int32_t* has_window_menu,
                  XinWindow* record, XiHandle<CXinMenuAcceleratorListImp>* accel_list);
// Makes menu show the record (through the cache for a titled record); 1 or 0.
int32_t XinMenuSet(const XinMenu* menu_record, plat::CMenu* menu,
                   XiHandle<CXinMenuAcceleratorListImp>* accel_list, int32_t rebuild, XinWindow* record);
// Empties the native menu cache (application clean-up).
void XinMenuCacheClear();

// Item lookup in a window's menu --------------------------------------------

XinMenu* XinWindowMenuGetRecord(const XinWindow* record);
plat::CMenu* XinWindowNativeMenuGet(const XinWindow* record);
int32_t XinWindowMenuOffset(const XinWindow* record);
XinMenuItem* XinWindowMenuItemFind(const XinWindow* record, int32_t tag);
int32_t XinMenuItemLocate(XinMenuItem* items, int32_t count, plat::HMENU menu, int32_t tag,
                          XinMenuItem** out_item, plat::HMENU* out_menu, int32_t* out_position,
                          int32_t offset);
int32_t XinWindowMenuItemLocate(const XinWindow* record, int32_t tag, XinMenuItem** out_item,
                                plat::HMENU* out_menu, int32_t* out_position);

// Window calls ---------------------------------------------------------------

// The frame keeps a copy of the menu (null: none); the bar is built later.
void MainFrameMenuApply(const XinMenu* menu);
// Builds the main frame's bar from its menu copy and gives its core the
// accelerators; what the frame's MenuBarRebuild hook does by default.
void XinMainFrameMenuBarBuild(int32_t rebuild);

XinMenu* XinWindowMenuGet(const XinWindow* w, int32_t tag);
int32_t XinWindowMenuSet(XinWindow* w, const XinMenu* menu, uint16_t rebuild);
XinMenuItem* XinWindowMenuItemGet(const XinWindow* w, int32_t tag);
uint16_t XinWindowMenuItemIsChecked(const XinWindow* w, int32_t tag);
uint16_t XinWindowMenuItemIsEnabled(const XinWindow* w, int32_t tag);
const char* XinWindowMenuItemTextGet(const XinWindow* w, int32_t tag);
const char* XinWindowMenuItemHelpGet(const XinWindow* w, int32_t tag);
void XinWindowMenuItemTextChange(XinWindow* w, int32_t tag, const char* text);
void XinWindowMenuItemHelpChange(XinWindow* w, int32_t tag, const char* text);
void XinWindowMenuItemCheck(XinWindow* w, int32_t tag, uint16_t checked);
void XinWindowMenuItemEnable(XinWindow* w, int32_t tag, uint16_t enabled);
// Tracks the menu at a screen point; the chosen command (0 for none) also
// goes to the window's core as a menu command.
int32_t XinWindowPopupMenuTrack(XinWindow* w, const XinMenu* menu, XinPoint point);
// The same at a point in the window's client coordinates.
int32_t XinWindowMenuPopup(XinWindow* w, const XinMenu* menu, XinPoint point);

// The menu being tracked (for the help texts while it is open), or null.
const XinMenu* XinMenuTrackedGet();

inline void XinMenuFree(XinMenu* menu) {
    XinMenuDestroy(menu);
}
inline void XinMenuItemFree(XinMenuItem* item) {
    XinMenuItemDestroy(item);
}
