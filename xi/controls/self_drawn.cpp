/*
 * Hands a fresh definition to the control base, then sends a pixel rectangle to that definition
 * or, once created, to the object.
 */
#include "xi/controls/self_drawn.h"

#include "xi/lib/def_builders.h"

XiSelfDrawnImp::XiSelfDrawnImp(int32_t id, const XiRect& rect)
    : XiControlImp(xi_add_self_drawn_def(nullptr, id, &rect, kXiAttrVisible | kXiAttrEnabled)) {}

void XiSelfDrawnImp::SetPixelRect(const XiRect& rect) {
    if (IsCreated()) {
        SetRect(rect, true);
        return;
    }
    if (XiObjDef* def = GetDefinition())
        static_cast<XiSelfDrawnDef*>(def->type_def)->pixel_rect = rect;
}
