#pragma once

#include <cstdint>
#include <cstdio>

#include "xi/list/list_manager.h"

// What an owner of the records 1 to count answers a list's row requests:
// the first (or the asked-for) record, the next, the previous and the last,
// refused past the ends. False for any other event, which is left alone.
inline bool ServeRecordRow(LmEvent* e, int32_t count) {
    const auto asked = static_cast<int32_t>(e->words[kLmWordTarget]);
    int32_t record = 0;
    switch (e->type) {
    case kLmEvFirstRow:
        record = asked > 0 ? asked : 1;
        break;
    case kLmEvNextRow:
        record = asked + 1;
        break;
    case kLmEvPrevRow:
        record = asked - 1;
        break;
    case kLmEvLastRow:
        record = count;
        break;
    default:
        return false;
    }
    if (record < 1 || record > count)
        e->words[kLmWordRefused] = 1;
    else
        e->words[kLmWordRecord] = static_cast<uint32_t>(record);
    return true;
}

// The list probes' owner: the rows above and the cell texts "r<record>c<column>".
inline bool ProbeServeRows(LmEvent* e, int32_t count) {
    if (e->type != kLmEvCellRequest)
        return ServeRecordRow(e, count);
    std::snprintf(reinterpret_cast<char*>(e->words[kLmWordText]), e->words[kLmWordTextSize], "r%dc%d",
                  static_cast<int32_t>(e->words[kLmWordTarget]), e->column);
    return true;
}
