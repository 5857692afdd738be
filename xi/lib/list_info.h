#pragma once

#include <cstdint>

#include "xi/lib/xi_obj.h"

// What a print run reads of a created list besides its definition copy:
// its fixed columns, the columns shown from its horizontal scroll position
// and the rows in its buffer.
struct XiListInfo {
    int32_t fixed_columns = 0;
    int32_t first_visible_column = 0; // the first scrollable column shown
    int32_t last_visible_column = -1;
    int32_t first_loaded_row = 0; // buffer rows; last below first when none
    int32_t last_loaded_row = -1;
};

// Fills out for a list; an object that is not a list raises XIN error 20020
// and leaves out as it was.
void xi_get_list_info(XiObj* list, XiListInfo* out);
