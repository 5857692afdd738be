/*
 * Changes and queries created lists and columns while keeping two records in step: the list
 * manager's own layout and the XI objects that mirror it. Calls that alter the layout go to the
 * list manager first, then update the XI side and place the scroll bars from the new geometry, and
 * finally mark the affected areas for repainting.
 */
#include "xi/lib/list_calls.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xin/geometry.h"

namespace {

bool IsListColumn(const XiObj* column) {
    return column && column->type == XIT_COLUMN && column->parent && column->parent->type == XIT_LIST &&
           column->data;
}

void Invalidate(XiObj* obj, const XiRect& rect) {
    if (XinWindow* window = XiObjWindow(obj))
        XinWindowRectInvalidate(window, &rect);
}

} // namespace

XiObjDef* xi_copy_def(XiObj* obj) {
    return obj ? xi_get_def(obj) : nullptr;
}

void xi_copy_def_free(XiObjDef* def) {
    if (def)
        xi_def_free(def);
}

void xi_move_column(XiObj* column, int32_t position, uint16_t flag) {
    if (!IsListColumn(column)) {
        XiLibError(kXiErrMoveColumn);
        return;
    }
    XiObj* list = column->parent;
    LM lm = XiListLm(list);
    const int32_t from = column->column;
    // With four columns, position 9 becomes 3 and -2 becomes 0.
    const int32_t to = std::clamp(position, 0, static_cast<int32_t>(list->nbr_children) - 1);
    if (!lm || from == to || from < 0 || from >= list->nbr_children)
        return;
    // The list manager moves its column with the heading, the settings and the cells.
    lm_move_column(lm, from, to);
    // Reorders the child objects to match and renumbers their column fields, which later calls use
    // as list manager indexes.
    XiListChildrenMove(list, from, to);
    XiListHBarPlace(list);
    if (flag) {
        XiRect r{};
        Invalidate(list, *lm_get_rect(lm, kLmList, 0, &r));
    }
}

uint16_t xi_column_get_flag(const XiObj* column) {
    if (!IsListColumn(column))
        return 0;
    const XiColumnDef* made = static_cast<const XiColumnData*>(column->data)->made_from;
    return made ? made->auto_tab : 0;
}

XiRect* xi_column_get_rect(XiObj* column, XiRect* out) {
    *out = XiRect{};
    if (IsListColumn(column))
        lm_get_rect(XiListLm(column->parent), kLmColumn, column->column, out);
    return out;
}

void xi_set_buffer_size(XiObj* obj, int32_t size) {
    if (!IsListColumn(obj)) {
        xi_set_buf_size(obj, size);
        return;
    }
    // Stored in the definition record the column was made from, in 16 bits: 70000 becomes 65535
    // and a negative size 0.
    if (XiColumnDef* made = static_cast<XiColumnData*>(obj->data)->made_from)
        made->buf_size = static_cast<uint16_t>(std::clamp(size, 0, 0xFFFF));
}

void xi_set_list_size(XiObj* list, int32_t height, int32_t width) {
    if (!list || list->type != XIT_LIST || !list->data) {
        XiLibError(kXiErrListSize);
        return;
    }
    auto* l = static_cast<XiListData*>(list->data);
    LM lm = l->lm;
    if (!lm)
        return;
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    XiRect old{};
    // Taken before the resize, so that a shrinking list also repaints the area it gives up.
    lm_get_rect(lm, kLmList, 0, &old);
    // Top and left stay as they were. With rows_top 20, row_pitch 16 and height 5 the bottom
    // becomes 20 + 80 + 2 = 102; a height below 1 counts as one row.
    XiRect rect = l->rect;
    // Whole rows below the heading, and the two frame lines under the last.
    rect.bottom = m.rows_top + std::max(height, 1) * m.row_pitch + 2;
    if (width > 0)
        rect.right = rect.left + width * XiCharWidth(list->itf);
    lm_set_rect(lm, &rect);
    // Reads back the rectangle the list manager now holds, so that both records agree. The bar is
    // placed from that geometry and therefore has to follow the resize.
    lm_get_rect(lm, kLmList, 0, &l->rect);
    XiListVBarPlace(list);
    Invalidate(list, old);
    Invalidate(list, l->rect);
}
