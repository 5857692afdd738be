#pragma once

#include <cstdint>
#include <cstdio>

#include "xi/lib/xi_event.h"
#include "xi/list/list_manager.h"

namespace xi_test {

// What a program that owns the records 1 to count answers a list through
// its interface callback: the first, last, next and previous records, a
// record's place in percent, the cell texts "r<record>c<column>" and the
// order of two records. Other events are left alone.
inline void ServeRecords(XiEvent* e, int32_t count) {
    auto& r = e->v.record;
    const auto asked = static_cast<int32_t>(r.first);
    switch (e->type) {
    case 19:
        r.second = asked ? asked : 1;
        break;
    case 20:
        r.second = static_cast<uintptr_t>(count);
        break;
    case 21:
    case 23: {
        const int32_t next = asked + (e->type == 21 ? 1 : -1);
        if (next < 1 || next > count)
            e->refused = 1;
        else
            r.second = static_cast<uintptr_t>(next);
        break;
    }
    case 22:
        e->v.event22.result = static_cast<uint16_t>((e->v.event22.word - 1) * 100 / (count - 1));
        break;
    case 24:
        std::snprintf(e->v.cell.text, e->v.cell.size, "r%dc%d", static_cast<int>(e->v.cell.first),
                      e->v.cell.value);
        break;
    case 35: {
        const auto a = e->v.event35.first, b = e->v.event35.second;
        e->v.event35.result = a == b ? kLmEqual : b < a ? kLmBBeforeA : kLmBAfterA;
        break;
    }
    default:
        break;
    }
}

} // namespace xi_test
