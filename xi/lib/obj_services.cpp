#include "xi/lib/obj_services.h"

#include "xi/lib/geometry.h"

XI_BITMAP* XiObjBitmapRef(XI_BITMAP* bitmap) {
    return bitmap;
}

void XiObjBitmapRelease(XI_BITMAP* bitmap) {
    (void)bitmap;
}

XI_BITMAP* XiObjDropDownLoad(const char* file) {
    (void)file;
    return nullptr;
}

void XiContainerAddBitmap(XiContainerData* c, XI_BITMAP* bitmap) {
    (void)c;
    (void)bitmap;
}

void XiContainerLayout(XiContainerData* c, XiObj* itf, int32_t longest_text) {
    (void)itf;
    (void)longest_text;
    const int32_t n = c->count > 0 ? c->count : 1;
    c->rows = 1;
    c->columns = n;
    c->cell_height = c->rect.bottom - c->rect.top;
    c->cell_width = (c->rect.right - c->rect.left) / n;
    c->v_pitch = c->cell_height;
    c->h_pitch = c->cell_width;
}

XiRect XiContainerCellRect(const XiContainerData* c, int32_t i) {
    const int32_t row = c->columns > 0 ? i / c->columns : 0;
    const int32_t column = c->columns > 0 ? i % c->columns : 0;
    const int32_t top = c->rect.top + row * c->v_pitch, left = c->rect.left + column * c->h_pitch;
    return {top, left, top + c->cell_height, left + c->cell_width};
}
