#include "xi/lib/list_events.h"

#include "xi/lib/events.h"
#include "xi/lib/focus.h"
#include "xi/lib/interface.h"

namespace {

XiListData* DataOf(const XiObj* list) {
    return list && list->type == XIT_LIST ? static_cast<XiListData*>(list->data) : nullptr;
}

// XI event types of the list manager's event codes 0 to 20 (-1: handled apart).
constexpr int32_t kTypes[21] = {14, 25, 18, -1, 24, 36, -1, 19, 21, 23, 20, 22, 34, 35, 38, 39, 40, 41, 47, 45, 48};

// Events 3 and 6: the focus goes to the cell; false when refused.
bool MoveToCell(XiObj* list, LmEvent* e) {
    XiObj* itf = list->itf;
    XiObj* cell = XiListCell(list, e->row, e->column, 0);
    XiItfData* d = XiItfDataOf(itf);
    XiObj* focus = d->focus;
    const bool both_cells = focus && focus->type == XIT_CELL;
    if (!both_cells || !xi_focus_same(focus, cell) || e->flag) {
        if (both_cells && e->flag && !xi_focus_move(itf, 1, 0, 0, e->reason))
            return false;
        return xi_focus_move(cell, 1, 0, 0, e->reason) != 0;
    }
    return true;
}

} // namespace

XiObj* XiListCell(XiObj* list, int32_t row, int32_t column, uint32_t kind) {
    XiListData* l = DataOf(list);
    if (!l)
        return nullptr;
    const XiItfData* d = XiItfDataOf(list->itf);
    XiObj* cell = &l->cell_ring[l->ring_next];
    if (d && d->focus == cell) { // the focus cell stays as it is
        l->ring_next = (l->ring_next + 1) % kXiCellRing;
        cell = &l->cell_ring[l->ring_next];
    }
    l->ring_next = (l->ring_next + 1) % kXiCellRing;
    cell->extra = static_cast<uint32_t>(row);
    cell->column = column;
    cell->app_data2 = kind;
    return cell;
}

LM XiListLm(const XiObj* list) {
    const XiListData* l = DataOf(list);
    return l ? l->lm : nullptr;
}

void XiLmCallback(LmEvent* e) {
    auto* list = static_cast<XiObj*>(lm_owner(e->lm));
    XiListData* l = DataOf(list);
    if (!l)
        return;
    if (e->type < 0 || e->type > 20) {
        XiLibError(kXiErrUnknownLmEvent);
        return;
    }
    if (e->type == 3 || e->type == 6) {
        const bool moved = MoveToCell(list, e);
        if (!moved)
            e->words[0] = 1;
        if (!XiItfLive(list->itf))
            return;
        if (e->type == 6 && moved)
            XiObjEventSend(list->itf, kXiEventButton, l->focus_cell);
        return;
    }
    XiObj* obj = e->type == 1 || e->type == 0 ? l->focus_cell : list;
    if (e->type == 2)
        obj = XiListCell(list, e->row, e->column, 0);
    XiObjEventSend(list->itf, kTypes[e->type], obj);
}
