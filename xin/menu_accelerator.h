#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "platform/window/accelerator.h"

// Keyboard accelerators collected from a window's menu items, and the list
// that a frame holds through a handle and turns into a native accelerator
// table. Inactive entries stay in the list but are left out of the table.

class CXinMenuAcceleratorImp : public XiImp {
    XI_TYPE_OWN(CXinMenuAcceleratorImp)

public:
    CXinMenuAcceleratorImp(uint16_t command, int32_t active, uint16_t key, uint8_t flags)
        : command(command), active(active), key(key), flags(flags) {}
    void AccelFill(plat::ACCEL* entry) const {
        entry->fVirt = flags;
        entry->key = key;
        entry->cmd = command;
    }

    uint16_t command; // the command the accelerator sends
    int32_t active;   // non-zero: part of the table
    uint16_t key;     // virtual key or character, as the flags say
    uint8_t flags;    // FVIRTKEY, FSHIFT, FCONTROL, FALT
};

class CXinMenuAcceleratorListImp : public XiImp {
    XI_TYPE_OWN(CXinMenuAcceleratorListImp)

public:
    CXinMenuAcceleratorListImp() : items_(10) {}
    void Add(const XiHandle<CXinMenuAcceleratorImp>& accelerator) { items_.Append(accelerator); }
    int32_t GetCount() const { return items_.GetCount(); }
    CXinMenuAcceleratorImp* At(int32_t index) const { return items_.AtAs<CXinMenuAcceleratorImp>(index); }
    // A native table of the active entries in list order; null when the list
    // is empty, none is active or the table cannot be made.
    plat::HACCEL TableCreate() const;

private:
    XiHandleArray items_; // the accelerators in the order they were added
};

// Sets the active flag of the entry with that command.
void XinAcceleratorEnable(CXinMenuAcceleratorListImp* list, uint16_t command, bool enable);
