/*
 * Reads a list's column and buffer state from its list manager on request, keeping no copy; a list
 * without a list manager leaves the output as it was and raises no error.
 */
#include "xi/lib/list_info.h"

#include "xi/lib/access.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"

void xi_get_list_info(XiObj* list, XiListInfo* out) {
    if (!list || list->type != XIT_LIST) {
        XiLibError(kXiErrListInfo);
        return;
    }
    LM lm = XiListLm(list);
    if (!lm || !out)
        return;
    out->fixed_columns = lm_get_fixed_columns(lm);
    int32_t first = 0, last = -1;
    lm_get_hscroll_columns(lm, &first, &last);
    out->first_visible_column = first;
    out->last_visible_column = last;
    out->first_loaded_row = 0;
    out->last_loaded_row = lm_get_nbr_recs(lm) - 1;
}
