#pragma once

#include <cstdint>

#include "xi/lib/xi_obj.h"

// The XI library's one-time initialisation and shutdown, and the small
// shared utilities of the library. GUI thread only.

// Whether XiInit has run.
bool XiIsInitialised();
// Sets the default font (unless the application chose one: family 3,
// 9 points), measures it, and loads the drop-down bitmap named by
// preference 23, warning once when it cannot be loaded.
void XiInit();
// Empties the default font handle and releases the drop-down bitmap; a
// later xi_create initialises again.
void XiShutdown();
XI_BITMAP* XiDropDownBitmap();
XiObj* XiCaptureListGet();
void XiCaptureListSet(XiObj* list);

// The font of a definition: its own (fields, texts, interfaces, lists),
// else its nearest ancestor's, else the default font.
void XiDefFont(XiFontHandle& out, const XiObjDef* def);
// Releases the fonts a definition tree holds and frees it (from its root).
void XiDefFree(XiObjDef* def);
// Releases what the subtree's records hold (fonts, bitmaps) without
// freeing memory, for a subtree whose window is being destroyed; for an
// interface its children's.
void XiObjReleaseTree(XiObj* obj);

// The interface's (or definition's) pixel-units flag, else preference 52.
bool XiPixelUnits(const XiObj* itf);
bool XiDefPixelUnits(const XiObjDef* itf_def);
// Whether obj is a button that has (or is to get) a native window; for
// other types preference 35.
bool XiNativeButton(const XiObj* obj);
// obj is root or in root's subtree (not searching into groups, cells, rows).
bool XiInTree(const XiObj* root, const XiObj* obj);
// itf is registered and obj lies in its tree.
bool XiInItf(const XiObj* obj, const XiObj* itf);
// Remembers obj as the one object to paint when paint_all is clear and its
// rectangle meets the client area; else clears it.
void XiPaintObjSet(XiObj* obj);
// The paint_all flag of the window's interface, 0 when none.
uint16_t XiWindowPaintAll(const XinWindow* window);

// Copies at most n characters; a terminating 0 only when fewer were copied.
char* XiStrCopyN(char* dst, const char* src, int32_t n);
// The same, then always a 0 at position n - 1. REQUIRES: n >= 1.
char* XiStrCopyZ(char* dst, const char* src, int32_t n);
// *block becomes a tree block of count * size bytes under parent:
// allocated when null (left null for 0 bytes), freed and nulled for 0
// bytes, else resized. False when memory ran out (the block unchanged).
[[nodiscard]] bool XiBlockResize(void** block, int32_t count, int32_t size, void* parent);
// Resizes, or allocates under parent when block is null.
[[nodiscard]] void* XiBlockRealloc(void* block, uint32_t size, void* parent);
void XiDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
