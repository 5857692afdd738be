#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/lib/button_container.h"
#include "xi/lib/xi_obj.h"

// What the object tree uses of the XI bitmaps and of the button-container
// layout: counted bitmap references, the drop-down bitmap's loading, and
// the cells of a container's buttons.

XI_BITMAP* XiObjBitmapRef(XI_BITMAP* bitmap);
void XiObjBitmapRelease(XI_BITMAP* bitmap);
// The drop-down bitmap from the file (null when it cannot be loaded).
XI_BITMAP* XiObjDropDownLoad(const char* file);

// The data record of a button container: its rectangles and the layout of
// its buttons' cells.
struct XiContainerData {
    XiRect rect;    // pixels
    XiRect fu_rect; // form units
    int32_t next_cid;
    int32_t kind;    // the buttons' kind
    uint16_t packed; // buttons touch each other
    XiContainerLayout layout;
};

// Starts the layout for the definition and the number of buttons.
void XiContainerInit(XiContainerData* c, const XiContainerDef* def, int16_t count);
// Grows the bitmap accounting of the container by one bitmap.
void XiContainerAddBitmap(XiContainerData* c, XI_BITMAP* bitmap);
// Lays the cells out for the interface's cell and the longest button text.
void XiContainerLayout(XiContainerData* c, XiObj* itf, int32_t longest_text);
// The pixel cell of button i.
XiRect XiContainerCellRect(const XiContainerData* c, int32_t i);
