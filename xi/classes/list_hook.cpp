#include "xi/classes/list_hook.h"

#include "xin/app.h"

namespace {

XiListDef* ListPart(XiObjDef* def) {
    return def && def->type == XIT_LIST ? static_cast<XiListDef*>(def->type_def) : nullptr;
}

} // namespace

bool XiListBaseImp::GetFlag1615() const {
    if (IsCreated()) {
        XinError(kXiErrListFlagRead, 0, GetId());
        return false;
    }
    const XiListDef* part = ListPart(GetDefinition());
    return part && part->follow_window != 0;
}

void XiListBaseImp::SetFlag1615(bool on) {
    if (IsCreated()) {
        XinError(kXiErrListFlagSet, 0, GetId());
        return;
    }
    if (XiListDef* part = ListPart(GetDefinition()))
        part->follow_window = on ? 1 : 0;
}
