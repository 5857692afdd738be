/*
 * Keeps the XI library's global state (the initialised flag, the drop-down bitmap and the list
 * holding the mouse capture) and small helpers for other XI code. XiInit installs the list
 * manager's services, settles the default font and loads the bitmap; XiShutdown releases font and
 * bitmap and detaches the services. The other functions answer questions about units, buttons and
 * tree membership from object records and preferences, or copy strings and resize tree blocks.
 */
#include "xi/lib/lib_init.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/xin_services.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/list_events.h"
#include "xi/lib/obj_services.h"
#include "xi/lib/preferences.h"
#include "xin/dialogs.h"
#include "xin/geometry.h"

namespace {

bool g_initialised = false;
XI_BITMAP* g_drop_down = nullptr;
XiObj* g_capture_list = nullptr;

} // namespace

bool XiIsInitialised() {
    return g_initialised;
}

void XiInit() {
    g_initialised = true;
    XiLmServicesInstall();
    if (!XiFontDefaultIsSetByApp()) {
        XiFontHandle font;
        XiFontDefaultInit(XiFontGet(font, 3, 9, false, false, false));
    }
    XiFontHandle def;
    XiFontGetDefault(def);
    XiFontCharWidth(def.Get());
    const char* file = reinterpret_cast<const char*>(xi_get_pref(kXiPrefDropDownFile));
    g_drop_down = XiObjDropDownLoad(file);
    // A failed load still leaves the library initialised, so callers of XiDropDownBitmap must
    // expect null.
    if (!g_drop_down)
        XinDialogWarning("Could not load bitmap %s.", file ? file : "");
}

void XiShutdown() {
    XiFontReleaseDefault();
    XiObjBitmapRelease(g_drop_down);
    g_drop_down = nullptr;
    lm_set_services(nullptr);
    g_initialised = false;
}

XI_BITMAP* XiDropDownBitmap() {
    return g_drop_down;
}

XiObj* XiCaptureListGet() {
    return g_capture_list;
}

void XiCaptureListSet(XiObj* list) {
    g_capture_list = list;
}

// Either source is enough: a zero flag in the interface does not switch off a preference that is
// set.
bool XiPixelUnits(const XiObj* itf) {
    const XiItfData* d = XiItfDataOf(itf);
    return (d && d->pixel_units) || xi_get_pref(kXiPrefPixelUnits) != 0;
}

bool XiDefPixelUnits(const XiObjDef* itf_def) {
    const auto* id = itf_def ? static_cast<const XiItfDef*>(itf_def->type_def) : nullptr;
    return (id && id->pixel_units) || xi_get_pref(kXiPrefPixelUnits) != 0;
}

bool XiNativeButton(const XiObj* obj) {
    const bool by_pref = xi_get_pref(kXiPrefNativeButtons) != 0;
    if (!obj || obj->type != XIT_BTN || !obj->data)
        return by_pref;
    const auto* b = static_cast<const XiBtnData*>(obj->data);
    // The drawn kinds are tested before native_mode, so a kXiBtnDrawn4 button with native_mode 2
    // still answers false.
    if (b->kind == kXiBtnDrawn4 || b->kind == kXiBtnDrawn5)
        return false;
    if (b->native_mode == 1)
        return false;
    if (b->native_mode == 2)
        return true;
    return by_pref;
}

// Searches depth first and compares obj by address without reading its fields. A group, cell or
// row matches itself before its type ends the search.
bool XiInTree(const XiObj* root, const XiObj* obj) {
    if (!root || !obj)
        return false;
    if (root == obj)
        return true;
    if (root->type == XIT_GROUP || root->type == XIT_CELL || root->type == XIT_ROW)
        return false;
    for (int16_t i = 0; i < root->nbr_children; ++i) {
        if (XiInTree(root->children[i], obj))
            return true;
    }
    return false;
}

bool XiInItf(const XiObj* obj, const XiObj* itf) {
    // The registry check comes first because XiInTree reads the fields of its root.
    return XiItfAlive(itf) && XiInTree(itf, obj);
}

void XiPaintObjSet(XiObj* obj) {
    XiItfData* d = obj ? XiItfDataOf(obj->itf) : nullptr;
    // With paint_all set, paint_obj keeps its earlier value.
    if (!d || d->paint_all)
        return;
    XiRect r{}, client{}, part{};
    xi_get_rect(obj, &r);
    XiToWindowRect(d->window, &r);
    const bool meets = XinWindowClientRectGet(d->window, &client) && XiRectIntersect(&part, &r, &client);
    d->paint_obj = meets ? obj : nullptr;
}

uint16_t XiWindowPaintAll(const XinWindow* window) {
    const XiItfData* d = XiItfDataOf(XiItfFromWindow(window));
    return d ? d->paint_all : 0;
}

char* XiStrCopyN(char* dst, const char* src, int32_t n) {
    int32_t i = 0;
    for (; i < n && src[i]; ++i)
        dst[i] = src[i];
    if (i < n)
        dst[i] = '\0';
    return dst;
}

char* XiStrCopyZ(char* dst, const char* src, int32_t n) {
    assert(n >= 1);
    XiStrCopyN(dst, src, n);
    // With n = 4, "abcdef" first fills the four places with "abcd"; this then overwrites the d and
    // leaves "abc".
    dst[n - 1] = '\0';
    return dst;
}

bool XiBlockResize(void** block, int32_t count, int32_t size, void* parent) {
    const uint32_t bytes = static_cast<uint32_t>(count) * static_cast<uint32_t>(size);
    if (bytes == 0) {
        XiTreeFree(*block);
        *block = nullptr;
        return true;
    }
    // The result goes through next so that a failure does not lose the old block. parent matters
    // for a first allocation; a resize does not use it.
    void* next = *block ? XiTreeRealloc(*block, bytes) : XiTreeAlloc(bytes, parent);
    if (!next)
        return false;
    *block = next;
    return true;
}

void* XiBlockRealloc(void* block, uint32_t size, void* parent) {
    return block ? XiTreeRealloc(block, size) : XiTreeAlloc(size, parent);
}

void XiDebugLog(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The finished line is passed as an argument, so percent signs in it are not formatted again.
    // Text past 1023 characters has been cut.
    XinDebugLog("%s", line);
}
