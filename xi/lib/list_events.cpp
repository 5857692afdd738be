#include "xi/lib/list_events.h"

#include <algorithm>
#include <cstring>

#include "xi/lib/events.h"
#include "xi/lib/focus.h"
#include "xi/lib/interface.h"
#include "xi/lib/xi_event.h"
#include "xin/app.h"

namespace {

XiListData* DataOf(const XiObj* list) {
    return list && list->type == XIT_LIST ? static_cast<XiListData*>(list->data) : nullptr;
}

// XI event types of the list manager's event codes 0 to 20 (-1: handled apart).
constexpr int32_t kTypes[21] = {14, 25, 18, -1, 24, 36, -1, 19, 21, 23, 20,
                                22, 34, 35, 38, 39, 40, 41, 47, 45, 48};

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

// The requests whose answers the list manager reads back: the cell
// request, the row requests, a record's position, its release and the
// comparison of two records.
bool AsksForAnAnswer(int32_t type) {
    return type == kLmEvCellRequest || (type >= kLmEvFirstRow && type <= kLmEvCompare);
}

// The XI event body of a request, from the list manager's words.
void FillQuestion(const LmEvent* e, XiEvent& x) {
    switch (e->type) {
    case kLmEvCellRequest:
        x.v.cell.text = reinterpret_cast<char*>(e->words[kLmWordText]);
        x.v.cell.size = static_cast<uint16_t>(e->words[kLmWordTextSize]);
        x.v.cell.first = e->words[kLmWordTarget];
        x.v.cell.value = static_cast<uint16_t>(e->column);
        break;
    case kLmEvRecPosition:
        x.v.event22.word = e->words[kLmWordTarget];
        x.v.event22.flag = static_cast<uint16_t>(e->words[kLmWordCurrent]);
        break;
    case kLmEvRecRelease:
        x.v.list.record = static_cast<int32_t>(e->words[kLmWordTarget]);
        break;
    case kLmEvCompare:
        x.v.event35.first = e->words[kLmWordTarget];
        x.v.event35.second = e->words[kLmWordCurrent];
        x.v.event35.result = kLmEqual; // what an owner that does not answer says
        break;
    default: // the row requests: the record asked about and the cached neighbour
        x.v.record.first = e->words[kLmWordTarget];
        x.v.record.second = e->words[kLmWordCurrent];
        x.v.record.third = e->words[kLmWordCurAttrib];
        break;
    }
}

// The owner's answer, back into the list manager's words. A cell text the
// owner handed back in a buffer of its own (longer than the list's) is cut
// to the list's buffer, and that buffer is freed.
void CopyAnswer(XiEvent& x, LmEvent* e) {
    switch (e->type) {
    case kLmEvCellRequest: {
        auto* buffer = reinterpret_cast<char*>(e->words[kLmWordText]);
        const auto size = static_cast<size_t>(e->words[kLmWordTextSize]);
        if (x.v.cell.text != buffer && x.v.cell.text) {
            if (buffer && size > 0) {
                const size_t n = std::min(std::strlen(x.v.cell.text), size - 1);
                std::memcpy(buffer, x.v.cell.text, n);
                buffer[n] = '\0';
            }
            XinMemoryFree(x.v.cell.text);
        }
        break;
    }
    case kLmEvRecPosition:
        e->words[kLmWordRecord] = static_cast<uintptr_t>(static_cast<int16_t>(x.v.event22.result));
        e->words[kLmWordAttrib] = x.v.event22.result_word;
        break;
    case kLmEvRecRelease:
        break;
    case kLmEvCompare:
        e->words[kLmWordRecord] = x.v.event35.result;
        break;
    default:
        e->words[kLmWordRecord] = x.v.record.second;
        e->words[kLmWordAttrib] = x.v.record.third;
        e->words[kLmWordColor] = x.v.record.color;
        e->words[kLmWordRefused] = x.refused;
        break;
    }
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
    if (AsksForAnAnswer(e->type)) {
        XiEvent x{};
        x.type = kTypes[e->type];
        x.obj = XiObjWord(obj);
        FillQuestion(e, x);
        XiEventCallbackDispatch(list->itf, &x);
        CopyAnswer(x, e);
        return;
    }
    XiObjEventSend(list->itf, kTypes[e->type], obj);
}
