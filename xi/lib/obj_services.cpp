/*
 * Links the object tree to the bitmap and button-container code, with XiContainerData carrying a
 * container's layout from call to call. XiContainerInit comes first, then XiContainerLayout once
 * c->rect is in pixels, and XiContainerCellRect reads the result.
 */
#include "xi/lib/obj_services.h"

#include "xi/lib/bitmap.h"
#include "xi/lib/preferences.h"

#include <cassert>

namespace {

constexpr uint32_t kDropDownMode = 3;
constexpr uint32_t kDropDownTransparent = 0xD8E9EC;

} // namespace

XI_BITMAP* XiObjBitmapRef(XI_BITMAP* bitmap) {
    return XiBitmapRef(bitmap);
}

void XiObjBitmapRelease(XI_BITMAP* bitmap) {
    XiBitmapRelease(bitmap);
}

XI_BITMAP* XiObjDropDownLoad(const char* file) {
    if (!file || !*file)
        return nullptr;
    XI_BITMAP* bitmap = XiBitmapLoad(file, nullptr, kDropDownMode, 0);
    if (!bitmap)
        return nullptr;
    bitmap->transparent_color = kDropDownTransparent;
    // The face colour is read once, at loading; a later change of the preference does not reach
    // this bitmap.
    bitmap->back_color = static_cast<uint32_t>(xi_get_pref(kXiPrefFace));
    bitmap->center_x = 1;
    bitmap->center_y = 1;
    return bitmap;
}

void XiContainerInit(XiContainerData* c, const XiContainerDef* def, int16_t count) {
    assert(c != nullptr);
    xi_container_layout_init(&c->layout, def, &c->fu_rect, &c->rect, count);
    c->packed = def->no_gap;
}

void XiContainerAddBitmap(XiContainerData* c, XI_BITMAP* bitmap) {
    assert(c != nullptr);
    xi_container_add_bitmap(&c->layout, bitmap);
}

void XiContainerLayout(XiContainerData* c, XiObj* itf, int32_t longest_text) {
    assert(c != nullptr);
    // The area is a copy, so a changed c->rect takes effect only with the next call.
    c->layout.area = c->rect;
    xi_container_set_style(&c->layout, static_cast<uint32_t>(c->kind));
    xi_container_size(&c->layout, itf, longest_text);
}

XiRect XiContainerCellRect(const XiContainerData* c, int32_t i) {
    assert(c != nullptr);
    XiRect out{};
    xi_container_button_rect(&c->layout, &out, i);
    return out;
}
