#include <cassert>
#include <cstdint>

#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xi/lib/obj_services.h"
#include "xi/lib/xi_obj.h"

// An object's place among its parent's children: the child array grown in
// steps of kXiChildStep, links added and removed, and what an object reads
// from its place (its index, its attributes, its interface's window).

namespace {

bool GrowChildren(XiObj* parent) {
    const int32_t capacity = XiObjChildCapacity(parent);
    if (parent->nbr_children < capacity)
        return true;
    const uint32_t bytes = static_cast<uint32_t>((capacity + kXiChildStep) * sizeof(XiObj*));
    void* grown = parent->children ? XiTreeRealloc(parent->children, bytes) : XiTreeAlloc(bytes, parent);
    if (!grown)
        return false;
    parent->children = static_cast<XiObj**>(grown);
    return true;
}
} // namespace

int32_t XiObjChildCapacity(const XiObj* obj) {
    assert(obj != nullptr);
    return (obj->nbr_children + kXiChildStep - 1) / kXiChildStep * kXiChildStep;
}

XiObj* XiObjAddChild(XiObj* obj, int32_t position) {
    assert(obj != nullptr);
    XiObj* parent = obj->parent;
    if (!parent)
        return nullptr;
    if (!GrowChildren(parent))
        return parent;
    const int32_t n = parent->nbr_children;
    const int32_t at = position < 0 || position > n ? n : position;
    for (int32_t i = n; i > at; --i)
        parent->children[i] = parent->children[i - 1];
    parent->children[at] = obj;
    parent->nbr_children = static_cast<int16_t>(n + 1);
    return parent;
}

void XiObjRemoveChild(XiObj* obj) {
    XiObj* parent = obj->parent;
    if (!parent)
        return;
    int32_t i = 0;
    while (i < parent->nbr_children && parent->children[i] != obj)
        ++i;
    if (i == parent->nbr_children) {
        XiLibError(kXiErrDeleteNotChild);
        return;
    }
    for (; i + 1 < parent->nbr_children; ++i)
        parent->children[i] = parent->children[i + 1];
    parent->nbr_children = static_cast<int16_t>(parent->nbr_children - 1);
}

int32_t XiObjChildIndex(const XiObj* obj) {
    if (obj->type == XIT_COLUMN)
        return obj->column;
    const XiObj* parent = obj->parent;
    if (!parent)
        return 0;
    int32_t i = 0;
    while (i < parent->nbr_children && parent->children[i] != obj)
        ++i;
    return i;
}

uint32_t XiObjAttrib(const XiObj* obj) {
    if (!obj || !obj->data)
        return 0;
    switch (obj->type) {
    case XIT_BTN:
        return static_cast<const XiBtnData*>(obj->data)->attrib;
    case XIT_FORM:
        return static_cast<const XiFormData*>(obj->data)->attrib;
    case XIT_FIELD:
        return static_cast<const XiFieldData*>(obj->data)->attrib;
    case XIT_LINE:
        return static_cast<const XiLineData*>(obj->data)->attrib;
    case XIT_RECT:
        return static_cast<const XiRectData*>(obj->data)->attrib;
    case XIT_TEXT:
        return static_cast<const XiTextData*>(obj->data)->attrib;
    case XIT_SELF_DRAWN:
        return static_cast<const XiSelfDrawnData*>(obj->data)->attrib;
    case XIT_LIST: {
        const auto* l = static_cast<const XiListData*>(obj->data);
        return l->lm ? lm_get_attrib(l->lm, kLmList, 0, 0) : l->attrib;
    }
    case XIT_COLUMN: {
        const XiListData* l = obj->parent && obj->parent->type == XIT_LIST
                                  ? static_cast<const XiListData*>(obj->parent->data)
                                  : nullptr;
        return l && l->lm ? lm_get_attrib(l->lm, kLmColumn, obj->column, 0)
                          : static_cast<const XiColumnData*>(obj->data)->attrib;
    }
    case XIT_CONTAINER:
    case XIT_ITF:
        return kXiAttrVisible | kXiAttrEnabled;
    default:
        return 0;
    }
}

XinWindow* XiObjWindow(const XiObj* obj) {
    const XiItfData* d = obj ? XiItfDataOf(obj->itf) : nullptr;
    return d ? d->window : nullptr;
}

XinWindow* XiObjTooltipWindow(XiObj* obj, XiRect* rect) {
    xi_get_rect(obj, rect);
    auto* b = obj->type == XIT_BTN ? static_cast<XiBtnData*>(obj->data) : nullptr;
    if (!b || !b->window)
        return XiObjWindow(obj);
    XiRectMove(rect, -rect->top, -rect->left);
    return b->window;
}
