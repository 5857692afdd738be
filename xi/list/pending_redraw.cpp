// Cells whose owner data changed are drawn again once the event that changed
// them is done, all in one go: the areas wait in the list's pending table,
// merged where one holds another, and follow rows inserted and deleted
// meanwhile.

#include <algorithm>

#include "xi/base/tree_memory.h"
#include "xi/list/list_record.h"
#include "xin/app.h"

namespace {

bool Holds(const LmArea& outer, const LmArea& inner) {
    return outer.top <= inner.top && outer.left <= inner.left && outer.bottom >= inner.bottom &&
           outer.right >= inner.right;
}

// The pixels of a block of shown rows and columns.
XiRect AreaRect(LM lm, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    XiRect first{}, last{};
    lm_get_rect(lm, kLmColumn, c0, &first);
    lm_get_rect(lm, kLmColumn, c1, &last);
    const int32_t top = lm->rows_rect.top + lm->rows[r0].top;
    const int32_t bottom = lm->rows_rect.top + lm->rows[r1].top + lm->rows[r1].height;
    return XiRect{top, first.left, bottom, last.right};
}

// Draws the list's pending cells; false when the owner deleted the list meanwhile.
bool DrawPending(LM lm) {
    for (int32_t i = 0; i < lm->pending_rect_count; ++i) {
        const LmArea a = lm->pending_rects[i];
        const int32_t r0 = std::max(a.top, lm->first), r1 = std::min(a.bottom, lm->last);
        const int32_t c0 = std::max(a.left, 0), c1 = std::min(a.right, lm->nbr_columns - 1);
        if (lm->first < 0 || r0 > r1 || c0 > c1)
            continue;
        const XiRect r = AreaRect(lm, r0, r1, c0, c1);
        lm_draw_list(lm, &r); // asks the owner for what it forgot first
        if (!LmLive(lm))
            return false;
    }
    return true;
}

void UpdateList(LM lm, bool keep_focus) {
    if (!lm->pending_rect_count)
        return;
    if (lm->attrib & kLmListVisible) {
        LmFocusPark(lm);
        if (!DrawPending(lm))
            return;
        if (!keep_focus)
            LmFocusRestore(lm);
        if (!LmLive(lm))
            return;
    }
    LmPendingClear(lm);
}

} // namespace

void LmPendingAdd(LM lm, const LmArea& area) {
    for (int32_t i = 0; i < lm->pending_rect_count; ++i) {
        LmArea& pending = lm->pending_rects[i];
        if (Holds(pending, area))
            return;
        if (Holds(area, pending)) {
            pending = area;
            return;
        }
    }
    const auto size =
        static_cast<uint32_t>(sizeof(LmArea) * static_cast<uint32_t>(lm->pending_rect_count + 1));
    auto* grown = static_cast<LmArea*>(lm->pending_rects ? XiTreeRealloc(lm->pending_rects, size)
                                                         : XiTreeAlloc(size, lm));
    if (!grown)
        return;
    lm->pending_rects = grown;
    lm->pending_rects[lm->pending_rect_count++] = area;
}

void LmPendingShift(LM lm, int32_t row, int32_t delta) {
    int32_t kept = 0;
    for (int32_t i = 0; i < lm->pending_rect_count; ++i) {
        LmArea a = lm->pending_rects[i];
        if (delta < 0 && a.top == row && a.bottom == row)
            continue; // the deleted row's own area goes with it
        if (a.top > row && a.top != kLmAreaAll)
            a.top += delta;
        if (a.bottom >= row && a.bottom != kLmAreaAll)
            a.bottom += delta;
        lm->pending_rects[kept++] = a;
    }
    lm->pending_rect_count = kept;
}

void LmPendingClear(LM lm) {
    if (lm->pending_rects)
        XiTreeFree(lm->pending_rects);
    lm->pending_rects = nullptr;
    lm->pending_rect_count = 0;
}

void lm_cell_request(LM lm, int32_t part, int32_t i, int32_t j) {
    if (!lm)
        return;
    LmArea area{};
    bool refreshed = true;
    switch (part) {
    case kLmList:
        area = LmArea{0, 0, kLmAreaAll, kLmAreaAll};
        refreshed = lm->first < 0 || LmRefreshCells(lm, lm->first, lm->last, -1);
        break;
    case kLmRow:
        area = LmArea{i, 0, i, kLmAreaAll};
        refreshed = LmRefreshCells(lm, i, i, -1);
        break;
    case kLmColumn:
        area = LmArea{0, i, kLmAreaAll, i};
        refreshed = LmRefreshCells(lm, 0, lm->nbr_rows - 1, i);
        break;
    case kLmCell:
        area = LmArea{i, j, i, j};
        refreshed = LmRefreshCells(lm, i, i, j);
        break;
    default:
        XinError(kLmErrCellRequestPart, 1, 0);
        return;
    }
    if (refreshed)
        LmPendingAdd(lm, area);
}

void lm_update_pending(LM lm, bool keep_focus) {
    if (lm) {
        UpdateList(lm, keep_focus);
        return;
    }
    // A copy: drawing may ask owners, who may make or delete lists.
    const std::vector<LM> lists = LmLiveLists();
    for (LM each : lists) {
        if (LmLive(each))
            UpdateList(each, keep_focus);
    }
}
