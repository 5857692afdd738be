/*
 * Packs the active accelerators into a temporary array for the native table and switches entries
 * on or off by command; a switch shows only in a table made afterwards.
 */
#include "xin/menu_accelerator.h"

#include <cstdlib>

#include "platform/window/window.h"

plat::HACCEL CXinMenuAcceleratorListImp::TableCreate() const {
    const int32_t count = items_.GetCount();
    if (count == 0)
        return nullptr;
    int32_t active = 0;
    for (int32_t i = 0; i < count; ++i)
        active += At(i)->active ? 1 : 0;
    if (active == 0)
        return nullptr;
    // Sized by the first pass: of 5 entries with 2 inactive, 3 are allocated and n ends at 3.
    auto* entries = static_cast<plat::ACCEL*>(std::malloc(sizeof(plat::ACCEL) * active));
    if (!entries)
        return nullptr;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (At(i)->active)
            At(i)->AccelFill(&entries[n++]);
    }
    // The system copies the entries, so the array can go either way.
    plat::HACCEL table = plat::CreateAcceleratorTable(entries, active);
    std::free(entries);
    if (!table)
        (void)plat::GetLastError();
    return table;
}

void XinAcceleratorEnable(CXinMenuAcceleratorListImp* list, uint16_t command, bool enable) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        if (list->At(i)->command == command) {
            list->At(i)->active = enable ? 1 : 0;
            return;
        }
    }
}
